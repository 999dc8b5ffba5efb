// ZK_OPTIONS on a private X server with a window manager: the base page of
// the options frame shows every control of its groups ("mm" of the unit
// group among them) by its own ink on the server's picture, as it opens,
// after the frame is moved and resized and while the pointer passes over the
// controls.
#include <afxwin.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/mfc/tests/screen/control_ink.h"
#include "../../../platform/mfc/tests/screen/own_server.h"
#include "CmdTreeCtrl.h"
#include "DlgOpDimStyle.h"
#include "FrameGlobeInfo.h"
#include "GridCellCombo.h"
#include "FrameOptions.h"
#include "FrameParam.h"
#include "PravikGlobeInfo.h"
#include "ViewOptions.h"
#include "layout_check.h"
#include "shell_support.h"
#include "zkwin.h"

namespace shell_options_screen_test {

using zkown::PumpUntil;
using zkown::XGeometry;

bool SizeChanged(const CRect& was, const CRect& now) { return now.Size() != was.Size(); }

// Runs xdotool's `command` and pumps until the window's rectangle has changed
// as `changed` tells from the one it had before: the desktop's answer.
struct RectChange {
  CRect was;
  bool changed;
  explicit operator bool() const { return changed; }
};
RectChange AskDesktop(ZkXServer& x, CWnd* w, const std::string& command, int ms,
                      const std::function<bool(const CRect&, const CRect&)>& changed) {
  CRect was;
  w->GetWindowRect(&was);
  x.Run("xdotool " + command);
  const bool done = PumpUntil(
      [&] {
        CRect now;
        w->GetWindowRect(&now);
        return changed(was, now);
      },
      ms);
  return {was, done};
}

class OptionsOnScreen : public ShellStarted {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_TRUE(zkown::StartScreen(x, screenCx, screenCy)) << "Xvfb and openbox (scripts/setup)";
    ShellStarted::SetUp();
  }
  void TearDown() override {
    if (CWnd* frame = FrameGlobeInfo()->m_pOptionFrame)
      if (frame->GetSafeHwnd()) frame->DestroyWindow();
    ShellStarted::TearDown();
  }
  // The controls whose ink is missing once the desktop has settled (of
  // those in only, when given).
  std::vector<std::string> Missing(HWND h, std::vector<std::string>* checked = nullptr,
                                   const std::vector<HWND>* only = nullptr) {
    std::vector<std::string> faults{"no picture of the server"};
    PumpUntil(
        [&] {
          cairo_surface_t* shot = x.Screenshot();
          if (!shot) return false;
          std::vector<std::string> seen;
          faults = zkink::MissingInk(shot, h, true, &seen);
          if (only)
            faults.erase(std::remove_if(faults.begin(), faults.end(),
                                        [&](const std::string& f) {
                                          for (HWND c : *only)
                                            if (f.rfind(zkink::NameOf(c) + " ", 0) == 0) return false;
                                          return true;
                                        }),
                         faults.end());
          if (checked) *checked = seen;
          cairo_surface_destroy(shot);
          return faults.empty();
        },
        10000);
    return faults;
  }
  // A group box's controls (its siblings lying inside it) and the box each
  // show their own ink, each looked at; with wholePage, every control of its
  // page too.
  void ExpectItsControlsInk(HWND group, bool wholePage) {
    const std::string name = zkink::NameOf(group);
    CRect box;
    GetWindowRect(group, &box);
    std::vector<HWND> inside{group};
    for (HWND c = GetWindow(GetParent(group), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      CRect r, both;
      GetWindowRect(c, &r);
      if (c != group && IsWindowVisible(c) && both.IntersectRect(&r, &box) && both == r) inside.push_back(c);
    }
    EXPECT_GT(inside.size(), 1u) << name << " holds controls";
    std::vector<std::string> checked;
    EXPECT_EQ("", zkink::Joined(Missing(GetParent(group), &checked, wholePage ? nullptr : &inside)));
    for (HWND c : inside) {
      bool seen = false;
      for (const std::string& line : checked) seen = seen || line.rfind(zkink::NameOf(c) + ", ", 0) == 0;
      EXPECT_TRUE(seen) << zkink::NameOf(c) << " of " << name << " was not looked at:\n" << zkink::Joined(checked);
    }
  }
  ZkXServer x;
  int screenCx = 1280, screenCy = 1024;
};

// The page's window of a control with the given text, looked for below h.
HWND ControlWithText(HWND h, const wchar_t* text) {
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (IsWindowVisible(c) && zkink::TextOf(c) == text) return c;
    if (HWND inner = ControlWithText(c, text)) return inner;
  }
  return nullptr;
}

