// The drawing database: default content, tables, ids and handles, opening rules.
#include "test_support.h"

namespace {

// Lists the records that a new drawing must have, each as a table id with a name.
TEST(Database, DefaultContentHasTheStandardRecords) {
    AcDbDatabase db(true, true);
    struct { AcDbObjectId table; const wchar_t* name; } cases[] = {
        {db.layerTableId(), L"0"},
        {db.blockTableId(), L"*Model_Space"},
        {db.blockTableId(), L"*Paper_Space"},
        {db.textStyleTableId(), L"Standard"},
        {db.dimStyleTableId(), L"Standard"},
        {db.linetypeTableId(), L"Continuous"},
        {db.linetypeTableId(), L"ByLayer"},
        {db.regAppTableId(), L"ACAD"},
    };
    for (auto& c : cases) {
        // Opening through the common base class lets one loop serve tables of different kinds.
        AcDbSymbolTable* t = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(t, c.table, AcDb::kForRead));
        EXPECT_TRUE(t->has(c.name)) << c.name;
        t->close();
    }
    EXPECT_FALSE(db.namedObjectsDictionaryId().isNull());
    EXPECT_FALSE(db.groupDictionaryId().isNull());
    EXPECT_EQ(db.layerZero(), db.clayer());
}

// A database meant to be filled from a file starts with null table ids. Asking for a table then
// returns an error and leaves the pointer null, so a caller has to check the status before using
// it.
TEST(Database, WithoutDefaultContentThereAreNoTables) {
    AcDbDatabase db(false, true);
    EXPECT_TRUE(db.blockTableId().isNull());
    AcDbBlockTable* bt = nullptr;
    EXPECT_EQ(Acad::eNullObjectId, db.getBlockTable(bt));
    EXPECT_EQ(nullptr, bt);
}

// Looks up, tests and adds names that differ in case from an existing layer. One record has to
// answer to every spelling, and a second spelling must not become a second record.
TEST(SymbolTables, NamesAreComparedWithoutCase) {
    AcDbDatabase db(true, true);
    AcDbObjectId walls = addLayer(&db, L"Walls");
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getLayerTable(t, AcDb::kForWrite));
    AcDbObjectId found;
    EXPECT_EQ(Acad::eOk, t->getAt(L"WALLS", found));
    EXPECT_EQ(walls, found);
    EXPECT_TRUE(t->has(L"walls"));
    auto* dup = new AcDbLayerTableRecord;
    dup->setName(L"wAlLs");
    EXPECT_EQ(Acad::eDuplicateKey, t->add(dup));
    // A refused record was not taken over by the table, so it still belongs to the caller and is
    // deleted here.
    delete dup;
    auto* bad = new AcDbLayerTableRecord;
    // The character check happens in setName itself, before the record belongs to any table.
    EXPECT_EQ(Acad::eInvalidSymbolTableName, bad->setName(L"a<b"));
    delete bad;
    t->close();
}

