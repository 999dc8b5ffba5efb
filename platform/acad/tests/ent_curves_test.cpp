// Curves: lines, circles, arcs, ellipses and lightweight polylines — queries, transforms, extents, explode, files.
#include <cmath>
#include "test_support.h"

namespace {
// Compares x and y only. The z of each corner is passed back as its own expected value, so a
// tilted or raised entity can be checked here without its height taking part. A test that cares
// about height has to look at it separately.
void expectExt(const AcDbEntity* e, double x0, double y0, double x1, double y1, double tol = kTol) {
    AcDbExtents ext;
    // A fatal assertion leaves just this helper, not the test that called it. When the extents are
    // refused, the corners of the unset box are not compared and the caller carries on with its
    // next check.
    ASSERT_EQ(Acad::eOk, e->getGeomExtents(ext));
    expectPt(ext.minPoint(), x0, y0, ext.minPoint().z, tol);
    expectPt(ext.maxPoint(), x1, y1, ext.maxPoint().z, tol);
}
// The plane is given by its normal, so the x axis as normal means the YZ plane and the mirror
// negates x: (10, 0) goes to (-10, 0).
AcGeMatrix3d mirrorYZ() { return AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis)); }
// Negates z. A flat curve at height 0 keeps its world points, yet its normal turns over, which
// makes this the case that separates plane coordinates from world coordinates.
AcGeMatrix3d mirrorXY() { return AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis)); }

// A closed square of side 10 whose right side bulges out as a half circle of radius 5.
AcDbPolyline* bulgedSquare() {
    // The caller owns the result. Tests that keep the polyline outside a database wrap it in a
    // unique_ptr, while buildCurves hands it to addToModel and does not delete it.
    auto* pl = new AcDbPolyline;
    pl->addVertexAt(0, AcGePoint2d(0, 0));
    // A bulge is the tangent of a quarter of the arc's angle and belongs to the vertex where the
    // segment begins. 1.0 is tan 45 degrees, so the arc sweeps 180 degrees; being positive it runs
    // counter-clockwise from (10, 0) to (10, 10) and passes through (15, 5).
    pl->addVertexAt(1, AcGePoint2d(10, 0), 1.0);
    pl->addVertexAt(2, AcGePoint2d(10, 10));
    pl->addVertexAt(3, AcGePoint2d(0, 10));
    // Closing adds the segment from vertex 3 back to vertex 0 without a repeated vertex, so four
    // vertices give four segments.
    pl->setClosed(true);
    return pl;
}
}  // namespace

TEST(Curves, ClassNamesAreAutoCADs) {
    AcDbArc a;
    AcDbEllipse e;
    AcDbPolyline p;
    EXPECT_STREQ(L"AcDbArc", a.isA()->name());
    EXPECT_STREQ(L"AcDbEllipse", e.isA()->name());
    EXPECT_STREQ(L"AcDbPolyline", p.isA()->name());
    // The DXF name is separate from the class name: the class is AcDbPolyline, but files call the
    // entity LWPOLYLINE. Both strings matter, one for run-time type checks and one for reading and
    // writing.
    EXPECT_STREQ(L"LWPOLYLINE", p.isA()->dxfName());
    EXPECT_TRUE(p.isKindOf(AcDbCurve::desc()));
}

TEST(Curves, ArcQueries) {
    AcDbArc arc(AcGePoint3d(1, 2, 0), 10, 0, kPi / 2);
    double s, e, d, t;
    // An arc's parameter is its angle in radians, so the parameter range here is 0 to pi/2,
    // whatever the radius.
    ASSERT_EQ(Acad::eOk, arc.getStartParam(s));
    ASSERT_EQ(Acad::eOk, arc.getEndParam(e));
    EXPECT_NEAR(0, s, kTol);
    EXPECT_NEAR(kPi / 2, e, kTol);
    // Length from the start is radius times swept angle: 10 * pi/2 = 15.707963.
    ASSERT_EQ(Acad::eOk, arc.getDistAtParam(e, d));
    EXPECT_NEAR(15.707963, d, 1e-6);
    EXPECT_NEAR(15.707963, arc.length(), 1e-6);
    AcGePoint3d p;
    // Half the length is 45 degrees round, so the point is the centre (1, 2) plus 10 * cos 45 and
    // 10 * sin 45. The next query goes the other way, from that point back to its distance.
    ASSERT_EQ(Acad::eOk, arc.getPointAtDist(d / 2, p));
    expectPt(p, 1 + 10 * std::cos(kPi / 4), 2 + 10 * std::sin(kPi / 4));
    ASSERT_EQ(Acad::eOk, arc.getDistAtPoint(p, t));
    EXPECT_NEAR(d / 2, t, 1e-9);
    EXPECT_EQ(Acad::eInvalidInput, arc.getParamAtPoint(AcGePoint3d(1, -8, 0), t));   // on the circle, off the arc
    // A parameter past the end is refused; the arc is not carried on round its circle.
    EXPECT_EQ(Acad::eInvalidInput, arc.getPointAtParam(kPi, p));
    // closest point: inside the sweep it is radial, outside it is the nearer end
    ASSERT_EQ(Acad::eOk, arc.getClosestPointTo(AcGePoint3d(21, 2, 0), p));
    // From the centre (1, 2) the point (21, 2) lies at angle 0, which is inside the sweep, so the
    // answer is the centre plus the radius: (11, 2).
    expectPt(p, 11, 2);
    ASSERT_EQ(Acad::eOk, arc.getClosestPointTo(AcGePoint3d(-5, -20, 0), p));
    // Seen from the centre this point lies in the third quadrant, outside the sweep. The squared
    // distance to the start (11, 2) is 256 + 484 = 740 and to the end (1, 12) it is 36 + 1024 =
    // 1060, so the start wins.
    expectPt(p, 11, 2);
    // an arc over the zero angle
    AcDbArc wrap(AcGePoint3d(), 1, 3 * kPi / 2, kPi / 2);
    // The start angle is larger than the end angle, which means the arc passes through zero: from
    // 270 degrees on to 90 is a sweep of 180 degrees, not a negative one.
    EXPECT_NEAR(kPi, wrap.totalAngle(), kTol);
    ASSERT_EQ(Acad::eOk, wrap.getParamAtPoint(AcGePoint3d(1, 0, 0), t));
    // Parameters grow steadily from the start, here from 3pi/2 to 5pi/2. The point at angle 0
    // therefore has parameter 2pi; a plain 0 would lie before the start and break distances taken
    // from it.
    EXPECT_NEAR(2 * kPi, t, kTol);
    // The ends (0, -1) and (0, 1) alone would give a box of no width. The x of 1 comes from the
    // circle's extreme at angle 0, which lies inside the sweep.
    expectExt(&wrap, 0, -1, 1, 1);
    AcDbVoidPtrArray parts;
    // An arc is already a simple piece, so exploding it reports that this does not apply and
    // leaves the array empty, with nothing for the caller to delete.
    EXPECT_EQ(Acad::eNotApplicable, arc.explode(parts));
    EXPECT_TRUE(parts.isEmpty());
}

