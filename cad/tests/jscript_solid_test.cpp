// Solid forms of the creation hook and the entity edit built-ins on the
// images of a run: primitives placed by their position, images turned,
// solids combined and sliced, images written back into the drawing, text
// measured and drawn entities flashed during a preview run.
#include "rxmfcapi.h"  // the window layer first

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AcEntRad.h"
#include "AcEntityHooks.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "AcOpr.h"
#include "JDatabase.h"
#include "JImage.h"
#include "JScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "jscript_support.h"
#include "aced.h"
#include "dbents.h"
#include "ent_support.h"
#include "zkwin.h"

namespace jscript_solid_test {

namespace {
std::wstring Call(void (*handler)(), std::vector<CString> params, void* object = nullptr) {
  return RunBuiltin(handler, params, object);
}

AcDb3dSolid* SolidOf(const JImage* image) {
  return image ? AcDb3dSolid::cast(static_cast<AcDbEntity*>(image->m_pEntity)) : nullptr;
}

double VolumeOf(const JImage* image) {
  const AcDb3dSolid* s = SolidOf(image);
  double v = 0;
  AcGePoint3d c;
  if (!s || s->getMassProp(v, c) != Acad::eOk) return -1;
  return v;
}

AcDbExtents ExtentsOf(const JImage* image) {
  AcDbExtents e;
  if (const AcDbEntity* ent = static_cast<const AcDbEntity*>(image->m_pEntity)) ent->getGeomExtents(e);
  return e;
}

void ExpectPoint(const AcGePoint3d& p, double x, double y, double z, const char* what) {
  EXPECT_NEAR(x, p.x, 1e-6) << what;
  EXPECT_NEAR(y, p.y, 1e-6) << what;
  EXPECT_NEAR(z, p.z, 1e-6) << what;
}

// A run of its own: the images live in its output's database.
class SolidRun : public CurrentDrawing {
 protected:
  void SetUp() override {
    CurrentDrawing::SetUp();
    JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
    RunningScript().m_pCurOut = &out;
    RunningScript().m_pRunScript = &script;
    acedHostRedrawLog().clear();
  }
  void TearDown() override {
    CAcEntRad::Instance().EndAllRadiance();
    RunningScript().m_pCurOut = nullptr;
    RunningScript().m_pRunScript = nullptr;
    RunningScript().m_pCurScript = nullptr;
    out.m_cDatabase.m_aImage.Reset();  // with their entities, while the hooks are set
    JImage::SetEntityHooks(nullptr, nullptr);
    CurrentDrawing::TearDown();
  }
  // An entity image of the run made from a creation text; its id.
  int Made(const wchar_t* text) {
    auto* image = new JEntityImage;
    image->m_sOwner = L"AcDb";
    image->m_sOperation = text;
    Call(&AcJScript::EntityCreate, {}, image);
    return out.m_cDatabase.AddImgToDb(image);
  }
  JImage* Image(int id) { return out.m_cDatabase.m_aImage.OpenId(id); }
  static CString Text(int id) {
    CString s;
    s.Format(L"%d", id);
    return s;
  }