// Both kinds of iterator walk forwards and backwards, pass over erased
// records unless told otherwise, and seek a record by its id.
TEST(SymbolTables, IteratorsWalkBothWaysAndPassErasedRecordsWhenAsked) {
    AcDbDatabase db(true, true);
    // Maps each id to a short label so that a walk can be written as text such as "0 A C". Layers
    // and lines share the map, as their ids are distinct.
    std::map<AcDbObjectId, std::string> names;
    names[db.layerZero()] = "0";
    for (const wchar_t* n : {L"A", L"B", L"C"}) names[addLayer(&db, n)] = std::string(1, (char)n[0]);
    std::vector<AcDbObjectId> lines;
    for (int i = 1; i <= 3; ++i) {
        lines.push_back(addToModel(&db, new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0))));
        names[lines.back()] = "L" + std::to_string(i);
    }
    auto erase = [](AcDbObjectId id) {
        AcDbObject* o = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(o, id, AcDb::kForWrite));
        o->erase();
        o->close();
    };
    // The middle layer and the middle line are erased, so skipping has to carry on past a gap in
    // both directions and not merely stop short at an end.
    for (auto& kv : names)
        if (kv.second == "B" || kv.second == "L2") erase(kv.first);
    AcDbLayerTable* lt = nullptr;
    ASSERT_EQ(Acad::eOk, db.getLayerTable(lt));
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead));
    struct Case {
        bool forward, skipDeleted;
        const char *layers, *entities;
    } cases[] = {
        {true, true, "0 A C", "L1 L3"},
        {true, false, "0 A B C", "L1 L2 L3"},
        {false, true, "C A 0", "L3 L1"},
        {false, false, "C B A 0", "L3 L2 L1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.forward ? "forwards" : "backwards") + (c.skipDeleted ? ", erased passed" : ""));
        // One walk serves both iterator types. They name their id getter differently, so it is
        // passed as a member pointer. The iterator is deleted inside, so a caller must not use it
        // after the call.
        auto walk = [&](auto* it, auto getId) {
            std::string seen;
            // The direction and the erased flag are given to start and to each step alike. With
            // different flags the walk could start on one kind of record and move over another.
            for (it->start(c.forward, c.skipDeleted); !it->done(); it->step(c.forward, c.skipDeleted)) {
                AcDbObjectId id;
                EXPECT_EQ(Acad::eOk, (it->*getId)(id));
                seen += (seen.empty() ? "" : " ") + names[id];
            }
            // After the last element there is no current record, and asking for its id must return
            // an error instead of the last id again.
            AcDbObjectId none;
            EXPECT_EQ(Acad::eInvalidIndex, (it->*getId)(none));
            delete it;
            return seen;
        };
        AcDbLayerTableIterator* li = nullptr;
        ASSERT_EQ(Acad::eOk, lt->newIterator(li));
        EXPECT_EQ(c.layers, walk(li, &AcDbLayerTableIterator::getRecordId));
        AcDbBlockTableRecordIterator* ei = nullptr;
        ASSERT_EQ(Acad::eOk, ms->newIterator(ei));
        EXPECT_EQ(c.entities, walk(ei, &AcDbBlockTableRecordIterator::getEntityId));
    }
    // Seeking finds an erased record too; an id not in the list is refused.
    AcDbBlockTableRecordIterator* ei = nullptr;
    ASSERT_EQ(Acad::eOk, ms->newIterator(ei));
    // This is the erased line, L2. Seeking must land on it, and the id read back must be its own
    // and not that of a neighbour.
    EXPECT_EQ(Acad::eOk, ei->seek(lines[1]));
    AcDbObjectId at;
    EXPECT_EQ(Acad::eOk, ei->getEntityId(at));
    EXPECT_EQ(lines[1], at);
    EXPECT_EQ(Acad::eKeyNotFound, ei->seek(db.layerZero()));
    delete ei;
    AcDbLayerTableIterator* li = nullptr;
    ASSERT_EQ(Acad::eOk, lt->newIterator(li));
    EXPECT_EQ(Acad::eOk, li->seek(db.layerZero()));
    EXPECT_EQ(Acad::eKeyNotFound, li->seek(lines[0]));
    delete li;
    ms->close();
    lt->close();
}

// A rename must change the lookup as well as the record: the old name stops being found, and the
// new one leads to the same id. A name taken by another layer is refused even when its case
// differs, and the record can still be renamed afterwards.
TEST(SymbolTables, RenameKeepsTheIndexAndRefusesDuplicates) {
    AcDbDatabase db(true, true);
    AcDbObjectId a = addLayer(&db, L"A");
    addLayer(&db, L"B");
    AcDbLayerTableRecord* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, a, AcDb::kForWrite));
    EXPECT_EQ(Acad::eDuplicateKey, r->setName(L"b"));
    EXPECT_EQ(Acad::eOk, r->setName(L"C"));
    r->close();
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getLayerTable(t));
    EXPECT_FALSE(t->has(L"A"));
    AcDbObjectId c;
    EXPECT_EQ(Acad::eOk, t->getAt(L"c", c));
    EXPECT_EQ(a, c);
    t->close();
}

// The name given to an anonymous block is a request for a kind of name. On being added to the
// table each record gets its own full name, which is the one that can be looked up.
TEST(SymbolTables, AnonymousBlocksGetUniqueNamesNeverFoundUnderTheGivenName) {
    AcDbDatabase db(true, true);
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(Acad::eOk, db.getBlockTable(bt, AcDb::kForWrite));
    std::set<std::wstring> names;
    // Repeats one name, once with another case, so that four additions must still produce four
    // different names.
    for (const wchar_t* given : {L"*U", L"*U", L"*u", L"*A"}) {
        auto* r = new AcDbBlockTableRecord;
        ASSERT_EQ(Acad::eOk, r->setName(given));
        ASSERT_EQ(Acad::eOk, bt->add(r));
        EXPECT_TRUE(r->isAnonymous());
        names.insert(r->name());
        EXPECT_NE(std::wstring(given), std::wstring(r->name()));
        r->close();
    }
    EXPECT_EQ(4u, names.size());
    EXPECT_FALSE(bt->has(L"*U"));
    EXPECT_FALSE(bt->has(L"*A"));
    EXPECT_TRUE(bt->has(names.begin()->c_str()));
    bt->close();
}

