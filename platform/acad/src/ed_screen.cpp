// The host's frame as a desktop CAD window: the drawing view paints model
// space through the graphics system's painter, zooms about the cursor, pans
// with the middle button and answers the running command's point prompts by
// clicks; the command line pane shows what the prompts print and what is typed.
#include "rxmfcapi.h"   // the window layer first: the ADS headers define X, Y and Z
#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <set>
#include "arxHeaders.h"
#include "dbimpl.h"
#include "edimpl.h"
#include "edscreen.h"
#include "edvars.h"
#include "gs_impl.h"
#include "dbjig.h"

namespace {
// The drawing view's state beside the drawing's own view (VIEWCTR and
// VIEWSIZE, kept per drawing): the mouse, a pan or zoom going on, the
// model space picture kept to paint the view from while only the cursor's
// drawings change.
struct ViewState {
  bool panning = false;
  bool settling = false;      // a wheel zoom shows the scaled picture until the timer re-renders
  CPoint last;                // the pan's last point
  CPoint mouse{-1, -1};       // the cursor in the view (-1: outside)
  DWORD lastMiddle = 0;
  CPoint lastMiddleAt;
  bool windowing = false;     // a selection window's first corner is down
  int windowKind = 0;         // at the prompt of this kind (another prompt drops it)
  AcGePoint2d windowFrom;
  CPoint windowFromPx;
  bool windowPressed = false;   // begun by the press of the button still down: its release may end it
};
ViewState g_view;

// What is selected at the "Command:" prompt (shown with its grips), and a
// grip picked to be moved.
struct IdleSelection {
  uint64_t serial = 0;
  std::vector<AcDbObjectId> ids;
  bool gripHot = false;
  AcDbObjectId gripOf;
  int gripIndex = -1;
  AcGePoint3d gripAt;
  CPoint gripDownPx;
  DWORD lastLeft = 0;
  CPoint lastLeftAt;
  // The live drag: where the grip should go, and the entity drawn with its
  // grip moved there (for a script entity, what the re-run draws).
  AcGePoint2d dragTo;
  bool dragWanted = false;
  AcGeVector3d dragShown;
  std::vector<AcGiPrimitive> dragPrims;
};
IdleSelection g_sel;
void dropGrip() {
  g_sel.gripHot = false;
  g_sel.dragWanted = false;
  g_sel.dragPrims.clear();
}
const int kGripHalf = 4;   // half a grip's square, pixels
std::set<uint64_t> g_placed;   // drawings whose view was fitted once

struct Picture {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr, old = nullptr;
  int w = 0, h = 0;
  double cx = 0, cy = 0, scale = 0;
  uint64_t serial = 0;
  uint64_t edits = 0;   // the drawing's edits when rendered
  bool valid = false;
};
// Rendering a big drawing takes long: the picture is made again only when
// something it shows may have changed (an edit, a system variable, REGEN).
uint64_t g_sysvarChanges = 0;
size_t g_redraws = 0;
Picture g_pic;
const UINT_PTR kSettleTimer = 0x5A01;
const UINT_PTR kGripDragTimer = 0x5A02;
const UINT_PTR kJigMoveTimer = 0x5A04;   // a jig's last move waits for the input before it
const int kPickBox = 3;   // half the pick box, pixels
const int kDragPx = 4;    // a press moved farther before its release is a drag
const unsigned char kHighlight[3] = {0, 120, 255};   // what a selection prompt has picked

AcDbDatabase* viewDb() { return curDoc() ? curDoc()->database() : nullptr; }

// The view's centre (world) and pixels per drawing unit.
struct Camera {
  double cx, cy, scale;
};
Camera camera(HWND view) {
  RECT rc;
  ::GetClientRect(view, &rc);
  const ZkEdView& v = zkEdViewOf(viewDb());
  const double h = (std::max)(1.0, (double)rc.bottom);
  return Camera{v.center.x, v.center.y, v.height > 0 ? h / v.height : 1};
}
void setCamera(HWND view, double cx, double cy, double scale) {
  RECT rc;
  ::GetClientRect(view, &rc);
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(cx) || !std::isfinite(cy)) return;
  ZkEdView& v = zkEdViewOf(viewDb());
  v.center = AcGePoint3d(cx, cy, 0);
  v.height = (std::max)(1.0, (double)rc.bottom) / scale;
  ::InvalidateRect(view, nullptr, FALSE);
}
std::wstring g_promptAhead;   // a jig's prompt until the next output
std::deque<std::wstring> g_history;   // the command line pane's lines, the last one open
bool g_echoEnds = false;   // the open line ends with the user's echo
const size_t kHistoryLines = 500;


template <class Visit>
void eachModelEntity(AcDbDatabase* db, Visit visit) {
  AcDbBlockTable* bt = nullptr;
  if (!db || db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return;
  AcDbBlockTableRecord* ms = nullptr;
  Acad::ErrorStatus es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead);
  bt->close();
  if (es != Acad::eOk) return;
  AcDbBlockTableRecordIterator* it = nullptr;
  if (ms->newIterator(it) == Acad::eOk) {
    for (; !it->done(); it->step()) {
      AcDbEntity* e = nullptr;
      if (it->getEntity(e, AcDb::kForRead) != Acad::eOk || !e) continue;
      visit(e);
      e->close();
    }
    delete it;
  }
  ms->close();
}

// An entity's extents; one that only draws itself (a custom entity) by what it draws.
bool extentsOf(const AcDbEntity* e, AcDbExtents& ext) {
  if (e->getGeomExtents(ext) == Acad::eOk) return true;
  AcGiRecordingDraw rd;
  try {
    rd.drawEntity(e);
  } catch (...) {
    return false;
  }
  return rd.extents(ext);
}

// Fits a world rectangle into the view with a margin of 5 % each side.
void fitExtents(HWND view, double x0, double y0, double x1, double y1) {
  RECT rc;
  ::GetClientRect(view, &rc);
  const double w = (std::max)(1.0, (double)(rc.right - rc.left)), h = (std::max)(1.0, (double)(rc.bottom - rc.top));
  const double dx = (std::max)(x1 - x0, 1e-9), dy = (std::max)(y1 - y0, 1e-9);
  setCamera(view, (x0 + x1) / 2, (y0 + y1) / 2, (std::min)(w / dx, h / dy) / 1.1);
}

// The plan extents of entities, those with finite extents only.
struct Bounds {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  bool empty() const { return x0 > x1; }
  void add(const AcDbEntity* e) {
    AcDbExtents ext;
    if (!extentsOf(e, ext)) return;
    const AcGePoint3d a = ext.minPoint(), b = ext.maxPoint();
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    x0 = (std::min)(x0, a.x), y0 = (std::min)(y0, a.y), x1 = (std::max)(x1, b.x), y1 = (std::max)(y1, b.y);
  }
};

void zoomExtents(HWND view) {
  Bounds b;
  eachModelEntity(viewDb(), [&](AcDbEntity* e) { b.add(e); });
  if (b.empty()) {   // an empty drawing: the limits' usual 12 by 9 units
    b.x0 = 0, b.y0 = 0, b.x1 = 12, b.y1 = 9;
  }
  fitExtents(view, b.x0, b.y0, b.x1, b.y1);
}

