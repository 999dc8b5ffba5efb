// Grip points, stretch points and object snap points of the kinds, and their grip moves.
#include <algorithm>
#include <cmath>
#include "entdxf.h"
#include "gi_impl.h"

using namespace zkent;

namespace {
// Angle of a point about a centre in the plane of a normal, measured from the plane's x axis.
double planeAngle(const AcGeVector3d& n, const AcGePoint3d& c, const AcGePoint3d& p) {
    // The same axes as in onCircle, so an angle found here leads back to the same point there. Any
    // height of p above the plane drops out, since both dot products ignore the part along the
    // normal.
    AcGeVector3d x = acgeArbitraryXAxis(n), y = n.crossProduct(x);
    AcGeVector3d d = p - c;
    return normAngle(std::atan2(d.dotProduct(y), d.dotProduct(x)));
}
// Compares the angle's distance from the start, not the angle itself, so arcs crossing zero work:
// start 5.5, total 2 and angle 0.5 give -5, wrapped to 1.28, which is on the arc. A full turn
// accepts every angle.
bool angleOnArc(double a, double start, double total) {
    double d = normAngle(a - start);
    return d <= total + 1e-12 || total >= kTwoPi - 1e-12;
}
AcGePoint3d onCircle(const AcGePoint3d& c, const AcGeVector3d& n, double r, double a) {
    AcGeVector3d x = acgeArbitraryXAxis(n), y = n.crossProduct(x);
    return c + (x * std::cos(a) + y * std::sin(a)) * r;
}
// The point of a circle nearest a given point (its projection into the plane, pushed out to the radius).
bool circlePerp(const AcGePoint3d& c, const AcGeVector3d& n, const AcGePoint3d& from, double& angle) {
    AcGeVector3d d = from - c;
    d -= n * d.dotProduct(n);
    // A point on the circle's axis is equally far from the whole circle, so there is no single
    // foot; false leaves the angle unset.
    if (d.length() < 1e-12) return false;
    angle = planeAngle(n, c, c + d);
    return true;
}
// The two points where lines from a point touch a circle (none when the point is inside).
int circleTangents(const AcGePoint3d& c, const AcGeVector3d& n, double r, const AcGePoint3d& from, double angles[2]) {
    // The centre, the touching point and the outside point form a right triangle, so the touching
    // points lie acos(r / dist) to either side of the direction to the point. Radius 1 and
    // distance 2 give 60 degrees each way. On or inside the circle it returns 0 and leaves the
    // angles unset, so callers must loop by the returned count.
    AcGeVector3d d = from - c;
    d -= n * d.dotProduct(n);
    double dist = d.length();
    if (dist <= r + 1e-12) return 0;
    double base = planeAngle(n, c, c + d), off = std::acos(r / dist);
    angles[0] = normAngle(base + off);
    angles[1] = normAngle(base - off);
    return 2;
}
// Curve snaps shared by every curve: ends, middle, nearest, perpendicular.
void curveSnaps(const AcDbCurve* c, AcDb::OsnapMode mode, const AcGePoint3d& pick, const AcGePoint3d& last,
                AcGePoint3dArray& snaps) {
    AcGePoint3d p;
    switch (mode) {
    case AcDb::kOsModeEnd:
        // A closed curve has neither ends nor a middle to snap to.
        if (c->isClosed()) break;
        if (c->getStartPoint(p) == Acad::eOk) snaps.append(p);
        if (c->getEndPoint(p) == Acad::eOk) snaps.append(p);
        break;
    case AcDb::kOsModeMid: {
        if (c->isClosed()) break;
        double e = 0, len = 0;
        // The middle is taken by length, not by parameter, since even parameter steps need not
        // cover even distances, as on an ellipse. Each call runs only if the one before it
        // succeeded.
        if (c->getEndParam(e) == Acad::eOk && c->getDistAtParam(e, len) == Acad::eOk && c->getPointAtDist(len / 2, p) == Acad::eOk)
            snaps.append(p);
        break;
    }
    case AcDb::kOsModeNear:
        if (c->getClosestPointTo(pick, p) == Acad::eOk) snaps.append(p);
        break;
    case AcDb::kOsModePerp:
        // Perpendicular starts from the previous point, not from the cursor as nearest does. The
        // closest point on the curve stands for the foot, so this gives at most one.
        if (c->getClosestPointTo(last, p) == Acad::eOk) snaps.append(p);
        break;
    default: break;
    }
}
void moveAll(AcDbEntity* e, const AcGeVector3d& offset) { e->transformBy(AcGeMatrix3d::translation(offset)); }
bool has(const AcDbIntArray& a, int v) { return std::find(a.begin(), a.end(), v) != a.end(); }
}  // namespace

