// Row and column counts, insertion and deletion.
#include <exception>
#include <new>

#include "GridCtrl.h"
#include "GridInternal.h"

// Shrinking destroys the surplus cells first; growing builds row by row, so a failure part way
// leaves a smaller but usable grid. In virtual mode there are no cell objects and only the heights
// and the count change.
BOOL CGridCtrl::SetRowCount(int nRows) {
  if (nRows == m_nRows) return TRUE;
  if (nRows < 0) return FALSE;
  BOOL bResult = TRUE;
  GridDoing doing(this);
  m_idTopLeftCache = CCellID(-1, -1);
  // A grid cannot have more fixed rows than rows, and a focus on a row about to go would point at
  // nothing.
  if (nRows < m_nFixedRows) m_nFixedRows = nRows;
  if (m_idFocusCell.row >= nRows) m_idFocusCell = CCellID(-1, -1);

  int addedRows = nRows - m_nRows;
  if (addedRows < 0) {
    if (!m_bVirtualMode) {
      // The cells go while their row array is still in place, then the array itself. The slot is
      // set to NULL so that no dangling pointer stays behind until SetSize trims the list. m_nRows
      // drops only after the loop, which uses the old count.
      for (int row = nRows; row < m_nRows; row++) {
        for (int col = 0; col < m_nCols; col++) DestroyCell(row, col);
        GRID_ROW* pRow = row < m_arRows.GetSize() ? m_arRows[row] : NULL;
        delete pRow;
        if (row < m_arRows.GetSize()) m_arRows[row] = NULL;
      }
    }
    m_nRows = nRows;
  }

  try {
    // Read after a shrink has lowered m_nRows, so the loops below run only for new rows. Going
    // from 6 to 10 they cover 6 to 9; going from 10 to 6 they start at 6 and do nothing.
    int startRow = m_nRows;
    m_arRowHeight.SetSize(nRows);
    if (m_bVirtualMode) {
      m_nRows = nRows;
      for (int row = startRow; row < nRows; row++) m_arRowHeight[row] = m_defaultCell.GetHeight();
    } else {
      m_arRows.SetSize(nRows);
      for (int row = startRow; row < nRows; row++) {
        m_arRowHeight[row] = m_defaultCell.GetHeight();
        GRID_ROW* pRow = new GRID_ROW;
        // Stored before its cells are made, so that the row already belongs to the list if one of
        // the next steps throws.
        m_arRows[row] = pRow;
        pRow->SetSize(m_nCols);
        for (int col = 0; col < m_nCols; col++) pRow->SetAt(col, CreateCell(row, col));
        // Counted one at a time, after all cells of the row exist. If memory runs out while
        // building the ninth row, m_nRows is 8, although the arrays were already sized for more.
        m_nRows++;
      }
    }
  } catch (...) {
    bResult = ReportOutOfMemory(std::current_exception());
  }

  SetModified();
  ResetScrollBars();
  Refresh();
  return bResult;
}

// Columns live inside each row's array, so a change touches all rows. New cells are made only
// after the widths and every row have been resized, and m_nCols is set at the very end from what
// was really built.
BOOL CGridCtrl::SetColumnCount(int nCols) {
  if (nCols == m_nCols) return TRUE;
  if (nCols < 0) return FALSE;
  BOOL bResult = TRUE;
  GridDoing doing(this);
  m_idTopLeftCache = CCellID(-1, -1);
  if (nCols < m_nFixedCols) m_nFixedCols = nCols;
  if (m_idFocusCell.col >= nCols) m_idFocusCell = CCellID(-1, -1);

  int addedCols = nCols - m_nCols;
  // Done before the arrays shrink, because SetSize would drop the pointers without deleting the
  // cells.
  if (addedCols < 0 && !m_bVirtualMode) {
    for (int row = 0; row < m_nRows; row++)
      for (int col = nCols; col < m_nCols; col++) DestroyCell(row, col);
  }

  int startCol = m_nCols;
  int builtCols = nCols;
  try {
    m_arColumnWidth.SetSize(nCols);
    if (!m_bVirtualMode) {
      for (int row = 0; row < m_nRows && row < m_arRows.GetSize(); row++)
        if (m_arRows[row]) m_arRows[row]->SetSize(nCols);
    }
    for (int col = startCol; col < nCols; col++) m_arColumnWidth[col] = m_fixedColumnDefaultCell.GetWidth();
    if (addedCols > 0 && !m_bVirtualMode) {
      for (int row = 0; row < m_nRows && row < m_arRows.GetSize(); row++)
        for (int col = startCol; col < nCols; col++) m_arRows[row]->SetAt(col, CreateCell(row, col));
    }
  } catch (...) {
    bResult = ReportOutOfMemory(std::current_exception());
  }
  if (!bResult) {
    // What the arrays really hold.
    builtCols = (int)m_arColumnWidth.GetSize();
    // The shortest array sets the count, so no index below m_nCols runs past a row. Growing from 5
    // to 8 with a row that could not be resized gives 5, even if the widths already hold 8.
    for (int row = 0; row < m_arRows.GetSize(); row++)
      if (m_arRows[row] && m_arRows[row]->GetSize() < builtCols) builtCols = (int)m_arRows[row]->GetSize();
  }
  m_nCols = builtCols;
  SetModified();
  ResetScrollBars();
  Refresh();
  return bResult;
}

