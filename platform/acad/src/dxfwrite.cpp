// Writing a database as an ASCII DXF drawing.
//
// Layout (stable; the reader depends on it):
// - The first group is "999 / Zarnek DXF version code <n>": the version code
//   given to saveAs, which files name otherwise only by release ($ACADVER:
//   codes up to 23 -> AC1015, 25 -> AC1018, 27 -> AC1021, 29 -> AC1024,
//   31 -> AC1027, later -> AC1032).
// - Texts are UTF-8 from AC1021 on; older files are GBK ($DWGCODEPAGE
//   ANSI_936) with \U+XXXX for characters GBK lacks. A line break in a value
//   is written as "^J".
// - Sections HEADER, CLASSES, TABLES (VPORT *Active, LTYPE, LAYER, STYLE,
//   VIEW, UCS, APPID, DIMSTYLE, BLOCK_RECORD), BLOCKS, ENTITIES (model space,
//   then paper space with 67/1), OBJECTS (the named objects dictionary
//   first, then the other objects by handle), THUMBNAILIMAGE when the
//   database keeps a preview (90 byte count, 310 hex chunks; preview.cpp has
//   the bitmap's layout). $HANDSEED is the last header variable.
// - An object of a class that is not built in (a plug-in's custom entity or
//   object) is listed in CLASSES and written with its own DXF fields, then
//   "100 / ZkDwgStream", "90 / <byte count>" and its dwgOutFields stream as
//   310 chunks of at most 127 bytes (hex). Ids in that stream are 8-byte
//   little-endian handles; the other values are as AcDbDwgMemoryFiler
//   writes them (little-endian integers and doubles, strings as a 32-bit
//   byte count and UTF-8, binary chunks as a 32-bit count and bytes).
//   The reader replays the stream into dwgInFields after dxfInFields.
// - Objects and entities of types this layer does not know are written back
//   with the groups they were read with.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <zkprogress.h>
#include "dbsurf.h"
#include "dxffiler.h"

void zkRegisterBuiltinClasses() {
    AcDbObject::rxInit();
    AcDbEntity::rxInit();
    AcDbCurve::rxInit();
    AcDbLine::rxInit();
    AcDbCircle::rxInit();
    AcDbText::rxInit();
    AcDbArc::rxInit();
    AcDbEllipse::rxInit();
    AcDbPolyline::rxInit();
    AcDbAttributeDefinition::rxInit();
    AcDbAttribute::rxInit();
    AcDbBlockReference::rxInit();
    AcDbMText::rxInit();
    AcDbPoint::rxInit();
    AcDbSolid::rxInit();
    AcDb3dSolid::rxInit();
    AcDbBody::rxInit();
    AcDbSurface::rxInit();
    AcDbLoftedSurface::rxInit();
    AcDbVertex::rxInit();
    AcDb2dVertex::rxInit();
    AcDb3dPolylineVertex::rxInit();
    AcDbZkVertexOwner::rxInit();
    AcDb2dPolyline::rxInit();
    AcDb3dPolyline::rxInit();
    AcDbHatch::rxInit();
    AcDbSpline::rxInit();
    AcDbRegion::rxInit();
    AcDbViewport::rxInit();
    AcDbFilter::rxInit();
    AcDbSpatialFilter::rxInit();
    AcDbDimension::rxInit();
    AcDbRotatedDimension::rxInit();
    AcDbAlignedDimension::rxInit();
    AcDbRadialDimension::rxInit();
    AcDbDiametricDimension::rxInit();
    AcDb2LineAngularDimension::rxInit();
    AcDb3PointAngularDimension::rxInit();
    AcDbOrdinateDimension::rxInit();
    AcDbArcDimension::rxInit();
    AcDbSymbolTable::rxInit();
    AcDbSymbolTableRecord::rxInit();
    AcDbBlockTable::rxInit();
    AcDbLayerTable::rxInit();
    AcDbTextStyleTable::rxInit();
    AcDbLinetypeTable::rxInit();
    AcDbDimStyleTable::rxInit();
    AcDbRegAppTable::rxInit();
    AcDbWipeoutVariables::rxInit();
    AcDbViewTable::rxInit();
    AcDbBlockTableRecord::rxInit();
    AcDbLayerTableRecord::rxInit();
    AcDbTextStyleTableRecord::rxInit();
    AcDbLinetypeTableRecord::rxInit();
    AcDbDimStyleTableRecord::rxInit();
    AcDbRegAppTableRecord::rxInit();
    AcDbViewTableRecord::rxInit();
    AcDbDictionary::rxInit();
    AcDbXrecord::rxInit();
    AcDbGroup::rxInit();
    AcDbZkLayout::rxInit();
    AcDbZkRawObject::rxInit();
    AcDbZkRawEntity::rxInit();
}

bool zkIsBuiltinClass(const AcRxClass* c) { return c && wcscmp(c->appName(), L"ObjectDBX Classes") == 0; }
const ACHAR* zkDxfName(const AcRxClass* c) {
    if (!c) return L"";
    const ACHAR* n = c->dxfName();
    if (n && *n) return n;
    return c->name();
}

