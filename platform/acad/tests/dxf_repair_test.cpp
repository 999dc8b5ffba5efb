// What other programs write that cannot be used as it stands is repaired on
// reading, counted by kind, and the drawing opens.
#include <functional>
#include "dbimpl.h"
#include "test_support.h"

namespace {

// A small drawing as other programs write it (no subclass markers); @DIM@
// stands for the dimension style's groups, @HEADER@ for extra header text.
const char* kBase =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\nFFFF\n@HEADER@  0\nENDSEC\n"
    "  0\nSECTION\n  2\nTABLES\n"
    "  0\nTABLE\n  2\nLTYPE\n  5\n1\n 70\n1\n"
    "  0\nLTYPE\n  5\n14\n  2\nContinuous\n 70\n0\n  3\nSolid\n 72\n65\n 73\n0\n 40\n0.0\n  0\nENDTAB\n"
    "  0\nTABLE\n  2\nLAYER\n  5\n2\n 70\n1\n"
    "  0\nLAYER\n  5\n10\n  2\n0\n 70\n0\n 62\n7\n  6\nContinuous\n  0\nENDTAB\n"
    "  0\nTABLE\n  2\nSTYLE\n  5\n3\n 70\n2\n"
    "  0\nSTYLE\n  5\n11\n  2\nStandard\n 70\n0\n 40\n0.0\n 41\n1.0\n  3\ntxt\n"
    "  0\nSTYLE\n  5\n12\n  2\nNotes\n 70\n0\n 40\n0.0\n 41\n1.0\n  3\ntxt\n  0\nENDTAB\n"
    "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n4\n 70\n3\n"
    "  0\nBLOCK_RECORD\n  5\n1F\n  2\n*Model_Space\n"
    "  0\nBLOCK_RECORD\n  5\n1B\n  2\n*Paper_Space\n"
    "  0\nBLOCK_RECORD\n  5\n20\n  2\nTICK\n  0\nENDTAB\n"
    "  0\nTABLE\n  2\nDIMSTYLE\n  5\nA\n 70\n1\n"
    "  0\nDIMSTYLE\n105\n30\n  2\nStandard\n 70\n0\n 41\n2.5\n@DIM@  0\nENDTAB\n"
    "  0\nENDSEC\n"
    "  0\nSECTION\n  2\nBLOCKS\n"
    "  0\nBLOCK\n  5\n21\n330\n20\n  8\n0\n  2\nTICK\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
    "  0\nLINE\n  5\n22\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n"
    "  0\nENDBLK\n  5\n23\n  8\n0\n"
    "  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  5\n40\n  8\n0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n"
    "  0\nENDSEC\n  0\nEOF\n";

// Replaces only the first occurrence of the key. A key that is not found leaves the text as it
// was, so a key must match the base drawing exactly, down to the padding of the group codes, and
// be long enough to hit the intended place first.
std::string with(std::string s, const std::string& key, const std::string& value) {
    size_t at = s.find(key);
    if (at != std::string::npos) s.replace(at, key.size(), value);
    return s;
}
// Fills both placeholders; an empty string simply removes one. Each inserted piece must consist of
// whole groups and end with a line break, because the next group code follows directly. With
// "340\nNotes\n" the style's 41 and 2.5 are followed by 340 and Notes, then by the 0 that starts
// ENDTAB.
std::string drawing(const std::string& dim, const std::string& header = "") { return with(with(kBase, "@DIM@", dim), "@HEADER@", header); }

// Looks up a record's id by name in any symbol table. The id is null when the table cannot be
// opened.
AcDbObjectId record(AcDbDatabase* db, AcDbObjectId tableId, const wchar_t* name) {
    AcDbSymbolTable* t = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(t, tableId, AcDb::kForRead) != Acad::eOk) return id;
    t->getAt(name, id);
    t->close();
    return id;
}
// The standard dimension style's value of one id variable (340 …).
AcDbObjectId dimVar(AcDbDatabase* db, int group) {
    AcDbDimStyleTableRecord* r = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(r, record(db, db->dimStyleTableId(), L"Standard"), AcDb::kForRead) != Acad::eOk) return id;
    resbuf rb;
    // The value arrives as an ads_name and is turned into an object id. When the style cannot be
    // opened or getVar returns false the id stays null, which is also what the cases with an
    // unusable reference expect.
    if (r->getVar(group, rb)) acdbGetObjectId(id, rb.resval.rlname);
    r->close();
    return id;
}
AcGePoint3d lineStart(AcDbDatabase* db) {
    auto ids = modelIds(db);
    AcDbLine* l = nullptr;
    // The point returned when the model does not hold exactly one entity or that entity is not a
    // line. The cases expect (1, 2) or (0, 0), so a lost line cannot pass for one whose start fell
    // back to the origin.
    AcGePoint3d p(-1, -1, -1);
    if (ids.size() == 1 && acdbOpenObject(l, ids[0], AcDb::kForRead) == Acad::eOk) {
        p = l->startPoint();
        l->close();
    }
    return p;
}

