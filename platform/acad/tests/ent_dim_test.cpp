// Linear dimensions: measurement, oblique extension lines, transforms, extents, explode into pieces, DXF through ezdxf.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include "test_support.h"

namespace {
typedef AcGePoint3d P;

// Owns whatever an explode hands back. The destructor deletes through all, while lines, arrows and
// texts hold the same pointers sorted by class, so nothing may be deleted through those three or
// used after this object is gone. Pass it by reference, because a copy would delete the entities a
// second time.
struct Pieces {
    std::vector<AcDbLine*> lines;
    std::vector<AcDbSolid*> arrows;
    std::vector<AcDbText*> texts;
    AcDbVoidPtrArray all;
    ~Pieces() { for (int i = 0; i < all.length(); ++i) delete static_cast<AcDbEntity*>(all[i]); }
};
// Sorts the pieces by class in the order explode returned them, so an index such as lines[2]
// depends on that order. The ASSERT leaves this helper but not the calling test, which is why
// callers check the vector sizes before they index.
void explodeInto(const AcDbDimension& d, Pieces& out) {
    ASSERT_EQ(Acad::eOk, d.explode(out.all));
    for (int i = 0; i < out.all.length(); ++i) {
        // A piece of another class is reported as a failure but stays in all, so it is still
        // deleted.
        AcDbEntity* e = static_cast<AcDbEntity*>(out.all[i]);
        if (auto* l = AcDbLine::cast(e)) out.lines.push_back(l);
        else if (auto* s = AcDbSolid::cast(e)) out.arrows.push_back(s);
        else if (auto* t = AcDbText::cast(e)) out.texts.push_back(t);
        else ADD_FAILURE() << "unexpected piece";
    }
}
}  // namespace

TEST(Dimensions, RotatedMeasuresAlongItsDirection) {
    struct Case { double rot; P a, b, dl; double expect; };
    // The expected value is the length of b - a projected on the direction rot. At 45 degrees (2,
    // 2) gives 2 * 0.7071 + 2 * 0.7071 = 2.828, the root of 8. In the last case (0, 6) has no part
    // along x, so the result is 0. The dimension line point dl has no influence.
    const Case cases[] = {
        {0, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0), 10},
        {kPi / 2, P(0, 0, 0), P(10, 3, 0), P(-4, 0, 0), 3},     // the y distance only
        {0, P(0, 0, 0), P(10, 3, 0), P(0, 8, 0), 10},
        {kPi / 4, P(0, 0, 0), P(2, 2, 0), P(0, 5, 0), std::sqrt(8.0)},
        {0, P(4, 1, 0), P(4, 7, 0), P(0, 9, 0), 0},
    };
    for (const Case& c : cases) {
        AcDbRotatedDimension d(c.rot, c.a, c.b, c.dl);
        // Starts at a value no case expects, so the case that measures 0 cannot pass on an output
        // that was left unwritten.
        double m = -1;
        ASSERT_EQ(Acad::eOk, d.measurement(m));
        EXPECT_NEAR(c.expect, m, kTol) << c.rot;
    }
    // An aligned dimension takes its direction from its two points: (3, 4) has length 5. The
    // dimension line point (-4, 3) lies at a right angle to that direction.
    AcDbAlignedDimension al(P(0, 0, 0), P(3, 4, 0), P(-4, 3, 0));
    double m = 0;
    al.measurement(m);
    EXPECT_NEAR(5, m, kTol);
}

