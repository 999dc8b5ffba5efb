// The shell folder tree (see ShellTreeCtrl.h).
#include "ShellTreeCtrl.h"

#include "StringOpr.h"

IMPLEMENT_DYNAMIC(CShellTreeCtrl, CWaitingTreeCtrl)

BEGIN_MESSAGE_MAP(CShellTreeCtrl, CWaitingTreeCtrl)
  ON_NOTIFY_REFLECT(TVN_DELETEITEM, &CShellTreeCtrl::OnDeleteItem)
  ON_NOTIFY_REFLECT(TVN_GETDISPINFO, &CShellTreeCtrl::OnGetDispInfo)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// One per item, owned by it: the parent folder (one reference), the
// absolute id list and the root's flags.
struct CShellTreeCtrl::ItemData {
  IShellFolder* pFolder = nullptr;
  CShellPidl pidl;
  UINT nFlags = 0;
  ~ItemData() {
    // Gives back the reference AddItem took, so the parent folder lives at least as long as the
    // items that name it.
    if (pFolder) pFolder->Release();
  }
};

namespace {
// One desktop folder serves all trees. Each tree holds one COM reference, and the count beside it
// tells when the last tree has gone and the pointer has to be cleared.
IShellFolder* s_pDesktop = nullptr;
int s_nDesktopRefs = 0;

const UINT kPartMask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;

// The desktop's (empty) id list.
const USHORT s_emptyList = 0;
// An id list ends with an entry of size zero, so a single zero USHORT is already a complete list.
LPCITEMIDLIST EmptyList() { return (LPCITEMIDLIST)&s_emptyList; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Splits at "\" and "/", skipping empty parts.
void SplitPath(const CString& text, CStringArray& parts) {
  // Leading, doubled and trailing separators leave no empty parts: "C:\a\\b\" gives "C:", "a" and
  // "b".
  CString part;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (IsSeparator(text[i])) {
      if (!part.IsEmpty()) parts.Add(part);
      part.Empty();
    } else {
      part += text[i];
    }
  }
  if (!part.IsEmpty()) parts.Add(part);
}

bool IsAbsolute(const CString& p) {
  return (!p.IsEmpty() && IsSeparator(p[0])) || (p.GetLength() >= 2 && p[1] == L':');
}
}  // namespace

CShellTreeCtrl::CShellTreeCtrl() : m_pDesktop(nullptr), m_nCallbackMask(0), m_bFullName(1) {
  if (!s_pDesktop) {
    // When the desktop cannot be had, m_pDesktop stays null; the methods that bind through it test
    // for that and do nothing.
    if (SUCCEEDED(SHGetDesktopFolder(&s_pDesktop)) && s_pDesktop) s_nDesktopRefs = 1;
  } else {
    s_pDesktop->AddRef();
    ++s_nDesktopRefs;
  }
  m_pDesktop = s_pDesktop;
}

CShellTreeCtrl::~CShellTreeCtrl() {
  // The window goes while this is still a CShellTreeCtrl. Left to a base destructor, WM_DESTROY
  // would no longer reach OnDestroy here and the records would not be freed.
  if (m_hWnd) DestroyWindow();
  if (m_pDesktop) {
    m_pDesktop->Release();
    if (--s_nDesktopRefs == 0) s_pDesktop = nullptr;
    m_pDesktop = nullptr;
  }
}

// Keeps just the parts FillParts can supply later. The mask is read as items are added, so it has
// to be set before the tree is filled.
void CShellTreeCtrl::SetCallbackMask(UINT nMask) { m_nCallbackMask = nMask & kPartMask; }

CShellTreeCtrl::ItemData* CShellTreeCtrl::Record(HTREEITEM hItem) const {
  // TVI_ROOT is a marker and no real item, so it has no record. Callers must expect null.
  if (!hItem || hItem == TVI_ROOT || !m_hWnd) return nullptr;
  return (ItemData*)GetItemData(hItem);
}

