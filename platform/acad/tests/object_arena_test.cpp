// Objects a reader makes come from large chunks: whatever happens to them
// afterwards (erased, replaced, copied elsewhere, deleted one by one on any
// thread, kept after the reading is over), they stay whole while they live
// and the chunks go back once the last of them is deleted.
#include <algorithm>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <thread>
#include "dbimpl.h"
#include "test_support.h"

namespace {

// Counts the lines only; savedDrawing adds one text, so a drawing read back has kLines + 1
// entities.
const int kLines = 300;

// A drawing of lines (and a text) saved to a file.
std::string savedDrawing(const TempDir& dir, int count = kLines) {
    AcDbDatabase db(true, true);
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite));
    for (int i = 0; i < count; ++i) {
        // Line i runs from (i, 0) to (i, 10), so both ends share an x that tells the lines apart.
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
    // The limits are global to the reader, so the old ones are put back as soon as the read
    // returns, whether it succeeded or not. Later reads then run with the normal limits again.
    ZkDxfReadLimits old = zkSetDxfReadLimits({1u << 21, 1u << 20, 0});
    std::wstring wf(file.begin(), file.end());
    Acad::ErrorStatus es = db.readDwgFile(wf.c_str());
    zkSetDxfReadLimits(old);
    return es;
}

// The ids are collected before anything is done with them, so a caller can erase entities in a
// loop without disturbing an iterator. If model space cannot be opened the list is empty.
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
    // The iterator belongs to the caller of newIterator and goes before the record it walks is
    // closed.
    delete it;
    ms->close();
    return ids;
}

// Every line of the drawing read back with its own coordinates.
void expectLines(AcDbDatabase& db, int count = kLines) {
    int lines = 0;
    for (AcDbObjectId id : modelSpaceIds(db)) {
        AcDbLine* l = nullptr;
        // The text cannot be opened as an AcDbLine and is passed over, so the count covers lines
        // alone.
        if (acdbOpenObject(l, id, AcDb::kForRead) != Acad::eOk) continue;
        // The x is taken from the line itself: what is checked is y at 0 and 10 and the same x at
        // both ends.
        expectPt(l->startPoint(), l->startPoint().x, 0);
        expectPt(l->endPoint(), l->startPoint().x, 10);
        ++lines;
        l->close();
    }
    EXPECT_EQ(count, lines);
}

