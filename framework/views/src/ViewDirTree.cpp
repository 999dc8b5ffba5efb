// The directory tree view.
#include "ViewDirTree.h"
#include <wndscale.h>

#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>

#include "DataFile.h"
#include "Path.h"
#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "ViewsResources.h"

IMPLEMENT_DYNCREATE(CViewDirTree, CView)

BEGIN_MESSAGE_MAP(CViewDirTree, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_DESTROY()
  ON_WM_CONTEXTMENU()
  ON_WM_MOUSEACTIVATE()
  ON_NOTIFY(NM_DBLCLK, CViewDirTree::IDC_TREE, &CViewDirTree::OnTreeDblClk)
  ON_NOTIFY(TVN_SELCHANGEDW, CViewDirTree::IDC_TREE, &CViewDirTree::OnTreeSelChanged)
  ON_NOTIFY(TVN_ITEMEXPANDINGW, CViewDirTree::IDC_TREE, &CViewDirTree::OnTreeExpanding)
  ON_NOTIFY(NM_RCLICK, CViewDirTree::IDC_TREE, &CViewDirTree::OnTreeExpanding)
  ON_COMMAND(CViewDirTree::ID_DIR_NEW, &CViewDirTree::OnNew)
  ON_COMMAND(CViewDirTree::ID_DIR_DEL, &CViewDirTree::OnDel)
  ON_COMMAND(CViewDirTree::ID_DIR_DEL2, &CViewDirTree::OnDel)
  ON_COMMAND(32895, &CViewDirTree::OnAccepted)
  ON_COMMAND(32891, &CViewDirTree::OnAccepted)
  ON_COMMAND(32893, &CViewDirTree::OnAccepted)
  ON_COMMAND(32896, &CViewDirTree::OnAccepted)
  ON_COMMAND(CViewDirTree::ID_DIR_SHELLOPEN, &CViewDirTree::OnDirShellopen)
  ON_COMMAND(CViewDirTree::ID_DIR_REFLASH, &CViewDirTree::OnDirReflash)
  ON_COMMAND(CViewDirTree::ID_DIR_SETPATH, &CViewDirTree::OnDirSetpath)
  ON_COMMAND(CViewDirTree::ID_DIR_RESETPATH, &CViewDirTree::OnDirResetpath)
  ON_COMMAND(CViewDirTree::IDC_LINK, &CViewDirTree::OnStaticWebsite)
END_MESSAGE_MAP()

namespace {
const wchar_t* const kCaption = L"Zarnek软件";
const wchar_t* const kDesktop = L"桌面\\";

struct DirTreeMenu {
  DirTreeMenu() {
    ZkMenuTemplate m;
    m.nID = CViewDirTree::IDR_MENU;
    ZkMenuItem popup{L"目录", 0, MF_POPUP, {}};
    popup.sub = {{L"资源管理器 (&X)", CViewDirTree::ID_DIR_SHELLOPEN, 0, {}},
                 {L"", 0, MF_SEPARATOR, {}},
                 {L"刷新本文件夹 (&R)", CViewDirTree::ID_DIR_REFLASH, 0, {}},
                 {L"", 0, MF_SEPARATOR, {}},
                 {L"只显示本文件夹 (&C)", CViewDirTree::ID_DIR_SETPATH, 0, {}},
                 {L"重置显示 [桌面] (&D)", CViewDirTree::ID_DIR_RESETPATH, 0, {}}};
    m.items.push_back(popup);
    AfxRegisterMenu(ViewsInstance(), m);
  }
};
// Registered at static construction, ahead of the first TrackViewsMenu call in OnContextMenu.
const DirTreeMenu g_dirTreeMenu;
}  // namespace

CViewDirTree::CViewDirTree() : m_bSameItem(0), m_pOwnerFrame(NULL), m_pfnLinkHandler(NULL) {}

// RemoveAll drops the pointers to the views told of changes without deleting them; they are not
// this view's to free.
CViewDirTree::~CViewDirTree() {
  m_pfnLinkHandler = NULL;
  if (m_wndLink.GetSafeHwnd()) m_wndLink.DestroyWindow();
  m_arrViews.RemoveAll();
  m_arrFunctions.RemoveAll();
}

CRuntimeClass* CViewDirTree::isA() { return RUNTIME_CLASS(CViewDirTree); }

void CViewDirTree::OnDraw(CDC*) {}

// Replaces the whole list with this one ending; the overload below takes several.
void CViewDirTree::SetFileExt(CString ext) {
  m_wndTree.m_arrFileExt.RemoveAll();
  m_wndTree.m_arrFileExt.Add(ext);
}

void CViewDirTree::SetFileExt(const CStringArray& exts) { m_wndTree.m_arrFileExt.Copy(exts); }

// Asks CStringOpr::IsFile once for each listed ending and stops at the first match. With an empty
// list nothing counts as a file, so GetCurSelPath returns m_sCurFile whole.
int CViewDirTree::IsFile(CString path) {
  for (INT_PTR i = 0; i < m_wndTree.m_arrFileExt.GetSize(); i++)
    if (CStringOpr::IsFile(path, m_wndTree.m_arrFileExt[i])) return 1;
  return 0;
}

// Works from m_sCurFile, not from the tree, so it can be asked before the tree is filled, as in
// OnCreate. With the ending of a.jif in the list, D:\lib\a.jif gives D:\lib.
CString CViewDirTree::GetCurSelPath() {
  if (!IsFile(m_sCurFile)) return m_sCurFile;
  // Paths of this file system may use either separator.
  const int cut = std::max(m_sCurFile.ReverseFind(L'\\'), m_sCurFile.ReverseFind(L'/'));
  return cut >= 0 ? m_sCurFile.Left(cut) : m_sCurFile;
}

CString CViewDirTree::ItemPath(HTREEITEM item) {
  if (!item) return CString();
  return m_wndTree.GetItemIDList(item).GetPath();
}

// Empties the tree and fills it from folder, or from the desktop when folder is empty, cannot be
// resolved or is no folder.
void CViewDirTree::FillRoot(CString folder, UINT flags) {
  SetRedraw(FALSE);
  m_wndTree.DeleteAllItems();
  SetRedraw(TRUE);
  CShellPidl pidl;
  if (!folder.IsEmpty()) pidl = CShellPidl(folder);
  if (!folder.IsEmpty() && !pidl.IsEmpty() && pidl.IsFolder()) {
    m_wndTree.AddRootFolderContent(pidl, flags);
  } else {
    m_wndTree.AddRootFolderContent(NULL, flags);
    m_wndTree.PopulateTree(kDesktop);
  }
}

// A folder FillRoot cannot use shows the desktop; OnDirResetpath passes an empty string for just
// that.
void CViewDirTree::SetRootPath(CString folder) {
  FillRoot(folder, ZK_SHELLTREE_FILES);
  Invalidate();
}

// Shows the link only in place of an empty tree, and only with a text and a handler, which must be
// set before this call. In other cases a link window still there is destroyed. The text is kept
// either way, for OnActivateView.
void CViewDirTree::SetVisitWebText(CString text) {
  m_sLinkText = text;
  if (m_pfnLinkHandler && !text.IsEmpty() && m_wndTree.GetSafeHwnd() && m_wndTree.GetCount() == 0) {
    if (!m_wndLink.GetSafeHwnd()) {
      // Made without a size, which PlaceLink gives it. SS_NOTIFY makes the static control report
      // its clicks, which reach OnStaticWebsite as IDC_LINK.
      m_wndLink.Create(text, WS_CHILD | WS_VISIBLE | SS_ENDELLIPSIS | SS_NOTIFY, CRect(0, 0, 0, 0), this, IDC_LINK);
      m_wndLink.SetUnderline(TRUE);
    }
    m_wndLink.SetWindowText(text);
    m_wndLink.ShowWindow(SW_SHOW);
    PlaceLink();
  } else if (m_wndLink.GetSafeHwnd()) {
    m_wndLink.DestroyWindow();
  }
}

namespace {
// The link line's margin above and left, and its height, as at 96 dots an
// inch in the screen's scale.
int LinkMargin() { return ZkScreenFromLogical(10); }
int LinkHigh() { return ZkScreenFromLogical(23); }
}  // namespace

void CViewDirTree::PlaceLink() {
  if (!m_wndLink.GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  // The width is short by the left margin alone, so the line runs to the right edge: a client
  // width of 300 at 96 dots an inch gives x 10 and width 290.
  m_wndLink.MoveWindow(LinkMargin(), LinkMargin(), rc.Width() - LinkMargin(), LinkHigh());
}

int CViewDirTree::OnCreate(LPCREATESTRUCT lpcs) {
  if (CView::OnCreate(lpcs) == -1) return -1;
  if (!m_wndTree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                        CRect(0, 0, 0, 0), this, IDC_TREE))
    return -1;
  m_wndTree.ModifyStyleEx(0, WS_EX_STATICEDGE);
  m_wndTree.ModifyStyle(0, TVS_SHOWSELALWAYS);
  // Read before the fill, since a selection change during it would overwrite m_sCurFile in
  // OnTreeSelChanged.
  const CString current = GetCurSelPath();
  FillRoot(m_sStartPath, ZK_SHELLTREE_FILES | ZK_SHELLTREE_HIDDEN);
  if (!current.IsEmpty()) m_wndTree.PopulateTree(current);
  return 0;
}

void CViewDirTree::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (m_wndTree.GetSafeHwnd()) m_wndTree.MoveWindow(0, 0, cx, cy);
  if (m_wndLink.GetSafeHwnd() && !m_sLinkText.IsEmpty()) {
    CString caption;
    m_wndLink.GetWindowText(caption);
    if (!caption.IsEmpty()) PlaceLink();
  }
}

