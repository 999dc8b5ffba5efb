// The CAD host's frame with the core module's bars on a private X server
// with a window manager: dragged by the user towards nothing, the frame
// stops where the document tab panel still shows every control whole, side
// by side ("图戳 1:" beside the drawing's tab, never over it), and the
// project panel its tool rows and its section buttons.
#include <afxwin.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../../platform/mfc/tests/screen/control_ink.h"
#include "../../../platform/mfc/tests/screen/own_server.h"
#include "DlgTabPanel.h"
#include "ZkDocData.h"
#include "PravikGlobeInfo.h"
#include "ProjDockBar.h"
#include "ProjFrame.h"
#include "ViewAcCmdTree.h"
#include "WndSliderView.h"
#include "shell_support.h"
#include "zkwin.h"

namespace shell_host_frame_screen_test {

using zkown::PumpUntil;
using zkown::XGeometry;
const auto Rect = zkown::RectText;

// The visible controls below h (not the windows holding them), in screen coordinates.
void Controls(HWND h, std::vector<HWND>& out) {
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    if (zkink::IsContainer(c)) Controls(c, out);
    else out.push_back(c);
  }
}

// Behind the controls over it by design: a group box, a frame, a control
// filling the window that holds it (a tree under the link it shows when
// empty); a tab strip here is one of a row.
bool Behind(HWND h) {
  CRect r, parent;
  GetWindowRect(h, &r);
  GetClientRect(GetParent(h), &parent);
  ::MapWindowPoints(GetParent(h), nullptr, reinterpret_cast<POINT*>(&parent), 2);
  return (zkink::LiesBehind(h) && !zkink::IsClass(h, WC_TABCONTROLW)) || (r & parent) == parent;
}

// Put where none of it shows by a window holding it (a view the slider
// closed is moved out of its sight, never hidden).
bool OutOfSight(HWND c, HWND root) {
  CRect seen;
  GetWindowRect(c, &seen);
  for (HWND p = GetParent(c); p; p = p == root ? nullptr : GetParent(p)) {
    CRect inside;
    GetClientRect(p, &inside);
    ::MapWindowPoints(p, nullptr, reinterpret_cast<POINT*>(&inside), 2);
    if (!seen.IntersectRect(&seen, &inside)) return true;
  }
  return false;
}

// What is wrong with the controls below root as the desktop shows the
// frame: a control cut by the frame's client part or by the window holding
// it (a view the slider moved out of sight lies wholly outside and is
// left alone), or two controls lying over one another.
std::vector<std::string> Misplaced(HWND root, HWND frame, const CRect& desk) {
  std::vector<std::string> faults;
  std::vector<HWND> controls;
  Controls(root, controls);
  CRect client = desk;
  client.MoveToXY(0, 0);
  for (size_t i = 0; i < controls.size(); ++i) {
    HWND c = controls[i];
    CRect r, parent, in;
    GetWindowRect(c, &r);
    GetClientRect(GetParent(c), &parent);
    ::MapWindowPoints(GetParent(c), nullptr, reinterpret_cast<POINT*>(&parent), 2);
    if (OutOfSight(c, root)) continue;
    in.IntersectRect(&r, &parent);
    if (in != r) faults.push_back(zkink::NameOf(c) + " at " + Rect(r) + " cut by its window at " + Rect(parent));
    CRect local = r;
    ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&local), 2);
    if (!in.IntersectRect(&local, &client) || in != local)
      faults.push_back(zkink::NameOf(c) + " at " + Rect(local) + " cut by the desktop's window " + Rect(client));
    if (Behind(c)) continue;
    for (size_t k = i + 1; k < controls.size(); ++k) {
      HWND o = controls[k];
      if (Behind(o) || GetParent(o) != GetParent(c)) continue;
      CRect q, both;
      GetWindowRect(o, &q);
      if (both.IntersectRect(&r, &q))
        faults.push_back(zkink::NameOf(c) + " at " + Rect(r) + " lies over " + zkink::NameOf(o) + " at " + Rect(q));
    }
  }
  return faults;
}