// Changes how many top rows count as fixed and keeps the state flags of the cells in step. Asking
// for more fixed rows than there are rows makes the grid grow first, and fails if that fails.
BOOL CGridCtrl::SetFixedRowCount(int nFixedRows) {
  if (m_nFixedRows == nFixedRows) return TRUE;
  if (nFixedRows < 0) return FALSE;
  ResetSelectedRange();
  m_idTopLeftCache = CCellID(-1, -1);
  if (nFixedRows > GetRowCount() && !SetRowCount(nFixedRows)) return FALSE;
  // A fixed cell may not hold the focus. The flag is taken from the cell before the stored
  // position is cleared, as that position is the only way back to it.
  if (m_idFocusCell.row >= 0 && m_idFocusCell.row < nFixedRows) {
    SetItemState(m_idFocusCell.row, m_idFocusCell.col, GetItemState(m_idFocusCell.row, m_idFocusCell.col) & ~GVIS_FOCUSED);
    m_idFocusCell = CCellID(-1, -1);
  }
  if (!m_bVirtualMode) {
    if (nFixedRows > m_nFixedRows) {
      for (int i = m_nFixedRows; i < nFixedRows; i++)
        for (int j = 0; j < GetColumnCount(); j++) {
          // New heading cells get both flags across the full width, and default colours in place
          // of any set on them as body cells.
          SetItemState(i, j, GetItemState(i, j) | GVIS_FIXED | GVIS_FIXEDROW);
          SetItemBkColour(i, j, CLR_DEFAULT);
          SetItemFgColour(i, j, CLR_DEFAULT);
        }
    } else {
      for (int i = nFixedRows; i < m_nFixedRows; i++) {
        // Cells under a fixed column lose only the row flag, since their column still makes them
        // fixed. Going from 2 fixed rows to 1 with one fixed column, cell (1,0) keeps GVIS_FIXED
        // while (1,1) loses both flags and its colours.
        for (int j = 0; j < GetFixedColumnCount(); j++)
          SetItemState(i, j, GetItemState(i, j) & ~GVIS_FIXEDROW);
        for (int j = GetFixedColumnCount(); j < GetColumnCount(); j++) {
          SetItemState(i, j, GetItemState(i, j) & ~(GVIS_FIXED | GVIS_FIXEDROW));
          SetItemBkColour(i, j, CLR_DEFAULT);
          SetItemFgColour(i, j, CLR_DEFAULT);
        }
      }
    }
  }
  // Set after the loops, which need the old count to know which rows change their kind.
  m_nFixedRows = nFixedRows;
  Refresh();
  return TRUE;
}

