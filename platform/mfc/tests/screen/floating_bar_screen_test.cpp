// A floating tool bar (a caption-less tool window kept beside its owner) on a
// desktop with a window manager: a frame at the top left, under the bar,
// activated comes above it, and a click on its close button reaches it.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "screen_fixture.h"

namespace {

using namespace zkscreen;

class CClosingFrame : public CWnd {
 public:
  bool closed = false;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CLOSE) closed = true;
    return CWnd::WindowProc(m, w, l);
  }
};

class FloatingBarOnScreen : public ManagedDesktop {};

// The numbers of xprop's answer (after its "=", or its "#" for windows).
std::vector<long> Numbers(const std::string& said) {
  const size_t at = said.find_first_of("=#");
  std::string s = said.substr(at == std::string::npos ? said.size() : at + 1);
  for (char& c : s)
    if (c == ',') c = ' ';
  std::vector<long> out;
  std::istringstream in(s);
  for (std::string word; in >> word;) out.push_back(strtol(word.c_str(), nullptr, 0));
  return out;
}

long XId(const std::string& xid) { return strtol(xid.c_str(), nullptr, 0); }

// Whether the server shows the bar's red at a point of the screen.
bool RedAt(int x, int y) { return ServerPixel(x, y) == 0xFF0000; }

TEST_F(FloatingBarOnScreen, AFrameActivatedUnderTheBarTakesClicksOnItsCloseButton) {
  CWnd owner;
  const CString cls = AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1));
  ASSERT_TRUE(owner.CreateEx(0, cls, L"Bar owner", WS_OVERLAPPEDWINDOW, CRect(500, 400, 900, 700), nullptr, 0));
  owner.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Bar owner").empty());
  CClosingFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, cls, L"Top left frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 320, 240), nullptr, 0));
  frame.ShowWindow(SW_SHOW);
  const std::string frameX = WaitXWindow("Top left frame");
  ASSERT_FALSE(frameX.empty());
  // the bar shown after it, across the top of the screen, red
  CWnd bar;
  const CString red = AfxRegisterWndClass(0, nullptr, CreateSolidBrush(RGB(255, 0, 0)));
  ASSERT_TRUE(bar.CreateEx(WS_EX_TOOLWINDOW, red, L"Floating bar", WS_POPUP | WS_BORDER, CRect(0, 0, 600, 60), &owner, 0));
  bar.ShowWindow(SW_SHOWNOACTIVATE);
  const std::string barX = WaitXWindow("Floating bar");
  ASSERT_FALSE(barX.empty());

  // the bar is the window manager's, a tool window for its owner
  EXPECT_NE(RunPumping("xprop -id " + barX + " _NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"),
            std::string::npos);
  const std::string ownerOf = RunPumping("xprop -id " + barX + " WM_TRANSIENT_FOR");
  ASSERT_NE(ownerOf.find('#'), std::string::npos) << ownerOf;
  EXPECT_EQ(XId(ownerOf.substr(ownerOf.find('#') + 1)), XId(WaitXWindow("Bar owner")));

  // the frame's title bar, as the window manager frames it
  std::vector<long> extents;
  ASSERT_TRUE(PumpUntil([&] { return (extents = Numbers(Server()->Run("xprop -id " + frameX + " _NET_FRAME_EXTENTS"))).size() == 4; }))
      << Server()->Run("xprop -id " + frameX);
  const std::string info = RunPumping("xwininfo -id " + frameX);
  auto field = [&](const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -1 : atoi(info.c_str() + at + name.size());
  };
  const int left = field("Absolute upper-left X:"), top = field("Absolute upper-left Y:"), wide = field("Width:");
  ASSERT_GT(extents[2], 4) << "no title bar";
  const int titleY = top - (int)extents[2] / 2;
  const int closeX = left + wide + (int)extents[1] - (int)extents[2] / 2 - 2;

  // where each window is in the window manager's stacking, bottom to top
  auto stacked = [&](const std::string& xid) {
    const std::vector<long> order = Numbers(Server()->Run("xprop -root _NET_CLIENT_LIST_STACKING"));
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == XId(xid)) return (long)i;
    return -1L;
  };
  RunPumping("xdotool windowraise " + barX);
  ASSERT_TRUE(PumpUntil([&] { return stacked(barX) > stacked(frameX); })) << "the bar is not the window manager's";
  ASSERT_TRUE(PumpUntil([&] { return RedAt(left + 40, titleY); }, 10000)) << "the bar does not lie over the frame's title";
  // a click in the frame activates it: it comes above the bar
  RunPumping("xdotool mousemove " + std::to_string(left + 100) + " " + std::to_string(top + 150) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return stacked(barX) >= 0 && stacked(frameX) > stacked(barX); }))
      << "the bar stays above the activated frame: " << Server()->Run("xprop -root _NET_CLIENT_LIST_STACKING");
  // its title bar shows where the bar lay
  EXPECT_TRUE(PumpUntil([&] { return !RedAt(left + 40, titleY); }, 10000)) << "the bar still covers the frame's title";
  RunPumping("xdotool mousemove " + std::to_string(closeX) + " " + std::to_string(titleY) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return frame.closed; }, 10000)) << "the click at " << closeX << "," << titleY
                                                               << " did not reach the frame's close button";
  if (frame.GetSafeHwnd()) frame.DestroyWindow();
  bar.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace
