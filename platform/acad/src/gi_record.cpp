// The recording world draw: primitives kept in world coordinates with their traits;
// the traits an entity hands its parts; text styles measured by the text engine.
#include <algorithm>
#include <cmath>
#include "entdxf.h"
#include "gi_impl.h"
#include "zktext.h"

using namespace zkent;

// Zero for every type and point, so a caller that derives a step from the deviation has to cope
// with zero itself.
double AcGiCommonDraw::deviation(int, const AcGePoint3d&) const { return 0.0; }

// ---- traits
namespace {
// The recorder's current pen. Setters only change this state; Impl::add copies from it when a
// primitive is made, so a trait has to be set before the drawing call it is meant for. Colour
// starts at 256, the by-layer index.
struct Traits : AcGiSubEntityTraits {
    Adesk::UInt16 m_color = 256;
    AcCmEntityColor m_true;
    AcDbObjectId m_layer, m_ltype;
    Adesk::LongPtr m_marker = 0;
    AcGiFillType m_fill = kAcGiFillNever;
    AcDb::LineWeight m_lw = AcDb::kLnWtByLayer;
    double m_ltscale = 1, m_thickness = 0;
    // Index and full colour are kept in step here: the full colour is overwritten too, so an RGB
    // colour set earlier is gone after this call.
    void setColor(Adesk::UInt16 i) override {
        m_color = i;
        m_true.setColorIndex(i);
    }
    // An RGB colour has no index, so m_color then keeps its former value. Code reading the index
    // should first ask trueColor() whether it is by colour.
    void setTrueColor(const AcCmEntityColor& c) override {
        m_true = c;
        if (!c.isByColor()) m_color = c.colorIndex();
    }
    void setLayer(AcDbObjectId id) override { m_layer = id; }
    void setLineType(AcDbObjectId id) override { m_ltype = id; }
    void setSelectionMarker(Adesk::LongPtr m) override { m_marker = m; }
    void setFillType(AcGiFillType f) override { m_fill = f; }
    void setLineWeight(AcDb::LineWeight w) override { m_lw = w; }
    void setLineTypeScale(double s) override { m_ltscale = s; }
    void setThickness(double t) override { m_thickness = t; }
    Adesk::UInt16 color() const override { return m_color; }
    AcCmEntityColor trueColor() const override { return m_true; }
    AcDbObjectId layerId() const override { return m_layer; }
    AcDbObjectId lineTypeId() const override { return m_ltype; }
    AcGiFillType fillType() const override { return m_fill; }
    AcDb::LineWeight lineWeight() const override { return m_lw; }
    double lineTypeScale() const override { return m_ltscale; }
    double thickness() const override { return m_thickness; }
};

// A repeatable start direction for callers that give none. A zero normal counts as Z, since it
// could not be normalized.
AcGeVector3d anyPerp(const AcGeVector3d& n) { return acgeArbitraryXAxis(n.isZeroLength() ? AcGeVector3d::kZAxis : n.normal()); }
}  // namespace

zkgi::TraitsSnapshot::TraitsSnapshot(const AcGiSubEntityTraits& t)
    : color(t.color()), trueColor(t.trueColor()), layer(t.layerId()), ltype(t.lineTypeId()), fill(t.fillType()),
      lw(t.lineWeight()), ltscale(t.lineTypeScale()) {}
// Order matters for the two colour forms. With index 5 and an RGB colour saved, setColor(5) brings
// the index back but replaces the full colour, so the RGB value is set again after it. Without
// that last call an RGB parent would come back as index 5.
void zkgi::TraitsSnapshot::restore(AcGiSubEntityTraits& t) const {
    t.setTrueColor(trueColor);
    t.setColor(color);
    if (trueColor.isByColor()) t.setTrueColor(trueColor);
    t.setLayer(layer);
    t.setLineType(ltype);
    t.setFillType(fill);
    t.setLineWeight(lw);
    t.setLineTypeScale(ltscale);
}

