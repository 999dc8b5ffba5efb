// CAcGeo3D: point and vector texts, point lists, conversions between
// AutoCAD's and Glimmerdock's types, and the small point operations.
#include <gtest/gtest.h>

#include <cmath>

#include "AcGeo3D.h"
#include "test_support.h"

namespace {
// Compares within an absolute tolerance of 1e-9, so that moves computed through cosines and sines
// can still be checked against whole numbers.
void expectPt2(const AcGePoint2d& p, double x, double y) {
  EXPECT_NEAR(x, p.x, 1e-9);
  EXPECT_NEAR(y, p.y, 1e-9);
}
}  // namespace

// Each row goes through the point writer and the vector writer, which must agree. Coordinates are
// rounded to six decimals and trailing zeros dropped: 12.3456789 gives 12.345679, 3.0000004 gives
// 3. A tiny negative value keeps its sign after rounding, so -1e-7 becomes -0.
TEST(GeoText, PointTextTrimsEveryCoordinate) {
  struct Row {
    AcGePoint3d p;
    const wchar_t* text;
  } rows[] = {
      {{0, 0, 0}, L"0,0,0"},
      {{1.5, 2, -0.25}, L"1.5,2,-0.25"},
      {{10, -3.25, 1e-7}, L"10,-3.25,0"},
      {{-1e-7, 0, 0}, L"-0,0,0"},
      {{12.3456789, 0, 0}, L"12.345679,0,0"},
      {{1000000, -250, 3.0000004}, L"1000000,-250,3"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CString(r.text), CAcGeo3D::SetAcGePoint3D(r.p));
    EXPECT_EQ(CString(r.text), CAcGeo3D::SetAcGeVector3D(AcGeVector3d(r.p.x, r.p.y, r.p.z)));
  }
}

// Coordinates that are left out or do not parse read as 0 and a fourth one is ignored. Within a
// coordinate, blanks and trailing letters are passed over: " 3.5e1, -2x ,7" reads as 35, -2, 7. An
// empty field still holds its place, so ",5" sets y and not x.
TEST(GeoText, ReadingIsLenient) {
  struct Row {
    const wchar_t* text;
    double x, y, z;
  } rows[] = {
      {L"1,2", 1, 2, 0},           {L"1,2,3,4", 1, 2, 3},        {L"abc", 0, 0, 0},
      {L"", 0, 0, 0},              {L" 3.5e1, -2x ,7", 35, -2, 7}, {L",5", 0, 5, 0},
      {L"1.5,2,-0.25", 1.5, 2, -0.25},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(CStringA(r.text).GetString());
    expectPt(CAcGeo3D::GetAcGePoint3D(r.text), r.x, r.y, r.z);
    AcGeVector3d v = CAcGeo3D::GetAcGeVector3D(r.text);
    EXPECT_DOUBLE_EQ(r.x, v.x);
    EXPECT_DOUBLE_EQ(r.y, v.y);
    EXPECT_DOUBLE_EQ(r.z, v.z);
  }
}

