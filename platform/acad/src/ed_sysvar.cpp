// System variables, the profile's environment values and the file search.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <unistd.h>
#include <sys/stat.h>
#include "dbimpl.h"
#include "edimpl.h"
#include "edvars.h"
#include "acrelease.h"
#include "winerror.h"
#include "winreg.h"
#include "zkwin.h"

namespace {
// A null name becomes an empty string, which is no key in the variable tables. The tables and name
// comparisons below use capitals, so acedGetVar and acedSetVar pass the caller's name through here
// first, and "osmode" finds OSMODE.
std::wstring upper(const ACHAR* s) {
    std::wstring r = s ? s : L"";
    for (auto& c : r) c = (wchar_t)towupper(c);
    return r;
}

// A value kept by the host itself (not by a drawing).
struct Held {
    // The result type code decides which of the other fields counts: numbers sit in d[0], points
    // in d[0] to d[2], text in s. acedSetVar converts a new value to this type and leaves the type
    // itself as it was seeded.
    short type;
    double d[3];
    std::wstring s;
};
// The map's keys decide what acedSetVar treats as host-held; a name missing here has to be known
// to getComputed or it is refused. The map is built on first use and not deleted, so it can still
// be read while static objects are being destroyed at exit.
std::map<std::wstring, Held>& held() {
    static std::map<std::wstring, Held>* m = [] {
        auto* v = new std::map<std::wstring, Held>;
        // Shorts are kept as doubles in d[0]. A double holds each 16-bit integer exactly, so the
        // cast back in acedGetVar loses nothing.
        auto sh = [&](const wchar_t* n, int i) { (*v)[n] = Held{RTSHORT, {(double)i, 0, 0}, L""}; };
        auto re = [&](const wchar_t* n, double d) { (*v)[n] = Held{RTREAL, {d, 0, 0}, L""}; };
        sh(L"OSMODE", 4133);
        sh(L"PICKSTYLE", 1);
        sh(L"ORTHOMODE", 0);
        sh(L"CMDECHO", 1);
        sh(L"FILEDIA", 1);
        sh(L"CMDDIA", 1);
        sh(L"WMFBKGND", 1);
        sh(L"PICKFIRST", 1);
        sh(L"PICKADD", 1);
        sh(L"PICKBOX", 3);
        sh(L"APERTURE", 10);
        sh(L"HIGHLIGHT", 1);
        sh(L"SNAPMODE", 0);
        sh(L"GRIDMODE", 0);
        sh(L"EXPERT", 0);
        sh(L"NOMUTT", 0);
        sh(L"ATTREQ", 1);
        sh(L"ATTDIA", 0);
        sh(L"MIRRTEXT", 0);
        sh(L"PLINEGEN", 0);
        sh(L"PEDITACCEPT", 0);
        sh(L"QAFLAGS", 0);
        sh(L"SDI", 0);
        sh(L"RE-INIT", 0);
        re(L"ELEVATION", 0);
        re(L"PELEVATION", 0);
        re(L"THICKNESS", 0);
        re(L"PLINEWID", 0);
        return v;
    }();
    return *m;
}
// Allowed range of host-held shorts (inclusive).
bool shortInRange(const std::wstring& n, int v) {
    // A name without an entry passes with whatever asInt accepted; QAFLAGS is such a one. Both
    // ends count as allowed, so APERTURE takes 1 and 50 but refuses 0 and 51.
    static const std::map<std::wstring, std::pair<int, int>> ranges = {
        {L"OSMODE", {0, 32767}}, {L"PICKSTYLE", {0, 3}}, {L"ORTHOMODE", {0, 1}}, {L"CMDECHO", {0, 1}},
        {L"FILEDIA", {0, 1}},    {L"CMDDIA", {0, 1}},    {L"WMFBKGND", {0, 1}},  {L"PICKFIRST", {0, 1}},
        {L"PICKADD", {0, 2}},    {L"PICKBOX", {0, 50}},  {L"APERTURE", {1, 50}}, {L"HIGHLIGHT", {0, 1}},
        {L"SNAPMODE", {0, 1}},   {L"GRIDMODE", {0, 1}},  {L"EXPERT", {0, 5}},    {L"NOMUTT", {0, 1}},
        {L"ATTREQ", {0, 1}},     {L"ATTDIA", {0, 1}},    {L"MIRRTEXT", {0, 1}},  {L"PLINEGEN", {0, 1}},
        {L"PEDITACCEPT", {0, 1}}, {L"SDI", {0, 1}}, {L"RE-INIT", {0, 127}},
    };
    auto it = ranges.find(n);
    return it == ranges.end() || (v >= it->second.first && v <= it->second.second);
}

// Keyed by the cookie handed out at registration. Cookies grow, so walking the map calls the
// listeners in the order they were added.
std::map<int, ZkEdSysVarListener>& listeners() {
    static std::map<int, ZkEdSysVarListener> m;
    return m;
}
// Because the round runs over a copy, a listener removed during it is still called if its turn had
// not come yet, and one added during it first hears the next notification.
void notify(const std::wstring& name, bool after, bool ok) {
    auto copy = listeners();   // a listener may remove itself
    for (auto& l : copy) l.second(name, after, ok);
}

// Passes on the working database only if zkIsLiveDatabase accepts the pointer, so callers have a
// single null to test for before they dereference it.
AcDbDatabase* workDb() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    return db && zkIsLiveDatabase(db) ? db : nullptr;
}

