// Reactors of the editor, the documents, the profiles and the databases;
// protocol extensions of classes (the double-click edit protocol).
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <vector>
#include "dbimpl.h"
#include "edimpl.h"
#include "edreact.h"
#include "edvars.h"

namespace {
// Holds borrowed pointers to one kind of reactor in the order they were added. Nothing here
// deletes a reactor, so its owner must take it off the list before destroying it: fire would
// otherwise call through a dangling pointer.
template <class R>
struct ReactorList {
    std::vector<R*> items;
    void add(R* r) {
        // Null and a reactor already listed are ignored without an error, so a reactor added twice
        // is told once per event, and a single remove takes it off.
        if (r && std::find(items.begin(), items.end(), r) == items.end()) items.push_back(r);
    }
    void remove(R* r) {
        auto it = std::find(items.begin(), items.end(), r);
        if (it != items.end()) items.erase(it);
    }
    bool has(R* r) const { return std::find(items.begin(), items.end(), r) != items.end(); }
    // A reactor may add or remove reactors (itself too) while it is told;
    // one removed before its turn is not told.
    void fire(const std::function<void(R*)>& f) {
        // The loop runs over a copy because a callback that adds or removes would invalidate
        // iterators into items. With A and B listed, if A removes B, has(B) fails and B is
        // skipped; if A adds C, C is first told at the next event.
        std::vector<R*> copy = items;
        for (R* r : copy) {
            if (!has(r)) continue;
            try {
                f(r);
            } catch (...) {
                // A failing reactor must not stop the event or the host.
            }
        }
    }
};

struct State {
    ReactorList<AcEditorReactor> editor;
    ReactorList<AcApDocManagerReactor> docs;
    ReactorList<AcApProfileManagerReactor> profiles;
    // An entry exists only while its list holds a reactor: addReactor creates it for a non-null
    // reactor, and the removals erase it once empty. zkDbHasReactors relies on this, as it tests
    // for the key and not for the list's content.
    std::map<const AcDbDatabase*, ReactorList<AcDbDatabaseReactor>> dbs;
    // The key is the extended class, then the protocol class; the value is the object that
    // implements the protocol. The object stays the caller's: replacing or removing an entry does
    // not delete it.
    std::map<std::pair<const AcRxClass*, const AcRxClass*>, AcRxObject*> protocols;
    std::wstring profile = L"<<Unnamed Profile>>";
};
// Since the state is not destroyed at exit, a removeReactor called from a static destructor still
// finds its lists.
State& state() {
    static State* s = new State;   // lives for the whole process
    return *s;
}
// Set by readAnswer when a prompt is answered with ESC, and reached from other files through the
// reference zkEdCancelSeen gives.
bool g_cancelSeen = false;

// The module whose code an object's virtual table lives in.
const void* moduleOfObject(const void* obj) {
    if (!obj) return nullptr;
    // The first word of a polymorphic object is its virtual table pointer, and that table lies in
    // the module that defines the class. The object must still be alive here, and must have its
    // virtual table pointer at its start.
    return zkEdModuleBaseOf(*(const void* const*)obj);
}
}  // namespace

bool& zkEdCancelSeen() { return g_cancelSeen; }

