// The prelude's drawing functions, lists and image edits, run end to end:
// each call's output line, the image it makes in the run's database and the
// id it returns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <BillRecord.h>
#include <JDatabase.h>
#include <JImage.h>
#include <zkwin.h>

#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "script_frame_test_util.h"

namespace {

// Texts are compared and printed as UTF-8, so a failed check shows its Chinese characters
// readably.
std::string Utf8(const CString& s) { return ZkToUtf8(static_cast<LPCWSTR>(s)); }

// The tests pass values out of a script in two ways: variables made by Result, which the code
// assigns by name, and watches, whose values the run fills in as text. Run wraps the code lines
// into a single action and executes it.
class ScriptPrelude : public frametest::PreludeTree {
 protected:
  // Type 0 is a number, read back from m_dValue; the tests use type 1 for texts, read from
  // m_sValue. The code assigns the variable without declaring it, so the name must match exactly.
  static JVariable Result(const wchar_t* name, int type) {
    JVariable v;
    v.m_sName = name;
    v.m_nType = type;
    v.m_nStat = type == 0 ? -1 : 0;
    v.m_nCust = 2;
    return v;
  }

  // Runs the code as one action; the run must succeed.
  void Run(const CStringArray& code, JScript& script, CRunJScriptOut& out, BillRecord* watches = nullptr) {
    JAction act;
    act.m_aCode.Copy(code);
    // Appended but then selected as index 0, so the script must come in without actions. Each test
    // passes a new script and runs it once.
    script.m_aAction.Add(act);
    script.m_nCurAct = 0;
    BillRecord none;
    // A failed assertion leaves Run, not the test that called it; the tests therefore check sizes
    // themselves before they index into results.
    ASSERT_EQ(CRunJScript::ExecuteScript(script, watches ? *watches : none, out, nullptr, nullptr), 1)
        << Utf8(out.m_sError);
    // The prelude itself compiles without a message.
    EXPECT_EQ(Utf8(out.m_sError), "");
  }
};

// A line is the image kind followed by pairs of code and value, all joined by "=|=". For the first
// case 10 and 11 carry the two points, 8 the layer "WALL" and 62 the colour 1.
struct DrawCase {
  const wchar_t* call;
  const wchar_t* line;  // the output line it writes
  const wchar_t* kind;
};

// Every drawing function: a line is drawn first, so the call's image gets id 2.
TEST_F(ScriptPrelude, DrawingFunctionsWriteImageLinesAndReturnIds) {
  // Arguments at their default are left out of the line: colour 256 writes no 62, while colour 0
  // in the arc case does. In the second text case the angle 0, the width factor 1 and the
  // alignments 0 and 3 vanish the same way. The "#" after a code marks a hexadecimal value: "a=b"
  // becomes 613D62, one byte per pair of digits.
  const DrawCase cases[] = {
      {L"line(point(0, 0), point(10, 0), \"WALL\", 1)", L"LINE=|=10=|=0,0,0=|=11=|=10,0,0=|=8=|=WALL=|=62=|=1",
       L"LINE"},
      {L"circle(point(1, 2, 3), 2.5)", L"CIRCLE=|=10=|=1,2,3=|=40=|=2.5", L"CIRCLE"},
      {L"arc(point(0, 0), 5, 0, PI / 2, \"A\", 0)",
       L"ARC=|=10=|=0,0,0=|=40=|=5=|=50=|=0=|=51=|=1.5707963267949=|=8=|=A=|=62=|=0", L"ARC"},
      {L"text(point(5, 5), PI / 2, \"标高\", 3.5, 0.8, 1, 1, \"HZ\", \"T\", 2)",
       L"TEXT=|=10=|=5,5,0=|=40=|=3.5=|=1=|=标高=|=41=|=0.8=|=50=|=1.5707963267949=|=71=|=1=|=72=|=1=|=7=|=HZ=|=8=|=T=|=62=|=2",
       L"TEXT"},
      // A name holding the separator's characters travels in hexadecimal.
      {L"text(point(0, 0), 0, \"x\", 2, 1, 0, 3, \"\", \"a=b\", 256)",
       L"TEXT=|=10=|=0,0,0=|=40=|=2=|=1=|=x=|=8#=|=613D62", L"TEXT"},
      {L"pline(pts, 1, 0.5, \"P\")", L"POLYLINE=|=10=|=0,0,0;10,0,0;10,10,0=|=14=|=1=|=43=|=0.5=|=8=|=P", L"POLYLINE"},
      {L"pline(pts, bulges, 0, \"0\", 256)", L"POLYLINE=|=10=|=0,0,0;10,0,0;10,10,0=|=11=|=0;1;-0.5=|=8=|=0",
       L"POLYLINE"},
      {L"hatch(pts, \"ANSI31\", 2, 0.5, \"H\", 3)",
       L"POLYLINE=|=10=|=0,0,0;10,0,0;10,10,0=|=11=|=0.5=|=14=|=3=|=15=|=ANSI31=|=43=|=2=|=8=|=H=|=62=|=3",
       L"POLYLINE"},
      {L"dim(PI / 2, point(0, 0), point(0, 10), point(5, 5), \"\", \"标注0\", \"D\", 256)",
       L"DIM=|=70=|=0=|=12=|=0,0,0=|=13=|=0,10,0=|=10=|=5,5,0=|=50=|=1.5707963267949=|=3=|=标注0=|=8=|=D", L"DIM"},
      {L"dim(point(0, 0), point(3, 4), point(0, 1), \"<>mm\")",
       L"DIM=|=70=|=1=|=12=|=0,0,0=|=13=|=3,4,0=|=10=|=0,1,0=|=1=|=<>mm", L"DIM"},
      {L"dimr(point(0, 0), point(3, 4), 2)", L"DIM=|=70=|=2=|=14=|=0,0,0=|=15=|=3,4,0=|=40=|=2", L"DIM"},
      {L"dimd(point(0, 0), point(3, 4), 0, \"\", \"\", \"\", 7)",
       L"DIM=|=70=|=3=|=14=|=0,0,0=|=15=|=3,4,0=|=40=|=0=|=62=|=7", L"DIM"},
      {L"dima(point(0, 0), point(10, 0), point(0, 10), point(7, 7))",
       L"DIM=|=70=|=4=|=14=|=0,0,0=|=13=|=10,0,0=|=15=|=0,10,0=|=10=|=7,7,0", L"DIM"},
      {L"dima(point(0, 0), point(10, 0), point(0, 0), point(0, 10), point(7, 7))",
       L"DIM=|=70=|=4=|=12=|=0,0,0=|=13=|=10,0,0=|=14=|=0,0,0=|=15=|=0,10,0=|=10=|=7,7,0=|=71=|=1", L"DIM"},
      {L"dimp(point(1, 2), \"P\", 5)", L"DIM=|=70=|=5=|=12=|=1,2,0=|=8=|=P=|=62=|=5", L"DIM"},
      {L"block(\"门\", point(20, 0), 2, PI, 1, \"B\")",
       L"BLOCK=|=2=|=门=|=10=|=20,0,0=|=41=|=2,2,2=|=50=|=3.14159265358979=|=70=|=1=|=8=|=B", L"BLOCK"},
      {L"block(\"门\", point(0, 0), point(1, -1, 1))", L"BLOCK=|=2=|=门=|=10=|=0,0,0=|=41=|=1,-1,1", L"BLOCK"},
      {L"defblock(\"/lib/门.dwg\", \"DOOR\", \"门\", 1)", L"DEFBLOCK=|=70=|=1=|=1=|=/lib/门.dwg=|=3=|=DOOR=|=2=|=门",
       L"DEFBLOCK"},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(Utf8(c.call));
    CStringArray code;
    // Both lists are declared for every case, used or not. Filling them writes no output line,
    // which the count of 2 below relies on.
    code.Add(L"points pts; pts.add(point(0, 0)); pts.add(point(10, 0)); pts.add(point(10, 10));");
    code.Add(L"doubles bulges; bulges.add(0); bulges.add(1); bulges.add(-0.5);");
    // Takes id 1, so the call under test must return 2. A function that merely returned 1 for
    // success would not pass.
    code.Add(L"ent first = line(point(0, 0), point(1, 1));");
    code.Add(CString(L"r = ") + c.call + L";");
    JScript script;
    script.m_aVariable.Add(Result(L"r", 0));
    CRunJScriptOut out;
    Run(code, script, out);
    ASSERT_EQ(out.m_aOutLines.GetSize(), 2);
    EXPECT_EQ(Utf8(out.m_aOutLines[1]), Utf8(c.line));
    ASSERT_EQ(out.m_cDatabase.m_aImage.GetSize(), 2);
    // Ids start at 1 and the array at 0, so image 2 sits at index 1.
    EXPECT_EQ(Utf8(out.m_cDatabase.m_aImage[1]->IsA()), Utf8(c.kind));
    EXPECT_EQ(script.m_aVariable[0].m_dValue, 2.0);
  }
}

// The dimension points land where the image model measures them.
// The settings a run declares by default, and the extra lines that declare
// them instead (the CAD module puts the drawing's real scales there).
TEST_F(ScriptPrelude, ExtraLinesDeclaringSettingsReplaceTheirDefaults) {
  // The order here is the order of the want values and of the result variables; all three are read
  // by the same index.
  const wchar_t* names[] = {L"dPlotScale", L"dDrawScale", L"dUnitScale", L"nDecPlaces", L"dLineWidth"};
  struct Case {
    const char* name;
    std::vector<const wchar_t*> extra;
    double want[5];
  } cases[] = {
      {"defaults", {}, {1, 1, 1, -1, 10}},
      {"all five declared",
       {L"double dPlotScale = 2.000000;\n", L"double dDrawScale = 100.000000;\n", L"double dUnitScale = 0.001000;\n",
        L"int nDecPlaces = 3;\n", L"double dLineWidth = 0.250000;\n"},
       {2, 100, 0.001, 3, 0.25}},
      {"one declared, a text line first",
       {L"double dDrawScaleTwice = 7;", L"  double   dDrawScale=50;"},
       {1, 50, 1, -1, 10}},
      // Only a declaration counts: a line using the name keeps the default.
      {"names used, not declared", {L"double k = dPlotScale * 2;", L"int nDecPlacesCopy = nDecPlaces;"}, {1, 1, 1, -1, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JScript script;
    // The prefix keeps the result apart from the setting it reads: rdPlotScale receives
    // dPlotScale.
    for (int i = 0; i < 5; i++) script.m_aVariable.Add(Result((CString(L"r") + names[i]).GetString(), 0));
    // Extra lines travel beside the action, not in its code. In the third case dDrawScaleTwice
    // must not pass for dDrawScale, while the oddly spaced second line must, giving 50 for that
    // setting and defaults for the other four.
    for (const wchar_t* line : c.extra) script.m_aExtraLine.Add(line);
    CStringArray code;
    for (const wchar_t* n : names) code.Add(CString(L"r") + n + L" = " + n + L";");
    CRunJScriptOut out;
    Run(code, script, out);
    for (int i = 0; i < 5; i++) EXPECT_DOUBLE_EQ(script.m_aVariable[i].m_dValue, c.want[i]) << Utf8(names[i]);
  }
}

// The name must match as a whole word and follow type words. So dPlotScale2 and xdPlotScale fail,
// as do a plain assignment, a return statement, a commented line and a use to the right of "=".
// Spaces, tabs, const, a missing initializer and array brackets do not matter. This works on text
// alone, so no script is run and no fixture is needed.
TEST(ScriptDeclarations, ALineDeclaresANameOnlyAfterItsTypeWords) {
  struct Case {
    const wchar_t* line;
    bool declares;
  } cases[] = {
      {L"double dPlotScale = 1.0;", true},      {L"  const double dPlotScale=2;", true},
      {L"double dPlotScale;", true},            {L"double dPlotScale[3];", true},
      {L"double dPlotScale2 = 1;", false},      {L"double xdPlotScale = 1;", false},
      {L"dPlotScale = 3;", false},              {L"return dPlotScale;", false},
      {L"// double dPlotScale = 1;", false},    {L"", false},
      {L"double a = dPlotScale;", false},       {L"double\tdPlotScale\t=\t4;\n", true},
  };
  for (const auto& c : cases) {
    CStringArray lines;
    // Puts an unrelated declaration first, so the search has to go past it and must not accept it
    // for the name.
    lines.Add(L"int other = 1;");
    lines.Add(c.line);
    EXPECT_EQ(CRunJScript::DeclaresName(lines, L"dPlotScale"), c.declares ? 1 : 0) << Utf8(c.line);
  }
}

TEST_F(ScriptPrelude, DimensionPointsMeasureAsDrawn) {
  CStringArray code;
  code.Add(L"dima(point(1, 1), point(11, 1), point(1, 11), point(8, 8));");
  code.Add(L"dima(point(0, 0), point(10, 0), point(0, 0), point(0, 10), point(7, 7));");
  code.Add(L"dimr(point(0, 0), point(3, 4), 2); dimd(point(0, 0), point(3, 4), 2);");
  code.Add(L"dim(0, point(0, 0), point(30, 40), point(0, -5)); dim(point(0, 0), point(30, 40), point(0, -5));");
  JScript script;
  CRunJScriptOut out;
  Run(code, script, out);
  // In call order. Both angle forms span a quarter turn. The points (0,0) and (3,4) are 5 apart,
  // which is the radius, and the diameter doubles it to 10. The dimension at angle 0 measures only
  // the horizontal 30 of (30,40), while the one without an angle measures the straight distance
  // 50.
  const double expected[] = {M_PI / 2, M_PI / 2, 5, 10, 30, 50};
  ASSERT_EQ(out.m_cDatabase.m_aImage.GetSize(), 6);
  for (int i = 0; i < 6; i++) {
    // Angles, radii and diameters share this class with the linear dimensions, so one cast serves
    // the whole loop.
    auto* d = dynamic_cast<JDimLinear*>(out.m_cDatabase.m_aImage[i]);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->GetMeasurement(), expected[i], 1e-9) << i;
  }
}

TEST_F(ScriptPrelude, HatchIsAFilledBoundaryWithItsPattern) {
  CStringArray code;
  // The first corner is not repeated at the end, and exactly these three points are stored.
  code.Add(L"points b; b.add(point(0, 0)); b.add(point(4, 0)); b.add(point(4, 3));");
  // The second call passes only the boundary, which gives an empty pattern name and a scale of 1.
  code.Add(L"hatch(b, \"ANSI31\", 2, 0, \"H\", 256); hatch(b);");
  JScript script;
  CRunJScriptOut out;
  Run(code, script, out);
  ASSERT_EQ(out.m_cDatabase.m_aImage.GetSize(), 2);
  auto* h = dynamic_cast<JPolyLine*>(out.m_cDatabase.m_aImage[0]);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->m_bFill, 1);
  EXPECT_EQ(h->m_sHatch, CString(L"ANSI31"));
  EXPECT_EQ(h->m_dWidth, 2.0);  // the pattern scale
  // The fourth argument is 0 here and leaves no bulge list. In the table of drawing functions 0.5
  // goes out under 11, the code that pline uses for its bulges.
  EXPECT_EQ(h->m_aBulge.GetSize(), 0);
  EXPECT_EQ(h->m_aPoint.GetSize(), 3);
  auto* solid = dynamic_cast<JPolyLine*>(out.m_cDatabase.m_aImage[1]);
  ASSERT_NE(solid, nullptr);
  EXPECT_TRUE(solid->m_sHatch.IsEmpty());
  EXPECT_EQ(solid->m_dWidth, 1.0);
}

TEST_F(ScriptPrelude, DimTextScaleNamesADimensionScale) {
  CStringArray code;
  // The three factors differ from each other, so a swap among them would show below. The dimension
  // refers to this entry by its first argument.
  code.Add(L"dimTextScale(\"标注0\", \"ZK\", 100, 2, 1);");
  code.Add(L"r = dim(point(0, 0), point(10, 0), point(5, 5), \"\", \"标注0\");");
  JScript script;
  script.m_aVariable.Add(Result(L"r", 0));
  CRunJScriptOut out;
  Run(code, script, out);
  ASSERT_EQ(out.m_cDatabase.m_aDimScale.GetSize(), 1);
  const JDimScale& s = out.m_cDatabase.m_aDimScale[0];
  EXPECT_EQ(s.m_sSymbol, CString(L"标注0"));
  EXPECT_EQ(s.m_sDimStyle, CString(L"ZK"));
  EXPECT_EQ(s.m_dF1, 100.0);
  EXPECT_EQ(s.m_dF2, 2.0);
  EXPECT_EQ(s.m_dF3, 1.0);
  // The scale line makes no image: the dimension is the first one.
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 1.0);
}