// ZK_OPTIONS typed: the frame, and its desktop window found by its title.
CWnd* OpenOptions(ZkXServer& x, std::string& xid) {
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  AcEdCommand* command = acedRegCmds->lookupCmd(L"ZK_OPTIONS");
  if (!command) return nullptr;
  command->functionAddr()();
  CWnd* frame = FrameGlobeInfo()->m_pOptionFrame;
  if (!frame) return nullptr;
  std::string title;
  for (char c : zkink::Utf8(zkink::TextOf(frame->m_hWnd))) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) title += '\\';
    title += c;
  }
  const bool shown = PumpUntil(
      [&] {
        const std::string ids = x.Run("xdotool search --onlyvisible --name '^" + title + "$'");
        xid = ids.substr(0, ids.find('\n'));
        return !xid.empty() && frame->IsWindowVisible();
      },
      30000);
  return shown ? frame : nullptr;
}

TEST_F(OptionsOnScreen, TheBasePageShowsEveryControlOfItsGroupsMovedResizedAndHovered) {
  Start();
  std::string xid;
  CWnd* frame = OpenOptions(x, xid);
  ASSERT_NE(nullptr, frame) << "ZK_OPTIONS shows its frame";
  HWND mm = ControlWithText(frame->m_hWnd, L"mm");
  ASSERT_NE(nullptr, mm) << "the unit group's \"mm\"";
  std::vector<std::string> checked;
  EXPECT_EQ("", zkink::Joined(Missing(frame->m_hWnd, &checked))) << "as opened";
  std::printf("looked at in the options frame:\n%s", zkink::Joined(checked).c_str());
  // "mm" itself was looked at and shows
  bool mmSeen = false;
  for (const std::string& c : checked) mmSeen = mmSeen || c.find("\"mm\", its text") != std::string::npos;
  EXPECT_TRUE(mmSeen) << zkink::Joined(checked);

  // moved by the user on the desktop
  AskDesktop(x, frame, "windowmove " + xid + " 140 90", 10000,
             [](const CRect& was, const CRect& now) { return now.TopLeft() != was.TopLeft(); });
  EXPECT_EQ("", zkink::Joined(Missing(frame->m_hWnd))) << "moved";

  // resized by the user on the desktop, larger and back
  for (const char* size : {"1100 860", "900 720"}) {
    EXPECT_TRUE(AskDesktop(x, frame, "windowsize " + xid + " " + size, 10000, SizeChanged))
        << "never resized to " << size;
    EXPECT_EQ("", zkink::Joined(Missing(frame->m_hWnd))) << "resized to " << size;
  }

  // the pointer over the unit group's controls
  CRect r;
  GetWindowRect(GetParent(mm), &r);
  for (int step = 0; step < 8; ++step) {
    x.Run("xdotool mousemove " + std::to_string(r.left + 20 + step * (r.Width() - 40) / 7) + " " +
          std::to_string(r.top + 40 + (step % 3) * 20));
    PumpUntil([] { return false; }, 60);
  }
  EXPECT_EQ("", zkink::Joined(Missing(frame->m_hWnd))) << "hovered";
}

// The page's first control that Tab stops at, in its dialog's own order.
HWND FirstStopOfPage(CWnd* frame) {
  auto* options = dynamic_cast<CFrameOptions*>(frame);
  CView* page = options ? options->GetSelectedPage() : nullptr;
  if (!page) return nullptr;
  for (HWND d = GetWindow(page->m_hWnd, GW_CHILD); d; d = GetWindow(d, GW_HWNDNEXT))
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (IsWindowVisible(c) && IsWindowEnabled(c) && (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP)) return c;
  return nullptr;
}

