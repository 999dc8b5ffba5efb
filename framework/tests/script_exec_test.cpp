// Script runs end to end in the interpreter: the prelude, declarations,
// drawing built-ins becoming images, read-back and error-line mapping.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <fstream>
#include <sstream>

#include <BillRecord.h>
#include <G__ci.h>
#include <zkwin.h>
#include <StringOpr.h>

#include <STDGlobeInfo.h>

#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "script_frame_test_util.h"

namespace {

using ScriptExec = frametest::PreludeTree;

// n goes in as 5 and nothing in the code declares it, so the script sees it through the variable
// array. r is passed with 2 as its third argument, as are the other variables whose results these
// tests read after a run.
TEST_F(ScriptExec, ActionDrawsLineIntoOutputDatabase) {
  JScript script = WithCode({L"int id = line(point(0, 0, 0), point(n, 0, 0));", L"r = id;"});
  script.m_aVariable.Add(Number(L"n", 5));
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  ASSERT_EQ(out.m_cDatabase.m_aImage.GetSize(), 1);
  ASSERT_EQ(out.m_aOutLines.GetSize(), 1);
  // The second point is point(n, 0, 0) with n = 5, so the field after 11 reads 5,0,0. Checking the
  // exact text also pins how whole numbers are written, without decimals.
  EXPECT_EQ(out.m_aOutLines[0], CString(L"LINE=|=10=|=0,0,0=|=11=|=5,0,0"));
  // The result variable read back holds the new image's id.
  EXPECT_EQ(script.m_aVariable[1].m_dValue, 1.0);
  // -1 stands for no error line; 0 would already name the first code line.
  EXPECT_EQ(out.m_nErrorLine, -1);
  // The running state has to be cleared after every end of a run, because a run that starts while
  // another is active is refused.
  EXPECT_FALSE(RunningScript().IsRunning());
}

TEST_F(ScriptExec, WatchesAndResultsReadBack) {
  JScript script = WithCode({L"double d = 2.5;", L"t = \"ab\";"});
  // t is assigned in the code but never declared there, so its declaration has to come from this
  // entry. d is the opposite case: a local of the action that the watch list asks for by name.
  script.m_aVariable.Add(Text(L"t", L"", 2));
  // A name that cannot be read back.
  script.m_aVariable.Add(Text(L"not a name", L"", 2));
  BillRecord watches = Watches({L"d", L"nope"});
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, watches, out, nullptr, nullptr), 1);
  EXPECT_EQ(watches[0].m_sValue, CString(L"2.5"));
  // A watch on an undefined name gets the error text as its value and does not fail the run, which
  // still returned 1.
  EXPECT_EQ(watches[1].m_sValue, CString(L"错误: nope 没有定义"));
  EXPECT_EQ(script.m_aVariable[0].m_sValue, CString(L"ab"));
  // A result that cannot be read back gets this marker instead of keeping its old text, again
  // without failing the run.
  EXPECT_EQ(script.m_aVariable[1].m_sValue, CString(L"无值"));
}

// Results of every declared kind read back after a run that ends, and after
// one that throws once they were set; a run that does not compile reads none.
TEST_F(ScriptExec, ResultsOfEveryKindReadBackWhateverTheRunsEnd) {
  struct Case {
    const wchar_t* last;  // the action's last line
    int ok;
  };
  // The first case ends normally, the second throws after the results were set, and the third does
  // not compile, so none of its assignments take effect.
  const Case cases[] = {
      {L"int after = 1;", 1},
      {L"throw 1;", 0},
      {L"undefined_name = 2;", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringA(WCharToChar(c.last)).GetString());
    JScript script = WithCode({L"ri = 7; rb = true; rd = 2.25;", L"rt = \"ab\"; rp = point(1, 2, 3);", c.last});
    // The fourth argument selects the declared kind: 0 goes with the whole number 7, -2 with true
    // and 2 with 2.25.
    script.m_aVariable.Add(Number(L"ri", 0, 2, 0));
    script.m_aVariable.Add(Number(L"rb", 0, 2, -2));
    script.m_aVariable.Add(Number(L"rd", 0, 2, 2));
    script.m_aVariable.Add(Text(L"rt", L"", 2));
    JVariable p = Text(L"rp", L"", 2);
    // With m_nStat at 1 a text variable is declared as a point, which is why rp can be assigned
    // point(1, 2, 3) and reads back as the text 1,2,3.
    p.m_nStat = 1;
    script.m_aVariable.Add(p);
    CRunJScriptOut out;
    ASSERT_EQ(CRunJScript::ExecuteScript(script, out), c.ok) << CStringA(WCharToChar(out.m_sError)).GetString();
    // The return value cannot tell the two failures apart, since both give 0. The throwing case is
    // therefore picked out by its text, because its results must still be read back.
    const bool compiled = c.ok || CString(c.last) == L"throw 1;";
    if (compiled) {
      EXPECT_EQ(script.m_aVariable[0].m_dValue, 7.0);
      // A true value reads back as the number 1.
      EXPECT_EQ(script.m_aVariable[1].m_dValue, 1.0);
      EXPECT_EQ(script.m_aVariable[2].m_dValue, 2.25);
      EXPECT_EQ(script.m_aVariable[3].m_sValue, CString(L"ab"));
      EXPECT_EQ(script.m_aVariable[4].m_sValue, CString(L"1,2,3"));
    } else {
      // "无值" reads as 0 in a number.
      EXPECT_EQ(script.m_aVariable[0].m_dValue, 0.0);
      EXPECT_EQ(script.m_aVariable[3].m_sValue, CString(L"无值"));
      EXPECT_EQ(script.m_aVariable[4].m_sValue, CString(L"无值"));
    }
    // The copy in the output carries the same values.
    EXPECT_EQ(out.m_aVariable[3].m_sValue, script.m_aVariable[3].m_sValue);
  }
}

