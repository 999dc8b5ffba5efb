// DWG and DXF filers.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <cwchar>
#include <iconv.h>
#include <sys/mman.h>
#include "dxffiler.h"

AcRxClass* AcDbDwgFiler::desc() {
    static AcRxClass* c = newAcRxClass(L"AcDbDwgFiler", L"AcRxObject");
    return c;
}
AcRxClass* AcDbDxfFiler::desc() {
    static AcRxClass* c = newAcRxClass(L"AcDbDxfFiler", L"AcRxObject");
    return c;
}

// ---- DWG filer base
AcDbDwgFiler::AcDbDwgFiler() : m_status(Acad::eOk), m_db(nullptr) {}
AcDbDwgFiler::~AcDbDwgFiler() {}
Acad::ErrorStatus AcDbDwgFiler::writeString(const ACHAR* s) {
    std::string u = zkToUtf8(s ? s : L"");
    writeUInt32((Adesk::UInt32)u.size());
    return writeBytes(u.data(), u.size());
}
Acad::ErrorStatus AcDbDwgFiler::readString(std::wstring& s) {
    s.clear();
    Adesk::UInt32 n = 0;
    if (readUInt32(&n) != Acad::eOk) return m_status;
    Adesk::Int64 pos = 0;
    // Refuse a length beyond what the stream can hold before allocating it.
    if (n > (1u << 28) || n > bytesLeft()) { m_status = Acad::eEndOfFile; return m_status; }
    std::string u(n, '\0');
    if (n && readBytes(&u[0], n) != Acad::eOk) return m_status;
    (void)pos;
    s = zkFromUtf8(u.data(), u.size());
    return m_status;
}
Acad::ErrorStatus AcDbDwgFiler::readString(AcString& s) {
    std::wstring w;
    readString(w);
    s = w;
    return m_status;
}
Acad::ErrorStatus AcDbDwgFiler::readString(ACHAR** s) {
    std::wstring w;
    readString(w);
    acutNewString(w.c_str(), *s);
    return m_status;
}
Acad::ErrorStatus AcDbDwgFiler::writeBChunk(const ads_binary& b) {
    Adesk::UInt32 n = b.clen > 0 ? (Adesk::UInt32)b.clen : 0;
    writeUInt32(n);
    return writeBytes(b.buf, n);
}
Acad::ErrorStatus AcDbDwgFiler::readBChunk(ads_binary* b) {
    b->clen = 0;
    b->buf = nullptr;
    Adesk::UInt32 n = 0;
    if (readUInt32(&n) != Acad::eOk) return m_status;
    if (n > 32767 || n > bytesLeft()) { m_status = n > 32767 ? Acad::eInvalidInput : Acad::eEndOfFile; return m_status; }
    b->buf = (char*)acad_malloc(n);
    b->clen = (short)n;
    if (n && readBytes(b->buf, n) != Acad::eOk) { acad_free(b->buf); b->buf = nullptr; b->clen = 0; }
    return m_status;
}
Acad::ErrorStatus AcDbDwgFiler::readAcDbHandle(AcDbHandle* h) {
    Adesk::UInt64 v = 0;
    readUInt64(&v);
    *h = AcDbHandle(v);
    return m_status;
}
Acad::ErrorStatus AcDbDwgFiler::writeAcDbHandle(const AcDbHandle& h) { return writeUInt64(h.value()); }
Acad::ErrorStatus AcDbDwgFiler::readBoolean(Adesk::Boolean* v) {
    Adesk::UInt8 b = 0;
    readUInt8(&b);
    *v = b != 0;
    return m_status;
}
Acad::ErrorStatus AcDbDwgFiler::writeBoolean(Adesk::Boolean v) { return writeUInt8(v ? 1 : 0); }