// Tall enough for the link an empty tree shows, with its margin below as above.
void CViewDirTree::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CView::OnGetMinMaxInfo(lpMMI);
  // At 96 dots an inch this is 10 + 23 + 10 = 43 pixels. A larger limit already set stays.
  if (m_wndLink.GetSafeHwnd())
    lpMMI->ptMinTrackSize.y = std::max<LONG>(lpMMI->ptMinTrackSize.y, LinkMargin() + LinkHigh() + LinkMargin());
}

// Swaps tree and link to suit the tree's present content: the link while the tree is empty, the
// tree again once it has items. It makes no link itself; that is left to SetVisitWebText.
void CViewDirTree::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (m_pfnLinkHandler && !m_sLinkText.IsEmpty() && m_wndTree.GetSafeHwnd() && m_wndTree.GetCount() == 0 &&
      m_wndLink.GetSafeHwnd()) {
    m_wndLink.SetWindowText(m_sLinkText);
    m_wndTree.ShowWindow(SW_HIDE);
    m_wndLink.ShowWindow(SW_SHOW);
    PlaceLink();
  } else {
    if (m_wndLink.GetSafeHwnd() && !m_sLinkText.IsEmpty()) m_wndLink.ShowWindow(SW_HIDE);
    if (m_wndTree.GetSafeHwnd()) m_wndTree.ShowWindow(SW_SHOW);
  }
}

