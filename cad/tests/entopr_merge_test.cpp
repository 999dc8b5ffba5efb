// CAcEntOpr::MergePline and Reverse: joining polylines by id and in memory,
// the end tests in their order, closing, planes, outlines kept; and the
// end-point index giving exactly what the plain scan gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcPlineScan.h"
#include "dbents.h"
#include "ent_support.h"

namespace {
// A vertex in the polyline's own plane. The bulge belongs to the segment that leaves this vertex:
// it is the tangent of a quarter of the arc's angle, so 1 is a half circle, 0 a straight line, and
// the sign gives the turning direction.
struct V {
  double x, y, bulge;
};
using Verts = std::vector<V>;

// The polyline returned belongs to no drawing, so the caller must hand it on or delete it. The
// vertices are 2D points in the plane given by normal and elevation, so the same numbers under
// another normal lie elsewhere in space.
AcDbPolyline* makePline(const Verts& vs, bool closed = false, double elevation = 0,
                        AcGeVector3d normal = AcGeVector3d::kZAxis) {
  auto* pl = new AcDbPolyline;
  for (size_t i = 0; i < vs.size(); ++i) pl->addVertexAt((unsigned)i, AcGePoint2d(vs[i].x, vs[i].y), vs[i].bulge);
  pl->setClosed(closed);
  pl->setNormal(normal);
  pl->setElevation(elevation);
  return pl;
}

// Reads the last vertex's bulge as well. In an open polyline no segment uses it, but the
// comparisons built on this still see it change.
Verts vertsOf(const AcDbPolyline* pl) {
  Verts v;
  for (unsigned i = 0; i < pl->numVerts(); ++i) {
    AcGePoint2d p;
    double b = 0;
    pl->getPointAt(i, p);
    pl->getBulgeAt(i, b);
    v.push_back({p.x, p.y, b});
  }
  return v;
}

std::string show(const Verts& v, bool closed) {
  std::string s;
  for (const V& x : v) s += "(" + std::to_string(x.x) + "," + std::to_string(x.y) + "," + std::to_string(x.bulge) + ")";
  return s + (closed ? " closed" : " open");
}

void expectVerts(const AcDbPolyline* pl, const Verts& want, bool closed) {
  // The assertion leaves only this helper, not the calling test, but that is enough to keep a null
  // pointer from being read below.
  ASSERT_NE(pl, nullptr);
  Verts got = vertsOf(pl);
  // The sizes are compared first, and the loop runs only while same holds, so a shorter want is
  // not read past its end.
  bool same = got.size() == want.size() && pl->isClosed() == closed;
  for (size_t i = 0; same && i < got.size(); ++i)
    same = std::fabs(got[i].x - want[i].x) < 1e-9 && std::fabs(got[i].y - want[i].y) < 1e-9 &&
           std::fabs(got[i].bulge - want[i].bulge) < 1e-9;
  EXPECT_TRUE(same) << "got " << show(got, pl->isClosed()) << "\nwant " << show(want, closed);
}

// Points along the outline, every segment cut in eight.
std::vector<AcGePoint3d> samples(const AcDbPolyline* pl) {
  std::vector<AcGePoint3d> pts;
  double end = 0;
  // The end parameter counts segments: three segments give 3, hence samples 0 to 24 at steps of
  // 1/8. If the call fails, end stays 0 and one sample is tried.
  pl->getEndParam(end);
  for (int i = 0; i <= (int)std::lround(end * 8); ++i) {
    AcGePoint3d p;
    pl->getPointAtParam(i / 8.0, p);
    pts.push_back(p);
  }
  return pts;
}

// Every sample of each lies on the other.
void expectSameOutline(const AcDbPolyline* a, const AcDbPolyline* b) {
  // Both directions are needed: a polyline that covers just part of the other would pass a one-way
  // check. Direction of travel and vertex order are not seen here.
  for (auto pair : {std::make_pair(a, b), std::make_pair(b, a)})
    for (const AcGePoint3d& p : samples(pair.first)) {
      AcGePoint3d q;
      pair.second->getClosestPointTo(p, q);
      EXPECT_LT(p.distanceTo(q), 1e-7) << p.x << "," << p.y;
    }
}
}  // namespace

