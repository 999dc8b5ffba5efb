// The drawing database: objects by handle, default content, header values.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unistd.h>
#include <zkprogress.h>
#include "dbimpl.h"
#include "dxffiler.h"
#include "edreact.h"
#include "gi_impl.h"
#include <windows.h>
#include <zkwin.h>

namespace {
// Never destroyed: databases may be deleted by other objects' destructors at exit.
std::set<const AcDbDatabase*>& liveDbs() {
    static auto* s = new std::set<const AcDbDatabase*>;
    return *s;
}
// Live databases by serial: a serial is never given twice, so a name made
// for a database that is gone finds nothing, even when a new database took
// its address.
std::unordered_map<uint64_t, AcDbDatabase::Impl*>& dbsBySerial() {
    static auto* m = new std::unordered_map<uint64_t, AcDbDatabase::Impl*>;
    return *m;
}
// A plain pointer, cleared when the database it names is destroyed. workingDatabase() also checks
// it against liveDbs() on each read.
AcDbDatabase* g_working = nullptr;
}  // namespace

// Only the address is looked up and db is not followed, so a pointer to a deleted database may be
// asked about too. Because addresses are reused, a true answer means that some database lives
// there now; the serial tells two databases apart.
bool zkIsLiveDatabase(const AcDbDatabase* db) { return db && liveDbs().count(db) > 0; }
// Goes through self because readDwgFile moves an Impl, and its serial with it, to another
// AcDbDatabase. The answer is the database that holds that content now, or null once the serial is
// gone.
AcDbDatabase* zkDatabaseOfSerial(uint64_t serial) {
    auto it = dbsBySerial().find(serial);
    return it == dbsBySerial().end() ? nullptr : it->second->self;
}
const std::set<const AcDbDatabase*>& zkLiveDatabases() { return liveDbs(); }

std::wstring zkLower(const std::wstring& s) {
    std::wstring r(s);
    for (auto& c : r) c = (wchar_t)std::towlower(c);
    return r;
}
// The sizes are compared first, so towlower runs only for strings of equal length, and only at
// positions where the characters differ. Like zkLower it maps one character to one character, so a
// spelling that changes length with its case never matches.
bool zkEqualNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}
// Each wchar_t is encoded on its own as one whole code point, in one to four bytes. U+00E9 takes
// the second branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
std::string zkToUtf8(const std::wstring& s) {
    std::string r;
    r.reserve(s.size());
    for (wchar_t wc : s) {
        uint32_t c = (uint32_t)wc;
        if (c < 0x80) r += (char)c;
        else if (c < 0x800) { r += (char)(0xC0 | (c >> 6)); r += (char)(0x80 | (c & 0x3F)); }
        else if (c < 0x10000) { r += (char)(0xE0 | (c >> 12)); r += (char)(0x80 | ((c >> 6) & 0x3F)); r += (char)(0x80 | (c & 0x3F)); }
        else { r += (char)(0xF0 | (c >> 18)); r += (char)(0x80 | ((c >> 12) & 0x3F)); r += (char)(0x80 | ((c >> 6) & 0x3F)); r += (char)(0x80 | (c & 0x3F)); }
    }
    return r;
}
// Decodes n bytes and needs no terminator. Bad input never stops it: each byte that starts no
// complete sequence becomes U+FFFD and decoding goes on at the next byte.
std::wstring zkFromUtf8(const char* p, size_t n) {
    std::wstring r;
    r.reserve(n);
    const unsigned char* s = (const unsigned char*)p;
    size_t i = 0;
    while (i < n) {
        unsigned c = s[i];
        if (c < 0x80) { r += (wchar_t)c; ++i; continue; }
        // The lead byte tells the length of the sequence. 0 stands for a continuation byte (80 to
        // BF) where a lead byte was due.
        int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        // The test of i + len against n also keeps the inner loop from reading past the buffer
        // when the text ends in the middle of a character.
        if (len == 0 || i + len > n) { r += (wchar_t)0xFFFD; ++i; continue; }
        // Keeps the payload bits of the lead byte: the mask is 0x1F for length 2, 0x0F for 3 and
        // 0x07 for 4. For C3 A9 that leaves 3, and 3 << 6 | 0x29 gives U+00E9.
        uint32_t v = c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) { ok = false; break; }
            v = (v << 6) | (s[i + k] & 0x3F);
        }
        // Steps over the lead byte only, since the byte that broke the sequence may begin a
        // character itself: C3 41 gives U+FFFD and then "A".
        if (!ok) { r += (wchar_t)0xFFFD; ++i; continue; }
        r += (wchar_t)v;
        i += len;
    }
    return r;
}
// Turns a Windows style path into one the system calls here take, in UTF-8; null gives an empty
// path. "C:\dwg\a.dxf" becomes "/dwg/a.dxf", while "C:a.dxf" becomes the relative "a.dxf".
std::string zkPathToNative(const ACHAR* path) {
    std::wstring w = path ? path : L"";
    for (auto& c : w) if (c == L'\\') c = L'/';
    if (w.size() >= 2 && w[1] == L':' && std::iswalpha(w[0])) w = w.substr(2);
    return zkToUtf8(w);
}

// ---- handle index
void ZkHandleIndex::growFar(size_t slots) {
    // The old table is swapped out first, so that insertFar fills the new one while the old slots
    // are walked. Positions depend on the table size, so each entry has to be placed anew.
    std::vector<uint32_t> old;
    old.swap(m_far);
    m_far.assign(slots, 0);
    // Ends at 64 minus the base-two logarithm of slots: 16 slots give 60. slots must be a power of
    // two, both for this count and for the mask that wraps the probing.
    m_shift = 64;
    for (size_t n = slots; n > 1; n >>= 1) --m_shift;
    m_farSize = 0;
    for (uint32_t slot : old)
        if (slot) insertFar(slot);
}
// Enters a stub in the open-addressed table for handles beyond the near array. A slot is the
// stub's position plus one, so 0 can mean empty. With 16 places the thirteenth entry doubles the
// table, so there are free places left to end every probe.
void ZkHandleIndex::insertFar(uint32_t slot) {
    // At most three quarters full.
    if (m_far.empty() || m_farSize + 1 > m_far.size() / 4 * 3) growFar(m_far.empty() ? 16 : m_far.size() * 2);
    // The mask and the start position are taken after the growth above, which changes both.
    uint64_t h = stubAt(slot)->handle;
    size_t mask = m_far.size() - 1;
    size_t i = slotOf(h);
    for (; m_far[i]; i = (i + 1) & mask)
        if (stubAt(m_far[i])->handle == h) { m_far[i] = slot; return; }
    // An equal handle on the way here is overwritten and returns early, so m_farSize counts
    // handles and not calls.
    m_far[i] = slot;
    ++m_farSize;
}
// Lengthens the array that is indexed by the handle itself. The rule kept here is that a handle
// below m_near.size() is in the near array and nowhere else; erase depends on it, as it looks in
// one place only.
void ZkHandleIndex::growNear(size_t handles) {
    if (handles <= m_near.size()) return;
    if (handles > m_near.capacity() && handles >= (1u << 20)) {
        // Large pages for a large array, advised before it is first touched.
        m_near.reserve(handles);
        zkAdviseLargeBuffer(m_near.data(), m_near.capacity() * sizeof(uint32_t));
    }
    // New places are filled with 0, which reads as no stub.
    m_near.resize(handles, 0);
    if (m_farSize == 0) return;
    // Handles now under the array's end move into it.
    std::vector<uint32_t> far;
    // With the table swapped out and its count reset, the entries that stay far are inserted into
    // a new table that starts small again.
    far.swap(m_far);
    m_farSize = 0;
    for (uint32_t slot : far) {
        if (!slot) continue;
        uint64_t h = stubAt(slot)->handle;
        // The place is known to be empty, because this handle lay beyond the array's old end until
        // now, so the count goes up without a test.
        if (h < m_near.size()) { m_near[h] = slot; ++m_nearSize; }
        else insertFar(slot);
    }
}
// Prepares for n stubs whose highest handle is top, to spare repeated growth while they are
// inserted. Handles that reach no further than nearLimit(n) get the array; otherwise the hash
// table is sized.
void ZkHandleIndex::reserve(size_t n, uint64_t top) {
    if (top < nearLimit(n)) growNear((size_t)top + 1);
    else if (n > m_far.size() / 4 * 3) {
        // Finds the smallest power of two from 16 up whose three quarters hold n entries. For n =
        // 100 it passes 128, which holds 96, and ends at 256.
        size_t slots = 16;
        while (slots / 4 * 3 < n) slots *= 2;
        growFar(slots);
    }
}
// Takes the stub's position in the stub list, not its handle; the stub must already be stored
// there with its handle set, because the handle is read back from it.
void ZkHandleIndex::insert(size_t position) {
    uint32_t slot = (uint32_t)(position + 1);
    uint64_t h = m_stubs[position].handle;
    // The array grows by at least half its size, so handles arriving in rising order don't each
    // cause a resize: with 1000 places, handle 1000 makes it 1500. nearLimit depends on the number
    // of stubs and keeps a lone high handle out of the array.
    if (h >= m_near.size() && h < nearLimit(size() + 1)) growNear(std::max((size_t)h + 1, m_near.size() + m_near.size() / 2));
    if (h < m_near.size()) {
        // Entering a handle again replaces its slot without counting it twice.
        if (!m_near[h]) ++m_nearSize;
        m_near[h] = slot;
        return;
    }
    insertFar(slot);
}
// Drops a handle from the index only; the stub itself stays where it is. An unknown handle is
// ignored.
void ZkHandleIndex::erase(uint64_t h) {
    if (h < m_near.size()) {
        if (m_near[h]) { m_near[h] = 0; --m_nearSize; }
        return;
    }
    if (m_far.empty()) return;
    size_t mask = m_far.size() - 1;
    size_t i = slotOf(h);
    // An empty place ends the search, as an entry is always reachable from its home without a gap.
    // The moves below keep that true after a removal.
    for (;; i = (i + 1) & mask) {
        if (!m_far[i]) return;
        if (stubAt(m_far[i])->handle == h) break;
    }
    // Moves back the stubs after the hole that would no longer be found past it.
    for (size_t j = i;;) {
        // j walks on from the hole, which is at i, to the end of the run of filled places.
        j = (j + 1) & mask;
        if (!m_far[j]) break;
        size_t home = slotOf(stubAt(m_far[j])->handle);
        // True when the entry's home lies after the hole and up to j, counted around the end of
        // the table; such an entry is still found and stays. With the hole at 3 and j at 5, home 4
        // stays and home 2 moves. Around the end, with the hole at 14 and j at 1, home 15 stays
        // and home 13 moves.
        bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (between) continue;
        m_far[i] = m_far[j];
        // The place just vacated is the new hole, and the walk goes on from there.
        i = j;
    }
    m_far[i] = 0;
    --m_farSize;
}
void ZkHandleIndex::clear() {
    // Swapping with an empty vector gives the memory back, which clear() on the vector would not
    // do.
    std::vector<uint32_t>().swap(m_near);
    std::vector<uint32_t>().swap(m_far);
    m_nearSize = m_farSize = 0;
    m_shift = 64;
}

