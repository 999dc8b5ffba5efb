// Radial, diametric and angular dimensions, and the arrow blocks every dimension explodes into.
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "test_support.h"

namespace {
typedef AcGePoint3d P;

// Holds the pieces of one exploded dimension, sorted by class. The typed lists point at the same
// objects as "all", which is the sole owner, so a Parts is passed by reference; a copy would
// delete the pieces a second time.
struct Parts {
    std::vector<AcDbLine*> lines;
    std::vector<AcDbArc*> arcs;
    std::vector<AcDbBlockReference*> refs;
    std::vector<AcDbText*> texts;
    std::vector<AcDbEntity*> other;
    AcDbVoidPtrArray all;
    // Frees each piece once, through the untyped array. The typed lists are left alone because
    // they own nothing.
    ~Parts() { for (int i = 0; i < all.length(); ++i) delete static_cast<AcDbEntity*>(all[i]); }
};
// Lets explode fill out.all first, then files each piece under the first class whose cast
// succeeds. The order within a list is the order explode produced, and tests rely on it when they
// index lines or arrows. Whatever fits none of the four classes lands in "other", where an arrow
// drawn as a solid shows up.
void explodeAll(const AcDbEntity* d, Parts& out) {
    ASSERT_EQ(Acad::eOk, d->explode(out.all));
    for (int i = 0; i < out.all.length(); ++i) {
        AcDbEntity* e = static_cast<AcDbEntity*>(out.all[i]);
        if (auto* l = AcDbLine::cast(e)) out.lines.push_back(l);
        else if (auto* a = AcDbArc::cast(e)) out.arcs.push_back(a);
        else if (auto* r = AcDbBlockReference::cast(e)) out.refs.push_back(r);
        else if (auto* t = AcDbText::cast(e)) out.texts.push_back(t);
        else out.other.push_back(e);
    }
}
// Explodes a dimension that lives in db (so arrows become block references).
void explodeInDb(AcDbDatabase* db, AcDbDimension* d, Parts& out) {
    // From here the dimension belongs to the database. It is opened again by id for the explode,
    // as any other user of the drawing would do it.
    AcDbObjectId id = addToModel(db, d);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
    explodeAll(e, out);
    // The pieces are separate objects outside the database, so they stay valid after the dimension
    // is closed.
    e->close();
}
std::wstring blockName(AcDbObjectId id) {
    AcDbBlockTableRecord* r = nullptr;
    // An id that cannot be opened, a null one for instance, gives "?". The comparison in the test
    // then fails with a readable name instead of following a null pointer.
    if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) return L"?";
    // The name is copied while the record is open, because the pointer belongs to the record.
    std::wstring n = r->name();
    r->close();
    return n;
}
// An empty drawing as saved, and where entities go in it (0 when it has no ENTITIES section).
std::string emptyDrawing(const TempDir& dir, size_t& entitiesAt) {
    AcDbDatabase db(true, true);
    EXPECT_EQ(Acad::eOk, db.saveAs(dir.wfile("empty.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    std::string text = readText(dir.file("empty.dxf"));
    size_t at = text.find("ENTITIES");
    // The position is the start of the line after the section name, so inserted text becomes the
    // first entity of the section. Callers check for 0 before they insert anything.
    entitiesAt = at == std::string::npos ? 0 : text.find('\n', at) + 1;
    return text;
}
// A NaN coordinate makes the distance NaN and the comparison false, so broken points do not pass
// as near.
bool near(const AcGePoint3d& a, const AcGePoint3d& b, double tol = 1e-9) { return a.distanceTo(b) <= tol; }
::testing::AssertionResult samePoint(const AcGePoint3d& got, const AcGePoint3d& want) {
    // Returning an AssertionResult instead of a bool lets a failed check print both points.
    if (near(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") != (" << want.x << ", "
                                         << want.y << ", " << want.z << ")";
}
// Checks where an arrow sits, where it points, its size and its block. The x and y scales are
// compared separately, so a stretched or mirrored arrow does not pass.
void expectRef(const AcDbBlockReference* r, const AcGePoint3d& at, double rotation, double scale, const wchar_t* block) {
    EXPECT_TRUE(samePoint(r->position(), at));
    EXPECT_NEAR(rotation, r->rotation(), 1e-9);
    EXPECT_NEAR(scale, r->scaleFactors().sx, 1e-12);
    EXPECT_NEAR(scale, r->scaleFactors().sy, 1e-12);
    EXPECT_EQ(std::wstring(block), blockName(r->blockTableRecord()));
}
// One dimension of each kind (0 rotated with a slant, 1 aligned, 2 radial, 3 diametric, 4 two-line, 5 three-point).
AcDbDimension* makeKind(int k) {
    // Returns a new dimension that the caller owns, or hands to a database through explodeInDb or
    // addToModel. A number above 4 gives the three-point kind, so loops have to stay within 0 to
    // 5.
    switch (k) {
    case 0: { auto* r = new AcDbRotatedDimension(0.3, P(0, 0, 0), P(10, 2, 0), P(1, 6, 0)); r->setOblique(1.0); return r; }
    case 1: return new AcDbAlignedDimension(P(0, 0, 0), P(3, 4, 0), P(-4, 3, 0));
    case 2: return new AcDbRadialDimension(P(1, 1, 0), P(4, 5, 0), 2);
    case 3: return new AcDbDiametricDimension(P(4, 5, 0), P(-2, -3, 0), 1);
    // Both lines start away from their crossing. The second runs along y = x, so extended they
    // meet at the origin at 45 degrees, and the arc point (12, 5) sets a radius of 13.
    case 4: return new AcDb2LineAngularDimension(P(2, 0, 0), P(10, 0, 0), P(1, 1, 0), P(6, 6, 0), P(12, 5, 0));
    default: return new AcDb3PointAngularDimension(P(0, 0, 0), P(10, 0, 0), P(-3, 10, 0), P(2, 4, 0));
    }
}
}  // namespace

TEST(DimensionKinds, ClassNamesAndMeasurements) {
    struct Case { std::unique_ptr<AcDbDimension> dim; const wchar_t* cls; double value; const wchar_t* text; };
    // The rotated dimension measures along its angle 0, so the points (0, 0) and (10, 3) give 10,
    // while the aligned one takes the true distance, 5 for a 3-4-5 triangle. In the texts %%c
    // stands for the diameter sign and %%d for the degree sign. The arc point (-3, 1) lies between
    // the directions 45 and 180 degrees, which makes the measured angle 135.
    Case cases[] = {
        {std::make_unique<AcDbRotatedDimension>(0, P(0, 0, 0), P(10, 3, 0), P(0, 5, 0)), L"AcDbRotatedDimension", 10, L"10.0000"},
        {std::make_unique<AcDbAlignedDimension>(P(0, 0, 0), P(3, 4, 0), P(0, 5, 0)), L"AcDbAlignedDimension", 5, L"5.0000"},
        {std::make_unique<AcDbRadialDimension>(P(1, 1, 0), P(4, 5, 0), 2.0), L"AcDbRadialDimension", 5, L"R5.0000"},
        {std::make_unique<AcDbDiametricDimension>(P(5, 0, 0), P(-5, 0, 0), 1.0), L"AcDbDiametricDimension", 10, L"%%c10.0000"},
        {std::make_unique<AcDb2LineAngularDimension>(P(0, 0, 0), P(10, 0, 0), P(0, 0, 0), P(10, 10, 0), P(10, 3, 0)),
         L"AcDb2LineAngularDimension", kPi / 4, L"45%%d"},
        // the arc point on the other side of the vertex picks the opposite angle
        {std::make_unique<AcDb2LineAngularDimension>(P(0, 0, 0), P(10, 0, 0), P(0, 0, 0), P(10, 10, 0), P(-3, 1, 0)),
         L"AcDb2LineAngularDimension", 3 * kPi / 4, L"135%%d"},
        {std::make_unique<AcDb3PointAngularDimension>(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(5, 5, 0)),
         L"AcDb3PointAngularDimension", kPi / 2, L"90%%d"},
        {std::make_unique<AcDb3PointAngularDimension>(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(-5, -5, 0)),
         L"AcDb3PointAngularDimension", 3 * kPi / 2, L"270%%d"},
    };
    for (Case& c : cases) {
        EXPECT_STREQ(c.cls, c.dim->isA()->name());
        // Starts at a value no case expects, so a measurement that reports success without writing
        // the result is caught.
        double m = -1;
        ASSERT_EQ(Acad::eOk, c.dim->measurement(m));
        EXPECT_NEAR(c.value, m, kTol) << c.cls;
        EXPECT_EQ(std::wstring(c.text), c.dim->formattedText()) << c.cls;
        EXPECT_TRUE(c.dim->isKindOf(AcDbDimension::desc()));
    }
    // an override keeps "<>" for the measured value, prefix included
    AcDbRadialDimension r(P(0, 0, 0), P(3, 4, 0), 0, L"<> max");
    EXPECT_EQ(std::wstring(L"R5.0000 max"), r.formattedText());
    // The stored override keeps its placeholder; the measured text is put in when formattedText is
    // asked for, so it follows later changes of the points.
    EXPECT_STREQ(L"<> max", r.dimensionText());
    EXPECT_EQ(Acad::eInvalidInput, r.setLeaderLength(-1));
    // NaN needs its own check: a plain test for "less than zero" would let it through, since every
    // comparison with NaN is false.
    EXPECT_EQ(Acad::eInvalidInput, r.setLeaderLength(std::nan("")));
}

TEST(DimensionKinds, RadialAndDiametricExplodeTransformAndExtents) {
    AcDbDatabase db(true, true);
    {
        Parts p;
        // The line runs from the centre through the chord point and on by the leader length: 10 +
        // 2 = 12.
        explodeInDb(&db, new AcDbRadialDimension(P(0, 0, 0), P(10, 0, 0), 2.0), p);
        ASSERT_EQ(1u, p.lines.size());
        ASSERT_EQ(1u, p.refs.size());
        ASSERT_EQ(1u, p.texts.size());
        EXPECT_TRUE(p.other.empty() && p.arcs.empty());
        EXPECT_TRUE(samePoint(p.lines[0]->startPoint(), P(0, 0, 0)));
        EXPECT_TRUE(samePoint(p.lines[0]->endPoint(), P(12, 0, 0)));
        // The arrow's tip is on the circle, not at the end of the leader, and it points outwards.
        // Its block is one unit long, so the scale 0.18 is the arrow size.
        expectRef(p.refs[0], P(10, 0, 0), 0, 0.18, L"_ClosedFilled");
        EXPECT_EQ(L"R10.0000", textOf(p.texts[0]));
        // above the middle of the leader: gap 0.09 plus half the 0.18 text height
        EXPECT_TRUE(samePoint(p.texts[0]->alignmentPoint(), P(11, 0.18, 0)));
    }
    {
        Parts p;
        explodeInDb(&db, new AcDbDiametricDimension(P(5, 0, 0), P(-5, 0, 0), 1.0), p);
        ASSERT_EQ(1u, p.lines.size());
        ASSERT_EQ(2u, p.refs.size());
        ASSERT_EQ(1u, p.texts.size());
        // The line spans the whole diameter from the far chord point and then runs past the near
        // one by the leader: 5 + 1 = 6.
        EXPECT_TRUE(samePoint(p.lines[0]->startPoint(), P(-5, 0, 0)));
        EXPECT_TRUE(samePoint(p.lines[0]->endPoint(), P(6, 0, 0)));
        expectRef(p.refs[0], P(5, 0, 0), 0, 0.18, L"_ClosedFilled");
        // The arrow at the far side points the opposite way, hence the rotation of pi.
        expectRef(p.refs[1], P(-5, 0, 0), kPi, 0.18, L"_ClosedFilled");
        EXPECT_EQ(L"%%c10.0000", textOf(p.texts[0]));
        // The text is centred on the leader part, between x = 5 and x = 6, not on the diameter.
        EXPECT_TRUE(samePoint(p.texts[0]->alignmentPoint(), P(5.5, 0.18, 0)));
    }

    struct Case { const char* what; AcGeMatrix3d m; P center, chord, text; double leader, textAngle, arrowAngle; };
    // In the scaled row the geometry grows by 3 and then moves: the chord goes to 30 + 1 = 31 and
    // the leader to 6, so the text sits at x = (31 + 37) / 2 = 34. Its height above the line stays
    // 0.18, because text and gap sizes come from the style and a transform leaves them alone.
    const Case cases[] = {
        {"turned a quarter", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis), P(0, 0, 0), P(0, 10, 0), P(-0.18, 11, 0), 2,
         kPi / 2, kPi / 2},
        // mirrored: the text still reads left to right, above the leader
        {"mirrored", AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis)), P(0, 0, 0), P(-10, 0, 0),
         P(-11, 0.18, 0), 2, 0, kPi},
        {"scaled and moved", AcGeMatrix3d::translation(AcGeVector3d(1, 2, 0)) * AcGeMatrix3d::scaling(3, P(0, 0, 0)), P(1, 2, 0),
         P(31, 2, 0), P(34, 2.18, 0), 6, 0, 0},
    };
    for (const Case& c : cases) {
        // This dimension stays outside any database, so it is exploded directly with explodeAll.
        AcDbRadialDimension d(P(0, 0, 0), P(10, 0, 0), 2.0);
        ASSERT_EQ(Acad::eOk, d.transformBy(c.m)) << c.what;
        EXPECT_TRUE(samePoint(d.center(), c.center)) << c.what;
        EXPECT_TRUE(samePoint(d.chordPoint(), c.chord)) << c.what;
        EXPECT_NEAR(c.leader, d.leaderLength(), kTol) << c.what;
        EXPECT_TRUE(samePoint(d.textPosition(), c.text)) << c.what;
        Parts p;
        explodeAll(&d, p);
        ASSERT_EQ(1u, p.texts.size());
        EXPECT_NEAR(c.textAngle, p.texts[0]->rotation(), kTol) << c.what;
        // no database: the arrow is drawn in place as a solid whose tip is the chord point
        ASSERT_EQ(1u, p.other.size()) << c.what;
        auto* s = AcDbSolid::cast(p.other[0]);
        ASSERT_NE(nullptr, s);
        AcGePoint3d tip, b1, b2;
        s->getPointAt(0, tip);
        s->getPointAt(1, b1);
        s->getPointAt(2, b2);
        EXPECT_TRUE(samePoint(tip, c.chord)) << c.what;
        // From the middle of the solid's base to its tip: the length is the arrow size and the
        // direction is where the arrow points.
        AcGeVector3d back = tip - (b1 + (b2 - b1) * 0.5);
        EXPECT_NEAR(0.18, back.length(), 1e-9) << c.what;
        // Brings the angle into 0..2pi. The tiny amount added before fmod and taken off afterwards
        // keeps an angle of -1e-17, which is rounding noise around 0, from turning into nearly
        // 2pi.
        EXPECT_NEAR(c.arrowAngle, std::fmod(std::atan2(back.y, back.x) + 2 * kPi + 1e-12, 2 * kPi) - 1e-12, 1e-6) << c.what;
    }

    AcDbDiametricDimension dd(P(5, 0, 0), P(-5, 0, 0), 1.0);
    AcDbExtents ext;
    ASSERT_EQ(Acad::eOk, dd.getGeomExtents(ext));
    EXPECT_TRUE(samePoint(ext.minPoint(), P(-5, 0, 0)));
    // The box takes in the line and the position of the text, hence the y of 0.18. It does not
    // cover the height of the letters or the width of the arrows; otherwise the lower edge would
    // be below 0.
    EXPECT_TRUE(samePoint(ext.maxPoint(), P(6, 0.18, 0)));
    AcGeMatrix3d skew;
    skew.setToScaling(1.0);
    // Starting from the identity, only y is doubled. A circle would become an ellipse, so the
    // transform is refused and the check after it makes sure that the points were not touched.
    skew(1, 1) = 2;
    EXPECT_EQ(Acad::eCannotScaleNonUniformly, dd.transformBy(skew));
    EXPECT_TRUE(samePoint(dd.chordPoint(), P(5, 0, 0)));
}

TEST(DimensionKinds, AngularExplodeAndExtents) {
    AcDbDatabase db(true, true);
    // The distance from the vertex (0, 0) to the arc point (5, 5), about 7.07, which is the radius
    // of the dimension arc.
    const double r = std::sqrt(50.0);
    {
        Parts p;
        explodeInDb(&db, new AcDb3PointAngularDimension(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(5, 5, 0)), p);
        // the points lie beyond the arc: extension lines run inwards to a little inside it
        ASSERT_EQ(2u, p.lines.size());
        // The extension line starts 0.0625 from the measured point and ends 0.18 past the arc.
        // Since the point at 10 lies outside the arc of 7.07, both amounts are taken towards the
        // vertex.
        EXPECT_TRUE(samePoint(p.lines[0]->startPoint(), P(10 - 0.0625, 0, 0)));
        EXPECT_TRUE(samePoint(p.lines[0]->endPoint(), P(r - 0.18, 0, 0)));
        EXPECT_TRUE(samePoint(p.lines[1]->startPoint(), P(0, 10 - 0.0625, 0)));
        EXPECT_TRUE(samePoint(p.lines[1]->endPoint(), P(0, r - 0.18, 0)));
        ASSERT_EQ(1u, p.arcs.size());
        EXPECT_TRUE(samePoint(p.arcs[0]->center(), P(0, 0, 0)));
        EXPECT_NEAR(r, p.arcs[0]->radius(), kTol);
        EXPECT_NEAR(0, p.arcs[0]->startAngle(), kTol);
        EXPECT_NEAR(kPi / 2, p.arcs[0]->endAngle(), kTol);
        ASSERT_EQ(2u, p.refs.size());
        // arrows along the arc, pointing out of it
        expectRef(p.refs[0], P(r, 0, 0), 3 * kPi / 2, 0.18, L"_ClosedFilled");
        // Each arrow follows the tangent at its end of the arc. At (0, r) the counter-clockwise
        // direction is pi, while at (r, 0) the arrow looks back along the arc, which is 3pi/2.
        expectRef(p.refs[1], P(0, r, 0), kPi, 0.18, L"_ClosedFilled");
        ASSERT_EQ(1u, p.texts.size());
        EXPECT_EQ(L"90%%d", textOf(p.texts[0]));
        // The text is centred at r + 0.18 from the vertex along the bisector at 45 degrees, so x
        // and y are that distance divided by sqrt 2.
        double t = (r + 0.18) / std::sqrt(2.0);
        EXPECT_TRUE(samePoint(p.texts[0]->alignmentPoint(), P(t, t, 0)));
        // The tangent at 45 degrees runs at 135 or at 315 degrees. The second is taken because
        // text turned to 135 would be upside down.
        EXPECT_NEAR(7 * kPi / 4, p.texts[0]->rotation(), kTol);
    }
    {
        // lines short of the arc: extension lines from their ends out past it
        Parts p;
        // The arc point (12, 16) is 20 from the crossing and the lines end at 10, so the extension
        // lines run from 10.0625 to 20.18, outwards this time.
        explodeInDb(&db, new AcDb2LineAngularDimension(P(2, 0, 0), P(10, 0, 0), P(0, 2, 0), P(0, 10, 0), P(12, 16, 0)), p);
        ASSERT_EQ(2u, p.lines.size());
        EXPECT_TRUE(samePoint(p.lines[0]->startPoint(), P(10.0625, 0, 0)));
        EXPECT_TRUE(samePoint(p.lines[0]->endPoint(), P(20.18, 0, 0)));
        EXPECT_TRUE(samePoint(p.lines[1]->startPoint(), P(0, 10.0625, 0)));
        EXPECT_TRUE(samePoint(p.lines[1]->endPoint(), P(0, 20.18, 0)));
        ASSERT_EQ(1u, p.arcs.size());
        EXPECT_NEAR(20, p.arcs[0]->radius(), kTol);
        EXPECT_EQ(2u, p.refs.size());
        EXPECT_EQ(1u, p.texts.size());
    }
    {
        // the arc crossing both lines needs no extension lines
        Parts p;
        explodeInDb(&db, new AcDb2LineAngularDimension(P(2, 0, 0), P(10, 0, 0), P(0, 2, 0), P(0, 10, 0), P(3, 4, 0)), p);
        EXPECT_EQ(0u, p.lines.size());
        ASSERT_EQ(1u, p.arcs.size());
        // The radius 5 lies between the near ends at 2 and the far ends at 10, so the arc meets
        // the drawn lines themselves.
        EXPECT_NEAR(5, p.arcs[0]->radius(), kTol);
    }
    // extents: the arc's own extremes count, not only its ends
    struct Case { std::unique_ptr<AcDbDimension> dim; P lo, hi; };
    // In the second case the arc point (-3, -4) picks the 270 degree side with radius 5. That arc
    // passes 180 and 270 degrees, so the box reaches -5 in both directions although no given point
    // lies there.
    Case cases[] = {
        {std::make_unique<AcDb3PointAngularDimension>(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(5, 5, 0)), P(0, 0, 0), P(10, 10, 0)},
        {std::make_unique<AcDb3PointAngularDimension>(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(-3, -4, 0)), P(-5, -5, 0), P(5, 5, 0)},
    };
    for (Case& c : cases) {
        AcDbExtents ext;
        ASSERT_EQ(Acad::eOk, c.dim->getGeomExtents(ext));
        EXPECT_TRUE(samePoint(ext.minPoint(), c.lo));
        // the text sits outside the arc; the box reaches at least the arc
        EXPECT_GE(ext.maxPoint().x, c.hi.x - kTol);
        EXPECT_GE(ext.maxPoint().y, c.hi.y - kTol);
    }
    // parallel lines give no angle
    AcDb2LineAngularDimension par(P(0, 0, 0), P(10, 0, 0), P(0, 2, 0), P(10, 2, 0), P(5, 1, 0));
    double m = -1;
    // The result starts at -1 and must come back as 0, so parallel lines still give a defined
    // number to anyone who formats it.
    par.measurement(m);
    EXPECT_EQ(0, m);
    AcDbVoidPtrArray none;
    // Without a crossing point there is no arc to draw. The explode fails as a whole and leaves
    // the array empty, so nothing is left over to free.
    EXPECT_EQ(Acad::eInvalidInput, par.explode(none));
    EXPECT_EQ(0, none.length());
}

TEST(DimensionKinds, AngularTransformsKeepTheMeasuredSide) {
    struct Case { const char* what; AcGeMatrix3d m; P center, x1, x2, arc; };
    const Case cases[] = {
        {"mirrored in x", AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis)), P(0, 0, 0), P(10, 0, 0),
         P(0, -10, 0), P(5, -5, 0)},
        {"turned", AcGeMatrix3d::rotation(kPi, AcGeVector3d::kZAxis), P(0, 0, 0), P(-10, 0, 0), P(0, -10, 0), P(-5, -5, 0)},
        {"moved", AcGeMatrix3d::translation(AcGeVector3d(3, -1, 2)), P(3, -1, 2), P(13, -1, 2), P(3, 9, 2), P(8, 4, 2)},
    };
    // Every case starts from the same right angle in the first quadrant. If the arc point were not
    // carried along with the others, the measured angle would jump to 270 degrees.
    for (const Case& c : cases) {
        AcDb3PointAngularDimension d(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(5, 5, 0));
        ASSERT_EQ(Acad::eOk, d.transformBy(c.m)) << c.what;
        EXPECT_TRUE(samePoint(d.centerPoint(), c.center)) << c.what;
        EXPECT_TRUE(samePoint(d.xLine1Point(), c.x1)) << c.what;
        EXPECT_TRUE(samePoint(d.xLine2Point(), c.x2)) << c.what;
        EXPECT_TRUE(samePoint(d.arcPoint(), c.arc)) << c.what;
        double m = 0;
        d.measurement(m);
        EXPECT_NEAR(kPi / 2, m, kTol) << c.what;
        // the text stays on the arc's side, at its middle
        AcGeVector3d toText = d.textPosition() - c.center, toArc = c.arc - c.center;
        // The cross product of two unit vectors is zero when they are parallel, which opposite
        // directions also are. The dot product in the next check rules out a text on the far side
        // of the vertex.
        EXPECT_NEAR(0, toText.normal().crossProduct(toArc.normal()).length(), 1e-9) << c.what;
        EXPECT_GT(toText.dotProduct(toArc), 0) << c.what;
    }
    // The arc point (-3, 4) is in the second quadrant, where neither line is drawn, so the angle
    // is taken between the second line and the first one extended backwards.
    AcDb2LineAngularDimension two(P(2, 0, 0), P(10, 0, 0), P(0, 2, 0), P(0, 10, 0), P(-3, 4, 0));
    ASSERT_EQ(Acad::eOk, two.transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis))));
    EXPECT_TRUE(samePoint(two.xLine1Start(), P(-2, 0, 0)));
    EXPECT_TRUE(samePoint(two.xLine2End(), P(0, 10, 0)));
    EXPECT_TRUE(samePoint(two.arcPoint(), P(3, 4, 0)));
    double m = 0;
    two.measurement(m);
    EXPECT_NEAR(kPi / 2, m, kTol);
}