// The counterpart of SetFixedRowCount for columns: focus and selection are dropped, flags and
// colours follow the moved border, and the count is stored last.
BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols) {
  if (m_nFixedCols == nFixedCols) return TRUE;
  if (nFixedCols < 0) return FALSE;
  if (nFixedCols > GetColumnCount() && !SetColumnCount(nFixedCols)) return FALSE;
  if (m_idFocusCell.col >= 0 && m_idFocusCell.col < nFixedCols) {
    SetItemState(m_idFocusCell.row, m_idFocusCell.col, GetItemState(m_idFocusCell.row, m_idFocusCell.col) & ~GVIS_FOCUSED);
    m_idFocusCell = CCellID(-1, -1);
  }
  ResetSelectedRange();
  m_idTopLeftCache = CCellID(-1, -1);
  if (!m_bVirtualMode) {
    if (nFixedCols > m_nFixedCols) {
      for (int i = 0; i < GetRowCount(); i++)
        for (int j = m_nFixedCols; j < nFixedCols; j++) {
          SetItemState(i, j, GetItemState(i, j) | GVIS_FIXED | GVIS_FIXEDCOL);
          SetItemBkColour(i, j, CLR_DEFAULT);
          SetItemFgColour(i, j, CLR_DEFAULT);
        }
    } else {
      // Cells in the fixed rows stay fixed through their row and give up only the column flag.
      for (int i = 0; i < GetFixedRowCount(); i++)
        for (int j = nFixedCols; j < m_nFixedCols; j++)
          SetItemState(i, j, GetItemState(i, j) & ~GVIS_FIXEDCOL);
      for (int i = GetFixedRowCount(); i < GetRowCount(); i++)
        for (int j = nFixedCols; j < m_nFixedCols; j++) {
          SetItemState(i, j, GetItemState(i, j) & ~(GVIS_FIXED | GVIS_FIXEDCOL));
          SetItemBkColour(i, j, CLR_DEFAULT);
          SetItemFgColour(i, j, CLR_DEFAULT);
        }
    }
  }
  m_nFixedCols = nFixedCols;
  Refresh();
  return TRUE;
}

// Unmerges every block and gives back the blocks' ranges.
int CGridCtrl::TakeMergesApart(CArray<CCellRange, const CCellRange&>& ranges) {
  // Only the master cell of a block answers to IsMerged here, so a block is listed once.
  // InsertLine and DeleteLine call this before they shift cells, adjust the ranges with MoveRanges
  // and hand them to MergeAgain.
  ranges.RemoveAll();
  if (m_bVirtualMode) return 0;
  for (int row = 0; row < m_nRows; row++) {
    GRID_ROW* pRow = row < m_arRows.GetSize() ? m_arRows[row] : NULL;
    if (!pRow) continue;
    for (int col = 0; col < pRow->GetSize(); col++) {
      CGridCellBase* pCell = pRow->GetAt(col);
      if (pCell && pCell->IsMerged()) {
        // Copied out before the unmerge, which needs the four bounds and changes the cell they
        // come from.
        CCellRange range = pCell->GetMergeRange();
        ranges.Add(range);
        UnMergeCells(range.minRow, range.minCol, range.maxRow, range.maxCol);
      }
    }
  }
  return (int)ranges.GetSize();
}

void CGridCtrl::MergeAgain(const CArray<CCellRange, const CCellRange&>& ranges) {
  for (INT_PTR i = 0; i < ranges.GetSize(); i++) {
    const CCellRange& r = ranges[i];
    MergeCells(r.minRow, r.minCol, r.maxRow, r.maxCol);
  }
}

// Blocks after inserting before, or removing, row or column nIndex: grown
// over it or shrunk, moved after it, dropped when one cell is left.
static void MoveRanges(CArray<CCellRange, const CCellRange&>& ranges, int nIndex, BOOL bRows, BOOL bInsert) {
  // Runs backwards because RemoveAt moves the later entries down.
  for (INT_PTR i = ranges.GetSize() - 1; i >= 0; i--) {
    CCellRange& r = ranges[i];
    // References into the range itself, so the changes below land in the array.
    int& lo = bRows ? r.minRow : r.minCol;
    int& hi = bRows ? r.maxRow : r.maxCol;
    if (bInsert) {
      // A block over rows 2 to 4 becomes 2 to 5 when a row goes in before 3, and 3 to 5 when it
      // goes in before 2. Inserting before 5 leaves it alone.
      if (lo >= nIndex) lo++;
      if (hi >= nIndex) hi++;
      continue;
    }
    // The first line moves only if the removed one lies before it. For rows 2 to 4, removing 1
    // gives 1 to 3, while removing 2 or 3 gives 2 to 3. A block of the single row 2 ends up as 2
    // to 1, which the next test drops.
    if (lo > nIndex) lo--;
    if (hi >= nIndex) hi--;
    if (hi < lo || r.GetRowSpan() * r.GetColSpan() <= 1) ranges.RemoveAt(i);
  }
}

