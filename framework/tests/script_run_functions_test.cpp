// The framework's script functions as the stand-alone program meets them:
// registered at start-up, called by name through the base library's table.
#include <gtest/gtest.h>

#include <zkwin.h>

#include <JDatabase.h>
#include <JImage.h>
#include <STDGlobeInfo.h>

#include "FrameGlobeInfo.h"
#include "JScript.h"
#include "JVariable.h"
#include "RunJImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "ScriptTestUtil.h"

namespace script_run_functions_test {

namespace {

// RegisteredAtStartUp looks up each of these names, so a function added here must also be
// registered by the framework.
const wchar_t* const kNames[] = {L"QN_CurTime",          L"QN_JsSleep",          L"QN_GroupLength",
                                 L"QN_GroupDouble",      L"QN_GroupString",      L"QN_GetXData",
                                 L"QN_SetXData",         L"QN_CurveInterect",    L"QN_CurveDistAtPoint",
                                 L"QN_CurvePointAtDist", L"QN_CurveClosestPoint", L"QN_CurveEndDist",
                                 L"QN_CurveBreak",       L"QN_CurveMerge"};

CSTDGlobeInfo* Base() { return STDGlobeInfo(); }

// Runs name with the parameters; the results as "a|b" ("<untouched>" when
// the call left the caller's list alone).
CString Call(const wchar_t* name, CString p1 = CString(), CString p2 = CString(), CString p3 = CString(),
             CString p4 = CString()) {
  // A result list outlives the call that set it. Planting a marker first shows whether the
  // function answered, and stops an earlier test's result from passing as this one's.
  CStringArray marker;
  marker.Add(L"<untouched>");
  Base()->SetResult(marker);
  EXPECT_NE(0, Base()->RunFunction(name, p1, p2, p3, p4)) << CStringA(name);
  CString all = Base()->GetResult(0);
  // A second result is appended when it is not empty, so "1|10" means two results, while an empty
  // second one looks the same as none. Results after the second are not seen.
  if (!Base()->GetResult(1).IsEmpty()) all += L"|" + Base()->GetResult(1);
  return all;
}

// Calls no init itself: the names must already be in the table when the tests begin.
TEST(FrameScriptFunctions, RegisteredAtStartUp) {
  for (const wchar_t* name : kNames) EXPECT_TRUE(Base()->HasFunction(name)) << CStringA(name);
}

// Registering under a name already in the table overwrites its entry. The stub answers "other"
// until init puts the framework's function back, which leaves the marker alone without a run.
TEST(FrameScriptFunctions, InitReplacesAnEarlierEntry) {
  struct Local {
    static void Other() { STDGlobeInfo()->SetResult(L"other"); }
  };
  Base()->AddFunction(L"QN_CurveEndDist", &Local::Other, 0);
  EXPECT_EQ(L"other", Call(L"QN_CurveEndDist", L"1"));
  CRunJImage::init();
  EXPECT_EQ(L"<untouched>", Call(L"QN_CurveEndDist", L"1"));  // no run: nothing answered
  // The table is shared by the whole process. Dropping the entry and running init again leaves the
  // name registered for later tests.
  Base()->DelFunction(L"QN_CurveEndDist", 0);
  CRunJImage::init();
}

// Tests that replace the process clock; TearDown lifts the override so later tests see real time.
class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override { ZkClearClockOverride(); }
  void SetLocal(int y, int mo, int d, int h, int mi, int s) {
    // The wall clock is UTC; pick the UTC time that reads as the wanted
    // local time by measuring the zone's offset at that moment.
    SYSTEMTIME utc = {};
    utc.wYear = y; utc.wMonth = mo; utc.wDay = d; utc.wHour = h; utc.wMinute = mi; utc.wSecond = s;
    ZkSetClockOverrideSystemTime(utc, 1000);
    SYSTEMTIME local;
    GetLocalTime(&local);
    FILETIME fu, fl;
    SystemTimeToFileTime(&utc, &fu);
    SystemTimeToFileTime(&local, &fl);
    // Joins the two halves of each FILETIME into one 64-bit count of 100 ns units, so the times
    // can be subtracted.
    const ULONGLONG u = (ULONGLONG(fu.dwHighDateTime) << 32) | fu.dwLowDateTime;
    const ULONGLONG l = (ULONGLONG(fl.dwHighDateTime) << 32) | fl.dwLowDateTime;
    // In a zone eight hours ahead, 14:07 UTC reads as 22:07, so l - u is eight hours and the clock
    // is set to 06:07 UTC, which reads as 14:07. West of UTC the unsigned difference wraps, and
    // subtracting it wraps back to the right value. The offset is measured at u, so u and the
    // result must lie on the same side of a daylight saving change.
    ZkSetClockOverride(u - (l - u), 1000);
  }
};

// The single-digit month, day, minute and second are chosen to show padding: the default gives
// 14:07:09, while "%H:%M" gives 14:7.
TEST_F(ClockTest, CurTimeFormats) {
  SetLocal(2024, 3, 5, 14, 7, 9);
  struct Case {
    const wchar_t* format;
    const wchar_t* want;
  } cases[] = {
      {L"", L"2024-03-05 14:07:09"},  // padded default
      {L"%H:%M", L"14:7"},            // a script's format taken as written
      {L"%Y", L"2024"},
  };
  for (const Case& c : cases) EXPECT_EQ(CString(c.want), Call(L"QN_CurTime", c.format)) << CStringA(c.format);
}

// The sleep advances the overridden tick count, 5000 + 250 = 5250, so the test does not really
// wait. A negative or non-numeric duration adds nothing.
TEST_F(ClockTest, JsSleepWaitsOnTheInjectedClock) {
  ZkSetClockOverride(0x01D0000000000000ULL, 5000);
  EXPECT_EQ(L"<untouched>", Call(L"QN_JsSleep", L"250"));
  EXPECT_EQ(5250u, GetTickCount64());
  Call(L"QN_JsSleep", L"-5");
  Call(L"QN_JsSleep", L"abc");
  EXPECT_EQ(5250u, GetTickCount64());
}

// Type 0 keeps its value in m_dValue; TextVar's type 1 keeps it in m_sValue.
JVariable NumberVar(const wchar_t* name, double v) {
  JVariable x;
  x.m_sName = name;
  x.m_nType = 0;
  x.m_dValue = v;
  return x;
}

JVariable TextVar(const wchar_t* name, const wchar_t* v) {
  JVariable x;
  x.m_sName = name;
  x.m_nType = 1;
  x.m_sValue = v;
  return x;
}

// A running script with one variable of each shape the group functions tell apart: a number, a
// list of members, a table of cells and an empty group. RunningScript() borrows script_ by
// pointer, so TearDown clears it before the script is destroyed.
class GroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_.m_aVariable.Add(NumberVar(L"n", 2.5));
    JVariable custom;
    custom.m_sName = L"custom";
    custom.m_nType = 2;
    // With this state the group is a list of its members; the table below uses state 0 and holds
    // its data in cells.
    custom.m_nStat = 2;
    JVariableArray members;
    members.Add(NumberVar(L"a", 1));
    members.Add(TextVar(L"b", L"second"));
    members.Add(NumberVar(L"c", 3));
    custom.SetVarArray(members);
    script_.m_aVariable.Add(custom);

