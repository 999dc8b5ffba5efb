// In-place editing as the grid sees it: starting an edit, ending the focus
// cell's edit, and taking back the text an editor returns.
#include "GridCtrl.h"
#include "GridInternal.h"

// Control id of the in-place editors.
static const UINT kEditorID = 8;

void CGridCtrl::OnEditCell(int nRow, int nCol, CPoint point, UINT nChar) {
  GridHideTitleTip(this);
  Refresh();
  Invalidate();
  if (!IsValid(nRow, nCol) || !IsCellEditable(nRow, nCol)) return;
  EnsureVisible(nRow, nCol);
  CRect rect;
  if (!IsCellVisible(nRow, nCol) || !GetCellRect(nRow, nCol, rect)) return;
  if (SendMessageToParent(nRow, nCol, GVN_BEGINLABELEDIT) < 0) return;
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (!pCell) return;
  pCell->Edit(nRow, nCol, rect, point, kEditorID, nChar);
}

void CGridCtrl::EndEditing(int) {
  if (!IsValid(m_idFocusCell)) return;
  CGridCellBase* pCell = GetCell(m_idFocusCell);
  if (pCell) pCell->EndEdit();
  for (INT_PTR i = 0; i + 3 < m_arShxFont.GetSize(); i += 4) {
    int r1 = m_arShxFont[i], c1 = m_arShxFont[i + 1], r2 = m_arShxFont[i + 2], c2 = m_arShxFont[i + 3];
    if (IsValid(r1, c1) && IsValid(r2, c2)) SetBigShxState(r1, c1, r2, c2);
  }
}

void CGridCtrl::OnEndInPlaceEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (!::IsWindow(m_hWnd)) return;
  GV_DISPINFO* pInfo = (GV_DISPINFO*)pNMHDR;
  GV_ITEM* pItem = &pInfo->item;
  OnEndEditCell(pItem->row, pItem->col, pItem->strText);
  UINT nEndKey = (UINT)pItem->lParam;
  // Tab and the navigation keys move on and open the next cell.
  if (nEndKey == VK_TAB || (nEndKey >= VK_PRIOR && nEndKey <= VK_DOWN)) {
    OnKeyDown(nEndKey, 0, 0);
    OnEditCell(m_idFocusCell.row, m_idFocusCell.col, CPoint(-1, -1), nEndKey);
  }
}

// Stores a text, keeps it when the cell and the owner accept it, else puts
// the old one back.
void CGridCtrl::StoreEditedText(int nRow, int nCol, const CString& str) {
  CString old = GetItemText(nRow, nCol, 1);
  if (str == old) return;
  SetItemText(nRow, nCol, str);
  if (ValidateEdit(nRow, nCol, str) && SendMessageToParent(nRow, nCol, GVN_ENDLABELEDIT) >= 0) {
    SetModified(TRUE, nRow, nCol);
    RedrawCell(nRow, nCol);
  } else {
    SetItemText(nRow, nCol, old);
  }
}

// An edit that changes nothing (left with Escape, the same text, or a text
// the cell refuses) is no undo step.
static bool EditChanges(CGridCtrl* pGrid, int nRow, int nCol, const CString& str) {
  return str != pGrid->GetItemText(nRow, nCol, 1) && pGrid->ValidateEdit(nRow, nCol, str);
}

void CGridCtrl::OnEndEditCell(int nRow, int nCol, CString str) {
  if (EditChanges(this, nRow, nCol, str)) {
    GridDoing doing(this, nRow, nCol);
    StoreEditedText(nRow, nCol, str);
  }
  CGridCellBase* pCell = GetCell(nRow, nCol);
  if (pCell) pCell->OnEndEdit();
}

BOOL CGridCtrl::ValidateEdit(int nRow, int nCol, LPCTSTR str) {
  CGridCellBase* pCell = GetCell(nRow, nCol);
  return pCell ? pCell->ValidateEdit(str) : TRUE;
}

void CGridCtrl::ValidateAndModifyCellContents(int nRow, int nCol, LPCTSTR strText) {
  if (!EditChanges(this, nRow, nCol, strText)) return;
  GridDoing doing(this, nRow, nCol);
  if (!IsCellEditable(nRow, nCol)) return;
  if (SendMessageToParent(nRow, nCol, GVN_BEGINLABELEDIT) < 0) return;
  StoreEditedText(nRow, nCol, strText);
}
