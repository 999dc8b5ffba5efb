// Lines and texts read their groups straight from the file's tags. Whatever
// the groups (odd, out of order, broken), that reads what the result-buffer
// path reads: the same objects, repairs, notes and errors.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <random>
#include "dxffiler.h"
#include "test_support.h"

namespace fields_test {

// A drawing holding the entities' groups ("  0\nLINE\n…") in its model space;
// its tables hold layers 0 and Walls, linetypes Continuous and DASHED, text
// styles Standard and Notes; dictionary 60 is free to be an extension dictionary.
std::string drawing(const std::string& entities) {
    // The entities go in as raw text, so each has to begin with its own "  0" line and end with a
    // newline, or the ENDSEC after it is read as part of it. The handles are fixed because the
    // cases name them: 1F is model space, 10 and 16 are the two layers, and dictionary 60 names 40
    // as its owner, the handle the test entities use. $HANDSEED is FFFF, above every handle used
    // here.
    return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\nFFFF\n  0\nENDSEC\n"
           "  0\nSECTION\n  2\nTABLES\n"
           "  0\nTABLE\n  2\nLTYPE\n  5\n1\n 70\n2\n"
           "  0\nLTYPE\n  5\n14\n  2\nContinuous\n 70\n0\n  3\nSolid\n 72\n65\n 73\n0\n 40\n0.0\n"
           "  0\nLTYPE\n  5\n15\n  2\nDASHED\n 70\n0\n  3\nDashes\n 72\n65\n 73\n2\n 40\n0.75\n 49\n0.5\n 49\n-0.25\n  0\nENDTAB\n"
           "  0\nTABLE\n  2\nLAYER\n  5\n2\n 70\n2\n"
           "  0\nLAYER\n  5\n10\n  2\n0\n 70\n0\n 62\n7\n  6\nContinuous\n"
           "  0\nLAYER\n  5\n16\n  2\nWalls\n 70\n0\n 62\n1\n  6\nContinuous\n  0\nENDTAB\n"
           "  0\nTABLE\n  2\nSTYLE\n  5\n3\n 70\n2\n"
           "  0\nSTYLE\n  5\n11\n  2\nStandard\n 70\n0\n 40\n0.0\n 41\n1.0\n  3\ntxt\n"
           "  0\nSTYLE\n  5\n12\n  2\nNotes\n 70\n0\n 40\n0.0\n 41\n1.0\n  3\ntxt\n  0\nENDTAB\n"
           "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n4\n 70\n2\n"
           "  0\nBLOCK_RECORD\n  5\n1F\n  2\n*Model_Space\n"
           "  0\nBLOCK_RECORD\n  5\n1B\n  2\n*Paper_Space\n  0\nENDTAB\n"
           "  0\nENDSEC\n"
           "  0\nSECTION\n  2\nENTITIES\n" +
           entities +
           "  0\nENDSEC\n"
           "  0\nSECTION\n  2\nOBJECTS\n"
           "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n"
           "  0\nDICTIONARY\n  5\n60\n330\n40\n100\nAcDbDictionary\n"
           "  0\nENDSEC\n  0\nEOF\n";
}

// Hexadecimal output shows a finite double exactly, so two reads that differ in the last bit, or
// in the sign of a zero, give different text. A rounded decimal could print both alike.
std::string num(double v) {
    char b[40];
    snprintf(b, sizeof b, "%a", v);
    return b;
}
std::string pt(const AcGePoint3d& p) { return num(p.x) + "," + num(p.y) + "," + num(p.z); }
std::string vc(const AcGeVector3d& v) { return pt(AcGePoint3d(v.x, v.y, v.z)); }
std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 128 ? std::string(1, (char)c) : "\\u" + std::to_string((unsigned)c) + ";";
    return s;
}
// A null id gets a word of its own, so a missing owner cannot be mistaken for a handle.
std::string handleOf(AcDbObjectId id) { return id.isNull() ? "null" : narrow(id.handle().toString()); }
std::string nameOf(AcDbObjectId id) {
    AcDbSymbolTableRecord* r = nullptr;
    // An id that is null or does not open as a table record prints as its handle in angle
    // brackets, such as <null>. A reference that leads nowhere thus still shows up in the
    // comparison and cannot pass for a name.
    if (id.isNull() || acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) return "<" + handleOf(id) + ">";
    const ACHAR* n = nullptr;
    r->getName(n);
    // The name is copied before the record is closed, because n points to text that the record may
    // own.
    std::string s = narrow(n ? n : L"");
    r->close();
    return s;
}

