// Property listings (LIST) of every kind: the common lines, then the kind's own values.
#include <algorithm>
#include <cmath>
#include "entdxf.h"

using namespace zkent;

namespace {
// Lengths with the drawing's precision (LUPREC), angles in degrees with AUPREC.
int lenPrec(const AcDbEntity* e) {
    // An entity that is not in a database yet takes its precision from the working database, and 4
    // decimals if there is none. The clamp keeps the result between 0 and 8, as it goes straight
    // into the * of a printf format.
    AcDbDatabase* db = e->database() ? e->database() : acdbHostApplicationServices()->workingDatabase();
    int p = db ? db->luprec() : 4;
    return std::max(0, std::min(8, p));
}
// Same fallbacks as lenPrec, but with no database at all the result is 0, so angles print as whole
// degrees.
int angPrec(const AcDbEntity* e) {
    AcDbDatabase* db = e->database() ? e->database() : acdbHostApplicationServices()->workingDatabase();
    int p = db ? db->auprec() : 0;
    return std::max(0, std::min(8, p));
}
// Formats the lines of one entity's listing. Both precisions are read once, on construction, so a
// whole listing uses the same number of decimals. Labels are right-aligned in 24 columns; that
// width is a minimum, so a longer label is printed whole and pushes its values to the right.
struct Lister {
    const AcDbEntity* e;
    int lp, ap;
    explicit Lister(const AcDbEntity* ent) : e(ent), lp(lenPrec(ent)), ap(angPrec(ent)) {}
    void point(const wchar_t* label, const AcGePoint3d& p) const {
        // Every * takes an int from the argument list, so lp has to stand before each coordinate;
        // leaving one out would shift all later arguments.
        acutPrintf(L"\n%24ls X=%10.*f  Y=%10.*f  Z=%10.*f", label, lp, p.x, lp, p.y, lp, p.z);
    }
    void vector(const wchar_t* label, const AcGeVector3d& v) const {
        acutPrintf(L"\n%24ls X=%10.*f  Y=%10.*f  Z=%10.*f", label, lp, v.x, lp, v.y, lp, v.z);
    }
    void real(const wchar_t* label, double v) const { acutPrintf(L"\n%24ls %10.*f", label, lp, v); }
    // Takes radians, as the entities store them: pi/2 with a precision of 0 prints as 90.
    void angle(const wchar_t* label, double radians) const { acutPrintf(L"\n%24ls %10.*f", label, ap, radians * kDeg); }
    void integer(const wchar_t* label, long v) const { acutPrintf(L"\n%24ls %10ld", label, v); }
    // The quotes keep an empty string visible as "" and show blanks at either end.
    void text(const wchar_t* label, const std::wstring& s) const { acutPrintf(L"\n%24ls \"%ls\"", label, s.c_str()); }
    void line(const wchar_t* s) const { acutPrintf(L"\n%24ls", s); }
    // The direction is listed when it differs from the Z axis by more than the default tolerance
    // of isEqualTo, so entities in the usual plane get no extra line.
    void normal(const AcGeVector3d& n) const {
        if (!n.isEqualTo(AcGeVector3d::kZAxis)) vector(L"Extrusion direction:", n);
    }
    // The test is for exactly zero: a negative thickness, which extrudes against the normal, is
    // listed too.
    void thickness(double t) const {
        if (t != 0) real(L"Thickness", t);
    }
};
// Gives an empty name for a null id, for an id whose object is not in memory, and for an object
// that is not a symbol table record. The stub is only looked at once the id is known to be valid.
std::wstring recordName(AcDbObjectId id) {
    if (!id.isValid() || !id.stub()->obj) return L"";
    auto* r = AcDbSymbolTableRecord::cast(id.stub()->obj);
    return r ? std::wstring(r->name()) : std::wstring();
}
// Measures the length as the distance along the curve at its end parameter. If either query fails,
// the line is left out rather than printed as 0.
void curveLength(const Lister& l, const AcDbCurve* c, const wchar_t* label) {
    double e = 0, d = 0;
    if (c->getEndParam(e) == Acad::eOk && c->getDistAtParam(e, d) == Acad::eOk) l.real(label, d);
}
// Shared by texts, attributes and attribute definitions. It prints no common entity lines, so the
// caller has to run AcDbEntity::subList first.
void listText(const Lister& l, const AcDbText* t) {
    l.text(L"Style =", recordName(t->textStyle()));
    // Both tables are indexed by the numeric value of the mode, so their order must follow the
    // enums. The clamp below maps a value outside a table to its nearest end, for example a
    // horizontal mode of 7 to "fit".
    const wchar_t* modes[] = {L"left", L"center", L"right", L"aligned", L"middle", L"fit"};
    const wchar_t* vmodes[] = {L"baseline", L"bottom", L"middle", L"top"};
    if (t->isDefaultAlignment()) {
        l.point(L"start point,", t->position());
    } else {
        l.point(L"start point,", t->position());
        l.point(L"alignment point,", t->alignmentPoint());
    }
    acutPrintf(L"\n%24ls %ls %ls", L"justify", vmodes[std::min(3, std::max(0, (int)t->verticalMode()))],
               modes[std::min(5, std::max(0, (int)t->horizontalMode()))]);
    l.real(L"height", t->height());
    l.text(L"text", t->textStringConst());
    l.angle(L"rotation angle", t->rotation());
    l.real(L"width scale factor", t->widthFactor());
    l.angle(L"obliquing angle", t->oblique());
    std::wstring gen = t->isMirroredInX() ? (t->isMirroredInY() ? L"Backward, Upside down" : L"Backward")
                                          : (t->isMirroredInY() ? L"Upside down" : L"Normal");
    acutPrintf(L"\n%24ls %ls", L"generation", gen.c_str());
    l.normal(t->normal());
    l.thickness(t->thickness());
}
// Attributes and their definitions share the flag bits but no base that holds them.
template <class Att>
void listAttFlags(const Att* a) {
    // Each flag brings its own leading blank, which is why the format has none between label and
    // value and why " Normal" starts with one. An invisible preset attribute prints as "Flags:
    // Invisible Preset".
    std::wstring flags;
    if (a->isInvisible()) flags += L" Invisible";
    if (a->isConstant()) flags += L" Constant";
    if (a->isVerifiable()) flags += L" Verify";
    if (a->isPreset()) flags += L" Preset";
    acutPrintf(L"\n%24ls%ls", L"Flags:", flags.empty() ? L" Normal" : flags.c_str());
}
}  // namespace

