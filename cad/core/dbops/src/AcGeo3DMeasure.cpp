// CAcGeo3D: measurements, constructions, intersections, arcs, sorting and
// planes. Most of it works in the XY plane; where z counts it is said.
#include <cmath>

#include "AcGeo3D.h"

namespace {
const double kPi = 3.14159265358979323846;
const double kTwoPi = 2 * kPi;
// One value serves for lengths, radians and slopes alike, so changing it shifts all of these
// tests.
const double kTol = 1e-4;       // linear and angular tolerance
const double kTiny = 1e-7;      // shortest arm of an angle at a vertex
// Two vertical lines both get this value, so their slopes compare equal and GetLineInterSect
// treats them as parallel.
const double kVertical = 1e10;  // the slope of a vertical direction

bool Near(double a, double b) { return fabs(a - b) < kTol; }

// Zeroes a difference inside the tolerance, then brings it into [0, 2pi).
double AngleDiff(double a, double b) {
  // Snapping comes before wrapping: a difference of -0.00001 becomes 0, not almost 2pi. One added
  // turn is enough because the angles passed in come from GetAngle, below 2pi.
  double d = a - b;
  if (fabs(d) < kTol) d = 0;
  if (d < 0) d += kTwoPi;
  return d;
}

// Takes a result of AngleDiff and tells whether two directions are parallel, the same way or
// opposite.
bool NearZeroOrPi(double d) { return Near(d, 0) || Near(d, kPi); }
}  // namespace

// ---- Measurements ---------------------------------------------------------

double CAcGeo3D::GetLength(AcGePoint3d p1, AcGePoint3d p2, int withZ) {
  // withZ = 0 measures in plan: differences of 3, 4 and 12 give 5 without z and 13 with it.
  double dx = p2.x - p1.x, dy = p2.y - p1.y, dz = p2.z - p1.z;
  double sum = dx * dx + dy * dy;
  if (withZ) sum += dz * dz;
  return sum > 0 ? sqrt(sum) : 0;
}

// Direction from p1 to p2 in radians, counterclockwise from the X axis, from 0 to below 2pi;
// forward = 0 gives the reverse direction. Differences under kTol count as 0, so points that
// coincide in plan give 0 when forward.
double CAcGeo3D::GetAngle(AcGePoint3d p1, AcGePoint3d p2, int forward) {
  double dx = p2.x - p1.x, dy = p2.y - p1.y;
  if (fabs(dx) < kTol) dx = 0;
  if (fabs(dy) < kTol) dy = 0;
  double a = 0;
  // atan covers only the right half plane, so the left half adds pi and the lower right quadrant a
  // full turn: dx = dy = -1 gives pi + pi/4.
  if (dx > 0)
    a = dy >= 0 ? atan(dy / dx) : kTwoPi + atan(dy / dx);
  else if (dx < 0)
    a = kPi + atan(dy / dx);
  else if (dy > 0)
    a = kPi / 2;
  else if (dy < 0)
    a = 3 * kPi / 2;
  if (!forward) a += kPi;
  // Reversing can pass a full turn, as 3pi/2 + pi does, which comes back as pi/2. Values just
  // short of 2pi then become 0, so that one direction does not have two readings.
  if (a > kTwoPi) a -= kTwoPi;
  if (Near(a, kTwoPi)) a = 0;
  return a;
}

void CAcGeo3D::GetSlope(AcGePoint3d p1, AcGePoint3d p2, double& slope, int& vertical) {
  double a = GetAngle(p1, p2, 1);
  // Caught before tan, which grows without bound here. Points that coincide have angle 0 and so
  // come out as horizontal.
  if (Near(a, kPi / 2) || Near(a, 3 * kPi / 2)) {
    slope = kVertical;
    vertical = 1;
    return;
  }
  slope = tan(a);
  vertical = 0;
  if (fabs(slope) < kTol) slope = 0;
}

double CAcGeo3D::GetAngleFromPt3(AcGePoint3d p1, AcGePoint3d vertex, AcGePoint3d p3) {
  double a = GetLength(p1, p3, 1), b = GetLength(vertex, p1, 1), c = GetLength(vertex, p3, 1);
  if (b < kTiny && c < kTiny) return a > kTiny ? kPi : 0;
  // one arm without a direction: no opening to measure
  if (b < kTiny || c < kTiny) return 0;
  // Law of cosines with a as the side opposite the vertex: arms 3 and 4 with a = 5 give 0, a right
  // angle. The lengths include z, and the result, from 0 to pi, does not say which way the angle
  // turns.
  double cosine = (b * b + c * c - a * a) / (2 * b * c);
  // rounding may step just outside acos's domain
  if (cosine > 1) cosine = 1;
  if (cosine < -1) cosine = -1;
  return acos(cosine);
}