TEST(DimensionArrows, PredefinedBlocksAreMadeOnceOnDemand) {
    AcDbDatabase db(true, true);
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(Acad::eOk, db.getBlockTable(bt, AcDb::kForRead));
    // A new drawing has no arrow blocks. They come into being when something asks for one, which
    // keeps unused blocks out of saved files.
    EXPECT_FALSE(bt->has(L"_ClosedFilled"));
    bt->close();
    EXPECT_TRUE(AcDmUtil::findArrowId(L"", &db).isNull());   // looking makes nothing
    EXPECT_TRUE(AcDmUtil::isBuiltInArrow(L"_open90"));
    EXPECT_FALSE(AcDmUtil::isBuiltInArrow(L"MyArrow"));
    // An empty name stands for the closed filled arrow. getArrowId makes the block when it is
    // missing, whereas findArrowId only looks it up.
    AcDbObjectId filled = AcDmUtil::getArrowId(L"", &db);
    ASSERT_FALSE(filled.isNull());
    EXPECT_EQ(std::wstring(L"_ClosedFilled"), blockName(filled));
    // Letter case and the leading underscore make no difference for predefined names. All
    // spellings must lead to the same id, or one drawing would collect several copies of an arrow.
    EXPECT_EQ(filled, AcDmUtil::getArrowId(L"_closedfilled", &db));
    EXPECT_EQ(filled, AcDmUtil::getArrowId(L"ClosedFilled", &db));
    EXPECT_EQ(filled, AcDmUtil::findArrowId(L"", &db));
    // the closed filled arrow: one solid, tip at the origin, one unit long and a third of a unit wide
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, filled, AcDb::kForRead));
    ASSERT_EQ(1u, rec->entityIds().size());
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, rec->entityIds()[0], AcDb::kForRead));
    auto* s = AcDbSolid::cast(e);
    ASSERT_NE(nullptr, s);
    AcGePoint3d v[3];
    for (int i = 0; i < 3; ++i) s->getPointAt(i, v[i]);
    // The tip comes first, then the two base corners. The block points along +x with its tip at
    // the origin, so a reference placed at the arrow position needs just a rotation and a scale.
    EXPECT_TRUE(samePoint(v[0], P(0, 0, 0)));
    EXPECT_TRUE(samePoint(v[1], P(-1, -1.0 / 6, 0)));
    EXPECT_TRUE(samePoint(v[2], P(-1, 1.0 / 6, 0)));
    EXPECT_EQ(0, e->colorIndex());   // drawn ByBlock: arrows take the dimension's colour
    e->close();
    rec->close();

    struct Case { const wchar_t* asked; const wchar_t* block; };
    const Case cases[] = {{L"_ARCHTICK", L"_ArchTick"}, {L"_dot", L"_Dot"}, {L"Open30", L"_Open30"}, {L"_Oblique", L"_Oblique"},
                          {L"_NONE", L"_None"}, {L"_DatumFilled", L"_DatumFilled"}, {L"_Integral", L"_Integral"}};
    for (const Case& c : cases) {
        // The canonical spelling is what the block is called in the drawing, whatever the caller
        // typed: "_ARCHTICK" gives "_ArchTick".
        EXPECT_STREQ(c.block, AcDmUtil::arrowBlockName(c.asked)) << c.asked;
        AcDbObjectId id = AcDmUtil::getArrowId(c.asked, &db);
        ASSERT_FALSE(id.isNull()) << c.asked;
        EXPECT_EQ(std::wstring(c.block), blockName(id));
        EXPECT_EQ(id, AcDmUtil::getArrowId(c.block, &db));
    }
    EXPECT_EQ(nullptr, AcDmUtil::arrowBlockName(L"NOSUCH"));
    // An unknown name gives a null id and no empty block in its place.
    EXPECT_TRUE(AcDmUtil::getArrowId(L"NOSUCH", &db).isNull());
    // a block of the drawing under that name is taken as it is
    AcDbObjectId mineId;
    auto* mine = newBlockRecord(&db, L"MyArrow", mineId);
    ASSERT_NE(mine, nullptr);
    mine->close();
    EXPECT_EQ(mineId, AcDmUtil::getArrowId(L"MyArrow", &db));
    // the style's style record resolves the predefined names once they are made
    AcDbDimStyleTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getDimStyleTable(t, AcDb::kForWrite));
    AcDbDimStyleTableRecord* st = nullptr;
    ASSERT_EQ(Acad::eOk, t->getAt(L"Standard", st, AcDb::kForWrite));
    // The name resolves to an id because the loop above has already made the _ArchTick block.
    EXPECT_EQ(Acad::eOk, st->setDimblk(L"_archtick"));
    EXPECT_EQ(AcDmUtil::getArrowId(L"_ArchTick", &db), st->dimblk());
    st->close();
    t->close();
}