TEST(Dimensions, ExplodeGivesLinesArrowsAndText) {
    AcDbRotatedDimension d(0, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0));
    Pieces p;
    explodeInto(d, p);
    ASSERT_EQ(3u, p.lines.size());
    ASSERT_EQ(2u, p.arrows.size());
    ASSERT_EQ(1u, p.texts.size());
    // default style values: gap 0.0625 off the object, 0.18 past the dimension line
    EXPECT_TRUE(p.lines[0]->startPoint().isEqualTo(P(0, 0.0625, 0)));
    // The dimension line lies at y = 5 and the extension line runs 0.18 past it, which gives 5.18.
    EXPECT_TRUE(p.lines[0]->endPoint().isEqualTo(P(0, 5.18, 0)));
    EXPECT_TRUE(p.lines[1]->endPoint().isEqualTo(P(10, 5.18, 0)));
    EXPECT_TRUE(p.lines[2]->startPoint().isEqualTo(P(0, 5, 0)));
    EXPECT_TRUE(p.lines[2]->endPoint().isEqualTo(P(10, 5, 0)));
    // arrows point outwards: tip on the line end, base inside
    AcGePoint3d tip, b1, b2;
    // Corner 0 of the solid is the tip; corners 1 and 2 are the two ends of its base.
    p.arrows[0]->getPointAt(0, tip);
    p.arrows[0]->getPointAt(1, b1);
    p.arrows[0]->getPointAt(2, b2);
    EXPECT_TRUE(tip.isEqualTo(P(0, 5, 0)));
    // With the tip at x = 0, the base lies 0.18 further in, towards the middle of the dimension
    // line.
    EXPECT_NEAR(0.18, b1.x, kTol);
    // The base is 0.06 wide, a third of the arrow's length. The absolute value leaves open which
    // base corner is the upper one.
    EXPECT_NEAR(0.06, std::fabs(b1.y - b2.y), kTol);
    p.arrows[1]->getPointAt(0, tip);
    EXPECT_TRUE(tip.isEqualTo(P(10, 5, 0)));
    EXPECT_EQ(L"10.0000", textOf(p.texts[0]));
    EXPECT_NEAR(0, p.texts[0]->rotation(), kTol);
    // The text is placed through its alignment point: halfway between x = 0 and x = 10, and 0.18
    // above the dimension line.
    EXPECT_TRUE(p.texts[0]->alignmentPoint().isEqualTo(P(5, 5 + 0.09 + 0.09, 0)));
}

TEST(Dimensions, OverrideTextAndStyleDecimals) {
    AcDbDatabase db(true, true);
    AcDbDimStyleTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getDimStyleTable(t, AcDb::kForWrite));
    auto* rec = new AcDbDimStyleTableRecord();
    rec->setName(L"Two");
    rec->setDimdec(2);
    rec->setDimdsep(',');
    AcDbObjectId sid;
    // The table hands back the id through which the dimensions below find this style. Record and
    // table are both closed before that, since an object still open for write cannot be opened for
    // reading.
    ASSERT_EQ(Acad::eOk, t->add(sid, rec));
    rec->close();
    t->close();
    struct Case { const wchar_t* over; const wchar_t* shown; };
    // An empty override shows the measure, <> is replaced by the measure wherever it stands, and a
    // text without <> hides the measure. With two decimals and a comma, 12.345 becomes 12,35.
    const Case cases[] = {{L"", L"12,35"}, {L"<> mm", L"12,35 mm"}, {L"R <>", L"R 12,35"}, {L"fixed", L"fixed"}};
    for (const Case& c : cases) {
        // The dimension is never added to the database; the style id alone is enough for it to
        // format with the record's decimals and separator.
        AcDbRotatedDimension d(0, P(0, 0, 0), P(12.345, 0, 0), P(0, 2, 0), c.over, sid);
        EXPECT_EQ(std::wstring(c.shown), d.formattedText()) << c.over;
    }
}

