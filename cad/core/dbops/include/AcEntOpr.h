#pragma once
// CAcEntOpr: static operations on entities. This part finds things out and
// gathers: geometric extents, window and user selections, groups, the
// entities of the current space, line type ids, the colour an entity shows
// and the flattening of model space into simple entities in memory. The
// other part changes them: colour and widths, erasing, transforms and
// copies, deep clones and draw order.
#include <afx.h>
#include <afxtempl.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "PravikExport.h"
#include "acarray.h"
#include "acge.h"
#include "dbmain.h"

class AcDbCurve;
class AcDb2dPolyline;
class AcDb3dPolyline;
class AcDbPolyline;
class AcDbLine;
class AcDbArc;
class AcDbCircle;
class AcDbEllipse;
class AcDbSpline;
class AcDbRegion;

// Where a kept selection set's name goes: the host's ads_name, a pair of
// 64-bit integers, or nowhere (null).
class PRAVIK_API CAcSelSetOut {
public:
  // Also takes null (nullptr, NULL or 0) for nowhere.
  CAcSelSetOut(long long (*name)[2]) : m_long(name) {}
  // Only the host's ads_name, so that a null constant picks the form above.
  template <class T, typename std::enable_if<std::is_same<T, intptr_t (*)[2]>::value, int>::type = 0>
  CAcSelSetOut(T name) : m_ptr(name) {}
  void Put(const intptr_t name[2]) const;
  bool IsNowhere() const { return !m_long && !m_ptr; }

private:
  long long (*m_long)[2] = nullptr;
  intptr_t (*m_ptr)[2] = nullptr;
};

class PRAVIK_API CAcEntOpr {
public:
  CAcEntOpr() {}
  virtual ~CAcEntOpr();

  // ---- Extents ------------------------------------------------------------
  // 1 when found. A block reference is fitted tightly; a text whose extents
  // the host cannot give is measured in "宋体" from its position, unrotated;
  // a multiline text is the point of its location.
  static int GetGeomExtents(AcDbEntity* entity, AcDbExtents& ext);
  static int GetGeomExtents(AcDbObjectId id, AcDbExtents& ext);
  // The empty extents when none were found.
  static AcDbExtents GetGeomExtents(AcDbEntity* entity);
  static AcDbExtents GetGeomExtents(AcDbObjectId id);
  // The union of those found (null ids and non-entities skipped).
  static AcDbExtents GetGeomExtents(const AcArray<AcDbObjectId>& ids);
  static AcDbExtents GetGeomExtents(const AcArray<void*>& entities);
  // An id that is not valid: 0, min and max untouched.
  static int GetGeomExtents(AcDbObjectId id, AcGePoint3d& min, AcGePoint3d& max);
  // An entity name (isSet 0) or a selection set: the corners in x and y are
  // widened entity by entity; z comes from the first. When the first has no
  // extents the caller's corners are the start.
  static int GetGeomExtents(long long* name, int isSet, AcGePoint3d& min, AcGePoint3d& max);
  static int GetGeomExtents(intptr_t* name, int isSet, AcGePoint3d& min, AcGePoint3d& max);

  // ---- Selection (ids is appended to, never emptied) ----------------------
  // Entirely inside the window ("W"), or inside or crossing ("C") with
  // crossing not 0. typeFilter is a DXF type filter ("INSERT", "LINE,*POLYLINE").
  // With keepSet not 0 a non-empty set stays open and its name goes to setOut
  // (with no setOut nobody could free it: it is freed).
  static void GetSelIdArray(AcArray<AcDbObjectId>& ids, AcGePoint3d p1, AcGePoint3d p2, CString typeFilter,
                            int crossing, int keepSet, CAcSelSetOut setOut);
  // The user's own selection.
  static void GetSelIdArray(AcArray<AcDbObjectId>& ids, CString typeFilter);
  // 0 when the user cancels or picks nothing.
  static int GetSelId(CString prompt, AcDbObjectId& id, AcGePoint3d* pickPoint);

  // ---- Groups (db null: the working database; an empty name: every group)
  // Appends the members of each group holding the entity.
  static int GetGroup(AcArray<AcDbObjectId>& ids, AcDbObjectId entity, AcDbDatabase* db, CString groupName);
  // The last group found that holds the entity; groupId untouched when none.
  static int GetGroup(AcDbObjectId& groupId, AcDbObjectId entity, AcDbDatabase* db, CString groupName);
  // ids becomes the group's members; 0 (ids untouched) when it is no group.
  static int GetGroupIdArray(AcArray<AcDbObjectId>& ids, AcDbObjectId groupId);

