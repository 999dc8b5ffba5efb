// The keyboard on the desktop: Tab and Shift+Tab from real X key events go
// round a dialog and the DS_CONTROL page it holds, the focused check box
// shows a dotted frame around its label in the server's pixels, Space ticks
// it and Space on the reached OK button ends the dialog; Alt with the check
// box's underlined letter reaches it from the outer dialog.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>

#include "control_ink.h"
#include "screen_fixture.h"

namespace {

using namespace zkscreen;

enum : int { kStore = 1001, kColour = 1002 };

// Rows of the label's part of the check box (right of its glyph) in which
// the bare face and one same ink alternate pixel by pixel over a stretch: a
// dotted line, which no letter's smoothed strokes draw.
int DottedRows(HWND box) {
  cairo_surface_t* shot = Server()->Screenshot();
  if (!shot) return -1;
  cairo_surface_flush(shot);
  const uint32_t face = zkink::FaceOf(shot, GetParent(box));
  RECT r;
  GetWindowRect(box, &r);
  const int glyph = GetSystemMetrics(SM_CXMENUCHECK);
  const int sw = cairo_image_surface_get_width(shot), sh = cairo_image_surface_get_height(shot);
  int rows = 0;
  for (int y = std::max<int>(0, r.top); y < std::min<int>(sh, r.bottom); ++y) {
    int run = 0, best = 0;
    for (int x = std::max<int>(0, r.left + glyph + 1); x + 2 < std::min<int>(sw, r.right); ++x) {
      const uint32_t a = zkink::PixelAt(shot, x, y), b = zkink::PixelAt(shot, x + 1, y);
      const uint32_t c = zkink::PixelAt(shot, x + 2, y);
      const bool dot = a == c && a != b && (a == face || b == face) && zkink::Differs(a, b);
      run = dot ? run + 1 : 0;
      best = std::max(best, run);
    }
    if (best >= 24) ++rows;
  }
  cairo_surface_destroy(shot);
  return rows;
}

// The outer dialog (存, 确定) holding a DS_CONTROL page with one check box
// of the given text, shown on the desktop and made active by a click on its
// bare face, 存 focused and the box unmarked.
void OpenWithPage(const wchar_t* title, const wchar_t* box, CDialog& dlg, CDialog& inner) {
  ZkDlgTemplate outer(0, title, 40, 40, 200, 90, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION, L"Tahoma", 9);
  outer.PushButton(L"存", kStore, 8, 8, 40, 14).DefPushButton(L"确定", IDOK, 140, 70, 50, 14);
  ZkDlgTemplate page(0, L"", 0, 30, 200, 30, DS_SETFONT | DS_CONTROL | WS_CHILD | WS_VISIBLE, L"Tahoma", 9);
  page.AutoCheckBox(box, kColour, 8, 6, 120, 12);
  ASSERT_TRUE(dlg.CreateIndirect(&outer, nullptr));
  ASSERT_TRUE(inner.CreateIndirect(&page, &dlg));
  dlg.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WaitXWindow(ZkToUtf8(title)).empty());
  const HWND store = dlg.GetDlgItem(kStore)->m_hWnd, colour = inner.GetDlgItem(kColour)->m_hWnd;
  CRect face;
  dlg.GetWindowRect(&face);
  Server()->Run("xdotool mousemove " + std::to_string(face.left + 100) + " " + std::to_string(face.bottom - 40) +
                " click 1");
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == dlg.m_hWnd; }, 10000));
  dlg.GotoDlgCtrl(dlg.GetDlgItem(kStore));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == store; }, 10000));
  PumpUntil([&] { return DottedRows(colour) == 0; }, 10000);
  EXPECT_EQ(0, DottedRows(colour)) << "no mark while the box has no focus";
}

TEST_F(Desktop, TabReachesAPagesCheckBoxWhoseFocusMarkShowsAndSpaceTicksIt) {
  CDialog dlg, inner;
  OpenWithPage(L"Focus marks", L"Colour lines", dlg, inner);
  if (HasFatalFailure()) return;
  const HWND store = dlg.GetDlgItem(kStore)->m_hWnd, ok = dlg.GetDlgItem(IDOK)->m_hWnd;
  const HWND colour = inner.GetDlgItem(kColour)->m_hWnd;

  struct Step {
    const char* keys;
    HWND focus;
  };
  const Step forward[] = {{"Tab", ok}, {"Tab", colour}};
  for (const Step& s : forward) {
    Server()->Run(std::string("xdotool key ") + s.keys);
    EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == s.focus; }, 10000)) << s.keys;
  }
  EXPECT_TRUE(PumpUntil([&] { return DottedRows(colour) >= 2; }, 10000)) << "the focus mark shows around the label";
  Server()->Run("xdotool key space");
  EXPECT_TRUE(PumpUntil([&] { return inner.IsDlgButtonChecked(kColour) == BST_CHECKED; }, 10000)) << "Space ticks";
  const Step round[] = {{"Tab", store}, {"shift+Tab", colour}, {"shift+Tab", ok}};
  for (const Step& s : round) {
    Server()->Run(std::string("xdotool key ") + s.keys);
    EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == s.focus; }, 10000)) << s.keys;
  }
  EXPECT_TRUE(PumpUntil([&] { return DottedRows(colour) == 0; }, 10000)) << "the mark goes with the focus";
  Server()->Run("xdotool key space");
  EXPECT_TRUE(PumpUntil([&] { return !dlg.IsWindowVisible(); }, 10000)) << "Space on 确定 ends the dialog";
  if (inner.m_hWnd) inner.DestroyWindow();
  if (dlg.m_hWnd) dlg.DestroyWindow();
}

// Alt+C pressed on the desktop while the outer dialog's button has the
// focus: the page's "&Colour lines" takes the focus, shows its mark and is
// ticked, as the letter underlined in its text says.
TEST_F(Desktop, AltWithTheUnderlinedLetterReachesThePagesCheckBox) {
  CDialog dlg, inner;
  OpenWithPage(L"Access keys", L"&Colour lines", dlg, inner);
  if (HasFatalFailure()) return;
  const HWND colour = inner.GetDlgItem(kColour)->m_hWnd;
  Server()->Run("xdotool key alt+c");
  EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == colour; }, 10000)) << "Alt+C reaches the page's check box";
  EXPECT_TRUE(PumpUntil([&] { return inner.IsDlgButtonChecked(kColour) == BST_CHECKED; }, 10000)) << "and ticks it";
  EXPECT_TRUE(PumpUntil([&] { return DottedRows(colour) >= 2; }, 10000)) << "its focus mark shows";
  if (inner.m_hWnd) inner.DestroyWindow();
  if (dlg.m_hWnd) dlg.DestroyWindow();
}

}  // namespace
