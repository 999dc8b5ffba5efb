// CAcEntAdd: what each member draws, the 1e-4 refusals, texts and their
// alignment, hatches, line types and the dimension kinds; CAcTextStyle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcTextStyle.h"
#include "DoubleArray.h"
#include "dbdim.h"
#include "ent_support.h"

namespace {
// One expected vertex. The bulge belongs to the edge that leaves this vertex: it is the tangent of
// a quarter of the arc's angle, so 0 is a straight edge, 1 a half circle, and the sign gives the
// side the arc bends to.
struct Vert {
  double x, y, bulge;
};
// Compares a stored polyline with the wanted vertices in order. A null id fails at the first
// ASSERT, which returns from this helper only, so the calling test goes on with its next check.
// The size check must stay ahead of the loop, which reads want by the polyline's own index.
void expectPolyline(AcDbObjectId id, const std::vector<Vert>& want, bool closed, double width = 0) {
  Open<AcDbPolyline> pl(id);
  ASSERT_TRUE(pl);
  ASSERT_EQ(pl->numVerts(), want.size());
  EXPECT_EQ(pl->isClosed(), closed);
  for (unsigned i = 0; i < want.size(); ++i) {
    AcGePoint2d p;
    // The widths start at -1, a value no caller expects, so a failed getWidthsAt cannot pass for
    // width 0.
    double bulge = 0, w0 = -1, w1 = -1;
    pl->getPointAt(i, p);
    pl->getBulgeAt(i, bulge);
    pl->getWidthsAt(i, w0, w1);
    EXPECT_NEAR(p.x, want[i].x, kTol) << i;
    EXPECT_NEAR(p.y, want[i].y, kTol) << i;
    EXPECT_NEAR(bulge, want[i].bulge, kTol) << i;
    EXPECT_NEAR(w0, width, kTol) << i;
    EXPECT_NEAR(w1, width, kTol) << i;
  }
}
}  // namespace

// Fixture for the tests below. Its helper judges an add by two signs together, the returned id and
// the growth of model space, so an entity left behind by a refused call is caught as well as a
// missing one.
class EntAdd : public CurrentDrawing {
protected:
  // Runs add; checks that it made one entity in model space, or none and the null id.
  AcDbObjectId added(const std::function<AcDbObjectId()>& add, bool made, const char* name) {
    // The count is taken right before the call, so the check is on the difference and the rows of
    // a table can share one drawing.
    size_t before = modelCount();
    AcDbObjectId id = add();
    EXPECT_EQ(!id.isNull(), made) << name;
    EXPECT_EQ(modelCount(), before + (made ? 1 : 0)) << name;
    return id;
  }
};

// Distance is measured in three dimensions: ends 0.00005 apart in z alone are refused, 0.001 apart
// are drawn. By length, the end is the start plus length times (cos, sin) with z kept, so length
// -5 at angle 0 from (1, 1, 2) ends at (-4, 1, 2). The refusal goes by the size of the length, not
// its sign.
TEST_F(EntAdd, LinesByEndsAndByLengthWithTheThreshold) {
  // Rows with made false leave start and end at their defaults; the loop skips them before either
  // is read.
  struct Case {
    const char* name;
    std::function<AcDbObjectId()> add;
    bool made;
    AcGePoint3d start, end;
  } cases[] = {
      {"0.00005 apart in z", [] { return CAcEntAdd::AddLine(P(1, 1, 0), P(1, 1, 0.00005), {}, nullptr, nullptr); },
       false},
      {"0.001 apart in z", [] { return CAcEntAdd::AddLine(P(1, 1, 0), P(1, 1, 0.001), {}, nullptr, nullptr); },
       true, P(1, 1, 0), P(1, 1, 0.001)},
      {"equal ends", [] { return CAcEntAdd::AddLine(P(2, 2), P(2, 2), {}, nullptr, nullptr); }, false},
      {"plain", [] { return CAcEntAdd::AddLine(P(0, 0), P(3, 4), {}, nullptr, nullptr); }, true, P(0, 0), P(3, 4)},
      {"length -5 points back", [] { return CAcEntAdd::AddLine(P(1, 1, 2), -5.0, 0.0, {}, nullptr, nullptr); }, true,
       P(1, 1, 2), P(-4, 1, 2)},
      {"length 2 at 90 degrees", [] { return CAcEntAdd::AddLine(P(1, 1), 2.0, M_PI / 2, {}, nullptr, nullptr); },
       true, P(1, 1), P(1, 3)},
      {"length 0.00005", [] { return CAcEntAdd::AddLine(P(1, 1), 0.00005, 0.0, {}, nullptr, nullptr); }, false},
      {"length -0.00005", [] { return CAcEntAdd::AddLine(P(1, 1), -0.00005, 0.0, {}, nullptr, nullptr); }, false},
  };
  for (const Case& c : cases) {
    AcDbObjectId id = added(c.add, c.made, c.name);
    if (!c.made) continue;
    Open<AcDbLine> line(id);
    ASSERT_TRUE(line) << c.name;
    expectPt(line->startPoint(), c.start.x, c.start.y, c.start.z);
    expectPt(line->endPoint(), c.end.x, c.end.y, c.end.z);
  }
  // the in-memory twins refuse alike and hand over what they make
  EXPECT_EQ(CAcEntAdd::CreateLine(P(0, 0), P(0, 0.00005), {}, nullptr), nullptr);
  // The limit itself is refused: a length of exactly 0.0001 makes no line, so a length has to be
  // greater than that to be drawn.
  EXPECT_EQ(CAcEntAdd::CreateLine(P(0, 0), 0.0001, 1.0, {}, nullptr), nullptr);
  AcDbLine* line = CAcEntAdd::CreateLine(P(0, 0), 2.0, M_PI, {}, nullptr, 3.5);
  ASSERT_NE(line, nullptr);
  // A null object id shows that the line is in no database. The caller therefore owns it and has
  // to delete it, unlike the lines the Add members return by id.
  EXPECT_TRUE(line->objectId().isNull());
  expectPt(line->endPoint(), -2, 0);
  EXPECT_DOUBLE_EQ(line->linetypeScale(), 3.5);
  delete line;
}

