// The grid's in-place editors: the plain edit box and the rich-text box.
#include "InPlaceEdit.h"

#include "GridCtrl.h"
#include "GridInternal.h"
#include <zkkeys.h>

namespace {

// One re-entry guard for each editor class (all grids live on one thread).
bool g_bEditEnding = false;
// Stays set while the rich-text window closes too, unlike the plain editor's flag, which is
// cleared before its window is closed.
bool g_bRichEditEnding = false;


// Where the caret goes and whether the first character is passed on. It is
// given to the editor at once: posted, a key typed right after it could be
// taken first (keys come through the same queue here).
void PlaceCaret(CWnd* pWnd, UINT nFirstChar, int nLength, BOOL bScroll) {
  auto post = [&]() { pWnd->SendMessage(nFirstChar < 128 ? WM_CHAR : WM_IME_CHAR, nFirstChar, 0); };
  if (nFirstChar == VK_LBUTTON || nFirstChar == VK_RETURN || nFirstChar == VK_BACK) {
    // A start at the text's length and an end of -1 leave a bare caret behind the last character;
    // a Backspace sent now removes that character.
    pWnd->SendMessage(EM_SETSEL, nLength, -1);
    if (bScroll) pWnd->SendMessage(EM_SCROLLCARET, 0, 0);
    if (nFirstChar == VK_BACK) post();
    return;
  }
  // With the whole text selected, the first character typed replaces it; Tab and the codes 33 to
  // 40 only leave it selected.
  pWnd->SendMessage(EM_SETSEL, 0, -1);
  if (bScroll) pWnd->SendMessage(EM_SCROLLCARET, 0, 0);
  if (nFirstChar == VK_TAB || (nFirstChar >= VK_PRIOR && nFirstChar <= VK_DOWN)) return;
  post();
}

// Widens rect to hold the window's text and two blanks, never past the
// parent's right edge; TRUE when it grew.
BOOL Widen(CWnd* pWnd, CRect& rect) {
  CString text;
  pWnd->GetWindowText(text);
  text += L"  ";
  CWindowDC dc(pWnd);
  CFont* pOld = dc.SelectObject(pWnd->GetFont());
  CSize size = dc.GetTextExtent(text);
  if (pOld) dc.SelectObject(pOld);

  if (rect.Width() >= size.cx) return FALSE;
  CRect parent;
  pWnd->GetParent()->GetClientRect(parent);
  // With left 100, a text 90 wide and a parent ending at 160, the right edge becomes 160, not 190.
  // rect is the caller's stored rectangle and keeps the new size for the next call.
  rect.right = std::min<int>(rect.left + size.cx, parent.right);
  pWnd->MoveWindow(rect, TRUE);
  return TRUE;
}

void Notify(CWnd* pEditor, int nRow, int nCol, const CString& text, UINT nEndKey, BOOL bTestWindow) {
  CWnd* pOwner = pEditor->GetOwner();
  if (!pOwner) pOwner = pEditor->GetParent();
  if (pOwner && (!bTestWindow || ::IsWindow(pOwner->GetSafeHwnd())))
    GridSendEndEdit(pOwner, pEditor, nRow, nCol, text, (LPARAM)nEndKey);
}

}  // namespace

// --- the plain editor --------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
  ON_WM_CREATE()
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                           CString sInitText, UINT nFirstChar)
    : m_bKeepOpen(0),
      m_nRow(nRow),
      m_nCol(nColumn),
      m_InitText(sInitText),
      m_nEndKey(0),
      m_bArrowsEnd(nFirstChar != VK_LBUTTON),
      m_Rect(rect) {
  m_nFlags |= WF_OWNKEYS;  // system characters swallowed
  DWORD dwEditStyle = dwStyle | WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
  if (!Create(dwEditStyle, rect, pParent, nID)) return;
  SetWindowText(sInitText);
  UpdateWindow();
  SetFocus();
  m_bKeepOpen = 0;
  ResizeCtrl();
  // Done last, because OnChar handles the character before this returns: it needs the text in
  // place and may widen the box again.
  PlaceCaret(this, nFirstChar, sInitText.GetLength(), TRUE);
}

