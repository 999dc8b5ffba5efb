// The script editor frame's runs and tools through the real interpreter,
// driven by keys and scripted answers: previews with their result and error
// line, failed calls, refused nested runs, watches and their marks, the
// drawing run's hook, the file a call names, help, the parameter frame, the
// product page, default values, external files, and action new and edit.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <htmlhelp.h>
#include <shellapi.h>
#include <wndzk.h>
#include <zkwin.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CCrystalTextBuffer.h"
#include "DataFile.h"
#include "DlgScriptAct.h"
#include "DlgScriptDefVar.h"
#include "DlgScriptParam.h"
#include "FrameParam.h"
#include "RunJImage.h"
#include "FrameGlobeInfo.h"
#include "FrameScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"
#include "TabView.h"
#include "ViewDraw.h"
#include "ViewOutput.h"
#include "ViewScript.h"
#include "ViewTable.h"
#include "ViewWord.h"
#include "ViewVariable.h"
#include "ViewWatch.h"
#include "scoped_env.h"
#include "script_frame_test_util.h"
#include "layout_check.h"

namespace editor_framescript_runs_test {

// The named functions a test puts in place of the framework's; each keeps
// its parameters.
std::vector<std::vector<CString>> g_calls;
// Reads six parameters on each call however many the caller passed, and adds them as one row. So
// g_calls.size() is the number of calls and g_calls[k][i] is parameter i of call k; the F11 test
// expects the ones a caller leaves out to read as empty strings.
void Record() {
  std::vector<CString> params;
  for (int i = 0; i < 6; i++) params.push_back(STDGlobeInfo()->GetParameter(i));
  g_calls.push_back(params);
}

// Registers a function under a name for the object's lifetime. The destructor removes the entry by
// name and puts no earlier function back, so a test that goes on to use another handler under that
// name has to have it registered again.
class ScopedFunction {
 public:
  ScopedFunction(const wchar_t* name, ZKSTD_FUNCTION fn) : m_name(name) {
    STDGlobeInfo()->AddFunction(m_name, fn, 0);
  }
  ~ScopedFunction() { STDGlobeInfo()->DelFunction(m_name, 0); }

 private:
  CString m_name;
};

// Holds one script editor frame per test. A test usually opens a script, presses a key and reads
// the frame's panes, grids and tabs. The frame pointer can become null during a test, when the
// frame's window is destroyed, so it is read anew from the member and checked in TearDown.
class FrameScriptRuns : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    PreludeTree::SetUp();
    // Switched before the frame is created, so that the settings and the crash copy the frame
    // works with lie in the test's own folders from the start.
    UsePrivateUserFolders();
    // g_calls is a global and outlives the fixture; without this, rows recorded by one test would
    // be counted in the next.
    g_calls.clear();
    ZkResetInput();
    CFrameScript::CreateFrame(frame, NULL);
    ASSERT_TRUE(frame != nullptr);
  }
  void TearDown() override {
    ZkResetInput();
    // Two checks, since some tests end with the frame closed and the pointer null.
    if (frame && frame->GetSafeHwnd()) {
      // Many tests end with a changed script. The mark is cleared first so that no question about
      // saving is due when the window goes.
      frame->SetModified(0);
      frame->DestroyWindow();
    }
    // Messages still queued by the destroyed window are handled while the staged tree exists;
    // PreludeTree::TearDown comes last.
    ZkPumpMessages();
    PreludeTree::TearDown();
  }
  CString W(const std::string& rel) { return CString(Native(rel).c_str()); }
  // Builds one action. In these tests kind 0 draws, 1 fills the report, 2 fills the table and 3
  // only calculates. m_bDragEnd is set to 0 here; tests that start from WithCode and count images
  // set it themselves.
  static JAction Act(const wchar_t* name, int kind, std::initializer_list<const wchar_t*> code) {
    JAction a = Action(code);
    a.m_sName = name;
    a.m_nKind = kind;
    a.m_bDragEnd = 0;
    return a;
  }
  // Without a path the script counts as new and unnamed, which is what makes F4 ask for a file
  // name. With a path, the file itself need not exist; it still gives the folder against which
  // called files are resolved.
  void Open(const JScript& script, const CString& path = CString()) {
    frame->SetEditScript(script, path);
    ZkPumpMessages();
  }
  CViewScript* View() { return frame->GetViewScript(); }
  CCrystalTextBuffer* Buffer() { return View()->LocateTextBuffer(); }
  // A key pressed while the script view has the focus, as the user does.
  void Key(UINT vk, UINT mods = 0) {
    View()->SetFocus();
    ZkPressKey(vk, mods);
    // The key's messages are worked off before returning, so a test may read the outcome of a run
    // on the very next line.
    ZkPumpMessages();
  }
  CString Output() {
    CString text;
    frame->m_pViewOutput->GetWindowText(text);
    return text;
  }
  CString Pane1() { return frame->m_wndStatusBar.GetPaneText(1); }
  CViewDraw* Draw() { return DYNAMIC_DOWNCAST(CViewDraw, frame->m_pViewDraw); }
  // Collects the view's images in list order, which the watch test relies on to tell drawn lines
  // from marks. The pointers still belong to the view's list, so tests call this again after each
  // run instead of keeping an old result.
  std::vector<JImage*> Images() {
    std::vector<JImage*> out;
    CDrawObjList* list = Draw()->GetObjects();
    for (POSITION pos = list->GetHeadPosition(); pos;) out.push_back(list->GetNext(pos));
    return out;
  }
  // Gives the zero-based numbers of the lines that carry the error flag. Comparing the whole
  // vector also shows that no second line is flagged.
  std::vector<int> FlaggedLines() {
    std::vector<int> lines;
    for (int i = 0; i < Buffer()->GetLineCount(); i++)
      if (Buffer()->GetLineFlags(i) & CViewScript::LF_SCRIPT_ERROR) lines.push_back(i);
    return lines;
  }
  // The copy of the script kept on disk while a run is under way. Tests expect it to exist in the
  // middle of a run and to be gone after it.
  CString CrashFile() { return STDGlobeInfo()->GetLocaPath() + L"AutoSaveScript.qnf"; }
  CFrameScript* frame = nullptr;
};

