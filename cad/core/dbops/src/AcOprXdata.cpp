// CAcOpr: xdata, extension-dictionary entries, bill attributes, definition
// lists, the group-code kinds and the filing of point arrays.
#include <cstring>

#include "AcOpr.h"
#include "BillRecord.h"
#include "JSysVar.h"
#include "StringOpr.h"
#include "dbdict.h"
#include "dbents.h"
#include "dbsymtb.h"
#include "dbxrecrd.h"

namespace {
// The longest application name SetXdata stores; a longer one is cut to this length before lookup
// and registration.
const int kMaxAppName = 32;
// The piece limit passed to SpliteStrToAry when SetXDict stores one text as several items.
// GetXDict joins the pieces again.
const int kMaxPiece = 255;
const wchar_t kBillApp[] = L"ZK_BLOCK_AT";
// Stands between name and value in a stored bill item, so neither may contain it. Writer and
// reader must use the same text, or existing drawings no longer split correctly.
const wchar_t kBillSeparator[] = L"<<<|||>>>";

// A chain of one group 1000 per text; null for an empty list.
resbuf* textChain(CStringArray& texts) {
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
    resbuf* rb = acutNewRb(1000);
    // The item gets its own copy of the text, so the chain does not depend on the array and
    // acutRelRb frees the copy with it.
    acutNewString((LPCWSTR)texts[i], rb->resval.rstring);
    (tail ? tail->rbnext : head) = rb;
    tail = rb;
  }
  return head;
}

// Adds one entry for each item, even one that is not a string, so positions in texts match
// positions in the chain.
void appendTexts(const resbuf* rb, CStringArray& texts) {
  for (; rb; rb = rb->rbnext)
    texts.Add(acdbGroupKind(rb->restype) == kAcDbGroupString && rb->resval.rstring ? rb->resval.rstring : L"");
}

// Opens the object's extension dictionary and the xrecord under key.
AcDbXrecord* openEntry(AcDbObject* obj, const CString& key) {
  // The record comes back open for read and the caller must close it. Null covers a missing
  // dictionary, a missing key and an entry of another class.
  if (!obj || obj->extensionDictionary().isNull()) return nullptr;
  AcDbDictionary* dict = nullptr;
  if (acdbOpenObject(dict, obj->extensionDictionary(), AcDb::kForRead) != Acad::eOk) return nullptr;
  AcDbObject* entry = nullptr;
  Acad::ErrorStatus es = dict->getAt(key, entry, AcDb::kForRead);
  dict->close();
  if (es != Acad::eOk) return nullptr;
  AcDbXrecord* rec = AcDbXrecord::cast(entry);
  // An entry of another class was opened by getAt too, and with null returned nobody else could
  // close it.
  if (!rec) entry->close();
  return rec;
}

// Opens the object, passes it to fn, closes it and returns fn's result; 0 also means it could not
// be opened. fn must leave the object open, because the close happens here.
template <class Fn>
int withObject(AcDbObjectId id, AcDb::OpenMode mode, Fn fn) {
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, mode) != Acad::eOk) return 0;
  int rc = fn(obj);
  obj->close();
  return rc;
}
// The same for entities only: the id of a dictionary or a table record gives 0 here, though
// withObject would accept it.
template <class Fn>
int withEntity(AcDbObjectId id, AcDb::OpenMode mode, Fn fn) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, mode) != Acad::eOk) return 0;
  int rc = fn(ent);
  ent->close();
  return rc;
}
}  // namespace

// ---- xdata ------------------------------------------------------------------

int CAcOpr::RegApp(CString app, AcDbDatabase* db) {
  // A null database, as from an object not yet added to one, means the working database.
  if (!db) db = acdbHostApplicationServices()->workingDatabase();
  AcDbRegAppTable* table = nullptr;
  if (!db || db->getRegAppTable(table, AcDb::kForWrite) != Acad::eOk) return 0;
  if (!table->has(app)) {
    // Once added, the record belongs to the table and is only closed; if the add fails it still
    // belongs to this code and must be deleted.
    auto* rec = new AcDbRegAppTableRecord;
    rec->setName(app);
    if (table->add(rec) == Acad::eOk)
      rec->close();
    else
      delete rec;
  }
  table->close();
  return 1;
}

