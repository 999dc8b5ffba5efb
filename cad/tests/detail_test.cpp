// CAcDetail: every symbol's entities at hand-checked coordinates, the text
// forms, the failures of the axis code told through the answerer, and the
// xdata on what each symbol adds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AcDetail.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "dbents.h"
#include "ent_support.h"
#include "zkwin.h"

namespace {
// A plain aggregate, so that the case tables can write points as nested braces.
struct XY {
  double x, y;
};
using Pts = std::vector<XY>;


// Brings an angle into one turn from zero. fmod keeps the sign of its argument, so -π/2 stays
// negative and needs the added turn to become 3π/2.
double turn(double a) {
  a = std::fmod(a, 2 * M_PI);
  return a < 0 ? a + 2 * M_PI : a;
}

void expectSameAngle(double got, double want) {
  // Angles just either side of zero differ by almost a full turn after turn(), so the shorter way
  // round is compared. For 2π - 1e-12 against 0, d is nearly 2π but 2π - d is about 1e-12.
  double d = std::fabs(turn(got) - turn(want));
  EXPECT_LT(std::min(d, 2 * M_PI - d), 1e-9) << "got " << got << " want " << want;
}

// The polyline's vertices, each with width w at both ends (w < 0: not checked).
void expectPline(AcDbObjectId id, const Pts& want, double w, AcDbObjectId layer = AcDbObjectId()) {
  Open<AcDbPolyline> pl(id);
  ASSERT_TRUE(pl) << "no polyline";
  // The count must match before the loop indexes want. A failed ASSERT leaves this helper alone;
  // the calling test carries on.
  ASSERT_EQ(pl->numVerts(), want.size());
  EXPECT_FALSE(pl->isClosed());
  for (unsigned i = 0; i < pl->numVerts(); ++i) {
    AcGePoint2d p;
    pl->getPointAt(i, p);
    EXPECT_NEAR(p.x, want[i].x, 1e-9) << "vertex " << i;
    EXPECT_NEAR(p.y, want[i].y, 1e-9) << "vertex " << i;
    if (w >= 0) {
      // The -1 start values keep a call that sets nothing from passing as width 0.
      double sw = -1, ew = -1;
      pl->getWidthsAt(i, sw, ew);
      EXPECT_NEAR(sw, w, 1e-12);
      EXPECT_NEAR(ew, w, 1e-12);
    }
  }
  if (!layer.isNull()) EXPECT_EQ(pl->layerId(), layer);
}

void expectLine(AcDbObjectId id, XY a, XY b) {
  Open<AcDbLine> l(id);
  ASSERT_TRUE(l) << "no line";
  expectPt(l->startPoint(), a.x, a.y, 0, 1e-9);
  expectPt(l->endPoint(), b.x, b.y, 0, 1e-9);
}

// What one text should look like; height and width factor are passed apart because they are the
// same for a whole group of texts.
struct TextWant {
  const wchar_t* text;
  XY at;  // the alignment point, or the position of a left baseline text
  double rotation;
  AcDb::TextHorzMode h;
  AcDb::TextVertMode v;
};

void expectText(AcDbObjectId id, const TextWant& w, double height, double widthFactor = 1) {
  Open<AcDbText> t(id);
  ASSERT_TRUE(t) << "no text";
  EXPECT_EQ(std::wstring(t->textStringConst()), std::wstring(w.text));
  // Left baseline text is placed by its position, and its alignment point carries no meaning;
  // every other mode is placed by the alignment point. Reading the wrong one would compare an
  // unrelated point.
  bool left = w.h == AcDb::kTextLeft && w.v == AcDb::kTextBase;
  AcGePoint3d at = left ? t->position() : t->alignmentPoint();
  EXPECT_NEAR(at.x, w.at.x, 1e-9);
  EXPECT_NEAR(at.y, w.at.y, 1e-9);
  expectSameAngle(t->rotation(), w.rotation);
  EXPECT_EQ(t->horizontalMode(), w.h);
  EXPECT_EQ(t->verticalMode(), w.v);
  EXPECT_NEAR(t->height(), height, 1e-12);
  EXPECT_NEAR(t->widthFactor(), widthFactor, 1e-12);
}

// The x span of an entity's extents.
double widthOf(AcDbObjectId id) {
  // Text widths depend on the font found on the machine, so tests measure them here and derive the
  // expected coordinates instead of fixing numbers.
  AcDbExtents e = CAcEntOpr::GetGeomExtents(id);
  return e.maxPoint().x - e.minPoint().x;
}

// Tells whether an entity carries the test's xdata. xData hands back a list the caller must free,
// and an id that does not open also answers false.
bool hasXdata(AcDbObjectId id) {
  AcDbObject* o = nullptr;
  if (acdbOpenObject(o, id, AcDb::kForRead) != Acad::eOk) return false;
  resbuf* rb = o->xData(L"ZK_DETAIL");
  o->close();
  bool found = rb != nullptr;
  acutRelRb(rb);
  return found;
}
}  // namespace

