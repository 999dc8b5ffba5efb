// Selection sets: selection by geometry (window, crossing, fence, polygons),
// by typed answers and by filters; nested picks inside block references.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include "dbimpl.h"
#include "edimpl.h"
#include "edvars.h"

namespace {
// It sits in the second slot of an ads_name, while the first holds the set's number. setOf refuses
// a name without it, so an entity name or a zeroed name passed by mistake is not looked up as a
// set.
const intptr_t kSetTag = 0x5e15e7;   // marks an ads_name as a selection set
// The limit is tested with depth >= kMaxDepth, so levels 0 to 31 are entered. It ends the
// recursion of blockPaths, findInBlock and pickNested, and it stops entityPaths from exploding
// pieces of pieces without end.
const int kMaxDepth = 32;            // nesting of block references looked into

// A selection set: its entities in the order they came in. Membership is
// answered by a count per entity, made at the first question, so a set grown
// one entity at a time costs constant time per entity, not its length.
class SelSet {
public:
    // The list is taken as it stands, duplicates included. That is why membership is kept as a
    // count and not as a flag: an entity given twice stays a member after one remove.
    explicit SelSet(const std::vector<AcDbObjectId>& ids) : m_ids(ids) {}
    const std::vector<AcDbObjectId>& ids() const { return m_ids; }
    bool contains(AcDbObjectId id) { return counts().count(id.stub()) != 0; }
    // Appends an entity not yet in the set; false when it is there.
    bool add(AcDbObjectId id) {
        // The emplace does the test and the entry in one step. It must come before the push_back
        // so that the list and the counts grow together.
        if (!counts().emplace(id.stub(), 1).second) return false;
        m_ids.push_back(id);
        return true;
    }
    // Takes out the first place of the entity; false when it is not there.
    bool remove(AcDbObjectId id) {
        auto c = counts().find(id.stub());
        if (c == m_counts.end()) return false;
        // With the entity listed twice the count goes from 2 to 1 and the key stays, so contains
        // still answers true. At 0 the key has to go, because contains asks whether the key exists
        // and not what its value is.
        if (--c->second == 0) m_counts.erase(c);
        // The count proved the entity is in the list, so find cannot return end() here. The erase
        // closes the gap and keeps the order of the rest, which costs time in proportion to the
        // length of the set.
        m_ids.erase(std::find(m_ids.begin(), m_ids.end(), id));
        return true;
    }

private:
    // Builds the counts on first use and hands them out. Code that touches m_counts must come
    // through here first; remove can compare with m_counts.end() directly because it has just
    // called counts().
    std::unordered_map<AcDbStub*, size_t>& counts() {
        if (!m_counted) {
            m_counts.reserve(m_ids.size());
            for (AcDbObjectId id : m_ids) ++m_counts[id.stub()];
            m_counted = true;
        }
        return m_counts;
    }
    std::vector<AcDbObjectId> m_ids;
    std::unordered_map<AcDbStub*, size_t> m_counts;
    bool m_counted = false;
};

// State shared by the whole selection code. Sets are keyed by a number taken from next, which only
// grows, so the name of a freed set does not come to mean a later one.
struct SelSets {
    std::map<intptr_t, SelSet> sets;
    intptr_t next = 1;
    std::vector<AcDbObjectId> previous;   // the set the last selection made ("P")
    // The window of the WCS whose crossing or inside made that set, when one
    // window made it.
    bool previousByWindow = false;
    AcGePoint3d windowLo, windowHi;
};
SelSets& sel() {
    static SelSets s;
    return s;
}
// Turns an ads_name into its set, or null when the name is null, lacks the tag or names a freed
// set. The pointer leads into the map, so it must not be used after that set has been erased.
SelSet* setOf(const intptr_t* ss) {
    if (!ss || ss[1] != kSetTag) return nullptr;
    auto it = sel().sets.find(ss[0]);
    return it == sel().sets.end() ? nullptr : &it->second;
}
// Stores a copy of the ids as a new set and writes its name to out. An empty list is accepted,
// which acedSSAdd uses to make an empty set.
void newSet(const std::vector<AcDbObjectId>& ids, ads_name out) {
    intptr_t n = sel().next++;
    sel().sets.emplace(n, SelSet(ids));
    out[0] = n;
    out[1] = kSetTag;
}

std::wstring upper(const std::wstring& s) {
    std::wstring r = s;
    for (auto& c : r) c = (wchar_t)towupper(c);
    return r;
}

// Null unless the working database exists and zkIsLiveDatabase confirms it. Callers test for null
// and then give an empty result or fail.
AcDbDatabase* workDb() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    return db && zkIsLiveDatabase(db) ? db : nullptr;
}

// ---- geometry: an entity as point paths in the WCS ----------------------------------
struct Path {
    std::vector<AcGePoint3d> pts;
    bool area = false;   // a closed outline whose inside belongs to the entity (texts, fills)
};
typedef std::vector<Path> Paths;

// Adds the plan outline of the extents as five points, the first repeated at the end so that the
// closing edge is a segment like the others. All corners take the lower z. They are transformed
// one by one, so under a rotation the outline turns with the entity.
void addBox(const AcDbExtents& ext, const AcGeMatrix3d& xf, Paths& out) {
    AcGePoint3d a = ext.minPoint(), b = ext.maxPoint();
    Path p;
    p.area = true;
    for (AcGePoint3d q : {AcGePoint3d(a.x, a.y, a.z), AcGePoint3d(b.x, a.y, a.z), AcGePoint3d(b.x, b.y, a.z), AcGePoint3d(a.x, b.y, a.z),
                          AcGePoint3d(a.x, a.y, a.z)})
        p.pts.push_back(xf * q);
    out.push_back(std::move(p));
}

// Samples a curve into one path. The points gather in a local path that goes to out at the very
// end, so a failure halfway leaves out untouched and entityPaths can go on to its other ways of
// getting geometry.
bool curvePaths(const AcDbCurve* c, const AcGeMatrix3d& xf, Paths& out) {
    double s, e;
    if (c->getStartParam(s) != Acad::eOk || c->getEndParam(e) != Acad::eOk || !(e >= s)) return false;
    Path p;
    auto at = [&](double t) {
        AcGePoint3d q;
        if (c->getPointAtParam(t, q) != Acad::eOk) return false;
        p.pts.push_back(xf * q);
        return true;
    };
    if (const AcDbPolyline* pl = AcDbPolyline::cast(c)) {
        unsigned n = pl->numVerts();
        if (n == 0) return false;
        // A closed polyline has one more segment, from the last vertex back to the first: 4
        // vertices give 4 segments closed and 3 open. One open vertex gives no segment, and the
        // path is then the single point added below.
        unsigned segs = pl->isClosed() ? n : n - 1;
        if (!at(0)) return false;
        for (unsigned i = 0; i < segs; ++i) {
            double b = 0;
            pl->getBulgeAt(i, b);
            // A straight segment needs its end point only, an arc gets 32 steps. The parameter of
            // a polyline counts vertices, so step j of segment i lies at i + j/k; with i = 2, j =
            // 16 and k = 32 that is 2.5, the middle of the third segment.
            int k = b == 0 ? 1 : 32;
            for (int j = 1; j <= k; ++j)
                if (!at(i + (double)j / k)) return false;
        }
    } else if (AcDbLine::cast(c)) {
        if (!at(s) || !at(e)) return false;
    } else {
        // The step count follows the kind of curve. For the old polylines it is 16 per unit of
        // parameter: a range of 3 gives 48 steps, and since steps 16, 32 and 48 fall on whole
        // parameters, the vertices themselves are among the points.
        int k = 64;
        if (AcDbCircle::cast(c) || AcDbArc::cast(c) || AcDbEllipse::cast(c)) k = 144;
        else if (AcDbSpline::cast(c)) k = 256;
        else if (AcDb2dPolyline::cast(c) || AcDb3dPolyline::cast(c)) k = std::max(1, (int)std::ceil(e - s)) * 16;
        // Runs to k inclusive so that both ends are sampled, which makes k + 1 points. The product
        // starts with a double, so j / k is not cut to a whole number.
        for (int j = 0; j <= k; ++j)
            if (!at(s + (e - s) * j / k)) return false;
    }
    out.push_back(std::move(p));
    return true;
}

void entityPaths(const AcDbEntity* ent, const AcGeMatrix3d& xf, Paths& out, int depth);

// Adds the paths of a block's entities, placed by xf. It calls entityPaths one level deeper, which
// comes back here for nested references. A block that cannot be opened or lies too deep adds
// nothing, and entityPaths takes that as a sign to try the extents.
void blockPaths(AcDbObjectId block, const AcGeMatrix3d& xf, Paths& out, int depth) {
    AcDbBlockTableRecord* btr = nullptr;
    if (depth >= kMaxDepth || acdbOpenObject(btr, block, AcDb::kForRead) != Acad::eOk) return;
    ZkNestedWork work;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (btr->newIterator(it) == Acad::eOk) {
        // The walk also ends when work.take refuses, so the paths of a very large nest of blocks
        // may be a part of its geometry.
        for (; !it->done() && work.take(1); it->step()) {
            AcDbEntity* e = nullptr;
            if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
            entityPaths(e, xf, out, depth + 1);
            e->close();
        }
        delete it;
    }
    btr->close();
}

// The lines and curves an entity's drawing records.
bool drawnPaths(const AcDbEntity* ent, const AcGeMatrix3d& xf, Paths& out) {
    AcGiRecordingDraw rd;
    // drawEntity runs the entity's own drawing code, which may throw. An exception counts as an
    // entity that draws nothing, and out has not been touched by then.
    try {
        rd.drawEntity(ent);
    } catch (...) {
        return false;
    }
    const size_t before = out.size();
    for (const AcGiPrimitive& g : rd.primitives()) {
        Path p;
        switch (g.kind) {
        case AcGiPrimitive::kPolyline:
        case AcGiPrimitive::kPolygon:
            for (const AcGePoint3d& q : g.points) p.pts.push_back(xf * q);
            // The recorded polygon does not repeat its first point; adding it gives the closing
            // edge a segment of its own, as addBox does.
            if (g.kind == AcGiPrimitive::kPolygon && !p.pts.empty()) p.pts.push_back(p.pts.front());
            break;
        case AcGiPrimitive::kCircle:
        case AcGiPrimitive::kArc: {
            // Builds two perpendicular unit vectors u and v in the plane of the circle, so that
            // angle t lies at center + (u cos t + v sin t) * radius. An arc takes u from its start
            // vector so that t = 0 is its start. A zero normal falls back to the z axis, because
            // it cannot be normalised.
            const AcGeVector3d n = g.normal.isZeroLength() ? AcGeVector3d::kZAxis : g.normal.normal();
            const AcGeVector3d u = g.kind == AcGiPrimitive::kArc && !g.startVector.isZeroLength() ? g.startVector.normal() : n.perpVector().normal();
            const AcGeVector3d v = n.crossProduct(u);
            const double sweep = g.kind == AcGiPrimitive::kCircle ? 6.283185307179586 : g.sweep;
            // 33 points in 32 equal steps. For a full circle a step is 11.25 degrees and the last
            // point falls on the first again, which closes the outline.
            for (int k = 0; k <= 32; ++k) {
                const double t = sweep * k / 32;
                p.pts.push_back(xf * (g.center + (u * std::cos(t) + v * std::sin(t)) * g.radius));
            }
            break;
        }
        default:
            break;
        }
        if (!p.pts.empty()) out.push_back(p);
    }
    return out.size() > before;
}

// Turns an entity into paths by the first way that yields something: contents of a reference,
// samples of a curve, a point, exploded pieces, the extents as a box, the recorded drawing, and
// last the grip points. Branches that produce nothing fall through to the next way instead of
// returning. xf maps the entity's own space to the world.
void entityPaths(const AcDbEntity* ent, const AcGeMatrix3d& xf, Paths& out, int depth) {
    if (const AcDbBlockReference* br = AcDbBlockReference::cast(ent)) {
        size_t before = out.size();
        // The reference's transform acts first and xf after it, so the order of the product
        // matters. For nested references this builds up world * outer * inner.
        blockPaths(br->blockTableRecord(), xf * br->blockTransform(), out, depth);
        AcDbObjectIterator* ai = br->attributeIterator();
        if (ai) {
            for (; !ai->done(); ai->step()) {
                AcDbEntity* a = nullptr;
                if (acdbOpenAcDbEntity(a, ai->objectId(), AcDb::kForRead) != Acad::eOk) continue;
                // Attributes belong to the reference and already lie in the space that holds it,
                // so they get xf without the block transform. With it they would be moved twice.
                entityPaths(a, xf, out, depth + 1);
                a->close();
            }
            delete ai;
        }
        if (out.size() > before) return;
    } else if (const AcDbCurve* c = AcDbCurve::cast(ent)) {
        if (curvePaths(c, xf, out)) return;
    } else if (const AcDbPoint* pt = AcDbPoint::cast(ent)) {
        Path p;
        p.pts.push_back(xf * pt->position());
        out.push_back(p);
        return;
    } else if (!AcDbText::cast(ent) && !AcDbMText::cast(ent) && depth < kMaxDepth) {
        // Anything else by the pieces it explodes into.
        AcDbVoidPtrArray pieces;
        // Texts are kept out of this branch so that they end as a filled box from their extents.
        // The pieces explode hands over are not in a database and belong to this code, so each is
        // deleted after use.
        if (ent->explode(pieces) == Acad::eOk && pieces.length() > 0) {
            size_t before = out.size();
            for (int i = 0; i < pieces.length(); ++i) {
                AcDbEntity* e = static_cast<AcDbEntity*>(pieces[i]);
                if (e) entityPaths(e, xf, out, depth + 1);
                delete e;
            }
            // The pieces are mere outlines. Marking their paths as areas lets a pick inside the
            // fill, or a crossing window wholly within it, find the entity. The marking starts at
            // before, so paths of other entities already in out keep their flag.
            if (AcDbSolid::cast(ent) || AcDbHatch::cast(ent))
                for (size_t i = before; i < out.size(); ++i) out[i].area = true;
            if (out.size() > before) return;
        }
    }
    AcDbExtents ext;
    // The box covers texts, and also references and curves that gave no paths above, such as a
    // reference to an empty block. An invalid extent is not used, as its corners would make a
    // meaningless outline.
    if (ent->getGeomExtents(ext) == Acad::eOk && ext.isValid()) {
        addBox(ext, xf, out);
        return;
    }
    // Without extents (a custom entity that only draws itself) what it draws.
    if (!AcDbText::cast(ent) && !AcDbMText::cast(ent) && drawnPaths(ent, xf, out)) return;
    // Without extents (a text whose font is missing …) the grip points stand for it.
    AcGePoint3dArray grips;
    AcDbIntArray modes, gids;
    if (ent->getGripPoints(grips, modes, gids) == Acad::eOk)
        for (const auto& g : grips) {
            Path p;
            p.pts.push_back(xf * g);
            out.push_back(p);
        }
}