// Each case reads the same file into chunks and then ends the database's life in its own way.
// Every case must leave db empty, because the chunk count is compared with the starting value
// right after it.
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
             // This read bypasses readPooled, so the normal limits apply, and the objects of the
             // first read have to give way to the new ones.
             std::wstring wf(f.begin(), f.end());
             ASSERT_EQ(Acad::eOk, db->readDwgFile(wf.c_str()));
             expectLines(*db);
             db.reset();
         }},
        {"copied into another database that outlives it",
         [](std::unique_ptr<AcDbDatabase>& db, const std::string&) {
             AcDbDatabase* copy = nullptr;
             ASSERT_EQ(Acad::eOk, db->wblock(copy));
             // The new database belongs to the caller. The source is deleted first, so the lines
             // are checked when only the copy is left, and the copy goes when the lambda returns,
             // before the chunks are counted.
             std::unique_ptr<AcDbDatabase> keep(copy);
             db.reset();
             expectLines(*keep);
         }},
    };
    // Chunks are counted across the whole process, so the tests compare with a starting value and
    // not with zero.
    size_t before = ZkObjectArena::chunksInUse();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto db = std::make_unique<AcDbDatabase>(false, true);
        ASSERT_EQ(Acad::eOk, readPooled(*db, file));
        std::vector<AcDbObjectId> ids = modelSpaceIds(*db);
        ASSERT_EQ((size_t)kLines + 1, ids.size());
        AcDbObject* first = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(first, ids[0], AcDb::kForRead));
        // The question is asked while the object is open, and answered false by a build that takes
        // objects from the heap, where the chunk counts below would mean nothing.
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
        // Objects made with new while the arena is in scope come from its chunks. Closing it
        // leaves those objects valid, and they hold their chunks until they are deleted.
        ZkObjectArena arena;
        // Several chunks' worth.
        for (int i = 0; i < 40000; ++i) lines.push_back(new AcDbLine(AcGePoint3d(i, 1, 2), AcGePoint3d(i, 3, 4)));
    }
    if (!ZkObjectArena::pooled(lines[0])) {
        // These are plain pointers, so the lines must be deleted by hand before the test is
        // skipped.
        for (AcDbLine* l : lines) delete l;
        GTEST_SKIP() << "objects come from the heap in this build";
    }
    // Made after the arena closed: from the heap.
    std::unique_ptr<AcDbLine> later(new AcDbLine);
    EXPECT_FALSE(ZkObjectArena::pooled(later.get()));
    size_t held = ZkObjectArena::chunksInUse() - before;
    EXPECT_GE(held, 2u);
    // The fixed seed gives the same mixed order on each run, so a failure can be repeated.
    std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    // Half here, checking the others stay as they were; half on another thread.
    size_t half = lines.size() / 2;
    for (size_t i = 0; i < half; ++i) delete lines[i];
    // After the shuffle the index no longer tells a line's x, so x is read from the line and the
    // other coordinates are checked. A step of 997 samples 21 of the 20000 lines left.
    for (size_t i = half; i < lines.size(); i += 997) {
        double x = lines[i]->startPoint().x;
        expectPt(lines[i]->startPoint(), x, 1, 2);
        expectPt(lines[i]->endPoint(), x, 3, 4);
    }
    EXPECT_GT(ZkObjectArena::chunksInUse(), before);
    // The thread is joined at once, so the two halves never run together. What is tested is
    // deletion by a thread that did not make the objects, with the last chunk going back there.
    std::thread([&] {
        for (size_t i = half; i < lines.size(); ++i) delete lines[i];
    }).join();
    EXPECT_EQ(before, ZkObjectArena::chunksInUse());
}

TEST(ObjectArena, NestedArenasAndAClosedOneLeaveTheOuterInPlace) {
    // Declared outside the blocks so that the lines outlive the arenas they came from.
    std::unique_ptr<AcDbLine> outer, inner, after;
    {
        ZkObjectArena a;
        {
            // An arena made with false takes no part, and the one nested after it still has to
            // work.
            ZkObjectArena unused(false);
            ZkObjectArena b;
            inner.reset(new AcDbLine);
        }
        // By now the inner arenas are closed, and new objects must come from the outer one again.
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
        // Handles start at 1, so a written stub differs from a fresh one, whose handle is 0.
        st.handle = i + 1;
        // The address is noted as it is handed out. A store that moved its elements while growing,
        // as std::vector does, would fail the comparisons below.
        placed.push_back(&st);
    }
    ASSERT_EQ(n, s.size());
    EXPECT_EQ(n, s.back().handle);
    // The indexes sit on both sides of places where a new block may begin: 63 and 64, 127 and 128,
    // then each multiple of 65536, and at last the final stub.
    for (size_t i : {size_t(0), size_t(63), size_t(64), size_t(127), size_t(128), size_t(65535), size_t(65536), size_t(131071),
                     size_t(131072), size_t(196607), size_t(196608), n - 1}) {
        EXPECT_EQ(placed[i], &s[i]) << i;
        EXPECT_EQ(i + 1, s[i].handle) << i;
    }
    size_t i = 0;
    for (AcDbStub& st : s) {
        // Stops at the first difference, since one misplaced block would otherwise report
        // thousands of stubs.
        if (&st != placed[i]) {
            ADD_FAILURE() << "stub " << i << " is not where it was made";
            break;
        }
        ++i;
    }
    EXPECT_EQ(n, i);
    std::vector<ZkStubStore> kept;
    // A move hands over the blocks themselves, so the recorded addresses must still hold in the
    // new store while the old one is empty.
    kept.push_back(std::move(s));
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(placed[n / 2], &kept[0][n / 2]);
    EXPECT_EQ(n / 2 + 1, kept[0][n / 2].handle);
    kept[0].clear();
    EXPECT_TRUE(kept[0].empty());
    // A stub made after clear must start at zero again, even if its place held a handle before.
    EXPECT_EQ(0u, kept[0].emplace_back().handle);
    EXPECT_EQ(1u, kept[0].size());
}

