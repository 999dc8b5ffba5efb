// Dimensions: the common part (text, filing, the drawn block) and the linear kinds (geometry, explode, DXF).
#include <cmath>
#include <cstdio>
#include "dbdim.h"
#include "dbsymtb.h"
#include "ent_dim_impl.h"

using namespace zkent;
using namespace zkdim;

// Keeps what the dimension classes share (text, style, filing, the drawn block) and gives the
// rotated and aligned kinds their geometry. A linear kind supplies direction(); feet() then finds
// where the extension lines meet the dimension line, and text position, extents and explode build
// on those two feet. The drawing lives in a block of its own: closing after an edit calls
// recomputeDimBlock, which explodes the dimension and puts the pieces in a new block. The flags
// m_movedOnly and m_blockFresh carry word from dimTransform and recomputeDimBlock to subClose,
// which acts on them and clears them.
ZK_DEFINE_BUILTIN(AcDbDimension, AcDbEntity, L"", nullptr)
ZK_DEFINE_BUILTIN(AcDbRotatedDimension, AcDbDimension, L"DIMENSION", ACRX_CONSTRUCTOR_FN(AcDbRotatedDimension))
ZK_DEFINE_BUILTIN(AcDbAlignedDimension, AcDbDimension, L"DIMENSION", ACRX_CONSTRUCTOR_FN(AcDbAlignedDimension))
ZK_DEFINE_BUILTIN(AcDbRadialDimension, AcDbDimension, L"DIMENSION", ACRX_CONSTRUCTOR_FN(AcDbRadialDimension))
ZK_DEFINE_BUILTIN(AcDbDiametricDimension, AcDbDimension, L"DIMENSION", ACRX_CONSTRUCTOR_FN(AcDbDiametricDimension))
ZK_DEFINE_BUILTIN(AcDb2LineAngularDimension, AcDbDimension, L"DIMENSION", ACRX_CONSTRUCTOR_FN(AcDb2LineAngularDimension))
ZK_DEFINE_BUILTIN(AcDb3PointAngularDimension, AcDbDimension, L"DIMENSION", ACRX_CONSTRUCTOR_FN(AcDb3PointAngularDimension))

