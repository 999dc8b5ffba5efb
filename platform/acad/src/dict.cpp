// Dictionaries, xrecords, groups, layouts and objects kept as read.
#include <cstring>
#include "dbimpl.h"

// Keeps a drawing's named objects, entity groups, xrecord data and unrecognised objects, and
// streams each through a DWG filer. A dictionary is a plain list of key and id pairs searched from
// the front, and a group is an ordered list of entity ids. Both lists may hold ids of erased
// objects, so lookups and counts by liveness filter through live() and leave the list whole. A
// group does not know its own name: it asks the dictionary that owns it, where the name is the
// entry's key. Each dwgOutFields and its dwgInFields must handle the same fields in the same
// order, base class first.
ZK_DEFINE_BUILTIN(AcDbDictionary, AcDbObject, L"DICTIONARY", ACRX_CONSTRUCTOR_FN(AcDbDictionary))
ZK_DEFINE_BUILTIN(AcDbXrecord, AcDbObject, L"XRECORD", ACRX_CONSTRUCTOR_FN(AcDbXrecord))
ZK_DEFINE_BUILTIN(AcDbGroup, AcDbObject, L"GROUP", ACRX_CONSTRUCTOR_FN(AcDbGroup))
ZK_DEFINE_BUILTIN(AcDbZkLayout, AcDbObject, L"LAYOUT", ACRX_CONSTRUCTOR_FN(AcDbZkLayout))
ZK_DEFINE_BUILTIN(AcDbZkRawObject, AcDbObject, L"", ACRX_CONSTRUCTOR_FN(AcDbZkRawObject))
ZK_DEFINE_BUILTIN(AcDbZkRawEntity, AcDbEntity, L"", ACRX_CONSTRUCTOR_FN(AcDbZkRawEntity))

