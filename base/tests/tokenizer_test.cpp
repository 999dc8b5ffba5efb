// Reading texts token by token: plain, quoted and typed reads.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "Tokenizer.h"
#include "test_util.h"

namespace {

// Checks CTokenizer's plain, quoted and typed reads, which all move one shared position forward,
// so the order of the checks within a block matters. AllPlain asks HasMoreTokens before each Next,
// because Next answers an empty text at the end and that looks the same as an empty token. It
// takes the tokenizer by reference and leaves it used up. Typed reads are given a default, which
// they answer when no token is left or the token does not parse.
std::vector<CString> AllPlain(CTokenizer& t) {
  std::vector<CString> out;
  while (t.HasMoreTokens()) out.push_back(t.Next());
  return out;
}

// A leading delimiter gives an empty first token, but a trailing one gives no empty last token:
// "a," is one token and ",a" is two.
TEST(Tokenizer, PlainTokens) {
  struct Case {
    const wchar_t* text;
    const wchar_t* delims;
    std::vector<CString> tokens;
  } cases[] = {
      {L"a,,b", L",", {L"a", L"", L"b"}},
      {L"a,", L",", {L"a"}},
      {L",a", L",", {L"", L"a"}},
      {L"a b,c", L" ,", {L"a", L"b", L"c"}},
      {L"a,b;c", L"", {L"a,b;c"}},
      {L"x--y", L"--", {L"x", L"", L"y"}},  // a set of characters, not a unit
      {L"", L",", {}},
  };
  for (const Case& c : cases) {
    CTokenizer t(c.text, c.delims);
    EXPECT_EQ(c.tokens, AllPlain(t)) << ZkToUtf8(c.text);
    EXPECT_EQ(CString(), t.Next());
  }
}

TEST(Tokenizer, EmptyTextAnswersDefaults) {
  CTokenizer t(L"", L",");
  EXPECT_EQ(0, t.HasMoreTokens());
  EXPECT_EQ(CString(), t.Next());
  EXPECT_EQ(CString(L"dflt"), t.NextString(0, L"dflt"));
  EXPECT_EQ(CString(L"dflt"), t.NextString(1, L"dflt"));
  EXPECT_EQ(7, t.NextInt(7));
  EXPECT_EQ(8L, t.NextLong(8));
  EXPECT_EQ(1.5f, t.NextFloat(1.5f));
  EXPECT_EQ(2.5, t.NextDouble(2.5));
  // The default comes back as given and is not turned into 0 or 1, so -1 can mark a missing
  // answer.
  EXPECT_EQ(-1, t.NextBool(-1));
}

TEST(Tokenizer, QuotedTokens) {
  {
    // With 1 as first argument the comma inside the quotes is kept, and the delimiter after the
    // closing quote is consumed, so the next read starts at c.
    CTokenizer t(L"\"a,b\",c", L",");
    EXPECT_EQ(CString(L"a,b"), t.NextString(1, L"?"));
    EXPECT_EQ(CString(L"c"), t.Next());
    EXPECT_EQ(0, t.HasMoreTokens());
  }
  {
    // What stands between the closing quote and the delimiter is dropped.
    CTokenizer t(L"\"a b\" x,c", L",");
    EXPECT_EQ(CString(L"a b"), t.NextString(1, L"?"));
    EXPECT_EQ(CString(L"c"), t.Next());
  }
  {
    CTokenizer t(L"abc", L",");
    // Without a quote the whole text is used up and the answer is empty, not the default.
    EXPECT_EQ(CString(), t.NextString(1, L"?"));
    EXPECT_EQ(0, t.HasMoreTokens());
  }
  {
    CTokenizer t(L"\"abc", L",");
    // A quote that is never closed runs to the end of the text.
    EXPECT_EQ(CString(L"abc"), t.NextString(1, L"?"));
    EXPECT_EQ(0, t.HasMoreTokens());
  }
  {
    // Text before the opening quote is skipped; a closing quote at the very
    // end leaves nothing to read.
    CTokenizer t(L"skip \"q\"", L",");
    EXPECT_EQ(CString(L"q"), t.NextString(1, L"?"));
    EXPECT_EQ(0, t.HasMoreTokens());
  }
  {
    CTokenizer t(L"a,b", L",");
    EXPECT_EQ(CString(L"a"), t.NextString(0, L"?"));
    EXPECT_EQ(CString(L"b"), t.NextString(0, L"?"));
    EXPECT_EQ(CString(L"?"), t.NextString(0, L"?"));
  }
}

TEST(Tokenizer, TypedReaders) {
  CTokenizer t(L"12abc; -3;x;+;99999999999", L";");
  // Leading blanks are skipped and reading stops at the first character that is no digit, so
  // "12abc" gives 12.
  EXPECT_EQ(12, t.NextInt(0));
  EXPECT_EQ(-3, t.NextInt(0));
  EXPECT_EQ(5, t.NextInt(5));  // consumed though not a number
  EXPECT_EQ(5, t.NextInt(5));
  EXPECT_EQ(INT_MAX, t.NextInt(0));  // saturates
  EXPECT_EQ(0, t.HasMoreTokens());

  CTokenizer l(L"-123456789012;q", L";");
  EXPECT_EQ(-123456789012L, l.NextLong(0));
  EXPECT_EQ(4L, l.NextLong(4));

  CTokenizer d(L"1,5;2;2.5e1x;abc", L";");
  // A comma counts as a decimal point here, which is why the delimiter is a semicolon.
  EXPECT_DOUBLE_EQ(1.5, d.NextDouble(0));
  EXPECT_DOUBLE_EQ(2.0, d.NextDouble(0));
  EXPECT_DOUBLE_EQ(25.0, d.NextDouble(0));
  EXPECT_DOUBLE_EQ(-1.0, d.NextDouble(-1.0));

  CTokenizer f(L"0,25|z", L"|");
  EXPECT_FLOAT_EQ(0.25f, f.NextFloat(0));
  EXPECT_FLOAT_EQ(9.0f, f.NextFloat(9.0f));

  CTokenizer b(L"TRUE;False;yes;3;0;-2;truex", L";");
  std::vector<int> got;
  while (b.HasMoreTokens()) got.push_back(b.NextBool(-1));
  // The words match in either case and any number but 0 is true, even -2. "yes" and "truex" give
  // the default.
  EXPECT_EQ((std::vector<int>{1, 0, -1, 1, 0, 1, -1}), got);
}

TEST(Tokenizer, DelimitersAndTextCanChange) {
  CTokenizer t(L"a,b;c;d", L",");
  EXPECT_EQ(CString(L"a"), t.Next());
  t.SetDelimiter(L";");
  // The position is already past the first comma, so the new delimiter applies to "b;c;d".
  EXPECT_EQ(CString(L"b"), t.Next());
  CTokenizer copy(t);
  EXPECT_EQ(CString(L"c"), copy.Next());
  EXPECT_EQ(CString(L"c"), t.Next());  // the copy has its own position
  t.SetString(L"x;y");
  // A new text is read from its start with the delimiter set before.
  EXPECT_EQ(CString(L"x"), t.Next());
  CTokenizer assigned;
  assigned = t;
  // Assignment takes over the position too, so reading goes on after x.
  EXPECT_EQ(CString(L"y"), assigned.Next());
  EXPECT_EQ(0, assigned.HasMoreTokens());
}

}  // namespace