// The part of a window that shows: within each of its parents' client areas.
CRect Showing(HWND h) {
  CRect r;
  GetWindowRect(h, &r);
  for (HWND p = GetParent(h); p; p = GetParent(p)) {
    CRect c;
    GetClientRect(p, &c);
    ::MapWindowPoints(p, nullptr, reinterpret_cast<POINT*>(&c), 2);
    r.IntersectRect(&r, &c);
    if (!(GetWindowLongW(p, GWL_STYLE) & WS_CHILD)) break;
  }
  return r;
}

class HostFrameOnScreen : public ShellStarted {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_TRUE(zkown::StartScreen(x)) << "Xvfb and openbox (scripts/setup)";
    ShellStarted::SetUp();
  }
  // The controls whose ink is missing once the desktop has settled.
  std::vector<std::string> Missing(HWND h) {
    std::vector<std::string> faults{"no picture of the server"};
    PumpUntil(
        [&] {
          cairo_surface_t* shot = x.Screenshot();
          if (!shot) return false;
          faults = zkink::MissingInk(shot, h, true);
          cairo_surface_destroy(shot);
          return faults.empty();
        },
        10000);
    return faults;
  }
  // The host started, its frame shown with the project panel docked.
  void StartWithThePanel(CMDIFrameWnd*& frame) {
    Start();
    frame = acedGetAcadFrame();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(acedHostShowFrame());
    PravikGlobeInfo()->OpenPrjPanel();
    PravikGlobeInfo()->CreateProjDockBar(1);
  }
  ZkXServer x;
};

TEST_F(HostFrameOnScreen, ShrunkByTheWindowManagerTheFrameKeepsItsPanelsControlsWholeAndApart) {
  CMDIFrameWnd* frame = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithThePanel(frame));
  CPravikGlobeInfo* info = PravikGlobeInfo();
  CDlgTabPanel* panel = PravikTabPanel();
  ASSERT_NE(nullptr, panel) << "the document tab panel";
  CProjFrame* project = DYNAMIC_DOWNCAST(CProjFrame, info->GetProjFrame());
  ASSERT_NE(nullptr, project) << "the project panel";
  ASSERT_NE(nullptr, project->m_pSlider);
  CWnd* dock = project->GetParent();
  while (dock && !DYNAMIC_DOWNCAST(CProjDockBar, dock)) dock = dock->GetParent();
  ASSERT_NE(nullptr, dock) << "the project panel's dock bar";
  const std::string xid = zkown::AwaitXWindow(x, "^AutoCAD");
  ASSERT_FALSE(xid.empty());
  // un-maximised as the user does it, then dragged towards nothing
  frame->ShowWindow(SW_RESTORE);
  ASSERT_TRUE(PumpUntil([&] { return x.Run("xprop -id " + xid + " _NET_WM_STATE").find("MAXIMIZED") == std::string::npos; },
                        10000));
  // what shows no ink at the full size (a command button without its picture) is not looked for after
  const std::string blankPanel = zkink::Joined(Missing(panel->m_hWnd)), blankDock = zkink::Joined(Missing(dock->m_hWnd));
  const CRect was = zkown::ShrinkToNothing(x, xid, frame);
  CRect desk;
  std::vector<std::string> faults;
  const bool settled = PumpUntil(
      [&] {
        desk = XGeometry(x, xid);
        faults = Misplaced(panel->m_hWnd, frame->m_hWnd, desk);
        const std::vector<std::string> more = Misplaced(dock->m_hWnd, frame->m_hWnd, desk);
        faults.insert(faults.end(), more.begin(), more.end());
        // the current drawing's tab whole in its strip
        CRect strip, tab;
        panel->m_tabDocs.GetClientRect(&strip);
        const int current = panel->m_tabDocs.GetCurSel();
        if (current < 0 || !panel->m_tabDocs.GetItemRect(current, &tab)) faults.push_back("no current drawing's tab");
        else if ((CRect(tab) & strip) != tab)
          faults.push_back("the current drawing's tab at " + Rect(tab) + " cut by its strip " + Rect(strip));
        return faults.empty();
      },
      10000);
  CRect now;
  frame->GetWindowRect(&now);
  MINMAXINFO least{};
  frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
  EXPECT_TRUE(settled) << "at the desktop's window " << Rect(desk) << ", the frame " << Rect(now) << " of at least "
                       << least.ptMinTrackSize.x << "x" << least.ptMinTrackSize.y << ":\n"
                       << zkink::Joined(faults);
  EXPECT_LT(now.Width(), was.Width()) << "made smaller as far as it may";
  EXPECT_LT(now.Height(), was.Height()) << "made smaller as far as it may";
  // the panel's section buttons one above the other, the open view between them
  std::vector<CWndSliderView*> sliders{project->m_pSlider};
  if (project->m_pSlider->GetViewCount() > 0)
    if (auto* inner = DYNAMIC_DOWNCAST(CWndSliderView, project->m_pSlider->GetView(0))) sliders.push_back(inner);
  for (CWndSliderView* slider : sliders) {
    if (slider->GetViewCount() == 0) continue;
    CRect r;
    slider->GetClientRect(&r);
    EXPECT_GE(r.Height(), (slider->GetViewCount() + 1) * slider->m_nButtonSize)
        << "the slider's " << slider->GetViewCount() << " buttons of " << slider->m_nButtonSize
        << " pixels and its open view in " << r.Height();
  }
  EXPECT_EQ(blankPanel, zkink::Joined(Missing(panel->m_hWnd))) << "the tab panel at the frame's least size";
  EXPECT_EQ(blankDock, zkink::Joined(Missing(dock->m_hWnd))) << "the project panel at the frame's least size";
}