// ---- 2D tests in the UCS plane ----------------------------------------------------------
struct P2 {
    double x, y;
};
// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a, zero when the three are in line. The tests below build on this sign.
double cross(P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
// Tests the bounding box of the segment only, so it is an answer just for a point already known to
// be in line. For a = (0,0), b = (4,4) and p = (1,3) it says true although p is off the segment;
// callers therefore also require a cross product of 0.
bool onSegment(P2 a, P2 b, P2 p) {
    return std::min(a.x, b.x) - 1e-12 <= p.x && p.x <= std::max(a.x, b.x) + 1e-12 && std::min(a.y, b.y) - 1e-12 <= p.y &&
           p.y <= std::max(a.y, b.y) + 1e-12;
}
// Segments meet when the ends of each lie strictly on opposite sides of the other. The four tests
// after that take in contact at an end and overlap in one line, where a product is 0, so touching
// counts as meeting.
bool segmentsMeet(P2 a, P2 b, P2 c, P2 d) {
    double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    if (d1 == 0 && onSegment(c, d, a)) return true;
    if (d2 == 0 && onSegment(c, d, b)) return true;
    if (d3 == 0 && onSegment(a, b, c)) return true;
    if (d4 == 0 && onSegment(a, b, d)) return true;
    return false;
}
// Counts how often a ray to the right of p crosses the outline; an odd number means inside. Points
// on the edge count as inside by the separate test. An empty polygon gives false, because the loop
// does not run and the wrapped index j is not used.
bool inPolygon(const std::vector<P2>& poly, P2 p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if (onSegment(poly[i], poly[j], p) && cross(poly[i], poly[j], p) == 0) return true;
        // One end must be above p and the other not, so a vertex at the height of p is counted for
        // one of its two edges only where the outline passes through. The same test leaves out
        // horizontal edges, whose height difference would be a zero divisor below.
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    }
    return in;
}
// Projects p onto the line and clamps the place to 0..1, so beyond an end the distance is that to
// the end. For a = (0,0), b = (10,0) and p = (13,4), t is 1.3, clamped to 1, and the distance is
// 5. A segment of no length uses its start.
double segDist(P2 a, P2 b, P2 p) {
    double dx = b.x - a.x, dy = b.y - a.y, l = dx * dx + dy * dy;
    double t = l > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

typedef std::vector<std::pair<std::vector<P2>, bool>> Flat;   // paths in the UCS plane, area flag
// Moves the paths into the UCS and drops z, so all later tests work on the plan as seen along the
// UCS's z axis. Paths without points are left out; chosen and distanceTo can rely on at least one
// point per path.
Flat flatten(const Paths& paths, const AcGeMatrix3d& toUcs) {
    Flat f;
    for (const auto& p : paths) {
        std::vector<P2> v;
        for (const auto& q : p.pts) {
            AcGePoint3d u = toUcs * q;
            v.push_back(P2{u.x, u.y});
        }
        if (!v.empty()) f.emplace_back(std::move(v), p.area);
    }
    return f;
}

enum class Shape { Window, Crossing, WPolygon, CPolygon, Fence };

// Whether flattened geometry is chosen by a shape (polygon closed except for fences).
bool chosen(const Flat& f, Shape shape, const std::vector<P2>& poly) {
    if (f.empty()) return false;
    // A fence of n points has n - 1 edges, a closed shape n. For the closed one the remainder
    // below leads the last edge back to the start: with 4 corners, edge 3 runs from corner 3 to
    // corner 0.
    size_t edges = shape == Shape::Fence ? poly.size() - 1 : poly.size();
    auto crossesEdge = [&](P2 a, P2 b) {
        for (size_t i = 0; i < edges; ++i)
            if (segmentsMeet(a, b, poly[i], poly[(i + 1) % poly.size()])) return true;
        return false;
    };
    if (shape == Shape::Window || shape == Shape::WPolygon) {
        for (const auto& path : f)
            for (size_t i = 0; i < path.first.size(); ++i) {
                if (!inPolygon(poly, path.first[i])) return false;
                // a non-convex window: an edge may leave it between two points inside
                if (shape == Shape::WPolygon && i > 0) {
                    P2 a = path.first[i - 1], b = path.first[i];
                    for (size_t k = 0; k < edges; ++k) {
                        P2 c = poly[k], d = poly[(k + 1) % poly.size()];
                        double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
                        // Strict signs here: an edge that only touches the outline, or runs along
                        // it, does not count as leaving. This agrees with inPolygon, which takes
                        // the outline as part of the inside.
                        if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
                    }
                }
            }
        return true;
    }
    for (const auto& path : f) {
        const auto& v = path.first;
        if (shape != Shape::Fence)
            for (const auto& q : v)
                if (inPolygon(poly, q)) return true;
        // Needed besides the test of the points: a long line can pass right through a small window
        // with both ends outside. A closing edge is covered because closed outlines repeat their
        // first point.
        for (size_t i = 0; i + 1 < v.size(); ++i)
            if (crossesEdge(v[i], v[i + 1])) return true;
        if (v.size() == 1 && shape == Shape::Fence)
            for (size_t i = 0; i < edges; ++i)
                if (segDist(poly[i], poly[i + 1], v[0]) < 1e-9) return true;
        // a window lying inside a filled outline
        if (path.second && v.size() > 2 && shape != Shape::Fence && inPolygon(v, poly[0])) return true;
        if (path.second && v.size() > 2 && shape == Shape::Fence)
            for (const auto& q : poly)
                if (inPolygon(v, q)) return true;
    }
    return false;
}

// Distance from a point to an entity's geometry (outlines with an inside: 0 within).
double distanceTo(const Flat& f, P2 p) {
    double best = 1e300;
    for (const auto& path : f) {
        const auto& v = path.first;
        if (v.size() == 1) best = std::min(best, std::hypot(v[0].x - p.x, v[0].y - p.y));
        for (size_t i = 0; i + 1 < v.size(); ++i) best = std::min(best, segDist(v[i], v[i + 1], p));
        if (path.second && v.size() > 2 && inPolygon(v, p)) best = 0;
    }
    return best;
}

// acdbUcsMatrix gives the way from the UCS to the world, hence the inverse. When there is none the
// world itself serves as the UCS.
AcGeMatrix3d worldToUcs() {
    AcGeMatrix3d m;
    if (!acdbUcsMatrix(m, nullptr)) return AcGeMatrix3d();
    return m.inverse();
}

// The pick aperture in drawing units: PICKBOX pixels of the current view.
double aperture() {
    resbuf rb;
    int pix = 3;
    if (acedGetVar(L"PICKBOX", &rb) == RTNORM && rb.restype == RTSHORT) pix = rb.resval.rint;
    double w, h;
    zkEdScreenSize(w, h);
    // View height over screen height is the size of a pixel in drawing units. With PICKBOX 3, a
    // view 100 units high and a screen of 1000 pixels, the aperture is 0.3. A box of 0 counts as 1
    // so that picking stays possible.
    return std::max(pix, 1) * zkEdViewOf(nullptr).height / h;
}

// ---- wild cards ---------------------------------------------------------------------------
// One pattern of AutoCAD's wild-card syntax (no top-level commas), without case.
bool matchOne(const wchar_t* p, const wchar_t* s, bool nocase) {
    while (*p) {
        wchar_t c = *p;
        if (c == L'*') {
            while (*p == L'*') ++p;
            if (!*p) return true;
            // Tries the rest of the pattern at every place of the text, its end included, by
            // calling itself. For A*C and ABC the rest C fails at B and fits at C. The end is
            // tested after the attempt because the rest may match an empty text.
            for (const wchar_t* t = s; ; ++t) {
                if (matchOne(p, t, nocase)) return true;
                if (!*t) return false;
            }
        }
        if (!*s) return false;
        wchar_t u = nocase ? (wchar_t)towupper(*s) : *s;
        if (c == L'?') {
        } else if (c == L'#') {
            if (!iswdigit(*s)) return false;
        } else if (c == L'@') {
            if (!iswalpha(*s)) return false;
        } else if (c == L'.') {
            if (iswalnum(*s)) return false;
        } else if (c == L'[') {
            const wchar_t* q = p + 1;
            bool neg = *q == L'~';
            if (neg) ++q;
            bool hit = false;
            // A closing bracket right after the opening one (or after the ~) is a member and does
            // not end the list, so []A] matches ] or A.
            const wchar_t* first = q;
            while (*q && (*q != L']' || q == first)) {
                wchar_t a = nocase ? (wchar_t)towupper(*q) : *q;
                // A hyphen makes a range only between two members. In [A-] it is followed by the
                // closing bracket, so A and the hyphen are both taken as plain members.
                if (q[1] == L'-' && q[2] && q[2] != L']') {
                    wchar_t b = nocase ? (wchar_t)towupper(q[2]) : q[2];
                    if (u >= a && u <= b) hit = true;
                    q += 3;
                } else {
                    if (u == a) hit = true;
                    ++q;
                }
            }
            if (!*q) return false;   // no closing bracket
            if (hit == neg) return false;
            // Leaves p on the closing bracket; the common step below then moves past it.
            p = q;
        } else {
            // A backquote makes the next character literal, so `* matches a star. At the end of
            // the pattern it has nothing to protect and stands for itself.
            if (c == L'`' && p[1]) c = *++p;
            if ((nocase ? (wchar_t)towupper(c) : c) != u) return false;
        }
        ++p;
        ++s;
    }
    return !*s;
}
// Splits the pattern at its commas and succeeds if any part fits, so LINE,ARC matches either word.
// An empty pattern is one empty part, which fits an empty text only.
bool wcMatch(const std::wstring& text, const std::wstring& pattern, bool nocase = true) {
    std::wstring part;
    bool any = false;
    auto test = [&](const std::wstring& pat) {
        // A leading ~ turns the result of its own part around and leaves the others alone. In
        // ~A*,AB the text AB fails the first part but passes by the second.
        if (!pat.empty() && pat[0] == L'~') return !matchOne(pat.c_str() + 1, text.c_str(), nocase);
        return matchOne(pat.c_str(), text.c_str(), nocase);
    };
    for (size_t i = 0; i <= pattern.size(); ++i) {
        // The index runs one past the end on purpose: the last part has no comma after it and is
        // tested there.
        if (i == pattern.size() || pattern[i] == L',') {
            if (test(part)) any = true;
            part.clear();
        } else {
            // The backquote is copied along with the character it protects. This keeps A`,B in one
            // piece, and matchOne still finds the backquote and takes the comma literally.
            if (pattern[i] == L'`' && i + 1 < pattern.size()) part += pattern[i++];
            part += pattern[i];
        }
    }
    return any;
}

// ---- filters -------------------------------------------------------------------------------
struct Node {
    enum Kind { Item, And, Or, Xor, Not, XData } kind = Item;
    RbItem item;
    std::wstring op = L"=";   // relational operator for the item (points: per coordinate)
    std::vector<Node> kids;
};

// Parses filter items up to the closing tag (empty: the end). False on a malformed filter.
bool parseFilter(const RbItems& items, size_t& i, const std::wstring& close, std::vector<Node>& out, int depth = 0) {
    if (depth > 64) return false;   // logical groups nest no deeper
    std::wstring op;
    while (i < items.size()) {
        const RbItem& it = items[i++];
        if (it.type == -4) {
            std::wstring t = upper(it.s);
            if (!close.empty() && t == close) {
                // An operator right before a closing tag has no item to act on, so the filter is
                // refused.
                if (!op.empty()) return false;
                return true;
            }
            Node::Kind k;
            std::wstring end;
            if (t == L"<AND") k = Node::And, end = L"AND>";
            else if (t == L"<OR") k = Node::Or, end = L"OR>";
            else if (t == L"<XOR") k = Node::Xor, end = L"XOR>";
            else if (t == L"<NOT") k = Node::Not, end = L"NOT>";
            else {
                op = it.s;   // an operator for the next item
                continue;
            }
            if (!op.empty()) return false;
            Node n;
            n.kind = k;
            if (!parseFilter(items, i, end, n.kids, depth + 1)) return false;
            // evalNode reads kids[0] and kids[1] without asking, so the counts must be enforced
            // here: one for NOT, two for XOR, at least one for the others. An XData node counts as
            // one however many names it holds.
            if ((k == Node::Not && n.kids.size() != 1) || (k == Node::Xor && n.kids.size() != 2) || n.kids.empty()) return false;
            out.push_back(std::move(n));
            continue;
        }
        if (it.type == -3) {
            // extended data of the applications named by the 1001 items that follow
            Node n;
            n.kind = Node::XData;
            while (i < items.size() && items[i].type == 1001) {
                Node a;
                a.item = items[i++];
                n.kids.push_back(a);
            }
            if (n.kids.empty()) return false;
            out.push_back(std::move(n));
            continue;
        }
        Node n;
        n.item = it;
        if (!op.empty()) n.op = op;
        op.clear();
        out.push_back(std::move(n));
    }
    // Running out of items is right only at the top level and with no operator waiting. Inside a
    // group it means that the closing tag is missing.
    return close.empty() && op.empty();
}

// Plain comparison without tolerance. With a = 6 and b = 3, "&" holds because they share bit 2,
// while "&=" fails because not all bits of b are in a. An operator not listed here matches
// nothing.
bool compareNum(double a, const std::wstring& op, double b) {
    if (op == L"*") return true;
    if (op == L"=") return a == b;
    if (op == L"!=" || op == L"/=" || op == L"<>") return a != b;
    if (op == L"<") return a < b;
    if (op == L"<=") return a <= b;
    if (op == L">") return a > b;
    if (op == L">=") return a >= b;
    if (op == L"&") return ((int64_t)a & (int64_t)b) != 0;
    if (op == L"&=") return ((int64_t)a & (int64_t)b) == (int64_t)b;
    return false;
}

// An item holds if any group of the same code in the entity satisfies it. For a code that occurs
// many times, such as the vertices of a polyline, one fitting occurrence is enough.
bool matchItem(const Node& n, const RbItems& ent) {
    const RbItem& f = n.item;
    std::wstring op = n.op;
    while (!op.empty() && op[0] == L' ') op.erase(0, 1);
    for (const RbItem& e : ent) {
        if (e.type != f.type) continue;
        switch (acdbGroupKind(f.type)) {
        case kAcDbGroupString:
        case kAcDbGroupHandle: {
            bool m = wcMatch(e.s, f.s);
            if (op == L"!=" || op == L"/=" || op == L"<>") m = !m;
            else if (op == L"*") m = true;
            if (m) return true;
            break;
        }
        case kAcDbGroupPoint: {
            // "op" or "op,op,op"
            std::wstring ops[3];
            int k = 0;
            for (wchar_t c : op) {
                // A comma moves on to the next coordinate. A third comma ends the reading, since
                // ops has three places.
                if (c == L',') { if (++k > 2) break; continue; }
                if (c != L' ') ops[k] += c;
            }
            bool m = true;
            if (k == 0) {
                double d = std::sqrt((e.d[0] - f.d[0]) * (e.d[0] - f.d[0]) + (e.d[1] - f.d[1]) * (e.d[1] - f.d[1]) +
                                     (e.d[2] - f.d[2]) * (e.d[2] - f.d[2]));
                // Without commas the points are compared as a whole by their distance d. Equal
                // means closer than 1e-10, so rounding in the stored coordinates does not spoil a
                // match.
                m = ops[0] == L"=" ? d < 1e-10 : compareNum(d, ops[0], 0) || ops[0] == L"*";
                if (ops[0] == L"!=" || ops[0] == L"/=" || ops[0] == L"<>") m = d >= 1e-10;
            } else {
                // With commas each coordinate has its own operator and a blank one accepts
                // anything. The operator >,>,* against (5,5,0) takes (6,7,-2), since 6 > 5, 7 > 5
                // and z is not looked at.
                for (int j = 0; j < 3; ++j) m = m && compareNum(e.d[j], ops[j].empty() ? L"*" : ops[j], f.d[j]);
            }
            if (m) return true;
            break;
        }
        case kAcDbGroupReal:
            if (compareNum(e.d[0], op, f.d[0])) return true;
            break;
        case kAcDbGroupName:
            if (op == L"*" || e.id == f.id) return true;
            break;
        default:
            if (compareNum((double)e.i, op, (double)f.i)) return true;
            break;
        }
    }
    // Model space (67 = 0) is what an entity without the group is in.
    if (f.type == 67)
        for (const RbItem& e : ent)
            if (e.type == 67) return false;
    // Reached when the entity has no group 67 at all; it is then compared as 0. A filter of 67 = 0
    // accepts it and 67 = 1 refuses it. If the group was there, the loop above has already
    // answered.
    if (f.type == 67) return compareNum(0, op, (double)f.i);
    return false;
}

bool evalNodes(const std::vector<Node>& nodes, const RbItems& ent, const AcDbEntity* e);
bool evalNode(const Node& n, const RbItems& ent, const AcDbEntity* e) {
    switch (n.kind) {
    case Node::Item: return matchItem(n, ent);
    case Node::And: return evalNodes(n.kids, ent, e);
    case Node::Or:
        for (const auto& k : n.kids)
            if (evalNode(k, ent, e)) return true;
        return false;
    case Node::Xor: return evalNode(n.kids[0], ent, e) != evalNode(n.kids[1], ent, e);
    case Node::Not: return !evalNode(n.kids[0], ent, e);
    case Node::XData:
        for (const auto& k : n.kids) {
            // an application name may hold wild cards
            resbuf* x = e->xData(nullptr);
            bool hit = false;
            for (resbuf* r = x; r && !hit; r = r->rbnext)
                if (r->restype == 1001 && r->resval.rstring && wcMatch(r->resval.rstring, k.item.s)) hit = true;
            acutRelRb(x);
            if (hit) return true;
        }
        return false;
    }
    return false;
}
// True when all nodes hold, and so for an empty list as well. It stops at the first that fails.
bool evalNodes(const std::vector<Node>& nodes, const RbItems& ent, const AcDbEntity* e) {
    for (const auto& n : nodes)
        if (!evalNode(n, ent, e)) return false;
    return true;
}

// A parsed filter. Without nodes it accepts an entity without opening it, which keeps unfiltered
// selections cheap.
struct Filter {
    std::vector<Node> nodes;
    bool empty() const { return nodes.empty(); }
    bool accepts(AcDbObjectId id) const {
        if (nodes.empty()) return true;
        ads_name name;
        if (acdbGetAdsName(name, id) != Acad::eOk) return false;
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return false;
        resbuf* list = acdbEntGet(name);
        RbItems items;
        rbItemsFromChain(list, items);
        acutRelRb(list);
        // What the filter compares by name and index, whatever the definition list holds.
        auto setGroup = [&](short code, const std::wstring* s, int64_t v) {
            for (auto& it : items)
                if (it.type == code) {
                    if (s) it.s = *s; else it.i = v;
                    return;
                }
            RbItem it;
            it.type = code;
            if (s) it.s = *s; else it.i = v;
            items.push_back(it);
        };
        std::wstring layer = e->layer().str(), ltype = e->linetype().str();
        setGroup(8, &layer, 0);
        setGroup(6, &ltype, 0);
        setGroup(62, nullptr, e->color().isByColor() ? 256 : e->colorIndex());
        bool ok = evalNodes(nodes, items, e);
        e->close();
        return ok;
    }
};

// False on a malformed filter. The nodes parsed up to that point stay in f, so f is not to be used
// then.
bool makeFilter(const resbuf* rb, Filter& f) {
    RbItems items;
    rbItemsFromChain(rb, items);
    size_t i = 0;
    return parseFilter(items, i, L"", f.nodes);
}

// ---- candidates ---------------------------------------------------------------------------
bool layerShown(AcDbObjectId layer) {
    AcDbLayerTableRecord* l = nullptr;
    if (acdbOpenObject(l, layer, AcDb::kForRead) != Acad::eOk) return true;
    bool shown = !l->isOff() && !l->isFrozen();
    l->close();
    return shown;
}

// Entities of a block record in drawing order; shownOnly: those on screen.
void entitiesOf(AcDbObjectId block, bool shownOnly, std::vector<AcDbObjectId>& out) {
    AcDbBlockTableRecord* btr = nullptr;
    if (acdbOpenObject(btr, block, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (btr->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* e = nullptr;
            if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
            bool take = !shownOnly || (e->visibility() == AcDb::kVisible && layerShown(e->layerId()));
            AcDbObjectId id = e->objectId();
            e->close();
            if (take) out.push_back(id);
        }
        delete it;
    }
    btr->close();
}

std::vector<AcDbObjectId> currentSpace() {
    std::vector<AcDbObjectId> ids;
    AcDbDatabase* db = workDb();
    if (db) entitiesOf(db->currentSpaceId(), true, ids);
    return ids;
}

// Every entity of every layout.
std::vector<AcDbObjectId> allEntities() {
    std::vector<AcDbObjectId> ids;
    AcDbDatabase* db = workDb();
    if (!db) return ids;
    AcDbBlockTable* bt = nullptr;
    if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return ids;
    AcDbBlockTableIterator* it = nullptr;
    std::vector<AcDbObjectId> layouts;
    if (bt->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbBlockTableRecord* r = nullptr;
            if (it->getRecord(r, AcDb::kForRead) != Acad::eOk) continue;
            if (r->isLayout()) layouts.push_back(r->objectId());
            r->close();
        }
        delete it;
    }
    bt->close();
    // The layouts were collected first, so the block table is already closed while their entities
    // are read. Hidden entities are included, unlike in currentSpace.
    for (auto b : layouts) entitiesOf(b, false, ids);
    return ids;
}

// The paths of a top-level entity need no further transform, hence the identity. An entity that
// cannot be opened gives an empty result, which chosen refuses and distanceTo puts at 1e300.
Flat flatOf(AcDbObjectId id, const AcGeMatrix3d& toUcs) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return Flat();
    Paths paths;
    entityPaths(e, AcGeMatrix3d(), paths, 0);
    e->close();
    return flatten(paths, toUcs);
}

