// Drawings through our own DXF writer and reader; custom objects; bad files.
#include "test_support.h"
#include <charconv>
#include <cmath>
#include "dxffiler.h"
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <algorithm>
#include <cstring>
#include <sstream>

// A custom entity as a plug-in would write one: DXF fields, then a DWG stream
// with a nested entity created by class name when read.
class ZkTestScriptEntity : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(ZkTestScriptEntity);
    AcGePoint3d center;
    std::wstring script;
    // The entries are owned by this object: the destructor and dwgInFields delete them. An entity
    // pushed here must therefore not sit in a database or be owned by anything else.
    std::vector<AcDbEntity*> cache;
    ~ZkTestScriptEntity() override { for (auto* e : cache) delete e; }
    // The stream carries no field tags, so this order is the format: base fields, version, center,
    // script, count, then a class name and fields for each cached entity. dwgInFields must read in
    // exactly the same order, and a change here needs the same change there.
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
        Acad::ErrorStatus es = AcDbEntity::dwgOutFields(f);
        if (es != Acad::eOk) return es;
        f->writeUInt16(2);
        f->writePoint3d(center);
        f->writeString(script.c_str());
        // The count takes 16 bits, so the cache may hold at most 65535 entities for the number to
        // match what follows it.
        f->writeUInt16((Adesk::UInt16)cache.size());
        for (auto* e : cache) {
            // The class name goes ahead of the fields because the reader has to create an object
            // of the right class before it can hand the stream to that object's dwgInFields.
            f->writeString(e->isA()->name());
            e->dwgOutFields(f);
        }
        // The results of the single writes are not looked at one by one; the filer's status at the
        // end stands for all of them.
        return f->filerStatus();
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
        if (es != Acad::eOk) return es;
        Adesk::UInt16 ver = 0;
        f->readUInt16(&ver);
        // A version above 2 means a layout this class does not know, so it stops before reading
        // further and asks to be kept as a proxy. Versions 0 to 2 all take the same path below.
        if (ver > 2) return Acad::eMakeMeProxy;
        f->readPoint3d(&center);
        f->readString(script);
        Adesk::UInt16 n = 0;
        f->readUInt16(&n);
        // Reading replaces the contents. The entities held so far are deleted first, so reading
        // into the same object twice neither leaks them nor appends a second set.
        for (auto* e : cache) delete e;
        cache.clear();
        // The filer's status is tested before each entry, so a count larger than the data behind
        // it ends the loop early instead of creating up to 65535 entities.
        for (int i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
            std::wstring cls;
            f->readString(cls);
            AcRxClass* c = (AcRxClass*)acrxClassDictionary->at(cls.c_str());
            // A name missing from the class dictionary ends the read, since without the class
            // nobody knows how many bytes its fields take. Entries already read stay in the cache
            // and are freed with this object.
            if (!c) return Acad::eInvalidInput;
            AcDbEntity* e = AcDbEntity::cast(c->create());
            e->dwgInFields(f);
            cache.push_back(e);
        }
        return f->filerStatus();
    }
    // Only the subclass marker and the version go out as DXF groups. The center, script and cache
    // are not written here; they travel in the DWG stream made by dwgOutFields, which is what
    // CustomEntityKeepsItsDwgStreamThroughTheFile checks.
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbEntity::dxfOutFields(f);
        f->writeString(100, L"ZkTestScriptEntity");
        f->writeInt16(70, 2);
        return f->filerStatus();
    }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
        // When the marker is absent and the filer has no error, the status returned is still eOk,
        // so an entity without this section is accepted with its default values.
        if (es != Acad::eOk || !f->atSubclassData(L"ZkTestScriptEntity")) return f->filerStatus();
        resbuf rb;
        f->readItem(&rb);
        if (rb.restype != 70) {
            // The item just read belongs to somebody else, so it is put back before the error is
            // set. The %d is filled with 70, giving the text "expected object version group code
            // 70" that CustomDxfErrorsAreReportedWithTheFilerText looks for.
            f->pushBackItem();
            f->setError(Acad::eInvalidDxfCode, L"Error: expected object version group code %d", 70);
            return f->filerStatus();
        }
        // This is the same limit as in dwgInFields: version 2 passes, 3 asks for a proxy. Raise
        // both together.
        return rb.resval.rint < 3 ? f->filerStatus() : Acad::eMakeMeProxy;
    }
};
// ZKTESTSCRIPT is the DXF name, the one the tests search for in the file's CLASS entry.
// ZkTestScriptEntity is the name used in subclass markers.
ACRX_DXF_DEFINE_MEMBERS(ZkTestScriptEntity, AcDbEntity, AcDb::kDHL_CURRENT, 0, 0, ZKTESTSCRIPT, ZkTestApp)

// Writes the same values twice: through the filer's typed calls, then as
// result buffers through writeItem. The file must hold the same text twice.
class ZkTestFilerEcho : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(ZkTestFilerEcho);
    AcDbObjectId other;   // an object of another drawing
    // The body is two blocks, between the markers ZkTyped, ZkItems and ZkEnd, and the test cuts
    // the file at those markers and compares the pieces. A call added to one block needs its
    // partner at the same place in the other.
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbEntity::dxfOutFields(f);
        const std::wstring longText(300, L'x');
        f->writeString(100, L"ZkTyped");
        f->writeDouble(40, 0.1);
        f->writeDouble(40, -0.0);
        f->writeDouble(41, 1e21);
        f->writeDouble(42, 123.0);
        f->writeDouble(43, 4.9406564584124654e-324);
        f->writeDouble(70, 2.5);   // a real where an integer belongs
        f->writeInt16(70, -3);
        f->writeInt16(62, 256);
        f->writeInt16(290, 1);
        f->writeBool(290, true);
        f->writeBool(71, false);
        f->writeInt32(90, INT32_MIN);
        f->writeInt32(420, 0x00FF8000);
        f->writeInt16(91, 7);      // a short where a long belongs
        f->writeInt64(160, 1LL << 40);
        f->writeString(1, L"plain");
        // DXF is made of lines, so a raw line feed in a value would shift each code and value pair
        // after it. The test expects the text to come out as 多行^J文本.
        f->writeString(1, L"多行\n文本");
        f->writeString(1, longText.c_str());
        f->writeString(3, L"");
        // Its partner below is an item with an empty string, so a null pointer has to give the
        // same group 3 with an empty value line.
        f->writeString(3, (const ACHAR*)nullptr);
        f->writePoint3d(10, AcGePoint3d(1.5, -2, 1e-7));
        // This writes two coordinates, groups 11 and 21. The matching result buffer has room for
        // three, so the items block gains a group 31 that the test removes before comparing.
        f->writePoint2d(11, AcGePoint2d(3, 4));
        f->writeObjectId(330, ownerId());
        // There is no partner for this call among the items below, so the two texts agree only if
        // a null object id writes no group at all.
        f->writeObjectId(340, AcDbObjectId());
        f->writeObjectId(340, other);
        f->writeAcDbHandle(1005, AcDbHandle(0x1A2B));
        // Unlike the null object id above, a null handle does write a group: its partner is the
        // string "0", and the test looks for 1005 followed by 0.
        f->writeAcDbHandle(1005, AcDbHandle());
        f->writeString(100, L"ZkItems");
        auto item = [&](int code, auto set) {
            resbuf rb;
            // Clearing the whole buffer matters because each setter fills only part of the union.
            // The z of the group 11 point, for example, must be 0.0 for the test to find and
            // remove it.
            memset(&rb, 0, sizeof rb);
            rb.restype = (short)code;
            set(rb);
            f->writeItem(rb);
        };
        item(40, [](resbuf& rb) { rb.resval.rreal = 0.1; });
        item(40, [](resbuf& rb) { rb.resval.rreal = -0.0; });
        item(41, [](resbuf& rb) { rb.resval.rreal = 1e21; });
        item(42, [](resbuf& rb) { rb.resval.rreal = 123.0; });
        item(43, [](resbuf& rb) { rb.resval.rreal = 4.9406564584124654e-324; });
        // A result buffer holds a code and a union, with nothing to say which member was set.
        // Whatever writeItem makes of these bytes under code 70, writeDouble(70, 2.5) above has to
        // write the same text.
        item(70, [](resbuf& rb) { rb.resval.rreal = 2.5; });
        item(70, [](resbuf& rb) { rb.resval.rint = -3; });
        item(62, [](resbuf& rb) { rb.resval.rint = 256; });
        // Two equal items stand here on purpose: the first pairs with writeInt16(290, 1), the
        // second with writeBool(290, true).
        item(290, [](resbuf& rb) { rb.resval.rint = 1; });
        item(290, [](resbuf& rb) { rb.resval.rint = 1; });
        item(71, [](resbuf& rb) { rb.resval.rint = 0; });
        item(90, [](resbuf& rb) { rb.resval.rlong = INT32_MIN; });
        item(420, [](resbuf& rb) { rb.resval.rlong = 0x00FF8000; });
        // Only the short member is set. As the rest of the buffer was cleared, reading the union
        // as a long also gives 7 on a little-endian machine.
        item(91, [](resbuf& rb) { rb.resval.rint = 7; });
        item(160, [](resbuf& rb) { rb.resval.mnInt64 = 1LL << 40; });
        item(1, [](resbuf& rb) { rb.resval.rstring = const_cast<ACHAR*>(L"plain"); });
        item(1, [](resbuf& rb) { rb.resval.rstring = const_cast<ACHAR*>(L"多行\n文本"); });
        item(1, [&](resbuf& rb) { rb.resval.rstring = const_cast<ACHAR*>(longText.c_str()); });
        item(3, [](resbuf& rb) { rb.resval.rstring = const_cast<ACHAR*>(L""); });
        item(3, [](resbuf& rb) { rb.resval.rstring = const_cast<ACHAR*>(L""); });
        item(10, [](resbuf& rb) { rb.resval.rpoint[0] = 1.5; rb.resval.rpoint[1] = -2; rb.resval.rpoint[2] = 1e-7; });
        item(11, [](resbuf& rb) { rb.resval.rpoint[0] = 3; rb.resval.rpoint[1] = 4; });
        // A result buffer refers to an object by its ads name, so the id is converted first. The
        // text must still match the one writeObjectId gives for the same id.
        item(330, [&](resbuf& rb) { acdbGetAdsName(rb.resval.rlname, ownerId()); });
        item(340, [&](resbuf& rb) { acdbGetAdsName(rb.resval.rlname, other); });
        item(1005, [](resbuf& rb) { rb.resval.rstring = const_cast<ACHAR*>(L"1A2B"); });
        item(1005, [](resbuf& rb) { rb.resval.rstring = const_cast<ACHAR*>(L"0"); });
        f->writeString(100, L"ZkEnd");
        return f->filerStatus();
    }
};
ACRX_DXF_DEFINE_MEMBERS(ZkTestFilerEcho, AcDbEntity, AcDb::kDHL_CURRENT, 0, 0, ZKTESTFILERECHO, ZkTestApp)

