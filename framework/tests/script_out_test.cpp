/*
 * Checks the result object of a script run: what it holds when built, what Reset, copying and
 * destruction do to it, and how ShowReusltData presents its current action. Fill loads a result
 * with sample data, which the reset and assignment tests then look for member by member. The
 * RunOutShow tests run against a temporary folder of their own and a recorder that collects shell
 * calls in g_shell, so they can tell which file would have been opened. That fixture changes
 * process-wide state (environment variables, the recorder, RunningScript()), so what SetUp sets
 * has to be undone in TearDown.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <afxcmn.h>
#include <afxwin.h>

#include <string>
#include <vector>

#include "BasaluneShell.h"
#include "JImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "StringOpr.h"
#include "script_frame_test_util.h"
#include "test_folder.h"

namespace script_out_test {

namespace {

// Shared by the RunOutShow tests; SetUp empties it, so a test counts only the shell calls it
// caused itself.
std::vector<ZkShellCall> g_shell;
void RecordShell(const ZkShellCall& call) { g_shell.push_back(call); }

// A result carrying something in every member the copy rules name.
void Fill(CRunJScriptOut& out) {
  JAction act;
  act.m_sName = L"act";
  out.m_aAction.Add(act);
  out.m_nCurAct = 0;
  out.m_sSpare = L"spare";
  out.m_sError = L"Error: x LINE:2";
  out.m_nErrorLine = 2;
  out.m_aOutLines.Add(L"LINE,0,0,0,1,1,0");
  out.m_cDatabase.AddImgToDb(new JLine(JPoint3d(0, 0), JPoint3d(1, 1)));
  out.m_sScriptPath = L"/s/a.qnf";
  out.m_nOutMode = 1;
  out.m_aReport.Add(7);
  out.m_sPlainOut = L"plain";
  // Writes straight through the returned pointer, so the table has to provide a cell at 1, 2
  // although nothing sized it before.
  out.m_cTableOut.GetItemPtr(1, 2)->sText = L"cell";
  CTableTitleParam title;
  title.sTitleName = L"title";
  out.m_aTitle.Add(title);
  JScript called;
  called.m_sAuthor = L"called";
  out.m_aScript.Add(called);
}

TEST(RunOut, ConstructedEmpty) {
  CRunJScriptOut out;
  EXPECT_EQ(-1, out.m_nErrorLine);
  EXPECT_EQ(0, out.m_nOutMode);
  EXPECT_EQ(nullptr, out.m_pProgress);
  EXPECT_EQ(nullptr, out.m_pStatusBar);
  EXPECT_TRUE(out.m_sSpare.IsEmpty());
  EXPECT_EQ(0, out.m_cDatabase.m_aImage.GetSize());
}

// Reset is partial: the actions' output lines, report bytes, error and script path outlive it. A
// caller that needs a wholly empty result has to start from a new object.
TEST(RunOut, ResetEmptiesImagesTablesTitlesAndScriptsOnly) {
  CRunJScriptOut out;
  Fill(out);
  out.Reset();
  EXPECT_EQ(0, out.m_cDatabase.m_aImage.GetSize());
  EXPECT_EQ(0, out.m_cTableOut.nRow);
  EXPECT_EQ(0, out.m_cTableOut.GetSize());
  EXPECT_EQ(0, out.m_aTitle.GetSize());
  EXPECT_EQ(0, out.m_aScript.GetSize());
  EXPECT_STREQ(L"spare", out.m_sSpare.GetString());
  EXPECT_STREQ(L"Error: x LINE:2", out.m_sError.GetString());
  EXPECT_EQ(2, out.m_nErrorLine);
  EXPECT_EQ(1, out.m_aOutLines.GetSize());
  EXPECT_EQ(1, out.m_aReport.GetSize());
  EXPECT_STREQ(L"plain", out.m_sPlainOut.GetString());
  EXPECT_EQ(1, out.m_nOutMode);
  EXPECT_STREQ(L"/s/a.qnf", out.m_sScriptPath.GetString());
}

// Both sides get a different progress bar, so a copied pointer would show: dst must still point to
// its own bar afterwards.
TEST(RunOut, AssignmentCopiesTheResultButNotTheCallersControls) {
  CRunJScriptOut src;
  Fill(src);
  CProgressCtrl bar;
  src.m_pProgress = &bar;
  CRunJScriptOut dst;
  CProgressCtrl own;
  dst.m_pProgress = &own;
  // The target starts with two images and the source has one, so a count of 1 afterwards proves
  // replacement; appending would give 3.
  dst.m_cDatabase.AddImgToDb(new JLine(JPoint3d(5, 5), JPoint3d(6, 6)));
  dst.m_cDatabase.AddImgToDb(new JLine(JPoint3d(5, 5), JPoint3d(7, 7)));
  dst = src;
  EXPECT_EQ(1, dst.m_aAction.GetSize());
  EXPECT_EQ(0, dst.m_nCurAct);
  EXPECT_STREQ(L"spare", dst.m_sSpare.GetString());
  EXPECT_STREQ(L"Error: x LINE:2", dst.m_sError.GetString());
  EXPECT_EQ(2, dst.m_nErrorLine);
  ASSERT_EQ(1, dst.m_aOutLines.GetSize());
  EXPECT_STREQ(L"LINE,0,0,0,1,1,0", dst.m_aOutLines[0].GetString());
  ASSERT_EQ(1, dst.m_cDatabase.m_aImage.GetSize());
  // Own images, not the source's.
  EXPECT_NE(src.m_cDatabase.m_aImage[0], dst.m_cDatabase.m_aImage[0]);
  EXPECT_STREQ(L"/s/a.qnf", dst.m_sScriptPath.GetString());
  EXPECT_EQ(1, dst.m_nOutMode);
  ASSERT_EQ(1, dst.m_aReport.GetSize());
  EXPECT_EQ(7, dst.m_aReport[0]);
  EXPECT_STREQ(L"plain", dst.m_sPlainOut.GetString());
  EXPECT_STREQ(L"cell", dst.m_cTableOut.GetItem(1, 2).sText.GetString());
  ASSERT_EQ(1, dst.m_aTitle.GetSize());
  EXPECT_STREQ(L"title", dst.m_aTitle[0].sTitleName.GetString());
  ASSERT_EQ(1, dst.m_aScript.GetSize());
  EXPECT_STREQ(L"called", dst.m_aScript[0].m_sAuthor.GetString());
  EXPECT_EQ(&own, dst.m_pProgress);

  // An assignment that emptied its target before reading the source would lose the image here.
  dst = dst;  // no change
  EXPECT_EQ(1, dst.m_cDatabase.m_aImage.GetSize());
  // A copy-constructed result has no earlier control to keep, so it starts with none instead of
  // taking the source's bar.
  CRunJScriptOut copy(src);
  EXPECT_EQ(1, copy.m_cDatabase.m_aImage.GetSize());
  EXPECT_EQ(nullptr, copy.m_pProgress);
}

// The run state holds a bare pointer to a local object. The destructor has to clear it, or it
// would dangle once the inner block ends.
TEST(RunOut, DestroyedResultIsForgottenByTheRunState) {
  CRunningScript& rs = RunningScript();
  {
    CRunJScriptOut out;
    rs.m_pCurOut = &out;
  }
  EXPECT_EQ(nullptr, rs.m_pCurOut);
}

class RunOutFrame : public frametest::StagedTree {};

TEST_F(RunOutFrame, FromScriptTakesItsStylesThenTheFrameworksPlainOnes) {
  CFrameGlobeInfo* frame = FrameGlobeInfo();
  frame->InitDwgSetting();
  // The lists are emptied after InitDwgSetting so that only the entries added below count: one
  // own, one system and one user entry make the 3 expected, in that order.
  frame->m_arrSysLayer.RemoveAll();
  frame->m_arrUserLayer.RemoveAll();
  frame->m_arrSysFont.RemoveAll();
  frame->m_arrUserFont.RemoveAll();
  frame->m_arrSysLayer.Add(JLayer(L"sys", L"SYS"));
  frame->m_arrUserLayer.Add(JLayer(L"usr", L"USR"));
  JFont sf, uf, own;
  sf.m_sStyleName = L"SYSF";
  uf.m_sStyleName = L"USRF";
  own.m_sStyleName = L"OWNF";
  frame->m_arrSysFont.Add(sf);
  frame->m_arrUserFont.Add(uf);
  frame->m_SysDimStyle.m_sName = L"RUNDIM";
  frame->m_SysDimStyle.m_dArrowSize = 4.25;

  JScript script;
  script.m_aLayer.Add(JLayer(L"own", L"OWN"));
  script.m_aFont.Add(own);
  script.m_sFilePath = L"/scripts/x.qnf";
  script.m_sAuthor = L"me";
  CRunJScriptOut out(script);
  ASSERT_EQ(3, out.m_cDatabase.m_aLayer.GetSize());
  EXPECT_STREQ(L"OWN", out.m_cDatabase.m_aLayer[0].m_sName.GetString());
  EXPECT_STREQ(L"SYS", out.m_cDatabase.m_aLayer[1].m_sName.GetString());
  EXPECT_STREQ(L"USR", out.m_cDatabase.m_aLayer[2].m_sName.GetString());
  ASSERT_EQ(3, out.m_cDatabase.m_aFont.GetSize());
  EXPECT_STREQ(L"OWNF", out.m_cDatabase.m_aFont[0].m_sStyleName.GetString());
  EXPECT_STREQ(L"SYSF", out.m_cDatabase.m_aFont[1].m_sStyleName.GetString());
  EXPECT_STREQ(L"USRF", out.m_cDatabase.m_aFont[2].m_sStyleName.GetString());
  EXPECT_STREQ(L"/scripts/x.qnf", out.m_sScriptPath.GetString());
  EXPECT_STREQ(L"me", out.m_sAuthor.GetString());
  EXPECT_EQ(-1, out.m_nErrorLine);
  // the run's database carries the system dimension style, also in a copy
  EXPECT_TRUE(out.m_cDatabase.m_DimStyle == frame->m_SysDimStyle);
  CRunJScriptOut copy(out);
  EXPECT_STREQ(L"RUNDIM", copy.m_cDatabase.m_DimStyle.m_sName.GetString());
  EXPECT_DOUBLE_EQ(4.25, copy.m_cDatabase.m_DimStyle.m_dArrowSize);
}

class RunOutShow : public ::testing::Test {
 protected:
  std::string dir;
  std::string oldTmp;
  bool hadTmp = false;
  ZkShellRecorder oldRecorder = nullptr;
  void SetUp() override {
    dir = ZkMakeTestFolder("zk-out-");
    ASSERT_FALSE(dir.empty());
    if (const char* t = getenv("TMPDIR")) {
      hadTmp = true;
      oldTmp = t;
    }
    // The variable holds for the whole process, which is why its old value was saved first.
    setenv("TMPDIR", dir.c_str(), 1);
    // Reports take the plain path: no Word, its warning already shown.
    setenv("ZK_OFFICE_OFF", "1", 1);
    RunningScript().m_bWordWarned = 1;
    g_shell.clear();
    oldRecorder = ZkSetShellRecorder(RecordShell);
  }
  void TearDown() override {
    ZkSetShellRecorder(oldRecorder);
    unsetenv("ZK_OFFICE_OFF");
    RunningScript().m_bWordWarned = 0;
    // An empty oldTmp could mean unset or set to nothing; hadTmp tells the two apart, so the
    // environment is restored exactly.
    if (hadTmp)
      setenv("TMPDIR", oldTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(0, system(cmd.c_str()));
  }
  // Selects index 0, so it fits a result without earlier actions; with some present, the first of
  // them would stay current.
  static void Report(CRunJScriptOut& out, int kind) {
    JAction act;
    act.m_nKind = kind;
    out.m_aAction.Add(act);
    out.m_nCurAct = 0;
  }
};

// Covers an empty list and an index one past the end: with one action, index 1 is already outside.
// Both return 0.
TEST_F(RunOutShow, CurrentActionOutsideTheListShowsNothing) {
  CRunJScriptOut out;
  EXPECT_EQ(0, out.ShowReusltData());
  Report(out, 1);
  out.m_nCurAct = 1;
  EXPECT_EQ(0, out.ShowReusltData());
  EXPECT_TRUE(g_shell.empty());
}

// With output mode 1 the report goes into m_aReport instead of a file opened through the shell.
TEST_F(RunOutShow, PreviewKeepsTheReportBytesAndLeavesNoFile) {
  CRunJScriptOut out;
  Report(out, 1);
  out.m_nOutMode = 1;
  out.m_sPlainOut = L"长度 = 5\r\nok";
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD, CRect(0, 0, 100, 10), &owner, 3));
  out.m_pProgress = &bar;
  EXPECT_EQ(1, out.ShowReusltData());
  EXPECT_EQ(100, bar.GetPos());
  // The bytes are in the byte-file form: writing them back gives the
  // report's GBK text lines.
  CStringA expected(L"长度 = 5\r\nok\r\n");
  // One array element per byte: the two Chinese characters take 4 bytes in GBK, " = 5" takes 4,
  // "ok" 2 and the two line ends 4, so 14 in all. The last line end is added, as m_sPlainOut has
  // none.
  ASSERT_EQ(expected.GetLength(), out.m_aReport.GetSize());
  CMemFile mem;
  ASSERT_EQ(1, CStringOpr::SaveByteArrayToFile(out.m_aReport, mem));
  const ULONGLONG n = mem.GetLength();
  std::string text(static_cast<size_t>(n), '\0');
  // Writing left the position at the end of the memory file, so it has to go back before the read.
  mem.SeekToBegin();
  mem.Read(&text[0], static_cast<UINT>(n));
  EXPECT_EQ(std::string(expected.GetString(), expected.GetLength()), text);
  EXPECT_TRUE(g_shell.empty());
  EXPECT_EQ(0, CStringOpr::FindFile(CStringOpr::GetTempFilePath(L"~QnZkTemp.txt", 0)));
  owner.DestroyWindow();
}

TEST_F(RunOutShow, ShownReportOpensTheTextFileAndKeepsIt) {
  // A file of that name is there already: it is not overwritten.
  const CString taken = CStringOpr::GetTempFilePath(L"~QnZkTemp.txt", 1);
  CRunJScriptOut out;
  Report(out, 1);
  out.m_sPlainOut = L"a\nb";
  EXPECT_EQ(1, out.ShowReusltData());
  ASSERT_EQ(1u, g_shell.size());
  EXPECT_STREQ(L"open", g_shell[0].verb.GetString());
  EXPECT_EQ(SW_SHOWMAXIMIZED, g_shell[0].show);
  EXPECT_NE(taken, g_shell[0].file);
  // The 13 characters are the full length of "~QnZkTemp.txt": a free name is found by changing
  // what stands before it, and the ending stays.
  EXPECT_TRUE(g_shell[0].file.Right(13) == L"~QnZkTemp.txt");
  CStringArray lines;
  ASSERT_EQ(1, CStringOpr::LoadTextFile(lines, g_shell[0].file));
  ASSERT_EQ(2, lines.GetSize());
  EXPECT_STREQ(L"a", lines[0].GetString());
  EXPECT_STREQ(L"b", lines[1].GetString());
  // The bytes are collected for a preview only; a shown report leaves the array empty.
  EXPECT_TRUE(out.m_aReport.GetSize() == 0);
}

// Returns 1 although nothing is opened, unlike an index outside the list, which gives 0. The plain
// text is set so that a kind wrongly taken for a report would reach the shell.
TEST_F(RunOutShow, DrawingsAndOtherKindsPresentNothingHere) {
  // Tables (kind 2) go to Excel: script_office_excel_test.cpp.
  for (int kind : {0, 3, 4, 5}) {
    CRunJScriptOut out;
    Report(out, kind);
    out.m_sPlainOut = L"x";
    EXPECT_EQ(1, out.ShowReusltData());
  }
  EXPECT_TRUE(g_shell.empty());
}

}  // namespace

}  // namespace script_out_test
