// Another program taking the keyboard on the real X server: the windows hear
// that the program lost the activation, and that it came back.
#include <afxwin.h>
#include <afxdlgs.h>
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "screen_fixture.h"

namespace {

using namespace zkscreen;

struct Heard {
  HWND h;
  UINT msg;
  WPARAM wp;
  bool operator==(const Heard& o) const { return h == o.h && msg == o.msg && wp == o.wp; }
};

void PrintTo(const Heard& e, std::ostream* os) {
  *os << "{" << (void*)e.h << " 0x" << std::hex << e.msg << std::dec << " " << (unsigned long)e.wp << "}";
}

std::vector<Heard> g_heard;
std::vector<std::pair<WPARAM, LPARAM>> g_appThreads;  // WM_ACTIVATEAPP's parameters, as heard

bool Activation(UINT m) {
  return m == WM_ACTIVATEAPP || m == WM_ACTIVATE || m == WM_NCACTIVATE || m == WM_SETFOCUS || m == WM_KILLFOCUS;
}

class CHearingFrame : public CWnd {
 public:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (Activation(m)) g_heard.push_back(Heard{m_hWnd, m, m == WM_ACTIVATE ? LOWORD(w) : m == WM_SETFOCUS || m == WM_KILLFOCUS ? 0 : w});
    if (m == WM_ACTIVATEAPP) g_appThreads.emplace_back(w, l);
    return CWnd::WindowProc(m, w, l);
  }
  bool Make(const wchar_t* title, const CRect& rc, DWORD style = WS_OVERLAPPEDWINDOW) {
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), title, style, rc, nullptr, 0) !=
           FALSE;
  }
};

class CHearingEdit : public CEdit {
 public:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_SETFOCUS || m == WM_KILLFOCUS) g_heard.push_back(Heard{m_hWnd, m, 0});
    return CEdit::WindowProc(m, w, l);
  }
};

// A plain X window of another client, given the keyboard; it may say which
// process it belongs to and on which machine, as toolkits do.
class OtherProgram {
 public:
  explicit OtherProgram(unsigned long pid = 0, const std::string& machine = std::string()) {
    d_ = XOpenDisplay(Server()->Display().c_str());
    if (!d_) return;
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 600, 600, 120, 80, 0, 0, 0xFFFFFF);
    if (pid) {
      long value = (long)pid;
      XChangeProperty(d_, w_, XInternAtom(d_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                      (unsigned char*)&value, 1);
    }
    if (!machine.empty())
      XChangeProperty(d_, w_, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace, (const unsigned char*)machine.data(),
                      (int)machine.size());
    XSelectInput(d_, w_, StructureNotifyMask);
    XMapWindow(d_, w_);
    for (XEvent e;;) {
      XNextEvent(d_, &e);
      if (e.type == MapNotify) break;
    }
  }
  ~OtherProgram() {
    if (d_) XCloseDisplay(d_);
  }
  void TakeFocus() {
    XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
    XSync(d_, False);
  }
  // Gives the keyboard back to a window of ours, as a window manager would on a click.
  void GiveFocus(const std::string& xid) {
    XSetInputFocus(d_, (Window)std::stoul(xid), RevertToParent, CurrentTime);
    XSync(d_, False);
  }
  bool Ok() const { return d_ != nullptr; }
  // Names the window the active one on the root, as a window manager does (0: none).
  void NameActive(bool on) {
    Atom active = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
    if (on) {
      long value = (long)w_;
      XChangeProperty(d_, DefaultRootWindow(d_), active, XA_WINDOW, 32, PropModeReplace, (unsigned char*)&value, 1);
    } else {
      XDeleteProperty(d_, DefaultRootWindow(d_), active);
    }
    XSync(d_, False);
  }

 private:
  Display* d_ = nullptr;
  Window w_ = 0;
};

std::vector<Heard> Only(HWND h) {
  std::vector<Heard> out;
  for (const Heard& e : g_heard)
    if (e.h == h) out.push_back(e);
  return out;
}