// Writes a lot, then fails with the filer's own error: a save that stops
// after much of the file has gone out.
class ZkTestFailingOut : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(ZkTestFailingOut);
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbEntity::dxfOutFields(f);
        f->writeString(100, L"ZkTestFailingOut");
        const std::wstring chunk(150, L'y');
        // This puts 20000 × 150 = 3,000,000 characters of text, besides the group code lines,
        // through the filer before the error comes, so the save has long been under way when it
        // fails.
        for (int i = 0; i < 20000; ++i) f->writeString(1, chunk.c_str());
        // The error is left in the filer and returned through filerStatus, so saveAs has both a
        // code and a text to report. With 7 in place of %d the text reads "cannot write part 7",
        // which the test looks for.
        f->setError(Acad::eInvalidDxfCode, L"Error: cannot write part %d", 7);
        return f->filerStatus();
    }
};
ACRX_DXF_DEFINE_MEMBERS(ZkTestFailingOut, AcDbEntity, AcDb::kDHL_CURRENT, 0, 0, ZKTESTFAILINGOUT, ZkTestApp)

namespace {

struct Registered {
    // The hierarchy is built after rxInit because a newly registered class takes its place in the
    // class tree only then. The tests hold this as a function-local static, so the constructor
    // runs when the test is first entered.
    Registered() { ZkTestScriptEntity::rxInit(); acrxBuildClassHierarchy(); }
};

// A drawing with a layer, xdata, text outside ASCII and two changed header values.
// EntitiesTablesXdataAndHeaderComeBack repeats these numbers in its checks, the line first and the
// text second, and SavingWhatWasReadGivesTheSameFile uses the same drawing.
void build(AcDbDatabase& db) {
    addLayer(&db, L"Walls", 2);
    // The application name has to be registered before setXData is called with it, just as the
    // layer has to exist before setLayer names it.
    regApp(&db, L"ZK_APP");
    AcDbObjectId l = addToModel(&db, new AcDbLine(AcGePoint3d(1.5, -2, 0.25), AcGePoint3d(1e-7, 123456.789, 0)));
    AcDbEntity* e = nullptr;
    acdbOpenAcDbEntity(e, l, AcDb::kForWrite);
    e->setLayer(L"Walls");
    e->setColorIndex(5);
    // The final 0 ends the argument list of acutBuildList. The entity keeps its own copy of the
    // data, so the list is released here after setXData.
    resbuf* xd = acutBuildList(1001, L"ZK_APP", 1000, L"多行\n文本", 1040, 0.1, 0);
    EXPECT_EQ(Acad::eOk, e->setXData(xd));
    acutRelRb(xd);
    e->close();
    auto* t = new AcDbText(AcGePoint3d(3, 4, 0), L"Hello 世界", db.textstyle(), 2.5, 0.3);
    addToModel(&db, t);
    db.setLtscale(3);
    db.setInsbase(AcGePoint3d(7, 8, 9));
}

TEST(DxfRoundTrip, EntitiesTablesXdataAndHeaderComeBack) {
    TempDir dir;
    AcDbDatabase db(true, true);
    build(db);
    std::wstring path = dir.wfile("a.dxf");
    ASSERT_EQ(Acad::eOk, db.saveAs(path.c_str(), false, AcDb::kDHL_1015));
    // With false as the first argument the database starts without the default drawing, because
    // readDwgFile is going to fill it.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(path.c_str())) << back.lastError();
    EXPECT_EQ(AcDb::kDHL_1015, back.originalFileVersion());
    EXPECT_DOUBLE_EQ(3, back.ltscale());
    EXPECT_TRUE(back.insbase().isEqualTo(AcGePoint3d(7, 8, 9)));
    auto ids = modelIds(&back);
    ASSERT_EQ(2u, ids.size());
    AcDbLine* l = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l, ids[0], AcDb::kForRead));
    // Coordinates are compared for equality and not with a tolerance: the writer has to give
    // enough digits for the same double to be read back, even for 1e-7 and 123456.789.
    EXPECT_EQ(AcGePoint3d(1.5, -2, 0.25).x, l->startPoint().x);
    EXPECT_EQ(123456.789, l->endPoint().y);
    EXPECT_EQ(1e-7, l->endPoint().x);
    EXPECT_EQ(std::wstring(L"Walls"), l->layer().str());
    EXPECT_EQ(5, l->colorIndex());
    resbuf* xd = l->xData(L"ZK_APP");
    ASSERT_NE(nullptr, xd);
    // The first buffer of the chain is the application name, so the string is in the next one. Its
    // line feed comes back as ^J, the form it has in the file, and is not turned back into a line
    // feed.
    EXPECT_EQ(std::wstring(L"多行^J文本"), xd->rbnext->resval.rstring);
    acutRelRb(xd);
    l->close();
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, ids[1], AcDb::kForRead));
    EXPECT_EQ(std::wstring(L"Hello 世界"), t->textStringConst());
    // DXF stores a text's rotation in degrees while the API uses radians, so 0.3 goes through two
    // conversions and may differ in the last bits.
    EXPECT_NEAR(0.3, t->rotation(), 1e-12);
    EXPECT_EQ(back.textstyle(), t->textStyle());
    t->close();
    // Handles are kept, and a second save gives the same entities section.
    EXPECT_EQ(ids[0].handle(), modelIds(&db)[0].handle());
}

TEST(DxfRoundTrip, SaveAsKeepsTheVersionCodeAsMetadata) {
    TempDir dir;
    for (int code : {21, 23, 25, 27, 29, 31}) {
        AcDbDatabase db(true, true);
        std::wstring p = dir.wfile("v" + std::to_string(code) + ".dwg");
        ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), false, (AcDb::AcDbDwgVersion)code));
        AcDbDatabase back(false, true);
        ASSERT_EQ(Acad::eOk, back.readDwgFile(p.c_str()));
        EXPECT_EQ(code, (int)back.originalFileVersion());
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. It shows that a file named .dwg also holds DXF text, beginning with the
        // writer's own comment group.
        EXPECT_EQ(0, readText(dir.file("v" + std::to_string(code) + ".dwg")).rfind("999\nZarnek", 0));
    }
}

