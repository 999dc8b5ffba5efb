// The status bar's panes and the process-wide wait cursor.
#include <gtest/gtest.h>

#include <afxext.h>

namespace {

// Checks a status bar whose panes come from an array of indicator ids, and a wait cursor that is
// counted for the whole process. Pane calls work by index and fail once the index is outside the
// array. Wait cursor calls nest: each begin adds one to the count, and the earlier cursor returns
// when it reaches 0.
TEST(StatusBar, PanesFromIndicatorsTakeTexts) {
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AFX_WND, L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, 0));
  CStatusBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  EXPECT_NE(bar.GetSafeHwnd(), nullptr);
  EXPECT_EQ(bar.GetDlgCtrlID(), (int)AFX_IDW_STATUS_BAR);
  EXPECT_EQ(bar.GetBarStyle(), (DWORD)CBRS_BOTTOM);
  EXPECT_TRUE(bar.GetStyle() & WS_CHILD);
  // No pane before the indicators are set.
  EXPECT_FALSE(bar.SetPaneText(0, L"x"));
  const UINT ids[] = {ID_SEPARATOR, 1234, ID_SEPARATOR};
  ASSERT_TRUE(bar.SetIndicators(ids, 3));
  EXPECT_EQ(bar.GetCount(), 3);
  // The index is the id's place in the array, so 1234 gives 1 and an unknown id gives -1.
  EXPECT_EQ(bar.CommandToIndex(1234), 1);
  EXPECT_EQ(bar.CommandToIndex(99), -1);
  EXPECT_EQ(bar.GetItemID(1), 1234u);
  EXPECT_TRUE(bar.SetPaneText(2, L"编译成功！"));
  EXPECT_EQ(bar.GetPaneText(2), CString(L"编译成功！"));
  CString text;
  bar.GetPaneText(2, text);
  EXPECT_EQ(text, CString(L"编译成功！"));
  EXPECT_FALSE(bar.SetPaneText(3, L"x"));
  EXPECT_FALSE(bar.SetPaneText(-1, L"x"));
  EXPECT_EQ(bar.GetPaneText(7), CString());
  EXPECT_TRUE(bar.SetPaneText(2, nullptr));
  EXPECT_EQ(bar.GetPaneText(2), CString());
  frame.DestroyWindow();
}

TEST(WaitCursor, NestsAndRestoresTheCursorShownBefore) {
  HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
  ::SetCursor(arrow);
  // The count is shared by the process, so a begin left open elsewhere would spoil the numbers
  // below.
  ASSERT_EQ(ZkWaitCursorCount(), 0);
  {
    CWaitCursor outer;
    EXPECT_EQ(::GetCursor(), wait);
    CCmdTarget target;
    target.BeginWaitCursor();
    EXPECT_EQ(ZkWaitCursorCount(), 2);
    ::SetCursor(arrow);  // a dialog changed it
    // Restore shows the wait cursor again without changing the count.
    outer.Restore();
    EXPECT_EQ(::GetCursor(), wait);
    target.EndWaitCursor();
    // The count is still 1 because outer is alive; the arrow returns only when its destructor
    // runs.
    EXPECT_EQ(::GetCursor(), wait);
  }
  EXPECT_EQ(ZkWaitCursorCount(), 0);
  EXPECT_EQ(::GetCursor(), arrow);
  // An end without a begin leaves the count at 0.
  ZkDoWaitCursor(-1);
  EXPECT_EQ(ZkWaitCursorCount(), 0);
  EXPECT_EQ(::GetCursor(), arrow);
}

}  // namespace