TEST(Curves, LineAndCircleQueries) {
    AcDbLine l(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0));
    double t, e;
    AcGePoint3d p;
    ASSERT_EQ(Acad::eOk, l.getEndParam(e));
    // A line's parameter is the distance from its start, so the end parameter of this 3-4-5 line
    // is 5, not 1.
    EXPECT_NEAR(5, e, kTol);
    ASSERT_EQ(Acad::eOk, l.getParamAtPoint(AcGePoint3d(1.5, 2, 0), t));
    EXPECT_NEAR(2.5, t, kTol);
    // The point has to lie on the line. It is not projected first, which is what getClosestPointTo
    // is for.
    EXPECT_EQ(Acad::eInvalidInput, l.getParamAtPoint(AcGePoint3d(1, 0, 0), t));
    ASSERT_EQ(Acad::eOk, l.getClosestPointTo(AcGePoint3d(10, 10, 0), p));
    // The foot of (10, 10) on the line lies (10 * 3 + 10 * 4) / 5 = 14 units from the start,
    // beyond the length of 5, so the result is held at the end point.
    expectPt(p, 3, 4);
    ASSERT_EQ(Acad::eOk, l.getClosestPointTo(AcGePoint3d(10, 10, 0), p, true));
    // With extension allowed the foot itself is returned: 14 * (0.6, 0.8) = (8.4, 11.2).
    expectPt(p, 8.4, 11.2);
    ASSERT_EQ(Acad::eOk, l.getPointAtDist(2.5, p));
    expectPt(p, 1.5, 2);
    // grips: start, middle (moves all), end
    AcGePoint3dArray grips;
    AcDbIntArray a, b;
    ASSERT_EQ(Acad::eOk, l.getGripPoints(grips, a, b));
    ASSERT_EQ(3, grips.length());
    expectPt(grips[1], 1.5, 2);
    // Grip indexes refer to the order getGripPoints returned, so 2 is the end point and the start
    // stays where it was.
    ASSERT_EQ(Acad::eOk, l.moveGripPointsAt(AcDbIntArray{2}, AcGeVector3d(1, 1, 0)));
    expectPt(l.endPoint(), 4, 5);
    expectPt(l.startPoint(), 0, 0);
    // The middle grip shifts both ends of the line as it now stands, (0, 0) to (4, 5), and gives
    // (1, 0) to (5, 5).
    ASSERT_EQ(Acad::eOk, l.moveGripPointsAt(AcDbIntArray{1}, AcGeVector3d(1, 0, 0)));
    expectPt(l.startPoint(), 1, 0);
    expectPt(l.endPoint(), 5, 5);
    AcGePoint3dArray stretch;
    ASSERT_EQ(Acad::eOk, l.getStretchPoints(stretch));
    // Stretch points are the two ends alone; the middle is a grip but not a stretch point.
    EXPECT_EQ(2, stretch.length());

    AcDbCircle c(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2);
    // A circle's parameter is the angle from its x direction. (1, 3) is straight above the centre,
    // so it is pi/2, and the length up to there is 2 * pi/2 = pi.
    ASSERT_EQ(Acad::eOk, c.getParamAtPoint(AcGePoint3d(1, 3, 0), t));
    EXPECT_NEAR(kPi / 2, t, kTol);
    double d;
    ASSERT_EQ(Acad::eOk, c.getDistAtParam(t, d));
    EXPECT_NEAR(kPi, d, kTol);
    ASSERT_EQ(Acad::eOk, c.getClosestPointTo(AcGePoint3d(1, -9, 0), p));
    expectPt(p, 1, -1);
    AcDbVoidPtrArray parts;
    EXPECT_EQ(Acad::eNotApplicable, c.explode(parts));
    EXPECT_EQ(Acad::eNotApplicable, l.explode(parts));
}

