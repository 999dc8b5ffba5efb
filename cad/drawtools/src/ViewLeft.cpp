// A folder tree of the drawing library.
#include "ViewLeft.h"

#include "AcOpr.h"
#include "CShellPidl.h"
#include "DataFile.h"
#include "LibFiles.h"
#include "LibrarySource.h"
#include "StringOpr.h"
#include "VellitorEntry.h"
#include "acdocman.h"
#include "acedads.h"
#include "shellapi.h"

namespace {
// Keeps a shell tree of the library and turns selections and menu commands into file operations.
// m_sCurFile holds the path last selected, and the commands work from it or from the folder
// GetCurFolder derives from it. A selection change goes out through Panes() to the preview, the
// file list and the status text. After changing the disk, commands call ReRead, directly or
// through Refresh, which rebuilds part of the tree with m_nNotify at 0 so that the selection
// changes it causes are ignored.
const wchar_t kNewFolder[] = L"新建图库";

// Gives -1 when the path has neither separator. GetCurFolder tests for that, while OnEndLabelEdit
// adds 1 and so gets an empty folder.
int LastSeparator(const CString& path) { return std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/')); }
}  // namespace

CVlLibraryPanes::~CVlLibraryPanes() {}

IMPLEMENT_DYNCREATE(CViewLeft, CView)

BEGIN_MESSAGE_MAP(CViewLeft, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_CONTEXTMENU()
  ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, &CViewLeft::OnSelChanged)
  ON_NOTIFY(TVN_ENDLABELEDIT, IDC_TREE, &CViewLeft::OnEndLabelEdit)
  ON_NOTIFY(TVN_ITEMEXPANDING, IDC_TREE, &CViewLeft::OnPassOn)
  ON_NOTIFY(TVN_DELETEITEM, IDC_TREE, &CViewLeft::OnPassOn)
  ON_COMMAND(ID_OPEN, &CViewLeft::OnOpen)
  ON_COMMAND(ID_NEW_FOLDER, &CViewLeft::OnNewFolder)
  ON_COMMAND(ID_DELETE, &CViewLeft::OnDeleteItem)
  ON_COMMAND(ID_DELETE_FOLDER, &CViewLeft::OnDeleteItem)
  ON_COMMAND(ID_RENAME, &CViewLeft::OnRename)
  ON_COMMAND(ID_FILE_IN, &CViewLeft::OnFileIn)
  ON_COMMAND(ID_DRAWING_IN, &CViewLeft::OnDrawingIn)
  ON_COMMAND(ID_REFRESH, &CViewLeft::OnRefresh)
END_MESSAGE_MAP()

CViewLeft::CViewLeft() : m_nNotify(1) {}

CViewLeft::~CViewLeft() {}

void CViewLeft::OnDraw(CDC*) {}

// Null when the parent frame does not implement CVlLibraryPanes, so callers test the result before
// using it.
CVlLibraryPanes* CViewLeft::Panes() const { return dynamic_cast<CVlLibraryPanes*>(GetParentFrame()); }

CString CViewLeft::GetCurFolder() const {
  if (m_sCurFile.IsEmpty() || CStringOpr::IsDirPath(m_sCurFile)) return m_sCurFile;
  // For D:\lib\a.dwg the last separator is at 6, and Left(6) gives D:\lib without a trailing
  // separator.
  const int cut = LastSeparator(m_sCurFile);
  return cut >= 0 ? m_sCurFile.Left(cut) : CString();
}

void CViewLeft::FillRoot() {
  CShellPidl root;
  if (!m_sStartPath.IsEmpty()) root = CShellPidl(m_sStartPath);
  m_cTree.AddRootFolderContent(root.IsEmpty() ? NULL : (LPCITEMIDLIST)root, 3);
}

int CViewLeft::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_cTree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS,
                      CRect(0, 0, 0, 0), this, IDC_TREE))
    return -1;
  m_cTree.ModifyStyle(0, TVS_SHOWSELALWAYS | TVS_EDITLABELS);
  m_cTree.ModifyStyleEx(0, WS_EX_STATICEDGE);
  // Added before FillRoot so that the first fill already has the extension.
  m_cTree.m_arrFileExt.Add(L".dwg");
  FillRoot();
  m_cTree.Invalidate();
  const CString folder = GetCurFolder();
  if (!folder.IsEmpty()) m_cTree.PopulateTree(folder);
  return 0;
}

