// Automation client: finds or starts a cadhost and drives its Application object.
#include "acautomation.h"
#include <dlfcn.h>
#include <algorithm>
#include <time.h>
#include <unistd.h>
#include <windows.h>
#include <zkwin.h>
#include <zksocket.h>
#include "acaxapp.h"

namespace {
// Milliseconds on the monotonic clock, so a change of the system time neither stretches nor cuts
// short the deadline in start(). The seconds are widened before the multiplication; 2 s and
// 345678901 ns give 2345.
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}
// The cadhost program beside the library that holds this code.
std::string cadhostBesideLibrary() {
    Dl_info info;
    // The address of a function in this library leads to the file it was loaded from. Without an
    // answer the bare program name is returned.
    if (!dladdr((const void*)&acAxSocketPath, &info) || !info.dli_fname) return "cadhost";
    std::string lib = info.dli_fname;
    size_t slash = lib.rfind('/');
    // The slash is kept with the directory: "/opt/cad/libax.so" gives "/opt/cad/cadhost". A
    // library path without a slash gives the bare name.
    return slash == std::string::npos ? std::string("cadhost") : lib.substr(0, slash + 1) + "cadhost";
}
// Connects to a host of this user at path: the root proxy, or null with error set.
IDispatch* connectTo(const std::string& path, std::wstring& error, int replyWaitMs = 120000) {
    if (path.empty()) {
        error = L"No usable socket path for the CAD host.";
        return nullptr;
    }
    IDispatch* app = nullptr;
    std::wstring why;
    if (FAILED(ZkConnectPrivateDispatch(path, &app, &why, replyWaitMs))) {
        // Someone else's program is named as such; otherwise nobody answers.
        error = why.find(L"another user") != std::wstring::npos ? why : L"No CAD host answers at " + ZkFromUtf8(path) + L".";
        return nullptr;
    }
    return app;
}
// The returned VARIANT owns a newly allocated BSTR, so the caller has to pass it to VariantClear.
// The length is given explicitly, so a null character inside the text does not cut it off.
VARIANT textArg(const std::wstring& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(s.data(), (UINT)s.size());
    return v;
}
}  // namespace

std::string acAxSocketPath() { return ZkPrivateSocketPath("zarnek-cadhost.sock"); }

int acAxPeerIsUser(int fd, uid_t uid) { return ZkPeerIsUser(fd, uid); }

AcAxApplication::AcAxApplication() : m_app(nullptr), m_pid(0), m_process(nullptr) {}
AcAxApplication::~AcAxApplication() {
    detach();
    if (m_process) CloseHandle(m_process);  // reaped now or when it ends
}

// Clearing the pointer makes repeated calls harmless. The process handle and pid stay as they are:
// letting go of the connection does not end a host that start() launched.
void AcAxApplication::detach() {
    if (m_app) m_app->Release();
    m_app = nullptr;
}

// The old connection is released first, so a failed attach leaves the client detached rather than
// on its former host. An empty path stands for the user's default socket.
int AcAxApplication::attach(const std::string& socketPath, int replyWaitMs) {
    detach();
    m_error.clear();
    m_app = connectTo(socketPath.empty() ? acAxSocketPath() : socketPath, m_error, replyWaitMs);
    return m_app ? 1 : 0;
}

// Returns 1 when the host took the file, 0 when the call failed but the connection still stands,
// and -1 when no host answered or it was lost on the way.
int AcAxApplication::handOver(const std::wstring& file, int answerMs) {
    // A short question first: a host that is stopped or stuck does not keep
    // the desktop's start waiting; one that answers gets the time a large
    // drawing takes to read.
    long count = 0;
    if (!attach(std::string(), answerMs) || !documentsCount(count)) {
        detach();
        return -1;
    }
    // The short reply wait was given to the first connection, so a new one is made with the
    // default wait of 120000 ms.
    if (!attach()) return -1;
    if (documentsCall(kAcAxDocsOpenOrNew, file, nullptr)) return 1;
    // call() detaches on a lost or timed-out host, so a null m_app here tells that case from a
    // refusal.
    if (!m_app) return -1;  // went away meanwhile
    return 0;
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
    // Cleared at once, because a failure further down returns without setting it and the
    // destructor would otherwise close the same handle twice.
    m_process = nullptr;
    m_pid = 0;
    HANDLE child = ZkSpawn(args);
    if (!child) {
        wchar_t text[512] = {};
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text, 512,
                       nullptr);
        m_error = L"Cannot start " + ZkFromUtf8(exe) + L": " + text;
        return 0;
    }
    m_pid = (pid_t)GetProcessId(child);
    std::string path = acAxSocketPath();
    // A negative timeout counts as zero. The loop tries to connect before it looks at the clock,
    // so even then one attempt is made.
    long long end = nowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        std::wstring err;
        // Failed attempts are expected while the host comes up; their text goes to a local string
        // and reaches m_error only if time runs out.
        m_app = connectTo(path, err);
        if (m_app) {
            // Ownership of the handle passes to the object only on success; the two failure exits
            // below close it themselves.
            m_process = child;
            return 1;
        }
        // A zero wait merely polls, so a host that dies early is reported without using up the
        // timeout.
        if (WaitForSingleObject(child, 0) == WAIT_OBJECT_0) {
            m_error = L"The CAD host " + ZkFromUtf8(exe) + L" ended before it answered.";
            m_pid = 0;
            CloseHandle(child);
            return 0;
        }
        if (nowMs() >= end) {
            // A host that never answers is of no use to anyone: it goes.
            TerminateProcess(child, 1);
            CloseHandle(child);
            m_pid = 0;
            m_error = L"The CAD host " + ZkFromUtf8(exe) + L" did not answer in time. " + err;
            return 0;
        }
        usleep(20000);
    }
}