// At twice the desktop's scale (GDK_SCALE=2) on a screen lower than the
// project panel's content (972 x 686 pixels: 486 x 343 at the usual scale):
// the host's frame lies wholly on the screen, and the panel scrolls under
// the wheel until its last section button shows its title's ink, which the
// user then clicks to open its page.
class HostFrameAtTwiceTheScaleOnASmallScreen : public HostFrameOnScreen {
 protected:
  void SetUp() override {
    // read once, as the desktop opens
    setenv("GDK_SCALE", "2", 1);
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_TRUE(zkown::StartScreen(x, screen.Width(), screen.Height())) << "Xvfb and openbox (scripts/setup)";
    ShellStarted::SetUp();
    HDC dc = ::GetDC(NULL);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(NULL, dc);
    ASSERT_EQ(192, dpi) << "the desktop's scale reaches the window layer";
  }
  const CRect screen{0, 0, 972, 686};
};

TEST_F(HostFrameAtTwiceTheScaleOnASmallScreen, TheFrameFitsTheScreenAndThePanelScrollsToItsLastSectionButton) {
  CMDIFrameWnd* frame = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithThePanel(frame));
  CPravikGlobeInfo* info = PravikGlobeInfo();
  CProjFrame* project = DYNAMIC_DOWNCAST(CProjFrame, info->GetProjFrame());
  ASSERT_NE(nullptr, project) << "the project panel";
  CWndSliderView* slider = project->m_pSlider;
  ASSERT_NE(nullptr, slider);
  const int last = slider->GetViewCount() - 1;
  ASSERT_GE(last, 1) << "the panel's section buttons";
  const std::string xid = zkown::AwaitXWindow(x, "^AutoCAD");
  ASSERT_FALSE(xid.empty());
  // the whole frame, its window manager's border and title included
  auto framed = [&] {
    const std::string out = x.Run("xwininfo -frame -id " + xid);
    auto field = [&](const std::string& name) {
      const size_t at = out.find(name);
      return at == std::string::npos ? -100000 : std::atoi(out.c_str() + at + name.size());
    };
    const int left = field("Absolute upper-left X:"), top = field("Absolute upper-left Y:");
    return CRect(left, top, left + field("Width:"), top + field("Height:"));
  };
  CRect desk;
  EXPECT_TRUE(PumpUntil([&] { return ((desk = framed()) & screen) == desk; }, 15000))
      << "the host's frame at " << Rect(desk) << " on the screen " << Rect(screen);
  // the last section button: out of view, then brought by the wheel over the panel
  CWnd* dlg = project->GetParent();
  ASSERT_NE(nullptr, dlg);
  auto button = [&] {
    CRect b = slider->GetButtonRect(last);
    slider->ClientToScreen(&b);
    return b;
  };
  auto shown = [&] {
    const CRect view = Showing(dlg->m_hWnd) & screen;
    return (button() & view) == button() ? view : CRect();
  };
  // a title's ink in the button's middle, against the button's own face along its left end
  const std::wstring title(slider->GetButton(last)->GetButtonTitle());
  ASSERT_FALSE(title.empty());
  auto inked = [&] {
    cairo_surface_t* shot = x.Screenshot();
    if (!shot) return false;
    const CRect b = button();
    const uint32_t face = zkink::PixelAt(shot, b.left + 2, b.CenterPoint().y);
    const RECT middle{b.left + 4, b.top + 2, b.right - 4, b.bottom - 2};
    const int ink = zkink::InkIn(shot, {middle}, face);
    cairo_surface_destroy(shot);
    return ink >= 6 * zkink::InkedChars(title);
  };
  const CRect over = Showing(dlg->m_hWnd);
  ASSERT_FALSE(over.IsRectEmpty()) << "the project panel shows";
  bool whole = !shown().IsRectEmpty();
  ASSERT_FALSE(whole) << "the last section button at " << Rect(button()) << " shows as the frame opens in "
                      << Rect(Showing(dlg->m_hWnd)) << ": the screen holds the panel";
  for (int turn = 0; turn < 40 && !whole; ++turn) {
    // over the lowest section button in view, not over a tree that would take the wheel itself
    CPoint wheel = over.CenterPoint();
    for (int i = 0; i <= last; ++i) {
      CRect b = slider->GetButtonRect(i);
      slider->ClientToScreen(&b);
      if ((b & over & screen) == b) wheel = b.CenterPoint();
    }
    x.Run("xdotool mousemove " + std::to_string(wheel.x) + " " + std::to_string(wheel.y) + " click 5");
    whole = PumpUntil([&] { return !shown().IsRectEmpty(); }, 1000);
  }
  ASSERT_TRUE(whole) << "the last section button at " << Rect(button()) << " never comes whole into view of "
                     << Rect(Showing(dlg->m_hWnd));
  EXPECT_TRUE(PumpUntil(inked, 10000)) << "no ink of \"" << zkink::Utf8(title) << "\" at " << Rect(button());
  const CPoint at = button().CenterPoint();
  x.Run("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
  EXPECT_TRUE(PumpUntil([&] { return slider->GetActiveView() == last; }, 10000)) << "its page opens at the click";
}

}  // namespace shell_host_frame_screen_test