// Tab pressed on the desktop from the page's first control reaches the tree
// and 确定; Space there closes the frame.
TEST_F(OptionsOnScreen, TabFromThePageReachesTheTreeAndOkWhichSpacePresses) {
  Start();
  std::string xid;
  CWnd* frame = OpenOptions(x, xid);
  ASSERT_NE(nullptr, frame) << "ZK_OPTIONS shows its frame";
  HWND ok = ControlWithText(frame->m_hWnd, L"确定");
  ASSERT_NE(nullptr, ok);
  HWND first = FirstStopOfPage(frame);
  ASSERT_NE(nullptr, first) << "the shown page has a control to start from";
  x.Run("xdotool windowactivate --sync " + xid);
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == frame->m_hWnd; }, 10000));
  ::SetFocus(first);
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == first; }, 5000));
  HWND tree = dynamic_cast<CFrameOptions*>(frame)->GetTree()->m_hWnd;
  bool treeReached = false, okReached = false;
  for (int i = 0; i < 80 && !(treeReached && okReached); ++i) {
    HWND was = ::GetFocus();
    x.Run("xdotool key Tab");
    PumpUntil([&] { return ::GetFocus() != was; }, 3000);
    treeReached = treeReached || ::GetFocus() == tree;
    okReached = okReached || (treeReached && ::GetFocus() == ok);
  }
  EXPECT_TRUE(treeReached) << "Tab reaches the tree";
  ASSERT_TRUE(okReached) << "Tab reaches 确定";
  x.Run("xdotool key space");
  EXPECT_TRUE(PumpUntil(
      [&] {
        CWnd* f = FrameGlobeInfo()->m_pOptionFrame;
        if (f && f->GetSafeHwnd() && f->IsWindowVisible()) return false;
        const std::string shown = "\n" + x.Run("xdotool search --onlyvisible --name .") + "\n";
        return shown.find("\n" + xid + "\n") == std::string::npos;
      },
      10000))
      << "Space on 确定 closes the frame on the desktop; focus " << zkink::NameOf(::GetFocus()) << " frame "
      << (FrameGlobeInfo()->m_pOptionFrame && FrameGlobeInfo()->m_pOptionFrame->GetSafeHwnd() ? "there" : "gone");
}

}  // namespace shell_options_screen_test

