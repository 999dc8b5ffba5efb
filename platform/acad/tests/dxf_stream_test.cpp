// A large drawing is read as a stream: its groups are split again as they
// are read and its bytes come in blocks that are given back once read. A
// file kept whole has the later part of its text split on a helper thread,
// or its objects made while a helper thread goes through it the first time.
// A streamed file has its objects made from a second reading of its text
// while the first pass goes on. Whatever the file, that reads exactly what
// reading it whole in order does: the same drawing, the same repairs and
// notes, the same errors.
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <unistd.h>
#include "dbimpl.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    Acad::ErrorStatus es = Acad::eOk;
    std::wstring error, repairs, notes;
    std::string saved;
};

// The file read with the given limits (none: as the reader holds files by default).
Outcome readWith(const TempDir& dir, const std::string& file, const ZkDxfReadLimits* limits) {
    ZkDxfReadLimits old{};
    if (limits) old = zkSetDxfReadLimits(*limits);
    Outcome o;
    {
        AcDbDatabase db(false, true);
        std::wstring wf(file.begin(), file.end());
        o.es = db.readDwgFile(wf.c_str());
        if (limits) zkSetDxfReadLimits(old);
        o.error = db.lastError() ? db.lastError() : L"";
        o.repairs = db.lastReadRepairs().summary();
        o.notes = db.readNotes() ? db.readNotes() : L"";
        if (o.es == Acad::eOk) {
            EXPECT_EQ(Acad::eOk, db.saveAs(dir.wfile("saved.dxf").c_str(), false)) << file;
            o.saved = readText(dir.file("saved.dxf"));
        }
    }
    return o;
}

// Streams from one group on, blocks from a byte up; and a file kept whole
// for its first few groups, then streamed.
const ZkDxfReadLimits kStreams[] = {{0, 1}, {0, 7}, {0, 4096}, {5, 3}, {40, 100000}};
// With a helper thread: kept whole with the later part split beside, read
// in blocks of a byte up; streamed with the groups split ahead; kept whole
// with the objects made while the first pass goes on; streamed with the
// objects made from a second reading meanwhile (its groups split ahead or
// not, kept whole for a few groups first).
const ZkDxfReadLimits kSplits[] = {{1u << 21, 1, 8192, 1, 0}, {1u << 21, 7, 8192, 1, 0}, {1u << 21, 4096, 8192, 1, 0}, {1u << 21, 1u << 20, 8192, 1, 0},
                                   {0, 7, 8192, 1, 0}, {0, 4096, 8192, 1, 0}, {5, 3, 8192, 1, 0},
                                   {1u << 21, 1, 8192, 0, 1}, {1u << 21, 4096, 8192, 0, 1}, {1u << 21, 1u << 20, 8192, 1, 1},
                                   {0, 1, 8192, 0, 1}, {0, 7, 8192, 1, 1}, {0, 4096, 8192, 1, 1}, {5, 3, 8192, 0, 1}, {40, 1u << 20, 8192, 1, 1}};

void expectSame(const Outcome& whole, const Outcome& s) {
    EXPECT_EQ(whole.es, s.es);
    EXPECT_EQ(whole.error, s.error);
    EXPECT_EQ(whole.repairs, s.repairs);
    EXPECT_EQ(whole.notes, s.notes);
    EXPECT_TRUE(whole.saved == s.saved) << "the saved drawings differ";
}

