/*
 * Checks conversion between wide text and GBK, Windows-1252, UTF-8 and UTF-7, in both directions,
 * through the Win32 calls and the Zk string helpers. Short literals pin down exact bytes, counts
 * and error codes, while long generated texts are compared with the result of converting their
 * pieces one by one. The ANSI code page outlives a test, so a test that sets it first declares a
 * guard that puts the default back. The thread tests cover the last error value and conversions
 * made while a thread's own objects are being destroyed.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include "testutil.h"

namespace {

// Runs at scope exit, so the default page returns even when a failed ASSERT leaves the test early.
// Page 0 selects the default.
struct AcpGuard {
  ~AcpGuard() { ZkSetAnsiCodePage(0); }
};

TEST(CodePage, DefaultAnsiIsGbk) {
  AcpGuard g;
  ZkSetAnsiCodePage(0);
  // The environment variable can choose another default, so 936 is expected only without it. The
  // ANSI and OEM pages must agree either way.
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
  // A terminator counted into either helper's result would make the strings differ in length and
  // fail here.
  EXPECT_EQ(std::wstring(text), ZkFromAnsi(ZkToAnsi(text)));
}

TEST(CodePage, UnmappableCharactersBecomeDefault) {
  AcpGuard g;
  ZkSetAnsiCodePage(936);
  const wchar_t text[] = L"a\u0E01b\U0001F600c";  // Thai letter and emoji: not in GBK
  BOOL used = FALSE;
  char buf[32] = {};
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf, nullptr, &used);
  // Five characters and the terminator make 6. The emoji is a single wchar_t here, so it gives one
  // question mark, not two.
  EXPECT_EQ(6, n);
  EXPECT_STREQ("a?b?c", buf);
  EXPECT_TRUE(used);
  // Preset to TRUE so that the call has to write FALSE itself; leaving the flag alone would fail.
  used = TRUE;
  WideCharToMultiByte(CP_ACP, 0, L"abc", -1, buf, sizeof buf, nullptr, &used);
  EXPECT_FALSE(used);
  // A length of 3 takes the first three characters and adds no terminator, hence the comparison by
  // bytes.
  n = WideCharToMultiByte(CP_ACP, 0, text, 3, buf, sizeof buf, "#", &used);
  EXPECT_EQ(3, n);
  EXPECT_EQ(0, std::memcmp(buf, "a#b", 3));
}

TEST(CodePage, SizeQueryAndShortBuffer) {
  AcpGuard g;
  ZkSetAnsiCodePage(936);
  // Two characters of two bytes each need 4 bytes; a length of -1 adds the terminator and makes it
  // 5.
  EXPECT_EQ(5, WideCharToMultiByte(CP_ACP, 0, L"中文", -1, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(4, WideCharToMultiByte(CP_ACP, 0, L"中文", 2, nullptr, 0, nullptr, nullptr));
  char small[3];
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, L"中文", -1, small, 3, nullptr, nullptr));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  // Three bytes form one character, and two ASCII letters follow: 5 bytes in, 3 characters out.
  // The literal is split because "ab" would otherwise be read as more hex digits.
  EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "\xE4\xB8\xAD" "ab", 5, nullptr, 0));
  wchar_t w[2];
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", 3, w, 2));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  // A source length of zero is an error, not an empty conversion.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", 0, w, 2));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(CodePage, Utf8RulesAndInvalidInput) {
  char buf[16];
  EXPECT_EQ(4, WideCharToMultiByte(CP_UTF8, 0, L"\U0001F600", 1, buf, sizeof buf, nullptr, nullptr));
  BOOL used;
  // UTF-8 takes no used-default flag: passing one fails the call even for a plain letter.
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, L"a", 1, buf, sizeof buf, nullptr, &used));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
  wchar_t w[8] = {};
  // Without the strict flag a bad byte becomes U+FFFD and its neighbours survive; with it the
  // whole call fails.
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
  // CP_ACP must follow the switch at once, although conversions with 936 have already run on this
  // thread.
  ZkSetAnsiCodePage(1252);
  EXPECT_EQ(1252u, GetACP());
  char c[4] = {};
  EXPECT_EQ(1, WideCharToMultiByte(CP_ACP, 0, L"\u00E9", 1, c, 4, nullptr, nullptr));
  EXPECT_EQ('\xE9', c[0]);
  char u7[32] = {};
  int k = WideCharToMultiByte(CP_UTF7, 0, L"A\u4E2D", 2, u7, sizeof u7, nullptr, nullptr);
  ASSERT_GT(k, 0);
  // The converted length excludes a terminator, so the zero fill is what ends the string for the
  // comparison below.
  wchar_t w7[8] = {};
  EXPECT_EQ(2, MultiByteToWideChar(CP_UTF7, 0, u7, k, w7, 8));
  EXPECT_STREQ(L"A\u4E2D", w7);
  EXPECT_TRUE(IsValidCodePage(936));
  EXPECT_FALSE(IsValidCodePage(12345));
}

// A long text in pieces: each piece converted alone is the reference for
// the whole, so nothing is lost or doubled where a long conversion goes on
// in steps. The pieces end at ASCII bytes, which never continue a character.
struct LongCase {
  const char* name;
  UINT cp;
  std::string piece;  // repeated with its index in front
};

TEST(CodePage, LongTextsConvertAsTheirPiecesDo) {
  AcpGuard g;
  ZkSetAnsiCodePage(936);
  // The index grows from one digit to five, which moves the multibyte characters to shifting
  // offsets in the whole text.
  const LongCase cases[] = {
      {"gbk", 936, " = Draw(x); // \xCD\xBC\xB2\xE3\xC7\xBD\r\n"},
      {"gbk with bad bytes", 936, "\xD6\xD0\x80\xFF" "a\xCE\xC4\r\n"},
      {"gbk lead byte before a line end", 936, "\xD6\n\xD6\xD0;"},
      {"utf-8 with bad bytes", CP_UTF8, "\xE4\xB8\xAD\xC3 \xF0\x9F\x98\x80\xED\xA0\x80x\n"},
      {"western", 1252, "caf\xE9 \x80\x81;\n"},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string all;
    std::wstring expected;
    for (int i = 0; i < 20000; ++i) {
      std::string piece = std::to_string(i) + c.piece;
      all += piece;
      // The longest piece is 28 bytes with a five-digit index, so 64 wide characters are enough.
      wchar_t w[64];
      int k = MultiByteToWideChar(c.cp, 0, piece.data(), (int)piece.size(), w, 64);
      ASSERT_GT(k, 0);
      expected.append(w, k);
    }
    const int need = MultiByteToWideChar(c.cp, 0, all.data(), (int)all.size(), nullptr, 0);
    ASSERT_EQ((int)expected.size(), need);
    std::wstring got(need + 1, L'#');
    ASSERT_EQ(need, MultiByteToWideChar(c.cp, 0, all.data(), (int)all.size(), &got[0], need));
    EXPECT_EQ(L'#', got[need]);  // nothing written past the length given
    got.resize(need);
    EXPECT_TRUE(got == expected);

    // And back: the whole against its pieces again.
    std::string back;
    // Takes up to 40 characters and shrinks back to the last line end among them; with none there,
    // the piece falls to one character, so the loop still advances. The reference is built from
    // pieces because a replaced bad byte does not turn back into itself.
    for (size_t at = 0; at < expected.size();) {
      size_t end = std::min(expected.size(), at + 40);
      while (end < expected.size() && expected[end - 1] != L'\n' && end > at + 1) --end;
      char b[256];
      int k = WideCharToMultiByte(c.cp, 0, expected.data() + at, (int)(end - at), b, sizeof b, nullptr, nullptr);
      ASSERT_GT(k, 0);
      back.append(b, k);
      at = end;
    }
    const int size = WideCharToMultiByte(c.cp, 0, expected.data(), (int)expected.size(), nullptr, 0, nullptr, nullptr);
    ASSERT_EQ((int)back.size(), size);
    std::string whole(size, '#');
    ASSERT_EQ(size, WideCharToMultiByte(c.cp, 0, expected.data(), (int)expected.size(), &whole[0], size, nullptr, nullptr));
    EXPECT_TRUE(whole == back);
    // The helpers take no code page, so they are compared only where the case uses theirs: 936 as
    // set above, or UTF-8 below.
    if (c.cp == 936) {
      EXPECT_TRUE(ZkFromAnsi(all) == expected);
      EXPECT_TRUE(ZkToAnsi(expected) == back);
    }
    if (c.cp == CP_UTF8) {
      EXPECT_TRUE(ZkFromUtf8(all) == expected);
      EXPECT_TRUE(ZkToUtf8(expected) == back);
    }
  }
}

TEST(CodePage, LongTextsIntoShortBuffersAndStrictFailures) {
  AcpGuard g;
  ZkSetAnsiCodePage(936);
  std::string all;
  for (int i = 0; i < 5000; ++i) all += "line " + std::to_string(i) + " \xD6\xD0\xCE\xC4\n";
  const int need = MultiByteToWideChar(936, 0, all.data(), (int)all.size(), nullptr, 0);
  std::wstring full(need, L'\0');
  ASSERT_EQ(need, MultiByteToWideChar(936, 0, all.data(), (int)all.size(), &full[0], need));

  // One short: nothing reported, the buffer filled as far as it goes.
  std::wstring shortBuf(need, L'#');
  SetLastError(0);
  EXPECT_EQ(0, MultiByteToWideChar(936, 0, all.data(), (int)all.size(), &shortBuf[0], need - 1));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_TRUE(shortBuf.compare(0, need - 1, full, 0, need - 1) == 0);
  EXPECT_EQ(L'#', shortBuf[need - 1]);

  const int size = WideCharToMultiByte(936, 0, full.data(), need, nullptr, 0, nullptr, nullptr);
  ASSERT_EQ((int)all.size(), size);
  std::string narrow(size, '#');
  SetLastError(0);
  // The three bytes left out are the last character's two and the line end, so the limit falls
  // between characters.
  EXPECT_EQ(0, WideCharToMultiByte(936, 0, full.data(), need, &narrow[0], size - 3, nullptr, nullptr));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_TRUE(narrow.compare(0, size - 3, all, 0, size - 3) == 0);
  EXPECT_EQ("###", narrow.substr(size - 3));

  // A bad byte far into a long text fails a strict conversion and leaves the
  // caller's buffer as it was.
  std::string bad = all;
  // Ten bytes from the end is the first digit of 4999, so the bad byte splits no GBK pair.
  bad[bad.size() - 10] = '\xFF';
  std::wstring untouched(need, L'#');
  SetLastError(0);
  EXPECT_EQ(0, MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bad.data(), (int)bad.size(), &untouched[0], need));
  EXPECT_EQ((DWORD)ERROR_NO_UNICODE_TRANSLATION, GetLastError());
  EXPECT_EQ(std::wstring(need, L'#'), untouched);
  std::wstring unmappable = full;
  // Here ten from the end is the "e" of the last "line". One character replaces another, so the
  // length stays the same.
  unmappable[unmappable.size() - 10] = L'\x0E01';
  std::string untouchedNarrow(size, '#');
  EXPECT_EQ(0, WideCharToMultiByte(936, WC_ERR_INVALID_CHARS, unmappable.data(), need, &untouchedNarrow[0], size,
                                   nullptr, nullptr));
  EXPECT_EQ((DWORD)ERROR_NO_UNICODE_TRANSLATION, GetLastError());
  EXPECT_EQ(std::string(size, '#'), untouchedNarrow);
}

TEST(LastError, IsPerThread) {
  SetLastError(77);
  // Starts at 1 so that the 0 expected below must come from the new thread.
  DWORD seen = 1;
  std::thread t([&] { seen = GetLastError(); SetLastError(5); });
  t.join();
  EXPECT_EQ(0u, seen);
  EXPECT_EQ(77u, GetLastError());
}

}  // namespace

namespace {

// Converts in its destructor: made before the thread's first conversion, it
// is destroyed after the thread's own converters.
struct ConvertsAtTeardown {
  // Belongs to the test, which joins the thread before reading it.
  std::wstring* out;
  ~ConvertsAtTeardown() {
    // The second round shows that a conversion during teardown leaves the next one working.
    for (int round = 0; round < 2; round++) {
      wchar_t w[8] = {0};
      int n = MultiByteToWideChar(936, 0, "\xD6\xD0\xCE\xC4", 4, w, 8);
      char back[8] = {0};
      int m = WideCharToMultiByte(936, 0, w, n, back, 8, nullptr, nullptr);
      *out += std::wstring(w, n > 0 ? n : 0) + (m == 4 && std::memcmp(back, "\xD6\xD0\xCE\xC4", 4) == 0 ? L"+" : L"-");
    }
  }
};

}  // namespace

TEST(CodePage, ConversionsStillWorkAfterTheThreadsTeardownBegan) {
  std::wstring seen;
  std::thread t([&] {
    // Thread-local objects are destroyed in reverse order of construction, so this must stay above
    // the thread's first conversion.
    thread_local ConvertsAtTeardown late;
    late.out = &seen;
    wchar_t w[4];
    ASSERT_EQ(1, MultiByteToWideChar(936, 0, "\xD6\xD0", 2, w, 4));
  });
  // The destructor writes its result before the join returns, so the text is complete when
  // compared: two rounds, each adding both characters and a plus sign.
  t.join();
  EXPECT_EQ(L"\u4E2D\u6587+\u4E2D\u6587+", seen);
}
