// CAcJImage: entities to images, kind by kind, through block references,
// in lists (cap, cancel, locked layers) and without changing the drawing.
// The window layer first: the host's ads macros would meet its names.
#include <afxwin.h>
#include <wndzk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AcEntOpr.h"
#include "AcJImage.h"
#include "actrans.h"
#include "dbreactor.h"
#include "ent_support.h"
#include "zkwin.h"

namespace {
// The cast gives null when the image is of another class, so one null check tests its kind before
// the fields are read.
template <class T>
T* as(JImage* i) {
  return dynamic_cast<T*>(i);
}

// Leaving out z still checks it: the image must then lie at z 0. The tolerance is absolute and
// applies to each axis on its own.
void expectJ(const JPoint3d& p, double x, double y, double z = 0, double tol = 1e-9) {
  EXPECT_NEAR(x, p.x, tol);
  EXPECT_NEAR(y, p.y, tol);
  EXPECT_NEAR(z, p.z, tol);
}

AcDbPolyline* square(double x, double y, double side) {
  auto* p = new AcDbPolyline;
  p->addVertexAt(0, AcGePoint2d(x, y));
  p->addVertexAt(1, AcGePoint2d(x + side, y));
  p->addVertexAt(2, AcGePoint2d(x + side, y + side));
  p->addVertexAt(3, AcGePoint2d(x, y + side));
  p->setClosed(true);
  return p;
}

// The loops go in by list order, which the grouping test relies on. The empty bulge array makes
// every side straight.
AcDbHatch* solidHatch(std::vector<std::vector<AcGePoint2d>> loops) {
  auto* h = new AcDbHatch;
  h->setPattern(AcDbHatch::kPreDefined, L"SOLID");
  for (auto& l : loops) {
    AcGePoint2dArray pts;
    for (auto& p : l) pts.append(p);
    h->appendLoop(AcDbHatch::kDefault, pts, AcGeDoubleArray());
  }
  return h;
}

// Four corners, with the first not repeated at the end, so each box counts as 4 points in the
// expected totals: an outline with one hole gives 8.
std::vector<AcGePoint2d> box(double x0, double y0, double x1, double y1) {
  return {AcGePoint2d(x0, y0), AcGePoint2d(x1, y0), AcGePoint2d(x1, y1), AcGePoint2d(x0, y1)};
}

// Holds Escape once the given number of entities were closed after a write.
class EscapeAfter : public AcDbDatabaseReactor {
public:
  explicit EscapeAfter(int n) : m_left(n) {}
  // The countdown equals 0 at one notification only. With 2 given, the second call presses the key
  // and later calls go below zero and do nothing. The key stays down until the test lets it go
  // with ZkKeyUp.
  void objectModified(const AcDbDatabase*, const AcDbObject*) override {
    if (--m_left == 0) ZkKeyDown(VK_ESCAPE);
  }

private:
  int m_left;
};
}  // namespace

// Both convert helpers expect the return value 1, so a test that expects 0 must call CAcJImage
// itself, as the one for locked layers does.
class JImageRead : public CurrentDrawing {
protected:
  // The tests set layer, colour and geometry before this call and afterwards use only the returned
  // id.
  AcDbObjectId add(AcDbEntity* e) { return addToModel(db, e); }
  // The images of one entity of model space.
  void convert(AcDbObjectId id, JImageArray& images, AcDbObjectIdArray* out = nullptr) {
    AcDbObjectIdArray ids;
    EXPECT_EQ(1, CAcJImage::getArrayAndImage(out ? *out : ids, images, id, db));
  }
  // Takes an entity that need not be in the drawing, such as an arc or a text on the stack,
  // together with the transform to apply to it.
  void convert(AcDbEntity* e, const AcGeMatrix3d& m, JImageArray& images) {
    AcDbObjectIdArray ids;
    EXPECT_EQ(1, CAcJImage::getArrayAndImage(ids, images, e, m, db, CString()));
  }
  // The characters are copied into the wstring before the temporary string from toString goes
  // away.
  std::wstring handle(AcDbObjectId id) { return id.handle().toString().c_str(); }
};

