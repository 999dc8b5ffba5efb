// The automation socket of the CAD host: folder, peers, frames and dispatch
// calls, served in this process and spoken to with raw bytes and the client.
#include <afxdisp.h>
#include <afxwin.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>
#include "acautomation.h"
#include "acaxapp.h"
#include "ax_dispatch.h"
#include "rxmfcapi.h"
#include <zkwin.h>
#include <zksocket.h>
#include "test_support.h"

namespace {
// Points XDG_RUNTIME_DIR at a private temporary folder while alive.
struct RuntimeDir {
    RuntimeDir() {
        const char* old = getenv("XDG_RUNTIME_DIR");
        had = old != nullptr;
        if (had) before = old;
        chmod(dir.path.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    }
    ~RuntimeDir() {
        if (had) setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    TempDir dir;
    bool had = false;
    std::string before;
};

int connectRaw(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    if (connect(fd, (sockaddr*)&a, sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
// Serves until fd has something to read (or the host closed it).
std::string serveAndRead(int fd) {
    std::string got;
    for (int i = 0; i < 200; ++i) {
        acAxServe(10);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) continue;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) return got.empty() ? std::string("<closed>") : got;
        got.append(buf, (size_t)n);
        size_t nl = got.find('\n');
        if (nl != std::string::npos && got.size() - nl - 1 >= (size_t)atoi(got.c_str())) return got;
    }
    return got;
}
std::string frame(const std::string& s) { return std::to_string(s.size()) + "\n" + s; }
std::string le(uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back((char)(v >> (8 * i)));
    return out;
}
// A call of the wire: 'C', reference, dispatch id, flags, argument count, arguments.
std::string call(int32_t id, uint16_t flags, const std::string& args = "", uint16_t argc = 0, uint32_t ref = 1) {
    return "C" + le(ref, 4) + le((uint32_t)id, 4) + le(flags, 2) + le(argc, 2) + args;
}
std::string bstrArg(const std::string& utf8) { return le(VT_BSTR, 2) + le(utf8.size(), 4) + utf8; }
std::string longArg(int32_t v) { return le(VT_I4, 2) + le((uint32_t)v, 4); }
std::string boolArg(bool v) { return le(VT_BOOL, 2) + le(v ? 0xFFFF : 0, 2); }
// Replies: a value, or an error with its description.
std::string boolReply(bool v) { return "V" + boolArg(v); }
std::string longReply(int32_t v) { return "V" + longArg(v); }
std::string ask(int fd, const std::string& req) {
    std::string f = frame(req);
    EXPECT_EQ((ssize_t)f.size(), send(fd, f.data(), f.size(), MSG_NOSIGNAL));
    return serveAndRead(fd);
}
// The lines the main window has queued, as the next idle point hands them on.
std::vector<std::wstring> drainTyped() {
    acedSetInputReader(nullptr);
    acedHostIdle();
    std::vector<std::wstring> out;
    std::wstring l;
    while (acedReadInputLine(l)) out.push_back(l);
    return out;
}

class AxHost : public ::testing::Test {
protected:
    void SetUp() override {
        acDocManager->appContextNewDocument(nullptr);
        path = acAxSocketPath();
        ASSERT_EQ(path, rt.dir.path + "/zarnek-cadhost.sock");
        ASSERT_EQ(acAxListen(), 1) << std::string(acAxHostError().begin(), acAxHostError().end());
        fd = connectRaw(path);
        ASSERT_GE(fd, 0);
        // The application's state lives as long as the process: start each test from a fresh host's.
        // (Over the wire a put answers the frame for the caller's proxy: the
        // test's puts go in process.)
        IDispatch* app = acAxApplicationObject();
        COleDispatchDriver drv(app);
        drv.SetProperty(kAcAxAppVisible, VT_BOOL, FALSE);
        drv.SetProperty(kAcAxAppWindowState, VT_I4, 1);
    }
    void TearDown() override {
        if (fd >= 0) close(fd);
        acAxStopListening();
        drainTyped();
        acDocManager->closeAll();
    }
    // Types text at the active document's command line through raw calls.
    std::string sendCmd(const std::string& text) {
        std::string doc = ask(fd, call(kAcAxAppActiveDocument, DISPATCH_PROPERTYGET));
        if (doc.size() < 7 || doc.compare(doc.size() - 7, 3, "V" + le(VT_DISPATCH, 2)) != 0) return "no document: " + doc;
        uint32_t ref = 0;
        for (int i = 0; i < 4; ++i) ref |= (uint32_t)(uint8_t)doc[doc.size() - 4 + i] << (8 * i);
        std::string r = ask(fd, call(kAcAxDocSendCommand, DISPATCH_METHOD, bstrArg(text), 1, ref));
        std::string release = frame("R" + le(ref, 4));   // answered by nothing
        EXPECT_EQ(send(fd, release.data(), release.size(), MSG_NOSIGNAL), (ssize_t)release.size());
        acAxServe(20);
        return r;
    }
    const std::string kOk = frame("V" + le(VT_EMPTY, 2));
    RuntimeDir rt;
    std::string path;
    int fd = -1;
};
}  // namespace

// The application object the host makes keeps its profile in the registry
// under the host's key, so the plug-ins' settings (the editor's page setup …)
// are remembered.
TEST(AxApp, TheHostsApplicationKeepsItsProfileUnderTheHostsKey) {
    if (AfxGetApp()) GTEST_SKIP() << "a program's own application object serves";
    CWinApp* app = acedGetAcadWinApp();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app, AfxGetApp());
    ASSERT_NE(app->m_pszRegistryKey, nullptr);
    EXPECT_EQ(std::wstring(L"Autodesk"), app->m_pszRegistryKey);
    EXPECT_EQ(app, acedGetAcadWinApp());
}

TEST(AxSocketPath, RuntimeFolderOnlyWhenPrivate) {
    RuntimeDir rt;
    EXPECT_EQ(acAxSocketPath(), rt.dir.path + "/zarnek-cadhost.sock");
    // A runtime folder others may enter is not used: the private temporary folder is.
    chmod(rt.dir.path.c_str(), 0755);
    std::string p = acAxSocketPath();
    EXPECT_NE(p.find("/zk-" + std::to_string(getuid())), std::string::npos) << p;
    struct stat st;
    ASSERT_EQ(stat(p.substr(0, p.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    chmod(rt.dir.path.c_str(), 0700);
}

TEST(AxPeer, OnlyTheSameUserPasses) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    EXPECT_EQ(acAxPeerIsUser(sv[0], getuid()), 1);
    EXPECT_EQ(acAxPeerIsUser(sv[0], getuid() + 1), 0);
    EXPECT_EQ(acAxPeerIsUser(sv[0], 0 == getuid() ? 1 : 0), 0);
    close(sv[0]);
    close(sv[1]);
    EXPECT_EQ(acAxPeerIsUser(-1, getuid()), 0);   // no socket: refused
}

TEST_F(AxHost, SocketIsPrivateAndGoesWithTheHost) {
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
    acAxStopListening();
    EXPECT_NE(lstat(path.c_str(), &st), 0);
}

namespace {
// One call on the application ("app"), its documents ("docs") or the active
// document ("doc"), the answer written as text.
std::string invokeOn(IDispatch* app, const std::string& target, DISPID id, WORD flags, const std::string& arg) {
    auto get = [](IDispatch* on, DISPID member) -> IDispatch* {
        VARIANT r;
        VariantInit(&r);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (FAILED(on->Invoke(member, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr)) || r.vt != VT_DISPATCH)
            return nullptr;
        return r.pdispVal;
    };
    IDispatch* on = app;
    if (target != "app") on = get(app, target == "docs" ? kAcAxAppDocuments : kAcAxAppActiveDocument);
    else app->AddRef();
    if (!on) return "no " + target;
    VARIANT a, r;
    VariantInit(&a);
    VariantInit(&r);
    if (!arg.empty() && arg[0] == 'b') {
        a.vt = VT_BOOL;
        a.boolVal = arg[1] == '1' ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (!arg.empty() && arg[0] == 'l') {
        a.vt = VT_I4;
        a.lVal = atoi(arg.c_str() + 1);
    } else if (!arg.empty() && arg[0] == 's') {
        a.vt = VT_BSTR;
        a.bstrVal = SysAllocString(ZkFromUtf8(arg.substr(1)).c_str());
    }
    DISPID named = DISPID_PROPERTYPUT;
    bool put = flags & DISPATCH_PROPERTYPUT;
    DISPPARAMS dp{arg.empty() ? nullptr : &a, put ? &named : nullptr, arg.empty() ? 0u : 1u, put ? 1u : 0u};
    EXCEPINFO info = {};
    HRESULT hr = on->Invoke(id, IID_NULL, 0, flags, &dp, &r, &info, nullptr);
    on->Release();
    VariantClear(&a);
    char buf[64];
    std::string out;
    if (hr == DISP_E_EXCEPTION) {
        out = "ERR " + ZkToUtf8(info.bstrDescription ? info.bstrDescription : L"");
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
    } else if (FAILED(hr)) {
        snprintf(buf, sizeof buf, "fail 0x%08X", (unsigned)hr);
        out = buf;
    } else if (r.vt == VT_EMPTY) {
        out = "empty";
    } else if (r.vt == VT_BOOL) {
        out = r.boolVal ? "bool 1" : "bool 0";
    } else if (r.vt == VT_I4) {
        out = "long " + std::to_string(r.lVal);
    } else if (r.vt == VT_BSTR) {
        out = "text " + ZkToUtf8(r.bstrVal);
    } else if (r.vt == VT_DISPATCH) {
        out = "object";
    } else {
        out = "type " + std::to_string(r.vt);
    }
    VariantClear(&r);
    return out;
}
}  // namespace

// The same answers in process (the object behind the host's CWinApp) and
// from another client over the socket.
TEST_F(AxHost, AnswersTheApplicationMembersInProcessAndOverTheSocket) {
    const WORD get = DISPATCH_PROPERTYGET, put = DISPATCH_PROPERTYPUT, method = DISPATCH_METHOD;
    struct Case {
        const char* target;
        DISPID id;
        WORD flags;
        const char* arg;
        const char* answer;
    } cases[] = {
        {"app", kAcAxAppVisible, get, "", "bool 0"},
        {"app", kAcAxAppVisible, put, "b1", "empty"},
        {"app", kAcAxAppVisible, get, "", "bool 1"},
        {"app", kAcAxAppVisible, put, "syes", "ERR Visible is not TRUE or FALSE."},
        {"app", kAcAxAppWindowState, get, "", "long 1"},
        {"app", kAcAxAppWindowState, put, "l3", "empty"},
        {"app", kAcAxAppWindowState, get, "", "long 3"},
        {"app", kAcAxAppWindowState, put, "l7", "ERR WindowState takes 1, 2 or 3."},
        {"app", kAcAxAppName, get, "", "text AutoCAD"},
        {"docs", kAcAxDocsCount, get, "", "long 1"},
        {"doc", kAcAxDocName, get, "", "text Drawing1.dwg"},
        {"docs", kAcAxDocsAdd, method, "sacadiso.dwt", "object"},
        {"docs", kAcAxDocsCount, get, "", "long 2"},
        {"doc", kAcAxDocName, get, "", "text Drawing2.dwg"},
        {"docs", kAcAxDocsAdd, method, "s/nonexistent/none.dwt", "ERR Template not found: /nonexistent/none.dwt"},
        {"docs", kAcAxDocsAdd, method, "sC:\\Program Files\\AutoCAD\\Template\\ACAD.DWT", "object"},
        {"docs", kAcAxDocsAdd, method, "", "object"},   // no template: the default drawing
        {"docs", kAcAxDocsCount, get, "", "long 4"},
        {"doc", kAcAxDocName, get, "", "text Drawing4.dwg"},
        {"doc", kAcAxDocSendCommand, method, "", "ERR The command text is missing."},
        {"doc", kAcAxDocHandleToObject, method, "sZZ", "ERR Unknown handle: ZZ"},
        {"app", 999, get, "", "fail 0x80020003"},
    };
    IDispatch* inProcess = nullptr;
    ASSERT_EQ(acedGetAcadWinApp()->GetIDispatch(FALSE)->QueryInterface(IID_IAcadApplication, (void**)&inProcess), S_OK);
    std::atomic<bool> stop{false};
    std::thread server;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "over the socket" : "in process");
        IDispatch* app = inProcess;
        if (round == 1) {
            // A fresh host's state again, then the same calls from a client.
            acDocManager->closeAll();
            acDocManager->appContextNewDocument(nullptr);
            ASSERT_EQ(invokeOn(inProcess, "app", kAcAxAppVisible, put, "b0"), "empty");
            ASSERT_EQ(invokeOn(inProcess, "app", kAcAxAppWindowState, put, "l1"), "empty");
            server = std::thread([&] {
                while (!stop) acAxServe(5);
            });
            ASSERT_EQ(ZkConnectPrivateDispatch(path, &app), S_OK);
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.id) + " " + c.arg);
            EXPECT_EQ(invokeOn(app, c.target, c.id, c.flags, c.arg), c.answer);
        }
        EXPECT_FALSE(acAxQuitRequested());
        if (round == 1) {
            EXPECT_EQ(invokeOn(app, "app", kAcAxAppQuit, method, ""), "empty");
            EXPECT_TRUE(acAxQuitRequested());
            app->Release();
        }
    }
    stop = true;
    server.join();
    inProcess->Release();
}

TEST_F(AxHost, SendCommandQueuesTypedLines) {
    // Blanks stay inside a line; a line ends at LF, CR, CR LF or a blank at the very end.
    EXPECT_EQ(sendCmd("LINE 0,0 1,1\n\nZK_LOADBAR "), kOk);
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"LINE 0,0 1,1", L"", L"ZK_LOADBAR"}));
    // Each blank is an Enter: the last one ends the line, one before it stays as an empty answer.
    EXPECT_EQ(sendCmd("ZKLINE 0,0 1,1  "), kOk);
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"ZKLINE 0,0 1,1 "}));
    EXPECT_EQ(sendCmd("A\r\nB\rC\n"), kOk);
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    // Text without an end waits for the rest, as on the command line.
    EXPECT_EQ(sendCmd("QN_R"), kOk);
    EXPECT_TRUE(drainTyped().empty());
    EXPECT_EQ(sendCmd("UN \"C:\\a b.qnf\" "), kOk);
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"QN_RUN \"C:\\a b.qnf\""}));
    // UTF-8 both ways.
    EXPECT_EQ(sendCmd("\xE7\xBB\x98\xE5\x9B\xBE\n"), kOk);
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"\u7ed8\u56fe"}));
    // ESC cancels what was typed, as the key does.
    EXPECT_EQ(sendCmd("ZKLI\x1b" "ZKLINE\n"), kOk);
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"ESC", L"ZKLINE"}));
}

