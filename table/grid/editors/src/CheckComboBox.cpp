// The check-combo box, its in-place form for grid cells, and its edit part.
#include "CheckComboBox.h"

#include <winlocale.h>
#include <wndmetrics.h>

#include "GridInternal.h"
#include "InPlaceList.h"
#include <zkkeys.h>

namespace {

// The box whose list was opened last, and the list boxes' own procedure.
CCheckComboBox* g_pActiveCheckCombo = NULL;
// Saved when a list is hooked. Calls through it reach the list box itself and bypass
// CheckListBoxProc, which answers some messages differently.
WNDPROC g_pfnListBoxProc = NULL;


// Flips one item's tick in the active box. LB_ERR (-1), the answer when no item is highlighted,
// ends here, as does a click while no box is active.
void ToggleItem(HWND hList, int nIndex) {
  CCheckComboBox* pBox = g_pActiveCheckCombo;
  if (!pBox || nIndex < 0) return;
  RECT rect;
  if (::CallWindowProc(g_pfnListBoxProc, hList, LB_GETITEMRECT, nIndex, (LPARAM)&rect) != LB_ERR)
    ::InvalidateRect(hList, &rect, FALSE);
  pBox->SetCheck(nIndex, !pBox->GetCheck(nIndex));
  CWnd* pParent = pBox->GetParent();
  // The parent hears of a tick as of an ordinary selection change. It is told after SetCheck, so
  // text it reads from the box in its handler already includes the change.
  if (pParent) pParent->SendMessage(WM_COMMAND, MAKELONG(pBox->GetDlgCtrlID(), CBN_SELCHANGE), (LPARAM)pBox->m_hWnd);
}

LRESULT CALLBACK CheckListBoxProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_CHAR:
      if (wParam == VK_SPACE) {
        // Asked of the saved procedure, because this one answers LB_GETCURSEL with -1 and the
        // blank would then never tick anything.
        int nIndex = (int)::CallWindowProc(g_pfnListBoxProc, hWnd, LB_GETCURSEL, 0, 0);
        ToggleItem(hWnd, nIndex);
        return 0;
      }
      break;
    // The combo box never takes a list selection over: its field shows the joined text.
    case LB_GETCURSEL:
      return -1;
    case WM_LBUTTONDOWN: {
      CRect client;
      ::GetClientRect(hWnd, client);
      CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      if (client.PtInRect(pt)) {
        int nHeight = (int)::CallWindowProc(g_pfnListBoxProc, hWnd, LB_GETITEMHEIGHT, 0, 0);
        int nTop = (int)::CallWindowProc(g_pfnListBoxProc, hWnd, LB_GETTOPINDEX, 0, 0);
        // Rows share one height, as MeasureItem depends only on the font. With height 18, top
        // index 3 and a click at y = 40, 40 / 18 is 2, so item 5 is meant; a height of 0 gives -1.
        int nIndex = nHeight > 0 ? nTop + pt.y / nHeight : -1;
        CRect item;
        if (nIndex >= 0 &&
            ::CallWindowProc(g_pfnListBoxProc, hWnd, LB_GETITEMRECT, nIndex, (LPARAM)(LPRECT)item) != LB_ERR &&
            item.PtInRect(pt))
          ToggleItem(hWnd, nIndex);
      }
      break;
    }
    // The list stays open while items are ticked.
    case WM_LBUTTONUP:
      return 0;
  }
  return ::CallWindowProc(g_pfnListBoxProc, hWnd, nMsg, wParam, lParam);
}

}  // namespace

// --- the check-combo box --------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CCheckComboBox, CComboBox)
  ON_MESSAGE(WM_CTLCOLORLISTBOX, &CCheckComboBox::OnCtlColorListBox)
  ON_MESSAGE(WM_GETTEXT, &CCheckComboBox::OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, &CCheckComboBox::OnGetTextLength)
  ON_CONTROL_REFLECT(CBN_DROPDOWN, &CCheckComboBox::OnDropDown)
END_MESSAGE_MAP()

CCheckComboBox::CCheckComboBox() : m_hDropList(NULL), m_bTextValid(FALSE), m_bHeightSet(FALSE) {}

CCheckComboBox::~CCheckComboBox() {
  // ToggleItem works through this pointer, so it must not outlive the box.
  if (g_pActiveCheckCombo == this) g_pActiveCheckCombo = NULL;
}

BOOL CCheckComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The low four bits hold the combo type: a CBS_DROPDOWN (2) passed in is cleared before
  // CBS_DROPDOWNLIST (3) goes in. CBS_HASSTRINGS makes the box store the texts itself, which
  // leaves each item's data free for its tick.
  dwStyle &= ~0xF;
  dwStyle |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;
  return CComboBox::Create(dwStyle, rect, pParentWnd, nID);
}