namespace {
// Reads the record straight from the id without opening it, so there is nothing to close. The
// result can be null, and the caller needs a fallback for that.
const AcDbDimStyleTableRecord* styleRecord(AcDbObjectId id) {
    if (!id.isValid() || id.isErased() || !id.stub()) return nullptr;
    return AcDbDimStyleTableRecord::cast(id.stub()->obj);
}
// Where the extension lines from p1 and p2 meet the dimension line through dl along d: square to it,
// or at the oblique angle (measured in the plane) when one is set and not along the line itself.
void feet(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& dl, const AcGeVector3d& d, const AcGeVector3d& n,
          double oblique, AcGePoint3d& f1, AcGePoint3d& f2) {
    // Goes from each origin along e until the distance across to the dimension line is used up.
    // With d along x, the dimension line at y = 3 and an origin at (0,0), the foot is (0,3); at an
    // oblique angle of 45 degrees it is (3,3).
    AcGeVector3d across = n.crossProduct(d);
    AcGeVector3d e = across;
    if (oblique != 0 && std::isfinite(oblique)) {
        AcGeVector3d o = ocsDir(oblique, n);
        // A direction close to the dimension line's own would hardly meet it and would bring k
        // near zero, so the square direction stays.
        if (std::fabs(o.dotProduct(across)) > 1e-9) e = o;
    }
    double k = e.dotProduct(across);
    f1 = p1 + e * ((dl - p1).dotProduct(across) / k);
    f2 = p2 + e * ((dl - p2).dotProduct(across) / k);
}
// The oblique angle after a transform (normal already moved); o is its old direction. A line at angle 0
// would read as "not oblique", so the same line is kept as pi.
double turnOblique(double oblique, AcGeVector3d o, const AcGeMatrix3d& m, const AcGeVector3d& n) {
    // Zero stands for "not set" and must survive any transform as zero.
    if (oblique == 0) return 0;
    o.transformBy(m);
    // An extension line has no head or tail, so angles half a turn apart are one. An angle of 90
    // degrees turned back by 90 comes out as 0 and is kept as pi.
    double a = std::fmod(ocsAngle(o, n), kPi);
    return a < 1e-12 || kPi - a < 1e-12 ? kPi : a;
}
AcGePoint3d linearTextPos(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& dl, const AcGeVector3d& d,
                          const AcGeVector3d& n, double oblique, const AcDbDimension::Vars& v) {
    AcGePoint3d f1, f2;
    feet(p1, p2, dl, d, n, oblique, f1, f2);
    AcGePoint3d mid = f1 + (f2 - f1) * 0.5;
    // Up follows the reading direction and not d, so the text sits above the line as read even
    // when the points run the other way. The offset is the gap plus half the text height, because
    // the position is the middle of the text.
    AcGeVector3d up = n.crossProduct(ocsDir(readableAngle(d, n), n));
    return mid + up * (v.gap + v.txt / 2);
}
Acad::ErrorStatus explodeLinear(const AcDbDimension* dim, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& dl,
                   const AcGeVector3d& d, double oblique, AcDbVoidPtrArray& ents) {
    Pieces out(dim, ents);
    const AcDbDimension::Vars& v = out.vars();
    AcGeVector3d n = dim->normal();
    AcGePoint3d f1, f2;
    feet(p1, p2, dl, d, n, oblique, f1, f2);
    // extension lines: a gap off the object, a little past the dimension line
    for (int i = 0; i < 2; ++i) {
        const AcGePoint3d& p = i ? p2 : p1;
        const AcGePoint3d& f = i ? f2 : f1;
        AcGeVector3d u = f - p;
        // An origin lying on the dimension line has no extension line, and a zero vector has no
        // direction to normalise.
        if (u.length() <= 1e-12) continue;
        u.normalize();
        out.line(p + u * v.exo, f + u * v.exe);
    }
    AcGeVector3d a = f2 - f1;
    // a runs from the first foot to the second, which may be against d, so arrows and overshoot
    // point outwards whichever way the points lie. Coinciding feet leave just d to go by.
    if (a.length() > 1e-12) a.normalize();
    else a = d;
    // ticks let the dimension line run on past the extension lines
    double dle = v.tsz > 0 ? v.dle : 0;
    out.line(f1 - a * dle, f2 + a * dle);
    if (f1.distanceTo(f2) > 1e-12) {
        out.arrow(1, f1, -a);
        out.arrow(2, f2, a);
    }
    out.text(readableAngle(d, n));
    return out.finish();
}
void linearExtents(const AcDbDimension* dim, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& dl,
                   const AcGeVector3d& d, double oblique, AcDbExtents& ext) {
    ext = AcDbExtents();
    AcGePoint3d f1, f2;
    feet(p1, p2, dl, d, dim->normal(), oblique, f1, f2);
    addPoints(ext, {p1, p2, f1, f2, dim->textPosition()});
}
}  // namespace

