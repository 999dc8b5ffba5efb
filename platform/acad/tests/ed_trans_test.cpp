// Coordinate conversions: world, current UCS, display and entity systems.
#include <cmath>
#include "test_support.h"

namespace {
// Names a coordinate system by number for acedTrans: 0 is the world, 1 the current UCS and 2 the
// display.
resbuf code(int c) {
    resbuf r{};
    r.restype = RTSHORT;
    r.resval.rint = (short)c;
    return r;
}
// A 3D point passed as a system is read as an extrusion direction and stands for the entity system
// that belongs to it.
resbuf extrusion(double x, double y, double z) {
    resbuf r{};
    r.restype = RT3DPOINT;
    r.resval.rpoint[0] = x, r.resval.rpoint[1] = y, r.resval.rpoint[2] = z;
    return r;
}

class Trans : public ::testing::Test {
protected:
    void SetUp() override {
        db = new AcDbDatabase(true, true);
        acDocManager->addDocument(db, L"trans.dwg");
        acDocManager->lockDocument(curDoc());
    }
    void TearDown() override {
        acDocManager->unlockDocument(curDoc());
        acDocManager->closeAll();
    }
    void setUcs(const AcGePoint3d& o, const AcGeVector3d& x, const AcGeVector3d& y) {
        AcGeMatrix3d m;
        // The z axis is computed from x and y, so the frame is right-handed. The caller must pass
        // unit axes at right angles, or acedSetCurrentUCS refuses the matrix.
        m.setCoordSystem(o, x, y, x.crossProduct(y));
        ASSERT_EQ(acedSetCurrentUCS(m), Acad::eOk);
    }
    AcDbDatabase* db = nullptr;
};

void expectPoint(const ads_point p, double x, double y, double z) {
    EXPECT_NEAR(p[0], x, 1e-9);
    EXPECT_NEAR(p[1], y, 1e-9);
    EXPECT_NEAR(p[2], z, 1e-9);
}
}  // namespace