Acad::ErrorStatus AcDbCurve::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d& pick, const AcGePoint3d& last,
                                               const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    curveSnaps(this, mode, pick, last, snaps);
    return Acad::eOk;
}

// ---- line: the perpendicular foot lies on the line's extension too, as AutoCAD finds it
Acad::ErrorStatus AcDbLine::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d& pick, const AcGePoint3d& last,
                                              const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    if (mode == AcDb::kOsModePerp) {
        AcGeVector3d d = m_end - m_start;
        double l2 = d.lengthSqrd();
        // Projects the previous point without limiting it to the segment: from (0,0) to (4,0) with
        // last at (6,3) the factor is 24 / 16 = 1.5 and the foot (6,0), past the end. A line of
        // zero length gives its start instead of dividing by zero.
        snaps.append(l2 > 0 ? m_start + d * ((last - m_start).dotProduct(d) / l2) : m_start);
        return Acad::eOk;
    }
    curveSnaps(this, mode, pick, last, snaps);
    return Acad::eOk;
}

// ---- circle: centre, then the quadrants at 0, 90, 180 and 270 degrees
Acad::ErrorStatus AcDbCircle::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    pts.append(m_center);
    // Index 0 is the centre, so quadrant q has grip index q + 1; subMoveGripPointsAt relies on
    // this order.
    for (int q = 0; q < 4; ++q) pts.append(onCircle(m_center, m_normal, m_radius, q * kPi / 2));
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    if (idx.isEmpty()) return Acad::eOk;
    // The centre grip wins: if it is among the indices, the whole circle moves and the other
    // indices are not looked at.
    if (has(idx, 0)) { moveAll(this, offset); return Acad::eOk; }
    // a quadrant sets the radius
    int q = idx[0];
    if (q < 1 || q > 4) return Acad::eInvalidIndex;
    // The dragged quadrant's distance from the centre becomes the radius, measured in the circle's
    // plane. At radius 5, moving the 0 degree quadrant by (2,0) gives 7, and by (0,5) gives the
    // root of 50, about 7.07. Only the first index counts, and the centre stays put.
    AcGePoint3d p = onCircle(m_center, m_normal, m_radius, (q - 1) * kPi / 2) + offset;
    AcGeVector3d d = p - m_center;
    d -= m_normal * d.dotProduct(m_normal);
    // A quadrant dragged onto the centre would leave a circle without radius; the old one is kept.
    if (d.length() < 1e-12) return Acad::eInvalidInput;
    m_radius = d.length();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::subGetStretchPoints(AcGePoint3dArray& pts) const {
    pts.append(m_center);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::subMoveStretchPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    // The centre is the only stretch point, so stretching either moves the whole circle or does
    // nothing.
    if (has(idx, 0)) moveAll(this, offset);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d& pick, const AcGePoint3d& last,
                                                const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    double a = 0, t[2];
    switch (mode) {
    case AcDb::kOsModeCen: snaps.append(m_center); break;
    case AcDb::kOsModeQuad:
        for (int q = 0; q < 4; ++q) snaps.append(onCircle(m_center, m_normal, m_radius, q * kPi / 2));
        break;
    case AcDb::kOsModePerp:
        // Gives the foot on the near side only, not the opposite point of the circle.
        if (circlePerp(m_center, m_normal, last, a)) snaps.append(onCircle(m_center, m_normal, m_radius, a));
        break;
    case AcDb::kOsModeTan:
        for (int i = 0, n = circleTangents(m_center, m_normal, m_radius, last, t); i < n; ++i)
            snaps.append(onCircle(m_center, m_normal, m_radius, t[i]));
        break;
    case AcDb::kOsModeNear: {
        AcGePoint3d p;
        if (getClosestPointTo(pick, p) == Acad::eOk) snaps.append(p);
        break;
    }
    default: break;
    }
    return Acad::eOk;
}

