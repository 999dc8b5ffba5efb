// Automation host side: the socket cadhost listens on and the typed input it queues.
#include "acautomation.h"
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <cwctype>
#include <vector>
#include <zkwin.h>
#include "acdocman.h"
#include "aced.h"
#include "ax_wire.h"

namespace {
// A connection that sends nothing this long is closed; at most kMaxConns are
// kept, and a new client makes room by closing the longest-quiet one, so
// idle connections never lock anybody out.
const int kDefaultIdleMs = 30000;
const size_t kMaxConns = 64;
struct Conn {
    int fd;
    std::string in;
    long long last;   // when it last sent something (or was accepted)
};
struct Host {
    int listenFd = -1;
    std::string path;
    ino_t ino = 0;   // the socket file we made (removed only if it is still ours)
    std::vector<Conn> conns;
    bool visible = false;
    int windowState = 1;
    bool quit = false;
    std::wstring error;
    int idleMs = kDefaultIdleMs;
};
Host& host() {
    static Host* h = new Host;   // lives for the whole process
    return *h;
}
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}
std::wstring lower(std::wstring s) {
    for (auto& c : s) c = (wchar_t)towlower(c);
    return s;
}
std::wstring documentName(AcApDocument* d) {
    const ACHAR* t = d ? d->docTitle() : nullptr;
    return t ? t : L"";
}
bool commandRunning() {
    AcApDocument* d = curDoc();
    return d && d->commandDepth() > 0;
}

// Text typed at the command line goes to the main window's keyboard buffer,
// which queues a line at each line end for the host's next idle point. CR LF
// is one line end; a blank at the very end is the Enter that completes the line.
void postTyped(const std::wstring& text) {
    std::wstring t;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            t += L'\n';
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            t += text[i];
        }
    }
    if (!t.empty() && t.back() == L' ') t.back() = L'\n';   // that blank is the Enter
    acedHostPostTyped(t);
}

std::wstring handle(const std::wstring& req) {
    Host& h = host();
    size_t sp = req.find(L' ');
    std::wstring verb = req.substr(0, sp), arg = sp == std::wstring::npos ? L"" : req.substr(sp + 1);
    if (verb == L"GetVisible") return h.visible ? L"OK 1" : L"OK 0";
    if (verb == L"SetVisible") {
        if (arg != L"0" && arg != L"1") return L"ERR SetVisible takes 0 or 1.";
        h.visible = arg == L"1";
        return L"OK";
    }
    if (verb == L"GetWindowState") return L"OK " + std::to_wstring(h.windowState);
    if (verb == L"SetWindowState") {
        if (arg != L"1" && arg != L"2" && arg != L"3") return L"ERR SetWindowState takes 1, 2 or 3.";
        h.windowState = arg[0] - L'0';
        return L"OK";
    }
    if (verb == L"DocumentsCount") return L"OK " + std::to_wstring(acDocManager->documentCount());
    if (verb == L"DocumentsAdd") {
        // A new document would change the current one under a running command.
        if (commandRunning()) return L"ERR The host is busy: a command is running.";
        size_t slash = arg.find_last_of(L"/\\");
        std::wstring base = lower(slash == std::wstring::npos ? arg : arg.substr(slash + 1));
        bool exists = !arg.empty() && access(ZkNativePath(arg).c_str(), R_OK) == 0;
        // AutoCAD's own templates are the host's default drawing.
        bool standard = base.size() >= 8 && base.compare(0, 4, L"acad") == 0 && base.compare(base.size() - 4, 4, L".dwt") == 0;
        Acad::ErrorStatus es;
        if (exists) es = acDocManager->appContextNewDocument(zkax::fromUtf8(ZkNativePath(arg)).c_str());
        else if (arg.empty() || standard) es = acDocManager->appContextNewDocument(nullptr);
        else return L"ERR Template not found: " + arg;
        if (es != Acad::eOk) return L"ERR Cannot make a document from " + arg + L".";
        return L"OK " + documentName(curDoc());
    }
    if (verb == L"ActiveDocument") {
        if (!curDoc()) return L"ERR No document is open.";
        return L"OK " + documentName(curDoc());
    }
    if (verb == L"DocumentHwnd") {
        if (!curDoc()) return L"ERR No document is open.";
        return L"OK 0";
    }
    if (verb == L"SendCommand") {
        if (!curDoc()) return L"ERR No document is open.";
        postTyped(arg);
        return L"OK";
    }
    if (verb == L"Quit") {
        h.quit = true;
        return L"OK";
    }
    return L"ERR Unknown request \"" + verb + L"\".";
}

void closeConn(size_t i) {
    Host& h = host();
    close(h.conns[i].fd);
    h.conns.erase(h.conns.begin() + i);
}

