// CAcEntOpr: colours (deep and plain), widths, erasing, transforms, copies,
// deep clones and draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcOpr.h"
#include "dbents.h"
#include "dbpl.h"
#include "ent_support.h"

namespace {
// Lists the ids in the order of the block's iterator, which skips erased entities. A block that
// cannot be opened gives an empty list, so a caller that loops over the result should first check
// that it is not empty.
std::vector<AcDbObjectId> blockIds(AcDbObjectId blk) {
  std::vector<AcDbObjectId> r;
  Open<AcDbBlockTableRecord> b(blk);
  if (!b) return r;
  AcDbBlockTableRecordIterator* it = nullptr;
  b->newIterator(it);
  for (; !it->done(); it->step()) {
    AcDbObjectId id;
    it->getEntityId(id);
    r.push_back(id);
  }
  // newIterator allocates the iterator and leaves it to the caller to delete.
  delete it;
  return r;
}
}  // namespace

class EntEdit : public CurrentDrawing {
protected:
  AcDbObjectId line(double x0, double y0, double x1, double y1) {
    return CAcEntAdd::AddLine(P(x0, y0), P(x1, y1), {}, nullptr, nullptr);
  }
  // An open polyline of three straight segments.
  AcDbObjectId zigzag() {
    // The polyline is not closed, so the side from 0,10 back to 0,0 is missing. The tests that
    // count three pieces after an explosion rely on this.
    auto* pl = new AcDbPolyline;
    pl->addVertexAt(0, AcGePoint2d(0, 0));
    pl->addVertexAt(1, AcGePoint2d(10, 0));
    pl->addVertexAt(2, AcGePoint2d(10, 10));
    pl->addVertexAt(3, AcGePoint2d(0, 10));
    return CAcEntAdd::AddEntity(pl, db, 1);
  }
  AcDbObjectId insert(AcDbObjectId blk) { return CAcEntAdd::AddEntity(new AcDbBlockReference(P(0, 0), blk), db, 1); }
};

TEST_F(EntEdit, SetColorPlainAndDeep) {
  // An id that cannot be opened: nothing.
  EXPECT_TRUE(CAcEntOpr::SetColor(AcDbObjectId(), 1, db).isEmpty());

  // Without a database the polyline is only recoloured.
  AcDbObjectId pl = zigzag();
  // The result lists the entities that now carry the colour, so without an explosion it is the id
  // passed in.
  EXPECT_EQ(vec(CAcEntOpr::SetColor(pl, 1, nullptr)), std::vector<AcDbObjectId>{pl});
  EXPECT_EQ(colorOf(pl), 1);

  // With one it is replaced by three red lines in the same space.
  AcArray<AcDbObjectId> pieces = CAcEntOpr::SetColor(pl, 1, db);
  ASSERT_EQ(pieces.length(), 3);
  // After the explosion the old id stands for an erased entity. Callers have to go on with the
  // returned ids.
  EXPECT_EQ(CAcEntOpr::IsErasedEntity(pl), 1);
  const double ends[3][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}};
  for (int i = 0; i < 3; ++i) {
    Open<AcDbLine> l(pieces[i]);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->colorIndex(), 1);
    EXPECT_EQ(l->ownerId(), db->modelSpaceId());
    expectPt(l->startPoint(), ends[i][0], ends[i][1]);
    expectPt(l->endPoint(), ends[i][2], ends[i][3]);
  }
  // Model space now holds just the three lines, in the order of the segments. The erased polyline
  // is no longer listed.
  EXPECT_EQ(modelIds(db), vec(pieces));
}