// Every field a line or a text reads, exactly (reals in hexadecimal).
std::string fields(const AcDbEntity* e) {
    // The class name comes first, so an object read as another type differs from the start. Layer
    // and linetype are compared by name, owner by handle.
    std::string s = narrow(e->isA()->name()) + " owner " + handleOf(e->ownerId()) + " layer " + nameOf(e->layerId()) + " linetype " +
                    nameOf(e->linetypeId());
    AcCmColor c = e->color();
    // Method, index and RGB are all printed, since the index alone does not tell how a colour was
    // given.
    s += " colour " + std::to_string((int)c.colorMethod()) + "/" + std::to_string(c.colorIndex()) + "/" + std::to_string(c.rgb());
    s += " weight " + std::to_string((int)e->lineWeight()) + " ltscale " + num(e->linetypeScale()) + " visibility " +
         std::to_string((int)e->visibility());
    s += " xdict " + handleOf(e->extensionDictionary()) + " reactors";
    // Reactors are listed in the order stored, so a lost, doubled or reordered one changes the
    // text.
    for (AcDbObjectId r : e->persistentReactors()) s += " " + handleOf(r);
    // The cast gives null for an entity of another class, so a text skips this part and a line
    // skips the next one, and both keep the common fields above.
    if (const AcDbLine* l = AcDbLine::cast(e))
        s += " start " + pt(l->startPoint()) + " end " + pt(l->endPoint()) + " thickness " + num(l->thickness()) + " normal " + vc(l->normal());
    if (const AcDbText* t = AcDbText::cast(e)) {
        s += " position " + pt(t->position()) + " align " + pt(t->alignmentPoint()) + " text \"" + narrow(textOf(t)) + "\" style " +
             nameOf(t->textStyle());
        s += " height " + num(t->height()) + " rotation " + num(t->rotation()) + " width " + num(t->widthFactor()) + " oblique " +
             num(t->oblique()) + " thickness " + num(t->thickness()) + " normal " + vc(t->normal());
        // The two mirror flags print side by side as digits: "10" is mirrored in X and not in Y.
        s += " modes " + std::to_string((int)t->horizontalMode()) + "/" + std::to_string((int)t->verticalMode()) + " mirrored " +
             std::to_string(t->isMirroredInX()) + std::to_string(t->isMirroredInY());
    }
    return s;
}

// All that two reads are compared by, held as text so that a mismatch prints both sides. A read
// without a file leaves repairs and notes empty, and a failed read of a whole drawing leaves
// objects empty.
struct Outcome {
    Acad::ErrorStatus es = Acad::eOk;
    std::string error, repairs, notes, objects;
};
void expectSame(const Outcome& generic, const Outcome& direct) {
    // EXPECT rather than ASSERT lets one run show every part that differs, for example a changed
    // note together with the changed object.
    EXPECT_EQ(generic.es, direct.es);
    EXPECT_EQ(generic.error, direct.error);
    EXPECT_EQ(generic.repairs, direct.repairs);
    EXPECT_EQ(generic.notes, direct.notes);
    EXPECT_EQ(generic.objects, direct.objects);
}

// The entities' groups read in a whole drawing, straight from the tags or not.
Outcome readDrawing(const TempDir& dir, const std::string& entities, bool direct) {
    writeText(dir.file("in.dxf"), drawing(entities));
    // The switch outlives this call, so the earlier setting is kept and put back right after the
    // read. Otherwise the next read, possibly in another test, would silently take the wrong path.
    bool was = zkSetDxfDirectFields(direct);
    Outcome o;
    AcDbDatabase db(false, true);
    o.es = db.readDwgFile(dir.wfile("in.dxf").c_str());
    zkSetDxfDirectFields(was);
    // A null error or note becomes an empty string here, since building a std::wstring from a null
    // pointer is undefined.
    o.error = narrow(db.lastError() ? db.lastError() : L"");
    o.repairs = narrow(db.lastReadRepairs().summary());
    o.notes = narrow(db.readNotes() ? db.readNotes() : L"");
    // A database whose read failed is not walked, so objects stays empty. The parameterised test
    // relies on that when it asserts that the first read found something.
    if (o.es == Acad::eOk)
        for (AcDbObjectId id : modelIds(&db)) {
            AcDbEntity* e = nullptr;
            if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
            // The handle in front of the fields makes a changed handle or a changed order of
            // entities count as a difference.
            o.objects += handleOf(id) + ": " + fields(e) + "\n";
            e->close();
        }
    return o;
}

