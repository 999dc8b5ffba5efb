// The script language's CAD built-ins: their registration over the
// framework's, the calling convention, range texts, the drawing's settings
// as code lines, system variables, printing, commands, points, selections,
// frames and the tags of drawn script graphics.
#include <afxwin.h>  // the window layer before the ADS names
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

#include "AcDwgSet.h"
#include "AcEntityHooks.h"
#include "AcEntAdd.h"
#include "AcJScript.h"
#include "AcJScript3D.h"
#include "AcOpr.h"
#include "IntArray.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "aced.h"
#include "acedads.h"
#include "custom_support.h"
#include "settings_support.h"

namespace {
// The table outlives each test: registered handlers and the last results stay in it until
// something replaces them, so tests seed the results before a call and remove the functions they
// add.
CSTDFunctionTable* T() { return STDFunctionTable(); }

// The results as the script would read them: every text up to the first
// empty one.
std::vector<std::wstring> Answers() {
  // The loop has no other bound, so it relies on GetResult giving an empty text past the last
  // result. An empty answer in the middle hides what follows it: "1", "", "3" would read as just
  // "1".
  std::vector<std::wstring> r;
  for (int i = 0;; i++) {
    const CString s = T()->GetResult(i);
    if (s.IsEmpty()) break;
    r.push_back(std::wstring(s));
  }
  return r;
}

// Seeds the results with two known texts. A handler that answers nothing leaves them in place,
// which tells it apart from one that answers with an empty list. Call it directly before the call
// under test, since any handler that answers overwrites the seed.
void Mark() {
  CStringArray before;
  before.Add(L"earlier");
  before.Add(L"answers");
  T()->SetResult(before);
}
// Must hold the same texts in the same order as Mark sets.
const std::vector<std::wstring> kMarked = {L"earlier", L"answers"};

// Runs a registered name with the parameters.
bool Call(const wchar_t* name, std::vector<const wchar_t*> params = {}) {
  // The parameters reach the handler in the order given. True means only that the name was run,
  // not that the handler answered: reading an unknown variable also gives true and leaves the
  // results alone.
  CStringArray list;
  for (const wchar_t* p : params) list.Add(p);
  return T()->RunFunction(name, list, nullptr) != 0;
}

// Plays the framework's own handler. Its answer differs from the "1" of the CAD handler, so the
// result shows which of the two ran.
void FrameworkTextWidth() { STDFunctionTable()->SetResult(CString(L"framework")); }
}  // namespace

TEST(JScriptRegistration, TheTablePinsNamesOrderAndTheSharedEmptyHandler) {
  // The order is part of the check: entry i is compared with row i of the table, so a name added
  // in the middle shifts every row after it.
  const wchar_t* names[] = {
      L"AcDbBulidScriptStart", L"AcDbBulidScriptEnd",   L"AcDbEntityCreate",      L"AcDbEntityOperation",
      L"QN_GetTextWidth",      L"QN_AcadRotateEnt",     L"QN_AcadBoolOper",       L"QN_AcadBoolSlice",
      L"QN_AcadSelectSingle",  L"QN_AcadSelectMultiple", L"QN_AcadSelect2Point",  L"QN_AcadSelectPoint",
      L"QN_AcadFrameShow",     L"QN_AcadFrameHide",     L"QN_AcadGetVar",         L"QN_AcadSetVar",
      L"QN_AcadPrintf",        L"QN_AcadCommand",       L"QN_AcadSetView",        L"QN_AcadSetViewRect",
      L"QN_AcadRadiEnt",       L"QN_AcadGetXData",      L"QN_AcadSetXData",       L"QN_AcadEntitySaveAs",
      L"QN_BlockMake",         L"QN_AcadBlockInsert",   L"QN_AcadBlockExplode",   L"QN_AcadBlockSetAtt",
      L"QN_AcadBlockGetAtt",   L"QN_AcadFileNew",       L"QN_AcadFileOpen",       L"QN_AcadFileSave",
      L"QN_AcadFileSaveAs",    L"QN_AcadFileClose",     L"QN_CurveInterect",      L"QN_CurveDistAtPoint",
      L"QN_CurvePointAtDist",  L"QN_CurveClosestPoint", L"QN_CurveEndDist",       L"QN_CurveBreak",
      L"QN_CurveMerge",        L"QN_AcadUpdateEnt"};
  // Row numbers count from 1, hence the i + 1 below. Row 22 is QN_AcadGetXData and row 41 is
  // QN_CurveMerge. These ten rows share one handler that does nothing, and the other 32 must each
  // have their own.
  const std::set<int> empty = {1, 2, 22, 23, 24, 25, 28, 29, 40, 41};
  int count = 0;
  const AcJScript::Builtin* b = AcJScript::Builtins(count);
  ASSERT_EQ(42, count);
  std::set<void (*)()> others;
  for (int i = 0; i < count; i++) {
    EXPECT_EQ(std::wstring(names[i]), std::wstring(b[i].name)) << "row " << i + 1;
    if (empty.count(i + 1)) {
      EXPECT_EQ(&AcJScript::BulidScriptStart, b[i].handler) << "row " << i + 1;
    } else {
      EXPECT_NE(&AcJScript::BulidScriptStart, b[i].handler) << "row " << i + 1;
      EXPECT_TRUE(others.insert(b[i].handler).second) << "row " << i + 1 << " shares a handler";
    }
  }
  // Indexes count from 0 here, so b[9] is row 10, QN_AcadSelectMultiple. These handlers have names
  // unlike their script names, and a swap of two distinct handlers would pass the loop above.
  EXPECT_EQ(&AcJScript::ScriptSelect, b[9].handler);
  EXPECT_EQ(&AcJScript::GetPoint, b[11].handler);
  EXPECT_EQ(&AcJScript::UpdateEnt, b[41].handler);
  // The picture export is not registered: scripts reach the framework's.
  for (int i = 0; i < count; i++) EXPECT_NE(&AcJScript::SaveWmfImage, b[i].handler);

  // The framework of this process keeps its own text width and curve
  // functions beneath; unloading gives exactly those back.
  std::set<std::wstring> framework;
  // Must be taken before init, because afterwards every name is present and the names that belong
  // to the framework could no longer be told apart.
  for (const wchar_t* n : names)
    if (T()->HasFunction(n)) framework.insert(n);
  AcJScript::init();
  for (const wchar_t* n : names) EXPECT_EQ(1, T()->HasFunction(n)) << std::wstring(n);
  AcJScript::uninit();
  for (const wchar_t* n : names) EXPECT_EQ(framework.count(n) ? 1 : 0, T()->HasFunction(n)) << std::wstring(n);
}

