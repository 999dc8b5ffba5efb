// The in-place list of combo cells and its edit part.
#include "InPlaceList.h"

#include <wndmetrics.h>

#include "GridCtrl.h"
#include "GridInternal.h"
#include "TableGlobeInfo.h"
#include <zkkeys.h>

namespace {

// Windows gives the edit child of a combo box the control id 1001, so GetDlgItem finds it under
// this number.
const UINT kEditPartID = 1001;

// EnumFonts callback. lParam carries the combo box, and the font type is kept as item data because
// DrawItem tests it for TRUETYPE_FONTTYPE. A skipped face returns 1 as well, since 0 would stop
// the enumeration.
int CALLBACK AddTrueTypeFace(const LOGFONT* plf, const TEXTMETRIC*, DWORD nFontType, LPARAM lParam) {
  if (!(nFontType & TRUETYPE_FONTTYPE)) return 1;
  CComboBox* pCombo = (CComboBox*)lParam;
  int nIndex = pCombo->AddString(plf->lfFaceName);
  if (nIndex >= 0) pCombo->SetItemData(nIndex, nFontType);
  return 1;
}

}  // namespace

// The widest item counts, measured in the combo's own font with room for a vertical scroll bar,
// plus one digit as a margin. The result is capped at 200 pixels: a widest text of 150 with a 17
// pixel bar and a 7 pixel digit gives 174, while a text of 190 gives 200.
int GridComboDropWidth(CComboBox* pCombo) {
  CClientDC dc(pCombo);
  CFont* pOld = dc.SelectObject(pCombo->GetFont());
  int nScroll = ::GetSystemMetrics(SM_CXVSCROLL);
  int nWidth = 0;
  for (int i = 0; i < pCombo->GetCount(); i++) {
    CString text;
    pCombo->GetLBText(i, text);
    int cx = dc.GetTextExtent(text).cx + nScroll;
    if (cx > nWidth) nWidth = cx;
  }
  nWidth += dc.GetTextExtent(L"0").cx;
  if (pOld) dc.SelectObject(pOld);
  return nWidth > 200 ? 200 : nWidth;
}

// Grows the caller's rectangle in place, since the height a combo box is created with includes its
// dropped list. The old height is returned because it is needed afterwards: a height of 18 with 20
// lines moves the bottom down by 360 pixels plus a scroll bar, and 18 comes back.
int GridDropComboRect(CRect& rect, int nDropLines) {
  const int nHeight = rect.Height();
  rect.bottom = rect.bottom + nDropLines * nHeight + ::GetSystemMetrics(SM_CYHSCROLL);
  return nHeight;
}

void GridFillDropCombo(CComboBox* pCombo, CWnd* pParent, const CStringArray& items, int nItemHeight) {
  for (INT_PTR i = 0; i < items.GetSize(); i++) pCombo->AddString(items[i]);
  pCombo->SetFont(pParent->GetFont());
  // Index -1 means the selection field, not the list items, so this fits the closed combo to the
  // cell.
  pCombo->SetItemHeight(-1, nItemHeight);
}

void GridShowDropCombo(CComboBox* pCombo, const CString& initText) {
  pCombo->SendMessage(CB_SETHORIZONTALEXTENT, 0, 0);
  // SelectString looks for an item that begins with the text, ignoring case; the text is set
  // directly only when there is none.
  if (pCombo->SelectString(-1, initText) == CB_ERR) pCombo->SetWindowText(initText);
  pCombo->ShowDropDown();
}

// --- the edit part ------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CComboEdit, CEdit)
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
END_MESSAGE_MAP()

CComboEdit::CComboEdit() {
  m_nFlags |= WF_OWNKEYS;  // key-downs and -ups kept from the dialog
}
CComboEdit::~CComboEdit() {}

BOOL CComboEdit::PreTranslateMessage(MSG* pMsg) {
  return GridEditPartPreTranslate(pMsg) || CEdit::PreTranslateMessage(pMsg);
}

void CComboEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  // Losing the focus here ends the edit for lists that have an edit part;
  // CInPlaceList::OnKillFocus does it for those without. An owner of another type is ignored.
  CInPlaceList* pOwner = dynamic_cast<CInPlaceList*>(GetOwner());
  if (pOwner) pOwner->EndEdit();
}

void CComboEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // A nonzero result stops the key here, so the edit control never acts on it.
  if (GridEditPartHandsKeyDown(this, nChar, nRepCnt, nFlags)) return;
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CComboEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (GridEditPartHandsKeyUp(this, nChar, nRepCnt, nFlags)) return;
  CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
}

