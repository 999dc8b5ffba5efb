// Radial and diametric dimensions: the line through the centre, the leader beyond the chord point.
#include <cmath>
#include "ent_dim_impl.h"

using namespace zkent;
using namespace zkdim;

namespace {
// Unit direction from a to b, or the plane's x axis when they meet.
AcGeVector3d unitFrom(const AcGePoint3d& a, const AcGePoint3d& b, const AcGeVector3d& n) {
    AcGeVector3d u = b - a;
    return u.isZeroLength() ? ocsDir(0, n) : u.normal();
}
// Text above the leader when there is one, else above the line from 'from' to the chord point.
AcGePoint3d radialText(const AcGePoint3d& from, const AcGePoint3d& chord, double leader, const AcGeVector3d& n,
                       const AcDbDimension::Vars& v) {
    AcGeVector3d u = unitFrom(from, chord, n);
    // From (0, 0) to chord (5, 0), a leader of 2 puts the text above (6, 0); without one it goes
    // above (2.5, 0).
    if (leader > 1e-12) return textAbove(chord, chord + u * leader, n, v);
    return textAbove(from, chord, n, v);
}
// Zero is allowed and means no leader; NaN and infinity are refused along with negative lengths.
Acad::ErrorStatus checkLeader(double v) { return std::isfinite(v) && v >= 0 ? Acad::eOk : Acad::eInvalidInput; }
}  // namespace

