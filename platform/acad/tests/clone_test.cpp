// Deep clone, wblock, insert and linetype files.
#include "test_support.h"

namespace {

// Collects the string values (group code 1000) of one application's xdata, in chain order. An
// object that cannot be opened, or that has no xdata for the application, gives an empty vector,
// so a caller's comparison fails in the ordinary way instead of reading a null pointer.
std::vector<std::wstring> xtexts(AcDbObjectId id, const wchar_t* app) {
    std::vector<std::wstring> r;
    AcDbObject* o = nullptr;
    if (acdbOpenObject(o, id, AcDb::kForRead) != Acad::eOk) return r;
    // xData hands back a chain that belongs to the caller. It can therefore be walked after the
    // object is closed, and it has to be released here.
    resbuf* rb = o->xData(app);
    o->close();
    for (resbuf* x = rb; x; x = x->rbnext)
        if (x->restype == 1000) r.push_back(x->resval.rstring);
    acutRelRb(rb);
    return r;
}
// Builds the fixture that the clone, wblock and insert tests share: a line in model space on the
// given layer, carrying one xdata string and an extension dictionary. Those are three kinds of
// attachment a copy must handle differently: a reference to a record, plain data, and an owned
// object. The layer gets colour 6, so it can be told from a layer of the same name in another
// drawing.
AcDbObjectId tagged(AcDbDatabase& db, const wchar_t* layer) {
    addLayer(&db, layer, 6);
    // The application name has to be registered in the drawing before xdata under it can be
    // attached.
    regApp(&db, L"ZK_TAG");
    auto* l = new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 2, 0));
    // The defaults come first because they set the layer as well. Called after setLayer they would
    // put the line back on the current layer.
    l->setDatabaseDefaults(&db);
    l->setLayer(layer);
    AcDbObjectId id = addToModel(&db, l);
    AcDbObject* o = nullptr;
    acdbOpenObject(o, id, AcDb::kForWrite);
    // The 1001 group names the application that the values after it belong to, so it leads the
    // list, and the final 0 ends it. setXData leaves the list with the caller, hence the release
    // below.
    resbuf* xd = acutBuildList(1001, L"ZK_TAG", 1000, L"tag", 0);
    EXPECT_EQ(Acad::eOk, o->setXData(xd));
    acutRelRb(xd);
    o->createExtensionDictionary();
    o->close();
    return id;
}

// Copies one entity within its own drawing and looks at each kind of attachment: xdata is
// duplicated, the layer is shared, and the extension dictionary is copied and owned by the copy.
TEST(DeepClone, CopiesWithXdataAndOwnedObjectsAndFillsTheMap) {
    AcDbDatabase db(true, true);
    AcDbObjectId src = tagged(db, L"L1");
    AcDbObjectIdArray ids;
    ids.append(src);
    AcDbIdMapping map;
    // The owner parameter is a non-const reference, so the id needs a variable and cannot be
    // passed as a temporary.
    AcDbObjectId ms = db.modelSpaceId();
    ASSERT_EQ(Acad::eOk, db.deepCloneObjects(ids, ms, map));
    // A lookup starts from a pair that holds just the key. compute finds that key in the map and
    // fills in the value and the flags.
    AcDbIdPair pair(src, AcDbObjectId(), false);
    ASSERT_TRUE(map.compute(pair));
    EXPECT_TRUE(pair.isCloned());
    // Primary marks an object that was asked for by id, as opposed to one brought along because a
    // cloned object owns it.
    EXPECT_TRUE(pair.isPrimary());
    AcDbObjectId copy = pair.value();
    EXPECT_NE(src, copy);
    EXPECT_EQ(2u, modelIds(&db).size());
    EXPECT_EQ((std::vector<std::wstring>{L"tag"}), xtexts(copy, L"ZK_TAG"));
    AcDbEntity* a = nullptr;
    AcDbEntity* b = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(a, src, AcDb::kForRead));
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(b, copy, AcDb::kForRead));
    // Inside one drawing the layer is a plain reference, so both entities must name the very same
    // record.
    EXPECT_EQ(a->layerId(), b->layerId());
    EXPECT_FALSE(b->extensionDictionary().isNull());
    // The dictionary is owned, so the copy needs its own. A shared one would have two owners, and
    // erasing either entity would affect the other.
    EXPECT_NE(a->extensionDictionary(), b->extensionDictionary());
    // The lambda opens the copy's dictionary and returns its owner, which must be the copy and not
    // the source line. Without a valid dictionary the comparison is made with a null id, so it
    // fails without opening anything.
    EXPECT_EQ(copy, b->extensionDictionary().isValid() ? [&] {
        AcDbObject* d = nullptr;
        acdbOpenObject(d, b->extensionDictionary(), AcDb::kForRead);
        AcDbObjectId owner = d->ownerId();
        d->close();
        return owner;
    }() : AcDbObjectId());
    a->close();
    b->close();
}

