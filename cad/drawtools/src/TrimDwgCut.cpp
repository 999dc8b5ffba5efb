// The sheet grid, its preview and the commands that cut and re-cut sheets.
#include "TrimDwgCut.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AcDragOpr.h"
#include "AcDwgSet.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcOpr.h"
#include "BillRecord.h"
#include "DlgTrimDwg.h"
#include "VellitorEntry.h"
#include "WndOpr.h"
#include "acdocman.h"
#include "acedads.h"
#include "actrans.h"
#include "adscodes.h"
#include "dbblkref.h"
#include "dbsymtb.h"

namespace {

const wchar_t kDialogClosed[] = L"命令窗口已经关闭！";
const wchar_t kPointPrompt[] = L"\n请输入点: ";
// The most sheets one cut may make; exactly 1000 still passes.
const int kMaxSheets = 1000;
const int kPreviewCells = 100;

// False for an aborted regeneration and for regeneration types other than the three below; the
// callers then draw nothing.
bool Regenerating(AcGiWorldDraw* draw) {
  if (draw->regenAbort()) return false;
  const int type = draw->regenType();
  return type == kAcGiStandardDisplay || type == kAcGiForExplode || type == kAcGiSaveWorldDrawForProxy;
}

// The modulo joins the last point to the first, so callers need not repeat the first point: four
// points give the edges 0-1, 1-2, 2-3 and 3-0.
void DrawEdges(AcGiWorldDraw* draw, const AcGePoint3dArray& pts) {
  for (int k = 0; k < pts.length(); k++) {
    AcGePoint3d edge[2] = {pts[k], pts[(k + 1) % pts.length()]};
    draw->geometry().polyline(2, edge);
  }
}

int64_t Span(double extent, double step) {
  // trunc(|extent / step| + 1), saturating: a huge area is refused, not wrapped
  const double n = std::trunc(std::fabs(extent / step) + 1);
  // Written as a negated comparison so that NaN and infinity are caught too. The bound lies below
  // the int64_t maximum, which keeps the cast defined.
  if (!(n < 4e18)) return std::numeric_limits<int64_t>::max();
  return (int64_t)n;
}

}  // namespace

// Lays the grid from the outline's bounding box and the drag from s to e. On false, rows and cols
// are 0, so Count gives 0 and loops over the cells do nothing.
bool SheetGrid::Build(const CTrimDwgParam& t, const AcGePoint3d& s, const AcGePoint3d& e) {
  type = t;
  start = s;
  rows = cols = 0;
  if (type.m_arrPoint.GetSize() == 0) return false;
  const JRect r = type.m_arrPoint.GetRect();
  rx = std::min(r.left, r.right);
  ry = std::min(r.bottom, r.top);
  width = std::fabs(r.right - r.left);
  height = std::fabs(r.top - r.bottom);
  const double scale = type.m_dScale;
  alpha = type.m_dAngle * 3.141592653589793 / 180;
  const double d = s.distanceTo(e);
  const double theta = CAcGeo3D::GetAngle(e, s, 1);
  // theta points from e back to s, hence the minus signs. Subtracting alpha resolves the drag
  // along the turned sheet axes; the signs of dx and dy later tell which way the grid grows.
  dx = -d * std::cos(theta - alpha);
  dy = -d * std::sin(theta - alpha);
  // Neighbouring sheets share m_dHor and m_dVer, given in unscaled frame units: width 420, overlap
  // 20 and scale 2 give a step of 800.
  stepX = (width - type.m_dHor) * scale;
  stepY = (height - type.m_dVer) * scale;
  // An overlap as large as the frame would give a zero or negative step, which Span cannot divide
  // by sensibly. The negated form refuses NaN as well.
  if (!(stepX > 0) || !(stepY > 0)) return false;
  // The start is the centre of the first sheet, so half a frame is added to the drag. Width 420,
  // step 400 and a drag of 900 at scale 1 give trunc(1110 / 400 + 1) = 3 columns, centred at 0,
  // 400 and 800 and reaching 1010.
  rows = Span(std::fabs(dy) + height * scale / 2, stepY);
  cols = Span(std::fabs(dx) + width * scale / 2, stepX);
  return true;
}

