// The operation hook of entity images kept in memory: transformations,
// points, extents, class, colour, layer and DXF groups.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AcEntityHooks.h"
#include "AcJScript.h"
#include "JImage.h"
#include "STDFunctionTable.h"
#include "jscript_support.h"
#include "dbents.h"

namespace jscript_entity_test {

// Checks a built-in that changes or questions an entity held by an image, driven by an operation
// text and parameters. Carry wraps a fresh entity in an image; Operate stores the text in that
// image, runs the built-in and returns its first result. Queries are judged by that result,
// transformations and SETDXF by reading the entity itself afterwards. The fixture's clone and free
// hooks have to be installed for as long as images exist.
const double kPi = 3.14159265358979323846;

namespace {

// Runs the hook on image with the operation text and parameters; the first
// result, "<untouched>" when nothing was answered.
std::wstring Operate(JImage& image, const wchar_t* op, std::vector<const wchar_t*> params = {}) {
  // The text travels in the image, not in the parameters, and stays there until the next call
  // overwrites it.
  image.m_sOperation = op;
  return RunBuiltin(&AcJScript::EntityOperation, std::vector<CString>(params.begin(), params.end()), &image);
}

// Hands the entity over, so callers delete just the image. The image keeps the same pointer: the
// polyline test goes on reading through its own pl after this call.
std::unique_ptr<JEntityImage> Carry(AcDbEntity* e) {
  std::unique_ptr<JEntityImage> img(new JEntityImage);
  img->m_sOwner = L"AcDb";
  img->SetEntity(e);
  return img;
}

// Images copy and free their entities through the plug-in's hooks.
class EntityOperation : public ::testing::Test {
 protected:
  // The hooks belong to JImage as a whole. Images local to a test body are destroyed before
  // TearDown removes the hooks their clean-up relies on.
  void SetUp() override { JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity); }
  void TearDown() override { JImage::SetEntityHooks(nullptr, nullptr); }
};

AcDbEntity* Ent(JImage& img) { return static_cast<AcDbEntity*>(img.m_pEntity); }
AcDbLine* LineOf(JImage& img) { return AcDbLine::cast(Ent(img)); }

// Items are separated by =|=. MOVEENT works with four, and the fifth, x, makes it do nothing;
// MIRRORENT without its last item is refused likewise. A scale of 0 leaves the line alone. With
// 2,3,4 a line on the x axis can show just the factor 2: its end goes from 2 to 4.
TEST_F(EntityOperation, TransformationsNeedTheirExactItemCount) {
  struct Case {
    const wchar_t* op;
    AcGePoint3d start, end;
  } cases[] = {
      {L"MOVEENT=|=1=|=0,0,0=|=10,5,0", {10, 5, 0}, {12, 5, 0}},
      {L"MOVEENT=|=1=|=0,0,0=|=10,5,0=|=x", {0, 0, 0}, {2, 0, 0}},
      {L"SCALEENT=|=1=|=0,0,0=|=0", {0, 0, 0}, {2, 0, 0}},
      {L"SCALEENT=|=1=|=0,0,0=|=2,3,4", {0, 0, 0}, {4, 0, 0}},
      {L"SCALEENT=|=1=|=0,0,0", {0, 0, 0}, {2, 0, 0}},
      {L"ROTATEENT=|=1=|=0,0,0=|=1.5707963267948966", {0, 0, 0}, {0, 2, 0}},
      {L"MIRRORENT=|=1=|=0,-1,0=|=0,1,0=|=1", {0, 0, 0}, {-2, 0, 0}},
      {L"MIRRORENT=|=1=|=0,-1,0=|=0,1,0", {0, 0, 0}, {2, 0, 0}},
      {L"UNKNOWN=|=1=|=0,0,0=|=10,5,0", {0, 0, 0}, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    auto img = Carry(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)));
    // Accepted and refused operations alike answer nothing, so the points below are the evidence.
    EXPECT_EQ(L"<untouched>", Operate(*img, c.op)) << CStringA(c.op);
    AcDbLine* l = LineOf(*img);
    EXPECT_NE(nullptr, l);
    if (!l) continue;
    EXPECT_TRUE(l->startPoint().isEqualTo(c.start)) << CStringA(c.op);
    EXPECT_TRUE(l->endPoint().isEqualTo(c.end)) << CStringA(c.op);
  }
}

