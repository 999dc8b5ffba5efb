// CPoint, CSize and CRect.
#include <afx.h>
#include <gtest/gtest.h>

namespace {
// Checks the rectangle, point and size classes on small values whose results can be worked out by
// hand. The rectangle operations are computed first from shared inputs, then compared edge by edge
// with a table, so those checks do not depend on the rectangle's own equality operator.
bool Same(const RECT& r, int l, int t, int rr, int b) {
  return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}
}  // namespace

TEST(CRect, MeasuresAndTests) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_TRUE(r.Size() == CSize(100, 50));
  EXPECT_TRUE(r.TopLeft() == CPoint(10, 20));
  EXPECT_TRUE(r.BottomRight() == CPoint(110, 70));
  EXPECT_TRUE(r.CenterPoint() == CPoint(60, 45));
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 30)));  // right edge is outside
  EXPECT_FALSE(r.PtInRect(CPoint(50, 70)));
  EXPECT_FALSE(r.IsRectEmpty());
  // Empty means no positive width or height, as with width 0 here or -4 below; null needs all four
  // edges to be 0.
  EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
  EXPECT_TRUE(CRect(9, 0, 5, 9).IsRectEmpty());
  EXPECT_FALSE(CRect(5, 5, 5, 9).IsRectNull());
  EXPECT_TRUE(CRect().IsRectNull());
  LPCRECT p = r;
  EXPECT_EQ(p->left, 10);
  // TopLeft() gives a reference into the rectangle, so this assignment moves its left edge.
  r.TopLeft().x = 0;
  EXPECT_EQ(r.left, 0);
}

TEST(CRect, Operations) {
  struct Case { const char* name; CRect got; int l, t, r, b; };
  CRect a(0, 0, 10, 10), b(5, 5, 20, 20), c(30, 30, 40, 40);
  CRect inflated(a); inflated.InflateRect(2, 3);
  // Each side has its own amount, in the order left, top, right, bottom: 0+1, 0+2, 10-3, 10-4.
  CRect deflated(a); deflated.DeflateRect(1, 2, 3, 4);
  CRect offset(a); offset.OffsetRect(5, -5);
  CRect norm(10, 10, 0, 0); norm.NormalizeRect();
  CRect inter; BOOL hit = inter.IntersectRect(&a, &b);
  CRect none; BOOL miss = none.IntersectRect(&a, &c);
  CRect uni; uni.UnionRect(&a, &c);
  // A rectangle of zero width adds nothing to the union, so the result stays at a.
  CRect withEmpty; withEmpty.UnionRect(&a, CRect(50, 50, 50, 60));
  CRect plus(a); plus += CPoint(1, 2);
  CRect minus(a); minus -= CSize(1, 2);
  CRect andOp = a & b;
  CRect orOp = a | b;
  CRect moved(a); moved.MoveToXY(100, 200);
  // The removed part spans the full width, so what remains is still one rectangle, the upper half.
  CRect sub; sub.SubtractRect(&a, CRect(0, 5, 10, 10));
  const Case cases[] = {
      {"inflate", inflated, -2, -3, 12, 13},
      {"deflate", deflated, 1, 2, 7, 6},
      {"offset", offset, 5, -5, 15, 5},
      {"normalize", norm, 0, 0, 10, 10},
      {"intersect", inter, 5, 5, 10, 10},
      {"no intersection", none, 0, 0, 0, 0},
      {"union", uni, 0, 0, 40, 40},
      {"union with empty", withEmpty, 0, 0, 10, 10},
      {"+= point", plus, 1, 2, 11, 12},
      {"-= size", minus, -1, -2, 9, 8},
      {"&", andOp, 5, 5, 10, 10},
      {"|", orOp, 0, 0, 20, 20},
      {"move", moved, 100, 200, 110, 210},
      {"subtract", sub, 0, 0, 10, 5},
  };
  for (const Case& k : cases) EXPECT_TRUE(Same(k.got, k.l, k.t, k.r, k.b)) << k.name;
  EXPECT_TRUE(hit);
  EXPECT_FALSE(miss);
  EXPECT_TRUE(a.EqualRect(CRect(0, 0, 10, 10)));
  EXPECT_TRUE(a == CRect(0, 0, 10, 10));
  EXPECT_TRUE(a != b);
  CRect s;
  s.SetRect(1, 2, 3, 4);
  EXPECT_TRUE(Same(s, 1, 2, 3, 4));
  s.SetRectEmpty();
  EXPECT_TRUE(s.IsRectNull());
}

TEST(CPointSize, Arithmetic) {
  CPoint p(3, 4);
  p += CSize(1, 1);
  EXPECT_TRUE(p == CPoint(4, 5));
  // Subtracting two points yields a size: 10-4 and 10-5.
  CSize d = CPoint(10, 10) - p;
  EXPECT_TRUE(d == CSize(6, 5));
  EXPECT_TRUE(p + d == CPoint(10, 10));
  EXPECT_TRUE(-p == CPoint(-4, -5));
  p.Offset(1, -1);
  EXPECT_TRUE(p == CPoint(5, 4));
  CSize s(2, 3);
  s += CSize(1, 1);
  EXPECT_TRUE(s == CSize(3, 4));
  // Each half of the packed value is 16 bits and must be read as signed, or -2 would come back as
  // 65534.
  EXPECT_TRUE(CPoint(MAKELPARAM(-2, 7)) == CPoint(-2, 7));
}