// ---- arc: grips start, middle, end, centre
Acad::ErrorStatus AcDbArc::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    if (idx.isEmpty()) return Acad::eOk;
    // Moving the centre, or both ends together, moves the arc without changing its shape.
    // Returning here for index 3 also matters for the loop below, where p has room only for
    // indices 0 to 2.
    if (has(idx, 3) || (has(idx, 0) && has(idx, 2))) { moveAll(this, offset); return Acad::eOk; }
    AcGePoint3d p[3];
    getStartPoint(p[0]);
    // The arc's parameter is its angle, so half the total is added to the start. Averaging the two
    // angles fails across zero: from 350 to 30 degrees the middle is 370, not 190.
    getPointAtParam(m_startAng + totalAngle() / 2, p[1]);
    getEndPoint(p[2]);
    for (int i : idx) {
        // Only the local points have changed so far, so a bad index leaves the arc as it was.
        if (i < 0 || i > 3) return Acad::eInvalidIndex;
        p[i] += offset;
    }
    // the arc through the three points; dragging across the chord turns it the other way round
    AcGePoint3d c;
    double r;
    AcGeVector3d n;
    // Three points that determine no circle, such as points in a line, are refused before any
    // member is written.
    if (!zkgi::circleThrough(p[0], p[1], p[2], c, r, n)) return Acad::eInvalidInput;
    AcGeVector3d keep = m_normal;
    // The code takes n as the side from which start, middle and end run counterclockwise. On a
    // half circle from (1,0) over (0,1) to (-1,0), dragging the middle to (0,-1) makes them run
    // clockwise about +z. The normal is kept and start and end trade places, so the arc now runs
    // from 180 degrees through 270 to 360.
    bool flipped = n.dotProduct(keep) < 0;
    // While the plane is unchanged, the old normal is kept exactly. A tilted plane takes the new
    // normal, on the side nearest the old one, so the arc does not suddenly face the other way.
    if (!n.isParallelTo(keep)) keep = flipped ? -n : n;
    m_normal = keep;
    m_center = c;
    m_radius = r;
    const AcGePoint3d& s = flipped ? p[2] : p[0];
    const AcGePoint3d& e = flipped ? p[0] : p[2];
    // The angles come last because the x axis they are measured from depends on the normal, which
    // may just have changed.
    m_startAng = planeAngle(m_normal, c, s);
    m_endAng = planeAngle(m_normal, c, e);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::subGetStretchPoints(AcGePoint3dArray& pts) const {
    AcGePoint3d s, e;
    getStartPoint(s);
    getEndPoint(e);
    // Start is stretch point 0 and end is 1, the order subMoveStretchPointsAt expects.
    pts.append(s);
    pts.append(e);
    return Acad::eOk;
}
// Stretching keeps the arc's height over its chord.
Acad::ErrorStatus AcDbArc::subMoveStretchPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    bool s = has(idx, 0), e = has(idx, 1);
    if (!s && !e) return Acad::eOk;
    if (s && e) { moveAll(this, offset); return Acad::eOk; }
    AcGePoint3d a, b;
    getStartPoint(a);
    getEndPoint(b);
    // The height over the chord is r * (1 - cos(total / 2)). It must be taken from the arc before
    // an end moves, as it is the quantity being kept.
    double total = totalAngle(), sag = m_radius * (1 - std::cos(total / 2));
    if (s) a += offset; else b += offset;
    AcGeVector3d chord = b - a;
    // Only the part of the chord in the arc's plane counts, so the normal stays valid.
    chord -= m_normal * chord.dotProduct(m_normal);
    double half = chord.length() / 2;
    // Without a chord there is no direction for the centre, and without height the radius formula
    // divides by zero. Both are refused while the arc is still untouched.
    if (half < 1e-12 || sag < 1e-12) return Acad::eInvalidInput;
    // The radius follows from half chord and height by Pythagoras. A half circle of radius 5 has
    // height 5; stretching its chord from 10 to 12 gives r = (25 + 36) / 10 = 6.1, with the centre
    // 1.1 from the chord.
    double r = (sag * sag + half * half) / (2 * sag);
    // the centre lies left of the chord (start to end, about the normal) by r - sag
    AcGeVector3d left = m_normal.crossProduct(chord).normal();
    AcGePoint3d mid = a + chord * 0.5;
    // r - sag is negative for an arc longer than half a circle: the centre is then right of the chord
    AcGePoint3d c = mid + left * (r - sag);
    m_center = c;
    m_radius = r;
    m_startAng = planeAngle(m_normal, c, a);
    m_endAng = planeAngle(m_normal, c, b);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d& pick, const AcGePoint3d& last,
                                             const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    double total = totalAngle(), a = 0, t[2];
    switch (mode) {
    case AcDb::kOsModeCen: snaps.append(m_center); break;
    case AcDb::kOsModeQuad:
        for (int q = 0; q < 4; ++q)
            if (angleOnArc(q * kPi / 2, m_startAng, total)) snaps.append(onCircle(m_center, m_normal, m_radius, q * kPi / 2));
        break;
    case AcDb::kOsModePerp:
        // The foot is found on the full circle first, so an arc that does not reach it gives no
        // perpendicular snap rather than its nearest end.
        if (circlePerp(m_center, m_normal, last, a) && angleOnArc(a, m_startAng, total))
            snaps.append(onCircle(m_center, m_normal, m_radius, a));
        break;
    case AcDb::kOsModeTan:
        for (int i = 0, n = circleTangents(m_center, m_normal, m_radius, last, t); i < n; ++i)
            if (angleOnArc(t[i], m_startAng, total)) snaps.append(onCircle(m_center, m_normal, m_radius, t[i]));
        break;
    case AcDb::kOsModeMid: {
        AcGePoint3d p;
        // An arc goes by angle here instead of through the length search in curveSnaps; on a
        // circle both give the same middle.
        getPointAtParam(m_startAng + total / 2, p);
        snaps.append(p);
        break;
    }
    default: curveSnaps(this, mode, pick, last, snaps); break;
    }
    return Acad::eOk;
}

