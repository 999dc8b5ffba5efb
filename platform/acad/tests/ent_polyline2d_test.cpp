// 2D and 3D polylines with vertex entities: vertices, geometry through the lightweight form, transforms, files.
#include <cmath>
#include <memory>
#include "test_support.h"

namespace {
// Adds a closed 10 by 10 square at elevation 2 whose right side is a half circle, and returns its
// id; the database owns the polyline from then on. Several tests rely on its numbers: length 30 +
// 5 * pi, area 100 + 12.5 * pi, four vertices, width 0.5 and colour 5.
AcDbObjectId addSquare2d(AcDbDatabase* db) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(10, 0, 0));
    pts.append(AcGePoint3d(10, 10, 0));
    pts.append(AcGePoint3d(0, 10, 0));
    // A bulge belongs to the segment that starts at its vertex and is the tangent of a quarter of
    // the arc's angle. The 1 at index 1 therefore turns the side from (10,0) to (10,10) into a
    // counterclockwise half circle of radius 5 that reaches x = 15.
    AcGeDoubleArray bulges;
    bulges.append(0);
    bulges.append(1);
    bulges.append(0);
    bulges.append(0);
    auto* pl = new AcDb2dPolyline(AcDb2dPolyline::k2dSimplePoly, pts, 2, true, 0.5, 0.5, &bulges);
    pl->setDatabaseDefaults(db);
    // Set on the polyline alone; the tests expect its vertices and its exploded pieces to have the
    // same colour.
    pl->setColorIndex(5);
    return addToModel(db, pl);
}
}  // namespace

TEST(Polyline2d, VerticesBecomeOwnedEntitiesWhenClosed) {
    AcDbDatabase db(true, true);
    AcDbObjectId id = addSquare2d(&db);
    AcDb2dPolyline* pl = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, id, AcDb::kForRead));
    EXPECT_EQ(4, pl->vertexIds().length());
    // The caller owns the iterator. For a polyline in the database it yields object ids, which
    // have to be opened and closed one by one.
    std::unique_ptr<AcDbObjectIterator> it(pl->vertexIterator());
    int n = 0;
    for (; !it->done(); it->step(), ++n) {
        AcDb2dVertex* v = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(v, it->objectId(), AcDb::kForRead));
        EXPECT_EQ(id, v->ownerId());
        EXPECT_EQ(5, v->colorIndex());
        // The points were passed with z = 0, so the 2 comes from the elevation argument.
        EXPECT_NEAR(2, v->position().z, kTol);
        EXPECT_NEAR(0.5, v->startWidth(), kTol);
        if (n == 1) {
            EXPECT_EQ(1, v->bulge());
        }
        v->close();
    }
    EXPECT_EQ(4, n);
    EXPECT_EQ(AcDb2dPolyline::k2dSimplePoly, pl->polyType());
    double len, area;
    // The parameter grows by one per segment, so 4 is the end of the closing segment: three
    // straight sides of 10 plus half of a circle of radius 5.
    ASSERT_EQ(Acad::eOk, pl->getDistAtParam(4, len));
    EXPECT_NEAR(30 + 5 * kPi, len, kTol);
    ASSERT_EQ(Acad::eOk, pl->getArea(area));
    EXPECT_NEAR(100 + 12.5 * kPi, area, kTol);
    AcGePoint3d p;
    // Parameter 1.5 is the middle of the second segment, the half circle around (10,5), hence
    // (15,5) at elevation 2.
    ASSERT_EQ(Acad::eOk, pl->getPointAtParam(1.5, p));
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(15, 5, 2)));
    // The exploded pieces are new entities outside the database that belong to the caller, hence
    // the delete loop below. They follow segment order, so index 1 is the arc.
    AcDbVoidPtrArray parts;
    ASSERT_EQ(Acad::eOk, pl->explode(parts));
    ASSERT_EQ(4, parts.length());
    EXPECT_STREQ(L"AcDbArc", static_cast<AcDbEntity*>(parts[1])->isA()->name());
    EXPECT_EQ(5, static_cast<AcDbEntity*>(parts[1])->colorIndex());
    for (void* q : parts) delete static_cast<AcDbEntity*>(q);
    // The read open has to end before the same object can be opened for write.
    pl->close();
    // new vertices of a polyline in the database are added at once
    ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, id, AcDb::kForWrite));
    AcDbObjectId vid;
    // The id is valid as soon as the call returns, while the vertices passed to the constructor
    // get theirs when the polyline is first closed.
    ASSERT_EQ(Acad::eOk, pl->appendVertex(vid, new AcDb2dVertex(AcGePoint3d(-5, 5, 2))));
    EXPECT_FALSE(vid.isNull());
    EXPECT_EQ(5, pl->vertexIds().length());
    // erasing the polyline erases its vertices
    ASSERT_EQ(Acad::eOk, pl->erase());
    pl->close();
    EXPECT_TRUE(vid.isErased());
}