void CViewLeft::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (m_cTree.GetSafeHwnd()) m_cTree.MoveWindow(0, 0, cx, cy);
}

void CViewLeft::OnDestroy() {
  // every tab writes the same keys: the last one destroyed stays
  CDataFile settings(VlSettFile());
  settings.SetData(L"ViewLeft", L"m_sStartPath", (LPCWSTR)m_sStartPath);
  settings.SetData(L"ViewLeft", L"m_sCurFile ", (LPCWSTR)m_sCurFile);
  CView::OnDestroy();
}

void CViewLeft::OnContextMenu(CWnd*, CPoint point) {
  // A menu opened from the keyboard arrives with -1, -1 for a position, so the cursor's place is
  // used.
  if (point.x == -1 && point.y == -1) GetCursorPos(&point);
  // Makes LoadMenu look in this module's resources. The handle is popped before the test of
  // loaded, so a failed load leaves the stack balanced too.
  acDocManager->pushResourceHandle(VellitorInstance());
  CMenu menu;
  const BOOL loaded = menu.LoadMenu(471);
  acDocManager->popResourceHandle();
  if (!loaded) return;
  if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CViewLeft::OnSelChanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // ReRead and OnEndLabelEdit set this to 0 while they work, which keeps m_sCurFile and the other
  // panes as they were.
  if (!m_nNotify) return;
  CVlLibraryPanes* panes = Panes();
  if (HTREEITEM item = m_cTree.GetSelectedItem()) {
    m_sCurFile = m_cTree.GetItemIDList(item).GetPath();
    // with no drawing open only the path is kept
    if (!acDocManager || !acDocManager->curDocument()) return;
    if (panes) {
      if (!CStringOpr::IsDirPath(m_sCurFile)) panes->ShowPreview(m_sCurFile, TRUE);
      panes->RefreshList(m_sCurFile);
      panes->SetStatus(L" 当前目录", m_sCurFile);
    }
  } else {
    m_sCurFile.Empty();
    if (!acDocManager || !acDocManager->curDocument()) return;
    if (panes) panes->ShowPreview(m_sCurFile, TRUE);
  }
  m_cTree.SetFocus();
}

HTREEITEM CViewLeft::FolderItem() {
  HTREEITEM item = m_cTree.GetSelectedItem();
  // For a drawing this is its parent, which is null at the top level. ReRead takes null as the
  // whole tree.
  if (item && !CStringOpr::IsDirPath(m_sCurFile)) item = m_cTree.GetParentItem(item);
  return item;
}

// Re-reads the children of item, or empties and refills the tree when item is null. m_nNotify goes
// back to 1 whatever it was before, so a caller that needs it at 0 must set it again. The list is
// refreshed last, from a path the rebuild did not touch.
void CViewLeft::ReRead(HTREEITEM item, BOOL bList) {
  m_nNotify = 0;
  if (item) {
    m_cTree.RefreshSubItems(item);
  } else {
    m_cTree.DeleteAllItems();
    FillRoot();
  }
  m_cTree.Invalidate();
  m_nNotify = 1;
  if (!bList) return;
  if (CVlLibraryPanes* panes = Panes()) panes->RefreshList(GetCurFolder());
}

void CViewLeft::Refresh() {
  HTREEITEM item = m_cTree.GetSelectedItem();
  // The parent is read again, not the item, because the item itself may have been deleted or
  // renamed. A top-level item has no parent, so the whole tree is rebuilt.
  ReRead(item ? m_cTree.GetParentItem(item) : NULL);
}

void CViewLeft::OnRefresh() { Refresh(); }