namespace shell_options_screen_test {

// Dragged by the user towards nothing, the frame stops at the size its
// command strip needs: each button of the strip lies whole inside the
// desktop's window and shows its own ink.
TEST_F(OptionsOnScreen, ShrunkByTheWindowManagerTheFrameKeepsItsButtonStripWhole) {
  Start();
  std::string xid;
  CWnd* frame = OpenOptions(x, xid);
  ASSERT_NE(nullptr, frame) << "ZK_OPTIONS shows its frame";
  HWND reset = ControlWithText(frame->m_hWnd, L"恢复当前页默认值");
  ASSERT_NE(nullptr, reset);
  HWND strip = GetParent(reset);
  MINMAXINFO least{};
  frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
  // the desktop's answer reaches the model
  const CRect was = AskDesktop(x, frame, "windowsize " + xid + " 1 1", 5000, SizeChanged).was;
  CRect desk;
  std::vector<std::string> outside;
  const bool settled = PumpUntil(
      [&] {
        // the desktop's client part, and each button from the model's client corner
        desk = XGeometry(x, xid);
        desk.MoveToXY(0, 0);
        outside.clear();
        for (HWND c = GetWindow(strip, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
          if (!IsWindowVisible(c)) continue;
          CRect r;
          GetWindowRect(c, &r);
          frame->ScreenToClient(&r);
          CRect in;
          if (!in.IntersectRect(&r, &desk) || in != r)
            outside.push_back(zkink::NameOf(c) + " at " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                              std::to_string(r.Width()) + "x" + std::to_string(r.Height()));
        }
        return outside.empty();
      },
      10000);
  EXPECT_TRUE(settled) << "cut by the desktop's window at " << desk.left << "," << desk.top << " " << desk.Width()
                       << "x" << desk.Height() << ": "
                       << zkink::Joined(outside);
  CRect now;
  frame->GetWindowRect(&now);
  EXPECT_GE(now.Width(), least.ptMinTrackSize.x);
  EXPECT_GE(now.Height(), least.ptMinTrackSize.y);
  EXPECT_LT(now.Width(), was.Width()) << "made smaller as far as it may";
  EXPECT_EQ("", zkink::Joined(Missing(strip))) << "the strip at the frame's least size";
}

}  // namespace shell_options_screen_test

namespace shell_options_screen_test {

// At twice the desktop's scale (GDK_SCALE=2) on a screen of 3000 x 1900, on
// a fresh install (nothing kept of any window).
class OptionsAtTwiceTheScale : public OptionsOnScreen {
 protected:
  void SetUp() override {
    // read once, as the desktop opens
    setenv("GDK_SCALE", "2", 1);
    screenCx = wide;
    screenCy = high;
    OptionsOnScreen::SetUp();
    HDC screen = ::GetDC(NULL);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(NULL, screen);
    ASSERT_EQ(192, dpi) << "the desktop's scale reaches the window layer";
  }
  // ZK_OPTIONS typed: the frame's desktop window, its shown page and the page's lowest group box.
  void OpenAtThePagesLowestGroup();
  int wide = 3000, high = 1900;
  std::string xid;
  CView* page = nullptr;
  HWND lowest = nullptr;
  CRect low;
};

// The part of a window's rectangle that shows: within each of its parents'
// client areas and the desktop's window of its frame (xid).
CRect Showing(ZkXServer& x, HWND h, const std::string& xid) {
  CRect r;
  GetWindowRect(h, &r);
  for (HWND p = GetParent(h); p; p = GetParent(p)) {
    CRect c;
    GetClientRect(p, &c);
    MapWindowPoints(p, nullptr, reinterpret_cast<POINT*>(&c), 2);
    r.IntersectRect(&r, &c);
    if (!(GetWindowLongW(p, GWL_STYLE) & WS_CHILD)) break;
  }
  const CRect desk = XGeometry(x, xid);
  r.IntersectRect(&r, &desk);
  return r;
}

// The lowest visible group box below h, its rectangle in low; null without one.
HWND LowestGroup(HWND h, CRect& low) {
  HWND lowest = nullptr;
  std::function<void(HWND)> walk = [&](HWND in) {
    for (HWND c = GetWindow(in, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      CRect r;
      GetWindowRect(c, &r);
      if (zkink::IsGroupBox(c) && (!lowest || r.bottom > low.bottom)) lowest = c, low = r;
      walk(c);
    }
  };
  walk(h);
  return lowest;
}

void OptionsAtTwiceTheScale::OpenAtThePagesLowestGroup() {
  Start();
  auto* options = dynamic_cast<CFrameOptions*>(OpenOptions(x, xid));
  ASSERT_NE(nullptr, options) << "ZK_OPTIONS shows its frame";
  page = options->GetSelectedPage();
  ASSERT_NE(nullptr, page);
  lowest = LowestGroup(page->m_hWnd, low);
  ASSERT_NE(nullptr, lowest) << "the page has group boxes";
}

// The options frame opens at its layout's size at this scale: the base page's
// lowest group lies whole in the desktop's window and each of its controls
// shows its own ink.
TEST_F(OptionsAtTwiceTheScale, OnAFreshInstallThePageShowsItsLowestGroupWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenAtThePagesLowestGroup());
  CRect shows;
  EXPECT_TRUE(PumpUntil([&] { return (shows = Showing(x, lowest, xid)) == low; }, 10000))
      << zkink::NameOf(lowest) << " at " << low.left << "," << low.top << " " << low.Width() << "x" << low.Height()
      << " shows " << shows.Width() << "x" << shows.Height() << " of it";
  ExpectItsControlsInk(lowest, true);
}

// At twice the desktop's scale on a screen that cannot hold the base page
// (1280 x 1024 pixels: 640 x 512 at the usual scale) the page scrolls: its
// lowest group, cut as the frame opens, comes whole into the desktop's
// window under the wheel turned over the page, each of its controls showing
// its own ink, and no two of the page's controls lie over one another.
class OptionsAtTwiceTheScaleOnASmallScreen : public OptionsAtTwiceTheScale {
 protected:
  OptionsAtTwiceTheScaleOnASmallScreen() { wide = 1280, high = 1024; }
};

TEST_F(OptionsAtTwiceTheScaleOnASmallScreen, TheWheelScrollsThePageToItsLowestGroupWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenAtThePagesLowestGroup());
  const std::string name = zkink::NameOf(lowest);
  ASSERT_FALSE(PumpUntil([&] { return Showing(x, lowest, xid) == low; }, 3000))
      << name << " shows whole as the frame opens: the screen holds the page";
  // a point of the page's showing part over no control but the group boxes
  const CRect seen = Showing(x, page->m_hWnd, xid);
  CPoint free(-1, -1);
  std::function<bool(HWND, CPoint)> overControl = [&](HWND h, CPoint at) {
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      CRect r;
      GetWindowRect(c, &r);
      if (!IsWindowVisible(c) || !r.PtInRect(at)) continue;
      if (!zkink::IsGroupBox(c) && !GetWindow(c, GW_CHILD)) return true;
      if (overControl(c, at)) return true;
    }
    return false;
  };
  for (int y = seen.top + 8; y < seen.bottom - 8 && free.x < 0; y += 8)
    for (int px = seen.left + 8; px < seen.right - 8 && free.x < 0; px += 8)
      if (!overControl(page->m_hWnd, CPoint(px, y))) free = CPoint(px, y);
  ASSERT_GE(free.x, 0) << "no free point on the page";
  x.Run("xdotool mousemove " + std::to_string(free.x) + " " + std::to_string(free.y));
  CRect shows;
  bool whole = false;
  for (int turn = 0; turn < 40 && !whole; ++turn) {
    x.Run("xdotool click 5");
    whole = PumpUntil([&] { return (shows = Showing(x, lowest, xid)) == low; }, 1000);
    GetWindowRect(lowest, &low);
  }
  ASSERT_TRUE(whole) << name << " at " << low.left << "," << low.top << " " << low.Width() << "x" << low.Height()
                     << " shows " << shows.Width() << "x" << shows.Height() << " of it after the wheel";
  // the page's upper controls are cut by the frame's edge now: the group's are looked at
  ExpectItsControlsInk(lowest, false);
  std::vector<std::wstring> faults = layout_check::CheckWindow(GetParent(lowest), L"the base page, scrolled");
  EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
}

