// Text helpers: list texts, searching, classes, counts, wildcards.
#include <gtest/gtest.h>

#include <vector>

#include "IntArray.h"
#include "StringOpr.h"
#include "test_util.h"

namespace {

// Checks the text helpers of CStringOpr and the conversions between wide and ANSI text, largely
// through tables of cases run in a loop. Make empties the caller's array, fills it with the given
// items and returns its address, so the array stays the caller's. Items turns result arrays into
// vectors that can be compared whole. Several tests put an item into the output array first, which
// tells a helper that replaces the contents from one that appends or leaves them alone.
CStringArray* Make(std::initializer_list<const wchar_t*> items, CStringArray& a) {
  a.RemoveAll();
  for (const wchar_t* s : items) a.Add(s);
  return &a;
}

// One cut and its expected pieces. The separator is matched as a whole, so "=|=" cuts "x=|=y" but
// not "x=|y", and n separators give n + 1 pieces: "a,b," has two and yields three. An empty
// separator yields the text uncut.
struct SplitCase {
  const wchar_t* text;
  const wchar_t* sep;
  std::vector<CString> parts;
};

TEST(SpliteStrToAry, CutsAtEverySeparatorKeepingEmptyPieces) {
  const SplitCase cases[] = {
      {L"a,b", L",", {L"a", L"b"}},
      {L"a,,b", L",", {L"a", L"", L"b"}},
      {L",a", L",", {L"", L"a"}},
      {L"a,b,", L",", {L"a", L"b", L""}},
      {L",", L",", {L"", L""}},
      {L"a", L",", {L"a"}},
      {L"x=|=y", L"=|=", {L"x", L"y"}},
      {L"x=|y", L"=|=", {L"x=|y"}},
      {L"x", L"", {L"x"}},
      {L"a,b", L"", {L"a,b"}},
  };
  for (const SplitCase& c : cases) {
    CStringArray out;
    // Must be gone afterwards: cutting by separator replaces the contents.
    out.Add(L"old");
    EXPECT_EQ(1, CStringOpr::SpliteStrToAry(c.text, CString(c.sep), out)) << c.text;
    EXPECT_EQ(c.parts, Items(out)) << c.text << " / " << c.sep;
  }
}

// Empty text answers 0 without clearing, so a caller that reuses an array has to look at the
// answer before trusting the items.
TEST(SpliteStrToAry, EmptyTextLeavesArrayAlone) {
  CStringArray out;
  out.Add(L"keep");
  EXPECT_EQ(0, CStringOpr::SpliteStrToAry(L"", CString(L","), out));
  EXPECT_EQ(std::vector<CString>{L"keep"}, Items(out));
}

TEST(SpliteStrToAry, ByWidthAppends) {
  CStringArray out;
  out.Add(L"x");
  // A number as second argument cuts by width, and the last piece takes what remains: 7 characters
  // by 3 give 3, 3 and 1.
  EXPECT_EQ(1, CStringOpr::SpliteStrToAry(L"abcdefg", 3, out));
  EXPECT_EQ((std::vector<CString>{L"x", L"abc", L"def", L"g"}), Items(out));
  CStringArray e;
  // Here empty text still succeeds and adds one empty item, unlike the cut by separator.
  EXPECT_EQ(1, CStringOpr::SpliteStrToAry(L"", 3, e));
  EXPECT_EQ(std::vector<CString>{L""}, Items(e));
  CStringArray z;
  // A width of 0 answers 0, yet the uncut text is still added.
  EXPECT_EQ(0, CStringOpr::SpliteStrToAry(L"abc", 0, z));
  EXPECT_EQ(std::vector<CString>{L"abc"}, Items(z));
}

// With keepEmpty 0, empty items are skipped and separator characters are stripped from the end of
// the result: "a;" and "b;" join to "a;;b;" and end as "a;;b". With keepEmpty 1 nothing is dropped
// or stripped.
TEST(MergeAryToStr, SeparatorsAndEmptyElements) {
  struct Case {
    std::initializer_list<const wchar_t*> items;
    const wchar_t* sep;
    int keepEmpty;
    const wchar_t* expected;
  } cases[] = {
      {{L"a", L"", L"b"}, L",", 0, L"a,b"},
      {{L"a", L"", L"b"}, L",", 1, L"a,,b"},
      {{L"a", L"b", L""}, L",", 0, L"a,b"},
      {{L"a", L"b", L""}, L",", 1, L"a,b,"},
      {{L"a;", L"b;"}, L";", 0, L"a;;b"},
      {{L"a;", L"b;"}, L";", 1, L"a;;b;"},
      {{}, L",", 0, L""},
      {{}, L",", 1, L""},
      // The separator is a set of characters when stripping the end.
      {{L"x", L"y=|"}, L"=|=", 0, L"x=|=y"},
  };
  for (const Case& c : cases) {
    CStringArray a;
    Make(c.items, a);
    EXPECT_EQ(CString(c.expected), CStringOpr::MergeAryToStr(a, c.sep, c.keepEmpty)) << c.expected;
  }
}

// The merged text is "a,,b,", which cuts back into the same four items. Without keepEmpty it would
// be "a,b" and two items would be lost.
TEST(MergeAryToStr, RoundTripWithKeepEmpty) {
  CStringArray a, back;
  Make({L"a", L"", L"b", L""}, a);
  CStringOpr::SpliteStrToAry(CStringOpr::MergeAryToStr(a, L",", 1), CString(L","), back);
  EXPECT_EQ(1, CStringOpr::IsSame(a, back));
}

TEST(SpliteString, HeadAndRest) {
  CString rest = L"junk";
  // Only the first separator cuts; later ones stay in the rest. When none is found, the rest is
  // emptied rather than left as it was.
  EXPECT_EQ(CString(L"a"), CStringOpr::SpliteString(L"a=|=b=|=c", L"=|=", &rest));
  EXPECT_EQ(CString(L"b=|=c"), rest);
  EXPECT_EQ(CString(L"abc"), CStringOpr::SpliteString(L"abc", L",", &rest));
  EXPECT_TRUE(rest.IsEmpty());
  EXPECT_EQ(CString(L"abc"), CStringOpr::SpliteString(L"abc", L"", NULL));
}

TEST(TextHelpers, TrimFindSame) {
  // Flag 0 strips white space at both ends and keeps the inner space; flag 1 removes the inner one
  // too.
  EXPECT_EQ(CString(L"a b"), CStringOpr::TrimSpace(L"\t \na b\t \r\n", 0));
  EXPECT_EQ(CString(L"ab"), CStringOpr::TrimSpace(L"\t \na b\t \r\n", 1));
  CStringArray a, b;
  Make({L"x", L"abc"}, a);
  // The answer is the item's index, or -1 when there is none. The last argument asks for an exact
  // match of case.
  EXPECT_EQ(1, CStringOpr::FindArs(a, L"ABC", 0));
  EXPECT_EQ(-1, CStringOpr::FindArs(a, L"ABC", 1));
  EXPECT_EQ(1, CStringOpr::FindArs(a, L"abc", 1));
  Make({L"x", L"ABC"}, b);
  EXPECT_EQ(0, CStringOpr::IsSame(a, b));
  CStringArray e1, e2;
  EXPECT_EQ(1, CStringOpr::IsSame(e1, e2));
}

TEST(TextHelpers, ChineseCountsOnTheAnsiForm) {
  // The length counts bytes in the ANSI code page: two for the Chinese character and one for the
  // letter make 3. The word count takes each character once.
  EXPECT_EQ(3, CStringOpr::GetStringLength(L"中a"));
  EXPECT_EQ(2, CStringOpr::GetWordCount(L"中a"));
  EXPECT_EQ(8, CStringOpr::GetStringLength(L"尺寸标注"));
  EXPECT_EQ(4, CStringOpr::GetWordCount(L"尺寸标注"));
  EXPECT_EQ(0, CStringOpr::GetWordCount(L""));
  // The limit is halved to get the number of characters, rounding down, even for plain letters: 12
  // gives 6 and 7 gives 3. A limit of -1 keeps the whole text.
  EXPECT_EQ(CString(L"abcdef"), CStringOpr::GetStringByLength(L"abcdefgh", 12));
  EXPECT_EQ(CString(L"abc"), CStringOpr::GetStringByLength(L"abcdefgh", 7));
  EXPECT_EQ(CString(L"abcdefgh"), CStringOpr::GetStringByLength(L"abcdefgh", -1));
}

// parts and classes run in parallel, one class number for each run. In these cases 0 is digits
// with their decimal point, 1 Latin letters, 2 the comma and 3 Chinese text or a run opened by a
// space. Such a run takes in the letter after it, so "a b" gives "a" and " b".
TEST(SpliteByType, RunsOfOneClass) {
  struct Case {
    const wchar_t* text;
    std::vector<CString> parts;
    std::vector<LONG> classes;
  } cases[] = {
      {L"ab12.5cd", {L"ab", L"12.5", L"cd"}, {1, 0, 1}},
      {L"a,b", {L"a", L",", L"b"}, {1, 2, 1}},
      {L"a b", {L"a", L" b"}, {1, 3}},
      {L"宽度12米", {L"宽度", L"12", L"米"}, {3, 0, 3}},
      {L"x中", {L"x", L"中"}, {1, 3}},
      {L"", {}, {}},
  };
  for (const Case& c : cases) {
    CStringArray parts;
    CIntArray classes;
    EXPECT_EQ(1, CStringOpr::SpliteByType(c.text, parts, classes));
    EXPECT_EQ(c.parts, Items(parts)) << c.text;
    std::vector<LONG> got;
    for (INT_PTR i = 0; i < classes.GetSize(); i++) got.push_back(classes[i]);
    EXPECT_EQ(c.classes, got) << c.text;
  }
}

// The sought text comes first. A character that breaks a partial match is not tried again as a new
// start: in "aab" the second a fails against b and is used up, so "ab" is not found.
TEST(FindSubStr, ForwardScanNeverStepsBack) {
  EXPECT_EQ(1, CStringOpr::Find_Sub_Str(L"ab", L"xab"));
  EXPECT_EQ(-1, CStringOpr::Find_Sub_Str(L"ab", L"aab"));
  EXPECT_EQ(-1, CStringOpr::Find_Sub_Str(L"aab", L"aaab"));
  EXPECT_EQ(0, CStringOpr::Find_Sub_Str(L"ab", L"abab"));
  EXPECT_EQ(-1, CStringOpr::Find_Sub_Str(L"ab", L""));
  EXPECT_EQ(0, CStringOpr::Find_Sub_Str(L"", L"abc"));
}

// A star stops at the first place where the next pattern character fits, so "a*c" fails on "abcc"
// with one c left over. The character after ^ may be missing. A non-empty allowed set limits what
// ? and * may take.
TEST(WildMatch, Patterns) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* text;
    const wchar_t* allowed;
    int expected;
  } cases[] = {
      {L"a*c", L"abc", L"", 1},   {L"a*c", L"abcc", L"", 0}, {L"a^bc", L"ac", L"", 1},
      {L"a^bc", L"abc", L"", 1},  {L"*", L"anything", L"", 1}, {L"*", L"", L"", 1},
      {L"?", L"x", L"abc", 0},    {L"?", L"a", L"abc", 1},   {L"a?c", L"abc", L"", 1},
      {L"a*", L"abc", L"bc", 1},  {L"a*", L"abx", L"bc", 0}, {L"abc", L"ab", L"", 0},
      {L"ab^c", L"ab", L"", 1},   {L"ab*", L"ab", L"", 1},   {L"A", L"a", L"", 0},
  };
  CStringOpr op;
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, op.WildMatch(c.pattern, c.text, c.allowed)) << c.pattern << " ~ " << c.text;
}

