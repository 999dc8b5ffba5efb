// Id lists, shell strings, the item context menu and shortcut resolution.
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <shellapi.h>

#include "CFileDropListCtrl.h"
#include "CShellContextMenu.h"
#include "CShellPidl.h"
#include <wndscale.h>

IMPLEMENT_DYNAMIC(CFileDropListCtrl, CListCtrl)

namespace {

// Holds one reference and releases it at the end of the scope, on early returns too. It must not
// be copied, as both copies would release the same reference.
struct FolderRef {
  IShellFolder* p = nullptr;
  ~FolderRef() {
    if (p) p->Release();
  }
};

// The absolute list's attributes, asked of its parent folder.
ULONG AttributesOf(LPCITEMIDLIST pidl, ULONG mask) {
  if (!pidl) return 0;
  FolderRef desk;
  if (FAILED(SHGetDesktopFolder(&desk.p))) return 0;
  // In and out: the wanted bits go in, and the folder leaves those that apply.
  ULONG a = mask;
  // An empty list is the desktop itself. Asking about zero items means the folder's own
  // attributes.
  if (ILIsEmpty(pidl)) {
    desk.p->GetAttributesOf(0, nullptr, &a);
    return a;
  }
  LPCITEMIDLIST list[1] = {pidl};
  if (FAILED(desk.p->GetAttributesOf(1, list, &a))) return 0;
  return a;
}

// 16 x 16 pictures drawn from a few shapes.
HBITMAP Picture(int icon) {
  // The same magenta that GetImageList passes as the mask, so pixels no shape covers become
  // transparent.
  std::vector<DWORD> px(16 * 16, 0x00FF00FF);  // the mask colour
  // Right and bottom are exclusive: filling 3, 1, 13, 15 in ink and then 4, 2, 12, 14 in paper
  // leaves a frame one pixel wide.
  auto fill = [&](int l, int t, int r, int b, DWORD c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) px[y * 16 + x] = c;
  };
  const DWORD ink = 0x00404040, paper = 0x00FFFFFF, gold = 0x00E6BE3C, blue = 0x003C78D2, grey = 0x00B4B4B4;
  switch (icon) {
    case ZK_ICON_FILE:
    case ZK_ICON_LINK:
      fill(3, 1, 13, 15, ink);
      fill(4, 2, 12, 14, paper);
      for (int y = 5; y < 12; y += 2) fill(5, y, 11, y + 1, grey);
      if (icon == ZK_ICON_LINK) {
        fill(1, 10, 7, 16, ink);
        fill(2, 11, 6, 15, paper);
        fill(3, 12, 5, 13, blue);
      }
      break;
    case ZK_ICON_FOLDER:
    case ZK_ICON_FOLDER_OPEN:
      fill(1, 3, 7, 5, gold);
      fill(1, 5, 15, 14, gold);
      if (icon == ZK_ICON_FOLDER_OPEN) fill(3, 8, 15, 14, 0x00F5DC8C);
      fill(1, 14, 15, 15, ink);
      break;
    case ZK_ICON_DRIVE:
      fill(1, 6, 15, 12, ink);
      fill(2, 7, 14, 11, grey);
      fill(11, 8, 13, 10, 0x0000C000);
      break;
    case ZK_ICON_COMPUTER:
      fill(2, 2, 14, 11, ink);
      fill(3, 3, 13, 10, blue);
      fill(6, 11, 10, 13, ink);
      fill(3, 13, 13, 15, grey);
      break;
    case ZK_ICON_DESKTOP:
      fill(1, 2, 15, 13, ink);
      fill(2, 3, 14, 12, 0x0050A0E0);
      fill(3, 4, 6, 7, paper);
      fill(5, 13, 11, 15, ink);
      break;
    case ZK_ICON_PROGRAM:
      fill(1, 2, 15, 14, ink);
      fill(2, 5, 14, 13, paper);
      fill(2, 3, 14, 4, blue);
      fill(4, 7, 9, 8, grey);
      fill(4, 9, 11, 10, grey);
      break;
  }
  // The caller owns the bitmap. An unknown icon number gives a wholly transparent one.
  return CreateBitmap(16, 16, 1, 32, px.data());
}

// A program: an existing regular file that may be run, or one named ".exe"
// (the stand-ins of Windows programs need not carry the permission).
bool IsProgramFile(const CString& path) {
  if (path.IsEmpty()) return false;
  const std::string native = ZkNativePath(std::wstring(path.GetString()));
  struct stat st {};
  // stat follows symbolic links, so a link to a program counts as a program, and folders drop out
  // here.
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (path.Right(4).CompareNoCase(L".exe") == 0) return true;
  // No execute bit at all (most files of a listing): nobody may run it.
  return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) && access(native.c_str(), X_OK) == 0;
}

