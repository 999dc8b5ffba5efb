// The example scripts a new user runs first, built from their source text
// and run end to end; the build stages the same files.
#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <JDatabase.h>
#include <JImage.h>
#include <zkwin.h>

#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "SampleScripts.h"
#include "ViewDraw.h"
#include "script_frame_test_util.h"
#include "source_dir.h"

namespace script_samples_test {

namespace {

std::string Utf8(const CString& s) { return ZkToUtf8(static_cast<LPCWSTR>(s)); }

std::string SourceDir() { return zkTestSourceDir(); }

// Builds the sample scripts afresh from their source text into a tree of its own for each test, so
// a test may change what it reads without touching another.
class ScriptSamples : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    frametest::PreludeTree::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the tree is used.
    if (HasFatalFailure()) return;
    Native("Support/Sample/x");
    sampleDir_ = CString((root_ + "/Support/Sample").c_str());
    // The stair_rail sample has no test of its own here, but it must be built because the stair
    // sample calls it by file name.
    for (const char* name : {"rectangle", "stair", "stair_rail", "syntax_error", "triangle"}) {
      CString error;
      ASSERT_EQ(MakeSampleFile(CString((SourceDir() + "/framework/script/samples/" + name + ".txt").c_str()),
                               sampleDir_, error),
                1)
          << Utf8(error);
    }
  }

  // Reads a sample as the user opens it and runs its current action.
  int RunSample(const char* name, JScript& script, CRunJScriptOut& out) {
    const CString path = sampleDir_ + L"/" + CString(name) + L".qnf";
    if (!script.ReadFile(path)) {
      ADD_FAILURE() << "cannot read " << name;
      // Kept apart from the 0 of a failed run, so that a test which expects a failing script does
      // not pass on a file that could not be read.
      return -1;
    }
    // The run is told where its script lies before it starts; the stair sample names the script it
    // calls without a folder.
    out.m_sScriptPath = path;
    return CRunJScript::ExecuteScript(script, out);
  }

  // Returns a pointer into the script's own array, so writing through it changes the script. It
  // holds only as long as no variable is added or removed.
  static JVariable* Var(JScript& script, const wchar_t* name) {
    for (INT_PTR i = 0; i < script.m_aVariable.GetSize(); i++)
      if (script.m_aVariable[i].m_sName == name) return &script.m_aVariable.ElementAt(i);
    ADD_FAILURE() << "no variable " << Utf8(name);
    // An unknown name is recorded as a failure, but the caller still gets an object to use, so the
    // test goes on to its other checks instead of crashing on a null pointer.
    static JVariable none;
    return &none;
  }

  static int Count(const JDatabase& db, const wchar_t* kind) {
    int n = 0;
    // Each comparison adds 0 or 1 to the sum.
    for (INT_PTR i = 0; i < db.m_aImage.GetSize(); i++) n += db.m_aImage[i]->IsA() == kind;
    return n;
  }

  CString sampleDir_;
};

TEST_F(ScriptSamples, RectangleDrawsFourLinesAndTwoDimensions) {
  JScript script;
  CRunJScriptOut out;
  ASSERT_EQ(RunSample("rectangle", script, out), 1) << Utf8(out.m_sError);
  const JDatabase& db = out.m_cDatabase;
  // The order matters below: the four lines come first, at 0 to 3, and the two dimensions follow
  // at 4 and 5. Stopping here on a wrong count keeps the later indexes within the array.
  ASSERT_EQ(db.m_aImage.GetSize(), 6);
  EXPECT_EQ(Count(db, L"LINE"), 4);
  EXPECT_EQ(Count(db, L"DIM"), 2);
  ASSERT_EQ(db.m_aDimScale.GetSize(), 1);
  EXPECT_EQ(db.m_aDimScale[0].m_sSymbol, CString(L"标注0"));
  // The outline closes: each line starts where the one before ended.
  for (int i = 0; i < 4; i++) {
    auto* a = dynamic_cast<JLine*>(db.m_aImage[i]);
    auto* b = dynamic_cast<JLine*>(db.m_aImage[(i + 1) % 4]);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->m_ptEnd == b->m_ptStart) << i;
    EXPECT_EQ(a->m_sLayer, CString(L"轮廓"));
  }
  auto* width = dynamic_cast<JDimLinear*>(db.m_aImage[4]);
  auto* height = dynamic_cast<JDimLinear*>(db.m_aImage[5]);
  ASSERT_TRUE(width && height);
  EXPECT_NEAR(width->GetMeasurement(), 1000, 1e-9);
  EXPECT_NEAR(height->GetMeasurement(), 600, 1e-9);
  EXPECT_EQ(width->m_sSymbol, CString(L"标注0"));
  // The area is written back into the script's variable by the run: 1000 * 600 = 600000.
  EXPECT_EQ(Var(script, L"A")->m_dValue, 600000.0);
}

