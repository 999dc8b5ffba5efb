// The script entity: runs and caches, drawing, listing, moves, explode,
// grips that re-run the script, and its filing through DWG streams and DXF
// files (checked by ezdxf too).
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <zkwin.h>

#include "AcGeo3D.h"
#include "AcJScript3D.h"
#include "RunningScript.h"
#include "SampleScripts.h"
#include "custom_support.h"
#include "source_dir.h"

namespace {

std::string sourceDir() { return zkTestSourceDir(); }

// Builds a script from sample text. A failed build is recorded as a test failure with its error
// text, but the script is returned all the same, so a test goes on with whatever was built.
JScript scriptFrom(const std::string& utf8) {
  JScript s;
  CString error;
  EXPECT_EQ(1, BuildSampleScript(CString(ZkFromUtf8(utf8).c_str()), s, error)) << ZkToUtf8((LPCWSTR)error);
  return s;
}

// The tests below rely on this sample's three point variables: A at 0,0,0, B at 1000,0,0 and C at
// 400,600,0. Its first cached entity is a polyline whose vertex 1 is B. A change to the sample
// file changes their expected numbers.
JScript triangle() { return scriptFrom(readText(sourceDir() + "/framework/script/samples/triangle.txt")); }

// Lines whose lengths tell which pass drew them: 2 long for a plain run, 1
// while dragging, and a vertical one of 5 in the 3D pass.
const char kPasses[] =
    "var n int 1 数量\n"
    "action 绘制\n"
    "if (nCustom3D) { line(point(0, 0), point(0, 5)); }\n"
    "else if (nCustomDrag) { line(point(0, 0), point(1, 0)); }\n"
    "else { line(point(0, 0), point(2, 0)); }\n"
    "g_dStartX = 3; g_dStartY = 4;\n";

// Gives each test the current drawing of the base class, the registered entity class and a root
// folder of its own. The root path is shared by the whole process, so SetUp saves it and TearDown
// puts it back.
class ScriptEntities : public CurrentDrawing {
protected:
  void SetUp() override {
    CurrentDrawing::SetUp();
    registerPlanClasses();
    // The class must exist before acrxBuildClassHierarchy links it to its parent. The service name
    // is registered too, since the class description test looks it up.
    AcDbJScript3D::rxInit();
    registerService(ACDBJSCRIPT3D_DBXSERVICE);
    acrxBuildClassHierarchy();
    // Read before SetRootPath replaces it, otherwise TearDown would restore the temporary folder.
    savedRoot_ = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(CString(root_.wfile("").c_str()));
    std::string cmd = "mkdir -p '" + root_.file("Support/Script") + "'";
    ASSERT_EQ(0, system(cmd.c_str()));
    // A run puts this prelude in front of the script's own lines and looks for it under the root
    // path, so it has to be copied into the temporary root before the first run.
    writeText(root_.file("Support/Script/script.cxx"),
              readText(sourceDir() + "/framework/script/prelude/script.cxx"));
  }
  void TearDown() override {
    STDGlobeInfo()->SetRootPath(savedRoot_);
    CurrentDrawing::TearDown();
  }
  // A new entity of the script, run with 1, in no drawing.
  AcDbJScript3D* made(const JScript& s, int entityDraw = 1, int view3d = 0) {
    // The caller owns the result: a test deletes it, adds it to the drawing or puts it in another
    // entity's cache. The flags are set on a copy of the script, so one script can serve several
    // entities. The script needs at least one action, as the flags belong to action 0.
    auto* e = new AcDbJScript3D;
    JScript copy = s;
    copy.m_aAction.ElementAt(0).m_bEntityDraw = entityDraw;
    copy.m_aAction.ElementAt(0).m_b3DView = view3d;
    e->SetScript(copy);
    EXPECT_EQ(1, e->ExecuteScript(1));
    return e;
  }
  // Draws into a recorder instead of a view and returns the primitives. The regen type is what
  // lets a test ask for the plan form or the 3D form.
  static std::vector<AcGiPrimitive> drawn(const AcDbEntity* e, AcGiRegenType type = kAcGiStandardDisplay) {
    AcGiRecordingDraw d(type);
    d.drawEntity(e);
    return d.primitives();
  }
  // The index is not checked here. A cached entity that is not a line gives (-1,-1,-1), a point
  // none of the tests expects, so a wrong class fails the comparison instead of crashing.
  static AcGePoint3d lineEnd(const AcArray<void*>& cache, int i) {
    auto* l = AcDbLine::cast(static_cast<AcDbEntity*>(cache[i]));
    return l ? l->endPoint() : AcGePoint3d(-1, -1, -1);
  }
  static CString valueOf(const JScript& s, const wchar_t* name) {
    for (INT_PTR i = 0; i < s.m_aVariable.GetSize(); i++)
      if (s.m_aVariable[i].m_sName == name) return s.m_aVariable[i].GetValue();
    return L"<none>";
  }
  TempDir root_;
  CString savedRoot_;
  // Receives the command-line text while a TypedInput built on it is alive, for the tests that
  // look for messages or listings.
  std::wstring out_;
};

}  // namespace