TEST_F(EntAdd, CirclesArcsAndPoints) {
  // Angles by points are taken from the centre: about (1, 1), the point (1, 3) gives pi/2 and (-1,
  // 1) gives pi. The radius comes from its own argument, so (3, 1) and (5, 1) count as equal
  // points although they are 2 and 4 away: both lie at angle 0 and leave no sweep. An end angle
  // below the start is valid, as 3pi/2 to pi/2 runs counterclockwise through 0.
  struct Case {
    const char* name;
    std::function<AcDbObjectId()> add;
    bool made;
    double radius, start, end;  // an arc's; start < 0 for a circle
  } cases[] = {
      {"circle", [] { return CAcEntAdd::AddCircle(P(1, 2), 3, {}, nullptr, nullptr); }, true, 3, -1, 0},
      {"circle radius -1", [] { return CAcEntAdd::AddCircle(P(1, 2), -1, {}, nullptr, nullptr); }, false},
      {"circle radius 0", [] { return CAcEntAdd::AddCircle(P(1, 2), 0, {}, nullptr, nullptr); }, false},
      {"arc", [] { return CAcEntAdd::AddArc(P(0, 0), 2, 0.5, 2.0, {}, nullptr, nullptr); }, true, 2, 0.5, 2.0},
      {"arc 0.00005 of a turn", [] { return CAcEntAdd::AddArc(P(0, 0), 2, 1.0, 1.00005, {}, nullptr, nullptr); },
       false},
      {"arc radius 0", [] { return CAcEntAdd::AddArc(P(0, 0), 0, 0.5, 2.0, {}, nullptr, nullptr); }, false},
      {"arc radius -2", [] { return CAcEntAdd::AddArc(P(0, 0), -2, 0.5, 2.0, {}, nullptr, nullptr); }, false},
      // by points: up is pi/2, left is pi, down is 3pi/2 (never negative)
      {"arc by points", [] { return CAcEntAdd::AddArc(P(1, 1), 2, P(1, 3), P(-1, 1), {}, nullptr, nullptr); }, true,
       2, M_PI / 2, M_PI},
      {"arc by points through 0",
       [] { return CAcEntAdd::AddArc(P(1, 1), 2, P(1, -1), P(1, 3), {}, nullptr, nullptr); }, true, 2,
       3 * M_PI / 2, M_PI / 2},
      {"arc by equal points", [] { return CAcEntAdd::AddArc(P(1, 1), 2, P(3, 1), P(5, 1), {}, nullptr, nullptr); },
       false},
  };
  for (const Case& c : cases) {
    AcDbObjectId id = added(c.add, c.made, c.name);
    if (!c.made) continue;
    // A negative start can mark a circle because arc angles are expected from 0 upwards. The
    // centre is compared with fixed numbers, which holds while the made circle rows all use (1,
    // 2).
    if (c.start < 0) {
      Open<AcDbCircle> circle(id);
      ASSERT_TRUE(circle) << c.name;
      expectPt(circle->center(), 1, 2);
      EXPECT_NEAR(circle->radius(), c.radius, kTol);
      continue;
    }
    Open<AcDbArc> arc(id);
    ASSERT_TRUE(arc) << c.name;
    EXPECT_NEAR(arc->radius(), c.radius, kTol) << c.name;
    EXPECT_NEAR(arc->startAngle(), c.start, 1e-9) << c.name;
    EXPECT_NEAR(arc->endAngle(), c.end, 1e-9) << c.name;
  }
  AcDbObjectId point = CAcEntAdd::AddPoint(P(4, 5, 6), {}, nullptr, nullptr);
  Open<AcDbPoint> p(point);
  ASSERT_TRUE(p);
  expectPt(p->position(), 4, 5, 6);
}