void acceptAll() {
    Host& h = host();
    for (;;) {
        int fd = accept4(h.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Only the host's own user may drive it.
        if (!acAxPeerIsUser(fd, getuid())) {
            close(fd);
            continue;
        }
        if (h.conns.size() >= kMaxConns) {
            size_t quietest = 0;
            for (size_t i = 1; i < h.conns.size(); ++i)
                if (h.conns[i].last < h.conns[quietest].last) quietest = i;
            closeConn(quietest);
        }
        h.conns.push_back(Conn{fd, std::string(), nowMs()});
    }
}

void closeIdle() {
    Host& h = host();
    if (h.idleMs <= 0) return;
    long long now = nowMs();
    for (size_t i = h.conns.size(); i-- > 0;)
        if (now - h.conns[i].last >= h.idleMs) closeConn(i);
}

// Reads what a connection sent and answers each whole request. False: closed.
bool readConn(Conn& c, bool& served) {
    char buf[65536];
    for (;;) {
        ssize_t n = recv(c.fd, buf, sizeof(buf), 0);
        if (n > 0) {
            c.last = nowMs();
            c.in.append(buf, (size_t)n);
            if (c.in.size() > zkax::kMaxFrame + 16) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return false;   // end of stream or error
    }
    std::string payload;
    for (;;) {
        int t = zkax::takeFrame(c.in, payload);
        if (t < 0) return false;
        if (t == 0) break;
        std::wstring reply = handle(zkax::fromUtf8(payload));
        served = true;
        if (!zkax::writeAll(c.fd, zkax::frame(zkax::toUtf8(reply)), 5000)) return false;
    }
    return true;
}
}  // namespace

int acAxListen(const std::string& socketPath) {
    Host& h = host();
    h.error.clear();
    if (h.listenFd >= 0) return 1;
    std::string path = socketPath.empty() ? acAxSocketPath() : socketPath;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) {
        h.error = L"No private folder for the automation socket.";
        return 0;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        AcAxApplication probe;
        if (probe.attach(path)) {
            h.error = L"Another CAD host is listening at " + zkax::fromUtf8(path) + L".";
            return 0;
        }
        // What a host that died left behind goes; anything else stays.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid() || unlink(path.c_str()) != 0) {
            h.error = L"Cannot use " + zkax::fromUtf8(path) + L": it is in the way.";
            return 0;
        }
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        h.error = L"Cannot make a socket: " + zkax::fromUtf8(strerror(errno));
        return 0;
    }
    mode_t old = umask(077);
    int rc = bind(fd, (sockaddr*)&addr, sizeof(addr));
    int bindErr = errno;
    umask(old);
    if (rc != 0 || listen(fd, 16) != 0) {
        h.error = L"Cannot listen at " + zkax::fromUtf8(path) + L": " + zkax::fromUtf8(strerror(rc != 0 ? bindErr : errno));
        close(fd);
        return 0;
    }
    chmod(path.c_str(), 0600);
    if (lstat(path.c_str(), &st) == 0) h.ino = st.st_ino;
    h.listenFd = fd;
    h.path = path;
    h.quit = false;
    return 1;
}

bool acAxListening() { return host().listenFd >= 0; }

void acAxStopListening() {
    Host& h = host();
    while (!h.conns.empty()) closeConn(h.conns.size() - 1);
    if (h.listenFd < 0) return;
    close(h.listenFd);
    h.listenFd = -1;
    struct stat st;
    if (lstat(h.path.c_str(), &st) == 0 && st.st_ino == h.ino) unlink(h.path.c_str());
    h.path.clear();
}

int acAxServe(int timeoutMs, int waitFd) {
    Host& h = host();
    if (h.listenFd < 0) return 0;
    // Once asked to quit, nobody waits for more.
    if (h.quit && timeoutMs != 0) return 1;
    long long end = timeoutMs > 0 ? nowMs() + timeoutMs : 0;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back(pollfd{h.listenFd, POLLIN, 0});
        for (auto& c : h.conns) fds.push_back(pollfd{c.fd, POLLIN, 0});
        if (waitFd >= 0) fds.push_back(pollfd{waitFd, POLLIN, 0});
        int wait = timeoutMs < 0 ? -1 : timeoutMs == 0 ? 0 : (int)std::max(0LL, end - nowMs());
        // Wake up for the first connection that falls idle.
        if (!h.conns.empty() && h.idleMs > 0) {
            long long first = h.conns[0].last;
            for (auto& c : h.conns) first = std::min(first, c.last);
            int idleWait = (int)std::max(0LL, first + h.idleMs - nowMs());
            if (wait < 0 || idleWait < wait) wait = idleWait;
        }
        int r = poll(fds.data(), fds.size(), wait);
        // A signal ends the wait too, so the caller can see why it came.
        if (r < 0) return 1;
        bool served = false;
        if (r > 0) {
            size_t nconn = h.conns.size();
            for (size_t i = nconn; i-- > 0;) {
                short re = fds[1 + i].revents;
                if (!re) continue;
                if (!readConn(h.conns[i], served)) closeConn(i);
            }
            if (fds[0].revents) acceptAll();
            if (waitFd >= 0 && fds.back().revents) return 2;
        }
        closeIdle();
        if (timeoutMs == 0 || served || h.quit) return 1;
        if (timeoutMs > 0 && nowMs() >= end) return 1;
    }
}

bool acAxQuitRequested() { return host().quit; }
void acAxSetIdleTimeout(int ms) { host().idleMs = ms > 0 ? ms : kDefaultIdleMs; }
size_t acAxConnectionCount() { return host().conns.size(); }
const std::wstring& acAxHostError() { return host().error; }
