// The drawing library's list of drawings.
#include "ViewAcBmp.h"

#include <commctrl.h>
#include <zkwin.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "AcOpr.h"
#include "FrameAcLib.h"
#include "LibFiles.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "VellitorEntry.h"
#include "ViewAcDwg.h"
#include "acdocman.h"
#include "dbmain.h"

namespace view_ac_bmp {

const wchar_t kExt[] = L".dwg";

int LastSeparator(const CString& path) { return std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/')); }

CFrameAcLib* FrameOf(CWnd* view) { return DYNAMIC_DOWNCAST(CFrameAcLib, view->GetParentFrame()); }

// Previews read from the files, by path, with the write time and size they
// were read at (no picture: the file has none).
struct KeptThumbnail {
  time_t tWrite;
  ULONGLONG nSize;
  HBITMAP bitmap;
};
std::unordered_map<std::wstring, KeptThumbnail>& KeptThumbnails() {
  static auto* kept = new std::unordered_map<std::wstring, KeptThumbnail>;
  return *kept;
}
// A library of more drawings than this starts the store afresh.
constexpr size_t kMaxKept = 4096;

// The stored preview of a listed drawing, read only when the file changed
// since it was kept; NULL when it has none. The picture stays the store's.
HBITMAP ThumbnailOf(const CLibFile& f, int& reads) {
  auto& kept = KeptThumbnails();
  const std::wstring key(f.strPath.GetString());
  auto it = kept.find(key);
  if (it != kept.end() && it->second.tWrite == f.tWrite && it->second.nSize == f.nSize) return it->second.bitmap;
  if (it != kept.end()) {
    if (it->second.bitmap) DeleteObject(it->second.bitmap);
    kept.erase(it);
  }
  if (kept.size() >= kMaxKept) CViewAcBmp::ForgetThumbnails();
  HBITMAP bmp = NULL;
  HPALETTE pal = NULL;
  reads++;
  if (!acdbGetPreviewBitmapFromDwg(f.strPath, &bmp, &pal)) {
    if (bmp) DeleteObject(bmp);
    bmp = NULL;
  }
  if (pal) DeleteObject(pal);
  kept[key] = KeptThumbnail{f.tWrite, f.nSize, bmp};
  return bmp;
}

}  // namespace view_ac_bmp

using namespace view_ac_bmp;

IMPLEMENT_DYNCREATE(CViewAcBmp, CListView)

CString CViewAcBmp::s_sSelName;
CString CViewAcBmp::s_sSelPath;
int CViewAcBmp::s_nPreviewsRead = 0;
int CViewAcBmp::s_nRefreshes = 0;

BEGIN_MESSAGE_MAP(CViewAcBmp, CListView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_NOTIFY_REFLECT(NM_DBLCLK, &CViewAcBmp::OnDblClk)
  ON_NOTIFY_REFLECT(LVN_ENDLABELEDITW, &CViewAcBmp::OnEndLabelEdit)
  ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, &CViewAcBmp::OnItemChanged)
  ON_COMMAND(CViewAcBmp::ID_OPEN, &CViewAcBmp::OnOpen)
  ON_COMMAND(CViewAcBmp::ID_RENAME, &CViewAcBmp::OnRename)
  ON_COMMAND(CViewAcBmp::ID_DELETE, &CViewAcBmp::OnDelete)
  ON_COMMAND(CViewAcBmp::ID_INSERT, &CViewAcBmp::OnInsert)
  ON_COMMAND(CViewAcBmp::ID_REPLACE, &CViewAcBmp::OnReplace)
  ON_COMMAND(CViewAcBmp::ID_CUT, &CViewAcBmp::OnCut)
  ON_COMMAND(CViewAcBmp::ID_COPY, &CViewAcBmp::OnCopy)
  ON_COMMAND(CViewAcBmp::ID_PASTE, &CViewAcBmp::OnPaste)
  ON_COMMAND(CViewAcBmp::ID_SELECT_ALL, &CViewAcBmp::OnSelectAll)
  ON_COMMAND(CViewAcBmp::ID_INVERT, &CViewAcBmp::OnInvert)
END_MESSAGE_MAP()

CViewAcBmp::CViewAcBmp() : m_nThumbCx(170), m_nThumbCy(120), m_bThumbnail(TRUE), m_nNotify(1) {}

CViewAcBmp::~CViewAcBmp() { m_ImageList.DeleteImageList(); }

void CViewAcBmp::OnDraw(CDC*) {}

BOOL CViewAcBmp::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_BORDER;
  return CListView::PreCreateWindow(cs);
}

int CViewAcBmp::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CListView::OnCreate(lpCreateStruct) == -1) return -1;
  ModifyStyle(0, LVS_SHOWSELALWAYS | LVS_EDITLABELS);
  return 0;
}