namespace {
// The item's name as its parent folder shows it.
CString DisplayName(IShellFolder* folder, const CShellPidl& pidl) {
  LPCITEMIDLIST rel = pidl.GetLastChild();
  // The desktop's own list has no last child to name relative to a parent, so the list is asked
  // itself.
  if (!rel || !folder) return pidl.GetDisplayName();
  CShellString s;
  if (FAILED(folder->GetDisplayNameOf(rel, SHGDN_INFOLDER, s))) return CString();
  // The same rel is needed again here, because a shell string may be no more than an offset into
  // its id list.
  return s.GetString(rel);
}

ULONG AttributesOf(IShellFolder* folder, const CShellPidl& pidl, ULONG mask) {
  LPCITEMIDLIST rel = pidl.GetLastChild();
  if (!rel || !folder) return pidl.GetAttributes(mask);
  // The value goes both ways: in, the attributes asked for; out, those the item has. A failure
  // gives 0, so the item then counts as no folder and has no children.
  ULONG a = mask;
  if (FAILED(folder->GetAttributesOf(1, &rel, &a))) return 0;
  return a;
}

// The item's small system picture, as SHGetFileInfo(SHGFI_SYSICONINDEX)
// answers it, without the name and type that call works out as well.
int IconOf(const CShellPidl& pidl, UINT extra, ULONG attrs) { return pidl.GetIconIndex(SHGFI_SMALLICON | extra, attrs); }
}  // namespace

// Shared by AddItem, which fills in what is not left to callbacks, and OnGetDispInfo, which
// answers for the rest. The text goes back in a string of its own and not in the item, as the two
// callers hold their text buffers differently.
void CShellTreeCtrl::FillParts(const ItemData* pData, UINT nMask, TVITEM& item, CString& text) {
  if (nMask & TVIF_TEXT) {
    text = DisplayName(pData->pFolder, pData->pidl);
    if (!m_bFullName) {
      CString bare;
      CStringOpr::getNameWithoutPath(text, bare);
      text = bare;
    }
  }
  // A request for the name alone ends here and is spared the attribute query, which can be slow on
  // some folders.
  if (!(nMask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN))) return;
  ULONG attrs = AttributesOf(pData->pFolder, pData->pidl,
                             SFGAO_GHOSTED | SFGAO_SHARE | SFGAO_LINK | SFGAO_FOLDER | SFGAO_REMOVABLE |
                                 SFGAO_HASSUBFOLDER);
  BOOL folder = (attrs & SFGAO_FOLDER) != 0;
  if (nMask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
    // The state is touched only if the caller has set TVIF_STATE. AddItem does; OnGetDispInfo
    // takes the bit away beforehand.
    if (item.mask & TVIF_STATE) {
      if (attrs & SFGAO_GHOSTED) {
        item.state |= TVIS_CUT;
        item.stateMask |= TVIS_CUT;
      }
      if (attrs & (SFGAO_SHARE | SFGAO_LINK)) {
        // Overlay 1 is the system's sharing mark and 2 its link arrow. There is room for one, so
        // an item that is both shared and a link shows the sharing mark.
        item.state |= INDEXTOOVERLAYMASK((attrs & SFGAO_SHARE) ? 1 : 2);
        item.stateMask |= TVIS_OVERLAYMASK;
      }
    }
    int icon = IconOf(pData->pidl, 0, attrs);
    if (nMask & TVIF_IMAGE) item.iImage = icon;
    if (nMask & TVIF_SELECTEDIMAGE) item.iSelectedImage = folder ? IconOf(pData->pidl, SHGFI_OPENICON, attrs) : icon;
  }
  if (nMask & TVIF_CHILDREN) {
    // When files are listed, a folder gets its plus sign unseen, because the shell's attribute
    // speaks of subfolders only. A removable item gets it too, without its medium being asked.
    // Otherwise the plus depends on there being a subfolder.
    if (!folder) item.cChildren = 0;
    else if ((pData->nFlags & ZK_SHELLTREE_FILES) || (attrs & SFGAO_REMOVABLE)) item.cChildren = 1;
    else item.cChildren = (attrs & SFGAO_HASSUBFOLDER) ? 1 : 0;
  }
}

