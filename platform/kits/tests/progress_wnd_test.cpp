#include <gtest/gtest.h>

#include "ProgressWnd.h"

#include <stdlib.h>
#include <zkprogress.h>

class ProgressWndTest : public ::testing::Test {
 protected:
  CWnd owner;
  void SetUp() override {
    ZkSetClockOverride(0, 9000000);
    ZkResetInput();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
  }
  void TearDown() override {
    owner.DestroyWindow();
    ZkPumpMessages();
    ZkResetInput();
    ZkClearClockOverride();
  }
};

TEST_F(ProgressWndTest, GoModalDisablesOwnerUntilDestroyed) {
  CProgressWnd wnd(&owner, L"执行 Quennit...", FALSE);
  ASSERT_TRUE(wnd.GetSafeHwnd());
  ASSERT_TRUE(wnd.GoModal(L"Progress", FALSE));
  CString caption;
  wnd.GetWindowText(caption);
  EXPECT_EQ(CString(L"Progress"), caption);
  EXPECT_TRUE(wnd.IsWindowVisible());
  EXPECT_FALSE(owner.IsWindowEnabled());
  wnd.DestroyWindow();
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(nullptr, wnd.GetSafeHwnd());
}

TEST_F(ProgressWndTest, GoModalWithoutParentDisablesTheWindowBehindIt) {
  owner.SetActiveWindow();
  {
    CProgressWnd wnd(nullptr, L"正在读取 Excel...", TRUE);
    ASSERT_TRUE(wnd.GoModal());
    EXPECT_FALSE(owner.IsWindowEnabled());
    ASSERT_TRUE(wnd.GoModal());  // a second call changes nothing
    EXPECT_FALSE(owner.IsWindowEnabled());
  }  // destroyed with its object
  EXPECT_TRUE(owner.IsWindowEnabled());
  // a window the caller disabled itself stays disabled
  owner.EnableWindow(FALSE);
  CProgressWnd wnd(nullptr, L"t", TRUE);
  ASSERT_TRUE(wnd.GoModal());
  wnd.DestroyWindow();
  EXPECT_FALSE(owner.IsWindowEnabled());
  owner.EnableWindow(TRUE);
}

// The window the user works in may be disabled itself (a dialog runs over
// it): the enabled top-level window is the one taken out of reach, and only
// that one comes back.
TEST_F(ProgressWndTest, GoModalWithoutParentPassesOverADisabledWindow) {
  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, nullptr, L"dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                              nullptr));
  owner.SetActiveWindow();
  owner.EnableWindow(FALSE);
  {
    CProgressWnd wnd(nullptr, L"正在保存到 Excel...", TRUE);
    ASSERT_TRUE(wnd.GoModal());
    EXPECT_FALSE(dialog.IsWindowEnabled());
    EXPECT_FALSE(owner.IsWindowEnabled());
    EXPECT_TRUE(wnd.IsWindowEnabled());
    wnd.DestroyWindow();
    EXPECT_TRUE(dialog.IsWindowEnabled());
    EXPECT_FALSE(owner.IsWindowEnabled());
  }
  owner.EnableWindow(TRUE);
  // An enabled active window is the one behind, whatever else is shown.
  dialog.SetActiveWindow();
  {
    CProgressWnd wnd(nullptr, L"t", TRUE);
    ASSERT_TRUE(wnd.GoModal());
    EXPECT_FALSE(dialog.IsWindowEnabled());
    EXPECT_TRUE(owner.IsWindowEnabled());
  }
  EXPECT_TRUE(dialog.IsWindowEnabled());
  dialog.DestroyWindow();
}

TEST_F(ProgressWndTest, RangePositionAndText) {
  CProgressWnd wnd(&owner, L"t");
  wnd.SetRange(0, 100, 1);
  EXPECT_EQ(0, wnd.SetPos(35));
  EXPECT_EQ(35, wnd.GetPos());
  wnd.SetPos(150);  // clamped by the bar
  EXPECT_EQ(100, wnd.GetPos());
  wnd.SetText(L"执行...%s abc");  // no formatting of the text
  EXPECT_EQ(CString(L"执行...%s abc"), wnd.GetText());
  CString shown;
  wnd.GetDlgItem(CProgressWnd::IDC_PROGRESS_TEXT)->GetWindowText(shown);
  EXPECT_EQ(CString(L"执行...%s abc"), shown);
}

TEST_F(ProgressWndTest, CancelButtonIsSeenAtTheNextPump) {
  CProgressWnd wnd(&owner, L"t");
  wnd.GoModal();
  wnd.PeekAndPump();
  EXPECT_FALSE(wnd.Cancelled());
  ZkClickWindow(wnd.GetDlgItem(IDCANCEL)->GetSafeHwnd());
  wnd.PeekAndPump();
  EXPECT_TRUE(wnd.Cancelled());
  wnd.PeekAndPump();
  EXPECT_TRUE(wnd.Cancelled());  // stays cancelled
}

TEST_F(ProgressWndTest, EscapeCancelsOnlyWhenAsked) {
  CProgressWnd wnd(&owner, L"t");
  wnd.GoModal();
  wnd.GetDlgItem(IDCANCEL)->SetFocus();
  ZkKeyDown(VK_ESCAPE);
  wnd.PeekAndPump(FALSE);
  ZkKeyUp(VK_ESCAPE);
  wnd.PeekAndPump(FALSE);
  EXPECT_FALSE(wnd.Cancelled());
  ZkKeyDown(VK_ESCAPE);
  wnd.PeekAndPump(TRUE);
  ZkKeyUp(VK_ESCAPE);
  EXPECT_TRUE(wnd.Cancelled());
}

TEST_F(ProgressWndTest, CloseBoxCancelsButKeepsTheWindow) {
  CProgressWnd wnd(&owner, L"t");
  wnd.GoModal();
  ZkClickCloseBox(wnd.GetSafeHwnd());
  wnd.PeekAndPump();
  EXPECT_TRUE(wnd.Cancelled());
  EXPECT_TRUE(wnd.GetSafeHwnd() != nullptr);
}

// Long work done while a progress window shows (a save, a picture) moves its
// bar and says how far it is; once the window is gone nothing is told to it.
TEST_F(ProgressWndTest, ShowsTheFiguresOfLongWork) {
  setenv("ZK_PROGRESS_DELAY", "0", 1);
  struct Case {
    int lo, hi;
    double share;
    int pos;
    const wchar_t* text;
  } cases[] = {{0, 100, 0.42, 42, L"saving a.dxf: 42%"}, {0, 200, 0.5, 100, L"saving a.dxf: 50%"}, {10, 20, 1.0, 20, L"saving a.dxf: 100%"}};
  for (const Case& c : cases) {
    CProgressWnd wnd(&owner, L"执行 Quennit...", FALSE);
    ASSERT_TRUE(wnd.GoModal(L"Progress", FALSE));
    wnd.SetRange(c.lo, c.hi, 1);
    {
      ZkProgress work(L"saving a.dxf", 0);
      work.Update(c.share);
      EXPECT_EQ(c.pos, wnd.GetPos()) << c.share;
      EXPECT_EQ(0, wnd.GetText().Find(c.text)) << CStringA(wnd.GetText()).GetString();
      wnd.DestroyWindow();
      work.Update(0.9);   // no window any more
    }
    EXPECT_EQ(nullptr, wnd.GetSafeHwnd());
  }
  unsetenv("ZK_PROGRESS_DELAY");
}