void AcDbLine::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    l.point(L"from point,", m_start);
    l.point(L"to point,", m_end);
    AcGeVector3d d = m_end - m_start;
    // atan2 gives -pi to pi, so negative results are moved up a full turn: a line from (0,0) to
    // (1,-1) lists 315 degrees, not -45. The angle is taken in the world XY plane, whatever the
    // line's normal; a line parallel to Z gives 0.
    double a = std::atan2(d.y, d.x);
    if (a < 0) a += kTwoPi;
    l.real(L"Length =", d.length());
    l.angle(L"Angle in XY Plane =", a);
    l.real(L"Delta X =", d.x);
    l.real(L"Delta Y =", d.y);
    l.real(L"Delta Z =", d.z);
    l.normal(m_normal);
    l.thickness(m_thickness);
}
void AcDbCircle::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    l.point(L"center point,", m_center);
    l.real(L"radius", m_radius);
    l.real(L"circumference", circumference());
    double a = 0;
    getArea(a);
    l.real(L"area", a);
    l.normal(m_normal);
    l.thickness(m_thickness);
}
void AcDbArc::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    l.point(L"center point,", m_center);
    l.real(L"radius", m_radius);
    l.angle(L"start angle", m_startAng);
    l.angle(L"end angle", m_endAng);
    l.real(L"length", length());
    // The sweep is not printed as end minus start, since that goes negative when the arc passes
    // the zero angle: from 350 to 10 degrees it would give -340.
    l.angle(L"total angle", totalAngle());
    l.normal(m_normal);
    l.thickness(m_thickness);
}
void AcDbEllipse::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    l.point(L"Center:", m_center);
    l.vector(L"Major Axis:", m_major);
    l.vector(L"Minor Axis:", minorAxis());
    l.real(L"Radius Ratio:", m_ratio);
    // A closed ellipse has no ends, so its angles would tell nothing.
    if (!isClosed()) {
        l.angle(L"Start Angle:", startAngle());
        l.angle(L"End Angle:", endAngle());
    }
    double a = 0;
    // The area is listed only when it can be computed; an open ellipse or a failed query must not
    // show up as an area of 0.
    if (getArea(a) == Acad::eOk) l.real(L"Area:", a);
    curveLength(l, this, L"Length:");
    l.normal(m_normal);
}
void AcDbPolyline::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    l.line(m_closed ? L"Closed" : L"Open");
    // w is used again in the vertex loop: it is 0 there unless a constant width was found, and
    // that decides whether widths are repeated per vertex.
    double w = 0;
    if (getConstantWidth(w) == Acad::eOk) l.real(L"Constant width", w);
    double a = 0;
    if (getArea(a) == Acad::eOk) l.real(L"area", a);
    l.real(m_closed ? L"perimeter" : L"length", length());
    l.real(L"elevation", m_elevation);
    for (unsigned i = 0; i < numVerts(); ++i) {
        AcGePoint3d p;
        getPointAt(i, p);
        l.point(L"at point", p);
        const Vertex& v = m_v[i];
        // Widths are listed for a tapered segment, or for an even, non-zero one when no constant
        // width was printed above. With a constant width of 0.5 every vertex has 0.5 and 0.5, so
        // the loop adds nothing; with mixed widths w is 0 and a vertex of 0.5 and 0.5 is listed.
        if (v.startWidth != v.endWidth || (v.startWidth != 0 && w == 0)) {
            l.real(L"starting width", v.startWidth);
            l.real(L"ending width", v.endWidth);
        }
        // A bulge belongs to the segment that starts at its vertex. The last vertex of an open
        // polyline starts none, so a bulge stored there is passed over: with 4 vertices and 3
        // segments, i = 3 fails the test.
        if (v.bulge != 0 && i < numSegments()) {
            l.real(L"bulge", v.bulge);
            AcGeCircArc3d arc;
            if (getArcSegAt(i, arc) == Acad::eOk) {
                l.point(L"center", arc.center());
                l.real(L"radius", arc.radius());
            }
        }
    }
    l.normal(m_normal);
    l.thickness(m_thickness);
}
void AcDbText::subList() const {
    AcDbEntity::subList();
    listText(Lister(this), this);
}
// Calls AcDbEntity::subList and listText rather than AcDbText::subList, so that one Lister serves
// all the lines. The text string is the default value here, so it is printed twice: as "text" and
// as "Default:".
void AcDbAttributeDefinition::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    listText(l, this);
    l.text(L"Tag:", m_tag);
    l.text(L"Prompt:", m_prompt);
    l.text(L"Default:", textStringConst());
    listAttFlags(this);
}
// Built like the attribute definition's listing, but the text string is the attribute's value and
// there is no prompt.
void AcDbAttribute::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    listText(l, this);
    l.text(L"Tag:", m_tag);
    l.text(L"Value:", textStringConst());
    listAttFlags(this);
}
void AcDbBlockReference::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    l.text(L"Block Name:", recordName(m_block));
    l.point(L"at point,", m_position);
    l.real(L"X scale factor:", m_scale.sx);
    l.real(L"Y scale factor:", m_scale.sy);
    l.angle(L"rotation angle:", m_rotation);
    l.real(L"Z scale factor:", m_scale.sz);
    l.normal(m_normal);
    // The attributes follow the reference's own lines, each through its own list(). Null and
    // erased ids are skipped first; the cast then drops an id whose object is not loaded or is not
    // an attribute.
    for (AcDbObjectId id : m_attribs) {
        if (!id.isValid() || id.isErased()) continue;
        if (auto* a = AcDbAttribute::cast(id.stub()->obj)) a->list();
    }
}
void AcDbMText::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    l.point(L"Location:", m_location);
    l.real(L"Width:", m_width);
    l.vector(L"Normal:", m_normal);
    l.angle(L"Rotation:", m_rotation);
    l.text(L"Text style:", recordName(m_style));
    l.real(L"Text height:", m_height);
    l.real(L"Line spacing:", m_spacing);
    // Attachment values start at 1 and run row by row, hence the minus 1: 5 gives index 4,
    // "MiddleCenter". The order must stay in step with the enum.
    const wchar_t* att[] = {L"TopLeft", L"TopCenter", L"TopRight", L"MiddleLeft", L"MiddleCenter", L"MiddleRight",
                            L"BottomLeft", L"BottomCenter", L"BottomRight"};
    acutPrintf(L"\n%24ls %ls", L"Attachment:", att[std::min(8, std::max(0, (int)m_attach - 1))]);
    // Flow values start at 1 as well. A value outside the table shows as the nearest entry, so the
    // index stays within bounds.
    const wchar_t* flow[] = {L"Left to right", L"Right to left", L"Top to bottom", L"Bottom to top", L"By style"};
    acutPrintf(L"\n%24ls %ls", L"Flow direction:", flow[std::min(4, std::max(0, (int)m_flow - 1))]);
    // The raw contents are listed, format codes included, not the stripped text.
    l.text(L"Contents:", m_contents);
}
void AcDbPoint::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    l.point(L"at point,", m_position);
    l.normal(m_normal);
    l.thickness(m_thickness);
}
void AcDbSolid::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    const wchar_t* names[] = {L"1st corner,", L"2nd corner,", L"3rd corner,", L"4th corner,"};
    // Corners are listed in storage order. The outline of a solid runs 1, 2, 4, 3, so the 3rd and
    // 4th are not in the order met when walking round it.
    for (int i = 0; i < 4; ++i) l.point(names[i], m_pts[i]);
    l.normal(m_normal);
    l.thickness(m_thickness);
}
void AcDb2dPolyline::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    // Indexed by the numeric polyline type; the 3D polyline has a table of its own because it has
    // no fit curve type.
    const wchar_t* types[] = {L"Simple", L"Fit curve", L"Quadratic spline", L"Cubic spline"};
    acutPrintf(L"\n%24ls %ls", m_closed ? L"Closed" : L"Open", types[std::min(3, std::max(0, (int)m_type))]);
    double a = 0;
    if (getArea(a) == Acad::eOk) l.real(L"area", a);
    curveLength(l, this, m_closed ? L"perimeter" : L"length");
    l.real(L"elevation", m_elevation);
    for (AcDbVertex* v : vertices()) {
        auto* v2 = AcDb2dVertex::cast(v);
        // The cast leaves null for any vertex that is not a 2D one, and such a vertex is skipped.
        if (!v2) continue;
        acutPrintf(L"\n%24ls", L"VERTEX");
        // The position is asked of the polyline, which is given the vertex, while the 3D polyline
        // reads it from the vertex directly.
        l.point(L"at point,", vertexPosition(*v2));
        // Both widths are printed as soon as one is non-zero, so a taper from 0 to 0.5 shows its
        // zero end too.
        if (v2->startWidth() != 0 || v2->endWidth() != 0) {
            l.real(L"starting width", v2->startWidth());
            l.real(L"ending width", v2->endWidth());
        }
        if (v2->bulge() != 0) l.real(L"bulge", v2->bulge());
    }
    l.normal(m_normal);
    l.thickness(m_thickness);
}
void AcDb3dPolyline::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    const wchar_t* types[] = {L"Simple", L"Quadratic spline", L"Cubic spline"};
    acutPrintf(L"\n%24ls %ls", m_closed ? L"Closed" : L"Open", types[std::min(2, std::max(0, (int)m_type))]);
    curveLength(l, this, m_closed ? L"perimeter" : L"length");
    for (AcDbVertex* v : vertices()) {
        auto* v3 = AcDb3dPolylineVertex::cast(v);
        if (!v3) continue;
        acutPrintf(L"\n%24ls", L"VERTEX");
        l.point(L"at point,", v3->position());
    }
}
void AcDbHatch::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    acutPrintf(L"\n%24ls %ls", L"Hatch pattern", m_pattern.c_str());
    // A solid fill has no pattern lines, so scale and angle would mean nothing.
    if (!isSolidFill()) {
        l.real(L"Hatch scale", m_scale);
        l.angle(L"Hatch angle", m_angle);
    }
    l.integer(L"Loops", numLoops());
    double a = 0;
    if (getArea(a) == Acad::eOk) l.real(L"Area", a);
    acutPrintf(L"\n%24ls %ls", L"Associative:", m_assoc ? L"Yes" : L"No");
    l.real(L"Elevation", m_elevation);
    l.normal(m_normal);
}
void AcDbSpline::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    curveLength(l, this, L"Length:");
    // The order of a spline is its degree plus one: a cubic has degree 3 and lists 4.
    l.integer(L"Order:", m_degree + 1);
    // The first piece is made a std::wstring because two bare literals cannot be joined with +. A
    // spline that is not planar gets no word for it, while the other two properties are always
    // stated.
    std::wstring props = std::wstring(isPlanar() ? L"Planar, " : L"") + (isRational() ? L"Rational, " : L"Non-Rational, ") +
                         (m_periodic ? L"Periodic" : L"Non-Periodic");
    acutPrintf(L"\n%24ls %ls", L"Properties:", props.c_str());
    double s = 0, e = 0;
    getStartParam(s);
    getEndParam(e);
    acutPrintf(L"\n%24ls %10.*f", L"Parametric Range: Start", l.lp, s);
    acutPrintf(L"\n%24ls %10.*f", L"End", l.lp, e);
    l.integer(L"Number of control points:", m_ctrl.length());
    for (const auto& p : m_ctrl) l.point(L"Control Points:", p);
    // The count is printed even when it is 0. The tolerance belongs to the fit points, so it is
    // listed only if there are some.
    l.integer(L"Number of fit points:", m_fit.length());
    for (const auto& p : m_fit) l.point(L"User Data: Fit Points", p);
    if (!m_fit.isEmpty()) l.real(L"Fit Point Tolerance:", m_fitTol);
}
void AcDbRegion::subList() const {
    AcDbEntity::subList();
    Lister l(this);
    double a = 0, p = 0;
    getArea(a);
    getPerimeter(p);
    l.real(L"Area:", a);
    l.real(L"Perimeter:", p);
    AcDbExtents ext;
    // Both corner lines depend on the extents being found; without them the listing ends at the
    // perimeter.
    if (subGetGeomExtents(ext) == Acad::eOk) {
        l.point(L"Bounding Box: Lower Bound", ext.minPoint());
        l.point(L"Upper Bound", ext.maxPoint());
    }
}
