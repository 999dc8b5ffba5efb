// Result buffers, entity names, definition lists and the command-line print.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>
#include "dbimpl.h"
#include "dxffiler.h"

// Sorts a group code or result type into the kind of value it carries; the chain and item
// functions below switch on that answer to choose the resval member to use. A resbuf chain owns
// its strings and binary buffers, so building, copying and releasing must agree on the kind, while
// RbItem keeps the same values in C++ objects for filing. Entity names pair a stub address with a
// database serial and are checked before the stub is read. acdbEntGetX turns an object into a
// chain and acdbEntMod feeds one back, restoring a snapshot when the object refuses it. Printing
// goes through one replaceable sink.
AcDbGroupKind acdbGroupKind(int t) {
    switch (t) {
    case RTREAL: case RTANG: return kAcDbGroupReal;
    case RTPOINT: case RT3DPOINT: return kAcDbGroupPoint;
    case RTSHORT: return kAcDbGroupShort;
    case RTSTR: case RTDXF0: return kAcDbGroupString;
    case RTENAME: case RTPICKS: return kAcDbGroupName;
    case RTLONG: return kAcDbGroupLong;
    case RTINT64: return kAcDbGroupInt64;
    default: break;
    }
    // The switch has to come first: this line gives every code from 5000 up that it did not name,
    // such as a list marker, no value at all.
    if (t >= 5000) return kAcDbGroupNone;
    if (t == -1 || t == -2) return kAcDbGroupName;
    if (t == -4) return kAcDbGroupString;
    // Must precede the string ranges below, which would otherwise claim 5 and 1005. Handles are
    // held in rstring like strings and are freed the same way.
    if (t == 5 || t == 105 || t == 1005) return kAcDbGroupHandle;
    // 1004 is left out of the 1000 to 1009 range because its value is binary, picked up further
    // down.
    if ((t >= 0 && t <= 9) || t == 100 || t == 102 || (t >= 300 && t <= 309) || (t >= 410 && t <= 419) ||
        (t >= 430 && t <= 439) || (t >= 470 && t <= 481) || t == 999 || (t >= 1000 && t <= 1009 && t != 1004))
        return kAcDbGroupString;
    if ((t >= 10 && t <= 18) || (t >= 110 && t <= 112) || (t >= 210 && t <= 219) || (t >= 1010 && t <= 1019)) return kAcDbGroupPoint;
    if ((t >= 19 && t <= 59) || (t >= 113 && t <= 149) || (t >= 220 && t <= 239) || (t >= 460 && t <= 469) || (t >= 1020 && t <= 1059))
        return kAcDbGroupReal;
    if ((t >= 60 && t <= 79) || (t >= 170 && t <= 179) || (t >= 270 && t <= 289) || (t >= 370 && t <= 389) ||
        (t >= 400 && t <= 409) || (t >= 1060 && t <= 1070))
        return kAcDbGroupShort;
    if (t >= 290 && t <= 299) return kAcDbGroupBool;
    if ((t >= 90 && t <= 99) || (t >= 420 && t <= 429) || (t >= 440 && t <= 449) || t == 1071) return kAcDbGroupLong;
    if ((t >= 160 && t <= 169) || (t >= 450 && t <= 459)) return kAcDbGroupInt64;
    if ((t >= 310 && t <= 319) || t == 1004) return kAcDbGroupBinary;
    if ((t >= 320 && t <= 369) || (t >= 390 && t <= 399)) return kAcDbGroupName;
    return kAcDbGroupNone;
}

// A zero-byte request becomes one byte, since malloc(0) may return null. An empty binary chunk
// therefore asks for real storage.
void* acad_malloc(size_t n) { return std::malloc(n ? n : 1); }
void acad_free(void* p) { std::free(p); }

// A null src yields an empty string, not a null pointer. The previous value of dst is overwritten
// without being freed, so the caller must not pass a pointer that still owns memory.
int acutNewString(const ACHAR* src, ACHAR*& dst) {
    size_t n = src ? wcslen(src) : 0;
    dst = (ACHAR*)acad_malloc((n + 1) * sizeof(ACHAR));
    if (n) wmemcpy(dst, src, n);
    dst[n] = 0;
    return RTNORM;
}

