// Saving whole files safely: the new content goes to a temporary file in the
// same folder, reaches the disk, and only then replaces the old file.
//
// Temporaries are named ".<name>~zksave.<16 hex>" and held under an flock for
// the whole save, so the next save of the same target can tell a temporary of
// a killed save (lock free) from one still being written (lock held).
//
// Settings written often may instead be saved "flush later": renamed into
// place at once (readers still see old or new, never part) while a settling
// thread flushes the file and the folder shortly after; pending flushes are
// done before the program exits.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>
#include "files_internal.h"
#include "internal.h"

namespace {
std::atomic<int> g_failNext{0};

const char kTempMark[] = "~zksave.";
const size_t kTagLen = 16;
const size_t kNameKept = 200;  // room for the mark within NAME_MAX

std::string randomTag() {
  static thread_local std::mt19937_64 rng(std::random_device{}() ^ ((uint64_t)getpid() << 32));
  char buf[kTagLen + 1];
  snprintf(buf, sizeof buf, "%016llx", (unsigned long long)rng());
  return buf;
}

void splitPath(const std::string& path, std::string& dir, std::string& base) {
  size_t slash = path.rfind('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string tempPrefix(const std::string& base) { return "." + base.substr(0, kNameKept) + kTempMark; }
std::string joinPath(const std::string& dir, const std::string& name) {
  return (dir == "/" ? "" : dir) + "/" + name;
}

bool syncFolder(const std::string& dir) {
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  bool ok = fsync(dfd) == 0;
  close(dfd);
  return ok;
}

// --- The settling thread -------------------------------------------------------
// Work a save leaves for after it has returned: the flush of a file already
// renamed into place, the flush of its folder.
struct Settle {
  int fd = -1;       // the saved file, owned; -1 for none
  std::string path;  // the target, for messages
  std::string dir;   // the folder to flush after the files
  int release = -1;  // a replaced file held open, let go last (owned)
};

std::atomic<int> g_flushFailures{0};

void reportFlushFailure(const std::string& what, int err) {
  g_flushFailures.fetch_add(1);
  std::fprintf(stderr, "zkwin: could not flush \"%s\" to the disk: %s\n", what.c_str(), std::strerror(err));
}

// Files first, then their folders (a folder flushed first could make the new
// name durable before its content). A file replaced again meanwhile is named
// nowhere any more and needs no flush: nothing will ever read it.
void runSettles(std::deque<Settle>& batch) {
  std::vector<std::string> dirs;
  for (Settle& s : batch) {
    if (s.fd >= 0) {
      struct stat st;
      if (!(fstat(s.fd, &st) == 0 && st.st_nlink == 0) && fsync(s.fd) != 0) reportFlushFailure(s.path, errno);
      close(s.fd);
      s.fd = -1;
    }
    if (!s.dir.empty() && std::find(dirs.begin(), dirs.end(), s.dir) == dirs.end()) dirs.push_back(s.dir);
  }
  for (const std::string& d : dirs)
    if (!syncFolder(d) && errno != ENOENT) reportFlushFailure(d, errno);  // a folder removed holds nothing to keep
  for (Settle& s : batch)
    if (s.release >= 0) {
      close(s.release);
      s.release = -1;
    }
}

class Settler {
 public:
  static Settler& get() {
    static Settler* s = new Settler;  // never destroyed: exit joins its thread
    return *s;
  }
  // Hands the work to the thread; done at once here when the thread has
  // stopped (a save made during the program's teardown).
  void post(Settle s) {
    std::unique_lock<std::mutex> lock(m_);
    if (!stopped_ && owner_ != getpid()) start();
    if (stopped_) {
      lock.unlock();
      std::deque<Settle> one{std::move(s)};
      runSettles(one);
      return;
    }
    queue_.push_back(std::move(s));
    wake_.notify_one();
  }
  // Waits until everything posted so far is done.
  void drain() {
    std::unique_lock<std::mutex> lock(m_);
    const uint64_t want = posted_ + queue_.size();
    if (owner_ != getpid()) return;
    hurry_ = true;
    wake_.notify_one();
    idle_.wait(lock, [&] { return done_ >= want || stopped_; });
  }

 private:
  void start() {
    // First use, or first use in a forked child: a child has the queue but
    // not the thread; its copies of the parent's files are the parent's to
    // flush.
    for (Settle& s : queue_)
      if (s.fd >= 0) close(s.fd);
    queue_.clear();
    done_ = posted_ = 0;
    if (thread_) {
      // A forked child's copies of the conditions still count the parent
      // thread as their waiter: signalling them would wait for it forever.
      new (&wake_) std::condition_variable();
      new (&idle_) std::condition_variable();
    }
    owner_ = getpid();
    try {
      thread_ = new std::thread([this] { run(); });
    } catch (const std::system_error&) {
      stopped_ = true;  // no thread to be had: saves flush themselves
      return;
    }
    if (!registered_) {
      registered_ = true;
      std::atexit([] { get().finish(); });
    }
  }
  void run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;  // stopping with nothing left
      // Let quick successive saves gather, so a file replaced at once is
      // not flushed for nothing.
      wake_.wait_for(lock, std::chrono::milliseconds(30), [&] { return stopping_ || hurry_; });
      hurry_ = false;
      std::deque<Settle> batch;
      batch.swap(queue_);
      posted_ += batch.size();
      lock.unlock();
      runSettles(batch);
      lock.lock();
      done_ += batch.size();
      idle_.notify_all();
    }
  }
  // At exit: what is pending is done now; later saves flush themselves.
  void finish() {
    std::unique_lock<std::mutex> lock(m_);
    if (!thread_ || owner_ != getpid() || stopped_) return;
    stopping_ = true;
    wake_.notify_one();
    lock.unlock();
    thread_->join();
    lock.lock();
    stopped_ = true;
    idle_.notify_all();
  }

  std::mutex m_;
  std::condition_variable wake_, idle_;
  std::deque<Settle> queue_;
  uint64_t posted_ = 0, done_ = 0;  // taken by the thread / finished
  bool hurry_ = false, stopping_ = false, stopped_ = false, registered_ = false;
  pid_t owner_ = 0;
  std::thread* thread_ = nullptr;  // a forked child's copy is never joined
};

// Follows a chain of symbolic links (a dangling one included) to the file
// that should be written.
bool resolveLinks(std::string& path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return false;
    std::string to(buf, (size_t)n);
    if (to.empty()) return false;
    if (to[0] != '/') {
      std::string dir, base;
      splitPath(path, dir, base);
      to = joinPath(dir, to);
    }
    path = to;
  }
  errno = ELOOP;
  return false;
}

