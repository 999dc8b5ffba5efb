// CAcOpr views: the corners of the current view, zooming to windows and
// extents, setting a view, and showing entities (zoom, then flashing).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AcEntRad.h"
#include "AcOpr.h"
#include "aced.h"
#include "acedads.h"
#include "dbents.h"
#include "dbsymtb.h"
#include "ent_support.h"
#include "zkwin.h"

namespace {
// Expects rather than asserts, because gtest's fatal checks work only in functions returning void.
// A failed read is reported under the variable's name and the test goes on.
double realVar(const wchar_t* name) {
  resbuf rb{};
  EXPECT_EQ(acedGetVar(name, &rb), RTNORM) << name;
  return rb.resval.rreal;
}
AcGePoint3d pointVar(const wchar_t* name) {
  resbuf rb{};
  EXPECT_EQ(acedGetVar(name, &rb), RTNORM) << name;
  return P(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
}
// Being fatal inside a helper, a refused view leaves this function but not the test that called
// it.
void setView(double cx, double cy, double height, double width = 0) {
  AcDbViewTableRecord v;
  v.setCenterPoint(AcGePoint2d(cx, cy));
  v.setHeight(height);
  v.setWidth(width);
  ASSERT_EQ(acedSetCurrentView(&v, nullptr), Acad::eOk);
}
}  // namespace

// The last view, the redraw log, the clock override and the CAcEntRad singleton live outside the
// fixture, so what one test leaves there would be seen by the next. SetUp clears or fixes them,
// and TearDown ends the flashes and gives the clock back.
class Views : public CurrentDrawing {
protected:
  void SetUp() override {
    CurrentDrawing::SetUp();
    ZkSetClockOverride(0, 5000000);
    // Cleared after the base set-up, so that a view or redraw recorded while the drawing was made
    // cannot pass for one made by the test.
    acedHostClearLastView();
    acedHostRedrawLog().clear();
  }
  void TearDown() override {
    // Flash records name entities of the drawing, so they end while that drawing is still there.
    CAcEntRad::Instance().EndAllRadiance();
    ZkClearClockOverride();
    CurrentDrawing::TearDown();
  }
  AcDbObjectId line(AcGePoint3d a, AcGePoint3d b) {
    auto* l = new AcDbLine(a, b);
    // Takes the drawing's current properties before the line is added. That gives it colour 256,
    // ByLayer, which RadianceEntsAndStopAll expects back after a flash.
    l->setDatabaseDefaults(db);
    return addToModel(db, l);
  }
  // The entity of each flash record, in order.
  std::vector<AcDbObjectId> flashing() {
    std::vector<AcDbObjectId> r;
    CAcEntRad& f = CAcEntRad::Instance();
    for (int i = 0; i < f.GetCount(); ++i) {
      // Declared inside the loop, so a name that does not convert cannot repeat the id of the
      // record before it.
      AcDbObjectId id;
      acdbGetObjectId(id, f.GetAt(i).m_entName);
      r.push_back(id);
    }
    return r;
  }
};

// The corners lie half a view size either side of the centre, the width coming from the height and
// the screen's aspect. For centre (5, 2.5) and height 10 the width is 13.333, so the corners are
// (-1.667, -2.5) and (11.667, 7.5).
TEST_F(Views, ScreenCornersOfAPlanView) {
  struct Case {
    double cx, cy, height;
  } cases[] = {{5, 2.5, 10}, {-100, 40, 3}, {0, 0, 297}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    setView(c.cx, c.cy, c.height);
    AcGePoint3d ll, ur;
    EXPECT_EQ(CAcOpr::GetScreenView(ll, ur), 1);
    double w = c.height * 1024 / 768;  // the host's screen is 1024 x 768
    EXPECT_NEAR(ll.x, c.cx - w / 2, 1e-9);
    EXPECT_NEAR(ll.y, c.cy - c.height / 2, 1e-9);
    EXPECT_NEAR(ur.x, c.cx + w / 2, 1e-9);
    EXPECT_NEAR(ur.y, c.cy + c.height / 2, 1e-9);
  }
}

TEST_F(Views, ZoomToExtentsWithAMargin) {
  CAcOpr::ZoomWindow(AcDbExtents(P(0, 0), P(10, 5)), 1, nullptr);
  const AcDbViewTableRecord* v = acedHostLastView();
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->centerPoint().x, 5, 1e-12);
  EXPECT_NEAR(v->centerPoint().y, 2.5, 1e-12);
  // The margin of 1 goes on both sides, 10 + 2 and 5 + 2, and the sum then grows by 5 percent:
  // 12.6 by 7.35.
  EXPECT_NEAR(v->width(), 12 * 1.05, 1e-12);
  EXPECT_NEAR(v->height(), 7 * 1.05, 1e-12);
  EXPECT_EQ(v->viewDirection(), AcGeVector3d(0, 0, 1));
  EXPECT_FALSE(v->isPaperspaceView());
  // The view shows both: VIEWSIZE fits the width at the screen's aspect.
  double size = realVar(L"VIEWSIZE");
  // A width of 12.6 needs a height of 12.6 * 768 / 1024 = 9.45 on this screen, more than the 7.35
  // asked for, so the width decides. The 1e-12 absorbs rounding.
  EXPECT_GE(size + 1e-12, 7 * 1.05);
  EXPECT_GE(size * 1024 / 768 + 1e-12, 12 * 1.05);
  AcGePoint3d ll, ur;
  CAcOpr::GetScreenView(ll, ur);
  // The bounds are the extents with their margin but without the extra 5 percent, so they hold
  // with room to spare.
  EXPECT_LE(ll.x, -1 + 1e-9);
  EXPECT_LE(ll.y, -1 + 1e-9);
  EXPECT_GE(ur.x, 11 - 1e-9);
  EXPECT_GE(ur.y, 6 - 1e-9);
}

