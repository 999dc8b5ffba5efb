// What the window layer tells the desktop as it changes, seen on the X
// server: a title set while hidden, two moves between two looks at the queue,
// a window the window manager moved, which is not moved back, and what the
// server is asked to draw again when the active window changes.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <string>

#include "screen_fixture.h"

namespace {

using namespace zkscreen;

// Its client area in the window colour.
class CStateFrame : public CShownFrame {
 public:
  std::string Show(const wchar_t* title) { return CShownFrame::Show(title, (HBRUSH)(COLOR_WINDOW + 1)); }
};

std::string Text(const CRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

TEST_F(Desktop, ATitleSetWhileHiddenIsTheOneShownAgain) {
  CStateFrame f;
  ASSERT_FALSE(f.Show(L"Title before").empty());
  f.ShowWindow(SW_HIDE);
  EXPECT_TRUE(PumpUntil([] { return XWindowOf("Title before").empty(); }));
  f.SetWindowText(L"Title after 隐藏后");
  PumpFor(100);
  f.ShowWindow(SW_SHOW);
  EXPECT_FALSE(WaitXWindow("Title after 隐藏后").empty());
  EXPECT_TRUE(XWindowOf("Title before").empty());
  f.DestroyWindow();
  EXPECT_TRUE(PumpUntil([] { return XWindowOf("Title after 隐藏后").empty(); }));
}

TEST_F(Desktop, AWindowMovedTwiceBetweenTwoLooksEndsAtTheSecondPlace) {
  CStateFrame f;
  const std::string xid = f.Show(L"Moved twice");
  ASSERT_FALSE(xid.empty());
  ASSERT_TRUE(PumpUntil([&] { return XGeometry(xid) == f.Client(); })) << Text(XGeometry(xid));
  // no look at the queue between the two moves
  f.SetWindowPos(nullptr, 240, 180, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  f.SetWindowPos(nullptr, 160, 220, 460, 330, SWP_NOZORDER);
  const CRect second = f.Client();
  EXPECT_TRUE(PumpUntil([&] { return XGeometry(xid) == second && f.Client() == second; }))
      << "desktop " << Text(XGeometry(xid)) << " model " << Text(f.Client());
  PumpFor(300);  // the first place's answer from the desktop does not win later
  EXPECT_EQ(XGeometry(xid), second) << Text(XGeometry(xid));
  EXPECT_EQ(f.Client(), second) << Text(f.Client());
  f.DestroyWindow();
}

// The X server's own count of what is drawn on a window (the damage
// extension), read through a connection of the test's.
class ServerDrawings {
 public:
  explicit ServerDrawings(const std::string& xid) {
    dpy_ = XOpenDisplay(Server()->Display().c_str());
    int error = 0;
    if (!dpy_ || !XDamageQueryExtension(dpy_, &event_, &error)) return;
    damage_ = XDamageCreate(dpy_, (Drawable)strtoul(xid.c_str(), nullptr, 0), XDamageReportRawRectangles);
    XSync(dpy_, False);
  }
  ~ServerDrawings() {
    if (damage_) XDamageDestroy(dpy_, damage_);
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool Ready() const { return damage_ != 0; }
  // The pixels drawn since the last call.
  long Drawn() {
    long pixels = 0;
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type != event_ + XDamageNotify) continue;
      const XDamageNotifyEvent& d = *(XDamageNotifyEvent*)&e;
      pixels += (long)d.area.width * d.area.height;
    }
    return pixels;
  }

 private:
  Display* dpy_ = nullptr;
  int event_ = 0;
  Damage damage_ = 0;
};

// Of three windows, the one the activation goes neither from nor to is not
// drawn again on the server as the active window changes between the others.
TEST_F(Desktop, AnActiveWindowChangeLeavesTheOtherWindowsUndrawn) {
  CStateFrame still, first, second;
  const std::string xid = still.Show(L"Never active");
  ASSERT_FALSE(xid.empty());
  ASSERT_FALSE(first.Show(L"Active first").empty());
  ASSERT_FALSE(second.Show(L"Active second").empty());
  first.SetWindowPos(nullptr, 520, 80, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  second.SetWindowPos(nullptr, 520, 420, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  ServerDrawings drawn(xid);
  ASSERT_TRUE(drawn.Ready()) << "the X server has no damage extension";
  PumpFor(600);
  drawn.Drawn();
  for (int i = 0; i < 4; ++i) {
    (i % 2 ? first : second).SetActiveWindow();
    PumpFor(150);
  }
  EXPECT_EQ(drawn.Drawn(), 0) << "pixels of the window never active drawn again";
  still.DestroyWindow();
  first.DestroyWindow();
  second.DestroyWindow();
}

class WindowManagerPlaces : public ManagedDesktop {};

// Moved and sized by the window manager, the window stays there as the model
// follows, also when the program then changes something else of it.
TEST_F(WindowManagerPlaces, AWindowTheWindowManagerMovedIsNotMovedBack) {
  CStateFrame f;
  const std::string xid = f.Show(L"Moved by the manager");
  ASSERT_FALSE(xid.empty());
  PumpFor(300);
  RunPumping("xdotool windowmove " + xid + " 330 270 windowsize " + xid + " 380 250");
  // the model takes the desktop's size (where it puts the client area within
  // its own frame is the window manager's)
  EXPECT_TRUE(PumpUntil([&] { return f.Client().Size() == CSize(380, 250); }, 10000)) << Text(f.Client());
  const CRect there = XGeometry(xid);
  EXPECT_EQ(there.Size(), CSize(380, 250)) << Text(there);
  EXPECT_GT(there.left, 300) << Text(there);
  EXPECT_GT(there.top, 240) << Text(there);
  f.SetWindowText(L"Still where the manager put it");
  f.ModifyStyle(0, WS_CLIPCHILDREN);
  ASSERT_FALSE(WaitXWindow("Still where the manager put it").empty());
  PumpFor(400);
  EXPECT_EQ(XGeometry(xid), there) << Text(XGeometry(xid));
  EXPECT_EQ(f.Client().Size(), CSize(380, 250)) << Text(f.Client());
  f.DestroyWindow();
}

// A window owned by another (the table editor over the CAD frame) minimised
// by the program leaves its owner on the screen: the window manager would
// take the owner's whole group to the task bar with it (the drawing the
// table was placed in went black), so the desktop puts the owned window
// away alone until the program restores it.
TEST_F(WindowManagerPlaces, AnOwnedWindowMinimisedLeavesItsOwnerOnTheScreen) {
  CStateFrame owner;
  const std::string ownerX = owner.Show(L"Owner frame 主窗口");
  ASSERT_FALSE(ownerX.empty());
  CWnd owned;
  ASSERT_TRUE(owned.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Owned editor 表格",
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME,
                             CRect(160, 120, 460, 320), &owner, 0));
  owned.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow("Owned editor 表格").empty());
  PumpFor(300);
  owned.ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(PumpUntil([] { return XWindowOf("Owned editor 表格").empty(); }, 10000));
  PumpFor(1000);
  EXPECT_EQ(XWindowOf("Owner frame 主窗口"), ownerX) << "the owner went with the owned window";
  EXPECT_FALSE(owner.IsIconic());
  EXPECT_TRUE(owned.IsIconic());
  owned.ShowWindow(SW_RESTORE);
  EXPECT_FALSE(WaitXWindow("Owned editor 表格").empty());
  EXPECT_FALSE(owned.IsIconic());
  EXPECT_EQ(XWindowOf("Owner frame 主窗口"), ownerX);
  owned.DestroyWindow();
  owner.DestroyWindow();
}

// The user minimising a window through the window manager (its title bar's
// button), which takes the whole group of the owner with it: an owned window
// the user worked in goes alone, its owner stays on the screen with the
// keyboard, and the program brings the owned one back; the owner minimised
// takes what it owns along, as on Windows.
TEST_F(WindowManagerPlaces, TheWindowTheUserMinimisesGoesAloneUnlessItOwnsTheOthers) {
  const struct {
    bool ownedMinimised;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ownedMinimised ? "the owned window minimised" : "the owner minimised");
    CStateFrame owner;
    const std::string ownerX = owner.Show(L"Owner by user 主窗口");
    ASSERT_FALSE(ownerX.empty());
    CWnd owned;
    ASSERT_TRUE(owned.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Owned by user 编辑器",
                               WS_OVERLAPPEDWINDOW, CRect(160, 120, 460, 320), &owner, 0));
    owned.ShowWindow(SW_SHOW);
    const std::string ownedX = WaitXWindow("Owned by user 编辑器");
    ASSERT_FALSE(ownedX.empty());
    CWnd& minimised = c.ownedMinimised ? owned : owner;
    const std::string minimisedX = c.ownedMinimised ? ownedX : ownerX;
    PumpFor(500);  // the owned window's own activation on the desktop is done before the user's
    // the user works in it: the server and the program agree it has the keyboard
    ASSERT_TRUE(PumpUntil(
        [&] {
          const std::string active = Server()->Run("xdotool getactivewindow");
          if (GetActiveWindow() == minimised.m_hWnd && active.substr(0, active.find('\n')) == minimisedX) return true;
          Server()->Run("xdotool windowactivate " + minimisedX);
          return false;
        },
        10000));
    PumpFor(300);
    Server()->Run("xdotool windowminimize " + minimisedX);
    EXPECT_TRUE(PumpUntil([] { return XWindowOf("Owned by user 编辑器").empty(); }, 10000));
    PumpFor(1000);
    if (c.ownedMinimised) {
      EXPECT_EQ(XWindowOf("Owner by user 主窗口"), ownerX) << "the owner went with the owned window";
      EXPECT_FALSE(owner.IsIconic());
      EXPECT_TRUE(owned.IsIconic());
      EXPECT_EQ(GetActiveWindow(), owner.m_hWnd);
      owned.ShowWindow(SW_RESTORE);
      EXPECT_EQ(WaitXWindow("Owned by user 编辑器"), ownedX);
      EXPECT_FALSE(owned.IsIconic());
      EXPECT_EQ(XWindowOf("Owner by user 主窗口"), ownerX);
    } else {
      EXPECT_TRUE(XWindowOf("Owner by user 主窗口").empty()) << "the owner stayed";
      EXPECT_TRUE(owner.IsIconic());
    }
    owned.DestroyWindow();
    owner.DestroyWindow();
    PumpFor(300);
  }
}