// ---- spatial index ----------------------------------------------------------------------
// The entities of one space with the plan boxes (WCS x and y) of the paths
// the shapes are tested against, on a uniform grid. Geometry can only meet a
// shape whose box its own box meets, so a shape looks at the entities in
// the cells under its box only. The index belongs to one database state: any
// add, write or restore in the database makes it be built again.
class SpaceIndex {
public:
    // The index is good for one database, one edit count and one block. Any of the three being
    // different calls for a new build or a plain scan.
    bool current(AcDbDatabase* db, AcDbObjectId block) const {
        return m_built && db->impl()->serial == m_serial && db->impl()->edits == m_edits && block == m_block;
    }
    // Whether the last selection found the drawing in this same state; notes this one.
    bool askedBefore(AcDbDatabase* db, AcDbObjectId block) {
        bool same = m_askedSerial == db->impl()->serial && m_askedEdits == db->impl()->edits && m_askedBlock == block;
        m_askedSerial = db->impl()->serial;
        m_askedEdits = db->impl()->edits;
        m_askedBlock = block;
        return same;
    }
    // Fills m_ids and m_boxes side by side, with the same index meaning the same entity. Entities
    // are added in drawing order, and query relies on this to restore that order.
    void build(AcDbDatabase* db, AcDbObjectId block) {
        m_serial = db->impl()->serial;
        m_block = block;
        m_ids.clear();
        m_boxes.clear();
        std::vector<AcDbObjectId> all;
        // Takes hidden entities too. What is shown is decided at each selection by shownEntity, so
        // the boxes do not depend on visibility or on the state of layers.
        entitiesOf(block, false, all);
        for (AcDbObjectId id : all) {
            AcDbEntity* e = nullptr;
            if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
            Paths paths;
            entityPaths(e, AcGeMatrix3d(), paths, 0);
            e->close();
            Box b;
            for (const auto& p : paths)
                for (const auto& q : p.pts) b.add(q.x, q.y);
            if (!b.valid()) continue;   // nothing a shape could meet
            m_ids.push_back(id);
            m_boxes.push_back(b);
        }
        grid();
        m_stamp.assign(m_ids.size(), 0);
        m_round = 0;
        // reading entities counts no edit, but be sure the state read is the one kept
        m_edits = db->impl()->edits;
        m_built = true;
    }
    // The entities whose boxes meet [x0, x1] x [y0, y1], in drawing order.
    std::vector<AcDbObjectId> query(double x0, double y0, double x1, double y1) {
        std::vector<AcDbObjectId> out;
        if (m_ids.empty()) return out;
        // Widens the box a little so that rounding cannot lose an entity that just touches it. The
        // allowance grows with the coordinates: at 1000 it is 0.000002. Extra candidates do no
        // harm, since the exact test follows in byShape.
        const double pad = 1e-6 + 1e-9 * std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
        Box q;
        q.x0 = x0 - pad;
        q.y0 = y0 - pad;
        q.x1 = x1 + pad;
        q.y1 = y1 + pad;
        // Each query has its own number, and a stamp equal to it means already looked at. This
        // spares clearing the stamps every time. When the number wraps round to 0, old stamps
        // could pass for new ones, so all are cleared and counting starts again at 1.
        if (++m_round == 0) {
            std::fill(m_stamp.begin(), m_stamp.end(), 0);
            m_round = 1;
        }
        std::vector<int> hits;
        auto look = [&](const std::vector<int>& list) {
            for (int i : list) {
                // An entity is listed in all the cells its box covers; without the stamp it would
                // come back once for each of them.
                if (m_stamp[i] == m_round) continue;
                m_stamp[i] = m_round;
                if (m_boxes[i].meets(q)) hits.push_back(i);
            }
        };
        look(m_big);
        // Clamping puts even a box far outside the drawing into border cells. That is no false
        // hit, because look compares the boxes themselves.
        int cx0 = cellX(q.x0), cx1 = cellX(q.x1), cy0 = cellY(q.y0), cy1 = cellY(q.y1);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) look(m_cells[(size_t)cy * m_nx + cx]);
        // The hits come cell by cell, the large entities first. Indices follow the drawing order,
        // so sorting them restores it.
        std::sort(hits.begin(), hits.end());
        out.reserve(hits.size());
        for (int i : hits) out.push_back(m_ids[i]);
        return out;
    }

