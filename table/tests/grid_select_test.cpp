// Merged blocks, the focus cell and the selection.
#include <gtest/gtest.h>

#include "GridCtrl.h"
#include "grid_test_util.h"

namespace {

// Exposes the kept selection that a Ctrl-click fills.
class CKeptSelectionGrid : public CGridCtrl {
 public:
  using CGridCtrl::CGridCtrl;
  // Writes straight into the kept map under the same key the grid builds, so a test can set up a
  // Ctrl-click's result without any mouse input.
  void Keep(int row, int col) { m_mapPrevSelected[SelectionKey(row, col)] = CCellID(row, col); }
  // Sets the cell from which OnSelecting stretches its range, in place of a mouse press.
  void Anchor(int row, int col) { m_idSelectStart = CCellID(row, col); }
};

// Asks the grid about each cell, headings included, so that GetSelectedCount can be checked
// against a separate count.
int Selected(CGridCtrl& grid) {
  int n = 0;
  for (int r = 0; r < grid.GetRowCount(); r++)
    for (int c = 0; c < grid.GetColumnCount(); c++) n += grid.IsCellSelected(r, c) ? 1 : 0;
  return n;
}

TEST(GridMerge, MergeAndUnmerge) {
  CGridCtrl grid(6, 6, 1, 1);
  // The text goes in before the merge: it must stay readable while the cell is covered and after
  // the block is gone.
  grid.SetItemText(3, 3, L"covered");
  grid.MergeCells(2, 2, 4, 4);
  EXPECT_TRUE(grid.GetCell(2, 2)->IsMerged());
  EXPECT_TRUE(grid.GetMergeCellID(CCellID(4, 4)) == CCellID(2, 2));
  // (9, 9) lies outside the 6 x 6 grid, and such an id comes back unchanged.
  EXPECT_TRUE(grid.GetMergeCellID(CCellID(9, 9)) == CCellID(9, 9));
  EXPECT_STREQ(L"covered", (LPCTSTR)grid.GetItemText(3, 3));

  grid.UnMergeCells(4, 4, 4, 4);  // detaches D4 alone
  EXPECT_TRUE(grid.GetCell(4, 4)->IsShow());
  EXPECT_FALSE(grid.GetCell(4, 4)->IsMergeWithOthers());
  EXPECT_TRUE(grid.GetCell(3, 3)->IsMergeWithOthers());
  EXPECT_TRUE(grid.GetCell(2, 2)->IsMerged());

  grid.UnMergeCells(2, 2, 2, 2);  // the master takes its whole block along
  // The loop also passes (4, 4), which left the block earlier and must still be a plain visible
  // cell.
  for (int r = 2; r <= 4; r++)
    for (int c = 2; c <= 4; c++) {
      EXPECT_TRUE(grid.GetCell(r, c)->IsShow());
      EXPECT_FALSE(grid.GetCell(r, c)->IsMergeWithOthers());
    }
  EXPECT_STREQ(L"covered", (LPCTSTR)grid.GetItemText(3, 3));

  // A one-cell range changes nothing.
  grid.MergeCells(3, 3, 3, 3);
  EXPECT_TRUE(grid.GetCell(3, 3)->IsShow());
  // MergeSelectedCells takes its range from the selection, so the single cell is selected first.
  grid.SetSelectedRange(3, 3, 3, 3);
  grid.MergeSelectedCells();
  EXPECT_TRUE(grid.GetCell(3, 3)->IsShow());
  EXPECT_FALSE(grid.GetCell(3, 3)->IsMerged());
}

TEST(GridMerge, MergingOverABlockDissolvesItFirst) {
  CGridCtrl grid(6, 6, 1, 1);
  grid.MergeCells(2, 2, 3, 3);  // B2:C3
  grid.MergeCells(1, 1, 2, 2);  // A1:B2 over it
  EXPECT_TRUE(grid.GetCell(1, 1)->GetMergeRange() == CCellRange(1, 1, 2, 2));
  // B2 was the master of the old block. It has to lose its own range and point to A1, or it would
  // be master and covered cell at once.
  CGridCellBase* b2 = grid.GetCell(2, 2);
  EXPECT_FALSE(b2->IsMerged());
  EXPECT_TRUE(b2->GetMergeCellID() == CCellID(1, 1));
  // These three cells belonged to the old block but lie outside the new one. If the old block were
  // not dissolved, they would stay hidden behind a master that no longer has a block.
  for (auto rc : {CCellID(2, 3), CCellID(3, 2), CCellID(3, 3)}) {
    EXPECT_TRUE(grid.GetCell(rc)->IsShow()) << rc.row << "," << rc.col;
    EXPECT_FALSE(grid.GetCell(rc)->IsMergeWithOthers()) << rc.row << "," << rc.col;
  }
}

TEST(GridMerge, GrowingOverBlocks) {
  CGridCtrl grid(6, 6);
  grid.MergeCells(2, 2, 4, 4);
  CCellRange holdsC3(3, 3, 3, 3);
  grid.GetMergeCellBySelect(holdsC3);
  EXPECT_TRUE(holdsC3 == CCellRange(2, 2, 4, 4));
  // A range holding just the master is not widened, unlike the covered cell above, so a caller
  // cannot count on getting the whole block from it.
  CCellRange holdsMaster(2, 2, 2, 2);
  grid.GetMergeCellBySelect(holdsMaster);
  EXPECT_TRUE(holdsMaster == CCellRange(2, 2, 2, 2));

  CGridCtrl chain(5, 5);
  chain.MergeCells(1, 1, 1, 2);
  chain.MergeCells(2, 0, 2, 1);
  // The range holds (1, 2), covered by the block (1, 1)-(1, 2), so it grows to columns 1..2. Now
  // it holds (2, 1), covered by (2, 0)-(2, 1), and grows to column 0. The check against blocks
  // must therefore go on with the widened range.
  CCellRange r(1, 2, 2, 2);
  chain.GetMergeCellBySelect(r);  // pulls the first block, whose column reaches the second
  EXPECT_TRUE(r == CCellRange(1, 0, 2, 2));

  chain.SetSelectedRange(1, 2, 1, 2);
  EXPECT_TRUE(chain.GetSelectedCellRange() == CCellRange(1, 1, 1, 2));
}

TEST(GridSelection, RangeFocusAndReading) {
  CGridCtrl grid(8, 8, 1, 1);
  // With nothing selected, all four bounds are -1.
  EXPECT_TRUE(grid.GetSelectedCellRange() == CCellRange(-1, -1, -1, -1));
  grid.SetSelectedRange(2, 2, 4, 4, FALSE, TRUE);
  EXPECT_EQ(9, grid.GetSelectedCount());
  EXPECT_EQ(9, Selected(grid));
  // Selecting a range also moves the focus, here to its bottom right corner.
  EXPECT_TRUE(grid.GetFocusCell() == CCellID(4, 4));
  EXPECT_TRUE(grid.GetSelectedCellRange() == CCellRange(2, 2, 4, 4));
  EXPECT_TRUE(grid.GetCellRange() == CCellRange(0, 0, 7, 7));

  // The new range replaces the old one: 3 cells, not 9 + 3.
  grid.SetSelectedRange(3, 5, 5, 5, FALSE, TRUE);
  EXPECT_EQ(3, grid.GetSelectedCount());
  CIntArray cols, rows;
  // The result has one entry for each selected cell, not for each distinct column, so three cells
  // in column 5 give 5, 5, 5.
  grid.GetSelectCols(cols);
  ASSERT_EQ(3, cols.GetSize());
  for (int i = 0; i < 3; i++) EXPECT_EQ(5, cols[i]);
  grid.GetSelectRows(rows);
  ASSERT_EQ(3, rows.GetSize());
  EXPECT_EQ(3, rows[0]);
  EXPECT_EQ(5, rows[2]);

  // Heading bounds move to the body.
  grid.SetSelectedRange(0, 0, 1, 1, FALSE, TRUE);
  // With one heading row and one heading column, (0, 0)-(1, 1) shrinks to the single body cell (1,
  // 1).
  EXPECT_EQ(1, grid.GetSelectedCount());
  EXPECT_TRUE(grid.IsCellSelected(1, 1));

  CIntArray pick;
  pick.Add(2);
  pick.Add(6);
  // Whole rows are taken here: 2 rows of 8 columns make 16 cells.
  grid.SetSelectRows(pick);
  EXPECT_EQ(16, grid.GetSelectedCount());
  EXPECT_TRUE(grid.IsCellSelected(6, 0));  // the heading column too

  grid.ResetSelectedRange();
  EXPECT_EQ(0, grid.GetSelectedCount());
  EXPECT_EQ(0, Selected(grid));

  grid.EnableSelection(FALSE);
  grid.SetSelectedRange(2, 2, 3, 3);
  EXPECT_EQ(0, grid.GetSelectedCount());
}

TEST(GridSelection, FocusRules) {
  CGridCtrl grid(8, 8, 1, 1);
  grid.SetFocusCell(3, 3);
  // An invalid cell leaves the focus where it is, and the call returns the current one.
  EXPECT_TRUE(grid.SetFocusCell(-1, -1) == CCellID(3, 3));
  EXPECT_TRUE(grid.GetFocusCell() == CCellID(3, 3));
  EXPECT_TRUE(grid.GetItemState(3, 3) & GVIS_FOCUSED);
  // Row 0 is a heading, so the focus goes to row 1 of the same column, and the old cell loses its
  // focus flag.
  grid.SetFocusCell(0, 5);
  EXPECT_TRUE(grid.GetFocusCell() == CCellID(1, 5));
  EXPECT_FALSE(grid.GetItemState(3, 3) & GVIS_FOCUSED);
  grid.MergeCells(4, 4, 5, 6);
  // (5, 6) is covered, so the focus goes to the master of its block.
  grid.SetFocusCell(5, 6);
  EXPECT_TRUE(grid.GetFocusCell() == CCellID(4, 4));
  EXPECT_TRUE(grid.IsCellEditable(4, 4));
  grid.SetItemState(2, 2, GVIS_READONLY);
  EXPECT_FALSE(grid.IsCellEditable(2, 2));
  grid.SetEditable(FALSE);
  EXPECT_FALSE(grid.IsCellEditable(4, 4));
}

TEST(GridSelection, SelectingOperations) {
  CKeptSelectionGrid grid(6, 5, 1, 1);
  grid.SelectAllCells();
  // One heading row and column leave a body of 5 rows by 4 columns, 20 cells.
  EXPECT_EQ(20, grid.GetSelectedCount());
  grid.ResetSelectedRange();
  grid.Anchor(2, 2);
  // Mode 3 selects whole rows from the anchor's row to the given one, across the body columns
  // without the heading column.
  grid.SetMouseMode(3);
  grid.OnSelecting(CCellID(3, 2));
  EXPECT_TRUE(grid.IsCellSelected(3, 4));
  EXPECT_FALSE(grid.IsCellSelected(3, 0));
  grid.SelectRows(CCellID(0, 2));  // a heading row: nothing
  grid.SetMouseMode(2);
  grid.ResetSelectedRange();
  // The anchor is still in column 2, yet single-column selection takes column 3 alone: body rows
  // 1..5, 5 cells.
  grid.SetSingleColSelection(TRUE);
  grid.OnSelecting(CCellID(2, 3));
  EXPECT_EQ(5, grid.GetSelectedCount());
  EXPECT_TRUE(grid.IsCellSelected(5, 3));
  grid.SetMouseMode(9);
  grid.ResetSelectedRange();
  grid.OnSelecting(CCellID(2, 3));
  EXPECT_EQ(0, grid.GetSelectedCount());
}

TEST(GridSelection, CtrlKeptCellsStaySelected) {
  CKeptSelectionGrid grid(8, 8, 1, 1);
  grid.SetSelectedRange(1, 1, 1, 1);
  grid.Keep(1, 1);
  grid.SetSelectedRange(4, 4, 5, 5);
  // Four cells of the new range plus the kept (1, 1).
  EXPECT_EQ(5, grid.GetSelectedCount());
  EXPECT_TRUE(grid.IsCellSelected(1, 1));
  // The reset must empty the kept cells too, or (1, 1) would come back with the next range.
  grid.ResetSelectedRange();
  grid.SetSelectedRange(4, 4, 4, 4);
  EXPECT_FALSE(grid.IsCellSelected(1, 1));
}

TEST(GridSelection, VirtualGridKeysBeyondSixteenBits) {
  CGridCtrl grid;
  grid.SetVirtualMode(TRUE);
  grid.SetRowCount(70000);
  grid.SetColumnCount(3);
  grid.SetItemState(1, 1, GVIS_SELECTED);
  // 65537 is 65536 + 1, so a key holding only 16 bits of the row would confuse this cell with (1,
  // 1) and the count would be 1.
  grid.SetItemState(65537, 1, GVIS_SELECTED);
  EXPECT_EQ(2, grid.GetSelectedCount());
  EXPECT_TRUE(grid.IsCellSelected(65537, 1));
  EXPECT_TRUE(grid.IsCellSelected(1, 1));
  EXPECT_FALSE(grid.IsCellSelected(65536, 1));
  // The range is the box around the selected cells; the rows between them are not selected.
  EXPECT_TRUE(grid.GetSelectedCellRange() == CCellRange(1, 1, 65537, 1));
}

TEST(GridSelection, NextItemDirectionsAndStates) {
  CGridCtrl grid(6, 6, 1, 1);
  // Each state is set on one body cell only, so a search has a single possible answer there.
  grid.SetItemState(2, 4, GVIS_SELECTED);
  grid.SetItemState(4, 2, GVIS_READONLY);
  grid.SetModified(TRUE, 5, 1);
  grid.SetItemState(3, 3, GVIS_DROPHILITED);
  // Flags join a direction with a state. The start cell itself is not a match: from (2, 4) the
  // selected (2, 4) is not found. GVNI_ALL goes on through whole later rows, so from (2, 4) it
  // reaches (4, 2), although column 2 lies left of 4.
  struct Case {
    int row, col, flags;
    CCellID want;
  } cases[] = {
      {0, 0, GVNI_ALL | GVNI_SELECTED, CCellID(2, 4)},
      {2, 4, GVNI_ALL | GVNI_SELECTED, CCellID(-1, -1)},
      {2, 4, GVNI_ALL | GVNI_READONLY, CCellID(4, 2)},
      {3, 3, GVNI_AREA | GVNI_READONLY, CCellID(-1, -1)},   // columns right of 3 only
      {3, 1, GVNI_AREA | GVNI_READONLY, CCellID(4, 2)},
      {5, 4, GVNI_ABOVE | GVNI_SELECTED, CCellID(2, 4)},
      {1, 4, GVNI_ABOVE | GVNI_SELECTED, CCellID(-1, -1)},
      {1, 4, GVNI_BELOW | GVNI_SELECTED, CCellID(2, 4)},
      {4, 5, GVNI_TOLEFT | GVNI_READONLY, CCellID(4, 2)},
      {5, 0, GVNI_TORIGHT | GVNI_MODIFIED, CCellID(5, 1)},
      {3, 0, GVNI_TORIGHT | GVNI_DROPHILITED, CCellID(3, 3)},
      {1, 0, GVNI_BELOW | GVNI_FIXED, CCellID(2, 0)},
      {0, 0, GVNI_SELECTED, CCellID(-1, -1)},                // no direction
      {0, 0, GVNI_ALL, CCellID(-1, -1)},                     // no state
  };
  for (const Case& c : cases) {
    CCellID start(c.row, c.col);
    CCellID got = grid.GetNextItem(start, c.flags);
    EXPECT_TRUE(got == c.want) << c.row << "," << c.col << " flags " << c.flags << " got " << got.row << ","
                               << got.col;
  }
}

}  // namespace
