// The script, table and rich-text editors on a private X server with a
// window manager: dragged by the user towards nothing (or to 50 x 50), each
// stops at the least size it told the window manager, where its tool bars and
// menu bar show every button whole inside its window with its own ink, and
// the script's text keeps a few lines beside its panes.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <functional>
#include <string>
#include <vector>

#include "FrameScript.h"
#include "FrameTable.h"
#include "FrameWord.h"
#include "JScript.h"
#include "ViewScript.h"
#include "bar_buttons_ink.h"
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
    for (CFrameWnd* f : {(CFrameWnd*)frame, (CFrameWnd*)table, (CFrameWnd*)word})
      if (f && f->GetSafeHwnd()) f->DestroyWindow();
    zkown::PumpUntil([] { return false; }, 50);
    PreludeTree::TearDown();
  }
  CFrameScript* frame = nullptr;
  CFrameTable* table = nullptr;
  CFrameWord* word = nullptr;
  ZkXServer x;
};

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
  const std::vector<std::string> faults =
      zkbars::CutButtonsOnServer(x, xid, frame, {&frame->m_wndToolBar, &frame->m_wndCadBar}, desk);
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

// The frame's desktop window, found by its exact title once it shows.
std::string DesktopWindowOf(ZkXServer& x, CWnd* frame) {
  std::string title;
  for (char c : zkink::Utf8(zkink::TextOf(frame->m_hWnd))) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) title += '\\';
    title += c;
  }
  return zkown::AwaitXWindow(x, "^" + title + "$");
}

// Every tool bar the frame shows: its own and those its dock bars hold.
std::vector<CToolBar*> ToolBarsOf(CFrameWnd* frame) {
  std::vector<CToolBar*> bars;
  std::function<void(HWND)> walk = [&](HWND parent) {
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      if (!IsWindowVisible(h)) continue;
      CWnd* w = CWnd::FromHandlePermanent(h);
      if (CToolBar* bar = DYNAMIC_DOWNCAST(CToolBar, w)) bars.push_back(bar);
      else if (CControlBar* dock = DYNAMIC_DOWNCAST(CControlBar, w); dock && dock->IsDockBar()) walk(h);
    }
  };
  walk(frame->m_hWnd);
  return bars;
}

// A suite of its own: each suite is a program run with a server of its own.
class ViewsLeastScreen : public EditorLeastScreen {};

TEST_F(ViewsLeastScreen, DraggedTo50By50EachFrameStopsWithItsBarsWhole) {
  const struct {
    const char* name;
    std::function<CFrameWnd*()> open;
  } frames[] = {
      {"the table editor", [&] { return CFrameTable::CreateFrame(table, NULL), (CFrameWnd*)table; }},
      {"the rich-text editor",
       [&] {
         CFrameWord::CreateFrame(word, NULL);
         if (word) word->AddNewView(L"1", L"");
         return (CFrameWnd*)word;
       }},
  };
  for (const auto& c : frames) {
    SCOPED_TRACE(c.name);
    CFrameWnd* frame = c.open();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_SHOW);
    // the rich-text editor opens untitled: a title to find it by
    if (zkink::TextOf(frame->m_hWnd).empty()) frame->SetWindowText(CString(c.name));
    const std::string xid = DesktopWindowOf(x, frame);
    ASSERT_FALSE(xid.empty()) << "shown on the desktop";
    const std::vector<CToolBar*> bars = ToolBarsOf(frame);
    ASSERT_GE(bars.size(), 2u) << "its menu bar and tool bars";
    MINMAXINFO least{};
    frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
    const CRect was = zkown::SizeOnDesktop(x, xid, frame, 50, 50);
    CRect desk;
    const std::vector<std::string> faults = zkbars::CutButtonsOnServer(x, xid, frame, bars, desk);
    CRect now, client;
    frame->GetWindowRect(&now);
    frame->GetClientRect(&client);
    EXPECT_EQ("", zkink::Joined(faults)) << "at the desktop's window " << Rect(desk) << ", the frame " << Rect(now);
    EXPECT_LT(now.Width(), was.Width()) << "made smaller as far as it may";
    // the desktop's window itself, around the frame's client part, no smaller
    // than the frame's least size
    const CSize edges(now.Width() - client.Width(), now.Height() - client.Height());
    EXPECT_GE(desk.Width() + edges.cx, least.ptMinTrackSize.x) << Rect(desk);
    EXPECT_GE(desk.Height() + edges.cy, least.ptMinTrackSize.y) << Rect(desk);
    EXPECT_GE(now.Width(), least.ptMinTrackSize.x) << Rect(now);
    EXPECT_GE(now.Height(), least.ptMinTrackSize.y) << Rect(now);
  }
}

}  // namespace editor_least_screen_test
