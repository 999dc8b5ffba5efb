// Solids swept from regions (straight and tapered extrusions, extrusions along a path, revolutions),
// lofts, lofted surfaces thickened into solids, and the triangles drawn for hide, shade and render.
#include <cmath>
#include <functional>
#include <memory>
#include "test_support.h"
#include "dbsurf.h"

namespace {
using Curves = std::vector<std::unique_ptr<AcDbCurve>>;

std::unique_ptr<AcDbRegion> regionOf(const Curves& curves) {
    AcDbVoidPtrArray in, out;
    for (const auto& c : curves) in.append(c.get());
    EXPECT_EQ(Acad::eOk, AcDbRegion::createFromCurves(in, out));
    if (out.isEmpty()) return nullptr;
    for (int i = 1; i < out.length(); ++i) delete static_cast<AcDbEntity*>(out[i]);
    return std::unique_ptr<AcDbRegion>(static_cast<AcDbRegion*>(out[0]));
}
// A rectangle of lines from (x0,y0) to (x1,y1) at height z.
Curves rectangle(double x0, double y0, double x1, double y1, double z = 0) {
    Curves c;
    AcGePoint3d p[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    for (int i = 0; i < 4; ++i) c.emplace_back(new AcDbLine(p[i], p[(i + 1) % 4]));
    return c;
}
Curves circle(AcGePoint3d c, double r, AcGeVector3d n = AcGeVector3d::kZAxis) {
    Curves v;
    v.emplace_back(new AcDbCircle(c, n, r));
    return v;
}
AcGePoint3d centroidOf(const AcDb3dSolid& s) {
    double v = -1;
    AcGePoint3d c;
    EXPECT_EQ(Acad::eOk, s.getMassProp(v, c));
    return c;
}
void expectNear(const AcGePoint3d& want, const AcGePoint3d& got, double tol) {
    EXPECT_NEAR(want.x, got.x, tol);
    EXPECT_NEAR(want.y, got.y, tol);
    EXPECT_NEAR(want.z, got.z, tol);
}
void expectExtents(const AcDbEntity& e, AcGePoint3d lo, AcGePoint3d hi, double tol = 1e-6) {
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, e.getGeomExtents(ext));
    expectNear(lo, ext.minPoint(), tol);
    expectNear(hi, ext.maxPoint(), tol);
}
// Frustum of a pyramid or cone: h/3 (A1 + A2 + sqrt(A1 A2)).
double frustum(double h, double a1, double a2) { return h / 3 * (a1 + a2 + std::sqrt(a1 * a2)); }
}  // namespace

TEST(SolidSweep, ExtrusionsHaveTheirVolumesAndExtents) {
    const double t = std::atan(0.25);   // narrows by 0.25 per unit of height
    struct Case {
        const char* name;
        std::function<Curves()> profile;
        double height, taper, volume;
        AcGePoint3d lo, hi;
    };
    const Case table[] = {
        {"square up", [] { return rectangle(0, 0, 4, 4); }, 3, 0, 48, {0, 0, 0}, {4, 4, 3}},
        {"square down", [] { return rectangle(0, 0, 4, 4); }, -3, 0, 48, {0, 0, -3}, {4, 4, 0}},
        {"raised square", [] { return rectangle(1, 2, 3, 5, 7); }, 2, 0, 12, {1, 2, 7}, {3, 5, 9}},
        {"circle", [] { return circle({5, 5, 0}, 2); }, 4, 0, 16 * kPi, {3, 3, 0}, {7, 7, 4}},
        // tapered in: the top square is 4 - 2 * 0.25 * 2 = 3 wide
        {"square tapered in", [] { return rectangle(0, 0, 4, 4); }, 2, t, frustum(2, 16, 9), {0, 0, 0}, {4, 4, 2}},
        // tapered out: the top is 5 wide and overhangs by 0.5
        {"square tapered out", [] { return rectangle(0, 0, 4, 4); }, 2, -t, frustum(2, 16, 25), {-0.5, -0.5, 0}, {4.5, 4.5, 2}},
        {"circle tapered in", [] { return circle({0, 0, 0}, 2); }, 4, t, frustum(4, 4 * kPi, kPi), {-2, -2, 0}, {2, 2, 4}},
        // a whole circle's loop once crashed the modeller's offset: radius 1 to 0.8 over 10
        {"unit circle tapered in", [] { return circle({0, 0, 0}, 1); }, 10, std::atan(0.02), frustum(10, kPi, 0.64 * kPi),
         {-1, -1, 0}, {1, 1, 10}},
        {"raised circle tapered out", [] { return circle({5, 5, 1}, 1); }, 4, -std::atan(0.05), frustum(4, kPi, 1.44 * kPi),
         {3.8, 3.8, 1}, {6.2, 6.2, 5}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Curves curves = c.profile();
        auto r = regionOf(curves);
        ASSERT_TRUE(r);
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.extrude(r.get(), c.height, c.taper));
        EXPECT_FALSE(s.isNull());
        EXPECT_NEAR(c.volume, volumeOf(s), 1e-6 * c.volume);
        expectExtents(s, c.lo, c.hi);
    }
}

TEST(SolidSweep, ExtrusionFollowsTheRegionsNormal) {
    // a circle in the plane x = 0 whose region faces +x
    Curves curves;
    curves.emplace_back(new AcDbCircle(AcGePoint3d(0, 1, 1), AcGeVector3d::kXAxis, 1));
    auto r = regionOf(curves);
    ASSERT_TRUE(r);
    AcDb3dSolid s;
    ASSERT_EQ(Acad::eOk, s.extrude(r.get(), 5));
    EXPECT_NEAR(5 * kPi, volumeOf(s), 1e-6);
    expectExtents(s, {0, 0, 0}, {5, 2, 2});
}