TEST_F(ScriptExec, ErrorMapsToTheActionsOwnLine) {
  // The empty code line is left out of the text but counted by the mapping.
  JScript script = WithCode({L"int a = 1;", L"", L"undefined_name = 2;"});
  CRunJScriptOut out;
  EXPECT_EQ(CRunJScript::ExecuteScript(script, out), 0);
  // The index counts from 0 and includes the empty line: undefined_name is the second line of the
  // text that runs, but the third of the action, hence 2.
  EXPECT_EQ(out.m_nErrorLine, 2) << CStringA(WCharToChar(out.m_sError)).GetString();
  // The message counts from 1, so the same line is 3 here and 2 in m_nErrorLine.
  EXPECT_NE(out.m_sError.Find(L"LINE:3"), -1) << CStringA(WCharToChar(out.m_sError)).GetString();
  EXPECT_EQ(out.m_sError.Left(6), CString(L"Error:"));
  EXPECT_FALSE(RunningScript().IsRunning());
}

TEST_F(ScriptExec, JMessageAnswerReachesScript) {
  ZkScriptedAnswers answers;
  // The answer has to be queued before the run, since jmessage asks for it while the script is
  // executing. The 6 then arrives in g_nJResult0 and is copied to r.
  answers.push(6);  // Yes
  JScript script = WithCode({L"jmessage(\"go on?\", 4);", L"r = g_nJResult0;"});
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 6.0);
  ASSERT_EQ(answers.shown().size(), 1u);
}

TEST_F(ScriptExec, SecondRunDuringARunIsRefused) {
  // Starting at -1 lets the final 0 prove two things: the answerer was really called, and the
  // inner run was refused. A start value of 0 would pass even if no prompt had appeared.
  int nested = -1;
  // The answerer is called from inside jmessage, so the outer script is still running when the
  // inner ExecuteScript starts.
  ZkAnswerer previous = ZkSetAnswerer([&](const ZkPrompt&) {
    JScript other = WithCode({L"int q = 1;"});
    CRunJScriptOut otherOut;
    nested = CRunJScript::ExecuteScript(other, otherOut);
    return ZkAnswer{1, L""};
  });
  JScript script = WithCode({L"jmessage(\"x\", 0);"});
  CRunJScriptOut out;
  // EXPECT is used here and not ASSERT, so a failure still reaches the next line. The installed
  // answerer refers to the local variable nested and must not outlive this test.
  EXPECT_EQ(CRunJScript::ExecuteScript(script, out), 1);
  ZkSetAnswerer(previous);
  EXPECT_EQ(nested, 0);
}

TEST_F(ScriptExec, CancelStopsAtTheNextBuiltIn) {
  ZkAnswerer previous = ZkSetAnswerer([&](const ZkPrompt&) {
    // The break is requested while jmessage waits, and the prompt is still answered normally. The
    // script stops afterwards, when it reaches line, so the run returns 0 and no image is made.
    if (RunningScript().m_pfnBreak) RunningScript().m_pfnBreak();
    return ZkAnswer{1, L""};
  });
  JScript script = WithCode({L"jmessage(\"x\", 0);", L"line(point(0, 0), point(1, 1));"});
  CRunJScriptOut out;
  EXPECT_EQ(CRunJScript::ExecuteScript(script, out), 0);
  ZkSetAnswerer(previous);
  EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 0);
  EXPECT_FALSE(RunningScript().IsRunning());
  // The interpreter stays usable.
  JScript again = WithCode({L"line(point(0, 0), point(1, 1));"});
  CRunJScriptOut out2;
  EXPECT_EQ(CRunJScript::ExecuteScript(again, out2), 1) << CStringA(WCharToChar(out2.m_sError)).GetString();
  EXPECT_EQ(out2.m_cDatabase.m_aImage.GetSize(), 1);
}