// ---- common part
AcDbDimension::AcDbDimension() : m_userTextPos(false), m_elevation(0), m_normal(0, 0, 1) {}
Acad::ErrorStatus AcDbDimension::setNormal(const AcGeVector3d& v) {
    if (v.isZeroLength()) return Acad::eInvalidInput;
    m_normal = v.normal();
    return Acad::eOk;
}
// m_textPos counts when one of the two flags is set; otherwise it may hold an old value, and the
// place is worked out from the geometry.
AcGePoint3d AcDbDimension::textPosition() const { return m_userTextPos || m_keptTextPos ? m_textPos : defaultTextPosition(); }
Acad::ErrorStatus AcDbDimension::setTextAttachment(AcDbMText::AttachmentPoint a) {
    if (a < AcDbMText::kTopLeft || a > AcDbMText::kBottomRight) return Acad::eInvalidInput;
    m_attachment = a;
    return Acad::eOk;
}
// Gives the user's text with its first "<>" replaced by the measured value. A text without the
// mark stands as typed, and an empty one gives the value alone. With "2x <>", a length of 12.5,
// two decimals and a comma as separator, the result is "2x 12,50".
std::wstring AcDbDimension::formattedText() const {
    double m = 0;
    measurement(m);
    Vars v = styleVars();
    int kind = valueKind(), dec = v.dec;
    if (kind == 3) {
        m *= kDeg;
        dec = v.adec;
    }
    // Keeps "nan", "inf" and a negative zero out of the text.
    if (!std::isfinite(m) || std::fabs(m) < 1e-12) m = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", dec, m);
    // In drawing text, %%c is the code for the diameter sign and %%d the one for the degree sign.
    std::wstring value = kind == 1 ? L"R" : kind == 2 ? L"%%c" : L"";
    for (const char* c = buf; *c; ++c) value += (*c == '.') ? v.dsep : (wchar_t)*c;
    if (kind == 3) value += L"%%d";
    if (m_text.empty()) return value;
    std::wstring out = m_text;
    size_t at = out.find(L"<>");
    if (at != std::wstring::npos) out.replace(at, 2, value);
    return out;
}
// dwgInFields reads this very sequence, so a field added or moved here must be there as well. The
// linear kinds file their own fields after it.
Acad::ErrorStatus AcDbDimension::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writeHardPointerId(m_style);
    f->writeHardPointerId(m_block);
    f->writeString(m_text.c_str());
    f->writeString(m_blockName.c_str());
    f->writePoint3d(m_textPos);
    f->writeBool(m_userTextPos);
    f->writeDouble(m_elevation);
    f->writeVector3d(m_normal);
    f->writeBool(m_keptTextPos);
    f->writeInt16((Adesk::Int16)m_attachment);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbDimension::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    AcDbHardPointerId s, b;
    f->readHardPointerId(&s);
    f->readHardPointerId(&b);
    m_style = s;
    m_block = b;
    f->readString(m_text);
    f->readString(m_blockName);
    f->readPoint3d(&m_textPos);
    f->readBool(&m_userTextPos);
    f->readDouble(&m_elevation);
    f->readVector3d(&m_normal);
    bool kept = false;
    Adesk::Int16 attachment = AcDbMText::kMiddleCenter;
    f->readBool(&kept);
    f->readInt16(&attachment);
    m_keptTextPos = kept;
    // A stored number outside the attachment points is never made one.
    m_attachment = attachment >= AcDbMText::kTopLeft && attachment <= AcDbMText::kBottomRight ? (AcDbMText::AttachmentPoint)attachment
                                                                                             : AcDbMText::kMiddleCenter;
    return f->filerStatus();
}
// Writes the shared groups, after which the subclass adds its own. type is the subclass's number
// for the low bits of group 70.
void AcDbDimension::dimOut(AcDbDxfFiler* f, int type) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbDimension");
    std::wstring block = m_blockName;
    if (!m_block.isErased())
        if (auto* r = zkObjectAs<AcDbSymbolTableRecord>(m_block)) block = r->name();
    if (!block.empty()) f->writeString(2, block.c_str());
    f->writePoint3d(10, dimDefPoint());
    AcGePoint3d tp = textPosition();
    // Group 11 is filed in the plane's own coordinates, while group 10 is written as dimDefPoint()
    // gives it. dimIn turns the text point back.
    if (m_normal != AcGeVector3d::kZAxis) tp.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    f->writePoint3d(11, tp);
    // 32: the block belongs to this dimension alone (as AutoCAD always writes it); 128: text moved by the user
    f->writeInt16(70, (Adesk::Int16)(type | 32 | (m_userTextPos ? 128 : 0)));
    f->writeInt16(71, (Adesk::Int16)m_attachment);
    double m = 0;
    measurement(m);
    f->writeDouble(42, m);
    if (!m_text.empty()) f->writeString(1, m_text.c_str());
    std::wstring style = L"Standard";
    if (const AcDbDimStyleTableRecord* r = styleRecord(m_style)) style = r->name();
    f->writeString(3, style.c_str());
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
}
// One pass reads the shared groups and those of the subclasses, because the filer moves on as it
// is read. Shared values go to the members, the rest into g, from which the linear kinds take
// theirs if the status is eOk.
Acad::ErrorStatus AcDbDimension::dimIn(AcDbDxfFiler* f, Groups& g) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    // Held back until the loop ends, since the normal in group 210 may arrive after the text point
    // that needs it.
    AcGePoint3d tp;
    AcGeVector3d n(0, 0, 1);
    int type = 0, attachment = AcDbMText::kMiddleCenter;
    bool textSeen = false;
    std::wstring style;
    auto real = [](const resbuf& rb, double& v) { if (std::isfinite(rb.resval.rreal)) v = rb.resval.rreal / kDeg; };
    // The arc length subclass gives 70, 71, 40 and 41 meanings of its own.
    bool arcSub = false;
    resbuf item;
    auto each = [&](const resbuf& rb) {
        // Returning from this switch keeps its codes from getting their shared meanings; a code
        // not listed here goes on to the common switch.
        if (arcSub) {
            switch (rb.restype) {
            case 70: g.arc70 = rb.resval.rint; return;
            case 71: g.arc71 = rb.resval.rint; return;
            case 40: if (std::isfinite(rb.resval.rreal)) g.arc40 = rb.resval.rreal; return;
            case 41: if (std::isfinite(rb.resval.rreal)) g.arc41 = rb.resval.rreal; return;
            case 16: g.arc16 = pt(rb); return;
            case 17: g.p17 = pt(rb); return;
            default: break;
            }
        }
        switch (rb.restype) {
        case 2: m_blockName = str(rb); break;
        case 10: g.def = pt(rb); break;
        case 11: tp = pt(rb); textSeen = true; break;
        case 13: g.x1 = pt(rb); break;
        case 14: g.x2 = pt(rb); break;
        case 15: g.p15 = pt(rb); break;
        case 16: g.p16 = pt(rb); break;
        case 40: if (std::isfinite(rb.resval.rreal)) g.leader = rb.resval.rreal; break;
        // rotSeen notes that the group was there at all, which an angle of 0 alone could not tell.
        case 50: real(rb, g.rotation); g.rotSeen = true; break;
        case 52: real(rb, g.oblique); break;
        case 51: real(rb, g.horizontal); g.horizontal = -g.horizontal; break;
        case 70: type = rb.resval.rint; break;
        case 71: attachment = rb.resval.rint; break;
        case 1: m_text = str(rb); break;
        case 3: style = str(rb); break;
        case 210: if (!vec(rb).isZeroLength()) n = vec(rb).normal(); break;
        default: break;
        }
    };
    while (!f->atEOF()) {
        if (f->readItem(&item) != Acad::eOk) break;
        if (item.restype == 100) {
            // Each subclass marker sets this anew, so the special meanings end at the next marker.
            arcSub = str(item) == L"AcDbArcDimension";
            continue;
        }
        each(item);
    }
    es = f->filerStatus();
    m_normal = n;
    if (n != AcGeVector3d::kZAxis) {
        // The points of groups 11 and 16 come in the plane's coordinates and are brought to world
        // ones here, now that the normal is known.
        tp.transformBy(AcGeMatrix3d::planeToWorld(n));
        g.p16.transformBy(AcGeMatrix3d::planeToWorld(n));
    }
    // The two text flags exclude each other: this one wins, and the other is set just for a text
    // point the user did not move. With neither, the place is worked out.
    m_userTextPos = (type & 128) != 0;
    // The text stays where the file has it, moved by the user or not.
    m_keptTextPos = textSeen && !m_userTextPos;
    if (m_userTextPos || m_keptTextPos) m_textPos = tp;
    // A stored number outside the attachment points is never made one.
    m_attachment = attachment >= AcDbMText::kTopLeft && attachment <= AcDbMText::kBottomRight ? (AcDbMText::AttachmentPoint)attachment
                                                                                             : AcDbMText::kMiddleCenter;
    AcDbDatabase* db = f->database();
    // An unknown style name leaves m_style as it was. An unknown block name leaves m_block alone
    // but stays in m_blockName, so dimOut can still write it.
    if (db && !style.empty()) {
        auto* t = zkObjectAs<AcDbSymbolTable>(db->dimStyleTableId());
        AcDbObjectId id;
        if (t && t->getAt(style.c_str(), id) == Acad::eOk) m_style = id;
    }
    if (db && !m_blockName.empty()) {
        auto* t = zkObjectAs<AcDbSymbolTable>(db->blockTableId());
        AcDbObjectId id;
        if (t && t->getAt(m_blockName.c_str(), id) == Acad::eOk) m_block = id;
    }
    // The low three bits are the kind. A value of 161 is 128 + 32 + 1: text moved by the user, a
    // block of its own, and kind 1, the aligned one.
    g.type = type & 7;
    g.flags = type;
    return es;
}
// The shared half of subTransformBy. It replaces the normal, so a caller must take directions
// measured against the old normal beforehand, and move its own points after this has succeeded.
Acad::ErrorStatus AcDbDimension::dimTransform(const AcGeMatrix3d& m) {
    if (!m.isUniScaledOrtho()) return Acad::eCannotScaleNonUniformly;
    AcGeVector3d n = m_normal;
    n.transformBy(m);
    if (n.isZeroLength()) return Acad::eInvalidInput;
    m_normal = n.normal();
    if (m_userTextPos || m_keptTextPos) m_textPos.transformBy(m);
    m_elevation *= m.scale();
    // Tells subClose that the text may keep its place, since it has moved along with the
    // dimension.
    m_movedOnly = true;
    xDataTransformBy(m);
    return Acad::eOk;
}

