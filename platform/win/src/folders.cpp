// Files and folders by name: create, delete, copy, move, attributes, finding.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "files_internal.h"
#include "internal.h"

extern char** environ;

namespace {

bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// "/a/b/" gives "b". For "/" the result is empty, which attributesOf takes as no name.
std::wstring lastName(const std::string& native) {
  std::string p = native;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t s = p.rfind('/');
  return ZkFromNative(s == std::string::npos ? p : p.substr(s + 1));
}

// Read-only is reported for files alone, in line with SetFileAttributesW, which leaves folders as
// they are. Hidden comes from the name and not from the file system: ".cache" is hidden, "." and
// ".." are not, and an empty name skips the test.
DWORD attributesOf(const struct stat& st, const std::wstring& name) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  else a |= FILE_ATTRIBUTE_ARCHIVE;
  if (!S_ISDIR(st.st_mode) && zkw::isReadOnlyMode(st.st_mode)) a |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == L'.' && name != L"." && name != L"..") a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}

void putTime(FILETIME& ft, const timespec& ts) {
  uint64_t v = zkw::unixToFileTime(ts.tv_sec, ts.tv_nsec);
  ft.dwLowDateTime = (DWORD)v;
  ft.dwHighDateTime = (DWORD)(v >> 32);
}

// stat that follows links but still describes a dangling one.
bool statAny(const std::string& p, struct stat& st) {
  if (stat(p.c_str(), &st) == 0) return true;
  // When both calls fail, errno is the one left by lstat, and callers hand it on to pathError.
  return lstat(p.c_str(), &st) == 0;
}

// The caller opens and closes in; this function only reads it to the end. The result is a Win32
// code, taken from the thread's last error if the save fails, so each failing branch in the
// callback has to set that error before it returns false.
DWORD copyTo(int in, const std::string& dst, mode_t mode) {
  // Through the one save route: a failed copy leaves the old target.
  struct stat st;
  // Taken before the first read, because reading can move the source's access time.
  const bool haveTimes = fstat(in, &st) == 0;
  BOOL ok = zkw::saveFile(dst, [&](HANDLE h) {
    int out = zkw::fdOf(h);
    char buf[65536];
    for (;;) {
      ssize_t r = read(in, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) { ZkErrorFromErrno(errno); return false; }
      if (r == 0) break;
      // write() may take less than asked: with r 65536 and w 40000, the next round writes 25536
      // bytes from offset 40000.
      for (ssize_t off = 0; off < r;) {
        ssize_t w = write(out, buf + off, r - off);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) { ZkErrorFromErrno(errno); return false; }
        off += w;
      }
    }
    // Must come after the last write, which would set the modification time anew. The result is
    // not checked, so a copy whose times cannot be set still succeeds.
    if (haveTimes) {
      timespec ts[2] = {st.st_atim, st.st_mtim};
      futimens(out, ts);  // Windows keeps the last-write time on copies
    }
    return true;
  }, std::string(), mode & 07777, true);
  return ok ? ERROR_SUCCESS : GetLastError();
}

