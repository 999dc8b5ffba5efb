// CAcEntOpr: extents (the text fall-back included), window and user
// selections, picking, groups, the current space's entities, colours and
// flattening into simple entities.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcOpr.h"
#include "acgi.h"
#include "dbdim.h"
#include "ent_support.h"

namespace {
// Compares x and y only; a wrong z would not show here.
void expectBox(const AcDbExtents& e, double x0, double y0, double x1, double y1, double tol = 1e-9) {
  EXPECT_NEAR(e.minPoint().x, x0, tol);
  EXPECT_NEAR(e.minPoint().y, y0, tol);
  EXPECT_NEAR(e.maxPoint().x, x1, tol);
  EXPECT_NEAR(e.maxPoint().y, y1, tol);
}
}  // namespace

// Helpers that pass a null database put their entity into the same drawing as those that pass db.
class EntQuery : public CurrentDrawing {
protected:
  AcDbObjectId line(double x0, double y0, double x1, double y1) {
    return CAcEntAdd::AddLine(P(x0, y0), P(x1, y1), {}, nullptr, nullptr);
  }
  AcDbObjectId circle(double x, double y, double r) { return CAcEntAdd::AddCircle(P(x, y), r, {}, nullptr, nullptr); }
  // The reference is handed to AddEntity and is reached by id from then on. One factor serves all
  // three axes.
  AcDbObjectId insert(AcDbObjectId blk, AcGePoint3d at, double scale = 1) {
    auto* ref = new AcDbBlockReference(at, blk);
    ref->setScaleFactors(AcGeScale3d(scale, scale, scale));
    return CAcEntAdd::AddEntity(ref, db, 1);
  }
  AcDbObjectId group(const wchar_t* name, std::vector<AcDbObjectId> members) {
    AcDbDictionary* dict = nullptr;
    // Expectations rather than assertions, since a function that returns a value cannot use the
    // asserting forms.
    EXPECT_EQ(db->getGroupDictionary(dict, AcDb::kForWrite), Acad::eOk);
    auto* g = new AcDbGroup(name);
    AcDbObjectId id;
    // The group gets its id by entering the dictionary, and the members are appended while it is
    // still open. Their order is kept, and the group tests rely on it.
    EXPECT_EQ(dict->setAt(name, g, id), Acad::eOk);
    dict->close();
    for (AcDbObjectId m : members) g->append(m);
    g->close();
    return id;
  }
  // The handle as text, which the tests type at a prompt to select an entity without depending on
  // its place on the screen.
  std::wstring handle(AcDbObjectId id) { return id.handle().toString().c_str(); }
};