int CGridCtrl::InsertRow(LPCTSTR strHeading, int nRow) { return InsertLine(TRUE, strHeading, 0, nRow); }

int CGridCtrl::InsertColumn(LPCTSTR strHeading, UINT nFormat, int nColumn) {
  return InsertLine(FALSE, strHeading, nFormat, nColumn);
}

BOOL CGridCtrl::DeleteColumn(int nColumn) { return DeleteLine(FALSE, nColumn); }

BOOL CGridCtrl::DeleteRow(int nRow) { return DeleteLine(TRUE, nRow); }

// Rows and columns differ only in where their cells are kept and in how the
// heading sizes the new line: a row's height from its text (the default
// without one), a column's width from its text, its format in every row.
int CGridCtrl::InsertLine(BOOL bRow, LPCTSTR strHeading, UINT nFormat, int nIndex) {
  // A reference, so the increment further down changes m_nRows or m_nCols directly.
  int& count = bRow ? m_nRows : m_nCols;
  const int fixed = bRow ? m_nFixedRows : m_nFixedCols;
  // With 1 fixed line and 5 in all, index 0 is refused, 1 to 4 insert before that line, and 5 or a
  // negative index appends.
  if (nIndex >= 0 && (nIndex < fixed || nIndex > count)) return -1;
  GridDoing doing(this);
  BOOL bAppend = nIndex < 0 || nIndex == count;

  CArray<CCellRange, const CCellRange&> ranges;
  // Merge data holds row and column numbers, which the shift would make stale. Appending moves
  // nothing, so the ranges are then used again unchanged.
  TakeMergesApart(ranges);
  if (!bAppend) MoveRanges(ranges, nIndex, bRow, TRUE);

  m_idTopLeftCache = CCellID(-1, -1);
  ResetSelectedRange();
  // The heading text needs a cell to live in, so an empty grid gets one line in the other
  // direction first.
  if (bRow && m_nCols < 1) SetColumnCount(1);
  if (!bRow && m_nRows < 1) SetRowCount(1);

  CArray<UINT, UINT>& sizes = bRow ? m_arRowHeight : m_arColumnWidth;
  try {
    if (bAppend) {
      nIndex = count;
      sizes.Add(0);
    } else {
      sizes.InsertAt(nIndex, (UINT)0);
    }
    if (!m_bVirtualMode && bRow) {
      if (bAppend) m_arRows.Add(new GRID_ROW);
      else m_arRows.InsertAt(nIndex, new GRID_ROW);
      m_arRows[nIndex]->SetSize(m_nCols);
    } else if (!m_bVirtualMode) {
      for (int row = 0; row < m_nRows; row++) {
        GRID_ROW* pRow = m_arRows[row];
        if (!pRow) return -1;
        if (bAppend) pRow->Add(CreateCell(row, nIndex));
        else pRow->InsertAt(nIndex, CreateCell(row, nIndex));
      }
    }
  } catch (...) {
    return ReportOutOfMemory(std::current_exception());
  }

  // Raised only once sizes and storage hold the new line; the text and format calls below address
  // it by its index.
  count++;
  if (bRow) {
    if (!m_bVirtualMode) {
      GRID_ROW* pRow = m_arRows[nIndex];
      if (!pRow) return -1;
      for (int col = 0; col < m_nCols; col++) pRow->SetAt(col, CreateCell(nIndex, col));
    }
    SetItemText(nIndex, 0, strHeading);
    if (strHeading && strHeading[0]) m_arRowHeight[nIndex] = GetTextExtent(nIndex, 0, strHeading).cy;
    else m_arRowHeight[nIndex] = m_fixedRowDefaultCell.GetHeight();
  } else {
    SetItemText(0, nIndex, strHeading);
    for (int row = 0; row < m_nRows; row++) SetItemFormat(row, nIndex, nFormat);
    m_arColumnWidth[nIndex] = GetTextExtent(0, nIndex, strHeading).cx;
  }

  int& focus = bRow ? m_idFocusCell.row : m_idFocusCell.col;
  if (focus != -1 && nIndex < focus) focus++;

  ResetScrollBars();
  SetModified();
  // Needs the raised count: a block over rows 2 to 4 of a five-row grid that grew to 2 to 5 fits
  // only once there are six rows. The formula links follow when every cell is in its final place.
  MergeAgain(ranges);
  RebuildFormulaLinks();
  return nIndex;
}