TEST(TextHelpers, RtfGuidHex) {
  EXPECT_EQ(0, CStringOpr::IsRtf(L"{\\rtf"));
  EXPECT_EQ(1, CStringOpr::IsRtf(L"{\\RTF1 x"));
  EXPECT_EQ(0, CStringOpr::IsRtf(L"{\\rtx1 x"));
  const CString g1 = CStringOpr::GetGUID(), g2 = CStringOpr::GetGUID();
  ASSERT_EQ(36, g1.GetLength());
  EXPECT_NE(g1, g2);
  // 32 lower-case hex digits and four hyphens, grouped 8-4-4-4-12.
  for (int i = 0; i < 36; i++) {
    const wchar_t c = g1[i];
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(L'-', c);
    else
      EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')) << i;
  }
  // 0xAB is negative where char is signed; the result must still be two digits, without sign
  // extension.
  EXPECT_EQ(CString(L"AB"), CStringOpr::Char2Hex(static_cast<char>(0xAB)));
  EXPECT_EQ(CString(L"05"), CStringOpr::Char2Hex(static_cast<char>(0x05)));
  char out[3];
  CStringOpr::Char2Hex(static_cast<unsigned char>(0x41), out);
  EXPECT_STREQ("41", out);
}

TEST(CharConversion, AnsiRoundTrip) {
  const CString wide = L"中文 text";
  const CStringA ansi = WCharToChar(wide);
  // Two Chinese characters of two bytes each, a space and four letters make 9.
  EXPECT_EQ(9, ansi.GetLength());
  EXPECT_EQ(static_cast<char>(0xD6), ansi[0]);  // GBK 中 = D6 D0
  EXPECT_EQ(static_cast<char>(0xD0), ansi[1]);
  EXPECT_EQ(wide, CharToWChar(ansi));
  EXPECT_TRUE(WCharToChar(L"").IsEmpty());
  EXPECT_TRUE(CharToWChar("").IsEmpty());
}

}  // namespace