TEST_F(EntQuery, ExtentsOfEveryKind) {
  AcDbObjectId l = line(1, 2, 4, 6);
  AcDbObjectId c = circle(10, 10, 2);
  // The block's box is (-0.5,-0.5) to (1,0.5). Scaled by 2 and placed at (10,10), it becomes (9,9)
  // to (12,11), the numbers expected below.
  AcDbObjectId blk = block(L"B2", {new AcDbLine(P(0, 0), P(1, 0)), new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 0.5)});
  AcDbObjectId ref = insert(blk, P(10, 10), 2);
  AcDbObjectId song = trueTypeStyle(L"SONG");
  AcDbObjectId measured =
      CAcEntAdd::AddText(P(5, 5), L"中文", CAcTextStyle(10, 1, song), AcDb::kTextLeft, AcDb::kTextBase, {}, nullptr, nullptr);
  // the default style's font is missing: a multiline text there is the point of its location
  AcDbObjectId mtext =
      CAcEntAdd::AddMText(P(7, 8, 1), L"two\\Plines", CAcTextStyle(2, 1, db->textstyle()), {}, nullptr, nullptr);
  AcDbObjectId measuredM = CAcEntAdd::AddMText(P(7, 8), L"two\\Plines", CAcTextStyle(2, 1, song), {}, nullptr, nullptr);

  struct Case {
    const char* name;
    AcDbObjectId id;
    double x0, y0, x1, y1;
  } cases[] = {
      {"line", l, 1, 2, 4, 6},
      {"circle", c, 8, 8, 12, 12},
      {"block reference, scaled 2", ref, 9, 9, 12, 11},
      {"multiline text: its location", mtext, 7, 8, 7, 8},
  };
  // Runs each case through two overloads, one reporting success and filling e, the other returning
  // the box.
  for (const Case& k : cases) {
    AcDbExtents e;
    EXPECT_EQ(CAcEntOpr::GetGeomExtents(k.id, e), 1) << k.name;
    expectBox(e, k.x0, k.y0, k.x1, k.y1);
    expectBox(CAcEntOpr::GetGeomExtents(k.id), k.x0, k.y0, k.x1, k.y1);
  }
  // texts whose face measures keep the host's own extents
  for (AcDbObjectId id : {measured, measuredM}) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);
    AcDbExtents host;
    ASSERT_EQ(e->getGeomExtents(host), Acad::eOk);
    // Closed before the query, which has to open the same entity by its id.
    e->close();
    AcDbExtents ours = CAcEntOpr::GetGeomExtents(id);
    expectBox(ours, host.minPoint().x, host.minPoint().y, host.maxPoint().x, host.maxPoint().y);
    // Guards against both boxes being the single point that the unmeasurable multiline text gives.
    EXPECT_GT(ours.maxPoint().x - ours.minPoint().x, 2.0);
  }

  AcArray<AcDbObjectId> ids;
  ids.append(l);
  ids.append(AcDbObjectId());
  ids.append(ref);
  // The null id between the two is skipped: (1,2)-(4,6) joined with (9,9)-(12,11) gives
  // (1,2)-(12,11).
  expectBox(CAcEntOpr::GetGeomExtents(ids), 1, 2, 12, 11);
  AcArray<AcDbObjectId> none;
  // With nothing to measure the box stays invalid, not a point at the origin.
  EXPECT_FALSE(CAcEntOpr::GetGeomExtents(none).isValid());
  ids.append(AcDbObjectId());

  // in memory: entities only
  AcDbLine a(P(-3, 0), P(0, 1));
  AcDbCircle b(P(0, 0), AcGeVector3d::kZAxis, 1);
  AcDbXrecord notAnEntity;
  // The pointers carry no type, so the record, which is an object but no entity, must be
  // recognised at run time. The array does not own these stack objects and must not be freed
  // through DeleteEntity.
  AcArray<void*> mem;
  mem.append(&a);
  mem.append(nullptr);
  mem.append(&notAnEntity);
  mem.append(&b);
  // The line spans (-3,0) to (0,1) and the circle (-1,-1) to (1,1), so each supplies part of the
  // joint box.
  expectBox(CAcEntOpr::GetGeomExtents(mem), -3, -1, 1, 1);

  // an id that is not valid leaves the corners alone; one without extents
  // gives the empty extents' corners
  AcGePoint3d lo(1, 2, 3), hi(4, 5, 6);
  EXPECT_EQ(CAcEntOpr::GetGeomExtents(AcDbObjectId(), lo, hi), 0);
  expectPt(lo, 1, 2, 3);
  expectPt(hi, 4, 5, 6);
  EXPECT_EQ(CAcEntOpr::GetGeomExtents(c, lo, hi), 1);
  expectPt(lo, 8, 8);
  expectPt(hi, 12, 12);
  // A polyline without vertices is a valid entity with nothing to measure. Unlike the null id
  // above, it does change the corners, so a caller must check the result before using them.
  AcDbObjectId empty = CAcEntAdd::AddPolyLine(AcGePoint3dArray(), 0, 0, {}, nullptr, nullptr);
  EXPECT_EQ(CAcEntOpr::GetGeomExtents(empty, lo, hi), 0);
  EXPECT_EQ(lo, AcDbExtents().minPoint());
  EXPECT_EQ(hi, AcDbExtents().maxPoint());
  EXPECT_FALSE(CAcEntOpr::GetGeomExtents(empty).isValid());
}

