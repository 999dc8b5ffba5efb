// CAcJImage: block previews (one image list per block of a drawing file, a
// database, a selection or a list of names) and block statistics (one entry
// and one bill record per block reference, the entry carrying its block's
// preview). Entities are only read: a reference on a locked layer counts.
#include "ProgressWnd.h"

#include "AcJImageScratch.h"
#include "rxmfcapi.h"

#include <set>
#include <utility>

#include "AcJImage.h"
#include "AcOpr.h"
#include "BillRecord.h"
#include "BillStyle.h"
#include "JDatabase.h"
#include "JSysVar.h"
#include "dbents.h"
#include "dbsymtb.h"

namespace {
AcDbDatabase* orWorking(AcDbDatabase* db) { return db ? db : acdbHostApplicationServices()->workingDatabase(); }

CString handleOf(const AcDbObject* o) {
  wchar_t buf[17] = {0};
  o->objectId().handle().getIntoAsciiBuffer(buf, 17);
  return CString(buf);
}

// The name of a reference's block, "" when its record does not open.
bool blockNameOf(AcDbBlockReference* ref, CString& name) {
  AcDbBlockTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk || !rec) return false;
  const ACHAR* s = nullptr;
  rec->getName(s);
  name = s ? s : L"";
  rec->close();
  return true;
}

int indexOf(const CStringArray& names, const CString& name) {
  for (INT_PTR i = 0; i < names.GetSize(); ++i)
    if (names[i] == name) return int(i);
  return -1;
}

// A database read from a file for one call; deleted on leaving unless it is
// an open document's.
struct ReadDrawing {
  // openDoc tells who owns db: nonzero means an open document keeps it and the destructor leaves
  // it alone. Copying is deleted below, as two holders would delete the database twice.
  AcDbDatabase* db = nullptr;
  int openDoc = 0;
  bool ok = false;
  // ok needs both a successful read and a database; the destructor looks at db alone, so a
  // database handed out by a failed read is deleted too.
  explicit ReadDrawing(const CString& path) { ok = CAcOpr::ReadFileDwgInPlace(db, openDoc, path) && db; }
  ~ReadDrawing() {
    if (db && !openDoc) CAcOpr::DeleteDatabase(db);
  }
  ReadDrawing(const ReadDrawing&) = delete;
  ReadDrawing& operator=(const ReadDrawing&) = delete;
};
}  // namespace

// ---- Previews ---------------------------------------------------------------

void CAcJImage::LoadDwgFileImage(ImageSetupArray& setups, CString path, int includeStar, int includeModelSpace,
                                 int progress) {
  // Declared before scratch, so the mark is taken off first and the database deleted after it.
  ReadDrawing drawing(path);
  if (!drawing.ok) return;
  // A drawing read here (not an open document) goes when this returns.
  CAcJImageScratch scratch(drawing.openDoc ? nullptr : drawing.db);
  LoadDatabaseImage(setups, drawing.db, includeStar, includeModelSpace, 0, progress);
}

void CAcJImage::LoadDatabaseImage(ImageSetupArray& setups, AcDbDatabase* database, int includeStar,
                                  int includeModelSpace, int copyFirst, int progress) {
  AcDbDatabase* db = orWorking(database);
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) {
    AfxMessageBox(L"BlockTable wrong!", MB_OK);
    return;
  }
  // Names are gathered first and the pictures made after the table and its records are closed,
  // since the conversion opens them itself.
  CStringArray names;
  AcDbBlockTableIterator* it = nullptr;
  if (table->newIterator(it, true, true) == Acad::eOk && it) {
    for (; !it->done(); it->step()) {
      AcDbBlockTableRecord* rec = nullptr;
      if (it->getRecord(rec, AcDb::kForRead) != Acad::eOk || !rec) continue;
      const ACHAR* s = nullptr;
      if (rec->getName(s) != Acad::eOk || !s) {
        rec->close();
        continue;
      }
      CString name(s), upper(s);
      upper.MakeUpper();
      // Anonymous blocks are dropped whatever the flags say. Model space needs both flags: with
      // includeStar 0 the leading star drops it already, and with includeStar 1 and
      // includeModelSpace 0 the last test does.
      bool keep = !rec->isAnonymous();
      if (!includeStar && upper.Left(1) == L"*") keep = false;
      if (!includeModelSpace && upper == L"*MODEL_SPACE") keep = false;
      rec->close();
      if (keep) names.Add(name);
    }
    delete it;
  }
  table->close();
  LoadBlockImage(setups, names, db, copyFirst, progress);
}