// ---- Impl
AcDbStub* AcDbDatabase::Impl::newStub(AcDbObject* obj, uint64_t handle) {
    // Handle 0 asks for the next free one. A given handle at or past the seed pushes the seed
    // beyond it, so a generated handle never meets one already in use: with the seed at 10, handle
    // 25 sets it to 26.
    if (handle == 0) handle = handseed++;
    else if (handle >= handseed) handseed = handle + 1;
    AcDbStub* known = byHandle.find(handle);
    if (known && (known->dead || !known->obj)) {
        // A handle met before its object while reading.
        known->obj = obj;
        // The stub keeps its address, so ids that were made from it before the object was read now
        // lead to the object.
        known->dead = false;
        if (obj) obj->setStubPtr(known);
        return known;
    }
    // Object ids are built from the address of the stub, so the container must not move its
    // elements when it grows.
    stubs.emplace_back();
    AcDbStub* s = &stubs.back();
    s->db = self;
    s->obj = obj;
    s->handle = handle;
    // A stub made without an object is a placeholder and counts as dead until newStub is called
    // again with the same handle and an object.
    s->dead = obj == nullptr;
    // Comes after the handle is set, because the index reads it from the stub at this position.
    byHandle.insert(stubs.size() - 1);
    if (obj) obj->setStubPtr(s);
    return s;
}
// With create, an unknown handle gets a dead placeholder, so a reference can be stored before the
// object it points to has been read. Handle 0 is no handle and gives null even then.
AcDbStub* AcDbDatabase::Impl::stubForHandle(uint64_t h, bool create) {
    if (h == 0) return nullptr;
    if (AcDbStub* s = byHandle.find(h)) return s;
    if (!create) return nullptr;
    return newStub(nullptr, h);
}
// Gives an object a stub, an owner and an id. On success the database owns the object and clearAll
// deletes it; on an error nothing has changed, id is not set and the object stays with the caller.
Acad::ErrorStatus AcDbDatabase::Impl::add(AcDbObject* obj, AcDbObjectId owner, AcDbObjectId& id, uint64_t handle) {
    if (!obj) return Acad::eNullObjectPointer;
    if (obj->stubPtr()) return Acad::eAlreadyInDb;
    AcDbStub* s = newStub(obj, handle);
    obj->setOwnerIdRaw(owner);
    // Counted while reading as well. Code that loads or builds content sets savedEdits to edits
    // afterwards, so that the drawing does not count as changed.
    ++edits;
    id = AcDbObjectId(s);
    // While reading, no write flag is set and nobody is told, so objects of a file or of the
    // default content arrive silently.
    if (!reading) {
        // A new object stays open for write until its creator closes it.
        obj->writeFlag() = true;
        zkNoteCreate(s);
        // Sent last, when the object already has its id and owner and can be looked up by a
        // reactor.
        if (zkDbHasReactors(self)) zkFireDb(self, [&](AcDbDatabaseReactor* r) { r->objectAppended(self, obj); });
    }
    return Acad::eOk;
}
// Deletes the objects and then the stubs, so every id into this database must be given up by now.
// Each stub loses its pointer as its object goes, so a later destructor that follows an id to a
// deleted object finds null. Handles start again at 1.
void AcDbDatabase::Impl::clearAll() {
    for (auto& s : stubs) {
        delete s.obj;
        s.obj = nullptr;
        s.dead = true;
    }
    stubs.clear();
    byHandle.clear();
    fileHandles.clear();
    handseed = 1;
}
void AcDbDatabase::Impl::clearContent() {
    clearAll();
    // A new Impl supplies the default values, so they are written down in one place only. A header
    // value added to Impl needs its own line below to be reset. The transaction manager, serial,
    // file name and edit count are left as they are.
    const Impl fresh;
    // These ids point at stubs that clearAll has just destroyed, so none may be kept.
    blockTable = layerTable = textStyleTable = linetypeTable = dimStyleTable = regAppTable = viewTable = AcDbObjectId();
    nod = groupDict = layoutDict = modelSpace = paperSpace = layer0 = continuous = byLayer = byBlock = AcDbObjectId();
    modelLayout = paperLayout = clayer = textstyle = dimstyle = celtype = AcDbObjectId();
    cecolor = fresh.cecolor;
    celtscale = fresh.celtscale, ltscale = fresh.ltscale, textsize = fresh.textsize, dimscale = fresh.dimscale;
    angbase = fresh.angbase, pdsize = fresh.pdsize;
    lunits = fresh.lunits, luprec = fresh.luprec, aunits = fresh.aunits, auprec = fresh.auprec, pdmode = fresh.pdmode;
    insunits = fresh.insunits, measurement = fresh.measurement;
    angdir = fresh.angdir, tilemode = fresh.tilemode, lwdisplay = fresh.lwdisplay;
    celweight = fresh.celweight;
    insbase = fresh.insbase, extmin = fresh.extmin, extmax = fresh.extmax, ucsorg = fresh.ucsorg;
    ucsx = fresh.ucsx, ucsy = fresh.ucsy;
    otherHeader.clear();
    readClasses.clear();
    notes.clear();
    repairs.clear();
    origVersion = fresh.origVersion, savedVersion = fresh.savedVersion;
    thumbnail.clear();
}