// With inBlock, the traits already in t are those of the container, and whatever the entity leaves
// to its block is skipped so that it inherits. A by-block coloured part on layer zero, drawn while
// t holds layer A and colour 1, keeps both; a part with colour 3 changes only the colour.
void acgiSetTraitsFromEntity(AcGiSubEntityTraits& t, const AcDbEntity* e, bool inBlock) {
    if (!e) return;
    AcDbDatabase* db = e->database();
    // An entity not yet in a database may still have a layer that is in one. That database
    // supplies the layer-zero and by-block ids compared below; with none at all, neither test can
    // match and the entity's own ids are used.
    if (!db && e->layerId().isValid()) db = e->layerId().database();
    AcCmColor c = e->color();
    if (!(inBlock && c.isByBlock())) {
        if (c.isByColor()) t.setTrueColor(c);
        else t.setColor(c.colorIndex());
    }
    bool layerZero = db && e->layerId() == db->layerZero();
    if (!(inBlock && layerZero) && !e->layerId().isNull()) t.setLayer(e->layerId());
    bool ltByBlock = db && e->linetypeId() == db->byBlockLinetype();
    if (!(inBlock && ltByBlock) && !e->linetypeId().isNull()) t.setLineType(e->linetypeId());
    if (!(inBlock && e->lineWeight() == AcDb::kLnWtByBlock)) t.setLineWeight(e->lineWeight());
    t.setLineTypeScale(e->linetypeScale());
}

// ---- geometry
struct AcGiRecordingDraw::Impl {
    // The primitive list and the nesting depth live in the owner; this struct holds the state that
    // shapes what is added to them.
    AcGiRecordingDraw* owner;
    Traits traits;
    std::vector<AcGeMatrix3d> stack;   // model to world, innermost last
    AcGiWorldGeometry* world = nullptr;
    Impl(AcGiRecordingDraw* o) : owner(o) {}
    // Each stack entry is already the product of all pushes below it, so the last one alone is the
    // whole transform. The static identity lets an empty stack return a reference too.
    const AcGeMatrix3d& top() const {
        static const AcGeMatrix3d id;
        return stack.empty() ? id : stack.back();
    }
    // Starts a primitive with the traits of this moment; the caller fills in the geometry. The
    // reference is for immediate use, as the next add may move the list's storage.
    AcGiPrimitive& add(AcGiPrimitive::Kind k) {
        owner->m_prims.emplace_back();
        AcGiPrimitive& p = owner->m_prims.back();
        p.kind = k;
        p.color = traits.m_color;
        p.trueColor = traits.m_true;
        p.layerId = traits.m_layer;
        p.linetypeId = traits.m_ltype;
        p.lineWeight = traits.m_lw;
        p.linetypeScale = traits.m_ltscale;
        p.fillType = traits.m_fill;
        p.marker = traits.m_marker;
        p.depth = owner->m_depth;
        return p;
    }
    // For points only, since it applies the translation. Directions are multiplied by top() as
    // vectors instead.
    AcGePoint3d P(const AcGePoint3d& p) const { return top() * p; }
    AcGiPrimitive& last() { return owner->m_prims.back(); }
    int& depth() { return owner->m_depth; }
    void polyPoints(AcGiPrimitive::Kind k, Adesk::UInt32 n, const AcGePoint3d* pts) {
        AcGiPrimitive& p = add(k);
        for (Adesk::UInt32 i = 0; i < n; ++i) p.points.append(P(pts[i]));
    }
    // A circle or arc in model coordinates; a transform that is not a uniform scale gives a flattened curve.
    void arc(const AcGePoint3d& c, double r, const AcGeVector3d& n0, const AcGeVector3d& sv0, double sweep, bool full,
             AcGiArcType type) {
        // Zero vectors are replaced first, so the normalizing below has a length to work with. The
        // normal comes first because the substitute start direction is derived from it.
        AcGeVector3d n = n0.isZeroLength() ? AcGeVector3d::kZAxis : n0.normal();
        AcGeVector3d u = sv0.isZeroLength() ? anyPerp(n) : sv0.normal();
        const AcGeMatrix3d& m = top();
        // Under a uniform scale a circle stays a circle: scale 2 turns radius 3 into 6, read off
        // as the length of the mapped radius vector. Scales of 2 and 1 along different axes would
        // give an ellipse, which goes to the point-by-point branch below.
        if (m.isUniScaledOrtho()) {
            AcGeVector3d mu = m * (u * r), mn = m * n;
            // A mirror reverses the turning sense, so the normal is flipped to keep the sweep's
            // sign valid. Mirroring x maps start X to -X and leaves normal Z; flipped to -Z, the
            // normal crossed with the start gives +Y, just where the original second axis lands.
            double s = m.det() < 0 ? -1 : 1;
            AcGiPrimitive& p = add(full ? AcGiPrimitive::kCircle : AcGiPrimitive::kArc);
            p.center = P(c);
            p.radius = mu.length();
            p.normal = (mn * s).normal();
            p.startVector = mu.normal();
            p.sweep = full ? 2 * kPi : sweep;
            p.arcType = type;
            // Arcs also carry their two end points, in world coordinates; circles leave the point
            // list empty.
            if (!full) {
                AcGeVector3d v = p.normal.crossProduct(p.startVector);
                p.points.append(p.center + p.startVector * p.radius);
                p.points.append(p.center + (p.startVector * std::cos(sweep) + v * std::sin(sweep)) * p.radius);
            }
            return;
        }
        AcGeVector3d v = n.crossProduct(u);
        // Steps of at most 5 degrees, and no fewer than 8 of them. A sweep of 1 radian gives
        // 11.46, so 12 segments; 0.5 radian gives 6, raised to 8. The absolute value serves
        // clockwise sweeps, while the sign stays in the sampling below.
        int seg = std::max(8, (int)std::ceil(std::fabs(sweep) / (kPi / 36)));
        AcGiPrimitive& p = add(full ? AcGiPrimitive::kPolygon : AcGiPrimitive::kPolyline);
        // A flattened full circle is recorded unfilled, whatever fill is in force.
        if (full) p.fillType = kAcGiFillNever;
        for (int i = 0; i <= seg; ++i) {
            // The last sample of a full turn would fall on the first one but for rounding, so it
            // is left out.
            if (full && i == seg) break;
            double t = sweep * i / seg;
            p.points.append(P(c + (u * std::cos(t) + v * std::sin(t)) * r));
        }
        // The curve is closed with an exact copy of its first point and stored as a polyline, so
        // both ends agree to the last digit.
        if (full) p.kind = AcGiPrimitive::kPolyline, p.points.append(p.points[0]);
    }
};