TEST_F(AxHost, RequestsSplitAcrossWritesAndSeveralInOneWrite) {
    std::string two = frame(call(kAcAxAppVisible, DISPATCH_PROPERTYGET)) + frame(call(kAcAxAppName, DISPATCH_PROPERTYGET));
    ASSERT_EQ(send(fd, two.data(), 3, MSG_NOSIGNAL), 3);
    acAxServe(20);
    ASSERT_EQ(send(fd, two.data() + 3, two.size() - 3, MSG_NOSIGNAL), (ssize_t)(two.size() - 3));
    std::string got;
    std::string want = frame(boolReply(false)) + frame("V" + bstrArg("AutoCAD"));
    for (int i = 0; i < 50 && got.size() < want.size(); ++i) got += serveAndRead(fd);
    EXPECT_EQ(got, want);
}

TEST_F(AxHost, MalformedFramesCloseTheConnection) {
    const char* bad[] = {"abc\nGetVisible", "9999999\n", "12345678\n", "-1\n", "\nGetVisible", "99999999999999999999"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        int c = connectRaw(path);
        ASSERT_GE(c, 0);
        ASSERT_EQ(send(c, b, strlen(b), MSG_NOSIGNAL), (ssize_t)strlen(b));
        EXPECT_EQ(serveAndRead(c), "<closed>");
        close(c);
    }
    // The host goes on serving others.
    EXPECT_EQ(ask(fd, call(kAcAxAppVisible, DISPATCH_PROPERTYGET)), frame(boolReply(false)));
}

