// The script editor's Open on a private X server: the desktop's file chooser
// typed into by xdotool opens the script in the editor.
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
  const std::string path = Native("My scripts/门 door.qnf");
  ASSERT_EQ(1, script.SaveFile(CString(ZkFromUtf8(path).c_str()), 0));

  CFrameScript::CreateFrame(frame, NULL);
  ASSERT_NE(frame, nullptr);
  frame->ShowWindow(SW_SHOW);
  PumpFor(100);
  EXPECT_EQ(ViewText(frame->GetViewScript()).find(L"int typed"), std::wstring::npos);
  // the editor's own Open, as the menu gives it; the chooser takes the typed path
  std::string typing = "the chooser did not show";
  User user("打开", [&](const std::string& xid) { typing = TypePath(xid, path); });
  ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameScript::ID_SCRIPT_OPEN));
  user.Done();
  PumpFor(100);
  EXPECT_EQ(ViewText(frame->GetViewScript()), L"int typed = 42;\r// 中文 note") << typing;
  CString title;
  frame->GetWindowText(title);
  EXPECT_NE(std::wstring((LPCTSTR)title).find(L"门 door"), std::wstring::npos) << ZkToUtf8((LPCTSTR)title);
}

}  // namespace
