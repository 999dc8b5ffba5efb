// Merged blocks: a master cell carries the block's range, the covered cells
// point to it.
#include "GridCtrl.h"
#include "GridInternal.h"

// Works in two passes: the first collects and dissolves the blocks that touch the range, the
// second makes the top-left cell the master and points the others to it. The start must not lie
// beyond the end, or the loops do nothing.
void CGridCtrl::MergeCells(int nStartRow, int nStartCol, int nEndRow, int nEndCol) {
  // A one-cell range would only hide its cell.
  if (nStartRow == nEndRow && nStartCol == nEndCol) return;
  GridDoing doing(this, CCellRange(nStartRow, nStartCol, nEndRow, nEndCol));

  // Blocks that reach into the range are dissolved first, so that no cell is
  // left both a master and covered.
  CArray<CCellRange, const CCellRange&> overlapping;
  for (int row = nStartRow; row <= nEndRow; row++)
    for (int col = nStartCol; col <= nEndCol; col++) {
      CGridCellBase* pCell = GetCell(row, col);
      if (!pCell) continue;
      CCellRange block(-1, -1, -1, -1);
      if (pCell->IsMerged()) {
        block = pCell->GetMergeRange();
      } else if (pCell->IsMergeWithOthers()) {
        CGridCellBase* pMaster = GetCell(pCell->GetMergeCellID());
        // A covered cell whose master no longer holds a block has nothing to dissolve but itself.
        if (pMaster && pMaster->IsMerged()) block = pMaster->GetMergeRange();
        else pCell->UnMerge();
      } else if (!pCell->IsShow()) {
        pCell->UnMerge();
      }
      if (block.IsValid()) {
        BOOL bKnown = FALSE;
        // A block is met once for each of its cells in the range, so a 2 by 2 block inside it
        // turns up four times and is added once.
        for (INT_PTR i = 0; i < overlapping.GetSize() && !bKnown; i++) bKnown = overlapping[i] == block;
        if (!bKnown) overlapping.Add(block);
      }
    }
  for (INT_PTR i = 0; i < overlapping.GetSize(); i++) {
    const CCellRange& r = overlapping[i];
    // The block's full range is passed, not the overlap: merging rows 2 to 4 over a block on rows
    // 1 to 2 frees row 1 as well.
    UnMergeCells(r.minRow, r.minCol, r.maxRow, r.maxCol);
  }

  CCellRange range(nStartRow, nStartCol, nEndRow, nEndCol);
  CCellID master(nStartRow, nStartCol);
  for (int row = nStartRow; row <= nEndRow; row++)
    for (int col = nStartCol; col <= nEndCol; col++) {
      CGridCellBase* pCell = GetCell(row, col);
      if (!pCell) continue;
      pCell->Show(false);
      if (row == nStartRow && col == nStartCol) pCell->SetMergeRange(range);
      else pCell->SetMergeCellID(master);
    }
  // Cells can be merged before the window exists, when there is nothing to repaint.
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CGridCtrl::MergeSelectedCells() {
  CCellRange range = GetSelectedCellRange();
  if (range.GetMinRow() != range.GetMaxRow() || range.GetMinCol() != range.GetMaxCol())
    MergeCells(range.GetMinRow(), range.GetMinCol(), range.GetMaxRow(), range.GetMaxCol());
}

// A master inside the range takes its whole block apart, even the cells outside the range. A
// covered cell whose master lies outside is freed alone.
void CGridCtrl::UnMergeCells(int nStartRow, int nStartCol, int nEndRow, int nEndCol) {
  GridDoing doing(this, CCellRange(nStartRow, nStartCol, nEndRow, nEndCol));
  for (int row = nStartRow; row <= nEndRow; row++)
    for (int col = nStartCol; col <= nEndCol; col++) {
      CGridCellBase* pCell = GetCell(row, col);
      if (!pCell) continue;
      if (pCell->IsMerged()) {
        // The whole block, bottom-right first: the master goes last.
        for (int r = pCell->GetMergeRange().maxRow; r >= pCell->GetMergeRange().minRow; r--) {
          // The bounds are read from the master on each round, and -1 there marks a range already
          // cleared. Freeing the master earlier would take away the bounds the loops still need.
          if (pCell->GetMergeRange().maxRow == -1) break;
          for (int c = pCell->GetMergeRange().maxCol; c >= pCell->GetMergeRange().minCol; c--) {
            if (pCell->GetMergeRange().maxCol == -1) break;
            CGridCellBase* pMember = GetCell(r, c);
            if (pMember) pMember->UnMerge();
          }
        }
      } else {
        pCell->UnMerge();
      }
    }
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CGridCtrl::UnMergeSelectedCells() {
  CCellRange range = GetSelectedCellRange();
  UnMergeCells(range.GetMinRow(), range.GetMinCol(), range.GetMaxRow(), range.GetMaxCol());
}

// Callers may pass a cell of any kind: one that is covered gives its master, and a master, a plain
// cell or a missing one gives itself.
CCellID CGridCtrl::GetMergeCellID(CCellID cell) {
  CGridCellBase* pCell = GetCell(cell);
  if (pCell && pCell->IsMergeWithOthers()) return pCell->GetMergeCellID();
  return cell;
}

// Grows the range until no covered cell in it belongs to a block that reaches outside. From
// (1,1)-(1,2), a block (0,2)-(1,3) makes it (0,1)-(1,3); that takes in (0,1), covered by a block
// (0,0)-(0,1), and the next pass gives (0,0)-(1,3). A last pass without change ends the loop.
void CGridCtrl::GetMergeCellBySelect(CCellRange& range) {
  for (;;) {
    // Growth goes into a copy, so that the loop bounds stay put during a pass.
    CCellRange grown = range;
    for (int row = range.minRow; row <= range.maxRow; row++) {
      if (row < 0) continue;
      for (int col = range.minCol; col <= range.maxCol; col++) {
        if (col < 0) continue;
        CGridCellBase* pCell = GetCell(row, col);
        if (!pCell || !pCell->IsMergeWithOthers()) continue;
        CGridCellBase* pMaster = GetCell(pCell->GetMergeCellID());
        grown = grown.Add(pMaster ? pMaster->GetMergeRange() : pCell->GetMergeRange());
      }
    }
    if (grown == range) return;
    range = grown;
  }
}

// Marks the previews of the existing cells in the range as stale; negative rows and columns are
// passed over.
void CGridCtrl::ReflashImage(CCellRange& range) {
  for (int row = range.minRow; row <= range.maxRow; row++) {
    if (row < 0) continue;
    for (int col = range.minCol; col <= range.maxCol; col++) {
      if (col < 0) continue;
      CGridCellBase* pCell = GetCell(row, col);
      if (pCell) pCell->SetPreviewStale();
    }
  }
}

// Every cell of a block gives the same answer, the sum over the block's columns: widths 50, 0 and
// 70 make 120, the hidden column adding nothing.
int CGridCtrl::GetMergeCellWidth(CCellID cell) {
  CGridCellBase* pMaster = GetCell(GetMergeCellID(cell));
  if (pMaster && pMaster->IsMerged()) {
    CCellRange range = pMaster->GetMergeRange();
    int nWidth = 0;
    for (int col = range.minCol; col <= range.maxCol; col++) nWidth += GetColumnWidth(col, 1);
    return nWidth;
  }
  return GetColumnWidth(cell.col, 1);
}

// The same sum over the rows of the block.
int CGridCtrl::GetMergeCellHeight(CCellID cell) {
  CGridCellBase* pMaster = GetCell(GetMergeCellID(cell));
  if (pMaster && pMaster->IsMerged()) {
    CCellRange range = pMaster->GetMergeRange();
    int nHeight = 0;
    for (int row = range.minRow; row <= range.maxRow; row++) nHeight += GetRowHeight(row, 1);
    return nHeight;
  }
  return GetRowHeight(cell.row, 1);
}
