#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "windows.h"
#include "zkdesktopclip.h"

namespace {

HWND Win(int n) { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x1000 + n)); }

HGLOBAL TextBlock(const std::wstring& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(h), s.c_str(), (s.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(h);
  return h;
}

HGLOBAL AnsiBlock(const std::string& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
  std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  return h;
}

// Leaves the clipboard closed and empty for the next test.
void Reset() {
  while (CloseClipboard()) {
  }
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

TEST(GlobalMemory, BlocksKeepTheirSizeAndZeroFill) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 64u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; i++) EXPECT_EQ(p[i], 0);
  p[63] = 7;
  EXPECT_EQ(GlobalLock(h), p);  // a second lock sees the same bytes
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // A freed handle is refused, not reused.
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);
}

// The opening rules, step by step: who holds the clipboard decides what works.
TEST(Clipboard, OpeningRules) {
  Reset();
  struct Step {
    const char* what;
    int op;  // 0 open(win) 1 close 2 empty 3 set text 4 get text 5 open from another thread
    int win;
    bool ok;
    DWORD error;
  } steps[] = {
      {"set while closed", 3, 0, false, ERROR_CLIPBOARD_NOT_OPEN},
      {"get while closed", 4, 0, false, ERROR_CLIPBOARD_NOT_OPEN},
      {"empty while closed", 2, 0, false, ERROR_CLIPBOARD_NOT_OPEN},
      {"close while closed", 1, 0, false, ERROR_CLIPBOARD_NOT_OPEN},
      {"open by window 1", 0, 1, true, 0},
      {"reopen by the same window", 0, 1, true, 0},
      {"open by window 2 while 1 holds it", 0, 2, false, ERROR_ACCESS_DENIED},
      {"open from another thread", 5, 3, false, ERROR_ACCESS_DENIED},
      {"empty while open", 2, 0, true, 0},
      {"set while open", 3, 0, true, 0},
      {"get while open", 4, 0, true, 0},
      {"close", 1, 0, true, 0},
      {"get after close", 4, 0, false, ERROR_CLIPBOARD_NOT_OPEN},
      {"open by window 2 once free", 0, 2, true, 0},
      {"get the text set before", 4, 0, true, 0},
      {"close again", 1, 0, true, 0},
      {"another thread may open once free", 5, 3, true, 0},
  };
  for (const Step& s : steps) {
    SetLastError(0);
    bool ok = false;
    DWORD err = 0;
    switch (s.op) {
      case 0: ok = OpenClipboard(Win(s.win)); break;
      case 1: ok = CloseClipboard(); break;
      case 2: ok = EmptyClipboard(); break;
      case 3: {
        HGLOBAL h = TextBlock(L"abc");
        ok = SetClipboardData(CF_UNICODETEXT, h) == h;
        if (!ok) GlobalFree(h);  // not taken: still the caller's
        break;
      }
      case 4: ok = GetClipboardData(CF_UNICODETEXT) != nullptr; break;
      case 5:
        std::thread([&] {
          ok = OpenClipboard(Win(s.win));
          err = GetLastError();
          if (ok) CloseClipboard();
        }).join();
        break;
    }
    if (s.op != 5) err = GetLastError();
    EXPECT_EQ(ok, s.ok) << s.what;
    if (!s.ok) {
      EXPECT_EQ(err, s.error) << s.what;
    }
  }
  Reset();
}

TEST(Clipboard, TakesOwnershipAndFreesReplacedBlocks) {
  Reset();
  ASSERT_TRUE(OpenClipboard(Win(1)));
  HGLOBAL first = TextBlock(L"one");
  HGLOBAL second = TextBlock(L"two");
  ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, first), first);
  ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, second), second);
  EXPECT_EQ(GlobalSize(first), 0u);  // the replaced block is gone
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  EXPECT_EQ(got, second);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(got)), L"two");
  GlobalUnlock(got);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);  // delayed: no handle to answer
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, first), nullptr);   // a freed block is refused
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GlobalSize(second), 0u);  // emptying frees what the clipboard held
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(CountClipboardFormats(), 0);
  CloseClipboard();
}

