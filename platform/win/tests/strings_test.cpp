#include <gtest/gtest.h>
#include "testutil.h"

namespace {

TEST(Crt, NumberTexts) {
  struct C { const wchar_t* in; int i; double d; } cases[] = {
    {L"12abc", 12, 12.0}, {L"abc", 0, 0.0}, {L"  -42", -42, -42.0}, {L"+7.9", 7, 7.9},
    {L"3.14159", 3, 3.14159}, {L"99999999999", 2147483647, 99999999999.0}, {L"", 0, 0.0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.i, _wtoi(c.in)) << c.in;
    EXPECT_DOUBLE_EQ(c.d, _wtof(c.in)) << c.in;
  }
  EXPECT_EQ(-2147483647 - 1, _wtoi(L"-99999999999"));
  EXPECT_EQ(1234567890123LL, _wtoi64(L"1234567890123"));
  wchar_t buf[40];
  EXPECT_STREQ(L"-255", _itow(-255, buf, 10));
  EXPECT_STREQ(L"ff", _itow(255, buf, 16));
  EXPECT_STREQ(L"ffffffff", _itow(-1, buf, 16));
  EXPECT_STREQ(L"-9000000000", _i64tow(-9000000000LL, buf, 10));
  EXPECT_EQ(0, _wcsicmp(L"Straße.TXT", L"straße.txt"));
  EXPECT_LT(_wcsicmp(L"a", L"B"), 0);
  EXPECT_EQ(0, _wcsnicmp(L"ABCx", L"abcy", 3));
  wcscpy(buf, L"MiXeD Ä");
  EXPECT_STREQ(L"mixed ä", _wcslwr(buf));
  EXPECT_STREQ(L"MIXED Ä", _wcsupr(buf));
}

TEST(Strings, LstrFamily) {
  wchar_t buf[8];
  EXPECT_EQ(0, lstrlenW(nullptr));
  lstrcpynW(buf, L"abcdefghij", 5);
  EXPECT_STREQ(L"abcd", buf);
  lstrcatW(buf, L"XY");
  EXPECT_STREQ(L"abcdXY", buf);
  EXPECT_EQ(0, lstrcmpiW(L"ABC", L"abc"));
  EXPECT_EQ(-1, lstrcmpW(L"ABC", L"abc"));
}

TEST(Strings, FormatMessageSystemTexts) {
  LPWSTR text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(wcslen(text), n);
  EXPECT_STREQ(L"The system cannot find the file specified.\r\n", text);
  LocalFree(text);
  wchar_t buf[64];
  EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 987654, 0, buf, 64, nullptr));
  EXPECT_EQ((DWORD)ERROR_MR_MID_NOT_FOUND, GetLastError());
  DWORD_PTR args[] = {(DWORD_PTR)L"x.dll"};
  n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, L"Cannot load %1.%n", 0, 0, buf, 64,
                     args);
  EXPECT_STREQ(L"Cannot load x.dll.\r\n", buf);
}

}  // namespace
