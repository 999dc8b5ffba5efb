// The creation hook of entity images: polylines and regions from creation
// texts, wrong counts and unknown kinds making nothing.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <memory>

#include "AcJScript.h"
#include "JDatabase.h"
#include "JImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "dbents.h"

namespace {

// Runs the creation hook the way a named call would: the text travels in m_sOperation, the
// parameter list stays empty, and the image goes in as the call's third argument. The result is
// read back from m_pEntity, so a fresh image the hook leaves alone gives null. The image still
// points at the returned entity.
AcDbEntity* Create(JImage& image, const wchar_t* text) {
  image.m_sOperation = text;
  CStringArray none;
  STDFunctionTable()->AddFunction(L"ZK_TEST_CREATE", &AcJScript::EntityCreate, 0);
  STDFunctionTable()->RunFunction(L"ZK_TEST_CREATE", none, &image);
  STDFunctionTable()->DelFunction(L"ZK_TEST_CREATE", 0);
  return static_cast<AcDbEntity*>(image.m_pEntity);
}

// Creation texts may name images by id, and those ids belong to the current output's database, so
// out_ is made current for each test. TearDown clears the pointer before out_ is destroyed.
class CreateTest : public ::testing::Test {
 protected:
  void SetUp() override { RunningScript().m_pCurOut = &out_; }
  void TearDown() override { RunningScript().m_pCurOut = nullptr; }
  CRunJScriptOut out_;
};

// One bulge is given for four vertices, so 0.5 goes to the first and the other three must read 0.
// The last of the ten items is the colour.
TEST_F(CreateTest, TwoDimensionalPolylinePadsItsBulges) {
  JEntityImage img;
  AcDbEntity* e =
      Create(img, L"AcDb2dPolyline=|=0,0,0:10,0,0:10,10,0:0,10,0=|=0.5=|=0=|=1=|=0=|=0=|=0=|=0=|=1");
  AcDb2dPolyline* pl = AcDb2dPolyline::cast(e);
  ASSERT_NE(nullptr, pl);
  EXPECT_EQ(1, pl->colorIndex());
  EXPECT_TRUE(pl->isClosed());
  const double want[] = {0.5, 0, 0, 0};
  AcDbObjectIterator* it = pl->vertexIterator();
  int i = 0;
  // A null iterator skips the loop and leaves i at 0, which the count check below then reports.
  for (; it && !it->done(); it->step(), i++) {
    AcDb2dVertex* v = AcDb2dVertex::cast(it->entity());
    ASSERT_NE(nullptr, v);
    if (i < 4) EXPECT_DOUBLE_EQ(want[i], v->bulge()) << i;
  }
  delete it;
  EXPECT_EQ(4, i);
  EXPECT_NEAR(0, img.m_rect.left, 1e-9);
  EXPECT_NEAR(10, img.m_rect.right, 1e-9);
  // The test deletes the entity itself, so the image must let go of it first.
  img.m_pEntity = nullptr;
  delete e;
}

TEST_F(CreateTest, ThreeDimensionalPolyline) {
  JEntityImage img;
  AcDbEntity* e = Create(img, L"AcDb3dPolyline=|=0,0,0:1,2,3:4,5,6=|=0=|=0=|=0=|=3");
  AcDb3dPolyline* pl = AcDb3dPolyline::cast(e);
  ASSERT_NE(nullptr, pl);
  EXPECT_EQ(3, pl->colorIndex());
  EXPECT_FALSE(pl->isClosed());
  img.m_pEntity = nullptr;
  delete e;
}

// The three lines close a right triangle with legs of 10, hence the area 10 * 10 / 2 = 50. Id 999
// names no image and is passed over without spoiling the region.
TEST_F(CreateTest, RegionFromThreeCurveImages) {
  JDatabase& db = out_.m_cDatabase;
  const int a = db.AddImgToDb(new JLine(JPoint3d(0, 0, 0), JPoint3d(10, 0, 0)));
  const int b = db.AddImgToDb(new JLine(JPoint3d(10, 0, 0), JPoint3d(0, 10, 0)));
  const int c = db.AddImgToDb(new JLine(JPoint3d(0, 10, 0), JPoint3d(0, 0, 0)));
  CString text;
  text.Format(L"AcDbRegion=|=%d:%d:%d:999=|=0=|=2", a, b, c);
  JEntityImage img;
  AcDbEntity* e = Create(img, text);
  AcDbRegion* r = AcDbRegion::cast(e);
  ASSERT_NE(nullptr, r);
  double area = 0;
  ASSERT_EQ(Acad::eOk, r->getArea(area));
  EXPECT_NEAR(50, area, 1e-9);
  EXPECT_EQ(2, r->colorIndex());
  img.m_pEntity = nullptr;
  delete e;
}

// The accepted texts above have ten items for a 2d polyline, six for a 3d one and four for a
// region. The lone 999 has the right count but leaves no curve to build from.
TEST_F(CreateTest, WrongCountsAndUnknownKindsMakeNothing) {
  const wchar_t* texts[] = {
      L"AcDb3dPolyline=|=0,0,0:1,1,1=|=0=|=0=|=0",                  // five items
      L"AcDb2dPolyline=|=0,0,0:1,0,0=|=0=|=0=|=0=|=0=|=0=|=0=|=0", // nine items
      L"AcDbRegion=|=1:2:3=|=0",                                    // three items
      L"AcDbCircle=|=0,0,0=|=5=|=0=|=1",                           // unknown kind
      L"AcDbBox=|=10,20,0=|=4=|=3=|=2=|=0",                        // six items
      L"AcDbSphere=|=0,0,0=|=5",                                    // three items
      L"AcDbRegion=|=999=|=0=|=1",                                  // no curve
      L"AcDb3dPolyline",
      L"",
  };
  for (const wchar_t* t : texts) {
    // A new image each turn keeps one case's entity or rectangle from showing up in the next.
    JEntityImage img;
    EXPECT_EQ(nullptr, Create(img, t)) << CStringA(t);
    EXPECT_FALSE(img.m_rect.isValid()) << CStringA(t);
  }
}

}  // namespace