void zkDxfWriteBinary(ZkDxfTextWriter& w, const std::vector<unsigned char>& b) {
    w.integer(90, (long long)b.size());
    static const char* hx = "0123456789ABCDEF";
    for (size_t i = 0; i < b.size(); i += 127) {
        std::string chunk;
        size_t n = std::min<size_t>(127, b.size() - i);
        chunk.reserve(n * 2);
        for (size_t k = 0; k < n; ++k) {
            chunk += hx[b[i + k] >> 4];
            chunk += hx[b[i + k] & 15];
        }
        w.tag(310, chunk);
    }
}
void zkDxfWriteDwgStream(ZkDxfTextWriter& w, const AcDbObject* o, AcDbDatabase* db) {
    AcDbDwgMemoryFiler f(AcDb::kFileFiler, db);
    o->dwgOutFields(&f);
    w.tag(100, "ZkDwgStream");
    zkDxfWriteBinary(w, f.bytes());
}

static const char* versionTag(AcDb::AcDbDwgVersion v) {
    if (v <= AcDb::kDHL_1015) return "AC1015";
    if (v <= AcDb::kDHL_1018) return "AC1018";
    if (v <= AcDb::kDHL_1021) return "AC1021";
    if (v <= AcDb::kDHL_1024) return "AC1024";
    if (v <= AcDb::kDHL_1027) return "AC1027";
    return "AC1032";
}

namespace {
// The object of a live id that is not erased, else null (isValid and
// isErased without their calls: a save asks for every entity several times).
inline AcDbObject* liveObject(AcDbObjectId e) {
    const AcDbStub* s = e.stub();
    return s && !s->dead && !s->erased ? s->obj : nullptr;
}
// How long a list of entities is before helpers format runs of it (four
// runs). Below this the threads' start and their waits for a processor (on
// a busy machine) cost more than the formatting they take over.
std::atomic<size_t> g_aheadFrom{16384};
}  // namespace
// The progress of the save under way on this thread (set by the database).
thread_local ZkProgress* zkSaveProgress = nullptr;
namespace {
// Helper threads a list gets; 0: as the machine suits.
std::atomic<int> g_helpers{0};
// How long the writer waits for a helper's run, in microseconds; below 0: as
// long as it takes for a run of its own.
std::atomic<long> g_patience{-1};

struct Writer {
    AcDbDatabase* db;
    AcDbDatabase::Impl* im;
    ZkDxfTextWriter& w;
    Writer(AcDbDatabase* d, ZkDxfTextWriter& wr) : db(d), im(d->impl()), w(wr) {}
    class Ahead;
    // The model space's runs, started before the header (see startEarly).
    std::unique_ptr<Ahead> early;
    const AcDbBlockTableRecord* earlyList = nullptr;

    static int tableIndex(const char* name) {
        static const char* const kNames[] = {"LTYPE", "LAYER", "STYLE", "VIEW", "APPID", "DIMSTYLE", "BLOCK_RECORD"};
        for (int i = 0; i < 7; ++i)
            if (!strcmp(kNames[i], name)) return i;
        return 7;
    }

    void xdata(const AcDbObject* o) {
        AcDbObject::XData* x = o->xdataStore();
        if (!x) return;
        for (auto& a : x->apps) {
            w.tagW(1001, a.name);
            resbuf* chain = rbItemsToChain(a.items);
            for (resbuf* r = chain; r; r = r->rbnext) w.writeItem(*r);
            acutRelRb(chain);
        }
    }
    // One object or entity: type, fields, the DWG stream of classes not ours, xdata.
    // What objects of a class are, found once per class (objects come in runs of one class).
    struct Kind {
        bool rawObject = false, rawEntity = false, builtin = false, blockRef = false, vertexOwner = false, placedElsewhere = false;
        // The class's DXF name as written, when it is plain ASCII (else empty).
        std::string name;
    };
    std::unordered_map<AcRxClass*, Kind> kinds;
    AcRxClass* lastClass = nullptr;
    const Kind* lastKind = nullptr;
    Kind noClass;
    const Kind& kindOf(const AcDbObject* o) { return kindOf(o, o->isA()); }
    const Kind& kindOf(const AcDbObject* o, AcRxClass* c) {
        if (c && c == lastClass) return *lastKind;
        auto it = c ? kinds.find(c) : kinds.end();
        if (it == kinds.end()) {
            Kind k;
            k.rawObject = dynamic_cast<const AcDbZkRawObject*>(o) != nullptr;
            k.rawEntity = dynamic_cast<const AcDbZkRawEntity*>(o) != nullptr;
            k.builtin = zkIsBuiltinClass(c);
            k.blockRef = AcDbBlockReference::cast(o) != nullptr;
            k.vertexOwner = AcDbZkVertexOwner::cast(o) != nullptr;
            k.placedElsewhere = AcDbEntity::cast(o) || AcDbSymbolTable::cast(o) || AcDbSymbolTableRecord::cast(o);
            for (const ACHAR* n = zkDxfName(c); *n; ++n) {
                if (*n < 0x20 || *n >= 0x7F) { k.name.clear(); break; }
                k.name += (char)*n;
            }
            if (!c) { noClass = k; return noClass; }
            it = kinds.emplace(c, std::move(k)).first;
        }
        lastClass = c;
        lastKind = &it->second;
        return *lastKind;
    }
    // Gives what the object is, for the caller's own use.
    const Kind& object(const AcDbObject* o) {
        AcRxClass* c = o->isA();
        const Kind& kind = kindOf(o, c);
        if (const AcDbZkRawObject* r = kind.rawObject ? dynamic_cast<const AcDbZkRawObject*>(o) : nullptr) {
            w.tagW(0, r->dxfType);
            o->AcDbObject::dxfOutFields(&w);
            for (auto& t : r->tags) w.tag(t.code, t.value);
            xdata(o);
            return kind;
        }
        if (const AcDbZkRawEntity* r = kind.rawEntity ? dynamic_cast<const AcDbZkRawEntity*>(o) : nullptr) {
            w.tagW(0, r->dxfType);
            r->AcDbEntity::dxfOutFields(&w);
            for (auto& t : r->tags) w.tag(t.code, t.value);
            xdata(o);
            return kind;
        }
        if (!kind.name.empty()) w.tag(0, kind.name);
        else w.tagW(0, zkDxfName(c));
        o->dxfOutFields(&w);
        if (!kind.builtin) zkDxfWriteDwgStream(w, o, db);
        xdata(o);
        return kind;
    }

    bool utf8 = true;
    void header(AcDb::AcDbDwgVersion ver) {
        w.tag(0, "SECTION");
        w.tag(2, "HEADER");
        auto var = [&](const char* n) { w.tag(9, n); };
        var("$ACADVER"); w.tag(1, versionTag(ver));
        var("$DWGCODEPAGE"); w.tag(3, utf8 ? "ANSI_1252" : "ANSI_936");
        var("$INSBASE"); w.point(10, im->insbase);
        var("$EXTMIN"); w.point(10, im->extmin);
        var("$EXTMAX"); w.point(10, im->extmax);
        var("$LTSCALE"); w.real(40, im->ltscale);
        var("$TEXTSIZE"); w.real(40, im->textsize);
        var("$CLAYER"); w.tagW(8, recName(im->clayer, L"0"));
        var("$CELTYPE"); w.tagW(6, recName(im->celtype, L"ByLayer"));
        var("$CECOLOR"); w.integer(62, im->cecolor.isByColor() ? 256 : im->cecolor.colorIndex());
        var("$CELTSCALE"); w.real(40, im->celtscale);
        var("$CELWEIGHT"); w.integer(370, im->celweight);
        var("$TEXTSTYLE"); w.tagW(7, recName(im->textstyle, L"Standard"));
        var("$DIMSTYLE"); w.tagW(2, recName(im->dimstyle, L"Standard"));
        var("$DIMSCALE"); w.real(40, im->dimscale);
        var("$LUNITS"); w.integer(70, im->lunits);
        var("$LUPREC"); w.integer(70, im->luprec);
        var("$AUNITS"); w.integer(70, im->aunits);
        var("$AUPREC"); w.integer(70, im->auprec);
        var("$ANGBASE"); w.real(50, im->angbase * 180.0 / 3.14159265358979323846);
        var("$ANGDIR"); w.integer(70, im->angdir ? 1 : 0);
        var("$PDMODE"); w.integer(70, im->pdmode);
        var("$PDSIZE"); w.real(40, im->pdsize);
        var("$INSUNITS"); w.integer(70, im->insunits);
        var("$MEASUREMENT"); w.integer(70, im->measurement);
        var("$TILEMODE"); w.integer(70, im->tilemode ? 1 : 0);
        var("$LWDISPLAY"); w.integer(290, im->lwdisplay ? 1 : 0);
        var("$UCSORG"); w.point(10, im->ucsorg);
        var("$UCSXDIR"); w.point(10, AcGePoint3d(im->ucsx.x, im->ucsx.y, im->ucsx.z));
        var("$UCSYDIR"); w.point(10, AcGePoint3d(im->ucsy.x, im->ucsy.y, im->ucsy.z));
        for (auto& kv : im->otherHeader) {
            w.tagW(9, kv.first);
            std::string v = zkToUtf8(kv.second);
            w.raw(v.data(), v.size());
        }
        // The seed goes last, with the handles the writing itself takes counted (reserveHandles).
        w.tag(9, "$HANDSEED");
        w.handle(5, im->handseed);
        w.tag(0, "ENDSEC");
    }
    // The handles of what the file holds beyond the database's objects (table
    // heads, block ends, SEQENDs), taken in the order the sections write them,
    // so the seed is known before the header is written.
    void reserveHandles() {
        im->fileHandle(0, kZkVportTable);
        im->fileHandle(0, kZkVportActive);
        const struct { const char* name; AcDbObjectId id; } kTables[] = {
            {"LTYPE", im->linetypeTable}, {"LAYER", im->layerTable}, {"STYLE", im->textStyleTable}, {"VIEW", im->viewTable},
            {nullptr, AcDbObjectId()}, {"APPID", im->regAppTable}, {"DIMSTYLE", im->dimStyleTable}, {"BLOCK_RECORD", im->blockTable}};
        for (const auto& t : kTables) {
            if (!t.name) im->fileHandle(0, kZkUcsTable);
            else if (!zkObjectAs<AcDbSymbolTable>(t.id)) im->fileHandle(0, kZkEmptyTable + tableIndex(t.name));
        }
        if (AcDbSymbolTable* t = zkObjectAs<AcDbSymbolTable>(im->blockTable))
            for (AcDbObjectId rid : t->recordIds()) {
                AcDbBlockTableRecord* r = rid.isErased() ? nullptr : zkObjectAs<AcDbBlockTableRecord>(rid);
                if (!r) continue;
                im->fileHandle(rid.handle().value(), kZkBlockBegin);
                if (rid != im->modelSpace && rid != im->paperSpace) reserveSeqEnds(r);
                im->fileHandle(rid.handle().value(), kZkBlockEnd);
            }
        if (auto* ms = zkObjectAs<AcDbBlockTableRecord>(im->modelSpace)) reserveSeqEnds(ms);
        if (auto* ps = zkObjectAs<AcDbBlockTableRecord>(im->paperSpace)) reserveSeqEnds(ps);
    }
    void reserveSeqEnds(const AcDbBlockTableRecord* r) {
        for (AcDbObjectId e : r->entityIds())
            if (AcDbObject* o = liveObject(e)) {
                const Kind& k = kindOf(o);
                if (k.blockRef)
                    if (auto* br = AcDbBlockReference::cast(o))
                        if (hasAttributes(br)) im->fileHandle(br->objectId().handle().value(), kZkSeqEnd);
                if (k.vertexOwner)
                    if (auto* vo = AcDbZkVertexOwner::cast(o)) im->fileHandle(vo->objectId().handle().value(), kZkSeqEnd);
            }
    }
    static bool hasAttributes(const AcDbBlockReference* br) {
        for (AcDbObjectId a : br->attributeIds())
            if (a.isValid() && !a.isErased() && a.stub()->obj) return true;
        return false;
    }

    std::wstring recName(AcDbObjectId id, const wchar_t* dflt) {
        AcDbSymbolTableRecord* r = id.isValid() ? AcDbSymbolTableRecord::cast(id.stub()->obj) : nullptr;
        return r ? std::wstring(r->name()) : std::wstring(dflt);
    }

    static bool listedBuiltin(const AcRxClass* c) { return wcscmp(zkDxfName(c), L"ARC_DIMENSION") == 0; }
    // Proxy flags of a class entry; the listed built-in kinds take AutoCAD's own.
    static int classProxyFlags(const AcRxClass* c) { return listedBuiltin(c) ? 1025 : c->proxyFlags(); }
    void classes() {
        w.tag(0, "SECTION");
        w.tag(2, "CLASSES");
        std::vector<AcRxClass*> seen;
        std::vector<int> counts;
        // Types kept as read keep the class entries they came with.
        std::map<std::wstring, int> rawCounts;
        for (auto& s : im->stubs) {
            if (!s.obj || s.dead || s.erased) continue;
            AcRxClass* c = s.obj->isA();
            const Kind& k = kindOf(s.obj, c);
            if (k.rawObject || k.rawEntity) {
                if (auto* r = dynamic_cast<AcDbZkRawObject*>(s.obj)) ++rawCounts[r->dxfType];
                else if (auto* r = dynamic_cast<AcDbZkRawEntity*>(s.obj)) ++rawCounts[r->dxfType];
            }
            // built-in kinds other programs only know from a class entry are listed too
            if (!c || (k.builtin && !listedBuiltin(c))) continue;
            auto it = std::find(seen.begin(), seen.end(), c);
            if (it == seen.end()) { seen.push_back(c); counts.push_back(1); }
            else ++counts[it - seen.begin()];
        }
        for (auto& kv : rawCounts) {
            auto it = im->readClasses.find(kv.first);
            if (it == im->readClasses.end()) continue;
            w.tag(0, "CLASS");
            w.tagW(1, kv.first);
            w.tagW(2, it->second.cppName);
            w.tagW(3, it->second.appName);
            w.integer(90, it->second.proxyFlags);
            w.integer(91, kv.second);
            w.integer(280, 0);
            w.integer(281, it->second.entity ? 1 : 0);
        }
        for (size_t i = 0; i < seen.size(); ++i) {
            AcRxClass* c = seen[i];
            w.tag(0, "CLASS");
            w.tagW(1, zkDxfName(c));
            w.tagW(2, c->name());
            w.tagW(3, *c->appName() ? c->appName() : L"Zarnek");
            w.integer(90, classProxyFlags(c));
            w.integer(91, counts[i]);
            w.integer(280, 0);
            w.integer(281, c->isDerivedFrom(AcDbEntity::desc()) ? 1 : 0);
        }
        w.tag(0, "ENDSEC");
    }