// Registrations of one name stack: init covers the handler added first, and uninit uncovers it
// again. The same call is made before, during and after, and the answer goes from "framework" to
// "1" and back.
TEST(JScriptRegistration, ReplacesTheFrameworkAndGivesItBackAtUnload) {
  // The framework registered its own text width first.
  ASSERT_EQ(1, T()->AddFunction(L"QN_GetTextWidth", FrameworkTextWidth, 0));
  ASSERT_TRUE(Call(L"QN_GetTextWidth"));
  EXPECT_EQ(std::vector<std::wstring>{L"framework"}, Answers());

  AcJScript::init();
  Mark();
  ASSERT_TRUE(Call(L"QN_GetTextWidth", {L"abc", L"Standard"}));
  // Pravik's own: outside a run the width is 1.
  EXPECT_EQ(std::vector<std::wstring>{L"1"}, Answers()) << "the framework's handler answered";

  AcJScript::uninit();
  ASSERT_TRUE(Call(L"QN_GetTextWidth"));
  EXPECT_EQ(std::vector<std::wstring>{L"framework"}, Answers());
  EXPECT_EQ(0, T()->HasFunction(L"QN_AcadGetVar"));
  // Takes the test's own handler out again, or it would keep answering for this name in later
  // tests of the process.
  T()->DelFunction(L"QN_GetTextWidth", 0);
}

TEST(JScriptRegistration, EmptyNamesLeaveEarlierResultsUntouched) {
  AcJScript::init();
  for (const wchar_t* n : {L"AcDbBulidScriptStart", L"AcDbBulidScriptEnd", L"QN_AcadGetXData", L"QN_AcadSetXData",
                           L"QN_AcadEntitySaveAs", L"QN_BlockMake", L"QN_AcadBlockSetAtt", L"QN_AcadBlockGetAtt",
                           L"QN_CurveBreak", L"QN_CurveMerge"}) {
    Mark();
    CStringArray params;
    params.Add(L"1");
    // The shared handler still counts as run, so a script that calls one of these names gets no
    // failure, only the results of whatever answered before.
    EXPECT_EQ(1, T()->RunFunction(n, params, nullptr)) << std::wstring(n);
    EXPECT_EQ(kMarked, Answers()) << std::wstring(n);
  }
  AcJScript::uninit();
}

