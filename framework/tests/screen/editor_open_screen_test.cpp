// The script editor's Open on a private X server: the desktop's file chooser
// typed into by xdotool opens the script in the editor.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <wndzk.h>

#include <string>

#include "CCrystalTextBuffer.h"
#include "FrameScript.h"
#include "JScript.h"
#include "GridCtrl.h"
#include "TabView.h"
#include "ViewScript.h"
#include "ViewVariable.h"
#include "screen_fixture.h"
#include "screen_user.h"
#include "script_frame_test_util.h"

namespace {

using namespace zkscreen;

class EditorOpenScreen : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup)";
    ASSERT_NE(Server(), nullptr);
    ASSERT_TRUE(ZkOnScreen());
    PreludeTree::SetUp();
    UsePrivateUserFolders();
  }
  void TearDown() override {
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    PumpFor(50);
    PreludeTree::TearDown();
  }
  CFrameScript* frame = nullptr;
};

// The lines of the editor's text view (8-bit text of the code page), CR apart.
std::wstring ViewText(CViewScript* view) {
  CCrystalTextBuffer* buf = view ? view->LocateTextBuffer() : nullptr;
  std::wstring out;
  for (int i = 0; buf && i < buf->GetLineCount(); ++i) {
    if (i) out += L"\r";
    out += (LPCTSTR)CString(std::string(buf->GetLineChars(i), buf->GetLineLength(i)).c_str());
  }
  return out;
}

TEST_F(EditorOpenScreen, APathTypedIntoTheOpenChooserOpensTheScriptInTheEditor) {
  JScript script;
  JAction act;
  act.m_sName = L"开门";
  act.m_nKind = 0;
  act.m_aCode.Add(L"int typed = 42;");
  act.m_aCode.Add(L"// 中文 note");
  script.m_aAction.Add(act);
  script.m_nCurAct = 0;
  const std::string typed = "My scripts/门 door.qnf";
  const std::string path = Native(typed);
  ASSERT_EQ(1, script.SaveFile(CString(ZkFromUtf8(path).c_str()), 0));

  CFrameScript::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  // the editor opens in the scripts' folder, as it does when the parameter
  // window starts it, and the path is typed from there: typed from the root,
  // it has the chooser's completion list and watch the machine's /tmp, which
  // a busy machine keeps changing, and the chooser falls minutes behind the keys
  frame->m_sInitDir = CString(ZkFromUtf8(root_).c_str());
  frame->ShowWindow(SW_SHOW);
  PumpFor(100);
  EXPECT_EQ(ViewText(frame->GetViewScript()).find(L"int typed"), std::wstring::npos);
  // the editor's own Open, as the menu gives it; the chooser takes the typed path
  std::string typing = "the chooser did not show";
  User user("打开", [&](const std::string& xid) { typing = TypePath(xid, typed); });
  ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameScript::ID_SCRIPT_OPEN));
  user.Done();
  PumpFor(100);
  EXPECT_EQ(ViewText(frame->GetViewScript()), L"int typed = 42;\r// 中文 note") << typing;
  CString title;
  frame->GetWindowText(title);
  EXPECT_NE(std::wstring((LPCTSTR)title).find(L"门 door"), std::wstring::npos) << ZkToUtf8((LPCTSTR)title);
}

// The editor's parameter grid as a user meets it on the desktop: a name
// typed into the new row's placeholder (its editor opened by a click) is the
// name; rows chosen and copied with Ctrl+C are what another program pastes,
// without trailing separators; the keyboard then still runs the editor's keys.
TEST_F(EditorOpenScreen, TheParameterGridTakesANameAndCopiesRowsToTheDesktop) {
  JScript script;
  JAction act;
  act.m_sName = L"绘制";
  act.m_nKind = 0;
  script.m_aAction.Add(act);
  script.m_nCurAct = 0;
  JVariable w;
  w.m_sName = L"W";
  w.m_sCaption = L"宽度";
  script.m_aVariable.Add(w);
  CFrameScript::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  frame->SetEditScript(script, CString());
  frame->ShowWindow(SW_SHOW);
  ASSERT_NE(frame->m_pViewVariable, nullptr);
  if (!frame->m_barQuick.IsVisible()) frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_VIEWVAR);
  frame->m_pTabQuick->SetCurView(0);
  CGridCtrl* grid = frame->m_pViewVariable->GetGrid();
  ASSERT_NE(grid, nullptr);
  PumpFor(300);
  ASSERT_TRUE(grid->IsWindowVisible());
  auto click = [&](int row, int col, const char* keys = "") {
    CRect cell;
    grid->GetCellRect(row, col, &cell);
    grid->ClientToScreen(&cell);
    RunPumping(std::string("xdotool mousemove ") + std::to_string(cell.CenterPoint().x) + " " +
               std::to_string(cell.CenterPoint().y) + (*keys ? std::string(" keydown ") + keys : "") + " click 1" +
               (*keys ? std::string(" keyup ") + keys : ""));
    PumpFor(150);
  };
  ASSERT_EQ(grid->GetItemText(2, 0), CString(L"<新增>"));
  click(1, 1);
  click(2, 0);
  click(2, 0);  // the placeholder's editor
  RunPumping("xdotool type --delay 30 'H'");
  RunPumping("xdotool key Tab");
  RunPumping("xdotool type --delay 30 'Hi'");
  RunPumping("xdotool key Return");
  EXPECT_TRUE(PumpUntil([&] { return grid->GetItemText(2, 0) == L"H"; })) << CStringA(grid->GetItemText(2, 0)).GetString();
  // two rows' names and captions chosen and copied
  click(1, 0);
  click(2, 1, "shift");
  RunPumping("xdotool key ctrl+c");
  std::string pasted;
  EXPECT_TRUE(PumpUntil([&] {
    pasted = RunPumping("xclip -o -selection clipboard");
    return pasted == "W\t\xE5\xAE\xBD\xE5\xBA\xA6\t\nH\tHi\t";  // "W\t宽度\t\nH\tHi\t"
  })) << pasted;
  // the editor's own keys still come: Ctrl+S asks where to save the new script
  std::string asked;
  User user("另存为", [&](const std::string& xid) {
    asked = xid;
    Server()->Run("xdotool key --window " + xid + " Escape");
  });
  RunPumping("xdotool key ctrl+s");
  user.Done();
  EXPECT_FALSE(asked.empty()) << "Ctrl+S asked nothing after the grid's clicks";
}

}  // namespace