// Arc (centre 0,0, radius 10, 0..90 degrees) under the transforms callers use.
struct ArcCase { const char* name; AcGeMatrix3d m; double cx, cy, r, startDeg, endDeg, nz; };
// The fixture holds no state; it exists to carry the ArcCase parameter into the test body.
class ArcTransform : public ::testing::TestWithParam<ArcCase> {};
TEST_P(ArcTransform, KeepsAValidArcOverTheSamePoints) {
    const ArcCase& c = GetParam();
    AcDbArc arc(AcGePoint3d(0, 0, 0), 10, 0, kPi / 2);
    ASSERT_EQ(Acad::eOk, arc.transformBy(c.m));
    expectPt(arc.center(), c.cx, c.cy);
    EXPECT_NEAR(c.r, arc.radius(), kTol);
    // Start and end angles are measured in the arc's own plane, counter-clockwise about its
    // normal. They match world angles only while the normal is +z, which is why the table gives
    // the normal next to them.
    EXPECT_NEAR(c.startDeg, arc.startAngle() * 180 / kPi, 1e-7);
    EXPECT_NEAR(c.endDeg, arc.endAngle() * 180 / kPi, 1e-7);
    EXPECT_NEAR(c.nz, arc.normal().z, kTol);
    // the end points are the transformed end points (in some order)
    AcGePoint3d s, e, s0(10, 0, 0), e0(0, 10, 0);
    arc.getStartPoint(s);
    arc.getEndPoint(e);
    s0.transformBy(c.m);
    e0.transformBy(c.m);
    // Arcs are stored counter-clockwise, so a mirror in the plane makes the old end the new start.
    // Either order is accepted here, since the angle checks above already settle which one is
    // right.
    bool same = (s.isEqualTo(s0, AcGeTol()) || s.distanceTo(s0) < 1e-9) && e.distanceTo(e0) < 1e-9;
    bool swapped = s.distanceTo(e0) < 1e-9 && e.distanceTo(s0) < 1e-9;
    EXPECT_TRUE(same || swapped);
}
// Worked rows: scaling by 2 about (10, 0) sends the centre to 10 + 2 * (0 - 10) = -10 and doubles
// the radius. Mirroring y turns the quarter 0..90 into 270..0, which passes no zero crossing but
// ends on it. The case names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Table, ArcTransform, ::testing::Values(
    ArcCase{"move", AcGeMatrix3d::translation(AcGeVector3d(5, -2, 0)), 5, -2, 10, 0, 90, 1},
    ArcCase{"rotate90", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis), 0, 0, 10, 90, 180, 1},
    ArcCase{"scale2", AcGeMatrix3d::scaling(2, AcGePoint3d(10, 0, 0)), -10, 0, 20, 0, 90, 1},
    ArcCase{"mirrorYZ", mirrorYZ(), 0, 0, 10, 90, 180, 1},
    ArcCase{"mirrorX", AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis)), 0, 0, 10, 270, 0, 1},
    // through the XY plane the normal turns to -z; OCS x is then -x world
    ArcCase{"mirrorXY", mirrorXY(), 0, 0, 10, 90, 180, -1}),
    [](const ::testing::TestParamInfo<ArcCase>& i) { return std::string(i.param.name); });

TEST(Curves, ArcRefusesNonUniformScaling) {
    AcDbArc arc(AcGePoint3d(), 1, 0, 1);
    EXPECT_EQ(Acad::eCannotScaleNonUniformly, arc.transformBy(AcGeMatrix3d::scaling(AcGeScale3d(2, 1, 1))));
    // A refused transform must leave the arc as it was, because callers go on using the object
    // after the error.
    EXPECT_NEAR(1, arc.radius(), kTol);
}

