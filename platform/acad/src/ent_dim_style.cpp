// Dimension style values as a dimension draws with them: its style, then the values it carries itself.
#include <cmath>
#include <map>
#include "ent_dim_impl.h"
#include "dbsymtb.h"

namespace {
// Works out the sizes, blocks and flags a dimension is drawn with, and stores the values it
// carries itself as a "DSTYLE" list of code and value pairs in its "ACAD" extended data.
// styleVars() layers fixed defaults, the record found by baseStyle and the pairs read by
// readOverrides, then scales and clamps the result. setOwnVar replaces one pair in the list, while
// setDimstyleData builds a new list from the differences between a record and the base style. Both
// grow a chain with append behind a dummy head on the stack and release it themselves.
const AcDbDimStyleTableRecord* recordOf(AcDbObjectId id) {
    if (!id.isValid() || id.isErased() || !id.stub()) return nullptr;
    return AcDbDimStyleTableRecord::cast(id.stub()->obj);
}
// The values a dimension's own ones are measured against: its style, else the drawing's current one.
const AcDbDimStyleTableRecord* baseStyle(const AcDbDimension* d) {
    const AcDbDimStyleTableRecord* r = recordOf(d->dimensionStyle());
    // Without a usable style or a database the result is null, and callers fall back to fixed
    // defaults.
    if (!r && d->database()) r = recordOf(d->database()->dimstyle());
    return r;
}
// One value of the "DSTYLE" list: a real, a short, a text or a handle.
struct Value { int type = 0; double d = 0; int i = 0; std::wstring s; };
typedef std::map<int, Value> Overrides;

Overrides readOverrides(const AcDbDimension* dim) {
    Overrides out;
    resbuf* x = dim->xData(L"ACAD");
    bool inList = false, seen = false;
    // -1 waits for a code; otherwise this holds the code whose value comes next.
    int group = -1;
    for (resbuf* rb = x ? x->rbnext : nullptr; rb; rb = rb->rbnext) {
        if (!inList) {
            if (rb->restype == 1000 && rb->resval.rstring && std::wstring(rb->resval.rstring) == L"DSTYLE") seen = true;
            else if (seen && rb->restype == 1002) inList = true;
            continue;
        }
        if (rb->restype == 1002) break;   // "}"
        if (group < 0) {
            group = rb->restype == 1070 ? rb->resval.rint : -2;
            if (group == -2) break;   // not a list of pairs
            continue;
        }
        Value v;
        v.type = rb->restype;
        if (rb->restype == 1040) v.d = rb->resval.rreal;
        else if (rb->restype == 1070) v.i = rb->resval.rint;
        else if (rb->restype == 1071) v.i = (int)rb->resval.rlong;
        else if ((rb->restype == 1000 || rb->restype == 1005) && rb->resval.rstring) v.s = rb->resval.rstring;
        // A code that occurs twice keeps its later value.
        out[group] = v;
        group = -1;
    }
    if (x) acutRelRb(x);
    return out;
}
resbuf* append(resbuf*& tail, int type) {
    resbuf* rb = acutNewRb(type);
    tail->rbnext = rb;
    tail = rb;
    return rb;
}
}  // namespace

bool AcDbDimension::ownVar(int group, int& value) const {
    Overrides o = readOverrides(this);
    auto it = o.find(group);
    // value is left alone on false, so a default set by the caller survives.
    if (it == o.end() || it->second.type == 1000 || it->second.type == 1005) return false;
    const Value& v = it->second;
    if (v.type == 1040) {
        // Written so that NaN fails the range test too, and tested before the cast, which is
        // undefined outside int's range. 3.0 gives 3; 2.5 is refused.
        if (!(v.d >= -2147483648.0 && v.d <= 2147483647.0) || v.d != std::floor(v.d)) return false;
        value = (int)v.d;
    } else {
        value = v.i;
    }
    return true;
}

Acad::ErrorStatus AcDbDimension::setOwnVar(int group, int value) {
    // the "ACAD" data as it stands, its "DSTYLE" list rewritten with the pair replaced or added
    resbuf* old = xData(L"ACAD");
    resbuf head;
    head.rbnext = nullptr;
    resbuf* tail = &head;
    acutNewString(L"ACAD", append(tail, 1001)->resval.rstring);
    // Strings are duplicated because the old and the new chain are released separately; other
    // values are copied whole with resval.
    auto copy = [&](const resbuf* rb) {
        resbuf* n = append(tail, rb->restype);
        if (rb->restype == 1000 || rb->restype == 1002 || rb->restype == 1003 || rb->restype == 1005)
            acutNewString(rb->resval.rstring ? rb->resval.rstring : L"", n->resval.rstring);
        else
            n->resval = rb->resval;
    };
    auto pair = [&](int g, const resbuf* v) {
        append(tail, 1070)->resval.rint = (short)g;
        copy(v);
    };
    resbuf mine;
    mine.rbnext = nullptr;
    // Codes 90 to 99 take a 32-bit value, the others a 16-bit one, so a larger value under those
    // is cut by the cast.
    mine.restype = group >= 90 && group <= 99 ? 1071 : 1070;
    if (mine.restype == 1071) mine.resval.rlong = value;
    else mine.resval.rint = (short)value;
    bool written = false;
    const resbuf* rb = old ? old->rbnext : nullptr;
    for (; rb; rb = rb->rbnext) {
        if (rb->restype == 1004) continue;   // no binary chunks among a dimension's values
        bool list = rb->restype == 1000 && rb->resval.rstring && std::wstring(rb->resval.rstring) == L"DSTYLE" && rb->rbnext &&
                    rb->rbnext->restype == 1002;
        copy(rb);
        if (!list || written) continue;
        rb = rb->rbnext;
        copy(rb);   // "{"
        // Pairs under other codes are copied, the one for group is dropped and added anew at the
        // end: { 40 2.0, 90 1 } with 90 set to 2 becomes { 40 2.0, 90 2 }.
        for (rb = rb->rbnext; rb && rb->restype != 1002; rb = rb->rbnext) {
            if (rb->restype != 1070 || !rb->rbnext) break;
            int g = rb->resval.rint;
            rb = rb->rbnext;
            if (g != group) pair(g, rb);
        }
        pair(group, &mine);
        acutNewString(L"}", append(tail, 1002)->resval.rstring);
        written = true;
        // When the chain ends inside the list, the loop's own step would follow a null pointer.
        if (!rb) break;
    }
    if (!written) {
        acutNewString(L"DSTYLE", append(tail, 1000)->resval.rstring);
        acutNewString(L"{", append(tail, 1002)->resval.rstring);
        pair(group, &mine);
        acutNewString(L"}", append(tail, 1002)->resval.rstring);
    }
    if (old) acutRelRb(old);
    Acad::ErrorStatus es = setXData(head.rbnext);
    // The dummy head lives on the stack, so the release starts at its successor, whether setXData
    // succeeded or not.
    acutRelRb(head.rbnext);
    return es;
}

AcDbDimension::Vars AcDbDimension::styleVars() const {
    // defaults as a new drawing's "Standard" has them
    double scale = 1, asz = 0.18, exo = 0.0625, exe = 0.18, txt = 0.18, gap = 0.09, tsz = 0, dle = 0;
    int dec = 4, adec = 0, dsep = '.', sah = 0;
    AcDbObjectId blk, blk1, blk2;
    if (const AcDbDimStyleTableRecord* r = baseStyle(this)) {
        scale = r->dimscale(); asz = r->dimasz(); exo = r->dimexo(); exe = r->dimexe(); txt = r->dimtxt();
        gap = r->dimgap(); tsz = r->dimtsz(); dle = r->dimdle();
        dec = r->dimdec(); adec = r->dimadec(); dsep = r->dimdsep(); sah = r->dimsah();
        blk = r->dimblk(); blk1 = r->dimblk1(); blk2 = r->dimblk2();
    }
    for (const auto& o : readOverrides(this)) {
        const Value& v = o.second;
        double real = v.type == 1040 ? v.d : v.i;
        // a real where a short belongs: only one in range becomes a number
        int whole = v.type != 1040 ? v.i : real >= -32768 && real <= 32767 ? (int)real : -1;
        AcDbObjectId id;
        // id starts null and stays so unless the handle is found, so a pair can also take away a
        // block the style has.
        if (v.type == 1005 && database()) database()->getAcDbObjectId(id, false, AcDbHandle(v.s.c_str()));
        switch (o.first) {
        case 40: scale = real; break;
        case 41: asz = real; break;
        case 42: exo = real; break;
        case 44: exe = real; break;
        case 46: dle = real; break;
        case 140: txt = real; break;
        case 142: tsz = real; break;
        case 147: gap = real; break;
        case 173: sah = whole; break;
        case 179: adec = whole; break;
        case 271: dec = whole; break;
        case 278: dsep = whole; break;
        case 342: blk = id; break;
        case 343: blk1 = id; break;
        case 344: blk2 = id; break;
        default: break;
        }
    }
    Vars v;
    // A scale that is zero, negative or not finite counts as 1. With a scale of 2, an arrow size
    // of 0.18 becomes 0.36.
    double s = scale > 0 && std::isfinite(scale) ? scale : 1.0;
    auto len = [&](double x) { return std::isfinite(x) ? std::fabs(x) * s : 0.0; };
    v.asz = len(asz);
    // exo and exe keep their sign, while len drops it: a gap of -0.09 comes out as 0.09 at scale
    // 1.
    v.exo = std::isfinite(exo) ? exo * s : 0;
    v.exe = std::isfinite(exe) ? exe * s : 0;
    v.txt = len(txt);
    v.gap = len(gap);
    v.tsz = tsz > 0 ? len(tsz) : 0;
    v.dle = dle > 0 ? len(dle) : 0;
    // The -1 that stands for an unusable real ends as 0 places here.
    v.dec = dec < 0 ? 0 : (dec > 8 ? 8 : dec);
    v.adec = adec < 0 ? 0 : (adec > 8 ? 8 : adec);
    if (dsep > 0 && dsep < 0x110000) v.dsep = (wchar_t)dsep;
    v.sah = sah != 0;
    v.blk = blk;
    v.blk1 = blk1;
    v.blk2 = blk2;
    return v;
}

