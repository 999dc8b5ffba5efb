// Scoped document locks: the current document, a database's or an object's
// document; writes outside a command go through only while one is held.
#include <functional>
#include <memory>

#include "axlock.h"
#include "test_support.h"

namespace {

// Checks that a scoped lock opens one document's database to writes and closes it again. The tests
// open documents through the global document manager, take locks, then compare the manager's mode
// and depth with what the lock reports. canWrite probes by really opening the block table for
// write. The manager outlives a test, so TearDown closes its documents and the next test starts
// with none.
class DocLock : public ::testing::Test {
protected:
    AcApDocManager* dm = acDocManager;
    void TearDown() override { dm->closeAll(); }
    // Opens the block table for write; true when the write was allowed.
    static bool canWrite(AcDbDatabase* db) {
        AcDbBlockTable* bt = nullptr;
        if (db->getBlockTable(bt, AcDb::kForWrite) != Acad::eOk) return false;
        bt->close();
        return true;
    }
};

TEST_F(DocLock, EachFormLocksItsDocumentForItsScope) {
    ASSERT_EQ(Acad::eOk, dm->appContextNewDocument(nullptr));
    AcApDocument* first = dm->curDocument();
    ASSERT_EQ(Acad::eOk, dm->appContextNewDocument(nullptr));
    AcApDocument* second = dm->curDocument();
    AcDbObjectId inFirst;
    {
        // The line can only be added under a lock. The block ends the lock, so that first is
        // unlocked again before the cases begin.
        AcAxDocLock lock(first->database());
        inFirst = addToModel(first->database(), new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
    }
    ASSERT_TRUE(inFirst.isValid());
    // Factories, not ready locks: each is built inside the loop, so no two overlap. The default
    // form must pick second, the document made last and so the current one.
    struct Case {
        const char* name;
        std::function<AcAxDocLock*()> make;
        AcApDocument* locked;
    } cases[] = {
        {"current", [] { return new AcAxDocLock; }, second},
        {"database", [&] { return new AcAxDocLock(first->database()); }, first},
        {"object", [&] { return new AcAxDocLock(inFirst); }, first},
    };
    for (const Case& c : cases) {
        AcApDocument* other = c.locked == first ? second : first;
        std::unique_ptr<AcAxDocLock> lock(c.make());
        EXPECT_EQ(Acad::eOk, lock->lockStatus()) << c.name;
        EXPECT_EQ(c.locked, lock->document()) << c.name;
        EXPECT_EQ(AcAp::kWrite, c.locked->lockMode()) << c.name;
        EXPECT_TRUE(canWrite(c.locked->database())) << c.name;
        // A lock covers one document, so the other must stay closed to writes.
        EXPECT_FALSE(canWrite(other->database())) << c.name;
        lock.reset();
        EXPECT_EQ(AcAp::kNotLocked, c.locked->lockMode()) << c.name;
        EXPECT_FALSE(canWrite(c.locked->database())) << c.name;
    }
}

TEST_F(DocLock, NestsWithLocksTakenElsewhere) {
    ASSERT_EQ(Acad::eOk, dm->appContextNewDocument(nullptr));
    AcApDocument* doc = dm->curDocument();
    ASSERT_EQ(Acad::eOk, dm->lockDocument(doc));
    {
        AcAxDocLock inner;
        // One level from lockDocument plus one from the scoped lock.
        EXPECT_EQ(2, doc->lockDepth());
    }
    // The destructor gives back only its own level, 2 to 1, so the outer lock still allows writes.
    EXPECT_EQ(1, doc->lockDepth());
    EXPECT_TRUE(canWrite(doc->database()));
    ASSERT_EQ(Acad::eOk, dm->unlockDocument(doc));
}

TEST_F(DocLock, NoDocumentIsReportedAndNothingIsUnlocked) {
    dm->closeAll();
    // The second argument keeps the database apart from any document.
    AcDbDatabase loose(true, true);
    AcAxDocLock byDatabase(&loose);
    EXPECT_EQ(Acad::eNoDocument, byDatabase.lockStatus());
    EXPECT_EQ(nullptr, byDatabase.document());
    AcAxDocLock byNullId{AcDbObjectId()};
    EXPECT_EQ(Acad::eNoDocument, byNullId.lockStatus());
    AcAxDocLock none;  // no document is open
    EXPECT_EQ(Acad::eNoDocument, none.lockStatus());
}

TEST_F(DocLock, ADocumentClosedUnderTheLockIsLeftAlone) {
    ASSERT_EQ(Acad::eOk, dm->appContextNewDocument(nullptr));
    // On the heap, so that the lock can outlive closeAll and be destroyed at a chosen moment.
    auto* lock = new AcAxDocLock;
    ASSERT_EQ(Acad::eOk, lock->lockStatus());
    dm->closeAll();
    delete lock;  // must not reach the closed document
    EXPECT_EQ(0, dm->documentCount());
}

}  // namespace