// A group is recorded on its members as a persistent reactor. A copy that kept the reactor would
// point at a group that does not list it, so the copy must start with none while the source keeps
// its own.
TEST(DeepClone, ACopyOfAGroupedEntityIsInNoGroup) {
    AcDbDatabase db(true, true);
    AcDbObjectId a = addToModel(&db, new AcDbLine());
    AcDbDictionary* gd = nullptr;
    ASSERT_EQ(Acad::eOk, db.getGroupDictionary(gd, AcDb::kForWrite));
    auto* g = new AcDbGroup;
    AcDbObjectId gid;
    // setAt makes the dictionary the owner of the group and returns the group's id. The group
    // stays open for write, which the append below needs.
    ASSERT_EQ(Acad::eOk, gd->setAt(L"G", g, gid));
    g->append(a);
    g->close();
    gd->close();
    AcDbObjectIdArray ids;
    ids.append(a);
    AcDbIdMapping map;
    AcDbObjectId ms = db.modelSpaceId();
    ASSERT_EQ(Acad::eOk, db.deepCloneObjects(ids, ms, map));
    AcDbIdPair pair(a, AcDbObjectId(), false);
    ASSERT_TRUE(map.compute(pair));
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, pair.value(), AcDb::kForRead));
    EXPECT_TRUE(e->persistentReactors().isEmpty());
    e->close();
    // The same pointer serves again once the copy is closed. The source must still carry the
    // group's id, which shows that the copy was made without the reactor and that the original was
    // not stripped of it.
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, a, AcDb::kForRead));
    EXPECT_TRUE(e->persistentReactors().contains(gid));
    e->close();
}

// Writes a selection out to a new drawing and follows it through memory and then through a saved
// file, checking what the selected line depends on at both stages.
TEST(Wblock, SelectedEntitiesGoToANewDatabaseWithTheirLayersAndXdata) {
    TempDir dir;
    AcDbDatabase db(true, true);
    AcDbObjectId src = tagged(db, L"OnlyHere");
    // The circle is left out of the selection. The later count of one entity would be two if the
    // whole model space were copied.
    addToModel(&db, new AcDbCircle());
    AcDbObjectIdArray ids;
    ids.append(src);
    AcDbDatabase* out = nullptr;
    ASSERT_EQ(Acad::eOk, db.wblock(out, ids, AcGePoint3d(5, 5, 0)));
    // wblock gives the new database to the caller. Holding it here frees it even when a later
    // ASSERT leaves the test early.
    std::unique_ptr<AcDbDatabase> keep(out);
    auto outIds = modelIds(out);
    ASSERT_EQ(1u, outIds.size());
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, outIds[0], AcDb::kForRead));
    EXPECT_EQ(std::wstring(L"OnlyHere"), e->layer().str());
    // The name alone is not enough: an id still pointing at the source drawing's layer would give
    // the same name. The record must belong to the new database, which has to stand on its own.
    EXPECT_EQ(out, e->layerId().database());
    e->close();
    EXPECT_EQ((std::vector<std::wstring>{L"tag"}), xtexts(outIds[0], L"ZK_TAG"));
    EXPECT_TRUE(out->insbase().isEqualTo(AcGePoint3d(5, 5, 0)));
    // And through a file.
    ASSERT_EQ(Acad::eOk, out->saveAs(dir.wfile("w.dwg").c_str(), false));
    // Built without default content, since readDwgFile supplies the tables from the file.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("w.dwg").c_str())) << back.lastError();
    EXPECT_EQ((std::vector<std::wstring>{L"tag"}), xtexts(modelIds(&back)[0], L"ZK_TAG"));
}

