// File handles over POSIX descriptors. Share modes are enforced between the
// handles of this process (the only ones that can ask for them here).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include "internal.h"
#include "files_internal.h"

namespace {

// One open made through CreateFileW. The key is device and inode rather than the path, so two
// names of one file (a hard link, a symbolic link) meet in the same check.
struct OpenEntry {
  dev_t dev;
  ino_t ino;
  bool read, write, del;
  DWORD share;
};
// Held for every scan, insert and erase of the list below.
std::mutex g_shareMutex;
// The list is allocated once and never deleted, so a File destroyed late during process exit still
// finds it alive.
std::list<OpenEntry>& openFiles() {
  static auto* l = new std::list<OpenEntry>();
  return *l;
}

bool conflicts(const OpenEntry& a, const OpenEntry& b) {
  if (a.read && !(b.share & FILE_SHARE_READ)) return true;
  if (a.write && !(b.share & FILE_SHARE_WRITE)) return true;
  if (a.del && !(b.share & FILE_SHARE_DELETE)) return true;
  if (b.read && !(a.share & FILE_SHARE_READ)) return true;
  if (b.write && !(a.share & FILE_SHARE_WRITE)) return true;
  if (b.del && !(a.share & FILE_SHARE_DELETE)) return true;
  return false;
}

// Owns its descriptor and, once registered, its entry in the share list. The entry iterator means
// something only while registered is true; it stays valid when other entries come and go because
// std::list does not move its nodes.
struct File : zkw::Object {
  int fd = -1;
  std::string path;
  bool deleteOnClose = false;
  std::list<OpenEntry>::iterator entry;
  bool registered = false;

  ~File() override {
    if (deleteOnClose) unlink(path.c_str());
    if (fd >= 0) close(fd);
    // Handles from handleOfFd, and opens refused by the share check, were never registered and
    // have no entry to erase.
    if (registered) {
      std::lock_guard<std::mutex> lock(g_shareMutex);
      openFiles().erase(entry);
    }
  }
  // Keeps reading until n bytes are there, the file ends or an error comes. End of file is success
  // with done below n, and done still counts what arrived before an error. EBADF here means that
  // the descriptor was not opened for reading (O_WRONLY or O_PATH), which Windows callers know as
  // access denied.
  DWORD read(void* buf, DWORD n, DWORD& done) override {
    done = 0;
    while (done < n) {
      ssize_t r = ::read(fd, static_cast<char*>(buf) + done, n - done);
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno == EBADF ? ERROR_ACCESS_DENIED : ZkErrorFromErrno(errno);
      }
      if (r == 0) break;
      done += (DWORD)r;
    }
    return ERROR_SUCCESS;
  }
  // A short write is not an error: the loop goes on from done until all n bytes are out. A signal
  // just repeats the call.
  DWORD write(const void* buf, DWORD n, DWORD& done) override {
    done = 0;
    while (done < n) {
      ssize_t r = ::write(fd, static_cast<const char*>(buf) + done, n - done);
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno == EBADF ? ERROR_ACCESS_DENIED : ZkErrorFromErrno(errno);
      }
      done += (DWORD)r;
    }
    return ERROR_SUCCESS;
  }
};

bool hasWildcard(const std::wstring& s) { return s.find_first_of(L"*?<>|\"") != std::wstring::npos; }

}  // namespace

