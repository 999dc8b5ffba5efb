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
#include "DataFile.h"
#include "FrameGlobeInfo.h"
#include "FrameParam.h"
#include "DlgScriptParam.h"
#include "RunJImage.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "FrameScript.h"
#include "ViewScript.h"
#include "ViewVariable.h"
#include "editor_params_util.h"
#include "scoped_env.h"
#include "script_frame_test_util.h"

namespace editor_framescript_test {

// SetUp leaves a live editor in `frame`, so every test in this fixture begins with an open window
// holding a new script. The frame object belongs to the framework and goes with its window; a test
// that closes it must not use the old pointer afterwards.
class FrameScriptTest : public frametest::PreludeTree {
 protected:
  // The user folders are switched before the frame is created, because creation already reads the
  // settings file: the window placement and the recent files come from there. The ASSERT stops a
  // test whose frame could not be made before its body uses the pointer.
  void SetUp() override {
    PreludeTree::SetUp();
    UsePrivateUserFolders();
    CFrameScript::CreateFrame(frame, NULL);
    ASSERT_TRUE(frame != nullptr);
  }
  CString W(const std::string& rel) { return CString(Native(rel).c_str()); }
  // Saves a copy, since the script is const and writing a script advances its save counter. A
  // failure is an EXPECT because gtest allows ASSERT only in functions that return void; the path
  // is returned either way.
  CString Save(const JScript& script, const std::string& rel) {
    JScript copy = script;
    const CString path = W(rel);
    EXPECT_EQ(1, copy.SaveFile(path, 0));
    return path;
  }
  std::wstring Title() {
    CString t;
    frame->GetWindowText(t);
    return t.GetString();
  }
  static std::wstring S(const CString& c) { return c.GetString(); }
  CDataFile Sett() { return CDataFile(FrameGlobeInfo()->GetSettFile()); }
  // Reads the captions in menu order, newest first. Without a menu the result is empty; an editor
  // with no recent files gives one entry, "无", instead.
  std::vector<CString> RecentEntries() {
    std::vector<CString> out;
    CMenu* recent = frame->GetRecentMenu();
    for (int i = 0; recent && i < (int)recent->GetMenuItemCount(); i++) {
      CString text;
      recent->GetMenuString(i, text, MF_BYPOSITION);
      out.push_back(text);
    }
    return out;
  }
  // Two one-line actions with different names, kinds (0 and 3) and code, so an exchange or a loss
  // of any of these shows when the script is read back.
  static JScript Two() {
    JScript s;
    s.m_aAction.Add(Act(L"甲", 0, {L"int a = 1;"}));
    s.m_aAction.Add(Act(L"乙", 3, {L"int b = 2;"}));
    s.m_nCurAct = 0;
    return s;
  }
  // The window is destroyed directly, not sent WM_CLOSE, so a modified script raises no save
  // question here. The test for a null pointer covers tests that have already closed the frame,
  // and the messages left over are handled before the base class clears up.
  void TearDown() override {
    ZkResetInput();
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    ZkPumpMessages();
    PreludeTree::TearDown();
  }
  // Without the last argument the action has no code lines at all, which is not the same as one
  // empty line.
  static JAction Act(const wchar_t* name, int kind, std::initializer_list<const wchar_t*> code = {}) {
    JAction a;
    a.m_sName = name;
    a.m_nKind = kind;
    for (const wchar_t* line : code) a.m_aCode.Add(line);
    return a;
  }
  // Assigns the script and refreshes the panes without SetFilePath or SetEditScript, so a modified
  // script raises no question. The helper does not clear the modified state itself; tests that
  // look at it call SetModified(0) afterwards.
  void Fill(const JScript& script) {
    frame->m_script = script;
    frame->UpdateViewFromData(frame->m_script, 1);
  }
  // Taken from the tab control and not from the script, so a comparison shows whether the strip
  // was really brought up to date.
  std::vector<CString> Titles() {
    std::vector<CString> t;
    for (int i = 0; i < frame->GetTabCount(); i++) t.push_back(frame->GetTabCtrl().GetItemText(i));
    return t;
  }
  // The pane of the tab in front at the moment of the call. Ask again after SetCurView: a pointer
  // kept from before still means the earlier tab's pane.
  CViewScript* View() { return frame->GetViewScript(); }
  // CreateFrame takes this pointer by reference: null makes a new frame, a live one is restored.
  // Destroying the window sets it back to null.
  CFrameScript* frame = nullptr;
};

TEST_F(FrameScriptTest, NoActionsShowOneEmptyTabReadBackUnchanged) {
  Fill(JScript());
  ASSERT_EQ(1, frame->GetTabCount());
  EXPECT_EQ(CString(L"空"), Titles()[0]);
  EXPECT_EQ(CString(L"\r\n"), View()->GetString());  // one empty line
  JScript back;
  // The lone tab is a placeholder. Reading it back must not turn it into an action, or opening and
  // saving an empty script would add one.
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
  // Each action's code is its own name, so a pane that kept its old text would be noticed after
  // the second fill.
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
  // The loop above left tab 2 in front, so finding tab 1 there after the refill shows that the
  // frame follows m_nCurAct and does not merely keep its old selection.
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

// An action of kind 4 can be shown and edited but does not become the current action. With tab 1
// in front, the read-back leaves m_nCurAct at 0 and the script unmodified.
TEST_F(FrameScriptTest, PublicFunctionTabLeavesCurrentActionAndModifiedState) {
  JScript s;
  s.m_aAction.Add(Act(L"绘制", 0, {L"int a;"}));
  s.m_aAction.Add(Act(L"公共", 4, {L"int f() { return 1; }"}));
  s.m_nCurAct = 0;
  Fill(s);
  // Cleared after the fill, so a mark found later can come only from changing the tab or reading
  // back.
  frame->SetModified(0);
  frame->SetCurView(1);
  frame->UpdateDataFromView(frame->m_script, 1);
  EXPECT_EQ(0, frame->m_script.m_nCurAct);
  EXPECT_EQ(0, frame->m_bModified);
  // Another ordinary tab moves the current action and marks the script.
  JScript t = s;
  // Only the kind differs from the first script, so the kind alone explains why the same steps now
  // move m_nCurAct from 0 to 1 and set the modified state.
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
  // This read-back changes the script by itself: it stores a set of default values for the
  // variable n. That addition must not count as an edit, or every script with variables would ask
  // to be saved after merely being looked at.
  frame->UpdateDataFromView(frame->m_script, 1);
  EXPECT_EQ(0, frame->m_bModified);
  CStringArray names;
  frame->m_script.m_aVariable.GetDefaultValue(names, 2);
  ASSERT_EQ(1, names.GetSize());
  EXPECT_EQ(CString(L"{原程序初始设定值}"), names[0]);
  // A typed line marks the script.
  View()->SetFocus();
  // Keys go to the window with the focus, hence the SetFocus before, and the pump lets the pane
  // handle them before its text is read. The modified state is checked after the read-back, which
  // compares the pane with the script.
  ZkTypeText(L"x");
  ZkPumpMessages();
  frame->UpdateDataFromView(frame->m_script, 1);
  EXPECT_EQ(1, frame->m_bModified);
  // The check is that the line changed, whatever the place where the x went in.
  EXPECT_NE(CString(L"int a;"), frame->m_script.m_aAction[0].m_aCode[0]);
}

TEST_F(FrameScriptTest, DeleteAskedFirstThenRemovesTheCurrentAction) {
  JScript s;
  for (const wchar_t* n : {L"a", L"b", L"c"}) s.m_aAction.Add(Act(n, 0, {n}));
  s.m_nCurAct = 1;
  Fill(s);
  frame->SetModified(0);
  // The answers are queued before the commands because SendMessage does not return until the
  // handler, with its message box, is done. They are used in order: No for the first delete, Yes
  // for the second.
  ZkScriptedAnswers answers;
  answers.push(IDNO);
  answers.push(IDYES);
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_ACTIONDEL);
  EXPECT_EQ(3, frame->m_script.m_aAction.GetSize());
  EXPECT_EQ(0, frame->m_bModified);
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_ACTIONDEL);
  ASSERT_EQ(2, frame->m_script.m_aAction.GetSize());
  // m_nCurAct is 1, so "b" goes and its neighbours keep their order. After the No above, all three
  // actions were still there and the script was unmarked.
  EXPECT_EQ((std::vector<CString>{L"a", L"c"}), Titles());
  EXPECT_EQ(1, frame->m_bModified);
  ASSERT_GE(answers.shown().size(), 1u);
  EXPECT_EQ(std::wstring(L"确定删除当前动作吗？"), answers.shown()[0].text);
}

