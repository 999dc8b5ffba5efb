/*
 * Checks CString and CStringA against the behaviour of MFC's strings: formatting, editing,
 * searching, buffer access, conversion between wide text and GBK, string resources and the Afx
 * helpers. Small helpers turn results into standard strings, so that a comparison also covers the
 * length. Formatting is tested along two routes, one that passes typed arguments and one that goes
 * through a va_list. Tests that add resource strings remove them again, since those tables and the
 * current resource handle are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "afxstr.h"

namespace {

// Built from pointer and length, so a NUL inside the text is compared too and does not cut it
// short.
std::wstring W(const CString& s) { return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength())); }
std::string A(const CStringA& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// "中文" in GBK.
const char kGbkZhongWen[] = "\xD6\xD0\xCE\xC4";

// Hands Format the arguments with their own types, which lets the tests pass a CString object, a
// double for %d or no argument at all.
template <typename... Args> std::wstring Fmt(const wchar_t* f, const Args&... a) {
  CString s;
  s.Format(f, a...);
  return W(s);
}

template <typename... Args> std::string FmtA(const char* f, const Args&... a) {
  CStringA s;
  s.Format(f, a...);
  return A(s);
}

// The va_list route: the argument types are lost here, so the format alone says how to read each
// argument and has to match what was passed.
CString FmtV(const wchar_t* f, ...) {
  va_list ap;
  va_start(ap, f);
  CString s;
  s.FormatV(f, ap);
  va_end(ap);
  return s;
}

CStringA FmtVA(const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  CStringA s;
  s.FormatV(f, ap);
  va_end(ap);
  return s;
}

TEST(CStringFormat, MsvcRulesForTextAndCharacters) {
  CString cs(L"obj");
  CStringA ca("bytes");
  EXPECT_EQ(Fmt(L"[%s]", L"wide"), L"[wide]");
  EXPECT_EQ(Fmt(L"[%S]", "narrow"), L"[narrow]");
  EXPECT_EQ(Fmt(L"[%hs|%ls]", "n", L"w"), L"[n|w]");
  EXPECT_EQ(Fmt(L"[%s]", cs), L"[obj]");  // CString passed as itself, as MFC allowed
  EXPECT_EQ(Fmt(L"[%S]", ca), L"[bytes]");
  EXPECT_EQ(Fmt(L"[%-8s]", L"ab"), L"[ab      ]");
  EXPECT_EQ(Fmt(L"[%8s]", L"ab"), L"[      ab]");
  EXPECT_EQ(Fmt(L"[%.2s]", L"abcdef"), L"[ab]");
  EXPECT_EQ(Fmt(L"[%05s]", L"ab"), L"[000ab]");  // MSVC pads texts with zeros too
  EXPECT_EQ(Fmt(L"[%s]", static_cast<const wchar_t*>(nullptr)), L"[(null)]");
  EXPECT_EQ(Fmt(L"[%S]", static_cast<const char*>(nullptr)), L"[(null)]");
  EXPECT_EQ(Fmt(L"[%c%c]", L'x', L'中'), L"[x中]");
  EXPECT_EQ(Fmt(L"[%C]", 'y'), L"[y]");
  EXPECT_EQ(Fmt(L"[%3c]", L'z'), L"[  z]");
  EXPECT_EQ(Fmt(L"100%%"), L"100%");
  EXPECT_EQ(Fmt(L"%s", kGbkZhongWen), L"中文");  // an 8-bit text converts from GBK
  // In an 8-bit format the roles swap: %s is 8-bit and %S is wide text, which is converted to GBK
  // on the way in.
  EXPECT_EQ(FmtA("[%s|%S|%ls]", "a", L"中文", L"w"), std::string("[a|") + kGbkZhongWen + "|w]");
}

TEST(CStringFormat, Integers) {
  // The value is passed as a long long in each case, so the size letters in the format decide how
  // many bits count: 65535 under %hd keeps 16 bits and prints -1.
  struct Case {
    const wchar_t* fmt;
    long long value;
    const wchar_t* expect;
  } cases[] = {
      {L"%d", -42, L"-42"},
      {L"%5d|", 42, L"   42|"},
      {L"%-5d|", 42, L"42   |"},
      {L"%05d", -42, L"-0042"},
      {L"%+d", 7, L"+7"},
      {L"%x", 255, L"ff"},
      {L"%#x", 255, L"0xff"},
      {L"%#X", 255, L"0XFF"},
      {L"%#o", 8, L"010"},
      {L"%u", -1, L"4294967295"},       // 32 bits without a size
      {L"%ld", 4294967297LL, L"1"},     // long is 32 bits, as MSVC's
      {L"%lu", -1, L"4294967295"},
      {L"%hd", 65535, L"-1"},
      {L"%I64d", 1LL << 40, L"1099511627776"},
      {L"%lld", -(1LL << 40), L"-1099511627776"},
      {L"%I64u", -1, L"18446744073709551615"},
      {L"%I32d", 4294967297LL, L"1"},
      {L"%Id", 1LL << 33, L"8589934592"},
      {L"%.3d", 5, L"005"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fmt(c.fmt, c.value), c.expect) << c.fmt;
  EXPECT_EQ(Fmt(L"%d %u", 3, 4u), L"3 4");
  // A star takes the width from the arguments, ahead of the value. A negative width, as on the
  // next line, means left-aligned.
  EXPECT_EQ(Fmt(L"%*d|%-*d|", 4, 1, 3, 2), L"   1|2  |");
  EXPECT_EQ(Fmt(L"%*d|", -4, 1), L"1   |");
  EXPECT_EQ(Fmt(L"%d", true), L"1");
}

TEST(CStringFormat, Doubles) {
  // Zero padding goes between sign and digits, as in -003.142. The last row gives 1.000 because
  // the nearest double to 1.0005 lies slightly below it.
  struct Case {
    const wchar_t* fmt;
    double value;
    const wchar_t* expect;
  } cases[] = {
      {L"%f", 1.5, L"1.500000"},
      {L"%5.2f", 3.14159, L" 3.14"},
      {L"%08.3f", -3.14159, L"-003.142"},
      {L"%-8.1f|", 2.25, L"2.2     |"},  // the C runtime's rounding (binary 2.25 is exact: to even)
      {L"%.0f", 2.5, L"2"},
      {L"%g", 1e20, L"1e+20"},
      {L"%g", 0.0001, L"0.0001"},
      {L"%g", 0.00001, L"1e-05"},
      {L"%g", 123456789.0, L"1.23457e+08"},
      {L"%G", 1e-10, L"1E-10"},
      {L"%e", 12345.678, L"1.234568e+04"},
      {L"%.2E", 0.000123, L"1.23E-04"},
      {L"%+.1f", 2.0, L"+2.0"},
      {L"%.3f", 1.0005, L"1.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fmt(c.fmt, c.value), c.expect) << c.fmt;
  EXPECT_EQ(Fmt(L"%*.*f", 8, 2, 3.14159), L"    3.14");
  EXPECT_EQ(Fmt(L"%f", 2), L"2.000000");  // an int argument still prints as its value
  // A double given to %d is cut toward zero, not read as raw bits.
  EXPECT_EQ(Fmt(L"%d", 2.9), L"2");
}

TEST(CStringFormat, PointerNAndMissingArguments) {
  // A pointer prints as 16 upper-case hex digits with no 0x in front.
  EXPECT_EQ(Fmt(L"%p", reinterpret_cast<void*>(0x12ab)), L"00000000000012AB");
  int n = 99;
  EXPECT_EQ(Fmt(L"a%nb", &n), L"ab");
  EXPECT_EQ(n, 99);  // %n writes nothing
  // Missing arguments print as 0, (null) or 0.000000 instead of reading beyond the list.
  EXPECT_EQ(Fmt(L"%d|%s|%f"), L"0|(null)|0.000000");
  // A percent sign at the end, or before an unknown letter, is copied as it stands.
  EXPECT_EQ(Fmt(L"50%"), L"50%");
  EXPECT_EQ(Fmt(L"%y"), L"%y");
  // A format from outside (a translation) cannot ask for unbounded output.
  EXPECT_EQ(Fmt(L"%999999999999d", 1).size(), size_t(1) << 20);
  // A negative precision counts as none given, so the whole text prints.
  EXPECT_EQ(Fmt(L"%.*s|", -3, L"abc"), L"abc|");
  EXPECT_EQ(Fmt(L"%.*s|", 2, L"abc"), L"ab|");
}

TEST(CStringFormat, VarargsUseMsvcSizes) {
  EXPECT_EQ(W(FmtV(L"%s=%d, %S", L"x", 5, "n")), L"x=5, n");
  // %ld reads a 32-bit int here, while the next two read 64 bits. Taking the wrong size for one
  // would spoil the values after it.
  EXPECT_EQ(W(FmtV(L"%ld|%I64d|%lld", 7, 1LL << 40, -3LL)), L"7|1099511627776|-3");
  EXPECT_EQ(W(FmtV(L"%5.2f|%c|%C", 3.14159, L'中', 'a')), L" 3.14|中|a");
  EXPECT_EQ(W(FmtV(L"%s", static_cast<const wchar_t*>(nullptr))), L"(null)");
  EXPECT_EQ(A(FmtVA("%s|%S|%hd", "a", L"b", 65535)), "a|b|-1");
}

TEST(CStringFormat, AppendFormatAndFormatMessage) {
  CString s(L"x=");
  s.AppendFormat(L"%d", 5);
  s.AppendFormat(L",%s", L"y");
  EXPECT_EQ(W(s), L"x=5,y");
  // The argument points into the buffer of s, so Format has to build the result before it replaces
  // the old text.
  s.Format(L"%s%s", s.GetString(), L"!");  // own text as an argument
  EXPECT_EQ(W(s), L"x=5,y!");
  CString m;
  // Inserts are chosen by number, not by order. %1!d! carries its own format between the
  // exclamation marks; %2 has none and is taken as text.
  m.FormatMessage(L"%2 and %1!d! %%", 7, L"two");
  EXPECT_EQ(W(m), L"two and 7 %");
  // %n becomes a carriage return and line feed, and %0 ends the message, so the c after it is
  // dropped.
  m.FormatMessage(L"a%nb%0c");
  EXPECT_EQ(W(m), L"a\r\nb");
}

TEST(CStringBasics, ConstructionAndAssignment) {
  EXPECT_EQ(W(CString(L"abc")), L"abc");
  EXPECT_EQ(W(CString("abc")), L"abc");
  EXPECT_EQ(W(CString(L'z', 3)), L"zzz");
  EXPECT_EQ(W(CString('q')), L"q");
  EXPECT_EQ(W(CString(L"abcdef", 3)), L"abc");
  // A count of zero or less, or a null pointer, gives an empty text rather than an error.
  EXPECT_EQ(W(CString(L"abc", 0)), L"");
  EXPECT_EQ(W(CString(L"abc", -1)), L"");
  EXPECT_EQ(W(CString(static_cast<const wchar_t*>(nullptr))), L"");
  CString s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(s.GetString(), L"");
  s = L"a";
  s += L"b";
  s += L'c';
  s += 'd';
  s += "e";
  s += CString(L"f");
  EXPECT_EQ(W(s), L"abcdef");
  s = s;
  EXPECT_EQ(W(s), L"abcdef");
  // The source is the string itself, so its text must survive the growth of the buffer.
  s += s;
  EXPECT_EQ(W(s), L"abcdefabcdef");
  // From "abcdefabcdef" come "cde", "-", "a", "!", "x" and "y", mixing wide and 8-bit pieces in
  // one chain.
  CString t = s.Mid(2, 3) + L"-" + s.Left(1) + L'!' + CString(L"x") + "y";
  EXPECT_EQ(W(t), L"cde-a!xy");
  EXPECT_EQ(W(L"<" + CString(L"m") + L">"), L"<m>");
  EXPECT_EQ(W(L'<' + CString(L"m")), L"<m");
  CString moved(std::move(t));
  EXPECT_EQ(W(moved), L"cde-a!xy");
  // Moving takes the text away and leaves t a valid empty string.
  EXPECT_EQ(t.GetLength(), 0);
  EXPECT_EQ(s.GetAt(1), L'b');
  EXPECT_EQ(s[2], L'c');
  s.SetAt(0, L'A');
  EXPECT_EQ(s[0], L'A');
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  s = L'\0';  // a NUL character assigns an empty text, as MFC's
  EXPECT_TRUE(s.IsEmpty());
  s += L'\0';  // but appends one character
  EXPECT_EQ(s.GetLength(), 1);
  const wchar_t* p = CString(L"conv");
  (void)p;
  EXPECT_EQ(std::wstring(static_cast<LPCTSTR>(CString(L"ptr"))), L"ptr");
}

TEST(CStringBasics, Comparison) {
  CString a(L"abc");
  EXPECT_TRUE(a == L"abc");
  EXPECT_TRUE(L"abc" == a);
  EXPECT_TRUE(a == CString(L"abc"));
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE(a != L"abd");
  EXPECT_TRUE(a < L"abd");
  EXPECT_TRUE(a > L"ab");
  EXPECT_TRUE(a <= L"abc" && a >= L"abc");
  EXPECT_TRUE(CString(L"x") == L'x');
  EXPECT_LT(a.Compare(L"abd"), 0);
  EXPECT_GT(a.Compare(L"ab"), 0);
  EXPECT_EQ(a.Compare(L"abc"), 0);
  EXPECT_GT(CString(L"\x4e2d").Compare(L"z"), 0);  // ordinal, unsigned
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    // Just the sign of the result is fixed: (r > 0) - (r < 0) turns a result of any size into -1,
    // 0 or 1.
    int sign;
  } cases[] = {
      {L"Hello", L"hELLO", 0}, {L"ÄÖÜ", L"äöü", 0},   {L"ΑΒΓ", L"αβγ", 0}, {L"ДОМ", L"дом", 0},
      {L"ＡＢ", L"ａｂ", 0},   {L"abc", L"ABD", -1},  {L"b", L"A", 1},     {L"_", L"a", -1},
      {L"中文", L"中文", 0},   {L"", L"a", -1},
  };
  for (const Case& c : cases) {
    int r = CString(c.a).CompareNoCase(c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << CStringA(c.a).GetString();
    r = CString(c.a).CollateNoCase(c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  // 8-bit: the second byte of a GBK character is never case-folded.
  CStringA g1("\x81\x41"), g2("\x81\x61");
  // The pairs differ in their second byte, 0x41 against 0x61, which are A and a when they stand
  // alone. Folding them would make two different characters equal.
  EXPECT_NE(g1.CompareNoCase(g2), 0);
  EXPECT_EQ(CStringA("ABC").CompareNoCase("abc"), 0);
}

TEST(CStringBasics, MidLeftRightClamping) {
  CString s(L"abcdef");
  // A negative start becomes 0 without shortening the count, so -2 and 3 give "abc". The last row
  // guards the sum: 5 + 0x7fffffff overflows an int, so the count must be limited before it is
  // added.
  struct Case {
    int first, count;
    const wchar_t* expect;
  } mids[] = {{0, 3, L"abc"}, {2, 2, L"cd"}, {4, 10, L"ef"},  {-2, 3, L"abc"}, {2, -1, L""},
              {6, 1, L""},    {9, 2, L""},   {0, 6, L"abcdef"}, {5, 0x7fffffff, L"f"}};
  for (const Case& c : mids) EXPECT_EQ(W(s.Mid(c.first, c.count)), c.expect) << c.first << "," << c.count;
  EXPECT_EQ(W(s.Mid(3)), L"def");
  EXPECT_EQ(W(s.Mid(-5)), L"abcdef");
  EXPECT_EQ(W(s.Mid(7)), L"");
  EXPECT_EQ(W(s.Left(2)), L"ab");
  EXPECT_EQ(W(s.Left(-1)), L"");
  EXPECT_EQ(W(s.Left(100)), L"abcdef");
  EXPECT_EQ(W(s.Right(2)), L"ef");
  EXPECT_EQ(W(s.Right(-1)), L"");
  EXPECT_EQ(W(s.Right(100)), L"abcdef");
}

TEST(CStringBasics, FindAndReverseFind) {
  CString s(L"a.b.c");
  EXPECT_EQ(s.Find(L'.'), 1);
  EXPECT_EQ(s.Find(L'.', 2), 3);
  EXPECT_EQ(s.Find(L'.', 4), -1);
  // A start below 0 or beyond the end finds nothing; it is not moved into range as Mid does.
  EXPECT_EQ(s.Find(L'.', -1), -1);
  EXPECT_EQ(s.Find(L'.', 99), -1);
  EXPECT_EQ(s.Find(L"b.c"), 2);
  EXPECT_EQ(s.Find(L".", 2), 3);
  EXPECT_EQ(s.Find(L"x"), -1);
  EXPECT_EQ(s.Find(L""), 0);
  // An empty text is found right at the start position, even at 5, the end of the string.
  EXPECT_EQ(s.Find(L"", 5), 5);
  EXPECT_EQ(s.Find(L"c", 6), -1);
  EXPECT_EQ(s.ReverseFind(L'.'), 3);
  EXPECT_EQ(s.ReverseFind(L'z'), -1);
  EXPECT_EQ(s.FindOneOf(L"cb"), 2);
  EXPECT_EQ(s.FindOneOf(L"xyz"), -1);
  // The index counts wide characters, so the two Chinese ones put the backslash at 2.
  EXPECT_EQ(CString(L"路径\\文件").ReverseFind(L'\\'), 2);
}

TEST(CStringBasics, ReplaceRemoveInsertDelete) {
  // The search goes on behind the replaced text, so "xx" with x doubled ends at "xxxx" after 2
  // replacements. Matches do not overlap: "aaaa" holds "aa" twice. An empty search text replaces
  // nothing.
  struct Case {
    const wchar_t* text;
    const wchar_t* from;
    const wchar_t* to;
    int count;
    const wchar_t* expect;
  } cases[] = {
      {L"a,b,,c", L",", L";", 3, L"a;b;;c"},  {L"aaaa", L"aa", L"b", 2, L"bb"},
      {L"abc", L"", L"x", 0, L"abc"},          {L"abc", L"b", L"", 1, L"ac"},
      {L"abc", L"x", L"y", 0, L"abc"},         {L"xx", L"x", L"xx", 2, L"xxxx"},
      {L"中文中", L"中", L"汉字", 2, L"汉字文汉字"},
  };
  for (const Case& c : cases) {
    CString s(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
    EXPECT_EQ(W(s), c.expect);
  }
  CString s(L"a.b.c");
  EXPECT_EQ(s.Replace(L'.', L'/'), 2);
  EXPECT_EQ(W(s), L"a/b/c");
  // Replacing a character by itself counts as no replacement.
  EXPECT_EQ(s.Replace(L'/', L'/'), 0);
  EXPECT_EQ(s.Remove(L'/'), 2);
  EXPECT_EQ(W(s), L"abc");
  EXPECT_EQ(s.Insert(1, L"XY"), 5);
  EXPECT_EQ(W(s), L"aXYbc");
  // Insert returns the new length. A position past the end appends, and a negative one inserts at
  // the front.
  EXPECT_EQ(s.Insert(99, L'!'), 6);
  EXPECT_EQ(s.Insert(-3, L'^'), 7);
  EXPECT_EQ(W(s), L"^aXYbc!");
  EXPECT_EQ(s.Delete(1, 3), 4);
  EXPECT_EQ(W(s), L"^bc!");
  // Only the "!" is left from index 3 on, so the count of 10 is cut to 1. Index 9 on the next line
  // lies past the end and removes nothing.
  EXPECT_EQ(s.Delete(3, 10), 3);
  EXPECT_EQ(s.Delete(9), 3);
  EXPECT_EQ(s.Delete(0), 2);
  EXPECT_EQ(W(s), L"bc");
}

TEST(CStringBasics, TrimForms) {
  struct Case {
    const wchar_t* text;
    int form;  // 0 whitespace, 1 char 'x', 2 set "xy"
    const wchar_t* both;
    const wchar_t* left;
    const wchar_t* right;
  } cases[] = {
      {L" \t\r\na b \n", 0, L"a b", L"a b \n", L" \t\r\na b"},
      {L"\x3000中\x3000", 0, L"中", L"中\x3000", L"\x3000中"},
      {L"xxaxx", 1, L"a", L"axx", L"xxa"},
      {L"xyaybx", 2, L"ayb", L"aybx", L"xyayb"},
      {L"xyxy", 2, L"", L"", L""},
      {L"   ", 0, L"", L"", L""},
      {L"", 0, L"", L"", L""},
  };
  for (const Case& c : cases) {
    // Three copies, because each trim changes its string in place.
    CString b(c.text), l(c.text), r(c.text);
    if (c.form == 0) {
      b.Trim();
      l.TrimLeft();
      r.TrimRight();
    } else if (c.form == 1) {
      b.Trim(L'x');
      l.TrimLeft(L'x');
      r.TrimRight(L'x');
    } else {
      b.Trim(L"xy");
      l.TrimLeft(L"xy");
      r.TrimRight(L"xy");
    }
    EXPECT_EQ(W(b), c.both) << c.text;
    EXPECT_EQ(W(l), c.left) << c.text;
    EXPECT_EQ(W(r), c.right) << c.text;
  }
  CString s(L"  a  ");
  // Trim returns the string itself, so MakeUpper works on the trimmed text.
  EXPECT_EQ(W(s.Trim().MakeUpper()), L"A");
  CString e(L"abc");
  // An empty set of characters trims nothing; it does not fall back to whitespace.
  e.Trim(L"");
  EXPECT_EQ(W(e), L"abc");
}

// Calls Tokenize until it sets pos to -1, and returns the tokens found before that. If starts is
// given, it receives pos after each call, the final -1 included. The guard ends the loop after 100
// calls, so a Tokenize that never finishes fails the test instead of hanging it.
std::vector<std::wstring> Tokens(const wchar_t* text, const wchar_t* delims, std::vector<int>* starts = nullptr) {
  CString s(text);
  std::vector<std::wstring> out;
  int pos = 0;
  for (int guard = 0; guard < 100; ++guard) {
    CString t = s.Tokenize(delims, pos);
    if (starts) starts->push_back(pos);
    if (pos == -1) {
      EXPECT_TRUE(t.IsEmpty());
      break;
    }
    out.push_back(W(t));
  }
  return out;
}

TEST(CStringBasics, Tokenize) {
  typedef std::vector<std::wstring> V;
  EXPECT_EQ(Tokens(L"a,b,c", L","), (V{L"a", L"b", L"c"}));
  EXPECT_EQ(Tokens(L",,a,,b,", L","), (V{L"a", L"b"}));  // empty tokens are skipped
  EXPECT_EQ(Tokens(L"a b;c", L" ;"), (V{L"a", L"b", L"c"}));
  EXPECT_EQ(Tokens(L"", L","), V{});
  EXPECT_EQ(Tokens(L",,,", L","), V{});
  EXPECT_EQ(Tokens(L"abc", L""), (V{L"abc"}));  // no delimiters: the rest, once
  std::vector<int> starts;
  Tokens(L"ab,cd", L",", &starts);
  // After "ab" pos is 3, just behind the comma. After "cd" it is 6, one beyond the length of 5,
  // and the following call finds nothing and gives -1.
  EXPECT_EQ(starts, (std::vector<int>{3, 6, -1}));
  CString s(L"abc");
  // A position already at -1 stays there, so calling again after the end does no harm.
  int bad = -1;
  EXPECT_TRUE(s.Tokenize(L",", bad).IsEmpty());
  EXPECT_EQ(bad, -1);
}

TEST(CStringBasics, Spans) {
  CString s(L"123abc456");
  // Spans cover the start of the text alone: the digits after "abc" are not included, and a first
  // character outside the set gives an empty result.
  EXPECT_EQ(W(s.SpanIncluding(L"0123456789")), L"123");
  EXPECT_EQ(W(s.SpanIncluding(L"abc")), L"");
  // Stops at the first character that is in the set, whatever its order there: b comes at index 4.
  EXPECT_EQ(W(s.SpanExcluding(L"cb")), L"123a");
  EXPECT_EQ(W(s.SpanExcluding(L"xyz")), L"123abc456");
  EXPECT_EQ(W(s.SpanIncluding(L"")), L"");
}

TEST(CStringBasics, CaseAndReverse) {
  CString s(L"Abc Äß Ωω Ж");
  // Works on a copy, so the next line starts again from the mixed-case text.
  EXPECT_EQ(W(CString(s).MakeUpper()), L"ABC Äß ΩΩ Ж");  // ß has no one-letter upper case
  EXPECT_EQ(W(CString(s).MakeLower()), L"abc äß ωω ж");
  EXPECT_EQ(W(CString(L"abc中").MakeReverse()), L"中cba");
  CStringA g("a\x81\x61z");  // a GBK character whose second byte is 'a'
  g.MakeUpper();
  EXPECT_EQ(A(g), "A\x81\x61Z");
}

TEST(CStringBasics, BufferAccess) {
  CString s(L"abc");
  // Gives direct access to at least 10 characters. The length is out of date until ReleaseBuffer
  // is called, which here measures the text up to its NUL.
  wchar_t* p = s.GetBuffer(10);
  wcscpy(p, L"hello");
  s.ReleaseBuffer();
  EXPECT_EQ(W(s), L"hello");
  EXPECT_GE(s.GetAllocLength(), 10);
  p = s.GetBuffer();
  p[2] = 0;
  s.ReleaseBuffer();  // -1: up to the first NUL
  EXPECT_EQ(W(s), L"he");
  // The text grows from 2 to 4 characters and keeps "he". Places 2 and 3 must be written before
  // ReleaseBuffer looks for the NUL.
  p = s.GetBufferSetLength(4);
  p[2] = L'y';
  p[3] = L'!';
  s.ReleaseBuffer();
  EXPECT_EQ(W(s), L"hey!");
  p = s.GetBuffer(8);
  wcscpy(p, L"12345678");
  // A given length is used as it is, cutting the 8 characters written down to 3.
  s.ReleaseBuffer(3);
  EXPECT_EQ(W(s), L"123");
  s.ReleaseBufferSetLength(2);
  EXPECT_EQ(W(s), L"12");
  CString e;
  // Even a request for 0 characters returns a pointer with room for the NUL.
  p = e.GetBuffer(0);
  ASSERT_NE(p, nullptr);
  p[0] = 0;
  e.ReleaseBuffer();
  EXPECT_TRUE(e.IsEmpty());
  CString lk(L"x");
  lk.LockBuffer()[0] = L'y';
  lk.UnlockBuffer();
  EXPECT_EQ(W(lk), L"y");
  CString pre;
  // Raises the capacity only; the text is still empty.
  pre.Preallocate(100);
  EXPECT_GE(pre.GetAllocLength(), 100);
  EXPECT_TRUE(pre.IsEmpty());
  CString tr(L"abcdef");
  tr.Truncate(2);
  EXPECT_EQ(W(tr), L"ab");
  tr.Truncate(5);  // longer than the text: nothing happens
  EXPECT_EQ(W(tr), L"ab");
  CStringA a;
  char* q = a.GetBufferSetLength(3);
  q[0] = 'x';
  q[1] = 'y';
  q[2] = 'z';
  a.ReleaseBuffer(3);
  EXPECT_EQ(A(a), "xyz");
}

TEST(CStringConversion, GbkBothWays) {
  CStringA gbk(kGbkZhongWen);
  CString w(gbk);
  EXPECT_EQ(W(w), L"中文");
  EXPECT_EQ(w.GetLength(), 2);
  CStringA back(w);
  EXPECT_EQ(A(back), kGbkZhongWen);
  // Each of the two characters takes two bytes in GBK, so length 2 becomes 4.
  EXPECT_EQ(back.GetLength(), 4);
  CStringA assigned;
  assigned = CString(L"a中");
  EXPECT_EQ(A(assigned), std::string("a\xD6\xD0"));
  CString fromPtr = kGbkZhongWen;
  EXPECT_EQ(W(fromPtr), L"中文");
  // The count is in bytes of the source, so 2 bytes make one character.
  CString partial(kGbkZhongWen, 2);
  EXPECT_EQ(W(partial), L"中");
  CStringA copy = CString(L"文");  // copy-initialised from the other width
  EXPECT_EQ(A(copy), "\xCE\xC4");
  CString wc(CStringA("x") + "y");
  EXPECT_EQ(W(wc), L"xy");
  EXPECT_TRUE(CString(L"中文") == kGbkZhongWen);
}

TEST(CStringConversion, AtlClasses) {
  // The standard string copies the text while the temporary converter, which holds the buffer, is
  // still alive.
  EXPECT_EQ(std::string(CT2A(L"中文")), kGbkZhongWen);
  EXPECT_EQ(std::wstring(CA2T(kGbkZhongWen)), L"中文");
  EXPECT_EQ(std::string(CW2A(L"中", CP_UTF8)), "\xE4\xB8\xAD");
  EXPECT_EQ(std::wstring(CA2W("\xE4\xB8\xAD", CP_UTF8)), L"中");
  EXPECT_EQ(std::wstring(CT2W(L"same")), L"same");
  // A null pointer converts to null, not to an empty text.
  EXPECT_EQ(static_cast<char*>(CW2A(nullptr)), nullptr);
  CString s(L"abc");
  EXPECT_EQ(std::string(CT2A(s)), "abc");
}

TEST(CStringResources, LoadStringFromTwoModules) {
  // The handles serve as keys: strings are added, looked up and removed under them.
  HINSTANCE m1 = reinterpret_cast<HINSTANCE>(0x1000);
  HINSTANCE m2 = reinterpret_cast<HINSTANCE>(0x2000);
  // The current handle is shared by the process, so it is saved here and put back on the last
  // line.
  HINSTANCE before = AfxGetResourceHandle();
  AfxAddString(m1, 100, L"one");
  AfxAddString(m1, 101, L"only in one");
  AfxAddString(m2, 100, L"two");
  AfxAddString(m2, 102, L"中文");
  CString s;
  AfxSetResourceHandle(m2);
  EXPECT_TRUE(s.LoadString(100));
  EXPECT_EQ(W(s), L"two");
  EXPECT_TRUE(s.LoadString(101));  // not in the current module: any module
  EXPECT_EQ(W(s), L"only in one");
  AfxSetResourceHandle(m1);
  EXPECT_TRUE(s.LoadString(100));
  EXPECT_EQ(W(s), L"one");
  // Naming a module overrides the current one, and there is no search elsewhere: 102 exists in m2
  // alone, so asking m1 for it fails below.
  EXPECT_TRUE(s.LoadString(m2, 100));
  EXPECT_EQ(W(s), L"two");
  EXPECT_FALSE(s.LoadString(m1, 102));
  EXPECT_EQ(W(s), L"two");  // unchanged on failure
  EXPECT_FALSE(s.LoadString(999));
  CStringA a;
  // m1 is current and lacks 102, so the text comes from m2 and is converted to GBK.
  EXPECT_TRUE(a.LoadString(102));
  EXPECT_EQ(A(a), kGbkZhongWen);
  // A pointer with such a small value is taken as a string id and the text is loaded, not read
  // from that address.
  CString byId(reinterpret_cast<LPCTSTR>(static_cast<uintptr_t>(100)));  // MAKEINTRESOURCE
  EXPECT_EQ(W(byId), L"one");
  CString f;
  AfxAddString(m1, 103, L"%d items");
  // An unsigned first argument is the id of the format text, so "%d items" is loaded first and
  // then filled in.
  f.Format(103u, 4);
  EXPECT_EQ(W(f), L"4 items");
  AfxRemoveStrings(m1);
  EXPECT_FALSE(s.LoadString(101));
  // m1 is still the current handle but has no strings left, so the search goes on to m2.
  EXPECT_TRUE(s.LoadString(100));  // the remaining module still answers
  EXPECT_EQ(W(s), L"two");
  AfxRemoveStrings(m2);
  AfxSetResourceHandle(before);
}

TEST(CStringMisc, SysStringAndEnvironment) {
  BSTR b = CString(L"bstr").AllocSysString();
  EXPECT_STREQ(b, L"bstr");
  BSTR b2 = nullptr;
  CString(L"x").SetSysString(&b2);
  EXPECT_STREQ(b2, L"x");
  // The caller owns both system strings, the one returned and the one stored through the pointer,
  // and has to free them.
  ZkFreeSysString(b);
  ZkFreeSysString(b2);
  setenv("ZK_CSTRING_TEST", "val", 1);
  CString v;
  EXPECT_TRUE(v.GetEnvironmentVariable(L"ZK_CSTRING_TEST"));
  EXPECT_EQ(W(v), L"val");
  EXPECT_FALSE(v.GetEnvironmentVariable(L"ZK_CSTRING_TEST_MISSING"));
}

}  // namespace

namespace {

TEST(CStringHelpers, ExtractAndFormatStrings) {
  CString s;
  EXPECT_TRUE(AfxExtractSubString(s, L"a,b,,d", 1, L','));
  EXPECT_EQ(W(s), L"b");
  // The index counts from 0, and the empty part between the two commas counts too: it is found and
  // gives an empty text.
  EXPECT_TRUE(AfxExtractSubString(s, L"a,b,,d", 2, L','));
  EXPECT_EQ(W(s), L"");
  EXPECT_TRUE(AfxExtractSubString(s, L"a,b,,d", 3, L','));
  EXPECT_EQ(W(s), L"d");
  // Only 4 parts exist, so index 4 fails and also clears s, unlike a failed LoadString, which
  // leaves the text alone.
  EXPECT_FALSE(AfxExtractSubString(s, L"a,b,,d", 4, L','));
  EXPECT_TRUE(s.IsEmpty());
  // With no separator given, the text is split at line feeds.
  EXPECT_TRUE(AfxExtractSubString(s, L"line1\nline2", 1));
  EXPECT_EQ(W(s), L"line2");
  LPCTSTR args[2] = {L"x", L"y"};
  // Two arguments are given, so %3 has nothing to show and becomes a question mark; the final % is
  // kept.
  AfxFormatStrings(s, L"%2-%1 %3 100%", args, 2);
  EXPECT_EQ(W(s), L"y-x ? 100%");
  HINSTANCE m = reinterpret_cast<HINSTANCE>(0x3000);
  AfxAddString(m, 200, L"File %1 not found in %2");
  AfxFormatString2(s, 200, L"a.txt", L"C:\\");
  EXPECT_EQ(W(s), L"File a.txt not found in C:\\");
  AfxRemoveStrings(m);
}

TEST(CStringHelpers, ConversionMacros) {
  USES_CONVERSION;
  EXPECT_STREQ(W2A(L"中文"), kGbkZhongWen);
  EXPECT_STREQ(A2W(kGbkZhongWen), L"中文");
  EXPECT_STREQ(T2CA(L"abc"), "abc");
  EXPECT_EQ(W2A(static_cast<const wchar_t*>(nullptr)), nullptr);
  const char* first = W2A(L"keep");
  // Enough conversions to reuse or move a shared buffer, if the results lived in one.
  for (int i = 0; i < 100; ++i) W2A(L"other");
  EXPECT_STREQ(first, "keep");  // still valid after later conversions
}

}  // namespace

namespace {

// "\x81\x5C" is one GBK character whose second byte is '\\'.
TEST(CStringAnsi, DoubleByteCharactersStayWhole) {
  // With this pair in front, s holds the bytes 81 5C 61 5C 62. The real backslash is at index 3; a
  // search byte by byte would stop at 1, inside the character.
  const std::string dbcs = "\x81\x5C";
  CStringA s((dbcs + "a\\b").c_str());
  EXPECT_EQ(s.Find('\\'), 3);
  EXPECT_EQ(s.ReverseFind('\\'), 3);
  EXPECT_EQ(s.Find("\\"), 3);
  EXPECT_EQ(s.FindOneOf("\\b"), 3);
  CStringA r(s);
  EXPECT_EQ(r.Replace('\\', '/'), 1);
  EXPECT_EQ(A(r), dbcs + "a/b");
  CStringA rs(s);
  EXPECT_EQ(rs.Replace("\\", "/"), 1);
  EXPECT_EQ(A(rs), dbcs + "a/b");
  CStringA rm(s);
  EXPECT_EQ(rm.Remove('\\'), 1);
  EXPECT_EQ(A(rm), dbcs + "ab");
  CStringA t(("x" + dbcs).c_str());
  // The last byte equals the backslash but belongs to the pair, so nothing is trimmed.
  t.TrimRight('\\');
  EXPECT_EQ(A(t), "x" + dbcs);
  t.TrimRight("\\x");
  EXPECT_EQ(A(t), "x" + dbcs);
  CStringA tl((dbcs + "x").c_str());
  // A lone first byte of a pair must not match half of a character.
  tl.TrimLeft("\x81");
  EXPECT_EQ(A(tl), dbcs + "x");
  CStringA rev(("a" + dbcs + "b").c_str());
  // The characters change places while the two bytes of the pair keep their order; reversing bytes
  // would give 5C 81.
  EXPECT_EQ(A(rev.MakeReverse()), "b" + dbcs + "a");
  // The bytes are 81 5C 5C 7A: the first 5C ends the pair and the second is the delimiter, so the
  // first token is the whole pair.
  CStringA tok((dbcs + "\\z").c_str());
  int pos = 0;
  EXPECT_EQ(A(tok.Tokenize("\\", pos)), dbcs);
  EXPECT_EQ(A(tok.Tokenize("\\", pos)), "z");
  EXPECT_EQ(A(tok.SpanExcluding("\\")), dbcs);
  EXPECT_EQ(A(CStringA("ab\\c").SpanExcluding("\\")), "ab");
  // A GBK text through the wide form and back stays the same.
  EXPECT_EQ(A(CStringA(CString(s))), A(s));
}

}  // namespace
