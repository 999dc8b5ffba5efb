// File and folder helpers of CStringOpr: text files, path parts, listings,
// tree deletion and copying, the shell, temporary names and the clipboard.
#include <sys/stat.h>

#include <afxwin.h>
#include <windows.h>
#include <zkwin.h>
#include <shlwapi.h>
#include <wincrt.h>

#include <string>
#include <vector>

#include "Path.h"
#include "SafeSave.h"
#include "ShellClipboard.h"
#include "StringOpr.h"
#include "TextLines.h"


namespace {
// Size in wide characters, terminating NUL included. SplitPath and GetTempFilePath both give back
// empty text when a result does not fit.
const int kPathChars = 1024;

bool IsDots(const wchar_t* name) { return !wcscmp(name, L".") || !wcscmp(name, L".."); }

// Calls f(fullPath, findData) for every entry of the folder but "." and "..".
template <class F> void ForEachEntry(const CString& folder, F f) {
  WIN32_FIND_DATAW fd;
  // combinePathString trims the separators, so "C:\a\" and "C:\a" both list "C:\a\*.*".
  HANDLE h = FindFirstFileW(CStringOpr::combinePathString(folder, L"*.*"), &fd);
  // A folder that is missing or cannot be read looks like an empty one: f is not called and the
  // caller gets no error.
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // Passing "." on would send the recursive callers back into the same folder without end, and
    // ".." would take them out above it.
    if (IsDots(fd.cFileName)) continue;
    f(CStringOpr::combinePathString(folder, fd.cFileName), fd);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// A link is removed as itself, never followed into its target. The file
// layer's listing does not mark links yet, so the link is also asked for
// directly (to go once the listing marks them).
bool IsLink(const CString& path, const WIN32_FIND_DATAW& fd) {
  if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  struct stat st;
  // lstat describes the link itself, where stat would describe its target. A failed call counts as
  // no link.
  return lstat(ZkNativePath(std::wstring(path.GetString())).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
bool IsFolder(const WIN32_FIND_DATAW& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Whether the path itself (not what it points to) is a link; a trailing
// separator does not make the link its target's folder.
bool IsLinkItself(CString path) {
  // At least one character is kept, so "/" stays the root instead of turning into an empty path.
  // "a/link//" becomes "a/link", which lstat does not follow.
  while (path.GetLength() > 1 && (path[path.GetLength() - 1] == L'\\' || path[path.GetLength() - 1] == L'/'))
    path.Truncate(path.GetLength() - 1);
  struct stat st;
  return lstat(ZkNativePath(std::wstring(path.GetString())).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void RemoveLink(const CString& path) {
  // Where DeleteFileW refuses, as Windows does for a link to a folder, RemoveDirectoryW takes the
  // link away and leaves the target's contents.
  if (!DeleteFileW(path)) RemoveDirectoryW(path);
}

// Windows refuses to delete a read-only file, hence the call before deletions. Other attributes
// are kept, and a missing path is left alone.
void ClearReadOnly(const CString& path) {
  const DWORD a = GetFileAttributesW(path);
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(path, a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

}  // namespace

namespace zkbase {

// The bytes of a text file: lines in the ANSI code page, CR LF at each end.
// A character the code page cannot hold would come back as '?' (or not at
// all): the whole file is then UTF-8 after its signature (EF BB BF), which
// DecodeTextLines takes back.
std::string EncodeTextLines(const CStringArray& lines) {
  std::string bytes;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    const std::wstring w(lines[i].GetString(), static_cast<size_t>(lines[i].GetLength()));
    const std::string a = ZkToAnsi(w);
    if (ZkFromAnsi(a) != w) {
      bytes = "\xEF\xBB\xBF";
      for (INT_PTR k = 0; k < lines.GetSize(); k++) {
        bytes += ZkToUtf8(std::wstring(lines[k].GetString(), static_cast<size_t>(lines[k].GetLength())));
        bytes.append("\r\n", 2);
      }
      return bytes;
    }
    bytes += a;
    bytes.append("\r\n", 2);
  }
  return bytes;
}

void DecodeTextLines(const std::string& bytes, CStringArray& lines) {
  const bool utf8 = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  size_t start = utf8 ? 3 : 0;
  while (start < bytes.size()) {
    // Cutting the raw bytes at LF before decoding cannot split a UTF-8 character, whose longer
    // sequences hold no byte below 0x80.
    size_t end = bytes.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    size_t stop = end;
    // The CR goes only together with an LF: "a\r\nb\r" gives "a" and "b\r", as the last line has
    // no LF.
    if (!last && stop > start && bytes[stop - 1] == '\r') stop--;
    if (utf8) {
      const std::wstring w = ZkFromUtf8(bytes.substr(start, stop - start));
      lines.Add(CString(w.data(), static_cast<int>(w.size())));
    } else {
      lines.Add(CharToWChar(CStringA(bytes.data() + start, static_cast<int>(stop - start))));
    }
    // After a last line without LF this passes the size and ends the loop. A final CR LF adds no
    // empty line: "a\r\n" gives just "a".
    start = end + 1;
  }
}

}  // namespace zkbase

// --- text files ----------------------------------------------------------------

int CStringOpr::LoadTextFile(CStringArray& lines, CString path) {
  if (!FindFile(path)) return 0;
  std::string bytes;
  const zkbase::ReadResult r = zkbase::ReadWholeFile(path, bytes);
  if (r == zkbase::kReadOpenFailed) return 0;
  lines.RemoveAll();
  // Decoding comes before the check for a failed read, so the caller's list has already been
  // replaced when that failure returns 0. The two earlier returns leave it as it was.
  zkbase::DecodeTextLines(bytes, lines);
  if (r == zkbase::kReadFailed) {
    AfxMessageBox(L"Unable to load Dwg list");
    return 0;
  }
  return 1;
}

int CStringOpr::SaveTextFile(const CStringArray& lines, CString path) {
  const std::string bytes = zkbase::EncodeTextLines(lines);
  switch (zkbase::SaveFileReplacing(path, bytes.data(), bytes.size())) {
    case zkbase::kSaved: return 1;
    case zkbase::kSaveOpenFailed: {
      CString msg;
      msg.Format(L"Could not open file %s.\n", path.GetString());
      AfxMessageBox(msg, MB_OK);
      return 0;
    }
    default:
      AfxMessageBox(L"Unable to save Dwg list");
      return 0;
  }
}

// --- existence and path parts -----------------------------------------------------

int CStringOpr::FindFile(const CString& path) {
  if (path.IsEmpty()) return 0;
  WIN32_FIND_DATAW fd;
  // Folders are found as well as files, and so is a wildcard pattern as soon as one entry matches
  // it.
  HANDLE h = FindFirstFileW(path, &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FindClose(h);
  return 1;
}

// The result is 1 when the path is free for writing: nothing is there, or the user agreed and the
// old file is gone. With ask 0 an existing file gives 0 and is not touched.
int CStringOpr::JustFileIsExsit(const CString& path, int ask) {
  if (!FindFile(path)) return 1;
  if (!ask || !AskReplaceFile(path)) return 0;
  ClearReadOnly(path);
  if (DeleteFileW(path)) return 1;
  CString msg;
  msg.Format(L"%s文件无法覆盖，请查看文件是否正被打开！", path.GetString());
  AfxMessageBox(msg, MB_OK);
  return 0;
}

int CStringOpr::AskReplaceFile(const CString& path) {
  if (!FindFile(path)) return 1;
  CString msg;
  msg.Format(L"%s已存在，覆盖吗？", path.GetString());
  return AfxMessageBox(msg, MB_YESNOCANCEL | MB_ICONWARNING) == IDYES ? 1 : 0;
}

void CStringOpr::SplitPath(const wchar_t* path, CString* drive, CString* dir, CString* name, CString* ext) {
  wchar_t d[kPathChars], f[kPathChars], n[kPathChars], e[kPathChars];
  d[0] = f[0] = n[0] = e[0] = 0;
  // "C:\a\b.txt" splits into "C:", "\a\", "b" and ".txt". A null path skips the call and gives
  // four empty parts, as does a failed split.
  if (path && _wsplitpath_s(path, d, kPathChars, f, kPathChars, n, kPathChars, e, kPathChars) != 0)
    d[0] = f[0] = n[0] = e[0] = 0;
  if (drive) *drive = d;
  if (dir) *dir = f;
  if (name) *name = n;
  if (ext) *ext = e;
}

CString CStringOpr::combinePathString(const wchar_t* first, const wchar_t* second) {
  CString a(first), b(second);
  // Exactly one backslash joins the parts: "C:\a\" and "\b" give "C:\a\b". An empty first part
  // gives "\b", a path from the root, so callers must rule that out themselves.
  a.TrimRight(L"\\/");
  b.TrimLeft(L"\\/");
  return a + L"\\" + b;
}

int CStringOpr::getPath(const wchar_t* path, CString& out) {
  CFileNameHelper h;
  h.setFullName(path);
  return h.getPath(out);
}

int CStringOpr::getNameWithoutPath(const wchar_t* path, CString& out) {
  CFileNameHelper h;
  h.setFullName(path);
  return h.getNameWithoutPath(out);
}

int CStringOpr::getNameExtWithoutPath(const wchar_t* path, CString& out) {
  CFileNameHelper h;
  h.setFullName(path);
  return h.getNameExtWithoutPath(out);
}

int CStringOpr::getExt(const wchar_t* path, CString& out) {
  CFileNameHelper h;
  h.setFullName(path);
  return h.getExt(out);
}

CString CStringOpr::getExt(const wchar_t* path) {
  CString out;
  getExt(path, out);
  return out;
}

int CStringOpr::IsFile(CString path, CString ext) {
  CPath p(path);
  if (!p.IsFilePath()) return 0;
  if (ext.IsEmpty()) return 1;
  // The extension is compared as a plain ending without regard to case, so both "txt" and ".txt"
  // accept "a.TXT".
  return path.GetLength() >= ext.GetLength() && path.Right(ext.GetLength()).CompareNoCase(ext) == 0 ? 1 : 0;
}

int CStringOpr::IsDirPath(CString path) {
  if (path.IsEmpty()) return 0;
  const DWORD a = GetFileAttributesW(path);
  // A path whose attributes cannot be read, such as a missing one, also answers 1.
  // OpenDirSelectFile counts on this and checks for existence itself.
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return 1;
  return PathIsRootW(path) ? 1 : 0;
}

// --- listings -------------------------------------------------------------------------

int CStringOpr::getSubFolderInFolder(const wchar_t* folder, CStringArray& folders) {
  folders.RemoveAll();
  ForEachEntry(folder, [&](const CString& path, const WIN32_FIND_DATAW& fd) {
    if (IsFolder(fd)) folders.Add(path);
  });
  return static_cast<int>(folders.GetSize());
}

// Matches are added to what files already holds, which lets the recursion gather into one array.
// The result is the size of that whole array, not the number of new matches.
int CStringOpr::getFilesInFolder(const wchar_t* folder, CStringArray& files, const CStringArray& filters,
                                 int recursive) {
  CStringArray subfolders;
  ForEachEntry(folder, [&](const CString& path, const WIN32_FIND_DATAW& fd) {
    if (IsFolder(fd)) {
      // Links to folders are not entered, since one that points to a parent would make the
      // recursion endless.
      if (recursive && !IsLink(path, fd)) subfolders.Add(path);
      return;
    }
    bool pass = filters.GetSize() == 0;
    const CString ext = getExt(path);
    for (INT_PTR i = 0; !pass && i < filters.GetSize(); i++)
      pass = PathMatchSpecW(path, filters[i]) || ext.CompareNoCase(filters[i]) == 0;
    if (pass) files.Add(path);
  });
  // Subfolders wait until the listing above is closed, so one search handle is open at a time and
  // a folder's own files come before those below it.
  for (INT_PTR i = 0; i < subfolders.GetSize(); i++) getFilesInFolder(subfolders[i], files, filters, recursive);
  return static_cast<int>(files.GetSize());
}

int CStringOpr::getFilesInFolder(const wchar_t* folder, CStringArray& files, int recursive, CString filter) {
  CStringArray filters;
  SpliteStrToAry(filter, L"|", filters);
  return getFilesInFolder(folder, files, filters, recursive);
}

// --- deleting and copying ---------------------------------------------------------------

void CStringOpr::DeleteDirectory(CString folder) {
  // An empty name would make ForEachEntry list "\*.*", the root of the current drive, and delete
  // what is there.
  if (folder.IsEmpty()) return;
  // a link named as the folder goes as a link: its target is not emptied
  if (IsLinkItself(folder)) {
    folder.TrimRight(L"\\/");
    RemoveLink(folder);
    return;
  }
  ForEachEntry(folder, [&](const CString& path, const WIN32_FIND_DATAW& fd) {
    // This test has to come before the descent, or the contents of the link's target would be
    // deleted.
    if (IsLink(path, fd)) {
      RemoveLink(path);
      return;
    }
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (IsFolder(fd)) {
      DeleteDirectory(path);
      RemoveDirectoryW(path);
    } else {
      DeleteFileW(path);
    }
  });
  // RemoveDirectoryW takes only an empty folder, so one that still holds an undeletable entry
  // stays, and the caller is not told.
  RemoveDirectoryW(folder);
}

// Works from the bottom up and lets RemoveDirectoryW refuse a folder that still holds something.
// With a file in a\b and an empty a\b\c, only c goes.
void CStringOpr::DeleteEmptyDirectory(CString folder) {
  if (folder.IsEmpty() || IsLinkItself(folder)) return;
  ForEachEntry(folder, [&](const CString& path, const WIN32_FIND_DATAW& fd) {
    if (IsLink(path, fd)) return;
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (IsFolder(fd)) {
      DeleteEmptyDirectory(path);
      RemoveDirectoryW(path);
    }
  });
  RemoveDirectoryW(folder);
}

void CStringOpr::DeleteFilesAndDirs(const CStringArray& paths, CString base) {
  CStringArray folders;
  for (INT_PTR i = 0; i < paths.GetSize(); i++) {
    const CString full = GetAbsolutePath(paths[i], base);
    if (CPath(full).IsFilePath()) {
      ClearReadOnly(full);
      DeleteFileW(full);
    } else {
      folders.Add(full);
    }
  }
  // Folders come after the files, because a folder in the list may become empty only once its
  // listed files are gone.
  for (INT_PTR i = 0; i < folders.GetSize(); i++) DeleteEmptyDirectory(folders[i]);
}

void CStringOpr::CopyFilesAndDirs(const CStringArray& paths, CString sourceBase, CString targetBase) {
  for (INT_PTR i = 0; i < paths.GetSize(); i++) {
    const CString source = GetAbsolutePath(paths[i], sourceBase);
    // The part below sourceBase is kept under targetBase: "C:\s\sub\a.txt" with the bases "C:\s\"
    // and "D:\t\" goes to "D:\t\sub\a.txt".
    const CString target = GetAbsolutePath(GetRelativePath(source, sourceBase), targetBase);
    CPath targetPath(target);
    targetPath.CreateDirectorys();
    if (CPath(source).IsFilePath()) {
      CopyFileW(source, target, FALSE);
      // CopyFileW carries the attributes over, and a read-only target would make the next copy
      // onto it fail.
      ClearReadOnly(target);
    } else if (!target.IsEmpty()) {
      // A folder in the list is created but not filled; its files are copied only if they are
      // listed too.
      CreateDirectoryW(target, NULL);
    }
  }
}

CString CStringOpr::GetAbsolutePath(CString path, CString reference) {
  CPath p(path);
  CString folder;
  getPath(reference, folder);
  if (p.IsRelativePath()) return p.GetAbsolutePath(folder);
  // No separator is added here, so this rests on getPath leaving one at the end of the folder.
  if (p.IsFileName()) return folder + path;
  return path;
}

CString CStringOpr::GetRelativePath(CString path, CString base) { return CPath(path).GetRelativePath(base); }

// --- shell --------------------------------------------------------------------------------

int CStringOpr::OpenDirSelectFile(CString path, int open) {
  if (IsDirPath(path)) {
    if (open) {
      if (FindFile(path)) {
        ShellExecuteExW(NULL, L"OPEN", path, NULL, NULL, SW_SHOW, 0);
      } else {
        // A missing path also lands in this branch, and the folder it would lie in is opened
        // instead.
        CString folder;
        getPath(path, folder);
        ShellExecuteExW(NULL, L"OPEN", folder, NULL, NULL, SW_SHOW, 0);
      }
    }
    return 1;
  }
  if (FindFile(path)) {
    if (open) ShellExecuteExW(NULL, L"OPEN", L"explorer.exe", L"/select," + path, NULL, SW_SHOW, 0);
    return 1;
  }
  return 0;
}

// Calls inside the class reach this seven-argument member, not the Windows function of the same
// name.
void CStringOpr::ShellExecuteExW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                                 int show, int wait) {
  zkbase::ShellRun(owner, verb, file, parameters, directory, show, wait);
}

// --- temporary names ------------------------------------------------------------------------

CString CStringOpr::GetTempFilePath(CString name, int unique) {
  wchar_t buf[kPathChars];
  const DWORD n = GetTempPathW(kPathChars, buf);
  // GetTempPathW gives 0 on failure and the size it needs when the buffer is too small.
  if (n == 0 || n >= static_cast<DWORD>(kPathChars)) return CString();
  const CString folder(buf, static_cast<int>(n));
  if (name.IsEmpty() || !unique) return folder + name;
  // The first free name is taken by creating it, so no other process can
  // take it between the choice and the caller's use.
  for (int i = 0; i < 100000; i++) {
    CString path;
    if (i == 0)
      path = folder + name;
    else
      path.Format(L"%s%d%s", folder.GetString(), i, name.GetString());
    // CREATE_NEW fails on an existing file. For "a.txt" the names tried are "a.txt", "1a.txt",
    // "2a.txt" and so on, and the caller receives the path of an empty file that now exists.
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return path;
    }
    const DWORD err = GetLastError();
    // Only a taken name is worth another number; an error such as a missing write permission would
    // come back for each of them.
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return CString();
  }
  return CString();
}

// --- clipboard ------------------------------------------------------------------------------

void CStringOpr::CutOrCopyFiles(const char* list, UINT length, int copy) {
  // Paths in the ANSI code page, each ended by a NUL.
  std::vector<CString> paths;
  size_t start = 0;
  for (size_t i = 0; list && i < length; i++) {
    if (list[i] == 0) {
      // Empty runs are skipped, so a doubled NUL at the end adds no path.
      if (i > start) paths.push_back(CharToWChar(CStringA(list + start, static_cast<int>(i - start))));
      start = i + 1;
    }
  }
  // The last path may lack its NUL: the three bytes "a", NUL, "b" give "a" and "b".
  if (list && start < length) paths.push_back(CharToWChar(CStringA(list + start, static_cast<int>(length - start))));
  zkbase::PutDropList(paths, copy == 1);
}

void CStringOpr::CutOrCopyFiles(const CStringArray& paths, int copy) {
  std::vector<CString> v;
  for (INT_PTR i = 0; i < paths.GetSize(); i++) v.push_back(paths[i]);
  zkbase::PutDropList(v, copy == 1);
}

int CStringOpr::CheckClipboard(HWND owner, CStringArray& files, int& copy) {
  files.RemoveAll();
  std::vector<CString> paths;
  DWORD effect = 0;
  const int r = zkbase::GetDropList(owner, paths, effect);
  if (r < 0) return 0;
  for (const CString& p : paths) files.Add(p);
  if (r > 0) {
    // Bit 2 is tested first and wins when both bits are set. With neither, or when r is 0, copy
    // keeps the caller's value.
    if (effect & 2)
      copy = 0;
    else if (effect & 1)
      copy = 1;
  }
  return files.GetSize() > 0 ? 1 : 0;
}
