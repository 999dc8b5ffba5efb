#pragma once
// A user at the private X server: answers the window of a title from a
// thread of its own, types paths into the desktop's file chooser; and a
// private folder for the files the dialogs choose.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "screen_fixture.h"

namespace zkscreen {

// A user at the desktop: waits for the window of a title, acts on it, and
// closes it through the window manager's close button when the question was
// not answered in time, so that a failing test still ends.
class User {
 public:
  User(const std::string& title, std::function<void(const std::string& xid)> act) {
    m_thread = std::thread([this, title, act] {
      std::string xid = AwaitXWindow(title);
      if (xid.empty()) return;
      Server()->Run("xdotool mousemove --window " + xid + " 5 5 windowfocus --sync " + xid);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      act(xid);
      for (int i = 0; i < 200 && !m_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      for (int i = 0; i < 5 && !m_done; ++i) {
        std::string still = XWindowOf(title);
        if (still.empty()) break;
        Close(still);
        // a box that cannot be closed takes its default button
        if (i > 0) Server()->Run("xdotool windowfocus --sync " + still + " key Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
  }
  ~User() { Done(); }
  void Done() {
    m_done = true;
    if (m_thread.joinable()) m_thread.join();
  }

  static void Close(const std::string& xid) {
    Display* d = XOpenDisplay(Server()->Display().c_str());
    if (!d) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = (Window)std::stoul(xid);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
  }

 private:
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

// A private folder for the files the dialogs choose.
struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/zkdlgXXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string File(const std::string& name, const std::string& text) const {
    std::string p = path + "/" + name;
    std::ofstream(p) << text;
    return p;
  }
};

inline bool Showing(const std::string& xid) {
  std::string all = Server()->Run("xdotool search --onlyvisible --name '.'");
  return ("\n" + all).find("\n" + xid + "\n") != std::string::npos;
}

// Types a full path into the chooser of window xid (in its location box
// unless saving) and presses Enter; tries again while the chooser stays up,
// as the first chooser of a process may take its keys late.
inline void TypePath(const std::string& xid, const std::string& path, bool save = false) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300 * attempt));
    Server()->Run("xdotool mousemove --window " + xid + " 5 5 windowfocus --sync " + xid);
    if (!save) Server()->Run("xdotool key ctrl+l");
    std::this_thread::sleep_for(std::chrono::milliseconds(400 * attempt));
    Server()->Run("xdotool key ctrl+a");
    Server()->Run("xdotool type --delay 30 '" + path + "'");
    std::this_thread::sleep_for(std::chrono::milliseconds(300 * attempt));
    Server()->Run("xdotool key Return");
    for (int i = 0; i < 40 && Showing(xid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!Showing(xid)) return;
  }
}

}  // namespace zkscreen
