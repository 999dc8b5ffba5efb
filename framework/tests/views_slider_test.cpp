// The slider container: geometry of its buttons and views, a click opening
// an entry, entries removed, and what happens outside the entries.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>

#include <zkwin.h>

#include <cmath>

#include "WndOpr.h"
#include "WndSliderView.h"

namespace {

// Holds one slider, client size 200 x 300, at the origin of a visible 300 x 400 popup. It starts
// without entries, so a test that needs them calls Three or CreateView first and then lays out.
class Slider : public ::testing::Test {
protected:
  void SetUp() override {
    parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 400), nullptr, 0);
    slider = new CWndSliderView;
    ASSERT_TRUE(slider->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), &parent, 1));
  }
  void TearDown() override {
    // Destroying the parent destroys the slider's window with it, so slider must not be used
    // afterwards. The check covers a parent that was never created.
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  // Adds entries 0, 1 and 2 in that order; a negative index from CreateView means failure. The
  // ASSERT leaves only this helper, not the test that called it.
  void Three() {
    for (const wchar_t* t : {L"一", L"二", L"三"})
      ASSERT_GE(slider->CreateView(t, CWndSliderView::isA(), nullptr, WS_CHILD | WS_VISIBLE), 0);
  }
  // Converts the window's screen rectangle to its parent's client coordinates, the same ones
  // GetButtonRect and GetInsideRect answer in, so the rectangles can be compared directly.
  static CRect Placed(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    w->GetParent()->ScreenToClient(&r);
    return r;
  }
  CWnd parent;
  CWndSliderView* slider = nullptr;
};

TEST_F(Slider, ThreeEntriesWithTheSecondOpen) {
  Three();
  slider->SetActiveView(1, FALSE);
  slider->RecalcLayout(FALSE);
  // Buttons are 23 high with one row between them, a pitch of 24. Those up to the open entry stack
  // from the top (0, 24), those after it from the bottom: 300 - 24 = 276. The open view gets what
  // is left, from 2 * 24 = 48 down to 276.
  const CRect buttons[] = {CRect(0, 0, 200, 23), CRect(0, 24, 200, 47), CRect(0, 276, 200, 299)};
  for (int i = 0; i < 3; i++) EXPECT_TRUE(buttons[i] == slider->GetButtonRect(i)) << i;
  EXPECT_TRUE(CRect(0, 48, 200, 276) == slider->GetInsideRect(1));
  EXPECT_TRUE(CRect(0, 48, 200, 276) == Placed(slider->GetView(1)));
  // Closed views are moved out of sight, not hidden.
  EXPECT_GE(Placed(slider->GetView(0)).left, 200);
  EXPECT_TRUE(slider->GetView(0)->GetStyle() & WS_VISIBLE);
  // The box is the last 30 columns of the button, three rows in from its top and bottom: 24 + 3 =
  // 27 and 47 - 3 = 44.
  EXPECT_TRUE(CRect(170, 27, 200, 44) == slider->GetCheckPlacement(1));
  // Shared edges: the higher index wins.
  EXPECT_EQ(1, slider->ButtonHitTest(CPoint(5, 23)));
  // Row 23 is below button 0's rectangle and above button 1's, yet counts as button 1. Row 10 is
  // plainly button 0, and row 150 lies in the open view, which is no button.
  EXPECT_EQ(0, slider->ButtonHitTest(CPoint(5, 10)));
  EXPECT_EQ(-1, slider->ButtonHitTest(CPoint(5, 150)));
  // The ids of the views follow their creation.
  for (int i = 0; i < 3; i++) EXPECT_EQ(57005 + i, slider->GetView(i)->GetDlgCtrlID());
}