TEST(JScriptRangeText, RunsOfConsecutiveValues) {
  // A dash joins a run in which each value is one more than the last, and a colon separates runs:
  // 3,4,5,9,11,12 becomes 3-5, 9 and 11-12. A dash can also be a sign, so "-2-1" means from -2 to
  // 1. In the last row the step after 2147483647 must not wrap round to -2147483648 and count as
  // consecutive. That lowest value is written as a subtraction because its digits alone do not fit
  // the type.
  struct Case {
    std::vector<LONG> values;
    const wchar_t* text;
  } cases[] = {
      {{}, L""},
      {{7}, L"7"},
      {{1, 2, 3}, L"1-3"},
      {{1, 5, 9}, L"1:5:9"},
      {{2, 3, 7, 8}, L"2-3:7-8"},
      {{3, 4, 5, 9, 11, 12}, L"3-5:9:11-12"},
      {{5, 4, 3}, L"5:4:3"},              // descending values are no run
      {{2, 2, 3}, L"2:2-3"},              // a repeat ends a run
      {{-2, -1, 0, 1}, L"-2-1"},
      {{2147483646, 2147483647, -2147483647 - 1}, L"2147483646-2147483647:-2147483648"},
  };
  for (const Case& c : cases) {
    CIntArray values;
    for (LONG v : c.values) values.Add(v);
    // The old text shows that the function replaces its output rather than appending to it, also
    // for an empty list, which must give an empty text.
    CString text = L"stale";
    IntArrayToRangeText(text, values);
    EXPECT_EQ(std::wstring(c.text), std::wstring(text));
  }
}