// ---- linear: the rotated and the aligned dimension are one shape, two extension line origins and a
// point on the dimension line measured along direction(); only that direction and the rotation the
// rotated one keeps differ.
namespace {
void transformLinear(const AcGeMatrix3d& m, AcGePoint3d& x1, AcGePoint3d& x2, AcGePoint3d& dl) {
    x1.transformBy(m);
    x2.transformBy(m);
    dl.transformBy(m);
}
// The rotation is filed between the points and the oblique angle when there is one.
Acad::ErrorStatus writeLinear(AcDbDwgFiler* f, const AcGePoint3d& x1, const AcGePoint3d& x2, const AcGePoint3d& dl,
                              const double* rotation, double oblique) {
    // readLinear follows the same order. Both must be given the same choice of rotation, or the
    // oblique angle would be read from the wrong place.
    f->writePoint3d(x1);
    f->writePoint3d(x2);
    f->writePoint3d(dl);
    if (rotation) f->writeDouble(*rotation);
    f->writeDouble(oblique);
    return f->filerStatus();
}
Acad::ErrorStatus readLinear(AcDbDwgFiler* f, AcGePoint3d& x1, AcGePoint3d& x2, AcGePoint3d& dl, double* rotation,
                             double& oblique) {
    f->readPoint3d(&x1);
    f->readPoint3d(&x2);
    f->readPoint3d(&dl);
    if (rotation) f->readDouble(rotation);
    f->readDouble(&oblique);
    return f->filerStatus();
}
void writeLinearDxf(AcDbDxfFiler* f, const AcGePoint3d& x1, const AcGePoint3d& x2, const double* rotation, double oblique) {
    f->writeString(100, L"AcDbAlignedDimension");
    f->writePoint3d(13, x1);
    f->writePoint3d(14, x2);
    if (rotation) f->writeDouble(50, *rotation * kDeg);
    if (oblique != 0) f->writeDouble(52, oblique * kDeg);
}
// The points and the oblique angle of groups read with status es (nothing taken when that failed).
template <class Groups>
Acad::ErrorStatus takeLinear(Acad::ErrorStatus es, const Groups& g, AcGePoint3d& x1, AcGePoint3d& x2, AcGePoint3d& dl,
                             double& oblique) {
    if (es != Acad::eOk) return es;
    dl = g.def;
    x1 = g.x1;
    x2 = g.x2;
    oblique = g.oblique;
    return es;
}
}  // namespace

