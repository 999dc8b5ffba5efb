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

void GridRecordUndo(CGridCtrl* pGrid, const CCellRange& range, int bWhole) {
  CTablePartParam record;
  pGrid->CaptureRecord(record, range, bWhole);
  pGrid->m_arRedo.RemoveAll();
  while (pGrid->m_arUndo.GetSize() > pGrid->m_nDoingIndex + 1) pGrid->m_arUndo.RemoveAt(pGrid->m_arUndo.GetSize() - 1);
  pGrid->m_nDoingIndex = (int)pGrid->m_arUndo.Add(record);
}

int CGridCtrl::EnableUndo() {
  return m_nDoingIndex >= 0 && m_arUndo.GetSize() > 0 && m_nDoingIndex < m_arUndo.GetSize() ? 1 : 0;
}

int CGridCtrl::EnableRedo() { return m_arRedo.GetSize() > 0 ? 1 : 0; }

void CGridCtrl::Undo() {
  if (!m_bEnableUndo || m_bDoing || !EnableUndo()) return;
  m_bDoing = 1;
  CTablePartParam record = m_arUndo[m_nDoingIndex];
  CTablePartParam replaced;
  const CCellRange rect(record.nRow, record.nCol, record.nRow + record.CTableParam::nRow - 1, record.nCol + record.CTableParam::nCol - 1);
  CaptureRecord(replaced, rect, record.nWhole);
  m_arRedo.Add(replaced);
  RestoreRecord(record);
  m_nDoingIndex--;
  m_bDoing = 0;
}

void CGridCtrl::Redo() {
  // An open record would lose its suppression at the end.
  if (m_arRedo.GetSize() == 0 || m_bDoing) return;
  m_bDoing = 1;
  m_nDoingIndex++;
  CTablePartParam record = m_arRedo[m_arRedo.GetSize() - 1];
  m_arRedo.RemoveAt(m_arRedo.GetSize() - 1);
  RestoreRecord(record);
  m_bDoing = 0;
}