TEST(SolidSweep, ProfilesOfArcsEllipsesSplinesAndPolylines) {
    struct Case {
        const char* name;
        std::function<Curves()> profile;
        double area;
    };
    const Case table[] = {
        // a half disc: an arc over its diameter
        {"arc and line", [] {
             Curves c;
             c.emplace_back(new AcDbArc(AcGePoint3d(0, 0, 0), 2, 0, kPi));
             c.emplace_back(new AcDbLine(AcGePoint3d(-2, 0, 0), AcGePoint3d(2, 0, 0)));
             return c;
         }, 2 * kPi},
        {"ellipse", [] {
             Curves c;
             c.emplace_back(new AcDbEllipse(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, AcGeVector3d(3, 0, 0), 0.5));
             return c;
         }, kPi * 3 * 1.5},
        // a closed polyline with a bulge of 1: a 2 x 2 square with a half disc of radius 1 on its top side
        {"bulged polyline", [] {
             auto* pl = new AcDbPolyline(4);
             pl->addVertexAt(0, AcGePoint2d(0, 0));
             pl->addVertexAt(1, AcGePoint2d(2, 0));
             pl->addVertexAt(2, AcGePoint2d(2, 2), 1.0);
             pl->addVertexAt(3, AcGePoint2d(0, 2));
             pl->setClosed(true);
             Curves c;
             c.emplace_back(pl);
             return c;
         }, 4 + kPi / 2},
        // a quadratic spline closing a triangle's base into a parabolic segment: area 2/3 * base * height
        {"spline and line", [] {
             AcGePoint3dArray ctrl;
             ctrl.append(AcGePoint3d(0, 0, 0));
             ctrl.append(AcGePoint3d(1, 2, 0));
             ctrl.append(AcGePoint3d(2, 0, 0));
             AcGeDoubleArray knots;
             for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
             Curves c;
             c.emplace_back(new AcDbSpline(2, false, false, false, ctrl, knots, AcGeDoubleArray()));
             c.emplace_back(new AcDbLine(AcGePoint3d(2, 0, 0), AcGePoint3d(0, 0, 0)));
             return c;
         }, 2.0 / 3 * 2 * 1},
        // a closed spline of degree 1 through the corners of a 2 x 2 square
        {"closed spline", [] {
             AcGePoint3dArray ctrl;
             for (auto p : {AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0), AcGePoint3d(2, 2, 0), AcGePoint3d(0, 2, 0), AcGePoint3d(0, 0, 0)})
                 ctrl.append(p);
             AcGeDoubleArray knots;
             for (double k : {0.0, 0.0, 1.0, 2.0, 3.0, 4.0, 4.0}) knots.append(k);
             Curves c;
             c.emplace_back(new AcDbSpline(1, false, true, false, ctrl, knots, AcGeDoubleArray()));
             return c;
         }, 4},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Curves curves = c.profile();
        auto r = regionOf(curves);
        ASSERT_TRUE(r);
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.extrude(r.get(), 2));
        EXPECT_NEAR(2 * c.area, volumeOf(s), 1e-6);
    }
}

TEST(SolidSweep, ExtrusionAlongAPath) {
    // a square of side 1 centred on the origin in the plane z = 0
    auto square = [] { return rectangle(-0.5, -0.5, 0.5, 0.5); };
    {
        SCOPED_TRACE("straight path");
        Curves curves = square();
        auto r = regionOf(curves);
        AcDbLine path(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 6));
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.extrudeAlongPath(r.get(), &path));
        EXPECT_NEAR(6, volumeOf(s), 1e-6);
        expectExtents(s, {-0.5, -0.5, 0}, {0.5, 0.5, 6});
    }
    {
        // a quarter circle of radius 5 in the xz plane, from the origin down and round to (5,0,-5): Pappus
        SCOPED_TRACE("arc path");
        Curves curves = square();
        auto r = regionOf(curves);
        AcDbArc path(AcGePoint3d(5, 0, 0), AcGeVector3d(0, -1, 0), 5, kPi, 1.5 * kPi);
        AcGePoint3d s0, e0;
        path.getStartPoint(s0);
        path.getEndPoint(e0);
        ASSERT_TRUE(s0.isEqualTo(AcGePoint3d(0, 0, 0)));
        ASSERT_TRUE(e0.isEqualTo(AcGePoint3d(5, 0, -5)));
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.extrudeAlongPath(r.get(), &path));
        EXPECT_NEAR(1 * 5 * kPi / 2, volumeOf(s), 1e-4);
        expectExtents(s, {-0.5, -0.5, -5.5}, {5, 0.5, 0}, 1e-4);
    }
    {
        // a path that starts away from the region's plane is brought to its centroid
        SCOPED_TRACE("moved path");
        Curves curves = square();
        auto r = regionOf(curves);
        AcDbLine path(AcGePoint3d(10, 10, 3), AcGePoint3d(10, 10, 7));
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.extrudeAlongPath(r.get(), &path));
        EXPECT_NEAR(4, volumeOf(s), 1e-6);
        expectExtents(s, {-0.5, -0.5, 0}, {0.5, 0.5, 4});
    }
    {
        // tapered in along a straight path of length 2: the circle's radius falls from 2 to 1.5
        SCOPED_TRACE("tapered");
        Curves curves = circle({0, 0, 0}, 2);
        auto r = regionOf(curves);
        AcDbLine path(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 2));
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.extrudeAlongPath(r.get(), &path, std::atan(0.25)));
        EXPECT_NEAR(frustum(2, 4 * kPi, 2.25 * kPi), volumeOf(s), 1e-6 * frustum(2, 4 * kPi, 2.25 * kPi));
        expectExtents(s, {-2, -2, 0}, {2, 2, 2}, 1e-4);
    }
}

// A path in the xz plane from the origin, first up the z axis: a line of 5, a quarter turn of radius 10
// towards +x (clockwise as drawn), a line of 3, a quarter turn of radius 4 back up (anticlockwise). Every
// joint is smooth, so a loop centred on it sweeps the integral of its area along the path.
AcDbPolyline* windingPath() {
    auto* p = new AcDbPolyline;
    p->setNormal(AcGeVector3d(0, -1, 0));   // its own x is the world's x, its own y the world's z
    const double q = std::tan(kPi / 8);
    const AcGePoint2d pts[] = {{0, 0}, {0, 5}, {10, 15}, {13, 15}, {17, 19}};
    const double bulges[] = {0, -q, 0, q, 0};
    for (unsigned i = 0; i < 5; ++i) p->addVertexAt(i, pts[i], bulges[i]);
    return p;
}
const double kWindingLength = 8 + 7 * kPi;