// The ids of model space's entities, in order.
void modelIds(AcDbDatabase* db, std::vector<AcDbObjectId>& ids) {
  AcDbBlockTable* bt = nullptr;
  AcDbBlockTableRecord* ms = nullptr;
  if (db->getBlockTable(bt, AcDb::kForRead) == Acad::eOk) {
    if (bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead) != Acad::eOk) ms = nullptr;
    bt->close();
  }
  if (!ms) return;
  AcDbBlockTableRecordIterator* it = nullptr;
  if (ms->newIterator(it) == Acad::eOk) {
    for (AcDbObjectId id; !it->done(); it->step())
      if (it->getEntityId(id) == Acad::eOk) ids.push_back(id);
    delete it;
  }
  ms->close();
}

// A view first fitted to the extents a file gives is checked against the
// entities once its first picture is up, between messages, a slice at a
// time: extents written by another program may be stale, and a drawing
// outside the view is fitted once, unless the view was zoomed or panned or
// the drawing changed meanwhile.
struct ExtentsCheck {
  bool active = false;
  HWND view = nullptr;
  AcDbDatabase* db = nullptr;
  uint64_t edits = 0;
  AcGePoint3d center;   // the view as first fitted
  double height = 0;
  std::vector<AcDbObjectId> ids;
  size_t next = 0;
  Bounds found;
};
ExtentsCheck g_check;
const UINT_PTR kExtentsTimer = 0x5A05;
const DWORD kSliceMs = 25;   // of painting between looks at the messages
const DWORD kCheckSliceMs = 8;   // of the check: a pan or wheel step waits no longer

void stopExtentsCheck() {
  if (g_check.active && g_check.view && ::IsWindow(g_check.view)) ::KillTimer(g_check.view, kExtentsTimer);
  g_check = ExtentsCheck();
}

void startExtentsCheck(HWND view, AcDbDatabase* db) {
  stopExtentsCheck();
  const ZkEdView& v = zkEdViewOf(db);
  g_check.view = view, g_check.db = db, g_check.edits = db->impl()->edits;
  g_check.center = v.center, g_check.height = v.height;
  modelIds(db, g_check.ids);
  g_check.active = true;
  ::SetTimer(view, kExtentsTimer, 1, nullptr);
}

void extentsCheckSlice(HWND view) {
  if (!g_check.active || g_check.view != view) return;
  AcDbDatabase* db = viewDb();
  // Moved by the user or changed meanwhile: the view stays as it is.
  const ZkEdView& v = zkEdViewOf(db);
  const bool moved = v.center.x != g_check.center.x || v.center.y != g_check.center.y || v.height != g_check.height;
  if (db != g_check.db || !db || db->impl()->edits != g_check.edits || moved) return stopExtentsCheck();
  const DWORD start = ::GetTickCount();
  while (g_check.next < g_check.ids.size() && ::GetTickCount() - start < kCheckSliceMs) {
    const size_t end = (std::min)(g_check.ids.size(), g_check.next + 2000);
    for (; g_check.next < end; ++g_check.next) {
      AcDbEntity* e = nullptr;
      if (acdbOpenAcDbEntity(e, g_check.ids[g_check.next], AcDb::kForRead) != Acad::eOk) continue;
      g_check.found.add(e);
      e->close();
    }
  }
  if (g_check.next < g_check.ids.size()) return;
  const Bounds b = g_check.found;
  stopExtentsCheck();
  if (b.empty()) return;
  // What the view shows, less a hair for rounding.
  RECT rc;
  ::GetClientRect(view, &rc);
  const Camera c = camera(view);
  const double hw = (std::max)(1.0, (double)rc.right) / 2 / c.scale, hh = (std::max)(1.0, (double)rc.bottom) / 2 / c.scale;
  const double slack = 1e-9 * (std::max)(hw, hh);
  const bool inside = b.x0 >= c.cx - hw - slack && b.x1 <= c.cx + hw + slack && b.y0 >= c.cy - hh - slack &&
                      b.y1 <= c.cy + hh + slack;
  if (!inside) fitExtents(view, b.x0, b.y0, b.x1, b.y1);
}

// The first view of a drawing as read from its file: the extents its header
// gives, when it gives them (a pass over every entity of a big drawing is a
// good part of its first paint), checked against the entities afterwards;
// else the entities' own.
void firstView(HWND view, AcDbDatabase* db) {
  const AcGePoint3d a = db->extmin(), b = db->extmax();
  const bool told = db->impl()->edits == db->impl()->savedEdits && std::isfinite(a.x) && std::isfinite(a.y) &&
                    std::isfinite(b.x) && std::isfinite(b.y) && a.x <= b.x && a.y <= b.y && std::fabs(a.x) < 1e19 &&
                    std::fabs(a.y) < 1e19 && std::fabs(b.x) < 1e19 && std::fabs(b.y) < 1e19;
  if (told) {
    fitExtents(view, a.x, a.y, b.x, b.y);
    startExtentsCheck(view, db);
  } else {
    zoomExtents(view);
  }
}

// Client pixels to world and back (y of the client grows down).
AcGePoint2d toWorld(HWND view, CPoint p) {
  RECT rc;
  ::GetClientRect(view, &rc);
  const Camera c = camera(view);
  return AcGePoint2d(c.cx + (p.x - rc.right / 2.0) / c.scale, c.cy - (p.y - rc.bottom / 2.0) / c.scale);
}
CPoint toPixel(HWND view, double x, double y) {
  RECT rc;
  ::GetClientRect(view, &rc);
  const Camera c = camera(view);
  // far outside the view after a deep zoom: held where an int holds it
  auto pixel = [](double v) { return (int)std::lround(std::isfinite(v) ? (std::max)(-1e8, (std::min)(v, 1e8)) : -1e8); };
  return CPoint(pixel(rc.right / 2.0 + (x - c.cx) * c.scale), pixel(rc.bottom / 2.0 - (y - c.cy) * c.scale));
}

// Zooms by factor keeping the world point under the client point where it is.
void zoomAbout(HWND view, CPoint at, double factor) {
  const AcGePoint2d p = toWorld(view, at);
  RECT rc;
  ::GetClientRect(view, &rc);
  const Camera c = camera(view);
  const double s = c.scale * factor;
  setCamera(view, p.x - (at.x - rc.right / 2.0) / s, p.y + (at.y - rc.bottom / 2.0) / s, s);
}