// Code in the form that drawn entities turn into: a header of numbers and
// points, points moved into place, entities kept in ent variables.
TEST_F(ScriptPrelude, GeneratedDrawingCodeRuns) {
  // The points start as copies of pt0 and are then moved by a distance and an angle. For pt2, z is
  // set to 2.5, then 100 along angle 0 and 50 along PI/2 lead to 100,50,2.5, as its comment line
  // says. Moving a copy must leave pt0 at the origin, since the polyline and the dimension still
  // use it.
  const wchar_t* lines[] = {
      L"//--- 2026-12-14 08:00:00 --------------------------------------------------------------------",
      L"double dLen1 = 100;",
      L"double dLen2 = 50;",
      L"double dLen3 = 2.5;",
      L"double dRad1 = 10;",
      L"double dTxtHeight1 = 3.5;",
      L"double dTxtFactor1 = 0.7;",
      L"",
      L"point pt0 = point();",
      L"point pt1 = pt0; //100,0,0",
      L"point pt2 = pt0; //100,50,2.5",
      L"point pt3 = pt0; //0,10,0",
      L"",
      L"//[pt1] - [100,0,0];",
      L"move(pt1, dLen1, PI / 1 * 0);",
      L"",
      L"//[pt2] - [100,50,2.5];",
      L"pt2.z = dLen3;",
      L"move(pt2, dLen1, 0);",
      L"move(pt2, dLen2, PI/2);",
      L"",
      L"//[pt3] - [0,10,0];",
      L"move(pt3, dRad1, PI / 2);",
      L"",
      L"//[line 100,0,0 100,50,2.5]",
      L"ent id0 = line(pt1, pt2, \"0\", 256);",
      L"",
      L"//[circle 0,10,0 10]",
      L"ent id1 = circle(pt3, dRad1, \"0\", 1);",
      L"",
      L"//[text 0,10,0 0 标题 3.5 0.7 1 3]",
      L"ent id2 = text(pt3, 0, \"标题\", dTxtHeight1, dTxtFactor1, 1, 3, \"HZ\", \"0\", 256);",
      L"",
      L"//[polyline]",
      L"points arptPLine;",
      L"doubles ardBulge;",
      L"arptPLine.add(pt0);",
      L"ardBulge.add(0);",
      L"arptPLine.add(pt1);",
      L"ardBulge.add(0.414214);",
      L"ent id3 = pline(arptPLine, ardBulge, 0, \"0\", 256);",
      L"",
      L"dimTextScale(\"标注0\", \"ISO-25\", 1, 1, 1);",
      L"",
      L"//[dim 0 0,0,0 100,0,0 50,-10,0];",
      L"ent id4 = dim(0, pt0, pt1, pt3, \"\", \"标注0\", \"0\", 256);",
      L"",
      L"//[dimp 0,10,0];",
      L"ent id5 = dimp(pt3, \"0\", 256);",
  };
  CStringArray code;
  for (const wchar_t* l : lines) code.Add(l);
  BillRecord watches = Watches({L"id0", L"id1", L"id2", L"id3", L"id4", L"id5", L"pt2"});
  JScript script;
  CRunJScriptOut out;
  Run(code, script, out, &watches);
  // Ids follow the drawing order from 1. The dimTextScale call between id3 and id4 takes none, so
  // id4 is 5.
  for (int i = 0; i < 6; i++) EXPECT_EQ(watches[i].m_sValue, CString(std::to_wstring(i + 1).c_str())) << i;
  EXPECT_EQ(Utf8(watches[6].m_sValue), "100,50,2.5");
  const JImageArray& images = out.m_cDatabase.m_aImage;
  ASSERT_EQ(images.GetSize(), 6);
  auto* line = dynamic_cast<JLine*>(images[0]);
  ASSERT_NE(line, nullptr);
  // Moved points went through sine and cosine, hence the tolerance; values passed on unchanged,
  // such as the width factor, are compared exactly.
  EXPECT_NEAR(line->m_ptStart.x, 100, 1e-9);
  EXPECT_NEAR(line->m_ptEnd.y, 50, 1e-9);
  EXPECT_NEAR(line->m_ptEnd.z, 2.5, 1e-9);
  auto* text = dynamic_cast<JText*>(images[2]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_sText, CString(L"标题"));
  EXPECT_EQ(text->m_nHAlign, 1);
  EXPECT_EQ(text->m_dWidthFactor, 0.7);
  EXPECT_EQ(images[1]->m_nColor, 1);
  auto* pl = dynamic_cast<JPolyLine*>(images[3]);
  ASSERT_NE(pl, nullptr);
  ASSERT_EQ(pl->m_aBulge.GetSize(), 2);
  EXPECT_EQ(pl->m_aBulge[1], 0.414214);
  EXPECT_EQ(out.m_cDatabase.m_aDimScale.GetSize(), 1);
  auto* pointDim = dynamic_cast<JDimLinear*>(images[5]);
  ASSERT_NE(pointDim, nullptr);
  // The same 5 that dimp writes under code 70 in its output line.
  EXPECT_EQ(pointDim->m_nDimKind, 5);
}