TEST(DimensionArrows, StyleChoosesArrowsTicksAndSize) {
    AcDbDatabase db(true, true);
    AcDbDimStyleTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getDimStyleTable(t, AcDb::kForWrite));
    // Adds a named style, applies the settings and returns its id. The settings run after the
    // record has joined the table, and the table has to be open for write for as long as this is
    // in use.
    auto add = [&](const wchar_t* name, auto set) {
        auto* rec = new AcDbDimStyleTableRecord;
        rec->setName(name);
        AcDbObjectId id;
        // A non-fatal check, because the fatal ones return without a value and cannot be used in a
        // function that returns an id.
        EXPECT_EQ(Acad::eOk, t->add(id, rec));
        set(rec);
        rec->close();
        return id;
    };
    AcDbObjectId dot = AcDmUtil::getArrowId(L"_DOT", &db), open = AcDmUtil::getArrowId(L"_OPEN", &db);
    AcDbObjectId same = add(L"Same", [&](AcDbDimStyleTableRecord* r) { r->setDimblk(dot); r->setDimasz(0.5); });
    // With DIMSAH on, the two ends take DIMBLK1 and DIMBLK2 instead of the common block. The
    // overall scale multiplies the arrow size: 2 * 0.18 = 0.36.
    AcDbObjectId split = add(L"Split", [&](AcDbDimStyleTableRecord* r) {
        r->setDimsah(1);
        r->setDimblk1(dot);
        r->setDimblk2(open);
        r->setDimscale(2);
    });
    // A tick size above zero replaces the arrow blocks by oblique strokes. The expected scale is
    // twice the tick size, 0.2 for 0.1, and DIMDLE lengthens the dimension line by 0.3 at both
    // ends.
    AcDbObjectId ticks = add(L"Ticks", [&](AcDbDimStyleTableRecord* r) { r->setDimtsz(0.1); r->setDimdle(0.3); });
    t->close();

    struct Case { AcDbObjectId style; double scale; const wchar_t* first; const wchar_t* second; double lineFrom, lineTo; };
    const Case cases[] = {
        {same, 0.5, L"_Dot", L"_Dot", 0, 10},
        {split, 0.36, L"_Dot", L"_Open", 0, 10},
        // ticks: oblique strokes reaching the tick size either side, the dimension line running on by DIMDLE
        {ticks, 0.2, L"_Oblique", L"_Oblique", -0.3, 10.3},
    };
    for (const Case& c : cases) {
        Parts p;
        explodeInDb(&db, new AcDbRotatedDimension(0, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0), nullptr, c.style), p);
        ASSERT_EQ(2u, p.refs.size());
        // The first arrow stands at the left end of the dimension line and points left, away from
        // the measured span, hence pi; the second points right.
        expectRef(p.refs[0], P(0, 5, 0), kPi, c.scale, c.first);
        expectRef(p.refs[1], P(10, 5, 0), 0, c.scale, c.second);
        // Two extension lines come first and the dimension line is third, so index 2 is the one
        // that changes with the style.
        ASSERT_EQ(3u, p.lines.size());
        EXPECT_TRUE(samePoint(p.lines[2]->startPoint(), P(c.lineFrom, 5, 0)));
        EXPECT_TRUE(samePoint(p.lines[2]->endPoint(), P(c.lineTo, 5, 0)));
    }
}

