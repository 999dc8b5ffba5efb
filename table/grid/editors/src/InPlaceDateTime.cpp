// The in-place date-time picker.
#include "InPlaceDateTime.h"

#include "GridInternal.h"

BEGIN_MESSAGE_MAP(CInPlaceDateTime, CDateTimeCtrl)
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CInPlaceDateTime::CInPlaceDateTime(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                                   COLORREF crFore, COLORREF crBack, CTime* pcTime, UINT nFirstChar)
    : m_pTime(pcTime),
      m_nRow(nRow),
      m_nCol(nColumn),
      m_nEndKey(0),
      m_bArrowsEnd(FALSE),
      m_TextColor(crFore),
      m_BackColor(crBack),
      m_bEnded(FALSE) {
  if (!Create(dwStyle | WS_CHILD | WS_VISIBLE | WS_BORDER, rect, pParent, nID)) return;
  SetTime(m_pTime);
  SetFont(pParent->GetFont());
  SetFocus();
  // The key that opened the editor is typed into it, except a click, Return or codes 33 to 40
  // (Page Up to the arrows). The digit 5 has code 53 and so starts the input.
  if (nFirstChar != VK_LBUTTON && nFirstChar != VK_RETURN && (nFirstChar < VK_PRIOR || nFirstChar > VK_DOWN))
    SendMessage(WM_CHAR, nFirstChar, 0);
}

CInPlaceDateTime::~CInPlaceDateTime() {}

void CInPlaceDateTime::EndEdit() {
  if (m_bEnded) return;
  m_bEnded = TRUE;
  CString text;
  if (::IsWindow(m_hWnd)) {
    // m_InitText isn't set by the constructor, so the creator has to fill it before the edit can
    // end with Escape.
    if (m_nEndKey == VK_ESCAPE) {
      text = m_InitText;
    } else {
      GetWindowText(text);
      // Written before the report, so its receiver finds the new time in place. The CTime belongs
      // to the caller and must outlive the editor.
      if (m_pTime) GetTime(*m_pTime);
    }
  }
  GridEditorReportEnd(this, m_nRow, m_nCol, text, m_nEndKey);
}

void CInPlaceDateTime::PostNcDestroy() {
  CDateTimeCtrl::PostNcDestroy();
  delete this;
}

void CInPlaceDateTime::OnKillFocus(CWnd* pNewWnd) {
  CDateTimeCtrl::OnKillFocus(pNewWnd);
  if (pNewWnd != this) EndEdit();
}

void CInPlaceDateTime::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!GridEditorKeyDownEnds(this, nChar, m_bArrowsEnd, m_nEndKey)) CDateTimeCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CInPlaceDateTime::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The end key is stored before the focus moves, because the focus loss runs EndEdit at once.
  if (!GridEditorKeyUpEnds(this, nChar, m_nEndKey)) CDateTimeCtrl::OnKeyUp(nChar, nRepCnt, nFlags);
}

UINT CInPlaceDateTime::OnGetDlgCode() { return DLGC_WANTALLKEYS; }