private:
    struct Box {
        // Starts inside out, so the first point sets all four sides and a box that never got a
        // point is not valid. Coordinates that are not finite are passed over, as one of them
        // would spoil the box or the size of the grid.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        void add(double x, double y) {
            if (!std::isfinite(x) || !std::isfinite(y)) return;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        bool valid() const { return x0 <= x1 && y0 <= y1; }
        bool meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    };
    // Clamped before the conversion: far or not-a-number coordinates stay in the grid.
    static int cell(double c, int n) { return !(c >= 0) ? 0 : c >= n - 1 ? n - 1 : (int)c; }
    int cellX(double x) const { return cell(std::floor((x - m_gx) / m_cw), m_nx); }
    int cellY(double y) const { return cell(std::floor((y - m_gy) / m_ch), m_ny); }
    void grid() {
        m_cells.clear();
        m_big.clear();
        Box all;
        for (const Box& b : m_boxes) {
            all.add(b.x0, b.y0);
            all.add(b.x1, b.y1);
        }
        // about one cell per entity, on a grid of the drawing's proportions
        const double w = std::max(all.x1 - all.x0, 1e-9), h = std::max(all.y1 - all.y0, 1e-9);
        const double n = std::max<double>(1, (double)m_boxes.size());
        // The side of a square cell when the area is shared out evenly. A drawing of 100 by 25
        // with 100 entities gives 5, hence 20 by 5 cells. The lower bound of 1e-9 above keeps a
        // drawing without width or height from causing a division by zero.
        double side = std::sqrt(w * h / n);
        m_nx = (int)std::max(1.0, std::min(4096.0, std::ceil(w / side)));
        m_ny = (int)std::max(1.0, std::min(4096.0, std::ceil(h / side)));
        m_gx = all.x0;
        m_gy = all.y0;
        m_cw = w / m_nx;
        m_ch = h / m_ny;
        m_cells.assign((size_t)m_nx * m_ny, {});
        for (size_t i = 0; i < m_boxes.size(); ++i) {
            const Box& b = m_boxes[i];
            int cx0 = cellX(b.x0), cx1 = cellX(b.x1), cy0 = cellY(b.y0), cy1 = cellY(b.y1);
            // an entity across much of the drawing is looked at by every shape
            if ((double)(cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 64) {
                m_big.push_back((int)i);
                continue;
            }
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx) m_cells[(size_t)cy * m_nx + cx].push_back((int)i);
        }
    }
    bool m_built = false;
    uint64_t m_askedSerial = 0, m_askedEdits = 0;
    AcDbObjectId m_askedBlock;
    uint64_t m_serial = 0, m_edits = 0;
    AcDbObjectId m_block;
    std::vector<AcDbObjectId> m_ids;
    std::vector<Box> m_boxes;
    std::vector<std::vector<int>> m_cells;
    std::vector<int> m_big;
    std::vector<uint32_t> m_stamp;
    uint32_t m_round = 0;
    double m_gx = 0, m_gy = 0, m_cw = 1, m_ch = 1;
    int m_nx = 1, m_ny = 1;
};

SpaceIndex& spaceIndex() {
    // Allocated and not deleted, so no destructor runs at the end of the process, when the objects
    // its ids refer to may be gone already.
    static SpaceIndex* index = new SpaceIndex;
    return *index;
}

bool shownEntity(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return false;
    bool shown = e->visibility() == AcDb::kVisible && layerShown(e->layerId());
    e->close();
    return shown;
}

// The shown entities of the current space that a shape with this UCS box
// may choose, in drawing order. The UCS's axes must be the world's, so that
// UCS points are world points less the origin.
std::vector<AcDbObjectId> candidatesIn(const std::vector<P2>& poly, const AcGePoint3d& origin) {
    std::vector<AcDbObjectId> out;
    AcDbDatabase* db = workDb();
    if (!db) return out;
    AcDbObjectId block = db->currentSpaceId();
    SpaceIndex& index = spaceIndex();
    if (!index.current(db, block)) {
        // Building costs about two plain scans: build once the drawing has
        // stayed as it is from one selection to the next; a drawing that
        // changes between selections is scanned.
        if (!index.askedBefore(db, block)) return currentSpace();
        index.build(db, block);
    }
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const P2& p : poly) {
        // The shape's points are in the UCS and the index is in the world. With parallel axes
        // adding the origin is the whole conversion; a turned UCS must not come this way.
        x0 = std::min(x0, p.x + origin.x);
        y0 = std::min(y0, p.y + origin.y);
        x1 = std::max(x1, p.x + origin.x);
        y1 = std::max(y1, p.y + origin.y);
    }
    for (AcDbObjectId id : index.query(x0, y0, x1, y1))
        if (shownEntity(id)) out.push_back(id);
    return out;
}

// Candidates come from the index or a scan, chosen decides by geometry, and the filter is asked
// last. A fence needs two points and a closed shape three. Fewer give an empty result, which also
// keeps chosen from getting an empty polygon.
std::vector<AcDbObjectId> byShape(Shape shape, const std::vector<P2>& poly, const Filter& f) {
    std::vector<AcDbObjectId> out;
    if (poly.size() < 2 || (shape != Shape::Fence && poly.size() < 3)) return out;
    AcGeMatrix3d toUcs = worldToUcs();
    // With the UCS's axes the world's, a window also holds the entity's exact extents
    // (arcs between the points looked at included).
    AcGePoint3d o;
    AcGeVector3d x, y, z;
    toUcs.inverse().getCoordSystem(o, x, y, z);
    // Comparing x and y is enough, as z follows from them. With a turned UCS, or a point that is
    // not finite, the box the index needs cannot be formed, and the whole current space is looked
    // at instead.
    bool worldAxes = x.isEqualTo(AcGeVector3d::kXAxis) && y.isEqualTo(AcGeVector3d::kYAxis);
    bool finite = true;
    for (const P2& p : poly) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    const std::vector<AcDbObjectId> candidates = worldAxes && finite ? candidatesIn(poly, o) : currentSpace();
    for (AcDbObjectId id : candidates) {
        if (!chosen(flatOf(id, toUcs), shape, poly) || !f.accepts(id)) continue;
        if (shape == Shape::Window && worldAxes) {
            AcDbEntity* e = nullptr;
            AcDbExtents ext;
            bool inside = true;
            if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) == Acad::eOk) {
                if (e->getGeomExtents(ext) == Acad::eOk && ext.isValid()) {
                    AcGePoint3d a = toUcs * ext.minPoint(), b = toUcs * ext.maxPoint();
                    // Relies on rectangle's order, where corner 0 holds both minima and corner 2
                    // both maxima. An arc may bulge out between two sampled points that are
                    // inside; its extents show this. The 1e-9 lets geometry lying on the edge
                    // pass.
                    inside = a.x >= poly[0].x - 1e-9 && a.y >= poly[0].y - 1e-9 && b.x <= poly[2].x + 1e-9 && b.y <= poly[2].y + 1e-9;
                }
                e->close();
            }
            if (!inside) continue;
        }
        out.push_back(id);
    }
    return out;
}
// Accepts the two corners in any order. (5,1) and (2,4) give (2,1), (5,1), (5,4), (2,4), starting
// at the lower left. byShape reads corners 0 and 2 as minimum and maximum, so this order must
// stay.
std::vector<P2> rectangle(const double* a, const double* b) {
    double x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]), y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The previous set is the one the window between two UCS corners made: kept
// as the box of the window's corners in the WCS.
void rememberWindow(const double* a, const double* b) {
    AcGeMatrix3d toWorld;
    if (!acdbUcsMatrix(toWorld, nullptr)) toWorld = AcGeMatrix3d();
    SelSets& s = sel();
    bool first = true;
    // All four corners are transformed, because in a turned UCS the two given ones do not span the
    // box in the world. The first point sets both ends, so no box of an earlier window gets mixed
    // in.
    for (double x : {a[0], b[0]})
        for (double y : {a[1], b[1]}) {
            const AcGePoint3d p = toWorld * AcGePoint3d(x, y, 0);
            if (first) s.windowLo = s.windowHi = p;
            s.windowLo.set(std::min(s.windowLo.x, p.x), std::min(s.windowLo.y, p.y), std::min(s.windowLo.z, p.z));
            s.windowHi.set(std::max(s.windowHi.x, p.x), std::max(s.windowHi.y, p.y), std::max(s.windowHi.z, p.z));
            first = false;
        }
    s.previousByWindow = true;
}