TEST(DxfRoundTrip, SavingLeavesNoTemporaryFilesAndFailsCleanly) {
    TempDir dir;
    AcDbDatabase db(true, true);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("one.dwg").c_str(), false));
    // The second save meets an existing file, so replacing is covered as well as creating.
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("one.dwg").c_str(), false));
    std::string out;
    // The -A switch lists names that begin with a dot too, so a hidden temporary file would also
    // make the comparison fail.
    FILE* p = popen(("ls -A '" + dir.path + "'").c_str(), "r");
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    EXPECT_EQ("one.dwg\n", out);
    EXPECT_EQ(Acad::eFileAccessErr, db.saveAs(L"/nonexistent-dir/x.dwg", false));
    // The save to the missing folder must not rename the database: it still goes by the path of
    // its last good save.
    EXPECT_EQ(dir.wfile("one.dwg"), std::wstring(db.filename()));
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, which then fails the callers'
    // comparisons.
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    // readdir gives names in no fixed order, and the callers compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DxfRoundTrip, AWriterErrorPartWayLeavesTheOldFileAndNoTemporary) {
    static bool registered = [] { ZkTestFailingOut::rxInit(); acrxBuildClassHierarchy(); return true; }();
    (void)registered;
    TempDir dir;
    AcDbDatabase db(true, true);
    // These lines come ahead of the failing entity in model space, so a good part of the drawing
    // is already written when the error strikes.
    for (int i = 0; i < 2000; ++i) addToModel(&db, new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0)));
    std::wstring p = dir.wfile("d.dxf");
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), false));
    const std::string before = readText(dir.file("d.dxf"));
    AcDbObjectId bad = addToModel(&db, new ZkTestFailingOut);
    // Both ways of saving are tried because a backup involves renaming the old file. With a backup
    // asked for, d.bak must still not appear, so the old file may be moved only once the new one
    // is complete.
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "with a backup" : "without a backup");
        EXPECT_EQ(Acad::eInvalidDxfCode, db.saveAs(p.c_str(), backup));
        EXPECT_NE(std::wstring::npos, std::wstring(db.lastError()).find(L"cannot write part 7")) << db.lastError();
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole drawings into the
        // test log.
        EXPECT_TRUE(readText(dir.file("d.dxf")) == before);
        EXPECT_EQ(std::vector<std::string>{"d.dxf"}, namesIn(dir.path));
    }
    // Without the failing entity the same database saves again.
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, bad, AcDb::kForWrite));
    e->erase();
    e->close();
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), false)) << db.lastError();
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(p.c_str())) << back.lastError();
    // The erased entity is left out of the save, so just the 2000 lines come back.
    EXPECT_EQ(2000u, modelIds(&back).size());
}

// The disk refusing the file part way (here the process's file size limit):
// the save fails with the system's reason, the old file and an old backup
// stay as they were, and nothing else is left in the folder.
TEST(DxfRoundTrip, ADiskWriteFailurePartWayLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    AcDbDatabase db(true, true);
    // The drawing must be large enough for the middle limit below to fall inside it. The check
    // further down asks for more than 3 << 20 = 3,145,728 bytes, while that limit is 1536 << 10 =
    // 1,572,864.
    for (int i = 0; i < 30000; ++i) addToModel(&db, new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0)));
    std::wstring p = dir.wfile("d.dxf");
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), false));
    // The second save makes d.bak, so the loop can check that a failed save leaves an existing
    // backup alone too.
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), true));
    const std::string before = readText(dir.file("d.dxf")), bak = readText(dir.file("d.bak"));
    ASSERT_GT(before.size(), 3u << 20);
    // The drawing now differs from the one on disk and is larger. A limit 100 bytes below the old
    // size is therefore too small for it, and a file replaced by mistake would show in the
    // comparison.
    addToModel(&db, new AcDbCircle(AcGePoint3d(), AcGeVector3d::kZAxis, 2));
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // By default SIGXFSZ ends the process when a write goes past the file size limit. While it is
    // ignored, the write returns an error instead and saveAs gets the chance to handle it.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    // Past 1.5 MB, every write into any file fails with EFBIG.
    for (rlim_t limit : {(rlim_t)0, (rlim_t)(1536 << 10), (rlim_t)(before.size() - 100)}) {
        for (bool backup : {false, true}) {
            SCOPED_TRACE(std::to_string(limit) + (backup ? " with a backup" : " without a backup"));
            struct rlimit small = old;
            // Only the soft limit is lowered. The hard limit stays as it was, so the process may
            // raise the soft one again without special rights.
            small.rlim_cur = limit;
            ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
            Acad::ErrorStatus es = db.saveAs(p.c_str(), backup);
            // The limit holds for every file the process writes, test output included, so it is
            // lifted before any check can report something.
            setrlimit(RLIMIT_FSIZE, &old);
            EXPECT_EQ(Acad::eFileAccessErr, es);
            EXPECT_STRNE(L"", db.lastError());
            EXPECT_TRUE(readText(dir.file("d.dxf")) == before);
            EXPECT_TRUE(readText(dir.file("d.bak")) == bak);
            EXPECT_EQ((std::vector<std::string>{"d.bak", "d.dxf"}), namesIn(dir.path));
        }
    }
    signal(SIGXFSZ, oldHandler);
    // With room again the same database saves, the new entity with it.
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), false)) << db.lastError();
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(p.c_str())) << back.lastError();
    EXPECT_EQ(30001u, modelIds(&back).size());
}

TEST(DxfRoundTrip, SaveWithBackupRenamesTheOldFile) {
    TempDir dir;
    AcDbDatabase db(true, true);
    std::wstring p = dir.wfile("d.dwg");
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), false));
    // The first d.dwg becomes d.bak, with the extension replaced and not added to. The save to
    // e.dwg then shows that the database takes the name of the file it was last saved to.
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), true));
    EXPECT_FALSE(readText(dir.file("d.bak")).empty());
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("e.dwg").c_str(), false));
    EXPECT_EQ(std::wstring(dir.wfile("e.dwg")), db.filename());
}

TEST(DxfRoundTrip, CustomEntityKeepsItsDwgStreamThroughTheFile) {
    static Registered reg;
    TempDir dir;
    AcDbDatabase db(true, true);
    regApp(&db, L"ZK_APP");
    auto* s = new ZkTestScriptEntity;
    s->center.set(1, 2, 3);
    s->script = L"int a = 1; // 脚本";
    // The cached entities are handed straight to the vector and not added to the drawing. They can
    // reach the file only inside this entity's stream, which is why a single id is expected in
    // model space on reading.
    s->cache.push_back(new AcDbLine(AcGePoint3d(), AcGePoint3d(5, 5, 0)));
    s->cache.push_back(new AcDbText(AcGePoint3d(1, 1, 0), L"cached", AcDbObjectId(), 2));
    AcDbObjectId id = addToModel(&db, s);
    std::wstring p = dir.wfile("c.dwg");
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), false));
    std::string text = readText(dir.file("c.dwg"));
    EXPECT_NE(std::string::npos, text.find("ZKTESTSCRIPT"));
    EXPECT_NE(std::string::npos, text.find("\n  0\nCLASS\n  1\nZKTESTSCRIPT\n"));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(p.c_str())) << back.lastError();
    auto ids = modelIds(&back);
    ASSERT_EQ(1u, ids.size());
    ZkTestScriptEntity* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, ids[0], AcDb::kForRead));
    EXPECT_EQ(id.handle(), r->handle());
    EXPECT_TRUE(r->center.isEqualTo(AcGePoint3d(1, 2, 3)));
    EXPECT_EQ(std::wstring(L"int a = 1; // 脚本"), r->script);
    ASSERT_EQ(2u, r->cache.size());
    // The two entities come back in the order they were pushed, each as its own class, since the
    // cast gives null for any other.
    EXPECT_TRUE(AcDbLine::cast(r->cache[0])->endPoint().isEqualTo(AcGePoint3d(5, 5, 0)));
    EXPECT_EQ(std::wstring(L"cached"), AcDbText::cast(r->cache[1])->textStringConst());
    r->close();
    // The file still passes ezdxf's audit.
    std::string out;
    // A file ezdxf cannot open raises an exception and gives a nonzero exit code, which the ASSERT
    // catches. Lesser problems are counted by the audit and printed, so both checks are needed.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("c.dwg") + "')\na = doc.audit()\nprint('ERRORS', len(a.errors))\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
}