// Removes temporaries of killed saves of `base` in `dir`.
void removeStaleTemps(const std::string& dir, const std::string& base) {
  const std::string prefix = tempPrefix(base);
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() != prefix.size() + kTagLen || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) continue;
    stale.push_back(name);
  }
  closedir(d);
  for (const std::string& name : stale) {
    std::string p = joinPath(dir, name);
    int fd = open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat a, b;
    // Lock taken: nobody is writing it any more. The name must still be the
    // file we locked (a save checks the same after taking its lock).
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &a) == 0 && S_ISREG(a.st_mode) &&
        lstat(p.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      unlink(p.c_str());
    close(fd);
  }
}

// A fresh temporary beside `base` in `dir`, created exclusively and locked.
int createTemp(const std::string& dir, const std::string& base, mode_t mode, std::string& tmp) {
  const std::string prefix = tempPrefix(base);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = joinPath(dir, prefix + randomTag());
    int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat a, b;
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &a) == 0 && lstat(tmp.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
      return fd;
    close(fd);  // another save took it for a stale one and removed it
  }
  errno = EEXIST;
  return -1;
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

// A large file about to be replaced by a rename is held open first, so the
// rename only drops its name: freeing a large file's blocks can take as long
// as writing them (a disk that discards freed blocks), and the settling thread
// does it when it lets go, after the save has returned. Nothing is left under
// any name, not even when the process is killed. Small files are freed at once.
// Returns the descriptor, -1 for none.
const off_t kHoldFrom = 1 << 20;
int holdOld(const std::string& old) {
  struct stat st;
  // Another name (a backup made by link) keeps it anyway.
  if (lstat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size < kHoldFrom) return -1;
  return open(old.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}
// After the rename: the old file is let go later, or now when the rename failed.
void releaseOld(int fd, bool replaced) {
  if (fd < 0) return;
  if (!replaced) {
    close(fd);
    return;
  }
  Settle s;
  s.release = fd;
  Settler::get().post(std::move(s));
}

// Keeps the current `target` under `backup`: a hard link when possible, else a
// copy; either is made under a temporary name and renamed, so an older backup
// is replaced in one step.
bool makeBackup(const std::string& target, const struct stat& st, const std::string& backupIn) {
  std::string backup = backupIn;
  if (!resolveLinks(backup)) return false;
  struct stat bs;
  if (stat(backup.c_str(), &bs) == 0) {
    if (bs.st_dev == st.st_dev && bs.st_ino == st.st_ino) return true;  // the target itself
    if (!S_ISREG(bs.st_mode)) {
      errno = EISDIR;
      return false;
    }
  }
  std::string dir, base;
  splitPath(backup, dir, base);
  removeStaleTemps(dir, base);
  std::string tmp;
  int fd = createTemp(dir, base, 0600, tmp);
  if (fd < 0) return false;
  bool ok = false;
  // A link needs the name free: swap the empty temporary for the link while
  // still holding its lock through fd (nobody else uses that name).
  if (unlink(tmp.c_str()) == 0 && link(target.c_str(), tmp.c_str()) == 0) {
    ok = true;
  } else {
    // No links here (other file system, FAT …): copy the old bytes.
    close(fd);
    fd = createTemp(dir, base, 0600, tmp);
    if (fd < 0) return false;
    int in = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ok = in >= 0;
    char buf[65536];
    while (ok) {
      ssize_t r = read(in, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        ok = r == 0;
        break;
      }
      ok = writeAll(fd, buf, (size_t)r);
    }
    if (in >= 0) close(in);
    if (ok) {
      timespec ts[2] = {st.st_atim, st.st_mtim};
      futimens(fd, ts);
      fchmod(fd, st.st_mode & 07777);
      ok = fsync(fd) == 0;
    }
  }
  int err = errno;
  if (ok) {
    int old = holdOld(backup);  // the older backup is what this rename frees
    if (rename(tmp.c_str(), backup.c_str()) != 0) {
      err = errno;
      ok = false;
    }
    releaseOld(old, ok);
  }
  if (!ok) unlink(tmp.c_str());
  close(fd);
  if (ok) syncFolder(dir);
  errno = err;
  return ok;
}

struct TempGuard {
  std::string path;
  int fd = -1;
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~TempGuard() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!path.empty()) unlink(path.c_str());
    if (fd >= 0) close(fd);  // the lock goes last
  }
};