// The window manager drops a window's maximised state as the window goes
// (a frame hidden while its drawing is placed): that is no restore by the
// user, the window stays hidden and comes back maximised.
TEST_F(WindowManagerPlaces, AMaximisedWindowHiddenStaysHiddenAndShowsAgainMaximised) {
  CStateFrame f;
  const std::string xid = f.Show(L"Maximised then hidden 最大化");
  ASSERT_FALSE(xid.empty());
  PumpFor(300);
  f.ShowWindow(SW_MAXIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return XGeometry(xid).Width() > 1000; }, 10000)) << Text(XGeometry(xid));
  PumpFor(300);
  f.ShowWindow(SW_HIDE);
  EXPECT_TRUE(PumpUntil([] { return XWindowOf("Maximised then hidden 最大化").empty(); }, 10000));
  PumpFor(1000);
  EXPECT_TRUE(XWindowOf("Maximised then hidden 最大化").empty()) << "shown again by the desktop's own state change";
  EXPECT_FALSE(f.IsWindowVisible());
  EXPECT_TRUE(f.IsZoomed());
  f.ShowWindow(SW_SHOW);
  const std::string again = WaitXWindow("Maximised then hidden 最大化");
  ASSERT_FALSE(again.empty());
  EXPECT_TRUE(PumpUntil([&] { return XGeometry(again).Width() > 1000; }, 10000)) << Text(XGeometry(again));
  EXPECT_TRUE(f.IsZoomed());
  f.DestroyWindow();
}

}  // namespace
