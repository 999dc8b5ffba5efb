// CAcEntOpr: vertex and sampled points of curves, database curves as
// geometry curves, and points and polylines inside closed curves.
#include <cmath>

#include "AcEntOpr.h"
#include "AcVertexRule.h"
#include "dbents.h"

namespace {
// Turns curves into point lists and geometry-library curves, and answers containment and distance
// questions about them. The point readers collect vertices from the polyline classes and from
// lines, with old-style polylines going through one shared vertex walk. Containment builds
// temporary regions from the outer curve, asks the boundary representation of each about the
// points, then deletes them. Versions that take an id open the object for read, work on it and
// close it again, while converted geometry curves are new objects that pass to the caller.
const double kMinStep = 0.0001;

// Appends the list's first point again (a closed outline ends where it began).
void closeRing(AcArray<AcGePoint3d>& points) {
  // Reads the first point of the whole list, so a closed polyline needs an empty list on entry;
  // otherwise the ring would end at a point of something else. A closed square with 4 vertices
  // gives 5 points.
  if (!points.isEmpty()) points.append(points[0]);
}

// The vertices of an old-style polyline, taken from memory when it is in no
// drawing, else opened by id. keep decides which ones count; 0 when one
// cannot be read.
template <class Vertex, class Keep>
int walkVertices(const AcDbZkVertexOwner* pline, Keep keep) {
  AcDbObjectIterator* it = pline->vertexIterator();
  if (!it) return 0;
  int result = 1;
  for (it->start(); !it->done(); it->step()) {
    // A vertex handed out directly by the iterator was not opened here, so it is not closed
    // either. Only the branch below, which opens by id, has to pair each open with a close.
    if (AcDbEntity* e = it->entity()) {
      Vertex* v = Vertex::cast(e);
      if (!v) continue;
      keep(v);
      continue;
    }
    Vertex* v = nullptr;
    if (acdbOpenObject(v, it->objectId(), AcDb::kForRead) != Acad::eOk) {
      // Stops at the first vertex that cannot be opened. What keep has already collected stays
      // with the caller, so a 0 result can come with a partly filled list.
      result = 0;
      break;
    }
    keep(v);
    v->close();
  }
  delete it;
  return result;
}

// The typed open also fails when the object is of another class, so a null result doubles as a
// type test. The caller must close whatever it gets.
template <class T>
T* openCurve(AcDbObjectId id) {
  T* p = nullptr;
  if (acdbOpenObject(p, id, AcDb::kForRead) != Acad::eOk) return nullptr;
  return p;
}

// The regions a curve bounds (made in memory, deleted by the caller).
int regionsOf(AcDbObjectId id, AcDbVoidPtrArray& regions) {
  AcDbCurve* curve = openCurve<AcDbCurve>(id);
  if (!curve) return 0;
  AcDbVoidPtrArray curves;
  curves.append(curve);
  // The curve has to stay open while the regions are built from it, so it is closed only after
  // this call, whatever the status.
  Acad::ErrorStatus es = AcDbRegion::createFromCurves(curves, regions);
  curve->close();
  return es == Acad::eOk ? 1 : 0;
}

void deleteRegions(AcDbVoidPtrArray& regions) {
  // The regions were never added to a database, so plain delete is the right way to free them. The
  // list is emptied afterwards so that no dangling pointers remain in it.
  for (int i = 0; i < regions.length(); ++i) delete static_cast<AcDbRegion*>(regions[i]);
  regions.setLogicalLength(0);
}

bool inOrOn(AcGe::PointContainment c) { return c == AcGe::kInside || c == AcGe::kOnBoundary; }
}  // namespace

// ---- Points of lines and polylines ----------------------------------------

int CAcEntOpr::GetPolylinePoints(AcDbPolyline* pline, AcArray<AcGePoint3d>& points) {
  if (!pline) return 0;
  for (unsigned int i = 0; i < pline->numVerts(); ++i) {
    AcGePoint3d p;
    // One unreadable vertex fails the whole call, but points appended before it stay in the list.
    if (pline->getPointAt(i, p) != Acad::eOk) return 0;
    points.append(p);
  }
  if (pline->isClosed()) closeRing(points);
  return 1;
}

int CAcEntOpr::Get2dPolylinePoints(AcDb2dPolyline* pline, AcArray<AcGePoint3d>& points) {
  if (!pline) return 0;
  AcDb2dPolyline::Poly2dType type = pline->polyType();
  // The polyline type goes to the vertex rule together with each vertex, because whether a vertex
  // counts depends on both.
  if (!walkVertices<AcDb2dVertex>(pline, [&](AcDb2dVertex* v) {
        if (IsSignificantVertex(type, v)) points.append(v->position());
      }))
    return 0;
  if (pline->isClosed()) closeRing(points);
  return 1;
}