void expectSameAsWhole(const TempDir& dir, const std::string& file, const std::string& what) {
    ZkDxfReadLimits inOrder = zkSetDxfReadLimits({});
    zkSetDxfReadLimits(inOrder);
    inOrder.splitFrom = 0;
    Outcome whole = readWith(dir, file, &inOrder);
    for (const ZkDxfReadLimits& l : kStreams) {
        SCOPED_TRACE(what + ", streamed after " + std::to_string(l.keepGroups) + " groups in blocks of " + std::to_string(l.block));
        expectSame(whole, readWith(dir, file, &l));
    }
    std::vector<ZkDxfReadLimits> splits(std::begin(kSplits), std::end(kSplits));
    // Likely kept by its size, then found to hold more groups than that;
    // likely streamed by its size, then found to hold few enough to keep.
    splits.push_back({fs::file_size(file) / 8 + 1, 64, 8192, 1, 0});
    splits.push_back({fs::file_size(file) / 8 + 1, 64, 8192, 0, 1});
    splits.push_back({std::max<size_t>(fs::file_size(file) / 8, 1), 64, 8192, 0, 1});
    splits.push_back({std::max<size_t>(fs::file_size(file) / 8, 1), 4096, 8192, 1, 1});
    for (const ZkDxfReadLimits& l : splits) {
        SCOPED_TRACE(what + ", with a helper thread, kept up to " + std::to_string(l.keepGroups) + " groups, in blocks of " + std::to_string(l.block));
        expectSame(whole, readWith(dir, file, &l));
    }
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A drawing of most kinds, as the suite writes it.
std::string suiteDrawing(const TempDir& dir) {
    AcDbDatabase db(true, true);
    for (int i = 0; i < 50; ++i) addToModel(&db, new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1.5, 0.25)));
    addToModel(&db, new AcDbText(AcGePoint3d(2, 3, 0), L"\u6807\u6ce8 text", db.textstyle(), 2.5, 0));
    addOwnersAndDimension(&db);
    std::string file = dir.file("suite.dxf");
    EXPECT_EQ(Acad::eOk, db.saveAs(wide(file).c_str(), false));
    return file;
}

TEST(DxfStream, DrawingsOfEveryOriginReadAsWhenHeldWhole) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> files;
    files.push_back({suiteDrawing(dir), "the suite's drawing"});
    // The fuzzers' kept inputs, hostile ones among them.
    if (const char* src = getenv("ZK_TEST_SOURCE_DIR"))
        for (const char* sub : {"/fuzz/inputs/dxf", "/fuzz/inputs/dxf_resave"})
            if (fs::is_directory(std::string(src) + sub))
                for (const auto& e : fs::directory_iterator(std::string(src) + sub)) files.push_back({e.path().string(), e.path().filename().string()});
    // Other programs' drawings: a spread of LibreCAD's part library.
    std::vector<std::string> library;
    if (fs::is_directory("/usr/share/librecad/library"))
        for (const auto& e : fs::recursive_directory_iterator("/usr/share/librecad/library"))
            if (e.path().extension() == ".dxf") library.push_back(e.path().string());
    std::sort(library.begin(), library.end());
    for (size_t i = 0; i < library.size(); i += 97) files.push_back({library[i], library[i]});
    for (const auto& f : files) expectSameAsWhole(dir, f.first, f.second);
}

// Pages read and done with are moved ahead to take the next bytes: a
// drawing many pages long (small pages and large ones) reads the same as
// whole, up to its last entity.
TEST(DxfStream, ADrawingManyPagesLongReadsAsWhenHeldWhole) {
    TempDir dir;
    AcDbDatabase db(true, true);
    for (int i = 0; i < 60000; ++i) addToModel(&db, new AcDbLine(AcGePoint3d(i, 0.125, 0), AcGePoint3d(i, 1.5, 0.25)));
    addToModel(&db, new AcDbText(AcGePoint3d(2, 3, 0), L"\u6807\u6ce8 last", db.textstyle(), 2.5, 0));
    const std::string file = dir.file("long.dxf");
    ASSERT_EQ(Acad::eOk, db.saveAs(wide(file).c_str(), false));
    ASSERT_GT(fs::file_size(file), 3u * (2u << 20));
    Outcome whole = readWith(dir, file, nullptr);
    ASSERT_EQ(Acad::eOk, whole.es);
    ASSERT_NE(std::string::npos, whole.saved.find("\xE6\xA0\x87\xE6\xB3\xA8 last"));
    // (The last two with the groups split ahead on a helper thread.)
    const ZkDxfReadLimits limits[] = {{0, 4096, 0}, {0, 5000, 0}, {0, 65536, 0}, {0, 1u << 20, 0}, {100000, 3u << 20, 0}, {0, 4096, 0, 1}, {0, 1u << 20, 0, 1}};
    for (const ZkDxfReadLimits& l : limits) {
        SCOPED_TRACE("blocks of " + std::to_string(l.block));
        Outcome s = readWith(dir, file, &l);
        EXPECT_EQ(whole.es, s.es);
        EXPECT_EQ(whole.error, s.error);
        EXPECT_EQ(whole.repairs, s.repairs);
        EXPECT_TRUE(whole.saved == s.saved) << "the saved drawings differ";
    }
}

