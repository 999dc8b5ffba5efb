// Ids, handles, opening and closing, the object and entity bases, xdata.
#include <cmath>
#include <cwchar>
#include <cstring>
#include <cwctype>
#include "dbimpl.h"
#include "edreact.h"

// Implements what database objects and entities share: naming by handle and id, guarding changes
// by open mode, and holding layer, colour, xdata and similar properties. An id points to a stub
// with the handle, the database, the erased mark and the object pointer, and zkOpen checks these
// before it hands the object out. The object counts its own readers and marks its writer, and
// close() gives that access back and reports a finished write. Seldom used properties sit in an
// Extras block made on demand and dropped once empty. clone() writes the fields to a memory filer
// and reads them back, so dwgOutFields and dwgInFields must keep the same field order.
ZK_DEFINE_BUILTIN(AcDbObject, AcRxObject, L"", nullptr)
ZK_DEFINE_BUILTIN(AcDbEntity, AcDbObject, L"", nullptr)

const AcDbObjectId AcDbObjectId::kNull;

// ---- handles
static uint64_t parseHex(const wchar_t* s, bool& ok) {
    // Stays false on every early return, so a null, empty, overlong or non-hex text gives value 0
    // with ok false. The text "0" also gives 0, but with ok true.
    ok = false;
    if (!s) return 0;
    uint64_t v = 0;
    int n = 0;
    for (; *s; ++s, ++n) {
        wchar_t c = *s;
        int d;
        if (c >= L'0' && c <= L'9') d = c - L'0';
        else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
        else return 0;
        // Sixteen digits fill the 64 bits; a seventeenth would push the top digit out, so the
        // whole text is refused, leading zeros included.
        if (n >= 16) return 0;
        // Each digit moves the earlier ones up four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        v = (v << 4) | (uint64_t)d;
    }
    ok = n > 0;
    return v;
}
// The ok flag is dropped here, so a malformed text makes handle 0: "2G" gives 0, not 2.
AcDbHandle::AcDbHandle(const ACHAR* hex) { bool ok; m_v = parseHex(hex, ok); }
AcDbHandle::AcDbHandle(const char* hex) {
    std::wstring w;
    // Goes through unsigned char so that a byte above 127 does not turn into a negative character;
    // parseHex then refuses it like any other non-digit.
    for (const char* p = hex; p && *p; ++p) w += (wchar_t)(unsigned char)*p;
    bool ok;
    m_v = parseHex(w.c_str(), ok);
}
bool AcDbHandle::getIntoAsciiBuffer(ACHAR* buf, size_t n) const {
    std::wstring s = toString();
    // n counts the terminator too: "1F" needs a buffer of at least 3. On false the buffer is left
    // untouched.
    if (!buf || n <= s.size()) return false;
    wcscpy(buf, s.c_str());
    return true;
}
std::wstring AcDbHandle::toString() const {
    // Sixteen hex digits and the terminator fit in 20.
    wchar_t b[20];
    swprintf(b, 20, L"%llX", (unsigned long long)m_v);
    return b;
}

// ---- ids
bool AcDbObjectId::isValid() const { return m_stub && !m_stub->dead && m_stub->obj; }
// A null id is neither valid nor erased. An object that is erased but not dead is both, as
// isValid() does not look at the erased mark; callers that want live objects test the two
// together.
bool AcDbObjectId::isErased() const { return m_stub && (m_stub->erased || m_stub->dead); }
AcDbHandle AcDbObjectId::handle() const { return m_stub ? AcDbHandle(m_stub->handle) : AcDbHandle(); }
AcDbDatabase* AcDbObjectId::database() const { return m_stub ? m_stub->db : nullptr; }
AcRxClass* AcDbObjectId::objectClass() const { return isValid() ? m_stub->obj->isA() : nullptr; }
bool AcDbObjectId::operator<(const AcDbObjectId& o) const {
    uint64_t a = m_stub ? m_stub->handle : 0, b = o.m_stub ? o.m_stub->handle : 0;
    if (a != b) return a < b;
    // Two stubs can carry the same handle, in different databases for instance; the stub address
    // keeps their ids apart in sorted containers.
    return m_stub < o.m_stub;
}

