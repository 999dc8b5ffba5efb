/*
 * Checks the text functions behind tchar.h against Microsoft's C runtime: reading and writing
 * numbers, comparing, changing case, splitting, bounded copying, formatted printing and the
 * environment. Expected results are literals, and where a function can fail, both its return code
 * and the state of the buffer matter. Some tests reuse one buffer from call to call, so their
 * lines depend on the order they stand in. The locale test and the environment test touch
 * process-wide state; the first restores what it found.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <string>
#include <vector>

#include "tchar.h"

namespace {

// Leading blanks and one sign are accepted, then digits up to the first other character: "1.9"
// gives 1. "- 3" gives 0, because a space after the sign is not a digit. Values out of range stop
// at the nearest limit.
TEST(TcharNumbers, ReadersClampAndStopAsMsvc) {
  struct Case {
    const wchar_t* text;
    int value;
  } ints[] = {
      {L"42", 42},          {L"  -17abc", -17},  {L"+5", 5},          {L"abc", 0},
      {L"", 0},             {L"2147483647", 2147483647}, {L"2147483648", 2147483647},
      {L"-2147483648", -2147483647 - 1}, {L"-99999999999", -2147483647 - 1}, {L"1.9", 1},
      {L"\t\n 7", 7},       {L"- 3", 0},
  };
  // One table serves both readers, since long is taken as 32 bits here and clamps where int does.
  for (const Case& c : ints) {
    EXPECT_EQ(_ttoi(c.text), c.value) << c.text;
    EXPECT_EQ(_ttol(c.text), c.value) << c.text;
  }
  EXPECT_EQ(_ttoi(nullptr), 0);
  EXPECT_EQ(_wtoi64(L"9223372036854775807"), INT64_MAX);
  EXPECT_EQ(_wtoi64(L"99999999999999999999"), INT64_MAX);
  EXPECT_EQ(_wtoi64(L"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(_wtoi64(L"-12345678901"), -12345678901LL);
  EXPECT_EQ(_atoi64("123456789012"), 123456789012LL);

  EXPECT_DOUBLE_EQ(_tstof(L"3.25"), 3.25);
  EXPECT_DOUBLE_EQ(_tstof(L"  -1.5e2x"), -150.0);
  EXPECT_DOUBLE_EQ(_tstof(L"abc"), 0.0);
  EXPECT_DOUBLE_EQ(_tstof(L".5"), 0.5);
  wchar_t* end = nullptr;
  const wchar_t* t = L"12.5,7";
  EXPECT_DOUBLE_EQ(_tcstod(t, &end), 12.5);
  // The reader stops at the comma, after the four characters of "12.5".
  EXPECT_EQ(end, t + 4);

  EXPECT_EQ(_tcstol(L"0x1F", nullptr, 16), 31);
  EXPECT_EQ(_tcstol(L"ff", nullptr, 16), 255);
  EXPECT_EQ(_tcstol(L"99999999999", nullptr, 10), 2147483647);  // 32-bit long
  EXPECT_EQ(_tcstol(L"-99999999999", nullptr, 10), -2147483647L - 1);
  // A minus sign wraps, so -1 becomes 2^32 - 1. The next line reaches the same value in another
  // way: 2^32 is too large and is clamped.
  EXPECT_EQ(_tcstoul(L"-1", nullptr, 10), 4294967295UL);
  EXPECT_EQ(_tcstoul(L"4294967296", nullptr, 10), 4294967295UL);
  EXPECT_EQ(_tcstoul(L"x", &end, 10), 0UL);
  EXPECT_EQ(_wcstoi64(L"-123456789012", nullptr, 10), -123456789012LL);
}

TEST(TcharNumbers, ReadersIgnoreTheCLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the text that old points to.
  std::string saved = old ? old : "C";
  // Both locales write a decimal comma, which would make a locale-aware reader stop after the 1.
  // If neither is installed, nothing is checked.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    EXPECT_DOUBLE_EQ(_wtof(L"1.5"), 1.5);
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TcharNumbers, Writers) {
  wchar_t w[72];
  char a[72];
  EXPECT_STREQ(_itot(-42, w, 10), L"-42");
  EXPECT_STREQ(_itot(255, w, 16), L"ff");
  EXPECT_STREQ(_itot(-1, w, 16), L"ffffffff");  // other bases: the 32-bit pattern
  EXPECT_STREQ(_itot(5, w, 2), L"101");
  EXPECT_STREQ(_i64tot(-1234567890123LL, w, 10), L"-1234567890123");
  EXPECT_STREQ(_ultot(4294967295UL, w, 10), L"4294967295");
  EXPECT_STREQ(_itoa(-7, a, 10), "-7");
  EXPECT_STREQ(_i64toa(INT64_MIN, a, 10), "-9223372036854775808");
  // Six digits and the NUL need 7 places and only 4 are given, so an error comes back; "123" with
  // its NUL just fits.
  EXPECT_EQ(_itow_s(123456, w, 4, 10), 34);
  EXPECT_EQ(_itow_s(123, w, 4, 10), 0);
  EXPECT_STREQ(w, L"123");
}

TEST(TcharText, CompareCaseAndTokens) {
  EXPECT_EQ(_tcsicmp(L"Hello", L"hELLO"), 0);
  EXPECT_LT(_tcsicmp(L"abc", L"ABD"), 0);
  EXPECT_GT(_tcsicmp(L"b", L"A"), 0);
  EXPECT_LT(_tcsicmp(L"_", L"a"), 0);  // compared lowered, as MSVC
  EXPECT_EQ(_tcsicmp(L"a", L"C"), -2);  // the difference of the lowered characters
  EXPECT_EQ(_tcsnicmp(L"abcX", L"ABCy", 3), 0);
  EXPECT_EQ(wcsicmp(L"Ж", L"ж"), 0);
  EXPECT_EQ(_stricmp("MiXeD", "mixed"), 0);
  EXPECT_NE(_stricmp("a", "b"), 0);
  EXPECT_EQ(_strnicmp("abX", "ABy", 2), 0);

  // A writable array, as each call changes it in place and the next one starts from that result.
  wchar_t buf[] = L"Abc Äb";
  EXPECT_STREQ(_tcsupr(buf), L"ABC ÄB");
  EXPECT_STREQ(_tcslwr(buf), L"abc äb");
  EXPECT_STREQ(_tcsrev(buf), L"bä cba");
  char nb[] = "aBc";
  EXPECT_STREQ(_strupr(nb), "ABC");
  EXPECT_STREQ(_strlwr(nb), "abc");

  // Splitting writes NULs into list and the position is kept between calls, so later calls pass
  // null. Runs of delimiters count as one, and no empty parts come out.
  wchar_t list[] = L",,a,b;;c,";
  std::vector<std::wstring> parts;
  for (wchar_t* p = wcstok(list, L",;"); p; p = wcstok(nullptr, L",;")) parts.push_back(p);
  EXPECT_EQ(parts, (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_EQ(_tcstok(nullptr, L","), nullptr);
}

TEST(TcharText, BoundedCopies) {
  wchar_t small[4];
  EXPECT_EQ(wcscpy_s(small, L"abc"), 0);
  EXPECT_STREQ(small, L"abc");
  // "abcd" needs 5 places. The copy fails and leaves an empty text, whereas _TRUNCATE below keeps
  // the 3 characters that fit and reports the cut with another code.
  EXPECT_EQ(wcscpy_s(small, L"abcd"), 34);
  EXPECT_STREQ(small, L"");
  EXPECT_EQ(wcsncpy_s(small, L"abcdef", _TRUNCATE), 80);
  EXPECT_STREQ(small, L"abc");
  wchar_t cat[8] = L"ab";
  EXPECT_EQ(wcscat_s(cat, L"cde"), 0);
  EXPECT_STREQ(cat, L"abcde");
  // 5 + 3 characters and the NUL make 9, one more than cat holds.
  EXPECT_EQ(wcscat_s(cat, L"xyz"), 34);
  char n[3];
  EXPECT_EQ(strcpy_s(n, "ab"), 0);
  EXPECT_EQ(strcpy_s(n, "abc"), 34);
  EXPECT_EQ(_tcscpy_s(small, 4, L"xy"), 0);
  EXPECT_STREQ(small, L"xy");
}

// Turns the variable arguments into a va_list, the form _vstprintf_s takes.
int VFmt(wchar_t* buf, size_t size, const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = _vstprintf_s(buf, size, fmt, ap);
  va_end(ap);
  return r;
}

TEST(TcharPrintf, MsvcRulesAndBounds) {
  wchar_t buf[32];
  EXPECT_EQ(_stprintf(buf, L"%s=%d", L"x", 5), 3);
  EXPECT_STREQ(buf, L"x=5");
  CString cs(L"str");
  EXPECT_EQ(_stprintf(buf, L"[%s|%S|%ld]", cs, "n", 7L), 9);
  EXPECT_STREQ(buf, L"[str|n|7]");
  wchar_t tiny[4];
  EXPECT_EQ(_stprintf(tiny, L"%d", 123456), -1);  // an array is never overrun
  EXPECT_STREQ(tiny, L"123");
  EXPECT_EQ(_stprintf_s(buf, L"%5.2f", 3.14159), 5);
  EXPECT_STREQ(buf, L" 3.14");
  // Three answers to a text that is too long, each returning -1: _stprintf on an array above keeps
  // the start, swprintf_s empties the buffer, and _TRUNCATE below keeps "lon".
  EXPECT_EQ(swprintf_s(tiny, 4, L"%s", L"long"), -1);
  EXPECT_STREQ(tiny, L"");
  EXPECT_EQ(_sntprintf_s(tiny, 4, _TRUNCATE, L"%s", L"long"), -1);
  EXPECT_STREQ(tiny, L"lon");
  // Filled with z so that a write past the count would show.
  wchar_t raw[8] = L"zzzzzzz";
  EXPECT_EQ(_sntprintf(raw, 3, L"%s", L"abcd"), -1);
  EXPECT_EQ(raw[3], L'z');  // nothing written past the count
  EXPECT_EQ(_sntprintf(raw, 3, L"%s", L"ab"), 2);
  EXPECT_STREQ(raw, L"ab");
  // Counts the characters without writing them, and without the NUL: "10ab" is 4.
  EXPECT_EQ(_sctprintf(L"%d%s", 10, L"ab"), 4);
  EXPECT_EQ(VFmt(buf, 32, L"%s-%I64d", L"v", 1LL << 40), 15);
  EXPECT_STREQ(buf, L"v-1099511627776");
  char nb[16];
  EXPECT_EQ(sprintf_s(nb, "%s|%S", "a", L"b"), 3);
  EXPECT_STREQ(nb, "a|b");
  // %ld takes 32 bits, and 4294967297 is 2^32 + 1, so 1 remains.
  EXPECT_EQ(_snprintf(nb, sizeof nb, "%ld", 4294967297LL), 1);
  EXPECT_STREQ(nb, "1");
}

TEST(TcharEnv, GetenvWide) {
  setenv("ZK_TCHAR_TEST", "值", 1);
  const wchar_t* v = _tgetenv(L"ZK_TCHAR_TEST");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, L"值");
  setenv("ZK_TCHAR_TEST", "other", 1);
  const wchar_t* v2 = _tgetenv(L"ZK_TCHAR_TEST");
  EXPECT_STREQ(v2, L"other");
  EXPECT_STREQ(v, L"值");  // earlier results stay valid
  EXPECT_EQ(_tgetenv(L"ZK_TCHAR_TEST_MISSING"), nullptr);
}

}  // namespace