// Gives each test a drawing, the registered built-ins and a script run whose output is the
// fixture's own. Handlers reach that output only through the RunningScript state, so SetUp saves
// what it replaces there and TearDown puts it back.
class JScriptDrawing : public SettingsDrawing {
protected:
  void SetUp() override {
    SettingsDrawing::SetUp();
    AcJScript::init();
    saved = RunningScript().m_pCurOut;
    savedAllowed = RunningScript().m_bWndAllowed;
    RunningScript().m_pCurOut = &out;
    // Images of selected entities carry copies, freed through the hooks.
    JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
  }
  void TearDown() override {
    // Has to come before the hooks are cleared. The images own copies of entities that are freed
    // through those hooks, and the member itself is destroyed only after TearDown, when the hooks
    // are gone.
    out.m_cDatabase.m_aImage.Reset();
    JImage::SetEntityHooks(nullptr, nullptr);
    RunningScript().m_pCurOut = saved;
    RunningScript().m_bWndAllowed = savedAllowed;
    AcJScript::uninit();
    SettingsDrawing::TearDown();
  }
  AcDbObjectId line(double x1, double y1, double x2, double y2) {
    return addToModel(db, new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
  }
  // The run's images have been given ids up to last.
  void idsGivenUpTo(int last) { out.m_cDatabase.m_nCurId = last; }
  CRunJScriptOut out;
  CRunJScriptOut* saved = nullptr;
  int savedAllowed = 1;
  std::wstring log;
};

TEST_F(JScriptDrawing, SettingsBecomeFiveCodeLines) {
  ASSERT_EQ(1, CAcDwgSet::SetDrawScale(100, nullptr));
  config(L"DWG_N_DEC_PLACES", L"3");
  config(L"DWG_D_LINE_WIDTH", L"0.25");
  CStringArray lines;
  lines.Add(L"int a = 1;\n");
  lines.Add(L"int b = 2;\n");
  AcJScript::AddOnlyACADScript(lines);
  // The caller's lines stay in front and the five settings follow as declarations, so script code
  // placed after them can use the names. Reals are written with six decimals, so a scale of 100
  // becomes 100.000000.
  const std::vector<std::wstring> expected = {
      L"int a = 1;\n",
      L"int b = 2;\n",
      L"double dPlotScale = 1.000000;\n",
      L"double dDrawScale = 100.000000;\n",
      L"double dUnitScale = 1.000000;\n",
      L"int nDecPlaces = 3;\n",
      L"double dLineWidth = 0.250000;\n"};
  ASSERT_EQ(7, lines.GetSize());
  for (int i = 0; i < 7; i++) EXPECT_EQ(expected[i], std::wstring(lines[i]));
}

TEST_F(JScriptDrawing, SystemVariablesReadByKind) {
  AcDbObjectId layer = addLayer(db, L"图层A");
  db->setClayer(layer);
  db->setInsbase(AcGePoint3d(1.5, -2, 3));
  // OSMODE is not stored in the drawing, so a fresh drawing would not reset it. The old value is
  // kept here and put back at the end.
  int osmode = 0;
  CAcOpr::GetVar(L"OSMODE", osmode);
  ASSERT_EQ(RTNORM, CAcOpr::SetVar(L"OSMODE", 4133));
  // The kind is a request that gives way to the value's own type in some pairs: LTSCALE is a real
  // and still answers "1" for kinds 2 and 3. Where no conversion exists, as for a point asked for
  // as kind 0, the handler leaves the earlier results as they were instead of answering an empty
  // text.
  struct Case {
    const wchar_t* name;
    const wchar_t* kind;
    std::vector<std::wstring> answer;  // kMarked: nothing answered
  } cases[] = {
      {L"LTSCALE", L"0", {L"1"}},
      {L"INSBASE", L"1", {L"1.5,-2,3"}},
      {L"CLAYER", L"3", {L"图层A"}},
      {L"OSMODE", L"2", {L"4133"}},
      {L"OSMODE", L"5", {L"4133"}},
      // kinds that are not the value's own type: converted by its own type
      {L"LTSCALE", L"3", {L"1"}},
      {L"LTSCALE", L"2", {L"1"}},
      {L"OSMODE", L"0", {L"4133"}},
      {L"INSBASE", L"3", {L"1.5,-2,3"}},
      // no conversion: nothing
      {L"INSBASE", L"0", kMarked},
      {L"LTSCALE", L"1", kMarked},
      {L"LTSCALE", L"4", kMarked},
      {L"CLAYER", L"6", kMarked},
      {L"LTSCALE", L"9", kMarked},
      {L"NOSUCHVAR", L"0", kMarked},
      {L"", L"3", kMarked},
  };
  for (const Case& c : cases) {
    Mark();
    ASSERT_TRUE(Call(L"QN_AcadGetVar", {c.name, c.kind}));
    EXPECT_EQ(c.answer, Answers()) << std::wstring(c.name) << " kind " << std::wstring(c.kind);
  }
  CAcOpr::SetVar(L"OSMODE", osmode);
}

TEST_F(JScriptDrawing, SystemVariablesSetByKind) {
  addLayer(db, L"L2");
  int osmode = 0;
  CAcOpr::GetVar(L"OSMODE", osmode);
  // The rows build on each other. LTSCALE becomes 2.5 in the third row, and the later rows that
  // must change nothing expect to read 2.5 again. A point given as "4,5" gets a z of 0 and reads
  // back as "4,5,0".
  struct Case {
    const wchar_t* name;
    const wchar_t* kind;
    const wchar_t* value;
    const wchar_t* readKind;
    const wchar_t* after;
  } cases[] = {
      {L"OSMODE", L"2", L"0", L"2", L"0"},
      {L"OSMODE", L"5", L"35", L"2", L"35"},
      {L"LTSCALE", L"0", L"2.5", L"0", L"2.5"},
      {L"INSBASE", L"1", L"4,5", L"1", L"4,5,0"},
      {L"CLAYER", L"3", L"L2", L"3", L"L2"},
      {L"LTSCALE", L"4", L"7", L"0", L"2.5"},   // names are not set from text
      {L"LTSCALE", L"6", L"7", L"0", L"2.5"},
      {L"LTSCALE", L"0", L"-1", L"0", L"2.5"},  // refused by the host: unchanged
      {L"CLAYER", L"3", L"NOLAYER", L"3", L"L2"},
  };
  for (const Case& c : cases) {
    Mark();
    ASSERT_TRUE(Call(L"QN_AcadSetVar", {c.name, c.kind, c.value}));
    // Setting never answers, not even when the host refuses the value. A script learns the outcome
    // only by reading the variable back, as the next call does.
    EXPECT_EQ(kMarked, Answers());
    ASSERT_TRUE(Call(L"QN_AcadGetVar", {c.name, c.readKind}));
    EXPECT_EQ(std::vector<std::wstring>{c.after}, Answers()) << std::wstring(c.name) << " = " << std::wstring(c.value);
  }
  CAcOpr::SetVar(L"OSMODE", osmode);
}

TEST_F(JScriptDrawing, HandMadeValuesOfNamesChunksAndHandles) {
  AcDbObjectId l = line(0, 0, 1, 1);
  resbuf name;
  memset(&name, 0, sizeof name);
  name.restype = RTENAME;
  ASSERT_EQ(Acad::eOk, acdbGetAdsName(name.resval.rlname, l));
  // An entity name of all zeros stands for no entity. It still counts as converted, with an empty
  // text, unlike a value of the wrong type, which returns 0.
  resbuf nothing;
  memset(&nothing, 0, sizeof nothing);
  nothing.restype = RTENAME;
  char bytes[] = {'a', 'b', 'c', 'd', 'e', 'f'};  // no terminating zero
  resbuf chunk;
  memset(&chunk, 0, sizeof chunk);
  chunk.restype = 1004;
  // The length, not a terminator, ends the text: three of the six bytes are taken, giving "abc".
  // The copy made below keeps the length 3 but has a zero as its second byte, so its text ends
  // early, at "x".
  chunk.resval.rbinary.clen = 3;
  chunk.resval.rbinary.buf = bytes;
  resbuf zeroed = chunk;
  char early[] = {'x', 0, 'y'};
  zeroed.resval.rbinary.buf = early;
  resbuf handle;
  memset(&handle, 0, sizeof handle);
  handle.restype = RTNONE;
  // Eight characters fill the handle field completely and leave no room for a terminator, so the
  // conversion has to stop after eight by itself.
  memcpy(handle.resval.ihandle, "12345678", 8);
  resbuf real;
  memset(&real, 0, sizeof real);
  real.restype = RTREAL;
  real.resval.rreal = 2.5;

  struct Case {
    const resbuf* value;
    int kind;
    int converted;
    std::wstring text;
  } cases[] = {
      {&name, 4, 1, std::wstring(CString(handleText(l).c_str()))},
      {&nothing, 4, 1, L""},
      {&chunk, 6, 1, L"abc"},
      {&zeroed, 6, 1, L"x"},
      {&handle, 7, 1, L"12345678"},
      {&real, 4, 0, L""},
      {&real, 6, 0, L""},
      {&real, 7, 0, L""},
      {&chunk, 0, 0, L""},
      {&name, 3, 0, L""},
  };
  for (const Case& c : cases) {
    // The old text must be gone in the refused cases too, so a caller that ignores the return
    // value gets an empty text and not a leftover one.
    CString text = L"stale";
    EXPECT_EQ(c.converted, AcJScript::VarToText(*c.value, c.kind, text)) << "kind " << c.kind;
    EXPECT_EQ(c.text, std::wstring(text)) << "kind " << c.kind;
  }
}

TEST_F(JScriptDrawing, PrintfPrintsItsTextAsItStands) {
  TypedInput in({}, &log);
  // Used as a format, "%s%d%n" would make the print function read arguments nobody passed. The
  // script's text therefore has to go through as data, percent signs included.
  for (const wchar_t* text : {L"100%", L"%s%d%n", L"温度 20°"}) {
    log.clear();
    Mark();
    ASSERT_TRUE(Call(L"QN_AcadPrintf", {text}));
    EXPECT_EQ(std::wstring(text), log);
    EXPECT_EQ(kMarked, Answers());
  }
}

namespace {
// Global because the command is registered as a plain function pointer and can carry no state of
// its own.
std::vector<std::wstring> g_commands;
void ZkScriptCommand() { g_commands.push_back(L"ran"); }
}  // namespace

TEST_F(JScriptDrawing, CommandRunsAtTheNextIdlePoint) {
  acedRegCmds->addCommand(L"ZK_JSCRIPT_TEST", L"ZKJSRAN", L"ZKJSRAN", ACRX_CMD_MODAL, ZkScriptCommand);
  g_commands.clear();
  Mark();
  // The call only queues the command. It must not run while the script's handler is still active,
  // so the list is checked while empty first, and acedRunInput then plays the host's next idle
  // point.
  ASSERT_TRUE(Call(L"QN_AcadCommand", {L"ZKJSRAN"}));
  EXPECT_EQ(kMarked, Answers());
  EXPECT_TRUE(g_commands.empty()) << "ran inside the script's call";
  {
    TypedInput in({});
    acedRunInput();
  }
  EXPECT_EQ(std::vector<std::wstring>{L"ran"}, g_commands);
  // Removes the test command, so that no later test finds it registered.
  acedRegCmds->removeGroup(L"ZK_JSCRIPT_TEST");
}

TEST_F(JScriptDrawing, PointAnsweredOrCancelledKeepsTheProgressPermission) {
  // A picked point answers "1" and three coordinates, with z filled in as 0 when it was not typed;
  // a cancel answers only "0". The flag is tried with both values because the handler must leave
  // the caller's setting behind, not a fixed 1.
  struct Case {
    std::wstring typed;
    int allowed;
    std::vector<std::wstring> answer;
  } cases[] = {
      {L"3,4.5", 1, {L"1", L"3", L"4.5", L"0"}},
      {L"ESC", 1, {L"0"}},
      {L"ESC", 0, {L"0"}},
      {L"-1.25,0,2", 0, {L"1", L"-1.25", L"0", L"2"}},
  };
  for (const Case& c : cases) {
    RunningScript().m_bWndAllowed = c.allowed;
    {
      TypedInput in({c.typed}, &log);
      ASSERT_TRUE(Call(L"QN_AcadSelectPoint", {L"\nPick a corner: "}));
    }
    EXPECT_EQ(c.answer, Answers()) << std::wstring(c.typed);
    EXPECT_EQ(c.allowed, RunningScript().m_bWndAllowed);
    EXPECT_NE(std::wstring::npos, log.find(L"Pick a corner: "));
  }
}

TEST_F(JScriptDrawing, SelectionsAddImagesAndAnswerTheirIds) {
  // The four lines span x from 0 to 35 and y from 0 to 5, inside the window from -1,-1 to 40,10.
  // With ids given up to 11, their images get 12 to 15.
  for (int i = 0; i < 4; i++) line(i * 10, 0, i * 10 + 5, 5);
  line(100, 100, 110, 110);  // outside every window
  idsGivenUpTo(11);
  {
    TypedInput in({L"W", L"-1,-1", L"40,10", L""}, &log);
    ASSERT_TRUE(Call(L"QN_AcadSelectMultiple", {L"Choose the parts", L""}));
  }
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"12-15"}), Answers());
  EXPECT_NE(std::wstring::npos, log.find(L"\nChoose the parts"));
  ASSERT_EQ(4, out.m_cDatabase.m_aImage.GetSize());

  // Dropping the images and setting the counter back gives the second selection the same ids. Only
  // the notation differs then: this built-in lists each id with colons, where the other one writes
  // the range 12-15.
  out.m_cDatabase.m_aImage.Reset();
  idsGivenUpTo(11);
  ASSERT_TRUE(Call(L"QN_AcadSelect2Point", {L"", L"-1,-1", L"40,10", L"", L"0"}));
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"12:13:14:15"}), Answers());

  // Nothing there, or a filter that takes nothing: "0" and no image.
  const int before = out.m_cDatabase.m_aImage.GetSize();
  ASSERT_TRUE(Call(L"QN_AcadSelect2Point", {L"", L"200,200", L"300,300", L"", L"1"}));
  EXPECT_EQ(std::vector<std::wstring>{L"0"}, Answers());
  ASSERT_TRUE(Call(L"QN_AcadSelect2Point", {L"", L"-1,-1", L"40,10", L"CIRCLE", L"1"}));
  EXPECT_EQ(std::vector<std::wstring>{L"0"}, Answers());
  {
    TypedInput in({L"ESC"}, &log);
    ASSERT_TRUE(Call(L"QN_AcadSelectMultiple", {L"", L""}));
  }
  EXPECT_EQ(std::vector<std::wstring>{L"0"}, Answers());
  EXPECT_EQ(before, out.m_cDatabase.m_aImage.GetSize());
}

