// The focus cell, the selection and the search over cell states.
#include <algorithm>
#include <vector>

#include "GridCtrl.h"
#include "GridInternal.h"

CCellID CGridCtrl::SetFocusCell(int nRow, int nCol) { return SetFocusCell(CCellID(nRow, nCol)); }

// Moves the focus and returns the previous one. An invalid cell, or the one already focused,
// changes nothing. The cell that ends up focused may differ from the one asked for, because fixed
// cells and merged blocks redirect it.
CCellID CGridCtrl::SetFocusCell(CCellID cell) {
  if (!IsValid(cell) || cell == m_idFocusCell) return m_idFocusCell;
  CCellID idPrev = m_idFocusCell;
  // Fixed cells cannot take the focus. With one fixed row and column, (0,3) becomes (1,3).
  if (cell.row < m_nFixedRows) cell.row = m_nFixedRows;
  if (cell.col < m_nFixedCols) cell.col = m_nFixedCols;
  m_idFocusCell = cell;
  CGridCellBase* pCell = GetCell(m_idFocusCell);
  if (pCell) {
    // Within a merged block the focus always sits on the master cell, whether the master or a
    // covered cell was asked for.
    if (pCell->IsMerged()) {
      CCellRange range = pCell->GetMergeRange();
      if (range.minRow >= 0 && range.minCol >= 0) m_idFocusCell = CCellID(range.minRow, range.minCol);
    } else if (pCell->IsMergeWithOthers()) {
      CCellID master = pCell->GetMergeCellID();
      if (master.row >= 0 && master.col >= 0) m_idFocusCell = master;
    }
  }

  // The old flag is cleared before the new one is set. A click on a covered cell of the focused
  // block resolves to the same master, which in the opposite order would end without its flag.
  if (IsValid(idPrev)) {
    SetItemState(idPrev.row, idPrev.col, GetItemState(idPrev.row, idPrev.col) & ~GVIS_FOCUSED);
    RedrawCell(idPrev);
    // With tracking on, the heading cells of the old row and column are redrawn too, but only in
    // the direction in which the focus moved.
    if (GetTrackFocusCell()) {
      if (idPrev.col != m_idFocusCell.col)
        for (int row = 0; row < m_nFixedRows; row++) RedrawCell(row, idPrev.col);
      if (idPrev.row != m_idFocusCell.row)
        for (int col = 0; col < m_nFixedCols; col++) RedrawCell(idPrev.row, col);
    }
  }
  if (IsValid(m_idFocusCell)) {
    SetItemState(m_idFocusCell.row, m_idFocusCell.col,
                 GetItemState(m_idFocusCell.row, m_idFocusCell.col) | GVIS_FOCUSED);
    RedrawCell(m_idFocusCell);
    if (GetTrackFocusCell()) {
      if (idPrev.col != m_idFocusCell.col)
        for (int row = 0; row < m_nFixedRows; row++) RedrawCell(row, m_idFocusCell.col);
      if (idPrev.row != m_idFocusCell.row)
        for (int col = 0; col < m_nFixedCols; col++) RedrawCell(m_idFocusCell.row, col);
    }
  }
  return idPrev;
}

void CGridCtrl::SetSelectedRange(const CCellRange& Range, BOOL bForceRepaint, BOOL bSelectCells) {
  SetSelectedRange(Range.GetMinRow(), Range.GetMinCol(), Range.GetMaxRow(), Range.GetMaxCol(), bForceRepaint,
                   bSelectCells);
}

// With bSelectCells set, the range replaces the selection, apart from the cells remembered in
// m_mapPrevSelected; with it clear, the range is deselected and other cells stay as they are.
// Bounds of -1 stand for no range, which is how ResetSelectedRange clears everything.
void CGridCtrl::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint,
                                 BOOL bSelectCells) {
  if (!m_bSelectable) return;
  CDC* pDC = NULL;
  // With a DC the cells are drawn at once; without one they are only invalidated and wait for the
  // next paint. The DC is released at the end, so no return may be added in between.
  if (bForceRepaint && ::IsWindow(m_hWnd)) pDC = GetDC();
  CCellRange VisCellRange;
  if (::IsWindow(m_hWnd)) VisCellRange = GetVisibleNonFixedCellRange();
  // Cells outside the visible body need no painting, only their state changes. Without a window
  // the range is never filled in by the grid.
  auto show = [&](int row, int col) {
    if (!VisCellRange.IsValid() || !VisCellRange.InRange(row, col)) return;
    if (pDC) RedrawCell(row, col, pDC);
    else InvalidateCellRect(row, col);
  };

  // Bounds inside the headings move to the first body row or column. Negative ones pass through
  // untouched, so that they still mean no range.
  if (nMinRow >= 0 && nMinRow < m_nFixedRows) nMinRow = m_nFixedRows;
  if (nMaxRow >= 0 && nMaxRow < m_nFixedRows) nMaxRow = m_nFixedRows;
  if (nMinCol >= 0 && nMinCol < m_nFixedCols) nMinCol = m_nFixedCols;
  if (nMaxCol >= 0 && nMaxCol < m_nFixedCols) nMaxCol = m_nFixedCols;

  CCellRange range(nMinRow, nMinCol, nMaxRow, nMaxCol);
  GetMergeCellBySelect(range);
  // The call above gets the range by reference, so the bounds are read back and the rest works
  // with what it left there.
  nMinRow = range.minRow;
  nMinCol = range.minCol;
  nMaxRow = range.maxRow;
  nMaxCol = range.maxCol;

  if (bSelectCells) {
    // A copy is walked because the loop removes entries from m_mapSelected, which would invalidate
    // an iterator standing on them.
    std::vector<CCellID> selected;
    selected.reserve(m_mapSelected.size());
    for (const auto& entry : m_mapSelected) selected.push_back(entry.second);
    for (const CCellID& cell : selected) {
      if (!IsValid(cell)) {
        // A cell that is no longer in the grid has no state to change, so its entry is erased
        // directly.
        m_mapSelected.erase(SelectionKey(cell.row, cell.col));
        continue;
      }
      SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GVIS_SELECTED);
      // Cells inside the new range are left for the last loop, which selects them again and paints
      // them there.
      if (!range.InRange(cell)) show(cell.row, cell.col);
    }
  }

  // Brings back the remembered cells, so that a new range adds to them. This is skipped when one
  // row at a time may be selected in list mode, and when the call only clears.
  if (bSelectCells && !(GetListMode() && GetSingleRowSelection()) && nMinRow >= 0 && nMinCol >= 0 &&
      nMaxRow >= 0 && nMaxCol >= 0) {
    std::vector<CCellID> kept;
    kept.reserve(m_mapPrevSelected.size());
    for (const auto& entry : m_mapPrevSelected) kept.push_back(entry.second);
    for (const CCellID& cell : kept) {
      if (!IsValid(cell)) continue;
      SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_SELECTED);
      show(cell.row, cell.col);
    }
  }

  if (nMinRow >= 0 && nMinCol >= 0 && nMaxRow >= 0 && nMaxCol >= 0 && nMaxRow < m_nRows && nMaxCol < m_nCols &&
      nMinRow <= nMaxRow && nMinCol <= nMaxCol) {
    for (int row = nMinRow; row <= nMaxRow; row++)
      for (int col = nMinCol; col <= nMaxCol; col++) {
        BOOL bCellSelected = IsCellSelected(row, col);
        // Cells already in the wanted state are neither changed nor painted again.
        if (bSelectCells == bCellSelected) continue;
        if (bSelectCells) {
          SetItemState(row, col, GetItemState(row, col) | GVIS_SELECTED);
          SetFocusCell(row, col);
        } else {
          SetItemState(row, col, GetItemState(row, col) & ~GVIS_SELECTED);
        }
        show(row, col);
      }
  }
  if (pDC) ReleaseDC(pDC);
}

void CGridCtrl::SelectAllCells() {
  if (!m_bSelectable) return;
  SetSelectedRange(m_nFixedRows, m_nFixedCols, GetRowCount() - 1, GetColumnCount() - 1, FALSE, TRUE);
}

// Selects from the column where the selection began to the current one, over all body rows.
// Starting at column 5 and moving to 2 gives 2 to 5, since min and max put the ends in order. In
// single column mode the start is ignored.
void CGridCtrl::SelectColumns(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells) {
  if (!m_bSelectable || !IsValid(currentCell)) return;
  if (currentCell.col < m_nFixedCols) return;
  if (GetSingleColSelection())
    SetSelectedRange(GetFixedRowCount(), currentCell.col, GetRowCount() - 1, currentCell.col, bForceRedraw,
                     bSelectCells);
  else
    SetSelectedRange(GetFixedRowCount(), std::min(m_idSelectStart.col, currentCell.col), GetRowCount() - 1,
                     std::max(m_idSelectStart.col, currentCell.col), bForceRedraw, bSelectCells);
}

