#pragma once
// Internal state shared by the database sources.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "arxHeaders.h"

struct AcDbStub {
    AcDbDatabase* db = nullptr;
    AcDbObject* obj = nullptr;
    uint64_t handle = 0;
    bool erased = false;
    bool dead = false;     // creation undone, or never loaded
    bool graphicsModified = false;  // recordGraphicsModified's mark
};

// The stubs of a database: grown in blocks that double up to 2 MB (then
// 2 MB each, on large pages), so a stub never moves and a large drawing
// costs few allocations.
class ACAD_API ZkStubStore {
public:
    ZkStubStore() = default;
    ZkStubStore(ZkStubStore&& o) noexcept : m_blocks(std::move(o.m_blocks)), m_size(o.m_size), m_joined(o.m_joined) {
        o.m_blocks.clear();
        o.m_size = 0;
        o.m_joined = 0;
    }
    ZkStubStore& operator=(ZkStubStore&& o) noexcept;
    ZkStubStore(const ZkStubStore&) = delete;
    ZkStubStore& operator=(const ZkStubStore&) = delete;
    ~ZkStubStore() { clear(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    AcDbStub& operator[](size_t i) const {
        size_t b, off;
        locate(i, b, off);
        return m_blocks[b][off];
    }
    AcDbStub& back() const { return (*this)[m_size - 1]; }
    // Whether p is one of the store's stubs; p itself is not read.
    bool holds(const AcDbStub* p) const;
    // The position of one of the store's stubs, or (size_t)-1.
    size_t indexOf(const AcDbStub* p) const;
    AcDbStub& emplace_back();
    // Room for n stubs made ahead: the doubling blocks an empty store would
    // grow through come in one allocation (on large pages when they fill a
    // chunk), so a reader knowing its count does not fault them in bit by bit.
    void reserve(size_t n);
    // Forgets every stub and gives the memory back.
    void clear();

    class iterator {
    public:
        iterator(const ZkStubStore* s, size_t i) : m_s(s), m_i(i) { settle(); }
        AcDbStub& operator*() const { return m_p[m_off]; }
        AcDbStub* operator->() const { return m_p + m_off; }
        iterator& operator++() {
            ++m_i;
            if (++m_off == m_n) settle();
            return *this;
        }
        bool operator!=(const iterator& o) const { return m_i != o.m_i; }
        bool operator==(const iterator& o) const { return m_i == o.m_i; }
    private:
        void settle() {
            if (m_i >= m_s->m_size) return;
            size_t b;
            locate(m_i, b, m_off);
            m_p = m_s->m_blocks[b];
            m_n = blockSize(b);
        }
        const ZkStubStore* m_s;
        size_t m_i, m_off = 0, m_n = 0;
        AcDbStub* m_p = nullptr;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, m_size); }

private:
    static constexpr size_t kFirst = 64, kLargest = 65536;   // stubs per block
    static size_t blockSize(size_t b) { return b == 0 ? kFirst : b <= 11 ? kFirst << (b - 1) : kLargest; }
    // A block of n stubs: a whole chunk when it is the largest size, else from the heap.
    static AcDbStub* newBlock(size_t n);
    static void deleteBlock(AcDbStub* p, size_t n);
    static void locate(size_t i, size_t& b, size_t& off) {
        if (i < kFirst) { b = 0; off = i; return; }
        if (i < 2 * kLargest) {
            unsigned lg = 63 - (unsigned)__builtin_clzll((unsigned long long)i);
            b = lg - 5;
            off = i - ((size_t)1 << lg);
            return;
        }
        b = 12 + ((i - 2 * kLargest) >> 16);
        off = (i - 2 * kLargest) & (kLargest - 1);
    }
    std::vector<AcDbStub*> m_blocks;
    size_t m_size = 0;
    size_t m_joined = 0;   // the first blocks, made as one allocation by reserve()
};

// Stubs by handle, as positions in the database's stub store (where a stub
// stays while indexed). Handles are mostly given in sequence, so those up to
// about twice the number of objects are found by a plain array; the others
// by open addressing. No allocation per object, 4 to 8 bytes each.
class ZkHandleIndex {
public:
    explicit ZkHandleIndex(const ZkStubStore& stubs) : m_stubs(stubs) {}
    ZkHandleIndex(const ZkHandleIndex&) = delete;
    ZkHandleIndex& operator=(const ZkHandleIndex&) = delete;
    AcDbStub* find(uint64_t h) const {
        if (h < m_near.size()) return stubAt(m_near[h]);
        if (m_far.empty()) return nullptr;
        size_t mask = m_far.size() - 1;
        for (size_t i = slotOf(h);; i = (i + 1) & mask) {
            AcDbStub* s = stubAt(m_far[i]);
            if (!s || s->handle == h) return s;
        }
    }
    bool count(uint64_t h) const { return find(h) != nullptr; }
    // Indexes the stub at that position of the store under its handle, in
    // place of the stub indexed there before.
    void insert(size_t position);
    void erase(uint64_t h);
    size_t size() const { return m_nearSize + m_farSize; }
    // Room for n objects with handles from 1 to top, without growing.
    void reserve(size_t n, uint64_t top);
    // Forgets every stub and gives the memory back.
    void clear();
private:
    AcDbStub* stubAt(uint32_t slot) const { return slot ? const_cast<AcDbStub*>(&m_stubs[slot - 1]) : nullptr; }
    size_t slotOf(uint64_t h) const { return (size_t)((h * 0x9E3779B97F4A7C15ull) >> m_shift); }
    // The array may cover handles up to about twice the objects held.
    static size_t nearLimit(size_t objects) { return 2 * objects + 4096; }
    void growNear(size_t handles);
    void growFar(size_t slots);
    void insertFar(uint32_t slot);
    const ZkStubStore& m_stubs;
    std::vector<uint32_t> m_near;   // by handle: position + 1, or 0
    std::vector<uint32_t> m_far;    // a power of two of slots, or none
    size_t m_nearSize = 0, m_farSize = 0;
    unsigned m_shift = 64;
};

// While open on a thread, the objects made there come from 2 MB chunks
// backed by large pages (objpool.cpp); a chunk is given back when its last
// object is deleted, wherever and whenever that is (a few are kept in
// memory for the next reader, the others go back to the system). For readers of
// many objects: each open arena may leave up to a chunk partly used.
// Told how many objects are to come, a large arena has its next chunks
// faulted in on a helper thread, a few ahead of use: the kernel zeroes a
// fresh large page when it is first touched, which would otherwise stall the
// thread making the objects. The helper ends with the arena.
class ACAD_API ZkObjectArena {
public:
    explicit ZkObjectArena(bool use = true, size_t objects = 0);
    ~ZkObjectArena();
    ZkObjectArena(const ZkObjectArena&) = delete;
    ZkObjectArena& operator=(const ZkObjectArena&) = delete;
    static void* allocate(size_t n);
    static void release(void* p);
    // Whether the memory came from a chunk; chunks holding objects now.
    static bool pooled(const void* p);
    static size_t chunksInUse();
    // A 2 MB block on large pages (from the heap when no chunk is left), and back.
    static void* takeBlock();
    static void giveBlock(void* p);
    // Chunks faulted in ahead at most, and the objects to come from which it is done.
    static constexpr size_t kLookahead = 2, kAheadFrom = 16384;
private:
    struct Ahead;
    void* cut(size_t n);
    long nextChunk();
    ZkObjectArena* m_outer;
    long m_chunk = -1;
    size_t m_used = 0;
    Ahead* m_ahead = nullptr;
};

// One result-buffer value held without a chain (xdata, xrecords, definition lists).
struct RbItem {
    short type = 0;
    double d[3] = {0, 0, 0};
    int64_t i = 0;
    std::wstring s;
    std::vector<char> bin;
    AcDbObjectId id;
};
typedef std::vector<RbItem> RbItems;

void rbItemsFromChain(const resbuf* rb, RbItems& out);
resbuf* rbItemsToChain(const RbItems& items, size_t from = 0, size_t to = (size_t)-1);
void rbItemsWrite(AcDbDwgFiler* f, const RbItems& items);
Acad::ErrorStatus rbItemsRead(AcDbDwgFiler* f, RbItems& items);

struct AcDbXrecord::Data { RbItems items; };
struct AcDbDimStyleTableRecord::Vars {
#define ZK_DV_R(n, N, c, d) double n = d;
#define ZK_DV_S(n, N, c, d) int n = d;
#define ZK_DV_T(n, N, c) std::wstring n;
#define ZK_DV_I(n, N, c) AcDbObjectId n;
    ZK_DIMVARS(ZK_DV_R, ZK_DV_S, ZK_DV_T, ZK_DV_I)
#undef ZK_DV_R
#undef ZK_DV_S
#undef ZK_DV_T
#undef ZK_DV_I
};

struct AcDbObject::XData {
    struct App { std::wstring name; RbItems items; };
    std::vector<App> apps;
};
struct AcDbObject::Extras {
    AcDbObjectId extDict;
    AcDbObjectIdArray reactors;
    std::unique_ptr<XData> xdata;
    // An entity's transparency, material and plot style name, which few set.
    AcCmTransparency transparency;
    AcDbObjectId material, plotStyleName;
};

// Whether the object carries xdata of that application (names compared without case).
bool zkHasXdataApp(const AcDbObject* o, const wchar_t* app);
// A text style's TrueType face flags as files keep them (group 1071 of its "ACAD" xdata):
// pitch and family in the low byte, the character set in the next, italic and bold above.
Adesk::Int32 zkTrueTypeFlags(bool bold, bool italic, int charset, int pitchAndFamily);

struct AcDbDatabase::Impl {
    AcDbDatabase* self = nullptr;
    ZkStubStore stubs;
    std::vector<ZkStubStore> retired;   // stubs of replaced content, kept so old ids stay safe to test
    ZkHandleIndex byHandle{stubs};
    uint64_t handseed = 1;
    AcDbObjectId blockTable, layerTable, textStyleTable, linetypeTable, dimStyleTable, regAppTable, viewTable;
    AcDbObjectId nod, groupDict, layoutDict, modelSpace, paperSpace, layer0, continuous, byLayer, byBlock;
    AcDbObjectId modelLayout, paperLayout;
    // header
    AcDbObjectId clayer, textstyle, dimstyle, celtype;
    AcCmColor cecolor;
    double celtscale = 1, ltscale = 1, textsize = 2.5, dimscale = 1, angbase = 0, pdsize = 0;
    int lunits = 2, luprec = 4, aunits = 0, auprec = 0, pdmode = 0, insunits = 4, measurement = 1;
    bool angdir = false, tilemode = true, lwdisplay = false;
    AcDb::LineWeight celweight = AcDb::kLnWtByLayer;
    AcGePoint3d insbase, extmin = AcGePoint3d(1e20, 1e20, 1e20), extmax = AcGePoint3d(-1e20, -1e20, -1e20), ucsorg;
    AcGeVector3d ucsx = AcGeVector3d::kXAxis, ucsy = AcGeVector3d::kYAxis;
    std::map<std::wstring, std::wstring> otherHeader;  // variables kept as read, by name
    // Handles of what a DXF file holds beside the objects (BLOCK/ENDBLK of a record, the SEQEND
    // after an owner, the viewport and UCS tables), by owner handle (0: the drawing) and role;
    // kept so that saving again writes the same handles.
    std::map<std::pair<uint64_t, int>, uint64_t> fileHandles;
    struct ClassEntry { std::wstring cppName, appName; int proxyFlags = 0; bool entity = false; };
    std::map<std::wstring, ClassEntry> readClasses;     // CLASSES entries read, by DXF name
    std::wstring fileName, lastError, notes;
    AcDbReadRepairs repairs;
    AcDb::AcDbDwgVersion origVersion = AcDb::kDHL_CURRENT, savedVersion = AcDb::kDHL_CURRENT;
    AcTransactionManager* tm = nullptr;
    AcApDocument* doc = nullptr;
    bool reading = false;
    uint64_t serial = 0;   // unique per database made in this process
    std::vector<unsigned char> thumbnail;   // the preview bitmap (preview.cpp has its layout)
    uint64_t edits = 0;    // raised by every add, write and restore: caches built from the objects compare it
    uint64_t savedEdits = 0;  // edits when the drawing was last read, made or saved (DBMOD)

