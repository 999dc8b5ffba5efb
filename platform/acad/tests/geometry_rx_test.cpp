// AcGe values and AcRx runtime classes.
#include "test_support.h"
#include <cmath>
#include <limits>

namespace {
// Checks the geometry values (matrices, vectors, planes, curves) against results worked out by
// hand, and then the runtime class system. The matrix table sends a point forward and back through
// each transform, and the curve tests evaluate arcs, splines and composites at chosen parameters.
// The class tests register two small classes derived from each other, then look them up, create
// and cast objects by name, and remove what they add. Some tests change process-wide state, the
// tolerance and the abort handler, and put it back before they end.
struct MatrixCase {
    const char* name;
    AcGeMatrix3d m;
    AcGePoint3d in, out;
};
class Matrices : public ::testing::TestWithParam<MatrixCase> {};
TEST_P(Matrices, MapPointsAndInvert) {
    const MatrixCase& c = GetParam();
    AcGePoint3d p = c.in;
    p.transformBy(c.m);
    // This check uses a newly built tolerance, while the calls without one follow the global
    // tolerance that another test changes for a while.
    EXPECT_TRUE(p.isEqualTo(c.out, AcGeTol())) << c.name << ": " << p.x << "," << p.y << "," << p.z;
    AcGePoint3d q = p;
    q.transformBy(c.m.inverse());
    EXPECT_TRUE(q.isEqualTo(c.in)) << c.name;
    EXPECT_TRUE((c.m * c.m.inverse()).isEqualTo(AcGeMatrix3d::kIdentity)) << c.name;
}
// Products apply the right factor first: (1, 1, 1) is scaled to (2, 2, 2) and then moved to (3, 2,
// 2). Turning (2, 1) about (1, 1) takes the offset (1, 0) to (0, 1), giving (1, 2). The mirror at
// x = 1 maps 3 to 2 * 1 - 3 = -1. In the worldToPlane cases the given normal becomes the Z axis,
// so (5, 0, 0) along X ends at (0, 0, 5).
INSTANTIATE_TEST_SUITE_P(
    Cases, Matrices,
    ::testing::Values(
        MatrixCase{"translation", AcGeMatrix3d::translation(AcGeVector3d(1, 2, 3)), AcGePoint3d(1, 1, 1), AcGePoint3d(2, 3, 4)},
        MatrixCase{"rotationAboutCentre", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis, AcGePoint3d(1, 1, 0)),
                   AcGePoint3d(2, 1, 0), AcGePoint3d(1, 2, 0)},
        MatrixCase{"rotationAboutX", AcGeMatrix3d::rotation(kPi, AcGeVector3d::kXAxis), AcGePoint3d(0, 1, 1), AcGePoint3d(0, -1, -1)},
        MatrixCase{"scalingAboutCentre", AcGeMatrix3d::scaling(2, AcGePoint3d(1, 1, 1)), AcGePoint3d(2, 2, 2), AcGePoint3d(3, 3, 3)},
        MatrixCase{"nonUniformScaling", AcGeMatrix3d::scaling(AcGeScale3d(2, 3, 4)), AcGePoint3d(1, 1, 1), AcGePoint3d(2, 3, 4)},
        MatrixCase{"mirrorPlane", AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(1, 0, 0), AcGeVector3d::kXAxis)),
                   AcGePoint3d(3, 5, 0), AcGePoint3d(-1, 5, 0)},
        MatrixCase{"mirrorLine", AcGeMatrix3d::mirroring(AcGeLine3d(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 1, 0))),
                   AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0)},
        MatrixCase{"worldToPlaneZ", AcGeMatrix3d::worldToPlane(AcGeVector3d::kZAxis), AcGePoint3d(1, 2, 3), AcGePoint3d(1, 2, 3)},
        MatrixCase{"worldToPlaneX", AcGeMatrix3d::worldToPlane(AcGeVector3d::kXAxis), AcGePoint3d(5, 0, 0), AcGePoint3d(0, 0, 5)},
        MatrixCase{"product", AcGeMatrix3d::translation(AcGeVector3d(1, 0, 0)) * AcGeMatrix3d::scaling(2),
                   AcGePoint3d(1, 1, 1), AcGePoint3d(3, 2, 2)}),
    [](const ::testing::TestParamInfo<MatrixCase>& i) { return std::string(i.param.name); });