namespace shell_host_frame_screen_test {

// On a screen of 1600 x 900 pixels.
class HostFrameOnAWideScreen : public HostFrameOnScreen {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_TRUE(zkown::StartScreen(x, 1600, 900)) << "Xvfb and openbox (scripts/setup)";
    ShellStarted::SetUp();
  }
};

// What of the open section's place shows ink the section's tree did not draw:
// the rows below its last item down to the next section's button, across the
// section, must all show the tree's face.
std::string OldInkBelowTheTree(ZkXServer& x, CWndSliderView* sections) {
  const int open = sections->GetActiveView();
  auto* view = DYNAMIC_DOWNCAST(CViewAcCmdTree, sections->GetView(open));
  if (!view) return "the open section holds no command tree";
  CRect place, tree;
  view->GetWindowRect(&place);
  view->m_tree.GetWindowRect(&tree);
  int bottom = tree.top;  // below the last item the tree shows
  for (HTREEITEM it = view->m_tree.GetFirstVisibleItem(); it; it = view->m_tree.GetNextVisibleItem(it)) {
    CRect row;
    if (!view->m_tree.GetItemRect(it, &row, FALSE)) break;
    view->m_tree.ClientToScreen(&row);
    bottom = std::max<int>(bottom, std::min<int>(row.bottom, tree.bottom));
  }
  CRect below(place.left, bottom, place.right, place.bottom);
  if (open + 1 < sections->GetViewCount()) {
    CRect next = sections->GetButtonRect(open + 1);
    sections->ClientToScreen(&next);
    below.bottom = next.top;
  }
  if (below.IsRectEmpty()) return "no room below the tree at " + Rect(below);
  cairo_surface_t* shot = x.Screenshot();
  if (!shot) return "no picture of the server";
  cairo_surface_flush(shot);
  const uint32_t face = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
  const uint32_t faceRgb = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  int ink = 0;
  CRect at(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = below.top; y < below.bottom; ++y)
    for (int px = below.left; px < below.right; ++px)
      if (zkink::Differs(zkink::PixelAt(shot, px, y), faceRgb, 24)) {
        ++ink;
        at = CRect(std::min<int>(at.left, px), std::min<int>(at.top, y), std::max<int>(at.right, px + 1),
                   std::max<int>(at.bottom, y + 1));
      }
  cairo_surface_destroy(shot);
  return ink ? std::to_string(ink) + " pixels of ink in " + Rect(at) + " below the tree, in " + Rect(below) : "";
}

