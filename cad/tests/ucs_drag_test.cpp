// UCS conversions, the selection and rectangle jigs and the drag loops,
// answered from scripted typed input.
#include <cmath>

#include "AcDragOpr.h"
#include "AcJig.h"
#include "AcOpr.h"
#include "ent_support.h"

namespace {

// Origin and axes are in world coordinates, with no z axis given; name goes into the failure
// trace.
struct Ucs {
  const char* name;
  AcGePoint3d origin;
  AcGeVector3d x, y;
};
const Ucs kWorld{"world", AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0)};
const Ucs kShifted{"origin 100,0,0", AcGePoint3d(100, 0, 0), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0)};
// Its x axis runs along world Y and its y axis along world -X, so the UCS point (1,2,3) is
// 1*(0,1,0) + 2*(-1,0,0) + (0,0,3) = (-2,1,3) in the world.
const Ucs kTurned{"turned 90", AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), AcGeVector3d(-1, 0, 0)};

class UcsDrawing : public CurrentDrawing {
protected:
  // A failed ASSERT in a void helper leaves just the helper: the test is marked failed but runs on
  // with the UCS it had.
  void setUcs(const Ucs& u) { ASSERT_EQ(Acad::eOk, db->setUcs(u.origin, u.x, u.y)); }
  // A line from (1,2,3) to (4,5,6) in model space.
  AcDbObjectId line(AcGePoint3d a = AcGePoint3d(1, 2, 3), AcGePoint3d b = AcGePoint3d(4, 5, 6)) {
    return addToModel(db, new AcDbLine(a, b));
  }
  // An id that does not open answers a point far from those the tests expect, so the comparison
  // fails instead of a null being followed.
  AcGePoint3d startOf(AcDbObjectId id) {
    Open<AcDbLine> l(id);
    return l ? l->startPoint() : AcGePoint3d(-999, -999, -999);
  }
};

// Compares axis by axis with an absolute tolerance of 1e-9; the wanted point comes first, and what
// tells the calls of one test apart in a failure.
void expectNear(const AcGePoint3d& want, const AcGePoint3d& got, const char* what) {
  EXPECT_NEAR(want.x, got.x, 1e-9) << what;
  EXPECT_NEAR(want.y, got.y, 1e-9) << what;
  EXPECT_NEAR(want.z, got.z, 1e-9) << what;
}

}  // namespace

// ---- conversions -------------------------------------------------------------

TEST_F(UcsDrawing, PointsConvertAsPointsOrDisplacements) {
  // A point takes the UCS origin along, a displacement just the turning: under kShifted (1,2,3)
  // becomes (101,2,3) or stays (1,2,3). kTurned has its origin at zero, so both columns agree
  // there.
  struct Case {
    Ucs ucs;
    AcGePoint3d asPoint, asDisplacement;   // of the UCS point (1,2,3) in the WCS
  } cases[] = {
      {kWorld, {1, 2, 3}, {1, 2, 3}},
      {kShifted, {101, 2, 3}, {1, 2, 3}},
      {kTurned, {-2, 1, 3}, {-2, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ucs.name);
    setUcs(c.ucs);
    const AcGePoint3d p(1, 2, 3);
    AcGePoint3d r;
    // The last argument chooses the kind, 0 for a point and 1 for a displacement; the answer 1
    // means that r was written.
    ASSERT_EQ(1, CAcOpr::Ucs2Wcs(p, r, 0));
    expectNear(c.asPoint, r, "point");
    ASSERT_EQ(1, CAcOpr::Ucs2Wcs(p, r, 1));
    expectNear(c.asDisplacement, r, "displacement");
    // The twins undo them.
    AcGePoint3d back;
    // Starts from the table's value and not from r, so an error in the forward call cannot cancel
    // itself out on the way back.
    ASSERT_EQ(1, CAcOpr::Wcs2Ucs(c.asPoint, back, 0));
    expectNear(p, back, "point back");
    ASSERT_EQ(1, CAcOpr::Wcs2Ucs(c.asDisplacement, back, 1));
    expectNear(p, back, "displacement back");
    // In place.
    AcGePoint3d q = p;
    ASSERT_EQ(1, CAcOpr::Ucs2Wcs(q, 0));
    expectNear(c.asPoint, q, "in place");
    ASSERT_EQ(1, CAcOpr::Wcs2Ucs(q, 0));
    expectNear(p, q, "in place back");
    // Three doubles are always a displacement.
    double d[3] = {1, 2, 3};
    // This form has no argument for the kind: under kShifted the array stays (1,2,3) and does not
    // become (101,2,3).
    ASSERT_EQ(1, CAcOpr::Ucs2Wcs(d));
    expectNear(c.asDisplacement, AcGePoint3d(d[0], d[1], d[2]), "doubles");
    ASSERT_EQ(1, CAcOpr::Wcs2Ucs(d));
    expectNear(p, AcGePoint3d(d[0], d[1], d[2]), "doubles back");
  }
}

TEST_F(UcsDrawing, ARefusedConversionAnswersZeroAndChangesNothing) {
  setUcs(kShifted);
  const AcGePoint3d bad(NAN, 0, 0);
  // Filled beforehand, so that a result written despite the refusal would show.
  AcGePoint3d r(7, 8, 9);
  EXPECT_EQ(0, CAcOpr::Ucs2Wcs(bad, r, 0));
  expectNear(AcGePoint3d(7, 8, 9), r, "result kept");
  AcGePoint3d q(INFINITY, 1, 1);
  EXPECT_EQ(0, CAcOpr::Wcs2Ucs(q, 1));
  EXPECT_TRUE(std::isinf(q.x));
  // The cast gives the null a type, so the overload for three doubles is the one that gets called.
  EXPECT_EQ(0, CAcOpr::Ucs2Wcs(static_cast<double*>(nullptr)));
}

TEST_F(UcsDrawing, EntitiesMoveByTheUcsMatrixInEveryForm) {
  for (const Ucs& u : {kWorld, kShifted, kTurned}) {
    SCOPED_TRACE(u.name);
    setUcs(u);
    AcGeMatrix3d m;
    CAcOpr::Ucs2Wcs(m, db);
    // The expected place comes from the matrix form itself, so the forms below are checked against
    // it; with kShifted it is (101,2,3), with kTurned (-2,1,3).
    const AcGePoint3d want = AcGePoint3d(1, 2, 3).transformBy(m);
    // By id, by ids, by pointer and by pointers; the inverse brings each back.
    AcDbObjectId a = line(), b = line();
    CAcOpr::Ucs2Wcs(a, db);
    expectNear(want, startOf(a), "id");
    CAcOpr::Wcs2Ucs(a, db);
    expectNear(AcGePoint3d(1, 2, 3), startOf(a), "id back");
    AcDbObjectIdArray ids;
    ids.append(a);
    ids.append(AcDbObjectId());   // does not open: skipped
    ids.append(b);
    // The null id stands between a and b, so b having moved shows that the loop goes on past an id
    // it cannot open.
    CAcOpr::Ucs2Wcs(ids, db);
    expectNear(want, startOf(a), "ids a");
    expectNear(want, startOf(b), "ids b");
    CAcOpr::Wcs2Ucs(ids, db);
    expectNear(AcGePoint3d(1, 2, 3), startOf(b), "ids back");
    // These two lines are locals that are not added to the drawing: the pointer forms have to work
    // on the object handed in, and the test keeps ownership of both.
    AcDbLine free1(AcGePoint3d(1, 2, 3), AcGePoint3d()), free2(AcGePoint3d(1, 2, 3), AcGePoint3d());
    CAcOpr::Ucs2Wcs(&free1, db);
    expectNear(want, free1.startPoint(), "pointer");
    AcArray<void*> ents;
    ents.append(&free2);
    // A null pointer in the array has to be passed over, as the null id was above.
    ents.append(nullptr);
    CAcOpr::Ucs2Wcs(ents, db);
    expectNear(want, free2.startPoint(), "pointers");
    CAcOpr::Wcs2Ucs(ents, db);
    expectNear(AcGePoint3d(1, 2, 3), free2.startPoint(), "pointers back");
  }
}

TEST(UcsNoDrawing, TheMatrixIsTheIdentityWithoutADatabase) {
  acDocManager->closeAll();
  // Starts as a translation, so the identity found afterwards must have been written by the call
  // and is not just the default value of a matrix.
  AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(5, 5, 5));
  CAcOpr::Ucs2Wcs(m, nullptr);
  EXPECT_TRUE(m.isEqualTo(AcGeMatrix3d::kIdentity));
}

TEST(UcsNormal, NormalsOfThreePoints) {
  // The normal has the direction of (p2-p1) x (p3-p1) and unit length: (5,0,0) x (0,0,7) is
  // (0,-35,0), hence (0,-1,0). Swapping p2 and p3 flips the sign, as the first two rows show.
  // Points that span no plane give the zero vector, while the last row, with one side near 1e6 and
  // the other 1e-6, must still count as a plane.
  struct Case {
    AcGePoint3d p1, p2, p3;
    AcGeVector3d want;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 0}, {5, 0, 0}, {0, 0, 7}, {0, -1, 0}},
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},      // collinear
      {{3, 3, 3}, {3, 3, 3}, {4, 0, 0}, {0, 0, 0}},      // coincident
      {{1, 1, 0}, {1e6, 1, 0}, {1, 1e-6 + 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    AcGeVector3d n = CAcOpr::normal(c.p1, c.p2, c.p3);
    EXPECT_NEAR(c.want.x, n.x, 1e-9);
    EXPECT_NEAR(c.want.y, n.y, 1e-9);
    EXPECT_NEAR(c.want.z, n.z, 1e-9);
  }
}

TEST(UcsPlane, PointListsInTheirOwnPlane) {
  // Result 0 means that the points do not share a plane; 0.001 of height at one corner is enough.
  // When the first three points are collinear a later one settles the plane: (1,0,0) x (2,0,1)
  // gives (0,-1,0). The rows that fix no plane at all take the Z axis as normal, with the common
  // height as elevation, or 0 for the empty list.
  struct Case {
    const char* name;
    std::vector<AcGePoint3d> pts;
    int result;
    AcGeVector3d normal;
    double elevation;
  } cases[] = {
      {"square", {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, 1, {0, 0, 1}, 5},
      {"raised fourth", {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5.001}}, 0, {}, 0},
      {"two points", {{1, 2, 7}, {3, 4, 7}}, 1, {0, 0, 1}, 7},
      {"first three collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}}, 1, {0, -1, 0}, 0},
      {"all collinear", {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}}, 1, {0, 0, 1}, 2},
      {"empty", {}, 1, {0, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcGePoint3dArray pts;
    for (const auto& p : c.pts) pts.append(p);
    AcGePoint2dArray out;
    // One point is put in beforehand: a refusal must leave it there, and a success must replace
    // it, not append to it. The odd values of n and elev serve the same check.
    out.append(AcGePoint2d(-1, -1));
    AcGeVector3d n(9, 9, 9);
    double elev = -42;
    ASSERT_EQ(c.result, CAcOpr::Wcs2Ucs(pts, out, n, elev));
    if (!c.result) {
      // Nothing written.
      EXPECT_EQ(1, out.length());
      EXPECT_EQ(AcGeVector3d(9, 9, 9), n);
      EXPECT_EQ(-42, elev);
      continue;
    }
    EXPECT_TRUE(n.isEqualTo(c.normal)) << n.x << "," << n.y << "," << n.z;
    EXPECT_NEAR(c.elevation, elev, 1e-9);
    ASSERT_EQ(pts.length(), out.length());
    // Back into the world through the plane's own system.
    AcGeMatrix3d back = AcGeMatrix3d::planeToWorld(n);
    // The plane points with elev as their z must come back to the input, which also ties the
    // function to the in-plane axes that planeToWorld uses for the same normal.
    for (int i = 0; i < pts.length(); i++) {
      AcGePoint3d w = AcGePoint3d(out[i].x, out[i].y, elev).transformBy(back);
      expectNear(pts[i], w, "vertex");
    }
  }
  // The square keeps its corners in x and y.
  AcGePoint3dArray sq;
  // The round trip above would also pass with other in-plane axes shared by both sides; here the
  // normal is +Z and the corners must keep their world x and y.
  for (auto p : {AcGePoint3d(0, 0, 5), AcGePoint3d(1, 0, 5), AcGePoint3d(1, 1, 5), AcGePoint3d(0, 1, 5)}) sq.append(p);
  AcGePoint2dArray out;
  AcGeVector3d n;
  double elev = 0;
  ASSERT_EQ(1, CAcOpr::Wcs2Ucs(sq, out, n, elev));
  EXPECT_TRUE(out[2].isEqualTo(AcGePoint2d(1, 1)));
  EXPECT_TRUE(out[3].isEqualTo(AcGePoint2d(0, 1)));
}

// ---- jigs ----------------------------------------------------------------------

class Jigs : public UcsDrawing {
protected:
  // The previous sample is static and outlives a jig, so a point left by an earlier test could
  // turn the first sample of this one into kNoChange. A far-off value rules that out.
  void SetUp() override {
    UcsDrawing::SetUp();
    CJigSelect::s_ptPrev = AcGePoint3d(-1e9, -1e9, 0);
    CJigRect::s_ptPrev = AcGePoint3d(-1e9, -1e9, 0);
  }
  AcGePoint3d lastPoint() {
    resbuf rb;
    EXPECT_EQ(RTNORM, acedGetVar(L"LASTPOINT", &rb));
    return AcGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
  }
  // Moves on by one character after a hit, so overlapping hits would count too.
  static int count(const std::wstring& text, const std::wstring& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
  // Collects what the prompts print while a TypedInput built on it answers them.
  std::wstring out;
};

TEST_F(Jigs, RectanglesAreNormalisedAndPointsPicked) {
  // A leading ~ is a cursor move, not a pick, so in the fourth row the corners are 5,5 and 9,0,
  // giving (5,0) and (9,5). Only x and y are sorted: in the first row z stays in the order of
  // picking, 1 for the first corner and 2 for the second, although their x and y change places.
  struct Case {
    const char* name;
    std::vector<std::wstring> input;
    int result;
    AcGePoint3d c1, c2;
  } cases[] = {
      {"upper right to lower left", {L"30,40,1", L"10,20,2"}, 1, {10, 20, 1}, {30, 40, 2}},
      {"lower left to upper right", {L"10,20", L"30,40"}, 1, {10, 20, 0}, {30, 40, 0}},
      {"crossed", {L"10,40", L"30,20"}, 1, {10, 20, 0}, {30, 40, 0}},
      {"cursor moves first", {L"~1,1", L"~2,2", L"5,5", L"~0,9", L"9,0"}, 1, {5, 0, 0}, {9, 5, 0}},
      {"cancel at the second", {L"10,20", L"ESC"}, 0, {-7, -7, -7}, {-7, -7, -7}},
      {"cancel at the first", {L"ESC"}, 0, {-7, -7, -7}, {-7, -7, -7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedInput in(c.input, &out);
    // The -7 values must survive a cancel, even one at the second corner when the first has
    // already been picked.
    AcGePoint3d c1(-7, -7, -7), c2(-7, -7, -7);
    EXPECT_EQ(c.result, CAcDragOpr::SelectRect(c1, c2, L"请选择截图范围<退出>:"));
    expectNear(c.c1, c1, "corner 1");
    expectNear(c.c2, c2, "corner 2");
  }
}

TEST_F(Jigs, PromptsForBothCornersAndTheDefault) {
  {
    TypedInput in({L"1,1", L"2,2"}, &out);
    AcGePoint3d a, b;
    ASSERT_EQ(1, CAcDragOpr::SelectRect(a, b, L"请选择截图范围<退出>:"));
    // Once for each corner: the caller's prompt serves both, and the built-in text must not appear
    // beside it.
    EXPECT_EQ(2, count(out, L"请选择截图范围<退出>:")) << out;
    EXPECT_EQ(0, count(out, L"请选择实体"));
  }
  {
    TypedInput in({L"3,4"}, &out);
    AcGePoint3d p;
    // The form with a single point asks once, and an empty prompt brings in the built-in text.
    ASSERT_EQ(1, CAcDragOpr::SelectRect(p, L""));
    expectNear(AcGePoint3d(3, 4, 0), p, "point");
    EXPECT_EQ(1, count(out, L"\n请选择实体 <退出>")) << out;
  }
}

TEST_F(Jigs, EnterAtTheFirstCornerEndsWithoutAskingAgain) {
  TypedInput in({L"", L"NEXT"}, &out);
  CJigRect jig;
  EXPECT_EQ(AcEdJig::kNull, jig.doIt());
  EXPECT_EQ(nullptr, jig.entity());   // the entity lives for the run only
  // The second line is still queued, so Enter ended the run before a second corner was asked for.
  ASSERT_EQ(1u, in.q.size());
  EXPECT_EQ(L"NEXT", in.q.front());
  AcGePoint3d a(1, 1, 1), b(2, 2, 2);
  TypedInput again({L""}, &out);
  // Through the wrapper the same Enter answers 0 and leaves the caller's corners as they were.
  EXPECT_EQ(0, CAcDragOpr::SelectRect(a, b, L""));
  expectNear(AcGePoint3d(1, 1, 1), a, "unchanged");
  AcGePoint3d p(5, 5, 5);
  TypedInput once({L""}, &out);
  EXPECT_EQ(0, CAcDragOpr::SelectRect(p, L""));
  expectNear(AcGePoint3d(5, 5, 5), p, "unchanged");
}

TEST_F(Jigs, FirstPhaseSamplesRewriteTheLastPoint) {
  {
    // A cursor move is no pick, yet the jig writes it into "lastpoint".
    TypedInput in({L"~3,4", L"ESC"}, &out);
    CJigSelect jig;
    EXPECT_EQ(AcEdJig::kCancel, jig.doIt());
    expectNear(AcGePoint3d(3, 4, 0), lastPoint(), "select");
  }
  {
    // The rectangle's second corner leaves it to the prompt's pick.
    TypedInput in({L"~6,7", L"8,9", L"~50,60", L"ESC"}, &out);
    CJigRect jig;
    EXPECT_EQ(AcEdJig::kCancel, jig.doIt());
    expectNear(AcGePoint3d(8, 9, 0), lastPoint(), "rectangle");
  }
}

TEST_F(Jigs, AnUnchangedSampleIsNoChangeAcrossRuns) {
  // Stands in for a sample left by an earlier run, since the static point is shared between jig
  // objects.
  CJigSelect::s_ptPrev = AcGePoint3d(1, 1, 0);
  CJigSelect jig;
  // The sampler is called directly, without doIt, so the phase has to be set by hand; phase 0 is
  // the one in which this jig reads a point.
  jig.m_nPhase = 0;
  struct Step {
    const wchar_t* answer;
    AcEdJig::DragStatus status;
  } steps[] = {
      {L"~1,1", AcEdJig::kNoChange},   // the last sample of an earlier run
      {L"~2,2", AcEdJig::kNormal},
      {L"~2,2", AcEdJig::kNoChange},
      {L"ESC", AcEdJig::kCancel},      // the point stays (2,2) but the end is reported
  };
  for (const Step& s : steps) {
    TypedInput in({s.answer}, &out);
    EXPECT_EQ(s.status, jig.sampler()) << s.answer;
  }
  EXPECT_EQ(AcEdJig::kEntitySelect, jig.specialCursorType());
  EXPECT_EQ(131, (int)jig.userInputControls());
  // A later phase of the point jig samples nothing.
  jig.m_nPhase = 1;
  TypedInput in({L"5,5"}, &out);
  // Phase 1 answers kNormal without reading input, which the line still in the queue confirms.
  EXPECT_EQ(AcEdJig::kNormal, jig.sampler());
  EXPECT_EQ(1u, in.q.size());
  // The rectangle's second corner has the rectangle cursor.
  CJigRect rect;
  // Unlike the point jig, the rectangle jig does read in phase 1 and puts the sample into
  // m_ptSecond. SetUp has moved its static previous point far away, so 4,4 counts as a change.
  rect.m_nPhase = 1;
  TypedInput in2({L"~4,4"}, &out);
  EXPECT_EQ(AcEdJig::kNormal, rect.sampler());
  EXPECT_EQ(AcEdJig::kRectCursor, rect.specialCursorType());
  expectNear(AcGePoint3d(4, 4, 0), rect.m_ptSecond, "second corner");
}

TEST_F(Jigs, JigEntitiesKeepTheCornersAndDrawNothing) {
  CJigSelect sel;
  // Set by hand because update writes into the entity and doIt, which has one during its run, is
  // not called here.
  sel.m_pEnt = new CJigSelectEnt;
  sel.m_ptPick.set(3, 4, 5);
  sel.m_nPhase = 0;
  // In phase 0 the single picked point goes into both corners of the entity.
  EXPECT_TRUE(sel.update());
  expectNear(AcGePoint3d(3, 4, 5), sel.m_pEnt->m_ptFirst, "first");
  expectNear(AcGePoint3d(3, 4, 5), sel.m_pEnt->m_ptSecond, "second");
  AcGiRecordingDraw rd;
  rd.drawEntity(sel.m_pEnt);
  EXPECT_TRUE(rd.primitives().empty());
  EXPECT_EQ(0, sel.m_pEnt->Create().length());
  CJigRect rect;
  rect.m_pEnt = new CJigRectEnt;
  rect.m_ptFirst.set(1, 2, 0);
  rect.m_ptSecond.set(8, 8, 0);
  // In phase 1 update still answers true but leaves the entity's corner at the origin; phase 0
  // below copies m_ptFirst into it.
  rect.m_nPhase = 1;
  EXPECT_TRUE(rect.update());
  expectNear(AcGePoint3d(), rect.m_pEnt->m_ptCorner, "later phase changes nothing");
  rect.m_nPhase = 0;
  rect.update();
  expectNear(AcGePoint3d(1, 2, 0), rect.m_pEnt->m_ptCorner, "corner");
  rd.drawEntity(rect.m_pEnt);
  EXPECT_TRUE(rd.primitives().empty());
}

// ---- drags -----------------------------------------------------------------------

class Drags : public Jigs {
protected:
  // The host's drag and redraw logs outlive a test, so they are emptied here for the sizes and
  // counts below to cover one test's calls.
  void SetUp() override {
    Jigs::SetUp();
    acedHostDragLog().clear();
    acedHostRedrawLog().clear();
  }
  // The translation stands in the fourth column of the matrix, one row per axis.
  static AcGeVector3d translationOf(const AcEdDragSample& s) {
    return AcGeVector3d(s.matrix[0][3], s.matrix[1][3], s.matrix[2][3]);
  }
};

TEST_F(Drags, PlacementLandsUnderTheCursorInEveryUcs) {
  // Input is typed in the UCS and results are expected in the world. Under kTurned the cursor 5,5
  // is 5*(0,1) + 5*(-1,0) = (-5,5) and the pick 10,0 is (0,10); under kShifted 100 is added to x.
  struct Case {
    Ucs ucs;
    AcGePoint3d previewWcs, pickWcs;   // of the cursor "~5,5" and the pick "10,0"
  } cases[] = {
      {kWorld, {5, 5, 0}, {10, 0, 0}},
      {kShifted, {105, 5, 0}, {110, 0, 0}},
      {kTurned, {-5, 5, 0}, {0, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ucs.name);
    setUcs(c.ucs);
    // Emptied on every pass, because the size check below expects two samples, one for the cursor
    // move and one for the pick.
    acedHostDragLog().clear();
    AcDbObjectId a = line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    AcDbObjectIdArray ids;
    ids.append(a);
    AcGePoint3d at(0, 0, 0);
    TypedInput in({L"~5,5", L"10,0"}, &out);
    ASSERT_EQ(RTNORM, CAcDragOpr::Draggen(L"\n请点取插入点:", ids, at));
    expectNear(c.pickWcs, at, "picked point written back");
    expectNear(c.pickWcs, startOf(a), "entity origin at the pick");
    const auto& log = acedHostDragLog();
    ASSERT_EQ(2u, log.size());
    expectNear(c.previewWcs, AcGePoint3d::kOrigin + translationOf(log[0]), "preview");
    expectNear(c.pickWcs, AcGePoint3d::kOrigin + translationOf(log[1]), "final preview");
    EXPECT_NE(std::wstring::npos, out.find(L"请点取插入点:"));
  }
}

TEST_F(Drags, AReferencePointLandsOnThePick) {
  AcDbObjectId a = line(AcGePoint3d(10, 10, 0), AcGePoint3d(11, 10, 0));
  AcDbObjectIdArray ids;
  ids.append(a);
  // The reference is the line's own start, so the move is pick minus reference, (50,60) - (10,10)
  // = (40,50), and the start lands on the pick. The preview for the cursor at 0,0 is (-10,-10) by
  // the same rule.
  AcGePoint3d ref(10, 10, 0);
  TypedInput in({L"~0,0", L"50,60"}, &out);
  ASSERT_EQ(RTNORM, CAcDragOpr::Draggen(L"", ids, ref));
  expectNear(AcGePoint3d(50, 60, 0), startOf(a), "landed");
  ASSERT_EQ(2u, acedHostDragLog().size());
  expectNear(AcGePoint3d(-10, -10, 0), AcGePoint3d::kOrigin + translationOf(acedHostDragLog()[0]), "preview");
}

TEST_F(Drags, ErasedEntitiesAreDroppedAndOthersUndrawn) {
  AcDbObjectId keep = line(), gone = line();
  {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, gone, AcDb::kForWrite));
    e->erase();
    e->close();
  }
  AcDbObjectIdArray ids;
  // The erased id goes first, so the kept one is reached only if the drag gets past it.
  ids.append(gone);
  ids.append(keep);
  AcGePoint3d at;
  TypedInput in({L"1,0"}, &out);
  ASSERT_EQ(RTNORM, CAcDragOpr::Draggen(L"", ids, at));
  // The drag edits the caller's array: the erased id is taken out and the other one stays.
  ASSERT_EQ(1, ids.length());
  EXPECT_EQ(keep, ids[0]);
  expectNear(AcGePoint3d(2, 2, 3), startOf(keep), "moved");
  int undrawn = 0;
  // The erased id must not reach a redraw at all, and the kept one must get mode 2 exactly once.
  for (const auto& r : acedHostRedrawLog()) {
    EXPECT_NE(gone, r.id);
    if (r.id == keep && r.mode == 2) undrawn++;
  }
  EXPECT_EQ(1, undrawn);
}

TEST_F(Drags, CancelAndEmptyInputMoveNothing) {
  struct Case {
    std::vector<std::wstring> input;
    // Escape and input that has run out both give RTCAN, while an empty line, which is Enter,
    // gives RTNONE.
    int status;
  } cases[] = {{{L"~3,3", L"ESC"}, RTCAN}, {{}, RTCAN}, {{L""}, RTNONE}};
  for (const Case& c : cases) {
    AcDbObjectId a = line();
    AcDbObjectIdArray ids;
    ids.append(a);
    AcGePoint3d at;
    TypedInput in(c.input, &out);
    EXPECT_EQ(c.status, CAcDragOpr::Draggen(L"", ids, at));
    expectNear(AcGePoint3d(1, 2, 3), startOf(a), "not moved");
  }
  // Nothing left to drag: the host's error status, nothing asked.
  AcDbObjectIdArray none;
  AcGePoint3d at;
  TypedInput in({L"1,1"}, &out);
  EXPECT_NE(RTNORM, CAcDragOpr::Draggen(L"", none, at));
}

TEST_F(Drags, KeywordsEndTheDragWithRtkword) {
  AcDbObjectIdArray ids;
  ids.append(line());
  ads_name set;
  // Builds a selection set from the ids; the test has to free it with acedSSFree.
  CAcOpr::GetAdsName(ids, set);
  ads_point offset = {0, 0, 0}, picked = {0, 0, 0};
  // Keywords hold for the next input call, so this has to come directly before the drag.
  acedInitGet(0, L"Base Copy");
  TypedInput in({L"~1,1", L"Copy"}, &out);
  EXPECT_EQ(RTKWORD, CAcDragOpr::SSDraggen(set, L"\n点取位置或 [Base/Copy]:", offset, picked, 0));
  ACHAR kw[133] = {0};
  // RTKWORD just says that a keyword was typed; its text has to be fetched with a separate call.
  ASSERT_EQ(RTNORM, acedGetInput(kw));
  EXPECT_EQ(std::wstring(L"Copy"), kw);
  acedSSFree(set);
  // A set the host does not know: -1 before any drag.
  TypedInput none({L"1,1"}, &out);
  // The name was freed just above, so it now stands for a set that is gone; the unread line shows
  // that nothing was asked.
  EXPECT_EQ(-1, CAcDragOpr::SSDraggen(set, L"", offset, picked, 0));
  EXPECT_EQ(1u, none.q.size());
}

TEST_F(Drags, TheOffsetShiftsThePreviewAndGraphicsAreLeftToTheCaller) {
  setUcs(kShifted);
  AcDbObjectId a = line();
  AcDbObjectIdArray ids;
  ids.append(a);
  ads_name set;
  CAcOpr::GetAdsName(ids, set);
  // The offset is added in world coordinates after the cursor is converted: 0,0 becomes (100,0),
  // and with (-1,-2) the preview is (99,-2). The pick comes back in the UCS without the offset,
  // and the line stays put, unlike with Draggen, which moves the entities itself.
  ads_point offset = {-1, -2, 0}, picked = {0, 0, 0};
  TypedInput in({L"~0,0", L"4,4"}, &out);
  ASSERT_EQ(RTNORM, CAcDragOpr::SSDraggen(set, L"", offset, picked, 0));
  acedSSFree(set);
  ASSERT_EQ(2u, acedHostDragLog().size());
  expectNear(AcGePoint3d(99, -2, 0), AcGePoint3d::kOrigin + translationOf(acedHostDragLog()[0]), "preview");
  expectNear(AcGePoint3d(4, 4, 0), AcGePoint3d(picked[0], picked[1], picked[2]), "pick in the UCS");
  expectNear(AcGePoint3d(1, 2, 3), startOf(a), "not moved");
  // dragmove on its own: cursor to WCS plus the offset, written back.
  ads_point cursor = {1, 1, 0};
  ads_matrix m;
  // No offset is passed here: dragmove uses the one left by the SSDraggen call above, so that call
  // has to come first. The cursor (1,1) becomes (101,1) and then (100,-1).
  EXPECT_EQ(RTNORM, CAcDragOpr::dragmove(cursor, m));
  expectNear(AcGePoint3d(100, -1, 0), AcGePoint3d(cursor[0], cursor[1], cursor[2]), "cursor");
  EXPECT_EQ(100, m[0][3]);
  EXPECT_EQ(-1, m[1][3]);
  EXPECT_EQ(1, m[0][0]);
  EXPECT_EQ(0, m[0][1]);
  EXPECT_EQ(1, m[3][3]);
}

namespace {
// Lives at file scope because the callback is a plain function and gets no data of the test's.
int g_calls = 0;
// Doubles x so that its preview differs from the real move: a cursor at x = 2 gives a shift of 4.
// The matrix is set to the identity first, since just one element is filled in afterwards.
int doubleX(ads_point p, ads_matrix m) {
  g_calls++;
  CAcDragOpr::ident_init(m);
  m[0][3] = 2 * p[0];
  return RTNORM;
}
}  // namespace

TEST_F(Drags, CustomDragsUseTheCallersCallbackWithoutConversion) {
  setUcs(kShifted);
  AcDbObjectId a = line();
  AcDbObjectIdArray ids;
  ids.append(a);
  AcGePoint3d at(1, 0, 0);
  g_calls = 0;
  {
    TypedInput in({L"~2,0", L"6,1"}, &out);
    ASSERT_EQ(RTNORM, CAcDragOpr::CustumDraggen(L"", ids, 99, doubleX, at));
  }
  // One call for the cursor move and one for the pick.
  EXPECT_EQ(2, g_calls);
  // Draggen would have written back (106,1) under this UCS; here the typed point stays as it is.
  // The move is (6,1) - (1,0) = (5,1), which takes the start from (1,2,3) to (6,3,3), and the
  // callback's doubled x has no part in it.
  expectNear(AcGePoint3d(6, 1, 0), at, "the pick as typed");
  expectNear(AcGePoint3d(6, 3, 3), startOf(a), "moved by pick minus reference");
  // Every failure is -1.
  TypedInput esc({L"ESC"}, &out);
  // Escape gives -1 here, not the RTCAN that Draggen passes on.
  EXPECT_EQ(-1, CAcDragOpr::CustumDraggen(L"", ids, 0, doubleX, at));
  AcDbObjectIdArray none;
  EXPECT_EQ(-1, CAcDragOpr::CustumDraggen(L"", none, 0, doubleX, at));
}

TEST(DragMatrices, IdentityAndPointTransforms) {
  ads_matrix m;
  // Filled with 7 so that an element ident_init leaves out, a zero as much as a one, would show.
  for (auto& row : m)
    for (double& v : row) v = 7;
  CAcDragOpr::ident_init(m);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(i == j ? 1 : 0, m[i][j]);
  // The rows are a shift, a quarter turn and a scaling with shift. In the last one the bottom row
  // of nines must have no effect: (2*1+1, 3*1, 4*1-1) = (3,3,3), with no division by a fourth
  // coordinate.
  struct Case {
    ads_matrix m;
    ads_point in, out;
  } cases[] = {
      {{{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}, {0, 0, 0, 1}}, {1, 2, 3}, {6, 8, 10}},
      {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, {1, 2, 3}, {-2, 1, 3}},
      {{{2, 0, 0, 1}, {0, 3, 0, 0}, {0, 0, 4, -1}, {9, 9, 9, 9}}, {1, 1, 1}, {3, 3, 3}},
  };
  // Taken by non-const reference because the in-place call below overwrites c.in.
  for (Case& c : cases) {
    ads_point r;
    CAcDragOpr::xformpt(c.m, c.in, r);
    for (int i = 0; i < 3; i++) EXPECT_EQ(c.out[i], r[i]);
    // In place too.
    CAcDragOpr::xformpt(c.m, c.in, c.in);
    for (int i = 0; i < 3; i++) EXPECT_EQ(c.out[i], c.in[i]);
  }
}