TEST_F(JScriptDrawing, WindowModeZeroLeavesOutWhatCrossesTheEdge) {
  line(0, 0, 5, 5);
  line(8, 0, 20, 0);  // crosses the right edge
  // Mode 0 takes only the line that lies wholly inside. Any other value tried, 7 as well as 1,
  // also takes the one that runs from x 8 to x 20 across the edge at 10. Each call adds new images
  // even for lines selected before, so the ids go on from 1 to 2:3 and 4:5.
  struct Case {
    const wchar_t* mode;
    std::vector<std::wstring> answer;
  } cases[] = {{L"0", {L"1", L"1"}}, {L"1", {L"1", L"2:3"}}, {L"7", {L"1", L"4:5"}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Call(L"QN_AcadSelect2Point", {L"", L"-1,-1", L"10,10", L"LINE", c.mode}));
    EXPECT_EQ(c.answer, Answers()) << "mode " << std::wstring(c.mode);
  }
}

TEST_F(JScriptDrawing, SinglePickAnswersTheImageAndThePoint) {
  AcDbObjectId l = line(0, 0, 10, 0);
  idsGivenUpTo(4);
  {
    TypedInput in({L"5,0"}, &log);
    ASSERT_TRUE(Call(L"QN_AcadSelectSingle", {L"\nPick a line: "}));
  }
  // The two fives differ in meaning: the first is the new image's id, following the 4 set above,
  // and the second is the x of the picked point.
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"5", L"5", L"0", L"0"}), Answers());
  ASSERT_EQ(1, out.m_cDatabase.m_aImage.GetSize());
  // The handle ties the image to its entity in the drawing.
  EXPECT_EQ(CString(handleText(l).c_str()), out.m_cDatabase.m_aImage[0]->m_sHandle);
  {
    TypedInput in({L"ESC"}, &log);
    ASSERT_TRUE(Call(L"QN_AcadSelectSingle", {L"\nPick a line: "}));
  }
  EXPECT_EQ(std::vector<std::wstring>{L"0"}, Answers());
  EXPECT_EQ(1, out.m_cDatabase.m_aImage.GetSize());
}

