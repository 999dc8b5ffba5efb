// Transactions with undo: each object written (or made) inside one is
// recorded before its first change, so an abort puts everything back.
#include <unordered_set>
#include "dbimpl.h"
#include "undo_marks.h"

// Keeps a stack of transaction levels, each holding objects as they were before their first change
// in that level. zkNoteWrite and zkNoteCreate feed the top level; ending a level hands its records
// to the one below, and aborting plays them back. An undo group is a level with a mark, and its
// records become a step on a second stack when the group ends. Undoing a step moves it to the redo
// stack together with the state it replaces, and redoing moves it back. A shared flag stops
// recording while states are put back.
struct TrRecord {
    AcDbStub* stub;
    // For a new object bytes stays empty: undoing it takes the object out of its stub instead of
    // reading fields back.
    bool isNew;
    bool erased;
    bool graphicsModified;
    std::vector<unsigned char> bytes;
};
struct TrLevel {
    AcTransaction* tr;
    std::vector<TrRecord> records;
    // Stubs that already have a record here, so a level holds one record per object and the
    // earliest state wins.
    std::unordered_set<AcDbStub*> seen;
    std::vector<AcDbObject*> opened;   // objects this transaction opened (closed at its end)
};
// UNDO's marks: a begin mark opens a level of its own; its end keeps the
// level's records as one step that U puts back.
struct TrMark {
    // Index of the mark's level in levels: with two levels open, a begin starts a third and stores
    // 2.
    size_t level;
    AcTransaction* tr;
};
// A step U took back, for REDO: the step as recorded (U takes it back again
// after a REDO) and each object's state before U, objects made in the step
// kept aside while they are undone.
struct TrRedo {
    TrLevel step;
    // Runs parallel to step.records: entry i describes the same stub in both.
    std::vector<TrRecord> after;
    std::vector<AcDbObject*> kept;   // by record, for the step's new objects
};
struct AcTransactionManager::Impl {
    std::vector<TrLevel> levels;
    bool restoring = false;
    std::vector<TrMark> marks;
    std::vector<TrLevel> steps;
    std::vector<TrRedo> redo;
    // The redo entries own the objects they keep, whose stubs no longer point to them, so clearing
    // the list without the deletes would leak them.
    void dropRedo() {
        for (TrRedo& r : redo)
            for (AcDbObject* o : r.kept) delete o;
        redo.clear();
    }
};

AcRxClass* AcTransaction::desc() {
    static AcRxClass* c = newAcRxClass(L"AcTransaction", L"AcRxObject");
    return c;
}
AcRxClass* AcTransactionManager::desc() {
    static AcRxClass* c = newAcRxClass(L"AcTransactionManager", L"AcRxObject");
    return c;
}

AcTransactionManager::AcTransactionManager(AcDbDatabase* db) : m_db(db), m_impl(new Impl), m_flushes(0) {}
AcTransactionManager::~AcTransactionManager() {
    for (auto& l : m_impl->levels) delete l.tr;
    m_impl->dropRedo();
    delete m_impl;
}

static void record(AcDbStub* s, bool isNew) {
    if (!s || !s->db || !zkIsLiveDatabase(s->db)) return;
    // Comes before the checks below, so an edit is noted even with no transaction open or during a
    // restore.
    zkNoteEdit(s->db);
    AcTransactionManager* tm = s->db->transactionManager();
    if (!tm) return;
    AcTransactionManager::Impl* im = tm->impl();
    if (im->levels.empty() || im->restoring) return;
    TrLevel& top = im->levels.back();
    // Only the first touch in this level is recorded. An object made here and then written stays
    // marked as new, so an abort removes it.
    if (!top.seen.insert(s).second) return;
    TrRecord r{s, isNew, s->erased, s->graphicsModified, {}};
    // Writes out what the object holds at this moment, so the call has to come before the change
    // itself.
    if (!isNew && s->obj) {
        AcDbDwgMemoryFiler f(AcDb::kUndoFiler, s->db);
        s->obj->dwgOutFields(&f);
        r.bytes = f.bytes();
    }
    top.records.push_back(std::move(r));
}
// A change draws the entity again, as AutoCAD's display shows what changed.
void zkNoteWrite(AcDbStub* s) {
    if (s) zkRedrawn(s);
    record(s, false);
}
void zkNoteCreate(AcDbStub* s) {
    if (s) zkRedrawn(s);
    record(s, true);
}

