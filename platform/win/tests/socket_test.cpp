// Private sockets: the folder, the peer checks both ways, and the listener
// serving dispatch calls with its idle rule and the client's new connection.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testutil.h"
#include "zksocket.h"

namespace {
// 1 Child -> a new object; 2 Live -> objects alive.
int g_objects = 0;
struct SocketObj : ZkDispatchObject {
  SocketObj() { g_objects++; }
  ~SocketObj() override { g_objects--; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override {
    if (id == 1) {
      r->vt = VT_DISPATCH;
      r->pdispVal = new SocketObj;
      return S_OK;
    }
    if (id == 2) {
      r->vt = VT_I4;
      r->lVal = g_objects;
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

HRESULT Call(IDispatch* d, DISPID id, VARIANT* r) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VariantInit(r);
  return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, r, nullptr, nullptr);
}

// XDG_RUNTIME_DIR at a private folder while alive.
struct Runtime {
  TempDir dir;
  Runtime() {
    chmod(dir.path.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
  }
  ~Runtime() { unsetenv("XDG_RUNTIME_DIR"); }
};

// Serves the listener from a thread until stopped.
struct Server {
  ZkWireListener& l;
  std::atomic<bool> stop{false};
  std::thread t;
  explicit Server(ZkWireListener& listener) : l(listener), t([this] {
    while (!stop) l.Serve(5);
  }) {}
  ~Server() {
    stop = true;
    t.join();
  }
};
}  // namespace

TEST(PrivateSocket, PathOnlyInAFolderOfThisUser) {
  Runtime rt;
  EXPECT_EQ(ZkPrivateSocketPath("x.sock"), rt.dir.path + "/x.sock");
  chmod(rt.dir.path.c_str(), 0755);  // others may enter: the private temporary folder instead
  std::string p = ZkPrivateSocketPath("x.sock");
  EXPECT_NE(p.find("/zk-" + std::to_string(getuid()) + "/x.sock"), std::string::npos) << p;
}

TEST(PrivateSocket, ListenerServesAndTheRootConnectsAgain) {
  Runtime rt;
  std::string path = ZkPrivateSocketPath("t.sock");
  SocketObj* root = new SocketObj;
  ZkWireListener l;
  std::wstring why;
  ASSERT_TRUE(l.Listen(path, root, why));
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // One listener per path.
  ZkWireListener second;
  EXPECT_FALSE(second.Listen(path, root, why));
  EXPECT_NE(why.find(L"Another server"), std::wstring::npos);
  l.SetIdleTimeout(150);
  IDispatch* app = nullptr;
  {
    Server s(l);
    ASSERT_EQ(ZkConnectPrivateDispatch(path, &app), S_OK);
    VARIANT r;
    ASSERT_EQ(Call(app, 1, &r), S_OK);
    IDispatch* child = r.pdispVal;
    // Quiet, but holding an object: the connection stays.
    usleep(400000);
    EXPECT_EQ(l.Connections(), 1u);
    ASSERT_EQ(Call(child, 2, &r), S_OK);
    EXPECT_EQ(r.lVal, 2);
    child->Release();
    usleep(400000);
    EXPECT_EQ(l.Connections(), 0u);  // quiet with only the root: closed
    ASSERT_EQ(Call(app, 2, &r), S_OK);  // the root connects again
    EXPECT_EQ(r.lVal, 1);
    ASSERT_EQ(Call(app, 1, &r), S_OK);
    child = r.pdispVal;
    s.stop = true;
    s.t.join();
    // The server goes and comes back: the root goes on, the old child does not.
    l.Stop();
    EXPECT_NE(lstat(path.c_str(), &st), 0);
    ASSERT_TRUE(l.Listen(path, root, why));
    s.stop = false;
    s.t = std::thread([&] {
      while (!s.stop) l.Serve(5);
    });
    EXPECT_EQ(Call(child, 2, &r), RPC_E_DISCONNECTED);
    ASSERT_EQ(Call(app, 2, &r), S_OK);
    EXPECT_EQ(r.lVal, 1);
    child->Release();
    app->Release();
  }
  l.Stop();
  root->Release();
  EXPECT_EQ(g_objects, 0);
}

// Both ends refuse a peer of another user (the socket file's mode set aside).
TEST(PrivateSocket, AnotherUserIsRefusedBothWays) {
  if (getuid() != 0) GTEST_SKIP() << "needs to run as root to become another user";
  TempDir dir;
  chmod(dir.path.c_str(), 0777);
  const uid_t other = 65534;
  // Our listener: the other user's connection is closed unanswered.
  std::string path = dir / "mine.sock";
  SocketObj* root = new SocketObj;
  ZkWireListener l;
  std::wstring why;
  ASSERT_TRUE(l.Listen(path, root, why));
  chmod(path.c_str(), 0666);
  pid_t pid = fork();
  if (pid == 0) {
    if (setuid(other) != 0) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(4);
    std::string call = ZkWireFrame(std::string("C\x01\0\0\0\x02\0\0\0\x02\0\0\0", 13));
    if (send(fd, call.data(), call.size(), MSG_NOSIGNAL) < 0) _exit(0);  // already closed
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) _exit(5);
    char c;
    ssize_t n = recv(fd, &c, 1, 0);
    _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 6);  // closed without a reply
  }
  {
    Server s(l);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  l.Stop();
  root->Release();
  // Another user's listener: our client does not talk to it.
  std::string theirs = dir / "theirs.sock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid = fork();
  if (pid == 0) {
    if (setuid(other) != 0) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, theirs.c_str(), sizeof a.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) _exit(4);
    chmod(theirs.c_str(), 0666);
    if (write(ready[1], "r", 1) != 1) _exit(5);
    int c = accept(fd, nullptr, nullptr);
    char b;
    _exit(c >= 0 && read(c, &b, 1) == 0 ? 0 : 6);  // the client hangs up without a word
  }
  char r;
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  EXPECT_EQ(ZkConnectPrivate(theirs, why), -1);
  EXPECT_NE(why.find(L"another user"), std::wstring::npos);
  IDispatch* d = nullptr;
  EXPECT_EQ(ZkConnectPrivateDispatch(theirs, &d), MK_E_UNAVAILABLE);
  EXPECT_EQ(d, nullptr);
  int status = 0;
  waitpid(pid, &status, 0);
  close(ready[0]);
  close(ready[1]);
}

// Clients holding objects have places of their own: with 64 of them a
// newcomer is served; when every place is taken by a holder, a newcomer's
// call is answered with the reason instead of left waiting, and it is served
// once a holder lets go.
TEST(PrivateSocket, HoldersLeaveRoomAndAFullHouseRefusesWithAReason) {
  Runtime rt;
  std::string path = ZkPrivateSocketPath("t.sock");
  SocketObj* root = new SocketObj;
  ZkWireListener l;
  std::wstring why;
  ASSERT_TRUE(l.Listen(path, root, why));
  {
    Server s(l);
    std::vector<IDispatch*> roots, held;
    auto newcomer = [&](HRESULT& hr, std::wstring& said) {
      IDispatch* app = nullptr;
      said.clear();
      if (ZkConnectPrivateDispatch(path, &app, &why, 20000) != S_OK) {
        hr = E_FAIL;
        said = why;
        return;
      }
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      VARIANT r;
      VariantInit(&r);
      EXCEPINFO info{};
      hr = app->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, &info, nullptr);
      if (info.bstrDescription) said = info.bstrDescription;
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrHelpFile);
      app->Release();
    };
    HRESULT hr = S_OK;
    std::wstring said;
    for (int i = 0; i < 192; ++i) {
      IDispatch* app = nullptr;
      ASSERT_EQ(ZkConnectPrivateDispatch(path, &app, &why, 20000), S_OK);
      roots.push_back(app);
      VARIANT r;
      ASSERT_EQ(Call(app, 1, &r), S_OK) << "holder " << i + 1;
      held.push_back(r.pdispVal);
      if (i == 69) {
        newcomer(hr, said);
        EXPECT_EQ(hr, S_OK) << "beside 70 holders: " << ZkToUtf8(said);
      }
    }
    newcomer(hr, said);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_NE(said.find(L"try again later"), std::wstring::npos) << ZkToUtf8(said);
    held.back()->Release();
    held.pop_back();
    // The release reaches the listener on the holder's own connection, in its own time.
    for (int i = 0; i < 250; ++i) {
      newcomer(hr, said);
      if (hr == S_OK) break;
      usleep(20000);
    }
    EXPECT_EQ(hr, S_OK) << ZkToUtf8(said);
    for (IDispatch* p : held) p->Release();
    for (IDispatch* p : roots) p->Release();
  }
  l.Stop();
  root->Release();
  EXPECT_EQ(g_objects, 0);
}