TEST(Dimensions, TransformsKeepMeasureAndReadableText) {
    // rotation by 90 degrees: measures the same, along y now
    AcDbRotatedDimension d(0, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0));
    // A quarter turn takes (x, y) to (-y, x), so the second point (10, 0) goes to (0, 10). The
    // stored rotation has to turn along, or the measure along x would drop to 0.
    ASSERT_EQ(Acad::eOk, d.transformBy(AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis)));
    double m = 0;
    d.measurement(m);
    EXPECT_NEAR(10, m, kTol);
    EXPECT_NEAR(kPi / 2, d.rotation(), kTol);
    // The dimension line point (0, 5) turns to (-5, 0).
    EXPECT_TRUE(d.dimLinePoint().isEqualTo(P(-5, 0, 0)));
    // uniform scale and translation
    ASSERT_EQ(Acad::eOk, d.transformBy(AcGeMatrix3d::scaling(2.0, P(0, 0, 0))));
    // Scaling about the origin moves the second point from (0, 10) to (0, 20), and the measure
    // doubles with it.
    d.measurement(m);
    EXPECT_NEAR(20, m, kTol);
    ASSERT_EQ(Acad::eOk, d.transformBy(AcGeMatrix3d::translation(AcGeVector3d(1, 1, 0))));
    // The point carries all three transforms by now: (10, 0) turned to (0, 10), doubled to (0,
    // 20), then shifted by (1, 1) to (1, 21).
    EXPECT_TRUE(d.xLine2Point().isEqualTo(P(1, 21, 0)));
    AcGeMatrix3d skew;
    // Starts from a unit matrix; the next line then stretches x alone by 3. One length factor can
    // no longer describe the result, so transformBy has to refuse it.
    skew.setToScaling(1.0);
    skew(0, 0) = 3;
    EXPECT_EQ(Acad::eCannotScaleNonUniformly, d.transformBy(skew));

    // mirrored across the y axis: the text still reads left to right and stays above the line
    AcDbRotatedDimension mr(0, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0));
    // The plane passes through the origin with its normal along x, so x changes sign and y stays.
    // The dimension then spans -10 to 0 at y = 5.
    ASSERT_EQ(Acad::eOk, mr.transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis))));
    mr.measurement(m);
    EXPECT_NEAR(10, m, kTol);
    Pieces p;
    explodeInto(mr, p);
    ASSERT_EQ(1u, p.texts.size());
    // The direction now points to the left, which would give a text angle of 180 degrees if it
    // were taken over as it is. Zero shows that the text was turned upright.
    EXPECT_NEAR(0, p.texts[0]->rotation(), kTol);
    EXPECT_GT(p.texts[0]->alignmentPoint().y, 5.0);
    EXPECT_NEAR(-5, p.texts[0]->alignmentPoint().x, kTol);

    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, mr.getGeomExtents(ext));
    EXPECT_NEAR(-10, ext.minPoint().x, kTol);
    // The box goes down to the measured points at y = 0, although the drawn extension lines begin
    // 0.0625 above them.
    EXPECT_NEAR(0, ext.minPoint().y, kTol);
    EXPECT_NEAR(0, ext.maxPoint().x, kTol);
    EXPECT_NEAR(5.18, ext.maxPoint().y, kTol);

    AcDbAlignedDimension al(P(0, 0, 0), P(3, 4, 0), P(-4, 3, 0));
    ASSERT_EQ(Acad::eOk, al.transformBy(AcGeMatrix3d::scaling(3.0, P(0, 0, 0))));
    al.measurement(m);
    // The points scale to (0, 0) and (9, 12), which are 15 apart.
    EXPECT_NEAR(15, m, kTol);
}

TEST(Dimensions, DxfPassesEzdxfAuditAndReadsBack) {
    TempDir dir;
    AcDbDatabase db(true, true);
    auto* r = new AcDbRotatedDimension(kPi / 2, P(0, 0, 0), P(10, 3, 0), P(-4, 0, 0), L"<> mm");
    // Gives the text a place of its own, so the reading half of the test can tell a stored
    // position from a computed one.
    r->setTextPosition(P(-5, 1.5, 0));
    AcDbObjectId rid = addToModel(&db, r);
    AcDbObjectId aid = addToModel(&db, new AcDbAlignedDimension(P(0, 0, 0), P(3, 4, 0), P(-4, 3, 0)));
    for (AcDbObjectId id : {rid, aid}) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
        // Builds the block that holds the drawn geometry. The Python script counts the entities in
        // that block, so this has to run before the drawing is saved.
        EXPECT_EQ(Acad::eOk, AcDbDimension::cast(e)->recomputeDimBlock());
        e->close();
    }
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("dim.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    std::string out;
    // A second reader checks the file independently. For each dimension the script prints its
    // type, two coordinates of the measured points, the override text and the size of its geometry
    // block. The captured output is attached to each failure.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("dim.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "for d in doc.modelspace().query('DIMENSION'): print('DIM', d.dimtype, round(d.dxf.defpoint2.x, 6), round(d.dxf.defpoint3.y, 6), d.dxf.get('text', ''), len(d.get_geometry_block()))\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // Type 0 is the rotated dimension, and 0.0 and 3.0 come from its points (0, 0) and (10, 3).
    // The 6 counts the block's entities, the same number explode gives for one dimension: three
    // lines, two arrows and a text.
    EXPECT_NE(std::string::npos, out.find("DIM 0 0.0 3.0 <> mm 6")) << out;
    // The two blanks before the 6 are the separators Python prints around an empty override text.
    EXPECT_NE(std::string::npos, out.find("DIM 1 0.0 4.0  6")) << out;

    // Built without the default drawing contents, as a database must be when a file is to be read
    // into it.
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("dim.dxf").c_str())) << back.lastError();
    std::vector<AcDbObjectId> ids = modelIds(&back);
    ASSERT_EQ(2u, ids.size());
    std::vector<double> measures;
    for (AcDbObjectId id : ids) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
        auto* d = AcDbDimension::cast(e);
        ASSERT_NE(nullptr, d);
        double m = 0;
        d->measurement(m);
        measures.push_back(m);
        if (auto* rr = AcDbRotatedDimension::cast(e)) {
            // Narrows the field checks to the dimension that measures 3. The aligned one does not
            // cast to this class and is covered by its measure after the loop.
            if (std::fabs(m - 3) < 1e-9) {
                EXPECT_NEAR(kPi / 2, rr->rotation(), kTol);
                EXPECT_STREQ(L"<> mm", rr->dimensionText());
                EXPECT_TRUE(rr->textPosition().isEqualTo(P(-5, 1.5, 0)));
                EXPECT_FALSE(rr->isUsingDefaultTextPosition());
                EXPECT_TRUE(rr->dimLinePoint().isEqualTo(P(-4, 0, 0)));
            }
        }
        e->close();
    }
    ASSERT_EQ(2u, measures.size());
    // Model space is read back in the order of adding: the rotated dimension first with its y
    // distance of 3, then the aligned one with 5.
    EXPECT_NEAR(3, measures[0], kTol);
    EXPECT_NEAR(5, measures[1], kTol);
}

