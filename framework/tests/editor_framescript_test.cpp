// The script editor frame: tabs and panes kept in step with the script, the
// modified state, deleting an action, the close question and the keys.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <wndzk.h>
#include <zkwin.h>

#include <memory>
#include <string>
#include <vector>

#include "CCrystalTextBuffer.h"
#include "EditorResources.h"
#include "FrameGlobeInfo.h"
#include "FrameScript.h"
#include "ViewScript.h"
#include "ViewVariable.h"
#include "editor_params_util.h"
#include "scoped_env.h"
#include "script_frame_test_util.h"

namespace editor_framescript_test {

class FrameScriptTest : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    PreludeTree::SetUp();
    for (const char* d : {"reg", "run", "tmp"}) Native(std::string(d) + "/x");
    env.emplace_back(new ZkScopedEnv("ZK_REGISTRY_DIR", root_ + "/reg"));
    env.emplace_back(new ZkScopedEnv("XDG_RUNTIME_DIR", root_ + "/run"));
    env.emplace_back(new ZkScopedEnv("TMPDIR", root_ + "/tmp"));
    frame = new CFrameScript;
    CEditorResourceScope use;
    ASSERT_TRUE(frame->LoadFrame(CFrameScript::IDR_FRAME, WS_OVERLAPPEDWINDOW, NULL, NULL));
    frame->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    ZkResetInput();
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    ZkPumpMessages();
    env.clear();
    PreludeTree::TearDown();
  }
  static JAction Act(const wchar_t* name, int kind, std::initializer_list<const wchar_t*> code = {}) {
    JAction a;
    a.m_sName = name;
    a.m_nKind = kind;
    for (const wchar_t* line : code) a.m_aCode.Add(line);
    return a;
  }
  void Fill(const JScript& script) {
    frame->m_script = script;
    frame->UpdateViewFromData(frame->m_script, 1);
  }
  std::vector<CString> Titles() {
    std::vector<CString> t;
    for (int i = 0; i < frame->GetTabCount(); i++) t.push_back(frame->GetTabCtrl().GetItemText(i));
    return t;
  }
  CViewScript* View() { return frame->GetViewScript(); }
  std::vector<std::unique_ptr<ZkScopedEnv>> env;
  CFrameScript* frame = nullptr;
};

TEST_F(FrameScriptTest, NoActionsShowOneEmptyTabReadBackUnchanged) {
  Fill(JScript());
  ASSERT_EQ(1, frame->GetTabCount());
  EXPECT_EQ(CString(L"空"), Titles()[0]);
  EXPECT_EQ(CString(L"\r\n"), View()->GetString());  // one empty line
  JScript back;
  frame->UpdateDataFromView(back, 1);
  EXPECT_EQ(0, back.m_aAction.GetSize());
  // Emptying a filled frame keeps its last tab, titled "空" and empty.
  JScript two;
  two.m_aAction.Add(Act(L"甲", 0, {L"int a;"}));
  two.m_aAction.Add(Act(L"乙", 1, {L"int b;"}));
  Fill(two);
  Fill(JScript());
  ASSERT_EQ(1, frame->GetTabCount());
  EXPECT_EQ(CString(L"空"), Titles()[0]);
  EXPECT_EQ(CString(L"\r\n"), View()->GetString());  // one empty line
}

TEST_F(FrameScriptTest, FewerActionsRemoveTheLastTabsAndRetitleTheRest) {
  JScript five;
  for (const wchar_t* n : {L"a", L"b", L"c", L"d", L"e"}) five.m_aAction.Add(Act(n, 0, {n}));
  Fill(five);
  ASSERT_EQ(5, frame->GetTabCount());
  std::vector<CViewScript*> views;
  for (int i = 0; i < 3; i++) {
    frame->SetCurView(i);
    views.push_back(View());
  }
  JScript three;
  for (const wchar_t* n : {L"x", L"y", L"z"}) three.m_aAction.Add(Act(n, 0, {L"// new"}));
  three.m_nCurAct = 1;
  Fill(three);
  EXPECT_EQ((std::vector<CString>{L"x", L"y", L"z"}), Titles());
  EXPECT_EQ(1, frame->GetCurView());
  for (int i = 0; i < 3; i++) {
    frame->SetCurView(i);
    EXPECT_EQ(views[i], View()) << i;  // the first tabs are kept, not made anew
    CStringArray lines;
    View()->GetScript(lines);
    ASSERT_EQ(1, lines.GetSize());
    EXPECT_EQ(CString(L"// new"), lines[0]);
  }
}

TEST_F(FrameScriptTest, PublicFunctionTabLeavesCurrentActionAndModifiedState) {
  JScript s;
  s.m_aAction.Add(Act(L"绘制", 0, {L"int a;"}));
  s.m_aAction.Add(Act(L"公共", 4, {L"int f() { return 1; }"}));
  s.m_nCurAct = 0;
  Fill(s);
  frame->SetModified(0);
  frame->SetCurView(1);
  frame->UpdateDataFromView(frame->m_script, 1);
  EXPECT_EQ(0, frame->m_script.m_nCurAct);
  EXPECT_EQ(0, frame->m_bModified);
  // Another ordinary tab moves the current action and marks the script.
  JScript t = s;
  t.m_aAction[1].m_nKind = 0;
  Fill(t);
  frame->SetModified(0);
  frame->SetCurView(1);
  frame->UpdateDataFromView(frame->m_script, 1);
  EXPECT_EQ(1, frame->m_script.m_nCurAct);
  EXPECT_EQ(1, frame->m_bModified);
}

