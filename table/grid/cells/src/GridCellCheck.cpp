// The check cell.
#include "GridCellCheck.h"

#include <wndmetrics.h>

#include "GridCtrl.h"
#include "IntArray.h"

// Adds a check box to the ordinary cell and lets one click set a whole selection of them. Draw
// records the cell's rectangle in m_DrawnRect, and box placement, hit testing and repainting all
// rely on it, so they are meaningful only after a first draw. m_nLinkMode decides whether a click
// also reaches the selected rows or columns.
IMPLEMENT_DYNCREATE(CGridCellCheck, CGridCell)

CGridCellCheck::CGridCellCheck() : m_nLinkMode(0), m_bCheck(FALSE), m_DrawnRect(0, 0, 0, 0) {}

CGridCellBase& CGridCellCheck::operator=(CGridCellBase& other) {
  if (this == &other) return *this;
  CGridCell::operator=(other);
  // A source of another cell type has no check data, so this cell keeps its own state.
  if (other.IsKindOf(RUNTIME_CLASS(CGridCellCheck))) {
    CGridCellCheck& check = static_cast<CGridCellCheck&>(other);
    m_nLinkMode = check.m_nLinkMode;
    m_bCheck = check.m_bCheck;
    m_DrawnRect = check.m_DrawnRect;
  }
  return *this;
}

// Returns the previous state. A cell that has not been drawn has an empty rectangle and is not
// repainted.
int CGridCellCheck::SetCheck(int bChecked) {
  int nOld = m_bCheck;
  m_bCheck = bChecked;
  CGridCtrl* pGrid = GetGrid();
  if (!m_DrawnRect.IsRectEmpty() && pGrid && ::IsWindow(pGrid->GetSafeHwnd()))
    pGrid->InvalidateRect(m_DrawnRect, TRUE);
  return nOld;
}

// The box is a square offset by 3 and 1 from the drawn corner. For corner (10, 20) and side 17 it
// spans (13, 21) to (30, 38).
CRect CGridCellCheck::GetCheckPlacement() {
  int nSide = ::GetSystemMetrics(SM_CXHSCROLL);
  CPoint origin = m_DrawnRect.TopLeft() + CPoint(3, 1);
  return CRect(origin.x, origin.y, origin.x + nSide, origin.y + nSide);
}

BOOL CGridCellCheck::GetTextRect(LPRECT pRect) {
  if (!CGridCell::GetTextRect(pRect)) return FALSE;
  int nShift = ::GetSystemMetrics(SM_CXHSCROLL) + 2 * (int)GetMargin();
  // Clamped so the rectangle never turns inside out: left 10, right 20 and shift 23 give left 20,
  // an empty width.
  pRect->left = pRect->left + nShift > pRect->right ? pRect->right : pRect->left + nShift;
  return TRUE;
}

CSize CGridCellCheck::GetCellExtent(CDC* pDC) {
  int nBox = ::GetSystemMetrics(SM_CXHSCROLL) + 2 * (int)GetMargin();
  CSize size = CGridCell::GetCellExtent(pDC);
  return CSize(size.cx + nBox, size.cy + nBox);
}

BOOL CGridCellCheck::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  BOOL bResult = CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
  // Must be stored before GetCheckPlacement, which reads it.
  m_DrawnRect = rect;
  CRect box = GetCheckPlacement();
  if (pDC) pDC->DrawFrameControl(box, DFC_BUTTON, DFCS_BUTTONCHECK | (m_bCheck ? DFCS_CHECKED : 0));
  return bResult;
}

void CGridCellCheck::OnClick(CPoint PointCellRelative) {
  // The point arrives relative to the cell and is moved to grid coordinates to match the box.
  PointCellRelative += m_DrawnRect.TopLeft();
  if (!GetCheckPlacement().PtInRect(PointCellRelative)) return;
  m_bCheck = m_bCheck ? 0 : 1;
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid) return;
  if (::IsWindow(pGrid->GetSafeHwnd())) pGrid->InvalidateRect(m_DrawnRect, TRUE);
  CCellID focus = pGrid->GetFocusCell();
  // Stays empty in any other link mode, so the loop below does nothing.
  CIntArray lines;
  if (m_nLinkMode == 1) pGrid->GetSelectRows(lines);
  else if (m_nLinkMode == 2) pGrid->GetSelectCols(lines);
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    // Mode 1 walks the selected rows in the focus column, mode 2 the selected columns in the focus
    // row. With focus (4, 2) and rows 3 to 5, mode 1 reaches (3, 2), (4, 2) and (5, 2). They all
    // take the clicked cell's new state instead of toggling separately.
    int nRow = m_nLinkMode == 1 ? (int)lines[i] : focus.row;
    int nCol = m_nLinkMode == 1 ? focus.col : (int)lines[i];
    CGridCellBase* pCell = pGrid->GetCell(nRow, nCol);
    if (pCell && pCell->IsKindOf(RUNTIME_CLASS(CGridCellCheck))) static_cast<CGridCellCheck*>(pCell)->SetCheck(m_bCheck);
  }
  // The parent is told once per click, with the focus cell's position, after the linked cells are
  // updated.
  SendMessageToParent(focus.row, focus.col, GVN_ENDLABELEDIT);
}
