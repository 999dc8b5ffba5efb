// Views, viewports and clip boundaries (spatial filters): their data, the filter manager, DXF round trips.
#include <cmath>
#include <memory>
#include "test_support.h"

namespace {
// Closes the entity and the paper space record before returning, so the caller holds just an id
// and has to reopen the entity to touch it. appendAcDbEntity fills that id in.
AcDbObjectId addToPaper(AcDbDatabase* db, AcDbEntity* e) {
    AcDbBlockTableRecord* ps = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(ps, db->paperSpaceId(), AcDb::kForWrite));
    AcDbObjectId id;
    EXPECT_EQ(Acad::eOk, ps->appendAcDbEntity(id, e));
    e->close();
    ps->close();
    return id;
}
// The line runs along the slanted edge of triangle() and on to (20, 10), twice as far as the clip
// corner at (10, 5). Clipped and unclipped bounds therefore differ, which checkFilter relies on.
// When no record could be made, the id comes back as newBlockRecord left it.
AcDbObjectId newBlock(AcDbDatabase* db, const wchar_t* name) {
    AcDbObjectId id;
    auto* rec = newBlockRecord(db, name, id);
    if (!rec) return id;
    auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(20, 10, 0));
    rec->appendAcDbEntity(l);
    l->close();
    rec->close();
    return id;
}
// Three points, so setDefinition keeps them as a polygon; two points would be turned into the four
// corners of a rectangle.
AcGePoint2dArray triangle() {
    AcGePoint2dArray p;
    p.append(AcGePoint2d(0, 0));
    p.append(AcGePoint2d(10, 0));
    p.append(AcGePoint2d(10, 5));
    return p;
}
// A drawing with one named view, one paper space viewport and one clipped block reference. The ids
// belong to db and are good for as long as the Sample lives. The numbers set here are repeated in
// checkFilter, checkViewport and the expected ezdxf output, so a change has to be made in all of
// them.
struct Sample {
    AcDbDatabase db{true, true};
    AcDbObjectId hidden, viewport, ref;
    Sample() {
        hidden = addLayer(&db, L"Hidden", 8);
        AcDbViewTable* vt = nullptr;
        EXPECT_EQ(Acad::eOk, db.getViewTable(vt, AcDb::kForWrite));
        auto* v = new AcDbViewTableRecord;
        v->setName(L"Front");
        v->setCenterPoint(AcGePoint2d(5, 6));
        v->setWidth(30);
        v->setHeight(20);
        v->setViewDirection(AcGeVector3d(0, -1, 0));
        v->setTarget(AcGePoint3d(1, 2, 3));
        // Radians here, degrees in the file: 0.25 * 180 / pi = 14.323945, the value looked for in
        // the ezdxf output.
        v->setViewTwist(0.25);
        v->setLensLength(35);
        EXPECT_EQ(Acad::eOk, vt->add(v));
        v->close();
        vt->close();

        auto* vp = new AcDbViewport;
        vp->setDatabaseDefaults(&db);
        vp->setCenterPoint(AcGePoint3d(100, 80, 0));
        vp->setWidth(200);
        vp->setHeight(150);
        vp->setViewCenter(AcGePoint2d(50, 40));
        vp->setViewTarget(AcGePoint3d(1, 1, 0));
        vp->setViewDirection(AcGeVector3d(0, 0, 1));
        vp->setTwistAngle(kPi / 6);
        // With the paper height of 150 already set, a scale of 0.5 means a view height of 150 /
        // 0.5 = 300.
        vp->setCustomScale(0.5);
        AcDbObjectIdArray frozen;
        frozen.append(hidden);
        // The frozen layer is given by id, while ezdxf later reports it by its name.
        EXPECT_EQ(Acad::eOk, vp->freezeLayersInViewport(frozen));
        viewport = addToPaper(&db, vp);

        AcDbObjectId block = newBlock(&db, L"PLAN");
        // Scale 2 at (100, 0, 0) takes the block point (10, 5) to (120, 10). The transform is set
        // before the clip is added because the filter records the inverse of the transform it
        // finds at that moment.
        auto* br = new AcDbBlockReference(AcGePoint3d(100, 0, 0), block);
        br->setDatabaseDefaults(&db);
        br->setScaleFactors(AcGeScale3d(2));
        ref = addToModel(&db, br);
        AcDbBlockReference* o = nullptr;
        // The reference is reopened for write after it has joined the database: the filter is
        // stored under its extension dictionary, and addFilter refuses a reference open for read.
        EXPECT_EQ(Acad::eOk, acdbOpenObject(o, ref, AcDb::kForWrite));
        auto* f = new AcDbSpatialFilter;
        // The front depth is plus infinity and the back depth minus infinity, so the clip works in
        // the plane of the boundary and cuts nothing by depth.
        EXPECT_EQ(Acad::eOk, f->setDefinition(triangle(), AcGeVector3d::kZAxis, 0, ACDB_INFINITE_XCLIP_DEPTH,
                                              -ACDB_INFINITE_XCLIP_DEPTH, true));
        EXPECT_EQ(Acad::eOk, AcDbIndexFilterManager::addFilter(o, f));
        // Once added, the filter belongs to the database, so it is closed and not deleted.
        f->close();
        o->close();
    }
};
// Expects the clip made by Sample, whether on the original reference, on one read from a file or
// on a clone. A failed ASSERT leaves this helper but not the test that called it.
void checkFilter(AcDbObjectId refId) {
    AcDbBlockReference* br = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(br, refId, AcDb::kForRead));
    EXPECT_EQ(1, AcDbIndexFilterManager::numFilters(br));
    AcDbFilter* f = nullptr;
    ASSERT_EQ(Acad::eOk, AcDbIndexFilterManager::getFilter(br, AcDbSpatialFilter::desc(), AcDb::kForRead, f));
    auto* sf = AcDbSpatialFilter::cast(f);
    ASSERT_TRUE(sf);
    AcGePoint2dArray pts;
    AcGeVector3d n;
    double elev, front, back;
    Adesk::Boolean enabled;
    sf->getDefinition(pts, n, elev, front, back, enabled);
    // Has to stop here on a wrong count, since pts[2] is read next.
    ASSERT_EQ(3, pts.length());
    EXPECT_TRUE(pts[2].isEqualTo(AcGePoint2d(10, 5)));
    EXPECT_TRUE(n.isEqualTo(AcGeVector3d::kZAxis));
    // Compared exactly, also after a trip through DXF, so an infinite depth must come back as the
    // very same constant and not as some other large number.
    EXPECT_EQ(ACDB_INFINITE_XCLIP_DEPTH, front);
    EXPECT_EQ(-ACDB_INFINITE_XCLIP_DEPTH, back);
    EXPECT_TRUE(enabled);
    // the inverse of the reference's transform when it was clipped
    AcGeMatrix3d inv;
    sf->getOriginalInverseBlockXform(inv);
    // Undoes the insertion: (120 - 100) / 2 = 10 and 10 / 2 = 5, which is the third point of the
    // triangle.
    AcGePoint3d p = inv * AcGePoint3d(120, 10, 0);
    EXPECT_NEAR(10, p.x, kTol);
    EXPECT_NEAR(5, p.y, kTol);
    AcDbExtents ext;
    // The bounds are those of the clipped part in world space: x from 100 to 100 + 2 * 10 = 120, y
    // up to 2 * 5 = 10. Without the clip the line would reach (140, 20).
    sf->queryBounds(ext, br);
    EXPECT_NEAR(100, ext.minPoint().x, kTol);
    EXPECT_NEAR(120, ext.maxPoint().x, kTol);
    EXPECT_NEAR(10, ext.maxPoint().y, kTol);
    f->close();
    br->close();
}
// The layer id must come from the same database as the viewport, so after reading a file it is
// looked up again by name with findLayer.
void checkViewport(AcDbObjectId id, AcDbObjectId hidden) {
    AcDbViewport* vp = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(vp, id, AcDb::kForRead));
    EXPECT_TRUE(vp->centerPoint().isEqualTo(AcGePoint3d(100, 80, 0)));
    EXPECT_NEAR(200, vp->width(), kTol);
    EXPECT_NEAR(150, vp->height(), kTol);
    EXPECT_TRUE(vp->viewCenter().isEqualTo(AcGePoint2d(50, 40)));
    EXPECT_TRUE(vp->viewTarget().isEqualTo(AcGePoint3d(1, 1, 0)));
    EXPECT_NEAR(kPi / 6, vp->twistAngle(), 1e-12);
    EXPECT_NEAR(0.5, vp->customScale(), kTol);
    // Never set directly by Sample; it follows from the height and the scale, 150 / 0.5.
    EXPECT_NEAR(300, vp->viewHeight(), kTol);
    EXPECT_TRUE(vp->isLayerFrozenInViewport(hidden));
    EXPECT_TRUE(vp->isOn());
    vp->close();
}
AcDbObjectId findLayer(AcDbDatabase* db, const wchar_t* name) {
    AcDbLayerTable* t = nullptr;
    AcDbObjectId id;
    if (db->getLayerTable(t) != Acad::eOk) return id;
    t->getAt(name, id);
    t->close();
    return id;
}
// Returns an empty list when paper space can't be opened, which the caller's size check then
// reports.
std::vector<AcDbObjectId> paperIds(AcDbDatabase* db) {
    std::vector<AcDbObjectId> r;
    AcDbBlockTableRecord* ps = nullptr;
    if (acdbOpenObject(ps, db->paperSpaceId(), AcDb::kForRead) != Acad::eOk) return r;
    for (AcDbObjectId id : ps->entityIds()) r.push_back(id);
    ps->close();
    return r;
}

// PATH is not defined in the script: the caller puts an assignment in front of it. Each result is
// printed on a line with its own prefix, so the tests can search the output for whole lines.
// Angles are rounded to six places to give a stable text.
const char* kReadBack = R"PY(
import ezdxf, sys, math
doc = ezdxf.readfile(PATH)
auditor = doc.audit()
for e in auditor.errors:
    print("ERROR", e.code, e.message)
print("ERRORS", len(auditor.errors))
v = doc.views.get("Front")
print("VIEW", tuple(round(c, 6) for c in v.dxf.center), v.dxf.width, v.dxf.height, tuple(v.dxf.direction), tuple(v.dxf.target), round(v.dxf.view_twist, 6))
for vp in doc.layout().query("VIEWPORT"):
    print("VIEWPORT", tuple(vp.dxf.center), vp.dxf.width, vp.dxf.height, tuple(vp.dxf.view_center_point), round(vp.dxf.view_twist_angle, 6), vp.dxf.view_height, list(vp.frozen_layers))
ins = doc.modelspace().query("INSERT")[0]
xd = ins.get_extension_dict()
sp = xd["ACAD_FILTER"]["SPATIAL"]
# this ezdxf keeps the filter as tags: the boundary is its 10 groups
sub = sp.xtags.get_subclass("AcDbSpatialFilter")
print("FILTER", sp.dxftype(), sp.dxf.owner == xd["ACAD_FILTER"].dxf.handle, [tuple(round(c, 6) for c in t.value) for t in sub if t.code == 10])
)PY";
}  // namespace