TEST_F(EntAdd, PolylinesPolygonsRingsAndRectangles) {
  // The first point has z 7 while the others have 0; the stored vertices are two-dimensional, so
  // only x and y are compared.
  AcGePoint3dArray pts;
  pts.append(P(0, 0, 7));
  pts.append(P(4, 0));
  pts.append(P(4, 3));
  // The 1 closes the polyline and 0.25 becomes the start and end width of each vertex.
  expectPolyline(CAcEntAdd::AddPolyLine(pts, 1, 0.25, {}, nullptr, nullptr, 2.0), {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}},
                 true, 0.25);
  // An empty point list is not refused: it gives a real, open polyline with no vertices. A null id
  // would fail inside the helper.
  expectPolyline(CAcEntAdd::AddPolyLine(AcGePoint3dArray(), 0, 0, {}, nullptr, nullptr), {}, false);

  // four sides of radius 1 about (5, 5): east, north, west, south
  expectPolyline(CAcEntAdd::AddPolygon(P(5, 5), 4, 1, 0, {}, nullptr, nullptr),
                 {{6, 5, 0}, {5, 6, 0}, {4, 5, 0}, {5, 4, 0}}, true);
  // three sides turned by 90 degrees
  double h = std::sqrt(3.0) / 2;
  // Vertices run counterclockwise from the given angle in steps of 360 / 3 degrees: 90, 210 and
  // 330. At radius 2 the second is (2 cos 210, 2 sin 210) = (-1.732, -1), which is (-2h, -1).
  expectPolyline(CAcEntAdd::AddPolygon(P(0, 0), 3, 2, M_PI / 2, {}, nullptr, nullptr),
                 {{0, 2, 0}, {-2 * h, -1, 0}, {2 * h, -1, 0}}, true);
  // Three sides are the least a polygon can have. The count is checked beside the id so that
  // nothing is appended and then reported as null.
  for (int sides : {2, 1, 0, -3}) {
    size_t before = modelCount();
    EXPECT_TRUE(CAcEntAdd::AddPolygon(P(0, 0), sides, 1, 0, {}, nullptr, nullptr).isNull()) << sides;
    EXPECT_EQ(modelCount(), before) << sides;
  }

  // a ring: two half circles between centre -/+ radius along the angle
  expectPolyline(CAcEntAdd::AddCirLoop(P(3, 4), 2, 0.5, {}, nullptr, nullptr, 0, 99), {{1, 4, 1}, {5, 4, 1}}, true,
                 0.5);
  // At pi/2 the two vertices lie along y, (3, 4 - 2) and (3, 4 + 2), and bulge 1 on both edges
  // closes the circle. The last argument is 99 in the call above and 0 here, and the expected
  // shape does not depend on it.
  expectPolyline(CAcEntAdd::AddCirLoop(P(3, 4), 2, 0, {}, nullptr, nullptr, M_PI / 2, 0), {{3, 2, 1}, {3, 6, 1}},
                 true, 0);

  // The order of the lines and of their ends is part of the expectation: at angle 0 top, left,
  // right, bottom. The second row is the first with each (x, y) turned to (-y, x), so (-2, 1)
  // becomes (-1, -2).
  struct Rect {
    double angle;
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> lines;
  } rects[] = {
      {0, {{P(-2, 1), P(2, 1)}, {P(-2, 1), P(-2, -1)}, {P(2, 1), P(2, -1)}, {P(-2, -1), P(2, -1)}}},
      // turned a quarter: width along y
      {M_PI / 2, {{P(-1, -2), P(-1, 2)}, {P(-1, -2), P(1, -2)}, {P(-1, 2), P(1, 2)}, {P(1, -2), P(1, 2)}}},
  };
  for (const Rect& r : rects) {
    AcDbObjectIdArray ids = CAcEntAdd::AddRect(P(0, 0), 4, 2, r.angle, {}, nullptr, nullptr);
    // This has to be an ASSERT, since the loop below indexes four ids.
    ASSERT_EQ(ids.length(), 4);
    for (int i = 0; i < 4; ++i) {
      Open<AcDbLine> line(ids[i]);
      ASSERT_TRUE(line) << i;
      expectPt(line->startPoint(), r.lines[i].first.x, r.lines[i].first.y, 0, 1e-9);
      expectPt(line->endPoint(), r.lines[i].second.x, r.lines[i].second.y, 0, 1e-9);
    }
  }
}

