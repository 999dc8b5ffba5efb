// Lines, circles and single-line texts.
#include <cmath>
#include "dbimpl.h"
#include "aced.h"

// Implements lines, circles and texts as database entities, with the highlight requests common to
// all entities. Lines and circles evaluate points, transform themselves and give their extents;
// texts here are only built, copied out as strings and filed. Each DWG writer has a reader that
// takes the same fields in the same order after the base class data, so the two must change
// together. The curve base is registered without a constructor function. Highlighting draws
// nothing itself: it appends to a redraw log shared by all entities.
ZK_DEFINE_BUILTIN(AcDbCurve, AcDbEntity, L"", nullptr)
ZK_DEFINE_BUILTIN(AcDbLine, AcDbCurve, L"LINE", ACRX_CONSTRUCTOR_FN(AcDbLine))
ZK_DEFINE_BUILTIN(AcDbCircle, AcDbCurve, L"CIRCLE", ACRX_CONSTRUCTOR_FN(AcDbCircle))
ZK_DEFINE_BUILTIN(AcDbText, AcDbEntity, L"TEXT", ACRX_CONSTRUCTOR_FN(AcDbText))

static const double kPi = 3.14159265358979323846;

// ---- line
AcDbLine::AcDbLine() : m_thickness(0), m_normal(0, 0, 1) {}
AcDbLine::AcDbLine(const AcGePoint3d& s, const AcGePoint3d& e) : m_start(s), m_end(e), m_thickness(0), m_normal(0, 0, 1) {}
// The parameter is the distance from the start point, from 0 to the length, with 1e-9 of slack at
// both ends. Outside that range p is left untouched. On a line from (0, 0, 0) to (10, 0, 0), t =
// 2.5 gives the fraction 0.25 and the point (2.5, 0, 0).
Acad::ErrorStatus AcDbLine::getPointAtParam(double t, AcGePoint3d& p) const {
    double len = m_start.distanceTo(m_end);
    if (t < -1e-9 || t > len + 1e-9) return Acad::eInvalidInput;
    // A line of zero length answers with its start point, which avoids dividing by zero.
    p = len == 0 ? m_start : m_start + (m_end - m_start) * (t / len);
    return Acad::eOk;
}
// Any matrix is accepted, non-uniform scaling included, because a line stays a line when its end
// points are moved.
Acad::ErrorStatus AcDbLine::subTransformBy(const AcGeMatrix3d& m) {
    m_start.transformBy(m);
    m_end.transformBy(m);
    m_normal.transformBy(m);
    // Scaling also stretches the normal: a factor of 2 turns (0, 0, 1) into (0, 0, 2), and this
    // restores unit length.
    m_normal.normalize();
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    ext.addPoint(m_start);
    ext.addPoint(m_end);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writePoint3d(m_start);
    f->writePoint3d(m_end);
    f->writeDouble(m_thickness);
    f->writeVector3d(m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbLine::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    // A failure in the base class data returns before any member of the line is changed.
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_start);
    f->readPoint3d(&m_end);
    f->readDouble(&m_thickness);
    f->readVector3d(&m_normal);
    return f->filerStatus();
}

// ---- circle
AcDbCircle::AcDbCircle() : m_radius(1), m_thickness(0), m_normal(0, 0, 1) {}
// A radius that is not positive becomes 1 and a zero normal becomes the Z axis, so a circle built
// here has a positive radius and a unit normal.
AcDbCircle::AcDbCircle(const AcGePoint3d& c, const AcGeVector3d& n, double r)
    : m_center(c), m_radius(r > 0 ? r : 1), m_thickness(0), m_normal(n.isZeroLength() ? AcGeVector3d::kZAxis : n.normal()) {}