// The project panel's command sections (脚本 表格 绘图工具 设置) switched by
// clicks on their buttons: below the open section's last item nothing of
// the section shown before stays on the screen (設置's long tree going under
// 表格's short one is where it showed).
TEST_F(HostFrameOnAWideScreen, SwitchingTheCommandSectionsLeavesNoInkOfTheSectionBefore) {
  ASSERT_NO_FATAL_FAILURE(UseStagedMenus());
  CMDIFrameWnd* frame = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithThePanel(frame));
  CProjFrame* project = DYNAMIC_DOWNCAST(CProjFrame, PravikGlobeInfo()->GetProjFrame());
  ASSERT_NE(nullptr, project) << "the project panel";
  ASSERT_NE(nullptr, project->m_pSlider);
  ASSERT_GT(project->m_pSlider->GetViewCount(), 0);
  auto* sections = DYNAMIC_DOWNCAST(CWndSliderView, project->m_pSlider->GetView(0));
  ASSERT_NE(nullptr, sections) << "the command tab's sections";
  ASSERT_FALSE(zkown::AwaitXWindow(x, "^AutoCAD").empty());
  auto index = [&](const wchar_t* title) {
    for (int i = 0; i < sections->GetViewCount(); ++i)
      if (sections->GetButton(i)->GetButtonTitle() == title) return i;
    return -1;
  };
  for (const wchar_t* title : {L"设置", L"表格", L"设置", L"脚本", L"绘图工具", L"表格"}) {
    const int i = index(title);
    ASSERT_GE(i, 0) << zkink::Utf8(title);
    SCOPED_TRACE("to " + zkink::Utf8(title));
    CRect b = sections->GetButtonRect(i);
    sections->ClientToScreen(&b);
    x.Run("xdotool mousemove " + std::to_string(b.CenterPoint().x) + " " + std::to_string(b.CenterPoint().y) +
          " click 1");
    ASSERT_TRUE(PumpUntil([&] { return sections->GetActiveView() == i; }, 10000)) << "the click opens the section";
    std::string left;
    PumpUntil([&] { return (left = OldInkBelowTheTree(x, sections)).empty(); }, 5000);
    EXPECT_EQ("", left);
  }
}

}  // namespace shell_host_frame_screen_test
