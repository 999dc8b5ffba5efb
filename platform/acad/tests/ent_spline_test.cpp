// Splines: NURBS data, fit data, parameters over the knot range, transforms, files.
#include <cmath>
#include "test_support.h"

namespace {
// Builds cubic and fitted splines and checks their parameters, length, extents, refusal of bad
// knots, mirroring and DXF round trips. One Bezier-shaped curve with knots from 0 to 2 serves both
// the in-memory checks and the file test, so its midpoint (5, 7.5) at parameter 1 is the value to
// look for in both. The file test depends on its order: it saves a drawing, lets a Python script
// read that and write a second one, then loads both.
AcDbSpline bezier() {
    AcGePoint3dArray c;
    c.append(AcGePoint3d(0, 0, 0));
    c.append(AcGePoint3d(0, 10, 0));
    c.append(AcGePoint3d(10, 10, 0));
    c.append(AcGePoint3d(10, 0, 0));
    AcGeDoubleArray k;
    // Degree 3 with four control points needs 4 + 3 + 1 = 8 knots. Repeating each end value four
    // times makes the curve start and end on its outer control points.
    for (double v : {0.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0, 2.0}) k.append(v);
    return AcDbSpline(3, false, false, false, c, k, AcGeDoubleArray());
}
}  // namespace

TEST(Spline, NurbsDataAndKnotRangeParameters) {
    AcDbSpline s = bezier();
    double a, b;
    ASSERT_EQ(Acad::eOk, s.getStartParam(a));
    ASSERT_EQ(Acad::eOk, s.getEndParam(b));
    EXPECT_EQ(0, a);
    EXPECT_EQ(2, b);
    AcGePoint3d p;
    // Parameter 1 is halfway through the knot range, so the Bezier weights are 1, 3, 3, 1 over 8:
    // x = (30 + 10) / 8 = 5 and y = (30 + 30) / 8 = 7.5.
    ASSERT_EQ(Acad::eOk, s.getPointAtParam(1, p));
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(5, 7.5, 0)));
    EXPECT_EQ(Acad::eInvalidInput, s.getPointAtParam(3, p));
    double t;
    ASSERT_EQ(Acad::eOk, s.getParamAtPoint(AcGePoint3d(5, 7.5, 0), t));
    EXPECT_NEAR(1, t, 1e-7);
    double len;
    ASSERT_EQ(Acad::eOk, s.getDistAtParam(2, len));
    EXPECT_NEAR(20, len, 1e-6);   // measured independently by fine chords
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, s.getGeomExtents(ext));
    // The top of the curve is 7.5 while the control points reach 10, so the extents have to come
    // from the curve itself and not from its control polygon.
    EXPECT_NEAR(7.5, ext.maxPoint().y, 1e-6);
    EXPECT_TRUE(s.isPlanar());
    EXPECT_FALSE(s.hasFitData());
    AcDbVoidPtrArray parts;
    EXPECT_EQ(Acad::eNotApplicable, s.explode(parts));
    // bad data is refused and changes nothing
    AcGePoint3dArray c;
    c.append(AcGePoint3d());
    c.append(AcGePoint3d(1, 0, 0));
    AcGeDoubleArray k;
    // The count is right for degree 1 with two control points (2 + 1 + 1 = 4); only the step down
    // from 1.0 to 0.5 makes this list invalid.
    for (double v : {0.0, 1.0, 0.5, 1.0}) k.append(v);
    EXPECT_EQ(Acad::eInvalidInput, s.setNurbsData(1, false, false, false, c, k, AcGeDoubleArray()));
    EXPECT_EQ(4, s.numControlPoints());
    ASSERT_EQ(Acad::eOk, s.transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis))));
    ASSERT_EQ(Acad::eOk, s.getPointAtParam(1, p));
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(-5, 7.5, 0)));
}

TEST(Spline, FitDataPassesThroughThePoints) {
    AcGePoint3dArray fit;
    fit.append(AcGePoint3d(0, 0, 0));
    fit.append(AcGePoint3d(5, 5, 0));
    fit.append(AcGePoint3d(10, 0, 0));
    fit.append(AcGePoint3d(15, 5, 0));
    AcDbSpline s(fit);
    EXPECT_TRUE(s.hasFitData());
    EXPECT_EQ(4, s.numFitPoints());
    for (const auto& q : fit) {
        double t;
        // The lookup succeeds only for a point on the curve, so this shows that the curve passes
        // through each fit point.
        EXPECT_EQ(Acad::eOk, s.getParamAtPoint(q, t)) << q.x;
    }
    AcGePoint3d e;
    ASSERT_EQ(Acad::eOk, s.getEndPoint(e));
    EXPECT_TRUE(e.isEqualTo(AcGePoint3d(15, 5, 0)));
    ASSERT_EQ(Acad::eOk, s.purgeFitData());
    EXPECT_FALSE(s.hasFitData());
}

TEST(SplineDxf, RoundTripEzdxfAuditAndItsSplines) {
    TempDir dir;
    AcDbDatabase db(true, true);
    auto* s = new AcDbSpline(bezier());
    s->setDatabaseDefaults(&db);
    addToModel(&db, s);
    AcGePoint3dArray fit;
    fit.append(AcGePoint3d(0, 0, 0));
    fit.append(AcGePoint3d(5, 5, 1));
    fit.append(AcGePoint3d(10, 0, 2));
    auto* f = new AcDbSpline(fit);
    f->setDatabaseDefaults(&db);
    addToModel(&db, f);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("s.dxf").c_str(), false));
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("s.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "for e in doc.modelspace(): print('SPLINE', e.dxf.degree, len(e.control_points), len(e.fit_points))\n"
                           "d = ezdxf.new('R2010')\nd.modelspace().add_rational_spline([(0,0),(1,2),(3,2),(4,0)], [1, 2, 2, 1], degree=3)\n"
                           "d.saveas('" + dir.file("e.dxf") + "')\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("SPLINE 3 4 0")) << out;
    // The search starts one character past the first match, so it finds the fitted spline's line
    // and not the same one again.
    size_t second = out.find("SPLINE 3 ", out.find("SPLINE 3 4 0") + 1);
    ASSERT_NE(std::string::npos, second) << out;
    // The fit point count is the last number on the line, so the three characters ending at the
    // newline are compared.
    EXPECT_EQ(" 3\n", out.substr(out.find('\n', second) - 2, 3)) << out;   // three fit points
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("s.dxf").c_str())) << back.lastError();
    auto ids = modelIds(&back);
    ASSERT_EQ(2u, ids.size());
    AcDbSpline* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, ids[0], AcDb::kForRead));
    AcGePoint3d p;
    ASSERT_EQ(Acad::eOk, r->getPointAtParam(1, p));
    // This also pins the knot range: had the file rescaled it to 0..1, parameter 1 would be the
    // end point (10, 0, 0).
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(5, 7.5, 0)));
    r->close();
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, ids[1], AcDb::kForRead));
    EXPECT_EQ(3, r->numFitPoints());
    r->close();
    AcDbDatabase other(false, true);
    ASSERT_EQ(Acad::eOk, other.readDwgFile(dir.wfile("e.dxf").c_str())) << other.lastError();
    ids = modelIds(&other);
    ASSERT_EQ(1u, ids.size());
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, ids[0], AcDb::kForRead));
    EXPECT_TRUE(r->isRational());
    double w;
    r->getWeightAt(1, w);
    // Index 1 is the second entry of the weights 1, 2, 2, 1 that the script gave to the rational
    // spline.
    EXPECT_EQ(2, w);
    r->close();
}
