// The window layer on a Wayland compositor: no global positions there, so
// windows are found on the compositor's pixels by their colours, and what
// pops up is checked against its owner's place.
#include <afxwin.h>
#include <afxdlgs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <atomic>

#include "compositor.h"

namespace {

ZkWaylandServer* Compositor() {
  static ZkWaylandServer* w = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!ZkWaylandServer::Installed()) return nullptr;
    setenv("GSETTINGS_BACKEND", "memory", 1);
    w = new ZkWaylandServer();
    // stopped after the program's own steps at its end, which still talk to the compositor
    std::atexit([] { delete w; });
    bool up = w->Start();
    if (up) {
      // the programs' own way to a compositor: the environment
      setenv("WAYLAND_DISPLAY", w->Socket().c_str(), 1);
      setenv("GDK_BACKEND", "wayland", 1);
      unsetenv("DISPLAY");
      // the client library wants a runtime folder even for a socket named by its path
      if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", w->Folder().c_str(), 1);
    }
    if (!up || !ZkStartScreen(nullptr)) {
      delete w;
      w = nullptr;
    }
  }
  return w;
}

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

struct Shot {
  cairo_surface_t* s = nullptr;
  ~Shot() {
    if (s) cairo_surface_destroy(s);
  }
  int W() const { return cairo_image_surface_get_width(s); }
  int H() const { return cairo_image_surface_get_height(s); }
  COLORREF At(int x, int y) const {
    if (x < 0 || y < 0 || x >= W() || y >= H()) return CLR_INVALID;
    unsigned p = *(const unsigned*)(cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) +
                                    (size_t)x * 4);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // The bounding box of the pixels of one colour; empty when none.
  CRect Box(COLORREF c) const {
    CRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < H(); ++y)
      for (int x = 0; x < W(); ++x)
        if (At(x, y) == c) {
          r.left = std::min(r.left, (LONG)x);
          r.top = std::min(r.top, (LONG)y);
          r.right = std::max(r.right, (LONG)x + 1);
          r.bottom = std::max(r.bottom, (LONG)y + 1);
        }
    return r.left == INT_MAX ? CRect() : r;
  }
};

class Wayland : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkWaylandServer::Installed()) GTEST_SKIP() << "weston is not installed: the Wayland tests need it (scripts/setup)";
    ASSERT_NE(Compositor(), nullptr) << "the private compositor did not start";
    ASSERT_TRUE(ZkOnScreen());
  }
  void TearDown() override { PumpFor(50); }
  // Waits until the compositor shows a colour; its box.
  CRect WaitColour(COLORREF c, int ms = 5000) {
    CRect box;
    PumpUntil(
        [&] {
          Shot s;
          s.s = Compositor()->Screenshot();
          if (s.s) box = s.Box(c);
          return !box.IsRectEmpty();
        },
        ms);
    return box;
  }
};

const COLORREF kFrame = RGB(0, 0, 200);
const COLORREF kDialog = RGB(0, 160, 0);

// A frame of one colour, its children away from its corners: the colour's
// box on the compositor's pixels is its client area.
class CColourFrame : public CWnd {
 public:
  bool Make(const wchar_t* title, const CRect& rc, COLORREF c = kFrame) {
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, CreateSolidBrush(c)), title, WS_OVERLAPPEDWINDOW, rc, nullptr,
                    0) != FALSE;
  }
  CPoint ClientOrigin() {
    CPoint p(0, 0);
    ClientToScreen(&p);
    return p;
  }
};

