// The window layer on a Wayland compositor: no global positions there, so
// windows are found on the compositor's pixels by their colours, and what
// pops up is checked against its owner's place.
#include <afxwin.h>
#include <signal.h>
#include <afxdlgs.h>
#include <afxcmn.h>
#include <zkwin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <atomic>

#include "../screen/clip_text.h"
#include "../screen/dropped_files.h"
#include "../screen/screen_fixture.h"
#include "compositor.h"

namespace {

ZkWaylandServer* Compositor() { return ZkTestCompositor(); }

using zkscreen::PumpFor;
using zkscreen::PumpUntil;  // (deadlines generous: a loaded machine's compositor may take many seconds)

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

const COLORREF kFrame = RGB(0, 0, 200);
const COLORREF kDialog = RGB(0, 160, 0);

class Wayland : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZkWaylandServer::Installed()) GTEST_SKIP() << "weston is not installed: the Wayland tests need it (scripts/setup)";
    ASSERT_NE(Compositor(), nullptr) << "the private compositor did not start";
    ASSERT_TRUE(ZkOnScreen());
  }
  // the next test finds its windows by their colours: this one's are gone from the compositor's pixels first
  void TearDown() override {
    PumpUntil(
        [] {
          Shot s;
          s.s = Compositor() ? Compositor()->Screenshot() : nullptr;
          return !s.s || (s.Box(kFrame).IsRectEmpty() && s.Box(kDialog).IsRectEmpty());
        },
        3000);
  }
  // Waits until the compositor shows a colour in the same box twice in a row
  // (a window's shadow changes with its activation, and its place with it); the box.
  CRect WaitColour(COLORREF c, int ms = 20000) {
    CRect box, last;
    PumpUntil(
        [&] {
          Shot s;
          s.s = Compositor()->Screenshot();
          last = box;
          box = s.s ? s.Box(c) : CRect();
          if (box.IsRectEmpty() || box != last) {
            PumpFor(100);
            return false;
          }
          return true;
        },
        ms);
    return box;
  }
};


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
  // Clicks a shown window of a colour until the model has it active (a window
  // the compositor did not give the keyboard to changes its shadow, and so
  // its place, when it takes it); its box then.
  CRect Activate(CWnd& w, COLORREF c) {
    CRect box = WaitColour(c);
    // clicked at least once: the keys of a nested compositor follow its pointer
    for (int i = 0; i < 3 && !box.IsRectEmpty() && (i == 0 || ::GetActiveWindow() != w.m_hWnd); ++i) {
      std::thread user([&] { Compositor()->Click(box.left + 4, box.top + 4); });
      PumpFor(300);
      user.join();
      PumpUntil([&] { return ::GetActiveWindow() == w.m_hWnd; }, 2000);
      box = WaitColour(c);
    }
    return box;
  }
  // Waits, off the layer's thread, until a colour shows; its box.
  static CRect AwaitColour(COLORREF c) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      Shot s;
      s.s = Compositor()->Screenshot();
      CRect box = s.s ? s.Box(c) : CRect();
      if (!box.IsRectEmpty()) return box;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return CRect();
  }
};

// --- a strip kept over a frame ---------------------------------------------------------------------------------
const COLORREF kStrip = RGB(200, 120, 0);

class WaylandStrip : public WaylandInput {
 protected:
  // A frame with a menu bar (File) and a combo box, active, and a strip kept
  // over it (an owned pop-up, as the host's class bar is).
  void MakeStripFrame(CColourFrame& f, CComboBox& combo, CWnd& strip) {
    ASSERT_TRUE(f.Make(L"Strip frame", CRect(100, 100, 500, 400)));
    CMenu bar, file;
    ASSERT_TRUE(bar.CreateMenu() && file.CreatePopupMenu());
    file.AppendMenu(MF_STRING, 601, L"&First");
    file.AppendMenu(MF_STRING, 602, L"&Second");
    bar.AppendMenu(MF_POPUP, (UINT_PTR)file.Detach(), L"&File");
    f.SetMenu(&bar);
    bar.Detach();
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(60, 40, 260, 200), &f, 5));
    for (const wchar_t* t : {L"one", L"two", L"three"}) combo.AddString(t);
    combo.SetCurSel(0);
    f.ShowWindow(SW_SHOW);
    ASSERT_FALSE(Activate(f, kFrame).IsRectEmpty());
    const CPoint o = f.ClientOrigin();
    ASSERT_TRUE(strip.CreateEx(0, AfxRegisterWndClass(0, nullptr, CreateSolidBrush(kStrip)), L"", WS_POPUP,
                               CRect(o.x + 290, o.y + 20, o.x + 370, o.y + 50), &f, 0));
    strip.ShowWindow(SW_SHOWNOACTIVATE);
    ASSERT_FALSE(WaitColour(kStrip).IsRectEmpty()) << "the strip did not show";
  }
  // The menu bar's File (just above the client area of the frame at box)
  // opened by a click, so its menu covers the area's corner, and closed by
  // Escape; whether it opened, and whether then `after` came true.
  bool OpenAndCloseTheMenu(const CRect& box, const std::function<bool(const Shot&)>& after) {
    const CPoint corner(box.left + 30, box.top + 20);
    std::thread user([&] { Compositor()->Click(box.left + 20, box.top - 10); });
    const bool dropped = PumpUntil([&] {
      Shot s;
      s.s = Compositor()->Screenshot();
      return s.s && s.At(corner.x, corner.y) != kFrame;
    });
    user.join();
    EXPECT_TRUE(dropped) << "the menu did not open";
    Compositor()->Xdo("key Escape");
    return dropped && PumpUntil([&] {
             Shot s;
             s.s = Compositor()->Screenshot();
             return s.s && s.At(corner.x, corner.y) == kFrame && after(s);
           });
  }
};

// A strip kept over the frame (an owned pop-up, as the host's class bar is):
// the compositor stacks pop-ups, yet the combo's list still drops, the
// frame's menu still opens, and the strip shows again after.
TEST_F(WaylandStrip, WithAStripKeptOverTheFrameItsListsAndMenusStillOpen) {
  CColourFrame f;
  CComboBox combo;
  CWnd strip;
  ASSERT_NO_FATAL_FAILURE(MakeStripFrame(f, combo, strip));
  CRect box = WaitColour(kFrame);
  CRect inClient;
  combo.GetWindowRect(&inClient);
  f.ScreenToClient(&inClient);
  combo.ShowDropDown(TRUE);
  EXPECT_TRUE(PumpUntil([&] {
    Shot s;
    s.s = Compositor()->Screenshot();
    return s.s && FrameBelow(s, box, inClient) == 0;
  })) << "the combo's list did not drop";
  combo.ShowDropDown(FALSE);
  EXPECT_TRUE(PumpUntil([&] {
    Shot s;
    s.s = Compositor()->Screenshot();
    return s.s && FrameBelow(s, box, inClient) == 4;
  }));
  EXPECT_TRUE(OpenAndCloseTheMenu(box, [](const Shot& s) { return !s.Box(kStrip).IsRectEmpty(); }))
      << "the menu did not close or the strip did not come back";
  strip.DestroyWindow();
  f.DestroyWindow();
}

// A strip kept over a frame that is then maximised (its shadow gone, so its
// drawing area lies elsewhere in its desktop window): a combo's list drops
// below its box, and, left dropped while the menu bar's menu is up, steps
// aside and comes back there.
TEST_F(WaylandStrip, OverAMaximisedFrameAListLeftDroppedWhileAMenuIsUpComesBackBelowItsBox) {
  CColourFrame f;
  CComboBox combo;
  CWnd strip;
  ASSERT_NO_FATAL_FAILURE(MakeStripFrame(f, combo, strip));
  f.ShowWindow(SW_SHOWMAXIMIZED);
  PumpFor(300);
  CRect box = WaitColour(kFrame);
  ASSERT_FALSE(box.IsRectEmpty());
  CRect inClient;
  combo.GetWindowRect(&inClient);
  f.ScreenToClient(&inClient);
  combo.ShowDropDown(TRUE);
  EXPECT_TRUE(PumpUntil([&] {
    Shot s;
    s.s = Compositor()->Screenshot();
    return s.s && FrameBelow(s, box, inClient) == 0;
  })) << "the combo's list did not drop below its box";
  EXPECT_TRUE(OpenAndCloseTheMenu(box, [&](const Shot& s) { return FrameBelow(s, box, inClient) == 0; }))
      << "the list did not come back below its box";
  combo.ShowDropDown(FALSE);
  strip.DestroyWindow();
  f.DestroyWindow();
}