// The viewport stays on the stack and never joins a database. Its view height is derived as height
// / scale, here 10 / 0.25 = 40.
TEST(Viewport, DataScaleFrozenLayersGripsAndTransforms) {
    AcDbViewport vp;
    vp.setCenterPoint(AcGePoint3d(10, 10, 0));
    vp.setWidth(20);
    vp.setHeight(10);
    ASSERT_EQ(Acad::eOk, vp.setCustomScale(0.25));
    EXPECT_NEAR(40, vp.viewHeight(), kTol);
    // Refused values leave the viewport as it was: the later checks still start from a width of 20
    // and a scale of 0.25.
    EXPECT_EQ(Acad::eInvalidInput, vp.setCustomScale(0));
    EXPECT_EQ(Acad::eInvalidInput, vp.setWidth(-1));
    EXPECT_EQ(Acad::eInvalidInput, vp.setViewDirection(AcGeVector3d(0, 0, 0)));
    // the upper right corner dragged out: the lower left stays, the scale stays
    AcDbIntArray idx;
    // The corners start at (0, 5) and (20, 15). Moving the upper right one to (30, 25) gives the
    // center (15, 15), width 30 and height 20. To keep the scale, the view height has to grow to
    // 20 / 0.25 = 80.
    idx.append(2);
    ASSERT_EQ(Acad::eOk, vp.moveGripPointsAt(idx, AcGeVector3d(10, 10, 0)));
    EXPECT_TRUE(vp.centerPoint().isEqualTo(AcGePoint3d(15, 15, 0)));
    EXPECT_NEAR(30, vp.width(), kTol);
    EXPECT_NEAR(20, vp.height(), kTol);
    EXPECT_NEAR(0.25, vp.customScale(), kTol);
    // Scaling the paper rectangle about the origin doubles its center too. The custom scale stays
    // at 0.25, so the view height grows along with the paper height.
    ASSERT_EQ(Acad::eOk, vp.transformBy(AcGeMatrix3d::scaling(2, AcGePoint3d::kOrigin)));
    EXPECT_TRUE(vp.centerPoint().isEqualTo(AcGePoint3d(30, 30, 0)));
    EXPECT_NEAR(0.25, vp.customScale(), kTol);
    // This stretches y alone, which a viewport refuses.
    EXPECT_EQ(Acad::eCannotScaleNonUniformly, vp.transformBy(AcGeMatrix3d::scaling(AcGeScale3d(1, 2, 1))));
    AcGiRecordingDraw wd;
    wd.drawEntity(&vp);
    ASSERT_EQ(1u, wd.primitives().size());
    // Four corners, with the first repeated to close the outline.
    EXPECT_EQ(5, wd.primitives()[0].points.length());
    AcDbObjectIdArray bad;
    // A default constructed id is null and names no layer.
    bad.append(AcDbObjectId());
    EXPECT_EQ(Acad::eInvalidInput, vp.freezeLayersInViewport(bad));
}