TEST_F(Desktop, AnotherProgramTakingTheKeyboardDeactivatesTheProgramAndGivingItBackActivatesIt) {
  CHearingFrame f, other;
  ASSERT_TRUE(f.Make(L"Active frame", CRect(80, 80, 480, 380)));
  CHearingEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 210, 34), &f, 7));
  // a top-level window of ours that is not shown hears it too
  ASSERT_TRUE(other.Make(L"Hidden frame", CRect(0, 0, 100, 100), WS_POPUP));
  f.ShowWindow(SW_SHOW);
  std::string xid = WaitXWindow("Active frame");
  ASSERT_FALSE(xid.empty());
  edit.SetFocus();
  PumpFor(200);
  ASSERT_EQ(::GetActiveWindow(), f.m_hWnd);
  ASSERT_EQ(::GetFocus(), edit.m_hWnd);
  OtherProgram x;
  ASSERT_TRUE(x.Ok());
  g_heard.clear();
  x.TakeFocus();
  ASSERT_TRUE(PumpUntil([] { return ::GetActiveWindow() == nullptr; })) << "the model still has an active window";
  PumpFor(100);
  EXPECT_EQ(::GetFocus(), nullptr);
  EXPECT_EQ(g_heard, (std::vector<Heard>{{f.m_hWnd, WM_NCACTIVATE, FALSE},
                                         {f.m_hWnd, WM_ACTIVATE, WA_INACTIVE},
                                         {f.m_hWnd, WM_ACTIVATEAPP, FALSE},
                                         {other.m_hWnd, WM_ACTIVATEAPP, FALSE},
                                         {edit.m_hWnd, WM_KILLFOCUS, 0}}));
  // back: the program first, then the window, then the focus
  g_heard.clear();
  x.GiveFocus(xid);
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == f.m_hWnd; }));
  PumpFor(100);
  std::vector<Heard> back = Only(f.m_hWnd);
  ASSERT_GE(back.size(), 4u);
  EXPECT_EQ(back[0], (Heard{f.m_hWnd, WM_ACTIVATEAPP, TRUE}));
  EXPECT_EQ(back[1], (Heard{f.m_hWnd, WM_NCACTIVATE, TRUE}));
  EXPECT_EQ(back[2], (Heard{f.m_hWnd, WM_ACTIVATE, WA_ACTIVE}));
  EXPECT_EQ(back[3], (Heard{f.m_hWnd, WM_SETFOCUS, 0}));
  EXPECT_EQ(Only(other.m_hWnd), (std::vector<Heard>{{other.m_hWnd, WM_ACTIVATEAPP, TRUE}}));
  f.DestroyWindow();
  other.DestroyWindow();
}

// The keyboard going from one window of ours to another is no change of program.
TEST_F(Desktop, TheKeyboardMovingBetweenOurWindowsSaysNothingOfThePrograms) {
  CHearingFrame a, b;
  ASSERT_TRUE(a.Make(L"First frame", CRect(60, 60, 360, 300)));
  ASSERT_TRUE(b.Make(L"Second frame", CRect(400, 60, 700, 300)));
  a.ShowWindow(SW_SHOW);
  b.ShowWindow(SW_SHOW);
  std::string xa = WaitXWindow("First frame"), xb = WaitXWindow("Second frame");
  ASSERT_FALSE(xa.empty());
  ASSERT_FALSE(xb.empty());
  PumpFor(200);
  ASSERT_EQ(::GetActiveWindow(), b.m_hWnd);
  OtherProgram x;
  ASSERT_TRUE(x.Ok());
  g_heard.clear();
  x.GiveFocus(xa);
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == a.m_hWnd; }));
  PumpFor(300);
  for (const Heard& e : g_heard) EXPECT_NE(e.msg, (UINT)WM_ACTIVATEAPP);
  EXPECT_EQ(::GetActiveWindow(), a.m_hWnd) << "the frame that lost the keyboard to ours stays inactive";
  EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), Heard{b.m_hWnd, WM_ACTIVATE, WA_INACTIVE}), g_heard.end());
  a.DestroyWindow();
  b.DestroyWindow();
}