// Signed area in plan, positive when the points run counterclockwise: (0,0), (4,0), (0,3) gives 6,
// and the reverse order -6.
double CAcGeo3D::GetAreaFromPt3(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3) {
  return ((p1.x * p2.y - p1.y * p2.x) + (p2.x * p3.y - p2.y * p3.x) + (p3.x * p1.y - p3.y * p1.x)) / 2;
}

double CAcGeo3D::GetDistance(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p) {
  return GetLength(p, GetUprightPoint(p1, p2, p), 1);
}

// Returns 1 on the segment, 0 on its line but beyond an end, and -1 off the line. For (0,0)-(4,4),
// point (2,2) gives 1, (6,6) gives 0 and (2,3) gives -1. The end test comes first, so a segment
// without length still accepts a point at its end.
int CAcGeo3D::PtInLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p) {
  if (GetLength(p, p1, 1) < kTol || GetLength(p, p2, 1) < kTol) return 1;
  if (GetLength(p1, p2, 1) < kTol) return -1;
  bool lineVertical = fabs(p2.x - p1.x) <= kTol;
  bool pointVertical = fabs(p.x - p1.x) <= kTol;
  if (lineVertical != pointVertical) return -1;
  if (!lineVertical) {
    double k1 = (p2.y - p1.y) / (p2.x - p1.x), k2 = (p.y - p1.y) / (p.x - p1.x);
    if (fabs(k1 - k2) >= kTol) return -1;
  }
  // A vertical segment has no extent in x, so its range is checked along y.
  bool byY = fabs(p2.x - p1.x) < kTol;
  double v = byY ? p.y : p.x, e1 = byY ? p1.y : p1.x, e2 = byY ? p2.y : p2.x;
  double lo = e1 < e2 ? e1 : e2, hi = e1 < e2 ? e2 : e1;
  return v > lo - kTol && v < hi + kTol ? 1 : 0;
}

// Returns 1 when p lies left of the direction p1 to p2, -1 when right, and 0 on the line. It
// compares the direction from foot to p with that of the line: (1,2) over (0,0)-(4,0) gives pi/2,
// hence 1.
int CAcGeo3D::PtUpDownLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p) {
  if (PtInLine(p1, p2, p) == 1) return 0;
  AcGePoint3d foot = GetUprightPoint(p1, p2, p);
  // on the line beyond the segment: neither side (the foot is the point, and
  // its direction to it would read as 0)
  if (GetLength(foot, p, 1) < kTol) return 0;
  double d = GetAngle(foot, p, 1) - GetAngle(p1, p2, 1);
  // The angles are subtracted without wrapping, so a quarter turn can also show as three quarters
  // the other way: for a line pointing down (3pi/2), a point to the east (0) gives -3pi/2 and is
  // on the left.
  if (Near(d, kPi / 2) || Near(d, -3 * kPi / 2)) return 1;
  if (Near(d, -kPi / 2) || Near(d, 3 * kPi / 2)) return -1;
  return 0;
}

// Only a strictly longer distance replaces the pair, so the first of equal pairs stays. With fewer
// than two points, or all of them coincident, first and second are not written.
void CAcGeo3D::GetMaxDisPt(AcGePoint3dArray& points, AcGePoint3d& first, AcGePoint3d& second) {
  double best = 0;
  for (int i = 0; i < points.length(); i++)
    for (int j = 0; j < points.length(); j++) {
      if (i == j) continue;
      double d = GetLength(points[i], points[j], 1);
      if (d > best) {
        best = d;
        first = points[i];
        second = points[j];
      }
    }
}

// ---- Constructions --------------------------------------------------------

