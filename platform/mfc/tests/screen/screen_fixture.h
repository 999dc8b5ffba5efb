#pragma once
// What the screen tests share: the process's private X server (started at
// the first test, one per test program run), pumping until something shows,
// finding X windows by title and running X tools while the layer answers.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "screen_keys.h"
#include "xserver.h"

namespace zkscreen {

// Set before the server starts: it comes with a window manager, up before
// the layer connects (a window shown while one is starting may never map).
inline bool& WantWindowManager() {
  static bool want = false;
  return want;
}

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
    if (!x->Start() || (WantWindowManager() && !x->StartWindowManager()) || !ZkStartScreen(x->Display().c_str())) {
      delete x;
      x = nullptr;
    }
  }
  return x;
}
inline const bool kProgramServerKnown = (ProgramServer() = &Server, true);

// Pumps the layer's messages (which takes the desktop's events) until done
// answers true or the time runs out (generous: a loaded server is slow).
inline bool PumpUntil(const std::function<bool()>& done, int ms = 30000) {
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

inline std::string WaitXWindow(const std::string& title) {
  std::string id;
  PumpUntil([&] { return !(id = XWindowOf(title)).empty(); });
  return id;
}

// A top-level frame for what the desktop shows of a window: shown at
// (100, 80), 400 x 300, under a title.
class CShownFrame : public CWnd {
 public:
  // Its desktop window, "" when none showed.
  std::string Show(const wchar_t* title, HBRUSH background = nullptr) {
    if (!CreateEx(0, AfxRegisterWndClass(0, nullptr, background), title, WS_OVERLAPPEDWINDOW, CRect(100, 80, 500, 380),
                  nullptr, 0))
      return "";
    ShowWindow(SW_SHOW);
    return WaitXWindow(ZkToUtf8(title));
  }
  // The client area on the screen.
  CRect Client() {
    CRect c;
    GetClientRect(&c);
    ClientToScreen(&c);
    return c;
  }
};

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

// The share of pixels of the desktop window's client part that differ from
// the model's rendering by more than a little.
inline double Mismatch(cairo_surface_t* shot, HBITMAP model, const RECT& winScreen, const RECT& inset) {
  BITMAP bm{};
  const DWORD* px = ZkBitmapPixels(model, (int*)&bm.bmWidth, (int*)&bm.bmHeight);
  if (!px) return 1.0;
  cairo_surface_flush(shot);
  const unsigned char* data = cairo_image_surface_get_data(shot);
  int stride = cairo_image_surface_get_stride(shot);
  int sw = cairo_image_surface_get_width(shot), sh = cairo_image_surface_get_height(shot);
  long bad = 0, all = 0;
  for (int y = inset.top; y < bm.bmHeight - inset.bottom; ++y)
    for (int x = inset.left; x < bm.bmWidth - inset.right; ++x) {
      int sx = winScreen.left + x, sy = winScreen.top + y;
      if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) continue;
      DWORD s = *(const uint32_t*)(data + (size_t)sy * stride + (size_t)sx * 4);
      DWORD m = px[(size_t)y * bm.bmWidth + x];
      ++all;
      for (int k = 0; k < 24; k += 8)
        if (std::abs((int)((s >> k) & 0xFF) - (int)((m >> k) & 0xFF)) > 24) {
          ++bad;
          break;
        }
    }
  return all ? (double)bad / all : 1.0;
}

// The smallest mismatch between the server's pixels and the model's rendering
// of a window within some seconds (the desktop paints when it gets to it).
inline double SettledMismatch(HWND h, const RECT& inset) {
  double best = 1.0;
  PumpUntil(
      [&] {
        cairo_surface_t* shot = Server()->Screenshot();
        HBITMAP model = ZkRenderWindow(h);
        CRect wr;
        ::GetWindowRect(h, &wr);
        if (shot && model) best = std::min(best, Mismatch(shot, model, wr, inset));
        if (shot) cairo_surface_destroy(shot);
        if (model) DeleteObject(model);
        return best < 0.005;
      },
      20000);
  return best;
}

// The server's pixel at a point of the screen as 0xRRGGBB (-1 without a picture).
inline long ServerPixel(int x, int y) {
  cairo_surface_t* shot = Server()->Screenshot();
  if (!shot) return -1;
  cairo_surface_flush(shot);
  long p = -1;
  if (x >= 0 && y >= 0 && x < cairo_image_surface_get_width(shot) && y < cairo_image_surface_get_height(shot))
    p = *(const uint32_t*)(cairo_image_surface_get_data(shot) + (size_t)y * cairo_image_surface_get_stride(shot) +
                           (size_t)x * 4) & 0xFFFFFF;
  cairo_surface_destroy(shot);
  return p;
}

// Tests on the private X server; skipped with a message without Xvfb.
// A frame whose right click opens a pop-up menu of the given items at the
// pointer; the command chosen (0 for none) and where the click was.
class CPopupMenuFrame : public CWnd {
 public:
  explicit CPopupMenuFrame(std::vector<std::pair<UINT, std::wstring>> items) : m_items(std::move(items)) {}
  std::atomic<int> m_chosen{-1};
  std::atomic<int> m_x{-1}, m_y{-1};
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CONTEXTMENU) {
      CMenu menu;
      menu.CreatePopupMenu();
      for (const auto& item : m_items) menu.AppendMenu(MF_STRING, item.first, item.second.c_str());
      m_x = GET_X_LPARAM(l);
      m_y = GET_Y_LPARAM(l);
      m_chosen = (int)menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, GET_X_LPARAM(l), GET_Y_LPARAM(l), this);
      return 0;
    }
    return CWnd::WindowProc(m, w, l);
  }

 private:
  std::vector<std::pair<UINT, std::wstring>> m_items;
};

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_NE(Server(), nullptr) << "the private X server did not start";
    ASSERT_TRUE(ZkOnScreen());
  }
  void TearDown() override { PumpFor(50); }
};

// The desktop under a window manager, for what one decides (placing,
// stacking, which window takes the keyboard).
class ManagedDesktop : public Desktop {
 protected:
  void SetUp() override {
    if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
    WantWindowManager() = true;
    Desktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Server()->StartWindowManager());
  }
};

}  // namespace zkscreen
