// Special folders (mapped to the XDG folders under $HOME) and tree operations.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "files_internal.h"
#include "internal.h"

namespace {

// Maps special folder numbers to paths under the home directory and runs the shell's create, copy,
// move, rename and delete operations on trees. The folder queries go through specialFolder,
// optionally makeTree, and then putPath, which refuses paths that do not fit. SHFileOperationW
// splits its lists, expands wildcards to native paths and hands each one to removeTree, copyTree
// or a rename. The tree functions return Win32 error codes and carry on after a failed child, so a
// failure can leave part of the work done.
std::string home() {
  const char* h = getenv("HOME");
  if (h && *h) return h;
  // Without a usable HOME the account's entry in the user database decides, and "/" is the last
  // resort.
  struct passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/";
}

std::string xdg(const char* var, const char* fallback) {
  const char* v = getenv(var);
  // A relative value is ignored in favour of the fallback under home.
  if (v && *v == '/') return v;
  return home() + "/" + fallback;
}

// "" when the folder is not one we map.
std::string specialFolder(int csidl) {
  // The low byte holds the folder number; flags such as CSIDL_FLAG_CREATE sit above it and are
  // masked off.
  switch (csidl & 0xFF) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return home() + "/Desktop";
    case CSIDL_PERSONAL:
    case CSIDL_COMMON_DOCUMENTS: return home() + "/Documents";
    case CSIDL_MYPICTURES: return home() + "/Pictures";
    case CSIDL_TEMPLATES: return home() + "/Templates";
    case CSIDL_PROFILE: return home();
    case CSIDL_APPDATA: return xdg("XDG_CONFIG_HOME", ".config");
    // Nothing machine-wide is writable for a user here: common data is per user.
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: return xdg("XDG_DATA_HOME", ".local/share");
    case CSIDL_INTERNET_CACHE: return xdg("XDG_CACHE_HOME", ".cache");
    case CSIDL_FONTS: return xdg("XDG_DATA_HOME", ".local/share") + "/fonts";
    default: return std::string();
  }
}

