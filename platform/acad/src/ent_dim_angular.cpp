// Angular dimensions (two lines, or a vertex and two points): the arc, its extension lines, arrows and text.
#include <cmath>
#include "ent_dim_impl.h"

using namespace zkent;
using namespace zkdim;

namespace zkdim {
// Expresses p in the plane's own axes: x and y lie in the plane and z is the height along n, which
// the angle work below ignores.
static AcGePoint3d inPlane(const AcGePoint3d& p, const AcGeVector3d& n) {
    AcGePoint3d q = p;
    q.transformBy(AcGeMatrix3d::worldToPlane(n));
    return q;
}
// Signed distance from the vertex to p, measured along the ray at plane angle a. It is negative
// when p lies behind the vertex. Both p and s.v are world points, so s.v must be set before this
// is called.
static double along(const AcGePoint3d& p, const Sector& s, double a, const AcGeVector3d& n) { return (p - s.v).dotProduct(ocsDir(a, n)); }

// Builds the sector for two lines that need not touch: it intersects them in the plane, then picks
// the one of the four sectors around the crossing that holds the arc point. Each early return
// happens before ok is set, and callers test ok before using the rest.
static Sector twoLines(const AcGePoint3d& s1, const AcGePoint3d& e1, const AcGePoint3d& s2, const AcGePoint3d& e2,
                const AcGePoint3d& arc, const AcGeVector3d& n) {
    Sector s;
    if (!finiteAll({s1, e1, s2, e2, arc})) return s;
    AcGePoint3d p = inPlane(s1, n), q = inPlane(s2, n), a = inPlane(arc, n);
    AcGeVector3d d = inPlane(e1, n) - p, e = inPlane(e2, n) - q;
    d.z = e.z = 0;
    double cross = d.x * e.y - d.y * e.x;
    // Dividing by both lengths makes this a test on the sine of the angle between the lines, so
    // long and short lines are judged alike. Parallel lines have no vertex, and cross is the
    // divisor just below.
    if (d.isZeroLength() || e.isZeroLength() || std::fabs(cross) <= 1e-12 * d.length() * e.length()) return s;
    // t is the crossing's position along the first line and may fall outside 0..1, as the lines
    // are treated as endless. For p (0,0), d (10,0), q (4,-3), e (0,5): cross is 50, t is 20/50 =
    // 0.4, and the vertex is (4,0).
    double t = ((q.x - p.x) * e.y - (q.y - p.y) * e.x) / cross;
    AcGePoint3d v(p.x + d.x * t, p.y + d.y * t, p.z);
    AcGeVector3d toArc(a.x - v.x, a.y - v.y, 0);
    s.r = toArc.length();
    // with the arc point on the vertex, the sector between the lines' own directions
    AcGeVector3d pick = s.r > 1e-12 ? toArc : d.normal() + e.normal();
    double at = std::atan2(pick.y, pick.x);
    // Both ways along each line: entries 0 and 1 belong to the first line, 2 and 3 to the second,
    // so index / 2 gives the line back further down.
    const double bounds[4] = {std::atan2(d.y, d.x), std::atan2(d.y, d.x) + kPi, std::atan2(e.y, e.x), std::atan2(e.y, e.x) + kPi};
    int first = 0, last = 0;
    double cw = 1e300, ccw = 1e300;
    // Finds the nearest bound clockwise of the arc point (first) and the nearest counterclockwise
    // (last). With lines at 0 and 90 degrees the bounds are 0, 180, 90, 270; an arc point at 135
    // gives first = 2 and last = 1, so the sector starts at 90 and sweeps 90.
    for (int i = 0; i < 4; ++i) {
        double b = normAngle(at - bounds[i]), f = normAngle(bounds[i] - at);
        if (b < cw) { cw = b; first = i; }
        if (f < ccw) { ccw = f; last = i; }
    }
    s.start = normAngle(bounds[first]);
    s.sweep = normAngle(bounds[last] - bounds[first]);
    // Back to world coordinates before the loop below, because along() measures from s.v in world
    // space.
    v.transformBy(AcGeMatrix3d::planeToWorld(n));
    s.v = v;
    const AcGePoint3d* ends[2][2] = {{&s1, &e1}, {&s2, &e2}};
    // For each side of the sector, stores the stretch its line covers along that side's ray. With
    // the vertex at (4,0), a line from (0,0) to (10,0) and a side at angle 0, lo is -4 and hi is
    // 6.
    for (int k = 0; k < 2; ++k) {
        const AcGePoint3d* const* line = ends[(k ? last : first) / 2];
        double ang = k ? s.start + s.sweep : s.start;
        double ta = along(*line[0], s, ang, n), tb = along(*line[1], s, ang, n);
        s.lo[k] = std::fmin(ta, tb);
        s.hi[k] = std::fmax(ta, tb);
    }
    s.ok = true;
    return s;
}

// Builds the sector from a given vertex and a point on each side. The arc point chooses between
// the two sectors those sides make, so unlike with two lines the sweep can exceed half a turn.
Sector threePoints(const AcGePoint3d& c, const AcGePoint3d& x1, const AcGePoint3d& x2, const AcGePoint3d& arc,
                   const AcGeVector3d& n) {
    Sector s;
    if (!finiteAll({c, x1, x2, arc})) return s;
    AcGePoint3d v = inPlane(c, n), p1 = inPlane(x1, n), p2 = inPlane(x2, n), a = inPlane(arc, n);
    double a1 = std::atan2(p1.y - v.y, p1.x - v.x), a2 = std::atan2(p2.y - v.y, p2.x - v.x);
    s.v = c;
    s.r = std::hypot(a.x - v.x, a.y - v.y);
    // With the arc point on the vertex there is no direction to test, so the middle of the turn
    // from x1 to x2 is used, which selects the first branch below.
    double at = s.r > 1e-12 ? std::atan2(a.y - v.y, a.x - v.x) : a1 + normAngle(a2 - a1) / 2;
    const AcGePoint3d* first = &x1;
    const AcGePoint3d* last = &x2;
    // Tests whether the arc point is met while turning counterclockwise from x1 to x2. With x1 at
    // 0 and x2 at 90 degrees, an arc point at 45 gives start 0 and sweep 90; one at 200 gives
    // start 90 and sweep 270, and the points swap so that first still belongs to the start side.
    if (normAngle(at - a1) <= normAngle(a2 - a1)) {
        s.start = normAngle(a1);
        s.sweep = normAngle(a2 - a1);
    } else {
        s.start = normAngle(a2);
        s.sweep = normAngle(a1 - a2);
        std::swap(first, last);
    }
    // Each side has a single point rather than a line, so lo and hi are equal.
    s.lo[0] = s.hi[0] = along(*first, s, s.start, n);
    s.lo[1] = s.hi[1] = along(*last, s, s.start + s.sweep, n);
    s.ok = true;
    return s;
}

// Puts the text on the sector's bisector, outside the arc by the gap plus half the text height.
// For radius 5, gap 0.09 and height 0.18 that is 5.18 from the vertex.
AcGePoint3d angularText(const Sector& s, const AcGeVector3d& n, const AcDbDimension::Vars& v) {
    if (!s.ok) return s.v;
    return s.v + ocsDir(s.start + s.sweep / 2, n) * (s.r + v.gap + v.txt / 2);
}
// Starts from empty extents, dropping whatever the caller had in ext. The defining points and the
// text position count even when there is no sector; the arc is added only when there is one.
void angularExtents(const AcDbDimension* dim, const Sector& s, std::initializer_list<AcGePoint3d> pts, AcDbExtents& ext) {
    ext = AcDbExtents();
    addPoints(ext, pts);
    ext.addPoint(dim->textPosition());
    if (!s.ok) return;
    AcGeVector3d n = dim->normal();
    addTrigExtents(ext, s.v, ocsDir(0, n) * s.r, ocsDir(kPi / 2, n) * s.r, s.start, s.start + s.sweep);
}
void angularPieces(Pieces& out, const AcDbDimension* dim, const Sector& s) {
    const AcDbDimension::Vars& v = out.vars();
    AcGeVector3d n = dim->normal();
    double ends[2] = {s.start, s.start + s.sweep};
    // extension lines from the objects out (or in) to the arc, a little past it
    for (int k = 0; k < 2; ++k) {
        AcGeVector3d u = ocsDir(ends[k], n);
        // No extension line is drawn where the arc already meets the object or comes within exo of
        // it. With hi 6, exo 0.0625, exe 0.18 and radius 10, the line runs from 6.0625 to 10.18;
        // the other branch mirrors this toward the vertex.
        if (s.r > s.hi[k] + v.exo) out.line(s.v + u * (s.hi[k] + v.exo), s.v + u * (s.r + v.exe));
        else if (s.r < s.lo[k] - v.exo) out.line(s.v + u * (s.lo[k] - v.exo), s.v + u * (s.r - v.exe));
    }
    out.arc(s.v, s.r, ends[0], ends[1]);
    // An arc without radius or sweep gives the arrows no usable tangent. Otherwise each points out
    // of the sector along the tangent, hence the minus at the start, and its body lies back over
    // the arc.
    if (s.r > 1e-12 && s.sweep > 1e-12) {
        out.arrow(1, s.v + ocsDir(ends[0], n) * s.r, -ocsDir(ends[0] + kPi / 2, n));
        out.arrow(2, s.v + ocsDir(ends[1], n) * s.r, ocsDir(ends[1] + kPi / 2, n));
    }
    // The text follows the tangent at the middle of the arc, turned if it would read upside down.
    // A sector from 0 to 90 degrees has its middle tangent at 135, which becomes 315.
    out.text(readableAngle(ocsDir(s.start + s.sweep / 2 + kPi / 2, n), n));
}
// Pieces go into ents as they are made, so finish() has to run last: it takes them out again if
// one had a non-finite coordinate.
Acad::ErrorStatus explodeAngular(const AcDbDimension* dim, const Sector& s, AcDbVoidPtrArray& ents) {
    if (!s.ok) return Acad::eInvalidInput;
    Pieces out(dim, ents);
    angularPieces(out, dim, s);
    return out.finish();
}
}  // namespace zkdim