// A helper works on its own time: waits a while for the chunks in use to reach n.
bool chunksReach(size_t n) {
    // Polls every 5 ms up to 1000 times, about five seconds, and stops early once n is reached.
    // The count is read again for the result, so running out of time gives false.
    for (int i = 0; i < 1000 && ZkObjectArena::chunksInUse() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ZkObjectArena::chunksInUse() >= n;
}

TEST(ObjectArena, ChunksFaultedInAheadStayFewAndGoBackWithTheArena) {
    const size_t ahead = ZkObjectArena::kLookahead;
    struct Case {
        const char* what;
        // This is the count announced to the arena and not the number made, which is how an absurd
        // value can be tested.
        size_t objects;
        size_t prepared;   // chunks made ready beside the one in use
        bool oneCore;      // pinned to one processor: no helper to take turns with
    };
    const Case cases[] = {
        {"no count", 0, 0, false},
        {"too few objects for a helper", ZkObjectArena::kAheadFrom - 1, 0, false},
        {"a large read", 1000000, ahead, false},
        {"an absurd count", size_t(1) << 40, ahead, false},
        {"a large read on one core", 1000000, 0, true},
    };
    const int kMany = 30000;   // several chunks' worth
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cpu_set_t all, one;
        ASSERT_EQ(0, pthread_getaffinity_np(pthread_self(), sizeof all, &all));
        if (CPU_COUNT(&all) < 2 && !c.oneCore) continue;   // no second processor to fault ahead on
        if (c.oneCore) {
            // The thread is pinned before the arena is made, so the arena sees a single processor
            // from its start. If the current processor cannot be told, processor 0 is used.
            CPU_ZERO(&one);
            int cpu = sched_getcpu();
            CPU_SET(cpu >= 0 ? cpu : 0, &one);
            ASSERT_EQ(0, pthread_setaffinity_np(pthread_self(), sizeof one, &one));
        }
        // The destructor restores the affinity on every way out of the round, including a failed
        // ASSERT, a skip and the normal end. Otherwise later rounds and tests would stay on one
        // processor.
        struct Unpin {
            cpu_set_t& all;
            ~Unpin() { pthread_setaffinity_np(pthread_self(), sizeof all, &all); }
        } unpin{all};
        size_t before = ZkObjectArena::chunksInUse();
        std::vector<std::unique_ptr<AcDbLine>> lines;
        {
            ZkObjectArena arena(true, c.objects);
            // The first object takes the chunk in use, which is the 1 in the counts expected
            // below; the prepared ones come on top.
            lines.emplace_back(new AcDbLine(AcGePoint3d(0, 1, 2), AcGePoint3d(0, 3, 4)));
            if (!ZkObjectArena::pooled(lines[0].get())) GTEST_SKIP() << "objects come from the heap in this build";
            EXPECT_TRUE(chunksReach(before + 1 + c.prepared));
            // chunksReach also accepts more chunks than asked for, so a helper that goes too far
            // gets time to show it before the exact comparison.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Never more than the lookahead, however many objects are to come.
            EXPECT_EQ(before + 1 + c.prepared, ZkObjectArena::chunksInUse());
            for (int i = 1; i < kMany; ++i) lines.emplace_back(new AcDbLine(AcGePoint3d(i, 1, 2), AcGePoint3d(i, 3, 4)));
            // Dividing the bytes by the 2 MiB of a chunk rounds down, so 5 MiB of lines would give
            // 2. The added 2 leaves room for the part-filled chunk and some slack, and the
            // prepared chunks are counted apart.
            EXPECT_LE(ZkObjectArena::chunksInUse(), before + kMany * sizeof(AcDbLine) / (2u << 20) + 2 + c.prepared);
        }
        // Closed: what was made ready and not used went back.
        size_t held = ZkObjectArena::chunksInUse() - before;
        EXPECT_GE(held, 2u);
        EXPECT_LE(held, kMany * sizeof(AcDbLine) / (2u << 20) + 1);
        for (int i = 0; i < kMany; i += 331) {
            expectPt(lines[i]->startPoint(), i, 1, 2);
            expectPt(lines[i]->endPoint(), i, 3, 4);
        }
        // The objects alone hold the chunks now, so deleting them must bring the count back to the
        // start.
        lines.clear();
        EXPECT_EQ(before, ZkObjectArena::chunksInUse());
    }
}

