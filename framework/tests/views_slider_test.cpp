// The slider container: geometry of its buttons and views, a click opening
// an entry, entries removed, and what happens outside the entries.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>

#include "WndSliderView.h"

namespace {

class Slider : public ::testing::Test {
protected:
  void SetUp() override {
    parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 400), nullptr, 0);
    slider = new CWndSliderView;
    ASSERT_TRUE(slider->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), &parent, 1));
  }
  void TearDown() override {
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  void Three() {
    for (const wchar_t* t : {L"一", L"二", L"三"})
      ASSERT_GE(slider->CreateView(t, CWndSliderView::isA(), nullptr, WS_CHILD | WS_VISIBLE), 0);
  }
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
  const CRect buttons[] = {CRect(0, 0, 200, 23), CRect(0, 24, 200, 47), CRect(0, 276, 200, 299)};
  for (int i = 0; i < 3; i++) EXPECT_TRUE(buttons[i] == slider->GetButtonRect(i)) << i;
  EXPECT_TRUE(CRect(0, 48, 200, 276) == slider->GetInsideRect(1));
  EXPECT_TRUE(CRect(0, 48, 200, 276) == Placed(slider->GetView(1)));
  // Closed views are moved out of sight, not hidden.
  EXPECT_GE(Placed(slider->GetView(0)).left, 200);
  EXPECT_TRUE(slider->GetView(0)->GetStyle() & WS_VISIBLE);
  EXPECT_TRUE(CRect(170, 27, 200, 44) == slider->GetCheckPlacement(1));
  // Shared edges: the higher index wins.
  EXPECT_EQ(1, slider->ButtonHitTest(CPoint(5, 23)));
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
  slider->m_hNotifyWnd = notified.GetSafeHwnd();
  const CRect third = slider->GetButtonRect(2);
  ZkClick(slider->GetSafeHwnd(), third.left + 5, third.top + 5);
  EXPECT_EQ(2, slider->GetActiveView());
  EXPECT_EQ(1, notified.count);
  const CRect open = slider->GetButtonRect(2);
  ZkClick(slider->GetSafeHwnd(), open.left + 5, open.top + 5);
  EXPECT_EQ(1, notified.count);
  notified.DestroyWindow();
}

TEST_F(Slider, RemovingEntriesAndIndexesOutsideThem) {
  Three();
  slider->SetActiveView(2, FALSE);
  EXPECT_EQ(1, slider->RemoveView(2));
  EXPECT_EQ(1, slider->GetActiveView());
  EXPECT_EQ(1, slider->RemoveView(0));
  EXPECT_EQ(1, slider->GetViewCount());
  EXPECT_EQ(0, slider->RemoveView(5));
  EXPECT_THROW(slider->GetView(3), CException*);
  EXPECT_THROW(slider->GetButton(-1), CException*);
  // An open index past the entries lays out the last one.
  slider->SetActiveView(9, FALSE);
  slider->RecalcLayout(FALSE);
  EXPECT_TRUE(CRect(0, 24, 200, 300) == Placed(slider->GetView(0)));
  ZkPumpMessages();
}

}  // namespace