// Defines the members that are the same for both linear kinds. DIM must have direction(), m_x1,
// m_x2, m_dl and m_oblique; ROTATION is a pointer to the stored rotation, or null. The measurement
// is the distance between the origins projected on direction(): for (0,0) and (3,4), a rotated one
// at angle 0 gives 3 and an aligned one 5. Explode refuses points that are not finite.
#define ZK_DEFINE_LINEAR_DIM(DIM, ROTATION)                                                              \
    Acad::ErrorStatus DIM::measurement(double& v) const {                                                \
        v = std::fabs((m_x2 - m_x1).dotProduct(direction()));                                            \
        return Acad::eOk;                                                                                \
    }                                                                                                    \
    AcGePoint3d DIM::defaultTextPosition() const {                                                       \
        return linearTextPos(m_x1, m_x2, m_dl, direction(), m_normal, m_oblique, styleVars());           \
    }                                                                                                    \
    Acad::ErrorStatus DIM::subGetGeomExtents(AcDbExtents& ext) const {                                   \
        linearExtents(this, m_x1, m_x2, m_dl, direction(), m_oblique, ext);                              \
        return Acad::eOk;                                                                                \
    }                                                                                                    \
    Acad::ErrorStatus DIM::subExplode(AcDbVoidPtrArray& ents) const {                                    \
        if (!finiteAll({m_x1, m_x2, m_dl})) return Acad::eInvalidInput;                                  \
        return explodeLinear(this, m_x1, m_x2, m_dl, direction(), m_oblique, ents);                      \
    }                                                                                                    \
    Acad::ErrorStatus DIM::dwgOutFields(AcDbDwgFiler* f) const {                                         \
        AcDbDimension::dwgOutFields(f);                                                                  \
        return writeLinear(f, m_x1, m_x2, m_dl, ROTATION, m_oblique);                                    \
    }                                                                                                    \
    Acad::ErrorStatus DIM::dwgInFields(AcDbDwgFiler* f) {                                                \
        Acad::ErrorStatus es = AcDbDimension::dwgInFields(f);                                            \
        if (es != Acad::eOk) return es;                                                                  \
        return readLinear(f, m_x1, m_x2, m_dl, ROTATION, m_oblique);                                     \
    }