TEST_F(JScriptDrawing, FramesOfTheRunShowAndHide) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  // This local hides the fixture's member of the same name, which holds the run's output and is
  // still needed by TearDown.
  CWnd* saved = RunningScript().m_pOwner;
  RunningScript().m_pOwner = &owner;
  // Hiding twice and showing once must end visible, so the calls set a state and do not count. The
  // window is created visible, which makes the first hide a real change.
  struct Step {
    const wchar_t* name;
    bool visible;
  } steps[] = {{L"QN_AcadFrameHide", false}, {L"QN_AcadFrameHide", false}, {L"QN_AcadFrameShow", true}};
  for (const Step& s : steps) {
    Mark();
    ASSERT_TRUE(Call(s.name));
    EXPECT_EQ(s.visible, owner.IsWindowVisible() != FALSE) << std::wstring(s.name);
    EXPECT_EQ(kMarked, Answers());
  }
  // Put back before the window goes, because the owner is a local object and the pointer would
  // outlive it.
  RunningScript().m_pOwner = saved;
  owner.DestroyWindow();
}

TEST_F(JScriptDrawing, FramesWithoutAnOwnerDoNothing) {
  CWnd* owner = RunningScript().m_pOwner;
  // A run may have no owner window. The names must then still count as run and leave the results
  // alone.
  RunningScript().m_pOwner = nullptr;
  for (const wchar_t* n : {L"QN_AcadFrameHide", L"QN_AcadFrameShow"}) {
    Mark();
    ASSERT_TRUE(Call(n));
    EXPECT_EQ(kMarked, Answers());
  }
  RunningScript().m_pOwner = owner;
}