// A mirror is a reflection in plan: what lies in the plane stays in it with
// z exactly 0, and a circle keeps facing up.
TEST_F(EntityOperation, MirrorReflectsInPlan) {
  // The axis runs through the two given points. With the upright axis at x = 5, x = 1 goes to 9
  // and 3 to 7; the diagonal swaps x and y, so (1,0) becomes (0,1).
  struct Case {
    const wchar_t* op;
    AcGePoint3d start, end;
  } cases[] = {
      {L"MIRRORENT=|=1=|=0,-1,0=|=0,1,0=|=0", {-1, 0, 0}, {-3, 0, 0}},
      {L"MIRRORENT=|=1=|=0,0,0=|=1,0,0=|=0", {1, 0, 0}, {3, 0, 0}},
      {L"MIRRORENT=|=1=|=5,0,0=|=5,7,0=|=0", {9, 0, 0}, {7, 0, 0}},
      {L"MIRRORENT=|=1=|=0,0,0=|=1,1,0=|=0", {0, 1, 0}, {0, 3, 0}},
  };
  for (const Case& c : cases) {
    auto img = Carry(new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(3, 0, 0)));
    Operate(*img, c.op);
    AcDbLine* l = LineOf(*img);
    ASSERT_NE(nullptr, l);
    EXPECT_TRUE(l->startPoint().isEqualTo(c.start)) << CStringA(c.op);
    EXPECT_TRUE(l->endPoint().isEqualTo(c.end)) << CStringA(c.op);
    // isEqualTo allows a tolerance; the exact comparison also catches a tiny z left by rounding.
    EXPECT_EQ(0.0, l->startPoint().z) << CStringA(c.op);
    EXPECT_EQ(0.0, l->endPoint().z) << CStringA(c.op);
  }
  auto circle = Carry(new AcDbCircle(AcGePoint3d(2, 0, 0), AcGeVector3d::kZAxis, 1));
  Operate(*circle, L"MIRRORENT=|=1=|=0,-1,0=|=0,1,0=|=0");
  const AcDbCircle* c = AcDbCircle::cast(Ent(*circle));
  ASSERT_NE(nullptr, c);
  // A half turn about the axis would put the centre in the same place but turn the normal to -z.
  EXPECT_EQ(AcGeVector3d(0, 0, 1), c->normal());
  EXPECT_EQ(-2.0, c->center().x);
  EXPECT_EQ(0.0, c->center().z);
  // An arc from 0 to a quarter turn mirrored about the y axis runs from a
  // quarter to a half turn, still counter-clockwise about +z.
  auto arc = Carry(new AcDbArc(AcGePoint3d(0, 0, 0), 2, 0, kPi / 2));
  Operate(*arc, L"MIRRORENT=|=1=|=0,-1,0=|=0,1,0=|=0");
  const AcDbArc* a = AcDbArc::cast(Ent(*arc));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(AcGeVector3d(0, 0, 1), a->normal());
  // The ends trade places: the old start (2,0) lands on (-2,0), a half turn, and becomes the end;
  // the old end (0,2) stays put and becomes the start.
  EXPECT_NEAR(kPi / 2, a->startAngle(), 1e-12);
  EXPECT_NEAR(kPi, a->endAngle(), 1e-12);
}

TEST_F(EntityOperation, CopyMovesTheCopysOwnEntity) {
  auto source = Carry(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)));
  std::unique_ptr<JImage> copy(source->Clone());
  ASSERT_NE(nullptr, copy->m_pEntity);
  Operate(*copy, L"COPYENT=|=1=|=0,0,0=|=0,3,0");
  EXPECT_NE(source->m_pEntity, copy->m_pEntity);
  EXPECT_TRUE(LineOf(*source)->startPoint().isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_TRUE(LineOf(*copy)->startPoint().isEqualTo(AcGePoint3d(0, 3, 0)));
  // Both are freed while the hooks are still installed; an entity shared by the two would be freed
  // twice here.
  copy.reset();
  source.reset();
}