TEST_F(ScriptPrelude, ListsGrowAndCopy) {
  CStringArray code;
  // The 129th point is added from the list itself while the list grows.
  code.Add(L"points a; for (int i = 0; i < 128; i++) a.add(point(i, 2 * i));");
  // The argument refers to an element of the list being enlarged, so its value has to survive the
  // move to larger storage. Changing b afterwards tests that the copy has elements of its own.
  code.Add(L"a.add(a[1]); points b = a; b[0].x = -1; doubles d; d.add(1.5); d.clear();");
  code.Add(L"n = a.size() + b.size() + d.size(); x = a[0].x + b[0].x + a[127].y + a[128].y;");
  JScript script;
  script.m_aVariable.Add(Result(L"n", 0));
  script.m_aVariable.Add(Result(L"x", 0));
  CRunJScriptOut out;
  Run(code, script, out);
  // 129 points in a, 129 in b and none in the cleared d.
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 258.0);
  // 0 - 1 + 254 + 2: a[0].x is still 0, b[0].x is -1, a[127].y is 2 * 127 and a[128] repeats a[1],
  // whose y is 2. If a and b shared storage, the sum would be 254.
  EXPECT_EQ(script.m_aVariable[1].m_dValue, 255.0);
}

// In GBK the second byte of 億 is "|": such texts travel in hexadecimal and
// come out whole.
TEST_F(ScriptPrelude, TextsWhoseBytesHoldASeparatorKeepTheirCharacters) {
  CStringArray code;
  // The character stands in the text, the font and the layer, so each of these fields has to be
  // encoded and decoded for itself.
  code.Add(L"text(point(0, 0), 0, \"3億元\", 2, 1, 0, 3, \"億\", \"億层\", 256);");
  JScript script;
  CRunJScriptOut out;
  Run(code, script, out);
  ASSERT_EQ(out.m_cDatabase.m_aImage.GetSize(), 1);
  auto* text = dynamic_cast<JText*>(out.m_cDatabase.m_aImage[0]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_sText, CString(L"3億元"));
  EXPECT_EQ(text->m_sFont, CString(L"億"));
  EXPECT_EQ(text->m_sLayer, CString(L"億层"));
}