TEST(Polyline2d, MirrorKeepsOcsVerticesAndTurnsArcs) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(10, 0, 0));
    AcGeDoubleArray b;
    b.append(1);
    // This polyline never enters a database. One bulge is given for two vertices, which is enough
    // for an open polyline with a single segment.
    AcDb2dPolyline pl(AcDb2dPolyline::k2dSimplePoly, pts, 0, false, 0, 0, &b);
    // The plane's normal is the x axis, so x changes sign and y stays. The expected values show
    // that the polyline's normal is kept: the second vertex moves to x = -10 and the bulge flips
    // to -1. With a flipped normal the local x axis would flip as well, giving 10 and 1 instead.
    ASSERT_EQ(Acad::eOk, pl.transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis))));
    std::unique_ptr<AcDbObjectIterator> it(pl.vertexIterator());
    // Without a database the vertices have no ids to open, so the iterator hands out the entities
    // themselves. They still belong to the polyline and are neither closed nor deleted here.
    auto* v0 = AcDb2dVertex::cast(it->entity());
    ASSERT_TRUE(v0);
    EXPECT_EQ(-1, v0->bulge());
    it->step();
    auto* v1 = AcDb2dVertex::cast(it->entity());
    EXPECT_NEAR(-10, v1->position().x, kTol);
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, pl.getGeomExtents(ext));
    // A bulge of 1 from (0,0) to (10,0) runs through (5,-5). Mirroring x moves that point to
    // (-5,-5), so the lowest y is -5.
    EXPECT_NEAR(-5, ext.minPoint().y, kTol);   // the half circle now hangs below
}

TEST(Polyline3d, LinesThroughItsVertices) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(3, 4, 0));
    pts.append(AcGePoint3d(3, 4, 12));
    AcDb3dPolyline pl(AcDb3dPolyline::k3dSimplePoly, pts, false);
    double d, e;
    ASSERT_EQ(Acad::eOk, pl.getEndParam(e));
    // Three vertices of an open polyline make two segments, with lengths 5 and 12, together 17.
    EXPECT_EQ(2, e);
    ASSERT_EQ(Acad::eOk, pl.getDistAtParam(e, d));
    EXPECT_NEAR(17, d, kTol);
    AcGePoint3d p;
    // Distance 11 uses up the first segment of 5 and goes 6 further up the second, which rises
    // from z = 0 to 12.
    ASSERT_EQ(Acad::eOk, pl.getPointAtDist(11, p));
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(3, 4, 6)));
    // Done before exploding, so the pieces must already be moved: the last point (3,4,12) becomes
    // (4,5,13).
    ASSERT_EQ(Acad::eOk, pl.transformBy(AcGeMatrix3d::translation(AcGeVector3d(1, 1, 1))));
    AcDbVoidPtrArray parts;
    ASSERT_EQ(Acad::eOk, pl.explode(parts));
    ASSERT_EQ(2, parts.length());
    EXPECT_TRUE(static_cast<AcDbLine*>(parts[1])->endPoint().isEqualTo(AcGePoint3d(4, 5, 13)));
    for (void* q : parts) delete static_cast<AcDbEntity*>(q);
}