// One entity's groups (after its type) read with no file around them: a
// value that does not convert fails the object.
Outcome readAlone(const std::string& type, const std::string& groups, bool direct) {
    // No file supplies tables here, so the database is built with its default drawing, which gives
    // names such as layer 0 something to resolve to.
    AcDbDatabase db(true, true);
    // Every type but TEXT makes a line, so a case of a third type needs a branch here.
    AcDbEntity* e = type == "TEXT" ? (AcDbEntity*)new AcDbText : (AcDbEntity*)new AcDbLine;
    bool was = zkSetDxfDirectFields(direct);
    std::wstring err;
    Outcome o;
    o.es = zkDxfInFieldsOf(e, &db, groups.data(), groups.size(), err);
    zkSetDxfDirectFields(was);
    o.error = narrow(err);
    // The fields are taken even after an error: both paths must also leave a half-read object in
    // the same state, having stopped at the same group.
    o.objects = fields(e);
    // The entity was not added to the database, so it still belongs to this function. The database
    // is declared first and outlives it.
    delete e;
    return o;
}

struct Case {
    const char* name;
    const char* type;   // LINE or TEXT
    // Starts after the type's line and has to end with a newline, because the tests put the next
    // entity or section straight behind it.
    std::string groups;
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// messages instead of the raw struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Handle 40, owned by model space 1F, on layer Walls. Cases that want to disturb this part write
// their own instead.
const std::string kHead = "  5\n40\n330\n1F\n100\nAcDbEntity\n  8\nWalls\n";
const std::string kLine = "100\nAcDbLine\n 10\n1.5\n 20\n2.5\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n";
// Ends on the second AcDbText marker, so groups a case appends, such as the 73 in PlainText, fall
// into the second part of the text's data.
const std::string kText = "100\nAcDbText\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n  1\nNote\n  7\nNotes\n100\nAcDbText\n";

// No case states an expected result; the two paths are compared with each other. Each must still
// open as a drawing and leave at least one entity, as the first parameterised test asserts that.
// The codes above 65535 are chosen to collide when cut to 16 bits: 65544 is 65536 + 8 and would
// pass for a layer, 65636 is 65536 + 100 and would pass for a subclass marker, 65537 and 65543
// would pass for a text's groups 1 and 7.
std::vector<Case> cases() {
    return {
        {"PlainLine", "LINE", kHead + kLine},
        {"LineWithoutMarkers", "LINE", "  5\n40\n  8\nWalls\n 62\n3\n 10\n1.0\n 20\n2.0\n 30\n3.0\n 11\n4.0\n 21\n5.0\n 31\n6.0\n"},
        {"EveryCommonGroup", "LINE",
         "  5\n40\n330\n1F\n100\nAcDbEntity\n 67\n0\n  8\nWalls\n  6\nDASHED\n 62\n-5\n420\n16711935\n430\nred\n440\n33554431\n370\n35\n 48\n2.5\n 60\n1\n347\n10\n284\n1\n" + kLine},
        {"ReactorsAndDictionary", "LINE",
         "  5\n40\n102\n{ACAD_REACTORS\n330\n10\n330\n16\n102\n}\n102\n{ACAD_XDICTIONARY\n360\n60\n102\n}\n330\n1F\n100\nAcDbEntity\n  8\n0\n" + kLine},
        {"OpenBraceToTheEnd", "LINE", "  5\n40\n102\n{ACAD_REACTORS\n330\n10\n 10\n1.0\n"},
        {"OtherBracesAndStrayClose", "LINE", "  5\n40\n102\n}\n102\n{OTHER\n  1\nx\n330\n10\n102\n}\n330\n1F\n" + kLine},
        {"GroupsOutOfOrder", "LINE", "100\nAcDbEntity\n  5\n40\n 62\n2\n  8\nWalls\n100\nAcDbLine\n 11\n3.0\n 21\n4.0\n 10\n1.0\n 20\n2.0\n  8\n0\n"},
        {"UnknownGroupsBetween", "LINE",
         "  5\n40\n 90\n7\n330\n1F\n  1\nstray\n100\nAcDbEntity\n  8\nWalls\n 90\n3\n100\nAcDbLine\n 40\n2.0\n 10\n1.0\n 70\n1\n 20\n2.0\n340\n16\n 11\n3.0\n5005\nx\n"},
        {"PointWithoutItsOtherCoordinates", "LINE", kHead + "100\nAcDbLine\n 10\n1.0\n 11\n3.0\n 31\n9.0\n"},
        {"LoneYAndZ", "LINE", kHead + "100\nAcDbLine\n 20\n5.0\n 30\n6.0\n 10\n1.0\n 30\n3.0\n 20\n2.0\n"},
        {"RepeatedGroups", "LINE", kHead + "  8\n0\n 62\n1\n 62\n4\n100\nAcDbLine\n 10\n1.0\n 20\n2.0\n 10\n7.0\n 20\n8.0\n 39\n1.0\n 39\n2.0\n"},
        {"BlanksAroundNumbers", "LINE", kHead + "100\nAcDbLine\n 10\n  1.5 \n 20\n\t2.5\t\n 30\n +3 \n 11\n-0.0\n 21\n 4e2\n 31\n.5\n"},
        {"BadNumbers", "LINE", kHead + "100\nAcDbLine\n 10\n1.x\n 20\n2.0\n 30\n3.0\n 11\n5.0\n 21\nabc\n 31\n7.0\n 39\n\n210\n0.0\n220\nq\n230\n1.0\n"},
        {"NotFiniteAndOverflow", "LINE", kHead + "100\nAcDbLine\n 10\nnan\n 11\n1e999\n 21\ninf\n 39\n-inf\n 10\n2.0\n 20\n1e308\n 30\n+-1\n"},
        {"IntegersOutOfRange", "LINE",
         "  5\n40\n100\nAcDbEntity\n  8\nWalls\n 62\n99999\n 62\n1.5\n 62\n2.0\n420\n4294967296\n420\n-1\n370\n13\n370\nabc\n 60\n+1\n 48\n-2\n 48\nxyz\n 67\n1e9\n" + kLine},
        {"DroppedValueBeforeTheLinesGroups", "LINE", "  5\n40\n  8\nWalls\n 62\nbad\n 10\nbad\n 20\n1.0\n 30\n1.0\n 62\nx\n 11\n3.0\n 21\n4.0\n"},
        {"DanglingAndBadOwners", "LINE", "  5\n40\n330\nFFF0\n340\nFFF1\n330\nxyz\n 10\nnan\n 20\n1.0\n100\nAcDbEntity\n  8\n0\n" + kLine},
        {"DroppedOwnerBeforeAReference", "LINE", "  5\n40\n330\nxyz\n340\n16\n  8\nWalls\n 10\n1.0\n"},
        {"EmptyAndNullReferences", "LINE", "  5\n40\n330\n\n330\n0\n360\n\n" + kLine},
        {"HandlesInTheMiddle", "LINE", "  5\n40\n105\n41\n330\n1F\n  5\n42\n100\nAcDbEntity\n  5\n43\n  8\nWalls\n" + kLine},
        {"MissingEntityMarker", "LINE", "  5\n40\n330\n1F\n  8\nWalls\n 62\n5\n" + kLine},
        {"GroupsOfALaterSubclass", "LINE", kHead + kLine + "100\nAcDbExtra\n 10\n9.0\n 20\n9.0\n  8\n0\n 39\nbad\n"},
        {"EscapedMarkers", "LINE", "  5\n40\n100\nAcDb\\U+0045ntity\n  8\nWalls\n100\nAcDb\\U+004Cine\n 10\n1.0\n 20\n2.0\n"},
        {"XdataAfterTheFields", "LINE", kHead + kLine + "1001\nACAD\n1000\nnote\n1040\n2.5\n1010\n1.0\n1020\n2.0\n"},
        {"XdataRightAfterADroppedValue", "LINE", kHead + "100\nAcDbLine\n 10\n1.0\n 20\n2.0\n 39\nbad\n1001\nACAD\n1040\nbad\n"},
        {"CommentsInside", "LINE", "  5\n40\n999\nnote\n  8\nWalls\n999\n\n100\nAcDbLine\n 10\n1.0\n999\nmid-point\n 20\nbad\n 11\nbad\n"},
        {"ZeroAndOtherNormals", "LINE", kHead + kLine + "210\n0.0\n220\n0.0\n230\n0.0\n210\n0.0\n220\n3.0\n230\n4.0\n"},
        {"LayerNamesUnknownEmptyAndEscaped", "LINE", "  5\n40\n  8\nNew layer\n  8\n\n  6\nNONE\n  8\nW\\U+0061lls\n  6\nBYLAYER\n" + kLine},
        {"OtherKindsOfGroups", "LINE", kHead + "100\nAcDbLine\n160\n1.5\n160\n12\n310\nABC\n310\nzz\n310\n0A0B\n1004\n1\n 90\nbad\n 10\n1.0\n"},
        {"PointCutShortAtTheEnd", "LINE", kHead + "100\nAcDbLine\n 11\n3.0\n 21\n4.0\n 10\n1.0\n"},
        {"CodesBeyondSixteenBits", "LINE", "  5\n40\n 62\nbad\n65544\nWalls\n100\nAcDbLine\n 10\n1.0\n 20\n2.0\n65636\nAcDbLine\n 11\n3.0\n 21\n4.0\n"},
        {"TextCodesBeyondSixteenBits", "TEXT", kHead + "100\nAcDbText\n 10\n1.0\n 20\n2.0\n65537\nwrapped\n65543\nNotes\n"},
        {"PlainText", "TEXT", kHead + kText + " 73\n2\n"},
        {"EveryTextGroup", "TEXT",
         kHead + "100\nAcDbText\n 39\n0.5\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n3.5\n  1\nAll of it\n 50\n30.0\n 41\n0.75\n 51\n15.0\n  7\nNotes\n 71\n6\n 72\n2\n 11\n4.0\n 21\n5.0\n 31\n0.0\n210\n0.0\n220\n0.0\n230\n-1.0\n100\nAcDbText\n 73\n3\n"},
        {"TextOddValues", "TEXT",
         kHead + "100\nAcDbText\n 10\n1.0\n 20\n2.0\n 40\n-2.5\n 41\n0.0\n 72\n9\n  7\nMissing\n  1\nab\\U+0000cd\n 50\nx\n100\nAcDbText\n 73\n7\n 73\n-1\n"},
        {"TextWithoutMarkers", "TEXT", "  5\n40\n  8\nWalls\n 10\n1.0\n 20\n2.0\n 40\n2.0\n  1\n\\U+6807 label\n 73\n1\n 72\n1\n 11\n3.0\n 21\n2.0\n"},
        {"TextGroupsAfterTheSecondMarker", "TEXT", kHead + kText + " 10\n7.0\n 20\n8.0\n  1\nlater\n 11\nbad\n 72\n1\n100\nAcDbThird\n 73\n1\n"},
        {"TextDroppedValuesAndRepeats", "TEXT",
         kHead + "100\nAcDbText\n 40\nbad\n 40\n1.5\n  1\nfirst\n  1\nsecond\n 71\n70000\n 71\n4\n  7\n\n 10\nbad\n 20\n3.0\n 11\n1.0\n 21\nbad\n"},
    };
}

class DxfFields : public ::testing::TestWithParam<Case> {};

// Checks each case once with the entity alone and once with its groups doubled. The doubled
// drawing repeats the entity's handle too, and no success is asserted for it: both paths just have
// to end the same way.
TEST_P(DxfFields, ReadInADrawingAsThroughResultBuffers) {
    const Case& c = GetParam();
    TempDir dir;
    std::string entities = std::string("  0\n") + c.type + "\n" + c.groups;
    Outcome generic = readDrawing(dir, entities, false);
    // Without this and the next check, two reads that fail alike or find nothing would compare
    // equal and pass.
    ASSERT_EQ(Acad::eOk, generic.es) << generic.error;
    ASSERT_FALSE(generic.objects.empty());
    expectSame(generic, readDrawing(dir, entities, true));
    // Twice over, so that the file's caches of names and owners are met.
    expectSame(readDrawing(dir, entities + entities, false), readDrawing(dir, entities + entities, true));
}

TEST_P(DxfFields, ReadAloneAsThroughResultBuffers) {
    const Case& c = GetParam();
    // Nothing here asks for success. Many cases hold values that do not convert, and those must
    // fail with the same status, the same message and the same partly filled object on both paths.
    expectSame(readAlone(c.type, c.groups, false), readAlone(c.type, c.groups, true));
}

// The case's name becomes the end of the test's name, so it has to be unique in the list and made
// of letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Entities, DxfFields, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Drawings of other origins, hostile ones among them: read the same either way,
// down to the drawing saved again.
TEST(DxfFieldsFiles, OtherDrawingsReadAsThroughResultBuffers) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    // Without the variable this source adds nothing, and the same goes for a missing folder; the
    // test then runs on whatever the other source gives.
    if (const char* src = getenv("ZK_TEST_SOURCE_DIR"))
        for (const char* sub : {"/fuzz/inputs/dxf", "/fuzz/inputs/dxf_resave"})
            if (fs::is_directory(std::string(src) + sub))
                for (const auto& e : fs::directory_iterator(std::string(src) + sub)) files.push_back(e.path().string());
    std::vector<std::string> library;
    if (fs::is_directory("/usr/share/librecad/library"))
        for (const auto& e : fs::recursive_directory_iterator("/usr/share/librecad/library"))
            if (e.path().extension() == ".dxf") library.push_back(e.path().string());
    // Sorted before the sampling below, so that the same library gives the same sample on each
    // run.
    std::sort(library.begin(), library.end());
    // Takes every thirteenth drawing from the first on: of 40 files, those at 0, 13, 26 and 39.
    for (size_t i = 0; i < library.size(); i += 13) files.push_back(library[i]);
    TempDir dir;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        std::string saved[2];
        Outcome o[2];
        // The loop counter is also the array index: 0 holds the read through result buffers, 1 the
        // direct one.
        for (int direct = 0; direct < 2; ++direct) {
            bool was = zkSetDxfDirectFields(direct != 0);
            AcDbDatabase db(false, true);
            std::wstring wf(f.begin(), f.end());
            o[direct].es = db.readDwgFile(wf.c_str());
            // Put back before the save, so both drawings are written under the same setting and a
            // difference between them stems from the read.
            zkSetDxfDirectFields(was);
            o[direct].error = narrow(db.lastError() ? db.lastError() : L"");
            o[direct].repairs = narrow(db.lastReadRepairs().summary());
            o[direct].notes = narrow(db.readNotes() ? db.readNotes() : L"");
            // A failed read or save leaves the string empty. If that happens on one side alone,
            // the comparison below shows it.
            if (o[direct].es == Acad::eOk && db.saveAs(dir.wfile("saved.dxf").c_str(), false) == Acad::eOk)
                saved[direct] = readText(dir.file("saved.dxf"));
        }
        expectSame(o[0], o[1]);
        // Compared as a bool, since EXPECT_EQ would print two whole drawings on a mismatch.
        EXPECT_TRUE(saved[0] == saved[1]) << "the saved drawings differ";
    }
}