std::wstring number(double v) {
  wchar_t buf[64];
  swprintf(buf, 64, L"%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return buf;
}
// A point as the typed answer of a click: each coordinate the shortest text
// that reads back as the same double, whatever the desktop's locale (a site
// plan lies millions of units from the origin).
std::wstring pointText(const AcGePoint2d& p) {
  auto exact = [](double v) {
    char buf[40];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return std::wstring(buf, r.ptr);
  };
  return exact(p.x) + L"," + exact(p.y);
}

// A point of the view as the waiting prompt's answer: its value, its exact
// text for a prompt that takes no point, and as the command line shows it,
// each coordinate to the decimals one pixel of the view can tell.
ZkEdInput pointInput(HWND view, const AcGePoint2d& p, bool quiet) {
  ZkEdInput in;
  in.text = pointText(p);
  in.isPoint = true;
  in.point[0] = p.x, in.point[1] = p.y, in.point[2] = 0;
  in.quiet = quiet;
  const double pixel = 1 / camera(view).scale;
  const int decimals = std::isfinite(pixel) && pixel > 0 ? (std::max)(0, (std::min)(12, (int)std::ceil(-std::log10(pixel)))) : 6;
  auto rounded = [&](double v) {
    char buf[400];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string t(buf, r.ec == std::errc() ? r.ptr : buf);
    if (t.find('.') != std::string::npos) {
      while (!t.empty() && t.back() == '0') t.pop_back();
      if (!t.empty() && t.back() == '.') t.pop_back();
    }
    if (t == "-0") t = "0";
    return std::wstring(t.begin(), t.end());
  };
  in.shown = rounded(p.x) + L"," + rounded(p.y);
  return in;
}

// While a line waits in the input (a clicked point), the pane's new text is
// painted with the view the prompt that takes it paints: painted at once it
// would take the desktop's frame and hold the view's (the rubber band) back.
bool g_coordsHeld = false;
CStatusBar* statusBar() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  return frame ? DYNAMIC_DOWNCAST(CStatusBar, frame->GetDlgItem(AFX_IDW_STATUS_BAR)) : nullptr;
}
void showHeldCoordinates() {
  if (!g_coordsHeld) return;
  g_coordsHeld = false;
  if (CStatusBar* bar = statusBar()) bar->Invalidate(FALSE);
}
void showCoordinates(HWND view, CPoint p) {
  if (CStatusBar* bar = statusBar()) {
    const AcGePoint2d w = toWorld(view, p);
    const bool hold = acedHostQueuedInput() > 0;
    bar->SetPaneText(0, (number(w.x) + L", " + number(w.y) + L", 0").c_str(), !hold);
    if (hold) g_coordsHeld = true;
    else showHeldCoordinates();
  }
}

// Fits the view to a world rectangle (corners in any order).
void zoomWindow(HWND view, const AcGePoint2d& a, const AcGePoint2d& b) {
  RECT rc;
  ::GetClientRect(view, &rc);
  const double dx = (std::max)(std::fabs(b.x - a.x), 1e-9), dy = (std::max)(std::fabs(b.y - a.y), 1e-9);
  const double w = (std::max)(1.0, (double)rc.right), h = (std::max)(1.0, (double)rc.bottom);
  setCamera(view, (a.x + b.x) / 2, (a.y + b.y) / 2, (std::min)(w / dx, h / dy));
}

// The zoom command of the view: extents, a window, or a scale factor.
void zoomCommand() {
  acedInitGet(RSG_OTHER, L"Extents Window");   // other answers: a scale factor
  ACHAR answer[133] = {0};
  int rc = acedGetKword(L"\nEnter a scale factor or [Extents/Window] <Extents>: ", answer, 133);
  CView* view = acedGetAcadDwgView();
  if (!view) return;
  const std::wstring word = answer;
  if (rc == RTNORM && word == L"Window") {
    ads_point a, b;
    if (acedGetPoint(nullptr, L"\nSpecify first corner: ", a) != RTNORM) return;
    if (acedGetCorner(a, L"\nSpecify opposite corner: ", b) != RTNORM) return;
    if (std::fabs(a[0] - b[0]) < 1e-12 || std::fabs(a[1] - b[1]) < 1e-12) {
      acutPrintf(L"\nThe window has no area.");
      return;
    }
    zoomWindow(view->m_hWnd, AcGePoint2d(a[0], a[1]), AcGePoint2d(b[0], b[1]));
  } else if (rc == RTNONE || rc == RTKWORD || (rc == RTNORM && word == L"Extents")) {
    zoomExtents(view->m_hWnd);
  } else if (rc == RTNORM) {
    double f = wcstod(answer, nullptr);
    if (!(f > 0) || !std::isfinite(f)) {
      acutPrintf(L"\nRequires a positive number or Extents.");
      return;
    }
    RECT r;
    view->GetClientRect(&r);
    zoomAbout(view->m_hWnd, CPoint(r.right / 2, r.bottom / 2), f);
  }
}

// PAN: the drawing moves from a base point to a second point (Enter at the
// second takes the first as the displacement).
void panCommand() {
  ads_point a, b;
  if (acedGetPoint(nullptr, L"\nSpecify base point or displacement: ", a) != RTNORM) return;
  const int rc = acedGetPoint(a, L"\nSpecify second point: ", b);
  double dx = a[0], dy = a[1];
  if (rc == RTNORM) dx = b[0] - a[0], dy = b[1] - a[1];
  else if (rc != RTNONE) return;
  CView* view = acedGetAcadDwgView();
  if (!view) return;
  const Camera c = camera(view->m_hWnd);
  setCamera(view->m_hWnd, c.cx - dx, c.cy - dy, c.scale);
}
std::vector<AcDbObjectId>& selected() {
  AcDbDatabase* db = viewDb();
  const uint64_t serial = db ? db->impl()->serial : 0;
  if (g_sel.serial != serial) {
    g_sel.ids.clear();
    dropGrip();
    g_sel.serial = serial;
  }
  // erased (or undone) entities leave the selection
  auto& v = g_sel.ids;
  v.erase(std::remove_if(v.begin(), v.end(), [](AcDbObjectId id) { return id.isNull() || id.isErased(); }), v.end());
  return v;
}

std::wstring handleOf(AcDbObjectId id) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return L"";
  std::wstring h = e->objectId().handle().toString();
  e->close();
  return h;
}

// The grips as the entity's class gives them (a class's own grip query
// through the host's protocol, else getGripPoints).
template <class Visit>
void eachGrip(AcDbObjectId id, Visit visit) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return;
  AcGePoint3dArray pts;
  const Acad::ErrorStatus es = zkEdGripPointsOf(e, pts);
  e->close();
  if (es == Acad::eOk)
    for (int i = 0; i < pts.length(); ++i) visit(i, pts[i]);
}

// The grip of a selected entity under a client point.
bool gripAt(HWND view, CPoint at, AcDbObjectId& id, int& index, AcGePoint3d& where);

// What an entity draws, recorded (nothing when it fails to draw).
std::vector<AcGiPrimitive> record(const AcDbEntity* e) {
  AcGiRecordingDraw rd;
  rd.setDragging(true);
  try {
    rd.drawEntity(e);
  } catch (...) {
    return {};
  }
  return rd.primitives();
}

// The hot grip's entity drawn as it would be with the grip where the cursor
// is: a copy outside the drawing takes the grip move (a script entity runs
// its script as a grip drag) and is recorded; the drawing stays as it is
// until the grip is let go.
void updateGripPreview(HWND h) {
  g_sel.dragWanted = false;
  if (!g_sel.gripHot) return;
  const AcGeVector3d offset(g_sel.dragTo.x - g_sel.gripAt.x, g_sel.dragTo.y - g_sel.gripAt.y, 0);
  if (!g_sel.dragPrims.empty() && offset.isEqualTo(g_sel.dragShown)) return;
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, g_sel.gripOf, AcDb::kForRead) != Acad::eOk) return;
  AcRxObject* made = e->clone();
  e->close();
  AcDbEntity* copy = AcDbEntity::cast(made);
  if (!copy) {
    delete made;
    return;
  }
  AcDbIntArray indices;
  indices.append(g_sel.gripIndex);
  g_sel.dragShown = offset;
  g_sel.dragPrims.clear();
  if (copy->moveGripPointsAt(indices, offset) == Acad::eOk) g_sel.dragPrims = record(copy);
  delete copy;
  ::InvalidateRect(h, nullptr, FALSE);
}

