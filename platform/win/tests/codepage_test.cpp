#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include "testutil.h"

namespace {

struct AcpGuard {
  ~AcpGuard() { ZkSetAnsiCodePage(0); }
};

TEST(CodePage, DefaultAnsiIsGbk) {
  AcpGuard g;
  ZkSetAnsiCodePage(0);
  if (!getenv("ZK_ACP")) {
    EXPECT_EQ(936u, GetACP());
  }
  EXPECT_EQ(GetACP(), GetOEMCP());
}

TEST(CodePage, GbkRoundTripOfChineseText) {
  AcpGuard g;
  ZkSetAnsiCodePage(936);
  const wchar_t* text = L"中文路径\\图纸 A1.dwg";
  // "中文" in GBK is D6 D0 CE C4.
  char buf[64] = {};
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf, nullptr, nullptr);
  ASSERT_GT(n, 0);
  EXPECT_EQ((int)std::strlen(buf) + 1, n);  // -1 counts the terminator
  EXPECT_EQ(0, std::memcmp(buf, "\xD6\xD0\xCE\xC4", 4));
  wchar_t back[64] = {};
  int m = MultiByteToWideChar(CP_ACP, 0, buf, -1, back, 64);
  EXPECT_EQ((int)wcslen(text) + 1, m);
  EXPECT_STREQ(text, back);
  EXPECT_EQ(std::wstring(text), ZkFromAnsi(ZkToAnsi(text)));
}

TEST(CodePage, UnmappableCharactersBecomeDefault) {
  AcpGuard g;
  ZkSetAnsiCodePage(936);
  const wchar_t text[] = L"a\u0E01b\U0001F600c";  // Thai letter and emoji: not in GBK
  BOOL used = FALSE;
  char buf[32] = {};
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf, nullptr, &used);
  EXPECT_EQ(6, n);
  EXPECT_STREQ("a?b?c", buf);
  EXPECT_TRUE(used);
  used = TRUE;
  WideCharToMultiByte(CP_ACP, 0, L"abc", -1, buf, sizeof buf, nullptr, &used);
  EXPECT_FALSE(used);
  n = WideCharToMultiByte(CP_ACP, 0, text, 3, buf, sizeof buf, "#", &used);
  EXPECT_EQ(3, n);
  EXPECT_EQ(0, std::memcmp(buf, "a#b", 3));
}

TEST(CodePage, SizeQueryAndShortBuffer) {
  AcpGuard g;
  ZkSetAnsiCodePage(936);
  EXPECT_EQ(5, WideCharToMultiByte(CP_ACP, 0, L"中文", -1, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(4, WideCharToMultiByte(CP_ACP, 0, L"中文", 2, nullptr, 0, nullptr, nullptr));
  char small[3];
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, L"中文", -1, small, 3, nullptr, nullptr));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "\xE4\xB8\xAD" "ab", 5, nullptr, 0));
  wchar_t w[2];
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", 3, w, 2));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", 0, w, 2));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(CodePage, Utf8RulesAndInvalidInput) {
  char buf[16];
  EXPECT_EQ(4, WideCharToMultiByte(CP_UTF8, 0, L"\U0001F600", 1, buf, sizeof buf, nullptr, nullptr));
  BOOL used;
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, L"a", 1, buf, sizeof buf, nullptr, &used));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
  wchar_t w[8] = {};
  EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "a\xFF" "b", 3, w, 8));
  EXPECT_EQ(L'\xFFFD', w[1]);
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF" "b", 3, w, 8));
  EXPECT_EQ((DWORD)ERROR_NO_UNICODE_TRANSLATION, GetLastError());
}

TEST(CodePage, GbkInvalidBytesAndSwitchingCodePage) {
  AcpGuard g;
  ZkSetAnsiCodePage(936);
  wchar_t w[8] = {};
  // A lone lead byte at the end cannot be decoded.
  int n = MultiByteToWideChar(CP_ACP, 0, "ab\xD6", 3, w, 8);
  EXPECT_EQ(3, n);
  EXPECT_EQ(L'\xFFFD', w[2]);
  ZkSetAnsiCodePage(1252);
  EXPECT_EQ(1252u, GetACP());
  char c[4] = {};
  EXPECT_EQ(1, WideCharToMultiByte(CP_ACP, 0, L"\u00E9", 1, c, 4, nullptr, nullptr));
  EXPECT_EQ('\xE9', c[0]);
  char u7[32] = {};
  int k = WideCharToMultiByte(CP_UTF7, 0, L"A\u4E2D", 2, u7, sizeof u7, nullptr, nullptr);
  ASSERT_GT(k, 0);
  wchar_t w7[8] = {};
  EXPECT_EQ(2, MultiByteToWideChar(CP_UTF7, 0, u7, k, w7, 8));
  EXPECT_STREQ(L"A\u4E2D", w7);
  EXPECT_TRUE(IsValidCodePage(936));
  EXPECT_FALSE(IsValidCodePage(12345));
}

TEST(LastError, IsPerThread) {
  SetLastError(77);
  DWORD seen = 1;
  std::thread t([&] { seen = GetLastError(); SetLastError(5); });
  t.join();
  EXPECT_EQ(0u, seen);
  EXPECT_EQ(77u, GetLastError());
}

}  // namespace
