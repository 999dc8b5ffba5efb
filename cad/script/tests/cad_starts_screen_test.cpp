// scripts/cad started again and again on one private X server, as a user
// starts and closes it through a day: every start maps the host's window,
// whether the previous one was closed as usual (SIGTERM through the script's
// trap) or its script was killed outright and left its host to end alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "../../../platform/mfc/tests/screen/xserver.h"
#include "scripts_cad.h"
#include "test_support.h"

namespace {

class CadStarts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_TRUE(x_.Start());
  }
  void TearDown() override { ZkStopChild(pid_, 10000); }
  void Start(int n) {
    err_ = dir_.file("cad" + std::to_string(n) + ".err");
    pid_ = ZkStartScriptsCad(x_, dir_.file("home"), tmp_.path, err_);
  }
  bool WaitFor(const std::function<bool()>& done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  std::string HostWindows() { return x_.Run("xdotool search --onlyvisible --name '^AutoCAD - '"); }
  // What the script and the host said, for a start that showed nothing.
  std::string Said() {
    std::string said = readText(err_);
    std::string folder = said.substr(0, said.find('\n'));
    return said + (folder.empty() ? std::string() : readText(folder + "/cad.log"));
  }
  ZkXServer x_;
  TempDir dir_, tmp_;
  pid_t pid_ = -1;
  std::string err_;
};

TEST_F(CadStarts, EveryStartShowsTheHostsWindow) {
  constexpr int kStarts = 20;
  for (int n = 0; n < kStarts; ++n) {
    Start(n);
    ASSERT_GT(pid_, 0);
    // The first start makes the private install: it may take a while.
    ASSERT_TRUE(WaitFor([&] { return !HostWindows().empty(); }, n == 0 ? 180000 : 60000))
        << "start " << n << " showed no window; it said:\n" << Said();
    bool ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
    EXPECT_FALSE(ended) << "start " << n << " ended with its window shown:\n" << Said();
    if (n % 3 == 2) {
      // The script killed outright: its host goes on alone and is ended on
      // its own; the next start must not be held up by what it left.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      const std::string host =
          x_.Run("xdotool search --onlyvisible --name '^AutoCAD - ' getwindowpid | head -n1 | tr -d '\\n'");
      ASSERT_FALSE(host.empty());
      kill(std::stoi(host), SIGTERM);
    } else {
      ZkStopChild(pid_, 20000);
    }
    ASSERT_TRUE(WaitFor([&] { return HostWindows().empty(); }, 30000)) << "start " << n << "'s window stayed";
  }
}

}  // namespace