TEST(DimensionKinds, EveryKindExplodesIntoLinesTextsAndArrowBlocks) {
    AcDbDatabase db(true, true);
    // These are plain pointers because explodeInDb gives each dimension to the database during the
    // loop. None may be deleted here.
    std::vector<AcDbDimension*> dims = {
        new AcDbRotatedDimension(0, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0)),
        new AcDbAlignedDimension(P(0, 0, 0), P(3, 4, 0), P(-4, 3, 0)),
        new AcDbRadialDimension(P(0, 0, 0), P(3, 4, 0), 1),
        new AcDbDiametricDimension(P(3, 4, 0), P(-3, -4, 0), 1),
        new AcDb2LineAngularDimension(P(0, 0, 0), P(10, 0, 0), P(0, 0, 0), P(10, 10, 0), P(10, 3, 0)),
        new AcDb3PointAngularDimension(P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(5, 5, 0)),
    };
    // One count per kind, in the order of the list above. The radial dimension has a single arrow,
    // the others have two.
    const unsigned arrows[] = {2, 2, 1, 2, 2, 2};
    for (size_t i = 0; i < dims.size(); ++i) {
        dims[i]->setColorIndex(3);
        Parts p;
        explodeInDb(&db, dims[i], p);
        // Within a database the arrows must come out as block references, so a piece in this list
        // would mean that an arrow was drawn in place as a solid.
        EXPECT_TRUE(p.other.empty()) << i;
        EXPECT_FALSE(p.lines.empty()) << i;
        EXPECT_EQ(1u, p.texts.size()) << i;
        EXPECT_EQ(arrows[i], p.refs.size()) << i;
        for (AcDbBlockReference* r : p.refs) EXPECT_EQ(std::wstring(L"_ClosedFilled"), blockName(r->blockTableRecord()));
        // The dimension's colour was set before exploding, and it has to reach the arrows and
        // texts as well as the lines.
        for (int k = 0; k < p.all.length(); ++k) EXPECT_EQ(3, static_cast<AcDbEntity*>(p.all[k])->colorIndex()) << i;
    }
}

TEST(DimensionKinds, DxfRoundTripOfEveryKind) {
    TempDir dir;
    AcDbDatabase db(true, true);
    std::vector<AcDbObjectId> ids;
    // Turned by 90 degrees, this dimension measures along y, so it gives 3 and not 10. The slant
    // leans the extension lines and leaves the measurement alone.
    auto* rot = new AcDbRotatedDimension(kPi / 2, P(0, 0, 0), P(10, 3, 0), P(-4, 0, 0), L"<> mm");
    rot->setOblique(kPi / 3);
    ids.push_back(addToModel(&db, rot));
    ids.push_back(addToModel(&db, new AcDbAlignedDimension(P(0, 0, 0), P(3, 4, 0), P(-4, 3, 0))));
    auto* rad = new AcDbRadialDimension(P(20, 0, 0), P(23, 4, 0), 1.5, L"R=<>");
    // Placing the text by hand marks it as moved. That shows in the file as 4 + 32 + 128 = 164 for
    // the radial kind, while the others keep 32 plus their kind.
    rad->setTextPosition(P(25, 6, 0));
    ids.push_back(addToModel(&db, rad));
    ids.push_back(addToModel(&db, new AcDbDiametricDimension(P(33, 4, 0), P(27, -4, 0), 2)));
    ids.push_back(addToModel(&db, new AcDb2LineAngularDimension(P(40, 0, 0), P(50, 0, 0), P(40, 0, 0), P(50, 10, 0), P(50, 3, 0))));
    auto* three = new AcDb3PointAngularDimension(P(60, 0, 0), P(70, 0, 0), P(60, 10, 0), P(55, -5, 0));
    ids.push_back(addToModel(&db, three));
    for (AcDbObjectId id : ids) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
        // Draws the block of each dimension anew before saving. The script looks for the arrow
        // inserts inside that block, not among the entities of the model.
        EXPECT_EQ(Acad::eOk, AcDbDimension::cast(e)->recomputeDimBlock());
        e->close();
    }
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("kinds.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    std::string out;
    // An independent reader audits the file, then prints for each dimension its type number and
    // the names of the arrow blocks used in its picture.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("kinds.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "for d in doc.modelspace().query('DIMENSION'):\n"
                           "    names = sorted(set(i.dxf.name for i in d.get_geometry_block().query('INSERT')))\n"
                           "    print('DIM', d.dxf.dimtype, ','.join(names))\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // group 70: the kind, 32 (block of its own) always, 128 when the text was moved
    for (const char* line : {"DIM 32 _ClosedFilled", "DIM 33 _ClosedFilled", "DIM 164 _ClosedFilled", "DIM 35 _ClosedFilled",
                             "DIM 34 _ClosedFilled", "DIM 37 _ClosedFilled"})
        EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;

    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("kinds.dxf").c_str())) << back.lastError();
    std::vector<AcDbObjectId> got = modelIds(&back);
    ASSERT_EQ(6u, got.size());
    // The classes in the order in which the dimensions were added; the loop pairs the entities
    // read back with the saved ones by position.
    const wchar_t* classes[] = {L"AcDbRotatedDimension", L"AcDbAlignedDimension", L"AcDbRadialDimension",
                                L"AcDbDiametricDimension", L"AcDb2LineAngularDimension", L"AcDb3PointAngularDimension"};
    for (size_t i = 0; i < got.size(); ++i) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, got[i], AcDb::kForRead));
        EXPECT_STREQ(classes[i], e->isA()->name());
        AcDbEntity* o = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(o, ids[i], AcDb::kForRead));
        // The two start values differ, so if neither measurement wrote a result the comparison
        // would fail instead of passing by accident.
        double a = 0, b = 1;
        AcDbDimension::cast(o)->measurement(a);
        AcDbDimension::cast(e)->measurement(b);
        EXPECT_NEAR(a, b, kTol) << i;
        EXPECT_TRUE(samePoint(AcDbDimension::cast(e)->textPosition(), AcDbDimension::cast(o)->textPosition())) << i;
        EXPECT_STREQ(AcDbDimension::cast(o)->dimensionText(), AcDbDimension::cast(e)->dimensionText());
        if (auto* r = AcDbRotatedDimension::cast(e)) {
            EXPECT_NEAR(kPi / 3, r->oblique(), kTol);
            EXPECT_TRUE(samePoint(r->dimLinePoint(), P(-4, 0, 0)));
        } else if (auto* r = AcDbRadialDimension::cast(e)) {
            EXPECT_TRUE(samePoint(r->center(), P(20, 0, 0)));
            EXPECT_TRUE(samePoint(r->chordPoint(), P(23, 4, 0)));
            EXPECT_NEAR(1.5, r->leaderLength(), kTol);
            // The moved flag has to survive too. Without it the next edit would put the text back
            // where the style wants it.
            EXPECT_FALSE(r->isUsingDefaultTextPosition());
        } else if (auto* r = AcDbDiametricDimension::cast(e)) {
            EXPECT_TRUE(samePoint(r->chordPoint(), P(33, 4, 0)));
            EXPECT_TRUE(samePoint(r->farChordPoint(), P(27, -4, 0)));
            EXPECT_NEAR(2, r->leaderLength(), kTol);
        } else if (auto* r = AcDb2LineAngularDimension::cast(e)) {
            EXPECT_TRUE(samePoint(r->xLine1Start(), P(40, 0, 0)));
            EXPECT_TRUE(samePoint(r->xLine1End(), P(50, 0, 0)));
            EXPECT_TRUE(samePoint(r->xLine2Start(), P(40, 0, 0)));
            EXPECT_TRUE(samePoint(r->xLine2End(), P(50, 10, 0)));
            EXPECT_TRUE(samePoint(r->arcPoint(), P(50, 3, 0)));
        } else if (auto* r = AcDb3PointAngularDimension::cast(e)) {
            EXPECT_TRUE(samePoint(r->centerPoint(), P(60, 0, 0)));
            EXPECT_TRUE(samePoint(r->xLine1Point(), P(70, 0, 0)));
            EXPECT_TRUE(samePoint(r->xLine2Point(), P(60, 10, 0)));
            EXPECT_TRUE(samePoint(r->arcPoint(), P(55, -5, 0)));
        }
        o->close();
        e->close();
    }
}

