// CAcLayerOpr: layers by name and by JLayer, freezing and switching in
// bulk, the held marker and the layers entities use.
#include "AcLayerOpr.h"

#include <set>

#include "AcEntAdd.h"
#include "AcOpr.h"
#include "AcTableWalk.h"
#include "StringOpr.h"
#include "dbents.h"
#include "dbsymtb.h"

namespace {
// Names the xdata that carries the held marker. SetAllLockLayer writes it and GetAllLayerName
// reads it, so a changed name would lose the markers already stored in drawings.
const wchar_t kHeldApp[] = L"ZK_LOCK";

using entadd::orWorking;

// Visits every live layer record (records that do not open are passed over).
template <class Visit>
void eachLayer(AcDbDatabase* db, AcDb::OpenMode mode, Visit visit) {
  tablewalk::eachRecord<AcDbLayerTable, AcDbLayerTableRecord>(db, AcDb::kForWrite, mode, [&](AcDbLayerTableRecord* r) {
    visit(r);
    return true;
  });
}

bool listed(const AcDbObjectIdArray& ids, AcDbObjectId id) { return ids.contains(id); }

// Adds the entity's layer and, for a block reference, the layers of all that its definition
// contains, down through nested blocks. Layers already in the list are not added twice, and new
// ones keep the order in which they are met. The entity must be open for read and stays open;
// closing it is the caller's task.
void collectLayers(AcDbObjectIdArray& layerIds, AcDbEntity* entity, std::set<AcDbObjectId>& visited) {
  if (!entity) return;
  AcDbObjectId layer = entity->layerId();
  if (!layerIds.contains(layer)) layerIds.append(layer);
  auto* ref = AcDbBlockReference::cast(entity);
  if (!ref) return;
  // each definition once: a damaged drawing may have a block insert itself
  if (!visited.insert(ref->blockTableRecord()).second) return;
  AcDbBlockTableRecord* btr = nullptr;
  if (acdbOpenObject(btr, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk) return;
  AcDbBlockTableRecordIterator* it = nullptr;
  // The two flags start the iterator at the first entity and skip erased ones.
  if (btr->newIterator(it, true, true) == Acad::eOk) {
    for (; !it->done(); it->step()) {
      AcDbEntity* inner = nullptr;
      if (it->getEntity(inner, AcDb::kForRead) != Acad::eOk) continue;
      collectLayers(layerIds, inner, visited);
      // The inner entity was opened in this loop, so it is closed here, once the recursion is done
      // with it.
      inner->close();
    }
    delete it;
  }
  btr->close();
}
}  // namespace

CAcLayerOpr::~CAcLayerOpr() {}

// Gives a null id when there is no database or name, when the table does not open, or when no
// layer has that name. FindLayer relies on this to tell a missing layer from a found one.
AcDbObjectId CAcLayerOpr::GetLayerId(const wchar_t* name, AcDbDatabase* db) {
  db = orWorking(db);
  AcDbLayerTable* table = nullptr;
  AcDbObjectId id;
  if (!db || !name || db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return id;
  table->getAt(name, id);
  table->close();
  return id;
}

// Finds or makes a layer and gives its id. An existing layer keeps its colour and line type unless
// update is nonzero. created becomes 1 only when a record was really added; the returns before the
// layer table is open leave it untouched, so callers should set it to 0 first.
AcDbObjectId CAcLayerOpr::AddLayer(const wchar_t* name, int color, const wchar_t* lineType, AcDbDatabase* db,
                                   int update, int* created) {
  db = orWorking(db);
  if (!db || !name) return AcDbObjectId();
  AcDbObjectId lineTypeId = CAcEntAdd::AddLineType(db, lineType ? lineType : L"");
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  if (created) *created = 0;
  AcDbObjectId id;
  AcDbLayerTableRecord* rec = nullptr;
  bool isNew = false;
  if (table->has(name)) {
    // The id is fetched apart from the record, so it is returned even when the layer is not
    // updated.
    table->getAt(name, id);
    // an update of a layer that cannot be opened for write leaves it as it is
    if (update && table->getAt(name, rec, AcDb::kForWrite) != Acad::eOk) rec = nullptr;
  } else {
    rec = new AcDbLayerTableRecord;
    isNew = true;
  }
  // rec is null for an existing layer that is not to be changed or did not open; then only the id
  // is given back.
  if (rec) {
    AcCmColor c;
    c.setColorIndex(static_cast<Adesk::UInt16>(color));
    rec->setColor(c);
    rec->setLinetypeObjectId(lineTypeId);
    // A record needs its name before the table accepts it. The result counts only for a new
    // record.
    Acad::ErrorStatus es = rec->setName(name);
    if (isNew) {
      if (es != Acad::eOk || table->add(id, rec) != Acad::eOk) {
        delete rec;  // a name the table refuses: nothing was made
        table->close();
        return AcDbObjectId();
      }
      if (created) *created = 1;
    }
    // Once added, the record belongs to the database and must be closed, not deleted.
    rec->close();
  }
  table->close();
  return id;
}

AcDbObjectId CAcLayerOpr::AddLayer(JLayer& layer, AcDbDatabase* db, int* created) {
  return AddLayer(layer.m_sName, layer.m_nColor, layer.m_sLineType, db, 0, created);
}

AcDbObjectId CAcLayerOpr::SetLayer(JLayer& layer, AcDbDatabase* db, int* created) {
  return AddLayer(layer.m_sName, layer.m_nColor, layer.m_sLineType, db, 1, created);
}

namespace {
// Runs add on each layer and gathers the ids. With onlyNew 0 a failed layer still adds a null id,
// so ids[i] belongs to layers[i]. With onlyNew set, only layers made by this call are listed: of
// three layers with one already present, two ids come back.
template <class AddOne>
AcDbObjectIdArray eachLayerValue(JLayerArray& layers, int onlyNew, AddOne add) {
  AcDbObjectIdArray ids;
  for (INT_PTR i = 0; i < layers.GetSize(); ++i) {
    int created = 0;
    AcDbObjectId id = add(layers[i], &created);
    if (!onlyNew || created) ids.append(id);
  }
  return ids;
}
}  // namespace

AcDbObjectIdArray CAcLayerOpr::AddLayer(JLayerArray& layers, AcDbDatabase* db, int onlyNew) {
  return eachLayerValue(layers, onlyNew, [db](JLayer& l, int* created) { return AddLayer(l, db, created); });
}

AcDbObjectIdArray CAcLayerOpr::SetLayer(JLayerArray& layers, AcDbDatabase* db, int onlyNew) {
  return eachLayerValue(layers, onlyNew, [db](JLayer& l, int* created) { return SetLayer(l, db, created); });
}

// Fills the value from an open record and closes that record, so the caller must not use or close
// it again. The description is filled with the layer name. If the line type does not open,
// m_sLineType keeps its former text.
void CAcLayerOpr::GetLayer(JLayer& layer, AcDbLayerTableRecord* record, AcDbDatabase*) {
  if (!record) return;
  layer.m_sDesc = layer.m_sName = record->name();
  layer.m_nColor = record->color().colorIndex();
  // Read before the close, since the record may not be used after it.
  AcDbObjectId lineTypeId = record->linetypeObjectId();
  record->close();
  AcDbLinetypeTableRecord* lt = nullptr;
  if (acdbOpenObject(lt, lineTypeId, AcDb::kForRead) == Acad::eOk) {
    layer.m_sLineType = lt->name();
    lt->close();
  }
}

void CAcLayerOpr::GetLayer(JLayer& layer, AcDbObjectId id, AcDbDatabase* db) {
  AcDbLayerTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk) GetLayer(layer, rec, db);
}

AcDbObjectIdArray CAcLayerOpr::GetLayer(JLayerArray& layers, AcDbDatabase* db) {
  AcDbObjectIdArray ids;
  tablewalk::eachRecord<AcDbLayerTable, AcDbLayerTableRecord>(db, AcDb::kForRead, AcDb::kForRead,
                                                              [&](AcDbLayerTableRecord* rec) {
                                                                // The id must be taken first, because GetLayer
                                                                // closes the record.
                                                                ids.append(rec->objectId());
                                                                JLayer value;
                                                                GetLayer(value, rec, db);  // closes it
                                                                layers.Add(value);
                                                                // False where eachLayer returns true, since here the
                                                                // record has already been closed.
                                                                return false;
                                                              });
  return ids;
}

AcDbObjectId CAcLayerOpr::FindLayer(JLayer& layer, AcDbDatabase* db) { return GetLayerId(layer.m_sName, db); }

// Layers that are not found are left out, so the result can be shorter than the input and its
// indexes need not match.
AcDbObjectIdArray CAcLayerOpr::FindLayer(JLayerArray& layers, AcDbDatabase* db) {
  AcDbObjectIdArray ids;
  for (INT_PTR i = 0; i < layers.GetSize(); ++i) {
    AcDbObjectId id = FindLayer(layers[i], db);
    if (!id.isNull()) ids.append(id);
  }
  return ids;
}

// An empty list thaws and switches on every layer, whatever show says. With a list, show thaws and
// switches on the listed layers, and hide freezes them and switches them off; layers outside the
// list are not touched.
void CAcLayerOpr::ShowLayer(AcDbObjectIdArray& layerIds, int show, AcDbDatabase* db) {
  eachLayer(db, AcDb::kForWrite, [&](AcDbLayerTableRecord* rec) {
    if (layerIds.isEmpty() || show) {
      if (!layerIds.isEmpty() && !listed(layerIds, rec->objectId())) return;
      rec->setIsFrozen(false);
      rec->setIsOff(false);
    } else if (listed(layerIds, rec->objectId())) {
      rec->setIsFrozen(true);  // refused for the current layer, which is still switched off
      rec->setIsOff(true);
    }
  });
}

// Appends one name and one 0 or 1 for each layer, so the two arrays stay in step only if they come
// in with equal lengths. They are not cleared first.
void CAcLayerOpr::GetAllLayerName(CStringArray& names, CIntArray& held, AcDbDatabase* db) {
  eachLayer(db, AcDb::kForRead, [&](AcDbLayerTableRecord* rec) {
    // Only the suite's own marker holds a layer: one switched off by other
    // means (or by an earlier show/hide) is free to be shown again.
    CStringArray texts;
    const int isHeld = CAcOpr::GetXdata(rec, kHeldApp, texts) && texts.GetSize() > 0 && texts[0] == L"1" ? 1 : 0;
    names.Add(rec->name());
    held.Add(isHeld);
  });
}

void CAcLayerOpr::SetAllLockLayer(CStringArray& names, CIntArray& held, AcDbDatabase* db) {
  eachLayer(db, AcDb::kForWrite, [&](AcDbLayerTableRecord* rec) {
    int i = CStringOpr::FindArs(names, rec->name(), 1);
    // Layers that are not named stay unmarked or keep their marker, and so do names that have no
    // matching entry in held.
    if (i < 0 || i >= names.GetSize() || i >= held.GetSize()) return;
    CStringArray marker;
    // A released layer gets "0" rather than losing its xdata; GetAllLayerName counts only "1" as
    // held.
    marker.Add(held[i] == 1 ? L"1" : L"0");
    CAcOpr::SetXdata(rec, kHeldApp, marker);
  });
}

void CAcLayerOpr::SetAllShowLayer(CStringArray& names, CIntArray& held, AcDbObjectIdArray& layerIds, bool show,
                                  AcDbDatabase* db) {
  CStringArray kept;
  // The shorter length rules, so a name without a held value is ignored.
  INT_PTR n = names.GetSize() < held.GetSize() ? names.GetSize() : held.GetSize();
  for (INT_PTR i = 0; i < n; ++i)
    if (held[i] == 1) kept.Add(names[i]);
  SetAllShowLayer(kept, layerIds, show, db);
}

// Switches layers on or off without freezing or thawing, and never touches the kept ones. Take
// layers A, B and C with C kept and A listed: show leaves A on and switches B off, while hide
// switches A off and leaves B as it is. With an empty list, both A and B are switched on.
void CAcLayerOpr::SetAllShowLayer(CStringArray& keptNames, AcDbObjectIdArray& layerIds, bool show, AcDbDatabase* db) {
  eachLayer(db, AcDb::kForWrite, [&](AcDbLayerTableRecord* rec) {
    if (CStringOpr::FindArs(keptNames, rec->name(), 1) >= 0) return;
    if (layerIds.isEmpty()) {
      rec->setIsOff(false);
      return;
    }
    bool inList = listed(layerIds, rec->objectId());
    if (show)
      rec->setIsOff(!inList);
    else if (inList)
      rec->setIsOff(true);
  });
}

// Adds to layerIds without clearing it, so calls for several entities can gather into one list.
// The set of visited blocks is new for each call.
void CAcLayerOpr::GetLayerId(AcDbObjectIdArray& layerIds, AcDbEntity* entity) {
  std::set<AcDbObjectId> visited;
  collectLayers(layerIds, entity, visited);
}