namespace zkw {
// Read-only means that nobody has a write bit: 0444 is, 0644 is not, and neither is 0464, where
// only the group may write.
bool isReadOnlyMode(mode_t m) { return (m & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// A path that cannot be examined counts as no conflict, leaving the caller's own system call to
// report the reason. stat follows links, so for a symbolic link it is the target that is looked
// up.
bool openForDeleteConflicts(const std::string& nativePath) {
  struct stat st;
  if (stat(nativePath.c_str(), &st) != 0) return false;
  std::lock_guard<std::mutex> lock(g_shareMutex);
  for (auto& e : openFiles())
    if (e.dev == st.st_dev && e.ino == st.st_ino && !(e.share & FILE_SHARE_DELETE)) return true;
  return false;
}

// The caller keeps its own fd and must still close it. The duplicate shares the file position with
// it, so reading through one moves the other.
HANDLE handleOfFd(int fd, const std::string& nativePath) {
  int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    ZkErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  auto file = std::make_shared<File>();
  file->fd = own;
  file->path = nativePath;
  return newHandle(file);
}

// The descriptor is only lent: it stays owned by the handle's object and must not be closed by the
// caller or used after the handle is gone.
int fdOf(HANDLE h) {
  auto f = std::dynamic_pointer_cast<File>(getObject(h));
  return f ? f->fd : -1;
}
}  // namespace zkw

// Opens first and examines the descriptor afterwards, so the file that was checked is the very one
// that was opened, even if the name is replaced in between. On failure the result is -1 with the
// reason in errno.
int ZkOpenRegular(const std::string& nativePath, int flags, unsigned mode) {
  // O_NONBLOCK: a FIFO without a writer (or a device) would hold open() for good.
  int fd = ::open(nativePath.c_str(), flags | O_CLOEXEC | O_NONBLOCK, (mode_t)mode);
  if (fd < 0) {
    // What open(2) says of a FIFO without a reader or of a socket.
    if (errno == ENXIO || errno == EOPNOTSUPP) errno = ZK_ENOTREGULAR;
    return -1;
  }
  struct stat st;
  // The first condition that holds decides. A folder passes only when O_DIRECTORY was asked for:
  // with plain O_RDONLY it gives EISDIR, while a character device falls through to ZK_ENOTREGULAR.
  int why = fstat(fd, &st) != 0                                   ? errno
            : S_ISREG(st.st_mode)                                 ? 0
            : S_ISDIR(st.st_mode) && (flags & O_DIRECTORY)        ? 0
            : S_ISDIR(st.st_mode) || (flags & O_DIRECTORY)        ? EISDIR
                                                                  : ZK_ENOTREGULAR;
  // O_NONBLOCK was added for the open alone, so it is taken off again unless the caller had asked
  // for it. An O_PATH descriptor is left out because F_SETFL fails on it.
  if (!why && !(flags & (O_NONBLOCK | O_PATH))) {
    const int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) why = errno;
  }
  if (why) {
    // close() may change errno, so the reason is put there only afterwards.
    close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

// The cut pointer selects what happens to a file above maxBytes: without it the call fails with
// EFBIG, with it the first maxBytes are returned and *cut becomes TRUE. On failure bytes is empty,
// never half filled.
BOOL ZkReadNativeFile(const std::string& nativePath, std::string& bytes, size_t maxBytes, BOOL* cut) {
  bytes.clear();
  if (cut) *cut = FALSE;
  int fd = ZkOpenRegular(nativePath, O_RDONLY);
  if (fd < 0) return zkw::fail(ZkErrorFromErrno(errno));
  struct stat st;
  // Refusing by size here spares reading a file that is already known to be too large.
  int why = fstat(fd, &st) != 0 ? errno : (uint64_t)st.st_size > maxBytes && !cut ? EFBIG : 0;
  if (!why) {
    // The size is only a guess: the file may grow or shrink meanwhile.
    bytes.reserve((size_t)std::min<uint64_t>((uint64_t)st.st_size, maxBytes));
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) { why = errno; break; }
      if (n == 0) break;
      // The limit is checked again on what really arrives. With maxBytes 100000 and two full reads
      // of 65536, the second would make 131072, so only 34464 bytes of it are kept. A file of
      // exactly maxBytes is not marked as cut, since its next read returns 0.
      if (bytes.size() + (size_t)n > maxBytes) {
        if (!cut) { why = EFBIG; break; }
        bytes.append(buf, maxBytes - bytes.size());
        *cut = TRUE;
        break;
      }
      bytes.append(buf, (size_t)n);
    }
  }
  close(fd);
  if (why) {
    bytes.clear();
    errno = why;
    return zkw::fail(ZkErrorFromErrno(why));
  }
  return TRUE;
}

std::string ZkOpenErrorText(int err) {
  return err == ZK_ENOTREGULAR ? std::string("not a regular file") : std::string(strerror(err));
}

// Looks at the path first for the rules on folders and read-only files, then opens by disposition,
// checks share modes on the opened file, and only then truncates and makes the handle. The
// security attributes and the template handle are ignored.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
  if (!lpFileName || !*lpFileName) { SetLastError(ERROR_PATH_NOT_FOUND); return INVALID_HANDLE_VALUE; }
  std::wstring name(lpFileName);
  if (hasWildcard(name.size() > 2 && name[1] == L':' ? name.substr(2) : name)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = ZkNativePath(name);
  bool rd = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  bool wr = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  bool del = access & (DELETE | GENERIC_ALL);
  // Every open goes through ZkOpenRegular: a FIFO or device named here is
  // refused without blocking, as Windows has no such files.
  int oflag = O_CLOEXEC | (rd && wr ? O_RDWR : wr ? O_WRONLY : rd ? O_RDONLY : O_PATH);
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  bool truncate = false;

  struct stat st;
  bool existed = stat(path.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    if (disposition == CREATE_NEW) { SetLastError(ERROR_FILE_EXISTS); return INVALID_HANDLE_VALUE; }
    // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS and without write access.
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || wr) { SetLastError(ERROR_ACCESS_DENIED); return INVALID_HANDLE_VALUE; }
    oflag = O_CLOEXEC | O_RDONLY | O_DIRECTORY;
  }
  // The read-only attribute holds for everyone, as on Windows.
  if (existed && !S_ISDIR(st.st_mode) && zkw::isReadOnlyMode(st.st_mode) &&
      (wr || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    // CREATE_NEW passes on, so that the exclusive open below reports "file exists" instead of
    // "access denied".
    if (disposition != CREATE_NEW) { SetLastError(ERROR_ACCESS_DENIED); return INVALID_HANDLE_VALUE; }
  }

  int fd = -1;
  bool created = false;
  switch (disposition) {
    case CREATE_NEW:
      // O_EXCL lets the system decide who made the file, so created is true only if this call did.
      // The undo on a share conflict and the listing notice below rely on that.
      fd = ZkOpenRegular(path, oflag | O_CREAT | O_EXCL, mode);
      if (fd < 0 && errno == EEXIST) { SetLastError(ERROR_FILE_EXISTS); return INVALID_HANDLE_VALUE; }
      created = fd >= 0;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      // O_PATH makes open() ignore O_CREAT, so a call without data access has to open for reading
      // to be able to create.
      if (oflag & O_PATH) oflag = (oflag & ~O_PATH) | O_RDONLY;
      // Creating exclusively first and opening plainly on EEXIST tells a new file from an old one.
      // An old one is not opened with O_TRUNC: its content must survive if the share check refuses
      // this open.
      fd = ZkOpenRegular(path, oflag | O_CREAT | O_EXCL, mode);
      if (fd >= 0) created = true;
      else if (errno == EEXIST) {
        fd = ZkOpenRegular(path, oflag);
        truncate = disposition == CREATE_ALWAYS;
      }
      break;
    case OPEN_EXISTING:
      fd = ZkOpenRegular(path, oflag);
      break;
    case TRUNCATE_EXISTING:
      if (!wr) { SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE; }
      fd = ZkOpenRegular(path, oflag);
      truncate = true;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (fd < 0) {
    if (errno == ZK_ENOTREGULAR || errno == EISDIR) { SetLastError(ERROR_ACCESS_DENIED); return INVALID_HANDLE_VALUE; }
    zkw::pathError(errno, path);
    return INVALID_HANDLE_VALUE;
  }
  // Asked again through the descriptor, since the earlier stat may be missing or describe another
  // file. The share entry needs the identity of what was opened.
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    ZkErrorFromErrno(e);
    return INVALID_HANDLE_VALUE;
  }
  // From here on the File object owns fd, and each early return closes it through the destructor.
  auto file = std::make_shared<File>();
  file->fd = fd;
  file->path = path;
  file->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  {
    OpenEntry me{st.st_dev, st.st_ino, rd, wr, del, share};
    // Check and insert happen under one lock; otherwise two threads could both find no conflict
    // and both register.
    std::lock_guard<std::mutex> lock(g_shareMutex);
    for (auto& e : openFiles()) {
      if (e.dev == me.dev && e.ino == me.ino && conflicts(e, me)) {
        // Without this the destructor would delete a file that another handle still holds.
        file->deleteOnClose = false;
        if (created) unlink(path.c_str());
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;  // file closes the descriptor
      }
    }
    file->entry = openFiles().insert(openFiles().end(), me);
    file->registered = true;
  }
  // Only now, with the open admitted, may old content go. If it fails, the destructor also takes
  // the share entry out.
  if (truncate && ftruncate(fd, 0) != 0) {
    ZkErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  if (created) zkw::listingChanged(path, true);
  HANDLE h = zkw::newHandle(file);
  // Set on success too: callers of CREATE_ALWAYS and OPEN_ALWAYS learn from ERROR_ALREADY_EXISTS
  // that the file was there before.
  SetLastError(!created && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : ERROR_SUCCESS);
  return h;
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                   DWORD flags, HANDLE tmpl) {
  if (!lpFileName) { SetLastError(ERROR_PATH_NOT_FOUND); return INVALID_HANDLE_VALUE; }
  std::wstring w = ZkFromAnsi(lpFileName);
  return CreateFileW(w.c_str(), access, share, sa, disposition, flags, tmpl);
}

// Works on every handle whose object implements read, not just on files. The count is zeroed
// before any check and filled in even when the read fails part way. Success with a count of 0 for
// a nonzero n is the end of the file. The OVERLAPPED argument is ignored: the call is synchronous
// and uses the current position.
BOOL ReadFile(HANDLE h, LPVOID buf, DWORD n, LPDWORD lpRead, LPOVERLAPPED) {
  if (lpRead) *lpRead = 0;
  auto obj = zkw::getObject(h);
  if (!obj) return zkw::fail(ERROR_INVALID_HANDLE);
  if (!buf && n) return zkw::fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  DWORD e = obj->read(buf, n, done);
  if (lpRead) *lpRead = done;
  if (e != ERROR_SUCCESS) return zkw::fail(e);
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD n, LPDWORD lpWritten, LPOVERLAPPED) {
  if (lpWritten) *lpWritten = 0;
  auto obj = zkw::getObject(h);
  if (!obj) return zkw::fail(ERROR_INVALID_HANDLE);
  // A null buffer is accepted only for a write of zero bytes.
  if (!buf && n) return zkw::fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  DWORD e = obj->write(buf, n, done);
  if (lpWritten) *lpWritten = done;
  if (e != ERROR_SUCCESS) return zkw::fail(e);
  return TRUE;
}

// Works out the absolute target before moving, so that a negative one gets its own error and
// leaves the position alone. From FILE_END in a file of 100 bytes, a distance of -120 gives -20
// and is refused. A target past the end is allowed and does not change the size.
static bool seekFile(HANDLE h, int64_t dist, DWORD method, int64_t& result) {
  auto f = zkw::getAs<File>(h);
  if (!f) return false;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) { SetLastError(ERROR_INVALID_PARAMETER); return false; }
  off_t base = 0;
  if (whence == SEEK_CUR) base = lseek(f->fd, 0, SEEK_CUR);
  else if (whence == SEEK_END) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) { ZkErrorFromErrno(errno); return false; }
    base = st.st_size;
  }
  if (base < 0) { ZkErrorFromErrno(errno); return false; }
  int64_t target = (int64_t)base + dist;
  if (target < 0) { SetLastError(ERROR_NEGATIVE_SEEK); return false; }
  off_t r = lseek(f->fd, (off_t)target, SEEK_SET);
  if (r < 0) { ZkErrorFromErrno(errno); return false; }
  result = r;
  return true;
}