// Covers three forms of wblock on one source drawing: a block record, a picked list of entities,
// and the whole drawing. In the first two the entities land in the new model space and their
// former block is left behind; in the third the block is copied as a block.
TEST(Wblock, ABlockRecordBecomesTheModelSpaceOfTheNewDatabase) {
    AcDbDatabase db(true, true);
    AcDbObjectId bid;
    auto* rec = newBlockRecord(&db, L"B1", bid);
    ASSERT_NE(rec, nullptr);
    // The block's origin has to reappear as the insertion base of the new drawing, so it is given
    // three different coordinates that cannot be mistaken for the default or for each other.
    rec->setOrigin(AcGePoint3d(1, 2, 3));
    // The casts give both list elements one type, which the braced list needs for its type to be
    // deduced. Each entity stays open after it is appended and is closed in turn.
    for (AcDbEntity* e : {(AcDbEntity*)new AcDbLine(), (AcDbEntity*)new AcDbCircle()}) {
        ASSERT_EQ(Acad::eOk, rec->appendAcDbEntity(e));
        e->close();
    }
    rec->close();
    AcDbDatabase* out = nullptr;
    ASSERT_EQ(Acad::eOk, db.wblock(out, bid));
    std::unique_ptr<AcDbDatabase> keep(out);
    EXPECT_EQ(2u, modelIds(out).size());
    EXPECT_TRUE(out->insbase().isEqualTo(AcGePoint3d(1, 2, 3)));
    AcDbBlockTable* obt = nullptr;
    ASSERT_EQ(Acad::eOk, out->getBlockTable(obt));
    EXPECT_FALSE(obt->has(L"B1"));  // its entities' old owner is not copied along
    obt->close();
    // Entities picked from the record go the same way.
    AcDbObjectIdArray picked;
    // The ids are gathered while the record is open for reading, and it is closed before wblock
    // runs so that no open object stands in the way of the copy.
    AcDbBlockTableRecord* src = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(src, bid, AcDb::kForRead));
    for (AcDbObjectId e : src->entityIds()) picked.append(e);
    src->close();
    AcDbDatabase* part = nullptr;
    ASSERT_EQ(Acad::eOk, db.wblock(part, picked, AcGePoint3d()));
    std::unique_ptr<AcDbDatabase> keep3(part);
    EXPECT_EQ(2u, modelIds(part).size());
    ASSERT_EQ(Acad::eOk, part->getBlockTable(obt));
    EXPECT_FALSE(obt->has(L"B1"));
    obt->close();
    AcDbDatabase* whole = nullptr;
    // With no ids given the entire drawing is copied. B1 is expected here, in contrast to the two
    // cases above, because now the block itself is part of what is copied.
    ASSERT_EQ(Acad::eOk, db.wblock(whole));
    std::unique_ptr<AcDbDatabase> keep2(whole);
    AcDbBlockTable* wbt = nullptr;
    ASSERT_EQ(Acad::eOk, whole->getBlockTable(wbt));
    EXPECT_TRUE(wbt->has(L"B1"));
    wbt->close();
}

// Counts the ids a block lists, without looking at whether they are erased. The callers compare
// the count before and after a copy. A block that cannot be opened counts as 0.
size_t entityCount(AcDbObjectId block) {
    AcDbBlockTableRecord* r = nullptr;
    if (acdbOpenObject(r, block, AcDb::kForRead) != Acad::eOk) return 0;
    size_t n = r->entityIds().size();
    r->close();
    return n;
}
AcDbBlockReference* refTo(AcDbObjectId block) { return new AcDbBlockReference(AcGePoint3d(0, 0, 0), block); }
AcDbLine* shortLine() { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)); }

// Copies that would make a block insert itself, directly or through others,
// are refused whole: nothing is copied and the map stays empty.
TEST(DeepClone, NoCopyMakesABlockInsertItself) {
    AcDbDatabase db(true, true);
    // The blocks are built from the innermost outwards, since a reference needs the id of the
    // block it inserts. D stays empty and is inserted by none of the others.
    AcDbObjectId a = blockOf(&db, L"A", {shortLine()});
    AcDbObjectId b = blockOf(&db, L"B", {refTo(a)});
    AcDbObjectId c = blockOf(&db, L"C", {refTo(b)});
    AcDbObjectId d = blockOf(&db, L"D", {});
    AcDbObjectId refA = addToModel(&db, refTo(a));
    AcDbObjectId refC = addToModel(&db, refTo(c));
    AcDbObjectId line = addToModel(&db, shortLine());
    // The cases share one drawing and run in order, so accepted copies stay in place for the later
    // ones. A reference to C put into A would give A, C, B, A, a loop through two other blocks.
    // Put into D it gives D, C, B, A, which ends. The line copied into A adds no reference, so it
    // changes none of these paths.
    struct Case {
        const char* name;
        std::vector<AcDbObjectId> ids;
        AcDbObjectId into;
        Acad::ErrorStatus es;
    } cases[] = {
        {"a reference into its own block", {refA}, a, Acad::eSelfReference},
        {"through two other blocks", {refC}, a, Acad::eSelfReference},
        {"one of several", {line, refC}, b, Acad::eSelfReference},
        {"into a block it does not reach", {refC}, d, Acad::eOk},
        {"a line into a block", {line}, a, Acad::eOk},
        {"into the model", {refC, refA}, db.modelSpaceId(), Acad::eOk},
    };
    for (const Case& k : cases) {
        AcDbObjectIdArray ids;
        for (auto id : k.ids) ids.append(id);
        AcDbIdMapping map;
        AcDbObjectId into = k.into;
        size_t before = entityCount(into);
        EXPECT_EQ(k.es, db.deepCloneObjects(ids, into, map)) << k.name;
        // All or nothing: an accepted copy adds as many entities as were asked for, a refused one
        // adds none. For the line and the reference to C copied into B, the line alone would be
        // harmless, yet the count must not move by even one.
        EXPECT_EQ(before + (k.es == Acad::eOk ? k.ids.size() : 0), entityCount(into)) << k.name;
        if (k.es != Acad::eOk) EXPECT_EQ(0, map.numPairs()) << k.name;
    }
    // Called on one object, the copy is refused the same way.
    AcDbObject* o = nullptr;
    // The reference to C aimed at B would give B, C, B. The call goes to the object itself and not
    // through deepCloneObjects, so this checks that the rule holds on that path too, with no copy
    // handed back.
    ASSERT_EQ(Acad::eOk, acdbOpenObject(o, refC, AcDb::kForRead));
    AcDbBlockTableRecord* target = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(target, b, AcDb::kForRead));
    AcDbObject* copy = nullptr;
    AcDbIdMapping map;
    EXPECT_EQ(Acad::eSelfReference, o->deepClone(target, copy, map));
    EXPECT_EQ(nullptr, copy);
    target->close();
    o->close();
}