TEST(DxfRoundTrip, CustomDxfErrorsAreReportedWithTheFilerText) {
    static Registered reg;
    TempDir dir;
    AcDbDatabase db(true, true);
    addToModel(&db, new ZkTestScriptEntity);
    std::wstring p = dir.wfile("c.dxf");
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), false));
    std::string text = readText(dir.file("c.dxf"));
    size_t at = text.find("ZkTestScriptEntity\n 70\n");
    ASSERT_NE(std::string::npos, at);
    // The three characters " 70" after the marker line become " 71". The length stays the same,
    // and ZkTestScriptEntity::dxfInFields now meets code 71 where it wants its version.
    text.replace(at + strlen("ZkTestScriptEntity\n"), 3, " 71");
    writeText(dir.file("bad.dxf"), text);
    // The entity is dropped with the filer's text; the drawing opens without it.
    AcDbDatabase back(true, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("bad.dxf").c_str())) << back.lastError();
    EXPECT_TRUE(modelIds(&back).empty());
    EXPECT_EQ(1, back.lastReadRepairs().count());
    EXPECT_NE(std::wstring::npos, std::wstring(back.readNotes()).find(L"expected object version group code 70")) << back.readNotes();
}

TEST(DxfRead, UnknownObjectsAreKeptAndWrittenBack) {
    TempDir dir;
    AcDbDatabase db(true, true);
    addToModel(&db, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 1, 0)));
    std::wstring p = dir.wfile("u.dxf");
    ASSERT_EQ(Acad::eOk, db.saveAs(p.c_str(), false));
    std::string text = readText(dir.file("u.dxf"));
    // Another program's entity and object.
    std::wstring msh = db.modelSpaceId().handle().toString();
    std::string ent = "  0\nPOINT\n  5\nAAA1\n330\n" + std::string(msh.begin(), msh.end()) + "\n" +
                      "100\nAcDbEntity\n  8\n0\n100\nAcDbPoint\n 10\n4.0\n 20\n5.0\n 30\n0.0\n";
    size_t endEnt = text.find("  0\nENDSEC", text.find("ENTITIES"));
    text.insert(endEnt, ent);
    // The last ENDSEC closes the OBJECTS section, which must be the final section for this to
    // work. It is looked up after the POINT has been inserted, since that insertion moves
    // everything behind it.
    size_t endObj = text.rfind("  0\nENDSEC");
    // 19 and 150 are group codes with no defined value kind; their text is kept too
    text.insert(endObj, "  0\nFANCY_OBJECT\n  5\nAAA2\n330\n0\n100\nAcDbFancy\n  1\nkeep me\n 19\nodd one\n150\nodd two\n");
    writeText(dir.file("u2.dxf"), text);
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("u2.dxf").c_str())) << back.lastError();
    // The POINT counts as an entity of model space beside the line, although it is kept rather
    // than understood.
    EXPECT_EQ(2u, modelIds(&back).size());
    EXPECT_NE(std::wstring::npos, std::wstring(back.readNotes()).find(L"kept unknown FANCY_OBJECT"));
    ASSERT_EQ(Acad::eOk, back.saveAs(dir.wfile("u3.dxf").c_str(), false));
    std::string again = readText(dir.file("u3.dxf"));
    EXPECT_NE(std::string::npos, again.find("POINT\n  5\nAAA1\n"));
    EXPECT_NE(std::string::npos, again.find("FANCY_OBJECT\n  5\nAAA2\n"));
    // The groups are searched as one run of text, so their order and their code formatting have to
    // survive along with the values.
    EXPECT_NE(std::string::npos, again.find("  1\nkeep me\n 19\nodd one\n150\nodd two\n")) << again;
}

TEST(DxfRead, FilesOfOtherProgramsAreRead) {
    TempDir dir;
    std::string script =
        "import ezdxf\n"
        "doc = ezdxf.new('R2010')\n"
        "doc.layers.add('Pipes', color=3)\n"
        "doc.styles.add('Narrow', font='arial.ttf')\n"
        "msp = doc.modelspace()\n"
        "msp.add_line((0, 0), (3, 4), dxfattribs={'layer': 'Pipes'})\n"
        "msp.add_circle((1, 1), 2)\n"
        "msp.add_text('中文 ok', dxfattribs={'height': 2, 'style': 'Narrow'})\n"
        "msp.add_lwpolyline([(0, 0), (1, 0), (1, 1)])\n"
        "b = doc.blocks.new('BLK')\n"
        "b.add_line((0, 0), (1, 1))\n"
        "msp.add_blockref('BLK', (5, 5))\n"
        "doc.saveas('" + dir.file("ez.dxf") + "')\n";
    std::string out;
    ASSERT_EQ(0, runPython(script, out)) << out;
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("ez.dxf").c_str())) << db.lastError();
    auto ids = modelIds(&db);
    // The five are the line, circle, text, polyline and block reference, in the order the script
    // adds them, which is why index 0 is the line and index 2 the text. The line inside BLK
    // belongs to the block and is counted further down.
    ASSERT_EQ(5u, ids.size());
    AcDbLine* l = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l, ids[0], AcDb::kForRead));
    EXPECT_EQ(std::wstring(L"Pipes"), l->layer().str());
    EXPECT_TRUE(l->endPoint().isEqualTo(AcGePoint3d(3, 4, 0)));
    l->close();
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, ids[2], AcDb::kForRead));
    EXPECT_EQ(std::wstring(L"中文 ok"), t->textStringConst());
    t->close();
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(Acad::eOk, db.getBlockTable(bt));
    AcDbBlockTableRecord* blk = nullptr;
    ASSERT_EQ(Acad::eOk, bt->getAt(L"BLK", blk));
    EXPECT_EQ(1u, blk->entityIds().size());
    blk->close();
    bt->close();
    // What we write back still audits clean.
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("ez2.dxf").c_str(), false));
    out.clear();
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("ez2.dxf") + "')\na = doc.audit()\n"
                           "print('ERRORS', len(a.errors))\nprint(sorted(e.dxftype() for e in doc.modelspace()))\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    EXPECT_NE(std::string::npos, out.find("['CIRCLE', 'INSERT', 'LINE', 'LWPOLYLINE', 'TEXT']")) << out;
}

TEST(DxfRead, R12FilesWithoutHandlesOrMarkersAreRead) {
    TempDir dir;
    std::string script =
        "import ezdxf\n"
        "doc = ezdxf.new('R12')\n"
        "doc.layers.add('Old', color=2)\n"
        "msp = doc.modelspace()\n"
        "msp.add_line((0, 0), (1, 2), dxfattribs={'layer': 'Old'})\n"
        "msp.add_text('caf\u00e9', dxfattribs={'height': 1})\n"
        "doc.saveas('" + dir.file("r12.dxf") + "')\n";
    std::string out;
    ASSERT_EQ(0, runPython(script, out)) << out;
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("r12.dxf").c_str())) << db.lastError();
    auto ids = modelIds(&db);
    ASSERT_EQ(2u, ids.size());
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, ids[0], AcDb::kForRead));
    EXPECT_EQ(std::wstring(L"Old"), e->layer().str());
    e->close();
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, ids[1], AcDb::kForRead));
    EXPECT_EQ(std::wstring(L"caf\u00e9"), t->textStringConst());
    t->close();
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("r12b.dxf").c_str(), false));
    out.clear();
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("r12b.dxf") + "')\nprint('ERRORS', len(doc.audit().errors))\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
}