TEST(Curves, EllipseQueriesTransformsAndExtents) {
    // The last argument is the ratio of minor to major radius, so the minor radius is 4 * 0.5 = 2
    // and the box is the centre (1, 1) plus and minus 4 in x and 2 in y. With no angles given the
    // ellipse is whole.
    AcDbEllipse e(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
    EXPECT_TRUE(e.isClosed());
    EXPECT_NEAR(2, e.minorRadius(), kTol);
    expectExt(&e, -3, -1, 5, 3);
    double a, len, end;
    ASSERT_EQ(Acad::eOk, e.getArea(a));
    EXPECT_NEAR(kPi * 8, a, 1e-9);
    ASSERT_EQ(Acad::eOk, e.getEndParam(end));
    ASSERT_EQ(Acad::eOk, e.getDistAtParam(end, len));
    EXPECT_NEAR(19.3768964411, len, 1e-7);   // perimeter of the 4 x 2 ellipse
    AcGePoint3d p;
    ASSERT_EQ(Acad::eOk, e.getPointAtParam(kPi / 2, p));
    expectPt(p, 1, 3);
    double t;
    ASSERT_EQ(Acad::eOk, e.getParamAtPoint(AcGePoint3d(1, -1, 0), t));
    // (1, -1) is the lower end of the minor axis, reached three quarters of the way round in
    // parameter.
    EXPECT_NEAR(3 * kPi / 2, t, 1e-7);
    ASSERT_EQ(Acad::eOk, e.getClosestPointTo(AcGePoint3d(20, 1, 0), p));
    expectPt(p, 5, 1, 0, 1e-7);
    // a quarter: angles are geometric, parameters follow
    AcDbEllipse q(AcGePoint3d(), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5, 0, kPi / 4);
    EXPECT_FALSE(q.isClosed());
    // The geometric angle and the parameter differ off the axes: tan(parameter) = tan(angle) /
    // ratio. For 45 degrees and ratio 0.5 that is atan2(1, 0.5), about 1.107, while endAngle still
    // answers pi/4.
    EXPECT_NEAR(std::atan2(1.0, 0.5), q.endParam(), 1e-12);
    EXPECT_NEAR(kPi / 4, q.endAngle(), 1e-12);
    // mirror in x: same points, normal still +z
    AcDbEllipse m(AcGePoint3d(), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5, 0, kPi / 2);
    // The mirror sends the start (4, 0) to (-4, 0) and leaves the end (0, 2). To keep the normal
    // at +z and the sense counter-clockwise, the two trade places, so the result starts at (0, 2).
    ASSERT_EQ(Acad::eOk, m.transformBy(mirrorYZ()));
    EXPECT_NEAR(1, m.normal().z, kTol);
    AcGePoint3d s, en;
    m.getStartPoint(s);
    m.getEndPoint(en);
    expectPt(s, 0, 2);
    expectPt(en, -4, 0);
    expectExt(&m, -4, 0, 0, 2);
    ASSERT_EQ(Acad::eOk, m.transformBy(AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis)));
    m.getStartPoint(s);
    expectPt(s, -2, 0);
    // A ratio above 1 would make the minor axis the longer one, so set refuses it.
    EXPECT_EQ(Acad::eInvalidInput, e.set(AcGePoint3d(), AcGeVector3d::kZAxis, AcGeVector3d(1, 0, 0), 2.0));
}

TEST(Polyline, VerticesBulgesWidthsAndSegments) {
    std::unique_ptr<AcDbPolyline> pl(bulgedSquare());
    EXPECT_EQ(4u, pl->numVerts());
    EXPECT_EQ(4u, pl->numSegments());
    EXPECT_EQ(AcDbPolyline::kLine, pl->segType(0));
    EXPECT_EQ(AcDbPolyline::kArc, pl->segType(1));
    // An index past the last segment gives kEmpty rather than an error, so a caller need not check
    // the range before asking for the type.
    EXPECT_EQ(AcDbPolyline::kEmpty, pl->segType(4));
    EXPECT_FALSE(pl->isOnlyLines());
    double w;
    ASSERT_EQ(Acad::eOk, pl->getConstantWidth(w));
    EXPECT_EQ(0, w);
    ASSERT_EQ(Acad::eOk, pl->setConstantWidth(0.5));
    ASSERT_EQ(Acad::eOk, pl->getConstantWidth(w));
    EXPECT_EQ(0.5, w);
    ASSERT_EQ(Acad::eOk, pl->setWidthsAt(2, 0.5, 1.0));
    // There is a constant width only while the widths agree. After vertex 2 gets an end width of
    // 1.0 the query is refused instead of picking one of the values.
    EXPECT_EQ(Acad::eNotApplicable, pl->getConstantWidth(w));
    EXPECT_EQ(Acad::eInvalidIndex, pl->setWidthsAt(9, 1, 1));
    // Inserting at the vertex count appends, as the calls in bulgedSquare do; an index beyond it
    // is refused.
    EXPECT_EQ(Acad::eInvalidIndex, pl->addVertexAt(9, AcGePoint2d()));
    // a vertex added without widths takes the constant width
    ASSERT_EQ(Acad::eOk, pl->addVertexAt(4, AcGePoint2d(-5, 5)));
    double s, e;
    pl->getWidthsAt(4, s, e);
    EXPECT_EQ(0.5, s);
    ASSERT_EQ(Acad::eOk, pl->removeVertexAt(4));
    EXPECT_EQ(Acad::eInvalidIndex, pl->removeVertexAt(4));
    AcGeCircArc2d a2;
    ASSERT_EQ(Acad::eOk, pl->getArcSegAt(1, a2));
    // The radius is chord * (1 + b * b) / (4 * b) = 10 * 2 / 4 = 5. For a half circle the centre
    // falls on the middle of the chord, (10, 5).
    EXPECT_NEAR(10, a2.center().x, kTol);
    EXPECT_NEAR(5, a2.center().y, kTol);
    EXPECT_NEAR(5, a2.radius(), kTol);
    AcGeLineSeg2d l2;
    // The segment getters do not convert: asking for a line where the segment is an arc is an
    // error. Segment 3 below is the closing side, from (0, 10) back to (0, 0).
    EXPECT_EQ(Acad::eInvalidInput, pl->getLineSegAt(1, l2));
    ASSERT_EQ(Acad::eOk, pl->getLineSegAt(3, l2));
    EXPECT_TRUE(l2.endPoint().isEqualTo(AcGePoint2d(0, 0)));
    pl->setPointAt(2, AcGePoint2d(10, 0));
    // Vertex 2 now lies on vertex 1. The bulge is still stored, but a segment without a chord has
    // no arc, so coincidence is tested before the bulge.
    EXPECT_EQ(AcDbPolyline::kCoincident, pl->segType(1));
    AcDbPolyline one;
    one.addVertexAt(0, AcGePoint2d(1, 1));
    EXPECT_EQ(AcDbPolyline::kPoint, one.segType(0));
}