    AcDbStub* newStub(AcDbObject* obj, uint64_t handle = 0);
    AcDbStub* stubForHandle(uint64_t h, bool create);
    Acad::ErrorStatus add(AcDbObject* obj, AcDbObjectId owner, AcDbObjectId& id, uint64_t handle = 0);
    void clearAll();
    // Back to an empty database's content: every object and drawing setting
    // goes (the file name, errors, edit count, document and transactions stay).
    void clearContent();
    void buildDefault();
    void resolveStandardIds();
    void rebuildIndexes();
    // The file handle of owner's role: the kept one, else a new one kept from now on.
    uint64_t fileHandle(uint64_t owner, int role);
};
// Roles of file handles.
enum ZkFileHandleRole { kZkBlockBegin = 1, kZkBlockEnd, kZkSeqEnd, kZkVportTable, kZkVportActive, kZkUcsTable, kZkEmptyTable };

// Helpers.
// The object an id holds when it is of class T; null for no id, no object or another class
// (ids come from files and callers, so what they hold is checked, never assumed).
template <class T>
inline T* zkObjectAs(AcDbObjectId id) {
    return id.isValid() && id.stub() ? T::cast(id.stub()->obj) : nullptr;
}
// The name of the symbol table record an id holds ("" when it holds none).
inline std::wstring zkRecordName(AcDbObjectId id) {
    const AcDbSymbolTableRecord* r = zkObjectAs<AcDbSymbolTableRecord>(id);
    return r ? std::wstring(r->name()) : std::wstring();
}
// Whether a stored number is one of AcDb::LineWeight's values.
inline bool zkIsLineWeight(int w) {
    static const int kAll[] = {-3, -2, -1, 0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    for (int v : kAll)
        if (v == w) return true;
    return false;
}
std::wstring zkLower(const std::wstring& s);
bool zkEqualNoCase(const std::wstring& a, const std::wstring& b);
std::string zkToUtf8(const std::wstring& s);
std::wstring zkFromUtf8(const char* p, size_t n);
std::string zkPathToNative(const ACHAR* path);
// The packed bitmap of a drawing file's stored preview (its tail only).
bool zkReadStoredPreview(const std::string& nativePath, std::vector<unsigned char>& dib);
void zkRegisterBuiltinClasses();
bool zkIsLiveDatabase(const AcDbDatabase* db);
// The live database that holds the serial; null once it is destroyed.
AcDbDatabase* zkDatabaseOfSerial(uint64_t serial);
// Every database of the process that is not destroyed.
const std::set<const AcDbDatabase*>& zkLiveDatabases();
// Objects of a class about to be deleted are kept as read (their groups and
// DWG stream); kept objects whose class is registered again come back as
// objects of it (kept.cpp).
void zkKeepObjectsOf(AcRxClass* c);
void zkRestoreKeptObjects();

// Blocks and their references. A block may not insert itself, directly or
// through other blocks: true when `block` is `into` or inserts it somewhere
// in its nesting (so a reference to `block` cannot go into `into`).
bool zkBlockInserts(AcDbObjectId block, AcDbObjectId into);
// Work through nested block references (drawing, extents, selection) is
// bounded in total, not only in depth: the outermost scope opens an
// allowance of entity visits that the nested ones share, so a wide and deep
// nesting ends instead of taking exponential time.
class ZkNestedWork {
public:
    static constexpr size_t kAllowance = 1000000;
    ZkNestedWork();
    ~ZkNestedWork();
    ZkNestedWork(const ZkNestedWork&) = delete;
    ZkNestedWork& operator=(const ZkNestedWork&) = delete;
    // Takes n visits; false once the allowance is spent (it stays spent
    // until the outermost scope ends).
    bool take(size_t n);
    bool spent() const;
};

// Called when an object is about to change (opened for write) or was just created.
// A database's objects changed (or may change: an open for write).
inline void zkNoteEdit(AcDbDatabase* db) {
    if (db && db->impl()) ++db->impl()->edits;
}
void zkNoteWrite(AcDbStub* stub);
void zkNoteCreate(AcDbStub* stub);
// An entity undrawn (acedRedraw mode 2) stays off the screen until it is
// redrawn, changes or the whole screen is redrawn (null: every entity).
bool zkIsUndrawn(const AcDbStub* stub);
void zkRedrawn(const AcDbStub* stub);
// Whether a write to this database is allowed now (document locks).
Acad::ErrorStatus zkCheckWriteLock(AcDbDatabase* db);
// Object open primitives shared with transactions.
Acad::ErrorStatus zkOpen(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased);

// DXF driver entry points.
Acad::ErrorStatus zkWriteDxf(AcDbDatabase* db, std::string& out, AcDb::AcDbDwgVersion ver, std::wstring& err);
Acad::ErrorStatus zkReadDxf(AcDbDatabase* db, const char* data, size_t n, std::wstring& err);
// The same from an open file of that size, read in blocks as it is needed.
ACAD_API Acad::ErrorStatus zkReadDxfFile(AcDbDatabase* db, int fd, size_t size, std::wstring& err);
// How the reader holds a file: files of more than keepGroups groups are
// split again as they are read, bytes are read `block` at a time, the
// objects of files of at least pooledObjects objects are made in large
// chunks (ZkObjectArena); files kept whole of at least splitFrom bytes
// have the later part of their text split into groups on a helper thread
// while the first is (0: never); files of at least overlapFrom bytes have
// their objects made while the first pass goes on, on a helper thread:
// from the groups it keeps when the file is likely kept whole, else from a
// second reading of the file (0: never). Gives the limits before (tests read
// small files as large ones are).
struct ZkDxfReadLimits {
    size_t keepGroups, block, pooledObjects, splitFrom, overlapFrom;
};
ACAD_API ZkDxfReadLimits zkSetDxfReadLimits(ZkDxfReadLimits limits);
// The DXF name written for a class ("LINE" …) and whether it is one of ours.
const ACHAR* zkDxfName(const AcRxClass* c);
bool zkIsBuiltinClass(const AcRxClass* c);

#define ZK_DEFINE_BUILTIN(CLASS, PARENT, DXF, CONS) \
    ACRX_DEFINE_MEMBERS_IMPL(CLASS) \
    void CLASS::rxInit(AppNameChangeFuncPtr) { \
        if (!gpDesc) gpDesc = newAcRxClass(ACRX_T(#CLASS), ACRX_T(#PARENT), 0, CONS, DXF, L"ObjectDBX Classes"); \
    }

// Objects and entities the reader does not know: kept with their groups and written back as read.
struct ZkRawTag { int code; std::string value; };
class AcDbZkRawObject : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbZkRawObject);
    std::wstring dxfType;
    std::vector<ZkRawTag> tags;   // after the common groups (handle, reactors, owner)
    std::wstring keptClass;       // kept while this class was away (kept.cpp); "" when read from a file
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;
};
class AcDbZkRawEntity : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbZkRawEntity);
    std::wstring dxfType;
    std::vector<ZkRawTag> tags;   // after the AcDbEntity groups
    std::wstring keptClass;       // kept while this class was away (kept.cpp); "" when read from a file
    // Kinds with plain geometry (3DFACE, LEADER, MULTILEADER, MLINE, MESH, XLINE, RAY) draw from their groups.
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;
};
// A paper-space or model-space layout (written with plain plot settings).
class AcDbZkLayout : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbZkLayout);
    std::wstring name;
    int tabOrder = 0;
    AcDbObjectId blockRecord;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override;
};