// Of the three answers, only No closes a modified editor here: Cancel keeps it, and so does Yes
// when nothing gets saved. The script has no file yet, so Yes must first ask for a path.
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
  // The plain handle is kept because the frame object may not be touched once the window has
  // closed; IsWindow needs nothing but the handle.
  const HWND hwnd = frame->GetSafeHwnd();
  frame->SendMessage(WM_CLOSE);
  ZkPumpMessages();
  EXPECT_FALSE(IsWindow(hwnd));
  frame = nullptr;
  // Cancel shows one box, Yes shows the question and the chooser, No shows one: 1 + 2 + 1 = 4.
  ASSERT_EQ(4u, answers.shown().size());  // the second Yes asked for a path
  EXPECT_EQ(std::wstring(L"脚本已修改，是否保存?"), answers.shown()[0].text);
  EXPECT_EQ(std::wstring(L"Zarnek软件"), answers.shown()[0].caption);
}

TEST_F(FrameScriptTest, BookmarkKeysAndMenuEntries) {
  JScript s;
  s.m_aAction.Add(Act(L"绘制", 0, {L"l0;", L"l1;", L"l2;", L"l3;", L"l4;"}));
  Fill(s);
  CViewScript* view = View();
  CCrystalTextBuffer* buf = view->LocateTextBuffer();
  // Sends one key with its modifiers to the pane and lets it be handled, so the cursor can be read
  // right after. The focus is set at each press because the keys go to whichever window has it.
  auto key = [&](UINT vk, UINT mods) {
    view->SetFocus();
    ZkPressKey(vk, mods);
    ZkPumpMessages();
  };
  // The point is column, then line, both counted from 0, so this is the start of the second line.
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
  // Clears both bookmarks in one press, wherever the cursor is.
  key(VK_F2, MK_CONTROL | MK_SHIFT);
  EXPECT_FALSE(buf->GetLineFlags(1) & LF_BOOKMARKS);
  EXPECT_FALSE(buf->GetLineFlags(3) & LF_BOOKMARKS);
}

