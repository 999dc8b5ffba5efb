// CAcOpr: the corners of the current view, zooming to a window or to
// extents, and showing entities by zooming to them and flashing them.
#include "rxmfcapi.h"  // the window layer before the ADS names

#include <algorithm>
#include <cmath>

#include "AcEntRad.h"
#include "AcGeo3D.h"
#include "AcOpr.h"
#include "acedads.h"
#include "actrans.h"
#include "dbsymtb.h"

namespace {
const double kPi = 3.14159265358979323846;

// Wraps a coordinate system code for acedTrans: 0 is the WCS, 1 the UCS, 2 the display system of
// the current viewport.
resbuf coordSystem(short code) {
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = code;
  return rb;
}
}  // namespace

int CAcOpr::GetScreenView(AcGePoint3d& lowerLeft, AcGePoint3d& upperRight) {
  double h = 0;
  AcGePoint3d centre, vsMax, vsMin;
  GetVar(L"VIEWSIZE", h);
  GetVar(L"VIEWCTR", centre);
  GetVar(L"VSMAX", vsMax);
  GetVar(L"VSMIN", vsMin);
  double screenHeight = vsMax.y - vsMin.y;
  // VSMAX and VSMIN serve only for the width-to-height ratio, which scales VIEWSIZE. With a view
  // height of 100 and a screen span of 300 by 200 the width is 150. A zero span falls back to a
  // square view.
  double w = screenHeight != 0 ? (vsMax.x - vsMin.x) / screenHeight * h : h;
  ads_point c = {centre.x, centre.y, centre.z}, mid, p;
  // Each corner is reached in two polar steps from the centre: half the height down or up, then
  // half the width left or right.
  acutPolar(c, 3 * kPi / 2, h / 2, mid);
  acutPolar(mid, kPi, w / 2, p);
  lowerLeft.set(p[0], p[1], p[2]);
  acutPolar(c, kPi / 2, h / 2, mid);
  acutPolar(mid, 0, w / 2, p);
  upperRight.set(p[0], p[1], p[2]);
  return 1;
}

// The margin is in drawing units and widens x and y only: (0,0)-(10,4) with margin 1 becomes
// (-1,-1)-(11,5).
void CAcOpr::ZoomWindow(AcDbExtents extents, double margin, AcDbViewport* viewport) {
  AcGePoint3d lo = extents.minPoint(), hi = extents.maxPoint();
  lo.x -= margin;
  lo.y -= margin;
  hi.x += margin;
  hi.y += margin;
  ZoomWindow(lo, hi, viewport);
}

// The corners are read as UCS coordinates, and their z is dropped. A window whose reported length
// is below 0.0001 leaves the view unchanged.
void CAcOpr::ZoomWindow(AcGePoint3d corner1, AcGePoint3d corner2, AcDbViewport* viewport) {
  if (CAcGeo3D::GetLength(corner1, corner2, 1) < 0.0001) return;
  // Changes pending in a transaction are drawn before the view moves.
  if (AcDbTransactionManager* tm = actrTransactionManager) {
    tm->queueForGraphicsFlush();
    tm->flushGraphics();
  }
  // Sorting x and y separately lets the caller give any two opposite corners: (10,2) and (4,8)
  // become (4,2) and (10,8).
  ads_point lo = {std::min(corner1.x, corner2.x), std::min(corner1.y, corner2.y), 0};
  ads_point hi = {std::max(corner1.x, corner2.x), std::max(corner1.y, corner2.y), 0};
  resbuf ucs = coordSystem(1), dcs = coordSystem(2), wcs = coordSystem(0);
  ads_point dlo, dhi;
  // The view record takes its centre, height and width in display coordinates, hence the
  // conversion.
  acedTrans(lo, &ucs, &dcs, 0, dlo);
  acedTrans(hi, &ucs, &dcs, 0, dhi);

  AcDbViewTableRecord view;
  view.setCenterPoint(AcGePoint2d((dlo[0] + dhi[0]) / 2, (dlo[1] + dhi[1]) / 2));
  // The factor leaves a rim of 2.5% on each side: a window 100 high gives a view 105 high.
  view.setHeight(std::fabs(dhi[1] - dlo[1]) * 1.05);
  view.setWidth(std::fabs(dhi[0] - dlo[0]) * 1.05);
  view.setViewDirection(AcGeVector3d(0, 0, 1));
  double lens = 50, twist = 0, frontZ = 0, backZ = 0;
  int mode = 0, tileMode = 1, port = 2;
  GetVar(L"LENSLENGTH", lens);
  GetVar(L"VIEWTWIST", twist);
  GetVar(L"VIEWMODE", mode);
  GetVar(L"TILEMODE", tileMode);
  GetVar(L"CVPORT", port);
  view.setLensLength(lens);
  view.setViewTwist(twist);
  // VIEWMODE is a bit field: 1 perspective, 2 front clipping, 4 back clipping. A value of 6 clips
  // front and back without perspective.
  view.setPerspectiveEnabled((mode & 1) != 0);
  view.setFrontClipEnabled((mode & 2) != 0);
  view.setBackClipEnabled((mode & 4) != 0);
  // VIEWMODE 16: the front clipping plane is not at the eye.
  view.setFrontClipAtEye((mode & 16) == 0);
  // TILEMODE 0 with CVPORT 1 is the layout sheet itself; inside a floating viewport CVPORT is
  // higher and the view counts as model space. On the sheet both clip distances stay 0.
  bool paper = tileMode == 0 && port == 1;
  view.setIsPaperspaceView(paper);
  if (!paper) {
    GetVar(L"FRONTZ", frontZ);
    GetVar(L"BACKZ", backZ);
  }
  view.setFrontClipDistance(frontZ);
  view.setBackClipDistance(backZ);
  AcGePoint3d target;
  GetVar(L"TARGET", target);
  // TARGET is reported in the UCS but the view record wants world coordinates. If the conversion
  // fails, the value stays as read.
  ads_point t = {target.x, target.y, target.z}, tw;
  if (acedTrans(t, &ucs, &wcs, 0, tw) == RTNORM) target.set(tw[0], tw[1], tw[2]);
  view.setTarget(target);
  acedSetCurrentView(&view, viewport);
}

// Unlike ZoomWindow, this takes the corners as view coordinates without conversion. The 1.5 leaves
// a quarter of the size free on each side: 100 by 40 becomes 150 by 60.
int CAcOpr::SetCurrentView(AcGePoint3d corner1, AcGePoint3d corner2, AcDbViewport* viewport) {
  AcDbViewTableRecord view;
  view.setCenterPoint(AcGePoint2d((corner1.x + corner2.x) / 2, (corner1.y + corner2.y) / 2));
  view.setWidth(std::fabs(corner2.x - corner1.x) * 1.5);
  view.setHeight(std::fabs(corner2.y - corner1.y) * 1.5);
  return acedSetCurrentView(&view, viewport) == Acad::eOk ? 1 : 0;
}

// Null, invalid and erased ids are removed from the caller's own array. Nothing is zoomed or
// flashed when none remain.
void CAcOpr::SetViewRadianceEnts(AcDbObjectIdArray& ids, double scale, CWnd*, int zoom) {
  if (CMDIFrameWnd* frame = acedGetAcadFrame()) frame->SetActiveWindow();
  // Runs backwards so that a removal does not shift the ids still to be checked.
  for (int i = ids.length() - 1; i >= 0; --i)
    if (ids[i].isNull() || !ids[i].isValid() || ids[i].isErased()) ids.removeAt(i);
  if (ids.isEmpty()) return;

  AcDbExtents sum;
  bool measured = false;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, ids[i], AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents ext;
    if (e->getGeomExtents(ext) == Acad::eOk) {
      sum.addExt(ext);
      measured = true;
    }
    e->close();
  }
  // Only extents actually measured are zoomed to: the empty sum has no centre.
  if (measured && zoom != 0) {
    AcGePoint3d lo = sum.minPoint(), hi = sum.maxPoint();
    AcGePoint3d c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
    // Scales the box about its centre: (0,0)-(10,4) with scale 2 gives half sizes 10 and 4, so the
    // window is (-5,-2)-(15,6).
    double hw = (hi.x - lo.x) * scale / 2, hh = (hi.y - lo.y) * scale / 2;
    ZoomWindow(AcDbExtents(AcGePoint3d(c.x - hw, c.y - hh, 0), AcGePoint3d(c.x + hw, c.y + hh, 0)), 0, nullptr);
  } else {
    acedRedraw(nullptr, 1);
  }

  ads_name selection = {0, 0};
  // Several ids need a selection set, while a single one goes by its entity name. Only the set is
  // released at the end, since an entity name is not a set.
  int isSet = ids.length() > 1 ? 1 : 0;
  if (isSet)
    GetAdsName(ids, selection);
  else
    acdbGetAdsName(selection, ids[0]);
  EnableCAD();
  RadianceEnts(selection, isSet, 5, L"Continuous", 3.0, 1000);
  if (isSet) acedSSFree(selection);
}

// Handles that resolve to no object are dropped; if none resolve, the view stays as it is.
void CAcOpr::SetViewRadianceEnts(CStringArray& handles, double scale, CWnd* window, int zoom) {
  AcDbObjectIdArray ids;
  for (INT_PTR i = 0; i < handles.GetSize(); ++i) {
    AcDbObjectId id;
    if (HandleStrToObjectId(handles[i], id)) ids.append(id);
  }
  if (!ids.isEmpty()) SetViewRadianceEnts(ids, scale, window, zoom);
}

int CAcOpr::RadianceEnts(ads_name entities, int isSet, int colour, CString linetype, double width, DWORD duration) {
  return CAcEntRad::Instance().RadianceObj(entities, isSet, colour, linetype, width, duration);
}

void CAcOpr::StopAllEntsRadiance() { CAcEntRad::Instance().StopAllRadiance(); }