// The parameter frame's pane captions ("文件管理器", "参数") are as high as their
// text at this scale: the caption's text, found on the server's picture as
// the ink on the band's own colour, stays clear of the band's edges; the
// close boxes grow as the text does.
TEST_F(OptionsAtTwiceTheScale, TheParameterFramesPaneCaptionsHoldTheirTextWhole) {
  Start();
  CFrameParam* param = nullptr;
  CFrameParam::CreateFrame(param, nullptr);
  ASSERT_NE(nullptr, param);
  param->ShowWindow(SW_SHOW);
  ASSERT_FALSE(zkown::AwaitXWindow(x, "^Quennit Ostrevin").empty()) << "the parameter frame shows";
  for (CSizingControlBar* bar : {static_cast<CSizingControlBar*>(&param->m_wndLeftBar),
                                 static_cast<CSizingControlBar*>(&param->m_wndRightBar)}) {
    CString title;
    bar->GetWindowText(title);
    SCOPED_TRACE(zkink::Utf8((LPCTSTR)title));
    // the band lies over the bar's client area, the close box at its right end
    CRect win, client;
    bar->GetWindowRect(&win);
    bar->GetClientRect(&client);
    bar->ClientToScreen(&client);
    const int high = client.top - win.top;
    ASSERT_GT(high, 0) << "a docked bar has its band above its client area";
    // across the client area's width: the sizing edges lie beside it
    const int textEnd = client.right - 3 * high, mid = (win.top + client.top) / 2;
    int top = 0, bottom = 0;
    CRect text, box;
    const bool whole = PumpUntil(
        [&] {
          cairo_surface_t* shot = x.Screenshot();
          if (!shot) return false;
          // the band's colour right of its text, and its rows there
          const uint32_t face = zkink::PixelAt(shot, textEnd, mid);
          top = bottom = mid;
          while (top > win.top && zkink::PixelAt(shot, textEnd, top - 1) == face) --top;
          while (bottom < client.top + 4 && zkink::PixelAt(shot, textEnd, bottom + 1) == face) ++bottom;
          // the ink on it: the text at its left, the close box at its right
          auto ink = [&](int x0, int x1) {
            CRect r(INT_MAX, INT_MAX, -1, -1);
            for (int y = top; y <= bottom; ++y)
              for (int px = x0; px < x1; ++px)
                if (zkink::Differs(zkink::PixelAt(shot, px, y), face))
                  r = CRect(std::min<int>(r.left, px), std::min<int>(r.top, y), std::max<int>(r.right, px + 1),
                            std::max<int>(r.bottom, y + 1));
            return r;
          };
          text = ink(client.left, textEnd);
          box = ink(textEnd, client.right);
          cairo_surface_destroy(shot);
          return text.right > 0 && text.top > top && text.bottom <= bottom && text.Height() >= 14;
        },
        10000);
    EXPECT_TRUE(whole) << "the band's rows " << top << " to " << bottom << ", its text's ink rows " << text.top
                       << " to " << text.bottom - 1 << ": the text is cut or small";
    EXPECT_GE(text.Width(), 14 * title.GetLength()) << "every character of the caption";
    EXPECT_GE(box.Height(), 12) << "the close box grows with the screen";
  }
  param->DestroyWindow();
}

}  // namespace shell_options_screen_test