  CRunJScriptOut out;
  JScript script;
};

TEST_F(SolidRun, PrimitivesArePlacedByTheirPosition) {
  struct Case {
    const wchar_t* text;
    double volume;
    AcGePoint3d min, max;
    int colour;
  } cases[] = {
      {L"AcDbBox=|=10,20,0=|=4=|=3=|=2=|=0=|=1", 24, {8, 18.5, -1}, {12, 21.5, 1}, 1},
      {L"AcDbSphere=|=1,2,3=|=5=|=0=|=3", 4.0 / 3 * kPi * 125, {-4, -3, -2}, {6, 7, 8}, 3},
      {L"AcDbFrustum=|=0,0,5=|=10=|=2=|=2=|=2=|=0=|=4", kPi * 4 * 10, {-2, -2, 0}, {2, 2, 10}, 4},
      {L"AcDbTorus=|=0,0,0=|=5=|=1=|=0=|=5=|=x=|=y", 2 * kPi * kPi * 5, {-6, -6, -1}, {6, 6, 1}, 5},
      {L"AcDbWedge=|=2,0,0=|=4=|=2=|=2=|=0=|=6=|=x", 8, {0, -1, -1}, {4, 1, 1}, 6},
  };
  for (const Case& c : cases) {
    JImage* image = Image(Made(c.text));
    ASSERT_NE(nullptr, SolidOf(image)) << CStringA(c.text);
    EXPECT_NEAR(c.volume, VolumeOf(image), 1e-3 * c.volume) << CStringA(c.text);
    const AcDbExtents e = ExtentsOf(image);
    ExpectPoint(e.minPoint(), c.min.x, c.min.y, c.min.z, CStringA(c.text));
    ExpectPoint(e.maxPoint(), c.max.x, c.max.y, c.max.z, CStringA(c.text));
    EXPECT_EQ(c.colour, SolidOf(image)->colorIndex()) << CStringA(c.text);
    EXPECT_EQ(c.colour, image->m_nColor) << CStringA(c.text);  // drawn with it
    const JRect r = static_cast<JEntityImage*>(image)->GetRect();
    EXPECT_NEAR(c.min.x, r.left, 1e-6) << CStringA(c.text);
    EXPECT_NEAR(c.max.x, r.right, 1e-6) << CStringA(c.text);
  }
}

TEST_F(SolidRun, WrongCountsAndRefusedSizesMakeNothing) {
  for (const wchar_t* text : {L"AcDbBox=|=10,20,0=|=4=|=3=|=2=|=0",         // no colour
                              L"AcDbBox=|=10,20,0=|=4=|=3=|=2=|=0=|=1=|=x",  // an eighth item
                              L"AcDbSphere=|=0,0,0=|=5",                     // no layer and colour
                              L"AcDbBox=|=0,0,0=|=0=|=3=|=2=|=0=|=1",        // a flat box
                              L"AcDbSphere=|=0,0,0=|=-1=|=0=|=1",
                              L"AcDbTorus=|=0,0,0=|=1=|=2=|=0=|=1=|=x=|=y"}) {  // minor radius past the major
    JImage* image = Image(Made(text));
    EXPECT_EQ(nullptr, image->m_pEntity) << CStringA(text);
  }
}

TEST_F(SolidRun, RotationTurnsImagesOrTheirEntities) {
  const int line = out.m_cDatabase.AddImgToDb(new JLine(JPoint3d(1, 0, 0), JPoint3d(2, 0, 0)));
  const int box = Made(L"AcDbBox=|=5,0,0=|=2=|=2=|=2=|=0=|=1");
  Call(&AcJScript::EntityRotate, {Text(line) + L":" + Text(box) + L":99", L"0,0,0", L"3.141592653589793", L"0,0,1"});
  const JLine* l = static_cast<const JLine*>(Image(line));
  EXPECT_NEAR(-1, l->m_ptStart.x, 1e-9);
  EXPECT_NEAR(-2, l->m_ptEnd.x, 1e-9);
  EXPECT_NEAR(0, l->m_ptEnd.y, 1e-9);
  const AcDbExtents e = ExtentsOf(Image(box));
  ExpectPoint(e.minPoint(), -6, -1, -1, "box");
  ExpectPoint(e.maxPoint(), -4, 1, 1, "box");
  // No axis: nothing turns.
  Call(&AcJScript::EntityRotate, {Text(line), L"0,0,0", L"1", L"0,0,0"});
  EXPECT_NEAR(-1, l->m_ptStart.x, 1e-9);
}

TEST_F(SolidRun, BooleansNeedSolidsOfTheCreationHook) {
  const int target = Made(L"AcDbBox=|=0,0,0=|=4=|=4=|=2=|=0=|=1");
  const int region = Made(L"AcDbRegion=|=99=|=0=|=1");  // makes nothing
  const int tool = Made(L"AcDbBox=|=2,0,0=|=2=|=2=|=2=|=0=|=1");
  struct Case {
    std::vector<CString> params;
  } nothing[] = {
      {{L"3", Text(target), Text(tool)}},   // no such operation
      {{L"-1", Text(target), Text(tool)}},
      {{L"2", Text(region), Text(tool)}},   // a target without a solid
      {{L"2", L"99", Text(tool)}},          // no target
      {{L"2", Text(target), Text(target)}},  // a solid is no tool of its own
  };
  for (const Case& c : nothing) {
    Call(&AcJScript::EntityBoolOper, c.params);
    EXPECT_NEAR(32, VolumeOf(Image(target)), 1e-6);
    EXPECT_NEAR(8, VolumeOf(Image(tool)), 1e-6);
  }
  // A drawn copy (no creation text) is not taken as a tool.
  Image(tool)->m_sOperation.Empty();
  Call(&AcJScript::EntityBoolOper, {L"2", Text(target), Text(tool)});
  EXPECT_NEAR(32, VolumeOf(Image(target)), 1e-6);
  Image(tool)->m_sOperation = L"AcDbBox";
  Call(&AcJScript::EntityBoolOper, {L"0", Text(target), Text(tool)});
  EXPECT_NEAR(36, VolumeOf(Image(target)), 1e-6);  // 4x4x2 and half the tool outside it
  EXPECT_EQ(nullptr, Image(tool)->m_pEntity);        // absorbed
}

TEST_F(SolidRun, AFailedToolLeavesTheTargetForTheNext) {
  const int target = Made(L"AcDbBox=|=0,0,0=|=4=|=4=|=2=|=0=|=1");
  const int hole = Made(L"AcDbFrustum=|=0,0,0=|=4=|=1=|=1=|=1=|=0=|=1");
  auto* empty = new JEntityImage;  // a solid without a shape: the modeller refuses it
  empty->m_sOwner = L"AcDb";
  empty->m_sOperation = L"AcDbBox";
  empty->SetEntity(new AcDb3dSolid);
  const int broken = out.m_cDatabase.AddImgToDb(empty);
  void* before = Image(target)->m_pEntity;
  Call(&AcJScript::EntityBoolOper, {L"2", Text(target), Text(broken) + L":" + Text(hole)});
  EXPECT_NEAR(32 - 2 * kPi, VolumeOf(Image(target)), 1e-6);
  EXPECT_NE(before, Image(target)->m_pEntity);  // the restored copy after the failure
  ASSERT_NE(nullptr, SolidOf(Image(broken)));    // the failed tool keeps its (copied) solid
  EXPECT_TRUE(SolidOf(Image(broken))->isNull());
  EXPECT_EQ(nullptr, Image(hole)->m_pEntity);
}

TEST_F(SolidRun, SliceKeepsTheHalfOppositeTheNormal) {
  const int box = Made(L"AcDbBox=|=0,0,0=|=2=|=2=|=2=|=0=|=1");
  Call(&AcJScript::EntityBoolSlice, {Text(box), L"0,0,0", L"0,0,1"});
  EXPECT_NEAR(4, VolumeOf(Image(box)), 1e-6);
  AcDbExtents e = ExtentsOf(Image(box));
  ExpectPoint(e.minPoint(), -1, -1, -1, "lower");
  ExpectPoint(e.maxPoint(), 1, 1, 0, "lower");
  // A zero normal or a plane past the solid changes nothing.
  Call(&AcJScript::EntityBoolSlice, {Text(box), L"0,0,0", L"0,0,0"});
  Call(&AcJScript::EntityBoolSlice, {Text(box), L"0,0,50", L"0,0,1"});
  EXPECT_NEAR(4, VolumeOf(Image(box)), 1e-6);
}

TEST_F(SolidRun, UpdateWritesImagesBackInPlaceOfTheirEntities) {
  const AcDbObjectId drawn = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0)));
  const AcDbObjectId doomed = addToModel(db, new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(5, 1, 0)));
  JImage* made = nullptr;
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(drawn, made));
  AcDbLine::cast(static_cast<AcDbEntity*>(made->m_pEntity))->setEndPoint(AcGePoint3d(9, 9, 0));
  const int entity = out.m_cDatabase.AddImgToDb(made);
  JImage* gone = nullptr;
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(doomed, gone));
  gone->m_nHide = 1;
  const int deleted = out.m_cDatabase.AddImgToDb(gone);
  const int plain = out.m_cDatabase.AddImgToDb(new JLine(JPoint3d(0, 5, 0), JPoint3d(3, 5, 0), L"0"));
  const int lost = Made(L"AcDbBox=|=0,0,0=|=1=|=1=|=1=|=0=|=1");  // never drawn

  Call(&AcJScript::UpdateEnt, {Text(entity) + L":" + Text(deleted) + L":" + Text(plain) + L":" + Text(lost) + L":77"});
  EXPECT_TRUE(drawn.isErased());
  EXPECT_TRUE(doomed.isErased());
  std::vector<AcDbObjectId> live = modelIds(db);
  ASSERT_EQ(2u, live.size());  // the entity image's line and the plain line
  // The entity image now stands for its appended entity.
  AcDbObjectId now;
  ASSERT_TRUE(CAcOpr::HandleStrToObjectId(Image(entity)->m_sHandle, now));
  EXPECT_NE(drawn, now);
  {
    Open<AcDbLine> l(now);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->endPoint().isEqualTo(AcGePoint3d(9, 9, 0)));
  }
  ASSERT_NE(nullptr, Image(entity)->m_pEntity);  // a new copy of it
  // The plain image was drawn anew and linked to its entity.
  JImage* p = Image(plain);
  EXPECT_EQ(CString(L"AcDb"), p->m_sOwner);
  EXPECT_TRUE(p->m_sOperation.IsEmpty());
  AcDbObjectId line;
  ASSERT_TRUE(CAcOpr::HandleStrToObjectId(p->m_sHandle, line));
  {
    Open<AcDbLine> l(line);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->endPoint().isEqualTo(AcGePoint3d(3, 5, 0)));
  }
  // The image made in memory, with no drawn entity, is left alone.
  EXPECT_NE(nullptr, SolidOf(Image(lost)));
  EXPECT_FALSE(acedHostRedrawLog().empty());

  // Again: the plain image replaces the entity it was drawn as.
  Call(&AcJScript::UpdateEnt, {Text(plain)});
  EXPECT_TRUE(line.isErased());
  EXPECT_EQ(2u, modelIds(db).size());
}