// Without a file around them, values that do not convert are errors naming
// the group and its line; reals and points read as the file gives them.
TEST(DxfFieldsAlone, BadValuesAreErrorsWithTheirLines) {
    // The error is compared as a whole, wording included, so changing a message in the reader
    // means changing it here.
    struct One {
        const char* groups;
        Acad::ErrorStatus es;
        const char* error;
    };
    const One all[] = {
        {"  5\n40\n  8\n0\n 10\n1.0\n 20\n2.0\n 11\n3.0\n 21\n4.0\n", Acad::eOk, ""},
        {"  5\n40\n  8\n0\n 10\n1.0\n 20\nx\n", Acad::eInvalidDxfCode, "Invalid number for group code 20 at line 8"},
        {"  5\n40\n 62\n1.5\n", Acad::eInvalidDxfCode, "Invalid value for group code 62 at line 4"},
        {"  5\n40\n330\nxyz\n", Acad::eInvalidDxfCode, "Invalid value for group code 330 at line 4"},
        {"  5\n40\n 10\nnan\n 20\n1.0\n", Acad::eInvalidDxfCode, "Invalid value for group code 10 at line 4"},
    };
    // Both paths are held to the written results here, which catches a mistake they share;
    // comparing one with the other would not.
    for (bool direct : {false, true})
        for (const One& o : all) {
            SCOPED_TRACE(std::string(o.groups) + (direct ? " direct" : " through result buffers"));
            Outcome r = readAlone("LINE", o.groups, direct);
            EXPECT_EQ(o.es, r.es);
            EXPECT_EQ(o.error, r.error);
        }
    // The end point has just its x given, so y and z must come out as 0.
    Outcome r = readAlone("LINE", "  5\n40\n 10\n1.0\n 20\n2.0\n 30\n3.0\n 11\n-4.0\n", true);
    EXPECT_NE(std::string::npos, r.objects.find("start " + pt(AcGePoint3d(1, 2, 3)) + " end " + pt(AcGePoint3d(-4, 0, 0)))) << r.objects;
}

