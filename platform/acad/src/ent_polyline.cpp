// Lightweight polylines: vertices in the polyline's plane with bulges and widths.
#include <algorithm>
#include <cmath>
#include "entdxf.h"

using namespace zkent;

// Stores a planar polyline as an ordered vector of vertices plus one normal and one elevation, and
// answers geometric queries on it. Vertex points are 2D in the polyline's plane; toWorld lifts
// them to 3D. Segment i runs from vertex i to the next one, wrapping round when closed, and
// numSegments and segType decide which segments exist and how they are treated. Curve parameters
// are the segment index plus a fraction, so 2.25 is a quarter of the way along segment 2. Arc
// geometry comes from bulgeArc, where the bulge is the tangent of a quarter of the sweep.
ZK_DEFINE_BUILTIN(AcDbPolyline, AcDbCurve, L"LWPOLYLINE", ACRX_CONSTRUCTOR_FN(AcDbPolyline))

AcDbPolyline::AcDbPolyline(unsigned int numVerts)
    : m_closed(false), m_plinegen(false), m_elevation(0), m_thickness(0), m_constWidth(0), m_normal(0, 0, 1) {
    // The count is just a reserve hint, capped at 65536 so that a huge argument can't force a huge
    // allocation. The polyline still starts empty.
    m_v.reserve(std::min(numVerts, 1u << 16));
}
// Inserts before index, and an index equal to the vertex count appends. Later vertices shift up by
// one, so indices and parameters held by callers move too.
Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge, double sw, double ew) {
    if (index > m_v.size()) return Acad::eInvalidIndex;
    Vertex v;
    v.pt = pt;
    v.bulge = bulge;
    // A negative width means "use the default", which is the last constant width set; zero is a
    // real width and is kept.
    v.startWidth = sw < 0 ? m_constWidth : sw;
    v.endWidth = ew < 0 ? m_constWidth : ew;
    m_v.insert(m_v.begin() + index, v);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index) {
    if (index >= m_v.size()) return Acad::eInvalidIndex;
    m_v.erase(m_v.begin() + index);
    return Acad::eOk;
}
// With reuse false the vertices are dropped and numVerts is ignored. With reuse true the list is
// cut to numVerts but not grown: 5 vertices and numVerts 3 leave 3, while numVerts 8 leaves 5.
// Closed flag, elevation, normal and widths stay as they were.
Acad::ErrorStatus AcDbPolyline::reset(bool reuse, unsigned int numVerts) {
    if (!reuse) m_v.clear();
    else if (numVerts < m_v.size()) m_v.resize(numVerts);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int i, AcGePoint2d& p) const {
    if (i >= m_v.size()) return Acad::eInvalidIndex;
    p = m_v[i].pt;
    return Acad::eOk;
}
// The 3D overload gives world coordinates, while the 2D one gives the raw point in the polyline's
// plane.
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int i, AcGePoint3d& p) const {
    if (i >= m_v.size()) return Acad::eInvalidIndex;
    p = toWorld(m_v[i].pt);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int i, const AcGePoint2d& p) {
    if (i >= m_v.size()) return Acad::eInvalidIndex;
    m_v[i].pt = p;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int i, double& b) const {
    if (i >= m_v.size()) return Acad::eInvalidIndex;
    b = m_v[i].bulge;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int i, double b) {
    if (i >= m_v.size()) return Acad::eInvalidIndex;
    m_v[i].bulge = b;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int i, double& s, double& e) const {
    if (i >= m_v.size()) return Acad::eInvalidIndex;
    s = m_v[i].startWidth;
    e = m_v[i].endWidth;
    return Acad::eOk;
}
// Both widths are checked before either is stored, so a refused call changes nothing. Unlike in
// addVertexAt, a negative value here is an error and not a request for the default.
Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int i, double s, double e) {
    if (i >= m_v.size()) return Acad::eInvalidIndex;
    if (s < 0 || e < 0) return Acad::eNegativeValueNotAllowed;
    m_v[i].startWidth = s;
    m_v[i].endWidth = e;
    return Acad::eOk;
}
// Succeeds only if every start and end width equals the first start width, compared exactly.
// Otherwise w is left untouched and eNotApplicable returned, which dxfOutFields uses to choose
// between one shared width and widths per vertex.
Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& w) const {
    if (m_v.empty()) { w = m_constWidth; return Acad::eOk; }
    double first = m_v[0].startWidth;
    for (const Vertex& v : m_v)
        if (v.startWidth != first || v.endWidth != first) return Acad::eNotApplicable;
    w = first;
    return Acad::eOk;
}
// Overwrites the widths of existing vertices and also becomes the default that addVertexAt applies
// to negative widths.
Acad::ErrorStatus AcDbPolyline::setConstantWidth(double w) {
    if (w < 0) return Acad::eNegativeValueNotAllowed;
    m_constWidth = w;
    for (Vertex& v : m_v) v.startWidth = v.endWidth = w;
    return Acad::eOk;
}
bool AcDbPolyline::isOnlyLines() const {
    for (const Vertex& v : m_v) if (v.bulge != 0) return false;
    return true;
}
bool AcDbPolyline::hasWidth() const {
    for (const Vertex& v : m_v) if (v.startWidth != 0 || v.endWidth != 0) return true;
    return false;
}
// The elevation is the z coordinate in the plane's own system, so it must be set before the point
// is turned to the normal. For a normal along world Z the two systems agree and the transform is
// skipped.
AcGePoint3d AcDbPolyline::toWorld(const AcGePoint2d& p) const {
    AcGePoint3d w(p.x, p.y, m_elevation);
    if (m_normal != AcGeVector3d::kZAxis) w.transformBy(AcGeMatrix3d::planeToWorld(m_normal));
    return w;
}
// Four vertices give 3 segments when open and 4 when closed. Two closed vertices give 2 segments,
// there and back, and fewer than two vertices give none.
unsigned int AcDbPolyline::numSegments() const {
    if (m_v.size() < 2) return 0;
    return (unsigned int)(m_closed ? m_v.size() : m_v.size() - 1);
}
// The order of tests matters. A lone vertex has no segments, so kPoint is checked before the range
// test. Coincident ends are checked before the bulge, so a segment reported as kArc has a chord of
// nonzero length for bulgeArc to work with.
AcDbPolyline::SegType AcDbPolyline::segType(unsigned int i) const {
    if (m_v.size() == 1 && i == 0) return kPoint;
    if (i >= numSegments()) return kEmpty;
    const Vertex& a = m_v[i];
    const Vertex& b = m_v[(i + 1) % m_v.size()];
    if (a.pt.isEqualTo(b.pt)) return kCoincident;
    return a.bulge != 0 ? kArc : kLine;
}
// A coincident segment is accepted and yields a line of zero length; arcs, lone points and indices
// out of range are refused.
Acad::ErrorStatus AcDbPolyline::getLineSegAt(unsigned int i, AcGeLineSeg2d& seg) const {
    SegType t = segType(i);
    if (t != kLine && t != kCoincident) return Acad::eInvalidInput;
    seg.set(m_v[i].pt, m_v[(i + 1) % m_v.size()].pt);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getLineSegAt(unsigned int i, AcGeLineSeg3d& seg) const {
    SegType t = segType(i);
    if (t != kLine && t != kCoincident) return Acad::eInvalidInput;
    seg.set(toWorld(m_v[i].pt), toWorld(m_v[(i + 1) % m_v.size()].pt));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getArcSegAt(unsigned int i, AcGeCircArc2d& arc) const {
    if (segType(i) != kArc) return Acad::eInvalidInput;
    const Vertex& a = m_v[i];
    AcGePoint2d c;
    double r, sa, ea;
    bulgeArc(a.pt, m_v[(i + 1) % m_v.size()].pt, a.bulge, c, r, sa, ea);
    // Inverts the bulge: a bulge of 1 gives 4 * atan(1) = pi, a half circle. The magnitude is used
    // because the direction goes into the clockwise flag below.
    double sweep = 4 * std::atan(std::fabs(a.bulge));
    // A clockwise arc measures its angles clockwise from the x axis, so the start angle changes
    // sign while the sweep stays positive.
    if (a.bulge > 0) arc = AcGeCircArc2d(c, r, sa, sa + sweep, AcGeVector2d::kXAxis, false);
    else arc = AcGeCircArc2d(c, r, -sa, -sa + sweep, AcGeVector2d::kXAxis, true);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getArcSegAt(unsigned int i, AcGeCircArc3d& arc) const {
    if (segType(i) != kArc) return Acad::eInvalidInput;
    const Vertex& a = m_v[i];
    AcGePoint2d c;
    double r, sa, ea;
    bulgeArc(a.pt, m_v[(i + 1) % m_v.size()].pt, a.bulge, c, r, sa, ea);
    double sweep = 4 * std::atan(std::fabs(a.bulge));
    // The angles from bulgeArc are relative to the plane's x axis, so the reference vector must be
    // that same axis in world space or the arc would be turned about its centre.
    AcGeVector3d x = acgeArbitraryXAxis(m_normal);
    // counter-clockwise about the normal; a clockwise segment runs from its end vertex
    double s = a.bulge > 0 ? normAngle(sa) : normAngle(ea);
    // For a bulge of -1 from (0,0) to (2,0) the centre is (1,0) and the radius 1. The segment
    // starts at angle pi and runs clockwise to 0, so the arc is stored from 0 to pi: same points,
    // opposite direction.
    arc.set(toWorld(c), m_normal, x, r, s, s + sweep);
    return Acad::eOk;
}
// An arc's length is radius times sweep, so a half circle of radius 1 gives pi. Coincident
// segments, lone points and bad indices count as 0, which lets length() and the distance methods
// add segments without testing them.
double AcDbPolyline::segLength(unsigned int i) const {
    switch (segType(i)) {
    case kLine: return m_v[i].pt.distanceTo(m_v[(i + 1) % m_v.size()].pt);
    case kArc: {
        AcGePoint2d c;
        double r, sa, ea;
        bulgeArc(m_v[i].pt, m_v[(i + 1) % m_v.size()].pt, m_v[i].bulge, c, r, sa, ea);
        return r * 4 * std::atan(std::fabs(m_v[i].bulge));
    }
    default: return 0;
    }
}
double AcDbPolyline::length() const {
    double l = 0;
    for (unsigned int i = 0; i < numSegments(); ++i) l += segLength(i);
    return l;
}
Acad::ErrorStatus AcDbPolyline::getStartPoint(AcGePoint3d& p) const {
    if (m_v.empty()) return Acad::eDegenerateGeometry;
    p = toWorld(m_v.front().pt);
    return Acad::eOk;
}
// A closed polyline ends where it starts, so the first vertex is returned and not the last.
Acad::ErrorStatus AcDbPolyline::getEndPoint(AcGePoint3d& p) const {
    if (m_v.empty()) return Acad::eDegenerateGeometry;
    p = toWorld(m_closed ? m_v.front().pt : m_v.back().pt);
    return Acad::eOk;
}
// Point of segment i at fraction u (of its length).
static AcGePoint2d segPoint(const AcDbPolyline::Vertex& a, const AcDbPolyline::Vertex& b, double u) {
    AcGePoint2d c;
    double r, sa, ea;
    // A zero bulge, or an arc that bulgeArc can't build, falls back to linear interpolation along
    // the chord.
    if (a.bulge == 0 || !bulgeArc(a.pt, b.pt, a.bulge, c, r, sa, ea)) return a.pt + (b.pt - a.pt) * u;
    double sweep = 4 * std::atan(a.bulge);   // signed
    // sa is the angle at vertex a. A negative bulge makes the sweep negative, so the angle then
    // falls from sa towards vertex b.
    double t = sa + sweep * u;
    return AcGePoint2d(c.x + r * std::cos(t), c.y + r * std::sin(t));
}
Acad::ErrorStatus AcDbPolyline::getPointAtParam(double t, AcGePoint3d& p) const {
    if (m_v.empty()) return Acad::eDegenerateGeometry;
    double n = (double)numSegments();
    if (t < -1e-9 || t > n + 1e-9) return Acad::eInvalidInput;
    if (numSegments() == 0) { p = toWorld(m_v[0].pt); return Acad::eOk; }
    // The index is held to the last segment so that the end parameter works: with 3 segments, t =
    // 3 gives i = 2 and u = 1, not a segment that doesn't exist. The clamps also absorb the 1e-9
    // overshoot accepted above.
    unsigned int i = (unsigned int)std::min(std::max(0.0, std::floor(t)), n - 1);
    double u = std::min(1.0, std::max(0.0, t - i));
    p = toWorld(segPoint(m_v[i], m_v[(i + 1) % m_v.size()], u));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getDistAtParam(double t, double& d) const {
    double n = (double)numSegments();
    if (m_v.empty() || t < -1e-9 || t > n + 1e-9) return Acad::eInvalidInput;
    d = 0;
    unsigned int i = 0;
    // Adds whole segments up to t, then the matching part of the next one. The 1e-12 slack makes a
    // t just below a whole number count as having reached it.
    for (; i < numSegments() && i + 1 <= t + 1e-12; ++i) d += segLength(i);
    if (i < numSegments()) d += segLength(i) * std::max(0.0, t - i);
    return Acad::eOk;
}
// Inverse of getDistAtParam: walks the segments until the running length covers d. With lengths 3
// and 4, d = 5 lands in segment 1 at (5 - 3) / 4, so t = 1.5.
Acad::ErrorStatus AcDbPolyline::getParamAtDist(double d, double& t) const {
    if (m_v.empty() || d < -1e-9 || d > length() + 1e-9) return Acad::eInvalidInput;
    double acc = 0;
    for (unsigned int i = 0; i < numSegments(); ++i) {
        double l = segLength(i);
        // The last segment takes whatever is left, so rounding in the running sum can't push a
        // valid d past the end.
        if (d <= acc + l || i + 1 == numSegments()) {
            t = i + (l > 0 ? std::min(1.0, std::max(0.0, (d - acc) / l)) : 0.0);
            return Acad::eOk;
        }
        acc += l;
    }
    // Reached only when there are no segments, where the one accepted distance is about 0.
    t = 0;
    return Acad::eOk;
}
// Nearest point of one segment: fraction along it and the distance (in the plane).
static double segNearest(const AcDbPolyline::Vertex& a, const AcDbPolyline::Vertex& b, const AcGePoint2d& p, double& u) {
    AcGePoint2d c;
    double r, sa, ea;
    if (a.bulge == 0 || !bulgeArc(a.pt, b.pt, a.bulge, c, r, sa, ea)) {
        AcGeVector2d d = b.pt - a.pt;
        double l2 = d.lengthSqrd();
        // Projects p onto the chord and clamps to its ends; a chord of zero length gives u = 0 and
        // avoids dividing by zero.
        u = l2 > 0 ? std::min(1.0, std::max(0.0, (p - a.pt).dotProduct(d) / l2)) : 0.0;
        return p.distanceTo(a.pt + d * u);
    }
    double sweep = 4 * std::atan(a.bulge);
    double ang = std::atan2(p.y - c.y, p.x - c.x);
    // Angle from the start of the arc to p, measured in the direction of travel. For a half circle
    // from (1,0) over (0,1) to (-1,0), p = (0,3) gives pi/2, so u = 0.5 and the distance is 2.
    double rel = sweep > 0 ? normAngle(ang - sa) : normAngle(sa - ang);
    if (rel <= std::fabs(sweep)) {
        u = rel / std::fabs(sweep);
        return std::fabs(p.distanceTo(c) - r);
    }
    // p lies outside the arc's angular range, so the nearest point is one of its ends; a tie goes
    // to the start.
    double ds = p.distanceTo(a.pt), de = p.distanceTo(b.pt);
    u = ds <= de ? 0.0 : 1.0;
    return std::min(ds, de);
}
// Drops the given point onto the plane along the normal and searches there. This picks the right
// segment because the height above the plane adds equally to the distance of every candidate.
Acad::ErrorStatus AcDbPolyline::getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend) const {
    if (extend) return Acad::eNotApplicable;
    if (m_v.empty()) return Acad::eDegenerateGeometry;
    AcGePoint3d o = given;
    o.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    AcGePoint2d p(o.x, o.y);
    if (numSegments() == 0) { closest = toWorld(m_v[0].pt); return Acad::eOk; }
    double best = 1e300, bu = 0;
    unsigned int bi = 0;
    for (unsigned int i = 0; i < numSegments(); ++i) {
        double u = 0, d = segNearest(m_v[i], m_v[(i + 1) % m_v.size()], p, u);
        // The strict comparison keeps the earliest segment on a tie, such as at a shared vertex.
        if (d < best) { best = d; bu = u; bi = i; }
    }
    closest = toWorld(segPoint(m_v[bi], m_v[(bi + 1) % m_v.size()], bu));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getParamAtPoint(const AcGePoint3d& given, double& t) const {
    if (m_v.empty()) return Acad::eDegenerateGeometry;
    AcGePoint3d o = given;
    o.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    // Unlike getClosestPointTo, this refuses a point that is off the plane by more than 1e-8.
    if (std::fabs(o.z - m_elevation) > 1e-8) return Acad::eInvalidInput;
    AcGePoint2d p(o.x, o.y);
    if (numSegments() == 0) {
        if (p.distanceTo(m_v[0].pt) > 1e-8) return Acad::eInvalidInput;
        t = 0;
        return Acad::eOk;
    }
    for (unsigned int i = 0; i < numSegments(); ++i) {
        double u = 0, d = segNearest(m_v[i], m_v[(i + 1) % m_v.size()], p, u);
        // The tolerance grows with the distance from the plane's origin, since doubles lose
        // absolute precision there: 1e-8 near the origin, 0.01 at a distance of 1e6. The first
        // match wins, so a self-crossing point reports its lowest parameter.
        if (d <= 1e-8 * std::max(1.0, p.asVector().length())) { t = i + u; return Acad::eOk; }
    }
    return Acad::eInvalidInput;
}
// Same tolerance as getParamAtPoint, but for one segment and a point already in plane coordinates.
// param is the curve parameter, not the fraction, and is left untouched on failure.
bool AcDbPolyline::onSegAt(unsigned int i, const AcGePoint2d& p, double& param) const {
    if (i >= numSegments()) return false;
    double u = 0, d = segNearest(m_v[i], m_v[(i + 1) % m_v.size()], p, u);
    if (d > 1e-8 * std::max(1.0, p.asVector().length())) return false;
    param = i + u;
    return true;
}
Acad::ErrorStatus AcDbPolyline::getArea(double& a) const {
    // shoelace over the vertices plus the circular segment of each arc
    a = 0;
    size_t n = m_v.size();
    if (n < 2) return Acad::eOk;
    // The loop wraps round even for an open polyline, so its area is measured as if a straight
    // chord closed it.
    for (size_t i = 0; i < n; ++i) {
        const AcGePoint2d& p = m_v[i].pt;
        const AcGePoint2d& q = m_v[(i + 1) % n].pt;
        a += p.x * q.y - q.x * p.y;
    }
    a /= 2;
    for (unsigned int i = 0; i < numSegments(); ++i) {
        if (segType(i) != kArc) continue;
        double sweep = 4 * std::atan(m_v[i].bulge);
        AcGePoint2d c;
        double r, sa, ea;
        bulgeArc(m_v[i].pt, m_v[(i + 1) % n].pt, m_v[i].bulge, c, r, sa, ea);
        // The sweep is signed, so an arc adds or removes its segment according to its direction.
        // Two vertices 2 apart, closed with bulges of 1, have a shoelace sum of 0 and gain pi/2
        // from each arc: pi, the full unit circle.
        a += 0.5 * r * r * (sweep - std::sin(sweep));
    }
    // The sign shows the direction of travel and must stay until the arcs are added, so it is
    // dropped last.
    a = std::fabs(a);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::subTransformBy(const AcGeMatrix3d& m) {
    // Unequal scaling would turn a circular arc into an ellipse, which a bulge can't express.
    if (!m.isUniScaledOrtho() && hasBulges()) return Acad::eCannotScaleNonUniformly;
    AcGeVector3d n = m_normal;
    n.transformBy(m);
    if (n.isZeroLength()) return Acad::eInvalidInput;
    n.normalize();
    // Non-uniform scaling of a line-only polyline: widths follow the x scale.
    double s = m.scale();
    AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(n);
    // Works on a copy because toWorld still needs the old normal and elevation for each vertex.
    // The members are replaced together after the loop, so the early error returns leave the
    // polyline unchanged.
    std::vector<Vertex> v = m_v;
    double elev = m_elevation;
    for (size_t i = 0; i < v.size(); ++i) {
        AcGePoint3d w = toWorld(m_v[i].pt);
        w.transformBy(m);
        w.transformBy(toPlane);
        v[i].pt.set(w.x, w.y);
        // The plane has a single elevation, taken from the first vertex.
        if (i == 0) elev = w.z;
        v[i].startWidth *= s;
        v[i].endWidth *= s;
        if (m.det() < 0) v[i].bulge = -v[i].bulge;   // a mirror turns every arc round
    }
    // Without vertices, the plane's own origin is carried through the transform to find the new
    // elevation.
    if (v.empty()) {
        AcGePoint3d w = toWorld(AcGePoint2d(0, 0));
        w.transformBy(m);
        w.transformBy(toPlane);
        elev = w.z;
    }
    m_v = v;
    m_normal = n;
    m_elevation = elev;
    m_constWidth *= s;
    m_thickness *= s;
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::subGetGeomExtents(AcDbExtents& ext) const {
    if (m_v.empty()) return Acad::eInvalidExtents;
    ext = AcDbExtents();
    for (const Vertex& v : m_v) ext.addPoint(toWorld(v.pt));
    // The vertices alone miss the part of an arc that swells past its chord, so arcs add their own
    // extents. getArcSegAt fails for other segments, which are skipped.
    for (unsigned int i = 0; i < numSegments(); ++i) {
        AcGeCircArc3d arc;
        if (getArcSegAt(i, arc) != Acad::eOk) continue;
        // x and y are radius vectors at angles 0 and 90 degrees, so a point of the arc is the
        // centre plus x * cos + y * sin.
        AcGeVector3d x = arc.refVec() * arc.radius(), y = arc.normal().crossProduct(arc.refVec()) * arc.radius();
        addTrigExtents(ext, arc.center(), x, y, arc.startAng(), arc.endAng());
    }
    return Acad::eOk;
}
// Yields new lines and arcs that pass to the caller through out. Coincident segments produce
// nothing, and widths are not carried over.
Acad::ErrorStatus AcDbPolyline::subExplode(AcDbVoidPtrArray& out) const {
    for (unsigned int i = 0; i < numSegments(); ++i) {
        AcDbCurve* c = nullptr;
        SegType t = segType(i);
        if (t == kLine) {
            auto* l = new AcDbLine(toWorld(m_v[i].pt), toWorld(m_v[(i + 1) % m_v.size()].pt));
            l->setNormal(m_normal);
            l->setThickness(m_thickness);
            c = l;
        } else if (t == kArc) {
            AcGeCircArc3d g;
            getArcSegAt(i, g);
            auto* a = new AcDbArc(g.center(), m_normal, g.radius(), g.startAng(), g.endAng());
            a->setThickness(m_thickness);
            c = a;
        }
        if (!c) continue;
        c->setPropertiesFrom(this);
        out.append(c);
    }
    return Acad::eOk;
}
// One grip per vertex in vertex order, so a grip index is a vertex index, as subMoveGripPointsAt
// relies on.
Acad::ErrorStatus AcDbPolyline::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    for (const Vertex& v : m_v) pts.append(toWorld(v.pt));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    AcGeVector3d o = offset;
    // The world offset is turned into the plane and its component along the normal dropped, so
    // grips can't change the elevation.
    o.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    for (int i : indices) {
        if (i < 0 || (size_t)i >= m_v.size()) return Acad::eInvalidIndex;
        m_v[i].pt += AcGeVector2d(o.x, o.y);
    }
    return Acad::eOk;
}
// Field order is the format: dwgInFields reads the same sequence, and a change here needs the same
// change there.
Acad::ErrorStatus AcDbPolyline::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writeUInt32((Adesk::UInt32)m_v.size());
    for (const Vertex& v : m_v) {
        f->writePoint2d(v.pt);
        f->writeDouble(v.bulge);
        f->writeDouble(v.startWidth);
        f->writeDouble(v.endWidth);
    }
    f->writeBool(m_closed);
    f->writeBool(m_plinegen);
    f->writeDouble(m_elevation);
    f->writeDouble(m_thickness);
    f->writeDouble(m_constWidth);
    f->writeVector3d(m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPolyline::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    Adesk::UInt32 n = 0;
    f->readUInt32(&n);
    // A vertex takes 40 bytes: five doubles for x, y, bulge and two widths. A count that the
    // remaining data can't hold is refused before memory is allocated for it.
    if ((size_t)n * 40 > f->bytesLeft()) { f->setFilerStatus(Acad::eFilerError); return Acad::eFilerError; }
    m_v.assign(n, Vertex());
    for (Vertex& v : m_v) {
        f->readPoint2d(&v.pt);
        f->readDouble(&v.bulge);
        f->readDouble(&v.startWidth);
        f->readDouble(&v.endWidth);
    }
    f->readBool(&m_closed);
    f->readBool(&m_plinegen);
    f->readDouble(&m_elevation);
    f->readDouble(&m_thickness);
    f->readDouble(&m_constWidth);
    f->readVector3d(&m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPolyline::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbPolyline");
    f->writeInt32(90, (Adesk::Int32)m_v.size());
    f->writeInt16(70, (Adesk::Int16)((m_closed ? 1 : 0) | (m_plinegen ? 128 : 0)));
    // A shared width is written once as group 43; otherwise each vertex carries its own 40 and 41.
    // An empty polyline counts as constant and writes its default width.
    double cw = 0;
    bool constant = getConstantWidth(cw) == Acad::eOk;
    if (constant) f->writeDouble(43, cw);
    if (m_elevation != 0) f->writeDouble(38, m_elevation);
    if (m_thickness != 0) f->writeDouble(39, m_thickness);
    for (const Vertex& v : m_v) {
        f->writePoint2d(10, v.pt);
        if (!constant) {
            f->writeDouble(40, v.startWidth);
            f->writeDouble(41, v.endWidth);
        }
        if (v.bulge != 0) f->writeDouble(42, v.bulge);
    }
    if (m_normal != AcGeVector3d::kZAxis) f->writeVector3d(210, m_normal);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbPolyline::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    m_v.clear();
    double constWidth = -1;
    // the vertex count (90) is not trusted: vertices are what the 10 groups give
    es = readAllGroups(f, [&](const resbuf& rb) {
        switch (rb.restype) {
        case 70: m_closed = (rb.resval.rint & 1) != 0; m_plinegen = (rb.resval.rint & 128) != 0; break;
        case 43: constWidth = rb.resval.rreal; break;
        case 38: m_elevation = rb.resval.rreal; break;
        case 39: m_thickness = rb.resval.rreal; break;
        // A 10 group opens a new vertex, and the 40, 41 and 42 groups after it apply to that
        // latest vertex. Any that come before the first 10 are ignored.
        case 10: { Vertex v; v.pt.set(rb.resval.rpoint[0], rb.resval.rpoint[1]); m_v.push_back(v); break; }
        case 40: if (!m_v.empty()) m_v.back().startWidth = std::max(0.0, rb.resval.rreal); break;
        case 41: if (!m_v.empty()) m_v.back().endWidth = std::max(0.0, rb.resval.rreal); break;
        case 42: if (!m_v.empty() && std::isfinite(rb.resval.rreal)) m_v.back().bulge = rb.resval.rreal; break;
        case 210: if (!vec(rb).isZeroLength()) m_normal = vec(rb).normal(); break;
        default: break;
        }
    });
    if (es != Acad::eOk) return es;
    // Applied after reading because group 43 may come before or after the vertices. Vertices with
    // a width of their own keep it; those with both widths zero take the shared one.
    if (constWidth > 0) {
        m_constWidth = constWidth;
        for (Vertex& v : m_v)
            if (v.startWidth == 0 && v.endWidth == 0) v.startWidth = v.endWidth = constWidth;
    }
    return es;
}