CInPlaceEdit::~CInPlaceEdit() {}

int CInPlaceEdit::OnCreate(LPCREATESTRUCT lpCreateStruct) { return CEdit::OnCreate(lpCreateStruct); }

void CInPlaceEdit::ResizeCtrl() {
  if (Widen(this, m_Rect)) UpdateWindow();
}

int CInPlaceEdit::SetTextFont(const LOGFONT& lf) {
  // A CFont must let go of its old font before it can create another. It is a member because the
  // window keeps only the handle, and the font has to last as long as it is shown.
  m_Font.DeleteObject();
  m_Font.CreateFontIndirect(&lf);
  SetFont(&m_Font, TRUE);
  return 1;
}

int CInPlaceEdit::SetTextFont(long nPointSize, int bBold, int bItalic, const CString& sFaceName) {
  int nPixelsY = 96;
  CDC* pDC = GetDC();
  if (pDC) {
    nPixelsY = pDC->GetDeviceCaps(LOGPIXELSY);
    ReleaseDC(pDC);
  }
  LOGFONT lf;
  memset(&lf, 0, sizeof(lf));
  // Negative means character height without internal leading. 10 points at 96 dots per inch give
  // 10 * 96 / 72 = 13.3, rounded to 13, so -13.
  lf.lfHeight = -MulDiv(nPointSize, nPixelsY, 72);
  lf.lfWeight = bBold ? FW_BOLD : 0;
  lf.lfItalic = bItalic != 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, sFaceName, LF_FACESIZE - 1);
  return SetTextFont(lf);
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_SYSCHAR) return TRUE;
  return CEdit::PreTranslateMessage(pMsg);
}

void CInPlaceEdit::OnKillFocus(CWnd* pNewWnd) {
  if (m_bKeepOpen) return;
  CEdit::OnKillFocus(pNewWnd);
  EndEdit();
}

void CInPlaceEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE) SetWindowText(m_InitText);
  // When this is TRUE the focus has moved, OnKillFocus has run EndEdit and, unless m_bKeepOpen is
  // set, the object has deleted itself, so no member may be used before the return. Escape puts
  // the text back first, since EndEdit reads it from the window.
  if (GridEditorKeyUpEnds(this, nChar, m_nEndKey)) return;
  CEdit::OnChar(nChar, nRepCnt, nFlags);
  ResizeCtrl();
}

void CInPlaceEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!GridEditorKeyDownEnds(this, nChar, m_bArrowsEnd, m_nEndKey)) CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

UINT CInPlaceEdit::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

void CInPlaceEdit::EndEdit() {
  if (m_bKeepOpen || g_bEditEnding) return;
  g_bEditEnding = true;
  CString text;
  GetWindowText(text);
  Notify(this, m_nRow, m_nCol, text, m_nEndKey, TRUE);
  g_bEditEnding = false;
  // Sent, not posted: the window is destroyed and the object deleted before this returns.
  if (::IsWindow(GetSafeHwnd())) SendMessage(WM_CLOSE, 0, 0);
}

void CInPlaceEdit::PostNcDestroy() {
  CEdit::PostNcDestroy();
  delete this;
}

// --- the rich-text editor ----------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CInPlaceRichEdit, CRichEditBaseCtrl)
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
  ON_WM_CREATE()
END_MESSAGE_MAP()

CInPlaceRichEdit::CInPlaceRichEdit(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                                   CString sInitText, UINT nFirstChar)
    : m_nRow(nRow),
      m_nCol(nColumn),
      m_InitText(sInitText),
      m_nEndKey(0),
      m_bArrowsEnd(nFirstChar != VK_LBUTTON),
      m_Rect(rect) {
  m_nFlags |= WF_OWNKEYS;  // system characters swallowed
  m_Rect.DeflateRect(1, 1);
  if (!Create(dwStyle | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_MULTILINE, m_Rect, pParent, nID)) return;
  SetFocus();
  SetFont(pParent->GetFont(), TRUE);
  SetWindowText(L"");
  SetRTF(sInitText);
  SetSel(0, -1);
  PlaceCaret(this, nFirstChar, sInitText.GetLength(), FALSE);
}

