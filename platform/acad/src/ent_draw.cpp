// What each kind of entity draws into a world draw.
#include <algorithm>
#include <cmath>
#include "entdxf.h"
#include "gi_impl.h"

using namespace zkent;

namespace {
// The factors apply right to left: a plane point is first raised along the plane's own z by the
// elevation, then turned into world. Swapped, the elevation would run along world z, which differs
// as soon as the normal is tilted.
AcGeMatrix3d planeAt(const AcGeVector3d& n, double elevation) {
    return AcGeMatrix3d::planeToWorld(n) * AcGeMatrix3d::translation(AcGeVector3d(0, 0, elevation));
}
// The x axis of an entity's plane turned by an angle about its normal.
AcGeVector3d ocsDirection(const AcGeVector3d& n, double angle) {
    // Expects a unit normal: y takes its length from n, so another length would skew every
    // direction except those along x. At angle 0 the result is the x axis itself.
    AcGeVector3d x = acgeArbitraryXAxis(n), y = n.crossProduct(x);
    return x * std::cos(angle) + y * std::sin(angle);
}
// A curve drawn as points at even parameter steps.
void drawSampled(const AcDbCurve& c, AcGiWorldDraw* wd, int steps) {
    double s = 0, e = 0;
    if (c.getStartParam(s) != Acad::eOk || c.getEndParam(e) != Acad::eOk) return;
    // At least two steps keep the division below away from zero, as when start and end parameter
    // are equal; 4096 caps the cost of large curves. The loop runs to i == steps, so n steps give
    // n + 1 points and both ends are included.
    steps = std::max(2, std::min(steps, 4096));
    AcGePoint3dArray pts;
    for (int i = 0; i <= steps; ++i) {
        AcGePoint3d p;
        // A parameter that yields no point is left out, and the polyline bridges the gap with a
        // straight chord.
        if (c.getPointAtParam(s + (e - s) * i / steps, p) == Acad::eOk) pts.append(p);
    }
    if (pts.length() >= 2) wd->geometry().polyline((Adesk::UInt32)pts.length(), pts.asArrayPtr());
}
// Draws what the entity explodes into, and frees the pieces.
void drawPieces(const AcDbEntity& e, AcGiWorldDraw* wd) {
    AcDbVoidPtrArray pieces;
    e.explode(pieces);
    // The caller of explode owns the pieces, so each is deleted here right after drawing. An
    // entity that explodes into nothing simply draws nothing.
    for (void* p : pieces) {
        auto* piece = static_cast<AcDbEntity*>(p);
        piece->worldDraw(wd);
        delete piece;
    }
}
// A single-line text with the given string (attribute definitions show their tag).
void drawText(const AcDbText& t, const std::wstring& s, AcGiWorldDraw* wd) {
    AcGiTextStyle st;
    if (t.textStyle().isValid()) st.loadStyleRec(t.textStyle());
    // The text's own height and width factor are set after the style record is loaded, so they
    // override the record's values.
    st.setTextSize(t.height());
    st.setXScale(t.widthFactor());
    if (t.horizontalMode() == AcDb::kTextFit && !t.isDefaultAlignment()) {
        // a fitted text is stretched to run from its position to its alignment point
        double l = 0, b = 0, r = 0, top = 0, adv = 0;
        double run = t.position().distanceTo(t.alignmentPoint());
        // Without a measured box the width is estimated as one height times the width factor for
        // each character. An empty string counts as one character, which keeps the estimate above
        // zero.
        if (t.getTextBox(l, b, r, top, adv) != Acad::eOk) adv = t.height() * t.widthFactor() * (double)std::max<size_t>(1, s.size());
        double w = std::max(adv, r);
        // The measured width already contains the width factor, so scaling by run / w makes the
        // text fill the run. With factor 0.8, a box 10 wide and a run of 15 the new factor is 0.8
        // * 15 / 10 = 1.2.
        if (w > 0 && run > 0) st.setXScale(t.widthFactor() * run / w);
    }
    st.setObliquingAngle(t.oblique());
    st.setBackward(t.isMirroredInX());
    st.setUpsideDown(t.isMirroredInY());
    AcGeVector3d n = t.normal();
    wd->geometry().text(t.position(), n, ocsDirection(n, t.rotation()), s.c_str(), -1, Adesk::kFalse, st);
}
}  // namespace