// Works on the fixture's drawing db. Polylines added through add() are reached by id afterwards,
// while the in-memory tests handle raw pointers from makePline.
class Merge : public CurrentDrawing {
protected:
  AcDbObjectId add(const Verts& vs, bool closed = false, double elevation = 0,
                   AcGeVector3d normal = AcGeVector3d::kZAxis) {
    return CAcEntAdd::AddEntity(makePline(vs, closed, elevation, normal), db, 1);
  }
  AcArray<AcDbObjectId> ids(std::initializer_list<AcDbObjectId> l) {
    AcArray<AcDbObjectId> a;
    for (AcDbObjectId id : l) a.append(id);
    return a;
  }
};

// The three polylines of a triangle: A takes B by test 3, then C by test 1
// (reversing A) and closes.
TEST_F(Merge, TriangleByIdErasedOrKept) {
  // The second round puts its triangle on top of the first round's closed result. That does not
  // disturb it, since the merge looks only at the ids it is given.
  for (int erase : {1, 0}) {
    SCOPED_TRACE(erase);
    AcDbObjectId A = add({{0, 0, 0}, {10, 0, 0}}), B = add({{10, 0, 0}, {10, 5, 0}}), C = add({{0, 0, 0}, {10, 5, 0}});
    AcArray<AcDbObjectId> out = CAcEntOpr::MergePline(ids({A, B, C}), 0.01, erase);
    ASSERT_EQ(out.length(), 1);
    EXPECT_EQ(out[0], A);
    // A becomes (0,0) (10,0) (10,5) with B. C starts at A's start, so A is turned to (10,5) (10,0)
    // (0,0) and C's far end (10,5) is added. That point meets the start, so it is dropped and the
    // closed flag replaces it.
    expectVerts(Open<AcDbPolyline>(A).p, {{10, 5, 0}, {10, 0, 0}, {0, 0, 0}}, true);
    EXPECT_EQ(CAcEntOpr::IsErasedEntity(B), erase);
    EXPECT_EQ(CAcEntOpr::IsErasedEntity(C), erase);
    if (!erase) {
      // Neither test 3 nor test 1 turns the candidate, so the kept B and C must read exactly as
      // they were added.
      expectVerts(Open<AcDbPolyline>(B).p, {{10, 0, 0}, {10, 5, 0}}, false);
      expectVerts(Open<AcDbPolyline>(C).p, {{0, 0, 0}, {10, 5, 0}}, false);
    }
  }
}

