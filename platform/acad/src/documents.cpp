// Documents and the document manager.
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include "dbimpl.h"
#include "edreact.h"

// Keeps the list of open documents, decides which one is current, and tracks the locks and running
// commands that allow writes to a document's database. A new or opened drawing is first read into
// a database, then handed to addDocument, which wraps it in a document and makes it current
// through switchTo. Closing runs the other way: reactors are told, the document leaves the list,
// and its destructor deletes the database. Locks form a stack per document, whose strongest entry
// is its lock mode. The database's back pointer to its document lets zkCheckWriteLock find those
// locks.
AcRxClass* AcApDocument::desc() {
    static AcRxClass* c = newAcRxClass(L"AcApDocument", L"AcRxObject");
    return c;
}
AcRxClass* AcApDocManager::desc() {
    static AcRxClass* c = newAcRxClass(L"AcApDocManager", L"AcRxObject");
    return c;
}

AcApDocument::AcApDocument(AcDbDatabase* db, const std::wstring& file) : m_db(db), m_file(file), m_commands(0), m_violations(0) {
    if (db) db->impl()->doc = this;
}
void zkEdForgetDocumentWindows(const AcApDocument* doc);
// The database is deleted only if it is still live, since it may have gone before its document.
// Its back pointer is cleared first, so a write check made during the deletion finds no document
// and passes.
AcApDocument::~AcApDocument() {
    zkEdForgetDocumentWindows(this);
    delete m_ipm;
    if (m_db && zkIsLiveDatabase(m_db)) {
        m_db->impl()->doc = nullptr;
        delete m_db;
    }
}
const ACHAR* AcApDocument::docTitle() const {
    size_t p = m_file.find_last_of(L"/\\");
    // "C:\dwg\a.dwg" gives "a.dwg"; a name without a separator is taken whole. The returned
    // pointer is into m_title, so the next call may invalidate it.
    m_title = p == std::wstring::npos ? m_file : m_file.substr(p + 1);
    return m_title.c_str();
}
// The locks are combined bit by bit and the strongest mode present wins: kRead with kWrite gives
// kWrite. A list that is not empty but holds no write bit counts as kRead.
static AcAp::DocLockMode modeOf(const std::vector<AcAp::DocLockMode>& locks) {
    if (locks.empty()) return AcAp::kNotLocked;
    int m = 0;
    for (auto l : locks) m |= l;
    if (m & AcAp::kXWrite) return AcAp::kXWrite;
    if (m & AcAp::kWrite) return AcAp::kWrite;
    if (m & AcAp::kProtectedAutoWrite) return AcAp::kProtectedAutoWrite;
    if (m & AcAp::kAutoWrite) return AcAp::kAutoWrite;
    return AcAp::kRead;
}
AcAp::DocLockMode AcApDocument::lockMode(bool) const { return modeOf(m_locks); }

// A write to a document's database needs a command or a write lock.
Acad::ErrorStatus zkCheckWriteLock(AcDbDatabase* db) {
    if (!db) return Acad::eOk;
    AcApDocument* doc = db->impl()->doc;
    // A database without a document has nothing to lock, and a running command is enough by
    // itself.
    if (!doc || doc->commands() > 0) return Acad::eOk;
    for (auto l : doc->locks())
        if (l & (AcAp::kWrite | AcAp::kAutoWrite | AcAp::kProtectedAutoWrite | AcAp::kXWrite)) return Acad::eOk;
    if (db->impl()->reading) return Acad::eOk;
    // Only refused writes are counted; the passing cases have returned by now.
    ++doc->violations();
    return Acad::eLockViolation;
}

