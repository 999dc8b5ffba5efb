// Ordinate and arc length dimensions: geometry, explode, grips and filing.
#include <cmath>
#include "ent_dim_impl.h"

using namespace zkent;
using namespace zkdim;

// Two dimension classes that derive their drawing from a few stored points. The ordinate one
// measures how far a feature lies from an origin along one of two plane axes; its extents, explode
// and default text place all go through ordinateLeader. The arc length one rebuilds a Sector from
// its four points through threePoints when it needs geometry, and multiplies the sweep by the
// radius of the measured arc. Explode gathers its parts in a Pieces and ends with finish(). Filing
// handles the shared dimension part first, and values must be read back in the order they were
// written.
ZK_DEFINE_BUILTIN(AcDbOrdinateDimension, AcDbDimension, L"DIMENSION", ACRX_CONSTRUCTOR_FN(AcDbOrdinateDimension))
ZK_DEFINE_BUILTIN(AcDbArcDimension, AcDbDimension, L"ARC_DIMENSION", ACRX_CONSTRUCTOR_FN(AcDbArcDimension))

namespace {
// Width a text of this many characters takes at height h (the dimension fonts are about this wide).
double textWidth(const std::wstring& t, double h) { return 0.8 * h * (double)t.size(); }

// The leader of an ordinate dimension: from a little off the feature, square to the measured axis, with a
// jog across in its middle when the end is offset sideways.
struct OrdinateLeader {
    AcGeVector3d u, side;   // along the leader (towards its end), across it
    // Signed distances from the feature to the end: the sign of along decides which way u points,
    // the sign of across which side the jog goes to.
    double along = 0, across = 0;
    AcGePoint3d pts[4];
    // Two points for a straight leader, four with a jog.
    int count = 0;
};
// measured is the axis the value is taken along; the leader runs square to it.
OrdinateLeader ordinateLeader(const AcGeVector3d& measured, const AcGeVector3d& square, const AcGePoint3d& def,
                              const AcGePoint3d& end, const AcDbDimension::Vars& v) {
    OrdinateLeader l;
    AcGeVector3d axis = square, other = measured;
    AcGeVector3d d = end - def;
    l.along = d.dotProduct(axis);
    l.across = d.dotProduct(other);
    l.u = l.along < 0 ? -axis : axis;
    l.side = other;
    double a = std::fabs(l.along);
    // The gap at the feature is cut to the leader's length, so a very short leader does not start
    // beyond its end.
    AcGePoint3d start = def + l.u * std::fmin(v.exo, a);
    l.pts[l.count++] = start;
    if (std::fabs(l.across) > 1e-12) {
        // the jog takes two arrow sizes, or a third of a short leader
        double j = std::fmin(2 * v.asz, a / 3);
        // The jog is centred on the leader's middle. With a = 3 and asz = 0.18, j is 0.36 and the
        // jog runs from 1.32 to 1.68; with a = 0.6, j is 0.2 and it runs from 0.2 to 0.4.
        l.pts[l.count++] = def + l.u * (a / 2 - j / 2);
        l.pts[l.count++] = def + other * l.across + l.u * (a / 2 + j / 2);
    }
    l.pts[l.count++] = end;
    return l;
}

// The radius of the measured arc, in the dimension's plane (0 when its first end is the centre).
double measuredRadius(const AcGePoint3d& c, const AcGePoint3d& x1, const AcGeVector3d& n) {
    AcGeVector3d d = x1 - c;
    // Dropping the part along n keeps a height difference from lengthening the radius: d = (3, 4,
    // 7) with n along z gives 5, not 8.6.
    d -= n * d.dotProduct(n);
    return d.length();
}
}  // namespace