// The share of pixels of the client area on the compositor that differ from
// the model's rendering by more than a little.
double Mismatch(const Shot& s, const CRect& onScreen, HWND h) {
  HBITMAP model = ZkRenderWindow(h);
  int cx = 0, cy = 0;
  const DWORD* px = model ? ZkBitmapPixels(model, &cx, &cy) : nullptr;
  if (!px) return 1.0;
  CRect wr;
  ::GetWindowRect(h, &wr);
  CPoint origin(0, 0);
  ::ClientToScreen(h, &origin);
  int ox = origin.x - wr.left, oy = origin.y - wr.top;  // the client area within the model's picture
  long bad = 0, all = 0;
  for (int y = 0; y < onScreen.Height(); ++y)
    for (int x = 0; x < onScreen.Width(); ++x) {
      if (ox + x >= cx || oy + y >= cy) continue;
      COLORREF a = s.At(onScreen.left + x, onScreen.top + y);
      DWORD m = px[(size_t)(oy + y) * cx + ox + x];
      COLORREF b = RGB((m >> 16) & 0xFF, (m >> 8) & 0xFF, m & 0xFF);
      ++all;
      if (std::abs(GetRValue(a) - GetRValue(b)) > 24 || std::abs(GetGValue(a) - GetGValue(b)) > 24 ||
          std::abs(GetBValue(a) - GetBValue(b)) > 24)
        ++bad;
    }
  DeleteObject(model);
  return all ? (double)bad / all : 1.0;
}

TEST_F(Wayland, AFrameShowsPaintedAsTheModelRendersItAndKeepsTheModelsPlace) {
  CColourFrame f;
  ASSERT_TRUE(f.Make(L"Painted frame", CRect(100, 100, 500, 400)));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(30, 30, 230, 54), &f, 11));
  edit.SetWindowText(L"Edit 文字 text");
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, CRect(30, 70, 230, 190), &f, 12));
  for (const wchar_t* t : {L"one", L"two", L"三"}) list.AddString(t);
  f.ShowWindow(SW_SHOW);
  CRect c;
  f.GetClientRect(&c);
  CRect box;
  double mismatch = 1.0;
  PumpUntil([&] {
    Shot s;
    s.s = Compositor()->Screenshot();
    if (!s.s) return false;
    box = s.Box(kFrame);
    if (box.Size() != c.Size()) return false;
    mismatch = Mismatch(s, box, f.m_hWnd);
    return mismatch < 0.005;
  });
  EXPECT_EQ(box.Size(), c.Size());
  EXPECT_LT(mismatch, 0.005);
  // the compositor put it where it likes; the model keeps its own place
  CRect wr;
  f.GetWindowRect(&wr);
  EXPECT_EQ(wr, CRect(100, 100, 500, 400));
  // sized by the model, the desktop window follows; moved, the model keeps what it was told
  f.SetWindowPos(nullptr, 160, 140, 460, 340, SWP_NOZORDER);
  f.GetClientRect(&c);
  EXPECT_TRUE(PumpUntil([&] { return WaitColour(kFrame, 200).Size() == c.Size(); }));
  f.GetWindowRect(&wr);
  EXPECT_EQ(wr, CRect(160, 140, 620, 480));
  f.DestroyWindow();
  EXPECT_TRUE(PumpUntil([&] { return WaitColour(kFrame, 100).IsRectEmpty(); }));
}

// How many of a few points just below a combo box show the frame's colour:
// all of them while the list is up, none while it is down.
int FrameBelow(const Shot& s, const CRect& frameBox, const CRect& comboInClient) {
  int n = 0;
  for (int dx : {10, 150})
    for (int dy : {8, 30}) n += s.At(frameBox.left + comboInClient.left + dx, frameBox.top + comboInClient.bottom + dy) == kFrame;
  return n;
}