TEST_F(EntQuery, TextsTheHostCannotMeasureAreMeasuredInSongTi) {
  // The default style's font file "txt" is missing, so the host has no
  // extents; the box runs from the position, as wide and high as the string
  // is in "宋体" at the text's height and width factor (as a text in a
  // TrueType "宋体" style measures it), whatever the rotation and alignment.
  AcDbObjectId song = trueTypeStyle(L"SONG");
  // Rotation and alignment vary only to show that they have no effect on the box; height and width
  // factor do change it.
  struct Case {
    double height, width, rotation;
    AcDb::TextHorzMode h;
  } cases[] = {{10, 1, 0, AcDb::kTextLeft}, {10, 2, 0, AcDb::kTextLeft}, {5, 1, 1.2, AcDb::kTextLeft},
               {5, 0.5, 0, AcDb::kTextRight}};
  for (const Case& c : cases) {
    auto* t = new AcDbText(P(3, 4, 0), L"中文ab", db->textstyle(), c.height, c.rotation);
    t->setWidthFactor(c.width);
    t->setHorizontalMode(c.h);
    // An alignment point far from (3,4) would shift a box that followed the alignment instead of
    // the position.
    t->setAlignmentPoint(P(50, 50));
    AcDbObjectId id = CAcEntAdd::AddEntity(t, db, 1);
    {
      Open<AcDbText> open(id);
      AcDbExtents host;
      // Makes sure the host really fails here; with extents from the host the fallback would not
      // be tested.
      ASSERT_EQ(open->getGeomExtents(host), Acad::eInvalidExtents);
    }
    AcDbExtents e;
    ASSERT_EQ(CAcEntOpr::GetGeomExtents(id, e), 1);
    expectPt(e.minPoint(), 3, 4);

    // The reference text has rotation 0 even when the tested one has 1.2, because the expected box
    // is not turned.
    AcDbText same(P(3, 4, 0), L"中文ab", song, c.height, 0);
    same.setWidthFactor(c.width);
    double l, b, r, top, adv;
    ASSERT_EQ(same.getTextBox(l, b, r, top, adv), Acad::eOk);
    // The width is r - l when l is negative and r otherwise. With r = 30, l = -0.2 gives 30.2,
    // while l = 0.5 gives 30.
    EXPECT_NEAR(e.maxPoint().x, 3 + r - std::min(0.0, l), 1e-9);
    EXPECT_NEAR(e.maxPoint().y, 4 + top - b, 1e-9);
    // Shows that real glyphs were measured: at height 10 and width factor 2 the right edge must
    // lie beyond 40.
    EXPECT_GT(r, 2 * c.height * c.width);  // two full-width signs and two letters
  }
  // an empty text has an empty string's box: its position
  auto* blank = new AcDbText(P(1, 1), L"", db->textstyle(), 2, 0);
  AcDbExtents e;
  // Success with a box of no size, in contrast to the polyline without vertices, which gives 0.
  EXPECT_EQ(CAcEntOpr::GetGeomExtents(blank, e), 1);
  expectBox(e, 1, 1, 1, 1);
  delete blank;
}

TEST_F(EntQuery, ExtentsOfANameOrASelectionSet) {
  AcDbObjectId empty = CAcEntAdd::AddPolyLine(AcGePoint3dArray(), 0, 0, {}, nullptr, nullptr);  // no extents
  AcDbObjectId l = CAcEntAdd::AddLine(P(0, 0, 2), P(3, 4, 2), {}, nullptr, nullptr);
  AcDbObjectId c = circle(10, 10, 1);

  // The members' order decides z, while x and y are the union of the line's (0,0)-(3,4) and the
  // circle's (9,9)-(11,11).
  struct Case {
    const char* name;
    std::vector<AcDbObjectId> members;
    AcGePoint3d min, max;
  } cases[] = {
      // the first has no extents: the caller's corners are the start, z stays theirs
      {"first without extents", {empty, l, c}, P(0, 0, 7), P(11, 11, 7)},
      // z comes from the first
      {"line first", {l, c}, P(0, 0, 2), P(11, 11, 2)},
      {"circle first", {c, l}, P(0, 0, 0), P(11, 11, 0)},
  };
  for (const Case& k : cases) {
    AcDbObjectIdArray ids;
    for (AcDbObjectId id : k.members) ids.append(id);
    ads_name set;
    CAcOpr::GetAdsName(ids, set);
    // The starting corners lie inside the expected union, so x and y come out the same whether or
    // not they are used. Only z shows where the box began.
    AcGePoint3d lo = P(5, 5, 7), hi = P(6, 6, 7);
    EXPECT_EQ(CAcEntOpr::GetGeomExtents(set, 1, lo, hi), 1) << k.name;
    expectPt(lo, k.min.x, k.min.y, k.min.z);
    expectPt(hi, k.max.x, k.max.y, k.max.z);
    // the same through a pair of 64-bit integers
    long long wide[2] = {set[0], set[1]};
    // Both corners are reset, or the second call would start from the first one's result.
    lo = P(5, 5, 7), hi = P(6, 6, 7);
    EXPECT_EQ(CAcEntOpr::GetGeomExtents(wide, 1, lo, hi), 1) << k.name;
    expectPt(lo, k.min.x, k.min.y, k.min.z);
    // The set made by GetAdsName belongs to the test and is freed in each round.
    acedSSFree(set);
  }
  ads_name ent;
  ASSERT_EQ(acdbGetAdsName(ent, c), Acad::eOk);
  AcGePoint3d lo, hi;
  // The 0 says that the name is one entity's; the calls with 1 above pass a selection set.
  EXPECT_EQ(CAcEntOpr::GetGeomExtents(ent, 0, lo, hi), 1);
  expectPt(lo, 9, 9);
  expectPt(hi, 11, 11);
  // Names of nothing that exists must give 0 whether read as a set or as an entity.
  ads_name bogus = {12345, 678};
  EXPECT_EQ(CAcEntOpr::GetGeomExtents(bogus, 1, lo, hi), 0);
  EXPECT_EQ(CAcEntOpr::GetGeomExtents(bogus, 0, lo, hi), 0);
}