int CCheckComboBox::SetCheck(int nIndex, BOOL bFlag) {
  // The item data is the tick itself. A bad index returns before the cached text is marked stale;
  // otherwise the text is joined again at the next read, not here.
  int nResult = SetItemData(nIndex, bFlag);
  if (nResult < 0) return nResult;
  m_bTextValid = FALSE;
  Invalidate(FALSE);
  return nResult;
}

int CCheckComboBox::GetCheck(int nIndex) { return (int)GetItemData(nIndex); }

void CCheckComboBox::SelectAll(BOOL bCheck) {
  for (int i = 0; i < GetCount(); i++) SetCheck(i, bCheck);
}

void CCheckComboBox::SetMe() { g_pActiveCheckCombo = this; }

void CCheckComboBox::OnDropDown() { SetMe(); }

LRESULT CCheckComboBox::OnCtlColorListBox(WPARAM wParam, LPARAM lParam) {
  HWND hList = (HWND)lParam;
  // The list's handle is first learned from this colour request, which comes before the list
  // paints. The NULL test makes the hook happen once per box: a second pass would save
  // CheckListBoxProc as the list's own procedure, and it would call itself without end.
  if (m_hDropList == NULL && hList && hList != m_hWnd) {
    m_hDropList = hList;
    g_pfnListBoxProc = (WNDPROC)::GetWindowLongPtr(hList, GWLP_WNDPROC);
    ::SetWindowLongPtr(hList, GWLP_WNDPROC, (LONG_PTR)CheckListBoxProc);
  }
  return DefWindowProc(WM_CTLCOLORLISTBOX, wParam, lParam);
}

void CCheckComboBox::RecalcText() {
  if (m_bTextValid) return;
  wchar_t buffer[10] = {0};
  CString separator;
  if (::GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SLIST, buffer, 10) > 0) separator = buffer;
  if (separator.IsEmpty()) separator = L";";
  // Trimmed first so that a separator already ending in a blank doesn't get two. With "," and the
  // items Red, Green and Blue, ticking Blue and then Red gives "Red, Blue": list order, not
  // ticking order.
  separator.TrimRight();
  separator += L" ";
  CString text;
  for (int i = 0; i < GetCount(); i++) {
    if (!GetItemData(i)) continue;
    CString item;
    GetLBText(i, item);
    if (!text.IsEmpty()) text += separator;
    text += item;
  }
  m_CheckedText = text;
  m_bTextValid = TRUE;
}

// Answers for the window itself, so GetWindowText gives the joined ticks and not the list
// selection.
LRESULT CCheckComboBox::OnGetText(WPARAM wParam, LPARAM lParam) {
  RecalcText();
  if (lParam == 0) return 0;
  int nSize = (int)wParam;
  if (nSize <= 0) return m_CheckedText.GetLength();
  LPTSTR out = (LPTSTR)lParam;
  // The size counts the closing zero: a size of 5 with a text of 9 characters copies 4 and puts
  // the zero at out[4].
  int n = m_CheckedText.GetLength() < nSize - 1 ? m_CheckedText.GetLength() : nSize - 1;
  wmemcpy(out, (LPCTSTR)m_CheckedText, n);
  out[n] = 0;
  return m_CheckedText.GetLength();
}

LRESULT CCheckComboBox::OnGetTextLength(WPARAM, LPARAM) {
  RecalcText();
  return m_CheckedText.GetLength();
}

void CCheckComboBox::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CDC* pDC = CDC::FromHandle(lpDIS->hDC);
  CRect checkRect(lpDIS->rcItem), textRect(lpDIS->rcItem);
  CString text;
  BOOL bBox = FALSE, bChecked = FALSE;
  if ((int)lpDIS->itemID < 0) {
    RecalcText();
    text = m_CheckedText;
  } else {
    GetLBText((int)lpDIS->itemID, text);
    bChecked = (BOOL)GetItemData((int)lpDIS->itemID);
    bBox = TRUE;
    TEXTMETRIC metrics;
    pDC->GetTextMetrics(&metrics);
    checkRect.left = 0;
    checkRect.right = metrics.tmHeight + metrics.tmExternalLeading + 6;
    checkRect.top += 1;
    checkRect.bottom -= 1;
    textRect.left = checkRect.right;
  }
  if (bBox) {
    pDC->SetBkColor(::GetSysColor(COLOR_WINDOW));
    pDC->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    pDC->DrawFrameControl(checkRect, DFC_BUTTON, DFCS_BUTTONCHECK | (bChecked ? DFCS_CHECKED : 0));
  }
  const BOOL bSelected = (lpDIS->itemState & ODS_SELECTED) != 0;
  pDC->SetBkColor(::GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  pDC->SetTextColor(::GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  pDC->FillSolidRect(textRect, pDC->GetBkColor());
  pDC->DrawText(L" " + text, textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  if (bSelected && (lpDIS->itemState & (ODS_FOCUS | ODS_NOFOCUSRECT)) == ODS_FOCUS) pDC->DrawFocusRect(textRect);
}

void CCheckComboBox::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
  CClientDC dc(this);
  CFont* pOld = dc.SelectObject(GetFont());
  TEXTMETRIC metrics;
  dc.GetTextMetrics(&metrics);
  if (pOld) dc.SelectObject(pOld);
  lpMIS->itemHeight = metrics.tmHeight + metrics.tmExternalLeading + 2;
  // Index -1 is the closed field; it gets the items' height once. The flag is set before the call,
  // so a measuring request made during it would not start another.
  if (!m_bHeightSet) {
    m_bHeightSet = TRUE;
    SetItemHeight(-1, lpMIS->itemHeight);
  }
}

// --- the edit part ------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CCheckComboEdit, CEdit)
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
END_MESSAGE_MAP()

CCheckComboEdit::CCheckComboEdit() {
  m_nFlags |= WF_OWNKEYS;  // key-downs and -ups kept from the dialog
}

BOOL CCheckComboEdit::PreTranslateMessage(MSG* pMsg) {
  return GridEditPartPreTranslate(pMsg) || CEdit::PreTranslateMessage(pMsg);
}

void CCheckComboEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  if (CInPlaceCheckList* pOwner = dynamic_cast<CInPlaceCheckList*>(GetOwner())) pOwner->EndEdit();
}

void CCheckComboEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Ctrl with a navigation key goes to the owning list, whose OnKeyDown ends the edit; OnKeyUp
  // does likewise with Tab, Return and Escape.
  if (GridEditPartHandsKeyDown(this, nChar, nRepCnt, nFlags)) return;
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CCheckComboEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (GridEditPartHandsKeyUp(this, nChar, nRepCnt, nFlags)) return;
  CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
}

// --- the in-place check list -----------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CInPlaceCheckList, CCheckComboBox)
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_GETDLGCODE()
  ON_WM_CTLCOLOR_REFLECT()
  ON_CONTROL_REFLECT(CBN_DROPDOWN, &CInPlaceCheckList::OnDropdown)
END_MESSAGE_MAP()

CInPlaceCheckList::CInPlaceCheckList(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                                     COLORREF crFore, COLORREF crBack, CStringArray& Items, CString sInitText)
    : m_nDropLines(4),
      m_InitText(sInitText),
      m_nRow(nRow),
      m_nCol(nColumn),
      m_nEndKey(0),
      m_bArrowsEnd(FALSE),
      m_TextColor(crFore),
      m_BackColor(crBack),
      m_bEnded(FALSE) {
  const int nHeight = GridDropComboRect(rect, m_nDropLines);
  if (!Create(dwStyle | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL, rect, pParent, nID)) return;
  // The derived CBN_DROPDOWN entry is found before the base's, so OnDropDown doesn't run for this
  // class and the box must make itself active here.
  SetMe();
  GridFillDropCombo(this, pParent, Items, nHeight);
  SetDroppedWidth(GridComboDropWidth(this));
  GridShowDropCombo(this, m_InitText);
  SetFocus();
}

CInPlaceCheckList::~CInPlaceCheckList() {}

void CInPlaceCheckList::EndEdit() {
  // The first end wins. The flag is set before the report because that may move the focus and come
  // back here through a kill-focus handler.
  if (m_bEnded) return;
  m_bEnded = TRUE;
  CString text;
  if (::IsWindow(m_hWnd)) GetWindowText(text);
  GridEditorReportEnd(this, m_nRow, m_nCol, text, m_nEndKey);
}

void CInPlaceCheckList::PostNcDestroy() {
  CCheckComboBox::PostNcDestroy();
  // The object owns itself, so it must come from new and can't be used once its window is
  // destroyed.
  delete this;
}

void CInPlaceCheckList::OnKillFocus(CWnd* pNewWnd) {
  CCheckComboBox::OnKillFocus(pNewWnd);
  if (pNewWnd != this) EndEdit();
}

void CInPlaceCheckList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!GridEditorKeyDownEnds(this, nChar, m_bArrowsEnd, m_nEndKey)) CCheckComboBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CInPlaceCheckList::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE) SetWindowText(m_InitText);
  // For Tab, Return and Escape this stores the key and moves the focus to the parent; OnKillFocus
  // then runs EndEdit, which reports that key.
  if (!GridEditorKeyUpEnds(this, nChar, m_nEndKey)) CCheckComboBox::OnKeyUp(nChar, nRepCnt, nFlags);
}

UINT CInPlaceCheckList::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

HBRUSH CInPlaceCheckList::CtlColor(CDC*, UINT) { return NULL; }

void CInPlaceCheckList::OnDropdown() {
  SetDroppedWidth(GridComboDropWidth(this));
}
