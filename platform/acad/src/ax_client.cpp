// Automation client: finds or starts a cadhost and sends it requests.
#include "acautomation.h"
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <windows.h>
#include <zkwin.h>
#include <zkwire.h>
#include "ax_wire.h"

namespace zkax {
// The frames are the win layer's automation frames.
std::string frame(const std::string& payload) { return ZkWireFrame(payload); }
int takeFrame(std::string& buf, std::string& payload) { return ZkWireTakeFrame(buf, payload); }

bool writeAll(int fd, const std::string& data, int timeoutMs) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t w = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            done += (size_t)w;
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            int r = poll(&p, 1, timeoutMs);
            if (r <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

std::string toUtf8(const std::wstring& s) { return ZkToUtf8(s); }
std::wstring fromUtf8(const std::string& s) { return ZkFromUtf8(s); }
}  // namespace zkax

namespace {
// The host answers between its own input lines, so a long command delays the
// reply; a host silent this long is taken as hung.
const int kReplyWaitMs = 120000;
// A folder of this user that nobody else may enter.
bool privateFolder(const std::string& dir) {
    struct stat st;
    return !dir.empty() && dir[0] == '/' && lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}
// Connects to a host of this user at path: the descriptor, or -1.
int connectTo(const std::string& path, std::wstring& error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) {
        error = L"No usable socket path for the CAD host.";
        return -1;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = L"Cannot make a socket: " + zkax::fromUtf8(strerror(errno));
        return -1;
    }
    if (connect(fd, (sockaddr*)&addr, sizeof(addr)) != 0) {
        error = L"No CAD host answers at " + zkax::fromUtf8(path) + L".";
        close(fd);
        return -1;
    }
    if (!acAxPeerIsUser(fd, getuid())) {
        error = L"The program at " + zkax::fromUtf8(path) + L" runs as another user; not talking to it.";
        close(fd);
        return -1;
    }
    return fd;
}
// The cadhost program beside the library that holds this code.
std::string cadhostBesideLibrary() {
    Dl_info info;
    if (!dladdr((const void*)&acAxSocketPath, &info) || !info.dli_fname) return "cadhost";
    std::string lib = info.dli_fname;
    size_t slash = lib.rfind('/');
    return slash == std::string::npos ? std::string("cadhost") : lib.substr(0, slash + 1) + "cadhost";
}
}  // namespace

std::string acAxSocketPath() {
    const char* run = getenv("XDG_RUNTIME_DIR");
    std::string dir;
    if (run && privateFolder(run)) {
        dir = run;
    } else {
        wchar_t buf[4096];
        DWORD n = GetTempPathW(4096, buf);
        if (n == 0 || n >= 4096) return std::string();
        dir = ZkNativePath(std::wstring(buf, n));
        if (!privateFolder(dir)) return std::string();
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + "/zarnek-cadhost.sock";
}

int acAxPeerIsUser(int fd, uid_t uid) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return 0;
    return cred.uid == uid ? 1 : 0;
}

AcAxApplication::AcAxApplication() : m_fd(-1), m_pid(0), m_process(nullptr) {}
AcAxApplication::~AcAxApplication() {
    detach();
    if (m_process) CloseHandle(m_process);  // reaped now or when it ends
}

void AcAxApplication::detach() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

int AcAxApplication::attach(const std::string& socketPath) {
    detach();
    m_error.clear();
    m_path = socketPath.empty() ? acAxSocketPath() : socketPath;
    m_fd = connectTo(m_path, m_error);
    return m_fd >= 0 ? 1 : 0;
}

int AcAxApplication::start(const std::string& cadhost, const std::vector<std::string>& extraArgs, int timeoutMs) {
    detach();
    m_error.clear();
    std::string exe = cadhost.empty() ? cadhostBesideLibrary() : cadhost;
    std::vector<std::string> args = {exe, "--listen"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Through the Win32 layer: no shell, input empty, the child reaped
    // whenever it ends (also after this client lets go of it).
    if (m_process) CloseHandle(m_process);
    m_process = nullptr;
    m_pid = 0;
    HANDLE child = ZkSpawn(args);
    if (!child) {
        wchar_t text[512] = {};
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text, 512,
                       nullptr);
        m_error = L"Cannot start " + zkax::fromUtf8(exe) + L": " + text;
        return 0;
    }
    m_pid = (pid_t)GetProcessId(child);
    std::string path = acAxSocketPath();
    m_path = path;
    long long end = nowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        std::wstring err;
        m_fd = connectTo(path, err);
        if (m_fd >= 0) {
            m_process = child;
            return 1;
        }
        if (WaitForSingleObject(child, 0) == WAIT_OBJECT_0) {
            m_error = L"The CAD host " + zkax::fromUtf8(exe) + L" ended before it answered.";
            m_pid = 0;
            CloseHandle(child);
            return 0;
        }
        if (nowMs() >= end) {
            // A host that never answers is of no use to anyone: it goes.
            TerminateProcess(child, 1);
            CloseHandle(child);
            m_pid = 0;
            m_error = L"The CAD host " + zkax::fromUtf8(exe) + L" did not answer in time. " + err;
            return 0;
        }
        usleep(20000);
    }
}