    void tableHead(const char* name, uint64_t handle, int count, bool dim = false) {
        w.tag(0, "TABLE");
        w.tag(2, name);
        w.handle(5, handle);
        w.tag(330, "0");
        w.tag(100, "AcDbSymbolTable");
        w.integer(70, count);
        if (dim) w.tag(100, "AcDbDimStyleTable");
    }
    void table(const char* name, AcDbObjectId tid, bool dim = false) {
        AcDbSymbolTable* t = zkObjectAs<AcDbSymbolTable>(tid);
        if (!t) {
            tableHead(name, im->fileHandle(0, kZkEmptyTable + tableIndex(name)), 0, dim);
            w.tag(0, "ENDTAB");
            return;
        }
        tableHead(name, tid.handle().value(), t->numRecords(), dim);
        for (AcDbObjectId r : t->recordIds())
            if (r.isValid() && !r.isErased()) object(r.stub()->obj);
        w.tag(0, "ENDTAB");
    }
    void tables() {
        w.tag(0, "SECTION");
        w.tag(2, "TABLES");
        uint64_t vt = im->fileHandle(0, kZkVportTable), va = im->fileHandle(0, kZkVportActive);
        tableHead("VPORT", vt, 1);
        w.tag(0, "VPORT");
        w.handle(5, va);
        w.handle(330, vt);
        w.tag(100, "AcDbSymbolTableRecord");
        w.tag(100, "AcDbViewportTableRecord");
        w.tag(2, "*Active");
        w.integer(70, 0);
        w.real(10, 0); w.real(20, 0); w.real(11, 1); w.real(21, 1);
        w.real(12, 0); w.real(22, 0); w.real(13, 0); w.real(23, 0);
        w.real(14, 10); w.real(24, 10); w.real(15, 10); w.real(25, 10);
        w.point(16, AcGePoint3d(0, 0, 1)); w.point(17, AcGePoint3d());
        w.real(40, 1000); w.real(41, 1.34); w.real(42, 50); w.real(43, 0); w.real(44, 0);
        w.real(50, 0); w.real(51, 0);
        w.integer(71, 0); w.integer(72, 1000); w.integer(73, 1); w.integer(74, 3); w.integer(75, 0); w.integer(76, 0);
        w.integer(77, 0); w.integer(78, 0);
        w.tag(0, "ENDTAB");
        table("LTYPE", im->linetypeTable);
        table("LAYER", im->layerTable);
        table("STYLE", im->textStyleTable);
        table("VIEW", im->viewTable);
        tableHead("UCS", im->fileHandle(0, kZkUcsTable), 0);
        w.tag(0, "ENDTAB");
        table("APPID", im->regAppTable);
        table("DIMSTYLE", im->dimStyleTable, true);
        table("BLOCK_RECORD", im->blockTable);
        w.tag(0, "ENDSEC");
    }

    // Helpers start on the model space before anything is written, so they
    // format its first runs while the writer works out what the header
    // holds (the handles, the extents) and writes the sections before it.
    void startEarly() {
        auto* ms = zkObjectAs<AcDbBlockTableRecord>(im->modelSpace);
        if (!ms || ms->entityIds().size() < g_aheadFrom.load()) return;
        early.reset(new Ahead(this, ms->entityIds()));
        earlyList = ms;
    }
    void entityList(const AcDbBlockTableRecord* r) {
        const std::vector<AcDbObjectId>& ids = r->entityIds();
        if (early && r == earlyList) {
            std::unique_ptr<Ahead> ahead = std::move(early);
            ahead->write();
            return;
        }
        if (ids.size() < g_aheadFrom.load()) {
            writeEntities(ids, 0, ids.size());
            return;
        }
        // A long list goes in runs: helpers format runs ahead of the writer,
        // which takes their text in order (or formats a run no helper has
        // taken yet itself), so the text is the same and still reaches the
        // disk as it is made.
        Ahead ahead(this, ids);
        ahead.write();
    }
    // How far model space's entities are written, for a save that takes long.
    void progressed(const std::vector<AcDbObjectId>& ids, size_t done, size_t total) {
        if (!zkSaveProgress || !total) return;
        auto* ms = zkObjectAs<AcDbBlockTableRecord>(im->modelSpace);
        if (ms && &ms->entityIds() == &ids) zkSaveProgress->Update((double)done / total);
    }
    void writeEntities(const std::vector<AcDbObjectId>& ids, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (AcDbObject* o = liveObject(ids[i])) {
                const Kind& k = object(o);
                if (k.blockRef)
                    if (auto* br = AcDbBlockReference::cast(o)) attributes(br);
                if (k.vertexOwner)
                    if (auto* vo = AcDbZkVertexOwner::cast(o)) vertices(vo);
            }
        }
    }