// The new script is unmodified, so the exit command raises no question and no scripted answer is
// needed. The handle is taken first, as the frame is gone by the time of the check.
TEST_F(FrameScriptTest, ExitClosesAsTheCloseBoxDoes) {
  const HWND hwnd = frame->GetSafeHwnd();
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_EXIT);
  ZkPumpMessages();
  EXPECT_FALSE(IsWindow(hwnd));
  frame = nullptr;
}

TEST_F(FrameScriptTest, CreatedFrameStartsNewAndASecondCreateRestoresIt) {
  EXPECT_EQ(S(CFrameScript::GetCaption()), Title());
  EXPECT_EQ(1, frame->m_script.m_aAction.GetSize());
  EXPECT_EQ(0, frame->m_bModified);
  CFrameScript* same = frame;
  // The pointer is not null, so no second window is made and the same object comes back.
  CFrameScript::CreateFrame(frame, NULL);
  EXPECT_EQ(same, frame);
  // Outside the CAD program the CAD menu has no drawing-to-code entry.
  CMenu* cad = frame->m_wndMenuBar.GetMenu()->GetSubMenu(4);
  ASSERT_TRUE(cad);
  for (int i = 0; i < (int)cad->GetMenuItemCount(); i++) {
    EXPECT_NE((UINT)CFrameScript::ID_SCRIPT_CODEIMAGE, cad->GetMenuItemID(i));
    EXPECT_NE(0u, cad->GetMenuItemID(i)) << "separator " << i;
  }
  EXPECT_EQ((std::vector<CString>{L"无"}), RecentEntries());
  // The pointer goes with the window.
  frame->DestroyWindow();
  // Nothing in the test cleared the pointer: the frame did so while its window was destroyed. The
  // next CreateFrame relies on it, because a pointer that is not null means restore.
  EXPECT_EQ(nullptr, frame);
  // The placement saved as it went brings the next editor back visible.
  CFrameScript::CreateFrame(frame, NULL);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->IsWindowVisible());
}

