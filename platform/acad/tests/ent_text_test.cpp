// Single-line texts: boxes measured through the text engine, alignment, transforms (mirrors included).
#include <cmath>
#include <memory>
#include "shx_fixture.h"
#include "test_support.h"

namespace {
// Checks single-line and multi-line texts by numbers that follow from a small test font whose
// capital L has known measures. The fixture writes that font and registers it as a style, and the
// tests then build texts from it, align, transform or explode them, and compare positions and
// boxes. Two sizes recur for "LL" at height 4: the box is 7 wide, while the advance, which
// alignment uses, is 8. The format code table needs no font, and the last test sends a long text
// through a DXF file and a Python reader.
void expectBox(const AcDbEntity& e, double x0, double y0, double x1, double y1) {
    AcDbExtents ext;
    // A failed assertion leaves only this helper; the calling test goes on with its next line.
    ASSERT_EQ(Acad::eOk, e.getGeomExtents(ext));
    EXPECT_NEAR(x0, ext.minPoint().x, kTol);
    EXPECT_NEAR(y0, ext.minPoint().y, kTol);
    EXPECT_NEAR(x1, ext.maxPoint().x, kTol);
    EXPECT_NEAR(y1, ext.maxPoint().y, kTol);
}
struct Fixture {
    // Members are destroyed in reverse order, so the database goes before the directory that holds
    // its font file.
    TempDir dir;
    AcDbDatabase db{true, true};
    AcDbObjectId style;
    Fixture() {
        std::string p = writeMeasureShx(dir);   // capitals 8 high; 'L' advances 8
        style = addStyle(&db, L"L_SHX", std::wstring(p.begin(), p.end()));
    }
};
}  // namespace

TEST(Text, ShxBoxFollowsPositionRotationAndObliqueness) {
    Fixture f;
    AcDbText t(AcGePoint3d(10, 10, 0), L"LL", f.style, 4, 0);
    double l, b, r, top, adv;
    ASSERT_EQ(Acad::eOk, t.getTextBox(l, b, r, top, adv));
    // At height 4 the font is scaled by 4 / 8 = 0.5. Two advances of 8 give 16 * 0.5 = 8, while
    // the box ends at 7 because the advance includes the gap after the last letter.
    EXPECT_NEAR(7, r, kTol);
    EXPECT_NEAR(4, top, kTol);
    EXPECT_NEAR(8, adv, kTol);
    expectBox(t, 10, 10, 17, 14);
    t.setRotation(kPi / 2);
    // A quarter turn about (10, 10) sends the 7 wide, 4 high box up and to the left: x from 10 - 4
    // to 10, y from 10 to 10 + 7.
    expectBox(t, 6, 10, 10, 17);
    t.setRotation(0);
    t.setWidthFactor(0.5);
    // The width factor scales only along the baseline: 7 * 0.5 = 3.5, and the height stays 4.
    expectBox(t, 10, 10, 13.5, 14);
    t.setWidthFactor(1);
    t.setOblique(kPi / 4);   // the top leans right by its height
    // The shear moves the upper right corner of the box by 4 * tan(45°) = 4, so the right edge
    // goes from 17 to 21 while the left edge stays at the lower left corner.
    expectBox(t, 10, 10, 21, 14);
}

TEST(Text, MissingFontFileGivesNoExtents) {
    AcDbDatabase db(true, true);
    AcDbObjectId s = addStyle(&db, L"GONE", L"/nonexistent/zk-missing-font.shx");
    AcDbText t(AcGePoint3d(), L"abc", s, 2, 0);
    AcDbExtents ext;
    EXPECT_EQ(Acad::eInvalidExtents, t.getGeomExtents(ext));
    // the alignment still works from a rough size
    t.setHorizontalMode(AcDb::kTextRight);
    // With no font to measure, each character counts as one text height: "abc" at height 2 is 6
    // wide, so right alignment at x 12 puts the position at 12 - 6 = 6.
    t.setAlignmentPoint(AcGePoint3d(12, 0, 0));
    EXPECT_EQ(Acad::eOk, t.adjustAlignment());
    EXPECT_NEAR(6, t.position().x, kTol);   // three cells of the height
}

