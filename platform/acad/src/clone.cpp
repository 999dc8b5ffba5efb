// Copying objects within and between databases (deep clone, wblock,
// insert), and loading linetypes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_set>
#include "dxffiler.h"
#include "zkwin.h"

// ---- id maps
AcDbIdMapping::AcDbIdMapping() : m_dest(nullptr), m_orig(nullptr), m_context(AcDb::kDcCopy), m_drc(AcDb::kDrcIgnore) {}
AcDbIdMapping::~AcDbIdMapping() {}
// The index is an open-addressed table (linear probing, a power of two in
// size, at most half full) from a key's stub to its pair, so a clone of n
// objects maps them in O(n) and not O(n^2). An empty slot holds kNoSlot.
namespace {
// All bits set, so that a null stub can still be a key: the mark for an empty slot must differ
// from each key the table can be given.
AcDbStub* const kNoSlot = reinterpret_cast<AcDbStub*>(~uintptr_t(0));
// Stubs are pointers, whose low bits hardly vary because of alignment, so masking them directly
// would crowd the entries together. The multiplication spreads the differences upwards and the
// upper half is what gets masked. The mask must be the table size less one.
size_t homeSlot(const AcDbStub* s, size_t mask) {
    uint64_t h = reinterpret_cast<uintptr_t>(s);
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    return (size_t)(h >> 32) & mask;
}
// The slot holding the key, or the empty slot where it would go; the table
// is never full.
size_t probe(const std::vector<std::pair<AcDbStub*, int>>& table, const AcDbStub* key) {
    // This works as a mask only because the size is a power of two. An empty table would give a
    // mask of all ones and an index past the end, so callers test for empty or regrow first.
    const size_t mask = table.size() - 1;
    size_t i = homeSlot(key, mask);
    while (table[i].first != kNoSlot && table[i].first != key) i = (i + 1) & mask;
    return i;
}
// Makes the table large enough for the given number of entries and at least one more at half load.
// For 1 entry the size stays 16; for 9 entries 2 * 10 = 20 exceeds 16, so it becomes 32.
void regrow(std::vector<std::pair<AcDbStub*, int>>& table, size_t entries) {
    size_t size = 16;
    while (size < 2 * (entries + 1)) size *= 2;
    std::vector<std::pair<AcDbStub*, int>> grown(size, {kNoSlot, -1});
    // Each entry is probed again rather than moved across, because its home slot depends on the
    // mask and so on the new size.
    for (const auto& kv : table)
        if (kv.first != kNoSlot) grown[probe(grown, kv.first)] = kv;
    table.swap(grown);
}
}  // namespace

// Adds the pair or, for a key already mapped, overwrites it at its old position, so positions held
// in the index stay good. A key that was deleted is no longer in the index and gets a new pair at
// the end.
Acad::ErrorStatus AcDbIdMapping::assign(const AcDbIdPair& pair) {
    AcDbStub* key = pair.key().stub();
    if (!m_index.empty()) {
        const size_t i = probe(m_index, key);
        if (m_index[i].first == key) { m_pairs[m_index[i].second] = pair; return Acad::eOk; }
    }
    // Sized by the pairs (deleted keys included): at most half full.
    if (2 * (m_pairs.size() + 1) > m_index.size()) regrow(m_index, m_pairs.size() + 1);
    // The position is the size before the push below, so these two lines must keep their order.
    // The slot is probed afresh since the table may just have been rebuilt.
    m_index[probe(m_index, key)] = {key, (int)m_pairs.size()};
    m_pairs.push_back(pair);
    return Acad::eOk;
}
// The pair is both question and answer: its key is looked up and the whole pair is replaced by the
// stored one. When the key is unknown the pair is left as it came.
bool AcDbIdMapping::compute(AcDbIdPair& pair) const {
    if (m_index.empty()) return false;
    const size_t i = probe(m_index, pair.key().stub());
    if (m_index[i].first == kNoSlot) return false;
    pair = m_pairs[m_index[i].second];
    return true;
}
// Takes the key out of the index but leaves its pair in the list with a null value, since removing
// the pair would shift the positions of those after it.
bool AcDbIdMapping::del(AcDbObjectId key) {
    if (m_index.empty()) return false;
    const size_t mask = m_index.size() - 1;
    size_t i = probe(m_index, key.stub());
    if (m_index[i].first == kNoSlot) return false;
    m_pairs[m_index[i].second].setValue(AcDbObjectId());
    m_index[i] = {kNoSlot, -1};
    // Entries after the hole that probed past it move back into it.
    for (size_t j = (i + 1) & mask; m_index[j].first != kNoSlot; j = (j + 1) & mask) {
        const size_t home = homeSlot(m_index[j].first, mask);
        // True when the entry's home lies after the hole and up to its present slot, going round
        // the end of the table. Such an entry is still reached without crossing the hole and must
        // stay. With 16 slots, a hole at 14 and an entry at 1, a home of 15 stays, while a home of
        // 14 moves into the hole.
        const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (between) continue;
        m_index[i] = m_index[j];
        m_index[j] = {kNoSlot, -1};
        // The moved entry leaves a hole of its own, which the rest of the run has to be tested
        // against.
        i = j;
    }
    return true;
}

namespace {
// Anonymous records ("*U12" …) are copied under a new number; layouts are not anonymous.
bool anonymousRecord(const std::wstring& n) {
    // A lone "*" is not anonymous. The layout names are compared in lower case, and paper space by
    // its beginning, so "*Paper_Space0" counts as a layout too.
    if (n.size() < 2 || n[0] != L'*') return false;
    std::wstring l = zkLower(n);
    return l != L"*model_space" && l.rfind(L"*paper_space", 0) != 0;
}
// One copying session in two passes. clone() makes the new objects, with the fields of their
// sources saved as bytes; finish() reads those bytes into the copies and translates each id on the
// way. Reading waits until the copies exist, so that objects which refer to each other can be
// resolved whatever order they were copied in.
struct Cloner {
    AcDbDatabase* src;
    AcDbDatabase* dest;
    AcDbIdMapping& map;
    // Within one database an id without a copy may stay as it is; across two databases it has to
    // be translated or dropped.
    bool cross;
    AcDb::FilerType filerType;
    // A copy still waiting for its fields: the bytes written by its source, the source itself for
    // the class hook at the end, and whether the caller asked for it by name of its id.
    struct Pending { AcDbObject* obj; std::vector<unsigned char> bytes; const AcDbObject* src; bool primary; };
    std::vector<Pending> pending;
    // What this session has mapped, kept apart from the caller's map. That map may already hold
    // pairs from an earlier call, and those must not stop an object from being copied again.
    std::unordered_map<AcDbStub*, AcDbObjectId> quick;