// Bad files fail with a clear error and leave the database as it was.
struct BadCase { const char* name; std::string (*mangle)(const std::string&); const wchar_t* words; };
// Half of the text can end in the middle of a line or of a pair, so the case expects only the word
// "truncated" and no exact place.
std::string truncated(const std::string& s) { return s.substr(0, s.size() / 2); }
// Cutting before the last EOF pair leaves every remaining pair whole, so the missing end mark is
// the only thing wrong with the text.
std::string noEof(const std::string& s) { return s.substr(0, s.rfind("  0\nEOF")); }
// The first code line " 10" becomes "1x0", four characters with the line feed in both cases. The
// input must contain such a line, as replace throws when find comes back empty-handed; the LINE in
// the good file provides one.
std::string badCode(const std::string& s) { std::string r = s; r.replace(r.find(" 10\n"), 4, "1x0\n"); return r; }
// With the EOF pair gone, a lone code line is added, so the file stops exactly where a value
// should follow.
std::string oddLines(const std::string& s) { return noEof(s) + "  0\n"; }
std::string empty(const std::string&) { return ""; }
// The length is given because the data starts with a zero byte, which would otherwise end the
// string at once. The pieces are 3 + 7 + 2 = 12 bytes.
std::string binary(const std::string&) { return std::string("\x00\x01\x02garbage\xff\xfe", 12); }
// The text begins with the signature of a binary DXF file, which the reader has to recognise and
// name instead of calling it no DXF at all. The length is given because of the zero bytes.
std::string binaryDxf(const std::string&) { return std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION", 30); }
// These are well-formed pairs with a proper EOF, so the refusal has to come from the absence of
// any section and not from the line structure.
std::string noSection(const std::string&) { return "  1\nhello\n  2\nworld\n  0\nEOF\n"; }

class BadFiles : public ::testing::TestWithParam<BadCase> {};
// Each case starts from a good file written here, mangles it and reads it into a database that
// already holds a circle. The circle is the witness: after the failed read it must be the only
// entity, under the same id.
TEST_P(BadFiles, FailCleanlyAndChangeNothing) {
    TempDir dir;
    AcDbDatabase src(true, true);
    addToModel(&src, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 1, 0)));
    ASSERT_EQ(Acad::eOk, src.saveAs(dir.wfile("good.dxf").c_str(), false));
    writeText(dir.file("bad.dxf"), GetParam().mangle(readText(dir.file("good.dxf"))));
    AcDbDatabase db(true, true);
    AcDbObjectId mine = addToModel(&db, new AcDbCircle(AcGePoint3d(), AcGeVector3d::kZAxis, 1));
    Acad::ErrorStatus es = db.readDwgFile(dir.wfile("bad.dxf").c_str());
    EXPECT_NE(Acad::eOk, es);
    EXPECT_NE(std::wstring::npos, std::wstring(db.lastError()).find(GetParam().words)) << db.lastError();
    EXPECT_TRUE(mine.isValid());
    ASSERT_EQ(1u, modelIds(&db).size());
    EXPECT_EQ(mine, modelIds(&db)[0]);
}
// The words are searched for within lastError, so they may be a part of the message. The names
// become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(BadCase{"Truncated", truncated, L"truncated"}, BadCase{"NoEof", noEof, L"truncated: no EOF"},
                      BadCase{"BadGroupCode", badCode, L"group code expected"},
                      BadCase{"DanglingCode", oddLines, L"ends after the group code"},
                      BadCase{"Empty", empty, L"empty"}, BadCase{"Garbage", binary, L"not a DXF file"},
                      BadCase{"BinaryDxf", binaryDxf, L"binary DXF is not supported"}, BadCase{"NoSection", noSection, L"not a DXF file"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(DwgFiler, HostileCountsFailWithoutHugeAllocations) {
    AcDbDwgMemoryFiler f(AcDb::kCopyFiler);
    f.writeUInt32(0x0FFFFFFF);   // a string "length" far beyond the stream
    f.rewind();
    std::wstring s;
    EXPECT_NE(Acad::eOk, f.readString(s));
    EXPECT_TRUE(s.empty());
    AcDbDwgMemoryFiler g(AcDb::kCopyFiler);
    g.writeInt32(1000000);   // a record count with nothing behind it
    g.rewind();
    AcDbXrecord x;
    // The qualified call runs the reader of the base class alone and passes over any override in
    // AcDbXrecord, so the failure has to be noticed there.
    EXPECT_NE(Acad::eOk, x.AcDbObject::dwgInFields(&g));
    AcDbDwgMemoryFiler h(AcDb::kCopyFiler);
    // Four bytes are written and eight are asked for, so the read has to report the end of the
    // data and not hand out half a value.
    h.writeInt32(7);
    h.rewind();
    Adesk::Int64 big = 0;
    EXPECT_EQ(Acad::eEndOfFile, h.readInt64(&big));
}

TEST(DwgFiler, TypedValuesRoundTrip) {
    AcDbDwgMemoryFiler f(AcDb::kFileFiler);
    f.writeString(L"文字");
    f.writeBool(true);
    f.writeInt16(-5);
    f.writeUInt32(0xDEADBEEF);
    f.writeDouble(0.1);
    f.writePoint3d(AcGePoint3d(1, 2, 3));
    f.writeVector2d(AcGeVector2d(4, 5));
    f.writeScale3d(AcGeScale3d(6, 7, 8));
    f.writeAcDbHandle(AcDbHandle(0x1F));
    // A binary chunk is a length and a pointer, so the 3 counts just the letters and leaves out
    // the terminating zero.
    ads_binary b{3, const_cast<char*>("abc")};
    f.writeBChunk(b);
    EXPECT_EQ(Acad::eOk, f.filerStatus());
    f.rewind();
    ACHAR* s = nullptr;
    // This form of readString allocates the text and leaves it to the caller. acutDelString frees
    // it and sets the pointer to null, which the check after it confirms.
    f.readString(&s);
    EXPECT_EQ(std::wstring(L"文字"), s);
    acutDelString(s);
    EXPECT_EQ(nullptr, s);
    bool bo = false;
    Adesk::Int16 i16 = 0;
    Adesk::UInt32 u32 = 0;
    double dv = 0;
    AcGePoint3d p;
    AcGeVector2d v;
    AcGeScale3d sc;
    AcDbHandle h;
    ads_binary bb{0, nullptr};
    // The reads follow the order of the writes above, because the stream holds values without
    // tags. One read out of place would misread everything after it.
    f.readBool(&bo); f.readInt16(&i16); f.readUInt32(&u32); f.readDouble(&dv); f.readPoint3d(&p); f.readVector2d(&v);
    f.readScale3d(&sc); f.readAcDbHandle(&h); f.readBChunk(&bb);
    EXPECT_TRUE(bo);
    EXPECT_EQ(-5, i16);
    EXPECT_EQ(0xDEADBEEFu, u32);
    EXPECT_EQ(0.1, dv);
    EXPECT_EQ(AcGePoint3d(1, 2, 3), p);
    EXPECT_EQ(AcGeVector2d(4, 5), v);
    EXPECT_EQ(7, sc.sy);
    EXPECT_EQ(AcDbHandle(0x1F), h);
    ASSERT_EQ(3, bb.clen);
    EXPECT_EQ(0, memcmp(bb.buf, "abc", 3));
    // readBChunk allocated this buffer for the caller, so it is freed here.
    acad_free(bb.buf);
    EXPECT_EQ(Acad::eOk, f.filerStatus());
    Adesk::UInt8 extra;
    // One more byte is asked for after the last value. Reaching the end shows that the reads used
    // up exactly what the writes produced. The eOk check comes first because this read changes the
    // filer's result.
    EXPECT_EQ(Acad::eEndOfFile, f.readUInt8(&extra));
}

TEST(DxfRead, MissingFileIsReported) {
    AcDbDatabase db(false, true);
    EXPECT_EQ(Acad::eFileNotFound, db.readDwgFile(L"/nonexistent/x.dwg"));
    // The text is the operating system's own message for the failed open. The error code for a
    // folder is the same, so only this text tells the two cases apart.
    EXPECT_EQ(std::wstring(L"No such file or directory"), db.lastError());
    // A folder is no drawing either, and says so.
    EXPECT_EQ(Acad::eFileNotFound, db.readDwgFile(L"/tmp"));
    EXPECT_EQ(std::wstring(L"Is a directory"), db.lastError());
}

}  // namespace

// A custom object that files a version and a text.
class ZkTestNote : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(ZkTestNote);
    std::wstring text;
    // For the text "hi" this adds 0200 for the version, 02000000 for the length and 6869 for the
    // letters, low byte first. Those are the last 8 of the 32 bytes in kHandMade; the base class
    // writes the 24 before them.
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
        AcDbObject::dwgOutFields(f);
        f->writeUInt16(2);
        f->writeString(text.c_str());
        return f->filerStatus();
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
        Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
        if (es != Acad::eOk) return es;
        Adesk::UInt16 v = 0;
        f->readUInt16(&v);
        // The base fields have been read by now, but a version above 2 leaves the text untouched
        // and asks for a proxy.
        if (v > 2) return Acad::eMakeMeProxy;
        f->readString(text);
        return f->filerStatus();
    }
};
ACRX_DXF_DEFINE_MEMBERS(ZkTestNote, AcDbObject, AcDb::kDHL_CURRENT, 0, 0, ZKTESTNOTE, ZkTestApp)

