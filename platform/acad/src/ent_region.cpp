// Regions from closed loops of curves; point containment with arcs taken exactly.
#include <algorithm>
#include <cmath>
#include "entdxf.h"

using namespace zkent;

// Implements a region as a list of boundary curves, each with a direction flag, and a plane
// normal. createFromCurves clones closed curves and chains open ones into loops; containment,
// area, exploding and saving then work from that list. m_curves and m_reversed run in parallel, so
// code that changes one must change the other. One binary boundary stream serves both the drawing
// fields and, as hex text, the DXF groups. AcBrBrep answers containment queries from its own clone
// of a region.
ZK_DEFINE_BUILTIN(AcDbRegion, AcDbEntity, L"REGION", ACRX_CONSTRUCTOR_FN(AcDbRegion))

AcDbRegion::AcDbRegion() : m_normal(0, 0, 1) {}
// The region owns its curves, so only clones or newly read curves may go into m_curves.
AcDbRegion::~AcDbRegion() { for (AcDbCurve* c : m_curves) delete c; }

static bool ends(const AcDbCurve* c, AcGePoint3d& s, AcGePoint3d& e) {
    // Both ends must be available; createFromCurves passes over a curve that has none.
    return c->getStartPoint(s) == Acad::eOk && c->getEndPoint(e) == Acad::eOk;
}
static AcGeVector3d curveNormal(const AcDbCurve* c) {
    if (auto* a = AcDbArc::cast(c)) return a->normal();
    if (auto* a = AcDbCircle::cast(c)) return a->normal();
    if (auto* a = AcDbEllipse::cast(c)) return a->normal();
    if (auto* a = AcDbPolyline::cast(c)) return a->normal();
    // Curves with no normal read here, such as lines, get the world Z axis.
    return AcGeVector3d::kZAxis;
}

Acad::ErrorStatus AcDbRegion::createFromCurves(const AcDbVoidPtrArray& in, AcDbVoidPtrArray& regions) {
    std::vector<const AcDbCurve*> open;
    std::vector<AcDbRegion*> made;
    const double tol = 1e-6;
    for (void* p : in) {
        const AcDbCurve* c = AcDbCurve::cast(static_cast<AcDbEntity*>(p));
        if (!c) continue;
        AcGePoint3d s, e;
        if (!ends(c, s, e)) continue;
        // A full circle, or a curve whose ends lie within 1e-6 of each other, is a loop by itself
        // and makes its own region.
        if (c->isClosed() || s.distanceTo(e) <= tol) {
            auto* r = new AcDbRegion;
            r->m_curves.push_back(AcDbCurve::cast(c->clone()));
            r->m_reversed.push_back(false);
            r->m_normal = curveNormal(c);
            made.push_back(r);
        } else {
            open.push_back(c);
        }
    }
    // chain the open curves end to end
    std::vector<bool> used(open.size(), false);
    for (size_t i = 0; i < open.size(); ++i) {
        if (used[i]) continue;
        // Each link holds an index into open and whether that curve is walked from end to start.
        std::vector<std::pair<size_t, bool>> chain{{i, false}};
        used[i] = true;
        AcGePoint3d first, cur;
        ends(open[i], first, cur);
        bool closed = false;
        for (;;) {
            // The loop is complete when the walk is back at the first curve's start.
            if (cur.distanceTo(first) <= tol && chain.size() > 1) { closed = true; break; }
            bool found = false;
            for (size_t j = 0; j < open.size() && !found; ++j) {
                if (used[j]) continue;
                AcGePoint3d s, e;
                ends(open[j], s, e);
                // Takes the first unused curve touching cur, by either end. For A (0,0)-(1,0), B
                // (1,1)-(1,0) and C (1,1)-(0,0), B matches by its end and is marked reversed, cur
                // becomes (1,1), and C then leads back to (0,0).
                if (s.distanceTo(cur) <= tol) { chain.push_back({j, false}); cur = e; found = true; }
                else if (e.distanceTo(cur) <= tol) { chain.push_back({j, true}); cur = s; found = true; }
                if (found) used[j] = true;
            }
            if (!found) break;
        }
        if (!closed) {
            // Starts at 1, so the curve that began the failed chain stays used while the others
            // are free again for later starts.
            for (size_t k = 1; k < chain.size(); ++k) used[chain[k].first] = false;   // may close with others
            continue;
        }
        auto* r = new AcDbRegion;
        for (auto& link : chain) {
            r->m_curves.push_back(AcDbCurve::cast(open[link.first]->clone()));
            r->m_reversed.push_back(link.second);
        }
        r->m_normal = curveNormal(open[i]);
        made.push_back(r);
    }
    // The output array is touched only when at least one loop was found.
    if (made.empty()) return Acad::eInvalidInput;
    for (AcDbRegion* r : made) regions.append(r);
    return Acad::eOk;
}