// Clearing the caller's pointer makes a second call a free of null, which does nothing.
void acutDelString(ACHAR*& s) {
    acad_free(s);
    s = nullptr;
}

// calloc zeroes the link and the whole value, so a new node ends its chain, and releasing a string
// node that was never filled frees a null pointer.
resbuf* acutNewRb(int type) {
    resbuf* rb = (resbuf*)std::calloc(1, sizeof(resbuf));
    rb->restype = (short)type;
    return rb;
}
// Frees the whole chain, not just the first node. Whether a node owns memory is decided from
// restype alone, so changing restype after the value is set would leak the buffer or free
// something that is not a pointer.
int acutRelRb(resbuf* rb) {
    while (rb) {
        // The link has to be read before the node holding it is freed.
        resbuf* n = rb->rbnext;
        AcDbGroupKind k = acdbGroupKind(rb->restype);
        if (k == kAcDbGroupString || k == kAcDbGroupHandle) acad_free(rb->resval.rstring);
        else if (k == kAcDbGroupBinary) acad_free(rb->resval.rbinary.buf);
        std::free(rb);
        rb = n;
    }
    return RTNORM;
}
// Deep copy of the chain from rb onward; the two chains share no buffers and are released
// separately. A null string in the source becomes an empty one in the copy.
resbuf* acutCopyRb(const resbuf* rb) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (; rb; rb = rb->rbnext) {
        resbuf* n = acutNewRb(rb->restype);
        // Copying the union settles points, numbers and names in one step. Strings and binary data
        // then need buffers of their own below, or releasing both chains would free the same
        // memory twice.
        n->resval = rb->resval;
        AcDbGroupKind k = acdbGroupKind(rb->restype);
        if (k == kAcDbGroupString || k == kAcDbGroupHandle) {
            n->resval.rstring = nullptr;
            acutNewString(rb->resval.rstring, n->resval.rstring);
        } else if (k == kAcDbGroupBinary) {
            short len = rb->resval.rbinary.clen > 0 ? rb->resval.rbinary.clen : 0;
            n->resval.rbinary.clen = len;
            n->resval.rbinary.buf = (char*)acad_malloc(len);
            if (len) memcpy(n->resval.rbinary.buf, rb->resval.rbinary.buf, len);
        }
        if (!head) head = n; else tail->rbnext = n;
        tail = n;
    }
    return head;
}

// Takes code and value pairs closed by a code of 0. As 0 ends the list, an entity type is passed
// as RTDXF0 and stored as 0: RTDXF0, L"LINE", 8, L"0", 0 gives two nodes, with restype 0 and 8.
// Points, names and binary data are passed by pointer and copied, and the caller releases the
// result with acutRelRb.
resbuf* acutBuildList(int type, ...) {
    va_list ap;
    va_start(ap, type);
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    int t = type;
    int guard = 0;
    // The counter caps a list at 100000 nodes.
    while (t != 0 && guard++ < 100000) {
        int stored = t == RTDXF0 ? 0 : t;
        resbuf* rb = acutNewRb(stored);
        switch (acdbGroupKind(t)) {
        case kAcDbGroupString:
        case kAcDbGroupHandle: acutNewString(va_arg(ap, const ACHAR*), rb->resval.rstring); break;
        case kAcDbGroupPoint: {
            const double* p = va_arg(ap, const double*);
            // A null point pointer leaves the zeros from acutNewRb, giving the origin; a null name
            // below likewise stays zero.
            if (p) { rb->resval.rpoint[0] = p[0]; rb->resval.rpoint[1] = p[1]; rb->resval.rpoint[2] = p[2]; }
            break;
        }
        // Variadic arguments are not converted to the type read here, so a real needs 1.0 rather
        // than 1, and a 64-bit group needs an argument that is really 64 bits wide.
        case kAcDbGroupReal: rb->resval.rreal = va_arg(ap, double); break;
        case kAcDbGroupShort:
        // A short is promoted to int when passed through the ellipsis, so it must be fetched as
        // int and then narrowed.
        case kAcDbGroupBool: rb->resval.rint = (short)va_arg(ap, int); break;
        case kAcDbGroupLong: rb->resval.rlong = (int32_t)va_arg(ap, int); break;
        case kAcDbGroupInt64: rb->resval.mnInt64 = va_arg(ap, int64_t); break;
        case kAcDbGroupName: {
            const intptr_t* n = va_arg(ap, const intptr_t*);
            if (n) { rb->resval.rlname[0] = n[0]; rb->resval.rlname[1] = n[1]; }
            break;
        }
        case kAcDbGroupBinary: {
            const ads_binary* b = va_arg(ap, const ads_binary*);
            short len = b && b->clen > 0 ? b->clen : 0;
            rb->resval.rbinary.clen = len;
            rb->resval.rbinary.buf = (char*)acad_malloc(len);
            if (len) memcpy(rb->resval.rbinary.buf, b->buf, len);
            break;
        }
        default: break;   // list markers carry no value
        }
        if (!head) head = rb; else tail->rbnext = rb;
        tail = rb;
        t = va_arg(ap, int);
    }
    va_end(ap);
    return head;
}