// --- layout -----------------------------------------------------------------------------------

TEST_F(FrameScriptRuns, TheFramesPanesAndDialogsShowTheirTextsWholeAtEverySize) {
  Open(WithCode({L"line(point(0, 0), point(100, 50));"}));
  for (CSize size : {CSize(800, 600), CSize(1280, 800), CSize(1920, 1040)}) {
    frame->MoveWindow(0, 0, size.cx, size.cy);
    // The panes are laid out by messages, so these are handled before the window is measured.
    ZkPumpMessages();
    std::vector<std::wstring> faults = layout_check::CheckWindow(
        frame->m_hWnd, L"script editor at " + std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy));
    EXPECT_TRUE(faults.empty()) << layout_check::Joined(faults);
  }
}

// --- previews ---------------------------------------------------------------------------------

TEST_F(FrameScriptRuns, DrawingPreviewShowsSuccessAndItsImagesFittedForF5Only) {
  JScript s = WithCode({L"line(point(0, 0), point(100, 50));"});
  s.m_aAction[0].m_bDragEnd = 0;
  Open(s, W("p/one.qnf"));
  // Starts on another tab, so that finding tab 0 in front afterwards proves the run switched to
  // it.
  frame->m_pTabPreview->SetCurView(2);
  // Lies wholly outside the drawing: x runs from 1000 to 1100 and y from 1900 to 2000, while the
  // line stays within 0 to 100 by 0 to 50. A view that covers 0 to 100 after F5 must therefore
  // have been moved by the run.
  JRect away(1000, 2000, 1100, 1900);
  Draw()->SetImagesRect(away);
  Key(VK_F5);
  EXPECT_EQ(CString(L"编译成功！"), Output());
  ASSERT_EQ(1u, Images().size());
  EXPECT_EQ(0, frame->m_pTabPreview->GetCurViewIndex());
  const JRect fitted = Draw()->m_rectView;
  EXPECT_LE(fitted.left, 0.0);
  EXPECT_GE(fitted.right, 100.0);
  // After a run that ended well nothing may be left behind: no crash copy, no preview flag and no
  // owner of the running script.
  EXPECT_FALSE(CStringOpr::FindFile(CrashFile()));
  EXPECT_EQ(0, CFrameScript::s_bPreviewRunning);
  EXPECT_EQ(nullptr, RunningScript().m_pOwner);
  EXPECT_EQ(W("p/one.qnf"), CDataFile(FrameGlobeInfo()->GetSettFile()).GetData(L"FrameScript", L"m_sFilePath", CString()));
  // F7 keeps the view where the user put it.
  Draw()->SetImagesRect(away);
  // Read back from the view and not taken from away, so the comparison holds even if the view
  // adjusts the rectangle it is given.
  const JRect kept = Draw()->m_rectView;
  Key(VK_F7);
  EXPECT_EQ(CString(L"编译成功！"), Output());
  ASSERT_EQ(1u, Images().size());
  EXPECT_DOUBLE_EQ(kept.left, Draw()->m_rectView.left);
  EXPECT_DOUBLE_EQ(kept.top, Draw()->m_rectView.top);
  EXPECT_DOUBLE_EQ(kept.right, Draw()->m_rectView.right);
  // The menu entry runs the same preview.
  ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameScript::ID_SCRIPT_EXECUTE));
  EXPECT_LE(Draw()->m_rectView.left, 0.0);
  EXPECT_GE(Draw()->m_rectView.right, 100.0);
}

TEST_F(FrameScriptRuns, ErrorLineIsFlaggedScrolledToTheMiddleAndClampedToTheText) {
  struct Case {
    int badLine;     // where the faulty statement stands
    int lines;       // lines of code
    int flagged;     // the line expected flagged
  };
  const Case cases[] = {{12, 60, 12}, {0, 60, 0}, {45, 60, 45}};
  for (const Case& c : cases) {
    JScript s;
    s.m_aAction.Add(Act(L"绘制", 0, {}));
    for (int i = 0; i < c.lines; i++) {
      CString line;
      line.Format(L"int v%d = %d;", i, i);
      // Just one line of the action is faulty; the others declare variables with different names,
      // so they raise no error of their own.
      s.m_aAction[0].m_aCode.Add(i == c.badLine ? CString(L"int x = ;") : line);
    }
    s.m_nCurAct = 0;
    Open(s);
    Key(VK_F5);
    EXPECT_EQ((std::vector<int>{c.flagged}), FlaggedLines()) << c.badLine;
    EXPECT_EQ(std::max(0, c.flagged - View()->GetScreenLines() / 2), View()->GetTopLine()) << c.badLine;
    EXPECT_NE(-1, Output().Find(L"Error")) << c.badLine;
    EXPECT_EQ(-1, Output().Find(L"编译成功")) << c.badLine;
  }
}