int CAcEntOpr::Get3dPolylinePoints(AcDb3dPolyline* pline, AcArray<AcGePoint3d>& points) {
  if (!pline) return 0;
  AcDb3dPolyline::Poly3dType type = pline->polyType();
  if (!walkVertices<AcDb3dPolylineVertex>(pline, [&](AcDb3dPolylineVertex* v) {
        if (IsSignificantVertex(type, v)) points.append(v->position());
      }))
    return 0;
  if (pline->isClosed()) closeRing(points);
  return 1;
}

int CAcEntOpr::GetLinePoints(AcDbLine* line, AcArray<AcGePoint3d>& points) {
  if (!line) return 0;
  points.append(line->startPoint());
  points.append(line->endPoint());
  return 1;
}

int CAcEntOpr::GetXLinePointArray(AcDbEntity* entity, AcArray<AcGePoint3d>& points) {
  // The type-specific readers only append. Clearing here gives them the empty list that closing a
  // ring relies on, and leaves the list empty for an unsupported entity.
  points.setLogicalLength(0);
  if (!entity) return 0;
  if (auto* p = AcDbPolyline::cast(entity)) return GetPolylinePoints(p, points);
  if (auto* p = AcDb2dPolyline::cast(entity)) return Get2dPolylinePoints(p, points);
  if (auto* p = AcDb3dPolyline::cast(entity)) return Get3dPolylinePoints(p, points);
  if (auto* p = AcDbLine::cast(entity)) return GetLinePoints(p, points);
  return 0;
}

int CAcEntOpr::GetXLinePointArray(AcDbObjectId id, AcArray<AcGePoint3d>& points) {
  // Only lightweight polylines pass this open. For any other id the result is 0 and the list keeps
  // its old contents, since clearing happens in the entity version.
  AcDbPolyline* pline = openCurve<AcDbPolyline>(id);
  if (!pline) return 0;
  int r = GetXLinePointArray(pline, points);
  pline->close();
  return r;
}

AcArray<AcGePoint3d> CAcEntOpr::Get2DPlineVertexPt(AcDbObjectId id, double step) {
  AcArray<AcGePoint3d> points;
  AcDb2dPolyline* pline = openCurve<AcDb2dPolyline>(id);
  if (!pline) return points;
  // Written as a negated comparison because every comparison with NaN is false. Steps below the
  // minimum, including zero and negative ones, come here too, which keeps the sampling loop below
  // from running endlessly.
  if (!(step >= kMinStep)) {  // NaN walks the vertices too
    walkVertices<AcDb2dVertex>(pline, [&](AcDb2dVertex* v) { points.append(v->position()); });
  } else {
    double endParam = 0, length = 0;
    pline->getEndParam(endParam);
    pline->getDistAtParam(endParam, length);
    AcGePoint3d p;
    // A step longer than the curve leaves no room for samples between the ends, so just the start
    // and end points are returned.
    if (step > length) {
      if (pline->getStartPoint(p) == Acad::eOk) points.append(p);
    } else {
      // Counted steps, so rounding never adds or loses a point.
      for (long k = 0;; ++k) {
        double d = k * step;
        // The strict test leaves the end to the append after the loop, so it is not added twice.
        // Length 10 with step 4 gives distances 0, 4 and 8, then the end; step 5 gives 0 and 5,
        // then the end.
        if (!(d < length)) break;
        if (pline->getPointAtDist(d, p) == Acad::eOk) points.append(p);
      }
    }
    if (pline->getEndPoint(p) == Acad::eOk) points.append(p);
  }
  pline->close();
  return points;
}

void CAcEntOpr::displayGeCurve2d(AcGePoint2dArray& points, const AcGeCurve2d* curve, int) {
  if (!curve) return;
  if (curve->type() == AcGe::kLineSeg2d) {
    auto* seg = static_cast<const AcGeLineSeg2d*>(curve);
    points.append(seg->startPoint());
    points.append(seg->endPoint());
  } else if (curve->type() == AcGe::kCircArc2d) {
    auto* arc = static_cast<const AcGeCircArc2d*>(curve);
    AcGePoint2d s = arc->startPoint(), e = arc->endPoint();
    if (!s.isEqualTo(e)) return;  // an open arc has no key points here
    // A full circle yields its centre followed by the coinciding start and end points, three
    // entries in all.
    points.append(arc->center());
    points.append(s);
    points.append(e);
  } else if (curve->isKindOf(AcGe::kSplineEnt2d) && curve->type() != AcGe::kEllipArc2d) {
    auto* spline = static_cast<const AcGeSplineEnt2d*>(curve);
    // These are control points, which in general do not lie on the curve itself.
    for (int i = 0; i < spline->numControlPoints(); ++i) points.append(spline->controlPointAt(i));
  }
}