// Layer X is erased, which leaves layer 0 as the single live record: one is counted when erased
// records are skipped and two when they are included.
TEST(SymbolTables, IteratorsSkipErasedRecordsUnlessAsked) {
    AcDbDatabase db(true, true);
    AcDbObjectId x = addLayer(&db, L"X");
    AcDbObject* o = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(o, x, AcDb::kForWrite));
    ASSERT_EQ(Acad::eOk, o->erase());
    o->close();
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getLayerTable(t));
    auto count = [&](bool skip) {
        AcDbLayerTableIterator* it = nullptr;
        // The flags are passed both here and to step, because the first position also has to pass
        // over an erased record.
        t->newIterator(it, true, skip);
        int n = 0;
        for (; !it->done(); it->step(true, skip)) ++n;
        delete it;
        return n;
    };
    EXPECT_EQ(1, count(true));
    EXPECT_EQ(2, count(false));
    EXPECT_FALSE(t->has(L"X"));
    AcDbObjectId erased;
    // The third argument lets the lookup return an erased record, which the plain has above does
    // not report.
    EXPECT_EQ(Acad::eOk, t->getAt(L"X", erased, true));
    t->close();
}

// Goes through the ways an open can fail: null id, erased object, wrong class, and conflicts
// between readers and writers.
TEST(Opening, FailuresByCase) {
    AcDbDatabase db(true, true);
    AcDbObjectId line = addToModel(&db, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 1, 0)));
    AcDbObjectId gone = addToModel(&db, new AcDbLine(AcGePoint3d(), AcGePoint3d(2, 2, 0)));
    AcDbObject* o = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(o, gone, AcDb::kForWrite));
    ASSERT_EQ(Acad::eOk, o->erase());
    o->close();

    AcDbObject* obj = nullptr;
    EXPECT_EQ(Acad::eNullObjectId, acdbOpenObject(obj, AcDbObjectId::kNull, AcDb::kForRead));
    EXPECT_EQ(Acad::eWasErased, acdbOpenObject(obj, gone, AcDb::kForRead));
    // The last argument allows an erased object to be opened, where the same call without it is
    // refused.
    EXPECT_EQ(Acad::eOk, acdbOpenObject(obj, gone, AcDb::kForRead, true));
    obj->close();
    AcDbCircle* circle = nullptr;
    // The class is checked against the pointer's type. The open for write just below succeeds,
    // which shows that the failed attempt did not leave the line open.
    EXPECT_EQ(Acad::eNotThatKindOfClass, acdbOpenObject(circle, line, AcDb::kForRead));
    EXPECT_EQ(nullptr, circle);
    AcDbLine* l1 = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l1, line, AcDb::kForWrite));
    AcDbLine* l2 = nullptr;
    // One open for write shuts out every other open, reading included. Further down two readers
    // share the object, and it is then the writer that is refused.
    EXPECT_EQ(Acad::eWasOpenForWrite, acdbOpenObject(l2, line, AcDb::kForWrite));
    EXPECT_EQ(Acad::eWasOpenForWrite, acdbOpenObject(l2, line, AcDb::kForRead));
    l1->close();
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l1, line, AcDb::kForRead));
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l2, line, AcDb::kForRead));
    EXPECT_EQ(Acad::eWasOpenForRead, acdbOpenObject(obj, line, AcDb::kForWrite));
    l1->close();
    l2->close();
}

