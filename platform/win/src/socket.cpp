// Private sockets of one user and the listener that serves dispatch calls on them.
#include "zksocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "internal.h"
#include "winbase.h"

namespace {
// A connection that sends nothing this long (holding no object but the root)
// is closed.
const int kDefaultIdleMs = 30000;
// Places for connections holding no object but the root; a newcomer takes
// the place of the quietest of them. Connections that hold objects have
// places of their own, so however many a client keeps, a newcomer (the
// desktop handing a drawing over) still gets in, up to kMaxAll in all.
const size_t kMaxConns = 64;
const size_t kMaxAll = 192;
// A connection is closed for a newcomer only after it has been quiet this
// long: a client that has just connected is about to send its call.
const int kQuietBeforeClosingMs = 500;
// A newcomer waits in the listen queue at most this long for a place to
// free (connections kept busy by their clients may never give one up); then
// it is taken beyond the 64, or refused when every place is taken.
const int kQueueWaitMs = 1000;
// Newcomers beyond every place get a refusal as the answer to their call;
// at most this many wait for it at once, each at most kRefusalWaitMs.
const size_t kMaxRefusing = 64;
const int kRefusalWaitMs = 2000;
// RPC_E_SERVERCALL_RETRYLATER: the server is busy, the call may be made again later.
const HRESULT kRetryLater = static_cast<HRESULT>(0x8001010AL);
// How long a connect waits while the listener's queue is full.
const int kConnectWaitMs = 10000;

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A folder of this user that nobody else may enter.
bool PrivateFolder(const std::string& dir) {
  struct stat st;
  return !dir.empty() && dir[0] == '/' && lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool SocketAddress(const std::string& path, sockaddr_un& addr) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a listener is at the address: one whose queue is full (busy
// serving others) is there as much as one that takes the connection.
bool Answering(const sockaddr_un& addr) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int rc;
  do rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
  while (rc != 0 && errno == EINTR);
  const bool there = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
  close(fd);
  return there;
}

}  // namespace

std::string ZkPrivateSocketPath(const std::string& name) {
  const char* run = getenv("XDG_RUNTIME_DIR");
  std::string dir;
  if (run && PrivateFolder(run)) {
    dir = run;
  } else {
    wchar_t buf[4096];
    DWORD n = GetTempPathW(4096, buf);
    if (n == 0 || n >= 4096) return std::string();
    dir = ZkNativePath(std::wstring(buf, n));
    if (!PrivateFolder(dir)) return std::string();
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/" + name;
}

int ZkPeerIsUser(int fd, uid_t uid) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return 0;
  return cred.uid == uid ? 1 : 0;
}

int ZkConnectPrivate(const std::string& path, std::wstring& why) {
  sockaddr_un addr;
  if (!SocketAddress(path, addr)) {
    why = L"No usable socket path.";
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    why = L"Cannot make a socket: " + ZkFromUtf8(strerror(errno));
    return -1;
  }
  // Without blocking: a listener whose queue stays full (stopped, stuck) is
  // given up after a while instead of holding the caller for good.
  const long long end = NowMs() + kConnectWaitMs;
  for (;;) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN && NowMs() < end) {
      usleep(5000);
      continue;
    }
    why = errno == EAGAIN ? L"Nobody takes the connection at " + ZkFromUtf8(path) + L"."
                          : L"Nothing answers at " + ZkFromUtf8(path) + L".";
    close(fd);
    return -1;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    why = L"Cannot use the socket: " + ZkFromUtf8(strerror(errno));
    close(fd);
    return -1;
  }
  // Only a server of our own user is talked to.
  if (!ZkPeerIsUser(fd, getuid())) {
    why = L"The program at " + ZkFromUtf8(path) + L" runs as another user; not talking to it.";
    close(fd);
    return -1;
  }
  return fd;
}