BOOL failWith(DWORD code) {
  SetLastError(code);
  return FALSE;
}

BOOL saveNative(const std::string& pathIn, const ZkSaveWriter& write, const std::string& backup, mode_t newMode,
               bool exactMode, bool flushLater = false) {
  if (pathIn.empty()) return failWith(ERROR_PATH_NOT_FOUND);
  std::string path = pathIn;
  if (!resolveLinks(path)) return failWith(ZkErrorFromErrno(errno));
  std::string dir, base;
  splitPath(path, dir, base);
  if (base.empty() || base == "." || base == "..") return failWith(ERROR_ACCESS_DENIED);
  struct stat st;
  const bool existed = stat(path.c_str(), &st) == 0;
  if (existed && (!S_ISREG(st.st_mode) || zkw::isReadOnlyMode(st.st_mode))) return failWith(ERROR_ACCESS_DENIED);
  if (existed && zkw::openForDeleteConflicts(path)) return failWith(ERROR_SHARING_VIOLATION);

  removeStaleTemps(dir, base);
  TempGuard temp;
  std::string tmpPath;
  temp.fd = createTemp(dir, base, existed || exactMode ? 0600 : newMode, tmpPath);
  if (temp.fd < 0) return failWith(zkw::pathError(errno, path));
  temp.path = tmpPath;
  temp.handle = zkw::handleOfFd(temp.fd, tmpPath);
  if (temp.handle == INVALID_HANDLE_VALUE) return FALSE;

  SetLastError(ERROR_SUCCESS);
  if (!write(temp.handle)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  CloseHandle(temp.handle);
  temp.handle = INVALID_HANDLE_VALUE;
  if (exactMode) {
    if (fchmod(temp.fd, newMode & 07777) != 0) return failWith(ZkErrorFromErrno(errno));
  } else if (existed) {
    if (fchmod(temp.fd, st.st_mode & 07777) != 0) return failWith(ZkErrorFromErrno(errno));
    struct stat now;
    if (fstat(temp.fd, &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        fchown(temp.fd, st.st_uid, st.st_gid) == 0)
      fchmod(temp.fd, st.st_mode & 07777);  // chown clears set-id bits
  }
  if (!flushLater && fsync(temp.fd) != 0) return failWith(ZkErrorFromErrno(errno));

  int fail = g_failNext.load();
  while (fail > 0 && !g_failNext.compare_exchange_weak(fail, fail - 1)) {}
  if (fail > 0) return failWith(ERROR_WRITE_FAULT);

  if (existed && !backup.empty() && !makeBackup(path, st, backup)) return failWith(zkw::pathError(errno, backup));
  const int old = existed ? holdOld(path) : -1;
  const bool replaced = rename(tmpPath.c_str(), path.c_str()) == 0;
  const int renameErr = errno;
  releaseOld(old, replaced);
  if (!replaced) return failWith(zkw::pathError(renameErr, path));
  temp.path.clear();
  if (flushLater) {
    flock(temp.fd, LOCK_UN);  // it is the target now, not a temporary
    Settle s;
    s.fd = temp.fd;
    temp.fd = -1;
    s.path = path;
    s.dir = dir;
    Settler::get().post(std::move(s));
  } else {
    syncFolder(dir);
  }
  return TRUE;
}

BOOL writeBytes(HANDLE h, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : (DWORD)size;
    DWORD done = 0;
    if (!WriteFile(h, p, chunk, &done, nullptr) || done != chunk) return FALSE;
    p += chunk;
    size -= chunk;
  }
  return TRUE;
}
ZkSaveWriter bytesWriter(const void* data, size_t size) {
  return [data, size](HANDLE h) { return writeBytes(h, data, size) != FALSE; };
}

// A wide path to the native file a save writes (an existing name as it
// stands, else the name looked up without case).
std::string saveTarget(const std::wstring& path) {
  std::string target = ZkNativePath(path);
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) target = zkw::nativeTarget(path);
  return target;
}
}  // namespace

