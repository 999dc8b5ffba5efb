// Regions from curves and point containment (arcs taken exactly).
#include <cmath>
#include <memory>
#include "test_support.h"

namespace {
// Takes ownership of the curves and deletes them whether or not a region was made, so the region
// must not depend on them afterwards. The checks use EXPECT because ASSERT works only in functions
// returning void. The result is null when no region came out, so callers should test it before
// use.
std::unique_ptr<AcDbRegion> regionOf(std::vector<AcDbCurve*> curves) {
    AcDbVoidPtrArray in, out;
    for (AcDbCurve* c : curves) in.append(c);
    Acad::ErrorStatus es = AcDbRegion::createFromCurves(in, out);
    for (AcDbCurve* c : curves) delete c;
    EXPECT_EQ(Acad::eOk, es);
    EXPECT_EQ(1, out.length());
    return std::unique_ptr<AcDbRegion>(out.isEmpty() ? nullptr : static_cast<AcDbRegion*>(out[0]));
}
// A half disc of radius 10 over the x axis; the curves are given out of order and one reversed.
std::unique_ptr<AcDbRegion> halfDisc() {
    // Both curves start at (10,0) and end at (-10,0). A head-to-tail loop exists only if one of
    // them is walked backwards, which the region code has to work out itself.
    return regionOf({new AcDbArc(AcGePoint3d(), 10, 0, kPi), new AcDbLine(AcGePoint3d(10, 0, 0), AcGePoint3d(-10, 0, 0))});
}
}  // namespace

struct ContainCase { double x, y; AcGe::PointContainment want; };
class HalfDiscContainment : public ::testing::TestWithParam<ContainCase> {};
// Goes through the brep interface: the region is attached with set() first, and only then can a
// point be classified.
TEST_P(HalfDiscContainment, InsideBoundaryOutside) {
    std::unique_ptr<AcDbRegion> r = halfDisc();
    ASSERT_TRUE(r);
    AcBrBrep brep;
    ASSERT_EQ(AcBr::eOk, brep.set(*r));
    AcGe::PointContainment c;
    AcBrEntity* container = nullptr;
    ASSERT_EQ(AcBr::eOk, brep.getPointContainment(AcGePoint3d(GetParam().x, GetParam().y, 0), c, container));
    EXPECT_EQ(GetParam().want, c) << GetParam().x << "," << GetParam().y;
}
// The points at y = 9.999999 and 10.000001 lie a millionth to either side of the arc, which fixes
// how narrow the boundary band may be. On the diagonal, 7.07 is at distance 9.9985 from the centre
// and 7.08 at 10.0126, so they fall inside and outside the radius of 10. The points with y = 0
// test the straight edge, its end and its extension.
INSTANTIATE_TEST_SUITE_P(Table, HalfDiscContainment, ::testing::Values(
    ContainCase{0, 5, AcGe::kInside},
    ContainCase{0, 9.999999, AcGe::kInside},
    ContainCase{0, 10, AcGe::kOnBoundary},
    ContainCase{0, 10.000001, AcGe::kOutside},
    ContainCase{7.0710678118654755, 7.0710678118654755, AcGe::kOnBoundary},   // on the arc at 45 degrees
    ContainCase{7.07, 7.07, AcGe::kInside},
    ContainCase{7.08, 7.08, AcGe::kOutside},
    ContainCase{3, 0, AcGe::kOnBoundary},
    ContainCase{-10, 0, AcGe::kOnBoundary},
    ContainCase{0, -0.5, AcGe::kOutside},
    ContainCase{-9.99, 0.1, AcGe::kInside},
    ContainCase{20, 0, AcGe::kOutside}));

