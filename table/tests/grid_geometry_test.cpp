// Cell geometry, hit tests, scroll bars and scrolling.
#include <gtest/gtest.h>

#include "GridCtrl.h"
#include "grid_test_util.h"

namespace {

using grid_test::GridOnWindow;

// A grid that counts the scroll messages it gets.
class CScrollCountingGrid : public CGridCtrl {
 public:
  // Counted before the base handler runs, so a message that moves nothing still adds one.
  // EnsureVisible's single steps are measured this way.
  int hscrolls = 0, vscrolls = 0;
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    hscrolls++;
    CGridCtrl::OnHScroll(code, pos, bar);
  }
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    vscrolls++;
    CGridCtrl::OnVScroll(code, pos, bar);
  }
  DECLARE_MESSAGE_MAP()
};
// These entries are what bring the two scroll messages to the counting handlers, which are found
// through the map and not by virtual dispatch. Without them both counts would stay 0.
BEGIN_MESSAGE_MAP(CScrollCountingGrid, CGridCtrl)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

TEST(GridGeometry, TopLeftAndOrigins) {
  GridOnWindow w(20, 5, 1, 1);
  CGridCtrl& grid = *w.grid;
  w.Sizes(20, 50);
  EXPECT_TRUE(grid.GetTopleftNonFixedCell(TRUE) == CCellID(1, 1));
  ASSERT_TRUE(grid.IsVisibleVScroll());
  // Rows 1 to 3 cover scroll positions 0 to 59. Position 45 falls inside row 3, and a partly
  // scrolled row is passed over, so row 4 becomes the top-left one.
  grid.SetScrollPos32(SB_VERT, 45);
  EXPECT_EQ(45, grid.GetScrollPos32(SB_VERT));
  EXPECT_TRUE(grid.GetTopleftNonFixedCell() == CCellID(4, 1));

  CPoint p;
  // Row 2 lies above the top-left row, so its origin goes negative: the 20 of the heading less
  // rows 2 and 3 gives -20. Across, the heading column and column 1 give 100.
  ASSERT_TRUE(grid.GetCellOrigin(2, 2, &p));
  EXPECT_EQ(20 - 40, p.y);
  EXPECT_EQ(50 + 50, p.x);
  // The variant without merging refuses a cell scrolled off the top, where GetCellOrigin still
  // answers with a negative y.
  EXPECT_FALSE(grid.GetCellOriginNoMerge(2, 2, &p));
  ASSERT_TRUE(grid.GetCellOriginNoMerge(5, 2, &p));
  EXPECT_EQ(40, p.y);
  ASSERT_TRUE(grid.GetCellOrigin(0, 0, &p));
  EXPECT_EQ(0, p.x);
  EXPECT_EQ(0, p.y);
  EXPECT_FALSE(grid.GetCellOrigin(20, 0, &p));

  CRect r;
  ASSERT_TRUE(grid.GetCellRect(4, 1, r));
  // Right and bottom are inclusive: 50 + 50 - 1 = 99 and 20 + 20 - 1 = 39.
  EXPECT_EQ(CRect(50, 20, 99, 39), r);
  grid.MergeCells(2, 1, 5, 2);
  ASSERT_TRUE(grid.GetCellRect(2, 1, r));  // the master spans its block though scrolled out
  // Four rows from y = -20 end at -20 + 80 - 1 = 59, and two columns from x = 50 end at 149.
  EXPECT_EQ(CRect(50, -20, 149, 59), r);
  ASSERT_TRUE(grid.GetTextRect(4, 3, r));
  // The cell itself spans x 150 to 199; the text area loses one pixel on the left and one on the
  // right, and nothing in height.
  EXPECT_EQ(CRect(151, 20, 198, 39), r);
}