TEST(DimensionKinds, DxfTypeGroupPicksTheClass) {
    // a hand-made entities section: one DIMENSION per type value, flags included; 7 is no kind and stays as read
    TempDir dir;
    AcDbDatabase db(true, true);
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("empty.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    std::string text = readText(dir.file("empty.dxf"));
    size_t at = text.find("ENTITIES");
    ASSERT_NE(std::string::npos, at);
    at = text.find('\n', at) + 1;
    struct Case { int flags; const wchar_t* cls; };
    // The low bits of the number give the kind and the higher ones are flags: 162 is 128 + 32 + 2
    // and 165 is 128 + 32 + 5. On an ordinate dimension, 64 says that it measures x.
    const Case cases[] = {{0, L"AcDbRotatedDimension"}, {33, L"AcDbAlignedDimension"}, {162, L"AcDb2LineAngularDimension"},
                          {3, L"AcDbDiametricDimension"}, {36, L"AcDbRadialDimension"}, {165, L"AcDb3PointAngularDimension"},
                          {32 | 64 | 6, L"AcDbOrdinateDimension"}, {7, nullptr}};
    std::string ents;
    // Every entity in a drawing needs a handle of its own, so the number goes up by one for each
    // DIMENSION written.
    int handle = 0xF000;
    for (const Case& c : cases) {
        char buf[512];
        // All cases carry the same point groups with different coordinates per group. The checks
        // below can therefore tell from a value which group a class read it from.
        std::snprintf(buf, sizeof buf,
                      "  0\nDIMENSION\n  5\n%X\n  8\n0\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n 70\n%d\n"
                      " 13\n5.0\n 23\n6.0\n 33\n0.0\n 14\n7.0\n 24\n8.0\n 34\n0.0\n 15\n9.0\n 25\n1.0\n 35\n0.0\n"
                      " 16\n2.0\n 26\n3.0\n 36\n0.0\n 40\n0.5\n",
                      handle++, c.flags);
        ents += buf;
    }
    text.insert(at, ents);
    writeText(dir.file("types.dxf"), text);
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("types.dxf").c_str())) << back.lastError();
    std::vector<AcDbObjectId> got = modelIds(&back);
    // Type 7 is counted as well: it is kept as an entity that is no dimension, so saving the
    // drawing again need not lose it.
    ASSERT_EQ(8u, got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, got[i], AcDb::kForRead));
        if (cases[i].cls) {
            EXPECT_STREQ(cases[i].cls, e->isA()->name()) << i;
        } else {
            EXPECT_EQ(nullptr, AcDbDimension::cast(e));
        }
        // the text position counts as the user's only with flag 128
        if (auto* d = AcDbDimension::cast(e)) {
            // Among the cases only 162 and 165 contain 128, so for the other dimensions the text
            // counts as placed by the style, even though group 11 is present.
            EXPECT_EQ((cases[i].flags & 128) == 0, d->isUsingDefaultTextPosition()) << i;
        }
        if (auto* r = AcDbRadialDimension::cast(e)) {
            // For a radial dimension group 10 is the centre, 15 the point on the circle and 40 the
            // leader length.
            EXPECT_TRUE(samePoint(r->center(), P(1, 2, 0)));
            EXPECT_TRUE(samePoint(r->chordPoint(), P(9, 1, 0)));
            EXPECT_NEAR(0.5, r->leaderLength(), kTol);
        }
        if (auto* r = AcDb2LineAngularDimension::cast(e)) {
            // The first line comes from groups 13 and 14. The second is split: it starts at group
            // 15 and ends at group 10. The arc point is group 16 and the text position is group
            // 11.
            EXPECT_TRUE(samePoint(r->xLine1Start(), P(5, 6, 0)));
            EXPECT_TRUE(samePoint(r->xLine1End(), P(7, 8, 0)));
            EXPECT_TRUE(samePoint(r->xLine2Start(), P(9, 1, 0)));
            EXPECT_TRUE(samePoint(r->xLine2End(), P(1, 2, 0)));
            EXPECT_TRUE(samePoint(r->arcPoint(), P(2, 3, 0)));
            EXPECT_TRUE(samePoint(r->textPosition(), P(3, 4, 0)));
        }
        if (auto* r = AcDb3PointAngularDimension::cast(e)) {
            // Here group 10 is the arc point and group 15 the vertex, so the same groups mean
            // something else than in the radial and two-line kinds.
            EXPECT_TRUE(samePoint(r->arcPoint(), P(1, 2, 0)));
            EXPECT_TRUE(samePoint(r->centerPoint(), P(9, 1, 0)));
        }
        if (auto* r = AcDbOrdinateDimension::cast(e)) {
            // For the ordinate kind group 10 is the origin, 13 the measured point and 14 the end
            // of the leader.
            EXPECT_TRUE(r->isUsingXAxis());
            EXPECT_TRUE(samePoint(r->origin(), P(1, 2, 0)));
            EXPECT_TRUE(samePoint(r->definingPoint(), P(5, 6, 0)));
            EXPECT_TRUE(samePoint(r->leaderEndPoint(), P(7, 8, 0)));
        }
        e->close();
    }
}

TEST(DimensionKinds, CloneKeepsEveryField) {
    // All five points differ, so two fields swapped in the copy would be noticed. They share z = 3
    // to keep the dimension in one plane.
    AcDb2LineAngularDimension d(P(1, 2, 3), P(4, 5, 3), P(6, 7, 3), P(8, 9, 3), P(10, 11, 3), L"<>!");
    std::unique_ptr<AcRxObject> c(d.clone());
    auto* r = AcDb2LineAngularDimension::cast(c.get());
    ASSERT_NE(nullptr, r);
    EXPECT_TRUE(samePoint(r->xLine1Start(), P(1, 2, 3)));
    EXPECT_TRUE(samePoint(r->xLine1End(), P(4, 5, 3)));
    EXPECT_TRUE(samePoint(r->xLine2Start(), P(6, 7, 3)));
    EXPECT_TRUE(samePoint(r->xLine2End(), P(8, 9, 3)));
    EXPECT_TRUE(samePoint(r->arcPoint(), P(10, 11, 3)));
    EXPECT_STREQ(L"<>!", r->dimensionText());
    AcDbDiametricDimension dd(P(1, 0, 0), P(-1, 0, 0), 0.75);
    std::unique_ptr<AcRxObject> c2(dd.clone());
    auto* r2 = AcDbDiametricDimension::cast(c2.get());
    ASSERT_NE(nullptr, r2);
    EXPECT_NEAR(0.75, r2->leaderLength(), kTol);
    EXPECT_TRUE(samePoint(r2->farChordPoint(), P(-1, 0, 0)));
    // every kind: the copy measures, places its text and covers the same
    for (int k = 0; k < 6; ++k) {
        std::unique_ptr<AcDbDimension> a(makeKind(k));
        a->setDimensionText(L"<> x");
        // The axis is neither parallel nor perpendicular to the plane, so the dimension ends up
        // tilted and the copy has to carry the normal and the angles within the plane as well.
        a->transformBy(AcGeMatrix3d::rotation(0.7, AcGeVector3d(1, 0, 1)));
        std::unique_ptr<AcRxObject> c(a->clone());
        auto* b = AcDbDimension::cast(c.get());
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(a->isA(), b->isA());
        double ma = 0, mb = 1;
        a->measurement(ma);
        b->measurement(mb);
        EXPECT_NEAR(ma, mb, kTol) << k;
        EXPECT_EQ(a->formattedText(), b->formattedText());
        EXPECT_TRUE(samePoint(b->textPosition(), a->textPosition())) << k;
        EXPECT_TRUE(b->normal().isEqualTo(a->normal())) << k;
        AcDbExtents ea, eb;
        a->getGeomExtents(ea);
        b->getGeomExtents(eb);
        // Equal boxes cover what the getters do not show one by one, since the extents are derived
        // from all of the copied geometry.
        EXPECT_TRUE(near(ea.minPoint(), eb.minPoint()) && near(ea.maxPoint(), eb.maxPoint())) << k;
    }
}

