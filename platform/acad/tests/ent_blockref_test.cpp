// Block references and attributes: block transform, transforms, explode, extents, files.
#include <cmath>
#include <memory>
#include "test_support.h"

namespace {
// Block "B" with base point (1,0): a line (1,0)-(3,0), a circle at (1,1) of radius 1, an attribute definition NAME.
AcDbObjectId makeBlock(AcDbDatabase* db) {
    // The id stays null if the record cannot be made, and the caller gets that null id.
    AcDbObjectId id;
    auto* rec = newBlockRecord(db, L"B", id);
    if (!rec) return id;
    // The base point is what lands on a reference's position, so the tests take (1,0) away from a
    // point before scaling and turning it.
    rec->setOrigin(AcGePoint3d(1, 0, 0));
    auto* l = new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(3, 0, 0));
    l->setDatabaseDefaults(db);
    // The order of appending matters: explode gives back line, circle and definition in this
    // order, and the tests pick them by index.
    rec->appendAcDbEntity(l);
    l->close();
    auto* c = new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 1);
    c->setDatabaseDefaults(db);
    rec->appendAcDbEntity(c);
    c->close();
    // The tag is given in small letters on purpose; the tests expect it back as NAME.
    auto* d = new AcDbAttributeDefinition(AcGePoint3d(1, 2, 0), L"default", L"name", L"Name?", db->textstyle());
    d->setDatabaseDefaults(db);
    d->setHeight(0.5);
    rec->appendAcDbEntity(d);
    d->close();
    rec->close();
    return id;
}
// Inserts the block into model space and makes one attribute for each attribute definition found
// in it. The checks are EXPECT_ and not ASSERT_, because a function that returns a value cannot
// use the latter.
AcDbObjectId insertWithAttribute(AcDbDatabase* db, AcDbObjectId block, const AcGePoint3d& at, double rot, double scale) {
    auto* br = new AcDbBlockReference(at, block);
    br->setDatabaseDefaults(db);
    br->setRotation(rot);
    br->setScaleFactors(AcGeScale3d(scale));
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite));
    AcDbObjectId id;
    // The reference must be in the database before the loop below, or appendAttribute would answer
    // eNoDatabase. It stays open until its attributes are in.
    EXPECT_EQ(Acad::eOk, ms->appendAcDbEntity(id, br));
    ms->close();
    AcDbBlockTableRecord* rec = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(rec, block, AcDb::kForRead));
    for (AcDbObjectId e : rec->entityIds()) {
        AcDbAttributeDefinition* def = nullptr;
        // Opening through a typed pointer fails for the line and the circle, which is how the loop
        // passes over what is not a definition.
        if (acdbOpenObject(def, e, AcDb::kForRead) != Acad::eOk) continue;
        auto* a = new AcDbAttribute;
        a->setDatabaseDefaults(db);
        EXPECT_EQ(Acad::eOk, a->setAttributeFromBlock(def, br->blockTransform()));
        // Replaces the text "default" that came from the definition, so a file that reads back the
        // definition's text would be noticed; the Chinese character also tests the encoding.
        a->setTextString(L"门 D1");
        EXPECT_EQ(Acad::eOk, br->appendAttribute(a));
        a->close();
        def->close();
    }
    rec->close();
    br->close();
    return id;
}
}  // namespace