    JVariable table;
    table.m_sName = L"sets";
    table.m_nType = 2;
    table.m_nStat = 0;
    JVariableArray cols;
    cols.Add(NumberVar(L"w", 0));
    cols.Add(NumberVar(L"h", 0));
    // Fills two rows by three columns although there are two column variables. The expected column
    // count of 3 can therefore come from the cells alone.
    for (int r = 0; r < 2; r++)
      for (int c = 0; c < 3; c++) {
        CString s;
        s.Format(L"r%dc%d", r, c);
        cols.m_cDefault.GetItemPtr(r, c)->sText = s;
      }
    table.SetVarArray(cols);
    script_.m_aVariable.Add(table);

    JVariable empty;
    empty.m_sName = L"empty";
    empty.m_nType = 2;
    empty.m_nStat = 2;
    script_.m_aVariable.Add(empty);
    script_.m_aVariable.Add(NumberVar(L"n", 99));  // the first of a name counts

    RunningScript().m_pRunScript = &script_;
    // The folder of this path is where relative script names are looked up; main.qnf itself is not
    // created here.
    RunningScript().m_sCurPath = CString(dir_.path.c_str()) + L"/main.qnf";
  }
  void TearDown() override {
    RunningScript().m_pRunScript = nullptr;
    RunningScript().m_sCurPath.Empty();
  }
  JScript script_;
  st::TempDir dir_;
};