// A combo box's list drops below the box wherever the compositor put the
// frame and wherever the model thinks it is.
TEST_F(Wayland, AComboListDropsBelowItsBoxRelativeToTheFrame) {
  CColourFrame f;
  ASSERT_TRUE(f.Make(L"Combo frame", CRect(100, 100, 500, 400)));
  CComboBox combo;
  CRect at(60, 40, 260, 200);
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, at, &f, 5));
  for (const wchar_t* t : {L"one", L"two", L"three"}) combo.AddString(t);
  combo.SetCurSel(0);
  f.ShowWindow(SW_SHOW);
  CRect box = WaitColour(kFrame);
  ASSERT_FALSE(box.IsRectEmpty());
  CRect inClient;
  combo.GetWindowRect(&inClient);
  f.ScreenToClient(&inClient);
  for (CPoint moved : {CPoint(100, 100), CPoint(700, 20), CPoint(-50, 300)}) {
    SCOPED_TRACE(moved.x);
    // the model moves the frame: on Wayland the desktop window stays, the list still drops below the box
    f.SetWindowPos(nullptr, moved.x, moved.y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    PumpFor(100);
    box = WaitColour(kFrame);
    combo.ShowDropDown(TRUE);
    bool below = PumpUntil([&] {
      Shot s;
      s.s = Compositor()->Screenshot();
      return s.s && FrameBelow(s, s.Box(kFrame), inClient) == 0;
    });
    EXPECT_TRUE(below);
    combo.ShowDropDown(FALSE);
    EXPECT_TRUE(PumpUntil([&] {
      Shot s;
      s.s = Compositor()->Screenshot();
      return s.s && FrameBelow(s, s.Box(kFrame), inClient) == 4;
    }));
  }
  f.DestroyWindow();
}

// --- input: only a compositor with a seat takes it ----------------------------------------------------------
class WaylandInput : public Wayland {
 protected:
  void SetUp() override {
    Wayland::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!Compositor()->Input()) GTEST_SKIP() << "the headless compositor has no seat (Xvfb is not installed)";
  }
  static std::string At(CPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
  // Waits, off the layer's thread, until a colour shows; its box.
  static CRect AwaitColour(COLORREF c) {
    for (int i = 0; i < 100; ++i) {
      Shot s;
      s.s = Compositor()->Screenshot();
      CRect box = s.s ? s.Box(c) : CRect();
      if (!box.IsRectEmpty()) return box;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return CRect();
  }
};

class CMenuFrame : public CColourFrame {
 public:
  std::atomic<int> m_chosen{-1};
  CPoint m_at;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CONTEXTMENU) {
      CMenu menu;
      menu.CreatePopupMenu();
      menu.AppendMenu(MF_STRING, 501, L"&First");
      menu.AppendMenu(MF_STRING, 502, L"&Second");
      m_at = CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l));
      m_chosen = (int)menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, m_at.x, m_at.y, this);
      return 0;
    }
    return CWnd::WindowProc(m, w, l);
  }
};

struct MenuCase {
  const char* keys;
  int chosen;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.keys; }

class WaylandMenu : public WaylandInput, public ::testing::WithParamInterface<MenuCase> {};

// A right click opens the menu at the pointer, placed relative to the frame
// (the model's points are not the compositor's); keys choose or close.
TEST_P(WaylandMenu, ARightClickOpensTheMenuAtThePointerAndKeysChooseOrClose) {
  CMenuFrame f;
  ASSERT_TRUE(f.Make(L"Menu frame", CRect(100, 100, 500, 400)));
  f.ShowWindow(SW_SHOW);
  CRect box = WaitColour(kFrame);
  ASSERT_FALSE(box.IsRectEmpty());
  CPoint click = box.TopLeft() + CSize(60, 50);
  std::atomic<bool> open{false}, beside{true};
  std::thread user([&] {
    Compositor()->Click(click.x, click.y, 3);
    for (int i = 0; i < 100 && !open; ++i) {
      Shot s;
      s.s = Compositor()->Screenshot();
      // the menu's corner is at the pointer: below and right of it the menu, above and left the frame
      if (s.s && s.At(click.x + 25, click.y + 12) != kFrame) {
        open = true;
        beside = s.At(click.x - 6, click.y - 6) == kFrame;
      }
    }
    Compositor()->Xdo(std::string("key --delay 100 ") + GetParam().keys);
  });
  bool done = PumpUntil([&] { return f.m_chosen >= 0; }, 10000);
  user.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(open);
  EXPECT_TRUE(beside);
  EXPECT_EQ(f.m_chosen, GetParam().chosen);
  // the model's point of the click: its own client point, whatever the compositor's place
  CPoint client = f.m_at;
  f.ScreenToClient(&client);
  EXPECT_EQ(client, CPoint(60, 50));
  EXPECT_TRUE(PumpUntil([&] {
    Shot s;
    s.s = Compositor()->Screenshot();
    return s.s && s.At(click.x + 25, click.y + 12) == kFrame;
  })) << "the menu closes";
  f.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Keys, WaylandMenu,
                         ::testing::Values(MenuCase{"Escape", 0}, MenuCase{"Down Return", 501}, MenuCase{"s", 502}));

