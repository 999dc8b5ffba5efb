// What entities draw into the recording world draw: primitives in world coordinates and their traits.
#include <cmath>
#include <memory>
#include "test_support.h"

namespace {
// Opens the owning record for write, appends the entity and closes both, so a caller can open
// either again by id. The entity must come from new: once appended it belongs to the database, and
// the caller goes on with the returned id, not the pointer.
AcDbObjectId appendTo(AcDbObjectId owner, AcDbEntity* e) {
    AcDbBlockTableRecord* r = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(r, owner, AcDb::kForWrite));
    AcDbObjectId id;
    EXPECT_EQ(Acad::eOk, r->appendAcDbEntity(id, e));
    // Appending leaves the entity open; without this close a later acdbOpenObject on its id would
    // find it still open for write.
    e->close();
    r->close();
    return id;
}
// Sets the base point while the new record is still open, then closes it so that appendTo can open
// it for write. The base point is the spot in the block that lands on a reference's insertion
// point.
AcDbObjectId newBlock(AcDbDatabase* db, const wchar_t* name, const AcGePoint3d& origin) {
    AcDbObjectId id;
    if (auto* rec = newBlockRecord(db, name, id)) {
        rec->setOrigin(origin);
        rec->close();
    }
    return id;
}

// Explodes into two lines of its own colours; draws through the default (its pieces).
class ZkTwoLines : public AcDbEntity {
public:
    AcRxClass* isA() const override { return AcDbEntity::desc(); }
protected:
    // The pieces are handed over in the array and belong to the caller. One is by block and one
    // has a fixed colour, so a drawing of them shows both how a colour is inherited and how it is
    // kept.
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& out) const override {
        auto* a = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
        a->setColorIndex(0);   // by block: takes the drawing entity's colour
        auto* b = new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0));
        b->setColorIndex(5);
        out.append(a);
        out.append(b);
        return Acad::eOk;
    }
};
// Asks for viewport drawing, as custom entities with an empty form do.
class ZkViewportOnly : public AcDbEntity {
public:
    AcRxClass* isA() const override { return AcDbEntity::desc(); }
    // Set in subViewportDraw, so a test can tell that the viewport pass ran even apart from what
    // it recorded.
    mutable bool viewportAsked = false;
protected:
    // Returning false says the world pass did not finish the drawing, which is what brings on the
    // call to subViewportDraw.
    Adesk::Boolean subWorldDraw(AcGiWorldDraw*) override { return Adesk::kFalse; }
    void subViewportDraw(AcGiViewportDraw* vd) override {
        viewportAsked = true;
        AcGePoint3d pts[2] = {AcGePoint3d(0, 0, 0), AcGePoint3d(2, 2, 0)};
        vd->geometry().polyline(2, pts);
    }
};
}  // namespace

