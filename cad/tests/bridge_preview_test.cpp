// The preview control, driven as a user would: the wheel, left (orbit) and
// middle (pan) drags, right clicks, resizing; its life with the host's
// drawing view; and the trackball's circle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "AcUiPreview.h"
#include "PravikEntry.h"
#include "acdocman.h"
#include "acgs.h"
#include "rxmfcapi.h"
#include "wndclass.h"
#include "zkwin.h"

namespace bridge_preview_test {

const double kPi = 3.14159265358979323846;

// A document with its drawing view, and a preview of 200 x 100 pixels in a window.
struct Preview {
  CWnd parent;
  std::unique_ptr<CAcUiPreview> preview{new CAcUiPreview};
  HINSTANCE module = PravikInstance();
  explicit Preview(bool withDocument = true, int w = 200, int h = 100) {
    if (!acDocManagerPtr()->curDocument() && withDocument) acDocManagerPtr()->appContextNewDocument(nullptr);
    parent.CreateEx(0, AfxRegisterWndClass(0), L"preview", WS_POPUP | WS_VISIBLE, CRect(0, 0, w, h), NULL, 0);
    preview->Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, w, h), &parent, 0xFFFF);
  }
  ~Preview() {
    preview->clearAll();
    preview.reset();
    parent.DestroyWindow();
  }
  HWND hwnd() const { return preview->GetSafeHwnd(); }
  AcGsView* view() const { return preview->view(); }
  void store() {
    CAcUiPreview& p = *preview;
    p.m_bStoredView = 1;
    p.m_storedPosition = view()->position();
    p.m_storedTarget = view()->target();
    p.m_storedUpVector = view()->upVector();
    p.m_storedFieldWidth = view()->fieldWidth();
    p.m_storedFieldHeight = view()->fieldHeight();
  }
  void drag(int button, int x0, int y0, int x1, int y1) {
    ZkMouseDown(hwnd(), x0, y0, button);
    ZkMouseMoveTo(hwnd(), x1, y1);
    ZkMouseUp(hwnd(), x1, y1, button);
    ZkPumpMessages();
  }
};

void expectSameView(AcGsView* v, const AcGePoint3d& pos, const AcGePoint3d& target, const AcGeVector3d& up, double fw,
                    double fh, const char* what, double tol = 1e-9) {
  EXPECT_NEAR(v->position().distanceTo(pos), 0, tol) << what;
  EXPECT_NEAR(v->target().distanceTo(target), 0, tol) << what;
  EXPECT_NEAR((v->upVector() - up).length(), 0, tol) << what;
  EXPECT_NEAR(v->fieldWidth(), fw, tol) << what;
  EXPECT_NEAR(v->fieldHeight(), fh, tol) << what;
}

TEST(BridgePreview, InitNeedsTheHostsDrawingViewAndMakesItsGraphicsOnce) {
  acDocManagerPtr()->closeAll();
  {
    Preview p(false);
    ASSERT_EQ(acedGetAcadDwgView(), nullptr);
    EXPECT_EQ(p.preview->init(p.module), 0);
    EXPECT_EQ(p.preview->view(), nullptr);
    EXPECT_EQ(p.preview->device(), nullptr);
    EXPECT_EQ(p.preview->model(), nullptr);
  }
  Preview p;
  ASSERT_EQ(p.preview->init(p.module), 1);
  AcGsView* view = p.preview->view();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(p.preview->device(), nullptr);
  ASSERT_NE(p.preview->model(), nullptr);
  EXPECT_EQ(view->device(), p.preview->device());
  EXPECT_EQ(p.preview->device()->window(), p.hwnd());
  EXPECT_EQ(p.preview->init(), 1);
  EXPECT_EQ(p.preview->view(), view);   // nothing made twice
  // The control chooses its cursor itself.
  EXPECT_EQ(GetClassLongPtrW(p.hwnd(), GCLP_HCURSOR), 0u);
}

