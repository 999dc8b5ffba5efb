// The desktop's session manager, hostile or unlucky, against a program of
// the suite that holds a changed drawing (a program of its own on the
// test's X server, in the session the test names): errors the manager
// reports, garbage and silence leave the session and keep the program and
// its drawing; the manager's Die ends the program only when the user
// agreed; a socket that is not the user's own is never joined.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "session_manager.h"
#include "test_folder.h"
#include "xserver.h"

namespace {

const uid_t kOtherUser = 4242;   // a user the test is not

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// This machine's name, as a network id of a local socket names it.
std::string Host() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A socket that takes connections and never says a word, in a process of its
// own (running as another user when asked): it tells on a pipe, for each
// connection once it ends, how many bytes came over it.
class SilentListener {
 public:
  ~SilentListener() {
    ZkStopChild(pid_, 2000);
    if (said_ >= 0) close(said_);
  }
  // path: a socket file; "@name": in the abstract namespace.
  bool Start(const std::string& address, uid_t user) {
    int fds[2];
    int ready[2];
    if (pipe2(fds, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      ZkEndWithParent(parent);
      close(fds[0]);
      close(ready[0]);
      if (user != getuid() && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(3);
      const int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      const bool abstract = address[0] == '@';
      std::memcpy(a.sun_path + (abstract ? 1 : 0), address.c_str() + (abstract ? 1 : 0), address.size() - (abstract ? 1 : 0));
      const socklen_t len = (socklen_t)(offsetof(sockaddr_un, sun_path) + address.size() + (abstract ? 0 : 1));
      if (bind(s, (sockaddr*)&a, len) != 0 || listen(s, 8) != 0) _exit(4);
      if (write(ready[1], "r", 1) != 1) _exit(5);
      // one process, no threads (it was forked from a threaded one): each
      // connection read until it ends, its count told then
      std::vector<pollfd> watch{{s, POLLIN, 0}};
      std::vector<size_t> counts{0};
      for (;;) {
        if (poll(watch.data(), watch.size(), -1) < 0) continue;
        for (size_t i = watch.size(); i-- > 1;) {
          if (!watch[i].revents) continue;
          char buf[256];
          const ssize_t got = read(watch[i].fd, buf, sizeof buf);
          if (got > 0) {
            counts[i] += (size_t)got;
            continue;
          }
          char line[32];
          const int n = snprintf(line, sizeof line, "%zu\n", counts[i]);
          if (write(fds[1], line, (size_t)n) < 0) _exit(6);
          close(watch[i].fd);
          watch.erase(watch.begin() + (long)i);
          counts.erase(counts.begin() + (long)i);
        }
        if (watch[0].revents) {
          const int c = accept(s, nullptr, nullptr);
          if (c >= 0) watch.push_back(pollfd{c, POLLIN, 0}), counts.push_back(0);
        }
      }
    }
    close(fds[1]);
    close(ready[1]);
    said_ = fds[0];
    fcntl(said_, F_SETFL, O_NONBLOCK);
    char r = 0;
    const bool up = pid_ > 0 && read(ready[0], &r, 1) == 1;
    close(ready[0]);
    return up;
  }
  // The byte counts of the connections that ended so far.
  std::vector<size_t> Ended() {
    char buf[256];
    for (ssize_t n; (n = read(said_, buf, sizeof buf)) > 0;) text_.append(buf, (size_t)n);
    std::vector<size_t> counts;
    std::istringstream in(text_);
    for (size_t n; in >> n;) counts.push_back(n);
    return counts;
  }

 private:
  pid_t pid_ = -1;
  int said_ = -1;
  std::string text_;
};

class SessionOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
    ASSERT_TRUE(x_.Start());
    ASSERT_TRUE(x_.StartWindowManager());
    ASSERT_FALSE(dir_.path().empty());
  }
  void TearDown() override { ZkStopChild(pid_, 5000); }