// Colouring a reference reaches down through nested definitions, so the circle in outer, the
// reference to inner and the line in inner are recoloured. The reference itself is kept and not
// exploded, although a database is given. If the host accepts the block that inserts itself, the
// call also has to end instead of following that reference for ever.
TEST_F(EntEdit, SetColorGoesIntoBlockDefinitionsOnce) {
  // inner holds a line; outer holds a circle and a reference to inner.
  AcDbObjectId inner = block(L"INNER", {new AcDbLine(P(0, 0), P(1, 0))});
  AcDbObjectId outer = block(L"OUTER", {new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 2)});
  bool selfKept = false;
  {
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, outer, AcDb::kForWrite), Acad::eOk);
    auto* ref = new AcDbBlockReference(P(5, 0), inner);
    rec->appendAcDbEntity(ref);
    ref->close();
    // a damaged drawing: the block also inserts itself (the host refuses it)
    auto* self = new AcDbBlockReference(P(9, 0), outer);
    // Whether the host takes the entity decides who owns it. Once appended it belongs to the
    // drawing and is only closed; if refused it is still the test's to delete.
    selfKept = rec->appendAcDbEntity(self) == Acad::eOk;
    if (selfKept)
      self->close();
    else
      delete self;
    // The record was opened for writing and has to be closed before SetColor opens the same block.
    rec->close();
  }
  AcDbObjectId ref = insert(outer);
  EXPECT_EQ(vec(CAcEntOpr::SetColor(ref, 3, db)), std::vector<AcDbObjectId>{ref});
  EXPECT_EQ(colorOf(ref), 3);
  for (AcDbObjectId blk : {inner, outer}) {
    std::vector<AcDbObjectId> ids = blockIds(blk);
    ASSERT_FALSE(ids.empty());
    for (AcDbObjectId id : ids) EXPECT_EQ(colorOf(id), 3);
  }
  // The count shows that recolouring neither added nor lost entities: the circle and the reference
  // to inner, plus the reference to itself where it was accepted.
  EXPECT_EQ(blockIds(outer).size(), selfKept ? 3u : 2u);

  // The array form: pieces of exploded entities included, in order.
  AcDbObjectId l = line(0, 0, 1, 1), pl = zigzag();
  AcArray<AcDbObjectId> ids;
  ids.append(l);
  ids.append(pl);
  AcArray<AcDbObjectId> out = CAcEntOpr::SetColor(ids, 5, db);
  // The line gives one id and the polyline three, so 1 + 3 = 4, and the line stays first because
  // it was passed first.
  ASSERT_EQ(out.length(), 4);
  EXPECT_EQ(out[0], l);
  for (int i = 0; i < out.length(); ++i) EXPECT_EQ(colorOf(out[i]), 5);
}

// The width lands in a different place for each kind: the constant width of a lightweight
// polyline, the line weight of a line, which has no width of its own, and the vertices together
// with the defaults of a 2D polyline.
TEST_F(EntEdit, Widths) {
  double w = 0.5;
  EXPECT_EQ(CAcEntOpr::SetCurveLinewidth(nullptr, w), 0);

  AcDbPolyline lw;
  lw.addVertexAt(0, AcGePoint2d(0, 0));
  lw.addVertexAt(1, AcGePoint2d(1, 0));
  EXPECT_EQ(CAcEntOpr::SetCurveLinewidth(&lw, w), 1);
  double cw = 0;
  ASSERT_EQ(lw.getConstantWidth(cw), Acad::eOk);
  EXPECT_DOUBLE_EQ(cw, 0.5);

  AcDbLine ln(P(0, 0), P(1, 0));
  EXPECT_EQ(CAcEntOpr::SetCurveLinewidth(&ln, w), 1);
  EXPECT_EQ(ln.lineWeight(), CAcOpr::DoubleToLnWeight(0.5));

  // A 2D polyline in no database: its vertices cannot be reached.
  AcGePoint3dArray pts;
  pts.append(P(0, 0));
  pts.append(P(5, 0));
  pts.append(P(5, 5));
  auto* free2d = new AcDb2dPolyline(AcDb2dPolyline::k2dSimplePoly, pts);
  // The 0 reports the failure. The same object is then added to the drawing, where its vertices
  // can be opened by id and the call succeeds.
  EXPECT_EQ(CAcEntOpr::Set2dPolylineWidth(free2d, 2), 0);
  // In the drawing every plain vertex gets the width, and the defaults too.
  AcDbObjectId id = CAcEntAdd::AddEntity(free2d, db, 1);
  {
    AcDb2dPolyline* p2 = nullptr;
    ASSERT_EQ(acdbOpenObject(p2, id, AcDb::kForWrite), Acad::eOk);
    double two = 2;
    EXPECT_EQ(CAcEntOpr::SetCurveLinewidth(p2, two), 1);
    EXPECT_DOUBLE_EQ(p2->defaultStartWidth(), 2);
    // Closed here so that the polyline and its vertices can be opened again for reading below.
    p2->close();
  }
  Open<AcDb2dPolyline> p2(id);
  AcDbObjectIterator* it = p2->vertexIterator();
  int n = 0;
  for (it->start(); !it->done(); it->step(), ++n) {
    Open<AcDb2dVertex> v(it->objectId());
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->startWidth(), 2);
    EXPECT_DOUBLE_EQ(v->endWidth(), 2);
  }
  delete it;
  // Without this count the loop would also pass if it met no vertex at all.
  EXPECT_EQ(n, 3);
}

