/*
 * Keeps a last-error code per thread and turns POSIX errno values into Win32 codes. Both
 * translators share one table, store the result in the calling thread's slot and also return it,
 * so a caller can record and return an error in one expression. The path version first asks
 * whether the parent folder exists, because ENOENT alone does not tell a missing file from a
 * missing folder.
 */
#include <cerrno>
#include <sys/stat.h>
#include "internal.h"

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

static DWORD mapErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: return ERROR_ACCESS_DENIED;
    case ENODEV: return ERROR_ACCESS_DENIED;  // no regular file (a FIFO, a device)
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_GEN_FAILURE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ELOOP: return 1921 /* ERROR_CANT_RESOLVE_FILENAME */;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD ZkErrorFromErrno(int err) {
  DWORD e = mapErrno(err);
  SetLastError(e);
  return e;
}

namespace zkw {
DWORD pathError(int err, const std::string& nat) {
  DWORD e = mapErrno(err);
  if (err == ENOENT) {
    // Windows says "path not found" when a folder on the way is missing.
    std::string p = nat;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // For "/a/b/c.txt" the parent is "/a/b"; for "/c.txt" the slash is at 0 and the parent is "/".
    // A bare name has no slash and stays "file not found".
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) {
      std::string parent = slash == 0 ? "/" : p.substr(0, slash);
      struct stat st;
      if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) e = ERROR_PATH_NOT_FOUND;
    }
  }
  SetLastError(e);
  return e;
}
}  // namespace zkw
