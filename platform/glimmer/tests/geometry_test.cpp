/*
 * Checks points, matrices, rectangles and the plane geometry functions against results worked out
 * by hand. Points and rectangles are also turned into text and read back. The matrix tests fix the
 * order in which products apply, and the CGeometry3D tests fix the meaning of the result codes and
 * of the angles, which run counter-clockwise in radians.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "test_util.h"

TEST(JPoint3d, TextForm) {
  // Each coordinate as "%f" writes it, trailing zeros and point removed: the
  // digits every module of the suite writes for a point.
  struct Case {
    JPoint3d p;
    const wchar_t* text;
  } cases[] = {
      {JPoint3d(1, 2, 0), L"1,2,0"},
      {JPoint3d(0.1234567, 1e-7, 1e21), L"0.123457,0,1000000000000000000000"},
      {JPoint3d(-0.0000001, 0.0000004, 0.0000006), L"-0,0,0.000001"},
      {JPoint3d(-0.0, 0.5, 3), L"-0,0.5,3"},
      {JPoint3d(100, -2.5, 1234567.125), L"100,-2.5,1234567.125"},
      {JPoint3d(1e-300, -1e6, 0.1), L"0,-1000000,0.1"},
      {JPoint3d(INFINITY, NAN, -INFINITY), L"0,0,0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.p.GetDataToString(), CString(c.text)) << c.p.x;
  // Six decimals read back exactly.
  JPoint3d p(0.1, -2.5, 1234567.125);
  JPoint3d q;
  // These coordinates need no more than six decimals, so the text form loses nothing and exact
  // equality is fair.
  ASSERT_EQ(q.SetDataByString(p.GetDataToString()), 1);
  EXPECT_EQ(p, q);
  // lenient reading as _wtof would; two numbers leave z 0
  EXPECT_EQ(q.SetDataByString(L"3,4"), 1);
  ExpectPt(q, 3, 4, 0);
  EXPECT_EQ(q.SetDataByString(L"abc"), 0);
  ExpectPt(q, 0, 0, 0);
  // ParseStrict refuses a field that is not a number, yet accepts blanks around the numbers.
  EXPECT_EQ(q.ParseStrict(L"1,x,2"), 0);
  EXPECT_EQ(q.ParseStrict(L" 1 , 2 , 3 "), 1);
  ExpectPt(q, 1, 2, 3);
}

TEST(JMatrix, TransformsAndComposition) {
  JMatrix t, r, s, m;
  // Moves by the difference of the two points, (3, 4), and leaves z alone.
  t.Translation(JPoint3d(1, 1), JPoint3d(4, 5));
  ExpectPt(t.transformPoint(JPoint3d(0, 0, 2)), 3, 4, 2);
  r.Rotating(JPoint3d(1, 1), kPi / 2);
  ExpectPt(r.transformPoint(JPoint3d(2, 1)), 1, 2);
  // Scales about (1, 1): the point is 1 away on both axes, so it ends 2 and 3 away, at (3, 4).
  s.Scaling(JPoint3d(1, 1, 0), JPoint3d(2, 3, 1));
  ExpectPt(s.transformPoint(JPoint3d(2, 2)), 3, 4);
  m.Mirroring(JPoint3d(0, 0), JPoint3d(1, 1));  // the line y = x
  ExpectPt(m.transformPoint(JPoint3d(3, 1)), 1, 3);
  // A negative determinant is the sign of a mirroring.
  EXPECT_LT(m.det(), 0);
  // AutoCAD's order: translation in column 3, A * B applies B first
  EXPECT_DOUBLE_EQ(t.entry[0][3], 3);
  EXPECT_DOUBLE_EQ(t.entry[1][3], 4);
  JMatrix both = t * r;
  // The rotation takes (2, 1) to (1, 2) and the move then takes it to (4, 6). The other order
  // would give (-3, 5).
  ExpectPt(both.transformPoint(JPoint3d(2, 1)), 4, 6);
  EXPECT_TRUE(JMatrix().isIdentity());
}

TEST(JRect, OperationsAndTextForm) {
  JRect r;
  EXPECT_FALSE(r.isValid());
  EXPECT_EQ(r.Width(), 0);
  // One point makes the rectangle valid but leaves it without extent, so isValidRect still says
  // no.
  r.add(JPoint3d(1, 2));
  EXPECT_TRUE(r.isValid());
  EXPECT_FALSE(r.isValidRect());
  r.add(JPoint3d(-1, 5));
  EXPECT_DOUBLE_EQ(r.left, -1);
  // Top holds the greater y, unlike in a Windows RECT.
  EXPECT_DOUBLE_EQ(r.top, 5);
  EXPECT_DOUBLE_EQ(r.right, 1);
  EXPECT_DOUBLE_EQ(r.bottom, 2);
  EXPECT_DOUBLE_EQ(r.Width(), 2);
  EXPECT_DOUBLE_EQ(r.Height(), 3);
  ExpectPt(r.minPoint(), -1, 2);
  ExpectPt(r.maxPoint(), 1, 5);
  EXPECT_TRUE(r.IsIntersect(JRect(1, 10, 3, 5)));  // edges touch
  EXPECT_FALSE(r.IsIntersect(JRect(1.5, 10, 3, 5)));
  EXPECT_FALSE(r.IsIntersect(JRect()));
  JRect back;
  ASSERT_EQ(back.SetDataByString(r.GetDataToString()), 1);
  EXPECT_EQ(back, r);
  EXPECT_EQ(r.GetDataToString(), CString(L"-1,5,1,2"));
  // Too few numbers are refused, while an empty string is accepted and gives the invalid
  // rectangle.
  EXPECT_EQ(back.SetDataByString(L"1,2,3"), 0);
  ASSERT_EQ(back.SetDataByString(L""), 1);
  EXPECT_FALSE(back.isValid());
  JMatrix rot;
  rot.Rotating(JPoint3d(0, 0), kPi / 2);
  // The result is the upright box around the turned corners: (2, 1) goes to (-1, 2), which gives
  // left -1 and top 2.
  JRect t = JRect(0, 1, 2, 0).transformBy(rot);
  EXPECT_NEAR(t.left, -1, 1e-12);
  EXPECT_NEAR(t.right, 0, 1e-12);
  EXPECT_NEAR(t.top, 2, 1e-12);
  EXPECT_NEAR(t.bottom, 0, 1e-12);
  // Decimals are cut towards zero, so -2.9 becomes -2 and not -3.
  RECT rc = JRect(1.9, 5.7, -2.9, 0.2).GetCRect();
  EXPECT_EQ(rc.left, 1);
  EXPECT_EQ(rc.top, 5);
  EXPECT_EQ(rc.right, -2);
  JRect a(0, 1, 1, 0);
  // Grows the rectangle to the box around both.
  a.add(JRect(2, 3, 4, 2));
  EXPECT_EQ(a, JRect(0, 3, 4, 0));
  a.clear();
  EXPECT_FALSE(a.isValid());
}

TEST(CGeometry3D, LinesAnglesAndMoves) {
  JPoint3d x;
  // 1 means that the crossing lies on both segments, 3 only on the first, 4 only on the second,
  // and 0 that the lines are parallel. In the second call the lines meet at (1, 0), below the
  // second segment.
  EXPECT_EQ(CGeometry3D::GetLineInterSect(JPoint3d(0, 0), JPoint3d(2, 2), JPoint3d(0, 2), JPoint3d(2, 0), x), 1);
  ExpectPt(x, 1, 1);
  EXPECT_EQ(CGeometry3D::GetLineInterSect(JPoint3d(0, 0), JPoint3d(4, 0), JPoint3d(1, 1), JPoint3d(1, 2), x), 3);
  EXPECT_EQ(CGeometry3D::GetLineInterSect(JPoint3d(0, 0), JPoint3d(1, 0), JPoint3d(3, -1), JPoint3d(3, 1), x), 4);
  EXPECT_EQ(CGeometry3D::GetLineInterSect(JPoint3d(0, 0), JPoint3d(1, 0), JPoint3d(0, 1), JPoint3d(1, 1), x), 0);
  // The last argument decides whether z counts: √(9 + 16 + 144) = 13 with it, 5 without.
  EXPECT_DOUBLE_EQ(CGeometry3D::GetLength(JPoint3d(0, 0, 0), JPoint3d(3, 4, 12), 1), 13);
  EXPECT_DOUBLE_EQ(CGeometry3D::GetLength(JPoint3d(0, 0, 0), JPoint3d(3, 4, 12), 0), 5);
  EXPECT_NEAR(CGeometry3D::FixAngle(-kPi / 2), 3 * kPi / 2, 1e-12);
  // From (1, 1) the second point lies straight down, which is 3 * pi / 2 and not -pi / 2.
  EXPECT_NEAR(CGeometry3D::GetAngle(JPoint3d(1, 1), JPoint3d(1, 0)), 3 * kPi / 2, 1e-12);
  JPoint3d p(1, 1);
  CGeometry3D::MovePtTo(p, 2, kPi);
  ExpectPt(p, -1, 1);
  JPoint3d c;
  double r;
  // This form finds the circle through three points and fails when they lie on one line.
  ASSERT_EQ(CGeometry3D::CalcInCircle(JPoint3d(1, 0), JPoint3d(0, 1), JPoint3d(-1, 0), c, r), 1);
  ExpectPt(c, 0, 0);
  EXPECT_NEAR(r, 1, 1e-12);
  EXPECT_EQ(CGeometry3D::CalcInCircle(JPoint3d(0, 0), JPoint3d(1, 1), JPoint3d(2, 2), c, r), 0);
  EXPECT_EQ(CGeometry3D::IsLineArcIntersect(JPoint3d(0, -2), JPoint3d(0, 2), JPoint3d(0, 0), 1, 0, kPi), 1);
  // The segment stops at y = -0.5, so it meets the circle only at (0, -1), which is not on the
  // upper half.
  EXPECT_EQ(CGeometry3D::IsLineArcIntersect(JPoint3d(0, -2), JPoint3d(0, -0.5), JPoint3d(0, 0), 1, 0, kPi), 0);
}