// Takes a handle to text and back along two paths, the database lookup and the entity name, and
// ends with the same text refused once the object is erased.
TEST(Handles, HexTextResolvesOnlyForLiveObjects) {
    AcDbDatabase db(true, true);
    // acdbHandEnt takes no database and searches the working one, so it has to be set before the
    // calls below.
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    AcDbObjectId id = addToModel(&db, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
    std::wstring hex = id.handle().toString();
    ACHAR buf[20];
    // A 64-bit handle needs at most 16 hexadecimal digits and a terminator, so 20 characters are
    // enough.
    ASSERT_TRUE(id.handle().getIntoAsciiBuffer(buf, 20));
    EXPECT_EQ(hex, std::wstring(buf));
    AcDbObjectId back;
    EXPECT_EQ(Acad::eOk, db.getAcDbObjectId(back, false, AcDbHandle(hex.c_str())));
    EXPECT_EQ(id, back);
    ads_name en;
    EXPECT_EQ(RTNORM, acdbHandEnt(hex.c_str(), en));
    AcDbObjectId viaName;
    EXPECT_EQ(Acad::eOk, acdbGetObjectId(viaName, en));
    EXPECT_EQ(id, viaName);
    // The first text is a well-formed handle that no object here has, the second cannot be read as
    // a number. Both give the same error.
    EXPECT_EQ(RTERROR, acdbHandEnt(L"FFFFF", en));
    EXPECT_EQ(RTERROR, acdbHandEnt(L"not hex", en));
    AcDbObject* o = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(o, id, AcDb::kForWrite));
    o->erase();
    o->close();
    EXPECT_EQ(RTERROR, acdbHandEnt(hex.c_str(), en));
    // The database is local to this test, so the global pointer to it is cleared before it is
    // destroyed.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

// Adds lines in batches, some undone between kept ones (so handles are
// removed among neighbours); every kept handle then resolves, no undone one.
void expectHandlesSurviveUndoneCreations(AcDbDatabase& db) {
    AcTransactionManager* tm = db.transactionManager();
    std::vector<AcDbObjectId> kept, undone;
    auto add = [&](std::vector<AcDbObjectId>& into, int n) {
        for (int i = 0; i < n; ++i) into.push_back(addToModel(&db, new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0))));
    };
    add(kept, 1500);
    Adesk::Int32 before = db.approxNumObjects();
    for (int round = 0; round < 3; ++round) {
        tm->startTransaction();
        add(undone, 700);
        ASSERT_EQ(Acad::eOk, tm->abortTransaction());
        // Undoing must bring the object count back to what it was before the transaction, so the
        // removed lines cannot still be counted.
        EXPECT_EQ(before, db.approxNumObjects());
        add(kept, 300);
        before = db.approxNumObjects();
    }
    for (AcDbObjectId id : kept) {
        AcDbObjectId back;
        ASSERT_EQ(Acad::eOk, db.getAcDbObjectId(back, false, id.handle()));
        ASSERT_EQ(id, back);
    }
    for (AcDbObjectId id : undone) {
        AcDbObjectId back;
        // An undone creation leaves nothing behind: the handle is unknown, as if it had never been
        // given out, and the id itself is no longer valid.
        EXPECT_EQ(Acad::eUnknownHandle, db.getAcDbObjectId(back, false, id.handle()));
        EXPECT_FALSE(id.isValid());
    }
}

TEST(Handles, EveryLiveHandleResolvesAfterCreationsAreUndone) {
    AcDbDatabase db(true, true);
    expectHandlesSurviveUndoneCreations(db);
}

// Reads a drawing whose handles are neither dense nor small, which would break a lookup that
// relied on consecutive numbers or on 32 bits.
TEST(Handles, FarApartAndHighHandlesFromAFileResolve) {
    // Handles spread by powers of two and near the top of the range.
    std::vector<uint64_t> handles;
    for (uint64_t k = 1; k <= 400; ++k) handles.push_back(k << 20);
    for (uint64_t k = 1; k <= 400; ++k) handles.push_back(0x7FFFFFFF00000000ull + (k << 12));
    // The highest of these is 0xFFFFFFFFFFF00027. That leaves over a million handles above it, far
    // more than the few thousand objects added at the end of this test need.
    for (uint64_t k = 0; k < 40; ++k) handles.push_back(0xFFFFFFFFFFF00000ull + k);
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    char hex[32];
    for (size_t i = 0; i < handles.size(); ++i) {
        snprintf(hex, sizeof hex, "%llX", (unsigned long long)handles[i]);
        // The start point's x is the index of the line. When a handle is looked up later, that
        // coordinate shows whether it led to the right line and not just to some line.
        text += "  0\nLINE\n  5\n" + std::string(hex) + "\n  8\n0\n 10\n" + std::to_string(i) + "\n 20\n0\n 11\n1\n 21\n1\n";
    }
    text += "  0\nENDSEC\n  0\nEOF\n";
    TempDir dir;
    writeText(dir.file("far.dxf"), text);
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("far.dxf").c_str())) << db.lastError();
    for (size_t i = 0; i < handles.size(); ++i) {
        AcDbObjectId id;
        ASSERT_EQ(Acad::eOk, db.getAcDbObjectId(id, false, AcDbHandle(handles[i]))) << i;
        AcDbLine* l = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(l, id, AcDb::kForRead)) << i;
        EXPECT_EQ((double)i, l->startPoint().x);
        l->close();
    }
    AcDbObjectId none;
    // This number lies between the first two ranges and belongs to no object, so the lookup must
    // say so and not return the nearest handle.
    EXPECT_EQ(Acad::eUnknownHandle, db.getAcDbObjectId(none, false, AcDbHandle(3ull << 40)));
    // New objects get handles after the highest one.
    expectHandlesSurviveUndoneCreations(db);
}