// Holds all results of a search, gathered in full by FindFirstFileW. FindNextFileW only walks this
// list, so later changes in the folder do not show. next is the index of the entry to hand out
// next.
struct Finder : zkw::Object {
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

// The creation time is filled from the modification time, and a folder's size stays 0 from the
// clearing.
void fillFind(WIN32_FIND_DATAW& fd, const std::wstring& name, const struct stat& st) {
  std::memset(&fd, 0, sizeof fd);
  fd.dwFileAttributes = attributesOf(st, name);
  putTime(fd.ftCreationTime, st.st_mtim);
  putTime(fd.ftLastAccessTime, st.st_atim);
  putTime(fd.ftLastWriteTime, st.st_mtim);
  if (!S_ISDIR(st.st_mode)) {
    fd.nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
    fd.nFileSizeLow = (DWORD)st.st_size;
  }
  // Cuts an overlong name so that the terminator still fits in the fixed array.
  size_t n = std::min(name.size(), (size_t)MAX_PATH - 1);
  std::wmemcpy(fd.cFileName, name.data(), n);
  fd.cFileName[n] = 0;
}

// DOS rules on top of the plain wildcard match: "*.*" is everything and a
// trailing "." asks for names without an extension.
bool dosMatch(const std::wstring& pat, const std::wstring& name) {
  if (pat == L"*" || pat == L"*.*") return true;
  if (!pat.empty() && pat.back() == L'.' && pat.find_first_of(L"*?") != std::wstring::npos) {
    // "*." finds "Makefile" but not "a.txt". The names "." and ".." pass this test although they
    // contain dots. After it the trailing dot is dropped and the rest is matched as usual.
    if (name.find(L'.') != std::wstring::npos && name != L"." && name != L"..") return false;
    return zkw::matchSpec(pat.substr(0, pat.size() - 1).c_str(), name.c_str());
  }
  return zkw::matchSpec(pat.c_str(), name.c_str());
}

// Keeps the Win32 rule for text results: the length without the terminator if it was copied,
// otherwise the size needed with it. For "abc", a size of 4 copies and returns 3; a size of 3
// returns 4 and leaves the buffer untouched. A null buffer asks for the size. Callers can thus
// test success with result < size.
DWORD copyOut(const std::wstring& s, LPWSTR buf, DWORD size) {
  if (buf && size > s.size()) {
    std::wmemcpy(buf, s.data(), s.size());
    buf[s.size()] = 0;
    return (DWORD)s.size();
  }
  return (DWORD)s.size() + 1;
}

}  // namespace

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (!lpPathName || !*lpPathName) return zkw::fail(ERROR_PATH_NOT_FOUND);
  std::string p = zkw::nativeTarget(lpPathName);
  struct stat st;
  // The check uses the path from ZkNativePath, the creation the one from nativeTarget. The two can
  // differ for the same name, so this catches a folder that mkdir on p would not run into.
  if (stat(ZkNativePath(lpPathName).c_str(), &st) == 0) return zkw::fail(ERROR_ALREADY_EXISTS);
  if (mkdir(p.c_str(), 0777) != 0) {
    int e = errno;
    // ENOENT from mkdir means that a folder on the way is missing, so the table's "file not found"
    // would mislead.
    return zkw::fail(e == ENOENT ? ERROR_PATH_NOT_FOUND : e == EEXIST ? ERROR_ALREADY_EXISTS : ZkErrorFromErrno(e));
  }
  // Told only after the change has succeeded: true for a name that has appeared, false for one
  // that has gone. The other functions here that create, delete or move follow the same rule.
  zkw::listingChanged(p, true);
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName || !*lpPathName) return zkw::fail(ERROR_PATH_NOT_FOUND);
  std::string p = ZkNativePath(lpPathName);
  struct stat st;
  // lstat does not follow links, so a link to a folder is refused as not being a folder, and the
  // target stays untouched.
  if (lstat(p.c_str(), &st) != 0) return zkw::fail(zkw::pathError(errno, p));
  if (!S_ISDIR(st.st_mode)) return zkw::fail(ERROR_DIRECTORY);
  if (rmdir(p.c_str()) != 0) {
    int e = errno;
    // POSIX allows either errno for a folder that still has entries.
    return zkw::fail(e == EEXIST || e == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : ZkErrorFromErrno(e));
  }
  zkw::listingChanged(p, false);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  if (!lpFileName || !*lpFileName) return zkw::fail(ERROR_PATH_NOT_FOUND);
  std::string p = ZkNativePath(lpFileName);
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return zkw::fail(zkw::pathError(errno, p));
  if (S_ISDIR(st.st_mode)) return zkw::fail(ERROR_ACCESS_DENIED);
  // unlink() asks for write permission on the folder, not on the file, and does not mind open
  // handles. The read-only and share rules of Windows therefore have to be checked before it.
  // Links are judged as themselves, and only regular files can be read-only here.
  if (S_ISREG(st.st_mode) && zkw::isReadOnlyMode(st.st_mode)) return zkw::fail(ERROR_ACCESS_DENIED);
  if (zkw::openForDeleteConflicts(p)) return zkw::fail(ERROR_SHARING_VIOLATION);
  if (unlink(p.c_str()) != 0) return zkw::fail(zkw::pathError(errno, p));
  zkw::listingChanged(p, false);
  return TRUE;
}

