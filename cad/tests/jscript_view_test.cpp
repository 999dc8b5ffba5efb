// The view built-ins of scripts: zooming to the entities images were drawn
// as, with a margin, and to a rectangle.
#include <gtest/gtest.h>

#include "AcJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "aced.h"
#include "ent_support.h"

namespace jscript_view_test {

namespace {
// Looks the built-in up by its registered name, so it works only between the fixture's init and
// uninit. True means that the table reported a run, not that the view changed.
bool Call(const wchar_t* name, std::vector<const wchar_t*> params) {
  CStringArray list;
  for (const wchar_t* p : params) list.Add(p);
  return STDFunctionTable()->RunFunction(name, list, nullptr) != 0;
}
}  // namespace

class JScriptViews : public CurrentDrawing {
protected:
  void SetUp() override {
    CurrentDrawing::SetUp();
    AcJScript::init();
    // The output pointer is shared by the whole process, so the earlier one is kept here and put
    // back in TearDown.
    saved = RunningScript().m_pCurOut;
    RunningScript().m_pCurOut = &out;
    // With the record cleared, a null last view later means that nothing has zoomed since.
    acedHostClearLastView();
  }
  void TearDown() override {
    RunningScript().m_pCurOut = saved;
    AcJScript::uninit();
    CurrentDrawing::TearDown();
  }
  // An image of the run drawn as a line of the drawing; its id.
  int drawnLine(double x1, double y1, double x2, double y2) {
    AcDbObjectId id = addToModel(db, new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
    auto* image = new JLine(JPoint3d(x1, y1, 0), JPoint3d(x2, y2, 0), L"0");
    // The handle is the image's only link to the line in the drawing; the zoom finds the entity
    // through it.
    image->m_sHandle = CString(handleText(id).c_str());
    return out.m_cDatabase.AddImgToDb(image);
  }
  CRunJScriptOut out;
  CRunJScriptOut* saved = nullptr;
};

TEST_F(JScriptViews, ZoomToWhatImagesWereDrawnAsWithAMargin) {
  const int a = drawnLine(0, 0, 10, 0);
  const int b = drawnLine(4, 5, 6, 5);
  drawnLine(100, 100, 200, 200);  // not asked for
  auto* undrawn = new JLine(JPoint3d(-50, -50, 0), JPoint3d(-40, -40, 0), L"0");
  undrawn->m_sHandle = L"FFFFF";  // names nothing in the drawing
  const int c = out.m_cDatabase.AddImgToDb(undrawn);
  CString ids;
  // Id 99 belongs to no image; it and the undrawn image must be passed over without spoiling the
  // zoom to the other two.
  ids.Format(L"%d:%d:%d:99", a, b, c);
  // A marker result shows that the built-in leaves the previous result as it was.
  STDFunctionTable()->SetResult(CString(L"kept"));
  ASSERT_TRUE(Call(L"QN_AcadSetView", {ids, L"1"}));
  EXPECT_EQ(CString(L"kept"), STDFunctionTable()->GetResult(0));
  const AcDbViewTableRecord* v = acedHostLastView();
  ASSERT_NE(nullptr, v);
  EXPECT_NEAR(5, v->centerPoint().x, 1e-9);
  EXPECT_NEAR(2.5, v->centerPoint().y, 1e-9);
  // The two lines span 0 to 10 by 0 to 5. The margin of 1 on each side makes that 12 by 7, and the
  // view is then 5% larger: 12.6 by 7.35.
  EXPECT_NEAR(12 * 1.05, v->width(), 1e-9);
  EXPECT_NEAR(7 * 1.05, v->height(), 1e-9);
}

TEST_F(JScriptViews, NothingDrawnLeavesTheView) {
  auto* undrawn = new JLine(JPoint3d(0, 0, 0), JPoint3d(1, 1, 0), L"0");
  const int id = out.m_cDatabase.AddImgToDb(undrawn);
  CString ids;
  ids.Format(L"%d:77", id);
  for (const CString& list : {ids, CString()}) {
    ASSERT_TRUE(Call(L"QN_AcadSetView", {list, L"5"}));
    EXPECT_EQ(nullptr, acedHostLastView());
  }
  // Without a current output there are no images to look ids up in, even though a line is now
  // drawn.
  RunningScript().m_pCurOut = nullptr;
  drawnLine(0, 0, 1, 1);
  ASSERT_TRUE(Call(L"QN_AcadSetView", {L"1", L"5"}));
  EXPECT_EQ(nullptr, acedHostLastView());
}

TEST_F(JScriptViews, ZoomToARectangleUnlessItsCornersMeet) {
  struct Case {
    const wchar_t* first;
    const wchar_t* second;
    // Corners 0.00001 apart still count as meeting. Either order of the corners gives the same
    // view, 20 * 1.05 = 21 wide.
    bool zooms;
    double cx, cy, width;
  } cases[] = {
      {L"3,3", L"3,3", false, 0, 0, 0},
      {L"3,3,0", L"3.00001,3", false, 0, 0, 0},
      {L"0,0", L"20,10", true, 10, 5, 21},
      {L"20,10", L"0,0", true, 10, 5, 21},
  };
  for (const Case& c : cases) {
    acedHostClearLastView();
    STDFunctionTable()->SetResult(CString(L"kept"));
    ASSERT_TRUE(Call(L"QN_AcadSetViewRect", {c.first, c.second}));
    EXPECT_EQ(CString(L"kept"), STDFunctionTable()->GetResult(0));
    const AcDbViewTableRecord* v = acedHostLastView();
    ASSERT_EQ(c.zooms, v != nullptr) << std::wstring(c.first) << " " << std::wstring(c.second);
    if (!v) continue;
    EXPECT_NEAR(c.cx, v->centerPoint().x, 1e-9);
    EXPECT_NEAR(c.cy, v->centerPoint().y, 1e-9);
    EXPECT_NEAR(c.width, v->width(), 1e-9);
  }
}

}  // namespace jscript_view_test