// The entities a block holds, by kind ("LINE", "INSERT" …), in order.
std::vector<std::string> blockKinds(AcDbDatabase* db, const wchar_t* name) {
    std::vector<std::string> kinds;
    AcDbBlockTableRecord* r = nullptr;
    // A block that cannot be opened gives "no block", so it differs from a block that exists and
    // is empty.
    if (acdbOpenObject(r, record(db, db->blockTableId(), name), AcDb::kForRead) != Acad::eOk) return {"no block"};
    for (AcDbObjectId id : r->entityIds()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
        kinds.push_back(AcDbBlockReference::cast(e) ? "INSERT" : AcDbLine::cast(e) ? "LINE" : "other");
        e->close();
    }
    r->close();
    return kinds;
}
// A short name for the expected lists, so that a case can write Kinds{"LINE"} next to the result
// of blockKinds.
typedef std::vector<std::string> Kinds;
// Block definitions placed after TICK's; INSERT groups by block name.
std::string withBlocks(const std::string& blocks, const std::string& tickExtra = "", const std::string& modelExtra = "") {
    // The key is TICK's ENDBLK with its handle 23, found once in the base drawing. tickExtra goes
    // in front of it and so becomes part of TICK, while the new definitions follow it. The second
    // replacement puts modelExtra before the last ENDSEC, at the end of the ENTITIES section.
    std::string s = with(drawing(""), "  0\nENDBLK\n  5\n23\n  8\n0\n", tickExtra + "  0\nENDBLK\n  5\n23\n  8\n0\n" + blocks);
    return with(s, "  0\nENDSEC\n  0\nEOF", modelExtra + "  0\nENDSEC\n  0\nEOF");
}
// Has no handle, so the same text can be used several times in one drawing without also setting
// off the duplicate handle repair. A missing handle is not counted as a repair.
std::string insertOf(const std::string& name) { return "  0\nINSERT\n  8\n0\n  2\n" + name + "\n 10\n1.0\n 20\n1.0\n 30\n0.0\n"; }
// Defines a block without handles and without an entry in the BLOCK_RECORD table. Neither counts
// as a repair: the case that inserts A twice defines A this way and expects 0.
std::string blockDef(const std::string& name, const std::string& body) {
    return "  0\nBLOCK\n  8\n0\n  2\n" + name + "\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n" + body + "  0\nENDBLK\n  8\n0\n";
}
const std::string kLine = "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n2.0\n 21\n0.0\n 31\n0.0\n";

// One damaged drawing and what reading it must give. The check runs on the drawing as first read,
// on the copy that was saved and read again, and on the streamed read, so it may test only what
// holds in all three.
struct RepairCase {
    const char* name;
    std::string text;
    const wchar_t* kind;   // the repair expected ("" none)
    int count;             // repairs of that kind, and in all
    std::function<void(AcDbDatabase*)> check;
};

// Handles refer to the base drawing: 12 is the text style Notes, 10 is layer 0 and so the wrong
// class for group 340, and FFF0 belongs to nothing. A reference that cannot be resolved becomes
// null, while a name that can be found becomes the id of its record. An unreadable x takes the
// whole point with it: the line then starts at (0, 0), not (0, 2).
std::vector<RepairCase> cases() {
    return {
        {"TextStyleNameIn340", drawing("340\nNotes\n"), L"text style name in DIMSTYLE", 1,
         [](AcDbDatabase* db) { EXPECT_EQ(record(db, db->textStyleTableId(), L"Notes"), dimVar(db, 340)); }},
        {"BlockNameInDimblk", drawing("342\nTICK\n"), L"block name in DIMSTYLE", 1,
         [](AcDbDatabase* db) { EXPECT_EQ(record(db, db->blockTableId(), L"TICK"), dimVar(db, 342)); }},
        {"OldDimblkNameGroup", drawing("  5\nTICK\n  6\n\n"), L"", 0,
         [](AcDbDatabase* db) {
             // In a DIMSTYLE the handle is in group 105, so group 5 is free to carry the arrow
             // block's name, as older files do. It is resolved to the same id that 342 gives, and
             // the empty name in group 6 leaves 343 null. This is a valid older form, so no repair
             // is counted.
             EXPECT_EQ(record(db, db->blockTableId(), L"TICK"), dimVar(db, 342));
             EXPECT_TRUE(dimVar(db, 343).isNull());
         }},
        {"UnknownNameIn340", drawing("340\nMissing\n"), L"reference by an unknown name", 1,
         [](AcDbDatabase* db) { EXPECT_TRUE(dimVar(db, 340).isNull()); }},
        {"DanglingHandle", drawing("340\nFFF0\n"), L"reference to no object", 1,
         [](AcDbDatabase* db) { EXPECT_TRUE(dimVar(db, 340).isNull()); }},
        {"HandleOfTheWrongClass", drawing("340\n10\n"), L"reference to the wrong kind of object", 1,
         [](AcDbDatabase* db) { EXPECT_TRUE(dimVar(db, 340).isNull()); }},
        {"EmptyReference", drawing("341\n\n340\n12\n"), L"empty reference", 1,
         [](AcDbDatabase* db) { EXPECT_EQ(record(db, db->textStyleTableId(), L"Notes"), dimVar(db, 340)); }},
        {"HeaderWithAnEarlyEndsec", drawing("", "  0\nENDSEC\n  9\n$INSUNITS\n 70\n6\n  9\n$LTSCALE\n 40\n3.0\n"),
         L"header continued after its ENDSEC", 1,
         [](AcDbDatabase* db) {
             // The inserted text closes the header and then goes on with two more variables. Both
             // must still take effect, and the header's own ENDSEC then ends the section.
             EXPECT_EQ(6, db->insunits());
             EXPECT_EQ(3.0, db->ltscale());
         }},
        {"MissingTablesAndBlocks", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nWalls\n 10\n1.0\n 20\n2.0\n 11\n3.0\n 21\n4.0\n  0\nENDSEC\n  0\nEOF\n",
         L"missing TABLES section", 2,
         [](AcDbDatabase* db) {
             // The text holds nothing but an ENTITIES section, so layer 0, the Standard styles and
             // paper space must be supplied by the reader. The two repairs are of different kinds;
             // the one for TABLES is counted once.
             EXPECT_FALSE(record(db, db->layerTableId(), L"0").isNull());
             EXPECT_FALSE(record(db, db->textStyleTableId(), L"Standard").isNull());
             EXPECT_FALSE(record(db, db->dimStyleTableId(), L"Standard").isNull());
             EXPECT_FALSE(db->paperSpaceId().isNull());
             expectPt(lineStart(db), 1, 2);
         }},
        {"CommentsBetweenGroups", with(drawing("999\n\n", "999\nin the header\n"), " 10\n1.0\n", "999\nnote\n 10\n1.0\n999\nmore\n"), L"", 0,
         [](AcDbDatabase* db) { expectPt(lineStart(db), 1, 2); }},
        {"UnreadableNumber", with(drawing(""), " 10\n1.0\n 20\n2.0\n", " 10\n1.x\n 20\n2.0\n"), L"unreadable value", 1,
         [](AcDbDatabase* db) { expectPt(lineStart(db), 0, 0); }},
        {"NotANumberCoordinate", with(drawing(""), " 10\n1.0\n 20\n2.0\n", " 10\nnan\n 20\n2.0\n"), L"unreadable value", 1,
         [](AcDbDatabase* db) { expectPt(lineStart(db), 0, 0); }},
        {"DuplicateHandle", with(drawing(""), "  0\nENDSEC\n  0\nEOF", "  0\nLINE\n  5\n40\n  8\n0\n 10\n5.0\n 20\n5.0\n 11\n6.0\n 21\n6.0\n  0\nENDSEC\n  0\nEOF"),
         L"duplicate handle replaced", 1, [](AcDbDatabase* db) { EXPECT_EQ(2u, modelIds(db).size()); }},
        {"InvalidHandle", with(drawing(""), "  5\n40\n", "  5\nQ40\n"), L"invalid handle replaced", 1,
         [](AcDbDatabase* db) { expectPt(lineStart(db), 1, 2); }},
        {"UnknownSection", with(drawing(""), "  0\nEOF", "  0\nSECTION\n  2\nACDSDATA\n 70\n2\n  0\nENDSEC\n  0\nEOF"), L"", 0,
         [](AcDbDatabase* db) { expectPt(lineStart(db), 1, 2); }},
        {"SectionWithoutEndsec", with(drawing(""), "  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS", "  0\nSECTION\n  2\nBLOCKS"),
         L"section without ENDSEC", 1,
         [](AcDbDatabase* db) { EXPECT_EQ(db->dimstyle(), record(db, db->dimStyleTableId(), L"Standard")); }},
        {"StrayGroupsBetweenSections", with(drawing(""), "  0\nSECTION\n  2\nENTITIES", "  1\nstray\n  0\nSECTION\n  2\nENTITIES"),
         L"run of groups outside a section", 1, [](AcDbDatabase* db) { expectPt(lineStart(db), 1, 2); }},
        {"BlockInsertingItself", withBlocks("", insertOf("TICK")), L"self-referencing block reference dropped", 1,
         [](AcDbDatabase* db) { EXPECT_EQ(Kinds{"LINE"}, blockKinds(db, L"TICK")); }},
        {"BlocksInsertingEachOther", withBlocks(blockDef("A", kLine + insertOf("B")) + blockDef("B", insertOf("A") + kLine)),
         L"self-referencing block reference dropped", 1,
         [](AcDbDatabase* db) {
             // A inserts B and B inserts A, and dropping one reference is enough to break the
             // loop. A keeps its insert, and B loses only the insert that leads back to A; the
             // line after it stays. The extra parentheses are needed because a macro would split
             // its arguments at the comma inside the braces.
             EXPECT_EQ((Kinds{"LINE", "INSERT"}), blockKinds(db, L"A"));
             EXPECT_EQ(Kinds{"LINE"}, blockKinds(db, L"B"));
         }},
        {"CircleOfThreeThroughTheModel",
         withBlocks(blockDef("A", insertOf("B")) + blockDef("B", insertOf("C")) + blockDef("C", insertOf("TICK") + insertOf("A")), "",
                    insertOf("A")),
         L"self-referencing block reference dropped", 1,
         [](AcDbDatabase* db) {
             // The loop runs A, B, C and back to A. C loses its insert of A but keeps that of
             // TICK, which leaves one. The model keeps the base line and its insert of A, because
             // the model itself is not part of the loop.
             EXPECT_EQ(Kinds{"INSERT"}, blockKinds(db, L"C"));
             EXPECT_EQ(2u, modelIds(db).size());
         }},
        {"ModelInsertingItself", withBlocks("", "", insertOf("*Model_Space")), L"self-referencing block reference dropped", 1,
         [](AcDbDatabase* db) { EXPECT_EQ(1u, modelIds(db).size()); }},
        {"BlockInsertedTwiceIsNoCircle", withBlocks(blockDef("A", insertOf("TICK") + insertOf("TICK")), "", insertOf("A") + insertOf("A")), L"", 0,
         [](AcDbDatabase* db) {
             // Reaching a block twice is not a loop, so both inserts in A stay and nothing is
             // counted. The model holds the base line and two inserts of A, 3 in all.
             EXPECT_EQ((Kinds{"INSERT", "INSERT"}), blockKinds(db, L"A"));
             EXPECT_EQ(3u, modelIds(db).size());
         }},
        {"LineWeightOutOfRange", with(drawing(""), "  8\n0\n 10\n1.0", "  8\n0\n370\n33\n 10\n1.0"), L"", 0,
         [](AcDbDatabase* db) {
             // 33 is not one of the standard line weights, so the line falls back to ByLayer
             // without a repair being counted. The case's key ends in 1.0 to pass over TICK's
             // line, which starts at 0.0, and reach the one in the model.
             AcDbEntity* e = nullptr;
             ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, modelIds(db)[0], AcDb::kForRead));
             EXPECT_EQ(AcDb::kLnWtByLayer, e->lineWeight());
             e->close();
         }},
    };
}