AcApDocManager::AcApDocManager() : m_cur(nullptr), m_appContext(0) {}
AcApDocManager::~AcApDocManager() { closeAll(); }
AcApDocManager* acDocManagerPtr() {
    static AcApDocManager* m = new AcApDocManager;   // lives for the whole process
    zkEdEnsureEditorObjects();
    return m;
}
AcApDocument* curDoc() { return acDocManagerPtr()->curDocument(); }
AcApDocument* AcApDocManager::curDocument() const { return m_cur; }
AcApDocument* AcApDocManager::document(const AcDbDatabase* db) const {
    for (auto* d : m_docs)
        if (d->database() == db) return d;
    return nullptr;
}
int AcApDocManager::documentCount() const { return (int)m_docs.size(); }
AcApDocumentIterator* AcApDocManager::newAcApDocumentIterator() { return new AcApDocumentIterator(m_docs); }
static bool known(const std::vector<AcApDocument*>& docs, AcApDocument* d) {
    for (auto* x : docs)
        if (x == d) return true;
    return false;
}
// The current document changes: the old one is deactivated, the new one
// becomes current (working database) and, when created, is announced before
// it is activated.
static void switchTo(AcApDocument*& cur, AcApDocument* doc, bool created) {
    // cur is a reference to the manager's own pointer, so the old value must be saved before it is
    // overwritten.
    AcApDocument* old = cur;
    if (old && old != doc) zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentToBeDeactivated(old); });
    cur = doc;
    acdbHostApplicationServices()->setWorkingDatabase(doc ? doc->database() : nullptr);
    if (!doc) return;
    zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentBecameCurrent(doc); });
    if (created) zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentCreated(doc); });
    zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentToBeActivated(doc); });
    zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentActivated(doc); });
}
Acad::ErrorStatus AcApDocManager::setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode, bool) {
    // known compares addresses without looking inside the document, so a pointer that is not in
    // the list is turned down before it is used.
    if (!doc || !known(m_docs, doc)) return Acad::eInvalidInput;
    if (doc != m_cur) switchTo(m_cur, doc, false);
    if (mode != AcAp::kNone) doc->locks().push_back(mode);
    return Acad::eOk;
}
// Reactors hear of a lock before and after it is taken (and given back).
static void lockChange(AcApDocument* doc, AcAp::DocLockMode before, AcAp::DocLockMode after, const std::wstring& cmd,
                       const std::function<void()>& change) {
    zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentLockModeWillChange(doc, before, after, before, cmd.c_str()); });
    change();
    zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentLockModeChanged(doc, before, after, after, cmd.c_str()); });
}
Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* doc, AcAp::DocLockMode mode, const ACHAR* globalCmdName,
                                               const ACHAR*, bool) {
    if (!doc || !known(m_docs, doc)) return Acad::eInvalidInput;
    // A lock without a mode is taken as a write lock.
    AcAp::DocLockMode m = mode == AcAp::kNone ? AcAp::kWrite : mode;
    std::wstring cmd = globalCmdName ? globalCmdName : L"";
    doc->lockNames().push_back(cmd);
    // The resulting mode is worked out on a copy, because reactors must hear it before the real
    // list changes.
    std::vector<AcAp::DocLockMode> held = doc->locks();
    held.push_back(m);
    lockChange(doc, doc->myLockMode(), modeOf(held), cmd, [&] { doc->locks().push_back(m); });
    return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* doc) {
    if (!doc || !known(m_docs, doc)) return Acad::eInvalidInput;
    // This also guarantees that there is a last lock for the steps below to leave out and pop.
    if (doc->locks().empty()) return Acad::eNotApplicable;
    std::wstring cmd = L"#";
    // Locks pushed by setCurDocument carry no name, so the names can run out before the locks; the
    // reactors then get a bare "#". A lock named MOVE is reported as "#MOVE".
    if (!doc->lockNames().empty()) {
        cmd += doc->lockNames().back();
        doc->lockNames().pop_back();
    }
    AcAp::DocLockMode before = doc->myLockMode();
    // The mode left once the last lock is gone: kWrite then kXWrite goes from kXWrite back to
    // kWrite, and a single lock goes to kNotLocked.
    AcAp::DocLockMode after = modeOf(std::vector<AcAp::DocLockMode>(doc->locks().begin(), doc->locks().end() - 1));
    lockChange(doc, before, after, cmd, [&] { doc->locks().pop_back(); });
    return Acad::eOk;
}
// Takes over the database, which is deleted with the document. The document is listed before the
// first notification, so reactors can already find it through document().
AcApDocument* AcApDocManager::addDocument(AcDbDatabase* db, const ACHAR* fileName) {
    if (!db) return nullptr;
    zkEdEnsureEditorObjects();
    AcApDocument* d = new AcApDocument(db, fileName ? fileName : L"");
    m_docs.push_back(d);
    zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentCreateStarted(d); });
    switchTo(m_cur, d, true);
    return d;
}
Acad::ErrorStatus AcApDocManager::appContextNewDocument(const ACHAR* templateName) {
    AcDbDatabase* db = nullptr;
    if (templateName && *templateName) {
        db = new AcDbDatabase(false, true);
        Acad::ErrorStatus es = db->readDwgFile(templateName);
        // No document owns the database yet, so it has to be deleted here.
        if (es != Acad::eOk) { delete db; return es; }
    } else {
        db = new AcDbDatabase(true, true);
    }
    // With two documents open the new one is named Drawing3.dwg.
    std::wstring name = L"Drawing" + std::to_wstring(m_docs.size() + 1) + L".dwg";
    db->impl()->fileName.clear();
    addDocument(db, name.c_str());
    return Acad::eOk;
}
namespace {
// One drawing read ahead, until its open takes it.
struct ReadAhead {
    std::wstring name;
    // Not deleted with this struct: the open that takes the slot either passes the database on or
    // deletes it.
    AcDbDatabase* db = nullptr;
    // Written by the thread, so it may be read only after the join.
    Acad::ErrorStatus es = Acad::eOk;
    std::thread thread;
};
// Destroying a thread that was never joined ends the program, so a read nobody claimed must not be
// torn down at exit.
std::unique_ptr<ReadAhead>& readAheadSlot() {
    static auto* r = new std::unique_ptr<ReadAhead>();   // lives for the whole process
    return *r;
}
}  // namespace