// Goes through all refusals before opening anything, then streams the source into copyTo. The
// source's permission bits go along with it, so a copy of a read-only file is meant to be
// read-only too.
BOOL CopyFileW(LPCWSTR lpExisting, LPCWSTR lpNew, BOOL bFailIfExists) {
  if (!lpExisting || !lpNew || !*lpExisting || !*lpNew) return zkw::fail(ERROR_PATH_NOT_FOUND);
  std::string src = ZkNativePath(lpExisting);
  std::string dst = ZkNativePath(lpNew);
  struct stat ss, ds;
  if (stat(src.c_str(), &ss) != 0) return zkw::fail(zkw::pathError(errno, src));
  if (S_ISDIR(ss.st_mode)) return zkw::fail(ERROR_ACCESS_DENIED);
  if (stat(dst.c_str(), &ds) == 0) {
    if (bFailIfExists) return zkw::fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(ds.st_mode) || zkw::isReadOnlyMode(ds.st_mode)) return zkw::fail(ERROR_ACCESS_DENIED);
    // Source and target are one file, perhaps under two names; copying would replace the file with
    // itself.
    if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) return zkw::fail(ERROR_SHARING_VIOLATION);
    if (zkw::openForDeleteConflicts(dst)) return zkw::fail(ERROR_SHARING_VIOLATION);
  } else {
    // Nothing is there yet, so the path for a new name is used instead of the one that found
    // nothing.
    dst = zkw::nativeTarget(lpNew);
  }
  int in = ZkOpenRegular(src, O_RDONLY);
  if (in < 0) return zkw::fail(errno == ZK_ENOTREGULAR || errno == EISDIR ? ERROR_ACCESS_DENIED : zkw::pathError(errno, src));
  DWORD e = copyTo(in, dst, ss.st_mode);
  close(in);
  // The source is open by now, so "file not found" can only concern the target, where it is the
  // folder that is missing.
  if (e != ERROR_SUCCESS) return zkw::fail(e == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : e);
  zkw::listingChanged(dst, true);
  return TRUE;
}

// Tries rename() first, which moves files and folders within one file system. Only across file
// systems, and only for something other than a folder, does it fall back to copying and deleting.
// The checks on the target come first because rename() would replace an existing file without
// asking.
BOOL MoveFileExW(LPCWSTR lpExisting, LPCWSTR lpNew, DWORD dwFlags) {
  if (!lpExisting || !*lpExisting) return zkw::fail(ERROR_PATH_NOT_FOUND);
  if (!lpNew) return zkw::fail(ERROR_INVALID_PARAMETER);  // deleting at reboot is not offered
  std::string src = ZkNativePath(lpExisting);
  struct stat ss, ds;
  if (lstat(src.c_str(), &ss) != 0) return zkw::fail(zkw::pathError(errno, src));
  std::string found = ZkNativePath(lpNew);
  std::string dst = zkw::nativeTarget(lpNew);
  if (lstat(found.c_str(), &ds) == 0) {
    // The target may turn out to be the source itself, as when "a.txt" is renamed to "A.txt" and
    // the look-up finds the old name. That is no replacement and needs no flag.
    bool same = ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino;
    if (!same) {
      if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return zkw::fail(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(ds.st_mode) || S_ISDIR(ss.st_mode)) return zkw::fail(ERROR_ACCESS_DENIED);
      if (zkw::isReadOnlyMode(ds.st_mode)) return zkw::fail(ERROR_ACCESS_DENIED);
      if (zkw::openForDeleteConflicts(found)) return zkw::fail(ERROR_SHARING_VIOLATION);
      // The existing target lies under another path than the one rename() will write, so rename()
      // would leave both. It is removed first and its going is announced separately.
      if (found != dst && unlink(found.c_str()) != 0) return zkw::fail(ZkErrorFromErrno(errno));
      if (found != dst) zkw::listingChanged(found, false);
    }
  }
  // rename() pays no heed to open handles, so a source held without FILE_SHARE_DELETE has to be
  // refused here.
  if (zkw::openForDeleteConflicts(src)) return zkw::fail(ERROR_SHARING_VIOLATION);
  if (rename(src.c_str(), dst.c_str()) == 0) {
    zkw::listingChanged(src, false);
    zkw::listingChanged(dst, true);
    return TRUE;
  }
  int err = errno;
  // A folder is not copied across file systems: it skips this block and ends in the last line,
  // where EXDEV becomes ERROR_NOT_SAME_DEVICE.
  if (err == EXDEV && !S_ISDIR(ss.st_mode)) {
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED)) return zkw::fail(ERROR_NOT_SAME_DEVICE);
    int in = ZkOpenRegular(src, O_RDONLY);
    if (in < 0) return zkw::fail(errno == ZK_ENOTREGULAR || errno == EISDIR ? ERROR_ACCESS_DENIED : zkw::pathError(errno, src));
    DWORD e = copyTo(in, dst, ss.st_mode);
    close(in);
    if (e != ERROR_SUCCESS) return zkw::fail(e);
    // Reached only after the copy has succeeded, so a failed one leaves the source in place.
    unlink(src.c_str());
    zkw::listingChanged(src, false);
    zkw::listingChanged(dst, true);
    return TRUE;
  }
  // The source was seen by lstat above, so ENOENT is taken to mean that the target's folder is
  // missing.
  if (err == ENOENT) return zkw::fail(ERROR_PATH_NOT_FOUND);
  if (err == ENOTEMPTY || err == EEXIST) return zkw::fail(ERROR_ACCESS_DENIED);
  return zkw::fail(ZkErrorFromErrno(err));
}