TEST_F(JImageRead, CurvesAndTextsByKind) {
  AcDbObjectId red = addLayer(db, L"Red", 1);
  auto* line = new AcDbLine(P(1, 2, 5), P(3, 4, 5));
  line->setLayer(red);  // by layer: the layer's colour
  AcDbObjectId lineId = add(line);
  auto* arc = new AcDbArc(P(0, 0), 2, 0, kPi / 2);
  arc->setColorIndex(4);
  AcDbObjectId arcId = add(arc);
  AcDbObjectId circleId = add(new AcDbCircle(P(5, 5, 2), AcGeVector3d::kZAxis, 3));
  auto* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0), 0.5, 1, 2);
  pl->addVertexAt(1, AcGePoint2d(4, 0), 0, 3, 3);
  // The elevation must not be 0: the check below tells a lightweight polyline, which keeps its z,
  // from the line above, whose z of 5 is dropped.
  pl->setElevation(7);
  AcDbObjectId plId = add(pl);
  AcGePoint3dArray v2;
  v2.append(P(0, 0));
  v2.append(P(2, 0));
  v2.append(P(2, 2));
  // Start and end width are equal here, which is what lets the image report 0.75 as one constant
  // width.
  AcDbObjectId p2Id = add(new AcDb2dPolyline(AcDb2dPolyline::k2dSimplePoly, v2, 0, true, 0.75, 0.75));
  AcDbObjectId p3Id = add(new AcDb3dPolyline(AcDb3dPolyline::k3dSimplePoly, v2, false));
  AcDbObjectId solidId = add(new AcDbSolid(P(0, 0), P(4, 0), P(0, 3), P(4, 3)));

  JImageArray images;
  AcDbObjectIdArray out;
  // All calls share one array and each kind here gives one image, so images[i] belongs to the i-th
  // id of this list. Keep the indices below in step when adding a kind.
  for (AcDbObjectId id : {lineId, arcId, circleId, plId, p2Id, p3Id, solidId}) convert(id, images, &out);
  ASSERT_EQ(7, images.GetSize());
  EXPECT_EQ(7, out.length());

  auto* l = as<JLine>(images[0]);
  ASSERT_NE(nullptr, l);
  expectJ(l->m_ptStart, 1, 2);  // z is 0 in plan
  expectJ(l->m_ptEnd, 3, 4);
  // The line has no colour of its own; 1 comes from the layer Red.
  EXPECT_EQ(1, l->m_nColor);
  EXPECT_EQ(handle(lineId), std::wstring(l->m_sHandle));
  // The layer name stays empty although the line is on Red, so the layer shows only through the
  // resolved colour.
  EXPECT_TRUE(l->m_sLayer.IsEmpty());

  auto* a = as<JArc>(images[1]);
  ASSERT_NE(nullptr, a);
  expectJ(a->m_ptCenter, 0, 0);
  EXPECT_DOUBLE_EQ(2, a->m_dRadius);
  EXPECT_NEAR(0, a->m_dStartAngle, 1e-9);
  EXPECT_NEAR(kPi / 2, a->m_dEndAngle, 1e-9);
  EXPECT_EQ(4, a->m_nColor);

  auto* c = as<JCircle>(images[2]);
  ASSERT_NE(nullptr, c);
  expectJ(c->m_ptCenter, 5, 5);
  EXPECT_DOUBLE_EQ(3, c->m_dRadius);
  EXPECT_EQ(7, c->m_nColor);  // layer 0

  auto* p = as<JPolyLine>(images[3]);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(2, p->m_aPoint.GetSize());
  expectJ(p->m_aPoint[1], 4, 0, 7);  // a lightweight polyline keeps z
  EXPECT_DOUBLE_EQ(0.5, p->m_aBulge[0]);
  EXPECT_DOUBLE_EQ(1, p->m_aStartWidth[0]);
  EXPECT_DOUBLE_EQ(2, p->m_aEndWidth[0]);
  EXPECT_DOUBLE_EQ(0, p->m_dWidth);  // widths differ: no constant width
  EXPECT_EQ(0, p->m_bClosed);

  auto* q = as<JPolyLine>(images[4]);
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(3, q->m_aPoint.GetSize());
  EXPECT_DOUBLE_EQ(0.75, q->m_dWidth);
  EXPECT_EQ(1, q->m_bClosed);
  // Without bulges the array is empty rather than filled with zeros, so readers of m_aBulge must
  // look at its size before they index it by vertex.
  EXPECT_EQ(0, q->m_aBulge.GetSize());

  auto* r = as<JPolyLine>(images[5]);
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(3, r->m_aPoint.GetSize());
  EXPECT_EQ(0, r->m_bClosed);

  auto* s = as<JPolyLine>(images[6]);
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(4, s->m_aPoint.GetSize());
  expectJ(s->m_aPoint[2], 4, 3);  // corners 0, 1, 3, 2: round the outline
  expectJ(s->m_aPoint[3], 0, 3);
  // The solid is marked by the fill flag alone: its outline has four points, does not repeat the
  // first and is not flagged closed.
  EXPECT_EQ(1, s->m_bFill);
  EXPECT_EQ(0, s->m_bClosed);
}