TEST_F(AxHost, StaleSocketIsReplacedButOtherFilesStay) {
    acAxStopListening();
    close(fd);
    fd = -1;
    // A socket left by a host that died.
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    ASSERT_EQ(bind(s, (sockaddr*)&a, sizeof(a)), 0);
    close(s);
    EXPECT_EQ(acAxListen(), 1);
    acAxStopListening();
    // A plain file in the way is not deleted.
    writeText(path, "mine");
    EXPECT_EQ(acAxListen(), 0);
    EXPECT_NE(acAxHostError().find(L"in the way"), std::wstring::npos);
    EXPECT_EQ(readText(path), "mine");
    unlink(path.c_str());
}

TEST_F(AxHost, ClientOfTheLibraryTalksToTheHost) {
    // The client blocks for its reply, so the host serves from a second thread here.
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) acAxServe(5);
    });
    AcAxApplication app;
    ASSERT_EQ(app.attach(), 1) << std::string(app.lastError().begin(), app.lastError().end());
    EXPECT_EQ(app.startedPid(), 0);
    bool visible = true;
    EXPECT_EQ(app.getVisible(visible), 1);
    EXPECT_FALSE(visible);
    EXPECT_EQ(app.setVisible(true), 1);
    EXPECT_EQ(app.getVisible(visible), 1);
    EXPECT_TRUE(visible);
    long count = 0;
    EXPECT_EQ(app.documentsCount(count), 1);
    EXPECT_EQ(count, 1);
    std::wstring name;
    EXPECT_EQ(app.activeDocument(name), 1);
    EXPECT_EQ(name, L"Drawing1.dwg");
    EXPECT_EQ(app.setWindowState(9), 0);
    EXPECT_EQ(app.lastError(), L"WindowState takes 1, 2 or 3.");
    EXPECT_EQ(app.sendCommand(L"ZKLINE 0,0 1,1\n"), 1);
    stop = true;
    server.join();
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"ZKLINE 0,0 1,1"}));
    // The host going away is a failure, not a hang.
    acAxStopListening();
    EXPECT_EQ(app.getVisible(visible), 0);
    EXPECT_FALSE(app.isAttached());
    EXPECT_EQ(app.attach(), 0);
}

