// Scroll bars that have nothing to scroll: disabled (SIF_DISABLENOSCROLL) or
// hidden, as GetScrollBarInfo reports them for a window's own bars and for a
// scroll-bar control; and a user dragging a thumb (ZkDragScrollThumb).
#include <afxwin.h>
#include <gtest/gtest.h>

#include <vector>

namespace scrollbar_state_test {

// Checks what scroll bars report about themselves and what a dragged thumb sends to their window.
// SetRange gives a bar its range and page, State reads the resulting flags back, and a drag
// arrives through the message map in heard. Within a test the steps build on each other, since
// each one starts from the bar state the last one left.
class CScrollOwner : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> heard;  // code, position
  // Set by horizontal messages only; OnVScroll drops its bar.
  CScrollBar* from = nullptr;
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    heard.emplace_back(code, pos);
    from = bar;
  }
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar*) { heard.emplace_back(code, pos); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CScrollOwner, CWnd)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

DWORD State(HWND h, LONG id) {
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof(sbi);
  EXPECT_TRUE(::GetScrollBarInfo(h, id, &sbi));
  // Element 0 describes the bar as a whole; the later ones describe its arrows, shafts and thumb.
  return sbi.rgstate[0];
}

// The minimum stays 0, and the position is outside the mask, so it isn't set here. Passing
// SIF_DISABLENOSCROLL as extra picks disabling over hiding when the page covers the range.
void SetRange(HWND h, int bar, int max, UINT page, UINT extra) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | extra;
  si.nMax = max;
  si.nPage = page;
  ::SetScrollInfo(h, bar, &si, TRUE);
}

TEST(ScrollBarState, AWindowBarWithNothingToScrollIsDisabledOrHidden) {
  CScrollOwner w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), L"w", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), NULL, 0));
  // 0 to 5 is six units, fewer than the page of 10, so nothing is left to scroll.
  SetRange(w.m_hWnd, SB_VERT, 5, 10, SIF_DISABLENOSCROLL);
  EXPECT_EQ((DWORD)STATE_SYSTEM_UNAVAILABLE, State(w.m_hWnd, OBJID_VSCROLL));
  SetRange(w.m_hWnd, SB_VERT, 99, 10, SIF_DISABLENOSCROLL);
  EXPECT_EQ(0u, State(w.m_hWnd, OBJID_VSCROLL));
  SetRange(w.m_hWnd, SB_VERT, 5, 10, 0);
  EXPECT_EQ((DWORD)STATE_SYSTEM_INVISIBLE, State(w.m_hWnd, OBJID_VSCROLL));
  EXPECT_EQ((DWORD)STATE_SYSTEM_INVISIBLE, State(w.m_hWnd, OBJID_HSCROLL));
  SCROLLBARINFO sbi{};
  EXPECT_FALSE(::GetScrollBarInfo(w.m_hWnd, 7, &sbi));
  w.DestroyWindow();
}

TEST(ScrollBarState, AControlIsDisabledByItsInfoAndEnabledAgain) {
  CScrollOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"o", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), NULL, 0));
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 200, 16), &owner, 5));
  SetRange(bar.m_hWnd, SB_CTL, 5, 10, SIF_DISABLENOSCROLL);
  EXPECT_EQ((DWORD)STATE_SYSTEM_UNAVAILABLE, State(bar.m_hWnd, OBJID_CLIENT));
  EXPECT_FALSE(ZkDragScrollThumb(bar.m_hWnd, SB_CTL, 3));  // a disabled thumb does not move
  // Also makes sure that the exact list compared below comes from one drag alone.
  EXPECT_TRUE(owner.heard.empty());
  SetRange(bar.m_hWnd, SB_CTL, 99, 10, 0);
  EXPECT_EQ(0u, State(bar.m_hWnd, OBJID_CLIENT));
  bar.EnableScrollBar(ESB_DISABLE_BOTH);
  EXPECT_EQ((DWORD)STATE_SYSTEM_UNAVAILABLE, State(bar.m_hWnd, OBJID_CLIENT));
  bar.EnableScrollBar(ESB_ENABLE_BOTH);
  EXPECT_EQ(0u, State(bar.m_hWnd, OBJID_CLIENT));

  // Dragged past its end the thumb stops at the last page.
  ASSERT_TRUE(ZkDragScrollThumb(bar.m_hWnd, SB_CTL, 500));
  // The last position is max - page + 1, here 99 - 10 + 1 = 90, so 500 is cut to 90.
  std::vector<std::pair<UINT, UINT>> want = {{SB_THUMBTRACK, 90}, {SB_THUMBPOSITION, 90}, {SB_ENDSCROLL, 0}};
  EXPECT_EQ(want, owner.heard);
  EXPECT_EQ(&bar, owner.from);
  SCROLLINFO si{};
  bar.GetScrollInfo(&si, SIF_TRACKPOS);
  EXPECT_EQ(90, si.nTrackPos);
  // Takes the child bar's window with it while both objects are still in scope.
  owner.DestroyWindow();
}

TEST(ScrollBarState, AWindowsOwnThumbTellsTheWindow) {
  CScrollOwner w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), L"w", WS_POPUP | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 200, 100),
                         NULL, 0));
  // Positions run to 49 - 10 + 1 = 40, so 7 arrives unchanged.
  SetRange(w.m_hWnd, SB_VERT, 49, 10, 0);
  ASSERT_TRUE(ZkDragScrollThumb(w.m_hWnd, SB_VERT, 7));
  // Stops the test before heard[0] could be read from an empty list.
  ASSERT_EQ(3u, w.heard.size());
  EXPECT_EQ(std::make_pair((UINT)SB_THUMBTRACK, 7u), w.heard[0]);
  SCROLLINFO si{};
  w.GetScrollInfo(SB_VERT, &si, SIF_TRACKPOS);
  EXPECT_EQ(7, si.nTrackPos);
  EXPECT_FALSE(ZkDragScrollThumb(w.m_hWnd, SB_CTL + 5, 1));
  EXPECT_FALSE(ZkDragScrollThumb(w.m_hWnd, SB_CTL, 1));  // not a scroll-bar control
  w.DestroyWindow();
}

}  // namespace scrollbar_state_test