TEST(DimensionStyles, ValuesOfAnotherStyleBecomeTheDimensionsOwn) {
    TempDir dir;
    AcDbDatabase db(true, true);
    AcDbObjectId dot = AcDmUtil::getArrowId(L"_Dot", &db);
    AcDbDimStyleTable* t = nullptr;
    ASSERT_EQ(Acad::eOk, db.getDimStyleTable(t, AcDb::kForWrite));
    AcDbObjectId standard;
    ASSERT_EQ(Acad::eOk, t->getAt(L"Standard", standard));
    auto* big = new AcDbDimStyleTableRecord;
    big->setName(L"Big");
    AcDbObjectId bigId;
    ASSERT_EQ(Acad::eOk, t->add(bigId, big));
    // The new style differs from Standard in arrow size, decimals and arrow block. These are the
    // differences that have to turn up later as the dimension's own values.
    big->setDimasz(0.5);
    big->setDimdec(2);
    big->setDimblk(dot);
    big->close();
    t->close();

    AcDbObjectId id = addToModel(&db, new AcDbRotatedDimension(0, P(0, 0, 0), P(10, 0, 0), P(0, 5, 0), nullptr, standard));
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
    auto* d = AcDbDimension::cast(e);
    // A null id names no style to take values from, so it is refused and the dimension stays as it
    // was.
    EXPECT_EQ(Acad::eInvalidInput, d->setDimstyleData(AcDbObjectId::kNull));
    ASSERT_EQ(Acad::eOk, d->setDimstyleData(bigId));
    EXPECT_EQ(standard, d->dimensionStyle());   // the style stays; its values are overridden
    EXPECT_NEAR(0.5, d->styleVars().asz, kTol);
    // Two decimals from the Big style: the text is 10.00 although the dimension still refers to
    // Standard, which would give 10.0000.
    EXPECT_EQ(std::wstring(L"10.00"), d->formattedText());
    // kept as AutoCAD keeps them: only what differs, after "DSTYLE"
    resbuf* x = d->xData(L"ACAD");
    ASSERT_NE(nullptr, x);
    std::vector<int> groups;
    int n = 0;
    // The first three items are the application name, the "DSTYLE" mark and the opening brace.
    // From there on group codes and values alternate, so codes sit at the odd positions. The
    // position is tested as well as the type because a value can also be of type 1070, as the
    // number of decimals is.
    for (resbuf* rb = x; rb; rb = rb->rbnext, ++n)
        if (n >= 3 && rb->restype == 1070 && n % 2 == 1) groups.push_back(rb->resval.rint);
    // The list returned by xData belongs to the caller and is released here, once its numbers have
    // been copied.
    acutRelRb(x);
    // arrow size, decimals, the text style (none in a new record) and the arrow block
    EXPECT_EQ((std::vector<int>{41, 271, 340, 342}), groups);
    EXPECT_EQ(Acad::eOk, d->recomputeDimBlock());
    e->close();
    {
        Parts p;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
        explodeAll(e, p);
        e->close();
        ASSERT_EQ(2u, p.refs.size());
        // The block reference shows that the overrides reach the drawing itself: the Dot block at
        // scale 0.5 instead of the closed arrow at 0.18.
        expectRef(p.refs[0], P(0, 5, 0), kPi, 0.5, L"_Dot");
    }

    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("own.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("own.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n"
                           "d = doc.modelspace().query('DIMENSION')[0]\nov = d.override()\n"
                           "print('OV', ov.get('dimasz'), ov.get('dimdec'), d.dxf.dimstyle)\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    // The other reader must see the overrides on the dimension and still find Standard as its
    // style name.
    EXPECT_NE(std::string::npos, out.find("OV 0.5 2 Standard")) << out;

    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("own.dxf").c_str())) << back.lastError();
    std::vector<AcDbObjectId> got = modelIds(&back);
    ASSERT_EQ(1u, got.size());
    {
        Parts p;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, got[0], AcDb::kForRead));
        // After reading, the values have to come back out of the stored data, so the text and the
        // arrows are checked again on the new database.
        EXPECT_EQ(std::wstring(L"10.00"), AcDbDimension::cast(e)->formattedText());
        explodeAll(e, p);
        e->close();
        ASSERT_EQ(2u, p.refs.size());
        expectRef(p.refs[1], P(10, 5, 0), 0, 0.5, L"_Dot");
    }
    // the style's own values again: nothing of its own is kept
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
    d = AcDbDimension::cast(e);
    // Giving a dimension the values of its own style leaves no difference to record, so the whole
    // data entry goes away rather than staying behind empty.
    ASSERT_EQ(Acad::eOk, d->setDimstyleData(standard));
    EXPECT_EQ(nullptr, d->xData(L"ACAD"));
    EXPECT_EQ(std::wstring(L"10.0000"), d->formattedText());
    e->close();
}

TEST(DimensionKinds, ExplodeFollowsRigidMotionsInAnyPlane) {
    // exploding a moved (or mirrored) dimension gives the moved pieces of the original, tilted planes included
    AcDbDatabase db(true, true);
    // All six keep lengths and angles, which is what allows the measurements to be compared
    // directly. In the combined one the rotation acts first and the move second.
    const AcGeMatrix3d motions[] = {
        AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kXAxis),
        AcGeMatrix3d::translation(AcGeVector3d(5, -2, 1)) * AcGeMatrix3d::rotation(kPi / 6, AcGeVector3d::kZAxis),
        AcGeMatrix3d::rotation(2 * kPi / 3, AcGeVector3d(1, 1, 1)),
        AcGeMatrix3d::rotation(kPi, AcGeVector3d::kYAxis),
        AcGeMatrix3d::mirroring(AcGePlane(P(1, 0, 0), AcGeVector3d(1, 2, 0))),
        AcGeMatrix3d::mirroring(AcGePlane(P(0, 0, 3), AcGeVector3d::kZAxis)),
    };
    // The world position of the arrow's back end: the block reaches from the origin to x = -1, so
    // this point is carried through the reference's transform. Together with the insertion point
    // it fixes the arrow's direction without comparing rotation angles, which depend on the plane
    // they are measured in.
    auto tail = [](const AcDbBlockReference* r) {
        AcGePoint3d p(-1, 0, 0);
        p.transformBy(r->blockTransform());
        return p;
    };
    for (int k = 0; k < 6; ++k) {
        for (const AcGeMatrix3d& m : motions) {
            // Two equal dimensions are made and just the second is moved. The pieces of the first,
            // moved afterwards, are what the pieces of the second have to match.
            AcDbDimension* a = makeKind(k);
            AcDbDimension* b = makeKind(k);
            ASSERT_EQ(Acad::eOk, b->transformBy(m));
            double ma = 0, mb = 1;
            a->measurement(ma);
            b->measurement(mb);
            EXPECT_NEAR(ma, mb, 1e-9) << k;
            Parts pa, pb;
            explodeInDb(&db, a, pa);
            explodeInDb(&db, b, pb);
            // The counts are compared first. The search below starts from the moved pieces, so it
            // would not notice pieces missing from that side.
            ASSERT_EQ(pa.lines.size(), pb.lines.size()) << k;
            ASSERT_EQ(pa.arcs.size(), pb.arcs.size()) << k;
            ASSERT_EQ(pa.refs.size(), pb.refs.size()) << k;
            // the same pieces, in any order (a mirror trades the two sides of an angle)
            for (AcDbLine* l : pb.lines) {
                bool found = false;
                for (AcDbLine* o : pa.lines) {
                    // Copies of the end points, because transformBy changes a point in place and
                    // the original line is compared again for the next piece.
                    AcGePoint3d s = o->startPoint(), e = o->endPoint();
                    found = found || (near(l->startPoint(), s.transformBy(m)) && near(l->endPoint(), e.transformBy(m)));
                }
                EXPECT_TRUE(found) << k << " line";
            }
            for (AcDbArc* arc : pb.arcs) {
                AcGePoint3d s, e, s2, e2;
                arc->getStartPoint(s2);
                arc->getEndPoint(e2);
                bool found = false;
                for (AcDbArc* o : pa.arcs) {
                    o->getStartPoint(s);
                    o->getEndPoint(e);
                    s.transformBy(m);
                    e.transformBy(m);
                    // a mirror turns the arc's sense: its ends trade places
                    found = found || (std::fabs(o->radius() - arc->radius()) < 1e-9 &&
                                      ((near(s2, s) && near(e2, e)) || (near(s2, e) && near(e2, s))));
                }
                EXPECT_TRUE(found) << k << " arc";
            }
            for (AcDbBlockReference* r : pb.refs) {
                bool found = false;
                for (AcDbBlockReference* o : pa.refs) {
                    // Again copies: the insertion point and the back end both go through the
                    // motion before they are compared with the moved arrow.
                    AcGePoint3d at = o->position(), back = tail(o);
                    found = found || (near(r->position(), at.transformBy(m)) && near(tail(r), back.transformBy(m)));
                }
                EXPECT_TRUE(found) << k << " arrow";
            }
        }
    }
}

TEST(DimensionKinds, TiltedPlanesSurviveTheFile) {
    TempDir dir;
    AcDbDatabase db(true, true);
    // The turn about x comes first, then the one about (1, 1, 1). The resulting plane is parallel
    // to no coordinate plane, so a mix-up of world and plane coordinates in the file cannot cancel
    // out.
    const AcGeMatrix3d tilt = AcGeMatrix3d::rotation(2 * kPi / 3, AcGeVector3d(1, 1, 1)) *
                              AcGeMatrix3d::rotation(0.4, AcGeVector3d::kXAxis);
    std::vector<AcDbObjectId> ids;
    for (int k = 0; k < 6; ++k) {
        AcDbDimension* d = makeKind(k);
        ASSERT_EQ(Acad::eOk, d->transformBy(tilt));
        // One kind also gets a text position set by hand after the tilt, so a position that cannot
        // be worked out again from the style has to make the trip too.
        if (k == 2) d->setTextPosition(P(1, 2, 3));
        ids.push_back(addToModel(&db, d));
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids.back(), AcDb::kForWrite));
        // The block is drawn after the tilt and the text change, so the audited file holds a
        // picture that agrees with the dimension.
        EXPECT_EQ(Acad::eOk, AcDbDimension::cast(e)->recomputeDimBlock());
        e->close();
    }
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("tilt.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    std::string out;
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("tilt.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors))\nfor e in a.errors: print(e.message)\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0")) << out;
    AcDbDatabase back(false, true);
    ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("tilt.dxf").c_str())) << back.lastError();
    std::vector<AcDbObjectId> got = modelIds(&back);
    ASSERT_EQ(6u, got.size());
    for (int k = 0; k < 6; ++k) {
        AcDbEntity *a = nullptr, *b = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(a, ids[k], AcDb::kForRead));
        ASSERT_EQ(Acad::eOk, acdbOpenObject(b, got[k], AcDb::kForRead));
        auto* da = AcDbDimension::cast(a);
        auto* dbk = AcDbDimension::cast(b);
        ASSERT_NE(nullptr, dbk);
        EXPECT_STREQ(a->isA()->name(), b->isA()->name());
        // The normal is compared before the rest because the angles and plane coordinates that
        // follow make sense only with respect to it.
        EXPECT_TRUE(dbk->normal().isEqualTo(da->normal())) << k;
        double ma = 0, mb = 1;
        da->measurement(ma);
        dbk->measurement(mb);
        EXPECT_NEAR(ma, mb, 1e-9) << k;
        EXPECT_TRUE(samePoint(dbk->textPosition(), da->textPosition())) << k;
        AcDbExtents ea, eb;
        da->getGeomExtents(ea);
        dbk->getGeomExtents(eb);
        EXPECT_TRUE(near(ea.minPoint(), eb.minPoint(), 1e-9) && near(ea.maxPoint(), eb.maxPoint(), 1e-9)) << k;
        if (auto* r = AcDbRotatedDimension::cast(b)) {
            // Rotation and slant are angles within the plane. The same normal with a different x
            // direction would keep the plane but change these numbers.
            EXPECT_NEAR(AcDbRotatedDimension::cast(a)->rotation(), r->rotation(), 1e-9);
            EXPECT_NEAR(AcDbRotatedDimension::cast(a)->oblique(), r->oblique(), 1e-9);
        }
        if (auto* r = AcDb2LineAngularDimension::cast(b)) {
            EXPECT_TRUE(samePoint(r->arcPoint(), AcDb2LineAngularDimension::cast(a)->arcPoint()));
        }
        a->close();
        b->close();
    }
}