// Sends rather than posts, so the views have handled the message when this returns, and m_sCurFile
// and m_bSameItem must be set before the call. Null entries and views without a window are passed
// over. An exception that gets here ends the round but does not reach the tree's notification.
void CViewDirTree::TellViews() {
  try {
    for (INT_PTR i = 0; i < m_arrViews.GetSize(); i++) {
      CView* view = m_arrViews[i];
      if (view && view->GetSafeHwnd()) view->SendMessage(WM_INITIALUPDATE, 0, 0);
    }
  } catch (...) {
  }
}

// With nothing selected, m_sStartPath is emptied while m_sCurFile keeps the last path.
// OnDirResetpath makes use of this.
void CViewDirTree::OnTreeSelChanged(NMHDR*, LRESULT* pResult) {
  HTREEITEM item = m_wndTree.GetSelectedItem();
  if (item)
    m_sCurFile = ItemPath(item);
  else
    m_sStartPath.Empty();
  m_bSameItem = 0;
  TellViews();
  *pResult = 0;
}

// The first click has as a rule selected the item and set m_sCurFile already, so the paths match
// and m_bSameItem becomes 1; for a plain selection it is 0. The functions in m_arrFunctions run in
// either case, also with nothing selected.
void CViewDirTree::OnTreeDblClk(NMHDR*, LRESULT* pResult) {
  HTREEITEM item = m_wndTree.GetSelectedItem();
  if (item) {
    const CString path = ItemPath(item);
    if (path != m_sCurFile) {
      m_bSameItem = 0;
      m_sCurFile = path;
    } else {
      m_bSameItem = 1;
    }
    TellViews();
  } else {
    m_sStartPath.Empty();
  }
  // Copied: a function may change the list.
  CStringArray functions;
  functions.Copy(m_arrFunctions);
  for (INT_PTR i = 0; i < functions.GetSize(); i++)
    STDGlobeInfo()->RunFunction(functions[i], CString(), CString(), CString(), CString(), CString(), CString());
  *pResult = 0;
}

