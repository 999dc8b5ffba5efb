// CAcOpr against the host: command text typed into the main window, system
// variables with their own types, line weights and the host's facts.
#include "rxmfcapi.h"  // the window layer first
#include "test_support.h"

#include <cmath>
#include <limits>

#include "AcOpr.h"
#include "opr_support.h"

namespace {
// Shared log of these tests: the commands append to it and the tests compare the whole list, so
// both the contents and the order count.
std::vector<std::wstring> g_ran;
void zkRanCommand() { g_ran.push_back(L"ZKRAN"); }
// Run by the ZKASK command. It logs around a nested ExecuteCommand and a prompt; had the queued
// ZKRAN started too early, its entry would stand before "ASK end".
void zkAskingCommand() {
  g_ran.push_back(L"ASK start");
  g_ran.push_back(L"running " + std::to_wstring(CAcOpr::IsRunningCmd()));
  CAcOpr::ExecuteCommand(L"ZKRAN");  // queued behind this command
  ads_point p;
  // The prompt lets the host take input while the command is still active, which gives the queued
  // line a chance to run. The point itself is not used.
  acedGetPoint(nullptr, L"\nPoint: ", p);
  g_ran.push_back(L"ASK end");
}
// Registered as ZKMATCHPROP, so the name of the running command is what separates it from
// zkAskingCommand, which logs 1.
void zkMatchLike() { g_ran.push_back(L"running " + std::to_wstring(CAcOpr::IsRunningCmd())); }

class AcOprCommands : public ::testing::Test {
protected:
  void SetUp() override {
    acDocManager->closeAll();
    acDocManager->appContextNewDocument(nullptr);
    acedRegCmds->addCommand(L"ZK_OPR", L"ZKRAN", L"ZKRAN", ACRX_CMD_MODAL, zkRanCommand);
    acedRegCmds->addCommand(L"ZK_OPR", L"ZKASK", L"ZKASK", ACRX_CMD_MODAL, zkAskingCommand);
    acedRegCmds->addCommand(L"ZK_OPR", L"ZKMATCHPROP", L"ZKMATCHPROP", ACRX_CMD_MODAL, zkMatchLike);
    g_ran.clear();
    // Input left over from an earlier test is run off here with nothing typed. That may start one
    // of the commands just registered, so the log is cleared once more afterwards.
    TypedInput none({});
    acedHostIdle();
    acedRunInput();
    g_ran.clear();
  }
  void TearDown() override {
    // The three commands share one group, so removing the group takes them out together.
    acedRegCmds->removeGroup(L"ZK_OPR");
    acDocManager->closeAll();
  }
};
}  // namespace

// A blank ends a piece, so two blanks in a row give an empty piece between them, while a blank at
// the end adds nothing: "A  B" gives three pieces and "A B " gives two. Quoted pieces keep their
// quotes in the result.
TEST(AcOprAnalyse, SplitsAtBlanksAndKeepsQuotedPiecesWhole) {
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> words;
  } cases[] = {
      {L"", {}},
      {L"LINE", {L"LINE"}},
      {L"A B", {L"A", L"B"}},
      {L"A  B", {L"A", L"", L"B"}},
      {L"A B ", {L"A", L"B"}},
      {L" A", {L"", L"A"}},
      {L"OPEN \"C:\\my file.dwg\" \" \"", {L"OPEN", L"\"C:\\my file.dwg\"", L"\" \""}},
      {L"OPEN \"a b\" x", {L"OPEN", L"\"a b\"", L"x"}},
      // no closing quote: the rest of the line from the quote on
      {L"W \"abc def", {L"W", L"\"abc def"}},
      // a closing quote but no blank after it: the rest of the line
      {L"W \"a b\"", {L"W", L"\"a b\""}},
  };
  for (const Case& c : cases) {
    CStringArray words;
    // The old entry must be gone after the call. The empty line shows it best, since its expected
    // result is no words at all.
    words.Add(L"stale");
    CAcOpr::AnalyseCommand(c.line, words);
    std::vector<std::wstring> got;
    for (INT_PTR i = 0; i < words.GetSize(); ++i) got.push_back((LPCWSTR)words[i]);
    EXPECT_EQ(got, c.words) << c.line;
  }
}

TEST_F(AcOprCommands, ExecuteCommandIsQueuedAndRunsAtTheNextIdlePoint) {
  CAcOpr::ExecuteCommand(L"ZKRAN");
  EXPECT_EQ(acedHostQueuedInput(), 2);  // the cancel and the line
  // Nothing has run yet: ExecuteCommand returns before the command starts, so a caller can't rely
  // on its effects on the next line.
  EXPECT_TRUE(g_ran.empty());
  {
    // No typed input is supplied, so what runs here comes from the queue.
    TypedInput in({});
    EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
  }
  EXPECT_EQ(g_ran, (std::vector<std::wstring>{L"ZKRAN"}));
  EXPECT_EQ(acedHostQueuedInput(), 0);
}