// Connections that send nothing are closed after the idle time, and a full
// house never locks a new client out: the quietest connection makes room.
TEST_F(AxHost, IdleConnectionsNeverLockClientsOut) {
    acAxSetIdleTimeout(400);
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) {
        int c = connectRaw(path);
        ASSERT_GE(c, 0);
        idle.push_back(c);
        acAxServe(0);
    }
    EXPECT_LE(acAxConnectionCount(), 64u);
    // A newcomer is served at once.
    int late = connectRaw(path);
    ASSERT_GE(late, 0);
    EXPECT_EQ(ask(late, call(kAcAxAppVisible, DISPATCH_PROPERTYGET)), frame(boolReply(false)));
    // The oldest went first: the first idle connection is closed, the last is not.
    char b;
    EXPECT_EQ(recv(idle.front(), &b, 1, MSG_DONTWAIT), 0);
    EXPECT_EQ(recv(idle.back(), &b, 1, MSG_DONTWAIT), -1);
    // After the idle time the quiet ones are gone; one that talks stays.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ask(late, call(kAcAxAppVisible, DISPATCH_PROPERTYGET)), frame(boolReply(false)));
        acAxServe(100);
    }
    EXPECT_EQ(recv(idle.back(), &b, 1, MSG_DONTWAIT), 0);
    EXPECT_EQ(ask(late, call(kAcAxAppWindowState, DISPATCH_PROPERTYGET)), frame(longReply(1)));
    EXPECT_LE(acAxConnectionCount(), 1u);
    for (int c : idle) close(c);
    close(late);
    acAxSetIdleTimeout(0);
}

