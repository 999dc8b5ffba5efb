#pragma once
// What the screen tests share: the process's private X server (started at
// the first test, one per test program run), pumping until something shows,
// finding X windows by title and running X tools while the layer answers.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "xserver.h"

namespace zkscreen {

inline ZkXServer* Server() {
  static ZkXServer* x = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!ZkXServer::Installed()) return nullptr;
    // the desktop's settings and recent files of the choosers stay out of the user's home
    setenv("GSETTINGS_BACKEND", "memory", 1);
    if (const char* run = std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_DATA_HOME", (std::string(run) + "/data").c_str(), 1);
    x = new ZkXServer();
    // stopped after the program's own steps at its end, which still talk to the display
    std::atexit([] { delete x; });
    if (!x->Start() || !ZkStartScreen(x->Display().c_str())) {
      delete x;
      x = nullptr;
    }
  }
  return x;
}

// Pumps the layer's messages (which takes the desktop's events) until done
// answers true or the time runs out.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    ZkPumpMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

// The X window of a title, "" while none shows.
inline std::string XWindowOf(const std::string& title) {
  std::string out = Server()->Run("xdotool search --onlyvisible --name '^" + title + "$'");
  return out.substr(0, out.find('\n'));
}

inline std::string WaitXWindow(const std::string& title) {
  std::string id;
  PumpUntil([&] { return !(id = XWindowOf(title)).empty(); });
  return id;
}

// Waits, off the window layer's thread, until a window shows.
inline std::string AwaitXWindow(const std::string& title) {
  std::string id;
  for (int i = 0; i < 400 && (id = XWindowOf(title)).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return id;
}

// Runs an X tool while the layer pumps, so that it can answer the tool.
inline std::string RunPumping(const std::string& command) {
  std::atomic<bool> done{false};
  std::string out;
  std::thread t([&] {
    out = Server()->Run(command);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 10000);
  t.join();
  return out;
}

// Where an X window is on the screen and its size.
inline CRect XGeometry(const std::string& xid) {
  std::string geo = Server()->Run("xdotool getwindowgeometry " + xid);
  int x = -1, y = -1, cx = -1, cy = -1;
  size_t at = geo.find("Position: ");
  if (at != std::string::npos) sscanf(geo.c_str() + at, "Position: %d,%d", &x, &y);
  at = geo.find("Geometry: ");
  if (at != std::string::npos) sscanf(geo.c_str() + at, "Geometry: %dx%d", &cx, &cy);
  return CRect(x, y, x + cx, y + cy);
}

// Tests on the private X server; skipped with a message without Xvfb.
class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_NE(Server(), nullptr) << "the private X server did not start";
    ASSERT_TRUE(ZkOnScreen());
  }
  void TearDown() override { PumpFor(50); }
};

}  // namespace zkscreen