    // Entities a helper may format: plain built-in kinds whose writing only
    // reads the drawing (no handles taken, no plug-in code, no xdata).
    static bool formatsAhead(AcRxClass* c) {
        return c && (c == AcDbLine::desc() || c == AcDbText::desc() || c == AcDbCircle::desc() || c == AcDbArc::desc() ||
                     c == AcDbPoint::desc() || c == AcDbPolyline::desc() || c == AcDbEllipse::desc());
    }
    // Texts of runs, kept for the next save: fresh memory costs a page fault a page.
    struct TextPool {
        std::mutex mutex;
        std::vector<std::string*> texts;
    };
    static TextPool& textPool() {
        static TextPool* p = new TextPool;  // never destroyed: a save may run while the program ends
        return *p;
    }
    class Ahead {
    public:
        Ahead(Writer* owner, const std::vector<AcDbObjectId>& ids)
            : m_owner(owner), m_ids(ids), m_run(std::max<size_t>(1, std::min<size_t>(kRun, g_aheadFrom.load()))),
              m_count((ids.size() + m_run - 1) / m_run), m_runs(new Run[m_count]) {
            // One helper on a small machine: the disk's thread and the writer need processors too.
            const int helpers = g_helpers.load() > 0 ? g_helpers.load() : std::thread::hardware_concurrency() >= 4 ? kHelpers : 1;
            for (int k = 0; k < helpers; ++k) {
                try {
                    m_threads.emplace_back([this] { help(); });
                } catch (const std::system_error&) {
                    break;  // fewer helpers, or none: the writer does the rest
                }
            }
        }
        ~Ahead() {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stopping = true;
            }
            m_moved.notify_all();
            for (std::thread& t : m_threads) t.join();
            std::vector<std::string*> keep;
            for (size_t i = 0; i < m_count; ++i)
                if (m_runs[i].text) keep.push_back(m_runs[i].text);
            keep.insert(keep.end(), m_spare.begin(), m_spare.end());
            TextPool& p = textPool();
            std::lock_guard<std::mutex> lock(p.mutex);
            for (std::string* t : keep) {
                if (p.texts.size() < kKept && t->capacity() <= kRun * 400) {  // not a run of huge texts
                    t->clear();
                    p.texts.push_back(t);
                } else {
                    delete t;
                }
            }
        }
        void write() {
            const size_t n = m_ids.size();
            for (size_t i = 0; i < m_count; ++i) {
                Run& run = m_runs[i];
                const size_t begin = i * m_run, end = std::min(n, begin + m_run);
                int free = kFree;
                if (run.state.compare_exchange_strong(free, kWriter)) {
                    writeOwn(begin, end);
                } else {
                    while (run.state.load() != kDone && formatNext()) {
                    }
                    std::unique_lock<std::mutex> lock(m_mutex);
                    // A helper that has not delivered in the time the writer
                    // takes for a run is most likely waiting for a processor
                    // (a busy machine): the writer formats the run itself.
                    if (!m_moved.wait_for(lock, m_patience, [&] { return run.state.load() == kDone; })) {
                        run.state.store(kWriter);  // the helper drops what it made
                        lock.unlock();
                        writeOwn(begin, end);
                    } else {
                        std::string* text = run.text;
                        run.text = nullptr;
                        const size_t stop = run.stop;
                        lock.unlock();
                        if (stop > begin) m_owner->w.raw(text->data(), text->size());
                        m_owner->writeEntities(m_ids, stop, end);
                        text->clear();
                        lock.lock();
                        m_spare.push_back(text);
                    }
                }
                m_owner->progressed(m_ids, i + 1, m_count);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_written = i + 1;
                }
                m_moved.notify_all();
            }
        }

    private:
        // A run formatted by the writer straight into the file, timed: the
        // patience with a helper's run is what one of its own takes.
        void writeOwn(size_t begin, size_t end) {
            const auto t0 = std::chrono::steady_clock::now();
            m_owner->writeEntities(m_ids, begin, end);
            if (end - begin == m_run && g_patience.load() < 0)
                m_patience = std::max(kLeastPatience, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0));
        }
        static constexpr std::chrono::microseconds kLeastPatience{500};
        static constexpr size_t kRun = 4096;  // entities a run (about half a megabyte of text)
        // Runs made ahead of the writer at the most: enough to keep the helpers
        // busy while the writer works out the header (about 8 MB of text).
        static constexpr size_t kWindow = 16;
        static constexpr int kHelpers = 2;
        static constexpr size_t kKept = kWindow + 2;
        enum { kFree, kHelper, kWriter, kDone };
        struct Run {
            std::atomic<int> state{kFree};
            size_t stop = 0;
            std::string* text = nullptr;
        };
        // A text to fill (under the lock).
        std::string* spareText() {
            if (!m_spare.empty()) {
                std::string* t = m_spare.back();
                m_spare.pop_back();
                return t;
            }
            {
                TextPool& p = textPool();
                std::lock_guard<std::mutex> lock(p.mutex);
                if (!p.texts.empty()) {
                    std::string* t = p.texts.back();
                    p.texts.pop_back();
                    return t;
                }
            }
            auto* t = new std::string;
            t->reserve(kRun * 200);
            return t;
        }
        // What a thread formats runs with: its own writer into its own text.
        struct Former {
            std::string buf;
            std::unique_ptr<ZkDxfTextWriter> w;
            std::unique_ptr<Writer> writer;
            bool failed = false;
        };
        bool makeFormer(Former& f) {
            try {
                f.w.reset(new ZkDxfTextWriter(f.buf, m_owner->db, m_owner->utf8));
                f.writer.reset(new Writer(m_owner->db, *f.w));
                f.writer->utf8 = m_owner->utf8;
                return true;
            } catch (...) {
                return false;
            }
        }
        // Formats run i (taken: kHelper) and hands its text over.
        void format(Former& f, size_t i) {
            Run& run = m_runs[i];
            const size_t n = m_ids.size();
            const size_t begin = i * m_run, end = std::min(n, begin + m_run);
            size_t k = begin;
            if (!f.failed) {
                try {
                    for (; k < end; ++k) {
                        // The writer has taken the run over: nothing here is wanted any more.
                        if ((k & 255) == 0 && run.state.load(std::memory_order_relaxed) != kHelper) break;
                        AcDbObject* o = liveObject(m_ids[k]);
                        if (!o) continue;
                        if (!formatsAhead(o->isA()) || o->xdataStore()) break;
                        f.writer->object(o);
                    }
                    f.w->flush();
                    if (f.w->filerStatus() != Acad::eOk) f.failed = true;
                } catch (...) {
                    f.failed = true;
                }
            }
            if (f.failed) {
                k = begin;  // the writer does it all, and gives its own error
                f.buf.clear();
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (run.state.load() != kHelper) {
                    f.buf.clear();  // taken over
                    return;
                }
                std::string* text = spareText();
                text->swap(f.buf);
                run.text = text;
                run.stop = k;
                run.state.store(kDone);
            }
            m_moved.notify_all();
        }
        void help() {
            Former f;
            if (!makeFormer(f)) return;
            for (;;) {
                const size_t i = m_next.fetch_add(1);
                if (i >= m_count) return;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_moved.wait(lock, [&] { return m_stopping || i < m_written + kWindow; });
                    if (m_stopping) return;
                }
                int free = kFree;
                if (m_runs[i].state.compare_exchange_strong(free, kHelper)) format(f, i);
                // else the writer took it
            }
        }
        // On the writer's thread, while the run it needs is still being
        // formatted: the next run nobody has taken, formatted as a helper
        // would (else with one helper the writer would only wait).
        bool formatNext() {
            size_t j = m_next.load();
            do {
                if (j >= m_count || j >= m_written + kWindow) return false;
            } while (!m_next.compare_exchange_weak(j, j + 1));
            int free = kFree;
            if (!m_runs[j].state.compare_exchange_strong(free, kHelper)) return true;
            if (!m_own) {
                m_own.reset(new Former);
                if (!makeFormer(*m_own)) m_own->failed = true;
            }
            format(*m_own, j);
            return true;
        }

        Writer* m_owner;
        const std::vector<AcDbObjectId>& m_ids;
        const size_t m_run;  // entities a run: kRun, fewer when tests ask for short lists
        const size_t m_count;
        std::unique_ptr<Run[]> m_runs;
        std::atomic<size_t> m_next{0};
        std::mutex m_mutex;
        std::condition_variable m_moved;  // a run is done, or the writer has moved on
        size_t m_written = 0;
        bool m_stopping = false;
        std::vector<std::string*> m_spare;
        std::unique_ptr<Former> m_own;  // the writer's, for formatNext
        std::chrono::microseconds m_patience{g_patience.load() >= 0 ? g_patience.load() : 2000};
        std::vector<std::thread> m_threads;  // last: they start once the rest is ready
    };
    // Vertices of an old-style polyline follow it under "VERTEX", closed by a SEQEND.
    void vertices(const AcDbZkVertexOwner* vo) {
        for (AcDbObjectId v : vo->vertexIds()) {
            if (!v.isValid() || v.isErased() || !v.stub()->obj) continue;
            w.tag(0, "VERTEX");
            v.stub()->obj->dxfOutFields(&w);
            xdata(v.stub()->obj);
        }
        w.tag(0, "SEQEND");
        w.handle(5, im->fileHandle(vo->objectId().handle().value(), kZkSeqEnd));
        w.id(330, vo->objectId());
        w.tag(100, "AcDbEntity");
        w.tagW(8, vo->layer().kACharPtr());
    }
    // A block reference's attributes follow it, closed by a SEQEND.
    void attributes(const AcDbBlockReference* br) {
        if (!hasAttributes(br)) return;
        for (AcDbObjectId a : br->attributeIds())
            if (a.isValid() && !a.isErased() && a.stub()->obj) object(a.stub()->obj);
        w.tag(0, "SEQEND");
        w.handle(5, im->fileHandle(br->objectId().handle().value(), kZkSeqEnd));
        w.id(330, br->objectId());
        w.tag(100, "AcDbEntity");
        w.tagW(8, br->layer().kACharPtr());
    }
    void blocks() {
        w.tag(0, "SECTION");
        w.tag(2, "BLOCKS");
        AcDbSymbolTable* t = zkObjectAs<AcDbSymbolTable>(im->blockTable);
        if (t)
            for (AcDbObjectId rid : t->recordIds()) {
                AcDbBlockTableRecord* r = rid.isErased() ? nullptr : zkObjectAs<AcDbBlockTableRecord>(rid);
                if (!r) continue;
                bool layout = rid == im->modelSpace || rid == im->paperSpace;
                w.tag(0, "BLOCK");
                w.handle(5, im->fileHandle(rid.handle().value(), kZkBlockBegin));
                w.id(330, rid);
                w.tag(100, "AcDbEntity");
                if (rid == im->paperSpace) w.integer(67, 1);
                w.tag(8, "0");
                w.tag(100, "AcDbBlockBegin");
                w.tagW(2, r->name());
                w.integer(70, r->isAnonymous() ? 1 : 0);
                w.point(10, r->origin());
                w.tagW(3, r->name());
                w.tagW(1, r->isFromExternalReference() ? std::wstring(L"") : std::wstring(L""));
                if (*r->comments()) w.tagW(4, r->comments());
                if (!layout) entityList(r);
                w.tag(0, "ENDBLK");
                w.handle(5, im->fileHandle(rid.handle().value(), kZkBlockEnd));
                w.id(330, rid);
                w.tag(100, "AcDbEntity");
                if (rid == im->paperSpace) w.integer(67, 1);
                w.tag(8, "0");
                w.tag(100, "AcDbBlockEnd");
            }
        w.tag(0, "ENDSEC");
    }
    void entities() {
        w.tag(0, "SECTION");
        w.tag(2, "ENTITIES");
        if (auto* ms = zkObjectAs<AcDbBlockTableRecord>(im->modelSpace)) entityList(ms);
        if (auto* ps = zkObjectAs<AcDbBlockTableRecord>(im->paperSpace)) entityList(ps);
        w.tag(0, "ENDSEC");
    }
    // A byte count (90), then the bytes as 310 chunks of at most 127 bytes in hex.
    void binary(const std::vector<unsigned char>& b) { zkDxfWriteBinary(w, b); }
    // The preview bitmap, when the database keeps one.
    void thumbnail() {
        if (im->thumbnail.empty()) return;
        w.tag(0, "SECTION");
        w.tag(2, "THUMBNAILIMAGE");
        binary(im->thumbnail);
        w.tag(0, "ENDSEC");
    }
    bool isPlacedElsewhere(const AcDbObject* o) { return kindOf(o).placedElsewhere; }
    // An object whose owner (or one further up) is erased goes with it, as
    // a save that walks the ownership tree leaves it out: an erased clipped
    // reference takes its filter dictionary along.
    static bool ownedByErased(const AcDbObject* o) {
        for (int depth = 0; o && depth < 64; ++depth) {
            const AcDbStub* s = o->ownerId().stub();
            if (!s) return false;
            if (s->dead || s->erased) return true;
            o = s->obj;
        }
        return false;
    }
    void objects() {
        w.tag(0, "SECTION");
        w.tag(2, "OBJECTS");
        if (im->nod.isValid()) object(im->nod.stub()->obj);
        std::vector<AcDbStub*> rest;
        for (auto& s : im->stubs)
            if (s.obj && !s.dead && !s.erased && &s != im->nod.stub() && !isPlacedElsewhere(s.obj) &&
                !ownedByErased(s.obj))
                rest.push_back(&s);
        std::sort(rest.begin(), rest.end(), [](AcDbStub* a, AcDbStub* b) { return a->handle < b->handle; });
        for (AcDbStub* s : rest) object(s->obj);
        w.tag(0, "ENDSEC");
    }
};
}  // namespace