// The library's client connects again when the host closed its quiet
// connection, so a starter that waits a while is not cut off.
TEST_F(AxHost, ClientReconnectsAfterTheIdleClose) {
    acAxSetIdleTimeout(200);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) acAxServe(5);
    });
    AcAxApplication app;
    ASSERT_EQ(app.attach(path), 1);
    bool visible = true;
    EXPECT_EQ(app.getVisible(visible), 1);
    usleep(600000);
    EXPECT_EQ(app.getVisible(visible), 1) << std::string(app.lastError().begin(), app.lastError().end());
    stop = true;
    server.join();
    acAxSetIdleTimeout(0);
}

// A drawing opened from the desktop while the host runs: an existing one
// opens there, one that does not exist yet is made there under its name, a
// FIFO under a drawing's name is refused at once and leaves the host
// answering, and a name holding a NUL is refused instead of opening the
// part before it.
TEST_F(AxHost, ADrawingHandedOverOpensOrIsMadeThereAndNamesThatAreNoDrawingsAreRefused) {
    TempDir t;
    const std::string kept = t.path + "/kept.dxf";
    writeText(kept, "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
    ASSERT_EQ(0, mkfifo((t.path + "/fifo.dxf").c_str(), 0600));
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) acAxServe(5);
    });
    AcAxApplication app;
    auto text = [&] { return ZkToUtf8(app.lastError()); };
    long count = 0;
    std::wstring name;
    EXPECT_EQ(app.handOver(ZkFromUtf8(t.path + "/new.dxf")), 1) << text();
    EXPECT_EQ(app.activeDocument(name), 1);
    EXPECT_EQ(name, L"new.dxf");
    EXPECT_EQ(access((t.path + "/new.dxf").c_str(), F_OK), -1) << "made, not saved";
    EXPECT_EQ(app.handOver(ZkFromUtf8(kept)), 1) << text();
    EXPECT_EQ(app.activeDocument(name), 1);
    EXPECT_EQ(name, L"kept.dxf");
    // The same names again choose their tabs.
    EXPECT_EQ(app.handOver(ZkFromUtf8(t.path + "/new.dxf")), 1) << text();
    EXPECT_EQ(app.documentsCount(count), 1);
    EXPECT_EQ(count, 3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.handOver(ZkFromUtf8(t.path + "/fifo.dxf")), 0);
    EXPECT_NE(text().find("not a regular file"), std::string::npos) << text();
    EXPECT_EQ(app.documentsCount(count), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(count, 3);
    for (const std::wstring& bad : {ZkFromUtf8(kept) + std::wstring(1, L'\0') + L"x", ZkFromUtf8(t.path + "/other") +
                                                                                         std::wstring(1, L'\0') + L".dxf"}) {
        EXPECT_EQ(app.documentsOpen(bad), 0);
        EXPECT_NE(text().find("NUL"), std::string::npos) << text();
        EXPECT_EQ(app.handOver(bad), 0);
        EXPECT_NE(text().find("NUL"), std::string::npos) << text();
    }
    EXPECT_EQ(access((t.path + "/other").c_str(), F_OK), -1);
    EXPECT_EQ(app.documentsCount(count), 1);
    EXPECT_EQ(count, 3);
    stop = true;
    server.join();
    // Nobody listens: the caller opens the drawing itself.
    acAxStopListening();
    EXPECT_EQ(app.handOver(ZkFromUtf8(kept)), -1);
}

// Many clients at once, each holding the documents while it opens one: every
// one is served, none finds its connection closed under it, however many
// there are beyond the connections the host keeps.
TEST_F(AxHost, ManyClientsAtOnceAreEachServedWithoutAReset) {
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) acAxServe(5);
    });
    const int kClients = 300;
    std::atomic<int> served{0};
    std::vector<std::string> failures;
    std::mutex failed;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            AcAxApplication app;
            long count = 0;
            bool visible = false;
            // Documents.Count holds the documents object between its two calls.
            if (app.attach(path) && app.documentsCount(count) && app.getVisible(visible) && app.documentsCount(count)) {
                ++served;
            } else {
                std::lock_guard<std::mutex> l(failed);
                failures.push_back(ZkToUtf8(app.lastError()));
            }
        });
    for (auto& c : clients) c.join();
    stop = true;
    server.join();
    EXPECT_EQ(served, kClients) << (failures.empty() ? std::string() : failures.front());
    EXPECT_LE(acAxConnectionCount(), 64u);
}

namespace {
LONG countOf(COleDispatchDriver& set) {
    LONG n = -1;
    set.GetProperty(kAcAxSetCount, VT_I4, &n);
    return n;
}
}  // namespace

