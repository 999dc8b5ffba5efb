// Script runs seen from their caller: the status bar, the wait cursor, the
// hooks around a run, failed runs and the built-ins' answers, each driven
// through a whole run in the interpreter.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <afxext.h>
#include <ProgressWnd.h>
#include <BillRecord.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <zkwin.h>

#include "JDebugInfo.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "script_frame_test_util.h"

namespace script_exec_more_test {

namespace {

std::string Narrow(const CString& s) { return CStringA(WCharToChar(s)).GetString(); }

class ScriptRun : public frametest::PreludeTree {
 protected:
  void TearDown() override {
    ZkSetAnswerer(ZkAnswerer());
    frametest::PreludeTree::TearDown();
  }

  // Answers every jmessage box through probe (its text tells which).
  static void OnMessage(std::function<void(const std::wstring&)> probe) {
    ZkSetAnswerer([probe](const ZkPrompt& p) {
      probe(p.text);
      return ZkAnswer{IDOK, L""};
    });
  }
  std::string Ini() {
    std::ifstream ini(root_ + "/Support/Location/Frame.ini");
    std::stringstream text;
    text << ini.rdbuf();
    return text.str();
  }
  CString ScriptPath(const char* rel) { return CString((root_ + "/" + rel).c_str()); }
};

// A frame window with a status bar of three panes, as the run frames have.
struct StatusFrame {
  CWnd frame;
  CStatusBar bar;
  StatusFrame() {
    frame.CreateEx(0, AFX_WND, L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, 0);
    bar.Create(&frame);
    const UINT ids[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    bar.SetIndicators(ids, 3);
  }
  ~StatusFrame() { frame.DestroyWindow(); }
};

TEST_F(ScriptRun, StatusBarFollowsTheRun) {
  STDGlobeInfo()->AddFunction(L"QN_TestNothing", [] {}, 0);
  StatusFrame f;
  f.bar.SetPaneText(1, L"before");
  std::vector<std::wstring> seen;
  OnMessage([&](const std::wstring&) { seen.push_back(std::wstring(f.bar.GetPaneText(1))); });
  JScript called = WithCode({L"jmessage(\"c\", 0);"});
  const std::string calledPath = Native("scripts/called.qnf");
  ASSERT_EQ(called.SaveNoEncryptFile(CString(calledPath.c_str())), 1);
  JScript script = WithCode({L"jmessage(\"a\", 0);", L"JCallFunction(\"TestNothing\", \"p=|==|=q\", \"\");",
                             L"jmessage(\"b\", 0);", L"jcall(\"called.qnf\", 0, \"\");"});
  CRunJScriptOut out;
  out.m_sScriptPath = ScriptPath("scripts/main.qnf");
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out, nullptr, &f.bar), 1) << Narrow(out.m_sError);
  STDGlobeInfo()->DelFunction(L"QN_TestNothing", 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], L"编译" + std::wstring(out.m_sScriptPath));
  // Empty parameters are left out of the text.
  EXPECT_EQ(seen[1], L"执行...TestNothing p q");
  // A called script shows its path while it runs.
  EXPECT_EQ(seen[2], L"执行..." + std::wstring(CString(calledPath.c_str())));
  // Cleared after a successful run; the other panes are not the run's.
  EXPECT_EQ(f.bar.GetPaneText(1), CString());
  EXPECT_EQ(f.bar.GetPaneText(0), CString());

  JScript bad = WithCode({L"no_such_thing();"});
  CRunJScriptOut out2;
  EXPECT_EQ(CRunJScript::ExecuteScript(bad, out2, nullptr, &f.bar), 0);
  EXPECT_EQ(f.bar.GetPaneText(1), CString(L"编译失败！请修改代码。"));
}

TEST_F(ScriptRun, StatusBarShowsCompilingUntilTheBuildStarts) {
  // A file that does not load fails before anything runs: the pane goes
  // from the compiling note straight to the failure.
  StatusFrame f;
  JScript script = WithCode({L"int a = 1;"});
  JAction pub = Action({L"int broken( {"});
  pub.m_nKind = 4;
  script.m_aAction.Add(pub);
  CRunJScriptOut out;
  EXPECT_EQ(CRunJScript::ExecuteScript(script, out, nullptr, &f.bar), 0);
  EXPECT_EQ(f.bar.GetPaneText(1), CString(L"编译失败！请修改代码。"));
  EXPECT_EQ(out.m_nErrorLine, 0);
}

TEST_F(ScriptRun, ProgressControlFollowsTheRun) {
  StatusFrame f;
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &f.frame, 9));
  progress.SetRange(0, 10);
  int lo = -1, hi = -1, step = -1;
  OnMessage([&](const std::wstring&) {
    progress.GetRange(lo, hi);
    step = progress.GetStep();
  });
  JScript script = WithCode({L"jmessage(\"x\", 0);", L"line(point(0, 0), point(1, 0));"});
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out, &progress, nullptr), 1) << Narrow(out.m_sError);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(step, 10);
  EXPECT_EQ(progress.GetPos(), 0);
  // The output keeps the control for its presentation; the state forgets it.
  EXPECT_EQ(out.m_pProgress, &progress);
  EXPECT_EQ(RunningScript().m_pProgress, nullptr);
  CStringArray lines;
  EXPECT_EQ(CRunJScript::GetResultOut(lines), 0);

  JScript bad = WithCode({L"line(point(0, 0), point(1, 0));", L"undefined_here();"});
  CRunJScriptOut out2;
  EXPECT_EQ(CRunJScript::ExecuteScript(bad, out2, &progress, nullptr), 0);
  EXPECT_EQ(progress.GetPos(), 0);
  EXPECT_EQ(out2.m_pProgress, nullptr);
  EXPECT_EQ(out2.m_aOutLines.GetSize(), 0);
}

TEST_F(ScriptRun, WaitCursorDuringTheBuildOnly) {
  struct Case {
    int dragDraw;
    const wchar_t* code;
    int during;
  } cases[] = {{0, L"jmessage(\"x\", 0);", 1}, {1, L"jmessage(\"x\", 0);", 0},
               {0, L"jmessage(\"x\", 0); undefined_call();", -1}};
  for (const Case& c : cases) {
    int during = -1;
    OnMessage([&](const std::wstring&) { during = ZkWaitCursorCount(); });
    JScript script = WithCode({c.code});
    script.m_aAction[0].m_bDragDraw = c.dragDraw;
    CRunJScriptOut out;
    CRunJScript::ExecuteScript(script, out);
    EXPECT_EQ(during, c.during) << Narrow(c.code);
    // Never left on, whatever the run did.
    EXPECT_EQ(ZkWaitCursorCount(), 0) << Narrow(c.code);
  }
}

std::vector<std::string> g_events;
std::string g_iniAtHook;
CRunJScriptOut* g_hookOut = nullptr;

TEST_F(ScriptRun, HooksSurroundTheRunInOrder) {
  g_events.clear();
  std::string root = root_;
  STDGlobeInfo()->AddFunction(L"AcDbBulidScriptStart", [] {
    g_events.push_back(std::string("start running=") + (RunningScript().IsRunning() ? "1" : "0"));
  }, 0);
  STDGlobeInfo()->AddFunction(L"AcDbBulidScriptEnd", [] {
    // The results are shown before the end hook runs.
    g_events.push_back("end lines=" + std::to_string(g_hookOut->m_aOutLines.GetSize()) +
                       " running=" + (RunningScript().IsRunning() ? "1" : "0"));
  }, 0);
  OnMessage([&](const std::wstring& text) {
    g_events.push_back("message " + Narrow(CString(text.c_str())) + " running=" +
                       (RunningScript().IsRunning() ? "1" : "0"));
  });
  JScript good = WithCode({L"line(point(0, 0), point(1, 0));", L"jmessage(\"m\", 0);"});
  CRunJScriptOut out;
  g_hookOut = &out;
  ASSERT_EQ(CRunJScript::ExecuteScript(good, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(g_events, (std::vector<std::string>{"start running=0", "message m running=1",
                                                "end lines=1 running=0"}));

  // A run that fails at its load: the start hook runs, the end hook does not.
  g_events.clear();
  JScript bad = WithCode({L"int a = 1;"});
  JAction pub = Action({L"int broken( {"});
  pub.m_nKind = 4;
  bad.m_aAction.Add(pub);
  CRunJScriptOut out2;
  g_hookOut = &out2;
  EXPECT_EQ(CRunJScript::ExecuteScript(bad, out2), 0);
  STDGlobeInfo()->DelFunction(L"AcDbBulidScript", 1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"start running=0"}));
  g_hookOut = nullptr;
}

TEST_F(ScriptRun, SecondRunIsRefusedAndTouchesNothing) {
  // A run asks; the answer handler tries to start another.
  JScript first = WithCode({L"int a = 1;"});
  CRunJScriptOut firstOut;
  ASSERT_EQ(CRunJScript::ExecuteScript(first, firstOut), 1);
  ASSERT_NE(Ini().find("IsBulidScript=0"), std::string::npos);

  int nested = -1;
  std::string iniDuring, iniAfterNested;
  JScript other;  // no action: a run that got through would add one
  CRunJScriptOut otherOut;
  OnMessage([&](const std::wstring&) {
    iniDuring = Ini();
    ::DeleteFileW(CString((root_ + "/Support/Location/Frame.ini").c_str()));
    nested = CRunJScript::ExecuteScript(other, otherOut);
    iniAfterNested = Ini();
  });
  JScript script = WithCode({L"jmessage(\"x\", 0);"});
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(nested, 0);
  EXPECT_NE(iniDuring.find("IsBulidScript=1"), std::string::npos) << iniDuring;
  EXPECT_EQ(iniAfterNested, "");  // the refused run wrote nothing
  EXPECT_EQ(other.m_aAction.GetSize(), 0);
  EXPECT_EQ(otherOut.m_nErrorLine, -1);
  EXPECT_NE(Ini().find("IsBulidScript=0"), std::string::npos);
}

TEST_F(ScriptRun, ScriptWithoutActionsRunsItsDeclarations) {
  JScript script;
  script.m_aVariable.Add(Number(L"x", 3, 2));
  script.m_aVariable.Add(Text(L"t", L"a\"b", 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  ASSERT_EQ(script.m_aAction.GetSize(), 1);
  EXPECT_EQ(script.m_nCurAct, 0);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 3.0);
  EXPECT_EQ(script.m_aVariable[1].m_sValue, CString(L"a\"b"));
  // No script path on the output: none on the script either.
  EXPECT_EQ(script.m_sFilePath, CString());
}

TEST_F(ScriptRun, ErrorLinesMapToTheActionsLines) {
  struct Case {
    std::vector<const wchar_t*> code;
    int line;
    const wchar_t* tag;
  } cases[] = {
      {{L"undefined_a = 1;"}, 0, L"LINE:1"},
      {{L"", L"undefined_b = 1;"}, 1, L"LINE:2"},
      {{L"int a = 1;", L"", L"", L"int b = 2;", L"undefined_c(a, b);"}, 4, L"LINE:5"},
  };
  for (const Case& c : cases) {
    JScript script;
    JAction act;
    for (const wchar_t* l : c.code) act.m_aCode.Add(l);
    script.m_aAction.Add(act);
    script.m_nCurAct = 0;
    CRunJScriptOut out;
    EXPECT_EQ(CRunJScript::ExecuteScript(script, out), 0);
    EXPECT_EQ(out.m_nErrorLine, c.line) << Narrow(out.m_sError);
    EXPECT_NE(out.m_sError.Find(c.tag), -1) << Narrow(out.m_sError);
    // Only the interpreter's error lines are kept.
    CStringArray parts;
    CStringOpr::SpliteStrToAry(out.m_sError, L"\n", parts);
    for (INT_PTR i = 0; i < parts.GetSize(); i++) EXPECT_EQ(parts[i].Left(6), CString(L"Error:"));
  }
}

void ThrowFileException() { AfxThrowFileException(CFileException::fileNotFound, -1, L"missing-part.dat"); }

TEST_F(ScriptRun, FailedRunStillReadsBackAndShowsWhatFailed) {
  // An MFC exception of a host function fails the run where it happens;
  // what ran before is read back.
  STDGlobeInfo()->AddFunction(L"QN_TestThrow", ThrowFileException, 0);
  JScript script = WithCode({L"r = 7;", L"JCallFunction(\"TestThrow\", \"\", \"\");", L"r = 8;"});
  script.m_aVariable.Add(Number(L"r", 1, 2));
  BillRecord watches = Watches({L"r"});
  CRunJScriptOut out;
  EXPECT_EQ(CRunJScript::ExecuteScript(script, watches, out, nullptr, nullptr), 0);
  STDGlobeInfo()->DelFunction(L"QN_TestThrow", 0);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 7.0);
  EXPECT_EQ(watches[0].m_sValue, CString(L"7"));
  EXPECT_EQ(out.m_aVariable[0].m_dValue, 7.0);
  EXPECT_EQ(out.m_sError.Left(6), CString(L"Error:")) << Narrow(out.m_sError);
  EXPECT_NE(out.m_sError.Find(L"missing-part.dat"), -1) << Narrow(out.m_sError);
  EXPECT_GE(out.m_nErrorLine, 0);
  EXPECT_FALSE(RunningScript().IsRunning());

  // The next run is not refused and runs normally.
  JScript again = WithCode({L"r = 2;"});
  again.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out2;
  ASSERT_EQ(CRunJScript::ExecuteScript(again, out2), 1) << Narrow(out2.m_sError);
  EXPECT_EQ(again.m_aVariable[0].m_dValue, 2.0);
}

TEST_F(ScriptRun, HookThatThrowsDoesNotBlockLaterRuns) {
  STDGlobeInfo()->AddFunction(L"AcDbBulidScriptStart", ThrowFileException, 0);
  JScript script = WithCode({L"r = 3;"});
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  EXPECT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  STDGlobeInfo()->DelFunction(L"AcDbBulidScriptStart", 0);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 3.0);
  JScript again = WithCode({L"int a = 1;"});
  CRunJScriptOut out2;
  EXPECT_EQ(CRunJScript::ExecuteScript(again, out2), 1);
  EXPECT_NE(Ini().find("IsBulidScript=0"), std::string::npos);
}

TEST_F(ScriptRun, IncludesFromTheScriptsFolderOnlyDuringItsRun) {
  WriteFile("scripts/helper.h", "int helper_value() { return 5; }\n");
  JScript script = WithCode({L"#include \"helper.h\"", L"r = helper_value();"});
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  out.m_sScriptPath = ScriptPath("scripts/main.qnf");
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 5.0);

  // A script elsewhere does not see that folder any more.
  Native("other/x");
  JScript elsewhere = WithCode({L"#include \"helper.h\"", L"r = helper_value();"});
  elsewhere.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out2;
  out2.m_sScriptPath = ScriptPath("other/main.qnf");
  EXPECT_EQ(CRunJScript::ExecuteScript(elsewhere, out2), 0);
}

TEST_F(ScriptRun, OutputLineWithoutImageLeavesTheIdsAlone) {
  JScript script = WithCode({L"g_nLastId = -5; g_nCurId = -6;", L"joutputscript(\"NOTHING=|=1\");",
                             L"a = g_nLastId; b = g_nCurId;", L"int id = line(point(0, 0), point(1, 0));",
                             L"c = g_nLastId; d = g_nCurId; e = id;"});
  for (const wchar_t* n : {L"a", L"b", L"c", L"d", L"e"}) script.m_aVariable.Add(Number(n, 0, 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  ASSERT_EQ(out.m_aOutLines.GetSize(), 2);
  EXPECT_EQ(out.m_aOutLines[0], CString(L"NOTHING=|=1"));
  EXPECT_EQ(script.m_aVariable[0].m_dValue, -5.0);
  EXPECT_EQ(script.m_aVariable[1].m_dValue, -6.0);
  EXPECT_EQ(script.m_aVariable[2].m_dValue, 0.0);
  EXPECT_EQ(script.m_aVariable[3].m_dValue, 1.0);
  EXPECT_EQ(script.m_aVariable[4].m_dValue, 1.0);
}

TEST_F(ScriptRun, MessageBoxGetsTheTextAndFlags) {
  ZkScriptedAnswers answers;
  answers.push(IDNO);
  JScript script = WithCode({L"jmessage(\"继续？\", 0x24); r = g_nJResult0;"});
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, L"继续？");
  EXPECT_EQ(answers.shown()[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(script.m_aVariable[0].m_dValue, (double)IDNO);
}

TEST_F(ScriptRun, BracesInStringsAndInitialisersReachTheScriptUnchanged) {
  JScript script = WithCode({L"t = \"a}b{c}\";", L"int arr[2] = {1, 2};", L"if (arr[1] == 2) { n = arr[0] + arr[1]; }"});
  script.m_aVariable.Add(Text(L"t", L"", 2));
  script.m_aVariable.Add(Number(L"n", 0, 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(script.m_aVariable[0].m_sValue, CString(L"a}b{c}"));
  EXPECT_EQ(script.m_aVariable[1].m_dValue, 3.0);
}

TEST_F(ScriptRun, CalculateAssignsTheExpressionsValue) {
  JScript script = WithCode({L"double w = 1.5;", L"JCalculate(\"w * (3 + 4)\"); r = g_dJResult0;"});
  script.m_aVariable.Add(Number(L"r", 0, 2, 3));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 10.5);
}

std::vector<std::wstring> g_params;

void AnswerFull() {
  g_params.clear();
  for (int i = 0; i < 8; i++) g_params.push_back(std::wstring(STDGlobeInfo()->GetParameter(i)));
  CStringArray r;
  r.Add(L"1");
  r.Add(L"2.5");
  r.Add(L"\"; g_nJResult1 = 99; //");
  r.Add(L"4");
  STDGlobeInfo()->SetResult(r);
}

void AnswerStatusOnly() { STDGlobeInfo()->SetResult(L"0"); }

TEST_F(ScriptRun, CallFunctionResultsAreTypedFreshAndInert) {
  STDGlobeInfo()->AddFunction(L"QN_TestFull", AnswerFull, 0);
  STDGlobeInfo()->AddFunction(L"QN_TestStatus", AnswerStatusOnly, 0);
  JScript script = WithCode({
      L"g_nJResult1 = 0;",
      L"JCallFunction(\"TestFull\", \"a=|==|=b\", \"n|d|s|n\");",
      L"n0 = g_nJResult0; d0 = g_dJResult0; s0 = g_sJResult0; n1 = g_nJResult1;",
      L"JCallFunction(\"TestStatus\", \"\", \"n|d|s\");",
      L"m0 = g_nJResult0; e0 = g_dJResult0; t0 = g_sJResult0;",
  });
  for (const wchar_t* n : {L"n0", L"n1", L"m0"}) script.m_aVariable.Add(Number(n, -1, 2));
  for (const wchar_t* n : {L"d0", L"e0"}) script.m_aVariable.Add(Number(n, -1, 2, 3));
  script.m_aVariable.Add(Text(L"s0", L"", 2));
  script.m_aVariable.Add(Text(L"t0", L"old", 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  STDGlobeInfo()->DelFunction(L"QN_TestFull", 0);
  STDGlobeInfo()->DelFunction(L"QN_TestStatus", 0);
  // The arguments split at "=|=", the empty one kept in its place.
  ASSERT_GE(g_params.size(), 3u);
  EXPECT_EQ(g_params[0], L"a");
  EXPECT_EQ(g_params[1], L"");
  EXPECT_EQ(g_params[2], L"b");
  auto value = [&](const wchar_t* name) {
    for (INT_PTR i = 0; i < script.m_aVariable.GetSize(); i++)
      if (script.m_aVariable[i].m_sName == name) return script.m_aVariable[i];
    return JVariable();
  };
  EXPECT_EQ(value(L"n0").m_dValue, 1.0);
  EXPECT_EQ(value(L"d0").m_dValue, 2.5);
  // A text answer stays text: it cannot assign anything else.
  EXPECT_EQ(value(L"s0").m_sValue, CString(L"\"; g_nJResult1 = 99; //"));
  EXPECT_EQ(value(L"n1").m_dValue, 4.0);
  // A function that answers less leaves empty values, not the last call's.
  EXPECT_EQ(value(L"m0").m_dValue, 0.0);
  EXPECT_EQ(value(L"e0").m_dValue, 0.0);
  EXPECT_EQ(value(L"t0").m_sValue, CString());
}

TEST_F(ScriptRun, SetVarChangesAVariableItHas) {
  JScript script = WithCode({L"JSetVar(\"x\", \"9\"); JSetVar(\"p\", \"1,2\");"});
  script.m_aVariable.Add(Number(L"x", 1));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  ASSERT_EQ(script.m_aVariable.GetSize(), 2);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 9.0);
  EXPECT_EQ(script.m_aVariable[0].m_nType, 0);
  // Two parts are no point.
  EXPECT_EQ(script.m_aVariable[1].m_sName, CString(L"p"));
  EXPECT_EQ(script.m_aVariable[1].m_nType, 1);
  EXPECT_NE(script.m_aVariable[1].m_nStat, 1);
  // The output's copy has the variables as the run left them.
  EXPECT_EQ(out.m_aVariable.GetSize(), 2);
}

TEST_F(ScriptRun, TextStylesReadAndChangeTheScriptsFonts) {
  JScript script = WithCode({
      L"JGetTextStyle(\"标注\", \"textHeight\"); h0 = g_dJResult0;",
      L"JSetTextStyle(\"标注\", \"textHeight\", \"3.5\"); h1 = g_dJResult0;",
      L"JSetTextStyle(\"标注\", \"textWidthFactor\", \"0.8\");",
      L"JGetTextStyle(\"标注\", \"textWidthFactor\"); w = g_dJResult0;",
      L"JGetTextStyle(\"标注\", \"other\"); o = g_dJResult0;",
      L"JSetTextStyle(\"<sys>\", \"textHeight\", \"2\");",
  });
  script.m_aFont.Add(JFont(L"标注", L"Standard", L"txt.shx", 2.5, 0.7));
  script.m_aFont.Add(JFont(L"正文", L"Standard", L"txt.shx", 4, 1));
  for (const wchar_t* n : {L"h0", L"h1", L"w", L"o"}) script.m_aVariable.Add(Number(n, 0, 2, 3));
  script.m_aAction[0].m_nKind = 0;
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 2.5);
  EXPECT_EQ(script.m_aVariable[1].m_dValue, 3.5);
  EXPECT_EQ(script.m_aVariable[2].m_dValue, 0.8);
  EXPECT_EQ(script.m_aVariable[3].m_dValue, 1.0);  // an unknown key keeps 1.0
  EXPECT_EQ(script.m_aFont[0].m_dHeight, 3.5);
  EXPECT_EQ(script.m_aFont[0].m_dWidthFactor, 0.8);
  EXPECT_EQ(script.m_aFont[1].m_dHeight, 4.0);
  // "<sys>" changes the action's kind only with the key "<outType>".
  EXPECT_EQ(script.m_aAction[0].m_nKind, 0);
}

TEST_F(ScriptRun, CalledScriptsOutTypeChangesTheRunningAction) {
  // The kind belongs to the running script even when a called action sets it.
  JScript script = WithCode({L"jcall(\"\", 1, \"\");"});
  script.m_aAction.Add(Action({L"JSetTextStyle(\"<sys>\", \"<outType>\", \"3\");"}));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(script.m_aAction[0].m_nKind, 3);
  EXPECT_EQ(script.m_aAction[1].m_nKind, 0);
}

TEST_F(ScriptRun, CallOfItsOwnFileAndActionIsRefused) {
  JScript file = WithCode({L"line(point(0, 0), point(1, 0));"});
  file.m_aAction.Add(Action({L"line(point(0, 0), point(2, 0));"}));
  const std::string path = Native("scripts/main.qnf");
  ASSERT_EQ(file.SaveNoEncryptFile(CString(path.c_str())), 1);

  // The running script is that file; calling its own action by path (in
  // another case) runs nothing, its other action runs.
  JScript script = WithCode({L"jcall(\"MAIN.qnf\", 0, \"\");", L"jcall(\"main.qnf\", 1, \"\");"});
  script.m_aAction.Add(Action({L"line(point(0, 0), point(2, 0));"}));
  CRunJScriptOut out;
  out.m_sScriptPath = CString(path.c_str());
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  ASSERT_EQ(out.m_aOutLines.GetSize(), 1);
  EXPECT_EQ(out.m_aOutLines[0], CString(L"LINE=|=10=|=0,0,0=|=11=|=2,0,0"));
  ASSERT_EQ(script.m_aRunCall.GetSize(), 1);
  EXPECT_EQ(script.m_aRunCall[0].m_nAction, 1);
}

TEST_F(ScriptRun, CallOutputsAreEscapedAndTargetsMustBeNames) {
  JScript script = WithCode({L"jcall(\"\", 1, \"s=t||bad target=t||n=x||u=nothing|||x=5\");"});
  script.m_aAction.Add(Action({L"int unused = 0;"}));
  script.m_aVariable.Add(Text(L"t", L"a\"b\\c\n\"); g_nJResult0 = 9; (\""));
  script.m_aVariable.Add(Number(L"x", 1));
  script.m_aVariable.Add(Text(L"s", L"", 2));
  script.m_aVariable.Add(Number(L"n", 0, 2));
  script.m_aVariable.Add(Text(L"u", L"kept", 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(script.m_aVariable[2].m_sValue, CString(L"a\"b\\c\n\"); g_nJResult0 = 9; (\""));
  EXPECT_EQ(script.m_aVariable[3].m_dValue, 5.0);
  // A source that names no variable is skipped.
  EXPECT_EQ(script.m_aVariable[4].m_sValue, CString(L"kept"));
  // The caller's own x is the caller's: the input went to the called copy.
  EXPECT_EQ(script.m_aVariable[1].m_dValue, 1.0);
}

TEST_F(ScriptRun, DrawingAttributesComeBackEscaped) {
  JScript script = WithCode({L"int id = line(point(0, 0), point(1, 0), \"a\\\"b\\\\c\");", L"s = getattr(id, \"8\");"});
  script.m_aVariable.Add(Text(L"s", L"", 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  EXPECT_EQ(script.m_aVariable[0].m_sValue, CString(L"a\"b\\c"));
}

TEST_F(ScriptRun, NestedCallsStopAtThirtyTwo) {
  // Actions 1 and 2 call each other; action 1 draws each time it runs.
  JScript script = WithCode({L"jcall(\"\", 1, \"\");", L"r = 1;"});
  script.m_aAction.Add(Action({L"line(point(0, 0), point(1, 0)); jcall(\"\", 2, \"\");"}));
  script.m_aAction.Add(Action({L"jcall(\"\", 1, \"\");"}));
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Narrow(out.m_sError);
  // 32 nested calls, every other one of action 1.
  EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 16);
  // The caller goes on after the refused call.
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 1.0);
}

TEST_F(ScriptRun, CancelButtonOfTheProgressWindowStopsTheRun) {
  // A run before it whose built-in executes a statement, as in a process that
  // ran other scripts first: the cancel must unwind through whatever the
  // interpreter compiled before.
  {
    JScript before = WithCode({L"double w = 1.5;", L"JCalculate(\"w * (3 + 4)\"); r = g_dJResult0;"});
    before.m_aVariable.Add(Number(L"r", 0, 2, 3));
    CRunJScriptOut o;
    ASSERT_EQ(CRunJScript::ExecuteScript(before, o), 1) << Narrow(o.m_sError);
  }
  // The first answer lets time pass, so the next step opens the progress
  // window; the second clicks its Cancel button.
  int opened = 0;
  OnMessage([&](const std::wstring& text) {
    if (text == L"slow") ZkAdvanceClock(3000);
    if (text != L"cancel") return;
    CProgressWnd* wnd = RunningScript().GetProgressWnd();
    if (!wnd) return;
    opened = 1;
    CWnd* button = wnd->GetDlgItem(IDCANCEL);
    if (button) ZkClickWindow(button->GetSafeHwnd());
  });
  JScript script = WithCode({L"jmessage(\"slow\", 0);", L"line(point(0, 0), point(1, 0));",
                             L"jmessage(\"cancel\", 0);", L"line(point(0, 0), point(2, 0));",
                             L"line(point(0, 0), point(3, 0));", L"r = 5;"});
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  // The progress window belongs to the frame that runs the script.
  StatusFrame f;
  RunningScript().m_pOwner = &f.frame;
  SYSTEMTIME st = {};
  st.wYear = 2026;
  st.wMonth = 3;
  st.wDay = 2;
  st.wHour = 10;
  ZkSetClockOverrideSystemTime(st, 9000000);
  const int ok = CRunJScript::ExecuteScript(script, out);
  ZkClearClockOverride();
  RunningScript().m_pOwner = nullptr;
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(opened, 1);
  // The click is seen inside the next line's output (its progress step); the
  // cancel then unwinds through the prelude's drawing functions and nothing
  // after it runs. A failed run keeps none of the lines it drew.
  EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 0);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 0.0);
  EXPECT_NE(out.m_sError.Find(L"Error:"), -1) << Narrow(out.m_sError);
  EXPECT_EQ(RunningScript().GetProgressWnd(), nullptr);
  EXPECT_FALSE(RunningScript().IsRunning());
}

TEST(RunningScriptBar, BarInfoGoesToPaneOneOfTheStatusBar) {
  StatusFrame f;
  CRunningScript& rs = RunningScript();
  rs.m_pStatusBar = &f.bar;
  rs.SetBarInfo(L"abc");
  rs.m_pStatusBar = nullptr;
  EXPECT_EQ(f.bar.GetPaneText(1), CString(L"执行...abc"));
  EXPECT_EQ(f.bar.GetPaneText(0), CString());
  // Without a status bar only the text is kept.
  rs.SetBarInfo(L"def");
  EXPECT_EQ(rs.GetBarInfo(), CString(L"执行...def"));
  EXPECT_EQ(f.bar.GetPaneText(1), CString(L"执行...abc"));
  rs.Reset();
}

TEST(ScriptDebugInfo, KeepsNothingAndGivesItsHeader) {
  CJDebugInfo log;
  EXPECT_EQ(log.AddSysTime(L"build"), CString());
  EXPECT_EQ(log.GetCount(), 0);
  EXPECT_EQ(log.MessageBoxW(), CString(L"注释\t\t耗时\t开始时间"));
  log.OutDebugFile(L"/nonexistent/folder/log.txt");
  log.Reset();
  EXPECT_EQ(log.GetCount(), 0);
}

}  // namespace

}  // namespace script_exec_more_test
