// File work shared by the drawing-library panes.
#include "LibFiles.h"

#include <afxcmn.h>
#include <sys/stat.h>
#include <zkwin.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "StringOpr.h"
#include "ViewsResources.h"

namespace fs = std::filesystem;

namespace {

// ReverseFind gives -1 for a separator that is absent, so the maximum is the later of the two
// kinds, or -1 when the path has neither.
int LastSeparator(const CString& path) { return std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/')); }

// An empty tail matches nothing, so with an empty extension FolderOf hands the path back unchanged
// and List finds no files.
bool EndsWithNoCase(const CString& text, const CString& tail) {
  return !tail.IsEmpty() && text.GetLength() >= tail.GetLength() && text.Right(tail.GetLength()).CompareNoCase(tail) == 0;
}

// The error code overload keeps a path that cannot be queried from throwing; such a path counts as
// absent.
bool Exists(const CString& path) {
  std::error_code ec;
  return fs::exists(fs::path(ZkNativePath(path.GetString())), ec);
}

int Ask(CWnd* pOwner, const CString& text) {
  HWND owner = pOwner ? pOwner->GetSafeHwnd() : NULL;
  return ::MessageBoxW(owner, text, CLibFiles::Caption(), MB_YESNO | MB_ICONQUESTION);
}

}  // namespace

const wchar_t* CLibFiles::Caption() { return L"Zarnek软件"; }

// A path that does not end in ext is taken to be a folder already and comes back as it is. With
// ".lib", "D:\parts\a.lib" gives "D:\parts", and a bare "a.lib" gives an empty string.
CString CLibFiles::FolderOf(const CString& path, const CString& ext) {
  if (!EndsWithNoCase(path, ext)) return path;
  const int cut = LastSeparator(path);
  return cut >= 0 ? path.Left(cut) : CString();
}

CString CLibFiles::Join(const CString& folder, const CString& name) {
  if (folder.IsEmpty()) return name;
  const wchar_t last = folder[folder.GetLength() - 1];
  if (last == L'\\' || last == L'/') return folder + name;
  // Keep to the separator the folder already uses.
  const wchar_t sep = (folder.Find(L'/') >= 0 && folder.Find(L'\\') < 0) ? L'/' : L'\\';
  return folder + CString(sep) + name;
}

// Without a separator the cut is at -1 + 1 = 0 and the whole text is the name; a path ending in a
// separator gives an empty name.
CString CLibFiles::NameOf(const CString& path) { return path.Mid(LastSeparator(path) + 1); }

int CLibFiles::List(const CString& folder, const CString& ext, CArray<CLibFile>& files) {
  files.RemoveAll();
  std::error_code ec;
  // A folder that cannot be opened sets ec, the loop is skipped and the result is an empty list
  // with count 0.
  fs::directory_iterator it(fs::path(ZkNativePath(folder.GetString())), ec), end;
  std::vector<CLibFile> found;
  for (; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so that one entry that cannot be examined is passed over instead of
    // ending the listing.
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    CString name(ZkFromNative(it->path().filename().string()).c_str());
    if (!EndsWithNoCase(name, ext)) continue;
    CLibFile f;
    f.strName = name;
    f.strPath = Join(folder, name);
    // one look at the file gives its size, times and identity together
    struct stat st;
    // When this fails the file is still listed, with size, times and identity as CLibFile starts
    // them.
    if (stat(it->path().c_str(), &st) == 0) {
      f.nSize = (ULONGLONG)st.st_size;
      f.tWrite = st.st_mtim.tv_sec;
      f.stamp.nWriteNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
      f.stamp.nChangeNs = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
      f.stamp.nDevice = (unsigned long long)st.st_dev;
      f.stamp.nFileId = (unsigned long long)st.st_ino;
    }
    found.push_back(f);
  }
  // Stable, so names that differ only in case keep the order in which the folder gave them.
  std::stable_sort(found.begin(), found.end(),
                   [](const CLibFile& a, const CLibFile& b) { return a.strName.CompareNoCase(b.strName) < 0; });
  files.SetSize((INT_PTR)found.size());
  for (size_t i = 0; i < found.size(); ++i) files[(INT_PTR)i] = found[i];
  return (int)found.size();
}

CString CLibFiles::SizeText(ULONGLONG nBytes) {
  CString s;
  // Counts thousands of bytes, not 1024, and cuts the rest off: 1999 bytes show as 1KB and 999 as
  // 0KB.
  s.Format(L"%dKB", (int)(nBytes / 1000));
  return s;
}

CString CLibFiles::TimeText(time_t t) {
  struct tm local {};
  localtime_r(&t, &local);
  wchar_t buf[64];
  if (!wcsftime(buf, 64, L"%Y-%m-%d %H:%M", &local)) return CString();
  return CString(buf);
}

int CLibFiles::InsertItem(CListCtrl& list, int at, const CLibFile& file, int image, BOOL bDetails) {
  // The texts below go to the index the control returns, because a sorted list may put the row
  // somewhere other than at.
  const int item = list.InsertItem(at, file.strName, image);
  if (bDetails) {
    list.SetItemText(item, 1, SizeText(file.nSize));
    list.SetItemText(item, 2, TimeText(file.tWrite));
    list.SetItemText(item, 3, file.strPath);
  }
  return item;
}

BOOL CLibFiles::IsPlainName(const CString& name) { return ZkIsPlainFileName(name.GetString()); }

BOOL CLibFiles::Rename(const CString& folder, const CString& oldName, const CString& newName) {
  if (!IsPlainName(newName) || !IsPlainName(oldName)) return FALSE;
  // An unchanged name succeeds before the disk is looked at.
  if (newName == oldName) return TRUE;
  const CString target = Join(folder, newName);
  // A name differing only in case names the same file where names ignore case.
  if (Exists(target) && !SameFile(target, Join(folder, oldName))) return FALSE;
  return MoveFileW(Join(folder, oldName), target);
}

// Existing files are compared by identity, so two spellings or links to one file match. If either
// is missing, the tidied path texts are compared instead, where "a/./b" equals "a/b".
BOOL CLibFiles::SameFile(const CString& a, const CString& b) {
  std::error_code ec;
  const fs::path pa(ZkNativePath(a.GetString())), pb(ZkNativePath(b.GetString()));
  if (fs::exists(pa, ec) && fs::exists(pb, ec)) return fs::equivalent(pa, pb, ec) && !ec;
  return pa.lexically_normal() == pb.lexically_normal();
}

int CLibFiles::Paste(const CString& source, const CString& target, BOOL bMove, CWnd* pOwner) {
  if (source.IsEmpty() || target.IsEmpty()) return PASTE_FAILED;
  // Tested before anything is copied or deleted: a move onto itself would otherwise go on to
  // delete the file it had just pasted.
  if (SameFile(source, target)) return PASTE_SAME;
  if (!Exists(source)) return PASTE_FAILED;
  if (Exists(target)) {
    CString q;
    q.Format(L"[%s]已经存在，确定要替换吗?", (LPCWSTR)target);
    if (Ask(pOwner, q) != IDYES) return PASTE_DECLINED;
  }
  // FALSE lets the copy overwrite; an existing target gets this far after the user has agreed to
  // it.
  if (!CopyFileW(source, target, FALSE)) return PASTE_FAILED;
  // The source goes after a successful copy, and PASTE_DONE reports on that copy, not on this
  // deletion.
  if (bMove) DeleteFileW(source);
  return PASTE_DONE;
}

BOOL CLibFiles::DeleteAsked(const CString& path, CWnd* pOwner) {
  if (path.IsEmpty() || !Exists(path)) return FALSE;
  CString q;
  q.Format(L"确定要删除[%s]吗?", (LPCWSTR)path);
  if (Ask(pOwner, q) != IDYES) return FALSE;
  return Remove(path);
}

BOOL CLibFiles::Remove(const CString& path) {
  std::error_code ec;
  // Clears any older code, so that the error read further down does not come from an earlier,
  // unrelated call.
  SetLastError(0);
  if (fs::is_directory(fs::path(ZkNativePath(path.GetString())), ec)) {
    CStringOpr::DeleteDirectory(path);
  } else {
    DeleteFileW(path);
  }
  // Success is judged by the path being gone, not by what the deleting calls return, so a path
  // that never existed also gives TRUE.
  if (!Exists(path)) return TRUE;
  // A folder emptied in part leaves the last failure's code behind.
  const DWORD error = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
  // Built for its message text and shown in a box; it is not thrown, and callers just see FALSE.
  CFileException failed(CFileException::OsErrorToException((LONG)error), (LONG)error, path);
  failed.ReportError(MB_OK | MB_ICONERROR);
  return FALSE;
}

HINSTANCE ViewsInstance() { return ZkModuleOf(reinterpret_cast<const void*>(&ViewsInstance)); }

void TrackViewsMenu(CWnd* pOwner, UINT nMenu, CPoint point, UINT nFlags) {
  CMenu menu;
  HINSTANCE saved = AfxGetResourceHandle();
  // The swap covers the loading alone and is undone before the result is tested, so a failed load
  // cannot leave the wrong resource handle set.
  AfxSetResourceHandle(ViewsInstance());
  const BOOL loaded = menu.LoadMenu(nMenu);
  AfxSetResourceHandle(saved);
  if (!loaded) return;
  if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(nFlags, point.x, point.y, pOwner);
}