TEST(Polyline, CurveQueriesAreasAndExtents) {
    std::unique_ptr<AcDbPolyline> pl(bulgedSquare());
    double end, d, t, a;
    ASSERT_EQ(Acad::eOk, pl->getEndParam(end));
    // A polyline's parameter is the vertex index plus the fraction of the segment, so four
    // segments end at 4. The length is three sides of 10 plus a half circle of 5 * pi.
    EXPECT_EQ(4, end);
    ASSERT_EQ(Acad::eOk, pl->getDistAtParam(end, d));
    EXPECT_NEAR(30 + 5 * kPi, d, kTol);
    EXPECT_NEAR(30 + 5 * kPi, pl->length(), kTol);
    AcGePoint3d p;
    ASSERT_EQ(Acad::eOk, pl->getPointAtParam(1.5, p));
    expectPt(p, 15, 5);
    ASSERT_EQ(Acad::eOk, pl->getDistAtParam(1.5, d));
    EXPECT_NEAR(10 + 2.5 * kPi, d, kTol);
    ASSERT_EQ(Acad::eOk, pl->getParamAtPoint(AcGePoint3d(15, 5, 0), t));
    EXPECT_NEAR(1.5, t, 1e-9);
    // The distance covers the bottom side, the half circle and 5 units of the top side, so it ends
    // halfway along segment 2: parameter 2.5, at (5, 10).
    ASSERT_EQ(Acad::eOk, pl->getParamAtDist(10 + 5 * kPi + 5, t));
    EXPECT_NEAR(2.5, t, 1e-9);
    ASSERT_EQ(Acad::eOk, pl->getPointAtDist(10 + 5 * kPi + 5, p));
    expectPt(p, 5, 10);
    EXPECT_EQ(Acad::eInvalidInput, pl->getParamAtPoint(AcGePoint3d(5, 5, 0), t));
    ASSERT_EQ(Acad::eOk, pl->getClosestPointTo(AcGePoint3d(30, 5, 0), p));
    expectPt(p, 15, 5);
    ASSERT_EQ(Acad::eOk, pl->getClosestPointTo(AcGePoint3d(-3, 4, 0), p));
    // The nearest point lies on the closing side, which shows that the search includes the segment
    // from the last vertex to the first.
    expectPt(p, 0, 4);
    ASSERT_EQ(Acad::eOk, pl->getArea(a));
    // The bulge adds its half disc to the square: 100 + pi * 25 / 2.
    EXPECT_NEAR(100 + 12.5 * kPi, a, kTol);
    expectExt(pl.get(), 0, 0, 15, 10);
    AcGePoint3d sp, ep;
    pl->getStartPoint(sp);
    pl->getEndPoint(ep);
    EXPECT_TRUE(sp.isEqualTo(ep));
    AcDbPolyline empty;
    // With no vertices there is neither a start point nor a box; both queries report it instead of
    // returning the origin.
    EXPECT_EQ(Acad::eDegenerateGeometry, empty.getStartPoint(sp));
    AcDbExtents ext;
    EXPECT_EQ(Acad::eInvalidExtents, empty.getGeomExtents(ext));
}

// The bulged square under transforms: world vertices, bulges and extents, checked by hand.
struct PlCase {
    const char* name;
    AcGeMatrix3d m;
    // v1x and v1y are the world position of vertex 1, where the arc begins, and bulge1 is the
    // bulge stored there. The last four numbers are the world box.
    double v1x, v1y, bulge1, nz, x0, y0, x1, y1;
};
class PolylineTransform : public ::testing::TestWithParam<PlCase> {};
TEST_P(PolylineTransform, KeepsOcsVerticesAndArcs) {
    const PlCase& c = GetParam();
    std::unique_ptr<AcDbPolyline> pl(bulgedSquare());
    // The width makes sure the transform also accepts a wide polyline. The expected boxes follow
    // the centre line: after the move the right edge is 15 + 1 = 16, with nothing added for half
    // the width.
    pl->setConstantWidth(1);
    ASSERT_EQ(Acad::eOk, pl->transformBy(c.m));
    AcGePoint3d w;
    ASSERT_EQ(Acad::eOk, pl->getPointAt(1, w));
    expectPt(w, c.v1x, c.v1y);
    double b;
    pl->getBulgeAt(1, b);
    EXPECT_NEAR(c.bulge1, b, kTol);
    EXPECT_NEAR(c.nz, pl->normal().z, kTol);
    expectExt(pl.get(), c.x0, c.y0, c.x1, c.y1);
    // OCS coordinates: going back through the plane gives the stored 2D point
    AcGePoint2d o;
    // The 2D overload returns the stored plane coordinates, while the 3D one above returns the
    // world point. Comparing them through worldToPlane ties vertices, normal and elevation
    // together.
    pl->getPointAt(1, o);
    AcGePoint3d back = w;
    back.transformBy(AcGeMatrix3d::worldToPlane(pl->normal()));
    EXPECT_NEAR(back.x, o.x, kTol);
    EXPECT_NEAR(back.y, o.y, kTol);
    EXPECT_NEAR(back.z, pl->elevation(), kTol);
}
// Both mirrors negate the bulge for different reasons. Across the YZ plane the normal stays +z and
// the arc really turns clockwise. Across the XY plane the world points stay, but the normal
// becomes -z, and seen from that side the same arc runs the other way.
INSTANTIATE_TEST_SUITE_P(Table, PolylineTransform, ::testing::Values(
    PlCase{"move", AcGeMatrix3d::translation(AcGeVector3d(1, 2, 0)), 11, 2, 1, 1, 1, 2, 16, 12},
    PlCase{"rotate90", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis), 0, 10, 1, 1, -10, 0, 0, 15},
    PlCase{"scale3", AcGeMatrix3d::scaling(3), 30, 0, 1, 1, 0, 0, 45, 30},
    PlCase{"mirrorYZ", mirrorYZ(), -10, 0, -1, 1, -15, 0, 0, 10},
    PlCase{"mirrorXY", mirrorXY(), 10, 0, -1, -1, 0, 0, 15, 10}),
    [](const ::testing::TestParamInfo<PlCase>& i) { return std::string(i.param.name); });