// Erasing only marks an entity: its id stays valid and the entity can be restored with its
// geometry. A null id does not count as erased. That is why there are two filters: dropping the
// null ids leaves the erased b in the list, and dropping the erased ones then takes it out.
TEST_F(EntEdit, EraseAndRestore) {
  AcDbObjectId a = line(0, 0, 1, 0), b = line(0, 1, 1, 1), c = line(0, 2, 1, 2);
  CAcEntOpr::ClearEntity(b);
  EXPECT_EQ(CAcEntOpr::IsErasedEntity(b), 1);
  EXPECT_EQ(CAcEntOpr::IsErasedEntity(a), 0);
  EXPECT_EQ(CAcEntOpr::IsErasedEntity(AcDbObjectId()), 0);

  AcArray<AcDbObjectId> ids;
  for (AcDbObjectId id : {a, AcDbObjectId(), b, c}) ids.append(id);
  AcArray<AcDbObjectId> noNull = ids;
  CAcEntOpr::ClearNullEntity(noNull);
  EXPECT_EQ(vec(noNull), (std::vector<AcDbObjectId>{a, b, c}));
  CAcEntOpr::RemoveErasedEntity(noNull);
  EXPECT_EQ(vec(noNull), (std::vector<AcDbObjectId>{a, c}));

  CAcEntOpr::CancelClearEntity(b);
  EXPECT_EQ(CAcEntOpr::IsErasedEntity(b), 0);
  Open<AcDbLine> l(b);
  ASSERT_TRUE(l);
  expectPt(l->startPoint(), 0, 1);

  // The array forms take copies: the caller's array stays.
  CAcEntOpr::ClearEntity(ids);
  EXPECT_EQ(ids.length(), 4);
  EXPECT_EQ(CAcEntOpr::IsErasedEntity(c), 1);
  CAcEntOpr::CancelClearEntity(ids);
  EXPECT_EQ(CAcEntOpr::IsErasedEntity(c), 0);

  CArray<AcDbEntity*, AcDbEntity*> owned;
  owned.Add(new AcDbLine(P(0, 0), P(1, 1)));
  owned.Add(nullptr);
  // This form deletes the objects themselves and empties the caller's array. It accepts the null
  // element, and the line has to come from the heap.
  CAcEntOpr::DeleteEntity(owned);
  EXPECT_EQ(owned.GetSize(), 0);
}

