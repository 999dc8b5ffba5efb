// The focus mark on the desktop waits for the keyboard: a dialog opened by
// a click of the mouse shows its focused 确定 without the dotted mark in the
// server's pixels; Tab shows the mark on each control it reaches (the
// drop-down list's too) and back on 确定; a dialog opened by a key (or from
// the desktop's menu by keys) shows the mark from the start.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "control_ink.h"
#include "screen_fixture.h"

namespace {

using namespace zkscreen;

enum : int { kOpen = 1101, kColour = 1102 };

// A dialog whose 打开 opens the one to try: 确定 (focused first), 取消 and
// a drop-down list; a right click offers 打开 on a menu too.
class COpener : public CDialog {
 public:
  std::unique_ptr<CDialog> opened;
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override {
    if (m != WM_CONTEXTMENU) return CDialog::WindowProc(m, wp, lp);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kOpen, L"&Open");
    if (menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), this) == kOpen) Open();
    return 0;
  }
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    if (LOWORD(wp) != kOpen || HIWORD(wp) != BN_CLICKED) return CDialog::OnCommand(wp, lp);
    Open();
    return TRUE;
  }
  void Open() {
    ZkDlgTemplate t(0, L"Opened by the user", 60, 60, 180, 80, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION,
                    L"Tahoma", 9);
    t.DefPushButton(L"确定", IDOK, 8, 56, 50, 14).PushButton(L"取消", IDCANCEL, 66, 56, 50, 14);
    t.ComboBox(kColour, 8, 8, 110, 60);
    opened = std::make_unique<CDialog>();
    if (!opened->CreateIndirect(&t, this)) return;
    CWnd* colour = opened->GetDlgItem(kColour);
    colour->SendMessage(CB_ADDSTRING, 0, (LPARAM)L"Red lines");
    colour->SendMessage(CB_SETCURSEL, 0, 0);
    opened->ShowWindow(SW_SHOW);
  }
  void CloseOpened() {
    if (opened && opened->m_hWnd) opened->DestroyWindow();
    opened.reset();
  }
};

// Dotted lines of a focus mark inside a window on the server's picture,
// across and down; marked when there are two of each (a frame of dots).
bool Marked(HWND h) {
  cairo_surface_t* shot = Server()->Screenshot();
  if (!shot) return false;
  RECT r;
  GetWindowRect(h, &r);
  const int across = std::min<int>(16, (r.right - r.left) / 3), down = std::min<int>(8, (r.bottom - r.top) / 3);
  const bool marked = zkink::DottedLines(shot, r, across, false) >= 2 && zkink::DottedLines(shot, r, down, true) >= 2;
  cairo_surface_destroy(shot);
  return marked;
}

// The dialog's controls all show their own ink on the server: it is painted.
bool Painted(HWND dlg) {
  cairo_surface_t* shot = Server()->Screenshot();
  if (!shot) return false;
  const bool whole = zkink::MissingInk(shot, dlg, false).empty();
  cairo_surface_destroy(shot);
  return whole;
}

// The window's client area is where the server shows its X window: the
// window manager's placing has reached the window, so a click lands.
bool PlacedAsTheDesktopShows(HWND h, const std::string& xid) {
  const std::string info = Server()->Run("xwininfo -id " + xid);
  auto field = [&](const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -1 : atoi(info.c_str() + at + name.size());
  };
  POINT o{0, 0};
  ClientToScreen(h, &o);
  return o.x == field("Absolute upper-left X:") && o.y == field("Absolute upper-left Y:");
}

class KeyboardCuesOnScreen : public ManagedDesktop {
 protected:
  COpener opener;
  // The opener shown where the window manager put it; a point of its client area on the screen.
  void ShowOpener() {
    ZkDlgTemplate t(0, L"Opener", 10, 10, 120, 40, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION, L"Tahoma", 9);
    t.PushButton(L"打开", kOpen, 8, 8, 60, 14);
    ASSERT_TRUE(opener.CreateIndirect(&t, nullptr));
    opener.ShowWindow(SW_SHOW);
    const std::string xid = WaitXWindow("Opener");
    ASSERT_FALSE(xid.empty());
    ASSERT_TRUE(PumpUntil([&] { return PlacedAsTheDesktopShows(opener.m_hWnd, xid); }, 20000));
  }
  std::string At(HWND h, int dx = 0, int dy = 0) {
    CRect r;
    ::GetWindowRect(h, &r);
    return std::to_string(r.CenterPoint().x + dx) + " " + std::to_string(r.CenterPoint().y + dy);
  }
  bool Opened() { return opener.opened && opener.opened->m_hWnd && opener.opened->IsWindowVisible(); }
  // The opened dialog's 确定 with the focus, the dialog painted on the server.
  HWND FocusedOk() {
    if (WaitXWindow("Opened by the user").empty()) return nullptr;
    const HWND ok = opener.opened->GetDlgItem(IDOK)->m_hWnd;
    if (!PumpUntil([&] { return ::GetFocus() == ok; }, 20000)) return nullptr;
    return PumpUntil([&] { return Painted(opener.opened->m_hWnd); }, 20000) ? ok : nullptr;
  }
  void TearDown() override {
    opener.CloseOpened();
    if (opener.m_hWnd) opener.DestroyWindow();
    ManagedDesktop::TearDown();
  }
};