// ---- ellipse: centre, both ends of the major axis, both ends of the minor axis
Acad::ErrorStatus AcDbEllipse::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    AcGeVector3d mn = minorAxis();
    pts.append(m_center);
    // The order, positive then negative end of the major axis, then the same for the minor, fixes
    // the indices 1 to 4 used when moving.
    pts.append(m_center + m_major);
    pts.append(m_center - m_major);
    pts.append(m_center + mn);
    pts.append(m_center - mn);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEllipse::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    if (idx.isEmpty()) return Acad::eOk;
    if (has(idx, 0)) { moveAll(this, offset); return Acad::eOk; }
    int i = idx[0];
    if (i < 1 || i > 4) return Acad::eInvalidIndex;
    AcGeVector3d mn = minorAxis();
    double majorLen = m_major.length(), minorLen = mn.length();
    // The dragged grip's new vector from the centre, flattened into the ellipse's plane. As with
    // the circle, only the first index is used.
    AcGeVector3d d = (i == 1 ? m_major : i == 2 ? -m_major : i == 3 ? mn : -mn) + offset;
    d -= m_normal * d.dotProduct(m_normal);
    if (d.length() < 1e-12) return Acad::eInvalidInput;
    AcGeVector3d major = m_major;
    if (i <= 2) {
        // Grip 2 is the negative end, so its vector is turned round to keep m_major pointing at
        // the positive end.
        major = i == 1 ? d : -d;
        majorLen = d.length();
    } else {
        // A minor grip changes only the length: the minor axis stays square to the major one,
        // wherever the grip was dragged.
        minorLen = d.length();
    }
    if (minorLen > majorLen) {
        // the axes change roles: only a whole ellipse can do that without its ends moving
        if (!isClosed()) return Acad::eInvalidInput;
        // Keeps the ratio at or below 1 by making the longer axis the major one. With major 4 and
        // minor dragged from 2 to 5, the normal crossed with the major axis gives the old minor
        // direction, the new major is 5 long on it, and the ratio is 4 / 5 = 0.8.
        AcGeVector3d newMajor = m_normal.crossProduct(major).normal() * minorLen;
        m_ratio = majorLen / minorLen;
        m_major = newMajor;
        return Acad::eOk;
    }
    m_major = major;
    // Recomputed from lengths, because m_ratio is relative to the major axis: stretching that from
    // 4 to 5 with minor 2 must lower it from 0.5 to 0.4, or the minor axis would grow along.
    m_ratio = minorLen / majorLen;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbEllipse::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d& pick, const AcGePoint3d& last,
                                                 const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    if (mode == AcDb::kOsModeCen) { snaps.append(m_center); return Acad::eOk; }
    if (mode == AcDb::kOsModeQuad) {
        double s = m_startParam, e = 0;
        getEndParam(e);
        for (int q = 0; q < 4; ++q) {
            double t = q * kPi / 2;
            // Axis ends lie at parameters 0, 90, 180 and 270 degrees, so the arc test works on
            // parameters here, not on true angles about the centre.
            if (isClosed() || angleOnArc(t, normAngle(s), e - s)) {
                AcGePoint3d p;
                getPointAtParam(t, p);
                snaps.append(p);
            }
        }
        return Acad::eOk;
    }
    curveSnaps(this, mode, pick, last, snaps);
    return Acad::eOk;
}

