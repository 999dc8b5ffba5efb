// The desktop shows what windows painted into their top-level window's kept
// surface: a change paints once and is copied where it was damaged, a caret
// blinks over the kept pixels without any window painting, and frames,
// scroll bars and overlapping windows show as the model renders them.
#include <afxwin.h>
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace {

using namespace zkscreen;

// A child that paints itself in one colour and counts its paints.
class CSwatch : public CWnd {
 public:
  COLORREF m_color = RGB(0xFF, 0xFF, 0xFF);
  int m_paints = 0;
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    ++m_paints;
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, m_color);
  }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSwatch, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

long Rgb(COLORREF c) { return ((long)GetRValue(c) << 16) | ((long)GetGValue(c) << 8) | GetBValue(c); }

// A point of a window's client area on the screen.
CPoint OnScreen(CWnd& w, int x, int y) {
  CPoint p(x, y);
  w.ClientToScreen(&p);
  return p;
}

bool ServerShows(const CPoint& p, COLORREF c) {
  return PumpUntil([&] { return ServerPixel(p.x, p.y) == Rgb(c); }, 10000);
}

class KeptSurface : public Desktop {
 protected:
  CWnd frame;
  RECT inset{0, 0, 0, 0};
  void Open(const wchar_t* title, DWORD style = WS_OVERLAPPEDWINDOW) {
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), title, style,
                               CRect(80, 60, 480, 340), nullptr, 0));
    const int b = GetSystemMetrics(SM_CXFRAME);
    inset = RECT{b, b + GetSystemMetrics(SM_CYCAPTION), b, b};
  }
  void Show(const wchar_t* title) {
    frame.ShowWindow(SW_SHOW);
    ASSERT_FALSE(WaitXWindow(CStringA(title).GetString()).empty());
  }
  void TearDown() override {
    if (frame.m_hWnd) frame.DestroyWindow();
    Desktop::TearDown();
  }
  void AddSwatch(CSwatch& s, const CRect& r, COLORREF c, UINT id, DWORD style = 0) {
    s.m_color = c;
    ASSERT_TRUE(s.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | style, r, &frame, id));
  }
  // A frame holding one swatch, shown; the point given of the swatch shows its colour.
  CPoint OpenWithSwatch(const wchar_t* title, CSwatch& s, const CRect& r, COLORREF c, CPoint at) {
    Open(title);
    AddSwatch(s, r, c, 1);
    Show(title);
    const CPoint p = OnScreen(s, at.x, at.y);
    EXPECT_TRUE(ServerShows(p, c));
    return p;
  }
};

TEST_F(KeptSurface, AWindowInvalidatedOnceIsPaintedOnceAndTheServerShowsTheChange) {
  CSwatch swatch;
  const CPoint centre = OpenWithSwatch(L"Painted once", swatch, CRect(20, 20, 220, 160), RGB(0xFF, 0xFF, 0xFF), {100, 70});
  const int before = swatch.m_paints;
  const COLORREF colours[] = {RGB(0xD0, 0x30, 0x30), RGB(0x30, 0x90, 0x30), RGB(0x30, 0x30, 0xD0)};
  for (COLORREF c : colours) {
    swatch.m_color = c;
    swatch.Invalidate(FALSE);
    ASSERT_TRUE(ServerShows(centre, c)) << std::hex << c;
  }
  // each change shown by the time the next one was: none painted twice
  EXPECT_EQ(swatch.m_paints - before, 3);
  EXPECT_LT(SettledMismatch(frame.m_hWnd, inset), 0.005);
}

TEST_F(KeptSurface, ACaretBlinkingRunsNoWindowPaintAndNeverStaysInThePicture) {
  CSwatch swatch;
  OpenWithSwatch(L"Caret blink", swatch, CRect(20, 20, 220, 160), RGB(0xFF, 0xFF, 0xFF), {100, 120});
  swatch.SetFocus();
  swatch.CreateSolidCaret(3, 40);
  swatch.SetCaretPos(CPoint(50, 30));
  swatch.ShowCaret();
  const CPoint caret = OnScreen(swatch, 51, 50);
  // a solid caret inverts the white it lies on
  ASSERT_TRUE(ServerShows(caret, RGB(0, 0, 0)));
  const int paints = swatch.m_paints;
  for (int i = 0; i < 3; ++i) {
    swatch.HideCaret();
    ASSERT_TRUE(ServerShows(caret, RGB(0xFF, 0xFF, 0xFF))) << i;
    swatch.ShowCaret();
    ASSERT_TRUE(ServerShows(caret, RGB(0, 0, 0))) << i;
  }
  EXPECT_EQ(swatch.m_paints, paints);
  // the window painted again under the caret: the caret shows over the new paint, once
  swatch.m_color = RGB(0xD0, 0x30, 0x30);
  swatch.Invalidate(FALSE);
  ASSERT_TRUE(ServerShows(OnScreen(swatch, 100, 120), swatch.m_color));
  ASSERT_TRUE(ServerShows(caret, RGB(0xFF, 0xFF, 0xFF) ^ swatch.m_color));
  swatch.HideCaret();
  EXPECT_TRUE(ServerShows(caret, swatch.m_color));
  DestroyCaret();
}

