// CAcGeo3D members that read a drawing: heights from surveyed point blocks
// and the neighbour points of a base point on a curve.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "AcGeo3D.h"
#include "test_support.h"

namespace {
// One block to insert: its name and insertion point. In the height cases z is the surveyed height,
// so the expected results are worked out from it.
struct Insert {
  const wchar_t* block;
  double x, y, z;
};

// A drawing of its own in the current document for each case.
class GeoDrawing : public ::testing::Test {
protected:
  // Runs after a failed ASSERT too, so no document stays open for the next test; close() does
  // nothing when no drawing is open.
  void TearDown() override { close(); }
  // Drops the previous drawing first, so a test that loops over rows starts each one empty. The
  // lock is taken on the current document, so it has to follow addDocument.
  void open() {
    close();
    db = new AcDbDatabase(true, true);
    acDocManager->addDocument(db, L"survey.dwg");
    acDocManager->lockDocument(curDoc());
  }
  // The lock is released while its document still exists, then the documents are closed. Clearing
  // db makes a second call harmless and keeps the helpers from using a stale pointer.
  void close() {
    if (!db) return;
    acDocManager->unlockDocument(curDoc());
    acDocManager->closeAll();
    db = nullptr;
  }
  // A block holding one small circle, so that a window can take it.
  AcDbObjectId block(const wchar_t* name) {
    AcDbObjectId id;
    AcDbBlockTableRecord* rec = newBlockRecord(db, name, id);
    // Without a record there is nothing to append to, so the id goes back as it stands.
    if (!rec) return id;
    auto* c = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 0.5);
    c->setDatabaseDefaults(db);
    AcDbObjectId cid;
    EXPECT_EQ(Acad::eOk, rec->appendAcDbEntity(cid, c));
    // Once appended, the circle belongs to the database, so it is closed and not deleted.
    c->close();
    rec->close();
    return id;
  }
  void survey(const std::vector<Insert>& inserts) {
    open();
    std::map<std::wstring, AcDbObjectId> blocks;
    for (const Insert& in : inserts) {
      // A name is defined once and its id reused, so four inserts of one block share a single
      // record.
      if (!blocks.count(in.block)) blocks[in.block] = block(in.block);
      auto* ref = new AcDbBlockReference(AcGePoint3d(in.x, in.y, in.z), blocks[in.block]);
      ref->setDatabaseDefaults(db);
      addToModel(db, ref);
    }
  }
  AcDbDatabase* db = nullptr;
};
}  // namespace

