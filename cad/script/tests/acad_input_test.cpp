// The CAD-input functions with typed input: points, vectors, distances,
// directions and angles rounded as the script reads them, picked entities'
// points and texts, and selections imported into the running output.
#include "quennit_support.h"

#include "JImage.h"
#include "QnAcadInput.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "dbents.h"
#include "dbmtext.h"

namespace {

// Checks the CAD-input functions from the script's side: each is called by name with queued
// answers in place of a user, and its results are compared as the strings a script would read. Ask
// joins the steps, feeding the typed answers, making the call and returning what Answers() then
// holds. A first result of "1" means success with the value after it, while "0" stands alone for a
// cancelled or empty pick. The command line's text gathers in log, where prompts are looked up.
class CadInput : public QuennitStarted {
 protected:
  // Calls the name with typed answers; the command line's text goes to log.
  std::vector<std::wstring> Ask(const wchar_t* name, std::vector<std::wstring> typed) {
    // Lives for this one call, so answers left over cannot reach the next one.
    TypedInput in(typed, &log);
    EXPECT_TRUE(Call(name, {L"unused"}));
    return Answers();
  }
  AcDbObjectId line(double x1, double y1, double x2, double y2) {
    return addToModel(db, new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
  }
  std::wstring log;
};

}  // namespace

// A half goes toward positive infinity, not away from zero: 2.5 gives 3 but -2.5 gives -2, and
// -7.25 to one place gives -7.2.
TEST(RoundTo, HalvesGoUpOnBothSidesOfZero) {
  struct Case {
    double x;
    int places;
    double expected;
  } cases[] = {
      {1.23456, 3, 1.235}, {-1.2346, 3, -1.235}, {-1.2344, 3, -1.234}, {2.5, 0, 3.0},  {-2.5, 0, -2.0},
      {-0.0004, 3, 0.0},   {13.0, 3, 13.0},      {359.99996, 4, 360.0}, {0.1, 1, 0.1}, {-7.25, 1, -7.2},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.expected, RoundTo(c.x, c.places)) << c.x << " to " << c.places;
  // The point overload rounds each coordinate by itself.
  const AcGePoint3d p = RoundTo(AcGePoint3d(1.23456, -1.2346, 0.0004), 3);
  EXPECT_DOUBLE_EQ(1.235, p.x);
  EXPECT_DOUBLE_EQ(-1.235, p.y);
  EXPECT_DOUBLE_EQ(0.0, p.z);
}

TEST_F(CadInput, PointsVectorsDistancesAndAnglesAsTheScriptReadsThem) {
  struct Case {
    const wchar_t* name;
    std::vector<std::wstring> typed;
    std::vector<std::wstring> answer;
  } cases[] = {
      {L"QN_AcadSelPoint", {L"1.23456,2,0"}, {L"1", L"1.235,2,0"}},
      {L"QN_AcadSelPoint", {L"-1.2346,-0.0004,7"}, {L"1", L"-1.235,0,7"}},
      {L"QN_AcadDistance", {L"0,0,0", L"3,4,12"}, {L"1", L"13"}},
      {L"QN_AcadDistance", {L"1,1", L"1.00049,1"}, {L"1", L"0"}},
      {L"QN_AcadAngle", {L"0,0", L"0,-1"}, {L"1", L"270"}},
      {L"QN_AcadAngle", {L"0,0", L"1,0"}, {L"1", L"0"}},
      {L"QN_AcadAngle", {L"2,2", L"1,3"}, {L"1", L"135"}},
      {L"QN_AcadAngle", {L"0,0", L"1,1.7320508"}, {L"1", L"60"}},
      // just short of a full turn: the same direction as 0
      {L"QN_AcadAngle", {L"0,0", L"1000,-0.000698"}, {L"1", L"0"}},
      {L"QN_AcadSelAngle", {L"0,0,0", L"2,0,0"}, {L"1", L"1,0,0"}},
      {L"QN_AcadSelAngle", {L"1,1,1", L"1,-2,1"}, {L"1", L"0,-1,0"}},
      {L"QN_AcadSelVector", {L"1,1", L"4,5.12345"}, {L"1", L"3,4.123,0"}},
      {L"QN_AcadSelVector", {L"0,0,0", L"-1.2346,0,0"}, {L"1", L"-1.235,0,0"}},
  };
  // Expected values follow from the typed points: 1,1 to 4,5.12345 is the vector 3,4.12345, read
  // as 3,4.123,0. QN_AcadSelAngle answers a unit direction, so 1,1,1 to 1,-2,1 gives 0,-1,0
  // whatever the length. In the near-full turn, -0.000698 over 1000 is about -0.00004 degrees, or
  // 359.99996, which rounds to 360 at four places and has to come out as 0.
  for (const Case& c : cases) EXPECT_EQ(c.answer, Ask(c.name, c.typed)) << std::wstring(c.name) << " " << c.typed.back();
}

TEST_F(CadInput, PromptsAndTheRubberBandFromTheStart) {
  Ask(L"QN_AcadSelPoint", {L"1,1"});
  EXPECT_NE(std::wstring::npos, log.find(L"请输入插入点:")) << log;
  Ask(L"QN_AcadDistance", {L"1,1", L"@3,4"});  // relative to the start point
  // The @ makes the second point 4,5, which is 3 and 4 away from 1,1 and so 5 in distance.
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"5"}), Answers());
  EXPECT_NE(std::wstring::npos, log.find(L"请输入起点:")) << log;
  EXPECT_NE(std::wstring::npos, log.find(L"请输入终点:")) << log;
}