TEST(SpatialFilter, DefinitionRulesAndContainment) {
    AcDbSpatialFilter f;
    AcGePoint2dArray one;
    one.append(AcGePoint2d(0, 0));
    // One point gives neither a polygon nor a rectangle.
    EXPECT_EQ(Acad::eInvalidInput, f.setDefinition(one, AcGeVector3d::kZAxis, 0, 1e300, -1e300, true));
    EXPECT_EQ(Acad::eInvalidInput, f.setDefinition(triangle(), AcGeVector3d(0, 0, 0), 0, 1e300, -1e300, true));
    // The front depth of -1 lies below the back depth of 1, an empty range.
    EXPECT_EQ(Acad::eInvalidInput, f.setDefinition(triangle(), AcGeVector3d::kZAxis, 0, -1, 1, true));
    AcGePoint2dArray corners;
    // The larger corner comes first on purpose: the result must not depend on the order. The
    // rectangle has (4, 3) as its third point either way, opposite the smallest corner.
    corners.append(AcGePoint2d(4, 3));
    corners.append(AcGePoint2d(0, 0));
    ASSERT_EQ(Acad::eOk, f.setDefinition(corners, AcGeVector3d::kZAxis, 0, 1e300, -1e300, true));
    AcGePoint2dArray pts;
    AcGeVector3d n;
    double e, fr, bk;
    Adesk::Boolean en;
    f.getDefinition(pts, n, e, fr, bk, en);
    ASSERT_EQ(4, pts.length());   // two corners give their rectangle
    EXPECT_TRUE(pts[2].isEqualTo(AcGePoint2d(4, 3)));
    // clipsOut is true for points that the clip removes: x = 1 lies within the width of 4, x = 5
    // lies beyond it.
    EXPECT_FALSE(f.clipsOut(AcGePoint3d(1, 1, 0)));
    EXPECT_TRUE(f.clipsOut(AcGePoint3d(5, 1, 0)));
    EXPECT_FALSE(f.clipsOut(AcGePoint3d(1, 1, 1e6)));   // no depth clipping at infinite distances
}

TEST(SpatialFilter, TheManagerKeepsOneFilterPerReference) {
    Sample s;
    checkFilter(s.ref);
    AcDbBlockReference* br = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(br, s.ref, AcDb::kForWrite));
    // a second clip replaces the first
    auto* f = new AcDbSpatialFilter(triangle(), AcGeVector3d::kZAxis, 0, 1e300, -1e300, false);
    ASSERT_EQ(Acad::eOk, AcDbIndexFilterManager::addFilter(br, f));
    // The filter has an id once the manager has added it, so the id is taken after addFilter and
    // before close.
    AcDbObjectId second = f->objectId();
    f->close();
    EXPECT_EQ(1, AcDbIndexFilterManager::numFilters(br));
    AcDbFilter* got = nullptr;
    ASSERT_EQ(Acad::eOk, AcDbIndexFilterManager::getFilter(br, AcDbSpatialFilter::desc(), AcDb::kForRead, got));
    EXPECT_EQ(second, got->objectId());
    EXPECT_FALSE(AcDbSpatialFilter::cast(got)->isEnabled());
    // Must be closed before removeFilter, which erases the filter and for that needs it open for
    // write.
    got->close();
    ASSERT_EQ(Acad::eOk, AcDbIndexFilterManager::removeFilter(br, AcDbSpatialFilter::desc()));
    EXPECT_EQ(0, AcDbIndexFilterManager::numFilters(br));
    EXPECT_TRUE(second.isErased());
    EXPECT_EQ(Acad::eKeyNotFound, AcDbIndexFilterManager::getFilter(br, AcDbSpatialFilter::desc(), AcDb::kForRead, got));
    br->close();
    // a reference open for read takes no filter
    ASSERT_EQ(Acad::eOk, acdbOpenObject(br, s.ref, AcDb::kForRead));
    auto* g = new AcDbSpatialFilter(triangle(), AcGeVector3d::kZAxis, 0, 1e300, -1e300, true);
    EXPECT_EQ(Acad::eNotOpenForWrite, AcDbIndexFilterManager::addFilter(br, g));
    // A refused filter still belongs to the caller and was never in a database, so it is deleted
    // and not closed.
    delete g;
    br->close();
}