// A group code too long for a result buffer's 16 bits passes for no other
// group, and a number with a second sign is no number: their values are
// dropped and counted in a drawing, errors alone.
TEST(DxfFieldsFiles, LongCodesAndDoubleSignsAreDropped) {
    TempDir dir;
    const std::string plain = "  0\nLINE\n" + kHead + "100\nAcDbLine\n 10\n1.0\n 20\n2.0\n";
    // The plain line with four bad groups added. Cut to 16 bits, 65544 would be 8 and put the line
    // on a layer DASHED, and 65546 would be 10 and move the start to x = 9. The other two bad
    // values have two signs each, in 62 and 39.
    const std::string odd = "  0\nLINE\n" + kHead + " 62\n+-3\n100\nAcDbLine\n65544\nDASHED\n 10\n1.0\n 20\n2.0\n65546\n9.0\n 39\n++1\n";
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "through result buffers");
        // Both drawings go through the same path, so the objects may differ solely through the
        // four added groups, which must leave no trace.
        Outcome want = readDrawing(dir, plain, direct), got = readDrawing(dir, odd, direct);
        ASSERT_EQ(Acad::eOk, got.es) << got.error;
        EXPECT_EQ(want.objects, got.objects);
        // One for each added group: 62, 65544, 65546 and 39. The loop below then wants each code
        // named in the notes as written in the file, not cut short.
        EXPECT_NE(std::string::npos, got.repairs.find("4 unreadable values")) << got.repairs;
        for (const char* code : {"65544", "62", "65546", "39"})
            EXPECT_NE(std::string::npos, got.notes.find(std::string("dropped the value of group ") + code + " in LINE")) << got.notes;
        Outcome alone = readAlone("LINE", "  5\n40\n65544\nx\n", direct);
        EXPECT_EQ(Acad::eInvalidDxfCode, alone.es);
        EXPECT_EQ("Invalid value for group code 65544 at line 4", alone.error);
        alone = readAlone("LINE", "  5\n40\n 62\n+-3\n", direct);
        EXPECT_EQ("Invalid value for group code 62 at line 4", alone.error);
    }
}

