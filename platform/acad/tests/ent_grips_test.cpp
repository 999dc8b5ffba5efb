// Grip, stretch and object snap points of the kinds, and what moving a grip does.
#include <cmath>
#include <functional>
#include <memory>
#include "test_support.h"

namespace {
// The check is not fatal, so after a failure the caller still gets the array and its own length
// check stops the test.
AcGePoint3dArray grips(const AcDbEntity& e) {
    AcGePoint3dArray pts;
    AcDbIntArray a, b;
    EXPECT_EQ(Acad::eOk, e.getGripPoints(pts, a, b));
    return pts;
}
// Two reference points are passed because the modes use different ones: in the cases below the
// nearest snap works from pick, while the perpendicular and tangent snaps work from last.
AcGePoint3dArray snaps(const AcDbEntity& e, AcDb::OsnapMode mode, const AcGePoint3d& pick = AcGePoint3d::kOrigin,
                       const AcGePoint3d& last = AcGePoint3d::kOrigin) {
    AcGePoint3dArray pts;
    AcDbIntArray ids;
    EXPECT_EQ(Acad::eOk, e.getOsnapPoints(mode, 0, pick, last, AcGeMatrix3d::kIdentity, pts, ids));
    return pts;
}
// Ignores order and accepts a distance below 1e-9, so rounding in computed points does not matter.
bool contains(const AcGePoint3dArray& pts, double x, double y, double z = 0) {
    for (const auto& p : pts)
        if (p.distanceTo(AcGePoint3d(x, y, z)) < 1e-9) return true;
    return false;
}
AcDbIntArray idx(std::initializer_list<int> l) {
    AcDbIntArray a;
    for (int i : l) a.append(i);
    return a;
}

// One row of the snap table. make builds a new entity on each call and the caller has to delete
// it, so no case sees an entity that another one has used.
struct SnapCase {
    const char* name;
    std::function<AcDbEntity*()> make;
    AcDb::OsnapMode mode;
    AcGePoint3d pick, last;
    std::vector<AcGePoint3d> expected;   // exactly these, in any order
};
// A quarter circle from (10, 0) to (0, 10), which leaves the other three quarters free for snaps
// that must not appear.
AcDbEntity* arc90() { return new AcDbArc(AcGePoint3d(0, 0, 0), 10, 0, kPi / 2); }
AcDbEntity* circle10() { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10); }
// Three vertices and no closing side: a straight segment from (0, 0) to (10, 0), then a half
// circle up to (10, 10).
AcDbEntity* square() {
    auto* p = new AcDbPolyline;
    p->addVertexAt(0, AcGePoint2d(0, 0));
    // A bulge of 1 is the tangent of a quarter of 180 degrees, so a half circle starts at this
    // vertex. Its centre is (10, 5), its radius 5, and being positive it bows out to (15, 5).
    p->addVertexAt(1, AcGePoint2d(10, 0), 1.0);
    p->addVertexAt(2, AcGePoint2d(10, 10));
    return p;
}
// The rows are data for a single test body, so a new kind or mode needs just another row. The name
// of a row becomes part of the test name and must be unique, with letters and digits alone.
std::vector<SnapCase> snapCases() {
    using P = AcGePoint3d;
    // From (20, 0) the tangent to a circle of radius 10 touches where cos = 10 / 20, at 60
    // degrees: (5, 8.66), the root of 75. The circle has the mirrored point too, the quarter arc
    // does not. The perpendicular on a line may fall beyond its end, here at x = 15. An empty list
    // means that the call succeeds and yields nothing.
    return {
        {"LineEnd", [] { return new AcDbLine(P(0, 0, 0), P(10, 0, 0)); }, AcDb::kOsModeEnd, P(), P(), {P(0, 0, 0), P(10, 0, 0)}},
        {"LineMid", [] { return new AcDbLine(P(0, 0, 0), P(10, 0, 0)); }, AcDb::kOsModeMid, P(), P(), {P(5, 0, 0)}},
        {"LinePerpOnExtension", [] { return new AcDbLine(P(0, 0, 0), P(10, 0, 0)); }, AcDb::kOsModePerp, P(), P(15, 5, 0), {P(15, 0, 0)}},
        {"LineNear", [] { return new AcDbLine(P(0, 0, 0), P(10, 0, 0)); }, AcDb::kOsModeNear, P(3, 2, 0), P(), {P(3, 0, 0)}},
        {"CircleCenter", circle10, AcDb::kOsModeCen, P(), P(), {P(0, 0, 0)}},
        {"CircleQuadrants", circle10, AcDb::kOsModeQuad, P(), P(), {P(10, 0, 0), P(0, 10, 0), P(-10, 0, 0), P(0, -10, 0)}},
        {"CircleTangents", circle10, AcDb::kOsModeTan, P(), P(20, 0, 0),
         {P(5, std::sqrt(75.0), 0), P(5, -std::sqrt(75.0), 0)}},
        {"CirclePerp", circle10, AcDb::kOsModePerp, P(), P(0, 30, 0), {P(0, 10, 0)}},
        {"ArcEnds", arc90, AcDb::kOsModeEnd, P(), P(), {P(10, 0, 0), P(0, 10, 0)}},
        {"ArcMid", arc90, AcDb::kOsModeMid, P(), P(), {P(std::sqrt(50.0), std::sqrt(50.0), 0)}},
        {"ArcQuadrantsOnTheArcOnly", arc90, AcDb::kOsModeQuad, P(), P(), {P(10, 0, 0), P(0, 10, 0)}},
        {"ArcTangentOffTheArc", arc90, AcDb::kOsModeTan, P(), P(20, 0, 0), {P(5, std::sqrt(75.0), 0)}},
        {"PolylineEnds", square, AcDb::kOsModeEnd, P(), P(), {P(0, 0, 0), P(10, 0, 0), P(10, 10, 0)}},
        {"PolylineMids", square, AcDb::kOsModeMid, P(), P(), {P(5, 0, 0), P(15, 5, 0)}},
        {"PolylineArcCentre", square, AcDb::kOsModeCen, P(), P(), {P(10, 5, 0)}},
        {"PointNode", [] { return new AcDbPoint(P(1, 2, 3)); }, AcDb::kOsModeNode, P(), P(), {P(1, 2, 3)}},
        {"TextInsertion", [] { return new AcDbText(P(4, 5, 0), L"x"); }, AcDb::kOsModeIns, P(), P(), {P(4, 5, 0)}},
        {"EllipseQuadrants",
         [] { return new AcDbEllipse(P(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5); }, AcDb::kOsModeQuad, P(), P(),
         {P(4, 0, 0), P(0, 2, 0), P(-4, 0, 0), P(0, -2, 0)}},
        {"SolidCorners",
         [] { return new AcDbSolid(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)); }, AcDb::kOsModeEnd, P(), P(), {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}},
        {"LineHasNoCentre", [] { return new AcDbLine(P(0, 0, 0), P(10, 0, 0)); }, AcDb::kOsModeCen, P(), P(), {}},
    };
}
}  // namespace

class EntityOsnap : public ::testing::TestWithParam<SnapCase> {};
TEST_P(EntityOsnap, GivesAutoCadsSnapPoints) {
    const SnapCase& c = GetParam();
    std::unique_ptr<AcDbEntity> e(c.make());
    AcGePoint3dArray got = snaps(*e, c.mode, c.pick, c.last);
    // Equal counts plus a hit for each expected point amount to the same set, since the points
    // within a row are distinct. Without the count, extra snap points would go unnoticed.
    ASSERT_EQ((int)c.expected.size(), got.length());
    for (const auto& p : c.expected) EXPECT_TRUE(contains(got, p.x, p.y, p.z)) << p.x << "," << p.y;
}
INSTANTIATE_TEST_SUITE_P(Kinds, EntityOsnap, ::testing::ValuesIn(snapCases()),
                         [](const ::testing::TestParamInfo<SnapCase>& i) { return std::string(i.param.name); });

TEST(EntityGrips, CirclesMoveByTheCentreAndResizeByAQuadrant) {
    AcDbCircle c(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10);
    AcGePoint3dArray g = grips(c);
    // Grip 0 is the centre and the other four are quadrants, with index 2 at the top.
    ASSERT_EQ(5, g.length());
    expectPt(g[0], 0, 0);
    expectPt(g[2], 0, 10);
    // The top quadrant goes from (0, 10) to (0, 15), and its new distance from the centre becomes
    // the radius.
    ASSERT_EQ(Acad::eOk, c.moveGripPointsAt(idx({2}), AcGeVector3d(0, 5, 0)));
    EXPECT_NEAR(15, c.radius(), kTol);
    // The same call with the centre's index moves the circle and leaves the radius of 15 alone.
    ASSERT_EQ(Acad::eOk, c.moveGripPointsAt(idx({0}), AcGeVector3d(1, 1, 0)));
    expectPt(c.center(), 1, 1);
    EXPECT_NEAR(15, c.radius(), kTol);
    AcGePoint3dArray s;
    ASSERT_EQ(Acad::eOk, c.getStretchPoints(s));
    // For stretching, the circle offers its centre alone, so a stretch can move it but not resize
    // it.
    ASSERT_EQ(1, s.length());
    expectPt(s[0], 1, 1);
}

TEST(EntityGrips, ArcsFollowTheirThreeGripsAndStretchKeepsTheHeight) {
    AcDbArc a(AcGePoint3d(0, 0, 0), 10, 0, kPi);   // (10,0) over (0,10) to (-10,0)
    AcGePoint3dArray g = grips(a);
    ASSERT_EQ(4, g.length());
    expectPt(g[1], 0, 10);
    // the middle grip pulled down to (0, 5): the arc through (10,0), (0,5), (-10,0)
    ASSERT_EQ(Acad::eOk, a.moveGripPointsAt(idx({1}), AcGeVector3d(0, -5, 0)));
    // The new middle lies 5 above a chord of half length 10, so the radius is (100 + 25) / (2 * 5)
    // = 12.5 and the centre is at 5 - 12.5 = -7.5.
    expectPt(a.center(), 0, -7.5);
    EXPECT_NEAR(12.5, a.radius(), kTol);
    AcGePoint3d s, e;
    a.getStartPoint(s);
    a.getEndPoint(e);
    expectPt(s, 10, 0);
    expectPt(e, -10, 0);
    // pulled across the chord the arc turns round but keeps its ends
    AcDbArc b(AcGePoint3d(0, 0, 0), 10, 0, kPi);
    // The middle goes from (0, 10) to (0, -5), on the other side of the chord.
    ASSERT_EQ(Acad::eOk, b.moveGripPointsAt(idx({1}), AcGeVector3d(0, -15, 0)));
    AcGePoint3d mid;
    // Halving the total angle from the start angle finds the middle even where the arc passes
    // through angle zero.
    b.getPointAtParam(b.startAngle() + b.totalAngle() / 2, mid);
    expectPt(mid, 0, -5);
    // The arc turns by its angles and not by its normal. Seen along +Z, an arc below the chord
    // runs counterclockwise from (-10, 0) to (10, 0).
    EXPECT_TRUE(b.normal().isEqualTo(AcGeVector3d::kZAxis));
    // stretching one end keeps the height over the chord (10 for a half circle of radius 10)
    AcDbArc c(AcGePoint3d(0, 0, 0), 10, 0, kPi);
    // Stretch points are numbered differently from grips: index 1 is the end point here, while
    // grip 1 is the middle.
    ASSERT_EQ(Acad::eOk, c.moveStretchPointsAt(idx({1}), AcGeVector3d(-10, 0, 0)));
    c.getStartPoint(s);
    c.getEndPoint(e);
    expectPt(s, 10, 0);
    expectPt(e, -20, 0);
    c.getPointAtParam(c.startAngle() + c.totalAngle() / 2, mid);
    // The chord now runs from x = 10 to x = -20, so its middle is at -5, and the height of 10 is
    // kept above it.
    expectPt(mid, -5, 10);
}

