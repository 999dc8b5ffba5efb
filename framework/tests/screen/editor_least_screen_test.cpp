// The script editor on a private X server with a window manager: dragged by
// the user towards nothing, it stops where its tool bars show every button
// whole inside its window and the script's text keeps a few lines beside
// its panes.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <string>
#include <vector>

#include "FrameScript.h"
#include "JScript.h"
#include "ViewScript.h"
#include "control_ink.h"
#include "own_server.h"
#include "script_frame_test_util.h"

namespace editor_least_screen_test {

const auto Rect = zkown::RectText;

class EditorLeastScreen : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup)";
    ASSERT_TRUE(zkown::StartScreen(x)) << "Xvfb and openbox (scripts/setup)";
    PreludeTree::SetUp();
  }
  void TearDown() override {
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    zkown::PumpUntil([] { return false; }, 50);
    PreludeTree::TearDown();
  }
  CFrameScript* frame = nullptr;
  ZkXServer x;
};

// A tool bar's buttons cut by the bar or by the desktop's client part (desk,
// from the frame's client corner), or showing no picture.
std::vector<std::string> CutButtons(cairo_surface_t* shot, CFrameWnd* frame, CToolBar& bar, const CRect& desk) {
  std::vector<std::string> faults;
  CRect inside, client = desk;
  client.MoveToXY(0, 0);
  bar.GetClientRect(&inside);
  const uint32_t face = zkink::FaceOf(shot, bar.m_hWnd);
  for (int i = 0; i < bar.GetToolBarCtrl().GetButtonCount(); ++i) {
    if (bar.GetButtonStyle(i) & TBBS_SEPARATOR) continue;
    CRect b;
    bar.GetItemRect(i, &b);
    const std::string name = zkink::NameOf(bar.m_hWnd) + " button " + std::to_string(i) + " at " + Rect(b);
    CRect local = b;
    bar.MapWindowPoints(frame, &local);
    if ((b & inside) != b) faults.push_back(name + " cut by its bar " + Rect(inside));
    else if ((local & client) != local) faults.push_back(name + " cut by the desktop's window " + Rect(client));
    CRect screen = b & inside;
    bar.ClientToScreen(&screen);
    screen.DeflateRect(2, 2);
    if (!screen.IsRectEmpty() && zkink::InkIn(shot, {screen}, face) < 6) faults.push_back(name + " shows no picture");
  }
  return faults;
}

TEST_F(EditorLeastScreen, ShrunkByTheWindowManagerItKeepsItsToolBarsWholeAndLinesOfText) {
  JScript script;
  JAction act;
  act.m_sName = L"least";
  act.m_nKind = 0;
  for (const wchar_t* line : {L"int a = 1;", L"int b = 2;", L"int c = a + b;", L"// 中文"}) act.m_aCode.Add(line);
  script.m_aAction.Add(act);
  script.m_nCurAct = 0;
  CFrameScript::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  frame->SetEditScript(script, CString());
  frame->ShowWindow(SW_SHOW);
  const std::string xid = zkown::AwaitXWindow(x, "^Quennit");
  ASSERT_FALSE(xid.empty());
  CViewScript* view = frame->GetViewScript();
  ASSERT_NE(view, nullptr);
  const CRect was = zkown::ShrinkToNothing(x, xid, frame);
  CRect desk;
  std::vector<std::string> faults{"no picture of the server"};
  zkown::PumpUntil(
      [&] {
        desk = zkown::XGeometry(x, xid);
        cairo_surface_t* shot = x.Screenshot();
        if (!shot) return false;
        faults = CutButtons(shot, frame, frame->m_wndToolBar, desk);
        const std::vector<std::string> more = CutButtons(shot, frame, frame->m_wndCadBar, desk);
        faults.insert(faults.end(), more.begin(), more.end());
        cairo_surface_destroy(shot);
        return faults.empty();
      },
      10000);
  CRect now, text;
  frame->GetWindowRect(&now);
  view->GetClientRect(&text);
  EXPECT_EQ("", zkink::Joined(faults)) << "at the desktop's window " << Rect(desk) << ", the editor " << Rect(now);
  EXPECT_LT(now.Height(), was.Height()) << "made smaller as far as it may";
  // some lines of the script's text, however small the frame
  TEXTMETRIC tm{};
  {
    CClientDC dc(view);
    CFont* old = dc.SelectObject(view->GetFont());
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
  }
  EXPECT_GE(text.Height(), 4 * tm.tmHeight) << "the script's text at " << Rect(text);
  EXPECT_GE(text.Width(), 20 * tm.tmAveCharWidth) << "the script's text at " << Rect(text);
}

}  // namespace editor_least_screen_test