// ---- two lines
AcDb2LineAngularDimension::AcDb2LineAngularDimension() {}
AcDb2LineAngularDimension::AcDb2LineAngularDimension(const AcGePoint3d& s1, const AcGePoint3d& e1, const AcGePoint3d& s2,
                                                     const AcGePoint3d& e2, const AcGePoint3d& arc, const ACHAR* text,
                                                     AcDbObjectId style)
    : m_s1(s1), m_e1(e1), m_s2(s2), m_e2(e2), m_arc(arc) {
    setDimensionText(text);
    setDimensionStyle(style);
}
// The value is the sweep in radians. Lines that give no sector measure 0, still with eOk.
Acad::ErrorStatus AcDb2LineAngularDimension::measurement(double& v) const {
    Sector s = twoLines(m_s1, m_e1, m_s2, m_e2, m_arc, m_normal);
    v = s.ok ? s.sweep : 0;
    return Acad::eOk;
}
AcGePoint3d AcDb2LineAngularDimension::defaultTextPosition() const {
    Sector s = twoLines(m_s1, m_e1, m_s2, m_e2, m_arc, m_normal);
    return s.ok ? angularText(s, m_normal, styleVars()) : m_arc;
}
// The base part goes first, so if it refuses the matrix the points stay as they were. No sector is
// stored; it is worked out again from the points at each use.
Acad::ErrorStatus AcDb2LineAngularDimension::subTransformBy(const AcGeMatrix3d& m) {
    Acad::ErrorStatus es = dimTransform(m);
    if (es != Acad::eOk) return es;
    for (AcGePoint3d* p : {&m_s1, &m_e1, &m_s2, &m_e2, &m_arc}) p->transformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDb2LineAngularDimension::subGetGeomExtents(AcDbExtents& ext) const {
    angularExtents(this, twoLines(m_s1, m_e1, m_s2, m_e2, m_arc, m_normal), {m_s1, m_e1, m_s2, m_e2}, ext);
    return Acad::eOk;
}
Acad::ErrorStatus AcDb2LineAngularDimension::subExplode(AcDbVoidPtrArray& ents) const {
    return explodeAngular(this, twoLines(m_s1, m_e1, m_s2, m_e2, m_arc, m_normal), ents);
}
// The points are written bare, with no tags, so dwgInFields must read them in exactly this order.
Acad::ErrorStatus AcDb2LineAngularDimension::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbDimension::dwgOutFields(f);
    for (const AcGePoint3d* p : {&m_s1, &m_e1, &m_s2, &m_e2, &m_arc}) f->writePoint3d(*p);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb2LineAngularDimension::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(f);
    if (es != Acad::eOk) return es;
    for (AcGePoint3d* p : {&m_s1, &m_e1, &m_s2, &m_e2, &m_arc}) f->readPoint3d(p);
    return f->filerStatus();
}
// m_e2 is not written here by name; dxfInFields takes it back from the common part's definition
// point, g.def.
Acad::ErrorStatus AcDb2LineAngularDimension::dxfOutFields(AcDbDxfFiler* f) const {
    dimOut(f, 2);
    f->writeString(100, L"AcDb2LineAngularDimension");
    f->writePoint3d(13, m_s1);
    f->writePoint3d(14, m_e1);
    f->writePoint3d(15, m_s2);
    AcGePoint3d arc = m_arc;   // the only point kept in the dimension's plane
    if (m_normal != AcGeVector3d::kZAxis) arc.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    f->writePoint3d(16, arc);
    return f->filerStatus();
}
// The points are assigned only once dimIn has succeeded. The group names do not match the members:
// x1 and x2 hold the two ends of the first line, and p15 the start of the second.
Acad::ErrorStatus AcDb2LineAngularDimension::dxfInFields(AcDbDxfFiler* f) {
    Groups g;
    Acad::ErrorStatus es = dimIn(f, g);
    if (es != Acad::eOk) return es;
    m_e2 = g.def;
    m_s1 = g.x1;
    m_e1 = g.x2;
    m_s2 = g.p15;
    m_arc = g.p16;
    return es;
}