// The suite's drawing turned into the forms readers meet: other line ends,
// comments, long values, and the ways a file can be broken.
TEST(DxfStream, LineFormsAndBrokenFilesReadAsWhenHeldWhole) {
    TempDir dir;
    const std::string good = readText(suiteDrawing(dir));
    auto crlf = [](const std::string& s) {
        std::string r = "\xEF\xBB\xBF";
        for (char c : s) r += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return r;
    };
    auto replaced = [](std::string s, const std::string& what, const std::string& by) {
        size_t at = s.find(what);
        if (at != std::string::npos) s.replace(at, what.size(), by);
        return s;
    };
    const std::string entities = "  0\nSECTION\n  2\nENTITIES\n";
    const std::string longText = std::string(70000, 'x');
    const std::pair<const char*, std::string> cases[] = {
        {"as written", good},
        {"CR LF with a byte-order mark", crlf(good)},
        {"comments first and between groups", "999\nZarnek DXF version code 27\n" + replaced(good, entities, entities + "999\nnote\n")},
        {"a value longer than many blocks", replaced(good, " text\n", " " + longText + "\n")},
        {"codes written every way", replaced(replaced(good, " 10\n", "10\n"), " 20\n", "  +20  \n")},
        {"no line end at the end", good.substr(0, good.size() - 1)},
        {"a blank line at the end", good + "\n"},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut after a group code", good.substr(0, good.rfind("EOF")) },
        {"no EOF", good.substr(0, good.rfind("  0\nEOF"))},
        {"a group code that is no number", replaced(good, " 10\n", "1x0\n")},
        {"a group code that is no number near the end", good.substr(0, good.rfind(" 10\n")) + "1x0\n" + good.substr(good.rfind(" 10\n") + 4)},
        {"empty", ""},
        {"only a comment", "999\nnothing\n"},
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION", 30)},
        {"no section", "  1\nhello\n  2\nworld\n  0\nEOF\n"},
        {"groups outside sections", replaced(good, entities, "  1\nstray\n 10\n1.0\n" + entities)},
        {"a section without ENDSEC", replaced(good, "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS", "  0\nSECTION\n  2\nOBJECTS")},
    };
    for (const auto& c : cases) {
        writeText(dir.file("in.dxf"), c.second);
        expectSameAsWhole(dir, dir.file("in.dxf"), c.first);
    }
}