// The three answers match the types n|d|s by position: a whole number, a double and a text.
void AnswerPoint() {
  CStringArray r;
  r.Add(L"1");
  r.Add(L"2.5");
  // The quote inside the text would end a string literal early if the answer were put into script
  // code unescaped.
  r.Add(L"a\"b");
  STDGlobeInfo()->SetResult(r);
}

TEST_F(ScriptExec, CallFunctionAssignsTypedResultsEscaped) {
  // The function is registered with the prefix QN_, while the script calls it as plain TestPoint.
  STDGlobeInfo()->AddFunction(L"QN_TestPoint", AnswerPoint, 0);
  JScript script = WithCode({L"JCallFunction(\"TestPoint\", \"\", \"n|d|s\");",
                             L"n = g_nJResult0; d = g_dJResult0; s = g_sJResult0;",
                             L"JCallFunction(\"NobodyHasThis\", \"\", \"n\");", L"m = g_nJResult0;"});
  script.m_aVariable.Add(Number(L"n", 0, 2));
  script.m_aVariable.Add(Number(L"d", 0, 2, 3));
  script.m_aVariable.Add(Text(L"s", L"", 2));
  // m starts at 7 and the first call leaves 1 in g_nJResult0. Reading 0 at the end therefore shows
  // that the unknown call reset the answer and that m was really assigned.
  script.m_aVariable.Add(Number(L"m", 7, 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  STDGlobeInfo()->DelFunction(L"QN_TestPoint", 0);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 1.0);
  EXPECT_EQ(script.m_aVariable[1].m_dValue, 2.5);
  EXPECT_EQ(script.m_aVariable[2].m_sValue, CString(L"a\"b"));
  // An unknown function leaves no stale answer behind.
  EXPECT_EQ(script.m_aVariable[3].m_dValue, 0.0);
}

TEST_F(ScriptExec, SetVarAndTextStyles) {
  // The three values test how JSetVar chooses a kind: 3.50 stays text because a number would lose
  // its last zero, 3.5 becomes a number, and 1,2,3 becomes a point.
  JScript script = WithCode({L"JSetVar(\"a\", \"3.50\"); JSetVar(\"b\", \"3.5\"); JSetVar(\"c\", \"1,2,3\");",
                             L"JGetTextStyle(\"nostyle\", \"textHeight\"); h = g_dJResult0;"});
  script.m_aVariable.Add(Number(L"h", 0, 2, 3));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  // h was added before the run and keeps index 0; a, b and c are appended by the script in the
  // order of its calls.
  ASSERT_EQ(script.m_aVariable.GetSize(), 4);
  // A text height asked of a style that does not exist comes back as 1.
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 1.0);
  EXPECT_EQ(script.m_aVariable[1].m_nType, 1);
  EXPECT_EQ(script.m_aVariable[1].m_sValue, CString(L"3.50"));
  EXPECT_EQ(script.m_aVariable[2].m_nType, 0);
  EXPECT_EQ(script.m_aVariable[2].m_dValue, 3.5);
  EXPECT_EQ(script.m_aVariable[3].m_nType, 1);
  EXPECT_EQ(script.m_aVariable[3].m_nStat, 1);
}

TEST_F(ScriptExec, CallRunsAnotherActionWithArgumentsAndResults) {
  // The 1 picks the action added below, and the 0 is the running action. In the last argument the
  // part before ||| lists outputs and the part after it inputs: x becomes 5 for the call, then r
  // takes x.
  JScript script = WithCode({L"jcall(\"\", 1, \"r=x|||x=5\");", L"jcall(\"\", 0, \"\");"});
  JAction called;
  called.m_aCode.Add(L"line(point(0, 0), point(x, 0));");
  script.m_aAction.Add(called);
  script.m_aVariable.Add(Number(L"x", 1));
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  // The call of the running action itself ran nothing.
  ASSERT_EQ(out.m_aOutLines.GetSize(), 1);
  // The end point is 5,0,0 and not 1,0,0, so the called action worked with the argument and not
  // with the value 1 that the script's variable x holds.
  EXPECT_EQ(out.m_aOutLines[0], CString(L"LINE=|=10=|=0,0,0=|=11=|=5,0,0"));
  EXPECT_EQ(script.m_aVariable[1].m_dValue, 5.0);
}

TEST_F(ScriptExec, MutualCallsAreBounded) {
  JScript script = WithCode({L"jcall(\"\", 1, \"\");"});
  JAction a1, a2;
  // Each pass through this action draws one line before calling on, so the number of images tells
  // how often the two actions went round.
  a1.m_aCode.Add(L"line(point(0, 0), point(1, 0)); jcall(\"\", 2, \"\");");
  a2.m_aCode.Add(L"jcall(\"\", 1, \"\");");
  script.m_aAction.Add(a1);
  script.m_aAction.Add(a2);
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  EXPECT_GT(out.m_cDatabase.m_aImage.GetSize(), 0);
  // The bound ends the recursion without failing the run: it returns 1, with at least one and at
  // most 32 lines drawn.
  EXPECT_LE(out.m_cDatabase.m_aImage.GetSize(), 32);
}