DWORD SetFilePointer(HANDLE h, LONG lDist, PLONG lpDistHigh, DWORD method) {
  // The low half goes through uint32_t so that its top bit does not spread into the high half:
  // high 1 and low 0x10 give 0x100000010. Without a high half the distance is a signed 32-bit
  // number, so -1 steps back one byte.
  int64_t dist = lpDistHigh ? (int64_t)(((uint64_t)(uint32_t)*lpDistHigh << 32) | (uint32_t)lDist) : (int64_t)lDist;
  int64_t r = 0;
  if (!seekFile(h, dist, method, r)) return INVALID_SET_FILE_POINTER;
  if (lpDistHigh) *lpDistHigh = (LONG)(r >> 32);
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER; the cleared last error is
  // how a caller tells the two apart.
  SetLastError(ERROR_SUCCESS);
  return (DWORD)(r & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER dist, LARGE_INTEGER* lpNew, DWORD method) {
  int64_t r = 0;
  if (!seekFile(h, dist.QuadPart, method, r)) return FALSE;
  if (lpNew) lpNew->QuadPart = r;
  return TRUE;
}

static bool fileSize(HANDLE h, int64_t& size) {
  auto f = zkw::getAs<File>(h);
  if (!f) return false;
  struct stat st;
  if (fstat(f->fd, &st) != 0) { ZkErrorFromErrno(errno); return false; }
  size = st.st_size;
  return true;
}

DWORD GetFileSize(HANDLE h, LPDWORD lpHigh) {
  int64_t size = 0;
  if (!fileSize(h, size)) return INVALID_FILE_SIZE;
  if (lpHigh) *lpHigh = (DWORD)((uint64_t)size >> 32);
  // As with SetFilePointer, a size whose low half equals INVALID_FILE_SIZE is told from a failure
  // by this cleared error.
  SetLastError(ERROR_SUCCESS);
  return (DWORD)(size & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* lpSize) {
  int64_t size = 0;
  if (!lpSize) return zkw::fail(ERROR_INVALID_PARAMETER);
  if (!fileSize(h, size)) return FALSE;
  lpSize->QuadPart = size;
  return TRUE;
}

// Cuts or extends the file to the current position; an extended part reads as zeros. EBADF and
// EINVAL are what ftruncate gives for a descriptor not open for writing, hence access denied.
BOOL SetEndOfFile(HANDLE h) {
  auto f = zkw::getAs<File>(h);
  if (!f) return FALSE;
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) {
    return zkw::fail(errno == EBADF || errno == EINVAL ? ERROR_ACCESS_DENIED : ZkErrorFromErrno(errno));
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  auto f = zkw::getAs<File>(h);
  if (!f) return FALSE;
  // EINVAL and EROFS say that this kind of descriptor has nothing to sync, so they count as
  // success.
  if (fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) return zkw::fail(ZkErrorFromErrno(errno));
  return TRUE;
}

DWORD GetFileType(HANDLE h) {
  int fd = zkw::fdOf(h);
  if (fd < 0) {
    // A live handle that is not a File is reported as a pipe; only a handle with no object at all
    // is invalid.
    if (zkw::getObject(h)) return FILE_TYPE_PIPE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_DISK;
}

BOOL GetFileTime(HANDLE h, LPFILETIME c, LPFILETIME a, LPFILETIME w) {
  auto f = zkw::getAs<File>(h);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return zkw::fail(ZkErrorFromErrno(errno));
  // Each of the three pointers may be null. The 64-bit count is split into its low and high 32
  // bits.
  auto put = [](LPFILETIME ft, const timespec& ts) {
    if (!ft) return;
    uint64_t v = zkw::unixToFileTime(ts.tv_sec, ts.tv_nsec);
    ft->dwLowDateTime = (DWORD)v;
    ft->dwHighDateTime = (DWORD)(v >> 32);
  };
  put(c, st.st_mtim);  // no birth time here: the oldest we know
  put(a, st.st_atim);
  put(w, st.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE h, const FILETIME*, const FILETIME* a, const FILETIME* w) {
  auto f = zkw::getAs<File>(h);
  if (!f) return FALSE;
  timespec ts[2];
  auto get = [](const FILETIME* ft, timespec& out) {
    // A null or all-zero time means "leave as it is", which futimens knows as UTIME_OMIT. The
    // creation time argument is unnamed above and has no effect.
    if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0)) { out.tv_sec = 0; out.tv_nsec = UTIME_OMIT; return; }
    int64_t s, ns;
    zkw::fileTimeToUnix(((uint64_t)ft->dwHighDateTime << 32) | ft->dwLowDateTime, s, ns);
    out.tv_sec = (time_t)s;
    out.tv_nsec = (long)ns;
  };
  get(a, ts[0]);
  get(w, ts[1]);
  if (futimens(f->fd, ts) != 0) return zkw::fail(ZkErrorFromErrno(errno));
  return TRUE;
}

static BOOL lockRange(HANDLE h, DWORD offLo, DWORD offHi, DWORD lenLo, DWORD lenHi, short type) {
  auto f = zkw::getAs<File>(h);
  if (!f) return FALSE;
  struct flock fl;
  // Open-file-description locks demand l_pid 0, which this clearing provides.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)(((uint64_t)offHi << 32) | offLo);
  fl.l_len = (off_t)(((uint64_t)lenHi << 32) | lenLo);
  // These locks belong to the open file description, not to the process, so two separate opens
  // within this process do exclude each other. F_OFD_SETLK does not wait: a range held elsewhere
  // fails at once.
  if (fcntl(f->fd, F_OFD_SETLK, &fl) != 0) return zkw::fail(type == F_UNLCK ? 158 /* ERROR_NOT_LOCKED */ : ERROR_LOCK_VIOLATION);
  return TRUE;
}

BOOL LockFile(HANDLE h, DWORD offLo, DWORD offHi, DWORD lenLo, DWORD lenHi) {
  auto f = zkw::getAs<File>(h);
  if (!f) return FALSE;
  return lockRange(h, offLo, offHi, lenLo, lenHi, F_WRLCK);
}

BOOL UnlockFile(HANDLE h, DWORD offLo, DWORD offHi, DWORD lenLo, DWORD lenHi) {
  return lockRange(h, offLo, offHi, lenLo, lenHi, F_UNLCK);
}
