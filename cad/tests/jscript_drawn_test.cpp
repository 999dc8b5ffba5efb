// DXF groups of the drawn entity an entity image stands for: read from the
// drawing, changed in it under a document lock, and in a preview run given
// back byte for byte while the image keeps the change.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AcEntityHooks.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "JImage.h"
#include "JScript.h"
#include "RunningScript.h"
#include "jscript_support.h"
#include "test_support.h"

namespace {

std::wstring Operate(JImage& image, const wchar_t* op, std::vector<const wchar_t*> params) {
  image.m_sOperation = op;
  return RunBuiltin(&AcJScript::EntityOperation, std::vector<CString>(params.begin(), params.end()), &image);
}

// The entity's own filing, to compare a drawn entity before and after.
std::vector<unsigned char> Filed(AcDbObjectId id) {
  AcDbObject* o = nullptr;
  EXPECT_EQ(Acad::eOk, acdbOpenObject(o, id, AcDb::kForRead));
  AcDbDwgMemoryFiler f(AcDb::kCopyFiler, id.database());
  o->dwgOutFields(&f);
  o->close();
  return f.bytes();
}

bool HasGroup(AcDbObjectId id, int code) {
  ads_name en;
  acdbGetAdsName(en, id);
  resbuf* list = acdbEntGet(en);
  bool found = false;
  for (const resbuf* r = list; r; r = r->rbnext) found = found || r->restype == code;
  acutRelRb(list);
  return found;
}

// A drawing of its own, current and unlocked while the hook runs: the hook
// must take its own lock to write outside a command.
class DrawnEntity : public ::testing::Test {
 protected:
  void SetUp() override {
    acDocManager->closeAll();
    db = new AcDbDatabase(true, true);
    doc = acDocManager->addDocument(db, L"drawn.dwg");
    acDocManager->lockDocument(doc);
    line = addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0)));
    acDocManager->unlockDocument(doc);
    JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
    JImage* made = nullptr;
    ASSERT_EQ(1, CAcJImage::AddAcDb2JImage(line, made));
    image.reset(made);
    script.m_bPreview = 0;
    RunningScript().m_pRunScript = &script;
  }
  void TearDown() override {
    RunningScript().m_pRunScript = nullptr;
    image.reset();
    JImage::SetEntityHooks(nullptr, nullptr);
    acDocManager->closeAll();
  }
  int DrawnColour() {
    AcDbEntity* e = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, line, AcDb::kForRead));
    const int c = e->colorIndex();
    e->close();
    return c;
  }
  AcDbEntity* Carried() { return static_cast<AcDbEntity*>(image->m_pEntity); }

  AcDbDatabase* db = nullptr;
  AcApDocument* doc = nullptr;
  AcDbObjectId line;
  std::unique_ptr<JImage> image;
  JScript script;
};

TEST_F(DrawnEntity, GetDxfReadsTheDrawingsList) {
  struct Case {
    const wchar_t* code;
    std::wstring want;
  } cases[] = {
      {L"10", L"0,0,0"}, {L"11", L"10,5,0"}, {L"8", L"0"}, {L"0", L"LINE"},
      {L"62", L"<untouched>"},  // ByLayer: the list has no colour group
      {L"40", L"<untouched>"},
  };
  // The carried copy is moved, so answers from the drawing are told apart.
  Operate(*image, L"MOVEENT=|=1=|=0,0,0=|=1,1,0", {});
  for (const Case& c : cases) EXPECT_EQ(c.want, Operate(*image, L"GETDXF", {c.code})) << CStringA(c.code);
}

TEST_F(DrawnEntity, SetDxfInANormalRunChangesTheDrawingAndRemakesTheImage) {
  struct Case {
    const wchar_t* code;
    const wchar_t* value;
    const wchar_t* readBack;
  } cases[] = {
      {L"62", L"1", L"1"},
      {L"11", L"20,30,0", L"20,30,0"},
      {L"39", L"5", L"5"},  // a group the line did not have, appended
  };
  for (const Case& c : cases) {
    Operate(*image, L"SETDXF", {c.code, c.value});
    EXPECT_EQ(std::wstring(c.readBack), Operate(*image, L"GETDXF", {c.code})) << CStringA(c.code);
  }
  EXPECT_EQ(1, DrawnColour());
  EXPECT_EQ(1, Carried()->colorIndex());
  EXPECT_EQ(1, image->m_nColor);
  AcDbLine* carried = AcDbLine::cast(Carried());
  ASSERT_NE(nullptr, carried);
  EXPECT_TRUE(carried->endPoint().isEqualTo(AcGePoint3d(20, 30, 0)));
  EXPECT_DOUBLE_EQ(5, carried->thickness());
  // Written under the hook's own lock, which it gave back.
  EXPECT_EQ(0, doc->lockViolations());
  EXPECT_EQ(0, doc->lockDepth());
}

TEST_F(DrawnEntity, SetDxfInAPreviewRunLeavesTheDrawingAsItWas) {
  script.m_bPreview = 1;
  struct Case {
    const wchar_t* code;
    const wchar_t* value;
    std::function<bool(const AcDbLine&)> imageHas;
  } cases[] = {
      {L"62", L"1", [](const AcDbLine& l) { return l.colorIndex() == 1; }},
      {L"39", L"5", [](const AcDbLine& l) { return l.thickness() == 5; }},
      {L"10", L"-3,-4,0", [](const AcDbLine& l) { return l.startPoint().isEqualTo(AcGePoint3d(-3, -4, 0)); }},
  };
  const std::vector<unsigned char> before = Filed(line);
  for (const Case& c : cases) {
    Operate(*image, L"SETDXF", {c.code, c.value});
    EXPECT_EQ(before, Filed(line)) << CStringA(c.code);
    const AcDbLine* carried = AcDbLine::cast(Carried());
    ASSERT_NE(nullptr, carried);
    EXPECT_TRUE(c.imageHas(*carried)) << CStringA(c.code);
  }
  EXPECT_FALSE(HasGroup(line, 62));  // no group was added to the drawing
  EXPECT_FALSE(HasGroup(line, 39));
  EXPECT_EQ(256, DrawnColour());
  EXPECT_EQ(0, doc->lockViolations());
}

TEST_F(DrawnEntity, AGroupTheEntityRefusesChangesNothing) {
  void* carried = image->m_pEntity;
  const std::vector<unsigned char> before = Filed(line);
  Operate(*image, L"SETDXF", {L"72", L"3"});  // a text's group on a line
  EXPECT_EQ(before, Filed(line));
  EXPECT_EQ(carried, image->m_pEntity);
}

TEST_F(DrawnEntity, AHandleNamingNothingFallsBackToTheImage) {
  image->m_sHandle = L"FFFFF";
  Operate(*image, L"SETDXF", {L"62", L"2"});
  EXPECT_EQ(2, Carried()->colorIndex());
  EXPECT_EQ(256, DrawnColour());
  EXPECT_EQ(L"2", Operate(*image, L"GETDXF", {L"62"}));
  EXPECT_EQ(L"<untouched>", Operate(*image, L"GETDXF", {L"10"}));
}

TEST(DxfValueText, ByValueKind) {
  resbuf* real = acutBuildList(40, 2.50, 0);
  resbuf* point = acutBuildList(10, std::vector<double>{1, 2.5, 0}.data(), 0);
  resbuf* shortInt = acutBuildList(62, 7, 0);
  resbuf* text = acutBuildList(8, L"Walls", 0);
  resbuf* longInt = acutBuildList(90, 70000, 0);
  resbuf* thickness = acutBuildList(39, 5.0, 0);  // a real among the point codes
  resbuf empty{};
  empty.restype = 1;  // a text group with no text
  struct Case {
    resbuf* value;
    int kind;
    const wchar_t* want;
  } cases[] = {
      {real, 0, L"2.5"}, {point, 1, L"1,2.5,0"}, {shortInt, 2, L"7"}, {text, 3, L"Walls"},
      {longInt, 5, L"70000"}, {&empty, 3, L""}, {real, -1, L""}, {thickness, 1, L"5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::wstring(c.want), std::wstring(AcJScript::DxfValueToText(*c.value, c.kind))) << c.kind;

  struct Set {
    resbuf* value;
    int kind;
    const wchar_t* text;
    const wchar_t* back;
  } sets[] = {
      {real, 0, L"0.125", L"0.125"}, {point, 1, L"4,5,6", L"4,5,6"}, {point, 1, L"4", L"4,0,0"},
      {shortInt, 2, L"1", L"1"},     {text, 3, L"Doors", L"Doors"},  {longInt, 5, L"123456", L"123456"},
      {real, 0, L"abc", L"0"},       {&empty, 3, L"New", L"New"},
  };
  for (const Set& s : sets) {
    EXPECT_TRUE(AcJScript::TextToDxfValue(*s.value, s.kind, s.text)) << CStringA(s.text);
    EXPECT_EQ(std::wstring(s.back), std::wstring(AcJScript::DxfValueToText(*s.value, s.kind))) << CStringA(s.text);
  }
  // Kinds that are not set from text leave the value alone.
  for (int kind : {-1, 6, 7}) EXPECT_FALSE(AcJScript::TextToDxfValue(*text, kind, L"x"));
  EXPECT_EQ(L"Doors", std::wstring(text->resval.rstring));
  // A kind that disagrees with the group's storage writes the storage's type.
  EXPECT_TRUE(AcJScript::TextToDxfValue(*shortInt, 3, L"9"));
  EXPECT_EQ(9, shortInt->resval.rint);
  acad_free(empty.resval.rstring);
  for (resbuf* r : {real, point, shortInt, text, longInt, thickness}) acutRelRb(r);
}

}  // namespace