  // ---- Search, lookup, colour ---------------------------------------------
  // The live entities of the current space, of exactly that class name when
  // it is not empty; their number.
  static int LoadAllEntity(AcArray<AcDbObjectId>* ids, CString className, AcDbDatabase* db);
  // db null: the working database.
  static AcDbObjectId GetLineId(AcDbDatabase* db, const wchar_t* name);
  // Own colour index (0 by block), or the layer's when by layer.
  static int GetColorIndex(AcDbEntity* entity);

  // ---- Flattening into clones the caller deletes --------------------------
  // Every live entity of model space; nothing in the drawing changes.
  static int ExplodeEntity(AcArray<void*>& out, AcDbDatabase* db);
  // Solid hatches and lightweight polylines stay whole (a polyline also
  // gives its arc segments); everything else is exploded down to what
  // explodes no further.
  static int ExplodeEntity(AcArray<void*>& out, AcDbEntity* entity);
  // ---- Colour and widths --------------------------------------------------
  // Ids that cannot be opened are skipped. With a database the colour goes
  // deep: a block reference recolours its attributes and its definition (each
  // definition once), anything that explodes is replaced by coloured pieces.
  // The ids that carry the colour afterwards.
  static AcArray<AcDbObjectId> SetColor(AcDbObjectId id, int color, AcDbDatabase* db);
  static AcArray<AcDbObjectId> SetColor(const AcArray<AcDbObjectId>& ids, int color, AcDbDatabase* db);
  // The caller holds the curve open for write. 0 when nothing could be set.
  static int SetCurveLinewidth(AcDbCurve* curve, double& width);
  // Only for a polyline in a database; 0 on the first vertex that fails.
  static int Set2dPolylineWidth(AcDb2dPolyline* pline, double width);

  // ---- Erasing ------------------------------------------------------------
  static void ClearEntity(AcDbObjectId id);
  static void ClearEntity(AcArray<AcDbObjectId> ids);
  static void CancelClearEntity(AcDbObjectId id);
  static void CancelClearEntity(AcArray<AcDbObjectId> ids);
  static int IsErasedEntity(AcDbObjectId id);
  static void RemoveErasedEntity(AcArray<AcDbObjectId>& ids);
  static void ClearNullEntity(AcArray<AcDbObjectId>& ids);
  // Only for entities in no database.
  static void DeleteEntity(AcDbEntity* entity);
  static void DeleteEntity(AcArray<void*> entities);
  static void DeleteEntity(CArray<AcDbEntity*, AcDbEntity*>& entities);

  // ---- Transforms (in place) ----------------------------------------------
  static void MoveEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d from, AcGePoint3d to);
  static void MoveEntity(AcDbObjectId id, AcGePoint3d from, AcGePoint3d to);
  static void MoveEntity(const AcArray<void*>& entities, AcGePoint3d from, AcGePoint3d to);
  static void MoveEntity(AcDbEntity* entity, AcGePoint3d from, AcGePoint3d to);
  // Counter-clockwise about the vertical through base.
  static void RotateEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d base, double angle);
  static void RotateEntity(AcDbObjectId id, AcGePoint3d base, double angle);
  static void RotateEntity(const AcArray<void*>& entities, AcGePoint3d base, double angle);
  static void RotateEntity(AcDbEntity* entity, AcGePoint3d base, double angle);
  static void ScaleEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d base, double factor);
  static void ScaleEntity(AcDbObjectId id, AcGePoint3d base, double factor);
  static void ScaleEntity(const AcArray<void*>& entities, AcGePoint3d base, double factor);
  static void ScaleEntity(AcDbEntity* entity, AcGePoint3d base, double factor);
  // Across the line p1-p2 in plan; the entities given come back.
  static AcArray<AcDbObjectId> MirrorEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d p1, AcGePoint3d p2);
  static AcDbObjectId MirrorEntity(AcDbObjectId id, AcGePoint3d p1, AcGePoint3d p2);
  static AcArray<void*> MirrorEntity(const AcArray<void*>& entities, AcGePoint3d p1, AcGePoint3d p2);
  static AcDbEntity* MirrorEntity(AcDbEntity* entity, AcGePoint3d p1, AcGePoint3d p2);

  // ---- Copies -------------------------------------------------------------
  // By id: appended to the current space, the copies' ids in order (sources
  // that cannot be opened add nothing). In memory: clones the caller owns.
  static AcArray<AcDbObjectId> CopyEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d from, AcGePoint3d to);
  static AcDbObjectId CopyEntity(AcDbObjectId id, AcGePoint3d from, AcGePoint3d to);
  static AcArray<void*> CopyEntity(const AcArray<void*>& entities, AcGePoint3d from, AcGePoint3d to);
  static AcDbEntity* CopyEntity(const AcDbEntity* entity, AcGePoint3d from, AcGePoint3d to);
  static AcArray<AcDbObjectId> GetMirrorEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d p1, AcGePoint3d p2);
  static AcDbObjectId GetMirrorEntity(AcDbObjectId id, AcGePoint3d p1, AcGePoint3d p2);
  static AcArray<void*> GetMirrorEntity(const AcArray<void*>& entities, AcGePoint3d p1, AcGePoint3d p2);
  static AcDbEntity* GetMirrorEntity(AcDbEntity* entity, AcGePoint3d p1, AcGePoint3d p2);
  // Deep clone of source into the block record owner; newId untouched when
  // nothing was cloned.
  static void CloneEntity(AcDbObjectId source, AcDbObjectId owner, AcDbObjectId& newId);

  // ---- Polyline merging (lightweight polylines only) ----------------------
  // Joins polylines whose ends meet within the tolerance (candidates in
  // another plane are not joined) and closes those whose ends then meet. The
  // ids that remain, in the order they were finished; merged ones are erased
  // when eraseMerged is not 0. One id alone comes back untouched.
  static AcArray<AcDbObjectId> MergePline(AcArray<AcDbObjectId> ids, double tolerance, int eraseMerged);
  // The same in memory: merged ones are deleted and removed from the array;
  // anything else stays in place.
  static void MergePline(AcArray<void*>& polylines, double tolerance);
  // Runs the polyline the other way round, keeping its shape. The caller
  // holds it open for write. 1.
  static int Reverse(AcDbPolyline* pline);

  // ---- Draw order (runs the host's DRAWORDER: call from within a command) -
  static void SendEntsToTop(AcDbObjectId id);
  static void SendEntsToBottom(AcDbObjectId id);
  static int SetEntDrawOrder(AcDbObjectId id, int top);

  // ---- Points of lines and polylines (appended to the caller's list) -----
  // World points; a closed polyline repeats the list's first point at the end.
  static int GetPolylinePoints(AcDbPolyline* pline, AcArray<AcGePoint3d>& points);
  // The shape-carrying vertices as the vertices hold them (the polyline's
  // own system); 0 when a vertex cannot be read.
  static int Get2dPolylinePoints(AcDb2dPolyline* pline, AcArray<AcGePoint3d>& points);
  static int Get3dPolylinePoints(AcDb3dPolyline* pline, AcArray<AcGePoint3d>& points);
  static int GetLinePoints(AcDbLine* line, AcArray<AcGePoint3d>& points);
  // Empties points first; 0 for null or a kind without vertices.
  static int GetXLinePointArray(AcDbEntity* entity, AcArray<AcGePoint3d>& points);
  // Only a lightweight polyline opens; otherwise 0 and points untouched.
  static int GetXLinePointArray(AcDbObjectId id, AcArray<AcGePoint3d>& points);
  // step below 1e-4: every vertex; else the points every step along it and
  // the end point. Empty when the id is no 2D polyline.
  static AcArray<AcGePoint3d> Get2DPlineVertexPt(AcDbObjectId id, double step);
  // Key points of an edge: a segment's ends; a full circle's centre, start
  // and end; a spline's control points. edgeType is not read.
  static void displayGeCurve2d(AcGePoint2dArray& points, const AcGeCurve2d* curve, int edgeType);

  // ---- Database curves as geometry curves the caller deletes --------------
  // Line, arc, circle, ellipse, spline, lightweight polyline; else null.
  static AcGeCurve3d* ConvertDbCurveToGeCurve(AcDbCurve* curve);
  static AcGeCurve3d* ConvertDbCurveToGeCurve(AcDbObjectId id);
  static AcGeLineSeg3d* LineDb2GE(AcDbLine* line);
  static AcGeCircArc3d* ArcDb2Ge(AcDbArc* arc);
  static AcGeCircArc3d* CircleDb2Ge(AcDbCircle* circle);
  static AcGeEllipArc3d* EllipseDb2Ge(AcDbEllipse* ellipse);
  static AcGeNurbCurve3d* SplineDb2Ge(AcDbSpline* spline);
  // One segment alone, several as a composite; null when a segment is
  // degenerate (coincident vertices) or there is none.
  static AcGeCurve3d* ConvertPolylineToGeCurve3d(AcDbPolyline* pline);

  // ---- Containment and distance -------------------------------------------
  // 1 when inside or on the boundary (every point, for the list).
  static int PtInBrep(AcDbRegion* region, AcGePoint3d point);
  static int PtInBrep(AcDbRegion* region, AcArray<AcGePoint3d>& points);
  // Through the regions the curve bounds; an open curve bounds none: 0.
  static int PtInCurve(AcDbObjectId curve, AcGePoint3d point);
  // Every vertex of the lightweight polyline inner inside outer.
  static int CurveInCurve(AcDbObjectId outer, AcDbObjectId inner);
  // To the nearest point of the curve; -1 when there is none.
  static double GetDistanceTo(AcDbObjectId id, AcGePoint3d point);
  static double GetDistanceTo(AcDbCurve* curve, AcGePoint3d point);
};