TEST(SolidSweep, TaperAlongAPathHoldsAllTheWay) {
    // the loop at arc length s is the start loop moved in by s times the taper's tangent
    const double L = 10 * kPi / 2, t = 0.1 / L;   // a quarter circle of radius 10; the radius falls from 1 to 0.9
    // a rectangle of half sides a and b moved in by t s: the integral of 4 (a - t s)(b - t s) over [0, len]
    auto box = [](double a, double b, double t, double len) {
        return 4 * (a * b * len - (a + b) * t * len * len / 2 + t * t * len * len * len / 3);
    };
    const double W = kWindingLength, tw = 0.3 / W;   // along the winding path the loops move in by 0.3
    struct Case {
        const char* name;
        std::function<Curves()> profile;
        std::function<AcDbCurve*()> path;
        double taper, volume;
    };
    const Case table[] = {
        // a tube of falling radius round a bent path: the integral of pi r(s)^2 along it
        {"circle round a quarter circle", [] { return circle({0, 0, 0}, 1); },
         [] { return new AcDbArc(AcGePoint3d(10, 0, 0), AcGeVector3d(0, -1, 0), 10, kPi, 1.5 * kPi); }, std::atan(t),
         kPi * (L - t * L * L + t * t * L * L * L / 3)},
        // a square narrows to half its side: a frustum of a pyramid
        {"square up a line", [] { return rectangle(-1, -1, 1, 1); },
         [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 2)); }, std::atan(0.25), frustum(2, 4, 1)},
        // widening instead (a negative taper)
        {"circle widening up a line", [] { return circle({0, 0, 0}, 1); },
         [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 4)); }, -std::atan(0.25), frustum(4, kPi, 4 * kPi)},
        // paths of several lines and arcs, turning both ways
        {"circle along a winding polyline", [] { return circle({0, 0, 0}, 1); }, [] { return windingPath(); }, std::atan(tw),
         kPi * (W - tw * W * W + tw * tw * W * W * W / 3)},
        {"square along a winding polyline", [] { return rectangle(-1, -1, 1, 1); }, [] { return windingPath(); }, std::atan(tw),
         box(1, 1, tw, W)},
        {"rectangle along a winding polyline", [] { return rectangle(-1, -0.5, 1, 0.5); }, [] { return windingPath(); },
         std::atan(tw), box(1, 0.5, tw, W)},
        {"circle widening along a winding polyline", [] { return circle({0, 0, 0}, 0.5); }, [] { return windingPath(); },
         -std::atan(tw), kPi * (0.25 * W + 0.5 * tw * W * W + tw * tw * W * W * W / 3)},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Curves curves = c.profile();
        auto r = regionOf(curves);
        ASSERT_TRUE(r);
        std::unique_ptr<AcDbCurve> path(c.path());
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.extrudeAlongPath(r.get(), path.get(), c.taper));
        EXPECT_NEAR(c.volume, volumeOf(s), 1e-6 * c.volume);
    }
}

TEST(SolidSweep, RevolutionsFollowPappus) {
    // a unit square from x = 2 to 3 in the xy plane turned about the y axis: volume = area * angle * 2.5
    struct Case {
        const char* name;
        double angle;
        AcGeVector3d axis;
        double volume;
    };
    const double area = 1, radius = 2.5;
    const Case table[] = {
        {"full turn", 2 * kPi, AcGeVector3d(0, 1, 0), area * 2 * kPi * radius},
        {"half turn", kPi, AcGeVector3d(0, 1, 0), area * kPi * radius},
        {"negative half turn", -kPi, AcGeVector3d(0, 1, 0), area * kPi * radius},
        {"quarter turn, reversed axis", kPi / 2, AcGeVector3d(0, -3, 0), area * kPi / 2 * radius},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Curves curves = rectangle(2, 0, 3, 1);
        auto r = regionOf(curves);
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.revolve(r.get(), AcGePoint3d(0, 0, 0), c.axis, c.angle));
        EXPECT_NEAR(c.volume, volumeOf(s), 1e-6 * c.volume);
    }
    // the full turn is a ring of outer radius 3 about the y axis; half a turn stays on one side of the xy plane
    Curves curves = rectangle(2, 0, 3, 1);
    auto r = regionOf(curves);
    AcDb3dSolid full, half;
    ASSERT_EQ(Acad::eOk, full.revolve(r.get(), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), 2 * kPi));
    expectExtents(full, {-3, 0, -3}, {3, 1, 3});
    ASSERT_EQ(Acad::eOk, half.revolve(r.get(), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), kPi));
    // turning +x about +y goes to -z
    expectExtents(half, {-3, 0, -3}, {3, 1, 0});
    expectNear(AcGePoint3d(0, 0.5, -4 * (27 - 8) / (3 * kPi * (9 - 4))), centroidOf(half), 1e-6);
}

TEST(SolidSweep, BadInputsAreRefusedAndLeaveTheSolid) {
    Curves sq = rectangle(0, 0, 2, 2);
    auto r = regionOf(sq);
    ASSERT_TRUE(r);
    AcDbLine straight(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 1));
    AcDbRegion empty;
    struct Case {
        const char* name;
        std::function<Acad::ErrorStatus(AcDb3dSolid&)> op;
    };
    const Case table[] = {
        {"no region", [&](AcDb3dSolid& s) { return s.extrude(nullptr, 1); }},
        {"empty region", [&](AcDb3dSolid& s) { return s.extrude(&empty, 1); }},
        {"zero height", [&](AcDb3dSolid& s) { return s.extrude(r.get(), 0); }},
        {"nan height", [&](AcDb3dSolid& s) { return s.extrude(r.get(), std::nan("")); }},
        {"taper of a right angle", [&](AcDb3dSolid& s) { return s.extrude(r.get(), 1, kPi / 2); }},
        // narrowing by more than the square's half width
        {"taper closing the top", [&](AcDb3dSolid& s) { return s.extrude(r.get(), 10, kPi / 4); }},
        {"no path", [&](AcDb3dSolid& s) { return s.extrudeAlongPath(r.get(), nullptr); }},
        {"path taper of a right angle", [&](AcDb3dSolid& s) { return s.extrudeAlongPath(r.get(), &straight, -kPi / 2); }},
        {"zero axis", [&](AcDb3dSolid& s) { return s.revolve(r.get(), AcGePoint3d(), AcGeVector3d(), kPi); }},
        {"zero angle", [&](AcDb3dSolid& s) { return s.revolve(r.get(), AcGePoint3d(), AcGeVector3d::kYAxis, 0); }},
        {"more than a turn", [&](AcDb3dSolid& s) { return s.revolve(r.get(), AcGePoint3d(), AcGeVector3d::kYAxis, 7); }},
        // the axis x = 1 runs through the square
        {"axis through the region", [&](AcDb3dSolid& s) { return s.revolve(r.get(), AcGePoint3d(1, 0, 0), AcGeVector3d::kYAxis, kPi); }},
        {"axis across the plane", [&](AcDb3dSolid& s) { return s.revolve(r.get(), AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, kPi); }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.createBox(1, 1, 1));
        EXPECT_NE(Acad::eOk, c.op(s));
        EXPECT_NEAR(1, volumeOf(s), 1e-9);
    }
}

TEST(SolidSweep, OpenProfileMakesNoRegion) {
    // an open chain makes no region at all, so nothing can be swept from it
    AcDbLine a(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), b(AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 0));
    AcDbVoidPtrArray in, out;
    in.append(&a);
    in.append(&b);
    EXPECT_NE(Acad::eOk, AcDbRegion::createFromCurves(in, out));
}