// Zero lets the expansion go on; a nonzero result would stop it. The same handler answers the
// right click, where zero leaves the default handling in place.
void CViewDirTree::OnTreeExpanding(NMHDR*, LRESULT* pResult) { *pResult = 0; }

// Does nothing, but with a handler in the map MFC counts these commands as dealt with and routes
// them no further.
void CViewDirTree::OnAccepted() {}

void CViewDirTree::OnDirShellopen() {
  CString path = GetCurSelPath();
  // With no current path the start folder is opened instead.
  if (path.IsEmpty()) path = m_sStartPath;
  CStringOpr::OpenDirSelectFile(path, 1);
}

void CViewDirTree::OnDirReflash() {
  // Ticks are remembered by name, because a refill frees the items. Two top items of the same name
  // therefore end up ticked together.
  CStringArray ticked;
  for (HTREEITEM top = m_wndTree.GetRootItem(); top; top = m_wndTree.GetNextSiblingItem(top))
    if (m_wndTree.GetCheck(top)) ticked.Add(CPath(ItemPath(top)).GetFileName());
  HTREEITEM item = m_wndTree.GetSelectedItem();
  // With no selection, or a childless item at the top, the whole tree is filled again from
  // m_sStartPath. Otherwise one branch is read again: the item's own or, for an item without
  // children, its parent's.
  if (!item || (!m_wndTree.ItemHasChildren(item) && !m_wndTree.GetParentItem(item))) {
    SetRedraw(FALSE);
    m_wndTree.DeleteAllItems();
    FillRoot(m_sStartPath, ZK_SHELLTREE_FILES | ZK_SHELLTREE_HIDDEN);
    SetRedraw(TRUE);
  } else {
    if (!m_wndTree.ItemHasChildren(item)) {
      m_bSameItem = 0;
      item = m_wndTree.GetParentItem(item);
    }
    m_wndTree.RefreshSubItems(item);
  }
  for (HTREEITEM top = m_wndTree.GetRootItem(); top; top = m_wndTree.GetNextSiblingItem(top)) {
    // No ticks before means that all top items are ticked now. With A and B ticked out of A, B and
    // C, C comes back unticked, and so does an item with a new name.
    BOOL on = ticked.GetSize() == 0;
    const CString name = CPath(ItemPath(top)).GetFileName();
    for (INT_PTR i = 0; i < ticked.GetSize() && !on; i++) on = ticked[i] == name;
    m_wndTree.SetCheck(top, on);
  }
  m_wndTree.Invalidate();
}