TEST_F(EntQuery, WindowAndCrossingSelectionsWithTypeFilters) {
  AcDbObjectId l = line(0, 0, 10, 0);
  // The polyline occupies y from 5 to 8 above the line at y = 0, so a strip from x = 5 to 6 cuts
  // both and contains neither.
  AcGePoint3dArray pts;
  for (auto p : {P(0, 5), P(10, 5), P(10, 8)}) pts.append(p);
  AcDbObjectId pl = CAcEntAdd::AddPolyLine(pts, 0, 0, {}, nullptr, nullptr);
  AcDbObjectId c = circle(20, 20, 2);
  AcDbObjectId ref = insert(block(L"BLK", {new AcDbLine(P(0, 0), P(1, 0))}), P(30, 30));
  // Lies outside the windows of the cases below, so it can appear in a result only because it was
  // put there first.
  AcDbObjectId far = line(100, 100, 101, 101);
  (void)far;
  // With crossing 0 an entity must lie wholly inside the window; with 1 touching it is enough. The
  // filter takes entity type names, separated by commas and with wildcards, so *POLYLINE also
  // finds lightweight polylines.
  struct Case {
    const char* name;
    AcGePoint3d p1, p2;
    const wchar_t* filter;
    int crossing;
    std::vector<AcDbObjectId> want;
  } cases[] = {
      {"window", P(-1, -1), P(11, 9), L"", 0, {l, pl}},
      {"window from the other corner", P(11, 9), P(-1, -1), L"", 0, {l, pl}},
      {"window cuts through", P(5, -1), P(6, 9), L"", 0, {}},
      {"crossing cuts through", P(5, -1), P(6, 9), L"", 1, {l, pl}},
      {"block references only", P(-1, -1), P(40, 40), L"INSERT", 0, {ref}},
      {"lines and polylines", P(-1, -1), P(40, 40), L"LINE,*POLYLINE", 0, {l, pl}},
      {"circles by crossing", P(19, 19), P(19.5, 30), L"CIRCLE", 1, {c}},
      {"everything", P(-1, -1), P(40, 40), L"", 0, {l, pl, c, ref}},
  };
  for (const Case& k : cases) {
    AcArray<AcDbObjectId> ids;
    ids.append(far);  // kept: the members append
    CAcEntOpr::GetSelIdArray(ids, k.p1, k.p2, k.filter, k.crossing, 0, NULL);
    std::vector<AcDbObjectId> want = k.want;
    want.insert(want.begin(), far);
    // The comparison includes the order, which here is the order of creation.
    EXPECT_EQ(vec(ids), want) << k.name;
  }
  // a kept set stays open for the caller, who frees it
  AcArray<AcDbObjectId> ids;
  ads_name kept = {0, 0};
  CAcEntOpr::GetSelIdArray(ids, P(-1, -1), P(40, 40), L"CIRCLE", 0, 1, &kept);
  EXPECT_EQ(vec(ids), std::vector<AcDbObjectId>{c});
  Adesk::Int32 n = 0;
  // The length can be read only while the set is still live, so this shows that it was not freed
  // inside the call.
  ASSERT_EQ(acedSSLength(kept, &n), RTNORM);
  EXPECT_EQ(n, 1);
  // Selection sets are a limited resource of the host, so whoever asks to keep one has to free it.
  EXPECT_EQ(acedSSFree(kept), RTNORM);
  long long wide[2] = {0, 0};
  CAcEntOpr::GetSelIdArray(ids, P(-1, -1), P(11, 9), L"", 0, 1, &wide);
  // The name came back in 64-bit integers and is converted to the host's own type before it is
  // used.
  ads_name back = {(intptr_t)wide[0], (intptr_t)wide[1]};
  ASSERT_EQ(acedSSLength(back, &n), RTNORM);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(acedSSFree(back), RTNORM);
  // nothing selected: no set is kept and the name is not written
  ads_name untouched = {7, 7};
  CAcEntOpr::GetSelIdArray(ids, P(200, 200), P(300, 300), L"", 0, 1, &untouched);
  EXPECT_EQ(untouched[0], 7);
  CAcEntOpr::GetSelIdArray(ids, P(-1, -1), P(40, 40), L"", 0, 1, nullptr);  // freed: nobody has its name
}