TEST(Geometry, VectorsAndEntries) {
    AcGeVector3d x = AcGeVector3d::kXAxis, y = AcGeVector3d::kYAxis;
    EXPECT_EQ(AcGeVector3d::kZAxis, x.crossProduct(y));
    EXPECT_NEAR(kPi / 2, x.angleTo(y), 1e-12);
    // With a reference axis the angle runs counterclockwise about it, so from Y to X is three
    // quarters of a turn; without one, as above, it is the smaller angle.
    EXPECT_NEAR(3 * kPi / 2, y.angleTo(x, AcGeVector3d::kZAxis), 1e-12);
    EXPECT_TRUE(x.isPerpendicularTo(y));
    // Opposite directions count as parallel, and the lengths do not matter.
    EXPECT_TRUE(AcGeVector3d(2, 0, 0).isParallelTo(AcGeVector3d(-1, 0, 0)));
    AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(7, 8, 9));
    // The translation sits in the last column, indexed row first.
    EXPECT_EQ(7, m.entry[0][3]);
    EXPECT_EQ(9, m(2, 3));
    EXPECT_EQ(AcGeVector3d(7, 8, 9), m.translation());
    // The determinant is the volume factor, 2 * 2 * 2 = 8.
    EXPECT_DOUBLE_EQ(8, AcGeMatrix3d::scaling(2).det());
    // This tolerance is shared by the whole process, so it has to be set back. The checks are
    // EXPECTs, which carry on after a failure, so the reset is reached either way.
    AcGeContext::gTol.setEqualPoint(0.5);
    EXPECT_TRUE(AcGePoint3d(0, 0, 0).isEqualTo(AcGePoint3d(0.4, 0, 0)));
    AcGeContext::gTol.setEqualPoint(1e-10);
    EXPECT_FALSE(AcGePoint3d(0, 0, 0).isEqualTo(AcGePoint3d(0.4, 0, 0)));
    AcGePlane pl(AcGePoint3d(0, 0, 5), AcGeVector3d::kZAxis);
    double a, b, c, d;
    pl.getCoefficients(a, b, c, d);
    // The plane z = 5 written as ax + by + cz + d = 0 with normal (0, 0, 1) gives d = -5.
    EXPECT_DOUBLE_EQ(-5, d);
    EXPECT_DOUBLE_EQ(3, pl.distanceTo(AcGePoint3d(1, 1, 8)));
}

TEST(Geometry, Curves) {
    AcGeCircArc3d arc(AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0), AcGePoint3d(-1, 0, 0));
    EXPECT_TRUE(arc.center().isEqualTo(AcGePoint3d(0, 0, 0), AcGeTol()));
    EXPECT_NEAR(1, arc.radius(), 1e-12);
    // Three points on the unit circle from (1, 0) over (0, 1) to (-1, 0) make a half circle, so
    // the sweep is pi.
    EXPECT_NEAR(kPi, arc.endAng() - arc.startAng(), 1e-12);
    EXPECT_TRUE(arc.endPoint().isEqualTo(AcGePoint3d(-1, 0, 0)));
    AcGeLineSeg3d seg(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0));
    EXPECT_DOUBLE_EQ(5, seg.length());
    AcGePoint3dArray fit;
    fit.append(AcGePoint3d(0, 0, 0));
    fit.append(AcGePoint3d(1, 1, 0));
    fit.append(AcGePoint3d(2, 0, 0));
    fit.append(AcGePoint3d(3, 1, 0));
    AcGeNurbCurve3d spline(fit);
    EXPECT_EQ(4, spline.numFitPoints());
    double s, e;
    spline.getInterval(s, e);
    EXPECT_TRUE(spline.evalPoint(s).isEqualTo(fit[0]));
    EXPECT_TRUE(spline.evalPoint(e).isEqualTo(fit[3]));
    // The count rule for any NURBS curve: knots = control points + degree + 1.
    EXPECT_EQ(spline.numControlPoints() + spline.degree() + 1, spline.numKnots());
    // A quarter circle as a rational quadratic.
    double w = std::sqrt(0.5);
    double knots[] = {0, 0, 0, 1, 1, 1};
    AcGePoint3dArray ctrl;
    ctrl.append(AcGePoint3d(1, 0, 0));
    ctrl.append(AcGePoint3d(1, 1, 0));
    ctrl.append(AcGePoint3d(0, 1, 0));
    AcGeDoubleArray weights;
    weights.append(1);
    weights.append(w);
    weights.append(1);
    AcGeNurbCurve3d quarter(2, AcGeKnotVector(6, knots), ctrl, weights);
    EXPECT_TRUE(quarter.isRational());
    // At 0.5 both coordinates are (0.25 + 0.5w) / (0.5 + 0.5w) = 0.7071, which lies on the unit
    // circle. With equal weights they would be 0.75 and the length about 1.06.
    EXPECT_NEAR(1, quarter.evalPoint(0.5).asVector().length(), 1e-12);
    AcArray<AcGeCurve3d*> parts;
    parts.append(new AcGeLineSeg3d(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    parts.append(new AcGeLineSeg3d(AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 0)));
    AcGeCompositeCurve3d comp(parts);
    // The pieces are deleted before the composite is evaluated, so the composite must hold its own
    // copies.
    for (auto* p : parts) delete p;
    // Each segment takes up one unit of the parameter, so 1.5 is the middle of the second one,
    // from (1, 0) to (1, 1).
    EXPECT_TRUE(comp.evalPoint(1.5).isEqualTo(AcGePoint3d(1, 0.5, 0)));
    comp.transformBy(AcGeMatrix3d::translation(AcGeVector3d(0, 0, 1)));
    EXPECT_TRUE(comp.evalPoint(2).isEqualTo(AcGePoint3d(1, 1, 1)));
    AcGeCircArc2d edge(AcGePoint2d(0, 0), 2, 0, kPi / 2);
    EXPECT_TRUE(edge.endPoint().isEqualTo(AcGePoint2d(0, 2)));
}

