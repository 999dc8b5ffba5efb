// CAcEntOpr: extents, selections, groups, search of the current space,
// colours and flattening.
#include <algorithm>
#include <cstring>
#include <vector>

#include "AcEntOpr.h"
#include "AcGeo3D.h"
#include "AcOpr.h"
#include "aced.h"
#include "acedads.h"
#include "acgi.h"
#include "dbdict.h"
#include "dbents.h"
#include "dbgroup.h"
#include "dbsymtb.h"

// Answers questions about drawing entities and takes composite ones apart. The extents overloads
// end in the one taking an entity pointer; those given ids open the entity for reading and close
// it again. Selections pass from a type filter through the host's selection set to a list of ids,
// and both group lookups share one walk over the group dictionary. Flattening recurses through
// exploded pieces and hands out clones, which the caller must delete. No state is kept between
// calls, and database objects are closed before the methods return.
CAcEntOpr::~CAcEntOpr() {}

// An ads_name is an array of two values and cannot be assigned whole, so both halves are copied
// one by one. Either destination may be null and is then passed over.
void CAcSelSetOut::Put(const intptr_t name[2]) const {
  if (m_long) {
    (*m_long)[0] = name[0];
    (*m_long)[1] = name[1];
  }
  if (m_ptr) {
    (*m_ptr)[0] = name[0];
    (*m_ptr)[1] = name[1];
  }
}

// ---- Extents ----------------------------------------------------------------

int CAcEntOpr::GetGeomExtents(AcDbEntity* entity, AcDbExtents& ext) {
  if (!entity) return 0;
  Acad::ErrorStatus es = Acad::eNotApplicable;
  // A block reference is asked for its best-fit box first. When that fails, and for other
  // entities, whose es is still eNotApplicable, the ordinary measurement below is tried.
  if (auto* ref = AcDbBlockReference::cast(entity)) es = ref->geomExtentsBestFit(ext);
  if (es != Acad::eOk) es = entity->getGeomExtents(ext);
  if (es == Acad::eOk) return 1;
  if (auto* text = AcDbText::cast(entity)) {
    // the host cannot measure it (its font is missing): measure it in "宋体"
    AcGiTextStyle style(L"宋体", L"", text->height(), text->widthFactor(), 0, 0, Adesk::kFalse, Adesk::kFalse,
                        Adesk::kFalse, Adesk::kFalse, Adesk::kFalse);
    style.setFont(L"宋体", false, false, 0, 0);  // a TrueType face: no SHX file is looked for
    AcGePoint2d size = style.extents(text->textStringConst(), Adesk::kFalse, -1, Adesk::kFalse);
    AcGePoint3d at = text->position();
    // The box runs right and up from the text position: text at (10, 5) measuring 8 by 2 gives the
    // corners (10, 5) and (18, 7).
    ext = AcDbExtents(at, AcGePoint3d(at.x + size.x, at.y + size.y, 0));
    return 1;
  }
  if (auto* mtext = AcDbMText::cast(entity)) {
    // Multiline text that cannot be measured counts as a single point, so it still takes part in a
    // combined box by its location.
    ext = AcDbExtents(mtext->location(), mtext->location());
    return 1;
  }
  return 0;
}

int CAcEntOpr::GetGeomExtents(AcDbObjectId id, AcDbExtents& ext) {
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) return 0;
  int found = GetGeomExtents(entity, ext);
  entity->close();
  return found;
}

AcDbExtents CAcEntOpr::GetGeomExtents(AcDbEntity* entity) {
  AcDbExtents ext;
  // A failed measurement may have written into ext, so a newly built, empty extents object is
  // returned instead.
  if (!GetGeomExtents(entity, ext)) return AcDbExtents();
  return ext;
}

AcDbExtents CAcEntOpr::GetGeomExtents(AcDbObjectId id) {
  AcDbExtents ext;
  if (!GetGeomExtents(id, ext)) return AcDbExtents();
  return ext;
}

AcDbExtents CAcEntOpr::GetGeomExtents(const AcArray<AcDbObjectId>& ids) {
  AcDbExtents all;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbExtents ext;
    // Entities that cannot be opened or measured are passed over. If none can be measured, or the
    // list is empty, the result is the default extents.
    if (GetGeomExtents(ids[i], ext)) all.addExt(ext);
  }
  return all;
}

AcDbExtents CAcEntOpr::GetGeomExtents(const AcArray<void*>& entities) {
  AcDbExtents all;
  for (int i = 0; i < entities.length(); ++i) {
    AcDbEntity* entity = AcDbEntity::cast(static_cast<AcRxObject*>(entities[i]));
    AcDbExtents ext;
    if (entity && GetGeomExtents(entity, ext)) all.addExt(ext);
  }
  return all;
}

