// CAcGeo3D: lengths, angles, slopes, point-on-line tests, perpendiculars,
// mirrors, parallels, rotation, scaling, intersections, overlaps, bulges,
// sorting and planes.
#include <gtest/gtest.h>

#include <cmath>

#include "AcGeo3D.h"
#include "test_support.h"

namespace geo_measure_test {

namespace {
typedef AcGePoint3d P;

// Two angles name the same direction.
void expectSameAngle(double want, double got, double tol = 1e-7) {
  // Comparing the angles themselves would fail for 0 against a value just under 2pi. Both
  // functions are needed, since the cosine alone cannot tell an angle from its negative.
  EXPECT_NEAR(cos(want), cos(got), tol);
  EXPECT_NEAR(sin(want), sin(got), tol);
}

// One NaN or infinite coordinate is enough to fail.
bool finite(const P& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
}  // namespace

// The last argument picks plan length (0) or 3D length (1): for the offset 3, 4, 12 that is 5 or
// 13. Points straight above each other therefore have plan length 0.
TEST(GeoMeasure, Length) {
  EXPECT_DOUBLE_EQ(5, CAcGeo3D::GetLength(P(0, 0, 0), P(3, 4, 12), 0));
  EXPECT_DOUBLE_EQ(13, CAcGeo3D::GetLength(P(0, 0, 0), P(3, 4, 12), 1));
  EXPECT_EQ(0, CAcGeo3D::GetLength(P(2, 2, 2), P(2, 2, 2), 1));
  EXPECT_EQ(0, CAcGeo3D::GetLength(P(2, 2, 0), P(2, 2, 9), 0));
}

// With forward 1 the angle runs from p1 to p2, with 0 the opposite way, half a turn on. Coincident
// points have no direction and count as angle 0, so the reverse gives pi. In the row with dx 1000
// the dy of -0.05 is not tiny itself, but the angle is 5e-5 short of a full turn and becomes 0.
TEST(GeoMeasure, DirectionAngle) {
  struct Row {
    P p1, p2;
    int forward;
    double angle;
  } rows[] = {
      {{0, 0, 0}, {1, 1, 0}, 1, kPi / 4},
      {{0, 0, 0}, {1, 1, 0}, 0, 5 * kPi / 4},
      {{0, 0, 0}, {1, -0.00005, 0}, 1, 0},  // the tiny dy is zeroed
      {{3, 3, 0}, {3, 3, 0}, 1, 0},
      {{3, 3, 0}, {3, 3, 0}, 0, kPi},
      {{0, 0, 0}, {-1, 0, 0}, 1, kPi},
      {{0, 0, 0}, {0, 2, 0}, 1, kPi / 2},
      {{0, 0, 0}, {0, -2, 0}, 1, 3 * kPi / 2},
      {{0, 0, 0}, {0, -2, 0}, 0, kPi / 2},
      {{0, 0, 0}, {1, -1, 0}, 1, 7 * kPi / 4},
      {{0, 0, 0}, {1, -1, 0}, 0, 3 * kPi / 4},
      {{0, 0, 0}, {-1, -1, 0}, 1, 5 * kPi / 4},
      {{0, 0, 0}, {1000, -0.05, 0}, 1, 0},  // within 1e-4 of 2pi
      {{0, 0, 5}, {0, 0, -5}, 1, 0},        // z plays no part
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.p2.x << "," << r.p2.y << " forward " << r.forward);
    double a = CAcGeo3D::GetAngle(r.p1, r.p2, r.forward);
    EXPECT_NEAR(r.angle, a, 1e-12);
    // The range is half open: a full turn has to come back as 0, so that one direction has one
    // value.
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 2 * kPi);
  }
}

// A vertical line has no finite slope, so it gets 1e10 and the flag 1, whether it runs up or down.
// Flatness is judged on the quotient: 0.0005 / 10 = 5e-5 counts as 0 although dy is above 1e-4.
TEST(GeoMeasure, Slope) {
  struct Row {
    P p2;
    double slope;
    int vertical;
  } rows[] = {
      {{1, 1, 0}, 1, 0},    {{0, 5, 0}, 1e10, 1}, {{0, -5, 0}, 1e10, 1},
      {{10, 0.0005, 0}, 0, 0},  // below 1e-4: flat
      {{2, -1, 0}, -0.5, 0}, {{-2, -1, 0}, 0.5, 0},
  };
  for (const Row& r : rows) {
    // Neither start value is a result in the table, so an output left unwritten shows up.
    double k = -1;
    int v = -1;
    CAcGeo3D::GetSlope(P(0, 0, 0), r.p2, k, v);
    EXPECT_NEAR(r.slope, k, 1e-12);
    EXPECT_EQ(r.vertical, v);
  }
}