// ---- memory filer
AcDbDwgMemoryFiler::AcDbDwgMemoryFiler(AcDb::FilerType type, AcDbDatabase* db)
    : m_type(type), m_pos(0), m_map(nullptr), m_xlate(nullptr), m_xlateCtx(nullptr) {
    setDatabase(db);
}
AcDbDwgMemoryFiler::~AcDbDwgMemoryFiler() {}
Acad::ErrorStatus AcDbDwgMemoryFiler::readBytes(void* p, size_t n) {
    if (m_status != Acad::eOk) { memset(p, 0, n); return m_status; }
    if (n > m_buf.size() - m_pos) {
        memset(p, 0, n);
        m_status = Acad::eEndOfFile;
        return m_status;
    }
    memcpy(p, m_buf.data() + m_pos, n);
    m_pos += n;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDwgMemoryFiler::writeBytes(const void* p, size_t n) {
    if (n) m_buf.insert(m_buf.end(), (const unsigned char*)p, (const unsigned char*)p + n);
    return m_status;
}
Acad::ErrorStatus AcDbDwgMemoryFiler::seek(Adesk::Int64 off, int method) {
    Adesk::Int64 base = method == 1 ? (Adesk::Int64)m_pos : method == 2 ? (Adesk::Int64)m_buf.size() : 0;
    Adesk::Int64 p = base + off;
    if (p < 0 || p > (Adesk::Int64)m_buf.size()) return Acad::eInvalidInput;
    m_pos = (size_t)p;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDwgMemoryFiler::writeObjectId(const AcDbObjectId& id, int kind) {
    m_ids.push_back({id, kind});
    if (m_type == AcDb::kFileFiler) {
        uint64_t h = id.isNull() ? 0 : id.handle().value();
        return writeBytes(&h, 8);
    }
    uintptr_t p = (uintptr_t)id.stub();
    uint64_t v = p;
    return writeBytes(&v, 8);
}
Acad::ErrorStatus AcDbDwgMemoryFiler::readObjectId(AcDbObjectId* id) {
    uint64_t v = 0;
    *id = AcDbObjectId();
    if (readBytes(&v, 8) != Acad::eOk) return m_status;
    if (v == 0) return Acad::eOk;
    if (m_type == AcDb::kFileFiler) {
        AcDbDatabase* db = database();
        if (db) db->getAcDbObjectId(*id, true, AcDbHandle(v));
        return Acad::eOk;
    }
    AcDbObjectId raw((AcDbStub*)(uintptr_t)v);
    if (m_map) {
        AcDbIdPair pair(raw, AcDbObjectId(), false);
        if (m_map->compute(pair) && !pair.value().isNull()) { *id = pair.value(); return Acad::eOk; }
        *id = m_xlate ? m_xlate(m_xlateCtx, raw, 0) : raw;
        return Acad::eOk;
    }
    *id = raw;
    return Acad::eOk;
}

// ---- group kinds, looked up once per code the files use
namespace {
struct GroupKinds {
    signed char kind[1077];
    GroupKinds() {
        for (int c = -5; c <= 1071; ++c) kind[c + 5] = (signed char)acdbGroupKind(c);
    }
};
const GroupKinds kGroupKinds;
}  // namespace
static inline AcDbGroupKind groupKind(int code) {
    if (code >= -5 && code <= 1071) return (AcDbGroupKind)kGroupKinds.kind[code + 5];
    return acdbGroupKind(code);
}

// ---- DXF filer base
AcDbDxfFiler::AcDbDxfFiler() : m_status(Acad::eOk), m_db(nullptr) {}
AcDbDxfFiler::~AcDbDxfFiler() {}
Acad::ErrorStatus AcDbDxfFiler::setError(Acad::ErrorStatus es, const ACHAR* fmt, ...) {
    wchar_t buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vswprintf(buf, 1024, fmt ? fmt : L"", ap);
    va_end(ap);
    m_status = es;
    m_error = buf;
    return es;
}
Acad::ErrorStatus AcDbDxfFiler::setError(const ACHAR* fmt, ...) {
    wchar_t buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vswprintf(buf, 1024, fmt ? fmt : L"", ap);
    va_end(ap);
    m_error = buf;
    if (m_status == Acad::eOk) m_status = Acad::eFilerError;
    return m_status;
}
bool AcDbDxfFiler::atSubclassData(const ACHAR* name) {
    resbuf rb;
    if (readItem(&rb) != Acad::eOk) return false;
    if (rb.restype == 100 && rb.resval.rstring && name && wcscmp(rb.resval.rstring, name) == 0) return true;
    pushBackItem();
    return false;
}
bool AcDbDxfFiler::atExtendedData() {
    resbuf rb;
    if (readItem(&rb) != Acad::eOk) return false;
    pushBackItem();
    return rb.restype >= 1000;
}
static resbuf makeRb(int code) {
    resbuf rb;
    memset(&rb, 0, sizeof rb);
    rb.restype = (short)code;
    return rb;
}
// The text writer takes values of the kind their group holds directly; any
// other pairing goes through writeItem, which decides as before.
Acad::ErrorStatus AcDbDxfFiler::writeObjectId(int code, const AcDbObjectId& id) {
    if (id.isNull()) return m_status;
    if (ZkDxfTextWriter* w = ZkDxfTextWriter::direct(this))
        if (groupKind(code) == kAcDbGroupName) {
            if (w->writable(id)) w->handle(code, id.handle().value());
            return m_status;
        }
    resbuf rb = makeRb(code);
    acdbGetAdsName(rb.resval.rlname, id);
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writeString(int code, const ACHAR* s) {
    if (ZkDxfTextWriter* w = ZkDxfTextWriter::direct(this)) {
        AcDbGroupKind k = groupKind(code);
        if (k == kAcDbGroupString || k == kAcDbGroupHandle) {
            const wchar_t* v = s ? s : L"";
            w->tagW(code, v);
            return m_status;
        }
    }
    resbuf rb = makeRb(code);
    rb.resval.rstring = const_cast<ACHAR*>(s ? s : L"");
    return writeItem(rb);
}
// Whether the text writer can take an integer for code directly.
static ZkDxfTextWriter* integerWriter(AcDbDxfFiler* f, int code, AcDbGroupKind want) {
    ZkDxfTextWriter* w = ZkDxfTextWriter::direct(f);
    if (!w) return nullptr;
    AcDbGroupKind k = groupKind(code);
    return k == want || (want == kAcDbGroupShort && k == kAcDbGroupBool) ? w : nullptr;
}
Acad::ErrorStatus AcDbDxfFiler::writeBool(int code, bool v) {
    if (ZkDxfTextWriter* w = integerWriter(this, code, kAcDbGroupShort)) { w->integer(code, v ? 1 : 0); return m_status; }
    resbuf rb = makeRb(code);
    rb.resval.rint = v ? 1 : 0;
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writeInt16(int code, Adesk::Int16 v) {
    if (ZkDxfTextWriter* w = integerWriter(this, code, kAcDbGroupShort)) { w->integer(code, v); return m_status; }
    resbuf rb = makeRb(code);
    rb.resval.rint = v;
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writeInt32(int code, Adesk::Int32 v) {
    if (ZkDxfTextWriter* w = integerWriter(this, code, kAcDbGroupLong)) { w->integer(code, v); return m_status; }
    resbuf rb = makeRb(code);
    rb.resval.rlong = v;
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writeInt64(int code, Adesk::Int64 v) {
    if (ZkDxfTextWriter* w = integerWriter(this, code, kAcDbGroupInt64)) { w->integer(code, v); return m_status; }
    resbuf rb = makeRb(code);
    rb.resval.mnInt64 = v;
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writeDouble(int code, double v, int) {
    if (ZkDxfTextWriter* w = ZkDxfTextWriter::direct(this))
        if (groupKind(code) == kAcDbGroupReal) { w->real(code, v); return m_status; }
    resbuf rb = makeRb(code);
    rb.resval.rreal = v;
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writePoint2d(int code, const AcGePoint2d& p, int) {
    // Files get two coordinates only: a 2D point followed by a z group reads as another value.
    if (ZkDxfTextWriter* w = ZkDxfTextWriter::direct(this)) {
        w->real(code, p.x);
        w->real(code + 10, p.y);
        return m_status;
    }
    resbuf rb = makeRb(code);
    rb.resval.rpoint[0] = p.x;
    rb.resval.rpoint[1] = p.y;
    rb.resval.rpoint[2] = 0;
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writePoint3d(int code, const AcGePoint3d& p, int) {
    if (ZkDxfTextWriter* w = ZkDxfTextWriter::direct(this))
        if (groupKind(code) == kAcDbGroupPoint) { w->point(code, p); return m_status; }
    resbuf rb = makeRb(code);
    rb.resval.rpoint[0] = p.x;
    rb.resval.rpoint[1] = p.y;
    rb.resval.rpoint[2] = p.z;
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writeVector2d(int code, const AcGeVector2d& v, int prec) { return writePoint2d(code, AcGePoint2d(v.x, v.y), prec); }
Acad::ErrorStatus AcDbDxfFiler::writeVector3d(int code, const AcGeVector3d& v, int prec) { return writePoint3d(code, AcGePoint3d(v.x, v.y, v.z), prec); }
Acad::ErrorStatus AcDbDxfFiler::writeScale3d(int code, const AcGeScale3d& v, int prec) {
    writeDouble(code, v.sx, prec);
    writeDouble(code + 1, v.sy, prec);
    return writeDouble(code + 2, v.sz, prec);
}
Acad::ErrorStatus AcDbDxfFiler::writeBChunk(int code, const ads_binary& b) {
    resbuf rb = makeRb(code);
    rb.resval.rbinary = b;
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writeAcDbHandle(int code, const AcDbHandle& h) {
    if (ZkDxfTextWriter* w = ZkDxfTextWriter::direct(this)) {
        AcDbGroupKind k = groupKind(code);
        if (k == kAcDbGroupString || k == kAcDbGroupHandle) { w->handle(code, h.value()); return m_status; }
    }
    // Upper-case hex without leading zeros, as AcDbHandle::toString gives it.
    wchar_t s[20];
    int n = 0;
    uint64_t v = h.value();
    do {
        s[n++] = L"0123456789ABCDEF"[v & 15];
        v >>= 4;
    } while (v);
    std::reverse(s, s + n);
    s[n] = 0;
    resbuf rb = makeRb(code);
    rb.resval.rstring = s;
    return writeItem(rb);
}
Acad::ErrorStatus AcDbDxfFiler::writeXDataStart() { return m_status; }

// ---- large buffers
void zkAdviseLargeBuffer(void* p, size_t n) {
#ifdef MADV_HUGEPAGE
    const uintptr_t kHuge = 2u << 20;
    uintptr_t b = ((uintptr_t)p + kHuge - 1) & ~(kHuge - 1), e = ((uintptr_t)p + n) & ~(kHuge - 1);
    if (e > b) madvise((void*)b, e - b, MADV_HUGEPAGE);   // advice only: failure changes nothing
#else
    (void)p;
    (void)n;
#endif
}

// ---- text coding
std::wstring zkDecodeDxfText(const char* p, size_t n, DxfTextCoding coding) {
    std::wstring w;
    zkDecodeDxfText(p, n, coding, w);
    return w;
}
void zkDecodeDxfText(const char* p, size_t n, DxfTextCoding coding, std::wstring& w) {
    // Most values are plain ASCII: copied in one pass into the reused buffer.
    w.resize(n);
    wchar_t* o = &w[0];
    size_t plain = 0;
    for (; plain < n; ++plain) {
        unsigned char c = (unsigned char)p[plain];
        if (c >= 0x80 || c == '\\') break;
        o[plain] = (wchar_t)c;
    }
    if (plain == n) return;
    bool ascii = true;
    for (size_t i = plain; i < n; ++i)
        if ((unsigned char)p[i] >= 0x80) { ascii = false; break; }
    if (ascii) {
        for (size_t i = plain; i < n; ++i) o[i] = (wchar_t)p[i];
    } else if (coding == kDxfUtf8) {
        w = zkFromUtf8(p, n);
    } else if (coding == kDxfLatin1) {
        w.resize(n);
        for (size_t i = 0; i < n; ++i) w[i] = (wchar_t)(unsigned char)p[i];
    } else {
        iconv_t cd = iconv_open("WCHAR_T", "GBK");
        if (cd == (iconv_t)-1) { w = zkFromUtf8(p, n); return; }
        std::vector<wchar_t> out(n + 1);
        char* in = const_cast<char*>(p);
        size_t inLeft = n;
        char* o = (char*)out.data();
        size_t outLeft = out.size() * sizeof(wchar_t);
        while (inLeft > 0) {
            if (iconv(cd, &in, &inLeft, &o, &outLeft) == (size_t)-1) {
                if (outLeft < sizeof(wchar_t)) break;
                *(wchar_t*)o = 0xFFFD;
                o += sizeof(wchar_t);
                outLeft -= sizeof(wchar_t);
                ++in;
                --inLeft;
            }
        }
        iconv_close(cd);
        w.assign(out.data(), ((wchar_t*)o) - out.data());
    }
    // \U+XXXX escapes (used by files in 8-bit code pages).
    size_t k = w.find(L"\\U+");
    if (k == std::wstring::npos) return;
    std::wstring r;
    r.reserve(w.size());
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] == L'\\' && i + 6 < w.size() + 0 && w[i + 1] == L'U' && w[i + 2] == L'+') {
            unsigned v = 0;
            bool ok = true;
            for (int j = 0; j < 4; ++j) {
                wchar_t c = w[i + 3 + j];
                int d = (c >= L'0' && c <= L'9') ? c - L'0' : (c >= L'a' && c <= L'f') ? c - L'a' + 10 : (c >= L'A' && c <= L'F') ? c - L'A' + 10 : -1;
                if (d < 0) { ok = false; break; }
                v = v * 16 + d;
            }
            if (ok) { r += (wchar_t)v; i += 6; continue; }
        }
        r += w[i];
    }
    w = std::move(r);
}

// ---- text writer
// Groups are formatted straight into a staging buffer, handed on to the
// text in large blocks.
// The code line: right-aligned in three columns, as AutoCAD writes it.
namespace {
struct CodeLines {
    char line[1000][4];
    CodeLines() {
        for (int c = 0; c < 1000; ++c) {
            line[c][0] = c >= 100 ? (char)('0' + c / 100) : ' ';
            line[c][1] = c >= 10 ? (char)('0' + c / 10 % 10) : ' ';
            line[c][2] = (char)('0' + c % 10);
            line[c][3] = '\n';
        }
    }
};
const CodeLines kCodeLines;
}  // namespace
static char* putCode(char* o, int c) {
    if (c >= 0 && c < 1000) {
        memcpy(o, kCodeLines.line[c], 4);
        return o + 4;
    }
    char b[16];
    auto res = std::to_chars(b, b + 16, c);
    size_t n = res.ptr - b;
    for (; n < 3; ++n) *o++ = ' ';
    size_t m = res.ptr - b;
    memcpy(o, b, m);
    o += m;
    *o++ = '\n';
    return o;
}
ZkDxfTextWriter::ZkDxfTextWriter(std::string& out, AcDbDatabase* db, bool utf8) : m_out(&out), m_utf8(utf8) {
    setDatabase(db);
}
ZkDxfTextWriter::ZkDxfTextWriter(ZkDxfSink& sink, AcDbDatabase* db, bool utf8) : m_sink(&sink), m_utf8(utf8) {
    setDatabase(db);
}
ZkDxfTextWriter::~ZkDxfTextWriter() { flush(); }
void ZkDxfTextWriter::emit(const char* p, size_t n) {
    if (m_out) m_out->append(p, n);
    // After a refused block the text has a gap: nothing more goes out.
    else if (!m_sinkFailed && !m_sink->write(p, n)) m_sinkFailed = true;
}
void ZkDxfTextWriter::flush() {
    if (m_fill) emit(m_buf, m_fill);
    m_fill = 0;
    // A buffer the sink lent goes back with its text.
    if (m_buf != m_stage.get()) {
        m_buf = nullptr;
        m_cap = 0;
    }
}
// A buffer to fill after the current one: the sink's own when it lends one
// (its text then goes out without a copy), else the staging buffer.
void ZkDxfTextWriter::next() {
    flush();
    if (m_sink && !m_sinkFailed) {
        size_t cap = 0;
        char* b = m_sink->lend(cap);
        if (b && cap >= kStage) {
            m_buf = b;
            m_cap = cap;
            return;
        }
    }
    if (!m_stage) m_stage.reset(new char[kStage]);
    m_buf = m_stage.get();
    m_cap = kStage;
}
// Room for n more bytes in the buffer (n at most kStage).
char* ZkDxfTextWriter::room(size_t n) {
    if (m_fill + n > m_cap) next();
    return m_buf + m_fill;
}
void ZkDxfTextWriter::put(const char* p, size_t n) {
    if (n > kStage / 2) {
        flush();
        emit(p, n);
        return;
    }
    memcpy(room(n), p, n);
    m_fill += n;
}
void ZkDxfTextWriter::code(int c) {
    char* o = room(24);
    m_fill = putCode(o, c) - m_buf;
}
void ZkDxfTextWriter::tag(int c, const char* s) { tag(c, s, strlen(s)); }
void ZkDxfTextWriter::tag(int c, const char* s, size_t n) {
    if (n < 200) {
        char* o = putCode(room(n + 24), c);
        memcpy(o, s, n);
        o += n;
        *o++ = '\n';
        m_fill = o - m_buf;
        return;
    }
    code(c);
    put(s, n);
    put("\n", 1);
}
std::string ZkDxfTextWriter::encode(const std::wstring& s) const {
    std::string r;
    r.reserve(s.size());
    for (wchar_t wc : s) {
        uint32_t c = (uint32_t)wc;
        // Line breaks cannot travel in a DXF value.
        if (c == L'\n') { r += "^J"; continue; }
        if (c == L'\r') continue;
        if (c < 0x80) { r += (char)c; continue; }
        if (m_utf8) { r += zkToUtf8(std::wstring(1, wc)); continue; }
        // 8-bit files are GBK (ANSI_936); what GBK lacks travels as \U+XXXX.
        // One converter for every writer (a save's helpers too), used in turn.
        static iconv_t cd = iconv_open("GBK", "WCHAR_T");
        static std::mutex cdMutex;
        std::lock_guard<std::mutex> lock(cdMutex);
        if (cd != (iconv_t)-1) {
            wchar_t one = wc;
            char* in = (char*)&one;
            size_t inLeft = sizeof(wchar_t);
            char outb[8];
            char* o = outb;
            size_t outLeft = sizeof outb;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in, &inLeft, &o, &outLeft) != (size_t)-1) { r.append(outb, o - outb); continue; }
        }
        char b[16];
        if (c > 0xFFFF) c = 0xFFFD;
        snprintf(b, sizeof b, "\\U+%04X", c);
        r += b;
    }
    return r;
}
// A character written as it stands: ASCII other than a line end.
static inline bool plainChar(uint32_t ch) { return ch < 0x80u && ch != L'\n' && ch != L'\r'; }
void ZkDxfTextWriter::tagW(int c, const std::wstring& s) { tagW(c, s.c_str(), s.size()); }
void ZkDxfTextWriter::tagW(int c, const wchar_t* s) {
    // Short plain values are copied while their end is looked for.
    char* start = room(kShortValue + 24);
    char* o = putCode(start, c);
    for (size_t i = 0; i < kShortValue; ++i) {
        uint32_t ch = (uint32_t)s[i];
        if (ch == 0) {
            o[i] = '\n';
            m_fill = o + i + 1 - m_buf;
            return;
        }
        if (!plainChar(ch)) break;
        o[i] = (char)ch;
    }
    tagW(c, s, wcslen(s));
}
void ZkDxfTextWriter::tagW(int c, const wchar_t* s, size_t n) {
    if (n < kShortValue) {
        // Most values are short and plain: copied while they are checked.
        char* start = room(n + 24);
        char* o = putCode(start, c);
        size_t i = 0;
        for (; i < n; ++i) {
            uint32_t ch = (uint32_t)s[i];
            if (!plainChar(ch)) break;
            o[i] = (char)ch;
        }
        if (i == n) {
            o[n] = '\n';
            m_fill = o + n + 1 - m_buf;
            return;
        }
    }
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i) ascii = plainChar((uint32_t)s[i]);
    code(c);
    if (ascii) {
        // Long plain values go through the staging buffer a piece at a time.
        for (size_t i = 0; i < n;) {
            size_t k = std::min<size_t>(n - i, kStage / 4);
            char* o = room(k);
            for (size_t j = 0; j < k; ++j) o[j] = (char)s[i + j];
            m_fill += k;
            i += k;
        }
    } else {
        std::string e = encode(std::wstring(s, n));
        put(e.data(), e.size());
    }
    put("\n", 1);
}
namespace {
// Two decimal digits at a time.
struct DigitPairs {
    char pair[200];
    DigitPairs() {
        for (int i = 0; i < 100; ++i) {
            pair[2 * i] = (char)('0' + i / 10);
            pair[2 * i + 1] = (char)('0' + i % 10);
        }
    }
};
const DigitPairs kDigitPairs;
}  // namespace
// The count digits of n, most significant first (n < 10^count); gives the end.
static inline char* putDigits(char* o, uint64_t n, int count) {
    char* e = o + count;
    char* p = e;
    while (p - o >= 2) {
        p -= 2;
        memcpy(p, kDigitPairs.pair + 2 * (n % 100), 2);
        n /= 100;
    }
    if (p > o) *--p = (char)('0' + n);
    return e;
}
static inline int digitCount(uint64_t n) {
    if (n < 100000) return n < 100 ? (n < 10 ? 1 : 2) : n < 1000 ? 3 : n < 10000 ? 4 : 5;
    int d = 6;
    for (uint64_t t = 1000000; d < 20 && n >= t; t *= 10) ++d;
    return d;
}
// digits / 10^decimals (at least 1, decimals 1 to 8) with a decimal point.
static inline char* putPointed(char* o, uint64_t digits, int decimals) {
    static const uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    uint64_t whole = digits / kScale[decimals];
    o = putDigits(o, whole, digitCount(whole));
    *o++ = '.';
    return putDigits(o, digits - whole * kScale[decimals], decimals);
}
// to_chars's shortest text, for the values the scaling below does not take.
__attribute__((noinline)) static char* generalReal(char* o, double v, bool& point) {
    char* e = std::to_chars(o, o + 32, v).ptr;
    point = false;
    for (char* q = o; q < e; ++q)
        if (*q == '.' || *q == 'e' || *q == 'E') { point = true; break; }
    return e;
}
// zkShortestReal's work; point: whether the text has a '.' or an exponent.
static inline char* shortestReal(char* o, double v, bool& point) {
    // Most values of a drawing are whole or have a few decimals: found by
    // scaling, they take a fraction of the general method's time. m / 10^k
    // (both exact) is rounded as a reader rounds the text, so the first k
    // where it gives v back is the shortest text; below 2^51 the rounded
    // m is the only candidate. The layout then follows to_chars: fixed or
    // scientific, whichever is shorter, fixed on a tie.
    static const double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const double kLimit = 2251799813685248.0;  // 2^51
    const double kRound = 4503599627370496.0;  // 2^52: adding it rounds to a whole number, ties to even
    double a = std::fabs(v);
    auto general = [o, v, &point] { return generalReal(o, v, point); };
    if (a == 0) {
        if (std::signbit(v)) *o++ = '-';
        *o++ = '0';
        point = false;
        return o;
    }
    if (!(a < kLimit) || a < 1e-5) return general();
    int k = 0;
    double m = 0;
    for (;; ++k) {
        if (k == 9) return general();
        double p = a * kPow10[k];
        if (!(p < kLimit)) return general();
        m = (p + kRound) - kRound;
        if (m / kPow10[k] == a) break;
    }
    uint64_t digits = (uint64_t)m;
    if (std::signbit(v)) *o++ = '-';
    // The commonest cases are always in fixed form: a whole number below
    // 100000 (1e+05 is shorter beyond), and a number of at least 1 with
    // decimals (its last decimal is not 0, or fewer decimals would do).
    if (k == 0 && digits < 100000) {
        point = false;
        return putDigits(o, digits, digitCount(digits));
    }
    if (k > 0 && a >= 1) {
        point = true;
        return putPointed(o, digits, k);
    }
    // The value is digits x 10^q, the digits without trailing zeros.
    int q = -k;
    if (k == 0)
        while (digits % 10 == 0) { digits /= 10; ++q; }
    int n = digitCount(digits);
    int fixedLen = q >= 0 ? n + q : n > -q ? n + 1 : 2 - q;
    int x = q + n - 1, ax = x < 0 ? -x : x;
    int sciLen = n + (n > 1 ? 1 : 0) + 2 + (ax < 100 ? 2 : 3);
    if (fixedLen <= sciLen) {
        point = q < 0;
        if (q >= 0) {
            // q is at most 5 here: fixed is longer than scientific beyond.
            o = putDigits(o, digits, n);
            memcpy(o, "00000000", 8);
            o += q;
        } else if (n > -q) {
            o = putPointed(o, digits, -q);
        } else {
            *o++ = '0';
            *o++ = '.';
            for (int i = 0; i < -q - n; ++i) *o++ = '0';
            o = putDigits(o, digits, n);
        }
        return o;
    }
    point = true;
    putDigits(o + 1, digits, n);
    o[0] = o[1];
    if (n > 1) { o[1] = '.'; o += n + 1; }
    else o += 1;
    *o++ = 'e';
    *o++ = x < 0 ? '-' : '+';
    return putDigits(o, (uint64_t)ax, ax < 100 ? 2 : 3);
}
char* zkShortestReal(char* o, double v) {
    bool point;
    return shortestReal(o, v, point);
}
// One real group at o (at most 64 bytes); gives the end.
static inline char* putReal(char* o, int c, double v) {
    o = putCode(o, c);
    if (v == 0 || !std::isfinite(v)) {
        // Zero is the commonest value of all (z of plane drawings).
        bool minus = v == 0 && std::signbit(v);
        memcpy(o, "-0.0\n" + (minus ? 0 : 1), 5);
        return o + (minus ? 5 : 4);
    }
    // The shortest form that reads back to the same double, with a decimal
    // point kept so every reader sees a real.
    bool point;
    o = shortestReal(o, v, point);
    if (!point) { o[0] = '.'; o[1] = '0'; o += 2; }
    *o++ = '\n';
    return o;
}
void ZkDxfTextWriter::real(int c, double v) { m_fill = putReal(room(64), c, v) - m_buf; }
void ZkDxfTextWriter::point(int c, const AcGePoint3d& p) {
    char* o = putReal(room(3 * 64), c, p.x);
    o = putReal(o, c + 10, p.y);
    m_fill = putReal(o, c + 20, p.z) - m_buf;
}
void ZkDxfTextWriter::integer(int c, long long v) {
    char* start = room(48);
    char* o = putCode(start, c);
    o = std::to_chars(o, start + 46, v).ptr;
    *o++ = '\n';
    m_fill = o - m_buf;
}
void ZkDxfTextWriter::handle(int c, uint64_t h) {
    char* start = room(48);
    char* o = putCode(start, c);
    // Upper-case hex without leading zeros.
    int n = (67 - __builtin_clzll(h | 1)) / 4;
    for (int i = n - 1; i >= 0; --i) {
        o[i] = "0123456789ABCDEF"[h & 15];
        h >>= 4;
    }
    o[n] = '\n';
    m_fill = o + n + 1 - m_buf;
}
bool ZkDxfTextWriter::writable(AcDbObjectId id) const {
    AcDbStub* s = id.stub();
    if (!s || !s->db || (s->db != m_db && !zkIsLiveDatabase(s->db))) return false;
    return s->db->impl()->byHandle.find(s->handle) == s;
}
void ZkDxfTextWriter::id(int c, AcDbObjectId i) {
    if (i.isNull()) return;
    handle(c, i.handle().value());
}
Acad::ErrorStatus ZkDxfTextWriter::writeItem(const resbuf& rb) {
    int c = rb.restype;
    switch (groupKind(c)) {
    case kAcDbGroupString:
    case kAcDbGroupHandle: {
        const wchar_t* v = rb.resval.rstring ? rb.resval.rstring : L"";
        tagW(c, v, wcslen(v));
        break;
    }
    case kAcDbGroupPoint:
        real(c, rb.resval.rpoint[0]);
        real(c + 10, rb.resval.rpoint[1]);
        real(c + 20, rb.resval.rpoint[2]);
        break;
    case kAcDbGroupReal: real(c, rb.resval.rreal); break;
    case kAcDbGroupShort: case kAcDbGroupBool: integer(c, rb.resval.rint); break;
    case kAcDbGroupLong: integer(c, rb.resval.rlong); break;
    case kAcDbGroupInt64: integer(c, rb.resval.mnInt64); break;
    case kAcDbGroupName: {
        AcDbObjectId i;
        if (acdbGetObjectId(i, rb.resval.rlname) == Acad::eOk) id(c, i);
        break;
    }
    case kAcDbGroupBinary: {
        static const char* hx = "0123456789ABCDEF";
        code(c);
        for (int i = 0; i < rb.resval.rbinary.clen; ++i) {
            unsigned char b = (unsigned char)rb.resval.rbinary.buf[i];
            char two[2] = {hx[b >> 4], hx[b & 15]};
            put(two, 2);
        }
        put("\n", 1);
        break;
    }
    default: return setError(Acad::eInvalidDxfCode, L"Invalid group code %d", c);
    }
    return m_status;
}

// ---- tag reader
// Most numbers in drawings are short decimals ("1.5", "-20.125"): with at
// most 15 digits the digits are an exact double m and the value m / 10^k, a
// quotient of two exact doubles, is rounded once, to the nearest, as
// from_chars rounds the text. Anything else (exponents, more digits, no
// digit at all) is left to from_chars.
static inline bool shortDecimal(const char* p, size_t n, double& v) {
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* e = p + n;
    bool minus = *p == '-';
    p += minus;
    size_t len = (size_t)(e - p);
    if (len - 1 >= 16) return false;   // nothing after the sign, or too long
    uint64_t m = 0;
    unsigned d;
    while (p < e && (d = (unsigned)(unsigned char)*p - '0') < 10) {
        m = m * 10 + d;
        ++p;
    }
    size_t decimals = 0;
    if (p < e) {
        if (*p != '.') return false;
        decimals = (size_t)(e - ++p);
        while (p < e && (d = (unsigned)(unsigned char)*p - '0') < 10) {
            m = m * 10 + d;
            ++p;
        }
        if (p < e) return false;
        --len;
    }
    if (!len || len > 15) return false;   // len: the digits now
    v = (double)m;
    if (decimals) v /= kPow10[decimals];
    if (minus) v = -v;
    return true;
}
__attribute__((noinline)) static bool parseOtherDouble(const char* p, size_t n, double& v);
// A real as written (blanks around it allowed); false when it is no finite number.
static inline bool parseDouble(const char* p, size_t n, double& v) {
    if (n && (*p == ' ' || *p == '\t' || p[n - 1] == ' ' || p[n - 1] == '\t')) {
        while (n && (*p == ' ' || *p == '\t')) { ++p; --n; }
        while (n && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
    }
    if (!n) return false;
    return shortDecimal(p, n, v) || parseOtherDouble(p, n, v);
}
static bool parseOtherDouble(const char* p, size_t n, double& v) {
    auto r = std::from_chars(p, p + n, v);
    if (r.ec != std::errc() || r.ptr != p + n) {
        // A leading '+' is allowed by some writers (before the number itself, not a second sign or a blank).
        if (*p == '+' && n > 1 && (p[1] == '.' || (unsigned)(p[1] - '0') <= 9)) return parseDouble(p + 1, n - 1, v);
        return false;
    }
    // Coordinates, sizes and angles are finite; "nan" and "inf" are no values.
    return std::isfinite(v);
}
static bool parseInt(const char* p, size_t n, long long& v) {
    while (n && (*p == ' ' || *p == '\t')) { ++p; --n; }
    while (n && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
    if (!n) return false;
    if (*p == '+') {
        ++p;
        --n;
        if (!n || !(*p == '.' || (unsigned)(*p - '0') <= 9)) return false;
    }
    auto r = std::from_chars(p, p + n, v);
    if (r.ec != std::errc() || r.ptr != p + n) {
        double d;
        if (parseDouble(p, n, d) && d > -9.2e18 && d < 9.2e18 && d == (double)(long long)d) { v = (long long)d; return true; }
        return false;
    }
    return true;
}
static bool parseHex(const char* p, size_t n, uint64_t& v) {
    while (n && *p == ' ') { ++p; --n; }
    while (n && p[n - 1] == ' ') --n;
    if (!n || n > 16) return false;
    auto r = std::from_chars(p, p + n, v, 16);
    return r.ec == std::errc() && r.ptr == p + n;
}

Acad::ErrorStatus ZkDxfTagReader::readItem(resbuf* rb) {
    for (;;) {
        memset(rb, 0, sizeof *rb);
        if (m_status != Acad::eOk) return m_status;
        if (m_pos >= m_end) return Acad::eEndOfFile;
        size_t at = m_pos;
        Acad::ErrorStatus es = readOne(rb);
        if (es != Acad::eDxfReadAborted) return es;
        // Dropped: the object reads on as if the group were absent.
        if (m_pos <= at) m_pos = at + 1;
    }
}
// One group; eDxfReadAborted when the context dropped it.
Acad::ErrorStatus ZkDxfTagReader::readOne(resbuf* rb) {
    int code = tag(m_pos).code;
    // A result buffer holds its code in 16 bits: a longer one would pass for
    // another group (65546 for 10), so its value is dropped instead.
    if (code != (short)code) return unreadable(take().code);
    rb->restype = (short)code;
    switch (groupKind(code)) {
    case kAcDbGroupPoint: {
        AcGePoint3d p;
        Acad::ErrorStatus es = point(p);
        if (es != Acad::eOk) return es;
        rb->resval.rpoint[0] = p.x;
        rb->resval.rpoint[1] = p.y;
        rb->resval.rpoint[2] = p.z;
        return es;
    }
    case kAcDbGroupReal: return real(rb->resval.rreal);
    case kAcDbGroupShort:
    case kAcDbGroupBool: return int16(rb->resval.rint);
    case kAcDbGroupLong: return int32(rb->resval.rlong);
    case kAcDbGroupInt64: return int64(rb->resval.mnInt64);
    case kAcDbGroupName: {
        AcDbObjectId id;
        Acad::ErrorStatus es = objectId(id);
        if (es == Acad::eOk) acdbGetAdsName(rb->resval.rlname, id);
        return es;
    }
    case kAcDbGroupBinary: return binary(rb->resval.rbinary);
    default: {
        // Text and handles; unknown group codes pass as text.
        const std::wstring* v;
        string(v);
        rb->resval.rstring = const_cast<ACHAR*>(v->c_str());
        return Acad::eOk;
    }
    }
}
Acad::ErrorStatus ZkDxfTagReader::any() {
    resbuf rb;
    return readOne(&rb);
}
Acad::ErrorStatus ZkDxfTagReader::unreadable(int code) {
    if (m_quiet) return Acad::eDxfReadAborted;
    if (m_ctx) {
        m_ctx->unreadable(code, lineOf(m_last));
        return Acad::eDxfReadAborted;
    }
    return setError(Acad::eInvalidDxfCode, L"Invalid value for group code %d at line %u", code, lineOf(m_last));
}
Acad::ErrorStatus ZkDxfTagReader::string(const std::wstring*& s) {
    const DxfTag& t = take();
    zkDecodeDxfText(m_data + t.off, t.len, m_coding, *m_text);
    s = m_text;
    return Acad::eOk;
}
Acad::ErrorStatus ZkDxfTagReader::real(double& v) {
    const DxfTag& t = take();
    return parseDouble(m_data + t.off, t.len, v) ? Acad::eOk : unreadable(t.code);
}
Acad::ErrorStatus ZkDxfTagReader::point(AcGePoint3d& pt) {
    const DxfTag& t = take();
    double v[3] = {0, 0, 0};
    if (!parseDouble(m_data + t.off, t.len, v[0])) {
        // The point's other coordinates go with it.
        if (m_ctx)
            while (m_pos < m_end && (tag(m_pos).code == t.code + 10 || tag(m_pos).code == t.code + 20)) ++m_pos;
        return unreadable(t.code);
    }
    for (int k = 1; k < 3; ++k) {
        if (m_pos < m_end && tag(m_pos).code == t.code + 10 * k) {
            const DxfTag& u = tag(m_pos++);
            if (!parseDouble(m_data + u.off, u.len, v[k])) {
                if (m_ctx) { m_ctx->unreadable(u.code, lineOf(m_pos - 1)); return Acad::eDxfReadAborted; }
                return setError(Acad::eInvalidDxfCode, L"Invalid number for group code %d at line %u", u.code, lineOf(m_pos - 1));
            }
        }
    }
    pt.set(v[0], v[1], v[2]);
    return Acad::eOk;
}
Acad::ErrorStatus ZkDxfTagReader::int16(Adesk::Int16& v) {
    const DxfTag& t = take();
    long long iv = 0;
    if (!parseInt(m_data + t.off, t.len, iv) || iv < -32768 || iv > 32767) return unreadable(t.code);
    v = (Adesk::Int16)iv;
    return Acad::eOk;
}
Acad::ErrorStatus ZkDxfTagReader::int32(Adesk::Int32& v) {
    const DxfTag& t = take();
    long long iv = 0;
    // Unsigned 32-bit values (colours, flags) are written as such by some programs.
    if (!parseInt(m_data + t.off, t.len, iv) || iv < INT32_MIN || iv > (long long)UINT32_MAX) return unreadable(t.code);
    v = (int32_t)(uint32_t)iv;
    return Acad::eOk;
}
Acad::ErrorStatus ZkDxfTagReader::int64(Adesk::Int64& v) {
    const DxfTag& t = take();
    long long iv = 0;
    if (!parseInt(m_data + t.off, t.len, iv)) return unreadable(t.code);
    v = iv;
    return Acad::eOk;
}
Acad::ErrorStatus ZkDxfTagReader::objectId(AcDbObjectId& id) {
    const DxfTag& t = take();
    const char* p = m_data + t.off;
    uint64_t h = 0;
    if (m_ctx) {
        h = m_ctx->reference(t.code, p, t.len, m_quiet);
        if (!h) return Acad::eDxfReadAborted;
    } else if (!parseHex(p, t.len, h)) {
        return unreadable(t.code);
    }
    id = AcDbObjectId();
    if (h && database()) database()->getAcDbObjectId(id, true, AcDbHandle(h));
    m_lastId = id;
    return Acad::eOk;
}
Acad::ErrorStatus ZkDxfTagReader::binary(ads_binary& b) {
    const DxfTag& t = take();
    const char* p = m_data + t.off;
    if (t.len % 2) return unreadable(t.code);
    m_bin.resize(t.len / 2);
    bool ok = true;
    for (size_t i = 0; i < t.len / 2 && ok; ++i) {
        int hi = 0, lo = 0;
        auto hv = [&](char c, int& d) {
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else return false;
            return true;
        };
        ok = hv(p[2 * i], hi) && hv(p[2 * i + 1], lo);
        m_bin[i] = (char)(hi * 16 + lo);
    }
    if (!ok || m_bin.size() > 32767) return unreadable(t.code);
    b.clen = (short)m_bin.size();
    b.buf = m_bin.data();
    return Acad::eOk;
}
Acad::ErrorStatus ZkDxfTagReader::pushBackItem() {
    if (m_last < m_begin || m_last >= m_pos) return Acad::eInvalidInput;
    m_pos = m_last;
    return Acad::eOk;
}
bool ZkDxfTagReader::markerIs(size_t i, const ACHAR* name) {
    const DxfTag& t = tag(i);
    const char* p = m_data + t.off;
    // Markers are plain ASCII: compared byte by byte with the name, decoded
    // only when they hold anything else.
    size_t k = 0;
    for (; k < t.len; ++k) {
        unsigned char c = (unsigned char)p[k];
        if (c >= 0x80 || c == '\\') {
            // Its own buffer: the value of the last group read stays valid.
            zkDecodeDxfText(p, t.len, m_coding, m_marker);
            return m_marker == name;
        }
        if (!name[k] || (wchar_t)c != name[k]) return false;
    }
    return !name[k];
}
bool ZkDxfTagReader::atSubclassData(const ACHAR* name) {
    if (!name) return false;
    // Groups the subclass before did not know may stand before the marker:
    // the class's own groups start after it, when it comes before any other.
    for (size_t q = m_pos; q < m_end && tag(q).code != 1001; ++q) {
        if (tag(q).code != 100) continue;
        if (!markerIs(q, name)) return false;
        m_last = q;
        m_pos = q + 1;
        return true;
    }
    return false;
}

// ---- result-buffer lists
ZkRbDxfFiler::ZkRbDxfFiler(AcDbDatabase* db, const resbuf* in) : m_in(in), m_prev(nullptr), m_tail(nullptr), m_xdata(nullptr) {
    setDatabase(db);
    // Xdata follows a -3 group.
    for (const resbuf* r = in; r; r = r->rbnext)
        if (r->restype == -3) { m_xdata = acutCopyRb(r->rbnext); break; }
}
ZkRbDxfFiler::~ZkRbDxfFiler() { acutRelRb(m_xdata); }
Acad::ErrorStatus ZkRbDxfFiler::readItem(resbuf* item) {
    if (!m_in || m_in->restype == -3) return Acad::eEndOfFile;
    *item = *m_in;
    item->rbnext = nullptr;
    m_prev = m_in;
    m_in = m_in->rbnext;
    return Acad::eOk;
}
Acad::ErrorStatus ZkRbDxfFiler::pushBackItem() {
    if (!m_prev) return Acad::eInvalidInput;
    m_in = m_prev;
    m_prev = nullptr;
    return Acad::eOk;
}
bool ZkRbDxfFiler::atEOF() { return !m_in || m_in->restype == -3 || m_in->restype == 1001; }
void ZkRbDxfFiler::appendChain(resbuf* rb) {
    if (!rb) return;
    if (m_tail) m_tail->rbnext = rb;
    m_tail = rb;
    while (m_tail->rbnext) m_tail = m_tail->rbnext;
}
Acad::ErrorStatus ZkRbDxfFiler::writeItem(const resbuf& item) {
    resbuf copy = item;
    copy.rbnext = nullptr;
    appendChain(acutCopyRb(&copy));
    return Acad::eOk;
}

Acad::ErrorStatus zkDxfInFieldsOf(AcDbObject* o, AcDbDatabase* db, const char* text, size_t n, std::wstring& err) {
    err.clear();
    std::vector<DxfTag> tags;
    if (!o || !zkDxfTokenize(text, n, tags)) {
        err = L"not DXF text";
        return Acad::eInvalidInput;
    }
    ZkDxfTagReader rd(db, text, tags, 0, tags.size(), kDxfUtf8);
    rd.setLateCommon(zkIsBuiltinClass(o->isA()));
    Acad::ErrorStatus es = o->dxfInFields(&rd);
    if (es == Acad::eOk) es = rd.filerStatus();
    if (es != Acad::eOk) err = rd.errorMessage();
    return es;
}
