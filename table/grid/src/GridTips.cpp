// The grid's title tips: the hover tip over the cell under the mouse and the
// message tips callers put over cells, one per row.
#include "GridCtrl.h"
#include "GridInternal.h"
#include "TitleTip.h"
#include "WndOpr.h"

void GridHideTitleTip(CGridCtrl* pGrid) { pGrid->m_titleTip.Hide(); }

void GridSetTitleTipParent(CGridCtrl* pGrid) { pGrid->m_titleTip.SetParentWnd(pGrid); }

void GridDestroyTitleTip(CTitleTip* pTip) {
  if (!pTip) return;
  if (::IsWindow(pTip->GetSafeHwnd())) pTip->DestroyWindow();
  delete pTip;
}

void CGridCtrl::ShowHoverTip(CCellID cell, CGridCellBase* pCell) {
  CString tip = pCell->GetTipText();
  if (m_titleTip.m_strShown == tip) return;
  m_titleTip.Hide();
  if (tip.IsEmpty() || m_bRightDown || pCell->IsEditing()) return;
  CRect rect, textRect;
  if (!GetCellRect(cell, rect) || !pCell->GetTipTextRect(textRect)) return;
  const int w = rect.Width();
  rect.top -= (int)(18 * 1.2);
  rect.bottom = rect.top + 18;
  const int shift = (int)(w / 4.0);
  rect.OffsetRect(shift, 0);
  if (!m_titleTip.GetParentWnd()) m_titleTip.SetParentWnd(this);
  if (!::IsWindow(m_titleTip.GetSafeHwnd())) m_titleTip.Create(this);
  if (::IsWindow(m_titleTip.GetSafeHwnd())) {
    CDC* pDC = m_titleTip.GetDC();
    if (pDC) {
      // Measured as the tip draws it, so the whole tip is moved on screen.
      CFont* pOld = GetFont() ? pDC->SelectObject(GetFont()) : NULL;
      TEXTMETRIC tm;
      rect.right = rect.left + pDC->GetTextExtent(L" " + tip + L" ").cx + (pDC->GetTextMetrics(&tm) ? tm.tmOverhang : 0);
      if (pOld) pDC->SelectObject(pOld);
      m_titleTip.ReleaseDC(pDC);
    }
  }
  ClientToScreen(rect);
  CWndOpr::MoveRectInWindow(rect);
  ScreenToClient(rect);
  m_titleTip.Show(rect, tip, 0, rect, NULL, CLR_DEFAULT, CLR_DEFAULT);
  Refresh();
}

void CGridCtrl::ShowToolTipMessage(int nRow, int nCol, CString text) {
  CRect rect;
  if (!GetTextRect(nRow, nCol, rect)) return;
  CTitleTip* pTip = NULL;
  if (!m_mapToolTip.Lookup(nRow, pTip) || !pTip) {
    pTip = new CTitleTip;
    pTip->Create(this);
    m_mapToolTip.SetAt(nRow, pTip);
  }
  pTip->Show(rect, text, 0, NULL, NULL, CLR_DEFAULT, CLR_DEFAULT);
}