BOOL CShellTreeCtrl::AddItem(HTREEITEM hParent, IShellFolder* pParentFolder, LPCITEMIDLIST pidlParent,
                             LPCITEMIDLIST pidlRel, UINT nFlags) {
  // The record belongs to this function until InsertItem succeeds, then to the item, and
  // OnDeleteItem or FreeRecords frees it. A failed insertion has to delete it here.
  ItemData* data = new ItemData;
  data->pFolder = pParentFolder;
  // The record's own reference, apart from the caller's, which the caller still releases itself.
  if (pParentFolder) pParentFolder->AddRef();
  data->pidl = CShellPidl(pidlParent ? pidlParent : EmptyList(), pidlRel ? pidlRel : EmptyList());
  // The low four bits are kept. PopulateItem hands them on, so the choice of files and hidden
  // items holds for the whole branch below.
  data->nFlags = nFlags & 0xF;

  TVINSERTSTRUCT tvi{};
  tvi.hParent = hParent;
  tvi.hInsertAfter = TVI_LAST;
  TVITEM& item = tvi.item;
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM | TVIF_STATE;
  item.lParam = (LPARAM)data;
  CString text;
  FillParts(data, kPartMask & ~m_nCallbackMask, item, text);
  wchar_t buf[MAX_PATH] = {0};
  // Copies at most MAX_PATH - 1 characters into a zeroed buffer, so a longer name is cut and still
  // ends with a zero.
  wcsncpy(buf, text, MAX_PATH - 1);
  item.pszText = buf;
  item.cchTextMax = MAX_PATH;
  // These markers replace what FillParts left out above; the control then asks for such parts
  // through OnGetDispInfo when it needs them.
  if (m_nCallbackMask & TVIF_TEXT) item.pszText = LPSTR_TEXTCALLBACK;
  if (m_nCallbackMask & TVIF_IMAGE) item.iImage = I_IMAGECALLBACK;
  if (m_nCallbackMask & TVIF_SELECTEDIMAGE) item.iSelectedImage = I_IMAGECALLBACK;
  if (m_nCallbackMask & TVIF_CHILDREN) item.cChildren = I_CHILDRENCALLBACK;
  if (!InsertItem(&tvi)) {
    delete data;
    return FALSE;
  }
  return TRUE;
}