namespace shell_options_screen_test {

// The tree's item of a page title, looked for at any depth; null without one.
HTREEITEM PageItem(CTreeCtrl* tree, HTREEITEM from, const wchar_t* title) {
  for (HTREEITEM item = from; item; item = tree->GetNextSiblingItem(item)) {
    if (tree->GetItemText(item).Trim() == title) return item;
    if (HTREEITEM inner = PageItem(tree, tree->GetChildItem(item), title)) return inner;
  }
  return nullptr;
}

// The colour most pixels of a screen rectangle show.
uint32_t MostOf(cairo_surface_t* shot, const CRect& r) {
  std::map<uint32_t, int> count;
  for (int y = r.top; y < r.bottom; ++y)
    for (int px = r.left; px < r.right; ++px) ++count[zkink::PixelAt(shot, px, y)];
  uint32_t most = 0;
  int best = -1;
  for (const auto& c : count)
    if (c.second > best) best = c.second, most = c.first;
  return most;
}

// The box round the pixels of a screen rectangle that differ from face.
CRect InkBox(cairo_surface_t* shot, const CRect& r, uint32_t face) {
  CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = r.top; y < r.bottom; ++y)
    for (int px = r.left; px < r.right; ++px)
      if (zkink::Differs(zkink::PixelAt(shot, px, y), face))
        box = CRect(std::min<int>(box.left, px), std::min<int>(box.top, y), std::max<int>(box.right, px + 1),
                    std::max<int>(box.bottom, y + 1));
  return box.right > box.left ? box : CRect();
}

bool AllWide(const std::wstring& text) {
  for (wchar_t c : text)
    if (c < 0x2E80) return false;
  return !text.empty();
}

