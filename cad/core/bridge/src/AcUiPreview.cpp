// The preview control on the host's graphics system, and the trackball's circle.
#include "AcUiPreview.h"

#include <wndclass.h>
#include <zkwin.h>

#include <algorithm>
#include <cmath>

#include "acdocman.h"
#include "rxmfcapi.h"

namespace AcUiPreviewRes {
// Only the address is used: it lies in this module, which lets ZkModuleOf find the module's
// handle.
int Anchor;
// The plug-in's three cursors, registered as the module's resources.
struct Cursors {
  Cursors() {
    HINSTANCE self = ZkModuleOf(reinterpret_cast<const void*>(&Anchor));
    AfxRegisterCursor(self, CAcUiPreview::IDC_PAN);
    AfxRegisterCursor(self, CAcUiPreview::IDC_NORMAL);
    AfxRegisterCursor(self, CAcUiPreview::IDC_ORBIT);
  }
};
// Built while the module loads, so the cursors are registered before a control can ask for them.
const Cursors g_cursors;

// A pixel point on the unit trackball of centre (cx, cy) and radius r.
AcGeVector3d OnBall(int x, int y, int cx, int cy, double r) {
  // Pixel rows grow downwards, hence cy - y. With centre (100, 100) and radius 80, the point (140,
  // 100) gives u = 0.5 and v = 0, and so z = sqrt(0.75), about 0.866.
  const double u = (x - cx) / r, v = (cy - y) / r;
  const double d = u * u + v * v;
  // A point outside the ball is pulled to its rim, where z is 0. This also keeps the square root
  // below from a negative argument.
  if (d > 1) return AcGeVector3d(u, v, 0).normal();
  return AcGeVector3d(u, v, std::sqrt(1 - d));
}
}  // namespace AcUiPreviewRes

BEGIN_MESSAGE_MAP(CAcUiPreview, CStatic)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_MOUSEWHEEL()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MBUTTONDOWN()
  ON_WM_MBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SETFOCUS()
  ON_WM_RBUTTONDOWN()
  ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CAcUiPreview::CAcUiPreview()
    : m_bStoredView(0),
      m_storedFieldWidth(0),
      m_storedFieldHeight(0),
      m_pHostView(NULL),
      m_hHostView(NULL),
      m_hPanCursor(NULL),
      m_hNormalCursor(NULL),
      m_hOrbitCursor(NULL),
      m_pManager(NULL),
      m_pFactory(NULL),
      m_pDevice(NULL),
      m_pView(NULL),
      m_pModel(NULL),
      m_bDestroyModel(0),
      m_bPanning(0),
      m_bOrbiting(0),
      m_lastX(0),
      m_lastY(0) {}

CAcUiPreview::~CAcUiPreview() { clearAll(); }

int CAcUiPreview::init(HINSTANCE hModule) {
  m_hPanCursor = LoadCursorW(hModule, MAKEINTRESOURCEW(IDC_PAN));
  m_hNormalCursor = LoadCursorW(hModule, MAKEINTRESOURCEW(IDC_NORMAL));
  m_hOrbitCursor = LoadCursorW(hModule, MAKEINTRESOURCEW(IDC_ORBIT));
  setClassCursor(NULL);
  return init();
}

// Builds the device, view and model once, and answers 1 at once if they exist. It needs the host's
// drawing view and this control's window. Members are set only after the device has been made, so
// a failed call changes nothing.
int CAcUiPreview::init() {
  CView* host = acedGetAcadDwgView();
  if (!host) return 0;
  if (m_pView) return 1;
  if (!m_hWnd) return 0;
  AcGsManager* manager = acgsGetGsManager(NULL);
  AcGsClassFactory* factory = manager ? manager->getGSClassFactory() : NULL;
  if (!factory) return 0;
  AcGsDevice* device = manager->createAutoCADDevice(m_hWnd);
  if (!device) return 0;
  m_pHostView = host;
  m_hHostView = host->GetSafeHwnd();
  m_pManager = manager;
  m_pFactory = factory;
  m_pDevice = device;
  m_pView = factory->createView(NULL, false);
  m_pDevice->add(m_pView);
  m_pModel = manager->createAutoCADModel();
  // The model made here is this control's: clearAll destroys it.
  m_bDestroyModel = 1;
  return 1;
}