// Tables are added without an owner.
static AcDbObjectId addTable(AcDbDatabase::Impl* im, AcDbSymbolTable* t) {
    AcDbObjectId id;
    im->add(t, AcDbObjectId(), id);
    return id;
}
// Adds a record and then lists it in its table. The order matters: the table entry needs the id
// that add gives out, and the record carries its name before anything can see it.
static AcDbObjectId addRecord(AcDbDatabase::Impl* im, AcDbObjectId table, AcDbSymbolTableRecord* r, const wchar_t* name) {
    r->setNameRaw(name);
    AcDbObjectId id;
    im->add(r, table, id);
    if (AcDbSymbolTable* t = zkObjectAs<AcDbSymbolTable>(table)) t->addRaw(id, name);
    return id;
}
// The dictionary counterpart of addRecord: the dictionary becomes the owner, and the entry is made
// once the id exists.
static AcDbObjectId addEntry(AcDbDatabase::Impl* im, AcDbObjectId dict, const wchar_t* key, AcDbObject* o) {
    AcDbObjectId id;
    im->add(o, dict, id);
    if (AcDbDictionary* d = zkObjectAs<AcDbDictionary>(dict)) d->setRaw(key, id);
    return id;
}

// Fills an empty database with what a new drawing needs. Parts are made before those that refer to
// them, and handles follow the order of the calls: starting from seed 1, the seven tables take
// handles 1 to 7 and the named objects dictionary 8. Moving a line here changes the handles of new
// drawings.
void AcDbDatabase::Impl::buildDefault() {
    // Marked as reading, so that add neither leaves these objects open for write nor calls
    // reactors. The old value is put back at the end, as the caller may be reading already.
    bool was = reading;
    reading = true;
    blockTable = addTable(this, new AcDbBlockTable);
    layerTable = addTable(this, new AcDbLayerTable);
    textStyleTable = addTable(this, new AcDbTextStyleTable);
    linetypeTable = addTable(this, new AcDbLinetypeTable);
    viewTable = addTable(this, new AcDbViewTable);
    regAppTable = addTable(this, new AcDbRegAppTable);
    dimStyleTable = addTable(this, new AcDbDimStyleTable);
    AcDbDictionary* root = new AcDbDictionary;
    // The root dictionary has to be in the database before the two entries below, since addEntry
    // finds it through nod.
    add(root, AcDbObjectId(), nod);
    root->setTreatElementsAsHard(true);
    groupDict = addEntry(this, nod, L"ACAD_GROUP", new AcDbDictionary);
    layoutDict = addEntry(this, nod, L"ACAD_LAYOUT", new AcDbDictionary);

    byBlock = addRecord(this, linetypeTable, new AcDbLinetypeTableRecord, L"ByBlock");
    byLayer = addRecord(this, linetypeTable, new AcDbLinetypeTableRecord, L"ByLayer");
    // Made before the layer, because layer "0" needs the id of this linetype.
    auto* cont = new AcDbLinetypeTableRecord;
    cont->setComments(L"Solid line");
    continuous = addRecord(this, linetypeTable, cont, L"Continuous");

    auto* l0 = new AcDbLayerTableRecord;
    AcCmColor white;
    white.setColorIndex(7);
    l0->setColor(white);
    l0->setLinetypeObjectId(continuous);
    layer0 = addRecord(this, layerTable, l0, L"0");

    auto* st = new AcDbTextStyleTableRecord;
    st->setFileName(L"txt");
    // The dimension style below refers to this text style, so its id is needed first.
    AcDbObjectId standard = addRecord(this, textStyleTable, st, L"Standard");
    auto* ds = new AcDbDimStyleTableRecord;
    ds->setDimtxsty(standard);
    AcDbObjectId dimStandard = addRecord(this, dimStyleTable, ds, L"Standard");
    addRecord(this, regAppTable, new AcDbRegAppTableRecord, L"ACAD");

    modelSpace = addRecord(this, blockTable, new AcDbBlockTableRecord, ACDB_MODEL_SPACE);
    paperSpace = addRecord(this, blockTable, new AcDbBlockTableRecord, ACDB_PAPER_SPACE);
    // A layout and its block record point at each other. The records are made first, each layout
    // takes the id of its record, and the records get their layout ids at the end.
    auto* ml = new AcDbZkLayout;
    ml->name = L"Model";
    ml->blockRecord = modelSpace;
    modelLayout = addEntry(this, layoutDict, L"Model", ml);
    auto* pl = new AcDbZkLayout;
    pl->name = L"Layout1";
    pl->tabOrder = 1;
    pl->blockRecord = paperSpace;
    paperLayout = addEntry(this, layoutDict, L"Layout1", pl);
    zkObjectAs<AcDbBlockTableRecord>(modelSpace)->setLayoutId(modelLayout);   // made just above
    zkObjectAs<AcDbBlockTableRecord>(paperSpace)->setLayoutId(paperLayout);

    // The current settings start at the records just made.
    clayer = layer0;
    textstyle = standard;
    dimstyle = dimStandard;
    celtype = byLayer;
    reading = was;
}

// Gives a null id when the table cannot be had or has no record of that name, so callers need no
// error path.
static AcDbObjectId tableRecord(AcDbObjectId table, const wchar_t* name) {
    AcDbObjectId id;
    if (AcDbSymbolTable* t = zkObjectAs<AcDbSymbolTable>(table)) t->getAt(name, id);
    return id;
}
static AcDbObjectId dictEntry(AcDbObjectId dict, const wchar_t* key) {
    AcDbObjectId id;
    if (dict.isValid()) {
        AcDbDictionary* d = AcDbDictionary::cast(dict.stub()->obj);
        if (d) d->getAt(key, id);
    }
    return id;
}
// Finds the well-known records by name, for content that did not come from buildDefault. A name
// that is not found leaves a null id.
void AcDbDatabase::Impl::resolveStandardIds() {
    layer0 = tableRecord(layerTable, L"0");
    continuous = tableRecord(linetypeTable, L"Continuous");
    byLayer = tableRecord(linetypeTable, L"ByLayer");
    byBlock = tableRecord(linetypeTable, L"ByBlock");
    modelSpace = tableRecord(blockTable, ACDB_MODEL_SPACE);
    paperSpace = tableRecord(blockTable, ACDB_PAPER_SPACE);
    groupDict = dictEntry(nod, L"ACAD_GROUP");
    layoutDict = dictEntry(nod, L"ACAD_LAYOUT");
    // A current setting that points at a usable record is kept; only a null or dead one falls
    // back. layer0 and byLayer must have been looked up above before they can serve here.
    if (clayer.isNull() || !clayer.isValid()) clayer = layer0;
    if (textstyle.isNull() || !textstyle.isValid()) textstyle = tableRecord(textStyleTable, L"Standard");
    if (dimstyle.isNull() || !dimstyle.isValid()) dimstyle = tableRecord(dimStyleTable, L"Standard");
    if (celtype.isNull() || !celtype.isValid()) celtype = byLayer;
}
// Gives a handle for something that is identified by an owner and a role rather than by an object.
// It is remembered, so asking again gives the same one: with the seed at 50 the first call gives
// 50, and so does the next.
uint64_t AcDbDatabase::Impl::fileHandle(uint64_t owner, int role) {
    // A new key starts at 0, which leads to a fresh handle below. h refers to the map's own entry,
    // so assigning it is what remembers the handle.
    uint64_t& h = fileHandles[{owner, role}];
    // A remembered handle that an object has taken since is given up, so that no handle stands for
    // two things.
    if (h != 0 && !byHandle.count(h)) return h;
    h = handseed++;
    return h;
}
// Counts as an edit, even when no table needed a change.
void AcDbDatabase::Impl::rebuildIndexes() {
    ++edits;
    for (AcDbObjectId t : {blockTable, layerTable, textStyleTable, linetypeTable, dimStyleTable, regAppTable, viewTable})
        if (AcDbSymbolTable* table = zkObjectAs<AcDbSymbolTable>(t)) table->rebuildIndex();
}

