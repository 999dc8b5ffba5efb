// Entities of other programs: the groups every entity has (layer, linetype,
// colour, lineweight, scale, visibility, space) are taken wherever they stand
// among the entity's groups, an ellipse given with its axes the other way
// round is mended, and a spline keeps the normal of its plane. ezdxf reads
// each original drawing as the test expects and reads the saved one the same.
#include <cmath>
#include <cwctype>
#include <map>
#include "dxffiler.h"
#include "test_support.h"

namespace common_groups_test {

// Layers 0 and Walls, linetypes Continuous and DASHED; R12 without handles or markers.
std::string drawing(const std::string& entities, bool r12) {
    // The R12 form has no handles, no subclass markers and no block records, and its solid
    // linetype is spelt CONTINUOUS. The entities go in as text right before ENDSEC, so each must
    // begin with its own "  0" line and end with a line break.
    if (r12)
        return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
               "  0\nSECTION\n  2\nTABLES\n"
               "  0\nTABLE\n  2\nLTYPE\n 70\n2\n"
               "  0\nLTYPE\n  2\nCONTINUOUS\n 70\n0\n  3\nSolid\n 72\n65\n 73\n0\n 40\n0.0\n"
               "  0\nLTYPE\n  2\nDASHED\n 70\n0\n  3\nDashes\n 72\n65\n 73\n2\n 40\n0.75\n 49\n0.5\n 49\n-0.25\n  0\nENDTAB\n"
               "  0\nTABLE\n  2\nLAYER\n 70\n2\n"
               "  0\nLAYER\n  2\n0\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n"
               "  0\nLAYER\n  2\nWalls\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n  0\nENDTAB\n"
               "  0\nENDSEC\n"
               "  0\nSECTION\n  2\nENTITIES\n" +
               entities + "  0\nENDSEC\n  0\nEOF\n";
    // The AC1015 form takes handles 1, 2, 4, 10, 14, 15, 16, 1B and 1F for its tables and records.
    // Entities given to it must keep clear of these, which is why the tests number theirs from 40.
    // An entity names its space by group 330: 1F is model space, 1B paper space. The seed FFFF
    // lies above the handles the tests use.
    return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\nFFFF\n  0\nENDSEC\n"
           "  0\nSECTION\n  2\nTABLES\n"
           "  0\nTABLE\n  2\nLTYPE\n  5\n1\n 70\n2\n"
           "  0\nLTYPE\n  5\n14\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n  2\nContinuous\n 70\n0\n  3\nSolid\n 72\n65\n 73\n0\n 40\n0.0\n"
           "  0\nLTYPE\n  5\n15\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n  2\nDASHED\n 70\n0\n  3\nDashes\n 72\n65\n 73\n2\n 40\n0.75\n"
           " 49\n0.5\n 74\n0\n 49\n-0.25\n 74\n0\n  0\nENDTAB\n"
           "  0\nTABLE\n  2\nLAYER\n  5\n2\n 70\n2\n"
           "  0\nLAYER\n  5\n10\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n 70\n0\n 62\n7\n  6\nContinuous\n"
           "  0\nLAYER\n  5\n16\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\nWalls\n 70\n0\n 62\n1\n  6\nContinuous\n  0\nENDTAB\n"
           "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n4\n 70\n2\n"
           "  0\nBLOCK_RECORD\n  5\n1F\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Model_Space\n"
           "  0\nBLOCK_RECORD\n  5\n1B\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n  2\n*Paper_Space\n  0\nENDTAB\n"
           "  0\nENDSEC\n"
           "  0\nSECTION\n  2\nENTITIES\n" +
           entities + "  0\nENDSEC\n  0\nEOF\n";
}

// Layer and linetype names are compared in lower case, as the R12 drawing spells CONTINUOUS and
// the other one Continuous. The cast keeps a char above 127 from reaching tolower as a negative
// value, which is undefined.
std::string lower(std::string s) {
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}
// Cuts each wide character to one char, so it holds only for the plain ASCII names and messages
// these tests use.
std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// An entity's common properties in one line, as the checker below prints them.
std::string propsOf(const AcDbEntity* e) {
    char b[200];
    AcCmColor c = e->color();
    // A true colour takes the place of the index, as in the Python checker. The mask leaves the 24
    // colour bits, so group 420 with 16744448 prints as rgb:16744448 even where a group 62 stands
    // beside it.
    std::string colour = c.isByColor() ? "rgb:" + std::to_string(c.rgb() & 0xFFFFFF) : "aci:" + std::to_string(c.colorIndex());
    AcDbDatabase* db = e->database();
    // The space is told from the owner and not from group 67. An entity in no drawing has no paper
    // space to compare with and prints 0.
    bool paper = db && e->ownerId() == db->paperSpaceId();
    // The format must stay the same as the checker's print, as both are compared with the same
    // expected text: %g gives 1 and 2.5 for the scale, and a lineweight that was never given shows
    // as -1.
    snprintf(b, sizeof b, "%s|%s|%s|%d|%g|%d|%d", lower(narrow(e->layer().str())).c_str(), lower(narrow(e->linetype().str())).c_str(),
             colour.c_str(), (int)e->lineWeight(), e->linetypeScale(), e->visibility() == AcDb::kInvisible ? 1 : 0, paper ? 1 : 0);
    return b;
}

// Every entity of model and paper space, in order, with its type.
std::vector<std::string> readProps(AcDbDatabase& db) {
    std::vector<std::string> out;
    // Model space comes first and paper space after it, the order in which the checker walks its
    // layouts. The expected lists are compared by position, so the order counts.
    for (AcDbObjectId space : {db.modelSpaceId(), db.paperSpaceId()}) {
        AcDbBlockTableRecord* r = nullptr;
        if (acdbOpenObject(r, space, AcDb::kForRead) != Acad::eOk) continue;
        AcDbBlockTableRecordIterator* it = nullptr;
        r->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbEntity* e = nullptr;
            // An entity that does not open is left out, while the loop still steps on. The list is
            // then shorter than expected and the comparison in the test shows it.
            if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
            out.push_back(propsOf(e));
            e->close();
        }
        // newIterator hands the iterator to the caller, so it is deleted here, while the record it
        // walks is still open.
        delete it;
        r->close();
    }
    return out;
}

// ezdxf's reading of each file: one line "<file>|<layer>|<linetype>|<colour>|<lineweight>|<ltscale>|<invisible>|<paper>" an entity.
const char* kEzdxfProps = R"PY(
import sys, ezdxf
for path in FILES:
    doc = ezdxf.readfile(path)
    for space in [doc.modelspace()] + [l for l in doc.layouts if not l.is_modelspace]:
        for e in space:
            tc = e.dxf.get("true_color")
            colour = "rgb:%d" % tc if tc is not None else "aci:%d" % abs(e.dxf.get("color", 256))
            print("%s|%s|%s|%s|%d|%g|%d|%d" % (path, e.dxf.get("layer", "0").lower(), e.dxf.get("linetype", "BYLAYER").lower(), colour,
                  e.dxf.get("lineweight", -1), e.dxf.get("ltscale", 1.0), e.dxf.get("invisible", 0),
                  0 if space.is_modelspace else 1))
)PY";

// The checker's lines "<file>|<rest>" for each file of FILES, by file.
std::map<std::string, std::vector<std::string>> ezdxfProps(const std::vector<std::string>& files, const char* checker = kEzdxfProps) {
    // The checker uses FILES as a ready global, so the list is written as Python source ahead of
    // it. The comma after the last name is allowed in Python.
    std::string list = "FILES = [";
    for (const std::string& f : files) list += "'" + f + "',";
    std::string out;
    // An ASSERT cannot stand here, as it returns without a value and this function gives back a
    // map. After a failure the output is parsed as far as it goes, and files without lines then
    // fail in the caller's comparison.
    EXPECT_EQ(0, runPython(list + "]\n" + checker, out)) << out;
    std::map<std::string, std::vector<std::string>> r;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // Only the first bar splits: "a.dxf|walls|dashed|aci:3|35|1|0|0" is filed under "a.dxf" as
        // "walls|dashed|aci:3|35|1|0|0". A line without a bar, such as a message printed by the
        // script's libraries, is passed over.
        size_t bar = line.find('|');
        if (bar != std::string::npos) r[line.substr(0, bar)].push_back(line.substr(bar + 1));
    }
    return r;
}

// One drawing and what must be read from it. The name becomes the file's name as well as the
// trace, so two cases may not share one.
struct Case {
    const char* name;
    bool r12;
    std::string entities;
    std::vector<std::string> want;   // as propsOf gives them, one an entity
    // Whether ezdxf reads the original so: it takes an application's groups
    // in braces inside the entity part for the entity's own.
    bool ezdxfOriginal = true;
};

// The coordinates of a line from (1,2,0) to (4,6,0), without layer or marker, so that a case can
// put the common groups before or after them.
const std::string kLineXY = " 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n4.0\n 21\n6.0\n 31\n0.0\n";
// What groups 8 Walls, 6 DASHED, 62 3 and 370 35 must come out as, wherever they stand: scale 1,
// visible and in model space, since groups 48, 60 and 67 are not given.
const std::string kWalls = "walls|dashed|aci:3|35|1|0|0";

// The cases move the same few groups about and expect the same properties, so a difference points
// at the place of the groups and not at their values. The R12 entities have no group 370 and
// expect the lineweight -1.
std::vector<Case> cases() {
    return {
        // dxflib's order: the common groups after the class's marker.
        {"AfterTheSubclassMarker", false,
         "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n100\nAcDbLine\n  8\nWalls\n  6\nDASHED\n 62\n3\n370\n35\n" + kLineXY +
             "  0\nCIRCLE\n  5\n41\n330\n1F\n100\nAcDbEntity\n100\nAcDbCircle\n  8\nWalls\n  6\nDASHED\n 62\n3\n370\n35\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 40\n2.0\n"
             "  0\nTEXT\n  5\n42\n330\n1F\n100\nAcDbEntity\n100\nAcDbText\n  8\nWalls\n  6\nDASHED\n 62\n3\n370\n35\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 40\n2.0\n"
             "  1\nNote\n100\nAcDbText\n"
             "  0\nPOINT\n  5\n43\n330\n1F\n100\nAcDbEntity\n100\nAcDbPoint\n 10\n1.0\n 20\n1.0\n 30\n0.0\n  8\nWalls\n  6\nDASHED\n 62\n3\n370\n35\n",
         {kWalls, kWalls, kWalls, kWalls}},
        // Before the entity's marker, right after the handle.
        {"BeforeTheEntityGroups", false,
         "  0\nLINE\n  5\n40\n  8\nWalls\n 62\n3\n370\n35\n  6\nDASHED\n100\nAcDbEntity\n100\nAcDbLine\n" + kLineXY +
             "  0\nLWPOLYLINE\n  5\n41\n  8\nWalls\n 62\n3\n370\n35\n  6\nDASHED\n100\nAcDbEntity\n100\nAcDbPolyline\n 90\n2\n 70\n0\n"
             " 10\n0.0\n 20\n0.0\n 10\n3.0\n 20\n4.0\n",
         {kWalls, kWalls}},
        // Files without markers may give them after the coordinates.
        {"R12AfterTheCoordinates", true,
         "  0\nLINE\n  8\n0\n" + kLineXY + " 62\n3\n  8\nWalls\n  6\nDASHED\n"
             "  0\nARC\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 40\n2.0\n 50\n0.0\n 51\n90.0\n  8\nWalls\n 62\n3\n  6\nDASHED\n"
             "  0\nTEXT\n 10\n1.0\n 20\n1.0\n 40\n2.0\n  1\nNote\n  6\nDASHED\n  8\nWalls\n 62\n3\n",
         {"walls|dashed|aci:3|-1|1|0|0", "walls|dashed|aci:3|-1|1|0|0", "walls|dashed|aci:3|-1|1|0|0"}},
        // Given twice, in the entity part and later: the last holds.
        {"ValueGivenTwice", false,
         "  0\nLINE\n  5\n40\n100\nAcDbEntity\n  8\n0\n  8\nWalls\n 62\n1\n  6\nCONTINUOUS\n370\n13\n100\nAcDbLine\n" + kLineXY +
             "  6\nDASHED\n 62\n3\n370\n35\n"
             "  0\nCIRCLE\n  5\n41\n  8\n0\n 62\n5\n100\nAcDbEntity\n  8\nWalls\n 62\n3\n  6\nDASHED\n370\n35\n100\nAcDbCircle\n"
             " 10\n1.0\n 20\n1.0\n 30\n0.0\n 40\n2.0\n",
         {kWalls, kWalls}},
        // True colour, scale, visibility and space standing late too.
        {"OtherCommonGroupsLate", false,
         "  0\nLINE\n  5\n40\n330\n1B\n100\nAcDbEntity\n100\nAcDbLine\n" + kLineXY +
             "  8\nWalls\n 62\n3\n420\n16744448\n 48\n2.5\n 60\n1\n 67\n1\n",
         {"walls|bylayer|rgb:16744448|-1|2.5|1|1"}},
        // An application's groups in braces are its own.
        {"ApplicationBracesLeftAlone", false,
         "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\nWalls\n 62\n3\n102\n{MYAPP\n  8\n0\n 62\n5\n102\n}\n100\nAcDbLine\n" + kLineXY,
         {"walls|bylayer|aci:3|-1|1|0|0"}, false},
    };
}

// Each drawing is read twice, once with direct fields off and once with them on, and saved after
// each read. The second save writes over the first, so ezdxf sees the one from the direct read.
// The files are gathered and checked in a single Python run at the end.
TEST(DxfCommonGroups, TakenWhereverTheyStandAsEzdxfTakesThem) {
    TempDir dir;
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> saved;
    const std::vector<Case> all = cases();
    for (size_t i = 0; i < all.size(); ++i) {
        const Case& c = all[i];
        std::string in = dir.file(std::string(c.name) + ".dxf"), out = dir.file(std::string(c.name) + "-saved.dxf");
        writeText(in, drawing(c.entities, c.r12));
        files.push_back(in);
        files.push_back(out);
        for (bool direct : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (direct ? " direct" : " through result buffers"));
            // The switch is global and the call returns its former value. It is put back right
            // after the read, before any ASSERT can leave the test, so a failure here does not
            // change how later tests read.
            bool was = zkSetDxfDirectFields(direct);
            AcDbDatabase db(false, true);
            std::wstring w(in.begin(), in.end());
            Acad::ErrorStatus es = db.readDwgFile(w.c_str());
            zkSetDxfDirectFields(was);
            ASSERT_EQ(Acad::eOk, es) << narrow(db.lastError() ? db.lastError() : L"");
            EXPECT_EQ(c.want, readProps(db));
            // Equal properties alone would not show that something else was dropped on the way, so
            // the read must also report nothing as unreadable.
            EXPECT_EQ(std::wstring::npos, db.lastReadRepairs().summary().find(L"unreadable")) << db.lastReadRepairs().summary();
            std::wstring wo(out.begin(), out.end());
            ASSERT_EQ(Acad::eOk, db.saveAs(wo.c_str(), false));
        }
    }
    // ezdxf takes the original as the test does, and the saved drawing the same.
    auto got = ezdxfProps(files);
    for (const Case& c : all) {
        // A file the checker printed nothing for is added to the map as an empty list by the
        // brackets, so it fails against the expected lines and is not skipped.
        if (c.ezdxfOriginal) EXPECT_EQ(c.want, got[dir.file(std::string(c.name) + ".dxf")]) << c.name << " (ezdxf, original)";
        EXPECT_EQ(c.want, got[dir.file(std::string(c.name) + "-saved.dxf")]) << c.name << " (ezdxf, saved)";
    }
}

// An ELLIPSE whose axis ratio is above 1 is mended: its minor axis becomes
// the major one and its parameters turn back a quarter, so the same curve
// is drawn; the mend is counted among the read's repairs.
TEST(DxfCommonGroups, EllipseWithRatioAboveOneHasItsAxesSwapped) {
    // The values of groups 40, 41 and 42. The centre (1,2,0) and the major axis (2,1,0) are the
    // same for all.
    struct One {
        const char* name;
        double ratio, start, end;
    };
    // AcrossZero runs from 5.5 to 1.0 through the zero parameter, so its end is below its start.
    // Whole must stay a full turn and not shrink to nothing. JustAbove is over 1 by a millionth
    // and must still be swapped, not let through as near enough.
    const One all[] = {
        {"Arc", 2.0, 0.3, 2.0}, {"Whole", 1.5, 0.0, 2 * kPi}, {"AcrossZero", 4.0, 5.5, 1.0}, {"JustAbove", 1.000001, 1.0, 4.0},
    };
    TempDir dir;
    std::string list, entities;
    int handle = 0x40;
    for (const One& o : all) {
        char b[600];
        // Seventeen digits bring a double back from text unchanged, so the tight tolerances below
        // measure the swap and not the rounding of the file.
        snprintf(b, sizeof b,
                 "  0\nELLIPSE\n  5\n%X\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbEllipse\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n2.0\n 21\n1.0\n"
                 " 31\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n 40\n%.17g\n 41\n%.17g\n 42\n%.17g\n",
                 handle++, o.ratio, o.start, o.end);
        entities += b;
    }
    writeText(dir.file("in.dxf"), drawing(entities, false));
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("in.dxf").c_str())) << narrow(db.lastError() ? db.lastError() : L"");
    // The count is all four, so JustAbove is known to have been mended too.
    EXPECT_NE(std::wstring::npos, db.lastReadRepairs().summary().find(L"4 ellipses with their axes swapped")) << db.lastReadRepairs().summary();
    std::vector<AcDbObjectId> ids = modelIds(&db);
    // The loop below pairs the ellipses with their cases by position, which needs one for each and
    // the order of the file.
    ASSERT_EQ(std::size(all), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const One& o = all[i];
        SCOPED_TRACE(o.name);
        AcDbEllipse* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[i], AcDb::kForRead));
        EXPECT_LE(e->radiusRatio(), 1.0);
        // With the axes exchanged the ratio is turned over: 4.0 must come back as 0.25, and 2.0 as
        // 0.5.
        EXPECT_NEAR(1 / o.ratio, e->radiusRatio(), 1e-12);
        // The curve as filed: centre + major cos t + ratio (normal x major) sin t.
        AcGeVector3d major(2, 1, 0), minor = AcGeVector3d(-1, 2, 0) * o.ratio;
        double s = 0, en = 0;
        e->getStartParam(s);
        e->getEndParam(en);
        // An end at or below the start means the arc passes zero, so a turn is added: for
        // AcrossZero 1.0 - 5.5 = -4.5, and with 2 pi the span is about 1.783. Whole has a span of
        // 2 pi already and is left alone.
        double span = o.end - o.start;
        if (span <= 0) span += 2 * kPi;
        // Only the length of the range is compared. Its start lies elsewhere after the swap, since
        // the parameters now count from the other axis.
        EXPECT_NEAR(span, en - s, 1e-9);
        // The swap moves the parameters by a constant, so equal fractions of both ranges must be
        // the same point. For Arc the minor vector is (-2,4,0), the span 1.7, and k = 8 gives t =
        // 2.0, the filed end. Going through the points in order also catches a curve that came
        // back running the other way.
        for (int k = 0; k <= 8; ++k) {
            double t = o.start + span * k / 8;
            AcGePoint3d want = AcGePoint3d(1, 2, 0) + major * std::cos(t) + minor * std::sin(t), got;
            ASSERT_EQ(Acad::eOk, e->getPointAtParam(s + (en - s) * k / 8, got));
            EXPECT_LT(want.distanceTo(got), 1e-9) << k;
        }
        e->close();
    }
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("saved.dxf").c_str(), false));
    // ezdxf draws the saved ellipses where it draws the originals.
    std::string out;
    // The script takes nine points on each pair of ellipses by ezdxf's own reckoning, so the check
    // does not rest on the library that did the swap. A failed assert in it ends Python with an
    // error, which the ASSERT_EQ sees.
    ASSERT_EQ(0, runPython("import ezdxf, math\n"
                           "a = list(ezdxf.readfile('" + dir.file("in.dxf") + "').modelspace())\n"
                           "b = list(ezdxf.readfile('" + dir.file("saved.dxf") + "').modelspace())\n"
                           "assert len(a) == len(b), (len(a), len(b))\n"
                           "def pts(e):\n"
                           "    s, t = e.dxf.start_param, e.dxf.end_param\n"
                           "    span = t - s\n"
                           "    if span <= 1e-12: span += 2 * math.pi\n"
                           "    return list(e.vertices([s + span * k / 8 for k in range(9)]))\n"
                           "for x, y in zip(a, b):\n"
                           "    assert y.dxf.ratio <= 1, y.dxf.ratio\n"
                           "    for p, q in zip(pts(x), pts(y)):\n"
                           "        assert p.isclose(q, abs_tol=1e-9), (p, q)\n"
                           "print('same', len(a))\n",
                           out))
        << out;
    // Two empty drawings would pass the script's loop without a single comparison, so the count it
    // prints is checked as well.
    EXPECT_NE(std::string::npos, out.find("same 4")) << out;
}

// A planar spline keeps the normal it was filed with: the control points
// lie in a plane both ways up, and their winding does not tell which.
TEST(DxfCommonGroups, SplineKeepsItsNormal) {
    // Clockwise and anticlockwise control polygons in the XY plane, and one in the plane x = 2.
    const std::string cw = " 10\n0.0\n 20\n0.0\n 30\n0.0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 10\n3.0\n 20\n2.0\n 30\n0.0\n 10\n4.0\n 20\n0.0\n 30\n0.0\n";
    // The same four points as the clockwise polygon, in reverse order: one curve and one plane,
    // with only the winding changed.
    const std::string ccw = " 10\n4.0\n 20\n0.0\n 30\n0.0\n 10\n3.0\n 20\n2.0\n 30\n0.0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n";
    const std::string side = " 10\n2.0\n 20\n0.0\n 30\n0.0\n 10\n2.0\n 20\n1.0\n 30\n2.0\n 10\n2.0\n 20\n3.0\n 30\n2.0\n 10\n2.0\n 20\n4.0\n 30\n0.0\n";
    // The normal's text starts with the value of group 210 and carries groups 220 and 230 on its
    // further lines. A null one leaves all three groups out of the file.
    struct One {
        const char* name;
        const char* normal;   // the 210 group's value, or none
        std::string points;
        const char* want;
    };
    // Each direction is given with both windings, so a normal worked out from the points would
    // fail two of the first four. The last case is the exception: (1,0,0) lies in the plane of the
    // points, so the normal their clockwise winding gives, (0,0,-1), is expected instead. Without
    // any normal the expected one is (0,0,1), whatever the winding.
    const One all[] = {
        {"ClockwiseUp", "0.0\n220\n0.0\n230\n1.0", cw, "(0,0,1)"},
        {"AnticlockwiseUp", "0.0\n220\n0.0\n230\n1.0", ccw, "(0,0,1)"},
        {"ClockwiseDown", "0.0\n220\n0.0\n230\n-1.0", cw, "(0,0,-1)"},
        {"AnticlockwiseDown", "0.0\n220\n0.0\n230\n-1.0", ccw, "(0,0,-1)"},
        {"NoNormal", nullptr, cw, "(0,0,1)"},
        {"SidePlane", "-1.0\n220\n0.0\n230\n0.0", side, "(-1,0,0)"},
        // A normal that does not fit the points gives way to their plane's.
        {"WrongPlane", "1.0\n220\n0.0\n230\n0.0", cw, "(0,0,-1)"},
    };
    TempDir dir;
    std::string entities;
    int handle = 0x40;
    for (const One& o : all) {
        char b[300];
        snprintf(b, sizeof b, "  0\nSPLINE\n  5\n%X\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbSpline\n", handle++);
        entities += b;
        if (o.normal) entities += "210\n" + std::string(o.normal) + "\n";
        // A planar cubic with 8 knots, 4 control points and no fit points. The counts must agree:
        // 4 points + degree 3 + 1 = 8 knots. Changing the number of points means changing groups
        // 72, 73 and the list of knots along with it.
        entities += " 70\n8\n 71\n3\n 72\n8\n 73\n4\n 74\n0\n 40\n0.0\n 40\n0.0\n 40\n0.0\n 40\n0.0\n 40\n1.0\n 40\n1.0\n 40\n1.0\n 40\n1.0\n" + o.points;
    }
    writeText(dir.file("in.dxf"), drawing(entities, false));
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("in.dxf").c_str())) << narrow(db.lastError() ? db.lastError() : L"");
    // A copy mirrored in x and moved keeps it too: the mirror leaves z as it is.
    std::vector<AcDbObjectId> ids = modelIds(&db);
    ASSERT_EQ(std::size(all), ids.size());
    AcDbEntity* down = nullptr;
    // The third spline is ClockwiseDown, filed with the normal (0,0,-1). Reordering the cases
    // above would change which one is copied.
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(down, ids[2], AcDb::kForRead));
    AcGeMatrix3d m;
    m.setToMirroring(AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0)));
    AcDbEntity* copy = nullptr;
    // The right-hand matrix acts first: the points are mirrored in the plane x = 0 and then moved
    // by (5,1,0), so x = 1 goes to 4. The mirror turns the clockwise polygon anticlockwise, and a
    // normal taken from the winding would now point up, while the kept one still points down.
    ASSERT_EQ(Acad::eOk, down->getTransformedCopy(AcGeMatrix3d::translation(AcGeVector3d(5, 1, 0)) * m, copy));
    down->close();
    addToModel(&db, copy);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("saved.dxf").c_str(), false));
    std::string out;
    // Adding 0.0 turns a negative zero into a plain one; otherwise %g could print "-0" and the
    // text comparison would fail on an equal normal.
    ASSERT_EQ(0, runPython("import ezdxf\n"
                           "for e in ezdxf.readfile('" + dir.file("saved.dxf") + "').modelspace():\n"
                           "    n = e.dxf.extrusion\n"
                           "    print('(%g,%g,%g)' % (n.x + 0.0, n.y + 0.0, n.z + 0.0))\n",
                           out))
        << out;
    std::string want;
    for (const One& o : all) want += std::string(o.want) + "\n";
    // The copy was added to model space last, so its line follows those of the cases.
    EXPECT_EQ(want + "(0,0,-1)\n", out);
}

}  // namespace common_groups_test

