// The drawing library's folder tree.
#include "ViewLibLeft.h"

#include <wndzk.h>
#include <zkwin.h>

#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "FrameLib.h"
#include "LibFiles.h"
#include "StringOpr.h"
#include "ViewsResources.h"
#include "ViewBmp.h"

IMPLEMENT_DYNCREATE(CViewLibLeft, CView)

BEGIN_MESSAGE_MAP(CViewLibLeft, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_WM_DESTROY()
  ON_NOTIFY(TVN_SELCHANGEDW, CViewLibLeft::IDC_TREE, &CViewLibLeft::OnSelchanged)
  ON_NOTIFY(TVN_ITEMEXPANDINGW, CViewLibLeft::IDC_TREE, &CViewLibLeft::OnTreeAnswerZero)
  ON_NOTIFY(TVN_DELETEITEMW, CViewLibLeft::IDC_TREE, &CViewLibLeft::OnTreeAnswerZero)
  ON_NOTIFY(NM_RCLICK, CViewLibLeft::IDC_TREE, &CViewLibLeft::OnTreeAnswerZero)
  ON_COMMAND(CViewLibLeft::ID_LIB_NEW, &CViewLibLeft::OnNew)
  ON_COMMAND(CViewLibLeft::ID_LIB_DEL, &CViewLibLeft::OnDel)
  ON_COMMAND(CViewLibLeft::ID_LIB_DEL2, &CViewLibLeft::OnDel)
  ON_COMMAND(CViewLibLeft::ID_LIB_ADDFILE, &CViewLibLeft::OnAddFile)
  ON_COMMAND(CViewLibLeft::ID_LIB_ADDBLK, &CViewLibLeft::OnAddBlk)
  ON_COMMAND(CViewLibLeft::ID_LIB_SYS, &CViewLibLeft::OnLibSys)
  ON_COMMAND(CViewLibLeft::ID_LIB_OTHER, &CViewLibLeft::OnLibOther)
  ON_COMMAND(ID_FILE_PRINT, &CViewLibLeft::OnPrintNothing)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, &CViewLibLeft::OnPrintNothing)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CViewLibLeft::OnPrintNothing)
END_MESSAGE_MAP()

namespace {

// Serves both as the tree's file filter and as the test that tells a drawing from a folder.
const wchar_t* const kExt = L".dwg";

// Registers the tree's context menu from its constructor. The global instance below runs it while
// the module's statics are set up, so the menu exists before a view asks for it by IDR_MENU.
struct TreeMenu {
  TreeMenu() {
    ZkMenuTemplate m;
    m.nID = CViewLibLeft::IDR_MENU;
    ZkMenuItem popup{L"图库", 0, MF_POPUP, {}};
    popup.sub = {{L"新建目录", CViewLibLeft::ID_LIB_NEW, 0, {}},
                 {L"删除目录", CViewLibLeft::ID_LIB_DEL, 0, {}},
                 {L"", 0, MF_SEPARATOR, {}},
                 {L"文件入库", CViewLibLeft::ID_LIB_ADDFILE, 0, {}},
                 {L"图块入库", CViewLibLeft::ID_LIB_ADDBLK, 0, {}},
                 {L"", 0, MF_SEPARATOR, {}},
                 {L"本地图库", CViewLibLeft::ID_LIB_SYS, 0, {}},
                 {L"其他图库", CViewLibLeft::ID_LIB_OTHER, 0, {}}};
    m.items.push_back(popup);
    AfxRegisterMenu(ViewsInstance(), m);
  }
};
const TreeMenu g_treeMenu;

}  // namespace

CViewLibLeft::CViewLibLeft() : m_pFrame(NULL) {}

CViewLibLeft::~CViewLibLeft() {}

void CViewLibLeft::OnDraw(CDC*) {}

void CViewLibLeft::OnPrintNothing() {}

// Works from the stored path, not from the tree's selection, so OnCreate can call it before the
// tree has a selected item.
CString CViewLibLeft::GetCurSelPath() { return CLibFiles::FolderOf(m_sCurrentDwg, kExt); }

int CViewLibLeft::OnCreate(LPCREATESTRUCT lpcs) {
  if (CView::OnCreate(lpcs) == -1) return -1;
  if (!m_wndTree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS,
                        CRect(0, 0, 0, 0), this, IDC_TREE))
    return -1;
  m_wndTree.ModifyStyleEx(0, WS_EX_STATICEDGE);
  m_wndTree.ModifyStyle(0, TVS_SHOWSELALWAYS);
  // The filter is set before the tree gets its content, so the first fill already finds it.
  m_wndTree.m_arrFileExt.Add(kExt);
  CShellPidl pidl;
  if (!m_sStartPath.IsEmpty()) pidl = CShellPidl(m_sStartPath);
  // An empty start path gives an empty id list, and NULL is then passed as the root.
  m_wndTree.AddRootFolderContent(pidl.IsEmpty() ? NULL : (LPCITEMIDLIST)pidl, ZK_SHELLTREE_FILES | ZK_SHELLTREE_HIDDEN);
  m_wndTree.Invalidate();
  const CString current = GetCurSelPath();
  // Opens the tree at the folder of the remembered drawing; without one the tree stays at its root
  // content.
  if (!current.IsEmpty()) m_wndTree.PopulateTree(current);
  return 0;
}