void putShort(resbuf* r, int v) { r->restype = RTSHORT; r->resval.rint = (short)v; }
void putReal(resbuf* r, double v) { r->restype = RTREAL; r->resval.rreal = v; }
// A 2D point still gets its third coordinate written, as 0, so that a caller reading all three
// finds no leftover value.
void putPoint(resbuf* r, const AcGePoint3d& p, bool is3d = true) {
    r->restype = is3d ? RT3DPOINT : RTPOINT;
    r->resval.rpoint[0] = p.x;
    r->resval.rpoint[1] = p.y;
    r->resval.rpoint[2] = is3d ? p.z : 0;
}
// The result owns a newly allocated string, and whoever receives the resbuf has to free it, as
// acedSetVar does with its probe. The pointer is cleared first so that an old value in the
// caller's buffer is not mistaken for a string.
void putString(resbuf* r, const std::wstring& s) {
    r->restype = RTSTR;
    r->resval.rstring = nullptr;
    acutNewString(s.c_str(), r->resval.rstring);
}

// Numbers accepted for a variable of either numeric type.
bool asNumber(const resbuf* v, double& d) {
    // Integers widen to double without loss. Reals and angles must be finite, which keeps NaN and
    // infinity out of the range tests that follow, where a NaN would make each comparison false.
    switch (v->restype) {
    case RTSHORT: d = v->resval.rint; return true;
    case RTLONG: d = v->resval.rlong; return true;
    case RTREAL: case RTANG: case RTORINT: d = v->resval.rreal; return std::isfinite(d);
    default: return false;
    }
}
bool asInt(const resbuf* v, int& i) {
    double d;
    // A real is accepted as an integer if it has no fraction: 3.0 passes, 3.5 does not. The limits
    // are those of a 16-bit short, so the later casts to short and Int16 cannot wrap. The order
    // matters too, as d has a value only once asNumber has succeeded.
    if (!asNumber(v, d) || d != std::floor(d) || d < -32768 || d > 32767) return false;
    i = (int)d;
    return true;
}
bool asPoint(const resbuf* v, AcGePoint3d& p) {
    if (v->restype != RTPOINT && v->restype != RT3DPOINT) return false;
    // The third slot is read only for a 3D point; for a 2D one z is taken as 0, whatever the slot
    // contains.
    p.set(v->resval.rpoint[0], v->resval.rpoint[1], v->restype == RT3DPOINT ? v->resval.rpoint[2] : 0);
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
// On refusal s is left as it was. acedSetVar relies on this when it passes the held string itself
// as the target: a value of the wrong type then keeps the old text.
bool asText(const resbuf* v, std::wstring& s) {
    if (v->restype != RTSTR || !v->resval.rstring) return false;
    s = v->resval.rstring;
    return true;
}

// acdbUcsMatrix yields the UCS-to-world matrix, hence the inverse. With an unrotated UCS at
// (10,0,0), the world point (12,5,0) becomes (2,5,0). Without a matrix the point comes back in
// world coordinates.
AcGePoint3d wcsToUcs(const AcGePoint3d& p, AcDbDatabase* db) {
    AcGeMatrix3d m;
    if (!acdbUcsMatrix(m, db)) return p;
    return m.inverse() * p;
}
// A direction is turned but not shifted: the UCS origin has no effect on a vector. Passing a
// direction as a point would pick the other overload and move it by the origin.
AcGeVector3d wcsToUcs(const AcGeVector3d& v, AcDbDatabase* db) {
    AcGeMatrix3d m;
    if (!acdbUcsMatrix(m, db)) return v;
    return m.inverse() * v;
}

// The record is open only while its name is copied and is closed before returning, so a later open
// for write is not blocked by it. A null id or a failed open gives an empty name.
std::wstring recordName(AcDbObjectId id) {
    AcDbSymbolTableRecord* r = nullptr;
    if (id.isNull() || acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) return L"";
    AcString n;
    r->getName(n);
    r->close();
    return n.str();
}

// Writes the forms that parseColor reads back. Index 1 comes out as "1" and not as "RED", and a
// true colour as, for example, "RGB:255,0,0".
std::wstring colorText(const AcCmColor& c) {
    if (c.isByLayer()) return L"BYLAYER";
    if (c.isByBlock()) return L"BYBLOCK";
    if (c.isByColor())
        return L"RGB:" + std::to_wstring(c.red()) + L"," + std::to_wstring(c.green()) + L"," + std::to_wstring(c.blue());
    return std::to_wstring(c.colorIndex());
}
bool parseColor(const std::wstring& t, AcCmColor& c) {
    std::wstring u = upper(t.c_str());
    // 256 and 0 are the colour indices that stand for ByLayer and ByBlock. They can be chosen by
    // name only, since the numeric branch at the end accepts just 1 to 255.
    if (u == L"BYLAYER") { c.setColorIndex(256); return true; }
    if (u == L"BYBLOCK") { c.setColorIndex(0); return true; }
    static const wchar_t* names[] = {L"RED", L"YELLOW", L"GREEN", L"CYAN", L"BLUE", L"MAGENTA", L"WHITE"};
    // The names stand in the order of the colour indices, which start at 1: GREEN is found at i =
    // 2 and gives index 3. Reordering the array would change the colours.
    for (int i = 0; i < 7; ++i)
        if (u == names[i]) { c.setColorIndex((Adesk::UInt16)(i + 1)); return true; }
    if (u.compare(0, 4, L"RGB:") == 0) {
        int r, g, b;
        wchar_t tail;
        // The extra %lc catches trailing text. "RGB:1,2,3" converts three items and passes, while
        // "RGB:1,2,3X" converts four and is refused, as is a text with fewer than three numbers.
        if (swscanf(u.c_str() + 4, L"%d,%d,%d%lc", &r, &g, &b, &tail) != 3) return false;
        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
        c.setRGB((Adesk::UInt8)r, (Adesk::UInt8)g, (Adesk::UInt8)b);
        return true;
    }
    wchar_t* end = nullptr;
    // The whole text has to be a number: "12A" stops at the A, so *end is not zero and the colour
    // is refused. c is changed only after all checks have passed.
    long v = wcstol(u.c_str(), &end, 10);
    if (u.empty() || *end || v < 1 || v > 255) return false;
    c.setColorIndex((Adesk::UInt16)v);
    return true;
}

// Returns a null id when the table cannot be opened, and the callers in setComputed take a null id
// as "no such name". The table is closed before returning, so the id can be used to open the
// record afterwards.
template <class Table>
AcDbObjectId lookupRecord(AcDbDatabase* db, const std::wstring& name) {
    Table* t = nullptr;
    AcDbObjectId id;
    if (db->getSymbolTable(t, AcDb::kForRead) != Acad::eOk) return id;
    t->getAt(name.c_str(), id);
    t->close();
    return id;
}

// Active commands are joined with an apostrophe in list order, so LINE with ZOOM inside it reads
// LINE'ZOOM. With no command active the text is empty.
std::wstring joinedCommands() {
    std::wstring r;
    for (const auto& c : zkEdActiveCommands()) {
        if (!r.empty()) r += L"'";
        r += c;
    }
    return r;
}

std::wstring docFile() {
    AcApDocument* d = curDoc();
    return d ? d->fileName() : L"";
}
// The separator stays on the folder, so folder and nameOf(f) put together give f again. A bare
// name gives an empty folder, which the callers use to tell a document that has no path yet.
std::wstring folderOf(const std::wstring& f) {
    size_t p = f.find_last_of(L"/\\");
    return p == std::wstring::npos ? L"" : f.substr(0, p + 1);
}
std::wstring nameOf(const std::wstring& f) {
    size_t p = f.find_last_of(L"/\\");
    return p == std::wstring::npos ? f : f.substr(p + 1);
}

// The release's ACADVER, or ZK_ACADVER when set.
std::wstring acadVerText() {
    // An empty environment value counts as not set, so the built-in version text is used for it
    // too.
    const char* v = getenv("ZK_ACADVER");
    if (v && *v) return zkFromUtf8(v, strlen(v));
    return ZK_ACADVER_DEFAULT;
}

// Variables a drawing or the host computes; -1: not one of them.
int getComputed(const std::wstring& n, resbuf* r) {
    // db may be null here. The names handled before the null test further down can be answered
    // without a drawing; those after it dereference db freely, so a new drawing variable belongs
    // below that test. Returning -1 makes acedGetVar go on to the held values.
    AcDbDatabase* db = workDb();
    if (n == L"ACADVER") { putString(r, acadVerText()); return RTNORM; }
    if (n == L"PRODUCT") { putString(r, L"AutoCAD"); return RTNORM; }
    if (n == L"PLATFORM") { putString(r, L"Linux (headless host)"); return RTNORM; }
    if (n == L"CMDACTIVE") {
        size_t k = zkEdActiveCommands().size();
        // Value 1 says that a command is active and 2 that more than one is: no command gives 0,
        // one gives 1, and two or more give 3.
        putShort(r, (k > 0 ? 1 : 0) | (k > 1 ? 2 : 0));
        return RTNORM;
    }
    if (n == L"CMDNAMES") { putString(r, joinedCommands()); return RTNORM; }
    if (n == L"LASTPOINT") {
        const double* p = zkEdLastPoint();
        putPoint(r, AcGePoint3d(p[0], p[1], p[2]));
        return RTNORM;
    }
    if (n == L"SCREENSIZE") {
        double w, h;
        zkEdScreenSize(w, h);
        putPoint(r, AcGePoint3d(w, h, 0), false);
        return RTNORM;
    }
    if (n == L"DWGNAME") {
        std::wstring f = nameOf(docFile());
        putString(r, f.empty() ? L"Drawing1.dwg" : f);
        return RTNORM;
    }
    if (n == L"DWGPREFIX") {
        std::wstring f = folderOf(docFile());
        // A document without a folder reports the current directory, with a slash added so that
        // prefix and name can simply be joined. If getcwd fails the prefix stays empty.
        if (f.empty()) {
            char buf[4096];
            if (getcwd(buf, sizeof buf)) f = ZkFromNative(buf) + L"/";
        }
        putString(r, f);
        return RTNORM;
    }
    // 1 once the drawing changed since it was read, made or saved.
    if (n == L"DBMOD") { putShort(r, db && db->impl()->edits != db->impl()->savedEdits ? 1 : 0); return RTNORM; }
    if (n == L"DWGTITLED") { putShort(r, folderOf(docFile()).empty() && !(db && *db->filename()) ? 0 : 1); return RTNORM; }
    if (n == L"SAVENAME") {
        std::wstring f = db && db->filename() ? db->filename() : L"";
        // The document's name stands in for a missing database file name only if it has a folder;
        // a bare name is not reported as a saved file.
        if (f.empty() && !folderOf(docFile()).empty()) f = docFile();
        putString(r, f);
        return RTNORM;
    }
    // Without a live drawing the names below count as unknown, so reading or setting one ends in
    // RTERROR.
    if (!db) return -1;
    ZkEdView& v = zkEdViewOf(db);
    if (n == L"VIEWCTR") { putPoint(r, v.center); return RTNORM; }
    if (n == L"VIEWSIZE") { putReal(r, v.height); return RTNORM; }
    // The direction is rotated into the UCS as a vector and then added to the origin, because the
    // result can carry only a point. TARGET uses the point overload instead, so the UCS origin
    // counts there.
    if (n == L"VIEWDIR") { putPoint(r, AcGePoint3d::kOrigin + wcsToUcs(v.direction, db)); return RTNORM; }
    if (n == L"VIEWTWIST") { putReal(r, v.twist); return RTNORM; }
    if (n == L"VIEWMODE") { putShort(r, v.viewMode); return RTNORM; }
    if (n == L"TARGET") { putPoint(r, wcsToUcs(v.target, db)); return RTNORM; }
    if (n == L"LENSLENGTH") { putReal(r, v.lensLength); return RTNORM; }
    if (n == L"FRONTZ") { putReal(r, v.frontZ); return RTNORM; }
    if (n == L"BACKZ") { putReal(r, v.backZ); return RTNORM; }
    if (n == L"VSMIN" || n == L"VSMAX") {
        // The virtual screen: three views wide and high around the view, in display coordinates.
        double w, h;
        zkEdScreenSize(w, h);
        // The width follows from the screen's aspect. With a view height of 100 on a 1024 by 768
        // screen, vh is 300 and vw is 400, so VSMIN lies 200 left of and 150 below the centre, and
        // VSMAX as far the other way.
        double vh = v.height * 3, vw = vh * w / h;
        AcGeMatrix3d ucs;
        acdbUcsMatrix(ucs, db);
        // v.center is kept in the UCS, so it goes to world coordinates first and from there to the
        // display. If no UCS matrix could be had, ucs is still the identity it was constructed as.
        AcGePoint3d c = zkEdDisplayToWorld(v).inverse() * (ucs * v.center);
        double s = n == L"VSMIN" ? -0.5 : 0.5;
        putPoint(r, AcGePoint3d(c.x + s * vw, c.y + s * vh, 0));
        return RTNORM;
    }
    if (n == L"CVPORT") { putShort(r, db->tilemode() ? 2 : 1); return RTNORM; }
    if (n == L"WORLDUCS") {
        // The Z axis needs no test of its own, as it follows from X and Y.
        bool world = db->ucsorg().isEqualTo(AcGePoint3d::kOrigin) && db->ucsxdir().isEqualTo(AcGeVector3d::kXAxis) &&
                     db->ucsydir().isEqualTo(AcGeVector3d::kYAxis);
        putShort(r, world ? 1 : 0);
        return RTNORM;
    }
    if (n == L"UCSORG") { putPoint(r, db->ucsorg()); return RTNORM; }
    if (n == L"UCSXDIR") { putPoint(r, AcGePoint3d::kOrigin + db->ucsxdir()); return RTNORM; }
    if (n == L"UCSYDIR") { putPoint(r, AcGePoint3d::kOrigin + db->ucsydir()); return RTNORM; }
    if (n == L"UCSNAME") { putString(r, L""); return RTNORM; }
    if (n == L"LTSCALE") { putReal(r, db->ltscale()); return RTNORM; }
    if (n == L"CELTSCALE") { putReal(r, db->celtscale()); return RTNORM; }
    if (n == L"TEXTSIZE") { putReal(r, db->textsize()); return RTNORM; }
    if (n == L"DIMSCALE") { putReal(r, db->dimscale()); return RTNORM; }
    if (n == L"ANGBASE") { putReal(r, db->angbase()); return RTNORM; }
    if (n == L"PDSIZE") { putReal(r, db->pdsize()); return RTNORM; }
    if (n == L"INSBASE") { putPoint(r, db->insbase()); return RTNORM; }
    if (n == L"EXTMIN" || n == L"EXTMAX") {
        db->updateExt();   // the extents of the drawing as it is now
        putPoint(r, n == L"EXTMIN" ? db->extmin() : db->extmax());
        return RTNORM;
    }
    if (n == L"CLAYER") { putString(r, recordName(db->clayer())); return RTNORM; }
    if (n == L"TEXTSTYLE") { putString(r, recordName(db->textstyle())); return RTNORM; }
    if (n == L"DIMSTYLE") { putString(r, recordName(db->dimstyle())); return RTNORM; }
    if (n == L"CELTYPE") { putString(r, recordName(db->celtype())); return RTNORM; }
    if (n == L"CECOLOR") { putString(r, colorText(db->cecolor())); return RTNORM; }
    if (n == L"CELWEIGHT") { putShort(r, (int)db->celweight()); return RTNORM; }
    if (n == L"LWDISPLAY") { putShort(r, db->lineWeightDisplay() ? 1 : 0); return RTNORM; }
    if (n == L"TILEMODE") { putShort(r, db->tilemode() ? 1 : 0); return RTNORM; }
    if (n == L"LUNITS") { putShort(r, db->lunits()); return RTNORM; }
    if (n == L"LUPREC") { putShort(r, db->luprec()); return RTNORM; }
    if (n == L"AUNITS") { putShort(r, db->aunits()); return RTNORM; }
    if (n == L"AUPREC") { putShort(r, db->auprec()); return RTNORM; }
    if (n == L"ANGDIR") { putShort(r, db->angdir() ? 1 : 0); return RTNORM; }
    if (n == L"PDMODE") { putShort(r, db->pdmode()); return RTNORM; }
    if (n == L"INSUNITS") { putShort(r, (int)db->insunits()); return RTNORM; }
    if (n == L"MEASUREMENT") { putShort(r, (int)db->measurement()); return RTNORM; }
    return -1;
}

// acedSetVar asks this only for names that are not host-held. A computed variable that has no
// branch in setComputed should be listed here; otherwise its listeners hear of a change that then
// fails.
bool isReadOnly(const std::wstring& n) {
    static const wchar_t* readOnly[] = {
        L"ACADVER", L"PRODUCT", L"PLATFORM", L"CMDACTIVE", L"CMDNAMES", L"SCREENSIZE", L"DWGNAME", L"DWGPREFIX", L"DWGTITLED", L"DBMOD",
        L"SAVENAME", L"VIEWCTR", L"VIEWSIZE", L"VIEWDIR", L"VIEWTWIST", L"VIEWMODE", L"TARGET", L"LENSLENGTH", L"FRONTZ",
        L"BACKZ", L"VSMIN", L"VSMAX", L"CVPORT", L"WORLDUCS", L"UCSORG", L"UCSXDIR", L"UCSYDIR", L"UCSNAME", L"EXTMIN",
        L"EXTMAX", L"DIMSTYLE"};
    for (const wchar_t* r : readOnly)
        if (n == r) return true;
    return false;
}

// Sets a drawing's variable; -1: not one of them, RTERROR: refused.
int setComputed(const std::wstring& n, const resbuf* v) {
    // The last point belongs to the host and not to a drawing, so it comes before the database
    // test and can be set with no drawing open. It is written into the same storage that
    // getComputed reads.
    if (n == L"LASTPOINT") {
        AcGePoint3d p;
        if (!asPoint(v, p)) return RTERROR;
        double* lp = zkEdLastPoint();
        lp[0] = p.x, lp[1] = p.y, lp[2] = p.z;
        return RTNORM;
    }
    AcDbDatabase* db = workDb();
    if (!db) return -1;
    double d;
    int i;
    AcGePoint3d p;
    std::wstring s;
    auto ok = [](Acad::ErrorStatus es) { return es == Acad::eOk ? RTNORM : RTERROR; };
    // These branches share one pattern: convert, check the range, then call the setter. && stops
    // at the first failure, so d or i is not read unless it was filled, and the database is not
    // touched by a refused value. DIMSCALE alone among the four scale and size values here admits
    // 0.
    if (n == L"LTSCALE") return asNumber(v, d) && d > 0 ? ok(db->setLtscale(d)) : RTERROR;
    if (n == L"CELTSCALE") return asNumber(v, d) && d > 0 ? ok(db->setCeltscale(d)) : RTERROR;
    if (n == L"TEXTSIZE") return asNumber(v, d) && d > 0 ? ok(db->setTextsize(d)) : RTERROR;
    if (n == L"DIMSCALE") return asNumber(v, d) && d >= 0 ? ok(db->setDimscale(d)) : RTERROR;
    if (n == L"ANGBASE") return asNumber(v, d) ? ok(db->setAngbase(d)) : RTERROR;
    if (n == L"PDSIZE") return asNumber(v, d) ? ok(db->setPdsize(d)) : RTERROR;
    if (n == L"INSBASE") return asPoint(v, p) ? ok(db->setInsbase(p)) : RTERROR;
    if (n == L"TILEMODE") return asInt(v, i) && (i == 0 || i == 1) ? ok(db->setTilemode(i == 1)) : RTERROR;
    if (n == L"LUNITS") return asInt(v, i) && i >= 1 && i <= 5 ? ok(db->setLunits((Adesk::Int16)i)) : RTERROR;
    if (n == L"LUPREC") return asInt(v, i) && i >= 0 && i <= 8 ? ok(db->setLuprec((Adesk::Int16)i)) : RTERROR;
    if (n == L"AUNITS") return asInt(v, i) && i >= 0 && i <= 4 ? ok(db->setAunits((Adesk::Int16)i)) : RTERROR;
    if (n == L"AUPREC") return asInt(v, i) && i >= 0 && i <= 8 ? ok(db->setAuprec((Adesk::Int16)i)) : RTERROR;
    if (n == L"ANGDIR") return asInt(v, i) && (i == 0 || i == 1) ? ok(db->setAngdir(i == 1)) : RTERROR;
    if (n == L"PDMODE") return asInt(v, i) ? ok(db->setPdmode((Adesk::Int16)i)) : RTERROR;
    if (n == L"INSUNITS") return asInt(v, i) && i >= 0 && i <= 24 ? ok(db->setInsunits((AcDb::UnitsValue)i)) : RTERROR;
    if (n == L"MEASUREMENT") return asInt(v, i) && (i == 0 || i == 1) ? ok(db->setMeasurement((AcDb::MeasurementValue)i)) : RTERROR;
    if (n == L"LWDISPLAY") return asInt(v, i) && (i == 0 || i == 1) ? ok(db->setLineWeightDisplay(i == 1)) : RTERROR;
    // The range is a first sieve only. A number inside it that is not a line weight still goes to
    // setCelweight, whose status then decides the result.
    if (n == L"CELWEIGHT") return asInt(v, i) && i >= -3 && i <= 211 ? ok(db->setCelweight((AcDb::LineWeight)i)) : RTERROR;
    if (n == L"CECOLOR") {
        AcCmColor c;
        return asText(v, s) && parseColor(s, c) ? ok(db->setCecolor(c)) : RTERROR;
    }
    if (n == L"CLAYER") {
        if (!asText(v, s)) return RTERROR;
        // The layer has to exist and must not be frozen to become current. It is opened just to
        // read that flag and closed again before setClayer is called.
        AcDbObjectId id = lookupRecord<AcDbLayerTable>(db, s);
        if (id.isNull()) return RTERROR;
        AcDbLayerTableRecord* l = nullptr;
        if (acdbOpenObject(l, id, AcDb::kForRead) != Acad::eOk) return RTERROR;
        bool frozen = l->isFrozen();
        l->close();
        return frozen ? RTERROR : ok(db->setClayer(id));
    }
    if (n == L"TEXTSTYLE") {
        if (!asText(v, s)) return RTERROR;
        AcDbObjectId id = lookupRecord<AcDbTextStyleTable>(db, s);
        return id.isNull() ? RTERROR : ok(db->setTextstyle(id));
    }
    if (n == L"CELTYPE") {
        if (!asText(v, s)) return RTERROR;
        AcDbObjectId id = lookupRecord<AcDbLinetypeTable>(db, s);
        return id.isNull() ? RTERROR : ok(db->setCeltype(id));
    }
    return -1;
}
}  // namespace