HRESULT ZkConnectPrivateDispatch(const std::string& path, IDispatch** ppRoot, std::wstring* why, int replyWaitMs) {
  if (!ppRoot) return E_POINTER;
  *ppRoot = nullptr;
  std::wstring err;
  int fd = ZkConnectPrivate(path, err);
  if (fd < 0) {
    if (why) *why = err;
    return MK_E_UNAVAILABLE;
  }
  return ZkConnectDispatch(fd, ppRoot, replyWaitMs, [path]() {
    std::wstring ignored;
    return ZkConnectPrivate(path, ignored);
  });
}

// --- listener ---------------------------------------------------------------------------------

struct ZkWireListener::Impl {
  struct Conn {
    int fd;
    std::string in;
    long long last;  // when it last sent something (or was accepted)
    std::unique_ptr<ZkDispatchServer> server;
    bool Holding() const { return server->References() > 1; }
  };
  // A newcomer beyond every place: its call is read and answered with the
  // reason, then it is closed (closing it unread would break its pipe).
  struct Refused {
    int fd;
    std::string in;
    long long until;
  };
  int listenFd = -1;
  std::string path;
  ino_t ino = 0;  // the socket file we made (removed only if it is still ours)
  int homeLock = -1;  // held while listening in a folder of this process alone
  IDispatch* root = nullptr;
  std::vector<Conn> conns;
  std::vector<Refused> refused;
  int idleMs = kDefaultIdleMs;
  long long acceptPausedUntil = 0;  // out of descriptors: the queue waits a moment
  long long queuedSince = 0;        // since when a newcomer waits in the listen queue (0: none)

  void CloseConn(size_t i) {
    close(conns[i].fd);
    conns.erase(conns.begin() + static_cast<long>(i));
  }

  static bool Unread(int fd) {
    int pending = 0;
    return ioctl(fd, FIONREAD, &pending) != 0 || pending > 0;
  }

  // The connection to close for a new client: the quietest holding no object
  // but the root, with nothing of a call received and quiet for a moment at
  // least (its client connects again at its next call). -1: none.
  long Evictable(long long now) const {
    long best = -1;
    for (size_t i = 0; i < conns.size(); ++i) {
      const Conn& c = conns[i];
      if (!c.in.empty() || c.Holding() || now - c.last < kQuietBeforeClosingMs || Unread(c.fd)) continue;
      if (best < 0 || c.last < conns[static_cast<size_t>(best)].last) best = static_cast<long>(i);
    }
    return best;
  }

  enum Admission { kTake, kWait, kRefuse };
  // What a newcomer gets now: a place (after closing the connection named by
  // evict, when >= 0), a wait in the listen queue until a place frees (at
  // most until wakeAt, 0: when a connection answers), or a refusal.
  Admission Admit(long long now, long& evict, long long& wakeAt) const {
    evict = -1;
    wakeAt = 0;
    size_t quiet = 0;
    for (const Conn& c : conns)
      if (!c.Holding()) ++quiet;
    if (quiet < kMaxConns && conns.size() < kMaxAll) return kTake;
    evict = Evictable(now);
    if (evict >= 0) return kTake;
    // A place frees soon when a connection without objects and without half
    // a call falls quiet long enough, or its call is served now.
    bool soon = false;
    for (const Conn& c : conns) {
      if (!c.in.empty() || c.Holding()) continue;
      soon = true;
      if (!Unread(c.fd) && (wakeAt == 0 || c.last + kQuietBeforeClosingMs < wakeAt)) wakeAt = c.last + kQuietBeforeClosingMs;
    }
    if (!soon) return kRefuse;
    if (queuedSince > 0 && now - queuedSince >= kQueueWaitMs) return conns.size() < kMaxAll ? kTake : kRefuse;
    return kWait;
  }

  // Notes whether newcomers wait in the listen queue while no place is had.
  void WatchQueue(long long now) {
    pollfd p{listenFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) queuedSince = 0;
    else if (queuedSince == 0) queuedSince = now;
  }