namespace common_groups_test {

// An MTEXT keeps the line spacing style it was filed with (1 at least, 2
// exactly, what other programs write besides), and the groups of the
// columns embedded after it are not taken for the text's own.
TEST(DxfCommonGroups, MTextKeepsItsLineSpacingStyleAndLeavesItsColumnsAlone) {
    // Builds one MTEXT whose group 73 holds the given style. The text after it is appended
    // straight behind group 44, where embedded columns stand in a file.
    auto mtext = [](int handle, const char* style, const std::string& after) {
        char b[400];
        snprintf(b, sizeof b,
                 "  0\nMTEXT\n  5\n%X\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n 41\n30.0\n"
                 " 71\n1\n 72\n1\n  1\nTwo\\Plines\n 73\n%s\n 44\n1.5\n",
                 handle, style);
        return b + after;
    };
    // The groups reuse the codes 10, 11, 40, 41, 44 and 73 with other values. Were they taken for
    // the text's own, the fourth MTEXT would stand at (1,0,0) with the direction (99,99,0), height
    // 7, width 8, spacing 3 and style 2, and each of these is checked below.
    const std::string columns = "101\nEmbedded Object\n 70\n1\n 10\n1.0\n 20\n0.0\n 30\n0.0\n 11\n99.0\n 21\n99.0\n 31\n0.0\n 40\n7.0\n 41\n8.0\n"
                                " 44\n3.0\n 73\n2\n 46\n0.0\n";
    TempDir dir;
    writeText(dir.file("in.dxf"), drawing(mtext(0x40, "2", "") + mtext(0x41, "1", "") + mtext(0x42, "0", "") + mtext(0x43, "1", columns), false));
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("in.dxf").c_str())) << narrow(db.lastError() ? db.lastError() : L"");
    std::vector<AcDbObjectId> ids = modelIds(&db);
    ASSERT_EQ(4u, ids.size());
    // The third text is filed with 0, neither of the two named styles, and must keep it and not be
    // turned into 1.
    const int styles[] = {2, 1, 0, 1};
    for (size_t i = 0; i < ids.size(); ++i) {
        AcDbMText* t = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(t, ids[i], AcDb::kForRead));
        EXPECT_EQ(styles[i], (int)t->lineSpacingStyle()) << i;
        EXPECT_TRUE(t->location().isEqualTo(AcGePoint3d(1, 2, 0))) << i;
        // None of the texts gives a direction of its own, so the x axis is expected. The fourth
        // would show the 11, 21 and 31 of its columns here.
        EXPECT_TRUE(t->direction().isEqualTo(AcGeVector3d(1, 0, 0))) << i;
        // Exact comparison is meant: 2.5, 30 and 1.5 have exact binary values, so nothing is lost
        // between text and double.
        EXPECT_EQ(2.5, t->textHeight()) << i;
        EXPECT_EQ(30.0, t->width()) << i;
        EXPECT_EQ(1.5, t->lineSpacingFactor()) << i;
        t->close();
    }
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("saved.dxf").c_str(), false));
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\n"
                           "for e in ezdxf.readfile('" + dir.file("saved.dxf") + "').modelspace():\n"
                           "    print(e.dxf.line_spacing_style, e.dxf.insert, e.dxf.char_height, e.dxf.width, e.dxf.line_spacing_factor)\n",
                           out))
        << out;
    // The fourth line must equal the second, as the two texts differ only in the columns that
    // follow the fourth.
    EXPECT_EQ("2 (1.0, 2.0, 0.0) 2.5 30.0 1.5\n1 (1.0, 2.0, 0.0) 2.5 30.0 1.5\n0 (1.0, 2.0, 0.0) 2.5 30.0 1.5\n1 (1.0, 2.0, 0.0) 2.5 30.0 1.5\n", out);
}

// A block reference scaled by 0 would have no inverse: the factor is read
// as 1 and the read counts it among its repairs.
TEST(DxfCommonGroups, ZeroScaleOfABlockReferenceIsReadAsOneAndCounted) {
    // The reference needs a block of its name to point at, and drawing() has no BLOCKS section.
    // The block is empty, since only the scale of the reference is looked at.
    const std::string block = "  0\nSECTION\n  2\nBLOCKS\n"
                              "  0\nBLOCK\n  5\n21\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\nTICK\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                              "  3\nTICK\n  1\n\n  0\nENDBLK\n  5\n23\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n  0\nENDSEC\n";
    // The scale groups as filed, the factors they must be read as, and whether the read has to
    // report a repair.
    struct One {
        const char* scales;
        double x, y, z;
        bool counted;
    };
    // Only the zero factor is replaced, so 2, 3, 0 becomes 2, 3, 1. Two zeros in one reference
    // count as one repaired reference, and its group 43, not given, is 1. A negative factor
    // mirrors but can be inverted, so it stays and is not counted.
    const One all[] = {
        {" 41\n2.0\n 42\n3.0\n 43\n0.0\n", 2, 3, 1, true},
        {" 41\n0.0\n 42\n0.0\n", 1, 1, 1, true},
        {" 41\n2.0\n 42\n-1.0\n", 2, -1, 1, false},
    };
    // Each case gets a drawing of its own, so the summary speaks of that one reference and its
    // count is 1 or absent.
    for (const One& o : all) {
        SCOPED_TRACE(o.scales);
        TempDir dir;
        std::string text = drawing("  0\nINSERT\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nTICK\n 10\n1.0\n 20\n1.0\n 30\n0.0\n" +
                                       std::string(o.scales),
                                   false);
        // The section goes right before ENTITIES. The text searched for must match drawing() to
        // the letter, as insert throws when find returns npos.
        text.insert(text.find("  0\nSECTION\n  2\nENTITIES\n"), block);
        writeText(dir.file("in.dxf"), text);
        AcDbDatabase db(false, true);
        ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("in.dxf").c_str())) << narrow(db.lastError() ? db.lastError() : L"");
        std::wstring summary = db.lastReadRepairs().summary();
        // Compared as a yes or no, so a repair reported for the negative factor fails just as a
        // missing report for a zero does.
        EXPECT_EQ(o.counted, summary.find(L"1 block reference's zero scale read as 1") != std::wstring::npos) << narrow(summary);
        std::vector<AcDbObjectId> ids = modelIds(&db);
        ASSERT_EQ(1u, ids.size());
        AcDbBlockReference* r = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(r, ids[0], AcDb::kForRead));
        AcGeScale3d s = r->scaleFactors();
        EXPECT_EQ(o.x, s.sx);
        EXPECT_EQ(o.y, s.sy);
        EXPECT_EQ(o.z, s.sz);
        r->close();
    }
}

}  // namespace common_groups_test

namespace common_groups_test {

// Materials Steel (51) and Glass (52) in ACAD_MATERIAL; plot style names
// Normal (F, the default) and Thin (53) in ACAD_PLOTSTYLENAME, a dictionary
// with a default as drawings keep it.
const std::string kNamedObjects =
    "  0\nSECTION\n  2\nOBJECTS\n"
    "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n  3\nACAD_MATERIAL\n350\n50\n  3\nACAD_PLOTSTYLENAME\n350\nE\n"
    "  0\nDICTIONARY\n  5\n50\n330\nC\n100\nAcDbDictionary\n281\n1\n  3\nSteel\n350\n51\n  3\nGlass\n350\n52\n"
    "  0\nMATERIAL\n  5\n51\n330\n50\n100\nAcDbMaterial\n  1\nSteel\n"
    "  0\nMATERIAL\n  5\n52\n330\n50\n100\nAcDbMaterial\n  1\nGlass\n"
    "  0\nACDBDICTIONARYWDFLT\n  5\nE\n330\nC\n100\nAcDbDictionary\n281\n1\n  3\nNormal\n350\nF\n  3\nThin\n350\n53\n"
    "100\nAcDbDictionaryWithDefault\n340\nF\n"
    "  0\nACDBPLACEHOLDER\n  5\nF\n330\nE\n"
    "  0\nACDBPLACEHOLDER\n  5\n53\n330\nE\n"
    "  0\nENDSEC\n";

// Puts the OBJECTS section between the end of ENTITIES and EOF. It uses the AC1015 form, as the
// dictionaries are joined to their entries by handle. Handles C, E, F and 50 to 53 are then taken,
// so the entities may run from 40 to 4F.
std::string withNamedObjects(const std::string& entities) {
    std::string text = drawing(entities, false);
    text.insert(text.rfind("  0\nEOF\n"), kNamedObjects);
    return text;
}

// "<material>|<transparency>|<plot style name>", as the checker below prints them.
std::string seldomOf(const AcDbEntity* e) {
    AcCmTransparency t = e->transparency();
    // Alpha is the low byte of group 440, and the byte at the top tells the kind: 33554560 is 2 *
    // 16777216 + 128 and prints alpha:128, while 16777216 alone prints byblock.
    std::string tr = t.isByAlpha() ? "alpha:" + std::to_string(t.alpha()) : t.isByBlock() ? "byblock" : "bylayer";
    // An empty name is printed as "nothing", the word the checker uses for a handle it cannot
    // find, so that such an entity is not taken for one by layer.
    std::string m = lower(narrow(e->material().str())), p = lower(narrow(e->plotStyleName().str()));
    return (m.empty() ? "nothing" : m) + "|" + tr + "|" + (p.empty() ? "nothing" : p);
}

// This side starts from the raw handles: it looks for the one an entity holds among the entries of
// the named dictionary and prints the entry's key. An entity without the group is by layer. The
// filed handle 0 is a string that is not empty, so it prints "nothing".
const char* kEzdxfSeldom = R"PY(
import ezdxf
def named(doc, dictionary, handle):
    if not handle:
        return "bylayer"
    d = doc.rootdict.get(dictionary)
    for key, value in (d.items() if d is not None else []):
        if value.dxf.handle == handle:
            return key.lower()
    return "nothing"
for path in FILES:
    doc = ezdxf.readfile(path)
    for e in doc.modelspace():
        t = e.dxf.get("transparency")
        tr = "bylayer" if t is None or t >> 24 == 0 else "byblock" if t >> 24 == 1 else "alpha:%d" % (t & 255)
        print("%s|%s|%s|%s" % (path, named(doc, "ACAD_MATERIAL", e.dxf.get("material_handle")), tr,
              named(doc, "ACAD_PLOTSTYLENAME", e.dxf.get("plotstyle_handle"))))
)PY";

