// CAcGeo3D: text forms, conversions and point operations.
#include "AcGeo3D.h"

#include <tchar.h>

#include <cmath>

#include "StringOpr.h"

// Turns points, vectors, boxes and matrices into text or into the J types and back, and does
// simple point arithmetic. Text goes through one writer and one reader, so points and vectors
// share the form "x,y,z" and a point list joins such pieces with ":". Moves and swaps go through
// two templates that serve both 2D and 3D points. The circle and arc calls at the end convert
// their arguments, let CGeometry3D do the work and convert the results back. No state is kept
// between calls.
CAcGeo3D::~CAcGeo3D() {}

namespace {
CString PointText(double x, double y, double z) {
  CString text;
  // Format is variadic, so each CString must go in as a plain pointer. The temporaries behind the
  // casts live until the whole statement ends.
  text.Format(L"%s,%s,%s", (LPCWSTR)CStringOpr::TrimZero(x, -1, 1), (LPCWSTR)CStringOpr::TrimZero(y, -1, 1),
              (LPCWSTR)CStringOpr::TrimZero(z, -1, 1));
  return text;
}

// Up to three numbers joined by ","; what is missing stays 0.
void ReadPointText(const CString& text, double out[3]) {
  // Cleared before parsing, so "5,7" reads as 5, 7, 0. A fourth number is ignored, and a part that
  // is no number reads as 0 through _wtof.
  out[0] = out[1] = out[2] = 0;
  CStringArray parts;
  CStringOpr::SpliteStrToAry(text, L",", parts);
  for (INT_PTR i = 0; i < parts.GetSize() && i < 3; i++) out[i] = _wtof(parts[i]);
}

// Moving by a difference touches x and y only, whatever the point's kind.
template <class P>
void MoveBy(P& pt, double dx, double dy) {
  pt.x += dx;
  pt.y += dy;
}

template <class P>
void SwapBoth(P& a, P& b) {
  P t = a;
  a = b;
  b = t;
}
}  // namespace

// ---- Text forms -----------------------------------------------------------

CString CAcGeo3D::SetAcGePoint3D(AcGePoint3d pt) { return PointText(pt.x, pt.y, pt.z); }

CString CAcGeo3D::SetAcGeVector3D(AcGeVector3d v) { return PointText(v.x, v.y, v.z); }

AcGePoint3d CAcGeo3D::GetAcGePoint3D(CString text) {
  double c[3];
  ReadPointText(text, c);
  return AcGePoint3d(c[0], c[1], c[2]);
}

AcGeVector3d CAcGeo3D::GetAcGeVector3D(CString text) {
  double c[3];
  ReadPointText(text, c);
  return AcGeVector3d(c[0], c[1], c[2]);
}

// An empty array gives an empty text; otherwise ":" stands between points, with none at either
// end.
CString CAcGeo3D::SetAcGePoint3D(AcGePoint3dArray& points) {
  CString text;
  for (int i = 0; i < points.length(); i++) {
    if (i > 0) text += L":";
    text += SetAcGePoint3D(points[i]);
  }
  return text;
}

// Replaces the contents of points rather than adding to them. The result is 1 whatever the text
// holds, so it does not tell whether the text was well formed.
int CAcGeo3D::GetAcGePoint3D(CString text, AcGePoint3dArray& points) {
  points.setLogicalLength(0);
  CStringArray parts;
  CStringOpr::SpliteStrToAry(text, L":", parts);
  for (INT_PTR i = 0; i < parts.GetSize(); i++) points.append(GetAcGePoint3D(parts[i]));
  return 1;
}

// ---- Glimmerdock and AutoCAD types ------------------------------------------

JPoint3d CAcGeo3D::PointAcGe2J(AcGePoint3d pt) {
  JPoint3d j;
  j.x = pt.x;
  j.y = pt.y;
  j.z = pt.z;
  return j;
}

JPoint3dArray CAcGeo3D::PointAcGe2J(AcGePoint3dArray& points) {
  JPoint3dArray out;
  for (int i = 0; i < points.length(); i++) out.Add(PointAcGe2J(points[i]));
  return out;
}