AcTransaction* AcTransactionManager::startTransaction() {
    TrLevel l;
    l.tr = new AcTransaction(this);
    m_impl->levels.push_back(std::move(l));
    return m_impl->levels.back().tr;
}
int AcTransactionManager::numActiveTransactions() const { return (int)m_impl->levels.size(); }
AcTransaction* AcTransactionManager::topTransaction() const { return m_impl->levels.empty() ? nullptr : m_impl->levels.back().tr; }

// Closes what the level opened, skipping an object whose stub is dead or now points to another
// one.
static void closeOpened(TrLevel& l) {
    for (AcDbObject* o : l.opened) {
        AcDbStub* s = o->stubPtr();
        if (s && s->obj == o && !s->dead) o->close();
    }
    l.opened.clear();
}
Acad::ErrorStatus AcTransactionManager::endTransaction() {
    if (m_impl->levels.empty()) return Acad::eNoActiveTransactions;
    TrLevel l = std::move(m_impl->levels.back());
    m_impl->levels.pop_back();
    closeOpened(l);
    // Ending a group's level by this route drops its mark too, so the mark does not outlive the
    // level; the group then leaves no step.
    if (!m_impl->marks.empty() && m_impl->marks.back().tr == l.tr) m_impl->marks.pop_back();
    // An outer transaction takes over what the inner one recorded.
    if (!m_impl->levels.empty()) {
        // A record the outer level already has is older and stays. If a line went from A to B in
        // the outer level and from B to C in the inner one, the inner record of B is dropped, and
        // aborting the outer level gives A.
        TrLevel& outer = m_impl->levels.back();
        for (auto& r : l.records)
            if (outer.seen.insert(r.stub).second) outer.records.push_back(std::move(r));
    }
    delete l.tr;
    return Acad::eOk;
}
static void restoreLevel(AcTransactionManager::Impl* im, AcDbDatabase* db, TrLevel& l, std::vector<AcDbObject*>* kept = nullptr);
Acad::ErrorStatus AcTransactionManager::abortTransaction() {
    if (m_impl->levels.empty()) return Acad::eNoActiveTransactions;
    TrLevel l = std::move(m_impl->levels.back());
    m_impl->levels.pop_back();
    // Closing comes before the restore, which may delete objects this level still has open.
    closeOpened(l);
    if (!m_impl->marks.empty() && m_impl->marks.back().tr == l.tr) m_impl->marks.pop_back();
    restoreLevel(m_impl, m_db, l);
    delete l.tr;
    return Acad::eOk;
}
// Puts a level's records back, last recorded first. With kept null, new objects are deleted;
// otherwise they are handed over through it, each at its record's index, and the caller owns them.
// The records are left unchanged, so a step can be used again after a REDO.
static void restoreLevel(AcTransactionManager::Impl* im, AcDbDatabase* m_db, TrLevel& l, std::vector<AcDbObject*>* kept) {
    im->restoring = true;
    AcDbDatabase::Impl* dbi = m_db->impl();
    if (kept) kept->assign(l.records.size(), nullptr);
    for (auto it = l.records.rbegin(); it != l.records.rend(); ++it) {
        AcDbStub* s = it->stub;
        if (it->isNew) {
            // Turns the reverse iterator into a forward index: with three records, the first one
            // visited gives rend - it = 3, less 1, so slot 2.
            if (kept && s->obj) (*kept)[(size_t)(l.records.rend() - it) - 1] = s->obj;
            else delete s->obj;
            s->obj = nullptr;
            // The stub itself is not freed, because REDO puts the object back into it.
            s->dead = true;
            dbi->byHandle.erase(s->handle);
            continue;
        }
        if (!s->obj) continue;
        AcDbObject* o = s->obj;
        AcDbDwgMemoryFiler f(AcDb::kUndoFiler, m_db);
        f.setBytes(it->bytes);
        o->dwgInFields(&f);
        s->erased = it->erased;
        s->graphicsModified = it->graphicsModified;
        // The object ends up closed, whatever it was open for before the restore.
        o->writeFlag() = false;
        o->readerCount() = 0;
    }
    dbi->rebuildIndexes();
    im->restoring = false;
}
Acad::ErrorStatus AcTransactionManager::getObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    obj = nullptr;
    if (m_impl->levels.empty()) return Acad::eNoActiveTransactions;
    AcDbStub* s = id.stub();
    if (!s) return Acad::eNullObjectId;
    if (s->db != m_db) return Acad::eWrongDatabase;
    // An object found in any open level is reused and not added to the top level's list, so the
    // level that first got it is the one that closes it.
    TrLevel& top = m_impl->levels.back();
    // Inside a transaction an object may be got again, for read or write.
    for (auto& l : m_impl->levels)
        for (AcDbObject* o : l.opened)
            if (o->stubPtr() == s && !s->dead) {
                if (s->erased && !openErased) return Acad::eWasErased;
                if (mode == AcDb::kForWrite && !o->isWriteEnabled()) {
                    Acad::ErrorStatus es = o->upgradeOpen();
                    if (es != Acad::eOk) return es;
                }
                obj = o;
                return Acad::eOk;
            }
    Acad::ErrorStatus es = zkOpen(obj, id, mode, openErased);
    if (es == Acad::eOk) top.opened.push_back(obj);
    return es;
}
Acad::ErrorStatus AcTransaction::getObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    return m_mgr->getObject(obj, id, mode, openErased);
}
Acad::ErrorStatus AcTransactionManager::addNewlyCreatedDBRObject(AcDbObject* obj, bool add) {
    if (!obj || !obj->stubPtr()) return Acad::eNotInDatabase;
    if (m_impl->levels.empty()) return Acad::eNoActiveTransactions;
    auto& opened = m_impl->levels.back().opened;
    if (add) {
        // A second add to the same level changes nothing, so the object is listed once and closed
        // once.
        for (AcDbObject* o : opened) if (o == obj) return Acad::eOk;
        opened.push_back(obj);
    } else {
        // Searches the top level alone; once the object is off the list, the level's end no longer
        // closes it.
        for (size_t i = 0; i < opened.size(); ++i)
            if (opened[i] == obj) { opened.erase(opened.begin() + i); break; }
    }
    return Acad::eOk;
}
// Flush requests are only counted; nothing is drawn here.
Acad::ErrorStatus AcTransactionManager::queueForGraphicsFlush() { ++m_flushes; return Acad::eOk; }
Acad::ErrorStatus AcTransactionManager::flushGraphics() { ++m_flushes; return Acad::eOk; }

