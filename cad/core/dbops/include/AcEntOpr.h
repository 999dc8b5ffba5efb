#pragma once
// CAcEntOpr: static operations on entities. This part finds things out and
// gathers: geometric extents, window and user selections, groups, the
// entities of the current space, line type ids, the colour an entity shows
// and the flattening of model space into simple entities in memory.
#include <afx.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "PravikExport.h"
#include "acarray.h"
#include "acge.h"
#include "dbmain.h"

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
};