TEST(SolidSweep, SweptSolidsTakePartInBooleansAndFiling) {
    Curves sq = rectangle(-2, -2, 2, 2);
    auto r = regionOf(sq);
    AcDb3dSolid block;
    ASSERT_EQ(Acad::eOk, block.extrude(r.get(), 2));
    Curves hole = circle({0, 0, -1}, 1);
    auto rh = regionOf(hole);
    AcDb3dSolid pin;
    ASSERT_EQ(Acad::eOk, pin.extrude(rh.get(), 4));
    ASSERT_EQ(Acad::eOk, block.booleanOper(AcDb::kBoolSubtract, &pin));
    EXPECT_NEAR(32 - 2 * kPi, volumeOf(block), 1e-6);
    EXPECT_TRUE(pin.isNull());

    TempDir dir;
    AcDbDatabase db(true, true);
    auto* copy = AcDb3dSolid::cast(block.clone());
    ASSERT_TRUE(copy);
    copy->setDatabaseDefaults(&db);
    addToModel(&db, copy);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("swept.dxf").c_str(), false));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("swept.dxf").c_str())) << back.lastError();
    int found = 0;
    for (auto eid : modelIds(&back)) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, eid, AcDb::kForRead));
        if (auto* s = AcDb3dSolid::cast(e)) {
            ++found;
            EXPECT_NEAR(32 - 2 * kPi, volumeOf(*s), 1e-6);
        }
        e->close();
    }
    EXPECT_EQ(1, found);
}

namespace {
// Owns the sections handed to a loft.
struct Sections {
    std::vector<std::unique_ptr<AcDbEntity>> owned;
    AcArray<AcDbEntity*> list;
    Sections& add(AcDbEntity* e) {
        owned.emplace_back(e);
        list.append(e);
        return *this;
    }
};
AcDbPolyline* square(double half, double z) {
    auto* pl = new AcDbPolyline(4);
    pl->addVertexAt(0, AcGePoint2d(-half, -half));
    pl->addVertexAt(1, AcGePoint2d(half, -half));
    pl->addVertexAt(2, AcGePoint2d(half, half));
    pl->addVertexAt(3, AcGePoint2d(-half, half));
    pl->setClosed(true);
    pl->setElevation(z);
    return pl;
}
AcDbCircle* ring(double r, double z) { return new AcDbCircle(AcGePoint3d(0, 0, z), AcGeVector3d::kZAxis, r); }
}  // namespace

TEST(SolidLoft, LoftedSolidsHaveTheirVolumes) {
    struct Case {
        const char* name;
        std::function<void(Sections&)> sections;
        bool ruled;
        double volume;
        AcGePoint3d lo, hi;
    };
    const Case table[] = {
        {"two squares", [](Sections& s) { s.add(square(2, 0)).add(square(1, 3)); }, false, frustum(3, 16, 4), {-2, -2, 0}, {2, 2, 3}},
        {"two circles", [](Sections& s) { s.add(ring(2, 0)).add(ring(1, 3)); }, false, frustum(3, 4 * kPi, kPi), {-2, -2, 0}, {2, 2, 3}},
        {"square to an apex", [](Sections& s) { s.add(square(2, 0)).add(new AcDbPoint(AcGePoint3d(0, 0, 3))); }, false, 16, {-2, -2, 0}, {2, 2, 3}},
        // ruled through three squares: two frustums stacked
        {"ruled three squares", [](Sections& s) { s.add(square(2, 0)).add(square(1, 3)).add(square(2, 5)); }, true,
         frustum(3, 16, 4) + frustum(2, 4, 16), {-2, -2, 0}, {2, 2, 5}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Sections secs;
        c.sections(secs);
        AcArray<AcDbEntity*> guides;
        AcDbLoftOptions opts;
        opts.setRuled(c.ruled);
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.createLoftedSolid(secs.list, guides, nullptr, opts));
        EXPECT_NEAR(c.volume, volumeOf(s), 1e-6 * c.volume);
        expectExtents(s, c.lo, c.hi);
    }
    // a smooth skin through three squares bulges past the ruled one
    Sections secs;
    secs.add(square(2, 0)).add(square(1, 3)).add(square(2, 5));
    AcArray<AcDbEntity*> guides;
    AcDbLoftOptions smooth;
    AcDb3dSolid s;
    ASSERT_EQ(Acad::eOk, s.createLoftedSolid(secs.list, guides, nullptr, smooth));
    EXPECT_GT(std::fabs(volumeOf(s) - frustum(3, 16, 4) - frustum(2, 4, 16)), 1e-3);
}

TEST(SolidLoft, LoftAlongAPathFollowsIt) {
    // two equal circles along a straight path: a cylinder
    Sections secs;
    secs.add(ring(1, 0)).add(ring(1, 4));
    AcArray<AcDbEntity*> guides;
    AcDbLine path(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 4));
    AcDbLoftOptions opts;
    AcDb3dSolid s;
    ASSERT_EQ(Acad::eOk, s.createLoftedSolid(secs.list, guides, &path, opts));
    EXPECT_NEAR(4 * kPi, volumeOf(s), 1e-4);
    expectExtents(s, {-1, -1, 0}, {1, 1, 4}, 1e-4);
}

TEST(SolidLoft, BadLoftsAreRefusedAndLeaveTheSolid) {
    struct Case {
        const char* name;
        std::function<void(Sections&)> sections;
        bool guide;
        Acad::ErrorStatus want;
    };
    const Case table[] = {
        {"no sections", [](Sections&) {}, false, Acad::eInvalidInput},
        {"one section", [](Sections& s) { s.add(ring(1, 0)); }, false, Acad::eInvalidInput},
        {"open section", [](Sections& s) { s.add(ring(1, 0)).add(new AcDbLine(AcGePoint3d(0, 0, 2), AcGePoint3d(1, 0, 2))); }, false, Acad::eInvalidInput},
        {"point in the middle", [](Sections& s) { s.add(ring(1, 0)).add(new AcDbPoint(AcGePoint3d(0, 0, 1))).add(ring(1, 2)); }, false, Acad::eInvalidInput},
        {"only points", [](Sections& s) { s.add(new AcDbPoint(AcGePoint3d())).add(new AcDbPoint(AcGePoint3d(0, 0, 1))); }, false, Acad::eInvalidInput},
        {"a text", [](Sections& s) { s.add(ring(1, 0)).add(new AcDbText(AcGePoint3d(), L"x", AcDbObjectId::kNull, 1, 0)); }, false, Acad::eInvalidInput},
        {"a guide off the sections", [](Sections& s) { s.add(ring(1, 0)).add(ring(1, 2)); }, true, Acad::eInvalidInput},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Sections secs;
        c.sections(secs);
        AcDbLine g(AcGePoint3d(3, 0, 0), AcGePoint3d(3, 0, 2));
        AcArray<AcDbEntity*> guides;
        if (c.guide) guides.append(&g);
        AcDbLoftOptions opts;
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.createBox(1, 1, 1));
        EXPECT_EQ(c.want, s.createLoftedSolid(secs.list, guides, nullptr, opts));
        EXPECT_NEAR(1, volumeOf(s), 1e-9);
    }
}