TEST(BlockReference, BlockTransformExplodeAndExtents) {
    AcDbDatabase db(true, true);
    AcDbObjectId block = makeBlock(&db);
    AcDbBlockReference br(AcGePoint3d(10, 10, 0), block);
    br.setRotation(kPi / 2);
    br.setScaleFactors(AcGeScale3d(2));
    AcGePoint3d p(3, 0, 0);
    p.transformBy(br.blockTransform());
    // (3,0) less the base (1,0) is (2,0), doubled (4,0), turned by a quarter (0,4), and moved by
    // (10,10) it is (10,14).
    expectPt(p, 10, 14);
    AcDbVoidPtrArray parts;
    ASSERT_EQ(Acad::eOk, br.explode(parts));
    ASSERT_EQ(3, parts.length());
    auto* l = AcDbLine::cast(static_cast<AcDbEntity*>(parts[0]));
    ASSERT_TRUE(l);
    expectPt(l->startPoint(), 10, 10);
    expectPt(l->endPoint(), 10, 14);
    auto* c = AcDbCircle::cast(static_cast<AcDbEntity*>(parts[1]));
    ASSERT_TRUE(c);
    // (1,1) less the base is (0,1), doubled (0,2), turned (-2,0), moved (8,10).
    expectPt(c->center(), 8, 10);
    EXPECT_NEAR(2, c->radius(), kTol);
    auto* d = AcDbAttributeDefinition::cast(static_cast<AcDbEntity*>(parts[2]));
    ASSERT_TRUE(d);
    // The definition comes out as a definition still, with its tag, and not as text showing its
    // value.
    EXPECT_STREQ(L"NAME", d->tagConst());
    EXPECT_NEAR(1, d->height(), kTol);
    // The parts are new entities outside any database, so the caller owns them and deletes them
    // below.
    EXPECT_TRUE(d->objectId().isNull());
    for (void* q : parts) delete static_cast<AcDbEntity*>(q);
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, br.getGeomExtents(ext));
    // The circle covers x 6 to 10 and y 8 to 12, and the line goes up to y 14. The definition, at
    // (6,10) with its letters reaching left of that, does not widen the box.
    expectPt(ext.minPoint(), 6, 8);
    expectPt(ext.maxPoint(), 10, 14);
    // non-uniform scaling cannot carry a circle: explode refuses and gives nothing
    br.setScaleFactors(AcGeScale3d(1, 2, 1));
    // The array still holds the pointers deleted above; without emptying it, the check that a
    // refused explode adds nothing would fail.
    parts.removeAll();
    EXPECT_EQ(Acad::eCannotScaleNonUniformly, br.explode(parts));
    EXPECT_TRUE(parts.isEmpty());
}

// A matrix and the fields expected after it is applied to an unturned, unscaled reference at
// (10,10): position, rotation in degrees, and the x and y scale factors.
struct BrCase { const char* name; AcGeMatrix3d m; double px, py, rotDeg, sx, sy; };
class BlockReferenceTransform : public ::testing::TestWithParam<BrCase> {};
TEST_P(BlockReferenceTransform, FoldsTheMatrixIntoItsFields) {
    const BrCase& c = GetParam();
    AcDbDatabase db(true, true);
    AcDbObjectId block = makeBlock(&db);
    AcDbBlockReference br(AcGePoint3d(10, 10, 0), block);
    // Taken before transformBy changes the reference. The block transform acts first and the
    // case's matrix second, hence this order of the product.
    AcGeMatrix3d expected = c.m * br.blockTransform();
    ASSERT_EQ(Acad::eOk, br.transformBy(c.m));
    expectPt(br.position(), c.px, c.py);
    EXPECT_NEAR(c.rotDeg, br.rotation() * 180 / kPi, 1e-7);
    EXPECT_NEAR(c.sx, br.scaleFactors().sx, kTol);
    EXPECT_NEAR(c.sy, br.scaleFactors().sy, kTol);
    // The normal keeps pointing up even for the mirrored cases; the mirroring is held in a
    // negative x scale instead.
    EXPECT_NEAR(1, br.normal().z, kTol);
    // Comparing whole matrices catches fields that look right one by one but do not add up to the
    // same transform.
    EXPECT_TRUE(br.blockTransform().isEqualTo(expected, AcGeTol()));
}
// Both mirrors end with an x scale of -1. Flipping y, as mirrorXZ does, equals flipping x and then
// turning by 180 degrees: (1,2) becomes (-1,2), then (1,-2). The case names become part of the
// test names, so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(Table, BlockReferenceTransform, ::testing::Values(
    BrCase{"move", AcGeMatrix3d::translation(AcGeVector3d(1, -2, 0)), 11, 8, 0, 1, 1},
    BrCase{"rotate90", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis), -10, 10, 90, 1, 1},
    BrCase{"scale3", AcGeMatrix3d::scaling(3), 30, 30, 0, 3, 3},
    BrCase{"mirrorYZ", AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis)), -10, 10, 0, -1, 1},
    BrCase{"mirrorXZ", AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis)), 10, -10, 180, -1, 1}),
    [](const ::testing::TestParamInfo<BrCase>& i) { return std::string(i.param.name); });