AcGePoint3d CAcGeo3D::GetUprightPoint(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p) {
  double c = GetLength(p1, p2, 1);
  if (c < kTol) return p1;
  double a = GetLength(p, p1, 1), b = GetLength(p, p2, 1);
  // Heron's formula gives the area of triangle p1, p2, p, and twice the area over the base is the
  // height h. Rounding can push the product below 0 when the points are collinear, hence the test
  // before the root.
  double s = (a + b + c) / 2, product = s * (s - a) * (s - b) * (s - c);
  double area = product > 0 ? sqrt(product) : 0;
  double h = 2 * area / c;
  // Distances along the line from the foot to p1 and p2, by Pythagoras. For (0,0), (4,0) and p =
  // (1,2) they are 1 and 3, and the weighted mean below gives x = (3*0 + 1*4) / 4 = 1.
  double d1 = a * a - h * h > 0 ? sqrt(a * a - h * h) : 0;
  double d2 = b * b - h * h > 0 ? sqrt(b * b - h * h) : 0;
  if (d1 > c || d2 > c) {
    // beyond one end
    if (fabs(d1 - d2) <= kTol) return AcGePoint3d(0, 0, 0);
    // The foot lies outside the segment, so one weight counts negative: p at x = 6 on (0,0)-(4,0)
    // has d1 = 6, d2 = 2 and gives (0 - 24) / -4 = 6.
    double den = d2 - d1;
    return AcGePoint3d((d2 * p1.x - d1 * p2.x) / den, (d2 * p1.y - d1 * p2.y) / den, (d2 * p1.z - d1 * p2.z) / den);
  }
  if (fabs(d1 + d2) <= kTol) return AcGePoint3d(0, 0, 0);
  double den = d1 + d2;
  return AcGePoint3d((d2 * p1.x + d1 * p2.x) / den, (d2 * p1.y + d1 * p2.y) / den, (d2 * p1.z + d1 * p2.z) / den);
}

AcGePoint3d CAcGeo3D::GetMirrorPoint(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p) {
  AcGePoint3d foot = GetUprightPoint(p1, p2, p);
  AcGePoint3d r = foot;
  // Goes on from the foot in the direction that led from p to it: (1,2) over the X axis has its
  // foot at (1,0) and ends at (1,-2).
  MovePtTo(r, GetLength(p, foot, 1), GetAngle(p, foot, 1));
  return r;
}

void CAcGeo3D::GetParallelLine(AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d& q1, AcGePoint3d& q2, double d,
                               int left) {
  double a = GetAngle(p1, p2, 1);
  // The direction turned a quarter left, scaled by d: a line running east with d = 2 shifts by
  // (0,2), or by (0,-2) when left is 0. Each end keeps its own z.
  double ox = -d * sin(a), oy = d * cos(a);
  if (!left) ox = -ox, oy = -oy;
  q1 = AcGePoint3d(p1.x + ox, p1.y + oy, p1.z);
  q2 = AcGePoint3d(p2.x + ox, p2.y + oy, p2.z);
}

void CAcGeo3D::RotatePoint(AcGePoint3d centre, AcGePoint3d& pt, double angle) {
  if (pt == centre) return;
  double r = GetLength(centre, pt, 1), a = GetAngle(centre, pt, 1);
  pt = AcGePoint3d(centre.x + r * cos(a + angle), centre.y + r * sin(a + angle), centre.z);
}

void CAcGeo3D::RotatePoint(CPoint centre, CPoint& pt, double angle) {
  AcGePoint3d p(pt.x, pt.y, 0);
  // Where y runs downward, as in window coordinates, the negated angle makes a positive turn look
  // counterclockwise.
  RotatePoint(AcGePoint3d(centre.x, centre.y, 0), p, -angle);
  pt.x = (LONG)p.x;
  pt.y = (LONG)p.y;
}

void CAcGeo3D::ScalePoint(AcGePoint3d& pt, AcGePoint3d base, double factor) {
  AcGePoint3d r = base;
  // Lays the scaled distance off from base in the same direction: base (1,1), point (4,5) and
  // factor 2 turn 5 into 10 and give (7,9). The result takes the z of base.
  MovePtTo(r, GetLength(pt, base, 1) * factor, GetAngle(base, pt, 1));
  pt = r;
}

void CAcGeo3D::ScalePoint(AcGePoint2d& pt, AcGePoint2d base, double factor) {
  AcGePoint3d p = Point2dTo3d(pt);
  ScalePoint(p, Point2dTo3d(base), factor);
  pt = Point3dTo2d(p);
}

void CAcGeo3D::ExtendLine(AcGePoint3d&, AcGePoint3d&, double, int) {}

// ---- Intersections, overlaps, arcs ----------------------------------------