AcTransactionManager* acdbTransactionManagerPtr() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    return db ? db->transactionManager() : nullptr;
}

// ---- UNDO's marks -------------------------------------------------------------------
bool zkUndoBegin(AcDbDatabase* db) {
    AcTransactionManager* tm = db ? db->transactionManager() : nullptr;
    if (!tm) return false;
    AcTransaction* tr = tm->startTransaction();
    tm->impl()->marks.push_back(TrMark{tm->impl()->levels.size() - 1, tr});
    return true;
}

bool zkUndoEnd(AcDbDatabase* db) {
    AcTransactionManager* tm = db ? db->transactionManager() : nullptr;
    if (!tm) return false;
    AcTransactionManager::Impl* im = tm->impl();
    if (im->marks.empty()) return false;
    // Levels a command left open inside the group end with it.
    const TrMark mark = im->marks.back();
    while (im->levels.size() > mark.level + 1) tm->endTransaction();
    if (im->levels.empty() || im->levels.back().tr != mark.tr) return false;
    // The level is taken apart here and not by endTransaction, which would pass the records
    // outward or discard them, while the group needs them for its step.
    im->marks.pop_back();
    TrLevel l = std::move(im->levels.back());
    im->levels.pop_back();
    closeOpened(l);
    delete l.tr;
    // The step outlives its transaction, so it must not keep the deleted pointer.
    l.tr = nullptr;
    if (!im->levels.empty()) {
        // An outer level keeps what the group recorded, as for a transaction.
        TrLevel& outer = im->levels.back();
        // Copied, not moved as in endTransaction, because the step still needs its records.
        for (auto& r : l.records)
            if (outer.seen.insert(r.stub).second) outer.records.push_back(r);
    }
    // A new change ends what REDO could bring back.
    if (!l.records.empty()) im->dropRedo();
    // A group that recorded nothing becomes a step too, and leaves the redo list alone;
    // zkUndoDropEmpty can take it off again.
    im->steps.push_back(std::move(l));
    return true;
}