class CMenuFrame : public CColourFrame {
 public:
  std::atomic<int> m_chosen{-1};
  std::atomic<int> m_x{INT_MIN}, m_y{INT_MIN};  // the click's point in the client area, as the model had it
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CONTEXTMENU) {
      CMenu menu;
      menu.CreatePopupMenu();
      menu.AppendMenu(MF_STRING, 501, L"&First");
      menu.AppendMenu(MF_STRING, 502, L"&Second");
      CPoint at(GET_X_LPARAM(l), GET_Y_LPARAM(l)), client = at;
      ScreenToClient(&client);
      m_y = client.y;
      m_x = client.x;
      m_chosen = (int)menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, this);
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
  CRect box = Activate(f, kFrame);
  ASSERT_FALSE(box.IsRectEmpty());
  CPoint click = box.TopLeft() + CSize(60, 50);
  std::atomic<bool> open{false}, beside{true};
  CPoint corner;  // where the model had the click, on the compositor's pixels
  std::thread user([&] {
    Compositor()->Click(click.x, click.y, 3);
    for (int i = 0; i < 3000 && f.m_x == INT_MIN; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    corner = box.TopLeft() + CSize(f.m_x, f.m_y);
    for (int i = 0; i < 100 && !open; ++i) {
      Shot s;
      s.s = Compositor()->Screenshot();
      // the menu's corner is at the click: below and right of it the menu, above and left the frame
      if (s.s && s.At(corner.x + 25, corner.y + 12) != kFrame) {
        open = true;
        beside = s.At(corner.x - 6, corner.y - 6) == kFrame;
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
  // the model's point of the click is its own client point, whatever the compositor's place
  EXPECT_EQ(f.m_x, 60);
  EXPECT_EQ(f.m_y, 50);
  EXPECT_TRUE(PumpUntil([&] {
    Shot s;
    s.s = Compositor()->Screenshot();
    return s.s && s.At(corner.x + 25, corner.y + 12) == kFrame;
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

// A modal dialog shows over its owner, centred on it as on X11 (the
// compositor would put a window of its own anywhere), the owner is
// disabled, and the keys typed reach its edit.
TEST_F(WaylandInput, AModalDialogShowsAsItsOwnersAndTakesTypedText) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    // a modal dialog whose template leaves its place open starts centred on its owner
    ZkDlgTemplate t(IDD_WAYLAND, L"Wayland dialog", 0, 0, 200, 80);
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
  std::thread user([&] {
    dialogBox = AwaitColour(kDialog);
    disabled = !owner.IsWindowEnabled();
    while (dlg.m_editY < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Compositor()->Click(dialogBox.left + dlg.m_editX, dialogBox.top + dlg.m_editY);
    Compositor()->Xdo("type --delay 40 'hello 42'");
    Compositor()->Xdo("key Return");
    for (int i = 0; i < 1200 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!ended && dlg.m_hWnd) dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
  });
  INT_PTR r = dlg.DoModal();
  ended = true;
  user.join();
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.m_text), L"hello 42");
  EXPECT_TRUE(disabled);
  ASSERT_FALSE(dialogBox.IsRectEmpty());
  // its client area inside the owner's, centred across it; down by about
  // half its caption, as the window with its caption is centred
  EXPECT_TRUE(CRect().IntersectRect(dialogBox, ownerBox) && CRect(dialogBox) == (dialogBox & ownerBox));
  EXPECT_NEAR(dialogBox.CenterPoint().x, ownerBox.CenterPoint().x, 2)
      << "dialog " << dialogBox.left << "," << dialogBox.top << " owner " << ownerBox.left << "," << ownerBox.top;
  EXPECT_NEAR(dialogBox.CenterPoint().y, ownerBox.CenterPoint().y, 24);
  owner.DestroyWindow();
}

// --- a single click selects in trees and lists ----------------------------------------------------------------
// A frame holding one of each kind of item control, each with a few rows.
class CItemsFrame : public CColourFrame {
 public:
  CTreeCtrl tree;
  CListBox list;
  CListCtrl view;
  bool Make(const wchar_t* title, const CRect& rc) {
    if (!CColourFrame::Make(title, rc)) return false;
    if (!tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_LINESATROOT, CRect(20, 20, 160, 200), this, 21))
      return false;
    if (!list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, CRect(180, 20, 320, 200), this, 22)) return false;
    if (!view.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(340, 20, 480, 200), this, 23)) return false;
    view.InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
    for (const wchar_t* t : {L"first", L"second", L"third"}) {
      tree.InsertItem(t);
      list.AddString(t);
      view.InsertItem(view.GetItemCount(), t);
    }
    return true;
  }
};

// The second row of each: its rectangle in its control's client area, and
// whether it is the selected one.
struct ItemControl {
  const char* name;
  CRect (*row)(CItemsFrame&);
  bool (*selected)(CItemsFrame&);
  CWnd& (*wnd)(CItemsFrame&);
};

const ItemControl kItemControls[] = {
    {"tree",
     [](CItemsFrame& f) {
       CRect r;
       f.tree.GetItemRect(f.tree.GetNextSiblingItem(f.tree.GetRootItem()), &r, TRUE);
       return r;
     },
     [](CItemsFrame& f) { return f.tree.GetSelectedItem() == f.tree.GetNextSiblingItem(f.tree.GetRootItem()); },
     [](CItemsFrame& f) -> CWnd& { return f.tree; }},
    {"list box",
     [](CItemsFrame& f) {
       CRect r;
       f.list.GetItemRect(1, &r);
       return r;
     },
     [](CItemsFrame& f) { return f.list.GetCurSel() == 1; }, [](CItemsFrame& f) -> CWnd& { return f.list; }},
    {"list view",
     [](CItemsFrame& f) {
       CRect r;
       f.view.GetItemRect(1, &r, LVIR_LABEL);
       return r;
     },
     [](CItemsFrame& f) { return f.view.GetItemState(1, LVIS_SELECTED) != 0; },
     [](CItemsFrame& f) -> CWnd& { return f.view; }},
};

class WaylandItems : public WaylandInput, public ::testing::WithParamInterface<bool> {};

// A single click on a row selects it and the row shows the selection's
// colour on the compositor's pixels, whether the frame was active or the
// click is the one that activates it.
TEST_P(WaylandItems, ASingleClickSelectsTheRowAndShowsItsHighlight) {
  const bool activeFirst = GetParam();
  CItemsFrame f;
  ASSERT_TRUE(f.Make(L"Items frame", CRect(60, 60, 560, 360)));
  f.ShowWindow(SW_SHOW);
  CRect box = Activate(f, kFrame);
  ASSERT_FALSE(box.IsRectEmpty());
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (const ItemControl& c : kItemControls) {
    SCOPED_TRACE(c.name);
    CRect row = c.row(f);
    c.wnd(f).ClientToScreen(&row);
    f.ScreenToClient(&row);
    row.OffsetRect(box.TopLeft());
    const CPoint at(row.left + 6, row.CenterPoint().y);
    // another window of ours takes the activation, away from the row (the
    // compositor places each new one anew): the click must bring it back
    CColourFrame other;
    for (int i = 0; !activeFirst && i < 8; ++i) {
      if (other.m_hWnd) other.DestroyWindow();
      ASSERT_TRUE(other.Make(L"Other frame", CRect(0, 0, 160, 80), kDialog));
      other.ShowWindow(SW_SHOW);
      CRect theirs = Activate(other, kDialog);
      theirs.InflateRect(64, 100, 64, 64);  // its shadow and title bar
      if (!theirs.PtInRect(at) && WaitColour(kFrame) == box) break;
    }
    if (!activeFirst) ASSERT_NE(::GetActiveWindow(), f.m_hWnd);
    std::thread user([&] { Compositor()->Click(at.x, at.y); });
    PumpFor(300);
    user.join();
    EXPECT_TRUE(PumpUntil([&] { return c.selected(f); })) << "the click did not select the row";
    int lit = 0;
    PumpUntil([&] {
      Shot s;
      s.s = Compositor()->Screenshot();
      lit = 0;
      for (int y = row.top; s.s && y < row.bottom; ++y)
        for (int x = row.left; x < row.right; ++x) lit += s.At(x, y) == highlight;
      return lit * 3 >= row.Width() * row.Height();
    });
    EXPECT_GE(lit * 3, row.Width() * row.Height()) << "the selected row shows no highlight at " << row.left << ","
                                                   << row.top;
    if (other.m_hWnd) other.DestroyWindow();
  }
  f.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Activation, WaylandItems, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "FrameActive" : "ClickActivatesTheFrame");
                         });

// --- a message box over its owner -----------------------------------------------------------------------------
// The bounding box of what is not a colour inside a rectangle; empty when all of it is.
CRect OtherThan(const Shot& s, const CRect& in, COLORREF c) {
  CRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x)
      if (s.At(x, y) != c) {
        r.left = std::min(r.left, (LONG)x);
        r.top = std::min(r.top, (LONG)y);
        r.right = std::max(r.right, (LONG)x + 1);
        r.bottom = std::max(r.bottom, (LONG)y + 1);
      }
  return r.left == INT_MAX ? CRect() : r;
}

