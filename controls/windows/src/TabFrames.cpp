// Tabbed frames and views: CTabSDIFrameWnd, CTabMDIFrameWnd, CTabView and
// the plain document CZKDocument.
#include "TabMDIFrameWnd.h"
#include "TabSDIFrameWnd.h"
#include "TabView.h"
#include "ZKDocument.h"

#include "STDGlobeInfo.h"

namespace {
// The strip styles (beyond WS_CHILD | WS_VISIBLE) of a frame and of a tab view.
const DWORD kFrameStripStyle = CTCS_CLOSEBUTTON | CTCS_DRAGMOVE | CTCS_EDITLABELS | CTCS_TOOLTIPS |
                               CTCS_AUTOHIDEBUTTONS | CTCS_FOURBUTTONS;  // 0x26E
const DWORD kViewStripStyle = CTCS_DRAGMOVE | CTCS_TOOLTIPS;             // 0x48

void SetButtonTips(CCustomTabCtrl& tabs) {
  tabs.SetItemTooltipText(CTCHT_FIRST, L"首");
  tabs.SetItemTooltipText(CTCHT_PREV, L"前");
  tabs.SetItemTooltipText(CTCHT_NEXT, L"后");
  tabs.SetItemTooltipText(CTCHT_LAST, L"末");
  tabs.SetItemTooltipText(CTCHT_CLOSE, L"关闭");
}

// Each tab carries its CView pointer as item data, put there by InsertItem in the AddView methods.
// The strip does not own the view; an index it refuses gives null.
CView* ItemView(const CCustomTabCtrl& tabs, int nIndex) {
  DWORD_PTR data = 0;
  if (!tabs.GetItemData(nIndex, data)) return nullptr;
  return (CView*)data;
}

int FindTab(const CCustomTabCtrl& tabs, CView* pView) {
  for (int i = 0; i < tabs.GetItemCount(); ++i)
    if (ItemView(tabs, i) == pView) return i;
  return -1;
}

int NotifiedItem(NMHDR* pNMHDR) { return pNMHDR ? ((CTC_NMHDR*)pNMHDR)->nItem : -1; }
}  // namespace

// --- CZKDocument -----------------------------------------------------------------------------
CZKDocument::CZKDocument() = default;
CZKDocument::~CZKDocument() = default;
BOOL CZKDocument::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }
void CZKDocument::Serialize(CArchive&) {}

// --- CTabSDIFrameWnd ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CTabSDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CTabSDIFrameWnd, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabSDIFrameWnd::CTabSDIFrameWnd() : m_nTabCtrlID(ZK_TABVIEW_ID_CURRENT) {}
CTabSDIFrameWnd::~CTabSDIFrameWnd() = default;

int CTabSDIFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  EnableDocking(CBRS_ALIGN_ANY);
  SetTitle(m_strCaption);
  SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)STDGlobeInfo()->GetCompanyIcon(-1));
  return 0;
}

void CTabSDIFrameWnd::CreateTabCtrl() {
  if (!m_ctrlTab.Create(WS_CHILD | WS_VISIBLE | kFrameStripStyle, CRect(0, 0, 20, 20), this, m_nTabCtrlID)) return;
  SetButtonTips(m_ctrlTab);
}

CView* CTabSDIFrameWnd::TabView(int nIndex) const { return ItemView(m_ctrlTab, nIndex); }

// Keeps one rule for the tabs: the shown view is attached to the document and the hidden ones are
// not. CDocument::AddView expects a view without a document, so a hidden view can be attached
// again later. The tests against pNew keep a view switched to itself from being hidden, detached
// or destroyed.
void CTabSDIFrameWnd::SwitchView(CView* pNew, CView* pOld, CDocument* pDoc, BOOL bDestroyOld) {
  // MFC's frame layout chooses the window that fills the client area by child ID, so the IDs are
  // exchanged before RecalcLayout below.
  pNew->SetDlgCtrlID(ZK_TABVIEW_ID_CURRENT);
  if (pOld && pOld != pNew) pOld->SetDlgCtrlID(ZK_TABVIEW_ID_OTHER);
  pNew->ShowWindow(SW_SHOW);
  if (pOld && pOld != pNew) pOld->ShowWindow(SW_HIDE);
  // attach before detaching: the document never loses its last view
  if (pDoc) {
    pDoc->AddView(pNew);
    if (pOld && pOld != pNew && pOld->GetDocument() == pDoc) pDoc->RemoveView(pOld);
  }
  SetActiveView(pNew, TRUE);
  // Destroying a CView's window also deletes the object, so pOld must not be used after this.
  if (bDestroyOld && pOld && pOld != pNew) pOld->DestroyWindow();
  RecalcLayout(TRUE);
  SetWindowText(m_strCaption);
}