// An entity name is plain data that can outlive its drawing. Once the inner block has ended and
// the database is gone, the name must be refused by both functions that accept one.
TEST(Handles, NamesOfAnotherOrDeletedDatabaseAreRefused) {
    ads_name en;
    {
        AcDbDatabase db(true, true);
        AcDbObjectId id = addToModel(&db, new AcDbLine());
        acdbGetAdsName(en, id);
    }
    AcDbObjectId id;
    EXPECT_EQ(Acad::eInvalidAdsName, acdbGetObjectId(id, en));
    EXPECT_EQ(nullptr, acdbEntGet(en));
}

// A database made where a destroyed one lived gets the same address, and
// often its stubs the same memory: a name of the old drawing must still be
// refused, and must not read the old drawing's freed stubs.
TEST(Handles, NamesOfADatabaseDestroyedInPlaceAreRefused) {
    // Raw storage with the right size and alignment lets both databases be built at the same
    // address. Comparing the address alone would then accept the old name.
    alignas(AcDbDatabase) unsigned char room[sizeof(AcDbDatabase)];
    auto* first = new (room) AcDbDatabase(true, true);
    ads_name stale;
    ASSERT_EQ(Acad::eOk, acdbGetAdsName(stale, addToModel(first, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)))));
    // An object built in given storage has no matching delete, so its destructor is called by
    // hand, here and at the end for the second database.
    first->~AcDbDatabase();
    auto* second = new (room) AcDbDatabase(true, true);
    const AcDbObjectId fresh = addToModel(second, new AcDbLine(AcGePoint3d(), AcGePoint3d(2, 0, 0)));
    ads_name good;
    ASSERT_EQ(Acad::eOk, acdbGetAdsName(good, fresh));
    AcDbObjectId id;
    EXPECT_EQ(Acad::eInvalidAdsName, acdbGetObjectId(id, stale));
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(nullptr, acdbEntGet(stale));
    struct resbuf* rb = acdbEntGet(good);
    EXPECT_NE(nullptr, rb);
    acutRelRb(rb);
    EXPECT_EQ(Acad::eOk, acdbGetObjectId(id, good));
    EXPECT_EQ(fresh, id);
    // A name whose id part is no stub of the database is refused unread.
    ads_name forged = {(intptr_t)&id, good[1]};
    EXPECT_EQ(Acad::eInvalidAdsName, acdbGetObjectId(id, forged));
    second->~AcDbDatabase();
}

// A line appended without further settings is on layer 0, the current layer. Setting a layer by
// name ignores case and stores the existing record's id, and an unknown name is refused.
TEST(Entities, AppendTakesTheDatabaseDefaultsAndStaysOpenUntilClosed) {
    AcDbDatabase db(true, true);
    AcDbObjectId walls = addLayer(&db, L"Walls");
    auto* l = new AcDbLine(AcGePoint3d(), AcGePoint3d(3, 4, 0));
    AcDbObjectId id = addToModel(&db, l);
    AcDbLine* back = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(back, id, AcDb::kForWrite));
    EXPECT_EQ(std::wstring(L"0"), back->layer().str());
    EXPECT_EQ(Acad::eOk, back->setLayer(L"walls"));
    EXPECT_EQ(walls, back->layerId());
    EXPECT_EQ(Acad::eKeyNotFound, back->setLayer(L"nope"));
    EXPECT_EQ(db.modelSpaceId(), back->blockId());
    back->close();
}