TEST_F(ScriptPrelude, LongPolylineKeepsEveryVertex) {
  CStringArray code;
  code.Add(L"points p; doubles b;");
  // All vertices travel in one output line, whose points alone take more than 200,000 characters.
  // A buffer of fixed size on the way would cut it off.
  code.Add(L"for (int i = 0; i < 20000; i++) { p.add(point(i, i % 7, 0.5)); b.add(i % 3 == 0 ? 0.25 : 0); }");
  code.Add(L"r = pline(p, b);");
  JScript script;
  script.m_aVariable.Add(Result(L"r", 0));
  CRunJScriptOut out;
  Run(code, script, out);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 1.0);
  ASSERT_EQ(out.m_cDatabase.m_aImage.GetSize(), 1);
  auto* pl = dynamic_cast<JPolyLine*>(out.m_cDatabase.m_aImage[0]);
  ASSERT_NE(pl, nullptr);
  ASSERT_EQ(pl->m_aPoint.GetSize(), 20000);
  ASSERT_EQ(pl->m_aBulge.GetSize(), 20000);
  EXPECT_EQ(pl->m_aPoint[19999].x, 19999.0);
  EXPECT_EQ(pl->m_aPoint[19999].y, 19999 % 7);
  // Index 19998 is a multiple of 3 and so carries 0.25. The last one, 19999, is not, and would
  // only show a 0.
  EXPECT_EQ(pl->m_aBulge[19998], 0.25);
}