// The class is created on the first call and the same pointer returned afterwards. That matters
// because the protocol table is keyed by class pointers; the desc() methods below work the same
// way.
AcRxClass* AcEditorReactor::desc() {
    static AcRxClass* c = newAcRxClass(L"AcEditorReactor", L"AcRxObject");
    return c;
}
AcRxClass* AcEditor::desc() {
    static AcRxClass* c = newAcRxClass(L"AcEditor", L"AcRxObject");
    return c;
}
AcRxClass* AcDbDoubleClickEdit::desc() {
    static AcRxClass* c = newAcRxClass(L"AcDbDoubleClickEdit", L"AcRxObject");
    return c;
}
AcRxClass* ZkEdGripPoints::desc() {
    static AcRxClass* c = newAcRxClass(L"ZkEdGripPoints", L"AcRxObject");
    return c;
}
Acad::ErrorStatus zkEdGripPointsOf(const AcDbEntity* entity, AcGePoint3dArray& points) {
    // Emptied before anything can fail, so a caller that reuses its array does not see the grips
    // of an earlier entity.
    points.setLogicalLength(0);
    if (!entity) return Acad::eNullObjectPointer;
    // A ZkEdGripPoints extension registered for the entity's class or one of its parents takes
    // precedence over the entity's own getGripPoints.
    if (ZkEdGripPoints* q = ZkEdGripPoints::cast(entity->queryX(ZkEdGripPoints::desc()))) return q->gripPoints(entity, points);
    AcDbIntArray modes, geom;
    return entity->getGripPoints(points, modes, geom);
}
AcRxClass* AcDbDatabaseReactor::desc() {
    static AcRxClass* c = newAcRxClass(L"AcDbDatabaseReactor", L"AcRxObject");
    return c;
}
AcRxClass* AcApDocManagerReactor::desc() {
    static AcRxClass* c = newAcRxClass(L"AcApDocManagerReactor", L"AcRxObject");
    return c;
}
AcRxClass* AcApProfileManagerReactor::desc() {
    static AcRxClass* c = newAcRxClass(L"AcApProfileManagerReactor", L"AcRxObject");
    return c;
}

AcEditor* acedEditorPtr() {
    static AcEditor* e = new AcEditor;   // lives for the whole process
    return e;
}
void zkEdEnsureEditorObjects() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a nested call returns at once. A second run would add another system
    // variable listener, and each editor reactor would then be told twice of one change.
    done = true;
    // Called for the side effect: the first desc() creates the class.
    AcDbDoubleClickEdit::desc();
    ZkEdGripPoints::desc();
    acrxSysRegistry()->atPut(L"AcEditor", acedEditorPtr());
    // System variables: sysVarWillChange before a set, sysVarChanged after it.
    zkEdAddSysVarListener([](const std::wstring& name, bool after, bool success) {
        if (after) zkFireEditor([&](AcEditorReactor* r) { r->sysVarChanged(name.c_str(), success); });
        else zkFireEditor([&](AcEditorReactor* r) { r->sysVarWillChange(name.c_str()); });
    });
}

void AcEditor::addReactor(AcEditorReactor* r) { state().editor.add(r); }
void AcEditor::removeReactor(AcEditorReactor* r) { state().editor.remove(r); }
void AcApDocManager::addReactor(AcApDocManagerReactor* r) { state().docs.add(r); }
void AcApDocManager::removeReactor(AcApDocManagerReactor* r) { state().docs.remove(r); }

void AcApProfileManager::addReactor(AcApProfileManagerReactor* r) { state().profiles.add(r); }
void AcApProfileManager::removeReactor(AcApProfileManagerReactor* r) { state().profiles.remove(r); }
const ACHAR* AcApProfileManager::currentProfileName() const { return state().profile.c_str(); }
void AcApProfileManager::setCurrentProfile(const ACHAR* name) {
    if (!name || !*name) return;
    // Copied because name may be the pointer currentProfileName() gave, which the assignment to
    // the stored profile below can invalidate while the second round of reactors still needs it.
    std::wstring n = name;
    // During this round currentProfileName() still gives the old name; in the
    // currentProfileChanged round it gives the new one. Setting the name already current runs both
    // rounds too.
    state().profiles.fire([&](AcApProfileManagerReactor* r) { r->currentProfileWillChange(n.c_str()); });
    state().profile = n;
    state().profiles.fire([&](AcApProfileManagerReactor* r) { r->currentProfileChanged(n.c_str()); });
}
AcApProfileManager* acProfileManagerPtr() {
    static AcApProfileManager m;
    return &m;
}