int64_t SheetGrid::Count() const {
  if (rows <= 0 || cols <= 0) return 0;
  // Tested by division before multiplying, so a product too large for int64_t saturates and the
  // sheet limit still refuses it.
  if (rows > std::numeric_limits<int64_t>::max() / cols) return std::numeric_limits<int64_t>::max();
  return rows * cols;
}

// The cell's centre before the grid is turned: i counts rows along y, j columns along x, both away
// from the start towards the drag's end. With dx negative, step 400 and start.x 0, the columns lie
// at 0, -400 and -800.
AcGePoint3d SheetGrid::Cell(int64_t i, int64_t j) const {
  const double x = (double)j * stepX, y = (double)i * stepY;
  return AcGePoint3d(dx < 0 ? start.x - x : start.x + x, dy < 0 ? start.y - y : start.y + y, 0);
}

// Turns the Cell position about the start by alpha, keeping its distance. Cell (0, 0) is the start
// itself, so the angle does not matter there.
AcGePoint3d SheetGrid::Centre(int64_t i, int64_t j) const {
  const AcGePoint3d c = Cell(i, j);
  AcGePoint3d b = start;
  CAcGeo3D::MovePtTo(b, start.distanceTo(c), CAcGeo3D::GetAngle(start, c, 1) + alpha);
  return b;
}

AcGePoint3dArray SheetGrid::Outline(int64_t i, int64_t j) const {
  const AcGePoint3d b = Centre(i, j);
  const double s = type.m_dScale;
  const AcGePoint3d c(width * s / 2, height * s / 2, 0);
  AcGePoint3dArray out;
  for (INT_PTR k = 0; k < type.m_arrPoint.GetSize(); k++) {
    const JPoint3d& v = type.m_arrPoint[k];
    // Vertices are taken from the lower left corner of the box and scaled, then placed by distance
    // and angle from the box centre. For a 420 by 297 box at scale 2, that corner lies (-420,
    // -297) from the centre before alpha turns it.
    const AcGePoint3d r((v.x - rx) * s, (v.y - ry) * s, v.z);
    AcGePoint3d q = b;
    CAcGeo3D::MovePtTo(q, r.distanceTo(c), CAcGeo3D::GetAngle(c, r, 1) + alpha);
    out.append(q);
  }
  return out;
}

// ---- transient entities

Adesk::Boolean DefinePoly::subWorldDraw(AcGiWorldDraw* draw) {
  if (!Regenerating(draw)) return Adesk::kTrue;
  // Three points or more are drawn closed, two as one segment, and a single point not at all.
  if (m_arrPoint.length() >= 3) {
    DrawEdges(draw, m_arrPoint);
  } else if (m_arrPoint.length() == 2) {
    AcGePoint3d seg[2] = {m_arrPoint[0], m_arrPoint[1]};
    draw->geometry().polyline(2, seg);
  }
  return Adesk::kTrue;
}

Adesk::Boolean TrimDwgPoly::subWorldDraw(AcGiWorldDraw* draw) {
  if (!Regenerating(draw)) return Adesk::kTrue;
  SheetGrid grid;
  if (!grid.Build(m_cType, m_ptStart, m_ptEnd)) return Adesk::kTrue;
  // only the cells near the start: the preview stays quick for any grid
  for (int64_t i = 0; i < grid.rows && i + 1 <= kPreviewCells; i++) {
    // The product limit thins the rows out with distance: row 0 shows up to 100 cells, row 1 up to
    // 50, row 9 up to 10.
    for (int64_t j = 0; j < grid.cols && (i + 1) * (j + 1) <= kPreviewCells; j++) {
      // Markers count row by row from 1: with 5 columns, the cell i = 1, j = 2 gets 8.
      draw->subEntityTraits().setSelectionMarker((Adesk::LongPtr)(i * grid.cols + j + 1));
      draw->subEntityTraits().setColor((i + j) % 2 == 0 ? 86 : 56);
      DrawEdges(draw, grid.Outline(i, j));
    }
  }
  return Adesk::kTrue;
}