// Transparency (440), material (347) and plot style name (390) are kept on
// the entity wherever the groups stand, written back where ezdxf looks for
// them and read by ezdxf as the original has them; a handle that names no
// object is dropped and counted.
TEST(DxfCommonGroups, TransparencyMaterialAndPlotStyleAreKept) {
    // Here dangling is the number of references the read must drop and count. The last field says
    // whether ezdxf sees the original the same way.
    struct One {
        const char* name;
        std::string entities;
        std::vector<std::string> want;
        int dangling;
        bool ezdxfOriginal;
    };
    const std::string line = "100\nAcDbLine\n" + kLineXY;
    // NamingNothing expects 3: the handles 99, 98 and 97 lead to no object, while the 0 is not
    // counted. Its original is not compared with ezdxf, which still sees those handles and prints
    // "nothing" where the read gives bylayer. The saved drawing has to agree, as the handles are
    // gone from it.
    const One all[] = {
        {"InTheEntityPart",
         "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n347\n51\n440\n33554560\n390\n53\n" + line +
             "  0\nLINE\n  5\n41\n330\n1F\n100\nAcDbEntity\n  8\n0\n440\n16777216\n347\n52\n" + line +
             "  0\nLINE\n  5\n42\n330\n1F\n100\nAcDbEntity\n  8\n0\n440\n33554432\n" + line +
             "  0\nLINE\n  5\n43\n330\n1F\n100\nAcDbEntity\n  8\n0\n440\n33554687\n390\nF\n" + line,
         {"steel|alpha:128|thin", "glass|byblock|bylayer", "bylayer|alpha:0|bylayer", "bylayer|alpha:255|normal"}, 0, true},
        {"AfterTheCoordinates",
         "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n" + line + "440\n33554442\n347\n51\n390\n53\n"
             "  0\nCIRCLE\n  5\n41\n330\n1F\n100\nAcDbEntity\n100\nAcDbCircle\n  8\n0\n347\n52\n440\n33554532\n"
             " 10\n1.0\n 20\n1.0\n 30\n0.0\n 40\n2.0\n",
         {"steel|alpha:10|thin", "glass|alpha:100|bylayer"}, 0, true},
        {"BeforeTheEntityMarker",
         "  0\nLINE\n  5\n40\n330\n1F\n440\n33554442\n347\n52\n390\n53\n100\nAcDbEntity\n  8\n0\n" + line,
         {"glass|alpha:10|thin"}, 0, true},
        // The last of two holds.
        {"GivenTwice",
         "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n440\n33554442\n347\n52\n" + line + "440\n33554452\n347\n51\n",
         {"steel|alpha:20|bylayer"}, 0, true},
        // Handles that lead nowhere: dropped, not kept dangling; a null one is no reference.
        {"NamingNothing",
         "  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n347\n99\n390\n98\n440\n33554442\n" + line +
             "  0\nLINE\n  5\n41\n330\n1F\n100\nAcDbEntity\n  8\n0\n" + line + "347\n97\n"
             "  0\nLINE\n  5\n42\n330\n1F\n100\nAcDbEntity\n  8\n0\n347\n0\n" + line,
         {"bylayer|alpha:10|bylayer", "bylayer|bylayer|bylayer", "bylayer|bylayer|bylayer"}, 3, false},
        // An entity of a kind kept as read keeps them too.
        {"KeptAsRead",
         "  0\nRAY\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n347\n51\n440\n33554442\n390\n53\n100\nAcDbRay\n"
             " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n",
         {"steel|alpha:10|thin"}, 0, true},
    };
    TempDir dir;
    std::vector<std::string> files;
    for (const One& o : all) {
        std::string in = dir.file(std::string(o.name) + ".dxf"), out = dir.file(std::string(o.name) + "-saved.dxf");
        writeText(in, withNamedObjects(o.entities));
        files.push_back(in);
        files.push_back(out);
        for (bool direct : {false, true}) {
            SCOPED_TRACE(std::string(o.name) + (direct ? " direct" : " through result buffers"));
            bool was = zkSetDxfDirectFields(direct);
            AcDbDatabase db(false, true);
            // The temporary wide string lives until the end of the whole statement, so its pointer
            // holds for the length of the call.
            Acad::ErrorStatus es = db.readDwgFile(std::wstring(in.begin(), in.end()).c_str());
            zkSetDxfDirectFields(was);
            ASSERT_EQ(Acad::eOk, es) << narrow(db.lastError() ? db.lastError() : L"");
            std::vector<std::string> got;
            for (AcDbObjectId id : modelIds(&db)) {
                AcDbEntity* e = nullptr;
                ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, id, AcDb::kForRead));
                got.push_back(seldomOf(e));
                e->close();
            }
            EXPECT_EQ(o.want, got);
            // Equal properties would not tell a dropped handle from one that was never filed; the
            // count does. It must also be 0 for the cases whose handles are good.
            EXPECT_EQ(o.dangling, db.lastReadRepairs().count(L"reference to no object")) << narrow(db.lastReadRepairs().summary());
            ASSERT_EQ(Acad::eOk, db.saveAs(std::wstring(out.begin(), out.end()).c_str(), false));
        }
    }
    auto got = ezdxfProps(files, kEzdxfSeldom);
    for (const One& o : all) {
        if (o.ezdxfOriginal) EXPECT_EQ(o.want, got[dir.file(std::string(o.name) + ".dxf")]) << o.name << " (ezdxf, original)";
        EXPECT_EQ(o.want, got[dir.file(std::string(o.name) + "-saved.dxf")]) << o.name << " (ezdxf, saved)";
    }
    // Where ezdxf writes them: material after the linetype, transparency and plot style after the rest.
    const std::string saved = readText(dir.file("InTheEntityPart-saved.dxf"));
    size_t at = saved.find("\nLINE\n");
    // Must hold before the next line, as substr throws when it is given npos as its start.
    ASSERT_NE(std::string::npos, at);
    const std::string first = saved.substr(at, saved.find("AcDbLine", at) - at);
    // The material follows the layer directly because this line has no linetype of its own to
    // write between them. It also shows that the material keeps its handle 51 through the save.
    EXPECT_NE(std::string::npos, first.find("\n  8\n0\n347\n51\n")) << first;
    // The closing 100 is the marker of AcDbLine, so both groups are known to stand last in the
    // entity part.
    EXPECT_NE(std::string::npos, first.find("\n440\n33554560\n390\n53\n100\n")) << first;
}