TEST_F(Slider, AClickOpensAnotherEntryAndTellsTheNotifyWindowOnce) {
  Three();
  slider->RecalcLayout(FALSE);
  struct Notified : CWnd {
    int count = 0;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      if (m == WM_SLIDER_VIEWCHANGED) count++;
      return CWnd::WindowProc(m, w, l);
    }
  } notified;
  notified.CreateEx(0, AfxRegisterWndClass(0), L"n", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
  // The slider is given a bare handle, so the window behind it has to outlive both clicks.
  slider->m_hNotifyWnd = notified.GetSafeHwnd();
  const CRect third = slider->GetButtonRect(2);
  ZkClick(slider->GetSafeHwnd(), third.left + 5, third.top + 5);
  EXPECT_EQ(2, slider->GetActiveView());
  EXPECT_EQ(1, notified.count);
  // Read again because opening the entry moved its button: nothing follows it now, so it stacks
  // from the top instead of standing at 276. Clicking the entry that is already open must not
  // notify a second time.
  const CRect open = slider->GetButtonRect(2);
  ZkClick(slider->GetSafeHwnd(), open.left + 5, open.top + 5);
  EXPECT_EQ(1, notified.count);
  notified.DestroyWindow();
}

TEST_F(Slider, RemovingEntriesAndIndexesOutsideThem) {
  Three();
  slider->SetActiveView(2, FALSE);
  // The result tells success, not the number left: two entries remain here, yet it is 1. Removing
  // the open last entry makes the one before it the open one.
  EXPECT_EQ(1, slider->RemoveView(2));
  EXPECT_EQ(1, slider->GetActiveView());
  EXPECT_EQ(1, slider->RemoveView(0));
  EXPECT_EQ(1, slider->GetViewCount());
  EXPECT_EQ(0, slider->RemoveView(5));
  // MFC throws exceptions as pointers, hence the pointer type. One entry is left, so 3 and -1 are
  // both outside; RemoveView answers 0 for such an index, while these two throw.
  EXPECT_THROW(slider->GetView(3), CException*);
  EXPECT_THROW(slider->GetButton(-1), CException*);
  // An open index past the entries lays out the last one.
  slider->SetActiveView(9, FALSE);
  slider->RecalcLayout(FALSE);
  // With a single entry no button stands below the view, so it runs from 24 to the container's
  // full height of 300.
  EXPECT_TRUE(CRect(0, 24, 200, 300) == Placed(slider->GetView(0)));
  ZkPumpMessages();
}

TEST_F(Slider, ACheckBoxClickOnlyTogglesAndTheCaptureIsReleased) {
  Three();
  // The bits to remove come first and the bits to add second, as in CWnd::ModifyStyle.
  slider->ModifyViewStyle(0, SVS_CHECKBOX, FALSE);
  slider->RecalcLayout(FALSE);
  const CRect box = slider->GetCheckPlacement(2);
  ZkClick(slider->GetSafeHwnd(), box.CenterPoint().x, box.CenterPoint().y);
  // An entry starts out checked, so the first click on its box clears it and the second one below
  // sets it again. Entry 0 stays open through both.
  EXPECT_EQ(0, slider->GetButton(2)->m_bChecked);
  EXPECT_EQ(0, slider->GetActiveView());
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  ZkMouseMoveTo(slider->GetSafeHwnd(), 100, 150);  // away first: the next press is no double click
  ZkClick(slider->GetSafeHwnd(), 100, 150);
  ZkClick(slider->GetSafeHwnd(), box.CenterPoint().x, box.CenterPoint().y);
  EXPECT_EQ(1, slider->GetButton(2)->m_bChecked);
  // beside the box the same button opens its entry
  const CRect b = slider->GetButtonRect(2);
  ZkClick(slider->GetSafeHwnd(), b.left + 5, b.top + 5);
  EXPECT_EQ(2, slider->GetActiveView());
  EXPECT_EQ(nullptr, CWnd::GetCapture());
}