// ---- entity names: [0] the id, [1] its database's serial. A serial names
// one database for the life of the process, so a name outliving its drawing
// is refused without reading anything of it.
Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id) {
    // The failure name is all zeros, which stubOfName refuses on its first test.
    if (id.isNull() || !id.database()) { name[0] = name[1] = 0; return Acad::eNullObjectId; }
    name[0] = (intptr_t)id.stub();
    name[1] = (intptr_t)id.database()->impl()->serial;
    return Acad::eOk;
}
// Turns a name back into a stub, or null if any check fails. The name is just two numbers from the
// caller, so the order matters: the serial finds the database, and the address is not followed
// until that database confirms it holds such a stub.
static AcDbStub* stubOfName(const intptr_t* name) {
    if (!name || !name[0]) return nullptr;
    AcDbDatabase* db = zkDatabaseOfSerial((uint64_t)name[1]);
    if (!db) return nullptr;
    AcDbStub* s = (AcDbStub*)name[0];
    // holds() looks at the address only; s->db may be read once it has succeeded.
    if (!db->impl()->stubs.holds(s) || s->db != db) return nullptr;
    // The stub must also still be the one its handle leads to, so a stub the handle index no
    // longer returns is refused.
    return db->impl()->byHandle.find(s->handle) == s ? s : nullptr;
}
// id is overwritten even on failure, then built from a null stub, so an earlier value does not
// survive.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
    AcDbStub* s = stubOfName(name);
    id = AcDbObjectId(s);
    return s ? Acad::eOk : Acad::eInvalidAdsName;
}

