// The automation socket of the CAD host: folder, peers, frames and requests,
// served in this process and spoken to with raw bytes.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>
#include "acautomation.h"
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
        ASSERT_EQ(ask(fd, "SetVisible 0"), frame("OK"));
        ASSERT_EQ(ask(fd, "SetWindowState 1"), frame("OK"));
    }
    void TearDown() override {
        if (fd >= 0) close(fd);
        acAxStopListening();
        drainTyped();
        acDocManager->closeAll();
    }
    RuntimeDir rt;
    std::string path;
    int fd = -1;
};
}  // namespace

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

TEST_F(AxHost, AnswersTheApplicationMembers) {
    struct Case {
        const char* req;
        const char* reply;
    } cases[] = {
        {"GetVisible", "OK 0"},
        {"SetVisible 1", "OK"},
        {"GetVisible", "OK 1"},
        {"SetVisible yes", "ERR SetVisible takes 0 or 1."},
        {"GetWindowState", "OK 1"},
        {"SetWindowState 3", "OK"},
        {"GetWindowState", "OK 3"},
        {"SetWindowState 7", "ERR SetWindowState takes 1, 2 or 3."},
        {"DocumentsCount", "OK 1"},
        {"ActiveDocument", "OK Drawing1.dwg"},
        {"DocumentsAdd acadiso.dwt", "OK Drawing2.dwg"},
        {"DocumentsCount", "OK 2"},
        {"ActiveDocument", "OK Drawing2.dwg"},
        {"DocumentsAdd /nonexistent/none.dwt", "ERR Template not found: /nonexistent/none.dwt"},
        {"DocumentsAdd C:\\Program Files\\AutoCAD\\Template\\ACAD.DWT", "OK Drawing3.dwg"},
        {"DocumentsAdd", "OK Drawing4.dwg"},
        {"DocumentsCount", "OK 4"},
        {"DocumentHwnd", "OK 0"},
        {"Frobnicate", "ERR Unknown request \"Frobnicate\"."},
        {"", "ERR Unknown request \"\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.req);
        EXPECT_EQ(ask(fd, c.req), frame(c.reply));
    }
    EXPECT_FALSE(acAxQuitRequested());
    EXPECT_EQ(ask(fd, "Quit"), frame("OK"));
    EXPECT_TRUE(acAxQuitRequested());
}

TEST_F(AxHost, SendCommandQueuesTypedLines) {
    // Blanks stay inside a line; a line ends at LF, CR, CR LF or a blank at the very end.
    EXPECT_EQ(ask(fd, "SendCommand LINE 0,0 1,1\n\nZK_LOADBAR "), frame("OK"));
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"LINE 0,0 1,1", L"", L"ZK_LOADBAR"}));
    // Each blank is an Enter: the last one ends the line, one before it stays as an empty answer.
    EXPECT_EQ(ask(fd, "SendCommand ZKLINE 0,0 1,1  "), frame("OK"));
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"ZKLINE 0,0 1,1 "}));
    EXPECT_EQ(ask(fd, "SendCommand A\r\nB\rC\n"), frame("OK"));
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    // Text without an end waits for the rest, as on the command line.
    EXPECT_EQ(ask(fd, "SendCommand QN_R"), frame("OK"));
    EXPECT_TRUE(drainTyped().empty());
    EXPECT_EQ(ask(fd, "SendCommand UN \"C:\\a b.qnf\" "), frame("OK"));
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"QN_RUN \"C:\\a b.qnf\""}));
    // UTF-8 both ways.
    EXPECT_EQ(ask(fd, "SendCommand \xE7\xBB\x98\xE5\x9B\xBE\n"), frame("OK"));
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"\u7ed8\u56fe"}));
    // ESC cancels what was typed, as the key does.
    EXPECT_EQ(ask(fd, "SendCommand ZKLI\x1b" "ZKLINE\n"), frame("OK"));
    EXPECT_EQ(drainTyped(), (std::vector<std::wstring>{L"ESC", L"ZKLINE"}));
}

TEST_F(AxHost, RequestsSplitAcrossWritesAndSeveralInOneWrite) {
    std::string two = frame("GetVisible") + frame("DocumentsCount");
    ASSERT_EQ(send(fd, two.data(), 3, MSG_NOSIGNAL), 3);
    acAxServe(20);
    ASSERT_EQ(send(fd, two.data() + 3, two.size() - 3, MSG_NOSIGNAL), (ssize_t)(two.size() - 3));
    std::string got;
    for (int i = 0; i < 50 && got.size() < frame("OK 0").size() + frame("OK 1").size(); ++i) got += serveAndRead(fd);
    EXPECT_EQ(got, frame("OK 0") + frame("OK 1"));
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
    EXPECT_EQ(ask(fd, "GetVisible"), frame("OK 0"));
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
    EXPECT_EQ(app.lastError(), L"SetWindowState takes 1, 2 or 3.");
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
    EXPECT_EQ(ask(late, "GetVisible"), frame("OK 0"));
    // The oldest went first: the first idle connection is closed, the last is not.
    char b;
    EXPECT_EQ(recv(idle.front(), &b, 1, MSG_DONTWAIT), 0);
    EXPECT_EQ(recv(idle.back(), &b, 1, MSG_DONTWAIT), -1);
    // After the idle time the quiet ones are gone; one that talks stays.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ask(late, "GetVisible"), frame("OK 0"));
        acAxServe(100);
    }
    EXPECT_EQ(recv(idle.back(), &b, 1, MSG_DONTWAIT), 0);
    EXPECT_EQ(ask(late, "DocumentsCount"), frame("OK 1"));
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