// Makes each missing folder along the path, like mkdir -p. "/a//b/" makes "/a" and then "/a/b",
// since empty components are skipped. An empty path succeeds and makes nothing.
bool makeTree(const std::string& p, mode_t mode = 0777) {
  std::string cur;
  size_t i = 0;
  if (!p.empty() && p[0] == '/') { cur = "/"; i = 1; }
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    if (j > i) {
      cur += p.substr(i, j - i);
      // EEXIST is accepted because parents usually exist; the stat below then rejects a plain file
      // standing in the way.
      if (mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
      struct stat st;
      if (stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
      cur += "/";
    }
    i = j + 1;
  }
  return true;
}

bool putPath(LPWSTR out, const std::string& native) {
  std::wstring w = ZkFromNative(native);
  // The terminator needs a place too, so at most MAX_PATH - 1 characters fit. A longer path leaves
  // an empty string, not a cut one.
  if (w.size() >= MAX_PATH) { out[0] = 0; return false; }
  std::wmemcpy(out, w.data(), w.size());
  out[w.size()] = 0;
  return true;
}

// Splits a list of strings that ends with an extra NUL: "a\0b\0\0" gives "a" and "b". Null gives
// an empty list.
std::vector<std::wstring> list(LPCWSTR l) {
  std::vector<std::wstring> out;
  if (!l) return out;
  while (*l) {
    out.emplace_back(l);
    l += out.back().size() + 1;
  }
  return out;
}

bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// Native paths a source names: wildcards expand in its last component.
std::vector<std::string> expand(const std::wstring& src) {
  std::vector<std::string> out;
  if (src.find_first_of(L"*?") == std::wstring::npos) {
    std::string n = ZkNativePath(src);
    struct stat st;
    // lstat keeps a link whose target is gone, so it can still be deleted or moved.
    if (lstat(n.c_str(), &st) == 0) out.push_back(n);
    return out;
  }
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(src.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  size_t cut = src.find_last_of(L"\\/");
  // The search returns bare names, so the folder part is kept with its separator: "C:\t\*.txt"
  // that finds "a.txt" gives "C:\t\a.txt".
  std::wstring dir = cut == std::wstring::npos ? std::wstring() : src.substr(0, cut + 1);
  do {
    std::wstring name = fd.cFileName;
    // Without this, deleting "*" would also reach the folder itself and its parent.
    if (name == L"." || name == L"..") continue;
    out.push_back(ZkNativePath(dir + name));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

// The names in a folder, "." and ".." left out; none when it cannot be read.
std::vector<std::string> childNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    // The names are collected and the folder closed before callers act, so deleting entries cannot
    // disturb the reading and recursion holds no open folders.
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

DWORD removeTree(const std::string& p) {
  struct stat st;
  // lstat makes a link to a folder count as a link: it is unlinked and its target stays untouched.
  if (lstat(p.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
  if (!S_ISDIR(st.st_mode)) return unlink(p.c_str()) == 0 ? ERROR_SUCCESS : ZkErrorFromErrno(errno);
  DWORD result = ERROR_SUCCESS;
  for (const std::string& n : childNames(p)) {
    DWORD r = removeTree(p + "/" + n);
    // The siblings are still removed after a failure; the last child error is the one reported.
    if (r != ERROR_SUCCESS) result = r;
  }
  // After a failed child rmdir is expected to fail as well, so its error does not replace the
  // child's.
  if (rmdir(p.c_str()) != 0 && result == ERROR_SUCCESS) result = ZkErrorFromErrno(errno);
  return result;
}

DWORD copyTree(const std::string& src, const std::string& dst) {
  struct stat st;
  // stat follows links, so a link is copied as the file or folder it points to.
  if (stat(src.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
  if (!S_ISDIR(st.st_mode)) {
    std::wstring ws = ZkFromNative(src), wd = ZkFromNative(dst);
    struct stat ds;
    // A read-only target gets the owner's write bit first, so that the copy can overwrite it.
    if (stat(dst.c_str(), &ds) == 0 && zkw::isReadOnlyMode(ds.st_mode)) chmod(dst.c_str(), ds.st_mode | S_IWUSR);
    return CopyFileW(ws.c_str(), wd.c_str(), FALSE) ? ERROR_SUCCESS : GetLastError();
  }
  // An existing target folder is merged into: files of the same name are overwritten and the
  // others stay.
  if (mkdir(dst.c_str(), 0777) != 0 && errno != EEXIST) return ZkErrorFromErrno(errno);
  DWORD result = ERROR_SUCCESS;
  for (const std::string& n : childNames(src)) {
    DWORD r = copyTree(src + "/" + n, dst + "/" + n);
    if (r != ERROR_SUCCESS) result = r;
  }
  return result;
}

// The last component with trailing slashes ignored: "/a/b/" gives "b".
std::string baseName(const std::string& p) {
  std::string s = p;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  size_t c = s.rfind('/');
  return c == std::string::npos ? s : s.substr(c + 1);
}

}  // namespace

// The folder need not exist: unless fCreate is set, the path is returned without a look at the
// disk.
BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL fCreate) {
  if (!path) return FALSE;
  std::string f = specialFolder(csidl);
  if (f.empty()) { path[0] = 0; return zkw::fail(ERROR_INVALID_PARAMETER); }
  if (fCreate && !makeTree(f)) { path[0] = 0; return zkw::fail(ZkErrorFromErrno(errno)); }
  return putPath(path, f) ? TRUE : FALSE;
}

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  std::string f = specialFolder(csidl);
  path[0] = 0;
  if (f.empty()) return E_INVALIDARG;
  if ((csidl & CSIDL_FLAG_CREATE) && !makeTree(f)) return E_FAIL;
  if (!putPath(path, f)) return E_FAIL;
  struct stat st;
  // S_FALSE means the path is filled in but nothing exists there yet.
  return stat(f.c_str(), &st) == 0 ? S_OK : S_FALSE;
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
  if (!path || !*path) return ERROR_BAD_PATHNAME;
  std::wstring p(path);
  // Accepts a leading separator or a drive with one, as in "C:\a"; "C:a" and "a\b" are refused.
  bool absolute = isSep(p[0]) || (p.size() >= 3 && p[1] == L':' && isSep(p[2]));
  if (!absolute) return ERROR_BAD_PATHNAME;
  std::string n = ZkNativePath(p);
  struct stat st;
  if (stat(n.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
  // Each folder on the way, found without case where it already exists.
  for (size_t i = 1; i <= p.size(); ++i) {
    // "C:\a\b" is cut into "C:", "C:\a" and "C:\a\b". The bare drive is skipped because it is not
    // a folder to create.
    if (i == p.size() || isSep(p[i])) {
      std::wstring prefix = p.substr(0, i);
      if (prefix.size() == 2 && prefix[1] == L':') continue;
      if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return GetLastError();
      }
      // "Already exists" may also mean a file of that name, which cannot hold the rest of the
      // path.
      if (!(GetFileAttributesW(prefix.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;
    }
  }
  return ERROR_SUCCESS;
}

// Returns 0 or an error code directly. A failed entry does not stop the later ones, and the last
// error is what the caller gets.
int SHFileOperationW(LPSHFILEOPSTRUCTW op) {
  // No confirmations and no recycle bin here: the operation simply runs.
  if (!op) return ERROR_INVALID_PARAMETER;
  op->fAnyOperationsAborted = FALSE;
  auto from = list(op->pFrom);
  auto to = list(op->pTo);
  if (from.empty()) return ERROR_INVALID_PARAMETER;
  DWORD result = ERROR_SUCCESS;
  switch (op->wFunc) {
    case FO_DELETE:
      for (auto& s : from) {
        auto paths = expand(s);
        // For a delete, a wildcard without matches is no error, while a plain name that is missing
        // is.
        if (paths.empty() && s.find_first_of(L"*?") == std::wstring::npos) result = ERROR_FILE_NOT_FOUND;
        for (auto& p : paths) {
          struct stat st;
          // With FOF_FILESONLY a match that is a folder, or a link to one, is left alone.
          if ((op->fFlags & FOF_FILESONLY) && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
          DWORD r = removeTree(p);
          if (r != ERROR_SUCCESS) result = r;
        }
      }
      return (int)result;
    case FO_COPY:
    case FO_MOVE:
    case FO_RENAME: {
      if (to.empty()) return ERROR_INVALID_PARAMETER;
      // Sources and targets pair up by index when the counts agree; otherwise the first target
      // serves each source.
      bool multiDest = (op->fFlags & FOF_MULTIDESTFILES) && to.size() == from.size();
      for (size_t i = 0; i < from.size(); ++i) {
        auto paths = expand(from[i]);
        if (paths.empty()) { result = ERROR_FILE_NOT_FOUND; continue; }
        std::wstring target = multiDest ? to[i] : to[0];
        std::string tn = ZkNativePath(target);
        struct stat st;
        bool targetIsDir = stat(tn.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // Several sources cannot share one file name, so the target has to be a folder. A wildcard
        // counts as several even when it matches one file.
        bool many = paths.size() > 1 || from[i].find_first_of(L"*?") != std::wstring::npos ||
                    (!multiDest && from.size() > 1);
        if (op->wFunc == FO_RENAME) {
          // A rename takes the first match and uses the target as the full new name, even when a
          // folder of that name exists.
          if (!MoveFileW(ZkFromNative(paths[0]).c_str(), target.c_str())) result = GetLastError();
          continue;
        }
        if (!targetIsDir && many) {
          if (!makeTree(zkw::nativeTarget(target))) { result = ERROR_PATH_NOT_FOUND; continue; }
          // The path is resolved again now that the folder exists.
          tn = ZkNativePath(target);
          targetIsDir = true;
        }
        for (auto& p : paths) {
          // Into a folder the source keeps its name: "/a/x.txt" copied to "/b" becomes "/b/x.txt".
          // Otherwise the target is itself the new name.
          std::string dst = targetIsDir ? tn + "/" + baseName(p) : zkw::nativeTarget(target);
          DWORD r = ERROR_SUCCESS;
          // A rename cannot cross file systems; when it fails, the move is done as a copy followed
          // by a delete.
          if (op->wFunc == FO_MOVE && rename(p.c_str(), dst.c_str()) == 0) continue;
          r = copyTree(p, dst);
          // The source is removed only after the whole copy succeeded, so a partial copy loses
          // nothing.
          if (r == ERROR_SUCCESS && op->wFunc == FO_MOVE) r = removeTree(p);
          if (r != ERROR_SUCCESS) result = r;
        }
      }
      return (int)result;
    }
    default:
      return ERROR_INVALID_PARAMETER;
  }
}