TEST(BlockReference, AttributesFollowAndBelongToTheReference) {
    AcDbDatabase db(true, true);
    AcDbObjectId block = makeBlock(&db);
    AcDbObjectId id = insertWithAttribute(&db, block, AcGePoint3d(10, 10, 0), kPi / 2, 2);
    AcDbBlockReference* br = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(br, id, AcDb::kForWrite));
    // The iterator is allocated for the caller, so the unique_ptr frees it.
    std::unique_ptr<AcDbObjectIterator> it(br->attributeIterator());
    ASSERT_FALSE(it->done());
    AcDbObjectId aid = it->objectId();
    it->step();
    EXPECT_TRUE(it->done());
    AcDbAttribute* a = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(a, aid, AcDb::kForRead));
    EXPECT_STREQ(L"NAME", a->tagConst());
    // The owner is the reference, not model space or the block record.
    EXPECT_EQ(id, a->ownerId());
    expectPt(a->position(), 6, 10);   // (1,2) - base (1,0) -> (0,4) -> rotated (-4,0) -> + (10,10)
    // The definition's height of 0.5 times the scale of 2.
    EXPECT_NEAR(1, a->height(), kTol);
    EXPECT_NEAR(kPi / 2, a->rotation(), kTol);
    a->close();
    // moving the reference moves its attribute
    ASSERT_EQ(Acad::eOk, br->transformBy(AcGeMatrix3d::translation(AcGeVector3d(1, 1, 0))));
    // Opened again to read the new place: (6,10) plus (1,1) is (7,11).
    ASSERT_EQ(Acad::eOk, acdbOpenObject(a, aid, AcDb::kForRead));
    expectPt(a->position(), 7, 11);
    a->close();
    // erasing the reference erases its attributes
    ASSERT_EQ(Acad::eOk, br->erase());
    br->close();
    // Asked through the id, which can still tell about an attribute that has been erased.
    EXPECT_TRUE(aid.isErased());
    // a reference outside a database cannot take attributes
    AcDbBlockReference loose(AcGePoint3d(), block);
    auto* extra = new AcDbAttribute(AcGePoint3d(), L"x", L"T");
    EXPECT_EQ(Acad::eNoDatabase, loose.appendAttribute(extra));
    // A refused attribute has not changed hands, so it is deleted here.
    delete extra;
    AcDbAttribute bad;
    // Tags hold no blanks and are kept in capitals: a blank is refused, small letters are accepted
    // and converted.
    EXPECT_EQ(Acad::eInvalidInput, bad.setTag(L"two words"));
    EXPECT_EQ(Acad::eOk, bad.setTag(L"lower"));
    EXPECT_STREQ(L"LOWER", bad.tagConst());
}