// From another drawing a block is the destination's block of its name, when
// there is one, or a copy of the source's: either may reach the owner.
TEST(Wblock, NoCopyFromAnotherDrawingMakesABlockInsertItself) {
    AcDbDatabase dest(true, true);
    AcDbObjectId a = blockOf(&dest, L"A", {shortLine()});
    AcDbObjectId host = blockOf(&dest, L"Host", {});
    blockOf(&dest, L"Holder", {refTo(a)});
    AcDbDatabase src(true, true);
    // The lower-case name is deliberate in its effect: block names are compared without case, so
    // this block stands for the destination's A although its contents differ.
    AcDbObjectId srcA = blockOf(&src, L"a", {new AcDbCircle()});
    AcDbObjectId wrap = blockOf(&src, L"Wrap", {refTo(srcA)});
    // In the source Holder contains just a line, while the destination's Holder inserts A. Since
    // existing records are kept, a copied reference to Holder means the destination's, and placing
    // it in A gives A, Holder, A. Looking at the source block alone would miss this.
    AcDbObjectId holder = blockOf(&src, L"Holder", {shortLine()});
    AcDbObjectId refA = addToModel(&src, refTo(srcA));
    AcDbObjectId refWrap = addToModel(&src, refTo(wrap));
    AcDbObjectId refHolder = addToModel(&src, refTo(holder));
    AcDbObjectId line = addToModel(&src, shortLine());
    // Wrap exists in the source and not in the destination, so it is copied along, and its inner
    // reference is tied to the destination's A. Into A that gives A, Wrap, A and is refused; into
    // Host it gives Host, Wrap, A and is accepted.
    struct Case {
        const char* name;
        AcDbObjectId id, into;
        Acad::ErrorStatus es;
    } cases[] = {
        {"the block's own name", refA, a, Acad::eSelfReference},
        {"a new block that inserts it", refWrap, a, Acad::eSelfReference},
        {"the destination's block of the name inserts it", refHolder, a, Acad::eSelfReference},
        {"a new block elsewhere", refWrap, host, Acad::eOk},
        {"the destination's block elsewhere", refHolder, host, Acad::eOk},
        {"a line", line, a, Acad::eOk},
    };
    for (const Case& k : cases) {
        AcDbObjectIdArray ids;
        ids.append(k.id);
        AcDbIdMapping map;
        AcDbObjectId into = k.into;
        size_t before = entityCount(into);
        // Remembers whether Wrap was there before the copy, so that a refused copy can be shown to
        // leave no new block record behind. The refused cases come first in the list, before the
        // accepted one that brings Wrap in.
        bool hadWrap = false;
        AcDbBlockTable* bt = nullptr;
        ASSERT_EQ(Acad::eOk, dest.getBlockTable(bt, AcDb::kForRead));
        hadWrap = bt->has(L"Wrap");
        // The table is closed before the copy, which may have to add a record to it. Left open for
        // reading, it could not be opened for write.
        bt->close();
        // The call is made on the destination, and the source drawing follows from the ids.
        // kDrcIgnore keeps the destination's record where a name exists in both.
        EXPECT_EQ(k.es, dest.wblockCloneObjects(ids, into, map, AcDb::kDrcIgnore)) << k.name;
        EXPECT_EQ(before + (k.es == Acad::eOk ? 1 : 0), entityCount(into)) << k.name;
        ASSERT_EQ(Acad::eOk, dest.getBlockTable(bt, AcDb::kForRead));
        if (k.es != Acad::eOk) EXPECT_EQ(hadWrap, bt->has(L"Wrap")) << k.name;
        bt->close();
    }
}