// "/home/a.txt" gives "/home", "/a" gives "/", and a name without a separator gives an empty
// string.
std::wstring ParentPath(const std::wstring& p) {
  size_t s = p.find_last_of(L"/\\");
  if (s == std::wstring::npos) return std::wstring();
  return s == 0 ? p.substr(0, 1) : p.substr(0, s);
}

}  // namespace

// --- CShellPidl ---------------------------------------------------------------------------

CShellPidl::CShellPidl(LPCTSTR lpszPath, HWND) {
  // A path that cannot be parsed leaves the object empty; callers have to check for that.
  LPITEMIDLIST p = nullptr;
  if (lpszPath && SUCCEEDED(SHParseDisplayName(lpszPath, nullptr, &p, 0, nullptr))) m_pidl = p;
}

// Works on a copy; the caller still owns the list passed in.
CShellPidl::CShellPidl(LPCITEMIDLIST pidl) : m_pidl(ILClone(pidl)) {}

CShellPidl::CShellPidl(LPCITEMIDLIST pidlParent, LPCITEMIDLIST pidlChild) : m_pidl(ILCombine(pidlParent, pidlChild)) {}

CShellPidl::CShellPidl(const CShellPidl& other) : m_pidl(ILClone(other.m_pidl)) {}

CShellPidl& CShellPidl::operator=(const CShellPidl& other) {
  if (this != &other) *this = other.m_pidl;
  return *this;
}

CShellPidl& CShellPidl::operator=(LPCITEMIDLIST pidl) {
  // Copied before the old list is freed, because the argument may point into it, as the result of
  // GetLastChild does.
  LPITEMIDLIST copy = ILClone(pidl);
  Free();
  m_pidl = copy;
  return *this;
}

CShellPidl::~CShellPidl() { Free(); }

// Takes ownership without copying, so the list must come from the shell's allocator, for ILFree to
// release it. Attaching the list already held does nothing; freeing it first would leave a
// dangling pointer.
void CShellPidl::Attach(LPITEMIDLIST pidl) {
  if (pidl == m_pidl) return;
  Free();
  m_pidl = pidl;
}

// The caller takes over the list and must release it with ILFree.
LPITEMIDLIST CShellPidl::Detach() {
  LPITEMIDLIST p = m_pidl;
  m_pidl = nullptr;
  return p;
}

void CShellPidl::Free() {
  ILFree(m_pidl);
  m_pidl = nullptr;
}

// My computer is no place in the file system, so it gives an empty path rather than its parsing
// name.
CString CShellPidl::GetPath() const {
  if (!m_pidl || IsMyComputer()) return CString();
  return GetDisplayName(SHGDN_FORPARSING);
}

CString CShellPidl::GetDisplayName(DWORD uFlags) const {
  if (!m_pidl) return CString();
  FolderRef desk;
  if (FAILED(SHGetDesktopFolder(&desk.p))) return CString();
  CShellString s;
  if (FAILED(desk.p->GetDisplayNameOf(m_pidl, uFlags, s))) return CString();
  return s.GetString(m_pidl);
}

ULONG CShellPidl::GetAttributes(ULONG ulMask) const { return AttributesOf(m_pidl, ulMask); }

// The desktop is an empty list, which differs from having no list at all.
BOOL CShellPidl::IsRoot() const { return m_pidl && ILIsEmpty(m_pidl); }

// Compares with the shell's own list for the drives folder. If that cannot be had, the answer is
// no.
BOOL CShellPidl::IsMyComputer() const {
  if (!m_pidl || ILIsEmpty(m_pidl) || ILGetNext(m_pidl)) return FALSE;
  LPITEMIDLIST drives = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives))) return FALSE;
  BOOL same = ILIsEqual(m_pidl, drives);
  ILFree(drives);
  return same;
}

BOOL CShellPidl::IsFolder() const {
  return m_pidl && (GetAttributes(SFGAO_FOLDER) & SFGAO_FOLDER) != 0;
}

// Requires the file system bit as well, since a virtual item can lack the folder bit without being
// a file.
BOOL CShellPidl::IsFile() const {
  if (!m_pidl || ILIsEmpty(m_pidl)) return FALSE;
  ULONG a = GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM);
  return (a & SFGAO_FILESYSTEM) && !(a & SFGAO_FOLDER);
}