AcGePoint3d CAcGeo3D::PointJ2AcGe(JPoint3d pt) { return AcGePoint3d(pt.x, pt.y, pt.z); }

AcGeVector3d CAcGeo3D::PointJ2AcGeVector3d(JPoint3d pt) { return AcGeVector3d(pt.x, pt.y, pt.z); }

AcGePoint3dArray CAcGeo3D::PointJ2AcGe(JPoint3dArray& points) {
  AcGePoint3dArray out;
  for (INT_PTR i = 0; i < points.GetSize(); i++) out.append(PointJ2AcGe(points[i]));
  return out;
}

// JRect is built here as left, top, right, bottom, so the larger y goes in second. The z range of
// the extents is lost.
JRect CAcGeo3D::Ac2J(AcDbExtents ext) {
  AcGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
  return JRect(lo.x, hi.y, hi.x, lo.y);
}

AcDbExtents CAcGeo3D::J2Ac(JRect rect) {
  // built directly: a cleared rectangle stays empty extents
  return AcDbExtents(PointJ2AcGe(rect.minPoint()), PointJ2AcGe(rect.maxPoint()));
}

// Entries keep their row and column; nothing is transposed, so the translation stays where the
// source matrix has it.
JMatrix CAcGeo3D::MatrixAcGe2J(AcGeMatrix3d m) {
  JMatrix j;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) j.entry[r][c] = m.entry[r][c];
  return j;
}

AcGeMatrix3d CAcGeo3D::MatrixJ2AcGe(JMatrix& m) {
  AcGeMatrix3d a;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) a.entry[r][c] = m.entry[r][c];
  return a;
}

AcGePoint3d CAcGeo3D::Point2dTo3d(AcGePoint2d pt) { return AcGePoint3d(pt.x, pt.y, 0); }

AcGePoint2d CAcGeo3D::Point3dTo2d(AcGePoint3d pt) { return AcGePoint2d(pt.x, pt.y); }

void CAcGeo3D::ptAcge2Ads(ads_point& out, AcGePoint3d pt) {
  out[0] = pt.x;
  out[1] = pt.y;
  out[2] = pt.z;
}

// Reads three doubles from pt, so a 2D array is too short. A null pointer gives the origin.
AcGePoint3d CAcGeo3D::ptAds2Acge3d(const double* pt) {
  if (!pt) return AcGePoint3d();
  return AcGePoint3d(pt[0], pt[1], pt[2]);
}

// ---- Point operations -----------------------------------------------------