class JScriptTags : public JScriptDrawing {
protected:
  // Once setAt succeeds the database owns the group, so it is closed here and never deleted. The
  // dictionary and the group are both closed before the id is returned, which lets the caller open
  // the group again to tag it.
  AcDbObjectId group(std::vector<AcDbObjectId> members) {
    AcDbDictionary* dict = nullptr;
    EXPECT_EQ(db->getGroupDictionary(dict, AcDb::kForWrite), Acad::eOk);
    auto* g = new AcDbGroup(L"G1");
    AcDbObjectId id;
    EXPECT_EQ(dict->setAt(L"G1", g, id), Acad::eOk);
    dict->close();
    for (AcDbObjectId m : members) g->append(m);
    g->close();
    return id;
  }
  void tag(AcDbObjectId id) { ASSERT_EQ(1, CAcOpr::SetXDict(id, L"QuennitXDictRunPath", CString(L"C:\\s\\a.qnf"))); }
};

TEST_F(JScriptTags, KindsOfScriptGraphics) {
  registerPlanClasses();
  // The class has to be registered and the hierarchy rebuilt before the first AcDbJScript3D is
  // created below.
  AcDbJScript3D::rxInit();
  registerService(ACDBJSCRIPT3D_DBXSERVICE);
  acrxBuildClassHierarchy();
  AcDbObjectId script = addToModel(db, new AcDbJScript3D);
  AcDbObjectId taggedScript = addToModel(db, new AcDbJScript3D);
  AcDbObjectId plain = line(0, 0, 1, 0);
  AcDbObjectId tagged = line(0, 1, 1, 1);
  AcDbObjectId member = line(0, 2, 1, 2);
  AcDbObjectId emptyTag = line(0, 3, 1, 3);
  tag(tagged);
  // The tag sits on the group only; the member line carries none itself. This is what makes kind 2
  // differ from kind 1, where the entity has its own tag.
  tag(group({member}));
  // An empty path does not count as a tag, and neither does a text under another key, so both
  // lines must come out as kind 0.
  ASSERT_EQ(1, CAcOpr::SetXDict(emptyTag, L"QuennitXDictRunPath", CString()));
  ASSERT_EQ(1, CAcOpr::SetXDict(plain, L"QuennitXDict", CString(L"only the other key")));
  tag(taggedScript);

  // With several hits GetScriptXDataIdArray returns the kind of the last one, while GetScriptXData
  // reports the first. For tagged, member, plain that is 2 from the group member and 1 from the
  // tagged line. The found list keeps the order of the ids given.
  struct Case {
    std::vector<AcDbObjectId> ids;
    int kind;
    AcDbObjectId key;  // null: left as it was
    std::vector<AcDbObjectId> found;
    int firstKind;  // with the first hit only
  } cases[] = {
      {{}, 0, {}, {}, 0},
      {{plain, emptyTag}, 0, {}, {}, 0},
      {{plain, tagged}, 1, tagged, {tagged}, 1},
      {{member}, 2, member, {member}, 2},
      {{member, tagged}, 1, member, {member, tagged}, 2},
      {{tagged, member, plain}, 2, tagged, {tagged, member}, 1},
      {{plain, script}, 3, script, {script}, 3},
      {{script, tagged}, 1, script, {script, tagged}, 3},
      // a script entity that also carries the tag: listed twice, kind 1
      {{taggedScript}, 1, taggedScript, {taggedScript, taggedScript}, 1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    AcArray<AcDbObjectId> ids;
    for (AcDbObjectId id : c.ids) ids.append(id);
    AcArray<AcDbObjectId> found;
    EXPECT_EQ(c.kind, AcJScript::GetScriptXDataIdArray(ids, found, 0)) << "case " << i;
    ASSERT_EQ(static_cast<int>(c.found.size()), found.length()) << "case " << i;
    for (int k = 0; k < found.length(); k++) EXPECT_EQ(c.found[k], found[k]) << "case " << i;
    // Starts as a valid id, so a search without a hit can be seen to leave the caller's key
    // untouched instead of clearing it.
    AcDbObjectId key = plain;
    const int first = AcJScript::GetScriptXData(ids, key);
    EXPECT_EQ(c.key.isNull() ? plain : c.key, key) << "case " << i;
    EXPECT_EQ(c.firstKind, first) << "case " << i;
  }
}

TEST_F(JScriptDrawing, PictureOfTheRunKeepsTheImagesProportions) {
  TempDir dir;
  // The line spans 100 by 50 units, so a requested width of 200 gives a height of 200 * 50 / 100 =
  // 100. The second line lies on the lower edge of that box and does not change it.
  const int first = out.m_cDatabase.AddImgToDb(new JLine(JPoint3d(10, 20, 0), JPoint3d(110, 70, 0), L"0"));
  out.m_cDatabase.AddImgToDb(new JLine(JPoint3d(10, 20, 0), JPoint3d(60, 20, 0), L"0"));
  const std::string base = dir.file("run");
  CString ids;
  // Only the first id is passed, yet the picture is expected to hold both lines.
  ids.Format(L"%d", first);
  CStringArray params;
  params.Add(ids);
  params.Add(CString(base.c_str()));
  params.Add(L"200");
  Mark();
  // Not registered: called as the script module would call it.
  T()->AddFunction(L"ZK_TEST_SAVE_WMF", &AcJScript::SaveWmfImage, 0);
  ASSERT_EQ(1, T()->RunFunction(L"ZK_TEST_SAVE_WMF", params, nullptr));
  T()->DelFunction(L"ZK_TEST_SAVE_WMF", 0);
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"200", L"100"}), Answers());
  // Both images were drawn and stay in the drawing.
  EXPECT_EQ(2u, modelCount());
  WmfPicture pic = readWmfPicture(base + ".WMF");
  ASSERT_FALSE(pic.svg.empty()) << "wmf2svg refused " << base << ".WMF";
  ASSERT_EQ(2, pic.lines) << pic.svg;
  // The first line runs from the lower left to the upper right corner of
  // the picture (y down).
  EXPECT_NEAR(0, pic.x1, 0.5);
  EXPECT_NEAR(pic.height, pic.y1, 0.5);
  EXPECT_NEAR(pic.width, pic.x2, 0.5);
  EXPECT_NEAR(0, pic.y2, 0.5);
}