std::string HostName() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

struct ThreadCase {
  const char* what;
  unsigned long pid;
  bool sameMachine;
  LPARAM heard;  // WM_ACTIVATEAPP's lParam both ways
};

void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.what; }

class DesktopOtherThread : public Desktop, public ::testing::WithParamInterface<ThreadCase> {};

// WM_ACTIVATEAPP names the other program's thread when the desktop tells
// which program it is: the process id its window carries (the id of its first
// thread), on this machine only.
TEST_P(DesktopOtherThread, WmActivateAppNamesTheOtherProgramsThreadWhenTheDesktopTells) {
  const ThreadCase& c = GetParam();
  CHearingFrame f;
  ASSERT_TRUE(f.Make(L"Thread frame", CRect(80, 80, 480, 380)));
  f.ShowWindow(SW_SHOW);
  std::string xid = WaitXWindow("Thread frame");
  ASSERT_FALSE(xid.empty());
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == f.m_hWnd; }));
  OtherProgram x(c.pid, c.sameMachine ? HostName() : "elsewhere.invalid");
  ASSERT_TRUE(x.Ok());
  g_appThreads.clear();
  x.TakeFocus();
  ASSERT_TRUE(PumpUntil([] { return ::GetActiveWindow() == nullptr; }));
  x.GiveFocus(xid);
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == f.m_hWnd; }));
  EXPECT_EQ(g_appThreads, (std::vector<std::pair<WPARAM, LPARAM>>{{FALSE, c.heard}, {TRUE, c.heard}}));
  f.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DesktopOtherThread,
    ::testing::Values(ThreadCase{"a process of this machine", 31337, true, 31337},
                      ThreadCase{"a process of another machine", 31337, false, 0},
                      ThreadCase{"no process named", 0, true, 0}));

// With a window manager naming the active window, the program the activation
// comes back from is the last one it named, not the one that took it.
TEST_F(Desktop, WmActivateAppNamesTheProgramTheActivationComesBackFrom) {
  CHearingFrame f;
  ASSERT_TRUE(f.Make(L"Return frame", CRect(80, 80, 480, 380)));
  f.ShowWindow(SW_SHOW);
  std::string xid = WaitXWindow("Return frame");
  ASSERT_FALSE(xid.empty());
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == f.m_hWnd; }));
  OtherProgram first(4242, HostName()), second(4343, HostName());
  ASSERT_TRUE(first.Ok() && second.Ok());
  g_appThreads.clear();
  first.NameActive(true);
  first.TakeFocus();
  ASSERT_TRUE(PumpUntil([] { return ::GetActiveWindow() == nullptr; }));
  second.NameActive(true);
  second.TakeFocus();
  PumpFor(300);
  second.NameActive(false);
  second.GiveFocus(xid);
  EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == f.m_hWnd; }));
  EXPECT_EQ(g_appThreads, (std::vector<std::pair<WPARAM, LPARAM>>{{FALSE, 4242}, {TRUE, 4343}}));
  f.DestroyWindow();
}

// A dialog left for another program gets its focus back where it was.
TEST_F(Desktop, ADialogLeftForAnotherProgramGetsItsFocusBackWhereItWas) {
  enum { IDD_AWAY = 9400, IDC_FIRST = 9401, IDC_SECOND = 9402 };
  static bool registered = false;
  if (!registered) {
    registered = true;
    ZkDlgTemplate t(IDD_AWAY, L"Away dialog", 20, 20, 200, 80);
    t.EditText(IDC_FIRST, 10, 10, 150, 14).EditText(IDC_SECOND, 10, 30, 150, 14).DefPushButton(L"OK", IDOK, 85, 58,
                                                                                                50, 14);
    AfxRegisterDialog((HINSTANCE)0x7940, t);
  }
  CDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_AWAY, nullptr));
  dlg.ShowWindow(SW_SHOW);
  std::string xid = WaitXWindow("Away dialog");
  ASSERT_FALSE(xid.empty());
  PumpFor(200);
  CWnd* second = dlg.GetDlgItem(IDC_SECOND);
  ASSERT_NE(second, nullptr);
  second->SetFocus();
  ASSERT_EQ(::GetFocus(), second->m_hWnd);
  OtherProgram x;
  ASSERT_TRUE(x.Ok());
  x.TakeFocus();
  ASSERT_TRUE(PumpUntil([] { return ::GetFocus() == nullptr; }));
  x.GiveFocus(xid);
  EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == second->m_hWnd; })) << "the focus is on " << (void*)::GetFocus();
  EXPECT_EQ(::GetActiveWindow(), dlg.m_hWnd);
  dlg.DestroyWindow();
}