// --- a dialog over its owner ------------------------------------------------------------------------------------
enum { IDD_WAYLAND = 9300, IDC_WAYLAND_TEXT = 9301 };

class CGreenDlg : public CDialog {
 public:
  explicit CGreenDlg(CWnd* owner) : CDialog(IDD_WAYLAND, owner) {}
  CString m_text;
  std::atomic<int> m_editX{-1}, m_editY{-1};  // the edit's middle in the client area
  HBRUSH m_brush = CreateSolidBrush(kDialog);
  ~CGreenDlg() override { DeleteObject(m_brush); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CRect r;
    GetDlgItem(IDC_WAYLAND_TEXT)->GetWindowRect(&r);
    ScreenToClient(&r);
    m_editY = r.CenterPoint().y;
    m_editX = r.CenterPoint().x;
    return TRUE;
  }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_ERASEBKGND) {
      CRect r;
      GetClientRect(&r);
      FillRect((HDC)w, &r, m_brush);
      return 1;
    }
    return CDialog::WindowProc(m, w, l);
  }
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_WAYLAND_TEXT, m_text); }
};

// A modal dialog shows as its owner's (the compositor is told whose it is),
// the owner is disabled, and the keys typed reach its edit.
TEST_F(WaylandInput, AModalDialogShowsAsItsOwnersAndTakesTypedText) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    ZkDlgTemplate t(IDD_WAYLAND, L"Wayland dialog", 20, 20, 200, 80);
    t.EditText(IDC_WAYLAND_TEXT, 20, 20, 150, 14).DefPushButton(L"OK", IDOK, 85, 58, 50, 14).PushButton(
        L"Cancel", IDCANCEL, 140, 58, 50, 14);
    AfxRegisterDialog((HINSTANCE)0x7930, t);
  }
  CColourFrame owner;
  ASSERT_TRUE(owner.Make(L"Owner frame", CRect(40, 40, 840, 640)));
  owner.ShowWindow(SW_SHOW);
  CRect ownerBox = WaitColour(kFrame);
  ASSERT_FALSE(ownerBox.IsRectEmpty());
  CGreenDlg dlg(&owner);
  std::atomic<bool> ended{false}, disabled{false};
  CRect dialogBox;
  std::string parent;
  std::thread user([&] {
    dialogBox = AwaitColour(kDialog);
    disabled = !owner.IsWindowEnabled();
    parent = Compositor()->ParentTitle("Wayland dialog");
    while (dlg.m_editY < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Compositor()->Click(dialogBox.left + dlg.m_editX, dialogBox.top + dlg.m_editY);
    Compositor()->Xdo("type --delay 40 'hello 42'");
    Compositor()->Xdo("key Return");
    for (int i = 0; i < 400 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!ended && dlg.m_hWnd) dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
  });
  INT_PTR r = dlg.DoModal();
  ended = true;
  user.join();
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.m_text), L"hello 42");
  EXPECT_TRUE(disabled);
  ASSERT_FALSE(dialogBox.IsRectEmpty());
  // the compositor was told whose it is (where it goes is the compositor's choice)
  EXPECT_EQ(parent, "Owner frame");
  owner.DestroyWindow();
}

}  // namespace