TEST_F(Trans, WorldAndUserSystems) {
    resbuf wcs = code(0), ucs = code(1), dcs = code(2);
    const double s = std::sqrt(0.5);
    struct Case {
        const char* name;
        AcGePoint3d origin;
        AcGeVector3d x, y;
        double in[3];
        // Non-zero makes the input a displacement: the axes still turn it, but the origin isn't
        // added. With the origin at (100, 0, 0), (1, 2, 3) stays as it is instead of becoming
        // (101, 2, 3).
        int disp;
        double out[3];   // UCS to WCS
    } cases[] = {
        {"world", AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, {1, 2, 3}, 0, {1, 2, 3}},
        {"moved origin as a point", AcGePoint3d(100, 0, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, {1, 2, 3}, 0, {101, 2, 3}},
        {"moved origin as a displacement", AcGePoint3d(100, 0, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, {1, 2, 3}, 1, {1, 2, 3}},
        {"quarter turn", AcGePoint3d(10, 5, 0), AcGeVector3d::kYAxis, -AcGeVector3d::kXAxis, {1, 0, 0}, 0, {10, 6, 0}},
        {"eighth turn", AcGePoint3d(0, 0, 0), AcGeVector3d(s, s, 0), AcGeVector3d(-s, s, 0), {1, 1, 0}, 0, {0, 2 * s, 0}},
        {"standing UCS", AcGePoint3d(0, 0, 1), AcGeVector3d::kXAxis, AcGeVector3d::kZAxis, {1, 2, 3}, 0, {1, -3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row replaces the current UCS. The last one, the standing UCS, stays in force for
        // the variable checks after the loop, so a row added at the end changes what they must
        // expect. Its z axis is x cross y = (0, -1, 0), so (1, 2, 3) becomes (1, -3, 2) plus the
        // origin (0, 0, 1), which is (1, -3, 3).
        setUcs(c.origin, c.x, c.y);
        ads_point w, back;
        ASSERT_EQ(acedTrans(c.in, &ucs, &wcs, c.disp, w), RTNORM);
        expectPoint(w, c.out[0], c.out[1], c.out[2]);
        ASSERT_EQ(acedTrans(w, &wcs, &ucs, c.disp, back), RTNORM);
        expectPoint(back, c.in[0], c.in[1], c.in[2]);
        // The plan view of the world: display coordinates are world ones.
        ads_point d;
        ASSERT_EQ(acedTrans(c.in, &ucs, &dcs, c.disp, d), RTNORM);
        expectPoint(d, c.out[0], c.out[1], c.out[2]);
        AcGeMatrix3d got;
        ASSERT_EQ(acedGetCurrentUCS(got), Acad::eOk);
        // Multiplying a point by the matrix always adds the origin, so the displacement row can't
        // match and is let through by c.disp.
        EXPECT_TRUE((got * AcGePoint3d(c.in[0], c.in[1], c.in[2])).isEqualTo(AcGePoint3d(c.out[0], c.out[1], c.out[2])) || c.disp);
    }
    // The UCS variables follow.
    resbuf r{};
    ASSERT_EQ(acedGetVar(L"UCSORG", &r), RTNORM);
    expectPoint(r.resval.rpoint, 0, 0, 1);
    ASSERT_EQ(acedGetVar(L"UCSYDIR", &r), RTNORM);
    expectPoint(r.resval.rpoint, 0, 0, 1);
    ASSERT_EQ(acedGetVar(L"WORLDUCS", &r), RTNORM);
    EXPECT_EQ(r.resval.rint, 0);
    // The identity matrix is the world system, and WORLDUCS turns to 1 with it.
    ASSERT_EQ(acedSetCurrentUCS(AcGeMatrix3d()), Acad::eOk);
    ASSERT_EQ(acedGetVar(L"WORLDUCS", &r), RTNORM);
    EXPECT_EQ(r.resval.rint, 1);
}

TEST_F(Trans, EntityAndExtrusionSystems) {
    // A circle seen from below: its ECS x axis is the world's -x (arbitrary-axis rule).
    auto* c = new AcDbCircle(AcGePoint3d(3, 4, -2), AcGeVector3d(0, 0, -1), 1);
    AcDbObjectId id = addToModel(db, c);
    resbuf ent{};
    ent.restype = RTENAME;
    acdbGetAdsName(ent.resval.rlname, id);
    // The same direction as the circle's normal, so naming the system by entity or by vector must
    // give equal results.
    resbuf ext = extrusion(0, 0, -1), wcs = code(0);
    ads_point in = {1, 2, 3}, a, b;
    ASSERT_EQ(acedTrans(in, &ent, &wcs, 0, a), RTNORM);
    // For the normal (0, 0, -1) the axes are (-1, 0, 0), (0, 1, 0) and (0, 0, -1), which turns (1,
    // 2, 3) into (-1, 2, -3).
    expectPoint(a, -1, 2, -3);
    ASSERT_EQ(acedTrans(in, &ext, &wcs, 0, b), RTNORM);
    expectPoint(b, -1, 2, -3);
    // The circle's centre in its own system, and back.
    ads_point centre = {3, 4, -2}, ecs, w;
    ASSERT_EQ(acedTrans(centre, &wcs, &ent, 0, ecs), RTNORM);
    expectPoint(ecs, -3, 4, 2);
    ASSERT_EQ(acedTrans(ecs, &ent, &wcs, 0, w), RTNORM);
    expectPoint(w, 3, 4, -2);
}

TEST_F(Trans, Refusals) {
    // 7 names no system, and a zero vector has no direction to build axes from.
    resbuf wcs = code(0), bad = code(7), zero = extrusion(0, 0, 0), str{};
    str.restype = RTSTR;
    // Its type says entity but its name is all zeros, so there is no entity to take a system from.
    resbuf dead{};
    dead.restype = RTENAME;
    // The 9s are a marker: one check after all the calls shows that none of them wrote to the
    // output before failing.
    ads_point in = {1, 2, 3}, out = {9, 9, 9}, nan = {NAN, 0, 0};
    EXPECT_EQ(acedTrans(in, &bad, &wcs, 0, out), RTERROR);
    EXPECT_EQ(acedTrans(in, &wcs, &zero, 0, out), RTERROR);
    EXPECT_EQ(acedTrans(in, &str, &wcs, 0, out), RTERROR);
    EXPECT_EQ(acedTrans(in, &dead, &wcs, 0, out), RTERROR);
    EXPECT_EQ(acedTrans(in, nullptr, &wcs, 0, out), RTERROR);
    EXPECT_EQ(acedTrans(nan, &wcs, &wcs, 0, out), RTERROR);
    expectPoint(out, 9, 9, 9);   // untouched
    // A UCS is a rigid frame: scaled or skewed matrices are refused.
    EXPECT_EQ(acedSetCurrentUCS(AcGeMatrix3d::scaling(2)), Acad::eInvalidInput);
    // The axes here are all of unit length, but x and y are 45 degrees apart. The scaled matrix is
    // the opposite case, with right angles and axes of length 2, so both properties have to be
    // checked.
    AcGeMatrix3d skew;
    skew.setCoordSystem(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d(1, 1, 0).normal(), AcGeVector3d::kZAxis);
    EXPECT_EQ(acedSetCurrentUCS(skew), Acad::eInvalidInput);
    AcGeMatrix3d got;
    ASSERT_EQ(acedGetCurrentUCS(got), Acad::eOk);
    // The refused matrices leave the UCS as it was, still the world's in this new drawing.
    EXPECT_TRUE(got.isEqualTo(AcGeMatrix3d()));
}