// Gives back what init made and resets the state, so that a second call finds nothing to free and
// init can run again. Without a current document the pointers are dropped and no graphics call is
// made.
void CAcUiPreview::clearAll() {
  // The graphics objects went with the host's drawing view.
  if (m_hHostView && !::IsWindow(m_hHostView)) return;
  AcApDocManager* docs = acDocManagerPtr();
  if (docs && docs->curDocument()) {
    if (m_pView) m_pView->eraseAll();
    // The view comes off the device before it is deleted, and the device goes last, so neither is
    // left holding something already destroyed.
    if (m_pDevice && m_pView) m_pDevice->erase(m_pView);
    if (m_pFactory && m_pView) m_pFactory->deleteView(m_pView);
    if (m_bDestroyModel && m_pManager && m_pModel) m_pManager->destroyAutoCADModel(m_pModel);
    if (m_pManager && m_pDevice) m_pManager->destroyAutoCADDevice(m_pDevice);
  }
  m_pManager = NULL;
  m_pFactory = NULL;
  m_pDevice = NULL;
  m_pView = NULL;
  m_pModel = NULL;
  m_bDestroyModel = 0;
  m_bPanning = m_bOrbiting = 0;
  m_bStoredView = 0;
  m_storedPosition = m_storedTarget = AcGePoint3d();
  m_storedUpVector = AcGeVector3d();
  m_storedFieldWidth = m_storedFieldHeight = 0;
  m_pHostView = NULL;
  m_hHostView = NULL;
  m_lastX = m_lastY = 0;
}

void CAcUiPreview::erasePreview() {
  // The view is emptied before its model is destroyed, so it does not go on showing drawables from
  // a dead model.
  if (m_pView) m_pView->eraseAll();
  // Only a model of this control's own is destroyed; one handed in stays its owner's.
  if (m_pManager && m_pModel && m_bDestroyModel) m_pManager->destroyAutoCADModel(m_pModel);
  m_pModel = NULL;
  m_bDestroyModel = 0;
}

// The model stays the caller's and has to outlive its use here. The old one is dropped first,
// while the flag still tells whether it was this control's own.
void CAcUiPreview::setModel(AcGsModel* pModel) {
  erasePreview();
  m_pModel = pModel;
  m_bDestroyModel = 0;
}

void CAcUiPreview::setClassCursor(HCURSOR cursor) {
  if (m_hWnd) SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
}

void CAcUiPreview::OnPaint() {
  // Needed even without a view: it marks the window as painted, and otherwise Windows would keep
  // sending WM_PAINT.
  CPaintDC dc(this);
  if (m_pView) {
    m_pView->invalidate();
    m_pView->update();
  }
}

void CAcUiPreview::OnSize(UINT nType, int cx, int cy) {
  CStatic::OnSize(nType, cx, cy);
  CRect rc;
  GetClientRect(&rc);
  // A control shrunk to nothing has no usable size, so the device keeps its last one.
  if (m_pDevice && rc.Width() > 0 && rc.Height() > 0) m_pDevice->onSize(rc.Width(), rc.Height());
}

BOOL CAcUiPreview::OnMouseWheel(UINT, short zDelta, CPoint) {
  if (m_pView) {
    // Only the direction counts: a delta of -120 zooms by 0.5 and one of 120 by 1.5, and a faster
    // turn of the wheel changes nothing.
    m_pView->zoom(zDelta < 0 ? 0.5 : 1.5);
    Invalidate();
  }
  return TRUE;
}

void CAcUiPreview::OnLButtonDown(UINT, CPoint point) {
  // Wheel messages go to the window with the focus, so a click makes the wheel work here.
  SetFocus();
  m_bOrbiting = 1;
  // With the mouse captured, moves and the button's release still arrive when the drag leaves the
  // control.
  SetCapture();
  // With a class cursor set, Windows may put it back as the mouse moves; clearing it lets the drag
  // cursor stay.
  setClassCursor(NULL);
  ::SetCursor(m_hOrbitCursor);
  m_lastX = point.x;
  m_lastY = point.y;
}

void CAcUiPreview::OnLButtonUp(UINT, CPoint) {
  m_bOrbiting = 0;
  setClassCursor(m_hNormalCursor);
  ReleaseCapture();
}

void CAcUiPreview::OnMButtonDown(UINT, CPoint point) {
  SetFocus();
  m_bPanning = 1;
  SetCapture();
  setClassCursor(NULL);
  ::SetCursor(m_hPanCursor);
  m_lastX = point.x;
  m_lastY = point.y;
}

void CAcUiPreview::OnMButtonUp(UINT, CPoint) {
  ReleaseCapture();
  m_bPanning = 0;
  setClassCursor(m_hNormalCursor);
}

// With both buttons down, pan runs first and moves the last point to this one, so orbit then sees
// no movement and panning wins.
void CAcUiPreview::OnMouseMove(UINT, CPoint point) {
  if (!m_pView) return;
  if (m_bPanning) pan(point);
  if (m_bOrbiting) orbit(point);
}

void CAcUiPreview::OnSetFocus(CWnd* pOldWnd) {
  CStatic::OnSetFocus(pOldWnd);
  setClassCursor(m_hNormalCursor);
}

void CAcUiPreview::OnRButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  // Goes back to the stored view, in parallel projection; with none stored, the click only takes
  // the focus.
  if (m_bStoredView && m_pView) {
    m_pView->setView(m_storedPosition, m_storedTarget, m_storedUpVector, m_storedFieldWidth, m_storedFieldHeight,
                     AcGsView::kParallel);
    m_pView->invalidate();
    m_pView->update();
  }
  CStatic::OnRButtonDown(nFlags, point);
}

// A plain static control reports itself as transparent to the mouse, and its clicks would go to
// the window behind it.
LRESULT CAcUiPreview::OnNcHitTest(CPoint) { return HTCLIENT; }

// The drawing follows the mouse: the pixel move, in drawing units, dollies the view.
void CAcUiPreview::pan(const CPoint& point) {
  // The camera moves against the mouse: ten pixels to the right give x = -10, and the drawing
  // appears to move right. The y term has the opposite sign because pixel rows grow downwards.
  AcGeVector3d v(m_lastX - point.x, point.y - m_lastY, 0);
  // The right-hand matrix applies first: device to world, then world to the view's own axes, which
  // dolly works in.
  v.transformBy(m_pView->viewingMatrix() * m_pView->worldToDeviceMatrix().inverse());
  m_pView->dolly(v);
  Invalidate();
  m_lastX = point.x;
  m_lastY = point.y;
}

// A virtual trackball: the turn that carries the last point on the ball to
// this one, done as rolls and orbits of the view.
void CAcUiPreview::orbit(const CPoint& point) {
  AcGsDCRect rc;
  m_pView->getViewport(rc);
  const long left = rc.m_min.x, top = rc.m_min.y, right = rc.m_max.x, bottom = rc.m_max.y;
  // The corners are inclusive, hence the 1. Corners (0, 0) and (199, 99) give w = 200, h = 100,
  // centre (100, 50) and r = 40.
  const long w = right - left + 1, h = bottom - top + 1;
  const int cx = static_cast<int>(left + w / 2), cy = static_cast<int>(top + h / 2);
  const double r = 0.4 * (std::min)(w, h);
  if (r > 0) {
    const AcGeVector3d s = AcUiPreviewRes::OnBall(m_lastX, m_lastY, cx, cy, r);
    const AcGeVector3d e = AcUiPreviewRes::OnBall(point.x, point.y, cx, cy, r);
    // The turn's axis is square to both points, and its length is the sine of the angle between
    // them. From the ball's front (0, 0, 1) to (0.5, 0, 0.866) it is (0, 0.5, 0), so m = 0.5 and
    // the turn is 30 degrees.
    const AcGeVector3d axis = s.crossProduct(e);
    const double m = axis.length();
    const double roll = std::atan2(axis.x, axis.y);
    const double tilt = m != 0 ? std::acos(axis.z / m) + 1.570796326795 : 1.570796326795;
    // Rounding can push m just past 1, where asin has no value.
    const double turn = std::asin((std::min)(m, 1.0));
    // Roll and tilt line the axis up with one the view can orbit about. After the turn they are
    // undone in reverse order, so only the turn remains; changing the order would leave the view
    // skewed.
    m_pView->roll(roll);
    m_pView->orbit(0, tilt);
    m_pView->orbit(turn, 0);
    m_pView->orbit(0, -tilt);
    m_pView->roll(-roll);
  }
  Invalidate();
  m_lastX = point.x;
  m_lastY = point.y;
}

OrbitGadget::OrbitGadget() : m_pNode(NULL), m_pView(NULL) {}
OrbitGadget::~OrbitGadget() {}

Adesk::UInt32 OrbitGadget::subSetAttributes(AcGiDrawableTraits* traits) {
  if (traits) {
    AcCmEntityColor green;
    green.setRGB(0, 200, 0);
    traits->setTrueColor(green);
  }
  return 0;
}

// The trackball's circle: at the target, facing the eye, 0.4 of the smaller
// viewport side in pixels, in drawing units.
void OrbitGadget::subViewportDraw(AcGiViewportDraw* vd) {
  // m_pView starts out null, and until it is set nothing is drawn.
  if (!m_pView || !vd) return;
  AcGsDCRect rc;
  m_pView->getViewport(rc);
  // The size and the factor 0.4 must match those in CAcUiPreview::orbit, or the circle will no
  // longer show the ball's rim.
  const long w = rc.m_max.x - rc.m_min.x + 1, h = rc.m_max.y - rc.m_min.y + 1;
  const AcGeMatrix3d toUnits = m_pView->viewingMatrix() * m_pView->worldToDeviceMatrix().inverse();
  const AcGePoint3d position = m_pView->position(), target = m_pView->target();
  // The radius is carried as a vector so the matrix can scale it from pixels. Only its length is
  // used afterwards, so the direction does not matter.
  AcGeVector3d radius(0.4 * (std::min)(w, h), 0, 0);
  radius.transformBy(toUnits);
  AcGeVector3d normal = position - target;
  // An eye at the target gives no direction to face, and a zero vector can't be normalised.
  if (normal.isZeroLength()) normal = AcGeVector3d::kZAxis;
  vd->geometry().circle(target, radius.length(), normal.normal());
}