    Cloner(AcDbDatabase* s, AcDbDatabase* d, AcDbIdMapping& m, bool wblock)
        : src(s), dest(d), map(m), cross(s != d), filerType(wblock ? AcDb::kWblockCloneFiler : AcDb::kDeepCloneFiler) {
        map.setOrigDb(s);
        map.setDestDb(d);
    }
    AcDbObjectId mapped(AcDbObjectId id) {
        auto it = quick.find(id.stub());
        return it == quick.end() ? AcDbObjectId() : it->second;
    }
    // Writes both tables, as the session looks in one and the caller and the class hooks look in
    // the other. A pair put in just one of them would be missed on the other side.
    void remember(AcDbObjectId from, AcDbObjectId to, bool cloned, bool primary) {
        quick[from.stub()] = to;
        map.assign(AcDbIdPair(from, to, cloned, primary));
    }
    // Places a new object in its owner the way the source kept it.
    void place(AcDbObject* o, AcDbObjectId srcId, AcDbObjectId owner) {
        // A copy without a valid owner is in the database but is listed nowhere.
        if (!owner.isValid()) return;
        AcDbObject* ow = owner.stub()->obj;
        zkNoteWrite(owner.stub());
        if (auto* btr = AcDbBlockTableRecord::cast(ow)) {
            // Only entities are listed in a block record; other objects it owns are tied to it by
            // their owner id alone.
            if (AcDbEntity::cast(o)) btr->appendRaw(o->objectId());
        } else if (auto* d = AcDbDictionary::cast(ow)) {
            AcString key;
            AcDbObjectId so = srcId.stub()->obj->ownerId();
            AcDbDictionary* sd = so.isValid() ? AcDbDictionary::cast(so.stub()->obj) : nullptr;
            // The key is the one the source's own dictionary used. A source that was not in a
            // dictionary, or is not found there, gets this general key.
            if (!sd || sd->nameAt(srcId, key) != Acad::eOk) key = L"*A";
            std::wstring k = key.str();
            // With "KEY" and "KEY1" both taken, the copy is stored as "KEY2".
            if (d->has(k.c_str())) {
                // Keys stay unique: later copies get a number.
                int n = 1;
                while (d->has((k + std::to_wstring(n)).c_str())) ++n;
                k += std::to_wstring(n);
            }
            d->setRaw(k, o->objectId());
        } else if (auto* t = AcDbSymbolTable::cast(ow)) {
            auto* r = AcDbSymbolTableRecord::cast(o);
            if (r) {
                std::wstring n = r->name();
                // An anonymous record keeps its name when that is free. Otherwise the first two
                // characters stay and the number changes: "*U12" gives the base "*U", then numbers
                // are drawn until one is unused. The record and the table index must both get the
                // new name.
                if (anonymousRecord(n) && t->has(n.c_str())) {
                    std::wstring base = n.substr(0, 2);
                    do { n = base + std::to_wstring(t->nextAnonymous()); } while (t->has(n.c_str()));
                    r->setNameRaw(n);
                }
                t->addRaw(o->objectId(), n);
            }
        }
    }
    // Copies one object and, through it, what it owns, and returns the id of the copy. An object
    // already copied in this session returns its first copy. A null id comes back when the source
    // is invalid or its class cannot create an object, and then nothing is mapped.
    AcDbObjectId clone(AcDbObjectId srcId, AcDbObjectId owner, bool primary) {
        if (!srcId.isValid()) return AcDbObjectId();
        AcDbObjectId done = mapped(srcId);
        if (!done.isNull()) return done;
        AcDbObject* so = srcId.stub()->obj;
        AcRxClass* c = so->isA();
        AcDbObject* no = c ? AcDbObject::cast(c->create()) : nullptr;
        if (!no) return AcDbObjectId();
        // The filer collects the source's bytes for finish() and also lists each id written with
        // its kind, which tells below what the object owns.
        AcDbDwgMemoryFiler out(filerType, src);
        so->dwgOutFields(&out);
        // Records keep their names so the table index can take them.
        if (auto* r = AcDbSymbolTableRecord::cast(so)) static_cast<AcDbSymbolTableRecord*>(no)->setNameRaw(r->name());
        AcDbObjectId nid;
        dest->impl()->add(no, owner, nid);
        no->writeFlag() = false;
        // An erased source gives an erased copy, so the copy does not come to life in the
        // destination.
        if (srcId.isErased()) nid.stub()->erased = true;
        // Mapped before the owned objects are copied: a chain of ownership that leads back here
        // then finds this copy and the recursion ends.
        remember(srcId, nid, true, primary);
        place(no, srcId, owner);
        // Queued before the objects it owns, so finish() fills an owner ahead of its contents.
        pending.push_back({no, out.bytes(), so, primary});
        // What the object owns comes along.
        for (auto& w : out.writtenIds())
            if ((w.second == 0 || w.second == 1) && w.first.isValid() && w.first != srcId) clone(w.first, nid, false);
        // The fields of the copy are still unread at this point; only its id, owner and, for a
        // record, its name can be relied on.
        return nid;
    }
    // An id the map does not know: records are found by name (or copied) in
    // the other database; other references there are dropped.
    AcDbObjectId translate(AcDbObjectId id) {
        if (!cross || !id.isValid()) return id;
        // Ids that already belong to the destination pass through unchanged.
        if (id.database() == dest) return id;
        AcDbObjectId m = mapped(id);
        if (!m.isNull()) return m;
        AcDbSymbolTableRecord* r = AcDbSymbolTableRecord::cast(id.stub()->obj);
        if (!r) return AcDbObjectId();
        AcDbObjectId tableId = tableFor(r);
        if (!tableId.isValid()) return AcDbObjectId();
        AcDbSymbolTable* t = zkObjectAs<AcDbSymbolTable>(tableId);
        if (!t) return AcDbObjectId();
        AcDbObjectId found;
        // A named record that the destination has is used in place of a copy, so a layer "WALLS"
        // keeps the destination's colour and linetype. The pair is marked as not cloned. Anonymous
        // names are not compared, because the same number in two drawings says nothing about the
        // content.
        if (!anonymousRecord(r->name()) && t->getAt(r->name(), found) == Acad::eOk) {
            remember(id, found, false, false);
            return found;
        }
        // This runs while finish() is reading fields, so it lengthens the pending list under that
        // loop.
        return clone(id, tableId, false);
    }
    // The destination table for a record of this class. A null id for other classes makes
    // translate() drop the reference.
    AcDbObjectId tableFor(AcDbSymbolTableRecord* r) {
        AcDbDatabase::Impl* im = dest->impl();
        if (AcDbBlockTableRecord::cast(r)) return im->blockTable;
        if (AcDbLayerTableRecord::cast(r)) return im->layerTable;
        if (AcDbTextStyleTableRecord::cast(r)) return im->textStyleTable;
        if (AcDbLinetypeTableRecord::cast(r)) return im->linetypeTable;
        if (AcDbDimStyleTableRecord::cast(r)) return im->dimStyleTable;
        if (AcDbRegAppTableRecord::cast(r)) return im->regAppTable;
        if (AcDbViewTableRecord::cast(r)) return im->viewTable;
        return AcDbObjectId();
    }
    // The filer takes a plain function and a context pointer, so the session travels as the
    // context.
    static AcDbObjectId xlate(void* ctx, AcDbObjectId id, int) { return static_cast<Cloner*>(ctx)->translate(id); }
    void finish() {
        // Counted by index with the size read each time, since translating an id can copy a
        // further record and append it to the list.
        for (size_t i = 0; i < pending.size(); ++i) {
            // Taken by value: an append during the reading below may move the list in memory and
            // leave a reference dangling.
            Pending p = pending[i];
            AcDbDwgMemoryFiler in(filerType, dest);
            in.setBytes(p.bytes);
            in.setIdMapping(&map);
            in.setTranslator(&Cloner::xlate, this);
            // The bytes carry the source's owner, and reading them overwrites the one the copy was
            // placed under. It is saved here and put back after the read.
            AcDbObjectId owner = p.obj->ownerId();
            p.obj->dwgInFields(&in);
            p.obj->setOwnerIdRaw(owner);
            // A copy is in no group its source belonged to.
            AcDbObjectIdArray reactors = p.obj->persistentReactors();
            // The list is held in a local, so reactors can be removed from the object during the
            // loop. A group that does contain the copy keeps its reactor.
            for (auto& r : reactors)
                if (r.isValid())
                    if (auto* g = AcDbGroup::cast(r.stub()->obj))
                        if (!g->has(p.obj->objectId())) p.obj->removePersistentReactor(r);
            // Application names in extended data are text and not ids, so translation does not
            // bring their records along.
            if (cross) registerApps(p.obj);
        }
        dest->impl()->rebuildIndexes();
        // Each class may add to its copies now that their fields are in place (a new unique id …).
        bool wblock = filerType == AcDb::kWblockCloneFiler;
        // A separate pass, so that a class hook sees complete copies of the other objects too. The
        // default hook ends in cloneOne(), which finds the pair in the map and returns the
        // existing copy instead of starting another session.
        for (size_t i = 0; i < pending.size(); ++i) {
            const Pending& p = pending[i];
            AcDbObjectId owner = p.obj->ownerId();
            AcDbObject* ownerObj = owner.isValid() ? owner.stub()->obj : nullptr;
            AcDbObject* copy = nullptr;
            if (wblock) p.src->wblockClone(ownerObj, copy, map, p.primary);
            else p.src->deepClone(ownerObj, copy, map, p.primary);
        }
    }
    // Adds to the destination a record for each application named in the object's extended data
    // and not registered there yet. An object without such data needs nothing.
    void registerApps(AcDbObject* o) {
        AcDbObject::XData* x = o->xdataStore();
        if (!x) return;
        AcDbDatabase::Impl* im = dest->impl();
        AcDbSymbolTable* t = zkObjectAs<AcDbSymbolTable>(im->regAppTable);
        if (!t) return;
        for (auto& a : x->apps)
            if (!t->has(a.name.c_str())) {
                auto* r = new AcDbRegAppTableRecord;
                r->setNameRaw(a.name);
                AcDbObjectId id;
                zkNoteWrite(im->regAppTable.stub());
                im->add(r, im->regAppTable, id);
                r->writeFlag() = false;
                t->addRaw(id, a.name);
            }
    }
};

// Whether copying `ids` into `owner` would make a block insert itself: a
// reference among them names the owner, or a block that inserts it once
// copied. From another drawing a block becomes the destination's record of
// its name when there is one (as the copy resolves it), else a copy of itself.
bool clonesIntoItself(const AcDbObjectIdArray& ids, AcDbObjectId owner, AcDbDatabase* dest) {
    // Only a block can insert itself; for a table or dictionary as owner there is nothing to find.
    if (!zkObjectAs<AcDbBlockTableRecord>(owner)) return false;
    std::vector<AcDbObjectId> todo;
    std::set<AcDbStub*> seen;
    // Queues the block behind a live block reference and ignores other ids. The set lets each
    // block in once, which also ends the walk when source blocks refer to each other.
    auto follow = [&](AcDbObjectId id) {
        auto* ref = id.isValid() && !id.isErased() ? zkObjectAs<AcDbBlockReference>(id) : nullptr;
        AcDbObjectId b = ref ? ref->blockTableRecord() : AcDbObjectId();
        if (!b.isNull() && seen.insert(b.stub()).second) todo.push_back(b);
    };
    for (auto& id : ids) follow(id);
    AcDbSymbolTable* destBlocks = zkObjectAs<AcDbSymbolTable>(dest->impl()->blockTable);
    while (!todo.empty()) {
        AcDbObjectId b = todo.back();
        todo.pop_back();
        // For a block of the destination the question is put to its own contents at once, so its
        // entities are not queued.
        if (b.database() == dest) {
            if (zkBlockInserts(b, owner)) return true;
            continue;
        }
        std::wstring name = zkRecordName(b);
        AcDbObjectId found;
        // What counts here is the destination's block of that name, not the source's. If the
        // source's "DOOR" is harmless but the destination's "DOOR" inserts the owner, the copy
        // would still close the circle.
        if (!anonymousRecord(name) && destBlocks && destBlocks->getAt(name.c_str(), found) == Acad::eOk) {
            if (zkBlockInserts(found, owner)) return true;
            continue;
        }
        // No record takes its place, so the block will be copied with its contents and these have
        // to be followed.
        if (auto* r = zkObjectAs<AcDbBlockTableRecord>(b))
            for (AcDbObjectId e : r->entityIds()) follow(e);
    }
    return false;
}

// The destination's block records a copy from another drawing replaces
// (kDrcReplace): each with the source record whose entities it takes.
std::vector<std::pair<AcDbObjectId, AcDbObjectId>> replacedBlocks(const AcDbObjectIdArray& ids, AcDbObjectId owner,
                                                                  AcDbDatabase* dest) {
    std::vector<std::pair<AcDbObjectId, AcDbObjectId>> r;
    AcDbSymbolTable* destBlocks = zkObjectAs<AcDbSymbolTable>(dest->impl()->blockTable);
    // Records are replaced only when they are copied into the block table itself. Entities copied
    // into some block replace nothing.
    if (!destBlocks || owner != dest->impl()->blockTable) return r;
    for (auto& id : ids) {
        auto* rec = id.database() != dest ? zkObjectAs<AcDbBlockTableRecord>(id) : nullptr;
        AcDbObjectId found;
        if (rec && !anonymousRecord(rec->name()) && destBlocks->getAt(rec->name(), found) == Acad::eOk)
            r.push_back({found, id});
    }
    return r;
}

// Whether a replaced block would insert itself once it holds the source's
// entities: the blocks they insert resolve as the copy resolves them (the
// destination's block of the name, holding the source's entities when it is
// replaced too; else a copy holding what its source holds).
bool replacesIntoItself(const std::vector<std::pair<AcDbObjectId, AcDbObjectId>>& replaced, AcDbDatabase* dest) {
    AcDbSymbolTable* destBlocks = zkObjectAs<AcDbSymbolTable>(dest->impl()->blockTable);
    // Turns a block of the source into the destination's block of the same name, if there is one.
    // Anonymous blocks and those already in the destination stand for themselves.
    auto resolve = [&](AcDbObjectId b) {
        AcDbObjectId found;
        std::wstring n = zkRecordName(b);
        if (b.database() != dest && destBlocks && !anonymousRecord(n) && destBlocks->getAt(n.c_str(), found) == Acad::eOk)
            return found;
        return b;
    };
    // The entities a block will have after the copy: those of its source when it is being
    // replaced, else its own.
    auto holds = [&](AcDbObjectId b) {
        for (auto& p : replaced)
            if (p.first == b) b = p.second;
        auto* r = zkObjectAs<AcDbBlockTableRecord>(b);
        return r ? r->entityIds() : std::vector<AcDbObjectId>();
    };
    // Each replaced block gets a walk of its own, looking for the way back to it. Say A and B are
    // both replaced, the source's A inserts B and its B inserts A: from A the walk reaches the
    // destination's B, reads the source's B and arrives at A again. If only A is replaced, the
    // destination's present B decides.
    for (auto& p : replaced) {
        std::vector<AcDbObjectId> todo{p.first};
        std::set<AcDbStub*> seen;
        while (!todo.empty()) {
            AcDbObjectId b = todo.back();
            todo.pop_back();
            for (AcDbObjectId e : holds(b)) {
                auto* ref = e.isValid() && !e.isErased() ? zkObjectAs<AcDbBlockReference>(e) : nullptr;
                AcDbObjectId to = ref ? resolve(ref->blockTableRecord()) : AcDbObjectId();
                if (to.isNull()) continue;
                if (to == p.first) return true;
                if (seen.insert(to.stub()).second) todo.push_back(to);
            }
        }
    }
    return false;
}

// Null is tested first so that it gets its own status instead of the general one for invalid ids.
// Erased objects are not turned away here.
Acad::ErrorStatus checkIds(const AcDbObjectIdArray& ids, AcDbDatabase* db) {
    for (auto& id : ids) {
        if (id.isNull()) return Acad::eNullObjectId;
        if (!id.isValid()) return Acad::eInvalidInput;
        if (id.database() != db) return Acad::eWrongDatabase;
    }
    return Acad::eOk;
}
}  // namespace