// The entity nearest to a point within the aperture (the last drawn on a tie).
AcDbObjectId pickAt(const double* pt, const Filter& f) {
    AcGeMatrix3d toUcs = worldToUcs();
    double ap = aperture(), best = 1e300;
    AcDbObjectId hit;
    for (AcDbObjectId id : currentSpace()) {
        double d = distanceTo(flatOf(id, toUcs), P2{pt[0], pt[1]});
        // The <= against best lets a later entity win a tie, and later means drawn on top. best
        // changes only for an accepted entity, so one the filter refuses does not hide an
        // acceptable one a little farther off.
        if (d <= ap && d <= best && f.accepts(id)) best = d, hit = id;
    }
    return hit;
}

AcDbObjectId lastEntity(const Filter& f) {
    std::vector<AcDbObjectId> ids = currentSpace();
    // Counts down with the decrement inside the condition, so the unsigned index ends properly at
    // 0 and an empty list is not entered.
    for (size_t i = ids.size(); i-- > 0;)
        if (f.accepts(ids[i])) return ids[i];
    return AcDbObjectId();
}

// The previous selection, less what has been erased since or the filter refuses.
void addPrevious(std::vector<AcDbObjectId>& ids, const Filter& f) {
    for (AcDbObjectId id : sel().previous)
        if (!id.isErased() && f.accepts(id)) ids.push_back(id);
}