// The export path of the drawing operations: the application interface, the
// active document, a named selection set filled by handle, and Export.
TEST(AxApplication, ExportsASelectionSetAsAMetafileTwice) {
    TempDir t;
    acDocManager->appContextNewDocument(nullptr);
    AcDbDatabase* db = curDoc()->database();
    acDocManager->lockDocument(curDoc());
    AcDbObjectId line = addToModel(db, new AcDbLine(AcGePoint3d(10, 20, 0), AcGePoint3d(110, 70, 0)));
    addToModel(db, new AcDbCircle(AcGePoint3d(500, 500, 0), AcGeVector3d::kZAxis, 5));   // not exported
    acDocManager->unlockDocument(curDoc());
    std::wstring handle = line.handle().toString();

    IDispatch* app = nullptr;
    ASSERT_EQ(acedGetAcadWinApp()->GetIDispatch(FALSE)->QueryInterface(IID_IAcadApplication, (void**)&app), S_OK);
    COleDispatchDriver acad(app);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        COleDispatchDriver doc(objectOf(acad, kAcAxAppActiveDocument));
        COleDispatchDriver sets(objectOf(doc, kAcAxDocSelectionSets));
        COleDispatchDriver set(objectOf(sets, kAcAxSetsAdd, DISPATCH_METHOD, (const BYTE*)VTS_BSTR, L"WMF"));
        ASSERT_NE(set.m_lpDispatch, nullptr);
        // A second set of the same name is refused while the first lives.
        try {
            objectOf(sets, kAcAxSetsAdd, DISPATCH_METHOD, (const BYTE*)VTS_BSTR, L"wmf");
            ADD_FAILURE() << "a duplicate name was taken";
        } catch (COleDispatchException* e) {
            EXPECT_EQ(e->m_strDescription, CString(L"Duplicate record name"));
            e->Delete();
        }
        IDispatch* obj = objectOf(doc, kAcAxDocHandleToObject, DISPATCH_METHOD, (const BYTE*)VTS_BSTR, handle.c_str());
        ASSERT_NE(obj, nullptr);
        COleVariant items;
        items.vt = VT_ARRAY | VT_DISPATCH;
        items.parray = SafeArrayCreateVector(VT_DISPATCH, 0, 1);
        LONG i0 = 0;
        SafeArrayPutElement(items.parray, &i0, obj);
        set.InvokeHelper(kAcAxSetAddItems, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_VARIANT, &items);
        set.InvokeHelper(kAcAxSetAddItems, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_DISPATCH, obj);   // once only
        obj->Release();
        EXPECT_EQ(countOf(set), 1);
        std::wstring file = t.wfile("pic" + std::to_string(round));
        doc.InvokeHelper(kAcAxDocExport, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)(VTS_BSTR VTS_BSTR VTS_DISPATCH),
                         file.c_str(), L"WMF", set.m_lpDispatch);
        set.InvokeHelper(kAcAxSetDelete, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_NONE);
        LONG left = -1;
        sets.GetProperty(kAcAxSetsCount, VT_I4, &left);
        EXPECT_EQ(left, 0);

        std::string wmf = t.file("pic" + std::to_string(round) + ".WMF");   // the extension is appended
        WmfPicture pic = readWmfPicture(wmf);
        ASSERT_FALSE(pic.svg.empty()) << "wmf2svg refused " << wmf;
        // Only the line, fitted into the picture with y down: its start is the
        // lower left corner, its end the upper right one.
        ASSERT_GT(pic.height, 0) << pic.svg;
        EXPECT_NEAR(pic.width / pic.height, 2.0, 0.01);
        ASSERT_EQ(pic.lines, 1) << pic.svg;
        EXPECT_NEAR(pic.x1, 0, 0.5);
        EXPECT_NEAR(pic.y1, pic.height, 0.5);
        EXPECT_NEAR(pic.x2, pic.width, 0.5);
        EXPECT_NEAR(pic.y2, 0, 0.5);
        EXPECT_FALSE(pic.ellipses) << pic.svg;   // the circle was not in the set
    }
    acDocManager->closeAll();
}

