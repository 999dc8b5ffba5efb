// Undo and redo: each record is the table-model content of the cells a
// change was about to touch, taken before it; undo puts it back and keeps
// what it replaced for redo.
#include "GridCtrl.h"
#include "GridInternal.h"

// The whole grid is the body below the headings in heading mode.
CCellRange CGridCtrl::WholeGridRange() const {
  const int h = m_bTableTitle ? 1 : 0;
  return CCellRange(h, h, m_nRows - 1, m_nCols - 1);
}

void CGridCtrl::CaptureRecord(CTablePartParam& record, const CCellRange& range, int bWhole) {
  UpdateDataFromView(bWhole ? WholeGridRange() : range, record);
  record.nRow = bWhole ? 0 : range.GetMinRow();
  record.nCol = bWhole ? 0 : range.GetMinCol();
  record.nWhole = bWhole ? 1 : 0;
}

void CGridCtrl::RestoreRecord(CTablePartParam& record) {
  if (record.nWhole) {
    UpdateViewFromData(record);
  } else {
    UpdateViewFromData(CCellRange(record.nRow, record.nCol, record.nRow, record.nCol), record);
  }
}

// Puts a kept record back and leaves it as it was. A fill changes its model
// (it pairs the merge runs away, and cuts it to the grid); a record that fits
// is filled from where it is kept with its runs put back after, a record
// that would be cut is filled from a copy.
static void RestoreKept(CGridCtrl* pGrid, CTablePartParam& record) {
  const int nRows = record.CTableParam::nRow, nCols = record.CTableParam::nCol;
  const BOOL bFits = record.nWhole || (record.nRow >= 0 && record.nCol >= 0 &&
                                       record.nRow + nRows <= pGrid->GetRowCount() &&
                                       record.nCol + nCols <= pGrid->GetColumnCount());
  if (!bFits) {
    CTablePartParam copy = record;
    pGrid->RestoreRecord(copy);
    return;
  }
  UnionArray hor(record.arHorUnion), ver(record.arVerUnion);
  pGrid->RestoreRecord(record);
  record.arHorUnion = hor;
  record.arVerUnion = ver;
  record.CTableParam::nRow = nRows;
  record.CTableParam::nCol = nCols;
}

// Captures straight into the list's new last place (no copy of a whole
// table).
static void CaptureInto(CGridCtrl* pGrid, CArray<CTablePartParam, const CTablePartParam&>& list,
                        const CCellRange& range, int bWhole) {
  const INT_PTR n = list.GetSize();
  list.SetSize(n + 1);
  pGrid->CaptureRecord(list[n], range, bWhole);
}

void GridRecordUndo(CGridCtrl* pGrid, const CCellRange& range, int bWhole) {
  pGrid->m_arRedo.RemoveAll();
  if (pGrid->m_arUndo.GetSize() > pGrid->m_nDoingIndex + 1) pGrid->m_arUndo.SetSize(pGrid->m_nDoingIndex + 1);
  CaptureInto(pGrid, pGrid->m_arUndo, range, bWhole);
  pGrid->m_nDoingIndex = (int)pGrid->m_arUndo.GetSize() - 1;
}

int CGridCtrl::EnableUndo() {
  return m_nDoingIndex >= 0 && m_arUndo.GetSize() > 0 && m_nDoingIndex < m_arUndo.GetSize() ? 1 : 0;
}

int CGridCtrl::EnableRedo() { return m_arRedo.GetSize() > 0 ? 1 : 0; }

void CGridCtrl::Undo() {
  if (!m_bEnableUndo || m_bDoing || !EnableUndo()) return;
  m_bDoing = 1;
  CTablePartParam& record = m_arUndo[m_nDoingIndex];
  const CCellRange rect(record.nRow, record.nCol, record.nRow + record.CTableParam::nRow - 1,
                        record.nCol + record.CTableParam::nCol - 1);
  CaptureInto(this, m_arRedo, rect, record.nWhole);
  RestoreKept(this, m_arUndo[m_nDoingIndex]);
  m_nDoingIndex--;
  m_bDoing = 0;
}

void CGridCtrl::Redo() {
  // An open record would lose its suppression at the end.
  if (m_arRedo.GetSize() == 0 || m_bDoing) return;
  m_bDoing = 1;
  m_nDoingIndex++;
  RestoreKept(this, m_arRedo[m_arRedo.GetSize() - 1]);
  m_arRedo.RemoveAt(m_arRedo.GetSize() - 1);
  m_bDoing = 0;
}
