// Transactions (end keeps, abort undoes) and documents with their locks.
#include "test_support.h"

namespace {

// Every test gets a fresh default database, and the manager comes from that database, so it is not
// deleted here.
class Transactions : public ::testing::Test {
protected:
    AcDbDatabase db{true, true};
    AcTransactionManager* tm = nullptr;
    void SetUp() override { tm = db.transactionManager(); }
};

TEST_F(Transactions, AbortUndoesCreationsChangesAndErasures) {
    // Both objects exist before the transaction starts: one will be changed and the other erased,
    // so that the abort has old states to return to.
    AcDbObjectId kept = addToModel(&db, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
    AcDbObjectId doomed = addToModel(&db, new AcDbCircle(AcGePoint3d(), AcGeVector3d::kZAxis, 2));
    // Extended data can only be attached under a registered application name. The name is
    // registered before the transaction, so the abort does not take it back.
    regApp(&db, L"APP");
    tm->startTransaction();
    AcDbObject* o = nullptr;
    // An object got through the manager is closed by the transaction when it ends or aborts, so
    // there is no close() here.
    ASSERT_EQ(Acad::eOk, tm->getObject(o, kept, AcDb::kForWrite));
    static_cast<AcDbLine*>(o)->setEndPoint(AcGePoint3d(9, 9, 9));
    // Group 1001 names the application, 1000 carries a string and the final 0 ends the list. The
    // list stays the caller's and is released after the call.
    resbuf* xd = acutBuildList(1001, L"APP", 1000, L"x", 0);
    ASSERT_EQ(Acad::eOk, o->setXData(xd));
    acutRelRb(xd);
    ASSERT_EQ(Acad::eOk, tm->getObject(o, doomed, AcDb::kForWrite));
    ASSERT_EQ(Acad::eOk, o->erase());
    // The layer and the line are made by helpers that open and close their objects without the
    // manager. The abort must undo them all the same because a transaction is active.
    AcDbObjectId layer = addLayer(&db, L"NewLayer");
    AcDbObjectId made = addToModel(&db, new AcDbLine());
    // The two are the kept and the new line.
    ASSERT_EQ(2u, modelIds(&db).size());   // the erased one is skipped
    ASSERT_EQ(Acad::eOk, tm->abortTransaction());

    EXPECT_EQ(0, tm->numActiveTransactions());
    // Again two, but now the first pair in its first order: the new line is gone and the erased
    // circle is back.
    auto ids = modelIds(&db);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(kept, ids[0]);
    EXPECT_EQ(doomed, ids[1]);
    EXPECT_FALSE(doomed.isErased());
    // The ids handed out for created objects must stop being valid after the abort, so code
    // holding one can tell.
    EXPECT_FALSE(made.isValid());
    EXPECT_FALSE(layer.isValid());
    AcDbLayerTable* lt = nullptr;
    ASSERT_EQ(Acad::eOk, db.getLayerTable(lt));
    EXPECT_FALSE(lt->has(L"NewLayer"));
    lt->close();
    AcDbLine* l = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l, kept, AcDb::kForRead));
    EXPECT_TRUE(l->endPoint().isEqualTo(AcGePoint3d(1, 0, 0)));
    EXPECT_EQ(nullptr, l->xData(L"APP"));
    l->close();
    // Everything is closed again and can be opened for write.
    AcDbObject* w = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(w, kept, AcDb::kForWrite));
    w->close();
}

TEST_F(Transactions, EndKeepsChangesAndClosesObjects) {
    AcDbObjectId id = addToModel(&db, new AcDbLine());
    tm->startTransaction();
    AcDbObject* o = nullptr;
    ASSERT_EQ(Acad::eOk, tm->getObject(o, id, AcDb::kForRead));
    AcDbObject* again = nullptr;
    // Asking for write access to an object this transaction holds for read raises the access and
    // gives the same pointer. The write below therefore goes through o, although o was fetched for
    // reading.
    ASSERT_EQ(Acad::eOk, tm->getObject(again, id, AcDb::kForWrite));
    EXPECT_EQ(o, again);
    static_cast<AcDbLine*>(o)->setStartPoint(AcGePoint3d(4, 4, 4));
    ASSERT_EQ(Acad::eOk, tm->endTransaction());
    AcDbLine* l = nullptr;
    // Opening for write succeeds only if ending the transaction closed the object.
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l, id, AcDb::kForWrite));
    EXPECT_TRUE(l->startPoint().isEqualTo(AcGePoint3d(4, 4, 4)));
    l->close();
    // With no transaction left, both calls report an error and do not pass silently.
    EXPECT_EQ(Acad::eNoActiveTransactions, tm->endTransaction());
    EXPECT_EQ(Acad::eNoActiveTransactions, tm->abortTransaction());
}