// Groups the subclass before does not know (proxy graphics, another
// program's own) may stand before a class's marker: the class still reads
// its groups after it, and a file without markers reads as before.
TEST(DxfFieldsFiles, UnknownGroupsBeforeAMarkerAreLeftOut) {
    TempDir dir;
    const std::string line = "100\nAcDbLine\n 10\n1.0\n 20\n2.0\n 11\n3.0\n 21\n4.0\n";
    const std::string text = "100\nAcDbText\n 10\n1.0\n 20\n2.0\n 40\n2.5\n  1\nNote\n100\nAcDbText\n 73\n2\n";
    struct One {
        const char* name;
        std::string plain, odd;
    };
    // In each entry odd is plain with foreign groups put in just before a subclass marker, so the
    // two must read as the same object.
    const One all[] = {
        {"ProxyGraphicsInTheEntityPart", "  0\nLINE\n" + kHead + line, "  0\nLINE\n" + kHead + " 92\n2\n310\nABCD\n" + line},
        {"OtherProgramsGroups", "  0\nLINE\n" + kHead + line, "  0\nLINE\n" + kHead + "1071\n5\n 90\n3\n  1\nx\n" + line},
        {"BeforeTheEntityMarker", "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\nWalls\n" + line,
         "  0\nLINE\n  5\n40\n330\n1F\n 90\n3\n100\nAcDbEntity\n  8\nWalls\n" + line},
        {"Text", "  0\nTEXT\n" + kHead + text, "  0\nTEXT\n" + kHead + " 92\n2\n310\nABCD\n" + text},
    };
    for (const One& o : all)
        for (bool direct : {false, true}) {
            SCOPED_TRACE(std::string(o.name) + (direct ? " direct" : " through result buffers"));
            Outcome want = readDrawing(dir, o.plain, direct), got = readDrawing(dir, o.odd, direct);
            ASSERT_EQ(Acad::eOk, got.es) << got.error;
            EXPECT_EQ(want.objects, got.objects);
            // Groups that are passed over are no damage, so they must not add to the repairs
            // either.
            EXPECT_EQ(want.repairs, got.repairs);
        }
    // Without markers the first group not common to entities is the line's own.
    Outcome r = readDrawing(dir, "  0\nLINE\n  5\n40\n  8\nWalls\n 10\n1.0\n 20\n2.0\n 11\n3.0\n 21\n4.0\n", true);
    EXPECT_NE(std::string::npos, r.objects.find("start " + pt(AcGePoint3d(1, 2, 0)) + " end " + pt(AcGePoint3d(3, 4, 0)))) << r.objects;
}