// ---- AcDbDatabase
static AcRxClass* dbClass() {
    static AcRxClass* c = newAcRxClass(L"AcDbDatabase", L"AcRxObject");
    return c;
}
AcRxClass* AcDbDatabase::desc() { return dbClass(); }

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : m_impl(new Impl) {
    acrxSysRegistry();
    static uint64_t serials = 0;
    m_impl->self = this;
    // Counting up before use makes the first serial 1, so 0 belongs to no database.
    m_impl->serial = ++serials;
    dbsBySerial()[m_impl->serial] = m_impl;
    liveDbs().insert(this);
    m_impl->tm = new AcTransactionManager(this);
    if (buildDefaultDrawing) m_impl->buildDefault();
    // Adding the default content raised edits; level with savedEdits, a new drawing counts as
    // unchanged.
    m_impl->savedEdits = m_impl->edits;
}
// The order matters. Reactors are told while the content is still whole, and the transaction
// manager goes before the objects. The objects go while the database is still in liveDbs(), so
// their destructors can still find it alive. Impl is last, as everything before uses it.
AcDbDatabase::~AcDbDatabase() {
    zkFireEditor([&](AcEditorReactor* r) { r->databaseToBeDestroyed(this); });
    zkDbGoodbye(this);
    if (g_working == this) g_working = nullptr;
    delete m_impl->tm;
    m_impl->clearAll();
    liveDbs().erase(this);
    dbsBySerial().erase(m_impl->serial);
    delete m_impl;
}
AcTransactionManager* AcDbDatabase::transactionManager() const { return m_impl->tm; }

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* obj) {
    return m_impl->add(obj, AcDbObjectId(), id);
}
Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& h, Adesk::UInt32) {
    id = AcDbObjectId();
    if (h.isNull()) return Acad::eNullHandle;
    // A placeholder is made only while reading. At other times an unknown handle is an error and
    // leaves no trace.
    AcDbStub* s = m_impl->stubForHandle(h.value(), createIfNotFound && m_impl->reading);
    if (!s) return Acad::eUnknownHandle;
    // A placeholder left without an object is reported as unknown, whereas during a read its id is
    // wanted.
    if (!m_impl->reading && (s->dead || !s->obj)) return Acad::eUnknownHandle;
    id = AcDbObjectId(s);
    return Acad::eOk;
}
AcDbHandle AcDbDatabase::handseed() const { return AcDbHandle(m_impl->handseed); }
// Counts the handles in the index, which include placeholders that never got an object.
Adesk::Int32 AcDbDatabase::approxNumObjects() const { return (Adesk::Int32)m_impl->byHandle.size(); }

// Opens the object behind a stored id. t is null unless the result is eOk. The static_cast does
// not check the type, so MEMBER must only ever hold the id of a TYPE.
#define ZK_TABLE_GETTER(FN, TYPE, MEMBER) \
    Acad::ErrorStatus AcDbDatabase::FN(TYPE*& t, AcDb::OpenMode m) { \
        AcDbObject* o = nullptr; \
        t = nullptr; \
        Acad::ErrorStatus es = zkOpen(o, m_impl->MEMBER, m, false); \
        if (es == Acad::eOk) t = static_cast<TYPE*>(o); \
        return es; \
    }
ZK_TABLE_GETTER(getBlockTable, AcDbBlockTable, blockTable)
ZK_TABLE_GETTER(getLayerTable, AcDbLayerTable, layerTable)
ZK_TABLE_GETTER(getTextStyleTable, AcDbTextStyleTable, textStyleTable)
ZK_TABLE_GETTER(getLinetypeTable, AcDbLinetypeTable, linetypeTable)
ZK_TABLE_GETTER(getDimStyleTable, AcDbDimStyleTable, dimStyleTable)
ZK_TABLE_GETTER(getRegAppTable, AcDbRegAppTable, regAppTable)
ZK_TABLE_GETTER(getViewTable, AcDbViewTable, viewTable)
ZK_TABLE_GETTER(getNamedObjectsDictionary, AcDbDictionary, nod)
ZK_TABLE_GETTER(getGroupDictionary, AcDbDictionary, groupDict)

AcDbObjectId AcDbDatabase::blockTableId() const { return m_impl->blockTable; }
AcDbObjectId AcDbDatabase::layerTableId() const { return m_impl->layerTable; }
AcDbObjectId AcDbDatabase::textStyleTableId() const { return m_impl->textStyleTable; }
AcDbObjectId AcDbDatabase::linetypeTableId() const { return m_impl->linetypeTable; }
AcDbObjectId AcDbDatabase::dimStyleTableId() const { return m_impl->dimStyleTable; }
AcDbObjectId AcDbDatabase::regAppTableId() const { return m_impl->regAppTable; }
AcDbObjectId AcDbDatabase::viewTableId() const { return m_impl->viewTable; }
AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const { return m_impl->nod; }
AcDbObjectId AcDbDatabase::groupDictionaryId() const { return m_impl->groupDict; }
// tilemode true means model space is current, false means paper space.
AcDbObjectId AcDbDatabase::currentSpaceId() const { return m_impl->tilemode ? m_impl->modelSpace : m_impl->paperSpace; }
AcDbObjectId AcDbDatabase::modelSpaceId() const { return m_impl->modelSpace; }
AcDbObjectId AcDbDatabase::paperSpaceId() const { return m_impl->paperSpace; }
AcDbObjectId AcDbDatabase::byLayerLinetype() const { return m_impl->byLayer; }
AcDbObjectId AcDbDatabase::byBlockLinetype() const { return m_impl->byBlock; }
AcDbObjectId AcDbDatabase::continuousLinetype() const { return m_impl->continuous; }
AcDbObjectId AcDbDatabase::layerZero() const { return m_impl->layer0; }

// ---- header values
static Acad::ErrorStatus checkRecord(AcDbObjectId id, AcRxClass* c, AcDbDatabase* db) {
    if (id.isNull()) return Acad::eNullObjectId;
    if (!id.isValid() || id.database() != db) return Acad::eWrongDatabase;
    if (!id.stub()->obj->isKindOf(c)) return Acad::eWrongObjectType;
    return Acad::eOk;
}
// Makes a getter and a setter for a header value that names a record. A refused id leaves the old
// value in place.
#define ZK_ID_VAR(GET, SET, MEMBER, CLS) \
    AcDbObjectId AcDbDatabase::GET() const { return m_impl->MEMBER; } \
    Acad::ErrorStatus AcDbDatabase::SET(AcDbObjectId id) { \
        Acad::ErrorStatus es = checkRecord(id, CLS::desc(), this); \
        if (es == Acad::eOk) m_impl->MEMBER = id; \
        return es; \
    }
ZK_ID_VAR(clayer, setClayer, clayer, AcDbLayerTableRecord)
ZK_ID_VAR(textstyle, setTextstyle, textstyle, AcDbTextStyleTableRecord)
ZK_ID_VAR(dimstyle, setDimstyle, dimstyle, AcDbDimStyleTableRecord)
ZK_ID_VAR(celtype, setCeltype, celtype, AcDbLinetypeTableRecord)
#define ZK_VAL_VAR(GET, SET, TYPE, MEMBER, CHECK) \
    TYPE AcDbDatabase::GET() const { return (TYPE)m_impl->MEMBER; } \
    Acad::ErrorStatus AcDbDatabase::SET(TYPE v) { \
        if (!(CHECK)) return Acad::eInvalidInput; \
        m_impl->MEMBER = v; \
        return Acad::eOk; \
    }