TEST_F(EntAdd, LayersXdataAndRefusedLayers) {
  AcDbObjectId pipe = addLayer(db, L"PIPE", 3);
  // Extended data can be attached only under a registered application name, so this comes before
  // the adds that carry it.
  regApp(db, L"ZK_TEST");
  // The list is a 1001 node with the application name followed by a 1000 node with a string; the
  // closing 0 ends the arguments.
  resbuf* xdata = acutBuildList(1001, L"ZK_TEST", 1000, L"tag", 0);
  AcDbLayerTableRecord* held = nullptr;  // a caller still writing its layer
  // While the record is open for write, another open for read fails. The line must still land on
  // this layer, so the add may not depend on opening the record. The circle below covers the same
  // path with the record closed.
  ASSERT_EQ(acdbOpenObject(held, pipe, AcDb::kForWrite), Acad::eOk);
  AcDbObjectId line = CAcEntAdd::AddLine(P(0, 0), P(1, 0), pipe, xdata, nullptr);
  held->close();
  AcDbObjectId circle = CAcEntAdd::AddCircle(P(0, 0), 1, pipe, xdata, nullptr);
  for (AcDbObjectId id : {line, circle}) {
    Open<AcDbEntity> e(id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->layerId(), pipe);
    resbuf* got = e->xData(L"ZK_TEST");
    ASSERT_NE(got, nullptr);
    // The chain comes back with the application name first, so the string is in the second node.
    // The chain returned by xData belongs to the caller and is released in each round.
    ASSERT_NE(got->rbnext, nullptr);
    EXPECT_STREQ(got->rbnext->resval.rstring, L"tag");
    acutRelRb(got);
  }
  // Both adds used the same list, so it can be released only now; the members leave it to the
  // caller.
  acutRelRb(xdata);

  // a layer name the table refuses gives no layer; an id that is no layer
  // record refuses the entity
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
  auto* bad = new AcDbLayerTableRecord;
  bad->setName(L"A<B");
  AcDbObjectId badId;
  // A record the table did not take still belongs to the caller, which is why it is deleted below.
  // The character < is not allowed in a symbol name.
  EXPECT_NE(table->add(badId, bad), Acad::eOk);
  table->close();
  delete bad;
  EXPECT_TRUE(badId.isNull());
  size_t before = modelCount();
  CAcTextStyle style(2.5, 1.0, AcDbObjectId());
  AcGePoint3dArray three;
  three.append(P(0, 0));
  three.append(P(1, 0));
  three.append(P(0, 1));
  // Each entry takes the layer id as its parameter, so a single loop can put the same bad id
  // through lines, circles, polygons, texts, hatches and dimensions.
  std::function<AcDbObjectId(AcDbObjectId)> members[] = {
      [](AcDbObjectId l) { return CAcEntAdd::AddLine(P(0, 0), P(1, 0), l, nullptr, nullptr); },
      [](AcDbObjectId l) { return CAcEntAdd::AddCircle(P(0, 0), 1, l, nullptr, nullptr); },
      [](AcDbObjectId l) { return CAcEntAdd::AddPolygon(P(0, 0), 5, 1, 0, l, nullptr, nullptr); },
      [&](AcDbObjectId l) { return CAcEntAdd::AddText(P(0, 0), L"x", style, AcDb::kTextLeft, AcDb::kTextBase, l,
                                                      nullptr, nullptr); },
      [&](AcDbObjectId l) { return CAcEntAdd::AddHatch(three, L"", 1, 0, l, nullptr, nullptr); },
      [](AcDbObjectId l) {
        return CAcEntAdd::AddAlignedDimension(P(0, 0), P(5, 0), P(2, 2), L"", l, AcDbObjectId(), nullptr, nullptr);
      },
  };
  // The id passed here is valid but names a line entity, which is a different case from a null id:
  // null is accepted further down and falls back to the current layer.
  for (auto& add : members) EXPECT_TRUE(add(line).isNull());
  EXPECT_EQ(modelCount(), before);
  // A rectangle is four entities, so its refusal is an empty array, and the count shows that no
  // single side was left behind.
  EXPECT_EQ(CAcEntAdd::AddRect(P(0, 0), 1, 1, 0, line, nullptr, nullptr).length(), 0);
  EXPECT_EQ(modelCount(), before);
  // no layer at all: the drawing's current layer
  AcDbObjectId plain = CAcEntAdd::AddLine(P(0, 0), P(1, 0), AcDbObjectId(), nullptr, nullptr);
  Open<AcDbLine> l(plain);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->layerId(), db->clayer());
}

TEST_F(EntAdd, AppendingIntoTheCurrentSpaceAndFailures) {
  auto* line = new AcDbLine(P(0, 0), P(1, 1));
  // A null database stands for the current drawing, which the lookup through db below confirms.
  AcDbObjectId id = CAcEntAdd::AddEntity(line, nullptr, 0);
  ASSERT_FALSE(id.isNull());
  EXPECT_TRUE(line->isWriteEnabled());  // close 0: still open for the caller
  line->close();
  EXPECT_EQ(modelIds(db).back(), id);
  EXPECT_TRUE(CAcEntAdd::AddEntity(nullptr, db, 1).isNull());

  AcDbVoidPtrArray two;
  two.append(new AcDbLine(P(0, 0), P(2, 0)));
  two.append(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 1));
  // The returned ids keep the order of the input array, and the entities are appended in that
  // order too: ids[0] is next to last in model space and ids[1] is last.
  AcDbObjectIdArray ids = CAcEntAdd::AddEntity(two, db, 1);
  ASSERT_EQ(ids.length(), 2);
  std::vector<AcDbObjectId> all = modelIds(db);
  EXPECT_EQ(all[all.size() - 2], ids[0]);
  EXPECT_EQ(all.back(), ids[1]);
  CArray<AcDbEntity*, AcDbEntity*> typed;
  typed.Add(new AcDbLine(P(0, 0), P(3, 0)));
  EXPECT_EQ(CAcEntAdd::AddEntity(typed, db, 1).length(), 1);

  // a drawing without a block table takes nothing: the messages say why and
  // the members free what they built
  std::wstring log;
  // The first argument false skips building the default drawing, so the database has no symbol
  // tables; the second keeps it apart from any document.
  AcDbDatabase bare(false, true);
  {
    // Messages printed inside this block are collected in log, which is declared outside so that
    // it can be searched afterwards.
    TypedInput quiet({}, &log);
    EXPECT_TRUE(CAcEntAdd::AddLine(P(0, 0), P(1, 0), {}, nullptr, &bare).isNull());
    EXPECT_TRUE(CAcEntAdd::AddCircle(P(0, 0), 1, {}, nullptr, &bare).isNull());
    EXPECT_TRUE(CAcEntAdd::AddText(P(0, 0), L"x", CAcTextStyle(), AcDb::kTextLeft, AcDb::kTextBase, {}, nullptr,
                                   &bare)
                    .isNull());
  }
  // The search covers the whole log, so one such message from the three calls is enough to pass.
  EXPECT_NE(log.find(L"\nBlocktable open wrong!"), std::wstring::npos);
}