// The desktop and my computer are recognised without attributes, so the shell is not asked for
// them.
int CShellPidl::GetIconIndex(UINT uFlags) const {
  if (!m_pidl || IsRoot() || IsMyComputer()) return GetIconIndex(uFlags, 0);
  return GetIconIndex(uFlags, GetAttributes(SFGAO_FOLDER | SFGAO_LINK));
}

// The order of the tests decides: a link to a folder that carries both bits shows as a folder, and
// a program is recognised before a link.
int CShellPidl::GetIconIndex(UINT uFlags, ULONG a) const {
  if (!m_pidl) return ZK_ICON_FILE;
  if (IsRoot()) return ZK_ICON_DESKTOP;
  if (IsMyComputer()) return ZK_ICON_COMPUTER;
  if (a & SFGAO_FOLDER) {
    // a first level below my computer is a drive
    CShellPidl parent = CloneLastParent();
    if (parent.IsMyComputer()) return ZK_ICON_DRIVE;
    return (uFlags & SHGFI_OPENICON) ? ZK_ICON_FOLDER_OPEN : ZK_ICON_FOLDER;
  }
  CString path = GetPath();
  if (IsProgramFile(path)) return ZK_ICON_PROGRAM;
  if ((a & SFGAO_LINK) || path.Right(4).CompareNoCase(L".lnk") == 0) return ZK_ICON_LINK;
  return ZK_ICON_FILE;
}

CShellPidl CShellPidl::Combine(LPCITEMIDLIST pidlParent, LPCITEMIDLIST pidlChild) {
  return CShellPidl(pidlParent, pidlChild);
}

// Returns a shortened copy and leaves this list alone. The desktop's parent is again the desktop.
CShellPidl CShellPidl::CloneLastParent() const {
  CShellPidl out;
  if (!m_pidl) return out;
  out.m_pidl = ILClone(m_pidl);
  ILRemoveLastID(out.m_pidl);
  return out;
}

// Points into this object's own list, so it must not be freed and is valid only until the list is
// changed or released.
LPCITEMIDLIST CShellPidl::GetLastChild() const {
  if (!m_pidl || ILIsEmpty(m_pidl)) return nullptr;
  return ILFindLastID(m_pidl);
}

// The caller must Release the folder returned; nullptr means failure.
IShellFolder* CShellPidl::BindParent() const {
  if (!m_pidl) return nullptr;
  IShellFolder* desk = nullptr;
  if (FAILED(SHGetDesktopFolder(&desk))) return nullptr;
  CShellPidl parent = CloneLastParent();
  // For a first level item the parent is the desktop, which is already at hand; its reference
  // passes to the caller. Binding to an empty list would not work.
  if (parent.IsRoot() || ILIsEmpty(m_pidl)) return desk;
  IShellFolder* folder = nullptr;
  HRESULT hr = desk->BindToObject(parent, nullptr, IID_IShellFolder, (void**)&folder);
  desk->Release();
  return SUCCEEDED(hr) ? folder : nullptr;
}

// Small and large requests get the same list. It is built on the first call, and its size stays
// fixed from then on.
HIMAGELIST CShellPidl::GetImageList(BOOL) {
  static CImageList* s_list = nullptr;  // kept for the process, as the system's is
  if (!s_list) {
    // the pictures are drawn at 96 dots an inch; on the screen they grow with
    // its resolution, as the text beside them does
    const int size = ZkScreenFromLogical(16);
    s_list = new CImageList;
    s_list->Create(size, size, ILC_COLOR32 | ILC_MASK, 8, 1);
    // Icon numbers serve as positions in this list, so the pictures must go in by number and
    // without gaps.
    for (int i = ZK_ICON_FILE; i <= ZK_ICON_PROGRAM; ++i) {
      HBITMAP b = Picture(i);
      if (size != 16) {
        HBITMAP scaled = ZkScaleBitmapSmooth(b, size, size, RGB(255, 0, 255));
        ::DeleteObject(b);
        b = scaled;
      }
      // The list keeps its own copy of the picture; bmp deletes the bitmap at the end of each
      // round.
      CBitmap bmp;
      bmp.Attach(b);
      s_list->Add(&bmp, RGB(255, 0, 255));
    }
  }
  return s_list->GetSafeHandle();
}