TEST(BlockReferenceDxf, RoundTripWithAttributesAndEzdxfAudit) {
    TempDir dir;
    AcDbDatabase db(true, true);
    AcDbObjectId block = makeBlock(&db);
    insertWithAttribute(&db, block, AcGePoint3d(10, 10, 0), kPi / 2, 2);
    auto* plain = new AcDbBlockReference(AcGePoint3d(0, 5, 0), block);
    plain->setDatabaseDefaults(&db);
    // A mirrored reference without attributes, to show that a negative scale survives the file and
    // that no attributes appear from the definition alone.
    plain->setScaleFactors(AcGeScale3d(-1, 1, 1));
    addToModel(&db, plain);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("b.dxf").c_str(), false));
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("b.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "for e in doc.modelspace().query('INSERT'):\n"
                           "    print('INSERT', e.dxf.name, round(e.dxf.rotation, 6), round(e.dxf.xscale, 6), [(t.dxf.tag, t.dxf.text) for t in e.attribs])\n"
                           "print('ATTDEF', [d.dxf.tag for d in doc.blocks.get('B').query('ATTDEF')])\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("INSERT B 90.0 2.0 [('NAME', '门 D1')]")) << out;
    // The rotation prints as 0 and not 0.0, which is ezdxf's own default for a value absent from
    // the file; the reference with attributes prints 90.0, a number that was read.
    EXPECT_NE(std::string::npos, out.find("INSERT B 0 -1.0 []")) << out;
    EXPECT_NE(std::string::npos, out.find("ATTDEF ['NAME']")) << out;

    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("b.dxf").c_str())) << back.lastError();
    auto ids = modelIds(&back);
    ASSERT_EQ(2u, ids.size());   // the attribute is not a model-space entity
    AcDbBlockReference* br = nullptr;
    // Entities come back in the order they were added, so the first id is the turned reference and
    // the second the mirrored one.
    ASSERT_EQ(Acad::eOk, acdbOpenObject(br, ids[0], AcDb::kForRead));
    expectPt(br->position(), 10, 10);
    EXPECT_NEAR(kPi / 2, br->rotation(), kTol);
    EXPECT_NEAR(2, br->scaleFactors().sy, kTol);
    ASSERT_EQ(1, br->attributeIds().length());
    AcDbAttribute* a = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(a, br->attributeIds()[0], AcDb::kForRead));
    EXPECT_STREQ(L"门 D1", a->textStringConst());
    EXPECT_STREQ(L"NAME", a->tagConst());
    // The owner must be the id in the new database, so ownership is rebuilt on reading.
    EXPECT_EQ(ids[0], a->ownerId());
    a->close();
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, br->getGeomExtents(ext));
    EXPECT_NEAR(8, ext.minPoint().y, 1e-6);   // the circle's bottom; the attribute adds to the left
    // The right edge of circle and line. The left and top edges are left out because the
    // attribute's text, turned by a quarter, runs up and to the left from (6,10), and how far
    // depends on its width.
    EXPECT_NEAR(10, ext.maxPoint().x, 1e-6);
    br->close();
    ASSERT_EQ(Acad::eOk, acdbOpenObject(br, ids[1], AcDb::kForRead));
    EXPECT_NEAR(-1, br->scaleFactors().sx, kTol);
    EXPECT_TRUE(br->attributeIds().isEmpty());
    br->close();
}

// The opposite direction to the test above: ezdxf writes the file and this reader takes it, so a
// mistake shared by our own writer and reader cannot hide.
TEST(BlockReferenceDxf, ReadsInsertsWrittenByEzdxf) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.new('R2010')\n"
                           "b = doc.blocks.new('TAGGED', base_point=(0, 0))\n"
                           "b.add_line((0, 0), (1, 0))\n"
                           "b.add_attdef('NO', (0, 1), dxfattribs={'height': 0.25})\n"
                           "ins = doc.modelspace().add_blockref('TAGGED', (5, 5), dxfattribs={'rotation': 30, 'xscale': 2, 'yscale': 2})\n"
                           "ins.add_auto_attribs({'NO': 'A-7'})\n"
                           "doc.saveas('" + dir.file("e.dxf") + "')\n", out)) << out;
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("e.dxf").c_str())) << db.lastError();
    auto ids = modelIds(&db);
    ASSERT_EQ(1u, ids.size());
    AcDbBlockReference* br = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(br, ids[0], AcDb::kForRead));
    // The file holds 30 degrees, the reference radians.
    EXPECT_NEAR(kPi / 6, br->rotation(), 1e-12);
    ASSERT_EQ(1, br->attributeIds().length());
    AcDbAttribute* a = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(a, br->attributeIds()[0], AcDb::kForRead));
    EXPECT_STREQ(L"A-7", a->textStringConst());
    a->close();
    AcDbVoidPtrArray parts;
    ASSERT_EQ(Acad::eOk, br->explode(parts));
    // The line and the attribute definition; the attribute that belongs to the reference is not
    // among the parts.
    ASSERT_EQ(2, parts.length());
    auto* l = AcDbLine::cast(static_cast<AcDbEntity*>(parts[0]));
    ASSERT_TRUE(l);
    // (1,0) doubled is (2,0), turned by 30 degrees about (1.732,1), moved by (5,5) about
    // (6.732,6).
    expectPt(l->endPoint(), 5 + 2 * std::cos(kPi / 6), 5 + 2 * std::sin(kPi / 6));
    for (void* q : parts) delete static_cast<AcDbEntity*>(q);
    br->close();
}