// GoogleTest finds this by argument lookup and prints the case's name; without it a failing
// parameter would be shown as raw bytes.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }
class DxfRepairs : public ::testing::TestWithParam<RepairCase> {};

// Reads the damaged file, compares the repairs counted with those expected and runs the case's
// check. It then saves the drawing and reads it again, which shows that the repair is in the data
// written and not only in memory.
TEST_P(DxfRepairs, OpenWithTheRepairCountedAndTheValueResolved) {
    const RepairCase& c = GetParam();
    TempDir dir;
    writeText(dir.file("in.dxf"), c.text);
    // No default drawing is built, since readDwgFile fills the database itself.
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("in.dxf").c_str())) << db.lastError();
    const AcDbReadRepairs& r = db.lastReadRepairs();
    EXPECT_EQ(c.count, r.count()) << r.summary() << "\n" << db.readNotes();
    // An empty kind means no repair is expected, and the total above has already checked that. A
    // total of 2 stands for two kinds counted once each, as in MissingTablesAndBlocks, so a new
    // case with a count of 2 must also mix two kinds.
    if (*c.kind) EXPECT_EQ(c.count == 2 ? 1 : c.count, r.count(c.kind)) << r.summary();
    c.check(&db);
    // What was repaired saves and reads back without further repairs.
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("out.dxf").c_str(), false));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("out.dxf").c_str())) << back.lastError();
    EXPECT_EQ(0, back.lastReadRepairs().count()) << back.lastReadRepairs().summary() << "\n" << back.readNotes();
    // The same check on the copy: resolved references and fallback values must come through saving
    // unchanged.
    c.check(&back);
}

