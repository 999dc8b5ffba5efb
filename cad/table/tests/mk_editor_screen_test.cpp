// The table editor on a private X server with a window manager: dragged by
// the user towards nothing, it stops where both tool bars show every button
// whole and 绘制 and 取消 lie whole inside its window with their own ink.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <wndzk.h>
#include <zkwin.h>

#include <string>
#include <vector>

#include "MKCommands.h"
#include "MKDialogs.h"
#include "TableDlg.h"
#include "control_ink.h"
#include "mk_support.h"
#include "own_server.h"

namespace mk_editor_screen_test {

using zkown::PumpUntil;
const auto Rect = zkown::RectText;

class EditorOnScreen : public mk::Drawing {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed: the screen tests need it (scripts/setup)";
    ASSERT_TRUE(zkown::StartScreen(x)) << "Xvfb and openbox (scripts/setup)";
    mk::Drawing::SetUp();
  }
  void TearDown() override {
    if (CMKEditors* editors = MKGlobeInfo()->Editors()) editors->Close();
    mk::Drawing::TearDown();
  }
  ZkXServer x;
};

// What is wrong with the editor as the desktop shows it (its client part at
// desk): a button of a tool bar cut by its bar or showing no ink, 绘制 or
// 取消 cut by the window or without ink.
std::vector<std::string> Faults(cairo_surface_t* shot, CTableDlg* dlg, const CRect& desk) {
  std::vector<std::string> faults;
  CRect client = desk;
  client.MoveToXY(0, 0);
  for (CToolBar* bar : {static_cast<CToolBar*>(&dlg->m_wndToolBar), static_cast<CToolBar*>(&dlg->m_wndFormatBar)}) {
    CRect inside;
    bar->GetClientRect(&inside);
    const uint32_t face = zkink::FaceOf(shot, bar->m_hWnd);
    for (int i = 0; i < bar->GetToolBarCtrl().GetButtonCount(); ++i) {
      if (bar->GetButtonStyle(i) & TBBS_SEPARATOR) continue;
      CRect b;
      bar->GetItemRect(i, &b);
      const std::string name = zkink::NameOf(bar->m_hWnd) + " button " + std::to_string(i) + " at " + Rect(b);
      if ((b & inside) != b) {
        faults.push_back(name + " cut by its bar " + Rect(inside));
        continue;
      }
      CRect local = b;
      bar->MapWindowPoints(dlg, &local);
      if ((local & client) != local) faults.push_back(name + " cut by the desktop's window " + Rect(client));
      CRect screen = b;
      bar->ClientToScreen(&screen);
      screen.DeflateRect(2, 2);
      if (zkink::InkIn(shot, {screen}, face) < 6) faults.push_back(name + " shows no picture");
    }
  }
  for (UINT id : {(UINT)IDOK, (UINT)IDCANCEL}) {
    CWnd* button = dlg->GetDlgItem(id);
    if (!button) {
      faults.push_back("no button " + std::to_string(id));
      continue;
    }
    CRect r;
    button->GetWindowRect(&r);
    dlg->ScreenToClient(&r);
    if ((r & client) != r) faults.push_back(zkink::NameOf(button->m_hWnd) + " at " + Rect(r) + " cut by the desktop's window");
  }
  for (const std::string& missing : zkink::MissingInk(shot, dlg->m_hWnd, true))
    if (missing.find("Button") == 0) faults.push_back(missing);
  return faults;
}

TEST_F(EditorOnScreen, ShrunkByTheWindowManagerItKeepsItsToolBarsAndButtonsWhole) {
  CTableDlg* dlg = nullptr;
  {
    CMKResource resource;
    dlg = MKEditorShow(mk::Table({10, 10, 10}, {20, 20, 20}), nullptr, CTableDlg::SOURCE_NEW, 1);
  }
  ASSERT_NE(nullptr, dlg);
  dlg->SetWindowText(L"Shrunk table editor");
  dlg->ShowWindow(SW_SHOW);
  const std::string xid = zkown::AwaitXWindow(x, "^Shrunk table editor$");
  ASSERT_FALSE(xid.empty());
  const CRect was = zkown::ShrinkToNothing(x, xid, dlg);
  CRect desk;
  std::vector<std::string> faults{"no picture of the server"};
  PumpUntil(
      [&] {
        desk = zkown::XGeometry(x, xid);
        cairo_surface_t* shot = x.Screenshot();
        if (!shot) return false;
        faults = Faults(shot, dlg, desk);
        cairo_surface_destroy(shot);
        return faults.empty();
      },
      10000);
  CRect now;
  dlg->GetWindowRect(&now);
  EXPECT_EQ("", zkink::Joined(faults)) << "at the desktop's window " << Rect(desk) << ", the editor " << Rect(now);
  // as narrow as its tool bars, it may lose height: the grid scrolls
  EXPECT_LT(now.Height(), was.Height()) << "made smaller as far as it may";
}

}  // namespace mk_editor_screen_test