int CTabSDIFrameWnd::AddView(CString strTitle, CView* pView, CString strTip) {
  if (!pView) return 0;
  CDocument* doc = GetActiveDocument();
  if (doc) {
    // Read before the insertion and SetCurSel below, which move the selection away from the view
    // now shown.
    int prev = m_ctrlTab.GetCurSel();
    CView* old = TabView(prev);
    int n = m_ctrlTab.InsertItem(m_ctrlTab.GetItemCount(), strTitle, (LPARAM)pView);
    m_ctrlTab.SetCurSel(n);
    m_ctrlTab.SetItemTooltipText(n, strTip);
    if (prev >= 0) SwitchView(pView, old, doc);
    return 1;
  }
  int n = m_ctrlTab.InsertItem(m_ctrlTab.GetItemCount(), strTitle, (LPARAM)pView);
  m_ctrlTab.SetCurSel(n);
  m_ctrlTab.SetItemTooltipText(n, strTip);
  // The framework owns the document from here: it goes with its last view.
  CZKDocument* newDoc = new CZKDocument;
  CString text;
  GetWindowText(text);
  newDoc->SetTitle(text);
  newDoc->AddView(pView);
  // GetActiveDocument goes through the active view, so this call is what makes the next AddView
  // find this document and take the branch above.
  SetActiveView(pView, TRUE);
  InitialUpdateFrame(newDoc, TRUE);
  RecalcLayout(TRUE);
  return 1;
}

int CTabSDIFrameWnd::SetCurView(int nIndex) {
  if (nIndex < 0 || nIndex >= m_ctrlTab.GetItemCount()) return 0;
  if (nIndex != m_ctrlTab.GetCurSel()) m_ctrlTab.SetCurSel(nIndex);
  CView* view = TabView(nIndex);
  CDocument* doc = GetActiveDocument();
  CView* active = GetActiveView();
  if (!view) return 1;
  if (view == active) {
    view->ShowWindow(SW_HIDE);
    view->ShowWindow(SW_SHOW);
    return 1;
  }
  SwitchView(view, active, doc);
  return 1;
}

int CTabSDIFrameWnd::GetCurView() {
  int sel = m_ctrlTab.GetCurSel();
  return sel < 0 ? 0 : sel;
}

// FALSE here would make DeleteActiveView return 0 before it changes anything.
BOOL CTabSDIFrameWnd::OnDeleteActiveView() { return TRUE; }

// Refuses with fewer than two tabs, so the document keeps a view to live with. The tab comes from
// the active view and not from the selection. With tabs A, B, C and B active, B's tab goes, the
// strip selects C, and SwitchView attaches C's view before it detaches and destroys B's.
int CTabSDIFrameWnd::DeleteActiveView() {
  if (m_ctrlTab.GetItemCount() < 2) return 0;
  if (!OnDeleteActiveView()) return 0;
  CDocument* doc = GetActiveDocument();
  CView* old = GetActiveView();
  int tab = old ? FindTab(m_ctrlTab, old) : -1;
  if (tab < 0) return 0;
  m_ctrlTab.DeleteItem(tab);  // the strip moves to the following (or preceding) tab
  CView* view = TabView(m_ctrlTab.GetCurSel());
  if (!view) return 0;
  SwitchView(view, old, doc, TRUE);
  return 1;
}

// Leaves the active view alone; it goes with the frame's own destruction. The tabs are cleared
// last, so the indexes hold still during the loop; by then the data of the others points at
// deleted views.
void CTabSDIFrameWnd::DeleteContents() {
  CView* active = GetActiveView();
  for (int i = 0; i < m_ctrlTab.GetItemCount(); ++i) {
    CView* view = TabView(i);
    if (view && view != active && view->GetSafeHwnd()) view->DestroyWindow();
  }
  m_ctrlTab.DeleteAllItems();
}