void AcDbDatabase::addReactor(AcDbDatabaseReactor* r) const {
    if (r) state().dbs[this].add(r);
}
void AcDbDatabase::removeReactor(AcDbDatabaseReactor* r) const {
    auto it = state().dbs.find(this);
    if (it == state().dbs.end()) return;
    it->second.remove(r);
    if (it->second.items.empty()) state().dbs.erase(it);
}

void zkFireEditor(const std::function<void(AcEditorReactor*)>& f) { state().editor.fire(f); }
void zkFireDocManager(const std::function<void(AcApDocManagerReactor*)>& f) { state().docs.fire(f); }
bool zkDbHasReactors(const AcDbDatabase* db) { return !state().dbs.empty() && state().dbs.count(db) > 0; }
void zkFireDb(const AcDbDatabase* db, const std::function<void(AcDbDatabaseReactor*)>& f) {
    auto it = state().dbs.find(db);
    if (it == state().dbs.end()) return;
    ReactorList<AcDbDatabaseReactor> copy = it->second;   // the entry may go while firing
    // The has() test inside fire looks at this private copy, which callbacks don't change. The
    // live table is therefore searched again before each call, so a reactor removed meanwhile, or
    // a whole entry erased, is not told.
    copy.fire([&](AcDbDatabaseReactor* r) {
        auto now = state().dbs.find(db);
        if (now != state().dbs.end() && now->second.has(r)) f(r);
    });
}
void zkDbGoodbye(const AcDbDatabase* db) {
    if (!zkDbHasReactors(db)) return;
    // The reactors are told while their entry still exists, so they may remove themselves here.
    // The entry is erased afterwards because the key is an address, and a later database allocated
    // there would inherit the old reactors.
    zkFireDb(db, [&](AcDbDatabaseReactor* r) { r->goodbye(db); });
    state().dbs.erase(db);
}