// ---- Database curves as geometry curves -----------------------------------

AcGeCurve3d* CAcEntOpr::ConvertDbCurveToGeCurve(AcDbCurve* curve) {
  if (!curve) return nullptr;
  if (auto* c = AcDbLine::cast(curve)) return LineDb2GE(c);
  if (auto* c = AcDbArc::cast(curve)) return ArcDb2Ge(c);
  if (auto* c = AcDbCircle::cast(curve)) return CircleDb2Ge(c);
  if (auto* c = AcDbEllipse::cast(curve)) return EllipseDb2Ge(c);
  if (auto* c = AcDbSpline::cast(curve)) return SplineDb2Ge(c);
  if (auto* c = AcDbPolyline::cast(curve)) return ConvertPolylineToGeCurve3d(c);
  // Curve classes not listed above, old-style polylines among them, have no conversion and give
  // null.
  return nullptr;
}

AcGeCurve3d* CAcEntOpr::ConvertDbCurveToGeCurve(AcDbObjectId id) {
  AcDbCurve* curve = openCurve<AcDbCurve>(id);
  if (!curve) return nullptr;
  AcGeCurve3d* r = ConvertDbCurveToGeCurve(curve);
  curve->close();
  return r;
}

AcGeLineSeg3d* CAcEntOpr::LineDb2GE(AcDbLine* line) {
  if (!line) return nullptr;
  return new AcGeLineSeg3d(line->startPoint(), line->endPoint());
}

AcGeCircArc3d* CAcEntOpr::ArcDb2Ge(AcDbArc* arc) {
  if (!arc) return nullptr;
  AcGeVector3d n = arc->normal();
  // The perpendicular of the normal is the reference direction from which both angles are
  // measured, so it must match the one the database arc uses.
  return new AcGeCircArc3d(arc->center(), n, n.perpVector(), arc->radius(), arc->startAngle(), arc->endAngle());
}

AcGeCircArc3d* CAcEntOpr::CircleDb2Ge(AcDbCircle* circle) {
  if (!circle) return nullptr;
  return new AcGeCircArc3d(circle->center(), circle->normal(), circle->radius());
}

AcGeEllipArc3d* CAcEntOpr::EllipseDb2Ge(AcDbEllipse* ellipse) {
  if (!ellipse) return nullptr;
  AcGeVector3d major = ellipse->majorAxis(), minor = ellipse->minorAxis();
  // The constructor takes directions and radii separately, so the lengths of the two axis vectors
  // supply the radii.
  return new AcGeEllipArc3d(ellipse->center(), major, minor, major.length(), minor.length(), ellipse->startAngle(),
                            ellipse->endAngle());
}

AcGeNurbCurve3d* CAcEntOpr::SplineDb2Ge(AcDbSpline* spline) {
  if (!spline || spline->numControlPoints() == 0) return nullptr;
  int degree = 0;
  bool rational = false, closed = false, periodic = false;
  AcGePoint3dArray ctrl;
  AcGeDoubleArray knots, weights;
  double ctrlTol = 0, knotTol = 0;
  if (spline->getNurbsData(degree, rational, closed, periodic, ctrl, knots, weights, ctrlTol, knotTol) != Acad::eOk)
    return nullptr;
  // The knot tolerance only matters when knots are compared; the values are kept as they are.
  AcGeKnotVector kv(knots);
  // Weights are passed only for a rational spline; a non-rational one takes the constructor
  // without them.
  AcGeNurbCurve3d* curve = rational ? new AcGeNurbCurve3d(degree, kv, ctrl, weights, periodic)
                                    : new AcGeNurbCurve3d(degree, kv, ctrl, periodic);
  if (closed) curve->makeClosed();
  if (spline->hasFitData()) {
    AcGePoint3dArray fit;
    int fitDegree = 0;
    double fitTol = 0;
    bool tangents = false;
    AcGeVector3d startT, endT;
    // Fit data is an addition to a curve that is already complete. If it cannot be read, the curve
    // built from control points and knots is still returned.
    if (spline->getFitData(fit, fitDegree, fitTol, tangents, startT, endT) == Acad::eOk) {
      AcGeTol tol;
      tol.setEqualPoint(fitTol);
      if (tangents)
        curve->setFitData(fit, startT, endT, tol);
      else
        curve->setFitData(fitDegree, fit, tol);
    }
  }
  return curve;
}