void CTabSDIFrameWnd::OnDestroy() {
  // WM_DESTROY reaches a parent before its children are destroyed, so the strip can still be read
  // here.
  DeleteContents();
  CFrameWnd::OnDestroy();
}

void CTabSDIFrameWnd::OnSelchangeTabctrl(NMHDR* pNMHDR, LRESULT* pResult) {
  int item = NotifiedItem(pNMHDR);
  if (item >= 0) {
    try {
      SetCurView(item);
    } catch (CException* e) {
      // the strip may then differ from the view shown until the next switch
      e->Delete();
    }
  }
  if (pResult) *pResult = 0;
}

void CTabSDIFrameWnd::OnClickTabctrl(NMHDR* pNMHDR, LRESULT* pResult) {
  if (NotifiedItem(pNMHDR) == CTCHT_CLOSE) DeleteActiveView();
  if (pResult) *pResult = 0;
}

// --- CTabMDIFrameWnd ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CTabMDIFrameWnd, CMDIFrameWnd)

CTabMDIFrameWnd::CTabMDIFrameWnd() = default;
CTabMDIFrameWnd::~CTabMDIFrameWnd() = default;

CView* CTabMDIFrameWnd::TabView(int nIndex) const { return ItemView(m_ctrlTab, nIndex); }

// The tab holds a view, but MDI activation works on child frames, so the view's parent frame is
// what the client window is told to bring up.
void CTabMDIFrameWnd::ActivateChildOf(CView* pView) {
  CFrameWnd* child = pView ? pView->GetParentFrame() : nullptr;
  if (child && m_hWndMDIClient) ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)child->GetSafeHwnd(), 0);
}

int CTabMDIFrameWnd::AddView(CString strTitle, CView* pView, CString strTip) {
  int n = m_ctrlTab.InsertItem(m_ctrlTab.GetItemCount(), strTitle, (LPARAM)pView);
  if (n < 0) return 0;
  m_ctrlTab.SetCurSel(n);
  m_ctrlTab.SetItemTooltipText(n, strTip);
  ActivateChildOf(pView);
  return 1;
}

int CTabMDIFrameWnd::DeleteView(CView* pView) {
  int tab = FindTab(m_ctrlTab, pView);
  if (tab < 0) return 0;
  m_ctrlTab.DeleteItem(tab);
  return 1;
}

// The way back from window to strip: it moves the selection but sends no WM_MDIACTIVATE itself, so
// it does not activate the child a second time.
int CTabMDIFrameWnd::OnActivateView(CView* pView) {
  int tab = FindTab(m_ctrlTab, pView);
  if (tab < 0) return 0;
  if (tab != m_ctrlTab.GetCurSel()) m_ctrlTab.SetCurSel(tab);
  return 1;
}

int CTabMDIFrameWnd::SetCurView(int nIndex) {
  if (nIndex < 0 || nIndex >= m_ctrlTab.GetItemCount()) return 0;
  if (nIndex != m_ctrlTab.GetCurSel()) m_ctrlTab.SetCurSel(nIndex);
  ActivateChildOf(TabView(nIndex));
  return 1;
}

void CTabMDIFrameWnd::OnSelchangeTabctrl(NMHDR* pNMHDR, LRESULT* pResult) {
  SetCurView(NotifiedItem(pNMHDR));
  if (pResult) *pResult = 0;
}

void CTabMDIFrameWnd::OnClickTabctrl(NMHDR* pNMHDR, LRESULT* pResult) {
  // Posted, so this handler returns to the strip before the child starts to close. WM_CLOSE also
  // lets the child refuse; the tab is not removed here.
  if (NotifiedItem(pNMHDR) == CTCHT_CLOSE)
    if (CMDIChildWnd* child = MDIGetActive()) child->PostMessage(WM_CLOSE);
  if (pResult) *pResult = 0;
}

// --- CTabView ---------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CTabView, CView)

BEGIN_MESSAGE_MAP(CTabView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_NOTIFY(CTCN_SELCHANGE, 33333, &CTabView::OnTabChange)
END_MESSAGE_MAP()

CTabView::CTabView() : m_nTabCtrlID(33333) {}
CTabView::~CTabView() = default;

CView* CTabView::TabView(int nIndex) const { return ItemView(m_ctrlTab, nIndex); }

int CTabView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  // The message map names 33333 directly, the value the constructor gives m_nTabCtrlID; the two
  // must match or OnTabChange gets no notifications.
  if (!m_ctrlTab.Create(WS_CHILD | WS_VISIBLE | kViewStripStyle, CRect(0, 0, 20, 20), this, m_nTabCtrlID)) return -1;
  SetButtonTips(m_ctrlTab);
  RepositionWindows();
  return 0;
}

