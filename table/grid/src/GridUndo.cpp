// Undo and redo: each record is the table-model content of the cells a
// change was about to touch, taken before it; undo puts it back and keeps
// what it replaced for redo.
#include "GridCtrl.h"
#include "GridInternal.h"

#include <memory>
#include <vector>

// The whole grid is the body below the headings in heading mode.
CCellRange CGridCtrl::WholeGridRange() const {
  const int h = m_bTableTitle ? 1 : 0;
  return CCellRange(h, h, m_nRows - 1, m_nCols - 1);
}

void CGridCtrl::CaptureRecord(CTablePartParam& record, const CCellRange& range, int bWhole) {
  // Plain rows stay packed: a record of a large grid costs about its texts.
  CaptureView(bWhole ? WholeGridRange() : range, record, TRUE);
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

// The cells of a record's rectangle as the table model cannot keep them:
// each cell's class, and a copy of every cell whose class has state of its
// own (a combo's list, a check box's mark, a button's data). Plain cells
// need no copy: the record holds all they have.
struct CGridCtrl::UndoCells {
  CCellRange range;
  std::vector<CRuntimeClass*> classes;  // row by row; null where no cell was
  std::vector<CGridCellBase*> copies;   // null for plain cells
  UndoCells() = default;
  UndoCells(const UndoCells&) = delete;
  UndoCells& operator=(const UndoCells&) = delete;
  ~UndoCells() {
    for (CGridCellBase* p : copies) delete p;
  }
  static std::shared_ptr<UndoCells> Capture(CGridCtrl* pGrid, const CCellRange& range);
  void Restore(CGridCtrl* pGrid) const;
};

namespace {

using UndoCellsPtr = std::shared_ptr<CGridCtrl::UndoCells>;

bool IsPlainCell(CGridCellBase* pCell) { return pCell->GetRuntimeClass() == RUNTIME_CLASS(CGridCell); }

// A copy made apart from the grid: its formula is taken as it stands, not
// worked out again for a cell that is not in the grid.
void CopyApart(CGridCellBase* pTo, CGridCellBase* pFrom) {
  CGridCtrl* pGrid = pFrom->GetGrid();
  pFrom->SetGrid(NULL);
  *pTo = *pFrom;
  pFrom->SetGrid(pGrid);
}

}  // namespace

UndoCellsPtr CGridCtrl::UndoCells::Capture(CGridCtrl* pGrid, const CCellRange& range) {
  auto cells = std::make_shared<CGridCtrl::UndoCells>();
  cells->range = range;
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++) {
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++) {
      CGridCellBase* pCell = pGrid->GetCell(r, c);
      cells->classes.push_back(pCell ? pCell->GetRuntimeClass() : NULL);
      CGridCellBase* pCopy = NULL;
      if (pCell && !IsPlainCell(pCell) && (pCopy = pGrid->CreateCellOfClass(pCell->GetRuntimeClass())) != NULL)
        CopyApart(pCopy, pCell);
      cells->copies.push_back(pCopy);
    }
  }
  return cells;
}

// After the record's table model is back: every cell takes its class again,
// a cell with state of its own a fresh copy of what it was.
void CGridCtrl::UndoCells::Restore(CGridCtrl* pGrid) const {
  const UndoCells& cells = *this;
  size_t i = 0;
  for (int r = range.GetMinRow(); r <= range.GetMaxRow(); r++) {
    for (int c = range.GetMinCol(); c <= range.GetMaxCol(); c++, i++) {
      CGridCellBase* pCell = pGrid->GetCell(r, c);
      CRuntimeClass* pClass = cells.classes[i];
      if (!pCell || !pClass) continue;
      CGridCellBase* pFrom = cells.copies[i] ? cells.copies[i] : pCell;
      if (pFrom == pCell && pCell->GetRuntimeClass() == pClass) continue;
      CGridCellBase* pNew = pGrid->CreateCellOfClass(pClass);
      if (!pNew) continue;
      CopyApart(pNew, pFrom);
      pNew->SetGrid(pGrid);
      pNew->m_idLastDraw = CCellID(r, c);
      if (!pGrid->SetCell(r, c, pNew)) {
        delete pNew;
        continue;
      }
      delete pCell;
    }
  }
}

// Captures straight into the list's new last place (no copy of a whole
// table), with the cells' classes beside it.
static void CaptureInto(CGridCtrl* pGrid, CArray<CTablePartParam, const CTablePartParam&>& list,
                        std::vector<UndoCellsPtr>& cells, const CCellRange& range, int bWhole) {
  const INT_PTR n = list.GetSize();
  list.SetSize(n + 1);
  pGrid->CaptureRecord(list[n], range, bWhole);
  cells.resize((size_t)n);
  cells.push_back(CGridCtrl::UndoCells::Capture(pGrid, bWhole ? pGrid->WholeGridRange() : range));
}

static void RestoreCellsOf(CGridCtrl* pGrid, const std::vector<UndoCellsPtr>& cells, INT_PTR index) {
  if (index >= 0 && (size_t)index < cells.size() && cells[(size_t)index]) cells[(size_t)index]->Restore(pGrid);
}

void GridRecordUndo(CGridCtrl* pGrid, const CCellRange& range, int bWhole) {
  pGrid->m_arRedo.RemoveAll();
  pGrid->m_redoCells.clear();
  if (pGrid->m_arUndo.GetSize() > pGrid->m_nDoingIndex + 1) pGrid->m_arUndo.SetSize(pGrid->m_nDoingIndex + 1);
  CaptureInto(pGrid, pGrid->m_arUndo, pGrid->m_undoCells, range, bWhole);
  // The oldest steps go beyond the limit.
  const INT_PTR over = pGrid->m_nUndoLimit > 0 ? pGrid->m_arUndo.GetSize() - pGrid->m_nUndoLimit : 0;
  if (over > 0) {
    pGrid->m_arUndo.RemoveAt(0, over);
    pGrid->m_undoCells.erase(pGrid->m_undoCells.begin(), pGrid->m_undoCells.begin() + over);
  }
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
  CaptureInto(this, m_arRedo, m_redoCells, rect, record.nWhole);
  RestoreKept(this, m_arUndo[m_nDoingIndex]);
  RestoreCellsOf(this, m_undoCells, m_nDoingIndex);
  m_nDoingIndex--;
  m_bDoing = 0;
}

void CGridCtrl::Redo() {
  // An open record would lose its suppression at the end.
  if (m_arRedo.GetSize() == 0 || m_bDoing) return;
  m_bDoing = 1;
  m_nDoingIndex++;
  const INT_PTR last = m_arRedo.GetSize() - 1;
  RestoreKept(this, m_arRedo[last]);
  RestoreCellsOf(this, m_redoCells, last);
  m_arRedo.RemoveAt(last);
  m_redoCells.resize((size_t)last);
  m_bDoing = 0;
}
