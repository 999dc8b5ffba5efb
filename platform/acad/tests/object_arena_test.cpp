// Objects a reader makes come from large chunks: whatever happens to them
// afterwards (erased, replaced, copied elsewhere, deleted one by one on any
// thread, kept after the reading is over), they stay whole while they live
// and the chunks go back once the last of them is deleted.
#include <algorithm>
#include <memory>
#include <random>
#include <thread>
#include "dbimpl.h"
#include "test_support.h"

namespace {

const int kLines = 300;

// A drawing of lines (and a text) saved to a file.
std::string savedDrawing(const TempDir& dir) {
    AcDbDatabase db(true, true);
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite));
    for (int i = 0; i < kLines; ++i) {
        auto* l = new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 10, 0));
        ms->appendAcDbEntity(l);
        l->close();
    }
    auto* t = new AcDbText(AcGePoint3d(1, 2, 0), L"kept", db.textstyle(), 2.5, 0);
    ms->appendAcDbEntity(t);
    t->close();
    ms->close();
    std::string f = dir.file("lines.dxf");
    std::wstring wf(f.begin(), f.end());
    EXPECT_EQ(Acad::eOk, db.saveAs(wf.c_str(), false));
    return f;
}

// Reads with chunks used whatever the drawing's size.
Acad::ErrorStatus readPooled(AcDbDatabase& db, const std::string& file) {
    ZkDxfReadLimits old = zkSetDxfReadLimits({1u << 21, 1u << 20, 0});
    std::wstring wf(file.begin(), file.end());
    Acad::ErrorStatus es = db.readDwgFile(wf.c_str());
    zkSetDxfReadLimits(old);
    return es;
}

std::vector<AcDbObjectId> modelSpaceIds(AcDbDatabase& db) {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; it && !it->done(); it->step()) {
        AcDbObjectId id;
        it->getEntityId(id);
        ids.push_back(id);
    }
    delete it;
    ms->close();
    return ids;
}

// Every line of the drawing read back with its own coordinates.
void expectLines(AcDbDatabase& db) {
    int lines = 0;
    for (AcDbObjectId id : modelSpaceIds(db)) {
        AcDbLine* l = nullptr;
        if (acdbOpenObject(l, id, AcDb::kForRead) != Acad::eOk) continue;
        expectPt(l->startPoint(), l->startPoint().x, 0);
        expectPt(l->endPoint(), l->startPoint().x, 10);
        ++lines;
        l->close();
    }
    EXPECT_EQ(kLines, lines);
}

TEST(ObjectArena, ReadObjectsStayWholeAndTheirChunksGoBackWhateverTheirLifetime) {
    TempDir dir;
    const std::string file = savedDrawing(dir);
    struct Case {
        const char* what;
        void (*after)(std::unique_ptr<AcDbDatabase>& db, const std::string& file);
    };
    const Case cases[] = {
        {"the database deleted", [](std::unique_ptr<AcDbDatabase>& db, const std::string&) { db.reset(); }},
        {"every entity erased, then the database deleted",
         [](std::unique_ptr<AcDbDatabase>& db, const std::string&) {
             for (AcDbObjectId id : modelSpaceIds(*db)) {
                 AcDbEntity* e = nullptr;
                 ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
                 EXPECT_EQ(Acad::eOk, e->erase());
                 e->close();
             }
             db.reset();
         }},
        {"the drawing read again over it, from the heap",
         [](std::unique_ptr<AcDbDatabase>& db, const std::string& f) {
             std::wstring wf(f.begin(), f.end());
             ASSERT_EQ(Acad::eOk, db->readDwgFile(wf.c_str()));
             expectLines(*db);
             db.reset();
         }},
        {"copied into another database that outlives it",
         [](std::unique_ptr<AcDbDatabase>& db, const std::string&) {
             AcDbDatabase* copy = nullptr;
             ASSERT_EQ(Acad::eOk, db->wblock(copy));
             std::unique_ptr<AcDbDatabase> keep(copy);
             db.reset();
             expectLines(*keep);
         }},
    };
    size_t before = ZkObjectArena::chunksInUse();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto db = std::make_unique<AcDbDatabase>(false, true);
        ASSERT_EQ(Acad::eOk, readPooled(*db, file));
        std::vector<AcDbObjectId> ids = modelSpaceIds(*db);
        ASSERT_EQ((size_t)kLines + 1, ids.size());
        AcDbObject* first = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(first, ids[0], AcDb::kForRead));
        bool pooled = ZkObjectArena::pooled(first);
        first->close();
        if (!pooled) GTEST_SKIP() << "objects come from the heap in this build";
        EXPECT_GT(ZkObjectArena::chunksInUse(), before);
        expectLines(*db);
        c.after(db, file);
        EXPECT_EQ(before, ZkObjectArena::chunksInUse());
    }
}

