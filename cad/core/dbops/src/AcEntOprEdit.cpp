// CAcEntOpr: colour and widths, erasing, transforms, copies, deep clones and
// draw order.
#include <set>

#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcOpr.h"
#include "AcVertexRule.h"
#include "aced.h"
#include "acedads.h"
#include "dbents.h"
#include "dbsymtb.h"

namespace {
// Changes existing entities and makes changed copies of them: colour and width, erasing and
// restoring, moving, rotating, scaling, mirroring, cloning and draw order. The geometric
// operations build one matrix and pass it to shared helpers, which come in two kinds: those for
// ids open and close each database object themselves, and those for pointers work on entities the
// caller already holds. Recolouring can go deep, into block definitions and exploded pieces, so
// the ids it returns may differ from those it was given.
AcDbDatabase* workingDb() { return acdbHostApplicationServices()->workingDatabase(); }

AcArray<AcDbObjectId> one(AcDbObjectId id) {
  AcArray<AcDbObjectId> a;
  a.append(id);
  return a;
}

// Pieces that replace an exploded entity go where it was: into its own block
// record, so a definition keeps its contents. Refused pieces are deleted.
AcArray<AcDbObjectId> appendPieces(AcDbVoidPtrArray& pieces, AcDbObjectId owner) {
  AcArray<AcDbObjectId> ids;
  AcDbBlockTableRecord* btr = nullptr;
  // When the owner cannot be opened the loop still runs, because the pieces exist only in memory
  // and each has to be deleted.
  bool open = acdbOpenObject(btr, owner, AcDb::kForWrite) == Acad::eOk;
  for (int i = 0; i < pieces.length(); ++i) {
    auto* piece = static_cast<AcDbEntity*>(pieces[i]);
    if (!piece) continue;
    AcDbObjectId id;
    if (open && btr->appendAcDbEntity(id, piece) == Acad::eOk) {
      // Appending hands the piece to the database but leaves it open, so it is closed rather than
      // deleted. A piece that was refused still belongs to this function.
      piece->close();
      ids.append(id);
    } else {
      delete piece;
    }
  }
  if (open) btr->close();
  return ids;
}

// visited holds the block definitions already recoloured, so a damaged
// drawing whose block inserts itself is walked once.
AcArray<AcDbObjectId> setColorDeep(AcDbObjectId id, int color, AcDbDatabase* db, std::set<AcDbObjectId>& visited) {
  AcDbEntity* entity = nullptr;
  // An entity that cannot be opened adds nothing to the result, so the returned list can be
  // shorter than the input.
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk) return {};
  entity->setColorIndex(static_cast<Adesk::UInt16>(color), true);
  // The database pointer acts as a switch: null means recolour the entity itself and stop,
  // anything else means go into blocks and explode what can be exploded.
  if (!db) {
    entity->close();
    return one(id);
  }
  if (auto* ref = AcDbBlockReference::cast(entity)) {
    if (AcDbObjectIterator* it = ref->attributeIterator()) {
      // Attributes belong to the reference and not to the block definition, so the walk over the
      // definition further down would miss them.
      for (it->start(); !it->done(); it->step()) setColorDeep(it->objectId(), color, db, visited);
      delete it;
    }
    AcDbObjectId blockId = ref->blockTableRecord();
    if (visited.insert(blockId).second) {
      // The ids are gathered first and the block record is closed before any recursion.
      // Recolouring may explode an entity in this block, and its pieces then need the same record
      // open for write.
      std::vector<AcDbObjectId> inner;
      AcDbBlockTableRecord* btr = nullptr;
      if (acdbOpenObject(btr, blockId, AcDb::kForRead) == Acad::eOk) {
        AcDbBlockTableRecordIterator* bit = nullptr;
        if (btr->newIterator(bit, true, true) == Acad::eOk) {
          for (; !bit->done(); bit->step()) {
            AcDbObjectId e;
            if (bit->getEntityId(e) == Acad::eOk) inner.push_back(e);
          }
          delete bit;
        }
        btr->close();
      }
      for (const AcDbObjectId& e : inner) setColorDeep(e, color, db, visited);
    }
    entity->close();
    // A reference keeps its own id. Ids of pieces created inside the definition are not reported
    // to the caller.
    return one(id);
  }
  AcDbVoidPtrArray pieces;
  // This is where the recursion ends: an entity that cannot be broken up further keeps its id and
  // the colour set above.
  if (entity->explode(pieces) != Acad::eOk || pieces.isEmpty()) {
    for (int i = 0; i < pieces.length(); ++i) delete static_cast<AcDbEntity*>(pieces[i]);
    entity->close();
    return one(id);
  }
  // The owner is read while the entity is still open, because the pieces need it after the close.
  AcDbObjectId owner = entity->ownerId();
  entity->erase(true);
  entity->close();
  AcArray<AcDbObjectId> pieceIds = appendPieces(pieces, owner);
  AcArray<AcDbObjectId> result;
  // Each piece is recoloured in turn and may be exploded again, so the result lists the final
  // pieces instead of the erased original.
  for (int i = 0; i < pieceIds.length(); ++i) result.append(setColorDeep(pieceIds[i], color, db, visited));
  return result;
}