// Watches read any integer and the lists back as text.
TEST_F(ScriptPrelude, WatchesReadIntegersAndLists) {
  CStringArray code;
  // 1LL << 40 does not fit into 32 bits and -3 needs its sign, so reading these through a wrong
  // width or as unsigned would change the text.
  code.Add(L"unsigned u = 7; size_t z = strlen(\"abc\"); long long big = 1LL << 40; short sh = -3;");
  // The ents list takes the number 3 although nothing was drawn: it stores ids without looking
  // them up.
  code.Add(L"points ps; ps.add(point(1, 2)); ps.add(point(3, 4.5)); ents es; es.add(3); doubles none;");
  BillRecord watches = Watches({L"u", L"z", L"big", L"sh", L"ps", L"es", L"none"});
  JScript script;
  CRunJScriptOut out;
  Run(code, script, out, &watches);
  // Points are joined by ";" and always show z, so point(1, 2) reads 1,2,0. An empty list gives an
  // empty text.
  const char* expected[] = {"7", "3", "1099511627776", "-3", "1,2,0;3,4.5,0", "3", ""};
  for (int i = 0; i < 7; i++) EXPECT_EQ(Utf8(watches[i].m_sValue), expected[i]) << i;
}

TEST_F(ScriptPrelude, EditsAndQueriesWorkOnImagesById) {
  CStringArray code;
  // These take ids 1 and 2. Later edits keep the ids, so a and c stay valid to the end of the
  // script.
  code.Add(L"ent a = line(point(0, 0), point(10, 0)); ent c = circle(point(0, 0), 2);");
  // Copies come after the originals: ids 3 and 4; the copy of c is id 4.
  code.Add(L"ents both; both.add(a); both.add(c);");
  // copy returns 4, the id of the last copy, while g_nLastId read right after it is still 2, the
  // id of c.
  code.Add(L"copied = copy(both, point(0, 0), point(0, 5)); lastBefore = g_nLastId;");
  code.Add(L"move(c, point(0, 0), point(1, 1));");
  // The end of a goes from (10,0) to (0,10). Its copy was made before, so it does not turn with
  // it.
  code.Add(L"rotate(a, point(0, 0), PI / 2);");
  // The base point is the centre that the move just set, so only the radius changes, from 2 to 6.
  code.Add(L"scale(c, point(1, 1), 3);");
  // Mirrors over the x axis, taking the end from (0,10) to (0,-10). The last argument 1 erases the
  // original; the mirror image is a new one with id 5.
  code.Add(L"mirrored = mirror(a, point(0, 0), point(1, 0), 1);");
  code.Add(L"erase(4);");
  // An attribute may be given by name or by code: LAYER set here is read back as "8" in the next
  // line.
  code.Add(L"setattr(both, \"LAYER\", \"WALL\"); setattr(c, \"62\", 3); setattr(3, \"11\", point(20, 5));");
  // For a list the values come back joined by the separator of the image lines, one for each id,
  // even though a is erased by now.
  code.Add(L"layers = getattr(both, \"8\"); radius = getnum(c, \"40\"); kind = getattr(5, \"KIND\");");
  // An unknown id gives an empty text and does not stop the run.
  code.Add(L"none = getattr(99, \"8\");");
  JScript script;
  // Numbers are added before texts, so indices 0 to 3 are read from m_dValue and 4 to 6 from
  // m_sValue below.
  for (const wchar_t* n : {L"copied", L"lastBefore", L"mirrored", L"radius"}) script.m_aVariable.Add(Result(n, 0));
  for (const wchar_t* n : {L"layers", L"kind", L"none"}) script.m_aVariable.Add(Result(n, 1));
  CRunJScriptOut out;
  Run(code, script, out);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 4.0);
  EXPECT_EQ(script.m_aVariable[1].m_dValue, 2.0);
  EXPECT_EQ(script.m_aVariable[2].m_dValue, 5.0);
  EXPECT_EQ(script.m_aVariable[3].m_dValue, 6.0);
  EXPECT_EQ(Utf8(script.m_aVariable[4].m_sValue), "WALL=|=WALL");
  EXPECT_EQ(Utf8(script.m_aVariable[5].m_sValue), "LINE");
  EXPECT_EQ(Utf8(script.m_aVariable[6].m_sValue), "");

  const JImageArray& images = out.m_cDatabase.m_aImage;
  // Two originals, two copies and one mirror image. Erasing only sets m_nHide, so the array never
  // shrinks and id n stays at index n - 1.
  ASSERT_EQ(images.GetSize(), 5);
  auto* a = dynamic_cast<JLine*>(images[0]);
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->m_ptEnd.x, 0, 1e-9);  // turned a quarter
  EXPECT_NEAR(a->m_ptEnd.y, 10, 1e-9);
  EXPECT_EQ(a->m_nHide, 1);            // mirrored with erase
  auto* c = dynamic_cast<JCircle*>(images[1]);
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->m_ptCenter.x, 1, 1e-9);
  EXPECT_EQ(c->m_nColor, 3);
  auto* lineCopy = dynamic_cast<JLine*>(images[2]);
  ASSERT_NE(lineCopy, nullptr);
  // The copy was shifted by (0,5), so its start lies at y 5; its end was then set to (20,5)
  // through code 11.
  EXPECT_NEAR(lineCopy->m_ptStart.y, 5, 1e-9);
  EXPECT_NEAR(lineCopy->m_ptEnd.x, 20, 1e-9);
  EXPECT_EQ(images[3]->m_nHide, 1);  // erased copy of the circle
  auto* mirrored = dynamic_cast<JLine*>(images[4]);
  ASSERT_NE(mirrored, nullptr);
  EXPECT_NEAR(mirrored->m_ptEnd.y, -10, 1e-9);
  // The mirror image stays visible although its original was hidden by the same call.
  EXPECT_EQ(mirrored->m_nHide, 0);
}

// A refused image or an unknown id is no script error: the run still succeeds and the call returns
// 0, which cannot be mistaken for an image because ids start at 1.
TEST_F(ScriptPrelude, RejectedLineReturnsZero) {
  CStringArray code;
  // A nonfinite number is no number of an image line.
  code.Add(L"r = circle(point(0, 0), sqrt(-1.0)); s = copy(42, point(0, 0), point(1, 1));");
  JScript script;
  script.m_aVariable.Add(Result(L"r", 0));
  script.m_aVariable.Add(Result(L"s", 0));
  CRunJScriptOut out;
  Run(code, script, out);
  // Neither the circle with its nonfinite radius nor the copy of the unknown id 42 may leave an
  // image behind.
  EXPECT_EQ(out.m_cDatabase.m_aImage.GetSize(), 0);
  EXPECT_EQ(script.m_aVariable[0].m_dValue, 0.0);
  EXPECT_EQ(script.m_aVariable[1].m_dValue, 0.0);
}

}  // namespace