static Acad::ErrorStatus zkWriteDxf(AcDbDatabase* db, ZkDxfTextWriter& w, AcDb::AcDbDwgVersion ver, std::wstring& err,
                                    bool& seedMoved, const std::function<void()>& beforeHeader = {});

size_t zkSetDxfAheadFrom(size_t entities) { return g_aheadFrom.exchange(entities); }
int zkSetDxfHelpers(int helpers) { return g_helpers.exchange(std::max(0, helpers)); }
long zkSetDxfHelperPatience(long microseconds) { return g_patience.exchange(microseconds); }

Acad::ErrorStatus zkWriteDxf(AcDbDatabase* db, std::string& out, AcDb::AcDbDwgVersion ver, std::wstring& err) {
    out.clear();
    // Room for more than any common object takes: pages never written are
    // never touched, and growing a large text would copy all of it.
    out.reserve(db->impl()->stubs.size() * 256 + (1 << 20));
    zkAdviseLargeBuffer(&out[0], out.capacity());
    bool utf8 = ver >= AcDb::kDHL_1021 || ver == AcDb::kDHL_MC0_0;
    Acad::ErrorStatus es = Acad::eOk;
    for (int pass = 0; pass < 2; ++pass) {
        out.clear();
        bool seedMoved = false;
        {
            ZkDxfTextWriter w(out, db, utf8);
            es = zkWriteDxf(db, w, ver, err, seedMoved);
        }
        if (es != Acad::eOk || !seedMoved) break;
    }
    if (es != Acad::eOk) out.clear();
    return es;
}
Acad::ErrorStatus zkWriteDxf(AcDbDatabase* db, ZkDxfSink& sink, AcDb::AcDbDwgVersion ver, std::wstring& err, bool& seedMoved,
                             const std::function<void()>& beforeHeader) {
    bool utf8 = ver >= AcDb::kDHL_1021 || ver == AcDb::kDHL_MC0_0;
    ZkDxfTextWriter w(sink, db, utf8);
    Acad::ErrorStatus es = zkWriteDxf(db, w, ver, err, seedMoved, beforeHeader);
    if (es == Acad::eOk && w.sinkFailed()) {
        err = L"the file could not be written";
        es = Acad::eFileAccessErr;
    }
    return es;
}
bool zkCanWriteDxf(AcDbDatabase* db, std::wstring& err) {
    AcDbDatabase::Impl* im = db->impl();
    if (im->blockTable.isValid() && im->modelSpace.isValid()) return true;
    err = L"the database has no block table or model space";
    return false;
}
// seedMoved: something took a handle while the objects were written, so the
// header's seed is too low; writing again gives a sound file.
static Acad::ErrorStatus zkWriteDxf(AcDbDatabase* db, ZkDxfTextWriter& w, AcDb::AcDbDwgVersion ver, std::wstring& err,
                                    bool& seedMoved, const std::function<void()>& beforeHeader) {
    seedMoved = false;
    if (!zkCanWriteDxf(db, err)) return Acad::eInvalidInput;
    AcDbDatabase::Impl* im = db->impl();
    Writer wr(db, w);
    wr.utf8 = ver >= AcDb::kDHL_1021 || ver == AcDb::kDHL_MC0_0;
    wr.startEarly();
    wr.reserveHandles();
    if (beforeHeader) beforeHeader();
    const uint64_t seed = im->handseed;
    // The version code asked for is kept for the reader (files name only AutoCAD's releases).
    w.tag(999, "Zarnek DXF version code " + std::to_string((int)ver));
    wr.header(ver);
    wr.classes();
    wr.tables();
    wr.blocks();
    wr.entities();
    wr.objects();
    wr.thumbnail();
    w.tag(0, "EOF");
    w.flush();
    if (w.filerStatus() != Acad::eOk) {
        err = w.errorMessage();
        return w.filerStatus();
    }
    seedMoved = im->handseed != seed;
    return Acad::eOk;
}