// Drops whatever the module at base registered: reactors, input point monitors of the open
// documents and protocol extensions. Gives the number dropped. It reads the virtual table pointer
// of every registered object, so it must run before the module's objects are destroyed.
int zkEdRemoveModuleReactors(const void* base) {
    if (!base) return 0;
    int n = 0;
    auto drop = [&](auto& list) {
        // Backwards, because erasing item i shifts only the items after it, which have been looked
        // at already.
        for (size_t i = list.items.size(); i-- > 0;)
            if (moduleOfObject(list.items[i]) == base) {
                list.items.erase(list.items.begin() + i);
                ++n;
            }
    };
    State& s = state();
    drop(s.editor);
    drop(s.docs);
    drop(s.profiles);
    for (auto it = s.dbs.begin(); it != s.dbs.end();) {
        drop(it->second);
        // erase gives the next entry, so the iterator stays valid; entries left empty go, as the
        // table holds no empty lists.
        it = it->second.items.empty() ? s.dbs.erase(it) : std::next(it);
    }
    AcApDocumentIterator* docs = acDocManager->newAcApDocumentIterator();
    for (; !docs->done(); docs->step()) n += docs->document()->inputPointManager()->removeModuleMonitors(base);
    delete docs;
    for (auto it = s.protocols.begin(); it != s.protocols.end();) {
        if (moduleOfObject(it->second) == base) {
            it = s.protocols.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

// ---- protocol extensions
AcRxObject* AcRxClass::addX(AcRxClass* protocolClass, AcRxObject* obj) {
    if (!protocolClass) return nullptr;
    // The lookup creates a null slot when there is none, so old is null for a first registration.
    // A null obj acts as a removal: the slot is erased again, and the former object is still
    // returned.
    auto& slot = state().protocols[{this, protocolClass}];
    AcRxObject* old = slot;
    slot = obj;
    if (!obj) state().protocols.erase({this, protocolClass});
    return old;
}
AcRxObject* AcRxClass::getX(const AcRxClass* protocolClass) const {
    auto it = state().protocols.find({this, protocolClass});
    return it == state().protocols.end() ? nullptr : it->second;
}
AcRxObject* AcRxClass::delX(AcRxClass* protocolClass) {
    auto it = state().protocols.find({this, protocolClass});
    if (it == state().protocols.end()) return nullptr;
    AcRxObject* o = it->second;
    state().protocols.erase(it);
    return o;
}
AcRxObject* AcRxClass::queryX(const AcRxClass* protocolClass) const {
    int guard = 0;
    // Goes from the class itself up through its parents, so the nearest registration wins and one
    // on a base class serves the derived classes. The limit of 256 steps ends the walk should the
    // parent links form a loop.
    for (const AcRxClass* c = this; c && guard < 256; c = c->myParent(), ++guard)
        if (AcRxObject* o = c->getX(protocolClass)) return o;
    return nullptr;
}
AcRxObject* AcRxObject::queryX(const AcRxClass* protocolClass) const {
    AcRxClass* c = isA();
    return c ? c->queryX(protocolClass) : nullptr;
}

// ---- double-click
namespace {
// Takes absolute coordinates only, two or three of them: "5,7" gives (5, 7, 0). The "@" and "<"
// forms of the point prompts are refused, and p is left untouched on failure.
bool parsePointText(const std::wstring& t, AcGePoint3d& p) {
    double v[3] = {0, 0, 0};
    if (!zkEdParseCoords(t, v)) return false;
    p.set(v[0], v[1], v[2]);
    return true;
}
}  // namespace

int zkEdDoubleClick(const std::wstring& args) {
    std::wstring rest = args;
    while (!rest.empty() && rest[0] == L' ') rest.erase(0, 1);
    // Splits at the first blank: "2F 10,20" gives handle "2F" and point "10,20". With no blank sp
    // is npos, so the whole text is the handle and the point stays empty.
    size_t sp = rest.find(L' ');
    std::wstring handle = rest.substr(0, sp);
    std::wstring pointText = sp == std::wstring::npos ? std::wstring() : rest.substr(sp + 1);
    while (!pointText.empty() && pointText.back() == L' ') pointText.pop_back();
    ads_name n;
    AcDbObjectId id;
    AcDbEntity* ent = nullptr;
    // The tests stop at the first failure and the open comes last, so there is no entity to close
    // on this path.
    if (handle.empty() || acdbHandEnt(handle.c_str(), n) != RTNORM || acdbGetObjectId(id, n) != Acad::eOk ||
        acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) {
        std::wstring msg = handle.empty() ? L"DBLCLICK needs the handle of an entity." : L"DBLCLICK: no entity with handle " + handle + L".";
        acutPrintf(L"\n%ls", msg.c_str());
        zkEdFail(msg);
        return RTERROR;
    }
    AcGePoint3d pt;
    if (!pointText.empty()) {
        if (!parsePointText(pointText, pt)) {
            ent->close();
            std::wstring msg = L"DBLCLICK: bad point \"" + pointText + L"\".";
            acutPrintf(L"\n%ls", msg.c_str());
            zkEdFail(msg);
            return RTERROR;
        }
    } else {
        AcDbExtents ext;   // the middle of the entity stands for the picked point
        // Extents from (0,0,0) to (10,4,0) give (5,2,0). An entity without extents leaves pt as it
        // was constructed, and the double-click still goes on.
        if (ent->getGeomExtents(ext) == Acad::eOk) pt = ext.minPoint() + (ext.maxPoint() - ext.minPoint()) / 2;
    }
    // Told before the edit protocol is looked up, so reactors hear of double-clicks on entities
    // that have no handler too.
    zkFireEditor([&](AcEditorReactor* r) { r->beginDoubleClick(pt); });
    AcDbDoubleClickEdit* edit = AcDbDoubleClickEdit::cast(ent->queryX(AcDbDoubleClickEdit::desc()));
    if (!edit) {
        ent->close();
        return RTNORM;
    }
    try {
        edit->startEdit(ent, pt);
    } catch (...) {
        ent->close();
        zkEdFail(L"DBLCLICK: the edit of " + handle + L" failed.");
        return RTERROR;
    }
    // The handler may have closed the entity itself.
    if (id.stub() && id.stub()->obj == ent && ent->isReadEnabled() && ent->readerCount() > 0) ent->close();
    edit->finishEdit();
    return RTNORM;
}

// ---- input point monitors
AcEdInputPointManager* AcApDocument::inputPointManager() {
    // Created on first use, so callers need no null check.
    if (!m_ipm) m_ipm = new AcEdInputPointManager;
    return m_ipm;
}
Acad::ErrorStatus AcEdInputPointManager::addPointMonitor(AcEdInputPointMonitor* m) {
    if (!m) return Acad::eNullObjectPointer;
    // Unlike the reactor lists, a repeated add is reported to the caller; the list itself stays
    // the same.
    if (std::find(m_monitors.begin(), m_monitors.end(), m) != m_monitors.end()) return Acad::eDuplicateKey;
    m_monitors.push_back(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcEdInputPointManager::removePointMonitor(AcEdInputPointMonitor* m) {
    auto it = std::find(m_monitors.begin(), m_monitors.end(), m);
    if (it == m_monitors.end()) return Acad::eKeyNotFound;
    m_monitors.erase(it);
    return Acad::eOk;
}
int AcEdInputPointManager::removeModuleMonitors(const void* base) {
    int n = 0;
    for (size_t i = m_monitors.size(); i-- > 0;)
        if (moduleOfObject(m_monitors[i]) == base) {
            m_monitors.erase(m_monitors.begin() + i);
            ++n;
        }
    return n;
}

namespace {
// Entities of the current space within the aperture of the point.
AcDbObjectIdArray apertureEntities(AcDbDatabase* db, const AcGePoint3d& pt) {
    AcDbObjectIdArray ids;
    double w = 0, h = 0;
    zkEdScreenSize(w, h);
    // Ten units of screen height converted to drawing units: a view 100 high on a screen 500 high
    // gives 10 * 100 / 500 = 2. Without a screen height a tiny tolerance avoids dividing by zero,
    // so the point must practically lie on the entity. snapTip computes the same value.
    double aperture = h > 0 ? 10.0 * zkEdViewOf(db).height / h : 1e-6;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    for (; it && !it->done(); it->step()) {
        AcDbEntity* e = nullptr;
        if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
        bool near = false;
        if (AcDbCurve* c = AcDbCurve::cast(e)) {
            AcGePoint3d q;
            // Curves are measured by their true distance to the point; other entities by their
            // extents widened by the aperture, in x and y only.
            near = c->getClosestPointTo(pt, q) == Acad::eOk && q.distanceTo(pt) <= aperture;
        } else {
            AcDbExtents ext;
            if (e->getGeomExtents(ext) == Acad::eOk) {
                AcGePoint3d a = ext.minPoint(), b = ext.maxPoint();
                near = pt.x >= a.x - aperture && pt.x <= b.x + aperture && pt.y >= a.y - aperture && pt.y <= b.y + aperture;
            }
        }
        if (near) ids.append(e->objectId());
        e->close();
    }
    delete it;
    space->close();
    return ids;
}
}  // namespace

namespace {
// The host's own tip at a point: the object snap OSMODE finds there on a
// curve under the aperture (end points, then midpoints); empty for none.
std::wstring snapTip(AcDbDatabase* db, const AcDbObjectIdArray& ids, const AcGePoint3d& pt) {
    resbuf rb;
    int mode = acedGetVar(L"OSMODE", &rb) == RTNORM ? rb.resval.rint : 0;
    if (mode & 16384) return std::wstring();   // running snaps switched off
    double w = 0, h = 0;
    zkEdScreenSize(w, h);
    double aperture = h > 0 ? 10.0 * zkEdViewOf(db).height / h : 1e-6;
    struct Kind { int bit; const wchar_t* name; };
    // The kinds form the outer loop, so an end point on any entity beats a midpoint on an earlier
    // one. With OSMODE 3 both are tried, with 2 just the midpoints, and with 0 or an unreadable
    // variable neither.
    for (Kind k : {Kind{1, L"Endpoint"}, Kind{2, L"Midpoint"}}) {
        if (!(mode & k.bit)) continue;
        for (int i = 0; i < ids.length(); i++) {
            AcDbCurve* c = nullptr;
            AcDbEntity* e = nullptr;
            if (acdbOpenAcDbEntity(e, ids[i], AcDb::kForRead) != Acad::eOk) continue;
            c = AcDbCurve::cast(e);
            bool near = false;
            if (c) {
                AcGePoint3d a, b;
                if (k.bit == 1) {
                    // closed curves (circles, closed outlines) have no end points to snap to
                    near = !c->isClosed() && ( (c->getStartPoint(a) == Acad::eOk && a.distanceTo(pt) <= aperture) ||
                           (c->getEndPoint(b) == Acad::eOk && b.distanceTo(pt) <= aperture));
                } else {
                    // The midpoint is found by parameter, not by length: a range of 0 to 4 is
                    // evaluated at 2.
                    double p0 = 0, p1 = 0;
                    AcGePoint3d m;
                    if (c->getStartParam(p0) == Acad::eOk && c->getEndParam(p1) == Acad::eOk &&
                        c->getPointAtParam((p0 + p1) / 2, m) == Acad::eOk)
                        near = m.distanceTo(pt) <= aperture;
                }
            }
            e->close();
            if (near) return k.name;
        }
    }
    return std::wstring();
}
}  // namespace

std::wstring AcEdInputPointManager::tell(AcApDocument* doc, const AcGePoint3d& point) {
    std::wstring tip;
    if (!doc || !doc->database()) return tip;
    AcDbObjectIdArray ids = apertureEntities(doc->database(), point);
    tip = snapTip(doc->database(), ids, point);
    // The membership test below uses the live list, so a monitor removed by an earlier one is
    // skipped.
    std::vector<AcEdInputPointMonitor*> copy = m_monitors;   // a monitor may remove itself
    for (AcEdInputPointMonitor* m : copy) {
        if (std::find(m_monitors.begin(), m_monitors.end(), m) == m_monitors.end()) continue;
        bool append = false;
        ACHAR* extra = nullptr;
        try {
            // Each monitor is given the tip as built so far, the snap name first and then the text
            // of the monitors before it, so their order shapes the result. Text counts only when
            // append is set, and a monitor that throws adds nothing.
            m->monitorInputPoint(append, extra, doc, true, point, point, ids, tip.c_str());
        } catch (...) {
            continue;
        }
        if (append && extra) tip += extra;
    }
    return tip;
}

int zkEdHover(const std::wstring& args) {
    std::wstring t = args;
    while (!t.empty() && t[0] == L' ') t.erase(0, 1);
    while (!t.empty() && t.back() == L' ') t.pop_back();
    AcGePoint3d pt;
    AcApDocument* doc = curDoc();
    // doc is tested first, and the message depends on it: without a drawing the point is not
    // parsed at all.
    if (!doc || !parsePointText(t, pt)) {
        std::wstring msg = doc ? L"HOVER: bad point \"" + t + L"\"." : L"HOVER: no drawing is open.";
        acutPrintf(L"\n%ls", msg.c_str());
        zkEdFail(msg);
        return RTERROR;
    }
    std::wstring tip = doc->inputPointManager()->tell(doc, pt);
    if (!tip.empty()) acutPrintf(L"\n%ls", tip.c_str());
    return RTNORM;
}
