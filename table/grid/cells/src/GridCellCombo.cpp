// The combo cell and the font-name cell.
#include "GridCellCombo.h"

#include <wndmetrics.h>

#include "GridCtrl.h"
#include "GridInternal.h"
#include "CheckComboBox.h"
#include "InPlaceList.h"

// Two grid cells that are edited through a drop-down window, one with a single choice and one with
// a check list. Edit marks the cell as being edited, builds a new list window from the options and
// style kept in the cell, and hands it to AdoptEditor, whose result it returns. Later calls find
// that window again by casting m_pEditWnd, so the cell holds no second pointer to it. Painting and
// measuring start from the plain cell and add the drop arrow and its room.
IMPLEMENT_DYNCREATE(CGridCellCombo, CGridCell)
IMPLEMENT_DYNCREATE(CGridCellCheckCombo, CGridCell)

CGridCellCombo::CGridCellCombo() : m_nFontType(0), m_Style(CBS_DROPDOWN) {}

CGridCellCombo::~CGridCellCombo() {}

// The base part is copied from whatever cell is given, the combo fields only when the source is a
// combo cell too. Assigning a plain cell therefore keeps this cell's options, style and font
// names.
CGridCellBase& CGridCellCombo::operator=(CGridCellBase& other) {
  if (this == &other) return *this;
  CGridCell::operator=(other);
  if (other.IsKindOf(RUNTIME_CLASS(CGridCellCombo))) {
    CGridCellCombo& combo = static_cast<CGridCellCombo&>(other);
    m_nFontType = combo.m_nFontType;
    m_ShxFontNames.Copy(combo.m_ShxFontNames);
    m_Options.Copy(combo.m_Options);
    m_Style = combo.m_Style;
  }
  return *this;
}

void CGridCellCombo::SetOptions(CStringArray& ar) { m_Options.Copy(ar); }

// Compares whole names on lower-case copies, so case makes no difference and the stored names stay
// as they were. An empty name list gives 0.
int CGridCellCombo::IsSelShxFont() {
  CString text = GetText();
  text.MakeLower();
  for (INT_PTR i = 0; i < m_ShxFontNames.GetSize(); i++) {
    CString name = m_ShxFontNames[i];
    name.MakeLower();
    if (name == text) return 1;
  }
  return 0;
}

// The cast gives NULL when no editor is open and also when the open window is of another class, so
// callers need only one test.
CInPlaceList* CGridCellCombo::InPlaceList() const { return dynamic_cast<CInPlaceList*>(m_pEditWnd); }

BOOL CGridCellCombo::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
  // A repeated call while the editor is open reports success and keeps the existing window. The
  // flag alone is not enough: without a window a new editor is built.
  if (m_bEditing && m_pEditWnd) return TRUE;
  m_bEditing = TRUE;
  CInPlaceList* pList = NULL;
  if (GetType() == GVK_SHXFONT) {
    CString text = GetText();
    // The default name is stored in the cell itself, so an empty font cell holds Tahoma as soon as
    // editing starts, whatever is chosen afterwards.
    if (text.IsEmpty()) {
      text = L"Tahoma";
      SetText(text);
    }
    // CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3, so OR-ing the latter into the default style
    // gives 3: a font can be picked but not typed. The initial text is passed empty because the
    // selection is made below, once the list is filled.
    pList = new CInPlaceList(m_pGrid, rect,
                             m_Style | CBS_DROPDOWNLIST | CBS_HASSTRINGS | CBS_OWNERDRAWVARIABLE | CBS_SORT | WS_VSCROLL,
                             nID, nRow, nCol, GetTextClr(), GetBackClr(), m_Options, CString(), nChar, FALSE);
    if (::IsWindow(pList->GetSafeHwnd())) {
      pList->m_ShxFontNames.Copy(m_ShxFontNames);
      pList->m_nFontType = m_nFontType;
      pList->FillFontList();
      pList->WidenDropDown();
      // SelectString searches from the top of the list and matches by prefix, ignoring case. It
      // can only succeed after FillFontList has run.
      if (pList->SelectString(-1, text) == CB_ERR) pList->SetWindowText(L"Tahoma");
      pList->ShowDropDown();
      pList->SetFocus();
    }
  } else {
    pList = new CInPlaceList(m_pGrid, rect, m_Style, nID, nRow, nCol, GetTextClr(), GetBackClr(), m_Options,
                             CString(GetText()), nChar, TRUE);
  }
  return AdoptEditor(pList);
}