bool zkUndoDropEmpty(AcDbDatabase* db) {
    AcTransactionManager* tm = db ? db->transactionManager() : nullptr;
    if (!tm) return false;
    AcTransactionManager::Impl* im = tm->impl();
    if (im->steps.empty() || !im->steps.back().records.empty()) return false;
    im->steps.pop_back();
    return true;
}

int zkUndoBack(AcDbDatabase* db) {
    AcTransactionManager* tm = db ? db->transactionManager() : nullptr;
    if (!tm) return 0;
    AcTransactionManager::Impl* im = tm->impl();
    if (!im->marks.empty()) {
        // A group still open: everything since its begin goes back.
        const TrMark mark = im->marks.back();
        while (im->levels.size() > mark.level + 1) tm->abortTransaction();
        // Aborting the marked level also removes the mark. Nothing goes to the redo list on this
        // path, so REDO cannot bring the group back.
        tm->abortTransaction();
        return 1;
    }
    if (im->steps.empty()) return 0;
    TrRedo r;
    r.step = std::move(im->steps.back());
    im->steps.pop_back();
    // What the objects hold now comes back with REDO.
    for (const TrRecord& rec : r.step.records) {
        AcDbStub* s = rec.stub;
        // Must be taken before restoreLevel overwrites the objects. For a new object only the
        // flags are noted, since the object itself is kept whole.
        TrRecord now{s, rec.isNew, s->erased, s->graphicsModified, {}};
        if (!rec.isNew && s->obj) {
            AcDbDwgMemoryFiler f(AcDb::kUndoFiler, db);
            s->obj->dwgOutFields(&f);
            now.bytes = f.bytes();
        }
        r.after.push_back(std::move(now));
    }
    restoreLevel(im, db, r.step, &r.kept);
    im->redo.push_back(std::move(r));
    return 1;
}

int zkRedoForward(AcDbDatabase* db) {
    AcTransactionManager* tm = db ? db->transactionManager() : nullptr;
    if (!tm) return 0;
    AcTransactionManager::Impl* im = tm->impl();
    // Refused while a group or transaction is open: what is put back here is not recorded in a
    // level, so an abort could not undo it.
    if (im->redo.empty() || !im->marks.empty() || !im->levels.empty()) return 0;
    TrRedo r = std::move(im->redo.back());
    im->redo.pop_back();
    im->restoring = true;
    AcDbDatabase::Impl* dbi = db->impl();
    // Runs forward, opposite to restoreLevel, so objects come back in the order they were
    // recorded.
    for (size_t i = 0; i < r.after.size(); ++i) {
        const TrRecord& rec = r.after[i];
        AcDbStub* s = rec.stub;
        if (rec.isNew) {
            // the object made in the step comes back under its handle
            s->obj = r.kept[i];
            // Ownership passes from the redo entry back to the stub.
            r.kept[i] = nullptr;
            if (!s->obj) continue;
            s->dead = false;
            // The insert into byHandle takes a position in stubs, not a pointer, so the stub is
            // looked up first.
            const size_t at = dbi->stubs.indexOf(s);
            if (at != (size_t)-1) dbi->byHandle.insert(at);
        } else if (s->obj) {
            AcDbDwgMemoryFiler f(AcDb::kUndoFiler, db);
            f.setBytes(rec.bytes);
            s->obj->dwgInFields(&f);
            s->obj->writeFlag() = false;
            s->obj->readerCount() = 0;
        }
        s->erased = rec.erased;
        s->graphicsModified = rec.graphicsModified;
    }
    dbi->rebuildIndexes();
    im->restoring = false;
    // The step goes to the end of the list, so the next zkUndoBack takes this one first.
    im->steps.push_back(std::move(r.step));
    return 1;
}