// Only one text format set: reading the other converts through the ANSI page.
TEST(Clipboard, TextFormatsConvert) {
  struct Case {
    bool setWide;
    std::wstring wide;
    std::string ansi;
  } cases[] = {
      {true, L"abc", "abc"},
      {true, L"\u4e2d\u6587 A", "\xd6\xd0\xce\xc4 A"},
      {false, L"\u4e2d\u6587 A", "\xd6\xd0\xce\xc4 A"},
      {false, L"", ""},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_TRUE(OpenClipboard(Win(1)));
    SetClipboardData(c.setWide ? CF_UNICODETEXT : CF_TEXT, c.setWide ? TextBlock(c.wide) : AnsiBlock(c.ansi));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(CountClipboardFormats(), 2);
    HANDLE w = GetClipboardData(CF_UNICODETEXT);
    HANDLE a = GetClipboardData(CF_TEXT);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(w))), c.wide);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(a))), c.ansi);
    GlobalUnlock(w);
    GlobalUnlock(a);
    EXPECT_EQ(GetClipboardData(CF_TEXT), a);  // converted once, then kept
    CloseClipboard();
  }
  // Setting one text again drops the text made from the old one.
  Reset();
  ASSERT_TRUE(OpenClipboard(Win(1)));
  SetClipboardData(CF_UNICODETEXT, TextBlock(L"old"));
  GetClipboardData(CF_TEXT);
  SetClipboardData(CF_UNICODETEXT, TextBlock(L"new"));
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "new");
  CloseClipboard();
  Reset();
}

TEST(Clipboard, RegisteredFormatsAndEnumeration) {
  const UINT effect = RegisterClipboardFormatW(L"Preferred DropEffect");
  EXPECT_GE(effect, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(L"PREFERRED DROPEFFECT"), effect);
  const UINT other = RegisterClipboardFormatW(L"Zk Other");
  EXPECT_NE(other, effect);
  EXPECT_EQ(RegisterClipboardFormatW(L""), 0u);
  wchar_t name[64];
  EXPECT_EQ(GetClipboardFormatNameW(effect, name, 64), 20);
  EXPECT_STREQ(name, L"Preferred DropEffect");
  EXPECT_EQ(GetClipboardFormatNameW(effect, name, 5), 4);  // cut to the buffer
  EXPECT_STREQ(name, L"Pref");
  EXPECT_EQ(GetClipboardFormatNameW(CF_HDROP, name, 64), 0);

  Reset();
  ASSERT_TRUE(OpenClipboard(Win(1)));
  EmptyClipboard();
  SetClipboardData(CF_HDROP, GlobalAlloc(GHND, 24));
  SetClipboardData(effect, GlobalAlloc(GHND, 4));
  SetClipboardData(CF_TEXT, AnsiBlock("x"));
  std::vector<UINT> seen;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) seen.push_back(f);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(seen, (std::vector<UINT>{CF_HDROP, effect, CF_TEXT, CF_UNICODETEXT}));
  EXPECT_EQ(CountClipboardFormats(), 4);
  EXPECT_EQ(GetClipboardData(other), nullptr);
  CloseClipboard();
  EXPECT_EQ(EnumClipboardFormats(0), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLIPBOARD_NOT_OPEN);
  Reset();
}

