// Hatches: loops in polyline and edge form, pattern data, transforms, extents, explode into pattern lines, DXF.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include "entdxf.h"

using namespace zkent;

ZK_DEFINE_BUILTIN(AcDbHatch, AcDbEntity, L"HATCH", ACRX_CONSTRUCTOR_FN(AcDbHatch))

struct AcDbHatch::Loop {
    // Bit flags for the loop. Both appendLoop forms and the DXF reader keep the kPolyline bit in
    // step with the polyline member, which decides whether pts and bulges or edges and edgeTypes
    // hold the geometry.
    Adesk::Int32 type = 0;
    bool polyline = false;
    std::vector<AcGePoint2d> pts;
    // Parallel to pts: bulges[i] shapes the segment from pts[i] to the next vertex, and the last
    // one shapes the closing segment back to pts[0]. A bulge is the tangent of a quarter of the
    // arc's sweep, so 0 is straight, 1 a counterclockwise half circle and -1 a clockwise one.
    std::vector<double> bulges;
    // Owned by the loop and parallel to edgeTypes. Since the destructor deletes these curves, a
    // Loop must stay behind a pointer: a copy by value would delete the same curves twice.
    std::vector<AcGeCurve2d*> edges;
    std::vector<int> edgeTypes;
    std::vector<AcDbObjectId> assoc;
    ~Loop() { for (AcGeCurve2d* c : edges) delete c; }
};

AcDbHatch::AcDbHatch()
    : m_pattern(L"SOLID"), m_patType(kPreDefined), m_angle(0), m_scale(1), m_space(1), m_elevation(0), m_double(false),
      m_assoc(false), m_style(kNormal), m_normal(0, 0, 1) {}