// Draws segments from `from` on, num of them, or all the rest when num is 0. Straight segments
// without width gather into one run; bands and arcs are drawn at once. Line, line, arc, line thus
// gives a polyline of three points, an arc and a polyline of two. A `from` past the end returns
// before the transform is pushed, so push and pop stay paired.
void zkgi::drawLwSegments(const AcDbPolyline& pl, AcGiGeometry& g, unsigned from, unsigned num) {
    unsigned n = pl.numSegments();
    if (from >= n) return;
    unsigned to = num == 0 ? n : std::min(n, from + num);
    g.pushModelTransform(planeAt(pl.normal(), pl.elevation()));
    bool wide = pl.hasWidth();
    AcGePoint3dArray run;
    // Must run before each band or arc and once after the loop: it keeps the output in segment
    // order and stops a run from joining lines across a segment that is not part of it.
    auto flush = [&]() {
        if (run.length() >= 2) g.polyline((Adesk::UInt32)run.length(), run.asArrayPtr());
        run.setLogicalLength(0);
    };
    unsigned nv = pl.numVerts();
    for (unsigned i = from; i < to; ++i) {
        AcGePoint2d a, b;
        pl.getPointAt(i, a);
        // The wrap gives the closing segment of a closed polyline its end at vertex 0.
        pl.getPointAt((i + 1) % nv, b);
        double bulge = 0, sw = 0, ew = 0;
        pl.getBulgeAt(i, bulge);
        pl.getWidthsAt(i, sw, ew);
        AcGePoint2d c;
        double r = 0, angA = 0, angB = 0;
        // The bulge is the tangent of a quarter of the swept angle, negative for clockwise: 1 is a
        // half circle, -0.4142 a clockwise quarter. When bulgeArc fails, the segment is treated as
        // straight.
        bool isArc = std::fabs(bulge) > 1e-12 && bulgeArc(a, b, bulge, c, r, angA, angB);
        double sweep = 4 * std::atan(bulge);
        if (wide && (sw > 0 || ew > 0)) {
            // a wide segment is a band: its two edges as one polygon
            flush();
            // About one step per 5 degrees, at least four: a sweep of 88 degrees gives 18 steps,
            // so 19 points on each edge. A straight band needs only its two ends.
            int steps = isArc ? std::max(4, (int)std::ceil(std::fabs(sweep) / (kPi / 36))) : 1;
            std::vector<AcGePoint3d> left, right;
            for (int k = 0; k <= steps; ++k) {
                // w is half the width at this step, running evenly from start to end width: for
                // widths 2 and 4 it is 1.5 in the middle.
                double f = (double)k / steps, w = (sw + (ew - sw) * f) / 2;
                AcGePoint2d p;
                AcGeVector2d dir;
                if (isArc) {
                    double t = angA + sweep * f;
                    p = c + AcGeVector2d(std::cos(t), std::sin(t)) * r;
                    // The tangent is reversed for a clockwise arc so that it points along the
                    // travel, and `left` stays on the left.
                    dir = AcGeVector2d(-std::sin(t), std::cos(t)) * (sweep > 0 ? 1.0 : -1.0);
                } else {
                    p = a + (b - a) * f;
                    // A segment of zero length has no direction to normalise, so the x axis stands
                    // in.
                    dir = (b - a).length() > 0 ? (b - a).normal() : AcGeVector2d(1, 0);
                }
                AcGeVector2d off(-dir.y * w, dir.x * w);
                left.push_back(AcGePoint3d(p.x + off.x, p.y + off.y, 0));
                right.push_back(AcGePoint3d(p.x - off.x, p.y - off.y, 0));
            }
            std::vector<AcGePoint3d> ring(left.begin(), left.end());
            // The right edge goes in backwards; in forward order the outline would cross itself.
            ring.insert(ring.end(), right.rbegin(), right.rend());
            g.polygon((Adesk::UInt32)ring.size(), ring.data());
            continue;
        }
        if (isArc) {
            flush();
            // The arc is drawn counterclockwise by a positive sweep, so a clockwise segment starts
            // from its end point b.
            AcGePoint2d s = sweep > 0 ? a : b;
            AcGeVector3d sv(s.x - c.x, s.y - c.y, 0);
            g.circularArc(AcGePoint3d(c.x, c.y, 0), r, AcGeVector3d::kZAxis, sv, std::fabs(sweep));
            continue;
        }
        // Only the first segment of a run adds its start point; later ones start where the
        // previous one ended.
        if (run.isEmpty()) run.append(AcGePoint3d(a.x, a.y, 0));
        run.append(AcGePoint3d(b.x, b.y, 0));
    }
    flush();
    g.popModelTransform();
}

