// What the AutoCAD helpers rely on of Glimmerdock's types, seen through
// CAcGeo3D's conversions: rectangles from extents, point arrays and their
// bounds, matrices in AutoCAD's entry order, style lookups by symbol and the
// dimension-style name.
#include <gtest/gtest.h>

#include <cmath>

#include "AcGeo3D.h"
#include "Glimmerdock.h"
#include "test_support.h"

namespace {
}

TEST(GlimmerBoundary, ExtentsAndRectangles) {
  // built as min x, max y, max x, min y; z dropped
  JRect r = CAcGeo3D::Ac2J(AcDbExtents(AcGePoint3d(1, 2, 3), AcGePoint3d(4, 6, 8)));
  EXPECT_EQ(1, r.left);
  EXPECT_EQ(6, r.top);
  EXPECT_EQ(4, r.right);
  EXPECT_EQ(2, r.bottom);
  EXPECT_EQ(JPoint3d(1, 2, 0), r.minPoint());
  EXPECT_EQ(JPoint3d(4, 6, 0), r.maxPoint());
  AcDbExtents back = CAcGeo3D::J2Ac(r);
  expectPt(back.minPoint(), 1, 2, 0, 0);
  expectPt(back.maxPoint(), 4, 6, 0, 0);
  EXPECT_TRUE(back.isValid());

  // the text form reads back to the same rectangle
  JRect read;
  ASSERT_TRUE(read.SetDataByString(r.GetDataToString()));
  EXPECT_EQ(r, read);

  // overlap, touching edges included, as the helpers test extents
  struct Row {
    AcGePoint3d lo, hi;
    int overlap;
  } rows[] = {{{3, 5, 0}, {9, 9, 0}, 1}, {{4, 6, 0}, {5, 7, 0}, 1}, {{4.5, 0, 0}, {5, 9, 0}, 0}, {{-5, -5, 0}, {0, 0, 0}, 0}};
  for (const Row& row : rows)
    EXPECT_EQ(row.overlap, r.IsIntersect(CAcGeo3D::Ac2J(AcDbExtents(row.lo, row.hi))) ? 1 : 0);

  // a cleared rectangle becomes extents that are not valid
  EXPECT_FALSE(CAcGeo3D::J2Ac(JRect()).isValid());
}

TEST(GlimmerBoundary, PointArraysAndTheirBounds) {
  AcGePoint3dArray pts;
  for (const AcGePoint3d& p : {AcGePoint3d(2, -1, 0), AcGePoint3d(-3, 4, 5), AcGePoint3d(7, 0.5, -2)}) pts.append(p);
  JPoint3dArray j = CAcGeo3D::PointAcGe2J(pts);
  AcDbExtents ext;
  ext.addPoints(pts);
  JRect want = CAcGeo3D::Ac2J(ext);
  JRect got = j.GetRect();
  EXPECT_DOUBLE_EQ(want.left, got.left);
  EXPECT_DOUBLE_EQ(want.top, got.top);
  EXPECT_DOUBLE_EQ(want.right, got.right);
  EXPECT_DOUBLE_EQ(want.bottom, got.bottom);
  AcGePoint3d lo, hi;
  CAcGeo3D::GetPtMaxAndMin(pts, lo, hi);
  EXPECT_EQ(JPoint3d(lo.x, lo.y, 0), got.minPoint());
  EXPECT_EQ(JPoint3d(hi.x, hi.y, 0), got.maxPoint());
}

TEST(GlimmerBoundary, MatricesKeepAutoCadsEntryOrder) {
  AcGeMatrix3d m;
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++) m.entry[i][k] = i * 4 + k + 0.5;
  JMatrix j = CAcGeo3D::MatrixAcGe2J(m);
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++) EXPECT_EQ(i * 4 + k + 0.5, j.entry[i][k]) << i << "," << k;
  AcGeMatrix3d back = CAcGeo3D::MatrixJ2AcGe(j);
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++) EXPECT_EQ(m.entry[i][k], back.entry[i][k]);

  // both sides move a point alike
  AcGeMatrix3d move = AcGeMatrix3d::translation(AcGeVector3d(5, -2, 1)) *
                      AcGeMatrix3d::rotation(kPi / 3, AcGeVector3d::kZAxis, AcGePoint3d(1, 1, 0));
  AcGePoint3d p(3, 4, 2);
  JPoint3d jp = CAcGeo3D::MatrixAcGe2J(move).transformPoint(CAcGeo3D::PointAcGe2J(p));
  p.transformBy(move);
  EXPECT_TRUE(jp.isEqualTo(CAcGeo3D::PointAcGe2J(p), 1e-12));
  JMatrix mirror;
  mirror.Mirroring(JPoint3d(0, 0), JPoint3d(1, 1));
  AcGePoint3d q(2, 0, 0);
  q.transformBy(CAcGeo3D::MatrixJ2AcGe(mirror));
  expectPt(q, 0, 2, 0, 1e-12);
}

TEST(GlimmerBoundary, StylesBySymbol) {
  JFontArray fonts;
  fonts.Add(JFont(L"标注", L"Standard", L"txt.shx", 3.5, 0.7));
  JLayerArray layers;
  layers.Add(JLayer(L"轮廓", L"WALL", 1));
  JDimScaleArray scales;
  scales.Add(JDimScale(L"1:100", L"ZK_1_100", 100, 1, 1));
  EXPECT_EQ(0, fonts.FindStyleBySymbol(L"标注"));
  EXPECT_EQ(0, layers.FindStyleBySymbol(L"轮廓"));
  EXPECT_EQ(0, scales.FindStyleBySymbol(L"1:100"));
  EXPECT_EQ(-1, fonts.FindStyleBySymbol(L"unknown"));
  EXPECT_EQ(-1, layers.FindStyleBySymbol(L"unknown"));
  EXPECT_EQ(-1, scales.FindStyleBySymbol(L"unknown"));
  EXPECT_EQ(CString(L"ZK_1_100"), scales.GetStyleBySymbol(L"1:100").m_sDimStyle);
  EXPECT_EQ(CString(L"WALL"), layers.GetStyleBySymbol(L"轮廓").m_sName);

  // one style name per scale factors, the same each time
  JDimStyle style;
  style.m_sName = L"ZK";
  EXPECT_EQ(style.GetDimStyleName(100, 1, 1), style.GetDimStyleName(100, 1, 1));
  EXPECT_NE(style.GetDimStyleName(100, 1, 1), style.GetDimStyleName(50, 1, 1));
  JDimStyle copy(style);
  EXPECT_EQ(style, copy);
}

TEST(GlimmerBoundary, LengthAndAngleAgreeWithGlimmerdock) {
  AcGePoint3d a(1, 2, 3), b(4, 6, 15);
  EXPECT_DOUBLE_EQ(CGeometry3D::GetLength(CAcGeo3D::PointAcGe2J(a), CAcGeo3D::PointAcGe2J(b), 1),
                   CAcGeo3D::GetLength(a, b, 1));
  for (double angle : {-kPi / 2, 7 * kPi, 0.0, 2 * kPi - 1e-12}) {
    double f = CGeometry3D::FixAngle(angle);
    EXPECT_GE(f, 0);
    EXPECT_LT(f, 2 * kPi);
  }
}