void CViewDirTree::OnDirSetpath() {
  if (m_pOwnerFrame) {
    // Posted, so this handler has finished before the owner acts.
    m_pOwnerFrame->PostMessage(WM_COMMAND, ID_OWNER_REROOT, 0);
    return;
  }
  if (MessageBoxW(L"确定只显示本文件夹吗？", kCaption, MB_YESNO) == IDYES) SetRootPath(GetCurSelPath());
}

void CViewDirTree::OnDirResetpath() {
  if (m_pOwnerFrame) {
    // Clearing the selection goes through OnTreeSelChanged, which empties m_sStartPath before the
    // owner gets the message.
    m_wndTree.SelectItem(NULL);
    m_pOwnerFrame->PostMessage(WM_COMMAND, ID_OWNER_REROOT, 0);
    return;
  }
  if (MessageBoxW(L"确定重置显示[桌面]吗？", kCaption, MB_YESNO) == IDYES) SetRootPath(CString());
}

void CViewDirTree::OnNew() {
  const CString folder = GetCurSelPath();
  if (folder.IsEmpty()) return;
  // This also fails when a folder of that name exists; the tree is then left as it is.
  if (!CreateDirectoryW(folder + L"\\新建图库", NULL)) return;
  if (HTREEITEM item = m_wndTree.GetSelectedItem()) {
    m_wndTree.RefreshSubItems(item);
    m_wndTree.SelectItem(item);
    m_wndTree.Expand(item, TVE_EXPAND);
  }
}

void CViewDirTree::OnDel() {
  const CString folder = GetCurSelPath();
  if (folder.IsEmpty()) return;
  // RemoveDirectoryW takes only empty folders, so one with content stays. With an existing file
  // selected, the folder asked for is the one that holds it, and that is refused too.
  if (!RemoveDirectoryW(folder)) return;
  HTREEITEM item = m_wndTree.GetSelectedItem();
  // The selected item's folder is gone, so its parent is read again and takes the selection.
  if (HTREEITEM parent = item ? m_wndTree.GetParentItem(item) : NULL) {
    m_wndTree.RefreshSubItems(parent);
    m_wndTree.SelectItem(parent);
    m_wndTree.Expand(parent, TVE_EXPAND);
  }
}

void CViewDirTree::OnStaticWebsite() {
  if (m_pfnLinkHandler) m_pfnLinkHandler(this);
}

void CViewDirTree::OnDestroy() {
  // An empty m_sStartPath is stored as well, since FillRoot reads it as the desktop.
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  sett.SetData(L"LeftView", L"m_sStartPath", m_sStartPath);
  sett.SetData(L"LeftView", L"m_sCurFile", m_sCurFile);
  CView::OnDestroy();
}

void CViewDirTree::OnContextMenu(CWnd*, CPoint point) {
  // WM_CONTEXTMENU gives screen coordinates, so the point needs no conversion.
  TrackViewsMenu(this, IDR_MENU, point, TPM_LEFTALIGN | TPM_LEFTBUTTON);
}

int CViewDirTree::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  const int answer = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  // An answer that refuses activation is passed on before the frame's active view is touched.
  if (answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT) return answer;
  CFrameWnd* frame = GetParentFrame();
  if (frame && pDesktopWnd && (pDesktopWnd == frame || pDesktopWnd->IsChild(frame))) {
    if (frame->GetActiveView() != this) {
      frame->SetActiveView(this);
    } else {
      CWnd* focus = GetFocus();
      // SetActiveView does nothing for the view that is already active, so with the focus
      // elsewhere the activation is run by hand. That also chooses anew between tree and link.
      if (focus != this && !IsChild(focus)) OnActivateView(TRUE, this, this);
    }
  }
  return answer;
}