// One end test per row: the base's vertices afterwards, and the candidate as
// it stays in the drawing when it is kept (reversed after tests 2 and 4).
TEST_F(Merge, EndTestsInOrderWithBulges) {
  // Turning a polyline moves each bulge to the other end of its segment and flips its sign. In the
  // first row (0,0,1) (10,0,0) becomes (10,0,-1) (0,0,0), and the joint then takes the candidate's
  // bulge, giving (0,0,0.5).
  struct Case {
    const char* name;
    Verts base, cand;
    double tol;
    Verts merged;     // empty: not merged
    Verts candAfter;  // the kept candidate
    // Whether the base ends up closed. Only the last row sets it: the turned base (5,0) (0,0)
    // gains a second (5,0), which meets the start and is dropped, leaving two vertices.
    bool closed = false;
  } cases[] = {
      {"test 1 reverses the base", {{0, 0, 1}, {10, 0, 0}}, {{0, 0, 0.5}, {-10, 0, 0}}, 0.01,
       {{10, 0, -1}, {0, 0, 0.5}, {-10, 0, 0}}, {{0, 0, 0.5}, {-10, 0, 0}}},
      {"test 2 reverses both", {{0, 0, 0}, {5, 0, 0}}, {{0, 4, 0.25}, {0, 0, 0}}, 0.01,
       {{5, 0, 0}, {0, 0, -0.25}, {0, 4, 0}}, {{0, 0, -0.25}, {0, 4, 0}}},
      {"test 3 appends", {{0, 0, 1}, {10, 0, 0}}, {{10, 0, 0.5}, {20, 0, 0.3}}, 0.01,
       {{0, 0, 1}, {10, 0, 0.5}, {20, 0, 0.3}}, {{10, 0, 0.5}, {20, 0, 0.3}}},
      {"test 4 reverses the candidate", {{0, 0, 0}, {5, 0, 0}}, {{8, 3, 0.5}, {5, 0, 0}}, 0.01,
       {{0, 0, 0}, {5, 0, -0.5}, {8, 3, 0}}, {{5, 0, -0.5}, {8, 3, 0}}},
      {"ends 0.02 apart, tolerance 0.01", {{0, 0, 0}, {5, 0, 0}}, {{5.02, 0, 0}, {9, 0, 0}}, 0.01, {},
       {{5.02, 0, 0}, {9, 0, 0}}},
      {"ends 0.02 apart, tolerance 0.03: the joint is the base's", {{0, 0, 0}, {5, 0, 0}},
       {{5.02, 0, 0}, {9, 0, 0}}, 0.03, {{0, 0, 0}, {5, 0, 0}, {9, 0, 0}}, {{5.02, 0, 0}, {9, 0, 0}}},
      {"start-start wins over end-end, then the ends meet", {{0, 0, 0}, {5, 0, 0}}, {{0, 0, 0}, {5, 0, 0}},
       0.01, {{5, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {5, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectId base = add(c.base), cand = add(c.cand);
    // Erasing is off so that the candidate can be read afterwards, which shows whether the end
    // test turned it.
    AcArray<AcDbObjectId> out = CAcEntOpr::MergePline(ids({base, cand}), c.tol, 0);
    if (c.merged.empty()) {
      ASSERT_EQ(out.length(), 2);
      expectVerts(Open<AcDbPolyline>(base).p, c.base, false);
    } else {
      ASSERT_EQ(out.length(), 1);
      EXPECT_EQ(out[0], base);
      // The joint keeps the base's coordinates: with ends at 5 and 5.02 and tolerance 0.03 the
      // merged vertex is 5, far outside what expectVerts would accept for 5.02.
      expectVerts(Open<AcDbPolyline>(base).p, c.merged, c.closed);
    }
    expectVerts(Open<AcDbPolyline>(cand).p, c.candAfter, false);
  }
}

TEST_F(Merge, WhatIsLeftAloneById) {
  // one id: untouched even though its ends meet
  AcDbObjectId loop = add({{0, 0, 0}, {5, 0, 0}, {0, 0.001, 0}});
  // The ends are 0.001 apart, well within 0.01, so only the length of the list keeps this polyline
  // from being closed.
  AcArray<AcDbObjectId> out = CAcEntOpr::MergePline(ids({loop}), 0.01, 1);
  ASSERT_EQ(out.length(), 1);
  expectVerts(Open<AcDbPolyline>(loop).p, {{0, 0, 0}, {5, 0, 0}, {0, 0.001, 0}}, false);

  // the same id with another: it closes
  AcDbObjectId far = add({{50, 50, 0}, {60, 50, 0}});
  // Nothing joins here, yet with two ids the closing step runs: the last vertex (0,0.001) is
  // dropped in favour of the start.
  out = CAcEntOpr::MergePline(ids({loop, far}), 0.01, 1);
  ASSERT_EQ(out.length(), 2);
  expectVerts(Open<AcDbPolyline>(loop).p, {{0, 0, 0}, {5, 0, 0}}, true);

  // a line is dropped and left as it was; a null id too; an erased polyline
  AcDbObjectId line = CAcEntAdd::AddLine(AcGePoint3d(10, 0, 0), AcGePoint3d(20, 0, 0), {}, nullptr, db);
  // The line starts at (10,0), where p and q meet, and the erased polyline starts at q's far end.
  // Taking either by mistake would add (20,0) or (-5,-5) to the result.
  AcDbObjectId p = add({{0, 10, 0}, {10, 0, 0}}), q = add({{10, 0, 0}, {0, -10, 0}});
  AcDbObjectId gone = add({{0, -10, 0}, {-5, -5, 0}});
  CAcEntOpr::ClearEntity(gone);
  out = CAcEntOpr::MergePline(ids({line, AcDbObjectId(), p, gone, q}), 0.01, 1);
  ASSERT_EQ(out.length(), 1);
  EXPECT_EQ(out[0], p);
  expectVerts(Open<AcDbPolyline>(p).p, {{0, 10, 0}, {10, 0, 0}, {0, -10, 0}}, false);
  Open<AcDbLine> l(line);
  ASSERT_TRUE(l);
  expectPt(l->endPoint(), 20, 0);
  EXPECT_EQ(CAcEntOpr::IsErasedEntity(gone), 1);

  // an id given twice is one polyline: not joined to itself
  AcDbObjectId r = add({{100, 0, 0}, {110, 0, 0}}), t = add({{110, 0, 0}, {120, 0, 0}});
  // The second r must neither count as a further candidate nor appear as a second result.
  out = CAcEntOpr::MergePline(ids({r, t, r}), 0.01, 0);
  ASSERT_EQ(out.length(), 1);
  expectVerts(Open<AcDbPolyline>(r).p, {{100, 0, 0}, {110, 0, 0}, {120, 0, 0}}, false);
}

TEST_F(Merge, ToleranceZeroJoinsButNeverCloses) {
  // Four sides of a square whose ends coincide exactly, so distance 0 is enough to join them.
  AcDbObjectId a = add({{0, 0, 0}, {10, 0, 0}}), b = add({{10, 0, 0}, {10, 10, 0}}),
               c = add({{10, 10, 0}, {0, 10, 0}}), d = add({{0, 10, 0}, {0, 0, 0}});
  AcArray<AcDbObjectId> out = CAcEntOpr::MergePline(ids({a, c, d, b}), 0, 1);
  ASSERT_EQ(out.length(), 1);
  Open<AcDbPolyline> pl(out[0]);
  ASSERT_TRUE(pl);
  // Eight vertices less one for each of three joints leave five. The first and last are the same
  // point, and closing would have dropped one of them.
  EXPECT_EQ(pl->numVerts(), 5u);
  EXPECT_FALSE(pl->isClosed());
}

// Ends that meet in space but polylines in different planes: the 2D
// vertices of one mean nothing in the other.
TEST_F(Merge, OtherPlanesAreNotJoined) {
  // Both rows start at a point within 0.01 of (5,0,0) in space. On the plane x = 5, the 2D origin
  // of a polyline with its normal along X is the world point (5,0,0).
  struct Case {
    const char* name;
    double elevation;
    AcGeVector3d normal;
    Verts verts;
  } cases[] = {
      {"raised by 0.005", 0.005, AcGeVector3d::kZAxis, {{5, 0, 0}, {9, 0, 0}}},
      {"standing on x = 5", 5, AcGeVector3d::kXAxis, {{0, 0, 0}, {3, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectId p = add({{0, 0, 0}, {5, 0, 0}}), q = add(c.verts, false, c.elevation, c.normal);
    {
      // Checks that the ends really meet in space. Otherwise the pair could stay unjoined for
      // being too far apart, and the plane test would prove nothing. The block ends pq before the
      // merge gets q.
      Open<AcDbPolyline> pq(q);
      AcGePoint3d s;
      pq->getStartPoint(s);
      ASSERT_LT(s.distanceTo(AcGePoint3d(5, 0, 0)), 0.01);
    }
    EXPECT_EQ(CAcEntOpr::MergePline(ids({p, q}), 0.01, 1).length(), 2);
    expectVerts(Open<AcDbPolyline>(p).p, {{0, 0, 0}, {5, 0, 0}}, false);

    // The same pair again through the in-memory overload. Both polylines stay in the array, so
    // DeleteEntity frees both.
    AcArray<void*> mem;
    mem.append(makePline({{0, 0, 0}, {5, 0, 0}}));
    mem.append(makePline(c.verts, false, c.elevation, c.normal));
    CAcEntOpr::MergePline(mem, 0.01);
    EXPECT_EQ(mem.length(), 2);
    CAcEntOpr::DeleteEntity(mem);
  }
}

TEST_F(Merge, InMemoryKeepsOthersInPlace) {
  // Only three of the six elements are polylines, forming the triangle of the first test. The line
  // has the same ends as the third polyline and must still not be joined.
  AcArray<void*> mem;
  auto* circle = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 3);
  mem.append(circle);
  mem.append(nullptr);
  AcDbPolyline* p = makePline({{0, 0, 0}, {10, 0, 0}});
  mem.append(p);
  mem.append(makePline({{10, 0, 0}, {10, 10, 0}}));
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0));
  mem.append(line);
  mem.append(makePline({{0, 0, 0}, {10, 10, 0}}));
  CAcEntOpr::MergePline(mem, 0.01);
  // An assertion, because the four index reads below need this length. The two polylines taken
  // into p have left the array and the others have moved up in order.
  ASSERT_EQ(mem.length(), 4);
  EXPECT_EQ(mem[0], circle);
  EXPECT_EQ(mem[1], nullptr);
  EXPECT_EQ(mem[2], p);
  EXPECT_EQ(mem[3], line);
  // closed once nothing more joins
  expectVerts(p, {{10, 10, 0}, {10, 0, 0}, {0, 0, 0}}, true);

  // one element: left alone even though its ends meet
  AcArray<void*> one;
  AcDbPolyline* loop = makePline({{0, 0, 0}, {5, 0, 0}, {0, 0.001, 0}});
  one.append(loop);
  CAcEntOpr::MergePline(one, 0.01);
  expectVerts(loop, {{0, 0, 0}, {5, 0, 0}, {0, 0.001, 0}}, false);
  delete loop;

  // the same pointer twice is one polyline
  AcArray<void*> twice;
  AcDbPolyline* a = makePline({{0, 0, 0}, {1, 0, 0}});
  twice.append(a);
  twice.append(a);
  // The array shrinks to one entry for the one object, so it is deleted once, through a.
  CAcEntOpr::MergePline(twice, 0.01);
  ASSERT_EQ(twice.length(), 1);
  expectVerts(a, {{0, 0, 0}, {1, 0, 0}}, false);
  delete a;
  // Frees the circle, p and the line; the array still holds its null slot as well.
  CAcEntOpr::DeleteEntity(mem);
}

TEST(Reverse, KeepsTheShape) {
  struct Case {
    const char* name;
    Verts verts;
    bool closed;
  } cases[] = {
      {"open with arcs", {{0, 0, 0.5}, {10, 0, -1}, {10, 10, 0}, {0, 10, 0.7}}, false},
      {"closed, arc on the closing segment", {{0, 0, 0}, {10, 0, 0.3}, {10, 10, 0}, {0, 10, 0.8}}, true},
      {"one vertex", {{3, 4, 0.2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbPolyline* pl = makePline(c.verts, c.closed);
    // Unequal widths, so that a reversal that moved them without swapping start and end would
    // show.
    pl->setWidthsAt(0, 1, 2);
    // The clone must be taken before the reversal, which changes pl in place.
    AcDbPolyline* original = AcDbPolyline::cast(pl->clone());
    EXPECT_EQ(CAcEntOpr::Reverse(pl), 1);
    EXPECT_EQ(pl->isClosed(), c.closed);
    expectSameOutline(pl, original);
    // The outline check cannot tell the direction, so the new start is compared with the old end.
    // This is done for open polylines only, since a closed one ends where it starts.
    AcGePoint3d s, oe;
    pl->getStartPoint(s);
    original->getEndPoint(oe);
    if (!c.closed) {
      EXPECT_LT(s.distanceTo(oe), 1e-12);
    }
    // A second reversal must restore everything, even a bulge that no segment uses, such as 0.7 on
    // the open polyline's last vertex or 0.2 on the single vertex.
    EXPECT_EQ(CAcEntOpr::Reverse(pl), 1);
    expectVerts(pl, c.verts, c.closed);
    double sw = 0, ew = 0;
    pl->getWidthsAt(0, sw, ew);
    EXPECT_EQ(sw, 1);
    EXPECT_EQ(ew, 2);
    delete original;
    delete pl;
  }
  EXPECT_EQ(CAcEntOpr::Reverse(nullptr), 0);
}

// The first segment's widths go with it to the end, turned round.
TEST(Reverse, WidthsFollowTheirSegments) {
  AcDbPolyline* pl = makePline({{0, 0, 0.5}, {10, 0, 0}, {20, 0, 0}});
  pl->setWidthsAt(0, 1, 2);
  pl->setWidthsAt(1, 3, 4);
  CAcEntOpr::Reverse(pl);
  expectVerts(pl, {{20, 0, 0}, {10, 0, -0.5}, {0, 0, 0}}, false);
  // The segments had widths 1 to 2 and 3 to 4. Travelled backwards, the second comes first as 4 to
  // 3, then the first as 2 to 1; the last vertex starts no segment and has 0, 0.
  double widths[3][2] = {{4, 3}, {2, 1}, {0, 0}};
  for (unsigned i = 0; i < 3; ++i) {
    // Starts from -1, so a call that wrote nothing could not pass for the widths 0, 0.
    double sw = -1, ew = -1;
    pl->getWidthsAt(i, sw, ew);
    EXPECT_EQ(sw, widths[i][0]) << i;
    EXPECT_EQ(ew, widths[i][1]) << i;
  }
  delete pl;
}

// A chain of arcs and lines cut into one-segment pieces, shuffled and some
// turned round, joins again into one polyline with the original outline.
TEST_F(Merge, ShuffledChainJoinsIntoItsOutline) {
  Verts chain;
  // x grows by 3 at each step, so at most two pieces meet at any point and the tolerance 1e-6
  // leaves one way to join them. The bulges mix lines with arcs of both directions: 0 at i = 0,
  // 0.4 at 1, -0.4 at 2.
  for (int i = 0; i <= 24; ++i) chain.push_back({i * 3.0, (i % 4) * 2.0, (i % 3) ? 0.4 * ((i % 2) ? 1 : -1) : 0});
  // The last vertex starts no segment. With i ending at 24 its bulge is 0 already; this keeps it
  // so if the count changes.
  chain.back().bulge = 0;
  AcDbPolyline* original = makePline(chain);
  std::mt19937 rng(45);
  std::vector<int> order(chain.size() - 1);
  for (size_t i = 0; i < order.size(); ++i) order[i] = (int)i;
  std::shuffle(order.begin(), order.end(), rng);
  // Called twice for each i, once for the drawing and once for memory, with its own random draw
  // each time. The two lists share the order but may differ in which pieces are turned.
  auto piece = [&](int i) {
    AcDbPolyline* p = makePline({chain[i], {chain[i + 1].x, chain[i + 1].y, 0}});
    if (rng() % 2) CAcEntOpr::Reverse(p);
    return p;
  };

  AcArray<AcDbObjectId> list;
  AcArray<void*> mem;
  for (int i : order) {
    list.append(CAcEntAdd::AddEntity(piece(i), db, 1));
    mem.append(piece(i));
  }
  AcArray<AcDbObjectId> out = CAcEntOpr::MergePline(list, 1e-6, 1);
  ASSERT_EQ(out.length(), 1);
  {
    Open<AcDbPolyline> merged(out[0]);
    ASSERT_TRUE(merged);
    // 24 pieces of two vertices make 48, less 23 joints, gives 25. The outline is compared rather
    // than the vertices, because the result may run either way along the chain.
    EXPECT_EQ(merged->numVerts(), chain.size());
    expectSameOutline(merged.p, original);
  }
  // The other 23 pieces are erased; original was not added to the drawing and does not count.
  EXPECT_EQ(modelCount(), 1u);

  CAcEntOpr::MergePline(mem, 1e-6);
  ASSERT_EQ(mem.length(), 1);
  AcDbPolyline* merged = AcDbPolyline::cast(static_cast<AcDbEntity*>(mem[0]));
  EXPECT_EQ(merged->numVerts(), chain.size());
  expectSameOutline(merged, original);
  CAcEntOpr::DeleteEntity(mem);
  delete original;
}

namespace {
// A small random set: ends on a coarse grid so that many meet, a few in
// another plane, closed ones, a line among them, a few ends far out or not
// numbers at all.
std::vector<AcDbEntity*> randomSet(std::mt19937& rng) {
  // The caller owns the entities, which belong to no drawing yet. There are 2 to 10 of them.
  std::vector<AcDbEntity*> set;
  int n = 2 + (int)(rng() % 9);
  // now and then a coordinate no grid cell holds
  auto coord = [&] {
    // Usually a whole number from 0 to 3, in one case of five moved by 0.004. Ends 0.004 apart on
    // one axis meet at tolerance 0.005; moved on both axes they are about 0.0057 apart and meet
    // only from 0.01 on.
    unsigned r = rng() % 80;
    if (r == 0) return 1e300;
    if (r == 1) return std::nan("");
    return (double)(rng() % 4) + ((rng() % 5 == 0) ? 0.004 : 0.0);
  };
  for (int i = 0; i < n; ++i) {
    if (rng() % 10 == 0) {
      set.push_back(new AcDbLine(AcGePoint3d(coord(), coord(), 0), AcGePoint3d(coord(), coord(), 0)));
      continue;
    }
    Verts v;
    // One to three vertices. A polyline of a single vertex starts and ends at the same point, so
    // several end tests can hold for it at once.
    int k = 1 + (int)(rng() % 3);
    for (int j = 0; j < k; ++j) v.push_back({coord(), coord(), (rng() % 3 == 0) ? 0.5 : 0.0});
    // The order in which the arguments draw from rng is up to the compiler, so a seed may give
    // other sets elsewhere. Both ways still get copies of the same set.
    set.push_back(makePline(v, rng() % 8 == 0, rng() % 10 == 0 ? 1.0 : 0.0));
  }
  return set;
}

// What one way did, in a form that can be compared although the two ways work on different ids and
// pointers.
struct Outcome {
  std::vector<int> order;  // positions of the results, or of the kept elements
  std::vector<std::string> shapes;
  std::vector<int> erased;
  // Shapes are compared as text, so two coordinates that are not numbers count as equal, which
  // comparing doubles would deny. The text has six decimals.
  bool operator==(const Outcome& o) const { return order == o.order && shapes == o.shapes && erased == o.erased; }
};

std::string shapeOf(const AcDbEntity* e) {
  // A null element passes through the cast as null and is named on the next line. Other entities
  // are told apart by class name only.
  if (auto* pl = AcDbPolyline::cast(e)) return show(vertsOf(pl), pl->isClosed());
  if (!e) return "null";
  std::wstring w = e->isA()->name();
  return std::string(w.begin(), w.end());
}
}  // namespace

// The end-point index against the plain scan: same results, same order,
// same shapes, same polylines erased or kept, by id and in memory.
TEST_F(Merge, IndexGivesWhatTheScanGives) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::vector<AcDbEntity*> set = randomSet(rng);
    // 0.005 is listed twice and so drawn twice as often. The huge and infinite values test the
    // index where a distance can no longer be turned into ordinary grid cells.
    double tol = std::vector<double>{0, 0.005, 0.01, 1.0, 0.005, 1e200, INFINITY}[rng() % 7];
    int erase = (int)(rng() % 2);

    Outcome byId[2], inMemory[2];
    // Way 0 is the plain scan and way 1 the index. Merging changes its input, so each way gets
    // fresh clones.
    for (int way = 0; way < 2; ++way) {
      AcArray<AcDbObjectId> list;
      AcArray<void*> mem;
      for (AcDbEntity* e : set) {
        list.append(CAcEntAdd::AddEntity(AcDbEntity::cast(e->clone()), db, 1));
        mem.append(e->clone());
      }
      AcArray<AcDbObjectId> out =
          way ? CAcEntOpr::MergePline(list, tol, erase) : CAcPlineScan::MergePline(list, tol, erase);
      // Positions in the list stand for the ids, which differ between the two ways.
      for (int i = 0; i < out.length(); ++i) byId[way].order.push_back(list.find(out[i]));
      for (int i = 0; i < list.length(); ++i) {
        byId[way].erased.push_back(CAcEntOpr::IsErasedEntity(list[i]));
        AcDbEntity* e = nullptr;
        // The last argument also opens erased entities, so the shapes of polylines merged away are
        // compared too.
        if (acdbOpenAcDbEntity(e, list[i], AcDb::kForRead, true) == Acad::eOk) {
          byId[way].shapes.push_back(shapeOf(e));
          e->close();
        }
      }
      // Copied before the merge shortens mem. The old pointers serve only to look up positions by
      // address and are not followed.
      AcArray<void*> before = mem;
      if (way)
        CAcEntOpr::MergePline(mem, tol);
      else
        CAcPlineScan::MergePline(mem, tol);
      for (int i = 0; i < mem.length(); ++i) {
        inMemory[way].order.push_back(before.find(mem[i]));
        inMemory[way].shapes.push_back(shapeOf(static_cast<AcDbEntity*>(mem[i])));
      }
      CAcEntOpr::DeleteEntity(mem);
    }
    EXPECT_TRUE(byId[0] == byId[1]);
    EXPECT_TRUE(inMemory[0] == inMemory[1]);
    for (AcDbEntity* e : set) delete e;
  }
}