// Answers from this kit's own icon list and id lists. The result is 0 on failure, else 1 or the
// image list handle if the system icon index was asked for.
DWORD_PTR SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT, UINT uFlags) {
  if (psfi) memset(psfi, 0, sizeof *psfi);
  HIMAGELIST list = CShellPidl::GetImageList((uFlags & SHGFI_SMALLICON) != 0);
  int icon = ZK_ICON_FILE;
  std::wstring name, type;
  ULONG attrs = 0;
  // Here the item need not exist: the folder bit passed in decides icon and type, and the name is
  // the last part of the path.
  if (uFlags & SHGFI_USEFILEATTRIBUTES) {
    bool folder = (dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    icon = folder ? ((uFlags & SHGFI_OPENICON) ? ZK_ICON_FOLDER_OPEN : ZK_ICON_FOLDER) : ZK_ICON_FILE;
    std::wstring p = pszPath && !(uFlags & SHGFI_PIDL) ? pszPath : L"";
    size_t s = p.find_last_of(L"/\\");
    name = s == std::wstring::npos ? p : p.substr(s + 1);
    type = folder ? L"文件夹" : L"文件";
    attrs = folder ? SFGAO_FOLDER : 0;
  } else {
    CShellPidl pidl;
    // With this flag the path pointer really is an id list; the assignment copies it.
    if (uFlags & SHGFI_PIDL)
      pidl = (LPCITEMIDLIST)pszPath;
    else
      pidl = CShellPidl(pszPath);
    if (pidl.IsEmpty()) return 0;
    icon = pidl.GetIconIndex(uFlags);
    name = (LPCTSTR)pidl.GetDisplayName();
    attrs = pidl.GetAttributes(psfi && (uFlags & SHGFI_ATTRIBUTES) && psfi->dwAttributes ? psfi->dwAttributes
                                                                                            : 0xFFFFFFFF);
    type = pidl.IsRoot() ? L"系统文件夹" : pidl.IsMyComputer() ? L"系统文件夹"
           : (attrs & SFGAO_FOLDER) ? L"文件夹" : L"文件";
  }
  if (psfi) {
    psfi->iIcon = icon;
    if (uFlags & SHGFI_ATTRIBUTES) psfi->dwAttributes = attrs;
    // One character less than the buffer holds; the cleared structure supplies the ending null
    // when a long name is cut.
    if (uFlags & SHGFI_DISPLAYNAME) wcsncpy(psfi->szDisplayName, name.c_str(), MAX_PATH - 1);
    if (uFlags & SHGFI_TYPENAME) wcsncpy(psfi->szTypeName, type.c_str(), 79);
    // The icon is made for the caller, who must destroy it.
    if (uFlags & SHGFI_ICON) psfi->hIcon = ImageList_GetIcon(list, icon, ILD_NORMAL);
  }
  // This is the shared list that lives as long as the process, so the caller must not destroy it.
  if (uFlags & SHGFI_SYSICONINDEX) return (DWORD_PTR)list;
  return 1;
}

// --- CShellString -------------------------------------------------------------------------

CShellString::CShellString() { memset(&m_str, 0, sizeof m_str); }

CShellString::~CShellString() { Clear(); }

void CShellString::Clear() {
  // Of the STRRET forms, this one holds allocated memory. A zeroed structure also reads as
  // STRRET_WSTR, so the pointer has to be tested too.
  if (m_str.uType == STRRET_WSTR && m_str.pOleStr) CoTaskMemFree(m_str.pOleStr);
  memset(&m_str, 0, sizeof m_str);
}

// Needs the list the name was asked for, because a STRRET may hold just an offset into it. The
// stored result is reset before returning, so it can be read once.
CString CShellString::GetString(LPCITEMIDLIST pidl) {
  LPWSTR s = nullptr;
  CString out;
  if (SUCCEEDED(StrRetToStrW(&m_str, pidl, &s)) && s) {
    out = s;
    CoTaskMemFree(s);
  }
  Clear();
  return out;
}

// --- CShellContextMenu --------------------------------------------------------------------

BOOL CShellContextMenu::Create(IShellFolder* pFolder, LPCITEMIDLIST pidlItem) {
  // Cleared first, so that a failed Create does not leave the previous item in place for the
  // commands.
  m_strPath.Empty();
  m_bFolder = FALSE;
  if (!pFolder || !pidlItem) return FALSE;
  CShellString s;
  if (FAILED(pFolder->GetDisplayNameOf(pidlItem, SHGDN_FORPARSING, s))) return FALSE;
  CString path = s.GetString(pidlItem);
  ULONG a = SFGAO_FILESYSTEM | SFGAO_FOLDER;
  LPCITEMIDLIST list[1] = {pidlItem};
  // The commands work on a path, so items outside the file system are refused.
  if (FAILED(pFolder->GetAttributesOf(1, list, &a)) || !(a & SFGAO_FILESYSTEM)) return FALSE;
  m_strPath = path;
  m_bFolder = (a & SFGAO_FOLDER) != 0;
  return TRUE;
}

// The point is in screen coordinates. The result is the command chosen, even if carrying it out
// failed, and 0 if the menu was dismissed.
UINT CShellContextMenu::ShowContextMenu(CWnd* pWnd, CPoint pt) {
  if (!IsCreated()) return 0;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return 0;
  menu.AppendMenu(MF_STRING, ID_OPEN, L"打开(&O)");
  menu.AppendMenu(MF_STRING | (ParentPath((LPCTSTR)m_strPath).empty() ? MF_GRAYED : 0), ID_OPENFOLDER,
                  L"打开所在文件夹(&F)");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, ID_DELETE, L"删除(&D)");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, ID_PROPERTIES, L"属性(&R)");
  // TPM_RETURNCMD brings the choice back as the result instead of sending WM_COMMAND to the
  // window.
  UINT cmd = (UINT)menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, pt.x, pt.y, pWnd);
  if (cmd) InvokeCommand(cmd, pWnd);
  return cmd;
}