// For a table the length's index picks the dimension, 0 for rows and 1 for columns; the list
// answers 3 even for index 1. A plain number counts as one element and ignores its indexes, so 5,5
// still reads 2.5. An empty group has length 1 yet an empty string, and indexes outside the range,
// -1 included, give empty text. QN_GroupDouble hands back the cell's text unchanged.
TEST_F(GroupTest, LengthAndStringOfTheRunningScript) {
  struct Case {
    const wchar_t* fn;
    const wchar_t* name;
    const wchar_t* p2;
    const wchar_t* p3;
    const wchar_t* want;
  } cases[] = {
      {L"QN_GroupLength", L"n", L"0", L"", L"1"},
      {L"QN_GroupLength", L"missing", L"0", L"", L"0"},
      {L"QN_GroupLength", L"custom", L"1", L"", L"3"},
      {L"QN_GroupLength", L"sets", L"0", L"", L"2"},  // rows
      {L"QN_GroupLength", L"sets", L"1", L"", L"3"},  // columns
      {L"QN_GroupLength", L"empty", L"0", L"", L"1"},
      {L"QN_GroupString", L"n", L"5", L"5", L"2.5"},
      {L"QN_GroupString", L"missing", L"0", L"0", L""},
      {L"QN_GroupString", L"custom", L"0", L"0", L"1"},
      {L"QN_GroupString", L"custom", L"1", L"0", L"second"},
      {L"QN_GroupString", L"custom", L"3", L"0", L""},
      {L"QN_GroupString", L"custom", L"-1", L"0", L""},
      {L"QN_GroupString", L"sets", L"1", L"2", L"r1c2"},
      {L"QN_GroupDouble", L"sets", L"0", L"1", L"r0c1"},
      {L"QN_GroupString", L"sets", L"2", L"0", L""},
      {L"QN_GroupString", L"empty", L"0", L"0", L""},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(c.want, Call(c.fn, L"", c.name, c.p2, c.p3).GetString()) << CStringA(c.fn) << " " << CStringA(c.name)
                                                                    << " " << CStringA(c.p2);
}

// The file's "n" holds text the running script lacks, so the answer tells which of the two was
// read, by relative name and by full path.
TEST_F(GroupTest, ScriptFileBesideTheRunningScript) {
  JScript other;
  other.m_aVariable.Add(TextVar(L"n", L"from file"));
  const CString path = CString(dir_.path.c_str()) + L"/other.qnf";
  ASSERT_NE(0, other.SaveFile(path, 0));
  EXPECT_EQ(L"from file", Call(L"QN_GroupString", L"other.qnf", L"n"));
  EXPECT_EQ(L"from file", Call(L"QN_GroupString", path, L"n"));
  // No such file: the running script answers.
  EXPECT_EQ(L"2.5", Call(L"QN_GroupString", L"absent.qnf", L"n"));
  // A file that is no script: read fails, nothing found.
  st::PutFile(CString(dir_.path.c_str()) + L"/junk.qnf", st::Bytes{1, 2, 3});
  // The running script would have answered 1 here. A file that exists but cannot be read therefore
  // does not fall back to it, unlike an absent one.
  EXPECT_EQ(L"0", Call(L"QN_GroupLength", L"junk.qnf", L"n"));
}

// Uses no fixture, so no running script is set. The functions still answer, with "0" and an empty
// string, rather than leaving the marker.
TEST(FrameScriptFunctions, GroupWithoutARunAnswersNothingFound) {
  EXPECT_EQ(L"0", Call(L"QN_GroupLength", L"", L"n", L"0"));
  EXPECT_EQ(L"", Call(L"QN_GroupString", L"", L"n", L"0", L"0"));
}

// Image 1 is a line of length 10 along the x axis and image 2 a text. m_pCurOut borrows out_, so
// it is cleared before the output is freed.
class CurveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_.reset(new CRunJScriptOut);
    JDatabase& db = out_->m_cDatabase;
    ASSERT_EQ(1, CRunJImage::OutPutToImage(&db, L"LINE=|=10=|=0,0,0=|=11=|=10,0,0"));
    ASSERT_EQ(1, CRunJImage::OutPutToImage(&db, L"TEXT=|=10=|=5,5,0=|=1=|=abc=|=40=|=3.5"));
    RunningScript().m_pCurOut = out_.get();
  }
  void TearDown() override { RunningScript().m_pCurOut = nullptr; }
  std::unique_ptr<CRunJScriptOut> out_;
};

// The first result is a success flag and the second the value. Point 3,7,0 projects onto the line
// at 3,0,0. Distance 11 lies past the end at 10 and answers flag 0 with a zero point, whereas an
// image that is no curve, or does not exist, leaves the result list untouched.
TEST_F(CurveTest, CurveFunctionsOnTheRunsImages) {
  struct Case {
    const wchar_t* fn;
    const wchar_t* id;
    const wchar_t* arg;
    const wchar_t* want;
  } cases[] = {
      {L"QN_CurveEndDist", L"1", L"", L"1|10"},
      {L"QN_CurveDistAtPoint", L"1", L"4,0,0", L"1|4"},
      {L"QN_CurvePointAtDist", L"1", L"2.5", L"1|2.5,0,0"},
      {L"QN_CurveClosestPoint", L"1", L"3,7,0", L"1|3,0,0"},
      {L"QN_CurvePointAtDist", L"1", L"11", L"0|0,0,0"},
      {L"QN_CurveEndDist", L"2", L"", L"<untouched>"},     // a text is no curve
      {L"QN_CurveEndDist", L"99", L"", L"<untouched>"},    // no such image
      {L"QN_CurveInterect", L"1", L"1,0,0", L"<untouched>"},
      {L"QN_CurveBreak", L"1", L"", L"<untouched>"},
      {L"QN_GetXData", L"1", L"", L"<untouched>"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(c.want, Call(c.fn, c.id, c.arg).GetString()) << CStringA(c.fn) << " " << CStringA(c.arg);
}

}  // namespace

}  // namespace script_run_functions_test