struct BoxCase {
  const char* name;
  UINT type;
  const char* keys;  // typed once the box shows
  int expected;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class WaylandMessageBox : public WaylandInput, public ::testing::WithParamInterface<BoxCase> {};

// The compositor puts a new window where it likes: the box shows centred on
// its owner's client area, as on X11, and the keys typed answer it.
TEST_P(WaylandMessageBox, ShowsCentredOnItsOwnerAndTheKeysTypedAnswerIt) {
  const BoxCase& c = GetParam();
  CColourFrame owner;
  ASSERT_TRUE(owner.Make(L"Box owner", CRect(60, 60, 560, 460)));
  owner.ShowWindow(SW_SHOW);
  const CRect ownerBox = Activate(owner, kFrame);
  ASSERT_FALSE(ownerBox.IsRectEmpty());
  // the pointer stays on the compositor (its keys follow it) but off the owner and its shadow
  CPoint away(-1, -1);
  {
    Shot s;
    s.s = Compositor()->Screenshot();
    ASSERT_NE(s.s, nullptr);
    CRect shadow = ownerBox;
    shadow.InflateRect(64, 100, 64, 64);
    for (CPoint p : {CPoint(4, s.H() - 4), CPoint(s.W() - 4, s.H() - 4), CPoint(s.W() - 4, 4), CPoint(4, 4)})
      if (away.x < 0 && !shadow.PtInRect(p)) away = p;
  }
  if (away.x < 0) GTEST_SKIP() << "the compositor put the owner over every corner";
  std::atomic<bool> ended{false};
  CRect box;
  std::thread user([&] {
    Compositor()->Xdo("mousemove --sync " + std::to_string(away.x) + " " + std::to_string(away.y));
    // the box, once it is the same twice in a row
    CRect last;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended && std::chrono::steady_clock::now() < end) {
      Shot s;
      s.s = Compositor()->Screenshot();
      CRect now = s.s ? OtherThan(s, ownerBox, kFrame) : CRect();
      if (!now.IsRectEmpty() && now == last) {
        box = now;
        break;
      }
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Compositor()->Xdo(std::string("key --delay 200 ") + c.keys);
    // a box shown where the keys never reach is answered at last, by its default button
    for (int i = 0; i < 1200 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    while (!ended) {
      Compositor()->Xdo("key Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  const int r = ::MessageBoxW(owner.m_hWnd, L"Keep the drawing?", L"Box question", c.type);
  ended = true;
  user.join();
  EXPECT_EQ(r, c.expected);
  ASSERT_FALSE(box.IsRectEmpty()) << "no box showed over the owner";
  EXPECT_NEAR(box.CenterPoint().x, ownerBox.CenterPoint().x, 2) << "box " << box.left << "," << box.top << " owner "
                                                                << ownerBox.left << "," << ownerBox.top;
  EXPECT_NEAR(box.CenterPoint().y, ownerBox.CenterPoint().y, 2);
  // the box is smaller than its owner: the owner shows round it
  EXPECT_GT(box.left, ownerBox.left);
  EXPECT_LT(box.bottom, ownerBox.bottom);
  owner.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WaylandMessageBox,
    ::testing::Values(BoxCase{"EnterTakesTheDefaultButton", MB_YESNOCANCEL | MB_DEFBUTTON2, "Return", IDNO},
                      BoxCase{"TabGoesToTheNextButton", MB_YESNO | MB_ICONQUESTION, "Tab Return", IDNO},
                      BoxCase{"EscapeCancels", MB_OKCANCEL | MB_ICONWARNING, "Escape", IDCANCEL},
                      // a Yes/No box has no Cancel: Escape leaves it up
                      BoxCase{"EscapeDoesNotCloseYesNo", MB_YESNO | MB_DEFBUTTON2, "Escape Return", IDNO}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

// Runs a tool against the compositor while the layer pumps (it may be the one answering); its output.
std::string RunPumping(const std::string& command) {
  std::atomic<bool> done{false};
  std::string out;
  std::thread t([&] {
    out = Compositor()->Run(command);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 15000);
  t.join();
  return out;
}

const COLORREF kOther = RGB(200, 0, 0);

// Another Wayland program with a window of its own colour; ended with the test.
class OtherProgram {
 public:
  OtherProgram() {
    const char* script =
        "import gi; gi.require_version(\"Gtk\", \"3.0\"); from gi.repository import Gtk, Gdk; "
        "css = Gtk.CssProvider(); css.load_from_data(b\"window { background: #c80000; }\"); "
        "Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, 800); "
        "w = Gtk.Window(title=\"Other program\"); w.set_default_size(200, 150); w.show_all(); Gtk.main()";
    std::string pid = Compositor()->Run(std::string("GDK_BACKEND=wayland timeout 60 /usr/bin/python3 -c '") + script +
                                        "' >/dev/null 2>&1 & echo $!");
    pid_ = atoi(pid.c_str());
  }
  ~OtherProgram() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  static bool Installed() { return std::system("/usr/bin/python3 -c 'import gi' >/dev/null 2>&1") == 0; }

 private:
  int pid_ = 0;
};

// A frame that hears what the program's activation and the clipboard do.
class CHearingFrame : public CColourFrame {
 public:
  std::vector<std::pair<UINT, WPARAM>> heard;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_ACTIVATEAPP || m == WM_DESTROYCLIPBOARD) heard.emplace_back(m, w);
    return CWnd::WindowProc(m, w, l);
  }
};

// A program that maps a window takes the keyboard (weston gives it to new
// windows): ours hear they lost it; a click back gives it back.
TEST_F(WaylandInput, AnotherProgramsNewWindowDeactivatesTheProgramAndAClickBackActivatesIt) {
  if (!OtherProgram::Installed()) GTEST_SKIP() << "python3-gi is not installed (scripts/setup)";
  CHearingFrame f;
  ASSERT_TRUE(f.Make(L"Hearing frame", CRect(100, 100, 400, 300)));
  f.ShowWindow(SW_SHOW);
  CRect ours = WaitColour(kFrame);
  ASSERT_FALSE(ours.IsRectEmpty());
  auto click = [&](CPoint at) {
    std::thread user([&] { Compositor()->Click(at.x, at.y); });
    PumpFor(300);
    user.join();
  };
  click(ours.CenterPoint());
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == f.m_hWnd; }));
  f.heard.clear();
  OtherProgram other;
  EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == nullptr; }, 10000));
  EXPECT_EQ(f.heard, (std::vector<std::pair<UINT, WPARAM>>{{WM_ACTIVATEAPP, FALSE}}));
  CRect theirs = WaitColour(kOther);
  ASSERT_FALSE(theirs.IsRectEmpty()) << "the other program's window did not show";
  // clicked well away from the other's window (its title bar and shadow take clicks too)
  theirs.InflateRect(64, 100, 64, 64);
  CPoint at = ours.CenterPoint();
  for (int y = ours.top + 5; y < ours.bottom && theirs.PtInRect(at); y += 10)
    for (int x = ours.left + 5; x < ours.right && theirs.PtInRect(at); x += 10) at = CPoint(x, y);
  if (theirs.PtInRect(at)) GTEST_SKIP() << "the compositor put the other window over all of ours";
  f.heard.clear();
  click(at);
  EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == f.m_hWnd; })) << "clicked at " << at.x << "," << at.y;
  EXPECT_EQ(f.heard, (std::vector<std::pair<UINT, WPARAM>>{{WM_ACTIVATEAPP, TRUE}}));
  f.DestroyWindow();
}

