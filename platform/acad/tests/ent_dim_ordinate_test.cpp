// Ordinate and arc length dimensions: measurement, explode, grips, transforms and DXF through ezdxf.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "test_support.h"

namespace ordarc {
typedef AcGePoint3d P;

// Sorts the pieces of one exploded dimension by class. The typed vectors only borrow pointers; the
// pieces belong to the array filled by explode and die with this object, so no piece may be used
// after its Split leaves scope, and a copy of a Split would delete the same pieces twice.
struct Split {
    std::vector<AcDbLine*> lines;
    std::vector<AcDbArc*> arcs;
    std::vector<AcDbText*> texts;
    std::vector<AcDbEntity*> arrows;   // block references, or solids without a database
    AcDbVoidPtrArray all;
    // Frees through the untyped array, which has every piece exactly once, so the typed vectors
    // need no cleanup of their own.
    ~Split() { for (int i = 0; i < all.length(); ++i) delete static_cast<AcDbEntity*>(all[i]); }
};
// Explodes a dimension and files each piece by class, keeping the order in which explode returned
// them. A failed explode ends only this helper, not the calling test, so callers check the vector
// sizes before they index.
void explodeAll(const AcDbEntity& d, Split& out) {
    ASSERT_EQ(Acad::eOk, d.explode(out.all));
    for (int i = 0; i < out.all.length(); ++i) {
        AcDbEntity* e = static_cast<AcDbEntity*>(out.all[i]);
        // Each cast gives null for a piece of another class, so whatever is neither line, arc nor
        // text ends up among the arrows.
        if (auto* l = AcDbLine::cast(e)) out.lines.push_back(l);
        else if (auto* a = AcDbArc::cast(e)) out.arcs.push_back(a);
        else if (auto* t = AcDbText::cast(e)) out.texts.push_back(t);
        else out.arrows.push_back(e);
    }
}
::testing::AssertionResult at(const AcGePoint3d& got, const AcGePoint3d& want, double tol = 1e-9) {
    // Compares by distance in space rather than per coordinate. A NaN distance fails the
    // comparison, so broken coordinates are reported as a mismatch.
    if (got.distanceTo(want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") != (" << want.x << ", "
                                         << want.y << ", " << want.z << ")";
}
// Returns the measurement as a value for use inside other checks. On failure it records the error
// and goes on with -1, which matches none of the positive values the tests expect.
double measured(const AcDbDimension& d) {
    double v = -1;
    EXPECT_EQ(Acad::eOk, d.measurement(v));
    return v;
}
}  // namespace ordarc

using namespace ordarc;

// Runs each kind of dimension through a table of class name, measured value and formatted text. An
// ordinate gives the distance of the defining point from the origin along one axis; an arc
// dimension gives radius times swept angle.
TEST(OrdinateArcDimensions, MeasureTheirOwnQuantity) {
    struct Case { const char* what; std::unique_ptr<AcDbDimension> dim; const wchar_t* cls; double value; const wchar_t* text; };
    // Builds an ordinate dimension with its origin set afterwards, since the constructor takes
    // only the datum kind and two points. The value ignores the leader end and has no sign: origin
    // x 10 and point x 7.5 give 2.5, not -2.5.
    auto ord = [](bool x, P origin, P def, P end) {
        auto* d = new AcDbOrdinateDimension(x, def, end);
        d->setOrigin(origin);
        return std::unique_ptr<AcDbDimension>(d);
    };
    Case cases[] = {
        {"x datum", ord(true, P(0, 0, 0), P(5, 3, 0), P(5, 8, 0)), L"AcDbOrdinateDimension", 5, L"5.0000"},
        {"y datum", ord(false, P(0, 0, 0), P(5, 3, 0), P(9, 3, 0)), L"AcDbOrdinateDimension", 3, L"3.0000"},
        {"x from a moved origin", ord(true, P(1, 1, 0), P(5, 3, 0), P(5, 8, 0)), L"AcDbOrdinateDimension", 4, L"4.0000"},
        {"left of the origin", ord(true, P(10, 0, 0), P(7.5, 3, 0), P(7.5, -2, 0)), L"AcDbOrdinateDimension", 2.5, L"2.5000"},
        {"quarter arc", std::make_unique<AcDbArcDimension>(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(8, 8, 0)),
         L"AcDbArcDimension", 10 * kPi / 2, L"15.7080"},
        // the arc point on the far side measures the other three quarters
        {"three quarters", std::make_unique<AcDbArcDimension>(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(-8, -8, 0)),
         L"AcDbArcDimension", 10 * 3 * kPi / 2, L"47.1239"},
        {"arc point inside", std::make_unique<AcDbArcDimension>(P(1, 1, 0), P(3, 1, 0), P(1, 3, 0), P(1.5, 1.5, 0)),
         L"AcDbArcDimension", kPi, L"3.1416"},
    };
    // Taken by reference because each case owns its dimension through a unique_ptr and can't be
    // copied.
    for (Case& c : cases) {
        EXPECT_STREQ(c.cls, c.dim->isA()->name()) << c.what;
        EXPECT_TRUE(c.dim->isKindOf(AcDbDimension::desc()));
        // In the last case the centre is (1, 1) and the radius 2, so a quarter gives 2 * pi / 2 =
        // pi. Its arc point is only about 0.71 from the centre: it picks the side to measure but
        // not the radius.
        EXPECT_NEAR(c.value, measured(*c.dim), 1e-9) << c.what;
        EXPECT_EQ(std::wstring(c.text), c.dim->formattedText()) << c.what;
    }
    AcDbArcDimension arc(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(8, 8, 0));
    // The parameters are angles in radians about the centre: the end on the x axis gives 0, the
    // one on the y axis pi / 2.
    EXPECT_NEAR(0, arc.arcStartParam(), 1e-12);
    EXPECT_NEAR(kPi / 2, arc.arcEndParam(), 1e-12);
    // A symbol type of 3 is refused and must leave the earlier value, here the default 0, in
    // place.
    EXPECT_EQ(Acad::eInvalidInput, arc.setArcSymbolType(3));
    EXPECT_EQ(0, arc.arcSymbolType());
}

// Checks the pieces that explode yields, first for ordinate leaders that are straight, jogged and
// horizontal, then for the arc dimension with each symbol type, and last for an arc that can't be
// drawn. Several checks go by index, so the order of the pieces counts as well as their number.
TEST(OrdinateArcDimensions, ExplodeIntoLeaderArcArrowsAndText) {
    // no database: the style's defaults (arrows 0.18, gap 0.09, text 0.18, extension offset 0.0625)
    {
        Split s;
        // No origin is set, so x is measured from 0 and the text reads 5.0000.
        AcDbOrdinateDimension d(true, P(5, 3, 0), P(5, 8, 0));
        explodeAll(d, s);
        ASSERT_EQ(1u, s.lines.size());
        // The leader starts the extension offset away from the point: 3 + 0.0625 = 3.0625.
        EXPECT_TRUE(at(s.lines[0]->startPoint(), P(5, 3.0625, 0)));
        EXPECT_TRUE(at(s.lines[0]->endPoint(), P(5, 8, 0)));
        ASSERT_EQ(1u, s.texts.size());
        EXPECT_EQ(L"5.0000", textOf(s.texts[0]));
        // The text sits 0.18 beyond the leader end, as much as the gap of 0.09 and half the text
        // height together.
        EXPECT_TRUE(at(s.texts[0]->alignmentPoint(), P(5, 8.18, 0)));
        EXPECT_NEAR(0, s.texts[0]->rotation(), 1e-12);
        EXPECT_TRUE(s.arrows.empty() && s.arcs.empty());
    }
    {
        // an end offset sideways: the leader jogs across in its middle, two arrow sizes long
        Split s;
        // The leader runs from y 3 to y 13, so its middle is at 8. The jog takes 0.18 on either
        // side, from 7.82 to 8.18, and crosses from x 5 to x 7 on the way.
        AcDbOrdinateDimension d(true, P(5, 3, 0), P(7, 13, 0));
        explodeAll(d, s);
        ASSERT_EQ(3u, s.lines.size());
        EXPECT_TRUE(at(s.lines[0]->endPoint(), P(5, 7.82, 0)));
        EXPECT_TRUE(at(s.lines[1]->endPoint(), P(7, 8.18, 0)));
        EXPECT_TRUE(at(s.lines[2]->endPoint(), P(7, 13, 0)));
    }
    {
        // a y datum leader runs along x, here to the left
        Split s;
        AcDbOrdinateDimension d(false, P(5, 3, 0), P(1, 3, 0));
        explodeAll(d, s);
        ASSERT_EQ(1u, s.lines.size());
        // The offset follows the direction of the leader, so going left it is subtracted: 5 -
        // 0.0625 = 4.9375.
        EXPECT_TRUE(at(s.lines[0]->startPoint(), P(4.9375, 3, 0)));
        ASSERT_EQ(1u, s.texts.size());
        // The text has to lie beyond the leader end at x 1 and level with it; how far beyond is
        // left open.
        EXPECT_LT(s.texts[0]->alignmentPoint().x, 1.0);
        EXPECT_NEAR(3, s.texts[0]->alignmentPoint().y, 1e-9);
    }
    // Symbol types 0 and 1 add a second arc to the dimension arc, type 2 adds none.
    struct Case { int symbol; unsigned arcs; };
    for (Case c : {Case{0, 2}, Case{1, 2}, Case{2, 1}}) {
        Split s;
        // The arc point is farther out than the measured arc: the dimension arc gets the radius
        // sqrt(288), about 16.97, while the text still gives the length at radius 10, 15.7080.
        AcDbArcDimension d(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(12, 12, 0));
        ASSERT_EQ(Acad::eOk, d.setArcSymbolType(c.symbol));
        explodeAll(d, s);
        ASSERT_EQ(c.arcs, s.arcs.size()) << c.symbol;
        // the dimension arc through the arc point over the measured quarter
        double r = std::sqrt(288.0);
        // The dimension arc must come first among the arcs, ahead of any arc that belongs to the
        // symbol.
        EXPECT_TRUE(at(s.arcs[0]->center(), P(0, 0, 0)));
        EXPECT_NEAR(r, s.arcs[0]->radius(), 1e-9);
        EXPECT_NEAR(0, s.arcs[0]->startAngle(), 1e-9);
        EXPECT_NEAR(kPi / 2, s.arcs[0]->endAngle(), 1e-9);
        // extension lines from just off the arc's ends to a little past the dimension arc
        ASSERT_EQ(2u, s.lines.size());
        // The extension line starts at 10 + 0.0625, measured from the arc's end, and stops 0.18
        // past the dimension arc, measured from its radius.
        EXPECT_TRUE(at(s.lines[0]->startPoint(), P(10.0625, 0, 0)));
        EXPECT_TRUE(at(s.lines[0]->endPoint(), P(r + 0.18, 0, 0)));
        EXPECT_TRUE(at(s.lines[1]->endPoint(), P(0, r + 0.18, 0)));
        EXPECT_EQ(2u, s.arrows.size());
        ASSERT_EQ(1u, s.texts.size());
        EXPECT_EQ(L"15.7080", textOf(s.texts[0]));
        // The text is centred on the quarter, at 45 degrees and at distance r + 0.18 from the
        // centre, so x and y are both that distance divided by sqrt(2), about 12.127.
        double t = (r + 0.18) / std::sqrt(2.0);
        EXPECT_TRUE(at(s.texts[0]->alignmentPoint(), P(t, t, 0)));
    }
    // an arc without radius has nothing to draw
    AcDbArcDimension flat(P(0, 0, 0), P(0, 0, 0), P(0, 10, 0), P(8, 8, 0));
    AcDbVoidPtrArray none;
    // The first end coincides with the centre, which makes the radius 0. Explode has to report
    // this and add nothing to the array, so there is nothing to free here.
    EXPECT_EQ(Acad::eInvalidInput, flat.explode(none));
    EXPECT_EQ(0, none.length());
}

// Checks the order of the grips and what moving each one changes. The grip index is the only link
// between a drag and a point, so a new order in getGripPoints needs the same order in
// moveGripPointsAt.
TEST(OrdinateArcDimensions, GripsMoveTheirPoints) {
    AcDbOrdinateDimension o(true, P(5, 3, 0), P(5, 8, 0));
    AcGePoint3dArray g;
    AcDbIntArray snaps, ids;
    ASSERT_EQ(Acad::eOk, o.getGripPoints(g, snaps, ids));
    ASSERT_EQ(3, g.length());
    EXPECT_TRUE(at(g[0], P(5, 3, 0)));
    EXPECT_TRUE(at(g[1], P(5, 8, 0)));
    EXPECT_TRUE(at(g[2], o.textPosition()));
    struct Case { int grip; AcGeVector3d by; double value; P def, end; bool textMoved; };
    // Moving the defining point by 2 in x changes the value from 5 to 7 and leaves the leader end
    // where it was. Moving the leader end or the text keeps the value at 5.
    const Case cases[] = {
        {0, AcGeVector3d(2, 0, 0), 7, P(7, 3, 0), P(5, 8, 0), false},
        {1, AcGeVector3d(0, 4, 0), 5, P(5, 3, 0), P(5, 12, 0), false},
        {2, AcGeVector3d(1, 1, 0), 5, P(5, 3, 0), P(5, 8, 0), true},
    };
    for (const Case& c : cases) {
        // A new dimension for each case keeps the moves from adding up. The text position is read
        // before the move, as the expected place is relative to it.
        AcDbOrdinateDimension d(true, P(5, 3, 0), P(5, 8, 0));
        AcGePoint3d text = d.textPosition();
        AcDbIntArray idx;
        idx.append(c.grip);
        ASSERT_EQ(Acad::eOk, d.moveGripPointsAt(idx, c.by)) << c.grip;
        EXPECT_NEAR(c.value, measured(d), 1e-12) << c.grip;
        EXPECT_TRUE(at(d.definingPoint(), c.def)) << c.grip;
        EXPECT_TRUE(at(d.leaderEndPoint(), c.end)) << c.grip;
        // Only a drag of the text itself may switch off the default text position.
        EXPECT_EQ(!c.textMoved, d.isUsingDefaultTextPosition()) << c.grip;
        if (c.textMoved) EXPECT_TRUE(at(d.textPosition(), text + c.by));
    }
    AcDbIntArray bad;
    // With three grips the valid indices are 0 to 2, so 3 is the first one out of range.
    bad.append(3);
    EXPECT_EQ(Acad::eInvalidIndex, o.moveGripPointsAt(bad, AcGeVector3d(1, 0, 0)));

    AcDbArcDimension a(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(8, 8, 0));
    AcGePoint3dArray ag;
    ASSERT_EQ(Acad::eOk, a.getGripPoints(ag, snaps, ids));
    ASSERT_EQ(5, ag.length());
    // The order is first end, second end, arc point, centre; the moves below rely on it.
    EXPECT_TRUE(at(ag[0], P(10, 0, 0)));
    EXPECT_TRUE(at(ag[1], P(0, 10, 0)));
    EXPECT_TRUE(at(ag[2], P(8, 8, 0)));
    EXPECT_TRUE(at(ag[3], P(0, 0, 0)));
    // the second end moved round to the negative x axis: half the circle
    AcDbIntArray second;
    second.append(1);
    // (0, 10) moves to (-10, 0). The arc point (8, 8) lies in the upper half, so the sweep runs
    // over the top from 0 to pi and measures 10 * pi.
    ASSERT_EQ(Acad::eOk, a.moveGripPointsAt(second, AcGeVector3d(-10, -10, 0)));
    EXPECT_NEAR(10 * kPi, measured(a), 1e-9);
    EXPECT_NEAR(kPi, a.arcEndParam(), 1e-12);
    // the arc point sets the dimension arc's radius, not the measure
    AcDbIntArray third;
    third.append(2);
    // The arc point goes from (8, 8) to (10, 10), still on the same side of the ends, so the same
    // half is measured.
    ASSERT_EQ(Acad::eOk, a.moveGripPointsAt(third, AcGeVector3d(2, 2, 0)));
    EXPECT_NEAR(10 * kPi, measured(a), 1e-9);
    // The array is used again with a new index, because 3 is a valid grip here, the centre.
    bad.setAt(0, 5);
    EXPECT_EQ(Acad::eInvalidIndex, a.moveGripPointsAt(bad, AcGeVector3d(1, 0, 0)));
}

// A transform has to carry the origin and the measuring direction along with the points. If a turn
// by 60 degrees moved the points alone, the ordinate would be taken along the wrong axis.
TEST(OrdinateArcDimensions, RigidMotionsKeepTheMeasure) {
    struct Case { const char* what; AcGeMatrix3d m; };
    const Case cases[] = {
        {"moved", AcGeMatrix3d::translation(AcGeVector3d(3, -1, 2))},
        {"turned", AcGeMatrix3d::rotation(kPi / 3, AcGeVector3d::kZAxis, P(1, 2, 0))},
        {"mirrored", AcGeMatrix3d::mirroring(AcGePlane(P(0, 0, 0), AcGeVector3d::kXAxis))},
        {"tilted", AcGeMatrix3d::rotation(kPi / 4, AcGeVector3d(1, 1, 0))},
        {"scaled twice", AcGeMatrix3d::scaling(2, P(0, 0, 0))},
    };
    for (const Case& c : cases) {
        // Lengths grow by the scale of the matrix: 1 for the motions, 2 for the last case.
        double k = c.m.scale();
        AcDbOrdinateDimension o(true, P(5, 3, 0), P(5, 8, 0));
        o.setOrigin(P(1, 1, 0));
        ASSERT_EQ(Acad::eOk, o.transformBy(c.m)) << c.what;
        // The origin at x 1 leaves 5 - 1 = 4 before scaling, and 8 when scaled by 2.
        EXPECT_NEAR(4 * k, measured(o), 1e-9) << c.what;
        P def(5, 3, 0);
        def.transformBy(c.m);
        EXPECT_TRUE(at(o.definingPoint(), def)) << c.what;
        AcDbArcDimension a(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(8, 8, 0));
        ASSERT_EQ(Acad::eOk, a.transformBy(c.m)) << c.what;
        // Radius 10 over a quarter gives 5 * pi. Mirroring reverses the sense of the sweep, yet
        // the quarter must not turn into the other three quarters.
        EXPECT_NEAR(5 * kPi * k, measured(a), 1e-9) << c.what;
        // pieces stay where the transformed dimension is
        Split s;
        explodeAll(a, s);
        ASSERT_FALSE(s.arcs.empty()) << c.what;
        P centre(0, 0, 0);
        centre.transformBy(c.m);
        EXPECT_TRUE(at(s.arcs[0]->center(), centre)) << c.what;
        // The arc point (8, 8) gives a dimension arc of radius sqrt(64 + 64), about 11.31, which
        // also scales with the matrix.
        EXPECT_NEAR(std::sqrt(128.0) * k, s.arcs[0]->radius(), 1e-9) << c.what;
    }
}

// Writes three dimensions as DXF in two versions, has ezdxf audit the file and print their groups,
// then reads the same file back and compares every point, flag and text.
TEST(OrdinateArcDimensions, DxfRoundTripThroughEzdxf) {
    TempDir dir;
    AcDbDatabase db(true, true);
    auto* ox = new AcDbOrdinateDimension(true, P(5, 3, 0), P(7, 9, 0), L"X=<>");
    ox->setOrigin(P(1, 1, 0));
    auto* oy = new AcDbOrdinateDimension(false, P(5, 3, 0), P(11, 3, 0));
    auto* ar = new AcDbArcDimension(P(20, 0, 0), P(30, 0, 0), P(20, 10, 0), P(28, 8, 0), L"<> long");
    ar->setHasLeader(true);
    ar->setLeader1Point(P(25, 15, 0));
    ar->setLeader2Point(P(26, 9, 0));
    ASSERT_EQ(Acad::eOk, ar->setArcSymbolType(1));
    // From here on the dimensions are reached through their ids, in this order; the raw pointers
    // aren't used again.
    std::vector<AcDbObjectId> ids = {addToModel(&db, ox), addToModel(&db, oy), addToModel(&db, ar)};
    for (AcDbObjectId id : ids) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
        // Builds the geometry block whose pieces the script below counts as parts.
        EXPECT_EQ(Acad::eOk, AcDbDimension::cast(e)->recomputeDimBlock());
        e->close();
    }
    // Both versions use the same file name, so each pass must finish with its file before the next
    // one overwrites it.
    for (AcDb::AcDbDwgVersion ver : {AcDb::kDHL_1015, AcDb::kDHL_CURRENT}) {
        ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("oa.dxf").c_str(), false, ver));
        std::string out;
        // Prints one line per dimension. For an ordinate, defpoint, defpoint2 and defpoint3 are
        // the origin, the defining point and the leader end; for an arc they are the arc point and
        // the two ends, with the centre in defpoint4. A dimension without a block would show
        // parts=-1.
        ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("oa.dxf") + "')\n"
                               "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                               "f = lambda v: '%g,%g,%g' % (v[0], v[1], v[2])\n"
                               "for d in doc.modelspace():\n"
                               "    x = d.dxf\n"
                               "    line = [d.dxftype(), str(x.dimtype), f(x.defpoint), f(x.defpoint2), f(x.defpoint3),\n"
                               "            repr(x.get('text', ''))]\n"
                               "    if d.dxftype() == 'ARC_DIMENSION':\n"
                               "        line += [f(x.defpoint4), '%.6f' % x.start_angle, '%.6f' % x.end_angle, str(x.has_leader),\n"
                               "                 f(x.leader_point1), f(x.leader_point2),\n"
                               "                 'sym=%s' % d.get_acad_dstyle(doc.dimstyles.get(x.dimstyle)).get('dimarcsym')]\n"
                               "    blk = d.get_geometry_block()\n"
                               "    line.append('parts=%d' % (len(blk) if blk is not None else -1))\n"
                               "    print(' '.join(line))\n",
                               out)) << out;
        EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
        // 102 = ordinate 6 + own block 32 + x datum 64; 38 = ordinate y datum; 37: arc length as AutoCAD writes it
        EXPECT_NE(std::string::npos, out.find("DIMENSION 102 1,1,0 5,3,0 7,9,0 'X=<>' parts=4")) << out;
        // The leader from (5, 3) to (11, 3) is straight, so the block has one line and the text.
        // The x datum above ends 2 to the side, which gives three lines and the text, 4 parts.
        EXPECT_NE(std::string::npos, out.find("DIMENSION 38 0,0,0 5,3,0 11,3,0 '' parts=2")) << out;
        // The angles are in radians, 1.570796 being pi / 2. The match ends at "parts=", which
        // leaves the number of pieces open.
        EXPECT_NE(std::string::npos,
                  out.find("ARC_DIMENSION 37 28,8,0 30,0,0 20,10,0 '<> long' 20,0,0 0.000000 1.570796 1 25,15,0 26,9,0 sym=1 parts="))
            << out;

        // The database is created without a default drawing because a file is read into it;
        // readDwgFile takes the DXF file as well.
        AcDbDatabase back(false, true);
        ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("oa.dxf").c_str())) << back.lastError();
        std::vector<AcDbObjectId> got = modelIds(&back);
        // The entities must come back in the order in which they were added, since the casts below
        // go by position.
        ASSERT_EQ(3u, got.size());
        AcDbEntity* e[3] = {};
        for (int i = 0; i < 3; ++i) ASSERT_EQ(Acad::eOk, acdbOpenObject(e[i], got[i], AcDb::kForRead));
        auto* rx = AcDbOrdinateDimension::cast(e[0]);
        auto* ry = AcDbOrdinateDimension::cast(e[1]);
        auto* ra = AcDbArcDimension::cast(e[2]);
        ASSERT_TRUE(rx && ry && ra);
        EXPECT_TRUE(rx->isUsingXAxis());
        EXPECT_TRUE(ry->isUsingYAxis());
        EXPECT_TRUE(at(rx->origin(), P(1, 1, 0)));
        EXPECT_TRUE(at(rx->definingPoint(), P(5, 3, 0)));
        EXPECT_TRUE(at(rx->leaderEndPoint(), P(7, 9, 0)));
        EXPECT_STREQ(L"X=<>", rx->dimensionText());
        // Gives 4 only if the origin came back as well: 5 - 1. With an origin of 0 it would be 5.
        EXPECT_NEAR(4, measured(*rx), 1e-12);
        EXPECT_NEAR(3, measured(*ry), 1e-12);
        EXPECT_TRUE(at(ra->centerPoint(), P(20, 0, 0)));
        EXPECT_TRUE(at(ra->xLine1Point(), P(30, 0, 0)));
        EXPECT_TRUE(at(ra->xLine2Point(), P(20, 10, 0)));
        EXPECT_TRUE(at(ra->arcPoint(), P(28, 8, 0)));
        EXPECT_TRUE(ra->hasLeader());
        EXPECT_FALSE(ra->isPartial());
        EXPECT_TRUE(at(ra->leader1Point(), P(25, 15, 0)));
        EXPECT_TRUE(at(ra->leader2Point(), P(26, 9, 0)));
        EXPECT_NEAR(kPi / 2, ra->arcEndParam(), 1e-12);
        EXPECT_STREQ(L"<> long", ra->dimensionText());
        EXPECT_EQ(1, ra->arcSymbolType());
        EXPECT_NEAR(5 * kPi, measured(*ra), 1e-9);
        // Everything is closed before the database goes out of scope at the end of the pass.
        for (AcDbEntity* x : e) x->close();
    }
}