void CAcJImage::LoadObjectIdImage(ImageSetupArray& setups, AcDbObjectIdArray& ids, AcDbDatabase* database,
                                  int copyFirst, int progress) {
  // One picture per block, in the order the blocks first appear among the references; other
  // entities and ids that do not open are passed over.
  CStringArray names;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, ids[i], AcDb::kForRead) != Acad::eOk || !e) continue;
    CString name;
    if (auto* ref = AcDbBlockReference::cast(e))
      if (blockNameOf(ref, name) && indexOf(names, name) < 0) names.Add(name);
    e->close();
  }
  LoadBlockImage(setups, names, database, copyFirst, progress);
}

void CAcJImage::LoadBlockImage(ImageSetupArray& setups, CStringArray& names, AcDbDatabase* database, int copyFirst,
                               int progress) {
  // Read in place, the room made first: a picture of many images is not
  // copied on its way in, nor again when the list grows.
  INT_PTR at = setups.GetSize(), wanted = 0;
  // Has to count by the same test as the loop below, or slots and pictures would not match. With
  // three entries present and the names A, empty, B, the list grows to five and A and B go into 3
  // and 4.
  for (INT_PTR i = 0; i < names.GetSize(); ++i) wanted += names[i].IsEmpty() ? 0 : 1;
  setups.SetSize(at + wanted);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    if (names[i].IsEmpty()) continue;
    LoadBlockImage(setups[at++], names[i], database, copyFirst, progress);
  }
}

void CAcJImage::LoadBlockImage(ImageSetup& setup, CString name, AcDbDatabase* database, int copyFirst,
                               int progress) {
  setup.Reset();
  setup.m_nFlag1 = setup.m_nFlag2 = 1;
  AcDbDatabase* db = orWorking(database);
  AcDbObjectIdArray ids;
  AcGePoint3d base;
  // On failure the entry stays in its slot, with the flags set but neither name nor images.
  if (!db || !getBlockIdArray(ids, base, name, db)) return;
  setup.m_sName = name;
  getArrayAndImage(setup.m_aImage, ids, db, copyFirst, progress);
}

// ---- Statistics ---------------------------------------------------------------

void CAcJImage::StatDwgFileBlock(ImageSetupArray& setups, CBillParam& bill, CString path) {
  ReadDrawing drawing(path);
  // An open document passes openDoc as copyFirst, so its entities are converted from a clone; a
  // drawing read from the file is converted in place.
  if (drawing.ok) StatDatabaseBlock(setups, bill, drawing.db, drawing.openDoc);
}

void CAcJImage::StatDatabaseBlock(ImageSetupArray& setups, CBillParam& bill, AcDbDatabase* database,
                                  int copyFirst) {
  AcDbDatabase* db = orWorking(database);
  AcDbObjectIdArray ids;
  AcGePoint3d base;
  if (!db || !getBlockIdArray(ids, base, ACDB_MODEL_SPACE, db) || ids.isEmpty()) return;
  StatObjectIdBlock(setups, bill, ids, db, copyFirst);
}

void CAcJImage::StatObjectIdBlock(ImageSetupArray& setups, CBillParam& bill, AcDbObjectIdArray& ids,
                                  AcDbDatabase* database, int copyFirst) {
  AcDbDatabase* db = orWorking(database);
  if (!db) return;
  // Entries from here on belong to this call; the ones before it only serve to recognise
  // references already counted.
  const INT_PTR firstNew = setups.GetSize();
  const ACHAR* file = nullptr;
  db->getFilename(file);
  const CString path = file ? file : L"";
  if (path.IsEmpty()) AfxMessageBox(L"你所统计的图纸没有保存，这将影响您统计图块的定位！", MB_OK);
  int withAttributes = 1;
  CJSysVar::GetVar(L"DWG_B_STATATT", withAttributes);

  // references counted before, by handle and drawing path
  std::set<std::pair<CString, CString>> counted;
  for (INT_PTR i = 0; i < setups.GetSize(); ++i) counted.insert({setups[i].m_sHandle, setups[i].m_sDwgPath});

  CStringArray blocks;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, ids[i], AcDb::kForRead) != Acad::eOk || !e) continue;
    auto* ref = AcDbBlockReference::cast(e);
    CString name;
    if (!ref || !blockNameOf(ref, name) || name.IsEmpty()) {
      e->close();
      continue;
    }
    ImageSetup setup;
    setup.m_nFlag1 = setup.m_nFlag2 = 1;
    setup.m_dValue = 1.0;
    setup.m_sName = name;
    setup.m_sDwgPath = path;
    setup.m_sHandle = handleOf(ref);
    // A failed insert means this reference was counted already, in this list or an earlier call.
    // The path is part of the key because different drawings can use the same handle.
    if (!counted.insert({setup.m_sHandle, setup.m_sDwgPath}).second) {
      e->close();
      continue;
    }
    BillRecord record;
    CAcOpr::GetXdata(record, ref);
    if (withAttributes) CAcOpr::GetAttBlock(record, ref);
    setup.m_sLayer = ref->layer().kwszPtr();
    int at = indexOf(blocks, name);
    if (at < 0) at = int(blocks.Add(name));
    // Until the previews exist this flag holds the block's index. References to DOOR, WINDOW, DOOR
    // store 0, 1, 0, and the last loop swaps each for the picture and sets the flag back to 1.
    setup.m_nFlag2 = at;
    setups.Add(setup);
    bill.arBillRecord.Add(record);
    e->close();
  }

  // Runs once every reference is closed again, because the conversion opens entities for write and
  // an object still open for read would refuse. Each block is converted once, however many
  // references it has.
  ImageSetupArray previews;
  StatBlockArray(previews, blocks, db, copyFirst);
  for (INT_PTR i = firstNew; i < setups.GetSize(); ++i) {
    ImageSetup& s = setups[i];
    if (s.m_nFlag2 >= 0 && s.m_nFlag2 < previews.GetSize()) {
      s.m_aImage = previews[s.m_nFlag2].m_aImage;
      s.m_nFlag2 = 1;
    }
  }
}

void CAcJImage::StatBlockArray(ImageSetupArray& setups, CStringArray& names, AcDbDatabase* database,
                               int copyFirst) {
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    ImageSetup setup;
    setup.m_sName = names[i];
    StatBlock(setup, database, copyFirst);
    // Added even when StatBlock found nothing, so that index i here stays the index in names, on
    // which StatObjectIdBlock relies.
    setups.Add(setup);
  }
}

void CAcJImage::StatBlock(ImageSetup& setup, AcDbDatabase* database, int copyFirst) {
  // The name is the input, so only the images are cleared and not the whole entry.
  setup.m_aImage.Reset();
  setup.m_nFlag1 = setup.m_nFlag2 = 1;
  setup.m_dValue = 1.0;
  AcDbDatabase* db = orWorking(database);
  AcDbObjectIdArray ids;
  AcGePoint3d base;
  // Progress 0 selects the silent read, which stops at the image cap.
  if (db && getBlockIdArray(ids, base, setup.m_sName, db)) getArrayAndImage(setup.m_aImage, ids, db, copyFirst, 0);
}