TEST_F(ScriptSamples, RectangleFollowsItsParameters) {
  JScript script;
  ASSERT_EQ(script.ReadFile(sampleDir_ + L"/rectangle.qnf"), 1);
  // Values are set as text, the way a user types them, after reading and before the run.
  Var(script, L"W")->SetValue(L"40");
  Var(script, L"H")->SetValue(L"25.5");
  CRunJScriptOut out;
  out.m_sScriptPath = sampleDir_ + L"/rectangle.qnf";
  ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Utf8(out.m_sError);
  auto* height = dynamic_cast<JDimLinear*>(out.m_cDatabase.m_aImage[5]);
  ASSERT_NE(height, nullptr);
  EXPECT_NEAR(height->GetMeasurement(), 25.5, 1e-9);
  // 40 * 25.5 = 1020. Both factors and the product are exact in binary, so an exact comparison is
  // right here.
  EXPECT_EQ(Var(script, L"A")->m_dValue, 1020.0);
}

TEST_F(ScriptSamples, TriangleFollowsItsPointVariables) {
  // The expected lengths follow from A at 0,0, B at 1000,0 and C at 400,600. Moving B to 400,-300
  // makes AB the hypotenuse of 400 and 300, which is 500, and BC a vertical 900; AC stays as it
  // was. A null b keeps the value stored in the sample.
  struct Case {
    const wchar_t* b;   // the second point's value
    double side, perimeter;
  } cases[] = {{nullptr, 1000, 1000 + std::hypot(600, 600) + std::hypot(400, 600)},
               {L"400,-300,0", 500, 500 + 900 + std::hypot(400, 600)}};
  for (const Case& c : cases) {
    JScript script;
    ASSERT_EQ(script.ReadFile(sampleDir_ + L"/triangle.qnf"), 1);
    // Three point variables: text kind, shown as 3D points.
    for (const wchar_t* name : {L"A", L"B", L"C"}) {
      EXPECT_EQ(Var(script, name)->m_nType, 1);
      EXPECT_EQ(Var(script, name)->m_nStat, 1);
    }
    if (c.b) Var(script, L"B")->SetValue(c.b);
    CRunJScriptOut out;
    out.m_sScriptPath = sampleDir_ + L"/triangle.qnf";
    ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Utf8(out.m_sError);
    const JDatabase& db = out.m_cDatabase;
    ASSERT_EQ(db.m_aImage.GetSize(), 2);
    auto* outline = dynamic_cast<JPolyLine*>(db.m_aImage[0]);
    auto* dim = dynamic_cast<JDimLinear*>(db.m_aImage[1]);
    ASSERT_TRUE(outline && dim);
    EXPECT_EQ(outline->m_aPoint.GetSize(), 3);
    // The third side comes from the closed flag, not from a repeated first point, so three points
    // make the whole outline.
    EXPECT_EQ(outline->m_bClosed, 1);
    EXPECT_NEAR(dim->GetMeasurement(), c.side, 1e-6);
    EXPECT_NEAR(Var(script, L"L")->m_dValue, c.perimeter, 1e-6);
  }
}