CInPlaceRichEdit::~CInPlaceRichEdit() {}

int CInPlaceRichEdit::OnCreate(LPCREATESTRUCT lpCreateStruct) { return CRichEditBaseCtrl::OnCreate(lpCreateStruct); }

BOOL CInPlaceRichEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_SYSCHAR) return TRUE;
  return CRichEditBaseCtrl::PreTranslateMessage(pMsg);
}

void CInPlaceRichEdit::OnKillFocus(CWnd* pNewWnd) {
  CRichEditBaseCtrl::OnKillFocus(pNewWnd);
  EndEdit();
}

// Ends the edit before the grid takes the focus back (the window is gone by then).
void CInPlaceRichEdit::EndWithKey(UINT nChar) {
  m_nEndKey = nChar;
  // Fetched now because EndEdit can delete the object; after it, only this local may be used. The
  // end key must be stored before, as EndEdit reports it.
  CWnd* pParent = GetParent();
  EndEdit();
  pParent->SetFocus();
}

void CInPlaceRichEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE) SetRTF(m_InitText);
  if (nChar == VK_ESCAPE || nChar == VK_TAB || nChar == VK_RETURN) {
    EndWithKey(nChar);
    return;
  }
  CRichEditBaseCtrl::OnChar(nChar, nRepCnt, nFlags);
  Widen(this, m_Rect);
}

void CInPlaceRichEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Opened by a key, the editor ends on a plain arrow or page key; opened by a click it needs
  // Ctrl, so that arrows can move the caret.
  if (GridIsNavigationKey(nChar) && (m_bArrowsEnd || (::GetKeyState(VK_CONTROL) & 0x8000))) {
    EndWithKey(nChar);
    return;
  }
  CRichEditBaseCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

UINT CInPlaceRichEdit::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

void CInPlaceRichEdit::EndEdit() {
  if (g_bRichEditEnding) return;
  g_bRichEditEnding = true;
  Notify(this, m_nRow, m_nCol, GetRTF(FALSE), m_nEndKey, FALSE);
  // Destroying the focused window sends it a focus loss; with the flag still set, that can't
  // report again. The object is gone afterwards, so only the global is touched.
  if (::IsWindow(GetSafeHwnd())) SendMessage(WM_CLOSE, 0, 0);
  g_bRichEditEnding = false;
}

void CInPlaceRichEdit::PostNcDestroy() {
  CRichEditBaseCtrl::PostNcDestroy();
  delete this;
}

// --- the cells' way in -------------------------------------------------------------------------------------------
CWnd* GridCreateInPlaceEdit(CGridCtrl* pGrid, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol,
                            CString sInitText, UINT nFirstChar, LOGFONT* plf, int bKeepOpen) {
  CInPlaceEdit* pEdit = new CInPlaceEdit(pGrid, rect, dwStyle, nID, nRow, nCol, sInitText, nFirstChar);
  if (!::IsWindow(pEdit->GetSafeHwnd())) {
    delete pEdit;
    return NULL;
  }
  if (plf) pEdit->SetTextFont(*plf);
  // Set after construction, because the constructor clears it. While it is set, a focus loss is
  // ignored and EndEdit does nothing.
  if (bKeepOpen) pEdit->m_bKeepOpen = 1;
  return pEdit;
}