TEST_F(CadInput, EscapeAtEitherPointAnswersZeroAlone) {
  for (const wchar_t* name :
       {L"QN_AcadSelVector", L"QN_AcadDistance", L"QN_AcadSelAngle", L"QN_AcadAngle", L"QN_AcadSelPoint"}) {
    // Planted first, so a function that gives up without setting its own result is caught by the
    // old one showing through.
    STDFunctionTable()->SetResult(CString(L"stale"));
    EXPECT_EQ(std::vector<std::wstring>{L"0"}, Ask(name, {L"ESC"})) << std::wstring(name);
    // QN_AcadSelPoint asks for a single point, so there is no second prompt to escape from.
    if (std::wstring(name) != L"QN_AcadSelPoint")
      EXPECT_EQ(std::vector<std::wstring>{L"0"}, Ask(name, {L"0,0", L"ESC"})) << std::wstring(name);
  }
}

TEST_F(CadInput, PickedEntitysGroupTenPointAndPlainText) {
  // The start point carries the rounding: -1.2346 reads as -1.235 and 0.00049 as 0.
  line(-1.2346, 0.00049, 10, 0.00049);
  auto* text = new AcDbText(AcGePoint3d(20, 0, 0), L"30%%d", AcDbObjectId(), 2.5, 0);
  addToModel(db, text);
  auto* mtext = new AcDbMText;
  mtext->setLocation(AcGePoint3d(40, 0, 0));
  mtext->setTextHeight(2.5);
  // Font, height and underline codes, braces and the paragraph break should all vanish, and %%c
  // become (c), leaving (c)20Ab.
  mtext->setContents(L"{\\fArial|b1;%%c20}\\P\\H2.5x;A\\Lb\\l");
  addToModel(db, mtext);
  struct Case {
    const wchar_t* name;
    std::wstring pick;
    std::vector<std::wstring> answer;
  } cases[] = {
      {L"QN_AcadSelText", L"4,0", {L"1", L"-1.235,0,0"}},
      {L"QN_AcadSelText", L"21,0", {L"1", L"20,0,0"}},
      {L"QN_AcadSelText", L"500,500", {L"0"}},
      {L"QN_AcadSelText", L"ESC", {L"0"}},
      {L"QN_AcadText", L"21,0", {L"1", L"30(d)"}},
      {L"QN_AcadText", L"41,0", {L"1", L"(c)20Ab"}},
      {L"QN_AcadText", L"4,0", {L"0"}},  // a line has no text
      {L"QN_AcadText", L"500,500", {L"0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, Ask(c.name, {c.pick})) << std::wstring(c.name) << " " << c.pick;
}

TEST_F(CadInput, SelectionImportedIntoTheRunningOutput) {
  line(0, 0, 5, 5);
  line(10, 0, 15, 5);
  line(100, 100, 110, 110);  // outside the window
  // The run's images carry copies of the selected entities, freed through
  // the hooks (reset after the output has gone).
  struct CarriedEntityHooks {
    CarriedEntityHooks() {
      JImage::SetEntityHooks([](void* e) -> void* { return AcDbEntity::cast(static_cast<AcDbEntity*>(e)->clone()); },
                             [](void* e) { delete static_cast<AcDbEntity*>(e); });
    }
    // Locals are destroyed in reverse order, so out, declared after hooks, frees its images while
    // the hooks are still set.
    ~CarriedEntityHooks() { JImage::SetEntityHooks(nullptr, nullptr); }
  } hooks;
  CRunJScriptOut out;
  // The next two images therefore get 7 and 8, which the answer joins as 7:8.
  out.m_cDatabase.m_nCurId = 6;  // ids given up to 6 earlier in the run
  CRunJScriptOut* saved = RunningScript().m_pCurOut;
  RunningScript().m_pCurOut = &out;
  {
    // W starts a window from -1,-1 to 20,10, which holds the first two lines; the empty answer
    // ends the selection.
    TypedInput in({L"W", L"-1,-1", L"20,10", L""}, &log);
    ASSERT_TRUE(Call(L"QN_scriptEdit", {L"Pick the parts", L"LINE"}));
  }
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"7:8"}), Answers());
  EXPECT_EQ(2, out.m_cDatabase.m_aImage.GetSize());
  EXPECT_NE(std::wstring::npos, log.find(L"\nPick the parts")) << log;
  // The filter takes no line: nothing selected, nothing added.
  {
    TypedInput in({L"W", L"-1,-1", L"20,10", L""}, &log);
    ASSERT_TRUE(Call(L"QN_scriptEdit", {L"", L"CIRCLE"}));
  }
  EXPECT_EQ(std::vector<std::wstring>{L"0"}, Answers());
  // Still the two images of the first call.
  EXPECT_EQ(2, out.m_cDatabase.m_aImage.GetSize());
  RunningScript().m_pCurOut = saved;

  // Outside a run there is no output to import into: "0", nothing asked.
  RunningScript().m_pCurOut = nullptr;
  {
    TypedInput in({L"W", L"-1,-1", L"20,10", L""}, &log);
    ASSERT_TRUE(Call(L"QN_scriptEdit", {L"Pick the parts", L""}));
    // All four answers are still queued, which shows that no prompt was reached.
    EXPECT_EQ(4u, in.q.size());
  }
  EXPECT_EQ(std::vector<std::wstring>{L"0"}, Answers());
  RunningScript().m_pCurOut = saved;
}