void CViewAcBmp::OnSize(UINT nType, int cx, int cy) {
  CListView::OnSize(nType, cx, cy);
  GetListCtrl().Arrange(LVA_ALIGNTOP);
}

CString CViewAcBmp::GetCurFolder() {
  if (CFrameAcLib* frame = FrameOf(this)) {
    const CString folder = frame->GetCurFolder();
    if (!folder.IsEmpty()) return folder;
  }
  return m_sFolder;
}

int CViewAcBmp::AddNoPreview() {
  HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(VellitorInstance());
  CBitmap bmp;
  const BOOL loaded = bmp.LoadBitmap(IDB_NO_PREVIEW);
  AfxSetResourceHandle(saved);
  const int before = m_ImageList.GetImageCount();
  if (loaded) ImageList_AddMasked(m_ImageList.GetSafeHandle(), (HBITMAP)bmp.GetSafeHandle(), 0);
  // the item keeps its index whatever the list made of the picture
  int count = m_ImageList.GetImageCount();
  while (count > before + 1) m_ImageList.Remove(--count);
  if (count == before) m_ImageList.SetImageCount(before + 1);
  return before;
}

int CViewAcBmp::AddThumbnail(HBITMAP bitmap) {
  const int before = m_ImageList.GetImageCount();
  if (!bitmap) return AddNoPreview();
  ImageList_AddMasked(m_ImageList.GetSafeHandle(), bitmap, 0);
  int count = m_ImageList.GetImageCount();
  if (count == before) return AddNoPreview();
  // a picture wider than the list's images came in several pieces: the first stays
  while (count > before + 1) m_ImageList.Remove(--count);
  return before;
}

void CViewAcBmp::Refresh(const CString& path) {
  s_nRefreshes++;
  CListCtrl& list = GetListCtrl();
  CString folder = path;
  if (!CStringOpr::IsDirPath(folder)) folder = folder.Left(std::max(LastSeparator(folder), 0));
  m_sFolder = folder;
  const DWORD style = GetStyle() & LVS_TYPEMASK;
  m_ImageList.DeleteImageList();
  int icon = -1;
  if (m_bThumbnail) {
    m_ImageList.Create(m_nThumbCx, m_nThumbCy, ILC_COLOR8, 0, 8);
  } else {
    const int size = style == LVS_ICON ? 32 : 16;
    m_ImageList.Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 1);
    icon = m_ImageList.Add(STDGlobeInfo()->GetCompanyIcon(-1));
  }
  list.DeleteAllItems();
  list.SetImageList(&m_ImageList, m_bThumbnail || style == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL);
  CArray<CLibFile> files;
  CLibFiles::List(folder, kExt, files);
  CString wanted = path;
  wanted.MakeUpper();
  int chosen = -1;
  list.SetRedraw(FALSE);
  for (int i = 0; i < (int)files.GetSize(); i++) {
    const CLibFile& f = files[i];
    int image = icon;
    if (m_bThumbnail) {
      HBITMAP bmp = ThumbnailOf(f, s_nPreviewsRead);
      image = bmp ? AddThumbnail(bmp) : AddNoPreview();
    }
    const int item = CLibFiles::InsertItem(list, i, f, image, style == LVS_REPORT);
    CString full = f.strPath;
    full.MakeUpper();
    if (full == wanted) chosen = item;
  }
  list.SetRedraw(TRUE);
  if (chosen >= 0) list.SetItemState(chosen, LVIS_SELECTED, LVIS_SELECTED);
  list.Invalidate();
}

void CViewAcBmp::ForgetThumbnails() {
  for (auto& kv : KeptThumbnails())
    if (kv.second.bitmap) DeleteObject(kv.second.bitmap);
  KeptThumbnails().clear();
}

BOOL CViewAcBmp::GetChosenDrawings(CStringArray& paths) {
  paths.RemoveAll();
  if (!GetSafeHwnd()) return FALSE;
  CListCtrl& list = GetListCtrl();
  const CString folder = GetCurFolder();
  for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
    paths.Add(CLibFiles::Join(folder, list.GetItemText(i, 0)));
  return paths.GetSize() > 0;
}

void CViewAcBmp::OnItemChanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (m_nNotify == 0) {
    m_nNotify = 1;
    return;
  }
  CListCtrl& list = GetListCtrl();
  if (list.GetSelectedCount() >= 2) return;
  const int i = list.GetNextItem(-1, LVNI_SELECTED);
  s_sSelName = i >= 0 ? list.GetItemText(i, 0) : CString();
  s_sSelPath = CLibFiles::Join(GetCurFolder(), s_sSelName);
  CFrameAcLib* frame = FrameOf(this);
  if (!frame || !frame->m_pViewDwg || frame->m_pViewDwg->m_sPath == s_sSelPath) return;
  frame->ShowPreview(s_sSelPath, TRUE);
  SetActiveWindow();
  SetFocus();
}

