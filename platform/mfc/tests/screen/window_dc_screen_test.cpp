// Drawing through a window's own DC outside its painting (as a grid draws an
// edited cell or its focus) reaches the desktop: the desktop shows windows as
// their painting draws them and hears only of invalidated areas.
#include <afxwin.h>
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace {

using namespace zkscreen;

// A child that paints in its state's colour and, told of a new state, draws
// it at once through a client DC instead of invalidating itself.
class CCellWnd : public CWnd {
 public:
  COLORREF m_color = RGB(0xFF, 0xFF, 0xFF);
  void DrawNow(COLORREF c) {
    m_color = c;
    CClientDC dc(this);
    Fill(dc);
  }
  void Fill(CDC& dc) {
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, m_color);
  }
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    Fill(dc);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCellWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(Desktop, WhatAWindowDrawsThroughItsOwnDcOutsidePaintingShowsOnTheDesktop) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Window DC frame",
                             WS_OVERLAPPEDWINDOW, CRect(80, 60, 480, 340), nullptr, 0));
  CCellWnd cell;
  ASSERT_TRUE(cell.Create(AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, CRect(20, 20, 320, 200), &frame, 1));
  frame.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Window DC frame").empty());
  int b = GetSystemMetrics(SM_CXFRAME);
  RECT inset{b, b + GetSystemMetrics(SM_CYCAPTION), b, b};
  EXPECT_LT(SettledMismatch(frame.m_hWnd, inset), 0.005);
  // Each new colour drawn at once, none invalidated: the desktop follows.
  for (COLORREF c : {RGB(0xD0, 0x30, 0x30), RGB(0x30, 0x90, 0x30)}) {
    cell.DrawNow(c);
    EXPECT_LT(SettledMismatch(frame.m_hWnd, inset), 0.005) << "colour " << std::hex << c;
  }
  frame.DestroyWindow();
}

}  // namespace