// Sixty-four clients keeping their connections busy with calls give up no
// place, and none of them is closed under its client; a newcomer still gets
// in after a moment in the listen queue.
TEST(PrivateSocket, ClientsKeptBusyDoNotKeepANewcomerOut) {
  Runtime rt;
  std::string path = ZkPrivateSocketPath("t.sock");
  SocketObj* root = new SocketObj;
  ZkWireListener l;
  std::wstring why;
  ASSERT_TRUE(l.Listen(path, root, why));
  {
    Server s(l);
    std::vector<IDispatch*> busy;
    for (int i = 0; i < 64; ++i) {
      IDispatch* app = nullptr;
      ASSERT_EQ(ZkConnectPrivateDispatch(path, &app, &why, 20000), S_OK);
      busy.push_back(app);
      VARIANT r;
      ASSERT_EQ(Call(app, 2, &r), S_OK);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0};
    std::thread calls([&] {
      while (!stop)
        for (IDispatch* app : busy) {
          VARIANT r;
          if (Call(app, 2, &r) != S_OK) ++failed;
        }
    });
    IDispatch* app = nullptr;
    ASSERT_EQ(ZkConnectPrivateDispatch(path, &app, &why, 20000), S_OK);
    VARIANT r;
    EXPECT_EQ(Call(app, 2, &r), S_OK);
    app->Release();
    stop = true;
    calls.join();
    EXPECT_EQ(failed, 0);
    for (IDispatch* p : busy) p->Release();
  }
  l.Stop();
  root->Release();
}