TEST(GridGeometry, CellFromPoint) {
  GridOnWindow w(30, 6, 1, 1);
  CGridCtrl& grid = *w.grid;
  w.Sizes(20, 50);
  grid.MergeCells(2, 2, 4, 4);  // B2:D4
  struct Case {
    int x, y;
    BOOL allowFixed;
    CCellID want;
  } cases[] = {
      {225, 85, TRUE, CCellID(2, 2)},   // inside D4
      {125, 45, TRUE, CCellID(2, 2)},   // B2 itself
      {75, 25, TRUE, CCellID(1, 1)},
      {10, 10, TRUE, CCellID(0, 0)},
      {10, 10, FALSE, CCellID(0, 0)},
      {-5, 25, TRUE, CCellID(1, -1)},
      {75, -1, TRUE, CCellID(-1, 1)},
      {1000, 25, TRUE, CCellID(1, -1)},
  };
  // The point (225, 85) falls in column 225 / 50 = 4 and row 85 / 20 = 4, and the merged block
  // answers with its master (2, 2). A point outside on one axis gets -1 for that axis alone.
  for (const Case& c : cases) {
    CCellID got = grid.GetCellFromPt(CPoint(c.x, c.y), c.allowFixed);
    EXPECT_TRUE(got == c.want) << c.x << "," << c.y << " got " << got.row << "," << got.col;
  }
  // With rows 1 and 2 scrolled off, row 2 would lie at y 0 to 19, under the heading. Refusing
  // fixed cells makes the hit test look through the heading, hence row 2 for y = 10.
  grid.SetScrollPos32(SB_VERT, 40);
  CCellID heading = grid.GetCellFromPt(CPoint(10, 10), FALSE);
  EXPECT_TRUE(heading == CCellID(2, 0)) << heading.row << "," << heading.col;
  // (3, 3) is inside the block but not its master, and still gets the whole block: 3 * 50 wide and
  // 3 * 20 high. An unmerged cell gets its own size.
  EXPECT_EQ(150, grid.GetMergeCellWidth(CCellID(3, 3)));
  EXPECT_EQ(60, grid.GetMergeCellHeight(CCellID(3, 3)));
  EXPECT_EQ(50, grid.GetMergeCellWidth(CCellID(1, 1)));
}

TEST(GridGeometry, BarDecisions) {
  // A body that fits leaves both bars hidden with maxima 0.
  GridOnWindow fits(3, 3, 1, 1, 400, 300);
  fits.Sizes(20, 50);
  EXPECT_FALSE(fits.grid->IsVisibleVScroll());
  EXPECT_FALSE(fits.grid->IsVisibleHScroll());
  SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
  fits.grid->GetScrollInfo(SB_VERT, &si, SIF_RANGE);
  EXPECT_EQ(0, si.nMax);
  fits.grid->GetScrollInfo(SB_HORZ, &si, SIF_RANGE);
  EXPECT_EQ(0, si.nMax);

  // Tall, and 390 wide: fits alone, not beside the vertical bar.
  GridOnWindow tall(30, 2, 1, 1, 400, 300);
  tall.Sizes(20, 50);
  // Must come after Sizes, which would put the column back to 50.
  tall.grid->SetColumnWidth(1, 340);
  EXPECT_TRUE(tall.grid->IsVisibleVScroll());
  EXPECT_TRUE(tall.grid->IsVisibleHScroll());
  tall.grid->GetScrollInfo(SB_VERT, &si, SIF_RANGE);
  // 30 rows of 20 less the heading leave 580 to scroll; the range includes its last position, so
  // the maximum is 579.
  EXPECT_EQ(600 - 20 - 1, si.nMax);

  // Wide only.
  GridOnWindow wide(3, 20, 1, 1, 400, 300);
  wide.Sizes(20, 50);
  EXPECT_FALSE(wide.grid->IsVisibleVScroll());
  EXPECT_TRUE(wide.grid->IsVisibleHScroll());
}

TEST(GridGeometry, ResizingRecomputesTheBars) {
  GridOnWindow w(6, 4, 1, 1, 400, 300);
  w.Sizes(20, 50);
  EXPECT_FALSE(w.grid->IsVisibleVScroll());
  // The cells need 200 by 120, so neither direction fits now. The resize alone has to bring the
  // bars up; the test asks for no recalculation.
  w.grid->MoveWindow(0, 0, 120, 80);
  EXPECT_TRUE(w.grid->IsVisibleVScroll());
  EXPECT_TRUE(w.grid->IsVisibleHScroll());
  w.grid->MoveWindow(0, 0, 400, 300);
  EXPECT_FALSE(w.grid->IsVisibleVScroll());
  EXPECT_FALSE(w.grid->IsVisibleHScroll());
}