TEST_F(ScriptExec, PreludeDrawsEveryKind) {
  JScript script = WithCode({L"point pts[3] = {point(0, 0), point(1, 0), point(1, 1)};",
                             L"pline(pts, 3, 1); circle(point(1, 2, 3), 2); arc(point(0, 0), 1, 0, 1.5);",
                             L"text(point(0, 0), \"a=|=b\", 2.5); text(point(0, 0), \"plain\");"});
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  ASSERT_EQ(out.m_aOutLines.GetSize(), 5);
  // The points are joined by semicolons, and the closing argument 1 of pline appears in the field
  // after 14.
  EXPECT_EQ(out.m_aOutLines[0], CString(L"POLYLINE=|=10=|=0,0,0;1,0,0;1,1,0=|=14=|=1"));
  // The text contains =|=, the separator of the output line itself, so it is written as the hex
  // codes of its characters: a is 61, = is 3D, | is 7C and b is 62. Index 3 follows the polyline,
  // circle and arc.
  EXPECT_EQ(out.m_aOutLines[3], CString(L"TEXT=|=10=|=0,0,0=|=40=|=2.5=|=1#=|=613D7C3D62"));
  // Every line made an image.
  EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 5);
}

TEST_F(ScriptExec, ChineseTextWithSeparatorsKeepsItsCharacters) {
  JScript script = WithCode({L"text(point(0, 0), \"宽=|=度\", 2.5);"});
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  ASSERT_EQ(out.m_cDatabase.m_aImage.GetSize(), 1);
  // The check is made on the image and not on the output line, so it covers the way back as well:
  // the encoded text must be turned into the original wide characters.
  auto* text = dynamic_cast<JText*>(out.m_cDatabase.m_aImage[0]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_sText, CString(L"宽=|=度"));
}

TEST_F(ScriptExec, RunStateAndHooks) {
  // These are static because the lambdas below capture nothing and could not reach ordinary
  // locals.
  static int starts = 0, ends = 0;
  STDGlobeInfo()->AddFunction(L"AcDbBulidScriptStart", [] { starts++; }, 0);
  STDGlobeInfo()->AddFunction(L"AcDbBulidScriptEnd", [] { ends++; }, 0);
  JScript good = WithCode({L"int a = 1;"});
  JScript bad = WithCode({L"nothing_here();"});
  CRunJScriptOut out1, out2;
  EXPECT_EQ(CRunJScript::ExecuteScript(good, out1), 1);
  EXPECT_EQ(CRunJScript::ExecuteScript(bad, out2), 0);
  STDGlobeInfo()->DelFunction(L"AcDbBulidScript", 1);
  // The start hook runs for the failing script too, so a start is not always followed by an end.
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(ends, 1);  // not after a failed run
  // The failed run came last, so the 0 in this file shows that the running flag is cleared after a
  // failure as well, even though the end hook is not called then.
  std::ifstream ini(root_ + "/Support/Location/Frame.ini");
  std::stringstream text;
  text << ini.rdbuf();
  EXPECT_NE(text.str().find("IsBulidScript=0"), std::string::npos) << text.str();
}

TEST_F(ScriptExec, OutputReturnAnswersAQuery) {
  // circle returns the id of the new image. The query names that id and asks for field 40, which
  // for this circle is its radius 4.
  JScript script = WithCode({L"int id = circle(point(0, 0), 4);",
                             L"joutputreturn((\"GETENT=|=\" + X2S(id) + \"=|=40\").GetBuffer());",
                             L"s = g_sJResult0;"});
  script.m_aVariable.Add(Text(L"s", L"", 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  // Only the first character is compared, so the number of decimals in the answer does not matter.
  EXPECT_EQ(script.m_aVariable[0].m_sValue.Left(1), CString(L"4")) << CStringA(WCharToChar(script.m_aVariable[0].m_sValue)).GetString();
}

TEST_F(ScriptExec, CallOfAScriptFileIsRecorded) {
  JScript called = WithCode({L"y = x + 1;"});
  called.m_aVariable.Add(Number(L"x", 0));
  called.m_aVariable.Add(Number(L"y", 0));
  const std::string file = Native("scripts/called.qnf");
  ASSERT_EQ(called.SaveNoEncryptFile(CString(file.c_str())), 1);

  JScript script = WithCode({L"jcall(\"called.qnf\", 0, \"r=x|||x=4\");"});
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  // The called script is given by bare file name and is found next to this path. main.qnf itself
  // is never written; only its folder counts.
  out.m_sScriptPath = CString((root_ + "/scripts/main.qnf").c_str());
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  // Outputs read the called script's variables as the host holds them.
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 4.0);
  ASSERT_EQ(script.m_aRunCall.GetSize(), 1);
  // The record keeps the name as the caller wrote it, not the full path it was found under.
  EXPECT_EQ(script.m_aRunCall[0].m_sGivenPath, CString(L"called.qnf"));
  EXPECT_EQ(script.m_aRunCall[0].m_bFailed, 0);
}

// A called script that is not there, or holds no script, would leave its
// part out unseen: the run fails, its error names the file and the reason at
// the caller's line, and the caller draws nothing.
TEST_F(ScriptExec, CallOfAMissingOrUnreadableFileFailsTheRunNamingIt) {
  // This text gets past a check on length, so it has to be rejected by its content; the
  // one-character file below covers the short case.
  WriteFile("scripts/text.qnf", "this is no script, only text long enough to pass forty bytes");
  WriteFile("scripts/short.qnf", "X");
  ASSERT_EQ(0, system(("mkdir -p '" + Native("scripts/folder.qnf") + "'").c_str()));
  // no regular file: said as such, never as a file that may not be read
  ASSERT_EQ(0, mkfifo(Native("scripts/fifo.qnf").c_str(), 0600));
  // The link leads to a device that never reaches its end, so reading it until the end would hang.
  // The kind of the link's target has to be checked before any reading.
  ASSERT_EQ(0, symlink("/dev/zero", Native("scripts/zero.qnf").c_str()));
  // Binding a socket to a path is what creates the socket file. The descriptor stays open through
  // all cases and is closed after the loop.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = Native("scripts/socket.qnf");
    // sun_path is a small fixed array. The path must be strictly shorter so that the copy below,
    // which includes the ending zero, fits.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ASSERT_EQ(0, listen(listener, 1));
  }
  struct Case {
    const char* file;
    const char* why;
  } cases[] = {
      {"absent.qnf", "not found"},
      {"text.qnf", "not a script file"},
      {"short.qnf", "not a script file"},
      {"folder.qnf", "a folder, not a script file"},
      {"fifo.qnf", "not a regular file"},
      {"zero.qnf", "not a regular file"},
      {"socket.qnf", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const CString call = L"jcall(\"" + CString(ZkFromUtf8(c.file).c_str()) + L"\", 0, \"\");";
    // The call stands third, after an empty line, so the expected position is LINE:3 in the
    // message and 2 in m_nErrorLine.
    JScript script = WithCode({L"line(point(0, 0), point(2, 0));", L"", call.GetString(), L"line(point(0, 0), point(3, 0));"});
    CRunJScriptOut out;
    out.m_sScriptPath = CString((root_ + "/scripts/main.qnf").c_str());
    ZkScriptedAnswers answers;
    ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 0);
    const std::string error = CStringA(WCharToChar(out.m_sError)).GetString();
    // rfind with start position 0 can match only at the very beginning, so this tests a prefix.
    EXPECT_EQ(0u, error.rfind(std::string("Error: called script ") + c.file + " (", 0)) << error;
    // The closing bracket right after the file name shows that the bracketed path ends in this
    // file, followed directly by the reason.
    EXPECT_NE(std::string::npos, error.find(std::string(c.file) + "): " + c.why)) << error;
    EXPECT_NE(std::string::npos, error.find("LINE:3")) << error;
    EXPECT_EQ(out.m_nErrorLine, 2);
    EXPECT_TRUE(answers.shown().empty()) << "no update message inside a run";
    // The line() before the call leaves no image either, so a failed run does not deliver half a
    // drawing.
    EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 0);
  }
  close(listener);
  // Opening the same file for editing still tells the user.
  ZkScriptedAnswers answers;
  JScript opened;
  EXPECT_EQ(opened.ReadFile(CString(Native("scripts/text.qnf").c_str())), 0);
  EXPECT_EQ(answers.shown().size(), 1u);
}

// Points cross modules as text: the base library's number texts, the
// geometry library, the declarations, the prelude's image lines and the
// values of point variables all give the same digits.
TEST_F(ScriptExec, PointTextsHaveTheSameDigitsInEveryModule) {
  // Numbers are rounded to six decimals without an exponent: 0.1234567 gives 0.123457, 0.0000006
  // gives 0.000001, and 1e21 is written out in full. A tiny negative value keeps its sign and
  // becomes -0.
  struct P {
    double x, y, z;
    const wchar_t* text;
  } pts[] = {{0.1234567, 1e-7, 1e21, L"0.123457,0,1000000000000000000000"},
             {-0.0000001, 2.5, -3, L"-0,2.5,-3"},
             {1234567.125, 0.0000006, 100, L"1234567.125,0.000001,100"}};
  for (const P& p : pts) {
    const CString text(p.text);
    const JPoint3d pt(p.x, p.y, p.z);
    EXPECT_EQ(CStringOpr::TrimZero(p.x, -1, 1) + L"," + CStringOpr::TrimZero(p.y, -1, 1) + L"," +
                  CStringOpr::TrimZero(p.z, -1, 1),
              text);
    CDoubleArray numbers;
    numbers.Add(p.x);
    numbers.Add(p.y);
    numbers.Add(p.z);
    CString joined = numbers.GetDataToString();
    // The number array joins its values with colons, so these are swapped for commas before the
    // digits are compared.
    joined.Replace(L':', L',');
    EXPECT_EQ(joined, text);
    EXPECT_EQ(pt.GetDataToString(), text);
    EXPECT_EQ(JLine(pt, pt).GetImageString(), L"LINE=|=10=|=" + text + L"=|=11=|=" + text);
    // A point variable holding the point, declared and set from a point.
    JVariable v = Text(L"p", L"", 0);
    v.m_nStat = 1;
    CString full;
    // Seventeen significant digits keep a double exactly, so the rounding seen in the declaration
    // below is done by the declaring code and not by this text.
    full.Format(L"%.17g,%.17g,%.17g", p.x, p.y, p.z);
    v.m_sValue = full;
    JVariableArray vars;
    vars.Add(v);
    CStringArray lines, types;
    ASSERT_EQ(CRunJScript::AddJVariableArrayToScript(lines, types, vars, 1, L""), 1);
    ASSERT_EQ(lines.GetSize(), 1);
    EXPECT_EQ(lines[0], L"point p = point(" + text + L");");
    JPoint3dArray one;
    one.Add(pt);
    // This goes the other way: the point variable takes its value from a point, and its text must
    // have the same digits.
    vars.SetPointVarValue(one);
    EXPECT_EQ(vars[0].m_sValue, text);
  }
  // The prelude writes the same digits into the lines a script outputs.
  JScript script = WithCode({L"line(point(0.1234567, 1e-7, 1e21), point(-0.0000001, 2.5, -3));",
                             L"line(point(1234567.125, 0.0000006, 100), point(0, 0, 0));"});
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  ASSERT_EQ(out.m_aOutLines.GetSize(), 2);
  EXPECT_EQ(out.m_aOutLines[0], CString(L"LINE=|=10=|=") + pts[0].text + L"=|=11=|=" + pts[1].text);
  EXPECT_EQ(out.m_aOutLines[1], CString(L"LINE=|=10=|=") + pts[2].text + L"=|=11=|=0,0,0");
  ASSERT_EQ(out.m_cDatabase.m_aImage.GetSize(), 2);
  // The image was built from the output line, and writing it out again must give the same line,
  // including the rounded digits and the -0.
  EXPECT_EQ(out.m_cDatabase.m_aImage[0]->GetImageString(), out.m_aOutLines[0]);
}

TEST_F(ScriptExec, OutTypeChangesTheRunningAction) {
  JScript script = WithCode({L"JSetTextStyle(\"<sys>\", \"<outType>\", \"3\");"});
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  // The pair <sys> and <outType> is no real text style; setting it changes the kind of the running
  // action, here to 3.
  EXPECT_EQ(script.m_aAction[0].m_nKind, 3);
}

TEST_F(ScriptExec, FailedCallIsNotRepeatedInTheSameRun) {
  // The called file loads as a script but its code does not compile. Unlike a missing file, that
  // is recorded as a failed call and the caller goes on.
  JScript called = WithCode({L"y = undefined_thing;", L"line(point(0, 0), point(1, 0));"});
  const std::string file = Native("scripts/bad.qnf");
  ASSERT_EQ(called.SaveNoEncryptFile(CString(file.c_str())), 1);
  JScript script = WithCode({L"jcall(\"bad.qnf\", 0, \"\");", L"jcall(\"bad.qnf\", 0, \"\");",
                             L"line(point(0, 0), point(2, 0));"});
  CRunJScriptOut out;
  out.m_sScriptPath = CString((root_ + "/scripts/main.qnf").c_str());
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  // Two calls leave one record, so the second was answered from the first one's failure and not
  // run again.
  ASSERT_EQ(script.m_aRunCall.GetSize(), 1);
  EXPECT_EQ(script.m_aRunCall[0].m_bFailed, 1);
  // The caller went on after the failed call.
  EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 1);
}

TEST_F(ScriptExec, PublicFunctionsAreLoadedForTheAction) {
  JScript script = WithCode({L"r = twice(4);"});
  JAction pub;
  // An action of kind 4 holds functions for the others. It is loaded before the action runs, so
  // twice is known although it comes later in the array.
  pub.m_nKind = 4;
  pub.m_aCode.Add(L"int twice(int v) { return 2 * v; }");
  script.m_aAction.Add(pub);
  script.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out;
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 8.0);
  // A later run does not see the earlier run's declarations.
  JScript later = WithCode({L"r = twice(1);"});
  later.m_aVariable.Add(Number(L"r", 0, 2));
  CRunJScriptOut out2;
  // This script has no kind 4 action, so twice is undefined unless the first run's declarations
  // had stayed in the interpreter.
  EXPECT_EQ(CRunJScript::ExecuteScript(later, out2), 0);
  EXPECT_NE(out2.m_sError.Find(L"Error:"), -1);
}

TEST_F(ScriptExec, FileThatDoesNotLoadFailsTheRun) {
  JScript script = WithCode({L"line(point(0, 0), point(1, 0));"});
  JAction pub;
  pub.m_nKind = 4;
  pub.m_aCode.Add(L"int broken( { return; }");
  script.m_aAction.Add(pub);
  CRunJScriptOut out;
  EXPECT_EQ(CRunJScript::ExecuteScript(script, out), 0);
  EXPECT_EQ(out.m_nErrorLine, 0);
  EXPECT_FALSE(out.m_sError.IsEmpty());
  EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 0);
  EXPECT_FALSE(RunningScript().IsRunning());
}

// The start point of an entity-drawing action, whichever way it is read back:
// by the run's own text (the prelude defines the coordinates as doubles), or
// one by one after the run (it ended early, or the prelude's coordinates
// are of another type or missing and the script declares its own).
TEST_F(ScriptExec, StartPointReadBackForEntityDrawing) {
  std::ifstream in(zkTestSourceDir() + "/framework/script/prelude/script.cxx", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string shipped = bytes.str();
  const std::string decl = "double g_dStartX = 0, g_dStartY = 0, g_dStartZ = 0;";
  // A missing declaration has to stop the test here, because replacing at npos would throw in the
  // helper below.
  ASSERT_NE(shipped.find(decl), std::string::npos);
  auto preludeWith = [&](const std::string& replacement) {
    std::string p = shipped;
    p.replace(p.find(decl), decl.size(), replacement);
    return p;
  };
  struct Case {
    const char* name;
    std::string prelude;
    const wchar_t* code;
    int ok;
  } cases[] = {
      {"set by the script", shipped, L"g_dStartX = 1.5; g_dStartY = -2; g_dStartZ = 3;", 1},
      {"the script reads back values of its own first", shipped,
       L"JVarResult(\"7\"); JVarResult(\"8\"); g_dStartX = 1.5; g_dStartY = -2; g_dStartZ = 3; JVarResult(\"9\");",
       1},
      {"the run throws after setting them", shipped, L"g_dStartX = 1.5; g_dStartY = -2; g_dStartZ = 3; throw 1;", 0},
      {"coordinates of another type", preludeWith("float g_dStartX = 0, g_dStartY = 0, g_dStartZ = 0;"),
       L"g_dStartX = 1.5; g_dStartY = -2; g_dStartZ = 3;", 1},
      {"declared by the script", preludeWith(""), L"double g_dStartX = 1.5, g_dStartY = -2, g_dStartZ = 3;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case puts its own prelude in place before the run, which also overwrites the one left
    // by the case before it.
    WriteFile("Support/Script/script.cxx", c.prelude);
    JScript script = WithCode({c.code});
    // This flag marks the action as entity-drawing; the start point is then expected in m_ptStart,
    // even after the run that throws.
    script.m_aAction[0].m_bEntityDraw = 1;
    CRunJScriptOut out;
    ASSERT_EQ(CRunJScript::ExecuteScript(script, out), c.ok) << CStringA(WCharToChar(out.m_sError)).GetString();
    EXPECT_EQ(script.m_ptStart.x, 1.5);
    EXPECT_EQ(script.m_ptStart.y, -2.0);
    EXPECT_EQ(script.m_ptStart.z, 3.0);
  }
}

TEST(ScriptErrorMapping, TableOfCases) {
  CStringArray lines;
  lines.Add(L"int x;");
  lines.Add(L"#line 0\n");
  lines.Add(L"a");
  lines.Add(L"");
  lines.Add(L"b");
  CString msg = L"Error: bad FILE:t LINE:2 trailing\nWarning: w LINE:9\n";
  // The 2 is the index where the action's lines begin. LINE:2 is the second non-empty line from
  // there, b, which is third once the empty line counts: the message says 3 and the result is 2.
  // Text after the number is dropped, and the warning's own number stays.
  EXPECT_EQ(CRunJScript::MapErrorLine(lines, 2, msg), 2);
  EXPECT_EQ(msg, CString(L"Error: bad FILE:t LINE:3\nWarning: w LINE:9"));
  CString none = L"Error: x";
  // A message without a line number gives -1 and is left unchanged.
  EXPECT_EQ(CRunJScript::MapErrorLine(lines, 0, none), -1);
  EXPECT_EQ(none, CString(L"Error: x"));
}

}  // namespace

namespace {

// A run's code is kept for the next run of the same script (the parameter
// frame's and the point prompts' runs): whatever changed between two runs,
// the second draws what its own values, text, include and prelude say.
class ScriptRunAgain : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    frametest::PreludeTree::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // code would go on with a tree that was not fully set up.
    if (HasFatalFailure()) return;
    prelude_ = ReadFile("Support/Script/script.cxx");
    // WallScale is added to the prelude so that a test can change what the prelude says and see it
    // in the drawn length. Wall in the include serves the same purpose.
    WriteFile("Support/Script/script.cxx", prelude_ + "double WallScale() { return 1; }\n");
    WriteFile("scripts/wall.h", "int Wall() { return 1; }\n");
  }
  std::string ReadFile(const std::string& rel) {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The one line the script draws, as the output lists it.
  CString Drawn(JScript script) {
    CRunJScriptOut out;
    out.m_sScriptPath = CString((root_ + "/scripts/wall.qnf").c_str());
    // script is this function's own copy, so whatever the run writes into it does not reach the
    // caller, which can pass the same script again.
    EXPECT_EQ(CRunJScript::ExecuteScript(script, out), 1) << CStringA(WCharToChar(out.m_sError)).GetString();
    // With no line or several, the placeholder makes the caller's comparison fail instead of
    // reading an index that may not exist.
    return out.m_aOutLines.GetSize() == 1 ? out.m_aOutLines[0] : CString(L"(none)");
  }
  // The prelude as the base SetUp left it, without WallScale; every variant is built by appending
  // to this text.
  std::string prelude_;
};

TEST_F(ScriptRunAgain, EachRunDrawsWithItsOwnValuesTextIncludeAndPrelude) {
  auto script = [](const wchar_t* code, double n, const wchar_t* p) {
    JScript s = WithCode({L"#include \"wall.h\"", code});
    s.m_aVariable.Add(Number(L"n", n, 0, 1));
    JVariable at = Text(L"P", p);
    at.m_nStat = 1;
    s.m_aVariable.Add(at);
    return s;
  };
  // The end point's x is a product of all three sources, so each change shows: 5 * 1 * 1 = 5 at
  // first, 5 * 3 * 1 = 15 with the changed include, 5 * 1 * 4 = 20 with the changed prelude.
  const wchar_t* plain = L"line(P, point(n * Wall() * WallScale(), 0, 0));";
  struct Case {
    const char* what;
    JScript second;
    std::function<void()> between;
    const wchar_t* drawn;
    // Only a change of values may reuse the code kept from the first run. Changed text, include or
    // prelude must be read anew, or the old drawing would come back.
    bool reused;  // the first run's code
  } cases[] = {
      {"other values", script(plain, 7, L"3,4,0"), nullptr, L"LINE=|=10=|=3,4,0=|=11=|=7,0,0", true},
      {"other text", script(L"line(P, point(n * Wall() * WallScale() * 2, 0, 0));", 5, L"1,2,0"), nullptr,
       L"LINE=|=10=|=1,2,0=|=11=|=10,0,0", false},
      {"a changed include", script(plain, 5, L"1,2,0"),
       [this] { WriteFile("scripts/wall.h", "int Wall() { return 3; }\n"); }, L"LINE=|=10=|=1,2,0=|=11=|=15,0,0",
       false},
      {"a changed prelude", script(plain, 5, L"1,2,0"),
       [this] { WriteFile("Support/Script/script.cxx", prelude_ + "double WallScale() { return 4; }\n"); },
       L"LINE=|=10=|=1,2,0=|=11=|=20,0,0", false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This run fills the kept code with the plain script, so the next run has something to reuse
    // or to reject.
    EXPECT_EQ(Drawn(script(plain, 5, L"1,2,0")), CString(L"LINE=|=10=|=1,2,0=|=11=|=5,0,0"));
    if (c.between) c.between();
    // The counter keeps growing over runs, so it is read just before the second run and only the
    // increase is judged.
    const long reused = G__cint_pathcount(G__CINT_TEXT_REUSED);
    EXPECT_EQ(Drawn(c.second), CString(c.drawn));
    EXPECT_EQ(c.reused, G__cint_pathcount(G__CINT_TEXT_REUSED) > reused);
    // The repeat covers the state after a change: whether the second run reused the code or read
    // it anew, the third must draw the same.
    EXPECT_EQ(Drawn(c.second), CString(c.drawn));
    // Both files go back to factor 1; otherwise the next case's first run would not draw 5,0,0.
    WriteFile("Support/Script/script.cxx", prelude_ + "double WallScale() { return 1; }\n");
    WriteFile("scripts/wall.h", "int Wall() { return 1; }\n");
  }
}

}  // namespace