namespace {
// One implementation behind both the world and the viewport geometry. It holds only pointers;
// transforms, traits and primitives are in the shared Impl, which is why const drawing methods can
// record. The primitive calls return kFalse, which tells the drawing entity to carry on, while
// push and pop return kTrue for success.
template <class Base>
struct Geom : Base {
    AcGiRecordingDraw::Impl* im;
    AcGiRecordingDraw* rec;
    Geom(AcGiRecordingDraw::Impl* i, AcGiRecordingDraw* r) : im(i), rec(r) {}
    AcGeMatrix3d getModelToWorldTransform() const override { return im->top(); }
    AcGeMatrix3d getWorldToModelTransform() const override { return im->top().inverse(); }
    Adesk::Boolean pushModelTransform(const AcGeVector3d& normal) override {
        // A zero normal still pushes a matrix, that of the Z plane, so the caller's matching pop
        // stays balanced.
        return pushModelTransform(AcGeMatrix3d::planeToWorld(normal.isZeroLength() ? AcGeVector3d::kZAxis : normal));
    }
    Adesk::Boolean pushModelTransform(const AcGeMatrix3d& m) override {
        // The newest transform acts on a point first. After pushing a move by 10 along x and then
        // a scale of 2, the point x = 1 becomes 2 and lands at 12. Storing the product lets a pop
        // simply drop the last entry.
        im->stack.push_back(im->top() * m);
        return Adesk::kTrue;
    }
    Adesk::Boolean popModelTransform() override {
        // A pop without a push changes nothing and says so in its result.
        if (im->stack.empty()) return Adesk::kFalse;
        im->stack.pop_back();
        return Adesk::kTrue;
    }
    Adesk::Boolean circle(const AcGePoint3d& c, double r, const AcGeVector3d& n) const override {
        // The empty start vector lets arc() choose one, as a full circle has no start the caller
        // could care about.
        im->arc(c, r, n, AcGeVector3d(), 2 * kPi, true, kAcGiArcSimple);
        return Adesk::kFalse;
    }
    Adesk::Boolean circle(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) const override {
        AcGePoint3d c;
        double r;
        AcGeVector3d n;
        // Points on one line have no circle, so the three points are recorded as a polyline
        // through them.
        if (!zkgi::circleThrough(p1, p2, p3, c, r, n)) return polyline3(p1, p2, p3);
        im->arc(c, r, n, AcGeVector3d(), 2 * kPi, true, kAcGiArcSimple);
        return Adesk::kFalse;
    }
    Adesk::Boolean circularArc(const AcGePoint3d& c, double r, const AcGeVector3d& n, const AcGeVector3d& sv, double sweep,
                               AcGiArcType type) const override {
        im->arc(c, r, n, sv, sweep, false, type);
        return Adesk::kFalse;
    }
    Adesk::Boolean circularArc(const AcGePoint3d& s, const AcGePoint3d& mid, const AcGePoint3d& e, AcGiArcType type) const override {
        AcGePoint3d c;
        double r;
        AcGeVector3d n;
        if (!zkgi::circleThrough(s, mid, e, c, r, n)) return polyline3(s, mid, e);
        // circleThrough builds the normal from start, middle and end in that order, so the arc
        // runs counter-clockwise about it and passes the middle point. Measuring the end in the u,
        // v frame therefore gives the sweep directly.
        AcGeVector3d u = (s - c).normal(), v = n.crossProduct(u);
        AcGeVector3d w = e - c;
        double sweep = std::atan2(w.dotProduct(v), w.dotProduct(u));
        // atan2 answers between -pi and pi, but the sweep has to be positive. From (1,0) by (0,1)
        // to (0,-1) it gives -pi/2, which becomes 3 pi/2, the long way round past the middle
        // point.
        if (sweep <= 0) sweep += 2 * kPi;
        im->arc(c, r, n, u, sweep, false, type);
        return Adesk::kFalse;
    }
    Adesk::Boolean polyline3(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c) const {
        AcGePoint3d pts[3] = {a, b, c};
        return polyline(3, pts, nullptr, -1);
    }
    Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* pts, const AcGeVector3d*, Adesk::LongPtr) const override {
        if (!pts || n == 0) return Adesk::kFalse;
        im->polyPoints(AcGiPrimitive::kPolyline, n, pts);
        return Adesk::kFalse;
    }
    Adesk::Boolean polygon(Adesk::UInt32 n, const AcGePoint3d* pts) const override {
        if (!pts || n == 0) return Adesk::kFalse;
        im->polyPoints(AcGiPrimitive::kPolygon, n, pts);
        return Adesk::kFalse;
    }
    Adesk::Boolean mesh(Adesk::UInt32 rows, Adesk::UInt32 cols, const AcGePoint3d* pts, const void*, const void*, const void*,
                        bool) const override {
        // The limit is 2^20 points. Dividing it by the columns, rather than multiplying rows by
        // columns, keeps the test itself from wrapping: 1024 columns allow 1024 rows, and more
        // than 2^20 columns allow none.
        if (!pts || rows == 0 || cols == 0 || rows > (1u << 20) / std::max(1u, cols)) return Adesk::kFalse;
        im->polyPoints(AcGiPrimitive::kMesh, rows * cols, pts);
        // last() is the mesh just added; the counts are needed to split its flat point list into
        // rows again.
        im->last().rows = rows;
        im->last().columns = cols;
        return Adesk::kFalse;
    }
    Adesk::Boolean shell(Adesk::UInt32 nv, const AcGePoint3d* pts, Adesk::UInt32 nf, const Adesk::Int32* faces, const void*,
                         const void*, const void*, const void*, bool) const override {
        if (!pts || nv == 0) return Adesk::kFalse;
        // a face list naming vertices that do not exist is refused as a whole
        for (Adesk::UInt32 i = 0; faces && i < nf;) {
            // The list is a run of faces, each a vertex count followed by that many indices, and
            // nf is the length of the whole list, not the number of faces. A negative count, which
            // marks a hole, is measured by its size. For {3, 0, 1, 2} nf is 4 and one face is
            // read.
            Adesk::Int32 cnt = std::abs(faces[i]);
            // Checked before the indices are read, so a count reaching past the end of the list is
            // refused without touching what lies beyond it.
            if (cnt == 0 || i + 1 + (Adesk::UInt32)cnt > nf) return Adesk::kFalse;
            for (Adesk::Int32 k = 1; k <= cnt; ++k)
                if (faces[i + k] < 0 || (Adesk::UInt32)faces[i + k] >= nv) return Adesk::kFalse;
            i += 1 + cnt;
        }
        im->polyPoints(AcGiPrimitive::kShell, nv, pts);
        // The indices are copied as they are, since the vertices were recorded in their given
        // order. Without a face list the shell holds vertices alone.
        if (faces) im->last().faces.assign(faces, faces + nf);
        return Adesk::kFalse;
    }
    // Both text calls end here. The direction and the up vector are transformed separately,
    // because a non-uniform transform stretches a text's length and height by different amounts.
    void textPrim(const AcGePoint3d& pos, const AcGeVector3d& n0, const AcGeVector3d& d0, double h, double w, double obl,
                  const std::wstring& s, const AcGiTextStyle* st) const {
        AcGeVector3d n = n0.isZeroLength() ? AcGeVector3d::kZAxis : n0.normal();
        AcGeVector3d d = d0.isZeroLength() ? anyPerp(n) : d0.normal();
        AcGeVector3d up = n.crossProduct(d);
        const AcGeMatrix3d& m = im->top();
        AcGeVector3d md = m * d, mu = m * up, mn = m * n;
        double sx = md.length(), sy = mu.length();
        AcGiPrimitive& p = im->add(AcGiPrimitive::kText);
        p.position = im->P(pos);
        // A transform that flattens the direction to nothing leaves no length to divide by, so the
        // model direction is kept.
        p.direction = sx > 0 ? md / sx : d;
        // Flipped under a mirror for the same reason as in arc(): up is later rebuilt as normal
        // cross direction.
        p.normal = (mn * (m.det() < 0 ? -1.0 : 1.0)).normal();
        p.height = h * sy;
        // The height already took the up scale, so the width factor takes only the ratio. Height
        // 2, factor 1, stretched 3 along and 1.5 up gives height 3 and factor 2; their product 6
        // is the original 2 times the stretch of 3.
        p.widthFactor = sy > 0 ? w * sx / sy : w;
        p.oblique = obl;
        p.text = s;
        if (st) {
            p.font = st->fileName();
            p.bigFont = st->bigFontFileName();
            p.backward = st->isBackward();
            p.upsideDown = st->isUpsideDown();
        }
    }
    // Without a style the font names stay unset, and the message is recorded as given, with no
    // control codes expanded.
    Adesk::Boolean text(const AcGePoint3d& pos, const AcGeVector3d& n, const AcGeVector3d& d, double h, double w, double obl,
                        const ACHAR* msg) const override {
        textPrim(pos, n, d, h, w, obl, msg ? msg : L"", nullptr);
        return Adesk::kFalse;
    }
    Adesk::Boolean text(const AcGePoint3d& pos, const AcGeVector3d& n, const AcGeVector3d& d, const ACHAR* msg, Adesk::Int32 len,
                        Adesk::Boolean raw, const AcGiTextStyle& st) const override {
        std::wstring s = msg ? msg : L"";
        // A negative length means the whole string. The cut comes before the control codes are
        // expanded, so len counts the characters as written: 3 of "%%c20" keeps just the code
        // "%%c".
        if (len >= 0 && (size_t)len < s.size()) s.resize(len);
        if (!raw) s = zktext::ExpandControlCodes(s, false);
        textPrim(pos, n, d, st.textSize(), st.xScale(), st.obliquingAngle(), s, &st);
        return Adesk::kFalse;
    }
    Adesk::Boolean xline(const AcGePoint3d& a, const AcGePoint3d& b) const override {
        // The second argument is another point on the line, not a direction, so both go through
        // the transform as points. The same holds for ray().
        AcGePoint3d pts[2] = {a, b};
        im->polyPoints(AcGiPrimitive::kXline, 2, pts);
        return Adesk::kFalse;
    }
    Adesk::Boolean ray(const AcGePoint3d& a, const AcGePoint3d& b) const override {
        AcGePoint3d pts[2] = {a, b};
        im->polyPoints(AcGiPrimitive::kRay, 2, pts);
        return Adesk::kFalse;
    }
    Adesk::Boolean pline(const AcDbPolyline& pl, Adesk::UInt32 from, Adesk::UInt32 num) const override {
        // The segments come back as calls on this same geometry, so they pass through the current
        // transform like any others. The cast is needed because the helper takes a non-const
        // geometry.
        zkgi::drawLwSegments(pl, *const_cast<Geom*>(this), from, num);
        return Adesk::kFalse;
    }
    Adesk::Boolean draw(AcDbEntity* e) const override {
        // The depth limit ends a chain of entities that draw one another. An entity beyond it is
        // skipped with kFalse, so its parent goes on with its remaining parts.
        if (!e || im->depth() >= AcGiRecordingDraw::kMaxDepth) return Adesk::kFalse;
        // While the nested entity draws, the raised depth is also stamped on its primitives by
        // add(). The traits stay as the caller left them.
        ++im->depth();
        Adesk::Boolean r = e->worldDraw(rec);
        --im->depth();
        return r;
    }
};
struct WorldGeom : Geom<AcGiWorldGeometry> {
    using Geom<AcGiWorldGeometry>::Geom;
    // Nothing to store: AcGiRecordingDraw::extents works from the recorded primitives.
    void setExtents(AcGePoint3d*) const override {}
};
struct ViewportGeom : Geom<AcGiViewportGeometry> {
    using Geom<AcGiViewportGeometry>::Geom;
};
// The plan view an entity answering false to worldDraw is asked to draw in.
struct PlanViewport : AcGiViewport {};
// Lets viewport drawing land in the same recording. Its geometry uses the recorder's Impl, and the
// other answers are passed on from the recorder, so it must not outlive that. The mutable members
// allow const accessors to hand out non-const references.
struct ViewportDraw : AcGiViewportDraw {
    AcGiRecordingDraw* rec;
    mutable ViewportGeom geom;
    mutable PlanViewport vp;
    ViewportDraw(AcGiRecordingDraw* r) : rec(r), geom(r->impl(), r) {}
    AcGiRegenType regenType() const override { return rec->regenType(); }
    Adesk::Boolean regenAbort() const override { return rec->regenAbort(); }
    AcGiSubEntityTraits& subEntityTraits() const override { return rec->subEntityTraits(); }
    AcGiGeometry* rawGeometry() const override { return &geom; }
    Adesk::Boolean isDragging() const override { return rec->isDragging(); }
    AcGiContext* context() override { return rec->context(); }
    AcGiViewport& viewport() const override { return vp; }
    AcGiViewportGeometry& geometry() const override { return geom; }
};
}  // namespace

