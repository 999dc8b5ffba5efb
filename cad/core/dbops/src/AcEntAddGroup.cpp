// CAcEntAdd: groups, plain polylines, clip boundaries, anonymous blocks and
// the reduced, clipped copy of a drawing area.
#include <cmath>

#include "AcEntAdd.h"
#include "AcEntAddImpl.h"
#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcOpr.h"
#include "aced.h"
#include "acedads.h"
#include "dbapserv.h"
#include "dbblkref.h"
#include "dbdict.h"
#include "dbgroup.h"
#include "dbindex.h"
#include "dbpl.h"
#include "dbspfilt.h"
#include "dbsymtb.h"

using entadd::orWorking;

namespace {
const wchar_t kMeterLabel[] = L"正在合成块,请等候";

AcGeVector3d axisVar(const wchar_t* name, const AcGeVector3d& fallback) {
  AcGePoint3d p;
  // The fallback covers a variable that cannot be read, so the cross products in AddClipBound
  // still have two axes to work with.
  if (CAcOpr::GetVar(name, p) != RTNORM) return fallback;
  return p - AcGePoint3d::kOrigin;
}

double realVar(const wchar_t* name) {
  double d = 0;
  return CAcOpr::GetVar(name, d) == RTNORM ? d : 0.0;
}

// Twice the signed area of the polygon in plan.
double doubleArea(const AcGePoint3dArray& pts) {
  // Sums the cross products along the edges; counter-clockwise outlines come out positive. The
  // unit square gives 2. A repeated first point at the end adds 0, so open and closed lists agree.
  double a = 0;
  for (int i = 0, n = pts.length(); i < n; ++i) {
    const AcGePoint3d& p = pts[i];
    const AcGePoint3d& q = pts[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}
}  // namespace

AcDbObjectId CAcEntAdd::AddGroup(AcDbObjectIdArray& ids, AcDbDatabase* database, CString name) {
  database = orWorking(database);
  // Runs backwards so that a removal does not shift entries still to be visited. The array is the
  // caller's own, which therefore loses its null ids as well.
  for (int i = ids.length() - 1; i >= 0; --i)
    if (ids[i].isNull()) ids.removeAt(i);
  if (ids.isEmpty() || !database) return AcDbObjectId();
  auto* group = new AcDbGroup(L"", true);
  for (int i = 0; i < ids.length(); ++i) group->append(ids[i]);
  AcDbDictionary* dict = nullptr;
  if (database->getGroupDictionary(dict, AcDb::kForWrite) != Acad::eOk) {
    delete group;  // never stored: nobody else would free it
    return AcDbObjectId();
  }
  AcDbObjectId id;
  // An entry already stored under this name is replaced. Once this succeeds the database owns the
  // group, so it is closed and no longer deleted.
  Acad::ErrorStatus es = dict->setAt(name, group, id);
  dict->close();
  if (es != Acad::eOk) {
    delete group;
    return AcDbObjectId();
  }
  group->close();
  return id;
}

void CAcEntAdd::DrawPolyline(AcGePoint3dArray points, AcGeDoubleArray bulges, AcDbObjectId& id) {
  id.setNull();
  // The polyline is not flagged closed. A caller who wants a closed outline repeats the first
  // point, as ReduceGraph does.
  auto* pline = new AcDbPolyline(points.length());
  for (int i = 0; i < points.length(); ++i)
    pline->addVertexAt(i, AcGePoint2d(points[i].x, points[i].y), i < bulges.length() ? bulges[i] : 0.0);
  id = AddEntity(pline, nullptr, 1);
  if (id.isNull()) delete pline;
}

void CAcEntAdd::DrawPolyline(AcGePoint3dArray points, AcDbObjectId& id) {
  AcGeDoubleArray bulges;
  for (int i = 0; i < points.length(); ++i) bulges.append(0.0);
  DrawPolyline(points, bulges, id);
}

void CAcEntAdd::AddClipBound(AcDbObjectId blockRef, AcGePoint3dArray boundary) {
  AcDbBlockReference* ref = nullptr;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, blockRef, AcDb::kForWrite) != Acad::eOk) return;
  ref = AcDbBlockReference::cast(ent);
  if (!ref) {
    ent->close();
    return;
  }
  // The boundary arrives in drawing coordinates, but the filter keeps it in those of the block.
  // For an unscaled, unrotated reference at (10, 0), the point (12, 3) becomes (2, 3).
  const AcGeMatrix3d toBlock = ref->blockTransform().inverse();
  AcGePoint2dArray vertices;
  for (int i = 0; i < boundary.length(); ++i) {
    AcGePoint3d p = toBlock * boundary[i];
    vertices.append(AcGePoint2d(p.x, p.y));
  }
  // Stays 1 when the variable cannot be read, which selects the model space axes.
  int tile = 1;
  CAcOpr::GetVar(L"TILEMODE", tile);
  AcGeVector3d normal;
  double elevation;
  if (tile) {
    normal = axisVar(L"UCSXDIR", AcGeVector3d::kXAxis).crossProduct(axisVar(L"UCSYDIR", AcGeVector3d::kYAxis));
    elevation = realVar(L"ELEVATION");
  } else {
    normal = axisVar(L"PUCSXDIR", AcGeVector3d::kXAxis).crossProduct(axisVar(L"PUCSYDIR", AcGeVector3d::kYAxis));
    elevation = realVar(L"PELEVATION");
  }
  // Parallel axes give a zero vector, which has no direction to normalise.
  if (normal.length() > 0) normal.normalize();
  auto* filter = new AcDbSpatialFilter;
  // The infinite depths in front and behind make the clip act in plan alone.
  if (filter->setDefinition(vertices, normal, elevation, ACDB_INFINITE_XCLIP_DEPTH, -ACDB_INFINITE_XCLIP_DEPTH,
                            Adesk::kTrue) != Acad::eOk) {
    delete filter;
    ref->close();
    return;
  }
  if (AcDbIndexFilterManager::addFilter(ref, filter) != Acad::eOk)
    delete filter;
  else
    filter->close();
  ref->close();
}

AcDbObjectId CAcEntAdd::MakeNonameBlkNew(AcDbObjectIdArray ids, AcGePoint3d corner1, AcGePoint3d corner2,
                                         AcGePoint3d insertion, double xScale, double yScale, int clip,
                                         AcGePoint3dArray clipBoundary) {
  // This midpoint becomes the block's origin, so it is the spot that lands on insertion.
  const AcGePoint3d base = CAcGeo3D::GetLineMidPoint(corner1, corner2);
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  auto* record = new AcDbBlockTableRecord;
  // The host turns *U into a unique anonymous name when the record is added.
  record->setName(L"*U");
  AcDbObjectId blockId;
  Acad::ErrorStatus es = table->add(blockId, record);
  table->close();
  if (es != Acad::eOk) {
    delete record;
    return AcDbObjectId();
  }
  record->close();
  if (blockId.isNull()) return AcDbObjectId();

  acedSetStatusBarProgressMeter(kMeterLabel, 0, ids.length());
  // For the corners (0, 0) and (10, 6) the base is (5, 3), and the clones move by (-5, -3). The
  // source entities stay where they are.
  const AcGeMatrix3d toOrigin = AcGeMatrix3d::translation(AcGePoint3d::kOrigin - base);
  for (int i = 0; i < ids.length(); ++i) {
    acedSetStatusBarProgressMeterPos(i);
    AcDbObjectId cloneId;
    CAcEntOpr::CloneEntity(ids[i], blockId, cloneId);
    AcDbEntity* clone = nullptr;
    // An entity that cannot be cloned or opened is left out, and the block is made from the rest.
    if (cloneId.isNull() || acdbOpenAcDbEntity(clone, cloneId, AcDb::kForWrite) != Acad::eOk) continue;
    clone->transformBy(toOrigin);
    clone->close();
  }
  acedRestoreStatusBar();

  auto* ref = new AcDbBlockReference(insertion, blockId);
  AcDbObjectId refId = AddEntity(ref, nullptr, 1);
  if (refId.isNull()) {
    delete ref;
    return refId;
  }
  // Must come before the scale is set: clipBoundary is measured at full size, and AddClipBound
  // converts it with the transform the reference has at that moment. The stored boundary then
  // scales along with the block.
  if (clip) AddClipBound(refId, clipBoundary);
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, refId, AcDb::kForWrite) == Acad::eOk) {
    if (auto* r = AcDbBlockReference::cast(ent)) r->setScaleFactors(AcGeScale3d(xScale, yScale, xScale));
    ent->close();
  }
  return refId;
}

AcDbObjectId CAcEntAdd::ReduceGraph(AcGePoint3dArray outline, AcGePoint3d insertion, double rotation, double scale) {
  if (outline.isEmpty()) return AcDbObjectId();
  AcGePoint3d lower, upper;
  CAcGeo3D::GetPtMaxAndMin(outline, lower, upper);
  // Closes the outline for the area test and the drawn border. A triangle then has four points,
  // the least that the next test accepts.
  if (outline.first().distanceTo(outline.last()) > 1e-5) outline.append(outline.first());
  if (outline.length() < 4 || std::fabs(doubleArea(outline)) < 1e-8) return AcDbObjectId();

  AcDbObjectId pline;
  DrawPolyline(outline, pline);
  // Removes the repeated point again, as the selection polygon and the clip boundary take each
  // corner once.
  outline.removeLast();

  resbuf* list = nullptr;
  resbuf* tail = nullptr;
  for (int i = 0; i < outline.length(); ++i) {
    resbuf* rb = acutNewRb(RTPOINT);
    rb->resval.rpoint[X] = outline[i].x;
    rb->resval.rpoint[Y] = outline[i].y;
    rb->resval.rpoint[Z] = outline[i].z;
    (tail ? tail->rbnext : list) = rb;
    tail = rb;
  }
  AcDbObjectIdArray ids;
  ads_name set;
  // CP selects what lies inside the polygon or crosses it.
  if (acedSSGet(L"CP", list, nullptr, nullptr, set) == RTNORM) {
    CAcOpr::GetIdArray(set, ids);
    acedSSFree(set);
  }
  acutRelRb(list);
  // the outline crosses itself: it comes first once, not again as selected
  for (int i = ids.length() - 1; i >= 0; --i)
    if (ids[i] == pline) ids.removeAt(i);
  // Appending and then reversing puts the border first among the entities to be cloned.
  ids.append(pline);
  ids.reverse();

  const AcGePoint3d centre = CAcGeo3D::GetLineMidPoint(lower, upper);
  const AcGeVector3d shift = insertion - centre;
  // Moves the outline to where the block will sit, as AddClipBound expects. With lower (0, 0),
  // upper (10, 6) and insertion (100, 50), the shift is (95, 47). The corner (0, 0) becomes (95,
  // 47), which is (-5, -3) in the block, just where its clone lies.
  for (int i = 0; i < outline.length(); ++i) outline[i] += shift;

  AcDbObjectId refId = MakeNonameBlkNew(ids, lower, upper, insertion, 1, 1, 1, outline);
  AcDbEntity* ent = nullptr;
  AcDbBlockReference* ref = nullptr;
  if (!refId.isNull() && acdbOpenAcDbEntity(ent, refId, AcDb::kForWrite) == Acad::eOk) {
    ref = AcDbBlockReference::cast(ent);
    if (ref) {
      // The reference was inserted by its centre. This moves it by half the extents, (5, 3) in the
      // example above, which at scale 1 and rotation 0 puts the lower corner on insertion.
      ref->transformBy(AcGeMatrix3d::translation(centre - lower));
      ref->setRotation(rotation);
      ref->setScaleFactors(AcGeScale3d(scale, scale, scale));
    }
    ent->close();
  }
  // The border was drawn as a source for the clone in the block, so the copy in the drawing goes
  // away on the failing path too.
  CAcEntOpr::ClearEntity(pline);
  // ref is tested but not followed here, since its entity is already closed.
  return ref ? refId : AcDbObjectId();
}