// Cookies start at 1 and are not handed out again after a removal, so an old cookie cannot remove
// a newer listener.
int zkEdAddSysVarListener(ZkEdSysVarListener l) {
    static int next = 0;
    listeners()[++next] = std::move(l);
    return next;
}
// An unknown or already removed cookie does nothing.
void zkEdRemoveSysVarListener(int cookie) { listeners().erase(cookie); }

// Computed values come first and the held map second, so a name present in both would read as
// computed. For a text variable the caller gets a newly allocated string and has to free it.
int acedGetVar(const ACHAR* sym, resbuf* result) {
    if (!sym || !result) return RTERROR;
    std::wstring n = upper(sym);
    int rc = getComputed(n, result);
    if (rc != -1) return rc;
    auto it = held().find(n);
    if (it == held().end()) return RTERROR;
    const Held& h = it->second;
    switch (h.type) {
    case RTSHORT: putShort(result, (int)h.d[0]); break;
    case RTREAL: putReal(result, h.d[0]); break;
    case RTSTR: putString(result, h.s); break;
    default: putPoint(result, AcGePoint3d(h.d[0], h.d[1], h.d[2]), h.type == RT3DPOINT); break;
    }
    return RTNORM;
}

// Once the first notification is out, each path leads to the second, so listeners get a before and
// an after call for each attempt, the latter telling whether it succeeded. Unknown and read-only
// names return earlier and are not announced.
int acedSetVar(const ACHAR* sym, const resbuf* val) {
    if (!sym || !val) return RTERROR;
    std::wstring n = upper(sym);
    bool known = held().count(n) != 0;
    if (!known) {
        // The value is fetched only to learn whether the name exists. A text result was allocated
        // for the probe, so it is freed at once; without that each attempt to set a text variable
        // would leak.
        resbuf probe;
        probe.rbnext = nullptr;
        if (getComputed(n, &probe) == -1) return RTERROR;   // unknown name
        if (probe.restype == RTSTR) acad_free(probe.resval.rstring);
        if (isReadOnly(n)) return RTERROR;                  // refused without a word to listeners
    }
    notify(n, false, true);
    int rc;
    if (known) {
        Held& h = held()[n];
        rc = RTNORM;
        double d;
        int i;
        AcGePoint3d p;
        // The variable's own type decides how the value is read, not the type passed in: a real
        // 2.0 given for PICKSTYLE is stored as the short 2. A refused value leaves the old one in
        // place.
        if (h.type == RTSHORT) {
            if (asInt(val, i) && shortInRange(n, i)) h.d[0] = i;
            else rc = RTERROR;
        } else if (h.type == RTREAL) {
            if (asNumber(val, d)) h.d[0] = d;
            else rc = RTERROR;
        } else if (h.type == RTSTR) {
            if (!asText(val, h.s)) rc = RTERROR;
        } else if (asPoint(val, p)) {
            h.d[0] = p.x, h.d[1] = p.y, h.d[2] = h.type == RT3DPOINT ? p.z : 0;
        } else {
            rc = RTERROR;
        }
    } else {
        rc = setComputed(n, val);
        // The -1 is a signal between these functions; callers get RTERROR instead.
        if (rc == -1) rc = RTERROR;
    }
    // 16 reads the command aliases again.
    if (rc == RTNORM && n == L"RE-INIT" && ((int)held()[n].d[0] & 16)) zkEdReloadAliases();
    notify(n, true, rc == RTNORM);
    return rc;
}