// The defined handles are kept as runs; where a later object takes a handle
// inside an earlier run the first definition still counts.
TEST(DxfStream, TheFirstDefinitionOfAHandleCountsWhereRunsOverlap) {
    auto drawing = [](const std::string& dimRef) {
        return "  0\nSECTION\n  2\nTABLES\n"
               "  0\nTABLE\n  2\nSTYLE\n  5\n3\n 70\n2\n"
               "  0\nSTYLE\n  5\n11\n  2\nStandard\n 70\n0\n 40\n0.0\n 41\n1.0\n  3\ntxt\n"
               "  0\nSTYLE\n  5\n12\n  2\nNotes\n 70\n0\n 40\n0.0\n 41\n1.0\n  3\ntxt\n  0\nENDTAB\n"
               "  0\nTABLE\n  2\nDIMSTYLE\n  5\nA\n 70\n1\n"
               "  0\nDIMSTYLE\n105\n30\n  2\nStandard\n 70\n0\n340\n" + dimRef + "\n  0\nENDTAB\n"
               "  0\nENDSEC\n"
               "  0\nSECTION\n  2\nENTITIES\n"
               "  0\nLINE\n  5\n10\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n"
               "  0\nLINE\n  5\n11\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n"
               "  0\nLINE\n  5\n12\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n"
               "  0\nLINE\n  5\n13\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n"
               "  0\nENDSEC\n  0\nEOF\n";
    };
    struct Case {
        const char* ref;
        bool wrongKind;   // whether the dimension style's text style names no style
    } const cases[] = {{"12", false}, {"11", false}, {"13", true}, {"10", true}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("340 names ") + c.ref);
        writeText(dir.file("d.dxf"), drawing(c.ref));
        AcDbDatabase db(false, true);
        ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("d.dxf").c_str())) << db.lastError();
        const AcDbReadRepairs& r = db.lastReadRepairs();
        EXPECT_EQ(2, r.count(L"duplicate handle replaced")) << r.summary();
        EXPECT_EQ(c.wrongKind ? 1 : 0, r.count(L"reference to the wrong kind of object")) << r.summary();
        expectSameAsWhole(dir, dir.file("d.dxf"), c.ref);
    }
}

// Where the later part of a file begins is a guess: a long run of groups
// with no object starting in it (a polyline of many vertices) is split at
// a line that may be a value, comments may stand just there, and a bad
// group may follow. Shifted a byte at a time, each reads as in order.
TEST(DxfStream, SplitsAtAnyLineReadAsInOrder) {
    TempDir dir;
    const std::string good = readText(suiteDrawing(dir));
    const std::string entities = "  0\nSECTION\n  2\nENTITIES\n";
    std::string poly = "  0\nLWPOLYLINE\n  5\nFFF0\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n16000\n 70\n0\n";
    for (int i = 0; i < 16000; ++i) {
        // Short groups: more than the file's size suggests.
        poly += " 10\n" + std::to_string(i % 10) + "\n 20\n" + std::to_string(i % 7) + "\n";
        if (i % 97 == 0) poly += "999\nvertex " + std::to_string(i) + "\n";
    }
    size_t at = good.find(entities);
    ASSERT_NE(std::string::npos, at);
    const std::string before = good.substr(0, at + entities.size()), after = good.substr(at + entities.size());
    for (int shift = 0; shift < 4; ++shift) {
        const std::string pad = "999\n" + std::string((size_t)shift, 'x') + "\n";
        std::string broken = before + pad + poly + after;
        size_t last = broken.rfind(" 10\n");
        broken.replace(last, 4, "1x0\n");
        for (const auto& c : {std::make_pair("whole", before + pad + poly + after), std::make_pair("broken near the end", broken)}) {
            writeText(dir.file("in.dxf"), c.second);
            expectSameAsWhole(dir, dir.file("in.dxf"), std::string(c.first) + ", shifted by " + std::to_string(shift));
        }
    }
}

// A first part quick to split (one long comment) reaches the later part
// while that is still being split: what was split there is taken and the
// rest split in order, also when a bad group comes later.
TEST(DxfStream, AFirstPartDoneEarlyTakesOverTheLaterOne) {
    TempDir dir;
    const std::string good = readText(suiteDrawing(dir));
    const std::string entities = "  0\nSECTION\n  2\nENTITIES\n";
    size_t at = good.find(entities);
    ASSERT_NE(std::string::npos, at);
    std::string poly = "  0\nLWPOLYLINE\n  5\nFFF0\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n24000\n 70\n0\n";
    for (int i = 0; i < 24000; ++i) poly += " 10\n" + std::to_string(i % 10) + "\n 20\n" + std::to_string(i % 7) + "\n";
    const std::string before = good.substr(0, at + entities.size()), after = good.substr(at + entities.size());
    // The comment ends a little after two fifths of the file, where the split is looked for.
    const size_t rest = before.size() + poly.size() + after.size() + 10;
    const std::string comment = "999\n" + std::string(rest * 2 / 3 + 8000, 'c') + "\n";
    const std::string text = before + comment + poly + after;
    std::string broken = text;
    broken.replace(broken.rfind(" 10\n"), 4, "1x0\n");
    for (const auto& c : {std::make_pair("whole", text), std::make_pair("broken near the end", broken)}) {
        writeText(dir.file("in.dxf"), c.second);
        expectSameAsWhole(dir, dir.file("in.dxf"), c.first);
    }
}