TEST_F(EntQuery, TheUsersSelectionAndPicks) {
  AcDbObjectId l = line(0, 0, 10, 0);
  AcDbObjectId c = circle(20, 20, 2);
  std::wstring log;
  struct Case {
    const char* name;
    // The answers are consumed in turn. The empty string is a plain Enter, which ends the
    // selection.
    std::vector<std::wstring> typed;
    const wchar_t* filter;
    std::vector<AcDbObjectId> want;
  } cases[] = {
      {"two picked", {handle(l), handle(c), L""}, L"", {l, c}},
      {"filtered", {handle(l), handle(c), L""}, L"CIRCLE", {c}},
      {"a window", {L"W", L"-1,-1", L"11,1", L""}, L"", {l}},
      {"cancelled", {handle(l), L"ESC"}, L"", {}},
  };
  for (const Case& k : cases) {
    // Made anew for each case, so answers left over from one case cannot reach the next.
    TypedInput in(k.typed, &log);
    AcArray<AcDbObjectId> ids;
    CAcEntOpr::GetSelIdArray(ids, k.filter);
    // In the cancelled case the line had been picked already, yet the expected list is empty:
    // cancelling discards the whole selection.
    EXPECT_EQ(vec(ids), k.want) << k.name;
  }

  // A miss does not end the prompt: after a pick in empty space the next answer is read. Rows that
  // fail leave out x and y, which are not looked at then.
  struct Pick {
    const char* name;
    std::vector<std::wstring> typed;
    int result;
    AcDbObjectId id;
    double x, y;
  } picks[] = {
      {"by point", {L"5,0"}, 1, l, 5, 0},
      {"empty space, then the circle", {L"50,50", L"22,20"}, 1, c, 22, 20},
      {"escape", {L"ESC"}, 0, AcDbObjectId()},
      {"empty space, then the input ends", {L"50,50"}, 0, AcDbObjectId()},
  };
  for (const Pick& k : picks) {
    TypedInput in(k.typed, &log);
    AcDbObjectId id;
    // Starts at a point no pick uses, so the check after a failed pick shows that the position was
    // not written.
    AcGePoint3d at(-1, -1, -1);
    EXPECT_EQ(CAcEntOpr::GetSelId(L"\nPick a thing: ", id, &at), k.result) << k.name;
    EXPECT_EQ(id, k.id) << k.name;
    if (k.result) expectPt(at, k.x, k.y);
    else expectPt(at, -1, -1, -1);
    EXPECT_NE(log.find(L"Pick a thing: "), std::wstring::npos) << k.name;
  }
  TypedInput in({handle(c)}, &log);
  AcDbObjectId id;
  // An entity can also be given by its handle, and the caller may do without the position.
  EXPECT_EQ(CAcEntOpr::GetSelId(L"\nPick: ", id, nullptr), 1);
  EXPECT_EQ(id, c);
}