TEST_F(WaylandInput, TextIsSharedWithAnotherWaylandProgramBothWays) {
  if (std::system("command -v wl-paste >/dev/null 2>&1") != 0) GTEST_SKIP() << "wl-clipboard is not installed (scripts/setup)";
  CHearingFrame f;
  ASSERT_TRUE(f.Make(L"Clip frame", CRect(100, 100, 500, 400)));
  f.ShowWindow(SW_SHOW);
  CRect box = WaitColour(kFrame);
  ASSERT_FALSE(box.IsRectEmpty());
  auto click = [&] {
    std::thread user([&] { Compositor()->Click(box.left + 50, box.top + 50); });
    PumpFor(300);
    user.join();
    return PumpUntil([&] { return ::GetActiveWindow() == f.m_hWnd; });
  };
  ASSERT_TRUE(click());
  ASSERT_TRUE(ZkCopyText(f.m_hWnd, L"ours 文字"));
  f.heard.clear();
  EXPECT_EQ(RunPumping("timeout 10 wl-paste -n"), "ours 文字");
  // copied by another program, which serves it until it is ended here
  int copier = atoi(RunPumping("timeout 30 wl-copy --foreground theirs >/dev/null 2>&1 & echo $!").c_str());
  EXPECT_TRUE(PumpUntil([&] {
    return std::count(f.heard.begin(), f.heard.end(), std::make_pair((UINT)WM_DESTROYCLIPBOARD, (WPARAM)0)) == 1;
  })) << "the owner hears another program took the clipboard";
  // a Wayland program sees the clipboard while it has the keyboard
  ASSERT_TRUE(click());
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE t = ::GetClipboardData(CF_UNICODETEXT);
  EXPECT_STREQ(t ? (const wchar_t*)GlobalLock(t) : L"(none)", L"theirs");
  if (t) GlobalUnlock(t);
  ::CloseClipboard();
  if (copier > 0) kill(copier, SIGTERM);
  f.DestroyWindow();
}

}  // namespace