TEST(Text, DrawingExtentsMeasureEachTextWithItsOwnHeightWidthStringAndFont) {
    // Two texts at the origin: the drawing's extents are the union of their own boxes, each measured
    // alone, however alike the two are (the extents update measures alike texts once).
    struct Text {
        const wchar_t* s;
        double height, width;
        bool shx;   // otherwise a style whose font file is missing: no box
    };
    struct Case {
        const char* what;
        Text a, b;
    };
    // Each pair differs in something that a shared measurement must keep apart. In the first, the
    // boxes are 7 by 4 and 14 by 8, so the union is 14 by 8. The texts without a font are longer,
    // and in the last case taller too, so the union would grow if they were given a box. Putting
    // such a text first checks that its failure does not stop the other from being measured.
    const Case cases[] = {
        {"same text, twice the height", {L"LL", 4, 1, true}, {L"LL", 8, 1, true}},
        {"same text, half the width", {L"LL", 4, 1, true}, {L"LL", 4, 0.5, true}},
        {"longer text", {L"L", 4, 1, true}, {L"LL L", 4, 1, true}},
        {"same text, its font missing", {L"LL", 4, 1, true}, {L"LL L", 4, 1, false}},
        {"the missing font first", {L"LL L", 9, 1, false}, {L"LL", 4, 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new database for each case keeps the texts of earlier cases out of the extents.
        Fixture f;
        AcDbObjectId gone = addStyle(&f.db, L"GONE", L"/nonexistent/zk-missing-font.shx");
        AcDbExtents expected;
        for (const Text& t : {c.a, c.b}) {
            auto* e = new AcDbText(AcGePoint3d(), t.s, t.shx ? f.style : gone, t.height, 0);
            e->setWidthFactor(t.width);
            AcDbExtents own;
            // The text is measured before it joins the drawing. One without a font reports an
            // error and adds nothing to the expected union.
            if (e->getGeomExtents(own) == Acad::eOk) expected.addExt(own);
            addToModel(&f.db, e);
        }
        // The stored extents are recomputed here; the comparisons below read what this call leaves
        // in the database.
        ASSERT_EQ(Acad::eOk, f.db.updateExt());
        EXPECT_NEAR(expected.minPoint().x, f.db.extmin().x, kTol);
        EXPECT_NEAR(expected.minPoint().y, f.db.extmin().y, kTol);
        EXPECT_NEAR(expected.maxPoint().x, f.db.extmax().x, kTol);
        EXPECT_NEAR(expected.maxPoint().y, f.db.extmax().y, kTol);
    }
}

TEST(Text, TrueTypeFacesAlwaysMeasure) {
    AcDbDatabase db(true, true);
    AcDbObjectId s = addStyle(&db, L"TT", L"", L"DejaVu Sans");
    AcDbText t(AcGePoint3d(1, 1, 0), L"Hello", s, 2.5, 0);
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, t.getGeomExtents(ext));
    // The limits are loose because the exact outlines belong to the font: the right edge must pass
    // 1 + 5 = 6, and the top must be within 0.3 of 3.5.
    EXPECT_GT(ext.maxPoint().x, 1 + 2.5 * 2);   // five letters are wider than two heights
    EXPECT_NEAR(1 + 2.5, ext.maxPoint().y, 0.3);  // capitals are the height
    AcDbText wide(AcGePoint3d(1, 1, 0), L"Hello", s, 2.5, 0);
    wide.setWidthFactor(2);
    AcDbExtents e2;
    ASSERT_EQ(Acad::eOk, wide.getGeomExtents(e2));
    // Subtracting the insertion x of 1 leaves the width measured from the insertion point, which
    // is the part the factor doubles.
    EXPECT_NEAR(2 * (ext.maxPoint().x - 1), e2.maxPoint().x - 1, 0.2);
}

struct AlignCase { const char* name; AcDb::TextHorzMode h; AcDb::TextVertMode v; double px, py; };
class TextAlign : public ::testing::TestWithParam<AlignCase> {};
TEST_P(TextAlign, AdjustAlignmentPlacesThePosition) {
    Fixture f;
    const AlignCase& c = GetParam();
    // The text starts at the origin, so the expected position can only come from the alignment
    // point and the measured size.
    AcDbText t(AcGePoint3d(), L"LL", f.style, 4, 0);
    t.setHorizontalMode(c.h);
    t.setVerticalMode(c.v);
    t.setAlignmentPoint(AcGePoint3d(20, 20, 0));
    ASSERT_EQ(Acad::eOk, t.adjustAlignment());
    EXPECT_NEAR(c.px, t.position().x, kTol);
    EXPECT_NEAR(c.py, t.position().y, kTol);
}
// The expected values use the advance of 8, not the box width of 7: centring at 20 gives 20 - 4 =
// 16 and right alignment 20 - 8 = 12. Vertically, top subtracts the full height (20 - 4 = 16) and
// the middle modes half of it (18). The case names become part of the test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, TextAlign, ::testing::Values(
    AlignCase{"center", AcDb::kTextCenter, AcDb::kTextBase, 16, 20},
    AlignCase{"right", AcDb::kTextRight, AcDb::kTextBase, 12, 20},
    AlignCase{"middle", AcDb::kTextMid, AcDb::kTextBase, 16, 18},
    AlignCase{"topRight", AcDb::kTextRight, AcDb::kTextTop, 12, 16},
    AlignCase{"midLeft", AcDb::kTextLeft, AcDb::kTextVertMid, 20, 18}),
    [](const ::testing::TestParamInfo<AlignCase>& i) { return std::string(i.param.name); });