namespace {

// A file made by hand from the documented layout: no tables at all (they are
// made on reading), one line, and a custom object whose DWG stream is
// owner handle C (8 bytes), no extension dictionary (8), no reactors (4),
// no xdata (4), version 2 (2), then the text "hi" (4-byte length, UTF-8).
const char* kHandMade =
    "999\nZarnek DXF version code 25\n"
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1018\n  9\n$HANDSEED\n  5\n100\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  5\n20\n100\nAcDbEntity\n  8\nHandLayer\n100\nAcDbLine\n 10\n1\n 20\n2\n 30\n0\n 11\n3\n 21\n4\n 31\n0\n"
    "  0\nENDSEC\n"
    "  0\nSECTION\n  2\nOBJECTS\n"
    "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nNOTE\n350\n21\n"
    "  0\nZKTESTNOTE\n  5\n21\n330\nC\n100\nZkDwgStream\n 90\n32\n"
    "310\n0C00000000000000000000000000000000000000000000000200020000006869\n"
    "  0\nENDSEC\n  0\nEOF\n";

TEST(DxfRead, AnUnregisteredCustomClassIsKeptWithItsClassEntryAndStream) {
    TempDir dir;
    // Renaming the class in a copy makes it unknown whatever has been registered: ZkTestNote may
    // already be known if HandMadeFileFromTheLayout ran earlier in the same process.
    std::string text = kHandMade;
    // The same file, but the class is named ZKUNKNOWNNOTE and no plug-in knows it.
    size_t p;
    while ((p = text.find("ZKTESTNOTE")) != std::string::npos) text.replace(p, 10, "ZKUNKNOWNNOTE");
    text.insert(text.find("  0\nSECTION\n  2\nENTITIES"),
                "  0\nSECTION\n  2\nCLASSES\n  0\nCLASS\n  1\nZKUNKNOWNNOTE\n  2\nZkUnknownNote\n  3\nSomeApp\n 90\n0\n 91\n1\n280\n0\n281\n0\n  0\nENDSEC\n");
    writeText(dir.file("u.dxf"), text);
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("u.dxf").c_str())) << db.lastError();
    EXPECT_NE(std::wstring::npos, std::wstring(db.readNotes()).find(L"ZKUNKNOWNNOTE"));
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("u2.dxf").c_str(), false));
    std::string again = readText(dir.file("u2.dxf"));
    EXPECT_NE(std::string::npos, again.find("CLASS\n  1\nZKUNKNOWNNOTE\n  2\nZkUnknownNote\n  3\nSomeApp\n"));
    // Nobody could interpret the stream, so it has to come back as the same 32 bytes, along with
    // the CLASS entry that tells which application it belongs to.
    EXPECT_NE(std::string::npos, again.find("0C00000000000000000000000000000000000000000000000200020000006869"));
}

TEST(DxfRead, HandMadeFileFromTheLayout) {
    ZkTestNote::rxInit();
    TempDir dir;
    writeText(dir.file("hand.dxf"), kHandMade);
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("hand.dxf").c_str())) << db.lastError();
    EXPECT_EQ(25, (int)db.originalFileVersion());
    auto ids = modelIds(&db);
    ASSERT_EQ(1u, ids.size());
    AcDbLine* l = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(l, ids[0], AcDb::kForRead));
    EXPECT_EQ(std::wstring(L"HandLayer"), l->layer().str());
    EXPECT_EQ(AcGePoint3d(3, 4, 0), l->endPoint());
    // Handles are hexadecimal in the file, so the "20" in group 5 of the line is 0x20, or 32.
    EXPECT_EQ(AcDbHandle(0x20), l->handle());
    l->close();
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(Acad::eOk, db.getNamedObjectsDictionary(nod));
    AcDbObject* o = nullptr;
    // The dictionary entry NOTE points to handle 21, the custom object. Finding it by name shows
    // that the reference was resolved although the object comes after the dictionary in the file.
    ASSERT_EQ(Acad::eOk, nod->getAt(L"NOTE", o));
    ZkTestNote* note = ZkTestNote::cast(o);
    ASSERT_NE(nullptr, note);
    EXPECT_EQ(std::wstring(L"hi"), note->text);
    EXPECT_EQ(db.namedObjectsDictionaryId(), note->ownerId());
    note->close();
    nod->close();
    // New objects get handles above the seed.
    AcDbObjectId fresh = addToModel(&db, new AcDbLine());
    // The $HANDSEED value 100 is hexadecimal as well, so a new handle must be at least 0x100 even
    // though the highest one in use is 0x21.
    EXPECT_GE(fresh.handle().value(), 0x100u);
    // Our writer gives the same stream back for the note.
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("again.dxf").c_str(), false));
    EXPECT_NE(std::string::npos, readText(dir.file("again.dxf")).find("0C00000000000000000000000000000000000000000000000200020000006869"));
}

}  // namespace

// The header's $HANDSEED and the largest handle (groups 5 and 105) of a DXF text.
void seedAndLargestHandle(const std::string& text, uint64_t& seed, uint64_t& largest) {
    std::istringstream in(text);
    std::string code, value, last;
    // A DXF text is a run of line pairs, code then value, so both lines are read together. A last
    // code without a value ends the loop.
    while (std::getline(in, code) && std::getline(in, value)) {
        int c = atoi(code.c_str());
        if (c == 5 || c == 105) {
            uint64_t h = strtoull(value.c_str(), nullptr, 16);
            // The seed itself is stored under code 5, like an ordinary handle. It is told apart by
            // the header variable name in the pair before it: 9 with $HANDSEED, then 5 with the
            // number. Counted as a handle, it would be the largest and the comparison would mean
            // nothing.
            if (last == "$HANDSEED") seed = h;
            else largest = std::max(largest, h);
        }
        // The name is kept for just the next pair; any code other than 9 clears it.
        last = c == 9 ? value : "";
    }
}

TEST(DxfRoundTrip, SavingWhatWasReadGivesTheSameFile) {
    // The items written beside the objects (BLOCK and ENDBLK, SEQEND, the viewport and UCS tables) keep
    // their handles, so a drawing read and saved again is the same file byte for byte.
    TempDir dir;
    struct Case {
        const char* what;
        void (*make)(AcDbDatabase& db);
    };
    const Case cases[] = {
        {"default drawing", [](AcDbDatabase&) {}},
        {"entities, xdata and header", [](AcDbDatabase& db) { build(db); }},
        {"polylines with vertices, a block with attributes, a dimension", [](AcDbDatabase& db) { addOwnersAndDimension(&db); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AcDbDatabase db(true, true);
        c.make(db);
        ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("1.dxf").c_str(), false));
        std::string first = readText(dir.file("1.dxf"));
        // The header's seed is above every handle the file holds, those of the items beside the objects too.
        uint64_t seed = 0, largest = 0;
        seedAndLargestHandle(first, seed, largest);
        EXPECT_GT(largest, 0u);
        // The seed is what the next new object gets, so a seed at or below a handle in the file
        // would lead to the same handle being given twice.
        EXPECT_GT(seed, largest);
        for (int round = 2; round <= 3; ++round) {
            // Each round reads 1.dxf into a new database, so nothing can carry over from the
            // database that wrote it or from the round before.
            AcDbDatabase back(false, true);
            ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("1.dxf").c_str())) << back.lastError();
            ASSERT_EQ(Acad::eOk, back.saveAs(dir.wfile("2.dxf").c_str(), false));
            std::string again = readText(dir.file("2.dxf"));
            // The sizes are compared first, which gives a short message when they differ; the
            // contents are then compared without printing them.
            ASSERT_EQ(first.size(), again.size()) << round;
            EXPECT_TRUE(first == again) << round;
        }
    }
    // A file of another program names none of them: the first save settles them, the next keeps them.
    writeText(dir.file("r12.dxf"),
              "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n 70\n0\n 10\n0\n 20\n0\n 30\n0\n  0\nLINE\n  8\n0\n"
              " 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n  0\nENDBLK\n  0\nENDSEC\n"
              "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\n0\n  2\nB\n 10\n1\n 20\n1\n 30\n0\n"
              "  0\nPOLYLINE\n  8\n0\n 66\n1\n 70\n0\n  0\nVERTEX\n  8\n0\n 10\n0\n 20\n0\n"
              "  0\nVERTEX\n  8\n0\n 10\n2\n 20\n0\n  0\nSEQEND\n  8\n0\n  0\nENDSEC\n  0\nEOF\n");
    std::string saved[3];
    std::string from = "r12.dxf";
    // The rounds form a chain: r12.dxf is read and saved as 0.dxf, that one as 1.dxf, and that one
    // as 2.dxf. The first save has to hand out the handles the source lacks, and the later ones
    // must not change a byte.
    for (int round = 0; round < 3; ++round) {
        AcDbDatabase back(false, true);
        ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile(from).c_str())) << back.lastError();
        from = std::to_string(round) + ".dxf";
        ASSERT_EQ(Acad::eOk, back.saveAs(dir.wfile(from).c_str(), false));
        saved[round] = readText(dir.file(from));
    }
    EXPECT_TRUE(saved[0] == saved[1]);
    EXPECT_TRUE(saved[1] == saved[2]);
}