void ZkFailNextSaves(int count) { g_failNext.store(count); }

namespace {
// Runs work(0 … n-1) on up to 16 threads (the caller one of them); a thread
// that cannot start leaves its share to the others.
template <class F>
void inParallel(size_t n, const F& work) {
  std::atomic<size_t> next{0};
  auto drain = [&] {
    for (size_t i; (i = next.fetch_add(1)) < n;) work(i);
  };
  std::vector<std::thread> helpers;
  const size_t wanted = std::min<size_t>(n, 16);
  for (size_t t = 1; t < wanted; t++) {
    try {
      helpers.emplace_back(drain);
    } catch (...) {
      break;
    }
  }
  drain();
  for (std::thread& h : helpers) h.join();
}
}  // namespace

BOOL ZkSyncFiles(const std::vector<std::wstring>& paths, const std::wstring& root) {
  std::vector<int> fds;
  std::vector<std::string> folders;
  std::string top = root.empty() ? std::string() : ZkNativePath(root);
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  auto addFolder = [&](const std::string& dir) {
    if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(dir);
  };
  bool ok = true;
  for (const std::wstring& path : paths) {
    const std::string native = ZkNativePath(path);
    int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not hold the sync
    if (fd < 0) {
      ok = false;
      continue;
    }
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    fds.push_back(fd);
    std::string dir, base;
    splitPath(native, dir, base);
    addFolder(dir);
    // The folders made on the way hold the file's name too.
    if (!top.empty() && dir.size() > top.size() && dir.compare(0, top.size(), top) == 0 && dir[top.size()] == '/') {
      std::string up = dir;
      while (up.size() > top.size()) {
        std::string parent, name;
        splitPath(up, parent, name);
        if (parent == up) break;
        addFolder(parent);
        up = parent;
      }
    }
  }
  // The flushes wait on the disk, not the processor: issued together, the
  // file system commits them in a few shared journal writes instead of one
  // each, also on a single core.
  std::atomic<bool> synced{true};
  inParallel(fds.size(), [&](size_t i) {
    if (fsync(fds[i]) != 0) synced = false;
    close(fds[i]);
  });
  inParallel(folders.size(), [&](size_t i) {
    if (!syncFolder(folders[i])) synced = false;
  });
  if (!synced) ok = false;
  if (!ok) SetLastError(ERROR_WRITE_FAULT);
  return ok ? TRUE : FALSE;
}