// ---- rotated
AcDbRotatedDimension::AcDbRotatedDimension() : m_rotation(0), m_oblique(0) {}
AcDbRotatedDimension::AcDbRotatedDimension(double rotation, const AcGePoint3d& x1, const AcGePoint3d& x2, const AcGePoint3d& dl,
                                           const ACHAR* text, AcDbObjectId style)
    : m_x1(x1), m_x2(x2), m_dl(dl), m_rotation(normAngle(rotation)), m_oblique(0) {
    setDimensionText(text);
    setDimensionStyle(style);
}
Acad::ErrorStatus AcDbRotatedDimension::setRotation(double r) {
    if (!std::isfinite(r)) return Acad::eInvalidInput;
    m_rotation = normAngle(r);
    return Acad::eOk;
}
AcGeVector3d AcDbRotatedDimension::direction() const { return ocsDir(m_rotation, m_normal); }
Acad::ErrorStatus AcDbRotatedDimension::subTransformBy(const AcGeMatrix3d& m) {
    // Both directions are taken as vectors in the old plane and turned back into angles against
    // the new normal, since a bare angle loses its meaning once the plane changes.
    AcGeVector3d d = direction(), o = ocsDir(m_oblique, m_normal);
    Acad::ErrorStatus es = dimTransform(m);
    if (es != Acad::eOk) return es;
    d.transformBy(m);
    m_rotation = ocsAngle(d, m_normal);
    m_oblique = turnOblique(m_oblique, o, m, m_normal);
    transformLinear(m, m_x1, m_x2, m_dl);
    return Acad::eOk;
}
ZK_DEFINE_LINEAR_DIM(AcDbRotatedDimension, &m_rotation)
Acad::ErrorStatus AcDbRotatedDimension::dxfOutFields(AcDbDxfFiler* f) const {
    dimOut(f, 0);
    writeLinearDxf(f, m_x1, m_x2, &m_rotation, m_oblique);
    f->writeString(100, L"AcDbRotatedDimension");
    return f->filerStatus();
}
Acad::ErrorStatus AcDbRotatedDimension::dxfInFields(AcDbDxfFiler* f) {
    Groups g;
    Acad::ErrorStatus es = takeLinear(dimIn(f, g), g, m_x1, m_x2, m_dl, m_oblique);
    if (es != Acad::eOk) return es;
    m_rotation = normAngle(g.rotation);
    // an aligned one read into this kind measures along its own two points
    if (g.type == 1 || !g.rotSeen) {
        AcGeVector3d d = m_x2 - m_x1;
        // Points (0,0) and (3,3) give 45 degrees; coinciding points have no direction and give 0.
        m_rotation = d.isZeroLength() ? 0 : ocsAngle(d, m_normal);
    }
    return es;
}