TEST(DxfRead, OutOfRangeModesKeepTheirDefaultsAndANamelessLayerIsLayerZero) {
    TempDir dir;
    writeText(dir.file("modes.dxf"),
              "  0\nSECTION\n  2\nENTITIES\n"
              "  0\nTEXT\n  8\n\n 10\n0\n 20\n0\n 40\n1\n  1\nA\n 72\n99\n 73\n-5\n"
              "  0\nTEXT\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n  1\nB\n 72\n2\n 11\n1\n 21\n1\n 73\n3\n"
              "  0\nMTEXT\n  8\n\n 10\n0\n 20\n0\n 40\n1\n  1\nC\n 72\n77\n"
              "  0\nLINE\n  8\n\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n");
    std::string first;
    // Round 0 reads the file made by hand and round 1 the one saved at the end of round 0, so the
    // defaults put in on reading must also be what gets written.
    for (int round = 0; round < 2; ++round) {
        AcDbDatabase db(false, true);
        ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile(round ? "saved.dxf" : "modes.dxf").c_str())) << db.lastError();
        std::vector<AcDbObjectId> ids = modelIds(&db);
        ASSERT_EQ(4u, ids.size());
        struct Want { AcDb::TextHorzMode h; AcDb::TextVertMode v; };
        // Text A has 72 = 99 and 73 = -5, both outside the known modes, and falls back to left and
        // baseline. Text B has 72 = 2 and 73 = 3, which are valid and must come through as right
        // and top.
        const Want want[2] = {{AcDb::kTextLeft, AcDb::kTextBase}, {AcDb::kTextRight, AcDb::kTextTop}};
        for (int i = 0; i < 2; ++i) {
            AcDbText* t = nullptr;
            ASSERT_EQ(Acad::eOk, acdbOpenObject(t, ids[i], AcDb::kForRead));
            EXPECT_EQ(want[i].h, t->horizontalMode()) << round << " " << i;
            EXPECT_EQ(want[i].v, t->verticalMode()) << round << " " << i;
            t->close();
        }
        AcDbMText* m = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(m, ids[2], AcDb::kForRead));
        EXPECT_EQ(AcDbMText::kLtoR, m->flowDirection());
        m->close();
        for (AcDbObjectId id : ids) {
            AcDbEntity* e = nullptr;
            ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
            EXPECT_EQ(std::wstring(L"0"), std::wstring(e->layer().kACharPtr()));
            e->close();
        }
        AcDbLayerTable* lt = nullptr;
        ASSERT_EQ(Acad::eOk, db.getLayerTable(lt, AcDb::kForRead));
        // The nameless entities must be moved to layer "0" and not get a layer of their own with
        // an empty name.
        EXPECT_FALSE(lt->has(L""));
        lt->close();
        // in the API too: no name is layer "0"
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[3], AcDb::kForWrite));
        EXPECT_EQ(Acad::eOk, e->setLayer(L""));
        EXPECT_EQ(db.layerZero(), e->layerId());
        e->close();
        ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("saved.dxf").c_str(), false));
    }
}

TEST(DxfWrite, TypedValuesAreWrittenAsTheirResultBuffersWouldBe) {
    static struct EchoRegistered {
        EchoRegistered() { ZkTestFilerEcho::rxInit(); acrxBuildClassHierarchy(); }
    } reg;
    TempDir dir;
    AcDbDatabase other(true, true);
    // The line lives in another drawing, and its id is given to the echo entity. The test expects
    // the handle it has over there to be written as group 340.
    AcDbObjectId otherLine = addToModel(&other, new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 1, 0)));
    AcDbDatabase db(true, true);
    auto* e = new ZkTestFilerEcho;
    e->other = otherLine;
    addToModel(&db, e);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("echo.dxf").c_str(), false));
    std::string text = readText(dir.file("echo.dxf"));
    size_t a = text.find("ZkTyped\n"), b = text.find("100\nZkItems\n"), c = text.find("100\nZkEnd\n");
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos);
    // The 8 skips "ZkTyped" and its line feed, so the piece starts at the first value. The 12
    // below does the same for the marker line with its code, "100" and "ZkItems" with two line
    // feeds.
    a += 8;
    size_t itemsAt = b + 12;
    std::string typed = text.substr(a, b - a), items = text.substr(itemsAt, c - itemsAt);
    // The point in two coordinates has no z, as the result buffer's would have.
    size_t z = items.find(" 31\n0.0\n");
    ASSERT_NE(std::string::npos, z);
    // These 8 characters are the code line " 31" and the value line "0.0", each with its line
    // feed. Erasing them undoes the one difference between the blocks that is intended.
    items.erase(z, 8);
    EXPECT_EQ(items, typed);
    EXPECT_NE(std::string::npos, typed.find(" 40\n0.1\n 40\n-0.0\n 41\n1e+21\n 42\n123.0\n"));
    EXPECT_NE(std::string::npos, typed.find("  1\n多行^J文本\n"));
    std::wstring hex = otherLine.handle().toString();
    EXPECT_NE(std::string::npos, typed.find("340\n" + std::string(hex.begin(), hex.end()) + "\n"));
    EXPECT_NE(std::string::npos, typed.find("1005\n1A2B\n1005\n0\n"));
}

TEST(DxfWrite, RealsAreWrittenExactlyAsToCharsWritesThem) {
    // The writer's own shortest form must be to_chars' text, character for character: whole numbers,
    // few decimals, the layouts' borders (fixed against scientific), signs, and values of every size.
    std::vector<double> values = {0.0, -0.0, 1, -1, 10, 10000, -10000, 120000, 100000, 1000000, 123456, 1200000, 0.5, 0.25, 0.1, 0.2, 0.3,
                                  0.001, 0.0001, 0.00012, 1e-5, 1.5e-5, 9.5e-5, 100000.5, 2.5, 1e15, 1e16, 1e21,
                                  123456789.12345678, 2251799813685247.0, 2251799813685248.0, 4503599627370495.5,
                                  0.30000000000000004, 1.0 / 3, 3.141592653589793, 5e-324, 1.7976931348623157e308};
    // The seed is fixed so that every run tries the same numbers and a failure can be repeated. It
    // must not be zero, because shifting and xoring zero gives zero forever.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 200000; ++i) {
        uint64_t r = next();
        double d = 0;
        switch (i % 4) {
        case 0: memcpy(&d, &r, sizeof d); break;                                   // any bit pattern
        // The remainder runs from 0 to 2000000000, so the values go from -1000000 to 1000000 in
        // steps of a thousandth.
        case 1: d = (double)(int64_t)(r % 2000000001) / 1000.0 - 1e6; break;       // millimetres
        // Shifting by 11 leaves 53 bits, as many as a double's mantissa holds, and dividing by a
        // power of two up to 2^59 is exact. These values therefore use the full precision and can
        // need many digits.
        case 2: d = (double)(int64_t)(r >> 11) / (double)(1ull << (r % 60)); break; // binary fractions
        default: d = (double)(r % 100000) * 0.5 * (r & 1 ? -1 : 1) / (1 + (r >> 60)); break;
        }
        // Random bit patterns include infinities and NaNs, which are left out because only finite
        // numbers are compared here.
        if (std::isfinite(d)) values.push_back(d);
    }
    for (double v : values) {
        char ours[64], theirs[64];
        // Both functions return the end of what they wrote and add no terminating zero, so the
        // strings are built from the two pointers.
        char* e = zkShortestReal(ours, v);
        char* t = std::to_chars(theirs, theirs + sizeof theirs, v).ptr;
        ASSERT_EQ(std::string(theirs, t), std::string(ours, e)) << std::hexfloat << v;
    }
}