// The faults of the dimension style page's value column as the server shows
// it: each value and the heading "值" in the shown rows must stand whole in
// its cell, the cell's face on both sides of its ink, inside the part of the
// grid that shows; a text of wide characters as wide as its characters.
std::vector<std::string> CutValues(ZkXServer& x, CGridCtrl& grid, const std::string& xid,
                                   std::vector<std::string>* seen) {
  std::vector<std::string> faults;
  cairo_surface_t* shot = x.Screenshot();
  if (!shot) return {"no picture of the server"};
  cairo_surface_flush(shot);
  // the grid's client part that shows: its scroll bars and border aside
  CRect shows = Showing(x, grid.m_hWnd, xid), client;
  grid.GetClientRect(&client);
  grid.ClientToScreen(&client);
  shows.IntersectRect(&shows, &client);
  for (int row = 0; row < grid.GetRowCount(); ++row) {
    const std::wstring text(grid.GetItemText(row, 1));
    CRect cell;
    if (text.empty() || !grid.GetCellRect(row, 1, &cell)) continue;
    grid.ClientToScreen(&cell);
    CRect in;
    if (!in.IntersectRect(&cell, &shows) || in.Height() < cell.Height()) continue;  // a row scrolled out of view
    const std::string name = "row " + std::to_string(row) + " \"" + zkink::Utf8(text) + "\"";
    // the text's rows of the cell, clear of its grid lines
    CRect inner(in.left, cell.top + 2, in.right, cell.bottom - 2);
    const uint32_t face = MostOf(shot, inner);
    CRect ink = InkBox(shot, CRect(inner.left + 2, inner.top, inner.right, inner.bottom), face);
    // a drop-down cell's button stands at its right end, apart from its text
    if (dynamic_cast<CGridCellCombo*>(grid.GetCell(row, 1)) && !ink.IsRectEmpty()) {
      int gap = 0, end = ink.right;
      for (int px = ink.right - 1; px > ink.left && end == ink.right; --px) {
        const CRect column = InkBox(shot, CRect(px, inner.top, px + 1, inner.bottom), face);
        gap = column.IsRectEmpty() ? gap + 1 : 0;
        if (gap >= 3) end = px + gap;
      }
      const CRect button(end, ink.top, ink.right, ink.bottom);
      ink = InkBox(shot, CRect(inner.left + 2, inner.top, button.left - 2, inner.bottom), face);
      if (button.Width() < 6) faults.push_back(name + ": no drop button at its right end");
    }
    if (seen) seen->push_back(name + ": ink " + zkown::RectText(ink) + " in " + zkown::RectText(in));
    if (ink.IsRectEmpty()) faults.push_back(name + " shows no ink");
    else if (in != cell) faults.push_back(name + ": its cell " + zkown::RectText(cell) + " is cut to " + zkown::RectText(in));
    else if (ink.right > in.right - 2 && !dynamic_cast<CGridCellCombo*>(grid.GetCell(row, 1))) faults.push_back(name + ": its ink reaches the column's end at " + std::to_string(in.right));
    else if (AllWide(text) && ink.Width() < (int)(text.size() - 1) * ink.Height() + ink.Height() / 2)
      faults.push_back(name + ": ink " + std::to_string(ink.Width()) + " wide, " + std::to_string(ink.Height()) +
                       " high: not every character shows");
  }
  cairo_surface_destroy(shot);
  return faults;
}

// The dimension style page opened from the tree: its grid.
CGridCtrl* OpenDimStylePage(CFrameOptions* options) {
  CCmdTreeCtrl* tree = options->GetTree();
  HTREEITEM item = PageItem(tree, tree->GetRootItem(), L"标注样式");
  if (!item) return nullptr;
  tree->SelectItem(item);
  ZkPumpMessages();
  auto* view = DYNAMIC_DOWNCAST(CViewOptions, options->GetSelectedPage());
  auto* page = view ? dynamic_cast<CDlgOpDimStyle*>(view->GetDialog()) : nullptr;
  return page && page->m_Grid.GetSafeHwnd() ? &page->m_Grid : nullptr;
}

void ExpectWholeValues(ZkXServer& x, CFrameOptions* options, const std::string& xid) {
  CGridCtrl* grid = OpenDimStylePage(options);
  ASSERT_NE(nullptr, grid) << "the page 标注样式 and its grid";
  ASSERT_EQ(L"值", grid->GetItemText(0, 1));
  bool arrow = false;
  for (int row = 0; row < grid->GetRowCount(); ++row) arrow = arrow || grid->GetItemText(row, 1) == L"实心闭合";
  ASSERT_TRUE(arrow) << "the arrow row holds the default \"实心闭合\"";
  std::vector<std::string> faults, seen;
  PumpUntil(
      [&] {
        seen.clear();
        faults = CutValues(x, *grid, xid, &seen);
        return faults.empty() && seen.size() > 4;
      },
      10000);
  EXPECT_GT(seen.size(), 4u) << "the heading and the values show";
  EXPECT_EQ("", zkink::Joined(faults)) << "looked at:\n" << zkink::Joined(seen);
}

class OptionsOnAWideScreen : public OptionsOnScreen {
 protected:
  OptionsOnAWideScreen() { screenCx = 1600, screenCy = 900; }
};

// The page 标注样式 as the frame opens: the grid's value column and every
// value in it show whole, with no scrolling sideways.
TEST_F(OptionsOnAWideScreen, TheDimensionStylePageShowsEveryValueWholeInItsColumn) {
  Start();
  std::string xid;
  auto* options = dynamic_cast<CFrameOptions*>(OpenOptions(x, xid));
  ASSERT_NE(nullptr, options) << "ZK_OPTIONS shows its frame";
  ExpectWholeValues(x, options, xid);
}

