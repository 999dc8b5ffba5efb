// 3D solids, bodies and surfaces. What needs the solid modeller goes to its
// module (modeller.h), loaded with the first shape: entities without one,
// and files without our shapes, never load it.
//
// Files keep a shape as modeller data: "ZKSOLID", a version line ("1"), then
// the shape's B-rep text as upper-case hex lines of at most 240 characters.
// Modeller data without the marker (another program's) is kept with its group
// codes and written back unchanged; so is ours when it cannot be read.
#include <zkoptional.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "dbsurf.h"
#include "entdxf.h"
#include "modeller.h"

using namespace zkent;

// Gives 3D solids, bodies and surfaces their behaviour by handing a shape to a table of modeller
// functions, and files that shape in DWG and DXF. An entity owns its shape; data lines that gave
// no shape are kept in its place. Making a shape runs the modeller first and replaces the old one
// only on success. Filing goes through one shared writer and reader per format, with solids and
// surfaces adding their own fields after the modeller's. The table comes from zkModeller, which
// tries the module once and falls back to functions that fail or do nothing.
ZK_DEFINE_BUILTIN(AcDb3dSolid, AcDbEntity, L"3DSOLID", ACRX_CONSTRUCTOR_FN(AcDb3dSolid))
ZK_DEFINE_BUILTIN(AcDbBody, AcDbEntity, L"BODY", ACRX_CONSTRUCTOR_FN(AcDbBody))
ZK_DEFINE_BUILTIN(AcDbSurface, AcDbEntity, L"SURFACE", ACRX_CONSTRUCTOR_FN(AcDbSurface))
ZK_DEFINE_BUILTIN(AcDbLoftedSurface, AcDbSurface, L"LOFTEDSURFACE", ACRX_CONSTRUCTOR_FN(AcDbLoftedSurface))