// --- the list ------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CInPlaceList, CComboBox)
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_GETDLGCODE()
  ON_WM_CTLCOLOR_REFLECT()
  ON_CONTROL_REFLECT(CBN_DROPDOWN, &CInPlaceList::OnDropdown)
  ON_CONTROL_REFLECT(CBN_SELENDOK, &CInPlaceList::OnSelendOK)
END_MESSAGE_MAP()

CInPlaceList::CInPlaceList(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                           COLORREF crFore, COLORREF crBack, CStringArray& Items, CString sInitText,
                           UINT nFirstChar, BOOL bShowNow)
    : m_nDropLines(20),
      m_InitText(sInitText),
      m_nRow(nRow),
      m_nCol(nColumn),
      m_nEndKey(0),
      m_bArrowsEnd(FALSE),
      m_TextColor(crFore),
      m_BackColor(crBack),
      m_nFontType(0),
      m_bEnded(FALSE) {
  const int nHeight = GridDropComboRect(rect, m_nDropLines);
  // Without a window the constructor stops here, as everything below needs one.
  if (!Create(dwStyle | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL, rect, pParent, nID)) return;
  GridLoadFontIcons(m_FontIcons);
  GridFillDropCombo(this, pParent, Items, nHeight);

  if (bShowNow) {
    // The width is read from the items, so they have to be in the list by now.
    WidenDropDown();
    GridShowDropCombo(this, m_InitText);
  }

  // The low two bits of the style hold the kind of combo: 1 simple, 2 drop-down, 3 drop-down list.
  // The last has no edit part, so there is nothing to subclass and no caret to place.
  if ((dwStyle & 3) == CBS_DROPDOWNLIST) {
    SetFocus();
    return;
  }
  // Subclassed before the focus moves, so that CComboEdit's handlers are already in place when it
  // does.
  if (CWnd* pEdit = GetDlgItem(kEditPartID)) m_EditPart.SubclassWindow(pEdit->GetSafeHwnd());
  SetFocus();
  const int nLength = m_InitText.GetLength();
  // A start by click, Return or Backspace puts the caret behind the text; Backspace is then also
  // sent on as a character.
  if (nFirstChar == VK_LBUTTON || nFirstChar == VK_RETURN || nFirstChar == VK_BACK) {
    SetEditSel(nLength, nLength);
    if (m_EditPart.GetSafeHwnd()) m_EditPart.SendMessage(EM_SCROLLCARET, 0, 0);
    if (nFirstChar == VK_BACK) SendMessage(WM_CHAR, nFirstChar, 0);
  } else {
    // Any other start selects the whole text, so that a typed character replaces it.
    SetEditSel(0, -1);
    // VK_PRIOR to VK_DOWN, 0x21 to 0x28, are the paging, End, Home and arrow keys, which open the
    // editor without typing: 0x26 sends nothing, 0x41 sends an A.
    if (nFirstChar < VK_PRIOR || nFirstChar > VK_DOWN) SendMessage(WM_CHAR, nFirstChar, 0);
  }
}

CInPlaceList::~CInPlaceList() {}

void CInPlaceList::WidenDropDown() {
  int nWidth = GridComboDropWidth(this);
  if (nWidth > GetDroppedWidth()) SetDroppedWidth(nWidth);
}

// m_nFontType picks the sources: 1 and 4 list only m_ShxFontNames, 0 lists both kinds, and other
// values list only TrueType faces. The names from m_ShxFontNames get item data 0, which sends
// DrawItem to its plain branch.
void CInPlaceList::FillFontList() {
  ResetContent();
  if (m_nFontType == 0 || m_nFontType == 1 || m_nFontType == 4) {
    for (INT_PTR i = 0; i < m_ShxFontNames.GetSize(); i++) {
      int nIndex = AddString(m_ShxFontNames[i]);
      if (nIndex >= 0) SetItemData(nIndex, 0);
    }
  }
  if (m_nFontType != 1 && m_nFontType != 4) {
    CClientDC dc(this);
    ::EnumFonts(dc.GetSafeHdc(), NULL, (FONTENUMPROC)AddTrueTypeFace, (LPARAM)this);
  }
  RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE);
}