// ZKASK queues ZKRAN before its prompt, yet the log must show "ASK end" ahead of "ZKRAN". The
// pause at the prompt doesn't count as an idle point for the queued line.
TEST_F(AcOprCommands, ExecuteCommandInsideACommandRunsAfterItEnds) {
  {
    // The second line answers the point prompt of ZKASK.
    TypedInput in({L"ZKASK", L"1,1"});
    EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
  }
  EXPECT_EQ(g_ran, (std::vector<std::wstring>{L"ASK start", L"running 1", L"ASK end", L"ZKRAN"}));
}

TEST_F(AcOprCommands, EmptyTextStillSendsThreeMessages) {
  // This text has no line end, so it stays half typed. The count of 2 below is the same as
  // ExecuteCommand gives for a real command on an empty queue.
  CAcOpr::SendAcadCommand(L"ZKR");
  CAcOpr::ExecuteCommand(L"");  // the ESC drops the half-typed text
  EXPECT_EQ(acedHostQueuedInput(), 2);
  TypedInput in({});
  acedRunInput();  // an empty line repeats the last command, whichever it was
}

// IsRunningCmd gives 0 with no command active and also inside this command, so a caller can't tell
// the two apart by its result.
TEST_F(AcOprCommands, RunningCommandExceptMatchProperties) {
  EXPECT_EQ(CAcOpr::IsRunningCmd(), 0);
  {
    TypedInput in({L"ZKMATCHPROP"});
    EXPECT_EQ(acedRunInput(), 1) << acedHostLastError();
  }
  EXPECT_EQ(g_ran, (std::vector<std::wstring>{L"running 0"}));
}

TEST_F(AcOprCommands, VariablesKeepTheirTypes) {
  int osmode = -1;
  // 0x10007 is cut to 0x0007, so 7 is read back. The call still reports success, and the reading
  // below uses the name in lower case.
  EXPECT_EQ(CAcOpr::SetVar(L"OSMODE", 0x10007), RTNORM);  // the low 16 bits
  EXPECT_EQ(CAcOpr::GetVar(L"osmode", osmode), RTNORM);
  EXPECT_EQ(osmode, 7);
  // setOsMode reports success as 1, not as RTNORM. This text replaces the 7 stored above with 14.
  EXPECT_EQ(CAcOpr::setOsMode(L"whatever"), 1);
  EXPECT_EQ(CAcOpr::GetVar(L"OSMODE", osmode), RTNORM);
  EXPECT_EQ(osmode, 14);

  double scale = 0;
  EXPECT_EQ(CAcOpr::SetVar(L"LTSCALE", 2.5), RTNORM);
  EXPECT_EQ(CAcOpr::GetVar(L"LTSCALE", scale), RTNORM);
  EXPECT_DOUBLE_EQ(scale, 2.5);
  EXPECT_EQ(CAcOpr::SetVar(L"LTSCALE", -1.0), RTERROR);  // the host refuses it
  // A refused value must leave the earlier one in place, so 2.5 is still read.
  EXPECT_EQ(CAcOpr::GetVar(L"LTSCALE", scale), RTNORM);
  EXPECT_DOUBLE_EQ(scale, 2.5);

  // The lock covers the new layer and the drawing's own variables below. The checks up to the
  // unlock are EXPECTs, which don't leave the test when they fail.
  acDocManager->lockDocument(curDoc());
  addLayer(curDoc()->database(), L"墙体");
  CString layer;
  EXPECT_EQ(CAcOpr::SetVar(L"CLAYER", CString(L"墙体")), RTNORM);
  EXPECT_EQ(CAcOpr::GetVar(L"CLAYER", layer), RTNORM);
  EXPECT_STREQ(layer, L"墙体");
  // a text variable is not written through a number
  EXPECT_EQ(CAcOpr::SetVar(L"CLAYER", 3), RTERROR);

  double p[3] = {1, 2, 3};
  // Written through the array form and read through the point form, then the other way round, so
  // the two forms are checked against each other.
  EXPECT_EQ(CAcOpr::SetVar(L"INSBASE", p), RTNORM);
  AcGePoint3d base;
  EXPECT_EQ(CAcOpr::GetVar(L"INSBASE", base), RTNORM);
  expectPt(base, 1, 2, 3);
  EXPECT_EQ(CAcOpr::SetVar(L"INSBASE", AcGePoint3d(4, 5, 6)), RTNORM);
  double q[3] = {0, 0, 0};
  EXPECT_EQ(CAcOpr::GetVar(L"INSBASE", q), RTNORM);
  EXPECT_EQ(q[2], 6);
  acDocManager->unlockDocument(curDoc());
}