// One table of view operations as the user makes them.
TEST(BridgePreview, MouseOperationsOnTheView) {
  const double r = 0.4 * 100;   // the trackball's radius in pixels
  struct Case {
    const char* name;
    std::function<void(Preview&)> act;
    std::function<void(Preview&, const char*)> check;
  };
  const Case cases[] = {
      {"two wheel notches toward the user",
       [](Preview& p) {
         ZkMouseWheel(-120);
         ZkMouseWheel(-120);
       },
       [](Preview& p, const char* n) { EXPECT_NEAR(p.view()->fieldWidth(), 400, 1e-9) << n; }},
      {"two notches away",
       [](Preview& p) {
         ZkMouseWheel(120);
         ZkMouseWheel(120);
       },
       [](Preview& p, const char* n) {
         EXPECT_NEAR(p.view()->fieldWidth(), 100 / 2.25, 1e-9) << n;
         EXPECT_NEAR(p.view()->fieldHeight(), 50 / 2.25, 1e-9) << n;
       }},
      {"a left drag starting and ending on one pixel", [](Preview& p) { p.drag(ZkLeft, 130, 40, 130, 40); },
       [](Preview& p, const char* n) {
         expectSameView(p.view(), AcGePoint3d(0, 0, 1), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), 100, 50, n);
       }},
      {"a horizontal left drag through the centre",
       [](Preview& p) { p.drag(ZkLeft, 100, 50, 120, 50); },
       [r](Preview& p, const char* n) {
         // From the ball's top to (u, 0, sqrt(1 - u^2)): a turn of asin(u) about the up axis.
         const double u = 20 / r, a = std::asin(u);
         expectSameView(p.view(), AcGePoint3d(-std::sin(a), 0, std::cos(a)), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), 100,
                        50, n);
       }},
      {"a vertical left drag through the centre",
       [](Preview& p) { p.drag(ZkLeft, 100, 50, 100, 60); },
       [r](Preview& p, const char* n) {
         // Down on the screen: the eye goes up over the target.
         const double a = std::asin(10 / r);
         expectSameView(p.view(), AcGePoint3d(0, std::sin(a), std::cos(a)), AcGePoint3d(0, 0, 0),
                        AcGeVector3d(0, std::cos(a), -std::sin(a)), 100, 50, n);
       }},
      {"a middle drag",
       [](Preview& p) { p.drag(ZkMiddle, 100, 50, 117, 41); },
       [](Preview& p, const char* n) {
         // The drawing point under the cursor at the press is under it at the release.
         AcGePoint3d at = p.view()->worldToDeviceMatrix() * AcGePoint3d(0, 0, 0);
         EXPECT_NEAR(at.x, 117, 1e-9) << n;
         EXPECT_NEAR(100 - at.y, 41, 1e-9) << n;
       }},
  };
  for (const Case& c : cases) {
    Preview p;
    ASSERT_EQ(p.preview->init(p.module), 1);
    p.view()->setView(AcGePoint3d(0, 0, 1), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), 100, 50);
    p.preview->SetFocus();
    c.act(p);
    c.check(p, c.name);
  }
}

TEST(BridgePreview, DragsCaptureTheMouseAndShowTheirCursors) {
  Preview p;
  ASSERT_EQ(p.preview->init(p.module), 1);
  HCURSOR orbit = LoadCursorW(p.module, MAKEINTRESOURCEW(CAcUiPreview::IDC_ORBIT));
  HCURSOR pan = LoadCursorW(p.module, MAKEINTRESOURCEW(CAcUiPreview::IDC_PAN));
  HCURSOR normal = LoadCursorW(p.module, MAKEINTRESOURCEW(CAcUiPreview::IDC_NORMAL));
  ASSERT_TRUE(orbit && pan && normal);
  EXPECT_NE(orbit, pan);
  struct Case {
    int button;
    HCURSOR cursor;
  } cases[] = {{ZkLeft, orbit}, {ZkMiddle, pan}};
  for (const Case& c : cases) {
    ZkMouseDown(p.hwnd(), 50, 50, c.button);
    ZkPumpMessages();
    EXPECT_EQ(GetCapture(), p.hwnd());
    EXPECT_EQ(GetFocus(), p.hwnd());
    EXPECT_EQ(GetCursor(), c.cursor);
    EXPECT_EQ(GetClassLongPtrW(p.hwnd(), GCLP_HCURSOR), 0u);
    ZkMouseUp(p.hwnd(), 60, 50, c.button);
    ZkPumpMessages();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ((HCURSOR)GetClassLongPtrW(p.hwnd(), GCLP_HCURSOR), normal);
  }
  // The whole client area is the control's (a static would let the mouse through).
  EXPECT_EQ(::SendMessageW(p.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(5, 5)), HTCLIENT);
}

TEST(BridgePreview, RightClickRestoresTheStoredViewOnly) {
  Preview p;
  ASSERT_EQ(p.preview->init(p.module), 1);
  CWnd other;
  other.CreateEx(0, AfxRegisterWndClass(0), L"other", WS_POPUP | WS_VISIBLE, CRect(300, 0, 340, 40), NULL, 0);
  p.view()->setView(AcGePoint3d(3, 4, 9), AcGePoint3d(3, 4, 0), AcGeVector3d(0, 1, 0), 80, 40);
  p.drag(ZkLeft, 100, 50, 130, 70);
  const AcGePoint3d orbited = p.view()->position();
  other.SetFocus();
  ZkClick(p.hwnd(), 20, 20, ZkRight);
  ZkPumpMessages();
  EXPECT_EQ(GetFocus(), p.hwnd());   // no stored view: only the focus
  EXPECT_NEAR(p.view()->position().distanceTo(orbited), 0, 1e-12);

  p.view()->setView(AcGePoint3d(1, 2, 3), AcGePoint3d(1, 2, 0), AcGeVector3d(0.6, 0.8, 0), 12.5, 0);
  p.store();
  p.drag(ZkLeft, 100, 50, 160, 20);
  p.drag(ZkMiddle, 100, 50, 60, 30);
  ZkMouseWheel(-120);
  ZkClick(p.hwnd(), 20, 20, ZkRight);
  ZkPumpMessages();
  // Exactly as stored.
  EXPECT_EQ(p.view()->position(), AcGePoint3d(1, 2, 3));
  EXPECT_TRUE(p.view()->position().x == 1 && p.view()->target().y == 2 && p.view()->upVector().x == 0.6);
  EXPECT_EQ(p.view()->fieldWidth(), 12.5);
  EXPECT_EQ(p.view()->fieldHeight(), 0);
  other.DestroyWindow();
}

TEST(BridgePreview, ResizingFollowsTheClientAreaButNotToNothing) {
  Preview p;
  ASSERT_EQ(p.preview->init(p.module), 1);
  int w = 0, h = 0;
  p.preview->MoveWindow(0, 0, 150, 80);
  p.preview->device()->getSize(w, h);
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 80);
  p.preview->MoveWindow(0, 0, 150, 0);
  p.preview->device()->getSize(w, h);
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 80);
}

TEST(BridgePreview, ModelsBelongToWhoMadeThem) {
  Preview p;
  ASSERT_EQ(p.preview->init(p.module), 1);
  AcGsManager* gs = acgsGetGsManager();
  AcGsModel* mine = gs->createAutoCADModel();
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  p.view()->add(&line, p.preview->model());
  p.preview->setModel(mine);
  EXPECT_EQ(p.preview->model(), mine);
  EXPECT_EQ(p.view()->drawableCount(), 0);   // erased with the old model
  p.preview->erasePreview();
  EXPECT_EQ(p.preview->model(), nullptr);
  // Still the caller's to destroy (a double destroy would crash).
  gs->destroyAutoCADModel(mine);
  p.preview->clearAll();
  p.preview->clearAll();
  EXPECT_EQ(p.preview->view(), nullptr);
}

// Without a current document nothing is given back to the host (its
// graphics go with the drawing); the control only forgets, and may do so twice.
TEST(BridgePreview, ClearAllWithoutADocumentOnlyForgets) {
  Preview p;
  ASSERT_EQ(p.preview->init(p.module), 1);
  AcGsView* view = p.preview->view();
  AcGsDevice* device = p.preview->device();
  AcGsModel* model = p.preview->model();
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  view->add(&line, model);
  acDocManagerPtr()->closeAll();
  p.preview->clearAll();
  EXPECT_EQ(p.preview->view(), nullptr);
  EXPECT_EQ(p.preview->device(), nullptr);
  EXPECT_EQ(view->drawableCount(), 1);   // not erased: left alone
  p.preview->clearAll();
  EXPECT_EQ(p.preview->init(), 0);      // and no drawing view to start again with
  acDocManagerPtr()->appContextNewDocument(nullptr);
  EXPECT_EQ(p.preview->init(), 1);
  // What the control forgot is left to the graphics system's owner: here the test.
  AcGsManager* manager = acgsGetGsManager(NULL);
  view->eraseAll();
  device->erase(view);
  manager->getGSClassFactory()->deleteView(view);
  manager->destroyAutoCADModel(model);
  manager->destroyAutoCADDevice(device);
}

TEST(BridgePreview, OrbitGadgetDrawsTheTrackballCircleAtTheTarget) {
  Preview p;
  ASSERT_EQ(p.preview->init(p.module), 1);
  p.view()->setView(AcGePoint3d(5, 6, 10), AcGePoint3d(5, 6, 0), AcGeVector3d(0, 1, 0), 100, 50);
  OrbitGadget g;
  EXPECT_FALSE(g.isPersistent());
  EXPECT_TRUE(g.id().isNull());
  EXPECT_EQ(g.gsNode(), nullptr);
  AcDbExtents ext;
  EXPECT_FALSE(g.bounds(ext));
  g.setGsView(p.view());
  AcGiRecordingDraw rec;
  rec.drawDrawable(&g);
  ASSERT_EQ(rec.primitives().size(), 1u);
  const AcGiPrimitive& c = rec.primitives()[0];
  EXPECT_EQ(c.kind, AcGiPrimitive::kCircle);
  EXPECT_EQ(c.center, AcGePoint3d(5, 6, 0));
  // 0.4 x 100 pixels at 2 pixels a unit.
  EXPECT_NEAR(c.radius, 20, 1e-9);
  EXPECT_NEAR((c.normal - AcGeVector3d(0, 0, 1)).length(), 0, 1e-12);
  EXPECT_TRUE(c.trueColor.isByColor());
  EXPECT_EQ(c.trueColor.red(), 0);
  EXPECT_EQ(c.trueColor.green(), 200);
  EXPECT_EQ(c.trueColor.blue(), 0);
  // Added to the view it gets its node.
  p.view()->add(&g, p.preview->model());
  EXPECT_NE(g.gsNode(), nullptr);
  p.view()->eraseAll();
  EXPECT_EQ(g.gsNode(), nullptr);
}
}  // namespace bridge_preview_test