// While the dialog is open its present fields win over the type passed in, so a drag follows edits
// made there. The entity's m_cType can therefore differ from the jig's own.
void TrimDwgPoly::SetData(const AcGePoint3d& start, const AcGePoint3d& end, const CTrimDwgParam& type) {
  m_ptStart = start;
  m_ptEnd = end;
  m_cType = type;
  if (CDlgTrimDwg* dlg = VlOpenTrimDwg()) {
    dlg->ReadParam(dlg->m_cCurType);
    m_cType = dlg->m_cCurType;
  }
}

// ---- jigs

AcGePoint3d JigTrimDefine::s_ptLast;
AcGePoint3d JigTrimDwg::s_ptLast;

namespace {

// Shared by both jigs; a base point gives the rubber band line. An unmoved cursor reports
// kNoChange to spare a redraw, but any other status passes through, so that Enter or cancel still
// ends the drag.
AcEdJig::DragStatus Sample(AcEdJig* jig, AcGePoint3d& cur, AcGePoint3d& last, const AcGePoint3d* base) {
  jig->setSpecialCursorType(AcEdJig::kCrosshair);
  jig->setUserInputControls((AcEdJig::UserInputControls)(AcEdJig::kAccept3dCoordinates | AcEdJig::kDontUpdateLastPoint |
                                                         AcEdJig::kNullResponseAccepted));
  AcGePoint3d p;
  const AcEdJig::DragStatus status = base ? jig->acquirePoint(p, *base) : jig->acquirePoint(p);
  if (p.isEqualTo(last)) return status == AcEdJig::kNormal ? AcEdJig::kNoChange : status;
  last = p;
  cur = p;
  return status;
}

}  // namespace

// The first corner is already in the outline, so the first drag asks for the second point.
JigTrimDefine::JigTrimDefine(const AcGePoint3d& first, int mode) : m_nMode(mode), m_ptCur(first) {
  m_arrPoint.append(first);
}

JigTrimDefine::~JigTrimDefine() { delete m_pEnt; }

AcEdJig::DragStatus JigTrimDefine::sampler() { return Sample(this, m_ptCur, s_ptLast, nullptr); }

Adesk::Boolean JigTrimDefine::update() {
  // Starts again from the fixed points each time, so earlier cursor positions do not pile up in
  // the preview.
  m_pEnt->m_arrPoint = m_arrPoint;
  if (m_nMode == 0) {
    m_pEnt->m_arrPoint.append(m_ptCur);
  } else {
    const AcGePoint3d& p0 = m_arrPoint[0];
    m_pEnt->m_arrPoint.append(AcGePoint3d(p0.x, m_ptCur.y, 0));
    m_pEnt->m_arrPoint.append(AcGePoint3d(m_ptCur.x, m_ptCur.y, 0));
    m_pEnt->m_arrPoint.append(AcGePoint3d(m_ptCur.x, p0.y, 0));
    m_pEnt->m_arrPoint.append(AcGePoint3d(p0.x, p0.y, 0));
  }
  return Adesk::kTrue;
}

AcDbEntity* JigTrimDefine::entity() const { return m_pEnt; }

AcEdJig::DragStatus JigTrimDefine::RunDrag() {
  delete m_pEnt;
  m_pEnt = new DefinePoly;
  m_pEnt->m_arrPoint = m_arrPoint;
  if (m_nMode == 0) {
    // the outline ends with any answer that is no point, and is kept
    for (;;) {
      setDispPrompt(kPointPrompt);
      if (drag() != kNormal) break;
      m_arrPoint.append(m_ptCur);
    }
    // Reported as normal however the picking ended, so the command stores what was picked, even if
    // it is fewer than three points.
    return kNormal;
  }
  setDispPrompt(kPointPrompt);
  const DragStatus status = drag();
  // A copy, not a reference: the appends below may reallocate the array that holds it.
  const AcGePoint3d p0 = m_arrPoint[0];
  // The corners are added whatever the status; the caller uses them only on kNormal. The first
  // corner is not repeated at the end, unlike in the preview.
  m_arrPoint.append(AcGePoint3d(p0.x, m_ptCur.y, 0));
  m_arrPoint.append(AcGePoint3d(m_ptCur.x, m_ptCur.y, 0));
  m_arrPoint.append(AcGePoint3d(m_ptCur.x, p0.y, 0));
  return status;
}

JigTrimDwg::JigTrimDwg(const CTrimDwgParam& type) : m_cType(type) {}

JigTrimDwg::~JigTrimDwg() { delete m_pEnt; }

AcEdJig::DragStatus JigTrimDwg::sampler() {
  return Sample(this, m_ptCur, s_ptLast, m_nStage == 1 ? &m_ptStart : nullptr);
}

Adesk::Boolean JigTrimDwg::update() {
  // Until the start is fixed, both ends are the cursor. The drag is then zero and the preview
  // shows a single sheet, as long as the overlaps stay below half the frame.
  m_pEnt->SetData(m_nStage == 1 ? m_ptStart : m_ptCur, m_ptCur, m_cType);
  return Adesk::kTrue;
}

AcDbEntity* JigTrimDwg::entity() const { return m_pEnt; }

AcEdJig::DragStatus JigTrimDwg::RunDrag() {
  delete m_pEnt;
  m_pEnt = new TrimDwgPoly;
  m_pEnt->m_cType = m_cType;
  setDispPrompt(L"\n请输入起点: ");
  DragStatus status = drag();
  if (status != kNormal) return status;
  // The start and the stage must be set before the second drag, because sampler and update choose
  // their base point by them.
  m_ptStart = m_ptCur;
  m_nStage = 1;
  setDispPrompt(L"\n请输入终点: ");
  return drag();
}

// ---- cutting

AcDbObjectIdArray CutSheets(const SheetGrid& grid, AcGePoint3d& first) {
  AcDbObjectIdArray sheets;
  first = AcGePoint3d::kOrigin;
  // Two points enclose no area; the empty result makes the caller abort its transaction.
  if (grid.type.m_arrPoint.GetSize() <= 2) return sheets;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  const double ps = CAcDwgSet::GetPlotScale(db);
  // The gaps between laid-out sheets follow the direction of the drag and grow with the plot
  // scale, so the sheets keep the order of the grid.
  const double gapX = grid.dx < 0 ? -30 : 30, gapY = grid.dy < 0 ? -20 : 20;
  const double h = grid.type.m_dHor, v = grid.type.m_dVer;
  for (int64_t i = 0; i < grid.rows; i++) {
    for (int64_t j = 0; j < grid.cols; j++) {
      AcGePoint3dArray q = grid.Outline(i, j);
      if (i == 0 && j == 0) first = grid.Cell(0, 0);
      // Closes the outline by repeating its first point. The repeated point is stored too: a
      // four-cornered frame leaves Point0 to Point4 on the sheet.
      q.append(q[0]);
      // Takes the inverse of the grid's turn and scale: a grid at scale 2 passes 0.5.
      const AcDbObjectId id = CAcEntAdd::ReduceGraph(q, grid.Cell(i, j), -grid.alpha, 1 / grid.type.m_dScale);
      if (id.isNull()) continue;
      BillRecord items;
      // The points are kept in the coordinates of the source area, before the sheet is moved.
      // RdReflashCommand reads them back to cut the same area again.
      for (int k = 0; k < q.length(); k++) {
        CString name;
        name.Format(L"Point%d", k);
        BillItem item(name, CAcGeo3D::SetAcGePoint3D(q[k]), L"");
        items.Add(item);
      }
      CAcOpr::SetXdata(items, id);
      CAcEntOpr::MoveEntity(id, AcGePoint3d::kOrigin,
                            AcGePoint3d(j * gapX * ps + j * h, i * gapY * ps - i * v, 0));
      // a sheet made is out of the next sheets' selection: no sheet holds another
      AcDbEntity* ent = nullptr;
      if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) == Acad::eOk) {
        ent->erase();
        ent->close();
      }
      sheets.append(id);
    }
  }
  // The sheets hidden during the loop come back once the last one is cut. The final argument of
  // the open call is needed to reach erased entities.
  for (int k = 0; k < sheets.length(); k++) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, sheets[k], AcDb::kForWrite, true) == Acad::eOk) {
      ent->erase(false);
      ent->close();
    }
  }
  return sheets;
}

// An anonymous block no live reference inserts any more goes with its last
// sheet; the database refuses to erase one still inserted elsewhere.
void EraseUnusedAnonymousBlock(AcDbObjectId blockId) {
  AcDbBlockTableRecord* rec = nullptr;
  if (blockId.isNull() || acdbOpenObject(rec, blockId, AcDb::kForWrite) != Acad::eOk) return;
  if (rec->isAnonymous()) rec->erase();
  rec->close();
}

// ---- commands

void RdSpliteDefCommand() {
  CDlgTrimDwg* dlg = VlOpenTrimDwg();
  if (!dlg) {
    AfxMessageBox(kDialogClosed);
    return;
  }
  ads_point first;
  // Without a first point there is no outline to change, so the dialog comes back as it was.
  if (acedGetPoint(NULL, L"\n请输入起点: ", first) != RTNORM) {
    CWndOpr::ShowDialog(dlg);
    return;
  }
  JigTrimDefine* jig = new JigTrimDefine(AcGePoint3d(first[0], first[1], first[2]), dlg->m_nOutlineMode);
  const AcEdJig::DragStatus status = jig->RunDrag();
  // Fetched again because the dialog may have been closed during the drag, which would leave the
  // old pointer dangling.
  dlg = VlOpenTrimDwg();
  if (!dlg) {
    delete jig;
    AfxMessageBox(kDialogClosed);
    return;
  }
  if (status == AcEdJig::kNormal) {
    // Fields edited in the dialog are read first; otherwise ShowParam would overwrite them with
    // older values.
    dlg->ReadParam(dlg->m_cCurType);
    dlg->m_cCurType.m_arrPoint = CAcGeo3D::PointAcGe2J(jig->m_arrPoint);
    dlg->ShowParam(dlg->m_cCurType);
  }
  delete jig;
  CWndOpr::ShowDialog(dlg);
}

void RdSpliteTrimCommand() {
  CDlgTrimDwg* dlg = VlOpenTrimDwg();
  if (!dlg) {
    AfxMessageBox(kDialogClosed);
    return;
  }
  dlg->ReadParam(dlg->m_cCurType);
  JigTrimDwg* jig = new JigTrimDwg(dlg->m_cCurType);
  const AcEdJig::DragStatus status = jig->RunDrag();
  dlg = VlOpenTrimDwg();
  if (!dlg) {
    delete jig;
    AfxMessageBox(kDialogClosed);
    return;
  }
  if (status == AcEdJig::kNormal) {
    // Taken from the entity, not the jig, because SetData may have refreshed it from the dialog
    // during the drag. It is a copy, so it outlives the jig.
    const CTrimDwgParam type = jig->m_pEnt->m_cType;
    SheetGrid grid;
    const bool stepped = grid.Build(type, jig->m_pEnt->m_ptStart, jig->m_pEnt->m_ptEnd);
    if (type.m_arrPoint.GetSize() <= 2) {
      // nothing to cut with: say so and bring the dialog back to define one
      acutPrintf(L"\n当前裁图类型没有定义图框(至少三个点), 无法裁图! 请先用\"定义\"拾取图框.");
      delete jig;
      CWndOpr::ShowDialog(dlg);
      return;
    }
    if (!stepped) {
      acutPrintf(L"\n重叠量不小于图框的宽或高, 无法裁图!");
      delete jig;
      return;
    }
    // Checked before the transaction starts and any sheet is cut. Count saturates, so even a grid
    // beyond int64_t is refused here.
    if (grid.Count() > kMaxSheets) {
      acutPrintf(L"\n你选的太多了, 超过了1000幅, 请少选一些!");
      delete jig;
      return;
    }
    AcTransactionManager* tm = acdbTransactionManager;
    // Holds the cutting, the moves and the final drag together, so a cancelled placement takes
    // back all the sheets at once.
    tm->startTransaction();
    AcGePoint3d first;
    AcDbObjectIdArray sheets = CutSheets(grid, first);
    // Stays an error when no sheet was made, which leads to the abort below.
    int result = RTERROR;
    if (sheets.length() > 0) {
      // Brings the first cell's centre to the origin, which is the base point of the drag, so that
      // the sheets hang on the cursor by that point.
      CAcEntOpr::MoveEntity(sheets, first, AcGePoint3d::kOrigin);
      AcGePoint3d base = AcGePoint3d::kOrigin;
      result = CAcDragOpr::Draggen(L"\n请输入裁切图的绘制位置:", sheets, base);
    }
    if (result == RTNORM)
      tm->endTransaction();
    else
      tm->abortTransaction();
  }
  delete jig;
  if ((dlg = VlOpenTrimDwg())) CWndOpr::ShowDialog(dlg);
}

void RdReflashCommand() {
  AcDbObjectIdArray ids;
  CAcEntOpr::GetSelIdArray(ids, L"INSERT");
  for (int n = 0; n < ids.length(); n++) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, ids[n], AcDb::kForWrite) != Acad::eOk) return;
    AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
    if (!ref) {
      ent->close();
      continue;
    }
    BillRecord items;
    CAcOpr::GetXdata(items, ent);
    AcGePoint3dArray outline;
    // No count is stored: the points are read from Point0 on until a name has no value. An insert
    // without Point0 is not a sheet of this module and is left alone.
    for (int k = 0;; k++) {
      CString name;
      name.Format(L"Point%d", k);
      const CString value = items.GetValueByName(name);
      if (value.IsEmpty()) break;
      outline.append(CAcGeo3D::GetAcGePoint3D(value));
    }
    if (outline.isEmpty()) {
      ent->close();
      continue;
    }
    // Placement and block are read while the reference is open, since it is erased and closed
    // before the new sheet is made.
    const double rot = ref->rotation();
    const double sx = ref->scaleFactors().sx;
    const AcGePoint3d pos = ref->position();
    const AcDbObjectId oldBlock = ref->blockTableRecord();
    // the old sheet leaves the area first, so the new one does not hold it
    ref->erase();
    ent->close();
    AcGePoint3d lower, upper;
    CAcGeo3D::GetPtMaxAndMin(outline, lower, upper);
    const double w = std::fabs(upper.x - lower.x) * sx, hh = std::fabs(upper.y - lower.y) * sx;
    // Steps back from the reference's position by half the scaled box: an area 840 wide at sx 0.5
    // is 420 on the sheet, so the base lies 210 to the left.
    const AcGePoint3d base(pos.x - w / 2, pos.y - hh / 2, pos.z);
    const AcDbObjectId made = CAcEntAdd::ReduceGraph(outline, base, rot, sx);
    if (!made.isNull()) {
      // The new sheet takes over the stored points, so it can be refreshed again in the same way.
      CAcOpr::SetXdata(items, made);
      EraseUnusedAnonymousBlock(oldBlock);
    } else if (acdbOpenAcDbEntity(ent, ids[n], AcDb::kForWrite, true) == Acad::eOk) {
      // No new sheet was made, so the old one is restored rather than lost.
      ent->erase(false);
      ent->close();
    }
  }
}