namespace {
// Makes a new line on each call, since an entity can belong to one block only.
AcDbLine* unitLine() { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)); }
}  // namespace

// No block may insert itself, directly or through other blocks: adding such
// a reference to a block, pointing a reference in a block at one, or
// inserting a drawing under the name of a block it inserts is refused.
TEST(BlockReference, NoBlockMayInsertItself) {
    AcDbDatabase db(true, true);
    // Built from the bottom up, because a reference needs the id of its block: C inserts B, B
    // inserts A, and D is empty and apart from them.
    AcDbObjectId a = blockOf(&db, L"A", {unitLine()});
    AcDbObjectId b = blockOf(&db, L"B", {new AcDbBlockReference(AcGePoint3d(0, 0, 0), a)});
    AcDbObjectId c = blockOf(&db, L"C", {new AcDbBlockReference(AcGePoint3d(0, 0, 0), b)});
    AcDbObjectId d = blockOf(&db, L"D", {});
    struct Case {
        const char* name;
        AcDbObjectId into, block;
        Acad::ErrorStatus es;
    } appends[] = {
        {"itself", a, a, Acad::eSelfReference},
        {"through two others", a, c, Acad::eSelfReference},
        {"through one other", b, c, Acad::eSelfReference},
        {"a block it does not reach", c, a, Acad::eOk},
        {"into the model", db.modelSpaceId(), c, Acad::eOk},
    };
    // The rows share one database, so an accepted row changes what the next ones meet. Putting A
    // into C is fine, as C reaches A already and A does not reach C. Each refusal must also leave
    // the record's list of entities as long as it was.
    for (const Case& k : appends) {
        AcDbBlockTableRecord* rec = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, k.into, AcDb::kForWrite)) << k.name;
        auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), k.block);
        size_t before = rec->entityIds().size();
        EXPECT_EQ(k.es, rec->appendAcDbEntity(ref)) << k.name;
        EXPECT_EQ(before + (k.es == Acad::eOk ? 1 : 0), rec->entityIds().size()) << k.name;
        // An accepted reference belongs to the database and is closed; a refused one still belongs
        // to the caller and is deleted.
        if (k.es == Acad::eOk)
            ref->close();
        else
            delete ref;
        rec->close();
    }

    // A reference already in A: pointed at a block that reaches A, it keeps its block.
    AcDbObjectId refInA;
    {
        AcDbBlockTableRecord* rec = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, a, AcDb::kForWrite));
        auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), d);
        ASSERT_EQ(Acad::eOk, rec->appendAcDbEntity(refInA, ref));
        ref->close();
        rec->close();
    }
    // The target, the expected answer, and the block the reference must name afterwards. C is
    // refused because it reaches A through B; D, the block already named, is accepted.
    struct Repoint {
        AcDbObjectId block;
        Acad::ErrorStatus es;
        AcDbObjectId after;
    } repoints[] = {{a, Acad::eSelfReference, d}, {c, Acad::eSelfReference, d}, {d, Acad::eOk, d}};
    for (const Repoint& k : repoints) {
        AcDbBlockReference* ref = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(ref, refInA, AcDb::kForWrite));
        EXPECT_EQ(k.es, ref->setBlockTableRecord(k.block));
        EXPECT_EQ(k.after, ref->blockTableRecord());
        ref->close();
    }
    // Outside any block a reference may name any block.
    AcDbBlockReference loose(AcGePoint3d(0, 0, 0), d);
    EXPECT_EQ(Acad::eOk, loose.setBlockTableRecord(a));

    // A drawing whose model inserts "Part" (directly or within "Outer")
    // cannot come in as a block named "Part".
    AcDbDatabase src(true, true);
    // A second drawing, whose model inserts Outer, which inserts Part. Inserting the drawing as a
    // block turns its model into that block, so taking either name would close a ring.
    AcDbObjectId part = blockOf(&src, L"Part", {unitLine()});
    AcDbObjectId outer = blockOf(&src, L"Outer", {new AcDbBlockReference(AcGePoint3d(0, 0, 0), part)});
    addToModel(&src, new AcDbBlockReference(AcGePoint3d(5, 0, 0), outer));
    struct Insert {
        const wchar_t* name;
        Acad::ErrorStatus es;
    } inserts[] = {{L"Part", Acad::eSelfReference}, {L"OUTER", Acad::eSelfReference}, {L"Assembly", Acad::eOk}};
    // OUTER in capitals shows that names are matched without regard to case. Assembly comes last:
    // a drawing that goes in brings its own blocks along, and Part would then be found in the
    // table whatever its own row did.
    for (const Insert& k : inserts) {
        AcDbObjectId id;
        EXPECT_EQ(k.es, db.insert(id, k.name, &src));
        AcDbBlockTable* bt = nullptr;
        ASSERT_EQ(Acad::eOk, db.getBlockTable(bt, AcDb::kForRead));
        // A refused insert must leave no block of that name behind.
        EXPECT_EQ(k.es == Acad::eOk, bt->has(k.name));
        bt->close();
    }
}