TEST_F(Slider, DraggingAButtonOntoAnotherSwapsTheEntries) {
  Three();
  slider->SetActiveView(1, FALSE);
  slider->RecalcLayout(FALSE);
  // The pointers are taken before the drag because the swap changes which index each view answers
  // to.
  CWnd* first = slider->GetView(0);
  CWnd* third = slider->GetView(2);
  const CRect from = slider->GetButtonRect(0), to = slider->GetButtonRect(2);
  HWND h = slider->GetSafeHwnd();
  ZkMouseMoveTo(h, from.left + 5, from.top + 5);
  ZkMouseDown(h, from.left + 5, from.top + 5);
  // Taken after the press and before the move, so that a different cursor later can only come from
  // dragging.
  HCURSOR before = ::GetCursor();
  ZkMouseMoveTo(h, to.left + 5, to.top + 5);
  EXPECT_EQ(1, slider->m_bDragging);
  EXPECT_NE(before, ::GetCursor());  // the drag cursor
  EXPECT_TRUE(::GetCursor() != nullptr);
  ZkMouseUp(h, to.left + 5, to.top + 5);
  EXPECT_EQ(third, slider->GetView(0));
  EXPECT_EQ(first, slider->GetView(2));
  // Entry 1 took no part in the swap, so the open index stays the same.
  EXPECT_EQ(1, slider->GetActiveView());
  EXPECT_EQ(0, slider->m_bDragging);
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  // the swapped views are laid out in their new places
  EXPECT_TRUE(slider->GetInsideRect(1) == Placed(slider->GetView(1)));
  EXPECT_GE(Placed(slider->GetView(0)).left, 200);
}

TEST_F(Slider, TheLeaveTimerEndsTheHighlight) {
  ZkSetClockOverride(0, 1000000);
  Three();
  slider->RecalcLayout(FALSE);
  const CRect b = slider->GetButtonRect(1);
  ZkMouseMoveTo(slider->GetSafeHwnd(), b.left + 5, b.top + 5);
  EXPECT_EQ(1, slider->m_nLit);
  EXPECT_EQ(1, slider->m_nHot);
  EXPECT_EQ(1, slider->m_bLeaveTimer);
  // the cursor leaves without a move reaching the container
  ZkMouseMoveTo(parent.GetSafeHwnd(), 250, 350);
  // The cursor is now outside the slider but still over the parent, so only the timer can end the
  // highlight. Advancing the clock makes it due, and pumping delivers it.
  ZkAdvanceClock(250);
  ZkPumpMessages();
  EXPECT_EQ(-1, slider->m_nLit);
  EXPECT_EQ(0, slider->m_bLeaveTimer);
  ZkClearClockOverride();
}

TEST_F(Slider, AnAnimatedSwitchDrawsAtMostFiveFramesWithinItsTime) {
  ZkSetClockOverride(0, 5000000);
  for (const wchar_t* t : {L"一", L"二", L"三", L"四"})
    ASSERT_GE(slider->CreateView(t, CWndSliderView::isA(), nullptr, WS_CHILD | WS_VISIBLE), 0);
  slider->RecalcLayout(FALSE);
  const DWORD start = GetTickCount();
  slider->ViewAnimation(3, 0);
  EXPECT_GE(slider->m_nAnimFrames, 1);
  EXPECT_LE(slider->m_nAnimFrames, 5);
  // The animation has 200 ms, with 10 ms of slack for the tick count. The unsigned difference
  // stays right even if the count wraps.
  EXPECT_LE(GetTickCount() - start, 200u + 10u);
  // a click switches with the animation, then lays out
  const CRect b = slider->GetButtonRect(3);
  ZkClick(slider->GetSafeHwnd(), b.left + 5, b.top + 5);
  EXPECT_EQ(3, slider->GetActiveView());
  EXPECT_LE(slider->m_nAnimFrames, 5);
  EXPECT_GE(slider->m_nAnimFrames, 1);
  // without the container's animate bit no frame is drawn
  slider->ModifyViewStyle(SVS_ANIMATE, 0, FALSE);
  // The click before left at least 1 here, so without the reset the zero expected below would not
  // show that this switch drew nothing.
  slider->m_nAnimFrames = 0;
  const CRect b0 = slider->GetButtonRect(0);
  ZkClick(slider->GetSafeHwnd(), b0.left + 5, b0.top + 5);
  EXPECT_EQ(0, slider->GetActiveView());
  EXPECT_EQ(0, slider->m_nAnimFrames);
  ZkClearClockOverride();
}