// ---- RbItems
void rbItemsFromChain(const resbuf* rb, RbItems& out) {
    // Items are appended to whatever out already holds, and values are copied, so the chain still
    // belongs to the caller.
    for (; rb; rb = rb->rbnext) {
        RbItem it;
        it.type = rb->restype;
        switch (acdbGroupKind(rb->restype)) {
        case kAcDbGroupString:
        // A std::wstring cannot be built from a null pointer, hence the empty literal.
        case kAcDbGroupHandle: it.s = rb->resval.rstring ? rb->resval.rstring : L""; break;
        case kAcDbGroupPoint: for (int i = 0; i < 3; ++i) it.d[i] = rb->resval.rpoint[i]; break;
        case kAcDbGroupReal: it.d[0] = rb->resval.rreal; break;
        case kAcDbGroupShort:
        case kAcDbGroupBool: it.i = rb->resval.rint; break;
        case kAcDbGroupLong: it.i = rb->resval.rlong; break;
        case kAcDbGroupInt64: it.i = rb->resval.mnInt64; break;
        // A name that fails the checks does not stop the conversion; its item gets an id made from
        // a null stub.
        case kAcDbGroupName: it.id = AcDbObjectId(stubOfName(rb->resval.rlname)); break;
        case kAcDbGroupBinary:
            if (rb->resval.rbinary.clen > 0 && rb->resval.rbinary.buf)
                it.bin.assign(rb->resval.rbinary.buf, rb->resval.rbinary.buf + rb->resval.rbinary.clen);
            break;
        default: break;
        }
        out.push_back(std::move(it));
    }
}
// Converts the half-open range from..to, with to clipped to the number of items: with 5 items, 2
// and 10 give items 2, 3 and 4. An empty range returns null. The caller owns the new chain.
resbuf* rbItemsToChain(const RbItems& items, size_t from, size_t to) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (size_t k = from; k < items.size() && k < to; ++k) {
        const RbItem& it = items[k];
        resbuf* rb = acutNewRb(it.type);
        switch (acdbGroupKind(it.type)) {
        case kAcDbGroupString:
        case kAcDbGroupHandle: acutNewString(it.s.c_str(), rb->resval.rstring); break;
        case kAcDbGroupPoint: for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = it.d[i]; break;
        case kAcDbGroupReal: rb->resval.rreal = it.d[0]; break;
        case kAcDbGroupShort:
        case kAcDbGroupBool: rb->resval.rint = (short)it.i; break;
        case kAcDbGroupLong: rb->resval.rlong = (int32_t)it.i; break;
        case kAcDbGroupInt64: rb->resval.mnInt64 = it.i; break;
        case kAcDbGroupName: acdbGetAdsName(rb->resval.rlname, it.id); break;
        case kAcDbGroupBinary:
            rb->resval.rbinary.clen = (short)it.bin.size();
            rb->resval.rbinary.buf = (char*)acad_malloc(it.bin.size());
            if (!it.bin.empty()) memcpy(rb->resval.rbinary.buf, it.bin.data(), it.bin.size());
            break;
        default: break;
        }
        if (!head) head = rb; else tail->rbnext = rb;
        tail = rb;
    }
    return head;
}
// Stream layout: a 32-bit count, then for each item a 16-bit code and its value. No kind is
// stored, so rbItemsRead derives it from the code again; a change to acdbGroupKind changes how
// existing data is read.
void rbItemsWrite(AcDbDwgFiler* f, const RbItems& items) {
    f->writeInt32((Adesk::Int32)items.size());
    for (const RbItem& it : items) {
        f->writeInt16(it.type);
        switch (acdbGroupKind(it.type)) {
        case kAcDbGroupString:
        case kAcDbGroupHandle: f->writeString(it.s.c_str()); break;
        case kAcDbGroupPoint: f->writePoint3d(AcGePoint3d(it.d[0], it.d[1], it.d[2])); break;
        case kAcDbGroupReal: f->writeDouble(it.d[0]); break;
        // All integer kinds are written as 64 bits, so the reader needs one case for the four of
        // them.
        case kAcDbGroupShort: case kAcDbGroupBool: case kAcDbGroupLong: case kAcDbGroupInt64: f->writeInt64(it.i); break;
        case kAcDbGroupName: f->writeSoftPointerId(it.id); break;
        case kAcDbGroupBinary: {
            ads_binary b;
            b.clen = (short)it.bin.size();
            b.buf = const_cast<char*>(it.bin.data());
            f->writeBChunk(b);
            break;
        }
        // An item without a value is just its code in the stream, and the reader consumes nothing
        // more for it.
        default: break;
        }
    }
}
// Mirror of rbItemsWrite; each case must consume exactly what its counterpart wrote, or every
// later item is read from the wrong place. After a failure items may hold a partial list, so
// callers must check the status.
Acad::ErrorStatus rbItemsRead(AcDbDwgFiler* f, RbItems& items) {
    items.clear();
    Adesk::Int32 n = 0;
    f->readInt32(&n);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    // The count is checked before the loop trusts it. Setting the filer's status as well lets
    // whoever goes on using this filer see the failure.
    if (n < 0 || n > 10000000) { f->setFilerStatus(Acad::eInvalidInput); return Acad::eInvalidInput; }
    for (int k = 0; k < n && f->filerStatus() == Acad::eOk; ++k) {
        RbItem it;
        f->readInt16(&it.type);
        switch (acdbGroupKind(it.type)) {
        case kAcDbGroupString:
        case kAcDbGroupHandle: f->readString(it.s); break;
        case kAcDbGroupPoint: {
            AcGePoint3d p;
            f->readPoint3d(&p);
            it.d[0] = p.x; it.d[1] = p.y; it.d[2] = p.z;
            break;
        }
        case kAcDbGroupReal: f->readDouble(&it.d[0]); break;
        case kAcDbGroupShort: case kAcDbGroupBool: case kAcDbGroupLong: case kAcDbGroupInt64: f->readInt64(&it.i); break;
        case kAcDbGroupName: f->readSoftPointerId(&it.id); break;
        case kAcDbGroupBinary: {
            ads_binary b{0, nullptr};
            f->readBChunk(&b);
            // The chunk's buffer belongs to this function once read, so it is copied into the item
            // and then freed.
            if (b.buf) { it.bin.assign(b.buf, b.buf + (b.clen > 0 ? b.clen : 0)); acad_free(b.buf); }
            break;
        }
        default: break;
        }
        items.push_back(std::move(it));
    }
    return f->filerStatus();
}