TEST_F(Transactions, AbortingTheOuterUndoesWhatAnEndedInnerDid) {
    AcDbObjectId id = addToModel(&db, new AcDbLine());
    tm->startTransaction();
    tm->startTransaction();
    AcDbObject* o = nullptr;
    ASSERT_EQ(Acad::eOk, tm->getObject(o, id, AcDb::kForWrite));
    static_cast<AcDbLine*>(o)->setStartPoint(AcGePoint3d(2, 2, 2));
    // Ending the inner transaction hands its change to the outer one and does not make it final.
    // The abort of the outer then returns the start point from (2,2,2) to the origin.
    ASSERT_EQ(Acad::eOk, tm->endTransaction());
    ASSERT_EQ(Acad::eOk, tm->abortTransaction());
    AcDbLine* l = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l, id, AcDb::kForRead));
    EXPECT_TRUE(l->startPoint().isEqualTo(AcGePoint3d()));
    l->close();
}

TEST_F(Transactions, GraphicsFlushIsRecorded) {
    tm->startTransaction();
    EXPECT_EQ(Acad::eOk, tm->queueForGraphicsFlush());
    EXPECT_EQ(Acad::eOk, tm->flushGraphics());
    tm->endTransaction();
    // One for the queued flush and one for the direct flush; the count outlives the transaction.
    EXPECT_EQ(2, tm->graphicsFlushCount());
}

TEST_F(Transactions, GraphicsModifiedMarkIsKeptOnEndAndTakenBackOnAbort) {
    AcDbObjectId a = addToModel(&db, new AcDbLine());
    AcDbObjectId b = addToModel(&db, new AcDbLine());
    auto mark = [](AcDbObject* o) { static_cast<AcDbEntity*>(o)->recordGraphicsModified(true); };
    // Opens the entity afresh to read its mark, so the answer comes from the stored state and not
    // from a pointer a transaction has held.
    auto marked = [](AcDbObjectId id) {
        AcDbEntity* e = nullptr;
        EXPECT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, id, AcDb::kForRead));
        bool m = e && e->isModifiedGraphics();
        if (e) e->close();
        return m;
    };
    // Only an entity open for write takes the mark.
    AcDbEntity* e = nullptr;
    // Opened for read, the entity ignores the mark without reporting an error.
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, a, AcDb::kForRead));
    e->recordGraphicsModified(true);
    e->close();
    EXPECT_FALSE(marked(a));

    AcDbObject* o = nullptr;
    tm->startTransaction();
    ASSERT_EQ(Acad::eOk, tm->getObject(o, a, AcDb::kForWrite));
    mark(o);
    ASSERT_EQ(Acad::eOk, tm->endTransaction());
    EXPECT_TRUE(marked(a));

    // One aborted transaction covers both directions: it sets the mark on b, which had none, and
    // clears it on a, which had one. Both must return to their earlier state.
    tm->startTransaction();
    ASSERT_EQ(Acad::eOk, tm->getObject(o, b, AcDb::kForWrite));
    mark(o);
    ASSERT_EQ(Acad::eOk, tm->getObject(o, a, AcDb::kForWrite));
    static_cast<AcDbEntity*>(o)->recordGraphicsModified(false);
    ASSERT_EQ(Acad::eOk, tm->abortTransaction());
    EXPECT_TRUE(marked(a));
    EXPECT_FALSE(marked(b));
    // An entity in no drawing has nothing to regenerate.
    AcDbLine loose;
    loose.recordGraphicsModified(true);
    EXPECT_FALSE(loose.isModifiedGraphics());
}

// The manager is one global object shared by the tests. Closing all documents after each test lets
// the next one count from zero.
class Documents : public ::testing::Test {
protected:
    AcApDocManager* dm = acDocManager;
    void TearDown() override { dm->closeAll(); }
};

TEST_F(Documents, NewDocumentsBecomeCurrentAndIterate) {
    ASSERT_EQ(Acad::eOk, dm->appContextNewDocument(nullptr));
    AcApDocument* first = dm->curDocument();
    ASSERT_NE(nullptr, first);
    // An empty name works like the null above: a new document without a template.
    ASSERT_EQ(Acad::eOk, dm->appContextNewDocument(L""));
    AcApDocument* second = dm->curDocument();
    EXPECT_NE(first, second);
    EXPECT_EQ(2, dm->documentCount());
    // Making a document current must also switch the working database, on which code that names no
    // database depends.
    EXPECT_EQ(second->database(), acdbHostApplicationServices()->workingDatabase());
    EXPECT_EQ(first, dm->document(first->database()));
    AcApDocumentIterator* it = dm->newAcApDocumentIterator();
    int n = 0;
    for (; !it->done(); it->step()) ++n;
    // The iterator belongs to the caller.
    delete it;
    EXPECT_EQ(2, n);
    ASSERT_EQ(Acad::eOk, dm->setCurDocument(first, AcAp::kNone, true));
    EXPECT_EQ(first, dm->curDocument());
}