// A block's box is kept for every reference to it while the drawing does
// not change: references turned by a quarter take the exact box, others
// the box around the turned box (the tight one by the best fit); a change
// to the block, even deep inside, is seen at once.
TEST(BlockReference, ExtentsOfABlockAreKeptUntilItChanges) {
    AcDbDatabase db(true, true);
    AcDbObjectId inner = blockOf(&db, L"INNER", {unitLine()});
    AcDbObjectId outer = blockOf(&db, L"OUTER", {new AcDbBlockReference(AcGePoint3d(0, 0, 0), inner),
                                                 new AcDbBlockReference(AcGePoint3d(0, 2, 0), inner)});
    AcDbObjectId round = blockOf(&db, L"ROUND", {new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1)});
    const double r2 = std::sqrt(2.0);
    // The circle's box reaches 1 each way from its centre. Turned by 45 degrees its corners lie on
    // the axes, cos 45 + sin 45 = 1.414 away, so the box around it has half that side; a quarter
    // turn maps the box onto itself.
    struct Case {
        double rotation;
        double loose;  // half the side of getGeomExtents' box
    } cases[] = {{0, 1}, {kPi / 2, 1}, {kPi / 4, r2}, {-kPi / 4, r2}};
    for (const Case& c : cases) {
        AcDbBlockReference ref(AcGePoint3d(10, 10, 0), round);
        ref.setRotation(c.rotation);
        AcDbExtents ext, tight;
        ASSERT_EQ(Acad::eOk, ref.getGeomExtents(ext)) << c.rotation;
        expectPt(ext.minPoint(), 10 - c.loose, 10 - c.loose);
        expectPt(ext.maxPoint(), 10 + c.loose, 10 + c.loose);
        // The best fit measures the turned circle itself, so it stays at 9 to 11 whatever the
        // angle.
        ASSERT_EQ(Acad::eOk, ref.geomExtentsBestFit(tight)) << c.rotation;
        expectPt(tight.minPoint(), 9, 9);
        expectPt(tight.maxPoint(), 11, 11);
    }
    // The inner block's line grows: every reference, nested or not, follows.
    AcDbBlockReference ref(AcGePoint3d(10, 10, 0), outer);
    AcDbExtents before;
    // Measured once before the change, so that a box for OUTER and INNER may already be kept;
    // without this call the second measure would prove nothing about stale boxes.
    ASSERT_EQ(Acad::eOk, ref.getGeomExtents(before));
    AcDbBlockTableRecord* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, inner, AcDb::kForRead));
    AcDbObjectId lineId = r->entityIds().front();
    r->close();
    AcDbLine* line = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(line, lineId, AcDb::kForWrite));
    // The change is made two levels below the reference, in a block that it does not name itself.
    line->setEndPoint(AcGePoint3d(5, 0, 0));
    line->close();
    AcDbExtents after;
    ASSERT_EQ(Acad::eOk, ref.getGeomExtents(after));
    expectPt(before.maxPoint(), 11, 12);
    // Only x grows, from 10 + 1 to 10 + 5. The top stays at 12, where the second copy of the line
    // lies, 2 above the first.
    expectPt(after.maxPoint(), 15, 12);
}

