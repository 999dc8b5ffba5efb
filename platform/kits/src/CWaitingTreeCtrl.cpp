// The tree that fills items as they are expanded.
#include "CWaitingTreeCtrl.h"

// Fills tree items on demand. Expanding an item without children makes OnItemExpanding call
// Populate, which shows a waiting entry while the overridable PopulateItem inserts the real ones.
// DeleteChildren empties an item so that it can be filled again, and RefreshSubItems does so and
// refills at once if the item was open.
IMPLEMENT_DYNAMIC(CWaitingTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CWaitingTreeCtrl, CTreeCtrl)
  ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDING, &CWaitingTreeCtrl::OnItemExpanding)
END_MESSAGE_MAP()

CWaitingTreeCtrl::CWaitingTreeCtrl() : m_strWait(L"请稍候..."), m_bPopulating(FALSE) {}

CWaitingTreeCtrl::~CWaitingTreeCtrl() = default;

// TRUE means the filling is final: an item still empty loses its plus sign. An override returning
// FALSE keeps the plus, so the user can try again.
BOOL CWaitingTreeCtrl::PopulateItem(HTREEITEM) { return TRUE; }

void CWaitingTreeCtrl::SetChildFlag(HTREEITEM hItem, int nChildren) {
  if (!hItem || hItem == TVI_ROOT) return;
  TVITEM it{};
  it.mask = TVIF_CHILDREN | TVIF_HANDLE;
  it.hItem = hItem;
  it.cChildren = nChildren;
  SetItem(&it);
}

BOOL CWaitingTreeCtrl::Populate(HTREEITEM hParent) {
  HTREEITEM parent = hParent ? hParent : TVI_ROOT;
  HTREEITEM wait = InsertItem(m_strWait, parent, TVI_LAST);
  // Paints the waiting entry now, because PopulateItem holds the thread until it is done.
  if (m_hWnd) UpdateWindow();
  // While this is set, OnItemExpanding lets expansions through without starting a nested fill.
  m_bPopulating = TRUE;
  BOOL keepPlus = !PopulateItem(parent);
  m_bPopulating = FALSE;
  // PopulateItem may run code that destroys the tree, after which no item may be touched.
  if (!m_hWnd) return FALSE;
  // Has to go before the child test below, which would otherwise count it as a real child.
  if (wait) DeleteItem(wait);
  BOOL has = GetChildItem(parent) != nullptr;
  if (parent != TVI_ROOT) {
    SetChildFlag(parent, has || keepPlus ? 1 : 0);
    // an item left empty is filled again on its next expand
    if (!has) SetItemState(parent, 0, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  }
  return has;
}

BOOL CWaitingTreeCtrl::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
  NMTREEVIEW* nm = (NMTREEVIEW*)pNMHDR;
  *pResult = 0;
  if (nm->action != TVE_EXPAND || m_bPopulating) return FALSE;
  HTREEITEM item = nm->itemNew.hItem;
  if (!item || GetChildItem(item)) return FALSE;  // filled before
  if (Populate(item)) return FALSE;  // the parent may look at the notification too
  *pResult = 1;                      // nothing to show: it stays closed
  return TRUE;
}

void CWaitingTreeCtrl::DeleteChildren(HTREEITEM hParent) {
  HTREEITEM parent = hParent ? hParent : TVI_ROOT;
  if (parent == TVI_ROOT) {
    DeleteAllItems();
    return;
  }
  HTREEITEM child;
  while ((child = GetChildItem(parent)) != nullptr) DeleteItem(child);
  // Brings the plus sign back although no children remain, so the next expand fills the item anew.
  SetChildFlag(parent, 1);
  SetItemState(parent, 0, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
}

void CWaitingTreeCtrl::RefreshSubItems(HTREEITEM hParent) {
  HTREEITEM parent = hParent ? hParent : TVI_ROOT;
  // Read before DeleteChildren clears the expanded state. A collapsed item is only emptied and
  // waits for its next expand.
  bool expanded = parent == TVI_ROOT || (GetItemState(parent, TVIS_EXPANDED) & TVIS_EXPANDED);
  SetRedraw(FALSE);
  DeleteChildren(parent);
  if (expanded && Populate(parent) && parent != TVI_ROOT) Expand(parent, TVE_EXPAND);
  SetRedraw(TRUE);
  Invalidate();
}