// ---- lightweight polyline: vertices, segment middles, arc centres
Acad::ErrorStatus AcDbPolyline::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d& pick, const AcGePoint3d& last,
                                                  const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    unsigned n = numSegments();
    switch (mode) {
    case AcDb::kOsModeEnd:
        // Every vertex counts as an end, whether the polyline is closed or not, unlike the shared
        // rule in curveSnaps.
        for (const Vertex& v : m_v) snaps.append(toWorld(v.pt));
        break;
    case AcDb::kOsModeMid:
        for (unsigned i = 0; i < n; ++i) {
            AcGePoint3d p;
            // Segment i covers parameters i to i + 1, so i + 0.5 is its middle, for line and arc
            // segments alike.
            if (getPointAtParam(i + 0.5, p) == Acad::eOk) snaps.append(p);
        }
        break;
    case AcDb::kOsModeCen:
        for (unsigned i = 0; i < n; ++i) {
            AcGeCircArc3d arc;
            if (segType(i) == kArc && getArcSegAt(i, arc) == Acad::eOk) snaps.append(arc.center());
        }
        break;
    // Nearest and perpendicular treat the polyline as one curve.
    default: curveSnaps(this, mode, pick, last, snaps); break;
    }
    return Acad::eOk;
}

// ---- texts: the insertion point (the alignment point when the text is justified)
Acad::ErrorStatus AcDbText::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    // Aligned and fitted texts show two grips, position then alignment point, and other justified
    // texts only the alignment point. subMoveGripPointsAt tests for the same two modes and must
    // stay in step.
    if (isDefaultAlignment()) pts.append(m_position);
    else if (m_hmode == AcDb::kTextAlign || m_hmode == AcDb::kTextFit) { pts.append(m_position); pts.append(m_align); }
    else pts.append(m_align);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbText::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    if (idx.isEmpty()) return Acad::eOk;
    bool twoPoint = !isDefaultAlignment() && (m_hmode == AcDb::kTextAlign || m_hmode == AcDb::kTextFit);
    // A text with a single grip moves as a whole, whichever index is given. So does a two-point
    // text when both points are picked, since its length and direction do not change then.
    if (!twoPoint || (has(idx, 0) && has(idx, 1))) { moveAll(this, offset); return Acad::eOk; }
    // aligned and fitted texts run between their two points
    if (has(idx, 0)) m_position += offset;
    // Both points must be in place before adjustAlignment runs, as it works from them.
    if (has(idx, 1)) m_align += offset;
    // the rotation (and an aligned text's height) follow the two points
    return adjustAlignment(database());
}
Acad::ErrorStatus AcDbText::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d&, const AcGePoint3d&,
                                              const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    // Aligned and fitted texts offer only their position here, though they have two grips.
    if (mode == AcDb::kOsModeIns) snaps.append(isDefaultAlignment() || m_hmode == AcDb::kTextAlign || m_hmode == AcDb::kTextFit ? m_position : m_align);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbMText::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    pts.append(m_location);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbMText::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d&, const AcGePoint3d&,
                                               const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    if (mode == AcDb::kOsModeIns) snaps.append(m_location);
    return Acad::eOk;
}

// ---- block reference: the insertion point, then each attribute's
Acad::ErrorStatus AcDbBlockReference::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    pts.append(m_position);
    for (AcDbObjectId id : m_attribs) {
        // Erased or missing attributes get no grip, so indices count only the live ones.
        // subMoveGripPointsAt applies the same test; if the two differed, a drag would move the
        // wrong attribute.
        AcDbAttribute* a = id.isValid() && !id.isErased() ? AcDbAttribute::cast(id.stub()->obj) : nullptr;
        if (!a) continue;
        AcDbIntArray o, g;
        AcGePoint3dArray ap;
        a->getGripPoints(ap, o, g);
        // One grip per attribute keeps the numbering simple: an aligned attribute has two grips of
        // its own, but only the first is offered here.
        pts.append(ap.isEmpty() ? a->position() : ap[0]);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    if (idx.isEmpty()) return Acad::eOk;
    if (has(idx, 0)) return transformBy(AcGeMatrix3d::translation(offset));
    // Rebuilds the numbering of the grip list. With three attributes of which the second is
    // erased, grip 2 is the third attribute, at live[1].
    std::vector<AcDbObjectId> live;
    for (AcDbObjectId id : m_attribs)
        if (id.isValid() && !id.isErased() && AcDbAttribute::cast(id.stub()->obj)) live.push_back(id);
    for (int i : idx) {
        if (i < 1 || (size_t)i > live.size()) return Acad::eInvalidIndex;
        AcDbObject* o = nullptr;
        // An attribute that cannot be opened for writing is passed over and the rest still move.
        if (acdbOpenObject(o, live[i - 1], AcDb::kForWrite) != Acad::eOk) continue;
        static_cast<AcDbEntity*>(o)->transformBy(AcGeMatrix3d::translation(offset));
        o->close();
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d&, const AcGePoint3d&,
                                                        const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    if (mode != AcDb::kOsModeIns) return Acad::eOk;
    AcGePoint3dArray pts;
    AcDbIntArray o, g;
    // Reuses the grip points, so the insertion snap also finds the attributes' points.
    subGetGripPoints(pts, o, g);
    snaps.append(pts);
    return Acad::eOk;
}

// ---- points and 2D solids
Acad::ErrorStatus AcDbPoint::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d&, const AcGePoint3d&,
                                               const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    if (mode == AcDb::kOsModeNode) snaps.append(m_position);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    // All indices are checked before any corner moves, so a bad one leaves the solid unchanged.
    for (int i : idx)
        if (i < 0 || i > 3) return Acad::eInvalidIndex;
    // Looping over corners rather than indices moves a corner once even if its index is repeated.
    for (int i = 0; i < 4; ++i)
        if (has(idx, i)) m_pts[i] += offset;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSolid::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d&, const AcGePoint3d&,
                                               const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    // A triangle stores its third corner twice; the fourth is left out then so the same snap does
    // not appear double.
    if (mode != AcDb::kOsModeEnd) return Acad::eOk;
    for (int i = 0; i < 4; ++i)
        if (i < 3 || !m_pts[3].isEqualTo(m_pts[2])) snaps.append(m_pts[i]);
    return Acad::eOk;
}

// ---- 2D and 3D polylines: their vertices
Acad::ErrorStatus AcDb2dPolyline::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    for (AcDbVertex* v : vertices())
        if (auto* v2 = AcDb2dVertex::cast(v)) pts.append(vertexPosition(*v2));
    return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    std::vector<AcDbVertex*> vs = vertices();
    AcGeVector3d o = offset;
    // Vertex positions are in the polyline's plane, so the world offset is turned into it first.
    // Only x and y are then applied, which keeps each vertex's z and the polyline flat.
    o.transformBy(AcGeMatrix3d::worldToPlane(m_normal));
    for (int i : idx)
        if (i < 0 || (size_t)i >= vs.size()) return Acad::eInvalidIndex;
    for (int i : idx) {
        auto* v = AcDb2dVertex::cast(vs[i]);
        if (!v) continue;
        // A vertex without an object id has no stub to pass on, so it is changed directly.
        if (v->objectId().isValid()) zkNoteWrite(v->objectId().stub());
        AcGePoint3d p = v->position();
        v->setPosition(AcGePoint3d(p.x + o.x, p.y + o.y, p.z));
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gs, const AcGePoint3d& pick, const AcGePoint3d& last,
                                                    const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& ids) const {
    // The lightweight copy brings the snaps for vertices, segment middles and arc centres, so they
    // need no second version here. It lives only for this call.
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getOsnapPoints(mode, gs, pick, last, view, snaps, ids);
}
Acad::ErrorStatus AcDb3dPolyline::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    for (AcDbVertex* v : vertices())
        if (auto* v3 = AcDb3dPolylineVertex::cast(v)) pts.append(v3->position());
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    std::vector<AcDbVertex*> vs = vertices();
    for (int i : idx)
        if (i < 0 || (size_t)i >= vs.size()) return Acad::eInvalidIndex;
    for (int i : idx) {
        auto* v = AcDb3dPolylineVertex::cast(vs[i]);
        if (!v) continue;
        if (v->objectId().isValid()) zkNoteWrite(v->objectId().stub());
        // Vertices of a 3D polyline are in world coordinates, so the offset applies as it is, z
        // included.
        v->setPosition(v->position() + offset);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDb3dPolyline::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr, const AcGePoint3d& pick, const AcGePoint3d& last,
                                                    const AcGeMatrix3d&, AcGePoint3dArray& snaps, AcDbIntArray&) const {
    AcGePoint3dArray pts;
    points(pts);
    if (mode == AcDb::kOsModeEnd) { snaps.append(pts); return Acad::eOk; }
    if (mode == AcDb::kOsModeMid) {
        int n = pts.length();
        // An open polyline of 4 points gives middles for i = 0 to 2; a closed one adds i = 3,
        // whose modulo joins the last point to the first. With two points the closing segment
        // would only repeat the first middle, hence n > 2, as in drawing.
        for (int i = 0; i + 1 < n || (m_closed && i < n && n > 2); ++i) {
            const AcGePoint3d& a = pts[i];
            const AcGePoint3d& b = pts[(i + 1) % n];
            snaps.append(a + (b - a) * 0.5);
        }
        return Acad::eOk;
    }
    curveSnaps(this, mode, pick, last, snaps);
    return Acad::eOk;
}

// ---- hatches and regions: one grip in the middle of the extents (regions: their boundary's vertices)
Acad::ErrorStatus AcDbHatch::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    AcDbExtents e;
    // A hatch without usable extents shows no grip, and this is not reported as an error.
    if (subGetGeomExtents(e) != Acad::eOk || !e.isValid()) return Acad::eOk;
    pts.append(e.minPoint() + (e.maxPoint() - e.minPoint()) * 0.5);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    for (AcDbCurve* c : m_curves) {
        AcGePoint3d p;
        // Start points are enough for a chained boundary, where each curve ends at the start of
        // the next; adding ends would double every vertex.
        if (c->getStartPoint(p) == Acad::eOk) pts.append(p);
    }
    return Acad::eOk;
}

// ---- splines: fit points when it was fitted, else control points
Acad::ErrorStatus AcDbSpline::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    pts.append(m_fit.isEmpty() ? m_ctrl : m_fit);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSpline::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    // The same choice between fit and control points as in subGetGripPoints, so that an index
    // means the point the user saw.
    int n = m_fit.isEmpty() ? m_ctrl.length() : m_fit.length();
    for (int i : idx)
        if (i < 0 || i >= n) return Acad::eInvalidIndex;
    if (m_fit.isEmpty()) {
        // Only the control points move; degree and the other curve data stay as they are.
        for (int i : idx) m_ctrl[i] += offset;
        return Acad::eOk;
    }
    // The fit points are changed in a copy and go through setFitData with the old degree,
    // tolerance and end tangents. Writing into m_fit alone would leave the control points
    // describing the old curve.
    AcGePoint3dArray fit = m_fit;
    for (int i : idx) fit[i] += offset;
    return setFitData(fit, m_degree, m_fitTol, m_startT, m_endT);
}