TEST(SolidLoft, SurfacesThickenOnOneSideOrBoth) {
    // a flat 4 x 3 surface lofted between two lines in the plane y = 0
    Sections flat;
    flat.add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0))).add(new AcDbLine(AcGePoint3d(0, 0, 3), AcGePoint3d(4, 0, 3)));
    // an open tube of radius 2 and height 5
    Sections tube;
    tube.add(ring(2, 0)).add(ring(2, 5));
    struct Case {
        const char* name;
        Sections* sections;
        double area, thickness;
        bool both;
        double volume;
    };
    const Case table[] = {
        {"flat, both sides", &flat, 12, 2, true, 48},
        {"flat, one side", &flat, 12, 2, false, 24},
        {"flat, one side the other way", &flat, 12, -2, false, 24},
        // both sides of the tube: a wall from radius 1.5 to 2.5
        {"tube, both sides", &tube, 20 * kPi, 0.5, true, 5 * kPi * (2.5 * 2.5 - 1.5 * 1.5)},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        AcArray<AcDbEntity*> guides;
        AcDbLoftedSurface surf;
        ASSERT_EQ(Acad::eOk, surf.createLoftedSurface(c.sections->list, guides, nullptr, AcDbLoftOptions()));
        double a = 0;
        ASSERT_EQ(Acad::eOk, surf.getArea(a));
        EXPECT_NEAR(c.area, a, 1e-6 * c.area);
        AcDb3dSolid* solid = nullptr;
        ASSERT_EQ(Acad::eOk, surf.thicken(c.thickness, c.both, solid));
        std::unique_ptr<AcDb3dSolid> own(solid);
        ASSERT_TRUE(solid);
        EXPECT_NEAR(c.volume, volumeOf(*solid), 1e-4 * c.volume);
        EXPECT_FALSE(surf.isNull());   // the surface stays
    }
    // the flat surface's thickness runs across y: both sides from -2 to 2, one side 2 deep either way
    AcArray<AcDbEntity*> guides;
    AcDbLoftedSurface surf;
    ASSERT_EQ(Acad::eOk, surf.createLoftedSurface(flat.list, guides, nullptr, AcDbLoftOptions()));
    AcDb3dSolid *both = nullptr, *up = nullptr, *down = nullptr;
    ASSERT_EQ(Acad::eOk, surf.thicken(2, true, both));
    ASSERT_EQ(Acad::eOk, surf.thicken(2, false, up));
    ASSERT_EQ(Acad::eOk, surf.thicken(-2, false, down));
    std::unique_ptr<AcDb3dSolid> o1(both), o2(up), o3(down);
    expectExtents(*both, {0, -2, 0}, {4, 2, 3});
    AcDbExtents e1, e2;
    ASSERT_EQ(Acad::eOk, up->getGeomExtents(e1));
    ASSERT_EQ(Acad::eOk, down->getGeomExtents(e2));
    EXPECT_NEAR(2, e1.maxPoint().y - e1.minPoint().y, 1e-6);
    EXPECT_NEAR(2, e2.maxPoint().y - e2.minPoint().y, 1e-6);
    // opposite sides of the plane y = 0
    EXPECT_NEAR(0, e1.minPoint().y * e1.maxPoint().y, 1e-5);
    EXPECT_NEAR(0, (e1.minPoint().y + e1.maxPoint().y) + (e2.minPoint().y + e2.maxPoint().y), 1e-6);

    AcDb3dSolid* none = reinterpret_cast<AcDb3dSolid*>(1);
    EXPECT_EQ(Acad::eInvalidInput, surf.thicken(0, true, none));
    EXPECT_EQ(nullptr, none);
    AcDbLoftedSurface empty;
    EXPECT_EQ(Acad::eInvalidInput, empty.thicken(1, true, none));
    // guides must run across closed sections
    EXPECT_EQ(Acad::eInvalidInput, empty.createLoftedSurface(flat.list, flat.list, nullptr, AcDbLoftOptions()));
    EXPECT_TRUE(empty.isNull());
}

TEST(SolidLoft, SurfacesAndLoftedSolidsComeBackFromAFile) {
    Sections tube;
    tube.add(ring(2, 0)).add(ring(1, 5));
    AcArray<AcDbEntity*> guides;
    AcDbLoftOptions opts;
    opts.setRuled(true);
    opts.setNoTwist(false);
    opts.setDraftStart(0.25);
    auto* surf = new AcDbLoftedSurface;
    ASSERT_EQ(Acad::eOk, surf->createLoftedSurface(tube.list, guides, nullptr, opts));
    surf->setUIsolineDensity(9);
    double area = 0;
    ASSERT_EQ(Acad::eOk, surf->getArea(area));
    auto* solid = new AcDb3dSolid;
    ASSERT_EQ(Acad::eOk, solid->createLoftedSolid(tube.list, guides, nullptr, opts));
    double v = volumeOf(*solid);
    EXPECT_NEAR(frustum(5, 4 * kPi, kPi), v, 1e-6 * v);

    TempDir dir;
    AcDbDatabase db(true, true);
    surf->setDatabaseDefaults(&db);
    solid->setDatabaseDefaults(&db);
    addToModel(&db, surf);
    addToModel(&db, solid);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("loft.dxf").c_str(), false));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("loft.dxf").c_str())) << back.lastError();
    int found = 0;
    for (auto id : modelIds(&back)) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
        if (auto* ls = AcDbLoftedSurface::cast(e)) {
            ++found;
            double a = 0;
            ASSERT_EQ(Acad::eOk, ls->getArea(a));
            EXPECT_NEAR(area, a, 1e-9 * area);
            AcDbLoftOptions got;
            ls->getLoftOptions(got);
            EXPECT_TRUE(got == opts);
            EXPECT_EQ(9, ls->uIsolineDensity());
        } else if (auto* s = AcDb3dSolid::cast(e)) {
            ++found;
            EXPECT_NEAR(v, volumeOf(*s), 1e-9 * v);
        }
        e->close();
    }
    EXPECT_EQ(2, found);
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("loft.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "print('TYPES', ' '.join(e.dxftype() for e in doc.modelspace()))\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("TYPES LOFTEDSURFACE 3DSOLID")) << out;
}