// ---- colours and extents
Acad::ErrorStatus AcCmColor::setColorIndex(Adesk::UInt16 i) {
    // On refusal the old colour stays. Index 0 means by block and 256 by layer; the rest, 257
    // included, are stored as plain index colours.
    if (i > 257) return Acad::eInvalidInput;
    m_index = i;
    m_method = i == 256 ? kByLayer : (i == 0 ? kByBlock : kByACI);
    return Acad::eOk;
}
Acad::ErrorStatus AcCmColor::setRGB(Adesk::UInt8 r, Adesk::UInt8 g, Adesk::UInt8 b) {
    m_method = kByColor;
    // Packed as 0xRRGGBB, so 255, 128, 0 becomes 0xFF8000. The index keeps its earlier value, and
    // the method tells which of the two counts.
    m_rgb = ((Adesk::UInt32)r << 16) | ((Adesk::UInt32)g << 8) | b;
    return Acad::eOk;
}
void AcCmTransparency::setAlphaPercent(double p) {
    // Despite the name, p is a fraction from 0 to 1 and is clamped to it. Adding 0.5 before floor
    // rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    double a = std::floor((p < 0 ? 0 : p > 1 ? 1 : p) * 255 + 0.5);
    setAlpha((Adesk::UInt8)a);
}
void AcCmTransparency::serializeIn(Adesk::UInt32 v) {
    // The method is in the top byte. A value with a method beyond kByAlpha is replaced by 0 as a
    // whole, so no unknown method gets into m_v.
    m_v = (v >> 24) <= kByAlpha ? v : 0;
    // the alpha is all a value by alpha keeps; the others keep only their method
    if (!isByAlpha()) m_v &= 0xFF000000u;
    else m_v &= 0xFF0000FFu;
}
// An empty box is inside out, with its minimum above its maximum, so that the first point added
// becomes both corners.
AcDbExtents::AcDbExtents() : m_min(1e20, 1e20, 1e20), m_max(-1e20, -1e20, -1e20) {}
Acad::ErrorStatus AcDbExtents::set(const AcGePoint3d& mn, const AcGePoint3d& mx) {
    if (mn.x > mx.x || mn.y > mx.y || mn.z > mx.z) return Acad::eInvalidExtents;
    m_min = mn;
    m_max = mx;
    return Acad::eOk;
}
void AcDbExtents::addPoint(const AcGePoint3d& p) {
    // By name, not by index: a save passes every entity's corners through here.
    if (p.x < m_min.x) m_min.x = p.x;
    // Minimum and maximum are tested separately, without else: the first point of an empty box has
    // to set both.
    if (p.x > m_max.x) m_max.x = p.x;
    if (p.y < m_min.y) m_min.y = p.y;
    if (p.y > m_max.y) m_max.y = p.y;
    if (p.z < m_min.z) m_min.z = p.z;
    if (p.z > m_max.z) m_max.z = p.z;
}
void AcDbExtents::addExt(const AcDbExtents& e) {
    // The corners of an empty box lie at plus and minus 1e20, and adding them would stretch this
    // box to that size.
    if (!e.isValid()) return;
    addPoint(e.m_min);
    addPoint(e.m_max);
}
void AcDbExtents::expandBy(const AcGeVector3d& v) {
    // The old corners stay, so the result covers the box and its shifted copy: 0 to 2 in x,
    // expanded by 1, becomes 0 to 3. Both corners are worked out before either is added, since
    // addPoint changes m_min and m_max.
    AcGePoint3d a = m_min + v, b = m_max + v;
    addPoint(a);
    addPoint(b);
}
void AcDbExtents::transformBy(const AcGeMatrix3d& m) {
    if (!isValid()) return;
    AcDbExtents r;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 takes the largest x, the smallest y and the
        // largest z. All eight are needed because after a rotation any corner may be an extreme
        // one. The result is again aligned to the axes, so it can be larger than what it encloses:
        // a unit square turned 45 degrees about z gets a box about 1.414 wide.
        AcGePoint3d p((i & 1) ? m_max.x : m_min.x, (i & 2) ? m_max.y : m_min.y, (i & 4) ? m_max.z : m_min.z);
        r.addPoint(p.transformBy(m));
    }
    *this = r;
}

bool acdbIsAnonymousName(const ACHAR* name) {
    // True just for the two-character form, an asterisk and one letter: "*U" passes, while "*U12"
    // and "*Model_Space" do not.
    return name && name[0] == L'*' && name[1] && std::iswalpha(name[1]) && name[2] == 0;
}

// ---- opening
// An entity on a locked layer is not changed: it does not open for write.
static bool onLockedLayer(const AcDbObject* o) {
    const AcDbEntity* e = AcDbEntity::cast(o);
    if (!e) return false;
    // Looks at the layer through its stub instead of opening it, so the test also works while the
    // layer itself is open for write. An entity whose layer is null or dead counts as not locked.
    AcDbStub* ls = e->layerId().stub();
    const AcDbLayerTableRecord* layer = ls && !ls->dead ? AcDbLayerTableRecord::cast(ls->obj) : nullptr;
    return layer && layer->isLocked();
}
// The open functions here all end in this one. An object has either one writer or any number of
// readers, and each successful open has to be matched by a close(). On failure obj is null and the
// object's open state is as it was.
Acad::ErrorStatus zkOpen(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    obj = nullptr;
    AcDbStub* s = id.stub();
    if (!s) return Acad::eNullObjectId;
    // Comes before the stub's other fields are used, as the id may outlive its database.
    if (!zkIsLiveDatabase(s->db)) return Acad::eInvalidInput;
    if (s->dead || !s->obj) return Acad::ePermanentlyErased;
    if (s->erased && !openErased) return Acad::eWasErased;
    AcDbObject* o = s->obj;
    if (mode == AcDb::kForWrite) {
        if (o->writeFlag()) return Acad::eWasOpenForWrite;
        if (o->readerCount() > 0) return Acad::eWasOpenForRead;
        if (onLockedLayer(o)) return Acad::eOnLockedLayer;
        Acad::ErrorStatus es = zkCheckWriteLock(s->db);
        if (es != Acad::eOk) return es;
        // Reached only when no check can refuse the open any more, so a failed open is not noted
        // as a write. It runs before the caller gets the object and can change it.
        zkNoteWrite(s);
        o->writeFlag() = true;
    } else if (mode == AcDb::kForRead) {
        if (o->writeFlag()) return Acad::eWasOpenForWrite;
        ++o->readerCount();
    } else {
        // Opening for notify is refused neither by a writer nor by readers, and it does not count
        // as either.
        o->notifyFlag() = true;
    }
    obj = o;
    return Acad::eOk;
}
Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    return zkOpen(obj, id, mode, openErased);
}
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    return zkOpen(obj, id, mode, openErased);
}
Acad::ErrorStatus acdbOpenObjectOfClass(AcDbObject*& obj, AcDbObjectId id, AcRxClass* cls, AcDb::OpenMode mode, bool openErased) {
    obj = nullptr;
    AcDbStub* s = id.stub();
    // The class is checked before opening, so a mismatch leaves nothing to close. It also takes
    // precedence over the erased test: an erased object of the wrong class gives
    // eNotThatKindOfClass. A null, dead or foreign id falls through, and zkOpen names the error.
    if (s && zkIsLiveDatabase(s->db) && s->obj && !s->dead && cls && !s->obj->isKindOf(cls)) return Acad::eNotThatKindOfClass;
    return zkOpen(obj, id, mode, openErased);
}
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    AcDbObject* o = nullptr;
    Acad::ErrorStatus es = acdbOpenObjectOfClass(o, id, AcDbEntity::desc(), mode, openErased);
    // The plain cast is enough, because eOk means the object has passed the isKindOf test for
    // AcDbEntity.
    ent = es == Acad::eOk ? static_cast<AcDbEntity*>(o) : nullptr;
    return es;
}