TEST(Polyline, TransformScalesWidthsAndMovesElevation) {
    std::unique_ptr<AcDbPolyline> pl(bulgedSquare());
    pl->setConstantWidth(1);
    // The right-hand factor acts first: the polyline rises to z 4 and is then scaled by 2, ending
    // at elevation 8. In the other order it would end at 4.
    pl->transformBy(AcGeMatrix3d::scaling(2) * AcGeMatrix3d::translation(AcGeVector3d(0, 0, 4)));
    double w;
    ASSERT_EQ(Acad::eOk, pl->getConstantWidth(w));
    EXPECT_NEAR(2, w, kTol);
    EXPECT_NEAR(8, pl->elevation(), kTol);
    EXPECT_EQ(Acad::eCannotScaleNonUniformly, pl->transformBy(AcGeMatrix3d::scaling(AcGeScale3d(2, 1, 1))));
}

TEST(Polyline, ExplodesIntoLinesAndArcs) {
    std::unique_ptr<AcDbPolyline> pl(bulgedSquare());
    pl->addVertexAt(4, AcGePoint2d(0, 10));   // a coincident vertex gives nothing
    pl->setColorIndex(3);
    AcDbVoidPtrArray parts;
    ASSERT_EQ(Acad::eOk, pl->explode(parts));
    // The closed polyline now has five vertices and five segments. Segment 3, from (0, 10) to (0,
    // 10), is dropped, and the last piece is the closing side, which starts at the added vertex.
    ASSERT_EQ(4, parts.length());
    const wchar_t* kinds[] = {L"AcDbLine", L"AcDbArc", L"AcDbLine", L"AcDbLine"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(kinds[i], static_cast<AcDbEntity*>(parts[i])->isA()->name());
    auto* arc = static_cast<AcDbArc*>(parts[1]);
    expectPt(arc->center(), 10, 5);
    EXPECT_NEAR(5, arc->radius(), kTol);
    EXPECT_NEAR(3 * kPi / 2, arc->startAngle(), kTol);
    EXPECT_NEAR(kPi / 2, arc->endAngle(), kTol);
    // The pieces take over the properties of the polyline they came from.
    EXPECT_EQ(3, arc->colorIndex());
    auto* last = static_cast<AcDbLine*>(parts[3]);
    expectPt(last->startPoint(), 0, 10);
    expectPt(last->endPoint(), 0, 0);
    // Exploding hands the caller new entities that belong to no database. The array holds untyped
    // pointers, so they are cast back before deletion to let the right destructor run.
    for (void* p : parts) delete static_cast<AcDbEntity*>(p);
    // a clockwise arc explodes into the same counter-clockwise arc
    AcDbPolyline cw;
    cw.addVertexAt(0, AcGePoint2d(10, 10), -1);
    cw.addVertexAt(1, AcGePoint2d(10, 0));
    // The array still holds the pointers deleted above, so it is emptied before it is filled and
    // counted again.
    parts.removeAll();
    ASSERT_EQ(Acad::eOk, cw.explode(parts));
    ASSERT_EQ(1, parts.length());
    arc = static_cast<AcDbArc*>(parts[0]);
    expectPt(arc->center(), 10, 5);
    EXPECT_NEAR(3 * kPi / 2, arc->startAngle(), kTol);
    delete arc;
}

TEST(Polyline, GripsMoveVertices) {
    std::unique_ptr<AcDbPolyline> pl(bulgedSquare());
    AcGePoint3dArray pts;
    AcDbIntArray a, b;
    ASSERT_EQ(Acad::eOk, pl->getGripPoints(pts, a, b));
    // One grip per vertex, in vertex order; unlike a line, the segments have no middle grips.
    ASSERT_EQ(4, pts.length());
    ASSERT_EQ(Acad::eOk, pl->moveGripPointsAt(AcDbIntArray{2}, AcGeVector3d(1, 1, 0)));
    AcGePoint2d p;
    pl->getPointAt(2, p);
    EXPECT_TRUE(p.isEqualTo(AcGePoint2d(11, 11)));
    EXPECT_EQ(Acad::eInvalidIndex, pl->moveGripPointsAt(AcDbIntArray{7}, AcGeVector3d(1, 1, 0)));
}

TEST(Curves, CloneKeepsTheGeometry) {
    std::unique_ptr<AcDbPolyline> pl(bulgedSquare());
    pl->setElevation(2);
    pl->setWidthsAt(0, 1, 2);
    std::unique_ptr<AcDbPolyline> c(static_cast<AcDbPolyline*>(pl->clone()));
    ASSERT_TRUE(c);
    EXPECT_EQ(4u, c->numVerts());
    EXPECT_TRUE(c->isClosed());
    double b, s, e;
    c->getBulgeAt(1, b);
    c->getWidthsAt(0, s, e);
    EXPECT_EQ(1, b);
    EXPECT_EQ(2, e);
    EXPECT_EQ(2, c->elevation());
    AcDbEllipse el(AcGePoint3d(1, 2, 3), AcGeVector3d::kZAxis, AcGeVector3d(0, 3, 0), 0.25, 0.5, 2);
    std::unique_ptr<AcDbEllipse> ec(static_cast<AcDbEllipse*>(el.clone()));
    // A tolerance of 0 asks for the identical number: a clone copies the stored values and must
    // not work them out again from angles.
    EXPECT_NEAR(el.endParam(), ec->endParam(), 0);
    EXPECT_NEAR(0.25, ec->radiusRatio(), 0);
}

namespace {
// The order of the four entities is part of the contract: the round trip opens them by position as
// arc, ellipse, bulged square and tilted polyline.
void buildCurves(AcDbDatabase* db) {
    auto* arc = new AcDbArc(AcGePoint3d(1, 2, 0), 10, 0.25, 2.5);
    arc->setDatabaseDefaults(db);
    addToModel(db, arc);
    auto* el = new AcDbEllipse(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5, 0, kPi);
    el->setDatabaseDefaults(db);
    addToModel(db, el);
    AcDbPolyline* pl = bulgedSquare();
    pl->setDatabaseDefaults(db);
    // Different widths on a single vertex force the file to keep widths per vertex; the tilted
    // polyline below covers the other case, one constant width.
    pl->setWidthsAt(0, 0.5, 1.5);
    pl->setElevation(3);
    addToModel(db, pl);
    auto* tilted = new AcDbPolyline;
    tilted->setDatabaseDefaults(db);
    tilted->addVertexAt(0, AcGePoint2d(1, 1), 0.5);
    tilted->addVertexAt(1, AcGePoint2d(4, 1));
    // The given normal is not of unit length. The round trip expects the unit vector (0, 1, 1) /
    // sqrt 2 back.
    tilted->setNormal(AcGeVector3d(0, 1, 1));
    tilted->setConstantWidth(0.25);
    addToModel(db, tilted);
}
}  // namespace

TEST(CurvesDxf, RoundTripKeepsEveryField) {
    TempDir dir;
    AcDbDatabase db(true, true);
    buildCurves(&db);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("c.dxf").c_str(), false));
    // The second database starts without a default drawing, since readDwgFile is going to fill it;
    // the first was built complete so that it could be saved.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("c.dxf").c_str())) << back.lastError();
    auto ids = modelIds(&back);
    ASSERT_EQ(4u, ids.size());
    AcDbArc* arc = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(arc, ids[0], AcDb::kForRead));
    expectPt(arc->center(), 1, 2);
    EXPECT_NEAR(10, arc->radius(), 1e-12);
    EXPECT_NEAR(0.25, arc->startAngle(), 1e-12);
    EXPECT_NEAR(2.5, arc->endAngle(), 1e-12);
    // Objects opened from a database have to be closed again, or a later open for write is
    // refused.
    arc->close();
    AcDbEllipse* el = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(el, ids[1], AcDb::kForRead));
    EXPECT_NEAR(0.5, el->radiusRatio(), 1e-12);
    EXPECT_NEAR(kPi, el->endParam(), 1e-12);
    EXPECT_TRUE(el->majorAxis().isEqualTo(AcGeVector3d(4, 0, 0)));
    el->close();
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, ids[2], AcDb::kForRead));
    ASSERT_EQ(4u, pl->numVerts());
    EXPECT_TRUE(pl->isClosed());
    EXPECT_EQ(3, pl->elevation());
    double b, s, e, w;
    pl->getBulgeAt(1, b);
    pl->getWidthsAt(0, s, e);
    EXPECT_EQ(1, b);
    EXPECT_EQ(0.5, s);
    EXPECT_EQ(1.5, e);
    EXPECT_EQ(Acad::eNotApplicable, pl->getConstantWidth(w));
    pl->close();
    ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, ids[3], AcDb::kForRead));
    EXPECT_TRUE(pl->normal().isEqualTo(AcGeVector3d(0, 1, 1).normal()));
    ASSERT_EQ(Acad::eOk, pl->getConstantWidth(w));
    EXPECT_EQ(0.25, w);
    pl->getBulgeAt(0, b);
    EXPECT_EQ(0.5, b);
    pl->close();
}