AcGePoint3d CAcGeo3D::GetLineMidPoint(const AcGePoint3d& p1, const AcGePoint3d& p2) {
  return AcGePoint3d((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2);
}

AcGePoint2d CAcGeo3D::GetLineMidPoint(const AcGePoint2d& p1, const AcGePoint2d& p2) {
  return AcGePoint2d((p1.x + p2.x) / 2, (p1.y + p2.y) / 2);
}

// m weighs p1 and n weighs p2, so a larger n pulls the result towards p2: x values 0 and 8 with m
// = 1, n = 3 give (0 + 24) / 4 = 6. The weights are summed as doubles, so large ints cannot
// overflow.
AcGePoint3d CAcGeo3D::GetLinePartPoint(const AcGePoint3d& p1, const AcGePoint3d& p2, int m, int n) {
  double dm = m, dn = n, sum = dm + dn;
  // no share to divide by: equal weights
  if (sum == 0) return GetLineMidPoint(p1, p2);
  return AcGePoint3d((dm * p1.x + dn * p2.x) / sum, (dm * p1.y + dn * p2.y) / sum, (dm * p1.z + dn * p2.z) / sum);
}

AcGePoint2d CAcGeo3D::GetLinePartPoint(const AcGePoint2d& p1, const AcGePoint2d& p2, int m, int n) {
  AcGePoint3d p = GetLinePartPoint(Point2dTo3d(p1), Point2dTo3d(p2), m, n);
  return Point3dTo2d(p);
}

void CAcGeo3D::MovePtTo(AcGePoint3d& pt, AcGePoint3d from, AcGePoint3d to) {
  MoveBy(pt, to.x - from.x, to.y - from.y);
}

void CAcGeo3D::MovePtTo(AcGePoint2d& pt, AcGePoint2d from, AcGePoint2d to) {
  MoveBy(pt, to.x - from.x, to.y - from.y);
}

// The angle is in radians, counterclockwise from the X axis; a negative dist moves the opposite
// way.
void CAcGeo3D::MovePtTo(AcGePoint3d& pt, double dist, double angle) {
  MoveBy(pt, dist * cos(angle), dist * sin(angle));
}

void CAcGeo3D::MovePtTo(AcGePoint2d& pt, double dist, double angle) {
  MoveBy(pt, dist * cos(angle), dist * sin(angle));
}

void CAcGeo3D::SwapPoint(AcGePoint3d& p1, AcGePoint3d& p2) { SwapBoth(p1, p2); }

void CAcGeo3D::SwapPoint(AcGePoint2d& p1, AcGePoint2d& p2) { SwapBoth(p1, p2); }

// Finds the box in plan, so the corners need not be points of the array: (0,5) and (3,1) give
// lower (0,1) and upper (3,5). Both corners carry the z of the first point. An empty array leaves
// lower and upper as the caller set them.
void CAcGeo3D::GetPtMaxAndMin(AcGePoint3dArray points, AcGePoint3d& lower, AcGePoint3d& upper) {
  if (points.isEmpty()) return;
  lower = upper = points[0];
  for (int i = 1; i < points.length(); i++) {
    const AcGePoint3d& p = points[i];
    if (p.x < lower.x) lower.x = p.x;
    if (p.y < lower.y) lower.y = p.y;
    if (p.x > upper.x) upper.x = p.x;
    if (p.y > upper.y) upper.y = p.y;
  }
}

// Each axis is tested on its own and the limit counts as equal: with tol 1, points that differ by
// (1,1,1) match although they lie about 1.73 apart.
int CAcGeo3D::ComparePoint(AcGePoint3d p1, AcGePoint3d p2, double tol) {
  return fabs(p1.x - p2.x) <= tol && fabs(p1.y - p2.y) <= tol && fabs(p1.z - p2.z) <= tol ? 1 : 0;
}

// The first of several equal points stays and the order is kept. Every point is searched for among
// those already kept, so the time grows with the square of the count.
void CAcGeo3D::RemoveArraySamePoint(AcGePoint3dArray& points) {
  AcGePoint3dArray kept;
  for (int i = 0; i < points.length(); i++)
    if (!kept.contains(points[i])) kept.append(points[i]);
  points = kept;
}

int CAcGeo3D::CalcInCircle(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3, double value, AcGePoint3d& out1,
                           AcGePoint3d& out2, AcGePoint3d& out3) {
  // The outputs are loaded with the caller's values first, so a result that the call leaves alone
  // comes back as it was.
  JPoint3d o1 = PointAcGe2J(out1), o2 = PointAcGe2J(out2), o3 = PointAcGe2J(out3);
  int r = CGeometry3D::CalcInCircle(PointAcGe2J(p1), PointAcGe2J(p2), PointAcGe2J(p3), value, o1, o2, o3);
  out1 = PointJ2AcGe(o1);
  out2 = PointJ2AcGe(o2);
  out3 = PointJ2AcGe(o3);
  return r;
}

int CAcGeo3D::IsLineArcIntersect(AcGePoint3d& out, AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3, double d1,
                                 double d2, double d3) {
  // As in CalcInCircle, out goes in with its old value and keeps it when the call writes nothing.
  JPoint3d o = PointAcGe2J(out);
  int r = CGeometry3D::IsLineArcIntersect(o, PointAcGe2J(p1), PointAcGe2J(p2), PointAcGe2J(p3), d1, d2, d3);
  out = PointJ2AcGe(o);
  return r;
}