// Centre and size come from the middle and the absolute difference of the corners, with no margin
// but the same 5 percent: 10 by 4 gives 10.5 by 4.2 about (5, 2).
TEST_F(Views, ZoomWindowCornersInAnyOrderAndInTheUcs) {
  struct Case {
    const char* what;
    AcGePoint3d a, b;
    AcGePoint3d ucsOrigin;
    double cx, cy, width, height;
  } cases[] = {
      {"lower left first", P(0, 0), P(10, 4), P(0, 0), 5, 2, 10.5, 4.2},
      {"upper right first", P(10, 4), P(0, 0), P(0, 0), 5, 2, 10.5, 4.2},
      {"other diagonal", P(0, 4), P(10, 0), P(0, 0), 5, 2, 10.5, 4.2},
      {"heights ignored", P(0, 0, 7), P(10, 4, -3), P(0, 0), 5, 2, 10.5, 4.2},
      {"moved UCS", P(0, 0), P(10, 4), P(100, 50), 105, 52, 10.5, 4.2},
      {"a flat window", P(0, 1), P(8, 1), P(0, 0), 4, 1, 8.4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The corners are read in the UCS while the view is set in world coordinates: with the origin
    // at (100, 50) the centre (5, 2) becomes (105, 52).
    db->setUcs(c.ucsOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis);
    acedHostClearLastView();
    CAcOpr::ZoomWindow(c.a, c.b, nullptr);
    const AcDbViewTableRecord* v = acedHostLastView();
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->centerPoint().x, c.cx, 1e-9);
    EXPECT_NEAR(v->centerPoint().y, c.cy, 1e-9);
    EXPECT_NEAR(v->width(), c.width, 1e-9);
    EXPECT_NEAR(v->height(), c.height, 1e-9);
    // The flat window asks for a height of 0, so here the view size has to come from its width of
    // 8.4.
    EXPECT_GT(realVar(L"VIEWSIZE"), 0);
  }
  db->setUcs(P(0, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis);
}

TEST_F(Views, CornersTooCloseChangeNothing) {
  setView(50, 60, 70);
  acedHostClearLastView();
  // The gaps are 0, 0.00005 along x and 0.00009 in height, so the closeness check measures z as
  // well as the plan.
  for (AcGePoint3d b : {P(3, 3), P(3.00005, 3), P(3, 3, 0.00009)}) {
    CAcOpr::ZoomWindow(P(3, 3), b, nullptr);
    // A margin of 0 keeps the extents as small as the corners. A larger one would give the window
    // a size of its own.
    CAcOpr::ZoomWindow(AcDbExtents(P(3, 3), b), 0, nullptr);
  }
  EXPECT_EQ(acedHostLastView(), nullptr);
  EXPECT_EQ(pointVar(L"VIEWCTR"), P(50, 60));
  EXPECT_EQ(realVar(L"VIEWSIZE"), 70);
  // Apart in height alone passes the check, but a window of no size in plan
  // is no view: the host refuses it and the view stays.
  CAcOpr::ZoomWindow(P(3, 3, 0), P(3, 3, 1), nullptr);
  EXPECT_EQ(acedHostLastView(), nullptr);
  EXPECT_EQ(realVar(L"VIEWSIZE"), 70);
}

// ZoomWindow fills the new view from the current one, so whatever it failed to carry over would be
// lost by zooming. The values set here differ from one another, so that a mix-up shows.
TEST_F(Views, ZoomKeepsPerspectiveClippingAndTheTarget) {
  AcDbViewTableRecord cur;
  cur.setHeight(10);
  cur.setTarget(P(0, 0, 0));
  cur.setLensLength(35);
  cur.setViewTwist(0);
  cur.setFrontClipEnabled(true);
  cur.setBackClipEnabled(true);
  // VIEWMODE keeps this flag the other way round: its bit 16 means that the front plane is not at
  // the eye.
  cur.setFrontClipAtEye(false);
  cur.setFrontClipDistance(4);
  cur.setBackClipDistance(-6);
  ASSERT_EQ(acedSetCurrentView(&cur, nullptr), Acad::eOk);
  CAcOpr::ZoomWindow(P(0, 0), P(10, 4), nullptr);
  const AcDbViewTableRecord* v = acedHostLastView();
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->perspectiveEnabled());
  EXPECT_TRUE(v->frontClipEnabled());
  EXPECT_TRUE(v->backClipEnabled());
  EXPECT_FALSE(v->frontClipAtEye());
  EXPECT_EQ(v->frontClipDistance(), 4);
  EXPECT_EQ(v->backClipDistance(), -6);
  EXPECT_EQ(v->lensLength(), 35);
  EXPECT_EQ(v->target(), P(0, 0, 0));

  // Clipping off again: the flags follow VIEWMODE.
  cur.setFrontClipEnabled(false);
  cur.setBackClipEnabled(false);
  cur.setFrontClipAtEye(true);
  ASSERT_EQ(acedSetCurrentView(&cur, nullptr), Acad::eOk);
  CAcOpr::ZoomWindow(P(0, 0), P(10, 4), nullptr);
  // Fetched again after the zoom, so the checks read the new record.
  v = acedHostLastView();
  EXPECT_FALSE(v->frontClipEnabled());
  EXPECT_FALSE(v->backClipEnabled());
  EXPECT_TRUE(v->frontClipAtEye());

  // In paper space the view has no clip distances.
  ASSERT_EQ(CAcOpr::SetVar(L"TILEMODE", 0), RTNORM);
  CAcOpr::ZoomWindow(P(0, 0), P(10, 4), nullptr);
  v = acedHostLastView();
  EXPECT_TRUE(v->isPaperspaceView());
  EXPECT_EQ(v->frontClipDistance(), 0);
  EXPECT_EQ(v->backClipDistance(), 0);
  // Back to model space before the fixture takes the drawing down.
  ASSERT_EQ(CAcOpr::SetVar(L"TILEMODE", 1), RTNORM);
}

// The factor is 1.5 instead of ZoomWindow's 1.05, so 10 by 4 becomes 15 by 6. The result is 1 when
// the view is set and 0 when it is refused.
TEST_F(Views, SetCurrentViewAsksForOneAndAHalfTimes) {
  struct Case {
    AcGePoint3d a, b;
    int result;
    double cx, cy, width, height;
  } cases[] = {
      {P(0, 0), P(10, 4), 1, 5, 2, 15, 6},
      {P(10, 4), P(0, 0), 1, 5, 2, 15, 6},
      {P(-2, 0), P(2, 0), 1, 0, 0, 6, 0},  // flat: the width alone shows
  };
  for (const Case& c : cases) {
    acedHostClearLastView();
    EXPECT_EQ(CAcOpr::SetCurrentView(c.a, c.b, nullptr), c.result);
    const AcDbViewTableRecord* v = acedHostLastView();
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->centerPoint().x, c.cx, 1e-12);
    EXPECT_NEAR(v->centerPoint().y, c.cy, 1e-12);
    EXPECT_NEAR(v->width(), c.width, 1e-12);
    EXPECT_NEAR(v->height(), c.height, 1e-12);
  }
  // A point is no view: refused, and the view stays.
  acedHostClearLastView();
  EXPECT_EQ(CAcOpr::SetCurrentView(P(1, 1), P(1, 1), nullptr), 0);
  EXPECT_EQ(acedHostLastView(), nullptr);
}

TEST_F(Views, ShowingEntitiesDropsErasedIdsAndFlashesTheRest) {
  // The erased line lies far from the kept one, so counting it in the extents would move the
  // centre away from (5, 2.5).
  AcDbObjectId gone = line(P(100, 100), P(200, 200)), kept = line(P(0, 0), P(10, 5));
  {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, gone, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
  }
  AcDbObjectIdArray ids;
  // The bad ids stand at both ends, the erased one first and the null one last, so removing
  // entries while walking the array must not skip any. The caller's own array is shortened.
  ids.append(gone);
  ids.append(kept);
  ids.append(AcDbObjectId());
  CAcOpr::SetViewRadianceEnts(ids, 2.0, nullptr, 1);
  ASSERT_EQ(ids.length(), 1);
  EXPECT_EQ(ids[0], kept);
  // Zoomed to the extents doubled about their centre.
  const AcDbViewTableRecord* v = acedHostLastView();
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->centerPoint().x, 5, 1e-9);
  EXPECT_NEAR(v->centerPoint().y, 2.5, 1e-9);
  // The 10 by 5 extents are doubled to 20 by 10, then the usual 5 percent makes 21 by 10.5.
  EXPECT_NEAR(v->width(), 20 * 1.05, 1e-9);
  EXPECT_NEAR(v->height(), 10 * 1.05, 1e-9);
  // The valid entity alone flashes, in blue, "Continuous", for a second.
  ASSERT_EQ(flashing(), std::vector<AcDbObjectId>{kept});
  const CAcEntRadInfo& r = CAcEntRad::Instance().GetAt(0);
  EXPECT_EQ(r.m_nColor, 5);
  EXPECT_STREQ(r.m_szLineType, L"Continuous");
  EXPECT_EQ(r.m_dWidth, 3.0);
  EXPECT_EQ(r.m_nDuration, 1000u);
  Open<AcDbEntity> e(kept);
  // A flash changes the entity's own colour while it runs, so it must be ended to give the old
  // colour back.
  EXPECT_EQ(e->colorIndex(), 5);
}

TEST_F(Views, ShowingWithoutZoomOnlyRedraws) {
  AcDbObjectId a = line(P(0, 0), P(10, 5)), b = line(P(20, 0), P(30, 5));
  // A view well away from both lines, so a zoom to them could not go unnoticed.
  setView(50, 60, 70);
  acedHostClearLastView();
  acedHostRedrawLog().clear();
  AcDbObjectIdArray ids;
  ids.append(a);
  ids.append(b);
  CAcOpr::SetViewRadianceEnts(ids, 1.0, nullptr, 0);
  EXPECT_EQ(acedHostLastView(), nullptr);
  EXPECT_EQ(pointVar(L"VIEWCTR"), P(50, 60));
  EXPECT_EQ(realVar(L"VIEWSIZE"), 70);
  ASSERT_FALSE(acedHostRedrawLog().empty());
  // A null id with mode 1 redraws the whole viewport. It comes first, before any entity is
  // touched.
  EXPECT_TRUE(acedHostRedrawLog()[0].id.isNull());
  EXPECT_EQ(acedHostRedrawLog()[0].mode, 1);
  // Several entities go as a selection set, flashed from the last to the first.
  EXPECT_EQ(flashing(), (std::vector<AcDbObjectId>{b, a}));
}

TEST_F(Views, ShowingByHandleTexts) {
  AcDbObjectId a = line(P(0, 0), P(4, 2));
  CString handle;
  CAcOpr::ObjectIdToHandleStr(a, handle);
  {
    // None resolves: nothing happens at all.
    CStringArray texts;
    // Three ways to fail: a well-formed handle that names nothing, a text that is no hexadecimal
    // number, and an empty text.
    texts.Add(L"FFFFFF");
    texts.Add(L"not a handle");
    texts.Add(L"");
    CAcOpr::SetViewRadianceEnts(texts, 1.0, nullptr, 1);
    EXPECT_EQ(acedHostLastView(), nullptr);
    EXPECT_TRUE(acedHostRedrawLog().empty());
    EXPECT_EQ(CAcEntRad::Instance().GetCount(), 0);
  }
  CStringArray texts;
  texts.Add(L"FFFFFF");
  texts.Add(handle);
  CAcOpr::SetViewRadianceEnts(texts, 1.0, nullptr, 1);
  // Unlike the id array, which loses its bad entries, the text array keeps the handle that did not
  // resolve.
  EXPECT_EQ(texts.GetSize(), 2);  // the texts are the caller's
  EXPECT_EQ(flashing(), std::vector<AcDbObjectId>{a});
  ASSERT_NE(acedHostLastView(), nullptr);
  EXPECT_NEAR(acedHostLastView()->centerPoint().x, 2, 1e-9);
}

TEST_F(Views, RadianceEntsAndStopAll) {
  AcDbObjectId a = line(P(0, 0), P(1, 1));
  ads_name n;
  ASSERT_EQ(acdbGetAdsName(n, a), Acad::eOk);
  int id = CAcOpr::RadianceEnts(n, 0, 2, L"", 0, 0);
  EXPECT_GT(id, 0);
  ASSERT_EQ(CAcEntRad::Instance().GetCount(), 1);
  // The 0 passed after the name leads to a duration of 3000.
  EXPECT_EQ(CAcEntRad::Instance().GetAt(0).m_nDuration, 3000u);
  CAcOpr::StopAllEntsRadiance();
  EXPECT_EQ(CAcEntRad::Instance().GetCount(), 0);
  Open<AcDbEntity> e(a);
  // Stopping removes the record and also puts back the ByLayer colour the line had before.
  EXPECT_EQ(e->colorIndex(), 256);
  // A name of two zeros stands for no entity, so the answer is -1 instead of a positive flash id.
  ads_name freed = {0, 0};
  EXPECT_EQ(CAcOpr::RadianceEnts(freed, 1, 2, L"", 0, 0), -1);
}