// A legal nesting, wide and deep (each block inserts the next twice, 40
// deep: 2^40 lines): drawing ends after a bounded amount of work, where a
// shallow nesting is drawn whole. Extents are measured once per block and
// carried to every reference, so both are measured whole; the tight
// measure, which walks every path, ends cleanly.
TEST(BlockReference, WideDeepNestingEndsInBoundedWork) {
    AcDbDatabase db(true, true);
    struct Case {
        int depth;
        bool whole;
    } cases[] = {{5, true}, {40, false}};
    for (const Case& k : cases) {
        // The depth is part of the name because both cases build their blocks in the same
        // database.
        AcDbObjectId inner = blockOf(&db, (L"N" + std::to_wstring(k.depth) + L"_0").c_str(), {unitLine()});
        // Each level holds the one below it twice, the second time 1 higher. Lines double and the
        // height grows by 1: level 1 has 2 lines up to y 1, level 5 has 32 up to y 5.
        for (int i = 1; i <= k.depth; ++i) {
            std::wstring name = L"N" + std::to_wstring(k.depth) + L"_" + std::to_wstring(i);
            inner = blockOf(&db, name.c_str(),
                            {new AcDbBlockReference(AcGePoint3d(0, 0, 0), inner), new AcDbBlockReference(AcGePoint3d(0, 1, 0), inner)});
        }
        AcDbBlockReference top(AcGePoint3d(0, 0, 0), inner);
        AcDbExtents ext;
        AcGiRecordingDraw wd;
        wd.drawEntity(&top);
        ASSERT_EQ(Acad::eOk, top.getGeomExtents(ext));
        expectPt(ext.minPoint(), 0, 0);
        // Holds for depth 40 as well, though its lines could not be visited one by one: a level's
        // box is made from the box of the level below.
        expectPt(ext.maxPoint(), 1, k.depth);
        AcDbExtents tight;
        if (k.whole) {
            // 2 to the power of 5, so nothing was cut off. Many of the lines lie on one another,
            // yet each is recorded.
            EXPECT_EQ(32u, wd.primitives().size());
            ASSERT_EQ(Acad::eOk, top.geomExtentsBestFit(tight));
            expectPt(tight.maxPoint(), 1, k.depth);
        } else {
            EXPECT_LE(wd.primitives().size(), 1000000u);  // the allowance of entity visits
            // Stopping early gives an error and no box, so a caller cannot take a partly measured
            // box for the tight one.
            EXPECT_EQ(Acad::eInvalidExtents, top.geomExtentsBestFit(tight));
        }
    }
}
