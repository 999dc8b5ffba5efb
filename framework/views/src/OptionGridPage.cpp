/*
 * Sets up, fills and reads the grid that several option pages share, without keeping state of its
 * own. Row 0 holds the headings and column 1, when shown, the logic: 0 custom, 1 reference entry,
 * 2 current layer. LogicItem packs that number and its symbol into a hidden item and ReadLogicItem
 * unpacks it, while LogicOfRow derives the number from the visible text. ShowLogicCell must
 * therefore write the same texts that LogicOfRow compares. The page holds the grid pointer;
 * CreatePageGrid sets it and DestroyPageGrid clears it.
 */
#include "OptionGridPage.h"

#include <algorithm>
#include <vector>

namespace option_grid_page {

BOOL CreatePageGrid(CWnd* pPage, CGridCtrl*& pGrid, UINT nID, int bNewRow) {
  if (!pGrid) {
    pGrid = new CGridCtrl;
    CRect rc;
    pPage->GetClientRect(&rc);
    if (!pGrid->Create(rc, pPage, nID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) return FALSE;
  } else {
    pGrid->DeleteAllItems();
  }
  pGrid->SetEditable(TRUE);
  pGrid->EnableDragAndDrop(FALSE);
  pGrid->EnableTitleTips(FALSE);
  if (bNewRow) pGrid->m_bPasteAddRows = 1;
  return TRUE;
}

void AddPageMenu(BillRecord& menu, const wchar_t* const texts[6], const wchar_t* prefix, int bNewRow) {
  const int count = bNewRow ? 6 : 5;
  for (int i = 0; i < count; i++) {
    CString function;
    function.Format(L"%s%d", prefix, i);
    bool present = false;
    // Entries are matched by their function string, so one with another caption but the same
    // function still counts as present.
    for (INT_PTR k = 0; k < menu.GetSize() && !present; k++) present = menu[k].m_sValue == function;
    if (present) continue;
    const bool separator = i == 0 || (i == 4 && bNewRow);
    BillItem entry(texts[i], function, separator ? L"-" : L"");
    menu.Add(entry);
  }
}

void DeleteSelectedRows(CGridCtrl* pGrid, int bKeepLast) {
  if (!pGrid) return;
  CIntArray selected;
  pGrid->GetSelectRows(selected);
  // The value -1 matches no row, since the loop below takes rows from the fixed row count up.
  const int keep = bKeepLast ? pGrid->GetRowCount() - 1 : -1;
  std::vector<int> rows;
  for (INT_PTR i = 0; i < selected.GetSize(); i++)
    if (selected[i] >= pGrid->GetFixedRowCount() && selected[i] < pGrid->GetRowCount() && selected[i] != keep)
      rows.push_back(selected[i]);
  // Descending order keeps the remaining indexes valid: deleting 5 leaves row 3 where it was. A
  // duplicate left in would delete a second, unselected row.
  std::sort(rows.rbegin(), rows.rend());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int r : rows) pGrid->DeleteRow(r);
  pGrid->ResetSelectedRange();
  pGrid->Refresh();
}

const wchar_t kCurrentLayer[] = L"<<随当前层>>";

void DestroyPageGrid(CGridCtrl*& pGrid) {
  // The window may already be gone while the object remains, so the two are ended separately.
  if (pGrid && ::IsWindow(pGrid->m_hWnd)) pGrid->DestroyWindow();
  delete pGrid;
  pGrid = NULL;
}

int LogicOfRow(CGridCtrl* pGrid, int bShowLogic, int nRow, const wchar_t* custom) {
  if (!bShowLogic || !pGrid) return -1;
  const CString text = pGrid->GetItemText(nRow, 1);
  if (text.IsEmpty() || text == custom) return 0;
  if (text == kCurrentLayer) return 2;
  return 1;
}

void ShapePageGrid(CGridCtrl* pGrid, int nRecords, int nColumns, int nLogic, const wchar_t* const headings[]) {
  pGrid->SetRowCount(nRecords + 1);
  pGrid->SetColumnCount(nColumns);
  pGrid->SetFixedColumnCount(0);
  pGrid->SetFixedRowCount(1);
  // Without the logic column (nLogic 0) headings[1] is skipped and column 1 takes headings[2];
  // with it (nLogic 1) column 1 takes headings[1].
  for (int c = 0; c < nColumns; c++) pGrid->SetItemText(0, c, headings[c == 0 ? 0 : c + 1 - nLogic]);
}

BillItem LogicItem(int nLogic, const CString& sLogic) {
  return BillItem(sLogic, nLogic, L"");
}

void ReadLogicItem(const BillRecord& hidden, int& nLogic, CString& sLogic) {
  if (hidden.GetSize() < 1) return;
  sLogic = hidden[0].m_sName;
  // Text that is not a number reads as 0, the custom logic.
  nLogic = _wtoi(hidden[0].m_sValue);
}

void ShowLogicCell(CGridCtrl* pGrid, int nRow, bool bFull, int nLogic, const CString& sLogic,
                   CStringArray& options, const wchar_t* custom) {
  CString text = pGrid->GetItemText(nRow, 1);
  if (bFull) text = nLogic == 0 ? CString(custom) : nLogic == 2 ? CString(kCurrentLayer) : sLogic;
  pGrid->SetComboText(nRow, 1, text, options, CBS_DROPDOWNLIST);
}

void SetPlainCell(CGridCtrl* pGrid, int nRow, int nCol) {
  if (pGrid->GetCellType(nRow, nCol) != 0) pGrid->SetCellType(nRow, nCol, 0);
  CGridCellBase* pCell = pGrid->GetCell(nRow, nCol);
  if (pCell && pCell->GetType() != GVK_TEXT) pGrid->SetItemType(nRow, nCol, GVK_TEXT);
}

int LastRowHeight(CGridCtrl* pGrid) {
  const int rows = pGrid->GetRowCount();
  return rows > 0 ? pGrid->GetRowHeight(rows - 1) : kDefaultRowHeight;
}

void SetCellLocked(CGridCtrl* pGrid, int nRow, int nCol, bool bLocked) {
  const UINT state = pGrid->GetItemState(nRow, nCol);
  // Touches the read-only bit alone, so the cell's other state flags survive.
  pGrid->SetItemState(nRow, nCol, bLocked ? (state | GVIS_READONLY) : (state & ~GVIS_READONLY));
  pGrid->SetItemBkColour(nRow, nCol, bLocked ? kLockedBack : kFreeBack);
}

}  // namespace option_grid_page