// The angle lies between 0 and pi and has no sign. An arm without usable length has no direction,
// and one such arm gives 0. When both are tiny, the distance between their ends decides: 1.8e-7
// apart counts as straight, 0.1e-7 apart as one direction.
TEST(GeoMeasure, AngleAtAVertex) {
  struct Row {
    const char* name;
    P p1, v, p3;
    double angle;
  } rows[] = {
      {"right angle", {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, kPi / 2},
      {"straight", {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, kPi},
      {"one direction", {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, 0},
      {"in 3D", {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, kPi / 2},
      {"both arms tiny, ends apart", {0.9e-7, 0, 0}, {0, 0, 0}, {-0.9e-7, 0, 0}, kPi},
      {"both arms tiny, ends together", {0.1e-7, 0, 0}, {0, 0, 0}, {0.2e-7, 0, 0}, 0},
      {"first arm tiny", {0, 0, 0}, {0, 0, 0}, {5, 0, 0}, 0},
      {"second arm tiny", {5, 5, 0}, {1, 1, 0}, {1, 1, 0}, 0},
      {"rounding past acos's domain", {0.1, 0.1, 0}, {0, 0, 0}, {0.3, 0.3, 0}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    double a = CAcGeo3D::GetAngleFromPt3(r.p1, r.v, r.p3);
    // For parallel arms the computed cosine can land just above 1, where acos gives NaN.
    ASSERT_TRUE(std::isfinite(a));
    EXPECT_NEAR(r.angle, a, 1e-7);
  }
}

// The area is signed and taken in plan: positive when the points turn counterclockwise, so
// swapping two of them turns 6 into -6. In the third call the heights 9, -9 and 0 change nothing.
TEST(GeoMeasure, AreaAndDistance) {
  EXPECT_DOUBLE_EQ(6, CAcGeo3D::GetAreaFromPt3(P(0, 0, 0), P(4, 0, 0), P(0, 3, 0)));
  EXPECT_DOUBLE_EQ(-6, CAcGeo3D::GetAreaFromPt3(P(0, 0, 0), P(0, 3, 0), P(4, 0, 0)));
  EXPECT_DOUBLE_EQ(6, CAcGeo3D::GetAreaFromPt3(P(1, 1, 9), P(5, 1, -9), P(1, 4, 0)));
  EXPECT_DOUBLE_EQ(0, CAcGeo3D::GetAreaFromPt3(P(0, 0, 0), P(1, 1, 0), P(2, 2, 0)));

  EXPECT_NEAR(3, CAcGeo3D::GetDistance(P(0, 0, 0), P(10, 0, 0), P(5, 3, 0)), 1e-9);
  // The foot lies beyond the end at x = 10. Measured to the segment the distance would be about
  // 6.4, to the unbounded line it is 4.
  EXPECT_NEAR(4, CAcGeo3D::GetDistance(P(0, 0, 0), P(10, 0, 0), P(15, 4, 0)), 1e-9);  // to the line
  EXPECT_NEAR(2, CAcGeo3D::GetDistance(P(0, 0, 0), P(10, 0, 0), P(5, 0, 2)), 1e-9);
  EXPECT_NEAR(5, CAcGeo3D::GetDistance(P(1, 1, 0), P(1, 1, 0), P(4, 5, 0)), 1e-9);  // to the lone point
}

// The codes are 1 on the segment, 0 on its line but beyond an end, and -1 off the line. Callers
// must not read the result as a plain truth value, since -1 is nonzero too. A segment of no length
// has no line to extend, so another point gives -1 and not 0.
TEST(GeoMeasure, PointOnSegment) {
  struct Row {
    P p1, p2, p;
    int result;
  } rows[] = {
      {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 1},
      {{0, 0, 0}, {10, 0, 0}, {12, 0, 0}, 0},
      {{0, 0, 0}, {10, 0, 0}, {-0.5, 0, 0}, 0},
      {{0, 0, 0}, {10, 0, 0}, {5, 1, 0}, -1},
      {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, -1},  // straight above the start
      {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, 1},
      {{0, 0, 0}, {10, 0, 0}, {10.00005, 0, 0}, 1},  // within the tolerance of an end
      {{0, 0, 0}, {0, 10, 0}, {0, 5, 0}, 1},
      {{0, 0, 0}, {0, 10, 0}, {0, 12, 0}, 0},
      {{0, 0, 0}, {0, 10, 0}, {1, 5, 0}, -1},
      {{0, 0, 0}, {4, 2, 0}, {2, 1, 0}, 1},
      {{0, 0, 0}, {4, 2, 0}, {6, 3, 0}, 0},
      {{0, 0, 0}, {4, 2, 0}, {2, 1.5, 0}, -1},
      {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, 1},  // a degenerate segment keeps its end
      {{1, 1, 0}, {1, 1, 0}, {2, 2, 0}, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "(" << r.p1.x << "," << r.p1.y << ")-(" << r.p2.x << "," << r.p2.y
                                    << ") with " << r.p.x << "," << r.p.y);
    EXPECT_EQ(r.result, CAcGeo3D::PtInLine(r.p1, r.p2, r.p));
  }
}

// Seen from p1 towards p2, 1 is left, -1 is right and 0 is on the line, so swapping the ends flips
// the sign. In the wrapping row the line points at 7pi/4 and the point lies at angle 0: the raw
// difference of -7pi/4 has to be read as pi/4, which is left.
TEST(GeoMeasure, SideOfALine) {
  struct Row {
    P p1, p2, p;
    int side;
  } rows[] = {
      {{0, 0, 0}, {10, 0, 0}, {5, 3, 0}, 1},
      {{0, 0, 0}, {10, 0, 0}, {5, -3, 0}, -1},
      {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 0},
      {{0, 0, 0}, {10, 0, 0}, {15, 2, 0}, 1},   // beside the line beyond the end
      {{0, 0, 0}, {10, 0, 0}, {15, 0, 0}, 0},   // on the line beyond the end
      {{0, 0, 0}, {0, 10, 0}, {-1, 5, 0}, 1},
      {{0, 0, 0}, {0, 10, 0}, {1, 5, 0}, -1},
      {{0, 0, 0}, {0, 10, 0}, {0, 15, 0}, 0},   // beyond an upward segment: no side
      {{0, 10, 0}, {0, 0, 0}, {0, -5, 0}, 0},   // beyond a downward one
      {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, 1},
      {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, -1},
      {{0, 0, 0}, {10, -10, 0}, {10, 0, 0}, 1},  // the angles' difference wraps
      {{0, 0, 0}, {10, -10, 0}, {0, -10, 0}, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "(" << r.p1.x << "," << r.p1.y << ")-(" << r.p2.x << "," << r.p2.y
                                    << ") with " << r.p.x << "," << r.p.y);
    EXPECT_EQ(r.side, CAcGeo3D::PtUpDownLine(r.p1, r.p2, r.p));
  }
}

TEST(GeoMeasure, FarthestPair) {
  P first(-1, -1, -1), second(-1, -1, -1);
  AcGePoint3dArray pts;
  // The pair comes back in array order, the point with the lower index first.
  for (const P& p : {P(0, 0, 0), P(1, 0, 0), P(5, 0, 0), P(2, 3, 0)}) pts.append(p);
  CAcGeo3D::GetMaxDisPt(pts, first, second);
  expectPt(first, 0, 0, 0);
  expectPt(second, 5, 0, 0);
  // equal distances: the first pair found stays
  AcGePoint3dArray square;
  // Both diagonals have length sqrt(2). The one from index 0 to 2 is met before the one from 1 to
  // 3 and must not be replaced by an equal.
  for (const P& p : {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}) square.append(p);
  CAcGeo3D::GetMaxDisPt(square, first, second);
  expectPt(first, 0, 0, 0);
  expectPt(second, 1, 1, 0);
  // z counts
  AcGePoint3dArray tall;
  // In 3D the second and third points are 5 apart. In plan the third would fall on the first.
  for (const P& p : {P(0, 0, 0), P(3, 0, 0), P(0, 0, 4)}) tall.append(p);
  CAcGeo3D::GetMaxDisPt(tall, first, second);
  expectPt(first, 3, 0, 0);
  expectPt(second, 0, 0, 4);
  // fewer than two distinct points: nothing changes
  for (int n : {0, 1, 2}) {
    AcGePoint3dArray few;
    for (int i = 0; i < n; i++) few.append(P(7, 7, 7));
    // The outputs are not cleared, so a caller has to set them beforehand to recognise that no
    // pair was found.
    P a(-1, -2, -3), b(-4, -5, -6);
    CAcGeo3D::GetMaxDisPt(few, a, b);
    expectPt(a, -1, -2, -3);
    expectPt(b, -4, -5, -6);
  }
}

// The foot is taken on the unbounded line and not clamped to the ends: (-2,5) drops to (-2,0). On
// the diagonal, (0,4) projects with parameter 16 / 32 = 0.5 to (2,2). Equal ends would make the
// divisor, the squared length, zero, so the first end is returned.
TEST(GeoConstruct, PerpendicularFoot) {
  struct Row {
    P p1, p2, p, foot;
  } rows[] = {
      {{0, 0, 0}, {10, 0, 0}, {3, 4, 0}, {3, 0, 0}},
      {{0, 0, 0}, {10, 0, 0}, {-2, 5, 0}, {-2, 0, 0}},   // beyond the start
      {{0, 0, 0}, {10, 0, 0}, {13, 1, 0}, {13, 0, 0}},   // beyond the end
      {{0, 0, 0}, {10, 0, 0}, {15, 0, 0}, {15, 0, 0}},   // on the line
      {{0, 0, 0}, {10, 0, 0}, {4, 0, 0}, {4, 0, 0}},
      {{0, 0, 0}, {0, 0, 10}, {3, 0, 4}, {0, 0, 4}},     // in 3D
      {{0, 0, 0}, {4, 4, 0}, {0, 4, 0}, {2, 2, 0}},
      {{2, 2, 1}, {2, 2, 1}, {5, 5, 5}, {2, 2, 1}},      // no line: the first end
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.p.x << "," << r.p.y << "," << r.p.z);
    expectPt(CAcGeo3D::GetUprightPoint(r.p1, r.p2, r.p), r.foot.x, r.foot.y, r.foot.z, 1e-7);
  }
}

TEST(GeoConstruct, MirrorPoints) {
  expectPt(CAcGeo3D::GetMirrorPoint(P(0, 0, 0), P(10, 0, 0), P(3, 4, 0)), 3, -4, 0, 1e-7);
  expectPt(CAcGeo3D::GetMirrorPoint(P(0, 0, 0), P(10, 0, 0), P(6, 0, 0)), 6, 0, 0, 1e-7);
  // The foot of (2,0) on the diagonal is (1,1), and going as far again beyond it gives (0,2).
  expectPt(CAcGeo3D::GetMirrorPoint(P(0, 0, 0), P(1, 1, 0), P(2, 0, 0)), 0, 2, 0, 1e-7);
  expectPt(CAcGeo3D::GetMirrorPoint(P(0, 0, 0), P(0, 5, 0), P(-3, 9, 0)), 3, 9, 0, 1e-7);
  // mirroring twice gives the point back
  const P axes[][2] = {{{0, 0, 0}, {10, 0, 0}}, {{1, 2, 0}, {4, 7, 0}}, {{-3, 5, 0}, {-3, -1, 0}}, {{0, 0, 0}, {2, -9, 0}}};
  // Several of these lie well past the ends of the axes, which is allowed because an axis stands
  // for the whole line.
  const P pts[] = {{3, 4, 0}, {-7, 2.5, 0}, {100, -40, 0}, {0.5, 0.25, 0}};
  for (const auto& axis : axes)
    for (const P& p : pts) {
      P twice = CAcGeo3D::GetMirrorPoint(axis[0], axis[1], CAcGeo3D::GetMirrorPoint(axis[0], axis[1], p));
      expectPt(twice, p.x, p.y, p.z, 1e-6);
    }
}

// The last argument chooses the side, 1 for left of the direction from first to second point and 0
// for right. The offset is made in plan and each end keeps its own z, so a sloping line stays
// sloping.
TEST(GeoConstruct, ParallelLines) {
  P q1, q2;
  CAcGeo3D::GetParallelLine(P(0, 0, 1), P(10, 0, 3), q1, q2, 2, 1);
  expectPt(q1, 0, 2, 1);
  expectPt(q2, 10, 2, 3);
  CAcGeo3D::GetParallelLine(P(0, 0, 1), P(10, 0, 3), q1, q2, 2, 0);
  expectPt(q1, 0, -2, 1);
  expectPt(q2, 10, -2, 3);
  CAcGeo3D::GetParallelLine(P(0, 0, 0), P(0, 10, 0), q1, q2, 2, 1);
  expectPt(q1, -2, 0, 0);
  expectPt(q2, -2, 10, 0);
  // The direction (3,4) has length 5, so the right-hand normal scaled to 5 is (4,-3), which is
  // added to both ends.
  CAcGeo3D::GetParallelLine(P(0, 0, 0), P(3, 4, 0), q1, q2, 5, 0);
  expectPt(q1, 4, -3, 0);
  expectPt(q2, 7, 1, 0);
}

// Positive angles turn counterclockwise. The point is changed in place, so p is set anew before
// each case.
TEST(GeoConstruct, RotateAndScale) {
  P p(1, 0, 0);
  CAcGeo3D::RotatePoint(P(0, 0, 0), p, kPi / 2);
  expectPt(p, 0, 1, 0);
  p = P(3, 2, 0);
  CAcGeo3D::RotatePoint(P(1, 2, 0), p, -kPi / 2);
  expectPt(p, 1, 0, 0);
  // the point takes the centre's z; the radius is the 3D distance
  p = P(4, 0, 3);
  // (4,0,3) is 5 from the centre in 3D, and that becomes the radius in plan: half a turn leads to
  // x = -5, not -4.
  CAcGeo3D::RotatePoint(P(0, 0, 0), p, kPi);
  expectPt(p, -5, 0, 0);
  p = P(2, 2, 9);
  CAcGeo3D::RotatePoint(P(2, 2, 9), p, 1);  // the centre itself stays
  expectPt(p, 2, 2, 9, 0);
  // a and -a give the point back
  for (double a : {0.3, 1.0, 2.5, -4.0, 6.0})
    for (const P& start : {P(5, 1, 0), P(-3, -8, 0), P(0.5, 7, 0)}) {
      // The starts share the centre's z of 0. With another z the first turn would lengthen the
      // plan radius, and turning back could not restore the point.
      P q = start;
      CAcGeo3D::RotatePoint(P(1, 1, 0), q, a);
      CAcGeo3D::RotatePoint(P(1, 1, 0), q, -a);
      expectPt(q, start.x, start.y, 0, 1e-6);
    }

  // window coordinates: y grows downward, results truncated toward zero
  CPoint w(10, 0);
  CAcGeo3D::RotatePoint(CPoint(0, 0), w, kPi / 2);
  EXPECT_EQ(0, w.x);
  EXPECT_EQ(-10, w.y);
  w = CPoint(10, 0);
  // 10 * cos(pi/4) is 7.07, so y is -7.07 before conversion. Truncation gives -7 where rounding
  // down would give -8.
  CAcGeo3D::RotatePoint(CPoint(0, 0), w, kPi / 4);
  EXPECT_EQ(7, w.x);
  EXPECT_EQ(-7, w.y);

  P s(2, 0, 0);
  CAcGeo3D::ScalePoint(s, P(1, 0, 0), 3);
  expectPt(s, 4, 0, 0);
  s = P(1, 1, 0);
  // The length sqrt(18) is doubled to about 8.49 and laid off along the plan direction of 45
  // degrees, which gives 6 for x and y. Scaling in plan alone would give 2.
  CAcGeo3D::ScalePoint(s, P(0, 0, 4), 2);  // base's z; the length is 3D: 2 * sqrt(18)
  expectPt(s, 6, 6, 4, 1e-9);
  s = P(-2, 6, 0);
  CAcGeo3D::ScalePoint(s, P(0, 0, 0), 0.5);
  expectPt(s, -1, 3, 0, 1e-9);
  AcGePoint2d s2(3, 4);
  CAcGeo3D::ScalePoint(s2, AcGePoint2d(0, 0), 0.5);
  EXPECT_NEAR(1.5, s2.x, 1e-9);
  EXPECT_NEAR(2, s2.y, 1e-9);

  P e1(1, 2, 3), e2(4, 5, 6);
  CAcGeo3D::ExtendLine(e1, e2, 10, 1);
  expectPt(e1, 1, 2, 3, 0);
  expectPt(e2, 4, 5, 6, 0);
}

// Codes for lines that cross: 1 within both segments, 3 within the first alone, 4 within the
// second alone, 0 within neither. Parallel ones give 2 for a shared stretch, 1 for a single shared
// end and -1 otherwise. The crossing point is written even with code 0, so that code does not mean
// there is no point. Its z is the mean of the two start heights, (2 + 4) / 2 = 3 in the row for
// it.
TEST(GeoIntersect, EveryResultCode) {
  const P keep(-9, -9, -9);
  struct Row {
    const char* name;
    P a1, a2, b1, b2;
    int code;
    P p;
  } rows[] = {
      {"crossing on both", {0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 1, {5, 0, 0}},
      {"crossing on the second only", {0, 0, 0}, {4, 0, 0}, {5, -5, 0}, {5, 5, 0}, 4, {5, 0, 0}},
      {"crossing on the first only", {0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {5, 5, 0}, 3, {5, 0, 0}},
      {"crossing on neither", {0, 0, 0}, {4, 0, 0}, {5, 1, 0}, {5, 5, 0}, 0, {5, 0, 0}},
      {"the first vertical", {5, -5, 0}, {5, 5, 0}, {0, 0, 0}, {10, 0, 0}, 1, {5, 0, 0}},
      {"oblique lines", {0, 0, 0}, {4, 4, 0}, {0, 4, 0}, {4, 0, 0}, 1, {2, 2, 0}},
      {"crossing at an end", {0, 0, 0}, {10, 0, 0}, {10, -5, 0}, {10, 5, 0}, 1, {10, 0, 0}},
      {"z is the mean of the starts", {0, 0, 2}, {10, 0, 2}, {5, -5, 4}, {5, 5, 4}, 1, {5, 0, 3}},
      {"parallel, overlapping", {0, 0, 0}, {10, 0, 0}, {2, 0, 0}, {12, 0, 0}, 2, keep},
      {"vertical, overlapping", {0, 0, 0}, {0, 10, 0}, {0, 5, 0}, {0, 15, 0}, 2, keep},
      {"one inside the other", {0, 0, 0}, {10, 0, 0}, {3, 0, 0}, {4, 0, 0}, 2, keep},
      {"touching end to end", {0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {9, 0, 0}, 1, {5, 0, 0}},
      {"touching at the first start", {5, 0, 0}, {0, 0, 0}, {5, 0, 0}, {9, 0, 0}, 1, {5, 0, 0}},
      {"parallel apart", {0, 0, 0}, {5, 0, 0}, {0, 1, 0}, {5, 1, 0}, -1, keep},
      {"one line, apart", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, -1, keep},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The preset point shows that codes 2 and -1 leave the output alone.
    P p = keep;
    EXPECT_EQ(r.code, CAcGeo3D::GetLineInterSect(r.a1, r.a2, r.b1, r.b2, p));
    expectPt(p, r.p.x, r.p.y, r.p.z, 1e-9);
  }
  // where Glimmerdock's own crossing answers 0 for parallel lines, this one
  // tells them apart
  JPoint3d jp;
  EXPECT_EQ(0, CGeometry3D::GetLineInterSect(JPoint3d(0, 0), JPoint3d(5, 0), JPoint3d(0, 1), JPoint3d(5, 1), jp));
}

// On success the first segment is widened in place to span both, gaps included: 0 to 1 and 5 to 6
// become 0 to 6. The direction of the first segment is not kept, as the row from 1 to 0 shows: it
// comes back running from 0 to 6. With result 0 both ends stay as given.
TEST(GeoIntersect, CollinearMerge) {
  struct Row {
    const char* name;
    P a1, a2, b1, b2;
    int result;
    P r1, r2;
  } rows[] = {
      {"apart on one line", {0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}, 1, {0, 0, 0}, {6, 0, 0}},
      {"parallel, not one line", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0, {0, 0, 0}, {1, 0, 0}},
      {"overlapping", {0, 0, 0}, {10, 0, 0}, {2, 0, 0}, {12, 0, 0}, 1, {0, 0, 0}, {12, 0, 0}},
      {"overlapping, the second reversed", {0, 0, 0}, {10, 0, 0}, {12, 0, 0}, {2, 0, 0}, 1, {0, 0, 0}, {12, 0, 0}},
      {"the second inside", {0, 0, 0}, {10, 0, 0}, {2, 0, 0}, {5, 0, 0}, 1, {0, 0, 0}, {10, 0, 0}},
      {"touching", {0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {9, 0, 0}, 1, {0, 0, 0}, {9, 0, 0}},
      {"opposite directions, apart", {1, 0, 0}, {0, 0, 0}, {5, 0, 0}, {6, 0, 0}, 1, {0, 0, 0}, {6, 0, 0}},
      {"vertical, apart", {0, 0, 0}, {0, 1, 0}, {0, 5, 0}, {0, 6, 0}, 1, {0, 0, 0}, {0, 6, 0}},
      {"crossing", {0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 0, {0, 0, 0}, {10, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Copies, because the first two arguments are input and output at once; the second segment is
    // just read.
    P a1 = r.a1, a2 = r.a2;
    EXPECT_EQ(r.result, CAcGeo3D::LineLapover(a1, a2, r.b1, r.b2));
    expectPt(a1, r.r1.x, r.r1.y, r.r1.z);
    expectPt(a2, r.r2.x, r.r2.y, r.r2.z);
  }
}

// The bulge is the tangent of a quarter of the sweep: 0.414 for a quarter circle, 1 for a half,
// 2.414 for three quarters. From 3pi/2 to pi/2 the plain difference is -pi, so a full turn is
// added to get the sweep of pi. A full circle would need tan(pi/2), which has no finite value, so
// ends that meet give 0.
TEST(GeoArc, ArcToPolySegment) {
  const double t8 = tan(kPi / 8);
  struct Row {
    const char* name;
    P centre;
    double radius, start, end, entryBulge;
    P p1, p2;
    double bulge;
  } rows[] = {
      {"quarter", {0, 0, 0}, 1, 0, kPi / 2, 0, {1, 0, 0}, {0, 1, 0}, t8},
      {"quarter reversed", {0, 0, 0}, 1, 0, kPi / 2, -1, {0, 1, 0}, {1, 0, 0}, -t8},
      {"three quarters", {0, 0, 0}, 1, 0, 3 * kPi / 2, 0, {1, 0, 0}, {0, -1, 0}, tan(3 * kPi / 8)},
      {"half through angle 0", {0, 0, 0}, 1, 3 * kPi / 2, kPi / 2, 0.5, {0, -1, 0}, {0, 1, 0}, 1},
      {"off the origin, z kept", {5, 5, 3}, 2, 0, kPi / 2, 0, {7, 5, 3}, {5, 7, 3}, t8},
      {"ends that meet", {0, 0, 0}, 1, 0, 2 * kPi, 0, {1, 0, 0}, {1, 0, 0}, 0},
      {"no sweep", {0, 0, 0}, 1, 1, 1, 0, {cos(1.0), sin(1.0), 0}, {cos(1.0), sin(1.0), 0}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    P p1, p2;
    // On entry the sign of the bulge is an order: a negative one swaps the end points and makes
    // the result negative. It must therefore be set before the call, even when no direction is
    // wanted.
    double bulge = r.entryBulge;
    EXPECT_EQ(1, CAcGeo3D::ArcToPoly(r.centre, r.radius, r.start, r.end, p1, p2, bulge));
    expectPt(p1, r.p1.x, r.p1.y, r.p1.z, 1e-9);
    expectPt(p2, r.p2.x, r.p2.y, r.p2.z, 1e-9);
    ASSERT_TRUE(std::isfinite(bulge));
    EXPECT_NEAR(r.bulge, bulge, 1e-9);
  }
}

TEST(GeoArc, PolySegmentToArc) {
  struct Row {
    const char* name;
    P p1, p2;
    double bulge;
    P centre;
    double radius, start, end;
  } rows[] = {
      {"quarter", {1, 0, 0}, {0, 1, 0}, 0.41421, {0, 0, 0}, 1, 0, kPi / 2},
      {"quarter clockwise", {0, 1, 0}, {1, 0, 0}, -tan(kPi / 8), {0, 0, 0}, 1, 0, kPi / 2},
      {"half", {0, -1, 0}, {0, 1, 0}, 1, {0, 0, 0}, 1, 3 * kPi / 2, kPi / 2},
      {"three quarters", {1, 0, 0}, {0, -1, 0}, tan(3 * kPi / 8), {0, 0, 0}, 1, 0, 3 * kPi / 2},
      {"straight: no arc", {0, 0, 0}, {4, 2, 0}, 0, {2, 1, 0}, 0, 0, 0},
      {"straight, given as -0", {0, 0, 0}, {4, 2, 0}, -0.0, {2, 1, 0}, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    P c;
    double radius = -1, start = -1, end = -1;
    EXPECT_EQ(1, CAcGeo3D::PolyToArc(r.p1, r.p2, r.bulge, c, radius, start, end));
    ASSERT_TRUE(finite(c) && std::isfinite(radius) && std::isfinite(start) && std::isfinite(end));
    // The tolerance is wide because the first row's bulge is rounded to five digits.
    expectPt(c, r.centre.x, r.centre.y, r.centre.z, 1e-4);
    EXPECT_NEAR(r.radius, radius, 1e-4);
    expectSameAngle(r.start, start, 1e-4);
    expectSameAngle(r.end, end, 1e-4);
  }
}

// The angle pairs include sweeps over half a turn and ones that pass angle 0, where a wrong
// quadrant or a missed wrap would show.
TEST(GeoArc, ArcToPolyThenBackGivesTheArc) {
  const P centres[] = {{0, 0, 0}, {12.5, -3, 2}};
  const double radii[] = {1, 7.5};
  const double angles[][2] = {{0, kPi / 2},  {0.3, 2.9},  {1, 1 + kPi}, {2, 6},
                              {5.5, 0.5},    {4.7, 1.2},  {0, 4.5},    {3, 3.1}};
  for (const P& c : centres)
    for (double r : radii)
      for (const auto& a : angles)
        for (double entry : {0.0, -1.0}) {
          SCOPED_TRACE(testing::Message() << "r " << r << " from " << a[0] << " to " << a[1] << " entry " << entry);
          P p1, p2, cc;
          double bulge = entry, rr, s, e;
          CAcGeo3D::ArcToPoly(c, r, a[0], a[1], p1, p2, bulge);
          // The sign is the sole record of the direction in which the segment is drawn, so it has
          // to survive.
          EXPECT_EQ(entry < 0, bulge < 0);
          CAcGeo3D::PolyToArc(p1, p2, bulge, cc, rr, s, e);
          expectPt(cc, c.x, c.y, c.z, 1e-6);
          EXPECT_NEAR(r, rr, 1e-6);
          // Both entry signs expect the same start and end, since the way back undoes the swap of
          // the end points.
          expectSameAngle(a[0], s);
          expectSameAngle(a[1], e);
        }
}

// The order is by 3D distance from the base point, not by position along the line: (-4,0,0) lies
// on the other side, yet comes between 3 and 5, and (0,0,2) counts as 2.
TEST(GeoSort, AlongALine) {
  AcGePoint3dArray pts;
  for (const P& p : {P(5, 0, 0), P(1, 0, 0), P(3, 0, 0), P(0, 0, 2), P(-4, 0, 0)}) pts.append(p);
  CAcGeo3D::SortPtInLine(pts, P(0, 0, 0));
  const double want[][3] = {{1, 0, 0}, {0, 0, 2}, {3, 0, 0}, {-4, 0, 0}, {5, 0, 0}};
  ASSERT_EQ(5, pts.length());
  for (int i = 0; i < 5; i++) expectPt(pts[i], want[i][0], want[i][1], want[i][2], 0);
}

// Points are ordered by how far they lie counterclockwise from the start angle. From 3pi/2, the
// point at 7pi/4 is pi/4 along and the one at 0 is pi/2 along, so 7pi/4 comes first; plain angles
// would put it last.
TEST(GeoSort, AlongAnArc) {
  auto at = [](double a) { return P(10 * cos(a), 10 * sin(a), 0); };
  struct Row {
    const char* name;
    double start, end;
    double in[4], out[4];
  } rows[] = {
      {"across angle 0", 3 * kPi / 2, kPi / 2, {0, kPi / 2, 7 * kPi / 4, 0.25}, {7 * kPi / 4, 0, 0.25, kPi / 2}},
      {"inside one turn", 0, kPi, {3 * kPi / 4, kPi / 4, kPi / 2, 0.1}, {0.1, kPi / 4, kPi / 2, 3 * kPi / 4}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AcGePoint3dArray pts;
    for (double a : r.in) pts.append(at(a));
    CAcGeo3D::SortPtInArc(pts, P(0, 0, 0), r.start, r.end);
    for (int i = 0; i < 4; i++) expectPt(pts[i], at(r.out[i]).x, at(r.out[i]).y, 0, 1e-9);
  }
}

TEST(GeoPlane, EquationAndHeight) {
  double i, j, k;
  // The values are the cross product of the edges from the first point: (2,0,2) x (0,2,0) =
  // (-4,0,4). It is not normalised, and swapping two points would flip its sign.
  CAcGeo3D::GetPlaneIJKValue(i, j, k, P(0, 0, 0), P(2, 0, 2), P(0, 2, 0));
  EXPECT_DOUBLE_EQ(-4, i);
  EXPECT_DOUBLE_EQ(0, j);
  EXPECT_DOUBLE_EQ(4, k);
  double a, b, c, d;
  // The fourth coefficient makes the first point satisfy the equation: -(4 * 1) = -4 for (0,0,1).
  CAcGeo3D::GetPlaneEquation(a, b, c, d, P(0, 0, 1), P(2, 0, 3), P(0, 2, 1));
  EXPECT_DOUBLE_EQ(-4, a);
  EXPECT_DOUBLE_EQ(0, b);
  EXPECT_DOUBLE_EQ(4, c);
  EXPECT_DOUBLE_EQ(-4, d);

  struct Row {
    const char* name;
    P at, p1, p2, p3;
    double z;
  } rows[] = {
      {"rising along x", {1, 1, 0}, {0, 0, 0}, {2, 0, 2}, {0, 2, 0}, 1},
      {"raised by 1", {1, 1, 0}, {0, 0, 1}, {2, 0, 3}, {0, 2, 1}, 2},
      {"tilted both ways", {2, 3, 50}, {0, 0, 0}, {1, 0, 2}, {0, 1, -1}, 1},
      {"vertical: the mean height", {5, 5, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 5}, 5.0 / 3},
  };
  // The height solves the plane equation for z: in the raised row (4 * 1 + 4) / 4 = 2. The z given
  // in the query point is ignored, as the 50 shows. A vertical plane has no z coefficient to
  // divide by, so the mean of the three heights, 5/3, stands in. The result is both returned and
  // written into the point.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    P p = r.at;
    EXPECT_NEAR(r.z, CAcGeo3D::GetPlanePointZValueByXYPoint(p, r.p1, r.p2, r.p3), 1e-12);
    expectPt(p, r.at.x, r.at.y, r.z, 1e-12);
  }
}

TEST(GeoGuards, DivisionsWithoutADivisorStayFinite) {
  const P ends[][2] = {{{0, 0, 0}, {4, 2, 1}}, {{-3, 7, 2}, {-3, 7, 2}}, {{1e6, -1e6, 0}, {1e6 + 1, -1e6, 5}}};
  for (const auto& e : ends) {
    // The parts m and -m add up to 0, so a ratio over their sum has no divisor.
    for (int m : {-5, -1, 0, 1, 7}) EXPECT_TRUE(finite(CAcGeo3D::GetLinePartPoint(e[0], e[1], m, -m)));
    P c;
    double r, s, t;
    // 1e-300 passes a plain comparison with zero, but its square underflows to 0 and a length
    // divided by it is so large that its square overflows.
    for (double bulge : {0.0, -0.0, 1e-300, -1e-300}) {
      CAcGeo3D::PolyToArc(e[0], e[1], bulge, c, r, s, t);
      EXPECT_TRUE(finite(c) && std::isfinite(r) && std::isfinite(s) && std::isfinite(t)) << bulge;
    }
    // one arm of no length at either side
    EXPECT_TRUE(std::isfinite(CAcGeo3D::GetAngleFromPt3(e[0], e[0], e[1])));
    EXPECT_TRUE(std::isfinite(CAcGeo3D::GetAngleFromPt3(e[1], e[0], e[0])));
  }
  // Sweeps of 0 and of a full turn both have ends that meet. At a radius of 1e6, rounding in sine
  // and cosine can leave a small gap between them, which must not be taken for a chord.
  for (double radius : {0.0, 0.5, 1.0, 1000.0, 1e6})
    for (double start : {0.0, 1.0, 3.5, 6.0})
      for (double sweep : {0.0, 2 * kPi})
        for (double entry : {0.0, -1.0}) {
          P p1, p2;
          double bulge = entry;
          CAcGeo3D::ArcToPoly(P(5, -5, 1), radius, start, start + sweep, p1, p2, bulge);
          EXPECT_TRUE(finite(p1) && finite(p2));
          // An exact comparison is fine here, as 0 and -0 are equal, so either entry sign can
          // pass.
          EXPECT_EQ(0, bulge) << radius << " " << start << " " << sweep;
        }
}

}  // namespace geo_measure_test