TEST_F(FrameScriptRuns, AnErrorPastTheEndFlagsTheLastLineAndAFixedRunMovesNothing) {
  // An open block is reported after the action's last line.
  JScript s = WithCode({L"int a = 1;", L"if (a) {", L"a = 2;"});
  Open(s);
  Key(VK_F5);
  EXPECT_EQ((std::vector<int>{2}), FlaggedLines()) << Output().GetString();
  // The flag moves to the next error line only; a clean run leaves it.
  View()->SetCursorPos(CPoint(0, 0));
  ZkTypeText(L"int z = ;");
  ZkPumpMessages();
  Key(VK_F5);
  EXPECT_EQ((std::vector<int>{0}), FlaggedLines());
}

// Three calls name the same file, two of them its action 0 and one its action 1, and both actions
// are faulty. The output must name the file a single time, so failures are gathered by path and
// not by call or action.
TEST_F(FrameScriptRuns, FailedCallIsListedOncePerPathAndAsksForARebuild) {
  JScript bad;
  bad.m_aAction.Add(Act(L"坏", 0, {L"int x = ;"}));
  bad.m_aAction.Add(Act(L"也坏", 0, {L"int y = ;"}));
  ASSERT_EQ(1, bad.SaveFile(W("c/bad.qnf"), 0));
  JScript s = WithCode({L"jcall(\"bad.qnf\", 0, \"\");", L"jcall(\"bad.qnf\", 1, \"\");", L"jcall(\"bad.qnf\", 0, \"\");"});
  Open(s, W("c/main.qnf"));
  Key(VK_F5);
  const CString text = Output();
  const CString line = L"Error:调用脚本文件失败 FILE:" + W("c/bad.qnf") + L"\r\n";
  EXPECT_EQ(0, text.Find(line)) << text.GetString();
  // The search starts at index 1, just past the start of the first match at 0, so any result but
  // -1 would be a second listing.
  EXPECT_EQ(-1, text.Find(line, 1)) << text.GetString();
  EXPECT_EQ(CString(L"如调用脚本无错误，请执行重新编译[F7]！"), Pane1());
  // Mended, F7 reads and runs it again.
  JScript good;
  good.m_aAction.Add(Act(L"好", 0, {L"int x = 1;"}));
  good.m_aAction.Add(Act(L"也好", 0, {L"int y = 1;"}));
  ASSERT_EQ(1, good.SaveFile(W("c/bad.qnf"), 0));
  Key(VK_F7);
  EXPECT_EQ(CString(L"编译成功！"), Output());
}

CFrameScript* g_frame = nullptr;
// Filled in by the probes during a run. Each field starts at -1, which is neither of the outcomes
// 0 and 1, so a probe that was not called fails the checks too.
struct Seen {
  int crashCopy = -1, previewFlag = -1, ownerKept = -1, outputEmptied = -1, untouched = -1;
} g_seen;
// Called by the interpreter in the middle of a run. SendMessage returns after the command has been
// handled, so both further runs have already been asked for and turned down when the state is read
// below.
void RunAgainMeanwhile() {
  g_seen.crashCopy = CStringOpr::FindFile(STDGlobeInfo()->GetLocaPath() + L"AutoSaveScript.qnf");
  const int actions = g_frame->m_script.m_aAction.GetSize();
  g_frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_EXECUTE);
  g_frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_DRAWIMAGE);
  g_seen.previewFlag = CFrameScript::s_bPreviewRunning;
  g_seen.ownerKept = RunningScript().m_pOwner == g_frame;
  // The crash copy is looked up a second time because a nested run that went through would remove
  // it at its end, while the outer run still needs it.
  g_seen.untouched = g_frame->m_script.m_aAction.GetSize() == actions &&
                 CStringOpr::FindFile(STDGlobeInfo()->GetLocaPath() + L"AutoSaveScript.qnf");
  CString text;
  g_frame->m_pViewOutput->GetWindowText(text);
  g_seen.outputEmptied = text.IsEmpty();
}

TEST_F(FrameScriptRuns, ARunAskedForWhileOneRunsIsRefusedAndLeavesThatRunAlone) {
  // The script says "TestAgain" and the function is registered as "QN_TestAgain": JCallFunction
  // finds it under the name with the prefix QN_.
  ScopedFunction probe(L"QN_TestAgain", &RunAgainMeanwhile);
  g_frame = frame;
  g_seen = Seen();
  // One line is drawn before the call and one after it. Two images at the end show that the first
  // run kept what it had drawn and went on after the refusals.
  JScript s = WithCode({L"line(point(0, 0), point(5, 5));", L"JCallFunction(\"TestAgain\", \"\", \"\");",
                        L"line(point(0, 0), point(5, 0));"});
  s.m_aAction[0].m_bDragEnd = 0;
  Open(s);
  // Text from before the run; the probe finding the pane empty shows that a run clears it at its
  // start and that the refused runs write nothing there.
  frame->m_pViewOutput->SetWindowText(L"old text");
  Key(VK_F5);
  EXPECT_EQ(1, g_seen.crashCopy);
  EXPECT_EQ(1, g_seen.previewFlag);
  EXPECT_EQ(1, g_seen.ownerKept);
  EXPECT_EQ(1, g_seen.untouched);
  EXPECT_EQ(1, g_seen.outputEmptied);
  // The first run ends as it would have.
  EXPECT_EQ(CString(L"编译成功！"), Output());
  EXPECT_EQ(2u, Images().size());
  EXPECT_FALSE(CStringOpr::FindFile(CrashFile()));
  EXPECT_EQ(0, CFrameScript::s_bPreviewRunning);
  g_frame = nullptr;
}

// The action's kind decides which preview tab comes to the front: kind 1 brings up tab 1 with the
// report and kind 2 tab 2 with the table.
TEST_F(FrameScriptRuns, ReportAndTablePreviewsShowInTheirOwnTabs) {
  JScript s;
  s.m_aAction.Add(Act(L"计算书", 1, {L"JCallFunction(\"wordAdd\", \"长度 = 5\\r\", \"\");"}));
  s.m_aAction.Add(Act(L"表格", 2, {L"JCallFunction(\"excelSetCur\", \"运行=|=1=|=1\", \"\");"}));
  s.m_nCurAct = 0;
  Open(s);
  frame->m_pTabPreview->SetCurView(0);
  Key(VK_F5);
  ASSERT_EQ(CString(L"编译成功！"), Output());
  EXPECT_EQ(1, frame->m_pTabPreview->GetCurViewIndex());
  CString report;
  frame->m_pViewWord->GetRichEditCtrl().GetWindowText(report);
  EXPECT_NE(-1, report.Find(L"长度 = 5")) << report.GetString();
  // This picks the second action of the script; SetCurView on m_pTabPreview, used above, picks a
  // preview pane instead.
  frame->SetCurView(1);
  Key(VK_F5);
  ASSERT_EQ(CString(L"编译成功！"), Output());
  EXPECT_EQ(2, frame->m_pTabPreview->GetCurViewIndex());
  CGridCtrl* grid = frame->m_pViewTable->GetGrid();
  ASSERT_TRUE(grid);
  bool found = false;
  // Looks for a cell whose whole text is the first piece of the string, so it also fails if the
  // string were put into one cell without being split at "=|=". The position in the grid is left
  // open.
  for (int r = 0; r < grid->GetRowCount(); r++)
    for (int c = 0; c < grid->GetColumnCount(); c++) found = found || grid->GetItemText(r, c) == L"运行";
  EXPECT_TRUE(found);
}

// Asks the frame to close from inside its own run. It passes if the window is still there and just
// one message was shown, the answers object standing in for the user.
void CloseMeanwhile() {
  ZkScriptedAnswers answers;
  g_frame->SendMessage(WM_CLOSE);
  g_seen.untouched = ::IsWindow(g_frame->GetSafeHwnd()) && answers.shown().size() == 1;
}

TEST_F(FrameScriptRuns, TheFrameStaysWhileItsRunIsUnderWay) {
  ScopedFunction probe(L"QN_TestClose", &CloseMeanwhile);
  g_frame = frame;
  g_seen = Seen();
  JScript s = WithCode({L"JCallFunction(\"TestClose\", \"\", \"\");", L"line(point(0, 0), point(5, 0));"});
  s.m_aAction[0].m_bDragEnd = 0;
  Open(s);
  Key(VK_F5);
  EXPECT_EQ(1, g_seen.untouched);
  EXPECT_EQ(CString(L"编译成功！"), Output());
  EXPECT_EQ(1u, Images().size());
  // Without this reset the 1 left by the F5 run would pass for the F8 run even if its probe were
  // not called.
  g_seen = Seen();
  Key(VK_F8);
  EXPECT_EQ(1, g_seen.untouched);
  g_frame = nullptr;
  // Once the run is over the frame closes as ever.
  frame->SetModified(0);
  // The handle is taken beforehand, because the frame may no longer be asked for it once it has
  // closed.
  const HWND hwnd = frame->GetSafeHwnd();
  frame->SendMessage(WM_CLOSE);
  ZkPumpMessages();
  EXPECT_FALSE(::IsWindow(hwnd));
  frame = nullptr;
}

// --- watches ----------------------------------------------------------------------------------

TEST_F(FrameScriptRuns, F9AddsTheWordAtTheCaretAndOnAnEmptyLineOnlyShowsTheWatchTab) {
  JScript s = WithCode({L"double width = 2;", L"", L"width = width * 2;"});
  Open(s);
  // Mark cleared, other tab in front and debug bar hidden, so that each effect of F9 shows up as a
  // change.
  frame->SetModified(0);
  frame->m_pTabDebug->SetCurView(0);
  frame->ShowControlBar(&frame->m_barDebug, FALSE, FALSE);
  frame->RecalcLayout();
  View()->SetCursorPos(CPoint(0, 1));
  Key(VK_F9);
  EXPECT_TRUE(frame->m_barDebug.IsVisible());
  EXPECT_EQ(1, frame->m_pTabDebug->GetCurViewIndex());
  // F9 marks the script as changed even here, where the line is empty and no watch is added.
  EXPECT_EQ(1, frame->m_bModified);
  EXPECT_EQ(0, frame->m_pViewWatch->m_Watch.GetSize());
  // Points are column, then line. "double " takes columns 0 to 6, so column 9 is inside "width",
  // which covers 7 to 11; F9 leaves it selected from 7 to 12, the end being one past the last
  // letter.
  View()->SetCursorPos(CPoint(9, 0));
  Key(VK_F9);
  ASSERT_EQ(1, frame->m_pViewWatch->m_Watch.GetSize());
  EXPECT_EQ(CString(L"width"), frame->m_pViewWatch->m_Watch[0].m_sName);
  EXPECT_EQ(CString(L"width"), frame->m_pViewWatch->m_Grid.GetItemText(1, 0));
  CPoint a, b;
  View()->GetSelection(a, b);
  EXPECT_EQ(CPoint(7, 0), a);
  EXPECT_EQ(CPoint(12, 0), b);
  EXPECT_EQ(View()->GetSafeHwnd(), ::GetFocus());
  // The run fills the watched value in.
  Key(VK_F5);
  // Row 0 of the grid holds the headings, so the first watch is in row 1 with its value in column
  // 1. The script starts width at 2 and doubles it, hence 4.
  EXPECT_EQ(CString(L"4"), frame->m_pViewWatch->m_Grid.GetItemText(1, 1));
}

TEST_F(FrameScriptRuns, SelectedWatchRowsAreMarkedInTheDrawingOthersAreNot) {
  JScript s;
  s.m_aVariable.Add(Text(L"p", L"", 2));
  s.m_aVariable.Add(Number(L"id", 0, 2));
  s.m_aVariable.Add(Text(L"q", L"", 2));
  s.m_aAction.Add(Act(L"绘制", 0,
                      {L"line(point(0, 0), point(200, 0));", L"id = line(point(0, 0), point(0, 50));",
                       L"p = \"100,20,0\";", L"q = \"5,5,0\";"}));
  s.m_nCurAct = 0;
  Open(s);
  for (const wchar_t* name : {L"p", L"id", L"q"}) {
    BillItem item(name, L"", L"");
    frame->m_pViewWatch->m_Watch.Add(item);
  }
  // Adding to m_Watch changes the data alone; this carries it to the grid, where p, id and q take
  // rows 1, 2 and 3.
  frame->m_pViewWatch->UpViewFromData(frame->m_pViewWatch->m_Watch);
  Key(VK_F5);  // the values first
  ASSERT_EQ(CString(L"100,20,0"), frame->m_pViewWatch->m_Grid.GetItemText(1, 1));
  // The id is given out by the run and not known in advance, so it is read from the grid and
  // compared with the image's own number below.
  const CString id = frame->m_pViewWatch->m_Grid.GetItemText(2, 1);
  // Rows of p and id chosen, q not.
  frame->m_pViewWatch->m_Grid.SetSelectedRange(1, 0, 2, 1);
  Key(VK_F5);
  const std::vector<JImage*> images = Images();
  // Two drawn lines and the two strokes of the cross at p. The watch id recolours a line that is
  // there already and adds nothing; q, had it been marked, would have brought two more.
  ASSERT_EQ(4u, images.size());
  EXPECT_NE(31, images[0]->m_nColor);
  EXPECT_EQ(_wtoi(id), images[1]->m_nId);
  EXPECT_EQ(31, images[1]->m_nColor);
  // A cross through (100, 20): half-diagonals of a tenth of 200.
  const double d = 20.0 / std::sqrt(2.0);
  for (int k = 2; k < 4; k++) {
    JLine* line = dynamic_cast<JLine*>(images[k]);
    ASSERT_TRUE(line);
    EXPECT_EQ(31, line->m_nColor);
    EXPECT_NEAR(100.0, (line->m_ptStart.x + line->m_ptEnd.x) / 2, 1e-9);
    EXPECT_NEAR(20.0, (line->m_ptStart.y + line->m_ptEnd.y) / 2, 1e-9);
    EXPECT_NEAR(d, std::fabs(line->m_ptStart.x - 100.0), 1e-9);
    EXPECT_NEAR(d, std::fabs(line->m_ptStart.y - 20.0), 1e-9);
  }
  // The rows stay chosen for the next run.
  CIntArray rows;
  frame->m_pViewWatch->m_Grid.GetSelectRows(rows);
  ASSERT_EQ(2, rows.GetSize());
  EXPECT_EQ(1, rows[0]);
  EXPECT_EQ(2, rows[1]);
  // Without a selection nothing is marked.
  frame->m_pViewWatch->m_Grid.SetSelectedRange(-1, -1, -1, -1);
  Key(VK_F5);
  // Back to two images: the marks of the run before do not stay in the drawing.
  EXPECT_EQ(2u, Images().size());
  for (JImage* image : Images()) EXPECT_NE(31, image->m_nColor);
}

// --- the drawing run --------------------------------------------------------------------------

class HookedFrame : public CFrameScript {
 public:
  int calls = 0;
  // Both stay at -1 until the hook is called, so a value of 0 is known to come from the run.
  int outMode = -1;
  int images = -1;
  int answer = 1;
  // Notes everything in the members before DestroyWindow, since the frame object may be gone after
  // it; from there on just the constant 0 is returned and no member is touched.
  int OnDrawimage(CRunJScriptOut& out) override {
    calls++;
    outMode = out.m_nOutMode;
    images = static_cast<int>(out.m_cDatabase.m_aImage.GetSize());
    if (answer) return 1;
    DestroyWindow();  // the frame is gone when the hook answers 0
    return 0;
  }
};

TEST_F(FrameScriptRuns, DrawingRunHandsDrawingsToTheHookAndRefreshesTheVariables) {
  // Destroying the window also clears the fixture's pointer, which leaves it free for the frame
  // with the hook.
  frame->DestroyWindow();
  ASSERT_EQ(nullptr, frame);
  // Kept beside frame to reach the hook's members. It is valid only while the frame lives, so
  // after the last F8 the test looks at frame and no longer at hooked.
  HookedFrame* hooked = new HookedFrame;
  frame = hooked;
  CFrameScript::LoadInitFrame(frame, NULL);
  ASSERT_TRUE(frame);
  JScript s;
  s.m_aVariable.Add(Number(L"n", 1, 2));
  s.m_aAction.Add(Act(L"绘制", 0, {L"line(point(0, 0), point(1, 1));", L"n = 7;"}));
  s.m_aAction.Add(Act(L"运算", 3, {L"n = 9;"}));
  s.m_nCurAct = 0;
  Open(s);
  Key(VK_F8);
  EXPECT_EQ(1, hooked->calls);
  EXPECT_EQ(0, hooked->outMode);
  EXPECT_EQ(1, hooked->images);
  EXPECT_EQ(CString(L"7"), frame->m_pViewVariable->m_varArray[0].GetValue());
  // A drawing run leaves the output pane empty, where a preview writes its success line.
  EXPECT_TRUE(Output().IsEmpty());
  EXPECT_EQ(nullptr, RunningScript().m_pOwner);
  // Another kind: no hook, the grid still shows the values after the run.
  frame->SetCurView(1);
  Key(VK_F8);
  // Still 1 from the first run: an action of kind 3 goes past the hook, yet its value 9 reaches
  // the grid.
  EXPECT_EQ(1, hooked->calls);
  EXPECT_EQ(CString(L"9"), frame->m_pViewVariable->m_varArray[0].GetValue());
  // A hook that closed the frame: nothing of it is touched any more.
  frame->SetCurView(0);
  hooked->answer = 0;
  frame->SetModified(0);
  Key(VK_F8);
  ZkPumpMessages();
  EXPECT_EQ(nullptr, frame);
  EXPECT_EQ(nullptr, RunningScript().m_pOwner);
}

// --- the file a call names --------------------------------------------------------------------

TEST_F(FrameScriptRuns, F11OpensTheQuotedFileResolvedAgainstTheScript) {
  ScopedFunction recorder(L"ZK_OPEN_X_FILE", &Record);
  JScript called = WithCode({L"int c = 1;"});
  ASSERT_EQ(1, called.SaveFile(W("f/sub/called.qnf"), 0));
  struct Case {
    const wchar_t* line;
    bool opens;
  };
  const Case cases[] = {
      {L"jcall(\"sub\\\\called.qnf\", 0, \"\");", true},  // doubled backslashes
      {L"jcall(\"sub/called.qnf\", 0, \"\"); // \"x\"", true},
      {L"jcall(\"sub\\\\missing.qnf\", 0, \"\");", false},
      {L"int q = 1; // only \" one quote", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    // The cases share g_calls, so each starts from an empty list.
    g_calls.clear();
    Open(WithCode({c.line}), W("f/main.qnf"));
    View()->SetCursorPos(CPoint(0, 0));
    Key(VK_F11);
    // The menu entry is enabled only for a file that is there.
    EXPECT_EQ(c.opens, ZkChooseMenuCommand(frame, CFrameScript::ID_SCRIPT_FINDCALL) != FALSE);
    if (!c.opens) {
      EXPECT_TRUE(g_calls.empty()) << CString(c.line).GetString();
      continue;
    }
    // Two calls: one from the F11 key and one from the menu entry.
    ASSERT_EQ(2u, g_calls.size()) << CString(c.line).GetString();
    EXPECT_TRUE(CStringOpr::FindFile(g_calls[0][0]));
    // Both sides go through ZkNativePath, so a different way of writing the separators does not
    // count as a difference.
    EXPECT_EQ(ZkNativePath(W("f/sub/called.qnf").GetString()), ZkNativePath(g_calls[0][0].GetString()));
    EXPECT_EQ(CString(L"1"), g_calls[0][1]);
    for (int i = 2; i < 6; i++) EXPECT_TRUE(g_calls[0][i].IsEmpty());
  }
}

// --- help, the parameter frame, the product page ----------------------------------------------

TEST_F(FrameScriptRuns, HelpShowsTheIndexAtTheWordAtTheCaretOrTheDefaultTopic) {
  std::vector<ZkHtmlHelpCallW> calls;
  // The recorder writes to a local vector by reference and is therefore taken off again before the
  // test returns.
  ZkSetHtmlHelpRecorder([&](const ZkHtmlHelpCallW& c) { calls.push_back(c); });
  Open(WithCode({L"line(point(0, 0), point(1, 1));", L""}));
  View()->SetCursorPos(CPoint(2, 0));
  frame->SendMessage(WM_HELP, 0, 0);
  View()->SetCursorPos(CPoint(0, 1));
  frame->SendMessage(WM_HELP, 0, 0);
  View()->SetCursorPos(CPoint(2, 0));
  // The caret stands on "line" again, yet the menu entry opens the default topic; the word is
  // looked up for WM_HELP.
  ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameScript::ID_SCRIPT_HELP));
  ZkSetHtmlHelpRecorder(nullptr);
  ASSERT_EQ(3u, calls.size());
  const std::wstring help = STDGlobeInfo()->GetHelpFile(2).GetString();
  EXPECT_EQ(help, calls[0].file);
  EXPECT_EQ((UINT)HH_DISPLAY_INDEX, calls[0].command);
  EXPECT_EQ(L"line", calls[0].word);
  EXPECT_EQ((UINT)HH_DISPLAY_TOPIC, calls[1].command);
  EXPECT_EQ((UINT)HH_DISPLAY_TOPIC, calls[2].command);
  EXPECT_EQ(help, calls[2].file);
  // The selection is left as it was.
  CPoint a, b;
  View()->GetSelection(a, b);
  // Both ends are equal, so nothing is selected: unlike F9, help reads the word without selecting
  // it.
  EXPECT_EQ(a, b);
}

TEST_F(FrameScriptRuns, F4SavesAndOpensTheParameterFrameOnTheSavedFile) {
  // Held by a pointer so that it can be dropped halfway through the test, when the framework's own
  // handler is wanted.
  auto recorder = std::make_unique<ScopedFunction>(L"QN_OpenFrameParam", &Record);
  Open(WithCode({L"int a = 1;"}));
  View()->SetFocus();
  ZkTypeText(L"// typed\r");
  ZkPumpMessages();
  // A new script asks for a name; cancelled, nothing is opened.
  {
    ZkScriptedAnswers answers;
    answers.push(IDCANCEL);
    Key(VK_F4);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(1, frame->m_bModified);
  }
  const CString path = W("p4/saved.qnf");
  ZkScriptedAnswers answers;
  answers.push(IDOK, path.GetString());
  Key(VK_F4);
  ASSERT_EQ(1u, g_calls.size());
  // The file and its options arrive as one string in the first parameter: the path followed by
  // five bars, that is, five empty fields after it.
  EXPECT_EQ(path + L"|||||", g_calls[0][0]);
  EXPECT_EQ(0, frame->m_bModified);
  JScript back;
  ASSERT_EQ(1, back.ReadFile(path, 0));
  EXPECT_EQ(CString(L"// typed"), back.m_aAction[0].m_aCode[0]);
  // The framework's own handler opens the parameter frame on that file.
  recorder.reset();
  // Dropping the recorder removed the name, so the framework's functions are set up again before
  // F4 calls it.
  CRunJImage::init();
  Key(VK_F4);
  CFrameParam* param = DYNAMIC_DOWNCAST(CFrameParam, CWnd::GetActiveWindow());
  ASSERT_TRUE(param);
  ASSERT_TRUE(param->GetDialog());
  EXPECT_EQ(path, param->GetDialog()->m_sFilePath);
  // TearDown closes just the script frame, so the parameter frame has to be closed here.
  param->DestroyWindow();
  ZkPumpMessages();
}

TEST_F(FrameScriptRuns, ProductPageGoesToTheBrowserAsAWebAddressOnly) {
  std::vector<ZkShellCallW> calls;
  // The former recorder is kept and put back at the end, since this one refers to the local
  // vector.
  ZkShellCallRecorder old = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  struct Case {
    const wchar_t* maker;
    const wchar_t* page;
    const wchar_t* opened;  // null: refused
  };
  const Case cases[] = {
      {L"", L"", L"https://www.example.com/product.php"},
      {L"www.zarnek.com/", L"", L"https://www.zarnek.com/product.php"},
      {L"http://maker.test", L"", L"http://maker.test/product.php"},
      {L"", L"HTTPS://shop.test/p", L"HTTPS://shop.test/p"},
      {L"", L"/usr/bin/xterm", nullptr},
  };
  for (const Case& c : cases) {
    CDataFile sett(FrameGlobeInfo()->GetSettFile());
    // Both settings are written for each case, empty ones included, so none carries over from the
    // case before.
    sett.SetData(L"FRAME", L"MakerAddress", CString(c.maker));
    sett.SetData(L"FRAME", L"ProductPage", CString(c.page));
    calls.clear();
    ZkScriptedAnswers answers;
    frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_WEB);
    if (!c.opened) {
      EXPECT_TRUE(calls.empty()) << c.page;
      // A refused page starts no program and tells the user in one message.
      EXPECT_EQ(1u, answers.shown().size());
      continue;
    }
    ASSERT_EQ(1u, calls.size()) << c.maker;
    EXPECT_EQ(std::wstring(c.opened), calls[0].file);
    EXPECT_EQ(L"open", calls[0].verb);
    EXPECT_EQ(SW_SHOWMAXIMIZED, calls[0].show);
    EXPECT_TRUE(answers.shown().empty());
  }
  ZkSetShellCallRecorder(old);
}

// --- default values, external files -----------------------------------------------------------

TEST_F(FrameScriptRuns, DefaultValueDialogGetsTheVariablesAndOkKeepsItsSets) {
  JScript s = WithCode({L"int a = 1;"});
  s.m_aVariable.Add(Number(L"n", 3));
  // Starts off, so that one press of the check box in the second dialog turns it on and the 1 at
  // the end comes from OK.
  s.m_bAutoPreview = 0;
  Open(s);
  frame->SetModified(0);
  {
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* w) {
      // The cast is unchecked and relies on the command opening this dialog first. The checks run
      // while it is open, on the values the frame gave it.
      CDlgScriptDefVar* d = static_cast<CDlgScriptDefVar*>(w);
      EXPECT_EQ(2, d->m_variable.m_nType);
      EXPECT_EQ(2, d->m_variable.m_nStat);
      EXPECT_EQ(0, d->m_bGroup);
      EXPECT_EQ(1, d->m_bShowAutoPreview);
      EXPECT_EQ(1, d->m_aVariable.GetSize());
      return IDCANCEL;
    });
    frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_DEFVALUE);
    EXPECT_EQ(0, frame->m_bModified);
  }
  CZkUiScript ui;
  ui.OnDialog([&](CWnd* w) {
    ZkPressButton(w, 2038);  // automatic preview on
    return IDOK;
  });
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_DEFVALUE);
  EXPECT_EQ(1, frame->m_bModified);
  EXPECT_EQ(1, frame->m_script.m_bAutoPreview);
}

TEST_F(FrameScriptRuns, ExternalFilesRunAPreviewFirstWhenNothingWasCalled) {
  Open(WithCode({L"int a = 1;"}));
  frame->SetModified(0);
  {
    CZkUiScript ui;
    ui.PressOnDialog(IDCANCEL);
    frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_INCLUDE);
    ASSERT_EQ(1u, ui.m_log.size());
    EXPECT_EQ(CString(L"dialog 引用外部文件"), ui.m_log[0]);
  }
  // No key was pressed in this test, so the success text can only come from the preview that the
  // command ran before showing its dialog.
  EXPECT_EQ(CString(L"编译成功！"), Output());
  EXPECT_EQ(0, frame->m_bModified);
  CZkUiScript ui;
  ui.PressOnDialog(IDOK);
  frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_INCLUDE);
  // OK marks the script as changed even though nothing was altered in the dialog.
  EXPECT_EQ(1, frame->m_bModified);
}

// --- actions ----------------------------------------------------------------------------------

TEST_F(FrameScriptRuns, ActionNewAndEditThroughTheActionDialog) {
  JScript s;
  s.m_aAction.Add(Act(L"甲", 0, {L"int a = 1;"}));
  s.m_nCurAct = 0;
  Open(s);
  frame->SetModified(0);
  auto titles = [&] {
    std::vector<CString> t;
    for (int i = 0; i < frame->GetTabCount(); i++) t.push_back(frame->GetTabCtrl().GetItemText(i));
    return t;
  };
  {
    CZkUiScript ui;
    ui.PressOnDialog(IDCANCEL);
    frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_ACTIONNEW);
    EXPECT_EQ(1, frame->GetTabCount());
    EXPECT_EQ(0, frame->m_bModified);
  }
  {
    CZkUiScript ui;
    // No name is entered; choosing the table kind is enough for the new action to be called 输出表格
    // and to get kind 2.
    ui.OnDialog([&](CWnd* w) {
      ZkPressButton(w, CDlgScriptAct::IDC_KIND_EXCEL);
      return IDOK;
    });
    ASSERT_TRUE(ZkChooseMenuCommand(frame, CFrameScript::ID_SCRIPT_ACTIONNEW));
  }
  EXPECT_EQ((std::vector<CString>{L"甲", L"输出表格"}), titles());
  EXPECT_EQ(1, frame->GetCurView());
  EXPECT_EQ(1, frame->m_script.m_nCurAct);
  EXPECT_EQ(2, frame->m_script.m_aAction[1].m_nKind);
  // A new action starts as one empty line, which the view gives back as a bare line end.
  EXPECT_EQ(CString(L"\r\n"), View()->GetString());
  EXPECT_EQ(1, frame->m_bModified);
  // Editing the first: its settings shown and changed, its text kept.
  frame->SetCurView(0);
  View()->SetFocus();
  // Goes in front of the code and is at first in the view alone, so the edit below must not reload
  // the action's old text over it.
  ZkTypeText(L"// kept ");
  ZkPumpMessages();
  {
    CZkUiScript ui;
    ui.OnDialog([&](CWnd* w) {
      CString caption, name;
      w->GetWindowText(caption);
      w->GetDlgItem(CDlgScriptAct::IDC_NAME)->GetWindowText(name);
      EXPECT_EQ(CString(L"编辑动作"), caption);
      EXPECT_EQ(CString(L"甲"), name);
      ZkEnterText(w->GetDlgItem(CDlgScriptAct::IDC_NAME)->m_hWnd, L"甲改");
      ZkPressButton(w, CDlgScriptAct::IDC_KIND_NONE);
      return IDOK;
    });
    frame->SendMessage(WM_COMMAND, CFrameScript::ID_SCRIPT_ACTIONEDIT);
  }
  EXPECT_EQ((std::vector<CString>{L"甲改", L"输出表格"}), titles());
  EXPECT_EQ(3, frame->m_script.m_aAction[0].m_nKind);
  EXPECT_EQ(CString(L"// kept int a = 1;\r\n"), View()->GetString());
  // Copies the view's text into the script; the check after it shows that the typed words belong
  // to the renamed action 0.
  frame->UpdateDataFromView(frame->m_script, 1);
  EXPECT_EQ(CString(L"// kept int a = 1;"), frame->m_script.m_aAction[0].m_aCode[0]);
}

}  // namespace editor_framescript_runs_test