BOOL CShellTreeCtrl::AddFolderContent(HTREEITEM hParent, LPCITEMIDLIST pidlFolder, UINT nFlags) {
  if (!m_pDesktop || !pidlFolder) return FALSE;
  IShellFolder* folder = nullptr;
  // The desktop is not bound to through itself: its pointer is used directly. The extra reference
  // balances the Release at the end, which both ways share.
  if (ILIsEmpty(pidlFolder)) {
    folder = m_pDesktop;
    folder->AddRef();
  } else if (FAILED(m_pDesktop->BindToObject(pidlFolder, nullptr, IID_IShellFolder, (void**)&folder)) || !folder) {
    return FALSE;
  }
  DWORD what = SHCONTF_FOLDERS;
  if (nFlags & ZK_SHELLTREE_FILES) what |= SHCONTF_NONFOLDERS;
  if (nFlags & ZK_SHELLTREE_HIDDEN) what |= SHCONTF_INCLUDEHIDDEN;
  IEnumIDList* items = nullptr;
  if (FAILED(folder->EnumObjects(m_hWnd, what, &items)) || !items) {
    folder->Release();
    return FALSE;
  }
  int count = 0;
  bool sorted = true;
  LPITEMIDLIST kept = nullptr;  // the last item added
  LPITEMIDLIST rel = nullptr;
  ULONG got = 0;
  while (items->Next(1, &rel, &got) == S_OK && got == 1) {
    bool keep = true;
    // An empty extension list means no filter. Otherwise an item stays if its extension is listed,
    // and one that fails this test is asked whether it is a folder.
    if (m_arrFileExt.GetSize() > 0) {
      // The name in its folder ends as the path does.
      LPCITEMIDLIST one = rel;
      CShellString name;
      CString text;
      if (SUCCEEDED(folder->GetDisplayNameOf(one, SHGDN_INFOLDER, name))) text = name.GetString(one);
      keep = CStringOpr::FindArs(m_arrFileExt, CStringOpr::getExt(text), 0) >= 0;
      if (!keep) {  // folders are never filtered
        ULONG a = SFGAO_FOLDER;
        keep = SUCCEEDED(folder->GetAttributesOf(1, &one, &a)) && (a & SFGAO_FOLDER);
      }
    }
    if (keep && AddItem(hParent, folder, pidlFolder, rel, nFlags)) {
      ++count;
      // The folder's listing comes in the order the sort gives; sorting
      // again is needed only when it did not.
      if (sorted && kept) sorted = (short)(folder->CompareIDs(0, kept, rel) & 0xFFFF) <= 0;
      // The item before is freed only after the comparison, and rel then takes its place. An item
      // not added is freed at once, so each id list from the enumerator is freed exactly once.
      ILFree(kept);
      kept = rel;
    } else {
      ILFree(rel);
    }
    rel = nullptr;
  }
  ILFree(kept);
  items->Release();
  folder->Release();
  // Sorts once at the end, and only if some item came after a greater one. For a, c, b the
  // comparison of c with b clears the flag; for a, b, c no sort is run.
  if (count > 0 && !sorted) {
    TVSORTCB sort{};
    sort.hParent = hParent;
    sort.lpfnCompare = CompareFunc;
    SortChildrenCB(&sort);
  }
  // An empty folder is a success too; FALSE means that the folder could not be opened or listed.
  return TRUE;
}