// What a block holds, live entities only: class names, a reference with
// the name of the block it inserts ("AcDbLine AcDbBlockReference:A").
std::string contents(AcDbObjectId block) {
    std::string r;
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, block, AcDb::kForRead) != Acad::eOk) return "?";
    // The ids are taken out first so the record can be closed before other objects, possibly block
    // records, are opened.
    std::vector<AcDbObjectId> ids = rec->entityIds();
    rec->close();
    for (AcDbObjectId id : ids) {
        AcDbEntity* e = nullptr;
        // The id list can still contain erased entities, for instance the old contents of a
        // replaced block, and these are not to appear in the result.
        if (id.isErased() || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (!r.empty()) r += ' ';
        std::wstring n = e->isA()->name();
        // Each wide character is narrowed on its own, which is enough for the plain ASCII class
        // and block names used here.
        r += std::string(n.begin(), n.end());
        if (auto* ref = AcDbBlockReference::cast(e)) {
            AcDbBlockTableRecord* b = nullptr;
            if (acdbOpenObject(b, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
                std::wstring bn = b->name();
                r += ":" + std::string(bn.begin(), bn.end());
                b->close();
            }
        }
        e->close();
    }
    return r;
}

// Records copied from another drawing in place of the destination's records
// of their names bring their entities, and are refused whole when the
// replaced block would then insert itself.
TEST(Wblock, ReplacedBlockRecordsBringTheirEntitiesAndNeverInsertThemselves) {
    // At the start the destination's B holds a line and its A inserts B, while the source's B
    // inserts a source A that holds a circle. Replacing B alone would tie the new B to the
    // destination's A and give B, A, B, so it is refused and the old line stays. Replacing A as
    // well makes A a circle, so the path from B ends there and the copy is accepted.
    struct Case {
        const char* name;
        std::vector<const wchar_t*> records;  // the source's, copied
        AcDb::DuplicateRecordCloning drc;
        Acad::ErrorStatus es;
        const char* b;  // what the destination's B holds afterwards
        const char* a;  // and its A
    } cases[] = {
        {"B inserts A, which inserts B", {L"B"}, AcDb::kDrcReplace, Acad::eSelfReference, "AcDbLine",
         "AcDbBlockReference:B"},
        {"A is replaced too and no longer inserts B", {L"A", L"B"}, AcDb::kDrcReplace, Acad::eOk,
         "AcDbBlockReference:A", "AcDbCircle"},
        {"a new block comes along", {L"C"}, AcDb::kDrcReplace, Acad::eOk, "AcDbLine", "AcDbBlockReference:B"},
        {"the same records kept", {L"B"}, AcDb::kDrcIgnore, Acad::eOk, "AcDbLine", "AcDbBlockReference:B"},
        {"B replaced", {L"B2"}, AcDb::kDrcReplace, Acad::eOk, "AcDbCircle AcDbBlockReference:C",
         "AcDbBlockReference:B"},
    };
    // Each case gets fresh drawings, because a replacement changes the contents that the next case
    // would start from.
    for (const Case& k : cases) {
        AcDbDatabase dest(true, true);
        AcDbObjectId b = blockOf(&dest, L"B", {shortLine()});
        AcDbObjectId a = blockOf(&dest, L"A", {refTo(b)});
        // A reference placed before the copy. It must still name B's original id afterwards, or
        // existing inserts in the drawing would be left pointing at a record that is no longer in
        // use.
        AcDbObjectId inModel = addToModel(&dest, refTo(b));
        AcDbDatabase src(true, true);
        AcDbObjectId srcA = blockOf(&src, L"A", {new AcDbCircle()});
        AcDbObjectId srcC = blockOf(&src, L"C", {shortLine()});
        AcDbObjectId srcB = blockOf(&src, L"B", {refTo(srcA)});
        // B2 is named B once built (the source holds one record of a name).
        AcDbDatabase src2(true, true);
        AcDbObjectId c2 = blockOf(&src2, L"C", {shortLine()});
        AcDbObjectId b2 = blockOf(&src2, L"B", {new AcDbCircle(), refTo(c2)});
        // "B2" is just a label in the case list that selects the record B of the second source
        // drawing. No record is looked up under that label.
        bool second = std::wstring(k.records[0]) == L"B2";
        AcDbObjectIdArray ids;
        for (const wchar_t* r : k.records) {
            std::wstring n = r;
            ids.append(second ? b2 : n == L"A" ? srcA : n == L"B" ? srcB : srcC);
        }
        AcDbIdMapping map;
        // The owner is the block table because records are being copied. For entities it would be
        // a block record.
        AcDbObjectId into = dest.blockTableId();
        EXPECT_EQ(k.es, dest.wblockCloneObjects(ids, into, map, k.drc)) << k.name;
        // The contents are read through the ids taken before the copy, so a replacement that made
        // a new record under the name, instead of refilling the old one, would be noticed here.
        EXPECT_EQ(k.b, contents(b)) << k.name;
        EXPECT_EQ(k.a, contents(a)) << k.name;
        AcDbBlockReference* ref = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(ref, inModel, AcDb::kForRead));
        EXPECT_EQ(b, ref->blockTableRecord()) << k.name;  // the record stays, its contents change
        ref->close();
        // A block the copy brings is the destination's own, whole.
        AcDbBlockTable* bt = nullptr;
        ASSERT_EQ(Acad::eOk, dest.getBlockTable(bt, AcDb::kForRead));
        AcDbObjectId c;
        bool hasC = bt->getAt(L"C", c) == Acad::eOk;
        bt->close();
        // The destination begins without a C. It may have one afterwards only if the copy
        // succeeded and either C itself was asked for or the second source's B, which inserts C,
        // was. In the refused case C must be absent.
        bool wantC = k.es == Acad::eOk && (second || std::wstring(k.records[0]) == L"C");
        EXPECT_EQ(wantC, hasC) << k.name;
        if (hasC) EXPECT_EQ("AcDbLine", contents(c)) << k.name;
    }
}