TEST(CurvesDxf, EzdxfAuditsAndReadsTheSameGeometry) {
    TempDir dir;
    AcDbDatabase db(true, true);
    buildCurves(&db);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("c.dxf").c_str(), false));
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("c.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\n"
                           "for e in doc.modelspace():\n"
                           "    if e.dxftype() == 'ARC': print('ARC', round(e.dxf.start_angle, 6), round(e.dxf.end_angle, 6))\n"
                           "    if e.dxftype() == 'ELLIPSE': print('ELLIPSE', round(e.dxf.ratio, 6), round(e.dxf.end_param, 6))\n"
                           "    if e.dxftype() == 'LWPOLYLINE': print('LW', len(e), e.closed, [tuple(round(v, 6) for v in p) for p in e.get_points('xyseb')][1])\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // The file gives arc angles in degrees: 0.25 radians is 14.323945 and 2.5 radians is
    // 143.239449. Ellipse parameters stay in radians, so the next check looks for pi as 3.141593.
    EXPECT_NE(std::string::npos, out.find("ARC 14.323945 143.239449")) << out;
    EXPECT_NE(std::string::npos, out.find("ELLIPSE 0.5 3.141593")) << out;
    EXPECT_NE(std::string::npos, out.find("LW 4 True (10.0, 0.0, 0.0, 0.0, 1.0)")) << out;
}