int CTabView::AddView(CString strTitle, CView* pView, CString) {
  if (!pView) return 0;
  int n = m_ctrlTab.InsertItem(m_ctrlTab.GetItemCount(), strTitle, (LPARAM)pView);
  if (n < 0) return 0;
  m_ctrlTab.SetCurSel(n);
  return 1;
}

// Goes over all tabs instead of just the old and new one, so views added but not yet hidden are
// put right as well.
int CTabView::SetCurView(int nIndex) {
  if (nIndex < 0 || nIndex >= m_ctrlTab.GetItemCount()) return 0;
  if (nIndex != m_ctrlTab.GetCurSel()) m_ctrlTab.SetCurSel(nIndex);
  for (int i = 0; i < m_ctrlTab.GetItemCount(); ++i) {
    CView* view = TabView(i);
    if (!view || !view->GetSafeHwnd()) continue;
    if (i == nIndex) {
      view->ShowWindow(SW_SHOW);
      view->BringWindowToTop();
      view->SetFocus();
    } else {
      view->ShowWindow(SW_HIDE);
    }
  }
  RepositionWindows();
  return 1;
}

CView* CTabView::GetActiveView() {
  int sel = m_ctrlTab.GetCurSel();
  return sel < 0 ? nullptr : TabView(sel);
}

void CTabView::DeleteView(int nIndex) {
  if (nIndex < 0 || nIndex >= m_ctrlTab.GetItemCount()) return;
  CView* view = TabView(nIndex);
  if (view && view->GetSafeHwnd()) {
    // Detached first, while the view is whole. MFC may delete a document that loses its last view,
    // so doc is not used again.
    if (CDocument* doc = view->GetDocument()) doc->RemoveView(view);
    view->ShowWindow(SW_HIDE);
    // Destroyed now, so the frame's own destruction does not meet it again.
    view->DestroyWindow();
  }
  m_ctrlTab.DeleteItem(nIndex);
}

void CTabView::DeleteAllView() {
  // Backwards, because a deletion moves later tabs down: counting up with three tabs would delete
  // 0, then the old 2 at index 1, and miss the old 1.
  for (int i = m_ctrlTab.GetItemCount() - 1; i >= 0; --i) DeleteView(i);
}

void CTabView::RepositionWindows() {
  if (!m_ctrlTab.GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  CRect place;
  GetWindowRect(&place);
  // The tab views are placed in the parent's coordinates, as siblings of this view, while the
  // strip is its child and uses client coordinates.
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&place);
  CRect strip;
  m_ctrlTab.GetWindowRect(&strip);
  int w = client.Width(), h = client.Height(), s = strip.Height();
  for (int i = 0; i < m_ctrlTab.GetItemCount(); ++i) {
    CView* view = TabView(i);
    if (view && view->GetSafeHwnd()) view->MoveWindow(place.left, place.top, w, h - s, TRUE);
  }
  // With a 400 x 300 client and a strip 20 high, the views get 400 x 280 and the strip goes to y =
  // 278.
  m_ctrlTab.MoveWindow(0, h - s - 2, w, s, TRUE);
}

void CTabView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  RepositionWindows();
}

void CTabView::OnTabChange(NMHDR*, LRESULT* pResult) {
  SetCurView(m_ctrlTab.GetCurSel());
  if (pResult) *pResult = 0;
}

void CTabView::OnTabChanging(NMHDR*, LRESULT* pResult) {
  SetCurView(m_ctrlTab.GetCurSel());
  RepositionWindows();
  if (pResult) *pResult = 0;
}

void CTabView::OnDestroy() { CView::OnDestroy(); }

void CTabView::OnDraw(CDC*) {
  // The area has no picture of its own; the tab views over it are repainted at once by
  // RDW_UPDATENOW.
  for (int i = 0; i < m_ctrlTab.GetItemCount(); ++i) {
    CView* view = TabView(i);
    if (view && view->GetSafeHwnd()) view->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}