ZK_VAL_VAR(celtscale, setCeltscale, double, celtscale, v > 0)
ZK_VAL_VAR(ltscale, setLtscale, double, ltscale, v > 0)
ZK_VAL_VAR(textsize, setTextsize, double, textsize, v > 0)
ZK_VAL_VAR(dimscale, setDimscale, double, dimscale, v >= 0)
ZK_VAL_VAR(angbase, setAngbase, double, angbase, true)
ZK_VAL_VAR(pdsize, setPdsize, double, pdsize, true)
ZK_VAL_VAR(lunits, setLunits, Adesk::Int16, lunits, v >= 1 && v <= 5)
ZK_VAL_VAR(luprec, setLuprec, Adesk::Int16, luprec, v >= 0 && v <= 8)
ZK_VAL_VAR(aunits, setAunits, Adesk::Int16, aunits, v >= 0 && v <= 4)
ZK_VAL_VAR(auprec, setAuprec, Adesk::Int16, auprec, v >= 0 && v <= 8)
ZK_VAL_VAR(pdmode, setPdmode, Adesk::Int16, pdmode, true)
ZK_VAL_VAR(angdir, setAngdir, bool, angdir, true)
ZK_VAL_VAR(tilemode, setTilemode, bool, tilemode, true)
ZK_VAL_VAR(lineWeightDisplay, setLineWeightDisplay, bool, lwdisplay, true)
AcDb::UnitsValue AcDbDatabase::insunits() const { return (AcDb::UnitsValue)m_impl->insunits; }
Acad::ErrorStatus AcDbDatabase::setInsunits(AcDb::UnitsValue v) { m_impl->insunits = v; return Acad::eOk; }
AcDb::MeasurementValue AcDbDatabase::measurement() const { return (AcDb::MeasurementValue)m_impl->measurement; }
Acad::ErrorStatus AcDbDatabase::setMeasurement(AcDb::MeasurementValue v) { m_impl->measurement = v; return Acad::eOk; }
AcCmColor AcDbDatabase::cecolor() const { return m_impl->cecolor; }
Acad::ErrorStatus AcDbDatabase::setCecolor(const AcCmColor& c) { m_impl->cecolor = c; return Acad::eOk; }
AcDb::LineWeight AcDbDatabase::celweight() const { return m_impl->celweight; }
Acad::ErrorStatus AcDbDatabase::setCelweight(AcDb::LineWeight w) { m_impl->celweight = w; return Acad::eOk; }
AcGePoint3d AcDbDatabase::insbase() const { return m_impl->insbase; }
Acad::ErrorStatus AcDbDatabase::setInsbase(const AcGePoint3d& p) { m_impl->insbase = p; return Acad::eOk; }
AcGePoint3d AcDbDatabase::extmin() const { return m_impl->extmin; }
AcGePoint3d AcDbDatabase::extmax() const { return m_impl->extmax; }
Acad::ErrorStatus AcDbDatabase::setExtmin(const AcGePoint3d& p) { m_impl->extmin = p; return Acad::eOk; }
Acad::ErrorStatus AcDbDatabase::setExtmax(const AcGePoint3d& p) { m_impl->extmax = p; return Acad::eOk; }
// Measures the current space, not both spaces, and stores the union of its entities' boxes as the
// drawing's extents.
Acad::ErrorStatus AcDbDatabase::updateExt(bool) {
    zkgi::MeasureScope fonts;   // texts in common fonts and words are measured once
    AcDbExtents all;
    AcDbBlockTableRecord* ms = zkObjectAs<AcDbBlockTableRecord>(currentSpaceId());
    if (!ms) return Acad::eInvalidInput;
    // Entities come in runs of one class: whether a class is an entity is found once a run.
    AcRxClass* lastClass = nullptr;
    bool lastIsEntity = false;
    for (AcDbObjectId id : ms->entityIds()) {
        // Erased entries and ids without an object become null here and are passed over by the
        // tests below.
        AcDbObject* o = id.isErased() || !id.isValid() || !id.stub() ? nullptr : id.stub()->obj;
        AcRxClass* c = o ? o->isA() : nullptr;
        // An object that gives no class is tested each time, as two of those need not be alike.
        if (o && (c != lastClass || !c)) {
            lastClass = c;
            lastIsEntity = AcDbEntity::cast(o) != nullptr;
        }
        // The cast needs no check of its own: an object of this same class already passed
        // AcDbEntity::cast.
        AcDbEntity* ent = o && lastIsEntity ? static_cast<AcDbEntity*>(o) : nullptr;
        AcDbExtents e;
        // An entity that cannot tell its extents is left out and does not fail the whole.
        if (ent && ent->getGeomExtents(e) == Acad::eOk) all.addExt(e);
    }
    // With nothing measured, these are the corner points of a freshly made AcDbExtents.
    m_impl->extmin = all.minPoint();
    m_impl->extmax = all.maxPoint();
    return Acad::eOk;
}
AcGePoint3d AcDbDatabase::ucsorg() const { return m_impl->ucsorg; }
AcGeVector3d AcDbDatabase::ucsxdir() const { return m_impl->ucsx; }
AcGeVector3d AcDbDatabase::ucsydir() const { return m_impl->ucsy; }
// Refuses axes that span no plane, since acdbUcsMatrix gets the third axis from their cross
// product. The lengths are dropped, so (2,0,0) is kept as (1,0,0), but the axes are not made
// perpendicular to each other.
Acad::ErrorStatus AcDbDatabase::setUcs(const AcGePoint3d& o, const AcGeVector3d& x, const AcGeVector3d& y) {
    if (x.isZeroLength() || y.isZeroLength() || x.isParallelTo(y)) return Acad::eInvalidInput;
    m_impl->ucsorg = o;
    m_impl->ucsx = x.normal();
    m_impl->ucsy = y.normal();
    return Acad::eOk;
}
// A null db means the working database. Without a live one the answer is false and mat is left as
// it was.
bool acdbUcsMatrix(AcGeMatrix3d& mat, AcDbDatabase* db) {
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !zkIsLiveDatabase(db)) return false;
    AcGeVector3d x = db->ucsxdir(), y = db->ucsydir();
    // The cross product is normalized because two unit axes that are not perpendicular give a
    // vector shorter than 1.
    mat.setCoordSystem(db->ucsorg(), x, y, x.crossProduct(y).normal());
    return true;
}
bool AcDbDatabase::getHeaderVariable(const ACHAR* name, AcString& value) const {
    if (!name) return false;
    // Looks among the values kept by name in otherHeader; those with a member of their own, such
    // as ltscale, have their own getters. value is untouched when the answer is false.
    auto it = m_impl->otherHeader.find(name);
    if (it == m_impl->otherHeader.end()) return false;
    value = it->second;
    return true;
}

// ---- files
Acad::ErrorStatus AcDbDatabase::getFilename(const ACHAR*& name) const {
    // The text belongs to the database and is good only until the next read or save; copy it to
    // keep it longer. The same holds for the other text getters below.
    name = m_impl->fileName.c_str();
    return Acad::eOk;
}
const ACHAR* AcDbDatabase::filename() const { return m_impl->fileName.c_str(); }
AcDb::AcDbDwgVersion AcDbDatabase::originalFileVersion() const { return m_impl->origVersion; }
AcDb::AcDbDwgVersion AcDbDatabase::lastSavedAsVersion() const { return m_impl->savedVersion; }
const ACHAR* AcDbDatabase::lastError() const { return m_impl->lastError.c_str(); }
const ACHAR* AcDbDatabase::readNotes() const { return m_impl->notes.c_str(); }
const AcDbReadRepairs& AcDbDatabase::lastReadRepairs() const { return m_impl->repairs; }

// The singular wording is the key: repeats only raise its count, and the plural given first is the
// one kept.
void AcDbReadRepairs::add(const std::wstring& one, const std::wstring& many) {
    for (auto& k : m_kinds)
        if (k.one == one) { ++k.count; return; }
    m_kinds.push_back({one, many, 1});
}
int AcDbReadRepairs::count() const {
    int n = 0;
    for (auto& k : m_kinds) n += k.count;
    return n;
}
int AcDbReadRepairs::count(const std::wstring& one) const {
    for (auto& k : m_kinds)
        if (k.one == one) return k.count;
    return 0;
}
// Kinds appear in the order they were first met, each worded by its count: 3 of one kind and 1 of
// another give "3 lost layers, 1 lost style", if those are their words.
std::wstring AcDbReadRepairs::summary() const {
    std::wstring s;
    for (auto& k : m_kinds) {
        if (!s.empty()) s += L", ";
        s += std::to_wstring(k.count) + L" " + (k.count == 1 ? k.one : k.many);
    }
    return s;
}

// Gives "" or why the file cannot be read, in the system's words; fd is
// open (and the size known) only when "" is given.
static std::string openDrawing(const std::string& path, int& fd, size_t& size) {
    // A FIFO or device under the name is refused before it is read, without blocking.
    fd = ZkOpenRegular(path, O_RDONLY);
    // errno is read at once, before another call can change it.
    if (fd < 0) return ZkOpenErrorText(errno);
    struct stat st;
    std::string why;
    // The reason is copied into a string before close, which may set errno itself.
    if (fstat(fd, &st) != 0) why = strerror(errno);
    if (!why.empty()) {
        close(fd);
        fd = -1;
        return why;
    }
    size = (size_t)st.st_size;
    return why;
}