// The end of a run draws every image of the run; those the script already
// wrote stand in the drawing as their own entities and are not drawn again,
// while a copy made of one afterwards is an image of its own.
TEST_F(SolidRun, TheEndOfTheRunDrawsNoImageTheScriptWroteItself) {
  const AcDbObjectId drawn = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0)));
  JImage* made = nullptr;
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(drawn, made));
  const int entity = out.m_cDatabase.AddImgToDb(made);
  const int plain = out.m_cDatabase.AddImgToDb(new JLine(JPoint3d(0, 5, 0), JPoint3d(3, 5, 0), L"0"));
  const int later = out.m_cDatabase.AddImgToDb(new JLine(JPoint3d(0, 7, 0), JPoint3d(3, 7, 0), L"0"));
  Call(&AcJScript::UpdateEnt, {Text(entity) + L":" + Text(plain)});
  ASSERT_EQ(2u, modelIds(db).size());
  JImage* copy = Image(plain)->Clone();
  copy->transformBy(JMatrix().Translation(JPoint3d(0, 0, 0), JPoint3d(0, 10, 0)));
  out.m_cDatabase.AddImgToDb(copy);

  AcArray<AcDbObjectId> ids;
  CAcJImage::DrawScriptOut(ids, out.m_cDatabase, nullptr);
  // The line never written and the copy; nothing of the two written.
  EXPECT_EQ(2, ids.length());
  std::vector<double> ys;
  for (const AcDbObjectId& id : modelIds(db)) {
    Open<AcDbLine> l(id);
    ASSERT_TRUE(l);
    ys.push_back(l->startPoint().y);
  }
  std::sort(ys.begin(), ys.end());
  EXPECT_EQ((std::vector<double>{0, 5, 7, 15}), ys);
  EXPECT_EQ(0, Image(later)->m_nWritten);

  // An entity the user erased since is drawn again from its image.
  AcDbObjectId written;
  ASSERT_TRUE(CAcOpr::HandleStrToObjectId(Image(plain)->m_sHandle, written));
  AcDbEntity* e = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, written, AcDb::kForWrite));
  e->erase();
  e->close();
  AcArray<AcDbObjectId> again;
  CAcJImage::DrawImageByImageArray(again, out.m_cDatabase.m_aImage, out.m_cDatabase.m_aDimScale, db);
  EXPECT_EQ(3, again.length());  // the erased one, and the two never written
}