namespace {
// Area and enclosed volume (divergence theorem) of the triangles of every shell drawn.
struct MeshFigures {
    int shells = 0, polylines = 0;
    double area = 0, volume = 0;
};
MeshFigures meshOf(const AcDbEntity& e, AcGiRegenType type) {
    AcGiRecordingDraw wd(type);
    wd.drawEntity(&e);
    MeshFigures m;
    for (const auto& p : wd.primitives()) {
        if (p.kind == AcGiPrimitive::kPolyline) ++m.polylines;
        if (p.kind != AcGiPrimitive::kShell) continue;
        ++m.shells;
        for (size_t i = 0; i + 3 < p.faces.size(); i += 4) {
            EXPECT_EQ(3, p.faces[i]);
            AcGeVector3d a = p.points[p.faces[i + 1]].asVector(), b = p.points[p.faces[i + 2]].asVector(),
                         c = p.points[p.faces[i + 3]].asVector();
            m.area += (b - a).crossProduct(c - a).length() / 2;
            m.volume += a.dotProduct(b.crossProduct(c)) / 6;
        }
    }
    return m;
}
}  // namespace

TEST(SolidMesh, HideShadeAndRenderDrawOutwardTriangles) {
    AcDb3dSolid block, hole, ball;
    ASSERT_EQ(Acad::eOk, block.createBox(4, 3, 2));
    ASSERT_EQ(Acad::eOk, ball.createSphere(2));
    ball.transformBy(AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0)));
    AcDb3dSolid holed;
    ASSERT_EQ(Acad::eOk, holed.createBox(4, 4, 2));
    ASSERT_EQ(Acad::eOk, hole.createFrustum(3, 1, 1, 1));
    ASSERT_EQ(Acad::eOk, holed.booleanOper(AcDb::kBoolSubtract, &hole));
    struct Case {
        const char* name;
        const AcDb3dSolid* solid;
        double area, volume, tol;
    };
    const Case table[] = {
        {"box", &block, 52, 24, 1e-9},
        // curved faces are chords: close, not exact
        {"sphere", &ball, 16 * kPi, 32 * kPi / 3, 0.01},
        // top and bottom less the hole, four sides, the hole's wall
        {"holed box", &holed, 2 * (16 - kPi) + 32 + 4 * kPi, 32 - 2 * kPi, 0.01},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        double v = volumeOf(*c.solid);
        EXPECT_NEAR(c.volume, v, 1e-6);
        auto hide = meshOf(*c.solid, kAcGiHideOrShadeCommand);
        EXPECT_EQ(1, hide.shells);
        EXPECT_NEAR(c.area, hide.area, c.tol * c.area);
        // a positive enclosed volume: every triangle faces out
        EXPECT_NEAR(c.volume, hide.volume, c.tol * c.volume);
        auto render = meshOf(*c.solid, kAcGiRenderCommand);
        EXPECT_EQ(1, render.shells);
        EXPECT_EQ(0, render.polylines);
        auto plain = meshOf(*c.solid, kAcGiStandardDisplay);
        EXPECT_EQ(0, plain.shells);
        EXPECT_GT(plain.polylines, 0);
        EXPECT_EQ(plain.polylines, hide.polylines);   // hide keeps the edges over the faces
    }
    // nothing to draw for an empty solid
    EXPECT_EQ(0, meshOf(AcDb3dSolid(), kAcGiRenderCommand).shells);
}

namespace {
// A square of half side 'half' at height z, turned by 'turn' about the z axis.
AcDbPolyline* turnedSquare(double half, double z, double turn) {
    auto* pl = square(half, z);
    pl->transformBy(AcGeMatrix3d::rotation(turn, AcGeVector3d::kZAxis));
    return pl;
}
// A 3D polyline through the points.
AcDb3dPolyline* bent(std::initializer_list<AcGePoint3d> pts) {
    AcGePoint3dArray a;
    for (const AcGePoint3d& p : pts) a.append(p);
    return new AcDb3dPolyline(AcDb3dPolyline::k3dSimplePoly, a);
}
}  // namespace

