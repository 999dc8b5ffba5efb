// CAcEntAdd: groups dropping null ids, plain polylines, clip boundaries kept
// as spatial filter data, anonymous blocks with the status-bar meter and the
// reduced clipped copy of an area.
#include <gtest/gtest.h>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcOpr.h"
#include "aced.h"
#include "dbdict.h"
#include "dbgroup.h"
#include "dbindex.h"
#include "dbpl.h"
#include "dbspfilt.h"
#include "ent_support.h"

namespace {
// Lets a test write its outline in one expression; the result can be passed on directly as an
// argument.
AcGePoint3dArray pts(std::initializer_list<AcGePoint3d> l) {
  AcGePoint3dArray a;
  for (const AcGePoint3d& p : l) a.append(p);
  return a;
}

// The values mean something only when found is true. The defaults stand for a reference without a
// clip boundary.
struct FilterData {
  bool found = false;
  AcGePoint2dArray points;
  AcGeVector3d normal;
  double elevation = 0, front = 0, back = 0;
  Adesk::Boolean enabled = false;
  AcGeMatrix3d inverse;
};
// Reads the clip boundary back from the reference. An id that is no block reference and a
// reference without a spatial filter both give found = false, so tests can use it to show that
// nothing was attached.
FilterData filterOf(AcDbObjectId refId) {
  FilterData d;
  Open<AcDbBlockReference> ref(refId);
  if (!ref) return d;
  AcDbFilter* f = nullptr;
  if (AcDbIndexFilterManager::getFilter(ref.p, AcDbSpatialFilter::desc(), AcDb::kForRead, f) != Acad::eOk) return d;
  auto* sf = AcDbSpatialFilter::cast(f);
  if (sf) {
    d.found = true;
    sf->getDefinition(d.points, d.normal, d.elevation, d.front, d.back, d.enabled);
    sf->getOriginalInverseBlockXform(d.inverse);
  }
  // The filter was handed over open for read and is closed whether or not the cast succeeded. Left
  // open, it would block a later write to it.
  f->close();
  return d;
}

// Lists the entities in the order in which the record holds them. Tests depend on that order, for
// example to find the outline first in a reduced copy.
std::vector<AcDbObjectId> blockEntities(AcDbObjectId blockId) {
  std::vector<AcDbObjectId> out;
  Open<AcDbBlockTableRecord> rec(blockId);
  if (!rec) return out;
  AcDbBlockTableRecordIterator* it = nullptr;
  rec->newIterator(it);
  for (; !it->done(); it->step()) {
    AcDbObjectId id;
    it->getEntityId(id);
    out.push_back(id);
  }
  // The caller owns the iterator that newIterator returns.
  delete it;
  return out;
}

// Draws in the current drawing, without naming a layer, for tests that only care about the
// geometry.
AcDbObjectId line(AcGePoint3d a, AcGePoint3d b) { return CAcEntAdd::AddLine(a, b, {}, nullptr, nullptr); }
}  // namespace

class EntAddGroup : public CurrentDrawing {};