// Reads into a fresh database and takes its content only when the whole file read well.
extern thread_local ZkProgress* zkSaveProgress;
extern thread_local ZkProgress* zkReadProgress;
namespace {
// Points the reader or writer at a progress for the time of one call.
struct ProgressFor {
    ZkProgress*& slot;
    ZkProgress* keep;
    // Keeps the earlier progress, so a read or save inside another one puts the outer one back
    // when it ends, also when an exception passes through. The slots are per thread, so this
    // reaches no other thread's work.
    ProgressFor(ZkProgress*& s, ZkProgress* p) : slot(s), keep(s) { slot = p; }
    ~ProgressFor() { slot = keep; }
};
}  // namespace

Acad::ErrorStatus AcDbDatabase::readDwgFile(const ACHAR* fileName, int, bool, const wchar_t*) {
    m_impl->lastError.clear();
    m_impl->repairs.clear();
    if (!fileName || !*fileName) { m_impl->lastError = L"no file name"; return Acad::eInvalidInput; }
    int fd = -1;
    size_t size = 0;
    std::string why = openDrawing(zkPathToNative(fileName), fd, size);
    if (!why.empty()) {
        m_impl->lastError = zkFromUtf8(why.data(), why.size());
        return Acad::eFileNotFound;
    }
    // An empty database to read into. Until the swap below ours is untouched apart from lastError
    // and repairs, so a failed read leaves the old drawing in place.
    AcDbDatabase* tmp = new AcDbDatabase(false, true);
    std::wstring err;
    // The file is read as it is needed: a large drawing is never held whole.
    ZkProgress progress(std::wstring(L"opening ") + fileName, (double)size);
    Acad::ErrorStatus es;
    {
        ProgressFor during(zkReadProgress, &progress);
        es = zkReadDxfFile(tmp, fd, size, err);
    }
    close(fd);
    if (es != Acad::eOk) {
        delete tmp;
        m_impl->lastError = err;
        return es;
    }
    // Swap the content in; the transaction manager and document stay ours.
    std::swap(m_impl, tmp->m_impl);
    // Each Impl names the database that holds it, so both have to be set again after the swap. The
    // serial moves with the Impl: after a read this database goes by a new one, and the old one
    // ends with tmp.
    m_impl->self = this;
    tmp->m_impl->self = tmp;
    // Swapped back, because the transaction manager was constructed for this database, and outside
    // code may hold a pointer to it.
    std::swap(m_impl->tm, tmp->m_impl->tm);
    std::swap(m_impl->doc, tmp->m_impl->doc);
    // The new stubs still name tmp, which is about to be deleted.
    for (auto& s : m_impl->stubs) s.db = this;
    // The old objects are deleted but their stubs are not. Ids made before the read still point at
    // those stubs, and must find them dead rather than reach freed memory.
    for (auto& s : tmp->m_impl->stubs) {
        delete s.obj;
        s.obj = nullptr;
        s.dead = true;
    }
    m_impl->retired.push_back(std::move(tmp->m_impl->stubs));
    // Stubs retired by earlier reads are carried along too, as ids to them may still be about.
    for (auto& r : tmp->m_impl->retired) m_impl->retired.push_back(std::move(r));
    // Leaves tmp with nothing to delete or look up, since its stubs now belong to us.
    tmp->m_impl->stubs.clear();
    tmp->m_impl->byHandle.clear();
    m_impl->reading = false;
    delete tmp;
    // Adding the objects raised edits; a drawing just read counts as unchanged.
    m_impl->savedEdits = m_impl->edits;
    m_impl->fileName = fileName;
    return Acad::eOk;
}

namespace {
// The drawing's text goes into the temporary file from a thread of its own,
// in blocks of a megabyte (lent to the writer to fill), while the next blocks
// are made; the disk starts on each few megabytes as they arrive.
class FileSink : public ZkDxfSink {
public:
    explicit FileSink(HANDLE file) : m_h(file) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            m_direct = true;  // no thread to be had: written as it comes
        }
    }
    // Runs on every way out, as a std::thread destroyed while joinable ends the program. A second
    // finish does nothing more, because the thread has been joined.
    ~FileSink() override { finish(); }
    // True means no failure is known yet, not that the text has reached the disk: the thread may
    // still fail on blocks handed over earlier. Only finish gives the final answer.
    bool write(const char* p, size_t n) override {
        if (m_direct) {
            if (m_error == ERROR_SUCCESS) m_error = writeOut(p, n);
            return m_error == ERROR_SUCCESS;
        }
        // A pointer to the start of the current block can only come from lend, so the text is in
        // place already and nothing is copied. n must not exceed the size lend gave.
        if (m_fill && p == m_fill->data) {
            // The block lent to the writer, filled.
            m_fill->size = n;
            hand();
            n = 0;
        }
        while (n > 0) {
            if (!m_fill && !(m_fill = takeFree())) return false;
            // Text that doesn't fit is split: with 1,000,000 bytes in the block, 100,000 more are
            // stored as 48,576 here and 51,424 in the next one.
            size_t k = std::min(n, kBlock - m_fill->size);
            memcpy(m_fill->data + m_fill->size, p, k);
            m_fill->size += k;
            p += k;
            n -= k;
            if (m_fill->size == kBlock) hand();
        }
        // The thread sets m_error, so it is read under the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error == ERROR_SUCCESS;
    }
    char* lend(size_t& size) override {
        // Without a thread no block is lent, and the caller has to pass its own text to write.
        if (m_direct) return nullptr;
        // Text already copied into the block goes out first. That keeps the order of the file, and
        // the lent block can then be filled from its start.
        if (m_fill && m_fill->size) hand();
        if (!m_fill && !(m_fill = takeFree())) return nullptr;
        size = kBlock;
        return m_fill->data;
    }
    // Writes what is left and waits for the thread; the system error of a failed write, if any.
    DWORD finish() {
        if (m_thread.joinable()) {
            // The last, partly filled block is queued before m_closing is set, as the thread
            // leaves once it is closing and the queue is empty.
            if (m_fill && m_fill->size) hand();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_closing = true;
            }
            m_wake.notify_all();
            m_thread.join();
        }
        // After the join nobody else touches m_error, so no lock is needed.
        return m_error;
    }