void GridSendEndEdit(CWnd* pOwner, CWnd* pFrom, int nRow, int nCol, const CString& text, LPARAM lParam) {
  GV_DISPINFO dispinfo;
  dispinfo.hdr.hwndFrom = pFrom->GetSafeHwnd();
  dispinfo.hdr.idFrom = pFrom->GetDlgCtrlID();
  dispinfo.hdr.code = GVN_ENDLABELEDIT;
  dispinfo.item.mask = GVIF_TEXT | GVIF_PARAM;
  dispinfo.item.row = nRow;
  dispinfo.item.col = nCol;
  dispinfo.item.strText = text;
  dispinfo.item.lParam = lParam;
  // The record is on the stack and the send is synchronous, so the receiver has to copy what it
  // wants to keep.
  pOwner->SendMessage(WM_NOTIFY, dispinfo.hdr.idFrom, (LPARAM)&dispinfo);
}

BOOL GridIsNavigationKey(UINT nChar) {
  // VK_LEFT to VK_DOWN are 37 to 40; Home and End (36 and 35) stay with the editor.
  return nChar == VK_PRIOR || nChar == VK_NEXT || (nChar >= VK_LEFT && nChar <= VK_DOWN);
}

BOOL GridEditPartHandsKeyDown(CWnd* pEditPart, UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!GridIsNavigationKey(nChar) || !(::GetKeyState(VK_CONTROL) & 0x8000) || pEditPart->GetDlgCtrlID() != 1001)
    return FALSE;
  // Rebuilds the message's lParam: repeat count 1 and flags 0x14D give 0x014D0001. The owner gets
  // it while Ctrl is still down, so its edit ends even when plain arrows don't end it.
  if (CWnd* pOwner = pEditPart->GetOwner()) pOwner->SendMessage(WM_KEYDOWN, nChar, nRepCnt + (((DWORD)nFlags) << 16));
  return TRUE;
}

BOOL GridEditPartHandsKeyUp(CWnd* pEditPart, UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != VK_TAB && nChar != VK_RETURN && nChar != VK_ESCAPE) return FALSE;
  if (CWnd* pOwner = pEditPart->GetOwner()) pOwner->SendMessage(WM_KEYUP, nChar, nRepCnt + (((DWORD)nFlags) << 16));
  return TRUE;
}

BOOL GridEditPartPreTranslate(MSG* pMsg) {
  // Key messages are dispatched here and reported as handled, so a dialog's own filter doesn't
  // take Tab, Return or Escape first. WM_SYSCHAR is dropped undispatched.
  if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
    ::TranslateMessage(pMsg);
    ::DispatchMessage(pMsg);
    return TRUE;
  }
  return pMsg->message == WM_SYSCHAR;
}

BOOL GridEditorKeyDownEnds(CWnd* pEditor, UINT nChar, BOOL bArrowsEnd, UINT& nEndKey) {
  if (!GridIsNavigationKey(nChar) || !(bArrowsEnd || (::GetKeyState(VK_CONTROL) & 0x8000))) return FALSE;
  // Stored before SetFocus, whose kill-focus message reaches the editor before the call returns
  // and may end the edit. A plain editor may be deleted by then, so after TRUE callers leave it
  // alone.
  nEndKey = nChar;
  pEditor->GetParent()->SetFocus();
  return TRUE;
}

BOOL GridEditorKeyUpEnds(CWnd* pEditor, UINT nChar, UINT& nEndKey) {
  if (nChar != VK_TAB && nChar != VK_RETURN && nChar != VK_ESCAPE) return FALSE;
  nEndKey = nChar;
  pEditor->GetParent()->SetFocus();
  return TRUE;
}

void GridEditorReportEnd(CWnd* pEditor, int nRow, int nCol, const CString& text, UINT nEndKey) {
  CWnd* pOwner = pEditor->GetOwner();
  if (pOwner && ::IsWindow(pOwner->GetSafeHwnd())) GridSendEndEdit(pOwner, pEditor, nRow, nCol, text, (LPARAM)nEndKey);
  // Posted, not sent: EndEdit can run inside the editor's own kill-focus handler, and the object
  // has to last until that has returned.
  if (::IsWindow(pEditor->GetSafeHwnd())) pEditor->PostMessage(WM_CLOSE, 0, 0);
}