// A script moves an entity image by its matrix; writing it back gives the
// drawing the moved entity, and writing it once more does not move it twice.
TEST_F(SolidRun, UpdateKeepsTheMovesOfAnEntityImage) {
  const AcDbObjectId drawn = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0)));
  JImage* made = nullptr;
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(drawn, made));
  const int entity = out.m_cDatabase.AddImgToDb(made);
  JMatrix up, turn;
  up.Translation(JPoint3d(0, 0, 0), JPoint3d(0, 10, 0));
  turn.Rotating(JPoint3d(0, 10, 0), kPi / 2);
  made->transformBy(up);
  made->transformBy(turn);
  for (int pass = 0; pass < 2; pass++) {
    Call(&AcJScript::UpdateEnt, {Text(entity)});
    const std::vector<AcDbObjectId> live = modelIds(db);
    ASSERT_EQ(1u, live.size()) << pass;
    Open<AcDbLine> l(live[0]);
    ASSERT_TRUE(l);
    ExpectPoint(l->startPoint(), 0, 10, 0, "start");
    ExpectPoint(l->endPoint(), 0, 15, 0, "end");
    EXPECT_TRUE(static_cast<JEntityImage*>(Image(entity))->m_mTransform.isIdentity()) << pass;
  }
}

TEST_F(SolidRun, FlashingOnlyInAPreviewRun) {
  const AcDbObjectId drawn = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0)));
  JImage* made = nullptr;
  ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(drawn, made));
  const int id = out.m_cDatabase.AddImgToDb(made);
  script.m_bPreview = 0;
  Call(&AcJScript::RadiEnt, {Text(id), L"2"});
  EXPECT_EQ(0, CAcEntRad::Instance().GetCount());
  script.m_bPreview = 1;
  Call(&AcJScript::RadiEnt, {Text(id) + L":55", L"2"});
  ASSERT_EQ(1, CAcEntRad::Instance().GetCount());
  AcDbObjectId flashing;
  acdbGetObjectId(flashing, CAcEntRad::Instance().GetAt(0).m_entName);
  EXPECT_EQ(drawn, flashing);
}

