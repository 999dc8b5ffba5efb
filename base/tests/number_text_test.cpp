// Number texts and number bases.
#include <gtest/gtest.h>

#include "StringOpr.h"
#include "test_util.h"

namespace {

// Pins down how CStringOpr turns numbers into text, recognises numbers and converts between bases,
// mostly with tables of input and expected result. Many rows hold odd but settled results, such as
// "-0" or a lone point that passes as an integer, so that callers can rely on them. The functions
// take and return texts, and some results depend on each other: stepping a column name gives the
// same letters as the column conversion.
TEST(TrimZero, DoubleForms) {
  struct Case {
    double value;
    // Negative decimals give the six digits of a plain "%f". Mode 0 keeps closing zeros and mode 1
    // removes them. Mode 2 removes them only when decimals is exactly -1, so 2.5 with -2 stays
    // 2.500000.
    int decimals, mode;
    const wchar_t* expected;
  } cases[] = {
      {1.5, -1, 1, L"1.5"},
      {2.0, -1, 1, L"2"},
      {2.0, 2, 1, L"2"},
      {2.0, 2, 2, L"2.00"},
      {2.0, -1, 2, L"2"},
      {2.0, -1, 0, L"2.000000"},
      {100.0, 0, 1, L"100"},
      {1234.5678, 2, 0, L"1234.57"},
      {-0.0000001, -1, 1, L"-0"},
      {0.0000004, -1, 1, L"0"},
      {0.0000016, -1, 1, L"0.000002"},
      {0.1234567, -1, 1, L"0.123457"},
      {1e15, -1, 1, L"1000000000000000"},
      {-123456789.125, -1, 1, L"-123456789.125"},
      {1e-300, -1, 1, L"0"},
      {2.5, -2, 1, L"2.5"},
      {2.5, -2, 2, L"2.500000"},
      {-3.0, -1, 1, L"-3"},
  };
  // Rounding comes before trimming: -0.0000001 becomes -0.000000 and then -0, with the sign left
  // over. Zeros before the point are never trimmed, as the 100 without decimals shows.
  for (const Case& c : cases)
    EXPECT_EQ(CString(c.expected), CStringOpr::TrimZero(c.value, c.decimals, c.mode))
        << c.value << " " << c.decimals << " " << c.mode;
  // Very large numbers keep all their digits in "%f".
  EXPECT_EQ(309, CStringOpr::TrimZero(1e308, -1, 1).GetLength());
}

TEST(TrimZero, TextForm) {
  // The zeros go first and then the bare point, which leaves nothing.
  EXPECT_EQ(CString(L""), CStringOpr::TrimZero(CString(L".000")));
  EXPECT_EQ(CString(L"10"), CStringOpr::TrimZero(CString(L"10")));
  // Trimming ends at the last point: its ".0" is removed, and the "1.0" before it stays although
  // it ends in a zero too.
  EXPECT_EQ(CString(L"1.0"), CStringOpr::TrimZero(CString(L"1.0.0")));
  EXPECT_EQ(CString(L"1.25"), CStringOpr::TrimZero(CString(L"1.2500")));
}

TEST(FormatString, WidthAndPadding) {
  // The arguments after the value are width, decimals and a flag. The flag pads with zeros when 1
  // and with blanks when 0, so "3.14" gets four characters in front to reach 8.
  EXPECT_EQ(CString(L"00003.14"), CStringOpr::FormatString(3.14159, 8, 2, 1));
  EXPECT_EQ(CString(L"    3.14"), CStringOpr::FormatString(3.14159, 8, 2, 0));
  EXPECT_EQ(CString(L"3.14"), CStringOpr::FormatString(3.14159, -1, 2, 0));
  EXPECT_EQ(CString(L"3.14"), CStringOpr::FormatString(3.14159, -1, 2, 1));
  // Without a width there is nothing to pad, and the flag decides about closing zeros instead: 0
  // removes them, 1 keeps them.
  EXPECT_EQ(CString(L"3"), CStringOpr::FormatString(3.0, -1, 2, 0));
  EXPECT_EQ(CString(L"3.00"), CStringOpr::FormatString(3.0, -1, 2, 1));
  EXPECT_EQ(CString(L"  2.5"), CStringOpr::FormatString(2.5, 5, -1, 0));
  EXPECT_EQ(CString(L"002.5"), CStringOpr::FormatString(2.5, 5, -1, 1));
}

TEST(IsInteger, Cases) {
  struct Case {
    const wchar_t* text;
    int allowPoint;
    // Both outputs are set for rejected texts as well. For "1.2.3" the position is 3, that of the
    // second point, and a lone "-" is no integer but still reports its sign.
    int expected, negative, pointPos;
  } cases[] = {
      {L"-12", 0, 1, 1, -1}, {L"12", 0, 1, 0, -1}, {L"+1", 0, 0, 0, -1},   {L"12a", 0, 0, 0, -1},
      {L"1.2.3", 1, 0, 0, 3}, {L".", 1, 1, 0, 0},  {L"5.", 1, 1, 0, 1},    {L"1.5", 0, 0, 0, -1},
      {L"", 0, 0, 0, -1},    {L"-", 0, 0, 1, -1},  {L"-1.5", 1, 1, 1, 2},
  };
  for (const Case& c : cases) {
    // The 7 is a value the function does not give for these texts, so an output it failed to set
    // would show.
    int negative = 7, pointPos = 7;
    EXPECT_EQ(c.expected, CStringOpr::IsInteger(c.text, c.allowPoint, &negative, &pointPos)) << c.text;
    EXPECT_EQ(c.negative, negative) << c.text;
    EXPECT_EQ(c.pointPos, pointPos) << c.text;
  }
  EXPECT_EQ(1, CStringOpr::IsInteger(L"42", 0));
}

TEST(IsConstant, Cases) {
  struct Case {
    const wchar_t* text;
    // An exponent needs its sign, so "1e+5" passes and "1e5" does not. Blanks and line ends are
    // allowed after the number but not before it, and ".5" passes while "-.5" does not.
    int expected;
    int isInteger;  // -1: not checked
  } cases[] = {
      {L"12", 1, 1},     {L"-3.5", 1, 0}, {L"1.5e+3", 1, 0}, {L".5", 1, 0},   {L"12 ", 1, 1},
      {L"12\r\n", 1, 1}, {L"1e+5", 1, 0}, {L"-1e-5", 1, 0},  {L"0", 1, 1},
      // one point in the mantissa and none in the exponent
      {L"1.2.3", 0, -1}, {L"1.5E-2.5", 0, -1}, {L"..5", 0, -1},
      {L"-", 0, -1},     {L".", 0, -1},  {L"+1", 0, -1},  {L"1e5", 0, -1},  {L"1e+", 0, -1},
      {L"12a", 0, -1},   {L"", 0, -1},   {L"   ", 0, -1}, {L" 12", 0, -1},  {L"-.5", 0, -1},
      {L"1e+5e+5", 0, -1}, {L"-e+5", 0, -1}, {L"1+2", 0, -1},
  };
  for (const Case& c : cases) {
    int isInteger = 7;
    EXPECT_EQ(c.expected, CStringOpr::IsConstant(c.text, &isInteger)) << c.text;
    // For rejected texts the flag has no expected value and is left unchecked. "1e+5" counts as
    // not an integer, although its value is whole.
    if (c.isInteger >= 0) {
      EXPECT_EQ(c.isInteger, isInteger) << c.text;
    }
  }
}

TEST(CharacterTests, Classes) {
  for (wchar_t c : {L'+', L'-', L'*', L'/', L'^', L'%'}) EXPECT_EQ(1, CStringOpr::IsOperator(c));
  EXPECT_EQ(0, CStringOpr::IsOperator(L'='));
  EXPECT_EQ(1, CStringOpr::IsForeBracket(L'['));
  EXPECT_EQ(0, CStringOpr::IsForeBracket(L')'));
  EXPECT_EQ(1, CStringOpr::IsBackBracket(L'}'));
  EXPECT_EQ(1, CStringOpr::IsDerivative(L'\''));
  EXPECT_EQ(1, CStringOpr::IsDerivative(L'"'));
  const wchar_t* empty = L"";
  // This compares addresses, not characters: the function returns a position in the given text,
  // and for an empty text that is its start.
  EXPECT_EQ(empty, CStringOpr::SkipVoidCharacters(empty));
  const wchar_t* t = L" \t\r\nx ";
  EXPECT_EQ(t + 4, CStringOpr::SkipVoidCharacters(t));
  EXPECT_EQ(1, CStringOpr::IsAlpha(L"abC"));
  EXPECT_EQ(0, CStringOpr::IsAlpha(L"ab1"));
  // An empty text has no wrong character, yet the answer must be 0.
  EXPECT_EQ(0, CStringOpr::IsAlpha(L""));
  EXPECT_EQ(1, CStringOpr::IsIntegerOrAlpha(L"ab12"));
  EXPECT_EQ(0, CStringOpr::IsIntegerOrAlpha(L"a-1"));
}

TEST(PreBackString, StepsNumbersAndLetters) {
  struct Case {
    const wchar_t* text;
    double step;
    // Letters step as column numbers in which the fraction is dropped: "AB" is 28, less 1.5 gives
    // 26.5, and 26 is "Z". Each new letter takes the case of the old one at its place, and the
    // extra letter in "aaA" stays a capital. Digits are filled with zeros to the old length, so
    // 1000000, written as 1e+06, becomes "01e+06". Mixed texts like "A1" come back unchanged.
    const wchar_t* expected;
  } cases[] = {
      {L"A", 1, L"B"},      {L"Z", 1, L"AA"},   {L"Az", 1, L"Ba"},   {L"a", 1, L"b"},
      {L"009", 1, L"010"},  {L"9", 1, L"10"},   {L"1.5", 0.5, L"2"}, {L"-5", 1, L"-4"},
      {L"A1", 1, L"A1"},    {L"", 1, L""},      {L"A", -1, L"B"},    {L"A", 0.4, L"A"},
      {L"1", 0.4, L"1.4"},  {L"999999", 1, L"01e+06"}, {L"zz", 1, L"aaA"}, {L"AB", -1.5, L"Z"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CString(c.expected), CStringOpr::PreBackString(c.text, c.step)) << c.text << " " << c.step;
}

TEST(NumberBases, Binary) {
  // The 2 counts as a 1 here, so the sum is 8 + 0 + 2 + 1 = 11.
  EXPECT_EQ(CString(L"11"), CStringOpr::BinToDec(L"1021"));
  EXPECT_EQ(CString(L"0"), CStringOpr::BinToDec(L""));
  EXPECT_EQ(CString(L"-1"), CStringOpr::BinToDec(L"11111111111111111111111111111111"));
  // Binary results are filled up with zeros to whole groups of four digits, so 16, which needs
  // five, gets eight.
  EXPECT_EQ(CString(L"0101"), CStringOpr::DecToBin(L"5"));
  EXPECT_EQ(CString(L"0000"), CStringOpr::DecToBin(L"0"));
  EXPECT_EQ(CString(L"00010000"), CStringOpr::DecToBin(L"16"));
  EXPECT_EQ(CString(L"11111111"), CStringOpr::DecToBin(L"255"));
  EXPECT_EQ(CString(L"0000"), CStringOpr::DecToBin(L"abc"));
  // Negative numbers as their 32-bit two's complement.
  EXPECT_EQ(CString(L"11111111111111111111111111111111"), CStringOpr::DecToBin(L"-1"));
  EXPECT_EQ(CString(L"FFFFFFFF"), CStringOpr::BinToHex(L"11111111111111111111111111111111"));
  EXPECT_EQ(CString(L"A"), CStringOpr::BinToHex(L"1010"));
}

TEST(NumberBases, Hexadecimal) {
  EXPECT_EQ(CString(L"FF"), CStringOpr::DecToHex(L"255"));
  EXPECT_EQ(CString(L"FFFFFFFF"), CStringOpr::DecToHex(L"-1"));
  EXPECT_EQ(CString(L"255"), CStringOpr::HexToDec(L"ff"));
  EXPECT_EQ(CString(L"-1"), CStringOpr::HexToDec(L"FFFFFFFF"));
  EXPECT_EQ(CString(L"26"), CStringOpr::HexToDec(L"0x1A"));
  // Reading stops at the first character that is no hexadecimal digit, so 1A gives 26.
  EXPECT_EQ(CString(L"26"), CStringOpr::HexToDec(L"1Azz"));
  EXPECT_EQ(CString(L"0"), CStringOpr::HexToDec(L"zz"));
  // Nine digits do not fit into 32 bits. The value stops at FFFFFFFF, which reads as -1 when
  // signed.
  EXPECT_EQ(CString(L"-1"), CStringOpr::HexToDec(L"123456789"));
  EXPECT_EQ(CString(L"00011010"), CStringOpr::HexToBin(L"1A"));
  EXPECT_EQ(CString(L"10000000000000000000000000000000"), CStringOpr::HexToBin(L"80000000"));
}

TEST(NumberBases, ColumnLetters) {
  struct Case {
    const wchar_t* dec;
    const wchar_t* letters;
  } cases[] = {{L"1", L"A"},    {L"26", L"Z"},   {L"27", L"AA"},   {L"52", L"AZ"},
               {L"53", L"BA"},  {L"702", L"ZZ"}, {L"703", L"AAA"}, {L"18278", L"ZZZ"}};
  // The letters count from 1 to 26 and there is no zero digit. So 27 is 1 * 26 + 1 = "AA", and 703
  // is 676 + 26 + 1 = "AAA".
  for (const Case& c : cases) {
    EXPECT_EQ(CString(c.letters), CStringOpr::DecToA2Z(c.dec)) << c.dec;
    EXPECT_EQ(CString(c.dec), CStringOpr::A2ZToDec(c.letters)) << c.letters;
  }
  // There is no column below 1, but the result is still fixed. The row in PreBackString that steps
  // "A" by -1 to "B" agrees with it.
  EXPECT_EQ(CString(L"B"), CStringOpr::DecToA2Z(L"0"));
  EXPECT_EQ(CString(L"C"), CStringOpr::DecToA2Z(L"-1"));
  EXPECT_EQ(CString(L"26"), CStringOpr::A2ZToDec(L"z"));
  // Other characters are not refused but counted by their distance from "A": "1" is 49 - 65 + 1 =
  // -15, and 26 - 15 = 11.
  EXPECT_EQ(CString(L"11"), CStringOpr::A2ZToDec(L"A1"));
  EXPECT_EQ(CString(L"0"), CStringOpr::A2ZToDec(L""));
  // Past the int range the column saturates at its ends.
  struct Edge {
    const wchar_t* letters;
    // The limit has to act while the letters are added up, not at the end: fourteen Zs already
    // come to more than 64 bits can hold. "!" counts as 33 - 64 = -31, which drives the sum to the
    // lower end.
    const wchar_t* dec;
  } edges[] = {{L"FXSHRXV", L"2147483646"},
               {L"FXSHRXW", L"2147483647"},
               {L"FXSHRXX", L"2147483647"},
               {L"fxshrxwa", L"2147483647"},
               {L"ZZZZZZZ", L"2147483647"},
               {L"ZZZZZZZZZZZZZZ", L"2147483647"},
               {L"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", L"2147483647"},
               {L"中", L"19949"},
               {L"中中中中中中中中中中中中中中中中", L"2147483647"},
               {L"!!!!!!!!", L"-2147483648"},
               {L"!!!!!!!!!!!!!!!!!!!!", L"-2147483648"}};
  for (const Edge& e : edges) EXPECT_EQ(CString(e.dec), CStringOpr::A2ZToDec(e.letters)) << e.letters;
}

TEST(NumberBases, Hyperbolic) {
  // The expected values are ln(1 + sqrt 2), ln(2 + sqrt 3) and ln(3) / 2.
  EXPECT_NEAR(0.881373587, CStringOpr::asinh(1.0), 1e-9);
  EXPECT_NEAR(1.316957897, CStringOpr::acosh(2.0), 1e-9);
  EXPECT_NEAR(0.549306144, CStringOpr::atanh(0.5), 1e-9);
}

}  // namespace