TEST(GiRecording, SimpleKindsDrawTheirOwnPrimitives) {
    AcGiRecordingDraw wd;
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    line.setColorIndex(3);
    ASSERT_TRUE(wd.drawEntity(&line));
    AcDbCircle circle(AcGePoint3d(1, 2, 0), AcGeVector3d::kZAxis, 3);
    wd.drawEntity(&circle);
    // The angles run from 0 to a quarter turn at radius 10, so the recorded arc starts at (10, 0)
    // and ends at (0, 10).
    AcDbArc arc(AcGePoint3d(0, 0, 0), 10, 0, kPi / 2);
    wd.drawEntity(&arc);
    AcDbPoint point(AcGePoint3d(5, 5, 0));
    wd.drawEntity(&point);
    AcDbSolid solid(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0), AcGePoint3d(0, 2, 0), AcGePoint3d(4, 2, 0));
    wd.drawEntity(&solid);
    const auto& p = wd.primitives();
    // This check must stop the test when it fails, because the lines below index all five
    // primitives.
    ASSERT_EQ(5u, p.size());
    EXPECT_EQ(AcGiPrimitive::kPolyline, p[0].kind);
    ASSERT_EQ(2, p[0].points.length());
    expectPt(p[0].points[1], 10, 0);
    EXPECT_EQ(3, p[0].color);
    EXPECT_EQ(AcGiPrimitive::kCircle, p[1].kind);
    expectPt(p[1].center, 1, 2);
    EXPECT_NEAR(3, p[1].radius, kTol);
    // 256 is the by-layer colour index: the circle was given no colour, and the line's 3 must not
    // leak into it.
    EXPECT_EQ(256, p[1].color);
    EXPECT_EQ(AcGiPrimitive::kArc, p[2].kind);
    EXPECT_NEAR(kPi / 2, p[2].sweep, kTol);
    expectPt(p[2].points[0], 10, 0);
    expectPt(p[2].points[1], 0, 10);
    // A point is recorded as a polyline too, beginning at its position.
    EXPECT_EQ(AcGiPrimitive::kPolyline, p[3].kind);
    expectPt(p[3].points[0], 5, 5);
    // a 2D solid is a filled outline going round its corners 0, 1, 3, 2
    EXPECT_EQ(AcGiPrimitive::kPolygon, p[4].kind);
    EXPECT_EQ(kAcGiFillAlways, p[4].fillType);
    ASSERT_EQ(4, p[4].points.length());
    // Corner 3, (4, 2), comes third and corner 2, (0, 2), last. Taken in plain index order the
    // outline would cross itself like a bow tie.
    expectPt(p[4].points[2], 4, 2);
    expectPt(p[4].points[3], 0, 2);
    // the traits go back for what follows
    EXPECT_EQ(kAcGiFillNever, wd.subEntityTraits().fillType());
}

TEST(GiRecording, PolylinesDrawRunsOfLinesArcsAndWideBands) {
    AcDbPolyline pl;
    pl.addVertexAt(0, AcGePoint2d(0, 0));
    // The bulge is the tangent of a quarter of the sweep: 1.0 is tan 45°, so the sweep is 180°.
    // Over the chord of 10 from (10, 0) to (10, 10) that gives the centre (10, 5) and radius 5
    // checked below.
    pl.addVertexAt(1, AcGePoint2d(10, 0), 1.0);   // a half circle to (10, 10)
    pl.addVertexAt(2, AcGePoint2d(10, 10));
    pl.addVertexAt(3, AcGePoint2d(0, 10));
    pl.setElevation(2);
    AcGiRecordingDraw wd;
    wd.drawEntity(&pl);
    const auto& p = wd.primitives();
    // Four vertices of an open polyline make three segments; the arc in the middle splits the
    // straight ones into two separate runs.
    ASSERT_EQ(3u, p.size());
    EXPECT_EQ(AcGiPrimitive::kPolyline, p[0].kind);
    expectPt(p[0].points[0], 0, 0, 2);
    expectPt(p[0].points[1], 10, 0, 2);
    EXPECT_EQ(AcGiPrimitive::kArc, p[1].kind);
    expectPt(p[1].center, 10, 5, 2);
    EXPECT_NEAR(5, p[1].radius, kTol);
    EXPECT_NEAR(kPi, p[1].sweep, kTol);
    EXPECT_EQ(AcGiPrimitive::kPolyline, p[2].kind);
    expectPt(p[2].points[1], 0, 10, 2);
    // a wide segment is a filled band
    AcDbPolyline wide;
    // After the point come the bulge and the start and end widths. A width of 2 reaches 1 to each
    // side of the centre line, hence the extents from y = -1 to y = 1.
    wide.addVertexAt(0, AcGePoint2d(0, 0), 0, 2, 2);
    wide.addVertexAt(1, AcGePoint2d(10, 0), 0, 2, 2);
    AcGiRecordingDraw w2;
    w2.drawEntity(&wide);
    ASSERT_EQ(1u, w2.primitives().size());
    const AcGiPrimitive& band = w2.primitives()[0];
    EXPECT_EQ(AcGiPrimitive::kPolygon, band.kind);
    EXPECT_EQ(kAcGiFillAlways, band.fillType);
    AcDbExtents ext;
    ASSERT_TRUE(w2.extents(ext));
    expectPt(ext.minPoint(), 0, -1);
    expectPt(ext.maxPoint(), 10, 1);
}