// Without a screen, the active selection exported is pictured in the window
// that picked it, at the size the drawing view would show that window (a
// unit a pixel; wmf2svg gives points, 72 an inch): the upright line inside
// keeps its place in it. A set made otherwise is pictured by its entities'
// extents, which the upright line spans from top to bottom.
TEST(AxApplication, TheActiveSetPickedByAWindowIsExportedInThatWindow) {
    TempDir t;
    acDocManager->appContextNewDocument(nullptr);
    AcDbDatabase* db = curDoc()->database();
    acDocManager->lockDocument(curDoc());
    addToModel(db, new AcDbLine(AcGePoint3d(50, 10, 0), AcGePoint3d(50, 90, 0)));
    addToModel(db, new AcDbLine(AcGePoint3d(100, 50, 0), AcGePoint3d(300, 50, 0)));   // out to the right
    acDocManager->unlockDocument(curDoc());
    IDispatch* app = nullptr;
    ASSERT_EQ(acedGetAcadWinApp()->GetIDispatch(FALSE)->QueryInterface(IID_IAcadApplication, (void**)&app), S_OK);
    COleDispatchDriver acad(app);
    struct Case {
        const wchar_t* mode;   // of the selection
        const char* name;
        double ratio;          // of the picture, width to height
        double top, bottom;    // of the upright line, parts of the height from the top
    } cases[] = {{L"C", "C", 2.0, 0.1, 0.9}, {L"X", "X", 250.0 / 80, 0.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool byWindow = c.mode[0] == L'C';
        ads_point a = {200, 100, 0}, b = {0, 0, 0};
        ads_name ss;
        ASSERT_EQ(RTNORM, acedSSGet(c.mode, byWindow ? a : nullptr, byWindow ? b : nullptr, nullptr, ss));
        acedSSFree(ss);
        COleDispatchDriver doc(objectOf(acad, kAcAxAppActiveDocument));
        COleDispatchDriver set(objectOf(doc, kAcAxDocActiveSelectionSet));
        EXPECT_EQ(countOf(set), 2);
        const std::wstring file = t.wfile(std::string("active") + c.name);
        doc.InvokeHelper(kAcAxDocExport, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)(VTS_BSTR VTS_BSTR VTS_DISPATCH),
                         file.c_str(), L"WMF", set.m_lpDispatch);
        const WmfPicture pic = readWmfPicture(t.file(std::string("active") + c.name + ".WMF"));
        ASSERT_FALSE(pic.svg.empty()) << "wmf2svg refused the picture";
        ASSERT_GT(pic.height, 0) << pic.svg;
        EXPECT_NEAR(pic.width / pic.height, c.ratio, 0.01) << pic.svg;
        if (byWindow) {
            // 1024 by 512 pixels
            EXPECT_NEAR(pic.width, 768, 1) << pic.svg;
            EXPECT_NEAR(pic.height, 384, 1) << pic.svg;
        }
        // the first line drawn is the upright one, drawn upwards
        ASSERT_EQ(pic.lines, 2) << pic.svg;
        EXPECT_NEAR(pic.y2 / pic.height, c.top, 0.005) << pic.svg;
        EXPECT_NEAR(pic.y1 / pic.height, c.bottom, 0.005) << pic.svg;
    }
    acDocManager->closeAll();
}

// The document window over the socket: a proxy made here whose parent's
// parent mirrors the host's main frame, following WindowState and Visible,
// gone when the client lets go of the application.
TEST_F(AxHost, TheDocumentWindowOfAnotherProcessIsAProxyOfTheHostFrame) {
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) acAxServe(5);
    });
    IDispatch* remote = nullptr;
    ASSERT_EQ(ZkConnectPrivateDispatch(path, &remote), S_OK);
    HWND frame = nullptr;
    {
        COleDispatchDriver app(remote);
        app.SetProperty(kAcAxAppVisible, VT_BOOL, TRUE);
        app.SetProperty(kAcAxAppWindowState, VT_I4, 1);
        COleDispatchDriver doc(objectOf(app, kAcAxAppActiveDocument));
        LONG h = 0;
        doc.GetProperty(kAcAxDocHwnd, VT_I4, &h);
        HWND proxy = (HWND)(intptr_t)h;
        ASSERT_TRUE(IsWindow(proxy));
        CWnd* hostDoc = acedGetAcadDwgView();
        EXPECT_NE(proxy, hostDoc->GetSafeHwnd());   // the host's own window stays in the host
        frame = GetParent(GetParent(proxy));
        ASSERT_TRUE(IsWindow(frame));
        CRect want, got;
        acedGetAcadFrame()->GetWindowRect(&want);
        GetWindowRect(frame, &got);
        EXPECT_EQ(got, want);
        EXPECT_TRUE(IsWindowVisible(frame));
        // Puts of WindowState and Visible are mirrored at once.
        app.SetProperty(kAcAxAppVisible, VT_BOOL, FALSE);
        EXPECT_FALSE(IsWindowVisible(frame));
        app.SetProperty(kAcAxAppWindowState, VT_I4, 3);
        app.SetProperty(kAcAxAppVisible, VT_BOOL, TRUE);
        EXPECT_TRUE(IsWindowVisible(frame));
        // Read again: the same proxy.
        LONG again = 0;
        doc.GetProperty(kAcAxDocHwnd, VT_I4, &again);
        EXPECT_EQ(again, h);
        // In process the member answers the host's own window.
        IDispatch* local = acAxApplicationObject();
        COleDispatchDriver localApp(local);
        COleDispatchDriver localDoc(objectOf(localApp, kAcAxAppActiveDocument));
        LONG own = 0;
        localDoc.GetProperty(kAcAxDocHwnd, VT_I4, &own);
        EXPECT_EQ((HWND)(intptr_t)own, hostDoc->GetSafeHwnd());
        EXPECT_EQ(GetParent(GetParent((HWND)(intptr_t)own)), acedGetAcadFrame()->GetSafeHwnd());
    }
    EXPECT_FALSE(IsWindow(frame));   // the proxies went with the connection
    stop = true;
    server.join();
}