TEST(GeoText, PointListsJoinWithColons) {
  AcGePoint3dArray pts;
  EXPECT_EQ(CString(L""), CAcGeo3D::SetAcGePoint3D(pts));
  pts.append(AcGePoint3d(1, 2, 3));
  pts.append(AcGePoint3d(4.5, 5, -6));
  EXPECT_EQ(CString(L"1,2,3:4.5,5,-6"), CAcGeo3D::SetAcGePoint3D(pts));

  // Every colon separates two points, so n colons give n + 1 points, even where a point is empty;
  // only the empty text gives none.
  struct Row {
    const wchar_t* text;
    int count;
  } rows[] = {{L"1,2,3:4,5,6", 2}, {L"1,2,3:", 2}, {L"", 0}, {L":", 2}, {L"7", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(CStringA(r.text).GetString());
    AcGePoint3dArray got;
    got.append(AcGePoint3d(9, 9, 9));  // emptied first
    EXPECT_EQ(1, CAcGeo3D::GetAcGePoint3D(r.text, got));
    ASSERT_EQ(r.count, got.length());
  }
  AcGePoint3dArray got;
  // The text after the last colon is empty, and an empty point reads as the origin.
  CAcGeo3D::GetAcGePoint3D(L"1,2,3:", got);
  expectPt(got[0], 1, 2, 3);
  expectPt(got[1], 0, 0, 0);
  // a written list reads back
  CAcGeo3D::GetAcGePoint3D(CAcGeo3D::SetAcGePoint3D(pts), got);
  ASSERT_EQ(2, got.length());
  expectPt(got[1], 4.5, 5, -6);
}

TEST(GeoConvert, PointsAndArraysBothWays) {
  JPoint3d j = CAcGeo3D::PointAcGe2J(AcGePoint3d(1, -2, 3.5));
  EXPECT_EQ(JPoint3d(1, -2, 3.5), j);
  expectPt(CAcGeo3D::PointJ2AcGe(JPoint3d(-4, 5, 6)), -4, 5, 6);
  AcGeVector3d v = CAcGeo3D::PointJ2AcGeVector3d(JPoint3d(0, 0, 1));
  EXPECT_EQ(AcGeVector3d(0, 0, 1), v);

  AcGePoint3dArray a;
  // The three coordinates grow at different rates, so swapped axes or a wrong order would show:
  // index 3 must be (3, 7.5, -3).
  for (int i = 0; i < 4; i++) a.append(AcGePoint3d(i, i * 2.5, -i));
  JPoint3dArray ja = CAcGeo3D::PointAcGe2J(a);
  ASSERT_EQ(4, ja.GetSize());
  EXPECT_EQ(JPoint3d(3, 7.5, -3), ja[3]);
  AcGePoint3dArray back = CAcGeo3D::PointJ2AcGe(ja);
  ASSERT_EQ(4, back.length());
  // Tolerance 0: the round trip copies coordinates and may not round them.
  for (int i = 0; i < 4; i++) expectPt(back[i], a[i].x, a[i].y, a[i].z, 0);
  AcGePoint3dArray none;
  EXPECT_EQ(0, CAcGeo3D::PointAcGe2J(none).GetSize());
}

TEST(GeoConvert, AutoCadTypes) {
  expectPt(CAcGeo3D::Point2dTo3d(AcGePoint2d(3, 4)), 3, 4, 0);
  expectPt2(CAcGeo3D::Point3dTo2d(AcGePoint3d(3, 4, 5)), 3, 4);
  // Starts at zero so that the values checked below can only come from ptAcge2Ads, which fills the
  // array through its first argument.
  ads_point ads = {0, 0, 0};
  CAcGeo3D::ptAcge2Ads(ads, AcGePoint3d(7, 8, 9));
  EXPECT_EQ(7, ads[0]);
  EXPECT_EQ(8, ads[1]);
  EXPECT_EQ(9, ads[2]);
  expectPt(CAcGeo3D::ptAds2Acge3d(ads), 7, 8, 9);
}

// The expected part points follow (m * p1 + n * p2) / (m + n). With p1 at the origin and p2.x = 3,
// weights 2:1 give x = 3 / 3 = 1, and 3:-1 give -3 / 2 = -1.5.
TEST(GeoPoints, MidAndPartPoints) {
  AcGePoint3d p1(0, 0, 0), p2(3, 6, 9);
  expectPt(CAcGeo3D::GetLineMidPoint(p1, p2), 1.5, 3, 4.5);
  expectPt2(CAcGeo3D::GetLineMidPoint(AcGePoint2d(0, 0), AcGePoint2d(3, 6)), 1.5, 3);
  struct Row {
    int m, n;
    double x, y, z;
  } rows[] = {
      {1, 0, 0, 0, 0},  {0, 1, 3, 6, 9},   {2, 1, 1, 2, 3},    {1, 2, 2, 4, 6},
      {3, -1, -1.5, -3, -4.5},  // outer division beyond p1
      {0, 0, 1.5, 3, 4.5},      // no weights: the midpoint
      {1, -1, 1.5, 3, 4.5},     // weights that cancel: the midpoint
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.m << ":" << r.n);
    AcGePoint3d p = CAcGeo3D::GetLinePartPoint(p1, p2, r.m, r.n);
    // Weights that add up to 0 would divide by zero, so the result is first required to be finite;
    // the midpoint is the agreed answer there.
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    expectPt(p, r.x, r.y, r.z);
    expectPt2(CAcGeo3D::GetLinePartPoint(AcGePoint2d(0, 0), AcGePoint2d(3, 6), r.m, r.n), r.x, r.y);
  }
}