TEST(Entities, TransformAndExtents) {
    AcDbLine l(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0));
    ASSERT_EQ(Acad::eOk, l.transformBy(AcGeMatrix3d::rotation(3.14159265358979323846 / 2, AcGeVector3d::kZAxis)));
    // A quarter turn takes (2, 0, 0) to (0, 2, 0). The sine and cosine are not exact, so the
    // points are compared with a tolerance.
    EXPECT_TRUE(l.endPoint().isEqualTo(AcGePoint3d(0, 2, 0), AcGeTol()));
    AcDbCircle c(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2);
    AcDbExtents e;
    ASSERT_EQ(Acad::eOk, c.getGeomExtents(e));
    EXPECT_TRUE(e.minPoint().isEqualTo(AcGePoint3d(-1, -1, 0)));
    EXPECT_TRUE(e.maxPoint().isEqualTo(AcGePoint3d(3, 3, 0)));
    // Stretching along one axis would turn the circle into an ellipse, which this class cannot
    // hold. The uniform scaling that follows doubles the radius from 2 to 4, so the refused call
    // has left it unchanged.
    EXPECT_EQ(Acad::eCannotScaleNonUniformly, c.transformBy(AcGeMatrix3d::scaling(AcGeScale3d(1, 2, 1))));
    ASSERT_EQ(Acad::eOk, c.transformBy(AcGeMatrix3d::scaling(2, AcGePoint3d(1, 1, 0))));
    EXPECT_DOUBLE_EQ(4, c.radius());
}

// The setters check their input: the id must be a layer, it must belong to the same database, and
// the line type scale must not be zero.
TEST(HeaderValues, CheckedSetters) {
    AcDbDatabase db(true, true);
    AcDbObjectId walls = addLayer(&db, L"Walls");
    EXPECT_EQ(Acad::eOk, db.setClayer(walls));
    EXPECT_EQ(walls, db.clayer());
    EXPECT_EQ(Acad::eWrongObjectType, db.setClayer(db.continuousLinetype()));
    EXPECT_EQ(Acad::eInvalidInput, db.setLtscale(0));
    EXPECT_EQ(Acad::eOk, db.setLtscale(2.5));
    EXPECT_DOUBLE_EQ(2.5, db.ltscale());
    AcDbDatabase other(true, true);
    EXPECT_EQ(Acad::eWrongDatabase, db.setClayer(other.layerZero()));
}

TEST(HeaderValues, UcsMatrixMapsUcsToWorldAndSurvivesTheFile) {
    TempDir dir;
    AcDbDatabase db(true, true);
    AcGeMatrix3d m;
    ASSERT_TRUE(acdbUcsMatrix(m, &db));
    EXPECT_TRUE(m.isEqualTo(AcGeMatrix3d::kIdentity));
    ASSERT_EQ(Acad::eOk, db.setUcs(AcGePoint3d(10, 0, 0), AcGeVector3d::kYAxis, -AcGeVector3d::kXAxis));
    // Two parallel axes do not define a plane. The matrix read next still follows the earlier
    // setting, so a refused call changes nothing.
    EXPECT_EQ(Acad::eInvalidInput, db.setUcs(AcGePoint3d(), AcGeVector3d::kXAxis, AcGeVector3d::kXAxis));
    ASSERT_TRUE(acdbUcsMatrix(m, &db));
    // The UCS has its x axis along world Y and its origin at (10, 0, 0), so one unit along x
    // arrives at (10, 1, 0). The inverse has to lead back.
    EXPECT_TRUE((m * AcGePoint3d(1, 0, 0)).isEqualTo(AcGePoint3d(10, 1, 0)));
    EXPECT_TRUE((m.inverse() * AcGePoint3d(10, 1, 0)).isEqualTo(AcGePoint3d(1, 0, 0)));
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("u.dxf").c_str(), false));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("u.dxf").c_str()));
    AcGeMatrix3d m2;
    ASSERT_TRUE(acdbUcsMatrix(m2, &back));
    EXPECT_TRUE(m2.isEqualTo(m));
    // Passing no database must not yield a matrix when there is no working database either. If one
    // is set, both outcomes are accepted.
    EXPECT_FALSE(acdbUcsMatrix(m2, nullptr) && acdbHostApplicationServices()->workingDatabase() == nullptr);
}

}  // namespace
