// Check cells: their box, text rectangle and extent, clicks through the
// window layer's mouse input, and the linked modes.
#include <gtest/gtest.h>

#include <wndmetrics.h>

#include "GridCellCheck.h"
#include "GridCtrl.h"
#include "IntArray.h"
#include "grid_test_util.h"

namespace {

using grid_test::GridOnWindow;

// 7 x 4 cells, one heading row (20 px) and column (60 px): cell (r, c) spans
// x 60c..60c+59, y 20r..20r+19.
struct CheckGrid : GridOnWindow {
  CheckGrid() : GridOnWindow(7, 4, 1, 1) {
    Sizes(20, 60);
    ZkResetInput();
    for (int r = 1; r < 7; r++) EXPECT_TRUE(grid->SetCellType(r, 1, 3));
    grid->SetCellType(3, 2, 3);
    grid->UpdateWindow();
  }
  ~CheckGrid() { ZkResetInput(); }
  CGridCellCheck* Check(int r, int c) { return dynamic_cast<CGridCellCheck*>(grid->GetCell(r, c)); }
  int EndEdits() {
    int n = 0;
    for (auto& x : owner.notices) n += x.code == GVN_ENDLABELEDIT ? 1 : 0;
    return n;
  }
};

TEST(GridCheck, TextStartsRightOfTheBoxAndTheExtentGrowsByIt) {
  CGridCtrl grid(3, 3, 1, 1);
  grid.SetDefCellMargin(4);
  ASSERT_TRUE(grid.SetCellType(1, 1, 3));
  ASSERT_EQ(3, grid.GetCellType(1, 1));
  CGridCellCheck* check = dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 1));
  ASSERT_NE(nullptr, check);
  ASSERT_EQ(17, ::GetSystemMetrics(SM_CXHSCROLL));
  CGridCell plain;
  plain.SetGrid(&grid);
  check->SetText(L"abc");
  plain.SetText(L"abc");
  CRect base(10, 10, 200, 30), text(base), plainText(base);
  ASSERT_TRUE(check->GetTextRect(text));
  ASSERT_TRUE(plain.GetTextRect(plainText));
  EXPECT_EQ(plainText.left + 25, text.left);
  EXPECT_EQ(plainText.right, text.right);
  // never past the right edge
  CRect narrow(10, 10, 20, 30);
  ASSERT_TRUE(check->GetTextRect(narrow));
  EXPECT_EQ(narrow.right, narrow.left);
  CSize a = check->GetCellExtent(NULL), b = plain.GetCellExtent(NULL);
  EXPECT_EQ(b.cx + 25, a.cx);
  EXPECT_EQ(b.cy + 25, a.cy);
  // never drawn: SetCheck only stores
  EXPECT_EQ(0, check->SetCheck(5));
  EXPECT_EQ(5, check->GetCheck());
}

TEST(GridCheck, AClickOnTheBoxTogglesAndNotifiesOnceAClickBesideItDoesNothing) {
  // the virtual clock keeps presses apart: no double clicks
  ZkSetClockOverride(133000000000000000ULL, 1000000ULL);
  CheckGrid g;
  // a press on the focus cell of an editable grid edits its text instead
  g.grid->SetEditable(FALSE);
  HWND h = g.grid->GetSafeHwnd();
  // the box of (2, 1) spans x 63..79, y 41..57
  struct Step {
    int x, y;
    int check, notices;
  } steps[] = {{70, 48, 1, 1}, {110, 48, 1, 1}, {75, 52, 0, 2}, {82, 48, 0, 2}, {78, 50, 1, 3}};
  for (const auto& s : steps) {
    ZkClick(h, s.x, s.y);
    ZkPumpMessages();
    g.grid->UpdateWindow();
    EXPECT_EQ(s.check, g.Check(2, 1)->GetCheck()) << s.x << "," << s.y;
    EXPECT_EQ(s.notices, g.EndEdits()) << s.x << "," << s.y;
  }
  EXPECT_EQ(L"", g.grid->GetItemText(2, 1));  // the text never follows the check
  ZkClearClockOverride();
  // the box's edges, relative to the cell: 3..19 by 1..17
  struct Edge {
    CPoint at;
    bool inside;
  } edges[] = {{{3, 1}, true}, {{19, 17}, true}, {{2, 5}, false}, {{20, 5}, false}, {{10, 18}, false}};
  for (const auto& e : edges) {
    int before = g.Check(2, 1)->GetCheck();
    g.Check(2, 1)->OnClick(e.at);
    EXPECT_EQ(e.inside, before != g.Check(2, 1)->GetCheck()) << e.at.x << "," << e.at.y;
  }
}

TEST(GridCheck, LinkedModesSetTheSelectedRowsOrColumnsWithOneNotification) {
  CheckGrid g;
  g.grid->SetItemText(2, 2, L"plain");
  CGridCellCheck* c = g.Check(2, 1);
  c->m_nLinkMode = 1;
  CIntArray rows;
  rows.Add(2);
  rows.Add(5);
  g.grid->SetSelectRows(rows);
  g.grid->SetFocusCell(2, 1);
  c->OnClick(CPoint(8, 8));
  for (int r = 1; r < 7; r++) EXPECT_EQ(r == 2 || r == 5 ? 1 : 0, g.Check(r, 1)->GetCheck()) << r;
  EXPECT_EQ(1, g.EndEdits());
  EXPECT_EQ(GVN_ENDLABELEDIT, g.owner.notices.back().code);
  EXPECT_EQ(2, g.owner.notices.back().row);
  EXPECT_EQ(1, g.owner.notices.back().col);

  // mode 2 over columns 1 to 3 of row 3: the plain cell in column 3 stays
  CGridCellCheck* d = g.Check(3, 1);
  d->m_nLinkMode = 2;
  g.grid->SetSelectedRange(1, 1, 1, 3);
  g.grid->SetFocusCell(3, 1);
  d->OnClick(CPoint(8, 8));
  EXPECT_EQ(1, g.Check(3, 1)->GetCheck());
  EXPECT_EQ(1, g.Check(3, 2)->GetCheck());
  EXPECT_EQ(L"", g.grid->GetItemText(3, 3));
  EXPECT_EQ(2, g.EndEdits());
}

TEST(GridCheck, CopiesKeepTheStateAndTheCellTypeChangesKeepTheText) {
  CGridCtrl grid(3, 3, 1, 1);
  grid.SetItemText(1, 1, L"keep");
  ASSERT_TRUE(grid.SetCellType(1, 1, 3));
  EXPECT_EQ(L"keep", grid.GetItemText(1, 1));
  CGridCellCheck* a = dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 1));
  a->SetCheck(1);
  a->m_nLinkMode = 2;
  CGridCellCheck b;
  b = *static_cast<CGridCellBase*>(a);
  EXPECT_EQ(1, b.GetCheck());
  EXPECT_EQ(2, b.m_nLinkMode);
  EXPECT_EQ(L"keep", CString(b.GetText()));
}

}  // namespace