// ---- the view kept per drawing
ZkEdView& zkEdViewOf(AcDbDatabase* db) {
    // Views are keyed by the database's serial, and 0 serves when there is no drawing. The first
    // request for a key creates a default view. References into a std::map stay valid when others
    // are added, so callers may hold on to the result.
    static std::map<uint64_t, ZkEdView> views;
    if (!db) db = workDb();
    return views[db ? db->impl()->serial : 0];
}
void zkEdScreenSize(double& w, double& h) {
    // If there is no screen view to ask, a fixed 4:3 size is used, which gives the callers that
    // divide by the width or height a usable aspect.
    if (zkEdScreenViewSize(w, h)) return;
    w = 1024;
    h = 768;
}
AcGeMatrix3d zkEdDisplayToWorld(const ZkEdView& v) {
    // A zero direction cannot be normalised, so such a view is treated as seen from straight
    // above.
    AcGeVector3d z = v.direction.isZeroLength() ? AcGeVector3d::kZAxis : v.direction.normal();
    // The arbitrary axis algorithm derives X from the normal alone, so the same direction gives
    // the same axes each time. For a view along Z this is the world X axis, and display and world
    // then differ only by the target and the twist.
    AcGeVector3d x = acgeArbitraryXAxis(z);
    AcGeVector3d y = z.crossProduct(x).normal();
    // A twist turns the view's axes clockwise on the screen, so the display axes turn back.
    AcGeMatrix3d m;
    m.setCoordSystem(v.target, x, y, z);
    // The rotation stands on the right, so it acts on display coordinates first, about the display
    // origin; the result is then placed at the target. Swapping the factors would turn the view
    // about the world origin.
    return m * AcGeMatrix3d::rotation(-v.twist, AcGeVector3d::kZAxis);
}