TEST(Dimensions, DxfWithoutMarkersOrCutShortFailsCleanly) {
    TempDir dir;
    AcDbDatabase db(true, true);
    addToModel(&db, new AcDbRotatedDimension(kPi / 2, P(0, 0, 0), P(10, 3, 0), P(-4, 0, 0)));
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("dim.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    // The saved text serves two experiments: one copy loses its markers, another is cut short.
    std::string text = readText(dir.file("dim.dxf"));
    // older files carry no subclass markers: the groups still land where they belong
    std::string bare = text;
    // A single rotated dimension is written with all three of these markers, and each must be
    // found. Each search starts again from the top, so the order of this list does not matter.
    for (const char* marker : {"100\nAcDbDimension\n", "100\nAcDbAlignedDimension\n", "100\nAcDbRotatedDimension\n"}) {
        size_t at = bare.find(marker);
        ASSERT_NE(std::string::npos, at) << marker;
        // drop the group code line's leading spaces too
        size_t start = bare.rfind('\n', at - 1) + 1;
        // Removes the code line together with its value line. DXF consists of such pairs, and
        // taking out one line alone would shift the pairing of everything after it.
        bare.erase(start, at + strlen(marker) - start);
    }
    writeText(dir.file("bare.dxf"), bare);
    {
        AcDbDatabase back(false, true);
        ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("bare.dxf").c_str())) << back.lastError();
        std::vector<AcDbObjectId> ids = modelIds(&back);
        ASSERT_EQ(1u, ids.size());
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[0], AcDb::kForRead));
        auto* d = AcDbRotatedDimension::cast(e);
        ASSERT_NE(nullptr, d);
        double m = 0;
        d->measurement(m);
        // A measure of 3 needs both points and the rotation of 90 degrees; a rotation lost with
        // the markers would give the x distance of 10.
        EXPECT_NEAR(3, m, kTol);
        e->close();
    }
    // cut inside the dimension: an error, no crash
    size_t at = text.find("AcDbAlignedDimension");
    ASSERT_NE(std::string::npos, at);
    // The marker name is 20 characters long, so the text ends 10 characters after it, among the
    // dimension's own groups, with no end of section or end of file.
    writeText(dir.file("cut.dxf"), text.substr(0, at + 30));
    AcDbDatabase cut(false, true);
    EXPECT_NE(Acad::eOk, cut.readDwgFile(dir.wfile("cut.dxf").c_str()));
}

TEST(Dimensions, CloneKeepsEveryField) {
    // The fields get distinctive non-zero values, so one that clone leaves out would show up. The
    // text also carries a quote character.
    AcDbRotatedDimension d(kPi / 6, P(1, 2, 0), P(7, 5, 0), P(0, 9, 0), L"<>\"");
    d.setTextPosition(P(3, 10, 0));
    d.setOblique(0.25);
    d.setElevation(1.5);
    // The clone belongs to the unique_ptr; r is the same object seen through its own class and
    // must not be deleted.
    std::unique_ptr<AcRxObject> c(d.clone());
    auto* r = AcDbRotatedDimension::cast(c.get());
    ASSERT_NE(nullptr, r);
    EXPECT_NEAR(kPi / 6, r->rotation(), kTol);
    EXPECT_NEAR(0.25, r->oblique(), kTol);
    EXPECT_NEAR(1.5, r->elevation(), kTol);
    EXPECT_STREQ(L"<>\"", r->dimensionText());
    EXPECT_TRUE(r->textPosition().isEqualTo(P(3, 10, 0)));
    EXPECT_TRUE(r->xLine2Point().isEqualTo(P(7, 5, 0)));
    EXPECT_TRUE(r->dimLinePoint().isEqualTo(P(0, 9, 0)));
}