// Parameters outside the curves, far off or not numbers at all, give an
// answer without converting them to an index that cannot hold them.
TEST(Geometry, CompositeCurveParametersOutOfRange) {
    AcArray<AcGeCurve3d*> parts;
    parts.append(new AcGeLineSeg3d(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    parts.append(new AcGeLineSeg3d(AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 0)));
    AcGeCompositeCurve3d comp(parts);
    for (auto* p : parts) delete p;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double t; bool onFirst; };
    // The values cover a little outside, beyond the range of a 32-bit integer (3e9), and far
    // beyond any integer type (1e300), on both sides.
    for (Case c : {Case{-1e300, true}, Case{-2.5, true}, Case{1e300, false}, Case{3e9, false}, Case{-3e9, true}}) {
        // Only the coordinate that stays fixed is compared: the first segment's line has y = 0 and
        // the last one's has x = 1.
        AcGePoint3d p = comp.evalPoint(c.t);
        // Beyond the ends the end curves carry on along their own lines.
        if (c.onFirst) EXPECT_EQ(0, p.y) << c.t;
        else EXPECT_EQ(1, p.x) << c.t;
    }
    // Infinite parameters run off along the end curves' directions.
    EXPECT_EQ(-inf, comp.evalPoint(-inf).x);
    EXPECT_EQ(inf, comp.evalPoint(inf).y);
    // NaN compares false with everything, so range checks alone do not catch it; it has to come
    // out as NaN in all three coordinates.
    AcGePoint3d n = comp.evalPoint(std::nan(""));
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
    EXPECT_TRUE(comp.evalPoint(0).isEqualTo(AcGePoint3d(0, 0, 0)));
    EXPECT_TRUE(comp.evalPoint(2).isEqualTo(AcGePoint3d(1, 1, 0)));
    AcGeCompositeCurve3d empty;
    // With no pieces the answer is the origin, even for NaN.
    EXPECT_TRUE(empty.evalPoint(std::nan("")).isEqualTo(AcGePoint3d()));
}

// ---- runtime classes
class ZkRxBase : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(ZkRxBase);
};
// Defines the members declared in the class, among them rxInit and desc, and ties the class to its
// parent and its DXF name.
ACRX_DXF_DEFINE_MEMBERS(ZkRxBase, AcDbObject, AcDb::kDHL_CURRENT, 0, 0, ZKRXBASE, ZkTests)
class ZkRxDerived : public ZkRxBase {
public:
    ACRX_DECLARE_MEMBERS(ZkRxDerived);
};
ACRX_DXF_DEFINE_MEMBERS(ZkRxDerived, ZkRxBase, AcDb::kDHL_CURRENT, 0, 0, ZKRXDERIVED, ZkTests)

