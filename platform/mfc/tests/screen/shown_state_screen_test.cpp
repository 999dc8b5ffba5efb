// What the window layer tells the desktop as it changes, seen on the X
// server: a title set while hidden, two moves between two looks at the queue,
// a window the window manager moved, which is not moved back, and what the
// server is asked to draw again when the active window changes.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// Its moves as the model hears them (WM_MOVE: the client area's corner).
class CMovesFrame : public CStateFrame {
 public:
  std::vector<CPoint> m_moves;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_MOVE) m_moves.emplace_back(GET_X_LPARAM(l), GET_Y_LPARAM(l));
    return CStateFrame::WindowProc(m, w, l);
  }
};

// Where the X window is on the screen (its own corner, from the server,
// inside whatever frame the window manager gave it) and its size.
CRect OnServer(const std::string& xid) {
  const std::string info = Server()->Run("xwininfo -id " + xid);
  auto number = [&](const char* label) {
    const size_t at = info.find(label);
    return at == std::string::npos ? -1 : atoi(info.c_str() + at + strlen(label));
  };
  const int x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
  return CRect(x, y, x + number("Width:"), y + number("Height:"));
}

// Waits, without the program looking at its queue, until the server has the
// X window somewhere else than at before.
CRect MovedOnTheServer(const std::string& xid, const CRect& before) {
  CRect now = OnServer(xid);
  for (int i = 0; i < 400 && now == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    now = OnServer(xid);
  }
  return now;
}

// Moves by the window manager (xdotool, as a user's drag ends) and by the
// program, one after the other while the program does not look at its
// queue, each taken by the server before the next: the window ends where the
// last move put it, on the server and in the model, and stays there.
struct MoveOrder {
  const char* name;
  std::vector<bool> byProgram;  // in order: the program's move, else the window manager's
};

class WindowManagerMoves : public WindowManagerPlaces, public ::testing::WithParamInterface<MoveOrder> {};