// The opposite direction: ezdxf creates the dimensions and the reader has to understand its choice
// of groups, including a symbol type that arrives as a style override.
TEST(OrdinateArcDimensions, ReadsWhatEzdxfWrites) {
    TempDir dir;
    std::string out;
    // render() comes before saving because it builds the geometry block and writes the overrides
    // to the dimension.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.new('R2010')\nmsp = doc.modelspace()\n"
                           "d = msp.add_ordinate_y_dim(feature_location=(4, 6), offset=(3, 0), origin=(1, 2))\nd.render()\n"
                           "a = msp.add_arc_dim_3p(base=(0, 7), p1=(5, 0), p2=(0, 5), center=(0, 0),\n"
                           "                       override={'dimarcsym': 2, 'dimdec': 3})\na.render()\n"
                           "doc.saveas('" + dir.file("ez.dxf") + "')\n",
                           out)) << out;
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("ez.dxf").c_str())) << db.lastError();
    std::vector<AcDbObjectId> got = modelIds(&db);
    ASSERT_EQ(2u, got.size());
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, got[0], AcDb::kForRead));
    auto* o = AcDbOrdinateDimension::cast(e);
    ASSERT_NE(nullptr, o);
    EXPECT_TRUE(o->isUsingYAxis());
    EXPECT_TRUE(at(o->origin(), P(1, 2, 0)));
    EXPECT_TRUE(at(o->definingPoint(), P(4, 6, 0)));
    // The feature's y less the origin's y: 6 - 2 = 4.
    EXPECT_NEAR(4, measured(*o), 1e-12);
    e->close();
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, got[1], AcDb::kForRead));
    auto* a = AcDbArcDimension::cast(e);
    ASSERT_NE(nullptr, a);
    EXPECT_TRUE(at(a->centerPoint(), P(0, 0, 0)));
    EXPECT_TRUE(at(a->xLine1Point(), P(5, 0, 0)));
    EXPECT_TRUE(at(a->xLine2Point(), P(0, 5, 0)));
    EXPECT_TRUE(at(a->arcPoint(), P(0, 7, 0)));
    // The arc point (0, 7) lies exactly in the direction of the second end. That still counts as
    // being within the sweep, so the quarter is measured, 5 * pi / 2, and not the rest of the
    // circle.
    EXPECT_NEAR(5 * kPi / 2, measured(*a), 1e-9);
    EXPECT_EQ(2, a->arcSymbolType());
    e->close();
}