TEST_F(JScriptDrawing, NoPictureWithoutImagesOrARun) {
  TempDir dir;
  const std::string base = dir.file("none");
  CStringArray params;
  params.Add(L"1");
  params.Add(CString(base.c_str()));
  params.Add(L"100");
  T()->AddFunction(L"ZK_TEST_SAVE_WMF", &AcJScript::SaveWmfImage, 0);
  Mark();
  ASSERT_EQ(1, T()->RunFunction(L"ZK_TEST_SAVE_WMF", params, nullptr));
  EXPECT_EQ(kMarked, Answers());
  // From here the run is missing instead of the images: one image is added to the output directly,
  // so only the null pointer can stop the picture. The seeded results still stand from the first
  // call. TearDown restores the pointer.
  RunningScript().m_pCurOut = nullptr;
  out.m_cDatabase.AddImgToDb(new JLine(JPoint3d(0, 0, 0), JPoint3d(1, 1, 0), L"0"));
  ASSERT_EQ(1, T()->RunFunction(L"ZK_TEST_SAVE_WMF", params, nullptr));
  EXPECT_EQ(kMarked, Answers());
  T()->DelFunction(L"ZK_TEST_SAVE_WMF", 0);
  // A refused picture must leave no traces: no entities drawn into the model and no file on disk.
  EXPECT_EQ(0u, modelCount());
  EXPECT_FALSE(std::ifstream(base + ".WMF").good());
}