int CALLBACK CShellTreeCtrl::CompareFunc(LPARAM lParam1, LPARAM lParam2, LPARAM) {
  const ItemData* a = (const ItemData*)lParam1;
  const ItemData* b = (const ItemData*)lParam2;
  if (!a || !b || !b->pFolder) return 0;
  // Sorted items are siblings under the same parent folder, so the folder of either record can
  // compare their last ids.
  HRESULT hr = b->pFolder->CompareIDs(0, a->pidl.GetLastChild(), b->pidl.GetLastChild());
  if (FAILED(hr)) return 0;
  // The order sits in the low 16 bits as a signed number: 0xFFFF has to be read as -1, not as
  // 65535.
  short order = (short)(hr & 0xFFFF);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void CShellTreeCtrl::AddRootFolderContent(LPCITEMIDLIST pidlFolder, UINT nFlags) {
  if (pidlFolder) {
    // The tree shows the folder's content without the folder itself, but the parent above it is
    // remembered, and PopulateTree later removes both from a path.
    m_pidlRootParent = CShellPidl(pidlFolder).CloneLastParent();
    SetRedraw(FALSE);
    AddFolderContent(TVI_ROOT, pidlFolder, nFlags);
    SetRedraw(TRUE);
    return;
  }
  m_pidlRootParent = EmptyList();
  // Without a folder the desktop becomes the single root item. Its parent list and its own list
  // are both empty, by which PopulateTree recognises it.
  AddItem(TVI_ROOT, m_pDesktop, EmptyList(), EmptyList(), nFlags);
}

void CShellTreeCtrl::AddRootItem(LPCITEMIDLIST pidlFolder, UINT nFlags) {
  if (!pidlFolder || !m_pDesktop) return;
  // The desktop has no parent folder to bind to, so it takes the other way in.
  if (ILIsEmpty(pidlFolder)) {
    AddRootFolderContent(NULL, nFlags);
    return;
  }
  CShellPidl folder(pidlFolder);
  m_pidlRootParent = folder.CloneLastParent();
  IShellFolder* parent = nullptr;
  if (m_pidlRootParent.IsRoot()) {
    parent = m_pDesktop;
    // Makes both branches own one reference, so the single Release below fits either. The item has
    // taken its own by then.
    parent->AddRef();
  } else if (FAILED(m_pDesktop->BindToObject(m_pidlRootParent, nullptr, IID_IShellFolder, (void**)&parent)) ||
             !parent) {
    return;
  }
  AddItem(TVI_ROOT, parent, m_pidlRootParent, folder.GetLastChild(), nFlags);
  parent->Release();
}

BOOL CShellTreeCtrl::PopulateItem(HTREEITEM hParent) {
  ItemData* data = Record(hParent);
  // An item without a record has nothing to add, and neither has a folder that cannot be listed;
  // both give TRUE.
  if (!data) return TRUE;
  if (!AddFolderContent(hParent, data->pidl, data->nFlags)) return TRUE;
  // A removable (network, optical) drive keeps the plus sign of an empty
  // folder, so a medium put in later can be seen.
  CString path = data->pidl.GetPath();
  // A folder without a file system path, such as a virtual one, skips the drive test and gives
  // TRUE.
  if (!path.IsEmpty() && ::GetDriveType(path) != DRIVE_FIXED) return FALSE;
  return TRUE;
}

void CShellTreeCtrl::PreSubclassWindow() {
  SHFILEINFO sfi{};
  // Asks for the system's small image list, the one that the icon numbers from IconOf index. It
  // belongs to the system and must not be destroyed here.
  HIMAGELIST list = (HIMAGELIST)SHGetFileInfo((LPCWSTR)EmptyList(), 0, &sfi, sizeof sfi,
                                              SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON);
  // Posted and not sent, so the tree receives the list once messages are dispatched again, after
  // the attaching now under way.
  PostMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)list);
  CWaitingTreeCtrl::PreSubclassWindow();
}

