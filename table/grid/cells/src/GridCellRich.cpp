// The rich-text cell, and the grid's calls into it.
#include "GridCellRich.h"

#include <richedit.h>

#include "CRichEditBaseCtrl.h"
#include "GridCtrl.h"
#include "GridInternal.h"
#include "InPlaceEdit.h"
#include "StringOpr.h"
#include "WndOpr.h"

// Shows rich text in a grid cell by loading the cell's text into a rich-edit control of zero size
// and having that control print itself onto the grid's device context. The control is made on
// first need, belongs to the cell and is refilled on each draw, so its contents last no longer
// than that. Editing runs in a separate in-place window. The free functions at the end let the
// grid read, normalise and style a cell through the same control.
IMPLEMENT_DYNCREATE(CGridCellRich, CGridCell)

// Control id of a rich-text cell's hidden drawing control.
static const UINT kRichDrawID = 30339;

CGridCellRich::CGridCellRich() : m_pRichEdit(NULL) {}

// The grid, as parent window, may already have destroyed the control's window, so the handle is
// tested before DestroyWindow; the C++ object is the cell's to delete either way.
CGridCellRich::~CGridCellRich() {
  if (m_pRichEdit) {
    if (::IsWindow(m_pRichEdit->GetSafeHwnd())) m_pRichEdit->DestroyWindow();
    delete m_pRichEdit;
  }
}

CGridCellBase& CGridCellRich::operator=(CGridCellBase& other) {
  // The copy makes its own drawing control when it needs one.
  CGridCell::operator=(other);
  return *this;
}

// Reuses the object when only its window has gone and creates the window anew. Callers must expect
// NULL, which comes back while the cell has no grid, the grid has no window or creation fails.
CRichEditBaseCtrl* CGridCellRich::GetRichEdit() {
  if (m_pRichEdit && ::IsWindow(m_pRichEdit->GetSafeHwnd())) return m_pRichEdit;
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid || !::IsWindow(pGrid->GetSafeHwnd())) return NULL;
  if (!m_pRichEdit) m_pRichEdit = new CRichEditBaseCtrl;
  if (!m_pRichEdit->Create(WS_CHILD | WS_VISIBLE | ES_NOHIDESEL | ES_AUTOHSCROLL | ES_MULTILINE, CRect(0, 0, 0, 0),
                           pGrid, kRichDrawID))
    return NULL;
  return m_pRichEdit;
}

CRichEditBaseCtrl* CGridCellRich::GetRichEditIfMade() const {
  return m_pRichEdit && ::IsWindow(m_pRichEdit->GetSafeHwnd()) ? m_pRichEdit : NULL;
}

BOOL CGridCellRich::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  m_idLastDraw = CCellID(nRow, nCol);
  m_rcLastDraw = rect;
  // a light selection colour, as the rich-edit control shows its own
  int nSaved = 0;
  COLORREF crBack = 0;
  if (!PaintBackground(pDC, rect, bEraseBkgnd, TRUE, nSaved, crBack)) return FALSE;

  DrawDecorations(pDC, nRow, nCol, rect, TRUE);

  CRect text = rect;
  GetTextRect(text);
  // EM_FORMATRANGE takes its rectangles in twips, 1440 to the inch. At 96 dpi a left edge of 100
  // pixels becomes 100 * 1440 / 96 = 1500.
  const int dpiX = ::GetDeviceCaps(pDC->m_hAttribDC, LOGPIXELSX);
  const int dpiY = ::GetDeviceCaps(pDC->m_hAttribDC, LOGPIXELSY);
  CRect twips(::MulDiv(text.left, 1440, dpiX), ::MulDiv(text.top, 1440, dpiY), ::MulDiv(text.right, 1440, dpiX),
              ::MulDiv(text.bottom, 1440, dpiY));
  if (CRichEditBaseCtrl* pRich = GetRichEdit()) {
    // Selecting everything first makes the empty ReplaceSel wipe the text of the previous draw.
    pRich->SetSel(0, -1);
    pRich->SetBackgroundColor(FALSE, crBack);
    pRich->ReplaceSel(L"");
    pRich->SetRTF(GetText());
    FORMATRANGE fr;
    memset(&fr, 0, sizeof(fr));
    fr.hdc = pDC->m_hDC;
    fr.hdcTarget = pDC->m_hDC;
    fr.rc = twips;
    fr.rcPage = twips;
    fr.chrg.cpMin = 0;
    fr.chrg.cpMax = -1;
    pRich->SendMessage(EM_FORMATRANGE, 1, (LPARAM)&fr);
    pRich->SetSel(0, -1);
    CRect client;
    pRich->GetClientRect(client);
    pRich->SendMessage(EM_DISPLAYBAND, 0, (LPARAM)&client);
  }
  pDC->RestoreDC(nSaved);
  return TRUE;
}