BOOL MoveFileW(LPCWSTR lpExisting, LPCWSTR lpNew) {
  // Without MOVEFILE_REPLACE_EXISTING, an existing target makes this fail with
  // ERROR_ALREADY_EXISTS.
  return MoveFileExW(lpExisting, lpNew, MOVEFILE_COPY_ALLOWED);
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  if (!lpFileName || !*lpFileName) { SetLastError(ERROR_FILE_NOT_FOUND); return INVALID_FILE_ATTRIBUTES; }
  std::string p = ZkNativePath(lpFileName);
  struct stat st;
  if (!statAny(p, st)) { zkw::pathError(errno, p); return INVALID_FILE_ATTRIBUTES; }
  return attributesOf(st, lastName(p));
}

// Only the read-only attribute has an effect; other bits are accepted and ignored.
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD attrs) {
  if (!lpFileName || !*lpFileName) return zkw::fail(ERROR_FILE_NOT_FOUND);
  std::string p = ZkNativePath(lpFileName);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return zkw::fail(zkw::pathError(errno, p));
  if (S_ISDIR(st.st_mode)) return TRUE;  // folders keep their write bits: Windows ignores read-only there
  mode_t m = st.st_mode & 07777;
  // Setting it turns 0664 into 0444. Clearing it gives the write bit back to the owner alone, so
  // 0444 becomes 0644 and not 0664. A file that somebody can already write is left as it is.
  if (attrs & FILE_ATTRIBUTE_READONLY) m &= ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH);
  else if (zkw::isReadOnlyMode(m)) m |= S_IWUSR;
  // No chmod without a change: a caller who does not own the file may still set the attributes it
  // already has.
  if (m != (st.st_mode & 07777) && chmod(p.c_str(), m) != 0) return zkw::fail(ZkErrorFromErrno(errno));
  return TRUE;
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) return zkw::fail(ERROR_INVALID_PARAMETER);
  if (!lpFileName || !*lpFileName) return zkw::fail(ERROR_FILE_NOT_FOUND);
  std::string p = ZkNativePath(lpFileName);
  struct stat st;
  if (!statAny(p, st)) return zkw::fail(zkw::pathError(errno, p));
  auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  d->dwFileAttributes = attributesOf(st, lastName(p));
  putTime(d->ftCreationTime, st.st_mtim);
  putTime(d->ftLastAccessTime, st.st_atim);
  putTime(d->ftLastWriteTime, st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : (uint64_t)st.st_size;
  d->nFileSizeHigh = (DWORD)(size >> 32);
  d->nFileSizeLow = (DWORD)size;
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
  int fd = zkw::fdOf(h);
  if (fd < 0) return zkw::fail(ERROR_INVALID_HANDLE);
  if (!info) return zkw::fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(fd, &st) != 0) return zkw::fail(ZkErrorFromErrno(errno));
  std::memset(info, 0, sizeof *info);
  // A descriptor brings no name with it, so the hidden attribute is not reported here, even for a
  // dot file.
  info->dwFileAttributes = attributesOf(st, L"");
  putTime(info->ftCreationTime, st.st_mtim);
  putTime(info->ftLastAccessTime, st.st_atim);
  putTime(info->ftLastWriteTime, st.st_mtim);
  info->dwVolumeSerialNumber = (DWORD)st.st_dev;
  info->nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
  info->nFileSizeLow = (DWORD)st.st_size;
  info->nNumberOfLinks = (DWORD)st.st_nlink;
  // Volume number and file index come from device and inode, so callers can compare them to see
  // whether two handles mean the same file.
  info->nFileIndexHigh = (DWORD)((uint64_t)st.st_ino >> 32);
  info->nFileIndexLow = (DWORD)st.st_ino;
  return TRUE;
}