// PICKSTYLE 1 or 3: a member of a selectable group brings the whole group.
void addGroups(std::vector<AcDbObjectId>& ids, const Filter& f) {
    resbuf rb;
    // Bit 1 of PICKSTYLE turns group selection on, so 1 and 3 pass while 0 and 2 leave the
    // selection as it is.
    if (acedGetVar(L"PICKSTYLE", &rb) != RTNORM || rb.restype != RTSHORT || !(rb.resval.rint & 1)) return;
    AcDbDatabase* db = workDb();
    AcDbDictionary* d = nullptr;
    if (!db || ids.empty() || db->getGroupDictionary(d, AcDb::kForRead) != Acad::eOk) return;
    std::vector<std::vector<AcDbObjectId>> groups;
    AcDbDictionaryIterator* it = d->newIterator();
    for (; it && !it->done(); it->next()) {
        AcDbGroup* g = nullptr;
        if (acdbOpenObject(g, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        if (g->isSelectable()) {
            AcDbObjectIdArray m;
            g->allEntityIds(m);
            groups.emplace_back(m.begin(), m.end());
        }
        g->close();
    }
    delete it;
    d->close();
    // ids.size() is read anew each time, so added members bring their own groups. With groups
    // {A,B} and {B,C}, picking A adds B, and B then adds C. It ends because an entity already
    // listed is not added again. ids is read by index because push_back may move its storage.
    for (size_t i = 0; i < ids.size(); ++i)
        for (const auto& g : groups)
            if (std::find(g.begin(), g.end(), ids[i]) != g.end())
                for (AcDbObjectId m : g)
                    if (std::find(ids.begin(), ids.end(), m) == ids.end() && f.accepts(m)) ids.push_back(m);
}

// Keeps the order of arrival. added and dup are counted up from what they hold, so the caller sets
// them to 0 first.
void addUnique(std::vector<AcDbObjectId>& to, const std::vector<AcDbObjectId>& from, int& added, int& dup) {
    for (AcDbObjectId id : from) {
        if (std::find(to.begin(), to.end(), id) != to.end()) ++dup;
        else to.push_back(id), ++added;
    }
}

// Reads a chain of points and drops z, as the shapes live in the UCS plane. Anything but a point
// fails the whole chain; pts may then hold the points read before it.
bool readPoints(std::vector<P2>& pts, const resbuf* rb) {
    for (; rb; rb = rb->rbnext) {
        if (rb->restype != RTPOINT && rb->restype != RT3DPOINT) return false;
        pts.push_back(P2{rb->resval.rpoint[0], rb->resval.rpoint[1]});
    }
    return true;
}

// A top-level entity of the working database named by a handle text.
AcDbObjectId entityByHandle(const std::wstring& text, bool topLevelOnly) {
    ads_name n;
    AcDbObjectId id;
    if (acdbHandEnt(text.c_str(), n) != RTNORM || acdbGetObjectId(id, n) != Acad::eOk) return AcDbObjectId();
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    AcDbObjectId owner = e->ownerId();
    e->close();
    // Top level means owned by a layout, not necessarily the current one. The nested picks pass
    // false, since they look for entities inside blocks and check the place themselves.
    if (topLevelOnly) {
        AcDbBlockTableRecord* b = nullptr;
        if (acdbOpenObject(b, owner, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
        bool layout = b->isLayout();
        b->close();
        if (!layout) return AcDbObjectId();
    }
    return id;
}

// Up to 16 hexadecimal digits, the length of a 64-bit handle. A, C and F are such digits too, so
// interactive asks for its option letters first and these three count as options.
bool isHandleText(const std::wstring& s) {
    if (s.empty() || s.size() > 16) return false;
    for (wchar_t c : s)
        if (!iswxdigit(c)) return false;
    return true;
}

int askPoint(const wchar_t* prompt, const double* base, ads_point out) {
    int rc = acedGetPoint(base, prompt, out);
    return rc;
}

// One answer of a selection prompt, echoed. False (cancelled, "*Cancel*" shown) when the
// input has ended or the answer is ESC.
bool readSelectAnswer(ZkEdInput& answer) {
    // A reference, not a copy: the text is filled in by the call below, and the tests after it see
    // the new answer.
    const std::wstring& a = answer.text;
    if (!zkEdNextAnswer(answer, false)) {
        zkEdInputEnded() = true;
        acutPrintf(L"\n*Cancel*");
        return false;
    }
    if (upper(a) != L"ESC") acedHostEcho(a.c_str());
    if (upper(a) == L"ESC") {
        acutPrintf(L"\n*Cancel*");
        return false;
    }
    return true;
}

// The interactive selection: answers until an empty one.
int interactive(const wchar_t* prompt, bool single, const Filter& f, std::vector<AcDbObjectId>& out) {
    const wchar_t* ask = prompt && *prompt ? prompt : L"\nSelect objects: ";
    ZkEdPromptScope scope(ZkEdPromptState::Select);
    zkEdPromptState().picked = &out;
    bool removing = false;
    acedInitGet(0, nullptr);   // keywords given before do not reach the corner prompts
    for (;;) {
        acutPrintf(L"%ls", removing ? L"\nRemove objects: " : ask);
        ZkEdInput answer;
        if (!readSelectAnswer(answer)) return RTCAN;
        const std::wstring& a = answer.text;
        std::wstring u = upper(a);
        if (a.empty()) return RTNORM;
        std::vector<AcDbObjectId> got;
        bool valid = true;
        ads_point p1, p2, pt;
        if (u == L"W" || u == L"C" || u == L"BOX") {
            int rc = askPoint(L"\nSpecify first corner: ", nullptr, p1);
            if (rc == RTNORM) rc = askPoint(L"\nSpecify opposite corner: ", p1, p2);
            if (rc == RTCAN) return RTCAN;
            // Anything but a point or a cancel gives up this option only, and the selection prompt
            // comes again with what was already found.
            if (rc != RTNORM) continue;
            got = byShape(u == L"W" ? Shape::Window : Shape::Crossing, rectangle(p1, p2), f);
        } else if (u == L"WP" || u == L"CP" || u == L"F") {
            std::vector<P2> poly;
            // Gathers points until an answer that is no point ends the list. Too few points are
            // not reported here; byShape returns nothing and the prompt shows 0 found.
            for (;;) {
                int rc = askPoint(poly.empty() ? (u == L"F" ? L"\nFirst fence point: " : L"\nFirst polygon point: ")
                                               : L"\nSpecify endpoint of line: ",
                                  nullptr, pt);
                if (rc == RTCAN) return RTCAN;
                if (rc != RTNORM) break;
                poly.push_back(P2{pt[0], pt[1]});
            }
            got = byShape(u == L"WP" ? Shape::WPolygon : u == L"CP" ? Shape::CPolygon : Shape::Fence, poly, f);
        } else if (u == L"ALL") {
            for (AcDbObjectId id : currentSpace())
                if (f.accepts(id)) got.push_back(id);
        } else if (u == L"L") {
            AcDbObjectId id = lastEntity(f);
            if (!id.isNull()) got.push_back(id);
        } else if (u == L"P") {
            addPrevious(got, f);
        } else if (u == L"R") {
            removing = true;
            continue;
        } else if (u == L"A") {
            removing = false;
            continue;
        } else if (answer.isPoint || a.find(L',') != std::wstring::npos || a.find(L'<') != std::wstring::npos) {
            // a point: what lies there
            AcDbObjectId id = zkEdPointOf(answer, pt) ? pickAt(pt, Filter()) : AcDbObjectId();
            if (!id.isNull() && f.accepts(id)) got.push_back(id);
        } else if (isHandleText(a)) {
            AcDbObjectId id = entityByHandle(a, true);
            if (id.isNull()) valid = false;
            else if (f.accepts(id)) got.push_back(id);
        } else {
            valid = false;
        }
        if (!valid) {
            acutPrintf(L"\n*Invalid selection*");
            continue;
        }
        // Applies to removing as well, so picking one member in that mode takes its whole group
        // out of the set.
        addGroups(got, f);
        int added = 0, dup = 0;
        if (removing) {
            for (AcDbObjectId id : got) {
                auto it = std::find(out.begin(), out.end(), id);
                if (it != out.end()) out.erase(it), ++added;
            }
            acutPrintf(L"\n%d found, %d removed, %d total", (int)got.size(), added, (int)out.size());
        } else {
            addUnique(out, got, added, dup);
            if (dup) acutPrintf(L"\n%d found (%d duplicate), %d total", (int)got.size(), dup, (int)out.size());
            else acutPrintf(L"\n%d found", (int)got.size());
        }
        // Looks at got, not at added, so a single pick of an entity already in the set also ends
        // the prompt. An answer that found nothing asks again.
        if (single && !got.empty()) return RTNORM;
    }
}
}  // namespace

AcDbObjectId zkEdPickAt(const double* ucsPt) { return pickAt(ucsPt, Filter()); }
// Gives the first point of the entity's geometry in UCS coordinates, so it really lies on what was
// sampled. False when the entity cannot be opened or has no geometry; ucsPt is then left alone.
bool zkEdPointOnEntity(AcDbObjectId id, double* ucsPt) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return false;
    Paths paths;
    entityPaths(e, AcGeMatrix3d(), paths, 0);
    e->close();
    for (const auto& p : paths)
        if (!p.pts.empty()) {
            AcGePoint3d u = worldToUcs() * p.pts.front();
            ucsPt[0] = u.x, ucsPt[1] = u.y, ucsPt[2] = u.z;
            return true;
        }
    return false;
}

int acutWcMatch(const ACHAR* string, const ACHAR* pattern) { return acutWcMatchEx(string, pattern, false); }
// Null arguments and a mismatch both give RTERROR, so the two cannot be told apart by the result.
int acutWcMatchEx(const ACHAR* string, const ACHAR* pattern, bool ignoreCase) {
    if (!string || !pattern) return RTERROR;
    return wcMatch(string, pattern, ignoreCase) ? RTNORM : RTERROR;
}

// Replaces the contents of ids. With an invalid set name ids is left as it was.
bool zkEdSetMembers(const ads_name ss, AcDbObjectIdArray& ids) {
    auto* s = setOf(ss);
    if (!s) return false;
    ids.setLogicalLength(0);
    for (auto id : s->ids()) ids.append(id);
    return true;
}

// Collects ids by the given mode, widens them by groups, and stores them as a new set. What pt1
// points to depends on the mode: coordinates for a pick, W and C, a chain of point buffers for F,
// CP and WP. The casts below rely on the caller matching the two.
int acedSSGet(const ACHAR* str, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss) {
    if (!ss) return RTERROR;
    // Cleared before anything can fail, so on an error the caller holds a name without the tag,
    // which the other set functions refuse.
    ss[0] = ss[1] = 0;
    Filter f;
    if (!makeFilter(filter, f)) return RTERROR;
    std::wstring mode = str ? upper(str) : L"";
    if (!mode.empty() && mode[0] == L'_') mode.erase(0, 1);
    bool single = false;
    // Modifiers are cut out wherever they stand, and of these only :S changes anything here. "_:S"
    // loses its underscore, then the modifier, and the empty mode that remains starts the
    // interactive selection for a single answer.
    for (const wchar_t* m : {L":S", L":E", L":N", L":U", L":V"}) {
        size_t p = mode.find(m);
        if (p != std::wstring::npos) {
            if (m[1] == L'S') single = true;
            mode.erase(p, 2);
        }
    }
    while (!mode.empty() && mode.back() == L' ') mode.pop_back();
    std::vector<AcDbObjectId> ids;
    const double* a = static_cast<const double*>(pt1);
    const double* b = static_cast<const double*>(pt2);
    if (mode.empty()) {
        if (a) {
            // a point given: what lies there
            AcDbObjectId id = pickAt(a, f);
            if (!id.isNull()) ids.push_back(id);
        } else {
            int rc = interactive(nullptr, single, f, ids);
            if (rc != RTNORM) return rc;
        }
    } else if (mode == L"W" || mode == L"C") {
        if (!a || !b) return RTERROR;
        ids = byShape(mode == L"W" ? Shape::Window : Shape::Crossing, rectangle(a, b), f);
    } else if (mode == L"F" || mode == L"CP" || mode == L"WP") {
        std::vector<P2> poly;
        if (!readPoints(poly, static_cast<const resbuf*>(pt1))) return RTERROR;
        if (poly.size() < (mode == L"F" ? 2u : 3u)) return RTERROR;
        ids = byShape(mode == L"F" ? Shape::Fence : mode == L"CP" ? Shape::CPolygon : Shape::WPolygon, poly, f);
    } else if (mode == L"X" || mode == L"A") {
        // X takes the entities of all layouts, hidden ones too, while A takes those shown in the
        // current space.
        for (AcDbObjectId id : mode == L"X" ? allEntities() : currentSpace())
            if (f.accepts(id)) ids.push_back(id);
    } else if (mode == L"L") {
        AcDbObjectId id = lastEntity(f);
        if (!id.isNull()) ids.push_back(id);
    } else if (mode == L"P") {
        addPrevious(ids, f);
    } else if (mode == L"I") {
        return RTERROR;   // no pick-first set in the host
    } else {
        return RTERROR;
    }
    // X has already looked at all layouts, and P repeats an earlier set as it is, so neither is
    // widened by groups.
    if (mode != L"X" && mode != L"P") addGroups(ids, f);
    // An empty result is an error and returns before the previous set is replaced, so P still
    // finds the last selection that had members.
    if (ids.empty()) return RTERROR;
    if (mode == L"W" || mode == L"C") rememberWindow(a, b);
    else if (mode != L"P") sel().previousByWindow = false;
    sel().previous = ids;
    newSet(ids, ss);
    return RTNORM;
}

// lo and hi are written only when the last set came from one window; otherwise they keep what the
// caller had in them.
bool zkEdPreviousSelectionWindow(AcGePoint3d& lo, AcGePoint3d& hi) {
    if (!sel().previousByWindow) return false;
    lo = sel().windowLo;
    hi = sel().windowHi;
    return true;
}

int acedSSFree(const ads_name sname) {
    if (!setOf(sname)) return RTERROR;
    sel().sets.erase(sname[0]);
    return RTNORM;
}
int acedSSLength(const ads_name sname, Adesk::Int32* len) {
    auto* s = setOf(sname);
    if (!s || !len) return RTERROR;
    *len = (Adesk::Int32)s->ids().size();
    return RTNORM;
}
// The same count for callers that hold a long. A null len is allowed here and the result then just
// tells whether the set exists.
int acedSSLength(const ads_name sname, long* len) {
    Adesk::Int32 n = 0;
    int rc = acedSSLength(sname, &n);
    if (rc == RTNORM && len) *len = n;
    return rc;
}
// i counts from 0 in the order of the set. Deleting a member moves the later ones down by one, so
// a loop that deletes while it counts up would skip entities.
int acedSSName(const ads_name ss, Adesk::Int32 i, ads_name entres) {
    auto* s = setOf(ss);
    if (!s || !entres || i < 0 || (size_t)i >= s->ids().size()) return RTERROR;
    return acdbGetAdsName(entres, s->ids()[i]) == Acad::eOk ? RTNORM : RTERROR;
}
// Has three uses: no entity makes an empty set, an entity without a set makes a set of one, and
// both together add to the existing set in place. The last one returns the same name and no copy.
int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result) {
    if (!result) return RTERROR;
    AcDbObjectId id;
    if (ename) {
        AcDbEntity* e = nullptr;
        // The last argument lets erased entities be opened as well. The opening serves as a check
        // that the name belongs to an entity and not to some other object.
        if (acdbGetObjectId(id, ename) != Acad::eOk || acdbOpenAcDbEntity(e, id, AcDb::kForRead, true) != Acad::eOk) return RTERROR;
        e->close();
    }
    if (!ename || !sname) {
        std::vector<AcDbObjectId> ids;
        if (ename) ids.push_back(id);
        newSet(ids, result);
        return RTNORM;
    }
    auto* s = setOf(sname);
    if (!s) return RTERROR;
    // The result is not looked at on purpose of the call: adding a member that is already there
    // changes nothing and still counts as success.
    s->add(id);
    if (result != sname) result[0] = sname[0], result[1] = sname[1];
    return RTNORM;
}
int acedSSDel(const ads_name ename, const ads_name ss) {
    auto* s = setOf(ss);
    AcDbObjectId id;
    if (!s || !ename || acdbGetObjectId(id, ename) != Acad::eOk) return RTERROR;
    return s->remove(id) ? RTNORM : RTERROR;
}
int acedSSMemb(const ads_name ename, const ads_name ss) {
    auto* s = setOf(ss);
    AcDbObjectId id;
    if (!s || !ename || acdbGetObjectId(id, ename) != Acad::eOk) return RTERROR;
    return s->contains(id) ? RTNORM : RTERROR;
}

int acedXformSS(const ads_name ssname, ads_matrix genmat) {
    auto* s = setOf(ssname);
    if (!s || !genmat) return RTERROR;
    AcGeMatrix3d m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            if (!std::isfinite(genmat[r][c])) return RTERROR;
            m.entry[r][c] = genmat[r][c];
        }
    // The matrix is copied and checked in full before the first entity is opened, so a bad matrix
    // changes nothing. A singular one would flatten the entities beyond recovery.
    if (m.isSingular()) return RTERROR;
    int rc = RTNORM;
    for (AcDbObjectId id : s->ids()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForWrite) != Acad::eOk) {
            // One failure does not stop the loop. RTERROR can therefore mean that some entities
            // were moved and others were not, and nothing is moved back.
            rc = RTERROR;
            continue;
        }
        if (e->transformBy(m) != Acad::eOk) rc = RTERROR;
        e->close();
    }
    return rc;
}