TEST_F(JImageRead, SplinesAndEllipsesAreSampledInSixtyFourSteps) {
  AcGePoint3dArray fit;
  fit.append(P(0, 0));
  fit.append(P(3, 2));
  fit.append(P(6, 0));
  struct Case {
    const char* name;
    AcDbEntity* entity;
    // 64 steps have 65 ends, hence 65 points for the open curves. The full ellipse has one more,
    // and its last point is the first one again.
    int points;
    bool repeatsFirst;
  } cases[] = {
      {"full ellipse", new AcDbEllipse(P(0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5), 66, true},
      {"elliptic arc", new AcDbEllipse(P(0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5, 0, kPi), 65, false},
      {"open spline", new AcDbSpline(fit), 65, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectId id = add(c.entity);
    JImageArray images;
    convert(id, images);
    ASSERT_EQ(1, images.GetSize());
    auto* p = as<JPolyLine>(images[0]);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(c.points, p->m_aPoint.GetSize());
    // This holds for the full ellipse too: it closes through its repeated point, not through the
    // flag.
    EXPECT_EQ(0, p->m_bClosed);
    if (c.repeatsFirst) {
      expectJ(p->m_aPoint[0], 4, 0);
      expectJ(p->m_aPoint[c.points - 1], 4, 0);
    }
  }
}

TEST_F(JImageRead, ArcUnderAMirrorKeepsItsSweep) {
  AcDbArc arc(P(0, 0), 1, 0, kPi / 2);  // from (1, 0) to (0, 1)
  struct Case {
    const char* name;
    AcGeMatrix3d m;
    // Angles run counterclockwise after the transform. The mirror moves (1, 0) to (-1, 0) and
    // leaves (0, 1), so the ends must change places: pi/2 to pi. Without the swap the arc would
    // run from pi to pi/2, the other three quarters of the circle.
    double start, end;
  } cases[] = {
      {"identity", AcGeMatrix3d::kIdentity, 0, kPi / 2},
      {"mirror in the y axis", AcGeMatrix3d::mirroring(AcGeLine3d(P(0, 0), AcGeVector3d::kYAxis)), kPi / 2, kPi},
      {"moved and doubled", AcGeMatrix3d::translation(AcGeVector3d(5, 0, 0)) * AcGeMatrix3d::scaling(2), 0, kPi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JImageArray images;
    convert(&arc, c.m, images);
    auto* a = as<JArc>(images[0]);
    ASSERT_NE(nullptr, a);
    EXPECT_NEAR(c.start, a->m_dStartAngle, 1e-9);
    EXPECT_NEAR(c.end, a->m_dEndAngle, 1e-9);
  }
  // The same arc has been through three conversions by now, one of them doubling. A radius of 2
  // shows that the scaling is applied once and that the source arc was left as it was; otherwise
  // it would be larger.
  JImageArray doubled;
  convert(&arc, AcGeMatrix3d::scaling(2), doubled);
  EXPECT_DOUBLE_EQ(2, as<JArc>(doubled[0])->m_dRadius);
}

TEST_F(JImageRead, TextAnchorsByAlignment) {
  struct Case {
    const char* name;
    AcDb::TextHorzMode h;
    AcDb::TextVertMode v;
    // The image numbers the vertical modes its own way: baseline is 3, middle 1 and top 0. Middle
    // text sets both values to 1, even though its vertical mode is the baseline.
    int wantH, wantV;
    double x, y;  // anchor
  } cases[] = {
      {"left baseline", AcDb::kTextLeft, AcDb::kTextBase, 0, 3, 1, 1},
      {"middle: centred at the alignment point", AcDb::kTextMid, AcDb::kTextBase, 1, 1, 9, 2},
      {"aligned: at its position", AcDb::kTextAlign, AcDb::kTextBase, 3, 3, 1, 1},
      {"fit: at its position", AcDb::kTextFit, AcDb::kTextBase, 5, 3, 1, 1},
      {"right top: at the alignment point", AcDb::kTextRight, AcDb::kTextTop, 2, 0, 9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbText t(P(1, 1), L"文字", AcDbObjectId(), 2.5, 0.3);
    t.setHorizontalMode(c.h);
    t.setVerticalMode(c.v);
    // Set in every case, also where the position is the anchor, so that taking the wrong point
    // shows up as a wrong insertion point.
    t.setAlignmentPoint(P(9, 2));
    JImageArray images;
    // Scaling by 2 about (1, 1) leaves the position in place and moves the alignment point from
    // (9, 2) to (17, 3): 1 + 2 * 8 and 1 + 2 * 1.
    convert(&t, AcGeMatrix3d::scaling(2, P(1, 1)), images);
    auto* j = as<JText>(images[0]);
    ASSERT_NE(nullptr, j);
    EXPECT_EQ(c.wantH, j->m_nHAlign);
    EXPECT_EQ(c.wantV, j->m_nVAlign);
    expectJ(j->m_ptInsert, 1 + 2 * (c.x - 1), 1 + 2 * (c.y - 1));
    EXPECT_DOUBLE_EQ(5, j->m_dHeight);  // measured after the transform
    EXPECT_DOUBLE_EQ(0.3, j->m_dRotation);
    EXPECT_EQ(CString(L"文字"), j->m_sText);
  }
}

TEST_F(JImageRead, SolidHatchLoopsGroupByOverlap) {
  struct Case {
    const char* name;
    std::vector<std::vector<AcGePoint2d>> loops;
    // A hole is joined to its outline in one polygon, 4 + 4 = 8 points. In the third case the hole
    // comes last, after the island, and must still join the first loop: overlap decides, not the
    // order in the list.
    std::vector<int> groups;  // points per polygon
  } cases[] = {
      {"outline with a hole", {box(0, 0, 10, 10), box(3, 3, 6, 6)}, {8}},
      {"two islands", {box(0, 0, 2, 2), box(5, 5, 7, 7)}, {4, 4}},
      {"an island and an outline with a hole", {box(0, 0, 10, 10), box(20, 0, 22, 2), box(3, 3, 6, 6)}, {8, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* h = solidHatch(c.loops);
    h->setColorIndex(2);
    AcDbObjectId id = add(h);
    JImageArray images;
    convert(id, images);
    ASSERT_EQ((INT_PTR)c.groups.size(), images.GetSize());
    for (size_t i = 0; i < c.groups.size(); ++i) {
      auto* p = as<JPolyLine>(images[(INT_PTR)i]);
      ASSERT_NE(nullptr, p);
      EXPECT_EQ(c.groups[i], p->m_aPoint.GetSize());
      EXPECT_EQ(1, p->m_bFill);
      EXPECT_EQ(2, p->m_nColor);
    }
  }
  // Edge loops give their edges' key points.
  auto* h = new AcDbHatch;
  h->setPattern(AcDbHatch::kPreDefined, L"SOLID");
  AcGeVoidPointerArray edges;
  AcGeIntArray types;
  // The edges and types arrays run in parallel: the same index describes one edge, so append to
  // both together.
  edges.append(new AcGeCircArc2d(AcGePoint2d(0, 0), 2));
  types.append(AcDbHatch::kCirArc);
  h->appendLoop(AcDbHatch::kExternal, edges, types);
  AcDbObjectId circleHatch = add(h);
  JImageArray images;
  convert(circleHatch, images);
  ASSERT_EQ(1, images.GetSize());
  auto* p = as<JPolyLine>(images[0]);
  // A whole circle is not sampled as the ellipse is: it gives three key points, the first of them
  // the centre.
  ASSERT_EQ(3, p->m_aPoint.GetSize());
  expectJ(p->m_aPoint[0], 0, 0);
}

TEST_F(JImageRead, AssociativeEdgeLoopsTakeTheirSourcesPoints) {
  // a loop of arcs (no key points of their own) made from a closed polyline and a line
  auto* outline = new AcDbPolyline;
  // A bulge of 1 is a half circle, so the outline is the circle of radius 2 about (2, 0), the same
  // curve as the two arc edges of the hatch below.
  outline->addVertexAt(0, AcGePoint2d(0, 0), 1);
  outline->addVertexAt(1, AcGePoint2d(4, 0), 1);
  outline->setClosed(true);
  AcDbObjectId outlineId = add(outline);
  AcDbObjectId lineId = add(new AcDbLine(P(5, 5), P(6, 5)));
  AcDbObjectId circleId = add(new AcDbCircle(P(2, 0), AcGeVector3d::kZAxis, 2));  // no points of its kind
  struct Case {
    const char* name;
    bool associative;
    std::vector<AcDbObjectId> sources;
    // Points follow the order of the sources. The closed polyline gives its two vertices and the
    // first again, then the line gives its two ends: 3 + 2 = 5. The bulges add no points.
    std::vector<std::pair<double, double>> points;  // the polygon's points; none: no image
  } cases[] = {
      {"associative", true, {outlineId, lineId}, {{0, 0}, {4, 0}, {0, 0}, {5, 5}, {6, 5}}},
      {"sources of a kind without points add nothing", true, {circleId}, {}},
      {"not associative: the sources are not read", false, {outlineId}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* h = new AcDbHatch;
    h->setPattern(AcDbHatch::kPreDefined, L"SOLID");
    h->setAssociative(c.associative);
    AcGeVoidPointerArray edges;
    AcGeIntArray types;
    edges.append(new AcGeCircArc2d(AcGePoint2d(2, 0), 2, 0, kPi, AcGeVector2d::kXAxis, false));
    types.append(AcDbHatch::kCirArc);
    edges.append(new AcGeCircArc2d(AcGePoint2d(2, 0), 2, kPi, 2 * kPi, AcGeVector2d::kXAxis, false));
    types.append(AcDbHatch::kCirArc);
    ASSERT_EQ(Acad::eOk, h->appendLoop(AcDbHatch::kExternal, edges, types));
    AcDbObjectIdArray ids;
    for (AcDbObjectId id : c.sources) ids.append(id);
    // The ids belong to loop 0, so the loop must be appended first. They are set in the
    // non-associative case as well, which shows that the flag decides whether the sources are
    // read.
    ASSERT_EQ(Acad::eOk, h->setAssocObjIdsAt(0, ids));
    AcDbObjectId id = add(h);
    JImageArray images;
    convert(id, images);
    if (c.points.empty()) {
      // A hatch without points is no failure: convert has already expected the result 1, and
      // merely no image is added.
      EXPECT_EQ(0, images.GetSize());
      continue;
    }
    ASSERT_EQ(1, images.GetSize());
    auto* poly = as<JPolyLine>(images[0]);
    ASSERT_NE(nullptr, poly);
    ASSERT_EQ((INT_PTR)c.points.size(), poly->m_aPoint.GetSize());
    for (size_t k = 0; k < c.points.size(); ++k) expectJ(poly->m_aPoint[(INT_PTR)k], c.points[k].first, c.points[k].second);
    EXPECT_EQ(1, poly->m_bFill);
  }
}

TEST_F(JImageRead, BlockReferencesTransformAndResolveByBlockColours) {
  // Colour index 0 means ByBlock: the entity takes the colour of the reference that shows it.
  auto byBlock = [](AcDbEntity* e) {
    e->setColorIndex(0);
    return e;
  };
  // OUTER holds this block twice, through a ByBlock reference and through a green one, so the same
  // line must come out in two colours.
  AcDbObjectId inner = block(L"INNER", {byBlock(new AcDbLine(P(0, 0), P(1, 0)))});
  auto* innerRefByBlock = new AcDbBlockReference(P(10, 0), inner);
  innerRefByBlock->setColorIndex(0);
  auto* innerRefGreen = new AcDbBlockReference(P(20, 0), inner);
  innerRefGreen->setColorIndex(3);
  AcDbObjectId outer =
      block(L"OUTER", {innerRefByBlock, innerRefGreen, byBlock(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 1))});
  auto* ref = new AcDbBlockReference(P(100, 100), outer);
  ref->setColorIndex(5);
  ref->setScaleFactors(AcGeScale3d(2, 2, 2));
  AcDbObjectId refId = add(ref);

  JImageArray images;
  convert(refId, images);
  ASSERT_EQ(3, images.GetSize());
  auto* a = as<JLine>(images[0]);
  auto* b = as<JLine>(images[1]);
  auto* c = as<JCircle>(images[2]);
  ASSERT_TRUE(a && b && c);
  expectJ(a->m_ptStart, 120, 100);  // 100 + 2 * 10
  expectJ(a->m_ptEnd, 122, 100);
  // The second inner reference sits at x 20: 100 + 2 * 20 = 140.
  expectJ(b->m_ptStart, 140, 100);
  EXPECT_DOUBLE_EQ(2, c->m_dRadius);
  EXPECT_EQ(5, a->m_nColor);  // ByBlock inside ByBlock: the outer reference's
  EXPECT_EQ(3, b->m_nColor);  // the inner reference's own colour
  EXPECT_EQ(5, c->m_nColor);
  // Pieces at any depth carry the handle of the reference in model space, not their own or that of
  // the nested reference.
  for (INT_PTR i = 0; i < images.GetSize(); ++i) EXPECT_EQ(handle(refId), std::wstring(images[i]->m_sHandle));
}

TEST_F(JImageRead, UnlistedKindsAndLockedLayers) {
  AcDbObjectId point = add(new AcDbPoint(P(1, 1)));
  AcDbObjectId locked = addLayer(db, L"Locked");
  auto* onLocked = new AcDbLine(P(0, 0), P(1, 0));
  onLocked->setLayer(locked);
  AcDbObjectId lockedLine = add(onLocked);
  auto* inBlock = new AcDbLine(P(0, 0), P(2, 0));
  inBlock->setLayer(locked);
  AcDbObjectId blk = block(L"B", {inBlock, new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 1)});
  AcDbObjectId ref = add(new AcDbBlockReference(P(0, 0), blk));
  {
    // The layer is locked only once the entities on it exist. The record must be closed again
    // before the conversion, since an object open for write cannot be opened for read.
    AcDbLayerTableRecord* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, locked, AcDb::kForWrite));
    r->setIsLocked(true);
    r->close();
  }
  AcDbObjectIdArray ids, out;
  ids.append(point);
  ids.append(lockedLine);
  ids.append(ref);
  JImageArray images;
  // The list call returns 1 even though one of its entities is skipped; the same locked line on
  // its own returns 0 below.
  EXPECT_EQ(1, CAcJImage::getArrayAndImage(out, images, ids, db, 0));
  // A recorded id does not promise an image: the point makes none and is listed all the same.
  ASSERT_EQ(2, out.length());  // the point is recorded, the locked line not
  EXPECT_EQ(point, out[0]);
  EXPECT_EQ(ref, out[1]);
  ASSERT_EQ(1, images.GetSize());  // only the block's circle
  EXPECT_NE(nullptr, as<JCircle>(images[0]));
  AcDbObjectIdArray none;
  EXPECT_EQ(0, CAcJImage::getArrayAndImage(none, images, lockedLine, db));
  EXPECT_EQ(0, CAcJImage::getArrayAndImage(none, images, (AcDbEntity*)nullptr, AcGeMatrix3d::kIdentity, db,
                                           CString()));
}

TEST_F(JImageRead, ListWithoutProgressStopsPastTheCap) {
  AcDbObjectIdArray ids;
  ids.append(add(new AcDbLine(P(0, 0), P(1, 0))));
  ids.append(add(new AcDbLine(P(0, 1), P(1, 1))));
  struct Case {
    // The count is tested before each entity, and the list stops once it is above 30000. From
    // 30000 the first line passes and makes 30001, so the second is left out; from 29999 both
    // pass.
    const char* name;
    int present;
    int added;
  } cases[] = {
      {"30001 present: nothing", 30001, 0},
      {"30000 present: one more entity, then stop", 30000, 1},
      {"29999 present: both", 29999, 2},
  };
  for (const Case& c : cases) {
    JImageArray images;
    for (int i = 0; i < c.present; ++i) images.Add(new JLine);
    AcDbObjectIdArray out;
    // Stopping at the cap still returns 1, even when nothing was added.
    EXPECT_EQ(1, CAcJImage::getArrayAndImage(out, images, ids, db, 0)) << c.name;
    EXPECT_EQ(c.present + c.added, images.GetSize()) << c.name;
  }
}

TEST_F(JImageRead, CancelInTheProgressWindowKeepsWhatWasMade) {
  AcDbObjectIdArray ids;
  for (int i = 0; i < 5; ++i) ids.append(add(new AcDbLine(P(0, i), P(1, i))));
  ZkScriptedAnswers answers;
  // The second entity to be closed after a write presses Escape. That entity is still kept, hence
  // 2 images and 2 ids of 5.
  EscapeAfter escape(2);
  db->addReactor(&escape);
  JImageArray images;
  AcDbObjectIdArray out;
  // A cancelled run returns 1 as a full one does; only the shorter lists tell them apart.
  EXPECT_EQ(1, CAcJImage::getArrayAndImage(out, images, ids, db, 1));
  // The key must be up and the reactor gone before the second run, or that run could be cancelled
  // too. The reactor also lives on the stack, so the database must not keep its pointer beyond
  // this test.
  ZkKeyUp(VK_ESCAPE);
  db->removeReactor(&escape);
  EXPECT_EQ(2, images.GetSize());
  EXPECT_EQ(2, out.length());
  // Without cancelling, all of them.
  JImageArray all;
  AcDbObjectIdArray allOut;
  EXPECT_EQ(1, CAcJImage::getArrayAndImage(allOut, all, ids, db, 1));
  EXPECT_EQ(5, all.GetSize());
}

TEST_F(JImageRead, WholeListsLeaveTheDrawingAsItWas) {
  AcDbObjectId inside = AcDbObjectId();
  auto* line = new AcDbLine(P(0, 0), P(1, 0));
  // The line inside the block is looked up by id for the check on its graphics flag. The braces
  // end the record's scope before the conversions start.
  AcDbObjectId blk = block(L"B", {line});
  {
    Open<AcDbBlockTableRecord> rec(blk);
    inside = rec->entityIds().front();
  }
  AcDbObjectIdArray ids;
  ids.append(add(new AcDbBlockReference(P(5, 0), blk)));
  ids.append(add(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 1)));
  size_t before = modelCount();
  for (int copyFirst : {0, 1}) {
    for (int progress : {0, 1}) {
      // The trace number encodes both switches: 2 means copyFirst 1 and progress 0.
      SCOPED_TRACE(copyFirst * 2 + progress);
      ZkScriptedAnswers answers;
      JImageArray images;
      EXPECT_EQ(1, CAcJImage::getArrayAndImage(images, ids, db, copyFirst, progress));
      ASSERT_EQ(2, images.GetSize());
      expectJ(as<JLine>(images[0])->m_ptStart, 5, 0);
      EXPECT_NE(nullptr, as<JCircle>(images[1]));
      // With copyFirst set as well, model space must hold as many entities as before, so no copies
      // may stay behind.
      EXPECT_EQ(before, modelCount());
      Open<AcDbEntity> e(inside);
      EXPECT_FALSE(e->isModifiedGraphics());  // marked while walked, taken back
      // A transaction left active would carry over into the next round and into whatever uses the
      // drawing afterwards.
      EXPECT_EQ(0, db->transactionManager()->numActiveTransactions());
    }
  }
}

TEST_F(JImageRead, DimensionPiecesTakeTheDimensionsColour) {
  auto* dim = new AcDbRotatedDimension(0, P(0, 0), P(10, 0), P(5, 3));
  dim->setColorIndex(6);
  AcDbObjectId id = add(dim);
  JImageArray images;
  convert(id, images);
  // The number of pieces is left open; more than one shows that the dimension was taken apart.
  // Being an assertion, it also guards images[0] below.
  ASSERT_GT(images.GetSize(), 1);
  for (INT_PTR i = 0; i < images.GetSize(); ++i) {
    EXPECT_NE(0, images[i]->m_nColor) << i;  // nothing stays by block
    EXPECT_EQ(handle(id), std::wstring(images[i]->m_sHandle));
  }
  // Only the first piece is held to the dimension's colour 6; the others need only have some
  // colour other than ByBlock.
  EXPECT_EQ(6, images[0]->m_nColor);
}