TEST(Region, AreasLoopsAndErrors) {
    std::unique_ptr<AcDbRegion> r = halfDisc();
    double a, p;
    ASSERT_EQ(Acad::eOk, r->getArea(a));
    // Half of pi * 100 for the area; the perimeter below is the diameter 20 plus the half
    // circumference 10 * pi.
    EXPECT_NEAR(50 * kPi, a, 1e-3);
    ASSERT_EQ(Acad::eOk, r->getPerimeter(p));
    EXPECT_NEAR(20 + 10 * kPi, p, 1e-9);
    // A single circle is a closed loop on its own. The point (2,2) tested below is 1.414 from the
    // centre (1,1), within the radius of 2.
    std::unique_ptr<AcDbRegion> c = regionOf({new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2)});
    ASSERT_EQ(Acad::eOk, c->getArea(a));
    EXPECT_NEAR(4 * kPi, a, 1e-12);
    EXPECT_EQ(AcGe::kInside, c->pointContainment(AcGePoint3d(2, 2, 0)));
    // open curves make no region
    AcDbLine l1(AcGePoint3d(), AcGePoint3d(1, 0, 0)), l2(AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 0));
    AcDbVoidPtrArray in, out;
    // The lines meet at (1,0,0), but the ends (0,0,0) and (1,1,0) stay apart, so there is no loop.
    // The lines live on the stack, so the call must leave their ownership alone, and on failure
    // the output has to stay empty.
    in.append(&l1);
    in.append(&l2);
    EXPECT_EQ(Acad::eInvalidInput, AcDbRegion::createFromCurves(in, out));
    EXPECT_TRUE(out.isEmpty());
    AcBrBrep empty;
    AcGe::PointContainment pc;
    AcBrEntity* ce = nullptr;
    // Two distinct errors: a query before set() reports an uninitialised object, while handing
    // set() a plain line reports that it does not apply.
    EXPECT_EQ(AcBr::eUninitialisedObject, empty.getPointContainment(AcGePoint3d(), pc, ce));
    EXPECT_EQ(AcBr::eNotApplicable, empty.set(l1));
}

TEST(Region, ExplodesIntoCurvesAndTransforms) {
    std::unique_ptr<AcDbRegion> r = halfDisc();
    ASSERT_EQ(Acad::eOk, r->transformBy(AcGeMatrix3d::translation(AcGeVector3d(100, 0, 0))));
    EXPECT_EQ(AcGe::kInside, r->pointContainment(AcGePoint3d(100, 5, 0)));
    // The plane's normal is the y axis, so y changes sign and the half disc now lies below the x
    // axis: (100,5) was inside and (100,-5) takes its place.
    ASSERT_EQ(Acad::eOk, r->transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis))));
    EXPECT_EQ(AcGe::kInside, r->pointContainment(AcGePoint3d(100, -5, 0)));
    EXPECT_EQ(AcGe::kOutside, r->pointContainment(AcGePoint3d(100, 5, 0)));
    AcDbVoidPtrArray parts;
    // Exploding leaves the region intact, as the extents are still read from it below. The pieces
    // are new, owned by the caller, and in the order the curves were given.
    ASSERT_EQ(Acad::eOk, r->explode(parts));
    ASSERT_EQ(2, parts.length());
    EXPECT_STREQ(L"AcDbArc", static_cast<AcDbEntity*>(parts[0])->isA()->name());
    EXPECT_STREQ(L"AcDbLine", static_cast<AcDbEntity*>(parts[1])->isA()->name());
    for (void* q : parts) delete static_cast<AcDbEntity*>(q);
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, r->getGeomExtents(ext));
    EXPECT_NEAR(-10, ext.minPoint().y, 1e-9);
}

TEST(RegionDxf, BoundaryComesBackAndEzdxfAudits) {
    TempDir dir;
    AcDbDatabase db(true, true);
    // The database becomes the owner once the region is added, so the smart pointer gives it up
    // here.
    AcDbRegion* r = halfDisc().release();
    r->setDatabaseDefaults(&db);
    addToModel(&db, r);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("r.dxf").c_str(), false));
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("r.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "print('TYPES', [e.dxftype() for e in doc.modelspace()])\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("TYPES ['REGION']")) << out;
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("r.dxf").c_str())) << back.lastError();
    auto ids = modelIds(&back);
    ASSERT_EQ(1u, ids.size());
    AcDbRegion* rr = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(rr, ids[0], AcDb::kForRead));
    // Two curves, the arc and the line, show that the boundary was stored as real curves and not
    // as a chain of short chords.
    EXPECT_EQ(2, rr->numCurves());
    EXPECT_EQ(AcGe::kOnBoundary, rr->pointContainment(AcGePoint3d(0, 10, 0)));
    rr->close();
}