// A file shorter than it was when its size was taken (cut while it is read)
// fails as in order, whichever part finds it; and one that grew is read to
// its old size either way.
TEST(DxfStream, AFileChangedWhileSplitFailsAsInOrder) {
    TempDir dir;
    const std::string file = suiteDrawing(dir);
    const size_t size = fs::file_size(file);
    auto read = [&](size_t claimed, bool split, size_t keep, bool beside = false) {
        ZkDxfReadLimits old = zkSetDxfReadLimits({keep, 64, 8192, split ? 1u : 0u, beside ? 1u : 0u});
        std::pair<Acad::ErrorStatus, std::wstring> r;
        int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        AcDbDatabase db(false, true);
        r.first = zkReadDxfFile(&db, fd, claimed, r.second);
        close(fd);
        zkSetDxfReadLimits(old);
        return r;
    };
    for (size_t claimed : {size + 1, size + 5000, size * 3, size - 7, size / 2 + 3})
        for (size_t keep : {size_t(1) << 21, size_t(0)}) {
            SCOPED_TRACE("size taken as " + std::to_string(claimed) + " of " + std::to_string(size) + (keep ? ", kept" : ", streamed"));
            auto inOrder = read(claimed, false, keep), split = read(claimed, true, keep), beside = read(claimed, false, keep, true),
                 besideSplit = read(claimed, true, keep, true);
            EXPECT_EQ(inOrder.first, split.first);
            EXPECT_EQ(inOrder.second, split.second);
            EXPECT_EQ(inOrder.first, beside.first);
            EXPECT_EQ(inOrder.second, beside.second);
            EXPECT_EQ(inOrder.first, besideSplit.first);
            EXPECT_EQ(inOrder.second, besideSplit.second);
            if (claimed > size) {
                EXPECT_EQ(Acad::eFileNotFound, split.first);
                EXPECT_EQ(L"the file changed while it was read", split.second);
            }
        }
}

size_t threadCount() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}
// The thread count once it is back to `expected`, or after a few seconds: a
// thread joined may still be listed while the system finishes taking it away.
size_t threadCountSettled(size_t expected) {
    size_t n = threadCount();
    for (int i = 0; i < 2000 && n != expected; ++i) {
        usleep(1000);
        n = threadCount();
    }
    return n;
}

// The helper thread ends with the read, whether the read succeeds, fails in
// either part or is cut short, kept or streamed; and a read held to one
// processor splits nothing and reads the same.
TEST(DxfStream, TheSplittingThreadEndsWithTheReadAndOneProcessorReadsTheSame) {
    TempDir dir;
    const std::string good = readText(suiteDrawing(dir));
    const std::string cases[] = {good, good.substr(0, good.size() * 3 / 4), "  0\nSECTION\n1x0\n" + good, good.substr(0, good.size() - 200) + "1x0\n"};
    const ZkDxfReadLimits split = {1u << 21, 64, 8192, 1, 0}, ahead = {0, 64, 8192, 1, 0}, beside = {1u << 21, 64, 8192, 0, 1},
                          streamedBeside = {0, 64, 8192, 1, 1};
    const size_t before = threadCount();
    for (const std::string& c : cases)
        for (const ZkDxfReadLimits* l : {&split, &ahead, &beside, &streamedBeside}) {
            writeText(dir.file("in.dxf"), c);
            readWith(dir, dir.file("in.dxf"), l);
            EXPECT_EQ(before, threadCountSettled(before));
        }
    cpu_set_t all, one;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof all, &all));
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) { CPU_SET(c, &one); break; }
    writeText(dir.file("in.dxf"), good);
    Outcome many = readWith(dir, dir.file("in.dxf"), &split);
    ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
    Outcome single = readWith(dir, dir.file("in.dxf"), &split);
    Outcome singleBeside = readWith(dir, dir.file("in.dxf"), &beside);
    Outcome singleStreamed = readWith(dir, dir.file("in.dxf"), &streamedBeside);
    sched_setaffinity(0, sizeof all, &all);
    EXPECT_EQ(Acad::eOk, single.es) << single.error;
    expectSame(many, single);
    expectSame(many, singleBeside);
    expectSame(many, singleStreamed);
}