// A combo box's dropped list closes when another program takes the keyboard.
TEST_F(Desktop, ADroppedComboListClosesWhenAnotherProgramTakesTheKeyboard) {
  CHearingFrame f;
  ASSERT_TRUE(f.Make(L"Combo away", CRect(80, 80, 480, 380)));
  CComboBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(20, 20, 220, 200), &f, 5));
  for (const wchar_t* t : {L"one", L"two"}) box.AddString(t);
  f.ShowWindow(SW_SHOW);
  std::string xid = WaitXWindow("Combo away");
  ASSERT_FALSE(xid.empty());
  box.SetFocus();
  box.ShowDropDown(TRUE);
  PumpFor(200);
  ASSERT_TRUE(box.GetDroppedState());
  OtherProgram x;
  ASSERT_TRUE(x.Ok());
  x.TakeFocus();
  EXPECT_TRUE(PumpUntil([&] { return !box.GetDroppedState(); }));
  f.DestroyWindow();
}

// A pop-up the program made active without the desktop's keyboard (a tool
// bar's strip under the mouse) hears it too when another program takes the
// keyboard from the floating bar that had it; until then it stays active.
TEST_F(ManagedDesktop, APopupActiveInTheProgramHearsAnotherProgramTakingTheKeyboard) {
  CHearingFrame f, bar, strip;
  ASSERT_TRUE(f.Make(L"Strip owner", CRect(80, 80, 480, 380)));
  const CString cls = AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1));
  ASSERT_TRUE(bar.CreateEx(WS_EX_TOOLWINDOW, cls, L"Strip bar", WS_POPUP | WS_BORDER, CRect(200, 90, 400, 110), &f, 0));
  ASSERT_TRUE(strip.CreateEx(0, cls, L"", WS_POPUP | WS_BORDER, CRect(200, 120, 320, 220), &f, 0));
  f.ShowWindow(SW_SHOW);
  std::string xid = WaitXWindow("Strip owner");
  ASSERT_FALSE(xid.empty());
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == f.m_hWnd; }));
  // the bar under the mouse takes the keyboard, then its strip the activation
  bar.ShowWindow(SW_SHOW);
  std::string barXid = WaitXWindow("Strip bar");
  ASSERT_FALSE(barXid.empty());
  bar.SetActiveWindow();
  OtherProgram x;
  ASSERT_TRUE(x.Ok());
  x.GiveFocus(barXid);
  PumpFor(200);
  // shown under the mouse first, activated by the next move
  strip.ShowWindow(SW_SHOWNA);
  PumpFor(200);
  strip.SetActiveWindow();
  PumpFor(400);
  ASSERT_EQ(::GetActiveWindow(), strip.m_hWnd);
  g_heard.clear();
  x.TakeFocus();
  EXPECT_TRUE(PumpUntil([] { return ::GetActiveWindow() == nullptr; }, 5000)) << "the model still has an active window";
  const std::vector<Heard> heard = Only(strip.m_hWnd);
  EXPECT_NE(std::find(heard.begin(), heard.end(), Heard{strip.m_hWnd, WM_ACTIVATE, WA_INACTIVE}), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), Heard{strip.m_hWnd, WM_ACTIVATEAPP, FALSE}), heard.end());
  strip.DestroyWindow();
  bar.DestroyWindow();
  f.DestroyWindow();
}

}  // namespace