namespace {
std::unique_ptr<AcDbViewTableRecord>& lastView() {
    static auto* v = new std::unique_ptr<AcDbViewTableRecord>();   // outlives the exit
    return *v;
}
}  // namespace

// Null before the first accepted view and after a clear. The host keeps ownership, and the pointer
// goes stale with the next successful acedSetCurrentView or a clear.
const AcDbViewTableRecord* acedHostLastView() { return lastView().get(); }
void acedHostClearLastView() { lastView().reset(); }

// Checks the record, works out the new view in a local copy and stores it only when complete, so a
// refused record leaves both the current and the last view unchanged. The viewport argument is not
// used.
Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* vrec, AcDbViewport*) {
    AcDbDatabase* db = workDb();
    if (!db) return Acad::eNoDatabase;
    if (!vrec) return Acad::eInvalidInput;
    AcGePoint2d c = vrec->centerPoint();
    AcGeVector3d dir = vrec->viewDirection();
    double h = vrec->height(), w = vrec->width();
    // Written as !(h >= 0) so that NaN is caught as well as a negative height. A height of 0 still
    // passes, because the width may supply one below.
    if (!(h >= 0) || !std::isfinite(h) || !std::isfinite(w) || !std::isfinite(c.x) || !std::isfinite(c.y) || dir.isZeroLength())
        return Acad::eInvalidInput;
    // Both the width and the height must show: at the screen's aspect the
    // width may ask for more height than the record gives.
    double sw, sh;
    zkEdScreenSize(sw, sh);
    // With height 10 and width 40 on a 1024 by 768 screen, the width needs 40 * 768 / 1024 = 30,
    // so the height becomes 30. A width of 0 or less is ignored, and if the height is 0 as well
    // the next test refuses the record.
    if (w > 0) h = std::max(h, w * sh / sw);
    if (!(h > 0)) return Acad::eInvalidInput;
    ZkEdView v = zkEdViewOf(db);
    v.direction = dir.normal();
    v.target = vrec->target();
    v.twist = vrec->viewTwist();
    // A record without a positive lens length keeps the one the view already had.
    if (vrec->lensLength() > 0) v.lensLength = vrec->lensLength();
    v.height = h;
    // The record's centre is in display coordinates; VIEWCTR is kept in the UCS.
    v.center = wcsToUcs(zkEdDisplayToWorld(v) * AcGePoint3d(c.x, c.y, 0), db);
    // Only the bits 1, 2, 4 and 16 are replaced; others, such as 8, survive. Bit 16 works the
    // other way round and is set when the front clip is not at the eye, so perspective with the
    // clip at the eye gives 1.
    v.viewMode = (v.viewMode & ~(1 | 2 | 4 | 16)) | (vrec->perspectiveEnabled() ? 1 : 0) | (vrec->frontClipEnabled() ? 2 : 0) |
                 (vrec->backClipEnabled() ? 4 : 0) | (vrec->frontClipAtEye() ? 0 : 16);
    v.frontZ = vrec->frontClipDistance();
    v.backZ = vrec->backClipDistance();
    zkEdViewOf(db) = v;

    // A separate record is kept, so the caller may delete its own afterwards. It takes the height
    // as the caller gave it, not the one enlarged to fit the width, and so shows what was asked
    // for.
    auto copy = std::make_unique<AcDbViewTableRecord>();
    copy->setCenterPoint(c);
    copy->setHeight(vrec->height());
    copy->setWidth(w);
    copy->setViewDirection(dir);
    copy->setTarget(vrec->target());
    copy->setViewTwist(vrec->viewTwist());
    copy->setLensLength(vrec->lensLength());
    copy->setIsPaperspaceView(vrec->isPaperspaceView());
    copy->setPerspectiveEnabled(vrec->perspectiveEnabled());
    copy->setFrontClipEnabled(vrec->frontClipEnabled());
    copy->setBackClipEnabled(vrec->backClipEnabled());
    copy->setFrontClipAtEye(vrec->frontClipAtEye());
    copy->setFrontClipDistance(vrec->frontClipDistance());
    copy->setBackClipDistance(vrec->backClipDistance());
    lastView() = std::move(copy);
    return Acad::eOk;
}

