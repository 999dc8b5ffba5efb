// CAcEntOpr: vertex points and sampled points of curves, key points of edge
// curves, database curves as geometry curves, containment and distance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "ent_support.h"

namespace entopr_curve_test {

namespace {
// Plan coordinates for the expectation tables. There is no z here, so a test that cares about
// elevation has to check it by itself.
struct XY {
  double x, y;
};

// Compares count, order and x and y to 1e-9, and ignores z. The length is asserted first because
// the loop indexes got by the positions of want. A failed assertion leaves only this helper, so
// the calling test goes on with its next case.
void expectPoints(const AcArray<AcGePoint3d>& got, const std::vector<XY>& want, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ((int)want.size(), got.length());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(want[i].x, got[(int)i].x, 1e-9) << i;
    EXPECT_NEAR(want[i].y, got[(int)i].y, 1e-9) << i;
  }
}

// Builds a lightweight polyline on the heap that the caller has to own, either in a unique_ptr or
// by passing it to add(). Bulge i shapes the segment that starts at vertex i. A bulge list shorter
// than the points is filled up with 0, which means straight segments.
AcDbPolyline* lw(const std::vector<XY>& pts, bool closed, std::vector<double> bulges = {}) {
  auto* p = new AcDbPolyline;
  for (size_t i = 0; i < pts.size(); ++i)
    p->addVertexAt((unsigned)i, AcGePoint2d(pts[i].x, pts[i].y), i < bulges.size() ? bulges[i] : 0.0);
  p->setClosed(closed);
  return p;
}

// A 2D polyline of the given type with vertices of the given vertex types.
AcDb2dPolyline* pline2d(AcDb2dPolyline::Poly2dType type, const std::vector<std::pair<XY, int>>& verts,
                        bool closed) {
  auto* p = new AcDb2dPolyline;
  p->setPolyType(type);
  for (auto& v : verts) {
    // The vertex belongs to the polyline once it is appended, so nothing here deletes it.
    auto* vx = new AcDb2dVertex(P(v.first.x, v.first.y));
    vx->setVertexType((AcDb2dVertex::Vertex2dType)v.second);
    p->appendVertex(vx);
  }
  if (closed) p->makeClosed();
  return p;
}
}  // namespace

// Fixture for tests that need entities in a drawing. add() hands a new entity over to the drawing
// and returns its id. From then on the tests work with the id and leave the raw pointer alone.
class EntCurve : public CurrentDrawing {
protected:
  AcDbObjectId add(AcDbEntity* e) { return addToModel(db, e); }
};