int CAcGeo3D::GetLineInterSect(AcGePoint3d a1, AcGePoint3d a2, AcGePoint3d b1, AcGePoint3d b2, AcGePoint3d& p) {
  // Results: 1 the segments meet, 2 they overlap along a stretch, 3 the crossing lies on the first
  // only, 4 on the second only, 0 on neither, -1 parallel without contact. For 0, 3 and 4 p still
  // holds the crossing of the extended lines; for 2 and -1 it is not written.
  double k1 = 0, k2 = 0;
  int v1 = 0, v2 = 0;
  GetSlope(a1, a2, k1, v1);
  GetSlope(b1, b2, k2, v2);
  if (fabs(k1 - k2) > kTol) {
    double x, y;
    if (!v1 && !v2) {
      // Both line equations set equal and solved for x: (0,0)-(4,4) and (0,4)-(4,0) have slopes 1
      // and -1, so x = 4 / 2 = 2 and y = 2.
      x = ((b1.y - a1.y) - (k2 * b1.x - k1 * a1.x)) / (k1 - k2);
      y = a1.y + k1 * (x - a1.x);
    } else if (v1) {
      x = a1.x;
      y = b1.y + k2 * (x - b1.x);
    } else {
      x = b1.x;
      y = a1.y + k1 * (x - a1.x);
    }
    p = AcGePoint3d(x, y, (a1.z + b1.z) / 2);
    bool onA = PtInLine(a1, a2, p) == 1, onB = PtInLine(b1, b2, p) == 1;
    if (onA && onB) return 1;
    if (onA) return 3;
    if (onB) return 4;
    return 0;
  }
  // parallel: overlapping, touching at an end, or apart
  if (PtInLine(a1, a2, b1) == 1 || PtInLine(a1, a2, b2) == 1 || PtInLine(b1, b2, a1) == 1 ||
      PtInLine(b1, b2, a2) == 1) {
    const AcGePoint3d ends[4] = {a1, a2, b1, b2};
    double span = 0;
    for (int i = 0; i < 4; i++)
      for (int j = i + 1; j < 4; j++) span = fmax(span, GetLength(ends[i], ends[j], 1));
    // Segments that share a stretch are together longer than the span of their ends: 0-4 and 3-6
    // give 7 against 6. With 0-4 and 4-6 both are 6, which is mere touching and is left to the end
    // tests below.
    if (GetLength(a1, a2, 1) + GetLength(b1, b2, 1) > span + kTol) return 2;
  }
  if (a1 == b1 || a1 == b2) {
    p = a1;
    return 1;
  }
  if (a2 == b1 || a2 == b2) {
    p = a2;
    return 1;
  }
  return -1;
}

int CAcGeo3D::LineLapover(AcGePoint3d& a1, AcGePoint3d& a2, AcGePoint3d b1, AcGePoint3d b2) {
  AcGePoint3d scratch;
  // An overlap already proves a common line; otherwise the directions must be parallel and b1 must
  // lie along the first line. Separate collinear segments pass too, and the gap between them is
  // bridged.
  if (GetLineInterSect(a1, a2, b1, b2, scratch) != 2) {
    double aa = GetAngle(a1, a2, 1), ab = GetAngle(b1, b2, 1), a3 = GetAngle(a1, b1, 1);
    // a1 = b1, or b1 due east of a1, says nothing: look at a2 -> b2 instead
    if (fabs(a3) < kTol) a3 = GetAngle(a2, b2, 1);
    if (!NearZeroOrPi(AngleDiff(aa, ab)) || !NearZeroOrPi(AngleDiff(aa, a3))) return 0;
  }
  const AcGePoint3d* pairs[6][2] = {{&a1, &a2}, {&a1, &b1}, {&a1, &b2}, {&a2, &b1}, {&a2, &b2}, {&b1, &b2}};
  double len[6], longest = 0;
  for (int i = 0; i < 6; i++) {
    len[i] = GetLength(*pairs[i][0], *pairs[i][1], 1);
    longest = fmax(longest, len[i]);
  }
  // Pair 0 is a1-a2 itself and needs no change. For 0-4 and 3-6 the longest pair is a1-b2, so the
  // first segment becomes 0-6. The exact comparison holds because longest was taken from these
  // same values.
  for (int i = 1; i < 6; i++)
    if (len[i] == longest) {
      AcGePoint3d s = *pairs[i][0], e = *pairs[i][1];
      a1 = s;
      a2 = e;
      break;
    }
  return 1;
}

int CAcGeo3D::ArcToPoly(AcGePoint3d centre, double radius, double start, double end, AcGePoint3d& p1,
                        AcGePoint3d& p2, double& bulge) {
  // bulge is read before it is overwritten: its sign on entry chooses the direction, and a
  // negative one makes p1 the end of the arc.
  double sign = bulge < 0 ? -1 : 1;
  p1 = p2 = centre;
  MovePtTo(p1, radius, sign > 0 ? start : end);
  MovePtTo(p2, radius, sign > 0 ? end : start);
  // An arc that passes angle 0 has end below start; the added turn makes end - start the true
  // sweep.
  if (start > end) end += kTwoPi;
  AcGePoint3d mid = GetLineMidPoint(p1, p2);
  double chord = GetLength(p1, p2, 1), toMid = GetLength(centre, mid, 1);
  // ends that meet leave no chord to bend: a straight (empty) segment
  if (chord < kTol) {
    bulge = 0;
    return 1;
  }
  // A bulge is twice the arc's height over its chord, and past a half turn the centre lies on the
  // arc's side of the chord, so the distances add. A half circle of radius 5 has chord 10 and
  // toMid 0, giving 2 * 5 / 10 = 1.
  if (end - start > kPi)
    bulge = sign * 2 * (radius + toMid) / chord;
  else
    bulge = sign * 2 * (radius - toMid) / chord;
  return 1;
}