TEST(DimensionKinds, HostileFileValuesFailCleanly) {
    TempDir dir;
    size_t at = 0;
    const std::string base = emptyDrawing(dir, at);
    ASSERT_NE(0u, at);
    struct Case { const char* what; const char* groups; };
    // The rows mix missing points, values that are not finite, a negative leader, degenerate
    // angles, type numbers out of range and coordinates whose differences overflow a double: 1e308
    // minus -1e308 is infinite.
    const Case cases[] = {
        {"radius without a finite point", " 70\n4\n 10\nnan\n 20\n1e999\n 30\n0\n 15\n1\n 25\n1\n 35\n0\n 40\n-inf\n"},
        {"radius leader negative", " 70\n4\n 15\n1\n 25\n1\n 35\n0\n 40\n-3\n"},
        {"two-line all in one point", " 70\n2\n 42\n1e308\n"},
        {"three-point at the vertex", " 70\n5\n 10\n0\n 20\n0\n 30\n0\n"},
        {"huge type value", " 70\n32767\n"},
        {"negative type", " 70\n-1\n"},
        {"diameter with huge numbers", " 70\n3\n 10\n1e308\n 20\n-1e308\n 15\n-1e308\n 25\n1e308\n 40\n1e308\n"},
        {"rotated with huge numbers", " 70\n0\n 10\n1e308\n 20\n-1e308\n 13\n-1e308\n 23\n1e308\n 50\n45\n"},
    };
    for (const Case& c : cases) {
        // Each case starts again from the untouched drawing, so one bad entity does not influence
        // the next and the fixed handle F00F is used once per file.
        std::string text = base;
        text.insert(at, std::string("  0\nDIMENSION\n  5\nF00F\n  8\n0\n") + c.groups);
        writeText(dir.file("bad.dxf"), text);
        AcDbDatabase back(false, true);
        // Refusing the file and opening it are both accepted. What follows applies to an opened
        // file, whose entities then have to behave.
        if (back.readDwgFile(dir.wfile("bad.dxf").c_str()) != Acad::eOk) continue;   // refused: fine
        for (AcDbObjectId id : modelIds(&back)) {
            AcDbEntity* e = nullptr;
            ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
            if (auto* d = AcDbDimension::cast(e)) {
                double m = 0;
                d->measurement(m);
                std::wstring t = d->formattedText();
                EXPECT_FALSE(t.empty()) << c.what;
                // Written out in full, a number near 1e308 has 309 digits before the point, so the
                // limit of 400 leaves room for such a value with its decimals and prefix, but not
                // for text that keeps growing.
                EXPECT_LT(t.size(), 400u) << c.what;
                AcDbExtents ext;
                // The result is not looked at: broken geometry may well have no box, and the call
                // just has to return.
                d->getGeomExtents(ext);
                AcDbVoidPtrArray parts;
                Acad::ErrorStatus es = d->explode(parts);
                // An explode that fails must hand over nothing, because callers delete the pieces
                // only after a success.
                EXPECT_TRUE(es == Acad::eOk || parts.length() == 0) << c.what;
                if (es == Acad::eOk) {
                    for (int i = 0; i < parts.length(); ++i) {
                        auto* p = static_cast<AcDbEntity*>(parts[i]);
                        if (auto* l = AcDbLine::cast(p)) {
                            AcGePoint3d a = l->startPoint(), b = l->endPoint();
                            // One infinite or NaN coordinate spoils the whole sum, so a single
                            // check covers both ends of the line.
                            EXPECT_TRUE(std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) << c.what;
                        }
                        delete p;
                    }
                }
                if (auto* r = AcDbRadialDimension::cast(e)) {
                    // The file gives -3 and -inf here. Reading must end with a usable length, as
                    // setLeaderLength would insist on.
                    EXPECT_GE(r->leaderLength(), 0) << c.what;
                }
            }
            e->close();
        }
    }
}

TEST(DimensionKinds, ClosingAfterAWriteRedrawsTheBlock) {
    TempDir dir;
    AcDbDatabase db(true, true);
    AcDbObjectId id = addToModel(&db, new AcDbRadialDimension(P(0, 0, 0), P(3, 4, 0), 1));
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
    // No one asked for a redraw: adding the dimension and closing it is enough to give it a block.
    // In a new drawing that is the first numbered dimension block, *D1.
    AcDbObjectId first = AcDbDimension::cast(e)->dimBlockId();
    e->close();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(std::wstring(L"*D1"), blockName(first));
    // a read leaves the block; a write draws a new one and erases the old
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
    e->close();
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
    // While the dimension is open for write it still refers to the old block. The redraw happens
    // on close, so a caller can make several changes and pay for one redraw.
    EXPECT_EQ(first, AcDbDimension::cast(e)->dimBlockId());
    AcDbRadialDimension::cast(e)->setChordPoint(P(6, 8, 0));
    e->close();
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForRead));
    AcDbObjectId second = AcDbDimension::cast(e)->dimBlockId();
    e->close();
    EXPECT_NE(first, second);
    // The replaced block is erased, otherwise each edit would leave an unused *D block in the
    // drawing.
    EXPECT_TRUE(first.isErased());
    // the block holds the new line, from the centre to the leader's end
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, second, AcDb::kForRead));
    bool found = false;
    for (AcDbObjectId pid : rec->entityIds()) {
        AcDbEntity* part = nullptr;
        if (acdbOpenObject(part, pid, AcDb::kForRead) != Acad::eOk) continue;
        // The new chord point (6, 8) is 10 from the centre, so its direction is (0.6, 0.8). With
        // the leader of 1 the line ends at 11 * (0.6, 0.8) = (6.6, 8.8).
        if (auto* l = AcDbLine::cast(part)) found = found || near(l->endPoint(), P(6.6, 8.8, 0));
        part->close();
    }
    rec->close();
    EXPECT_TRUE(found);
    // a block table held open by the caller: the dimension still closes
    AcDbBlockTable* bt = nullptr;
    // Drawing a new block needs write access to this table, which the open read blocks. Closing
    // the dimension must still succeed rather than leave it open.
    ASSERT_EQ(Acad::eOk, db.getBlockTable(bt, AcDb::kForRead));
    ASSERT_EQ(Acad::eOk, acdbOpenObject(e, id, AcDb::kForWrite));
    EXPECT_EQ(Acad::eOk, e->close());
    bt->close();
    // saved without asking: readers keep it
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("closed.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    std::string out;
    // Fixes are counted besides errors, since the auditor may quietly repair a damaged dimension
    // and report no error. The number of dimensions shows that none was thrown out.
    ASSERT_EQ(0, runPython("import ezdxf\ndoc = ezdxf.readfile('" + dir.file("closed.dxf") + "')\n"
                           "a = doc.audit()\nprint('ERRORS', len(a.errors), 'FIXES', len(a.fixes))\n"
                           "for e in a.fixes: print(e.message)\n"
                           "print('DIMS', len(doc.modelspace().query('DIMENSION')))\n",
                           out)) << out;
    EXPECT_NE(std::string::npos, out.find("ERRORS 0 FIXES 0")) << out;
    EXPECT_NE(std::string::npos, out.find("DIMS 1")) << out;
}