  // The program with its changed drawing, in the session at manager; its
  // window's X id once it shows within ms, "" else.
  std::string StartHost(const std::string& manager, int ms = 15000) {
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      x_.BecomeClient(parent);
      setenv("SESSION_MANAGER", manager.c_str(), 1);
      const int log = open(Log().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      dup2(log, 1);
      dup2(log, 2);
      execl(ZK_SESSION_HOST, ZK_SESSION_HOST, x_.Display().c_str(), Drawing().c_str(), (char*)nullptr);
      _exit(127);
    }
    std::string xid;
    WaitFor([&] { return !(xid = Window("^Session host - drawing.dxf$")).empty() || Ended(); }, ms);
    return xid;
  }
  std::string Log() const { return dir_ / "host.log"; }
  std::string Drawing() const { return dir_ / "drawing.dxf"; }
  std::string Said() const { return ReadAll(Log()); }
  bool Ended() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_ ? (pid_ = -1, true) : pid_ <= 0; }
  std::string Window(const std::string& title) {
    const std::string id = x_.Run("xdotool search --onlyvisible --name '" + title + "'");
    return id.substr(0, id.find('\n'));
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }
  // A key typed into the program's window is answered (its message loop runs).
  bool Answers(const std::string& xid) {
    const size_t before = Count(Said(), "typed z");
    x_.Run("xdotool windowactivate --sync " + xid);
    x_.Run("xdotool type z");
    return WaitFor([&] { return Count(Said(), "typed z") > before; }, 5000);
  }
  // The program stays with its drawing unsaved: running, its window
  // answering, no save written, no end of the session heard.
  void ExpectKeptWithItsDrawing(const std::string& xid) {
    EXPECT_FALSE(Ended()) << "the program ended; it said:\n" << Said();
    EXPECT_TRUE(Answers(xid)) << "the program does not answer; it said:\n" << Said();
    EXPECT_NE(0, access(Drawing().c_str(), F_OK)) << "the drawing was written";
    EXPECT_EQ(0u, Count(Said(), "session ends")) << Said();
  }
  // The question about the drawing, once it shows; "" when none does.
  std::string Question() {
    std::string id;
    WaitFor([&] { return !(id = Window("^Session host$")).empty(); }, 10000);
    return id;
  }
  // A key pressed on a question until it goes.
  bool Answer(const std::string& question, const std::string& key) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      x_.Run("xdotool windowactivate --sync " + question + " key " + key);
      if (WaitFor([&] { return Window("^Session host$").empty(); }, 5000)) return true;
    }
    return false;
  }
  static std::string Fixture(const std::string& name) { return ReadAll(std::string(ZK_MFC_TEST_DATA) + "/session/" + name); }

  ZkXServer x_;
  ZkTestFolder dir_{"zk-session-"};
  pid_t pid_ = -1;
};