// Fixture holding what the symbols share: a registered application with its xdata list, a TrueType
// text style, and separate layers for marks and texts, so that a swap of the two layers shows up.
class Detail : public CurrentDrawing {
protected:
  void SetUp() override {
    // The base goes first, since the registration and the layers below need its db.
    CurrentDrawing::SetUp();
    regApp(db, L"ZK_DETAIL");
    xdata = acutBuildList(1001, L"ZK_DETAIL", 1000, L"symbol", 0);
    song = trueTypeStyle(L"SONG");
    style = CAcTextStyle(2.5, 1.0, song);
    layer = addLayer(db, L"MARKS");
    textLayer = addLayer(db, L"TEXTS");
  }
  void TearDown() override {
    // The list belongs to the fixture; the draw calls borrow it, so one release here covers the
    // whole test.
    acutRelRb(xdata);
    CurrentDrawing::TearDown();
  }
  void expectXdataOnAll(const AcDbObjectIdArray& ids, bool present) {
    for (int i = 0; i < ids.length(); ++i)
      if (!ids[i].isNull()) EXPECT_EQ(hasXdata(ids[i]), present) << "entity " << i;
  }
  resbuf* xdata = nullptr;
  AcDbObjectId song, layer, textLayer;
  CAcTextStyle style;
};

