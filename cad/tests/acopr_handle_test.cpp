// CAcOpr: handle texts, selection sets, curves meeting at a point and
// chains of connected curves; CAcBlockOpr: block names.
#include <gtest/gtest.h>

#include "AcBlockOpr.h"
#include "AcOpr.h"
#include "opr_support.h"

namespace {
// Each test works in a new database that is also the current document. The document takes the
// database over, so it is not deleted here, and the lock is held from SetUp until just before the
// document is closed.
class AcOprHandles : public ::testing::Test {
protected:
  void SetUp() override {
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"handles.dwg");
    acDocManager->lockDocument(curDoc());
  }
  void TearDown() override {
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
  }
  AcDbObjectId line(double x0, double y0, double x1, double y1, const wchar_t* layer = L"0") {
    auto* l = new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0));
    l->setDatabaseDefaults(db);
    // Set after setDatabaseDefaults, which would put the entity back on the current layer. The
    // layer must already exist, so tests call addLayer first.
    l->setLayer(layer);
    return addToModel(db, l);
  }
  AcDbObjectId circle(double x, double y, double r) {
    auto* c = new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, r);
    c->setDatabaseDefaults(db);
    return addToModel(db, c);
  }
  // The id stays known after this, but the object counts as erased; the handle test needs such an
  // id.
  void erase(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, id, AcDb::kForWrite), Acad::eOk);
    o->erase();
    o->close();
  }
  AcDbDatabase* db = nullptr;
};

// A plain vector can be compared with == and sorted, which the checks below need.
std::vector<AcDbObjectId> ids(const AcDbObjectIdArray& a) {
  std::vector<AcDbObjectId> v;
  for (int i = 0; i < a.length(); ++i) v.push_back(a[i]);
  return v;
}
}  // namespace