// What a manager reports or sends after the program joined: an ICE error
// fatal to the connection, an XSMP error fatal to the protocol (libICE's and
// libSM's own handlers end the program at both), 4,096 random bytes (the
// rest of a message that never comes: the reader blocked the window). The
// program leaves the session, says so in its log and goes on with its
// drawing; the manager's Die reaches it no more.
TEST_F(SessionOnScreen, AManagersErrorsAndGarbageLeaveTheSessionAndKeepTheProgramWithItsDrawing) {
  struct Case {
    const char* name;
    const char* fixture;
  } cases[] = {{"ICE error fatal to the connection", "ice-error-fatal-to-connection.bin"},
               {"XSMP error fatal to the protocol", "xsmp-error-fatal-to-protocol.bin"},
               {"4096 random bytes", "garbage-4096.bin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Fixture(c.fixture);
    ASSERT_FALSE(bytes.empty());
    ZkTestSessionManager manager;
    ASSERT_TRUE(manager.Start());
    const std::string xid = StartHost(manager.NetworkIds());
    ASSERT_FALSE(xid.empty()) << Said();
    ASSERT_TRUE(WaitFor([&] { return manager.registered == 1; })) << "the program did not join; it said:\n" << Said();
    manager.ForEachClient([&](SmsConn, IceConn ice) {
      IceFlush(ice);
      if (write(IceConnectionNumber(ice), bytes.data(), bytes.size()) != (ssize_t)bytes.size()) ADD_FAILURE() << "not sent";
    });
    ASSERT_TRUE(WaitFor([&] { return manager.jobs == 1; }));
    // the window answers at once, the manager's stall or not
    EXPECT_TRUE(Answers(xid)) << "the program does not answer; it said:\n" << Said();
    EXPECT_TRUE(WaitFor([&] { return Count(Said(), "The session manager was left") == 1 || Ended(); }, 10000))
        << "no word of leaving the manager; it said:\n" << Said();
    // the manager left: its Die is not heard
    manager.ForEachClient([](SmsConn c, IceConn) { SmsDie(c); });
    ASSERT_TRUE(WaitFor([&] { return manager.jobs == 2; }));
    EXPECT_FALSE(WaitFor([&] { return Ended(); }, 2000)) << "the program ended; it said:\n" << Said();
    ExpectKeptWithItsDrawing(xid);
    ZkStopChild(pid_, 5000);
  }
}

// The manager's Die ends the program only once the user agreed: a Die
// without a shutdown, or after a shutdown that let nobody be asked, asks as
// the program's close would and Cancel keeps the program; a Die while the
// shutdown's question is open does not end it, Cancel keeps it and no
// second question follows; the next shutdown asks again and No ends it.
TEST_F(SessionOnScreen, TheManagersDieEndsTheProgramOnlyWhenTheUserAgreed) {
  ZkTestSessionManager manager;
  ASSERT_TRUE(manager.Start());
  const std::string xid = StartHost(manager.NetworkIds());
  ASSERT_FALSE(xid.empty()) << Said();
  ASSERT_TRUE(WaitFor([&] { return manager.registered == 1; })) << "the program did not join; it said:\n" << Said();

  struct Case {
    const char* name;
    std::function<void()> end;   // what the manager does
  } cases[] = {
      {"Die without a shutdown", [&] { manager.ForEachClient([](SmsConn c, IceConn) { SmsDie(c); }); }},
      {"Die after a shutdown without interaction", [&] { manager.AskShutdown(SmInteractStyleNone); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t cancels = Count(Said(), "answered cancel");
    c.end();
    const std::string question = Question();
    ASSERT_FALSE(question.empty()) << "no question; it said:\n" << Said();
    EXPECT_FALSE(Ended()) << "the program ended with its question open";
    ASSERT_TRUE(Answer(question, "Escape")) << "Cancel left the question";
    EXPECT_EQ(cancels + 1, Count(Said(), "answered cancel")) << Said();
    EXPECT_FALSE(WaitFor([&] { return Ended(); }, 2000)) << "Cancel ended the program; it said:\n" << Said();
    ExpectKeptWithItsDrawing(xid);
  }
  EXPECT_EQ(1, manager.dies.load()) << "the shutdown without interaction got no Die";

  // a shutdown that lets the program ask; the manager gives up on it while
  // the question is open and sends Die; the user's Cancel keeps the program
  {
    SCOPED_TRACE("Die while the question is open");
    manager.AskShutdown(SmInteractStyleAny);
    const std::string question = Question();
    ASSERT_FALSE(question.empty()) << "no question at the shutdown; it said:\n" << Said();
    EXPECT_EQ(1, manager.interactions.load());
    const int jobs = manager.jobs;
    manager.ForEachClient([](SmsConn c, IceConn) { SmsDie(c); });
    ASSERT_TRUE(WaitFor([&] { return manager.jobs == jobs + 1; }));
    EXPECT_FALSE(WaitFor([&] { return Ended(); }, 1500)) << "Die ended the program with its question open";
    ASSERT_TRUE(Answer(question, "Escape")) << "Cancel left the question";
    EXPECT_TRUE(WaitFor([&] { return manager.cancels == 1; })) << "the manager was not told of the Cancel";
    EXPECT_FALSE(WaitFor([&] { return Ended() || !Window("^Session host$").empty(); }, 2000))
        << "Cancel ended the program or asked again; it said:\n" << Said();
    ExpectKeptWithItsDrawing(xid);
  }

  // the manager insists: its next shutdown asks again, and No ends the program unsaved
  {
    SCOPED_TRACE("the next shutdown");
    manager.AskShutdown(SmInteractStyleAny);
    const std::string question = Question();
    ASSERT_FALSE(question.empty()) << "no question at the next shutdown; it said:\n" << Said();
    ASSERT_TRUE(Answer(question, "alt+n")) << "No left the question";
    EXPECT_TRUE(WaitFor([&] { return Ended(); }, 10000)) << "No did not end the program; it said:\n" << Said();
    EXPECT_EQ(1, Count(Said(), "session ends")) << Said();
    EXPECT_NE(0, access(Drawing().c_str(), F_OK)) << "No wrote the drawing";
  }
}

// A manager's socket that takes the connection and never answers: the
// program's window shows at once and works; the joining is given up after
// 2 s, with a line in the log, and the connection is closed.
TEST_F(SessionOnScreen, AManagerThatNeverAnswersDelaysNeitherTheWindowNorTheWork) {
  SilentListener silent;
  const std::string socket = dir_ / "manager";
  ASSERT_TRUE(silent.Start(socket, getuid()));
  // (the joining never ends without the guard: no window at all then)
  const std::string xid = StartHost("local/" + Host() + ":" + socket, 20000);
  ASSERT_FALSE(xid.empty()) << "no window; it said:\n" << Said();
  EXPECT_TRUE(Answers(xid)) << "the program does not answer; it said:\n" << Said();
  EXPECT_TRUE(WaitFor([&] { return Count(Said(), "did not answer within 2 s") == 1; }, 6000)) << Said();
  // the connections made (the owner's check and the joining) were all closed
  EXPECT_TRUE(WaitFor([&] { return silent.Ended().size() >= 1; }, 5000)) << "the connection stays open";
  ExpectKeptWithItsDrawing(xid);
}

// A manager's socket that is not the user's own is never joined, and the
// log says so once: the socket file another user's, its folder another
// user's, its folder writable by all without the sticky bit (anyone could
// put a socket there), a socket in the abstract namespace whose listener
// runs as another user (only its connection tells, and it is closed before
// the joining could go on).
TEST_F(SessionOnScreen, AnotherUsersManagerIsNotJoined) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    bool needsRoot;
    bool connects;   // only a connection tells the listener's user
    std::function<std::string(SilentListener&)> make;   // the network id
  } cases[] = {
      {"a socket file of another user", true, false,
       [&](SilentListener& l) {
         const std::string folder = dir_ / "owned", socket = folder + "/manager";
         mkdir(folder.c_str(), 0700);
         if (!l.Start(socket, getuid()) || chown(socket.c_str(), kOtherUser, kOtherUser) != 0) return std::string();
         return "local/" + Host() + ":" + socket;
       }},
      {"a folder of another user", true, false,
       [&](SilentListener& l) {
         const std::string folder = dir_ / "theirs", socket = folder + "/manager";
         mkdir(folder.c_str(), 0755);
         if (!l.Start(socket, getuid()) || chown(folder.c_str(), kOtherUser, kOtherUser) != 0) return std::string();
         return "unix/" + Host() + ":" + socket;
       }},
      {"a folder anyone may write to", false, false,
       [&](SilentListener& l) {
         const std::string folder = dir_ / "open", socket = folder + "/manager";
         mkdir(folder.c_str(), 0700);
         if (!l.Start(socket, getuid()) || chmod(folder.c_str(), 0777) != 0) return std::string();
         return "local/" + Host() + ":" + socket;
       }},
      {"a listener of another user", true, true,
       [&](SilentListener& l) {
         const std::string name = "@zk-session-test-" + std::to_string(getpid());
         if (!l.Start(name, kOtherUser)) return std::string();
         return "local/" + Host() + ":" + name;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) continue;   // only root makes another user's socket
    SilentListener listener;
    const std::string id = c.make(listener);
    ASSERT_FALSE(id.empty()) << "no socket made";
    const std::string xid = StartHost(id);
    ASSERT_FALSE(xid.empty()) << "no window; it said:\n" << Said();
    EXPECT_TRUE(WaitFor([&] { return Count(Said(), "is not the user's own") == 1; }, 5000)) << Said();
    EXPECT_TRUE(Answers(xid)) << "the program does not answer; it said:\n" << Said();
    EXPECT_EQ(1u, Count(Said(), "is not the user's own")) << Said();
    if (c.connects)
      EXPECT_TRUE(WaitFor([&] { return listener.Ended().size() == 1; }, 3000)) << "the connection stays open";
    else
      EXPECT_TRUE(listener.Ended().empty()) << "the program connected to the socket";
    ExpectKeptWithItsDrawing(xid);
    ZkStopChild(pid_, 5000);
  }
}

}  // namespace