TEST(Dimensions, ObliqueExtensionLines) {
    // An extension line at 120 degrees that rises by 5 moves sideways by 5 / tan 60 = 2.887, to
    // the left.
    const double t60 = 5 / std::tan(kPi / 3);
    struct Case { const char* what; double rot, oblique; bool aligned; P f1, f2; };
    // f1 and f2 are the expected ends of the dimension line. At 45 degrees a line from (0, 0)
    // reaches y = 5 at x = 5, and one from (10, 0) reaches it at x = 15, so the whole dimension
    // line slides along.
    const Case cases[] = {
        {"45 degrees", 0, kPi / 4, false, P(5, 5, 0), P(15, 5, 0)},
        // along the dimension line itself there is no slant to take: square lines
        {"along the line", 0, kPi, false, P(0, 5, 0), P(10, 5, 0)},
        {"aligned at 120 degrees", 0, 2 * kPi / 3, true, P(-t60, 5, 0), P(10 - t60, 5, 0)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AcDbDimension> d;
        // The slant is set through the concrete class, before the pointer is kept as the base
        // class that the shared checks work with.
        if (c.aligned) {
            auto* a = new AcDbAlignedDimension(P(0, 0, 0), P(10, 0, 0), P(0, 5, 0));
            a->setOblique(c.oblique);
            d.reset(a);
        } else {
            auto* r = new AcDbRotatedDimension(c.rot, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0));
            r->setOblique(c.oblique);
            d.reset(r);
        }
        double m = 0;
        d->measurement(m);
        // The slant moves the dimension line but leaves the measure at 10.
        EXPECT_NEAR(10, m, kTol) << c.what;
        Pieces p;
        explodeInto(*d, p);
        ASSERT_EQ(3u, p.lines.size()) << c.what;
        // Unit direction of the slanted extension line. The 0.0625 gap and the 0.18 overrun are
        // both taken along it, not straight up.
        AcGeVector3d u = (c.f1 - P(0, 0, 0)).normal();
        EXPECT_TRUE(p.lines[0]->startPoint().isEqualTo(P(0, 0, 0) + u * 0.0625)) << c.what;
        EXPECT_TRUE(p.lines[0]->endPoint().isEqualTo(c.f1 + u * 0.18)) << c.what;
        EXPECT_TRUE(p.lines[2]->startPoint().isEqualTo(c.f1)) << c.what;
        EXPECT_TRUE(p.lines[2]->endPoint().isEqualTo(c.f2)) << c.what;
        // The text sits over the middle of the shifted dimension line, at x = 10 for the 45 degree
        // case, and its 0.18 offset stays square to that line.
        EXPECT_TRUE(d->textPosition().isEqualTo(P((c.f1.x + c.f2.x) / 2, 5.18, 0))) << c.what;
    }

    // the slant turns and mirrors with the dimension
    struct Move { const char* what; AcGeMatrix3d m; double oblique; P f1, f2; };
    // Both moves turn 45 degrees into 135: the rotation by 45 + 90, the mirror by 180 - 45. The
    // dimension line from (5, 5) to (15, 5) becomes (-5, 5) to (-5, 15) when turned and (-5, 5) to
    // (-15, 5) when mirrored.
    const Move moves[] = {
        {"turned", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis), 3 * kPi / 4, P(-5, 5, 0), P(-5, 15, 0)},
        {"mirrored", AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis)), 3 * kPi / 4, P(-5, 5, 0),
         P(-15, 5, 0)},
    };
    for (const Move& mv : moves) {
        AcDbRotatedDimension d(0, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0));
        d.setOblique(kPi / 4);
        ASSERT_EQ(Acad::eOk, d.transformBy(mv.m));
        EXPECT_NEAR(mv.oblique, d.oblique(), kTol) << mv.what;
        Pieces p;
        explodeInto(d, p);
        ASSERT_EQ(3u, p.lines.size());
        EXPECT_TRUE(p.lines[2]->startPoint().isEqualTo(mv.f1)) << mv.what;
        EXPECT_TRUE(p.lines[2]->endPoint().isEqualTo(mv.f2)) << mv.what;
    }
    AcDbRotatedDimension d(0, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0));
    d.setOblique(kPi / 4);
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, d.getGeomExtents(ext));
    EXPECT_TRUE(ext.minPoint().isEqualTo(P(0, 0, 0)));
    // The box reaches x = 15, where the slanted dimension line ends, and y = 5.18, the height of
    // the text position.
    EXPECT_TRUE(ext.maxPoint().isEqualTo(P(15, 5.18, 0)));
}