TEST_F(EntAddGroup, GroupsDropNullIdsAndUnnamedGroupsStayApart) {
  AcDbObjectId a = line(P(0, 0), P(1, 0)), b = line(P(0, 1), P(1, 1)), c = line(P(0, 2), P(1, 2));
  AcDbObjectIdArray ids;
  ids.append(a);
  // The null id stands in the middle, so dropping it must also close the gap: the caller's own
  // array shrinks from three ids to two, with a and b still in order.
  ids.append(AcDbObjectId());
  ids.append(b);
  AcDbObjectId g1 = CAcEntAdd::AddGroup(ids, nullptr, L"*a");
  ASSERT_FALSE(g1.isNull());
  ASSERT_EQ(2, ids.length());
  EXPECT_EQ(a, ids[0]);
  EXPECT_EQ(b, ids[1]);
  AcDbObjectIdArray members;
  ASSERT_EQ(1, CAcEntOpr::GetGroupIdArray(members, g1));
  ASSERT_EQ(2, members.length());
  EXPECT_EQ(a, members[0]);
  EXPECT_EQ(b, members[1]);

  // a second unnamed group does not replace the first
  AcDbObjectIdArray more;
  more.append(c);
  // The same name as for the first group. An unnamed group gets a name of its own from the
  // drawing, so both must be in the dictionary afterwards.
  AcDbObjectId g2 = CAcEntAdd::AddGroup(more, db, L"*a");
  ASSERT_FALSE(g2.isNull());
  EXPECT_NE(g1, g2);
  EXPECT_FALSE(g1.isErased());
  AcDbDictionary* groups = nullptr;
  ASSERT_EQ(db->getGroupDictionary(groups, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(2u, groups->numEntries());
  // Closed again before AddGroup is called the next time, since that call may need to write to the
  // dictionary.
  groups->close();
  {
    Open<AcDbGroup> open(g2);
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isAnonymous());
  }

  // only null ids: nothing is made
  AcDbObjectIdArray nulls;
  nulls.append(AcDbObjectId());
  nulls.append(AcDbObjectId());
  // Dropping the null ids leaves nothing to group. The array comes back empty, the result is a
  // null id, and the dictionary still holds two groups.
  EXPECT_TRUE(CAcEntAdd::AddGroup(nulls, db, L"*a").isNull());
  EXPECT_EQ(0, nulls.length());
  ASSERT_EQ(db->getGroupDictionary(groups, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(2u, groups->numEntries());
  groups->close();
}

TEST_F(EntAddGroup, PolylinesTakeOneVertexPerPointWithItsBulge) {
  AcGeDoubleArray bulges;
  bulges.append(0.5);
  bulges.append(-1);
  bulges.append(0);
  AcDbObjectId id;
  // Each bulge belongs to the segment that starts at its point. The polyline is open, so the one
  // for the last point bends nothing.
  CAcEntAdd::DrawPolyline(pts({P(0, 0, 7), P(10, 0), P(10, 10)}), bulges, id);
  ASSERT_FALSE(id.isNull());
  {
    Open<AcDbPolyline> pl(id);
    ASSERT_TRUE(pl);
    ASSERT_EQ(3u, pl->numVerts());
    EXPECT_FALSE(pl->isClosed());
    double b = 0;
    pl->getBulgeAt(0, b);
    EXPECT_DOUBLE_EQ(0.5, b);
    pl->getBulgeAt(1, b);
    EXPECT_DOUBLE_EQ(-1, b);
    AcGePoint2d p;
    pl->getPointAt(2, p);
    EXPECT_DOUBLE_EQ(10, p.x);
    EXPECT_DOUBLE_EQ(10, p.y);
  }
  AcDbObjectId plain;
  CAcEntAdd::DrawPolyline(pts({P(1, 1), P(2, 2)}), plain);
  Open<AcDbPolyline> pl(plain);
  ASSERT_TRUE(pl);
  // Starts at 1, so the 0 expected below must really come from the polyline and not from the
  // variable.
  double b = 1;
  pl->getBulgeAt(0, b);
  EXPECT_DOUBLE_EQ(0, b);
}

TEST_F(EntAddGroup, ClipBoundariesKeepTheBoundaryInBlockCoordinates) {
  // The local variable has the same name as the fixture's member function and hides it, hence the
  // explicit this.
  AcDbObjectId block = this->block(L"B", {new AcDbLine(P(0, 0), P(10, 10))});
  struct Case {
    const char* what;
    int tilemode;
    double rotation;
    double want;  // elevation expected
  } cases[] = {{"model space", 1, 0, 5}, {"model space, turned", 1, M_PI / 2, 5}, {"paper space", 0, 0, 2}};
  // The two elevations differ, so taking the one for the wrong space shows up as 2 in place of 5
  // or the other way round.
  ASSERT_EQ(RTNORM, CAcOpr::SetVar(L"ELEVATION", 5.0));
  ASSERT_EQ(RTNORM, CAcOpr::SetVar(L"PELEVATION", 2.0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* ref = new AcDbBlockReference(P(100, 50), block);
    ref->setRotation(c.rotation);
    ref->setScaleFactors(AcGeScale3d(2, 2, 2));
    AcDbObjectId refId = addToModel(db, ref);
    // Set before the boundary is added, because this variable decides which elevation is used. The
    // reference itself is in model space in all three cases.
    ASSERT_EQ(RTNORM, CAcOpr::SetVar(L"TILEMODE", c.tilemode));
    // The boundary is given in drawing coordinates and kept in those of the block. The insertion
    // point (100, 50) therefore becomes (0, 0), and the distance of 20 is halved by the scale of
    // 2. For the reference turned by 90 degrees, (10, 0) is turned back to (0, -10).
    CAcEntAdd::AddClipBound(refId, pts({P(100, 50), P(120, 50), P(120, 70)}));
    FilterData f = filterOf(refId);
    ASSERT_TRUE(f.found);
    ASSERT_EQ(3, f.points.length());
    // (120, 50) is 20 along x from the insertion: 10 block units, turned back
    const AcGePoint2d want1 = c.rotation == 0 ? AcGePoint2d(10, 0) : AcGePoint2d(0, -10);
    EXPECT_NEAR(0, f.points[0].x, 1e-9);
    EXPECT_NEAR(0, f.points[0].y, 1e-9);
    EXPECT_NEAR(want1.x, f.points[1].x, 1e-9);
    EXPECT_NEAR(want1.y, f.points[1].y, 1e-9);
    EXPECT_TRUE(f.normal.isEqualTo(AcGeVector3d::kZAxis));
    EXPECT_DOUBLE_EQ(c.want, f.elevation);
    // Limits this far away cut nothing off in depth, so only the outline clips.
    EXPECT_DOUBLE_EQ(1e300, f.front);
    EXPECT_DOUBLE_EQ(-1e300, f.back);
    EXPECT_TRUE(f.enabled);
    Open<AcDbBlockReference> open(refId);
    // The inverse of the block transform is kept with the filter. It must match the reference as
    // placed, with its rotation and scale.
    EXPECT_TRUE(f.inverse.isEqualTo(open->blockTransform().inverse()));
  }
  // The last case left the drawing in paper space; the checks that follow belong to model space
  // again.
  ASSERT_EQ(RTNORM, CAcOpr::SetVar(L"TILEMODE", 1));
  // not a block reference, or a boundary the filter refuses: nothing happens
  AcDbObjectId l = line(P(0, 0), P(1, 1));
  CAcEntAdd::AddClipBound(l, pts({P(0, 0), P(1, 0), P(1, 1)}));
  AcDbObjectId bare = addToModel(db, new AcDbBlockReference(P(0, 0), block));
  // A single point encloses nothing, so the filter refuses it and the reference must stay without
  // one.
  CAcEntAdd::AddClipBound(bare, pts({P(0, 0)}));
  EXPECT_FALSE(filterOf(bare).found);
}

TEST_F(EntAddGroup, AnonymousBlocksHoldMovedClonesAndShowTheMeter) {
  AcDbObjectId a = line(P(0, 0), P(10, 0)), b = line(P(0, 10), P(10, 10));
  AcDbObjectIdArray ids;
  ids.append(a);
  ids.append(b);
  // The log is shared by the whole test program, so it is emptied to leave just the entries of the
  // next call.
  acedHostStatusBarLog().clear();
  // The two corners (0, 0) and (10, 10) fix the base point at their middle, (5, 5). The clones are
  // moved by (-5, -5), so the line from (0, 0) to (10, 0) runs from (-5, -5) to (5, -5) inside the
  // block. The reference then goes to (50, 60).
  AcDbObjectId refId = CAcEntAdd::MakeNonameBlkNew(ids, P(0, 0), P(10, 10), P(50, 60), 2, 3, 0, AcGePoint3dArray());
  ASSERT_FALSE(refId.isNull());
  AcDbObjectId blockId;
  {
    Open<AcDbBlockReference> ref(refId);
    ASSERT_TRUE(ref);
    expectPt(ref->position(), 50, 60);
    EXPECT_DOUBLE_EQ(2, ref->scaleFactors().sx);
    EXPECT_DOUBLE_EQ(3, ref->scaleFactors().sy);
    // Only scales for x and y are passed; z takes the x value.
    EXPECT_DOUBLE_EQ(2, ref->scaleFactors().sz);
    blockId = ref->blockTableRecord();
  }
  {
    Open<AcDbBlockTableRecord> rec(blockId);
    ASSERT_TRUE(rec);
    const ACHAR* name = nullptr;
    rec->getName(name);
    EXPECT_EQ(0, wcsncmp(name, L"*U", 2)) << name;
  }
  std::vector<AcDbObjectId> inside = blockEntities(blockId);
  ASSERT_EQ(2u, inside.size());
  {
    Open<AcDbLine> first(inside[0]);
    ASSERT_TRUE(first);
    expectPt(first->startPoint(), -5, -5);
    expectPt(first->endPoint(), 5, -5);
    Open<AcDbLine> source(a);
    expectPt(source->startPoint(), 0, 0);  // the source stays
  }
  // The last argument was an empty boundary, which means no clipping, so no filter may be
  // attached.
  EXPECT_FALSE(filterOf(refId).found);
  const auto& log = acedHostStatusBarLog();
  // Kind 0 sets up the meter with its label and the range 0 to 2, kind 1 moves it once for each
  // entity, to 0 and then 1, and kind 2 takes it down. Two entities therefore make four entries.
  ASSERT_EQ(4u, log.size());
  EXPECT_EQ(0, log[0].kind);
  EXPECT_EQ(L"正在合成块,请等候", log[0].label);
  EXPECT_EQ(0, log[0].minPos);
  EXPECT_EQ(2, log[0].maxPos);
  EXPECT_EQ(1, log[1].kind);
  EXPECT_EQ(0, log[1].pos);
  EXPECT_EQ(1, log[2].pos);
  EXPECT_EQ(2, log[3].kind);

  // no entities: an empty block and its reference
  AcDbObjectId empty = CAcEntAdd::MakeNonameBlkNew(AcDbObjectIdArray(), P(0, 0), P(0, 0), P(1, 1), 1, 1, 0,
                                                   AcGePoint3dArray());
  ASSERT_FALSE(empty.isNull());
  Open<AcDbBlockReference> ref(empty);
  EXPECT_TRUE(blockEntities(ref->blockTableRecord()).empty());
}

TEST_F(EntAddGroup, ReducedCopyIsCentredOnTheOutlineAndClippedByIt) {
  AcDbObjectId inner = line(P(2, 2), P(8, 8));
  // Starts inside the outline and leaves it at x = 10. The selection must take the whole line, and
  // the clip boundary then hides the part outside.
  AcDbObjectId crossing = line(P(5, 5), P(20, 5));
  AcDbObjectId outside = line(P(50, 50), P(60, 60));
  const size_t before = modelCount();
  struct Case {
    const char* what;
    AcGePoint3dArray outline;
    int selectionPoints;
  } cases[] = {
      {"open outline", pts({P(0, 0), P(10, 0), P(10, 10), P(0, 10)}), 4},
      {"outline repeating its first point", pts({P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)}), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The box centre of the outline is (5, 5). Moved by the given (100, 0), it becomes the
    // insertion point (105, 5).
    AcDbObjectId refId = CAcEntAdd::ReduceGraph(c.outline, P(100, 0), 0, 1);
    ASSERT_FALSE(refId.isNull());
    AcDbObjectId blockId;
    {
      Open<AcDbBlockReference> ref(refId);
      ASSERT_TRUE(ref);
      expectPt(ref->position(), 105, 5);
      EXPECT_DOUBLE_EQ(1, ref->scaleFactors().sx);
      blockId = ref->blockTableRecord();
    }
    std::vector<AcDbObjectId> inside = blockEntities(blockId);
    ASSERT_EQ(3u, inside.size());  // the outline first, then what was selected
    {
      Open<AcDbPolyline> outline(inside[0]);
      ASSERT_TRUE(outline);
      // Both outlines end up with five vertices: the open one gets its first point added at the
      // end, the other already has it.
      EXPECT_EQ(5u, outline->numVerts());
      AcGePoint2d p;
      outline->getPointAt(0, p);
      EXPECT_NEAR(-5, p.x, 1e-9);
      EXPECT_NEAR(-5, p.y, 1e-9);
    }
    FilterData f = filterOf(refId);
    ASSERT_TRUE(f.found);
    // The clip boundary has four points in both cases, so the repeated one is left out here
    // although the drawn outline keeps it.
    ASSERT_EQ(c.selectionPoints, f.points.length());
    const double want[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(want[i][0], f.points[i].x, 1e-9) << i;
      EXPECT_NEAR(want[i][1], f.points[i].y, 1e-9) << i;
    }
    // The one new entity is the reference.
    EXPECT_EQ(before + 1, modelCount());  // the temporary outline is gone
    // Removes the reference, so the second case starts from the same drawing and its count of
    // before + 1 holds.
    CAcEntOpr::ClearEntity(refId);
  }
  (void)inner;
  (void)crossing;
  (void)outside;

  // scale and rotation turn the copy about the box centre
  AcDbObjectId turned = CAcEntAdd::ReduceGraph(pts({P(0, 0), P(10, 0), P(10, 10), P(0, 10)}), P(100, 0), M_PI / 2, 2);
  Open<AcDbBlockReference> ref(turned);
  ASSERT_TRUE(ref);
  expectPt(ref->position(), 105, 5);
  EXPECT_DOUBLE_EQ(M_PI / 2, ref->rotation());
  EXPECT_DOUBLE_EQ(2, ref->scaleFactors().sx);
  EXPECT_DOUBLE_EQ(2, ref->scaleFactors().sy);
  EXPECT_DOUBLE_EQ(2, ref->scaleFactors().sz);
}

TEST_F(EntAddGroup, OutlinesWithoutAreaChangeNothing) {
  // Gives the selection something to find, so an outline that was not refused would leave a new
  // reference behind.
  line(P(0, 0), P(10, 10));
  const size_t before = modelCount();
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  int blocks = 0;
  AcDbBlockTableIterator* it = nullptr;
  bt->newIterator(it);
  // Counted by walking through the table, once before and once after the calls. A refused outline
  // must not leave an unused anonymous block behind either.
  for (; !it->done(); it->step()) ++blocks;
  delete it;
  bt->close();
  const AcGePoint3dArray degenerate[] = {
      AcGePoint3dArray(), pts({P(1, 1)}), pts({P(0, 0), P(10, 10)}), pts({P(0, 0), P(5, 5), P(10, 10)}),
      pts({P(0, 0), P(10, 0), P(0, 0)})};
  // No point, one point, two points, three on a line, and a path that goes out and back along
  // itself: none of them encloses an area. The entity count is checked after each one, so a
  // leftover temporary outline is traced to its case.
  for (const AcGePoint3dArray& outline : degenerate) {
    EXPECT_TRUE(CAcEntAdd::ReduceGraph(outline, P(100, 0), 0, 1).isNull()) << outline.length();
    EXPECT_EQ(before, modelCount());
  }
  ASSERT_EQ(db->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  int after = 0;
  bt->newIterator(it);
  for (; !it->done(); it->step()) ++after;
  delete it;
  bt->close();
  EXPECT_EQ(blocks, after);
}

TEST_F(EntAddGroup, SavedClipBoundaryAndGroupsReadBack) {
  // The first line lies inside the outline used below, the second outside. Each gets a group of
  // its own, and the script expects one member in each, so the copy of the first line in the new
  // block must not join its group.
  AcDbObjectId a = line(P(2, 2), P(8, 8)), b = line(P(50, 50), P(60, 50));
  for (AcDbObjectId id : {a, b}) {
    AcDbObjectIdArray one;
    one.append(id);
    ASSERT_FALSE(CAcEntAdd::AddGroup(one, db, L"*a").isNull());
  }
  AcDbObjectId refId = CAcEntAdd::ReduceGraph(pts({P(0, 0), P(10, 0), P(10, 10), P(0, 10)}), P(100, 0), 0, 1);
  ASSERT_FALSE(refId.isNull());
  TempDir dir;
  // Saved as DXF text, so the script can read the tags of the filter directly as well as load the
  // drawing.
  std::string file = dir.file("clip.dxf");
  ASSERT_EQ(db->saveAs(std::wstring(file.begin(), file.end()).c_str()), Acad::eOk);
  // The filter is checked on the raw tags: those after the SPATIAL_FILTER line up to the next tag
  // of code 0 belong to it. Codes 10 and 20 hold the boundary, in block coordinates around the
  // centre, 70 the number of points and 71 whether clipping is on. The audit comes first, so a
  // damaged file is reported before any single value.
  std::string script =
      "import ezdxf\n"
      "from ezdxf.lldxf.tagger import ascii_tags_loader\n"
      "doc = ezdxf.readfile('" + file + "')\n"
      "auditor = doc.audit()\n"
      "assert not auditor.has_errors, [str(e.message) for e in auditor.errors]\n"
      "refs = doc.modelspace().query('INSERT')\n"
      "assert len(refs) == 1, len(refs)\n"
      "assert abs(refs[0].dxf.insert.x - 105) < 1e-9 and abs(refs[0].dxf.insert.y - 5) < 1e-9\n"
      "assert refs[0].dxf.name.startswith('*U'), refs[0].dxf.name\n"
      "tags = list(ascii_tags_loader(open('" + file + "', encoding='utf-8', errors='replace')))\n"
      "start = [i for i, t in enumerate(tags) if t.code == 0 and t.value == 'SPATIAL_FILTER']\n"
      "assert len(start) == 1, len(start)\n"
      "body = []\n"
      "for t in tags[start[0] + 1:]:\n"
      "    if t.code == 0: break\n"
      "    body.append(t)\n"
      "xs = [round(float(t.value), 6) for t in body if t.code == 10]\n"
      "ys = [round(float(t.value), 6) for t in body if t.code == 20]\n"
      "pts = list(zip(xs, ys))\n"
      "assert pts == [(-5, -5), (5, -5), (5, 5), (-5, 5)], pts\n"
      "count = [int(t.value) for t in body if t.code == 70]\n"
      "assert count == [4], count\n"
      "enabled = [int(t.value) for t in body if t.code == 71]\n"
      "assert enabled == [1], enabled\n"
      "groups = {name: (g.dxf.unnamed, len(g)) for name, g in doc.groups}\n"
      "assert groups == {'*A1': (1, 1), '*A2': (1, 1)}, groups\n"
      "print('ok')\n";
  std::string out;
  // The script's output is shown with a failure, which tells which of its assertions did not hold.
  EXPECT_EQ(0, runPython(script, out)) << out;
}
