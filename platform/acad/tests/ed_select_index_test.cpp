// Window, crossing and fence selections answer the same whether they look
// through the index of the current space or through every entity, and follow
// every change of the drawing: moves, erasures, aborted transactions, layers
// turned off, other spaces and a turned UCS.
#include <algorithm>
#include "test_support.h"

namespace {
class SelectionIndex : public ::testing::Test {
protected:
  void SetUp() override {
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"index.dwg");
    acDocManager->lockDocument(curDoc());
    // a grid of short lines, 10 apart, and one long line across all of it
    for (int i = 0; i < 400; ++i) {
      double x = (i % 20) * 10.0, y = (i / 20) * 10.0;
      ids.push_back(line(x, y, x + 3, y + 4));
    }
    across = line(-5, 95, 205, 95);
  }
  void TearDown() override {
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
  }
  AcDbObjectId line(double x0, double y0, double x1, double y1) {
    auto* l = new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0));
    l->setDatabaseDefaults(db);
    return addToModel(db, l);
  }
  std::vector<AcDbObjectId> select(const wchar_t* mode, double x0, double y0, double x1, double y1) {
    std::vector<AcDbObjectId> out;
    ads_name ss;
    int rc;
    if (std::wstring(mode) == L"F") {
      resbuf* pts = acutBuildList(RTPOINT, std::vector<double>{x0, y0, 0}.data(), RTPOINT,
                                  std::vector<double>{x1, y1, 0}.data(), 0);
      rc = acedSSGet(mode, pts, nullptr, nullptr, ss);
      acutRelRb(pts);
    } else {
      ads_point a = {x0, y0, 0}, b = {x1, y1, 0};
      rc = acedSSGet(mode, a, b, nullptr, ss);
    }
    if (rc != RTNORM) return out;
    Adesk::Int32 n = 0;
    acedSSLength(ss, &n);
    for (Adesk::Int32 i = 0; i < n; ++i) {
      ads_name ent;
      AcDbObjectId id;
      if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) out.push_back(id);
    }
    acedSSFree(ss);
    return out;
  }
  // Each selection three times: the first and second scan or build, the
  // third looks through the index; all answer alike.
  std::vector<AcDbObjectId> stable(const wchar_t* mode, double x0, double y0, double x1, double y1) {
    std::vector<AcDbObjectId> first = select(mode, x0, y0, x1, y1);
    EXPECT_EQ(select(mode, x0, y0, x1, y1), first) << mode;
    EXPECT_EQ(select(mode, x0, y0, x1, y1), first) << mode;
    return first;
  }
  void move(AcDbObjectId id, double dx, double dy) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
    e->transformBy(AcGeMatrix3d::translation(AcGeVector3d(dx, dy, 0)));
    e->close();
  }
  AcDbDatabase* db = nullptr;
  std::vector<AcDbObjectId> ids;
  AcDbObjectId across;
};
}  // namespace

TEST_F(SelectionIndex, ShapesAnswerAlikeAndInDrawingOrder) {
  struct Case {
    const wchar_t* mode;
    double x0, y0, x1, y1;
    size_t count;
    bool hasAcross;
  } cases[] = {
      {L"W", 19, 19, 55, 55, 16, false},   // 4 x 4 lines whole inside
      {L"C", 19, 19, 51, 51, 16, false},   // and those that reach in
      {L"C", 19, 90, 21, 100, 2, true},    // two short lines (one touches the top) and the long one
      {L"W", -10, 90, 210, 100, 20, true}, // a row and the long line
      {L"F", 1, -5, 1, 300, 20, true},     // a fence down the first column
      {L"C", 500, 500, 600, 600, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<AcDbObjectId> got = stable(c.mode, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(got.size(), c.count + (c.hasAcross ? 1 : 0)) << c.mode << c.x0;
    EXPECT_EQ(std::find(got.begin(), got.end(), across) != got.end(), c.hasAcross) << c.mode << c.x0;
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [&](AcDbObjectId a, AcDbObjectId b) {
      return a.handle() < b.handle();
    })) << "drawing order";
  }
}

TEST_F(SelectionIndex, ChangesAreSeenAtOnce) {
  const AcDbObjectId far = ids[399];  // at (190, 190)
  auto window = [&] { return stable(L"W", 19, 19, 55, 55); };
  auto holds = [&](const std::vector<AcDbObjectId>& v, AcDbObjectId id) {
    return std::find(v.begin(), v.end(), id) != v.end();
  };
  EXPECT_FALSE(holds(window(), far));
  move(far, -160, -160);  // to (30, 30)
  EXPECT_TRUE(holds(window(), far));
  EXPECT_EQ(window().size(), 17u);

  // an aborted transaction puts it back
  AcTransaction* tr = db->transactionManager()->startTransaction();
  (void)tr;
  move(far, 160, 160);
  EXPECT_FALSE(holds(window(), far));
  db->transactionManager()->abortTransaction();
  EXPECT_TRUE(holds(window(), far));

  // erased, then a layer turned off
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenObject(o, far, AcDb::kForWrite), Acad::eOk);
  o->erase();
  o->close();
  EXPECT_FALSE(holds(window(), far));
  EXPECT_EQ(window().size(), 16u);
  addLayer(db, L"HIDDEN");
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, ids[44], AcDb::kForWrite), Acad::eOk);  // (40, 20)
  e->setLayer(L"HIDDEN");
  e->close();
  EXPECT_TRUE(holds(window(), ids[44]));
  AcDbLayerTable* t = nullptr;
  ASSERT_EQ(db->getLayerTable(t, AcDb::kForRead), Acad::eOk);
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(t->getAt(L"HIDDEN", rec, AcDb::kForWrite), Acad::eOk);
  t->close();
  rec->setIsOff(true);
  rec->close();
  EXPECT_FALSE(holds(window(), ids[44]));

  // a new entity
  AcDbObjectId added = line(31, 31, 32, 32);
  EXPECT_TRUE(holds(window(), added));
}

TEST_F(SelectionIndex, OtherSpacesAndTurnedCoordinateSystems) {
  EXPECT_EQ(stable(L"W", 19, 19, 55, 55).size(), 16u);
  db->setTilemode(false);  // paper space holds nothing
  EXPECT_EQ(stable(L"W", 19, 19, 55, 55).size(), 0u);
  db->setTilemode(true);
  EXPECT_EQ(stable(L"W", 19, 19, 55, 55).size(), 16u);
  // a UCS moved by (10, 10): the same window in it lies 10 further
  db->setUcs(AcGePoint3d(10, 10, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis);
  std::vector<AcDbObjectId> moved = stable(L"W", 9, 9, 45, 45);
  EXPECT_EQ(moved.size(), 16u);
  // turned a quarter: x along the world's y
  db->setUcs(AcGePoint3d(0, 0, 0), AcGeVector3d::kYAxis, -AcGeVector3d::kXAxis);
  EXPECT_EQ(stable(L"W", 19, -55, 55, -19).size(), 16u);
}
