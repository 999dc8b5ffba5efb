// The numeric cell.
#include "GridCellNumeric.h"

#include "GridCtrl.h"
#include "GridInternal.h"
#include "InPlaceEdit.h"

IMPLEMENT_DYNCREATE(CGridCellNumeric, CGridCell)

CGridCellNumeric::CGridCellNumeric() {}

BOOL CGridCellNumeric::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
  if (m_bEditing && m_pEditWnd) return TRUE;
  m_bEditing = TRUE;
  m_pEditWnd = GridCreateInPlaceEdit(m_pGrid, rect, ES_NUMBER, nID, nRow, nCol, CString(GetText()), nChar, NULL, 0);
  // An editor that could not be made leaves the cell out of the editing state.
  if (!m_pEditWnd) m_bEditing = FALSE;
  return TRUE;
}

void CGridCellNumeric::EndEdit() {
  if (CInPlaceEdit* pEdit = dynamic_cast<CInPlaceEdit*>(m_pEditWnd)) pEdit->EndEdit();
}
