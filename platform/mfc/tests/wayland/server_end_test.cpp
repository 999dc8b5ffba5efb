// The servers the tests start (X server, compositor, input method, CUPS) end
// with the test program that started them, even when it is killed, and
// leave no folder behind when they are stopped.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <afxwin.h>

#include "compositor.h"
#include "private_cups.h"
#include "scoped_env.h"
#include "test_folder.h"

namespace {

struct InputMethod {
  ZkTestFolder folder{"zk-ibus."};
  ZkTestInputMethod im;  // (stopped before its folder goes)
};

// A harness server started with its own helper object; null when it did not start.
struct Kind {
  const char* what;
  bool installed;
  bool ownsFolder;  // (the input method's folder is its caller's)
  std::function<std::shared_ptr<void>()> start;
};

template <class T>
std::shared_ptr<void> Started(T* server, bool up) {
  std::shared_ptr<T> held(server);
  return up ? held : nullptr;
}

std::vector<Kind> Kinds() {
  return {
      {"X server", ZkXServer::Installed(), true, [] { auto* x = new ZkXServer; return Started(x, x->Start(320, 240)); }},
      {"Wayland compositor", ZkWaylandServer::Installed(), true,
       [] { auto* w = new ZkWaylandServer; return Started(w, w->Start(320, 240)); }},
      {"input method", ZkTestInputMethod::Installed(), false,
       [] {
         auto* m = new InputMethod;
         return Started(m, !m->folder.path().empty() && m->im.Start(m->folder.path()));
       }},
      {"CUPS", access("/usr/sbin/cupsd", X_OK) == 0 && access("/usr/sbin/lpadmin", X_OK) == 0, true,
       [] { auto* c = new ZkPrivateCups; return Started(c, c->ready()); }},
  };
}

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
  return names;
}

pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // pid (name) state ppid …: the name may hold spaces and brackets
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 1));
  char state = 0;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

// Every process below pid.
std::set<pid_t> Descendants(pid_t pid) {
  std::set<pid_t> found{pid};
  for (bool grew = true; grew;) {
    grew = false;
    DIR* d = opendir("/proc");
    if (!d) break;
    while (dirent* e = readdir(d)) {
      const pid_t p = atoi(e->d_name);
      if (p > 0 && !found.count(p) && found.count(ParentOf(p))) grew = found.insert(p).second;
    }
    closedir(d);
  }
  found.erase(pid);
  return found;
}

// With this process their reaper, the orphans come back to it: ended, they
// are reaped here; those left after the deadline are killed and named.
std::set<pid_t> StillRunningAfter(std::set<pid_t> pids, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!pids.empty() && std::chrono::steady_clock::now() < end) {
    for (auto it = pids.begin(); it != pids.end();) {
      const pid_t r = waitpid(*it, nullptr, WNOHANG);
      const bool gone = r == *it || (r < 0 && errno == ECHILD && access(("/proc/" + std::to_string(*it)).c_str(), F_OK) != 0);
      it = gone ? pids.erase(it) : std::next(it);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (pid_t p : pids) {
    kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
  }
  return pids;
}

class TestServers : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    kind_ = Kinds()[GetParam()];
    if (!kind_.installed) GTEST_SKIP() << kind_.what << " is not installed";
    ASSERT_FALSE(folder_.path().empty());
  }
  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  Kind kind_;
  ZkTestFolder folder_{"zk-servers-"};
};

TEST_P(TestServers, EndWhenTheProgramThatStartedThemIsKilled) {
  ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // a test program that starts the server, says so, and waits to be killed
    close(ready[0]);
    setenv("TMPDIR", folder_.path().c_str(), 1);
    std::shared_ptr<void> server = kind_.start();
    const char answer = server ? '1' : '0';
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 0;
  const bool told = read(ready[0], &answer, 1) == 1;
  close(ready[0]);
  const std::set<pid_t> servers = Descendants(program);
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  ASSERT_TRUE(told && answer == '1') << kind_.what << " did not start";
  ASSERT_FALSE(servers.empty());
  // its folder in the program's TMPDIR, which the test wrapper removes
  EXPECT_FALSE(listDirectory(folder_.path()).empty());
  const std::set<pid_t> left = StillRunningAfter(servers, std::chrono::seconds(20));
  EXPECT_TRUE(left.empty()) << left.size() << " process(es) of the " << kind_.what << " outlived the killed program";
}

TEST_P(TestServers, LeaveNoFolderWhenStopped) {
  // (the input method also points this process's GTK at itself)
  if (!kind_.ownsFolder) GTEST_SKIP() << "the " << kind_.what << " keeps its files in its caller's folder";
  {
    ZkScopedEnv tmp("TMPDIR", folder_.path());
    std::shared_ptr<void> server = kind_.start();
    ASSERT_TRUE(server) << kind_.what << " did not start";
  }
  EXPECT_EQ(std::vector<std::string>(), listDirectory(folder_.path()));
}

INSTANTIATE_TEST_SUITE_P(Each, TestServers, ::testing::Range(0, (int)Kinds().size()),
                         [](const ::testing::TestParamInfo<int>& i) {
                           std::string name = Kinds()[i.param].what;
                           for (char& c : name)
                             if (!isalnum((unsigned char)c)) c = '_';
                           return name;
                         });

}  // namespace