TEST(EntityGrips, TextsEllipsesSolidsSplinesAndPolylines) {
    AcDbText t(AcGePoint3d(0, 0, 0), L"AB", AcDbObjectId::kNull, 1);
    // In this mode the text runs from its position to its alignment point, which is why it has two
    // grips and why moving one of them turns it.
    t.setHorizontalMode(AcDb::kTextAlign);
    t.setAlignmentPoint(AcGePoint3d(10, 0, 0));
    ASSERT_EQ(2, grips(t).length());
    // The second point goes from (10, 0) to (0, 10). The position stays, so the text now points
    // straight up.
    ASSERT_EQ(Acad::eOk, t.moveGripPointsAt(idx({1}), AcGeVector3d(-10, 10, 0)));
    expectPt(t.alignmentPoint(), 0, 10);
    expectPt(t.position(), 0, 0);
    EXPECT_NEAR(kPi / 2, t.rotation(), kTol);

    AcDbEllipse el(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
    AcGePoint3dArray g = grips(el);
    ASSERT_EQ(5, g.length());
    expectPt(g[3], 0, 2);
    ASSERT_EQ(Acad::eOk, el.moveGripPointsAt(idx({3}), AcGeVector3d(0, 1, 0)));
    // The end of the minor axis moves from (0, 2) to (0, 3), and 3 over the major radius of 4 is
    // 0.75.
    EXPECT_NEAR(0.75, el.radiusRatio(), kTol);
    // a minor axis dragged past the major one takes its place
    ASSERT_EQ(Acad::eOk, el.moveGripPointsAt(idx({3}), AcGeVector3d(0, 5, 0)));
    // The dragged end reaches (0, 8), longer than the old major radius of 4. The two axes change
    // roles, so the ratio is 4 / 8 and does not exceed 1.
    EXPECT_NEAR(8, el.majorRadius(), kTol);
    EXPECT_NEAR(0.5, el.radiusRatio(), kTol);

    AcDbSolid so(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0));
    // Grip indices of a solid are its corner numbers, so moving grip 3 changes corner 3 and leaves
    // corner 0 where it was.
    ASSERT_EQ(Acad::eOk, so.moveGripPointsAt(idx({3}), AcGeVector3d(1, 1, 0)));
    AcGePoint3d p;
    so.getPointAt(3, p);
    expectPt(p, 2, 2);
    so.getPointAt(0, p);
    expectPt(p, 0, 0);
    // Four corners give the indices 0 to 3; the next one is refused.
    EXPECT_EQ(Acad::eInvalidIndex, so.moveGripPointsAt(idx({4}), AcGeVector3d(1, 0, 0)));

    AcGePoint3dArray fit;
    fit.append(AcGePoint3d(0, 0, 0));
    fit.append(AcGePoint3d(5, 5, 0));
    fit.append(AcGePoint3d(10, 0, 0));
    AcDbSpline sp(fit);
    // A spline made from fit points has its grips on those points.
    ASSERT_EQ(3, grips(sp).length());
    ASSERT_EQ(Acad::eOk, sp.moveGripPointsAt(idx({1}), AcGeVector3d(0, 5, 0)));
    AcGePoint3d fp;
    ASSERT_EQ(Acad::eOk, sp.getFitPointAt(1, fp));
    expectPt(fp, 5, 10);
    AcGePoint3d closest;
    // Checks the curve and not just the stored point: it has to pass through the fit point's new
    // place.
    ASSERT_EQ(Acad::eOk, sp.getClosestPointTo(AcGePoint3d(5, 10, 0), closest));
    EXPECT_NEAR(0, closest.distanceTo(AcGePoint3d(5, 10, 0)), 1e-6);

    AcGePoint3dArray v;
    v.append(AcGePoint3d(0, 0, 0));
    v.append(AcGePoint3d(1, 0, 0));
    v.append(AcGePoint3d(1, 1, 5));
    AcDb3dPolyline p3(AcDb3dPolyline::k3dSimplePoly, v);
    AcGePoint3dArray g3 = grips(p3);
    ASSERT_EQ(3, g3.length());
    expectPt(g3[2], 1, 1, 5);
    // Grips of a 3D polyline move in z as well, here from 5 down to 0.
    ASSERT_EQ(Acad::eOk, p3.moveGripPointsAt(idx({2}), AcGeVector3d(0, 0, -5)));
    AcGePoint3d end;
    p3.getEndPoint(end);
    expectPt(end, 1, 1, 0);
    // The 2D polyline is made from the same points but lies flat at its elevation of 2, so the
    // third vertex reports z = 2 and not 5.
    AcDb2dPolyline p2(AcDb2dPolyline::k2dSimplePoly, v, 2);
    AcGePoint3dArray g2 = grips(p2);
    ASSERT_EQ(3, g2.length());
    expectPt(g2[2], 1, 1, 2);
    AcGePoint3dArray m2 = snaps(p2, AcDb::kOsModeMid);
    EXPECT_TRUE(contains(m2, 0.5, 0, 2));
}

TEST(EntityGrips, BlockReferencesGripTheirAttributesOneByOne) {
    AcDbDatabase db(true, true);
    AcDbObjectId block;
    auto* rec = newBlockRecord(&db, L"B", block);
    ASSERT_NE(rec, nullptr);
    // The block record comes back open and is closed before the reference to it is made.
    rec->close();
    AcDbObjectId id = addToModel(&db, new AcDbBlockReference(AcGePoint3d(5, 5, 0), block));
    AcDbBlockReference* br = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(br, id, AcDb::kForWrite));
    AcDbObjectId aid;
    auto* a = new AcDbAttribute(AcGePoint3d(6, 5, 0), L"v", L"T");
    ASSERT_EQ(Acad::eOk, br->appendAttribute(aid, a));
    // The attribute is still open after being appended. It has to be closed before the reference
    // can work on it through its own opening.
    a->close();
    AcGePoint3dArray g = grips(*br);
    // Grip 0 is the insertion point, followed here by one for the attribute.
    ASSERT_EQ(2, g.length());
    expectPt(g[1], 6, 5);
    // Moves the attribute from (6, 5) to (6, 7) while the reference stays at (5, 5).
    ASSERT_EQ(Acad::eOk, br->moveGripPointsAt(idx({1}), AcGeVector3d(0, 2, 0)));
    expectPt(br->position(), 5, 5);
    AcGePoint3dArray ins = snaps(*br, AcDb::kOsModeIns);
    // The insertion snap offers the attribute's own point as well, already at its new place.
    EXPECT_TRUE(contains(ins, 6, 7));
    // the insertion grip carries the attributes along
    ASSERT_EQ(Acad::eOk, br->moveGripPointsAt(idx({0}), AcGeVector3d(1, 0, 0)));
    expectPt(br->position(), 6, 5);
    br->close();
    AcDbAttribute* at = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(at, aid, AcDb::kForRead));
    // The two moves add up: (6, 7) after its own grip, then one to the right with the insertion
    // point.
    expectPt(at->position(), 7, 7);
    at->close();
}
