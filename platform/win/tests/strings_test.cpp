/*
 * Pins the exact results of Win32 string calls: lengths, truncation, comparison order, message
 * texts and error codes.
 */
#include <gtest/gtest.h>
#include "testutil.h"

namespace {

TEST(Strings, LstrFamily) {
  wchar_t buf[8];
  EXPECT_EQ(0, lstrlenW(nullptr));
  // The count 5 includes the terminator, so four characters are copied; appending two more fills 7
  // of buf's 8 elements.
  lstrcpynW(buf, L"abcdefghij", 5);
  EXPECT_STREQ(L"abcd", buf);
  lstrcatW(buf, L"XY");
  EXPECT_STREQ(L"abcdXY", buf);
  EXPECT_EQ(0, lstrcmpiW(L"ABC", L"abc"));
  EXPECT_EQ(0, lstrcmpiW(L"Straße.TXT", L"straße.txt"));
  EXPECT_EQ(-1, lstrcmpW(L"ABC", L"abc"));
}

TEST(Strings, FormatMessageSystemTexts) {
  LPWSTR text = nullptr;
  // With ALLOCATE_BUFFER the call stores a pointer to a buffer it allocates, hence the cast
  // address; LocalFree must release it.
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
  // Without IGNORE_INSERTS, %1 is replaced by args[0] and %n by a CR LF pair.
  n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, L"Cannot load %1.%n", 0, 0, buf, 64,
                     args);
  EXPECT_STREQ(L"Cannot load x.dll.\r\n", buf);
}

}  // namespace