// Inserts a whole drawing as a named block. Its model space becomes the block's contents and its
// insertion base the block's origin.
TEST(Insert, ADrawingBecomesABlockWithItsLayersAndXdata) {
    AcDbDatabase src(true, true);
    tagged(src, L"FromSource");
    src.setInsbase(AcGePoint3d(3, 3, 0));
    AcDbDatabase db(true, true);
    // Both drawings have this layer, with colour 1 here and colour 6 in the source. The colour
    // read back later therefore tells whose record the inserted line ended up on.
    addLayer(&db, L"FromSource", 1);
    AcDbObjectId bid;
    ASSERT_EQ(Acad::eOk, db.insert(bid, L"Imported", &src));
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, bid, AcDb::kForRead));
    EXPECT_TRUE(rec->origin().isEqualTo(AcGePoint3d(3, 3, 0)));
    ASSERT_EQ(1u, rec->entityIds().size());
    AcDbObjectId e = rec->entityIds()[0];
    rec->close();
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, e, AcDb::kForRead));
    AcDbLayerTableRecord* lay = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(lay, ent->layerId(), AcDb::kForRead));
    EXPECT_EQ(1, lay->color().colorIndex());   // our record of that name stays
    lay->close();
    ent->close();
    EXPECT_EQ((std::vector<std::wstring>{L"tag"}), xtexts(e, L"ZK_TAG"));
    // The second name differs from the first in case alone, which still makes it a duplicate.
    AcDbObjectId again;
    EXPECT_EQ(Acad::eDuplicateKey, db.insert(again, L"imported", &src));
}

// This form of insert places the source's entities straight into model space, moved by the matrix,
// with no block reference. The start point goes from (0, 0, 0) to (10, 0, 0), and opening the
// single entity as a line shows that it is not wrapped in an insert.
TEST(Insert, TransformedIntoModelSpace) {
    AcDbDatabase src(true, true);
    addToModel(&src, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    AcDbDatabase db(true, true);
    ASSERT_EQ(Acad::eOk, db.insert(AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0)), &src));
    auto ids = modelIds(&db);
    ASSERT_EQ(1u, ids.size());
    AcDbLine* l = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l, ids[0], AcDb::kForRead));
    EXPECT_TRUE(l->startPoint().isEqualTo(AcGePoint3d(10, 0, 0)));
    l->close();
}