// Works like SelectColumns turned on its side, but the limit to a single row applies only while
// list mode is on as well.
void CGridCtrl::SelectRows(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells) {
  if (!m_bSelectable || !IsValid(currentCell)) return;
  if (currentCell.row < m_nFixedRows) return;
  if (GetListMode() && GetSingleRowSelection())
    SetSelectedRange(currentCell.row, GetFixedColumnCount(), currentCell.row, GetColumnCount() - 1, bForceRedraw,
                     bSelectCells);
  else
    SetSelectedRange(std::min(m_idSelectStart.row, currentCell.row), GetFixedColumnCount(),
                     std::max(m_idSelectStart.row, currentCell.row), GetColumnCount() - 1, bForceRedraw,
                     bSelectCells);
}

void CGridCtrl::SelectCells(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells) {
  if (!m_bSelectable || !IsValid(currentCell)) return;
  if (currentCell.row < m_nFixedRows || currentCell.col < m_nFixedCols) return;
  CCellRange target(currentCell.row, currentCell.col, currentCell.row, currentCell.col);
  CGridCellBase* pCell = GetCell(currentCell);
  // A merged block is taken whole. Starting at (6,1) and reaching a block over rows 2 to 3 and
  // columns 4 to 5, the selection covers rows 2 to 6 and columns 1 to 5.
  if (pCell && pCell->IsMerged()) target = pCell->GetMergeRange();
  SetSelectedRange(std::min(m_idSelectStart.row, target.minRow), std::min(m_idSelectStart.col, target.minCol),
                   std::max(m_idSelectStart.row, target.maxRow), std::max(m_idSelectStart.col, target.maxCol),
                   bForceRedraw, bSelectCells);
}

// The mouse mode decides how a drag extends the selection: everything, columns, rows or a block of
// cells. In other modes nothing is selected. Cells are invalidated, not drawn at once.
void CGridCtrl::OnSelecting(const CCellID& currentCell) {
  if (!m_bSelectable) return;
  switch (m_nMouseMode) {
    case 1: SelectAllCells(); break;
    case 2: SelectColumns(currentCell, FALSE, TRUE); break;
    case 3: SelectRows(currentCell, FALSE, TRUE); break;
    case 4: SelectCells(currentCell, FALSE, TRUE); break;
    default: break;
  }
}

void CGridCtrl::ResetSelectedRange() {
  // Forgotten first, or a later SetSelectedRange would bring these cells back.
  m_mapPrevSelected.clear();
  SetSelectedRange(-1, -1, -1, -1, FALSE, TRUE);
  SetFocusCell(-1, -1);
}

CCellRange CGridCtrl::GetSelectedCellRange() const {
  if (m_mapSelected.empty()) return CCellRange(-1, -1, -1, -1);
  // The minimum starts beyond the last cell and the maximum at -1, so the first entry replaces all
  // four. The result is the box around the selection and may hold unselected cells: (1,1) and
  // (4,3) give rows 1 to 4 and columns 1 to 3.
  CCellRange Selection(GetRowCount(), GetColumnCount(), -1, -1);
  for (const auto& entry : m_mapSelected) {
    const CCellID& cell = entry.second;
    Selection.SetMinRow(std::min(Selection.GetMinRow(), cell.row));
    Selection.SetMinCol(std::min(Selection.GetMinCol(), cell.col));
    Selection.SetMaxRow(std::max(Selection.GetMaxRow(), cell.row));
    Selection.SetMaxCol(std::max(Selection.GetMaxCol(), cell.col));
  }
  return Selection;
}

// Headings are included. In an empty grid the upper bounds are -1.
CCellRange CGridCtrl::GetCellRange() const { return CCellRange(0, 0, GetRowCount() - 1, GetColumnCount() - 1); }

// Lists each row once, however many of its cells are selected, because the map has one entry per
// cell.
void CGridCtrl::GetSelectRows(CIntArray& rows) {
  rows.SetSize(0);
  for (const auto& entry : m_mapSelected)
    if (rows.Find(entry.second.row, 0) < 0) rows.Add(entry.second.row);
  rows.Sort(1);
}

void CGridCtrl::GetSelectCols(CIntArray& cols) {
  cols.SetSize(0);
  for (const auto& entry : m_mapSelected) cols.Add(entry.second.col);
  cols.Sort(1);
}

// Works on the state flags row by row, so the rows need not be next to each other.
void CGridCtrl::SetSelectRows(CIntArray& rows) {
  ResetSelectedRange();
  for (INT_PTR i = 0; i < rows.GetSize(); i++)
    for (int col = 0; col < GetColumnCount(); col++)
      SetItemState(rows[i], col, GetItemState(rows[i], col) | GVIS_SELECTED);
}