// Threads taking turns: one holder at a time, and what one sets is whole.
TEST(Clipboard, ThreadsTakeTurns) {
  Reset();
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([t, &bad] {
      const std::wstring mine(100, static_cast<wchar_t>(L'a' + t));
      for (int i = 0; i < 200; i++) {
        while (!OpenClipboard(Win(t))) std::this_thread::yield();
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, TextBlock(mine));
        HANDLE h = GetClipboardData(CF_UNICODETEXT);
        if (!h || std::wstring(static_cast<const wchar_t*>(GlobalLock(h))) != mine) bad++;
        if (h) GlobalUnlock(h);
        CloseClipboard();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  Reset();
}

TEST(GlobalMemory, ReAllocKeepsContentsAndZeroFillsGrowth) {
  struct Case {
    UINT allocFlags;
    SIZE_T from, to;
    UINT flags;
    bool lockFirst;
    bool ok;
    bool zeroGrowth;
  } cases[] = {
      {GMEM_MOVEABLE | GMEM_DDESHARE, 8, 64, GMEM_MOVEABLE | GMEM_ZEROINIT, false, true, true},
      {GMEM_MOVEABLE | GMEM_SHARE, 8, 64, GMEM_MOVEABLE, false, true, false},
      {GMEM_MOVEABLE, 8, 64, GMEM_MOVEABLE | GMEM_ZEROINIT, true, true, true},  // locked, may move
      {GMEM_FIXED, 8, 64, GMEM_ZEROINIT, true, false, false},                   // locked, must stay
      {GMEM_MOVEABLE, 64, 4, 0, true, true, false},                             // shrinking stays put
      {GMEM_MOVEABLE, 0, 16, GMEM_ZEROINIT, false, true, true},
  };
  for (const Case& c : cases) {
    HGLOBAL h = GlobalAlloc(c.allocFlags, c.from);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (SIZE_T i = 0; i < c.from; i++) p[i] = static_cast<unsigned char>(i + 1);
    if (!c.lockFirst) GlobalUnlock(h);
    HGLOBAL r = GlobalReAlloc(h, c.to, c.flags);
    EXPECT_EQ(r != nullptr, c.ok) << c.from << "->" << c.to;
    const SIZE_T size = c.ok ? c.to : c.from;
    EXPECT_EQ(GlobalSize(h), size);
    if (c.ok) EXPECT_EQ(r, h);  // the handle never changes
    p = static_cast<unsigned char*>(GlobalLock(h));
    for (SIZE_T i = 0; i < std::min(c.from, size); i++) EXPECT_EQ(p[i], i + 1) << i;
    if (c.zeroGrowth)
      for (SIZE_T i = c.from; i < size; i++) EXPECT_EQ(p[i], 0) << i;
    GlobalFree(h);
  }
  EXPECT_EQ(GlobalReAlloc(reinterpret_cast<HGLOBAL>(0x10), 4, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 4);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DDESHARE, (UINT)GMEM_DDESHARE);
  GlobalLock(h);
  EXPECT_EQ(GlobalFlags(h) & 0xFF, 1u);
  GlobalFree(h);
}

// The owner is the window that held the clipboard when it was emptied.
TEST(Clipboard, OwnerAndReleaseOfThePreviousOwner) {
  Reset();
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  int released = 0;
  ASSERT_TRUE(OpenClipboard(Win(1)));
  EXPECT_EQ(GetOpenClipboardWindow(), Win(1));
  EmptyClipboard();
  ZkSetClipboardReleased([](void* ctx) { ++*static_cast<int*>(ctx); }, &released);
  SetClipboardData(CF_TEXT, AnsiBlock("a"));
  CloseClipboard();
  EXPECT_EQ(GetClipboardOwner(), Win(1));  // stays after closing
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  // Opening and reading does not change the owner; emptying does.
  ASSERT_TRUE(OpenClipboard(Win(2)));
  EXPECT_NE(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetClipboardOwner(), Win(1));
  EXPECT_EQ(released, 0);
  EmptyClipboard();
  EXPECT_EQ(GetClipboardOwner(), Win(2));
  EXPECT_EQ(released, 1);
  EmptyClipboard();
  EXPECT_EQ(released, 1);  // told once
  CloseClipboard();
  Reset();
  EXPECT_EQ(GetClipboardOwner(), nullptr);
}

// Handles of the drawing layer belong to the clipboard once set and go with
// its registered deleter; a DIB is plain global memory and comes back whole.
TEST(Clipboard, ObjectFormatsDibAndConversion) {
  static std::vector<HANDLE> deleted;
  deleted.clear();
  ZkSetClipboardDeleter(CF_ENHMETAFILE, [](HANDLE h) {
    deleted.push_back(h);
    return TRUE;
  });
  ZkSetClipboardDeleter(CF_BITMAP, [](HANDLE h) {
    deleted.push_back(h);
    return TRUE;
  });
  // A bitmap is offered as a DIB too: 4 bytes of its handle value, for the test.
  ZkSetClipboardConverter(CF_BITMAP, CF_DIB, [](HANDLE h) -> HANDLE {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof(h));
    std::memcpy(GlobalLock(g), &h, sizeof(h));
    GlobalUnlock(g);
    return g;
  });
  const HANDLE meta = reinterpret_cast<HANDLE>(0x5100), meta2 = reinterpret_cast<HANDLE>(0x5200);
  const HANDLE bmp = reinterpret_cast<HANDLE>(0x6100);
  Reset();
  ASSERT_TRUE(OpenClipboard(Win(1)));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, meta), meta);  // not global memory, still taken
  EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), meta);
  EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, meta2), meta2);
  EXPECT_EQ(deleted, std::vector<HANDLE>{meta});  // the replaced one goes
  // A packed DIB: header (40 bytes, 2x1, 32 bits) and two pixels.
  unsigned char dib[48] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0};
  dib[40] = 0x11, dib[44] = 0x22;
  HGLOBAL hd = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof dib);
  std::memcpy(GlobalLock(hd), dib, sizeof dib);
  GlobalUnlock(hd);
  SetClipboardData(CF_DIB, hd);
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(Win(2)));
  HANDLE got = GetClipboardData(CF_DIB);
  ASSERT_EQ(GlobalSize(got), sizeof dib);
  EXPECT_EQ(std::memcmp(GlobalLock(got), dib, sizeof dib), 0);
  GlobalUnlock(got);
  EmptyClipboard();
  EXPECT_EQ(deleted, (std::vector<HANDLE>{meta, meta2}));
  EXPECT_EQ(GlobalSize(hd), 0u);

  SetClipboardData(CF_BITMAP, bmp);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(CountClipboardFormats(), 2);
  HANDLE made = GetClipboardData(CF_DIB);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(*static_cast<HANDLE*>(GlobalLock(made)), bmp);
  GlobalUnlock(made);
  EXPECT_EQ(GetClipboardData(CF_DIB), made);  // made once
  EmptyClipboard();
  EXPECT_EQ(deleted.back(), bmp);
  EXPECT_EQ(GlobalSize(made), 0u);
  CloseClipboard();
  ZkSetClipboardConverter(CF_BITMAP, CF_DIB, nullptr);
  ZkSetClipboardDeleter(CF_BITMAP, nullptr);
  ZkSetClipboardDeleter(CF_ENHMETAFILE, nullptr);
  Reset();
}

