// Automation host side: cadhost serves the Application object on its socket.
#include "acautomation.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zkwin.h>
#include <zksocket.h>
#include "acaxapp.h"
#include "ax_host.h"

namespace {
struct Host {
    ZkWireListener listener;
    std::wstring error;
    int startTurn = -1;  // the user's start lock while this host holds it
};
Host& host() {
    static Host* h = new Host;   // lives for the whole process
    return *h;
}
}  // namespace

int acAxListen(const std::string& socketPath) {
    Host& h = host();
    h.error.clear();
    if (h.listener.Listening()) return 1;
    std::string path = socketPath.empty() ? acAxSocketPath() : socketPath;
    if (path.empty()) {
        h.error = L"No private folder for the automation socket.";
        return 0;
    }
    IDispatch* app = acAxApplicationObject();
    std::wstring why;
    BOOL ok = h.listener.Listen(path, app, why);
    app->Release();
    if (!ok) {
        // Another host of this user answers there (or holds the user's lock
        // when each process has a folder of its own): one host per user.
        if (why.compare(0, 30, L"Another server is listening at") == 0)
            why = L"Another CAD host is listening at " + ZkFromUtf8(path) + L".";
        else if (why.compare(0, 14, L"Another server") == 0)
            why = L"Another CAD host" + why.substr(14);
        h.error = why;
        return 0;
    }
    acAxSetQuitRequested(false);
    return 1;
}

bool acAxListening() { return host().listener.Listening(); }
void acAxStopListening() { host().listener.Stop(); }

int acAxServe(int timeoutMs, int waitFd) {
    return host().listener.Serve(timeoutMs, waitFd, [] { return acAxQuitRequested(); });
}

void acAxSetIdleTimeout(int ms) { host().listener.SetIdleTimeout(ms); }
size_t acAxConnectionCount() { return host().listener.Connections(); }
const std::wstring& acAxHostError() { return host().error; }

int acAxBeginStart(int waitMs) {
    Host& h = host();
    if (h.startTurn >= 0) return 1;
    const std::string path = ZkPrivateSocketPath("zarnek-cadhost.lock");
    if (path.empty()) return 0;
    // In the user's private folder; a link or anything but a plain file there is not ours to lock.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        if (fd >= 0) close(fd);
        return 0;
    }
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            h.startTurn = fd;
            return 1;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= waitMs) break;
        usleep(20000);
    }
    close(fd);
    return 0;
}

void acAxEndStart() {
    Host& h = host();
    if (h.startTurn < 0) return;
    close(h.startTurn);  // the lock goes with the descriptor
    h.startTurn = -1;
}