// "LL" (4 high, 7 wide) at (10,0) under the transforms callers use; the box is checked by hand.
struct TextCase { const char* name; AcGeMatrix3d m; double px, py, rotDeg; bool backward, upsideDown; double x0, y0, x1, y1; };
class TextTransform : public ::testing::TestWithParam<TextCase> {};
TEST_P(TextTransform, StaysValidAndCoversTheTransformedBox) {
    Fixture f;
    const TextCase& c = GetParam();
    AcDbText t(AcGePoint3d(10, 0, 0), L"LL", f.style, 4, 0);
    ASSERT_EQ(Acad::eOk, t.transformBy(c.m));
    EXPECT_NEAR(c.px, t.position().x, kTol);
    EXPECT_NEAR(c.py, t.position().y, kTol);
    EXPECT_NEAR(c.rotDeg, t.rotation() * 180 / kPi, 1e-7);
    EXPECT_EQ(c.backward, t.isMirroredInX());
    EXPECT_EQ(c.upsideDown, t.isMirroredInY());
    // A mirror is kept in the two flags; the normal stays on +Z and the height positive, so
    // neither may be used to detect one.
    EXPECT_NEAR(1, t.normal().z, kTol);
    EXPECT_GT(t.height(), 0);
    expectBox(t, c.x0, c.y0, c.x1, c.y1);
}
// The box before each transform is x 10..17, y 0..4. The quarter turn maps (x, y) to (-y, x),
// giving x -4..0 and y 10..17. The mirror across the YZ plane gives x -17..-10 with the position
// still at the start of the text, now its right edge, so the text runs left from there. The other
// mirror hangs the box below the baseline, y -4..0.
INSTANTIATE_TEST_SUITE_P(Table, TextTransform, ::testing::Values(
    TextCase{"move", AcGeMatrix3d::translation(AcGeVector3d(1, 2, 0)), 11, 2, 0, false, false, 11, 2, 18, 6},
    TextCase{"rotate90", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis), 0, 10, 90, false, false, -4, 10, 0, 17},
    TextCase{"scaleHalf", AcGeMatrix3d::scaling(0.5), 5, 0, 0, false, false, 5, 0, 8.5, 2},
    TextCase{"mirrorYZ", AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis)), -10, 0, 0, true, false, -17, 0, -10, 4},
    TextCase{"mirrorXZ", AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis)), 10, 0, 0, false, true, 10, -4, 17, 0}),
    [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

TEST(Text, NonUniformScalingGoesIntoTheWidthFactor) {
    Fixture f;
    AcDbText t(AcGePoint3d(), L"LL", f.style, 4, 0);
    // Only x is doubled, so the height stays 4 and the stretch along the baseline becomes a width
    // factor of 2.
    ASSERT_EQ(Acad::eOk, t.transformBy(AcGeMatrix3d::scaling(AcGeScale3d(2, 1, 1))));
    EXPECT_NEAR(4, t.height(), kTol);
    EXPECT_NEAR(2, t.widthFactor(), kTol);
    AcDbVoidPtrArray parts;
    EXPECT_EQ(Acad::eNotApplicable, t.explode(parts));
}

struct StripCase { const wchar_t* in; const wchar_t* out; };
class MTextStrip : public ::testing::TestWithParam<StripCase> {};
TEST_P(MTextStrip, TextHasNoFormatCodes) {
    AcDbMText m;
    m.setContents(GetParam().in);
    EXPECT_EQ(std::wstring(GetParam().out), m.text().str());
}
// Codes with a value are dropped up to their semicolon, as in \C1; or \H2.5x;, while \L, \l, \O
// and \o end at their letter. Some codes leave text behind: \P becomes a carriage return and line
// feed, \~ a space, and the stack \S1^2; becomes 1/2, so a 1 before it reads 11/2. Escaped
// backslashes and braces lose only the escape, bare braces vanish, and a lone backslash at the end
// is dropped.
INSTANTIATE_TEST_SUITE_P(Table, MTextStrip, ::testing::Values(
    StripCase{L"plain", L"plain"},
    StripCase{L"one\\Ptwo", L"one\r\ntwo"},
    StripCase{L"{\\fSimSun|b0|i0;宋体}\\H2.5x;big", L"宋体big"},
    StripCase{L"\\C1;red \\Lunder\\l \\Oover\\o", L"red under over"},
    StripCase{L"1\\S1^2;\" pipe", L"11/2\" pipe"},
    StripCase{L"a\\\\b\\{c\\}", L"a\\b{c}"},
    StripCase{L"x\\~y\\A1;z", L"x yz"},
    StripCase{L"trailing\\", L"trailing"}));

TEST(MText, ExplodesIntoAlignedTextsPerLine) {
    Fixture f;
    AcDbMText m;
    m.setLocation(AcGePoint3d(0, 0, 0));
    m.setTextHeight(2);
    m.setTextStyle(f.style);
    m.setContents(L"LL\\P{\\C1;L}");
    // The line step is 5/3 of the text height, here 10/3, so two lines take one height plus one
    // step.
    EXPECT_NEAR(2 + 10.0 / 3, m.actualHeight(), kTol);
    AcDbVoidPtrArray parts;
    ASSERT_EQ(Acad::eOk, m.explode(parts));
    ASSERT_EQ(2, parts.length());
    auto* t0 = AcDbText::cast(static_cast<AcDbEntity*>(parts[0]));
    auto* t1 = AcDbText::cast(static_cast<AcDbEntity*>(parts[1]));
    ASSERT_TRUE(t0 && t1);
    EXPECT_STREQ(L"LL", t0->textStringConst());
    EXPECT_STREQ(L"L", t1->textStringConst());
    // The location is the top of the text, so the first baseline lies one text height below it and
    // the second one step further down.
    EXPECT_NEAR(-2, t0->position().y, kTol);
    EXPECT_NEAR(-2 - 10.0 / 3, t1->position().y, kTol);
    // The exploded texts are not in any database, so the test has to delete them itself.
    for (void* p : parts) delete static_cast<AcDbEntity*>(p);
    // bottom-centre in a 10 wide box: the last baseline on the location, lines centred at x 5
    m.setAttachment(AcDbMText::kBottomCenter);
    m.setWidth(10);
    // The array still holds the pointers just deleted; emptying it makes indexes 0 and 1 refer to
    // the new texts.
    parts.removeAll();
    ASSERT_EQ(Acad::eOk, m.explode(parts));
    t0 = static_cast<AcDbText*>(parts[0]);
    t1 = static_cast<AcDbText*>(parts[1]);
    EXPECT_NEAR(10.0 / 3, t0->position().y, kTol);
    EXPECT_NEAR(0, t1->position().y, kTol);
    EXPECT_NEAR(5 - 2, t0->position().x, kTol);   // "LL" is 4 wide at height 2
    EXPECT_EQ(AcDb::kTextCenter, t0->horizontalMode());
    for (void* p : parts) delete static_cast<AcDbEntity*>(p);
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, m.getGeomExtents(ext));
    EXPECT_NEAR(0, ext.minPoint().y, kTol);
    // The box runs from the last baseline at 0 to the top of the first line, the same 2 + 10/3 as
    // the actual height.
    EXPECT_NEAR(10.0 / 3 + 2, ext.maxPoint().y, kTol);
    // fragments: one per line, without codes
    std::vector<std::wstring> got;
    // The lambda captures nothing, so that it can serve as a plain callback; the result vector
    // travels through the void pointer. Returning 1 asks for the next fragment.
    m.explodeFragments([](AcDbMTextFragment* fr, void* p) {
        static_cast<std::vector<std::wstring>*>(p)->push_back(fr->text.str());
        return 1;
    }, &got);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(L"L", got[1]);
}