TEST_F(EntAdd, TextsWithStylesAndAlignment) {
  AcDbObjectId song = trueTypeStyle(L"SONG");
  CAcTextStyle style(2.5, 0.8, song);
  size_t before = modelCount();
  // An empty string makes no text at all, whether single line, multiline or in memory.
  EXPECT_TRUE(CAcEntAdd::AddText(P(1, 1), L"", style, AcDb::kTextMid, AcDb::kTextVertMid, {}, nullptr, nullptr)
                  .isNull());
  EXPECT_TRUE(CAcEntAdd::AddMText(P(1, 1), L"", style, {}, nullptr, nullptr).isNull());
  EXPECT_EQ(CAcEntAdd::CreateText(P(1, 1), L"", style, AcDb::kTextLeft, AcDb::kTextBase, {}, nullptr), nullptr);
  EXPECT_EQ(modelCount(), before);

  // The alignment point is the given point; the text's advance w sits on it
  // by its left, middle or right, its base at the point or its middle
  // (half the height below for vertical middle; half the box for middle).
  struct Case {
    // A row pairs the two alignment modes with the expected shift from the given point to the
    // text's start. For example, xShare 0.5 with w = 6 puts the start at x = 10 - 3 = 7.
    AcDb::TextHorzMode h;
    AcDb::TextVertMode v;
    double xShare;  // of w left of the point
    int y;          // 0 base, 1 half the height below, 2 half the box below
  } cases[] = {
      {AcDb::kTextLeft, AcDb::kTextBase, 0, 0},    {AcDb::kTextCenter, AcDb::kTextBase, 0.5, 0},
      {AcDb::kTextRight, AcDb::kTextBase, 1, 0},   {AcDb::kTextLeft, AcDb::kTextVertMid, 0, 1},
      {AcDb::kTextMid, AcDb::kTextVertMid, 0.5, 2},
  };
  const AcGePoint3d at = P(10, 20);
  for (const Case& c : cases) {
    AcDbObjectId id = CAcEntAdd::AddText(at, L"ABC", style, c.h, c.v, {}, nullptr, nullptr);
    Open<AcDbText> t(id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->textStyle(), song);
    EXPECT_DOUBLE_EQ(t->height(), 2.5);
    EXPECT_DOUBLE_EQ(t->widthFactor(), 0.8);
    EXPECT_EQ(t->horizontalMode(), c.h);
    EXPECT_EQ(t->verticalMode(), c.v);
    expectPt(t->alignmentPoint(), 10, 20);
    double l, b, r, top, adv;
    ASSERT_EQ(t->getTextBox(l, b, r, top, adv), Acad::eOk);
    // The width is the larger of the advance and the right edge of the box, because a glyph can
    // reach past its advance.
    double w = std::max(adv, r);
    // A width near zero would give left, centre and right the same position, and the checks below
    // would then prove nothing.
    ASSERT_GT(w, 2.0);  // three letters of a 2.5 high face
    EXPECT_NEAR(t->position().x, 10 - c.xShare * w, 1e-9) << c.h << "/" << c.v;
    // The 1.25 is half the text height of 2.5. The kTextMid row uses the middle of the real box
    // instead, so it depends on the letters drawn.
    double below = c.y == 0 ? 0 : c.y == 1 ? 1.25 : (b + top) / 2;
    EXPECT_NEAR(t->position().y, 20 - below, 1e-9) << c.h << "/" << c.v;
  }
  // turned a quarter, a centred text lies along y with its middle on the point
  {
    Open<AcDbText> t(CAcEntAdd::AddText(at, L"ABC", M_PI / 2, style, AcDb::kTextCenter, AcDb::kTextBase, {}, nullptr,
                                        nullptr));
    ASSERT_TRUE(t);
    double l, b, r, top, adv;
    ASSERT_EQ(t->getTextBox(l, b, r, top, adv), Acad::eOk);
    // With the text running up along y, half its width is taken off y instead of x: the start is
    // (10, 20 - w / 2).
    expectPt(t->position(), 10, 20 - std::max(adv, r) / 2, 0, 1e-9);
  }
  // a rotated text keeps its rotation; a style id that is null is not set
  AcDbObjectId turned = CAcEntAdd::AddText(at, L"R", 0.5, CAcTextStyle(3, 1, AcDbObjectId()), AcDb::kTextLeft,
                                           AcDb::kTextBase, {}, nullptr, nullptr);
  {
    Open<AcDbText> t(turned);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->rotation(), 0.5);
    // With a null style id the text keeps the drawing's current text style.
    EXPECT_EQ(t->textStyle(), db->textstyle());
    expectPt(t->position(), 10, 20);
  }
  // the in-memory text is not adjusted
  AcDbText* mem = CAcEntAdd::CreateText(at, L"ABC", 0.25, style, AcDb::kTextRight, AcDb::kTextTop, {}, nullptr);
  ASSERT_NE(mem, nullptr);
  // Right and top alignment would move the start away from the point, yet it is still (10, 20):
  // the shift belongs to adding the text to a drawing, not to creating it.
  expectPt(mem->position(), 10, 20);
  expectPt(mem->alignmentPoint(), 10, 20);
  EXPECT_DOUBLE_EQ(mem->rotation(), 0.25);
  EXPECT_EQ(mem->textStyle(), song);
  delete mem;

  AcDbObjectId m = CAcEntAdd::AddMText(P(3, 4), L"line1\\Pline2", style, {}, nullptr, nullptr);
  Open<AcDbMText> mt(m);
  ASSERT_TRUE(mt);
  expectPt(mt->location(), 3, 4);
  // Multiline text takes no alignment arguments; it is attached by its middle, so the given point
  // is the centre of the block, not a corner.
  EXPECT_EQ(mt->attachment(), AcDbMText::kMiddleCenter);
  EXPECT_DOUBLE_EQ(mt->textHeight(), 2.5);
  EXPECT_EQ(mt->textStyle(), song);
}