void CInPlaceList::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CDC* pDC = CDC::FromHandle(lpDIS->hDC);
  CRect rect(lpDIS->rcItem);
  if ((lpDIS->itemState & (ODS_FOCUS | ODS_NOFOCUSRECT)) == ODS_FOCUS) pDC->DrawFocusRect(rect);
  // An item id of -1 comes from an empty list, where there is no text to fetch.
  if ((int)lpDIS->itemID < 0) return;
  int nSaved = pDC->SaveDC();
  if (lpDIS->itemState & ODS_SELECTED) {
    pDC->FillSolidRect(rect, ::GetSysColor(COLOR_HIGHLIGHT));
    pDC->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    pDC->FillSolidRect(rect, pDC->GetBkColor());
  }
  pDC->SetBkMode(TRANSPARENT);
  const BOOL bTrueType = (lpDIS->itemData & TRUETYPE_FONTTYPE) != 0;
  if (m_FontIcons.GetSafeHandle()) m_FontIcons.Draw(pDC, bTrueType ? 1 : 0, rect.TopLeft(), ILD_TRANSPARENT);
  CString text;
  GetLBText((int)lpDIS->itemID, text);
  if (bTrueType) {
    CFont face;
    // A TrueType name is shown in its own face, made 2 pixels lower than the row. In a row of 20
    // the font is 18 high, and a text measuring 16 starts (20 - 16) / 2 = 2 pixels down.
    if (face.CreateFont(rect.Height() - 2, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                        text.IsEmpty() ? L"Tahoma" : (LPCTSTR)text)) {
      CFont* pOld = pDC->SelectObject(&face);
      int nTop = (rect.Height() - pDC->GetTextExtent(text).cy) / 2;
      pDC->TextOut(rect.left + GridFontIconRoom(), rect.top + nTop, text);
      // The face has to leave the DC before its CFont is destroyed at the end of this block.
      pDC->SelectObject(pOld);
    }
  } else {
    pDC->TextOut(rect.left + GridFontIconRoom(), rect.top + 2, text);
  }
  pDC->RestoreDC(nSaved);
}

// Items keep the height the combo box proposes.
void CInPlaceList::MeasureItem(LPMEASUREITEMSTRUCT) {}

// Reports the result once. m_bEnded is set before the report, so a focus loss that follows from it
// finds the edit already ended. The text stays empty if the window is gone.
void CInPlaceList::EndEdit() {
  if (m_bEnded) return;
  m_bEnded = TRUE;
  CString text;
  if (::IsWindow(m_hWnd)) GetWindowText(text);
  GridEditorReportEnd(this, m_nRow, m_nCol, text, m_nEndKey);
}

// The object frees itself with its window, so it has to come from new and must not be used after
// the window is destroyed.
void CInPlaceList::PostNcDestroy() {
  CComboBox::PostNcDestroy();
  delete this;
}

void CInPlaceList::OnKillFocus(CWnd* pNewWnd) {
  CComboBox::OnKillFocus(pNewWnd);
  if (pNewWnd == this) return;
  // With an edit part the focus may just be passing from the combo to that child, so only the
  // drop-down list style ends here.
  if ((GetStyle() & 3) == CBS_DROPDOWNLIST) EndEdit();
}

void CInPlaceList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!GridEditorKeyDownEnds(this, nChar, m_bArrowsEnd, m_nEndKey)) CComboBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CInPlaceList::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // A list without an edit part keeps the item chosen at that moment.
  if (nChar == VK_ESCAPE && m_EditPart.GetSafeHwnd()) SetWindowText(m_InitText);
  // On Escape the initial text is back in place before this call, so an edit that ends here
  // reports the old text.
  if (!GridEditorKeyUpEnds(this, nChar, m_nEndKey)) CComboBox::OnKeyUp(nChar, nRepCnt, nFlags);
}

// Keeps Tab, Return, Escape and the arrows from being used by the dialog for its own navigation.
UINT CInPlaceList::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

// A null brush from a reflected handler leaves the colours to the parent's WM_CTLCOLOR handling.
HBRUSH CInPlaceList::CtlColor(CDC*, UINT) { return NULL; }

void CInPlaceList::OnDropdown() {}

void CInPlaceList::OnSelendOK() {
  int nIndex = GetCurSel();
  // CBN_SELENDOK comes before the combo updates its edit part, so the chosen text is copied by
  // hand; EndEdit reads the window text and would otherwise report the old one.
  if (nIndex != CB_ERR && (GetStyle() & 3) != CBS_DROPDOWNLIST) {
    CString text;
    GetLBText(nIndex, text);
    if (m_EditPart.GetSafeHwnd()) m_EditPart.SetWindowText(text);
    SetWindowText(text);
    EndEdit();
  }
  // For a drop-down list this focus change is what ends the edit, through OnKillFocus. Where
  // EndEdit has already run above, the focus loss reports nothing more.
  GetParent()->SetFocus();
}