// Each transform in its four forms moves the same line to the same place.
TEST_F(EntEdit, TransformsInEveryForm) {
  // The lambdas capture nothing, so they convert to plain function pointers, and their parameter
  // types choose between the overloads for ids and for memory. The move is the difference of its
  // two points, 3,-2, which takes 1,0 to 4,-2. The rotation is about the line's own start, so only
  // the end moves, from 2,0 to 1,1.
  struct Case {
    const char* name;
    void (*byIds)(const AcArray<AcDbObjectId>&);
    void (*byMemory)(const AcArray<void*>&);
    double x0, y0, x1, y1;  // where (1,0)-(2,0) ends up
  };
  const Case cases[] = {
      {"move", [](const AcArray<AcDbObjectId>& i) { CAcEntOpr::MoveEntity(i, P(1, 1, 0), P(4, -1, 0)); },
       [](const AcArray<void*>& e) { CAcEntOpr::MoveEntity(e, P(1, 1, 0), P(4, -1, 0)); }, 4, -2, 5, -2},
      {"rotate", [](const AcArray<AcDbObjectId>& i) { CAcEntOpr::RotateEntity(i, P(1, 0), M_PI / 2); },
       [](const AcArray<void*>& e) { CAcEntOpr::RotateEntity(e, P(1, 0), M_PI / 2); }, 1, 0, 1, 1},
      {"scale", [](const AcArray<AcDbObjectId>& i) { CAcEntOpr::ScaleEntity(i, P(0, 0), 3); },
       [](const AcArray<void*>& e) { CAcEntOpr::ScaleEntity(e, P(0, 0), 3); }, 3, 0, 6, 0},
      // across the line y = x
      {"mirror", [](const AcArray<AcDbObjectId>& i) { CAcEntOpr::MirrorEntity(i, P(0, 0), P(5, 5)); },
       [](const AcArray<void*>& e) { CAcEntOpr::MirrorEntity(e, P(0, 0), P(5, 5)); }, 0, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbObjectId id = line(1, 0, 2, 0);
    AcArray<AcDbObjectId> ids;
    // The null element comes first, so a loop that stopped at it would leave the line unmoved and
    // fail the case.
    ids.append(AcDbObjectId());
    ids.append(id);
    c.byIds(ids);
    {
      Open<AcDbLine> l(id);
      ASSERT_TRUE(l);
      expectPt(l->startPoint(), c.x0, c.y0);
      expectPt(l->endPoint(), c.x1, c.y1);
    }
    AcDbLine mem(P(1, 0), P(2, 0));
    AcArray<void*> ents;
    ents.append(nullptr);
    ents.append(&mem);
    c.byMemory(ents);
    expectPt(mem.startPoint(), c.x0, c.y0);
    expectPt(mem.endPoint(), c.x1, c.y1);
  }
}

TEST_F(EntEdit, MirrorKeepsArcsAndTextsInPlace) {
  // Across the x axis: the arc from (1,5) to (0,6) about (0,5) becomes the
  // arc from (0,-6) to (1,-5) about (0,-5), still counter-clockwise.
  AcDbObjectId arc = CAcEntAdd::AddArc(P(0, 5), 1, 0, M_PI / 2, {}, nullptr, nullptr);
  AcDbObjectId text = CAcEntAdd::AddText(P(2, 3), L"AB", 0, CAcTextStyle(2.5, 1, AcDbObjectId()), AcDb::kTextLeft, AcDb::kTextBase, {}, nullptr, nullptr);
  ASSERT_FALSE(text.isNull());
  AcDbObjectId single = CAcEntOpr::MirrorEntity(arc, P(-1, 0), P(1, 0));
  // The same id shows that the arc is changed in place and not copied.
  EXPECT_EQ(single, arc);
  {
    Open<AcDbArc> a(arc);
    ASSERT_TRUE(a);
    expectPt(a->center(), 0, -5);
    EXPECT_NEAR(a->radius(), 1, 1e-9);
    AcGePoint3d s, e, m;
    a->getStartPoint(s);
    a->getEndPoint(e);
    double p0, p1;
    a->getStartParam(p0);
    a->getEndParam(p1);
    // The ends alone do not settle which way round the arc runs. The point halfway in parameter
    // lies at 315 degrees for the quarter arc, while the three-quarter arc between the same ends
    // would have it on the opposite side of the centre.
    a->getPointAtParam((p0 + p1) / 2, m);
    expectPt(s, 0, -6);
    expectPt(e, 1, -5);
    expectPt(m, std::sqrt(0.5), -5 - std::sqrt(0.5));
  }
  AcArray<AcDbObjectId> ids;
  ids.append(text);
  EXPECT_EQ(vec(CAcEntOpr::MirrorEntity(ids, P(0, 0), P(0, 1))), std::vector<AcDbObjectId>{text});
  Open<AcDbText> t(text);
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->position().x, -2, 1e-9);
  EXPECT_NEAR(t->position().y, 3, 1e-9);
}