std::wstring g_abort;
// Throwing lets the test regain control from an abort. The message is copied into the exception,
// so it does not depend on the caller's buffer.
void throwingAbort(const ACHAR* msg) { throw std::wstring(msg); }

TEST(RuntimeClasses, RegistryCastsAndCreationByName) {
    // The parent is registered before the derived class, and the hierarchy is built once both are
    // known.
    ZkRxBase::rxInit();
    ZkRxDerived::rxInit();
    ZkRxDerived::rxInit();   // a second time does nothing
    acrxBuildClassHierarchy();
    AcRxDictionary* classes = AcRxDictionary::cast(acrxSysRegistry()->at(ACRX_CLASS_DICTIONARY));
    ASSERT_NE(nullptr, classes);
    EXPECT_EQ(ZkRxDerived::desc(), classes->at(L"ZkRxDerived"));
    EXPECT_EQ(ZkRxBase::desc(), ZkRxDerived::desc()->myParent());
    EXPECT_EQ(std::wstring(L"ZKRXDERIVED"), ZkRxDerived::desc()->dxfName());
    AcRxObject* made = acrxCreateObject(L"ZkRxDerived");
    ASSERT_NE(nullptr, made);
    // isA gives the class of the object itself even through a base pointer, while isKindOf also
    // accepts its ancestors.
    EXPECT_EQ(ZkRxDerived::desc(), made->isA());
    EXPECT_TRUE(made->isKindOf(AcDbObject::desc()));
    EXPECT_NE(nullptr, ZkRxBase::cast(made));
    // A cast to a class outside the object's ancestry gives null and leaves the object alone.
    EXPECT_EQ(nullptr, AcDbEntity::cast(made));
    delete made;
    AcDbLine line;
    EXPECT_TRUE(line.isKindOf(AcDbCurve::desc()));
    EXPECT_EQ(AcDbLine::desc(), acrxClassDictionary->at(L"AcDbLine"));
    AcDbObject* lineCopy = AcDbObject::cast(AcDbLine::desc()->create());
    ASSERT_NE(nullptr, AcDbLine::cast(lineCopy));
    delete lineCopy;
}

TEST(RuntimeClasses, ClassMismatchAbortsAndServicesAreKept) {
    AcRxAbortHandler old = acrxSetAbortHandler(throwingAbort);
    ZkRxBase::rxInit();
    try {
        // The name is already registered under AcDbObject, so asking for another parent is a
        // mismatch. The call must not return, or the next line records a failure.
        newAcRxClass(L"ZkRxBase", L"AcDbEntity");
        ADD_FAILURE() << "no abort";
    } catch (const std::wstring& m) {
        EXPECT_EQ(std::wstring(L"Class mismatch"), m);
    }
    // Name and parent agree this time, so the existing descriptor comes back instead of a second
    // class.
    EXPECT_EQ(ZkRxBase::desc(), newAcRxClass(L"ZkRxBase", L"AcDbObject"));
    acrxSetAbortHandler(old);
    AcRxDictionary* services = acrxServiceDictionary;
    auto* svc = new AcRxService;
    // atPut returns the entry that it replaces, so null means the key was free.
    EXPECT_EQ(nullptr, services->atPut(L"ZkTest_DBXSERVICE", svc));
    EXPECT_TRUE(services->has(L"ZkTest_DBXSERVICE"));
    // remove hands the object back to the caller, who then has to delete it.
    delete services->remove(L"ZkTest_DBXSERVICE");
    EXPECT_FALSE(services->has(L"ZkTest_DBXSERVICE"));
}

TEST(RuntimeClasses, DeletedClassIsGoneFromTheRegistry) {
    AcRxClass* c = newAcRxClass(L"ZkTempClass", L"AcDbObject", 0, nullptr, L"ZKTEMP", L"tests");
    ASSERT_NE(nullptr, c);
    // The DXF name is a key of its own, separate from the class name used in the dictionary.
    EXPECT_EQ(c, acrxFindClassByDxfName(L"ZKTEMP"));
    // The descriptor must not be used after this, so the checks below go by name.
    deleteAcRxClass(c);
    EXPECT_EQ(nullptr, acrxClassDictionary->at(L"ZkTempClass"));
    EXPECT_EQ(nullptr, acrxCreateObject(L"ZkTempClass"));
}

}  // namespace