TEST(MText, TransformsKeepItReadable) {
    AcDbMText m;
    m.setLocation(AcGePoint3d(10, 0, 0));
    m.setTextHeight(2);
    m.setWidth(4);
    ASSERT_EQ(Acad::eOk, m.transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis))));
    EXPECT_NEAR(-10, m.location().x, kTol);
    // Unlike the single-line text, the mirrored text is checked through its location and rotation
    // alone: it moves to x -10 and keeps reading left to right.
    EXPECT_NEAR(0, m.rotation(), kTol);
    // The right-hand factor acts first: scaling takes (-10, 0) to (-20, 0), and the quarter turn
    // then takes that to (0, -20). Height and width double from 2 and 4.
    ASSERT_EQ(Acad::eOk, m.transformBy(AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(2)));
    EXPECT_NEAR(-20, m.location().y, kTol);
    EXPECT_NEAR(kPi / 2, m.rotation(), kTol);
    EXPECT_NEAR(4, m.textHeight(), kTol);
    EXPECT_NEAR(8, m.width(), kTol);
    EXPECT_TRUE(m.direction().isEqualTo(AcGeVector3d::kYAxis));
}

TEST(MTextDxf, LongContentsRoundTripAndEzdxfReadsThem) {
    TempDir dir;
    AcDbDatabase db(true, true);
    std::wstring longText;
    // Ten paragraphs of 5 characters and fifty of 6 make 350, more than the 250 that one DXF text
    // group of an MTEXT holds, so the contents must be split on saving and joined on reading.
    for (int i = 0; i < 60; ++i) longText += L"段落" + std::to_wstring(i) + L"\\P";
    auto* m = new AcDbMText;
    m->setDatabaseDefaults(&db);
    m->setLocation(AcGePoint3d(1, 2, 0));
    m->setContents(longText.c_str());
    m->setRotation(kPi / 6);
    m->setAttachment(AcDbMText::kMiddleCenter);
    addToModel(&db, m);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("m.dxf").c_str(), false));
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("m.dxf").c_str())) << back.lastError();
    auto ids = modelIds(&back);
    ASSERT_EQ(1u, ids.size());
    AcDbMText* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, ids[0], AcDb::kForRead));
    EXPECT_EQ(longText, std::wstring(r->contentsConst()));
    EXPECT_NEAR(kPi / 6, r->rotation(), 1e-12);
    EXPECT_EQ(AcDbMText::kMiddleCenter, r->attachment());
    r->close();
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("m.dxf") + "')\n"
                           "print('ERRORS', len(doc.audit().errors))\n"
                           "m = doc.modelspace().query('MTEXT').first\n"
                           "print('LEN', len(m.text), 'ROT', round(m.get_rotation(), 6))\n", out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // The script must see all 350 characters, with the \P codes still in place, and the rotation
    // of pi / 6 as 30 degrees.
    EXPECT_NE(std::string::npos, out.find("LEN " + std::to_string(longText.size()) + " ROT 30.0")) << out;
}