AcDbHatch::~AcDbHatch() { for (Loop* l : m_loops) delete l; }
// Folds case for pattern name comparisons; the stored name keeps the spelling it was given.
static std::wstring upper(const std::wstring& s) {
    std::wstring r = s;
    for (auto& c : r) c = (wchar_t)std::towupper(c);
    return r;
}
// The name alone decides, in any letter case; m_patType plays no part. Explode and DXF output both
// branch on this result.
bool AcDbHatch::isSolidFill() const { return upper(m_pattern) == L"SOLID"; }
// The name isn't checked against the known patterns here. An unknown predefined name is accepted
// and shows up later, when subExplode returns eNotApplicable for it.
Acad::ErrorStatus AcDbHatch::setPattern(HatchPatternType type, const ACHAR* name) {
    if (!name || !*name) return Acad::eInvalidInput;
    m_patType = type;
    m_pattern = name;
    return Acad::eOk;
}
// Keeps m_normal at unit length. Loop points are plane coordinates and are left as they are, so a
// new normal swings the whole hatch to another plane instead of re-projecting it.
Acad::ErrorStatus AcDbHatch::setNormal(const AcGeVector3d& v) {
    if (v.isZeroLength()) return Acad::eInvalidInput;
    m_normal = v.normal();
    return Acad::eOk;
}
// An index out of range gives 0, which an edge loop with no flags set gives too, so 0 alone
// doesn't prove a bad index.
Adesk::Int32 AcDbHatch::loopTypeAt(int i) const { return i >= 0 && i < numLoops() ? m_loops[i]->type : 0; }
// Stores a polyline loop by copying the vertices. Missing bulges become 0 and surplus ones are
// ignored, so pts and bulges have equal length. A square passed as five points with the last equal
// to the first is kept as four, and the bulge of the dropped vertex goes with it.
Acad::ErrorStatus AcDbHatch::appendLoop(Adesk::Int32 type, const AcGePoint2dArray& v, const AcGeDoubleArray& b) {
    if (v.length() < 2) return Acad::eInvalidInput;
    auto* l = new Loop;
    l->type = type | kPolyline;
    l->polyline = true;
    l->pts.assign(v.asArrayPtr(), v.asArrayPtr() + v.length());
    l->bulges.assign(v.length(), 0.0);
    for (int i = 0; i < std::min(v.length(), b.length()); ++i) l->bulges[i] = b[i];
    // a closing vertex equal to the first is implied
    if (l->pts.size() > 2 && l->pts.front().isEqualTo(l->pts.back())) { l->pts.pop_back(); l->bulges.pop_back(); }
    m_loops.push_back(l);
    return Acad::eOk;
}
// Stores an edge loop and takes ownership of the curves, but only when it returns eOk; after an
// error the caller still owns them. Each curve must be a separate heap object given to one loop
// only, because the loop deletes every pointer it holds.
Acad::ErrorStatus AcDbHatch::appendLoop(Adesk::Int32 type, const AcGeVoidPointerArray& edges, const AcGeIntArray& types) {
    if (edges.isEmpty() || edges.length() != types.length()) return Acad::eInvalidInput;
    // Checks every edge before any is stored, so a bad one late in the list can't leave the hatch
    // owning half of the caller's curves.
    for (int i = 0; i < edges.length(); ++i) {
        auto* c = static_cast<AcGeCurve2d*>(edges[i]);
        if (!c) return Acad::eInvalidInput;
        AcGe::EntityId want = types[i] == kLine ? AcGe::kLineSeg2d : types[i] == kCirArc ? AcGe::kCircArc2d
                            : types[i] == kEllArc ? AcGe::kEllipArc2d : AcGe::kNurbCurve2d;
        // The declared type must match the curve's real class. The filing code relies on it: the
        // writers choose the fields from the class, while the readers choose them from the stored
        // type number.
        if (types[i] < kLine || types[i] > kSpline || c->type() != want) return Acad::eInvalidInput;
    }
    auto* l = new Loop;
    l->type = type & ~kPolyline;
    for (int i = 0; i < edges.length(); ++i) {
        l->edges.push_back(static_cast<AcGeCurve2d*>(edges[i]));
        l->edgeTypes.push_back(types[i]);
    }
    m_loops.push_back(l);
    return Acad::eOk;
}
// Polyline form only. An edge loop gives eInvalidInput with the output arguments untouched, so a
// caller can try the other overload next.
Acad::ErrorStatus AcDbHatch::getLoopAt(int i, Adesk::Int32& type, AcGePoint2dArray& v, AcGeDoubleArray& b) const {
    if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
    const Loop* l = m_loops[i];
    if (!l->polyline) return Acad::eInvalidInput;
    type = l->type;
    v.removeAll();
    b.removeAll();
    for (size_t k = 0; k < l->pts.size(); ++k) { v.append(l->pts[k]); b.append(l->bulges[k]); }
    return Acad::eOk;
}
// Hands out the loop's own curve pointers, not copies. The caller must not delete them, and they
// are valid only until the loop is removed, the hatch is read in again or it is destroyed.
Acad::ErrorStatus AcDbHatch::getLoopAt(int i, Adesk::Int32& type, AcGeVoidPointerArray& e, AcGeIntArray& t) const {
    if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
    const Loop* l = m_loops[i];
    if (l->polyline) return Acad::eInvalidInput;
    type = l->type;
    e.removeAll();
    t.removeAll();
    for (size_t k = 0; k < l->edges.size(); ++k) { e.append(l->edges[k]); t.append(l->edgeTypes[k]); }
    return Acad::eOk;
}
// Later loops move down by one index, so code that removes several should go from the highest
// index to the lowest.
Acad::ErrorStatus AcDbHatch::removeLoopAt(int i) {
    if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
    delete m_loops[i];
    m_loops.erase(m_loops.begin() + i);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getAssocObjIdsAt(int i, AcDbObjectIdArray& ids) const {
    if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
    ids.removeAll();
    for (const AcDbObjectId& id : m_loops[i]->assoc) ids.append(id);
    return Acad::eOk;
}
// Merges the source ids of all loops. An object that bounds two loops is listed once, at its first
// position.
Acad::ErrorStatus AcDbHatch::getAssocObjIds(AcDbObjectIdArray& ids) const {
    ids.removeAll();
    for (const Loop* l : m_loops)
        for (const AcDbObjectId& id : l->assoc)
            if (!ids.contains(id)) ids.append(id);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbHatch::setAssocObjIdsAt(int i, const AcDbObjectIdArray& ids) {
    if (i < 0 || i >= numLoops()) return Acad::eInvalidIndex;
    m_loops[i]->assoc.assign(ids.asArrayPtr(), ids.asArrayPtr() + ids.length());
    return Acad::eOk;
}
Acad::ErrorStatus AcDbHatch::removeAssocObjIds() {
    for (Loop* l : m_loops) l->assoc.clear();
    return Acad::eOk;
}

// Turns each loop into a closed ring of points whose last point is not a repeat of the first;
// area, extents and explode all work from these rings. Loops that give fewer than two points are
// left out, so a ring index is not always a loop index.
void AcDbHatch::loopPolygons(std::vector<std::vector<AcGePoint2d>>& rings) const {
    rings.clear();
    for (const Loop* l : m_loops) {
        std::vector<AcGePoint2d> r;
        if (l->polyline) {
            size_t n = l->pts.size();
            for (size_t i = 0; i < n; ++i) {
                const AcGePoint2d& a = l->pts[i];
                const AcGePoint2d& b = l->pts[(i + 1) % n];
                r.push_back(a);
                AcGePoint2d c;
                double rad, sa, ea;
                if (l->bulges[i] != 0 && bulgeArc(a, b, l->bulges[i], c, rad, sa, ea)) {
                    // The sweep is signed, so a negative bulge steps clockwise from the start
                    // angle.
                    double sweep = 4 * std::atan(l->bulges[i]);
                    // One step for each 1/64 of a full turn, and at least two so that even a
                    // shallow arc gets a point between its ends. A bulge of 1 sweeps pi, which
                    // gives 32 steps and 31 inner points; the ends come from the vertices
                    // themselves.
                    int steps = std::max(2, (int)std::ceil(std::fabs(sweep) / (kTwoPi / 64)));
                    for (int k = 1; k < steps; ++k) {
                        double t = sa + sweep * k / steps;
                        r.push_back(AcGePoint2d(c.x + rad * std::cos(t), c.y + rad * std::sin(t)));
                    }
                }
            }
        } else {
            for (size_t i = 0; i < l->edges.size(); ++i) {
                const AcGeCurve2d* c = l->edges[i];
                double s, e;
                c->getInterval(s, e);
                // A line adds just its start point, any other curve 64 points. The end of an edge
                // is never added, because the start of the next edge stands for it. The edges must
                // therefore run head to tail in loop order, or the ring jumps between them.
                int steps = l->edgeTypes[i] == kLine ? 1 : 64;
                for (int k = 0; k < steps; ++k) r.push_back(c->evalPoint(s + (e - s) * k / steps));
            }
        }
        if (r.size() >= 2) rings.push_back(r);
    }
}
// Shoelace sum: positive for a counterclockwise ring, negative for a clockwise one. The unit
// square (0,0), (1,0), (1,1), (0,1) sums to 2 and returns 1.
static double ringArea(const std::vector<AcGePoint2d>& r) {
    double a = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const AcGePoint2d& p = r[i];
        const AcGePoint2d& q = r[(i + 1) % r.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}
// Counts how many ring edges cross the ray from p towards +x; an odd count means inside. The ring
// must not be empty.
static bool inRing(const AcGePoint2d& p, const std::vector<AcGePoint2d>& r) {
    bool in = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        // The strict test on both ends counts a vertex level with p for one of two edges that pass
        // through it, not both. It also skips horizontal edges, so the division never sees a zero
        // height.
        if ((r[i].y > p.y) != (r[j].y > p.y) && p.x < (r[j].x - r[i].x) * (p.y - r[i].y) / (r[j].y - r[i].y) + r[i].x) in = !in;
    }
    return in;
}
Acad::ErrorStatus AcDbHatch::getArea(double& a) const {
    // nested loops alternate: a loop inside an odd number of others is a hole
    std::vector<std::vector<AcGePoint2d>> rings;
    loopPolygons(rings);
    a = 0;
    for (size_t i = 0; i < rings.size(); ++i) {
        int depth = 0;
        for (size_t j = 0; j < rings.size(); ++j)
            if (i != j && inRing(rings[i][0], rings[j])) ++depth;
        // The ring's direction is ignored and only its nesting depth sets the sign. A 10 by 10
        // square with a 4 by 4 square inside gives 100 - 16 = 84, and a 1 by 1 island within the
        // inner one adds 1 again. Depth is judged by the ring's first point, which assumes rings
        // that don't cross.
        a += (depth % 2 ? -1 : 1) * std::fabs(ringArea(rings[i]));
    }
    return Acad::eOk;
}
// Adds every ring point in world space, then widens the box for polyline arcs, since the chords of
// loopPolygons can cut off the outermost part of an arc.
Acad::ErrorStatus AcDbHatch::subGetGeomExtents(AcDbExtents& ext) const {
    std::vector<std::vector<AcGePoint2d>> rings;
    loopPolygons(rings);
    if (rings.empty()) return Acad::eInvalidExtents;
    AcGeMatrix3d toWorld = AcGeMatrix3d::planeToWorld(m_normal);
    ext = AcDbExtents();
    for (const auto& r : rings)
        for (const auto& p : r) ext.addPoint(AcGePoint3d(p.x, p.y, m_elevation).transformBy(toWorld));
    // arcs: their extreme points
    for (const Loop* l : m_loops) {
        for (size_t i = 0; l->polyline && i < l->pts.size(); ++i) {
            AcGePoint2d c;
            double rad, sa, ea;
            if (l->bulges[i] == 0 || !bulgeArc(l->pts[i], l->pts[(i + 1) % l->pts.size()], l->bulges[i], c, rad, sa, ea)) continue;
            double sweep = 4 * std::atan(l->bulges[i]);
            // Makes the range increase whatever the arc's direction. A clockwise quarter from 90
            // to 0 degrees has a negative sweep, so it starts at ea = 0 and runs to 90.
            double s = sweep > 0 ? sa : ea, e = s + std::fabs(sweep);
            // The plane's two axes, scaled to the radius and turned into world space. Centre + x
            // cos t + y sin t then follows the arc even when the hatch plane is tilted.
            AcGeVector3d x = AcGeVector3d(rad, 0, 0).transformBy(toWorld), y = AcGeVector3d(0, rad, 0).transformBy(toWorld);
            addTrigExtents(ext, AcGePoint3d(c.x, c.y, m_elevation).transformBy(toWorld), x, y, s, e);
        }
    }
    return Acad::eOk;
}
// Transforms the hatch in its own plane coordinates. Both error returns come before any member is
// changed, so a refused transform leaves the hatch as it was.
Acad::ErrorStatus AcDbHatch::subTransformBy(const AcGeMatrix3d& m) {
    AcGeVector3d n = m_normal;
    n.transformBy(m);
    if (n.isZeroLength()) return Acad::eInvalidInput;
    n.normalize();
    // the map from the old plane to the new one
    AcGeMatrix3d t = AcGeMatrix3d::worldToPlane(n) * m * AcGeMatrix3d::planeToWorld(m_normal);
    // Reduces the 3D map to a 2D one for points that all lie at z = m_elevation, so the z column
    // times the elevation is a constant and joins the translation. This needs the old elevation,
    // which is why m_elevation is replaced only after the loops are done.
    AcGeMatrix2d t2;
    t2.entry[0][0] = t.entry[0][0]; t2.entry[0][1] = t.entry[0][1]; t2.entry[0][2] = t.entry[0][3] + t.entry[0][2] * m_elevation;
    t2.entry[1][0] = t.entry[1][0]; t2.entry[1][1] = t.entry[1][1]; t2.entry[1][2] = t.entry[1][3] + t.entry[1][2] * m_elevation;
    double det2 = t2.entry[0][0] * t2.entry[1][1] - t2.entry[0][1] * t2.entry[1][0];
    if (std::fabs(std::fabs(det2) - std::hypot(t2.entry[0][0], t2.entry[1][0]) * std::hypot(t2.entry[0][1], t2.entry[1][1])) > 1e-9 * std::fabs(det2) + 1e-12)
        return Acad::eCannotScaleNonUniformly;
    for (Loop* l : m_loops) {
        for (auto& p : l->pts) p.transformBy(t2);
        // A negative determinant mirrors the plane, which reverses the turning direction of each
        // arc, and the bulge sign carries that direction.
        if (det2 < 0) for (auto& b : l->bulges) b = -b;
        for (AcGeCurve2d* c : l->edges) c->transformBy(t2);
    }
    // Sends the pattern's direction vector through the map to get both the new angle and the
    // growth in spacing. With angle 0, doubling the size and turning by 90 degrees takes (1,0) to
    // (0,2): the angle becomes 90 degrees, and m_scale and m_space both double.
    AcGeVector2d dir(std::cos(m_angle), std::sin(m_angle));
    AcGeVector2d nd(t2.entry[0][0] * dir.x + t2.entry[0][1] * dir.y, t2.entry[1][0] * dir.x + t2.entry[1][1] * dir.y);
    double s = nd.length();
    m_angle = normAngle(std::atan2(nd.y, nd.x));
    m_scale *= s;
    m_space *= s;
    m_elevation = t.entry[2][3] + t.entry[2][2] * m_elevation;
    m_normal = n;
    xDataTransformBy(m);
    return Acad::eOk;
}

// Line families of the patterns known without a pattern file: (angle, spacing) before scale and rotation.
static bool patternFamilies(const std::wstring& name, std::vector<std::pair<double, double>>& fam) {
    // Matches without regard to case. On an unknown name fam is left untouched and the result is
    // false, which subExplode treats as an error and dxfOutFields as an empty list of families.
    std::wstring n = upper(name);
    const double d45 = kPi / 4;
    if (n == L"ANSI31") fam = {{d45, 3.175}};
    else if (n == L"ANSI37") fam = {{d45, 3.175}, {3 * d45, 3.175}};
    else if (n == L"LINE") fam = {{0, 3.175}};
    else if (n == L"NET") fam = {{0, 3.175}, {kPi / 2, 3.175}};
    else return false;
    return true;
}
// Appends new AcDbLine objects to out and keeps no pointer to them, so they belong to the caller.
// A solid fill becomes its outline, with arcs as chords; other hatches become pattern lines
// clipped to the rings.
Acad::ErrorStatus AcDbHatch::subExplode(AcDbVoidPtrArray& out) const {
    std::vector<std::vector<AcGePoint2d>> rings;
    loopPolygons(rings);
    if (rings.empty()) return Acad::eInvalidInput;
    AcGeMatrix3d toWorld = AcGeMatrix3d::planeToWorld(m_normal);
    auto addLine = [&](const AcGePoint2d& a, const AcGePoint2d& b) {
        auto* l = new AcDbLine(AcGePoint3d(a.x, a.y, m_elevation).transformBy(toWorld), AcGePoint3d(b.x, b.y, m_elevation).transformBy(toWorld));
        l->setPropertiesFrom(this);
        l->setNormal(m_normal);
        out.append(l);
    };
    if (isSolidFill()) {
        for (const auto& r : rings)
            for (size_t i = 0; i < r.size(); ++i) addLine(r[i], r[(i + 1) % r.size()]);
        return Acad::eOk;
    }
    std::vector<std::pair<double, double>> fam;
    if (m_patType == kUserDefined) {
        // User-defined patterns take m_space as it is, without m_scale. Predefined ones start from
        // the table: ANSI31 with scale 2 and angle 0 gives lines at 45 degrees, 6.35 apart.
        fam.push_back({m_angle, m_space});
        if (m_double) fam.push_back({m_angle + kPi / 2, m_space});
    } else if (patternFamilies(m_pattern, fam)) {
        for (auto& f : fam) { f.first += m_angle; f.second *= m_scale; }
    } else {
        return Acad::eNotApplicable;   // no definition for this pattern here
    }
    for (const auto& f : fam) {
        // d runs along the pattern lines and nrm across them. Projecting all ring points on nrm
        // gives the band from lo to hi that the rows have to cover.
        AcGeVector2d d(std::cos(f.first), std::sin(f.first)), nrm(-d.y, d.x);
        double lo = 1e300, hi = -1e300;
        for (const auto& r : rings)
            for (const auto& p : r) { double o = p.asVector().dotProduct(nrm); lo = std::min(lo, o); hi = std::max(hi, o); }
        // Written as a negated comparison so that a NaN spacing is refused along with zero and
        // negative ones. The row limit keeps a tiny spacing on a large hatch from producing an
        // unmanageable number of lines.
        if (!(f.second > 0) || (hi - lo) / f.second > 100000) return Acad::eInvalidInput;
        // Rows sit at whole multiples of the spacing from the plane's origin, not from the hatch's
        // edge, so neighbouring hatches with the same pattern line up. With spacing 3.175, lo = 1
        // and hi = 10, k runs from 1 to 3: rows at 3.175, 6.35 and 9.525.
        for (long k = (long)std::ceil(lo / f.second); k * f.second <= hi; ++k) {
            AcGePoint2d base = AcGePoint2d::kOrigin + nrm * (k * f.second);
            std::vector<double> ts;
            for (const auto& r : rings)
                for (size_t i = 0; i < r.size(); ++i) {
                    const AcGePoint2d& a = r[i];
                    const AcGePoint2d& b = r[(i + 1) % r.size()];
                    double oa = (a - base).dotProduct(nrm), ob = (b - base).dotProduct(nrm);
                    if ((oa > 0) == (ob > 0)) continue;   // half-open: a vertex on the line counts once
                    // The ends lie on different sides of the row, so oa and ob differ and the
                    // division is defined. u is the fraction of the way from a to b where the row
                    // is met.
                    double u = oa / (oa - ob);
                    AcGePoint2d x = a + (b - a) * u;
                    ts.push_back((x - base).dotProduct(d));
                }
            std::sort(ts.begin(), ts.end());
            for (size_t i = 0; i + 1 < ts.size(); i += 2)
                if (ts[i + 1] - ts[i] > 1e-12) addLine(base + d * ts[i], base + d * ts[i + 1]);
        }
    }
    return Acad::eOk;
}

// ---- filing
Acad::ErrorStatus AcDbHatch::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    f->writeString(m_pattern.c_str());
    f->writeInt16((Adesk::Int16)m_patType);
    f->writeDouble(m_angle); f->writeDouble(m_scale); f->writeDouble(m_space); f->writeDouble(m_elevation);
    f->writeBool(m_double); f->writeBool(m_assoc);
    f->writeInt16((Adesk::Int16)m_style);
    f->writeVector3d(m_normal);
    f->writeUInt32((Adesk::UInt32)m_loops.size());
    for (const Loop* l : m_loops) {
        f->writeInt32(l->type);
        f->writeBool(l->polyline);
        if (l->polyline) {
            f->writeUInt32((Adesk::UInt32)l->pts.size());
            for (size_t i = 0; i < l->pts.size(); ++i) { f->writePoint2d(l->pts[i]); f->writeDouble(l->bulges[i]); }
            continue;
        }
        f->writeUInt32((Adesk::UInt32)l->edges.size());
        for (size_t i = 0; i < l->edges.size(); ++i) {
            // The reader uses this number to choose how many fields follow, while the branches
            // below go by the curve's class. The two must agree, or everything after this edge is
            // read out of step.
            f->writeInt16((Adesk::Int16)l->edgeTypes[i]);
            const AcGeCurve2d* c = l->edges[i];
            if (auto* s = dynamic_cast<const AcGeLineSeg2d*>(c)) { f->writePoint2d(s->startPoint()); f->writePoint2d(s->endPoint()); }
            else if (auto* a = dynamic_cast<const AcGeCircArc2d*>(c)) {
                f->writePoint2d(a->center()); f->writeDouble(a->radius()); f->writeDouble(a->startAng()); f->writeDouble(a->endAng());
                f->writeVector2d(a->refVec()); f->writeBool(a->isClockWise());
            } else if (auto* e = dynamic_cast<const AcGeEllipArc2d*>(c)) {
                f->writePoint2d(e->center()); f->writeVector2d(e->majorAxis()); f->writeVector2d(e->minorAxis());
                f->writeDouble(e->majorRadius()); f->writeDouble(e->minorRadius()); f->writeDouble(e->startAng()); f->writeDouble(e->endAng());
            } else if (auto* n = dynamic_cast<const AcGeNurbCurve2d*>(c)) {
                f->writeInt32(n->degree()); f->writeBool(n->isPeriodic());
                f->writeUInt32((Adesk::UInt32)n->knots().length());
                for (int k = 0; k < n->knots().length(); ++k) f->writeDouble(n->knots()[k]);
                f->writeUInt32((Adesk::UInt32)n->numControlPoints());
                // Weights are written for non-rational splines too, which keeps each control point
                // at 24 bytes; the reader's size check counts on that.
                for (int k = 0; k < n->numControlPoints(); ++k) { f->writePoint2d(n->controlPointAt(k)); f->writeDouble(n->weightAt(k)); }
                f->writeBool(n->isRational());
            }
        }
    }
    // the loops' source objects, after every loop
    for (const Loop* l : m_loops) {
        f->writeUInt32((Adesk::UInt32)l->assoc.size());
        for (const AcDbObjectId& id : l->assoc) f->writeSoftPointerId(id);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbHatch::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    // The object may already hold loops, so the old ones are freed before the new ones are read.
    for (Loop* l : m_loops) delete l;
    m_loops.clear();
    f->readString(m_pattern);
    Adesk::Int16 pt16 = 0, st16 = 0;
    f->readInt16(&pt16);
    // Clamped to the range 0 to 2 before the cast, so a stored 7 becomes 2.
    m_patType = (HatchPatternType)std::min(2, std::max(0, (int)pt16));
    f->readDouble(&m_angle); f->readDouble(&m_scale); f->readDouble(&m_space); f->readDouble(&m_elevation);
    f->readBool(&m_double); f->readBool(&m_assoc);
    f->readInt16(&st16);
    m_style = (HatchStyle)std::min(2, std::max(0, (int)st16));
    f->readVector3d(&m_normal);
    Adesk::UInt32 nl = 0;
    f->readUInt32(&nl);
    // Compares a count from the file with the bytes that remain, using the smallest size one
    // record can have, before the count is used to size or fill anything. 1000 polyline vertices
    // at 24 bytes (two coordinates and a bulge) need 24000 bytes left.
    auto tooMany = [&](Adesk::UInt32 n, size_t each) { return (size_t)n * each > f->bytesLeft(); };
    if (tooMany(nl, 5)) { f->setFilerStatus(Acad::eFilerError); return Acad::eFilerError; }
    for (Adesk::UInt32 i = 0; i < nl && f->filerStatus() == Acad::eOk; ++i) {
        auto* l = new Loop;
        // Stored before it is filled, so the hatch owns the loop whichever way reading ends.
        m_loops.push_back(l);
        f->readInt32(&l->type);
        f->readBool(&l->polyline);
        Adesk::UInt32 n = 0;
        f->readUInt32(&n);
        if (tooMany(n, l->polyline ? 24 : 2)) { f->setFilerStatus(Acad::eFilerError); break; }
        if (l->polyline) {
            l->pts.resize(n);
            l->bulges.resize(n);
            for (Adesk::UInt32 k = 0; k < n; ++k) { f->readPoint2d(&l->pts[k]); f->readDouble(&l->bulges[k]); }
            continue;
        }
        for (Adesk::UInt32 k = 0; k < n && f->filerStatus() == Acad::eOk; ++k) {
            Adesk::Int16 t = 0;
            f->readInt16(&t);
            AcGeCurve2d* c = nullptr;
            if (t == kLine) { AcGePoint2d a, b; f->readPoint2d(&a); f->readPoint2d(&b); c = new AcGeLineSeg2d(a, b); }
            else if (t == kCirArc) {
                AcGePoint2d ce; double r, s, e; AcGeVector2d ref; bool cw;
                f->readPoint2d(&ce); f->readDouble(&r); f->readDouble(&s); f->readDouble(&e); f->readVector2d(&ref); f->readBool(&cw);
                c = new AcGeCircArc2d(ce, r, s, e, ref, cw);
            } else if (t == kEllArc) {
                AcGePoint2d ce; AcGeVector2d ma, mi; double a, b, s, e;
                f->readPoint2d(&ce); f->readVector2d(&ma); f->readVector2d(&mi); f->readDouble(&a); f->readDouble(&b); f->readDouble(&s); f->readDouble(&e);
                c = new AcGeEllipArc2d(ce, ma, mi, a, b, s, e);
            } else if (t == kSpline) {
                Adesk::Int32 deg = 3; bool per = false, rat = false;
                f->readInt32(&deg); f->readBool(&per);
                Adesk::UInt32 nk = 0, nc = 0;
                f->readUInt32(&nk);
                // The break leaves only the loop over edges. The filer status set with it is what
                // stops the outer loop and the pass over source ids.
                if (tooMany(nk, 8)) { f->setFilerStatus(Acad::eFilerError); break; }
                AcGeKnotVector kv;
                for (Adesk::UInt32 q = 0; q < nk; ++q) { double v; f->readDouble(&v); kv.append(v); }
                f->readUInt32(&nc);
                if (tooMany(nc, 24)) { f->setFilerStatus(Acad::eFilerError); break; }
                AcGePoint2dArray cp; AcGeDoubleArray w;
                for (Adesk::UInt32 q = 0; q < nc; ++q) { AcGePoint2d p; double wt; f->readPoint2d(&p); f->readDouble(&wt); cp.append(p); w.append(wt); }
                f->readBool(&rat);
                c = rat ? new AcGeNurbCurve2d(deg, kv, cp, w, per) : new AcGeNurbCurve2d(deg, kv, cp, per);
            } else {
                f->setFilerStatus(Acad::eFilerError);
                break;
            }
            l->edges.push_back(c);
            l->edgeTypes.push_back(t);
        }
    }
    // Second pass, in the same loop order as the writer's. It can't be merged into the first one,
    // as the id lists come after the geometry of the last loop.
    for (Loop* l : m_loops) {
        if (f->filerStatus() != Acad::eOk) break;
        Adesk::UInt32 n = 0;
        f->readUInt32(&n);
        if (tooMany(n, 4)) { f->setFilerStatus(Acad::eFilerError); break; }
        for (Adesk::UInt32 k = 0; k < n && f->filerStatus() == Acad::eOk; ++k) {
            AcDbSoftPointerId id;
            f->readSoftPointerId(&id);
            // a source left behind by a copy into another drawing is dropped
            if (!id.isNull()) l->assoc.push_back(id);
        }
    }
    return f->filerStatus();
}

// Group order matters: inside the boundary data the same code has several meanings, such as 72 for
// a bulge flag or an edge type, and dxfInFields tells them apart by position.
Acad::ErrorStatus AcDbHatch::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbHatch");
    f->writePoint3d(10, AcGePoint3d(0, 0, m_elevation));
    f->writeVector3d(210, m_normal);
    f->writeString(2, m_pattern.c_str());
    f->writeInt16(70, isSolidFill() ? 1 : 0);
    f->writeInt16(71, m_assoc ? 1 : 0);
    f->writeInt32(91, (Adesk::Int32)m_loops.size());
    for (const Loop* l : m_loops) {
        f->writeInt32(92, l->type);
        if (l->polyline) {
            // One flag covers the whole loop. If a single segment is curved, every vertex gets a
            // 42 group, with zeros for the straight ones; otherwise none does.
            bool bulges = std::any_of(l->bulges.begin(), l->bulges.end(), [](double b) { return b != 0; });
            f->writeInt16(72, bulges ? 1 : 0);
            f->writeInt16(73, 1);
            f->writeInt32(93, (Adesk::Int32)l->pts.size());
            for (size_t i = 0; i < l->pts.size(); ++i) {
                f->writePoint2d(10, l->pts[i]);
                if (bulges) f->writeDouble(42, l->bulges[i]);
            }
        } else {
            f->writeInt32(93, (Adesk::Int32)l->edges.size());
            for (size_t i = 0; i < l->edges.size(); ++i) {
                f->writeInt16(72, (Adesk::Int16)l->edgeTypes[i]);
                const AcGeCurve2d* c = l->edges[i];
                if (auto* s = dynamic_cast<const AcGeLineSeg2d*>(c)) {
                    f->writePoint2d(10, s->startPoint());
                    f->writePoint2d(11, s->endPoint());
                } else if (auto* a = dynamic_cast<const AcGeCircArc2d*>(c)) {
                    // clockwise arcs keep clockwise angles (73 = 0)
                    double ref = std::atan2(a->refVec().y, a->refVec().x) * (a->isClockWise() ? -1 : 1);
                    f->writePoint2d(10, a->center());
                    f->writeDouble(40, a->radius());
                    f->writeDouble(50, (a->startAng() + ref) * kDeg);
                    f->writeDouble(51, (a->endAng() + ref) * kDeg);
                    f->writeInt16(73, a->isClockWise() ? 0 : 1);
                } else if (auto* e = dynamic_cast<const AcGeEllipArc2d*>(c)) {
                    f->writePoint2d(10, e->center());
                    AcGeVector2d major = e->majorAxis() * e->majorRadius();
                    f->writePoint2d(11, AcGePoint2d(major.x, major.y));
                    // The ellipse's 40 is a ratio of radii, not a length; the major radius travels
                    // as the length of the vector in 11.
                    f->writeDouble(40, e->minorRadius() / e->majorRadius());
                    f->writeDouble(50, e->startAng() * kDeg);
                    f->writeDouble(51, e->endAng() * kDeg);
                    f->writeInt16(73, e->isClockWise() ? 0 : 1);
                } else if (auto* n = dynamic_cast<const AcGeNurbCurve2d*>(c)) {
                    f->writeInt32(94, n->degree());
                    f->writeInt16(73, n->isRational() ? 1 : 0);
                    f->writeInt16(74, n->isPeriodic() ? 1 : 0);
                    f->writeInt32(95, n->knots().length());
                    f->writeInt32(96, n->numControlPoints());
                    for (int k = 0; k < n->knots().length(); ++k) f->writeDouble(40, n->knots()[k]);
                    for (int k = 0; k < n->numControlPoints(); ++k) {
                        f->writePoint2d(10, n->controlPointAt(k));
                        if (n->isRational()) f->writeDouble(42, n->weightAt(k));
                    }
                    // The spline's own fit point count, written for every spline. The reader takes
                    // a 97 directly after the control points as this one, and only the next as the
                    // loop's source count, so both have to be written.
                    f->writeInt32(97, 0);
                }
            }
        }
        f->writeInt32(97, (Adesk::Int32)l->assoc.size());
        for (const AcDbObjectId& id : l->assoc) f->writeObjectId(330, id);
    }
    f->writeInt16(75, (Adesk::Int16)m_style);
    f->writeInt16(76, (Adesk::Int16)m_patType);
    if (!isSolidFill()) {
        f->writeDouble(52, m_angle * kDeg);
        // The same group holds the spacing of a user-defined pattern or the scale of any other.
        f->writeDouble(41, m_patType == kUserDefined ? m_space : m_scale);
        f->writeInt16(77, m_double ? 1 : 0);
        std::vector<std::pair<double, double>> fam;
        if (m_patType == kUserDefined) {
            // Builds the same families as subExplode, so the written definition and the exploded
            // lines agree. An unknown pattern name leaves the list empty and 78 is written as 0.
            fam.push_back({m_angle, m_space});
            if (m_double) fam.push_back({m_angle + kPi / 2, m_space});
        } else if (patternFamilies(m_pattern, fam)) {
            for (auto& p : fam) { p.first += m_angle; p.second *= m_scale; }
        }
        f->writeInt16(78, (Adesk::Int16)fam.size());
        for (const auto& p : fam) {
            f->writeDouble(53, p.first * kDeg);
            f->writeDouble(43, 0);
            f->writeDouble(44, 0);
            // The step from one line to the next, at right angles to the line direction. At 45
            // degrees with spacing 3.175 it is about (-2.245, 2.245).
            f->writeDouble(45, -std::sin(p.first) * p.second);
            f->writeDouble(46, std::cos(p.first) * p.second);
            f->writeInt16(79, 0);
        }
    }
    f->writeInt32(98, 0);
    return f->filerStatus();
}

namespace {
// One DXF group copied out of its resbuf. The code's kind decides which member counts: points fill
// d, a real sits in d[0], and integers and flags go to i.
struct Grp { int code; double d[3]; long i; std::wstring s; AcDbObjectId id; };
}
Acad::ErrorStatus AcDbHatch::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    std::vector<Grp> g;
    // Gathers all groups before interpreting them, because the boundary data has optional groups
    // and the parser must look at the next code without consuming it. Groups beyond the limit are
    // still read from the filer but not kept.
    es = readAllGroups(f, [&](const resbuf& rb) {
        Grp x{rb.restype, {rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]}, 0, L"", AcDbObjectId()};
        int kind = acdbGroupKind(rb.restype);
        if (kind == kAcDbGroupShort || kind == kAcDbGroupBool) x.i = rb.resval.rint;
        else if (kind == kAcDbGroupLong) x.i = rb.resval.rlong;
        else if (kind == kAcDbGroupReal) x.d[0] = rb.resval.rreal;
        else if (kind == kAcDbGroupString) x.s = str(rb);
        else if (rb.restype == 330) acdbGetObjectId(x.id, rb.resval.rlname);
        if (g.size() < 4000000) g.push_back(x);
    });
    if (es != Acad::eOk) return es;
    for (Loop* l : m_loops) delete l;
    m_loops.clear();
    size_t p = 0;
    // Peeks at the current group and is false at the end of the list, so every g[p++] that follows
    // a successful check is in range.
    auto at = [&](int code) { return p < g.size() && g[p].code == code; };
    auto bad = [&]() { return f->setError(Acad::eInvalidDxfCode, L"Invalid hatch boundary data"); };
    auto pt2 = [&](const Grp& x) { return AcGePoint2d(x.d[0], x.d[1]); };
    bool solid = false;
    // Groups outside the boundary data are handled one by one in any order; 91 switches to strict,
    // positional parsing of the loops, after which this loop takes up the rest.
    while (p < g.size()) {
        const Grp& x = g[p];
        if (x.code != 91) {
            switch (x.code) {
            case 10: m_elevation = x.d[2]; break;
            case 210: if (!AcGeVector3d(x.d[0], x.d[1], x.d[2]).isZeroLength()) m_normal = AcGeVector3d(x.d[0], x.d[1], x.d[2]).normal(); break;
            case 2: m_pattern = x.s; break;
            case 70: solid = x.i != 0; break;
            case 71: m_assoc = x.i != 0; break;
            case 75: m_style = (HatchStyle)std::min(2L, std::max(0L, x.i)); break;
            case 76: m_patType = (HatchPatternType)std::min(2L, std::max(0L, x.i)); break;
            case 52: m_angle = normAngle(x.d[0] / kDeg); break;
            // Sets both fields, so the right one is in place whether the pattern type in 76 comes
            // before or after. Zero and negative values are ignored and the earlier values stay.
            case 41: if (x.d[0] > 0) m_scale = m_space = x.d[0]; break;
            case 77: m_double = x.i != 0; break;
            default: break;
            }
            ++p;
            continue;
        }
        long nLoops = x.i;
        ++p;
        // Every loop needs at least one group, so a count larger than the list can't be genuine.
        // The vertex and edge counts below are held to the same bound.
        if (nLoops < 0 || (size_t)nLoops > g.size()) return bad();
        for (long li = 0; li < nLoops; ++li) {
            if (!at(92)) return bad();
            auto* l = new Loop;
            // Stored at once, so a return through bad() partway through the loop doesn't leak it.
            m_loops.push_back(l);
            l->type = (Adesk::Int32)g[p++].i;
            if (l->type & kPolyline) {
                l->polyline = true;
                bool hasBulge = at(72) && g[p].i != 0;
                // Only the bulge flag is used. The closed flag in 73 is stepped over, since
                // polyline loops are handled as closed everywhere.
                if (at(72)) ++p;
                if (at(73)) ++p;
                if (!at(93)) return bad();
                long n = g[p++].i;
                if (n < 0 || (size_t)n > g.size()) return bad();
                for (long k = 0; k < n; ++k) {
                    if (!at(10)) return bad();
                    l->pts.push_back(pt2(g[p++]));
                    l->bulges.push_back(hasBulge && at(42) ? g[p++].d[0] : 0.0);
                }
            } else {
                if (!at(93)) return bad();
                long n = g[p++].i;
                if (n < 0 || (size_t)n > g.size()) return bad();
                for (long k = 0; k < n; ++k) {
                    if (!at(72)) return bad();
                    int t = (int)g[p++].i;
                    AcGeCurve2d* c = nullptr;
                    if (t == kLine) {
                        if (!at(10)) return bad();
                        AcGePoint2d a = pt2(g[p++]);
                        if (!at(11)) return bad();
                        c = new AcGeLineSeg2d(a, pt2(g[p++]));
                    } else if (t == kCirArc || t == kEllArc) {
                        AcGePoint2d ce, major(1, 0);
                        double r = 1, s = 0, e = 0;
                        int ccw = 1;
                        // Accepts the arc's groups in any order and ends just past 73, the
                        // direction flag. Without a 73 it ends at the first code that isn't an arc
                        // group. r is the radius of a circular arc but the axis ratio of an
                        // elliptical one.
                        for (; p < g.size() && (at(10) || at(11) || at(40) || at(50) || at(51) || at(73)); ++p) {
                            if (at(10)) ce = pt2(g[p]);
                            else if (at(11)) major = pt2(g[p]);
                            else if (at(40)) r = g[p].d[0];
                            else if (at(50)) s = g[p].d[0] / kDeg;
                            else if (at(51)) e = g[p].d[0] / kDeg;
                            else ccw = (int)g[p].i;
                            if (at(73)) { ++p; break; }
                        }
                        if (t == kCirArc) {
                            if (!(r > 0)) return bad();
                            c = new AcGeCircArc2d(ce, r, s, e, AcGeVector2d::kXAxis, ccw == 0);
                        } else {
                            AcGeVector2d ma(major.x, major.y);
                            double a = ma.length();
                            if (!(a > 0) || !(r > 0)) return bad();
                            // The minor axis is the major one turned 90 degrees counterclockwise,
                            // then reversed for a clockwise arc so that the angles run the other
                            // way. A major axis of (3,4) has a = 5 and mi = (-0.8, 0.6); with a
                            // ratio of 0.5 the minor radius is 2.5.
                            AcGeVector2d mi(-ma.y / a, ma.x / a);
                            if (ccw == 0) mi = -mi;
                            c = new AcGeEllipArc2d(ce, ma, mi, a, a * r, s, e);
                        }
                    } else if (t == kSpline) {
                        int deg = 3;
                        bool rat = false, per = false;
                        long nk = 0, nc = 0;
                        if (at(94)) deg = (int)g[p++].i;
                        if (at(73)) rat = g[p++].i != 0;
                        if (at(74)) per = g[p++].i != 0;
                        if (at(95)) nk = g[p++].i;
                        if (at(96)) nc = g[p++].i;
                        if (deg < 1 || nk < 0 || nc < 0 || (size_t)(nk + nc) > g.size()) return bad();
                        AcGeKnotVector kv;
                        for (long q = 0; q < nk && at(40); ++q) kv.append(g[p++].d[0]);
                        AcGePoint2dArray cp;
                        AcGeDoubleArray w;
                        for (long q = 0; q < nc && at(10); ++q) {
                            cp.append(pt2(g[p++]));
                            if (at(42)) w.append(g[p++].d[0]);
                        }
                        if (at(97)) {
                            long nf = g[p++].i;
                            // Fit points and end tangents (11, 12 and 13) are stepped over; the
                            // curve is built from its knots and control points alone.
                            for (long q = 0; q < nf && at(11); ++q) ++p;
                            while (at(12) || at(13)) ++p;
                        }
                        // The usual spline rule: a cubic with 4 control points needs 4 + 3 + 1 = 8
                        // knots.
                        if (kv.length() != nc + deg + 1) return bad();
                        // Weights are used only when there is one for each control point;
                        // otherwise the spline is built as non-rational.
                        c = rat && w.length() == cp.length() ? new AcGeNurbCurve2d(deg, kv, cp, w, per) : new AcGeNurbCurve2d(deg, kv, cp, per);
                    } else {
                        return bad();
                    }
                    l->edges.push_back(c);
                    l->edgeTypes.push_back(t);
                }
            }
            // source boundary objects
            if (at(97)) {
                long n = g[p++].i;
                // Null ids are left out of the list, but their groups are still consumed so that p
                // ends at the next loop.
                for (long q = 0; q < n && at(330); ++q, ++p)
                    if (!g[p].id.isNull()) l->assoc.push_back(g[p].id);
            }
        }
    }
    // The fill flag outranks the pattern name. It is applied after all groups are read, so a name
    // in group 2 can't undo it, whichever comes first.
    if (solid) m_pattern = L"SOLID";
    return Acad::eOk;
}