TEST_F(ScriptEntities, TheClassDescription) {
  AcRxClass* c = AcDbJScript3D::desc();
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(std::wstring(L"AcDbPlan3D"), c->myParent()->name());
  EXPECT_EQ(std::wstring(L"AcDbJScript3D"), c->dxfName());
  EXPECT_EQ(std::wstring(L"\"AcDbJScript3D\""), c->appName());
  EXPECT_EQ(895, c->proxyFlags());
  EXPECT_NE(nullptr, acrxServiceDictionary->at(ACDBJSCRIPT3D_DBXSERVICE));
  // SetUp calls rxInit again for every test, so a repeated call has to keep the descriptor that is
  // already there.
  AcDbJScript3D::rxInit();
  EXPECT_EQ(c, AcDbJScript3D::desc());
}

TEST_F(ScriptEntities, RunsPrefixTheirLinesAndFillTheCaches) {
  struct Case {
    const char* name;
    // Passed to ExecuteScript as it stands: 1 for a placed entity, 0 for one being dragged. The
    // script sees the opposite sense in nCustomDrag.
    int notDragging, view3d;
    double length;   // of cache 1's line
    int cache2;
  } cases[] = {
      {"placed", 1, 0, 2, 0},
      {"dragging", 0, 0, 1, 0},
      {"placed with a 3D view", 1, 1, 2, 1},
      {"dragging with a 3D view", 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JScript s = scriptFrom(kPasses);
    s.m_aAction.ElementAt(0).m_bEntityDraw = 1;
    s.m_aAction.ElementAt(0).m_b3DView = c.view3d;
    AcDbJScript3D e;
    e.SetScript(s);
    ASSERT_EQ(1, e.ExecuteScript(c.notDragging));
    ASSERT_EQ(1, e.m_aCache1.length());
    // The length names the branch of kPasses that ran. With notDragging 0, nCustomDrag is set and
    // the line ends at (1,0); with 1 the last branch draws it to (2,0).
    expectPt(lineEnd(e.m_aCache1, 0), c.length, 0);
    ASSERT_EQ(c.cache2, e.m_aCache2.length());
    // The 3D pass has only its own line: nCustomDrag keeps the prelude's 0.
    if (c.cache2) expectPt(lineEnd(e.m_aCache2, 0), 0, 5);
    // The align point comes from g_dStartX and g_dStartY, which the script sets to 3 and 4 in each
    // pass.
    expectPt(e.GetAlign(), 3, 4);
    // The entity's own script keeps no extra lines.
    EXPECT_EQ(0, e.GetScript().m_aExtraLine.GetSize());
  }
}

// ExecuteScript returns 0 both for code that cannot run and for code that runs but draws nothing.
// The message on the command line tells them apart: the first case prints it, the second does not.
TEST_F(ScriptEntities, FailedAndEmptyRunsKeepTheCaches) {
  AcDbJScript3D* e = made(scriptFrom(kPasses));
  const AcGePoint3d align = e->GetAlign();
  struct Case {
    const char* code;
    bool message;
  } cases[] = {{"this is not C++;", true}, {"int nothing = 0;", false}};
  for (const Case& c : cases) {
    JScript broken = scriptFrom(std::string("action 绘制\n") + c.code + "\n");
    AcDbJScript3D keep;
    keep.SetScript(broken);
    TypedInput quiet({}, &out_);
    EXPECT_EQ(0, keep.ExecuteScript(1));
    EXPECT_EQ(c.message, out_.find(L"运行失败，请修改自定义实体内的Quennit源代码！") != std::wstring::npos) << c.code;
  }
  // A failed run over a filled entity changes nothing.
  JScript broken = scriptFrom("action 绘制\nsyntax error here\n");
  ASSERT_EQ(1, e->m_aCache1.length());
  AcDbEntity* before = static_cast<AcDbEntity*>(e->m_aCache1[0]);
  // Assigned straight to the member, so the caches and the align point of the earlier good run are
  // still in place when the broken script is run.
  e->m_cScript = broken;
  TypedInput quiet({}, &out_);
  EXPECT_EQ(0, e->ExecuteScript(1));
  ASSERT_EQ(1, e->m_aCache1.length());
  // The same pointer, not just an equal line: the failed run must not have emptied and refilled
  // the cache.
  EXPECT_EQ(before, e->m_aCache1[0]);
  EXPECT_TRUE(align.isEqualTo(e->GetAlign()));
  delete e;
}

TEST_F(ScriptEntities, DrawingMovesFromAlignToCentreAndNothingDrifts) {
  AcDbJScript3D* e = made(scriptFrom(kPasses));   // align (3,4)
  // The picture is shifted by centre minus align, here (13,4) - (3,4) = (10,0), so the cached line
  // from 0 to 2 is drawn from 10 to 12.
  e->SetCenter(AcGePoint3d(13, 4, 0));
  auto first = drawn(e);
  // Drawn a second time because a shift applied to the cached entities and left there would add up
  // and show the line another 10 further on.
  auto second = drawn(e);
  ASSERT_EQ(1u, first.size());
  ASSERT_EQ(2, first[0].points.length());
  expectPt(first[0].points[0], 10, 0);
  expectPt(first[0].points[1], 12, 0);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_TRUE(first[0].points[1].isEqualTo(second[0].points[1]));
  expectPt(lineEnd(e->m_aCache1, 0), 2, 0);   // the cache itself never moves
  // MOVE by (10,0,0): the centre alone moves; the picture goes 10 further.
  ASSERT_EQ(Acad::eOk, e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0))));
  expectPt(e->GetCenter(), 23, 4);
  expectPt(e->GetAlign(), 3, 4);
  expectPt(lineEnd(e->m_aCache1, 0), 2, 0);
  auto moved = drawn(e);
  ASSERT_EQ(1u, moved.size());
  // Centre 23 less align 3 is a shift of 20, which takes the line's end from 2 to 22.
  expectPt(moved[0].points[1], 22, 0);
  // An empty form draws nothing and asks for the viewport draw.
  AcDbJScript3D empty;
  AcGiRecordingDraw d;
  EXPECT_FALSE(empty.worldDraw(&d));
  delete e;
}

TEST_F(ScriptEntities, TheFormFollowsTheViewAndTheAction) {
  AcDbJScript3D* flat = made(scriptFrom(kPasses), 1, 0);
  AcDbJScript3D* solid = made(scriptFrom(kPasses), 1, 1);
  // With the centre on the align point the shift is zero, so the drawn points are the cache's own
  // coordinates and show directly which cache was used.
  flat->SetCenter(flat->GetAlign());
  solid->SetCenter(solid->GetAlign());
  struct Case {
    AcGiRegenType type;
    // The flat entity has no second cache and shows its plan line, ending at x 2, for every type.
    // The solid one ends at y 5 when its 3D cache is drawn and at y 0 when the plan one is.
    double flatEndX, solidEndY;
  } cases[] = {
      {kAcGiStandardDisplay, 2, 0},   // plan view: cache 1 for both
      {kAcGiHideOrShadeCommand, 2, 5},
      {kAcGiRenderCommand, 2, 5},
      {kAcGiForExplode, 2, 0},
  };
  for (const Case& c : cases) {
    auto f = drawn(flat, c.type);
    auto s = drawn(solid, c.type);
    ASSERT_EQ(1u, f.size());
    ASSERT_EQ(1u, s.size());
    EXPECT_NEAR(c.flatEndX, f[0].points[1].x, 1e-9) << (int)c.type;
    EXPECT_NEAR(c.solidEndY, s[0].points[1].y, 1e-9) << (int)c.type;
  }
  delete flat;
  delete solid;
}

TEST_F(ScriptEntities, ListingShowsPointsAndVariables) {
  AcDbJScript3D* e = made(triangle());
  e->SetCenter(AcGePoint3d(1, 2.5, -3));
  // Four decimals on purpose: the listing must cut the coordinate to three, 0.123.
  e->SetAlign(AcGePoint3d(0.1234, 0, 0));
  TypedInput in({}, &out_);
  e->list();
  EXPECT_NE(std::wstring::npos, out_.find(L"\n\t\t\t\t\t\t\t\t中心点 1.000, 2.500, -3.000")) << out_;
  EXPECT_NE(std::wstring::npos, out_.find(L"\n\t\t\t\t\t\t\t\t对齐点 0.123, 0.000, 0.000")) << out_;
  for (INT_PTR i = 0; i < e->m_cScript.m_aVariable.GetSize(); i++) {
    const JVariable& v = e->m_cScript.m_aVariable[i];
    std::wstring line = L"\n\t\t\t\t\t\t\t\t" + std::wstring((LPCWSTR)v.GetViewInfo()) + L" " + (LPCWSTR)v.GetValue();
    EXPECT_NE(std::wstring::npos, out_.find(line)) << ZkToUtf8(line);
  }
  // B's value as the script holds it, without the three decimals that the centre and align points
  // get.
  EXPECT_NE(std::wstring::npos, out_.find(L"1000,0,0")) << out_;
  delete e;
}

TEST_F(ScriptEntities, ExplodeHandsOutCopies) {
  AcDbJScript3D* e = made(triangle());
  // Moves the picture 100 away from the script's coordinates. The exploded vertex is still
  // expected at 1000, not 1100, so explode must not apply this shift.
  e->SetCenter(AcGePoint3d(100, 0, 0));
  AcDbVoidPtrArray parts;
  ASSERT_EQ(Acad::eOk, e->explode(parts));
  ASSERT_EQ(e->m_aCache1.length(), parts.length());
  for (int i = 0; i < parts.length(); i++) {
    // A different object of the same class for each part. If explode handed out the cached
    // pointers, deleting the parts and then the entity would free them twice.
    EXPECT_NE(e->m_aCache1[i], parts[i]);
    EXPECT_EQ(static_cast<AcDbEntity*>(e->m_aCache1[i])->isA(), static_cast<AcDbEntity*>(parts[i])->isA());
  }
  // In the script's coordinates.
  auto* pl = AcDbPolyline::cast(static_cast<AcDbEntity*>(parts[0]));
  ASSERT_NE(nullptr, pl);
  AcGePoint2d v;
  pl->getPointAt(1, v);
  EXPECT_TRUE(v.isEqualTo(AcGePoint2d(1000, 0)));
  // Both sides free their own (clean under AddressSanitizer).
  for (int i = 0; i < parts.length(); i++) delete static_cast<AcDbEntity*>(parts[i]);
  // Drawn after the parts are gone, which works only if the caches still hold live entities of
  // their own.
  EXPECT_FALSE(drawn(e).empty());
  delete e;
}

TEST_F(ScriptEntities, GripsEditPointVariablesAndRunAgain) {
  AcDbJScript3D* e = made(triangle());
  e->SetCenter(AcGePoint3d(50, 0, 0));   // align stays at the origin
  AcGePoint3dArray grips;
  AcDbIntArray modes, geom;
  ASSERT_EQ(Acad::eOk, e->subGripPoints(grips, modes, geom));
  // Grip 0 is the centre and grips 1 to 3 are the point variables A, B and C in order. All are
  // shown in drawing coordinates, so with centre 50 and align 0, B at 1000 appears at 1050 and C
  // at 400 appears at 450.
  ASSERT_EQ(4, grips.length());
  expectPt(grips[0], 50, 0);
  expectPt(grips[2], 1050, 0);
  expectPt(grips[3], 450, 600);
  AcGePoint3dArray snaps;
  e->subGetOsnapPoints(AcDb::kOsModeCen, 0, AcGePoint3d(), AcGePoint3d(), AcGeMatrix3d(), snaps, geom);
  ASSERT_EQ(1, snaps.length());
  expectPt(snaps[0], 50, 0);

  // Grip 2 is the second point variable.
  AcDbIntArray idx;
  idx.append(2);
  ASSERT_EQ(Acad::eOk, e->moveGripPointsAt(idx, AcGeVector3d(10, -5, 0)));
  EXPECT_EQ(CString(L"1010,-5,0"), valueOf(e->m_cScript, L"B"));
  EXPECT_EQ(CString(L"0,0,0"), valueOf(e->m_cScript, L"A"));
  // Fetched from the cache after the move, since the run has refilled it and a pointer taken
  // earlier could refer to a deleted entity.
  auto* pl = AcDbPolyline::cast(static_cast<AcDbEntity*>(e->m_aCache1[0]));
  ASSERT_NE(nullptr, pl);
  AcGePoint2d v;
  pl->getPointAt(1, v);
  EXPECT_TRUE(v.isEqualTo(AcGePoint2d(1010, -5)));
  expectPt(e->GetCenter(), 0, 0);   // the centre takes the new align point
  // The guard must be back at 0 after the move, otherwise later grip moves would change values
  // without running the script.
  EXPECT_EQ(0, AcDbJScript3D::s_bGripRunning);

  // Beyond the point variables nothing changes; grip 0 moves the whole.
  idx[0] = 4;
  // Kept to detect a run: both moves below must leave this very entity in the cache. Grip 4 is one
  // past C and changes nothing, yet still returns eOk; grip 0 takes the centre from 0 to 7.
  AcDbEntity* cached = static_cast<AcDbEntity*>(e->m_aCache1[0]);
  EXPECT_EQ(Acad::eOk, e->moveGripPointsAt(idx, AcGeVector3d(1, 1, 0)));
  EXPECT_EQ(cached, e->m_aCache1[0]);
  idx[0] = 0;
  EXPECT_EQ(Acad::eOk, e->moveGripPointsAt(idx, AcGeVector3d(7, 0, 0)));
  expectPt(e->GetCenter(), 7, 0);
  EXPECT_EQ(cached, e->m_aCache1[0]);
  delete e;
}

TEST_F(ScriptEntities, EachGripMoveOfAPointVariableRunsTheScriptOnce) {
  // Every run appends one byte to a file of the test's own folder.
  const std::string log = root_.file("runs.txt");
  // The script itself does the counting: its body appends one x to the log each time it is
  // executed. The 3D view stays off in made, so a run has a single pass and adds a single byte.
  JScript s = scriptFrom("var P point 1,2,0 点\n"
                         "action 绘制\n"
                         "FILE* f = fopen(\"" + log + "\", \"a\"); fputs(\"x\", f); fclose(f);\n"
                         "line(P, point(P.x + 1, P.y));\n");
  AcDbJScript3D* e = made(s);
  // The one byte so far is from the run inside made.
  ASSERT_EQ(1u, readText(log).size());
  // The cases build on each other, each move adding 1 to x. P starts at 1,2,0, becomes 2,2,0 after
  // the first case and 4,2,0 after the second, where grip 1 is listed twice and so moves and runs
  // twice. The last two leave it there.
  struct Case {
    std::vector<int> grips;
    size_t runs;
    const wchar_t* value;
  } cases[] = {
      {{1}, 1, L"2,2,0"},
      {{1, 1}, 2, L"4,2,0"},
      {{0}, 0, L"4,2,0"},      // the whole entity: nothing runs
      {{2, -1}, 0, L"4,2,0"},  // no such point variable
  };
  for (const Case& c : cases) {
    // Measured afresh for each case, because the log keeps the bytes of all earlier runs.
    const size_t before = readText(log).size();
    AcDbIntArray idx;
    for (int g : c.grips) idx.append(g);
    ASSERT_EQ(Acad::eOk, e->moveGripPointsAt(idx, AcGeVector3d(1, 0, 0)));
    EXPECT_EQ(c.runs, readText(log).size() - before) << c.grips.size();
    EXPECT_EQ(CString(c.value), valueOf(e->m_cScript, L"P"));
  }
  // Reading a drawing runs nothing.
  const size_t before = readText(log).size();
  AcDbJScript3D back;
  ASSERT_EQ(Acad::eOk, dwgRead(back, dwgBytes(*e)));
  // The caches come from the stream, so the entity can be drawn after loading without its script
  // being executed.
  EXPECT_EQ(before, readText(log).size());
  delete e;
}

TEST_F(ScriptEntities, AGripMoveRunsNothingWhileAnotherRunIsUnderWay) {
  AcDbJScript3D* e = made(triangle());
  AcDbIntArray idx;
  idx.append(1);
  struct Guard {
    const char* name;
    int* flag;
  } guards[] = {{"grip guard", &AcDbJScript3D::s_bGripRunning}, {"running script", &RunningScript().m_bRunning}};
  // Each flag is tried alone, so either one must be enough to hold back the run. Both outlive the
  // entity and are put back to 0, or later runs in this process would be held back too.
  for (const Guard& g : guards) {
    SCOPED_TRACE(g.name);
    AcDbEntity* cached = static_cast<AcDbEntity*>(e->m_aCache1[0]);
    *g.flag = 1;
    EXPECT_EQ(Acad::eOk, e->moveGripPointsAt(idx, AcGeVector3d(0, 1, 0)));
    *g.flag = 0;
    EXPECT_EQ(cached, e->m_aCache1[0]);   // not run
  }
  // The value moved twice all the same.
  EXPECT_EQ(CString(L"0,2,0"), valueOf(e->m_cScript, L"A"));
  delete e;
}

// ---- filing ----------------------------------------------------------------------

namespace {

// Version 2 by hand around the pieces other formats own: AcDbEntity's
// fields, the script's hex text and a cached line's own stream.
struct ScriptFixture {
  // The whole stream. It starts with entityBaseBytes, so the version number sits at offset
  // entityBaseBytes().size(), which the tests use to patch or cut it.
  Bytes bytes;
  CString hex;
  Bytes lineStream;
};

// Writes the fields in filing order: version, id, centre, align from version 2 on, script path,
// script text, then the two caches. With unknownClass only the cached entity's class name differs;
// the bytes after it are still those of a line.
ScriptFixture scriptFixture(int version, const JScript& script, bool unknownClass = false) {
  ScriptFixture f;
  JScript copy = script;
  copy.SaveString(f.hex, 1);
  AcDbLine line(AcGePoint3d(1, 2, 0), AcGePoint3d(4, 6, 0));
  f.lineStream = dwgBytes(line);
  ByteWriter w;
  w.b = entityBaseBytes();
  w.u16((unsigned)version).str("{GUID-OF-HAND}");
  w.hex("00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 00 40 00 00 00 00 00 00 08 40");   // centre 1,2,3
  if (version > 1) w.hex("00 00 00 00 00 00 24 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");   // align 10,0,0
  w.str("C:\\脚本\\三角形.qnf").str(ZkToUtf8((LPCWSTR)f.hex));
  // A cache is a 16-bit count followed, for each entity, by its class name and its own stream with
  // no length in between. The reader therefore has to know the class to get past the entity. The
  // second cache is just a count of 0.
  w.u16(1).str(unknownClass ? "AcDbNoSuchThing" : "AcDbLine");
  w.raw(f.lineStream.data(), f.lineStream.size());
  w.u16(0);
  f.bytes = w.b;
  return f;
}

}  // namespace

TEST_F(ScriptEntities, HandMadeStreamsOfEachVersion) {
  JScript s = triangle();
  for (int version : {2, 1}) {
    SCOPED_TRACE(version);
    ScriptFixture f = scriptFixture(version, s);
    AcDbJScript3D e;
    // A value found in neither stream, so that for version 1 a kept align point can be told from
    // one reset to the origin.
    e.m_ptAlign.set(-7, -7, -7);
    ASSERT_EQ(Acad::eOk, dwgRead(e, f.bytes));
    EXPECT_EQ(CString(L"{GUID-OF-HAND}"), e.GetUniqueID());
    expectPt(e.GetCenter(), 1, 2, 3);
    if (version > 1) expectPt(e.GetAlign(), 10, 0, 0);
    else expectPt(e.GetAlign(), -7, -7, -7);   // not filed: kept
    EXPECT_EQ(CString(L"C:\\脚本\\三角形.qnf"), e.m_cScript.m_sFilePath);
    EXPECT_EQ(CString(L"1000,0,0"), valueOf(e.m_cScript, L"B"));
    ASSERT_EQ(1, e.m_aCache1.length());
    // The line from the fixture, not the polyline that the triangle script would draw: the cache
    // is taken from the stream and not made by a run.
    expectPt(lineEnd(e.m_aCache1, 0), 4, 6);
    EXPECT_EQ(0, e.m_aCache2.length());
    if (version == 2) {
      // Written back byte for byte; the script's save counter advances with
      // every write, so it is put back first.
      e.m_cScript.m_nSaveCount--;
      EXPECT_EQ(f.bytes, dwgBytes(e));
    }
  }
}

TEST_F(ScriptEntities, RefusedAndDamagedStreamsLeaveTheEntityAsItWas) {
  JScript s = triangle();
  const Bytes base = entityBaseBytes();
  const ScriptFixture good = scriptFixture(2, s);
  // One entity takes all the bad streams in turn. Many of them fail only after a valid id, points
  // and script have gone by, so a reader must not change the entity until the whole stream is
  // accepted.
  AcDbJScript3D* keep = made(s);
  keep->m_sUniqueID = L"KEEP";
  const Bytes before = dwgBytes(*keep);
  // Comparing the entity's complete stream catches a change in any filed field, caches included.
  // The id is checked on its own for a clearer failure.
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(CString(L"KEEP"), keep->GetUniqueID()) << what;
    EXPECT_EQ(before, dwgBytes(*keep)) << what;
  };
  // Version 3 and above: 301, nothing read.
  Bytes later = good.bytes;
  // The low byte of the version, the first field after the entity's own, changed from 2 to 3.
  later[base.size()] = 3;
  EXPECT_EQ(301, (int)dwgRead(*keep, later));
  unchanged("version 3");
  // A cached entity of a class nobody registered.
  EXPECT_NE(Acad::eOk, dwgRead(*keep, scriptFixture(2, s, true).bytes));
  unchanged("unknown class");
  // A class that is no entity.
  ScriptFixture dict = scriptFixture(2, s);
  std::string text(dict.bytes.begin(), dict.bytes.end());
  size_t at = text.find("AcDbLine");
  ASSERT_NE(std::string::npos, at);
  // A string is filed with a 4-byte length before its text, so cutting 4 bytes before the class
  // name keeps the cache count of 1 and lets another name be written in its place.
  Bytes notEntity(dict.bytes.begin(), dict.bytes.begin() + at - 4);
  ByteWriter w;
  w.b = notEntity;
  w.str("AcDbDictionary");
  EXPECT_NE(Acad::eOk, dwgRead(*keep, w.b));
  unchanged("not an entity");
  // Huge cache counts end at once.
  Bytes huge(good.bytes.begin(), good.bytes.begin() + at - 6);
  ByteWriter h;
  h.b = huge;
  h.u16(0xffff).str("AcDbLine");
  EXPECT_NE(Acad::eOk, dwgRead(*keep, h.b));
  unchanged("huge count");
  // Every cut of the stream fails.
  for (size_t n = base.size(); n < good.bytes.size(); n += 7) {
    Bytes cut(good.bytes.begin(), good.bytes.begin() + n);
    EXPECT_NE(Acad::eOk, dwgRead(*keep, cut)) << n;
  }
  unchanged("cut");
  // A script text that is not one.
  ByteWriter bad;
  bad.b = base;
  bad.u16(2).str("U").hex(std::string(48, '0').c_str()).str("").str("ZZ not hex").u16(0).u16(0);
  EXPECT_NE(Acad::eOk, dwgRead(*keep, bad.b));
  unchanged("bad script");
  delete keep;
}

TEST_F(ScriptEntities, ScriptEntitiesNestedInCachesAreReadToABoundedDepth) {
  // Each level caches the one before it.
  AcDbJScript3D* inner = made(scriptFrom(kPasses));
  for (int level = 0; level < 8; level++) {
    auto* outer = new AcDbJScript3D;
    outer->m_cScript = inner->m_cScript;
    // The outer entity takes over the inner one, so the single delete at the end frees the whole
    // chain of nine.
    outer->m_aCache1.append(inner);
    inner = outer;
  }
  const Bytes deep = dwgBytes(*inner);
  AcDbJScript3D back;
  // The stream is well formed and is refused for its depth, which bounds the reader's recursion.
  // The whole read fails rather than dropping the deepest levels.
  EXPECT_NE(Acad::eOk, dwgRead(back, deep));
  delete inner;
}

TEST_F(ScriptEntities, AnEntitySavedWithoutAnIdGetsANewOneEachTime) {
  AcDbJScript3D e;
  e.m_cScript = scriptFrom(kPasses);
  AcDbJScript3D a, b;
  ASSERT_EQ(Acad::eOk, dwgRead(a, dwgBytes(e)));
  ASSERT_EQ(Acad::eOk, dwgRead(b, dwgBytes(e)));
  // The length of a GUID's text without braces. The id is made while reading, so two reads of the
  // same unnamed entity give different ids, and writing leaves the source without one.
  EXPECT_EQ(36, a.GetUniqueID().GetLength());
  EXPECT_NE(a.GetUniqueID(), b.GetUniqueID());
  EXPECT_TRUE(e.GetUniqueID().IsEmpty());
  // Once read back it keeps its id.
  EXPECT_EQ(dwgBytes(a), dwgBytes(a));
}

namespace {
// Everything of an entity that a file keeps, as text for comparing.
std::string fingerprint(const AcDbJScript3D* e) {
  CString hex;
  JScript copy = e->m_cScript;
  copy.m_nSaveCount = 0;   // every write advances the script's save counter
  copy.SaveString(hex, 1);
  std::string s = ZkToUtf8((LPCWSTR)e->GetUniqueID()) + "|" + ZkToUtf8((LPCWSTR)hex) + "|" +
                  ZkToUtf8((LPCWSTR)CAcGeo3D::SetAcGePoint3D(e->GetCenter())) + "|" +
                  ZkToUtf8((LPCWSTR)CAcGeo3D::SetAcGePoint3D(e->GetAlign()));
  for (const AcArray<void*>* cache : {&e->m_aCache1, &e->m_aCache2}) {
    s += "|" + std::to_string(cache->length());
    for (int i = 0; i < cache->length(); i++) {
      const AcDbEntity* c = static_cast<const AcDbEntity*>((*cache)[i]);
      const Bytes b = dwgBytes(*c);
      s += ":" + ZkToUtf8(c->isA()->name()) + "/" + std::to_string(b.size());
    }
  }
  for (INT_PTR i = 0; i < e->m_cScript.m_aVariable.GetSize(); i++)
    s += "|" + ZkToUtf8((LPCWSTR)e->m_cScript.m_aVariable[i].GetValue());
  return s;
}
std::vector<std::string> fingerprints(AcDbDatabase* db) {
  std::vector<std::string> out;
  for (AcDbObjectId id : modelIds(db)) {
    Open<AcDbJScript3D> e(id);
    // An entity that opens as another class gets a text of its own instead of being skipped, so
    // the list keeps its length and the comparison fails at the right place.
    out.push_back(e ? fingerprint(e.p) : "<not a script entity>");
  }
  return out;
}
}  // namespace

TEST_F(ScriptEntities, TwoScriptEntitiesSurviveADxfFile) {
  TempDir dir;
  JScript s = triangle();
  AcDbJScript3D* a = made(s);
  a->SetCenter(AcGePoint3d(100, 0, 0));
  JScript moved = s;
  for (INT_PTR i = 0; i < moved.m_aVariable.GetSize(); i++)
    if (moved.m_aVariable[i].m_sName == L"C") moved.m_aVariable.ElementAt(i).SetValue(L"400,900,0");
  // Differs from the first in point C, the 3D view and the id, so entities swapped or mixed up in
  // the file would not compare equal.
  AcDbJScript3D* b = made(moved, 1, 1);
  b->m_sUniqueID = L"SECOND";
  addToModel(db, a);
  addToModel(db, b);
  // Taken once both entities belong to the drawing and before it is saved. The drawing owns them
  // from here on, so the test does not delete them.
  const std::vector<std::string> want = fingerprints(db);
  ASSERT_EQ(2u, want.size());
  const std::wstring path = dir.wfile("two.dxf");
  ASSERT_EQ(Acad::eOk, db->saveAs(path.c_str(), false));
  {
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(path.c_str())) << back.lastError();
    std::vector<std::string> got = fingerprints(&back);
    ASSERT_EQ(2u, got.size());
    // The first was saved without an id: it has one now; the rest is equal.
    EXPECT_EQ(want[0].substr(want[0].find('|')), got[0].substr(got[0].find('|')));
    // Saved with an id, so this one must match in full, id included.
    EXPECT_EQ(want[1], got[1]);
  }
  std::string out;
  // A reader independent of this code: ezdxf must open the file, find no audit errors and see both
  // entities under their DXF name, whatever its case.
  ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("two.dxf") +
                             "')\na = doc.audit()\nprint('ERRORS', len(a.errors))\n"
                             "print('ENTITIES', len([e for e in doc.modelspace() if e.dxftype().upper() == 'ACDBJSCRIPT3D']))\n",
                         out))
      << out;
  EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
  EXPECT_NE(std::string::npos, out.find("ENTITIES 2")) << out;
}

TEST_F(ScriptEntities, ADrawingReadWithoutTheClassIsWrittenBackUnchanged) {
  TempDir dir;
  JScript s = triangle();
  AcDbJScript3D* a = made(s);
  // Without an id, each read would assign a new one and the full comparison at the end could not
  // hold.
  a->m_sUniqueID = L"FIRST";
  addToModel(db, a);
  const std::vector<std::string> want = fingerprints(db);
  ASSERT_EQ(Acad::eOk, db->saveAs(dir.wfile("with.dxf").c_str(), false));
  // The module is gone: the entity is kept as it was read.
  deleteAcRxClass(AcDbJScript3D::desc());
  // The pointer would still refer to the deleted class, and rxInit could not be relied on to make
  // a new one.
  AcDbJScript3D::gpDesc = nullptr;
  {
    // Lives in a block of its own, so this drawing is gone before the class is registered again.
    AcDbDatabase raw(false, true);
    ASSERT_EQ(Acad::eOk, raw.readDwgFile(dir.wfile("with.dxf").c_str())) << raw.lastError();
    ASSERT_EQ(1u, modelIds(&raw).size());
    ASSERT_EQ(Acad::eOk, raw.saveAs(dir.wfile("without.dxf").c_str(), false));
  }
  // Needed before the last read: only with the class back can the entity be opened as a script
  // entity and its fingerprint taken.
  AcDbJScript3D::rxInit();
  acrxBuildClassHierarchy();
  AcDbDatabase back(false, true);
  ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("without.dxf").c_str())) << back.lastError();
  EXPECT_EQ(want, fingerprints(&back));
}

TEST_F(ScriptEntities, AMissingDxfVersionGroupIsReported) {
  TempDir dir;
  AcDbJScript3D* a = made(scriptFrom(kPasses));
  addToModel(db, a);
  ASSERT_EQ(Acad::eOk, db->saveAs(dir.wfile("v.dxf").c_str(), false));
  std::string text = readText(dir.file("v.dxf"));
  // The subclass marker and the code line of the version group. The version's value is the line
  // after it, which stays out of the marker.
  const std::string marker = "100\nAcDbJScript3D\n 70\n";
  size_t at = text.find(marker);
  ASSERT_NE(std::string::npos, at) << text.substr(0, 2000);
  struct Case {
    const char* replacement;
    // Also chooses the edit below: with a note the marker's lines are replaced, without one the
    // version's value is.
    const wchar_t* note;
  } cases[] = {
      {"100\nAcDbJScript3D\n 71\n", L"expected object version group code 70"},
      {"100\nAcDbJScript3D\n 70\n     3\n 71\n", nullptr},
  };
  for (const Case& c : cases) {
    std::string bad = text;
    if (c.note) {
      bad.replace(at, marker.size(), c.replacement);
    } else {
      // The newline that ends the value line, so the replacement covers the marker and the old
      // value and puts version 3 in their place. The lines after it keep their code and value
      // pairs.
      size_t end = bad.find('\n', at + marker.size());
      bad.replace(at, end - at + 1, "100\nAcDbJScript3D\n 70\n     3\n");
    }
    writeText(dir.file("bad.dxf"), bad);
    AcDbDatabase back(true, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("bad.dxf").c_str())) << back.lastError();
    // The entity is dropped with a note; the drawing opens without it.
    EXPECT_TRUE(modelIds(&back).empty());
    if (c.note) EXPECT_NE(std::wstring::npos, std::wstring(back.readNotes()).find(c.note)) << back.readNotes();
  }
  // The filer itself: 50 and the text.
  EXPECT_EQ(50, (int)Acad::eInvalidDxfCode);
}