// ---- the environment of the current profile
// Stored as AutoCAD keeps it: REG_SZ values under
// HKCU\<product key>\Profiles\<profile>\General, the profile being the default
// value of the Profiles key ("<<Unnamed Profile>>" when it has none); reads fall
// back to HKCU\<product key>\FixedProfile\General. The support path is the
// value "ACAD" (folders joined by ";").
const ACHAR* acrxProductKey() { return ZK_ACAD_PRODUCT_KEY; }

namespace {
// found tells a missing value from an empty one, as both return an empty string. A null value name
// reads the key's default value. Values that are not text count as missing, and REG_EXPAND_SZ text
// is returned without expanding it.
std::wstring regString(HKEY root, const std::wstring& key, const wchar_t* value, bool& found) {
    found = false;
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return L"";
    DWORD type = 0, size = 0;
    std::wstring out;
    // The first query asks only for type and size, the second fetches the data. The buffer has one
    // zeroed character more than the value needs, so text stored without its terminator still ends
    // properly.
    if (RegQueryValueExW(k, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, 0);
        DWORD sz = (DWORD)(buf.size() * sizeof(wchar_t));
        if (RegQueryValueExW(k, value, nullptr, &type, (LPBYTE)buf.data(), &sz) == ERROR_SUCCESS) {
            out = buf.data();
            found = true;
        }
    }
    RegCloseKey(k);
    return out;
}
// HKCU\<product>\Profiles\<current profile>; the current profile is the
// default value of the Profiles key.
std::wstring profileKey() {
    std::wstring profiles = std::wstring(acrxProductKey()) + L"\\Profiles";
    bool found;
    std::wstring cur = regString(HKEY_CURRENT_USER, profiles, nullptr, found);
    // An empty default value is treated like a missing one, since it would otherwise lead to a key
    // path with no profile in it.
    if (cur.empty()) cur = L"<<Unnamed Profile>>";
    return profiles + L"\\" + cur;
}
}  // namespace