TEST_F(FrameScriptTest, OpeningTheOpenFileDoesNothingAndSetEditScriptKeepsAnEmptyPath) {
  // Opening a file fills the tabs and puts the path in the title. The text typed next makes the
  // script differ from the file, so a second opening that did read the file would have to ask
  // about the edit first.
  const CString path = Save(Two(), "s/two.qnf");
  frame->SetFilePath(path);
  EXPECT_EQ(2, frame->GetTabCount());
  EXPECT_EQ(S(CFrameScript::GetCaption() + L" - " + path), Title());
  View()->SetFocus();
  ZkTypeText(L"x");
  ZkPumpMessages();
  ZkScriptedAnswers answers;
  frame->SetFilePath(path);  // already open: no question, no re-read
  EXPECT_TRUE(answers.shown().empty());
  JScript other;
  other.m_aAction.Add(Act(L"丙", 0, {L"int c;"}));
  // This answers the save question for the typed x: No drops the edit. SetEditScript then shows
  // the new script as unmodified, and since its path argument is empty, the path and title of the
  // earlier file stay.
  answers.push(IDNO);
  frame->SetEditScript(other, CString());
  EXPECT_EQ(path, frame->m_sFilePath);
  EXPECT_EQ(S(CFrameScript::GetCaption() + L" - " + path), Title());
  EXPECT_EQ((std::vector<CString>{L"丙"}), Titles());
  EXPECT_EQ(0, frame->m_bModified);
}

// The list of recent files is followed through its whole life: filled by seven saves, unchanged by
// a repeated one, stored in the settings file and read again by the next frame.
TEST_F(FrameScriptTest, SevenSavesKeepTheSixNewestAndTheTitleStaysAcrossTabs) {
  frame->SetEditScript(Two(), CString());
  ZkScriptedAnswers answers;
  std::vector<CString> paths;
  for (int i = 0; i < 7; i++) {
    paths.push_back(W("saved/s" + std::to_string(i) + ".qnf"));
    // Each save-as takes one answer from the queue: OK, with the path the chooser is to return.
    answers.push(IDOK, paths.back().GetString());
    ASSERT_EQ(1, frame->ScriptSaveAs()) << i;
  }
  EXPECT_EQ(paths[6], frame->m_sFilePath);
  // Going to the other tab and back must not replace the path in the title.
  frame->SetCurView(1);
  frame->SetCurView(0);
  EXPECT_EQ(S(CFrameScript::GetCaption() + L" - " + paths[6]), Title());
  // Saving again under the newest name does not repeat it.
  ASSERT_EQ(1, frame->ScriptSave());
  // Counted from the back, this takes s6 down to s1. The oldest, s0, is the one pushed out by the
  // seventh save.
  const std::vector<CString> newest(paths.rbegin(), paths.rbegin() + 6);
  EXPECT_EQ(newest, RecentEntries());
  frame->DestroyWindow();
  CStringArray stored;
  // Read after the frame is gone, so the list must have reached the file by then, in the same
  // order and with no seventh entry.
  Sett().GetData(L"FrameScript", L"RecentFile", stored);
  ASSERT_EQ(6, stored.GetSize());
  for (int i = 0; i < 6; i++) EXPECT_EQ(newest[i], stored[i]);
  // The next frame starts with them.
  CFrameScript::CreateFrame(frame, NULL);
  ASSERT_TRUE(frame);
  EXPECT_EQ(newest, RecentEntries());
}