// The result order is the two end marks, then the two labels. With size s each mark has an arm of
// 8s along the cut and an optional tick of 5s toward the side point, and each label sits 4s in and
// 4s to the side. For s = 2 on a cut from 0 to 100, that puts the labels at (8,8) and (92,8).
TEST_F(Detail, SectionCutLine) {
  // The last two cases put the side point on the cut itself, where the side is undecided and the
  // left of the direction p1 to p2 is expected: -x for an upward cut, -y for one running toward
  // -x.
  struct Case {
    const char* name;
    XY p1, p2, side;
    int ticks;
    double s;
    Pts mark1, mark2;
    XY label1, label2;
  } cases[] = {
      {"ticks up", {0, 0}, {100, 0}, {50, 10}, 1, 1, {{0, 5}, {0, 0}, {8, 0}}, {{100, 5}, {100, 0}, {92, 0}}, {4, 4},
       {96, 4}},
      {"no ticks", {0, 0}, {100, 0}, {50, 10}, 0, 1, {{0, 0}, {8, 0}}, {{100, 0}, {92, 0}}, {4, 4}, {96, 4}},
      {"ticks down", {0, 0}, {100, 0}, {50, -10}, 1, 1, {{0, -5}, {0, 0}, {8, 0}}, {{100, -5}, {100, 0}, {92, 0}},
       {4, -4}, {96, -4}},
      {"size 2", {0, 0}, {100, 0}, {50, 10}, 1, 2, {{0, 10}, {0, 0}, {16, 0}}, {{100, 10}, {100, 0}, {84, 0}},
       {8, 8}, {92, 8}},
      {"side point on an upward cut: the left", {0, 0}, {0, 100}, {0, 50}, 1, 1, {{-5, 0}, {0, 0}, {0, 8}},
       {{-5, 100}, {0, 100}, {0, 92}}, {-4, 4}, {-4, 96}},
      {"side point on a cut toward -x: the left", {100, 0}, {0, 0}, {50, 0}, 1, 1, {{100, -5}, {100, 0}, {92, 0}},
       {{0, -5}, {0, 0}, {8, 0}}, {96, -4}, {4, -4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectIdArray ids = CAcDetail::DrawPDLine(P(c.p1.x, c.p1.y), P(c.p2.x, c.p2.y), P(c.side.x, c.side.y),
                                                  c.ticks, L"A", c.s, style, layer, xdata, db);
    ASSERT_EQ(ids.length(), 4);
    expectPline(ids[0], c.mark1, 0.5 * c.s, layer);
    expectPline(ids[1], c.mark2, 0.5 * c.s, layer);
    // The text height stays 2.5 in the size 2 case too: s scales the marks and offsets, not the
    // style's height.
    expectText(ids[2], {L"A", c.label1, 0, AcDb::kTextCenter, AcDb::kTextVertMid}, 2.5);
    expectText(ids[3], {L"A", c.label2, 0, AcDb::kTextCenter, AcDb::kTextVertMid}, 2.5);
    expectXdataOnAll(ids, true);
  }
  // A number as label becomes its decimal text, and a null database means the current drawing.
  AcDbObjectIdArray ids = CAcDetail::DrawPDLine(P(0, 0), P(100, 0), P(50, 10), 1, 7, 1, style, layer, xdata, nullptr);
  ASSERT_EQ(ids.length(), 4);
  expectText(ids[3], {L"7", {96, 4}, 0, AcDb::kTextCenter, AcDb::kTextVertMid}, 2.5);
}

// The cut runs right to (100,0) and then up to (100,100). The result order is the corner, the two
// end marks, then the labels of start, corner and end. Side 1 puts ticks and labels to the left of
// each leg, side 0 to the right with the texts turned by half a turn.
TEST_F(Detail, TurningSectionCutLine) {
  struct Case {
    const char* name;
    int ticks, side;
    Pts corner, mark1, mark3;
    TextWant labels[3];
  } cases[] = {
      {"seen from the left",
       1,
       1,
       {{92, 0}, {100, 0}, {100, 8}},
       {{0, 5}, {0, 0}, {8, 0}},
       {{95, 100}, {100, 100}, {100, 92}},
       {{L"B", {4, 4}, 0, AcDb::kTextCenter, AcDb::kTextVertMid},
        {L"B", {100, 4}, 0, AcDb::kTextCenter, AcDb::kTextVertMid},
        {L"B", {96, 96}, M_PI / 2, AcDb::kTextCenter, AcDb::kTextVertMid}}},
      {"seen from the right",
       1,
       0,
       {{92, 0}, {100, 0}, {100, 8}},
       {{0, -5}, {0, 0}, {8, 0}},
       {{105, 100}, {100, 100}, {100, 92}},
       {{L"B", {4, -4}, -M_PI, AcDb::kTextCenter, AcDb::kTextVertMid},
        {L"B", {100, -4}, -M_PI, AcDb::kTextCenter, AcDb::kTextVertMid},
        {L"B", {104, 96}, -M_PI / 2, AcDb::kTextCenter, AcDb::kTextVertMid}}},
      {"no ticks",
       0,
       1,
       {{92, 0}, {100, 0}, {100, 8}},
       {{0, 0}, {8, 0}},
       {{100, 100}, {100, 92}},
       {{L"B", {4, 4}, 0, AcDb::kTextCenter, AcDb::kTextVertMid},
        {L"B", {100, 4}, 0, AcDb::kTextCenter, AcDb::kTextVertMid},
        {L"B", {96, 96}, M_PI / 2, AcDb::kTextCenter, AcDb::kTextVertMid}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectIdArray ids =
        CAcDetail::DrawPD3Line(P(0, 0), P(100, 0), P(100, 100), c.ticks, c.side, L"B", 1, style, layer, xdata, db);
    ASSERT_EQ(ids.length(), 6);
    // The corner reaches 8 back along the first leg and 8 up the second, and is the same for both
    // sides and without ticks.
    expectPline(ids[0], c.corner, 0.5, layer);
    expectPline(ids[1], c.mark1, 0.5, layer);
    expectPline(ids[2], c.mark3, 0.5, layer);
    // Rotations are compared modulo a full turn, so -π in the table also accepts π.
    for (int i = 0; i < 3; ++i) expectText(ids[3 + i], c.labels[i], 2.5);
    expectXdataOnAll(ids, true);
  }
  // The numeric form must give the same layout; the corner label at index 4 shows the converted
  // text.
  AcDbObjectIdArray ids = CAcDetail::DrawPD3Line(P(0, 0), P(100, 0), P(100, 100), 1, 1, 3, 1, style, layer, xdata, db);
  ASSERT_EQ(ids.length(), 6);
  expectText(ids[4], {L"3", {100, 4}, 0, AcDb::kTextCenter, AcDb::kTextVertMid}, 2.5);
}

// Two lines come first, then one text for each non-empty string, upper before lower. A text starts
// h/2 along the landing from its left end. Upper rows sit h/3 + 4h/3·i above it and lower rows
// 4h/3·(i+1) below. With h = 2.5, the third upper text lies 7.5 above the landing.
TEST_F(Detail, LeaderTextsStackAlongTheLanding) {
  const double h = 2.5;
  // An empty string draws nothing but keeps its row, so C stays in the third. On the sloped
  // landing the row offsets go straight along y, not square to the line: U lands at about (0.884,
  // 1.717).
  struct Case {
    const char* name;
    XY p0, p1, p2;
    std::vector<const wchar_t*> upper, lower;
    std::vector<TextWant> texts;
  } cases[] = {
      {"landing toward -x: from P2, unturned",
       {20, 10},
       {10, 0},
       {0, 0},
       {L"U"},
       {L"L"},
       {{L"U", {h / 2, h / 3}, 0, AcDb::kTextLeft, AcDb::kTextBase},
        {L"L", {h / 2, -4 * h / 3}, 0, AcDb::kTextLeft, AcDb::kTextBase}}},
      {"second of three upper texts empty",
       {-10, 10},
       {0, 0},
       {10, 0},
       {L"A", L"", L"C"},
       {},
       {{L"A", {h / 2, h / 3}, 0, AcDb::kTextLeft, AcDb::kTextBase},
        {L"C", {h / 2, 2 * 4 * h / 3 + h / 3}, 0, AcDb::kTextLeft, AcDb::kTextBase}}},
      {"sloped landing: offsets along y, texts turned",
       {0, 10},
       {0, 0},
       {10, 10},
       {L"U"},
       {L"L1", L"L2"},
       {{L"U", {h / 2 * M_SQRT1_2, h / 2 * M_SQRT1_2 + h / 3}, M_PI / 4, AcDb::kTextLeft, AcDb::kTextBase},
        {L"L1", {h / 2 * M_SQRT1_2, h / 2 * M_SQRT1_2 - 4 * h / 3}, M_PI / 4, AcDb::kTextLeft, AcDb::kTextBase},
        {L"L2", {h / 2 * M_SQRT1_2, h / 2 * M_SQRT1_2 - 8 * h / 3}, M_PI / 4, AcDb::kTextLeft, AcDb::kTextBase}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStringArray up, down;
    for (auto t : c.upper) up.Add(t);
    for (auto t : c.lower) down.Add(t);
    AcGePoint3dArray pts;
    // A fourth point is added on purpose: three are used, and the expected lines and count show
    // that the extra one changes nothing.
    for (XY p : {c.p0, c.p1, c.p2, XY{99, 99}}) pts.append(P(p.x, p.y));
    // An empty lower list is passed as null, so the missing-list form is exercised as well.
    AcDbObjectIdArray ids = CAcDetail::DrawLeader(pts, &up, c.lower.empty() ? nullptr : &down, style, textLayer,
                                                  layer, xdata, db);
    ASSERT_EQ(ids.length(), 2 + (int)c.texts.size());
    expectLine(ids[0], c.p0, c.p1);
    expectLine(ids[1], c.p1, c.p2);
    for (size_t i = 0; i < c.texts.size(); ++i) {
      expectText(ids[2 + (int)i], c.texts[i], h);
      Open<AcDbText> t(ids[2 + (int)i]);
      EXPECT_EQ(t->layerId(), textLayer);
      EXPECT_EQ(t->textStyle(), song);
    }
    expectXdataOnAll(ids, true);
  }

  // the three-point and single-text forms
  AcDbObjectIdArray ids =
      CAcDetail::DrawLeader(P(20, 10), P(10, 0), P(0, 0), CString(L"U"), CString(L"L"), style, textLayer, layer,
                            xdata, db);
  ASSERT_EQ(ids.length(), 4);
  expectText(ids[3], {L"L", {h / 2, -4 * h / 3}, 0, AcDb::kTextLeft, AcDb::kTextBase}, h);

  // Two points are too few for a leader. The result must be empty and the model space count
  // unchanged, so no half-drawn leader stays behind.
  size_t before = modelCount();
  AcGePoint3dArray two;
  two.append(P(0, 0));
  two.append(P(10, 0));
  CStringArray up;
  up.Add(L"U");
  EXPECT_EQ(CAcDetail::DrawLeader(two, &up, &up, style, textLayer, layer, xdata, db).length(), 0);
  EXPECT_EQ(modelCount(), before);
}

// The landing is the wider text plus h; a style whose font cannot be
// measured is measured in the fall-back face, never left unset.
TEST_F(Detail, LeaderByAngleMeasuresItsTexts) {
  CAcTextStyle standard(2.5, 1.0, db->textstyle());
  {
    auto* probe = new AcDbText(P(0, 0), L"Upper text", db->textstyle(), 2.5);
    AcDbExtents e;
    // Confirms the premise of the second pass: if the default style could be measured here, the
    // fall-back would not be exercised. The probe never enters the database, so it is deleted by
    // hand.
    ASSERT_NE(probe->getGeomExtents(e), Acad::eOk) << "the default style should have no extents here";
    delete probe;
  }
  for (const CAcTextStyle* st : {&style, &standard}) {
    SCOPED_TRACE(st == &style ? "TrueType" : "default");
    AcDbObjectIdArray ids = CAcDetail::DrawLeader(P(-5, -5), P(0, 0), 0.0, L"Upper text", L"L", *st, textLayer,
                                                  layer, xdata, db);
    ASSERT_EQ(ids.length(), 4);
    double w = widthOf(ids[2]);
    // Extents that were never set could give a huge or undefined width. The next check makes sure
    // the upper text is the wider one, so that w is the width the landing must follow.
    ASSERT_TRUE(std::isfinite(w));
    ASSERT_GT(w, widthOf(ids[3]));
    Open<AcDbLine> landing(ids[1]);
    EXPECT_NEAR(landing->endPoint().x, w + 2.5, 1e-6);
    EXPECT_NEAR(landing->endPoint().y, 0, 1e-12);
  }
  // turned: the landing runs along the angle
  AcDbObjectIdArray ids =
      CAcDetail::DrawLeader(P(0, 0), P(0, 0), M_PI / 2, L"", L"", style, textLayer, layer, xdata, db);
  ASSERT_EQ(ids.length(), 2);
  // With both texts empty the width is 0 and the landing is h alone, 2.5 straight up for the angle
  // π/2. The first line has equal end points but still counts as an entity.
  expectLine(ids[1], {0, 0}, {0, 2.5});
}

// Checks the code at three levels: the reference and its attribute, the exploded parts as they
// appear in the drawing, and the block's own contents at 1/800 of that size.
TEST_F(Detail, AxisCodeBlockReferenceAndAttribute) {
  struct Case {
    double radius1, radius2;
    // Equal radii give one circle, not two on top of each other; 4 and 5 give both, the first
    // radius first.
    std::vector<double> radii;
  } cases[] = {{4, 4, {4}}, {4, 5, {4, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radii.size());
    AcDbObjectId id = CAcDetail::DrawAxisCode(nullptr, P(50, 20), 0.3, c.radius1, c.radius2, L"A", style, layer,
                                              textLayer, xdata);
    ASSERT_FALSE(id.isNull());
    EXPECT_TRUE(hasXdata(id));
    AcDbObjectId block;
    {
      Open<AcDbBlockReference> ref(id);
      ASSERT_TRUE(ref);
      block = ref->blockTableRecord();
      expectPt(ref->position(), 50, 20);
      EXPECT_NEAR(ref->scaleFactors().sx, 800, 1e-9);
      EXPECT_NEAR(ref->scaleFactors().sy, 800, 1e-9);
      EXPECT_NEAR(ref->scaleFactors().sz, 800, 1e-9);
      expectSameAngle(ref->rotation(), 0.3);
      EXPECT_EQ(ref->layerId(), layer);
      ASSERT_EQ(ref->attributeIds().length(), 1);
      Open<AcDbAttribute> attr(ref->attributeIds()[0]);
      ASSERT_TRUE(attr);
      EXPECT_EQ(std::wstring(attr->tagConst()), L"A");
      EXPECT_EQ(std::wstring(attr->textStringConst()), L"A");
      // The attribute is not scaled by the reference: it holds the full height 2.5, the rotation
      // and the centre in drawing coordinates, whereas the definition in the block holds 2.5/800.
      EXPECT_NEAR(attr->height(), 2.5, 1e-12);
      expectSameAngle(attr->rotation(), 0.3);
      expectPt(attr->alignmentPoint(), 50, 20, 0, 1e-9);
      EXPECT_EQ(attr->horizontalMode(), AcDb::kTextCenter);
      EXPECT_EQ(attr->verticalMode(), AcDb::kTextVertMid);
      EXPECT_EQ(attr->layerId(), textLayer);
      // The xdata marks the reference alone, not its attribute and not the entities inside the
      // block.
      EXPECT_FALSE(hasXdata(ref->attributeIds()[0]));

      // as seen in the drawing: circles of the radii about the position
      AcDbVoidPtrArray parts;
      // explode returns new entities that belong to the caller and are in no database, so each is
      // deleted in the loop, circle or not.
      ASSERT_EQ(ref->explode(parts), Acad::eOk);
      std::vector<double> seen;
      for (int i = 0; i < parts.length(); ++i) {
        auto* e = static_cast<AcDbEntity*>(parts[i]);
        if (auto* circle = AcDbCircle::cast(e)) {
          seen.push_back(circle->radius());
          expectPt(circle->center(), 50, 20, 0, 1e-9);
        }
        delete e;
      }
      ASSERT_EQ(seen.size(), c.radii.size());
      for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.radii[i], 1e-9);
    }
    Open<AcDbBlockTableRecord> rec(block);
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->isAnonymous());
    AcDbBlockTableRecordIterator* it = nullptr;
    rec->newIterator(it);
    int defs = 0, circles = 0;
    for (; !it->done(); it->step()) {
      AcDbEntity* e = nullptr;
      ASSERT_EQ(it->getEntity(e, AcDb::kForRead), Acad::eOk);
      // Colour 256 is ByLayer, so the parts follow the colour of their layers.
      EXPECT_EQ(e->colorIndex(), 256);
      EXPECT_EQ(e->xData(L"ZK_DETAIL"), nullptr);
      if (auto* def = AcDbAttributeDefinition::cast(e)) {
        ++defs;
        EXPECT_EQ(std::wstring(def->tagConst()), L"A");
        EXPECT_EQ(std::wstring(def->promptConst()), L"A");
        EXPECT_NEAR(def->height(), 2.5 / 800, 1e-15);
        // The two points lie half a text height below the block's origin, 0.42 heights to either
        // side: for 2.5 that is ±0.0013125 in x and -0.0015625 in y.
        expectPt(def->position(), -0.42 * 2.5 / 800, -0.5 * 2.5 / 800, 0, 1e-15);
        expectPt(def->alignmentPoint(), 0.42 * 2.5 / 800, -0.5 * 2.5 / 800, 0, 1e-15);
        EXPECT_EQ(def->layerId(), textLayer);
        EXPECT_EQ(def->textStyle(), song);
      } else if (auto* circle = AcDbCircle::cast(e)) {
        // The number of circles met so far picks the expected radius, so the order inside the
        // block is checked too.
        EXPECT_NEAR(circle->radius(), c.radii[circles] / 800, 1e-15);
        EXPECT_EQ(circle->layerId(), layer);
        ++circles;
      }
      // getEntity hands back an open entity; it has to be closed before the next step or it would
      // stay open.
      e->close();
    }
    delete it;
    EXPECT_EQ(defs, 1);
    EXPECT_EQ(circles, (int)c.radii.size());
  }
  // A number as code becomes the text 12, and a null xdata list leaves the reference without any.
  AcDbObjectId id = CAcDetail::DrawAxisCode(db, P(0, 0), 0, 4, 4, 12, style, layer, textLayer, nullptr);
  Open<AcDbBlockReference> ref(id);
  ASSERT_TRUE(ref);
  Open<AcDbAttribute> attr(ref->attributeIds()[0]);
  EXPECT_EQ(std::wstring(attr->textStringConst()), L"12");
  EXPECT_FALSE(hasXdata(id));
}

namespace {
// Counts the records of the block table, or gives -1 if the table does not open. It must therefore
// be called while nobody holds the table for writing; the test below calls it before taking hold
// and after letting go.
int liveBlocks(AcDbDatabase* db) {
  AcDbBlockTable* t = nullptr;
  if (db->getBlockTable(t, AcDb::kForRead) != Acad::eOk) return -1;
  AcDbBlockTableIterator* it = nullptr;
  t->newIterator(it);
  int n = 0;
  for (; !it->done(); it->step()) ++n;
  delete it;
  t->close();
  return n;
}
}  // namespace

// Held open elsewhere: the block table, or the space the code goes into.
TEST_F(Detail, AxisCodeTellsWhatDidNotOpen) {
  struct Case {
    const char* what;
    const wchar_t* message;
  } cases[] = {{"block table", L"Blocktable open wrong!"}, {"model space", L"Blocktable record open wrong!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int blocks = liveBlocks(db);
    size_t inModel = modelCount();
    AcDbObject* held = nullptr;
    AcDbObjectId heldId = std::string(c.what) == "block table" ? db->blockTableId() : db->modelSpaceId();
    // An object open for writing refuses every other open, which is how the failure inside
    // DrawAxisCode is brought about.
    ASSERT_EQ(acdbOpenObject(held, heldId, AcDb::kForWrite), Acad::eOk);
    // Must be in place before the call, so that the message is recorded here instead of waiting
    // for a user.
    ZkScriptedAnswers answers;
    AcDbObjectId id = CAcDetail::DrawAxisCode(db, P(0, 0), 0, 4, 5, L"A", style, layer, textLayer, xdata);
    held->close();
    EXPECT_TRUE(id.isNull());
    std::vector<ZkPrompt> shown = answers.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.message);
    // The low four bits of a message box type hold the button set; masking them leaves any icon
    // flag out of the comparison.
    EXPECT_EQ(shown[0].type & 0xF, (UINT)MB_OK);
    // Neither failure may leave anything behind. In the model space case this also rules out an
    // anonymous block that nothing refers to.
    EXPECT_EQ(liveBlocks(db), blocks);
    EXPECT_EQ(modelCount(), inModel);
  }
}

// The underline is as wide as the name plus 4s, centred on the point; the scale text starts 5s
// beyond its right end. Name, scale and subtitle are 10s, 6s and 4s high with width factor 0.7.
// For s = 2 that gives heights 20, 12 and 8.
TEST_F(Detail, DrawingTitle) {
  const double s = 1;
  // empty name: W = 4s
  AcDbObjectIdArray ids = CAcDetail::DrawGraphicsName(P(0, 0), 99, L"", L"1:100", L"", 1, layer, textLayer, textLayer,
                                                      song, s, db);
  // Empty name and subtitle are left out of the result with no null in their place, so the scale
  // text moves up to index 0. The two lines follow, the thin one 1 below the thick.
  ASSERT_EQ(ids.length(), 3);
  expectText(ids[0], {L"1:100", {7, 1}, 0, AcDb::kTextLeft, AcDb::kTextBase}, 6, 0.7);
  expectPline(ids[1], {{2, 0}, {-2, 0}}, 0.5, layer);
  expectPline(ids[2], {{2, -1}, {-2, -1}}, 0, textLayer);
  expectXdataOnAll(ids, false);

  ids = CAcDetail::DrawGraphicsName(P(100, 50, 3), 0, L"Plan", L"1:50", L"Sub", 0, layer, textLayer, textLayer, song,
                                    2, db);
  // With the flag at 0 the second, thin line is not drawn: three texts and one line.
  ASSERT_EQ(ids.length(), 4);
  double w = widthOf(ids[0]), w3 = widthOf(ids[2]);
  ASSERT_GT(w, 0);
  double W = 8 + w;
  expectText(ids[0], {L"Plan", {100 - w / 2, 54}, 0, AcDb::kTextLeft, AcDb::kTextBase}, 20, 0.7);
  expectText(ids[1], {L"1:50", {100 + W / 2 + 10, 52}, 0, AcDb::kTextLeft, AcDb::kTextBase}, 12, 0.7);
  expectText(ids[2], {L"Sub", {100 - w3 / 2, 38}, 0, AcDb::kTextLeft, AcDb::kTextBase}, 8, 0.7);
  {
    Open<AcDbText> t(ids[0]);
    // The z of the insertion point must carry over to the texts.
    EXPECT_EQ(t->position().z, 3);
    EXPECT_EQ(t->textStyle(), song);
  }
  expectPline(ids[3], {{100 + W / 2, 50}, {100 - W / 2, 50}}, 1, layer);
  expectXdataOnAll(ids, false);
}

// The leader runs 3 past p2, and a wedge opens from p2 to r1 and r2, 3 back and 3 ahead, both 3 to
// the chosen side of the direction p1 to p2. That side flips with the direction: for a leader
// toward -x, side 1 lies below. The text stays upright and is right-aligned instead.
TEST_F(Detail, ElevationMark) {
  struct Case {
    const char* name;
    XY p1, p2;
    int side;
    XY leaderEnd, r1, r2;
    XY text;
    double rotation;
    AcDb::TextHorzMode mode;
    double eDir;  // E = R2 + (w + 1.5) along this
  } cases[] = {
      {"to the right, left side", {0, 0}, {10, 0}, 1, {13, 0}, {7, 3}, {13, 3}, {13, 3.5}, 0, AcDb::kTextLeft, 0},
      {"to the right, right side", {0, 0}, {10, 0}, 0, {13, 0}, {7, -3}, {13, -3}, {13, -6.5}, 0, AcDb::kTextLeft, 0},
      {"p2 left of p1: turned, right-aligned", {10, 0}, {0, 0}, 1, {-3, 0}, {3, -3}, {-3, -3}, {-3, -6.5}, 0,
       AcDb::kTextRight, M_PI},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectIdArray ids = CAcDetail::DrawElevation(db, P(c.p1.x, c.p1.y), P(c.p2.x, c.p2.y), L"±0.000", c.side, 1,
                                                     style, layer, textLayer, xdata);
    ASSERT_EQ(ids.length(), 5);
    expectLine(ids[0], c.p1, c.leaderEnd);
    expectText(ids[1], {L"±0.000", c.text, c.rotation, c.mode, AcDb::kTextBase}, 2.5);
    double w = widthOf(ids[1]);
    ASSERT_GT(w, 0);
    expectLine(ids[2], c.p2, c.r1);
    expectLine(ids[3], c.p2, c.r2);
    // The last line starts at r1, passes r2 and ends 1.5 beyond the measured text. In the third
    // case the cosine is -1, so it ends at -3 - (w + 1.5).
    expectLine(ids[4], c.r1, {c.r2.x + (w + 1.5) * std::cos(c.eDir), c.r2.y});
    expectXdataOnAll(ids, true);
    Open<AcDbLine> leader(ids[0]);
    EXPECT_EQ(leader->layerId(), layer);
  }
}

// The zigzag stays at the middle of the line while its size follows s: it leaves the axis s before
// the middle, swings 2s to the left and then 2s to the right, and returns s after it. The ends
// overshoot by 3s. For s = 2 on a length of 10 this gives -6, 3, 4, 6, 7 and 16.
TEST_F(Detail, BreakLine) {
  struct Case {
    XY p1, p2;
    double s;
    Pts verts;
  } cases[] = {
      {{0, 0}, {10, 0}, 1, {{-3, 0}, {4, 0}, {4.5, 2}, {5.5, -2}, {6, 0}, {13, 0}}},
      {{0, 0}, {0, 10}, 1, {{0, -3}, {0, 4}, {-2, 4.5}, {2, 5.5}, {0, 6}, {0, 13}}},
      {{0, 0}, {10, 0}, 2, {{-6, 0}, {3, 0}, {4, 4}, {6, -4}, {7, 0}, {16, 0}}},
  };
  for (const Case& c : cases) {
    AcDbObjectId id = CAcDetail::DrawBreakLine(nullptr, P(c.p1.x, c.p1.y), P(c.p2.x, c.p2.y), c.s, layer, xdata);
    expectPline(id, c.verts, 0, layer);
    Open<AcDbPolyline> pl(id);
    double w = -1;
    // Asking for a constant width succeeds when all vertices agree, so this covers the whole
    // polyline in one answer.
    EXPECT_EQ(pl->getConstantWidth(w), Acad::eOk);
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(hasXdata(id));
  }
}

// Two lines against the box (0,0)-(100,50) with gap 1: the anchor, the
// lines under it and the move that sets the finished block against the box.
TEST_F(Detail, NameBlockAgainstTheBox) {
  AcDbObjectIdArray graphics;
  graphics.append(CAcEntAdd::AddLine(P(0, 0), P(100, 50), {}, nullptr, db));
  const double h = 2.5, gap = 1;
  // x0 and y0 are the anchor, and the factors say how much of the finished block's width and
  // height it is then moved by. Left alignment anchors at x = 1 and moves the centred texts right
  // by half the width. Alignments outside 0 to 2, as 7 and 9, act as centred both ways.
  struct Case {
    int hAlign, vAlign;
    double x0, y0, dxOfW, dyOfH;
  } cases[] = {
      {0, 0, 1, 55, 0.5, 1},   {1, 0, 50, 55, 0, 1},   {2, 0, 99, 55, -0.5, 1},
      {0, 1, 1, 25, 0.5, 0.5}, {1, 1, 50, 25, 0, 0.5}, {2, 1, 99, 25, -0.5, 0.5},
      {0, 2, 1, -10, 0.5, 0},  {1, 2, 50, -10, 0, 0},  {2, 2, 99, -10, -0.5, 0},
      {7, 9, 50, 25, 0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hAlign << "/" << c.vAlign);
    AcDbObjectIdArray ids =
        CAcDetail::AddGraphName(L"AB\r\n\r\nCD", L"unused", gap, graphics, c.hAlign, c.vAlign, style, layer, db);
    ASSERT_EQ(ids.length(), 4);
    // The blank middle line draws nothing but keeps a null id and its row, so CD sits two rows of
    // h + gap, that is 7, below AB.
    EXPECT_TRUE(ids[1].isNull());
    AcDbObjectIdArray drawn;
    for (int i : {0, 2, 3}) drawn.append(ids[i]);
    AcDbExtents all = CAcEntOpr::GetGeomExtents(drawn);
    // Moving the block does not change its size, so the extents of the finished block give the
    // very W and H that the shift was made from.
    double W = all.maxPoint().x - all.minPoint().x, H = all.maxPoint().y - all.minPoint().y;
    double dx = c.dxOfW * W, dy = c.dyOfH * H;
    expectText(ids[0], {L"AB", {c.x0 + dx, c.y0 - h / 2 + dy}, 0, AcDb::kTextMid, AcDb::kTextVertMid}, h);
    expectText(ids[2], {L"CD", {c.x0 + dx, c.y0 - h / 2 - 2 * (h + gap) + dy}, 0, AcDb::kTextMid,
                        AcDb::kTextVertMid},
               h);
    AcDbObjectIdArray texts;
    texts.append(ids[0]);
    texts.append(ids[2]);
    AcDbExtents t = CAcEntOpr::GetGeomExtents(texts);
    // Three rows of 3.5 reach down 10.5, and the line's centre is raised by half its width of 0.6,
    // so its lower edge lies exactly at the end of the rows: y0 - 10.2 + dy for the centre.
    double y = c.y0 - 3 * (h + gap) + 0.3 * gap + dy;
    expectPline(ids[3], {{t.minPoint().x - 2 * gap, y}, {t.maxPoint().x + 2 * gap, y}}, 0.6 * gap, layer);
    Open<AcDbPolyline> underline(ids[3]);
    double w = -1;
    EXPECT_EQ(underline->getConstantWidth(w), Acad::eOk);
    EXPECT_NEAR(w, 0.6 * gap, 1e-12);
    expectXdataOnAll(ids, false);
    AcDbObjectIdArray gone = ids;
    CAcEntOpr::ClearEntity(gone);
  }
  // an empty name, or graphics without extents: nothing drawn
  size_t before = modelCount();
  EXPECT_EQ(CAcDetail::AddGraphName(L"", L"", gap, graphics, 0, 0, style, layer, db).length(), 0);
  AcDbObjectIdArray none;
  // A null id has no extents, so there is no box to place the name against.
  none.append(AcDbObjectId());
  EXPECT_EQ(CAcDetail::AddGraphName(L"AB", L"", gap, none, 0, 0, style, layer, db).length(), 0);
  EXPECT_EQ(modelCount(), before);
}