int AcAxApplication::findOrStart(const std::string& cadhost, int timeoutMs) {
    // start() runs only when attach() fails, and clears the error that attempt left.
    return attach() || start(cadhost, {}, timeoutMs);
}

// The common path for requests to the host. A null object means the application itself; a result,
// if asked for, belongs to the caller, who must clear it. Returns 1, or 0 with m_error set.
int AcAxApplication::call(IDispatch* object, DISPID id, WORD flags, VARIANT* args, unsigned argc, VARIANT* result) {
    if (!m_app) {
        m_error = L"Not attached to a CAD host.";
        return 0;
    }
    // Arguments go last first.
    std::vector<VARIANT> rev(args, args + argc);
    std::reverse(rev.begin(), rev.end());
    // Automation requires the new value of a property put to be passed as a named argument with
    // this id; other calls name none.
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    DISPPARAMS dp{argc ? rev.data() : nullptr, put ? &named : nullptr, argc, put ? 1u : 0u};
    EXCEPINFO info = {};
    // Receives an answer the caller did not ask for, so that clearing it releases any object or
    // string it holds.
    VARIANT ignored;
    VariantInit(&ignored);
    HRESULT hr = (object ? object : m_app)->Invoke(id, IID_NULL, 0, flags, &dp, result ? result : &ignored, &info, nullptr);
    VariantClear(&ignored);
    if (SUCCEEDED(hr)) return 1;
    if (hr == DISP_E_EXCEPTION) {
        // The description is copied into m_error before the strings, which the caller of Invoke
        // owns, are freed.
        m_error = info.bstrDescription ? info.bstrDescription : L"The CAD host reported an error.";
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        return 0;
    }
    if (hr == RPC_E_DISCONNECTED || hr == RPC_E_SERVER_DIED) {
        m_error = hr == RPC_E_SERVER_DIED ? L"The CAD host did not answer in time." : L"The CAD host went away.";
        // After either code the connection is dropped, so later calls fail at once at the check
        // above. An object the caller passed in remains the caller's to release.
        detach();
        return 0;
    }
    wchar_t text[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)hr, 0, text, 512, nullptr);
    m_error = text[0] ? text : L"The call failed.";
    return 0;
}

IDispatch* AcAxApplication::document() {
    VARIANT r;
    VariantInit(&r);
    if (!call(nullptr, kAcAxAppActiveDocument, DISPATCH_PROPERTYGET, nullptr, 0, &r)) return nullptr;
    if (r.vt != VT_DISPATCH || !r.pdispVal) {
        VariantClear(&r);
        m_error = L"The CAD host answered no document.";
        return nullptr;
    }
    // The reference moves to the caller, who must Release it; that is why r is not cleared on this
    // path.
    return r.pdispVal;
}

namespace {
// Reads a whole number out of a result; false when it is none.
bool numberOf(VARIANT& r, long long& out) {
    VARIANT n;
    VariantInit(&n);
    // Conversion accepts other numeric types too, but a value outside 32 bits fails and leaves out
    // untouched. The source is cleared either way, so callers need not do it.
    bool ok = SUCCEEDED(VariantChangeType(&n, &r, 0, VT_I4));
    if (ok) out = n.lVal;
    VariantClear(&r);
    return ok;
}
// Takes strings only, without conversion, and clears r whatever the outcome. A null BSTR is a
// valid empty text, for which SysStringLen gives 0.
bool textOf(VARIANT& r, std::wstring& out) {
    bool ok = r.vt == VT_BSTR;
    if (ok) out.assign(r.bstrVal ? r.bstrVal : L"", SysStringLen(r.bstrVal));
    VariantClear(&r);
    return ok;
}
}  // namespace