TEST_F(AcOprHandles, HandleTextsAndBack) {
  AcDbObjectId a = line(0, 0, 1, 0), b = line(0, 1, 1, 1);
  CString text;
  CAcOpr::ObjectIdToHandleStr(a, text);
  EXPECT_STREQ(text, a.handle().toString().c_str());
  AcDbObjectId back;
  EXPECT_EQ(CAcOpr::HandleStrToObjectId(text, back), 1);
  EXPECT_EQ(back, a);
  text.MakeLower();
  EXPECT_EQ(CAcOpr::HandleStrToObjectId(text, back), 1);  // hexadecimal in any case
  EXPECT_EQ(back, a);

  AcDbObjectIdArray three;
  three.append(a);
  // The null id must give an empty text in its place, so that texts and ids keep the same
  // positions.
  three.append(AcDbObjectId());
  three.append(b);
  CStringArray texts;
  texts.Add(L"stale");
  CAcOpr::ObjectIdToHandleStrs(three, texts);
  ASSERT_EQ(texts.GetSize(), 3);
  EXPECT_TRUE(texts[1].IsEmpty());

  CString erasedText;
  // The text is taken while the line still exists, as it serves below as a well-formed handle of
  // an erased object.
  CAcOpr::ObjectIdToHandleStr(b, erasedText);
  erase(b);
  // The bad texts are empty, zero, not hexadecimal, not in use, too long (17 digits, where 64 bits
  // hold 16) and erased.
  for (const wchar_t* bad : {L"", L"0", L"ZZ", L"FFFFFFFF", L"12345678901234567", (LPCWSTR)erasedText}) {
    // Set to a valid id first, so the null id below must come from the failed call.
    back = a;
    EXPECT_EQ(CAcOpr::HandleStrToObjectId(bad, back), 0) << bad;
    EXPECT_TRUE(back.isNull()) << bad;
  }
  AcDbObjectIdArray found;
  // An old entry that must be gone afterwards.
  found.append(b);
  CAcOpr::HandleStrToObjectIds(texts, found);  // the erased one and the empty text are skipped
  EXPECT_EQ(ids(found), (std::vector<AcDbObjectId>{a}));
  CString none;
  CAcOpr::ObjectIdToHandleStr(AcDbObjectId(), none);
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(AcOprHandles, SelectionSetsAndIds) {
  AcDbObjectId a = line(0, 0, 1, 0), b = line(0, 1, 1, 1);
  AcDbObjectIdArray in, out;
  in.append(b);
  // The null id is left out of the set, and the others keep their order: b, then a.
  in.append(AcDbObjectId());
  in.append(a);
  ads_name set;
  CAcOpr::GetAdsName(in, set);
  EXPECT_EQ(CAcOpr::GetIdArray(set, out), 1);
  EXPECT_EQ(ids(out), (std::vector<AcDbObjectId>{b, a}));
  // GetAdsName creates the set and the caller has to free it.
  acedSSFree(set);

  AcDbObjectIdArray nothing;
  CAcOpr::GetAdsName(nothing, set);
  // Filled first, to show that an empty set also clears the output.
  out.append(a);
  EXPECT_EQ(CAcOpr::GetIdArray(set, out), 0);
  EXPECT_EQ(out.length(), 0);
  acedSSFree(set);
  ads_name bogus = {12345, 678};
  EXPECT_EQ(CAcOpr::GetIdArray(bogus, out), 0);
}

TEST_F(AcOprHandles, CurvesEndingAtAPointByTypeAndLayer) {
  addLayer(db, L"PIPE");
  AcDbObjectId base = line(0, 0, 10, 0, L"PIPE");
  AcDbObjectId sameLayer = line(10, 0, 10, 10, L"PIPE");
  AcDbObjectId otherLayer = line(10, 0, 20, 5);
  AcDbObjectId through = line(9, -3, 11, 3, L"PIPE");  // crosses the square, no end there
  AcDbObjectId nearEnd = line(10.2, 0.2, 30, 0.2, L"PIPE");  // an end inside the square, not at the point
  circle(10, 0, 0.3);  // closed
  // Centre (10, 5), radius 5 and a start angle of -90 degrees put the start at (10, 0). The end is
  // at (15, 5), so one end meets the point.
  auto* arc = new AcDbArc(AcGePoint3d(10, 5, 0), 5, -M_PI / 2, 0);  // starts at (10, 0)
  arc->setDatabaseDefaults(db);
  AcDbObjectId arcId = addToModel(db, arc);
  (void)through;
  (void)nearEnd;

  // An empty type list lets any type through. With sameLayer at 1 the line on layer 0 and the arc
  // drop out. The circle is missing even when its type is named, because it is closed and has no
  // end. The base curve is not among its own results.
  struct Case {
    const wchar_t* types;
    int sameLayer;
    std::vector<AcDbObjectId> want;
  } cases[] = {
      {L"", 0, {sameLayer, otherLayer, arcId}},
      {L"LINE", 0, {sameLayer, otherLayer}},
      {L"LINE", 1, {sameLayer}},
      {L"ARC,CIRCLE", 0, {arcId}},
      {L"SPLINE", 0, {}},
  };
  for (const Case& c : cases) {
    AcDbObjectIdArray found;
    found.append(base);
    int n = CAcOpr::SearchNearEnts(AcGePoint3d(10, 0, 0), base, c.types, c.sameLayer, found);
    EXPECT_EQ(n, (int)c.want.size()) << c.types;
    std::vector<AcDbObjectId> got = ids(found), want = c.want;
    // The order of the hits is not part of what is tested, so both lists are sorted.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.types;
  }
  AcDbObjectIdArray found;
  // A null base gives -1, which differs from 0 for a valid base with nothing connected.
  EXPECT_EQ(CAcOpr::SearchNearEnts(AcGePoint3d(10, 0, 0), AcDbObjectId(), L"", 0, found), -1);
  // the point's own z counts
  EXPECT_EQ(CAcOpr::SearchNearEnts(AcGePoint3d(10, 0, 1), base, L"", 0, found), 0);
}

TEST_F(AcOprHandles, ChainsOfConnectedCurves) {
  // The third line is drawn backwards, from (30, 0) to (20, 0), so ends must be joined whatever
  // the direction of the curve.
  AcDbObjectId ab = line(0, 0, 10, 0), bc = line(10, 0, 20, 0), cd = line(30, 0, 20, 0);
  struct Case {
    AcDbObjectId from;
  } starts[] = {{bc}, {cd}, {ab}};
  // Started from the middle or from either end, the chain must come out in the same order.
  for (const Case& c : starts) {
    AcDbObjectIdArray chain;
    CAcOpr::FindConCurve(chain, c.from);
    EXPECT_EQ(ids(chain), (std::vector<AcDbObjectId>{ab, bc, cd}));
  }
  // a single line and a circle have no chain; a circle at an end is not followed
  AcDbObjectId alone = line(100, 100, 110, 100);
  circle(110, 100, 0.5);
  AcDbObjectIdArray chain;
  CAcOpr::FindConCurve(chain, alone);
  EXPECT_EQ(chain.length(), 0);
  CAcOpr::FindConCurve(chain, circle(200, 200, 1));
  EXPECT_EQ(chain.length(), 0);
  // a fourth line meeting at C stops the chain there
  AcDbObjectId branch = line(20, 0, 20, 10);
  (void)branch;
  // Three curves now meet at (20, 0), so there is no single way on: the chain ends with bc, and
  // neither cd nor the branch is added.
  CAcOpr::FindConCurve(chain, ab);
  EXPECT_EQ(ids(chain), (std::vector<AcDbObjectId>{ab, bc}));
  // other layers are not followed
  addLayer(db, L"OTHER");
  AcDbObjectId other = line(0, 0, -10, 0, L"OTHER");
  (void)other;
  CAcOpr::FindConCurve(chain, bc);
  EXPECT_EQ(ids(chain), (std::vector<AcDbObjectId>{ab, bc}));
}

TEST_F(AcOprHandles, LongChainNeedsNoDeepStack) {
  // With this many links, a search that called itself once per curve would risk running out of
  // stack.
  const int n = 100000;
  std::vector<AcDbObjectId> made;
  made.reserve(n);
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  for (int i = 0; i < n; ++i) {
    // a zigzag, so that neighbours' squares hold nothing else
    double x0 = i, x1 = i + 1.0, y0 = (i % 2) * 2.0, y1 = ((i + 1) % 2) * 2.0;
    auto* l = new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0));
    l->setDatabaseDefaults(db);
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, l), Acad::eOk);
    l->close();
    made.push_back(id);
  }
  // Closed before the search, which has to open model space itself.
  ms->close();
  AcDbObjectIdArray chain;
  // Starting in the middle makes the chain grow both ways, and the checks on its ends and middle
  // confirm the order.
  CAcOpr::FindConCurve(chain, made[n / 2]);
  ASSERT_EQ(chain.length(), n);
  EXPECT_EQ(chain[0], made.front());
  EXPECT_EQ(chain[n - 1], made.back());
  EXPECT_EQ(chain[n / 2], made[n / 2]);
}