Acad::ErrorStatus AcDbDimension::setDimstyleData(AcDbObjectId styleId) {
    const AcDbDimStyleTableRecord* r = recordOf(styleId);
    return r ? setDimstyleData(r) : Acad::eInvalidInput;
}
Acad::ErrorStatus AcDbDimension::setDimstyleData(const AcDbDimStyleTableRecord* rec) {
    if (!rec) return Acad::eNullObjectPointer;
    // The pairs must differ from the same base styleVars() starts from. An earlier list is not
    // merged in.
    const AcDbDimStyleTableRecord* base = baseStyle(this);
    resbuf head;
    head.rbnext = nullptr;
    resbuf* tail = &head;
    acutNewString(L"ACAD", append(tail, 1001)->resval.rstring);
    acutNewString(L"DSTYLE", append(tail, 1000)->resval.rstring);
    acutNewString(L"{", append(tail, 1002)->resval.rstring);
    // Marks the brace, so a tail still here after the macros shows that no variable differed.
    resbuf* open = tail;
    auto code = [&](int c) { append(tail, 1070)->resval.rint = (short)c; };
    // every variable that differs from the base style (or from the defaults without one)
#define ZK_OV_R(n, N, c, d) { double a = rec->n(), b = base ? base->n() : d; \
        if (a != b) { code(c); append(tail, 1040)->resval.rreal = a; } }
// A record with 2 decimals over a base with 4 adds the code 271 and then the value 2, both as
// 1070.
#define ZK_OV_S(n, N, c, d) { int a = rec->n(), b = base ? base->n() : d; \
        if (a != b) { code(c); append(tail, 1070)->resval.rint = (short)a; } }
#define ZK_OV_T(n, N, c) { std::wstring a = rec->n(), b = base ? base->n() : L""; \
        if (a != b) { code(c); acutNewString(a.c_str(), append(tail, 1000)->resval.rstring); } }
// A null id is filed as handle "0", so having no block where the base has one still makes a pair.
#define ZK_OV_I(n, N, c) { AcDbObjectId a = rec->n(), b = base ? base->n() : AcDbObjectId::kNull; \
        if (a != b) { code(c); acutNewString(a.isNull() ? L"0" : a.handle().toString().c_str(), append(tail, 1005)->resval.rstring); } }
    ZK_DIMVARS(ZK_OV_R, ZK_OV_S, ZK_OV_T, ZK_OV_I)
#undef ZK_OV_R
#undef ZK_OV_S
#undef ZK_OV_T
#undef ZK_OV_I
    resbuf* list = head.rbnext;
    if (tail == open) {
        // nothing of its own: the "ACAD" data goes
        acutRelRb(list->rbnext);
        // The released nodes must be unlinked, or releasing list below would free them a second
        // time.
        list->rbnext = nullptr;
    } else {
        acutNewString(L"}", append(tail, 1002)->resval.rstring);
    }
    Acad::ErrorStatus es = setXData(list);
    acutRelRb(list);
    return es;
}