// WindowState and Visible change the host's main frame and are read back
// from it: through dispatch in process, from the frame window itself, and
// through the frame proxy of a caller over the socket.
TEST_F(AxHost, WindowStateAndVisibleActOnTheHostFrameAndAreReadFromIt) {
    const RECT work{0, 0, 1600, 860};
    ZkSetWorkArea(work);
    CMDIFrameWnd* hostFrame = acedGetAcadFrame();
    ASSERT_NE(hostFrame, nullptr);
    CRect normal;
    hostFrame->GetWindowRect(&normal);
    // A window of the frame's style maximised: the maximised rectangle of the work area.
    CRect maximised;
    {
        CWnd probe;
        ASSERT_TRUE(probe.CreateEx(0, nullptr, L"probe", WS_OVERLAPPEDWINDOW, normal, nullptr, 0));
        probe.ShowWindow(SW_MAXIMIZE);
        probe.GetWindowRect(&maximised);
        probe.DestroyWindow();
    }
    ASSERT_NE(maximised, normal);
    enum Rect { kNormal, kMaximised, kIconic };
    const struct {
        const char* put;   // "v0"/"v1": Visible; "s1".."s3": WindowState; "f3"/"f1": the user changes the frame
        bool visible;
        long windowState;
        Rect rect;
    } steps[] = {
        {"s3", false, 3, kMaximised},   // hidden: the state changes, the frame stays hidden
        {"v1", true, 3, kMaximised},    // shown in the state it had
        {"s2", true, 2, kIconic},
        {"s1", true, 1, kNormal},
        {"s3", true, 3, kMaximised},
        {"v0", false, 3, kMaximised},   // hidden keeps the state
        {"v1", true, 3, kMaximised},
        {"s1", true, 1, kNormal},
        {"f3", true, 3, kMaximised},    // read from the frame, not from a stored number
        {"f1", true, 1, kNormal},
        {"v0", false, 1, kNormal},
    };
    std::atomic<bool> stop{false};
    std::thread server;
    IDispatch* inProcess = acAxApplicationObject();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "over the socket" : "in process");
        IDispatch* app = inProcess;
        if (round == 1) {
            server = std::thread([&] {
                while (!stop) acAxServe(5);
            });
            ASSERT_EQ(ZkConnectPrivateDispatch(path, &app), S_OK);
        }
        COleDispatchDriver drv(app, round == 1);
        HWND proxyFrame = nullptr;
        if (round == 1) {
            drv.SetProperty(kAcAxAppVisible, VT_BOOL, FALSE);
            COleDispatchDriver doc(objectOf(drv, kAcAxAppActiveDocument));
            LONG h = 0;
            doc.GetProperty(kAcAxDocHwnd, VT_I4, &h);
            proxyFrame = GetParent(GetParent((HWND)(intptr_t)h));
            ASSERT_TRUE(IsWindow(proxyFrame));
        }
        for (const auto& s : steps) {
            SCOPED_TRACE(s.put);
            const int n = s.put[1] - '0';
            if (s.put[0] == 'v') drv.SetProperty(kAcAxAppVisible, VT_BOOL, n);
            else if (s.put[0] == 's') drv.SetProperty(kAcAxAppWindowState, VT_I4, n);
            else hostFrame->ShowWindow(n == 3 ? SW_MAXIMIZE : SW_SHOWNORMAL);
            BOOL visible = FALSE;
            LONG windowState = 0;
            drv.GetProperty(kAcAxAppVisible, VT_BOOL, &visible);
            drv.GetProperty(kAcAxAppWindowState, VT_I4, &windowState);
            EXPECT_EQ(s.visible, visible != FALSE);
            EXPECT_EQ(s.windowState, windowState);
            EXPECT_EQ(s.visible, hostFrame->IsWindowVisible() != FALSE);
            EXPECT_EQ(s.windowState == 3, hostFrame->IsZoomed() != FALSE);
            EXPECT_EQ(s.windowState == 2, hostFrame->IsIconic() != FALSE);
            CRect got;
            hostFrame->GetWindowRect(&got);
            if (s.rect == kNormal) EXPECT_EQ(got, normal);
            if (s.rect == kMaximised) EXPECT_EQ(got, maximised);
            // The caller's proxy follows each put.
            if (proxyFrame && s.put[0] != 'f') {
                CRect mirrored;
                GetWindowRect(proxyFrame, &mirrored);
                if (s.rect != kIconic) EXPECT_EQ(mirrored, got);
                EXPECT_EQ(s.visible, IsWindowVisible(proxyFrame) != FALSE);
                EXPECT_EQ(s.visible && s.windowState == 3, IsZoomed(proxyFrame) != FALSE);
            }
        }
    }
    stop = true;
    server.join();
    inProcess->Release();
    hostFrame->ShowWindow(SW_SHOWNORMAL);
    hostFrame->ShowWindow(SW_HIDE);
    ZkSetWorkArea(RECT{0, 0, 1920, 1080});
}