TEST_F(SolidRun, TextWidthScalesWithHeightAndWidthFactor) {
  EXPECT_EQ(L"1", Call(&AcJScript::GetTextWidth, {L"ABC", L"note", L"2.5", L"0.7"}));  // outside a script
  JScript measured;
  measured.m_aFont.Add(JFont(L"note", L"Note", L"宋体", 3, 1));
  RunningScript().m_pCurScript = &measured;
  const double base = _wtof(Call(&AcJScript::GetTextWidth, {L"ABC", L"note", L"2.5", L"0.7"}).c_str());
  EXPECT_GT(base, 0);
  EXPECT_NEAR(2 * base, _wtof(Call(&AcJScript::GetTextWidth, {L"ABC", L"note", L"5", L"0.7"}).c_str()), 1e-3 * base);
  EXPECT_NEAR(base / 0.7, _wtof(Call(&AcJScript::GetTextWidth, {L"ABC", L"note", L"2.5", L"1"}).c_str()), 1e-3 * base);
  EXPECT_GT(_wtof(Call(&AcJScript::GetTextWidth, {L"ABCABC", L"note", L"2.5", L"0.7"}).c_str()), 1.5 * base);
}

TEST_F(SolidRun, ExtrusionOfThreeLoopsGivesThreeImages) {
  JDatabase& run = out.m_cDatabase;
  const int a = run.AddImgToDb(new JCircle(JPoint3d(0, 0, 0), 1));
  const int b = run.AddImgToDb(new JCircle(JPoint3d(10, 0, 0), 2));
  const int c = run.AddImgToDb(new JCircle(JPoint3d(20, 0, 0), 3));
  CString text;
  text.Format(L"AcDbExtrude=|=0,0,5=|=%d:%d:%d=|=4=|=0=|=0=|=3", a, b, c);
  const INT_PTR before = run.m_aImage.GetSize();
  const int id = Made(text);
  ASSERT_EQ(before + 3, run.m_aImage.GetSize());  // the image and two further ones
  double total = 0;
  int solids = 0;
  for (INT_PTR i = before; i < run.m_aImage.GetSize(); i++) {
    const JImage* image = run.m_aImage[i];
    ASSERT_NE(nullptr, SolidOf(image)) << i;
    EXPECT_EQ(3, SolidOf(image)->colorIndex());
    EXPECT_EQ(3, image->m_nColor);
    EXPECT_EQ(text, image->m_sOperation);  // further images can be edited too
    const AcDbExtents e = ExtentsOf(image);
    EXPECT_NEAR(5, e.minPoint().z, 1e-6);  // offset by the position
    EXPECT_NEAR(9, e.maxPoint().z, 1e-6);
    total += VolumeOf(image);
    ++solids;
  }
  EXPECT_EQ(3, solids);
  EXPECT_NEAR(kPi * (1 + 4 + 9) * 4, total, 1e-3);
  EXPECT_NE(nullptr, SolidOf(Image(id)));
}

