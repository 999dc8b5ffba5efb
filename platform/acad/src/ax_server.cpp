// Automation host side: cadhost serves the Application object on its socket.
#include "acautomation.h"
#include <zkwin.h>
#include <zksocket.h>
#include "acaxapp.h"
#include "ax_host.h"

namespace {
struct Host {
    ZkWireListener listener;
    std::wstring error;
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