// The parameter is an angle in radians, measured from the arbitrary X axis belonging to the
// normal. With normal Z and radius 3, t = pi/2 lies 3 above the centre in Y. No range is checked.
Acad::ErrorStatus AcDbCircle::getPointAtParam(double t, AcGePoint3d& p) const {
    AcGeCircArc3d arc(m_center, m_normal, acgeArbitraryXAxis(m_normal), m_radius, 0, 2 * kPi);
    p = arc.evalPoint(t);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::subTransformBy(const AcGeMatrix3d& m) {
    // Non-uniform scaling would make an ellipse, which one radius cannot describe.
    if (!m.isUniScaledOrtho()) return Acad::eCannotScaleNonUniformly;
    // A radius vector in the circle's plane, taken while normal and radius are still the old ones.
    // Its length after the transform is the new radius: 3 scaled by 2 gives 6.
    AcGeVector3d x = acgeArbitraryXAxis(m_normal) * m_radius;
    m_center.transformBy(m);
    x.transformBy(m);
    m_radius = x.length();
    m_normal.transformBy(m);
    m_normal.normalize();
    if (m.det() < 0) {}  // a mirrored circle is the same circle
    xDataTransformBy(m);
    return Acad::eOk;
}
// Along each axis the circle reaches r * sqrt(1 - n[i]^2) from its centre. With radius 5 and
// normal (0.6, 0, 0.8) that is 4 in X, 5 in Y and 3 in Z.
Acad::ErrorStatus AcDbCircle::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    // The formula needs a unit normal, and dwgInFields stores the one it reads as it is.
    AcGeVector3d n = m_normal.normal();
    for (int i = 0; i < 3; ++i) {
        // Rounding can leave a component slightly over 1; the max keeps the root from turning into
        // NaN.
        double d = m_radius * std::sqrt(std::max(0.0, 1 - n[i] * n[i]));
        AcGePoint3d a = m_center, b = m_center;
        a[i] -= d;
        b[i] += d;
        ext.addPoint(a);
        ext.addPoint(b);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writePoint3d(m_center);
    f->writeDouble(m_radius);
    f->writeDouble(m_thickness);
    f->writeVector3d(m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbCircle::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_center);
    f->readDouble(&m_radius);
    f->readDouble(&m_thickness);
    f->readVector3d(&m_normal);
    return f->filerStatus();
}

// ---- text
AcDbText::AcDbText()
    : m_height(2.5), m_rotation(0), m_width(1), m_oblique(0), m_thickness(0), m_normal(0, 0, 1),
      m_hmode(AcDb::kTextLeft), m_vmode(AcDb::kTextBase), m_gen(0) {}
AcDbText::AcDbText(const AcGePoint3d& pos, const ACHAR* text, AcDbObjectId style, double height, double rotation)
    : AcDbText() {
    m_position = pos;
    m_align = pos;
    // A null text is stored as an empty string.
    m_text = text ? text : L"";
    m_style = style;
    // Without a positive height the working database supplies its text size; with no working
    // database the default of 2.5 stays.
    if (height > 0) m_height = height;
    else if (AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase()) m_height = db->textsize();
    m_rotation = rotation;
}
// Returns a new copy, which the caller owns and must release.
ACHAR* AcDbText::textString() const {
    ACHAR* s = nullptr;
    acutNewString(m_text.c_str(), s);
    return s;
}
Acad::ErrorStatus AcDbText::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writePoint3d(m_position);
    f->writePoint3d(m_align);
    f->writeString(m_text.c_str());
    // The style goes out as a hard pointer, so dwgInFields has to read it with the matching call.
    f->writeHardPointerId(m_style);
    f->writeDouble(m_height); f->writeDouble(m_rotation); f->writeDouble(m_width); f->writeDouble(m_oblique); f->writeDouble(m_thickness);
    f->writeVector3d(m_normal);
    f->writeInt16((Adesk::Int16)m_hmode);
    f->writeInt16((Adesk::Int16)m_vmode);
    f->writeInt16((Adesk::Int16)m_gen);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbText::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_position);
    f->readPoint3d(&m_align);
    f->readString(m_text);
    f->readHardPointerId(&m_style);
    f->readDouble(&m_height); f->readDouble(&m_rotation); f->readDouble(&m_width); f->readDouble(&m_oblique); f->readDouble(&m_thickness);
    f->readVector3d(&m_normal);
    // The modes are read into plain integers first, so that a number outside the enum never
    // reaches the members.
    Adesk::Int16 h = 0, v = 0, g = 0;
    f->readInt16(&h); f->readInt16(&v); f->readInt16(&g);
    // An unknown horizontal mode falls back to left, and an unknown vertical mode below falls back
    // to the baseline.
    m_hmode = h >= AcDb::kTextLeft && h <= AcDb::kTextFit ? (AcDb::TextHorzMode)h : AcDb::kTextLeft;
    m_vmode = v >= AcDb::kTextBase && v <= AcDb::kTextTop ? (AcDb::TextVertMode)v : AcDb::kTextBase;
    m_gen = g;
    return f->filerStatus();
}

// Appends a request with mode 3 and leaves the entity unchanged. Repeated calls add repeated
// records.
Acad::ErrorStatus AcDbEntity::highlight() const {
    AcEdRedrawRecord r;
    r.id = objectId();
    r.mode = 3;
    acedHostRedrawLog().push_back(r);
    return Acad::eOk;
}
// Differs from highlight only in mode 4. It adds a record of its own and does not remove the
// earlier one, so the order in the log matters.
Acad::ErrorStatus AcDbEntity::unhighlight() const {
    AcEdRedrawRecord r;
    r.id = objectId();
    r.mode = 4;
    acedHostRedrawLog().push_back(r);
    return Acad::eOk;
}
