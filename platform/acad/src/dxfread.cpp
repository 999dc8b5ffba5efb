// Reading an ASCII DXF drawing into an empty database.
#include <cstdlib>
#include <cstring>
#include <map>
#include "dxffiler.h"

namespace {
struct ReadError {
    std::wstring text;
};

bool tokenize(const char* d, size_t n, std::vector<DxfTag>& tags, std::wstring& err) {
    size_t i = 0;
    if (n >= 3 && (unsigned char)d[0] == 0xEF && (unsigned char)d[1] == 0xBB && (unsigned char)d[2] == 0xBF) i = 3;
    uint32_t line = 0;
    auto nextLine = [&](size_t& b, size_t& e) -> bool {
        if (i >= n) return false;
        b = i;
        while (i < n && d[i] != '\n') ++i;
        e = i;
        if (i < n) ++i;
        if (e > b && d[e - 1] == '\r') --e;
        ++line;
        return true;
    };
    tags.reserve(n / 12);
    for (;;) {
        size_t cb, ce, vb, ve;
        if (!nextLine(cb, ce)) break;
        size_t a = cb, z = ce;
        while (a < z && (d[a] == ' ' || d[a] == '\t')) ++a;
        while (z > a && (d[z - 1] == ' ' || d[z - 1] == '\t')) --z;
        if (a == z && i >= n) break;   // trailing blank line
        uint32_t codeLine = line;
        long code = 0;
        bool neg = false;
        size_t k = a;
        if (k < z && (d[k] == '-' || d[k] == '+')) { neg = d[k] == '-'; ++k; }
        if (k == z || z - k > 6) { err = L"Invalid group code at line " + std::to_wstring(codeLine); return false; }
        for (; k < z; ++k) {
            if (d[k] < '0' || d[k] > '9') { err = L"Invalid group code at line " + std::to_wstring(codeLine); return false; }
            code = code * 10 + (d[k] - '0');
        }
        if (!nextLine(vb, ve)) { err = L"The file ends after the group code at line " + std::to_wstring(codeLine); return false; }
        DxfTag t;
        t.code = (int)(neg ? -code : code);
        // Values keep inner spaces; only line ends are cut (and leading blanks of numbers later).
        t.off = (uint32_t)vb;
        t.len = (uint32_t)(ve - vb);
        t.line = codeLine + 1;
        tags.push_back(t);
    }
    if (tags.empty()) { err = L"The file is empty"; return false; }
    return true;
}

struct Reader {
    AcDbDatabase* db;
    AcDbDatabase::Impl* im;
    const char* d;
    std::vector<DxfTag> tags;
    DxfTextCoding coding = kDxfUtf8;
    size_t pos = 0;
    std::map<std::wstring, AcRxClass*> classByDxf;   // from the CLASSES section
    std::vector<std::wstring> notes;