AcGiRecordingDraw::AcGiRecordingDraw(AcGiRegenType type)
    : m_type(type), m_abort(false), m_dragging(false), m_depth(0), m_impl(new Impl(this)) {
    // Made after Impl, since the geometry keeps a pointer to it.
    m_impl->world = new WorldGeom(m_impl, this);
}
AcGiRecordingDraw::~AcGiRecordingDraw() {
    // Impl holds the only pointer to the geometry used here, so the geometry goes first.
    delete m_impl->world;
    delete m_impl;
}
AcGiSubEntityTraits& AcGiRecordingDraw::subEntityTraits() const { return m_impl->traits; }
AcGiGeometry* AcGiRecordingDraw::rawGeometry() const { return m_impl->world; }
AcGiWorldGeometry& AcGiRecordingDraw::geometry() const { return *m_impl->world; }

// An entity that answers false to worldDraw depends on the view and is asked again through
// viewportDraw. True means that an entity was given, not that it drew something.
bool AcGiRecordingDraw::drawEntity(const AcDbEntity* e) {
    if (!e) return false;
    acgiSetTraitsFromEntity(m_impl->traits, e, false);
    if (e->worldDraw(this)) return true;
    ViewportDraw vd(this);
    const_cast<AcDbEntity*>(e)->viewportDraw(&vd);
    return true;
}
namespace {
// The recorder's traits seen as a drawable's traits.
struct DrawableTraits : AcGiDrawableTraits {
    AcGiSubEntityTraits& t;
    explicit DrawableTraits(AcGiSubEntityTraits& tr) : t(tr) {}
    void setColor(Adesk::UInt16 i) override { t.setColor(i); }
    void setTrueColor(const AcCmEntityColor& c) override { t.setTrueColor(c); }
    void setLayer(AcDbObjectId id) override { t.setLayer(id); }
    void setLineType(AcDbObjectId id) override { t.setLineType(id); }
    void setSelectionMarker(Adesk::LongPtr m) override { t.setSelectionMarker(m); }
    void setFillType(AcGiFillType f) override { t.setFillType(f); }
    void setLineWeight(AcDb::LineWeight w) override { t.setLineWeight(w); }
    void setLineTypeScale(double s) override { t.setLineTypeScale(s); }
    void setThickness(double v) override { t.setThickness(v); }
    Adesk::UInt16 color() const override { return t.color(); }
    AcCmEntityColor trueColor() const override { return t.trueColor(); }
    AcDbObjectId layerId() const override { return t.layerId(); }
    AcDbObjectId lineTypeId() const override { return t.lineTypeId(); }
    AcGiFillType fillType() const override { return t.fillType(); }
    AcDb::LineWeight lineWeight() const override { return t.lineWeight(); }
    double lineTypeScale() const override { return t.lineTypeScale(); }
    double thickness() const override { return t.thickness(); }
};
}  // namespace
bool AcGiRecordingDraw::drawDrawable(AcGiDrawable* d) {
    if (!d) return false;
    DrawableTraits dt(m_impl->traits);
    // Attributes come before drawing, because each primitive copies the traits at the moment it is
    // added.
    d->setAttributes(&dt);
    if (d->worldDraw(this)) return true;
    ViewportDraw vd(this);
    d->viewportDraw(&vd);
    return true;
}
// Adds up the world box of the recorded primitives. False means nothing contributed, and ext is
// then left freshly constructed.
bool AcGiRecordingDraw::extents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    bool any = false;
    for (const auto& p : m_prims) {
        switch (p.kind) {
        case AcGiPrimitive::kCircle:
        case AcGiPrimitive::kArc: {
            // An arc's stored points are just its ends and a circle has none, so the box is found
            // from the curve itself: centre plus two perpendicular radius vectors over the angle
            // range.
            AcGeVector3d v = p.normal.crossProduct(p.startVector);
            double s = 0, e = p.sweep;
            // The range has to run upward: a sweep of -pi/2 becomes the range from -pi/2 to 0.
            if (e < 0) std::swap(s, e);
            addTrigExtents(ext, p.center, p.startVector * p.radius, v * p.radius, s, e);
            any = true;
            break;
        }
        case AcGiPrimitive::kText: {
            AcGeVector3d up = p.normal.crossProduct(p.direction);
            // An estimate without the font: each character counts as one height times the width
            // factor. Five characters of height 2 and factor 1 give a box 10 long and 2 high,
            // measured along the text's own axes.
            double len = p.height * p.widthFactor * (double)p.text.size();
            ext.addPoint(p.position);
            ext.addPoint(p.position + up * p.height);
            ext.addPoint(p.position + p.direction * len);
            ext.addPoint(p.position + p.direction * len + up * p.height);
            any = true;
            break;
        }
        default:
            for (const auto& q : p.points) { ext.addPoint(q); any = true; }
            break;
        }
    }
    return any;
}