TEST(SolidLoft, TwistAndGuidesShapeTheLoft) {
    const double h = 2;
    struct Case {
        const char* name;
        std::function<void(Sections&, Sections&)> build;   // sections, guides
        bool ruled, noTwist;
        double volume;
    };
    // the section of a loft between a square and the same square turned by a at height z/h is the square
    // scaled by |(1 - u) + u e^(ia)|: area 4 ((1 - u)^2 + u^2 + 2u(1 - u) cos a), volume 4h (2 + cos a) / 3
    const Case table[] = {
        {"turned a sixth, joined as drawn", [&](Sections& s, Sections&) { s.add(square(1, 0)).add(turnedSquare(1, h, kPi / 3)); },
         false, false, 4 * h * (2 + std::cos(kPi / 3)) / 3},
        // without twist the corners pair with the nearest: a twelfth turn the other way
        {"turned a sixth, without twist", [&](Sections& s, Sections&) { s.add(square(1, 0)).add(turnedSquare(1, h, kPi / 3)); },
         false, true, 4 * h * (2 + std::cos(kPi / 6)) / 3},
        // guides bent out at mid height through every corner: two frustums of pyramids meeting at the bend
        {"squares along bent guides", [&](Sections& s, Sections& g) {
             s.add(square(1, 0)).add(square(1, 2 * h));
             for (double x : {-1.0, 1.0})
                 for (double y : {-1.0, 1.0})
                     g.add(bent({AcGePoint3d(x, y, 0), AcGePoint3d(2 * x, 2 * y, h), AcGePoint3d(x, y, 2 * h)}));
         },
         true, true, 2 * frustum(h, 4, 16)},
        // one bent guide on equal circles: two frustums of cones
        {"circles along one bent guide", [&](Sections& s, Sections& g) {
             s.add(ring(1, 0)).add(ring(1, 2 * h));
             g.add(bent({AcGePoint3d(1, 0, 0), AcGePoint3d(2, 0, h), AcGePoint3d(1, 0, 2 * h)}));
         },
         true, true, 2 * frustum(h, kPi, 4 * kPi)},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Sections secs, guides;
        c.build(secs, guides);
        AcDbLoftOptions opts;
        opts.setRuled(c.ruled);
        opts.setNoTwist(c.noTwist);
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.createLoftedSolid(secs.list, guides.list, nullptr, opts));
        EXPECT_NEAR(c.volume, volumeOf(s), 1e-6 * c.volume);
    }
    // a smooth loft of equal circles along an arc guide swells as the arc does (against the cylinder's 4 pi h)
    {
        Sections secs, guides;
        secs.add(ring(1, 0)).add(ring(1, 2 * h));
        auto* arc = new AcDbArc;
        // through (1,0,0), (1.5,0,h) and (1,0,2h): centre (rc,0,h) in the xz plane
        const double rc = (1.5 * 1.5 - 1 - h * h) / (2 * 0.5), R = 1.5 - rc;
        ASSERT_LT(rc, 0);
        arc->setCenter(AcGePoint3d(rc, 0, h));
        arc->setNormal(AcGeVector3d(0, -1, 0));
        arc->setRadius(R);
        double a = std::asin(h / R);
        // in the arc's plane (normal -y) angles run from +x towards -z... both ends from the middle by a
        arc->setStartAngle(-a);
        arc->setEndAngle(a);
        AcGePoint3d e0, e1;
        arc->getStartPoint(e0);
        arc->getEndPoint(e1);
        ASSERT_NEAR(1, e0.x, 1e-9);
        ASSERT_NEAR(1, e1.x, 1e-9);
        guides.add(arc);
        AcDbLoftOptions opts;
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.createLoftedSolid(secs.list, guides.list, nullptr, opts));
        // the integral of pi r(z)^2 with r = rc + sqrt(R^2 - (z - h)^2)
        double semi = h * std::sqrt(R * R - h * h) + R * R * std::asin(h / R);
        double want = kPi * (2 * h * rc * rc + 2 * rc * semi + 2 * h * R * R - 2 * h * h * h / 3);
        EXPECT_NEAR(want, volumeOf(s), 5e-3 * want);
        expectExtents(s, {-1.5, -1.5, 0}, {1.5, 1.5, 2 * h}, 2e-2);
    }
    // guides and a path together are refused
    Sections secs, guides;
    secs.add(ring(1, 0)).add(ring(1, 2));
    guides.add(new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(1, 0, 2)));
    AcDbLine path(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 2));
    AcDbLoftOptions opts;
    AcDb3dSolid s;
    EXPECT_EQ(Acad::eInvalidInput, s.createLoftedSolid(secs.list, guides.list, &path, opts));
}

TEST(SolidLoft, EndNormalsAndDraftsBendTheSkin) {
    // circles of radius 1 at z = 0 and 2 at z = 4, alone, along a straight path or along a straight guide;
    // the volume below z = 0.5 shows how the skin leaves the first
    enum Way { kAlone, kPath, kGuide };
    for (Way way : {kAlone, kPath, kGuide}) {
        SCOPED_TRACE(way == kAlone ? "alone" : way == kPath ? "along a path" : "along a guide");
        auto low = [way](bool ruled, AcDbLoftOptions::NormalOption n, double draft, double& whole) {
            Sections secs, guides;
            secs.add(ring(1, 0)).add(ring(2, 4));
            if (way == kGuide) guides.add(new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(2, 0, 4)));
            AcDbLine path(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 4));
            AcDbLoftOptions opts;
            opts.setRuled(ruled);
            opts.setNormal(n);
            opts.setDraftStart(draft);
            opts.setDraftEnd(draft);
            opts.setDraftStartMag(3);
            opts.setDraftEndMag(3);
            AcDb3dSolid s;
            EXPECT_EQ(Acad::eOk, s.createLoftedSolid(secs.list, guides.list, way == kPath ? &path : nullptr, opts));
            whole = volumeOf(s);
            AcDb3dSolid* below = nullptr;
            EXPECT_EQ(Acad::eOk, s.getSlice(AcGePlane(AcGePoint3d(0, 0, 0.5), AcGeVector3d(0, 0, 1)), true, below));
            std::unique_ptr<AcDb3dSolid> keep(below);
            return below ? volumeOf(*below) : -1.0;
        };
        // the straight skin: pi times the integral of (1 + z/4)^2 up to 0.5
        const double straightLow = kPi * (0.5 + 0.0625 + 0.125 / 48);
        double whole = 0, w2 = 0;
        EXPECT_NEAR(straightLow, low(false, AcDbLoftOptions::kNoNormal, 0, whole), 1e-6);
        EXPECT_NEAR(frustum(4, kPi, 4 * kPi), whole, 1e-6 * whole);
        // square to the first circle: the skin rises straight before it widens
        EXPECT_LT(low(false, AcDbLoftOptions::kFirstNormal, 0, w2), straightLow - 1e-3);
        EXPECT_LT(low(false, AcDbLoftOptions::kEndsNormal, 0, w2), straightLow - 1e-3);
        // only the last one square: the skin changes too
        low(false, AcDbLoftOptions::kLastNormal, 0, w2);
        EXPECT_GT(std::fabs(w2 - whole), 1e-3);
        // drafts leaning out (45 degrees from the plane) widen it at once; steep ones (80) hold it in
        double out = low(false, AcDbLoftOptions::kUseDraftAngles, kPi / 4, w2);
        double steep = low(false, AcDbLoftOptions::kUseDraftAngles, 80 * kPi / 180, w2);
        EXPECT_GT(out, straightLow + 1e-3);
        EXPECT_LT(steep, out - 1e-3);
        // a ruled loft keeps straight rulings whatever the ends ask
        EXPECT_NEAR(straightLow, low(true, AcDbLoftOptions::kEndsNormal, 0, w2), 1e-6);
    }
}

namespace {
// A 3D polyline through the points, closed or open.
AcDb3dPolyline* run3d(std::initializer_list<AcGePoint3d> pts, bool closed = false) {
    AcDb3dPolyline* p = bent(pts);
    if (closed) p->makeClosed();
    return p;
}
// Guides through each point, bent out to twice its distance from the z axis at height h and back in at 2h.
void bentGuides(Sections& g, std::initializer_list<AcGePoint3d> feet, double h) {
    for (const AcGePoint3d& p : feet)
        g.add(bent({p, AcGePoint3d(2 * p.x, 2 * p.y, h), AcGePoint3d(p.x, p.y, 2 * h)}));
}
}  // namespace