BOOL CGridCtrl::IsCellSelected(int nRow, int nCol) const {
  if (!m_bSelectable) return FALSE;
  // In virtual mode the map of selected cells answers; otherwise the flag in the cell's state
  // does.
  if (m_bVirtualMode) return m_mapSelected.count(SelectionKey(nRow, nCol)) != 0;
  return (GetItemState(nRow, nCol) & GVIS_SELECTED) != 0;
}

// Both the grid and the cell must allow editing.
BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const {
  return IsEditable() && (GetItemState(nRow, nCol) & GVIS_READONLY) == 0;
}

CCellID CGridCtrl::GetNextItem(CCellID& cell, int nFlags) const {
  // One requested state is enough: asking for selected and modified also finds a cell that is only
  // modified.
  auto matches = [&](int row, int col) {
    UINT state = GetItemState(row, col);
    if ((nFlags & GVNI_FOCUSED) && (state & GVIS_FOCUSED)) return true;
    if ((nFlags & GVNI_SELECTED) && (state & GVIS_SELECTED)) return true;
    if ((nFlags & GVNI_DROPHILITED) && (state & GVIS_DROPHILITED)) return true;
    if ((nFlags & GVNI_READONLY) && (state & GVIS_READONLY)) return true;
    if ((nFlags & GVNI_FIXED) && (state & GVIS_FIXED)) return true;
    if ((nFlags & GVNI_MODIFIED) && (state & GVIS_MODIFIED)) return true;
    return false;
  };
  // The whole mask has to be present, and this test comes before the single directions, which are
  // satisfied by any shared bit.
  if ((nFlags & GVNI_ALL) == GVNI_ALL) {
    // The search goes on just after the given cell, so passing each result back in walks through
    // all matches. From (2,3) it looks at (2,4) onwards and then at row 3 from its first body
    // column. Passing (-1,-1) starts at the first body cell.
    int row = cell.row <= 0 ? GetFixedRowCount() : cell.row;
    int col = cell.col + 1 <= 0 ? GetFixedColumnCount() : cell.col + 1;
    for (; row < GetRowCount(); row++) {
      for (; col < GetColumnCount(); col++)
        if (matches(row, col)) return CCellID(row, col);
      col = GetFixedColumnCount();
    }
    return CCellID(-1, -1);
  }
  if ((nFlags & GVNI_AREA) == GVNI_AREA) {
    // Unlike the search above, the first column is kept for every row, so only cells to the right
    // of the given one are looked at.
    int firstCol = cell.col + 1 <= 0 ? GetFixedColumnCount() : cell.col + 1;
    for (int row = cell.row <= 0 ? GetFixedRowCount() : cell.row; row < GetRowCount(); row++)
      for (int col = firstCol; col < GetColumnCount(); col++)
        if (matches(row, col)) return CCellID(row, col);
    return CCellID(-1, -1);
  }
  // The single directions stay in the given row or column and return the nearest match; upwards
  // and to the left they stop at the headings.
  if (nFlags & GVNI_ABOVE) {
    for (int row = cell.row - 1; row >= GetFixedRowCount(); row--)
      if (matches(row, cell.col)) return CCellID(row, cell.col);
  } else if (nFlags & GVNI_BELOW) {
    for (int row = cell.row + 1; row < GetRowCount(); row++)
      if (matches(row, cell.col)) return CCellID(row, cell.col);
  } else if (nFlags & GVNI_TOLEFT) {
    for (int col = cell.col - 1; col >= GetFixedColumnCount(); col--)
      if (matches(cell.row, col)) return CCellID(cell.row, col);
  } else if (nFlags & GVNI_TORIGHT) {
    for (int col = cell.col + 1; col < GetColumnCount(); col++)
      if (matches(cell.row, col)) return CCellID(cell.row, col);
  }
  return CCellID(-1, -1);
}

void CGridCtrl::AutoFill() {
  if (!::IsWindow(m_hWnd)) return;
  CRect rect;
  GetClientRect(rect);
  // The extra one makes up for the remainder lost in the division: a width of 500 with cells of 80
  // gives 6 + 1 = 7 columns. The rows are counted in the same way.
  SetColumnCount(rect.Width() / m_defaultCell.GetWidth() + 1);
  SetRowCount(rect.Height() / m_defaultCell.GetHeight() + 1);
  // Set once the counts exist, so the heading flags go onto cells that are already there.
  SetFixedRowCount(1);
  SetFixedColumnCount(1);
  ExpandToFit(TRUE);
}