// ---- printing
static void defaultSink(const ACHAR* s) { fputs(zkToUtf8(s).c_str(), stdout); }
// Never null, because acutSetPrintSink replaces null with the default; acutPrintf calls it without
// a test.
static AcutPrintSink g_sink = defaultSink;
// Returns the previous sink so a caller can put it back afterwards. Passing null restores output
// to stdout.
AcutPrintSink acutSetPrintSink(AcutPrintSink s) {
    AcutPrintSink old = g_sink;
    g_sink = s ? s : defaultSink;
    return old;
}
std::wstring zkEdWideFormat(const wchar_t* f);   // MFC's %s rules (ed_print.cpp)
int acutPrintf(const ACHAR* format, ...) {
    if (!format) return RTERROR;
    std::wstring fmt = zkEdWideFormat(format);
    std::vector<wchar_t> buf(1024);
    // vswprintf reports a short buffer with a negative result and not the size it needs, so the
    // buffer grows fourfold from 1024 until the text fits. The last attempt uses 16777216
    // characters; if that fails too, an empty string is printed and the result is still RTNORM.
    for (;;) {
        va_list ap;
        // The argument list is used up by each attempt and has to be started afresh.
        va_start(ap, format);
        int n = vswprintf(buf.data(), buf.size(), fmt.c_str(), ap);
        va_end(ap);
        if (n >= 0) break;
        if (buf.size() > (1u << 22)) { buf[0] = 0; break; }
        buf.resize(buf.size() * 4);
    }
    g_sink(buf.data());
    return RTNORM;
}
// The angle is in radians in the XY plane and z is carried over: from (1,2,5), angle 0 and
// distance 3 give (4,2,5). pt and r may be the same array, since each coordinate is read before
// its slot is written.
void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point r) {
    r[0] = pt[0] + dist * std::cos(angle);
    r[1] = pt[1] + dist * std::sin(angle);
    r[2] = pt[2];
}
ads_real acutDistance(const ads_point a, const ads_point b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
// Ignores z, unlike acutDistance. atan2 gives negative angles below the X axis, and a full turn is
// added to those: from (0,0) to (0,-1), -pi/2 becomes 3*pi/2. Coincident points give 0.
ads_real acutAngle(const ads_point a, const ads_point b) {
    double v = std::atan2(b[1] - a[1], b[0] - a[0]);
    return v < 0 ? v + 2 * 3.14159265358979323846 : v;
}

// ---- definition lists
resbuf* acdbEntGet(const ads_name ent) { return acdbEntGetX(ent, nullptr); }
// Builds the list as the -1 name, the 0 type, the object's own groups and then xdata for the
// requested applications. Returns null when the name is refused or the object cannot be opened;
// otherwise the caller releases the chain.
resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps) {
    AcDbObjectId id;
    if (acdbGetObjectId(id, ent) != Acad::eOk) return nullptr;
    AcDbObject* o = nullptr;
    if (zkOpen(o, id, AcDb::kForRead, false) != Acad::eOk) return nullptr;
    ZkRbDxfFiler f(id.database());
    resbuf* head = acutNewRb(-1);
    acdbGetAdsName(head->resval.rlname, id);
    resbuf* type = acutNewRb(0);
    acutNewString(zkDxfName(o->isA()), type->resval.rstring);
    head->rbnext = type;
    // The filer appends behind this node, so the object's groups land directly in the list that
    // head starts.
    f.setTail(type);
    o->dxfOutFields(&f);
    for (const resbuf* a = apps; a; a = a->rbnext) {
        // Application names are accepted as RTSTR or 1001 nodes; other nodes in the request are
        // skipped.
        if (a->restype != RTSTR && a->restype != 1001) continue;
        resbuf* x = o->xData(a->resval.rstring);
        if (!x) continue;
        // Each application found gets its own -3 marker ahead of its data. One without xdata on
        // this object adds nothing, not even the marker.
        f.appendChain(acutNewRb(-3));
        f.appendChain(x);
    }
    o->close();
    return head;
}