Adesk::Boolean AcDbLine::subWorldDraw(AcGiWorldDraw* wd) {
    AcGePoint3d pts[2] = {m_start, m_end};
    wd->geometry().polyline(2, pts, &m_normal);
    return Adesk::kTrue;
}
Adesk::Boolean AcDbCircle::subWorldDraw(AcGiWorldDraw* wd) {
    wd->geometry().circle(m_center, m_radius, m_normal);
    return Adesk::kTrue;
}
Adesk::Boolean AcDbArc::subWorldDraw(AcGiWorldDraw* wd) {
    wd->geometry().circularArc(m_center, m_radius, m_normal, ocsDirection(m_normal, m_startAng), totalAngle());
    return Adesk::kTrue;
}
Adesk::Boolean AcDbEllipse::subWorldDraw(AcGiWorldDraw* wd) {
    double s = 0, e = 0;
    getStartParam(s);
    getEndParam(e);
    // One step per 5 degrees of parameter: a span of 1 radian gives ceil(11.46) = 12 steps.
    drawSampled(*this, wd, (int)std::ceil(std::fabs(e - s) / (kPi / 36)));
    return Adesk::kTrue;
}
Adesk::Boolean AcDbSpline::subWorldDraw(AcGiWorldDraw* wd) {
    // More control points get more samples: 4 give 128 steps, and from 252 on the cap of 4096 in
    // drawSampled holds.
    drawSampled(*this, wd, 64 + 16 * numControlPoints());
    return Adesk::kTrue;
}
Adesk::Boolean AcDbPolyline::subWorldDraw(AcGiWorldDraw* wd) {
    AcGiSubEntityTraits& t = wd->subEntityTraits();
    AcGiFillType keep = t.fillType();
    // Bands come out as polygons, which need filling; the previous fill type is put back after
    // drawing so it does not leak into the next entity.
    if (hasWidth()) t.setFillType(kAcGiFillAlways);
    wd->geometry().pline(*this);
    t.setFillType(keep);
    return Adesk::kTrue;
}
Adesk::Boolean AcDb2dPolyline::subWorldDraw(AcGiWorldDraw* wd) {
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.worldDraw(wd);
}
Adesk::Boolean AcDb3dPolyline::subWorldDraw(AcGiWorldDraw* wd) {
    AcGePoint3dArray pts;
    points(pts);
    // The polyline call draws an open chain, so closing means repeating the first point. With two
    // points that would only retrace the same line.
    if (m_closed && pts.length() > 2) pts.append(pts[0]);
    if (pts.length() >= 2) wd->geometry().polyline((Adesk::UInt32)pts.length(), pts.asArrayPtr());
    return Adesk::kTrue;
}
Adesk::Boolean AcDbText::subWorldDraw(AcGiWorldDraw* wd) {
    drawText(*this, m_text, wd);
    return Adesk::kTrue;
}
Adesk::Boolean AcDbAttributeDefinition::subWorldDraw(AcGiWorldDraw* wd) {
    // outside a block a definition shows its tag
    drawText(*this, m_tag, wd);
    return Adesk::kTrue;
}
Adesk::Boolean AcDbAttribute::subWorldDraw(AcGiWorldDraw* wd) {
    if (isInvisible()) return Adesk::kTrue;
    return AcDbText::subWorldDraw(wd);
}
Adesk::Boolean AcDbMText::subWorldDraw(AcGiWorldDraw* wd) {
    drawPieces(*this, wd);
    return Adesk::kTrue;
}
Adesk::Boolean AcDbPoint::subWorldDraw(AcGiWorldDraw* wd) {
    // A point goes out as a polyline of zero length, both ends at the same place.
    AcGePoint3d pts[2] = {m_position, m_position};
    wd->geometry().polyline(2, pts, &m_normal);
    return Adesk::kTrue;
}
Adesk::Boolean AcDbSolid::subWorldDraw(AcGiWorldDraw* wd) {
    AcGiSubEntityTraits& t = wd->subEntityTraits();
    AcGiFillType keep = t.fillType();
    t.setFillType(kAcGiFillAlways);
    // the corners go 0, 1, 3, 2 around the outline
    if (m_pts[2].isEqualTo(m_pts[3])) {
        AcGePoint3d tri[3] = {m_pts[0], m_pts[1], m_pts[2]};
        wd->geometry().polygon(3, tri);
    } else {
        // Corners 2 and 3 run in the same direction as 0 and 1, so stored order would give a bow
        // tie.
        AcGePoint3d quad[4] = {m_pts[0], m_pts[1], m_pts[3], m_pts[2]};
        wd->geometry().polygon(4, quad);
    }
    t.setFillType(keep);
    return Adesk::kTrue;
}
Adesk::Boolean AcDbHatch::subWorldDraw(AcGiWorldDraw* wd) {
    if (isSolidFill()) {
        std::vector<std::vector<AcGePoint2d>> rings;
        loopPolygons(rings);
        AcGiSubEntityTraits& t = wd->subEntityTraits();
        AcGiFillType keep = t.fillType();
        t.setFillType(kAcGiFillAlways);
        wd->geometry().pushModelTransform(planeAt(m_normal, m_elevation));
        for (const auto& r : rings) {
            std::vector<AcGePoint3d> pts;
            for (const auto& p : r) pts.push_back(AcGePoint3d(p.x, p.y, 0));
            // A ring with fewer than three points encloses no area and is skipped.
            if (pts.size() >= 3) wd->geometry().polygon((Adesk::UInt32)pts.size(), pts.data());
        }
        wd->geometry().popModelTransform();
        t.setFillType(keep);
        return Adesk::kTrue;
    }
    drawPieces(*this, wd);
    return Adesk::kTrue;
}
Adesk::Boolean AcDbRegion::subWorldDraw(AcGiWorldDraw* wd) {
    for (AcDbCurve* c : m_curves) c->worldDraw(wd);
    return Adesk::kTrue;
}
Adesk::Boolean AcDbBlockReference::subWorldDraw(AcGiWorldDraw* wd) {
    // Counts the references being drawn inside one another on this thread; a nested reference
    // comes back into this method through e->worldDraw below.
    static thread_local int depth = 0;
    if (wd->regenAbort()) return Adesk::kTrue;
    AcGiSubEntityTraits& t = wd->subEntityTraits();
    zkgi::TraitsSnapshot keep(t);
    AcDbBlockTableRecord* r = nullptr;
    if (m_block.isValid() && !m_block.isErased()) r = AcDbBlockTableRecord::cast(m_block.stub()->obj);
    // nesting stops at a fixed depth and a bounded total of entities drawn
    ZkNestedWork work;
    // At the depth limit the block's contents are left out, but the reference's own attributes are
    // still drawn.
    if (r && depth < AcGiRecordingDraw::kMaxDepth) {
        ++depth;
        wd->geometry().pushModelTransform(blockTransform());
        for (AcDbObjectId id : r->entityIds()) {
            // Leaves only the loop, so the transform is still popped and the depth still lowered.
            if (!work.take(1)) break;
            if (!id.isValid() || id.isErased()) continue;
            AcDbEntity* e = AcDbEntity::cast(id.stub()->obj);
            if (!e || e->visibility() == AcDb::kInvisible) continue;
            acgiSetTraitsFromEntity(t, e, true);
            // Definitions are handled here because their own worldDraw would show the tag instead
            // of the text.
            if (auto* def = AcDbAttributeDefinition::cast(e)) {
                // only constant attributes show in the block; the others are the reference's attributes
                if (def->isConstant() && !def->isInvisible()) drawText(*def, def->textStringConst(), wd);
            } else {
                e->worldDraw(wd);
            }
            // Each entity starts from the reference's traits, not from those the previous entity
            // left behind.
            keep.restore(t);
        }
        wd->geometry().popModelTransform();
        --depth;
    }
    // Attributes are drawn after the block transform is popped: their positions are already
    // outside the block's coordinates, and the transform would move them a second time.
    for (AcDbObjectId id : m_attribs) {
        if (!id.isValid() || id.isErased()) continue;
        AcDbAttribute* a = AcDbAttribute::cast(id.stub()->obj);
        if (!a || a->isInvisible()) continue;
        acgiSetTraitsFromEntity(t, a, true);
        a->worldDraw(wd);
        keep.restore(t);
    }
    return Adesk::kTrue;
}