TEST_F(GeoDrawing, HeightFromTheThreeNearestPointBlocks) {
  struct Row {
    const char* name;
    std::vector<Insert> inserts;
    AcGePoint3d at;
    int result;
    double z;
  } rows[] = {
      {"nearest three within 100",
       {{L"gcpoint", 10, 0, 1}, {L"gcpoint", 0, 20, 3}, {L"gcpoint", -10, -10, 2}, {L"gcpoint", 60, 60, 100}},
       {0, 0, 7}, 1, 1.8},
      {"other blocks and entities do not count",
       {{L"TREE", 1, 1, 50}, {L"gcpoint", 10, 0, 1}, {L"SURVEYPOINT", 0, 20, 3}, {L"gcpoint", -10, -10, 2}},
       {0, 0, 7}, 1, 1.8},
      {"the window grows to 200",
       {{L"gcpoint", 150, 0, 1}, {L"gcpoint", 0, 150, 2}, {L"gcpoint", -150, -150, 3}},
       {0, 0, 0}, 1, 2},
      {"the window grows to 300 around a far point",
       {{L"gcpoint", 1250, 1000, 1}, {L"gcpoint", 1000, 1250, 2}, {L"gcpoint", 750, 750, 3}, {L"gcpoint", 1010, 1000, 9}},
       {1000, 1000, 0}, 1, 28.0 / 3},
      {"anonymous blocks do not count",
       {{L"*UPOINT", 10, 0, 1}, {L"*UPOINT", 0, 20, 3}, {L"*UPOINT", -10, -10, 2}},
       {0, 0, 7}, 0, 7},
      {"fewer than three within 300",
       {{L"gcpoint", 10, 0, 1}, {L"gcpoint", 0, 20, 3}, {L"gcpoint", 400, 0, 2}, {L"TREE", 5, 5, 1}},
       {0, 0, 7}, 0, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    survey(r.inserts);
    // A copy, because the call writes the height into its argument.
    AcGePoint3d p = r.at;
    EXPECT_EQ(r.result, CAcGeo3D::GetGcByPoint(p));
    // x and y must come back as given. With result 0 the z is the entry value too, such as 7.
    expectPt(p, r.at.x, r.at.y, r.z, 1e-9);
  }
}

// In an empty drawing the search has to end with 0, and the zero tolerance demands the very same
// point back.
TEST_F(GeoDrawing, NoDrawingContentMeansNoHeight) {
  open();
  AcGePoint3d p(3, 4, 5);
  EXPECT_EQ(0, CAcGeo3D::GetGcByPoint(p));
  expectPt(p, 3, 4, 5, 0);
}

TEST_F(GeoDrawing, NeighbourPointsOnCurves) {
  open();
  AcDbObjectId line = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  AcDbObjectId circle = addToModel(db, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1));
  auto* square = new AcDbPolyline(4);
  square->addVertexAt(0, AcGePoint2d(0, 0));
  square->addVertexAt(1, AcGePoint2d(4, 0));
  square->addVertexAt(2, AcGePoint2d(4, 4));
  square->addVertexAt(3, AcGePoint2d(0, 4));
  // Closing adds the side from (0,4) to (0,0), on which the point before the start vertex lies.
  square->setClosed(true);
  AcDbObjectId closed = addToModel(db, square);
  // The step is a length along the curve. On the circle of radius 1 it is also the angle, hence
  // cos(s) and sin(s) in the rows.
  const double s = 0.01;
  struct Row {
    const char* name;
    AcDbObjectId id;
    AcGePoint3d base;
    int result;
    AcGePoint3d before, after;
  } rows[] = {
      {"inside a line", line, {5, 0, 0}, 1, {5 - s, 0, 0}, {5 + s, 0, 0}},
      {"at an open start", line, {0, 0, 0}, 0, {}, {}},
      {"close to an open start", line, {0.005, 0, 0}, 1, {0, 0, 0}, {0.015, 0, 0}},
      {"close to an open end", line, {9.995, 0, 0}, 1, {9.995 - s, 0, 0}, {10, 0, 0}},
      {"circle start wraps back", circle, {1, 0, 0}, 1, {cos(s), -sin(s), 0}, {cos(s), sin(s), 0}},
      {"circle top", circle, {0, 1, 0}, 1, {sin(s), cos(s), 0}, {-sin(s), cos(s), 0}},
      {"closed polyline start", closed, {0, 0, 0}, 1, {0, s, 0}, {s, 0, 0}},
      {"closed polyline corner", closed, {4, 0, 0}, 1, {4 - s, 0, 0}, {4, s, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AcDbCurve* curve = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(curve, r.id, AcDb::kForRead));
    AcGePoint3d before(-9, -9, -9), after(-9, -9, -9);
    EXPECT_EQ(r.result, CAcGeo3D::GetCurveTwoNearPointByBasePoint(before, after, curve, r.base));
    curve->close();
    // Points are compared just on success, so the empty braces in the row with result 0 are
    // fillers and not expected values.
    if (r.result) {
      expectPt(before, r.before.x, r.before.y, r.before.z, 1e-6);
      expectPt(after, r.after.x, r.after.y, r.after.z, 1e-6);
    }
  }
  // the open end: the point before is found, after it there is nothing
  AcDbCurve* curve = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(curve, line, AcDb::kForRead));
  AcGePoint3d before, after(-9, -9, -9);
  // A result of 0 does not mean that both outputs are untouched: here before is written and after
  // is not.
  EXPECT_EQ(0, CAcGeo3D::GetCurveTwoNearPointByBasePoint(before, after, curve, AcGePoint3d(10, 0, 0)));
  expectPt(before, 10 - s, 0, 0, 1e-6);
  expectPt(after, -9, -9, -9, 0);
  curve->close();
  AcGePoint3d a, b;
  // A null curve is answered with 0 and must not be dereferenced.
  EXPECT_EQ(0, CAcGeo3D::GetCurveTwoNearPointByBasePoint(a, b, nullptr, AcGePoint3d(0, 0, 0)));
}