// A read takes over the text's region, the group array and the object
// chunks a read before it left: a file cut short after a read of the whole
// of it (its continuation still in those buffers) reads exactly as it did
// before, in order and with helper threads, and so does the whole after a
// larger read.
TEST(DxfStream, ReadsAfterALargerOneSeeNothingItLeft) {
    TempDir dir;
    std::string good;
    {
        AcDbDatabase db(true, true);
        for (int i = 0; i < 3000; ++i) addToModel(&db, new AcDbLine(AcGePoint3d(i, 0.5, 0), AcGePoint3d(i, 2.5, 0.25)));
        addOwnersAndDimension(&db);
        ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("big.dxf").c_str(), false));
        good = readText(dir.file("big.dxf"));
    }
    const std::string larger = good.substr(0, good.rfind("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS")) +
                               [] {
                                   std::string more;
                                   for (int i = 0; i < 3000; ++i) more += "  0\nPOINT\n  8\n0\n 10\n" + std::to_string(i) + "\n 20\n1.0\n 30\n0.0\n";
                                   return more;
                               }() +
                               good.substr(good.rfind("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS"));
    const std::pair<const char*, std::string> cases[] = {
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut after a group code", good.substr(0, good.rfind("EOF"))},
        {"cut inside a value", good.substr(0, good.rfind("ENDSEC") + 3)},
        {"no line end at the end", good.substr(0, good.size() - 1)},
        {"whole", good},
    };
    ZkDxfReadLimits inOrder = zkSetDxfReadLimits({});
    zkSetDxfReadLimits(inOrder);
    ZkDxfReadLimits alone = inOrder, beside = inOrder;
    alone.splitFrom = alone.overlapFrom = 0;
    beside.splitFrom = beside.overlapFrom = 1;
    for (const auto& c : cases)
        for (const ZkDxfReadLimits* l : {&alone, &beside}) {
            SCOPED_TRACE(std::string(c.first) + (l == &alone ? ", in order" : ", with helper threads"));
            writeText(dir.file("in.dxf"), c.second);
            Outcome before = readWith(dir, dir.file("in.dxf"), l);
            writeText(dir.file("larger.dxf"), larger);
            EXPECT_EQ(Acad::eOk, readWith(dir, dir.file("larger.dxf"), l).es);
            Outcome after = readWith(dir, dir.file("in.dxf"), l);
            expectSame(before, after);
            if (c.second == good) EXPECT_EQ(Acad::eOk, after.es) << after.error;
        }
}

// The line after `key` in text (empty when there is none).
std::string lineAfter(const std::string& text, const std::string& key) {
    size_t at = text.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    return text.substr(at, text.find('\n', at) - at);
}