bool zkgi::circleThrough(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c, AcGePoint3d& center, double& r,
                         AcGeVector3d& n) {
    AcGeVector3d ab = b - a, ac = c - a;
    AcGeVector3d nn = ab.crossProduct(ac);
    double l2 = nn.lengthSqrd();
    // l2 is the square of twice the triangle's area, so points count as being on one line when
    // that doubled area is below 1e-12. The outputs are not touched in that case.
    if (l2 < 1e-24) return false;
    // The offset from a to the circumcentre. For (0,0), (2,0) and (0,2), nn is (0,0,4) and l2 is
    // 16; the sum is (32,32,0), and divided by 32 it gives the centre (1,1) and radius sqrt 2.
    AcGeVector3d t = (nn.crossProduct(ab) * ac.lengthSqrd() + ac.crossProduct(nn) * ab.lengthSqrd()) / (2 * l2);
    center = a + t;
    r = t.length();
    n = nn.normal();
    return true;
}

// ---- entities: by default the pieces they explode into
Adesk::Boolean AcDbEntity::subWorldDraw(AcGiWorldDraw* wd) {
    // Counts nested default drawings on this thread. It is separate from the recorder's depth
    // because parts are drawn by worldDraw directly, not through the geometry's draw().
    static thread_local int depth = 0;
    // The answer is kTrue even when nothing is drawn, so that the recorder does not go on to try
    // viewportDraw.
    if (!wd || wd->regenAbort() || depth >= AcGiRecordingDraw::kMaxDepth) return Adesk::kTrue;
    AcDbVoidPtrArray parts;
    if (subExplode(parts) != Acad::eOk) {
        // A failed explode may already have put some parts in the array, and they belong to this
        // function.
        for (void* p : parts) delete static_cast<AcRxObject*>(p);
        return Adesk::kTrue;
    }
    AcGiSubEntityTraits& t = wd->subEntityTraits();
    zkgi::TraitsSnapshot keep(t);
    ++depth;
    for (void* p : parts) {
        AcDbEntity* e = AcDbEntity::cast(static_cast<AcRxObject*>(p));
        if (e) {
            // The traits in force are the parent's, so by-block parts and parts on layer zero take
            // them over.
            acgiSetTraitsFromEntity(t, e, true);
            e->worldDraw(wd);
            // Put back after each part; otherwise the next by-block part would inherit from its
            // sibling instead of the parent.
            keep.restore(t);
        }
        // Outside the cast test, so that a part that is not an entity is freed as well.
        delete static_cast<AcRxObject*>(p);
    }
    --depth;
    return Adesk::kTrue;
}