private:
    static const size_t kBlock = 1 << 20;
    // Bounds the memory of a save to four blocks. When the disk is slower than the writer,
    // takeFree makes the writer wait. m_free's initial list names each block, so it has to follow
    // this number.
    static const int kBlocks = 4;
    // Blocks are kept for the next save: fresh memory costs a page fault per
    // page, more than copying the text into warm memory.
    struct Pool {
        std::mutex mutex;
        std::vector<char*> blocks;
    };
    static Pool& pool() {
        static Pool* p = new Pool;  // never destroyed: a save may run while the program ends
        return *p;
    }
    struct Block {
        char* data;
        size_t size = 0;
        Block() {
            Pool& p = pool();
            std::lock_guard<std::mutex> lock(p.mutex);
            // Looking and taking happen under one lock, so two saves at once cannot get the same
            // memory.
            data = p.blocks.empty() ? new char[kBlock] : p.blocks.back();
            if (!p.blocks.empty()) p.blocks.pop_back();
        }
        ~Block() {
            Pool& p = pool();
            std::lock_guard<std::mutex> lock(p.mutex);
            p.blocks.push_back(data);
        }
        // A copy would give the same memory back to the pool twice.
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
    };
    // A block to fill, once the thread has given one back; null after a failed write.
    Block* takeFree() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_free.empty() || m_error != ERROR_SUCCESS; });
        // An error counts even when a block is free, so the writer stops soon after a failure
        // instead of making text that goes nowhere.
        if (m_error != ERROR_SUCCESS) return nullptr;
        Block* b = m_free.back();
        m_free.pop_back();
        return b;
    }
    void hand() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_full.push_back(m_fill);
        }
        // Needs no lock: m_fill is used by the writing side only, never by the thread.
        m_fill = nullptr;
        m_wake.notify_all();
    }
    // After each block the disk is asked to start on it, so the final flush
    // waits for the last block only, not for the whole file.
    DWORD writeOut(const char* p, size_t n) {
        // WriteFile may take less than it was given, so the rest is offered again.
        while (n > 0) {
            // n is a size_t while WriteFile takes a DWORD, so one call gets at most 1 GiB.
            DWORD chunk = n > (1u << 30) ? (1u << 30) : (DWORD)n, done = 0;
            if (!WriteFile(m_h, p, chunk, &done, nullptr)) return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
            // Success without progress would repeat this loop forever, so it counts as a failure.
            if (done == 0) return ERROR_WRITE_FAULT;
            p += done;
            n -= done;
            m_unflushed += done;
        }
        if (m_unflushed >= kBlock) {
            m_unflushed = 0;
            ZkStartWriteBack(m_h);
        }
        return ERROR_SUCCESS;
    }
    void run() {
        for (;;) {
            Block* b = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_full.empty() || m_closing; });
                // An empty queue after the wait means m_closing, and everything handed over has
                // been written.
                if (m_full.empty()) return;
                // Oldest first: the order of the queue is the order of the file.
                b = m_full.front();
                m_full.erase(m_full.begin());
            }
            // Written outside the lock, so the writer can fill and hand over other blocks
            // meanwhile.
            DWORD error = writeOut(b->data, b->size);
            // Emptied before it goes back, because write appends at size.
            b->size = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // After a failed write nothing more goes out: the file has a gap.
                if (error != ERROR_SUCCESS && m_error == ERROR_SUCCESS) m_error = error;
                // Blocks dropped here do not return to m_free. They are not needed there, since
                // takeFree gives null from now on.
                if (m_error != ERROR_SUCCESS) m_full.clear();
                m_free.push_back(b);
            }
            m_wake.notify_all();
        }
    }

    HANDLE m_h;
    Block m_blocks[kBlocks];
    std::vector<Block*> m_free{&m_blocks[0], &m_blocks[1], &m_blocks[2], &m_blocks[3]};
    std::vector<Block*> m_full;
    Block* m_fill = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_closing = false, m_direct = false;
    size_t m_unflushed = 0;
    DWORD m_error = ERROR_SUCCESS;
    std::thread m_thread;  // last: starts once the rest is ready
};
}  // namespace

// Writes the drawing and, only on success, takes over the new name, version and edit mark.
// lastError gets a text on the failures found past the name check.
static Acad::ErrorStatus writeDrawing(AcDbDatabase* db, const ACHAR* fileName, bool bakAndRename, AcDb::AcDbDwgVersion ver) {
    AcDbDatabase::Impl* im = db->impl();
    im->lastError.clear();
    if (!fileName || !*fileName) return Acad::eInvalidInput;
    std::wstring err;
    // $EXTMIN and $EXTMAX tell other programs where the drawing lies. The
    // writer asks for them just before the header, with its helpers already
    // formatting entities; a save that fails before that still updates them.
    bool extents = false;
    // Does its work once, however often it is called: by the writer, by a second try, or by the
    // guard below.
    const std::function<void()> beforeHeader = [&] {
        if (!extents) db->updateExt();
        extents = true;
    };
    // Its destructor runs on every return after this point, which covers saves refused before the
    // writer gets to the header.
    struct ExtentsAnyway {
        const std::function<void()>& update;
        ~ExtentsAnyway() { update(); }
    } anyway{beforeHeader};
    // Asked before the disk is touched, so a drawing that cannot be written leaves no file behind.
    if (!zkCanWriteDxf(db, err)) { im->lastError = err; return Acad::eInvalidInput; }
    std::string path = zkPathToNative(fileName);
    // Only a regular file is replaced: a folder, device, FIFO or socket under the name stays as it is.
    struct stat st;
    bool existed = stat(path.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        im->lastError = L"not a regular file";
        return Acad::eFileAccessErr;
    }
    std::string bak;
    if (bakAndRename) {
        bak = path;
        size_t dot = bak.find_last_of('.');
        size_t slash = bak.find_last_of('/');
        // Only a dot in the last part of the path is an extension: "/a/plan.dxf" gives
        // "/a/plan.bak", and "/a.b/plan" gives "/a.b/plan.bak".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) bak = bak.substr(0, dot);
        bak += ".bak";
    }
    // The old drawing stays (and becomes the .bak) only once the new one is complete.
    Acad::ErrorStatus written = Acad::eOk;
    bool seedMoved = false, sinkFailed = false;
    auto save = [&] {
        return ZkSaveNativeFile(path, [&](HANDLE h) {
            FileSink sink(h);
            written = zkWriteDxf(db, sink, ver, err, seedMoved, beforeHeader);
            // Waits for the thread before judging, since the last blocks may fail after zkWriteDxf
            // has returned.
            DWORD error = sink.finish();
            sinkFailed = error != ERROR_SUCCESS;
            // Put back as the calling thread's last error, because the failure happened on the
            // sink's thread and the code below asks GetLastError for the reason.
            if (sinkFailed) SetLastError(error);
            return written == Acad::eOk && !seedMoved && !sinkFailed;
        }, bak);
    };
    BOOL saved = save();
    // When the writer succeeded but reports a moved seed, the file just made is not kept and the
    // whole drawing is written once more.
    if (!saved && written == Acad::eOk && seedMoved) saved = save();
    // The writer's own error is passed on only when the disk did not fail. After a failed write
    // the writer stops as well, and the system's reason is the useful one.
    if (!saved && written != Acad::eOk && !sinkFailed) {
        im->lastError = err;
        return written;
    }
    if (!saved) {
        DWORD code = GetLastError();
        const char* why = code == ERROR_ACCESS_DENIED ? strerror(EACCES) : code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND ? strerror(ENOENT)
                        : code == ERROR_DISK_FULL ? strerror(ENOSPC) : "the file could not be written";
        im->lastError = zkFromUtf8(why, strlen(why));
        return Acad::eFileAccessErr;
    }
    // A drawing is never a program: the executable bits of the file it replaced are not kept.
    if (existed && (st.st_mode & 0111)) chmod(path.c_str(), st.st_mode & 0666);
    im->fileName = fileName;
    im->savedVersion = ver;
    // From here on the drawing counts as unchanged.
    im->savedEdits = im->edits;
    return Acad::eOk;
}
// Editor reactors hear of every save: beginSave, then saveComplete or abortSave.
Acad::ErrorStatus AcDbDatabase::saveAs(const ACHAR* fileName, bool bakAndRename, AcDb::AcDbDwgVersion ver, const void*) {
    // Refused before beginSave, so reactors hear of no save that is not then completed or aborted.
    if (!fileName || !*fileName) {
        m_impl->lastError.clear();
        return Acad::eInvalidInput;
    }
    // A copy, because fileName may be the pointer that filename() gave, and writeDrawing assigns
    // that string before saveComplete needs the name.
    std::wstring name = fileName;
    zkFireEditor([&](AcEditorReactor* r) { r->beginSave(this, name.c_str()); });
    Acad::ErrorStatus es;
    {
        ZkProgress progress(L"saving " + name, 0);
        ProgressFor during(zkSaveProgress, &progress);
        es = writeDrawing(this, name.c_str(), bakAndRename, ver);
    }
    if (es == Acad::eOk) zkFireEditor([&](AcEditorReactor* r) { r->saveComplete(this, name.c_str()); });
    else zkFireEditor([&](AcEditorReactor* r) { r->abortSave(this); });
    return es;
}
// Writes a copy and leaves no .bak. The drawing keeps its own file name, also after a failure, but
// the rest of a successful save stays, such as the saved version and edit mark.
Acad::ErrorStatus AcDbDatabase::dxfOut(const ACHAR* fileName, int, AcDb::AcDbDwgVersion ver) {
    const std::wstring keep = m_impl->fileName;
    Acad::ErrorStatus es = saveAs(fileName, false, ver);
    m_impl->fileName = keep;
    return es;
}