// The picture a drawing view shows of a run: lit pixels (the view's paper is black).
int LitPixelsOfPicture(JDatabase& db) {
  // Made with new because an MFC frame window deletes itself when it is destroyed. It must not be
  // deleted by hand, and the pointer is dead after DestroyWindow.
  CFrameWnd* frame = new CFrameWnd;
  CCreateContext ctx;
  ctx.m_pNewViewClass = RUNTIME_CLASS(CViewDraw);
  if (!frame->Create(NULL, L"Picture", WS_POPUP, CRect(0, 0, 500, 400), NULL, NULL, 0, &ctx)) return -1;
  // The frame creates the view itself from the class in the create context and gives it the first
  // pane's id, which is how it is found here.
  CViewDraw* view = static_cast<CViewDraw*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
  frame->ShowWindow(SW_SHOW);
  frame->RecalcLayout();
  frame->InitialUpdateFrame(NULL, TRUE);
  view->SetImages(db, 1);
  // Lets the waiting messages run before the window is rendered into a bitmap.
  ZkPumpMessages();
  HBITMAP b = ZkRenderWindow(frame->m_hWnd);
  int cx = 0, cy = 0, lit = 0;
  const DWORD* px = ZkBitmapPixels(b, &cx, &cy);
  // The mask drops the top byte, which holds no colour. If no pixels come back the loop does not
  // run and the result is 0; a frame that cannot be made gives -1.
  for (int i = 0; px && i < cx * cy; i++) lit += (px[i] & 0xFFFFFF) != 0;
  DeleteObject(b);
  frame->DestroyWindow();
  return lit;
}

// The triangle's sides are 1,000 long: its dimension's text and ticks are
// drawn at the size its dimension scale gives them, or they would be a pixel.
TEST_F(ScriptSamples, TheTrianglesPictureShowsItsDimensionsTextAtItsScale) {
  JScript script;
  CRunJScriptOut out;
  ASSERT_EQ(RunSample("triangle", script, out), 1) << Utf8(out.m_sError);
  JDatabase& db = out.m_cDatabase;
  ASSERT_EQ(db.m_aDimScale.GetSize(), 1);
  auto* dim = dynamic_cast<JDimLinear*>(db.m_aImage[1]);
  ASSERT_TRUE(dim);
  // The dimension refers to its scale by symbol, so the two texts must agree for the size to be
  // found.
  EXPECT_EQ(dim->m_sSymbol, db.m_aDimScale[0].m_sSymbol);
  EXPECT_NEAR(db.m_aDimScale[0].m_dF2, 1000.0 / 120, 1e-9);
  // The returned image belongs to the caller, hence the delete below. The size scale is set on
  // this image for showing: 1000 / 120, about 8.33.
  JImage* shown = db.ViewForDatabase(dim, 0);
  ASSERT_TRUE(shown);
  EXPECT_NEAR(static_cast<JDimLinear*>(shown)->m_dSizeScale, 1000.0 / 120, 1e-9);
  delete shown;
  const int scaled = LitPixelsOfPicture(db);
  // A copy, so that removing its scales leaves the run's own database whole. The two pictures then
  // differ only in the size of the dimension's text and ticks.
  JDatabase unscaled = db;
  unscaled.m_aDimScale.RemoveAll();
  const int plain = LitPixelsOfPicture(unscaled);
  // The outline must show even without a scale. This also rules out the -1 of a frame that could
  // not be made, which would make the comparison below meaningless.
  ASSERT_GT(plain, 0);
  // "1000" about 10 pixels high and ticks a few pixels long against a speck
  EXPECT_GT(scaled, plain + 60) << scaled << " lit pixels with the scale, " << plain << " without";
}

// One run of the stair: n steps give 2n + 2 outline points, so 8 steps make 18 and 3 steps make 8.
struct StairCase {
  const wchar_t* steps;
  int outlinePoints;
  int posts;
};