// An open list finishes the edit itself. Without one the grid's owner is still notified with the
// cell's current text, provided both windows exist.
void CGridCellCombo::EndEdit() {
  if (CInPlaceList* pList = InPlaceList()) {
    pList->EndEdit();
    return;
  }
  if (!m_pGrid) return;
  CWnd* pOwner = m_pGrid->GetOwner();
  if (pOwner && ::IsWindow(pOwner->GetSafeHwnd()) && ::IsWindow(m_pGrid->GetSafeHwnd()))
    GridSendEndEdit(pOwner, m_pGrid, -1, -1, GetText(), 0);
}

CWnd* CGridCellCombo::GetEditWnd() const {
  CInPlaceList* pList = InPlaceList();
  // The two low style bits hold the combo kind. Kind 3, the drop-down list, has no edit part, so
  // the caller gets NULL just as it does when no list is open.
  if (pList && (pList->GetStyle() & 3) != CBS_DROPDOWNLIST) return &pList->m_EditPart;
  return NULL;
}

BOOL CGridCellCombo::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  return DrawWithDropArrow(pDC, nRow, nCol, rect, bEraseBkgnd);
}

CSize CGridCellCombo::GetCellExtent(CDC* pDC) {
  CSize size = CGridCell::GetCellExtent(pDC);
  return CSize(size.cx + ::GetSystemMetrics(SM_CXVSCROLL), size.cy + ::GetSystemMetrics(SM_CYHSCROLL));
}

// --- the check-combo cell ---------------------------------------------------------------------------
CGridCellCheckCombo::CGridCellCheckCombo() : m_Style(CBS_DROPDOWN) {}

// Follows the same rule as the combo cell: options and style are taken over only from another
// check-combo cell.
CGridCellBase& CGridCellCheckCombo::operator=(CGridCellBase& other) {
  if (this == &other) return *this;
  CGridCell::operator=(other);
  if (other.IsKindOf(RUNTIME_CLASS(CGridCellCheckCombo))) {
    CGridCellCheckCombo& combo = static_cast<CGridCellCheckCombo&>(other);
    m_Options.Copy(combo.m_Options);
    m_Style = combo.m_Style;
  }
  return *this;
}

CInPlaceCheckList* CGridCellCheckCombo::CheckList() const { return dynamic_cast<CInPlaceCheckList*>(m_pEditWnd); }

BOOL CGridCellCheckCombo::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT) {
  if (m_bEditing && m_pEditWnd) return TRUE;
  m_bEditing = TRUE;
  CInPlaceCheckList* pList = new CInPlaceCheckList(m_pGrid, rect, m_Style, nID, nRow, nCol, GetTextClr(), GetBackClr(),
                                                   m_Options, CString(GetText()));
  return AdoptEditor(pList);
}

// Unlike the combo cell, this sends nothing to the owner when no check list is open.
void CGridCellCheckCombo::EndEdit() {
  if (CInPlaceCheckList* pList = CheckList()) pList->EndEdit();
}

// A check list is always a drop-down list: no edit part.
CWnd* CGridCellCheckCombo::GetEditWnd() const { return NULL; }

BOOL CGridCellCheckCombo::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  return DrawWithDropArrow(pDC, nRow, nCol, rect, bEraseBkgnd);
}

CSize CGridCellCheckCombo::GetCellExtent(CDC* pDC) {
  CSize size = CGridCell::GetCellExtent(pDC);
  return CSize(size.cx + ::GetSystemMetrics(SM_CXVSCROLL), size.cy + ::GetSystemMetrics(SM_CYHSCROLL));
}