// The three go with every copy of the entity: clone, a copy in the same
// drawing, undo; into another drawing the transparency goes along and the
// material and plot style, objects the copy does not take, are dropped,
// so the other drawing names nothing it does not hold.
TEST(DxfCommonGroups, TransparencyMaterialAndPlotStyleGoWithCopies) {
    TempDir dir;
    writeText(dir.file("in.dxf"), withNamedObjects("  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\nWalls\n347\n51\n440\n33554560\n390\n53\n100\nAcDbLine\n" +
                                                   kLineXY));
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("in.dxf").c_str())) << narrow(db.lastError() ? db.lastError() : L"");
    std::vector<AcDbObjectId> ids = modelIds(&db);
    ASSERT_EQ(1u, ids.size());
    // Gives a text in place of a failed open, since an ASSERT cannot return from a function with a
    // value; the comparison then fails and names the reason. It closes the entity again, so it can
    // be opened for writing later.
    auto props = [](AcDbObjectId id) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return std::string("unopened");
        std::string s = seldomOf(e);
        e->close();
        return s;
    };
    const std::string all = "steel|alpha:128|thin";
    ASSERT_EQ(all, props(ids[0]));

    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, ids[0], AcDb::kForRead));
    // The clone is never added to a drawing, so the test owns it and the pointer deletes it. Its
    // material and plot style must still give their names.
    std::unique_ptr<AcDbEntity> copy(AcDbEntity::cast(e->clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(all, seldomOf(copy.get()));
    AcDbLine other;
    other.setPropertiesFrom(e);
    EXPECT_EQ(all, seldomOf(&other));
    e->close();

    AcDbObjectIdArray one;
    one.append(ids[0]);
    AcDbIdMapping map;
    AcDbObjectId ms = db.modelSpaceId();
    ASSERT_EQ(Acad::eOk, db.deepCloneObjects(one, ms, map));
    // The ids are fetched anew, as the list from before does not hold the copy. The copy is
    // expected second, after the line it was made from.
    ids = modelIds(&db);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(all, props(ids[1]));

    // Undone with the transaction they were changed in.
    AcTransactionManager* tm = db.transactionManager();
    tm->startTransaction();
    AcDbObject* o = nullptr;
    // An object got through the transaction is closed by it, so there is no close() here. The line
    // below may open the copy again only after the abort.
    ASSERT_EQ(Acad::eOk, tm->getObject(o, ids[1], AcDb::kForWrite));
    auto* w = AcDbEntity::cast(o);
    EXPECT_EQ(Acad::eOk, w->setTransparency(AcCmTransparency()));
    EXPECT_EQ(Acad::eOk, w->setMaterial(L"Glass"));
    EXPECT_EQ(Acad::eOk, w->setPlotStyleName(L"ByLayer"));
    // Checked before the abort; if the setters had changed nothing, the comparison after it would
    // pass without any undo.
    EXPECT_EQ("glass|bylayer|bylayer", seldomOf(w));
    ASSERT_EQ(Acad::eOk, tm->abortTransaction());
    EXPECT_EQ(all, props(ids[1]));

    AcDbDatabase* out = nullptr;
    ASSERT_EQ(Acad::eOk, db.wblock(out, one, AcGePoint3d(0, 0, 0)));
    // The caller owns the drawing wblock makes, and the pointer deletes it even when a later
    // ASSERT leaves the test.
    std::unique_ptr<AcDbDatabase> keep(out);
    std::vector<AcDbObjectId> outIds = modelIds(out);
    ASSERT_EQ(1u, outIds.size());
    EXPECT_EQ("bylayer|alpha:128|bylayer", props(outIds[0]));
    ASSERT_EQ(Acad::eOk, out->saveAs(dir.wfile("wblock.dxf").c_str(), false));
    std::string said;
    ASSERT_EQ(0, runPython("import ezdxf\n"
                           "doc = ezdxf.readfile('" + dir.file("wblock.dxf") + "')\n"
                           "e = doc.modelspace()[0]\n"
                           "print(e.dxf.get('transparency'), e.dxf.get('material_handle'), e.dxf.get('plotstyle_handle'))\n",
                           said))
        << said;
    // None means that the groups are absent from the file altogether, not written with a null
    // handle.
    EXPECT_EQ("33554560 None None\n", said);
}

// What the setters take: entries of the drawing's dictionaries by id or
// name, "ByLayer", and nothing else.
TEST(DxfCommonGroups, MaterialAndPlotStyleSettersTakeOnlyTheirEntries) {
    TempDir dir;
    writeText(dir.file("in.dxf"), withNamedObjects("  0\nLINE\n  5\n40\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n" + kLineXY));
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("in.dxf").c_str())) << narrow(db.lastError() ? db.lastError() : L"");
    std::vector<AcDbObjectId> ids = modelIds(&db);
    ASSERT_EQ(1u, ids.size());
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, ids[0], AcDb::kForWrite));
    EXPECT_EQ("bylayer|bylayer|bylayer", seldomOf(e));
    // The entry is called Steel, so this also shows that names are found whatever their case.
    EXPECT_EQ(Acad::eOk, e->setMaterial(L"steel"));
    AcDbObjectId steel = e->materialId();
    EXPECT_FALSE(steel.isNull());
    // This call and the four refused ones after it must leave the entity as it was, which is seen
    // further down, where the material is still steel.
    EXPECT_EQ(Acad::eKeyNotFound, e->setMaterial(L"Wood"));
    // An id that leads to an object is not enough: a layer is no material, and in the next line a
    // material is no plot style.
    EXPECT_EQ(Acad::eWrongObjectType, e->setMaterial(e->layerId()));
    EXPECT_EQ(Acad::eWrongObjectType, e->setPlotStyleName(AcDb::kPlotStyleNameById, steel));
    EXPECT_EQ(Acad::eNullObjectId, e->setPlotStyleName(AcDb::kPlotStyleNameById, AcDbObjectId()));
    EXPECT_EQ(Acad::eOk, e->setPlotStyleName(L"Normal"));
    AcDbObjectId ps;
    EXPECT_EQ(AcDb::kPlotStyleNameById, e->getPlotStyleNameId(ps));
    EXPECT_EQ(ps, e->plotStyleNameId());
    AcCmTransparency bad;
    bad.setMethod(AcCmTransparency::kErrorValue);
    EXPECT_EQ(Acad::eInvalidInput, e->setTransparency(bad));
    EXPECT_EQ(Acad::eOk, e->setTransparency(AcCmTransparency(0.5)));
    // An opacity of 0.5 reads back as alpha 128. The line also shows that the refused transparency
    // and the refused ids left no trace.
    EXPECT_EQ("steel|alpha:128|normal", seldomOf(e));
    // An object of another drawing is not this one's.
    AcDbDatabase other(false, true);
    // The same file is read, so the handles are the same in both drawings. The refusal must
    // therefore come from the drawing the id belongs to and not from a handle that is missing.
    ASSERT_EQ(Acad::eOk, other.readDwgFile(dir.wfile("in.dxf").c_str()));
    AcDbEntity* o = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(o, modelIds(&other)[0], AcDb::kForWrite));
    EXPECT_EQ(Acad::eWrongDatabase, o->setMaterial(steel));
    o->close();
    EXPECT_EQ(Acad::eOk, e->setMaterial(L"ByLayer"));
    EXPECT_EQ(Acad::eOk, e->setPlotStyleName(AcDb::kPlotStyleNameByLayer));
    EXPECT_EQ(Acad::eOk, e->setTransparency(AcCmTransparency()));
    EXPECT_EQ("bylayer|bylayer|bylayer", seldomOf(e));
    e->close();
}

}  // namespace common_groups_test