// The desktop's chooser shows the proposed name as typed: a new script's
// first save proposes a name of its own, a saved one its file's name.
TEST_F(FrameScriptTest, SaveAsProposesTheScriptsNameOrANewScriptsName) {
  // An empty path makes this a script without a file, so ScriptSave below has to ask for one as
  // ScriptSaveAs does. It returns 0 when the chooser is cancelled.
  frame->SetEditScript(Two(), CString());
  ZkScriptedAnswers answers;
  answers.push(IDCANCEL);
  EXPECT_EQ(0, frame->ScriptSave());
  ASSERT_EQ(1u, answers.shown().size());
  EXPECT_EQ(L"save", answers.shown()[0].fields.at(L"mode"));
  EXPECT_EQ(L"新脚本.qnf", answers.shown()[0].fields.at(L"file"));
  const CString inFolder = W("named/x.qnf");  // makes the folder
  // Cuts off the 5 characters of "x.qnf" and puts another file name into the folder just made.
  const CString path = inFolder.Left(inFolder.GetLength() - 5) + L"楼梯.qnf";
  // Clearing also empties the list of what was shown, so index 0 below means the next chooser
  // again.
  answers.clear();
  answers.push(IDOK, path.GetString());
  ASSERT_EQ(1, frame->ScriptSaveAs());
  EXPECT_EQ(L"新脚本.qnf", answers.shown()[0].fields.at(L"file"));
  answers.clear();
  answers.push(IDCANCEL);
  // Cancelling leaves the path as it was. The proposal is now the file name alone, without its
  // folder.
  EXPECT_EQ(0, frame->ScriptSaveAs());
  ASSERT_EQ(1u, answers.shown().size());
  EXPECT_EQ(L"楼梯.qnf", answers.shown()[0].fields.at(L"file"));
  EXPECT_EQ(path, frame->m_sFilePath);
}

TEST_F(FrameScriptTest, FailedSaveIsReportedAndKeepsTheFrameModified) {
  frame->SetEditScript(Two(), CString());
  // The file's folder does not exist, so the chooser returns a path that cannot be written.
  const CString bad = W("nowhere") + L"/missing/dir/x.qnf";
  ZkScriptedAnswers answers;
  answers.push(IDOK, bad.GetString());
  EXPECT_EQ(0, frame->ScriptSaveAs());
  // The first box is the chooser and the second the report, which must name the path that failed.
  // The path is not taken over, so a later save asks again.
  ASSERT_EQ(2u, answers.shown().size());
  EXPECT_NE(std::wstring::npos, answers.shown()[1].text.find(bad.GetString()));
  EXPECT_EQ(1, frame->m_bModified);
  EXPECT_TRUE(frame->m_sFilePath.IsEmpty());
  // Yes at the close question with a save that fails keeps the frame.
  answers.clear();
  // Two answers this time: Yes to the question and OK with the bad path to the chooser. Closing
  // must depend on the save having worked and not on the Yes, or the edits would be lost.
  answers.push(IDYES);
  answers.push(IDOK, bad.GetString());
  frame->SendMessage(WM_CLOSE);
  ASSERT_TRUE(frame && frame->GetSafeHwnd());
  EXPECT_EQ(1, frame->m_bModified);
  // A cancelled save-as keeps it too.
  answers.clear();
  answers.push(IDYES);
  answers.push(IDCANCEL);
  frame->SendMessage(WM_CLOSE);
  ASSERT_TRUE(frame && frame->GetSafeHwnd());
}