// Three routes lead to the entries: a kept listing of the folder, a direct look at one plain name,
// or reading the whole folder. Each fills a Finder, hands out entry 0 and sets next to 1, so
// FindNextFileW goes on the same way after any of them. A search without results makes no handle.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW data) {
  if (!lpFileName || !*lpFileName || !data) { SetLastError(ERROR_FILE_NOT_FOUND); return INVALID_HANDLE_VALUE; }
  std::wstring spec(lpFileName);
  if (isSep(spec.back())) { SetLastError(ERROR_FILE_NOT_FOUND); return INVALID_HANDLE_VALUE; }
  size_t cut = spec.find_last_of(L"\\/");
  size_t start = cut == std::wstring::npos ? 0 : cut + 1;
  // "C:\dir\*.txt" splits into "C:\dir\" and "*.txt". "C:a.txt" has no separator, so the cut goes
  // after the colon. A bare pattern leaves the folder part empty and searches the current folder.
  if (start == 0 && spec.size() >= 2 && spec[1] == L':') start = 2;
  std::wstring dirPart = spec.substr(0, start), pat = spec.substr(start);
  std::string dir = dirPart.empty() ? std::string(".") : ZkNativePath(dirPart);
  if (dir.empty()) dir = ".";
  auto finder = std::make_shared<Finder>();
  // A plain name that is there as written is its one entry: no listing of
  // a folder of thousands of files for every look-up of one of them.
  if (pat.find_first_of(L"*?") == std::wstring::npos && pat != L"." && pat != L"..") {
    // With the folder's listing kept, only names it holds are looked at.
    std::vector<std::string> listed;
    bool missing = false;
    // When this returns true its answer is final, even if no name was found: the folder is not
    // read. The listing may be older than the folder, so each name is still examined and skipped
    // if it has gone.
    if (zkw::listedNoCase(dir, pat, listed, missing)) {
      for (const auto& n : listed) {
        struct stat st;
        if (!statAny(dir.back() == '/' ? dir + n : dir + "/" + n, st)) continue;
        WIN32_FIND_DATAW fd;
        fillFind(fd, ZkFromNative(n), st);
        finder->entries.push_back(fd);
      }
      if (finder->entries.empty()) {
        SetLastError(missing ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      *data = finder->entries[0];
      finder->next = 1;
      SetLastError(ERROR_SUCCESS);
      return zkw::newHandle(finder);
    }
    const std::string name = ZkToUtf8(pat);
    const std::string full = dir.back() == '/' ? dir + name : dir + "/" + name;
    struct stat st;
    // The direct look counts only if the name survives the way to native form and back; otherwise
    // the entry found might not be the one asked for. A miss is not final: the folder is then
    // read, which also finds names in another case.
    if (ZkFromNative(name) == pat && statAny(full, st)) {
      WIN32_FIND_DATAW fd;
      fillFind(fd, pat, st);
      finder->entries.push_back(fd);
      *data = fd;
      finder->next = 1;
      SetLastError(ERROR_SUCCESS);
      return zkw::newHandle(finder);
    }
  }
  DIR* d = opendir(dir.c_str());
  if (!d) {
    int e = errno;
    SetLastError(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ZkErrorFromErrno(e));
    return INVALID_HANDLE_VALUE;
  }
  if (pat.find_first_of(L"*?") == std::wstring::npos) zkw::countFolderRead();  // one name, looked for without case
  // A drive root (and "/") lists no "." and "..", as on Windows.
  bool isRoot = dir.find_first_not_of('/') == std::string::npos ||
                (dirPart.size() <= 3 && dirPart.size() >= 2 && dirPart[1] == L':');
  std::vector<std::pair<std::wstring, std::string>> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if ((n == "." || n == "..") && isRoot) continue;  // a drive root has neither
    std::wstring w = ZkFromNative(n);
    // Both forms are kept: the wide one for matching, sorting and the result, the native bytes for
    // the stat below, which must name the file exactly as the folder does.
    if (dosMatch(pat, w)) names.emplace_back(w, n);
  }
  closedir(d);
  // NTFS order: "." and ".." first, then names compared without case.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    // "." comes before ".." by its length. Names equal but for case are ordered by their code
    // units, so "B.txt" stands before "b.txt" and the order does not depend on how readdir
    // delivered them.
    bool da = a.first == L"." || a.first == L"..", db = b.first == L"." || b.first == L"..";
    if (da != db) return da;
    if (da) return a.first.size() < b.first.size();
    int c = ZkCompareNoCase(a.first, b.first);
    return c != 0 ? c < 0 : a.first < b.first;
  });
  for (auto& n : names) {
    struct stat st;
    std::string full = dir == "/" ? "/" + n.second : dir + "/" + n.second;
    if (!statAny(full, st)) continue;  // vanished meanwhile
    WIN32_FIND_DATAW fd;
    fillFind(fd, n.first, st);
    finder->entries.push_back(fd);
  }
  if (finder->entries.empty()) { SetLastError(ERROR_FILE_NOT_FOUND); return INVALID_HANDLE_VALUE; }
  *data = finder->entries[0];
  finder->next = 1;
  SetLastError(ERROR_SUCCESS);
  return zkw::newHandle(finder);
}