// The current profile wins over FixedProfile, which wins over the built-in default. An empty name
// is refused because the registry would take it for the key's default value.
int acedGetEnv(const ACHAR* sym, ACHAR* var, size_t len) {
    if (!sym || !*sym || !var || len == 0) return RTERROR;
    bool found;
    std::wstring v = regString(HKEY_CURRENT_USER, profileKey() + L"\\General", sym, found);
    if (!found) v = regString(HKEY_CURRENT_USER, std::wstring(acrxProductKey()) + L"\\FixedProfile\\General", sym, found);
    // Saves default to this release's own drawing format (AutoCAD 2007).
    if (!found && zkEqualNoCase(sym, L"DefaultFormatForSave")) {
        v = L"36";
        found = true;
    }
    if (!found) {
        // The buffer is emptied on failure, so a caller that ignores the return code does not read
        // old contents.
        var[0] = 0;
        return RTERROR;
    }
    // len counts characters including the terminator. With len 4, "abc" fits, while "abcd" is cut
    // to "abc" and reported as truncated.
    if (v.size() >= len) {
        wmemcpy(var, v.c_str(), len - 1);
        var[len - 1] = 0;
        return RTINPUTTRUNCATED;
    }
    wcscpy(var, v.c_str());
    return RTNORM;
}