// ---- radial
AcDbRadialDimension::AcDbRadialDimension() : m_leader(0) {}
// A constructor has no status to return, so a length checkLeader refuses becomes 0, while
// setLeaderLength reports it and keeps the old one.
AcDbRadialDimension::AcDbRadialDimension(const AcGePoint3d& center, const AcGePoint3d& chord, double leader, const ACHAR* text,
                                         AcDbObjectId style)
    : m_center(center), m_chord(chord), m_leader(checkLeader(leader) == Acad::eOk ? leader : 0) {
    setDimensionText(text);
    setDimensionStyle(style);
}
Acad::ErrorStatus AcDbRadialDimension::setLeaderLength(double v) {
    if (checkLeader(v) != Acad::eOk) return Acad::eInvalidInput;
    m_leader = v;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRadialDimension::measurement(double& v) const {
    v = m_center.distanceTo(m_chord);
    return Acad::eOk;
}
AcGePoint3d AcDbRadialDimension::defaultTextPosition() const {
    return radialText(m_center, m_chord, m_leader, m_normal, styleVars());
}
Acad::ErrorStatus AcDbRadialDimension::subTransformBy(const AcGeMatrix3d& m) {
    // dimTransform comes first, so when it fails the points and the leader stay as they were.
    Acad::ErrorStatus es = dimTransform(m);
    if (es != Acad::eOk) return es;
    m_center.transformBy(m);
    m_chord.transformBy(m);
    // The leader is a length, not a point, so it takes just the matrix's scale: 2 becomes 6 under
    // a scale of 3.
    m_leader *= m.scale();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRadialDimension::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    // The third point is the leader's outer end, which falls on the chord point when the length is
    // 0.
    addPoints(ext, {m_center, m_chord, m_chord + unitFrom(m_center, m_chord, m_normal) * m_leader, textPosition()});
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRadialDimension::subExplode(AcDbVoidPtrArray& ents) const {
    // dwgInFields takes the length as filed, so it is tested here together with the points, before
    // Pieces is set up.
    if (!finiteAll({m_center, m_chord}) || !std::isfinite(m_leader)) return Acad::eInvalidInput;
    Pieces out(this, ents);
    AcGeVector3d u = unitFrom(m_center, m_chord, m_normal);
    // One line covers radius and leader: centre (0, 0), chord (3, 4) and leader 5 give u = (0.6,
    // 0.8) and an end at (6, 8).
    out.line(m_center, m_chord + u * m_leader);
    // The tip touches the chord point from the centre's side, since u leads away from the centre.
    out.arrow(1, m_chord, u);
    out.text(readableAngle(u, m_normal));
    return out.finish();
}
Acad::ErrorStatus AcDbRadialDimension::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbDimension::dwgOutFields(f);
    f->writePoint3d(m_center);
    f->writePoint3d(m_chord);
    f->writeDouble(m_leader);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbRadialDimension::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(f);
    if (es != Acad::eOk) return es;
    // Centre, chord, leader: the order dwgOutFields wrote them in.
    f->readPoint3d(&m_center);
    f->readPoint3d(&m_chord);
    f->readDouble(&m_leader);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbRadialDimension::dxfOutFields(AcDbDxfFiler* f) const {
    dimOut(f, 4);
    f->writeString(100, L"AcDbRadialDimension");
    // The centre is not among these groups; dxfInFields takes it from g.def.
    f->writePoint3d(15, m_chord);
    f->writeDouble(40, m_leader);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbRadialDimension::dxfInFields(AcDbDxfFiler* f) {
    Groups g;
    Acad::ErrorStatus es = dimIn(f, g);
    if (es != Acad::eOk) return es;
    m_center = g.def;
    m_chord = g.p15;
    // Negative lengths become 0, and so does NaN, which fails the comparison.
    m_leader = g.leader >= 0 ? g.leader : 0;
    return es;
}

// ---- diametric
AcDbDiametricDimension::AcDbDiametricDimension() : m_leader(0) {}
// m_far takes the part the centre has in the radial dimension: the line and its direction start
// there, and the leader goes on beyond m_chord.
AcDbDiametricDimension::AcDbDiametricDimension(const AcGePoint3d& chord, const AcGePoint3d& farChord, double leader,
                                               const ACHAR* text, AcDbObjectId style)
    : m_chord(chord), m_far(farChord), m_leader(checkLeader(leader) == Acad::eOk ? leader : 0) {
    setDimensionText(text);
    setDimensionStyle(style);
}
Acad::ErrorStatus AcDbDiametricDimension::setLeaderLength(double v) {
    if (checkLeader(v) != Acad::eOk) return Acad::eInvalidInput;
    m_leader = v;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDiametricDimension::measurement(double& v) const {
    v = m_far.distanceTo(m_chord);
    return Acad::eOk;
}
AcGePoint3d AcDbDiametricDimension::defaultTextPosition() const {
    // Without a leader the text goes above the middle of the diameter: far (-5, 0) and chord (5,
    // 0) put it above (0, 0).
    return radialText(m_far, m_chord, m_leader, m_normal, styleVars());
}
Acad::ErrorStatus AcDbDiametricDimension::subTransformBy(const AcGeMatrix3d& m) {
    Acad::ErrorStatus es = dimTransform(m);
    if (es != Acad::eOk) return es;
    m_chord.transformBy(m);
    m_far.transformBy(m);
    m_leader *= m.scale();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDiametricDimension::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    addPoints(ext, {m_far, m_chord, m_chord + unitFrom(m_far, m_chord, m_normal) * m_leader, textPosition()});
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDiametricDimension::subExplode(AcDbVoidPtrArray& ents) const {
    if (!finiteAll({m_far, m_chord}) || !std::isfinite(m_leader)) return Acad::eInvalidInput;
    Pieces out(this, ents);
    AcGeVector3d u = unitFrom(m_far, m_chord, m_normal);
    out.line(m_far, m_chord + u * m_leader);
    out.arrow(1, m_chord, u);
    // Both arrows point outwards, so the one at the far end goes against u.
    out.arrow(2, m_far, -u);
    out.text(readableAngle(u, m_normal));
    return out.finish();
}
Acad::ErrorStatus AcDbDiametricDimension::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbDimension::dwgOutFields(f);
    f->writePoint3d(m_chord);
    f->writePoint3d(m_far);
    f->writeDouble(m_leader);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbDiametricDimension::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(f);
    if (es != Acad::eOk) return es;
    // The chord point comes first here, unlike the radial dimension, where it follows the centre.
    f->readPoint3d(&m_chord);
    f->readPoint3d(&m_far);
    f->readDouble(&m_leader);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbDiametricDimension::dxfOutFields(AcDbDxfFiler* f) const {
    dimOut(f, 3);
    f->writeString(100, L"AcDbDiametricDimension");
    f->writePoint3d(15, m_chord);
    f->writeDouble(40, m_leader);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbDiametricDimension::dxfInFields(AcDbDxfFiler* f) {
    Groups g;
    // Nothing is assigned until dimIn has succeeded, so a failed read leaves these members alone.
    Acad::ErrorStatus es = dimIn(f, g);
    if (es != Acad::eOk) return es;
    m_far = g.def;
    m_chord = g.p15;
    m_leader = g.leader >= 0 ? g.leader : 0;
    return es;
}