BOOL CGridCellRich::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
  if (m_bEditing && m_pEditWnd) {
    // A key that arrives while the editor is open goes on to it instead of opening a second one.
    m_pEditWnd->PostMessage(nChar >= 128 ? WM_IME_CHAR : WM_CHAR, nChar, 0);
    return TRUE;
  }
  DWORD dwFormat = GetFormat();
  DWORD dwStyle = (dwFormat & DT_RIGHT) ? 2 : (dwFormat & DT_CENTER) ? 1 : 0;
  m_bEditing = TRUE;
  return AdoptEditor(new CInPlaceRichEdit(m_pGrid, rect, dwStyle, nID, nRow, nCol, CString(GetText()), nChar));
}

void CGridCellRich::EndEdit() {
  if (CInPlaceRichEdit* pEdit = dynamic_cast<CInPlaceRichEdit*>(m_pEditWnd)) pEdit->EndEdit();
}

void CGridCellRich::SetDefaultFont(LPCTSTR szFaceName) {
  CRichEditBaseCtrl* pRich = GetRichEdit();
  if (!pRich || !szFaceName) return;
  CHARFORMAT cf;
  memset(&cf, 0, sizeof(cf));
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_FACE;
  // One character less than the buffer is copied, so the zero left by memset still ends a long
  // name.
  wcsncpy(cf.szFaceName, szFaceName, LF_FACESIZE - 1);
  pRich->SetDefaultCharFormat(cf);
}

void CGridCellRich::SetTextHeight(long nHeight) {
  CRichEditBaseCtrl* pRich = GetRichEdit();
  if (!pRich) return;
  CHARFORMAT cf;
  memset(&cf, 0, sizeof(cf));
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_SIZE;
  // In twips, a twentieth of a point: 200 gives 10 point text.
  cf.yHeight = nHeight;
  pRich->SetDefaultCharFormat(cf);
}

// Only switches the effect on, because mask and effects carry the same bit; a second call does not
// switch it off. Without an open rich editor nothing happens.
void CGridCellRich::SetEditorEffect(DWORD dwMask) {
  CInPlaceRichEdit* pEdit = m_bEditing ? dynamic_cast<CInPlaceRichEdit*>(m_pEditWnd) : NULL;
  if (!pEdit || !::IsWindow(pEdit->GetSafeHwnd())) return;
  CHARFORMAT cf;
  memset(&cf, 0, sizeof(cf));
  cf.cbSize = sizeof(cf);
  cf.dwMask = dwMask;
  cf.dwEffects = dwMask;  // CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE share the mask bits
  pEdit->SetSelectionCharFormat(cf);
}

void CGridCellRich::SetBold() { SetEditorEffect(CFM_BOLD); }
void CGridCellRich::SetItalic() { SetEditorEffect(CFM_ITALIC); }
void CGridCellRich::SetUnderline() { SetEditorEffect(CFM_UNDERLINE); }

// --- the grid's calls ---------------------------------------------------------------------------
BOOL GridRichCellRTF(CGridCellBase* pCell, CString& rtf) {
  CGridCellRich* pRich = dynamic_cast<CGridCellRich*>(pCell);
  if (!pRich) return FALSE;
  // A cell without a control gives FALSE and leaves rtf as it was; none is created just for
  // reading.
  CRichEditBaseCtrl* pCtrl = pRich->GetRichEditIfMade();
  if (!pCtrl) return FALSE;
  // The cell's current text, not what the control last drew (a control not
  // drawn yet is empty and would lose it); a plain text stays plain.
  const CString text = pRich->GetText();
  if (!CStringOpr::IsRtf(text)) {
    rtf = text;
    return TRUE;
  }
  pCtrl->SetRTF(text);
  rtf = pCtrl->GetRTF(FALSE);
  return TRUE;
}

BOOL GridRichCellNormalise(CGridCellBase* pCell, CString& text) {
  CGridCellRich* pRich = dynamic_cast<CGridCellRich*>(pCell);
  CRichEditBaseCtrl* pCtrl = pRich ? pRich->GetRichEdit() : NULL;
  if (!pCtrl) return FALSE;
  // The round trip overwrites what the control held; Draw loads the cell's text again next time.
  pCtrl->SetRTF(text);
  text = pCtrl->GetRTF(FALSE);
  return TRUE;
}

void GridRichCellSetFont(CGridCellBase* pCell, const LOGFONT* plf) {
  CGridCellRich* pRich = dynamic_cast<CGridCellRich*>(pCell);
  CRichEditBaseCtrl* pCtrl = pRich && plf ? pRich->GetRichEdit() : NULL;
  if (!pCtrl) return;
  CHARFORMAT cf;
  memset(&cf, 0, sizeof(cf));
  cf.cbSize = sizeof(cf);
  CWndOpr::Logfont2CharFormat(cf, *plf, 0);
  pCtrl->SetDefaultCharFormat(cf);
}
