#pragma once
// A test's own private X server with a window manager and the window layer
// on it, for fixtures that start their windows themselves: pumping the
// layer until something shows, and where the desktop put a window.
#include <afxwin.h>
#include <zkwin.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "xserver.h"

namespace zkown {

// Pumps the layer's messages until done answers true or ms have passed.
inline bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    ZkPumpMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// "left,top widthxheight", for messages.
inline std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// Where an X window's client part is on the screen.
inline CRect XGeometry(const ZkXServer& x, const std::string& xid) {
  const std::vector<int> g = x.Geometry(xid);
  return CRect(g[0], g[1], g[0] + g[2], g[1] + g[3]);
}

// The server (cx x cy pixels), its window manager and the layer on it; false when one fails.
inline bool StartScreen(ZkXServer& x, int cx = 1280, int cy = 1024) {
  return x.Start(cx, cy) && x.StartWindowManager() && ZkStartScreen(x.Display().c_str());
}

// The first shown X window whose title matches, once it shows; "" after ms.
inline std::string AwaitXWindow(const ZkXServer& x, const std::string& title, int ms = 30000) {
  std::string xid;
  PumpUntil(
      [&] {
        const std::string ids = x.Run("xdotool search --onlyvisible --name '" + title + "'");
        xid = ids.substr(0, ids.find('\n'));
        return !xid.empty();
      },
      ms);
  return xid;
}

// The user sizing window w (desktop window xid) to cx x cy: the window
// manager keeps it no smaller than the least size it was told. The window's
// rectangle before, once the model has the desktop's answer (or a while
// passed: a window already at its least size does not change).
inline CRect SizeOnDesktop(const ZkXServer& x, const std::string& xid, CWnd* w, int cx, int cy) {
  CRect was;
  w->GetWindowRect(&was);
  x.Run("xdotool windowsize " + xid + " " + std::to_string(cx) + " " + std::to_string(cy));
  PumpUntil(
      [&] {
        CRect now;
        w->GetWindowRect(&now);
        return now.Size() != was.Size();
      },
      5000);
  return was;
}

// The user dragging window w towards nothing.
inline CRect ShrinkToNothing(const ZkXServer& x, const std::string& xid, CWnd* w) {
  return SizeOnDesktop(x, xid, w, 1, 1);
}

}  // namespace zkown