// The same file is read twice, by ezdxf as an independent judge of the format and by our own
// reader, which takes DXF through readDwgFile.
TEST(ViewsViewportsFilters, RoundTripThroughOurFilesAndEzdxf) {
    Sample s;
    TempDir dir;
    std::wstring path = dir.wfile("views.dxf");
    ASSERT_EQ(Acad::eOk, s.db.saveAs(path.c_str()));
    std::string out;
    ASSERT_EQ(0, runPython(std::string("PATH = '") + dir.file("views.dxf") + "'\n" + kReadBack, out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("VIEW (5.0, 6.0, 0.0) 30.0 20.0 (0.0, -1.0, 0.0) (1.0, 2.0, 3.0) 14.323945")) << out;
    // The twist of pi / 6 appears as 30.0 degrees, followed by the derived view height of 300.0.
    EXPECT_NE(std::string::npos, out.find("VIEWPORT (100.0, 80.0, 0.0) 200.0 150.0 (50.0, 40.0, 0.0) 30.0 300.0 ['Hidden']")) << out;
    // True means that the filter's owner handle is that of the ACAD_FILTER dictionary holding it.
    EXPECT_NE(std::string::npos, out.find("FILTER SPATIAL_FILTER True [(0.0, 0.0), (10.0, 0.0), (10.0, 5.0)]")) << out;

    // Built without the default drawing, as readDwgFile expects an empty database to fill.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(path.c_str()));
    AcDbViewTable* vt = nullptr;
    ASSERT_EQ(Acad::eOk, back.getViewTable(vt));
    AcDbViewTableRecord* v = nullptr;
    ASSERT_EQ(Acad::eOk, vt->getAt(L"Front", v));
    // The record was opened on its own, so it stays usable after the table is closed.
    vt->close();
    EXPECT_TRUE(v->centerPoint().isEqualTo(AcGePoint2d(5, 6)));
    EXPECT_NEAR(30, v->width(), kTol);
    EXPECT_NEAR(20, v->height(), kTol);
    EXPECT_TRUE(v->viewDirection().isEqualTo(AcGeVector3d(0, -1, 0)));
    EXPECT_TRUE(v->target().isEqualTo(AcGePoint3d(1, 2, 3)));
    EXPECT_NEAR(0.25, v->viewTwist(), 1e-12);
    EXPECT_NEAR(35, v->lensLength(), kTol);
    v->close();
    // Ids from Sample mean nothing in this database. The viewport and the reference are found as
    // the single entity of their space.
    std::vector<AcDbObjectId> paper = paperIds(&back);
    ASSERT_EQ(1u, paper.size());
    checkViewport(paper[0], findLayer(&back, L"Hidden"));
    std::vector<AcDbObjectId> model = modelIds(&back);
    ASSERT_EQ(1u, model.size());
    checkFilter(model[0]);
    // and our second save of what we read is the same for ezdxf
    std::wstring again = dir.wfile("again.dxf");
    ASSERT_EQ(Acad::eOk, back.saveAs(again.c_str()));
    std::string out2;
    ASSERT_EQ(0, runPython(std::string("PATH = '") + dir.file("again.dxf") + "'\n" + kReadBack, out2)) << out2;
    EXPECT_NE(std::string::npos, out2.find("ERRORS 0")) << out2;
    EXPECT_NE(std::string::npos, out2.find("FILTER SPATIAL_FILTER True [(0.0, 0.0), (10.0, 0.0), (10.0, 5.0)]")) << out2;
}

TEST(ViewsViewportsFilters, DamagedFilterGroupsReadWithoutHarm) {
    // a filter whose point count lies and whose matrices are cut short still reads; the drawing opens
    Sample s;
    TempDir dir;
    ASSERT_EQ(Acad::eOk, s.db.saveAs(dir.wfile("f.dxf").c_str()));
    std::string text = readText(dir.file("f.dxf"));
    // Both searches below start from this position, so groups that come earlier in the file are
    // left alone.
    size_t at = text.find("AcDbSpatialFilter");
    ASSERT_NE(std::string::npos, at);
    size_t count = text.find("\n 70\n", at);
    ASSERT_NE(std::string::npos, count);
    // The pattern "\n 70\n" is five characters long, so count + 5 is where the value begins; it
    // ends at the next line break.
    size_t valEnd = text.find('\n', count + 5);
    text.replace(count + 5, valEnd - (count + 5), "30000");
    size_t m = text.find("\n 40\n", at);
    ASSERT_NE(std::string::npos, m);
    size_t next0 = text.find("\n  0\n", m);
    ASSERT_NE(std::string::npos, next0);
    // Cuts from the line break before the first 40 up to the one before the next group 0, which
    // starts the next object. The break at next0 stays, so the pairs of code and value remain
    // aligned.
    text.erase(m, next0 - m);
    writeText(dir.file("g.dxf"), text);
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("g.dxf").c_str())) << back.lastError();
    std::vector<AcDbObjectId> model = modelIds(&back);
    ASSERT_EQ(1u, model.size());
    AcDbBlockReference* br = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(br, model[0], AcDb::kForRead));
    AcDbFilter* f = nullptr;
    ASSERT_EQ(Acad::eOk, AcDbIndexFilterManager::getFilter(br, AcDbSpatialFilter::desc(), AcDb::kForRead, f));
    AcGePoint2dArray pts;
    AcGeVector3d n;
    double e, fr, bk;
    Adesk::Boolean en;
    AcDbSpatialFilter::cast(f)->getDefinition(pts, n, e, fr, bk, en);
    // The points really present count, not the 30000 announced.
    EXPECT_EQ(3, pts.length());
    AcGeMatrix3d inv;
    AcDbSpatialFilter::cast(f)->getOriginalInverseBlockXform(inv);
    // With no matrix values to read, the inverse transform is the identity.
    EXPECT_TRUE(inv.isEqualTo(AcGeMatrix3d::kIdentity));
    f->close();
    br->close();
}