// Delayed rendering: a format set without data is asked of the owner once,
// when first read, and what it sets is what the reader gets.
std::vector<std::pair<HWND, UINT>> g_asked;
std::wstring g_render = L"rendered";

TEST(Clipboard, AFormatSetWithoutDataIsRenderedByItsOwnerWhenRead) {
  Reset();
  g_asked.clear();
  ZkSetClipboardRenderer([](HWND owner, UINT format) {
    g_asked.emplace_back(owner, format);
    // the owner sets it without opening the clipboard, as WM_RENDERFORMAT does
    if (!g_render.empty()) SetClipboardData(format, TextBlock(g_render));
  });
  const UINT mine = RegisterClipboardFormatW(L"Zk Delayed");
  ASSERT_TRUE(OpenClipboard(Win(7)));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  SetClipboardData(mine, nullptr);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // made from the delayed text once rendered
  EXPECT_TRUE(g_asked.empty());  // nothing is rendered before it is read

  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE a = GetClipboardData(CF_TEXT);  // the text it is made from is rendered first
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(a)), "rendered");
  GlobalUnlock(a);
  HANDLE w = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(w)), L"rendered");
  GlobalUnlock(w);
  EXPECT_EQ(g_asked, (std::vector<std::pair<HWND, UINT>>{{Win(7), CF_UNICODETEXT}}));  // asked once
  // an owner that renders nothing: no data, asked again at the next read
  g_render.clear();
  EXPECT_EQ(GetClipboardData(mine), nullptr);
  EXPECT_EQ(GetClipboardData(mine), nullptr);
  EXPECT_EQ(g_asked.size(), 3u);
  CloseClipboard();
  // outside a render nobody sets data on a clipboard not opened
  HGLOBAL x = TextBlock(L"x");
  EXPECT_EQ(SetClipboardData(mine, x), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLIPBOARD_NOT_OPEN);
  GlobalFree(x);
  ZkSetClipboardRenderer(nullptr);
  g_render = L"rendered";
  Reset();
}

// Another program's contents on the desktop's clipboard, as the display driver gives them.
struct FakeDesktop {
  static bool changed;
  static std::vector<UINT> offered, reads;
  static bool Fetch(std::vector<UINT>* formats) {
    if (!changed) return false;
    changed = false;
    *formats = offered;
    return true;
  }
  static bool Read(UINT format, std::vector<unsigned char>* bytes) {
    reads.push_back(format);
    if (format != CF_UNICODETEXT) return false;  // an image too large, say: refused
    const wchar_t text[] = L"粘贴";
    bytes->assign((const unsigned char*)text, (const unsigned char*)(text + 3));
    return true;
  }
};
bool FakeDesktop::changed = false;
std::vector<UINT> FakeDesktop::offered, FakeDesktop::reads;

TEST(Clipboard, AnotherProgramsFormatsAreReadOnlyWhenAPasteAsksForThem) {
  Reset();
  const ZkDesktopClipboard desktop{[] {}, FakeDesktop::Fetch, FakeDesktop::Read};
  ZkSetDesktopClipboard(&desktop);
  const UINT block = RegisterClipboardFormatW(L"Zk Desktop Block");
  FakeDesktop::offered = {CF_UNICODETEXT, CF_DIB, block};
  FakeDesktop::reads.clear();
  FakeDesktop::changed = true;
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(CountClipboardFormats(), 4);  // and the 8-bit text made from the wide one
  EXPECT_TRUE(FakeDesktop::reads.empty()) << "listing reads nothing";
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE a = GetClipboardData(CF_TEXT);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(a))), "\xd5\xb3\xcc\xf9");  // GBK
  GlobalUnlock(a);
  ASSERT_NE(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_EQ(FakeDesktop::reads, std::vector<UINT>{CF_UNICODETEXT}) << "a text paste reads the text once, nothing else";
  // a format the desktop refuses goes at once and is not asked for again
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  EXPECT_EQ(FakeDesktop::reads, (std::vector<UINT>{CF_UNICODETEXT, CF_DIB}));
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(IsClipboardFormatAvailable(block));
  // the suite's own copy replaces what was listed but never read
  ASSERT_TRUE(OpenClipboard(Win(3)));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, TextBlock(L"ours"));
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(block));
  EXPECT_EQ(FakeDesktop::reads.size(), 2u);
  ZkSetDesktopClipboard(nullptr);
  Reset();
}

}  // namespace