int AcAxApplication::setVisible(bool visible) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a bool must not be assigned directly.
    v.boolVal = visible ? VARIANT_TRUE : VARIANT_FALSE;
    return call(nullptr, kAcAxAppVisible, DISPATCH_PROPERTYPUT, &v, 1, nullptr);
}
int AcAxApplication::getVisible(bool& visible) {
    VARIANT r;
    VariantInit(&r);
    if (!call(nullptr, kAcAxAppVisible, DISPATCH_PROPERTYGET, nullptr, 0, &r)) return 0;
    // An answer of another type reads as not visible, and the call still counts as successful.
    visible = r.vt == VT_BOOL && r.boolVal != VARIANT_FALSE;
    VariantClear(&r);
    return 1;
}
int AcAxApplication::setWindowState(int state) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = state;
    return call(nullptr, kAcAxAppWindowState, DISPATCH_PROPERTYPUT, &v, 1, nullptr);
}
int AcAxApplication::getWindowState(int& state) {
    VARIANT r;
    VariantInit(&r);
    long long n = 0;
    if (!call(nullptr, kAcAxAppWindowState, DISPATCH_PROPERTYGET, nullptr, 0, &r)) return 0;
    if (!numberOf(r, n)) return 0;
    state = (int)n;
    return 1;
}
int AcAxApplication::documentsCount(long& count) {
    VARIANT docs, r;
    VariantInit(&docs);
    VariantInit(&r);
    if (!call(nullptr, kAcAxAppDocuments, DISPATCH_PROPERTYGET, nullptr, 0, &docs)) return 0;
    int ok = docs.vt == VT_DISPATCH && docs.pdispVal &&
             call(docs.pdispVal, kAcAxDocsCount, DISPATCH_PROPERTYGET, nullptr, 0, &r);
    // The collection is released only after the count was fetched through it.
    VariantClear(&docs);
    long long n = 0;
    if (!ok || !numberOf(r, n)) return 0;
    count = (long)n;
    return 1;
}
int AcAxApplication::documentsAdd(const std::wstring& templateName, std::wstring* documentName) {
    return documentsCall(kAcAxDocsAdd, templateName, documentName);
}
int AcAxApplication::documentsOpen(const std::wstring& file, std::wstring* documentName) {
    return documentsCall(kAcAxDocsOpen, file, documentName);
}
// Fetches the Documents collection, calls the member on it with one text argument and, if wanted,
// asks the resulting document for its name. A 0 can also mean that only the name failed, after the
// member had already done its work.
int AcAxApplication::documentsCall(DISPID member, const std::wstring& text, std::wstring* documentName) {
    VARIANT docs, doc, name, arg = textArg(text);
    VariantInit(&docs);
    VariantInit(&doc);
    VariantInit(&name);
    int ok = call(nullptr, kAcAxAppDocuments, DISPATCH_PROPERTYGET, nullptr, 0, &docs) && docs.vt == VT_DISPATCH &&
             call(docs.pdispVal, member, DISPATCH_METHOD, &arg, 1, &doc) && doc.vt == VT_DISPATCH;
    if (ok && documentName) {
        std::wstring n;
        ok = call(doc.pdispVal, kAcAxDocName, DISPATCH_PROPERTYGET, nullptr, 0, &name) && textOf(name, n);
        if (ok) *documentName = n;
    }
    // Since each VARIANT was set up before the first call, this cleanup suits every exit of the
    // chain above; clearing an empty one does nothing.
    VariantClear(&arg);
    VariantClear(&doc);
    VariantClear(&docs);
    VariantClear(&name);
    return ok;
}
int AcAxApplication::activeDocument(std::wstring& documentName) {
    IDispatch* doc = document();
    if (!doc) return 0;
    VARIANT r;
    VariantInit(&r);
    int ok = call(doc, kAcAxDocName, DISPATCH_PROPERTYGET, nullptr, 0, &r) && textOf(r, documentName);
    // Gives back the reference from document(), whether or not the name was read.
    doc->Release();
    return ok;
}
int AcAxApplication::documentHwnd(long long& hwnd) {
    IDispatch* doc = document();
    if (!doc) return 0;
    VARIANT r;
    VariantInit(&r);
    long long n = 0;
    int ok = call(doc, kAcAxDocHwnd, DISPATCH_PROPERTYGET, nullptr, 0, &r) && numberOf(r, n);
    doc->Release();
    // Written only on success, so the caller's value survives a failure.
    if (ok) hwnd = n;
    return ok;
}
int AcAxApplication::sendCommand(const std::wstring& text) {
    IDispatch* doc = document();
    if (!doc) return 0;
    VARIANT arg = textArg(text);
    int ok = call(doc, kAcAxDocSendCommand, DISPATCH_METHOD, &arg, 1, nullptr);
    VariantClear(&arg);
    doc->Release();
    return ok;
}
// Does not detach by itself: m_app is kept after a normal reply. If the host drops the connection
// before replying, call() detaches and this returns 0.
int AcAxApplication::quit() { return call(nullptr, kAcAxAppQuit, DISPATCH_METHOD, nullptr, 0, nullptr); }