TEST_F(Documents, WritesNeedACommandOrALockAndLocksNest) {
    ASSERT_EQ(Acad::eOk, dm->appContextNewDocument(nullptr));
    AcApDocument* doc = dm->curDocument();
    AcDbDatabase* db = doc->database();
    AcDbBlockTable* bt = nullptr;
    // The database belongs to a document, so opening for write outside a command needs a lock. The
    // refusal is also counted on the document, while reading below needs no lock.
    EXPECT_EQ(Acad::eLockViolation, db->getBlockTable(bt, AcDb::kForWrite));
    EXPECT_EQ(1, doc->lockViolations());
    EXPECT_EQ(Acad::eOk, db->getBlockTable(bt, AcDb::kForRead));
    bt->close();
    // Two locks are taken, and the mode reported is that of the later one. After one unlock the
    // first lock still allows the write; after the second the document is unlocked, and a third
    // unlock is refused.
    ASSERT_EQ(Acad::eOk, dm->lockDocument(doc));
    ASSERT_EQ(Acad::eOk, dm->lockDocument(doc, AcAp::kWrite));
    EXPECT_EQ(AcAp::kWrite, doc->lockMode());
    ASSERT_EQ(Acad::eOk, dm->unlockDocument(doc));
    EXPECT_EQ(Acad::eOk, db->getBlockTable(bt, AcDb::kForWrite));
    bt->close();
    ASSERT_EQ(Acad::eOk, dm->unlockDocument(doc));
    EXPECT_EQ(AcAp::kNotLocked, doc->lockMode());
    EXPECT_EQ(Acad::eNotApplicable, dm->unlockDocument(doc));
    // Between beginCommand and endCommand a write needs no explicit lock. Right after the end it
    // is refused again.
    dm->beginCommand(doc);
    EXPECT_EQ(Acad::eOk, db->getBlockTable(bt, AcDb::kForWrite));
    bt->close();
    dm->endCommand(doc);
    EXPECT_EQ(Acad::eLockViolation, db->getBlockTable(bt, AcDb::kForWrite));
}

TEST_F(Documents, OpenByFileNameWithoutCaseAndFromTemplate) {
    TempDir dir;
    {
        // The inner scope destroys this database before the file is opened as a document.
        AcDbDatabase tpl(true, true);
        addLayer(&tpl, L"TemplateLayer");
        ASSERT_EQ(Acad::eOk, tpl.saveAs(dir.wfile("Plan.DWG").c_str(), false));
    }
    std::wstring path = dir.wfile("Plan.DWG");
    ASSERT_EQ(Acad::eOk, dm->appContextOpenDocument(path.c_str()));
    AcApDocument* doc = dm->curDocument();
    EXPECT_EQ(path, std::wstring(doc->fileName()));
    // The name differs from the open file only in case. It must lead to the document already open,
    // so the count stays at 1 and no second copy is loaded.
    std::wstring other = dir.wfile("plan.dwg");
    ASSERT_EQ(Acad::eOk, dm->appContextOpenDocument(other.c_str()));
    EXPECT_EQ(1, dm->documentCount());
    // Used as a template, the same file gives a separate document, hence 2. The layer shows that
    // the template's content came along.
    ASSERT_EQ(Acad::eOk, dm->appContextNewDocument(path.c_str()));
    EXPECT_EQ(2, dm->documentCount());
    AcDbLayerTable* lt = nullptr;
    ASSERT_EQ(Acad::eOk, dm->curDocument()->database()->getLayerTable(lt));
    EXPECT_TRUE(lt->has(L"TemplateLayer"));
    lt->close();
    // A failed open must leave no half-made document behind, so the count is checked again.
    EXPECT_NE(Acad::eOk, dm->appContextOpenDocument(dir.wfile("missing.dwg").c_str()));
    EXPECT_EQ(2, dm->documentCount());
}

// The callback receives only an untyped pointer, so it and the caller must agree that this is an
// int.
void helper(void* data) { *static_cast<int*>(data) += 1; }
TEST_F(Documents, ExecuteInApplicationContext) {
    int n = 0;
    EXPECT_EQ(Acad::eOk, dm->executeInApplicationContext(helper, &n));
    // The count is already 1 here, so the callback ran before the call returned, and only once.
    EXPECT_EQ(1, n);
}

}  // namespace

namespace {
TEST(LockedLayer, AnEntityThereOpensForReadOnly) {
    AcDbDatabase db(true, true);
    AcDbObjectId layer = addLayer(&db, L"Locked");
    auto* line = new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0));
    // The line is put on the layer while the layer is still unlocked; the lock comes after the
    // line is in the drawing.
    line->setLayer(layer);
    AcDbObjectId id = addToModel(&db, line);
    AcDbLayerTableRecord* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, layer, AcDb::kForWrite));
    r->setIsLocked(true);
    r->close();
    AcDbObject* o = nullptr;
    // The refused open also sets the pointer to null, so a caller cannot go on with an old one.
    EXPECT_EQ(Acad::eOnLockedLayer, acdbOpenObject(o, id, AcDb::kForWrite));
    EXPECT_EQ(nullptr, o);
    ASSERT_EQ(Acad::eOk, acdbOpenObject(o, id, AcDb::kForRead));
    o->close();
    // The layer record itself still opens (to unlock it).
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, layer, AcDb::kForWrite));
    r->setIsLocked(false);
    r->close();
    // The same open works once the layer is unlocked, which shows that the lock alone was the
    // reason for the refusal.
    ASSERT_EQ(Acad::eOk, acdbOpenObject(o, id, AcDb::kForWrite));
    o->close();
}
}  // namespace