TEST(GridGeometry, ScrollCodes) {
  GridOnWindow w(40, 3, 1, 1, 300, 220);
  CGridCtrl& grid = *w.grid;
  w.Sizes(20, 50);
  grid.SetRowHeight(2, 0);  // hidden rows after the first body row
  grid.SetRowHeight(3, 0);
  auto pos = [&] { return grid.GetScrollPos32(SB_VERT); };
  grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(20, pos());  // the top-left row's own height
  EXPECT_EQ(2, grid.GetTopleftNonFixedCell().row);
  // The top-left row is now row 2, of height 0. Stepping by that height would stick at 20, so the
  // step has to use row 4, the next shown one.
  grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(40, pos());
  grid.SendMessage(WM_VSCROLL, SB_LINEUP);  // the nearest shown row above
  EXPECT_EQ(20, pos());
  grid.SendMessage(WM_VSCROLL, SB_LINEUP);
  EXPECT_EQ(0, pos());
  grid.SendMessage(WM_VSCROLL, SB_LINEUP);
  EXPECT_EQ(0, pos());
  grid.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  CRect client;
  grid.GetClientRect(client);
  // A page is the client height without the heading row, read from the window because bars may
  // take part of it.
  EXPECT_EQ(client.Height() - 20, pos());
  grid.SendMessage(WM_VSCROLL, SB_PAGEUP);
  EXPECT_EQ(0, pos());
  grid.SendMessage(WM_VSCROLL, SB_BOTTOM);
  // Taken from the grid and not computed, then used to check that a further line down cannot pass
  // the end.
  int bottom = pos();
  EXPECT_GT(bottom, 0);
  grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(bottom, pos());
  grid.SendMessage(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(0, pos());
  grid.SendMessage(WM_VSCROLL, 99);
  EXPECT_EQ(0, pos());
}

TEST(GridGeometry, EnsureVisibleStepsOneLinePerColumn) {
  grid_test::NotifyOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"o", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr));
  CScrollCountingGrid grid;
  ASSERT_TRUE(grid.Create(CRect(0, 0, 400, 300), &owner, 9, WS_CHILD | WS_VISIBLE));
  grid.SetRowCount(40);
  grid.SetColumnCount(30);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  for (int c = 0; c < 30; c++) grid.SetColumnWidth(c, 50);
  for (int r = 0; r < 40; r++) grid.SetRowHeight(r, 20);
  // Taken before any scrolling: its last column gives the least number of steps needed to reach
  // column 20.
  CCellRange visible = grid.GetVisibleNonFixedCellRange();
  grid.EnsureVisible(1, 20);
  CRect client, cell;
  grid.GetClientRect(client);
  ASSERT_TRUE(grid.GetCellRect(1, 20, cell));
  EXPECT_LE(cell.right, client.right);
  // One column less of scrolling would leave the cell cut off, so EnsureVisible stopped at the
  // first position that shows it whole.
  EXPECT_GT(cell.right + 50, client.right);
  // The view began at column 1 and each message moves it one column, so the message count equals
  // the columns passed.
  EXPECT_EQ(grid.GetTopleftNonFixedCell().col - 1, grid.hscrolls);
  EXPECT_GE(grid.hscrolls, 20 - visible.maxCol);
  EXPECT_EQ(0, grid.vscrolls);
  EXPECT_TRUE(grid.IsCellVisible(1, 20));
  EXPECT_FALSE(grid.IsCellVisible(1, 1));
  grid.EnsureVisible(1, 1);
  EXPECT_TRUE(grid.IsCellVisible(1, 1));
  grid.EnsureVisible(35, 1);
  EXPECT_TRUE(grid.IsCellVisible(35, 1));
  EXPECT_GT(grid.vscrolls, 0);
  CCellRange whole = grid.GetUnobstructedNonFixedCellRange();
  CCellRange part = grid.GetVisibleNonFixedCellRange();
  // The unobstructed range may leave out a last row that is cut by the edge, so it can end earlier
  // than the visible range but not later.
  EXPECT_LE(whole.maxRow, part.maxRow);
  grid.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace
