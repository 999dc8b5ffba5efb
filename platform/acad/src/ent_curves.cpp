// Curve queries shared by all curves; arcs and ellipses; the queries of lines and circles.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include "entdxf.h"

using namespace zkent;

// Answers the geometric questions of curves through a running parameter: point, length, parameter
// and closest point. The AcDbCurve versions know nothing of the shape; they sample getPointAtParam
// between getStartParam and getEndParam, search for the nearest parameter and sum chords for the
// length. Line, circle and arc put direct formulas in their place, with a line's parameter being a
// length and the others' an angle in radians. Arc and ellipse also have their transforms, extents
// and filing here. Both may store an end smaller than the start, so their range must be taken
// through totalAngle() or getEndParam().
ZK_DEFINE_BUILTIN(AcDbArc, AcDbCurve, L"ARC", ACRX_CONSTRUCTOR_FN(AcDbArc))
ZK_DEFINE_BUILTIN(AcDbEllipse, AcDbCurve, L"ELLIPSE", ACRX_CONSTRUCTOR_FN(AcDbEllipse))

namespace zkent {
// Adds the box of the curve c + x cos t + y sin t for t from s to e, where e must not be below s.
// Along one world axis the curve turns back at atan2(y[i], x[i]) and half a turn later, so the two
// ends and the turning points inside the sweep bound it. A unit quarter circle from 0 to pi/2 has
// turning points at 0 and pi/2 inside, pi and 3pi/2 outside, which gives a box from 0 to 1 both
// ways.
void addTrigExtents(AcDbExtents& ext, const AcGePoint3d& c, const AcGeVector3d& x, const AcGeVector3d& y, double s, double e) {
    auto at = [&](double t) { return c + x * std::cos(t) + y * std::sin(t); };
    ext.addPoint(at(s));
    ext.addPoint(at(e));
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(x[i]) < 1e-300 && std::fabs(y[i]) < 1e-300) continue;
        double t0 = std::atan2(y[i], x[i]);
        for (int k = 0; k < 2; ++k) {
            double t = t0 + k * kPi;
            // the first copy of t at or after s
            t = s + normAngle(t - s);
            if (t <= e + 1e-12) ext.addPoint(at(t));
        }
    }
}
// Turns a polyline bulge (the tangent of a quarter of the arc's angle, positive for
// counterclockwise from a to b) into centre, radius and end angles. A straight segment, with zero
// bulge or coinciding points, returns false and leaves the outputs untouched. The angles come
// unordered from atan2, so the sign of the bulge still decides which way the arc runs.
bool bulgeArc(const AcGePoint2d& a, const AcGePoint2d& b, double bulge, AcGePoint2d& center, double& radius,
              double& angA, double& angB) {
    AcGeVector2d chord = b - a;
    double c = chord.length();
    if (c < 1e-12 || bulge == 0) return false;
    AcGeVector2d left(-chord.y / c, chord.x / c);
    // h is signed along the left side of the chord: a bulge beyond 1 in size changes its sign and
    // puts the centre on the other side. A chord of 2 with a bulge of 0.5 gives h = 0.75 and a
    // radius of 1.25.
    double h = (c / 2) * (1 - bulge * bulge) / (2 * bulge);
    center = a + chord * 0.5 + left * h;
    radius = (c / 2) * (1 + bulge * bulge) / (2 * std::fabs(bulge));
    angA = std::atan2(a.y - center.y, a.x - center.x);
    angB = std::atan2(b.y - center.y, b.x - center.x);
    return true;
}
}  // namespace zkent

// ---- generic curve queries
Acad::ErrorStatus AcDbCurve::nearestParam(const AcGePoint3d& p, double& param) const {
    // Works in two stages: 513 even samples pick the right stretch of the curve, since the
    // distance may have several minima, and then that stretch is narrowed.
    double s = 0, e = 0;
    if (getStartParam(s) != Acad::eOk || getEndParam(e) != Acad::eOk) return Acad::eNotApplicable;
    const int n = 512;
    double best = s, bestD = 1e300;
    for (int i = 0; i <= n; ++i) {
        double t = s + (e - s) * i / n;
        AcGePoint3d q;
        if (getPointAtParam(t, q) != Acad::eOk) return Acad::eNotApplicable;
        double d = q.distanceTo(p);
        if (d < bestD) { bestD = d; best = t; }
    }
    // golden-section refinement around the best sample
    double lo = std::max(s, best - (e - s) / n), hi = std::min(e, best + (e - s) / n);
    const double g = 0.6180339887498949;
    // Each round keeps 0.618 of the bracket. The loop ends early once the bracket is as narrow as
    // doubles can usefully resolve at this size of parameter.
    for (int it = 0; it < 100 && hi - lo > 1e-15 * std::max(1.0, std::fabs(hi)); ++it) {
        double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
        AcGePoint3d q1, q2;
        getPointAtParam(m1, q1);
        getPointAtParam(m2, q2);
        if (q1.distanceTo(p) < q2.distanceTo(p)) hi = m2; else lo = m1;
    }
    param = (lo + hi) / 2;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getParamAtPoint(const AcGePoint3d& p, double& param) const {
    double t = 0;
    Acad::ErrorStatus es = nearestParam(p, t);
    if (es != Acad::eOk) return es;
    AcGePoint3d q;
    getPointAtParam(t, q);
    // nearestParam finds a parameter for a point off the curve too, so the point must be tested
    // against it. The tolerance grows with the distance from the origin: 1000 units out it is
    // 0.001.
    if (q.distanceTo(p) > 1e-6 * std::max(1.0, p.asVector().length())) return Acad::eInvalidInput;
    param = t;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getDistAtParam(double param, double& dist) const {
    double s = 0, e = 0;
    if (getStartParam(s) != Acad::eOk || getEndParam(e) != Acad::eOk) return Acad::eNotApplicable;
    if (param < s - 1e-9 || param > e + 1e-9) return Acad::eInvalidInput;
    // chord sums with Richardson extrapolation
    auto chords = [&](int n) {
        double sum = 0;
        AcGePoint3d prev;
        getPointAtParam(s, prev);
        for (int i = 1; i <= n; ++i) {
            AcGePoint3d q;
            getPointAtParam(s + (param - s) * i / n, q);
            sum += q.distanceTo(prev);
            prev = q;
        }
        return sum;
    };
    // The error of a chord sum falls with the square of n, so doubling n leaves a quarter of it,
    // and adding a third of the gain cancels the main term. If a is 9.96 and b is 9.99, the result
    // is 10.
    double a = chords(2048), b = chords(4096);
    dist = b + (b - a) / 3;
    return Acad::eOk;
}
// Inverts getDistAtParam by bisection, which works because length grows with the parameter. A
// class that keeps the generic getDistAtParam pays about 6000 point evaluations for each of the 61
// calls made here.
Acad::ErrorStatus AcDbCurve::getParamAtDist(double dist, double& param) const {
    double s = 0, e = 0, total = 0;
    if (getStartParam(s) != Acad::eOk || getEndParam(e) != Acad::eOk) return Acad::eNotApplicable;
    if (getDistAtParam(e, total) != Acad::eOk) return Acad::eNotApplicable;
    if (dist < -1e-9 || dist > total + 1e-9) return Acad::eInvalidInput;
    double lo = s, hi = e;
    // Sixty halvings shrink the range by a factor of about 1e18. A distance a hair outside the
    // range settles at the nearer end.
    for (int i = 0; i < 60; ++i) {
        double m = (lo + hi) / 2, d = 0;
        getDistAtParam(m, d);
        if (d < dist) lo = m; else hi = m;
    }
    param = (lo + hi) / 2;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCurve::getDistAtPoint(const AcGePoint3d& p, double& dist) const {
    double t = 0;
    Acad::ErrorStatus es = getParamAtPoint(p, t);
    return es != Acad::eOk ? es : getDistAtParam(t, dist);
}
Acad::ErrorStatus AcDbCurve::getPointAtDist(double dist, AcGePoint3d& p) const {
    double t = 0;
    Acad::ErrorStatus es = getParamAtDist(dist, t);
    return es != Acad::eOk ? es : getPointAtParam(t, p);
}
Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
    // Nothing here tells how a general curve runs on beyond its ends, so extending is refused and
    // not quietly ignored.
    if (extend) return Acad::eNotApplicable;
    double t = 0;
    Acad::ErrorStatus es = nearestParam(given, t);
    return es != Acad::eOk ? es : getPointAtParam(t, closest);
}

// ---- line
Acad::ErrorStatus AcDbLine::getDistAtParam(double t, double& d) const {
    // A line's parameter is the length from its start, so distance and parameter are the same
    // number.
    if (t < -1e-9 || t > m_start.distanceTo(m_end) + 1e-9) return Acad::eInvalidInput;
    d = t;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getParamAtDist(double d, double& t) const {
    if (d < -1e-9 || d > m_start.distanceTo(m_end) + 1e-9) return Acad::eInvalidInput;
    t = d;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
    AcGeVector3d d = m_end - m_start;
    double l2 = d.lengthSqrd();
    if (l2 == 0) { closest = m_start; return Acad::eOk; }
    // u is 0 at the start and 1 at the end. On a line from (0,0) to (10,0), the point (12,3) gives
    // u = 1.2: clamped it yields (10,0), extended (12,0).
    double u = (given - m_start).dotProduct(d) / l2;
    if (!extend) u = std::min(1.0, std::max(0.0, u));
    closest = m_start + d * u;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getParamAtPoint(const AcGePoint3d& p, double& t) const {
    AcGePoint3d q;
    // Clamped to the segment, so a point beyond an end lands on that end and fails the distance
    // test.
    getClosestPointTo(p, q, false);
    if (q.distanceTo(p) > 1e-9 * std::max(1.0, m_start.distanceTo(m_end))) return Acad::eInvalidInput;
    t = m_start.distanceTo(q);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    // The order is a contract with subMoveGripPointsAt: 0 start, 1 middle, 2 end.
    pts.append(m_start);
    pts.append(m_start + (m_end - m_start) * 0.5);
    pts.append(m_end);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    // The flags are gathered first so that an end moves once even if several chosen grips affect
    // it. Grips 0 and 1 together shift both ends by a single offset.
    bool s = false, e = false;
    for (int i : indices) {
        if (i == 0 || i == 1) s = true;
        if (i == 2 || i == 1) e = true;
    }
    if (s) m_start += offset;
    if (e) m_end += offset;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::subGetStretchPoints(AcGePoint3dArray& pts) const {
    pts.append(m_start);
    pts.append(m_end);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    for (int i : indices) {
        if (i == 0) m_start += offset;
        if (i == 1) m_end += offset;
    }
    return Acad::eOk;
}

// ---- circle
Acad::ErrorStatus AcDbCircle::getParamAtPoint(const AcGePoint3d& p, double& t) const {
    // With point and centre both turned into the plane's axes, z is the offset along the normal,
    // and x and y give radius and angle.
    AcGePoint3d o = p;
    o.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    AcGePoint3d c = m_center;
    c.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    AcGeVector3d d = o - c;
    if (std::fabs(d.z) > 1e-9 * std::max(1.0, m_radius) ||
        std::fabs(std::hypot(d.x, d.y) - m_radius) > 1e-9 * std::max(1.0, m_radius))
        return Acad::eInvalidInput;
    t = normAngle(std::atan2(d.y, d.x));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getDistAtParam(double t, double& d) const {
    if (t < -1e-9 || t > kTwoPi + 1e-9) return Acad::eInvalidInput;
    d = m_radius * t;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getParamAtDist(double d, double& t) const {
    if (d < -1e-9 || d > m_radius * kTwoPi + 1e-9) return Acad::eInvalidInput;
    t = d / m_radius;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool) const {
    AcGeVector3d d = given - m_center;
    d -= m_normal * d.dotProduct(m_normal);
    // A point on the axis is equally far from the whole circle. The x axis, where the parameter is
    // 0, is chosen because a zero vector has no direction.
    if (d.isZeroLength()) d = acgeArbitraryXAxis(m_normal);
    closest = m_center + d.normal() * m_radius;
    return Acad::eOk;
}

// ---- arc
AcDbArc::AcDbArc() : m_radius(1), m_startAng(0), m_endAng(kPi), m_thickness(0), m_normal(0, 0, 1) {}
AcDbArc::AcDbArc(const AcGePoint3d& c, double r, double s, double e) : AcDbArc() {
    m_center = c;
    if (r > 0) m_radius = r;
    m_startAng = normAngle(s);
    m_endAng = normAngle(e);
}
AcDbArc::AcDbArc(const AcGePoint3d& c, const AcGeVector3d& n, double r, double s, double e) : AcDbArc(c, r, s, e) {
    if (!n.isZeroLength()) m_normal = n.normal();
}
Acad::ErrorStatus AcDbArc::setStartAngle(double a) { m_startAng = normAngle(a); return Acad::eOk; }
Acad::ErrorStatus AcDbArc::setEndAngle(double a) { m_endAng = normAngle(a); return Acad::eOk; }
// The angles are measured from an x axis derived from the normal, so changing the normal alone
// also changes where the arc starts and ends.
Acad::ErrorStatus AcDbArc::setNormal(const AcGeVector3d& v) {
    if (v.isZeroLength()) return Acad::eInvalidInput;
    m_normal = v.normal();
    return Acad::eOk;
}
double AcDbArc::totalAngle() const {
    // The sweep lies above 0 and goes up to a full turn. From 350 to 10 degrees, -340 becomes 20;
    // equal angles count as a full circle, not as nothing.
    double t = m_endAng - m_startAng;
    if (t <= 0) t += kTwoPi;
    return t;
}
Acad::ErrorStatus AcDbArc::getPointAtParam(double t, AcGePoint3d& p) const {
    // Parameters run on past a full turn when the arc crosses angle 0. In degrees, an arc from 350
    // to 10 has parameters from 350 to 370, and 10 itself is refused.
    if (t < m_startAng - 1e-9 || t > m_startAng + totalAngle() + 1e-9) return Acad::eInvalidInput;
    AcGeVector3d x = acgeArbitraryXAxis(m_normal), y = m_normal.crossProduct(x);
    p = m_center + x * (m_radius * std::cos(t)) + y * (m_radius * std::sin(t));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getParamAtPoint(const AcGePoint3d& p, double& t) const {
    AcGeVector3d x = acgeArbitraryXAxis(m_normal), y = m_normal.crossProduct(x);
    AcGeVector3d d = p - m_center;
    double tol = 1e-9 * std::max(1.0, m_radius);
    if (std::fabs(d.dotProduct(m_normal)) > tol) return Acad::eInvalidInput;
    double a = std::atan2(d.dotProduct(y), d.dotProduct(x));
    if (std::fabs(std::hypot(d.dotProduct(x), d.dotProduct(y)) - m_radius) > tol) return Acad::eInvalidInput;
    double rel = normAngle(a - m_startAng);
    if (rel > totalAngle() + 1e-9) {
        // A point that rounding puts just before the start shows up as nearly a full turn; it
        // counts as the start.
        if (kTwoPi - rel < 1e-9) rel = 0;
        else return Acad::eInvalidInput;
    }
    t = m_startAng + rel;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getDistAtParam(double t, double& d) const {
    if (t < m_startAng - 1e-9 || t > m_startAng + totalAngle() + 1e-9) return Acad::eInvalidInput;
    d = m_radius * (t - m_startAng);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getParamAtDist(double d, double& t) const {
    if (d < -1e-9 || d > length() + 1e-9) return Acad::eInvalidInput;
    t = m_startAng + d / m_radius;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
    AcGeVector3d x = acgeArbitraryXAxis(m_normal), y = m_normal.crossProduct(x);
    AcGeVector3d d = given - m_center;
    double a = std::atan2(d.dotProduct(y), d.dotProduct(x));
    double rel = normAngle(a - m_startAng);
    // With extend the arc counts as its full circle. Otherwise a point whose direction falls in
    // the gap goes to the nearer end, the start on a tie.
    if (extend || rel <= totalAngle()) {
        double t = m_startAng + rel;
        closest = m_center + x * (m_radius * std::cos(t)) + y * (m_radius * std::sin(t));
        return Acad::eOk;
    }
    AcGePoint3d s, e;
    getStartPoint(s);
    getEndPoint(e);
    closest = given.distanceTo(s) <= given.distanceTo(e) ? s : e;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getArea(double& a) const {
    double t = totalAngle();
    a = 0.5 * m_radius * m_radius * (t - std::sin(t));   // the segment cut off by the chord
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::subTransformBy(const AcGeMatrix3d& m) {
    if (!m.isUniScaledOrtho()) return Acad::eCannotScaleNonUniformly;
    // The end points are taken before anything moves and the angles read back from them
    // afterwards, because the x axis behind the angles is derived anew from the normal and need
    // not turn with the matrix.
    AcGePoint3d s, e;
    getStartPoint(s);
    getEndPoint(e);
    AcGeVector3d r = acgeArbitraryXAxis(m_normal) * m_radius;
    AcGeVector3d n = m_normal;
    n.transformBy(m);
    r.transformBy(m);
    // Comes before the first change, so a refusal leaves the arc as it was.
    if (n.isZeroLength()) return Acad::eInvalidInput;
    m_center.transformBy(m);
    s.transformBy(m);
    e.transformBy(m);
    m_normal = n.normal();
    m_radius = r.length();
    // A mirror turns the sweep round: the old end becomes the start.
    if (m.det() < 0) std::swap(s, e);
    AcGeVector3d x = acgeArbitraryXAxis(m_normal), y = m_normal.crossProduct(x);
    m_startAng = normAngle(std::atan2((s - m_center).dotProduct(y), (s - m_center).dotProduct(x)));
    m_endAng = normAngle(std::atan2((e - m_center).dotProduct(y), (e - m_center).dotProduct(x)));
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    AcGeVector3d x = acgeArbitraryXAxis(m_normal), y = m_normal.crossProduct(x);
    // The end is passed as start plus sweep, since m_endAng may be the smaller number and
    // addTrigExtents needs a rising range.
    addTrigExtents(ext, m_center, x * m_radius, y * m_radius, m_startAng, m_startAng + totalAngle());
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    AcGePoint3d s, mid, e;
    getStartPoint(s);
    getPointAtParam(m_startAng + totalAngle() / 2, mid);
    getEndPoint(e);
    pts.append(s);
    pts.append(mid);
    pts.append(e);
    pts.append(m_center);
    return Acad::eOk;
}
// The field order is the format: dwgInFields reads the same sequence, so a change here must be
// made there too.
Acad::ErrorStatus AcDbArc::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writePoint3d(m_center);
    f->writeDouble(m_radius);
    f->writeDouble(m_startAng);
    f->writeDouble(m_endAng);
    f->writeDouble(m_thickness);
    f->writeVector3d(m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbArc::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_center);
    f->readDouble(&m_radius);
    f->readDouble(&m_startAng);
    f->readDouble(&m_endAng);
    f->readDouble(&m_thickness);
    f->readVector3d(&m_normal);
    return f->filerStatus();
}
// Centre and radius go under the AcDbCircle marker, the angles, in degrees, under AcDbArc.
// Thickness and normal are left out at their defaults, and the reader leaves those members alone
// when the groups are absent.
Acad::ErrorStatus AcDbArc::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbCircle");
    if (m_thickness != 0) f->writeDouble(39, m_thickness);
    f->writePoint3d(10, m_center);
    f->writeDouble(40, m_radius);
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    f->writeString(100, L"AcDbArc");
    f->writeDouble(50, m_startAng * kDeg);
    f->writeDouble(51, m_endAng * kDeg);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbArc::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    es = readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 39: m_thickness = rb.resval.rreal; break;
        case 10: m_center = pt(rb); break;
        case 40: m_radius = rb.resval.rreal; break;
        case 50: m_startAng = normAngle(rb.resval.rreal / kDeg); break;
        case 51: m_endAng = normAngle(rb.resval.rreal / kDeg); break;
        case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
        default: break;
        }
    });
    // Other programs write arcs shrunk to a point (radius 0); they are kept as drawn.
    if (es == Acad::eOk && !(m_radius >= 0 && std::isfinite(m_radius)))
        return f->setError(Acad::eInvalidInput, L"Arc radius must not be negative");
    return es;
}

// ---- ellipse
AcDbEllipse::AcDbEllipse() : m_normal(0, 0, 1), m_major(1, 0, 0), m_ratio(1), m_startParam(0), m_endParam(kTwoPi) {}
AcDbEllipse::AcDbEllipse(const AcGePoint3d& c, const AcGeVector3d& n, const AcGeVector3d& major, double ratio, double s, double e)
    : AcDbEllipse() {
    set(c, n, major, ratio, s, e);
}
Acad::ErrorStatus AcDbEllipse::set(const AcGePoint3d& c, const AcGeVector3d& n, const AcGeVector3d& major, double ratio,
                                   double s, double e) {
    // The checks come first, so a refusal changes nothing. Writing the ratio test as a negated
    // range also rejects NaN.
    if (n.isZeroLength() || major.isZeroLength() || !(ratio > 0 && ratio <= 1) || !n.isPerpendicularTo(major))
        return Acad::eInvalidInput;
    m_center = c;
    m_normal = n.normal();
    m_major = major;
    m_ratio = ratio;
    m_startParam = paramAtAngle(s);
    // A full turn is handled apart, because normalising both ends would give the same parameter
    // and lose the turn.
    m_endParam = std::fabs(e - s - kTwoPi) < 1e-12 ? m_startParam + kTwoPi : paramAtAngle(e);
    return Acad::eOk;
}
double AcDbEllipse::paramAtAngle(double a) const {
    return normAngle(std::atan2(std::sin(a), m_ratio * std::cos(a)));
}
double AcDbEllipse::angleAtParam(double t) const {
    if (std::fabs(t - kTwoPi) < 1e-12) return kTwoPi;
    return normAngle(std::atan2(m_ratio * std::sin(t), std::cos(t)));
}
bool AcDbEllipse::isClosed() const {
    double span = m_endParam - m_startParam;
    return std::fabs(span - kTwoPi) < 1e-9 || std::fabs(span) < 1e-12;
}
Acad::ErrorStatus AcDbEllipse::getEndParam(double& p) const {
    // Lifts the end above the start by whole turns: a start of 5 and an end of 1 give 7.28.
    p = m_endParam;
    if (isClosed()) p = m_startParam + kTwoPi;
    else while (p <= m_startParam) p += kTwoPi;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEllipse::getPointAtParam(double t, AcGePoint3d& p) const {
    double e = 0;
    getEndParam(e);
    if (t < m_startParam - 1e-9 || t > e + 1e-9) return Acad::eInvalidInput;
    p = m_center + m_major * std::cos(t) + minorAxis() * std::sin(t);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEllipse::getArea(double& a) const {
    double e = 0;
    getEndParam(e);
    double ab = majorRadius() * minorRadius();
    // sector from the centre minus the triangle over the chord (whole ellipse when closed)
    double span = e - m_startParam;
    a = isClosed() ? kPi * ab : 0.5 * ab * (span - std::sin(span));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEllipse::subTransformBy(const AcGeMatrix3d& m) {
    if (!m.isUniScaledOrtho()) return Acad::eCannotScaleNonUniformly;
    AcGeVector3d minor = minorAxis();
    m_center.transformBy(m);
    m_major.transformBy(m);
    minor.transformBy(m);
    if (m.det() < 0) {
        // keep a right-handed frame: reverse the minor axis and run the parameters backwards
        minor = -minor;
        double s = m_startParam, e = m_endParam;
        // In the reversed frame t becomes -t, so the range from s to e turns into -e to -s. From 0
        // to pi/2 it becomes 3pi/2 to 0, and getEndParam lifts that end to 2 pi.
        if (isClosed()) { m_startParam = normAngle(-s); m_endParam = m_startParam + kTwoPi; }
        else { m_startParam = normAngle(-e); m_endParam = normAngle(-s); }
    }
    m_normal = m_major.crossProduct(minor).normal();
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEllipse::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    double e = 0;
    getEndParam(e);
    addTrigExtents(ext, m_center, m_major, minorAxis(), m_startParam, e);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEllipse::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writePoint3d(m_center);
    f->writeVector3d(m_normal);
    f->writeVector3d(m_major);
    f->writeDouble(m_ratio);
    f->writeDouble(m_startParam);
    f->writeDouble(m_endParam);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbEllipse::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readPoint3d(&m_center);
    f->readVector3d(&m_normal);
    f->readVector3d(&m_major);
    f->readDouble(&m_ratio);
    f->readDouble(&m_startParam);
    f->readDouble(&m_endParam);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbEllipse::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbEllipse");
    f->writePoint3d(10, m_center);
    f->writeVector3d(11, m_major);
    f->writeVector3d(210, m_normal);
    f->writeDouble(40, m_ratio);
    f->writeDouble(41, m_startParam);
    f->writeDouble(42, m_endParam);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbEllipse::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    es = readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 10: m_center = pt(rb); break;
        case 11: m_major = vec(rb); break;
        case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
        case 40: m_ratio = rb.resval.rreal; break;
        case 41: m_startParam = rb.resval.rreal; break;
        case 42: m_endParam = rb.resval.rreal; break;
        default: break;
        }
    });
    if (es != Acad::eOk) return es;
    // The repair waits until the groups are read, as it uses axis, normal, ratio and parameters
    // together. Values that are not finite skip it and meet the check at the end.
    if (m_ratio > 1 && std::isfinite(m_ratio) && !m_major.isZeroLength() && std::isfinite(m_startParam) && std::isfinite(m_endParam)) {
        // The axes given the other way round: the minor one becomes the major
        // and the parameters turn back a quarter, so the same curve is drawn.
        AcGeVector3d major = minorAxis();
        double len = major.length();
        if (std::isfinite(len) && len > 0) {
            // Taken before the members change, since both depend on the old parameters.
            bool closed = isClosed();
            double span = m_endParam - m_startParam, ratio = m_ratio;
            m_major = major;
            m_ratio = 1 / ratio;
            // The old parameter pi/2 is the tip of the new major axis, so it becomes 0. A ratio of
            // 2 becomes 0.5.
            m_startParam = normAngle(m_startParam - kPi / 2);
            // A closed ellipse keeps its span; normalising its end as well would fold the full
            // turn away.
            m_endParam = closed ? m_startParam + span : normAngle(m_endParam - kPi / 2);
            if (ZkDxfTagReader* t = ZkDxfTagReader::direct(f)) {
                wchar_t note[80];
                swprintf(note, 80, L"ellipse's axis ratio %g above 1: axes swapped", ratio);
                t->repaired(L"ellipse with its axes swapped", L"ellipses with their axes swapped", note);
            }
        }
    }
    if (m_major.isZeroLength() || !(m_ratio > 0 && m_ratio <= 1) || !std::isfinite(m_startParam) || !std::isfinite(m_endParam))
        return f->setError(Acad::eInvalidInput, L"Invalid ellipse");
    return es;
}