TEST_F(EntityOperation, QueriesAnswerFromTheEntity) {
  auto line = Carry(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0)));
  AcDbDatabase db(true, true);
  Ent(*line)->setDatabaseDefaults(&db);
  Ent(*line)->setColorIndex(3);
  auto arc = Carry(new AcDbArc(AcGePoint3d(0, 0, 0), 5, 0, 1));
  auto text = Carry(new AcDbText(AcGePoint3d(4, 5, 0), L"abc", AcDbObjectId::kNull, 2.5, 0));
  // GETRECT answers left, top, right, bottom, so the larger y, 5, comes before the smaller. The
  // arc's empty GETPOINT is a real answer, unlike <untouched>, which the line gives for group 40.
  struct Case {
    JImage* img;
    const wchar_t* op;
    std::vector<const wchar_t*> params;
    std::wstring want;
  } cases[] = {
      {line.get(), L"GETRECT", {}, L"0.000000,5.000000,10.000000,0.000000"},
      {line.get(), L"GETPOINT", {}, L"0,0,0:10,5,0"},
      {arc.get(), L"GETPOINT", {}, L""},
      {text.get(), L"GETPOINT", {}, L"4,5,0"},
      {line.get(), L"GETKIND", {}, L"AcDbLine"},
      {text.get(), L"GETKIND", {}, L"AcDbText"},
      {line.get(), L"GETCOLOR", {}, L"3"},
      {line.get(), L"GETLAYER", {}, L"0"},
      {line.get(), L"GETDXF", {L"62"}, L"3"},
      {line.get(), L"GETDXF", {L"8"}, L"0"},
      {line.get(), L"GETDXF", {L"40"}, L"<untouched>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, Operate(*c.img, c.op, c.params)) << CStringA(c.op);
}

TEST_F(EntityOperation, SetDxfOnAnEntityInMemory) {
  auto line = Carry(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0)));
  Operate(*line, L"SETDXF", {L"62", L"1"});
  EXPECT_EQ(1, Ent(*line)->colorIndex());
  EXPECT_EQ(1, line->m_nColor);
  Operate(*line, L"SETDXF", {L"40", L"7"});  // no such group in memory: nothing
  EXPECT_EQ(1, Ent(*line)->colorIndex());
}

TEST_F(EntityOperation, PolylinePointsKeepTheFirstVerticesBulgesAndWidths) {
  auto* pl = new AcDbPolyline;
  // Distinct values show a mix-up between vertices: vertex 1 gets bulge 0.2 and widths 1 and 1.5.
  for (unsigned int i = 0; i < 5; i++) pl->addVertexAt(i, AcGePoint2d(i, 0), 0.1 * (i + 1), i, i + 0.5);
  auto img = Carry(pl);
  // Three points for five vertices: the surplus two are dropped, and the z of the points has no
  // place in the polyline.
  Operate(*img, L"SETDXF", {L"10", L"0,0,0:5,5,0:9,9,0"});
  ASSERT_EQ(3u, pl->numVerts());
  for (unsigned int i = 0; i < 3; i++) {
    double b = 0, s = 0, e = 0;
    AcGePoint2d p;
    pl->getPointAt(i, p);
    pl->getBulgeAt(i, b);
    pl->getWidthsAt(i, s, e);
    EXPECT_DOUBLE_EQ(0.1 * (i + 1), b) << i;
    EXPECT_DOUBLE_EQ(i, s) << i;
    EXPECT_DOUBLE_EQ(i + 0.5, e) << i;
  }
  AcGePoint2d p;
  pl->getPointAt(1, p);
  EXPECT_TRUE(p.isEqualTo(AcGePoint2d(5, 5)));

  // A single bulge goes to the first vertex; vertex 1 keeps its 0.2.
  Operate(*img, L"SETDXF", {L"42", L"0.5"});
  double b = 0;
  pl->getBulgeAt(0, b);
  EXPECT_DOUBLE_EQ(0.5, b);
  pl->getBulgeAt(1, b);
  EXPECT_DOUBLE_EQ(0.2, b);
}

TEST_F(EntityOperation, NothingWithoutAnEntityOrAnOperation) {
  JEntityImage empty;
  EXPECT_EQ(L"<untouched>", Operate(empty, L"GETKIND"));
  auto line = Carry(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  EXPECT_EQ(L"<untouched>", Operate(*line, L""));
}

}  // namespace

}  // namespace jscript_entity_test
