// The script output view in the host (in process, Pravik loaded): a run's
// images drawn for a moment and shown as copies, what the drawing keeps,
// nested calls, a picture of the view through orbit and right click, and the
// plug-in's picture grid.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "AcDimOpr.h"
#include "AcTextStyle.h"
#include "JImage.h"
#include "ViewAcDraw.h"
#include "acgs.h"
#include "dbreactor.h"
#include "settings_support.h"

namespace bridge_preview_view_test {

JPoint3d J(double x, double y) { return JPoint3d(x, y, 0); }

template <class T>
T* on(T* image, const wchar_t* layer = L"0") {
  image->m_sLayer = layer;
  image->m_nColor = 256;
  return image;
}

// A view in a plain window of w x h pixels (the preview fills it).
struct Host {
  CWnd parent;
  CViewAcDraw* view = new CViewAcDraw;
  BOOL created = FALSE;
  Host(int w = 240, int h = 160) {
    parent.CreateEx(0, AfxRegisterWndClass(0), L"output", WS_POPUP | WS_VISIBLE, CRect(0, 0, w, h), NULL, 0);
    created = view->Create(NULL, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, w, h), &parent, AFX_IDW_PANE_FIRST);
    ZkPumpMessages();
  }
  ~Host() { parent.DestroyWindow(); }  // the view goes with its window
  AcGsView* gs() const { return view->m_preview.view(); }
};

std::set<AcDbObjectId> modelSpace(AcDbDatabase* db) {
  std::set<AcDbObjectId> ids;
  for (const AcDbObjectId& id : modelIds(db)) ids.insert(id);
  return ids;
}

bool hasLayer(AcDbDatabase* db, const wchar_t* name) {
  AcDbLayerTable* t = nullptr;
  if (db->getLayerTable(t, AcDb::kForRead) != Acad::eOk) return false;
  bool has = t->has(name);
  t->close();
  return has;
}
bool hasTextStyle(AcDbDatabase* db, const wchar_t* name) {
  AcDbTextStyleTable* t = nullptr;
  if (db->getTextStyleTable(t, AcDb::kForRead) != Acad::eOk) return false;
  bool has = t->has(name);
  t->close();
  return has;
}

// Hears what the drawing goes through during a call.
struct Watch : AcDbDatabaseReactor {
  std::function<void(const AcDbObject*)> appended;
  int modified = 0;
  void objectAppended(const AcDbDatabase*, const AcDbObject* o) override {
    if (appended) appended(o);
  }
  void objectModified(const AcDbDatabase*, const AcDbObject*) override { ++modified; }
};

class BridgePreviewView : public SettingsDrawing {};

TEST_F(BridgePreviewView, CreationNeedsACurrentDocument) {
  {
    Host h;
    EXPECT_TRUE(h.created);
    ASSERT_NE(h.gs(), nullptr);
    EXPECT_EQ(h.view->m_preview.GetDlgCtrlID(), 0xFFFF);
    CRect rc;
    h.view->m_preview.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 240);   // fills the view
    EXPECT_EQ(rc.Height(), 160);
    EXPECT_EQ(h.view->m_preview.device()->getDeviceRenderer(), AcGsDevice::kDefault);
  }
  acDocManager->unlockDocument(curDoc());
  acDocManager->closeAll();
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0), L"output", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), NULL, 0);
  CViewAcDraw* view = new CViewAcDraw;   // a view whose creation fails deletes itself
  EXPECT_FALSE(view->Create(NULL, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, AFX_IDW_PANE_FIRST));
  CViewAcDraw windowless;
  JDatabase images;
  images.AddImgToDb(on(new JLine(J(0, 0), J(100, 0))));
  windowless.SetImages(images, 1);   // no document: nothing, not even the copy
  JDatabase out;
  windowless.GetImages(out);
  EXPECT_EQ(out.m_aImage.GetSize(), 0);
  parent.DestroyWindow();
  db = new AcDbDatabase(true, true);
  acDocManager->addDocument(db, L"entities.dwg");
  acDocManager->lockDocument(curDoc());
}

TEST_F(BridgePreviewView, FitsTheViewToTheRunsImages) {
  Host h;
  ASSERT_TRUE(h.created);
  JDatabase images;
  images.AddImgToDb(on(new JLine(J(0, 0), J(100, 0))));
  h.view->SetImages(images, 1);
  EXPECT_EQ(h.gs()->target(), AcGePoint3d(50, 0, 0));
  EXPECT_EQ(h.gs()->position(), AcGePoint3d(50, 0, 1));
  EXPECT_NEAR(h.gs()->fieldWidth(), 108, 1e-9);
  EXPECT_NEAR(h.gs()->fieldHeight(), 0, 1e-9);
  EXPECT_EQ(h.gs()->drawableCount(), 1);   // only the copy
  EXPECT_EQ(h.view->m_preview.m_bStoredView, 1);
  EXPECT_NEAR(h.view->m_preview.m_storedFieldWidth, 108, 1e-9);
  // The view hands its wheel to the preview.
  h.view->SetFocus();
  ZkMouseWheel(-120);
  ZkPumpMessages();
  EXPECT_NEAR(h.gs()->fieldWidth(), 216, 1e-9);
  // With fit 0 the drawing's model space is shown too.
  JDatabase again;
  again.AddImgToDb(on(new JLine(J(0, 0), J(100, 0))));
  h.view->SetImages(again, 0);
  EXPECT_EQ(h.gs()->drawableCount(), 2);
}

TEST_F(BridgePreviewView, TheDrawingKeepsOnlyTheStyles) {
  addToModel(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
  const std::set<AcDbObjectId> before = modelSpace(db);
  ASSERT_FALSE(hasLayer(db, L"ZkRunOnly"));
  JDatabase images;
  images.m_aLayer.Add(JLayer(L"ZkRunOnly", L"ZkRunOnly", 3));
  images.m_aFont.Add(JFont(L"正文", L"ZKRUNTEXT", L"宋体", 3, 0.8));
  images.m_aDimScale.Add(JDimScale(L"S1", L"", 1, 100, 1));
  images.AddImgToDb(on(new JLine(J(0, 0), J(10, 0)), L"ZkRunOnly"));
  images.AddImgToDb(on(new JCircle(J(5, 5), 3), L"ZkRunOnly"));
  images.AddImgToDb(on(new JText(J(0, 20), L"文字", 0, 3, L"ZKRUNTEXT", 3, 0.8), L"ZkRunOnly"));
  Host h;
  ASSERT_TRUE(h.created);
  Watch w;
  int drawnWhileLayerExisted = 0, appended = 0;
  const AcDbObjectId modelSpaceId = db->modelSpaceId();
  w.appended = [&](const AcDbObject* o) {
    if (!AcDbEntity::cast(o) || o->ownerId() != modelSpaceId) return;   // not the arrow blocks' strokes
    ++appended;
    if (hasLayer(db, L"ZkRunOnly")) ++drawnWhileLayerExisted;
  };
  db->addReactor(&w);
  h.view->SetImages(images, 1);
  db->removeReactor(&w);
  EXPECT_EQ(appended, 3);
  EXPECT_EQ(drawnWhileLayerExisted, 3);   // the layer was there while they were drawn
  EXPECT_FALSE(hasLayer(db, L"ZkRunOnly"));
  EXPECT_TRUE(hasTextStyle(db, L"ZKRUNTEXT"));
  EXPECT_EQ(modelSpace(db), before);
  EXPECT_EQ(h.gs()->drawableCount(), 3);
  // The caller's scale now names the style made; GetImages answers the images as given.
  const CString made = images.m_aDimScale[0].m_sDimStyle;
  EXPECT_FALSE(made.IsEmpty());
  EXPECT_FALSE(CAcDimOpr::GetDimStyleId(made, db).isNull());
  JDatabase out;
  h.view->GetImages(out);
  ASSERT_EQ(out.m_aDimScale.GetSize(), 1);
  EXPECT_TRUE(out.m_aDimScale[0].m_sDimStyle.IsEmpty());
  EXPECT_EQ(out.m_aImage.GetSize(), 3);
}

TEST_F(BridgePreviewView, ACallWhileOneRunsReturnsAtOnce) {
  Host h;
  ASSERT_TRUE(h.created);
  JDatabase outer, inner;
  outer.AddImgToDb(on(new JLine(J(0, 0), J(10, 0))));
  inner.m_aLayer.Add(JLayer(L"ZkNested", L"ZkNested", 2));
  inner.AddImgToDb(on(new JLine(J(0, 0), J(500, 0)), L"ZkNested"));
  Watch w;
  int nested = 0;
  bool busy = false;
  w.appended = [&](const AcDbObject* o) {
    if (!AcDbEntity::cast(o) || nested++) return;
    busy = CViewAcDraw::IsSettingImages();
    h.view->SetImages(inner, 1);   // as from a message pumped meanwhile
  };
  db->addReactor(&w);
  h.view->SetImages(outer, 1);
  db->removeReactor(&w);
  EXPECT_TRUE(busy);
  EXPECT_EQ(nested, 1);
  EXPECT_FALSE(hasLayer(db, L"ZkNested"));
  EXPECT_NEAR(h.gs()->fieldWidth(), 10.8, 1e-9);
  JDatabase out;
  h.view->GetImages(out);
  EXPECT_EQ(out.m_aImage.GetSize(), 1);
  EXPECT_FALSE(CViewAcDraw::IsSettingImages());
  // The next call works.
  h.view->SetImages(inner, 1);
  EXPECT_NEAR(h.gs()->fieldWidth(), 540, 1e-9);
  EXPECT_FALSE(hasLayer(db, L"ZkNested"));
}

// Entities on a locked layer still reach the preview, and nothing in the
// drawing is opened for write to copy them.
TEST_F(BridgePreviewView, LockedLayersShowAndTheDrawingIsNotChanged) {
  AcDbObjectId layer = addLayer(db, L"ZkLocked");
  {
    AcDbLayerTableRecord* r = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(r, layer, AcDb::kForWrite));
    r->setIsLocked(true);
    r->close();
  }
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(20, 10, 0));
  line->setLayer(layer);
  AcArray<AcDbObjectId> ids;
  ids.append(addToModel(db, line));
  ids.append(addToModel(db, new AcDbCircle(AcGePoint3d(40, 5, 0), AcGeVector3d::kZAxis, 5)));
  Host h;
  ASSERT_TRUE(h.created);
  Watch w;
  db->addReactor(&w);
  h.view->SetEntity(ids, 1);
  db->removeReactor(&w);
  EXPECT_EQ(h.gs()->drawableCount(), 2);
  EXPECT_EQ(w.modified, 0);
  EXPECT_EQ(h.gs()->target(), AcGePoint3d(22.5, 5, 0));
  EXPECT_NEAR(h.gs()->fieldWidth(), 1.08 * 45, 1e-9);
}

TEST_F(BridgePreviewView, ExtentsOfOnePointLeaveTheView) {
  Host h;
  ASSERT_TRUE(h.created);
  h.view->SetViewByIdArray(AcDbExtents(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 4, 0)));
  h.view->SetViewByIdArray(AcDbExtents(AcGePoint3d(3, 3, 0), AcGePoint3d(3, 3, 0)));
  EXPECT_EQ(h.gs()->target(), AcGePoint3d(5, 2, 0));
  EXPECT_NEAR(h.gs()->fieldHeight(), 1.08 * 4, 1e-9);
  EXPECT_EQ(h.view->InitDrawingControl(nullptr, L"*Model_Space"), (Acad::ErrorStatus)17);
  EXPECT_EQ(h.gs()->mode(), AcGsView::kFlatShadedWithWireframe);
  EXPECT_NE(h.view->InitDrawingControl(db, L"NO SUCH BLOCK"), Acad::eOk);
  EXPECT_EQ(h.gs()->drawableCount(), 0);
}

TEST_F(BridgePreviewView, RemappedBackgroundAndAddedEntities) {
  Host h;
  ASSERT_TRUE(h.created);
  h.view->SetRemapcolors(RGB(10, 20, 30));
  AcGsColor c = h.view->m_preview.device()->getBackgroundColor();
  EXPECT_EQ(c.m_red, 10);
  EXPECT_EQ(c.m_green, 20);
  EXPECT_EQ(c.m_blue, 30);
  EXPECT_EQ(c.m_filler, 255);
  AcDbPolyline pl;
  pl.addVertexAt(0, AcGePoint2d(0, 0), 0, 2, 3);
  pl.addVertexAt(1, AcGePoint2d(10, 0), 0, 2, 3);
  AcArray<AcDbEntity*> ents;
  ents.append(&pl);
  h.view->AddEntity(ents);
  double s = -1, e = -1;
  pl.getWidthsAt(0, s, e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(h.gs()->drawableCount(), 1);
  EXPECT_EQ(h.gs()->target(), AcGePoint3d(5, 0, 0));
}

// The picture of a window holding the view, read back from its PNG file.
struct Picture {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  explicit Picture(HWND wnd) {
    TempDir t;
    std::string path = t.file("view.png");
    EXPECT_TRUE(ZkWindowToPng(wnd, CString(path.c_str())));
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
      const int stride = cairo_image_surface_get_stride(s) / 4;
      const uint32_t* data = (const uint32_t*)cairo_image_surface_get_data(s);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(data[(size_t)y * stride + x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
  }
  // Any pixel within two of (x, y) darker than the white page.
  bool ink(int x, int y) const {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int px0 = x + dx, py0 = y + dy;
        if (px0 < 0 || py0 < 0 || px0 >= w || py0 >= h) continue;
        if (((px[(size_t)py0 * w + px0] >> 8) & 0xFF) < 160) return true;
      }
    return false;
  }
};

// A rectangle (0,0)-(100,50) and a circle at (150,25) of radius 20: fitted,
// 240 x 160 pixels show 183.6 x 54 units at 1.307 pixels a unit about (85, 25).
TEST_F(BridgePreviewView, PictureFollowsOrbitAndComesBackOnRightClick) {
  JDatabase images;
  JPoint3dArray corners;
  for (JPoint3d p : {J(0, 0), J(100, 0), J(100, 50), J(0, 50)}) corners.Add(p);
  images.AddImgToDb(on(new JPolyLine(corners, 0, 1)));
  images.AddImgToDb(on(new JCircle(J(150, 25), 20)));
  Host h;
  ASSERT_TRUE(h.created);
  h.view->SetImages(images, 1);
  const double s = (std::min)(240 / 183.6, 160 / 54.0);
  auto col = [&](double x) { return (int)std::lround(120 + (x - 85) * s); };
  auto row = [&](double y) { return (int)std::lround(80 - (y - 25) * s); };
  Picture first(h.parent.GetSafeHwnd());
  ASSERT_EQ(first.w, 240);
  EXPECT_TRUE(first.ink(col(0), row(25)));      // the rectangle's left side
  EXPECT_TRUE(first.ink(col(50), row(50)));     // its top
  EXPECT_TRUE(first.ink(col(170), row(25)));    // the circle's right
  EXPECT_FALSE(first.ink(col(50), row(25)));    // inside the rectangle
  EXPECT_FALSE(first.ink(col(150), row(25)));   // inside the circle
  // A drag to the right turns the drawing about the vertical: the left side comes in.
  HWND preview = h.view->m_preview.GetSafeHwnd();
  ZkMouseDown(preview, 120, 80, ZkLeft);
  ZkMouseMoveTo(preview, 170, 80);
  ZkMouseUp(preview, 170, 80, ZkLeft);
  ZkPumpMessages();
  const double a = std::asin(50 / 64.0);
  Picture orbited(h.parent.GetSafeHwnd());
  EXPECT_FALSE(orbited.ink(col(0), row(25)));
  EXPECT_TRUE(orbited.ink((int)std::lround(120 - 85 * std::cos(a) * s), row(25)));
  ZkClick(preview, 30, 30, ZkRight);
  ZkPumpMessages();
  Picture back(h.parent.GetSafeHwnd());
  EXPECT_TRUE(back.px == first.px);
}

// The plug-in's picture grid: a double click does nothing; the grid's other
// handlers still work.
TEST(BridgePreviewGrid, DoubleClickDoesNothingOtherMessagesReachTheGrid) {
  struct Parent : CWnd {
    int dblclk = 0;
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
      if (((NMHDR*)lParam)->code == (UINT)NM_DBLCLK) ++dblclk;
      return TRUE;
    }
  } parent;
  parent.CreateEx(0, AfxRegisterWndClass(0), L"grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), NULL, 0);
  struct Case {
    const char* name;
    CGridCtrl* grid;
    int dblclks;
  };
  CAcViewGorsel ours;
  CGridCtrl plain;
  const Case cases[] = {{"the plug-in's grid", &ours, 0}, {"a plain grid", &plain, 1}};
  for (const Case& c : cases) {
    parent.dblclk = 0;
    ASSERT_TRUE(c.grid->Create(CRect(0, 0, 300, 200), &parent, 100)) << c.name;
    c.grid->SetRowCount(3);
    c.grid->SetColumnCount(3);
    c.grid->SetFixedRowCount(0);
    c.grid->SetFixedColumnCount(0);
    ZkClick(c.grid->GetSafeHwnd(), 10, 10);
    ZkPumpMessages();
    EXPECT_EQ(c.grid->GetFocusCell().row, 0) << c.name;   // the grid's own press handling
    ZkDoubleClick(c.grid->GetSafeHwnd(), 10, 10);
    ZkPumpMessages();
    EXPECT_EQ(parent.dblclk, c.dblclks) << c.name;
    c.grid->DestroyWindow();
  }
  parent.DestroyWindow();
}
}  // namespace bridge_preview_view_test