namespace {
// The groups every entity reads in its own section, whatever the list's
// order: layer, linetype, colour, linetype scale, visibility, lineweight.
bool isCommonEntityGroup(int code) {
    return code == 8 || code == 6 || code == 62 || code == 48 || code == 60 || code == 370;
}
// Groups of the list itself, never checked as taken.
bool isListHeaderGroup(int code) { return code == -1 || code == 0 || code == 5 || code == 330 || code == 100; }

// A copy of body (groups up to the xdata) with the common groups moved to
// where an entity reads them: after the "AcDbEntity" marker, or after the
// leading object groups when the list has no markers. Xdata is kept.
resbuf* zkCommonGroupsInPlace(const resbuf* body, bool entity) {
    // Working on a copy lets the nodes be relinked while the caller's list stays intact. The
    // caller of this function releases the returned chain.
    resbuf* copy = acutCopyRb(body);
    if (!entity) return copy;
    // Stack nodes serve as dummy heads, so appending the first node needs no special case. Only
    // their rbnext is used, and they must never reach acutRelRb.
    resbuf commonHead{}, restHead{};
    resbuf* commonTail = &commonHead;
    resbuf* restTail = &restHead;
    resbuf* r = copy;
    // Splits the groups into two chains, each keeping its original order, and stops at the first
    // -3 so that xdata codes are not mistaken for entity groups.
    while (r && r->restype != -3) {
        resbuf* next = r->rbnext;
        r->rbnext = nullptr;
        if (isCommonEntityGroup(r->restype)) { commonTail->rbnext = r; commonTail = r; }
        else { restTail->rbnext = r; restTail = r; }
        r = next;
    }
    restTail->rbnext = r;  // the xdata, untouched
    if (!commonHead.rbnext) return restHead.rbnext;
    // Insertion point: after "100 AcDbEntity", else after the object groups.
    resbuf* after = nullptr;
    for (resbuf* q = restHead.rbnext; q && q->restype != -3; q = q->rbnext)
        if (q->restype == 100 && q->resval.rstring && std::wcscmp(q->resval.rstring, L"AcDbEntity") == 0) { after = q; break; }
    if (!after) {
        // Without a marker, the insertion point is the end of the unbroken run of object groups at
        // the front. Codes 5, 330, 10, 8, 40 become 5, 330, 8, 10, 40; if the first group is
        // already another code, the common groups go to the very front.
        for (resbuf* q = restHead.rbnext; q && q->restype != -3; q = q->rbnext) {
            const int c = q->restype;
            if (c != 5 && c != 105 && c != 102 && c != 330 && c != 360) break;
            after = q;
        }
    }
    resbuf** slot = after ? &after->rbnext : &restHead.rbnext;
    // The common chain must take over the old link before the slot is overwritten, or the rest of
    // the list would be lost.
    commonTail->rbnext = *slot;
    *slot = commonHead.rbnext;
    return restHead.rbnext;
}

void zkAddCodes(const resbuf* r, std::vector<int>& codes) {
    for (; r && r->restype != -3; r = r->rbnext) codes.push_back(r->restype);
}
// The group codes the object writes as it stands.
void zkAddWrittenCodes(AcDbObject* o, std::vector<int>& codes) {
    // A trial write: the object's groups go into a temporary chain, only their codes are kept, and
    // the chain is freed. The head is on the stack, so the release starts at the node after it.
    ZkRbDxfFiler out(o->database());
    resbuf head{};
    out.setTail(&head);
    o->dxfOutFields(&out);
    zkAddCodes(head.rbnext, codes);
    acutRelRb(head.rbnext);
}
bool zkHasCode(const std::vector<int>& codes, int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
}  // namespace

// Applies a list shaped like the one from acdbEntGetX, whose first node must be the -1 name. The
// list itself is only read. Once the object is open there is no early return: each failure is
// carried in es, so the release, the restore and the close are reached.
int acdbEntMod(const resbuf* list) {
    if (!list || list->restype != -1) return RTERROR;
    AcDbObjectId id;
    if (acdbGetObjectId(id, list->resval.rlname) != Acad::eOk) return RTERROR;
    AcDbObject* o = nullptr;
    if (zkOpen(o, id, AcDb::kForWrite, false) != Acad::eOk) return RTERROR;
    // Keep a copy: a list the object refuses leaves it as it was.
    AcDbDwgMemoryFiler keep(AcDb::kUndoFiler, id.database());
    o->dwgOutFields(&keep);
    const resbuf* body = list->rbnext;
    // The type entry is dropped without being compared with the object, so it cannot change the
    // object's type.
    if (body && body->restype == 0) body = body->rbnext;
    const bool entity = AcDbEntity::cast(o) != nullptr;
    // The groups the object writes before the change; a group of the list
    // that the object neither wrote before nor writes after was not taken.
    std::vector<int> known;
    // Has to run before dxfInFields, while the object still shows its old state; the second call
    // adds the codes it writes afterwards to the same list.
    zkAddWrittenCodes(o, known);
    resbuf* ordered = zkCommonGroupsInPlace(body, entity);
    ZkRbDxfFiler f(id.database(), ordered);
    Acad::ErrorStatus es = o->dxfInFields(&f);
    if (es == Acad::eOk) es = f.filerStatus();
    // Xdata is collected by the filer while the fields are read and set only once they have been
    // accepted.
    if (es == Acad::eOk && f.pendingXData()) es = o->setXData(f.pendingXData());
    if (es == Acad::eOk) {
        zkAddWrittenCodes(o, known);
        for (const resbuf* r = body; r && r->restype != -3; r = r->rbnext) {
            const int c = r->restype;
            // Header groups, and common groups on an entity, pass unchecked. Any other code must
            // be in known: if the list holds 41 and the object writes no 41 before or after, the
            // whole change is refused.
            if (isListHeaderGroup(c) || (entity && isCommonEntityGroup(c)) || zkHasCode(known, c)) continue;
            es = Acad::eInvalidInput;
            break;
        }
    }
    acutRelRb(ordered);
    if (es != Acad::eOk) {
        // The snapshot was just written, so the filer has to go back to its start before the old
        // fields can be read from it.
        keep.rewind();
        o->dwgInFields(&keep);
    }
    o->close();
    return es == Acad::eOk ? RTNORM : RTERROR;
}
// Works as a toggle: a live object is erased and an erased one is brought back, so calling it
// twice restores the first state.
int acdbEntDel(const ads_name ent) {
    AcDbObjectId id;
    if (acdbGetObjectId(id, ent) != Acad::eOk) return RTERROR;
    AcDbObject* o = nullptr;
    // Read before erase() changes it, since it decides the direction. The open below passes true,
    // unlike the other opens here, because the object may already be erased.
    bool erased = id.isErased();
    if (zkOpen(o, id, AcDb::kForWrite, true) != Acad::eOk) return RTERROR;
    Acad::ErrorStatus es = o->erase(!erased);
    o->close();
    return es == Acad::eOk ? RTNORM : RTERROR;
}
int acdbHandEnt(const ACHAR* handle, ads_name ent) {
    // Cleared first, so each error return leaves a name that the other functions refuse.
    ent[0] = ent[1] = 0;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !handle) return RTERROR;
    AcDbHandle h(handle);
    AcDbObjectId id;
    // An erased object is not found by handle, although acdbEntDel accepts its name; bringing it
    // back takes a name obtained earlier.
    if (h.isNull() || db->getAcDbObjectId(id, false, h) != Acad::eOk || !id.isValid() || id.isErased()) return RTERROR;
    acdbGetAdsName(ent, id);
    return RTNORM;
}
// Registers the name in the working database. A name already present counts as success, so
// repeated calls add no second record.
int acdbRegApp(const ACHAR* app) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !app || !*app) return RTERROR;
    AcDbRegAppTable* t = nullptr;
    if (db->getRegAppTable(t, AcDb::kForWrite) != Acad::eOk) return RTERROR;
    int r = RTNORM;
    if (!t->has(app)) {
        auto* rec = new AcDbRegAppTableRecord;
        rec->setName(app);
        // Once added, the record belongs to the table and is only closed here; if adding fails it
        // is still ours and must be deleted. The table is closed either way.
        if (t->add(rec) != Acad::eOk) { delete rec; r = RTERROR; } else rec->close();
    }
    t->close();
    return r;
}