// The list is newest first, so after opening a and then b, entry 0 is b and entry 1 is a. Choosing
// a after its file was deleted drops that entry, while b stays open.
TEST_F(FrameScriptTest, DeletedRecentEntryIsRemovedWhenChosen) {
  const CString a = Save(Two(), "r/a.qnf");
  const CString b = Save(Two(), "r/b.qnf");
  frame->SetFilePath(a);
  frame->SetFilePath(b);
  EXPECT_EQ((std::vector<CString>{b, a}), RecentEntries());
  remove(Native("r/a.qnf").c_str());
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_RECENT0 + 1);
  EXPECT_EQ((std::vector<CString>{b}), RecentEntries());
  EXPECT_EQ(b, frame->m_sFilePath);
}

TEST_F(FrameScriptTest, CompileWritesAPackedCopyAndLeavesTheRestAlone) {
  const CString path = Save(Two(), "c/plain.qnf");
  frame->SetFilePath(path);
  View()->SetFocus();
  // The return ends the typed text, so "// x" becomes a line of its own above the old first line.
  // It is not saved to plain.qnf.
  ZkTypeText(L"// x\r");
  ZkPumpMessages();
  frame->UpdateDataFromView(frame->m_script, 1);
  ASSERT_EQ(1, frame->m_bModified);
  const CString packed = W("c/out/packed.qnf");
  ZkScriptedAnswers answers;
  answers.push(IDOK, packed.GetString());
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_COMPILE);
  // The target of the compile is remembered in m_sReserve1. The frame's own path and modified
  // state must stay, because the source file still lacks the typed line.
  EXPECT_EQ(packed, frame->m_script.m_sReserve1);
  EXPECT_EQ(path, frame->m_sFilePath);
  EXPECT_EQ(1, frame->m_bModified);
  JScript back;
  ASSERT_EQ(1, back.ReadFile(packed, 0));
  EXPECT_EQ(1, back.m_bPacked);
  ASSERT_EQ(2, back.m_aAction.GetSize());
  // The packed copy is made from the script as edited, so it holds the line that plain.qnf lacks.
  EXPECT_EQ(CString(L"// x"), back.m_aAction[0].m_aCode[0]);
}

TEST_F(FrameScriptTest, TextFormRoundTripKeepsTheScript) {
  frame->SetEditScript(Two(), CString());
  // Reads the panes back first, so that whatever the read-back adds by itself is already in
  // `before` and is not taken for a change made by the round trip.
  frame->UpdateDataFromView(frame->m_script, 1);
  JScript before = frame->m_script;
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_PRINT);
  // Bound to the frame's own script, which the command has replaced by the one read from the text.
  // The sizes are asserted before the loops index both scripts with the same numbers.
  JScript& after = frame->m_script;
  ASSERT_EQ(before.m_aAction.GetSize(), after.m_aAction.GetSize());
  for (int i = 0; i < before.m_aAction.GetSize(); i++) {
    EXPECT_EQ(S(before.m_aAction[i].m_sName), S(after.m_aAction[i].m_sName));
    EXPECT_EQ(before.m_aAction[i].m_nKind, after.m_aAction[i].m_nKind);
    ASSERT_EQ(before.m_aAction[i].m_aCode.GetSize(), after.m_aAction[i].m_aCode.GetSize());
    for (int j = 0; j < before.m_aAction[i].m_aCode.GetSize(); j++)
      EXPECT_EQ(S(before.m_aAction[i].m_aCode[j]), S(after.m_aAction[i].m_aCode[j]));
  }
  EXPECT_TRUE(before.m_aVariable == after.m_aVariable);
  EXPECT_EQ(before.m_nCurAct, after.m_nCurAct);
  EXPECT_EQ((std::vector<CString>{L"甲", L"乙"}), Titles());
}

