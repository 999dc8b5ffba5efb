// CAcJImage: the entities of one block, blocks and references built from
// entities of another drawing while their images are collected, previews,
// and entities wrapped whole as "IMAGE" images.
#include "AcBlockOpr.h"
#include "AcEntAdd.h"
#include "AcEntOpr.h"
#include "AcJImage.h"
#include "AcOpr.h"
#include "StringOpr.h"
#include "acdocman.h"
#include "actrans.h"
#include "dbdict.h"
#include "dbents.h"
#include "dbsymtb.h"

namespace {
AcDbDatabase* workingDb() { return acdbHostApplicationServices()->workingDatabase(); }

// The drawing of one block as scrambled bytes, through a file of our own in
// the private temporary folder that is removed again.
void blockBytes(AcDbDatabase* db, AcDbObjectId block, CByteArray& bytes) {
  AcApDocument* doc = acDocManager->curDocument();
  if (doc) acDocManager->lockDocument(doc);
  AcDbDatabase* out = nullptr;
  if (db && db->wblock(out, block) == Acad::eOk && out) {
    CString path = CStringOpr::GetTempFilePath(L"QnTmp.tmp", 1);
    if (!path.IsEmpty()) {
      if (out->saveAs(path, false) == Acad::eOk) CStringOpr::ReadFileToByteArray(path, bytes);
      DeleteFileW(path);
    }
  }
  delete out;
  if (doc) acDocManager->unlockDocument(doc);
}

// getBlockId; offered tells whether the definition was handed to the target
// (a preview answers by that: the target may refuse a nameless block).
int buildBlock(AcDbObjectId& blockId, JImageArray& images, CString& blockName, AcDbDatabase* target,
               const AcDbObjectIdArray& ids, AcDbDatabase* source, int freeName, int toOrigin, bool& offered) {
  offered = false;
  if (!target || !source || ids.isEmpty()) return 0;
  AcDbDatabase* a = nullptr;
  if (source->wblock(a, ids, AcGePoint3d::kOrigin) != Acad::eOk || !a) {
    delete a;
    return 0;
  }
  AcDbObjectIdArray copies;
  AcGePoint3d base;
  if (!CAcJImage::getBlockIdArray(copies, base, ACDB_MODEL_SPACE, a)) {
    delete a;
    return 0;
  }
  AcDbObjectIdArray converted;
  CAcJImage::getArrayAndImage(converted, images, copies, a, 0);
  if (toOrigin) {
    AcDbExtents ext = CAcEntOpr::GetGeomExtents(converted);
    if (ext.isValid()) CAcEntOpr::MoveEntity(converted, ext.minPoint(), AcGePoint3d::kOrigin);
  }
  AcDbDatabase* b = nullptr;
  Acad::ErrorStatus es = converted.isEmpty() ? Acad::eInvalidInput : a->wblock(b, converted, AcGePoint3d::kOrigin);
  delete a;
  if (es != Acad::eOk || !b) {
    delete b;
    return 0;
  }
  if (freeName) blockName = CAcBlockOpr::getBlockName(blockName, target);
  AcDbObjectId made;
  offered = true;
  es = target->insert(made, blockName, b, true);
  delete b;
  // A refused definition gives no id a caller could use.
  if (es != Acad::eOk || made.isNull()) return 0;
  blockId = made;
  return 1;
}
}  // namespace

int CAcJImage::getBlockIdArray(AcDbObjectIdArray& ids, AcGePoint3d& basePoint, CString blockName,
                               AcDbDatabase* database) {
  if (!database) return 0;
  if (blockName.IsEmpty()) blockName = ACDB_MODEL_SPACE;
  AcDbBlockTable* table = nullptr;
  if (database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) {
    AfxMessageBox(L"BlockTable wrong!", MB_OK);
    return 0;
  }
  AcDbBlockTableRecord* rec = nullptr;
  Acad::ErrorStatus es = table->getAt(blockName, rec, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk || !rec) return 0;
  basePoint = rec->origin();
  AcDbBlockTableRecordIterator* it = nullptr;
  rec->newIterator(it);
  for (; it && !it->done(); it->step()) {
    AcDbEntity* e = nullptr;
    if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
    ids.append(e->objectId());
    // Copies of the entity take its dictionary's contents along.
    AcDbDictionary* dict = nullptr;
    if (!e->extensionDictionary().isNull() &&
        acdbOpenObject(dict, e->extensionDictionary(), AcDb::kForWrite) == Acad::eOk) {
      dict->setTreatElementsAsHard(true);
      dict->close();
    }
    e->close();
  }
  delete it;
  rec->close();
  return ids.isEmpty() ? 0 : 1;
}

int CAcJImage::getBlockId(AcDbObjectId& blockId, JImageArray& images, CString& blockName, AcDbDatabase* target,
                          AcDbObjectIdArray ids, AcDbDatabase* source, int freeName, int toOrigin) {
  bool offered = false;
  return buildBlock(blockId, images, blockName, target, ids, source, freeName, toOrigin, offered);
}

int CAcJImage::getBlockId(AcDbObjectId& blockId, JImageArray& images, CString& blockName, AcDbDatabase* target,
                          CString sourceBlock, AcDbDatabase* source, int freeName, int toOrigin) {
  AcDbObjectIdArray ids;
  AcGePoint3d base;
  if (!getBlockIdArray(ids, base, sourceBlock, source)) return 0;
  return getBlockId(blockId, images, blockName, target, ids, source, freeName, toOrigin);
}

int CAcJImage::getDrawId(AcDbObjectId& referenceId, JImageArray& images, CString& blockName, AcDbDatabase* target,
                         AcDbObjectIdArray ids, AcDbDatabase* source) {
  AcTransactionManager* tm = actrTransactionManager;
  if (tm) tm->queueForGraphicsFlush();
  AcDbObjectId blockId;
  int result = getBlockId(blockId, images, blockName, target, ids, source, 1, 0);
  if (result) {
    auto* ref = new AcDbBlockReference;
    ref->setBlockTableRecord(blockId);
    AcDbExtents ext;
    if (ref->getGeomExtents(ext) == Acad::eOk) ref->setPosition(ext.minPoint());
    AcDbObjectId id = CAcEntAdd::AddEntity(ref, target, 1);
    if (id.isNull()) {
      delete ref;
      result = 0;
    } else {
      referenceId = id;
    }
  }
  if (tm) tm->flushGraphics();
  return result;
}

int CAcJImage::getDrawId(AcDbObjectId& referenceId, JImageArray& images, CString& blockName, AcDbDatabase* target,
                         CString sourceBlock, AcDbDatabase* source) {
  AcDbObjectIdArray ids;
  AcGePoint3d base;
  if (!getBlockIdArray(ids, base, sourceBlock, source)) return 0;
  return getDrawId(referenceId, images, blockName, target, ids, source);
}

int CAcJImage::getIdArrayPreview(JImageArray& images, AcDbObjectIdArray& ids) {
  AcDbDatabase* scratch = nullptr;
  if (!CAcOpr::CreateDatabase(scratch)) return 0;
  CString name;
  AcDbObjectId blockId;
  // The scratch drawing refuses a definition without a name; the preview
  // answers as the block's building went up to that last step.
  bool offered = false;
  buildBlock(blockId, images, name, scratch, ids, workingDb(), 1, 0, offered);
  CAcOpr::DeleteDatabase(scratch);
  return offered ? 1 : 0;
}

int CAcJImage::AddAcDb2JImage(AcDbObjectId id, JImage*& image) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk || !e) return 0;
  if (!image) image = new JEntityImage;
  image->m_sLayer = CString((const ACHAR*)e->layer());
  image->m_nColor = e->colorIndex();
  image->m_sOwner = L"AcDb";
  image->m_aDwg.RemoveAll();  // an image used again keeps no bytes of another block
  if (auto* wrapped = dynamic_cast<JEntityImage*>(image)) {
    wrapped->m_sText2.Empty();
    wrapped->m_sExtra.Empty();
  }
  // The image keeps the handle's low half: an id it can never dereference.
  image->m_nObjectId = (DWORD)e->handle().low();
  image->SetEntity(e->clone());
  wchar_t handle[17] = {0};
  e->handle().getIntoAsciiBuffer(handle, 17);
  image->m_sHandle = handle;
  AcDbBlockReference* ref = AcDbBlockReference::cast(e);
  AcDbObjectId block = ref ? ref->blockTableRecord() : AcDbObjectId();
  AcDbDatabase* db = e->database();
  e->close();
  // The drawing of the referenced block travels with the image.
  if (ref) blockBytes(db, block, image->m_aDwg);
  return 1;
}