TEST(GiRecording, TextsCarryPositionDirectionAndHeight) {
    // The last argument is the rotation; a quarter turn makes the text's direction (0, 1).
    AcDbText t(AcGePoint3d(1, 2, 0), L"ABC", AcDbObjectId::kNull, 2.5, kPi / 2);
    AcGiRecordingDraw wd;
    wd.drawEntity(&t);
    ASSERT_EQ(1u, wd.primitives().size());
    const AcGiPrimitive& p = wd.primitives()[0];
    EXPECT_EQ(AcGiPrimitive::kText, p.kind);
    EXPECT_EQ(L"ABC", p.text);
    expectPt(p.position, 1, 2);
    EXPECT_NEAR(0, p.direction.x, kTol);
    EXPECT_NEAR(1, p.direction.y, kTol);
    EXPECT_NEAR(2.5, p.height, kTol);
    // a fitted text is stretched between its two points (no font here: a cell of the height per character)
    AcDbText fit(AcGePoint3d(0, 0, 0), L"ABCD", AcDbObjectId::kNull, 1);
    fit.setHorizontalMode(AcDb::kTextFit);
    fit.setAlignmentPoint(AcGePoint3d(8, 0, 0));
    AcGiRecordingDraw wf;
    wf.drawEntity(&fit);
    ASSERT_EQ(1u, wf.primitives().size());
    // Four characters of height 1 are 4 wide by themselves; filling the 8 between the two points
    // takes a factor of 2, while the height stays 1.
    EXPECT_NEAR(2, wf.primitives()[0].widthFactor, kTol);
    EXPECT_NEAR(1, wf.primitives()[0].height, kTol);
    // an invisible attribute draws nothing; a definition outside a block shows its tag
    AcDbAttribute a(AcGePoint3d(0, 0, 0), L"v", L"TAG");
    a.setInvisible(true);
    AcDbAttributeDefinition d(AcGePoint3d(0, 0, 0), L"default", L"tag", L"prompt");
    AcGiRecordingDraw w2;
    w2.drawEntity(&a);
    w2.drawEntity(&d);
    ASSERT_EQ(1u, w2.primitives().size());
    // The definition was made with "tag" in small letters and is drawn in capitals.
    EXPECT_EQ(L"TAG", w2.primitives()[0].text);
}

TEST(GiRecording, BlockReferencesDrawTheirBlockTransformedWithByBlockResolved) {
    AcDbDatabase db(true, true);
    AcDbObjectId red = addLayer(&db, L"RED", 1);
    AcDbObjectId block = newBlock(&db, L"B", AcGePoint3d(1, 0, 0));
    auto* l = new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(3, 0, 0));
    // Comes before the colour is set, because it takes colour and layer from the database's
    // current settings and would overwrite an earlier choice.
    l->setDatabaseDefaults(&db);
    l->setColorIndex(0);
    appendTo(block, l);
    auto* c = new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 1);
    c->setDatabaseDefaults(&db);
    c->setColorIndex(1);
    appendTo(block, c);
    auto* def = new AcDbAttributeDefinition(AcGePoint3d(1, 2, 0), L"x", L"NAME", L"?");
    def->setDatabaseDefaults(&db);
    appendTo(block, def);
    auto* br = new AcDbBlockReference(AcGePoint3d(10, 10, 0), block);
    br->setDatabaseDefaults(&db);
    br->setLayer(red);
    br->setColorIndex(3);
    br->setRotation(kPi / 2);
    br->setScaleFactors(AcGeScale3d(2));
    // appendTo has closed the reference, so it is opened again by id for drawing.
    AcDbObjectId brId = appendTo(db.modelSpaceId(), br);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ref, brId, AcDb::kForRead));
    AcGiRecordingDraw wd;
    wd.drawEntity(ref);
    ref->close();
    const auto& p = wd.primitives();
    // the attribute definition is not drawn: it belongs to the references' attributes
    ASSERT_EQ(2u, p.size());
    // A block point has the base point taken off, is scaled by 2, turned by 90° and moved to (10,
    // 10). The line's start (1, 0) becomes (0, 0) and lands on (10, 10); its end (3, 0) becomes
    // (2, 0), (4, 0), (0, 4) and lands on (10, 14).
    expectPt(p[0].points[0], 10, 10);
    expectPt(p[0].points[1], 10, 14);
    EXPECT_EQ(3, p[0].color);          // by block: the reference's colour
    EXPECT_EQ(red, p[0].layerId);      // layer 0: the reference's layer
    EXPECT_EQ(AcGiPrimitive::kCircle, p[1].kind);
    // By the same steps (1, 1) becomes (0, 1), (0, 2), (-2, 0) and lands on (8, 10).
    expectPt(p[1].center, 8, 10);
    EXPECT_NEAR(2, p[1].radius, kTol);
    // The circle's own colour index 1 stands against the reference's 3, though its layer is still
    // replaced.
    EXPECT_EQ(1, p[1].color);
    EXPECT_EQ(red, p[1].layerId);
    // nothing pushed stays pushed
    EXPECT_TRUE(wd.geometry().getModelToWorldTransform().isEqualTo(AcGeMatrix3d::kIdentity));
}

