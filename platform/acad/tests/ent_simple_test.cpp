// Points, 2D solids and the opaque 3D solids: transforms, extents, explode refusal, files.
#include <cmath>
#include <memory>
#include "test_support.h"

namespace {
}

TEST(SimpleEntities, PointsAndSolidsTransformAndMeasure) {
    AcDbPoint p(AcGePoint3d(1, 2, 3));
    // A quarter turn counterclockwise maps (x, y) to (-y, x), so (1,2,3) becomes (-2,1,3) with z
    // unchanged.
    ASSERT_EQ(Acad::eOk, p.transformBy(AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis)));
    EXPECT_TRUE(p.position().isEqualTo(AcGePoint3d(-2, 1, 3)));
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, p.getGeomExtents(ext));
    EXPECT_TRUE(ext.minPoint().isEqualTo(ext.maxPoint()));
    // Corners run in zigzag order: the third lies above the first and the fourth above the second.
    // These four describe a plain 4 by 2 rectangle, and going round the outline instead would give
    // a bow tie.
    AcDbSolid s(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0), AcGePoint3d(0, 2, 0), AcGePoint3d(4, 2, 0));
    ASSERT_EQ(Acad::eOk, s.transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis))));
    ASSERT_EQ(Acad::eOk, s.getGeomExtents(ext));
    EXPECT_NEAR(-4, ext.minPoint().x, kTol);
    EXPECT_NEAR(2, ext.maxPoint().y, kTol);
    AcGePoint3d c;
    // Valid corner indices are 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(Acad::eInvalidIndex, s.getPointAt(4, c));
    // A solid made from three points still has four corners; the fourth repeats the third.
    AcDbSolid tri(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0));
    ASSERT_EQ(Acad::eOk, tri.getPointAt(3, c));
    EXPECT_TRUE(c.isEqualTo(AcGePoint3d(0, 1, 0)));
    // simple entities refuse to explode; callers rely on it
    AcDbVoidPtrArray parts;
    AcDb3dSolid solid;
    AcDbBody body;
    // The refusal has to hold for default-constructed solids and bodies as well, and it must leave
    // the output array untouched.
    const AcDbEntity* all[] = {&p, &s, &solid, &body};
    for (const AcDbEntity* e : all) EXPECT_EQ(Acad::eNotApplicable, e->explode(parts)) << e->isA()->name();
    EXPECT_TRUE(parts.isEmpty());
    EXPECT_STREQ(L"AcDb3dSolid", solid.isA()->name());
    EXPECT_FALSE(body.isKindOf(AcDb3dSolid::desc()));   // a body is never taken for a solid
}

TEST(SimpleEntitiesDxf, RoundTripAndEzdxfAudit) {
    TempDir dir;
    AcDbDatabase db(true, true);
    auto* p = new AcDbPoint(AcGePoint3d(1, 2, 3));
    p->setDatabaseDefaults(&db);
    addToModel(&db, p);
    auto* s = new AcDbSolid(AcGePoint3d(0, 0, 1), AcGePoint3d(4, 0, 1), AcGePoint3d(0, 2, 1), AcGePoint3d(4, 2, 1));
    s->setDatabaseDefaults(&db);
    addToModel(&db, s);
    auto* tilted = new AcDbSolid(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 1));
    tilted->setDatabaseDefaults(&db);
    // The normal has to fit the corners, because a SOLID is stored in the coordinates of its own
    // plane. (0,-1,1) is perpendicular to both edges (1,0,0) and (0,1,1).
    tilted->setNormal(AcGeVector3d(0, -1, 1));
    addToModel(&db, tilted);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("s.dxf").c_str(), false));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("s.dxf").c_str())) << back.lastError();
    auto ids = modelIds(&back);
    ASSERT_EQ(3u, ids.size());
    AcDbPoint* rp = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(rp, ids[0], AcDb::kForRead));
    EXPECT_TRUE(rp->position().isEqualTo(AcGePoint3d(1, 2, 3)));
    rp->close();
    // Indices 1 and 2 are the flat and the tilted solid. Their third corners, (0,2,1) and (0,1,1),
    // share x = 0 and z = 1, so one pair of checks serves both.
    for (int k = 1; k <= 2; ++k) {
        AcDbSolid* rs = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(rs, ids[k], AcDb::kForRead));
        AcGePoint3d c;
        rs->getPointAt(2, c);
        EXPECT_NEAR(1, c.z, 1e-9);   // world z comes back through the plane
        EXPECT_NEAR(0, c.x, 1e-9);
        rs->close();
    }
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("s.dxf") + "')\n"
                           "print('ERRORS', len(doc.audit().errors))\n"
                           "print('TYPES', ' '.join(e.dxftype() for e in doc.modelspace()))\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // The types are joined in model space order, so this also checks that the order of adding
    // survives the file.
    EXPECT_NE(std::string::npos, out.find("TYPES POINT SOLID SOLID")) << out;
}