int CAcGeo3D::PolyToArc(AcGePoint3d p1, AcGePoint3d p2, double bulge, AcGePoint3d& centre, double& radius,
                        double& start, double& end) {
  // A bulge is the tangent of a quarter of the sweep, so half is half the sweep. The centre lies h
  // / tan(half) to the left of the chord's middle; a negative value puts it on the right.
  double half = 2 * atan(bulge), h = GetLength(p1, p2, 1) / 2;
  AcGePoint3d mid = GetLineMidPoint(p1, p2);
  centre = mid;
  MovePtTo(centre, h / tan(half), GetAngle(p1, p2, 1) + kPi / 2);
  radius = GetLength(p1, centre, 1);
  // a straight segment (or one too flat to measure) has no centre at a
  // finite distance
  if (!std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) {
    centre = mid;
    radius = start = end = 0;
    return 1;
  }
  // The angles are given counterclockwise, so a negative bulge, which runs clockwise from p1 to
  // p2, swaps the ends.
  if (bulge > 0) {
    start = GetAngle(centre, p1, 1);
    end = GetAngle(centre, p2, 1);
  } else {
    start = GetAngle(centre, p2, 1);
    end = GetAngle(centre, p1, 1);
  }
  return 1;
}

// ---- Sorting and planes ---------------------------------------------------

void CAcGeo3D::SortPtInLine(AcGePoint3dArray& points, AcGePoint3d base) {
  for (int i = 0; i < points.length(); i++)
    for (int j = i + 1; j < points.length(); j++)
      if (GetLength(points[i], base, 1) > GetLength(points[j], base, 1)) SwapPoint(points[i], points[j]);
}

void CAcGeo3D::SortPtInArc(AcGePoint3dArray& points, AcGePoint3d centre, double start, double end) {
  // start above end means the arc crosses angle 0, so angles below start count a turn later: from
  // 3pi/2 to pi/2, a point at 0.5 sorts as about 6.78, after one at 5.
  bool wraps = start > end;
  auto angleOf = [&](const AcGePoint3d& p) {
    double a = GetAngle(centre, p, 1);
    return wraps && a < start ? a + kTwoPi : a;
  };
  for (int i = 0; i < points.length(); i++)
    for (int j = i + 1; j < points.length(); j++)
      if (angleOf(points[j]) < angleOf(points[i])) SwapPoint(points[i], points[j]);
}

void CAcGeo3D::GetPlaneIJKValue(double& i, double& j, double& k, AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3) {
  // Cross product of p2 - p1 and p3 - p1, not brought to unit length. k is twice the signed area
  // in plan; collinear points give 0 for all three.
  i = (p2.y - p1.y) * (p3.z - p1.z) - (p2.z - p1.z) * (p3.y - p1.y);
  j = (p2.z - p1.z) * (p3.x - p1.x) - (p2.x - p1.x) * (p3.z - p1.z);
  k = (p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x);
}

void CAcGeo3D::GetPlaneEquation(double& a, double& b, double& c, double& d, AcGePoint3d p1, AcGePoint3d p2,
                                AcGePoint3d p3) {
  GetPlaneIJKValue(a, b, c, p1, p2, p3);
  // Chosen so that p1 satisfies a*x + b*y + c*z + d = 0.
  d = -(a * p1.x + b * p1.y + c * p1.z);
}

double CAcGeo3D::GetPlanePointZValueByXYPoint(AcGePoint3d& p, AcGePoint3d p1, AcGePoint3d p2, AcGePoint3d p3) {
  double a, b, c, d;
  GetPlaneEquation(a, b, c, d, p1, p2, p3);
  // A c near 0 means a plane standing upright or points in one line, where x and y fix no height,
  // so the mean is used. Otherwise the equation is solved for z: (0,0,0), (10,0,10), (0,10,0) give
  // a = -100, c = 100, so (5,5) gets 5.
  if (fabs(c) < kTol)
    p.z = (p1.z + p2.z + p3.z) / 3;
  else
    p.z = -(a * p.x + b * p.y + d) / c;
  return p.z;
}