namespace {
// Guards the single loading attempt; g_modeller is set inside it and stays null when the attempt
// fails.
std::once_flag g_modellerOnce;
const ZkModeller* g_modeller = nullptr;

// Stands in when the module cannot be loaded: nothing is made or read.
const ZkModeller& noModeller() {
    // Callers use the table's functions without testing them for null, so a function added to
    // ZkModeller and called here needs an entry too. Every maker fails and fromBrep gives null, so
    // with this table no shape comes into being. The static local is built once, on first use.
    static const ZkModeller none = [] {
        ZkModeller t{};
        t.destroy = [](ZkSolidShape*) {};
        t.usable = [](const ZkSolidShape*) { return false; };
        t.draw = [](const ZkSolidShape*, AcGiWorldDraw*) { return Adesk::kTrue; };
        t.transform = [](ZkSolidShape*, const AcGeMatrix3d&) { return Acad::eOk; };
        t.extents = [](const ZkSolidShape*, AcDbExtents&) { return Acad::eInvalidExtents; };
        t.explode = [](const ZkSolidShape*, AcDbVoidPtrArray&) { return Acad::eNotApplicable; };
        t.brep = [](const ZkSolidShape*) { return std::string(); };
        // The null result is what the readers act on: dwgInModeler turns it into a filer error,
        // while dxfInModeler keeps the data lines and reports success.
        t.fromBrep = [](const std::string&) -> ZkSolidShape* { return nullptr; };
        t.massProps = [](const ZkSolidShape*, double&, AcGePoint3d&) { return Acad::eNotApplicable; };
        t.area = [](const ZkSolidShape*, double&) { return Acad::eNotApplicable; };
        t.countEdges = [](const ZkSolidShape*) { return 0; };
        t.countFaces = [](const ZkSolidShape*) { return 0; };
        t.box = [](double, double, double, ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        t.frustum = [](double, double, double, double, ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        t.sphere = [](double, ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        t.torus = [](double, double, ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        t.wedge = [](double, double, double, ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        t.extrude = [](const AcDbRegion*, double, double, ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        t.extrudeAlongPath = [](const AcDbRegion*, const AcDbCurve*, double, ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        t.revolve = [](const AcDbRegion*, const AcGePoint3d&, const AcGeVector3d&, double, ZkSolidShape*&) {
            return Acad::eGeneralModelingFailure;
        };
        t.loft = [](const AcArray<AcDbEntity*>&, const AcArray<AcDbEntity*>&, const AcDbEntity*, const AcDbLoftOptions&, bool,
                    ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        t.boolean = [](int, const ZkSolidShape*, const ZkSolidShape*, ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        t.slice = [](const ZkSolidShape*, const AcGePlane&, bool, ZkSolidShape*&, ZkSolidShape*&) {
            return Acad::eGeneralModelingFailure;
        };
        t.thicken = [](const ZkSolidShape*, double, bool, ZkSolidShape*&) { return Acad::eGeneralModelingFailure; };
        return t;
    }();
    return none;
}

void destroyShape(ZkSolidShape* sh) {
    // The null test comes before zkModeller(), so destroying or refilling an entity that has no
    // shape does not load the module.
    if (sh) zkModeller().destroy(sh);
}
}  // namespace

const ZkModeller& zkModeller() {
    // A failed attempt also uses up the once flag: it is reported a single time and not repeated,
    // and later calls get the fallback table. Threads that arrive during the loading wait here
    // until it is settled.
    std::call_once(g_modellerOnce, [] {
        // Kept for the process: its shapes and its libraries' state live in it.
        static const ZkOptionalLibrary kModule{"libacad_modeller.so", "The solid modeller",
                                               "no solid is made and solids read keep their data",
                                               reinterpret_cast<const void*>(&zkModellerLoaded)};
        const ZkModeller* (*table)() = nullptr;
        const ZkOptionalName names[] = {{"zkModellerTable", ZkSlot(table)}};
        std::string why;
        // The function pointer is called only after opening succeeded. It may still return null,
        // in which case why is empty and the message below gets its own reason.
        if (ZkOpenOptional(kModule, names, &why)) g_modeller = table();
        if (!g_modeller) ZkSayUnavailable(kModule, why.empty() ? "zkModellerTable gave no table" : why);
    });
    return g_modeller ? *g_modeller : noModeller();
}

// Only looks, without loading: the answer is false before the first zkModeller() call and also
// after a failed one.
bool zkModellerLoaded() { return g_modeller != nullptr; }

namespace {
const wchar_t* const kMarker = L"ZKSOLID";
const wchar_t* const kVersion = L"1";

// ---- filing shared by solids and bodies
// The newer files' revision flag and identifier, kept with our shapes and others' data alike.
void dwgOutRevision(AcDbDwgFiler* f, const AcDbZkModelerData& d) {
    // Both branches of dwgOutModeler end with this pair and both branches of dwgInModeler read it,
    // so the order here binds the two functions below as well. The flag is written even when
    // negative, unlike in DXF.
    f->writeInt16(d.revision);
    f->writeString(d.guid.c_str());
}
Acad::ErrorStatus dwgInRevision(AcDbDwgFiler* f, AcDbZkModelerData& d) {
    f->readInt16(&d.revision);
    f->readString(d.guid);
    return f->filerStatus();
}
// The first byte tells the reader what follows. 1 means our own shape: a byte count and the B-rep
// text as raw bytes, without the marker or the hex used in DXF. 0 means kept data: the version, a
// line count, then each line with its group code. The revision pair closes both forms. An entity
// with neither shape nor lines takes the second form with a count of 0.
void dwgOutModeler(AcDbDwgFiler* f, const ZkSolidShape* sh, const AcDbZkModelerData& foreign) {
    if (sh) {
        f->writeUInt8(1);
        std::string t = zkModeller().brep(sh);
        f->writeUInt32((Adesk::UInt32)t.size());
        f->writeBytes(t.data(), (Adesk::UInt32)t.size());
        dwgOutRevision(f, foreign);
        return;
    }
    f->writeUInt8(0);
    f->writeInt16(foreign.version);
    f->writeUInt32((Adesk::UInt32)foreign.lines.size());
    for (const auto& l : foreign.lines) {
        f->writeInt16(l.first);
        f->writeString(l.second.c_str());
    }
    dwgOutRevision(f, foreign);
}


Acad::ErrorStatus dwgInModeler(AcDbDwgFiler* f, ZkSolidShape*& sh, AcDbZkModelerData& foreign) {
    // The old shape and data go first, so a failed read leaves the entity without a shape instead
    // of with one from before. sh must be null or a shape the caller owns.
    destroyShape(sh);
    sh = nullptr;
    foreign = AcDbZkModelerData();
    Adesk::UInt8 kind = 0;
    f->readUInt8(&kind);
    if (kind == 1) {
        Adesk::UInt32 n = 0;
        f->readUInt32(&n);
        // The count is compared with what is left in the file before any memory is taken for it. A
        // damaged count of 4000000000 in a short file ends here instead of asking for about 4 GB.
        if (f->filerStatus() != Acad::eOk || n > f->bytesLeft()) return f->setFilerStatus(Acad::eFilerError), Acad::eFilerError;
        std::string t(n, '\0');
        f->readBytes(&t[0], n);
        ZkSolidShape* s = f->filerStatus() == Acad::eOk ? zkModeller().fromBrep(t) : nullptr;
        // Text that gives no shape is an error here, because this branch keeps no lines to fall
        // back on. The status is also set on the filer, so callers that look only there see it
        // too.
        if (!s) return f->setFilerStatus(Acad::eFilerError), Acad::eFilerError;
        sh = s;
        return dwgInRevision(f, foreign);
    }
    f->readInt16(&foreign.version);
    Adesk::UInt32 n = 0;
    f->readUInt32(&n);
    // Counts at least six bytes for each line, two of them for the group code. With n = 100 there
    // must be 600 bytes left, or the resize below is not reached. The cast to size_t comes before
    // the multiplication, so on a 64-bit build a large n does not wrap around.
    if ((size_t)n * 6 > f->bytesLeft()) { f->setFilerStatus(Acad::eFilerError); return Acad::eFilerError; }
    foreign.lines.resize(n);
    for (auto& l : foreign.lines) {
        f->readInt16(&l.first);
        f->readString(l.second);
    }
    // Errors from the loop above surface here, as the returned value is the filer's status after
    // all the reads.
    return dwgInRevision(f, foreign);
}

void dxfOutModeler(AcDbDxfFiler* f, const ZkSolidShape* sh, const AcDbZkModelerData& foreign) {
    f->writeString(100, L"AcDbModelerGeometry");
    // A negative revision means there is no flag, so group 290 is left out and the reader keeps
    // its default. Both branches call this last, after the data lines.
    auto revision = [&] {
        if (foreign.revision >= 0) f->writeBool(290, foreign.revision != 0);
        if (!foreign.guid.empty()) f->writeString(2, foreign.guid.c_str());
    };
    if (!sh) {
        // a newer file's solid may carry no data lines at all (they sit elsewhere in its file)
        if (!foreign.lines.empty() || foreign.revision < 0) f->writeInt16(70, foreign.version);
        for (const auto& l : foreign.lines) f->writeString(l.first, l.second.c_str());
        revision();
        return;
    }
    // Our own shapes go out with modeller version 1, whatever version was kept from the file they
    // came from.
    f->writeInt16(70, 1);
    f->writeString(1, kMarker);
    f->writeString(1, kVersion);
    static const char* hx = "0123456789ABCDEF";
    std::string t = zkModeller().brep(sh);
    std::wstring line;
    // Each step takes 120 bytes, which gives 240 hex characters. A text of 300 bytes makes lines
    // of 240, 240 and 120 characters, and the inner limit stops the last one at the end of the
    // text. An empty text writes no line after the version.
    for (size_t i = 0; i < t.size(); i += 120) {
        line.clear();
        for (size_t k = i; k < std::min(t.size(), i + 120); ++k) {
            // The cast to unsigned char keeps bytes above 127 from becoming negative indexes into
            // hx. The letter Z, 0x5A, gives the two characters 5 and A.
            line += (wchar_t)hx[(unsigned char)t[k] >> 4];
            line += (wchar_t)hx[(unsigned char)t[k] & 15];
        }
        f->writeString(1, line.c_str());
    }
    revision();
}

// Reverses the hex lines of dxfOutModeler. False means the data is damaged; out may then hold the
// part decoded so far and must not be used.
bool unhex(const std::vector<std::pair<short, std::wstring>>& lines, std::string& out) {
    out.clear();
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::wstring& l = lines[i].second;
        if (l.size() % 2) return false;
        for (size_t k = 0; k < l.size(); k += 2) {
            int v = 0;
            for (int j = 0; j < 2; ++j) {
                wchar_t c = l[k + j];
                // Takes only the digits and upper-case letters that the writer produces, so a
                // lower-case letter counts as damage. For "5A" the digits are 5 and 10, and v
                // becomes 5 * 16 + 10 = 90, the letter Z.
                int d = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
                if (d < 0) return false;
                v = v * 16 + d;
            }
            out += (char)v;
        }
    }
    return true;
}

// Our own data becomes a shape; anything else, or ours damaged, stays as it came. Groups of the
// subclasses after the modeller's go to more(subclass, group).
template <class F>
Acad::ErrorStatus dxfInModeler(AcDbDxfFiler* f, ZkSolidShape*& sh, AcDbZkModelerData& foreign, F more) {
    // Starts empty, as the DWG reader does. Groups are then read up to the end of the entity's
    // data, so nothing is left for a caller to read afterwards; that is why the classes pass in a
    // function for their own groups.
    destroyShape(sh);
    sh = nullptr;
    foreign = AcDbZkModelerData();
    // Groups that come before the first subclass marker count as the modeller's.
    std::wstring sub = L"AcDbModelerGeometry";
    resbuf rb;
    while (!f->atEOF()) {
        // A failed read only ends the loop; the filer's status after it decides whether that was
        // an error.
        if (f->readItem(&rb) != Acad::eOk) break;
        if (rb.restype == 100) {
            sub = str(rb);
            continue;
        }
        // The same codes mean different things in different subclasses: 70 is the modeller's
        // version here but the normal option in AcDbLoftedSurface. The subclass therefore has to
        // be tested before the code.
        if (sub != L"AcDbModelerGeometry") more(sub, rb);
        else if (rb.restype == 70) foreign.version = rb.resval.rint;
        else if (rb.restype == 290) foreign.revision = rb.resval.rint != 0;
        else if (rb.restype == 2) foreign.guid = str(rb);
        else if ((rb.restype == 1 || rb.restype == 3) && foreign.lines.size() < 4000000) foreign.lines.emplace_back((short)rb.restype, str(rb));
    }
    Acad::ErrorStatus es = f->filerStatus();
    if (es != Acad::eOk) return es;
    if (foreign.lines.size() < 2 || foreign.lines[0].second != kMarker || foreign.lines[1].second != kVersion) return Acad::eOk;
    std::string t;
    ZkSolidShape* s = unhex(foreign.lines, t) ? zkModeller().fromBrep(t) : nullptr;
    if (!s) return Acad::eOk;
    sh = s;
    // Once there is a shape the lines are its duplicate and are dropped. The revision flag and
    // identifier stay, because the writers file them with the shape.
    foreign.lines.clear();
    return Acad::eOk;
}
// For a class without groups of its own, as AcDbBody: groups of later subclasses are read and
// dropped.
Acad::ErrorStatus dxfInModeler(AcDbDxfFiler* f, ZkSolidShape*& sh, AcDbZkModelerData& foreign) {
    return dxfInModeler(f, sh, foreign, [](const std::wstring&, const resbuf&) {});
}

}  // namespace

// What every entity of the modeller does alike with its shape.
#define ZK_MODELER_ENTITY(CLASS)                                                                                   \
    void CLASS::zkSetShape(ZkSolidShape* s) {                                                                      \
        destroyShape(m_shape);                                                                                     \
        m_shape = s;                                                                                               \
        if (s) m_foreign.lines.clear();                                                                            \
    }                                                                                                              \
    bool CLASS::isNull() const { return !m_shape || !zkModeller().usable(m_shape); }                               \
    Adesk::Boolean CLASS::subWorldDraw(AcGiWorldDraw* wd) { return m_shape ? zkModeller().draw(m_shape, wd) : Adesk::kTrue; } \
    Acad::ErrorStatus CLASS::subTransformBy(const AcGeMatrix3d& m) {                                               \
        return m_shape ? zkModeller().transform(m_shape, m) : Acad::eOk;                                           \
    }                                                                                                              \
    Acad::ErrorStatus CLASS::subGetGeomExtents(AcDbExtents& ext) const {                                           \
        return m_shape ? zkModeller().extents(m_shape, ext) : Acad::eInvalidExtents;                               \
    }                                                                                                              \
    Acad::ErrorStatus CLASS::subExplode(AcDbVoidPtrArray& out) const {                                             \
        return m_shape ? zkModeller().explode(m_shape, out) : Acad::eNotApplicable;                                \
    }
// In each of these classes zkSetShape takes ownership: it destroys the shape held before, so it
// must not be given that same one again. A new shape also drops the kept data lines, while null
// leaves them. Without a shape, drawing and transforming succeed and do nothing, extents and
// explode report an error, and none of them reaches zkModeller(). isNull() is also true for a
// shape the modeller calls unusable, which is not the same as a null pointer.
ZK_MODELER_ENTITY(AcDb3dSolid)
ZK_MODELER_ENTITY(AcDbBody)
ZK_MODELER_ENTITY(AcDbSurface)
#undef ZK_MODELER_ENTITY

// ---- solid
AcDb3dSolid::AcDb3dSolid() {}
// The entity owns its shape, so it is given back to the modeller that made it.
AcDb3dSolid::~AcDb3dSolid() { destroyShape(m_shape); }

// The made shape becomes the solid's.
#define ZK_SOLID_MAKE(call)                                  \
    ZkSolidShape* made = nullptr;                            \
    Acad::ErrorStatus es = zkModeller().call;                \
    if (es != Acad::eOk) return es;                          \
    assertWriteEnabled();                                    \
    zkSetShape(made);                                        \
    return Acad::eOk

// The macro is the whole body, return included, and the call inside it must put its result in
// made. The modeller runs before assertWriteEnabled, so on an error the solid has been neither
// changed nor marked as changed.
Acad::ErrorStatus AcDb3dSolid::createBox(double x, double y, double z) { ZK_SOLID_MAKE(box(x, y, z, made)); }
Acad::ErrorStatus AcDb3dSolid::createFrustum(double h, double rx, double ry, double top) { ZK_SOLID_MAKE(frustum(h, rx, ry, top, made)); }
Acad::ErrorStatus AcDb3dSolid::createSphere(double r) { ZK_SOLID_MAKE(sphere(r, made)); }
Acad::ErrorStatus AcDb3dSolid::createTorus(double major, double minor) { ZK_SOLID_MAKE(torus(major, minor, made)); }
Acad::ErrorStatus AcDb3dSolid::createWedge(double x, double y, double z) { ZK_SOLID_MAKE(wedge(x, y, z, made)); }
Acad::ErrorStatus AcDb3dSolid::extrude(const AcDbRegion* region, double height, double taper) {
    ZK_SOLID_MAKE(extrude(region, height, taper, made));
}
Acad::ErrorStatus AcDb3dSolid::extrudeAlongPath(const AcDbRegion* region, const AcDbCurve* path, double taper) {
    ZK_SOLID_MAKE(extrudeAlongPath(region, path, taper, made));
}
Acad::ErrorStatus AcDb3dSolid::revolve(const AcDbRegion* region, const AcGePoint3d& axisPoint, const AcGeVector3d& axisDir, double angle) {
    ZK_SOLID_MAKE(revolve(region, axisPoint, axisDir, angle, made));
}
Acad::ErrorStatus AcDb3dSolid::createLoftedSolid(AcArray<AcDbEntity*>& sections, AcArray<AcDbEntity*>& guides, AcDbEntity* path,
                                                 AcDbLoftOptions& options) {
    // The true asks for a solid; createLoftedSurface makes the same call with false.
    ZK_SOLID_MAKE(loft(sections, guides, path, options, true, made));
}
#undef ZK_SOLID_MAKE

Acad::ErrorStatus AcDb3dSolid::booleanOper(AcDb::BoolOperType op, AcDb3dSolid* other) {
    // A solid cannot be combined with itself: the last step empties other and would throw away the
    // result just stored.
    if (!other || other == this || !m_shape || !other->m_shape) return Acad::eInvalidInput;
    ZkSolidShape* made = nullptr;
    Acad::ErrorStatus es = zkModeller().boolean(op, m_shape, other->m_shape, made);
    if (es != Acad::eOk) return es;
    // Both solids are opened for change before either shape is replaced. From here on other gives
    // up its shape, which the result has taken in, but the entity itself remains with the caller.
    assertWriteEnabled();
    other->assertWriteEnabled();
    zkSetShape(made);   // may be empty: a subtraction can take everything away
    other->zkSetShape(nullptr);
    return Acad::eOk;
}

// This solid keeps the positive half. The negative half is made into a new solid only on request,
// and the caller then owns it; in every other case, errors included, negHalf is null.
Acad::ErrorStatus AcDb3dSolid::getSlice(const AcGePlane& plane, Adesk::Boolean getNegHalfToo, AcDb3dSolid*& negHalf) {
    negHalf = nullptr;
    if (!m_shape) return Acad::eInvalidInput;
    ZkSolidShape *pos = nullptr, *neg = nullptr;
    Acad::ErrorStatus es = zkModeller().slice(m_shape, plane, getNegHalfToo, pos, neg);
    if (es != Acad::eOk) return es;
    assertWriteEnabled();
    zkSetShape(pos);
    if (getNegHalfToo) {
        negHalf = new AcDb3dSolid();
        negHalf->zkSetShape(neg);
        // The new half takes over the general entity properties of the solid it was cut from.
        negHalf->setPropertiesFrom(this);
    }
    return Acad::eOk;
}

// A solid that only carries kept data has no shape to measure, so the mass properties and the area
// are refused and the edge and face counts below are 0.
Acad::ErrorStatus AcDb3dSolid::getMassProp(double& volume, AcGePoint3d& centroid) const {
    return m_shape ? zkModeller().massProps(m_shape, volume, centroid) : Acad::eNotApplicable;
}
Acad::ErrorStatus AcDb3dSolid::getArea(double& area) const { return m_shape ? zkModeller().area(m_shape, area) : Acad::eNotApplicable; }
int AcDb3dSolid::numEdges() const { return m_shape ? zkModeller().countEdges(m_shape) : 0; }
int AcDb3dSolid::numFaces() const { return m_shape ? zkModeller().countFaces(m_shape) : 0; }

Acad::ErrorStatus AcDb3dSolid::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    dwgOutModeler(f, m_shape, m_foreign);
    f->writeSoftPointerId(m_history);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3dSolid::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    es = dwgInModeler(f, m_shape, m_foreign);
    // The history id follows the modeller data by position, so after a failure there the filer
    // does not stand at the id and reading stops.
    if (es != Acad::eOk) return es;
    AcDbSoftPointerId h;
    f->readSoftPointerId(&h);
    m_history = h;
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3dSolid::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    dxfOutModeler(f, m_shape, m_foreign);
    f->writeString(100, L"AcDb3dSolid");
    if (!m_history.isNull()) f->writeObjectId(350, m_history);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3dSolid::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // Group 350 is written only when there is a history, so the old id is cleared first and a file
    // without the group leaves it null.
    m_history = AcDbObjectId();
    return dxfInModeler(f, m_shape, m_foreign, [&](const std::wstring& sub, const resbuf& rb) {
        // The group carries the handle as text, which acdbGetObjectId turns into an id.
        if (sub == L"AcDb3dSolid" && rb.restype == 350) acdbGetObjectId(m_history, rb.resval.rlname);
    });
}

// ---- body
AcDbBody::AcDbBody() {}
AcDbBody::~AcDbBody() { destroyShape(m_shape); }
Acad::ErrorStatus AcDbBody::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    dwgOutModeler(f, m_shape, m_foreign);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbBody::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    return dwgInModeler(f, m_shape, m_foreign);
}
Acad::ErrorStatus AcDbBody::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    dxfOutModeler(f, m_shape, m_foreign);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbBody::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    return dxfInModeler(f, m_shape, m_foreign);
}

// ---- surfaces
bool AcDbLoftOptions::operator==(const AcDbLoftOptions& o) const {
    // Every option counts, and the angles and magnitudes are compared exactly: 0.1 + 0.2 and 0.3
    // are different here. A new option has to be added to this chain or a change to it goes
    // unseen.
    return m_draftStart == o.m_draftStart && m_draftEnd == o.m_draftEnd && m_draftStartMag == o.m_draftStartMag &&
           m_draftEndMag == o.m_draftEndMag && m_arcLength == o.m_arcLength && m_noTwist == o.m_noTwist && m_align == o.m_align &&
           m_simplify == o.m_simplify && m_closed == o.m_closed && m_ruled == o.m_ruled && m_virtualGuide == o.m_virtualGuide &&
           m_normal == o.m_normal;
}

static void surfaceGroup(AcDbSurface* s, const std::wstring& sub, const resbuf& rb) {
    if (sub != L"AcDbSurface") return;
    // A negative density becomes 0 before the cast, as -1 would otherwise turn into 65535. The
    // value has meaning only for the two codes tested below.
    Adesk::UInt16 n = (Adesk::UInt16)std::max(0, (int)rb.resval.rint);
    if (rb.restype == 71) s->setUIsolineDensity(n);
    else if (rb.restype == 72) s->setVIsolineDensity(n);
}

AcDbSurface::AcDbSurface() {}
AcDbSurface::~AcDbSurface() { destroyShape(m_shape); }
Acad::ErrorStatus AcDbSurface::getArea(double& area) const { return m_shape ? zkModeller().area(m_shape, area) : Acad::eNotApplicable; }

Acad::ErrorStatus AcDbSurface::thicken(double t, bool bothSides, AcDb3dSolid*& solid) const {
    solid = nullptr;
    // isNull() asks more than a null test on m_shape would: a shape the modeller calls unusable is
    // refused as well.
    if (isNull()) return Acad::eInvalidInput;
    // Refuses infinities, values that are not numbers, and a thickness of practically zero, such
    // as 1e-13. A negative one passes: -2 goes to the modeller with its sign.
    if (!std::isfinite(t) || std::fabs(t) <= 1e-12) return Acad::eInvalidInput;
    ZkSolidShape* made = nullptr;
    Acad::ErrorStatus es = zkModeller().thicken(m_shape, t, bothSides, made);
    if (es != Acad::eOk) return es;
    // The surface stays as it was. The new solid owns the made shape, and the caller owns the
    // solid.
    solid = new AcDb3dSolid();
    solid->zkSetShape(made);
    solid->setPropertiesFrom(this);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSurface::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    dwgOutModeler(f, m_shape, m_foreign);
    // The two densities follow the modeller data, and AcDbLoftedSurface writes its options after
    // them. dwgInFields of both classes relies on that order.
    f->writeUInt16(m_uIsolines);
    f->writeUInt16(m_vIsolines);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSurface::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    es = dwgInModeler(f, m_shape, m_foreign);
    if (es != Acad::eOk) return es;
    f->readUInt16(&m_uIsolines);
    f->readUInt16(&m_vIsolines);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSurface::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    dxfOutModeler(f, m_shape, m_foreign);
    f->writeString(100, L"AcDbSurface");
    f->writeInt16(71, (Adesk::Int16)m_uIsolines);
    f->writeInt16(72, (Adesk::Int16)m_vIsolines);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbSurface::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // The densities have to be picked up while the modeller data is read, since dxfInModeler
    // leaves no groups behind it.
    return dxfInModeler(f, m_shape, m_foreign, [&](const std::wstring& sub, const resbuf& rb) { surfaceGroup(this, sub, rb); });
}

AcDbLoftedSurface::AcDbLoftedSurface() {}
Acad::ErrorStatus AcDbLoftedSurface::createLoftedSurface(AcArray<AcDbEntity*>& sections, AcArray<AcDbEntity*>& guides, AcDbEntity* path,
                                                         const AcDbLoftOptions& options) {
    ZkSolidShape* made = nullptr;
    Acad::ErrorStatus es = zkModeller().loft(sections, guides, path, options, false, made);
    if (es != Acad::eOk) return es;
    assertWriteEnabled();
    zkSetShape(made);
    // The options are remembered only for a loft that succeeded, so they describe the shape now
    // held.
    m_options = options;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLoftedSurface::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbSurface::dwgOutFields(f);
    const AcDbLoftOptions& o = m_options;
    // Four doubles, seven flags and the normal option, without codes or names. dwgInFields takes
    // them by index, so b[4] is closed because closed() is fifth in the list below.
    for (double d : {o.draftStart(), o.draftEnd(), o.draftStartMag(), o.draftEndMag()}) f->writeDouble(d);
    for (bool b : {o.arcLengthParam(), o.noTwist(), o.alignDirection(), o.simplify(), o.closed(), o.ruled(), o.virtualGuide()})
        f->writeBool(b);
    f->writeInt16((Adesk::Int16)o.normal());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLoftedSurface::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbSurface::dwgInFields(f);
    if (es != Acad::eOk) return es;
    double d[4] = {0, 0, 0, 0};
    for (double& v : d) f->readDouble(&v);
    bool b[7] = {};
    for (bool& v : b) f->readBool(&v);
    Adesk::Int16 n = 0;
    f->readInt16(&n);
    // Everything is read into locals first, so a file that breaks off leaves m_options as it was.
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    AcDbLoftOptions o;
    o.setDraftStart(d[0]);
    o.setDraftEnd(d[1]);
    o.setDraftStartMag(d[2]);
    o.setDraftEndMag(d[3]);
    o.setArcLengthParam(b[0]);
    o.setNoTwist(b[1]);
    o.setAlignDirection(b[2]);
    o.setSimplify(b[3]);
    o.setClosed(b[4]);
    o.setRuled(b[5]);
    o.setVirtualGuide(b[6]);
    // Only 0 to 5 is cast to the enumeration; a stored 7, for example, becomes kNoNormal.
    o.setNormal(n >= 0 && n <= 5 ? (AcDbLoftOptions::NormalOption)n : AcDbLoftOptions::kNoNormal);
    m_options = o;
    return Acad::eOk;
}
// AutoCAD's groups: the placing matrix (identity: the shape is in place), the normal option at both ends,
// draft angles and magnitudes, then the switches.
Acad::ErrorStatus AcDbLoftedSurface::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbSurface::dxfOutFields(f);
    const AcDbLoftOptions& o = m_options;
    f->writeString(100, L"AcDbLoftedSurface");
    // Sixteen values of a 4 by 4 matrix: i % 5 is 0 at 0, 5, 10 and 15, which are the diagonal.
    for (int i = 0; i < 16; ++i) f->writeDouble(40, i % 5 == 0 ? 1.0 : 0.0);
    f->writeInt16(70, (Adesk::Int16)o.normal());
    // There is one normal option for both ends, so it is written twice; dxfInFields takes it from
    // group 70 alone.
    f->writeInt16(71, (Adesk::Int16)o.normal());
    f->writeDouble(41, o.draftStart());
    f->writeDouble(42, o.draftEnd());
    f->writeDouble(43, o.draftStartMag());
    f->writeDouble(44, o.draftEndMag());
    f->writeBool(290, o.arcLengthParam());
    f->writeBool(291, o.noTwist());
    f->writeBool(292, o.alignDirection());
    f->writeBool(293, o.simplify());
    f->writeBool(294, o.closed());
    f->writeBool(295, true);
    f->writeBool(296, o.ruled());
    f->writeBool(297, o.virtualGuide());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLoftedSurface::dxfInFields(AcDbDxfFiler* f) {
    // Calls the AcDbEntity reader and not the AcDbSurface one, which would read all the remaining
    // groups and leave none of the loft's. The surface's own groups are passed to surfaceGroup
    // below instead.
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    AcDbLoftOptions o;
    es = dxfInModeler(f, m_shape, m_foreign, [&](const std::wstring& sub, const resbuf& rb) {
        if (sub != L"AcDbLoftedSurface") return surfaceGroup(this, sub, rb);
        bool on = rb.resval.rint != 0;
        switch (rb.restype) {
        // A value outside 0 to 5 is passed over, so the option keeps the default of a new
        // AcDbLoftOptions. The same goes for groups the file does not have.
        case 70: if (rb.resval.rint >= 0 && rb.resval.rint <= 5) o.setNormal((AcDbLoftOptions::NormalOption)rb.resval.rint); break;
        case 41: o.setDraftStart(rb.resval.rreal); break;
        case 42: o.setDraftEnd(rb.resval.rreal); break;
        case 43: o.setDraftStartMag(rb.resval.rreal); break;
        case 44: o.setDraftEndMag(rb.resval.rreal); break;
        case 290: o.setArcLengthParam(on); break;
        case 291: o.setNoTwist(on); break;
        case 292: o.setAlignDirection(on); break;
        case 293: o.setSimplify(on); break;
        case 294: o.setClosed(on); break;
        case 296: o.setRuled(on); break;
        case 297: o.setVirtualGuide(on); break;
        default: break;
        }
    });
    // Replaces all the options at once, so none from before the read survives.
    m_options = o;
    return es;
}