    std::string raw(size_t i) const { return std::string(d + tags[i].off, tags[i].len); }
    std::string trimmed(size_t i) const {
        std::string s = raw(i);
        size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    }
    std::wstring text(size_t i) const { return zkDecodeDxfText(d + tags[i].off, tags[i].len, coding); }
    bool is(size_t i, int code, const char* v) const {
        if (i >= tags.size() || tags[i].code != code) return false;
        const char* p = d + tags[i].off;
        size_t n = tags[i].len;
        while (n && (*p == ' ' || *p == '\t')) { ++p; --n; }
        while (n && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
        size_t m = strlen(v);
        return n == m && memcmp(p, v, m) == 0;
    }
    [[noreturn]] void fail(const std::wstring& msg, size_t at) {
        uint32_t line = at < tags.size() ? tags[at].line : (tags.empty() ? 0 : tags.back().line);
        throw ReadError{msg + L" (line " + std::to_wstring(line) + L")"};
    }
    size_t nextZero(size_t from) const {
        size_t k = from;
        while (k < tags.size() && tags[k].code != 0) ++k;
        return k;
    }

    void prescan() {
        std::string ver, cp;
        for (size_t k = 0; k + 1 < tags.size(); ++k) {
            if (tags[k].code == 9 && trimmed(k) == "$ACADVER") ver = trimmed(k + 1);
            else if (tags[k].code == 9 && trimmed(k) == "$DWGCODEPAGE") cp = trimmed(k + 1);
            else if (tags[k].code == 0 && trimmed(k) == "ENDSEC") break;
        }
        bool modern = ver.size() == 6 && ver >= "AC1021";
        if (modern) coding = kDxfUtf8;
        else if (cp == "ANSI_936") coding = kDxfGbk;
        else if (cp.empty()) coding = kDxfUtf8;
        else coding = kDxfLatin1;
        AcDb::AcDbDwgVersion v = AcDb::kDHL_CURRENT;
        if (ver == "AC1015") v = AcDb::kDHL_1015;
        else if (ver == "AC1018") v = AcDb::kDHL_1018;
        else if (ver == "AC1021") v = AcDb::kDHL_1021;
        else if (ver == "AC1024") v = AcDb::kDHL_1024;
        else if (ver == "AC1027") v = AcDb::kDHL_1027;
        else if (ver == "AC1032") v = AcDb::kDHL_1032;
        else if (ver == "AC1014") v = AcDb::kDHL_1014;
        else if (ver == "AC1009") v = AcDb::kDHL_1012;
        // Our own files name the version code they were saved with.
        if (!tags.empty() && tags[0].code == 999) {
            std::string c = trimmed(0);
            const char* key = "Zarnek DXF version code ";
            if (c.rfind(key, 0) == 0) {
                int code = atoi(c.c_str() + strlen(key));
                if (code > 0 && code < 1000) v = (AcDb::AcDbDwgVersion)code;
            }
        }
        im->origVersion = v;
        im->savedVersion = v;
    }

    double num(size_t i) {
        std::string s = trimmed(i);
        char* e = nullptr;
        double v = strtod(s.c_str(), &e);
        if (s.empty() || *e) fail(L"Invalid number for group code " + std::to_wstring(tags[i].code), i);
        return v;
    }
    AcGePoint3d point(size_t& k) {
        int c = tags[k].code;
        AcGePoint3d p;
        p.x = num(k++);
        if (k < tags.size() && tags[k].code == c + 10) p.y = num(k++);
        if (k < tags.size() && tags[k].code == c + 20) p.z = num(k++);
        return p;
    }
    AcDbObjectId recordByName(AcDbObjectId table, const std::wstring& n) {
        AcDbObjectId id;
        if (table.isValid()) static_cast<AcDbSymbolTable*>(table.stub()->obj)->getAt(n.c_str(), id);
        return id;
    }

    void header(size_t end) {
        size_t k = pos;
        while (k < end) {
            if (tags[k].code != 9) { ++k; continue; }
            std::string name = trimmed(k);
            size_t b = ++k;
            while (k < end && tags[k].code != 9) ++k;
            if (b == k) continue;
            size_t v = b;
            auto real = [&]() { return num(v); };
            auto integer = [&]() { return (int)num(v); };
            if (name == "$ACADVER" || name == "$DWGCODEPAGE") continue;
            if (name == "$HANDSEED") {
                AcDbHandle h(trimmed(v).c_str());
                if (h.value() > im->handseed) im->handseed = h.value();
            } else if (name == "$INSBASE") im->insbase = point(v);
            else if (name == "$EXTMIN") im->extmin = point(v);
            else if (name == "$EXTMAX") im->extmax = point(v);
            else if (name == "$UCSORG") im->ucsorg = point(v);
            else if (name == "$UCSXDIR") { AcGePoint3d p = point(v); im->ucsx.set(p.x, p.y, p.z); }
            else if (name == "$UCSYDIR") { AcGePoint3d p = point(v); im->ucsy.set(p.x, p.y, p.z); }
            else if (name == "$LTSCALE") im->ltscale = real();
            else if (name == "$TEXTSIZE") im->textsize = real();
            else if (name == "$CELTSCALE") im->celtscale = real();
            else if (name == "$DIMSCALE") im->dimscale = real();
            else if (name == "$PDSIZE") im->pdsize = real();
            else if (name == "$ANGBASE") im->angbase = real() / 180.0 * 3.14159265358979323846;
            else if (name == "$LUNITS") im->lunits = integer();
            else if (name == "$LUPREC") im->luprec = integer();
            else if (name == "$AUNITS") im->aunits = integer();
            else if (name == "$AUPREC") im->auprec = integer();
            else if (name == "$ANGDIR") im->angdir = integer() != 0;
            else if (name == "$PDMODE") im->pdmode = integer();
            else if (name == "$INSUNITS") im->insunits = integer();
            else if (name == "$MEASUREMENT") im->measurement = integer();
            else if (name == "$TILEMODE") im->tilemode = integer() != 0;
            else if (name == "$LWDISPLAY") im->lwdisplay = integer() != 0;
            else if (name == "$CELWEIGHT") im->celweight = (AcDb::LineWeight)integer();
            else if (name == "$CECOLOR") im->cecolor.setColorIndex((Adesk::UInt16)std::max(0, std::min(257, integer())));
            else if (name == "$CLAYER") pendingNames[0] = text(v);
            else if (name == "$CELTYPE") pendingNames[1] = text(v);
            else if (name == "$TEXTSTYLE") pendingNames[2] = text(v);
            else if (name == "$DIMSTYLE") pendingNames[3] = text(v);
            else {
                std::string rawTags;
                for (size_t q = b; q < k; ++q) rawTags += std::to_string(tags[q].code) + "\n" + raw(q) + "\n";
                im->otherHeader[zkFromUtf8(name.data(), name.size())] = zkFromUtf8(rawTags.data(), rawTags.size());
            }
        }
    }
    std::wstring pendingNames[4];

    void classes(size_t end) {
        size_t k = pos;
        while (k < end) {
            if (!is(k, 0, "CLASS")) { ++k; continue; }
            size_t e = nextZero(k + 1);
            std::wstring dxf, cpp;
            AcDbDatabase::Impl::ClassEntry entry;
            for (size_t q = k + 1; q < e; ++q) {
                if (tags[q].code == 1) dxf = text(q);
                else if (tags[q].code == 2) cpp = text(q);
                else if (tags[q].code == 3) entry.appName = text(q);
                else if (tags[q].code == 90) entry.proxyFlags = atoi(trimmed(q).c_str());
                else if (tags[q].code == 281) entry.entity = trimmed(q) == "1";
            }
            entry.cppName = cpp;
            if (!dxf.empty()) im->readClasses[dxf] = entry;
            AcRxClass* c = static_cast<AcRxClass*>(acrxClassDictionaryPtr()->at(cpp.c_str()));
            if (c && !dxf.empty()) classByDxf[dxf] = c;
            k = e;
        }
    }

    AcRxClass* classFor(const std::wstring& type) {
        auto it = classByDxf.find(type);
        if (it != classByDxf.end()) return it->second;
        AcRxClass* c = acrxFindClassByDxfName(type.c_str());
        if (type == L"DIMENSION") c = AcDbRotatedDimension::desc();  // both linear kinds share the name; rotated holds either
        if (!(c && c->constructor() && c != AcDbZkRawObject::desc() && c != AcDbZkRawEntity::desc())) c = nullptr;
        classByDxf[type] = c;
        return c;
    }

    // Reads one object whose type tag is at k; gives the object (added to the database).
    AcDbObject* readObject(size_t k, size_t& next, bool entity, AcRxClass* forced = nullptr) {
        std::wstring type = text(k);
        size_t b = k + 1, e = nextZero(b);
        next = e;
        uint64_t h = 0;
        size_t xstart = e;
        for (size_t q = b; q < e; ++q) {
            if ((tags[q].code == 5 || tags[q].code == 105) && h == 0) {
                uint64_t v = 0;
                std::string s = trimmed(q);
                if (s.empty() || s.size() > 16 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                    fail(L"Invalid handle \"" + text(q) + L"\"", q);
                v = std::stoull(s, nullptr, 16);
                h = v;
            }
            if (tags[q].code == 1001 && xstart == e) xstart = q;
        }
        AcRxClass* c = forced ? forced : classFor(type);
        if (!forced && type == L"POLYLINE") {
            // the flags tell 2D from 3D polylines; meshes are kept as read
            long fl = 0;
            for (size_t q = b; q < e; ++q)
                if (tags[q].code == 70) { fl = std::strtol(trimmed(q).c_str(), nullptr, 10); break; }
            c = (fl & (16 | 64)) ? nullptr : (fl & 8) ? AcDb3dPolyline::desc() : AcDb2dPolyline::desc();
        }
        if (!forced && type == L"DIMENSION") {
            // the dimension type picks the class; ordinate ones (6) are kept as read
            long dt = 0;
            for (size_t q = b; q < e; ++q)
                if (tags[q].code == 70) { dt = std::strtol(trimmed(q).c_str(), nullptr, 10); break; }
            AcRxClass* const kinds[] = {AcDbRotatedDimension::desc(), AcDbAlignedDimension::desc(),
                AcDb2LineAngularDimension::desc(), AcDbDiametricDimension::desc(), AcDbRadialDimension::desc(),
                AcDb3PointAngularDimension::desc()};
            c = (dt & 7) < 6 ? kinds[dt & 7] : nullptr;
        }
        AcDbObject* o = nullptr;
        if (c) o = AcDbObject::cast(c->create());
        if (c && entity && o && !AcDbEntity::cast(o)) { delete o; o = nullptr; c = nullptr; }
        bool isRaw = false;
        if (!o) {
            isRaw = true;
            if (entity) { auto* r = new AcDbZkRawEntity; r->dxfType = type; o = r; }
            else { auto* r = new AcDbZkRawObject; r->dxfType = type; o = r; }
        }
        if (h) {
            auto it = im->byHandle.find(h);
            if (it != im->byHandle.end() && it->second->obj) { delete o; fail(L"Duplicate handle " + AcDbHandle(h).toString(), k); }
        }
        im->newStub(o, h);
        ZkDxfTagReader rd(db, d, tags, b, xstart, coding);
        Acad::ErrorStatus es;
        if (isRaw) {
            es = entity ? static_cast<AcDbEntity*>(o)->AcDbEntity::dxfInFields(&rd) : o->AcDbObject::dxfInFields(&rd);
            std::vector<ZkRawTag>& keep = entity ? static_cast<AcDbZkRawEntity*>(o)->tags : static_cast<AcDbZkRawObject*>(o)->tags;
            for (size_t q = rd.pos(); q < xstart; ++q) keep.push_back({tags[q].code, raw(q)});
            if (notes.size() < 100) notes.push_back(L"kept unknown " + type);
        } else {
            es = o->dxfInFields(&rd);
        }
        if (es == Acad::eOk) es = rd.filerStatus();
        if (es != Acad::eOk) {
            std::wstring m = rd.errorMessage();
            fail(L"Cannot read " + type + L" " + AcDbHandle(h).toString() + L": " + (m.empty() ? acadErrorStatusText(es) : m), k);
        }
        // Classes not ours replay their DWG stream.
        if (!isRaw && !zkIsBuiltinClass(o->isA())) {
            std::vector<unsigned char> bytes;
            bool inStream = false;
            for (size_t q = rd.pos(); q < xstart; ++q) {
                if (tags[q].code == 100) inStream = trimmed(q) == "ZkDwgStream";
                else if (inStream && tags[q].code == 310) {
                    std::string s = trimmed(q);
                    if (s.size() % 2) fail(L"Invalid binary data", q);
                    for (size_t j = 0; j < s.size(); j += 2) {
                        int v = 0;
                        for (int t = 0; t < 2; ++t) {
                            char ch = s[j + t];
                            int dgt = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
                            if (dgt < 0) fail(L"Invalid binary data", q);
                            v = v * 16 + dgt;
                        }
                        bytes.push_back((unsigned char)v);
                    }
                }
            }
            if (!bytes.empty()) {
                AcDbDwgMemoryFiler f(AcDb::kFileFiler, db);
                f.setBytes(std::move(bytes));
                AcDbObjectId owner = o->ownerId();
                Acad::ErrorStatus ds = o->dwgInFields(&f);
                if (ds != Acad::eOk) fail(L"Cannot read the stored data of " + type + L" (" + acadErrorStatusText(ds) + L")", k);
                if (!owner.isNull()) o->setOwnerIdRaw(owner);
            }
        }
        if (xstart < e) xdata(o, xstart, e);
        return o;
    }
    void xdata(AcDbObject* o, size_t b, size_t e) {
        ZkDxfTagReader rd(db, d, tags, b, e, coding);
        std::unique_ptr<AcDbObject::XData> x(new AcDbObject::XData);
        resbuf rb;
        while (rd.pos() < e) {
            if (rd.readItem(&rb) != Acad::eOk) fail(L"Invalid extended data", rd.pos());
            if (rb.restype == 1001) {
                x->apps.push_back({rb.resval.rstring ? rb.resval.rstring : L"", {}});
                continue;
            }
            if (x->apps.empty()) continue;
            resbuf copy = rb;
            copy.rbnext = nullptr;
            rbItemsFromChain(&copy, x->apps.back().items);
        }
        if (!x->apps.empty()) o->setXdataStore(std::move(x));
    }

    void tables(size_t end) {
        size_t k = pos;
        while (k < end) {
            if (!is(k, 0, "TABLE")) { ++k; continue; }
            if (k + 1 >= end || tags[k + 1].code != 2) fail(L"TABLE without a name", k);
            std::string name = trimmed(k + 1);
            AcRxClass* tc = nullptr;
            AcDbObjectId* slot = nullptr;
            if (name == "BLOCK_RECORD") { tc = AcDbBlockTable::desc(); slot = &im->blockTable; }
            else if (name == "LAYER") { tc = AcDbLayerTable::desc(); slot = &im->layerTable; }
            else if (name == "STYLE") { tc = AcDbTextStyleTable::desc(); slot = &im->textStyleTable; }
            else if (name == "LTYPE") { tc = AcDbLinetypeTable::desc(); slot = &im->linetypeTable; }
            else if (name == "DIMSTYLE") { tc = AcDbDimStyleTable::desc(); slot = &im->dimStyleTable; }
            else if (name == "APPID") { tc = AcDbRegAppTable::desc(); slot = &im->regAppTable; }
            else if (name == "VIEW") { tc = AcDbViewTable::desc(); slot = &im->viewTable; }
            size_t next;
            AcDbSymbolTable* table = nullptr;
            if (tc) {
                // The table's own groups follow its name.
                table = static_cast<AcDbSymbolTable*>(readObject(k, next, false, tc));
                *slot = table->objectId();
            } else {
                next = nextZero(k + 1);
                if (notes.size() < 100) notes.push_back(L"skipped table " + zkFromUtf8(name.data(), name.size()));
            }
            k = next;
            while (k < end && !is(k, 0, "ENDTAB")) {
                if (tags[k].code != 0) { ++k; continue; }
                if (!table) { k = nextZero(k + 1); continue; }
                AcDbObject* o = readObject(k, next, false, table->recordClass());
                AcDbSymbolTableRecord* r = AcDbSymbolTableRecord::cast(o);
                if (!r) fail(L"Unexpected object in table " + zkFromUtf8(name.data(), name.size()), k);
                r->setOwnerIdRaw(table->objectId());
                AcDbObjectId dup;
                if (table->getAt(r->name(), dup) == Acad::eOk) {
                    if (notes.size() < 100) notes.push_back(L"duplicate record " + std::wstring(r->name()));
                } else {
                    table->addRaw(r->objectId(), r->name());
                }
                k = next;
            }
            if (k >= end) fail(L"TABLE " + zkFromUtf8(name.data(), name.size()) + L" has no ENDTAB", k);
            ++k;
        }
    }

    AcDbBlockTableRecord* blockRecord(AcDbObjectId id) {
        if (!id.isValid()) return nullptr;
        return AcDbBlockTableRecord::cast(id.stub()->obj);
    }
    void placeEntity(AcDbObject* o, AcDbBlockTableRecord* inBlock, bool paper) {
        AcDbBlockTableRecord* owner = blockRecord(o->ownerId());
        if (!owner) owner = inBlock;
        if (!owner) owner = blockRecord(paper ? im->paperSpace : im->modelSpace);
        if (!owner) fail(L"No block for an entity", pos);
        o->setOwnerIdRaw(owner->objectId());
        owner->appendRaw(o->objectId());
    }
    bool paperFlag(size_t b, size_t e) {
        for (size_t q = b; q < e; ++q)
            if (tags[q].code == 67) return trimmed(q) == "1";
        return false;
    }
    void blocks(size_t end) {
        size_t k = pos;
        while (k < end) {
            if (!is(k, 0, "BLOCK")) { ++k; continue; }
            size_t e = nextZero(k + 1);
            std::wstring name;
            AcGePoint3d origin;
            std::wstring comments;
            AcDbObjectId ownerRec;
            for (size_t q = k + 1; q < e;) {
                int c = tags[q].code;
                if (c == 2) name = text(q);
                else if (c == 4) comments = text(q);
                else if (c == 330) {
                    AcDbHandle h(trimmed(q).c_str());
                    AcDbStub* s = im->stubForHandle(h.value(), false);
                    if (s) ownerRec = AcDbObjectId(s);
                } else if (c == 10) { origin = point(q); continue; }
                ++q;
            }
            AcDbBlockTableRecord* rec = blockRecord(ownerRec);
            if (!rec && !name.empty()) rec = blockRecord(recordByName(im->blockTable, name));
            if (!rec) {
                // A block without a record (older writers): make the record.
                if (!im->blockTable.isValid() || name.empty()) fail(L"BLOCK without a block record", k);
                auto* r = new AcDbBlockTableRecord;
                r->setNameRaw(name);
                AcDbObjectId id;
                im->add(r, im->blockTable, id);
                static_cast<AcDbSymbolTable*>(im->blockTable.stub()->obj)->addRaw(id, name);
                rec = r;
            }
            rec->setOrigin(origin);
            if (!comments.empty()) rec->setComments(comments.c_str());
            k = e;
            while (k < end && !is(k, 0, "ENDBLK")) {
                size_t next;
                AcDbObject* o = readObject(k, next, true);
                o->setOwnerIdRaw(rec->objectId());
                rec->appendRaw(o->objectId());
                k = next;
                subEntities(o, k, end);
            }
            if (k >= end) fail(L"BLOCK " + name + L" has no ENDBLK", k);
            k = nextZero(k + 1);
        }
    }
    // The attributes after a block reference, up to its SEQEND; they belong to the reference.
    void subEntities(AcDbObject* o, size_t& k, size_t end) {
        if (AcDbZkVertexOwner* vo = AcDbZkVertexOwner::cast(o)) {
            AcRxClass* vc = AcDb3dPolyline::cast(o) ? AcDb3dPolylineVertex::desc() : AcDb2dVertex::desc();
            while (k < end && is(k, 0, "VERTEX")) {
                size_t next;
                AcDbObject* v = readObject(k, next, true, vc);
                v->setOwnerIdRaw(o->objectId());
                vo->appendVertexRaw(v->objectId());
                k = next;
            }
            if (k < end && is(k, 0, "SEQEND")) k = nextZero(k + 1);
            return;
        }
        AcDbBlockReference* br = AcDbBlockReference::cast(o);
        if (!br) return;
        while (k < end && is(k, 0, "ATTRIB")) {
            size_t next;
            AcDbObject* a = readObject(k, next, true);
            a->setOwnerIdRaw(o->objectId());
            br->appendAttributeRaw(a->objectId());
            k = next;
        }
        if (k < end && is(k, 0, "SEQEND")) k = nextZero(k + 1);
    }
    void entities(size_t end) {
        size_t k = pos;
        while (k < end) {
            if (tags[k].code != 0) { ++k; continue; }
            size_t next;
            bool paper = paperFlag(k + 1, nextZero(k + 1));
            AcDbObject* o = readObject(k, next, true);
            placeEntity(o, nullptr, paper);
            k = next;
            subEntities(o, k, end);
        }
    }
    void objects(size_t end) {
        size_t k = pos;
        bool first = true;
        while (k < end) {
            if (tags[k].code != 0) { ++k; continue; }
            size_t next;
            AcDbObject* o = readObject(k, next, false);
            if (first && AcDbDictionary::cast(o)) im->nod = o->objectId();
            first = false;
            k = next;
        }
    }

    void run() {
        prescan();
        size_t n = tags.size();
        bool sawEof = false;
        while (pos < n) {
            if (is(pos, 0, "EOF")) { sawEof = true; break; }
            if (tags[pos].code == 999) { ++pos; continue; }
            if (!is(pos, 0, "SECTION")) fail(L"Expected SECTION", pos);
            if (pos + 1 >= n || tags[pos + 1].code != 2) fail(L"SECTION without a name", pos);
            std::string name = trimmed(pos + 1);
            size_t b = pos + 2, e = b;
            while (e < n && !is(e, 0, "ENDSEC")) {
                if (is(e, 0, "SECTION") || is(e, 0, "EOF")) fail(L"SECTION " + zkFromUtf8(name.data(), name.size()) + L" has no ENDSEC", e);
                ++e;
            }
            if (e >= n) fail(L"SECTION " + zkFromUtf8(name.data(), name.size()) + L" has no ENDSEC", e);
            pos = b;
            if (name == "HEADER") header(e);
            else if (name == "CLASSES") classes(e);
            else if (name == "TABLES") tables(e);
            else if (name == "BLOCKS") { ensureCore(); blocks(e); }
            else if (name == "ENTITIES") { ensureCore(); entities(e); }
            else if (name == "OBJECTS") objects(e);
            pos = e + 1;
        }
        if (!sawEof) fail(L"The file ends without EOF (truncated)", n);
        finish();
        for (auto& note : notes) im->notes += note + L"\n";
    }
    // Files from other programs may lack tables we need: make them.
    void ensureCore() {
        auto need = [&](AcDbObjectId& slot, AcDbSymbolTable* t) {
            if (slot.isValid()) { delete t; return; }
            im->add(t, AcDbObjectId(), slot);
        };
        need(im->blockTable, new AcDbBlockTable);
        need(im->layerTable, new AcDbLayerTable);
        need(im->textStyleTable, new AcDbTextStyleTable);
        need(im->linetypeTable, new AcDbLinetypeTable);
        need(im->dimStyleTable, new AcDbDimStyleTable);
        need(im->regAppTable, new AcDbRegAppTable);
        need(im->viewTable, new AcDbViewTable);
        auto rec = [&](AcDbObjectId table, AcDbSymbolTableRecord* r, const wchar_t* name) {
            AcDbObjectId id;
            if (static_cast<AcDbSymbolTable*>(table.stub()->obj)->getAt(name, id) == Acad::eOk) { delete r; return id; }
            r->setNameRaw(name);
            im->add(r, table, id);
            static_cast<AcDbSymbolTable*>(table.stub()->obj)->addRaw(id, name);
            return id;
        };
        rec(im->linetypeTable, new AcDbLinetypeTableRecord, L"ByBlock");
        rec(im->linetypeTable, new AcDbLinetypeTableRecord, L"ByLayer");
        AcDbObjectId cont = rec(im->linetypeTable, new AcDbLinetypeTableRecord, L"Continuous");
        auto* l0 = new AcDbLayerTableRecord;
        l0->setLinetypeObjectId(cont);
        rec(im->layerTable, l0, L"0");
        auto* st = new AcDbTextStyleTableRecord;
        st->setFileName(L"txt");
        rec(im->textStyleTable, st, L"Standard");
        rec(im->dimStyleTable, new AcDbDimStyleTableRecord, L"Standard");
        rec(im->regAppTable, new AcDbRegAppTableRecord, L"ACAD");
        rec(im->blockTable, new AcDbBlockTableRecord, ACDB_MODEL_SPACE);
        rec(im->blockTable, new AcDbBlockTableRecord, ACDB_PAPER_SPACE);
        im->resolveStandardIds();
    }
    void finish() {
        ensureCore();
        if (!im->nod.isValid()) {
            auto* root = new AcDbDictionary;
            root->setTreatElementsAsHard(true);
            im->add(root, AcDbObjectId(), im->nod);
        }
        AcDbDictionary* root = static_cast<AcDbDictionary*>(im->nod.stub()->obj);
        auto sub = [&](const wchar_t* key) {
            AcDbObjectId id;
            if (root->getAt(key, id) == Acad::eOk) return id;
            auto* dct = new AcDbDictionary;
            im->add(dct, im->nod, id);
            root->setRaw(key, id);
            return id;
        };
        sub(L"ACAD_GROUP");
        AcDbObjectId layouts = sub(L"ACAD_LAYOUT");
        AcDbDictionary* ld = static_cast<AcDbDictionary*>(layouts.stub()->obj);
        auto layout = [&](const wchar_t* name, AcDbObjectId rec, int tab) {
            AcDbBlockTableRecord* r = blockRecord(rec);
            if (!r) return;
            if (r->getLayoutId().isValid() && AcDbZkLayout::cast(r->getLayoutId().stub()->obj)) return;
            for (auto& e : ld->entries())
                if (e.id.isValid())
                    if (auto* l = AcDbZkLayout::cast(e.id.stub()->obj))
                        if (l->blockRecord == rec) { r->setLayoutId(e.id); return; }
            auto* l = new AcDbZkLayout;
            l->name = name;
            l->tabOrder = tab;
            l->blockRecord = rec;
            AcDbObjectId id;
            im->add(l, layouts, id);
            ld->setRaw(name, id);
            r->setLayoutId(id);
        };
        layout(L"Model", im->modelSpace, 0);
        layout(L"Layout1", im->paperSpace, 1);
        im->resolveStandardIds();
        AcDbObjectId* slots[4] = {&im->clayer, &im->celtype, &im->textstyle, &im->dimstyle};
        AcDbObjectId tables[4] = {im->layerTable, im->linetypeTable, im->textStyleTable, im->dimStyleTable};
        for (int i = 0; i < 4; ++i)
            if (!pendingNames[i].empty()) {
                AcDbObjectId id = recordByName(tables[i], pendingNames[i]);
                if (!id.isNull()) *slots[i] = id;
            }
        // Ids met only as references stay unresolved (dead).
        im->rebuildIndexes();
    }
};
}  // namespace

Acad::ErrorStatus zkReadDxf(AcDbDatabase* db, const char* data, size_t n, std::wstring& err) {
    Reader r;
    r.db = db;
    r.im = db->impl();
    r.d = data;
    r.im->reading = true;
    if (n > 0xFFFFFFF0u) { err = L"The file is too large"; return Acad::eDxfReadAborted; }
    if (!tokenize(data, n, r.tags, err)) { r.im->reading = false; return Acad::eDxfReadAborted; }
    try {
        r.run();
    } catch (const ReadError& e) {
        err = e.text;
        r.im->reading = false;
        return Acad::eDxfReadAborted;
    } catch (const std::exception& e) {
        err = L"Cannot read the drawing";
        r.im->reading = false;
        return Acad::eDxfReadAborted;
    }
    r.im->reading = false;
    return Acad::eOk;
}