BOOL CShellContextMenu::InvokeCommand(UINT nCmd, CWnd* pWnd) {
  if (!IsCreated()) return FALSE;
  HWND owner = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  std::wstring path((LPCTSTR)m_strPath);
  switch (nCmd) {
    case ID_OPEN:
      // ShellExecute reports success with a value above 32; lower ones are error codes.
      return (INT_PTR)ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32;
    case ID_OPENFOLDER: {
      std::wstring parent = ParentPath(path);
      if (parent.empty()) return FALSE;
      return (INT_PTR)ShellExecuteW(owner, L"open", parent.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32;
    }
    case ID_DELETE: {
      // nothing of the desktop's recycle bin here: the item goes for good, so ask
      CString q;
      q.Format(L"确实要永久删除“%s”吗？\n删除后无法恢复。", (LPCTSTR)m_strPath);
      if (MessageBoxW(owner, q, L"删除", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return FALSE;
      std::wstring from = path;
      // pFrom is a list of names, each ended by a null, with one more null ending the list.
      from.push_back(L'\0');
      from.push_back(L'\0');
      SHFILEOPSTRUCTW op{};
      op.hwnd = owner;
      op.wFunc = FO_DELETE;
      op.pFrom = from.c_str();
      // The question was already asked above, so the shell must not ask again.
      op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT;
      if (SHFileOperationW(&op) != 0) {
        MessageBoxW(owner, L"无法删除“" + m_strPath + L"”。", L"删除", MB_OK | MB_ICONERROR);
        return FALSE;
      }
      return TRUE;
    }
    case ID_PROPERTIES: {
      struct stat st;
      std::string native = ZkNativePath(path);
      CString text;
      // If there is no slash, rfind gives npos, and adding 1 wraps to 0, so the whole name is
      // taken.
      text.Format(L"名称：%s\n位置：%s\n类型：%s", (LPCTSTR)ZkFromNative(native.substr(native.rfind('/') + 1)).c_str(),
                  ParentPath(path).c_str(), m_bFolder ? L"文件夹" : L"文件");
      // If the item has gone meanwhile, the box still appears, without size and time.
      if (stat(native.c_str(), &st) == 0) {
        char when[64] = "";
        struct tm tmv;
        localtime_r(&st.st_mtime, &tmv);
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tmv);
        CString more;
        // A folder's st_size is that of the directory entry, not of its contents, so it is left
        // out.
        if (!m_bFolder) {
          more.Format(L"\n大小：%llu 字节", (unsigned long long)st.st_size);
          text += more;
        }
        more.Format(L"\n修改时间：%s", ZkFromUtf8(when).c_str());
        text += more;
      }
      MessageBoxW(owner, text, L"属性", MB_OK | MB_ICONINFORMATION);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// --- CFileDropListCtrl --------------------------------------------------------------------

CString CFileDropListCtrl::ExpandShortcut(CString& strFileName) {
  if (strFileName.GetLength() < 4 || strFileName.Right(4).CompareNoCase(L".lnk") != 0) return CString();
  std::string link = ZkNativePath((LPCTSTR)strFileName);
  struct stat lst, st;
  // lstat looks at the link itself; stat would report on its target and S_ISLNK would fail.
  if (lstat(link.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return CString();
  // With a null buffer realpath allocates the result with malloc, hence free as the deleter. It
  // follows a chain of links to its end and gives null if the target does not exist.
  std::unique_ptr<char, void (*)(void*)> target(realpath(link.c_str(), nullptr), free);
  if (!target || stat(target.get(), &st) != 0) return CString();
  return CString(ZkFromNative(target.get()).c_str());
}