void CViewAcBmp::OnOpen() {
  CStringArray paths;
  if (!GetChosenDrawings(paths)) return;
  if (paths.GetSize() > 1 && AfxMessageBox(L"确定要打开多张图纸吗？", MB_YESNO) != IDYES) return;
  for (INT_PTR i = 0; i < paths.GetSize(); i++) CAcOpr::OpenDwg(paths[i]);
  if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_MINIMIZE);
}

void CViewAcBmp::OnRename() {
  const int i = GetListCtrl().GetNextItem(-1, LVNI_SELECTED);
  if (i >= 0) GetListCtrl().EditLabel(i);
}

void CViewAcBmp::RefreshTree() {
  if (CFrameAcLib* frame = FrameOf(this)) {
    if (frame->GetViewLeft()) {
      frame->RefreshCurView();
      return;
    }
  }
  Refresh(m_sFolder);
}

void CViewAcBmp::OnDelete() {
  const int i = GetListCtrl().GetNextItem(-1, LVNI_SELECTED);
  if (i < 0) return;
  // the tree's question, asked here too
  if (!CLibFiles::DeleteAsked(CLibFiles::Join(GetCurFolder(), GetListCtrl().GetItemText(i, 0)), this)) return;
  RefreshTree();
}

void CViewAcBmp::OnInsert() { CAcOpr::ExecuteCommand(L"RD_LIB_INS"); }

void CViewAcBmp::OnReplace() { CAcOpr::ExecuteCommand(L"RD_LIB_REP"); }

void CViewAcBmp::OnDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NMITEMACTIVATE* hit = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
  if (hit->iItem >= 0) OnInsert();
}

void CViewAcBmp::CutOrCopy(int copy) {
  CStringArray paths;
  if (GetChosenDrawings(paths)) CStringOpr::CutOrCopyFiles(paths, copy);
}

void CViewAcBmp::OnCut() { CutOrCopy(0); }

void CViewAcBmp::OnCopy() { CutOrCopy(1); }

void CViewAcBmp::OnPaste() {
  CStringArray files;
  int copy = 1;
  if (!CStringOpr::CheckClipboard(GetSafeHwnd(), files, copy) || files.GetSize() == 0) return;
  const CString folder = GetCurFolder();
  if (folder.IsEmpty()) return;
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    if (!CStringOpr::IsFile(files[i], kExt)) continue;
    // a file pasted onto itself stays; an existing drawing is replaced after Yes
    CLibFiles::Paste(files[i], CLibFiles::Join(folder, CLibFiles::NameOf(files[i])), copy == 0, this);
  }
  RefreshTree();
}

void CViewAcBmp::OnSelectAll() {
  CListCtrl& list = GetListCtrl();
  for (int i = 0; i < list.GetItemCount(); i++) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

void CViewAcBmp::OnInvert() {
  CListCtrl& list = GetListCtrl();
  for (int i = 0; i < list.GetItemCount(); i++)
    list.SetItemState(i, list.GetItemState(i, LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
}

void CViewAcBmp::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVDISPINFO* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  *pResult = FALSE;
  if (!info->item.pszText || !*info->item.pszText) return;
  CFrameAcLib* frame = FrameOf(this);
  CViewLeft* tree = frame ? frame->GetViewLeft() : nullptr;
  if (tree) tree->m_nNotify = 0;
  const CString folder = GetCurFolder();
  const CString oldName = GetListCtrl().GetItemText(info->item.iItem, 0);
  CString newName = info->item.pszText;
  if (!CStringOpr::IsFile(CLibFiles::Join(folder, newName), kExt)) newName += kExt;
  BOOL accept = TRUE;
  if (oldName.CompareNoCase(newName) != 0) {
    // a name leaving the folder or held by another file is refused: the item keeps its name
    accept = CLibFiles::Rename(folder, oldName, newName);
    if (accept) {
      if (tree) tree->ReRead(tree->FolderItem(), FALSE);
      m_nNotify = 0;
    }
  } else if (oldName != newName) {
    accept = CLibFiles::Rename(folder, oldName, newName);
  }
  if (accept) GetListCtrl().SetItemText(info->item.iItem, 0, newName);
  if (tree) tree->m_nNotify = 1;
  // the text is set above, with its extension
  *pResult = FALSE;
}

void CViewAcBmp::OnContextMenu(CWnd*, CPoint point) {
  if (point.x == -1 && point.y == -1) GetCursorPos(&point);
  acDocManager->pushResourceHandle(VellitorInstance());
  CMenu menu;
  const BOOL loaded = menu.LoadMenu(IDR_MENU);
  acDocManager->popResourceHandle();
  if (!loaded) return;
  if (CMenu* popup = menu.GetSubMenu(1)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}
