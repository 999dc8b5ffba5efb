// Entities kept as read still show what they are where their groups give
// plain geometry: faces, leaders, multilines, meshes, construction lines.
#include <cmath>
#include <cstdlib>
#include "dbimpl.h"

// Draws simple geometry for entities that are held only as a list of code and value groups, and
// reports the type name of such objects. subWorldDraw wraps the entity's groups in a Groups reader
// and picks one drawing function by dxfType. That function walks the groups with a running index,
// gathers points and flags, and sends the shapes to the AcGiWorldDraw. Nothing is kept between
// draws, so each call parses the groups again. A type without a drawing function simply draws
// nothing.
const ACHAR* acdbKeptAsReadType(const AcDbObject* obj) {
    if (auto* e = dynamic_cast<const AcDbZkRawEntity*>(obj)) return e->dxfType.c_str();
    if (auto* o = dynamic_cast<const AcDbZkRawObject*>(obj)) return o->dxfType.c_str();
    return nullptr;
}

namespace {
// Reads the kept groups in order.
class Groups {
public:
    // Holds a reference, not a copy, so the tag vector must outlive the reader.
    explicit Groups(const std::vector<ZkRawTag>& tags) : m_tags(tags) {}
    size_t size() const { return m_tags.size(); }
    int code(size_t i) const { return m_tags[i].code; }
    const std::string& text(size_t i) const { return m_tags[i].value; }
    double real(size_t i) const {
        // Text that is no number reads as 0, and so do infinities and NaN, which keeps every
        // coordinate finite.
        double v = std::strtod(m_tags[i].value.c_str(), nullptr);
        return std::isfinite(v) ? v : 0;
    }
    long integer(size_t i) const { return std::strtol(m_tags[i].value.c_str(), nullptr, 10); }
    // The point whose x is at i (y and z follow with their codes); i moves past it.
    AcGePoint3d point(size_t& i) const {
        // The code is taken before i moves because y and z are recognised relative to it: a point
        // at 11 has them at 21 and 31. A missing one stays 0. Afterwards i is already on the next
        // group, so callers must continue without stepping it again.
        int c = code(i);
        AcGePoint3d p(real(i), 0, 0);
        ++i;
        if (i < size() && code(i) == c + 10) p.y = real(i++);
        if (i < size() && code(i) == c + 20) p.z = real(i++);
        return p;
    }
private:
    const std::vector<ZkRawTag>& m_tags;
};

// Bounded: a kept entity draws at most this many points.
const size_t kMaxPoints = 1 << 20;

void line(AcGiWorldDraw* wd, const std::vector<AcGePoint3d>& pts) {
    if (pts.size() >= 2) wd->geometry().polyline((Adesk::UInt32)pts.size(), pts.data());
}
// A filled arrowhead at `tip`, pointing away from `from`.
void arrow(AcGiWorldDraw* wd, const AcGePoint3d& tip, const AcGePoint3d& from, double size) {
    AcGeVector3d d = tip - from;
    // Without a direction normalize would have nothing to work on; the negated test also turns
    // away a NaN size.
    if (d.isZeroLength() || !(size > 0)) return;
    d.normalize();
    AcGeVector3d n(-d.y, d.x, 0);
    // The base is a third as wide as the head is long. With the tip at the origin, d = (1,0,0) and
    // size 6, the base corners are (-6,1) and (-6,-1).
    AcGePoint3d tri[3] = {tip, tip - d * size + n * (size / 6), tip - d * size - n * (size / 6)};
    AcGiSubEntityTraits& t = wd->subEntityTraits();
    // The fill type is shared drawing state, so it is put back for whatever is drawn next.
    AcGiFillType keep = t.fillType();
    t.setFillType(kAcGiFillAlways);
    wd->geometry().polygon(3, tri);
    t.setFillType(keep);
}
double arrowSize(const AcGePoint3d& a, const AcGePoint3d& b, double given) {
    double len = a.distanceTo(b);
    // A head never outgrows its segment: on a length of 10, a given 12 becomes 10. Without a given
    // size it is a quarter, 2.5.
    if (given > 0) return std::min(given, len);
    return len / 4;
}

void face(AcGiWorldDraw* wd, const Groups& g) {
    AcGePoint3d c[4];
    int invisible = 0;
    for (size_t i = 0; i < g.size();) {
        // Codes 10 to 13 become corners 0 to 3.
        int k = g.code(i) - 10;
        if (k >= 0 && k < 4) { c[k] = g.point(i); continue; }
        if (g.code(i) == 70) invisible = (int)g.integer(i);
        ++i;
    }
    for (int e = 0; e < 4; ++e) {
        // Bit e hides the edge from corner e to the next one, so a value of 5 hides edges 0 and 2.
        if (invisible & (1 << e)) continue;
        std::vector<AcGePoint3d> seg{c[e], c[(e + 1) % 4]};
        // A triangle repeats a corner, which leaves one edge without length; it is skipped.
        if (!seg[0].isEqualTo(seg[1])) line(wd, seg);
    }
}

// The leader's arrow is as big as the drawing's dimension style makes arrows.
void leader(AcGiWorldDraw* wd, const Groups& g, AcDbDatabase* db) {
    // Stays 0 when the style can't be opened, and arrowSize then falls back to a quarter of the
    // segment.
    double size = 0;
    AcDbDimStyleTableRecord* ds = nullptr;
    if (db && acdbOpenObject(ds, db->dimstyle(), AcDb::kForRead) == Acad::eOk && ds) {
        // A scale of 0 counts as 1, or the arrow would vanish.
        size = ds->dimasz() * (ds->dimscale() > 0 ? ds->dimscale() : 1);
        ds->close();
    }
    std::vector<AcGePoint3d> pts;
    // A leader without a 71 group gets its arrow.
    bool hasArrow = true;
    for (size_t i = 0; i < g.size() && pts.size() < kMaxPoints;) {
        if (g.code(i) == 10) { pts.push_back(g.point(i)); continue; }
        if (g.code(i) == 71) hasArrow = g.integer(i) != 0;
        ++i;
    }
    line(wd, pts);
    // The first vertex is the tip; the second only gives the direction.
    if (hasArrow && pts.size() >= 2) arrow(wd, pts[0], pts[1], arrowSize(pts[0], pts[1], size));
}

// Leader lines (with their arrows), doglegs and the text of a multileader.
void multileader(AcGiWorldDraw* wd, const Groups& g) {
    int depth = 0;   // 1 in CONTEXT_DATA, 2 in LEADER, 3 in LEADER_LINE
    double arrowGiven = 0, textHeight = 0;
    AcGePoint3d textAt, leaderEnd;
    AcGeVector3d dogleg;
    double doglegLen = 0;
    bool hasText = false, haveTextAt = false;
    std::wstring text;
    std::vector<AcGePoint3d> lineNow;
    std::vector<std::vector<AcGePoint3d>> lines;
    std::vector<AcGePoint3d> ends;
    // Runs when a LEADER section closes. The lines are held back until then because the point they
    // all run to belongs to the leader, not to the single line.
    auto endLeader = [&]() {
        for (auto& l : lines) {
            l.push_back(leaderEnd);
            line(wd, l);
            // The arrow sits on the line's first point, the end away from the text.
            if (l.size() >= 2) arrow(wd, l[0], l[1], arrowSize(l[0], l[1], arrowGiven));
        }
        lines.clear();
        if (doglegLen > 0 && !dogleg.isZeroLength()) line(wd, std::vector<AcGePoint3d>{leaderEnd, leaderEnd + dogleg.normal() * doglegLen});
    };
    size_t points = 0;
    for (size_t i = 0; i < g.size() && points < kMaxPoints;) {
        int c = g.code(i);
        const std::string& v = g.text(i);
        // The same code means different things by depth: 10 is a line vertex at depth 3 but the
        // leader's end at depth 2, and 304 opens a line or carries the text. Each test therefore
        // checks the depth or the section's opening word.
        if (c == 300 && v.find("CONTEXT_DATA{") == 0) depth = 1;
        else if (c == 302 && v.find("LEADER{") == 0) { depth = 2; doglegLen = 0; dogleg = AcGeVector3d(); }
        else if (c == 304 && v.find("LEADER_LINE{") == 0) { depth = 3; lineNow.clear(); }
        else if (c == 305 && depth == 3) { depth = 2; lines.push_back(lineNow); }
        else if (c == 303 && depth == 2) { depth = 1; endLeader(); }
        else if (c == 301 && depth == 1) depth = 0;
        else if (depth == 3 && c == 10) { lineNow.push_back(g.point(i)); ++points; continue; }
        else if (depth == 2 && c == 10) { leaderEnd = g.point(i); continue; }
        else if (depth == 2 && c == 11) { dogleg = g.point(i).asVector(); continue; }
        else if (depth == 2 && c == 40) doglegLen = g.real(i);
        else if (depth == 1 && c == 140) arrowGiven = g.real(i);
        else if (depth == 1 && c == 41) textHeight = g.real(i);
        else if (depth == 1 && c == 290) hasText = g.integer(i) != 0;
        else if (depth == 1 && c == 304) text = zkFromUtf8(v.data(), v.size());
        else if (depth == 1 && c == 12) { textAt = g.point(i); haveTextAt = true; continue; }
        ++i;
    }
    if (hasText && haveTextAt && !text.empty() && textHeight > 0) {
        // The first line of the text, without its formatting codes.
        std::wstring first;
        for (size_t k = 0; k < text.size(); ++k) {
            // "A\PB" draws only "A".
            if (text[k] == L'\\' && k + 1 < text.size() && (text[k + 1] == L'P' || text[k + 1] == L'p')) break;
            first += text[k];
        }
        // The text's point is taken as its top, so the baseline goes one text height lower.
        wd->geometry().text(textAt - AcGeVector3d(0, textHeight, 0), AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, textHeight, 1, 0,
                            first.c_str());
    }
}

// The lines of a multiline's elements: each starts at its vertex, moved along the miter.
void mline(AcGiWorldDraw* wd, const Groups& g) {
    long elements = 0;
    bool closed = false;
    struct Vertex {
        AcGePoint3d at;
        AcGeVector3d miter;
        std::vector<double> offsets;
    };
    std::vector<Vertex> vs;
    for (size_t i = 0; i < g.size() && vs.size() < kMaxPoints;) {
        int c = g.code(i);
        // Counts only before the first vertex, and is held to 0 to 16 to bound the polylines
        // drawn.
        if (c == 73 && vs.empty()) elements = std::max(0L, std::min(g.integer(i), 16L));
        else if (c == 71 && vs.empty()) closed = (g.integer(i) & 2) != 0;
        else if (c == 11) { vs.push_back({g.point(i), AcGeVector3d(), {}}); continue; }
        else if (c == 13 && !vs.empty()) { vs.back().miter = g.point(i).asVector(); continue; }
        else if (c == 74 && !vs.empty()) {
            // the first parameter of each element is its distance along the miter
            long n = g.integer(i++);
            // Only the first 41 is used; the main loop steps over the others. An element without
            // parameters still stores 0, so that offsets[e] keeps belonging to element e.
            if (n > 0 && i < g.size() && g.code(i) == 41) vs.back().offsets.push_back(g.real(i));
            else vs.back().offsets.push_back(0);
            continue;
        }
        ++i;
    }
    if (vs.empty()) return;
    // Without an element count, one line is still drawn.
    if (elements == 0) elements = 1;
    for (long e = 0; e < elements; ++e) {
        std::vector<AcGePoint3d> pts;
        for (auto& v : vs) {
            // A vertex with too few offsets is used unmoved.
            double off = e < (long)v.offsets.size() ? v.offsets[e] : 0;
            pts.push_back(v.at + (v.miter.isZeroLength() ? AcGeVector3d() : v.miter.normal() * off));
        }
        if (closed && pts.size() > 2) pts.push_back(pts.front());
        line(wd, pts);
    }
}

// The edges of a mesh's faces (its level-0 cage).
void mesh(AcGiWorldDraw* wd, const Groups& g) {
    std::vector<AcGePoint3d> vs;
    std::vector<long> faces;
    size_t i = 0;
    // Code 92 holds the vertex count, and the vertices must follow it directly.
    for (; i < g.size() && g.code(i) != 92; ++i) {}
    if (i >= g.size()) return;
    long nv = g.integer(i++);
    // Stops at the stated count or at the first other code, so a count that is too large does no
    // harm here.
    for (; i < g.size() && g.code(i) == 10 && (long)vs.size() < nv && vs.size() < kMaxPoints;) vs.push_back(g.point(i));
    // This counts the entries of the face list, not the faces.
    if (i < g.size() && g.code(i) == 93) {
        long nf = g.integer(i++);
        for (; i < g.size() && g.code(i) == 90 && (long)faces.size() < nf && faces.size() < kMaxPoints; ++i) faces.push_back(g.integer(i));
    }
    // Each face is a corner count followed by that many vertex indices: 3 0 1 2 is one triangle.
    for (size_t f = 0; f < faces.size();) {
        long n = faces[f++];
        // After a bad count the start of the next face is unknown, so the walk ends.
        if (n <= 0 || f + n > faces.size()) break;
        std::vector<AcGePoint3d> pts;
        for (long k = 0; k < n; ++k) {
            long at = faces[f + k];
            // An index outside the vertices is dropped and the remaining corners are joined.
            if (at >= 0 && at < (long)vs.size()) pts.push_back(vs[at]);
        }
        f += n;
        if (pts.size() >= 2) {
            pts.push_back(pts.front());
            line(wd, pts);
        }
    }
}

void construction(AcGiWorldDraw* wd, const Groups& g, bool ray) {
    AcGePoint3d base;
    AcGeVector3d dir(1, 0, 0);
    for (size_t i = 0; i < g.size();) {
        if (g.code(i) == 10) { base = g.point(i); continue; }
        // Code 11 is a direction, not a second point, hence base + dir below.
        if (g.code(i) == 11) { dir = g.point(i).asVector(); continue; }
        ++i;
    }
    if (dir.isZeroLength()) return;
    if (ray) wd->geometry().ray(base, base + dir);
    else wd->geometry().xline(base, base + dir);
}
}  // namespace

Adesk::Boolean AcDbZkRawEntity::subWorldDraw(AcGiWorldDraw* wd) {
    Groups g(tags);
    if (dxfType == L"3DFACE") face(wd, g);
    else if (dxfType == L"LEADER") leader(wd, g, database());
    else if (dxfType == L"MULTILEADER" || dxfType == L"MLEADER") multileader(wd, g);
    else if (dxfType == L"MLINE") mline(wd, g);
    else if (dxfType == L"MESH") mesh(wd, g);
    else if (dxfType == L"XLINE") construction(wd, g, false);
    else if (dxfType == L"RAY") construction(wd, g, true);
    // True tells the graphics system that no separate drawing per viewport is needed.
    return Adesk::kTrue;
}