// While objects are made from what the first pass found so far, what only
// the rest of the file tells is taken as the usual case and checked once
// the first pass ends: references to objects defined later, the end of a
// section. Where the rest of the file proves it otherwise (a reference to
// the wrong kind of object or to none, a handle defined again far on, a
// section without ENDSEC, a bad group, a cut) the read ends exactly as in
// order, for a file kept whole and for one streamed.
TEST(DxfStream, WhatOnlyTheRestOfTheFileTellsReadsAsInOrder) {
    TempDir dir;
    std::string good;
    {
        AcDbDatabase db(true, true);
        for (int i = 0; i < 20000; ++i) addToModel(&db, new AcDbLine(AcGePoint3d(i, 0.125, 0), AcGePoint3d(i, 1.5, 0.25)));
        addOwnersAndDimension(&db);
        ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("big.dxf").c_str(), false));
        good = readText(dir.file("big.dxf"));
    }
    // The model space names its layout, defined at the end of the file.
    const std::string layoutRef = "*Model_Space\n340\n";
    const std::string layout = lineAfter(good, layoutRef);
    const std::string groups = lineAfter(good, "ACAD_GROUP\n360\n");
    ASSERT_FALSE(layout.empty());
    ASSERT_FALSE(groups.empty());
    ASSERT_GT(good.find("\n  0\nLAYOUT\n  5\n" + layout + "\n"), good.size() * 9 / 10);
    auto replaced = [](std::string s, const std::string& what, const std::string& by, bool last = false) {
        size_t at = last ? s.rfind(what) : s.find(what);
        EXPECT_NE(std::string::npos, at) << what;
        if (at != std::string::npos) s.replace(at, what.size(), by);
        return s;
    };
    // A line half way, given the layout's handle: the layout's is then taken again.
    const size_t half = good.find("\n  0\nLINE\n  5\n", good.size() / 2) + 1;
    const std::string halfHandle = "  0\nLINE\n  5\n" + lineAfter(good.substr(half), "  0\nLINE\n  5\n") + "\n";
    std::string twice = good;
    twice.replace(half, halfHandle.size(), "  0\nLINE\n  5\n" + layout + "\n");
    // The first line's owner, early in the entities.
    const size_t entities = good.find("ENTITIES\n");
    const size_t owner = good.find("330\n", entities);
    std::string ownerless = good;
    ownerless.replace(owner, good.find('\n', owner + 4) - owner, "330\nABCDEF");
    const std::pair<const char*, std::string> cases[] = {
        {"as written", good},
        {"the model space naming a dictionary for its layout", replaced(good, layoutRef + layout + "\n", layoutRef + groups + "\n")},
        {"the model space naming no object for its layout", replaced(good, layoutRef + layout + "\n", layoutRef + "ABCDEF\n")},
        {"a line owned by no object", ownerless},
        {"the layout's handle taken first by a line half way", twice},
        {"entities without ENDSEC", replaced(good, "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS", "  0\nSECTION\n  2\nOBJECTS")},
        {"objects without ENDSEC", replaced(good, "  0\nENDSEC\n  0\nEOF", "  0\nEOF")},
        {"a bad group code near the end", replaced(good, " 10\n", "1x0\n", true)},
        {"cut near the end", good.substr(0, good.size() - 100)},
        {"no EOF", good.substr(0, good.rfind("  0\nEOF"))},
    };
    ZkDxfReadLimits inOrder = zkSetDxfReadLimits({});
    zkSetDxfReadLimits(inOrder);
    inOrder.splitFrom = inOrder.overlapFrom = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        writeText(dir.file("in.dxf"), c.second);
        Outcome whole = readWith(dir, dir.file("in.dxf"), &inOrder);
        for (size_t keep : {inOrder.keepGroups, size_t(4096)}) {
            SCOPED_TRACE(keep == inOrder.keepGroups ? "kept" : "streamed");
            ZkDxfReadLimits beside = inOrder;
            beside.keepGroups = keep;
            beside.overlapFrom = 1;
            expectSame(whole, readWith(dir, dir.file("in.dxf"), &beside));
            // Read in small blocks, the first pass keeps little ahead; and
            // with the groups split ahead.
            beside.block = 4096;
            expectSame(whole, readWith(dir, dir.file("in.dxf"), &beside));
            beside.splitFrom = 1;
            expectSame(whole, readWith(dir, dir.file("in.dxf"), &beside));
        }
    }
}

}  // namespace