TEST(CurvesDxf, ReadsCurvesWrittenByEzdxf) {
    TempDir dir;
    std::string out;
    // The other direction: the file comes from an independent writer. 30 and 120 degrees must
    // arrive as pi/6 and 2pi/3, and the minor radius as 3 * 0.5 = 1.5.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.new('R2010')\nmsp = doc.modelspace()\n"
                           "msp.add_arc((1, 1), 2, 30, 120)\n"
                           "msp.add_ellipse((0, 0), major_axis=(0, 3), ratio=0.5, start_param=0.5, end_param=2)\n"
                           "msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (4, 0, 1, 2, 0), (4, 4)], format='xyseb', close=True)\n"
                           "doc.saveas('" + dir.file("e.dxf") + "')\n", out)) << out;
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("e.dxf").c_str())) << db.lastError();
    auto ids = modelIds(&db);
    ASSERT_EQ(3u, ids.size());
    AcDbArc* arc = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(arc, ids[0], AcDb::kForRead));
    EXPECT_NEAR(kPi / 6, arc->startAngle(), 1e-12);
    EXPECT_NEAR(2 * kPi / 3, arc->endAngle(), 1e-12);
    arc->close();
    AcDbEllipse* el = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(el, ids[1], AcDb::kForRead));
    EXPECT_NEAR(0.5, el->startParam(), 1e-12);
    EXPECT_NEAR(1.5, el->minorRadius(), 1e-12);
    el->close();
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, ids[2], AcDb::kForRead));
    EXPECT_EQ(3u, pl->numVerts());
    EXPECT_TRUE(pl->isClosed());
    double b, s, e;
    pl->getBulgeAt(0, b);
    pl->getWidthsAt(1, s, e);
    EXPECT_EQ(0.5, b);
    EXPECT_EQ(1, s);
    EXPECT_EQ(2, e);
    pl->close();
}

TEST(CurvesDxf, HandMadePolylineWithHostileCountAndStrayGroups) {
    TempDir dir;
    // the count says a billion, a bulge comes before any vertex, widths only on the last vertex
    writeText(dir.file("h.dxf"),
              "  0\nSECTION\n  2\nENTITIES\n"
              "  0\nLWPOLYLINE\n  8\n0\n 90\n1000000000\n 70\n1\n 42\n0.75\n"
              " 10\n0\n 20\n0\n 42\n1\n 10\n10\n 20\n0\n 10\n10\n 20\n10\n 40\n2\n 41\n3\n"
              "  0\nARC\n  8\n0\n 10\n0\n 20\n0\n 40\n-1\n 50\n0\n 51\n90\n"
              "  0\nENDSEC\n  0\nEOF\n");
    AcDbDatabase db(false, true);
    // an arc with a negative radius is dropped with a note; the rest opens
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("h.dxf").c_str())) << db.lastError();
    // The polyline alone is left. The dropped arc is reported twice, as a counted repair and in
    // the notes, where the reason names the radius.
    EXPECT_EQ(1u, modelIds(&db).size());
    EXPECT_EQ(1, db.lastReadRepairs().count(L"unreadable ARC dropped"));
    EXPECT_NE(std::wstring::npos, std::wstring(db.readNotes()).find(L"radius")) << db.readNotes();
    std::string text = readText(dir.file("h.dxf"));
    // The pattern is 7 characters long and includes the minus sign, so it matches the arc's radius
    // and not the polyline's own group 40.
    text.replace(text.find(" 40\n-1\n"), 7, " 40\n1\n");
    writeText(dir.file("h.dxf"), text);
    // The same database reads the mended file. Two entities in the end mean that a read replaces
    // the earlier contents instead of adding to them.
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("h.dxf").c_str())) << db.lastError();
    auto ids = modelIds(&db);
    ASSERT_EQ(2u, ids.size());
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, ids[0], AcDb::kForRead));
    // The vertices are counted from the coordinates found, so the false count in group 90 neither
    // reserves memory for a billion points nor adds empty ones.
    EXPECT_EQ(3u, pl->numVerts());
    EXPECT_TRUE(pl->isClosed());
    double b, s, e;
    pl->getBulgeAt(0, b);
    // The 0.75 that came before the first vertex is ignored; vertex 0 takes the 1 that follows its
    // own coordinates.
    EXPECT_EQ(1, b);
    pl->getWidthsAt(2, s, e);
    EXPECT_EQ(2, s);
    EXPECT_EQ(3, e);
    pl->close();
}