TEST_F(EntEdit, CopiesSkipWhatCannotBeOpened) {
  AcDbObjectId a = line(0, 0, 1, 0), b = line(0, 1, 1, 1);
  AcArray<AcDbObjectId> ids;
  for (AcDbObjectId id : {a, AcDbObjectId(), b}) ids.append(id);
  AcArray<AcDbObjectId> copies = CAcEntOpr::CopyEntity(ids, P(0, 0), P(10, 0));
  // The null id gets no place in the result, so the positions no longer match: b is third in ids
  // but its copy is second here. A caller cannot pair sources and copies by index when some ids
  // fail.
  ASSERT_EQ(copies.length(), 2);
  {
    Open<AcDbLine> l(copies[1]);
    ASSERT_TRUE(l);
    expectPt(l->startPoint(), 10, 1);
    Open<AcDbLine> src(b);
    expectPt(src->startPoint(), 0, 1);
  }
  AcArray<AcDbObjectId> mirrors = CAcEntOpr::GetMirrorEntity(ids, P(0, -1), P(1, -1));
  ASSERT_EQ(mirrors.length(), 2);
  {
    Open<AcDbLine> l(mirrors[1]);
    // Mirrored across y = -1, the start at y = 1 lies 2 above the line and lands 2 below it, at
    // -3.
    expectPt(l->startPoint(), 0, -3);
  }
  EXPECT_TRUE(CAcEntOpr::CopyEntity(AcDbObjectId(), P(0, 0), P(1, 0)).isNull());
  // Two sources, two copies and two mirrored ones make six; the failed copy of the null id added
  // nothing.
  EXPECT_EQ(modelCount(), 6u);

  // In memory: clones of the non-null elements only.
  AcDbLine mem(P(0, 0), P(2, 0));
  AcArray<void*> ents;
  ents.append(nullptr);
  ents.append(&mem);
  // The clones belong to the caller and are deleted below, while mem stays on the stack and is not
  // moved. Across x = 1 the start 0,0 goes to 2,0.
  AcArray<void*> clones = CAcEntOpr::GetMirrorEntity(ents, P(1, 0), P(1, 1));
  ASSERT_EQ(clones.length(), 1);
  auto* c = static_cast<AcDbLine*>(clones[0]);
  expectPt(c->startPoint(), 2, 0);
  expectPt(mem.startPoint(), 0, 0);
  CAcEntOpr::DeleteEntity(clones);
  EXPECT_EQ(CAcEntOpr::CopyEntity(static_cast<const AcDbEntity*>(nullptr), P(0, 0), P(1, 0)), nullptr);
}

TEST_F(EntEdit, CloneEntityIntoABlock) {
  AcDbObjectId src = line(0, 0, 3, 4);
  AcDbObjectId blk = block(L"TARGET", {});
  AcDbObjectId newId;
  CAcEntOpr::CloneEntity(src, blk, newId);
  ASSERT_FALSE(newId.isNull());
  EXPECT_NE(newId, src);
  EXPECT_EQ(blockIds(blk), std::vector<AcDbObjectId>{newId});
  Open<AcDbLine> l(newId);
  expectPt(l->endPoint(), 3, 4);

  // The output id is written only on success. It holds src beforehand so that the test can tell an
  // untouched value from one reset to null.
  AcDbObjectId untouched = src;
  CAcEntOpr::CloneEntity(AcDbObjectId(), blk, untouched);
  EXPECT_EQ(untouched, src);
}

// The list runs from back to front. From a, b, c, the flag 1 brings a to the end and so to the
// front, and the flag 0 sends c to the beginning. The entities that are not moved keep their order
// among themselves.
TEST_F(EntEdit, DrawOrderByCommandAndDirectCallAgree) {
  AcDbObjectId a = line(0, 0, 1, 0), b = line(0, 1, 1, 1), c = line(0, 2, 1, 2);
  EXPECT_EQ(CAcEntOpr::SetEntDrawOrder(a, 1), 1);
  EXPECT_EQ(modelIds(db), (std::vector<AcDbObjectId>{b, c, a}));
  EXPECT_EQ(CAcEntOpr::SetEntDrawOrder(c, 0), 1);
  std::vector<AcDbObjectId> byCommand = modelIds(db);
  EXPECT_EQ(byCommand, (std::vector<AcDbObjectId>{c, b, a}));

  // The direct call gives the same order from the same start.
  AcDbObjectId d = line(0, 3, 1, 3);
  AcDbObjectIdArray one;
  one.append(d);
  // B sends to the back and F brings to the front. Any new entity starts in front, so d has to
  // travel the whole way, and SendEntsToTop then brings it back to the end.
  ASSERT_EQ(acedHostDrawOrder(one, L'B'), Acad::eOk);
  EXPECT_EQ(modelIds(db), (std::vector<AcDbObjectId>{d, c, b, a}));
  CAcEntOpr::SendEntsToTop(d);
  EXPECT_EQ(modelIds(db), (std::vector<AcDbObjectId>{c, b, a, d}));
  one[0] = c;
  ASSERT_EQ(acedHostDrawOrder(one, L'F'), Acad::eOk);
  EXPECT_EQ(modelIds(db), (std::vector<AcDbObjectId>{b, a, d, c}));
  // An unknown letter is refused with an error.
  EXPECT_EQ(acedHostDrawOrder(one, L'X'), Acad::eInvalidInput);
}
