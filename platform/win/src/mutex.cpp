// Mutexes. Within the process a mutex is a recursive lock owned by a thread.
// A named one is also a pair of lock files in the user's runtime folder
// (<dir>/mutex/<name> and <name>.own):
//  - every process with a handle holds a shared flock on <name>, so the name
//    "exists" exactly while some living process has it open (the kernel drops
//    the locks of a process that dies);
//  - the owning process holds an exclusive flock on <name>.own.
// Creating checks and registers under an exclusive flock on <dir>/mutex/.guard
// so two processes cannot both believe they made the name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include "internal.h"

namespace {

struct Core {
  std::mutex m;
  std::condition_variable cv;
  std::thread::id owner;
  bool claimed = false;
  int count = 0;
  std::wstring name;
  int presenceFd = -1;
  int ownerFd = -1;
  ~Core() {
    if (ownerFd >= 0) close(ownerFd);
    if (presenceFd >= 0) close(presenceFd);
  }
};

std::mutex g_namesMutex;
std::map<std::wstring, std::weak_ptr<Core>>& names() {
  static auto* m = new std::map<std::wstring, std::weak_ptr<Core>>();
  return *m;
}

struct MutexHandle : zkw::Object {
  std::shared_ptr<Core> core;
  ~MutexHandle() override {
    // A thread that still owns the mutex through this last handle lets it go.
    if (core && core.use_count() == 1) {
      std::lock_guard<std::mutex> lock(core->m);
      if (core->claimed && core->ownerFd >= 0) flock(core->ownerFd, LOCK_UN);
    }
  }
  DWORD wait(DWORD ms) override;
};

std::wstring canonicalName(const std::wstring& n) {
  for (const wchar_t* p : {L"Global\\", L"Local\\"}) {
    size_t len = wcslen(p);
    if (n.size() >= len && n.compare(0, len, p) == 0) return n.substr(len);
  }
  return n;
}

std::string fileName(const std::wstring& name) {
  std::string raw = zkw::encodeNative(name), out;
  for (unsigned char c : raw) {
    if (c < 0x21 || c == '/' || c == '%' || c == 0x7F) {
      char b[4];
      snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    } else {
      out.push_back((char)c);
    }
  }
  if (out.size() > 200) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : raw) { h ^= c; h *= 1099511628211ULL; }
    char b[20];
    snprintf(b, sizeof b, "%016llx", (unsigned long long)h);
    out = out.substr(0, 180) + "~" + b;
  }
  if (out[0] == '.') out = "%2E" + out.substr(1);
  return out;
}

std::string mutexDir() {
  std::string base = zkw::runtimeDir();
  if (base.empty()) return std::string();
  std::string d = base + "/mutex";
  if (mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return d;
}

// Opens the presence and owner files; `mustExist` asks only whether someone
// holds the name. Returns false with the error set.
bool attach(Core& c, const std::wstring& name, bool mustExist, bool& existed) {
  std::string dir = mutexDir();
  if (dir.empty()) { SetLastError(ERROR_ACCESS_DENIED); return false; }
  std::string base = dir + "/" + fileName(name);
  int guard = open((dir + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (guard < 0) { ZkErrorFromErrno(errno); return false; }
  while (flock(guard, LOCK_EX) != 0 && errno == EINTR) {}
  bool ok = false;
  int fd = open(base.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      existed = false;  // nobody holds it
    } else {
      existed = true;
    }
    if (mustExist && !existed) {
      close(fd);
      SetLastError(ERROR_FILE_NOT_FOUND);
    } else if (flock(fd, LOCK_SH) == 0) {  // under the guard, so the change of lock is safe
      int own = open((base + ".own").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (own >= 0) {
        c.presenceFd = fd;
        c.ownerFd = own;
        ok = true;
      } else {
        ZkErrorFromErrno(errno);
        close(fd);
      }
    } else {
      ZkErrorFromErrno(errno);
      close(fd);
    }
  } else {
    ZkErrorFromErrno(errno);
  }
  flock(guard, LOCK_UN);
  close(guard);
  return ok;
}

DWORD acquire(Core& c, DWORD ms) {
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  std::unique_lock<std::mutex> lock(c.m);
  auto me = std::this_thread::get_id();
  if (c.claimed && c.owner == me) {
    ++c.count;
    return WAIT_OBJECT_0;
  }
  auto free = [&] { return !c.claimed; };
  if (ms == INFINITE) c.cv.wait(lock, free);
  else if (!c.cv.wait_until(lock, deadline, free)) return WAIT_TIMEOUT;
  c.claimed = true;
  c.owner = me;
  c.count = 0;
  if (c.ownerFd >= 0) {
    int fd = c.ownerFd;
    lock.unlock();
    bool got = false;
    if (ms == INFINITE) {
      while (!(got = flock(fd, LOCK_EX) == 0) && errno == EINTR) {}
    } else {
      for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) { got = true; break; }
        if (clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    lock.lock();
    if (!got) {
      c.claimed = false;
      c.cv.notify_one();
      return WAIT_TIMEOUT;
    }
  }
  c.count = 1;
  return WAIT_OBJECT_0;
}

DWORD MutexHandle::wait(DWORD ms) { return acquire(*core, ms); }

HANDLE makeHandle(std::shared_ptr<Core> core) {
  auto h = std::make_shared<MutexHandle>();
  h->core = std::move(core);
  return zkw::newHandle(h);
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR lpName) {
  if (!lpName || !*lpName) {
    auto core = std::make_shared<Core>();
    HANDLE h = makeHandle(core);
    if (initialOwner) acquire(*core, INFINITE);
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  std::wstring name = canonicalName(lpName);
  std::shared_ptr<Core> core;
  bool existed = false;
  {
    std::lock_guard<std::mutex> lock(g_namesMutex);
    core = names()[name].lock();
    if (core) {
      existed = true;
    } else {
      core = std::make_shared<Core>();
      core->name = name;
      if (!attach(*core, name, false, existed)) return nullptr;
      names()[name] = core;
    }
  }
  HANDLE h = makeHandle(core);
  if (initialOwner && !existed) acquire(*core, INFINITE);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR lpName) {
  if (!lpName || !*lpName) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  std::wstring name = canonicalName(lpName);
  std::shared_ptr<Core> core;
  {
    std::lock_guard<std::mutex> lock(g_namesMutex);
    core = names()[name].lock();
    if (!core) {
      core = std::make_shared<Core>();
      core->name = name;
      bool existed = false;
      if (!attach(*core, name, true, existed)) return nullptr;
      names()[name] = core;
    }
  }
  SetLastError(ERROR_SUCCESS);
  return makeHandle(core);
}

BOOL ReleaseMutex(HANDLE h) {
  auto mh = zkw::getAs<MutexHandle>(h);
  if (!mh) return FALSE;
  Core& c = *mh->core;
  std::lock_guard<std::mutex> lock(c.m);
  if (!c.claimed || c.owner != std::this_thread::get_id() || c.count == 0) return zkw::fail(ERROR_NOT_OWNER);
  if (--c.count == 0) {
    if (c.ownerFd >= 0) flock(c.ownerFd, LOCK_UN);
    c.claimed = false;
    c.cv.notify_one();
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  auto obj = zkw::getObject(h);
  if (!obj) { SetLastError(ERROR_INVALID_HANDLE); return WAIT_FAILED; }
  return obj->wait(ms);
}