// ---- nested picks ---------------------------------------------------------------------------
namespace {
struct NestedHit {
    AcDbObjectId ent;
    std::vector<AcDbObjectId> refs;   // outermost first
    AcGeMatrix3d xf;                   // model (block) to world
    // For a handle or a path this is a point of the entity's geometry. For a pick by point,
    // pickNestedAt stores the picked point itself, which may lie up to the aperture away.
    AcGePoint3d point;                 // a point on the entity (WCS)
};

// Looks into a block for an entity; refs and xf describe the way in.
bool findInBlock(AcDbObjectId block, AcDbObjectId target, int depth, NestedHit& hit, std::set<AcDbObjectId>& without) {
    if (depth >= kMaxDepth || without.count(block)) return false;
    std::vector<AcDbObjectId> ids;
    entitiesOf(block, false, ids);
    for (AcDbObjectId id : ids)
        if (id == target) {
            hit.ent = id;
            return true;
        }
    for (AcDbObjectId id : ids) {
        AcDbBlockReference* br = nullptr;
        if (acdbOpenObject(br, id, AcDb::kForRead) != Acad::eOk) continue;
        AcDbObjectId b = br->blockTableRecord();
        AcGeMatrix3d t = br->blockTransform();
        br->close();
        // Works on a copy, so a branch that leads nowhere leaves no references or transforms
        // behind in hit.
        NestedHit sub = hit;
        sub.refs.push_back(id);
        sub.xf = hit.xf * t;
        if (findInBlock(b, target, depth + 1, sub, without)) {
            hit = sub;
            return true;
        }
    }
    // Remembered only after a vain search. A block inserted a hundred times is then read once, and
    // the other references to it return at the top.
    without.insert(block);   // each block is looked through once
    return false;
}

// The nearest entity at a point, looking into block references.
void pickNested(AcDbObjectId block, const AcGeMatrix3d& xf, const std::vector<AcDbObjectId>& refs, P2 p, const AcGeMatrix3d& toUcs,
                double ap, double& best, NestedHit& hit, int depth, bool shownOnly) {
    if (depth >= kMaxDepth) return;
    ZkNestedWork work;
    std::vector<AcDbObjectId> ids;
    entitiesOf(block, shownOnly, ids);
    for (AcDbObjectId id : ids) {
        if (!work.take(1)) return;
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (AcDbBlockReference* br = AcDbBlockReference::cast(e)) {
            AcDbObjectId b = br->blockTableRecord();
            AcGeMatrix3d t = xf * br->blockTransform();
            // The block and the transform have been read, so the reference is closed before the
            // descent and is not held open through the nested levels.
            e->close();
            std::vector<AcDbObjectId> r = refs;
            r.push_back(id);
            // best and hit are passed on by reference, so all levels compete for one nearest
            // entity. shownOnly is false from here on: the test for what is shown applies to the
            // entities of the starting space.
            pickNested(b, t, r, p, toUcs, ap, best, hit, depth + 1, false);
            continue;
        }
        Paths paths;
        entityPaths(e, xf, paths, depth);
        e->close();
        double d = distanceTo(flatten(paths, toUcs), p);
        // As in pickAt, a tie goes to the entity looked at later. The refs and the transform are
        // stored with it, since they describe the way to just this entity.
        if (d <= ap && d <= best) {
            best = d;
            hit.ent = id;
            hit.refs = refs;
            hit.xf = xf;
        }
    }
}

// A point on an entity's geometry (WCS), for answers that name it.
AcGePoint3d pointOn(AcDbObjectId id, const AcGeMatrix3d& xf) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return xf * AcGePoint3d::kOrigin;
    Paths paths;
    entityPaths(e, xf, paths, 0);
    e->close();
    for (const auto& p : paths)
        if (!p.pts.empty()) return p.pts.front();
    return xf * AcGePoint3d::kOrigin;
}

// A typed answer of a nested pick: a handle (top-level or nested), "a>b>c" or a point.
bool resolveNested(const std::wstring& a, NestedHit& hit, std::wstring& msg) {
    AcDbDatabase* db = workDb();
    if (!db) return false;
    hit = NestedHit();
    if (a.find(L'>') != std::wstring::npos) {
        std::vector<std::wstring> parts = zkEdSplit(a, L'>');
        AcDbObjectId block = db->currentSpaceId();
        // Each part must lie in the block the part before it leads to. For 1A>2B, 1A has to be a
        // block reference in the current space and 2B an entity of its block; refs then holds 1A
        // and ent is 2B. The last part need not be a reference.
        for (size_t i = 0; i < parts.size(); ++i) {
            AcDbObjectId id = isHandleText(parts[i]) ? entityByHandle(parts[i], false) : AcDbObjectId();
            std::vector<AcDbObjectId> in;
            entitiesOf(block, false, in);
            if (id.isNull() || std::find(in.begin(), in.end(), id) == in.end()) {
                msg = L"No object " + parts[i] + L" there.";
                return false;
            }
            if (i + 1 == parts.size()) {
                hit.ent = id;
                break;
            }
            AcDbBlockReference* br = nullptr;
            if (acdbOpenObject(br, id, AcDb::kForRead) != Acad::eOk) {
                msg = L"Object " + parts[i] + L" is no block reference.";
                return false;
            }
            hit.refs.push_back(id);
            // Multiplied on the right, so that the innermost transform acts first on a point of
            // the entity, as in findInBlock and pickNested.
            hit.xf = hit.xf * br->blockTransform();
            block = br->blockTableRecord();
            br->close();
        }
        hit.point = pointOn(hit.ent, hit.xf);
        return true;
    }
    if (isHandleText(a)) {
        AcDbObjectId id = entityByHandle(a, false);
        if (id.isNull()) {
            msg = L"No object with handle " + a + L".";
            return false;
        }
        std::set<AcDbObjectId> without;
        // The way found is the first one the search meets. A block inserted several times gives
        // the transform of that one insertion; the form with > lets the user name another.
        if (!findInBlock(db->currentSpaceId(), id, 0, hit, without)) {
            msg = L"Object " + a + L" is not in the current space.";
            return false;
        }
        hit.point = pointOn(hit.ent, hit.xf);
        return true;
    }
    msg = L"Invalid selection.";
    return false;
}

bool pickNestedAt(const double* ucsPt, NestedHit& hit) {
    AcDbDatabase* db = workDb();
    if (!db) return false;
    hit = NestedHit();
    double best = 1e300;
    AcGeMatrix3d toUcs = worldToUcs();
    pickNested(db->currentSpaceId(), AcGeMatrix3d(), {}, P2{ucsPt[0], ucsPt[1]}, toUcs, aperture(), best, hit, 0, true);
    if (hit.ent.isNull()) return false;
    // The inverse takes the picked point back from the UCS to the world, its z included.
    hit.point = toUcs.inverse() * AcGePoint3d(ucsPt[0], ucsPt[1], ucsPt[2]);
    return true;
}

int nestedSelect(const ACHAR* str, ads_name entres, ads_point ptres, int pickflag, NestedHit& hit) {
    if (!entres || !ptres) return RTERROR;
    // With pickflag set, ptres is input: the point is already there and nobody is asked. Otherwise
    // it is output and is written once an answer has found something.
    if (pickflag) {
        if (!pickNestedAt(ptres, hit)) return RTERROR;
    } else {
        const wchar_t* ask = str && *str ? str : L"\nSelect object: ";
        for (;;) {
            acutPrintf(L"%ls", ask);
            ZkEdInput answer;
            if (!readSelectAnswer(answer)) return RTCAN;
            const std::wstring& a = answer.text;
            // An empty answer ends the prompt without a pick and is told apart from a cancel,
            // which returns RTCAN.
            if (a.empty()) return RTNONE;
            std::wstring msg;
            if (answer.isPoint || a.find(L',') != std::wstring::npos || a.find(L'<') != std::wstring::npos) {
                ads_point p;
                if (zkEdPointOf(answer, p) && pickNestedAt(p, hit)) {
                    ads_point_set(p, ptres);
                    break;
                }
                msg = L"Nothing found there.";
            } else if (resolveNested(a, hit, msg)) {
                // hit.point is in the world, while the caller expects ptres in the UCS, as for a
                // point the user picks.
                AcGePoint3d u = worldToUcs() * hit.point;
                ptres[0] = u.x, ptres[1] = u.y, ptres[2] = u.z;
                break;
            }
            acutPrintf(L"\n%ls", msg.c_str());
        }
    }
    return acdbGetAdsName(entres, hit.ent) == Acad::eOk ? RTNORM : RTERROR;
}

resbuf* refChain(const NestedHit& hit) {
    resbuf* head = nullptr;
    for (AcDbObjectId id : hit.refs) {   // innermost ends up first
        // Each new buffer goes in front, which reverses refs. With refs outer, inner the chain
        // reads inner, outer. The chain passes to the caller, who has to release it.
        resbuf* r = acutNewRb(RTENAME);
        acdbGetAdsName(r->resval.rlname, id);
        r->rbnext = head;
        head = r;
    }
    return head;
}
}  // namespace

// Gives the transform as a full 4 by 4 matrix with the translation in the last column. The chain
// pointer is cleared first, so it is null after a failure and also for an entity that lies in no
// block.
int acedNEntSelP(const ACHAR* str, ads_name entres, ads_point ptres, int pickflag, ads_matrix xformres, resbuf** refstkres) {
    if (refstkres) *refstkres = nullptr;
    NestedHit hit;
    int rc = nestedSelect(str, entres, ptres, pickflag, hit);
    if (rc != RTNORM) return rc;
    if (xformres)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) xformres[r][c] = hit.xf.entry[r][c];
    if (refstkres) *refstkres = refChain(hit);
    return RTNORM;
}

// Differs from acedNEntSelP in the form of the matrix, four rows of three, and it always asks. Row
// and column are swapped: rows 0 to 2 hold the block's x, y and z axes and row 3 its origin. A
// pure shift by (5,2,0) gives the unit vectors followed by the row 5, 2, 0.
int acedNEntSel(const ACHAR* str, ads_name entres, ads_point ptres, ads_point xformres[4], resbuf** refstkres) {
    if (refstkres) *refstkres = nullptr;
    NestedHit hit;
    int rc = nestedSelect(str, entres, ptres, 0, hit);
    if (rc != RTNORM) return rc;
    if (xformres) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) xformres[r][c] = hit.xf.entry[c][r];
        for (int c = 0; c < 3; ++c) xformres[3][c] = hit.xf.entry[c][3];
    }
    if (refstkres) *refstkres = refChain(hit);
    return RTNORM;
}