TEST_F(EntQuery, GroupsHoldingAnEntity) {
  // a is in both groups, b only in G1, c only in G2, and lone in neither.
  AcDbObjectId a = line(0, 0, 1, 0), b = line(0, 1, 1, 1), c = circle(5, 5, 1), lone = circle(9, 9, 1);
  AcDbObjectId g1 = group(L"G1", {a, b});
  AcDbObjectId g2 = group(L"G2", {c, a});
  // With no name the search covers each group. Members are not made unique, so a appears twice in
  // the first row: a, b from G1, then c, a from G2. Names match whatever their case.
  struct Case {
    const char* name;
    AcDbObjectId entity;
    const wchar_t* group;
    int result;
    std::vector<AcDbObjectId> members;
    AcDbObjectId found;
  } cases[] = {
      {"in both: G1's members, then G2's; the last group", a, L"", 1, {a, b, c, a}, g2},
      {"named G1", a, L"G1", 1, {a, b}, g1},
      {"named, in lower case", a, L"g2", 1, {c, a}, g2},
      {"not in the named group", c, L"G1", 0, {}, AcDbObjectId()},
      {"in no group", lone, L"", 0, {}, AcDbObjectId()},
      {"no such group", a, L"G9", 0, {}, AcDbObjectId()},
  };
  for (const Case& k : cases) {
    AcArray<AcDbObjectId> ids;
    // Put in beforehand to show that GetGroup appends and, when nothing is found, leaves the list
    // as it was.
    ids.append(lone);
    EXPECT_EQ(CAcEntOpr::GetGroup(ids, k.entity, nullptr, k.group), k.result) << k.name;
    std::vector<AcDbObjectId> want = k.members;
    want.insert(want.begin(), lone);
    EXPECT_EQ(vec(ids), want) << k.name;
    // Set to another id first, so a failed search can be seen to leave it alone.
    AcDbObjectId gid = lone;
    EXPECT_EQ(CAcEntOpr::GetGroup(gid, k.entity, db, k.group), k.result) << k.name;
    EXPECT_EQ(gid, k.result ? k.found : lone) << k.name;
  }
  AcArray<AcDbObjectId> ids;
  ids.append(lone);
  // This one replaces the list instead of appending: lone is gone afterwards. The two failing
  // calls below leave the earlier members in place.
  EXPECT_EQ(CAcEntOpr::GetGroupIdArray(ids, g2), 1);
  EXPECT_EQ(vec(ids), (std::vector<AcDbObjectId>{c, a}));
  EXPECT_EQ(CAcEntOpr::GetGroupIdArray(ids, a), 0);  // a line is no group
  EXPECT_EQ(CAcEntOpr::GetGroupIdArray(ids, AcDbObjectId()), 0);
  EXPECT_EQ(vec(ids), (std::vector<AcDbObjectId>{c, a}));
}

TEST_F(EntQuery, EntitiesOfTheCurrentSpaceLineTypesAndColours) {
  AcDbObjectId a = line(0, 0, 1, 0), b = line(0, 1, 1, 1), c = circle(5, 5, 1);
  // Erased below, so it keeps its id but must not be listed.
  AcDbObjectId gone = line(3, 3, 4, 4);
  {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, gone, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
  }
  // The filter is the class name and is case-sensitive: acdbline finds nothing, although two lines
  // exist.
  struct Case {
    const wchar_t* cls;
    std::vector<AcDbObjectId> want;
  } cases[] = {{L"", {a, b, c}}, {L"AcDbLine", {a, b}}, {L"AcDbCircle", {c}}, {L"acdbline", {}}, {L"AcDbArc", {}}};
  for (const Case& k : cases) {
    AcArray<AcDbObjectId> ids;
    // The erased id must vanish from the array, which shows that the list is replaced and not
    // extended, even when nothing matches.
    ids.append(gone);
    EXPECT_EQ(CAcEntOpr::LoadAllEntity(&ids, k.cls, nullptr), (int)k.want.size()) << k.cls;
    EXPECT_EQ(vec(ids), k.want) << k.cls;
  }

  AcDbObjectId red = addLayer(db, L"RED", 1);
  struct Colour {
    const char* name;
    int own;  // 256 by layer, 0 by block
    AcDbObjectId layer;
    int shown;
  } colours[] = {
      {"own", 5, {}, 5},
      {"by block", 0, {}, 0},
      {"by layer on 0", 256, {}, 7},
      {"by layer on RED", 256, red, 1},
      {"own on RED", 3, red, 3},
  };
  for (const Colour& k : colours) {
    AcDbLine l(P(0, 0), P(1, 0));
    // Sets the colour, layer and other properties from the drawing, so the layer and colour under
    // test have to be set after it.
    l.setDatabaseDefaults(db);
    if (!k.layer.isNull()) l.setLayer(k.layer);
    l.setColorIndex((Adesk::UInt16)k.own);
    EXPECT_EQ(CAcEntOpr::GetColorIndex(&l), k.shown) << k.name;
  }
  // Without the drawing's defaults there is no layer record to ask, so a colour by layer comes out
  // as 0, the same value as by block.
  AcDbLine lost(P(0, 0), P(1, 0));  // by layer, on no layer record
  lost.setColorIndex(256);
  EXPECT_EQ(CAcEntOpr::GetColorIndex(&lost), 0);
}