TEST(SolidLoft, GuidesTakeOpenSectionsAndDifferingCornerCounts) {
    const double h = 2;
    const AcGePoint3d feet[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    struct Case {
        const char* name;
        std::function<void(Sections&, Sections&)> build;   // sections, guides
        bool ruled, surface;
        double want, tol;   // volume of the solid, or area of the surface
    };
    const Case table[] = {
        // the top square drawn with eight corners, starting halfway along a side and running the other
        // way: matched by the guides and arc length, the skin is two frustums of pyramids meeting at the bend
        {"square to a square of eight corners, bent guides", [&](Sections& s, Sections& g) {
             s.add(square(1, 0));
             s.add(run3d({{0, 1, 2 * h}, {-1, 1, 2 * h}, {-1, 0, 2 * h}, {-1, -1, 2 * h}, {0, -1, 2 * h}, {1, -1, 2 * h},
                          {1, 0, 2 * h}, {1, 1, 2 * h}}, true));
             bentGuides(g, {feet[0], feet[1], feet[2], feet[3]}, h);
         },
         true, false, 2 * frustum(h, 4, 16), 1e-6},
        // straight guides from a square of side 2 to one of side 4 with eight corners: one frustum, smooth or not
        {"square to a wider square of eight corners, straight guides", [&](Sections& s, Sections& g) {
             s.add(square(1, 0));
             s.add(run3d({{2, 0, h}, {2, 2, h}, {0, 2, h}, {-2, 2, h}, {-2, 0, h}, {-2, -2, h}, {0, -2, h}, {2, -2, h}}, true));
             for (const AcGePoint3d& p : feet) g.add(new AcDbLine(p, AcGePoint3d(2 * p.x, 2 * p.y, h)));
         },
         false, false, frustum(h, 4, 16), 1e-6},
        // an open U of three sides to the same U drawn with seven points, guides at its four corners bent
        // out: each side two trapezoids of parallel sides 2 and 4, slanted over sqrt(h^2 + 1)
        {"open U to a U of seven points, four bent guides", [&](Sections& s, Sections& g) {
             s.add(run3d({{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}));
             s.add(run3d({{-1, 1, 2 * h}, {-1, 0, 2 * h}, {-1, -1, 2 * h}, {0, -1, 2 * h}, {1, -1, 2 * h}, {1, 0, 2 * h},
                          {1, 1, 2 * h}}));
             bentGuides(g, {feet[3], feet[0], feet[1], feet[2]}, h);
         },
         true, true, 3 * 2 * 3 * std::sqrt(h * h + 1), 1e-6},
        // a line to a line of three points drawn the other way, two guides at the ends bent out: flat, two trapezoids
        {"line to a line of three points, two bent guides", [&](Sections& s, Sections& g) {
             s.add(new AcDbLine(AcGePoint3d(-1, 0, 0), AcGePoint3d(1, 0, 0)));
             s.add(run3d({{1, 0, 2 * h}, {0, 0, 2 * h}, {-1, 0, 2 * h}}));
             bentGuides(g, {AcGePoint3d(-1, 0, 0), AcGePoint3d(1, 0, 0)}, h);
         },
         true, true, 2 * 3 * h, 1e-6},
        // half circles sampled into chords: a half cylinder's side, pi r h, to within the chords
        {"half circles along straight guides", [&](Sections& s, Sections& g) {
             s.add(new AcDbArc(AcGePoint3d(0, 0, 0), 1, 0, kPi)).add(new AcDbArc(AcGePoint3d(0, 0, h), 1, 0, kPi));
             g.add(new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(1, 0, h)));
             g.add(new AcDbLine(AcGePoint3d(-1, 0, 0), AcGePoint3d(-1, 0, h)));
         },
         true, true, kPi * h, 1e-3},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Sections secs, guides;
        c.build(secs, guides);
        AcDbLoftOptions opts;
        opts.setRuled(c.ruled);
        if (c.surface) {
            AcDbLoftedSurface surf;
            ASSERT_EQ(Acad::eOk, surf.createLoftedSurface(secs.list, guides.list, nullptr, opts));
            double a = 0;
            ASSERT_EQ(Acad::eOk, surf.getArea(a));
            EXPECT_NEAR(c.want, a, c.tol * c.want);
        } else {
            AcDb3dSolid s;
            ASSERT_EQ(Acad::eOk, s.createLoftedSolid(secs.list, guides.list, nullptr, opts));
            EXPECT_NEAR(c.want, volumeOf(s), c.tol * c.want);
        }
    }
    // a triangle to a square along three straight guides: a solid between the two prisms' volumes
    {
        Sections secs, guides;
        secs.add(run3d({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, true)).add(square(1, h));
        guides.add(new AcDbLine(AcGePoint3d(-1, -1, 0), AcGePoint3d(-1, -1, h)));
        guides.add(new AcDbLine(AcGePoint3d(1, -1, 0), AcGePoint3d(1, -1, h)));
        guides.add(new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(0, 1, h)));
        AcDbLoftOptions opts;
        opts.setRuled(true);
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.createLoftedSolid(secs.list, guides.list, nullptr, opts));
        EXPECT_GT(volumeOf(s), 2 * h + 1e-3);
        EXPECT_LT(volumeOf(s), 4 * h - 1e-3);
        expectExtents(s, {-1, -1, 0}, {1, 1, h});
    }
    // refused, leaving the solid: open and closed sections together, guides that cross, a point section
    struct Bad {
        const char* name;
        std::function<void(Sections&, Sections&)> build;
    };
    const Bad bad[] = {
        {"open and closed", [&](Sections& s, Sections& g) {
             s.add(square(1, 0)).add(run3d({{-1, -1, h}, {1, -1, h}, {1, 1, h}}));
             g.add(new AcDbLine(AcGePoint3d(-1, -1, 0), AcGePoint3d(-1, -1, h)));
         }},
        {"crossing guides", [&](Sections& s, Sections& g) {
             s.add(square(1, 0)).add(square(1, h));
             g.add(new AcDbLine(AcGePoint3d(-1, -1, 0), AcGePoint3d(1, -1, h)));
             g.add(new AcDbLine(AcGePoint3d(1, -1, 0), AcGePoint3d(-1, -1, h)));
             g.add(new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(1, 1, h)));
         }},
        {"a point at the end", [&](Sections& s, Sections& g) {
             s.add(square(1, 0)).add(new AcDbPoint(AcGePoint3d(0, 0, h)));
             g.add(new AcDbLine(AcGePoint3d(-1, -1, 0), AcGePoint3d(0, 0, h)));
         }},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        Sections secs, guides;
        c.build(secs, guides);
        AcDb3dSolid s;
        ASSERT_EQ(Acad::eOk, s.createBox(1, 1, 1));
        AcDbLoftOptions opts;
        EXPECT_EQ(Acad::eInvalidInput, s.createLoftedSolid(secs.list, guides.list, nullptr, opts));
        EXPECT_NEAR(1, volumeOf(s), 1e-9);
    }
}