void CViewLeft::OnNewFolder() {
  const CString folder = GetCurFolder();
  if (folder.IsEmpty()) return;
  // an existing folder of that name is taken as it is
  CreateDirectoryW(folder + L"\\" + kNewFolder, NULL);
  // Taken before ReRead, since re-reading can remove the selected item it starts from.
  HTREEITEM item = FolderItem();
  ReRead(item);
  if (item) m_cTree.Expand(item, TVE_EXPAND);
  HTREEITEM child = item ? m_cTree.GetChildItem(item) : m_cTree.GetRootItem();
  for (; child; child = m_cTree.GetNextSiblingItem(child)) {
    if (m_cTree.GetItemText(child) != kNewFolder) continue;
    // Notifications are on again here, so selecting the folder puts its path in m_sCurFile, which
    // OnEndLabelEdit then takes as the old path.
    m_cTree.SelectItem(child);
    m_cTree.EditLabel(child);
    break;
  }
}

void CViewLeft::OnDeleteItem() {
  if (GetCurFolder().IsEmpty()) return;
  CString question;
  question.Format(L"确定要删除[%s]吗?", (LPCWSTR)m_sCurFile);
  if (AfxMessageBox(question, MB_YESNO) != IDYES) return;
  CLibFiles::Remove(m_sCurFile);  // says why when something stays
  // Runs whether or not the removal succeeded, so the tree shows what is really left on disk.
  Refresh();
}

void CViewLeft::OnRename() {
  if (HTREEITEM item = m_cTree.GetSelectedItem()) m_cTree.EditLabel(item);
}

void CViewLeft::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  NMTVDISPINFO* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
  *pResult = FALSE;
  // The text is null when the edit was cancelled. The result is still FALSE, so the control keeps
  // the old label.
  if (!info->item.pszText || !*info->item.pszText) return;
  const CString label = info->item.pszText;
  // a name holding a separator would move the item out of its folder
  if (!VlIsLibraryName(label)) return;
  m_nNotify = 0;
  const CString oldPath = m_sCurFile;
  // The separator stays on the folder: D:\lib\a.dwg gives D:\lib\, and the label can be appended
  // directly.
  const CString folder = oldPath.Left(LastSeparator(oldPath) + 1);
  const CString newPath = folder + label;
  BOOL accept = TRUE;
  if (oldPath.CompareNoCase(newPath) != 0) {
    if (CLibFiles::Rename(folder, CLibFiles::NameOf(oldPath), label)) {
      m_sCurFile = newPath;
      // Must be 1 before leaving this branch, as the return skips the reset below.
      m_nNotify = 1;
      // the branch is read again with the new name
      Refresh();
      return;
    }
    accept = FALSE;
  }
  m_nNotify = 1;
  *pResult = accept;
}

void CViewLeft::OnPassOn(NMHDR*, LRESULT* pResult) { *pResult = 0; }

void CViewLeft::OnOpen() {
  if (CStringOpr::IsDirPath(m_sCurFile)) {
    ShellExecuteW(GetSafeHwnd(), L"OPEN", GetCurFolder(), NULL, NULL, SW_SHOWNORMAL);
    return;
  }
  CAcOpr::OpenDwg(m_sCurFile);
  if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_MINIMIZE);
}

void CViewLeft::OnFileIn() {
  const CString folder = GetCurFolder();
  if (folder.IsEmpty()) return;
  resbuf answer;
  if (acedGetFileD(L"请选取要入库的DWG文件", NULL, L"dwg", 4096, &answer) != RTNORM) return;
  const CString source = answer.resval.rstring;
  // The string was allocated by the file dialog call. It is freed only after source has copied it.
  acutDelString(answer.resval.rstring);
  const CString target = CLibFiles::Join(folder, CLibFiles::NameOf(source));
  if (CopyFileW(source, target, FALSE))
    Refresh();
  else
    acutPrintf(L"无法复制文件<%s>到<%s>!", (LPCWSTR)source, (LPCWSTR)target);
}

void CViewLeft::OnDrawingIn() {
  if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_HIDE);
  CAcOpr::ExecuteCommand(L"RD_LIB_DEF");
}