int CAcEntOpr::GetGeomExtents(AcDbObjectId id, AcGePoint3d& min, AcGePoint3d& max) {
  // An invalid id leaves min and max untouched, while a valid one that cannot be measured sets
  // them to the corners of default extents. Both return 0, so callers must test the result before
  // using the points.
  if (!id.isValid()) return 0;
  AcDbExtents ext;
  int found = GetGeomExtents(id, ext);
  if (!found) ext = AcDbExtents();
  min = ext.minPoint();
  max = ext.maxPoint();
  return found;
}

int CAcEntOpr::GetGeomExtents(intptr_t* name, int isSet, AcGePoint3d& min, AcGePoint3d& max) {
  if (!name) return 0;
  AcDbObjectIdArray ids;
  if (!isSet) {
    AcDbObjectId id;
    if (acdbGetObjectId(id, name) != Acad::eOk) return 0;
    return GetGeomExtents(id, min, max);
  }
  if (!CAcOpr::GetIdArray(name, ids)) return 0;
  for (int i = 0; i < ids.length(); ++i) {
    AcGePoint3d lo, hi;
    if (!GetGeomExtents(ids[i], lo, hi)) continue;
    if (i == 0) {
      min = lo;
      max = hi;
      continue;
    }
    if (lo.x < min.x) min.x = lo.x;
    if (lo.y < min.y) min.y = lo.y;
    if (hi.x > max.x) max.x = hi.x;
    if (hi.y > max.y) max.y = hi.y;
  }
  return 1;
}

int CAcEntOpr::GetGeomExtents(long long* name, int isSet, AcGePoint3d& min, AcGePoint3d& max) {
  if (!name) return 0;
  // long long and intptr_t are distinct types here, or the two overloads would clash, so the name
  // is converted value by value into a local copy.
  ads_name host = {(intptr_t)name[0], (intptr_t)name[1]};
  return GetGeomExtents(host, isSet, min, max);
}

// ---- Selection --------------------------------------------------------------

namespace {
// The ids of the set's entities that open, appended in order.
void collect(const ads_name set, AcArray<AcDbObjectId>& ids) {
  Adesk::Int32 n = 0;
  acedSSLength(set, &n);
  for (Adesk::Int32 i = 0; i < n; ++i) {
    ads_name ent;
    if (acedSSName(set, i, ent) != RTNORM) {
      acutPrintf(L"\nads_ssname wrong");
      continue;
    }
    AcDbObjectId id;
    if (acdbGetObjectId(id, ent) != Acad::eOk) {
      acutPrintf(L"\nacdbGetObjectId wrong");
      continue;
    }
    // The entity is opened just to prove that it can be: a set of five with one that does not open
    // yields four ids.
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) {
      acutPrintf(L"\nacdbOpenAcDbEntity wrong");
      continue;
    }
    ids.append(id);
    entity->close();
  }
}

// A filter on the entity type; false when one is asked for and cannot be built.
bool typeFilterList(const CString& type, resbuf*& filter) {
  filter = nullptr;
  if (type.IsEmpty()) return true;
  // The list ends with the 0 argument. The cast is needed because a variadic function does not
  // convert a CString to a string pointer. The caller releases the list.
  filter = acutBuildList(RTDXF0, (LPCWSTR)type, 0);
  return filter != nullptr;
}
}  // namespace

// Ids are appended to what the array already holds. If the filter cannot be built or the selection
// fails, the array and setOut stay as they were.
void CAcEntOpr::GetSelIdArray(AcArray<AcDbObjectId>& ids, AcGePoint3d p1, AcGePoint3d p2, CString typeFilter,
                              int crossing, int keepSet, CAcSelSetOut setOut) {
  resbuf* filter = nullptr;
  if (!typeFilterList(typeFilter, filter)) return;
  ads_point a, b;
  CAcGeo3D::ptAcge2Ads(a, p1);
  CAcGeo3D::ptAcge2Ads(b, p2);
  ads_name set;
  int rc = acedSSGet(crossing ? L"C" : L"W", a, b, filter, set);
  // Released before the result is tested, so that the early return does not leak the filter.
  if (filter) acutRelRb(filter);
  if (rc != RTNORM) return;
  collect(set, ids);
  // The length is asked of the set itself: ids may hold entries from before the call, and collect
  // may have skipped members.
  Adesk::Int32 n = 0;
  acedSSLength(set, &n);
  if (!keepSet || n == 0 || setOut.IsNowhere()) {
    acedSSFree(set);
    return;
  }
  // From here the set belongs to the receiver, who must free it with acedSSFree; the host has a
  // limited number of open sets.
  setOut.Put(set);
}

void CAcEntOpr::GetSelIdArray(AcArray<AcDbObjectId>& ids, CString typeFilter) {
  resbuf* filter = nullptr;
  if (!typeFilterList(typeFilter, filter)) return;
  ads_name set;
  // With neither mode nor points the host asks the user to select, and the filter still applies.
  int rc = acedSSGet(nullptr, nullptr, nullptr, filter, set);
  if (filter) acutRelRb(filter);
  if (rc != RTNORM) return;
  collect(set, ids);
  acedSSFree(set);
}

int CAcEntOpr::GetSelId(CString prompt, AcDbObjectId& id, AcGePoint3d* pickPoint) {
  ads_name ent;
  ads_point at;
  AcDbObjectId picked;
  do {
    // Any result but RTNORM, such as a cancel or a pick on empty space, ends the loop. id and
    // pickPoint are written only after a pick that resolves to a database id.
    if (acedEntSel(prompt, ent, at) != RTNORM) return 0;
  } while (acdbGetObjectId(picked, ent) != Acad::eOk);
  id = picked;
  if (pickPoint) *pickPoint = CAcGeo3D::ptAds2Acge3d(at);
  return 1;
}

// ---- Groups -----------------------------------------------------------------

namespace {
// Calls take(groupId, members) for each group (the named one, or every one)
// whose members hold the entity; false when the dictionary does not open.
template <class Take>
bool eachGroupHolding(AcDbObjectId entity, AcDbDatabase* db, const CString& name, Take take) {
  if (!db) db = acdbHostApplicationServices()->workingDatabase();
  AcDbDictionary* dict = nullptr;
  if (!db || db->getGroupDictionary(dict, AcDb::kForRead) != Acad::eOk) return false;
  auto visit = [&](AcDbObjectId groupId) {
    AcDbGroup* group = nullptr;
    if (acdbOpenObject(group, groupId, AcDb::kForRead) != Acad::eOk) return;
    AcDbObjectIdArray members;
    group->allEntityIds(members);
    // Closed before take is called, so the callback can open the group or its members in any mode.
    group->close();
    if (members.contains(entity)) take(groupId, members);
  };
  if (!name.IsEmpty()) {
    AcDbObjectId groupId;
    bool has = dict->getAt(name, groupId) == Acad::eOk;
    dict->close();
    if (has) visit(groupId);
    return true;
  }
  // The ids are gathered first so that the iterator and the dictionary are released before any
  // group is visited.
  std::vector<AcDbObjectId> groups;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done(); it->next()) groups.push_back(it->objectId());
  delete it;
  dict->close();
  for (AcDbObjectId g : groups) visit(g);
  return true;
}
}  // namespace

int CAcEntOpr::GetGroup(AcArray<AcDbObjectId>& ids, AcDbObjectId entity, AcDbDatabase* db, CString groupName) {
  int found = 0;
  eachGroupHolding(entity, db, groupName, [&](AcDbObjectId, const AcDbObjectIdArray& members) {
    // Members of several groups follow one another without removing repeats: entity b in groups
    // (a, b) and (b, c) gives a, b, b, c.
    ids.append(members);
    found = 1;
  });
  return found;
}

int CAcEntOpr::GetGroup(AcDbObjectId& groupId, AcDbObjectId entity, AcDbDatabase* db, CString groupName) {
  int found = 0;
  eachGroupHolding(entity, db, groupName, [&](AcDbObjectId group, const AcDbObjectIdArray&) {
    groupId = group;  // the last one found is kept
    found = 1;
  });
  return found;
}

int CAcEntOpr::GetGroupIdArray(AcArray<AcDbObjectId>& ids, AcDbObjectId groupId) {
  AcDbGroup* group = nullptr;
  if (acdbOpenObject(group, groupId, AcDb::kForRead) != Acad::eOk) return 0;
  // Emptied only once the group is open, so a failure keeps the old contents. Unlike GetGroup,
  // this replaces the list rather than adding to it.
  ids.setLogicalLength(0);
  group->allEntityIds(ids);
  group->close();
  return 1;
}

// ---- Search, lookup, colour -------------------------------------------------

int CAcEntOpr::LoadAllEntity(AcArray<AcDbObjectId>* ids, CString className, AcDbDatabase* db) {
  if (ids) ids->setLogicalLength(0);
  if (!db) db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbBlockTableRecord* space = nullptr;
  Acad::ErrorStatus es = table->getAt(CAcOpr::GetCurSpace(db), space, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk) return 0;
  int count = 0;
  AcDbBlockTableRecordIterator* it = nullptr;
  space->newIterator(it, true, true);
  for (; it && !it->done(); it->step(true, true)) {
    AcDbEntity* entity = nullptr;
    if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
    // The comparison is with the exact runtime class, so objects of derived classes do not match.
    // An empty name matches every entity, and a null ids only counts.
    if (className.IsEmpty() || className == entity->isA()->name()) {
      if (ids) ids->append(entity->objectId());
      ++count;
    }
    entity->close();
  }
  delete it;
  space->close();
  return count;
}

AcDbObjectId CAcEntOpr::GetLineId(AcDbDatabase* db, const wchar_t* name) {
  if (!db) db = acdbHostApplicationServices()->workingDatabase();
  AcDbObjectId id;
  AcDbLinetypeTable* table = nullptr;
  if (!db || !name || db->getLinetypeTable(table, AcDb::kForRead) != Acad::eOk) return id;
  // Whatever a failed lookup left in id is cleared, so callers can rely on a null id meaning not
  // found.
  if (table->getAt(name, id) != Acad::eOk) id.setNull();
  table->close();
  return id;
}

int CAcEntOpr::GetColorIndex(AcDbEntity* entity) {
  if (!entity) return 0;
  int index = entity->colorIndex();
  // 256 means ByLayer, so the layer's colour is used. 0 is ambiguous to callers: it is ByBlock,
  // but also the answer for a null entity or a layer that does not open.
  if (index != 256) return index;
  AcDbLayerTableRecord* layer = nullptr;
  if (acdbOpenObject(layer, entity->layerId(), AcDb::kForRead) != Acad::eOk) return 0;
  index = layer->color().colorIndex();
  layer->close();
  return index;
}

// ---- Flattening -------------------------------------------------------------

namespace {
void appendClone(AcArray<void*>& out, const AcDbEntity* entity) {
  if (AcRxObject* copy = entity->clone()) out.append(copy);
}

// Block references inside the references being flattened name their blocks
// here: a block that inserts itself, directly or through others, adds
// nothing the second time, so a cycle ends instead of exploding for ever.
using BlockPath = std::vector<AcDbObjectId>;

// Appends clones of the parts that explode no further. entity is only read, and path lists the
// blocks being taken apart, outermost first.
void flatten(AcArray<void*>& out, const AcDbEntity* entity, BlockPath& path) {
  if (entity->isErased()) return;
  if (auto* hatch = AcDbHatch::cast(entity)) {
    // A solid fill is kept as one hatch; other patterns go on to be exploded.
    if (std::wcscmp(hatch->patternName(), L"SOLID") == 0) {
      appendClone(out, entity);
      return;
    }
  }
  AcDbObjectId block;
  if (auto* ref = AcDbBlockReference::cast(entity)) {
    block = ref->blockTableRecord();
    if (std::find(path.begin(), path.end(), block) != path.end()) return;
  }
  bool lightweight = AcDbPolyline::cast(entity) != nullptr;
  // Cloned before exploding: two straight segments and one arc give the whole polyline plus the
  // arc.
  if (lightweight) appendClone(out, entity);
  AcDbVoidPtrArray pieces;
  if (entity->explode(pieces) != Acad::eOk) {
    // A failed explode may still have produced pieces, which nobody else owns. The entity then
    // stands for itself, unless its clone was already added as a polyline.
    for (int i = 0; i < pieces.length(); ++i) delete static_cast<AcRxObject*>(pieces[i]);
    if (!lightweight) appendClone(out, entity);
    return;
  }
  if (!block.isNull()) path.push_back(block);
  for (int i = 0; i < pieces.length(); ++i) {
    auto* piece = AcDbEntity::cast(static_cast<AcRxObject*>(pieces[i]));
    // a polyline stands whole already: only its arcs are added
    if (piece && !(lightweight && AcDbLine::cast(piece))) flatten(out, piece, path);
    // flatten has stored its own clones, so the piece is freed whether it was used or not.
    delete static_cast<AcRxObject*>(pieces[i]);
  }
  // Removed again so that a sibling reference to the same block is still flattened; only nesting
  // counts as a repeat.
  if (!block.isNull()) path.pop_back();
}
}  // namespace

int CAcEntOpr::ExplodeEntity(AcArray<void*>& out, AcDbEntity* entity) {
  BlockPath path;
  if (entity) flatten(out, entity, path);
  return 1;
}

int CAcEntOpr::ExplodeEntity(AcArray<void*>& out, AcDbDatabase* db) {
  // A null database is refused here, with no fallback to the working database as in LoadAllEntity.
  if (!db) return 0;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) {
    acutPrintf(L"\nBlockTable wrong!");
    return 0;
  }
  AcDbBlockTableRecord* model = nullptr;
  Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk) return 0;
  AcDbBlockTableRecordIterator* it = nullptr;
  model->newIterator(it, true, true);
  for (; it && !it->done(); it->step(true, true)) {
    AcDbEntity* entity = nullptr;
    if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
    BlockPath path;
    flatten(out, entity, path);
    entity->close();
  }
  delete it;
  model->close();
  return 1;
}