TEST_F(EntQuery, FlatteningKeepsSolidHatchesAndPolylinesWhole) {
  // a block of two lines and a circle, and one nesting it beside an arc
  AcDbObjectId inner = block(L"INNER", {new AcDbLine(P(0, 0), P(1, 0)), new AcDbLine(P(0, 0), P(0, 1)),
                                        new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 1)});
  AcDbObjectId outer = block(L"OUTER", {new AcDbBlockReference(P(5, 0), inner), new AcDbArc(P(0, 0), 1, 0, 1)});
  AcGePoint3dArray square;
  for (auto p : {P(0, 0), P(2, 0), P(2, 2), P(0, 2)}) square.append(p);
  AcDbObjectId plId = CAcEntAdd::AddPolyLine(square, 1, 0, {}, nullptr, nullptr);
  {
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(acdbOpenObject(pl, plId, AcDb::kForWrite), Acad::eOk);
    // Turns the side from (2,0) to (2,2) into a half circle. The result expected below is one
    // polyline and one arc, not four separate pieces.
    pl->setBulgeAt(1, 1.0);  // one arc among four segments
    pl->close();
  }

  using Counts = std::map<std::string, int>;
  // Counts the results by class. The null object id shows that they are not in the drawing, so the
  // caller has to delete them.
  auto kinds = [](const AcArray<void*>& out) {
    Counts n;
    for (int i = 0; i < out.length(); ++i) {
      auto* e = static_cast<AcDbEntity*>(out[i]);
      EXPECT_TRUE(e->objectId().isNull());  // clones in memory
      std::wstring w = e->isA()->name();
      ++n[std::string(w.begin(), w.end())];
    }
    return n;
  };
  auto freeAll = [](AcArray<void*>& out) {
    for (int i = 0; i < out.length(); ++i) delete static_cast<AcDbEntity*>(out[i]);
    // Empties the array after the deletes, so its pointers are not used again when it serves for
    // another call.
    out.setLogicalLength(0);
  };
  struct Case {
    const char* name;
    // Makes the entity only when its row runs. The lambdas refer to the test's local variables, so
    // they may be called only inside it.
    std::function<AcDbObjectId()> make;
    Counts want;  // empty: checked below
  } cases[] = {
      {"block reference", [&] { return insert(inner, P(0, 0)); }, {{"AcDbLine", 2}, {"AcDbCircle", 1}}},
      {"nested blocks", [&] { return insert(outer, P(10, 10)); },
       {{"AcDbLine", 2}, {"AcDbCircle", 1}, {"AcDbArc", 1}}},
      {"polyline with an arc", [&] { return plId; }, {{"AcDbPolyline", 1}, {"AcDbArc", 1}}},
      {"solid hatch", [&] { return CAcEntAdd::AddHatch(square, L"", 1, 0, {}, nullptr, nullptr); },
       {{"AcDbHatch", 1}}},
      {"simple circle", [&] { return circle(0, 0, 3); }, {{"AcDbCircle", 1}}},
      {"patterned hatch", [&] { return CAcEntAdd::AddHatch(square, L"ANSI31", 0.1, 0, {}, nullptr, nullptr); }, {}},
      {"dimension",
       [&] { return CAcEntAdd::AddAlignedDimension(P(0, 0), P(5, 0), P(2, 2), L"", {}, db->dimstyle(), nullptr, db); },
       {}},
  };
  for (const Case& k : cases) {
    AcDbObjectId id = k.make();
    Open<AcDbEntity> e(id);
    ASSERT_TRUE(e) << k.name;
    AcArray<void*> out;
    EXPECT_EQ(CAcEntOpr::ExplodeEntity(out, e.p), 1);
    Counts got = kinds(out);
    if (!k.want.empty()) {
      // Nested references are taken apart to the bottom: OUTER gives its own arc plus INNER's two
      // lines and circle.
      EXPECT_EQ(got, k.want) << k.name;
    } else {
      // down to simple entities: no hatch or dimension is left, lines are
      EXPECT_EQ(got.count("AcDbHatch") + got.count("AcDbRotatedDimension") + got.count("AcDbAlignedDimension") +
                    got.count("AcDbMText") + got.count("AcDbBlockReference"),
                0u)
          << k.name;
      // How many lines a pattern or a dimension breaks into depends on the host, so only a lower
      // bound is checked.
      EXPECT_GE(got["AcDbLine"], 3) << k.name;
    }
    freeAll(out);
  }

  // blocks that insert themselves, directly or through another, give their
  // own entities once
  AcDbObjectId loop = block(L"LOOP", {new AcDbLine(P(0, 0), P(1, 1))});
  AcDbObjectId other = block(L"OTHER", {new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 1)});
  // The three insertions make LOOP contain itself directly and also through OTHER, so both kinds
  // of cycle are present at once.
  for (auto [into, of] : {std::pair{loop, loop}, std::pair{loop, other}, std::pair{other, loop}}) {
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, into, AcDb::kForWrite), Acad::eOk);
    auto* ref = new AcDbBlockReference(P(3, 0), of);
    // Once appended, the reference belongs to the block and is only closed; if refused, it is
    // still the test's and must be deleted.
    if (rec->appendAcDbEntity(ref) == Acad::eOk)
      ref->close();
    else
      delete ref;  // the host may refuse a block inside itself
    rec->close();
  }
  {
    Open<AcDbEntity> e(insert(loop, P(0, 0)));
    ASSERT_TRUE(e);
    AcArray<void*> out;
    CAcEntOpr::ExplodeEntity(out, e.p);
    // Expanding each reference without remembering the blocks already entered would not end. LOOP
    // gives its line and OTHER its circle, once each.
    EXPECT_EQ(kinds(out), (Counts{{"AcDbLine", 1}, {"AcDbCircle", 1}}));
    freeAll(out);
  }

  // the whole model space: every live entity, nothing in the drawing changed
  std::vector<AcDbObjectId> before = modelIds(db);
  AcArray<void*> out;
  EXPECT_EQ(CAcEntOpr::ExplodeEntity(out, db), 1);
  // Block references and the dimension turn into several entities each, so the result outnumbers
  // the drawing's entities.
  EXPECT_GT(out.length(), (int)before.size());
  EXPECT_EQ(kinds(out).count("AcDbBlockReference"), 0u);
  EXPECT_EQ(modelIds(db), before);
  freeAll(out);
  // The cast picks the database overload; a bare null would not say which one is meant.
  EXPECT_EQ(CAcEntOpr::ExplodeEntity(out, (AcDbDatabase*)nullptr), 0);
  std::wstring log;
  {
    TypedInput quiet({}, &log);
    // An empty database without the default tables' contents, so model space cannot be reached.
    // The call must print its message and return 0.
    AcDbDatabase bare(false, true);
    EXPECT_EQ(CAcEntOpr::ExplodeEntity(out, &bare), 0);
  }
  // Compares the whole log, so the message must come exactly once and with nothing else.
  EXPECT_EQ(log, L"\nBlockTable wrong!");
  EXPECT_EQ(out.length(), 0);
}