TEST(GiRecording, MirroredAndStretchedBlocks) {
    AcDbDatabase db(true, true);
    AcDbObjectId block = newBlock(&db, L"A", AcGePoint3d(0, 0, 0));
    auto* a = new AcDbArc(AcGePoint3d(0, 0, 0), 1, 0, kPi / 2);
    a->setDatabaseDefaults(&db);
    appendTo(block, a);
    // The reference is never appended: it finds its block by id, and the same object is drawn
    // again below with another scale.
    AcDbBlockReference br(AcGePoint3d(0, 0, 0), block);
    br.setDatabaseDefaults(&db);
    // mirrored in x: the arc runs from (-1, 0) to (0, 1) and still from its start by its sweep
    br.setScaleFactors(AcGeScale3d(-1, 1, 1));
    AcGiRecordingDraw wd;
    wd.drawEntity(&br);
    ASSERT_EQ(1u, wd.primitives().size());
    const AcGiPrimitive& p = wd.primitives()[0];
    ASSERT_EQ(AcGiPrimitive::kArc, p.kind);
    expectPt(p.points[0], -1, 0);
    expectPt(p.points[1], 0, 1);
    // The vector v is square to the start vector in the arc's plane, so the next line walks the
    // sweep from the start. With the normal still +z and a positive sweep the walk from (-1, 0)
    // would end at (0, -1), so start and end points alone would not show that the mirrored arc
    // turns the right way.
    AcGeVector3d v = p.normal.crossProduct(p.startVector);
    AcGePoint3d end = p.center + (p.startVector * std::cos(p.sweep) + v * std::sin(p.sweep)) * p.radius;
    expectPt(end, 0, 1);
    // stretched unevenly: the arc becomes a flattened curve through the stretched points
    br.setScaleFactors(AcGeScale3d(2, 1, 1));
    AcGiRecordingDraw w2;
    w2.drawEntity(&br);
    ASSERT_EQ(1u, w2.primitives().size());
    const AcGiPrimitive& q = w2.primitives()[0];
    EXPECT_EQ(AcGiPrimitive::kPolyline, q.kind);
    ASSERT_GT(q.points.length(), 8);
    expectPt(q.points[0], 2, 0);
    expectPt(q.points.last(), 0, 1);
    // The unit circle stretched by 2 in x is the ellipse x²/4 + y² = 1; (2, 0) gives 4/4 + 0 = 1.
    // Each vertex must lie on the true curve, not just near it.
    for (const auto& pt : q.points) EXPECT_NEAR(1, pt.x * pt.x / 4 + pt.y * pt.y, 1e-9);
}