// ---- aligned
AcDbAlignedDimension::AcDbAlignedDimension() : m_oblique(0) {}
AcDbAlignedDimension::AcDbAlignedDimension(const AcGePoint3d& x1, const AcGePoint3d& x2, const AcGePoint3d& dl, const ACHAR* text,
                                           AcDbObjectId style)
    : m_x1(x1), m_x2(x2), m_dl(dl), m_oblique(0) {
    setDimensionText(text);
    setDimensionStyle(style);
}
AcGeVector3d AcDbAlignedDimension::direction() const {
    AcGeVector3d d = m_x2 - m_x1;
    // keep the direction in the dimension's plane
    d -= m_normal * d.dotProduct(m_normal);
    // Points that coincide, or lie apart along the normal alone, have no direction in the plane,
    // so the plane's angle 0 stands in.
    return d.isZeroLength() ? ocsDir(0, m_normal) : d.normal();
}
Acad::ErrorStatus AcDbAlignedDimension::subTransformBy(const AcGeMatrix3d& m) {
    // The direction is not stored and follows from the moved points, so just the oblique angle has
    // to be turned.
    AcGeVector3d o = ocsDir(m_oblique, m_normal);
    Acad::ErrorStatus es = dimTransform(m);
    if (es != Acad::eOk) return es;
    m_oblique = turnOblique(m_oblique, o, m, m_normal);
    transformLinear(m, m_x1, m_x2, m_dl);
    return Acad::eOk;
}
ZK_DEFINE_LINEAR_DIM(AcDbAlignedDimension, nullptr)
Acad::ErrorStatus AcDbAlignedDimension::dxfOutFields(AcDbDxfFiler* f) const {
    dimOut(f, 1);
    writeLinearDxf(f, m_x1, m_x2, nullptr, m_oblique);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbAlignedDimension::dxfInFields(AcDbDxfFiler* f) {
    Groups g;
    return takeLinear(dimIn(f, g), g, m_x1, m_x2, m_dl, m_oblique);
}

// Draws the dimension into a new block and then drops the old one. Without forceUpdate a block
// that still exists is left alone.
Acad::ErrorStatus AcDbDimension::recomputeDimBlock(bool forceUpdate) {
    AcDbDatabase* db = database();
    if (!db) return Acad::eNoDatabase;
    if (!forceUpdate && m_block.isValid() && !m_block.isErased()) return Acad::eOk;
    AcDbVoidPtrArray parts;
    Acad::ErrorStatus es = explode(parts);
    if (es != Acad::eOk) return es;
    AcDbBlockTable* bt = nullptr;
    if ((es = db->getBlockTable(bt, AcDb::kForWrite)) != Acad::eOk) {
        // The pieces belong to this method until a block takes them, so leaving early must delete
        // them.
        for (int i = 0; i < parts.length(); ++i) delete static_cast<AcDbEntity*>(parts[i]);
        return es;
    }
    std::wstring name;
    // Takes the first free name. The old block has not been erased yet, so if that is *D1 and no
    // other is there, the new one becomes *D2.
    for (int n = 1;; ++n) {
        name = L"*D" + std::to_wstring(n);
        if (!bt->has(name.c_str())) break;
    }
    auto* rec = new AcDbBlockTableRecord();
    rec->setName(name.c_str());
    AcDbObjectId id;
    es = bt->add(id, rec);
    bt->close();
    if (es != Acad::eOk) {
        delete rec;
        for (int i = 0; i < parts.length(); ++i) delete static_cast<AcDbEntity*>(parts[i]);
        return es;
    }
    for (int i = 0; i < parts.length(); ++i) {
        auto* e = static_cast<AcDbEntity*>(parts[i]);
        // A piece the block took is closed and belongs to the database; one it refused is deleted,
        // and the rest still go in.
        if (rec->appendAcDbEntity(e) == Acad::eOk) e->close();
        else delete e;
    }
    rec->close();
    // Comes after the new block is filled, so that a failure above leaves the old block in place.
    if (m_block.isValid() && !m_block.isErased()) {
        AcDbObject* old = nullptr;
        if (acdbOpenObject(old, m_block, AcDb::kForWrite) == Acad::eOk) {
            old->erase();
            old->close();
        }
    }
    m_block = id;
    m_blockName = name;
    // Lets the next subClose know that the drawing is up to date, so it is not built twice.
    m_blockFresh = true;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDimension::subClose() {
    AcDbDatabase* db = database();
    // Redraws a dimension that is in a database, open for writing and not just redrawn. While a
    // file is being read, the block that came with it stands.
    bool draw = db && isWriteEnabled() && !m_blockFresh && !db->impl()->reading;
    m_blockFresh = false;
    // An edit other than moving the whole dimension puts the text where the style puts it.
    if (draw && !m_movedOnly) m_keptTextPos = false;
    // Cleared at each close, so that a move does not cover a later edit. The kept-text flag is
    // settled by now, so the redraw below puts the text in its new place.
    m_movedOnly = false;
    // a block table held open elsewhere leaves the old block; the dimension itself still closes
    if (draw) recomputeDimBlock(true);
    return AcDbEntity::subClose();
}