  void AcceptAll() {
    for (;;) {
      const long long now = NowMs();
      if (now < acceptPausedUntil) return;
      long evict = -1;
      long long wakeAt = 0;
      const Admission a = Admit(now, evict, wakeAt);
      if (a == kWait || (a == kRefuse && refused.size() >= kMaxRefusing)) return;
      int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) queuedSince = 0;  // the queue is empty
        // Out of descriptors: the queue waits instead of waking the poll at once again.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) acceptPausedUntil = now + 100;
        return;
      }
      // Only the listener's own user may drive it.
      if (!ZkPeerIsUser(fd, getuid())) {
        close(fd);
        continue;
      }
      if (a == kRefuse) {
        refused.push_back(Refused{fd, std::string(), now + kRefusalWaitMs});
        continue;
      }
      if (evict >= 0) CloseConn(static_cast<size_t>(evict));
      conns.push_back(Conn{fd, std::string(), now, std::unique_ptr<ZkDispatchServer>(new ZkDispatchServer(root))});
    }
  }

  // Reads what a refused newcomer sent and answers each whole call with the
  // reason. False: done with it (answered, ended, malformed or out of time).
  bool ReadRefused(Refused& r, long long now) {
    char buf[4096];
    for (;;) {
      ssize_t n = recv(r.fd, buf, sizeof(buf), 0);
      if (n > 0) {
        r.in.append(buf, static_cast<size_t>(n));
        if (r.in.size() > kZkWireMaxFrame + 16) return false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      return false;
    }
    bool answered = false;
    std::string payload;
    for (;;) {
      int t = ZkWireTakeFrame(r.in, payload);
      if (t < 0) return false;
      if (t == 0) break;
      if (payload.empty() || payload[0] != 'C') continue;  // a release wants no answer
      const std::wstring why = L"The CAD host serves " + std::to_wstring(conns.size()) +
                               L" connections of this user already; try again later.";
      if (!ZkWireWriteAll(r.fd, ZkWireFrame(ZkWireErrorReply(kRetryLater, why)), 1000)) return false;
      answered = true;
    }
    return !answered && now < r.until;
  }

  void CloseRefused(size_t i) {
    close(refused[i].fd);
    refused.erase(refused.begin() + static_cast<long>(i));
  }

  // Quiet connections go, unless their client still holds objects of theirs.
  void CloseIdle() {
    if (idleMs <= 0) return;
    long long now = NowMs();
    for (size_t i = conns.size(); i-- > 0;)
      if (now - conns[i].last >= idleMs && !conns[i].Holding()) CloseConn(i);
    for (size_t i = refused.size(); i-- > 0;)
      if (now >= refused[i].until) CloseRefused(i);
  }

  Conn* Find(int fd) {
    for (auto& c : conns)
      if (c.fd == fd) return &c;
    return nullptr;
  }

  // Reads what a connection sent and answers each whole call. False: close it.
  bool ReadConn(size_t i, bool& served) {
    const int fd = conns[i].fd;
    char buf[65536];
    for (;;) {
      ssize_t n = recv(conns[i].fd, buf, sizeof(buf), 0);
      if (n > 0) {
        conns[i].last = NowMs();
        conns[i].in.append(buf, static_cast<size_t>(n));
        if (conns[i].in.size() > kZkWireMaxFrame + 16) return false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      return false;  // end of stream or error
    }
    std::string payload, reply;
    // A call may serve the listener again (a nested wait), which changes the
    // list: the connection is looked up again after each call.
    for (Conn* c = &conns[i]; c; c = Find(fd)) {
      int t = ZkWireTakeFrame(c->in, payload);
      if (t < 0) return false;
      if (t == 0) break;
      if (!c->server->Handle(payload, reply)) return false;
      served = true;
      if (!reply.empty() && !ZkWireWriteAll(fd, ZkWireFrame(reply), 5000)) return false;
    }
    return true;
  }
};

ZkWireListener::ZkWireListener() : m_impl(new Impl) {}

ZkWireListener::~ZkWireListener() {
  Stop();
  delete m_impl;
}

BOOL ZkWireListener::Listen(const std::string& path, IDispatch* root, std::wstring& why) {
  Impl& h = *m_impl;
  if (h.listenFd >= 0) return TRUE;
  if (!root) {
    why = L"Nothing to serve.";
    return FALSE;
  }
  sockaddr_un addr;
  if (!SocketAddress(path, addr)) {
    why = L"No private folder for the socket.";
    return FALSE;
  }
  // A folder of this process alone is met by no other process of the user:
  // one listener per name and user is then kept by a lock in the user's home.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && zkw::processOnlyFolder(path.substr(0, slash))) {
    const std::string lockPath =
        zkw::userHomeFile(".zk-" + std::to_string(getuid()) + "-" + path.substr(slash + 1) + ".lock");
    int fd = lockPath.empty() ? -1 : open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      why = L"No private folder for the socket.";
      return FALSE;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      why = L"Another server of this user is listening (" + ZkFromUtf8(lockPath) + L" is held).";
      return FALSE;
    }
    h.homeLock = fd;
  }
  auto refuse = [&h]() {
    if (h.homeLock >= 0) close(h.homeLock);
    h.homeLock = -1;
    return FALSE;
  };
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (Answering(addr)) {
      why = L"Another server is listening at " + ZkFromUtf8(path) + L".";
      return refuse();
    }
    // What a server that died left behind goes; anything else stays.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid() || unlink(path.c_str()) != 0) {
      why = L"Cannot use " + ZkFromUtf8(path) + L": it is in the way.";
      return refuse();
    }
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = L"Cannot make a socket: " + ZkFromUtf8(strerror(errno));
    return refuse();
  }
  mode_t old = umask(077);
  int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  int bindErr = errno;
  umask(old);
  // A long queue: a burst of clients waits there for a place instead of
  // finding the door shut.
  if (rc != 0 || listen(fd, SOMAXCONN) != 0) {
    why = L"Cannot listen at " + ZkFromUtf8(path) + L": " + ZkFromUtf8(strerror(rc != 0 ? bindErr : errno));
    close(fd);
    return refuse();
  }
  chmod(path.c_str(), 0600);
  if (lstat(path.c_str(), &st) == 0) h.ino = st.st_ino;
  h.listenFd = fd;
  h.path = path;
  root->AddRef();
  h.root = root;
  return TRUE;
}