// Writes to the profile's General key, the first place acedGetEnv looks, so a value set here hides
// one of the same name under FixedProfile.
int acedSetEnv(const ACHAR* sym, const ACHAR* val) {
    if (!sym || !*sym || !val) return RTERROR;
    HKEY k = nullptr;
    // Creates the key if it is missing and opens it otherwise, so the first value of a new profile
    // can be stored too.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (profileKey() + L"\\General").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return RTERROR;
    // The registry wants the size in bytes with the terminator included: "ab" is 3 *
    // sizeof(wchar_t).
    LSTATUS st = RegSetValueExW(k, sym, 0, REG_SZ, (const BYTE*)val, (DWORD)((wcslen(val) + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return st == ERROR_SUCCESS ? RTNORM : RTERROR;
}

// ---- file search
namespace {
// Directories and devices do not count, but a symbolic link to a regular file does, since stat
// follows links. native is filled in for the caller, which needs it to tell whether the path is
// absolute.
bool isFile(const std::wstring& path, std::string& native) {
    native = ZkNativePath(path);
    struct stat st;
    return !native.empty() && stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
std::wstring joinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    wchar_t last = folder.back();
    if (last == L'\\' || last == L'/') return folder + name;
    // Drive paths keep Windows' separator; native ones their own.
    bool drive = folder.size() >= 2 && folder[1] == L':';
    // A folder that already contains a backslash gets one too: "C:\fonts" and "a.shx" give
    // "C:\fonts\a.shx", while "/opt/fonts" gives "/opt/fonts/a.shx".
    return folder + (drive || folder.find(L'\\') != std::wstring::npos ? L"\\" : L"/") + name;
}
std::wstring hostFolder() {
    char buf[4096];
    // readlink does not terminate its result, so one byte of the buffer is held back for the zero
    // added below. On failure the folder is empty and acedFindFile leaves it out.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return L"";
    buf[n] = 0;
    std::wstring p = ZkFromNative(buf);
    return folderOf(p);
}
}  // namespace

// Collects the candidates first, then returns the first that is a regular file. The order is the
// name as given, the drawing's folder, the support path from left to right and the program's own
// folder, so an earlier folder hides files of the same name in later ones.
int acedFindFile(const ACHAR* fname, ACHAR* result, size_t len) {
    if (!fname || !*fname || !result || len == 0) return RTERROR;
    result[0] = 0;
    std::wstring name = fname;
    std::vector<std::wstring> tries;
    bool hasFolder = name.find_first_of(L"/\\") != std::wstring::npos || (name.size() >= 2 && name[1] == L':');
    tries.push_back(name);   // as given (relative to the current folder)
    // Only a name that starts at a root or a drive skips the search. A relative one with a folder,
    // such as "sub/a.dwg", is still tried under each search folder.
    if (!hasFolder || (name[0] != L'/' && name[0] != L'\\' && !(name.size() >= 2 && name[1] == L':'))) {
        std::wstring dwg = folderOf(docFile());
        if (!dwg.empty()) tries.push_back(joinPath(dwg, name));
        std::vector<ACHAR> buf(32768);
        // Only a complete list is used: one too long for the buffer returns RTINPUTTRUNCATED and
        // is passed over as a whole, so no folder name cut in half gets searched.
        if (acedGetEnv(L"ACAD", buf.data(), buf.size()) == RTNORM) {
            std::wstring list = buf.data(), item;
            // The loop runs one step past the last character so that the end closes an item just
            // as a semicolon does. For "A;B", A is added at i = 1 and B at i = 3; stopping earlier
            // would lose the last folder.
            for (size_t i = 0; i <= list.size(); ++i) {
                if (i == list.size() || list[i] == L';') {
                    while (!item.empty() && item.front() == L' ') item.erase(0, 1);
                    while (!item.empty() && item.back() == L' ') item.pop_back();
                    // Empty items, as in "A;;B", are dropped; joined with the name they would only
                    // repeat the first candidate.
                    if (!item.empty()) tries.push_back(joinPath(item, name));
                    item.clear();
                } else {
                    item += list[i];
                }
            }
        }
        std::wstring host = hostFolder();
        if (!host.empty()) tries.push_back(joinPath(host, name));
    }
    for (const auto& t : tries) {
        std::string native;
        if (!isFile(t, native)) continue;
        // A relative answer is made absolute against the current folder.
        std::wstring out = t;
        if (native[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd)) out = ZkFromNative(std::string(cwd) + "/" + native);
        }
        // A path that does not fit is refused, not cut, since a shortened path could name another
        // file. result is still empty then, and later candidates are not tried.
        if (out.size() >= len) return RTERROR;
        wcscpy(result, out.c_str());
        return RTNORM;
    }
    return RTERROR;
}

// Walks the paper space block in order and returns its first viewport, or a null id if the block
// cannot be opened or has none.
AcDbObjectId AcDbDatabase::paperSpaceVportId() const {
    AcDbBlockTableRecord* ps = nullptr;
    if (paperSpaceId().isNull() || acdbOpenObject(ps, paperSpaceId(), AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    AcDbObjectId found;
    AcDbBlockTableRecordIterator it(ps, true, true);
    for (; !it.done() && found.isNull(); it.step()) {
        AcDbObjectId id;
        // The class is read from the id, so the entities themselves need not be opened while
        // searching.
        if (it.getEntityId(id) == Acad::eOk && id.objectClass() && id.objectClass()->isDerivedFrom(AcDbViewport::desc()))
            found = id;
    }
    ps->close();
    return found;
}

// Uses the current document's database, which need not be the working database that the system
// variables go by. In tiled model space there is no viewport entity to name, so the id is null.
AcDbObjectId acedGetCurViewportObjectId() {
    AcApDocument* doc = curDoc();
    AcDbDatabase* db = doc ? doc->database() : nullptr;
    if (!db || db->tilemode()) return AcDbObjectId();
    return db->paperSpaceVportId();
}