TEST(DimensionKinds, WrittenGroupsFollowTheLayout) {
    // each kind's own groups as AutoCAD lays them out: WCS points 13-15 and 10, the arc point 16 in the plane
    TempDir dir;
    AcDbDatabase db(true, true);
    addToModel(&db, new AcDbRotatedDimension(0, P(1, 2, 0), P(5, 2, 0), P(1, 4, 0)));
    addToModel(&db, new AcDbAlignedDimension(P(1, 2, 0), P(5, 5, 0), P(0, 6, 0)));
    addToModel(&db, new AcDbRadialDimension(P(0, 0, 0), P(3, 4, 0), 1));
    auto* dia = new AcDbDiametricDimension(P(3, 4, 0), P(-3, -4, 0), 0.5);
    // Moving the text adds group 11 to the expected output and 128 to the type: 128 + 32 + 3 =
    // 163. It is the one dimension here with a moved text.
    dia->setTextPosition(P(5, 6, 0));
    addToModel(&db, dia);
    addToModel(&db, new AcDb2LineAngularDimension(P(0, 0, 0), P(1, 0, 0), P(0, 0, 0), P(0, 1, 0), P(2, 2, 0)));
    // The vertex is away from the origin, so a vertex and an arc point written to each other's
    // group would show: group 10 must be (6, 7) and group 15 (1, 2).
    addToModel(&db, new AcDb3PointAngularDimension(P(1, 2, 0), P(11, 2, 0), P(1, 12, 0), P(6, 7, 0)));
    ASSERT_EQ(Acad::eOk, db.saveAs(dir.wfile("layout.dxf").c_str(), false, AcDb::kDHL_CURRENT));
    const std::string text = readText(dir.file("layout.dxf"));
    // Groups run in the file's order and each kind's part ends with the "  0" that starts the next
    // entity. That closing line proves that no extra groups follow the listed ones.
    const char* expected[] = {
        " 10\n1.0\n 20\n4.0\n 30\n0.0\n",
        " 70\n32\n",
        "100\nAcDbAlignedDimension\n 13\n1.0\n 23\n2.0\n 33\n0.0\n 14\n5.0\n 24\n2.0\n 34\n0.0\n 50\n0.0\n100\nAcDbRotatedDimension\n  0\n",
        " 10\n0.0\n 20\n6.0\n 30\n0.0\n",
        " 70\n33\n",
        "100\nAcDbAlignedDimension\n 13\n1.0\n 23\n2.0\n 33\n0.0\n 14\n5.0\n 24\n5.0\n 34\n0.0\n  0\n",
        " 10\n0.0\n 20\n0.0\n 30\n0.0\n",
        " 70\n36\n",
        "100\nAcDbRadialDimension\n 15\n3.0\n 25\n4.0\n 35\n0.0\n 40\n1.0\n  0\n",
        " 10\n-3.0\n 20\n-4.0\n 30\n0.0\n 11\n5.0\n 21\n6.0\n 31\n0.0\n 70\n163\n",
        "100\nAcDbDiametricDimension\n 15\n3.0\n 25\n4.0\n 35\n0.0\n 40\n0.5\n  0\n",
        " 10\n0.0\n 20\n1.0\n 30\n0.0\n",
        " 70\n34\n",
        "100\nAcDb2LineAngularDimension\n 13\n0.0\n 23\n0.0\n 33\n0.0\n 14\n1.0\n 24\n0.0\n 34\n0.0\n 15\n0.0\n 25\n0.0\n 35\n0.0\n"
        " 16\n2.0\n 26\n2.0\n 36\n0.0\n  0\n",
        " 10\n6.0\n 20\n7.0\n 30\n0.0\n",
        " 70\n37\n",
        "100\nAcDb3PointAngularDimension\n 13\n11.0\n 23\n2.0\n 33\n0.0\n 14\n1.0\n 24\n12.0\n 34\n0.0\n 15\n1.0\n 25\n2.0\n 35\n0.0\n  0\n",
    };
    // in this order, one dimension after the other
    size_t at = text.find("ENTITIES");
    // The search starts at the entities, so the same numbers in an earlier section cannot satisfy
    // it.
    ASSERT_NE(std::string::npos, at);
    for (const char* e : expected) {
        size_t next = text.find(e, at);
        ASSERT_NE(std::string::npos, next) << e;
        // Moving on by one character from the last match keeps the order strict and still lets the
        // next piece begin inside the end of the previous one.
        at = next + 1;
    }
}

TEST(DimensionKinds, TextPositionAndAttachmentOfAFileStayUntilAnEdit) {
    // Each kind with its text where the file puts it (group 11, not flagged as moved) and an attachment point.
    TempDir dir;
    size_t at = 0;
    const std::string base = emptyDrawing(dir, at);
    ASSERT_NE(0u, at);
    struct Case {
        const char* what;
        const char* groups;
        // Attachment points count from 1 at the top left to 9 at the bottom right, row by row. So
        // 9 means right and bottom, 4 left and middle, and anything outside 1 to 9 is read as 5.
        int attachment;   // as read back (out of range: middle centre)
        AcDb::TextHorzMode h;
        AcDb::TextVertMode v;
    };
    const Case cases[] = {
        {"radial", " 70\n36\n 71\n9\n 10\n0\n 20\n0\n 30\n0\n 15\n3\n 25\n4\n 35\n0\n 40\n0\n", 9, AcDb::kTextRight, AcDb::kTextBottom},
        {"diametric", " 70\n35\n 71\n1\n 10\n-3\n 20\n-4\n 30\n0\n 15\n3\n 25\n4\n 35\n0\n 40\n1\n", 1, AcDb::kTextLeft, AcDb::kTextTop},
        {"rotated", " 70\n32\n 71\n4\n 10\n0\n 20\n3\n 30\n0\n 13\n0\n 23\n0\n 14\n8\n 24\n0\n 50\n0\n", 4, AcDb::kTextLeft, AcDb::kTextVertMid},
        {"aligned", " 70\n33\n 71\n8\n 10\n0\n 20\n3\n 30\n0\n 13\n0\n 23\n0\n 14\n8\n 24\n0\n", 8, AcDb::kTextCenter, AcDb::kTextBottom},
        {"angular", " 70\n37\n 71\n6\n 10\n4\n 20\n4\n 30\n0\n 13\n5\n 23\n0\n 14\n0\n 24\n5\n 15\n0\n 25\n0\n", 6, AcDb::kTextRight, AcDb::kTextVertMid},
        {"attachment out of range", " 70\n36\n 71\n10\n 10\n0\n 20\n0\n 30\n0\n 15\n3\n 25\n4\n 35\n0\n", 5, AcDb::kTextCenter, AcDb::kTextVertMid},
        {"attachment negative", " 70\n36\n 71\n-32768\n 10\n0\n 20\n0\n 30\n0\n 15\n3\n 25\n4\n 35\n0\n", 5, AcDb::kTextCenter, AcDb::kTextVertMid},
    };
    // A place that the style would not choose for any of the cases, so text that was laid out
    // again on reading is noticed.
    const P kText(9.5, 6.25, 0);
    for (const Case& c : cases) {
        // Adds the name of the case to every failure in the loop body, including those reported
        // from inside explodeAll.
        SCOPED_TRACE(c.what);
        std::string text = base;
        text.insert(at, std::string("  0\nDIMENSION\n  5\nF00F\n  8\n0\n 11\n9.5\n 21\n6.25\n 31\n0\n") + c.groups);
        writeText(dir.file("in.dxf"), text);
        AcDbDatabase back(false, true);
        ASSERT_EQ(Acad::eOk, back.readDwgFile(dir.wfile("in.dxf").c_str())) << back.lastError();
        std::vector<AcDbObjectId> ids = modelIds(&back);
        ASSERT_EQ(1u, ids.size());
        AcDbEntity* e = nullptr;
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[0], AcDb::kForRead));
        AcDbDimension* d = AcDbDimension::cast(e);
        ASSERT_NE(nullptr, d);
        EXPECT_TRUE(samePoint(d->textPosition(), kText));
        // The type numbers lack 128, so the text does not count as moved although its position is
        // kept exactly. These are two separate facts, and the edit further down depends on the
        // difference.
        EXPECT_TRUE(d->isUsingDefaultTextPosition());   // not moved by a user
        EXPECT_EQ(c.attachment, (int)d->textAttachment());
        Parts parts;
        explodeAll(d, parts);
        ASSERT_EQ(1u, parts.texts.size());
        EXPECT_EQ(c.h, parts.texts[0]->horizontalMode());
        EXPECT_EQ(c.v, parts.texts[0]->verticalMode());
        // The exploded text has to carry the attachment as its alignment modes and be anchored at
        // the file's position; otherwise the letters would shift although the stored point is
        // right.
        EXPECT_TRUE(samePoint(parts.texts[0]->alignmentPoint(), kText));
        e->close();
        // saved and read again: the same place, the same attachment
        ASSERT_EQ(Acad::eOk, back.saveAs(dir.wfile("out.dxf").c_str(), false, AcDb::kDHL_CURRENT));
        // A fresh database reads the saved copy, so the position has to come from the file and not
        // from what is still in memory.
        AcDbDatabase again(false, true);
        ASSERT_EQ(Acad::eOk, again.readDwgFile(dir.wfile("out.dxf").c_str())) << again.lastError();
        ids = modelIds(&again);
        ASSERT_EQ(1u, ids.size());
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[0], AcDb::kForRead));
        EXPECT_TRUE(samePoint(AcDbDimension::cast(e)->textPosition(), kText));
        EXPECT_EQ(c.attachment, (int)AcDbDimension::cast(e)->textAttachment());
        e->close();
        // moving the whole dimension moves the text with it
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[0], AcDb::kForWrite));
        ASSERT_EQ(Acad::eOk, e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(1, 2, 0))));
        e->close();
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[0], AcDb::kForRead));
        // (9.5, 6.25) moved by (1, 2). Closing after the write redraws the block, and that redraw
        // must not lay the text out again.
        EXPECT_TRUE(samePoint(AcDbDimension::cast(e)->textPosition(), P(10.5, 8.25, 0)));
        e->close();
        // any other edit puts the text where the style puts it
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[0], AcDb::kForWrite));
        // The measured text was in use anyway, so the wording does not change. It still counts as
        // an edit, and that alone gives up the position from the file.
        AcDbDimension::cast(e)->setDimensionText(L"<>");
        e->close();
        ASSERT_EQ(Acad::eOk, acdbOpenObject(e, ids[0], AcDb::kForRead));
        EXPECT_FALSE(samePoint(AcDbDimension::cast(e)->textPosition(), P(10.5, 8.25, 0)));
        // The edit gives up the position only. The attachment is a setting of its own and stays
        // with the dimension.
        EXPECT_EQ(c.attachment, (int)AcDbDimension::cast(e)->textAttachment());
        e->close();
    }
    AcDbRadialDimension r;
    // Setting is stricter than reading: a file's 0 or 10 is replaced by the middle centre, but a
    // caller who passes one gets an error. 0 and 10 are the values just outside the valid range.
    EXPECT_EQ(Acad::eInvalidInput, r.setTextAttachment((AcDbMText::AttachmentPoint)0));
    EXPECT_EQ(Acad::eInvalidInput, r.setTextAttachment((AcDbMText::AttachmentPoint)10));
    EXPECT_EQ(Acad::eOk, r.setTextAttachment(AcDbMText::kBottomLeft));
    EXPECT_EQ(AcDbMText::kBottomLeft, r.textAttachment());
}