TEST(GeoPoints, MovesKeepZ) {
  AcGePoint3d p(1, 1, 5);
  // The point moves by the difference of the two given points in x and y only: (1 + 2, 1 - 3) =
  // (3, -2). The 100 in the target's z must have no effect.
  CAcGeo3D::MovePtTo(p, AcGePoint3d(0, 0, 0), AcGePoint3d(2, -3, 100));
  expectPt(p, 3, -2, 5);
  // This overload takes a distance and an angle in radians: 2 units at 90 degrees lift y from -2
  // to 0.
  CAcGeo3D::MovePtTo(p, 2, kPi / 2);
  expectPt(p, 3, 0, 5);
  CAcGeo3D::MovePtTo(p, 1, kPi);
  expectPt(p, 2, 0, 5);
  AcGePoint2d q(1, 1);
  CAcGeo3D::MovePtTo(q, AcGePoint2d(1, 1), AcGePoint2d(4, 5));
  expectPt2(q, 4, 5);
  // A distance of sqrt(2) at 225 degrees takes 1 off both coordinates, so (4, 5) becomes (3, 4).
  CAcGeo3D::MovePtTo(q, std::sqrt(2.0), 5 * kPi / 4);
  expectPt2(q, 3, 4);
}

TEST(GeoPoints, SwapBoundsAndCompare) {
  AcGePoint3d a(1, 2, 3), b(4, 5, 6);
  CAcGeo3D::SwapPoint(a, b);
  expectPt(a, 4, 5, 6);
  expectPt(b, 1, 2, 3);
  AcGePoint2d c(1, 2), d(3, 4);
  CAcGeo3D::SwapPoint(c, d);
  expectPt2(c, 3, 4);
  expectPt2(d, 1, 2);

  // lower corner second, upper third; z stays the first point's
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(0, 5, 7));
  pts.append(AcGePoint3d(3, 1, 9));
  // Both start at -1 to show that old contents are overwritten, not merged: merging would leave -1
  // as the lower x instead of 0.
  AcGePoint3d lo(-1, -1, -1), hi(-1, -1, -1);
  CAcGeo3D::GetPtMaxAndMin(pts, lo, hi);
  expectPt(lo, 0, 1, 7);
  expectPt(hi, 3, 5, 7);
  pts.append(AcGePoint3d(-2, 8, -50));
  CAcGeo3D::GetPtMaxAndMin(pts, lo, hi);
  expectPt(lo, -2, 1, 7);
  expectPt(hi, 3, 8, 7);
  AcGePoint3dArray none;
  // An empty list has no bounds, so the corners of the previous call stay.
  CAcGeo3D::GetPtMaxAndMin(none, lo, hi);
  expectPt(lo, -2, 1, 7);

  // The tolerance applies to each coordinate and includes its limit. In the last row all three
  // differ by exactly 0.25 and count as the same, though the distance between the points is about
  // 0.43.
  struct Row {
    AcGePoint3d q;
    double tol;
    int same;
  } rows[] = {
      {{1, 2, 3}, 0, 1}, {{1.25, 2, 3}, 0.25, 1}, {{1.25, 2, 3}, 0.125, 0},
      {{1, 2, 3.5}, 0.25, 0}, {{0.75, 2.25, 2.75}, 0.25, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(r.same, CAcGeo3D::ComparePoint(AcGePoint3d(1, 2, 3), r.q, r.tol));
}

// The first of equal points stays and the order is kept, so A, B, A, C, B becomes A, B, C even
// though the repeats are not neighbours.
TEST(GeoPoints, RepeatedPointsGoWhereverTheyStand) {
  AcGePoint3d A(0, 0, 0), B(1, 0, 0), C(0, 1, 0);
  AcGePoint3dArray pts;
  for (const AcGePoint3d& p : {A, B, A, C, B}) pts.append(p);
  CAcGeo3D::RemoveArraySamePoint(pts);
  ASSERT_EQ(3, pts.length());
  expectPt(pts[0], 0, 0, 0);
  expectPt(pts[1], 1, 0, 0);
  expectPt(pts[2], 0, 1, 0);
  // equality is AutoCAD's global tolerance: far below it drops, above it stays
  AcGePoint3dArray near;
  near.append(A);
  near.append(AcGePoint3d(1e-12, 0, 0));
  near.append(AcGePoint3d(1e-6, 0, 0));
  CAcGeo3D::RemoveArraySamePoint(near);
  EXPECT_EQ(2, near.length());
}

TEST(GeoPassThrough, CornerCircleAndArcCrossingReachGlimmerdock) {
  // the right-angle corner with radius 1
  AcGePoint3d o1(-7, -7, -7), o2 = o1, o3 = o1;
  EXPECT_EQ(1, CAcGeo3D::CalcInCircle(AcGePoint3d(0, 10, 0), AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 1, o1,
                                      o2, o3));
  // The circle touches both legs of the corner: its centre is one radius from each, at (1, 1), and
  // the touching points (0, 1) and (1, 0) follow in the order of the legs.
  expectPt(o1, 1, 1, 0);
  expectPt(o2, 0, 1, 0);
  expectPt(o3, 1, 0, 0);
  // collinear: nothing to fit, the outputs stay
  o1 = o2 = o3 = AcGePoint3d(-7, -7, -7);
  EXPECT_EQ(0, CAcGeo3D::CalcInCircle(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0), AcGePoint3d(9, 0, 0), 1, o1,
                                      o2, o3));
  expectPt(o1, -7, -7, -7);
  expectPt(o3, -7, -7, -7);

  struct Row {
    AcGePoint3d p1, p2;
  } rows[] = {{{-1, 1, 0}, {1, 1, 0}}, {{2, 2, 0}, {3, 3, 0}}, {{-2, 0.5, 0}, {2, 0.5, 0}}, {{0, 0, 0}, {2, 0, 4}}};
  for (const Row& r : rows) {
    // the same arguments, in the order the CAD layer takes them, give Glimmerdock's own answer
    AcGePoint3d out(-7, -7, -7);
    // Both outputs start alike, so the comparison also holds where there is no crossing and
    // nothing is written.
    JPoint3d jout(-7, -7, -7);
    int want = CGeometry3D::IsLineArcIntersect(jout, CAcGeo3D::PointAcGe2J(r.p1), CAcGeo3D::PointAcGe2J(r.p2),
                                               JPoint3d(0, 0, 0), 1, 0, kPi / 2);
    EXPECT_EQ(want, CAcGeo3D::IsLineArcIntersect(out, r.p1, r.p2, AcGePoint3d(0, 0, 0), 1, 0, kPi / 2));
    expectPt(out, jout.x, jout.y, jout.z, 0);
  }
  AcGePoint3d out;
  // The loop only compares two calls with each other; this pins a known answer. The line y = 1
  // touches the unit arc at its end angle, at (0, 1).
  EXPECT_EQ(1, CAcGeo3D::IsLineArcIntersect(out, AcGePoint3d(-1, 1, 0), AcGePoint3d(1, 1, 0), AcGePoint3d(0, 0, 0),
                                            1, 0, kPi / 2));
  expectPt(out, 0, 1, 0);
}