TEST(GiRecording, ABlockHoldingItselfIsRefusedAndDeepNestingStops) {
    AcDbDatabase db(true, true);
    AcDbObjectId self = newBlock(&db, L"SELF", AcGePoint3d(0, 0, 0));
    AcDbBlockTableRecord* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, self, AcDb::kForWrite));
    AcDbBlockReference loop(AcGePoint3d(1, 0, 0), self);
    // The refused reference does not pass to the database, so it can live on the stack here.
    EXPECT_EQ(Acad::eSelfReference, r->appendAcDbEntity(&loop));
    r->close();
    // A chain of blocks, each a line and the next one moved by 1, deeper than drawing goes.
    AcDbObjectId block;
    // Built from the innermost block outwards: each new block refers to the one made before it,
    // and the last one made is the outermost.
    for (int i = 0; i < AcGiRecordingDraw::kMaxDepth + 8; ++i) {
        AcDbObjectId next = newBlock(&db, (L"CHAIN" + std::to_wstring(i)).c_str(), AcGePoint3d(0, 0, 0));
        appendTo(next, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
        // The first block has nothing to refer to. The line is appended ahead of the reference, so
        // each level records its line before going deeper.
        if (!block.isNull()) appendTo(next, new AcDbBlockReference(AcGePoint3d(1, 0, 0), block));
        block = next;
    }
    AcDbBlockReference br(AcGePoint3d(0, 0, 0), block);
    AcGiRecordingDraw wd;
    wd.drawEntity(&br);
    // One line is recorded for each level reached, so the count is the depth at which drawing
    // stopped.
    EXPECT_EQ((size_t)AcGiRecordingDraw::kMaxDepth, wd.primitives().size());
    // The outermost line starts at x = 0 and each level adds 1: with a limit of 3 the starts would
    // be 0, 1 and 2, the last being the limit less one.
    expectPt(wd.primitives().back().points[0], AcGiRecordingDraw::kMaxDepth - 1, 0);
}

TEST(GiRecording, DefaultDrawsTheExplodedPiecesAndViewportDrawFollowsFalse) {
    ZkTwoLines e;
    e.setColorIndex(2);
    AcGiRecordingDraw wd;
    wd.drawEntity(&e);
    ASSERT_EQ(2u, wd.primitives().size());
    EXPECT_EQ(2, wd.primitives()[0].color);
    EXPECT_EQ(5, wd.primitives()[1].color);
    // After the pieces the entity's own colour is back in the traits, not the 5 of the last piece.
    EXPECT_EQ(2, wd.subEntityTraits().color());
    ZkViewportOnly v;
    AcGiRecordingDraw w2;
    w2.drawEntity(&v);
    EXPECT_TRUE(v.viewportAsked);
    ASSERT_EQ(1u, w2.primitives().size());
    expectPt(w2.primitives()[0].points[1], 2, 2);
    // simple refusals draw nothing
    AcDb3dSolid solid;
    AcGiRecordingDraw w3;
    w3.drawEntity(&solid);
    EXPECT_TRUE(w3.primitives().empty());
}

TEST(GiRecording, ModelTransformsAndHostileShellData) {
    AcGiRecordingDraw wd;
    AcGiWorldGeometry& g = wd.geometry();
    // The transform pushed last is applied first: (1, 0) is scaled to (2, 0), then moved to (7,
    // 0). Pushed the other way round it would land on (12, 0).
    g.pushModelTransform(AcGeMatrix3d::translation(AcGeVector3d(5, 0, 0)));
    g.pushModelTransform(AcGeMatrix3d::scaling(2));
    AcGePoint3d pts[3] = {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0)};
    // A face is a vertex count followed by that many indices into the point array: here one
    // triangle over points 0, 1 and 2.
    Adesk::Int32 faces[4] = {3, 0, 1, 2};
    g.shell(3, pts, 4, faces);
    Adesk::Int32 bad[4] = {3, 0, 1, 7};   // names a vertex that does not exist
    g.shell(3, pts, 4, bad);
    Adesk::Int32 cut[3] = {5, 0, 1};      // a count beyond the list
    g.shell(3, pts, 3, cut);
    g.circle(AcGePoint3d(0, 0, 0), 1, AcGeVector3d::kZAxis);
    EXPECT_TRUE(g.popModelTransform());
    EXPECT_TRUE(g.popModelTransform());
    // Two transforms were pushed, so a third pop has nothing to take off and says so.
    EXPECT_FALSE(g.popModelTransform());
    // Only the good shell and the circle are recorded; both malformed shells leave nothing behind,
    // not even a part.
    ASSERT_EQ(2u, wd.primitives().size());
    expectPt(wd.primitives()[0].points[1], 7, 0);
    EXPECT_NEAR(2, wd.primitives()[1].radius, kTol);
    expectPt(wd.primitives()[1].center, 5, 0);
    wd.setRegenType(kAcGiForExplode);
    EXPECT_EQ(kAcGiForExplode, wd.regenType());
    wd.setAbort(true);
    EXPECT_TRUE(wd.regenAbort());
}