// Writes items under the application's 1001 group. With A and B stored and C given, replace 0
// leaves A, B, C and any other value leaves C alone. Null items with replace set leave only the
// 1001 head, which clears that application's xdata. The items remain the caller's to free.
int CAcOpr::SetXdata(AcDbObject* obj, CString app, resbuf* items, int replace) {
  if (!obj) return 0;
  if (app.GetLength() > kMaxAppName) app = app.Left(kMaxAppName);
  resbuf* chain = obj->xData(app);
  resbuf* joint = nullptr;  // the item the caller's items hang from
  if (chain) {
    joint = chain;
    if (!replace)
      while (joint->rbnext) joint = joint->rbnext;
    else {
      // The old items go but the 1001 head stays. The link must be cleared, or the release of
      // chain at the end would follow freed memory whenever the items were not attached.
      acutRelRb(joint->rbnext);
      joint->rbnext = nullptr;
    }
  } else {
    // setXData refuses an application name that is not registered in the database, so the first
    // write registers it.
    RegApp(app, obj->database());
    chain = acutNewRb(1001);
    acutNewString((LPCWSTR)app, chain->resval.rstring);
    joint = chain;
  }
  joint->rbnext = items;
  Acad::ErrorStatus es = obj->setXData(chain);
  joint->rbnext = nullptr;  // the caller's items stay the caller's
  acutRelRb(chain);
  return es == Acad::eOk ? 1 : 0;
}

int CAcOpr::SetXdata(AcDbObjectId id, CString app, resbuf* items, int replace) {
  return withObject(id, AcDb::kForWrite, [&](AcDbObject* o) { return SetXdata(o, app, items, replace); });
}

// The chain is built and freed here, since the overload it calls leaves the items with the caller.
// Existing items are replaced, so an empty list removes them.
int CAcOpr::SetXdata(AcDbObject* obj, CString app, CStringArray& texts) {
  resbuf* items = textChain(texts);
  int rc = SetXdata(obj, app, items, 1);
  acutRelRb(items);
  return rc;
}

int CAcOpr::SetXdata(AcDbObjectId id, CString app, CStringArray& texts) {
  return withObject(id, AcDb::kForWrite, [&](AcDbObject* o) { return SetXdata(o, app, texts); });
}

int CAcOpr::GetXdata(AcDbObject* obj, CString app, CStringArray& texts) {
  texts.RemoveAll();
  resbuf* chain = obj ? obj->xData(app) : nullptr;
  if (!chain) return 0;
  // Starts after the head, which is the 1001 group with the application name and not data.
  appendTexts(chain->rbnext, texts);
  acutRelRb(chain);
  return 1;
}

// If the object cannot be opened, 0 comes back and texts keeps its former content.
int CAcOpr::GetXdata(AcDbObjectId id, CString app, CStringArray& texts) {
  return withObject(id, AcDb::kForRead, [&](AcDbObject* o) { return GetXdata(o, app, texts); });
}

// ---- extension dictionaries ---------------------------------------------------

int CAcOpr::SetXDict(AcDbObject* obj, CString key, resbuf* chain) {
  // The object must be open for write, because a missing extension dictionary is created on it.
  if (!obj) return 0;
  if (obj->extensionDictionary().isNull() && obj->createExtensionDictionary() != Acad::eOk) return 0;
  AcDbDictionary* dict = nullptr;
  if (acdbOpenObject(dict, obj->extensionDictionary(), AcDb::kForWrite) != Acad::eOk) return 0;
  auto* rec = new AcDbXrecord;
  // The record takes a copy of the chain, so the caller still owns and frees the original.
  if (chain) rec->setFromRbChain(*chain, obj->database());
  AcDbObjectId old;
  // The old id is kept before the key is removed, because removal only unlinks the record; it is
  // erased further down once the new one is in place.
  if (dict->getAt(key, old) == Acad::eOk) dict->remove(key);
  AcDbObjectId recId;
  Acad::ErrorStatus es = dict->setAt(key, rec, recId);
  dict->close();
  if (es != Acad::eOk) {
    // A record the dictionary did not accept has no database owner and must be deleted; an
    // accepted one is only closed.
    delete rec;
    return 0;
  }
  rec->close();
  if (!old.isNull()) {
    AcDbObject* gone = nullptr;
    if (acdbOpenObject(gone, old, AcDb::kForWrite) == Acad::eOk) {
      gone->erase();
      gone->close();
    }
  }
  return 1;
}

// On success the caller owns the chain and frees it with acutRelRb. An empty record gives 1 with a
// null chain; on 0 the chain argument is untouched.
int CAcOpr::GetXDict(AcDbObject* obj, CString key, resbuf*& chain) {
  AcDbXrecord* rec = openEntry(obj, key);
  if (!rec) return 0;
  resbuf* data = nullptr;
  rec->rbChain(&data);
  rec->close();
  chain = data;
  return 1;
}

// This id form and its reading twin go through withEntity, so they serve entities only; the text
// forms below accept any object.
int CAcOpr::SetXDict(AcDbObjectId id, CString key, resbuf* chain) {
  return withEntity(id, AcDb::kForWrite, [&](AcDbEntity* e) { return SetXDict(e, key, chain); });
}

int CAcOpr::GetXDict(AcDbObjectId id, CString key, resbuf*& chain) {
  return withEntity(id, AcDb::kForRead, [&](AcDbEntity* e) { return GetXDict(e, key, chain); });
}

int CAcOpr::SetXDict(AcDbObject* obj, CString key, CStringArray& texts) {
  resbuf* chain = textChain(texts);
  int rc = SetXDict(obj, key, chain);
  acutRelRb(chain);
  return rc;
}

int CAcOpr::SetXDict(AcDbObjectId id, CString key, CStringArray& texts) {
  return withObject(id, AcDb::kForWrite, [&](AcDbObject* o) { return SetXDict(o, key, texts); });
}

int CAcOpr::GetXDict(AcDbObject* obj, CString key, CStringArray& texts) {
  texts.RemoveAll();
  resbuf* chain = nullptr;
  // A record without data counts as not found here, although the resbuf form reports 1 for it.
  if (!GetXDict(obj, key, chain) || !chain) return 0;
  appendTexts(chain, texts);
  acutRelRb(chain);
  return 1;
}

int CAcOpr::GetXDict(AcDbObjectId id, CString key, CStringArray& texts) {
  // Cleared here as well, because the inner call that clears texts does not run if the object
  // cannot be opened.
  texts.RemoveAll();
  return withObject(id, AcDb::kForRead, [&](AcDbObject* o) { return GetXDict(o, key, texts); });
}

// A long text is stored as an ordered list of pieces, one item each, under a single key. It must
// be read with the CString form of GetXDict to come back whole.
int CAcOpr::SetXDict(AcDbObject* obj, CString key, CString text) {
  CStringArray pieces;
  CStringOpr::SpliteStrToAry(text, kMaxPiece, pieces);
  return SetXDict(obj, key, pieces);
}

int CAcOpr::SetXDict(AcDbObjectId id, CString key, CString text) {
  CStringArray pieces;
  CStringOpr::SpliteStrToAry(text, kMaxPiece, pieces);
  return SetXDict(id, key, pieces);
}

int CAcOpr::GetXDict(AcDbObject* obj, CString key, CString& text) {
  CStringArray pieces;
  int rc = GetXDict(obj, key, pieces);
  // text is overwritten even when rc is 0, so callers should test the result rather than the text.
  text = CStringOpr::MergeAryToStr(pieces, L"", 0);
  return rc;
}

int CAcOpr::GetXDict(AcDbObjectId id, CString key, CString& text) {
  CStringArray pieces;
  int rc = GetXDict(id, key, pieces);
  text = CStringOpr::MergeAryToStr(pieces, L"", 0);
  return rc;
}

// ---- bill attributes ------------------------------------------------------------

int CAcOpr::SetXdata(BillRecord& record, AcDbObject* obj) {
  if (!obj) return 0;
  CStringArray texts;
  for (INT_PTR i = 0; i < record.GetSize(); ++i) {
    CString text;
    // Each bill item becomes one string: name A with value 5 is stored as A<<<|||>>>5.
    text.Format(L"%s%s%s", (LPCWSTR)record[i].m_sName, kBillSeparator, (LPCWSTR)record[i].m_sValue);
    texts.Add(text);
  }
  if (texts.IsEmpty()) {
    // An emptied bill takes the application's items away.
    if (!obj->hasXData(kBillApp)) return 1;
    // A chain of the 1001 group alone makes setXData delete this application's items and leave
    // those of other applications.
    resbuf* chain = acutNewRb(1001);
    acutNewString(kBillApp, chain->resval.rstring);
    Acad::ErrorStatus es = obj->setXData(chain);
    acutRelRb(chain);
    return es == Acad::eOk ? 1 : 0;
  }
  return SetXdata(obj, kBillApp, texts);
}

int CAcOpr::SetXdata(BillRecord& record, AcDbObjectId id) {
  return withObject(id, AcDb::kForWrite, [&](AcDbObject* o) { return SetXdata(record, o); });
}

// A failure does not stop the loop: the remaining ids are still written and the result is 0. An
// empty list gives 1.
int CAcOpr::SetXdata(BillRecord& record, AcDbObjectIdArray ids) {
  int all = 1;
  for (int i = 0; i < ids.length(); ++i)
    if (!SetXdata(record, ids[i])) all = 0;
  return all;
}

// The SetAttBlock forms store the record as xdata, which GetXdata reads back. GetAttBlock reads
// the attributes of a block reference instead, so the two are not a pair.
int CAcOpr::SetAttBlock(BillRecord& record, AcDbObject* obj) { return SetXdata(record, obj); }
int CAcOpr::SetAttBlock(BillRecord& record, AcDbObjectId id) { return SetXdata(record, id); }
int CAcOpr::SetAttBlock(BillRecord& record, AcDbObjectIdArray ids) { return SetXdata(record, ids); }

void CAcOpr::GetXdata(BillRecord& record, AcDbObject* obj) {
  record.Reset();
  CStringArray texts;
  GetXdata(obj, kBillApp, texts);
  for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
    CStringArray pieces;
    CStringOpr::SpliteStrToAry(texts[i], kBillSeparator, pieces);
    BillItem item;
    // A text without the separator yields an item with a name and no value.
    if (pieces.GetSize() > 0) item.m_sName = pieces[0];
    if (pieces.GetSize() > 1) item.m_sValue = pieces[1];
    record.Add(item);
  }
}

void CAcOpr::GetXdata(BillRecord& record, AcDbObjectId id) {
  withObject(id, AcDb::kForRead, [&](AcDbObject* o) {
    GetXdata(record, o);
    return 1;
  });
}

void CAcOpr::GetXdata(BillRecord& record, AcDbObjectIdArray ids) {
  for (int i = 0; i < ids.length(); ++i) GetXdata(record, ids[i]);
}

// Collects the attributes of a block reference as name and value items and appends them to record
// without clearing it. Any other object, or a definition that cannot be opened, leaves record
// unchanged.
void CAcOpr::GetAttBlock(BillRecord& record, AcDbObject* obj) {
  AcDbBlockReference* ref = AcDbBlockReference::cast(obj);
  if (!ref) return;
  AcDbBlockTableRecord* def = nullptr;
  if (acdbOpenObject(def, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk) return;
  // Gathered apart from record so that index n below counts this block's attributes only, whatever
  // record already holds.
  BillRecord items;
  AcDbObjectIterator* it = ref->attributeIterator();
  for (; it && !it->done(); it->step()) {
    AcDbAttribute* att = nullptr;
    if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    BillItem item;
    // tag and textString return allocated copies, freed once they are in the item.
    ACHAR* tag = att->tag();
    ACHAR* text = att->textString();
    item.m_sName = tag ? tag : L"";
    item.m_sValue = text ? text : L"";
    acad_free(tag);
    acad_free(text);
    att->close();
    items.Add(item);
  }
  delete it;
  // With the setting at 1, also the starting value here, the item names become the prompts of the
  // attribute definitions instead of the tags.
  int prompts = 1;
  CJSysVar::GetVar(L"DWG_N_STATNORP", prompts);
  if (prompts == 1) {
    AcDbBlockTableRecordIterator walk(def, true, true);
    INT_PTR n = 0;
    // Prompts are matched by position, not by tag: the second attribute definition names the
    // second attribute. The walk ends as soon as every item has its prompt.
    for (; !walk.done() && n < items.GetSize(); walk.step()) {
      AcDbEntity* ent = nullptr;
      if (walk.getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
      if (AcDbAttributeDefinition* attdef = AcDbAttributeDefinition::cast(ent)) {
        ACHAR* prompt = attdef->prompt();
        items[n++].m_sName = prompt ? prompt : L"";
        acad_free(prompt);
      }
      ent->close();
    }
  }
  def->close();
  record.Append(items);
}

void CAcOpr::GetAttBlock(BillRecord& record, AcDbObjectId id) {
  withObject(id, AcDb::kForRead, [&](AcDbObject* o) {
    GetAttBlock(record, o);
    return 1;
  });
}

// Items of all the blocks pile up in record in the order of ids, since each call appends.
void CAcOpr::GetAttBlock(BillRecord& record, AcDbObjectIdArray ids) {
  for (int i = 0; i < ids.length(); ++i) GetAttBlock(record, ids[i]);
}

// ---- definition lists ---------------------------------------------------------------

namespace {
// Finds only the first item with the code. A lightweight polyline has one group 10 per vertex, so
// for it the Get and Set functions below reach just the first vertex. The pointer leads into the
// list and dies with it.
resbuf* itemOf(resbuf* list, int code) {
  for (resbuf* rb = list; rb; rb = rb->rbnext)
    if (rb->restype == (short)code) return rb;
  return nullptr;
}
}  // namespace

// In these overloads the type of value picks the resbuf member, and the code is not checked
// against it. The caller must match them: 62 with int, 40 with double, 8 with CString, 10 with
// double[3]. If the code is absent they return RTERROR and leave value alone.
int CAcOpr::GetListValue(resbuf* list, int code, int& value) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  value = rb->resval.rint;
  return RTNORM;
}
int CAcOpr::GetListValue(resbuf* list, int code, double& value) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  value = rb->resval.rreal;
  return RTNORM;
}
int CAcOpr::GetListValue(resbuf* list, int code, CString& value) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  // The text is copied into the CString, so it outlives the release of the list.
  value = rb->resval.rstring ? rb->resval.rstring : L"";
  return RTNORM;
}
int CAcOpr::GetListValue(resbuf* list, int code, double value[3]) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  for (int i = 0; i < 3; ++i) value[i] = rb->resval.rpoint[i];
  return RTNORM;
}
int CAcOpr::GetListValue(resbuf* list, int code, ads_name value) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  value[0] = rb->resval.rlname[0];
  value[1] = rb->resval.rlname[1];
  return RTNORM;
}
// The SetListValue forms change an existing item in place and do not add one: a missing code gives
// RTERROR and an unchanged list.
int CAcOpr::SetListValue(resbuf* list, int code, int value) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  // The member holds 16 bits, so value must lie within -32768 and 32767.
  rb->resval.rint = (short)value;
  return RTNORM;
}
int CAcOpr::SetListValue(resbuf* list, int code, double value) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  rb->resval.rreal = value;
  return RTNORM;
}
int CAcOpr::SetListValue(resbuf* list, int code, CString value) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  // The list owns its string and releases it with the host's allocator, so the old one is freed
  // and the new one allocated through acad_free and acad_malloc.
  acad_free(rb->resval.rstring);
  // One more for the closing zero: WALL needs 5 characters, or 10 bytes with two-byte ACHAR.
  size_t n = (size_t)value.GetLength() + 1;
  rb->resval.rstring = static_cast<ACHAR*>(acad_malloc(n * sizeof(ACHAR)));
  std::memcpy(rb->resval.rstring, (LPCWSTR)value, n * sizeof(ACHAR));
  return RTNORM;
}
int CAcOpr::SetListValue(resbuf* list, int code, double value[3]) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = value[i];
  return RTNORM;
}
int CAcOpr::SetListValue(resbuf* list, int code, ads_name value) {
  resbuf* rb = itemOf(list, code);
  if (!rb) return RTERROR;
  rb->resval.rlname[0] = value[0];
  rb->resval.rlname[1] = value[1];
  return RTNORM;
}

namespace {
template <class T>
int getEnt(ads_name ent, int code, T&& value) {
  // acdbEntGet builds a new list on each call, which is released here whether or not the code was
  // found.
  resbuf* list = acdbEntGet(ent);
  if (!list) return RTERROR;
  int rc = CAcOpr::GetListValue(list, code, value);
  acutRelRb(list);
  return rc;
}
template <class T>
int setEnt(ads_name ent, int code, T&& value) {
  resbuf* list = acdbEntGet(ent);
  if (!list) return RTERROR;
  int rc = CAcOpr::SetListValue(list, code, value);
  // The entity is updated only after the item was found and changed. A group that acdbEntGet
  // leaves out cannot be set this way: an entity coloured BYLAYER has no group 62, so setting it
  // returns RTERROR.
  if (rc == RTNORM) rc = acdbEntMod(list);
  acutRelRb(list);
  return rc;
}
}  // namespace

int CAcOpr::GetEntValue(ads_name ent, int code, CString& value) { return getEnt(ent, code, value); }
int CAcOpr::GetEntValue(ads_name ent, int code, int& value) { return getEnt(ent, code, value); }
int CAcOpr::GetEntValue(ads_name ent, int code, ads_name value) {
  resbuf* list = acdbEntGet(ent);
  if (!list) return RTERROR;
  int rc = GetListValue(list, code, value);
  acutRelRb(list);
  return rc;
}
int CAcOpr::GetEntValue(ads_name ent, int code, double& value) { return getEnt(ent, code, value); }
int CAcOpr::GetEntValue(ads_name ent, int code, double value[3]) {
  resbuf* list = acdbEntGet(ent);
  if (!list) return RTERROR;
  int rc = GetListValue(list, code, value);
  acutRelRb(list);
  return rc;
}
int CAcOpr::SetEntValue(ads_name ent, int code, CString value) { return setEnt(ent, code, value); }
int CAcOpr::SetEntValue(ads_name ent, int code, int value) { return setEnt(ent, code, value); }
int CAcOpr::SetEntValue(ads_name ent, int code, double value) { return setEnt(ent, code, value); }
// All three coordinates are replaced together; to change one, read the point first and pass the
// other two back.
int CAcOpr::SetEntValue(ads_name ent, int code, double value[3]) {
  resbuf* list = acdbEntGet(ent);
  if (!list) return RTERROR;
  int rc = SetListValue(list, code, value);
  if (rc == RTNORM) rc = acdbEntMod(list);
  acutRelRb(list);
  return rc;
}

// Maps a DXF group code to a kind number by looking up its range, both ends included: 8 falls in 0
// to 9 and gives 3, 10 gives 1, 62 gives 2, 1071 gives 5. Codes in no range, such as 80 or 101,
// give -1.
int CAcOpr::GetDxfType(int code) {
  struct Range {
    int from, to, kind;
  };
  // The ranges do not overlap, so their order does not affect the result. A new range must keep to
  // that, because the first match wins.
  static const Range ranges[] = {
      {40, 59, 0},     {110, 149, 0},   {210, 239, 0},   {460, 469, 0},   {1010, 1059, 0}, {10, 39, 1},
      {60, 79, 2},     {170, 179, 2},   {270, 299, 2},   {370, 389, 2},   {400, 409, 2},   {1060, 1070, 2},
      {0, 9, 3},       {100, 100, 3},   {102, 102, 3},   {300, 309, 3},   {410, 419, 3},   {430, 439, 3},
      {470, 479, 3},   {999, 1009, 3},  {90, 99, 5},     {420, 429, 5},   {440, 459, 5},   {1071, 1071, 5},
      {310, 319, 6},   {105, 105, 7},   {320, 369, 7},   {390, 399, 7},
  };
  for (const Range& r : ranges)
    if (code >= r.from && code <= r.to) return r.kind;
  return -1;
}

// ---- filing ---------------------------------------------------------------------------

namespace {
// Files a 32-bit count followed by x, y and z of each element, so three points take 4 + 3 * 24 =
// 76 bytes. Both branches must keep the same order and widths, or stored data can no longer be
// read.
template <class Array, class Element>
int fileArray(CArchive& ar, Array& list) {
  if (ar.IsStoring()) {
    ar << (int32_t)list.length();
    for (int i = 0; i < list.length(); ++i) ar << list[i].x << list[i].y << list[i].z;
  } else {
    // Loading replaces the list: old elements go first, and a count of 0 leaves it empty.
    list.setLogicalLength(0);
    int32_t n = 0;
    ar >> n;
    for (int32_t i = 0; i < n; ++i) {
      Element e;
      ar >> e.x >> e.y >> e.z;
      list.append(e);
    }
  }
  return 1;
}
}  // namespace

int CAcOpr::ESerialize(CArchive& ar, AcGePoint3dArray& points) {
  return fileArray<AcGePoint3dArray, AcGePoint3d>(ar, points);
}
int CAcOpr::ESerialize(CArchive& ar, AcGeVector3dArray& vectors) {
  return fileArray<AcGeVector3dArray, AcGeVector3d>(ar, vectors);
}
// A single vector is filed as its three coordinates without a count, so it cannot be read back
// with the array form.
int CAcOpr::ESerialize(CArchive& ar, AcGeVector3d& vector) {
  if (ar.IsStoring())
    ar << vector.x << vector.y << vector.z;
  else
    ar >> vector.x >> vector.y >> vector.z;
  return 1;
}
