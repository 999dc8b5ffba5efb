// The window layer on a real X server: windows shown as desktop windows,
// driven by real X events (xdotool) and compared pixel for pixel with the
// model's own renderer.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "xserver.h"

namespace {

ZkXServer* Server() {
  static ZkXServer* x = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!ZkXServer::Installed()) return nullptr;
    x = new ZkXServer();
    if (!x->Start() || !ZkStartScreen(x->Display().c_str())) {
      delete x;
      x = nullptr;
    }
    std::atexit([] { delete x; });
  }
  return x;
}

// Pumps the layer's messages (which takes the desktop's events) until done
// answers true or the time runs out.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    ZkPumpMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

// The X window of a title, "" while none shows.
std::string XWindowOf(const std::string& title) {
  std::string out = Server()->Run("xdotool search --onlyvisible --name '^" + title + "$'");
  return out.substr(0, out.find('\n'));
}

std::string WaitXWindow(const std::string& title) {
  std::string id;
  PumpUntil([&] { return !(id = XWindowOf(title)).empty(); });
  return id;
}

// The X window manager's close button: WM_DELETE_WINDOW to the window.
void CloseButton(const std::string& xid) {
  Display* d = XOpenDisplay(Server()->Display().c_str());
  ASSERT_NE(d, nullptr);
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

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_NE(Server(), nullptr) << "the private X server did not start";
    ASSERT_TRUE(ZkOnScreen());
  }
  void TearDown() override { PumpFor(50); }
};

// --- pixels -------------------------------------------------------------------------------------------------
class CShotFrame : public CWnd {
 public:
  CEdit m_edit;
  CButton m_button;
  CListBox m_list;
  bool Make(const wchar_t* title, const CRect& rc) {
    if (!CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), title, WS_OVERLAPPEDWINDOW, rc,
                  nullptr, 0))
      return false;
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 210, 34), this, 11);
    m_edit.SetWindowText(L"Edit 文字 text");
    m_button.Create(L"Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(220, 10, 300, 34), this, 12);
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, CRect(10, 44, 210, 164), this, 13);
    for (const wchar_t* s : {L"one", L"two", L"三", L"four"}) m_list.AddString(s);
    return true;
  }
};

// The share of pixels of the desktop window's client part that differ from
// the model's rendering by more than a little.
double Mismatch(cairo_surface_t* shot, HBITMAP model, const RECT& winScreen, const RECT& inset) {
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

TEST_F(Screen, FramePixelsOnTheServerMatchTheModelsRendering) {
  CShotFrame f;
  ASSERT_TRUE(f.Make(L"Screen frame", CRect(60, 50, 460, 330)));
  f.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Screen frame").empty());
  PumpFor(300);
  cairo_surface_t* shot = Server()->Screenshot();
  ASSERT_NE(shot, nullptr);
  HBITMAP model = ZkRenderWindow(f.m_hWnd);
  CRect wr;
  f.GetWindowRect(&wr);
  // the frame and caption are the window manager's on the desktop
  int b = GetSystemMetrics(SM_CXFRAME);
  RECT inset{b, b + GetSystemMetrics(SM_CYCAPTION), b, b};
  double bad = Mismatch(shot, model, wr, inset);
  if (getenv("ZK_SCREEN_DEBUG")) {
    cairo_surface_write_to_png(shot, "/tmp/scr/shot.png");
    ZkSaveBitmapPng(model, L"/tmp/scr/model.png");
  }
  EXPECT_LT(bad, 0.005) << "share of pixels that differ";
  // a changed control repaints on the desktop too
  f.m_edit.SetWindowText(L"changed");
  PumpFor(200);
  cairo_surface_destroy(shot);
  DeleteObject(model);
  shot = Server()->Screenshot();
  model = ZkRenderWindow(f.m_hWnd);
  EXPECT_LT(Mismatch(shot, model, wr, inset), 0.005);
  cairo_surface_destroy(shot);
  DeleteObject(model);
  f.DestroyWindow();
  PumpUntil([] { return XWindowOf("Screen frame").empty(); });
  EXPECT_TRUE(XWindowOf("Screen frame").empty());
}

}  // namespace