// Only the difference of the two points matters: from (1,1) to (4,5) shifts everything by (3,4).
AcGeMatrix3d translation(AcGePoint3d from, AcGePoint3d to) { return AcGeMatrix3d::translation(to - from); }
AcGeMatrix3d rotation(AcGePoint3d base, double angle) {
  AcGeMatrix3d m;
  // The angle is in radians, counterclockwise about the world Z axis through base. With base at
  // the origin, a quarter turn takes (1,0) to (0,1).
  m.setToRotation(angle, AcGeVector3d(0, 0, 1), base);
  return m;
}
AcGeMatrix3d scaling(AcGePoint3d base, double factor) {
  AcGeMatrix3d m;
  // Distances from base are multiplied by the factor and base stays fixed. With base (1,1) and
  // factor 2, the point (3,1) moves to (5,1).
  m.setToScaling(factor, base);
  return m;
}
// The vertical plane through p1-p2 (built through a point below p2).
AcGeMatrix3d mirroring(AcGePoint3d p1, AcGePoint3d p2) {
  AcGeMatrix3d m;
  // p1 and p2 must differ in x or y. Otherwise all three points lie on one vertical line and
  // define no plane.
  m.setToMirroring(AcGePlane(p1, AcGePoint3d(p2.x, p2.y, -100.0), p2));
  return m;
}

void transformId(AcDbObjectId id, const AcGeMatrix3d& m) {
  AcDbEntity* e = nullptr;
  // Ids that cannot be opened for write are passed over silently, so one such entity does not stop
  // the rest of a list.
  if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite) != Acad::eOk) return;
  e->transformBy(m);
  e->close();
}
void transformIds(const AcArray<AcDbObjectId>& ids, const AcGeMatrix3d& m) {
  for (int i = 0; i < ids.length(); ++i) transformId(ids[i], m);
}
// These entities are not opened here. One that lives in a database must already be open for write
// when it arrives.
void transformAll(const AcArray<void*>& entities, const AcGeMatrix3d& m) {
  for (int i = 0; i < entities.length(); ++i)
    if (entities[i]) static_cast<AcDbEntity*>(entities[i])->transformBy(m);
}

AcDbEntity* transformedClone(const AcDbEntity* e, const AcGeMatrix3d& m) {
  if (!e) return nullptr;
  // The clone belongs to no database, so the caller must either append it or delete it. The source
  // is left unchanged.
  auto* copy = AcDbEntity::cast(e->clone());
  if (copy) copy->transformBy(m);
  return copy;
}
AcArray<void*> transformedClones(const AcArray<void*>& entities, const AcGeMatrix3d& m) {
  AcArray<void*> out;
  for (int i = 0; i < entities.length(); ++i)
    if (AcDbEntity* copy = transformedClone(static_cast<AcDbEntity*>(entities[i]), m)) out.append(copy);
  // Null entries and failed clones are left out, so positions in the result need not match
  // positions in the input.
  return out;
}