TEST_F(OptionsAtTwiceTheScale, TheDimensionStylePageShowsEveryValueWholeInItsColumn) {
  Start();
  auto* options = dynamic_cast<CFrameOptions*>(OpenOptions(x, xid));
  ASSERT_NE(nullptr, options) << "ZK_OPTIONS shows its frame";
  ExpectWholeValues(x, options, xid);
}

}  // namespace shell_options_screen_test

namespace shell_options_screen_test {

// Rows of a group box's right frame line (its two columns) that the server
// shows in another colour than the line has below the controls it holds.
std::vector<std::string> BrokenRightLine(cairo_surface_t* shot, HWND group) {
  CRect box;
  GetWindowRect(group, &box);
  // a row of the line beside no control, near the box's bottom: the line's own colours
  int clear = -1;
  for (int y = box.bottom - 4; y > box.top && clear < 0; --y) {
    bool under = false;
    for (HWND c = GetWindow(GetParent(group), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      CRect r;
      GetWindowRect(c, &r);
      under = under || (c != group && IsWindowVisible(c) && r.top <= y && y < r.bottom && r.left < box.right &&
                        r.right > box.right - 3);
    }
    if (!under) clear = y;
  }
  if (clear < 0) return {"no row of the line beside no control"};
  std::vector<std::string> faults;
  const int top = box.top + (box.Height() > 40 ? 20 : box.Height() / 2);
  for (int column : {box.right - 2, box.right - 1}) {
    const uint32_t line = zkink::PixelAt(shot, column, clear);
    int from = -1;
    for (int y = top; y <= box.bottom - 3; ++y) {
      const bool broken = zkink::Differs(zkink::PixelAt(shot, column, y), line);
      if (broken && from < 0) from = y;
      if ((!broken || y == box.bottom - 3) && from >= 0) {
        faults.push_back("column " + std::to_string(column) + " broken at rows " + std::to_string(from) + " to " +
                         std::to_string(broken ? y : y - 1));
        from = -1;
      }
    }
  }
  return faults;
}

// ZK_DLGCFG on the desktop: the group box "AutoCAD界面" shows its right frame
// line unbroken beside every control it holds, the check box "文档切换工具条
// ( 命令 "Zarnek" )" that reaches furthest right among them.
TEST_F(OptionsOnAWideScreen, TheInterfaceSettingsGroupShowsItsRightLineUnbrokenBesideItsCheckBoxes) {
  Start();
  PravikGlobeInfo()->SetWindowHooks(nullptr);
  CZkUiScript script;
  bool shown = false;
  std::vector<std::string> faults;
  script.OnDialog([&](CWnd* dlg) {
    HWND group = ControlWithText(dlg->m_hWnd, L"AutoCAD界面");
    HWND check = ControlWithText(dlg->m_hWnd, L"文档切换工具条 ( 命令 \"Zarnek\" )");
    if (!group || !check) {
      faults.push_back("the group box or its check box is missing");
      return IDCANCEL;
    }
    CString title;
    dlg->GetWindowText(title);
    shown = !zkown::AwaitXWindow(x, zkink::Utf8((LPCTSTR)title)).empty();
    faults = {"no picture of the server"};
    PumpUntil(
        [&] {
          cairo_surface_t* shot = x.Screenshot();
          if (!shot) return false;
          cairo_surface_flush(shot);
          // the check box's own ink shows: the dialog is painted
          std::vector<std::string> missing = zkink::MissingInk(shot, dlg->m_hWnd, true);
          faults = BrokenRightLine(shot, group);
          faults.insert(faults.end(), missing.begin(), missing.end());
          cairo_surface_destroy(shot);
          return faults.empty();
        },
        10000);
    return IDCANCEL;
  });
  acedRegCmds->lookupCmd(L"ZK_DLGCFG")->functionAddr()();
  EXPECT_TRUE(shown) << "the dialog shows on the desktop";
  EXPECT_EQ("", zkink::Joined(faults));
}

}  // namespace shell_options_screen_test