// Numbers read as the nearest double to the decimal written, whatever
// their form; what is no finite number is refused.
TEST(DxfFieldsAlone, NumbersReadAsTheNearestDouble) {
    AcDbDatabase db(true, true);
    // The x of a line's start as read, or nothing when the value was refused.
    auto read = [&](const std::string& value, double& x) {
        // A new line for each value, so no coordinate of an earlier read can show through. It is
        // not added to the database and ends with the call.
        AcDbLine l;
        std::wstring err;
        std::string groups = "  5\n40\n 10\n" + value + "\n";
        if (zkDxfInFieldsOf(&l, &db, groups.data(), groups.size(), err) != Acad::eOk) return false;
        // Written on success alone; after a refusal the caller's x keeps the value it had.
        x = l.startPoint().x;
        return true;
    };
    // Compares the bits, because == takes 0.0 and -0.0 for equal and the sign of a zero has to
    // survive the read.
    auto same = [](double a, double b) { return memcmp(&a, &b, sizeof a) == 0; };
    struct One {
        const char* text;
        bool reads;
        double value;
    };
    // Some entries sit on an edge. 9007199254740993 is 2^53 + 1, halfway between two doubles, and
    // goes to the even one, ...992. 4.9e-324 and 1.7976931348623157e308 are the smallest and the
    // largest positive double, while 1e400 overflows and is refused. Blanks and tabs around a
    // number are accepted, blanks inside it are not.
    const One table[] = {
        {"0", true, 0.0}, {"-0", true, -0.0}, {"-0.0", true, -0.0}, {"1.", true, 1.0}, {".5", true, 0.5}, {"-.25", true, -0.25},
        {"0.1", true, 0.1}, {"+1.5", true, 1.5}, {"+.5", true, 0.5}, {"+-1", false, 0}, {"++1", false, 0}, {"+ 1", false, 0}, {"+", false, 0}, {" \t2.5\t ", true, 2.5}, {"123456789012345", true, 123456789012345.0},
        {"1234567890.12345", true, 1234567890.12345}, {"9007199254740993", true, 9007199254740992.0},
        {"0.000000000000001", true, 1e-15}, {"0.0000000000000001", true, 1e-16}, {"00000000000000000001.5", true, 1.5},
        {"1e3", true, 1000.0}, {"-1.5E-3", true, -0.0015}, {"4.9e-324", true, 4.9e-324}, {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {".", false, 0}, {"-", false, 0}, {"", false, 0}, {"  ", false, 0}, {"1.2.3", false, 0}, {"1-", false, 0}, {"--1", false, 0},
        {"1 2", false, 0}, {"0x10", false, 0}, {"nan", false, 0}, {"-inf", false, 0}, {"1e400", false, 0}, {"1,5", false, 0},
    };
    for (const One& o : table) {
        double x = 0;
        bool reads = read(o.text, x);
        EXPECT_EQ(o.reads, reads) << "\"" << o.text << "\"";
        // The value is compared when both sides say the text reads; a wrong verdict has already
        // been reported by the line above.
        if (reads && o.reads) EXPECT_TRUE(same(o.value, x)) << "\"" << o.text << "\" read as " << num(x);
    }
    // Decimals of every length around the 15 and 16 digits a double holds,
    // with and without a point and a sign, against the C library.
    std::mt19937_64 random(20261215);
    // The seed is fixed and the generator's sequence is laid down by the standard, so a failing
    // number turns up again on the next run. Plain remainders keep it so across libraries, which
    // the standard's distributions would not promise.
    for (int i = 0; i < 4000; ++i) {
        int digits = 1 + (int)(random() % 18);
        std::string s = random() % 3 == 0 ? "-" : "";
        // The remainder runs from 0 to digits + 1, so point runs from -1 to digits. With three
        // digits that gives no point, .ddd, d.dd, dd.d or ddd. in turn.
        int point = (int)(random() % (digits + 2)) - 1;   // -1: none
        for (int d = 0; d < digits; ++d) {
            if (d == point) s += '.';
            s += (char)('0' + random() % 10);
        }
        // The loop ends before it reaches this position, so a point after the last digit is added
        // here.
        if (point == digits) s += '.';
        double x = 0;
        // Each string has at least one digit and at most one point, so all of them are valid
        // numbers and a refusal is an error.
        ASSERT_TRUE(read(s, x)) << s;
        EXPECT_TRUE(same(std::strtod(s.c_str(), nullptr), x)) << s << " read as " << num(x);
    }
}

}  // namespace fields_test
