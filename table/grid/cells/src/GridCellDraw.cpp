// Drawing and printing of a cell: the place of the last drawing is kept;
// the contents are painted by the cell painter.
#include "GridCellBase.h"

BOOL CGridCellBase::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  return OnDraw(pDC, nRow, nCol, rect, bEraseBkgnd);
}

BOOL CGridCellBase::OnDraw(CDC*, int nRow, int nCol, CRect rect, BOOL) {
  m_rcLastDraw = rect;
  m_idLastDraw = CCellID(nRow, nCol);
  return TRUE;
}

BOOL CGridCellBase::PrintCell(CDC*, int, int, CRect) { return FALSE; }