TEST(ObjectArena, ArenasClosedWhileTheirHelperWorksLeaveNothing) {
    size_t before = ZkObjectArena::chunksInUse();
    for (int round = 0; round < 30; ++round) {
        std::unique_ptr<AcDbLine> l;
        {
            // The large count calls for a helper, so closing the arena soon after catches that
            // helper at different points of its work.
            ZkObjectArena arena(true, 1000000);
            // Closed at once, or after an object, or after the helper got going.
            if (round % 3 >= 1) l.reset(new AcDbLine(AcGePoint3d(round, 0, 0), AcGePoint3d(0, round, 0)));
            if (round % 3 == 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // In every third round there is no line to check. In the others the line has outlived its
        // arena and must still hold its end point.
        if (l) expectPt(l->endPoint(), 0, round);
        l.reset();
        EXPECT_EQ(before, ZkObjectArena::chunksInUse()) << "round " << round;
    }
}

// Odd-sized objects are packed 8 bytes apart; a type that may need 16 still gets it.
struct ZkWideNote : public AcDbObject {
    // The alignment of one member applies to the whole type, so its size is a multiple of 16 as
    // well.
    alignas(16) double v[2] = {1, 2};
};
TEST(ObjectArena, ObjectsArePackedCloselyWithoutBreakingAlignment) {
    // A line whose size is no multiple of 16 leaves the next free place off a 16 byte boundary at
    // times. Only then does a wide note need padding, and only then does the test show anything.
    static_assert(sizeof(AcDbLine) % 16 != 0 && sizeof(ZkWideNote) % 16 == 0, "sizes this test relies on");
    std::vector<std::unique_ptr<AcDbObject>> made;
    std::vector<AcDbLine*> lines;
    std::vector<ZkWideNote*> wide;
    {
        ZkObjectArena arena;
        for (int i = 0; i < 50; ++i) {
            lines.push_back(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(0, i, 0)));
            // The made vector owns every object, while lines and wide only point to the same ones.
            made.emplace_back(lines.back());
            if (i % 7 == 3) {
                wide.push_back(new ZkWideNote);
                made.emplace_back(wide.back());
            }
        }
    }
    if (!ZkObjectArena::pooled(lines[0])) GTEST_SKIP() << "objects come from the heap in this build";
    EXPECT_EQ(sizeof(AcDbLine), (size_t)((char*)lines[1] - (char*)lines[0]));
    for (ZkWideNote* w : wide) {
        EXPECT_EQ(0u, (uintptr_t)w % 16);
        EXPECT_EQ(2.0, w->v[1]);
    }
    // Checked after all objects were made, so one that overlapped its neighbour would show in the
    // coordinates.
    for (int i = 0; i < 50; ++i) expectPt(lines[i]->endPoint(), 0, i);
}

// Reads large enough for a helper: on every core or pinned to one, and one
// failing after its objects were made, which must leave no chunk behind.
TEST(ObjectArena, LargeReadsOnOneCoreOrFailingPartWay) {
    TempDir dir;
    // Enough lines to pass the count from which a helper is used.
    const int count = (int)ZkObjectArena::kAheadFrom + 4000;
    const std::string file = savedDrawing(dir, count);
    std::string text = readText(file);
    size_t eof = text.rfind("EOF");
    ASSERT_NE(std::string::npos, eof);
    const std::string cut = dir.file("no_eof.dxf");
    // Cuts the EOF value together with the code line before it. In "ENDSEC\n  0\nEOF\n" EOF is at
    // 11, the search from 9 finds the line end at 6, and the first 7 characters stay, so the file
    // ends after a complete group.
    writeText(cut, text.substr(0, text.rfind('\n', eof - 2) + 1));
    struct Case {
        const char* what;
        bool oneCore, fails;
    };
    const Case cases[] = {{"every core", false, false}, {"one core", true, false}, {"no EOF", false, true}, {"no EOF on one core", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = ZkObjectArena::chunksInUse();
        cpu_set_t all, one;
        ASSERT_EQ(0, pthread_getaffinity_np(pthread_self(), sizeof all, &all));
        if (c.oneCore) {
            CPU_ZERO(&one);
            int cpu = sched_getcpu();
            CPU_SET(cpu >= 0 ? cpu : 0, &one);
            ASSERT_EQ(0, pthread_setaffinity_np(pthread_self(), sizeof one, &one));
        }
        {
            auto db = std::make_unique<AcDbDatabase>(false, true);
            Acad::ErrorStatus es = readPooled(*db, c.fails ? cut : file);
            if (c.fails) {
                EXPECT_NE(Acad::eOk, es);
                EXPECT_TRUE(modelSpaceIds(*db).empty());
                // The database is still alive here, so a failed read must have given its chunks
                // back by itself.
                EXPECT_EQ(before, ZkObjectArena::chunksInUse());
            } else {
                ASSERT_EQ(Acad::eOk, es);
                expectLines(*db, count);
            }
        }
        // The affinity goes back before the next case, which reads and saves the current one as
        // its own starting point.
        pthread_setaffinity_np(pthread_self(), sizeof all, &all);
        EXPECT_EQ(before, ZkObjectArena::chunksInUse());
    }
}

TEST(StubStore, ReservedRoomKeepsTheSameLayout) {
    // Reserved sizes around the doubling blocks and the first fixed one.
    const size_t reserved[] = {0, 1, 64, 65, 1000, 65535, 65536, 65537, 300000};
    for (size_t r : reserved) {
        SCOPED_TRACE(r);
        // Takes fewer stubs than reserved, then 100 more, then a number past the first 65536. For
        // 65 that is 32, 165 and 65736; for 0 and 1 the first is an empty store.
        for (size_t n : {r / 2, r + 100, size_t(65536 + 200)}) {
            ZkStubStore s;
            // Reserving must make room without adding stubs, since the size is later compared with
            // n alone.
            s.reserve(r);
            std::vector<AcDbStub*> placed;
            for (size_t i = 0; i < n; ++i) {
                AcDbStub& st = s.emplace_back();
                EXPECT_EQ(0u, st.handle);
                st.handle = i + 1;
                placed.push_back(&st);
            }
            ASSERT_EQ(n, s.size());
            size_t i = 0;
            for (AcDbStub& st : s) {
                if (&st != placed[i] || st.handle != i + 1) {
                    ADD_FAILURE() << "stub " << i << " of " << n << " is not where it was made";
                    break;
                }
                ++i;
            }
            EXPECT_EQ(n, i);
            // Moved, cleared and grown again: reserved blocks go back once.
            ZkStubStore moved(std::move(s));
            // With no stubs there is no last one, and n - 1 would wrap around to a huge index.
            if (n) {
                EXPECT_EQ(placed[n - 1], &moved[n - 1]);
            }
            // The store that was moved from has to be usable again: it reserves anew and its first
            // stub is at index 0.
            s.reserve(r);
            s.emplace_back().handle = 7;
            EXPECT_EQ(7u, s[0].handle);
            // The target still holds its n stubs, so this assignment must let go of its own blocks
            // and take over the single new stub.
            moved = std::move(s);
            EXPECT_EQ(1u, moved.size());
            moved.clear();
            EXPECT_TRUE(moved.empty());
        }
    }
}

}  // namespace