TEST_F(ScriptSamples, StairLoopsOverItsStepsAndCallsTheRailing) {
  // 8 steps: the railing runs 1960 across and 1120 up, 2257 long: 5 posts.
  // 3 steps: 560 across, 320 up, 645 long: 3 posts.
  for (const StairCase& c : {StairCase{L"8", 18, 5}, StairCase{L"3", 8, 3}}) {
    SCOPED_TRACE(Utf8(c.steps));
    JScript script;
    ASSERT_EQ(script.ReadFile(sampleDir_ + L"/stair.qnf"), 1);
    // The same file is read again for each case, so the change to n does not carry over.
    Var(script, L"n")->SetValue(c.steps);
    CRunJScriptOut out;
    out.m_sScriptPath = sampleDir_ + L"/stair.qnf";
    ASSERT_EQ(CRunJScript::ExecuteScript(script, out), 1) << Utf8(out.m_sError);
    const JDatabase& db = out.m_cDatabase;
    ASSERT_EQ(Count(db, L"POLYLINE"), 1);
    auto* outline = dynamic_cast<JPolyLine*>(db.m_aImage[0]);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->m_aPoint.GetSize(), c.outlinePoints);
    EXPECT_EQ(outline->m_bClosed, 1);
    // The called script's posts and rail, on its own layer.
    EXPECT_EQ(Count(db, L"LINE"), c.posts + 1);
    // The outline is image 0, so image 1 is the first one the called script added. Its count of
    // lines is the posts plus one rail: 6 for five posts, 4 for three.
    EXPECT_EQ(db.m_aImage[1]->m_sLayer, CString(L"栏杆"));
    // The number of posts is also found in the calling script's own variable after the run.
    EXPECT_EQ(Var(script, L"posts")->m_dValue, c.posts);
    // The call is recorded once in the calling script, with the path as it was written there and
    // not as it was resolved.
    ASSERT_EQ(script.m_aRunCall.GetSize(), 1);
    EXPECT_EQ(script.m_aRunCall[0].m_sGivenPath, CString(L"stair_rail.qnf"));
    EXPECT_EQ(script.m_aRunCall[0].m_bFailed, 0);
  }
}

TEST_F(ScriptSamples, SyntaxErrorIsReportedOnItsOwnLine) {
  JScript script;
  CRunJScriptOut out;
  EXPECT_EQ(RunSample("syntax_error", script, out), 0);
  // The member counts lines from 0 while the message counts from 1, so both name the third line.
  EXPECT_EQ(out.m_nErrorLine, 2) << Utf8(out.m_sError);
  EXPECT_NE(out.m_sError.Find(L"LINE:3"), -1) << Utf8(out.m_sError);
  EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 0);
}

TEST(ScriptSampleSource, BadSourceTextNamesItsLine) {
  struct Bad {
    const wchar_t* text;
    const char* message;
  };
  const Bad cases[] = {
      {L"var x\naction a\n", "line 1:"},
      {L"# note\nvar x number 1\naction a\n", "line 2:"},
      {L"\nlet x = 1\n", "line 2:"},
      {L"var x int 1\n", "no action"},
      {L"action a 0 GX\n", "line 1: action switches"},
  };
  for (const Bad& c : cases) {
    JScript script;
    CString error;
    EXPECT_EQ(BuildSampleScript(c.text, script, error), 0) << Utf8(c.text);
    // Searching backwards from position 0 can only match at the very start, so this tests how the
    // message begins.
    EXPECT_EQ(Utf8(error).rfind(c.message, 0), 0u) << Utf8(error);
  }
  JScript script;
  CString error;
  ASSERT_EQ(BuildSampleScript(L"var p point 1,2,3 起点\nresult s text\naction 计算 3\nint a = 1;\n\nint b = 2;\n\n",
                              script, error),
            1);
  ASSERT_EQ(script.m_aVariable.GetSize(), 2);
  // The words of a variable line are its name, its kind, its value and then its caption. A result
  // line makes a variable as well, told apart by the 2 in m_nCust.
  EXPECT_EQ(script.m_aVariable[0].m_nStat, 1);
  EXPECT_EQ(script.m_aVariable[0].m_sValue, CString(L"1,2,3"));
  EXPECT_EQ(script.m_aVariable[0].m_sCaption, CString(L"起点"));
  EXPECT_EQ(script.m_aVariable[1].m_nCust, 2);
  ASSERT_EQ(script.m_aAction.GetSize(), 1);
  EXPECT_EQ(script.m_aAction[0].m_nKind, 3);
  EXPECT_EQ(script.m_aAction[0].m_sName, CString(L"计算"));
  // Inner empty lines stay (error lines count them); trailing ones go.
  EXPECT_EQ(script.m_aAction[0].m_aCode.GetSize(), 3);
  // The first action is the current one, which is the one ExecuteScript runs.
  EXPECT_EQ(script.m_nCurAct, 0);
}