TEST_F(EntAdd, TextStyleValuesFromRecords) {
  AcDbObjectId song = trueTypeStyle(L"SONG");
  {
    AcDbTextStyleTableRecord* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, song, AcDb::kForWrite), Acad::eOk);
    // The record gets a width factor and height that differ from the values passed in the rows, so
    // each result shows which source it came from.
    r->setXScale(0.7);
    r->setTextSize(4.5);
    r->close();
  }
  JFont defaults;
  // Given values win over the record and missing ones are read from it: height 2 with the style id
  // gives 2 and 0.7. Without a usable record, the defaults of a fresh JFont apply and the id stays
  // null. Lookup by name ignores case, and a null database means the current one.
  struct Case {
    const char* name;
    CAcTextStyle value;
    double height, width;
    AcDbObjectId id;
  } cases[] = {
      {"none", CAcTextStyle(), defaults.m_dHeight, defaults.m_dWidthFactor, AcDbObjectId()},
      {"both given", CAcTextStyle(2, 0.5, song), 2, 0.5, song},
      {"height given", CAcTextStyle(2, song), 2, 0.7, song},
      {"from the record", CAcTextStyle(song), 4.5, 0.7, song},
      {"null id", CAcTextStyle(AcDbObjectId()), defaults.m_dHeight, defaults.m_dWidthFactor, AcDbObjectId()},
      {"by name", CAcTextStyle::GetTextStyle(L"song", nullptr), 4.5, 0.7, song},
      {"by name in db", CAcTextStyle::GetTextStyle(L"SONG", db), 4.5, 0.7, song},
      {"absent name", CAcTextStyle::GetTextStyle(L"NOSUCH", db), defaults.m_dHeight, defaults.m_dWidthFactor,
       AcDbObjectId()},
      {"refused name", CAcTextStyle::GetTextStyle(L"A<B", db), defaults.m_dHeight, defaults.m_dWidthFactor,
       AcDbObjectId()},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.value.m_dHeight, c.height) << c.name;
    EXPECT_DOUBLE_EQ(c.value.m_dWidthFactor, c.width) << c.name;
    EXPECT_EQ(c.value.m_idTextStyle, c.id) << c.name;
    EXPECT_EQ(c.value.m_sStyleName, defaults.m_sStyleName) << c.name;  // names are never filled
  }
  // a style without fixed height gives height 0
  EXPECT_DOUBLE_EQ(CAcTextStyle(db->textstyle()).m_dHeight, 0);
  CAcTextStyle copy = CAcTextStyle(3, 2, song);
  CAcTextStyle other(copy);
  EXPECT_EQ(other.m_idTextStyle, song);
  EXPECT_DOUBLE_EQ(other.m_dWidthFactor, 2);
}