void AcApDocManager::readAhead(const ACHAR* fileName) {
    // One file is read ahead at a time; further requests are ignored until an open empties the
    // slot.
    if (!fileName || !*fileName || readAheadSlot()) return;
    auto r = std::make_unique<ReadAhead>();
    r->name = fileName;
    r->db = new AcDbDatabase(false, true);
    // The thread keeps the plain pointer, which stays valid when ownership moves into the slot.
    ReadAhead* job = r.get();
    job->thread = std::thread([job] { job->es = job->db->readDwgFile(job->name.c_str()); });
    readAheadSlot() = std::move(r);
}

Acad::ErrorStatus AcApDocManager::appContextOpenDocument(const ACHAR* fileName) {
    if (!fileName || !*fileName) return Acad::eInvalidInput;
    std::unique_ptr<ReadAhead> ahead;
    if (readAheadSlot()) {
        // what was read ahead goes to this open, or is dropped for another one
        ahead = std::move(readAheadSlot());
        // Joined before the name is compared, as even an unwanted database cannot be deleted while
        // the thread is still filling it.
        ahead->thread.join();
        if (ahead->name != fileName) {
            delete ahead->db;
            ahead.reset();
        }
    }
    for (auto* d : m_docs)
        if (zkEqualNoCase(d->fileName(), fileName)) {
            if (ahead) delete ahead->db;
            // A file already open, whatever the case of its name, is made current instead of being
            // read twice.
            return setCurDocument(d, AcAp::kNone, true);
        }
    std::wstring name = fileName;
    zkFireEditor([&](AcEditorReactor* r) { r->beginDwgOpen(&name[0]); });
    AcDbDatabase* db = ahead ? ahead->db : new AcDbDatabase(false, true);
    Acad::ErrorStatus es = ahead ? ahead->es : db->readDwgFile(fileName);
    // Fetched before the failure path deletes the database.
    m_openError = db->lastError();
    if (es != Acad::eOk) { delete db; return es; }
    zkFireEditor([&](AcEditorReactor* r) { r->endDwgOpen(name.c_str(), db); });
    addDocument(db, fileName);
    return Acad::eOk;
}
// Reactors are told while the document and database still exist. The document then leaves the list
// before it is deleted, so later lookups cannot return it.
Acad::ErrorStatus AcApDocManager::closeDocument(AcApDocument* doc) {
    for (size_t i = 0; i < m_docs.size(); ++i)
        if (m_docs[i] == doc) {
            zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentToBeDestroyed(doc); });
            AcDbDatabase* db = doc->database();
            if (db) zkFireEditor([&](AcEditorReactor* r) { r->beginClose(db); });
            // A reactor may have closed documents itself: find this one again.
            auto at = std::find(m_docs.begin(), m_docs.end(), doc);
            if (at == m_docs.end()) return Acad::eOk;
            m_docs.erase(at);
            bool wasCurrent = m_cur == doc;
            if (wasCurrent) {
                // Both are cleared before the deletion, so neither the current document nor the
                // working database is left dangling.
                m_cur = nullptr;
                acdbHostApplicationServices()->setWorkingDatabase(nullptr);
            }
            // Copied because the last notification comes after the document is gone.
            std::wstring name = doc->fileName();
            delete doc;
            zkFireDocManager([&](AcApDocManagerReactor* r) { r->documentDestroyed(name.c_str()); });
            // The most recently added document takes over: with A, B and C open, closing a current
            // C activates B.
            if (wasCurrent && !m_docs.empty()) switchTo(m_cur, m_docs.back(), false);
            return Acad::eOk;
        }
    return Acad::eInvalidInput;
}
void AcApDocManager::closeAll() {
    while (!m_docs.empty()) closeDocument(m_docs.back());
}
Acad::ErrorStatus AcApDocManager::executeInApplicationContext(AcApExecuteInAppContextFn fn, void* data) {
    if (!fn) return Acad::eInvalidInput;
    // A counter rather than a flag, so a function that calls back into here does not end the outer
    // call's context early.
    ++m_appContext;
    fn(data);
    --m_appContext;
    return Acad::eOk;
}
bool AcApDocManager::isApplicationContext() const {
    if (m_appContext > 0) return true;
    // Without a nested call, the context is the application's when no document is current or the
    // current one runs no command.
    return !m_cur || m_cur->commands() == 0;
}
void AcApDocManager::beginCommand(AcApDocument* doc) { if (doc) ++doc->commands(); }
// An end without a matching begin is ignored, which keeps the count from going negative.
void AcApDocManager::endCommand(AcApDocument* doc) { if (doc && doc->commands() > 0) --doc->commands(); }