TEST(ScriptSampleSource, ActionSwitchesReplaceTheDefaults) {
  // With no switches only the drag end is on. Once letters are given, they alone decide: G is drag
  // draw, C entity draw and R drag end, in any order. So a lone G turns the drag end off, and GR
  // is needed to have both.
  struct Case {
    const wchar_t* header;
    int dragDraw, entityDraw, dragEnd;
  } cases[] = {
      {L"action a", 0, 0, 1},       {L"action a 0", 0, 0, 1},   {L"action a 0 G", 1, 0, 0},
      {L"action a 0 GR", 1, 0, 1},  {L"action a 0 CR", 0, 1, 1}, {L"action a 0 RGC", 1, 1, 1},
  };
  for (const Case& c : cases) {
    JScript script;
    CString error;
    ASSERT_EQ(BuildSampleScript(CString(c.header) + L"\nint a = 1;\n", script, error), 1) << Utf8(error);
    const JAction& a = script.m_aAction[0];
    EXPECT_EQ(a.m_bDragDraw, c.dragDraw) << Utf8(c.header);
    EXPECT_EQ(a.m_bEntityDraw, c.entityDraw) << Utf8(c.header);
    EXPECT_EQ(a.m_bDragEnd, c.dragEnd) << Utf8(c.header);
    EXPECT_EQ(a.m_nKind, 0);
  }
}

// The build puts the samples into the staged tree's sample folder.
TEST(ScriptSampleStaging, StagedSamplesMatchTheirSource) {
  // readlink adds no closing zero, so the buffer starts zeroed and its last byte is kept out of
  // the call.
  char exe[PATH_MAX] = {0};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string dir(exe);
  // The staged tree is found from the test program's own place: cutting the last name gives the
  // tests folder, cutting once more gives the build folder.
  dir = dir.substr(0, dir.rfind('/'));                    // <build>/tests
  dir = dir.substr(0, dir.rfind('/')) + "/stage/Support/Sample";
  // One sample more than the fixture builds: beam_report is checked as staged here but not run in
  // these tests.
  for (const char* name : {"beam_report", "rectangle", "stair", "stair_rail", "syntax_error", "triangle"}) {
    SCOPED_TRACE(name);
    JScript staged, built;
    ASSERT_EQ(staged.ReadFile(CString((dir + "/" + name + ".qnf").c_str())), 1);
    std::ifstream in(SourceDir() + "/framework/script/samples/" + name + ".txt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    CString error;
    // The source is UTF-8, so the bytes are converted to wide text first; otherwise the Chinese
    // names and captions would not match.
    ASSERT_EQ(BuildSampleScript(CString(ZkFromUtf8(bytes.str()).c_str()), built, error), 1);
    ASSERT_EQ(staged.m_aAction.GetSize(), built.m_aAction.GetSize());
    EXPECT_EQ(staged.m_aAction[0].m_bDragDraw, built.m_aAction[0].m_bDragDraw);
    EXPECT_EQ(staged.m_aAction[0].m_bDragEnd, built.m_aAction[0].m_bDragEnd);
    EXPECT_EQ(staged.m_aVariable.GetSize(), built.m_aVariable.GetSize());
    const CStringArray& a = staged.m_aAction[0].m_aCode;
    const CStringArray& b = built.m_aAction[0].m_aCode;
    // Checked before the loop so that indexing both arrays with the same i stays within bounds.
    // Comparing line by line then names the first line that differs.
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (INT_PTR i = 0; i < a.GetSize(); i++) EXPECT_EQ(a[i], b[i]) << i;
  }
}

}  // namespace

}  // namespace script_samples_test