// ---- vertex and two points
AcDb3PointAngularDimension::AcDb3PointAngularDimension() {}
AcDb3PointAngularDimension::AcDb3PointAngularDimension(const AcGePoint3d& c, const AcGePoint3d& x1, const AcGePoint3d& x2,
                                                       const AcGePoint3d& arc, const ACHAR* text, AcDbObjectId style)
    : m_center(c), m_x1(x1), m_x2(x2), m_arc(arc) {
    setDimensionText(text);
    setDimensionStyle(style);
}
// Radians again, and 0 with eOk when a point is not finite.
Acad::ErrorStatus AcDb3PointAngularDimension::measurement(double& v) const {
    Sector s = threePoints(m_center, m_x1, m_x2, m_arc, m_normal);
    v = s.ok ? s.sweep : 0;
    return Acad::eOk;
}
AcGePoint3d AcDb3PointAngularDimension::defaultTextPosition() const {
    Sector s = threePoints(m_center, m_x1, m_x2, m_arc, m_normal);
    return s.ok ? angularText(s, m_normal, styleVars()) : m_arc;
}
Acad::ErrorStatus AcDb3PointAngularDimension::subTransformBy(const AcGeMatrix3d& m) {
    Acad::ErrorStatus es = dimTransform(m);
    if (es != Acad::eOk) return es;
    for (AcGePoint3d* p : {&m_center, &m_x1, &m_x2, &m_arc}) p->transformBy(m);
    return Acad::eOk;
}
// m_arc is left out of the list, since it only sets the radius and chooses the sector.
Acad::ErrorStatus AcDb3PointAngularDimension::subGetGeomExtents(AcDbExtents& ext) const {
    angularExtents(this, threePoints(m_center, m_x1, m_x2, m_arc, m_normal), {m_center, m_x1, m_x2}, ext);
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3PointAngularDimension::subExplode(AcDbVoidPtrArray& ents) const {
    return explodeAngular(this, threePoints(m_center, m_x1, m_x2, m_arc, m_normal), ents);
}
Acad::ErrorStatus AcDb3PointAngularDimension::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbDimension::dwgOutFields(f);
    for (const AcGePoint3d* p : {&m_center, &m_x1, &m_x2, &m_arc}) f->writePoint3d(*p);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3PointAngularDimension::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(f);
    if (es != Acad::eOk) return es;
    for (AcGePoint3d* p : {&m_center, &m_x1, &m_x2, &m_arc}) f->readPoint3d(p);
    return f->filerStatus();
}
// Here the arc point is the one dxfInFields recovers from g.def, and group 15 carries the vertex.
Acad::ErrorStatus AcDb3PointAngularDimension::dxfOutFields(AcDbDxfFiler* f) const {
    dimOut(f, 5);
    f->writeString(100, L"AcDb3PointAngularDimension");
    f->writePoint3d(13, m_x1);
    f->writePoint3d(14, m_x2);
    f->writePoint3d(15, m_center);
    return f->filerStatus();
}
Acad::ErrorStatus AcDb3PointAngularDimension::dxfInFields(AcDbDxfFiler* f) {
    Groups g;
    Acad::ErrorStatus es = dimIn(f, g);
    if (es != Acad::eOk) return es;
    m_arc = g.def;
    m_x1 = g.x1;
    m_x2 = g.x2;
    m_center = g.p15;
    return es;
}