TEST_P(WindowManagerMoves, AWindowMovedByBothEndsWhereTheLastMovePutIt) {
  CMovesFrame f;
  const std::string xid = f.Show(L"Moved by both 两边移动");
  ASSERT_FALSE(xid.empty());
  ASSERT_TRUE(PumpUntil([&] { return OnServer(xid) == f.Client(); })) << Text(OnServer(xid));
  PumpFor(300);  // the window manager's own placing is done
  CRect last = OnServer(xid);
  int step = 0;
  for (bool program : GetParam().byProgram) {
    ++step;
    const CRect before = OnServer(xid);
    if (program) {
      f.SetWindowPos(nullptr, 120 + 40 * step, 100 + 30 * step, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
      Server()->Run("xdotool windowmove " + xid + " " + std::to_string(500 + 60 * step) + " " +
                    std::to_string(380 + 50 * step));
    }
    last = MovedOnTheServer(xid, before);
    ASSERT_NE(last, before) << "move " << step << " never reached the server";
  }
  const CRect want = GetParam().byProgram.back() ? f.Client() : last;
  EXPECT_TRUE(PumpUntil([&] { return f.Client() == want && OnServer(xid) == want; }, 10000))
      << "model " << Text(f.Client()) << " desktop " << Text(OnServer(xid)) << " want " << Text(want);
  PumpFor(500);  // no older answer of the desktop wins later
  EXPECT_EQ(f.Client(), want) << Text(f.Client());
  EXPECT_EQ(OnServer(xid), want) << Text(OnServer(xid));
  ASSERT_FALSE(f.m_moves.empty());
  EXPECT_EQ(f.m_moves.back(), want.TopLeft());
  f.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Orders, WindowManagerMoves,
                         ::testing::Values(MoveOrder{"ManagerProgramManager", {false, true, false}},
                                           MoveOrder{"ManagerManagerProgram", {false, false, true}}),
                         [](const ::testing::TestParamInfo<MoveOrder>& i) { return std::string(i.param.name); });

// A configure the window manager sent before it took the program's move (an
// older request serial) is no move of the window: the model keeps the place
// it gave. The window manager is held still after its own move, so that its
// old configure is all the program hears until it goes on.
TEST_F(WindowManagerPlaces, AConfigureOlderThanTheProgramsMoveLeavesTheWindowWhereTheProgramPutIt) {
  ASSERT_GT(Server()->WindowManager(), 0);
  CMovesFrame f;
  const std::string xid = f.Show(L"Stale configure 旧的");
  ASSERT_FALSE(xid.empty());
  ASSERT_TRUE(PumpUntil([&] { return OnServer(xid) == f.Client(); })) << Text(OnServer(xid));
  PumpFor(300);
  const CRect shown = OnServer(xid);
  // the window manager moves it while the program does not look
  Server()->Run("xdotool windowmove " + xid + " 520 400");
  const CRect byManager = MovedOnTheServer(xid, shown);
  ASSERT_NE(byManager, shown);
  kill(Server()->WindowManager(), SIGSTOP);
  f.m_moves.clear();
  f.SetWindowPos(nullptr, 140, 110, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  const CRect mine = f.Client();
  PumpFor(1000);  // the old configure is read here
  const std::vector<CPoint> heard = f.m_moves;
  const CRect held = f.Client();
  kill(Server()->WindowManager(), SIGCONT);
  EXPECT_EQ(Text(held), Text(mine)) << "the old configure moved the model";
  for (const CPoint& p : heard) EXPECT_NE(p, byManager.TopLeft()) << "the model heard the window manager's old place";
  EXPECT_TRUE(PumpUntil([&] { return OnServer(xid) == mine && f.Client() == mine; }, 10000))
      << "model " << Text(f.Client()) << " desktop " << Text(OnServer(xid));
  PumpFor(300);
  EXPECT_EQ(f.Client(), mine) << Text(f.Client());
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

// The user minimises the owned window by its title bar while the program
// moves its owner: the owned window goes alone, the owner stays on the
// screen with the keyboard, where the program moved it.
TEST_F(WindowManagerPlaces, AnOwnedWindowMinimisedDuringItsOwnersMoveKeepsTheOwner) {
  CStateFrame owner;
  const std::string ownerX = owner.Show(L"Moving owner 主窗口");
  ASSERT_FALSE(ownerX.empty());
  CWnd owned;
  ASSERT_TRUE(owned.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Owned while moving 编辑器",
                             WS_OVERLAPPEDWINDOW, CRect(160, 120, 460, 320), &owner, 0));
  owned.ShowWindow(SW_SHOW);
  const std::string ownedX = WaitXWindow("Owned while moving 编辑器");
  ASSERT_FALSE(ownedX.empty());
  PumpFor(500);
  ASSERT_TRUE(PumpUntil(
      [&] {
        const std::string active = Server()->Run("xdotool getactivewindow");
        if (GetActiveWindow() == owned.m_hWnd && active.substr(0, active.find('\n')) == ownedX) return true;
        Server()->Run("xdotool windowactivate " + ownedX);
        return false;
      },
      10000));
  PumpFor(300);
  // no look at the queue between the owner's move and the user's minimise
  owner.SetWindowPos(nullptr, 260, 200, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  const CRect moved = owner.Client();
  Server()->Run("xdotool windowminimize " + ownedX);
  EXPECT_TRUE(PumpUntil([] { return XWindowOf("Owned while moving 编辑器").empty(); }, 10000));
  PumpFor(1000);
  EXPECT_EQ(XWindowOf("Moving owner 主窗口"), ownerX) << "the owner went with the owned window";
  EXPECT_FALSE(owner.IsIconic());
  EXPECT_TRUE(owned.IsIconic());
  EXPECT_EQ(GetActiveWindow(), owner.m_hWnd);
  EXPECT_TRUE(PumpUntil([&] { return OnServer(ownerX) == moved && owner.Client() == moved; }, 10000))
      << "model " << Text(owner.Client()) << " desktop " << Text(OnServer(ownerX));
  owned.ShowWindow(SW_RESTORE);
  EXPECT_EQ(WaitXWindow("Owned while moving 编辑器"), ownedX);
  EXPECT_EQ(XWindowOf("Moving owner 主窗口"), ownerX);
  owned.DestroyWindow();
  owner.DestroyWindow();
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