// Moves one grip of an entity by an offset: "ZKGRIPMOVE handle index dx,dy"
// as the view types it when a grip is placed (one step of U).
void gripMoveCommand() {
  ACHAR handle[64] = {0};
  int index = -1;
  ads_point offset;
  if (acedGetString(0, L"\nEntity handle: ", handle, 64) != RTNORM) return;
  if (acedGetInt(L"\nGrip: ", &index) != RTNORM) return;
  if (acedGetPoint(nullptr, L"\nOffset: ", offset) != RTNORM) return;
  ads_name en;
  AcDbObjectId id;
  AcDbEntity* e = nullptr;
  if (acdbHandEnt(handle, en) != RTNORM || acdbGetObjectId(id, en) != Acad::eOk ||
      acdbOpenAcDbEntity(e, id, AcDb::kForWrite) != Acad::eOk) {
    acutPrintf(L"\nNo entity with handle %ls.", handle);
    return;
  }
  AcDbIntArray indices;
  indices.append(index);
  Acad::ErrorStatus es = e->moveGripPointsAt(indices, AcGeVector3d(offset[0], offset[1], offset[2]));
  e->close();
  if (es != Acad::eOk) acutPrintf(L"\nThe grip does not move.");
}

// Erases what the user selects.
void eraseCommand() {
  ads_name ss;
  if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return;
  Adesk::Int32 n = 0;
  acedSSLength(ss, &n);
  for (Adesk::Int32 i = 0; i < n; ++i) {
    ads_name en;
    AcDbObjectId id;
    AcDbEntity* e = nullptr;
    if (acedSSName(ss, i, en) != RTNORM || acdbGetObjectId(id, en) != Acad::eOk) continue;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite) != Acad::eOk) continue;
    e->erase();
    e->close();
  }
  acedSSFree(ss);
}
}  // namespace

namespace {
zkgs::Frame frameFor(int w, int h, const Camera& c) {
  zkgs::Frame f;
  f.width = w, f.height = h;
  // lineweights as the drawing's pictures show them
  AcDbDatabase* db = viewDb();
  f.lineWeights = db && db->lineWeightDisplay();
  f.background.m_red = f.background.m_green = f.background.m_blue = 255;
  // about the view's centre: far from the origin a deep zoom keeps its digits
  f.origin = AcGePoint3d(c.cx, c.cy, 0);
  f.toDevice.entry[0][0] = f.toDevice.entry[1][1] = f.toDevice.entry[2][2] = c.scale;
  f.toDevice.entry[0][3] = w / 2.0;
  f.toDevice.entry[1][3] = h / 2.0;
  return f;
}

// A picture's bitmap of w by h pixels, white.
void sizePicture(Picture& pic, HDC like, int w, int h) {
  if (!pic.dc || pic.w != w || pic.h != h) {
    if (pic.dc) {
      ::SelectObject(pic.dc, pic.old);
      ::DeleteObject(pic.bmp);
      ::DeleteDC(pic.dc);
    }
    pic.dc = ::CreateCompatibleDC(like);
    pic.bmp = ::CreateCompatibleBitmap(like, w, h);
    pic.old = (HBITMAP)::SelectObject(pic.dc, pic.bmp);
    pic.w = w, pic.h = h;
  }
  RECT all{0, 0, w, h};
  ::FillRect(pic.dc, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
}

// Model space rendered into the kept picture at the camera of now.
void renderPicture(HDC like, int w, int h, const Camera& c, AcDbDatabase* db) {
  sizePicture(g_pic, like, w, h);
  zkgs::paint(g_pic.dc, frameFor(w, h, c), [db](zkgs::Feed& feed) {
    eachModelEntity(db, [&](AcDbEntity* e) {
      if (!zkIsUndrawn(e->objectId().stub())) feed.entity(e);
    });
  });
  g_pic.cx = c.cx, g_pic.cy = c.cy, g_pic.scale = c.scale;
  g_pic.serial = db->impl()->serial;
  g_pic.edits = db->impl()->edits;
  g_pic.valid = true;
}

// After a zoom or a pan the picture is rendered again between messages, a
// slice of model space at a time, while the view shows the kept picture
// moved or scaled; the new one takes its place when whole. A change of the
// drawing (or of the view's size) drops it: the view then renders at once.
struct BackRender {
  bool active = false;
  Picture pic;
  HWND view = nullptr;
  AcDbDatabase* db = nullptr;
  uint64_t edits = 0;
  std::vector<AcDbObjectId> ids;
  size_t next = 0;
};
BackRender g_back;
const UINT_PTR kRenderTimer = 0x5A03;

void stopBackRender() {
  if (g_back.active && g_back.view) ::KillTimer(g_back.view, kRenderTimer);
  g_back.active = false;
  g_back.ids.clear();
  g_back.ids.shrink_to_fit();
}

void startBackRender(HWND view, HDC like, int w, int h, const Camera& c, AcDbDatabase* db) {
  if (g_back.active && g_back.view == view && g_back.db == db && g_back.pic.w == w && g_back.pic.h == h && g_back.pic.cx == c.cx &&
      g_back.pic.cy == c.cy && g_back.pic.scale == c.scale)
    return;   // under way for this camera
  stopBackRender();
  sizePicture(g_back.pic, like, w, h);
  g_back.pic.cx = c.cx, g_back.pic.cy = c.cy, g_back.pic.scale = c.scale;
  g_back.pic.serial = db->impl()->serial;
  g_back.view = view, g_back.db = db, g_back.edits = db->impl()->edits;
  g_back.next = 0;
  modelIds(db, g_back.ids);
  g_back.active = true;
  ::SetTimer(view, kRenderTimer, 1, nullptr);
}

// One slice of the render under way; the picture swapped in when whole.
void backRenderSlice(HWND view) {
  if (!g_back.active || g_back.view != view) return;
  AcDbDatabase* db = viewDb();
  if (db != g_back.db || !db || db->impl()->edits != g_back.edits) {
    stopBackRender();
    return;
  }
  const DWORD start = ::GetTickCount();
  const Camera c{g_back.pic.cx, g_back.pic.cy, g_back.pic.scale};
  zkgs::Frame f = frameFor(g_back.pic.w, g_back.pic.h, c);
  f.overlay = true;
  while (g_back.next < g_back.ids.size() && ::GetTickCount() - start < kSliceMs) {
    const size_t end = (std::min)(g_back.ids.size(), g_back.next + 2000);
    zkgs::paint(g_back.pic.dc, f, [&](zkgs::Feed& feed) {
      for (; g_back.next < end; ++g_back.next) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, g_back.ids[g_back.next], AcDb::kForRead) != Acad::eOk) continue;
        feed.entity(e);
        e->close();
      }
    });
  }
  if (g_back.next < g_back.ids.size()) return;
  std::swap(g_pic, g_back.pic);
  g_pic.valid = true;
  stopBackRender();
  ::InvalidateRect(view, nullptr, FALSE);
}

void line(HDC dc, int x0, int y0, int x1, int y1) {
  ::MoveToEx(dc, x0, y0, nullptr);
  ::LineTo(dc, x1, y1);
}

// What follows the cursor: the jig's entity, the rubber band from the base
// point or a corner's rectangle, a selection window, the crosshair and pick box.
void paintPrimitives(HDC dc, int w, int h, const Camera& c, const std::vector<AcGiPrimitive>& prims, bool lineWeights) {
  if (prims.empty()) return;
  zkgs::Frame f = frameFor(w, h, c);
  f.overlay = true;
  f.lineWeights = f.lineWeights || lineWeights;
  zkgs::paint(dc, f, [&](zkgs::Feed& feed) { feed.primitives(prims); });
}

// What a selection prompt has picked, drawn over itself in the highlight
// colour and twice as wide; recorded again only when the set changes.
struct Highlight {
  const void* of = nullptr;
  size_t count = 0;
  AcDbObjectId last;
  const void* db = nullptr;
  uint64_t edits = 0;
  std::vector<AcGiPrimitive> prims;
};
Highlight g_highlight;
const size_t kHighlightMost = 200000;   // primitives: a huge set shows its first ones
void paintHighlight(HDC dc, int w, int h, const Camera& c, const std::vector<AcDbObjectId>& ids) {
  AcDbDatabase* db = viewDb();
  // changed entities are drawn again
  const uint64_t edits = db ? db->impl()->edits : 0;
  Highlight& hl = g_highlight;
  if (hl.of != &ids || hl.count != ids.size() || hl.last != ids.back() || hl.db != db || hl.edits != edits) {
    hl.of = &ids, hl.count = ids.size(), hl.last = ids.back(), hl.db = db, hl.edits = edits;
    hl.prims.clear();
    for (AcDbObjectId id : ids) {
      if (hl.prims.size() >= kHighlightMost) break;
      AcDbEntity* e = nullptr;
      if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
      std::vector<AcGiPrimitive> got = record(e);
      e->close();
      hl.prims.insert(hl.prims.end(), got.begin(), got.end());
    }
    for (AcGiPrimitive& p : hl.prims) {
      p.trueColor.setRGB(kHighlight[0], kHighlight[1], kHighlight[2]);
      p.lineWeight = AcDb::kLnWt050;
      p.layerId = AcDbObjectId();   // shown on layers that are off too: it was picked
    }
  }
  paintPrimitives(dc, w, h, c, hl.prims, true);
}

void paintCursorLayer(HWND view, HDC dc, int w, int h, const Camera& c) {
  const ZkEdPromptState& st = zkEdPromptState();
  if (st.picked && !st.picked->empty()) paintHighlight(dc, w, h, c, *st.picked);
  if (st.kind == ZkEdPromptState::Jig) paintPrimitives(dc, w, h, c, acedHostJigPreview().primitives, false);
  // a grip dragged: the entity as the move makes it
  if (st.kind == ZkEdPromptState::None && g_sel.gripHot) paintPrimitives(dc, w, h, c, g_sel.dragPrims, false);
  // the selection at the prompt: a dotted box round each entity, its grips
  if (st.kind == ZkEdPromptState::None && !selected().empty()) {
    HPEN dots = ::CreatePen(PS_DOT, 1, RGB(0, 90, 200));
    HBRUSH gripBrush = ::CreateSolidBrush(RGB(0, 90, 220));
    HBRUSH hotBrush = ::CreateSolidBrush(RGB(220, 40, 40));
    HGDIOBJ oldPen = ::SelectObject(dc, dots);
    HGDIOBJ oldBr = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    for (AcDbObjectId id : selected()) {
      AcDbEntity* e = nullptr;
      if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
      AcDbExtents ext;
      if (extentsOf(e, ext)) {
        const CPoint a = toPixel(view, ext.minPoint().x, ext.minPoint().y), b = toPixel(view, ext.maxPoint().x, ext.maxPoint().y);
        ::Rectangle(dc, (std::min)(a.x, b.x) - 2, (std::min)(a.y, b.y) - 2, (std::max)(a.x, b.x) + 3, (std::max)(a.y, b.y) + 3);
      }
      e->close();
      eachGrip(id, [&](int i, const AcGePoint3d& p) {
        const CPoint g = toPixel(view, p.x, p.y);
        RECT r{g.x - kGripHalf, g.y - kGripHalf, g.x + kGripHalf + 1, g.y + kGripHalf + 1};
        const bool hot = g_sel.gripHot && g_sel.gripOf == id && g_sel.gripIndex == i;
        ::FillRect(dc, &r, hot ? hotBrush : gripBrush);
      });
    }
    ::SelectObject(dc, oldBr);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(dots);
    ::DeleteObject(gripBrush);
    ::DeleteObject(hotBrush);
  }
  const CPoint m = g_view.mouse;
  if (m.x < 0) return;
  HPEN band = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN dashed = ::CreatePen(PS_DOT, 1, RGB(0, 90, 200));
  HPEN cross = ::CreatePen(PS_SOLID, 1, RGB(110, 110, 110));
  HGDIOBJ old = ::SelectObject(dc, band);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  if (st.kind == ZkEdPromptState::Point && st.hasBase) {
    const CPoint b = toPixel(view, st.base[0], st.base[1]);
    if (st.corner) ::Rectangle(dc, (std::min)(b.x, m.x), (std::min)(b.y, m.y), (std::max)(b.x, m.x) + 1, (std::max)(b.y, m.y) + 1);
    else line(dc, b.x, b.y, m.x, m.y);
  }
  if (st.kind == ZkEdPromptState::None && g_sel.gripHot) {
    const CPoint b = toPixel(view, g_sel.gripAt.x, g_sel.gripAt.y);
    line(dc, b.x, b.y, m.x, m.y);
  }
  if ((st.kind == ZkEdPromptState::Select || st.kind == ZkEdPromptState::None) && g_view.windowing) {
    // left to right a window (solid), right to left a crossing (dotted)
    const CPoint b = g_view.windowFromPx;
    ::SelectObject(dc, m.x >= b.x ? band : dashed);
    ::Rectangle(dc, (std::min)(b.x, m.x), (std::min)(b.y, m.y), (std::max)(b.x, m.x) + 1, (std::max)(b.y, m.y) + 1);
  }
  ::SelectObject(dc, cross);
  line(dc, 0, m.y, w, m.y);
  line(dc, m.x, 0, m.x, h);
  ::Rectangle(dc, m.x - kPickBox, m.y - kPickBox, m.x + kPickBox + 1, m.y + kPickBox + 1);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, old);
  ::DeleteObject(band);
  ::DeleteObject(dashed);
  ::DeleteObject(cross);
}
}  // namespace

void zkEdPaintView(CView* view, CDC* cdc) {
  CRect rc;
  view->GetClientRect(&rc);
  HDC dc = cdc->GetSafeHdc();
  AcDbDatabase* db = viewDb();
  if (!db || rc.Width() <= 0 || rc.Height() <= 0) {
    cdc->FillSolidRect(&rc, RGB(255, 255, 255));
    return;
  }
  const uint64_t serial = db->impl()->serial;
  if (!g_placed.count(serial)) {
    g_placed.insert(serial);
    firstView(view->m_hWnd, db);
  }
  const int w = rc.Width(), h = rc.Height();
  const Camera c = camera(view->m_hWnd);
  const bool moving = g_view.panning || g_view.settling;
  const bool same = g_pic.valid && g_pic.serial == serial && g_pic.w == w && g_pic.h == h;
  if (!same) {
    stopBackRender();
    renderPicture(dc, w, h, c, db);
  } else if (!moving && (g_pic.cx != c.cx || g_pic.cy != c.cy || g_pic.scale != c.scale)) {
    startBackRender(view->m_hWnd, dc, w, h, c, db);
  }
  // Off the nearest 1/1000 pixel the kept picture is moved (pan) or scaled (zoom) until it is rendered again.
  const double k = c.scale / g_pic.scale;
  const double left = w / 2.0 + (g_pic.cx - w / 2.0 / g_pic.scale - c.cx) * c.scale;
  const double top = h / 2.0 - (g_pic.cy + h / 2.0 / g_pic.scale - c.cy) * c.scale;
  // Painted off screen first: the cursor's drawings never flicker.
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP bmp = ::CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldBmp = ::SelectObject(mem, bmp);
  // A picture scaled past a few thousand times (or moved far off) shows nothing of use: the view is white until rendered again.
  const bool shows = k > 1e-3 && k < 1e3 && std::fabs(left) < 1e6 && std::fabs(top) < 1e6;
  if (!shows) {
    RECT all{0, 0, w, h};
    ::FillRect(mem, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
  } else if (std::fabs(k - 1) < 1e-9 && std::fabs(left - std::lround(left)) < 1e-3 && std::fabs(top - std::lround(top)) < 1e-3) {
    if (left != 0 || top != 0) {
      RECT all{0, 0, w, h};
      ::FillRect(mem, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    }
    ::BitBlt(mem, (int)std::lround(left), (int)std::lround(top), w, h, g_pic.dc, 0, 0, SRCCOPY);
  } else {
    RECT all{0, 0, w, h};
    ::FillRect(mem, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    ::StretchBlt(mem, (int)std::lround(left), (int)std::lround(top), (int)std::lround(w * k), (int)std::lround(h * k), g_pic.dc, 0, 0, w, h,
                 SRCCOPY);
  }
  paintCursorLayer(view->m_hWnd, mem, w, h, c);
  ::BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, oldBmp);
  ::DeleteObject(bmp);
  ::DeleteDC(mem);
}

namespace {
bool gripAt(HWND view, CPoint at, AcDbObjectId& id, int& index, AcGePoint3d& where) {
  bool found = false;
  for (AcDbObjectId s : selected()) {
    eachGrip(s, [&](int i, const AcGePoint3d& p) {
      const CPoint g = toPixel(view, p.x, p.y);
      if (!found && std::abs(g.x - at.x) <= kGripHalf + 1 && std::abs(g.y - at.y) <= kGripHalf + 1) {
        found = true, id = s, index = i, where = p;
      }
    });
    if (found) return true;
  }
  return false;
}

// A grip placed: the entity's grip protocol through the typed command.
void placeGrip(HWND h, const AcGePoint2d& p) {
  dropGrip();
  const std::wstring handle = handleOf(g_sel.gripOf);
  if (handle.empty()) return;
  const AcGePoint2d offset(p.x - g_sel.gripAt.x, p.y - g_sel.gripAt.y);
  zkEdPostQuiet(L"ZKGRIPMOVE " + handle + L" " + std::to_wstring(g_sel.gripIndex) + L"\r");
  zkEdPost(pointInput(h, offset, true));
  ::InvalidateRect(h, nullptr, FALSE);
}

// A click at the "Command:" prompt: a grip is picked or placed, an entity
// joins the selection (a double click opens its edit), or a selection window starts or ends.
void idleClick(HWND h, CPoint at, const AcGePoint2d& p) {
  const DWORD now = ::GetTickCount();
  const bool twice = now - g_sel.lastLeft < 450 && std::abs(at.x - g_sel.lastLeftAt.x) < 4 && std::abs(at.y - g_sel.lastLeftAt.y) < 4;
  g_sel.lastLeft = twice ? 0 : now;
  g_sel.lastLeftAt = at;
  if (g_sel.gripHot) {
    placeGrip(h, p);
    return;
  }
  double u[3] = {p.x, p.y, 0};
  AcDbObjectId hit = zkEdPickAt(u);
  if (twice && !hit.isNull()) {
    const std::wstring handle = handleOf(hit);
    if (!handle.empty()) zkEdPostQuiet(L"DBLCLICK " + handle + L" " + pointText(p) + L"\r");
    return;
  }
  AcDbObjectId gid;
  int gi = -1;
  AcGePoint3d gp;
  if (!g_view.windowing && gripAt(h, at, gid, gi, gp)) {
    g_sel.gripHot = true, g_sel.gripOf = gid, g_sel.gripIndex = gi, g_sel.gripAt = gp, g_sel.gripDownPx = at;
    return;
  }
  std::vector<AcDbObjectId>& sel = selected();
  if (g_view.windowing) {
    g_view.windowing = false;
    const bool window = at.x >= g_view.windowFromPx.x;
    ads_point a = {g_view.windowFrom.x, g_view.windowFrom.y, 0}, b = {p.x, p.y, 0};
    ads_name ss;
    if (acedSSGet(window ? L"W" : L"C", a, b, nullptr, ss) == RTNORM) {
      Adesk::Int32 n = 0;
      acedSSLength(ss, &n);
      for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name en;
        AcDbObjectId id;
        if (acedSSName(ss, i, en) == RTNORM && acdbGetObjectId(id, en) == Acad::eOk &&
            std::find(sel.begin(), sel.end(), id) == sel.end())
          sel.push_back(id);
      }
      acedSSFree(ss);
    }
    return;
  }
  if (!hit.isNull()) {
    if (std::find(sel.begin(), sel.end(), hit) == sel.end()) sel.push_back(hit);
    return;
  }
  g_view.windowing = true;
  g_view.windowKind = (int)ZkEdPromptState::None;
  g_view.windowFrom = p;
  g_view.windowFromPx = at;
}

// The prompt's answer for a click at a client point.
void click(HWND h, CPoint at) {
  const ZkEdPromptState& st = zkEdPromptState();
  const AcGePoint2d p = toWorld(h, at);
  // A window begun at another prompt (or before a command ran) is forgotten.
  if (g_view.windowing && g_view.windowKind != (int)st.kind)
    g_view.windowing = false;
  if (st.kind == ZkEdPromptState::Select) {
    if (g_view.windowing) {
      g_view.windowing = false;
      const wchar_t* kind = at.x >= g_view.windowFromPx.x ? L"W" : L"C";
      zkEdPostQuiet(std::wstring(kind) + L"\r");
      zkEdPost(pointInput(h, g_view.windowFrom, true));
      zkEdPost(pointInput(h, p, true));
      return;
    }
    double u[3] = {p.x, p.y, 0};
    if (!zkEdPickAt(u).isNull()) {
      zkEdPost(pointInput(h, p, true));
      return;
    }
    // nothing under the pick box: the first corner of a window
    g_view.windowing = true;
    g_view.windowKind = (int)st.kind;
    g_view.windowFrom = p;
    g_view.windowFromPx = at;
    return;
  }
  if (st.kind == ZkEdPromptState::None && zkEdActiveCommands().empty()) {
    idleClick(h, at, p);
    return;
  }
  // Text, number and keyword prompts take no click: only the keyboard gets the view.
  // the point answers the prompt, and the command line shows it after the prompt
  if (st.kind == ZkEdPromptState::Point || st.kind == ZkEdPromptState::Jig) zkEdPost(pointInput(h, p, false));
}
}  // namespace

namespace {
// While a line waits in the input, the prompt that takes it paints the view
// (acedHostRedrawView): the desktop draws one frame with what the next
// prompt shows, not one now and the next a frame later.
void paintUnlessInputWaits(HWND h) {
  if (acedHostQueuedInput() == 0) ::InvalidateRect(h, nullptr, FALSE);
}

// The jig takes the cursor's place as a typed point; a move made while the
// one before still waits is posted when that is taken, so the jig ends where
// the cursor stopped.
void postJigMove(HWND h) {
  if (g_view.mouse.x < 0) return;
  if (acedHostQueuedInput() == 0 && zkEdTypingBuffer().empty())
    zkEdPostQuiet(L"~" + pointText(toWorld(h, g_view.mouse)) + L"\r");
  else
    ::SetTimer(h, kJigMoveTimer, 10, nullptr);
}
}  // namespace

bool zkEdViewMessage(CView* view, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  HWND h = view->m_hWnd;
  const CPoint at((short)LOWORD(lp), (short)HIWORD(lp));
  result = 0;
  switch (msg) {
  case WM_MOUSEWHEEL: {
    CPoint p((short)LOWORD(lp), (short)HIWORD(lp));
    ::ScreenToClient(h, &p);
    const short delta = (short)HIWORD(wp);
    g_view.settling = true;
    zoomAbout(h, p, std::pow(1.25, delta / 120.0));
    ::SetTimer(h, kSettleTimer, 150, nullptr);
    return true;
  }
  case WM_TIMER:
    if (wp == kJigMoveTimer) {
      ::KillTimer(h, kJigMoveTimer);
      if (zkEdPromptState().kind == ZkEdPromptState::Jig) postJigMove(h);
      return true;
    }
    if (wp == kGripDragTimer) {
      ::KillTimer(h, kGripDragTimer);
      updateGripPreview(h);
      return true;
    }
    if (wp == kRenderTimer) {
      backRenderSlice(h);
      return true;
    }
    if (wp == kExtentsTimer) {
      extentsCheckSlice(h);
      return true;
    }
    if (wp != kSettleTimer) return false;
    ::KillTimer(h, kSettleTimer);
    g_view.settling = false;
    ::InvalidateRect(h, nullptr, FALSE);
    return true;
  case WM_MBUTTONDBLCLK:
    zoomExtents(h);
    return true;
  case WM_MBUTTONDOWN: {
    const DWORD now = ::GetTickCount();
    const bool twice = now - g_view.lastMiddle < 500 && std::abs(at.x - g_view.lastMiddleAt.x) < 5 &&
                       std::abs(at.y - g_view.lastMiddleAt.y) < 5;
    g_view.lastMiddle = twice ? 0 : now;
    g_view.lastMiddleAt = at;
    if (twice) {
      zoomExtents(h);
      return true;
    }
    g_view.panning = true;
    g_view.last = at;
    ::SetCapture(h);
    return true;
  }
  case WM_MBUTTONUP:
    g_view.panning = false;
    if (::GetCapture() == h) ::ReleaseCapture();
    ::InvalidateRect(h, nullptr, FALSE);
    return true;
  case WM_MOUSEMOVE: {
    if (g_view.panning) {
      const Camera c = camera(h);
      setCamera(h, c.cx - (at.x - g_view.last.x) / c.scale, c.cy + (at.y - g_view.last.y) / c.scale, c.scale);
      g_view.last = at;
    }
    g_view.mouse = at;
    showCoordinates(h, at);
    // A hot grip's entity follows the cursor: drawn again once the moves queued so far are taken.
    if (g_sel.gripHot && zkEdPromptState().kind == ZkEdPromptState::None && zkEdActiveCommands().empty()) {
      g_sel.dragTo = toWorld(h, at);
      if (!g_sel.dragWanted) ::SetTimer(h, kGripDragTimer, 10, nullptr);
      g_sel.dragWanted = true;
    }
    // A jig follows the cursor: one move waits in the input at a time, and
    // the last one made meanwhile follows once that is taken.
    if (zkEdPromptState().kind == ZkEdPromptState::Jig) postJigMove(h);
    paintUnlessInputWaits(h);
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
    ::TrackMouseEvent(&t);
    return true;
  }
  case WM_MOUSELEAVE:
    g_view.mouse = CPoint(-1, -1);
    ::InvalidateRect(h, nullptr, FALSE);
    return true;
  case WM_LBUTTONDOWN: {
    view->SetFocus();
    const bool before = g_view.windowing;
    click(h, at);
    // A window begun by this press ends at a second click, or at the
    // release when the cursor was dragged (as desktop programs select).
    g_view.windowPressed = g_view.windowing && !before;
    if (g_view.windowPressed) ::SetCapture(h);
    paintUnlessInputWaits(h);
    return true;
  }
  case WM_LBUTTONUP:
    if (g_view.windowPressed) {
      g_view.windowPressed = false;
      if (::GetCapture() == h) ::ReleaseCapture();
      const CPoint from = g_view.windowFromPx;
      if (g_view.windowing && (std::abs(at.x - from.x) > kDragPx || std::abs(at.y - from.y) > kDragPx)) {
        click(h, at);
        ::InvalidateRect(h, nullptr, FALSE);
      }
      return true;
    }
    // a grip dragged and let go is placed there
    if (g_sel.gripHot && (std::abs(at.x - g_sel.gripDownPx.x) > 4 || std::abs(at.y - g_sel.gripDownPx.y) > 4))
      placeGrip(h, toWorld(h, at));
    return true;
  case WM_RBUTTONUP:
    // Enter: ends the prompt (or repeats the last command)
    g_view.windowing = false;
    acedHostPostTyped(L"\r");
    return true;
  case WM_KEYDOWN:
    if (wp == VK_DELETE && zkEdActiveCommands().empty() && !selected().empty()) {
      // Delete erases the selection: ERASE with its handles
      std::wstring typed = L"ERASE\r";
      for (AcDbObjectId id : selected()) typed += handleOf(id) + L"\r";
      g_sel.ids.clear();
      dropGrip();
      zkEdPostQuiet(typed + L"\r");
      return true;
    }
    if (wp == VK_ESCAPE) {
      g_view.windowing = false;
      g_sel.ids.clear();
      dropGrip();
      // at the prompt it only clears the selection
      if (!zkEdActiveCommands().empty()) acedHostPostTyped(L"\x1b");
      ::InvalidateRect(h, nullptr, FALSE);
      return true;
    }
    return false;
  case WM_CHAR:
    if (wp != 27) acedHostPostTyped(std::wstring(1, (wchar_t)wp));
    return true;
  case WM_SETCURSOR:
    ::SetCursor(nullptr);   // the crosshair is drawn by the view
    result = TRUE;
    return true;
  }
  return false;
}

bool zkEdScreenViewSize(double& w, double& h) {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame || !frame->IsWindowVisible()) return false;
  CView* view = acedGetAcadDwgView();
  if (!view) return false;
  RECT rc;
  view->GetClientRect(&rc);
  if (rc.right <= 0 || rc.bottom <= 0) return false;
  w = rc.right, h = rc.bottom;
  return true;
}

namespace {
// What goes between a line of the pane and the answer that follows it: a
// prompt without its colon gets one, an earlier answer a blank.
std::wstring answerSeparator(const std::wstring& line, bool afterAnswer) {
  if (line.empty() || line.back() == L' ') return L"";
  if (afterAnswer) return L" ";
  return line.back() == L':' ? L" " : L": ";
}
}  // namespace

void zkEdPaintCommandLine(CWnd* wnd, CDC* dc) {
  CRect rc;
  wnd->GetClientRect(&rc);
  dc->FillSolidRect(&rc, RGB(255, 255, 255));
  if (g_history.empty()) return;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  const int lineH = (std::max)(1, (int)(tm.tmHeight + tm.tmExternalLeading));
  int y = rc.bottom - lineH - 2;
  // The open line shows what is being typed after the prompt (a jig's
  // prompt ahead of its output on a line of its own).
  const std::wstring& typing = zkEdTypingBuffer();
  std::vector<std::wstring> tail;
  if (!g_promptAhead.empty())
    tail.push_back(g_promptAhead + (typing.empty() ? L"" : answerSeparator(g_promptAhead, false)) + typing + L"_");
  // Only whole lines: the one the pane's top would cut stays out.
  for (size_t i = g_history.size(); i-- > 0 && y >= 0; y -= lineH) {
    std::wstring text = g_history[i];
    if (i + 1 == g_history.size() && tail.empty())
      text += (typing.empty() ? L"" : answerSeparator(text, g_echoEnds)) + typing + L"_";
    if (i + 1 == g_history.size() && !tail.empty()) {
      dc->TextOut(4, y, tail[0].c_str(), (int)tail[0].size());
      y -= lineH;
      if (text.empty() || y < 0) continue;
    }
    dc->TextOut(4, y, text.c_str(), (int)text.size());
  }
}

void zkEdZoomExtents() {
  if (CView* view = acedGetAcadDwgView()) zoomExtents(view->m_hWnd);
}

void zkEdShowPromptAhead(const std::wstring& prompt) {
  // the prompt's own line breaks stay out of the open line
  std::wstring p = prompt;
  p.erase(std::remove(p.begin(), p.end(), L'\n'), p.end());
  p.erase(std::remove(p.begin(), p.end(), L'\r'), p.end());
  g_promptAhead = p;
  zkEdCommandLineChanged();
}

namespace {
// A line ending in a prompt that waits for its answer ("Command: ").
bool openPrompt(const std::wstring& line) {
  return line.size() >= 2 && line[line.size() - 1] == L' ' && (line[line.size() - 2] == L':' || line[line.size() - 2] == L'\xFF1A');
}
}  // namespace

void acedHostCommandLineOut(const ACHAR* text) {
  if (!text) return;
  // What the host typed itself (a placed grip, a cancel, a selection
  // window) and the prompts its answers go to are not the user's to read.
  const ZkEdEcho echo = zkEdEchoing();
  if (echo == ZkEdEcho::Quiet || (echo == ZkEdEcho::None && zkEdQuietInputWaits())) return;
  g_promptAhead.clear();
  if (g_history.empty()) g_history.emplace_back();
  auto newLine = [] {
    g_history.emplace_back();
    g_echoEnds = false;
    if (g_history.size() > kHistoryLines) g_history.pop_front();
  };
  const ACHAR* p = text;
  // A prompt asked again with nothing answered stays the one line (the
  // answers between were the host's own).
  if (*p == L'\n' && !g_history.back().empty() && g_history.back() == p + 1) return;
  // The host's text after the user's echo starts a line of its own; so does
  // its text after an open prompt, which would read as typed there.
  if (echo == ZkEdEcho::None && *p != L'\n' && (g_echoEnds || openPrompt(g_history.back()))) newLine();
  // An answer stands after its prompt as CAD users read it: "prompt: answer".
  if (echo == ZkEdEcho::Typed && *p) g_history.back() += answerSeparator(g_history.back(), g_echoEnds);
  for (; *p; ++p) {
    if (*p == L'\n') newLine();
    else if (*p != L'\r') g_history.back() += *p;
  }
  if (echo == ZkEdEcho::Typed) g_echoEnds = true;
  zkEdCommandLineChanged();
}

namespace {
bool modified(AcApDocument* doc) {
  AcDbDatabase* db = doc ? doc->database() : nullptr;
  return db && db->impl()->edits != db->impl()->savedEdits;
}
}  // namespace

bool zkEdCloseDrawingsOnScreen() {
  if (!zkEdActiveCommands().empty()) {
    acedHostPostTyped(L"\x1b");
    return false;
  }
  std::vector<AcApDocument*> docs;
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  for (; !it->done(); it->step()) docs.push_back(it->document());
  delete it;
  for (AcApDocument* doc : docs) {
    if (modified(doc)) {
      acDocManager->setCurDocument(doc, AcAp::kNone, true);
      if (!zkEdCloseDrawing(doc)) return false;
    } else {
      acDocManager->closeDocument(doc);
    }
  }
  return true;
}

void zkEdPictureStale() {
  g_pic.valid = false;
  if (CView* view = acedGetAcadDwgView()) view->Invalidate(FALSE);
}

void acedHostRedrawView() {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame || !frame->IsWindowVisible()) return;
  showHeldCoordinates();
  // Each line read ends a selection window begun at the prompt before.
  g_view.windowing = false;
  // What the picture shows changed: a jig's moves leave the drawing as it
  // is (only the cursor's layer changes), and so do the answers of prompts
  // that change nothing.
  static uint64_t sysvarsSeen = 0;
  static const int listening = zkEdAddSysVarListener([](const std::wstring&, bool after, bool ok) {
    if (after && ok) ++g_sysvarChanges;
  });
  (void)listening;
  AcDbDatabase* db = viewDb();
  const bool changed = !db || db->impl()->edits != g_pic.edits || g_sysvarChanges != sysvarsSeen ||
                       acedHostRedrawLog().size() != g_redraws;
  if (zkEdPromptState().kind != ZkEdPromptState::Jig && changed) g_pic.valid = false;
  sysvarsSeen = g_sysvarChanges;
  g_redraws = acedHostRedrawLog().size();
  if (CView* view = acedGetAcadDwgView()) view->Invalidate(FALSE);
  // a modified drawing's name is marked; with none open the title is bare
  AcApDocument* doc = curDoc();
  std::wstring title = doc ? std::wstring(L"AutoCAD - [") + doc->docTitle() + (modified(doc) ? L"*" : L"") + L"]" : L"AutoCAD";
  CString now;
  frame->GetWindowText(now);
  if (now != title.c_str()) frame->SetWindowText(title.c_str());
}

void zkEdRegisterViewCommands() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  acedRegCmds->addCommand(L"ACAD_HOST", L"ZOOM", L"ZOOM", ACRX_CMD_MODAL | ACRX_CMD_TRANSPARENT, zoomCommand);
  acedRegCmds->addCommand(L"ACAD_HOST", L"PAN", L"PAN", ACRX_CMD_MODAL | ACRX_CMD_TRANSPARENT, panCommand);
  acedRegCmds->addCommand(L"ACAD_HOST", L"ERASE", L"ERASE", ACRX_CMD_MODAL, eraseCommand);
  acedRegCmds->addCommand(L"ACAD_HOST", L"ZKGRIPMOVE", L"ZKGRIPMOVE", ACRX_CMD_MODAL, gripMoveCommand);
}