// Removes one line, fixed or not, and moves everything that is stored by index: sizes, fixed
// count, focus and merged blocks. An index outside the grid returns FALSE before anything has
// changed.
BOOL CGridCtrl::DeleteLine(BOOL bRow, int nIndex) {
  int& count = bRow ? m_nRows : m_nCols;
  if (nIndex < 0 || nIndex >= count) return FALSE;
  ResetSelectedRange();
  GridDoing doing(this);

  CArray<CCellRange, const CCellRange&> ranges;
  TakeMergesApart(ranges);
  MoveRanges(ranges, nIndex, bRow, FALSE);

  if (!m_bVirtualMode && bRow) {
    GRID_ROW* pRow = m_arRows[nIndex];
    if (!pRow) return FALSE;
    // The cells are destroyed while the row can still be reached by its index, before the array
    // and its slot go.
    for (int col = 0; col < GetColumnCount(); col++) DestroyCell(nIndex, col);
    delete pRow;
    m_arRows.RemoveAt(nIndex);
  } else if (!m_bVirtualMode) {
    for (int row = 0; row < GetRowCount(); row++) {
      GRID_ROW* pRow = m_arRows[row];
      if (!pRow) return FALSE;
      DestroyCell(row, nIndex);
      pRow->RemoveAt(nIndex);
    }
  }
  (bRow ? m_arRowHeight : m_arColumnWidth).RemoveAt(nIndex);
  count--;
  int& fixed = bRow ? m_nFixedRows : m_nFixedCols;
  // Deleting a heading line must lower the fixed count too, or the first body line would turn into
  // a heading.
  if (nIndex < fixed) fixed--;

  int& focus = bRow ? m_idFocusCell.row : m_idFocusCell.col;
  // Losing the focused line clears both coordinates, as half a position is no cell. A focus
  // further on moves back by one to stay on the same cell.
  if (nIndex == focus) m_idFocusCell.row = m_idFocusCell.col = -1;
  else if (nIndex < focus) focus--;

  m_idTopLeftCache = CCellID(-1, -1);
  ResetScrollBars();
  SetModified();
  MergeAgain(ranges);
  RebuildFormulaLinks();
  return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows() {
  ResetSelectedRange();
  // From the bottom up, so a deletion does not shift the rows still to be removed.
  for (int nRow = GetRowCount(); nRow >= GetFixedRowCount(); nRow--) DeleteRow(nRow);
  return TRUE;
}

// Empties the grid, headings included. The counts are zeroed after the loop because it walks the
// rows by m_nRows.
BOOL CGridCtrl::DeleteAllItems() {
  ResetSelectedRange();
  m_arColumnWidth.RemoveAll();
  m_arRowHeight.RemoveAll();
  if (!m_bVirtualMode) {
    for (int row = 0; row < m_nRows && row < m_arRows.GetSize(); row++) {
      GRID_ROW* pRow = m_arRows[row];
      if (pRow) {
        for (int col = 0; col < pRow->GetSize(); col++) {
          CGridCellBase* pCell = pRow->GetAt(col);
          if (pCell) {
            // Clearing the state has to come before the delete, while the cell can still be
            // reached.
            SetItemState(row, col, 0);
            delete pCell;
          }
        }
        delete pRow;
      }
    }
    m_arRows.RemoveAll();
  }
  m_idFocusCell = CCellID(-1, -1);
  m_idTopLeftCache = CCellID(-1, -1);
  m_nRows = m_nFixedRows = m_nCols = m_nFixedCols = 0;
  ResetScrollBars();
  SetModified();
  return TRUE;
}