TEST_F(AcOprHandles, BlockNamesWithPrefixes) {
  AcDbObjectId door;
  AcDbBlockTableRecord* rec = newBlockRecord(db, L"Door", door);
  // The helper returns the record open, and it must be closed before the block table is searched.
  rec->close();
  EXPECT_EQ(CAcBlockOpr::hasBlockName(L"Door", db), 1);
  EXPECT_EQ(CAcBlockOpr::hasBlockName(L"door", db), 1);  // names without case, as the table compares
  EXPECT_EQ(CAcBlockOpr::hasBlockName(L"Window", db), 0);
  EXPECT_EQ(CAcBlockOpr::hasBlockName(L"Door", nullptr), 0);
  EXPECT_EQ(CAcBlockOpr::getBlockID(L"Door", db), door);
  EXPECT_TRUE(CAcBlockOpr::getBlockID(L"Window", db).isNull());
  EXPECT_TRUE(CAcBlockOpr::getBlockID(L"Door", nullptr).isNull());
  // A free name comes back unchanged, and a taken one gets the first free number: Door gives
  // Door1, and once Door1 exists too it gives Door2.
  EXPECT_STREQ(CAcBlockOpr::getBlockName(L"Door", db), L"Door1");
  AcDbObjectId id1;
  newBlockRecord(db, L"Door1", id1)->close();
  EXPECT_STREQ(CAcBlockOpr::getBlockName(L"Door", db), L"Door2");
  EXPECT_STREQ(CAcBlockOpr::getBlockName(L"Window", db), L"Window");
  EXPECT_STREQ(CAcBlockOpr::getBlockName(L"门", db), L"门");
  // Without a database the result is an empty name, so callers should check for that before
  // creating a block.
  EXPECT_STREQ(CAcBlockOpr::getBlockName(L"Door", nullptr), L"");
}
