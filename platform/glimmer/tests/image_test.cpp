/*
 * Exercises the image classes: their text lines, attributes, transforms, curve measurements,
 * handles and hit tests, and the containers that hold them. A line written by GetImageString must
 * give an equal image when CreateByFormula reads it, and the same line when written again.
 * Transforms change an image in place and are checked against coordinates worked out by hand with
 * four small matrices. Images added to a JImageArray or JDatabase belong to it, and copying the
 * container clones them. The last parts cover style lookup and the entity that a JEntityImage may
 * carry, which is cloned and freed through hooks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "test_util.h"

namespace {
JMatrix Move() { JMatrix m; return m.Translation(JPoint3d(1, 2), JPoint3d(4, 6)); }       // by (3, 4)
JMatrix Rot90() { JMatrix m; return m.Rotating(JPoint3d(1, 1), kPi / 2); }                // (x,y) -> (2-y, x)
JMatrix Scale23() { JMatrix m; return m.Scaling(JPoint3d(0, 0), JPoint3d(2, 3, 1)); }
JMatrix MirrorY() { JMatrix m; return m.Mirroring(JPoint3d(0, 0), JPoint3d(0, 1)); }       // (x,y) -> (-x,y)

// One image of every kind, with every attribute away from its default.
std::vector<std::unique_ptr<JImage>> AllKinds() {
  std::vector<std::unique_ptr<JImage>> v;
  // Returns its argument, so that an image can be filled in and handed to the vector in a single
  // expression.
  auto common = [](JImage* i) {
    i->m_sLayer = L"墙体";
    i->m_nColor = 3;
    i->m_sLineType = L"DASHED";
    i->m_dLineTypeScale = 2.5;
    i->m_sHandle = L"2F";
    // The value contains the separator "=|=" itself, so the writer has to protect it or the reader
    // would split the line in the wrong places.
    i->m_sOperation = L"MOVEENT=|=1:2=|=0,0,0=|=1,1,0";
    return i;
  };
  JLine* l = new JLine(JPoint3d(0.1, 0.2, 0.3), JPoint3d(1e10, -3, 0));
  l->m_nObjectId = 77;  // every image may carry an object id and DWG bytes
  l->m_aDwg.Add(9);
  v.emplace_back(common(l));
  JPolyLine* p = new JPolyLine;
  p->m_aPoint.Add(JPoint3d(0, 0));
  p->m_aPoint.Add(JPoint3d(2, 0));
  p->m_aPoint.Add(JPoint3d(2, 2));
  // Two bulges and single widths for three points: the arrays may be shorter than the point list
  // and must come back with the same lengths.
  p->m_aBulge.Add(0);
  p->m_aBulge.Add(0.5);
  p->m_aStartWidth.Add(0.1);
  p->m_aEndWidth.Add(0.2);
  p->m_bClosed = 1;
  p->m_bFill = 1;
  p->m_sHatch = L"ANSI31";
  p->m_dWidth = 0.25;
  v.emplace_back(common(p));
  // The text holds a separator, Chinese characters and a trailing blank, all of which must
  // survive.
  JText* t = new JText(JPoint3d(1, 2), L"a=|=b 中文 ", 1, 2, L"HZ", 3.5, 0.8);
  t->m_ptAlign = JPoint3d(5, 2);
  t->m_dRotation = 0.3;
  t->m_font.m_sFontFile = L"txt.shx";
  t->m_font.m_sBigFont = L"hzbig.shx";
  v.emplace_back(common(t));
  JArc* a = new JArc(JPoint3d(1, 1), 2, 0.1, 2.2);
  a->m_vNormal = JPoint3d(0, 0, -1);
  v.emplace_back(common(a));
  JCircle* c = new JCircle(JPoint3d(-1, 1), 0.75);
  v.emplace_back(common(c));
  JDimLinear* d = new JDimLinear(4, JPoint3d(0, 0), JPoint3d(4, 0), JPoint3d(2, 3), 0.5);
  // Sets points beyond the three that the constructor takes.
  d->m_pt[3] = JPoint3d(1, 1);
  d->m_pt[4] = JPoint3d(2, 2);
  d->m_sSymbol = L"1:100";
  d->m_sText = L"<>mm";
  d->m_dLeader = 4;
  d->m_bTwoLine = 1;
  v.emplace_back(common(d));
  JBlock* b = new JBlock(L"门", JPoint3d(5, 5), 0.7);
  b->m_ptScale = JPoint3d(2, 2, 1);
  b->m_nExplode = 1;
  b->m_nDefNo = 7;
  b->m_pt1 = JPoint3d(1, 1);
  b->m_pt2 = JPoint3d(3, 4);
  v.emplace_back(common(b));
  JBlockTable* bt = new JBlockTable;
  bt->m_nFlag = 1;
  bt->m_sFile = L"C:\\Lib\\门.dwg";
  bt->m_sSource = L"DOOR";
  bt->m_sName = L"门";
  bt->m_nDefNo = 7;
  v.emplace_back(common(bt));
  JEntityImage* e = new JEntityImage;
  // Arbitrary bytes, with a zero first, which must not end the data early.
  e->m_aDwg.Add(0);
  e->m_aDwg.Add(0xFF);
  e->m_aDwg.Add(0x7A);
  // Larger than 2147483647, so reading it as a signed 32-bit number would lose it.
  e->m_nObjectId = 4000000000u;
  e->m_sText2 = L"x";
  e->m_rect = JRect(0, 1, 1, 0);
  e->m_mTransform.Translation(JPoint3d(), JPoint3d(1, 2, 3));
  v.emplace_back(common(e));
  return v;
}
}  // namespace

TEST(ImageLine, EveryKindRoundTrips) {
  for (auto& img : AllKinds()) {
    CString line = img->GetImageString();
    std::unique_ptr<JImage> back(JImage::CreateByFormula(line));
    // ASSERT stops here on a null result, which the lines below would dereference.
    ASSERT_TRUE(back) << CStringA(line).GetString();
    EXPECT_EQ(back->IsA(), img->IsA());
    EXPECT_TRUE(back->IsEqual(*img)) << CStringA(line).GetString();
    // Comparing the lines as well catches a value that IsEqual might not look at.
    EXPECT_EQ(back->GetImageString(), line);
  }
}

// Values the writer could take for defaults: the line must still carry
// every one that differs from what the reader starts with.
TEST(ImageLine, ValuesNextToTheDefaultsRoundTrip) {
  std::vector<std::unique_ptr<JImage>> v;
  // Makes one text and lets the caller change it, so that each case differs from the same base in
  // one respect.
  auto text = [&](auto edit) {
    JText* t = new JText(JPoint3d(4, 5), L"x", 0, 3, L"", 3.0, 1.0);
    edit(*t);
    v.emplace_back(t);
  };
  text([](JText&) {});                                          // alignment point = insertion point
  text([](JText& t) { t.m_ptAlign = JPoint3d(); });             // alignment at the origin
  text([](JText& t) { t.m_font.m_sFontFile.Empty(); });          // no font file
  text([](JText& t) { t.m_font.m_sFontFile = JFont().m_sFontFile; });
  text([](JText& t) { t.m_ptInsert = JPoint3d(); t.m_ptAlign = JPoint3d(0, 0, 1); });
  // An empty text, and a rotation of minus zero, which compares equal to 0 but is written with a
  // sign by printf.
  text([](JText& t) { t.m_sText.Empty(); t.m_dRotation = -0.0; });
  JEntityImage* e = new JEntityImage;
  e->m_sOwner.Empty();  // an image's default owner is "AcDb"
  v.emplace_back(e);
  JBlock* b = new JBlock(L"", JPoint3d(), 0);
  b->m_ptScale = JPoint3d(1, 1, 0);
  v.emplace_back(b);
  for (auto& img : v) {
    const CString line = img->GetImageString();
    std::unique_ptr<JImage> back(JImage::CreateByFormula(line));
    ASSERT_TRUE(back) << CStringA(line).GetString();
    EXPECT_TRUE(back->IsEqual(*img)) << CStringA(line).GetString();
    EXPECT_EQ(back->GetImageString(), line);
  }
}

TEST(ImageLine, WrittenByHand) {
  // The kind comes first, then pairs of key and value. Keys may be numbers or words, a point of
  // two numbers gets z = 0, and the line end is ignored.
  std::unique_ptr<JImage> l(JImage::CreateByFormula(L"LINE=|=10=|=0,0,0=|=11=|=10,5=|=layer=|=WALL=|=color=|=1\r\n"));
  ASSERT_TRUE(l);
  JLine* line = dynamic_cast<JLine*>(l.get());
  ASSERT_TRUE(line);
  ExpectPt(line->m_ptEnd, 10, 5);
  EXPECT_EQ(line->m_sLayer, CString(L"WALL"));
  EXPECT_EQ(line->m_nColor, 1);
  // A separator left over at the end of the line is accepted.
  std::unique_ptr<JImage> t(JImage::CreateByFormula(L"TEXT=|=10=|=1,2,0=|=1=|=标高=|=40=|=3.5=|=72=|=0=|="));
  ASSERT_TRUE(t);
  EXPECT_EQ(static_cast<JText*>(t.get())->m_sText, CString(L"标高"));
  EXPECT_EQ(static_cast<JText*>(t.get())->m_nVAlign, 0);
  // not image lines: commands, unknown kinds, bad values, unknown keys
  for (const wchar_t* bad : {L"COPYENT=|=1=|=0,0,0=|=1,1,0", L"line=|=10=|=0,0,0", L"LINE=|=10=|=a,b,c",
                             L"LINE=|=10", L"LINE=|=99=|=1", L"CIRCLE=|=40=|=1e999", L"TEXT=|=1#=|=ZZ", L""}) {
    // Among these, "line" fails because the kind must be in capitals, "LINE=|=10" because the key
    // has no value, and 1e999 because it is beyond the range of a double.
    std::unique_ptr<JImage> x(JImage::CreateByFormula(bad));
    EXPECT_FALSE(x) << CStringA(bad).GetString();
  }
  int a = 0, b = 0;
  // Gives the line without the blanks around it and reports where it lay: it starts at index 2 and
  // has 14 characters, so the second number, 16, is the index just past it.
  EXPECT_EQ(JImage::GetImageString(L"  DELENT=|=3=|=1 \r\n", a, b), CString(L"DELENT=|=3=|=1"));
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 16);
}

TEST(ImageAttributes, KeyTables) {
  JPolyLine p;
  EXPECT_EQ(p.SetAttr(L"10", L"0,0,0;1,0,0;1,1,0"), 1);
  EXPECT_EQ(p.m_aPoint.GetSize(), 3);
  EXPECT_EQ(p.SetAttr(L"11", L"0;1"), 1);
  EXPECT_EQ(p.GetAttr(L"11"), CString(L"0;1"));
  // One value carries two flags: 3 sets both closed and fill.
  EXPECT_EQ(p.SetAttr(L"14", L"3"), 1);
  EXPECT_EQ(p.m_bClosed, 1);
  EXPECT_EQ(p.m_bFill, 1);
  // Returns 1 although the hatch stays empty, so the result alone does not prove that a value was
  // stored.
  EXPECT_EQ(p.SetAttr(L"15", L"SOLID"), 1);  // read only through SETENT
  EXPECT_TRUE(p.m_sHatch.IsEmpty());
  EXPECT_EQ(p.GetAttr(L"0"), CString(L"POLYLINE"));
  EXPECT_EQ(p.SetAttr(L"62", L"12abc"), 1);  // lenient integers as _wtoi
  EXPECT_EQ(p.m_nColor, 12);
  // COLOR is another name for key 62, and LAYER for key 8.
  EXPECT_EQ(p.GetAttr(L"COLOR"), CString(L"12"));
  EXPECT_EQ(p.SetAttr(L"LAYER", L"WALL"), 1);
  EXPECT_EQ(p.GetAttr(L"8"), CString(L"WALL"));
  // An unknown key is refused when set and reads as an empty string.
  EXPECT_EQ(p.SetAttr(L"999", L"1"), 0);
  EXPECT_TRUE(p.GetAttr(L"999").IsEmpty());
  JArc a;
  a.SetAttr(L"210", L"0.5");
  a.SetAttr(L"40", L"2.123456789");
  // The second argument limits the decimals: 2.123456789 is rounded to 2.123457. No zeros are
  // added to 0.5.
  EXPECT_EQ(a.GetAttr(L"40", 6), CString(L"2.123457"));
  EXPECT_EQ(a.GetAttr(L"210", 6), CString(L"0.5"));
  JDimLinear d;
  // Keys 12 and 13 fill the first two points and key 10 the third, so the order of GetPoints is
  // not the numeric order of the keys.
  d.SetAttr(L"12", L"1,2,3");
  d.SetAttr(L"13", L"4,5,6");
  d.SetAttr(L"10", L"7,8,9");
  JPoint3dArray pts;
  d.GetPoints(pts);
  ASSERT_EQ(pts.GetSize(), 3);
  ExpectPt(pts[0], 1, 2, 3);
  ExpectPt(pts[2], 7, 8, 9);
  EXPECT_EQ(JLine().IsC(), CString(L"CURVE"));
  EXPECT_EQ(JText().IsC(), CString(L"OTHER"));
}

TEST(Transform, LineHandChecked) {
  struct Case { JMatrix m; double x0, y0, x1, y1; };
  // Under the quarter turn about (1, 1), for example, (0, 0) goes to (2, 0) and (2, 1) to (1, 2).
  Case cases[] = {{Move(), 3, 4, 5, 5}, {Rot90(), 2, 0, 1, 2}, {Scale23(), 0, 0, 4, 3}, {MirrorY(), 0, 0, -2, 1}};
  for (auto& c : cases) {
    JLine l(JPoint3d(0, 0), JPoint3d(2, 1));
    ASSERT_EQ(l.transformBy(c.m), 1);
    ExpectPt(l.m_ptStart, c.x0, c.y0);
    ExpectPt(l.m_ptEnd, c.x1, c.y1);
  }
}

TEST(Transform, PolylineHandChecked) {
  // transformBy changes the polyline itself, so each matrix needs a new one.
  auto make = [] {
    JPolyLine p;
    p.m_aPoint.Add(JPoint3d(0, 0));
    p.m_aPoint.Add(JPoint3d(2, 0));
    p.m_aPoint.Add(JPoint3d(2, 2));
    p.m_aBulge.Add(0);
    p.m_aBulge.Add(1);
    p.m_dWidth = 0.5;
    return p;
  };
  JPolyLine p = make();
  p.transformBy(MirrorY());
  ExpectPt(p.m_aPoint[1], -2, 0);
  ExpectPt(p.m_aPoint[2], -2, 2);
  EXPECT_DOUBLE_EQ(p.m_aBulge[1], -1);  // the arc turns the other way
  EXPECT_DOUBLE_EQ(p.m_dWidth, 0.5);
  p = make();
  JMatrix s2;
  s2.Scaling(JPoint3d(0, 0), 2.0);
  p.transformBy(s2);
  ExpectPt(p.m_aPoint[2], 4, 4);
  // A uniform factor of 2 doubles the width. A bulge is a ratio and does not depend on size.
  EXPECT_DOUBLE_EQ(p.m_dWidth, 1.0);
  EXPECT_DOUBLE_EQ(p.m_aBulge[1], 1);
  p = make();
  p.transformBy(Rot90());
  ExpectPt(p.m_aPoint[0], 2, 0);
  ExpectPt(p.m_aPoint[2], 0, 2);
  p = make();
  p.transformBy(Move());
  ExpectPt(p.m_aPoint[2], 5, 6);
  p = make();
  p.transformBy(Scale23());
  ExpectPt(p.m_aPoint[2], 4, 6);
}

TEST(Transform, TextHandChecked) {
  JText t(JPoint3d(1, 0), L"AB", 0, 3, L"", 2.0, 1.0);
  // Both the place and the direction turn: (1, 0) goes to (2, 1) and the text then runs upwards.
  t.transformBy(Rot90());
  ExpectPt(t.m_ptInsert, 2, 1);
  EXPECT_NEAR(t.m_dRotation, kPi / 2, 1e-12);
  EXPECT_NEAR(t.m_dHeight, 2, 1e-12);
  t = JText(JPoint3d(1, 0), L"AB", 0, 3, L"", 2.0, 1.0);
  t.transformBy(Scale23());
  ExpectPt(t.m_ptInsert, 2, 0);
  // The height follows the y factor, 2 * 3 = 6. The width factor takes the ratio of the two, 2 /
  // 3, so that the letters grow by 2 across.
  EXPECT_NEAR(t.m_dHeight, 6, 1e-12);
  EXPECT_NEAR(t.m_dWidthFactor, 2.0 / 3.0, 1e-12);
  t = JText(JPoint3d(1, 0), L"AB", 0, 3, L"", 2.0, 1.0);
  t.transformBy(MirrorY());  // about a vertical axis: reads on, now right aligned
  ExpectPt(t.m_ptInsert, -1, 0);
  EXPECT_NEAR(t.m_dRotation, 0, 1e-12);
  // Mirroring keeps the text readable, so the side it is anchored on changes instead, from 0 to 2.
  EXPECT_EQ(t.m_nHAlign, 2);
  t = JText(JPoint3d(1, 1), L"AB", 0, 0, L"", 2.0, 1.0);
  JMatrix mx;
  mx.Mirroring(JPoint3d(0, 0), JPoint3d(1, 0));  // about the x axis: stays upright, top becomes bottom
  t.transformBy(mx);
  ExpectPt(t.m_ptInsert, 1, -1);
  EXPECT_NEAR(t.m_dRotation, 0, 1e-12);
  // The same idea upright: the vertical alignment goes from 0 to 2 while the rotation stays 0.
  EXPECT_EQ(t.m_nVAlign, 2);
  t = JText(JPoint3d(1, 0), L"AB", 0, 3, L"", 2.0, 1.0);
  t.transformBy(Move());
  ExpectPt(t.m_ptInsert, 4, 4);
}

TEST(Transform, ArcAndCircleHandChecked) {
  JArc a(JPoint3d(0, 0), 1, 0, kPi / 2);
  a.transformBy(MirrorY());
  // The ends move to pi and pi / 2. An arc runs counter-clockwise, so the two change places to
  // keep the sweep a quarter turn.
  EXPECT_NEAR(a.m_dStartAngle, kPi / 2, 1e-12);
  EXPECT_NEAR(a.m_dEndAngle, kPi, 1e-12);
  a = JArc(JPoint3d(0, 0), 1, 0, kPi / 2);
  a.transformBy(Rot90());
  // The centre turns about (1, 1) to (2, 0), and both angles grow by pi / 2.
  ExpectPt(a.m_ptCenter, 2, 0);
  EXPECT_NEAR(a.m_dStartAngle, kPi / 2, 1e-12);
  EXPECT_NEAR(a.m_dEndAngle, kPi, 1e-12);
  a = JArc(JPoint3d(0, 0), 1, 0, kPi / 2);
  JMatrix s2;
  s2.Scaling(JPoint3d(0, 0), 2.0);
  a.transformBy(s2);
  EXPECT_NEAR(a.m_dRadius, 2, 1e-12);
  EXPECT_NEAR(a.m_dEndAngle, kPi / 2, 1e-12);
  a = JArc(JPoint3d(0, 0), 1, 0, kPi / 2);
  a.transformBy(Move());
  ExpectPt(a.m_ptCenter, 3, 4);
  JCircle c(JPoint3d(1, 1), 2);
  c.transformBy(Scale23());  // per-axis factors: the radius follows x
  ExpectPt(c.m_ptCenter, 2, 3);
  EXPECT_NEAR(c.m_dRadius, 4, 1e-12);
  c = JCircle(JPoint3d(1, 1), 2);
  c.transformBy(MirrorY());
  ExpectPt(c.m_ptCenter, -1, 1);
  EXPECT_NEAR(c.m_dRadius, 2, 1e-12);
  c = JCircle(JPoint3d(1, 1), 2);
  c.transformBy(Rot90());
  // (1, 1) is the centre of the turn and therefore stays where it is.
  ExpectPt(c.m_ptCenter, 1, 1);
}

TEST(Transform, DimBlockAndOthersHandChecked) {
  JDimLinear d(0, JPoint3d(0, 0), JPoint3d(4, 0), JPoint3d(2, 2), 0);
  JMatrix r;
  r.Rotating(JPoint3d(0, 0), kPi / 2);
  d.transformBy(r);
  ExpectPt(d.m_pt[1], 0, 4);
  ExpectPt(d.m_pt[2], -2, 2);
  // The dimension's own rotation must turn with its points, or the measured length would not stay
  // 4.
  EXPECT_NEAR(d.m_dRotation, kPi / 2, 1e-12);
  EXPECT_NEAR(d.GetMeasurement(), 4, 1e-12);
  d = JDimLinear(0, JPoint3d(0, 0), JPoint3d(4, 0), JPoint3d(2, 2), 0);
  d.transformBy(MirrorY());
  ExpectPt(d.m_pt[1], -4, 0);
  // The measured direction now points to the left, which is recorded as a rotation of pi.
  EXPECT_NEAR(d.m_dRotation, kPi, 1e-12);
  d = JDimLinear(1, JPoint3d(0, 0), JPoint3d(4, 0), JPoint3d(2, 2), 0);
  d.transformBy(Scale23());
  ExpectPt(d.m_pt[2], 4, 6);

  JBlock b(L"B", JPoint3d(1, 0), 0);
  b.m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(1, 1)));
  b.transformBy(Scale23());
  ExpectPt(b.m_ptInsert, 2, 0);
  // Unlike a circle, a block keeps a factor for each axis, so uneven scaling loses nothing.
  ExpectPt(b.m_ptScale, 2, 3, 1);
  b = JBlock(L"B", JPoint3d(1, 0), 0);
  b.m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(1, 1)));
  b.transformBy(MirrorY());
  ExpectPt(b.m_ptInsert, -1, 0);
  // A mirroring about the y axis is stored as half a turn together with a y factor of -1. The
  // point (1, 1) becomes (1, -1) by the scale, (-1, 1) by the turn and (-2, 1) after adding the
  // insertion point.
  EXPECT_NEAR(b.m_dRotation, kPi, 1e-12);
  ExpectPt(b.m_ptScale, 1, -1, 1);
  // the block's point (1,1) was at (2,1); mirrored it must be at (-2,1)
  ExpectPt(b.GetBlockTransform().transformPoint(JPoint3d(1, 1)), -2, 1);
  // The box is that of the block's images after its transform: the line now runs from x = -1 to
  // -2.
  JRect br = b.GetRect();
  EXPECT_NEAR(br.left, -2, 1e-9);
  EXPECT_NEAR(br.right, -1, 1e-9);
  b = JBlock(L"B", JPoint3d(1, 0), 0);
  b.transformBy(Rot90());
  ExpectPt(b.m_ptInsert, 2, 1);
  EXPECT_NEAR(b.m_dRotation, kPi / 2, 1e-12);

  JBlockTable bt;
  // A block definition has no place in the drawing, so the call succeeds without moving anything.
  EXPECT_EQ(bt.transformBy(Move()), 1);
  JEntityImage e;
  e.m_rect = JRect(0, 1, 1, 0);
  e.transformBy(Move());
  EXPECT_EQ(e.m_rect, JRect(3, 5, 4, 4));
  // The image also records the matrix, so that the move can be applied to the entity it stands
  // for.
  ExpectPt(e.m_mTransform.transformPoint(JPoint3d()), 3, 4);
}

TEST(Curves, LengthsDistancesAndClosestPoints) {
  JLine l(JPoint3d(0, 0), JPoint3d(3, 4));
  double v;
  JPoint3d p;
  ASSERT_EQ(l.GetLength(v), 1);
  EXPECT_DOUBLE_EQ(v, 5);
  ASSERT_EQ(l.GetDistAtPoint(JPoint3d(1.5, 2), v), 1);
  EXPECT_NEAR(v, 2.5, 1e-12);
  // A point off the curve has no distance along it, so the call fails.
  EXPECT_EQ(l.GetDistAtPoint(JPoint3d(5, 0), v), 0);
  ASSERT_EQ(l.GetPointAtDist(2.5, p), 1);
  ExpectPt(p, 1.5, 2);
  // 6 is beyond the line's length of 5.
  EXPECT_EQ(l.GetPointAtDist(6, p), 0);
  // The foot of the perpendicular would fall 1.2 lengths along the line, past its end, so the end
  // itself is the answer.
  ASSERT_EQ(l.GetClosestPointTo(JPoint3d(10, 0), p), 1);
  ExpectPt(p, 3, 4);

  // a square's half: (0,0) -> (2,0), then a half circle to (2,2) bulging right
  JPolyLine pl;
  pl.m_aPoint.Add(JPoint3d(0, 0));
  pl.m_aPoint.Add(JPoint3d(2, 0));
  pl.m_aPoint.Add(JPoint3d(2, 2));
  pl.m_aBulge.Add(0);
  pl.m_aBulge.Add(1);  // a half turn counter-clockwise: centre (2,1), through (3,1)
  ASSERT_EQ(pl.GetLength(v), 1);
  // The straight part is 2 long and the half circle of radius 1 adds pi.
  EXPECT_NEAR(v, 2 + kPi, 1e-12);
  ASSERT_EQ(pl.GetPointAtDist(2 + kPi / 2, p), 1);
  ExpectPt(p, 3, 1);
  ASSERT_EQ(pl.GetDistAtPoint(JPoint3d(3, 1), v), 1);
  EXPECT_NEAR(v, 2 + kPi / 2, 1e-9);
  ASSERT_EQ(pl.GetClosestPointTo(JPoint3d(5, 1), p), 1);
  ExpectPt(p, 3, 1);
  JRect r = pl.GetRect();
  // The box must take in the arc, which reaches x = 3 although no vertex lies beyond 2.
  EXPECT_NEAR(r.right, 3, 1e-12);

  JArc a(JPoint3d(0, 0), 2, 0, kPi / 2);
  ASSERT_EQ(a.GetLength(v), 1);
  EXPECT_NEAR(v, kPi, 1e-12);
  ASSERT_EQ(a.GetPointAtDist(kPi / 2, p), 1);
  ExpectPt(p, std::sqrt(2.0), std::sqrt(2.0));
  ASSERT_EQ(a.GetDistAtPoint(JPoint3d(0, 2), v), 1);
  EXPECT_NEAR(v, kPi, 1e-12);
  // (0, -2) is on the full circle but outside the quarter that belongs to the arc.
  EXPECT_EQ(a.GetDistAtPoint(JPoint3d(0, -2), v), 0);
  ASSERT_EQ(a.GetClosestPointTo(JPoint3d(-5, -1), p), 1);
  ExpectPt(p, 0, 2);  // outside the sweep: the nearer end

  JCircle c(JPoint3d(1, 1), 1);
  ASSERT_EQ(c.GetLength(v), 1);
  EXPECT_NEAR(v, 2 * kPi, 1e-12);
  ASSERT_EQ(c.GetDistAtPoint(JPoint3d(1, 2), v), 1);
  // Distance on a circle counts counter-clockwise from angle 0, and (1, 2) is a quarter of the way
  // round.
  EXPECT_NEAR(v, kPi / 2, 1e-12);
  ASSERT_EQ(c.GetClosestPointTo(JPoint3d(1, -5), p), 1);
  ExpectPt(p, 1, 0);

  JText t;
  // Text is no curve and has no length.
  EXPECT_EQ(t.GetLength(v), 0);
}

TEST(Images, HitsHandlesAndCreateByA) {
  JLine l(JPoint3d(0, 0), JPoint3d(10, 0));
  // With the last argument 1, a point near a handle gives its number, here 2 for the end, and a
  // point near the body gives -1. With 0 the same point on the body gives 0.
  EXPECT_EQ(l.HitTest(JPoint3d(10.05, 0), 0.1, 1), 2);
  EXPECT_EQ(l.HitTest(JPoint3d(5, 0.05), 0.1, 1), -1);
  EXPECT_EQ(l.HitTest(JPoint3d(5, 0.05), 0.1, 0), 0);
  EXPECT_TRUE(l.IsIntersect(JRect(4, 1, 6, -1)));
  EXPECT_FALSE(l.IsIntersect(JRect(4, 3, 6, 1)));
  EXPECT_EQ(l.MoveHandleTo(0, JPoint3d(3, 3)), 1);  // a line being drawn drags its end
  ExpectPt(l.m_ptEnd, 3, 3);
  JPolyLine p;
  p.m_aPoint.Add(JPoint3d(0, 0));
  p.m_aPoint.Add(JPoint3d(1, 0));
  EXPECT_EQ(p.GetHandleCount(), 2);
  // The count doubles as the number of the last handle, since handles are numbered from 1.
  p.MoveHandleTo(p.GetHandleCount(), JPoint3d(5, 5));
  ExpectPt(p.m_aPoint[1], 5, 5);
  l.MoveTo(JRect(0, 2, 1, 0));  // from (0,0) to (1,2)
  ExpectPt(l.m_ptStart, 1, 2);
  for (const wchar_t* k : {L"LINE", L"POLYLINE", L"TEXT", L"ARC", L"CIRCLE", L"DIM", L"IMAGE", L"BLOCK", L"DEFBLOCK"}) {
    std::unique_ptr<JImage> i(JImage::CreateByA(k));
    ASSERT_TRUE(i);
    EXPECT_EQ(i->IsA(), CString(k));
  }
  // An unknown kind gives null, so callers have to check the result.
  EXPECT_EQ(JImage::CreateByA(L"SPLINE"), nullptr);
}

TEST(JImageArray, OwnershipRules) {
  JImageArray a;
  a.Add(new JLine(JPoint3d(0, 0), JPoint3d(1, 1)));
  a.Add(new JCircle(JPoint3d(0, 0), 1));
  JImageArray b;
  b.Append(a);  // clones
  ASSERT_EQ(b.GetSize(), 2);
  EXPECT_NE(b[0], a[0]);
  EXPECT_TRUE(b.IsEqual(a));
  JImageArray c;
  // Remembers the address, to prove that AppendOwn hands over the same object and makes no clone.
  JImage* first = a[0];
  c.AppendOwn(a);  // moves
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(c[0], first);
  JImageArray d(c);
  d = d;  // self-assignment keeps the images
  EXPECT_EQ(d.GetSize(), 2);
  // The array grows while it is its own source, so only the two images present at the start may be
  // taken: 2 become 4, all of them valid.
  d.Append(d);
  EXPECT_EQ(d.GetSize(), 4);
  d = c;
  EXPECT_EQ(d.GetSize(), 2);
  // Different addresses show that assignment cloned the images; shared ones would be deleted
  // twice.
  EXPECT_NE(d[0], c[0]);
  JImageArray e;
  e.Copy(c);  // never the base class's pointer copy
  EXPECT_NE(e[0], c[0]);
  d.Reset();
  EXPECT_EQ(d.GetSize(), 0);
}

TEST(JDatabase, IdCounter) {
  JDatabase db;
  // Returns the last id given out. Null adds nothing, which makes this call a way to read the
  // counter.
  EXPECT_EQ(db.AddImgToDb(nullptr), 0);
  EXPECT_EQ(db.AddImgToDb(new JLine), 1);
  EXPECT_EQ(db.AddImgToDb(new JLine), 2);
  EXPECT_EQ(db.AddImgToDb(nullptr), 2);
  EXPECT_EQ(db.m_aImage.GetSize(), 2);
  // Ids start at 1 while indexes start at 0, so id 2 is found at index 1.
  EXPECT_EQ(db.m_aImage.OpenId(2), db.m_aImage[1]);
  EXPECT_EQ(db.m_aImage.OpenId(3), nullptr);
  JImageArray list;
  list.Add(new JCircle(JPoint3d(), 1));
  list.Add(new JCircle(JPoint3d(), 2));
  // Adding a list clones its images, numbers them 3 and 4 and returns the last id.
  EXPECT_EQ(db.AddImgToDb(list), 4);
  EXPECT_EQ(list.GetSize(), 2);  // the list keeps its own
  JDatabase copy(db);
  // A copied database goes on counting from the same id, so new images do not repeat an id already
  // in use.
  EXPECT_EQ(copy.AddImgToDb(nullptr), 4);
  EXPECT_NE(copy.m_aImage[0], db.m_aImage[0]);
  db.Reset();
  EXPECT_EQ(db.AddImgToDb(nullptr), 0);
}

TEST(JDatabase, StylesInUseExplodeAndViews) {
  JDatabase db;
  db.m_aFont.Add(JFont(L"文字", L"HZ", L"宋体", 3.5, 0.7));
  db.m_aLayer.Add(JLayer(L"墙", L"WALL", 1));
  JText* t = new JText(JPoint3d(), L"x", 0, 3, L"HZ", 1, 1);
  t->m_sLayer = L"WALL";
  db.AddImgToDb(t);
  JLine* hidden = new JLine;
  hidden->m_sLayer = L"GONE";
  // A hidden image must not count as a user of its layer, so GONE stays out of the list below.
  hidden->m_nHide = 1;
  db.AddImgToDb(hidden);
  JLine* other = new JLine;
  other->m_sLayer = L"AXIS";
  db.AddImgToDb(other);
  JFontArray fonts;
  ASSERT_EQ(db.GetIsUseFont(fonts), 1);
  EXPECT_EQ(fonts[0].m_sStyleName, CString(L"HZ"));
  JLayerArray layers;
  // WALL brings its registered colour along. AXIS is not registered and is listed all the same,
  // because an image uses it.
  ASSERT_EQ(db.GetIsUseLayer(layers), 2);
  EXPECT_EQ(layers[0].m_nColor, 1);
  EXPECT_EQ(layers[1].m_sName, CString(L"AXIS"));
  JBlock* b = new JBlock(L"B", JPoint3d(10, 0), 0);
  b->m_aImage.Add(new JLine(JPoint3d(0, 0), JPoint3d(1, 0)));
  db.AddImgToDb(b);
  JImageArray out;
  // A block is replaced by its contents, moved to where the block stands: its line now starts at
  // (10, 0).
  EXPECT_EQ(db.explode(out), 3);  // text, visible line, the block's line
  JLine* bl = dynamic_cast<JLine*>(out[2]);
  ASSERT_TRUE(bl);
  ExpectPt(bl->m_ptStart, 10, 0);
  // The view is a new image owned by the caller. The text names only the style HZ, and its font
  // data, such as the factor 0.7, is filled in from the database.
  std::unique_ptr<JImage> v(db.ViewForDatabase(db.m_aImage[0], 0));
  ASSERT_TRUE(v);
  EXPECT_DOUBLE_EQ(static_cast<JText*>(v.get())->m_font.m_dWidthFactor, 0.7);
  // A hidden image has no view.
  EXPECT_EQ(db.ViewForDatabase(db.m_aImage[1], 0), nullptr);
  EXPECT_EQ(db.ViewForDatabase(nullptr, 0), nullptr);
}

TEST(Styles, LookupsAndNames) {
  JFontArray fa;
  fa.Add(JFont(L"标注", L"DIM", L"simplex.shx", 2.5, 0.7));
  EXPECT_EQ(fa.FindStyleBySymbol(L"标注"), 0);
  EXPECT_EQ(fa.FindStyleBySymbol(L"x"), -1);
  EXPECT_EQ(fa.GetStyleBySymbol(L"标注").m_sStyleName, CString(L"DIM"));
  JFontArray stored;
  stored.Add(JFont(L"标注", L"DIM2", L"romans.shx", 3.0, 0.8));
  stored.Add(JFont(L"旧", L"OLD", L"x.shx", 1, 1));
  fa.Add(JFont(L"文字", L"HZ", L"宋体", 3.5, 1));
  // Takes over stored entries by symbol: DIM becomes DIM2, the unknown symbol is dropped, and HZ
  // stays because nothing is stored for it.
  EXPECT_EQ(fa.SetValue(stored), 1);
  ASSERT_EQ(fa.GetSize(), 2);  // no entry for a symbol not registered
  EXPECT_EQ(fa[0].m_sStyleName, CString(L"DIM2"));
  EXPECT_EQ(fa[1].m_sStyleName, CString(L"HZ"));
  JLayerArray reg;
  reg.Add(JLayer(L"墙", L"WALL", 1));
  JLayerArray st;
  st.Add(JLayer(L"墙", L"WALL", 5));
  EXPECT_EQ(reg.SetValue(st), 1);
  EXPECT_EQ(reg[0].m_nColor, 5);
  JDimScaleArray sa;
  sa.Add(JDimScale(L"1:100", L"ZK100", 100, 100, 1));
  EXPECT_DOUBLE_EQ(sa.GetStyleBySymbol(L"1:100").m_dF1, 100);
  // An unknown symbol gives an empty style, so callers can tell by its blank symbol.
  EXPECT_TRUE(sa.GetStyleBySymbol(L"none").m_sSymbol.IsEmpty());
  JDimStyle ds;
  // The name depends on the numbers alone: equal input gives the same name, and one changed value
  // a different one.
  EXPECT_EQ(ds.GetDimStyleName(100, 100, 1), ds.GetDimStyleName(100, 100, 1));
  EXPECT_NE(ds.GetDimStyleName(100, 100, 1), ds.GetDimStyleName(100, 50, 1));
  // The second argument picks the form of the name, 0 for the displayed one and 1 for the block
  // name. Either form is accepted as input without regard to case, and an unlisted name comes back
  // unchanged.
  EXPECT_EQ(JDimStyle::GetArrowBlockInfo(L"", 0, 4), CString(L"建筑标记"));
  EXPECT_EQ(JDimStyle::GetArrowBlockInfo(L"建筑标记", 1, -1), CString(L"_ARCHTICK"));
  EXPECT_EQ(JDimStyle::GetArrowBlockInfo(L"_archtick", 0, -1), CString(L"建筑标记"));
  EXPECT_EQ(JDimStyle::GetArrowBlockInfo(L"MYARROW", 1, -1), CString(L"MYARROW"));
  JFont f;
  f.m_dWidthFactor = -1;
  f.m_sStyleName = L"  ";
  f.m_sBigFont = L"hzbig";
  // Repairs what cannot be used: a negative width factor becomes 1, a blank style name becomes
  // Standard, and a font file without an extension gets .shx.
  f.ValidData();
  EXPECT_EQ(f.m_dWidthFactor, 1.0);
  EXPECT_EQ(f.m_sStyleName, CString(L"Standard"));
  EXPECT_EQ(f.m_sBigFont, CString(L"hzbig.shx"));
}

namespace {
// Counts the entities alive. The clone hook raises it and the free hook lowers it, so a leak or a
// double free shows as a wrong number.
int g_live = 0;
void* CloneEntity(void* e) { ++g_live; return new int(*static_cast<int*>(e)); }
void FreeEntity(void* e) { --g_live; delete static_cast<int*>(e); }
}  // namespace

TEST(JEntityImage, CarriedEntityIsOwnedOnce) {
  // The hooks belong to the class and not to one image, so they are taken out again at the end of
  // the test.
  JEntityImage::SetEntityHooks(CloneEntity, FreeEntity);
  {
    JEntityImage e;
    // Raised by hand, because this entity is made with new and not through the clone hook.
    ++g_live;
    e.SetEntity(new int(42));
    std::unique_ptr<JImage> c(e.Clone());
    JEntityImage* ce = static_cast<JEntityImage*>(c.get());
    ASSERT_NE(ce->m_pEntity, nullptr);
    EXPECT_NE(ce->m_pEntity, e.m_pEntity);
    EXPECT_EQ(*static_cast<int*>(ce->m_pEntity), 42);
    EXPECT_EQ(g_live, 2);
    JImageArray a;
    // The array becomes the owner, so the smart pointer has to let go or the image would be
    // deleted twice.
    a.Add(c.release());
    JImageArray b(a);
    EXPECT_EQ(g_live, 3);
    a.Reset();
    EXPECT_EQ(g_live, 2);
    ++g_live;
    e.SetEntity(new int(7));  // the old one is freed
    EXPECT_EQ(g_live, 2);
  }
  // All images have gone out of scope here, so any entity still counted would be a leak.
  EXPECT_EQ(g_live, 0);
  JEntityImage::SetEntityHooks(nullptr, nullptr);
}

TEST(Transform, RemainingKindsAllFourWays) {
  JArc a(JPoint3d(0, 0), 1, 0, kPi / 2);
  a.transformBy(Scale23());  // per-axis: radius follows x, angles from the moved ends
  EXPECT_NEAR(a.m_dRadius, 2, 1e-12);
  EXPECT_NEAR(a.m_dStartAngle, 0, 1e-12);
  EXPECT_NEAR(a.m_dEndAngle, kPi / 2, 1e-12);
  JCircle c(JPoint3d(1, 1), 2);
  c.transformBy(Move());
  ExpectPt(c.m_ptCenter, 4, 5);
  JDimLinear d(1, JPoint3d(0, 0), JPoint3d(4, 0), JPoint3d(2, 2));
  d.transformBy(Move());
  ExpectPt(d.m_pt[0], 3, 4);
  ExpectPt(d.m_pt[2], 5, 6);
  JBlock b(L"B", JPoint3d(1, 0), 0);
  b.transformBy(Move());
  ExpectPt(b.m_ptInsert, 4, 4);
  for (JMatrix m : {Rot90(), Scale23(), MirrorY()}) {
    JBlockTable bt;
    bt.m_sName = L"B";
    JBlockTable before(bt);
    EXPECT_EQ(bt.transformBy(m), 1);
    // Compared with a copy taken beforehand, so a change to any attribute that IsEqual looks at
    // would be noticed.
    EXPECT_TRUE(bt.IsEqual(before));
  }
  struct Case { JMatrix m; JRect r; };
  // The quarter turn maps x to 2 - y, so the unit square comes to lie between x = 1 and 2 while y
  // still runs from 0 to 1.
  Case cases[] = {{Rot90(), JRect(1, 1, 2, 0)}, {Scale23(), JRect(0, 3, 2, 0)}, {MirrorY(), JRect(-1, 1, 0, 0)}};
  for (auto& cs : cases) {
    JEntityImage e;
    e.m_rect = JRect(0, 1, 1, 0);
    e.transformBy(cs.m);
    EXPECT_NEAR(e.m_rect.left, cs.r.left, 1e-12);
    EXPECT_NEAR(e.m_rect.top, cs.r.top, 1e-12);
    EXPECT_NEAR(e.m_rect.right, cs.r.right, 1e-12);
    EXPECT_NEAR(e.m_rect.bottom, cs.r.bottom, 1e-12);
    // A new image starts with the identity, so after one transform its matrix is exactly the one
    // applied.
    EXPECT_TRUE(e.m_mTransform == cs.m);
  }
}