TEST_F(EntCurve, LightweightPolylineVerticesAppendAndCloseTheRing) {
  const std::vector<XY> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    const char* name;
    bool closed;
    std::vector<XY> want;
  } cases[] = {
      {"closed", true, {{7, 7}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {7, 7}}},
      {"open", false, {{7, 7}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AcDbPolyline> p(lw(square, c.closed));
    AcArray<AcGePoint3d> pts;
    // The closed case shows which point closes the ring: it is the first element of the whole
    // list, here the kept 7,7, and not the polyline's own first vertex 0,0. A caller that wants a
    // ring of the polyline alone has to pass an empty list.
    pts.append(P(7, 7));  // kept: the list is appended to
    EXPECT_EQ(1, CAcEntOpr::GetPolylinePoints(p.get(), pts));
    expectPoints(pts, c.want, c.name);
  }
}

// The polyline type decides which vertices count. A spline type takes only the control vertices
// (type 1), so mixed gives 0,0, 5,0 and 9,3 and drops the fitted 1,1 and 6,1. A curve fit takes
// plain and fitted vertices alike, while a simple polyline drops the fitted 2,2.
TEST_F(EntCurve, OldStylePolylinesGiveTheirShapeCarryingVertices) {
  using T = AcDb2dPolyline;
  // vertex types: 0 plain, 1 spline control, 2 spline fit, 3 curve fit
  const std::vector<std::pair<XY, int>> mixed = {{{0, 0}, 1}, {{1, 1}, 2}, {{5, 0}, 1}, {{6, 1}, 2}, {{9, 3}, 1}};
  const std::vector<std::pair<XY, int>> fitted = {{{0, 0}, 0}, {{2, 2}, 3}, {{4, 0}, 0}};
  struct Case {
    const char* name;
    T::Poly2dType type;
    std::vector<std::pair<XY, int>> verts;
    bool closed;
    std::vector<XY> want;
  } cases[] = {
      {"cubic spline: control frame", T::k2dCubicSplinePoly, mixed, false, {{0, 0}, {5, 0}, {9, 3}}},
      {"quadratic spline closed", T::k2dQuadSplinePoly, mixed, true, {{0, 0}, {5, 0}, {9, 3}, {0, 0}}},
      {"curve fit: every vertex", T::k2dFitCurvePoly, fitted, false, {{0, 0}, {2, 2}, {4, 0}}},
      {"simple: plain vertices only", T::k2dSimplePoly, fitted, false, {{0, 0}, {4, 0}}},
  };
  for (const Case& c : cases) {
    // In memory (vertices from the iterator) and in the drawing (opened by id).
    std::unique_ptr<AcDb2dPolyline> loose(pline2d(c.type, c.verts, c.closed));
    // The list starts empty, so the closed spline ends with its own first control point 0,0 again.
    AcArray<AcGePoint3d> a;
    EXPECT_EQ(1, CAcEntOpr::Get2dPolylinePoints(loose.get(), a));
    expectPoints(a, c.want, c.name);
    AcDbObjectId id = add(pline2d(c.type, c.verts, c.closed));
    Open<AcDb2dPolyline> in(id);
    AcArray<AcGePoint3d> b;
    // The general function recognises the 2D polyline by its class and has to give the same points
    // as the direct call above.
    EXPECT_EQ(1, CAcEntOpr::GetXLinePointArray(in.p, b));
    expectPoints(b, c.want, c.name);
  }

  auto* p3 = new AcDb3dPolyline;
  p3->setPolyType(AcDb3dPolyline::k3dCubicSplinePoly);
  const std::pair<XY, int> v3[] = {{{0, 0}, 1}, {{1, 2}, 2}, {{3, 0}, 1}};
  for (auto& v : v3) {
    // The vertices lie at z = 4 to show that the elevation is carried over. expectPoints does not
    // look at z, hence the separate check of the first point at the end.
    auto* vx = new AcDb3dPolylineVertex(P(v.first.x, v.first.y, 4));
    vx->setVertexType((AcDb3dPolylineVertex::Vertex3dType)v.second);
    p3->appendVertex(vx);
  }
  AcDbObjectId id3 = add(p3);
  Open<AcDb3dPolyline> in3(id3);
  AcArray<AcGePoint3d> c3;
  EXPECT_EQ(1, CAcEntOpr::Get3dPolylinePoints(in3.p, c3));
  expectPoints(c3, {{0, 0}, {3, 0}}, "3D spline control frame");
  EXPECT_DOUBLE_EQ(4, c3[0].z);
}

// The two forms treat the caller's list differently on failure. The form taking an entity empties
// the list before it looks at the kind, so a circle returns 0 and leaves nothing. The form taking
// an id returns 0 for a line before it touches the list, so old points survive and the return
// value has to be checked.
TEST_F(EntCurve, PointArraysByKindAndById) {
  AcDbObjectId line = add(new AcDbLine(P(1, 2), P(3, 4)));
  AcDbObjectId circle = add(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 5));
  AcDbObjectId pl = add(lw({{0, 0}, {4, 0}}, false));
  {
    Open<AcDbEntity> l(line), c(circle);
    AcArray<AcGePoint3d> pts;
    pts.append(P(9, 9));
    EXPECT_EQ(1, CAcEntOpr::GetXLinePointArray(l.p, pts));  // emptied first
    expectPoints(pts, {{1, 2}, {3, 4}}, "line");
    EXPECT_EQ(0, CAcEntOpr::GetXLinePointArray(c.p, pts));
    EXPECT_TRUE(pts.isEmpty());
    // The cast picks the entity overload, since a bare nullptr would not say which form is meant.
    EXPECT_EQ(0, CAcEntOpr::GetXLinePointArray((AcDbEntity*)nullptr, pts));
  }
  AcArray<AcGePoint3d> kept;
  kept.append(P(9, 9));
  EXPECT_EQ(0, CAcEntOpr::GetXLinePointArray(line, kept));  // only polylines open by id
  expectPoints(kept, {{9, 9}}, "line id leaves the list");
  // The old point 9,9 is gone afterwards: on success the id form replaces the contents too.
  EXPECT_EQ(1, CAcEntOpr::GetXLinePointArray(pl, kept));
  expectPoints(kept, {{0, 0}, {4, 0}}, "polyline id");
  EXPECT_EQ(0, CAcEntOpr::GetXLinePointArray(AcDbObjectId(), kept));
}

