// Menus and pop-ups as the desktop shows them: the accelerators of a menu's
// items stand in the menu's accelerator column, a pop-up dialog placed at its
// owner's corner opens inside the screen, and the layer's own dialogs show
// their texts whole.
#include <afxdlgs.h>
#include <afxwin.h>
#include <gtest/gtest.h>
#include <layout_faults.h>
#include <zklayout.h>
#include <zkwin.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "screen_fixture.h"
#include "screen_user.h"

namespace {

using namespace zkscreen;

// The X window other than the given ones that shows first, or "".
std::string NewWindow(const std::vector<std::string>& known) {
  for (int i = 0; i < 400; ++i) {
    std::string all = Server()->Run("xdotool search --onlyvisible --classname '.'");
    size_t s = 0;
    while (s < all.size()) {
      size_t e = all.find('\n', s);
      std::string id = all.substr(s, e == std::string::npos ? std::string::npos : e - s);
      if (!id.empty() && std::find(known.begin(), known.end(), id) == known.end()) return id;
      if (e == std::string::npos) break;
      s = e + 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return "";
}

// Per line of text in r of a screenshot (rows with ink, split at blank
// rows), the rightmost inked pixel's x: text, dark or the grey of an
// accelerator, on the menu's light ground.
std::vector<int> LineRightEdges(cairo_surface_t* s, const CRect& r) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<int> edges;
  int edge = -1;
  for (int y = r.top; y < r.bottom; ++y) {
    int right = -1;
    for (int x = r.left; x < r.right; ++x) {
      unsigned p = *(const unsigned*)(d + (size_t)y * stride + (size_t)x * 4);
      if (((p >> 16) & 0xFF) < 180 && ((p >> 8) & 0xFF) < 180 && (p & 0xFF) < 180) right = x;
    }
    if (right >= 0) {
      edge = std::max(edge, right);
    } else if (edge >= 0) {
      edges.push_back(edge);
      edge = -1;
    }
  }
  if (edge >= 0) edges.push_back(edge);
  return edges;
}

TEST_F(Desktop, AMenusAcceleratorsStandInItsAcceleratorColumn) {
  CPopupMenuFrame f({{701, L"&Cut\tCtrl+X"}, {702, L"Paste the whole &table here\tCtrl+Shift+V"}, {703, L"&Delete\tDel"}});
  ASSERT_TRUE(f.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Accel frame",
                         WS_OVERLAPPEDWINDOW, CRect(100, 100, 700, 500), nullptr, 0));
  f.ShowWindow(SW_SHOW);
  std::string frame = WaitXWindow("Accel frame");
  ASSERT_FALSE(frame.empty());
  PumpFor(100);
  CPoint click(40, 40);
  f.ClientToScreen(&click);
  std::string popup;
  CRect at;
  std::vector<int> edges;
  std::thread user([&] {
    Server()->Run("xdotool mousemove " + std::to_string(click.x) + " " + std::to_string(click.y) + " click 3");
    popup = NewWindow({frame});
    if (!popup.empty()) {
      // the menu drawn: its three lines of text
      for (int i = 0; i < 200 && edges.size() != 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        at = XGeometry(popup);
        cairo_surface_t* shot = Server()->Screenshot();
        if (!shot) continue;
        CRect inner(at.left + 4, at.top + 2, at.right - 4, at.bottom - 2);
        edges = LineRightEdges(shot, inner);
        cairo_surface_destroy(shot);
      }
    }
    Server()->Run("xdotool key Escape");
  });
  bool done = PumpUntil([&] { return f.m_chosen >= 0; }, 20000);
  user.join();
  ASSERT_TRUE(done);
  ASSERT_FALSE(popup.empty()) << "the menu never showed";
  ASSERT_EQ(3u, edges.size()) << "three lines of text in the menu at " << at.left << "," << at.top;
  // right-aligned in one column whatever the length of the items' names;
  // written after each name they would end where each name ends
  EXPECT_NEAR(edges[0], edges[1], 2);
  EXPECT_NEAR(edges[1], edges[2], 2);
  f.DestroyWindow();
}

TEST_F(Desktop, APopupDialogAtItsOwnersCornerOpensInsideTheScreen) {
  ZkDlgTemplate t(0, L"Corner pop-up", 0, 0, 120, 60, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION, L"Tahoma", 8);
  t.LText(L"第1页, 共12页", 100, 6, 6, 100, 8);
  CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
  dlg.ShowWindow(SW_SHOW);
  CRect model;
  dlg.GetWindowRect(&model);
  EXPECT_GE(model.left, 0);
  EXPECT_GE(model.top, 0);
  std::string id = WaitXWindow("Corner pop-up");
  ASSERT_FALSE(id.empty());
  CRect shown;
  PumpUntil([&] {
    shown = XGeometry(id);
    return shown.left >= 0 && shown.top >= 0;
  }, 5000);
  EXPECT_GE(shown.left, 0);
  EXPECT_GE(shown.top, 0);
  dlg.DestroyWindow();
}

// The layer's own dialogs a user answers on the desktop (printing, page
// set-up, fonts, colours), checked as they show: every text whole, every
// control inside its dialog, none over another.
struct OwnDialog {
  const char* name;
  const wchar_t* caption;
  std::function<INT_PTR()> run;
};

std::wstring g_ownCaption;
std::vector<std::wstring> g_ownFaults, g_ownChecked;
std::atomic<bool> g_ownSeen{false};

// Run by the pump while the dialog is up: the check, once it shows.
void CheckOwnDialog(const MSG*) {
  if (g_ownSeen) return;
  HWND h = ::FindWindowW(nullptr, g_ownCaption.c_str());
  if (!h || !::IsWindowVisible(h)) return;
  ZkLayoutFaults(h, &g_ownFaults, &g_ownChecked);
  g_ownSeen = true;
}

class DesktopOwnDialog : public Desktop, public ::testing::WithParamInterface<OwnDialog> {};

TEST_P(DesktopOwnDialog, ShowsItsTextsWholeWithNothingOverOrOutside) {
  const OwnDialog& d = GetParam();
  g_ownCaption = d.caption;
  g_ownFaults.clear();
  g_ownChecked.clear();
  g_ownSeen = false;
  ZkAddMessageWatcher(&CheckOwnDialog);
  User user(ZkToUtf8(d.caption), [](const std::string&) {
    for (int i = 0; i < 400 && !g_ownSeen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    Server()->Run("xdotool key Escape");
  });
  d.run();
  user.Done();
  ZkRemoveMessageWatcher(&CheckOwnDialog);
  ASSERT_TRUE(g_ownSeen) << "the dialog never showed";
  std::printf("checked %s: %zu controls\n", d.name, g_ownChecked.size());
  for (const std::wstring& c : g_ownChecked) std::printf("  %s\n", ZkToUtf8(c).c_str());
  EXPECT_GT(g_ownChecked.size(), 3u);
  std::string faults;
  for (const std::wstring& f : g_ownFaults) faults += ZkToUtf8(f) + "\n";
  EXPECT_TRUE(g_ownFaults.empty()) << faults;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DesktopOwnDialog,
    ::testing::Values(OwnDialog{"Print", L"Print",
                                [] {
                                  CPrintDialog dlg(FALSE, PD_ALLPAGES);
                                  dlg.m_pd.nMinPage = 1;
                                  dlg.m_pd.nMaxPage = 9;
                                  return dlg.DoModal();
                                }},
                      OwnDialog{"PageSetup", L"Page Setup", [] { return CPageSetupDialog(0).DoModal(); }},
                      OwnDialog{"Font", L"字体", [] { return CFontDialog().DoModal(); }},
                      OwnDialog{"Colour", L"颜色", [] { return CColorDialog().DoModal(); }}),
    [](const ::testing::TestParamInfo<OwnDialog>& i) { return std::string(i.param.name); });

}  // namespace
