// Saving whole files safely: the new content goes to a temporary file in the
// same folder, reaches the disk, and only then replaces the old file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include "internal.h"

namespace {
std::atomic<int> g_failNext{0};

std::string randomTag() {
  static thread_local std::mt19937_64 rng(std::random_device{}() ^ (uint64_t)getpid());
  char buf[17];
  snprintf(buf, sizeof buf, "%016llx", (unsigned long long)rng());
  return buf;
}
}  // namespace

void ZkFailNextSaves(int count) { g_failNext.store(count); }

namespace zkw {
bool atomicWrite(const std::string& pathIn, const std::string& data, mode_t mode) {
  // Write where a symbolic link points, so the link stays a link.
  std::string path = pathIn;
  char real[PATH_MAX];
  struct stat lst;
  if (lstat(pathIn.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) && realpath(pathIn.c_str(), real)) path = real;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tmp = (dir == "/" ? "" : dir) + "/." + base + "." + randomTag() + ".tmp";
  struct stat st;
  bool existed = stat(path.c_str(), &st) == 0;
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : mode);
  if (fd < 0) { pathError(errno, path); return false; }
  size_t off = 0;
  while (off < data.size()) {
    ssize_t w = write(fd, data.data() + off, data.size() - off);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      int e = errno;
      close(fd);
      unlink(tmp.c_str());
      ZkErrorFromErrno(e);
      return false;
    }
    off += (size_t)w;
  }
  if (existed) fchmod(fd, st.st_mode & 07777);
  if (fsync(fd) != 0 || close(fd) != 0) {
    int e = errno;
    unlink(tmp.c_str());
    ZkErrorFromErrno(e);
    return false;
  }
  int fail = g_failNext.load();
  while (fail > 0 && !g_failNext.compare_exchange_weak(fail, fail - 1)) {}
  if (fail > 0) {
    unlink(tmp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    unlink(tmp.c_str());
    ZkErrorFromErrno(e);
    return false;
  }
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) { fsync(dfd); close(dfd); }
  return true;
}
}  // namespace zkw