TEST(GiRecording, SolidHatchesAreFilledLoops) {
    AcDbHatch h;
    h.setPattern(AcDbHatch::kPreDefined, L"SOLID");
    AcGePoint2dArray v;
    v.append(AcGePoint2d(0, 0));
    v.append(AcGePoint2d(4, 0));
    v.append(AcGePoint2d(4, 3));
    // Left empty: the loop has no bulges, so its edges are straight.
    AcGeDoubleArray b;
    ASSERT_EQ(Acad::eOk, h.appendLoop(AcDbHatch::kExternal | AcDbHatch::kPolyline, v, b));
    AcGiRecordingDraw wd;
    wd.drawEntity(&h);
    ASSERT_EQ(1u, wd.primitives().size());
    EXPECT_EQ(AcGiPrimitive::kPolygon, wd.primitives()[0].kind);
    EXPECT_EQ(kAcGiFillAlways, wd.primitives()[0].fillType);
    // A triangle needs at least its three corners; the exact count is left open.
    EXPECT_GE(wd.primitives()[0].points.length(), 3);
}

namespace {
// A drawable of its own: a green colour by value, drawn per viewport (as a trackball circle is).
class ZkGadget : public AcGiDrawable {
public:
    // Only kept and handed back through gsNode; the gadget neither makes nor deletes the node.
    AcGsNode* node = nullptr;
    Adesk::Boolean isPersistent() const override { return Adesk::kFalse; }
    AcDbObjectId id() const override { return AcDbObjectId::kNull; }
    void setGsNode(AcGsNode* n) override { node = n; }
    AcGsNode* gsNode() const override { return node; }
protected:
    // Sets the traits apart from any geometry; the colour has to be in place by the time the
    // circle is drawn to be recorded with it. The result 0 raises no attribute flags.
    Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* t) override {
        AcCmEntityColor c;
        c.setRGB(0, 200, 0);
        t->setTrueColor(c);
        return 0;
    }
    Adesk::Boolean subWorldDraw(AcGiWorldDraw*) override { return Adesk::kFalse; }
    void subViewportDraw(AcGiViewportDraw* vd) override {
        AcGePoint3d target;
        // The centre comes from the viewport's camera, which the world pass does not have; this is
        // why the circle is drawn per viewport.
        vd->viewport().getCameraTarget(target);
        vd->geometry().circle(target, 4, AcGeVector3d::kZAxis);
    }
};
}  // namespace

TEST(GiRecording, DrawablesSetTheirTraitsAndDrawPerViewport) {
    ZkGadget g;
    AcDbExtents ext;
    // The gadget gives no extents of its own, so asking for its bounds has to fail rather than
    // return an empty box.
    EXPECT_FALSE(g.bounds(ext));
    AcGiRecordingDraw wd;
    ASSERT_TRUE(wd.drawDrawable(&g));
    ASSERT_EQ(1u, wd.primitives().size());
    const AcGiPrimitive& p = wd.primitives()[0];
    EXPECT_EQ(AcGiPrimitive::kCircle, p.kind);
    EXPECT_NEAR(4, p.radius, kTol);
    // The colour set as a trait has to reach the primitive as an RGB value, not turned into a
    // colour index.
    EXPECT_TRUE(p.trueColor.isByColor());
    EXPECT_EQ(200, p.trueColor.green());
}