// The archive of everything a script stores, before and after the text-form
// round trip: equal but for the save counters, which every write advances,
// and the sizes the table reader gives the default-value table (built in
// memory without row heights and column widths). A second round trip then
// changes nothing at all.
TEST_F(FrameScriptTest, TextFormRoundTripGivesEqualArchiveBytes) {
  // Values are put into as many parts of the script as possible, so a part lost on the way through
  // the text changes the archive. A new kind of stored data needs a value here to be covered.
  JScript s = Two();
  s.m_aAction[1].m_nKind = 4;
  s.m_aAction[0].m_sFilePath = L"/out/图.dwg";
  s.m_aAction[0].m_bMessage = 1;
  s.m_aAction[0].m_sMessage = L"完成";
  JVariable n = frametest::PreludeTree::Number(L"n", 2.5);
  n.m_sCaption = L"长度";
  n.m_sUnit = L"mm";
  s.m_aVariable.Add(n);
  // A group variable: its text "1,2" lists the values of its members, a = 1 and b = 2, in their
  // order.
  JVariable group = frametest::PreludeTree::Text(L"g", L"1,2");
  group.m_nType = 2;
  JVariableArray members;
  members.Add(frametest::PreludeTree::Number(L"a", 1));
  members.Add(frametest::PreludeTree::Number(L"b", 2));
  group.SetVarArray(members);
  s.m_aVariable.Add(group);
  s.m_aVariable.AddDefaultValueByName(L"甲组");
  JFont font;
  font.m_sDesc = L"标注";
  font.m_dHeight = 3.5;
  s.m_aFont.Add(font);
  JLayer layer;
  layer.m_sDesc = L"轮廓";
  layer.m_sName = L"OUTLINE";
  layer.m_nColor = 3;
  s.m_aLayer.Add(layer);
  s.m_aString.Add(L"附加");
  s.m_bAutoPreview = 1;
  s.m_sReserve1 = L"/compile/x.qnf";
  s.m_cPreview.m_aImage.Add(new JLine(JPoint3d(0, 0, 0), JPoint3d(3, 4, 0), L"0"));
  // The call record holds a whole script of its own, with its own save counter.
  CallJScript call;
  call.m_sPath = L"/called.qnf";
  call.m_bFailed = 1;
  call.m_cScript = Two();
  s.m_aRunCall.Add(call);
  s.m_nCurAct = 0;
  frame->SetEditScript(s, CString());
  frame->SetCurView(0);
  frame->UpdateDataFromView(frame->m_script, 1);
  JScript before = frame->m_script;
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_PRINT);
  JScript after = frame->m_script;
  // One round trip is one write, so the counter goes up by one. It wraps at 32000: 31999 is
  // followed by 0.
  EXPECT_EQ((before.m_nSaveCount + 1) % 32000, after.m_nSaveCount);
  // Every write advances the counters, the scripts' inside call records too.
  auto archive = [](JScript script, int count) {
    script.m_nSaveCount = count;
    for (INT_PTR i = 0; i < script.m_aRunCall.GetSize(); i++) script.m_aRunCall[i].m_cScript.m_nSaveCount = count;
    CString text;
    script.SaveString(text);
    return text;
  };
  const CTableParam& sets = after.m_aVariable.m_cDefault;
  EXPECT_EQ(0, before.m_aVariable.m_cDefault.arRowHeight.GetSize());
  EXPECT_EQ(sets.nRow, sets.arRowHeight.GetSize());
  EXPECT_EQ(sets.nCol, sets.arColWidth.GetSize());
  // Removes the row heights and column widths from a copy, leaving nothing that may differ from
  // `before`. `after` keeps them for the second comparison, where both sides have been through the
  // reader and need no such adjustment.
  JScript sized = after;
  sized.m_aVariable.m_cDefault.arRowHeight.RemoveAll();
  sized.m_aVariable.m_cDefault.arColWidth.RemoveAll();
  EXPECT_TRUE(archive(before, 7) == archive(sized, 7));
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_PRINT);
  EXPECT_TRUE(archive(after, 7) == archive(frame->m_script, 7));
  EXPECT_EQ((std::vector<CString>{L"甲", L"乙"}), Titles());
}