// ---- dictionaries
AcDbDictionary::AcDbDictionary() : m_hardOwner(false), m_merge(kDrcIgnore) {}
AcDbDictionary::~AcDbDictionary() {}
// Gives the position of the first entry whose key matches without regard to case, or -1, also for
// a null key. Entries of erased objects are found too, so callers that care must test live()
// themselves.
int AcDbDictionary::find(const ACHAR* key) const {
    if (!key) return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (zkEqualNoCase(m_entries[i].key, key)) return (int)i;
    return -1;
}
// Tested anew at each call and never stored, so an entry shows up again by itself once its object
// is unerased.
static bool live(AcDbObjectId id) { return id.isValid() && !id.isErased(); }
Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObjectId& id) const {
    int i = find(key);
    // An erased object is reported just like a missing key, and id is reset so that the caller
    // cannot go on with an old value.
    if (i < 0 || !live(m_entries[i].id)) { id = AcDbObjectId(); return Acad::eKeyNotFound; }
    id = m_entries[i].id;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObject*& obj, AcDb::OpenMode mode) const {
    obj = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(key, id);
    if (es != Acad::eOk) return es;
    return zkOpen(obj, id, mode, false);
}
// Erased objects still have their name here, unlike in has(). An id stored under two keys gives
// the earlier one.
Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, AcString& key) const {
    for (auto& e : m_entries)
        if (e.id == id) { key = e.key; return Acad::eOk; }
    return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, ACHAR*& key) const {
    AcString s;
    Acad::ErrorStatus es = nameAt(id, s);
    // The string is newly allocated for the caller to free; on failure key is left as it was.
    if (es == Acad::eOk) acutNewString(s.kACharPtr(), key);
    return es;
}
bool AcDbDictionary::has(const ACHAR* key) const {
    int i = find(key);
    return i >= 0 && live(m_entries[i].id);
}
bool AcDbDictionary::has(AcDbObjectId id) const {
    for (auto& e : m_entries)
        if (e.id == id) return live(id);
    return false;
}
// May be less than the list's length, which is the count dwgOutFields writes.
Adesk::UInt32 AcDbDictionary::numEntries() const {
    Adesk::UInt32 n = 0;
    for (auto& e : m_entries)
        if (live(e.id)) ++n;
    return n;
}
// The bare form of setAt: no write check, no owner set, no note of the edit, and an object
// replaced here is not erased. An existing key keeps its spelling.
void AcDbDictionary::setRaw(const std::wstring& key, AcDbObjectId id) {
    int i = find(key.c_str());
    if (i >= 0) m_entries[i].id = id;
    else m_entries.push_back({key, id});
}
Acad::ErrorStatus AcDbDictionary::setAt(const ACHAR* key, AcDbObject* obj, AcDbObjectId& id) {
    id = AcDbObjectId();
    if (!key || !*key) return Acad::eInvalidKey;
    if (!obj) return Acad::eNullObjectPointer;
    if (!stubPtr()) return Acad::eNoDatabase;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    AcDbDatabase* db = database();
    // A group stored under a name beginning with "*" is unnamed: it gets a
    // key of its own ("*A1", "*A2" ...) and never replaces another group.
    std::wstring anonymous;
    if (key[0] == L'*' && AcDbGroup::cast(obj) && db && objectId() == db->groupDictionaryId()) {
        // Takes the lowest free number: with "*A1" and "*A3" present, n stops at 2. Since find()
        // also sees erased entries, the key of an erased group still in the list is not reused.
        int n = 1;
        while (find((L"*A" + std::to_wstring(n)).c_str()) >= 0) ++n;
        anonymous = L"*A" + std::to_wstring(n);
        // key now points into anonymous, which is declared outside this block so that the text
        // lasts until the entry is stored below.
        key = anonymous.c_str();
        static_cast<AcDbGroup*>(obj)->setAnonymous();
    }
    // An object already in this database only changes owner; a new one gets its stub and id from
    // add().
    if (obj->stubPtr()) {
        if (obj->database() != db) return Acad::eWrongDatabase;
        id = obj->objectId();
        obj->setOwnerIdRaw(objectId());
    } else {
        Acad::ErrorStatus es = db->impl()->add(obj, objectId(), id);
        if (es != Acad::eOk) return es;
    }
    // The entries are touched only once the object has an id, so a failed add leaves them as they
    // were.
    int i = find(key);
    if (i >= 0) {
        AcDbObjectId old = m_entries[i].id;
        // Storing an object again under its own key must not erase it, hence the comparison with
        // id.
        if (old != id && live(old)) {
            // The entry replaced is erased with it.
            zkNoteWrite(old.stub());
            // The mark goes on the stub after zkNoteWrite(), which has to hear of a change before
            // it happens.
            old.stub()->erased = true;
        }
        m_entries[i].id = id;
        // The new spelling wins: storing "Abc" over "ABC" leaves "Abc".
        m_entries[i].key = key;
    } else {
        m_entries.push_back({key, id});
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key) {
    AcDbObjectId id;
    return remove(key, id);
}
// Detaches without erasing: the object stays in its database with no owner, and id tells the
// caller which one it was. Entries of erased objects can be removed as well. When the key is not
// found, id is not touched.
Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key, AcDbObjectId& id) {
    if (stubPtr() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
    int i = find(key);
    if (i < 0) return Acad::eKeyNotFound;
    id = m_entries[i].id;
    m_entries.erase(m_entries.begin() + i);
    if (id.isValid()) id.stub()->obj->setOwnerIdRaw(AcDbObjectId());
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDictionary::remove(AcDbObjectId id) {
    if (stubPtr() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id) {
            m_entries.erase(m_entries.begin() + i);
            if (id.isValid()) id.stub()->obj->setOwnerIdRaw(AcDbObjectId());
            return Acad::eOk;
        }
    return Acad::eKeyNotFound;
}
// Renames in place, so the entry keeps its position. False stands for an empty new name, a
// dictionary not open for write, an unknown old name or a new name held by another live entry.
bool AcDbDictionary::setName(const ACHAR* oldName, const ACHAR* newName) {
    if (!newName || !*newName || (stubPtr() && !isWriteEnabled())) return false;
    int i = find(oldName);
    if (i < 0) return false;
    // j equals i when the names differ only in case, and that rename is allowed.
    int j = find(newName);
    if (j >= 0 && j != i && live(m_entries[j].id)) return false;
    // An erased holder of the new name gives it up. Removing it shifts the later entries, so i is
    // looked up again: with j = 2 and i = 5, the entry is then at 4.
    if (j >= 0 && j != i) m_entries.erase(m_entries.begin() + j), i = find(oldName);
    m_entries[i].key = newName;
    return true;
}
AcDbDictionaryIterator* AcDbDictionary::newIterator() const { return new AcDbDictionaryIterator(this); }
Acad::ErrorStatus AcDbDictionary::subErase(bool erasing) {
    // Erasing a dictionary erases what it owns.
    if (!erasing) return Acad::eOk;
    // The objects are marked through their stubs without being opened; those already erased are
    // passed over and not noted again.
    for (auto& e : m_entries)
        if (live(e.id)) {
            zkNoteWrite(e.id.stub());
            e.id.stub()->erased = true;
        }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDictionary::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    f->writeBool(m_hardOwner);
    f->writeInt16((Adesk::Int16)m_merge);
    // Counts erased entries too, because the loop below writes them all. Filtering only one of the
    // two would put the reader out of step.
    f->writeInt32((Adesk::Int32)m_entries.size());
    for (auto& e : m_entries) {
        f->writeString(e.key.c_str());
        if (m_hardOwner) f->writeHardOwnershipId(e.id); else f->writeSoftOwnershipId(e.id);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbDictionary::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readBool(&m_hardOwner);
    // Read into a 16-bit local, since the enum's own size may differ from what the stream holds.
    Adesk::Int16 m = 1;
    f->readInt16(&m);
    m_merge = (MergeStyle)m;
    Adesk::Int32 n = 0;
    f->readInt32(&n);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    // A count out of range, such as -1, is refused before the old entries are cleared, and the
    // filer is marked failed so that later reads see it too.
    if (n < 0 || n > 50000000) { f->setFilerStatus(Acad::eInvalidInput); return Acad::eInvalidInput; }
    m_entries.clear();
    // Stops at the first failed read, so a large count on a short stream does not run to its end.
    for (int i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
        Entry e;
        f->readString(e.key);
        f->readObjectId(&e.id);
        // Entries with a null id are dropped, so the dictionary may end up with fewer than n.
        if (!e.id.isNull()) m_entries.push_back(e);
    }
    return f->filerStatus();
}

// A null dictionary gives an iterator that is done from the start. Otherwise skip() moves on from
// position 0 to the first live entry.
AcDbDictionaryIterator::AcDbDictionaryIterator(const AcDbDictionary* d) : m_i(0) {
    if (d) m_entries = d->entries();
    skip();
}
void AcDbDictionaryIterator::skip() {
    while (m_i < m_entries.size() && !live(m_entries[m_i].id)) ++m_i;
}
const ACHAR* AcDbDictionaryIterator::name() const { return done() ? nullptr : m_entries[m_i].key.c_str(); }
AcDbObjectId AcDbDictionaryIterator::objectId() const { return done() ? AcDbObjectId() : m_entries[m_i].id; }
Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& obj, AcDb::OpenMode mode) {
    obj = nullptr;
    if (done()) return Acad::eInvalidIndex;
    return zkOpen(obj, m_entries[m_i].id, mode, false);
}
bool AcDbDictionaryIterator::done() const { return m_i >= m_entries.size(); }
// Once at the end, further calls keep answering false, as done() accepts any position past the
// last.
bool AcDbDictionaryIterator::next() {
    ++m_i;
    skip();
    return !done();
}
// Does not call skip(), so it can land on an entry whose object is erased. An unknown id leaves
// the position unchanged.
bool AcDbDictionaryIterator::setPosition(AcDbObjectId id) {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id) { m_i = i; return true; }
    return false;
}

// ---- xrecords
AcDbXrecord::AcDbXrecord() : m_data(new Data), m_xlate(true) {}
// The constructor makes m_data and this object owns it; the methods here use it without a null
// test.
AcDbXrecord::~AcDbXrecord() { delete m_data; }
// The chain is built from the items at each call and belongs to the caller, who frees it.
Acad::ErrorStatus AcDbXrecord::rbChain(resbuf** chain, AcDbDatabase*) const {
    if (!chain) return Acad::eInvalidInput;
    *chain = rbItemsToChain(m_data->items);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbXrecord::setFromRbChain(const resbuf& chain, AcDbDatabase*) {
    if (stubPtr() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
    RbItems items;
    // The whole chain is checked before anything is stored. Codes from 5000 up are the runtime's
    // own value types, not DXF groups, so a chain of 1, 70, 5003 is refused and the old items
    // stay.
    for (const resbuf* r = &chain; r; r = r->rbnext)
        if (acdbGroupKind(r->restype) == kAcDbGroupNone || r->restype >= 5000) return Acad::eInvalidResBuf;
    rbItemsFromChain(&chain, items);
    m_data->items = std::move(items);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbXrecord::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    f->writeBool(m_xlate);
    rbItemsWrite(f, m_data->items);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbXrecord::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readBool(&m_xlate);
    return rbItemsRead(f, m_data->items);
}

// ---- groups
AcDbGroup::AcDbGroup() : m_selectable(true), m_anonymous(false) {}
AcDbGroup::AcDbGroup(const ACHAR* d, bool sel) : m_desc(d ? d : L""), m_selectable(sel), m_anonymous(false) {}
AcDbGroup::~AcDbGroup() {}
// Null when there is no owner or the owner is not a dictionary.
static AcDbDictionary* ownerDict(const AcDbObject* o) {
    AcDbObjectId owner = o->ownerId();
    return owner.isValid() ? AcDbDictionary::cast(owner.stub()->obj) : nullptr;
}
Acad::ErrorStatus AcDbGroup::getName(AcString& name) const {
    AcDbDictionary* d = ownerDict(this);
    if (!d) { name = L""; return Acad::eNotInDatabase; }
    return d->nameAt(objectId(), name);
}
Acad::ErrorStatus AcDbGroup::getName(ACHAR*& name) const {
    AcString s;
    Acad::ErrorStatus es = getName(s);
    // Allocates even when getName fails, so the caller has a string to free either way.
    acutNewString(s.kACharPtr(), name);
    return es;
}
// Finds the current key by id, then renames that entry in the owner. eDuplicateKey covers whatever
// makes the dictionary's setName refuse, including an empty name or a dictionary not open for
// write.
Acad::ErrorStatus AcDbGroup::setName(const ACHAR* name) {
    AcDbDictionary* d = ownerDict(this);
    if (!d) return Acad::eNotInDatabase;
    AcString old;
    if (d->nameAt(objectId(), old) != Acad::eOk) return Acad::eKeyNotFound;
    zkNoteWrite(d->stubPtr());
    return d->setName(old.kACharPtr(), name) ? Acad::eOk : Acad::eDuplicateKey;
}
Acad::ErrorStatus AcDbGroup::setAnonymous() { m_anonymous = true; return Acad::eOk; }
// The order matters: the stub is read only after isValid(). A group not yet in a database takes
// entities of any database.
static Acad::ErrorStatus memberCheck(const AcDbGroup* g, AcDbObjectId id) {
    if (id.isNull()) return Acad::eNullObjectId;
    if (!id.isValid()) return Acad::eInvalidInput;
    if (g->database() && id.database() != g->database()) return Acad::eWrongDatabase;
    if (!id.stub()->obj->isKindOf(AcDbEntity::desc())) return Acad::eIllegalEntityType;
    return Acad::eOk;
}
// Keeps the entity's side of the membership in step with m_ids. A group with no id yet has nothing
// to link, so the call does nothing.
static void linkReactor(AcDbObjectId ent, AcDbObjectId group, bool add) {
    if (!ent.isValid() || group.isNull()) return;
    zkNoteWrite(ent.stub());
    if (add) ent.stub()->obj->addPersistentReactor(group);
    else ent.stub()->obj->removePersistentReactor(group);
}
// append and prepend of one id end here too. An index equal to the size adds at the end: with 3
// members, 3 is accepted and 4 is refused.
Acad::ErrorStatus AcDbGroup::insertAt(Adesk::UInt32 index, AcDbObjectId id) {
    if (stubPtr() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
    Acad::ErrorStatus es = memberCheck(this, id);
    if (es != Acad::eOk) return es;
    if (has(id)) return Acad::eAlreadyInDb;
    if (index > m_ids.size()) return Acad::eInvalidIndex;
    m_ids.insert(m_ids.begin() + index, id);
    linkReactor(id, objectId(), true);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbGroup::append(AcDbObjectId id) { return insertAt((Adesk::UInt32)m_ids.size(), id); }
Acad::ErrorStatus AcDbGroup::prepend(AcDbObjectId id) { return insertAt(0, id); }
// Stops at the first refusal and keeps what was added before it: {a, a, b} adds a, then returns
// eAlreadyInDb without reaching b.
Acad::ErrorStatus AcDbGroup::append(const AcDbObjectIdArray& ids) {
    for (auto& id : ids) {
        Acad::ErrorStatus es = append(id);
        if (es != Acad::eOk) return es;
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbGroup::remove(AcDbObjectId id) {
    if (stubPtr() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) {
            // id was passed by value, so it still holds for linkReactor() once its slot is gone,
            // also when removeAt() took it from that slot.
            m_ids.erase(m_ids.begin() + i);
            linkReactor(id, objectId(), false);
            return Acad::eOk;
        }
    return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcDbGroup::removeAt(Adesk::UInt32 index) {
    if (index >= m_ids.size()) return Acad::eInvalidIndex;
    return remove(m_ids[index]);
}
Acad::ErrorStatus AcDbGroup::replace(AcDbObjectId oldId, AcDbObjectId newId) {
    if (stubPtr() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
    Acad::ErrorStatus es = memberCheck(this, newId);
    if (es != Acad::eOk) return es;
    // The new member takes the old one's slot, so the order of the group is kept.
    for (auto& id : m_ids)
        if (id == oldId) {
            linkReactor(oldId, objectId(), false);
            id = newId;
            linkReactor(newId, objectId(), true);
            return Acad::eOk;
        }
    return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcDbGroup::clear() {
    if (stubPtr() && !isWriteEnabled()) return Acad::eNotOpenForWrite;
    // The links are dropped first, while the list still says which entities have them.
    for (auto& id : m_ids) linkReactor(id, objectId(), false);
    m_ids.clear();
    return Acad::eOk;
}
bool AcDbGroup::has(const AcDbEntity* ent) const { return ent && has(ent->objectId()); }
// Erased members count as well, so an entity erased and later unerased is not inserted twice.
bool AcDbGroup::has(AcDbObjectId id) const {
    for (auto& i : m_ids)
        if (i == id) return true;
    return false;
}
Adesk::UInt32 AcDbGroup::numEntities() const {
    Adesk::UInt32 n = 0;
    for (auto& i : m_ids)
        if (live(i)) ++n;
    return n;
}
Adesk::UInt32 AcDbGroup::allEntityIds(AcDbObjectIdArray& ids) const {
    ids.removeAll();
    for (auto& i : m_ids)
        if (live(i)) ids.append(i);
    return (Adesk::UInt32)ids.length();
}
// The index counts erased members, as insertAt and removeAt do, but allEntityIds does not: in A,
// erased B, C, the index of C is 2 while its place in allEntityIds is 1.
Acad::ErrorStatus AcDbGroup::getIndex(AcDbObjectId id, Adesk::UInt32& index) const {
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) { index = (Adesk::UInt32)i; return Acad::eOk; }
    return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcDbGroup::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    f->writeString(m_desc.c_str());
    f->writeBool(m_selectable);
    f->writeBool(m_anonymous);
    f->writeInt32((Adesk::Int32)m_ids.size());
    for (auto& i : m_ids) f->writeHardPointerId(i);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbGroup::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readString(m_desc);
    f->readBool(&m_selectable);
    f->readBool(&m_anonymous);
    Adesk::Int32 n = 0;
    f->readInt32(&n);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    if (n < 0 || n > 100000000) { f->setFilerStatus(Acad::eInvalidInput); return Acad::eInvalidInput; }
    // Members go straight into the list, without memberCheck() or linkReactor().
    m_ids.clear();
    for (int i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
        AcDbObjectId id;
        f->readHardPointerId(&id);
        if (!id.isNull()) m_ids.push_back(id);
    }
    return f->filerStatus();
}

// ---- layouts
Acad::ErrorStatus AcDbZkLayout::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    f->writeString(name.c_str());
    f->writeInt32(tabOrder);
    f->writeSoftPointerId(blockRecord);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbZkLayout::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readString(name);
    Adesk::Int32 t = 0;
    f->readInt32(&t);
    tabOrder = t;
    f->readSoftPointerId(&blockRecord);
    return f->filerStatus();
}

// ---- objects kept as read
static void writeTags(AcDbDwgFiler* f, const std::wstring& type, const std::vector<ZkRawTag>& tags) {
    f->writeString(type.c_str());
    f->writeInt32((Adesk::Int32)tags.size());
    for (auto& t : tags) {
        f->writeInt32(t.code);
        f->writeUInt32((Adesk::UInt32)t.value.size());
        f->writeBytes(t.value.data(), t.value.size());
    }
}
static Acad::ErrorStatus readTags(AcDbDwgFiler* f, std::wstring& type, std::vector<ZkRawTag>& tags) {
    f->readString(type);
    Adesk::Int32 n = 0;
    f->readInt32(&n);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    if (n < 0 || n > 100000000) { f->setFilerStatus(Acad::eInvalidInput); return Acad::eInvalidInput; }
    tags.clear();
    for (int i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
        ZkRawTag t;
        Adesk::Int32 c = 0;
        Adesk::UInt32 len = 0;
        f->readInt32(&c);
        f->readUInt32(&len);
        // Tested before the resize, so a damaged length cannot ask for more than 16 MB (16777216
        // bytes) per value. The break leads to the return below, which reports the status just
        // set.
        if (len > (1u << 24)) { f->setFilerStatus(Acad::eInvalidInput); break; }
        t.code = c;
        t.value.resize(len);
        if (len) f->readBytes(&t.value[0], len);
        tags.push_back(std::move(t));
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbZkRawObject::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    writeTags(f, dxfType, tags);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbZkRawObject::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    return readTags(f, dxfType, tags);
}
// Differs from the raw object only in its base: the fields of AcDbEntity come before the tags, so
// the two streams are not interchangeable.
Acad::ErrorStatus AcDbZkRawEntity::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    writeTags(f, dxfType, tags);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbZkRawEntity::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    return readTags(f, dxfType, tags);
}
