// Counts, insertion and deletion of rows and columns, with merged blocks and
// the focus.
#include <gtest/gtest.h>

#include "GridCtrl.h"
#include "grid_test_util.h"

namespace {

using grid_test::GridOnWindow;

// Every cell of the range is hidden, the top-left holds the range and the
// others point to it; nothing else is merged.
void ExpectOnlyBlock(CGridCtrl& grid, const CCellRange& block) {
  for (int r = 0; r < grid.GetRowCount(); r++)
    for (int c = 0; c < grid.GetColumnCount(); c++) {
      CGridCellBase* cell = grid.GetCell(r, c);
      // A failing ASSERT leaves only this helper; the calling test carries on.
      ASSERT_NE(nullptr, cell);
      // An invalid block, such as a default CCellRange, makes this false for every cell, so the
      // same walk then proves that no merge is left at all.
      bool inside = block.IsValid() && block.InRange(r, c);
      EXPECT_EQ(!inside, cell->IsShow()) << r << "," << c;
      if (inside && r == block.minRow && c == block.minCol) {
        EXPECT_TRUE(cell->GetMergeRange() == block) << r << "," << c;
        EXPECT_FALSE(cell->IsMergeWithOthers());
      } else if (inside) {
        EXPECT_TRUE(cell->GetMergeCellID() == block.GetTopLeft()) << r << "," << c;
        EXPECT_FALSE(cell->IsMerged());
      } else {
        EXPECT_FALSE(cell->IsMerged()) << r << "," << c;
        EXPECT_FALSE(cell->IsMergeWithOthers()) << r << "," << c;
      }
    }
}

TEST(GridRows, CountEdges) {
  CGridCtrl grid(3, 3, 1, 1);
  // Asking for more fixed rows than the grid has makes the grid grow, here from 3 rows to 5.
  EXPECT_TRUE(grid.SetFixedRowCount(5));
  EXPECT_EQ(5, grid.GetRowCount());
  EXPECT_EQ(5, grid.GetFixedRowCount());
  for (int c = 0; c < 3; c++) EXPECT_TRUE(grid.GetItemState(4, c) & GVIS_FIXEDROW);
  EXPECT_TRUE(grid.SetFixedRowCount(1));
  // Row 3 is no longer a fixed row, but its cell in column 0 still lies in the fixed column and
  // keeps part of the masked bits, while the cell beside it has none left.
  EXPECT_EQ(0x50u, grid.GetItemState(3, 0) & 0x70u);
  EXPECT_EQ(0u, grid.GetItemState(3, 1) & 0x70u);

  grid.SetFocusCell(2, 2);
  EXPECT_TRUE(grid.SetRowCount(0));
  // The fixed count cannot exceed the row count, so it falls from 1 to 0 with it, and the focus is
  // lost along with its cell.
  EXPECT_EQ(0, grid.GetFixedRowCount());
  EXPECT_FALSE(grid.GetFocusCell().IsValid());
  EXPECT_EQ(nullptr, grid.GetCell(0, 0));

  CGridCtrl widen(2, 2);
  widen.SetColumnWidth(0, 111);
  widen.SetColumnWidth(1, 222);
  EXPECT_TRUE(widen.SetColumnCount(4));
  EXPECT_EQ(widen.GetDefaultCell(FALSE, TRUE)->GetFormat(), widen.GetCell(0, 3)->GetFormat());
  // Added columns take both their format and their width from the default cell for fixed columns.
  CGridDefaultCell* fixedCol = (CGridDefaultCell*)widen.GetDefaultCell(FALSE, TRUE);
  EXPECT_EQ(fixedCol->GetWidth(), widen.GetColumnWidth(2, 1));
  EXPECT_EQ(fixedCol->GetWidth(), widen.GetColumnWidth(3, 1));
  EXPECT_TRUE(widen.SetColumnCount(1));
  EXPECT_EQ(nullptr, widen.GetCell(0, 1));
  // Shrinking removes columns from the right and leaves the width of the remaining one alone.
  EXPECT_EQ(111, widen.GetColumnWidth(0, 1));
}

TEST(GridRows, InsertRowRefusalsAndHeights) {
  GridOnWindow w(4, 3, 1, 1);
  CGridCtrl& grid = *w.grid;
  // Row 0 is fixed, so nothing may be inserted before it. With 4 rows, index 5 is out of range
  // too, whereas 4 equals the count and appends.
  EXPECT_EQ(-1, grid.InsertRow(L"x", 0));
  EXPECT_EQ(-1, grid.InsertRow(L"x", 5));
  EXPECT_EQ(4, grid.GetRowCount());
  // Cleared so that the next insertion has to set the flag itself.
  grid.SetModified(FALSE);
  EXPECT_EQ(4, grid.InsertRow(L"", 4));
  EXPECT_EQ(5, grid.GetRowCount());
  EXPECT_TRUE(grid.GetModified());
  CGridDefaultCell* fixedRow = (CGridDefaultCell*)grid.GetDefaultCell(TRUE, FALSE);
  EXPECT_EQ(fixedRow->GetHeight(), grid.GetRowHeight(4, 1));
  EXPECT_EQ(2, grid.InsertRow(L"Heading", 2));
  EXPECT_STREQ(L"Heading", (LPCTSTR)grid.GetItemText(2, 0));
  // A row with a heading is as high as its text, while the row inserted above with an empty one
  // got the default height.
  EXPECT_EQ(grid.GetTextExtent(2, 0, L"Heading").cy, grid.GetRowHeight(2, 1));
  EXPECT_EQ(6, grid.InsertRow(L"end"));
  EXPECT_EQ(7, grid.GetRowCount());
  EXPECT_NE(nullptr, grid.GetCell(6, 2));
}

TEST(GridRows, InsertRowMovesBlocks) {
  // The block covers rows 2 to 4. A row inserted before 3 falls inside and stretches it to 2-5;
  // before 2 it pushes the block down to 3-5; before 5 or 6, or appended with -1, it leaves the
  // block alone.
  struct Case {
    int before;
    CCellRange after;
  } cases[] = {{3, CCellRange(2, 1, 5, 2)}, {2, CCellRange(3, 1, 5, 2)}, {-1, CCellRange(2, 1, 4, 2)},
               {6, CCellRange(2, 1, 4, 2)}, {5, CCellRange(2, 1, 4, 2)}};
  for (const Case& c : cases) {
    CGridCtrl grid(6, 4, 1, 1);
    grid.MergeCells(2, 1, 4, 2);
    ASSERT_NE(-1, grid.InsertRow(L"", c.before));
    // The helper reports only cell positions, so the trace tells which case failed.
    SCOPED_TRACE(c.before);
    ExpectOnlyBlock(grid, c.after);
  }
}

TEST(GridRows, InsertColumnMovesBlocks) {
  CGridCtrl grid(4, 6, 1, 1);
  grid.MergeCells(1, 2, 2, 4);
  // Column 3 lies inside the block over columns 2 to 4, so the block widens to 2-5 and the new
  // cells in rows 1 and 2 must join it.
  EXPECT_EQ(3, grid.InsertColumn(L"new", DT_LEFT, 3));
  EXPECT_EQ(7, grid.GetColumnCount());
  ExpectOnlyBlock(grid, CCellRange(1, 2, 2, 5));
  EXPECT_STREQ(L"new", (LPCTSTR)grid.GetItemText(0, 3));
  for (int r = 0; r < 4; r++) EXPECT_EQ((UINT)DT_LEFT, grid.GetItemFormat(r, 3));
  EXPECT_EQ(-1, grid.InsertColumn(L"x", DT_LEFT, 0));
}

TEST(GridRows, DeleteRowShrinksBlocks) {
  // Deleting any of the block's own rows 2 to 4 leaves 2-3; for row 2 the top-left cell itself
  // goes, so another cell must take over the range. Deleting row 1 moves the block up to 1-3, and
  // row 5 does not touch it.
  struct Case {
    int row;
    CCellRange after;
  } cases[] = {{3, CCellRange(2, 1, 3, 2)}, {2, CCellRange(2, 1, 3, 2)}, {4, CCellRange(2, 1, 3, 2)},
               {1, CCellRange(1, 1, 3, 2)}, {5, CCellRange(2, 1, 4, 2)}};
  for (const Case& c : cases) {
    CGridCtrl grid(6, 4, 1, 1);
    grid.MergeCells(2, 1, 4, 2);
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(grid.DeleteRow(c.row));
    ExpectOnlyBlock(grid, c.after);
  }
  // A block reduced to one cell is gone.
  CGridCtrl grid(5, 4, 1, 1);
  grid.MergeCells(2, 1, 3, 1);
  ASSERT_TRUE(grid.DeleteRow(3));
  ExpectOnlyBlock(grid, CCellRange());
  // The deletion above left 4 rows, so the last valid index is now 3.
  EXPECT_FALSE(grid.DeleteRow(4));
  EXPECT_FALSE(grid.DeleteRow(-1));
}

TEST(GridRows, DeleteColumnShrinksBlocks) {
  CGridCtrl grid(4, 6, 1, 1);
  grid.MergeCells(1, 2, 2, 4);
  ASSERT_TRUE(grid.DeleteColumn(3));
  EXPECT_EQ(5, grid.GetColumnCount());
  ExpectOnlyBlock(grid, CCellRange(1, 2, 2, 3));
  // The deletions build on each other: columns 2-4 became 2-3 by losing one inside, and now move
  // to 1-2 and then 0-1 as columns to their left go. Removing column 0 also uses up the only fixed
  // column.
  ASSERT_TRUE(grid.DeleteColumn(1));
  ExpectOnlyBlock(grid, CCellRange(1, 1, 2, 2));
  ASSERT_TRUE(grid.DeleteColumn(0));
  EXPECT_EQ(0, grid.GetFixedColumnCount());
  ExpectOnlyBlock(grid, CCellRange(1, 0, 2, 1));
}

TEST(GridRows, FocusFollowsDeletionAndInsertion) {
  CGridCtrl grid(6, 4, 1, 1);
  grid.SetFocusCell(3, 2);
  // Deleting a row above the focus moves it from row 3 to row 2, so it stays on the same cell;
  // deleting the focused row itself clears it. The columns below follow the same rule.
  grid.DeleteRow(1);
  EXPECT_TRUE(grid.GetFocusCell() == CCellID(2, 2));
  grid.DeleteRow(2);
  EXPECT_TRUE(grid.GetFocusCell() == CCellID(-1, -1));
  grid.SetFocusCell(2, 3);
  grid.DeleteColumn(1);
  EXPECT_TRUE(grid.GetFocusCell() == CCellID(2, 2));
  grid.DeleteColumn(2);
  EXPECT_FALSE(grid.GetFocusCell().IsValid());
}

TEST(GridRows, DeleteEverything) {
  CGridCtrl grid(7, 3, 2, 1);
  // Only the two fixed rows remain; DeleteAllItems then takes these and the columns as well.
  EXPECT_TRUE(grid.DeleteNonFixedRows());
  EXPECT_EQ(2, grid.GetRowCount());
  grid.SetFocusCell(1, 1);
  // Cleared so that the final check shows DeleteAllItems setting the flag, not the row deletion
  // before it.
  grid.SetModified(FALSE);
  EXPECT_TRUE(grid.DeleteAllItems());
  EXPECT_EQ(0, grid.GetRowCount());
  EXPECT_EQ(0, grid.GetColumnCount());
  EXPECT_EQ(0, grid.GetFixedRowCount());
  EXPECT_EQ(0, grid.GetFixedColumnCount());
  EXPECT_FALSE(grid.GetFocusCell().IsValid());
  EXPECT_TRUE(grid.GetModified());
}

}  // namespace