// ---- ordinate
AcDbOrdinateDimension::AcDbOrdinateDimension() : m_xAxis(true) {}
AcDbOrdinateDimension::AcDbOrdinateDimension(bool useXAxis, const AcGePoint3d& def, const AcGePoint3d& end, const ACHAR* text,
                                             AcDbObjectId style)
    : m_def(def), m_end(end), m_xAxis(useXAxis) {
    setDimensionText(text);
    setDimensionStyle(style);
}
// y is a quarter turn on from x, and m_hdir turns both. m_xAxis selects the measured axis,
// !m_xAxis the one the leader runs along.
AcGeVector3d AcDbOrdinateDimension::axis(bool x) const { return ocsDir(m_hdir + (x ? 0 : kPi / 2), m_normal); }
Acad::ErrorStatus AcDbOrdinateDimension::setHorizontalRotation(double a) {
    if (!std::isfinite(a)) return Acad::eInvalidInput;
    m_hdir = normAngle(a);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbOrdinateDimension::measurement(double& v) const {
    // Where the leader ends has no part in the value. With origin (1, 1), feature (4, 6) and no
    // rotation, the x value is 3 and the y value 5.
    v = std::fabs((m_def - m_origin).dotProduct(axis(m_xAxis)));
    return Acad::eOk;
}
AcGePoint3d AcDbOrdinateDimension::defaultTextPosition() const {
    Vars v = styleVars();
    OrdinateLeader l = ordinateLeader(axis(m_xAxis), axis(!m_xAxis), m_def, m_end, v);
    // the text reads across the page at the leader's end
    double half = m_xAxis ? v.txt / 2 : textWidth(formattedText(), v.txt) / 2;
    // The text's centre goes beyond the end by the gap and half the text's size along the leader.
    // With txt 0.18 and gap 0.09, an x ordinate moves it 0.18, a y ordinate of four characters
    // 0.09 + 0.288 = 0.378.
    return m_end + l.u * (v.gap + half);
}
Acad::ErrorStatus AcDbOrdinateDimension::subTransformBy(const AcGeMatrix3d& m) {
    // the measured axes turn with the dimension
    AcGeVector3d x = axis(true);
    // axis() depends on m_normal, so the direction is taken before dimTransform and turned back
    // into an angle against the normal that holds afterwards.
    Acad::ErrorStatus es = dimTransform(m);
    if (es != Acad::eOk) return es;
    x.transformBy(m);
    m_hdir = ocsAngle(x, m_normal);
    for (AcGePoint3d* p : {&m_origin, &m_def, &m_end}) p->transformBy(m);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbOrdinateDimension::subGetGeomExtents(AcDbExtents& ext) const {
    ext = AcDbExtents();
    OrdinateLeader l = ordinateLeader(axis(m_xAxis), axis(!m_xAxis), m_def, m_end, styleVars());
    addPoints(ext, {m_def, textPosition()});
    for (int i = 0; i < l.count; ++i) ext.addPoint(l.pts[i]);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbOrdinateDimension::subExplode(AcDbVoidPtrArray& ents) const {
    if (!finiteAll({m_origin, m_def, m_end})) return Acad::eInvalidInput;
    Pieces out(this, ents);
    OrdinateLeader l = ordinateLeader(axis(m_xAxis), axis(!m_xAxis), m_def, m_end, out.vars());
    for (int i = 0; i + 1 < l.count; ++i) out.line(l.pts[i], l.pts[i + 1]);
    // The text follows the x axis for both kinds, which is why defaultTextPosition needs half the
    // height for one and half the width for the other.
    out.text(readableAngle(axis(true), m_normal));
    return out.finish();
}
Acad::ErrorStatus AcDbOrdinateDimension::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    pts.append(m_def);
    pts.append(m_end);
    pts.append(textPosition());
    return Acad::eOk;
}
Acad::ErrorStatus AcDbOrdinateDimension::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    // The whole list is checked before anything moves, so a bad index leaves the dimension
    // unchanged. The numbers follow subGetGripPoints.
    for (int i = 0; i < idx.length(); ++i)
        if (idx[i] < 0 || idx[i] > 2) return Acad::eInvalidIndex;
    // Read before the moves: a default position is worked out from m_end, and reading it later
    // would add the offset twice.
    AcGePoint3d text = textPosition();
    if (idx.contains(0)) m_def += offset;
    if (idx.contains(1)) m_end += offset;
    if (idx.contains(2)) setTextPosition(text + offset);
    // a text the user placed goes along with the leader's end
    else if (idx.contains(1) && !isUsingDefaultTextPosition()) setTextPosition(text + offset);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbOrdinateDimension::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbDimension::dwgOutFields(f);
    for (const AcGePoint3d* p : {&m_origin, &m_def, &m_end}) f->writePoint3d(*p);
    f->writeBool(m_xAxis);
    f->writeDouble(m_hdir);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbOrdinateDimension::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(f);
    if (es != Acad::eOk) return es;
    for (AcGePoint3d* p : {&m_origin, &m_def, &m_end}) f->readPoint3d(p);
    bool x = true;
    f->readBool(&x);
    m_xAxis = x;
    double h = 0;
    f->readDouble(&h);
    // A filed rotation that is not finite becomes 0, since setHorizontalRotation does not let one
    // in either.
    m_hdir = std::isfinite(h) ? normAngle(h) : 0;
    return f->filerStatus();
}
Acad::ErrorStatus AcDbOrdinateDimension::dxfOutFields(AcDbDxfFiler* f) const {
    // 64: measured along x
    dimOut(f, 6 | (m_xAxis ? 64 : 0));
    // the measured axes of a turned dimension, as the negative angle from them to the plane's x axis
    if (m_hdir != 0) f->writeDouble(51, -m_hdir * kDeg);
    f->writeString(100, L"AcDbOrdinateDimension");
    f->writePoint3d(13, m_def);
    f->writePoint3d(14, m_end);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbOrdinateDimension::dxfInFields(AcDbDxfFiler* f) {
    Groups g;
    Acad::ErrorStatus es = dimIn(f, g);
    if (es != Acad::eOk) return es;
    m_origin = g.def;
    m_def = g.x1;
    m_end = g.x2;
    m_xAxis = (g.flags & 64) != 0;
    m_hdir = normAngle(g.horizontal);
    return es;
}

// ---- arc length
AcDbArcDimension::AcDbArcDimension() : m_startParam(0), m_endParam(0), m_partial(false), m_hasLeader(false), m_symbol(0) {}
AcDbArcDimension::AcDbArcDimension(const AcGePoint3d& c, const AcGePoint3d& x1, const AcGePoint3d& x2, const AcGePoint3d& arc,
                                   const ACHAR* text, AcDbObjectId style)
    : m_center(c), m_x1(x1), m_x2(x2), m_arc(arc), m_startParam(0), m_endParam(0), m_partial(false), m_hasLeader(false),
      m_symbol(0) {
    setDimensionText(text);
    setDimensionStyle(style);
    // The params follow from the points and stay 0 when these give no sector. The end is not
    // wrapped: a start of 350 degrees with a sweep of 20 gives 370.
    Sector s = threePoints(c, x1, x2, arc, m_normal);
    if (s.ok) {
        m_startParam = s.start;
        m_endParam = s.start + s.sweep;
    }
}
Acad::ErrorStatus AcDbArcDimension::setArcSymbolType(int t) {
    if (t < 0 || t > 2) return Acad::eInvalidInput;
    // The own value under 90 is set first and m_symbol follows on success, so a refused change
    // leaves m_symbol as it was.
    Acad::ErrorStatus es = setOwnVar(90, t);
    if (es == Acad::eOk) m_symbol = t;
    return es;
}
int AcDbArcDimension::arcSymbolType() const {
    int t = 0;
    if (ownVar(90, t) && t >= 0 && t <= 2) return t;
    return m_symbol;
}
Acad::ErrorStatus AcDbArcDimension::measurement(double& v) const {
    Sector s = threePoints(m_center, m_x1, m_x2, m_arc, m_normal);
    // The radius comes from m_x1, not from s.r, which belongs to the dimension arc through m_arc.
    // A radius of 5 over a quarter turn gives 7.85 however far out the dimension arc is. Without a
    // sector the value is 0 and the status still eOk.
    v = s.ok ? measuredRadius(m_center, m_x1, m_normal) * s.sweep : 0;
    return Acad::eOk;
}
AcGePoint3d AcDbArcDimension::defaultTextPosition() const {
    Sector s = threePoints(m_center, m_x1, m_x2, m_arc, m_normal);
    return s.ok ? angularText(s, m_normal, styleVars()) : m_arc;
}
Acad::ErrorStatus AcDbArcDimension::subTransformBy(const AcGeMatrix3d& m) {
    Acad::ErrorStatus es = dimTransform(m);
    if (es != Acad::eOk) return es;
    for (AcGePoint3d* p : {&m_center, &m_x1, &m_x2, &m_arc, &m_leader1, &m_leader2}) p->transformBy(m);
    Sector s = threePoints(m_center, m_x1, m_x2, m_arc, m_normal);
    if (s.ok) {
        m_startParam = s.start;
        m_endParam = s.start + s.sweep;
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArcDimension::subGetGeomExtents(AcDbExtents& ext) const {
    angularExtents(this, threePoints(m_center, m_x1, m_x2, m_arc, m_normal), {m_x1, m_x2}, ext);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArcDimension::subExplode(AcDbVoidPtrArray& ents) const {
    Sector s = threePoints(m_center, m_x1, m_x2, m_arc, m_normal);
    if (!s.ok || measuredRadius(m_center, m_x1, m_normal) <= 1e-12) return Acad::eInvalidInput;
    Pieces out(this, ents);
    const Vars& v = out.vars();
    const AcGeVector3d& n = m_normal;
    angularPieces(out, this, s);
    // The text runs along the tangent at the arc's middle, a quarter turn on from the radius
    // there: a sector from 0 to 90 degrees gives 135 before readableAngle.
    double angle = readableAngle(ocsDir(s.start + s.sweep / 2 + kPi / 2, n), n);
    // the arc symbol: a small arch before the value or over it
    const int symbol = arcSymbolType();
    if (symbol != 2 && v.txt > 0) {
        AcGePoint3d at = textPosition();
        double w = textWidth(formattedText(), v.txt);
        AcGeVector3d along = ocsDir(angle, n), up = ocsDir(angle + kPi / 2, n);
        double r = v.txt * 0.4;
        // Type 0 sets the centre back by half the text's width, the gap and the radius, so the
        // arch clears the text by the gap. Type 1 puts it above the text.
        AcGePoint3d c = symbol == 0 ? at - along * (w / 2 + v.gap + r) - up * (v.txt * 0.3)
                                      : at + up * (v.txt / 2 + v.gap);
        // kPi / 9 is 20 degrees, so the arch runs from 20 to 160 degrees against the text's
        // direction.
        out.arc(c, r, normAngle(angle + kPi / 9), normAngle(angle + kPi - kPi / 9));
    }
    // the leader from the text to the measured arc, when it has one
    if (m_hasLeader) out.line(m_leader1, m_leader2);
    return out.finish();
}
Acad::ErrorStatus AcDbArcDimension::subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray&, AcDbIntArray&) const {
    for (const AcGePoint3d& p : {m_x1, m_x2, m_arc, m_center, textPosition()}) pts.append(p);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArcDimension::subMoveGripPointsAt(const AcDbIntArray& idx, const AcGeVector3d& offset) {
    for (int i = 0; i < idx.length(); ++i)
        if (idx[i] < 0 || idx[i] > 4) return Acad::eInvalidIndex;
    // Taken before the points move, because a default position depends on them and would already
    // include the shift.
    AcGePoint3d text = textPosition();
    if (idx.contains(0)) m_x1 += offset;
    if (idx.contains(1)) m_x2 += offset;
    if (idx.contains(2)) m_arc += offset;
    if (idx.contains(3)) m_center += offset;
    if (idx.contains(4)) setTextPosition(text + offset);
    Sector s = threePoints(m_center, m_x1, m_x2, m_arc, m_normal);
    if (s.ok) {
        m_startParam = s.start;
        m_endParam = s.start + s.sweep;
    }
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArcDimension::dwgOutFields(AcDbDwgFiler* f) const {
    AcDbDimension::dwgOutFields(f);
    for (const AcGePoint3d* p : {&m_center, &m_x1, &m_x2, &m_arc, &m_leader1, &m_leader2}) f->writePoint3d(*p);
    f->writeDouble(m_startParam);
    f->writeDouble(m_endParam);
    f->writeBool(m_partial);
    f->writeBool(m_hasLeader);
    // Filed through arcSymbolType(), so an own value in range goes out in place of m_symbol.
    f->writeInt16((Adesk::Int16)arcSymbolType());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbArcDimension::dwgInFields(AcDbDwgFiler* f) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(f);
    if (es != Acad::eOk) return es;
    for (AcGePoint3d* p : {&m_center, &m_x1, &m_x2, &m_arc, &m_leader1, &m_leader2}) f->readPoint3d(p);
    f->readDouble(&m_startParam);
    f->readDouble(&m_endParam);
    bool partial = false, leader = false;
    Adesk::Int16 symbol = 0;
    f->readBool(&partial);
    f->readBool(&leader);
    f->readInt16(&symbol);
    m_partial = partial;
    m_hasLeader = leader;
    m_symbol = symbol >= 0 && symbol <= 2 ? symbol : 0;
    return f->filerStatus();
}
Acad::ErrorStatus AcDbArcDimension::dxfOutFields(AcDbDxfFiler* f) const {
    dimOut(f, 5);
    f->writeString(100, L"AcDbArcDimension");
    // The arc point is not among these groups; dxfInFields takes it from g.def.
    f->writePoint3d(13, m_x1);
    f->writePoint3d(14, m_x2);
    f->writePoint3d(15, m_center);
    f->writeDouble(40, m_startParam);
    f->writeDouble(41, m_endParam);
    f->writeInt16(70, m_partial ? 1 : 0);
    f->writeInt16(71, m_hasLeader ? 1 : 0);
    f->writePoint3d(16, m_leader1);
    f->writePoint3d(17, m_leader2);
    return f->filerStatus();
}
Acad::ErrorStatus AcDbArcDimension::dxfInFields(AcDbDxfFiler* f) {
    Groups g;
    Acad::ErrorStatus es = dimIn(f, g);
    if (es != Acad::eOk) return es;
    m_arc = g.def;
    m_x1 = g.x1;
    m_x2 = g.x2;
    m_center = g.p15;
    m_startParam = g.arc40;
    m_endParam = g.arc41;
    m_partial = g.arc70 != 0;
    m_hasLeader = g.arc71 != 0;
    m_leader1 = g.arc16;
    m_leader2 = g.p17;
    return es;
}