// Inserts handwritten entities into an empty drawing: first an arc dimension whose group codes
// mean different things in different subclasses, then broken ones that the reader, explode and
// extents have to survive.
TEST(OrdinateArcDimensions, HandMadeArcDimensionGroupsAndHostileValues) {
    TempDir dir;
    AcDbDatabase empty(true, true);
    ASSERT_EQ(Acad::eOk, empty.saveAs(dir.wfile("empty.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    const std::string base = readText(dir.file("empty.dxf"));
    // Finds the name of the entities section and steps past its line end, so that inserted text
    // becomes the first entity. The offset holds for every copy of the base text, which itself
    // stays unchanged.
    size_t where = base.find("ENTITIES");
    ASSERT_NE(std::string::npos, where);
    where = base.find('\n', where) + 1;
    // the common part's 70 and 71 (kind, attachment) and the subclass's own 70, 71, 40 and 41 (partial, leader, params)
    const std::string arc =
        "  0\nARC_DIMENSION\n  5\nF100\n  8\n0\n100\nAcDbEntity\n100\nAcDbDimension\n 10\n0.0\n 20\n7.0\n 30\n0.0\n"
        " 70\n37\n 71\n7\n  1\nA<>\n  3\nStandard\n100\nAcDbArcDimension\n 13\n5.0\n 23\n0.0\n 33\n0.0\n"
        " 14\n0.0\n 24\n5.0\n 34\n0.0\n 15\n0.0\n 25\n0.0\n 35\n0.0\n 40\n0.25\n 41\n1.5\n 70\n1\n 71\n1\n"
        " 16\n1.0\n 26\n2.0\n 36\n0.0\n 17\n3.0\n 27\n4.0\n 37\n0.0\n"
        "1001\nACAD\n1000\nDSTYLE\n1002\n{\n1070\n271\n1070\n2\n1070\n90\n1071\n1\n1002\n}\n";
    std::string text = base;
    text.insert(where, arc);
    writeText(dir.file("arc.dxf"), text);
    {
        AcDbDatabase db(false, true);
        ASSERT_EQ(Acad::eOk, db.readDwgFile(dir.wfile("arc.dxf").c_str())) << db.lastError();
        std::vector<AcDbObjectId> got = modelIds(&db);
        ASSERT_EQ(1u, got.size());
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, got[0], AcDb::kForRead));
        auto* a = AcDbArcDimension::cast(e);
        ASSERT_NE(nullptr, a);
        // The common 71 holds 7, bottom left. The subclass's 71 holds 1 and is the leader flag;
        // read into the same field, it would overwrite the attachment.
        EXPECT_EQ(AcDbMText::kBottomLeft, a->textAttachment());
        EXPECT_TRUE(a->isPartial());
        EXPECT_TRUE(a->hasLeader());
        // The parameters come from the file as they stand. Worked out from the ends (5, 0) and (0,
        // 5) they would be 0 and pi / 2 instead of 0.25 and 1.5.
        EXPECT_NEAR(0.25, a->arcStartParam(), 1e-12);
        EXPECT_NEAR(1.5, a->arcEndParam(), 1e-12);
        EXPECT_TRUE(at(a->leader1Point(), P(1, 2, 0)));
        EXPECT_TRUE(at(a->leader2Point(), P(3, 4, 0)));
        EXPECT_STREQ(L"A<>", a->dimensionText());
        // The symbol type comes from the DSTYLE list in the extended data, where the pair with
        // code 90 holds 1.
        EXPECT_EQ(1, a->arcSymbolType());
        e->close();
        // setting it again replaces the pair and keeps the others
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, got[0], AcDb::kForWrite));
        a = AcDbArcDimension::cast(e);
        ASSERT_EQ(Acad::eOk, a->setArcSymbolType(2));
        EXPECT_EQ(2, a->arcSymbolType());
        // The list also has a pair with code 271, the number of decimals; it has to survive the
        // rewriting of the symbol's pair.
        EXPECT_EQ(2, a->styleVars().dec);
        // The caller owns the returned chain and must release it with acutRelRb once the pairs are
        // counted.
        resbuf* x = a->xData(L"ACAD");
        int pairs = 0;
        for (resbuf* rb = x; rb; rb = rb->rbnext)
            if (rb->restype == 1070 && rb->resval.rint == 90) ++pairs;
        acutRelRb(x);
        // A second pair with code 90 would mean that the new value was appended instead of
        // replacing the old one.
        EXPECT_EQ(1, pairs);
        e->close();
    }
    // values no arithmetic survives, or a cut-short entity: read without a crash, nothing drawn from them
    const std::string hostile[] = {
        "  0\nARC_DIMENSION\n  5\nF101\n  8\n0\n100\nAcDbDimension\n 10\nnan\n 20\n1e308\n 30\n0\n"
        "100\nAcDbArcDimension\n 13\n1e308\n 23\n-1e308\n 33\n0\n 15\ninf\n 25\n0\n 35\n0\n",
        "  0\nDIMENSION\n  5\nF102\n  8\n0\n 70\n70\n 13\n1e308\n 23\n0\n 33\n0\n 14\n-1e308\n 24\n1e308\n 34\n0\n",
        "  0\nARC_DIMENSION\n  5\nF103\n  8\n0\n100\nAcDbArcDimension\n 70\n",
    };
    // The first case mixes NaN, infinity and 1e308, the second has coordinates whose difference
    // overflows a double, and the third breaks off after a group code with no value.
    for (const std::string& h : hostile) {
        std::string t = base;
        t.insert(where, h);
        writeText(dir.file("h.dxf"), t);
        AcDbDatabase db(false, true);
        // The result is ignored on purpose: refusing the file and accepting it are both fine, and
        // the loop tries whatever entities were read.
        db.readDwgFile(dir.wfile("h.dxf").c_str());
        for (AcDbObjectId id : modelIds(&db)) {
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
            AcDbVoidPtrArray parts;
            e->explode(parts);
            // Runs whatever explode returned, since pieces may be in the array and belong to the
            // caller.
            for (int i = 0; i < parts.length(); ++i) delete static_cast<AcDbEntity*>(parts[i]);
            AcDbExtents ext;
            // The extents are computed from the same extreme values; neither the status nor the
            // box is checked, only that the call returns.
            e->getGeomExtents(ext);
            e->close();
        }
    }
}