TEST(SpatialFilter, ACopyOfAClippedReferenceHasItsOwnClip) {
    Sample s;
    AcDbObjectIdArray ids;
    ids.append(s.ref);
    AcDbObjectId ms = s.db.modelSpaceId();
    AcDbIdMapping map;
    ASSERT_EQ(Acad::eOk, s.db.deepCloneObjects(ids, ms, map));
    // The pair goes in with the source id as its key; compute looks that key up and fills in the
    // id of the clone.
    AcDbIdPair p(s.ref, AcDbObjectId(), false);
    ASSERT_TRUE(map.compute(p));
    // The clone has the same position and scale as its source, so the same numbers hold for it.
    checkFilter(p.value());
    AcDbBlockReference *a = nullptr, *b = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(a, s.ref, AcDb::kForRead));
    ASSERT_EQ(Acad::eOk, acdbOpenObject(b, p.value(), AcDb::kForRead));
    AcDbFilter *fa = nullptr, *fb = nullptr;
    ASSERT_EQ(Acad::eOk, AcDbIndexFilterManager::getFilter(a, AcDbSpatialFilter::desc(), AcDb::kForRead, fa));
    ASSERT_EQ(Acad::eOk, AcDbIndexFilterManager::getFilter(b, AcDbSpatialFilter::desc(), AcDb::kForRead, fb));
    // Both ids must differ. With a shared filter or dictionary, removing the clip from one
    // reference would remove it from the other.
    EXPECT_NE(fa->objectId(), fb->objectId());
    EXPECT_NE(a->extensionDictionary(), b->extensionDictionary());
    fa->close();
    fb->close();
    a->close();
    b->close();
}