TEST(ObjectArena, ObjectsDeletedOneByOneInAnyOrderOnAnyThread) {
    size_t before = ZkObjectArena::chunksInUse();
    std::vector<AcDbLine*> lines;
    {
        ZkObjectArena arena;
        // Several chunks' worth.
        for (int i = 0; i < 40000; ++i) lines.push_back(new AcDbLine(AcGePoint3d(i, 1, 2), AcGePoint3d(i, 3, 4)));
    }
    if (!ZkObjectArena::pooled(lines[0])) GTEST_SKIP() << "objects come from the heap in this build";
    // Made after the arena closed: from the heap.
    std::unique_ptr<AcDbLine> later(new AcDbLine);
    EXPECT_FALSE(ZkObjectArena::pooled(later.get()));
    size_t held = ZkObjectArena::chunksInUse() - before;
    EXPECT_GE(held, 2u);
    std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    // Half here, checking the others stay as they were; half on another thread.
    size_t half = lines.size() / 2;
    for (size_t i = 0; i < half; ++i) delete lines[i];
    for (size_t i = half; i < lines.size(); i += 997) {
        double x = lines[i]->startPoint().x;
        expectPt(lines[i]->startPoint(), x, 1, 2);
        expectPt(lines[i]->endPoint(), x, 3, 4);
    }
    EXPECT_GT(ZkObjectArena::chunksInUse(), before);
    std::thread([&] {
        for (size_t i = half; i < lines.size(); ++i) delete lines[i];
    }).join();
    EXPECT_EQ(before, ZkObjectArena::chunksInUse());
}

TEST(ObjectArena, NestedArenasAndAClosedOneLeaveTheOuterInPlace) {
    std::unique_ptr<AcDbLine> outer, inner, after;
    {
        ZkObjectArena a;
        {
            ZkObjectArena unused(false);
            ZkObjectArena b;
            inner.reset(new AcDbLine);
        }
        outer.reset(new AcDbLine);
    }
    after.reset(new AcDbLine);
    if (!ZkObjectArena::pooled(inner.get())) GTEST_SKIP() << "objects come from the heap in this build";
    EXPECT_TRUE(ZkObjectArena::pooled(outer.get()));
    EXPECT_FALSE(ZkObjectArena::pooled(after.get()));
}

TEST(StubStore, StubsKeepTheirPlaceAcrossBlocksAndMoves) {
    // Past the doubling blocks into the fixed ones.
    const size_t n = 3 * 65536 + 77;
    ZkStubStore s;
    std::vector<AcDbStub*> placed;
    for (size_t i = 0; i < n; ++i) {
        AcDbStub& st = s.emplace_back();
        EXPECT_EQ(0u, st.handle);
        EXPECT_EQ(nullptr, st.obj);
        st.handle = i + 1;
        placed.push_back(&st);
    }
    ASSERT_EQ(n, s.size());
    EXPECT_EQ(n, s.back().handle);
    for (size_t i : {size_t(0), size_t(63), size_t(64), size_t(127), size_t(128), size_t(65535), size_t(65536), size_t(131071),
                     size_t(131072), size_t(196607), size_t(196608), n - 1}) {
        EXPECT_EQ(placed[i], &s[i]) << i;
        EXPECT_EQ(i + 1, s[i].handle) << i;
    }
    size_t i = 0;
    for (AcDbStub& st : s) {
        if (&st != placed[i]) {
            ADD_FAILURE() << "stub " << i << " is not where it was made";
            break;
        }
        ++i;
    }
    EXPECT_EQ(n, i);
    std::vector<ZkStubStore> kept;
    kept.push_back(std::move(s));
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(placed[n / 2], &kept[0][n / 2]);
    EXPECT_EQ(n / 2 + 1, kept[0][n / 2].handle);
    kept[0].clear();
    EXPECT_TRUE(kept[0].empty());
    EXPECT_EQ(0u, kept[0].emplace_back().handle);
    EXPECT_EQ(1u, kept[0].size());
}

}  // namespace