// Points are taken at multiples of the step along the length, not at the vertices. With 2.5 the
// distances are 0, 2.5, 5, 7.5 and 10; 7.5 is 6 along x and 1.5 up, and the corner 6,0 is passed
// over. With 3 the last multiple is 9, so the end point at 10 is added after it. A step of the
// whole length or more leaves only the two ends, and a step near zero falls back to the vertices.
TEST_F(EntCurve, TwoDPolylineSampledByStep) {
  // 10 long: 6 along x, 4 up.
  AcDbObjectId id =
      add(pline2d(AcDb2dPolyline::k2dSimplePoly, {{{0, 0}, 0}, {{6, 0}, 0}, {{6, 4}, 0}}, false));
  struct Case {
    const char* name;
    double step;
    std::vector<XY> want;
  } cases[] = {
      {"step 0: vertices", 0, {{0, 0}, {6, 0}, {6, 4}}},
      {"below the least step", 0.00005, {{0, 0}, {6, 0}, {6, 4}}},
      {"longer than the polyline", 20, {{0, 0}, {6, 4}}},
      {"exactly its length", 10, {{0, 0}, {6, 4}}},
      {"2.5: the end point once", 2.5, {{0, 0}, {2.5, 0}, {5, 0}, {6, 1.5}, {6, 4}}},
      {"3", 3, {{0, 0}, {3, 0}, {6, 0}, {6, 3}, {6, 4}}},
  };
  for (const Case& c : cases) expectPoints(CAcEntOpr::Get2DPlineVertexPt(id, c.step), c.want, c.name);
  AcDbObjectId line = add(new AcDbLine(P(0, 0), P(1, 0)));
  // An id of another kind gives an empty list, just like a null id.
  EXPECT_TRUE(CAcEntOpr::Get2DPlineVertexPt(line, 1).isEmpty());
  EXPECT_TRUE(CAcEntOpr::Get2DPlineVertexPt(AcDbObjectId(), 1).isEmpty());
}

// Which points a curve contributes depends on its kind. The full circle gives its centre 2,3 and
// then its start and end, which coincide at 2 + 1.5 = 3.5 on x. An open arc and an ellipse add
// nothing, and neither does a null curve.
TEST_F(EntCurve, KeyPointsOfEdgeCurves) {
  AcGeLineSeg2d seg(AcGePoint2d(1, 1), AcGePoint2d(4, 5));
  AcGeCircArc2d full(AcGePoint2d(2, 3), 1.5);
  AcGeCircArc2d open(AcGePoint2d(2, 3), 1.5, 0, kPi / 2);
  AcGeEllipArc2d ell(AcGePoint2d(0, 0), AcGeVector2d(1, 0), AcGeVector2d(0, 1), 3, 1);
  // A curve of degree 2 with three control points needs 3 + 2 + 1 = 6 knots.
  double k[] = {0, 0, 0, 1, 1, 1};
  AcArray<AcGePoint2d> ctrl;
  ctrl.append(AcGePoint2d(0, 0));
  ctrl.append(AcGePoint2d(1, 2));
  ctrl.append(AcGePoint2d(2, 0));
  AcGeNurbCurve2d nurb(2, AcGeKnotVector(6, k), ctrl);
  struct Case {
    const char* name;
    const AcGeCurve2d* curve;
    std::vector<XY> want;
  } cases[] = {
      {"segment", &seg, {{1, 1}, {4, 5}}},
      {"full circle: centre first", &full, {{2, 3}, {3.5, 3}, {3.5, 3}}},
      {"open arc", &open, {}},
      {"ellipse", &ell, {}},
      {"spline: control points", &nurb, {{0, 0}, {1, 2}, {2, 0}}},
      {"none", nullptr, {}},
  };
  for (const Case& c : cases) {
    AcGePoint2dArray pts;
    // A point already in the list shows that the function appends. It also makes sure that the
    // cases without key points leave the list as it was, rather than emptying it.
    pts.append(AcGePoint2d(-1, -1));
    CAcEntOpr::displayGeCurve2d(pts, c.curve, 0);
    std::vector<XY> want = {{-1, -1}};
    want.insert(want.end(), c.want.begin(), c.want.end());
    SCOPED_TRACE(c.name);
    ASSERT_EQ((int)want.size(), pts.length());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(want[i].x, pts[(int)i].x, 1e-9);
      EXPECT_NEAR(want[i].y, pts[(int)i].y, 1e-9);
    }
  }
}