// sameDb: into the source's own database instead of the working one.
AcDbObjectId copyId(AcDbObjectId id, const AcGeMatrix3d& m, bool sameDb) {
  AcDbEntity* source = nullptr;
  if (acdbOpenAcDbEntity(source, id, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbEntity* copy = transformedClone(source, m);
  // Taken before the source is closed, since the pointer must not be used after that.
  AcDbDatabase* db = sameDb ? source->database() : nullptr;
  source->close();
  if (!copy) return AcDbObjectId();
  AcDbObjectId newId = CAcEntAdd::AddEntity(copy, db, 0);
  if (newId.isNull()) {
    // A null id means that no database took the copy, so it is freed here; after a successful add
    // it only has to be closed.
    delete copy;
    return newId;
  }
  copy->close();
  return newId;
}
AcArray<AcDbObjectId> copyIds(const AcArray<AcDbObjectId>& ids, const AcGeMatrix3d& m, bool sameDb) {
  AcArray<AcDbObjectId> out;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbObjectId id = copyId(ids[i], m, sameDb);
    // Failed copies are dropped, so the result can be shorter than the input and cannot be paired
    // with it by index.
    if (!id.isNull()) out.append(id);
  }
  return out;
}

void drawOrderCommand(AcDbObjectId id, const wchar_t* option) {
  ads_name name;
  if (acdbGetAdsName(name, id) != Acad::eOk) return;
  // The dot asks for the built-in command even if it has been redefined, and the underscore makes
  // the name independent of the program's language.
  resbuf* rb = acutBuildList(RTSTR, L"._draworder", RTENAME, name, RTSTR, L"", RTSTR, option, 0);
  acedCmd(rb);
  // The list built above belongs to this function and has to be released once the command has run.
  acutRelRb(rb);
}
}  // namespace

// ---- Colour and widths --------------------------------------------------------

AcArray<AcDbObjectId> CAcEntOpr::SetColor(AcDbObjectId id, int color, AcDbDatabase* db) {
  std::set<AcDbObjectId> visited;
  return setColorDeep(id, color, db, visited);
}

AcArray<AcDbObjectId> CAcEntOpr::SetColor(const AcArray<AcDbObjectId>& ids, int color, AcDbDatabase* db) {
  AcArray<AcDbObjectId> out;
  // Each id starts with a fresh record of visited blocks, and its resulting ids are joined on, so
  // one input id can contribute several.
  for (int i = 0; i < ids.length(); ++i) out.append(SetColor(ids[i], color, db));
  return out;
}

int CAcEntOpr::SetCurveLinewidth(AcDbCurve* curve, double& width) {
  if (!curve) return 0;
  // What the width means depends on the class: polylines get a geometric width in drawing units,
  // while other curves get the nearest thing they have, a line weight.
  if (auto* pl = AcDbPolyline::cast(curve)) return pl->setConstantWidth(width) == Acad::eOk ? 1 : 0;
  if (auto* p2 = AcDb2dPolyline::cast(curve)) {
    p2->setDefaultStartWidth(width);
    p2->setDefaultEndWidth(width);
    // The defaults alone do not alter widths stored on existing vertices, so these are set one by
    // one as well.
    Set2dPolylineWidth(p2, width);
    return 1;
  }
  curve->setLineWeight(CAcOpr::DoubleToLnWeight(width), true);
  return 1;
}

int CAcEntOpr::Set2dPolylineWidth(AcDb2dPolyline* pline, double width) {
  if (!pline) return 0;
  AcDbObjectIterator* it = pline->vertexIterator();
  if (!it) return 0;
  AcDb2dPolyline::Poly2dType type = pline->polyType();
  int result = 1;
  for (it->start(); !it->done(); it->step()) {
    if (it->entity()) {  // a polyline in no database: its vertices cannot be opened
      result = 0;
      break;
    }
    AcDb2dVertex* v = nullptr;
    if (acdbOpenObject(v, it->objectId(), AcDb::kForWrite) != Acad::eOk) {
      // Vertices handled before the failure keep their new width; nothing is rolled back.
      result = 0;
      break;
    }
    if (IsSignificantVertex(type, v)) {
      v->setStartWidth(width);
      v->setEndWidth(width);
    }
    v->close();
  }
  delete it;
  return result;
}

// ---- Erasing ------------------------------------------------------------------

void CAcEntOpr::ClearEntity(AcDbObjectId id) {
  AcDbObject* o = nullptr;
  if (acdbOpenAcDbObject(o, id, AcDb::kForWrite) != Acad::eOk) return;
  // Erasing only marks the object. It stays in the database, which is what lets CancelClearEntity
  // bring it back.
  o->erase(true);
  o->close();
}

void CAcEntOpr::ClearEntity(AcArray<AcDbObjectId> ids) {
  for (int i = 0; i < ids.length(); ++i) ClearEntity(ids[i]);
}

void CAcEntOpr::CancelClearEntity(AcDbObjectId id) {
  AcDbEntity* e = nullptr;
  // The last argument allows erased objects to be opened; without it the very entities this is
  // meant for would be refused.
  if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite, true) != Acad::eOk) return;
  e->erase(false);
  e->close();
}

void CAcEntOpr::CancelClearEntity(AcArray<AcDbObjectId> ids) {
  for (int i = 0; i < ids.length(); ++i) CancelClearEntity(ids[i]);
}

int CAcEntOpr::IsErasedEntity(AcDbObjectId id) {
  AcDbObject* o = nullptr;
  // Erased objects must be openable here as well. An id that cannot be opened at all, such as a
  // null one, reports 0 and so is kept by RemoveErasedEntity.
  if (acdbOpenAcDbObject(o, id, AcDb::kForRead, true) != Acad::eOk) return 0;
  int erased = o->isErased() ? 1 : 0;
  o->close();
  return erased;
}

void CAcEntOpr::RemoveErasedEntity(AcArray<AcDbObjectId>& ids) {
  // Runs from the end because removing an entry shifts the later ones down. Going forward, two
  // erased neighbours at 1 and 2 would leave the second at 1 while the index moved on to 2.
  for (int i = ids.length() - 1; i >= 0; --i)
    if (IsErasedEntity(ids[i])) ids.removeAt(i);
}

void CAcEntOpr::ClearNullEntity(AcArray<AcDbObjectId>& ids) {
  for (int i = ids.length() - 1; i >= 0; --i)
    if (ids[i].isNull()) ids.removeAt(i);
}

// Frees the memory, unlike ClearEntity, so it is meant for entities that belong to no database.
void CAcEntOpr::DeleteEntity(AcDbEntity* entity) { delete entity; }

void CAcEntOpr::DeleteEntity(AcArray<void*> entities) {
  // The array is passed by value, so the caller's own list still holds the old pointers and must
  // not be used to reach the entities again.
  for (int i = 0; i < entities.length(); ++i) delete static_cast<AcDbEntity*>(entities[i]);
}

void CAcEntOpr::DeleteEntity(CArray<AcDbEntity*, AcDbEntity*>& entities) {
  for (INT_PTR i = 0; i < entities.GetSize(); ++i) delete entities[i];
  // Taken by reference, so the caller's list is emptied and keeps no pointers to freed entities.
  entities.SetSize(0);
}

// ---- Transforms -----------------------------------------------------------------

void CAcEntOpr::MoveEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d from, AcGePoint3d to) {
  transformIds(ids, translation(from, to));
}
void CAcEntOpr::MoveEntity(AcDbObjectId id, AcGePoint3d from, AcGePoint3d to) { transformId(id, translation(from, to)); }
void CAcEntOpr::MoveEntity(const AcArray<void*>& entities, AcGePoint3d from, AcGePoint3d to) {
  transformAll(entities, translation(from, to));
}
void CAcEntOpr::MoveEntity(AcDbEntity* entity, AcGePoint3d from, AcGePoint3d to) {
  if (entity) entity->transformBy(translation(from, to));
}

void CAcEntOpr::RotateEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d base, double angle) {
  transformIds(ids, rotation(base, angle));
}
void CAcEntOpr::RotateEntity(AcDbObjectId id, AcGePoint3d base, double angle) { transformId(id, rotation(base, angle)); }
void CAcEntOpr::RotateEntity(const AcArray<void*>& entities, AcGePoint3d base, double angle) {
  transformAll(entities, rotation(base, angle));
}
void CAcEntOpr::RotateEntity(AcDbEntity* entity, AcGePoint3d base, double angle) {
  if (entity) entity->transformBy(rotation(base, angle));
}

void CAcEntOpr::ScaleEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d base, double factor) {
  transformIds(ids, scaling(base, factor));
}
void CAcEntOpr::ScaleEntity(AcDbObjectId id, AcGePoint3d base, double factor) { transformId(id, scaling(base, factor)); }
void CAcEntOpr::ScaleEntity(const AcArray<void*>& entities, AcGePoint3d base, double factor) {
  transformAll(entities, scaling(base, factor));
}
void CAcEntOpr::ScaleEntity(AcDbEntity* entity, AcGePoint3d base, double factor) {
  if (entity) entity->transformBy(scaling(base, factor));
}

AcArray<AcDbObjectId> CAcEntOpr::MirrorEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d p1, AcGePoint3d p2) {
  transformIds(ids, mirroring(p1, p2));
  // The entities are mirrored in place, so the ids handed back are the input ids. GetMirrorEntity
  // is the variant that leaves the originals alone and returns copies.
  return ids;
}
AcDbObjectId CAcEntOpr::MirrorEntity(AcDbObjectId id, AcGePoint3d p1, AcGePoint3d p2) {
  transformId(id, mirroring(p1, p2));
  return id;
}
AcArray<void*> CAcEntOpr::MirrorEntity(const AcArray<void*>& entities, AcGePoint3d p1, AcGePoint3d p2) {
  transformAll(entities, mirroring(p1, p2));
  return entities;
}
AcDbEntity* CAcEntOpr::MirrorEntity(AcDbEntity* entity, AcGePoint3d p1, AcGePoint3d p2) {
  if (entity) entity->transformBy(mirroring(p1, p2));
  return entity;
}

// ---- Copies -----------------------------------------------------------------------

AcArray<AcDbObjectId> CAcEntOpr::CopyEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d from, AcGePoint3d to) {
  return copyIds(ids, translation(from, to), false);
}
AcDbObjectId CAcEntOpr::CopyEntity(AcDbObjectId id, AcGePoint3d from, AcGePoint3d to) {
  return copyId(id, translation(from, to), false);
}
AcArray<void*> CAcEntOpr::CopyEntity(const AcArray<void*>& entities, AcGePoint3d from, AcGePoint3d to) {
  // The copies stay in memory and belong to the caller, unlike those of the id versions, which are
  // added to a database.
  return transformedClones(entities, translation(from, to));
}
AcDbEntity* CAcEntOpr::CopyEntity(const AcDbEntity* entity, AcGePoint3d from, AcGePoint3d to) {
  return transformedClone(entity, translation(from, to));
}

AcArray<AcDbObjectId> CAcEntOpr::GetMirrorEntity(const AcArray<AcDbObjectId>& ids, AcGePoint3d p1, AcGePoint3d p2) {
  return copyIds(ids, mirroring(p1, p2), true);
}
AcDbObjectId CAcEntOpr::GetMirrorEntity(AcDbObjectId id, AcGePoint3d p1, AcGePoint3d p2) {
  return copyId(id, mirroring(p1, p2), false);
}
AcArray<void*> CAcEntOpr::GetMirrorEntity(const AcArray<void*>& entities, AcGePoint3d p1, AcGePoint3d p2) {
  return transformedClones(entities, mirroring(p1, p2));
}
AcDbEntity* CAcEntOpr::GetMirrorEntity(AcDbEntity* entity, AcGePoint3d p1, AcGePoint3d p2) {
  return transformedClone(entity, mirroring(p1, p2));
}

void CAcEntOpr::CloneEntity(AcDbObjectId source, AcDbObjectId owner, AcDbObjectId& newId) {
  AcDbDatabase* db = workingDb();
  if (!db) return;
  AcDbObjectIdArray ids;
  ids.append(source);
  AcDbIdMapping map;
  // On failure newId keeps the value it came with, so a caller should set it to null first to be
  // able to tell.
  if (db->deepCloneObjects(ids, owner, map, false) != Acad::eOk) return;
  AcDbIdMappingIter it(map);
  for (it.start(); !it.done(); it.next()) {
    AcDbIdPair pair;
    // The mapping also lists objects cloned along with the source, such as the vertices of an
    // old-style polyline, so the pair whose key is the source has to be picked out.
    if (it.getMap(pair) && pair.key() == source) newId = pair.value();
  }
}

// ---- Draw order ---------------------------------------------------------------------

void CAcEntOpr::SendEntsToTop(AcDbObjectId id) { drawOrderCommand(id, L"_f"); }
void CAcEntOpr::SendEntsToBottom(AcDbObjectId id) { drawOrderCommand(id, L"_b"); }

int CAcEntOpr::SetEntDrawOrder(AcDbObjectId id, int top) {
  // Any nonzero value brings the entity to the front and zero sends it to the back.
  if (top)
    SendEntsToTop(id);
  else
    SendEntsToBottom(id);
  return 1;
}