TEST_F(SolidRun, SweptFormsByKind) {
  JDatabase& run = out.m_cDatabase;
  const int circle = run.AddImgToDb(new JCircle(JPoint3d(0, 0, 0), 1));
  JPoint3dArray ring;
  for (const JPoint3d& p : {JPoint3d(2, 0, 0), JPoint3d(3, 0, 0), JPoint3d(3, 1, 0), JPoint3d(2, 1, 0)}) ring.Add(p);
  const int square = run.AddImgToDb(new JPolyLine(ring, 0.0, 1));
  const int path = run.AddImgToDb(new JLine(JPoint3d(0, 0, 0), JPoint3d(0, 0, 10)));
  const int notACurve = run.AddImgToDb(new JText(JPoint3d(0, 0, 0), L"x", 0, 0, L"", 1, 1));
  struct Case {
    CString text;
    double volume;  // < 0: nothing made
  } cases[] = {
      {L"AcDbExtrude=|=0,0,0=|=" + Text(circle) + L"=|=10=|=0=|=0=|=1", kPi * 10},
      {L"AcDbExtrude=|=0,0,0=|=" + Text(square) + L"=|=10=|=0=|=0=|=1", 10},
      {L"AcDbExtrude=|=0,0,0=|=" + Text(square) + L"=|=10=|=0.02=|=0=|=1", -2},  // tapered: smaller
      {L"AcDbExtrudeAlongPath=|=0,0,0=|=" + Text(circle) + L"=|=" + Text(path) + L"=|=0=|=0=|=1", kPi * 10},
      {L"AcDbExtrudeAlongPath=|=0,0,0=|=" + Text(circle) + L"=|=" + Text(notACurve) + L"=|=0=|=0=|=1", -1},
      {L"AcDbRevolve=|=0,0,0=|=" + Text(square) + L"=|=0,0,0=|=0,1,0=|=6.283185307179586=|=0=|=1", 5 * kPi},
      {L"AcDbRevolve=|=0,0,0=|=" + Text(square) + L"=|=0,0,0=|=0,1,0=|=3.141592653589793=|=0=|=1", 2.5 * kPi},
      {L"AcDbExtrude=|=0,0,0=|=999=|=10=|=0=|=0=|=1", -1},  // no profile
      {L"AcDbRevolve=|=0,0,0=|=" + Text(circle) + L"=|=0,0,0=|=0,0,0=|=1=|=0=|=1", -1},  // no axis
  };
  for (const Case& c : cases) {
    JImage* image = Image(Made(c.text));
    if (c.volume == -1) {
      EXPECT_EQ(nullptr, image->m_pEntity) << CStringA(c.text);
    } else if (c.volume == -2) {
      const double v = VolumeOf(image);
      EXPECT_GT(v, 0) << CStringA(c.text);
      EXPECT_LT(v, 10) << CStringA(c.text);
    } else {
      EXPECT_NEAR(c.volume, VolumeOf(image), 1e-3 * c.volume) << CStringA(c.text);
    }
  }
  // The path stood in the drawing only during its extrusion.
  EXPECT_TRUE(modelIds(db).empty());
}

TEST_F(SolidRun, LoftThroughCrossSectionsOrThickened) {
  JDatabase& run = out.m_cDatabase;
  auto* low = new JCircle(JPoint3d(0, 0, 0), 5);
  low->m_nColor = 2;
  auto* high = new JCircle(JPoint3d(0, 0, 5), 5);
  high->m_nColor = 4;
  const CString sections = Text(run.AddImgToDb(low)) + L":" + Text(run.AddImgToDb(high));
  struct Case {
    CString text;
    double volume;  // < 0: nothing made
  } cases[] = {
      {L"AcDbLoftedSolid=|=" + sections + L"=|==|=0=|=0", kPi * 25 * 5},
      {L"AcDbLoftedSolid=|=" + sections + L"=|==|=0=|=2", kPi * (49 - 9) * 5},  // the surface, 2 to each side
      {L"AcDbLoftedSolid=|=999=|==|=0=|=0", -1},                               // no cross section
      {L"AcDbLoftedSolid=|=" + sections + L"=|==|=0", -1},                    // four items
  };
  for (const Case& c : cases) {
    JImage* image = Image(Made(c.text));
    if (c.volume < 0) {
      EXPECT_EQ(nullptr, image->m_pEntity) << CStringA(c.text);
      continue;
    }
    EXPECT_NEAR(c.volume, VolumeOf(image), 1e-2 * c.volume) << CStringA(c.text);
    EXPECT_EQ(4, SolidOf(image)->colorIndex()) << CStringA(c.text);  // the last cross section's
    EXPECT_EQ(4, image->m_nColor) << CStringA(c.text);
    // Not moved by the id list standing where a position would.
    EXPECT_NEAR(0, ExtentsOf(image).minPoint().z, 1e-6) << CStringA(c.text);
  }
}

}  // namespace

}  // namespace jscript_solid_test