// Checks the results of loading one line type by name, then a whole file at once. Names are
// matched without case, both when looking for duplicates and when reading the record back.
TEST(Linetypes, OwnDefinitionsUnderTheUsualNames) {
    AcDbDatabase db(true, true);
    ASSERT_EQ(Acad::eOk, db.loadLineTypeFile(L"DASHED", L"acadiso.lin"));
    EXPECT_EQ(Acad::eDuplicateKey, db.loadLineTypeFile(L"dashed", L"acadiso.lin"));
    EXPECT_EQ(Acad::eKeyNotFound, db.loadLineTypeFile(L"NO_SUCH", L"acadiso.lin"));
    // DASHED is already loaded at this point, yet the answer is that the file is missing, so the
    // missing file takes precedence over the duplicate name.
    EXPECT_EQ(Acad::eFileNotFound, db.loadLineTypeFile(L"DASHED", L"/nowhere/my.lin"));
    AcDbLinetypeTableRecord* r = nullptr;
    AcDbLinetypeTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getLinetypeTable(t));
    ASSERT_EQ(Acad::eOk, t->getAt(L"Dashed", r));
    EXPECT_EQ(2, r->numDashes());
    // A positive length is a drawn dash and a negative one a gap. The pattern length is the sum of
    // their absolute values; adding the signed numbers would give too little.
    EXPECT_GT(r->dashLengthAt(0), 0);
    EXPECT_LT(r->dashLengthAt(1), 0);
    EXPECT_DOUBLE_EQ(std::fabs(r->dashLengthAt(0)) + std::fabs(r->dashLengthAt(1)), r->patternLength());
    r->close();
    t->close();
    // The asterisk asks for every type in the file. DASHED is present already, and that must not
    // make the call fail as it does when the name is asked for alone.
    ASSERT_EQ(Acad::eOk, db.loadLineTypeFile(L"*", L"acad.lin"));
    ASSERT_EQ(Acad::eOk, db.getLinetypeTable(t));
    EXPECT_TRUE(t->has(L"CENTER"));
    EXPECT_TRUE(t->has(L"HIDDEN"));
    t->close();
}

// The suite's own line-type files, as shipped: every type loads with its
// pattern, and a drawing holding them all is read back by ezdxf.
TEST(Linetypes, TheShippedFilesLoadWholeAndEzdxfReadsThemBack) {
    const char* src = getenv("ZK_TEST_SOURCE_DIR");
    ASSERT_TRUE(src && *src) << "ZK_TEST_SOURCE_DIR is not set: run the test through ctest, or set it to the source tree";
    // The lengths of the second file are those of the first times 25.4: 0.5 becomes 12.7 and 0.25
    // becomes 6.35. Loading the wrong one of the two files would therefore show in DASHED.
    const struct {
        const char* file;
        double dash, gap;  // DASHED
    } cases[] = {{"acad.lin", 0.5, -0.25}, {"acadiso.lin", 12.7, -6.35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(src) + "/deploy/support/" + c.file;
        AcDbDatabase db(true, true);
        AcDbLinetypeTable* t = nullptr;
        // Counts the records through t, which is captured by reference, so the table has to be
        // open whenever this is called.
        auto records = [&]() {
            int n = 0;
            AcDbLinetypeTableIterator* it = nullptr;
            t->newIterator(it);
            for (; !it->done(); it->step()) n++;
            delete it;
            return n;
        };
        ASSERT_EQ(Acad::eOk, db.getLinetypeTable(t));
        // A new drawing already has line types of its own, so the file's 38 types are checked as a
        // difference and not as a total.
        const int before = records();
        t->close();
        ASSERT_EQ(Acad::eOk, db.loadLineTypeFile(L"*", std::wstring(path.begin(), path.end()).c_str()));
        ASSERT_EQ(Acad::eOk, db.getLinetypeTable(t));
        EXPECT_EQ(38, records() - before);
        AcDbLinetypeTableRecord* r = nullptr;
        ASSERT_EQ(Acad::eOk, t->getAt(L"DASHED", r));
        ASSERT_EQ(2, r->numDashes());
        EXPECT_DOUBLE_EQ(c.dash, r->dashLengthAt(0));
        EXPECT_DOUBLE_EQ(c.gap, r->dashLengthAt(1));
        r->close();
        ASSERT_EQ(Acad::eOk, t->getAt(L"ACAD_ISO10W100", r));
        EXPECT_EQ(4, r->numDashes());
        EXPECT_DOUBLE_EQ(18.5, r->patternLength());
        r->close();
        t->close();
        TempDir dir;
        ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("types.dxf").c_str(), false));
        std::string said;
        // The script stops with an assertion when anything is wrong, and its output is then shown
        // as the failure message. The simplified pattern lists gaps as positive lengths, which is
        // why the gap is negated: -0.25 is compared as 0.25.
        ASSERT_EQ(0, runPython("import ezdxf\n"
                               "doc = ezdxf.readfile('" + dir.file("types.dxf") + "')\n"
                               "a = doc.audit()\n"
                               "assert not a.has_errors, [str(e.message) for e in a.errors]\n"
                               "names = [lt.dxf.name.upper() for lt in doc.linetypes]\n"
                               "for n in ('BORDER', 'CENTER2', 'HIDDENX2', 'PHANTOM', 'ACAD_ISO15W100'):\n"
                               "    assert n in names, (n, names)\n"
                               "d = doc.linetypes.get('DASHED')\n"
                               "p = d.simplified_line_pattern()\n"
                               "assert len(p) == 2 and abs(p[0] - " + std::to_string(c.dash) + ") < 1e-6 and abs(p[1] - " +
                                   std::to_string(-c.gap) + ") < 1e-6, p\n"
                               "print('ok')\n",
                               said))
            << said;
        EXPECT_EQ("ok\n", said);
    }
}