// Read as a stream, in blocks of a few bytes (as large files are read), a
// file gets the same repairs and values.
TEST_P(DxfRepairs, TheSameWhenReadAsAStream) {
    const RepairCase& c = GetParam();
    TempDir dir;
    writeText(dir.file("in.dxf"), c.text);
    AcDbDatabase db(false, true);
    // The limits are shared by all reads, so the old ones are kept and put back right after this
    // read. That comes before the ASSERT, which would otherwise leave the function with the tiny
    // limits still set for later tests. With blocks this small, a single line such as SECTION is
    // split across several.
    ZkDxfReadLimits old = zkSetDxfReadLimits({0, 5});
    Acad::ErrorStatus es = db.readDwgFile(dir.wfile("in.dxf").c_str());
    zkSetDxfReadLimits(old);
    ASSERT_EQ(Acad::eOk, es) << db.lastError();
    const AcDbReadRepairs& r = db.lastReadRepairs();
    EXPECT_EQ(c.count, r.count()) << r.summary() << "\n" << db.readNotes();
    if (*c.kind) {
        EXPECT_EQ(c.count == 2 ? 1 : c.count, r.count(c.kind)) << r.summary();
    }
    c.check(&db);
}

// Each case runs through both tests above. Its name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DxfRepairs, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<RepairCase>& i) { return std::string(i.param.name); });

TEST(DxfRepairSummary, NamesEachKindWithItsCount) {
    AcDbReadRepairs r;
    EXPECT_EQ(std::wstring(), r.summary());
    // Each repair is added with its singular and plural wording. The two text style repairs are
    // merged into one entry that uses the plural, while the header repair, counted once, uses the
    // singular. Entries come in the order their kinds were first added, and with none the summary
    // is empty.
    r.add(L"text style name in DIMSTYLE", L"text style names in DIMSTYLE");
    r.add(L"header continued after its ENDSEC", L"headers continued after their ENDSEC");
    r.add(L"text style name in DIMSTYLE", L"text style names in DIMSTYLE");
    EXPECT_EQ(3, r.count());
    EXPECT_EQ(std::wstring(L"2 text style names in DIMSTYLE, 1 header continued after its ENDSEC"), r.summary());
}