int AcAxApplication::findOrStart(const std::string& cadhost, int timeoutMs) {
    return attach() || start(cadhost, {}, timeoutMs);
}

int AcAxApplication::request(const std::wstring& req, std::wstring& value) {
    value.clear();
    if (m_fd < 0) {
        m_error = L"Not attached to a CAD host.";
        return 0;
    }
    // The host closes connections that stay quiet; nothing was sent on this
    // one since, so connecting again loses nothing.
    pollfd quiet{m_fd, POLLIN, 0};
    char peek;
    if (poll(&quiet, 1, 0) > 0 && recv(m_fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
        close(m_fd);
        m_fd = connectTo(m_path, m_error);
        if (m_fd < 0) return 0;
    }
    if (!zkax::writeAll(m_fd, zkax::frame(zkax::toUtf8(req)), 30000)) {
        m_error = L"The CAD host went away.";
        detach();
        return 0;
    }
    // The host answers between its own input lines: a long command delays it.
    std::string buf, payload;
    for (;;) {
        int t = zkax::takeFrame(buf, payload);
        if (t < 0) {
            m_error = L"The CAD host sent a malformed reply.";
            detach();
            return 0;
        }
        if (t > 0) break;
        pollfd p{m_fd, POLLIN, 0};
        int r = poll(&p, 1, kReplyWaitMs);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            m_error = L"The CAD host did not answer in time.";
            detach();
            return 0;
        }
        char chunk[4096];
        ssize_t n = recv(m_fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_error = L"The CAD host went away.";
            detach();
            return 0;
        }
        buf.append(chunk, (size_t)n);
    }
    std::wstring reply = zkax::fromUtf8(payload);
    if (reply == L"OK") return 1;
    if (reply.compare(0, 3, L"OK ") == 0) {
        value = reply.substr(3);
        return 1;
    }
    value = reply.compare(0, 4, L"ERR ") == 0 ? reply.substr(4) : reply;
    m_error = value;
    return 0;
}

namespace {
bool toLong(const std::wstring& s, long long& out) {
    if (s.empty()) return false;
    wchar_t* end = nullptr;
    errno = 0;
    long long v = wcstoll(s.c_str(), &end, 10);
    if (errno || !end || *end) return false;
    out = v;
    return true;
}
// A request whose reply is a whole number; out is left alone unless both succeed.
template <class T>
int requestNumber(AcAxApplication& app, const std::wstring& req, T& out) {
    std::wstring v;
    long long n = 0;
    if (!app.request(req, v) || !toLong(v, n)) return 0;
    out = (T)n;
    return 1;
}
}  // namespace

int AcAxApplication::setVisible(bool visible) {
    std::wstring v;
    return request(visible ? L"SetVisible 1" : L"SetVisible 0", v);
}
int AcAxApplication::getVisible(bool& visible) {
    std::wstring v;
    if (!request(L"GetVisible", v)) return 0;
    visible = v == L"1";
    return 1;
}
int AcAxApplication::setWindowState(int state) {
    std::wstring v;
    return request(L"SetWindowState " + std::to_wstring(state), v);
}
int AcAxApplication::getWindowState(int& state) { return requestNumber(*this, L"GetWindowState", state); }
int AcAxApplication::documentsCount(long& count) { return requestNumber(*this, L"DocumentsCount", count); }
int AcAxApplication::documentsAdd(const std::wstring& templateName, std::wstring* documentName) {
    std::wstring v;
    if (!request(L"DocumentsAdd " + templateName, v)) return 0;
    if (documentName) *documentName = v;
    return 1;
}
int AcAxApplication::activeDocument(std::wstring& documentName) { return request(L"ActiveDocument", documentName); }
int AcAxApplication::documentHwnd(long long& hwnd) { return requestNumber(*this, L"DocumentHwnd", hwnd); }
int AcAxApplication::sendCommand(const std::wstring& text) {
    std::wstring v;
    return request(L"SendCommand " + text, v);
}
int AcAxApplication::quit() {
    std::wstring v;
    return request(L"Quit", v);
}