TEST_F(Slider, TheTipRuleOfTheThreeModes) {
  Three();
  slider->RecalcLayout(FALSE);
  slider->GetButton(1)->SetButtonTitle(L"一个很长很长很长很长很长很长很长很长很长很长很长的标题");
  CClientDC dc(slider);
  struct {
    int mode, index;
    BOOL wanted;
  } cases[] = {{0, 0, FALSE}, {0, 1, FALSE}, {1, 0, TRUE}, {1, 1, TRUE}, {2, 0, FALSE}, {2, 1, TRUE}, {2, 7, FALSE}};
  for (const auto& c : cases) {
    slider->m_nTipMode = c.mode;
    EXPECT_EQ(c.wanted, slider->IsTipWanted(&dc, c.index)) << c.mode << " " << c.index;
  }
  // the tip text, when set, is what is measured
  slider->m_nTipMode = 2;
  slider->GetButton(1)->m_sTipText = L"短";
  EXPECT_FALSE(slider->IsTipWanted(&dc, 1));
}

TEST_F(Slider, ThePaintedContainer) {
  // empty: all shadow
  HBITMAP empty = ZkRenderWindow(slider->GetSafeHwnd());
  ASSERT_TRUE(empty);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, empty);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  for (CPoint p : {CPoint(0, 0), CPoint(100, 150), CPoint(199, 299)}) EXPECT_EQ(shadow, GetPixel(mem, p.x, p.y));
  // GDI does not delete a bitmap that is still selected into a device context, so the old one goes
  // back first.
  SelectObject(mem, old);
  DeleteObject(empty);
  // three entries, the second open: gradient faces and the dark line before the open view
  Three();
  slider->SetActiveView(1, FALSE);
  slider->RecalcLayout(FALSE);
  slider->UpdateWindow();
  HBITMAP full = ZkRenderWindow(slider->GetSafeHwnd());
  ASSERT_TRUE(full);
  old = SelectObject(mem, full);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // One third of the way from shadow to face, per channel in whole numbers: with 128 and 212 it is
  // 128 + 84 / 3 = 156. The channels are promoted to int, so a face darker than the shadow works
  // too.
  const COLORREF middle = RGB(GetRValue(shadow) + (GetRValue(face) - GetRValue(shadow)) / 3,
                              GetGValue(shadow) + (GetGValue(face) - GetGValue(shadow)) / 3,
                              GetBValue(shadow) + (GetBValue(face) - GetBValue(shadow)) / 3);
  const CRect inside = slider->GetInsideRect(1);
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(mem, 100, inside.top - 1));
  EXPECT_EQ(shadow, GetPixel(mem, 100, slider->GetButtonRect(2).top - 1));  // a gap between buttons
  SelectObject(mem, old);
  DeleteObject(full);
  // the released look runs from the face colour at its first row to the middle colour at its last
  CSliderButton* button = slider->GetButton(0);
  ASSERT_FALSE(button->m_bDirty);
  const int h = button->m_rcButton.Height();
  // (the fill's last line is one step short of its far colour)
  auto stepFrom = [h](COLORREF from, COLORREF to) {
    BYTE c[3];
    const BYTE f[3] = {GetRValue(from), GetGValue(from), GetBValue(from)}, t[3] = {GetRValue(to), GetGValue(to), GetBValue(to)};
    // One step is the channel's distance divided by the height: from 156 to 212 over 23 rows it is
    // 56 / 23, about 2.4. It is passed without a sign, so the direction has to come from the two
    // colours.
    for (int k = 0; k < 3; k++) c[k] = CWndOpr::TransitionColor(f[k], t[k], 1, std::fabs((float)t[k] - (float)f[k]) / h);
    return RGB(c[0], c[1], c[2]);
  };
  old = SelectObject(mem, button->m_bmpNormal.GetSafeHandle());
  EXPECT_EQ(face, GetPixel(mem, 5, 0));
  EXPECT_EQ(stepFrom(middle, face), GetPixel(mem, 5, h - 1));
  // The pressed look is the same gradient upside down. The bitmap returned here is the button's
  // normal one and is dropped on purpose: old still holds the context's own, restored at the end.
  // Both bitmaps belong to the button and are not deleted here.
  SelectObject(mem, button->m_bmpPressed.GetSafeHandle());
  EXPECT_EQ(middle, GetPixel(mem, 5, 0));
  EXPECT_EQ(stepFrom(face, middle), GetPixel(mem, 5, h - 1));
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace
