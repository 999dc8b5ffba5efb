// Symbol tables, their records and iterators.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include "dbimpl.h"

// Implements the named tables of a drawing, the records they hold, and the iterators over tables
// and blocks. A table keeps an ordered list of record ids plus a lower-case name index; add and
// setName check the name and keep the index in step, and getAt tries the index before it scans the
// list. Blocks keep their entities in a similar list, filled by appendAcDbEntity. New objects go
// through the database's own add call and are listed only when that succeeds. Each dwgInFields
// reads what its dwgOutFields wrote, in the same order, so the two must change together.
ZK_DEFINE_BUILTIN(AcDbSymbolTable, AcDbObject, L"TABLE", nullptr)
ZK_DEFINE_BUILTIN(AcDbSymbolTableRecord, AcDbObject, L"", nullptr)
ZK_DEFINE_BUILTIN(AcDbBlockTable, AcDbSymbolTable, L"TABLE", ACRX_CONSTRUCTOR_FN(AcDbBlockTable))
ZK_DEFINE_BUILTIN(AcDbLayerTable, AcDbSymbolTable, L"TABLE", ACRX_CONSTRUCTOR_FN(AcDbLayerTable))
ZK_DEFINE_BUILTIN(AcDbTextStyleTable, AcDbSymbolTable, L"TABLE", ACRX_CONSTRUCTOR_FN(AcDbTextStyleTable))
ZK_DEFINE_BUILTIN(AcDbLinetypeTable, AcDbSymbolTable, L"TABLE", ACRX_CONSTRUCTOR_FN(AcDbLinetypeTable))
ZK_DEFINE_BUILTIN(AcDbDimStyleTable, AcDbSymbolTable, L"TABLE", ACRX_CONSTRUCTOR_FN(AcDbDimStyleTable))
ZK_DEFINE_BUILTIN(AcDbRegAppTable, AcDbSymbolTable, L"TABLE", ACRX_CONSTRUCTOR_FN(AcDbRegAppTable))
ZK_DEFINE_BUILTIN(AcDbViewTable, AcDbSymbolTable, L"TABLE", ACRX_CONSTRUCTOR_FN(AcDbViewTable))
ZK_DEFINE_BUILTIN(AcDbBlockTableRecord, AcDbSymbolTableRecord, L"BLOCK_RECORD", ACRX_CONSTRUCTOR_FN(AcDbBlockTableRecord))
ZK_DEFINE_BUILTIN(AcDbLayerTableRecord, AcDbSymbolTableRecord, L"LAYER", ACRX_CONSTRUCTOR_FN(AcDbLayerTableRecord))
ZK_DEFINE_BUILTIN(AcDbTextStyleTableRecord, AcDbSymbolTableRecord, L"STYLE", ACRX_CONSTRUCTOR_FN(AcDbTextStyleTableRecord))
ZK_DEFINE_BUILTIN(AcDbLinetypeTableRecord, AcDbSymbolTableRecord, L"LTYPE", ACRX_CONSTRUCTOR_FN(AcDbLinetypeTableRecord))
ZK_DEFINE_BUILTIN(AcDbDimStyleTableRecord, AcDbSymbolTableRecord, L"DIMSTYLE", ACRX_CONSTRUCTOR_FN(AcDbDimStyleTableRecord))
ZK_DEFINE_BUILTIN(AcDbRegAppTableRecord, AcDbSymbolTableRecord, L"APPID", ACRX_CONSTRUCTOR_FN(AcDbRegAppTableRecord))
ZK_DEFINE_BUILTIN(AcDbViewTableRecord, AcDbSymbolTableRecord, L"VIEW", ACRX_CONSTRUCTOR_FN(AcDbViewTableRecord))

struct AcDbSymbolTable::Index {
    std::unordered_map<std::wstring, AcDbObjectId> byName;   // lower-case name -> record
};

// Accepts 1 to 255 characters, with no control character below 32, none of the listed punctuation
// and no space at either end. A star passes only in first place and only with allowStar, so "*U1"
// is valid for a block while "A*1" is refused for any record.
static bool validSymbolName(const std::wstring& n, bool allowStar) {
    if (n.empty() || n.size() > 255) return false;
    for (size_t i = 0; i < n.size(); ++i) {
        wchar_t c = n[i];
        if (c < 32 || wcschr(L"<>/\\\":;?,=`|", c)) return false;
        if (c == L'*' && !(allowStar && i == 0)) return false;
    }
    if (n[0] == L' ' || n[n.size() - 1] == L' ') return false;
    return true;
}

// ---- record base
AcDbSymbolTableRecord::AcDbSymbolTableRecord() : m_flags(0) {}
AcDbSymbolTableRecord::~AcDbSymbolTableRecord() {}
// The caller receives a new string of its own and has to free it.
Acad::ErrorStatus AcDbSymbolTableRecord::getName(ACHAR*& name) const { acutNewString(m_name.c_str(), name); return Acad::eOk; }
// A record outside a database has only the form of its name checked. Once filed, it must be open
// for write and the name must be free in the owning table. A null name counts as empty and is
// refused.
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name) {
    std::wstring n = name ? name : L"";
    bool isBlock = AcDbBlockTableRecord::cast(this) != nullptr;
    if (!validSymbolName(n, isBlock)) return Acad::eInvalidSymbolTableName;
    if (stubPtr() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
    AcDbObjectId owner = ownerId();
    if (stubPtr() && owner.isValid()) {
        AcDbSymbolTable* t = AcDbSymbolTable::cast(owner.stub()->obj);
        if (t) {
            AcDbObjectId other;
            // The record found may be this one, which is what allows a mere change of case such as
            // "Door" to "DOOR".
            if (t->getAt(n.c_str(), other) == Acad::eOk && other != objectId()) return Acad::eDuplicateKey;
            // Has to run while m_name still holds the old name, because indexRename finds the old
            // entry by it.
            t->indexRename(objectId(), m_name, n);
        }
    }
    m_name = n;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    f->writeString(m_name.c_str());
    f->writeInt16(m_flags);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSymbolTableRecord::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readString(m_name);
    f->readInt16(&m_flags);
    return f->filerStatus();
}

// ---- table base
AcDbSymbolTable::AcDbSymbolTable() : m_index(new Index), m_anonCounter(0) {}
AcDbSymbolTable::~AcDbSymbolTable() { delete m_index; }

// Makes the index afresh from m_ids, as is needed when the whole list has been replaced. Ids that
// name nothing are left out. Between two live records, or two erased ones, of the same name, the
// first in the list keeps the entry.
void AcDbSymbolTable::rebuildIndex() {
    m_index->byName.clear();
    for (AcDbObjectId id : m_ids) {
        if (!id.isValid()) continue;
        std::wstring k = zkLower(zkRecordName(id));
        auto it = m_index->byName.find(k);
        // A live record wins over an erased one of the same name.
        if (it == m_index->byName.end() || (it->second.isErased() && !id.isErased())) m_index->byName[k] = id;
    }
}
// Lists the id without checking the name, and leaves a live holder of that name in the index. If
// "Door" is held by an erased record, the new one takes over the entry while the erased one stays
// in m_ids.
void AcDbSymbolTable::addRaw(AcDbObjectId id, const std::wstring& name) {
    m_ids.push_back(id);
    std::wstring k = zkLower(name);
    auto it = m_index->byName.find(k);
    if (it == m_index->byName.end() || it->second.isErased() || !it->second.isValid()) m_index->byName[k] = id;
}
void AcDbSymbolTable::indexRename(AcDbObjectId id, const std::wstring& oldName, const std::wstring& newName) {
    auto it = m_index->byName.find(zkLower(oldName));
    // The entry may belong to another record with the same old name, and then it must stay.
    if (it != m_index->byName.end() && it->second == id) m_index->byName.erase(it);
    m_index->byName[zkLower(newName)] = id;
}
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErased) const {
    id = AcDbObjectId();
    if (!name) return Acad::eInvalidInput;
    // Erased records stay listed, so several records can share a name while the index knows only
    // one of them. When that one is erased and the caller wants a live record, the scan below can
    // still find it, at the cost of comparing names one by one.
    auto it = m_index->byName.find(zkLower(name));
    if (it != m_index->byName.end() && it->second.isValid() && (getErased || !it->second.isErased())) {
        id = it->second;
        return Acad::eOk;
    }
    // The index keeps one record per name; look for another live one.
    for (AcDbObjectId r : m_ids)
        if (r.isValid() && !r.isErased() && zkEqualNoCase(zkRecordName(r), name)) { id = r; return Acad::eOk; }
    // Live records have been ruled out by the pass above, so this one can only find an erased
    // record.
    if (getErased)
        for (AcDbObjectId r : m_ids)
            if (r.isValid() && zkEqualNoCase(zkRecordName(r), name)) { id = r; return Acad::eOk; }
    return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode, bool openErased) const {
    rec = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(name, id, openErased);
    if (es != Acad::eOk) return es;
    AcDbObject* o = nullptr;
    // openErased is needed in both steps: the lookup must accept an erased record, and so must the
    // open.
    es = zkOpen(o, id, mode, openErased);
    if (es == Acad::eOk) rec = static_cast<AcDbSymbolTableRecord*>(o);
    return es;
}
bool AcDbSymbolTable::has(const ACHAR* name) const {
    AcDbObjectId id;
    return getAt(name, id) == Acad::eOk;
}
// An erased record counts as absent here, even though its id is still in m_ids.
bool AcDbSymbolTable::has(AcDbObjectId id) const {
    if (!id.isValid() || id.isErased()) return false;
    for (AcDbObjectId r : m_ids)
        if (r == id) return true;
    return false;
}
// Ids that name nothing are left out in either mode, so the result can be smaller than the list
// even with countErased.
int AcDbSymbolTable::numRecords(bool countErased) const {
    int n = 0;
    for (AcDbObjectId r : m_ids)
        if (r.isValid() && (countErased || !r.isErased())) ++n;
    return n;
}
Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* rec) {
    AcDbObjectId id;
    return add(id, rec);
}
// Files a new record under this table. The table must itself be in a database and open for write,
// and the record must be in no database and be of the class that recordClass gives. These checks
// come before any change to the record, and id is null when one of them fails.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* rec) {
    id = AcDbObjectId();
    if (!rec) return Acad::eNullObjectPointer;
    if (!stubPtr()) return Acad::eNoDatabase;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    if (rec->stubPtr()) return Acad::eAlreadyInDb;
    if (!rec->isKindOf(recordClass())) return Acad::eWrongObjectType;
    std::wstring name = rec->name();
    bool isBlock = recordClass() == AcDbBlockTableRecord::desc();
    if (isBlock && acdbIsAnonymousName(name.c_str())) {
        // "*U" becomes "*U<n>", never found again under the name given.
        std::wstring base = name;
        // Draws numbers until one gives a free name: with base "*U", if "*U5" is taken the loop
        // draws again. This branch therefore has no duplicate key error, unlike the one for
        // ordinary names.
        do {
            name = base + std::to_wstring(nextAnonymous());
        } while (has(name.c_str()));
    } else {
        if (!validSymbolName(name, isBlock)) return Acad::eInvalidSymbolTableName;
        if (has(name.c_str())) return Acad::eDuplicateKey;
    }
    // Set before the record is filed, so it goes into the database under its final name and not as
    // the bare "*U".
    rec->setNameRaw(name);
    Acad::ErrorStatus es = database()->impl()->add(rec, objectId(), id);
    if (es != Acad::eOk) return es;
    // Reached only when the database has accepted the record, so a failed add leaves the list and
    // the index as they were.
    addRaw(id, name);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& it, bool atBeginning, bool skipDeleted) const {
    it = new AcDbSymbolTableIterator(this, atBeginning, skipDeleted);
    return Acad::eOk;
}
namespace {
// The ids a table or a block owns, filed as a count and the ids. A count that cannot be read or is
// beyond most fails and leaves ids as they were; a failure inside the list stops it and stays in the filer.
void writeOwnedIds(AcDbDwgFiler* f, const std::vector<AcDbObjectId>& ids) {
    // The ids are filed without a filter, erased ones included, so the count always equals the
    // number of ids that follow.
    f->writeInt32((Adesk::Int32)ids.size());
    for (AcDbObjectId id : ids) f->writeHardOwnershipId(id);
}
Acad::ErrorStatus readOwnedIds(AcDbDwgFiler* f, std::vector<AcDbObjectId>& ids, Adesk::Int32 most) {
    Adesk::Int32 n = 0;
    f->readInt32(&n);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    if (n < 0 || n > most) { f->setFilerStatus(Acad::eInvalidInput); return Acad::eInvalidInput; }
    // The list grows as ids arrive instead of being sized to n, so a large count with little data
    // behind it takes no memory up front. Null ids are dropped, so the list may end shorter than
    // n.
    ids.clear();
    for (int i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
        AcDbObjectId id;
        f->readHardOwnershipId(&id);
        if (!id.isNull()) ids.push_back(id);
    }
    return Acad::eOk;
}
}  // namespace
Acad::ErrorStatus AcDbSymbolTable::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    writeOwnedIds(f, m_ids);
    f->writeInt32(m_anonCounter);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSymbolTable::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    // Returning here is consistent: the old list is still in place and the index still matches it.
    if ((es = readOwnedIds(f, m_ids, 50000000)) != Acad::eOk) return es;
    f->readInt32(&m_anonCounter);
    // The index is not filed, so it has to be derived from the ids just read; otherwise getAt
    // would answer from the entries of the old list.
    rebuildIndex();
    return f->filerStatus();
}

// ---- iterators
namespace {
// Both iterators walk a list of ids taken when they were made: ids that name
// nothing, and erased ones when asked, are passed over.
void skipIds(const std::vector<AcDbObjectId>& ids, int& i, bool skipDeleted, bool forward) {
    while (i >= 0 && i < (int)ids.size() && (!ids[i].isValid() || (skipDeleted && ids[i].isErased()))) i += forward ? 1 : -1;
}
// Both ends count as past, since i is -1 after a backward walk and the list size after a forward
// one.
bool pastIds(const std::vector<AcDbObjectId>& ids, int i) { return i < 0 || i >= (int)ids.size(); }
// Settles on the first or last id that is not passed over. An empty list gives 0 going forward and
// -1 going backward, and pastIds reports both as done.
void startIds(const std::vector<AcDbObjectId>& ids, int& i, bool& skipping, bool atBeginning, bool skipDeleted) {
    skipping = skipDeleted;
    i = atBeginning ? 0 : (int)ids.size() - 1;
    skipIds(ids, i, skipping, atBeginning);
}
// The skip rule is stored first because this step already uses it. With ids A, B and C, where B is
// erased, a forward step from A with skipDeleted moves i from 0 to 1 and on to 2.
void stepIds(const std::vector<AcDbObjectId>& ids, int& i, bool& skipping, bool forward, bool skipDeleted) {
    skipping = skipDeleted;
    i += forward ? 1 : -1;
    skipIds(ids, i, skipping, forward);
}
// Lands on the exact id, even an erased one that the walk itself would pass over. If the id is not
// listed, i keeps its place.
Acad::ErrorStatus seekId(const std::vector<AcDbObjectId>& ids, int& i, AcDbObjectId id) {
    for (size_t k = 0; k < ids.size(); ++k)
        if (ids[k] == id) {
            i = (int)k;
            return Acad::eOk;
        }
    return Acad::eKeyNotFound;
}
}  // namespace
// The walk itself is the same for both; only the name of the id getter differs.
#define ZK_DEFINE_ID_WALK(ITER, GET_ID)                                                                               \
    void ITER::skip(bool forward) { skipIds(m_ids, m_i, m_skipDeleted, forward); }                                  \
    void ITER::start(bool atBeginning, bool skipDeleted) { startIds(m_ids, m_i, m_skipDeleted, atBeginning, skipDeleted); } \
    bool ITER::done() const { return pastIds(m_ids, m_i); }                                                          \
    void ITER::step(bool forward, bool skipDeleted) { stepIds(m_ids, m_i, m_skipDeleted, forward, skipDeleted); }   \
    Acad::ErrorStatus ITER::GET_ID(AcDbObjectId& id) const {                                                          \
        if (done()) return Acad::eInvalidIndex;                                                                       \
        id = m_ids[m_i];                                                                                              \
        return Acad::eOk;                                                                                             \
    }                                                                                                                 \
    Acad::ErrorStatus ITER::seek(AcDbObjectId id) { return seekId(m_ids, m_i, id); }
// A null table gives an empty list, so such an iterator is done from the start.
AcDbSymbolTableIterator::AcDbSymbolTableIterator(const AcDbSymbolTable* t, bool atBeginning, bool skipDeleted)
    : m_ids(t ? t->recordIds() : std::vector<AcDbObjectId>()), m_i(0), m_skipDeleted(skipDeleted) {
    start(atBeginning, skipDeleted);
}
ZK_DEFINE_ID_WALK(AcDbSymbolTableIterator, getRecordId)
Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode, bool openErased) const {
    rec = nullptr;
    if (done()) return Acad::eInvalidIndex;
    AcDbObject* o = nullptr;
    Acad::ErrorStatus es = zkOpen(o, m_ids[m_i], mode, openErased);
    if (es == Acad::eOk) rec = static_cast<AcDbSymbolTableRecord*>(o);
    return es;
}

// Gives a table and its iterator typed versions of the base calls. The static_cast relies on add,
// which refuses a record whose class does not derive from recordClass. When the base call fails,
// its pointer is still null, and so is the typed one.
#define ZK_DEFINE_TABLE(TABLE, RECORD, ITER) \
    Acad::ErrorStatus ITER::getRecord(RECORD*& rec, AcDb::OpenMode mode, bool openErased) const { \
        AcDbSymbolTableRecord* r = nullptr; \
        Acad::ErrorStatus es = AcDbSymbolTableIterator::getRecord(r, mode, openErased); \
        rec = static_cast<RECORD*>(r); \
        return es; \
    } \
    Acad::ErrorStatus TABLE::getAt(const ACHAR* name, RECORD*& rec, AcDb::OpenMode mode, bool openErased) const { \
        AcDbSymbolTableRecord* r = nullptr; \
        Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, r, mode, openErased); \
        rec = static_cast<RECORD*>(r); \
        return es; \
    } \
    Acad::ErrorStatus TABLE::add(RECORD* rec) { return AcDbSymbolTable::add(rec); } \
    Acad::ErrorStatus TABLE::add(AcDbObjectId& id, RECORD* rec) { return AcDbSymbolTable::add(id, rec); } \
    Acad::ErrorStatus TABLE::newIterator(ITER*& it, bool atBeginning, bool skipDeleted) const { \
        it = new ITER(this, atBeginning, skipDeleted); \
        return Acad::eOk; \
    } \
    AcRxClass* TABLE::recordClass() const { return RECORD::desc(); }

// A new table type needs a line here as well as ZK_DEFINE_BUILTIN lines for the table and for its
// record.
ZK_DEFINE_TABLE(AcDbBlockTable, AcDbBlockTableRecord, AcDbBlockTableIterator)
ZK_DEFINE_TABLE(AcDbLayerTable, AcDbLayerTableRecord, AcDbLayerTableIterator)
ZK_DEFINE_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord, AcDbTextStyleTableIterator)
ZK_DEFINE_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord, AcDbLinetypeTableIterator)
ZK_DEFINE_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord, AcDbDimStyleTableIterator)
ZK_DEFINE_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord, AcDbRegAppTableIterator)
ZK_DEFINE_TABLE(AcDbViewTable, AcDbViewTableRecord, AcDbViewTableIterator)

// ---- block table records
AcDbBlockTableRecord::AcDbBlockTableRecord() : m_hasAttDefs(false), m_explodable(true) {}
AcDbBlockTableRecord::~AcDbBlockTableRecord() {}

// Refuses to erase a block that a live insert still uses, found by going through the objects of
// the database one after another. Un-erasing passes without a check, and so does a block that is
// in no database.
Acad::ErrorStatus AcDbBlockTableRecord::subErase(bool erasing) {
    if (!erasing || !database()) return Acad::eOk;
    AcDbObjectId self = objectId();
    for (auto& s : database()->impl()->stubs) {
        if (!s.obj || s.dead || s.erased) continue;
        auto* ref = AcDbBlockReference::cast(s.obj);
        if (!ref || ref->blockTableRecord() != self) continue;
        // its own inserts and those inside erased definitions do not hold it
        AcDbObjectId owner = ref->ownerId();
        // For example, a block inserted only inside block B can go once B is erased, while one
        // insert in model space is enough for eInvalidInput.
        if (owner == self || owner.isErased()) continue;
        return Acad::eInvalidInput;
    }
    return Acad::eOk;
}
// Layout blocks start with a star too and have to be taken out: "*U12" is anonymous,
// "*Model_Space" is not.
bool AcDbBlockTableRecord::isAnonymous() const {
    const ACHAR* n = name();
    return n[0] == L'*' && !isLayout();
}
bool AcDbBlockTableRecord::isLayout() const {
    // Model space must match in full, paper space only by its beginning, so "*Paper_Space" and
    // "*Paper_Space0" both count. Case is ignored in both tests.
    return zkEqualNoCase(name(), ACDB_MODEL_SPACE) || zkLower(name()).rfind(L"*paper_space", 0) == 0;
}
Acad::ErrorStatus AcDbBlockTableRecord::comments(ACHAR*& s) const { acutNewString(m_comments.c_str(), s); return Acad::eOk; }
Acad::ErrorStatus AcDbBlockTableRecord::pathName(ACHAR*& s) const { acutNewString(m_path.c_str(), s); return Acad::eOk; }
// Takes the id off the list and keeps the order of the rest; an id that is not listed is ignored.
// The entity itself is not touched.
void AcDbBlockTableRecord::removeRaw(AcDbObjectId id) {
    for (size_t i = 0; i < m_ents.size(); ++i)
        if (m_ents[i] == id) { m_ents.erase(m_ents.begin() + i); return; }
}
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* ent) {
    AcDbObjectId id;
    return appendAcDbEntity(id, ent);
}
// Finds the record in the given table that has the same name as the foreign one. The result is
// null when either object cannot be reached or the name is not there, and the caller then applies
// its own fallback.
static AcDbObjectId sameNamed(AcDbDatabase* db, AcDbObjectId tableId, AcDbObjectId foreign) {
    AcDbSymbolTable* t = zkObjectAs<AcDbSymbolTable>(tableId);
    AcDbSymbolTableRecord* r = zkObjectAs<AcDbSymbolTableRecord>(foreign);
    AcDbObjectId id;
    if (!t || !r) return id;
    t->getAt(r->name(), id);
    (void)db;
    return id;
}
// Files a new entity under this block. The refusals come before the first change, so an entity
// turned away by them keeps its layer, linetype and text style.
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent) {
    id = AcDbObjectId();
    if (!ent) return Acad::eNullEntityPointer;
    if (!stubPtr()) return Acad::eMustFirstAddBlockToDb;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    if (ent->stubPtr()) return Acad::eAlreadyInDb;
    // A block that ended up containing itself could never be fully expanded, so an insert is
    // checked against this block before it is accepted.
    if (auto* ref = AcDbBlockReference::cast(ent))
        if (zkBlockInserts(ref->blockTableRecord(), objectId())) return Acad::eSelfReference;
    AcDbDatabase* db = database();
    AcDbDatabase::Impl* im = db->impl();
    // Properties that name records of another (or no) database are taken by name here.
    if (ent->layerId().database() != db) {
        // An entity on a foreign layer "Walls" moves to this drawing's own "Walls" if there is
        // one, and otherwise to the current layer.
        AcDbObjectId l = sameNamed(db, im->layerTable, ent->layerId());
        ent->setLayer(l.isNull() ? im->clayer : l);
    }
    if (ent->linetypeId().database() != db) {
        // Here the fallback is byLayer, so an entity whose linetype name is unknown follows its
        // layer.
        AcDbObjectId l = sameNamed(db, im->linetypeTable, ent->linetypeId());
        ent->setLinetype(l.isNull() ? im->byLayer : l);
    }
    if (AcDbText* t = AcDbText::cast(ent)) {
        // Text carries a style id as well, which would otherwise go on pointing at a record of
        // another drawing.
        if (t->textStyle().database() != db) {
            AcDbObjectId s = sameNamed(db, im->textStyleTable, t->textStyle());
            t->setTextStyle(s.isNull() ? im->textstyle : s);
        }
    }
    Acad::ErrorStatus es = im->add(ent, objectId(), id);
    if (es != Acad::eOk) return es;
    // Added last, so m_ents never lists an entity that the database refused.
    m_ents.push_back(id);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning, bool skipDeleted) const {
    it = new AcDbBlockTableRecordIterator(this, atBeginning, skipDeleted);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbSymbolTableRecord::dwgOutFields(f);
    f->writePoint3d(m_origin);
    f->writeString(m_comments.c_str());
    f->writeString(m_path.c_str());
    f->writeHardPointerId(m_layout);
    f->writeBool(m_hasAttDefs);
    f->writeBool(m_explodable);
    writeOwnedIds(f, m_ents);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbBlockTableRecord::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_origin);
    f->readString(m_comments);
    f->readString(m_path);
    f->readHardPointerId(&m_layout);
    f->readBool(&m_hasAttDefs);
    f->readBool(&m_explodable);
    // A count above 100000000 is refused. By then the fields above have been replaced, while
    // m_ents still holds its old ids.
    if ((es = readOwnedIds(f, m_ents, 100000000)) != Acad::eOk) return es;
    return f->filerStatus();
}

// As with tables, a null block gives an empty walk that is done at once.
AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator(const AcDbBlockTableRecord* r, bool atBeginning, bool skipDeleted)
    : m_rec(r), m_ids(r ? r->entityIds() : std::vector<AcDbObjectId>()), m_i(0), m_skipDeleted(skipDeleted) {
    start(atBeginning, skipDeleted);
}
ZK_DEFINE_ID_WALK(AcDbBlockTableRecordIterator, getEntityId)
Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& ent, AcDb::OpenMode mode, bool openErased) const {
    ent = nullptr;
    if (done()) return Acad::eInvalidIndex;
    // openErased matters when the walk was told not to skip erased entities, since the current id
    // may then be an erased one.
    return acdbOpenAcDbEntity(ent, m_ids[m_i], mode, openErased);
}

// ---- layers
AcDbLayerTableRecord::AcDbLayerTableRecord()
    : m_frozen(false), m_off(false), m_locked(false), m_vpdflt(false), m_plottable(true), m_lineweight(AcDb::kLnWtByLwDefault) {
    m_color.setColorIndex(7);
}

// The current layer of a database cannot be frozen. The id and database are tested first because a
// record outside a database has no current layer to be compared with. Thawing is always accepted.
Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool b) {
    if (b && !objectId().isNull() && database() && database()->clayer() == objectId()) return Acad::eInvalidInput;
    m_frozen = b;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLayerTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbSymbolTableRecord::dwgOutFields(f);
    f->writeBool(m_frozen); f->writeBool(m_off); f->writeBool(m_locked); f->writeBool(m_vpdflt); f->writeBool(m_plottable);
    // Method, index and rgb are all filed, because the reader chooses between index and rgb by the
    // method.
    f->writeUInt8((Adesk::UInt8)m_color.colorMethod());
    f->writeUInt16(m_color.colorIndex());
    f->writeUInt32(m_color.rgb());
    f->writeHardPointerId(m_linetype);
    f->writeHardPointerId(m_plotStyle);
    f->writeInt16((Adesk::Int16)m_lineweight);
    f->writeString(m_desc.c_str());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLayerTableRecord::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readBool(&m_frozen); f->readBool(&m_off); f->readBool(&m_locked); f->readBool(&m_vpdflt); f->readBool(&m_plottable);
    Adesk::UInt8 method = 0;
    Adesk::UInt16 index = 7;
    Adesk::UInt32 rgb = 0;
    f->readUInt8(&method); f->readUInt16(&index); f->readUInt32(&rgb);
    // A true colour is split into its bytes, so 0xFF8000 gives 255, 128 and 0. Any other method is
    // restored through the index alone, and the rgb value is dropped.
    if (method == AcCmColor::kByColor) m_color.setRGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    else m_color.setColorIndex(index);
    f->readHardPointerId(&m_linetype);
    f->readHardPointerId(&m_plotStyle);
    Adesk::Int16 lw = -3;
    f->readInt16(&lw);
    // The number is cast to the enum only if zkIsLineWeight accepts it; anything else becomes the
    // default weight.
    m_lineweight = zkIsLineWeight(lw) ? (AcDb::LineWeight)lw : AcDb::kLnWtByLwDefault;
    f->readString(m_desc);
    return f->filerStatus();
}

// ---- text styles
AcDbTextStyleTableRecord::AcDbTextStyleTableRecord()
    : m_size(0), m_xscale(1), m_oblique(0), m_prior(2.5), m_genFlags(0), m_bold(false), m_italic(false), m_charset(0), m_pitch(0) {}
namespace {
const wchar_t kFaceApp[] = L"ACAD";
// Matches the application name without regard to case. The result is x->apps.end() when there is
// none, so it must be tested before use, and x must not be null.
std::vector<AcDbObject::XData::App>::iterator findApp(AcDbObject::XData* x, const wchar_t* app) {
    return std::find_if(x->apps.begin(), x->apps.end(), [app](const AcDbObject::XData::App& a) { return zkLower(a.name) == zkLower(app); });
}
}  // namespace

// Also false for a null object and for an object without xdata.
bool zkHasXdataApp(const AcDbObject* o, const wchar_t* app) {
    AcDbObject::XData* x = o ? o->xdataStore() : nullptr;
    return x && findApp(x, app) != x->apps.end();
}

// Packs the font traits into one number: pitch in bits 0 to 7, charset in bits 8 to 15, italic in
// bit 24 and bold in bit 25. Bold with charset 204 and pitch 34 gives 0x200CC22.
// AcDbTextStyleTableRecord::font unpacks the same layout, so the two must agree.
Adesk::Int32 zkTrueTypeFlags(bool bold, bool italic, int charset, int pitch) {
    return (Adesk::Int32)((pitch & 0xFF) | ((charset & 0xFF) << 8) | (italic ? 0x1000000 : 0) | (bold ? 0x2000000 : 0));
}

// A null typeface is stored as empty. Since font turns to the xdata whenever the typeface is
// empty, an old entry left there would come back as the face.
Acad::ErrorStatus AcDbTextStyleTableRecord::setFont(const ACHAR* typeface, bool bold, bool italic, int charset, int pitch) {
    m_typeface = typeface ? typeface : L"";
    m_bold = bold; m_italic = italic; m_charset = charset; m_pitch = pitch;
    // the face read from a file's xdata is replaced, not kept beside the new one
    if (AcDbObject::XData* x = xdataStore()) {
        auto it = findApp(x, kFaceApp);
        if (it != x->apps.end()) x->apps.erase(it);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbTextStyleTableRecord::font(AcString& typeface, bool& bold, bool& italic, int& charset, int& pitch) const {
    typeface = m_typeface; bold = m_bold; italic = m_italic; charset = m_charset; pitch = m_pitch;
    // The xdata is consulted only while the record has no typeface of its own; a stored one wins
    // outright.
    AcDbObject::XData* x = m_typeface.empty() ? xdataStore() : nullptr;
    if (!x) return Acad::eOk;
    // a style read from a DXF file keeps its face in the "ACAD" xdata
    auto it = findApp(x, kFaceApp);
    if (it == x->apps.end()) return Acad::eOk;
    // In xdata, 1000 marks a string and 1071 a 32-bit integer. The first string that is not empty
    // becomes the face. A 1071 value of 0x1000022 gives pitch 34, charset 0, italic and not bold,
    // in place of the values taken from the members.
    for (const RbItem& item : it->items) {
        if (item.type == 1000 && typeface.isEmpty()) typeface = item.s.c_str();
        if (item.type == 1071) {
            pitch = (int)(item.i & 0xFF);
            charset = (int)((item.i >> 8) & 0xFF);
            italic = (item.i & 0x1000000) != 0;
            bold = (item.i & 0x2000000) != 0;
        }
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbTextStyleTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbSymbolTableRecord::dwgOutFields(f);
    f->writeDouble(m_size); f->writeDouble(m_xscale); f->writeDouble(m_oblique); f->writeDouble(m_prior);
    f->writeUInt8(m_genFlags);
    f->writeString(m_file.c_str()); f->writeString(m_bigFont.c_str()); f->writeString(m_typeface.c_str());
    f->writeBool(m_bold); f->writeBool(m_italic); f->writeInt32(m_charset); f->writeInt32(m_pitch);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbTextStyleTableRecord::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readDouble(&m_size); f->readDouble(&m_xscale); f->readDouble(&m_oblique); f->readDouble(&m_prior);
    f->readUInt8(&m_genFlags);
    f->readString(m_file); f->readString(m_bigFont); f->readString(m_typeface);
    f->readBool(&m_bold); f->readBool(&m_italic);
    Adesk::Int32 a = 0, b = 0;
    f->readInt32(&a); f->readInt32(&b);
    // The first number is the charset and the second the pitch, as dwgOutFields wrote them.
    m_charset = a; m_pitch = b;
    return f->filerStatus();
}

// ---- linetypes
AcDbLinetypeTableRecord::AcDbLinetypeTableRecord() : m_length(0), m_scaledToFit(false) {}
// The pointer leads into the record's own string, so it is good only until that text or the dash
// list changes.
Acad::ErrorStatus AcDbLinetypeTableRecord::textAt(int i, const ACHAR*& s) const {
    if (i < 0 || i >= numDashes()) return Acad::eInvalidIndex;
    s = m_dashes[i].text.c_str();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLinetypeTableRecord::setTextAt(int i, const ACHAR* s) {
    if (i < 0 || i >= numDashes()) return Acad::eInvalidIndex;
    m_dashes[i].text = s ? s : L"";
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLinetypeTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbSymbolTableRecord::dwgOutFields(f);
    f->writeString(m_comments.c_str());
    f->writeDouble(m_length);
    f->writeBool(m_scaledToFit);
    // The count goes first because the reader sizes its array from it before it reads a dash.
    f->writeInt32((Adesk::Int32)m_dashes.size());
    for (const Dash& d : m_dashes) {
        f->writeDouble(d.length); f->writeDouble(d.scale); f->writeDouble(d.rotation);
        f->writeInt32(d.shape); f->writeHardPointerId(d.style); f->writeVector2d(d.offset); f->writeString(d.text.c_str());
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLinetypeTableRecord::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readString(m_comments);
    f->readDouble(&m_length);
    f->readBool(&m_scaledToFit);
    Adesk::Int32 n = 0;
    f->readInt32(&n);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    // The bound matters because assign below creates all n dashes before one is read, unlike
    // readOwnedIds, which grows its list. A count of 12000 passes; 12001 marks the filer as failed
    // and leaves the old dashes in place.
    if (n < 0 || n > 12 * 1000) { f->setFilerStatus(Acad::eInvalidInput); return Acad::eInvalidInput; }
    m_dashes.assign(n, Dash());
    for (Dash& d : m_dashes) {
        f->readDouble(&d.length); f->readDouble(&d.scale); f->readDouble(&d.rotation);
        Adesk::Int32 s = 0;
        f->readInt32(&s);
        d.shape = s;
        f->readHardPointerId(&d.style); f->readVector2d(&d.offset); f->readString(d.text);
    }
    return f->filerStatus();
}

// ---- views
AcDbViewTableRecord::AcDbViewTableRecord() : m_height(1), m_width(1), m_twist(0), m_lens(50), m_dir(0, 0, 1), m_paper(false) {}
Acad::ErrorStatus AcDbViewTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbSymbolTableRecord::dwgOutFields(f);
    f->writePoint2d(m_center); f->writeDouble(m_height); f->writeDouble(m_width); f->writeDouble(m_twist); f->writeDouble(m_lens);
    f->writePoint3d(m_target); f->writeVector3d(m_dir); f->writeBool(m_paper);
    return f->filerStatus();
}
// A view has no counts to check, so after the base fields a failed read shows only in the status
// returned at the end.
Acad::ErrorStatus AcDbViewTableRecord::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint2d(&m_center); f->readDouble(&m_height); f->readDouble(&m_width); f->readDouble(&m_twist); f->readDouble(&m_lens);
    f->readPoint3d(&m_target); f->readVector3d(&m_dir); f->readBool(&m_paper);
    return f->filerStatus();
}

// ---- dimension styles

AcDbDimStyleTableRecord::AcDbDimStyleTableRecord() : m_v(new Vars) {}
// The record owns m_v, which the constructor made.
AcDbDimStyleTableRecord::~AcDbDimStyleTableRecord() { delete m_v; }
#define ZK_DV_R(n, N, c, d) double AcDbDimStyleTableRecord::n() const { return m_v->n; } \
    Acad::ErrorStatus AcDbDimStyleTableRecord::set##N(double v) { m_v->n = v; return Acad::eOk; }
#define ZK_DV_S(n, N, c, d) int AcDbDimStyleTableRecord::n() const { return m_v->n; } \
    Acad::ErrorStatus AcDbDimStyleTableRecord::set##N(int v) { m_v->n = v; return Acad::eOk; }
// The getter returns the record's own text. The setter turns null into an empty string, because a
// std::wstring cannot be assigned from a null pointer.
#define ZK_DV_T(n, N, c) const ACHAR* AcDbDimStyleTableRecord::n() const { return m_v->n.c_str(); } \
    Acad::ErrorStatus AcDbDimStyleTableRecord::set##N(const ACHAR* v) { m_v->n = v ? v : L""; return Acad::eOk; }
#define ZK_DV_I(n, N, c) AcDbObjectId AcDbDimStyleTableRecord::n() const { return m_v->n; } \
    Acad::ErrorStatus AcDbDimStyleTableRecord::set##N(AcDbObjectId v) { m_v->n = v; return Acad::eOk; }
// The macros are undefined right after use, because getVar, setVar and the two filing methods
// define them again with other bodies.
ZK_DIMVARS(ZK_DV_R, ZK_DV_S, ZK_DV_T, ZK_DV_I)
#undef ZK_DV_R
#undef ZK_DV_S
#undef ZK_DV_T
#undef ZK_DV_I

Acad::ErrorStatus AcDbDimStyleTableRecord::setBlockByName(int group, const ACHAR* name) {
    AcDbObjectId id;
    // A null or empty name skips the lookup, so the variable is cleared to a null id even when no
    // database is at hand.
    if (name && *name) {
        // A style that is not yet in a database has its block names looked up in the working
        // database.
        AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
        AcDbSymbolTable* blocks = db ? zkObjectAs<AcDbSymbolTable>(db->blockTableId()) : nullptr;
        if (!blocks) return Acad::eNoDatabase;
        // Leaves before the switch, so an unknown name does not disturb the current setting.
        if (blocks->getAt(name, id) != Acad::eOk) return Acad::eKeyNotFound;
    }
    // The group code selects the variable. Codes other than 341, 342 and 343 end in dimblk2, for
    // which setDimblk2 passes 344.
    switch (group) {
    case 341: m_v->dimldrblk = id; break;
    case 342: m_v->dimblk = id; break;
    case 343: m_v->dimblk1 = id; break;
    default: m_v->dimblk2 = id; break;
    }
    return Acad::eOk;
}
// These four take a block name, next to the generated setters that take an id. The number passed
// must match the case for that variable in setBlockByName.
Acad::ErrorStatus AcDbDimStyleTableRecord::setDimblk(const ACHAR* n) { return setBlockByName(342, n); }
Acad::ErrorStatus AcDbDimStyleTableRecord::setDimblk1(const ACHAR* n) { return setBlockByName(343, n); }
Acad::ErrorStatus AcDbDimStyleTableRecord::setDimblk2(const ACHAR* n) { return setBlockByName(344, n); }
Acad::ErrorStatus AcDbDimStyleTableRecord::setDimldrblk(const ACHAR* n) { return setBlockByName(341, n); }

// Fills rb with the variable that has this group code and returns false when there is none.
// restype and rbnext are set in either case, so only the return value tells whether resval was
// filled.
bool AcDbDimStyleTableRecord::getVar(int group, resbuf& rb) const {
    rb.restype = (short)group;
    rb.rbnext = nullptr;
#define ZK_DV_R(n, N, c, d) if (group == c) { rb.resval.rreal = m_v->n; return true; }
#define ZK_DV_S(n, N, c, d) if (group == c) { rb.resval.rint = (short)m_v->n; return true; }
// The string is lent, not copied: the caller must not free it, nor use it after the variable has
// changed.
#define ZK_DV_T(n, N, c) if (group == c) { rb.resval.rstring = const_cast<ACHAR*>(m_v->n.c_str()); return true; }
#define ZK_DV_I(n, N, c) if (group == c) { acdbGetAdsName(rb.resval.rlname, m_v->n); return true; }
    ZK_DIMVARS(ZK_DV_R, ZK_DV_S, ZK_DV_T, ZK_DV_I)
#undef ZK_DV_R
#undef ZK_DV_S
#undef ZK_DV_T
#undef ZK_DV_I
    return false;
}
// Takes the value from the union member that suits the variable's kind. rb.restype is not
// consulted, so the caller must have filled the member that belongs to this group code.
bool AcDbDimStyleTableRecord::setVar(int group, const resbuf& rb) {
#define ZK_DV_R(n, N, c, d) if (group == c) { m_v->n = rb.resval.rreal; return true; }
#define ZK_DV_S(n, N, c, d) if (group == c) { m_v->n = rb.resval.rint; return true; }
#define ZK_DV_T(n, N, c) if (group == c) { m_v->n = rb.resval.rstring ? rb.resval.rstring : L""; return true; }
#define ZK_DV_I(n, N, c) if (group == c) { acdbGetObjectId(m_v->n, rb.resval.rlname); return true; }
    ZK_DIMVARS(ZK_DV_R, ZK_DV_S, ZK_DV_T, ZK_DV_I)
#undef ZK_DV_R
#undef ZK_DV_S
#undef ZK_DV_T
#undef ZK_DV_I
    return false;
}
Acad::ErrorStatus AcDbDimStyleTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbSymbolTableRecord::dwgOutFields(f);
// The values are filed without group codes, in the order of ZK_DIMVARS. Moving, adding or removing
// an entry there changes the filed layout, while dwgInFields stays in step because it expands the
// same list.
#define ZK_DV_R(n, N, c, d) f->writeDouble(m_v->n);
#define ZK_DV_S(n, N, c, d) f->writeInt32(m_v->n);
#define ZK_DV_T(n, N, c) f->writeString(m_v->n.c_str());
#define ZK_DV_I(n, N, c) f->writeHardPointerId(m_v->n);
    ZK_DIMVARS(ZK_DV_R, ZK_DV_S, ZK_DV_T, ZK_DV_I)
#undef ZK_DV_R
#undef ZK_DV_S
#undef ZK_DV_T
#undef ZK_DV_I
    return f->filerStatus();
}
Acad::ErrorStatus AcDbDimStyleTableRecord::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f);
    if (es != Acad::eOk) return es;
    Adesk::Int32 tmp = 0;
    (void)tmp;
#define ZK_DV_R(n, N, c, d) f->readDouble(&m_v->n);
// The braces give each expansion its own t, so the name can repeat throughout the expanded list.
#define ZK_DV_S(n, N, c, d) { Adesk::Int32 t = 0; f->readInt32(&t); m_v->n = t; }
#define ZK_DV_T(n, N, c) f->readString(m_v->n);
#define ZK_DV_I(n, N, c) f->readHardPointerId(&m_v->n);
    ZK_DIMVARS(ZK_DV_R, ZK_DV_S, ZK_DV_T, ZK_DV_I)
#undef ZK_DV_R
#undef ZK_DV_S
#undef ZK_DV_T
#undef ZK_DV_I
    return f->filerStatus();
}