// ---- text styles
AcGiTextStyle::AcGiTextStyle()
    : m_size(1), m_xscale(1), m_oblique(0), m_track(1), m_backward(false), m_upsideDown(false), m_vertical(false),
      m_underlined(false), m_overlined(false) {}
// The font goes in as a file name and the typeface stays empty, which is the case measure() has
// its second try for. Mind the order: overline comes before underline in the parameters.
AcGiTextStyle::AcGiTextStyle(const ACHAR* font, const ACHAR* big, double size, double xs, double obl, double track,
                             Adesk::Boolean back, Adesk::Boolean upside, Adesk::Boolean vert, Adesk::Boolean over,
                             Adesk::Boolean under, const ACHAR* name)
    : m_file(font ? font : L""), m_big(big ? big : L""), m_name(name ? name : L""), m_size(size), m_xscale(xs), m_oblique(obl),
      m_track(track), m_backward(back), m_upsideDown(upside), m_vertical(vert), m_underlined(under), m_overlined(over) {}
Acad::ErrorStatus AcGiTextStyle::setFont(const ACHAR* face, bool, bool, int, int) {
    // A typeface that is not empty also rules out the second try in measure().
    m_face = face ? face : L"";
    return Acad::eOk;
}
Acad::ErrorStatus AcGiTextStyle::font(AcString& face, bool& bold, bool& italic, int& cs, int& pf) const {
    face = m_face;
    bold = italic = false;
    cs = pf = 0;
    return Acad::eOk;
}
Acad::ErrorStatus AcGiTextStyle::loadStyleRec(AcDbObjectId id) {
    // A null id means the style is looked up by the name already held, in the working database. If
    // that yields no usable id, the check below refuses it and the style keeps its values.
    if (id.isNull()) {
        AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
        AcDbTextStyleTable* t = nullptr;
        if (db && db->getTextStyleTable(t) == Acad::eOk) {
            t->getAt(m_name.c_str(), id);
            t->close();
        }
    }
    if (!id.isValid() || id.isErased()) return Acad::eInvalidInput;
    auto* r = AcDbTextStyleTableRecord::cast(id.stub()->obj);
    if (!r) return Acad::eWrongObjectType;
    zkgi::styleFonts(r, m_face, m_file, m_big);
    m_name = r->name();
    // A style height of zero means the height is chosen per text, so the size already held stays.
    if (r->textSize() > 0) m_size = r->textSize();
    m_xscale = r->xScale() > 0 ? r->xScale() : 1;
    m_oblique = r->obliquingAngle();
    return Acad::eOk;
}
Acad::ErrorStatus AcGiTextStyle::measure(const ACHAR* text, bool raw, double& left, double& bottom, double& right, double& top,
                                         double& advance) const {
    std::wstring s = text ? text : L"";
    // Sizes that are zero or negative are measured as 1, so the box keeps a usable scale.
    double h = m_size > 0 ? m_size : 1, w = m_xscale > 0 ? m_xscale : 1;
    Acad::ErrorStatus es = zkgi::measureWithFont(m_face, m_file, m_big, s, raw, h, w, nullptr, left, bottom, right, top, advance);
    // A font named without an extension is an SHX file when one is found, else a TrueType typeface
    // (callers pass the typeface of a TrueType style as the font).
    size_t slash = m_file.find_last_of(L"/\\"), dot = m_file.rfind(L'.');
    // A dot before the last slash belongs to a folder: in "fonts.v2/romans" the dot is at 5 and
    // the slash at 8, so the name has no extension. In "txt.shx" the dot counts.
    bool noExt = dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash);
    if (es == Acad::eInvalidExtents && m_face.empty() && !m_file.empty() && noExt)
        es = zkgi::measureWithFont(m_file, L"", L"", s, raw, h, w, nullptr, left, bottom, right, top, advance);
    return es;
}
AcGePoint2d AcGiTextStyle::extents(const ACHAR* text, Adesk::Boolean penups, int len, Adesk::Boolean raw, AcGiWorldDraw*) const {
    std::wstring s = text ? text : L"";
    if (len >= 0 && (size_t)len < s.size()) s.resize(len);
    double l = 0, b = 0, r = 0, t = 0, adv = 0;
    // A text that cannot be measured takes no room, rather than reporting an error.
    if (measure(s.c_str(), raw, l, b, r, t, adv) != Acad::eOk) return AcGePoint2d(0, 0);
    // The width runs from the insertion point, or from the ink when that starts further left. With
    // left -0.2, right 5 and advance 5.5 it is 5.2, or 5.7 with pen-ups, where the advance may
    // reach past the ink. A left of 0.3 is not subtracted.
    double w = penups ? std::max(adv, r) - std::min(0.0, l) : r - std::min(0.0, l);
    return AcGePoint2d(std::max(0.0, w), std::max(0.0, t - b));
}
