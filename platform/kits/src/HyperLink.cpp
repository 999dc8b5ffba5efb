/*
 * Turns a static control into a link. PreSubclassWindow settles a base font and ApplyFont derives
 * the displayed one from it, while CtlColor takes the text colour from the hover and visited
 * flags. A click opens the stored address through the shell, and success marks the link visited.
 */
#include "HyperLink.h"
#include <wndscale.h>

#include <shellapi.h>

IMPLEMENT_DYNAMIC(CHyperLink, CStatic)

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
  ON_CONTROL_REFLECT_EX(STN_CLICKED, &CHyperLink::OnClicked)
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CHyperLink::CHyperLink()
    : m_crLinkColour(RGB(0, 0, 238)),
      m_crVisitedColour(RGB(85, 26, 139)),
      m_crHoverColour(RGB(255, 0, 0)),
      m_bVisited(FALSE),
      m_bUnderline(TRUE),
      m_bOverControl(FALSE),
      m_lfBase() {}

CHyperLink::~CHyperLink() = default;

void CHyperLink::PreSubclassWindow() {
  // Clicks must reach the control.
  ModifyStyle(0, SS_NOTIFY);
  CStatic::PreSubclassWindow();
  // The control's own font is preferred, then the parent's, then a built-in fallback.
  CFont* base = GetFont();
  if (!base && GetParent()) base = GetParent()->GetFont();
  if (!base || !base->GetLogFont(&m_lfBase)) {
    // as at 96 dots an inch, in the screen's scale
    m_lfBase = LOGFONT();
    m_lfBase.lfHeight = -ZkScreenFromLogical(12);
    lstrcpynW(m_lfBase.lfFaceName, L"MS Shell Dlg", LF_FACESIZE);
  }
  ApplyFont();
}

void CHyperLink::ApplyFont() {
  if (!m_hWnd) return;
  LOGFONT lf = m_lfBase;
  lf.lfUnderline = m_bUnderline ? TRUE : FALSE;
  // The font object must be empty before a new font is created in it. Starting from m_lfBase each
  // time lets the underline be switched off again.
  m_UnderlineFont.DeleteObject();
  m_UnderlineFont.CreateFontIndirect(&lf);
  SetFont(&m_UnderlineFont, FALSE);
}

void CHyperLink::SetURL(CString strURL) { m_strURL = strURL; }

void CHyperLink::SetColours(COLORREF crLinkColour, COLORREF crVisitedColour, COLORREF crHoverColour) {
  // A value of (COLORREF)-1 leaves that colour as it was.
  if (crLinkColour != (COLORREF)-1) m_crLinkColour = crLinkColour;
  if (crVisitedColour != (COLORREF)-1) m_crVisitedColour = crVisitedColour;
  if (crHoverColour != (COLORREF)-1) m_crHoverColour = crHoverColour;
  if (m_hWnd) Invalidate();
}

void CHyperLink::SetVisited(BOOL bVisited) {
  m_bVisited = bVisited;
  if (m_hWnd) Invalidate();
}

void CHyperLink::SetUnderline(BOOL bUnderline) {
  m_bUnderline = bUnderline;
  ApplyFont();
  if (m_hWnd) Invalidate();
}

COLORREF CHyperLink::GetTextColour() const {
  if (m_bOverControl) return m_crHoverColour;
  return m_bVisited ? m_crVisitedColour : m_crLinkColour;
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT) {
  pDC->SetTextColor(GetTextColour());
  pDC->SetBkMode(TRANSPARENT);
  return (HBRUSH)GetStockObject(NULL_BRUSH);
}

BOOL CHyperLink::GotoURL(LPCTSTR url, int showcmd) {
  if (!url || !*url) return FALSE;
  const HINSTANCE result = ShellExecuteW(NULL, L"open", url, NULL, NULL, showcmd);
  // ShellExecute reports success only by a value above 32; at or below it the link stays
  // unvisited.
  if ((INT_PTR)result <= 32) return FALSE;
  SetVisited(TRUE);
  return TRUE;
}

BOOL CHyperLink::OnClicked() {
  // Without an address the parent decides what the click does.
  if (m_strURL.IsEmpty()) return FALSE;
  GotoURL(m_strURL, SW_SHOW);
  // TRUE keeps the click from the parent, even when the address could not be opened.
  return TRUE;
}

void CHyperLink::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bOverControl) {
    m_bOverControl = TRUE;
    Invalidate();
    // A leave request serves once, so it is made on the first move after entering; OnMouseLeave
    // clears the flag and the next entry asks again.
    TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, m_hWnd, 0};
    TrackMouseEvent(&t);
  }
  CStatic::OnMouseMove(nFlags, point);
}

void CHyperLink::OnMouseLeave() {
  m_bOverControl = FALSE;
  Invalidate();
}