using CFilesFrame = DropFilesTaker<CColourFrame>;

// Files dragged from another Wayland program arrive as WM_DROPFILES at the point of the drop.
TEST_F(WaylandInput, FilesDroppedFromAnotherWaylandProgramArriveAsWmDropFiles) {
  if (!OtherProgram::Installed()) GTEST_SKIP() << "python3-gi is not installed (scripts/setup)";
  CFilesFrame f;
  ASSERT_TRUE(f.Make(L"Drop frame", CRect(100, 100, 500, 400)));
  f.DragAcceptFiles(TRUE);
  f.ShowWindow(SW_SHOW);
  CRect ours = WaitColour(kFrame);
  ASSERT_FALSE(ours.IsRectEmpty());

  const std::string dir = Compositor()->Folder();
  const std::string script = dir + "/files_source.py";
  FILE* out = fopen(script.c_str(), "w");
  ASSERT_NE(out, nullptr);
  fputs(kFileSource, out);
  fclose(out);
  const std::string a = dir + "/图纸 1.dxf", b = dir + "/b%20c.lsp";
  int pid = atoi(Compositor()
                     ->Run("GDK_BACKEND=wayland /usr/bin/python3 '" + script + "' '" + a + "' '" + b +
                           "' >/dev/null 2>&1 & echo $!")
                     .c_str());
  CRect theirs = WaitColour(kOther);
  ASSERT_FALSE(theirs.IsRectEmpty()) << "the other program's window did not show";
  {
    // the source has the pointer and the keyboard before the drag starts: both windows' shadows settled
    std::thread user([&] { Compositor()->Click(theirs.CenterPoint().x, theirs.CenterPoint().y); });
    PumpFor(500);
    user.join();
  }
  theirs = WaitColour(kOther);
  ours = WaitColour(kFrame);
  // dropped on a point of ours away from theirs (its shadow included)
  CRect shadow = theirs;
  shadow.InflateRect(64, 64);
  CPoint to(-1, -1);
  for (int y = ours.top + 20; y < ours.bottom - 20 && to.x < 0; y += 10)
    for (int x = ours.left + 20; x < ours.right - 20 && to.x < 0; x += 10)
      if (!shadow.PtInRect(CPoint(x, y))) to = CPoint(x, y);
  if (to.x < 0) GTEST_SKIP() << "the compositor put the other window over all of ours";

  auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y) + " "; };
  CPoint from = theirs.CenterPoint();
  std::atomic<bool> done{false};
  std::thread user([&] {
    Compositor()->Xdo("mousemove " + at(from.x + 1, from.y + 1));
    Compositor()->Xdo("mousemove --sync " + at(from.x, from.y));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Compositor()->Xdo("mousedown 1 sleep 0.2 mousemove " + at(from.x + 20, from.y + 20) + "sleep 0.2 mousemove " +
                      at((from.x + to.x) / 2, (from.y + to.y) / 2) + "sleep 0.2 mousemove " + at(to.x + 5, to.y) +
                      "sleep 0.3 mousemove " + at(to.x, to.y) + "sleep 0.3 mouseup 1 sleep 0.3");
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 20000);
  user.join();
  EXPECT_TRUE(PumpUntil([&] { return !f.m_files.empty(); }, 5000));
  EXPECT_EQ(f.m_files, (std::vector<std::wstring>{ZkFromUtf8(a), ZkFromUtf8(b)}));
  EXPECT_TRUE(f.m_client);
  // the frame's place after the drop, its activation settled
  ours = WaitColour(kFrame);
  EXPECT_EQ(f.m_at.x, to.x - ours.left);
  EXPECT_EQ(f.m_at.y, to.y - ours.top);
  if (pid > 0) kill(pid, SIGTERM);
  f.DestroyWindow();
}