TEST(Linetypes, AFileOnDiskIsRead) {
    TempDir dir;
    // A small file with a comment line, a header and a pattern whose numbers have no leading zero.
    // The lengths .5 and -.25 must give a pattern length of 0.75.
    writeText(dir.file("my.lin"), ";; comment\n*ZIGZAG,Zig zag\nA,.5,-.25\n");
    AcDbDatabase db(true, true);
    ASSERT_EQ(Acad::eOk, db.loadLineTypeFile(L"ZIGZAG", dir.wfile("my.lin").c_str()));
    AcDbLinetypeTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getLinetypeTable(t));
    AcDbLinetypeTableRecord* r = nullptr;
    ASSERT_EQ(Acad::eOk, t->getAt(L"ZIGZAG", r));
    EXPECT_DOUBLE_EQ(0.75, r->patternLength());
    r->close();
    t->close();
}

}  // namespace

// The map answers every key it holds after thousands of pairs, a pair
// assigned again replaces the old one in place, and a deleted key is gone
// while every other key is still found (the keys left after it included).
TEST(IdMapping, ManyKeysAssignedReplacedAndDeleted) {
    AcDbDatabase db(true, true);
    std::vector<AcDbObjectId> keys;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite));
    // The lines serve just to obtain 3000 distinct ids. Model space stays open for write over the
    // whole loop, and each line is closed once it is appended.
    for (int i = 0; i < 3000; ++i) {
        AcDbObjectId id;
        AcDbLine* line = new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0));
        ASSERT_EQ(Acad::eOk, ms->appendAcDbEntity(id, line));
        line->close();
        keys.push_back(id);
    }
    ms->close();
    AcDbIdMapping map;
    // Each key is mapped to the next one and the last wraps round to the first, so every key has a
    // different value and a mix-up between two keys would be seen.
    for (size_t i = 0; i < keys.size(); ++i) map.assign(AcDbIdPair(keys[i], keys[(i + 1) % keys.size()], true));
    map.assign(AcDbIdPair(keys[7], keys[7], false));  // replaced, not added
    EXPECT_EQ(3000, map.numPairs());
    // Deletes keys 0, 3, 6 and so on up to 2997, which is 1000 of the 3000. Deleting key 0 a
    // second time must report that nothing was found.
    for (size_t i = 0; i < keys.size(); i += 3) EXPECT_TRUE(map.del(keys[i]));
    EXPECT_FALSE(map.del(keys[0]));
    for (size_t i = 0; i < keys.size(); ++i) {
        AcDbIdPair pair(keys[i], AcDbObjectId(), false);
        if (i % 3 == 0) {
            EXPECT_FALSE(map.compute(pair)) << i;
            continue;
        }
        ASSERT_TRUE(map.compute(pair)) << i;
        // Key 7 is not a multiple of 3, so it survives the deletions and must give the value
        // assigned last, itself, and not key 8.
        EXPECT_EQ(i == 7 ? keys[7] : keys[(i + 1) % keys.size()], pair.value()) << i;
    }
    map.assign(AcDbIdPair(keys[0], keys[1], true));  // a deleted key comes back
    AcDbIdPair back(keys[0], AcDbObjectId(), false);
    ASSERT_TRUE(map.compute(back));
    EXPECT_EQ(keys[1], back.value());
    // The pair back still holds the value found just before, so the return value of compute is
    // what tells that the map is now empty. The assignment that follows shows the map can be used
    // again after clearing.
    map.clear();
    EXPECT_FALSE(map.compute(back));
    map.assign(AcDbIdPair(keys[2], keys[3], true));
    AcDbIdPair again(keys[2], AcDbObjectId(), false);
    EXPECT_TRUE(map.compute(again));
}