BOOL FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  auto f = zkw::getAs<Finder>(h);
  if (!f) return FALSE;
  // The normal end of a search: callers tell it from a real failure by ERROR_NO_MORE_FILES.
  if (f->next >= f->entries.size()) return zkw::fail(ERROR_NO_MORE_FILES);
  if (data) *data = f->entries[f->next];
  ++f->next;
  return TRUE;
}

BOOL FindClose(HANDLE h) {
  // Makes sure of the handle's type first, so that a file handle passed by mistake is not closed.
  if (!zkw::getAs<Finder>(h)) return FALSE;
  zkw::closeHandle(h);
  return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD n, LPWSTR buf) {
  // With a null buffer getcwd allocates one of the right size, which has to be freed here.
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) { ZkErrorFromErrno(errno); return 0; }
  std::wstring w = ZkFromNative(cwd);
  free(cwd);
  return copyOut(w, buf, n);
}

BOOL SetCurrentDirectoryW(LPCWSTR p) {
  if (!p || !*p) return zkw::fail(ERROR_INVALID_PARAMETER);
  std::string n = ZkNativePath(p);
  if (chdir(n.c_str()) != 0) {
    int e = errno;
    // For ENOENT, pathError decides between a missing last folder and a missing parent.
    return zkw::fail(e == ENOENT ? zkw::pathError(e, n) : e == ENOTDIR ? ERROR_DIRECTORY : ZkErrorFromErrno(e));
  }
  return TRUE;
}

