/*
 * Tree control whose items can each carry a data object naming a function to run. With m_nRunMode
 * 0 a selection change starts that function, with 1 a double-click does, and a click on a check
 * box starts it in either mode. The data objects hang on the items as raw pointers: they are made
 * on demand and freed by walking the tree, at the latest when the window is destroyed. Tool tips
 * use the item handle as the tool id all the way from the hit test to the text request.
 */
#include "CmdTreeCtrl.h"

#include <winnls.h>

#include <cstring>

#include "STDGlobeInfo.h"

BEGIN_MESSAGE_MAP(CCmdTreeCtrl, CTreeCtrl)
  ON_NOTIFY_REFLECT(TVN_SELCHANGED, &CCmdTreeCtrl::OnSelChanged)
  ON_NOTIFY_REFLECT(NM_CLICK, &CCmdTreeCtrl::OnClick)
  ON_NOTIFY_REFLECT(NM_DBLCLK, &CCmdTreeCtrl::OnDblClk)
  ON_WM_LBUTTONDBLCLK()
  ON_WM_DESTROY()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFFFFFF, &CCmdTreeCtrl::OnToolTipText)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, &CCmdTreeCtrl::OnToolTipText)
END_MESSAGE_MAP()

CCmdTreeCtrl::CCmdTreeCtrl() {}

CCmdTreeCtrl::~CCmdTreeCtrl() {}

void CCmdTreeCtrl::PreSubclassWindow() {
  CTreeCtrl::PreSubclassWindow();
  EnableToolTips(TRUE);
}

// Makes the data on first use, so null comes back only for a null item. The tree owns the object;
// callers must not delete it.
TCmdItemData* CCmdTreeCtrl::GetCmdItemData(HTREEITEM item) {
  if (!item) return nullptr;
  auto* data = reinterpret_cast<CmdItemData*>(GetItemData(item));
  if (!data) {
    auto* fresh = new TCmdItemData;
    SetItemData(item, reinterpret_cast<DWORD_PTR>(fresh));
    return fresh;
  }
  return static_cast<TCmdItemData*>(data);
}

// Takes first and its following siblings, each with its whole subtree, parents before children.
void CCmdTreeCtrl::CollectViews(HTREEITEM first, CArray<CView*, CView*>& views) {
  for (HTREEITEM it = first; it; it = GetNextSiblingItem(it)) {
    auto* data = reinterpret_cast<CmdItemData*>(GetItemData(it));
    auto* cmd = dynamic_cast<TCmdItemData*>(data);
    if (cmd && cmd->m_pView) views.Add(cmd->m_pView);
    CollectViews(GetChildItem(it), views);
  }
}

void CCmdTreeCtrl::GetAllItemDataView(CArray<CView*, CView*>& views) { CollectViews(GetRootItem(), views); }

void CCmdTreeCtrl::GetItemDataView(HTREEITEM item, CArray<CView*, CView*>& views) {
  if (item) CollectViews(GetChildItem(item), views);
}

void CCmdTreeCtrl::DeleteDataOf(HTREEITEM item) {
  auto* data = reinterpret_cast<CmdItemData*>(GetItemData(item));
  if (!data) return;
  // detached first, so a destructor that reaches the tree finds nothing
  SetItemData(item, 0);
  delete data;
}

void CCmdTreeCtrl::DeleteDataBelow(HTREEITEM item) {
  for (HTREEITEM it = GetChildItem(item); it; it = GetNextSiblingItem(it)) {
    DeleteDataBelow(it);
    DeleteDataOf(it);
  }
}

void CCmdTreeCtrl::CleanItemData() {
  if (!m_hWnd) return;
  for (HTREEITEM it = GetRootItem(); it; it = GetNextSiblingItem(it)) {
    DeleteDataBelow(it);
    DeleteDataOf(it);
  }
}

// Frees the data of everything under the item but not the item's own. Call it before removing the
// child items, since no handler in the message map frees data when an item is deleted.
void CCmdTreeCtrl::DeleteBranchData(HTREEITEM item) {
  if (item) DeleteDataBelow(item);
}

// Returns 1 only when a function was started; OnLButtonDblClk relies on that to choose between
// running and the default handling.
int CCmdTreeCtrl::RunItemFunction(HTREEITEM item) {
  if (!item) return 0;
  auto* cmd = dynamic_cast<TCmdItemData*>(reinterpret_cast<CmdItemData*>(GetItemData(item)));
  if (!cmd || cmd->m_sFunction.IsEmpty()) return 0;
  const CString function = cmd->m_sFunction;  // the function may clean the data
  STDGlobeInfo()->RunFunction(function, CString(), CString(), CString(), CString(), CString(), CString());
  return 1;
}