// Crossings of the ray from p along +x (in plane coordinates) with one curve.
static int crossings(const AcDbCurve* c, const AcGeMatrix3d& toPlane, const AcGeVector3d& n, const AcGePoint2d& p) {
    // Turns a point into plane coordinates and drops its height above the plane.
    auto in2 = [&](AcGePoint3d q) { q.transformBy(toPlane); return AcGePoint2d(q.x, q.y); };
    auto seg = [&](const AcGePoint2d& a, const AcGePoint2d& b) {
        // The half-open test counts a vertex shared by two segments on one side only, so it isn't
        // crossed twice. It also skips level segments, which would divide by zero below.
        if ((a.y > p.y) == (b.y > p.y)) return 0;
        // For p = (0,1), a = (2,0) and b = (4,2), x is 2 + 1 * 2 / 2 = 3, to the right of p: one
        // crossing.
        double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        return x > p.x ? 1 : 0;
    };
    if (auto* l = AcDbLine::cast(c)) return seg(in2(l->startPoint()), in2(l->endPoint()));
    const AcDbArc* arc = AcDbArc::cast(c);
    const AcDbCircle* circ = AcDbCircle::cast(c);
    // Only arcs and circles facing the same way as the region are solved exactly; others fall
    // through to the sampling below.
    if ((arc && arc->normal().isEqualTo(n)) || (circ && circ->normal().isEqualTo(n))) {
        AcGePoint2d ctr = in2(arc ? arc->center() : circ->center());
        double r = arc ? arc->radius() : circ->radius();
        double dy = p.y - ctr.y;
        // A ray that only touches the top or bottom counts as a miss.
        if (std::fabs(dy) >= r) return 0;
        // With radius 5 and p.y 3 above the centre, dx is 4, so the hits lie 4 to either side of
        // the centre.
        double dx = std::sqrt(r * r - dy * dy);
        int k = 0;
        for (double sx : {dx, -dx}) {
            if (ctr.x + sx <= p.x) continue;
            if (circ) { ++k; continue; }
            // the plane's x axis and the arc's are the same (same normal): angles compare directly
            double ang = std::atan2(dy, sx);
            // Measured from the arc's start, so an arc running through angle zero works too: with
            // start 350 and total 30 degrees, a hit at 10 degrees lies 20 degrees in and counts.
            if (normAngle(ang - arc->startAngle()) <= arc->totalAngle()) ++k;
        }
        return k;
    }
    // other curves: their points closely sampled
    double s, e;
    if (c->getStartParam(s) != Acad::eOk || c->getEndParam(e) != Acad::eOk) return 0;
    int k = 0;
    AcGePoint3d q;
    c->getPointAtParam(s, q);
    AcGePoint2d prev = in2(q);
    const int steps = 1024;
    // Joins 1025 points by 1024 chords. Both ends of the curve are among them, so the chords still
    // meet the neighbouring curves.
    for (int i = 1; i <= steps; ++i) {
        c->getPointAtParam(s + (e - s) * i / steps, q);
        AcGePoint2d cur = in2(q);
        k += seg(prev, cur);
        prev = cur;
    }
    return k;
}
int AcDbRegion::pointContainment(const AcGePoint3d& p, double tol) const {
    // Grows with the boundary's distance from the origin, so that the small shift of the ray below
    // isn't lost in rounding: at 1e6 the shift is 1e-5.
    double scale = 1;
    for (AcDbCurve* c : m_curves) {
        AcGePoint3d q;
        if (c->getClosestPointTo(p, q) == Acad::eOk) {
            scale = std::max(scale, q.asVector().length());
            // The tolerance is relative for points beyond 1 from the origin: tol 1e-6 at distance
            // 1000 allows 1e-3. This test comes first because counting crossings can't tell a
            // point on the boundary.
            if (q.distanceTo(p) <= tol * std::max(1.0, p.asVector().length())) return AcGe::kOnBoundary;
        }
    }
    AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(m_normal);
    AcGePoint3d pp = p;
    pp.transformBy(toPlane);
    // a ray a hair off the point's height misses vertices lying exactly on it
    AcGePoint2d p2(pp.x, pp.y + 1e-11 * scale);
    int k = 0;
    for (AcDbCurve* c : m_curves) k += crossings(c, toPlane, m_normal, p2);
    // From the centre of a circle the ray crosses once, odd, so inside; from a point left of it
    // twice, so outside.
    return (k % 2) ? AcGe::kInside : AcGe::kOutside;
}
Acad::ErrorStatus AcDbRegion::getArea(double& area) const {
    // the enclosed area by Green's theorem over the loop's points
    AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(m_normal);
    // Sums twice the signed area. For the unit square walked from (0,0) through (1,0), (1,1) and
    // (0,1), the terms are 0, 1, 1 and 0, so the result is 2 / 2 = 1.
    double a = 0;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        const AcDbCurve* c = m_curves[i];
        // A closed curve is the whole loop, so its own area is the answer and no sampling is
        // needed.
        if (c->isClosed()) { double ca; if (c->getArea(ca) == Acad::eOk) { area = ca; return Acad::eOk; } }
        double s, e;
        if (c->getStartParam(s) != Acad::eOk || c->getEndParam(e) != Acad::eOk) continue;
        // A line is exact in one step; other curves are replaced by 2048 chords.
        const int steps = AcDbLine::cast(c) ? 1 : 2048;
        AcGePoint3d q;
        c->getPointAtParam(m_reversed[i] ? e : s, q);
        q.transformBy(toPlane);
        for (int k = 1; k <= steps; ++k) {
            AcGePoint3d r;
            // Reversed curves are walked from end to start to keep one direction around the loop;
            // otherwise their terms would enter with the wrong sign.
            double t = m_reversed[i] ? e - (e - s) * k / steps : s + (e - s) * k / steps;
            c->getPointAtParam(t, r);
            r.transformBy(toPlane);
            a += q.x * r.y - r.x * q.y;
            q = r;
        }
    }
    // The sign only tells which way round the loop runs, so it is dropped.
    area = std::fabs(a) / 2;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::getPerimeter(double& perimeter) const {
    perimeter = 0;
    for (const AcDbCurve* c : m_curves) {
        double e, d;
        // The distance at the end parameter is the curve's length. A curve that can't give it adds
        // nothing, and the call still succeeds.
        if (c->getEndParam(e) == Acad::eOk && c->getDistAtParam(e, d) == Acad::eOk) perimeter += d;
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::subTransformBy(const AcGeMatrix3d& m) {
    for (AcDbCurve* c : m_curves) {
        Acad::ErrorStatus es = c->transformBy(m);
        if (es != Acad::eOk) return es;
    }
    // Taken from the first curve again, as createFromCurves does, so the plane follows the moved
    // boundary.
    if (!m_curves.empty()) m_normal = curveNormal(m_curves[0]);
    xDataTransformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::subGetGeomExtents(AcDbExtents& ext) const {
    if (m_curves.empty()) return Acad::eInvalidExtents;
    ext = AcDbExtents();
    for (const AcDbCurve* c : m_curves) {
        AcDbExtents e;
        // A curve without extents is left out and doesn't fail the call.
        if (c->getGeomExtents(e) == Acad::eOk) ext.addExt(e);
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbRegion::subExplode(AcDbVoidPtrArray& out) const {
    for (const AcDbCurve* c : m_curves) {
        AcDbCurve* k = AcDbCurve::cast(c->clone());
        if (!k) continue;
        // The copy must not carry an owner over from the boundary curve; it takes the region's own
        // properties instead.
        k->setOwnerIdRaw(AcDbObjectId());
        k->setPropertiesFrom(this);
        out.append(k);
    }
    return Acad::eOk;
}
// The boundary curves: class name, direction flag and their own fields.
static void writeBoundary(AcDbDwgFiler* f, const AcGeVector3d& n, const std::vector<AcDbCurve*>& curves, const std::vector<bool>& rev) {
    // The order is normal, count, then class name, flag and fields for each curve. readBoundary
    // reads in the same order, so the two must change together.
    f->writeVector3d(n);
    f->writeUInt32((Adesk::UInt32)curves.size());
    for (size_t i = 0; i < curves.size(); ++i) {
        // The class name lets the reader create the right kind of curve before it reads the
        // fields.
        f->writeString(curves[i]->isA()->name());
        f->writeBool(rev[i]);
        curves[i]->dwgOutFields(f);
    }
}
static Acad::ErrorStatus readBoundary(AcDbDwgFiler* f, AcGeVector3d& n, std::vector<AcDbCurve*>& curves, std::vector<bool>& rev) {
    // The region may already hold curves that it owns, so they are freed before the new ones come
    // in.
    for (AcDbCurve* c : curves) delete c;
    curves.clear();
    rev.clear();
    f->readVector3d(&n);
    Adesk::UInt32 count = 0;
    f->readUInt32(&count);
    // Refuses a count the remaining data can't hold, taking at least 8 bytes per curve: 100 curves
    // need 800 bytes left.
    if ((size_t)count * 8 > f->bytesLeft()) { f->setFilerStatus(Acad::eFilerError); return Acad::eFilerError; }
    for (Adesk::UInt32 i = 0; i < count && f->filerStatus() == Acad::eOk; ++i) {
        std::wstring cls;
        bool r = false;
        f->readString(cls);
        f->readBool(&r);
        AcDbCurve* c = AcDbCurve::cast(acrxCreateObject(cls.c_str()));
        if (!c) { f->setFilerStatus(Acad::eFilerError); break; }
        // The curve isn't in the list yet, so it has to be deleted here.
        if (c->dwgInFields(f) != Acad::eOk) { delete c; f->setFilerStatus(Acad::eFilerError); break; }
        curves.push_back(c);
        rev.push_back(r);
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbRegion::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbEntity::dwgOutFields(f);
    writeBoundary(f, m_normal, m_curves, m_reversed);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbRegion::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    return readBoundary(f, m_normal, m_curves, m_reversed);
}
// Files keep a region as modeller data: after a "ZKREGION" line, the boundary's stream in hex lines.
Acad::ErrorStatus AcDbRegion::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbModelerGeometry");
    f->writeInt16(70, 1);
    AcDbDwgMemoryFiler mf(AcDb::kFileFiler, f->database());
    writeBoundary(&mf, m_normal, m_curves, m_reversed);
    static const wchar_t* hx = L"0123456789ABCDEF";
    f->writeString(1, L"ZKREGION");
    const auto& b = mf.bytes();
    // 120 bytes become 240 hex digits, which keeps each string below the customary 255 characters.
    for (size_t i = 0; i < b.size(); i += 120) {
        std::wstring line;
        // The high half of the byte comes first: 63 is written as "3F".
        for (size_t k = i; k < std::min(b.size(), i + 120); ++k) { line += hx[(unsigned char)b[k] >> 4]; line += hx[(unsigned char)b[k] & 15]; }
        f->writeString(1, line.c_str());
    }
    return f->filerStatus();
}
Acad::ErrorStatus AcDbRegion::dxfInFields(AcDbDxfFiler* f) {
    Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    std::vector<std::wstring> lines;
    // Collects the text groups 1 and 3 in file order and stops keeping them at a million, which
    // bounds the memory used.
    es = readAllGroups(f, [&](const resbuf& rb) { if ((rb.restype == 1 || rb.restype == 3) && lines.size() < 1000000) lines.push_back(str(rb)); });
    if (es != Acad::eOk || lines.empty() || lines[0] != L"ZKREGION") return es;   // other programs' modeller data is not ours to read
    std::vector<unsigned char> bytes;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::wstring& l = lines[i];
        // A byte takes two digits, so an odd length means damaged data.
        if (l.size() % 2) return f->setError(Acad::eInvalidInput, L"Invalid region data");
        for (size_t k = 0; k < l.size(); k += 2) {
            int v = 0;
            for (int j = 0; j < 2; ++j) {
                wchar_t c = l[k + j];
                // Only capital hex digits are accepted, the form dxfOutFields writes.
                int d = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
                if (d < 0) return f->setError(Acad::eInvalidInput, L"Invalid region data");
                // "3F" gives 3 * 16 + 15 = 63.
                v = v * 16 + d;
            }
            bytes.push_back((unsigned char)v);
        }
    }
    AcDbDwgMemoryFiler mf(AcDb::kFileFiler, f->database());
    mf.setBytes(std::move(bytes));
    // Runs only after all lines have decoded, so a bad digit leaves the existing boundary alone.
    if (readBoundary(&mf, m_normal, m_curves, m_reversed) != Acad::eOk) return f->setError(Acad::eInvalidInput, L"Invalid region data");
    return Acad::eOk;
}

// ---- boundary representation
AcBrBrep::~AcBrBrep() { delete m_region; }
AcBr::ErrorStatus AcBrBrep::set(const AcDbEntity& e) {
    const AcDbRegion* r = AcDbRegion::cast(&e);
    if (!r) return AcBr::eNotApplicable;
    delete m_region;
    // Works on a clone, so later changes to the caller's entity, or its deletion, don't reach the
    // brep.
    m_region = AcDbRegion::cast(r->clone());
    return m_region ? AcBr::eOk : AcBr::eInvalidInput;
}
AcBr::ErrorStatus AcBrBrep::getPointContainment(const AcGePoint3d& p, AcGe::PointContainment& c, AcBrEntity*& container) const {
    // Cleared before any return, so the caller never reads an unset pointer.
    container = nullptr;
    // A successful set has to come first.
    if (!m_region) return AcBr::eUninitialisedObject;
    c = (AcGe::PointContainment)m_region->pointContainment(p);
    return AcBr::eOk;
}