// A polyline with a single segment becomes that segment itself, a line or an arc, and only several
// segments are wrapped in a composite curve. One segment of zero length, as between the two
// vertices at 4,0, makes the whole result null even though its neighbours are good.
TEST_F(EntCurve, PolylinesAsGeometryCurves) {
  struct Case {
    const char* name;
    std::vector<XY> pts;
    bool closed;
    // A bulge is the tangent of a quarter of the arc's angle: 1 gives a half circle and 0.5 about
    // 106 degrees.
    std::vector<double> bulges;
    AcGe::EntityId type;  // kEntity3d: null
    int pieces;
  } cases[] = {
      {"closed square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, {}, AcGe::kCompositeCrv3d, 4},
      {"one segment", {{0, 0}, {4, 0}}, false, {}, AcGe::kLineSeg3d, 1},
      {"one arc segment", {{0, 0}, {4, 0}}, false, {1}, AcGe::kCircArc3d, 1},
      {"line and arc", {{0, 0}, {4, 0}, {4, 4}}, false, {0, 0.5}, AcGe::kCompositeCrv3d, 2},
      {"coincident vertices", {{0, 0}, {4, 0}, {4, 0}, {8, 0}}, false, {}, AcGe::kEntity3d, 0},
      {"one vertex", {{1, 1}}, false, {}, AcGe::kEntity3d, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectId id = add(lw(c.pts, c.closed, c.bulges));
    // The converted curve is a new object that the caller has to delete.
    std::unique_ptr<AcGeCurve3d> curve(CAcEntOpr::ConvertDbCurveToGeCurve(id));
    if (c.type == AcGe::kEntity3d) {
      EXPECT_EQ(nullptr, curve);
      continue;
    }
    ASSERT_NE(nullptr, curve);
    EXPECT_EQ(c.type, curve->type());
    // numCurves exists only on composite curves, so the cast has to stay behind this check of the
    // type.
    if (c.type == AcGe::kCompositeCrv3d)
      EXPECT_EQ(c.pieces, static_cast<AcGeCompositeCurve3d*>(curve.get())->numCurves());
    AcGePoint3d s, e;
    curve->hasStartPoint(s);
    curve->hasEndPoint(e);
    EXPECT_TRUE(s.isEqualTo(P(c.pts[0].x, c.pts[0].y), AcGeTol()));
    // A closed polyline ends where it starts, so its last vertex is not the end point: the square
    // ends at 0,0 and not at 0,4.
    const XY& last = c.closed ? c.pts.front() : c.pts.back();
    AcGeTol tol;
    tol.setEqualPoint(1e-9);
    EXPECT_TRUE(e.isEqualTo(P(last.x, last.y), tol));
  }
  // Old-style polylines have no geometry curve here.
  AcDbObjectId old = add(pline2d(AcDb2dPolyline::k2dSimplePoly, {{{0, 0}, 0}, {{1, 0}, 0}}, false));
  EXPECT_EQ(nullptr, CAcEntOpr::ConvertDbCurveToGeCurve(old));
  EXPECT_EQ(nullptr, CAcEntOpr::ConvertDbCurveToGeCurve((AcDbCurve*)nullptr));
}

// The database entities live on the stack and belong to no drawing, so the converters have to work
// from the entity alone. What they return is owned by the caller.
TEST_F(EntCurve, LinesArcsCirclesEllipsesAndSplinesAsGeometryCurves) {
  AcDbLine line(P(1, 2, 3), P(4, 5, 6));
  std::unique_ptr<AcGeLineSeg3d> seg(CAcEntOpr::LineDb2GE(&line));
  AcGePoint3d s, e;
  seg->hasStartPoint(s);
  seg->hasEndPoint(e);
  expectPt(s, 1, 2, 3);
  expectPt(e, 4, 5, 6);

  AcDbArc arc(P(1, 1), 2, kPi / 4, kPi);
  std::unique_ptr<AcGeCircArc3d> ga(CAcEntOpr::ArcDb2Ge(&arc));
  expectPt(ga->center(), 1, 1);
  EXPECT_DOUBLE_EQ(2, ga->radius());
  // The start angle of 45 degrees at radius 2 gives offsets of 2 x 0.7071 = 1.4142 from the centre
  // 1,1. The end angle of 180 degrees gives 1 - 2 = -1 on x.
  expectPt(ga->startPoint(), 1 + std::sqrt(2.0), 1 + std::sqrt(2.0), 0, 1e-9);
  expectPt(ga->endPoint(), -1, 1, 0, 1e-9);

  AcDbCircle circle(P(3, 0), AcGeVector3d::kZAxis, 5);
  std::unique_ptr<AcGeCircArc3d> gc(CAcEntOpr::CircleDb2Ge(&circle));
  EXPECT_DOUBLE_EQ(5, gc->radius());
  // Only the sweep is checked, so the full circle may begin at any angle.
  EXPECT_NEAR(2 * kPi, gc->endAng() - gc->startAng(), 1e-12);

  AcDbEllipse ellipse(P(0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
  std::unique_ptr<AcGeEllipArc3d> ge(CAcEntOpr::EllipseDb2Ge(&ellipse));
  EXPECT_DOUBLE_EQ(4, ge->majorRadius());
  // The minor radius is the major one times the stored ratio, 4 x 0.5 = 2, and parameter pi/2
  // therefore lies at 0,2.
  EXPECT_DOUBLE_EQ(2, ge->minorRadius());
  expectPt(ge->evalPoint(kPi / 2), 0, 2, 0, 1e-9);

  AcGePoint3dArray fit;
  fit.append(P(0, 0));
  fit.append(P(3, 2));
  fit.append(P(6, 0));
  fit.append(P(9, 3));
  AcDbSpline fitted(fit);
  std::unique_ptr<AcGeNurbCurve3d> gn(CAcEntOpr::SplineDb2Ge(&fitted));
  ASSERT_NE(nullptr, gn);
  // The fit points have to survive the conversion and not just the shape. The curve built from
  // control points further down reports 0 of them.
  EXPECT_EQ(4, gn->numFitPoints());
  double t0, t1;
  gn->getInterval(t0, t1);
  expectPt(gn->evalPoint(t0), 0, 0, 0, 1e-9);
  expectPt(gn->evalPoint(t1), 9, 3, 0, 1e-9);

  AcGePoint3dArray ctrl;
  ctrl.append(P(0, 0));
  ctrl.append(P(1, 1));
  ctrl.append(P(2, 0));
  AcGeDoubleArray knots, weights;
  for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
  for (double w : {1.0, 2.0, 1.0}) weights.append(w);
  // The flags after the degree are rational, closed and periodic. The weight 2 of the middle
  // control point has to arrive at index 1.
  AcDbSpline rational(2, true, false, false, ctrl, knots, weights);
  std::unique_ptr<AcGeNurbCurve3d> gr(CAcEntOpr::SplineDb2Ge(&rational));
  ASSERT_NE(nullptr, gr);
  EXPECT_TRUE(gr->isRational());
  EXPECT_DOUBLE_EQ(2, gr->weightAt(1));
  EXPECT_EQ(0, gr->numFitPoints());
  AcDbSpline empty;
  // A spline without any data gives null, as a null pointer does, so callers have to test the
  // result.
  EXPECT_EQ(nullptr, CAcEntOpr::SplineDb2Ge(&empty));
  EXPECT_EQ(nullptr, CAcEntOpr::SplineDb2Ge(nullptr));
}

// With no stored tangents the fit takes unit vectors along the outer chords: 0,0 to 3,4 has length
// 5 and gives 0.6,0.8. Stored tangents come back with their length, so 0,2 is not reduced to 0,1.
TEST_F(EntCurve, SplineFitTangentsAndClosing) {
  AcGePoint3dArray fit;
  for (auto xy : {std::make_pair(0.0, 0.0), {3.0, 4.0}, {6.0, 0.0}, {9.0, 3.0}}) fit.append(P(xy.first, xy.second));
  struct Case {
    const char* name;
    AcGeVector3d start, end;      // stored tangents (zero: none)
    AcGeVector3d wantS, wantE;    // the curve's tangents
  } cases[] = {
      // none stored: the fit's own, along the first and the last chord
      {"computed", AcGeVector3d(), AcGeVector3d(), AcGeVector3d(0.6, 0.8, 0), AcGeVector3d(3, 3, 0).normal()},
      {"stored", AcGeVector3d(0, 2, 0), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 2, 0), AcGeVector3d(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbSpline spline(fit, c.start, c.end);
    std::unique_ptr<AcGeNurbCurve3d> g(CAcEntOpr::SplineDb2Ge(&spline));
    ASSERT_NE(nullptr, g);
    AcGeVector3d s, e;
    EXPECT_TRUE(g->getFitTangents(s, e));
    EXPECT_TRUE(s.isEqualTo(c.wantS, AcGeTol())) << s.x << "," << s.y;
    EXPECT_TRUE(e.isEqualTo(c.wantE, AcGeTol())) << e.x << "," << e.y;
    // the geometry curve is the drawing's spline
    double t0, t1, d0, d1;
    g->getInterval(t0, t1);
    ASSERT_EQ(Acad::eOk, spline.getStartParam(d0));
    ASSERT_EQ(Acad::eOk, spline.getEndParam(d1));
    // Nine points are compared at equal fractions of the two intervals. Each side uses its own
    // start and end parameter, so the check does not depend on the two intervals having the same
    // limits.
    for (int k = 0; k <= 8; ++k) {
      AcGePoint3d onDb;
      ASSERT_EQ(Acad::eOk, spline.getPointAtParam(d0 + (d1 - d0) * k / 8, onDb));
      EXPECT_LT(g->evalPoint(t0 + (t1 - t0) * k / 8).distanceTo(onDb), 1e-9) << k;
    }
  }

  // closed by its flag, with control points that do not meet: the curve is closed back to its start
  AcGePoint3dArray ctrl;
  for (auto xy : {std::make_pair(0.0, 0.0), {2.0, 4.0}, {4.0, 0.0}, {6.0, 3.0}}) ctrl.append(P(xy.first, xy.second));
  AcGeDoubleArray knots, noWeights;
  for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0}) knots.append(k);
  // The closed flag is set although the control points run from 0,0 to 6,3. The knots give the
  // interval 0 to 2. Closing extends the curve beyond 2, so the old part keeps its parameters: 2
  // still gives 6,3 and the new end gives 0,0. This takes the control points from 4 to 6.
  AcDbSpline flagged(2, false, true, false, ctrl, knots, noWeights);
  std::unique_ptr<AcGeNurbCurve3d> closed(CAcEntOpr::SplineDb2Ge(&flagged));
  ASSERT_NE(nullptr, closed);
  EXPECT_TRUE(closed->isClosed());
  double c0, c1;
  closed->getInterval(c0, c1);
  expectPt(closed->evalPoint(c1), 0, 0, 0, 1e-9);
  // the old end is still on the curve, where the closing segment starts
  expectPt(closed->evalPoint(2), 6, 3, 0, 1e-9);
  EXPECT_EQ(6, closed->numControlPoints());
  // an open one with the same points stays open
  AcDbSpline open(2, false, false, false, ctrl, knots, noWeights);
  std::unique_ptr<AcGeNurbCurve3d> stays(CAcEntOpr::SplineDb2Ge(&open));
  EXPECT_FALSE(stays->isClosed());
  EXPECT_EQ(4, stays->numControlPoints());
}

// The boundary counts as inside, and an open curve never contains a point. The point 5,-5 would
// lie inside the open polyline if its ends were joined, so the 0 there comes from the polyline
// being open and not from the position.
TEST_F(EntCurve, PointsAndPolylinesInsideClosedCurves) {
  AcDbObjectId circle = add(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 5));
  AcDbObjectId square = add(lw({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, true));
  AcDbObjectId open = add(lw({{-10, -10}, {10, -10}, {10, 10}}, false));
  AcDbObjectId line = add(new AcDbLine(P(0, 0), P(1, 0)));
  struct Case {
    const char* name;
    AcDbObjectId curve;
    AcGePoint3d point;
    int want;
  } cases[] = {
      {"inside a circle", circle, P(1, 1), 1},     {"on the circle", circle, P(5, 0), 1},
      {"outside the circle", circle, P(6, 0), 0},  {"inside a square", square, P(9, 9), 1},
      {"on a corner", square, P(10, 10), 1},       {"open polyline", open, P(5, -5), 0},
      {"line", line, P(0.5, 0), 0},                {"null id", AcDbObjectId(), P(0, 0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, CAcEntOpr::PtInCurve(c.curve, c.point)) << c.name;

  // The crossing triangle reaches 6,0, outside the radius 5 but well within the square, so it
  // gives 0 for the one and 1 for the other. The inner triangle would fit the open polyline if
  // that were closed, so the last pair too fails only because the outer curve is open.
  AcDbObjectId inner = add(lw({{-2, -2}, {2, -2}, {2, 2}}, true));
  AcDbObjectId crossing = add(lw({{0, 0}, {6, 0}, {0, 2}}, true));
  struct Pair {
    const char* name;
    AcDbObjectId outer, inner;
    int want;
  } pairs[] = {
      {"inside the circle", circle, inner, 1}, {"one vertex outside", circle, crossing, 0},
      {"inside the square", square, crossing, 1}, {"inner is a line", square, line, 0},
      {"outer is open", open, inner, 0},
  };
  for (const Pair& p : pairs) EXPECT_EQ(p.want, CAcEntOpr::CurveInCurve(p.outer, p.inner)) << p.name;

  AcArray<AcGePoint3d> none;
  EXPECT_EQ(0, CAcEntOpr::PtInBrep(nullptr, P(0, 0)));
  AcDbVoidPtrArray curves, regions;
  AcDbCircle c(P(0, 0), AcGeVector3d::kZAxis, 1);
  // The array holds the address of a circle on the stack, which stays the test's own. The region
  // made from it is a new object, so it goes into a unique_ptr below.
  curves.append(&c);
  ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
  std::unique_ptr<AcDbRegion> region(static_cast<AcDbRegion*>(regions[0]));
  // An empty list of points is not inside, even for a valid region.
  EXPECT_EQ(0, CAcEntOpr::PtInBrep(region.get(), none));
}

// The distance goes to the curve as drawn and not to its extension: from 13,4 the nearest point of
// the line is its end 10,0, giving 5 from 3 and 4, where the extended line would give 4. A result
// of -1 means that there is no curve to measure, as no distance can be negative.
TEST_F(EntCurve, DistanceToTheNearestPointOfACurve) {
  AcDbObjectId circle = add(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 5));
  AcDbObjectId line = add(new AcDbLine(P(0, 0), P(10, 0)));
  auto* t = new AcDbText(P(0, 0), L"x", AcDbObjectId(), 1, 0);
  AcDbObjectId text = add(t);
  struct Case {
    const char* name;
    AcDbObjectId id;
    AcGePoint3d from;
    double want;
  } cases[] = {
      {"circle from outside", circle, P(10, 0), 5}, {"circle from the centre", circle, P(0, 0), 5},
      {"line beyond its end", line, P(13, 4), 5},  {"text: no curve", text, P(0, 0), -1},
      {"null id", AcDbObjectId(), P(0, 0), -1},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.want, CAcEntOpr::GetDistanceTo(c.id, c.from), 1e-6) << c.name;
  EXPECT_EQ(-1, CAcEntOpr::GetDistanceTo((AcDbCurve*)nullptr, P(0, 0)));
}

}  // namespace entopr_curve_test