HTREEITEM CShellTreeCtrl::PopulateTree(CString strPath) {
  // Leaves before redrawing is switched off. Past this point the one return is at the end, after
  // it has been switched on again.
  if (strPath.IsEmpty()) return NULL;
  SetRedraw(FALSE);
  Expand(TVI_ROOT, TVE_EXPAND);

  // The parts to walk. A path below the root parent loses that prefix (only
  // as a prefix, without case) and the root folder's own name; any other
  // absolute path starts at the drive holding it, named as the tree names it.
  CStringArray parts;
  HTREEITEM first = GetRootItem();
  ItemData* firstData = Record(first);
  BOOL desktopItem = firstData && firstData->pidl.IsRoot();
  CString native = strPath;
  if (IsAbsolute(strPath)) native = ZkFromNative(ZkNativePath(strPath)).c_str();
  CString root = m_pidlRootParent.GetPath();
  while (root.GetLength() > 1 && IsSeparator(root[root.GetLength() - 1])) root.Delete(root.GetLength() - 1);
  BOOL below = FALSE;
  // The character at the end of the prefix must be a separator, so C:\ab is not taken as lying
  // below C:\a. A root of "/" alone ends with its separator and passes by the second test.
  if (!desktopItem && !root.IsEmpty() && native.GetLength() > root.GetLength() &&
      native.Left(root.GetLength()).CompareNoCase(root) == 0 &&
      (IsSeparator(native[root.GetLength()]) || IsSeparator(root[root.GetLength() - 1]))) {
    // With the root parent C:\a and the path C:\a\b\c the parts are b and c; b is the folder whose
    // content the tree shows, so the walk starts with c.
    SplitPath(native.Mid(root.GetLength()), parts);
    if (parts.GetSize() > 0) parts.RemoveAt(0);  // the root folder itself
    below = TRUE;
  }
  if (!below && IsAbsolute(strPath)) {
    CString mount = ZkMountPointOf(strPath).c_str();
    if (!mount.IsEmpty()) {
      parts.Add(mount);
      CString rest = native.Mid(mount.GetLength());
      SplitPath(rest, parts);
      below = TRUE;
    }
  }
  // What is left is a relative path or a plain display name, taken part by part as given.
  if (!below) SplitPath(strPath, parts);

  HTREEITEM result = NULL;
  HTREEITEM parent = TVI_ROOT;
  // the text after the first character holds a dot: the last part may be a file name
  BOOL dotted = strPath.Mid(1).Find(L'.') >= 0;
  for (int n = 0; n < parts.GetSize(); ++n) {
    const CString& part = parts[n];
    BOOL last = n == parts.GetSize() - 1;
    HTREEITEM match = NULL;
    // Each turn searches one level: the root items at first, then the children of the item matched
    // last.
    HTREEITEM child = parent == TVI_ROOT ? GetRootItem() : GetChildItem(parent);
    while (child) {
      ItemData* data = Record(child);
      if (data && (data->pidl.IsRoot() || data->pidl.IsMyComputer())) {
        // passed through without a part of their own
        Expand(child, TVE_EXPAND);
        // Goes down with the same part n, since the path does not name these containers. The
        // search goes on among their children and does not return to this level.
        child = GetChildItem(child);
        continue;
      }
      if (data) {
        CString name = DisplayName(data->pFolder, data->pidl);
        // The first part may also be just a piece of the name, as drives are shown with a label:
        // "C:" is found in "Local Disk (C:)". A lone part with a dot in it has to match in full,
        // so that a file name is not taken for a piece of another.
        if (name.CompareNoCase(part) == 0 ||
            (n == 0 && !(last && dotted) && !part.IsEmpty() && name.Find(part) >= 0)) {
          match = child;
          break;
        }
      }
      child = GetNextSiblingItem(child);
    }
    // Stops at the first part not found. The result is then the deepest item reached, or NULL if
    // even the first part had no match.
    if (!match) break;
    // Expanded before the next turn, which looks for the next part among this item's children.
    Expand(match, TVE_EXPAND);
    parent = match;
    result = match;
  }
  if (result) {
    EnsureVisible(result);
    SelectItem(result);
    Expand(result, TVE_EXPAND);
  }
  SetRedraw(TRUE);
  Invalidate();
  return result;
}

CShellPidl CShellTreeCtrl::GetItemIDList(HTREEITEM hItem) {
  ItemData* data = Record(hItem);
  return data ? data->pidl : CShellPidl();
}

void CShellTreeCtrl::GetTreeFilePath(CStringArray& paths, CArray<HTREEITEM, HTREEITEM>& items) {
  // Adds one path for each item, in the same order and also when it is empty, so the two arrays
  // stay in step if paths was empty at the start.
  for (INT_PTR i = 0; i < items.GetSize(); ++i) paths.Add(GetItemIDList(items[i]).GetPath());
}

void CShellTreeCtrl::GetChecks(CArray<HTREEITEM, HTREEITEM>& items, HTREEITEM hParent, BOOL bRecurse, BOOL bChecked) {
  HTREEITEM child = hParent ? GetChildItem(hParent) : GetRootItem();
  for (; child; child = GetNextSiblingItem(child)) {
    // An item in the other state is skipped together with everything below it, so a checked item
    // under an unchecked one is not gathered when checked items are asked for.
    if ((GetCheck(child) ? TRUE : FALSE) != (bChecked ? TRUE : FALSE)) continue;
    items.Add(child);
    if (bRecurse) GetChecks(items, child, bRecurse, bChecked);
  }
}