TEST_F(KeyboardCuesOnScreen, ADialogOpenedByAClickShowsTheFocusMarkOnlyAfterTab) {
  ShowOpener();
  if (HasFatalFailure()) return;
  Server()->Run("xdotool mousemove " + At(opener.GetDlgItem(kOpen)->m_hWnd) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 20000)) << "打开 clicked";
  CDialog& dlg = *opener.opened;
  const HWND ok = FocusedOk(), cancel = dlg.GetDlgItem(IDCANCEL)->m_hWnd, colour = dlg.GetDlgItem(kColour)->m_hWnd;
  ASSERT_TRUE(ok) << "确定 has the focus and the dialog shows";
  EXPECT_FALSE(Marked(ok)) << "no focus mark on 确定 before a key";
  EXPECT_FALSE(Marked(colour)) << "nor on the list";

  const std::pair<const char*, HWND> round[] = {{"Tab", cancel}, {"Tab", colour}, {"Tab", ok}};
  for (const auto& step : round) {
    SCOPED_TRACE(zkink::NameOf(step.second));
    Server()->Run(std::string("xdotool key ") + step.first);
    EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == step.second; }, 20000)) << "Tab reaches it";
    EXPECT_TRUE(PumpUntil([&] { return Marked(step.second); }, 20000)) << "and its focus mark shows";
  }

  // 打开 pressed by the keyboard: the dialog opens with 确定 marked
  opener.CloseOpened();
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == opener.m_hWnd; }, 20000));
  opener.GotoDlgCtrl(opener.GetDlgItem(kOpen));
  Server()->Run("xdotool key space");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 20000)) << "Space on 打开";
  const HWND again = FocusedOk();
  ASSERT_TRUE(again);
  EXPECT_TRUE(PumpUntil([&] { return Marked(again); }, 20000)) << "the mark shows from the start";
}

// The desktop's own menu chooses 打开: chosen by keys after the right click
// that opened the menu, the dialog shows its mark from the start; chosen by
// a click, not.
TEST_F(KeyboardCuesOnScreen, ADialogOpenedFromAMenuShowsTheMarkAsTheItemWasChosen) {
  ShowOpener();
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    bool byKeys;
  } cases[] = {{"chosen by keys", true}, {"chosen by a click", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string where = At(opener.m_hWnd, 20, 10);
    std::thread user([&] {
      const std::string before = Server()->Run("xdotool search --onlyvisible --classname '.'");
      Server()->Run("xdotool mousemove " + where + " click 3");
      std::string menu;
      for (int i = 0; i < 400 && menu.empty(); ++i) {  // the menu is a window of its own
        const std::string all = Server()->Run("xdotool search --onlyvisible --classname '.'");
        for (size_t s = 0, e; s < all.size(); s = e + 1) {
          e = all.find('\n', s);
          if (e == std::string::npos) e = all.size();
          const std::string id = all.substr(s, e - s);
          if (!id.empty() && before.find(id) == std::string::npos) menu = id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      if (c.byKeys) Server()->Run("xdotool key --delay 100 Down Return");
      else if (!menu.empty()) Server()->Run("xdotool mousemove --window " + menu + " 20 12 click 1");
    });
    const bool opened = PumpUntil([&] { return Opened(); }, 30000);
    user.join();
    ASSERT_TRUE(opened) << "打开 chosen on the menu";
    const HWND ok = FocusedOk();
    ASSERT_TRUE(ok);
    if (c.byKeys)
      EXPECT_TRUE(PumpUntil([&] { return Marked(ok); }, 20000)) << "the mark shows from the start";
    else
      EXPECT_FALSE(Marked(ok)) << "no mark before a key";
    opener.CloseOpened();
    ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == opener.m_hWnd; }, 20000));
  }
}

}  // namespace
