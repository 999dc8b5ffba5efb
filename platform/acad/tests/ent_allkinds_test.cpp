// One drawing holding every entity kind: ezdxf audits it clean and it reads back kind for kind.
#include <cmath>
#include <map>
#include "test_support.h"

namespace {
// Puts twenty entity classes into model space: thirteen plain kinds, six dimensions and one block
// reference, the number the test below counts on. It returns void because gtest's ASSERT_ macros
// need that; a failed one leaves buildAll but not the test that called it.
void buildAll(AcDbDatabase* db) {
    auto add = [&](AcDbEntity* e) { e->setDatabaseDefaults(db); addToModel(db, e); };
    add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
    add(new AcDbCircle(AcGePoint3d(2, 2, 0), AcGeVector3d::kZAxis, 1));
    add(new AcDbArc(AcGePoint3d(3, 3, 0), 1, 0, 2));
    add(new AcDbEllipse(AcGePoint3d(4, 4, 0), AcGeVector3d::kZAxis, AcGeVector3d(2, 0, 0), 0.5));
    auto* pl = new AcDbPolyline;
    // The third argument is the bulge, the tangent of a quarter of the arc's angle: 0.5 makes the
    // segment to the next vertex an arc of about 106 degrees.
    pl->addVertexAt(0, AcGePoint2d(0, 0), 0.5);
    pl->addVertexAt(1, AcGePoint2d(3, 0));
    add(pl);
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(1, 2, 0));
    pts.append(AcGePoint3d(2, 0, 0));
    add(new AcDb2dPolyline(AcDb2dPolyline::k2dSimplePoly, pts));
    add(new AcDb3dPolyline(AcDb3dPolyline::k3dSimplePoly, pts));
    add(new AcDbText(AcGePoint3d(5, 5, 0), L"文字", db->textstyle(), 1, 0));
    auto* m = new AcDbMText;
    // The doubled backslash puts \P into the contents, MText's paragraph break, so the text has
    // two lines.
    m->setContents(L"a\\Pb");
    add(m);
    add(new AcDbPoint(AcGePoint3d(6, 6, 0)));
    // A solid takes its corners crosswise, so the third point lies above the first and the fourth
    // above the second. Given in ring order, these corners would draw a bow tie instead of a
    // square.
    add(new AcDbSolid(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0)));
    add(new AcDbSpline(pts));
    auto* h = new AcDbHatch;
    AcGePoint2dArray v;
    v.append(AcGePoint2d(0, 0));
    v.append(AcGePoint2d(4, 0));
    v.append(AcGePoint2d(4, 4));
    h->appendLoop(AcDbHatch::kExternal, v, AcGeDoubleArray());
    add(h);
    // every dimension kind, each with its drawn block (arrows go in as references to arrow blocks)
    AcDbEntity* dims[] = {
        new AcDbRotatedDimension(0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0), L"<> mm"),
        new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0), AcGePoint3d(-4, 3, 0)),
        new AcDbRadialDimension(AcGePoint3d(2, 2, 0), AcGePoint3d(3, 2, 0), 0.5),
        new AcDbDiametricDimension(AcGePoint3d(3, 2, 0), AcGePoint3d(1, 2, 0), 0.5),
        new AcDb2LineAngularDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0), AcGePoint3d(0, 0, 0), AcGePoint3d(3, 0, 0),
                                      AcGePoint3d(2, 1, 0)),
        new AcDb3PointAngularDimension(AcGePoint3d(3, 3, 0), AcGePoint3d(4, 3, 0), AcGePoint3d(3, 4, 0), AcGePoint3d(5, 5, 0)),
    };
    // The drawn block is computed once the dimension is in the database, so it is reopened for
    // write by the id that addToModel gave back.
    for (AcDbEntity* d : dims) {
        d->setDatabaseDefaults(db);
        AcDbObjectId id = addToModel(db, d);
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
        EXPECT_EQ(Acad::eOk, AcDbDimension::cast(e)->recomputeDimBlock());
        e->close();
    }
    // a block with an attribute definition, inserted with its attribute
    AcDbObjectId bid;
    auto* rec = newBlockRecord(db, L"ALL", bid);
    ASSERT_NE(rec, nullptr);
    // The definition stays open until the attribute has been made from it; the line beside it is
    // done with at once.
    auto* def = new AcDbAttributeDefinition(AcGePoint3d(0, 1, 0), L"v", L"TAG", L"Tag?", db->textstyle());
    rec->appendAcDbEntity(def);
    auto* bl = new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0));
    rec->appendAcDbEntity(bl);
    bl->close();
    auto* br = new AcDbBlockReference(AcGePoint3d(8, 8, 0), bid);
    br->setDatabaseDefaults(db);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite));
    // The reference joins model space before it gets its attribute, since appendAttribute refuses
    // a reference that has no database.
    ms->appendAcDbEntity(br);
    ms->close();
    auto* att = new AcDbAttribute;
    // Takes the definition's settings and carries them through the block transform, so the
    // attribute lands where the inserted block shows it.
    att->setAttributeFromBlock(def, br->blockTransform());
    ASSERT_EQ(Acad::eOk, br->appendAttribute(att));
    att->close();
    def->close();
    rec->close();
    br->close();
}
std::map<std::wstring, int> countKinds(AcDbDatabase* db) {
    std::map<std::wstring, int> r;
    // Counts by the class name held with the id, so no entity is opened. Attributes belong to
    // their reference and do not appear here.
    for (AcDbObjectId id : modelIds(db)) r[id.objectClass()->name()]++;
    return r;
}
}  // namespace

TEST(AllKindsDxf, EveryKindPassesEzdxfAuditAndReadsBack) {
    TempDir dir;
    AcDbDatabase db(true, true);
    buildAll(&db);
    std::map<std::wstring, int> before = countKinds(&db);
    // Guards the list in buildAll: a kind added or lost there must change this number too.
    EXPECT_EQ(20u, before.size());
    for (AcDb::AcDbDwgVersion ver : {AcDb::kDHL_1015, AcDb::kDHL_CURRENT}) {
        ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("all.dxf").c_str(), false, ver));
        std::string out;
        ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("all.dxf") + "')\n"
                               "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                               "print('TYPES', ' '.join(sorted(set(e.dxftype() for e in doc.modelspace()))))\n", out)) << out;
        EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
        // Twenty classes become fourteen DXF types: the six dimensions share DIMENSION, and the 2d
        // and 3d polylines share POLYLINE. The Python side sorts the names, so their order here is
        // fixed.
        EXPECT_NE(std::string::npos, out.find("TYPES ARC CIRCLE DIMENSION ELLIPSE HATCH INSERT LINE LWPOLYLINE MTEXT POINT POLYLINE SOLID SPLINE TEXT")) << out;
        // The first argument is false so that the database starts without default contents, as one
        // about to be filled from a file should.
        AcDbDatabase back(false, true);
        ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("all.dxf").c_str())) << back.lastError();
        EXPECT_EQ(before, countKinds(&back));
        // and once more through our own writer: the same file again
        ASSERT_EQ(Acad::eOk, back.saveAs(dir.wfile("again.dxf").c_str(), false, ver));
        AcDbDatabase third(false, true);
        ASSERT_EQ(Acad::eOk, third.readDwgFile(dir.wfile("again.dxf").c_str())) << third.lastError();
        EXPECT_EQ(before, countKinds(&third));
    }
}