TEST_F(FrameScriptTest, ReadBackStoresTheOriginalValuesSetAndMarksOnlyRealEdits) {
  JScript s;
  s.m_aVariable.Add(frametest::PreludeTree::Number(L"n", 10));
  s.m_aAction.Add(Act(L"绘制", 0, {L"int a;"}));
  s.m_nCurAct = 0;
  Fill(s);
  frame->SetModified(0);
  frame->UpdateDataFromView(frame->m_script, 1);
  EXPECT_EQ(0, frame->m_bModified);
  CStringArray names;
  frame->m_script.m_aVariable.GetDefaultValue(names, 2);
  ASSERT_EQ(1, names.GetSize());
  EXPECT_EQ(CString(L"{原程序初始设定值}"), names[0]);
  // A typed line marks the script.
  View()->SetFocus();
  ZkTypeText(L"x");
  ZkPumpMessages();
  frame->UpdateDataFromView(frame->m_script, 1);
  EXPECT_EQ(1, frame->m_bModified);
  EXPECT_NE(CString(L"int a;"), frame->m_script.m_aAction[0].m_aCode[0]);
}

TEST_F(FrameScriptTest, DeleteAskedFirstThenRemovesTheCurrentAction) {
  JScript s;
  for (const wchar_t* n : {L"a", L"b", L"c"}) s.m_aAction.Add(Act(n, 0, {n}));
  s.m_nCurAct = 1;
  Fill(s);
  frame->SetModified(0);
  ZkScriptedAnswers answers;
  answers.push(IDNO);
  answers.push(IDYES);
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_ACTIONDEL);
  EXPECT_EQ(3, frame->m_script.m_aAction.GetSize());
  EXPECT_EQ(0, frame->m_bModified);
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_ACTIONDEL);
  ASSERT_EQ(2, frame->m_script.m_aAction.GetSize());
  EXPECT_EQ((std::vector<CString>{L"a", L"c"}), Titles());
  EXPECT_EQ(1, frame->m_bModified);
  ASSERT_GE(answers.shown().size(), 1u);
  EXPECT_EQ(std::wstring(L"确定删除当前动作吗？"), answers.shown()[0].text);
}

TEST_F(FrameScriptTest, CloseQuestionCancelKeepsNoClosesYesWithoutSaveKeeps) {
  JScript s;
  s.m_aAction.Add(Act(L"绘制", 0, {L"int a;"}));
  Fill(s);
  frame->SetModified(1);
  ZkScriptedAnswers answers;
  answers.push(IDCANCEL);
  frame->SendMessage(WM_CLOSE);
  ASSERT_TRUE(frame->GetSafeHwnd() != NULL);
  // Yes with a save that did not happen keeps the frame and its edits.
  answers.push(IDYES);
  frame->SendMessage(WM_CLOSE);
  ASSERT_TRUE(frame->GetSafeHwnd() != NULL);
  EXPECT_EQ(1, frame->m_bModified);
  answers.push(IDNO);
  const HWND hwnd = frame->GetSafeHwnd();
  frame->SendMessage(WM_CLOSE);
  ZkPumpMessages();
  EXPECT_FALSE(IsWindow(hwnd));
  frame = nullptr;
  ASSERT_EQ(3u, answers.shown().size());
  EXPECT_EQ(std::wstring(L"脚本已修改，是否保存?"), answers.shown()[0].text);
  EXPECT_EQ(std::wstring(L"Zarnek软件"), answers.shown()[0].caption);
}

TEST_F(FrameScriptTest, BookmarkKeysAndMenuEntries) {
  JScript s;
  s.m_aAction.Add(Act(L"绘制", 0, {L"l0;", L"l1;", L"l2;", L"l3;", L"l4;"}));
  Fill(s);
  CViewScript* view = View();
  CCrystalTextBuffer* buf = view->LocateTextBuffer();
  auto key = [&](UINT vk, UINT mods) {
    view->SetFocus();
    ZkPressKey(vk, mods);
    ZkPumpMessages();
  };
  view->SetCursorPos(CPoint(0, 1));
  key(VK_F2, MK_CONTROL);  // toggles on line 1, stays there
  EXPECT_TRUE(buf->GetLineFlags(1) & LF_BOOKMARKS);
  EXPECT_EQ(1, view->GetCursorPos().y);
  view->SetCursorPos(CPoint(0, 3));
  key(VK_F2, MK_CONTROL);
  EXPECT_TRUE(buf->GetLineFlags(3) & LF_BOOKMARKS);
  EXPECT_EQ(3, view->GetCursorPos().y);
  key(VK_F2, MK_SHIFT);  // previous only
  EXPECT_EQ(1, view->GetCursorPos().y);
  key(VK_F2, 0);  // next
  EXPECT_EQ(3, view->GetCursorPos().y);
  view->SetCursorPos(CPoint(0, 0));
  ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameScript::ID_EDIT_NEXTBOOKMARK));
  EXPECT_EQ(1, view->GetCursorPos().y);
  ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameScript::ID_EDIT_PREVBOOKMARK));
  EXPECT_EQ(3, view->GetCursorPos().y);  // wraps round
  key(VK_F2, MK_CONTROL | MK_SHIFT);
  EXPECT_FALSE(buf->GetLineFlags(1) & LF_BOOKMARKS);
  EXPECT_FALSE(buf->GetLineFlags(3) & LF_BOOKMARKS);
}

TEST_F(FrameScriptTest, ExitClosesAsTheCloseBoxDoes) {
  const HWND hwnd = frame->GetSafeHwnd();
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_EXIT);
  ZkPumpMessages();
  EXPECT_FALSE(IsWindow(hwnd));
  frame = nullptr;
}

}  // namespace editor_framescript_test