TEST_F(KeptSurface, AChildsFrameAndScrollBarShowAfterResizesAndScrolling) {
  Open(L"Child frame");
  CWnd child;
  ASSERT_TRUE(child.CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, CRect(20, 20, 160, 120), &frame, 1));
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 20, 0, 0};
  child.SetScrollInfo(SB_VERT, &si);
  Show(L"Child frame");
  EXPECT_LT(SettledMismatch(frame.m_hWnd, inset), 0.005);
  // the child grown: its edge and bars drawn where they now are
  child.MoveWindow(CRect(30, 10, 300, 220));
  EXPECT_LT(SettledMismatch(frame.m_hWnd, inset), 0.005) << "child resized";
  // the thumb moved: only the bar changed
  child.SetScrollPos(SB_VERT, 60);
  EXPECT_LT(SettledMismatch(frame.m_hWnd, inset), 0.005) << "scrolled";
  // the top-level window resized: its surface made afresh, everything painted again
  frame.SetWindowPos(nullptr, 0, 0, 460, 380, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_LT(SettledMismatch(frame.m_hWnd, inset), 0.005) << "frame resized";
}

TEST_F(KeptSurface, OverlappingSiblingsShowInTheirOrderWhicheverOfThemPaints) {
  Open(L"Overlapping siblings");
  // siblings that clip one another, as windows that overlap by design do
  CSwatch upper, lower;
  AddSwatch(upper, CRect(20, 20, 160, 140), RGB(0xD0, 0x30, 0x30), 1, WS_CLIPSIBLINGS);
  AddSwatch(lower, CRect(100, 80, 260, 200), RGB(0x30, 0x90, 0x30), 2, WS_CLIPSIBLINGS);
  lower.SetWindowPos(&upper, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Show(L"Overlapping siblings");
  CPoint overlap = OnScreen(lower, 30, 30), lowerOnly = OnScreen(lower, 120, 100);
  ASSERT_TRUE(ServerShows(overlap, upper.m_color));
  // the lower one painting again stays under the upper one
  lower.m_color = RGB(0x30, 0x30, 0xD0);
  lower.Invalidate(FALSE);
  ASSERT_TRUE(ServerShows(lowerOnly, lower.m_color));
  EXPECT_EQ(ServerPixel(overlap.x, overlap.y), Rgb(upper.m_color));
  EXPECT_LT(SettledMismatch(frame.m_hWnd, inset), 0.005);
  // raised, it comes over the other
  lower.BringWindowToTop();
  EXPECT_TRUE(ServerShows(overlap, lower.m_color));
  // the other moved away: what it uncovers and where it goes both show
  upper.MoveWindow(CRect(280, 20, 380, 120));
  EXPECT_LT(SettledMismatch(frame.m_hWnd, inset), 0.005) << "moved";
}

TEST_F(KeptSurface, WhatAWindowDrawsThroughItsOwnDcStaysOffItsChildren) {
  CSwatch editor;
  const CPoint onEditor =
      OpenWithSwatch(L"Drawn around children", editor, CRect(60, 40, 180, 80), RGB(0x30, 0x30, 0xD0), {60, 20});
  // the parent fills its whole client area at once, as a grid redraws its cells under an editor
  const COLORREF fill = RGB(0xD0, 0x30, 0x30);
  {
    CClientDC dc(&frame);
    CRect r;
    frame.GetClientRect(&r);
    dc.FillSolidRect(&r, fill);
  }
  ASSERT_TRUE(ServerShows(OnScreen(frame, 10, 10), fill));
  EXPECT_EQ(ServerPixel(onEditor.x, onEditor.y), Rgb(editor.m_color));
}

// Siblings keep off one another only when they clip their siblings: the
// lower of two overlapping ones painting again covers the upper one
// unless it clips its siblings, as on Windows.
struct Clipping {
  const char* name;
  DWORD lowerStyle;
  bool lowerShowsOverTheUpper;
};
void PrintTo(const Clipping& c, std::ostream* os) { *os << c.name; }

class KeptSurfaceSiblings : public KeptSurface, public ::testing::WithParamInterface<Clipping> {};

TEST_P(KeptSurfaceSiblings, ALowerSiblingPaintsOverTheUpperOneOnlyWithoutClippingItsSiblings) {
  const Clipping& c = GetParam();
  const std::wstring title = L"Siblings " + std::wstring(CString(c.name).GetString());
  Open(title.c_str());
  CSwatch upper, lower;
  AddSwatch(upper, CRect(20, 20, 160, 140), RGB(0xD0, 0x30, 0x30), 1);
  AddSwatch(lower, CRect(100, 80, 260, 200), RGB(0x30, 0x90, 0x30), 2, c.lowerStyle);
  Show(title.c_str());
  const CPoint overlap = OnScreen(lower, 20, 20), lowerOnly = OnScreen(lower, 120, 100);
  ASSERT_TRUE(ServerShows(lowerOnly, lower.m_color));
  lower.m_color = RGB(0x30, 0x30, 0xD0);
  lower.Invalidate(FALSE);
  ASSERT_TRUE(ServerShows(lowerOnly, lower.m_color));
  EXPECT_TRUE(ServerShows(overlap, c.lowerShowsOverTheUpper ? lower.m_color : upper.m_color));
}

INSTANTIATE_TEST_SUITE_P(Styles, KeptSurfaceSiblings,
                         ::testing::Values(Clipping{"ClippingSiblings", WS_CLIPSIBLINGS, false},
                                           Clipping{"NotClippingSiblings", 0, true}),
                         [](const ::testing::TestParamInfo<Clipping>& i) { return std::string(i.param.name); });

}  // namespace