// The file need not exist: the name is completed with the current folder, tidied and copied out.
// Names with a drive or a leading double backslash keep the Windows form, others come back with
// forward slashes; with "/w" as current folder, "a\b" becomes "/w/a/b".
DWORD GetFullPathNameW(LPCWSTR name, DWORD n, LPWSTR buf, LPWSTR* filePart) {
  if (!name || !*name) { SetLastError(ERROR_INVALID_NAME); return 0; }
  std::wstring in(name);
  bool windowsForm = (in.size() >= 2 && in[1] == L':') || (in.size() >= 2 && in[0] == L'\\' && in[1] == L'\\');
  std::wstring joined;
  if (windowsForm || isSep(in[0])) {
    joined = in;
  } else {
    char* cwd = getcwd(nullptr, 0);
    joined = ZkFromNative(cwd ? cwd : "/") + L"/" + in;
    free(cwd);
  }
  wchar_t canon[4 * MAX_PATH];
  std::wstring result;
  // The length test keeps the text well within canon. A longer path is returned as joined, without
  // tidying.
  if (joined.size() < MAX_PATH * 3 && PathCanonicalizeW(canon, joined.c_str())) result = canon;
  else result = joined;
  if (!windowsForm) std::replace(result.begin(), result.end(), L'\\', L'/');
  // A trailing separator given by the caller stays.
  if (isSep(in.back()) && !result.empty() && !isSep(result.back())) result.push_back(windowsForm ? L'\\' : L'/');
  DWORD r = copyOut(result, buf, n);
  // r < n holds only when the text was copied, so the pointer refers to filled memory. A path
  // ending in a separator has no file part and yields null.
  if (filePart && buf && r < n) {
    size_t cut = result.find_last_of(L"\\/");
    *filePart = (cut == std::wstring::npos || cut + 1 >= result.size()) ? nullptr : buf + cut + 1;
  }
  return r;
}

DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cch) {
  // No 8.3 names here: the short form is the path itself.
  if (!lpszLongPath) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  // Only an existing path gets an answer; the last error set by the attribute query stays for the
  // caller.
  if (GetFileAttributesW(lpszLongPath) == INVALID_FILE_ATTRIBUTES) return 0;
  return copyOut(lpszLongPath, lpszShortPath, cch);
}

DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cch) {
  return GetShortPathNameW(lpszShortPath, lpszLongPath, cch);
}

BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR volName, DWORD volSize, LPDWORD serial, LPDWORD maxComp,
                           LPDWORD fsFlags, LPWSTR fsName, DWORD fsSize) {
  std::string p = root ? ZkNativePath(root) : std::string("/");
  struct statvfs vs;
  if (statvfs(p.c_str(), &vs) != 0) return zkw::fail(zkw::pathError(errno, p));
  if (volName && volSize) volName[0] = 0;
  if (serial) *serial = (DWORD)vs.f_fsid;
  if (maxComp) *maxComp = (DWORD)vs.f_namemax;
  if (fsFlags) *fsFlags = 0x3;  // case-preserving, case-sensitive search
  if (fsName && fsSize) {
    const wchar_t* n = L"ext";
    // The name is cut to leave room for the terminator: a size of 3 gives "ex". A size of 0 never
    // gets here, where the subtraction would wrap.
    size_t len = std::min((size_t)fsSize - 1, wcslen(n));
    std::wmemcpy(fsName, n, len);
    fsName[len] = 0;
  }
  return TRUE;
}