void CViewLibLeft::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (m_wndTree.GetSafeHwnd()) m_wndTree.MoveWindow(0, 0, cx, cy);
}

// Stores the selected path first, since GetCurSelPath and the menu commands depend on it, then
// updates the preview and the file list. Both the frame and its list may be missing.
void CViewLibLeft::OnSelchanged(NMHDR*, LRESULT* pResult) {
  HTREEITEM item = m_wndTree.GetSelectedItem();
  CViewBmp* list = m_pFrame ? m_pFrame->GetViewBmp() : NULL;
  if (item) {
    m_sCurrentDwg = m_wndTree.GetItemIDList(item).GetPath();
    // Selecting a folder leaves the last preview in place, while the list below is refilled for a
    // folder as well as for a drawing.
    if (m_pFrame && CStringOpr::IsFile(m_sCurrentDwg, kExt)) m_pFrame->UpdatePreview(m_sCurrentDwg);
    if (list && list->GetSafeHwnd()) list->FormatList(m_sCurrentDwg);
  } else {
    // With nothing selected, an empty path goes to the preview and the list is cleared. The stored
    // path is kept.
    if (m_pFrame) m_pFrame->UpdatePreview(CString());
    if (list && list->GetSafeHwnd()) list->DeleteAllItems();
  }
  if (m_wndTree.GetSafeHwnd()) {
    // Comes after the preview and list updates, so the keyboard stays with the tree whatever they
    // did to the focus.
    m_wndTree.SetActiveWindow();
    m_wndTree.SetFocus();
  }
  *pResult = 0;
}

// Zero lets the tree go on with its own handling; for TVN_ITEMEXPANDING, a nonzero answer would
// stop the branch from opening.
void CViewLibLeft::OnTreeAnswerZero(NMHDR*, LRESULT* pResult) { *pResult = 0; }

void CViewLibLeft::OnContextMenu(CWnd*, CPoint point) {
  TrackViewsMenu(this, IDR_MENU, point, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
}

void CViewLibLeft::OnNew() {
  const CString folder = GetCurSelPath();
  if (folder.IsEmpty()) return;
  // The name is fixed and the call fails if that folder exists, so a second use in the same place
  // does nothing until the first folder is renamed.
  if (!CreateDirectoryW(CLibFiles::Join(folder, L"新建图库"), NULL)) return;
  if (HTREEITEM item = m_wndTree.GetSelectedItem()) {
    m_wndTree.RefreshSubItems(item);
    m_wndTree.SelectItem(item);
    m_wndTree.Expand(item, TVE_EXPAND);
  }
}

void CViewLibLeft::OnDel() {
  const CString folder = GetCurSelPath();
  if (folder.IsEmpty()) return;
  if (!RemoveDirectoryW(folder)) return;  // only an empty folder goes
  HTREEITEM item = m_wndTree.GetSelectedItem();
  // The parent is fetched before its children are refreshed, because the deleted folder's item may
  // not outlive that. Selecting the parent raises the selection notification, and OnSelchanged
  // then moves the stored path off the deleted folder.
  if (HTREEITEM parent = item ? m_wndTree.GetParentItem(item) : NULL) {
    m_wndTree.RefreshSubItems(parent);
    m_wndTree.SelectItem(parent);
    m_wndTree.Expand(parent, TVE_EXPAND);
  }
}

void CViewLibLeft::OnAddFile() { (void)GetCurSelPath(); }

void CViewLibLeft::OnAddBlk() {
  if (m_pFrame) m_pFrame->HideLib();
}

void CViewLibLeft::OnLibSys() {}

void CViewLibLeft::OnLibOther() {}

void CViewLibLeft::OnDestroy() {
  // Saves the start folder and the last selection while the view still has its window, before the
  // base class handles the message.
  CDataFile sett(FrameGlobeInfo()->GetSettFile());
  sett.SetData(L"ViewLibLeft", L"m_sStartPath", m_sStartPath);
  sett.SetData(L"ViewLibLeft", L"m_sCurrentDwg", m_sCurrentDwg);
  CView::OnDestroy();
}