// Writes both kinds to a file and checks it twice, first with ezdxf as an independent reader and
// then by loading it into a fresh database.
TEST(PolylineDxf, OldStylePolylinesRoundTripAndEzdxfAudit) {
    TempDir dir;
    AcDbDatabase db(true, true);
    addSquare2d(&db);
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(3, 4, 5));
    auto* p3 = new AcDb3dPolyline(AcDb3dPolyline::k3dSimplePoly, pts, true);
    p3->setDatabaseDefaults(&db);
    addToModel(&db, p3);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("p.dxf").c_str(), false));
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("p.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "for e in doc.modelspace():\n"
                           "    print(e.dxftype(), e.get_mode(), len(e.vertices), e.is_closed, [round(v.dxf.bulge, 6) for v in e.vertices])\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // Python prints an integer default as 0 and a number read from the file as 0.0. The expected
    // text therefore also requires that zero bulges are left out of the file.
    EXPECT_NE(std::string::npos, out.find("POLYLINE AcDb2dPolyline 4 True [0, 1.0, 0, 0]")) << out;
    EXPECT_NE(std::string::npos, out.find("POLYLINE AcDb3dPolyline 2 True")) << out;
    // A database that is to be filled from a file is created without the default drawing contents.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("p.dxf").c_str())) << back.lastError();
    auto ids = modelIds(&back);
    // Entities come back in the order they were added, so index 0 is the square and index 1 the 3D
    // polyline.
    ASSERT_EQ(2u, ids.size());
    AcDb2dPolyline* p2 = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(p2, ids[0], AcDb::kForRead));
    EXPECT_EQ(4, p2->vertexIds().length());
    EXPECT_NEAR(2, p2->elevation(), kTol);
    double len;
    ASSERT_EQ(Acad::eOk, p2->getDistAtParam(4, len));
    EXPECT_NEAR(30 + 5 * kPi, len, 1e-9);
    p2->close();
    AcDb3dPolyline* r3 = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r3, ids[1], AcDb::kForRead));
    EXPECT_TRUE(r3->isClosed());
    AcGePoint3dArray got;
    r3->points(got);
    ASSERT_EQ(2, got.length());
    EXPECT_TRUE(got[1].isEqualTo(AcGePoint3d(3, 4, 5)));
    r3->close();
}

TEST(PolylineDxf, MeshesFromOtherProgramsAreKeptAsRead) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.new('R2010')\nmsp = doc.modelspace()\n"
                           "m = msp.add_polyface()\nm.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])\n"
                           "msp.add_polyline2d([(0, 0), (1, 0), (1, 1)])\n"
                           "doc.saveas('" + dir.file("m.dxf") + "')\n", out)) << out;
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("m.dxf").c_str())) << db.lastError();
    auto ids = modelIds(&db);
    // The number of entities read is deliberately not fixed here. The 2D polyline was added last,
    // so back() finds it whatever the mesh was read as.
    ASSERT_FALSE(ids.empty());
    AcDb2dPolyline* p2 = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(p2, ids.back(), AcDb::kForRead));
    EXPECT_EQ(3, p2->vertexIds().length());
    p2->close();
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("m2.dxf").c_str(), false));
    // The string is reused, so it is emptied to keep the first script's output out of the checks
    // below.
    out.clear();
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("m2.dxf") + "')\n"
                           "print('ERRORS', len(doc.audit().errors))\n"
                           "print('MODES', sorted(e.get_mode() for e in doc.modelspace().query('POLYLINE')))\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("MODES ['AcDb2dPolyline', 'AcDbPolyFaceMesh']")) << out;
}

TEST(Polyline2d, ClonesCarryTheirVerticesAndBlocksExplodeThem) {
    AcDbDatabase db(true, true);
    AcDbObjectId id = addSquare2d(&db);
    AcDb2dPolyline* pl = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, id, AcDb::kForRead));
    // The clone is not in the database and belongs to the caller. It must bring its own four
    // vertices along, because length and shape are computed from them.
    std::unique_ptr<AcDb2dPolyline> copy(static_cast<AcDb2dPolyline*>(pl->clone()));
    pl->close();
    ASSERT_TRUE(copy);
    EXPECT_EQ(4, copy->numVertices());
    double len;
    ASSERT_EQ(Acad::eOk, copy->getDistAtParam(4, len));
    EXPECT_NEAR(30 + 5 * kPi, len, 1e-9);
    // a block holding the polyline explodes into a working copy
    AcDbObjectId bid;
    auto* rec = newBlockRecord(&db, L"P", bid);
    ASSERT_NE(rec, nullptr);
    // The database takes over the polyline on append, so the smart pointer has to let go of it or
    // it would be deleted twice.
    AcDb2dPolyline* raw = copy.release();
    ASSERT_EQ(Acad::eOk, rec->appendAcDbEntity(raw));
    raw->close();   // its vertices join the database now
    EXPECT_EQ(4, raw->vertexIds().length());
    rec->close();
    // The reference stays on the stack and out of the database. It shifts the block by 100 in x,
    // so the arc's middle (15,5,2) is expected at (115,5,2).
    AcDbBlockReference br(AcGePoint3d(100, 0, 0), bid);
    AcDbVoidPtrArray parts;
    ASSERT_EQ(Acad::eOk, br.explode(parts));
    ASSERT_EQ(1, parts.length());
    auto* got = AcDb2dPolyline::cast(static_cast<AcDbEntity*>(parts[0]));
    ASSERT_TRUE(got);
    AcGePoint3d p;
    ASSERT_EQ(Acad::eOk, got->getPointAtParam(1.5, p));
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(115, 5, 2)));
    delete got;
}
