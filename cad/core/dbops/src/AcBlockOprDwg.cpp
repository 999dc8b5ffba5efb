// CAcBlockOpr: blocks from drawing files, exploding references and
// definitions, deleting definitions.
#include <memory>

#include "AcBlockOpr.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcOpr.h"
#include "Path.h"
#include "dbents.h"
#include "dbsymtb.h"

namespace {
// Brings the content of drawing files into a target database as block definitions, placed
// references or loose entities, and takes references and definitions apart. An insertion reads the
// file through SourceDrawing, which holds the database until the function returns, then passes on
// the whole drawing or just the ids found for one source block. Exploding yields entities in
// memory that stay the caller's until CAcEntAdd accepts them; a null id in its answer marks one to
// delete. Failed insertions answer with a null id or an empty array, and a null target is refused
// before the file is read.
const wchar_t* const kDwgBlockPrefix = L"Zarnek";

// A drawing read from a file for one insertion; deleted at the end unless it
// is the database of a drawing open in the host.
class SourceDrawing {
public:
  // Success needs both a nonzero answer and a database, so code that has tested the object can use
  // get() without a null check.
  explicit SourceDrawing(const CString& file) { m_ok = CAcOpr::ReadFileDwgInPlace(m_db, m_openDoc, file) && m_db; }
  // Tests m_db rather than m_ok, so a database left by a failed read is freed too. Copying is
  // deleted because a second owner would free it again.
  ~SourceDrawing() {
    if (m_db && !m_openDoc) CAcOpr::DeleteDatabase(m_db);
  }
  SourceDrawing(const SourceDrawing&) = delete;
  SourceDrawing& operator=(const SourceDrawing&) = delete;
  explicit operator bool() const { return m_ok; }
  AcDbDatabase* get() const { return m_db; }

private:
  AcDbDatabase* m_db = nullptr;
  int m_openDoc = 0;
  bool m_ok = false;
};

// target takes `drawing` as the block `name`; the null id when refused.
AcDbObjectId insertAsBlock(AcDbDatabase* target, const CString& name, AcDbDatabase* drawing) {
  AcDbObjectId id;
  // The last argument preserves the source database, which may belong to a drawing open in the
  // host.
  if (target->insert(id, name, drawing, true) != Acad::eOk) return AcDbObjectId();
  return id;
}

// An existing definition takes the drawing's model space in place of its
// entities (references to it show the new one); a layout is not redefined.
AcDbObjectId redefineBlock(AcDbDatabase* target, const CString& name, AcDbDatabase* drawing) {
  AcDbObjectId id = CAcBlockOpr::getBlockID(name, target);
  AcDbBlockTableRecord* rec = nullptr;
  if (id.isNull() || acdbOpenObject(rec, id, AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  if (rec->isLayout()) {
    rec->close();
    return AcDbObjectId();
  }
  AcDbObjectIdArray fresh;
  AcGePoint3d base;
  CAcJImage::getBlockIdArray(fresh, base, CString(), drawing);
  for (const AcDbObjectId& old : rec->entityIds()) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, old, AcDb::kForWrite) != Acad::eOk) continue;
    e->erase(true);
    e->close();
  }
  rec->setOrigin(drawing->insbase());
  // Closed first because the cloning below has to open the same record to append to it.
  rec->close();
  if (fresh.isEmpty()) return id;
  AcDbIdMapping map;
  // With kDrcIgnore, a layer or style whose name already exists in the target keeps the target's
  // definition.
  if (target->wblockCloneObjects(fresh, id, map, AcDb::kDrcIgnore) != Acad::eOk) return AcDbObjectId();
  return id;
}
}  // namespace

void CAcBlockOpr::delBlock(CStringArray& names, AcDbDatabase* database) {
  if (!database) return;
  AcDbBlockTable* table = nullptr;
  if (database->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) {
    AfxMessageBox(L"BlockTable wrong!", MB_OK);
    return;
  }
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    AcDbBlockTableRecord* rec = nullptr;
    if (table->getAt(names[i], rec, AcDb::kForWrite) != Acad::eOk || !rec) continue;
    rec->erase(true);  // a definition in use is refused by the host
    rec->close();
  }
  table->close();
}

AcDbObjectId CAcBlockOpr::InsertBlockByDwgFile(CString file, CString blockName, AcDbDatabase* database,
                                               int freeName) {
  if (!database) return AcDbObjectId();
  SourceDrawing source(file);
  if (!source) return AcDbObjectId();
  CString name = blockName;
  if (name.IsEmpty()) {
    CFileNameHelper helper;
    helper.setFullName(file);
    helper.getNameWithoutPath(name);
  }
  // Comes after the empty name is filled in, so a name taken from the file is made unique as well.
  if (freeName) name = getBlockName(name, database);
  return insertAsBlock(database, name, source.get());
}

AcDbObjectId CAcBlockOpr::InsertBlockByDwgFile(CString file, CString sourceBlock, CString blockName,
                                               AcDbDatabase* database, int redefine) {
  if (!database) return AcDbObjectId();
  if (!redefine && hasBlockName(blockName, database)) return AcDbObjectId();
  SourceDrawing source(file);
  if (!source) return AcDbObjectId();
  AcDbObjectIdArray ids;
  AcGePoint3d base;
  if (!CAcJImage::getBlockIdArray(ids, base, sourceBlock, source.get())) return AcDbObjectId();
  AcDbDatabase* drawing = nullptr;
  if (source.get()->wblock(drawing, ids, base) != Acad::eOk || !drawing) {
    delete drawing;
    return AcDbObjectId();
  }
  // An existing definition is refilled under its own id, so placed references stay attached to it;
  // an absent name is simply inserted, whatever redefine says. The database made by wblock is
  // owned here and freed once its content is copied.
  AcDbObjectId id = hasBlockName(blockName, database) ? redefineBlock(database, blockName, drawing)
                                                      : insertAsBlock(database, blockName, drawing);
  delete drawing;
  return id;
}

AcDbObjectIdArray CAcBlockOpr::InsertBlockByDwgFile(CString file, CString sourceBlock, int explode,
                                                    AcDbDatabase* database, int eraseDefinition) {
  AcDbObjectIdArray result;
  if (!database) return result;
  SourceDrawing source(file);
  if (!source) return result;
  AcDbObjectIdArray ids;
  AcGePoint3d base;
  if (!CAcJImage::getBlockIdArray(ids, base, sourceBlock, source.get())) return result;
  AcDbObjectId blockId;
  JImageArray images;
  CString name = kDwgBlockPrefix;
  // A refused definition gives no id: nothing is placed.
  if (!CAcJImage::getBlockId(blockId, images, name, database, ids, source.get(), 1, 0) || blockId.isNull())
    return result;
  if (explode) {
    AcDbVoidPtrArray pieces;
    // The pieces are clones outside the database, so erasing the definition leaves them intact.
    // eraseDefinition counts only on this path, since the reference placed below needs its
    // definition.
    ExplodeBlockRecorder(pieces, blockId, eraseDefinition);
    AcDbObjectIdArray added = CAcEntAdd::AddEntity(pieces, database, 1);
    // The ids run parallel to pieces: for valid, null, valid, result receives two ids and
    // pieces[1] is deleted.
    for (int i = 0; i < added.length(); ++i) {
      if (!added[i].isNull())
        result.append(added[i]);
      else if (i < pieces.length())
        delete static_cast<AcDbEntity*>(pieces[i]);  // refused: still ours
    }
    return result;
  }
  auto* ref = new AcDbBlockReference(AcGePoint3d::kOrigin, blockId);
  AcDbObjectId id = CAcEntAdd::AddEntity(ref, database, 1);
  if (id.isNull())
    delete ref;
  else
    result.append(id);
  return result;
}

int CAcBlockOpr::ExplodeBlock(AcDbVoidPtrArray& entities, AcDbObjectId reference) {
  AcDbObject* o = nullptr;
  if (acdbOpenObject(o, reference, AcDb::kForWrite) != Acad::eOk || !o) return 0;
  AcDbBlockReference* ref = AcDbBlockReference::cast(o);
  // An object that is not a block reference gives 0, but it was opened all the same and must still
  // be closed.
  int result = ref ? ExplodeBlock(entities, ref) : 0;
  o->close();
  return result;
}

int CAcBlockOpr::ExplodeBlock(AcDbVoidPtrArray& entities, AcDbBlockReference* reference) {
  if (!reference) return 0;
  reference->explode(entities);
  return 1;
}

// Clones the definition's entities instead of exploding a reference, so the copies keep the
// definition's own coordinates, with no insertion point, scale or rotation applied. They belong to
// the caller. The record is opened for write because it may be erased at the end.
int CAcBlockOpr::ExplodeBlockRecorder(AcDbVoidPtrArray& entities, AcDbObjectId blockRecord, int erase) {
  AcDbBlockTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, blockRecord, AcDb::kForWrite) != Acad::eOk || !rec) return 0;
  AcDbBlockTableRecordIterator* it = nullptr;
  rec->newIterator(it);
  for (; it && !it->done(); it->step()) {
    AcDbEntity* e = nullptr;
    if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
    if (AcDbEntity* copy = AcDbEntity::cast(e->clone())) entities.append(copy);
    e->close();
  }
  delete it;
  if (erase) rec->erase(true);
  rec->close();
  return 1;
}

void CAcBlockOpr::DeleteBlock(AcDbDatabase*, CString) {}

AcDbObjectIdArray PravikInsertDwgPieces(const CString& file, AcDbDatabase* database) {
  AcDbObjectIdArray result;
  // The final 1 asks for a free name, so inserting the same file again makes another definition.
  // That definition stays in the database after its pieces are added.
  const AcDbObjectId block = CAcBlockOpr::InsertBlockByDwgFile(file, CString(), database, 1);
  if (block.isNull()) return result;
  // the reference is only exploded, never added
  std::unique_ptr<AcDbBlockReference> reference(new AcDbBlockReference(AcGePoint3d::kOrigin, block));
  // The defaults must come first, as they set the database's current layer and would overwrite
  // layer 0.
  reference->setDatabaseDefaults(database);
  reference->setLayer(L"0");
  AcDbExtents extents;
  const bool measured = reference->getGeomExtents(extents) == Acad::eOk;
  AcDbVoidPtrArray pieces;
  reference->explode(pieces);
  AcDbObjectIdArray added = CAcEntAdd::AddEntity(pieces, database, 1);
  for (int i = 0; i < added.length(); ++i) {
    if (!added[i].isNull())
      result.append(added[i]);
    else if (i < pieces.length())
      delete static_cast<AcDbEntity*>(pieces[i]);  // refused: still ours
  }
  if (measured) {
    const AcGePoint3d lo = extents.minPoint(), hi = extents.maxPoint();
    // Only a box wholly beyond 500 units from the origin in x or y is moved: x from 600 to 900
    // qualifies, while x from 400 to 900 stays put unless y is out of range.
    if (hi.x < -500 || lo.x > 500 || hi.y < -500 || lo.y > 500) CAcEntOpr::MoveEntity(result, lo, AcGePoint3d::kOrigin);
  }
  return result;
}