AcGeCurve3d* CAcEntOpr::ConvertPolylineToGeCurve3d(AcDbPolyline* pline) {
  if (!pline) return nullptr;
  unsigned int verts = pline->numVerts();
  // A closed polyline has one more segment, from the last vertex back to the first: 4 vertices
  // give 4 segments when closed and 3 when open. The check for zero keeps the unsigned subtraction
  // from wrapping around.
  unsigned int count = pline->isClosed() ? verts : (verts > 0 ? verts - 1 : 0);
  AcArray<AcGeCurve3d*> segs;
  auto drop = [&segs]() {
    for (int i = 0; i < segs.length(); ++i) delete segs[i];
  };
  for (unsigned int i = 0; i < count; ++i) {
    AcDbPolyline::SegType t = pline->segType(i);
    if (t == AcDbPolyline::kLine) {
      auto* seg = new AcGeLineSeg3d;
      pline->getLineSegAt(i, *seg);
      segs.append(seg);
    } else if (t == AcDbPolyline::kArc) {
      auto* arc = new AcGeCircArc3d;
      pline->getArcSegAt(i, *arc);
      segs.append(arc);
    } else {
      // Any segment that is neither line nor arc rejects the whole polyline, so the segments made
      // so far are freed first.
      drop();
      return nullptr;
    }
  }
  if (segs.isEmpty()) return nullptr;
  // A single segment is returned as it is, without a composite around it. Ownership passes to the
  // caller, so it must not be dropped here.
  if (segs.length() == 1) return segs[0];
  // The composite takes copies of the segments.
  auto* composite = new AcGeCompositeCurve3d(segs);
  drop();
  return composite;
}

// ---- Containment and distance ---------------------------------------------

int CAcEntOpr::PtInBrep(AcDbRegion* region, AcGePoint3d point) {
  if (!region) return 0;
  AcBrBrep brep;
  if (brep.set(*region) != AcBr::eOk) return 0;
  AcGe::PointContainment c;
  AcBrEntity* container = nullptr;
  if (brep.getPointContainment(point, c, container) != AcBr::eOk) return 0;
  // A point on the boundary counts as inside.
  return inOrOn(c) ? 1 : 0;
}

int CAcEntOpr::PtInBrep(AcDbRegion* region, AcArray<AcGePoint3d>& points) {
  // An empty list answers 0, so having nothing to test never counts as being contained.
  if (!region || points.isEmpty()) return 0;
  AcBrBrep brep;
  if (brep.set(*region) != AcBr::eOk) return 0;
  for (int i = 0; i < points.length(); ++i) {
    AcGe::PointContainment c;
    AcBrEntity* container = nullptr;
    if (brep.getPointContainment(points[i], c, container) != AcBr::eOk || !inOrOn(c)) return 0;
  }
  return 1;
}

int CAcEntOpr::PtInCurve(AcDbObjectId curve, AcGePoint3d point) {
  AcDbVoidPtrArray regions;
  if (!regionsOf(curve, regions)) return 0;
  int r = 0;
  // A curve may bound several regions; the search ends at the first one that holds the point.
  for (int i = 0; i < regions.length() && !r; ++i) r = PtInBrep(static_cast<AcDbRegion*>(regions[i]), point);
  deleteRegions(regions);
  return r;
}

int CAcEntOpr::CurveInCurve(AcDbObjectId outer, AcDbObjectId inner) {
  AcDbVoidPtrArray regions;
  if (!regionsOf(outer, regions)) return 0;
  AcArray<AcGePoint3d> points;
  // If the inner curve is not a lightweight polyline the list stays empty, and the region test
  // then answers 0.
  if (AcDbPolyline* pline = openCurve<AcDbPolyline>(inner)) {
    for (unsigned int i = 0; i < pline->numVerts(); ++i) {
      AcGePoint3d p;
      if (pline->getPointAt(i, p) == Acad::eOk) points.append(p);
    }
    pline->close();
  }
  int r = 0;
  // All points must lie in the same region. Points spread over two regions of the outer curve do
  // not count as contained.
  for (int i = 0; i < regions.length() && !r; ++i) r = PtInBrep(static_cast<AcDbRegion*>(regions[i]), points);
  deleteRegions(regions);
  return r;
}

double CAcEntOpr::GetDistanceTo(AcDbObjectId id, AcGePoint3d point) {
  AcDbCurve* curve = openCurve<AcDbCurve>(id);
  if (!curve) return -1;
  double d = GetDistanceTo(curve, point);
  curve->close();
  return d;
}

double CAcEntOpr::GetDistanceTo(AcDbCurve* curve, AcGePoint3d point) {
  if (!curve) return -1;
  AcGePoint3d closest;
  // The last argument keeps the curve from being extended past its ends. For a line from (0,0) to
  // (10,0) and the point (13,4), the closest point is (10,0) and the distance 5, not 4. A result
  // of -1 means failure, as real distances are never negative.
  if (curve->getClosestPointTo(point, closest, false) != Acad::eOk) return -1;
  return (point - closest).length();
}