class FrameScriptCrashTest : public FrameScriptTest {
 protected:
  // Acts out a start after a crash. The order matters: the old frame is destroyed first, since it
  // writes settings as it goes, and the crash copy and path are planted afterwards. The answers
  // must be queued before CreateFrame, which asks its questions while it runs.
  void Restart(std::initializer_list<int> answers_given, ZkScriptedAnswers& answers) {
    frame->DestroyWindow();
    Save(Two(), "crash/x");  // makes the folder
    JScript crashed = Two();
    // Differs from the usual code of Two(), so the text in the pane shows that the crash copy was
    // the source.
    crashed.m_aAction[0].m_aCode[0] = L"int crashed;";
    EXPECT_EQ(1, crashed.SaveFile(STDGlobeInfo()->GetLocaPath() + L"AutoSaveScript.qnf", 0));
    CDataFile sett = Sett();
    sett.SetData(L"FrameScript", L"m_sFilePath", CString(L"/was/here.qnf"));
    for (int id : answers_given) answers.push(id);
    CFrameScript::CreateFrame(frame, NULL);
  }
};

TEST_F(FrameScriptCrashTest, RecoveryAnsweredYesThenKeep) {
  ZkScriptedAnswers answers;
  // The first answer opens the crash copy, the second refuses to delete it. The two questions do
  // not depend on each other.
  Restart({IDYES, IDNO}, answers);
  ASSERT_TRUE(frame);
  ASSERT_EQ(2u, answers.shown().size());
  EXPECT_EQ(std::wstring(L"系统发现异常退出保存的文件，是否打开？"), answers.shown()[0].text);
  EXPECT_EQ(std::wstring(L"是否删除异常退出保存的文件？"), answers.shown()[1].text);
  // The recovered script takes the path from the settings, though no such file exists, and counts
  // as modified because its content was not saved there.
  EXPECT_EQ(CString(L"/was/here.qnf"), frame->m_sFilePath);
  EXPECT_EQ(1, frame->m_bModified);
  EXPECT_EQ(CString(L"int crashed;\r\n"), View()->GetString());
  EXPECT_TRUE(CStringOpr::FindFile(STDGlobeInfo()->GetLocaPath() + L"AutoSaveScript.qnf"));
}

TEST_F(FrameScriptCrashTest, RecoveryAnsweredNoThenDelete) {
  ZkScriptedAnswers answers;
  // Refusing the copy gives an ordinary new script: one action, no path, unmodified. The path left
  // in the settings is not used.
  Restart({IDNO, IDYES}, answers);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->m_sFilePath.IsEmpty());
  EXPECT_EQ(0, frame->m_bModified);
  EXPECT_EQ(1, frame->m_script.m_aAction.GetSize());
  EXPECT_FALSE(CStringOpr::FindFile(STDGlobeInfo()->GetLocaPath() + L"AutoSaveScript.qnf"));
}

TEST_F(FrameScriptTest, NamedFunctionAndParameterFrameOpenNewEditorsOnTheFile) {
  const CString path = Save(Two(), "q/open.qnf");
  CRunJImage::init();
  STDGlobeInfo()->RunFunction(L"QN_OpenFrameScript", path, L"", L"", L"", L"", L"");
  // The function is called by name and its result is not used, so the new editor is found as the
  // active window. The cast gives null if that window is of another class.
  CFrameScript* opened = DYNAMIC_DOWNCAST(CFrameScript, CWnd::GetActiveWindow());
  ASSERT_TRUE(opened);
  EXPECT_NE(frame, opened);
  EXPECT_EQ(path, opened->m_sFilePath);
  // TearDown knows only `frame`, so the second editor has to be closed here.
  opened->DestroyWindow();
  ZkPumpMessages();
}

}  // namespace editor_framescript_test
