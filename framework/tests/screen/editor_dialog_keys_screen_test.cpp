// The script editor inside a program whose main window is another (the CAD
// program's), on a private X server under a window manager: after a dialog
// the editor opens with a key closes on Escape, what the user types next
// goes on into the script, not into the main window.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <string>

#include "CCrystalTextBuffer.h"
#include "FrameScript.h"
#include "JScript.h"
#include "ViewScript.h"
#include "screen_fixture.h"
#include "screen_user.h"
#include "script_frame_test_util.h"

namespace {

using namespace zkscreen;

// The program's main window: an edit box filling it stands for the CAD
// program's command line, which took the keys.
class CCommandLineFrame : public CFrameWnd {
 public:
  CEdit m_line;
  BOOL Make() {
    if (!Create(NULL, L"AutoCAD - [Drawing1.dwg]", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 700)))
      return FALSE;
    return m_line.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 600, 880, 630), this, 100);
  }
};

class EditorDialogKeysScreen : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup)";
    if (!ZkXServer::WindowManagerInstalled()) GTEST_SKIP() << "openbox is not installed (scripts/setup)";
    WantWindowManager() = true;  // it picks the window that has the keys once a dialog goes
    ASSERT_NE(Server(), nullptr);
    ASSERT_TRUE(ZkOnScreen());
    PreludeTree::SetUp();
    UsePrivateUserFolders();
  }
  void TearDown() override {
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    if (host && host->GetSafeHwnd()) host->DestroyWindow();
    app.m_pMainWnd = nullptr;
    PumpFor(50);
    PreludeTree::TearDown();
  }
  CFrameScript* frame = nullptr;
  CCommandLineFrame* host = nullptr;
  CWinApp app{L"EditorDialogKeys"};  // the program, whose main window is not the editor
};

std::string ViewText(CViewScript* view) {
  CCrystalTextBuffer* buf = view ? view->LocateTextBuffer() : nullptr;
  std::string out;
  for (int i = 0; buf && i < buf->GetLineCount(); ++i) out += std::string(buf->GetLineChars(i), buf->GetLineLength(i));
  return out;
}

TEST_F(EditorDialogKeysScreen, TextTypedAfterADialogClosesWithEscapeGoesOnIntoTheScript) {
  host = new CCommandLineFrame;
  ASSERT_TRUE(host->Make());
  app.m_pMainWnd = host;
  JScript script;
  JAction act;
  act.m_sName = L"keys";
  act.m_aCode.Add(L"");
  script.m_aAction.Add(act);
  script.m_nCurAct = 0;
  CFrameScript::CreateFrame(frame, host);
  ASSERT_NE(frame, nullptr);
  frame->m_sInitDir = CString(ZkFromUtf8(root_).c_str());
  frame->SetEditScript(script, CString());
  frame->ShowWindow(SW_SHOW);
  PumpFor(300);
  CViewScript* view = frame->GetViewScript();
  ASSERT_NE(view, nullptr);
  CRect client;
  view->GetClientRect(&client);
  view->ClientToScreen(&client);
  const CPoint first = view->TextToClient(CPoint(0, 0));
  RunPumping("xdotool mousemove " + std::to_string(client.left + first.x + 40) + " " +
             std::to_string(client.top + first.y + 2) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == view->m_hWnd; }, 10000));
  RunPumping("xdotool type --delay 40 'int a;'");
  ASSERT_TRUE(PumpUntil([&] { return ViewText(view) == "int a;"; }, 10000)) << ViewText(view);
  // Find (the editor's own dialog) and Save of a new script (the desktop's
  // chooser, without a parent), each closed with Escape
  const struct {
    const char* name;
    const char* key;
    const char* title;
    const char* typed;
  } cases[] = {{"find", "ctrl+f", "Find", "xyz"}, {"save", "ctrl+s", "另存为", "uvw"}};
  std::string expected = "int a;";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string closed = "the dialog did not show";
    User user(c.title, [&](const std::string& xid) {
      closed = KeyUntilGone(xid, "Escape") ? "" : "Escape left the dialog there";
    });
    RunPumping(std::string("xdotool key ") + c.key);
    PumpUntil([&] { return closed.empty(); }, 30000);
    user.Done();
    EXPECT_EQ(closed, "");
    PumpFor(300);
    // the user goes on typing where he was
    RunPumping(std::string("xdotool type --delay 40 '") + c.typed + "'");
    expected += c.typed;
    EXPECT_TRUE(PumpUntil([&] { return ViewText(view) == expected; }, 10000)) << ViewText(view);
    CString line;
    host->m_line.GetWindowText(line);
    EXPECT_TRUE(line.IsEmpty()) << "the main window's command line took: " << CStringA(line).GetString();
    EXPECT_EQ(::GetActiveWindow(), frame->m_hWnd);
    EXPECT_EQ(::GetFocus(), view->m_hWnd);
    EXPECT_EQ(Server()->Run("xdotool getactivewindow getwindowname").find("AutoCAD"), std::string::npos);
  }
}

}  // namespace