// ---- host services
AcDbDatabase* AcDbHostApplicationServices::workingDatabase() const { return zkIsLiveDatabase(g_working) ? g_working : nullptr; }
void AcDbHostApplicationServices::setWorkingDatabase(AcDbDatabase* db) { g_working = db; }
Acad::ErrorStatus AcDbHostApplicationServices::findFile(ACHAR* out, int n, const ACHAR* name, AcDbDatabase*) {
    if (!name || !out || n <= 0) return Acad::eInvalidInput;
    std::string p = zkPathToNative(name);
    // The two linetype files are reported as found even when no such file is on disk. out gets the
    // name as it was given, not the native path that was tested.
    if (access(p.c_str(), R_OK) == 0 || (std::wstring(name) == L"acadiso.lin" || std::wstring(name) == L"acad.lin")) {
        // The terminator needs a place too: "acadiso.lin" has 11 characters, so n must be at least
        // 12.
        if ((int)wcslen(name) >= n) return Acad::eBufferTooSmall;
        wcscpy(out, name);
        return Acad::eOk;
    }
    return Acad::eFileNotFound;
}
AcDbHostApplicationServices* acdbHostApplicationServices() {
    static AcDbHostApplicationServices s;
    return &s;
}

const ACHAR* acdbErrorStatusText(Acad::ErrorStatus es) { return acadErrorStatusText(es); }
// Gives the enumerator's name as a string literal, which the caller must not free. A status added
// to the enum needs a case here, or it reads as unknown.
const wchar_t* acadErrorStatusText(Acad::ErrorStatus es) {
    switch (es) {
    case Acad::eOk: return L"eOk";
    case Acad::eNotImplementedYet: return L"eNotImplementedYet";
    case Acad::eNotApplicable: return L"eNotApplicable";
    case Acad::eInvalidInput: return L"eInvalidInput";
    case Acad::eAmbiguousInput: return L"eAmbiguousInput";
    case Acad::eAmbiguousOutput: return L"eAmbiguousOutput";
    case Acad::eOutOfMemory: return L"eOutOfMemory";
    case Acad::eBufferTooSmall: return L"eBufferTooSmall";
    case Acad::eInvalidOpenState: return L"eInvalidOpenState";
    case Acad::eHandleExists: return L"eHandleExists";
    case Acad::eNullHandle: return L"eNullHandle";
    case Acad::eBrokenHandle: return L"eBrokenHandle";
    case Acad::eUnknownHandle: return L"eUnknownHandle";
    case Acad::eHandleInUse: return L"eHandleInUse";
    case Acad::eNullObjectPointer: return L"eNullObjectPointer";
    case Acad::eNullObjectId: return L"eNullObjectId";
    case Acad::eNullBlockName: return L"eNullBlockName";
    case Acad::eContainerNotEmpty: return L"eContainerNotEmpty";
    case Acad::eNullEntityPointer: return L"eNullEntityPointer";
    case Acad::eIllegalEntityType: return L"eIllegalEntityType";
    case Acad::eKeyNotFound: return L"eKeyNotFound";
    case Acad::eDuplicateKey: return L"eDuplicateKey";
    case Acad::eInvalidIndex: return L"eInvalidIndex";
    case Acad::eDuplicateIndex: return L"eDuplicateIndex";
    case Acad::eAlreadyInDb: return L"eAlreadyInDb";
    case Acad::eOutOfDisk: return L"eOutOfDisk";
    case Acad::eDeletedEntry: return L"eDeletedEntry";
    case Acad::eNegativeValueNotAllowed: return L"eNegativeValueNotAllowed";
    case Acad::eInvalidExtents: return L"eInvalidExtents";
    case Acad::eInvalidAdsName: return L"eInvalidAdsName";
    case Acad::eInvalidSymbolTableName: return L"eInvalidSymbolTableName";
    case Acad::eInvalidKey: return L"eInvalidKey";
    case Acad::eWrongObjectType: return L"eWrongObjectType";
    case Acad::eWrongDatabase: return L"eWrongDatabase";
    case Acad::eObjectToBeDeleted: return L"eObjectToBeDeleted";
    case Acad::eInvalidDwgVersion: return L"eInvalidDwgVersion";
    case Acad::eAnonymousEntry: return L"eAnonymousEntry";
    case Acad::eIllegalReplacement: return L"eIllegalReplacement";
    case Acad::eEndOfObject: return L"eEndOfObject";
    case Acad::eEndOfFile: return L"eEndOfFile";
    case Acad::eIsReading: return L"eIsReading";
    case Acad::eIsWriting: return L"eIsWriting";
    case Acad::eNotOpenForRead: return L"eNotOpenForRead";
    case Acad::eNotOpenForWrite: return L"eNotOpenForWrite";
    case Acad::eNotThatKindOfClass: return L"eNotThatKindOfClass";
    case Acad::eInvalidBlockName: return L"eInvalidBlockName";
    case Acad::eMissingDxfField: return L"eMissingDxfField";
    case Acad::eDuplicateDxfField: return L"eDuplicateDxfField";
    case Acad::eInvalidDxfCode: return L"eInvalidDxfCode";
    case Acad::eInvalidResBuf: return L"eInvalidResBuf";
    case Acad::eBadDxfSequence: return L"eBadDxfSequence";
    case Acad::eFilerError: return L"eFilerError";
    case Acad::eOtherObjectsBusy: return L"eOtherObjectsBusy";
    case Acad::eMustFirstAddBlockToDb: return L"eMustFirstAddBlockToDb";
    case Acad::eCannotNestBlockDefs: return L"eCannotNestBlockDefs";
    case Acad::eDxfPartiallyRead: return L"eDxfPartiallyRead";
    case Acad::eDxfReadAborted: return L"eDxfReadAborted";
    case Acad::eNoInputFiler: return L"eNoInputFiler";
    case Acad::eFileAccessErr: return L"eFileAccessErr";
    case Acad::eFileNotFound: return L"eFileNotFound";
    case Acad::eCreateFailed: return L"eCreateFailed";
    case Acad::eNoDatabase: return L"eNoDatabase";
    case Acad::eNotInDatabase: return L"eNotInDatabase";
    case Acad::eWasErased: return L"eWasErased";
    case Acad::ePermanentlyErased: return L"ePermanentlyErased";
    case Acad::eWasOpenForRead: return L"eWasOpenForRead";
    case Acad::eWasOpenForWrite: return L"eWasOpenForWrite";
    case Acad::eWasOpenForUndo: return L"eWasOpenForUndo";
    case Acad::eWasNotifying: return L"eWasNotifying";
    case Acad::eWasOpenForNotify: return L"eWasOpenForNotify";
    case Acad::eOnThisDatabase: return L"eOnThisDatabase";
    case Acad::eInvalidContext: return L"eInvalidContext";
    case Acad::eNoActiveTransactions: return L"eNoActiveTransactions";
    case Acad::eNotTopTransaction: return L"eNotTopTransaction";
    case Acad::eTransactionOpenWhileCommandEnded: return L"eTransactionOpenWhileCommandEnded";
    case Acad::eLockViolation: return L"eLockViolation";
    case Acad::eLockConflict: return L"eLockConflict";
    case Acad::eNoDocument: return L"eNoDocument";
    case Acad::eNotOpenForNotify: return L"eNotOpenForNotify";
    case Acad::eWasNotOpenForWrite: return L"eWasNotOpenForWrite";
    case Acad::eWasNotErased: return L"eWasNotErased";
    case Acad::eNotNewlyCreated: return L"eNotNewlyCreated";
    case Acad::eSelfReference: return L"eSelfReference";
    case Acad::eOnLockedLayer: return L"eOnLockedLayer";
    case Acad::eNotAllowedForThisProxy: return L"eNotAllowedForThisProxy";
    case Acad::eInvalidFileExtension: return L"eInvalidFileExtension";
    case Acad::eCannotScaleNonUniformly: return L"eCannotScaleNonUniformly";
    case Acad::eRegappIdNotFound: return L"eRegappIdNotFound";
    case Acad::eInvalidFileFormat: return L"eInvalidFileFormat";
    case Acad::eDegenerateGeometry: return L"eDegenerateGeometry";
    case Acad::eGeneralModelingFailure: return L"eGeneralModelingFailure";
    case Acad::eMakeMeProxy: return L"eMakeMeProxy";
    default: return L"unknown error status";
    }
}