void CShellTreeCtrl::SetChecks(HTREEITEM hItem, BOOL bCheck, BOOL bRecurse, int nFoldersOnly,
                               CStringArray* pExcludeNames, CStringArray* pIncludeExts) {
  HTREEITEM item = hItem ? hItem : GetRootItem();
  // Starts at the given item and goes on through the siblings after it. The recursion relies on
  // this: it passes the first child and so reaches the whole level.
  for (; item; item = GetNextSiblingItem(item)) {
    CString path;
    // Working out a path costs a shell call, so it is done only if one of the filters needs it.
    if (nFoldersOnly == 1 || pExcludeNames || pIncludeExts) path = GetItemIDList(item).GetPath();
    BOOL accept = TRUE;
    if (nFoldersOnly == 1 && !CStringOpr::IsDirPath(path)) accept = FALSE;
    if (accept && pExcludeNames) {
      CString name;
      CStringOpr::getNameExtWithoutPath(path, name);
      if (CStringOpr::FindArs(*pExcludeNames, name, 0) >= 0) accept = FALSE;
    }
    // Extensions are tested on files alone; folders pass whatever the list holds.
    if (accept && pIncludeExts && !CStringOpr::IsDirPath(path) &&
        CStringOpr::FindArs(*pIncludeExts, CStringOpr::getExt(path), 0) < 0)
      accept = FALSE;
    // A refused item keeps its check mark as it was, and its children are not visited.
    if (!accept) continue;
    SetCheck(item, bCheck);
    if (bRecurse)
      if (HTREEITEM child = GetChildItem(item)) SetChecks(child, bCheck, bRecurse, nFoldersOnly, NULL, NULL);
  }
  Invalidate();
}

BOOL CShellTreeCtrl::GetItemContextMenu(HTREEITEM hItem, CShellContextMenu& menu) {
  ItemData* data = Record(hItem);
  // The desktop item has an empty list and so no child id to ask its parent folder about; it gets
  // no menu.
  if (!data || !data->pFolder || data->pidl.IsEmpty()) return FALSE;
  return menu.Create(data->pFolder, data->pidl.GetLastChild());
}

void CShellTreeCtrl::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult) {
  NMTREEVIEW* nm = (NMTREEVIEW*)pNMHDR;
  // After FreeRecords the item's value is 0, and deleting null does nothing, so a deletion
  // reported late does not free the record twice.
  delete (ItemData*)nm->itemOld.lParam;
  *pResult = 0;
}

void CShellTreeCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  NMTVDISPINFO* di = (NMTVDISPINFO*)pNMHDR;
  *pResult = 0;
  const ItemData* data = (const ItemData*)di->item.lParam;
  if (!data) return;
  UINT mask = di->item.mask & kPartMask;
  UINT saved = di->item.mask;
  // Without this FillParts could write cut and overlay states into an answer that was not asked
  // for them. The full mask is put back afterwards.
  di->item.mask &= ~(UINT)TVIF_STATE;  // only the parts asked for
  CString text;
  FillParts(data, mask, di->item, text);
  di->item.mask = saved;
  if ((mask & TVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
    wcsncpy(di->item.pszText, text, di->item.cchTextMax - 1);
    // wcsncpy writes no closing zero when the name fills the buffer, so it is set here.
    di->item.pszText[di->item.cchTextMax - 1] = 0;
  }
}

void CShellTreeCtrl::FreeRecords(HTREEITEM hParent) {
  for (HTREEITEM child = hParent == TVI_ROOT ? GetRootItem() : GetChildItem(hParent); child;
       child = GetNextSiblingItem(child)) {
    // Children go first. The value is set to 0 after the delete, so a later TVN_DELETEITEM finds
    // nothing left to free.
    FreeRecords(child);
    delete (ItemData*)GetItemData(child);
    SetItemData(child, 0);
  }
}

void CShellTreeCtrl::OnDestroy() {
  // Freed here, whether or not the deletions reach us while the parent goes.
  FreeRecords(TVI_ROOT);
  // Comes last, because FreeRecords walks the items and needs the control still holding them.
  CWaitingTreeCtrl::OnDestroy();
}