TEST_F(AcOprCommands, UnknownVariableFailsAndLeavesValues) {
  int i = 42;
  double d = 4.2;
  CString s = L"kept";
  // The array and the point start with the same 7, 8, 9, because they behave differently on
  // failure: the array keeps its values and the point is reset.
  double p[3] = {7, 8, 9};
  AcGePoint3d pt(7, 8, 9);
  EXPECT_EQ(CAcOpr::GetVar(L"NO_SUCH_VAR", i), RTERROR);
  EXPECT_EQ(CAcOpr::GetVar(L"NO_SUCH_VAR", d), RTERROR);
  EXPECT_EQ(CAcOpr::GetVar(L"NO_SUCH_VAR", s), RTERROR);
  EXPECT_EQ(CAcOpr::GetVar(L"NO_SUCH_VAR", p), RTERROR);
  EXPECT_EQ(CAcOpr::GetVar(L"NO_SUCH_VAR", pt), RTERROR);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(d, 4.2);
  EXPECT_STREQ(s, L"kept");
  EXPECT_EQ(p[0], 7);
  expectPt(pt, 0, 0, 0);  // the point form gives the origin
  EXPECT_EQ(CAcOpr::SetVar(L"NO_SUCH_VAR", 1), RTERROR);
  EXPECT_EQ(CAcOpr::SetVar(L"NO_SUCH_VAR", 1.0), RTERROR);
  EXPECT_EQ(CAcOpr::SetVar(L"NO_SUCH_VAR", CString(L"x")), RTERROR);
  EXPECT_EQ(CAcOpr::SetVar(L"NO_SUCH_VAR", p), RTERROR);
}

TEST_F(AcOprCommands, HostFactsAndSpaces) {
  EXPECT_STREQ(CAcOpr::GetAutoCADVersion(), L"17.1s (LMS Tech)");
  AcDbDatabase* db = curDoc()->database();
  // The document's own database is changed below by setTilemode, so the document is locked first.
  acDocManager->lockDocument(curDoc());
  EXPECT_STREQ(CAcOpr::GetCurSpace(db), L"*Model_Space");
  EXPECT_STREQ(CAcOpr::GetCurSpace(nullptr), L"*Model_Space");
  // After this switch a null database must give the same answer as db, which shows that null
  // stands for the current drawing and is looked up at each call.
  db->setTilemode(false);
  EXPECT_STREQ(CAcOpr::GetCurSpace(db), L"*Paper_Space");
  EXPECT_STREQ(CAcOpr::GetCurSpace(nullptr), L"*Paper_Space");
  // a side database in tile mode is in model space whatever the document does
  AcDbDatabase side(true, true);
  EXPECT_STREQ(CAcOpr::GetCurSpace(&side), L"*Model_Space");
  acDocManager->unlockDocument(curDoc());
}

TEST_F(AcOprCommands, StandardFilesAreFoundOrReported) {
  // Declared ahead of acedSetEnv, so it is in place before the search path is stored.
  PrivateRegistry registry;
  TempDir dir;
  writeText(dir.file("zk_support.lin"), "*X,x\n");
  // The path is widened byte by byte, which is correct for ASCII paths.
  std::wstring folder(dir.path.begin(), dir.path.end());
  // The temporary folder becomes the search path, so a bare file name is enough to find the file
  // below.
  acedSetEnv(L"ACAD", folder.c_str());
  std::wstring log;
  TypedInput quiet({}, &log);
  // A marker value: a successful search must replace it with the full path, and a failed one must
  // leave it as it is.
  CString path = L"unchanged";
  EXPECT_EQ(CAcOpr::findStandardAcadFile(L"zk_support.lin", path), 1);
  EXPECT_STREQ(path, dir.wfile("zk_support.lin").c_str());
  path = L"unchanged";
  EXPECT_EQ(CAcOpr::findStandardAcadFile(L"zk_missing.lin", path), 0);
  EXPECT_STREQ(path, L"unchanged");
  // The whole log is compared, so this also proves that the successful search printed nothing.
  EXPECT_EQ(log, L"Could not find standard AutoCAD file \"zk_missing.lin\".");
}

TEST(AcOprLineWeight, WidthsMapToWeightsByTheirBounds) {
  struct Case {
    double width;
    int weight;
  } cases[] = {
      {-5, -3},    {-2.99, -3}, {-2.5, -2},  {-1.99, -2}, {-1.0, -1},  {-0.991, -1}, {-0.99, 0},   {0.0, 0},
      {0.000009, 0}, {0.00001, 5}, {0.05, 5}, {0.051, 9},  {0.09, 9},   {0.13, 13},   {0.14, 15},   {0.18, 18},
      {0.2, 20},   {0.25, 25},  {0.3, 30},   {0.35, 35},  {0.4, 40},   {0.5, 50},    {0.53, 53},   {0.6, 60},
      {0.7, 70},   {0.8, 80},   {0.9, 90},   {1.0, 100},  {1.06, 106}, {1.2, 120},   {1.4, 140},   {1.58, 158},
      {2.0, 200},  {2.01, 211}, {5.0, 211},  {std::numeric_limits<double>::infinity(), 211},
      {std::nan(""), -1},
  };
  // The cast to int makes a failed check print the weight as a number beside the width.
  for (const Case& c : cases) EXPECT_EQ((int)CAcOpr::DoubleToLnWeight(c.width), c.weight) << c.width;
}