void ZkStartWriteBack(HANDLE file) {
  int fd = zkw::fdOf(file);
  if (fd >= 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

BOOL ZkSaveNativeFile(const std::string& path, const ZkSaveWriter& write, const std::string& backup,
                      unsigned newMode) {
  return saveNative(path, write, backup, (mode_t)newMode, false);
}

BOOL ZkSaveFileWith(const std::wstring& path, const ZkSaveWriter& write, const std::wstring& backup) {
  if (path.empty()) return failWith(ERROR_PATH_NOT_FOUND);
  return saveNative(saveTarget(path), write, backup.empty() ? std::string() : saveTarget(backup), 0666, false);
}

BOOL ZkSaveFile(const std::wstring& path, const void* data, size_t size, const std::wstring& backup) {
  return ZkSaveFileWith(path, bytesWriter(data, size), backup);
}

BOOL ZkSaveNativeFileFlushLater(const std::string& path, const ZkSaveWriter& write, unsigned newMode) {
  return saveNative(path, write, "", (mode_t)newMode, false, true);
}

BOOL ZkSaveFileFlushLater(const std::wstring& path, const void* data, size_t size) {
  if (path.empty()) return failWith(ERROR_PATH_NOT_FOUND);
  return saveNative(saveTarget(path), bytesWriter(data, size), "", 0666, false, true);
}

BOOL ZkFlushPendingSaves() {
  Settler::get().drain();
  if (g_flushFailures.exchange(0) > 0) return failWith(ERROR_WRITE_FAULT);
  return TRUE;
}

namespace zkw {
bool atomicWriteLater(const std::string& path, const std::string& data, mode_t mode) {
  return saveNative(path, bytesWriter(data.data(), data.size()), "", mode, false, true) != FALSE;
}

bool atomicWrite(const std::string& path, const std::string& data, mode_t mode) {
  return saveNative(path, bytesWriter(data.data(), data.size()), "", mode, false) != FALSE;
}

BOOL saveFile(const std::string& path, const ZkSaveWriter& write, const std::string& backup, mode_t mode,
              bool exactMode) {
  return saveNative(path, write, backup, mode, exactMode);
}
}  // namespace zkw