void CCmdTreeCtrl::OnSelChanged(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  if (m_nRunMode == 0) RunItemFunction(GetSelectedItem());
  *pResult = 0;
}

void CCmdTreeCtrl::OnClick(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;
  DWORD pos = GetMessagePos();
  // The casts to short keep negative screen coordinates, as on a monitor left of the primary one:
  // a low word of 65526 becomes -10.
  CPoint pt((short)LOWORD(pos), (short)HIWORD(pos));
  ScreenToClient(&pt);
  UINT flags = 0;
  HTREEITEM clicked = HitTest(pt, &flags);
  if (!clicked || !(flags & TVHT_ONITEMSTATEICON)) return;
  HTREEITEM selected = GetSelectedItem();
  if (!selected) return;
  auto* cmd = dynamic_cast<TCmdItemData*>(reinterpret_cast<CmdItemData*>(GetItemData(selected)));
  if (!cmd || cmd->m_sFunction.IsEmpty()) return;
  // The tree flips the box after this notification; the function is shown
  // the state the box is about to take.
  const BOOL before = GetCheck(clicked);
  SetCheck(clicked, !before);
  RunItemFunction(selected);
  // Without this step the tree's own flip would undo the click: off, shown as on, back to off,
  // then flipped to on. The function may have closed the window, hence the test.
  if (::IsWindow(m_hWnd)) SetCheck(clicked, before);
}

void CCmdTreeCtrl::OnDblClk(NMHDR* /*pNMHDR*/, LRESULT* pResult) { *pResult = 0; }

void CCmdTreeCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // An item without a function falls through and still expands or collapses.
  if (m_nRunMode == 1 && RunItemFunction(GetSelectedItem())) return;  // no expand or collapse
  CTreeCtrl::OnLButtonDblClk(nFlags, point);
}

void CCmdTreeCtrl::OnDestroy() {
  CleanItemData();
  CTreeCtrl::OnDestroy();
}

// The returned handle differs from item to item, so moving to another label counts as a new tool;
// -1 means no tool. The text is left as a callback, which brings the request to OnToolTipText with
// the handle in idFrom.
INT_PTR CCmdTreeCtrl::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  auto* self = const_cast<CCmdTreeCtrl*>(this);
  UINT flags = 0;
  HTREEITEM item = self->HitTest(point, &flags);
  if (!item || !(flags & TVHT_ONITEMLABEL)) return -1;
  CRect label;
  if (!self->GetItemRect(item, &label, TRUE)) return -1;
  if (pTI) {
    pTI->hwnd = m_hWnd;
    pTI->uId = reinterpret_cast<UINT_PTR>(item);
    pTI->rect = label;
    pTI->lpszText = LPSTR_TEXTCALLBACKW;
  }
  return reinterpret_cast<INT_PTR>(item);
}

CString CCmdTreeCtrl::GetItemTipText(HTREEITEM item) {
  auto* data = reinterpret_cast<CmdItemData*>(GetItemData(item));
  if (data) return CString(L" ") + data->GetToolTipString();
  return GetItemText(item);
}

void CCmdTreeCtrl::CopyTipText(const CString& text, char (&buffer)[80]) {
  // Whole characters only: a double-byte character is never split.
  int used = 0;
  const int n = text.GetLength();
  for (int i = 0; i < n;) {
    int len = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < n) ? 2 : 1;
    char bytes[16];
    int got = WideCharToMultiByte(CP_THREAD_ACP, 0, text.GetString() + i, len, bytes, sizeof(bytes), nullptr, nullptr);
    // 79 bytes plus the terminator fill the buffer. With 78 bytes used, a two-byte character would
    // make 80, so the text ends there.
    if (got <= 0 || used + got > 79) break;
    memcpy(buffer + used, bytes, got);
    used += got;
    i += len;
  }
  buffer[used] = '\0';
}

void CCmdTreeCtrl::CopyTipText(const CString& text, WCHAR (&buffer)[80]) {
  const int n = text.GetLength() < 79 ? text.GetLength() : 79;
  for (int i = 0; i < n; i++) buffer[i] = text[i];
  buffer[n] = 0;
}

BOOL CCmdTreeCtrl::OnToolTipText(UINT /*id*/, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  // ids are items; a tool that is the window itself is not ours
  auto* w = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
  // FALSE leaves the notification to the other handlers.
  if (pNMHDR->idFrom == reinterpret_cast<UINT_PTR>(m_hWnd)) return FALSE;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(pNMHDR->idFrom);
  if (!item) return FALSE;
  const CString tip = GetItemTipText(item);
  if (pNMHDR->code == TTN_NEEDTEXTA) {
    auto* a = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
    CopyTipText(tip, a->szText);
    a->lpszText = a->szText;
  } else {
    CopyTipText(tip, w->szText);
    w->lpszText = w->szText;
  }
  return TRUE;
}