TEST_F(EntQuery, PaperSpaceIsTheCurrentSpaceWhenTheLayoutIsShown) {
  AcDbObjectId model = line(0, 0, 1, 0);
  db->setTilemode(false);
  // The same helper as for the model line; only the switch above sends this one to paper space.
  AcDbObjectId paper = line(0, 0, 0, 1);
  AcDbObjectId ring = CAcEntAdd::AddCirLoop(P(0, 0), 1, 0, {}, nullptr, nullptr, 0, 0);
  {
    Open<AcDbEntity> e(paper);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ownerId(), db->paperSpaceId());
  }
  AcArray<AcDbObjectId> ids;
  // Only the two paper space entities are listed, in order of creation, without the model line.
  EXPECT_EQ(CAcEntOpr::LoadAllEntity(&ids, L"", db), 2);
  EXPECT_EQ(vec(ids), (std::vector<AcDbObjectId>{paper, ring}));
  // flattening reads model space whatever is shown
  AcArray<void*> out;
  EXPECT_EQ(CAcEntOpr::ExplodeEntity(out, db), 1);
  ASSERT_EQ(out.length(), 1);
  auto* only = static_cast<AcDbLine*>(out[0]);
  // The end point tells the two lines apart: (1,0) is the model line, (0,1) the one in paper
  // space.
  expectPt(only->endPoint(), 1, 0);
  delete only;
  // Back in model space the same array is filled again, and the paper space ids must be gone from
  // it.
  db->setTilemode(true);
  EXPECT_EQ(CAcEntOpr::LoadAllEntity(&ids, L"", db), 1);
  EXPECT_EQ(vec(ids), std::vector<AcDbObjectId>{model});
}