TEST(DxfRoundTrip, AwkwardDoublesComeBackBitForBit) {
    // Values whose shortest text is long, tiny, huge, negative zero or subnormal.
    const double kValues[] = {0.1, 1e-300, 1e21, -0.0, 100000.5, 4.9406564584124654e-324, 2.2250738585072009e-308,
                              2.2250738585072014e-308, 1.7976931348623157e308, -1.7976931348623157e308, 1.0 / 3,
                              0.30000000000000004, 9007199254740993.0, 123456789.12345678, 1e-7, 5e22, -2.5e-310,
                              3.141592653589793, 1e16, 123.0};
    TempDir dir;
    AcDbDatabase db(true, true);
    std::vector<AcDbHandle> handles;
    for (double v : kValues) {
        // Each value is put in four places, once with its sign turned, so that different
        // coordinates of a line and both signs are covered.
        AcDbObjectId id = addToModel(&db, new AcDbLine(AcGePoint3d(v, -v, 1), AcGePoint3d(0.5, v, v)));
        handles.push_back(id.handle());
    }
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("awkward.dxf").c_str(), false));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("awkward.dxf").c_str())) << back.lastError();
    // No value may count as unreadable, not even the subnormal ones, for which some number parsers
    // report a range error although the result is usable.
    EXPECT_EQ(0, back.lastReadRepairs().count()) << back.lastReadRepairs().summary();
    // The bytes are compared because == takes -0.0 and 0.0 for equal, and a lost sign would go
    // unnoticed.
    auto same = [](double a, double b) { return memcmp(&a, &b, sizeof a) == 0; };
    for (size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE(i);
        AcDbObjectId id;
        // The lines are looked up by the handles they had when written, so the comparison does not
        // depend on the order in which they are read.
        ASSERT_EQ(Acad::eOk, back.getAcDbObjectId(id, false, handles[i]));
        AcDbLine* l = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(l, id, AcDb::kForRead));
        const double v = kValues[i];
        AcGePoint3d s = l->startPoint(), e = l->endPoint();
        EXPECT_TRUE(same(s.x, v) && same(s.y, -v) && same(e.y, v) && same(e.z, v)) << v << " read as " << s.x << " " << s.y << " " << e.y;
        l->close();
    }
    // Saved again, the numbers are the same text.
    ASSERT_EQ(Acad::eOk, back.saveAs(dir.wfile("again.dxf").c_str(), false));
    EXPECT_TRUE(readText(dir.file("awkward.dxf")) == readText(dir.file("again.dxf")));
}

// Reads a drawing of one LINE whose start x is written as the given code and
// value lines; gives the start point, or the reader's error.
static bool readStartOfLine(const TempDir& dir, const std::string& code, const std::string& value, AcGePoint3d& start,
                            std::wstring& err) {
    writeText(dir.file("n.dxf"), "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n" + code + "\n" + value +
                                     "\n 20\n2\n 30\n0\n 11\n9\n 21\n9\n 31\n0\n  0\nENDSEC\n  0\nEOF\n");
    AcDbDatabase db(false, true);
    if (db.readDwgFile(dir.wfile("n.dxf").c_str()) != Acad::eOk) {
        err = db.lastError();
        return false;
    }
    std::vector<AcDbObjectId> ids = modelIds(&db);
    AcDbLine* l = nullptr;
    // The count is tested first, so ids[0] is used only when it exists. The start point is set on
    // success alone, the error text on failure alone.
    if (ids.size() != 1 || acdbOpenObject(l, ids[0], AcDb::kForRead) != Acad::eOk) {
        err = L"no single line read";
        return false;
    }
    start = l->startPoint();
    l->close();
    return true;
}

TEST(DxfRead, NumbersInTheFormsOtherWritersUse) {
    // The x of a line's start, as other programs write it.
    struct Case {
        const char* text;
        double x;
    } const cases[] = {
        {"1.5", 1.5},          {"  2.25", 2.25},   {"3.5  ", 3.5},     {"+4.0", 4.0},       {"1E+02", 100.0},
        {"-1.25e-3", -1.25e-3}, {"7", 7.0},         {"1.", 1.0},        {".5", 0.5},         {"-.5", -0.5},
        {"0.000000000000000000001", 1e-21},          {"12345678901234567890", 12345678901234567890.0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AcGePoint3d start;
        std::wstring err;
        ASSERT_TRUE(readStartOfLine(dir, " 10", c.text, start, err)) << std::string(err.begin(), err.end());
        EXPECT_EQ(c.x, start.x);
        // The y comes right after the tested value. Finding 2 there shows that the odd form did
        // not throw the reader out of step with the pairs.
        EXPECT_EQ(2.0, start.y);
    }
}

TEST(DxfRead, GroupCodesInTheFormsWritersUse) {
    // The code line of the line's start x, as other programs write it.
    struct Case {
        const char* code;
        bool opens;
    } const cases[] = {
        {" 10", true}, {"10", true}, {"  10", true}, {"10  ", true}, {"010", true}, {"0010", true}, {"\t10", true},
        {"+10", true},  {"10\r", true}, {"1 0", false}, {" 1 0", false}, {"1O", false}, {"", false}, {"10.0", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        AcGePoint3d start;
        std::wstring err;
        // Padding, leading zeros, a plus sign and a trailing carriage return still make the code
        // 10. A blank between digits, a letter O, a decimal point or an empty line must be refused
        // and not read as the code 1 or 10.
        ASSERT_EQ(c.opens, readStartOfLine(dir, c.code, "5", start, err)) << std::string(err.begin(), err.end());
        if (c.opens) {
            EXPECT_EQ(5.0, start.x);
        } else {
            EXPECT_NE(std::wstring::npos, err.find(L"line 9: group code expected")) << std::string(err.begin(), err.end());
        }
    }
}

TEST(DxfRead, ErrorsAndRepairsNameTheLineOfTheFile) {
    // Comments, a byte-order mark and CR LF line ends do not shift the numbers.
    const std::string line = "  0\nLINE\n  8\n0\n 10\nabc\n 20\n1\n 30\n0\n 11\n2\n 21\n2\n 31\n0\n";
    struct Case {
        const char* what;
        std::string text;
        bool opens;
        const wchar_t* expect;   // in the error, or in the notes of a file that opens
    } const cases[] = {
        {"group code that is no number", "  0\nSECTION\n  2\nENTITIES\nXX\nLINE\n", false, L"line 5: group code expected"},
        {"file ending after a group code", "  0\nSECTION\n  2\nENTITIES\n  0", false, L"group code at line 5"},
        {"unreadable value", "  0\nSECTION\n  2\nENTITIES\n" + line + "  0\nENDSEC\n  0\nEOF\n", true,
         L"group 10 in LINE (line 10)"},
        {"unreadable value after comments", "999\nfirst\n  0\nSECTION\n  2\nENTITIES\n999\nsecond\n999\nthird\n" + line +
                                                "  0\nENDSEC\n  0\nEOF\n",
         true, L"group 10 in LINE (line 16)"},
        {"section without ENDSEC after a comment", "999\nx\n  0\nSECTION\n  2\nENTITIES\n" + line + "  0\nEOF\n", true,
         L"(line 24)"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Each text is tried twice, as written and then with a byte-order mark and CR LF. The
        // expected words stay the same, so neither may change the line count.
        for (int form = 0; form < 2; ++form) {
            SCOPED_TRACE(std::string(c.what) + (form ? ", CR LF with a byte-order mark" : ""));
            std::string text = c.text;
            if (form) {
                std::string crlf = "\xEF\xBB\xBF";
                for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
                text = crlf;
            }
            writeText(dir.file("l.dxf"), text);
            AcDbDatabase db(false, true);
            Acad::ErrorStatus es = db.readDwgFile(dir.wfile("l.dxf").c_str());
            ASSERT_EQ(c.opens, es == Acad::eOk) << db.lastError();
            // A file that opens reports its repairs in the notes, one that does not reports in
            // lastError, so the expected words are looked for in whichever applies.
            std::wstring said = c.opens ? db.readNotes() : db.lastError();
            EXPECT_NE(std::wstring::npos, said.find(c.expect)) << std::string(said.begin(), said.end());
        }
    }
}
