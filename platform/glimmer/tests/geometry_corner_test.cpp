// The corner fillet and the segment-arc crossing with an out point.
#include <gtest/gtest.h>

#include <cmath>

#include "JGeometry.h"
#include "test_util.h"

namespace {
// Appears in the sixty-degree row, where the tangent length is 1 / tan(30°) = √3.
const double kR3 = std::sqrt(3.0);

struct FilletRow {
  const char* name;
  // The corner is p2; p1 and p3 are the far ends of its two arms.
  JPoint3d p1, p2, p3;
  double radius;
  int result;
  JPoint3d centre, t1, t2;
};

struct CrossRow {
  const char* name;
  JPoint3d p1, p2;
  int result;
  JPoint3d out;
};
}  // namespace

TEST(CornerFillet, HandCheckedCorners) {
  // A marker that none of the results equals. The outputs start with it, so rows with result 0
  // also prove that a failed call writes nothing.
  const JPoint3d keep(-7, -7, -7);
  // In the sixty-degree row the second tangent point lies √3 along the direction (1/2, √3/2),
  // which gives (√3/2, 1.5). In the row away from the origin all results take z = 3 from the
  // corner, although one arm ends at z = 8.
  const FilletRow rows[] = {
      {"right angle, radius 1", {0, 10}, {0, 0}, {10, 0}, 1, 1, {1, 1}, {0, 1}, {1, 0}},
      {"right angle turned the other way", {10, 0}, {0, 0}, {0, 10}, 1, 1, {1, 1}, {1, 0}, {0, 1}},
      {"sixty degrees, radius 1", {10, 0}, {0, 0}, {5, 5 * kR3}, 1, 1, {kR3, 1}, {kR3, 0}, {kR3 / 2, 1.5}},
      {"corner away from the origin keeps its z", {5, 14, 3}, {5, 4, 3}, {15, 4, 8}, 2, 1, {7, 6, 3}, {5, 6, 3}, {7, 4, 3}},
      {"three points on a line", {0, 0}, {5, 0}, {10, 0}, 1, 0, keep, keep, keep},
      {"an arm folded back on the other", {10, 0}, {0, 0}, {5, 0}, 1, 0, keep, keep, keep},
      {"an arm of no length", {0, 0}, {0, 0}, {5, 0}, 1, 0, keep, keep, keep},
      {"radius 0", {0, 10}, {0, 0}, {10, 0}, 0, 0, keep, keep, keep},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    JPoint3d c = keep, a = keep, b = keep;
    EXPECT_EQ(CGeometry3D::CalcInCircle(r.p1, r.p2, r.p3, r.radius, c, a, b), r.result);
    EXPECT_TRUE(c.isEqualTo(r.centre, 1e-9)) << c.GetDataToString();
    EXPECT_TRUE(a.isEqualTo(r.t1, 1e-9)) << a.GetDataToString();
    EXPECT_TRUE(b.isEqualTo(r.t2, 1e-9)) << b.GetDataToString();
    // Checks the geometry independently of the hand-written coordinates.
    if (r.result == 1) {
      // both tangent points lie on the circle, and the radius meets each arm square
      EXPECT_NEAR(CGeometry3D::GetLength(c, a, 0), r.radius, 1e-9);
      EXPECT_NEAR(CGeometry3D::GetLength(c, b, 0), r.radius, 1e-9);
      // A dot product of 0 means that the radius to the first tangent point stands square on the
      // first arm.
      EXPECT_NEAR((a.x - c.x) * (r.p1.x - r.p2.x) + (a.y - c.y) * (r.p1.y - r.p2.y), 0, 1e-9);
    }
  }
}

TEST(SegmentArcCrossing, HandCheckedRows) {
  // the quarter arc of radius 1 about the origin, from 0 to pi/2
  const JPoint3d centre(0, 0, 0), keep(-7, -7, -7);
  // The x at which the unit circle has y = 0.5, from 1 - 0.25 = 0.75.
  const double h = std::sqrt(0.75);
  // The segment at y = 0.5 meets the circle first at 150 degrees, off the arc, and then at 30
  // degrees, on it, so both crossings have to be tried. In the z row the hit is halfway along, so
  // z is half of 4.
  const CrossRow rows[] = {
      {"segment missing the arc", {2, 2}, {3, 3}, 0, keep},
      {"crossing the circle off the arc", {0, 0}, {0, -2}, 0, keep},
      {"touching at the end angle", {-1, 1}, {1, 1}, 1, {0, 1}},
      {"crossing at the start angle", {0, 0}, {2, 0}, 1, {1, 0}},
      {"first circle crossing is off the arc, the second is on it", {-2, 0.5}, {2, 0.5}, 1, {h, 0.5}},
      {"segment ending on the arc", {0.5, 0.5}, {std::sqrt(0.5), std::sqrt(0.5)}, 1, {std::sqrt(0.5), std::sqrt(0.5)}},
      {"z taken along the segment", {0, 0, 0}, {2, 0, 4}, 1, {1, 0, 2}},
      {"segment of no length", {1, 0}, {1, 0}, 0, keep},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    JPoint3d out = keep;
    EXPECT_EQ(CGeometry3D::IsLineArcIntersect(out, r.p1, r.p2, centre, 1, 0, kPi / 2), r.result);
    EXPECT_TRUE(out.isEqualTo(r.out, 1e-9)) << out.GetDataToString();
    // the older form agrees on whether there is a crossing
    EXPECT_EQ(CGeometry3D::IsLineArcIntersect(r.p1, r.p2, centre, 1, 0, kPi / 2), r.result);
  }
}

TEST(SegmentArcCrossing, ArcThroughAngleZero) {
  // from 3pi/2 round through 0 to pi/2: the right half of the circle
  JPoint3d out;
  // The start angle is greater than the end angle, so the sweep passes through 0. (2, 0) lies on
  // it, while (-2, 0) at angle pi does not.
  EXPECT_EQ(CGeometry3D::IsLineArcIntersect(out, JPoint3d(0, 0), JPoint3d(3, 0), JPoint3d(0, 0), 2,
                                            3 * kPi / 2, kPi / 2),
            1);
  EXPECT_TRUE(out.isEqualTo(JPoint3d(2, 0), 1e-9));
  EXPECT_EQ(CGeometry3D::IsLineArcIntersect(out, JPoint3d(0, 0), JPoint3d(-3, 0), JPoint3d(0, 0), 2,
                                            3 * kPi / 2, kPi / 2),
            0);
}
