// The clipboard's owner hears when it loses the clipboard, and renders what
// it promised before it goes.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

HGLOBAL Block(const std::wstring& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(h), s.c_str(), (s.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(h);
  return h;
}

std::wstring Read(UINT format) {
  std::wstring out;
  if (!OpenClipboard(nullptr)) return L"(not opened)";
  if (HANDLE h = GetClipboardData(format)) {
    out = static_cast<const wchar_t*>(GlobalLock(h));
    GlobalUnlock(h);
  } else {
    out = L"(none)";
  }
  CloseClipboard();
  return out;
}

// A window that puts text on the clipboard, now or on request, and says what it heard.
class COwner : public CWnd {
 public:
  std::vector<UINT> heard;
  std::wstring text = L"promised 文字";
  bool renders = true;  // renders what it is asked for
  UINT kept = 0;        // a registered format it never renders
  bool Make() { return CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, 0) != FALSE; }
  void Put(bool delayed) {
    ASSERT_TRUE(::OpenClipboard(m_hWnd));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, delayed ? nullptr : Block(text));
    if (kept) SetClipboardData(kept, nullptr);
    CloseClipboard();
  }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_RENDERFORMAT || m == WM_RENDERALLFORMATS || m == WM_DESTROYCLIPBOARD) heard.push_back(m);
    if (m == WM_RENDERFORMAT && renders && w == CF_UNICODETEXT) SetClipboardData(CF_UNICODETEXT, Block(text));
    if (m == WM_RENDERALLFORMATS && renders) {
      // as the owner does on Windows: still the owner, it sets each promised format
      if (::OpenClipboard(m_hWnd)) {
        if (::GetClipboardOwner() == m_hWnd) SetClipboardData(CF_UNICODETEXT, Block(text));
        CloseClipboard();
      }
    }
    return CWnd::WindowProc(m, w, l);
  }
};

void Clear() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

TEST(ClipboardOwner, EmptyingTheClipboardTellsTheOwnerItLostIt) {
  Clear();
  COwner a, b;
  ASSERT_TRUE(a.Make());
  ASSERT_TRUE(b.Make());
  a.Put(false);
  EXPECT_TRUE(a.heard.empty());
  b.Put(false);  // another window empties it
  EXPECT_EQ(a.heard, std::vector<UINT>{WM_DESTROYCLIPBOARD});
  EXPECT_EQ(::GetClipboardOwner(), b.m_hWnd);
  b.Put(false);  // the owner empties it itself: it hears it too
  EXPECT_EQ(b.heard, std::vector<UINT>{WM_DESTROYCLIPBOARD});
  Clear();  // emptied with no window: the clipboard has no owner after, nobody to tell next
  EXPECT_EQ(b.heard, (std::vector<UINT>{WM_DESTROYCLIPBOARD, WM_DESTROYCLIPBOARD}));
  EXPECT_EQ(::GetClipboardOwner(), nullptr);
  Clear();
  EXPECT_EQ(a.heard.size(), 1u);
  EXPECT_EQ(b.heard.size(), 2u);
  a.DestroyWindow();
  b.DestroyWindow();
}

struct GoneCase {
  const char* name;
  bool delayed;      // the text was promised, not set
  bool renders;      // the owner renders it when asked
  bool readBefore;   // somebody read it before the owner went
  UINT allAsked;     // WM_RENDERALLFORMATS heard (0: none)
  const wchar_t* after;  // the text read once the owner is gone
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class ClipboardOwnerGone : public ::testing::TestWithParam<GoneCase> {};

TEST_P(ClipboardOwnerGone, WhatTheOwnerPromisedIsRenderedBeforeItGoes) {
  const GoneCase& c = GetParam();
  Clear();
  COwner o;
  ASSERT_TRUE(o.Make());
  o.renders = c.renders;
  o.kept = RegisterClipboardFormatW(L"Zk Never Rendered");
  o.Put(c.delayed);
  if (c.readBefore) Read(CF_UNICODETEXT);
  o.heard.clear();
  o.DestroyWindow();
  std::vector<UINT> want;
  if (c.allAsked) want.push_back(WM_RENDERALLFORMATS);
  EXPECT_EQ(o.heard, want);
  EXPECT_EQ(Read(CF_UNICODETEXT), std::wstring(c.after));
  // what it never rendered is gone, and with it the owner
  EXPECT_FALSE(IsClipboardFormatAvailable(o.kept));
  EXPECT_EQ(::GetClipboardOwner(), nullptr);
  Clear();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardOwnerGone,
    ::testing::Values(GoneCase{"Promised", true, true, false, WM_RENDERALLFORMATS, L"promised 文字"},
                      // the text was rendered on a read already; the other format is still promised
                      GoneCase{"ReadBefore", true, true, true, WM_RENDERALLFORMATS, L"promised 文字"},
                      GoneCase{"NeverRendered", true, false, false, WM_RENDERALLFORMATS, L"(none)"},
                      GoneCase{"SetNotPromised", false, true, false, WM_RENDERALLFORMATS, L"promised 文字"}),
    [](const ::testing::TestParamInfo<GoneCase>& i) { return std::string(i.param.name); });

TEST(ClipboardOwner, AnOwnerWithNothingPromisedIsNotAskedToRenderAll) {
  Clear();
  COwner o;
  ASSERT_TRUE(o.Make());
  o.Put(false);
  o.heard.clear();
  o.DestroyWindow();
  EXPECT_TRUE(o.heard.empty());
  EXPECT_EQ(Read(CF_UNICODETEXT), L"promised 文字");
  Clear();
}

}  // namespace