// ---- AcDbObject
AcDbObject::AcDbObject() : m_stub(nullptr), m_readers(0), m_writing(false), m_notify(false) {}
AcDbObject::~AcDbObject() {}
AcDbObject::Extras& AcDbObject::extras() {
    // Most callers test m_extras or the new value first, so that clearing a property on an object
    // without extras does not allocate the block.
    if (!m_extras) m_extras.reset(new Extras);
    return *m_extras;
}
void AcDbObject::dropEmptyExtras() {
    // Lists the fields of Extras that must be at their defaults before the block can go. A field
    // added to Extras has to be added here as well, or its value is lost at the next call.
    if (m_extras && m_extras->extDict.isNull() && m_extras->reactors.isEmpty() && !m_extras->xdata && m_extras->transparency.isByLayer() &&
        m_extras->material.isNull() && m_extras->plotStyleName.isNull())
        m_extras.reset();
}
AcDbObjectId AcDbObject::extensionDictionary() const { return m_extras ? m_extras->extDict : AcDbObjectId(); }
const AcDbObjectIdArray& AcDbObject::persistentReactors() const {
    // One shared empty array, so a reference can be returned for objects without extras. A
    // reference into the extras lasts only until they are dropped, so a caller that changes the
    // object must not hold on to it.
    static const AcDbObjectIdArray kNone;
    return m_extras ? m_extras->reactors : kNone;
}
AcDbObject::XData* AcDbObject::xdataStore() const { return m_extras ? m_extras->xdata.get() : nullptr; }
void AcDbObject::setXdataStore(std::unique_ptr<XData> x) {
    if (x || m_extras) extras().xdata = std::move(x);
    dropEmptyExtras();
}
void AcDbObject::setExtensionDictionaryId(AcDbObjectId id) {
    if (!id.isNull() || m_extras) extras().extDict = id;
    dropEmptyExtras();
}
void AcDbObject::setPersistentReactors(const AcDbObjectIdArray& a) {
    if (!a.isEmpty() || m_extras) extras().reactors = a;
    dropEmptyExtras();
}
AcDbDatabase* AcDbObject::database() const { return m_stub ? m_stub->db : nullptr; }
bool AcDbObject::isErased() const { return m_stub && m_stub->erased; }
Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) { m_owner = owner; return Acad::eOk; }
Acad::ErrorStatus AcDbObject::erase(bool erasing) {
    if (!m_stub) return Acad::eNotInDatabase;
    if (!m_writing) return Acad::eNotOpenForWrite;
    // Erasing twice, or restoring what is not erased, is reported as an error and does not reach
    // subErase or the reactors.
    if (m_stub->erased == erasing) return erasing ? Acad::eWasErased : Acad::eWasNotErased;
    // The subclass can refuse here, while the mark is still unchanged. Erasing only sets the mark;
    // the object stays in memory, and erase(false) brings it back.
    Acad::ErrorStatus es = subErase(erasing);
    if (es != Acad::eOk) return es;
    m_stub->erased = erasing;
    AcDbDatabase* db = m_stub->db;
    if (zkDbHasReactors(db) && !db->impl()->reading)
        zkFireDb(db, [&](AcDbDatabaseReactor* r) { r->objectErased(db, this, erasing); });
    return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::close() {
    subClose();
    // Kept before the flag is cleared, since what follows depends on whether this close ends a
    // write. A close gives back the write if there is one, otherwise a single reader.
    bool wrote = m_writing;
    if (m_writing) m_writing = false;
    else if (m_readers > 0) --m_readers;
    m_notify = false;
    // Reactors hear of a write when it ends (the object is closed by then).
    AcDbDatabase* db = wrote && m_stub && !m_stub->dead ? m_stub->db : nullptr;
    if (db && zkIsLiveDatabase(db)) zkNoteEdit(db);
    // Nothing is reported while the database is being read, when objects are being filled in and
    // not edited.
    if (db && zkDbHasReactors(db) && zkIsLiveDatabase(db) && !db->impl()->reading)
        zkFireDb(db, [&](AcDbDatabaseReactor* r) { r->objectModified(db, this); });
    return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::upgradeOpen() {
    // An object outside a database has no open state to change, so this succeeds without doing
    // anything.
    if (!m_stub) return Acad::eOk;
    if (m_writing) return Acad::eWasOpenForWrite;
    // The one reader allowed is the caller; a second would see the object change under it.
    if (m_readers > 1) return Acad::eWasOpenForRead;
    Acad::ErrorStatus es = zkCheckWriteLock(m_stub->db);
    if (es != Acad::eOk) return es;
    zkNoteWrite(m_stub);
    m_readers = 0;
    m_writing = true;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::downgradeOpen() {
    if (!m_writing) return Acad::eNotOpenForWrite;
    m_writing = false;
    // The writer becomes one reader, so the caller still owes one close().
    m_readers = 1;
    return Acad::eOk;
}

AcRxObject* AcDbObject::clone() const {
    AcRxClass* c = isA();
    AcRxObject* r = c ? c->create() : nullptr;
    AcDbObject* o = AcDbObject::cast(r);
    // create() gives null for a class that cannot be instantiated; deleting null is harmless, and
    // an object that is not an AcDbObject is freed.
    if (!o) { delete r; return nullptr; }
    AcDbDwgMemoryFiler f(AcDb::kCopyFiler, database());
    dwgOutFields(&f);
    // The same filer is written and then read, so it has to go back to its start in between.
    f.rewind();
    o->dwgInFields(&f);
    // dwgInFields has just read the source's owner. The copy belongs to no container until it is
    // added to one.
    o->m_owner = AcDbObjectId();
    return o;
}

// ---- xdata
static AcDbDatabase* dbFor(const AcDbObject* o) {
    AcDbDatabase* db = o->database();
    return db ? db : acdbHostApplicationServices()->workingDatabase();
}
// Gives a new chain that the caller releases: for each matching application a 1001 item with its
// name, followed by its items. A null app takes all of them; null comes back when nothing matches.
resbuf* AcDbObject::xData(const ACHAR* app) const {
    XData* m_xdata = xdataStore();
    if (!m_xdata) return nullptr;
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (auto& a : m_xdata->apps) {
        if (app && !zkEqualNoCase(a.name, app)) continue;
        resbuf* rb = acutNewRb(1001);
        acutNewString(a.name.c_str(), rb->resval.rstring);
        resbuf* items = rbItemsToChain(a.items);
        rb->rbnext = items;
        if (!head) head = rb; else tail->rbnext = rb;
        tail = rb;
        while (tail->rbnext) tail = tail->rbnext;
    }
    return head;
}
bool AcDbObject::hasXData(const ACHAR* app) const {
    XData* m_xdata = xdataStore();
    if (!m_xdata || !app) return false;
    for (auto& a : m_xdata->apps)
        if (zkEqualNoCase(a.name, app)) return true;
    return false;
}
Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata) {
    if (m_stub && !m_writing) return Acad::eNotOpenForWrite;
    // Check the whole chain first: nothing changes when any part is wrong.
    std::vector<XData::App> incoming;
    for (const resbuf* rb = xdata; rb; rb = rb->rbnext) {
        if (rb->restype == 1001) {
            if (!rb->resval.rstring || !*rb->resval.rstring) return Acad::eInvalidInput;
            incoming.push_back({rb->resval.rstring, {}});
            continue;
        }
        // Data has to follow an application name, so a chain that does not start with 1001 is
        // refused.
        if (incoming.empty() || rb->restype < 1000 || rb->restype > 1071) return Acad::eInvalidResBuf;
        // A text item holds at most 255 characters when a program writes it
        // (drawings read from files keep what they hold).
        if (rb->restype == 1000 && rb->resval.rstring && wcslen(rb->resval.rstring) > 255) return Acad::eInvalidInput;
        RbItems one;
        // Works on a copy of the node with its link cut, so the conversion sees this one item and
        // not the rest of the chain, and the caller's chain stays as it was.
        resbuf copy = *rb;
        copy.rbnext = nullptr;
        rbItemsFromChain(&copy, one);
        incoming.back().items.push_back(one.front());
    }
    AcDbDatabase* db = dbFor(this);
    for (auto& a : incoming) {
        if (!db) break;
        AcDbRegAppTable* t = nullptr;
        AcDbObject* to = nullptr;
        if (zkOpen(to, db->regAppTableId(), AcDb::kForRead, false) != Acad::eOk) return Acad::eRegappIdNotFound;
        t = static_cast<AcDbRegAppTable*>(to);
        bool known = t->has(a.name.c_str());
        t->close();
        // Each application must be registered in the database, and all are checked before the
        // first is stored. Without any database the check is skipped.
        if (!known) return Acad::eRegappIdNotFound;
    }
    if (!xdataStore() && !incoming.empty()) extras().xdata.reset(new XData);
    for (auto& a : incoming) {
        auto& apps = xdataStore()->apps;
        size_t i = 0;
        while (i < apps.size() && !zkEqualNoCase(apps[i].name, a.name)) ++i;
        // A name with no items after it removes that application's data, and a name with items
        // replaces what it had. Applications not in the chain keep theirs. If a name occurs twice
        // in the chain, the later one wins.
        if (a.items.empty()) {
            if (i < apps.size()) apps.erase(apps.begin() + i);
        } else if (i < apps.size()) {
            apps[i].items = std::move(a.items);
        } else {
            apps.push_back(std::move(a));
        }
    }
    // Removing the last application frees the store, so that the extras can be dropped too.
    if (xdataStore() && xdataStore()->apps.empty()) setXdataStore(nullptr);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::xDataTransformBy(const AcGeMatrix3d& m) {
    XData* m_xdata = xdataStore();
    if (!m_xdata) return Acad::eOk;
    for (auto& a : m_xdata->apps)
        for (auto& it : a.items) {
            AcGePoint3d p(it.d[0], it.d[1], it.d[2]);
            AcGeVector3d v(it.d[0], it.d[1], it.d[2]);
            // Group 1011 moves as a point, translation included. 1012 and 1013 transform as
            // vectors, which a translation leaves alone, and 1041 and 1042 are multiplied by the
            // matrix scale: 5 becomes 10 at scale 2. Other items stay as they are.
            if (it.type == 1011) p.transformBy(m);
            else if (it.type == 1012 || it.type == 1013) { v.transformBy(m); p.set(v.x, v.y, v.z); }
            else if (it.type == 1041 || it.type == 1042) { it.d[0] *= m.scale(); continue; }
            else continue;
            it.d[0] = p.x; it.d[1] = p.y; it.d[2] = p.z;
        }
    return Acad::eOk;
}

// ---- extension dictionaries and reactors
Acad::ErrorStatus AcDbObject::createExtensionDictionary() {
    if (!m_stub) return Acad::eNotInDatabase;
    if (!m_writing) return Acad::eNotOpenForWrite;
    AcDbObjectId m_extDict = extensionDictionary();
    // A dictionary that is erased or no longer valid does not stand in the way; the link is set to
    // the new one.
    if (!m_extDict.isNull() && m_extDict.isValid() && !m_extDict.isErased()) return Acad::eAlreadyInDb;
    AcDbDictionary* d = new AcDbDictionary();
    d->setTreatElementsAsHard(true);
    AcDbObjectId id;
    Acad::ErrorStatus es = m_stub->db->impl()->add(d, objectId(), id);
    // The database has not taken the dictionary over when add() fails, so it is freed here.
    if (es != Acad::eOk) { delete d; return es; }
    d->writeFlag() = false;   // made closed, as the caller never opened it
    setExtensionDictionaryId(id);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::releaseExtensionDictionary() {
    AcDbObjectId m_extDict = extensionDictionary();
    if (m_extDict.isNull()) return Acad::eOk;
    AcDbObject* d = nullptr;
    if (zkOpen(d, m_extDict, AcDb::kForWrite, false) == Acad::eOk) {
        // A dictionary with entries is closed again and kept. One that cannot be opened, an erased
        // one for instance, just loses its link below.
        if (static_cast<AcDbDictionary*>(d)->numEntries() > 0) { d->close(); return Acad::eContainerNotEmpty; }
        d->erase();
        d->close();
    }
    setExtensionDictionaryId(AcDbObjectId());
    return Acad::eOk;
}
void AcDbObject::addPersistentReactor(AcDbObjectId id) {
    // An id is held once, and a null result is not needed by callers, so a repeated add is ignored
    // silently.
    if (!persistentReactors().contains(id)) extras().reactors.append(id);
}
Acad::ErrorStatus AcDbObject::removePersistentReactor(AcDbObjectId id) {
    if (!m_extras || !m_extras->reactors.remove(id)) return Acad::eKeyNotFound;
    dropEmptyExtras();
    return Acad::eOk;
}

// ---- filing of the common part
Acad::ErrorStatus AcDbObject::dwgOutFields(AcDbDwgFiler* f) const {
    f->writeSoftPointerId(m_owner);
    const AcDbObjectIdArray& m_reactors = persistentReactors();
    const XData* m_xdata = xdataStore();
    f->writeHardOwnershipId(extensionDictionary());
    // Counts go ahead of the lists, and dwgInFields reads them in this order. An object without
    // extras writes a null dictionary and two zero counts.
    f->writeInt32((Adesk::Int32)m_reactors.length());
    for (auto& r : m_reactors) f->writeSoftPointerId(r);
    int napps = m_xdata ? (int)m_xdata->apps.size() : 0;
    f->writeInt32(napps);
    for (int i = 0; i < napps; ++i) {
        f->writeString(m_xdata->apps[i].name.c_str());
        rbItemsWrite(f, m_xdata->apps[i].items);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbObject::dwgInFields(AcDbDwgFiler* f) {
    AcDbObjectId owner;
    f->readSoftPointerId(&owner);
    // A copy keeps the owner it gets from its new container.
    if (f->filerType() != AcDb::kDeepCloneFiler && f->filerType() != AcDb::kWblockCloneFiler) m_owner = owner;
    // Read as fields are met, so a short stream leaves what it held, as before.
    AcDbObjectId dict;
    f->readHardOwnershipId(&dict);
    setExtensionDictionaryId(dict);
    Adesk::Int32 n = 0;
    f->readInt32(&n);
    // A negative or huge count is refused before the old reactors are dropped, so a bad stream
    // does not cost the object the ones it has.
    if (f->filerStatus() != Acad::eOk || n < 0 || n > 1000000) return f->filerStatus() != Acad::eOk ? f->filerStatus() : Acad::eInvalidInput;
    if (m_extras) m_extras->reactors.removeAll();
    for (int i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
        AcDbObjectId r;
        f->readSoftPointerId(&r);
        // Null ids are left out, so the array can end up shorter than the count in the stream.
        if (!r.isNull()) extras().reactors.append(r);
    }
    dropEmptyExtras();
    f->readInt32(&n);
    if (f->filerStatus() != Acad::eOk || n < 0 || n > 100000) return f->filerStatus() != Acad::eOk ? f->filerStatus() : Acad::eInvalidInput;
    // Old xdata goes even when the count is 0, so reading a state without xdata really clears it,
    // as for an undo.
    setXdataStore(nullptr);
    if (n > 0) {
        std::unique_ptr<XData> x(new XData);
        for (int i = 0; i < n && f->filerStatus() == Acad::eOk; ++i) {
            XData::App a;
            f->readString(a.name);
            rbItemsRead(f, a.items);
            x->apps.push_back(std::move(a));
        }
        setXdataStore(std::move(x));
    }
    return f->filerStatus();
}

// ---- AcDbEntity
AcDbEntity::AcDbEntity() : m_ltscale(1.0), m_lineweight(AcDb::kLnWtByLayer), m_visibility(AcDb::kVisible) {}
AcDbEntity::~AcDbEntity() {}
void AcDbEntity::recordGraphicsModified(bool setModified) {
    AcDbStub* s = stubPtr();
    // Needs the object open for write, and returns when the flag already has this value, so an
    // edit is noted only for a real change.
    if (!s || !isWriteEnabled() || s->graphicsModified == setModified) return;
    s->graphicsModified = setModified;
    zkNoteEdit(s->db);
}
bool AcDbEntity::isModifiedGraphics() const {
    AcDbStub* s = stubPtr();
    return s && s->graphicsModified;
}

static AcString recordName(AcDbObjectId id) {
    AcDbObject* o = nullptr;
    AcString s;
    if (!id.isValid()) return s;
    // Reads the record through its stub, so a name can be had while the record is open for write.
    // An erased record still gives its name; an invalid id gives an empty string.
    AcDbSymbolTableRecord* r = AcDbSymbolTableRecord::cast(id.stub()->obj);
    if (r) s = r->name();
    (void)o;
    return s;
}
static AcDbObjectId findRecord(AcDbDatabase* db, AcDbObjectId tableId, const ACHAR* name) {
    AcDbObjectId id;
    if (!db || !tableId.isValid()) return id;
    AcDbSymbolTable* t = AcDbSymbolTable::cast(tableId.stub()->obj);
    if (t) t->getAt(name, id);
    return id;
}
AcString AcDbEntity::layer() const { return recordName(m_layerId); }
AcString AcDbEntity::linetype() const { return recordName(m_linetypeId); }
// A new entity takes the database of the properties it already has.
static AcDbDatabase* entityDb(const AcDbEntity* e) {
    // Names have to be looked up in the drawing the entity belongs to. The working database may be
    // another one, so it comes last.
    if (e->database()) return e->database();
    if (e->layerId().isValid()) return e->layerId().database();
    if (e->linetypeId().isValid()) return e->linetypeId().database();
    return acdbHostApplicationServices()->workingDatabase();
}
Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* name, bool, bool) {
    AcDbDatabase* db = entityDb(this);
    if (!db) return Acad::eNoDatabase;
    // no name is layer "0", as the drawing file names it
    AcDbObjectId id = findRecord(db, db->layerTableId(), name && *name ? name : L"0");
    if (id.isNull()) return Acad::eKeyNotFound;
    m_layerId = id;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId id, bool, bool) {
    if (id.isNull()) return Acad::eNullObjectId;
    // A null id and an id of some other kind of object get different errors, and the old layer
    // stays in both cases.
    if (!id.isValid() || !AcDbLayerTableRecord::cast(id.stub()->obj)) return Acad::eWrongObjectType;
    m_layerId = id;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setLinetype(const ACHAR* name, bool) {
    AcDbDatabase* db = entityDb(this);
    if (!db) return Acad::eNoDatabase;
    AcDbObjectId id = findRecord(db, db->linetypeTableId(), name);
    if (id.isNull()) return Acad::eKeyNotFound;
    m_linetypeId = id;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setLinetype(AcDbObjectId id, bool) {
    if (id.isNull()) return Acad::eNullObjectId;
    if (!id.isValid() || !AcDbLinetypeTableRecord::cast(id.stub()->obj)) return Acad::eWrongObjectType;
    m_linetypeId = id;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setColor(const AcCmColor& c, bool) { m_color = c; return Acad::eOk; }
Acad::ErrorStatus AcDbEntity::setColorIndex(Adesk::UInt16 i, bool) { return m_color.setColorIndex(i); }
Acad::ErrorStatus AcDbEntity::setLinetypeScale(double s, bool) {
    // Zero and negative scales are refused, and the old one stays.
    if (s <= 0) return Acad::eInvalidInput;
    m_ltscale = s;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setLineWeight(AcDb::LineWeight w, bool) { m_lineweight = (Adesk::Int16)w; return Acad::eOk; }
Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility v, bool) { m_visibility = (Adesk::UInt8)v; return Acad::eOk; }

AcCmTransparency AcDbEntity::transparency() const { return m_extras ? m_extras->transparency : AcCmTransparency(); }
Acad::ErrorStatus AcDbEntity::setTransparency(const AcCmTransparency& t, bool) {
    if (t.isInvalid()) return Acad::eInvalidInput;
    setSeldomProperties(t, materialId(), plotStyleNameId());
    return Acad::eOk;
}
// Sets transparency, material and plot style name together, so a caller that changes one passes
// the current values of the other two.
void AcDbEntity::setSeldomProperties(const AcCmTransparency& t, AcDbObjectId material, AcDbObjectId plotStyleName) {
    // With all three at their defaults and no extras there is nothing to store, and a plain entity
    // stays without the block.
    if (t.isByLayer() && material.isNull() && plotStyleName.isNull() && !m_extras) return;
    Extras& x = extras();
    x.transparency = t;
    x.material = material;
    x.plotStyleName = plotStyleName;
    dropEmptyExtras();
}
AcDbObjectId AcDbEntity::materialId() const { return m_extras ? m_extras->material : AcDbObjectId(); }
AcDbObjectId AcDbEntity::plotStyleNameId() const { return m_extras ? m_extras->plotStyleName : AcDbObjectId(); }
AcDb::PlotStyleNameType AcDbEntity::getPlotStyleNameId(AcDbObjectId& id) const {
    id = plotStyleNameId();
    return id.isNull() ? AcDb::kPlotStyleNameByLayer : AcDb::kPlotStyleNameById;
}

// Materials and plot style names are entries of a dictionary of the named
// objects dictionary: a plain one, or one kept as read (the plot style names'
// has a default), whose entries are its 3 (key) and 350/360 (handle) groups.
namespace {
const wchar_t kMaterials[] = L"ACAD_MATERIAL";
const wchar_t kPlotStyleNames[] = L"ACAD_PLOTSTYLENAME";
AcDbObject* namedDictionary(AcDbDatabase* db, const wchar_t* name) {
    AcDbDictionary* nod = db ? zkObjectAs<AcDbDictionary>(db->namedObjectsDictionaryId()) : nullptr;
    AcDbObjectId id;
    // An erased dictionary counts as missing, and eachEntry then finds no entries, since both of
    // its casts fail on null.
    if (!nod || nod->getAt(name, id) != Acad::eOk || !id.isValid() || id.isErased()) return nullptr;
    return id.stub()->obj;
}
// Calls fn(key, id) for each entry; stops when fn gives true.
template <class F>
void eachEntry(AcDbDatabase* db, const wchar_t* dict, F fn) {
    AcDbObject* d = namedDictionary(db, dict);
    if (auto* plain = AcDbDictionary::cast(d)) {
        for (const AcDbDictionary::Entry& e : plain->entries())
            if (fn(e.key, e.id)) return;
    } else if (auto* kept = AcDbZkRawObject::cast(d)) {
        std::wstring key;
        for (const ZkRawTag& t : kept->tags) {
            // The key comes in a tag before its handle, so it is kept until a 350 or 360 follows:
            // a 3 with "Normal" and then a 350 with "1F" gives fn("Normal", the id of handle 1F).
            if (t.code == 3) key = zkFromUtf8(t.value.data(), t.value.size());
            if (t.code != 350 && t.code != 360) continue;
            AcDbObjectId id;
            AcDbHandle h(t.value.c_str());
            // Text that is no handle parses to 0 and is passed over, as is a handle the database
            // does not know. The search then goes on with the next tag.
            if (!h.isNull() && db->getAcDbObjectId(id, false, h) == Acad::eOk && fn(key, id)) return;
        }
    }
}
AcDbObjectId entryNamed(AcDbDatabase* db, const wchar_t* dict, const ACHAR* name) {
    AcDbObjectId found;
    if (!name) return found;
    eachEntry(db, dict, [&](const std::wstring& key, AcDbObjectId id) {
        // Returning false continues the search, so an erased entry does not hide a live one of the
        // same name further on.
        if (!zkEqualNoCase(key, name) || !id.isValid() || id.isErased()) return false;
        found = id;
        return true;
    });
    return found;
}
bool isEntry(AcDbDatabase* db, const wchar_t* dict, AcDbObjectId of, std::wstring* key = nullptr) {
    bool found = false;
    eachEntry(db, dict, [&](const std::wstring& k, AcDbObjectId id) {
        if (id != of) return false;
        if (key) *key = k;
        // An assignment on purpose: it records the match and returns true, which ends the search.
        return found = true;
    });
    return found;
}
AcString entryName(AcDbObjectId id, const wchar_t* dict) {
    std::wstring key;
    // A null id stands for by layer. An id that is not in the dictionary gives an empty name
    // instead, so the two can be told apart.
    if (id.isNull()) return AcString(L"ByLayer");
    if (!isEntry(id.database(), dict, id, &key)) return AcString();
    return AcString(key.c_str());
}
}  // namespace

AcString AcDbEntity::material() const { return entryName(materialId(), kMaterials); }
AcString AcDbEntity::plotStyleName() const { return entryName(plotStyleNameId(), kPlotStyleNames); }
// Null (by layer) or an entry of dict in the entity's database.
static Acad::ErrorStatus entryIdFor(const AcDbEntity* e, const wchar_t* dict, AcDbObjectId id) {
    if (id.isNull()) return Acad::eOk;
    if (!id.isValid() || id.isErased()) return Acad::eInvalidInput;
    // An entity not yet in a database takes the id's own, so the check can still look for the id
    // in that database's dictionary.
    AcDbDatabase* db = e->database() ? e->database() : id.database();
    if (id.database() != db) return Acad::eWrongDatabase;
    return isEntry(db, dict, id) ? Acad::eOk : Acad::eWrongObjectType;
}
Acad::ErrorStatus AcDbEntity::setMaterial(AcDbObjectId id, bool) {
    Acad::ErrorStatus es = entryIdFor(this, kMaterials, id);
    if (es != Acad::eOk) return es;
    setSeldomProperties(transparency(), id, plotStyleNameId());
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setMaterial(const ACHAR* name, bool doSubents) {
    // No name, an empty one or "ByLayer" in any case clears the material. Other names must be
    // entries of the material dictionary, or the old material stays.
    if (!name || !*name || zkEqualNoCase(name, L"ByLayer")) return setMaterial(AcDbObjectId(), doSubents);
    AcDbObjectId id = entryNamed(entityDb(this), kMaterials, name);
    return id.isNull() ? Acad::eKeyNotFound : setMaterial(id, doSubents);
}
Acad::ErrorStatus AcDbEntity::setPlotStyleName(AcDb::PlotStyleNameType type, AcDbObjectId id, bool) {
    if (type == AcDb::kPlotStyleNameById) {
        // By id needs a real id; null is refused here because entryIdFor would accept it as by
        // layer.
        if (id.isNull()) return Acad::eNullObjectId;
        Acad::ErrorStatus es = entryIdFor(this, kPlotStyleNames, id);
        if (es != Acad::eOk) return es;
    } else if (type == AcDb::kPlotStyleNameByLayer) {
        id = AcDbObjectId();
    } else {
        // by block and the dictionary's default have no id of their own here
        return Acad::eNotApplicable;
    }
    setSeldomProperties(transparency(), materialId(), id);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setPlotStyleName(const ACHAR* name, bool doSubents) {
    if (!name || !*name || zkEqualNoCase(name, L"ByLayer")) return setPlotStyleName(AcDb::kPlotStyleNameByLayer, AcDbObjectId(), doSubents);
    AcDbObjectId id = entryNamed(entityDb(this), kPlotStyleNames, name);
    return id.isNull() ? Acad::eKeyNotFound : setPlotStyleName(AcDb::kPlotStyleNameById, id, doSubents);
}
void AcDbEntity::setDatabaseDefaults(AcDbDatabase* db) {
    if (!db) db = dbFor(this);
    if (!db) return;
    // Takes the drawing's current layer, linetype, colour, scale and lineweight. Visibility,
    // transparency, material and plot style name are not touched.
    m_layerId = db->clayer();
    m_linetypeId = db->celtype();
    m_color = db->cecolor();
    m_ltscale = db->celtscale();
    m_lineweight = (Adesk::Int16)db->celweight();
}
void AcDbEntity::setPropertiesFrom(const AcDbEntity* o, bool) {
    if (!o) return;
    m_layerId = o->m_layerId;
    m_linetypeId = o->m_linetypeId;
    m_color = o->m_color;
    m_ltscale = o->m_ltscale;
    m_lineweight = o->m_lineweight;
    m_visibility = o->m_visibility;
    // Material and plot style are the other drawing's objects when it is another.
    bool same = !database() || database() == o->database();
    // An id from another drawing would point to an object outside this one, so it is replaced by
    // null, by layer. Transparency is a plain value and is copied in either case.
    setSeldomProperties(o->transparency(), same ? o->materialId() : AcDbObjectId(), same ? o->plotStyleNameId() : AcDbObjectId());
}
Acad::ErrorStatus AcDbEntity::subGetTransformedCopy(const AcGeMatrix3d& m, AcDbEntity*& ent) const {
    ent = AcDbEntity::cast(clone());
    if (!ent) return Acad::eNotApplicable;
    Acad::ErrorStatus es = ent->transformBy(m);
    // When the transform fails the copy is freed and ent is null, so the caller owns an entity
    // only on eOk.
    if (es != Acad::eOk) { delete ent; ent = nullptr; }
    return es;
}
void AcDbEntity::subList() const {
    acutPrintf(L"\n%ls  Layer: \"%ls\"", isA() ? isA()->name() : L"", layer().kACharPtr());
    acutPrintf(L"\n      Handle = %ls", handle().toString().c_str());
}
Acad::ErrorStatus AcDbEntity::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbObject::dwgOutFields(f);
    f->writeHardPointerId(m_layerId);
    f->writeHardPointerId(m_linetypeId);
    // Method, index and rgb are all written whatever the method is, so the layout stays the same;
    // the reader picks the ones that count.
    f->writeUInt8((Adesk::UInt8)m_color.colorMethod());
    f->writeUInt16(m_color.colorIndex());
    f->writeUInt32(m_color.rgb());
    f->writeDouble(m_ltscale);
    f->writeInt16((Adesk::Int16)m_lineweight);
    f->writeInt16((Adesk::Int16)m_visibility);
    // Streams filed in drawings keep their layout (their DXF groups carry
    // these); copies, undo and the id scans carry them here.
    if (f->filerType() != AcDb::kFileFiler) {
        f->writeUInt32(transparency().serializeOut());
        f->writeHardPointerId(materialId());
        f->writeHardPointerId(plotStyleNameId());
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbEntity::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbObject::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readHardPointerId(&m_layerId);
    f->readHardPointerId(&m_linetypeId);
    Adesk::UInt8 method = 0;
    // The defaults stand in for what a short stream does not supply; index 256 is by layer.
    Adesk::UInt16 index = 256;
    Adesk::UInt32 rgb = 0;
    f->readUInt8(&method);
    f->readUInt16(&index);
    f->readUInt32(&rgb);
    // Only true colour goes by the stored method. Otherwise setColorIndex derives the method from
    // the index, so 0 reads as by block and 256 as by layer, and an index above 257 leaves the
    // colour as it was.
    if (method == AcCmColor::kByColor) m_color.setRGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    else m_color.setColorIndex(index);
    f->readDouble(&m_ltscale);
    Adesk::Int16 lw = -1, vis = 0;
    f->readInt16(&lw);
    f->readInt16(&vis);
    // A number that is not one of the known lineweights becomes by layer, so m_lineweight does not
    // take on an arbitrary value from a stream.
    m_lineweight = zkIsLineWeight(lw) ? (Adesk::Int16)lw : (Adesk::Int16)AcDb::kLnWtByLayer;
    m_visibility = vis ? AcDb::kInvisible : AcDb::kVisible;
    if (f->filerType() != AcDb::kFileFiler) {
        Adesk::UInt32 v = 0;
        AcDbObjectId material, plotStyleName;
        f->readUInt32(&v);
        f->readHardPointerId(&material);
        f->readHardPointerId(&plotStyleName);
        AcCmTransparency t;
        t.serializeIn(v);
        // The three are set together and only if the stream has held out to here, so a short one
        // leaves the old values in place.
        if (f->filerStatus() == Acad::eOk) setSeldomProperties(t, material, plotStyleName);
    }
    return f->filerStatus();
}