// The copy made of this object in the map's session; called by itself, a copy is made into the owner.
static Acad::ErrorStatus cloneOne(const AcDbObject* self, AcDbObjectId ownerId, AcDbObject*& clone, AcDbIdMapping& map, bool wblock) {
    clone = nullptr;
    AcDbObjectId id = self->objectId();
    if (!id.isValid()) return Acad::eNotInDatabase;
    AcDbIdPair pair(id, AcDbObjectId(), false);
    // This is the usual way in from Cloner::finish(), where the copy has been made already and the
    // caller only wants the pointer to it.
    if (map.compute(pair) && pair.value().isValid()) {
        clone = pair.value().stub()->obj;
        return Acad::eOk;
    }
    if (!ownerId.isValid()) return Acad::eInvalidInput;
    AcDbObjectIdArray ids;
    ids.append(id);
    // The call goes to the database that receives the copy, which for a wblock copy is the owner's
    // and may differ from this object's.
    Acad::ErrorStatus es = wblock ? ownerId.database()->wblockCloneObjects(ids, ownerId, map, AcDb::kDrcIgnore)
                                  : self->database()->deepCloneObjects(ids, ownerId, map);
    if (es != Acad::eOk) return es;
    // Success alone does not prove that a copy exists, as a class that cannot create an object
    // leaves no pair. The map is asked for the result.
    AcDbIdPair made(id, AcDbObjectId(), false);
    if (!map.compute(made) || !made.value().isValid()) return Acad::eInvalidInput;
    clone = made.value().stub()->obj;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::subDeepClone(AcDbObject* owner, AcDbObject*& clone, AcDbIdMapping& map, Adesk::Boolean) const {
    return cloneOne(this, owner ? owner->objectId() : AcDbObjectId(), clone, map, false);
}
Acad::ErrorStatus AcDbObject::subWblockClone(AcRxObject* owner, AcDbObject*& clone, AcDbIdMapping& map, Adesk::Boolean) const {
    // The owner may be an object that is not an AcDbObject. It then counts as no owner, which
    // works only for objects the map already knows.
    AcDbObject* o = AcDbObject::cast(owner);
    return cloneOne(this, o ? o->objectId() : AcDbObjectId(), clone, map, true);
}

// Copies objects within this database. The checks for ids, owner, write lock and self-insertion
// come before the first copy, so a refused call changes nothing. An empty list succeeds before the
// owner is looked at.
Acad::ErrorStatus AcDbDatabase::deepCloneObjects(AcDbObjectIdArray& ids, AcDbObjectId& owner, AcDbIdMapping& idMap, bool) {
    if (ids.isEmpty()) return Acad::eOk;
    if (!owner.isValid()) return Acad::eInvalidInput;
    Acad::ErrorStatus es = checkIds(ids, this);
    if (es != Acad::eOk) return es;
    if (owner.database() != this) return Acad::eWrongDatabase;
    if ((es = zkCheckWriteLock(this)) != Acad::eOk) return es;
    if (clonesIntoItself(ids, owner, this)) return Acad::eSelfReference;
    idMap.setDeepCloneContext(AcDb::kDcCopy);
    Cloner c(this, this, idMap, false);
    // Objects reached through more than one id of the list are copied once, since clone() returns
    // the copy it made first.
    for (auto& id : ids) c.clone(id, owner, true);
    c.finish();
    return Acad::eOk;
}
// Copies objects of one database into an owner that may lie in another. Entities are cloned into
// the owner; named records are first matched by name against the owner's table and then kept,
// replaced or copied.
Acad::ErrorStatus AcDbDatabase::wblockCloneObjects(AcDbObjectIdArray& ids, AcDbObjectId& owner, AcDbIdMapping& idMap,
                                                   AcDb::DuplicateRecordCloning drc, bool) {
    if (ids.isEmpty()) return Acad::eOk;
    if (!owner.isValid()) return Acad::eInvalidInput;
    // The first id sets the source database and the others must agree with it.
    Acad::ErrorStatus es = checkIds(ids, ids[0].database());
    if (es != Acad::eOk) return es;
    AcDbDatabase* srcDb = ids[0].database();
    AcDbDatabase* destDb = owner.database();
    // The call may be made on either side, the source or the destination, but not on a third
    // database.
    if (destDb != this && srcDb != this) return Acad::eWrongDatabase;
    if ((es = zkCheckWriteLock(destDb)) != Acad::eOk) return es;
    if (clonesIntoItself(ids, owner, destDb)) return Acad::eSelfReference;
    std::vector<std::pair<AcDbObjectId, AcDbObjectId>> replaced;
    // For other modes the list stays empty, and the self-insertion test and the dropping of old
    // entities then have nothing to do.
    if (drc == AcDb::kDrcReplace) replaced = replacedBlocks(ids, owner, destDb);
    if (replacesIntoItself(replaced, destDb)) return Acad::eSelfReference;
    // The entities of a replaced block go; its record stays (references keep it).
    std::vector<AcDbObjectId> dropped;
    // Collected before anything is copied: afterwards the record lists old and new entities
    // together and they could not be told apart.
    for (auto& p : replaced)
        if (auto* old = zkObjectAs<AcDbBlockTableRecord>(p.first))
            for (AcDbObjectId e : old->entityIds()) dropped.push_back(e);
    idMap.setDeepCloneContext(AcDb::kDcWblkObjects);
    idMap.setDuplicateRecordCloning(drc);
    Cloner c(srcDb, destDb, idMap, true);
    // Entities of one block record go into the owner given: their old owner
    // maps to it, so it is not copied along (listing the copies a second time).
    if (srcDb != destDb && AcDbBlockTableRecord::cast(owner.stub()->obj)) {
        // The mapping is made only if each object is an entity and all share this block as owner.
        // One object from elsewhere leaves the old owner unmapped.
        AcDbObjectId from = ids[0].stub()->obj->ownerId();
        bool one = from.isValid() && AcDbBlockTableRecord::cast(from.stub()->obj);
        for (auto& id : ids)
            if (!AcDbEntity::cast(id.stub()->obj) || id.stub()->obj->ownerId() != from) one = false;
        if (one) c.remember(from, owner, false, false);
    }
    for (auto& id : ids) {
        // A record of the same name in the destination is kept (or replaced).
        AcDbSymbolTableRecord* r = AcDbSymbolTableRecord::cast(id.stub()->obj);
        if (AcDbSymbolTable* ownerTable = r ? zkObjectAs<AcDbSymbolTable>(owner) : nullptr) {
            AcDbObjectId found;
            // Unnamed blocks ("*U…") are always copied under a new number.
            bool unnamed = AcDbBlockTableRecord::cast(r) && anonymousRecord(r->name());
            if (!unnamed && ownerTable->getAt(r->name(), found) == Acad::eOk) {
                // A record that finds itself under its name is copied within its own table and is
                // treated as kept, since it cannot replace itself.
                if (drc == AcDb::kDrcReplace && found != id) {
                    AcDbDwgMemoryFiler f(AcDb::kWblockCloneFiler, srcDb);
                    r->dwgOutFields(&f);
                    // The same steps as Cloner::clone(), but the target is the existing record, so
                    // its id and the references to it survive. The mapping comes first, so that
                    // the entities cloned below find their block.
                    c.remember(id, found, true, true);
                    zkNoteWrite(found.stub());
                    c.pending.push_back({found.stub()->obj, f.bytes(), r, true});
                    // What the record owns (a block's entities) comes along.
                    for (auto& w : f.writtenIds())
                        if ((w.second == 0 || w.second == 1) && w.first.isValid() && w.first != id)
                            c.clone(w.first, found, false);
                } else {
                    // The source record's contents are not copied. The pair points to the kept
                    // record and is marked as not cloned, which is how insertInto() tells it from
                    // a copy.
                    c.remember(id, found, false, true);
                }
                continue;
            }
        }
        c.clone(id, owner, true);
    }
    c.finish();
    // Erased after finish(), once the new contents are complete.
    for (AcDbObjectId e : dropped) {
        AcDbObject* o = nullptr;
        if (!e.isErased() && acdbOpenObject(o, e, AcDb::kForWrite) == Acad::eOk) {
            o->erase();
            o->close();
        }
    }
    return Acad::eOk;
}

// Copies a drawing by writing it as DXF text in memory and reading that into a new database. The
// output is set only on success, and the caller then owns the database.
static Acad::ErrorStatus copyWhole(AcDbDatabase* from, AcDbDatabase*& out) {
    std::string text;
    std::wstring err;
    Acad::ErrorStatus es = zkWriteDxf(from, text, AcDb::kDHL_CURRENT, err);
    if (es != Acad::eOk) return es;
    // Made without the default drawing, because the tables and records come from the text.
    AcDbDatabase* db = new AcDbDatabase(false, true);
    es = zkReadDxf(db, text.data(), text.size(), err);
    if (es != Acad::eOk) { delete db; return es; }
    out = db;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDatabase::wblock(AcDbDatabase*& output) {
    output = nullptr;
    return copyWhole(this, output);
}
Acad::ErrorStatus AcDbDatabase::wblock(AcDbDatabase*& output, const AcDbObjectIdArray& ids, const AcGePoint3d& base) {
    output = nullptr;
    Acad::ErrorStatus es = checkIds(ids, this);
    if (es != Acad::eOk) return es;
    // Made with the default drawing, since the copies need a model space to go into. An empty id
    // list leaves just that drawing and still succeeds.
    AcDbDatabase* db = new AcDbDatabase(true, true);
    AcDbIdMapping map;
    // The clone call takes a list it could change, while ours is constant.
    AcDbObjectIdArray copy = ids;
    AcDbObjectId ms = db->modelSpaceId();
    es = db->wblockCloneObjects(copy, ms, map, AcDb::kDrcIgnore);
    if (es != Acad::eOk) { delete db; return es; }
    // The entities keep their coordinates; only the insertion base says where the new drawing is
    // to be held.
    db->setInsbase(base);
    output = db;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDatabase::wblock(AcDbDatabase*& output, AcDbObjectId blockId) {
    output = nullptr;
    if (!blockId.isValid() || blockId.database() != this) return Acad::eInvalidInput;
    AcDbBlockTableRecord* r = AcDbBlockTableRecord::cast(blockId.stub()->obj);
    if (!r) return Acad::eWrongObjectType;
    // Model space stands for the drawing as a whole, so the full copy is made instead of a copy of
    // its entities.
    if (blockId == modelSpaceId()) return wblock(output);
    AcDbObjectIdArray ids;
    for (auto& e : r->entityIds())
        if (e.isValid() && !e.isErased()) ids.append(e);
    AcDbDatabase* db = new AcDbDatabase(true, true);
    if (!ids.isEmpty()) {
        AcDbIdMapping map;
        AcDbObjectId ms = db->modelSpaceId();
        Acad::ErrorStatus es = db->wblockCloneObjects(ids, ms, map, AcDb::kDrcIgnore);
        if (es != Acad::eOk) { delete db; return es; }
    }
    // The block's origin becomes the insertion base, and insert() turns an insertion base back
    // into an origin, so a block taken through both keeps its base point.
    db->setInsbase(r->origin());
    output = db;
    return Acad::eOk;
}

// Brings the source's model space into the target block: first the named records, then the
// entities. The transform and the list of copies are optional and may be null.
static Acad::ErrorStatus insertInto(AcDbDatabase* self, AcDbObjectId target, AcDbDatabase* source, const AcGeMatrix3d* xform,
                                    AcDbObjectIdArray* made) {
    AcDbBlockTableRecord* srcMs = zkObjectAs<AcDbBlockTableRecord>(source->modelSpaceId());
    if (!srcMs) return Acad::eInvalidInput;
    AcDbObjectIdArray ids;
    for (auto& e : srcMs->entityIds())
        if (e.isValid() && !e.isErased()) ids.append(e);
    // Every named record of the source joins (records of the same name stay ours).
    AcDbDatabase::Impl* si = source->impl();
    AcDbDatabase::Impl* di = self->impl();
    // Copied even when no entity uses them. Blocks are not in this list; those that entities
    // insert are copied when their references are translated.
    AcDbObjectId pairs[][2] = {{si->linetypeTable, di->linetypeTable}, {si->layerTable, di->layerTable},
                               {si->textStyleTable, di->textStyleTable}, {si->dimStyleTable, di->dimStyleTable},
                               {si->regAppTable, di->regAppTable}};
    for (auto& p : pairs) {
        AcDbSymbolTable* srcTable = zkObjectAs<AcDbSymbolTable>(p[0]);
        if (!srcTable || !zkObjectAs<AcDbSymbolTable>(p[1])) continue;
        AcDbObjectIdArray recs;
        for (auto& r : srcTable->recordIds())
            if (r.isValid() && !r.isErased()) recs.append(r);
        // Each table has a map of its own that is not needed later, because the entity copy below
        // finds the records again by name.
        AcDbIdMapping m;
        AcDbObjectId owner = p[1];
        self->wblockCloneObjects(recs, owner, m, AcDb::kDrcIgnore);
    }
    if (ids.isEmpty()) return Acad::eOk;
    AcDbIdMapping map;
    Acad::ErrorStatus es = self->wblockCloneObjects(ids, target, map, AcDb::kDrcIgnore);
    if (es != Acad::eOk) return es;
    // Primary and cloned together mark the copies of the listed entities. Contents of copied
    // blocks must not be transformed here, as the reference that inserts them is moved already and
    // they would shift twice.
    for (int i = 0; i < map.numPairs(); ++i) {
        const AcDbIdPair& p = map.pairAt(i);
        if (!p.isPrimary() || !p.isCloned()) continue;
        if (made) made->append(p.value());
        if (xform && p.value().isValid())
            if (auto* e = AcDbEntity::cast(p.value().stub()->obj)) e->transformBy(*xform);
    }
    return Acad::eOk;
}
// Whether the drawing's model space inserts a block of this name, directly or
// through others: inserted under that name it would insert itself.
static bool insertsBlockNamed(AcDbDatabase* db, const std::wstring& name) {
    // Walks outwards from model space, visiting each block once. If model space inserts "A" and
    // "A" inserts "Door", the name "DOOR" is found, because letter case is ignored.
    std::vector<AcDbObjectId> todo{db->modelSpaceId()};
    std::set<AcDbStub*> seen;
    while (!todo.empty()) {
        auto* r = zkObjectAs<AcDbBlockTableRecord>(todo.back());
        todo.pop_back();
        if (!r) continue;
        for (AcDbObjectId id : r->entityIds()) {
            auto* ref = id.isErased() ? nullptr : zkObjectAs<AcDbBlockReference>(id);
            AcDbObjectId b = ref ? ref->blockTableRecord() : AcDbObjectId();
            if (b.isNull() || !seen.insert(b.stub()).second) continue;
            if (zkEqualNoCase(zkRecordName(b), name)) return true;
            todo.push_back(b);
        }
    }
    return false;
}
Acad::ErrorStatus AcDbDatabase::insert(AcDbObjectId& blockId, const ACHAR* blockName, AcDbDatabase* source, bool) {
    // Without a source block name the whole model space becomes the block.
    return insert(blockId, nullptr, blockName, source);
}
// Makes a new block from the source's model space or from one of its blocks. An existing name is
// refused with eDuplicateKey and not redefined. The source belongs to the caller and is only read.
Acad::ErrorStatus AcDbDatabase::insert(AcDbObjectId& blockId, const ACHAR* srcBlockName, const ACHAR* blockName, AcDbDatabase* source, bool) {
    blockId = AcDbObjectId();
    if (!source || source == this || !blockName || !*blockName) return Acad::eInvalidInput;
    Acad::ErrorStatus es = zkCheckWriteLock(this);
    if (es != Acad::eOk) return es;
    AcDbDatabase* from = source;
    // Holds the drawing made from a single source block until the function returns, which is after
    // its entities have been copied.
    std::unique_ptr<AcDbDatabase> tmp;
    if (srcBlockName && *srcBlockName) {
        AcDbObjectId sb;
        AcDbSymbolTable* srcBlocks = zkObjectAs<AcDbSymbolTable>(source->blockTableId());
        if (!srcBlocks || srcBlocks->getAt(srcBlockName, sb) != Acad::eOk) return Acad::eKeyNotFound;
        AcDbDatabase* w = nullptr;
        if ((es = source->wblock(w, sb)) != Acad::eOk) return es;
        tmp.reset(w);
        from = w;
    }
    // Tested before the record is made, on the drawing that will really be inserted.
    if (insertsBlockNamed(from, blockName)) return Acad::eSelfReference;
    AcDbBlockTable* bt = nullptr;
    if ((es = getBlockTable(bt, AcDb::kForWrite)) != Acad::eOk) return es;
    AcDbObjectId existing;
    if (bt->getAt(blockName, existing) == Acad::eOk) { bt->close(); return Acad::eDuplicateKey; }
    auto* rec = new AcDbBlockTableRecord;
    rec->setNameRaw(blockName);
    es = bt->add(blockId, rec);
    bt->close();
    // The table did not take the record, so it is still ours to delete.
    if (es != Acad::eOk) { delete rec; return es; }
    rec->setOrigin(from->insbase());
    // The record and its table are closed before the entities are copied into the block.
    rec->close();
    return insertInto(this, blockId, from, nullptr, nullptr);
}
Acad::ErrorStatus AcDbDatabase::insert(const AcGeMatrix3d& xform, AcDbDatabase* source, bool) {
    if (!source || source == this) return Acad::eInvalidInput;
    Acad::ErrorStatus es = zkCheckWriteLock(this);
    if (es != Acad::eOk) return es;
    // The entities go straight into model space, transformed one by one, and no block is made.
    return insertInto(this, modelSpaceId(), source, &xform, nullptr);
}
Acad::ErrorStatus AcDbDatabase::purge(AcDbObjectIdArray& ids) {
    // Drops from the list every record still named by a live object.
    std::unordered_set<AcDbStub*> used;
    for (auto& s : m_impl->stubs) {
        if (!s.obj || s.dead || s.erased) continue;
        AcDbDwgMemoryFiler f(AcDb::kPurgeFiler, this);
        s.obj->dwgOutFields(&f);
        // An object's pointer back to its owner does not hold the owner: a block whose
        // entities are all that name it is unused.
        AcDbObjectId owner = s.obj->ownerId();
        // Kinds 0 and 1 are ownership, the same ones Cloner::clone() follows, and do not count as
        // use: a table lists its records whether or not they are needed. A line in a block names
        // that block as its owner and is passed over, while a reference inserting the block keeps
        // it.
        for (auto& w : f.writtenIds())
            if (w.second >= 2 && !(w.second == 3 && w.first == owner)) used.insert(w.first.stub());
    }
    AcDbObjectIdArray keep;
    for (auto& id : ids)
        if (!used.count(id.stub())) keep.append(id);
    ids = keep;
    return Acad::eOk;
}

// ---- linetypes. Our own definitions (lengths in millimetres), used when
// the named file is not on disk.
static const char* kOwnLin =
    "*BORDER,Border __ __ . __ __ . __ __ .\nA,12,-6,12,-6,0,-6\n"
    "*CENTER,Center ____ _ ____ _ ____\nA,30,-6,6,-6\n"
    "*DASHDOT,Dash dot __ . __ . __ .\nA,12,-6,0,-6\n"
    "*DASHED,Dashed __ __ __ __ __\nA,12,-6\n"
    "*DIVIDE,Divide ____ . . ____ . .\nA,12,-6,0,-6,0,-6\n"
    "*DOT,Dot . . . . . . . .\nA,0,-6\n"
    "*HIDDEN,Hidden _ _ _ _ _ _ _\nA,6,-3\n"
    "*PHANTOM,Phantom ______  __  __  ______\nA,30,-6,6,-6,6,-6\n"
    "*ACAD_ISO02W100,ISO dash __ __ __ __\nA,12,-3\n"
    "*ACAD_ISO04W100,ISO long-dash dot ____ . ____ .\nA,24,-3,0,-3\n"
    "*ACAD_ISO08W100,ISO long-dash short-dash ____ __ ____\nA,24,-3,6,-3\n"
    "*ACAD_ISO10W100,ISO dash dot __ . __ .\nA,12,-3,0,-3\n";

// Loads one linetype by name, or each one in the file for "*". A single name that exists already
// gives eDuplicateKey, and one that is not in the file gives eKeyNotFound.
Acad::ErrorStatus AcDbDatabase::loadLineTypeFile(const ACHAR* ltName, const ACHAR* fileName) {
    if (!ltName || !*ltName || !fileName) return Acad::eInvalidInput;
    std::string content;
    {
        if (!ZkReadNativeFile(zkPathToNative(fileName), content, (size_t)1 << 26)) {
            std::wstring f = fileName;
            size_t p = f.find_last_of(L"/\\");
            // Only the last part of the path is compared, in lower case, so "C:\Support\ACAD.LIN"
            // falls back to the built-in text while any other missing file is an error.
            std::wstring base = zkLower(p == std::wstring::npos ? f : f.substr(p + 1));
            if (base != L"acadiso.lin" && base != L"acad.lin") return Acad::eFileNotFound;
            content = kOwnLin;
        }
    }
    Acad::ErrorStatus es = zkCheckWriteLock(this);
    if (es != Acad::eOk) return es;
    std::wstring want = ltName;
    bool all = want == L"*";
    // Set once a definition has matched, so that a file without the wanted name can be reported.
    bool any = false;
    std::istringstream lines(content);
    std::string line, pattern;
    AcDbLinetypeTable* t = nullptr;
    if ((es = getLinetypeTable(t, AcDb::kForWrite)) != Acad::eOk) return es;
    std::string header;
    // Turns the header and pattern collected so far into a record. It clears the header, so a
    // second call without a new header does nothing.
    auto flush = [&]() {
        if (header.empty()) return;
        size_t comma = header.find(',');
        // The header begins with "*", which is skipped. In "*DASHED,Dashed" the comma is at 7, so
        // 6 characters from position 1 give "DASHED". Without a comma the rest of the line is the
        // name and the description is empty.
        std::wstring name = zkFromUtf8(header.data() + 1, (comma == std::string::npos ? header.size() : comma) - 1);
        std::wstring desc = comma == std::string::npos ? L"" : zkFromUtf8(header.data() + comma + 1, header.size() - comma - 1);
        header.clear();
        if (!all && !zkEqualNoCase(name, want)) return;
        // When loading everything, a linetype the drawing already has is kept as it is and is no
        // error.
        if (t->has(name.c_str())) { if (!all) es = Acad::eDuplicateKey; any = true; return; }
        auto* r = new AcDbLinetypeTableRecord;
        r->setName(name.c_str());
        r->setComments(desc.c_str());
        std::vector<double> dashes;
        std::istringstream ps(pattern);
        std::string item;
        bool first = true;
        while (std::getline(ps, item, ',')) {
            if (first) { first = false; continue; }   // the alignment letter
            // The numbers before the bracket stay in the pattern; the rest of the line is left
            // out.
            if (item.find('[') != std::string::npos) break;   // complex elements are not kept
            dashes.push_back(atof(item.c_str()));
        }
        r->setNumDashes((int)dashes.size());
        // Gaps are negative and dots zero, so the repeat length is the sum of the absolute values:
        // "A,30,-6,6,-6" has four elements and a length of 48.
        double len = 0;
        for (size_t i = 0; i < dashes.size(); ++i) { r->setDashLengthAt((int)i, dashes[i]); len += std::fabs(dashes[i]); }
        r->setPatternLength(len);
        // The table owns the record once it has been added; a refused one is deleted here.
        if (t->add(r) == Acad::eOk) r->close(); else delete r;
        any = true;
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        // A header directly after another means the earlier one had no pattern line; it is
        // finished first, with no dashes. The pattern is cleared so that it does not pass to the
        // next linetype.
        if (line[0] == '*') { flush(); header = line; pattern.clear(); }
        else if (!header.empty()) { pattern = line; flush(); }
    }
    // Covers a file that ends on a header.
    flush();
    t->close();
    // The status may have been set inside flush(), which shares this variable, and the table is
    // closed before it is returned.
    if (es != Acad::eOk) return es;
    return any ? Acad::eOk : Acad::eKeyNotFound;
}