UINT GetDriveTypeW(LPCWSTR root) {
  std::string p = root ? ZkNativePath(root) : std::string("/");
  struct stat st;
  if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
  // any folder names the drive it lies on: the longest mount point holding it
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return zkw::OnRemovableDrive(p) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR dir, ULARGE_INTEGER* avail, ULARGE_INTEGER* total, ULARGE_INTEGER* freeBytes) {
  std::string p = dir ? ZkNativePath(dir) : std::string(".");
  struct statvfs vs;
  if (statvfs(p.c_str(), &vs) != 0) return zkw::fail(zkw::pathError(errno, p));
  // f_bavail leaves out the blocks reserved for the superuser, f_bfree includes them, so avail can
  // be smaller than freeBytes. The counts are in units of f_frsize, and the cast makes the product
  // 64 bits wide.
  if (avail) avail->QuadPart = (ULONGLONG)vs.f_bavail * vs.f_frsize;
  if (total) total->QuadPart = (ULONGLONG)vs.f_blocks * vs.f_frsize;
  if (freeBytes) freeBytes->QuadPart = (ULONGLONG)vs.f_bfree * vs.f_frsize;
  return TRUE;
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buf, DWORD n) {
  if (!name) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  std::string key = ZkToUtf8(name);
  const char* v = getenv(key.c_str());
  if (!v) {
    // Windows names have no case.
    std::wstring want = zkw::fold(name);
    // Runs only if the exact spelling was not found, so an exact match wins over one that differs
    // in case. For "Path=/x", the part before the first "=" is compared and v points at "/x".
    for (char** e = environ; e && *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      if (eq && zkw::fold(ZkFromUtf8(std::string(*e, (size_t)(eq - *e)))) == want) { v = eq + 1; break; }
    }
  }
  if (!v) { SetLastError(ERROR_ENVVAR_NOT_FOUND); return 0; }
  return copyOut(ZkFromUtf8(v), buf, n);
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  // An "=" in the name would shift the border between name and value in the environment block.
  if (!name || !*name || std::wcschr(name, L'=')) return zkw::fail(ERROR_INVALID_PARAMETER);
  std::string key = ZkToUtf8(name);
  // A null value removes the variable; an empty text keeps it with an empty value.
  int r = value ? setenv(key.c_str(), ZkToUtf8(value).c_str(), 1) : unsetenv(key.c_str());
  if (r != 0) return zkw::fail(ZkErrorFromErrno(errno));
  return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD n) {
  if (!src) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
  std::wstring in(src), out;
  for (size_t i = 0; i < in.size();) {
    if (in[i] == L'%') {
      size_t j = in.find(L'%', i + 1);
      // In "%%" the two signs are adjacent and there is no name to look up, so both are copied as
      // they are.
      if (j != std::wstring::npos && j > i + 1) {
        std::wstring name = in.substr(i + 1, j - i - 1);
        // The first call returns the size with the terminator, so a variable that exists but is
        // empty gives 1, and 0 means that there is none. The second call returns the length
        // without the terminator, to which v is then trimmed.
        DWORD len = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
        if (len) {
          std::wstring v(len, L'\0');
          DWORD got = GetEnvironmentVariableW(name.c_str(), &v[0], len);
          v.resize(got);
          out += v;
          i = j + 1;
          continue;
        }
      }
    }
    // An unknown name costs only its first "%", and the scan goes on right behind it. In
    // "%a%HOME%", with no variable called "a", the text "%a" is copied and "%HOME%" is still
    // expanded.
    out.push_back(in[i++]);
  }
  // The count includes the terminator, whether or not it fitted.
  if (dst && n > out.size()) {
    std::wmemcpy(dst, out.data(), out.size());
    dst[out.size()] = 0;
  }
  return (DWORD)out.size() + 1;
}

DWORD GetCurrentProcessId() { return (DWORD)getpid(); }
DWORD GetCurrentThreadId() { return (DWORD)syscall(SYS_gettid); }

// A fixed marker and not a handle with an object behind it; SetThreadPriority compares against it.
HANDLE GetCurrentThread() { return (HANDLE)(intptr_t)-2; }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread != GetCurrentThread()) return zkw::fail(ERROR_INVALID_HANDLE);
  int step;
  switch (priority) {
    case THREAD_PRIORITY_IDLE: step = 19; break;
    case THREAD_PRIORITY_LOWEST: step = 10; break;
    case THREAD_PRIORITY_BELOW_NORMAL: step = 5; break;
    case THREAD_PRIORITY_NORMAL: step = 0; break;
    case THREAD_PRIORITY_ABOVE_NORMAL: step = -5; break;
    case THREAD_PRIORITY_HIGHEST: step = -10; break;
    default: return zkw::fail(ERROR_INVALID_PARAMETER);
  }
  // a thread's nice value on Linux is its own, set through its thread id
  errno = 0;
  // -1 is a valid nice value as well as the error result, so errno is cleared before the call and
  // decides after it.
  const int process = getpriority(PRIO_PROCESS, (id_t)getpid());
  if (errno != 0) return zkw::fail(ZkErrorFromErrno(errno));
  // The step is added to the main thread's value, so another thread asking twice for the same
  // priority does not drift. With that value at 5, THREAD_PRIORITY_HIGHEST gives -5, and
  // THREAD_PRIORITY_IDLE gives 24, cut to the limit of 19.
  const int want = std::min(19, std::max(-20, process + step));
  // Lowering the nice value usually needs a privilege; without it the call fails and the caller
  // gets access denied.
  if (setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), want) != 0) return zkw::fail(ZkErrorFromErrno(errno));
  return TRUE;
}
