// The script built-ins that measure curves in the CAD plug-in: entity
// images by their own entity, curve images by a temporary entity, line
// images by the framework's functions.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AcJScript.h"
#include "JDatabase.h"
#include "JImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "dbents.h"

namespace jscript_curve_test {

namespace {

CSTDFunctionTable* T() { return STDFunctionTable(); }

// Runs handler with the parameters; the results as "a|b", "<untouched>"
// when the earlier answer stayed.
std::wstring CallHandler(void (*handler)(), std::vector<const wchar_t*> params) {
  CStringArray list;
  for (const wchar_t* p : params) list.Add(p);
  // The marker is stored as the result before the run, so a handler that sets no answer is told
  // apart from one that answers 0.
  CStringArray marker;
  marker.Add(L"<untouched>");
  T()->SetResult(marker);
  // Parameters reach the handler as a named call would pass them.
  T()->AddFunction(L"ZK_TEST_CURVE", handler, 0);
  T()->RunFunction(L"ZK_TEST_CURVE", list, nullptr);
  // The name is taken out again so that the next call can register another handler under it.
  T()->DelFunction(L"ZK_TEST_CURVE", 0);
  std::wstring r(T()->GetResult(0).GetString());
  const CString second = T()->GetResult(1);
  // The bar appears only when there is a second result: a length of 8 reads "1|8", while the
  // untouched marker stays a single word.
  if (!second.IsEmpty()) r += L"|" + std::wstring(second.GetString());
  return r;
}

// Puts one image of each kind the handlers tell apart into a database: an arc, a line, a text, an
// entity image carrying an 8 long line, and an entity image with no entity. The handlers get only
// ids, so the output owning that database must be current while they run.
class CurveQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    JDatabase& db = out_.m_cDatabase;
    arc_ = db.AddImgToDb(new JArc(JPoint3d(0, 0, 0), 10, 0, M_PI / 2));
    line_ = db.AddImgToDb(new JLine(JPoint3d(0, 0, 0), JPoint3d(10, 0, 0)));
    text_ = db.AddImgToDb(new JText(JPoint3d(0, 0, 0), L"t", 1, 1, L"Standard", 2.5, 1));
    auto* carried = new JEntityImage;
    entity_ = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 8, 0));
    carried->m_pEntity = entity_;
    entityImage_ = db.AddImgToDb(carried);
    auto* notCurve = new JEntityImage;
    notCurve->m_pEntity = nullptr;
    bare_ = db.AddImgToDb(notCurve);
    RunningScript().m_pCurOut = &out_;
  }
  void TearDown() override {
    RunningScript().m_pCurOut = nullptr;
    // The test owns the carried entity.
    out_.m_cDatabase.m_aImage.OpenId(entityImage_)->m_pEntity = nullptr;
    // Deleted only after the image's pointer is cleared, while the image itself still sits in
    // out_.
    delete entity_;
  }
  CString Id(int id) {
    CString s;
    s.Format(L"%d", id);
    return s;
  }
  CRunJScriptOut out_;
  AcDbLine* entity_ = nullptr;
  int arc_ = 0, line_ = 0, text_ = 0, entityImage_ = 0, bare_ = 0;
};

// The arc is a quarter circle of radius 10, so its length is 10 * pi / 2 = 15.707963. Distance 16
// lies past that end and answers 0 with a zero point, a real answer unlike the marker left for the
// text, the empty entity image and the unknown id.
TEST_F(CurveQueries, AnswersByImageKind) {
  // The case table keeps bare pointers into these strings, so they need names that live until the
  // loop ends; a temporary from Id() inside the table would be gone by then.
  const CString arc = Id(arc_), line = Id(line_), text = Id(text_), ent = Id(entityImage_), bare = Id(bare_);
  struct Case {
    const char* what;
    void (*handler)();
    std::vector<const wchar_t*> params;
    std::wstring want;
  } cases[] = {
      {"arc length", &AcJScript::CurveEndDist, {arc}, L"1|15.707963"},
      {"arc point at a distance", &AcJScript::CurvePointAtDist, {arc, L"0"}, L"1|10,0,0"},
      {"beyond the arc's length", &AcJScript::CurvePointAtDist, {arc, L"16"}, L"0|0,0,0"},
      {"arc closest point", &AcJScript::CurveClosestPoint, {arc, L"20,0,0"}, L"1|10,0,0"},
      {"line length by the framework", &AcJScript::CurveEndDist, {line}, L"1|10"},
      {"line distance by the framework", &AcJScript::CurveDistAtPoint, {line, L"4,0,0"}, L"1|4"},
      {"line closest point by a temporary line", &AcJScript::CurveClosestPoint, {line, L"3,7,0"}, L"1|3,0,0"},
      {"entity image length", &AcJScript::CurveEndDist, {ent}, L"1|8"},
      {"entity image distance", &AcJScript::CurveDistAtPoint, {ent, L"0,2,0"}, L"1|2"},
      {"entity image without a curve", &AcJScript::CurveEndDist, {bare}, L"<untouched>"},
      {"a text is no curve", &AcJScript::CurveDistAtPoint, {text, L"0,0,0"}, L"<untouched>"},
      {"an id without an image", &AcJScript::CurveEndDist, {L"999"}, L"<untouched>"},
      {"intersection answers nothing", &AcJScript::CurveInterect, {arc, line, L"x"}, L"<untouched>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, CallHandler(c.handler, c.params)) << c.what;
}

// Checks the name that init() registers rather than a handler pointer, with the same arc and the
// same expected length as the table above.
TEST_F(CurveQueries, RegisteredNamesReachTheHandlers) {
  AcJScript::init();
  CStringArray list;
  list.Add(Id(arc_));
  // Seeds a different answer, so the 1 read below can only come from this run.
  T()->SetResult(CString(L"x"));
  // A nonzero return shows the name was found; without it the results below would mean nothing.
  ASSERT_NE(0, T()->RunFunction(L"QN_CurveEndDist", list, nullptr));
  EXPECT_EQ(CString(L"1"), T()->GetResult(0));
  EXPECT_EQ(CString(L"15.707963"), T()->GetResult(1));
  AcJScript::uninit();
}

}  // namespace

}  // namespace jscript_curve_test
