// The plug-in check list and its in-place caption editor.
#include "PluginCheckListBox.h"

#include "SetupGlobeInfo.h"

// Shows plug-in entries as checkable rows and lets the user rename a row through a small edit
// window laid over it. Filling copies captions and flags from the global plug-in list into the
// rows, and reading copies them back by position, so row order has to match entry order. The edit
// window reports Enter, Escape, a right click or loss of focus to the list by message, and the
// list alone creates and destroys it. The edited row number, -1 when idle, keeps the end step from
// running twice.
BEGIN_MESSAGE_MAP(CCaptionEdit, CEdit)
  ON_WM_KEYUP()
  ON_WM_KILLFOCUS()
  ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

void CCaptionEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Handling the message destroys this edit's window, so the key must not go on to the base class
  // afterwards.
  if (nChar == VK_RETURN || nChar == VK_ESCAPE) {
    GetParent()->SendMessage(WM_CAPTION_EDIT_END, nChar == VK_RETURN ? 1 : 0, 0);
    return;
  }
  CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CCaptionEdit::OnKillFocus(CWnd* pNewWnd) {
  // The base class goes first, because the message below can destroy the window.
  CEdit::OnKillFocus(pNewWnd);
  if (GetParent()) GetParent()->SendMessage(WM_CAPTION_EDIT_END, 1, 0);
}

void CCaptionEdit::OnRButtonDown(UINT, CPoint) { GetParent()->SendMessage(WM_CAPTION_EDIT_END, 1, 0); }

BEGIN_MESSAGE_MAP(CPluginCheckListBox, CCheckListBox)
  ON_MESSAGE(WM_CAPTION_EDIT_END, &CPluginCheckListBox::OnCaptionEditEnd)
  ON_WM_KEYUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CPluginCheckListBox::~CPluginCheckListBox() {
  if (m_edit.GetSafeHwnd()) m_edit.DestroyWindow();
}

void CPluginCheckListBox::FillPluginCheckList() {
  ResetContent();
  for (const PluginEntry& entry : SetupGlobeInfo()->m_plugins.m_entries) {
    if (!PluginList::IsListedEntry(entry)) continue;
    const int row = AddString(entry.caption);
    // A flag of 2 shows as checked and comes back from ReadPluginCheckList as 1.
    if (row >= 0) SetCheck(row, entry.flag > 0 ? 1 : 0);
  }
}

void CPluginCheckListBox::ReadPluginCheckList() {
  const int rows = GetCount();
  int k = 0;
  for (PluginEntry& entry : SetupGlobeInfo()->m_plugins.m_entries) {
    // k counts listed entries only: with listed, unlisted, listed, the third entry reads row 1.
    if (!PluginList::IsListedEntry(entry)) continue;
    if (k >= rows) break;
    entry.flag = GetCheck(k) ? 1 : 0;
    GetText(k, entry.caption);
    k++;
  }
}

void CPluginCheckListBox::SetAll(int check) {
  for (int row = 0; row < GetCount(); row++) SetCheck(row, check);
  Invalidate();
}

int CPluginCheckListBox::SelectedRow() const {
  const int caret = GetCaretIndex();
  // In a multiple selection the caret row wins; otherwise the topmost selected row is taken.
  if (caret >= 0 && caret < GetCount() && GetSel(caret) > 0) return caret;
  for (int row = 0; row < GetCount(); row++)
    if (GetSel(row) > 0) return row;
  return -1;
}

BOOL CPluginCheckListBox::BeginCaptionEdit() {
  const int row = SelectedRow();
  if (row < 0) return FALSE;
  if (m_edit.GetSafeHwnd()) EndCaptionEdit(TRUE);
  CRect rc;
  GetItemRect(row, &rc);
  rc.left += 12;
  rc.top -= 2;
  rc.bottom += 2;
  CString text;
  GetText(row, text);
  if (!m_edit.CreateEx(WS_EX_CLIENTEDGE, L"Edit", text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rc, this, 1))
    return FALSE;
  m_edit.SetFont(GetFont());
  // Set only once the window exists, so a failed creation leaves no edit pending.
  m_editRow = row;
  m_edit.SetSel(0, -1);
  m_edit.SetFocus();
  return TRUE;
}

void CPluginCheckListBox::EndCaptionEdit(BOOL keep) {
  const int row = m_editRow;
  if (row < 0 || !m_edit.GetSafeHwnd()) return;
  m_editRow = -1;  // the edit's own focus loss below ends nothing more
  CString text;
  m_edit.GetWindowText(text);
  CString old;
  // The list may have been refilled with fewer rows since the edit began, hence the range check.
  if (row < GetCount()) GetText(row, old);
  if (keep && row < GetCount() && text != old) {
    // A row's text is changed by deleting and inserting it, which would lose its check.
    const int check = GetCheck(row);
    DeleteString(row);
    // With 5 rows, deleting row 4 leaves 4, so -1 appends the text at the end.
    const int at = InsertString(row >= GetCount() ? -1 : row, text);
    SetCheck(at, check);
    SetSel(-1, FALSE);
    SetSel(at, TRUE);
    SetCaretIndex(at);
    if (GetStyle() & LBS_NOTIFY)
      GetParent()->SendMessage(WM_CAPTION_RENAMED, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(old.GetString()));
  }
  // Asked before the window goes; focus returns to the list only if the editor still had it.
  const bool hadFocus = GetFocus() == &m_edit;
  m_edit.DestroyWindow();
  if (hadFocus) SetFocus();
  Invalidate();
}

LRESULT CPluginCheckListBox::OnCaptionEditEnd(WPARAM wParam, LPARAM) {
  EndCaptionEdit(wParam == 1);
  return 0;
}

void CPluginCheckListBox::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_INSERT) {
    BeginCaptionEdit();
    return;
  }
  CCheckListBox::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CPluginCheckListBox::OnLButtonDblClk(UINT nFlags, CPoint point) {
  BOOL outside = TRUE;
  const int row = static_cast<int>(ItemFromPoint(point, outside));
  const int selected = SelectedRow();
  // Filled inside the condition below: with rc.left 0 and rows 16 high, the editor opens from x =
  // 16 on.
  CRect rc;
  // Past the check box only: a double click there flips the check.
  if (!outside && row == selected && row >= 0 && GetItemRect(row, &rc) != LB_ERR && point.x >= rc.left + rc.Height()) {
    BeginCaptionEdit();
    return;
  }
  CCheckListBox::OnLButtonDblClk(nFlags, point);
}

void CPluginCheckListBox::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  // The editor was placed over its row once, at creation, so it closes before the rows move.
  EndCaptionEdit(TRUE);
  CCheckListBox::OnVScroll(code, pos, bar);
}

void CPluginCheckListBox::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  EndCaptionEdit(TRUE);
  CCheckListBox::OnHScroll(code, pos, bar);
}

BOOL CPluginCheckListBox::OnMouseWheel(UINT flags, short delta, CPoint pt) {
  EndCaptionEdit(TRUE);
  return CCheckListBox::OnMouseWheel(flags, delta, pt);
}