TEST_F(EntAdd, HatchLoopsPatternsAndBulges) {
  AcGePoint3dArray tri;
  tri.append(P(0, 0));
  tri.append(P(4, 0));
  tri.append(P(0, 3));
  AcGePoint3dArray square;
  for (auto p : {P(0, 0), P(2, 0), P(2, 2), P(0, 2)}) square.append(p);
  // Entry i bends the edge from point i to the next point, and the last entry bends the edge back
  // to the first, so a full list has as many entries as there are points.
  CDoubleArray bends;
  bends.Add(0);
  bends.Add(0.5);   // the edge (2, 0) -> (2, 2)
  bends.Add(0);
  bends.Add(-1.0);  // the closing edge (0, 2) -> (0, 0)
  CDoubleArray shortList;
  shortList.Add(0.25);  // only the first edge; the rest stay straight
  // An empty pattern name is expected to become SOLID. The loops are compared with their bulges,
  // so a list shifted by one edge would show up.
  struct Case {
    const char* name;
    std::function<AcDbObjectId()> add;
    const wchar_t* pattern;
    std::vector<Vert> loop;
  } cases[] = {
      {"solid triangle", [&] { return CAcEntAdd::AddHatch(tri, L"", 1, 0, {}, nullptr, nullptr); }, L"SOLID",
       {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}},
      {"pattern with bulges",
       [&] { return CAcEntAdd::AddHatch(square, bends, L"ANSI31", 2, 0.5, {}, nullptr, nullptr); }, L"ANSI31",
       {{0, 0, 0}, {2, 0, 0.5}, {2, 2, 0}, {0, 2, -1}}},
      {"fewer bulges than edges",
       [&] { return CAcEntAdd::AddHatch(square, shortList, L"", 1, 0, {}, nullptr, nullptr); }, L"SOLID",
       {{0, 0, 0.25}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
  };
  for (const Case& c : cases) {
    AcDbObjectId id = c.add();
    Open<AcDbHatch> h(id);
    ASSERT_TRUE(h) << c.name;
    EXPECT_STREQ(h->patternName(), c.pattern) << c.name;
    EXPECT_EQ(h->patternType(), AcDbHatch::kPreDefined);
    EXPECT_TRUE(h->associative());
    // The loop is read by index 0 below, so there must be exactly one.
    ASSERT_EQ(h->numLoops(), 1);
    Adesk::Int32 type;
    AcGePoint2dArray v;
    AcGeDoubleArray b;
    ASSERT_EQ(h->getLoopAt(0, type, v, b), Acad::eOk);
    // the repeated first point closes the loop and is implied
    ASSERT_EQ(v.length(), (int)c.loop.size()) << c.name;
    for (int i = 0; i < v.length(); ++i) {
      EXPECT_NEAR(v[i].x, c.loop[i].x, kTol) << c.name << i;
      EXPECT_NEAR(v[i].y, c.loop[i].y, kTol) << c.name << i;
      EXPECT_NEAR(b[i], c.loop[i].bulge, kTol) << c.name << i;
    }
  }
  Open<AcDbHatch> scaled(CAcEntAdd::AddHatch(square, L"ANSI31", 2, 0.5, {}, nullptr, nullptr));
  ASSERT_TRUE(scaled);
  EXPECT_DOUBLE_EQ(scaled->patternScale(), 2);
  EXPECT_DOUBLE_EQ(scaled->patternAngle(), 0.5);
  size_t before = modelCount();
  // Without points there is no boundary, so nothing is appended and the id is null.
  EXPECT_TRUE(CAcEntAdd::AddHatch(AcGePoint3dArray(), L"", 1, 0, {}, nullptr, nullptr).isNull());
  EXPECT_EQ(modelCount(), before);
}

TEST_F(EntAdd, LineTypesFoundOrLoadedOnDemand) {
  // Counts the records in the line type table. EXPECT is used because ASSERT returns without a
  // value and would not compile in a lambda that returns int. The iterator belongs to the caller
  // and is deleted before the table is closed.
  auto count = [&] {
    AcDbLinetypeTable* t = nullptr;
    EXPECT_EQ(db->getLinetypeTable(t, AcDb::kForRead), Acad::eOk);
    int n = 0;
    AcDbLinetypeTableIterator* it = nullptr;
    t->newIterator(it);
    for (; !it->done(); it->step()) ++n;
    delete it;
    t->close();
    return n;
  };
  int start = count();
  AcDbObjectId continuous = CAcEntAdd::AddLineType(db, L"Continuous");
  EXPECT_FALSE(continuous.isNull());
  EXPECT_EQ(count(), start);
  // The type has to be absent at this point, otherwise the next call would only find it and the
  // loading would go untested.
  EXPECT_TRUE(CAcEntOpr::GetLineId(db, L"DASHED").isNull());
  AcDbObjectId dashed = CAcEntAdd::AddLineType(nullptr, L"DASHED");
  ASSERT_FALSE(dashed.isNull());
  EXPECT_EQ(count(), start + 1);
  // A second request returns the same id and leaves the count alone, so repeated calls add no
  // duplicates.
  EXPECT_EQ(CAcEntAdd::AddLineType(db, L"DASHED"), dashed);
  EXPECT_EQ(CAcEntOpr::GetLineId(nullptr, L"DASHED"), dashed);
  EXPECT_EQ(count(), start + 1);
  // Names that cannot be found or loaded give a null id, and the count after the loop shows that
  // no half-made record stays in the table.
  for (const wchar_t* absent : {L"NOSUCHTYPE", L"A<B", L""}) {
    EXPECT_TRUE(CAcEntAdd::AddLineType(db, absent).isNull()) << absent;
  }
  EXPECT_EQ(count(), start + 1);
}

TEST_F(EntAdd, EveryDimensionKindWithItsPoints) {
  AcDbObjectId style = db->dimstyle();
  AcDbObjectId layer = addLayer(db, L"DIM", 2);
  // aligned
  {
    Open<AcDbAlignedDimension> d(
        CAcEntAdd::AddAlignedDimension(P(0, 0), P(3, 4), P(-1, 5), L"<> mm", layer, style, nullptr, nullptr));
    ASSERT_TRUE(d);
    expectPt(d->xLine1Point(), 0, 0);
    expectPt(d->xLine2Point(), 3, 4);
    expectPt(d->dimLinePoint(), -1, 5);
    EXPECT_STREQ(d->dimensionText(), L"<> mm");
    EXPECT_EQ(d->dimensionStyle(), style);
    EXPECT_EQ(d->layerId(), layer);
  }
  // rotated: by the given angle, or along the first to the second point
  struct Rot {
    // In the first row the points lie along y but the angle given is 0, and 0 must win. Without an
    // angle it follows from the points over the full circle: (3, 3) to (0, 0) points down and
    // left, which is 5pi/4, not pi/4.
    std::function<AcDbObjectId()> add;
    double rotation;
  } rots[] = {
      {[&] { return CAcEntAdd::AddRotateDimension(0.0, P(0, 0), P(0, 5), P(2, 2), L"", layer, style, nullptr, db); },
       0.0},
      {[&] { return CAcEntAdd::AddRotateDimension(P(0, 0), P(0, 5), P(2, 2), L"", layer, style, nullptr, nullptr); },
       M_PI / 2},
      {[&] { return CAcEntAdd::AddRotateDimension(P(3, 3), P(0, 0), P(2, 2), L"", layer, style, nullptr, nullptr); },
       5 * M_PI / 4},
  };
  for (const Rot& r : rots) {
    Open<AcDbRotatedDimension> d(r.add());
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->rotation(), r.rotation, 1e-9);
    EXPECT_EQ(d->layerId(), layer);
    EXPECT_EQ(d->dimensionStyle(), style);
  }
  // radial and diametric: the far chord point mirrors the chord point through the centre
  {
    Open<AcDbRadialDimension> d(CAcEntAdd::AddRadialDimension(P(1, 1), P(4, 5), 2, L"", layer, style, nullptr, nullptr));
    ASSERT_TRUE(d);
    expectPt(d->center(), 1, 1);
    expectPt(d->chordPoint(), 4, 5);
    EXPECT_DOUBLE_EQ(d->leaderLength(), 2);
  }
  {
    // The far point is twice the centre minus the chord point: (2 - 4, 2 - 5) = (-2, -3).
    Open<AcDbDiametricDimension> d(
        CAcEntAdd::AddDiametricDimension(P(1, 1), P(4, 5), 2, L"", layer, style, nullptr, nullptr));
    ASSERT_TRUE(d);
    expectPt(d->chordPoint(), 4, 5);
    expectPt(d->farChordPoint(), -2, -3, 0, 1e-9);
  }
  {
    // Five points select the overload for two lines, given as start and end of each, followed by
    // the arc point. The four-point call below makes the kind with a centre and two extension
    // points.
    Open<AcDb2LineAngularDimension> d(CAcEntAdd::AddAngleDimension(P(0, 0), P(5, 0), P(0, 0), P(0, 5), P(3, 3), L"",
                                                                   layer, style, nullptr, nullptr));
    ASSERT_TRUE(d);
    expectPt(d->xLine1End(), 5, 0);
    expectPt(d->xLine2End(), 0, 5);
    expectPt(d->arcPoint(), 3, 3);
  }
  {
    Open<AcDb3PointAngularDimension> d(
        CAcEntAdd::AddAngleDimension(P(1, 1), P(6, 1), P(1, 6), P(4, 4), L"", layer, style, nullptr, nullptr));
    ASSERT_TRUE(d);
    expectPt(d->centerPoint(), 1, 1);
    expectPt(d->xLine1Point(), 6, 1);
    expectPt(d->xLine2Point(), 1, 6);
  }
  // equal extension points make no linear dimension
  size_t before = modelCount();
  // The points differ by 0.00005 in z only, so the limit and the three-dimensional distance are
  // the same as for lines.
  EXPECT_TRUE(CAcEntAdd::AddAlignedDimension(P(1, 1), P(1, 1, 0.00005), P(2, 2), L"", layer, style, nullptr, nullptr)
                  .isNull());
  EXPECT_TRUE(CAcEntAdd::AddRotateDimension(P(1, 1), P(1, 1), P(2, 2), L"", layer, style, nullptr, nullptr).isNull());
  EXPECT_EQ(CAcEntAdd::CreateAlignedDimension(P(1, 1), P(1, 1), P(2, 2), L"", layer, style, nullptr), nullptr);
  EXPECT_EQ(modelCount(), before);
  // the in-memory twins are in no drawing
  AcDbRotatedDimension* mem = CAcEntAdd::CreateRotateDimension(P(0, 0), P(4, 0), P(2, 1), L"", layer, style, nullptr);
  ASSERT_NE(mem, nullptr);
  EXPECT_TRUE(mem->objectId().isNull());
  EXPECT_EQ(mem->layerId(), layer);
  delete mem;
  // A database is passed here, but the dimension is still not appended to it: the object id stays
  // null and the caller deletes the object.
  AcDbRadialDimension* radial = CAcEntAdd::CreateRadialDimension(P(0, 0), P(1, 0), 1, L"", layer, style, nullptr, db);
  ASSERT_NE(radial, nullptr);
  EXPECT_TRUE(radial->objectId().isNull());
  delete radial;
}