// The tolerant paths stay bounded: hostile structure is refused or repaired, never a crash.
TEST(DxfRepairs, HostileStructureOpensOrFailsCleanly) {
    TempDir dir;
    // Besides the missing names and ends noted beside them, these hold an insert of an undefined
    // block, a VERTEX with no polyline before it, a layout dictionary whose entry is a LINE, and a
    // $LUNITS of 99999999999, far above the 32-bit limit of 2147483647.
    const std::string cases[] = {
        "  0\nSECTION\n  0\nEOF\n",                                   // a section without a name
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  0\nENDSEC\n  0\nEOF\n",  // a table without a name or end
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  0\nLINE\n  0\nENDSEC\n  0\nEOF\n",   // a block without a name or end
        "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  2\nX\n  0\nATTRIB\n  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n",
        "  0\nSECTION\n  2\nENTITIES\n  0\nVERTEX\n  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n",
        "  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n  3\nACAD_LAYOUT\n350\nD\n  0\nLINE\n  5\nD\n  0\nENDSEC\n  0\nEOF\n",
        "  0\nSECTION\n  2\nHEADER\n  9\n$LUNITS\n 70\n99999999999\n  9\n$CELWEIGHT\n370\n7\n  0\nENDSEC\n  0\nEOF\n",
    };
    // Held whole, and read as a stream in blocks of a few bytes.
    for (const std::string& text : cases) {
        for (bool stream : {false, true}) {
            writeText(dir.file("h.dxf"), text);
            AcDbDatabase db(false, true);
            // The limits change only for the streamed round and are put back straight after the
            // read, before any result is looked at.
            ZkDxfReadLimits old = stream ? zkSetDxfReadLimits({0, 3}) : ZkDxfReadLimits{};
            Acad::ErrorStatus es = db.readDwgFile(dir.wfile("h.dxf").c_str());
            if (stream) zkSetDxfReadLimits(old);
            // Refusing the file is a valid outcome here, provided that lastError says why. The
            // remaining checks apply only to a drawing that opened.
            if (es != Acad::eOk) {
                EXPECT_NE(std::wstring(), db.lastError()) << text;
                continue;
            }
            // Whatever was accepted must be a usable drawing: it has a model space, can be saved,
            // and the saved file opens again.
            EXPECT_FALSE(db.modelSpaceId().isNull()) << text;
            EXPECT_EQ(Acad::eOk, db.saveAs(dir.wfile("h2.dxf").c_str(), false)) << text;
            AcDbDatabase back(false, true);
            EXPECT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("h2.dxf").c_str())) << text << back.lastError();
        }
    }
}

}  // namespace

namespace {

// Saves a line and a block insert and compares the extents after reading back. On the way it
// checks that a block refuses a reference to itself, the state the reader has to repair when a
// file contains it.
TEST(DxfSave, ExtentsFollowTheEntitiesAndSelfInsertingBlocksAreRefused) {
    TempDir dir;
    AcDbDatabase db(true, true);
    addToModel(&db, new AcDbLine(AcGePoint3d(1, 2, 0), AcGePoint3d(5, 7, 0)));
    // A block may not insert itself.
    AcDbObjectId loopId;
    // The record comes back open, with its id in loopId, so the reference below can point to the
    // block while it is still being filled.
    AcDbBlockTableRecord* loop = newBlockRecord(&db, L"LOOP", loopId);
    ASSERT_NE(nullptr, loop);
    auto* inner = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    loop->appendAcDbEntity(inner);
    inner->close();
    auto* self = new AcDbBlockReference(AcGePoint3d(0, 1, 0), loopId);
    EXPECT_EQ(Acad::eSelfReference, loop->appendAcDbEntity(self));
    // The refused reference never got an owner in the database, so it is deleted here. The
    // accepted line above was only closed.
    delete self;
    loop->close();
    // The block holds a line from (0, 0) to (1, 0), so this insert covers (3, 3) to (4, 3). That
    // lies inside the box of the first line, (1, 2) to (5, 7), which therefore decides the extents
    // expected below.
    addToModel(&db, new AcDbBlockReference(AcGePoint3d(3, 3, 0), loopId));
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("ext.dxf").c_str(), false));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("ext.dxf").c_str())) << back.lastError();
    expectPt(back.extmin(), 1, 2);
    EXPECT_NEAR(5, back.extmax().x, 1e-9);
    EXPECT_GE(back.extmax().y, 7.0);
}

}  // namespace