BOOL ZkWireListener::Listening() const { return m_impl->listenFd >= 0; }

void ZkWireListener::Stop() {
  Impl& h = *m_impl;
  while (!h.conns.empty()) h.CloseConn(h.conns.size() - 1);
  while (!h.refused.empty()) h.CloseRefused(h.refused.size() - 1);
  if (h.listenFd < 0) return;
  close(h.listenFd);
  h.listenFd = -1;
  struct stat st;
  if (lstat(h.path.c_str(), &st) == 0 && st.st_ino == h.ino) unlink(h.path.c_str());
  h.path.clear();
  if (h.homeLock >= 0) close(h.homeLock);
  h.homeLock = -1;
  if (h.root) h.root->Release();
  h.root = nullptr;
}

int ZkWireListener::Serve(int timeoutMs, int waitFd, const std::function<bool()>& done) {
  Impl& h = *m_impl;
  if (h.listenFd < 0) return 0;
  auto finished = [&] { return done && done(); };
  // Once done, nobody waits for more.
  if (finished() && timeoutMs != 0) return 1;
  long long end = timeoutMs > 0 ? NowMs() + timeoutMs : 0;
  for (;;) {
    const long long now = NowMs();
    // While no place can be had now, new clients wait in the listen queue
    // (a negative descriptor is left out of the poll) until one frees.
    long evict = -1;
    long long wakeAt = 0;
    Impl::Admission admission = h.Admit(now, evict, wakeAt);
    if (admission == Impl::kWait) {
      h.WatchQueue(now);
      admission = h.Admit(now, evict, wakeAt);
      if (admission == Impl::kWait && h.queuedSince > 0 && (wakeAt == 0 || h.queuedSince + kQueueWaitMs < wakeAt))
        wakeAt = h.queuedSince + kQueueWaitMs;
    }
    bool accepting = now >= h.acceptPausedUntil && admission != Impl::kWait &&
                     (admission == Impl::kTake || h.refused.size() < kMaxRefusing);
    if (now < h.acceptPausedUntil) wakeAt = h.acceptPausedUntil;
    std::vector<pollfd> fds;
    fds.push_back(pollfd{accepting ? h.listenFd : -1, POLLIN, 0});
    std::vector<int> connFds;
    for (auto& c : h.conns) {
      fds.push_back(pollfd{c.fd, POLLIN, 0});
      connFds.push_back(c.fd);
    }
    std::vector<int> refusedFds;
    for (auto& r : h.refused) {
      fds.push_back(pollfd{r.fd, POLLIN, 0});
      refusedFds.push_back(r.fd);
    }
    if (waitFd >= 0) fds.push_back(pollfd{waitFd, POLLIN, 0});
    int wait = timeoutMs < 0 ? -1 : timeoutMs == 0 ? 0 : static_cast<int>(std::max(0LL, end - now));
    auto wakeBy = [&](long long at) {
      int w = static_cast<int>(std::max(0LL, at - now));
      if (wait < 0 || w < wait) wait = w;
    };
    // Wake up for the first connection that falls idle, a refusal's end and
    // a place that frees.
    if (!h.conns.empty() && h.idleMs > 0) {
      long long first = h.conns[0].last;
      for (auto& c : h.conns) first = std::min(first, c.last);
      wakeBy(first + h.idleMs);
    }
    for (auto& r : h.refused) wakeBy(r.until);
    if (wakeAt > 0) wakeBy(wakeAt);
    int r = poll(fds.data(), fds.size(), wait);
    // A signal ends the wait too, so the caller can see why it came.
    if (r < 0) return 1;
    bool served = false;
    if (r > 0) {
      for (size_t k = connFds.size(); k-- > 0;) {
        if (!fds[1 + k].revents) continue;
        // Find the connection again: a call may have changed the list.
        for (size_t i = 0; i < h.conns.size(); ++i) {
          if (h.conns[i].fd != connFds[k]) continue;
          if (!h.ReadConn(i, served)) {
            for (size_t j = 0; j < h.conns.size(); ++j)
              if (h.conns[j].fd == connFds[k]) {
                h.CloseConn(j);
                break;
              }
          }
          break;
        }
      }
      if (h.listenFd < 0) return 1;  // a call stopped the listener
      for (size_t k = 0; k < refusedFds.size(); ++k) {
        if (!fds[1 + connFds.size() + k].revents) continue;
        for (size_t i = 0; i < h.refused.size(); ++i)
          if (h.refused[i].fd == refusedFds[k]) {
            if (!h.ReadRefused(h.refused[i], NowMs())) h.CloseRefused(i);
            break;
          }
      }
      if (accepting && fds[0].revents) h.AcceptAll();
      if (waitFd >= 0 && fds.back().revents) return 2;
    }
    // A place freed while newcomers waited in the queue: they come in.
    if (!accepting) h.AcceptAll();
    h.CloseIdle();
    if (timeoutMs == 0 || served || finished()) return 1;
    if (timeoutMs > 0 && NowMs() >= end) return 1;
  }
}

void ZkWireListener::SetIdleTimeout(int ms) { m_impl->idleMs = ms > 0 ? ms : kDefaultIdleMs; }

size_t ZkWireListener::Connections() const { return m_impl->conns.size(); }
