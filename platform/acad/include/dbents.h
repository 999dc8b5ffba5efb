/*
 * Declares the drawing-database entities for curves, text, attributes, block inserts, solids,
 * hatches, regions and viewports, together with a small point-containment query over regions.
 * Entities keep their data in private members, set mostly through setters that report an error
 * status, and override hooks to be filed as DWG or DXF, drawn, transformed and measured. Curves
 * share one parameter scheme: start and end parameter bound a range, and getPointAtParam maps it
 * to points. Block references and vertex-owning polylines reach their sub-entities by object id
 * once in a database, whereas hatches, regions and solids hold heap objects through raw pointers,
 * so ownership matters there.
 */
#pragma once
// Entities of the first kinds: curves (line, circle) and single-line text.
#include "dbmain.h"
#include "acgi.h"

// Base contract of the curves. A derived class supplies the parameter range and getPointAtParam,
// and the generic distance, parameter and nearest-point methods then work for it. AcDbEllipse and
// AcDbSpline rely on that; lines, circles, arcs and polylines override several of the generic
// methods with their own. A change to a generic body therefore reaches some curve kinds and not
// others.
class ACAD_API AcDbCurve : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbCurve);
    // Open and non-periodic are the defaults, so a class that can close on itself has to override
    // this; the circle, ellipse, polylines and spline do.
    virtual bool isClosed() const { return false; }
    virtual bool isPeriodic() const { return false; }
    // The defaults from here to getPointAtParam leave the output argument untouched. A caller that
    // ignores the status goes on with whatever its variable held before.
    virtual Acad::ErrorStatus getStartParam(double&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getEndParam(double&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getStartPoint(AcGePoint3d&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getEndPoint(AcGePoint3d&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getPointAtParam(double, AcGePoint3d&) const { return Acad::eNotImplementedYet; }
    // The generic forms below work from getPointAtParam and the parameter range.
    virtual Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& param) const;
    // Inverse of getParamAtDist. A class that overrides one with its own formula should keep the
    // other consistent, so that a parameter turned into a distance and back returns to the same
    // place.
    virtual Acad::ErrorStatus getDistAtParam(double param, double& dist) const;
    virtual Acad::ErrorStatus getParamAtDist(double dist, double& param) const;
    // No class in this header overrides getDistAtPoint or getPointAtDist, so these two bodies
    // answer for lines, arcs, polylines and splines alike.
    virtual Acad::ErrorStatus getDistAtPoint(const AcGePoint3d& p, double& dist) const;
    virtual Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& p) const;
    // The nearest point of the curve itself (extend is not supported: eNotApplicable).
    virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const;
    // AcDbSpline and AcDb3dPolyline do not override this, so asking either for its area gives
    // eNotImplementedYet.
    virtual Acad::ErrorStatus getArea(double&) const { return Acad::eNotImplementedYet; }
protected:
    // Object snap for curves that bring no version of their own, AcDbSpline among them. The line,
    // circle, arc, ellipse and polyline classes declared here replace it.
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    // Parameter of the nearest point by sampling and refinement.
    Acad::ErrorStatus nearestParam(const AcGePoint3d& p, double& param) const;
};

// A straight segment whose parameter is the distance from the start point, so the range runs from
// 0 to the length. Moving either end changes the range, and a parameter saved earlier may then
// name another point or lie beyond the end.
class ACAD_API AcDbLine : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbLine);
    AcDbLine();
    AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end);
    AcGePoint3d startPoint() const { return m_start; }
    // No check against the other end: start and end may coincide, which leaves a line of length 0
    // whose parameter range is 0 to 0.
    Acad::ErrorStatus setStartPoint(const AcGePoint3d& p) { m_start = p; return Acad::eOk; }
    AcGePoint3d endPoint() const { return m_end; }
    Acad::ErrorStatus setEndPoint(const AcGePoint3d& p) { m_end = p; return Acad::eOk; }
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    // The length of v does not matter, as its unit vector is stored. The end points stay where
    // they are; they are held as full 3D points and not relative to the normal.
    Acad::ErrorStatus setNormal(const AcGeVector3d& v) { m_normal = v.normal(); return Acad::eOk; }
    Acad::ErrorStatus getStartParam(double& p) const override { p = 0; return Acad::eOk; }
    // Computed from the two ends on each call, so it cannot go stale. From (0,0,0) to (3,4,0) the
    // end parameter is 5.
    Acad::ErrorStatus getEndParam(double& p) const override { p = m_start.distanceTo(m_end); return Acad::eOk; }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override { p = m_start; return Acad::eOk; }
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override { p = m_end; return Acad::eOk; }
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus getDistAtParam(double t, double& d) const override;
    Acad::ErrorStatus getParamAtDist(double d, double& t) const override;
    Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& t) const override;
    Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
    // A line encloses nothing, so the area is a valid 0 with eOk, unlike the base class, which
    // reports that area is not available.
    Acad::ErrorStatus getArea(double& a) const override { a = 0; return Acad::eOk; }
    // Reads the fields back in the order dwgOutFields writes them. DWG data is positional, so a
    // field added to one method has to be added to the other at the same place, or the reads after
    // it shift.
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    // DXF data comes as pairs of group code and value, so reading goes by code and not by
    // position. A code written by dxfOutFields needs its counterpart here to survive a round trip.
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    // Grips: start, middle, end; the middle one moves the whole line.
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    // The indices are positions in the array filled by subGetGripPoints: 0 for the start, 1 for
    // the middle, 2 for the end. Changing the order there changes what these indices move.
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& pts) const override;
    // The indices here refer to the array from subGetStretchPoints, a separate list from the
    // grips, so an index of one must not be used with the other.
    Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
private:
    // This class can reach the private members directly, past the setters. Renaming a field or
    // changing its meaning has to be checked there too.
    friend class ZkDxfFields;
    AcGePoint3d m_start, m_end;
    // This and the other double members in these classes have no in-class initialiser, so a
    // constructor has to set them; a new constructor that forgets one leaves an indeterminate
    // value that then gets filed and drawn.
    double m_thickness;
    AcGeVector3d m_normal;
};

// A full circle given by centre, normal and radius, with the angle in radians as its parameter,
// from 0 to 2 pi. It is always closed and periodic, so the end of the range is the same point as
// its start.
class ACAD_API AcDbCircle : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbCircle);
    AcDbCircle();
    AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
    AcGePoint3d center() const { return m_center; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& p) { m_center = p; return Acad::eOk; }
    double radius() const { return m_radius; }
    // A radius of 0 or less is refused and the old radius stays, so a circle set this way cannot
    // shrink to a point or turn inside out.
    Acad::ErrorStatus setRadius(double r) { if (r <= 0) return Acad::eInvalidInput; m_radius = r; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v) { m_normal = v.normal(); return Acad::eOk; }
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    // With radius 3 this gives about 18.85. It equals the distance covered when the parameter goes
    // once round the range.
    double circumference() const { return 2 * 3.14159265358979323846 * m_radius; }
    bool isClosed() const override { return true; }
    bool isPeriodic() const override { return true; }
    Acad::ErrorStatus getStartParam(double& p) const override { p = 0; return Acad::eOk; }
    Acad::ErrorStatus getEndParam(double& p) const override { p = 2 * 3.14159265358979323846; return Acad::eOk; }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override { return getPointAtParam(0, p); }
    // Evaluated at 0 and not at 2 pi, so the end point matches the start point exactly. Sine and
    // cosine of a rounded 2 pi would leave a tiny gap that an exact comparison would notice.
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override { return getPointAtParam(0, p); }
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& t) const override;
    Acad::ErrorStatus getDistAtParam(double t, double& d) const override;
    Acad::ErrorStatus getParamAtDist(double d, double& t) const override;
    Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
    // Radius 3 gives about 28.27. The area is never negative, whichever way the normal points.
    Acad::ErrorStatus getArea(double& a) const override { a = 3.14159265358979323846 * m_radius * m_radius; return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& pts) const override;
    Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    // The class can hold just a centre, a normal and one radius, so a matrix that scales the
    // circle's plane unevenly has no exact result in it. Callers should look at the status.
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
private:
    AcGePoint3d m_center;
    double m_radius, m_thickness;
    AcGeVector3d m_normal;
};

// Part of a circle, swept counter-clockwise about the normal from the start angle to the end
// angle. The parameter is the angle itself, running from the start angle to the start angle plus
// the sweep, so the end parameter may pass 2 pi although both stored angles stay below it.
class ACAD_API AcDbArc : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbArc);
    AcDbArc();
    AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle);
    AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle, double endAngle);
    AcGePoint3d center() const { return m_center; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& p) { m_center = p; return Acad::eOk; }
    double radius() const { return m_radius; }
    // The negated test also turns away NaN, for which every comparison is false; the old radius is
    // then kept.
    Acad::ErrorStatus setRadius(double r) { if (!(r > 0)) return Acad::eInvalidInput; m_radius = r; return Acad::eOk; }
    // Angles in the entity's plane, from its x axis, counter-clockwise about the normal; kept in [0, 2pi).
    double startAngle() const { return m_startAng; }
    // Because of the range kept for stored angles, reading an angle back may give another number
    // than was set: -pi/2 comes back as 3pi/2. Compare directions and not raw values.
    Acad::ErrorStatus setStartAngle(double a);
    double endAngle() const { return m_endAng; }
    Acad::ErrorStatus setEndAngle(double a);
    // The counter-clockwise sweep in radians. Length, end parameter and end point are all derived
    // from it, so a change in how it treats equal angles or wrap-around reaches all three.
    double totalAngle() const;
    // Radius 2 with a sweep of pi/2 gives pi, about 3.14.
    double length() const { return m_radius * totalAngle(); }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v);
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    Acad::ErrorStatus getStartParam(double& p) const override { p = m_startAng; return Acad::eOk; }
    // Start plus sweep, not the stored end angle, keeps the range increasing. From 3pi/2 to pi/2
    // the sweep is pi and the end parameter 5pi/2; returning pi/2 would put the end before the
    // start.
    Acad::ErrorStatus getEndParam(double& p) const override { p = m_startAng + totalAngle(); return Acad::eOk; }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override { return getPointAtParam(m_startAng, p); }
    // Uses the same sum as getEndParam, so the end point and the point at the end parameter are
    // the same evaluation.
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override { return getPointAtParam(m_startAng + totalAngle(), p); }
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& t) const override;
    Acad::ErrorStatus getDistAtParam(double t, double& d) const override;
    Acad::ErrorStatus getParamAtDist(double d, double& t) const override;
    Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
    Acad::ErrorStatus getArea(double& a) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetStretchPoints(AcGePoint3dArray& pts) const override;
    Acad::ErrorStatus subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
private:
    AcGePoint3d m_center;
    double m_radius, m_startAng, m_endAng, m_thickness;
    AcGeVector3d m_normal;
};

// An ellipse or elliptic arc held as centre, unit normal, major axis vector and the ratio of minor
// to major radius. The major radius is the length of the axis vector, and the minor axis is
// computed and not stored. The limits are stored as parameters, while the angle methods convert on
// each call.
class ACAD_API AcDbEllipse : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbEllipse);
    AcDbEllipse();
    // Angles are geometric angles from the major axis; the parameters follow from them.
    AcDbEllipse(const AcGePoint3d& center, const AcGeVector3d& unitNormal, const AcGeVector3d& majorAxis,
                double radiusRatio, double startAngle = 0.0, double endAngle = 6.283185307179586);
    // Sets the whole shape in one call and can report refused input, which a constructor cannot
    // do. The default angles span a full turn, so leaving them out gives a closed ellipse.
    Acad::ErrorStatus set(const AcGePoint3d& center, const AcGeVector3d& unitNormal, const AcGeVector3d& majorAxis,
                          double radiusRatio, double startAngle = 0.0, double endAngle = 6.283185307179586);
    AcGePoint3d center() const { return m_center; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& p) { m_center = p; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    AcGeVector3d majorAxis() const { return m_major; }
    // The cross product gives the direction and the ratio the length: normal (0,0,1), major axis
    // (4,0,0) and ratio 0.5 give (0,2,0). This is right when the normal has unit length and is
    // perpendicular to the major axis; otherwise the minor axis comes out too long or too short.
    AcGeVector3d minorAxis() const { return m_normal.crossProduct(m_major) * m_ratio; }
    double majorRadius() const { return m_major.length(); }
    double minorRadius() const { return m_major.length() * m_ratio; }
    double radiusRatio() const { return m_ratio; }
    // The upper limit of 1 keeps the major axis the longer one. A wider shape has to be described
    // by swapping the axes. NaN fails the test as well.
    Acad::ErrorStatus setRadiusRatio(double r) { if (!(r > 0 && r <= 1)) return Acad::eInvalidInput; m_ratio = r; return Acad::eOk; }
    double startAngle() const { return angleAtParam(m_startParam); }
    double endAngle() const { return angleAtParam(m_endParam); }
    // The conversion depends on the ratio at the time of the call, and the parameter is what is
    // kept. Changing the ratio afterwards leaves the parameter alone and so moves the angle; set
    // the ratio first, then the angles.
    Acad::ErrorStatus setStartAngle(double a) { m_startParam = paramAtAngle(a); return Acad::eOk; }
    Acad::ErrorStatus setEndAngle(double a) { m_endParam = paramAtAngle(a); return Acad::eOk; }
    double startParam() const { return m_startParam; }
    double endParam() const { return m_endParam; }
    // Stored as given, without wrapping or a check against the other limit, so the caller is
    // responsible for a sensible order of start and end.
    Acad::ErrorStatus setStartParam(double t) { m_startParam = t; return Acad::eOk; }
    Acad::ErrorStatus setEndParam(double t) { m_endParam = t; return Acad::eOk; }
    // Angle and parameter agree on the axes and differ in between, unless the ratio is 1. With
    // ratio 0.5, parameter pi/4 lies at the geometric angle atan(0.5), about 26.6 degrees and not
    // 45. angleAtParam goes the other way.
    double paramAtAngle(double angle) const;
    double angleAtParam(double param) const;
    // A major axis of zero length leaves no direction and makes both radii 0.
    bool isNull() const { return m_major.isZeroLength(); }
    bool isClosed() const override;
    // Follows from closure: a full ellipse repeats after one turn, while an elliptic arc does not.
    bool isPeriodic() const override { return isClosed(); }
    Acad::ErrorStatus getStartParam(double& p) const override { p = m_startParam; return Acad::eOk; }
    Acad::ErrorStatus getEndParam(double& p) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override { return getPointAtParam(m_startParam, p); }
    // Takes the end from getEndParam and not from m_endParam, so the end point and the reported
    // range cannot disagree. The status of getEndParam is not passed on; the one returned is that
    // of the point evaluation.
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override { double e = 0; getEndParam(e); return getPointAtParam(e, p); }
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus getArea(double& a) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
private:
    AcGePoint3d m_center;
    // The length of m_major carries the major radius, so it must not be normalised like m_normal.
    AcGeVector3d m_normal, m_major;
    double m_ratio, m_startParam, m_endParam;
};

// Lightweight polyline: vertices in its plane (OCS x, y at one elevation) with bulges and widths.
class ACAD_API AcDbPolyline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyline);
    // Tells which accessor fits a segment: getLineSegAt for kLine, getArcSegAt for kArc.
    // Coincident neighbours have their own value because they have no direction to build a line or
    // arc from.
    enum SegType { kLine = 0, kArc, kCoincident, kPoint, kEmpty };
    explicit AcDbPolyline(unsigned int numVerts = 0);
    // A negative width takes the constant width (0 when there is none).
    Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.0,
                                  double startWidth = -1.0, double endWidth = -1.0);
    Acad::ErrorStatus removeVertexAt(unsigned int index);
    unsigned int numVerts() const { return (unsigned int)m_v.size(); }
    Acad::ErrorStatus reset(bool reuse, unsigned int numVerts);
    // The type of the output picks the coordinate system: an AcGePoint2d receives the stored plane
    // coordinates, an AcGePoint3d the world position. Changing the type of a variable at a call
    // site silently switches between them.
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;   // world coordinates
    Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
    // The bulge is the tangent of a quarter of the arc's included angle: 0 is straight, 1 a half
    // circle, and a quarter circle gives tan(22.5 degrees), about 0.414. A positive bulge runs
    // counter-clockwise from this vertex to the next, a negative one clockwise.
    Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
    Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
    Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
    Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
    // The local variable just receives the width that was not asked for and is never read, so it
    // needs no start value. The status is that of getWidthsAt.
    Acad::ErrorStatus getStartWidthAt(unsigned int index, double& w) const { double e; return getWidthsAt(index, w, e); }
    Acad::ErrorStatus getEndWidthAt(unsigned int index, double& w) const { double s; return getWidthsAt(index, s, w); }
    // eNotApplicable when the widths differ.
    Acad::ErrorStatus getConstantWidth(double& w) const;
    Acad::ErrorStatus setConstantWidth(double w);
    // hasBulges is defined as the opposite of this, so the two cannot drift apart.
    bool isOnlyLines() const;
    bool hasBulges() const { return !isOnlyLines(); }
    bool hasWidth() const;
    // Just flips a flag: closing adds no vertex, the last segment running from the last vertex
    // back to the first. Repeating the first point at the end as well would give a coincident
    // segment. The flag also changes the number of segments and so the end parameter.
    void setClosed(bool b) { m_closed = b; }
    bool isClosed() const override { return m_closed; }
    // When set, the linetype pattern runs on through the vertices; when clear, it starts anew at
    // each one.
    bool hasPlinegen() const { return m_plinegen; }
    void setPlinegen(bool b) { m_plinegen = b; }
    double elevation() const { return m_elevation; }
    // The stored 2D vertices do not change; raising the elevation lifts the whole polyline along
    // its normal.
    void setElevation(double e) { m_elevation = e; }
    AcGeVector3d normal() const { return m_normal; }
    // A zero-length vector is ignored and the old normal stays. As nothing is returned, a caller
    // that needs to know has to test the vector itself.
    void setNormal(const AcGeVector3d& v) { if (!v.isZeroLength()) m_normal = v.normal(); }
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    double length() const;
    unsigned int numSegments() const;
    SegType segType(unsigned int index) const;
    Acad::ErrorStatus getLineSegAt(unsigned int index, AcGeLineSeg2d& seg) const;
    Acad::ErrorStatus getLineSegAt(unsigned int index, AcGeLineSeg3d& seg) const;
    Acad::ErrorStatus getArcSegAt(unsigned int index, AcGeCircArc2d& arc) const;
    Acad::ErrorStatus getArcSegAt(unsigned int index, AcGeCircArc3d& arc) const;
    // True when the point lies on that segment; param is its parameter on the polyline.
    bool onSegAt(unsigned int index, const AcGePoint2d& pt, double& param) const;

    Acad::ErrorStatus getStartParam(double& p) const override { p = 0; return Acad::eOk; }
    // The range has one unit for each segment. An open polyline of four vertices runs from 0 to 3,
    // a closed one from 0 to 4. Adding or removing vertices therefore shifts the meaning of
    // parameters saved earlier.
    Acad::ErrorStatus getEndParam(double& p) const override { p = (double)numSegments(); return Acad::eOk; }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& t) const override;
    Acad::ErrorStatus getDistAtParam(double t, double& d) const override;
    Acad::ErrorStatus getParamAtDist(double d, double& t) const override;
    Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
    Acad::ErrorStatus getArea(double& a) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    // Bulge and widths describe the segment that leaves this vertex, not the one arriving. In an
    // open polyline those of the last vertex have no segment to act on, but come into play once it
    // is closed.
    struct Vertex { AcGePoint2d pt; double bulge = 0, startWidth = 0, endWidth = 0; };
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    // Into lines and arcs in the polyline's plane; coincident vertices give nothing.
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    // Takes indices into the list made by subGetGripPoints, so both methods have to agree on how
    // grips are numbered.
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
private:
    // A stored point has no height or orientation of its own; m_elevation and m_normal supply
    // them. Code that uses m_v directly works in plane coordinates and has to come through here
    // before comparing with world points.
    AcGePoint3d toWorld(const AcGePoint2d& p) const;
    double segLength(unsigned int i) const;
    std::vector<Vertex> m_v;
    bool m_closed, m_plinegen;
    // m_constWidth is what a negative width in addVertexAt falls back on. It exists beside the
    // widths held in each vertex, so code that changes widths has to consider both.
    double m_elevation, m_thickness, m_constWidth;
    AcGeVector3d m_normal;
};

// Single-line text placed by two points. With the default alignment the position counts; with
// another, the alignment point is the anchor and the position is worked out from it. The setters
// change just their own field, so set text, height, style, modes and alignment point first and
// call adjustAlignment last.
class ACAD_API AcDbText : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbText);
    AcDbText();
    AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style = AcDbObjectId::kNull,
             double height = 0, double rotation = 0);
    AcGePoint3d position() const { return m_position; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { m_position = p; return Acad::eOk; }
    AcGePoint3d alignmentPoint() const { return m_align; }
    Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& p) { m_align = p; return Acad::eOk; }
    // Both modes must have their default value. Centred text on the baseline, for example, already
    // counts as aligned.
    bool isDefaultAlignment() const { return m_hmode == AcDb::kTextLeft && m_vmode == AcDb::kTextBase; }
    // The caller has to release the copy with acad_free; delete or free would use the wrong
    // allocator. Prefer textStringConst for a quick look.
    ACHAR* textString() const;                 // acad_malloc'ed copy
    // The pointer belongs to m_text and holds until the text is next changed or the entity goes
    // away. Do not keep it across a setTextString call.
    const ACHAR* textStringConst() const { return m_text.c_str(); }
    Acad::ErrorStatus textString(AcString& s) const { s = m_text; return Acad::eOk; }
    // Null is taken as empty text. The test is needed because assigning a null character pointer
    // to std::wstring is undefined.
    Acad::ErrorStatus setTextString(const ACHAR* s) { m_text = s ? s : L""; return Acad::eOk; }
    AcDbObjectId textStyle() const { return m_style; }
    Acad::ErrorStatus setTextStyle(AcDbObjectId id) { m_style = id; return Acad::eOk; }
    double height() const { return m_height; }
    // Zero and negative heights are refused and leave the old height in place; setWidthFactor
    // guards its value in the same manner.
    Acad::ErrorStatus setHeight(double v) { if (v <= 0) return Acad::eInvalidInput; m_height = v; return Acad::eOk; }
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double v) { m_rotation = v; return Acad::eOk; }
    double widthFactor() const { return m_width; }
    Acad::ErrorStatus setWidthFactor(double v) { if (v <= 0) return Acad::eInvalidInput; m_width = v; return Acad::eOk; }
    double oblique() const { return m_oblique; }
    Acad::ErrorStatus setOblique(double v) { m_oblique = v; return Acad::eOk; }
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v) { m_normal = v.normal(); return Acad::eOk; }
    AcDb::TextHorzMode horizontalMode() const { return m_hmode; }
    Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode m) { m_hmode = m; return Acad::eOk; }
    AcDb::TextVertMode verticalMode() const { return m_vmode; }
    Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode m) { m_vmode = m; return Acad::eOk; }
    // Bit 2 of m_gen turns the text backwards and bit 4 turns it upside down. Each setter touches
    // just its own bit: with m_gen at 6, mirrorInX(false) leaves 4, so the other mirroring stays.
    bool isMirroredInX() const { return (m_gen & 2) != 0; }
    Acad::ErrorStatus mirrorInX(bool b) { m_gen = b ? (m_gen | 2) : (m_gen & ~2); return Acad::eOk; }
    bool isMirroredInY() const { return (m_gen & 4) != 0; }
    Acad::ErrorStatus mirrorInY(bool b) { m_gen = b ? (m_gen | 4) : (m_gen & ~4); return Acad::eOk; }
    // Places the position from the alignment point by the text's measured size (non-default alignments).
    Acad::ErrorStatus adjustAlignment(const AcDbDatabase* db = nullptr);
    // The text's box in its own frame (x along the baseline from the position, y up), from the text engine:
    // TrueType faces always measure; an SHX font file that cannot be found gives eInvalidExtents.
    Acad::ErrorStatus getTextBox(double& left, double& bottom, double& right, double& top, double& advance) const;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    // The text groups shared with attributes: the first subclass when writing; one group when reading.
    Acad::ErrorStatus dxfOutTextBody(AcDbDxfFiler* filer) const;
    // Handles a single group, so a reading loop passes its groups here one after another.
    // alignSeen belongs to the caller and must live through the whole loop, starting as false,
    // since it carries the news of an alignment point to dxfInTextDone.
    void dxfInTextGroup(AcDbDxfFiler* filer, const resbuf& rb, bool& alignSeen);
    // Called once, after the last group. It needs alignSeen because a missing alignment point
    // cannot be told from the value of m_align alone: the origin is a valid point.
    void dxfInTextDone(AcDbDxfFiler* filer, bool alignSeen);
private:
    friend class ZkDxfFields;
    AcGePoint3d m_position, m_align;
    std::wstring m_text;
    AcDbObjectId m_style;
    double m_height, m_rotation, m_width, m_oblique, m_thickness;
    AcGeVector3d m_normal;
    AcDb::TextHorzMode m_hmode;
    AcDb::TextVertMode m_vmode;
    int m_gen;
};

class AcDbAttribute;

// The template for an attribute inside a block: its text is the default value, the tag names it,
// and the prompt is shown when a value is asked for. AcDbAttribute::setAttributeFromBlock takes
// over its properties when the block is inserted.
class ACAD_API AcDbAttributeDefinition : public AcDbText {
public:
    ACRX_DECLARE_MEMBERS(AcDbAttributeDefinition);
    AcDbAttributeDefinition();
    AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag, const ACHAR* prompt,
                            AcDbObjectId style = AcDbObjectId::kNull);
    const ACHAR* tagConst() const { return m_tag.c_str(); }
    ACHAR* tag() const;                        // acad_malloc'ed copy
    Acad::ErrorStatus setTag(const ACHAR* s);
    const ACHAR* promptConst() const { return m_prompt.c_str(); }
    ACHAR* prompt() const;
    Acad::ErrorStatus setPrompt(const ACHAR* s) { m_prompt = s ? s : L""; return Acad::eOk; }
    // The four modes share m_flags: 1 invisible, 2 constant, 4 verified, 8 preset. A setter
    // changes its own bit and keeps the others, so flags 5 with setVerifiable(false) become 1.
    bool isInvisible() const { return (m_flags & 1) != 0; }
    Acad::ErrorStatus setInvisible(bool b) { m_flags = b ? m_flags | 1 : m_flags & ~1; return Acad::eOk; }
    bool isConstant() const { return (m_flags & 2) != 0; }
    Acad::ErrorStatus setConstant(bool b) { m_flags = b ? m_flags | 2 : m_flags & ~2; return Acad::eOk; }
    bool isVerifiable() const { return (m_flags & 4) != 0; }
    Acad::ErrorStatus setVerifiable(bool b) { m_flags = b ? m_flags | 4 : m_flags & ~4; return Acad::eOk; }
    bool isPreset() const { return (m_flags & 8) != 0; }
    Acad::ErrorStatus setPreset(bool b) { m_flags = b ? m_flags | 8 : m_flags & ~8; return Acad::eOk; }
    Adesk::UInt16 fieldLength() const { return m_fieldLength; }
    Acad::ErrorStatus setFieldLength(Adesk::UInt16 n) { m_fieldLength = n; return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
private:
    std::wstring m_tag, m_prompt;
    int m_flags;
    Adesk::UInt16 m_fieldLength;
};

// An attribute: owned by its block reference, which files write right after it.
class ACAD_API AcDbAttribute : public AcDbText {
public:
    ACRX_DECLARE_MEMBERS(AcDbAttribute);
    AcDbAttribute();
    AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag, AcDbObjectId style = AcDbObjectId::kNull);
    const ACHAR* tagConst() const { return m_tag.c_str(); }
    ACHAR* tag() const;
    Acad::ErrorStatus setTag(const ACHAR* s);
    bool isInvisible() const { return (m_flags & 1) != 0; }
    Acad::ErrorStatus setInvisible(bool b) { m_flags = b ? m_flags | 1 : m_flags & ~1; return Acad::eOk; }
    // Uses the same bits as the definition, so the flags can be carried over unchanged. Constant,
    // verifiable and preset have no setter here; they are settled by the definition, and just the
    // visibility can be changed through this class.
    bool isConstant() const { return (m_flags & 2) != 0; }
    bool isVerifiable() const { return (m_flags & 4) != 0; }
    bool isPreset() const { return (m_flags & 8) != 0; }
    Adesk::UInt16 fieldLength() const { return m_fieldLength; }
    Acad::ErrorStatus setFieldLength(Adesk::UInt16 n) { m_fieldLength = n; return Acad::eOk; }
    // Takes the definition's properties, text and flags, placed by the block transform.
    Acad::ErrorStatus setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& blockTransform);
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
private:
    std::wstring m_tag;
    int m_flags;
    Adesk::UInt16 m_fieldLength;
};

// Declared early because attributeIterator returns a pointer to it, for which an incomplete type
// is enough; its definition follows later in this header.
class AcDbObjectIterator;

// An insert of a block: position (WCS), rotation about the normal, scale factors.
class ACAD_API AcDbBlockReference : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockReference);
    AcDbBlockReference();
    AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);
    ~AcDbBlockReference() override;
    AcDbObjectId blockTableRecord() const { return m_block; }
    // eSelfReference when the reference sits in that block or one it inserts.
    Acad::ErrorStatus setBlockTableRecord(AcDbObjectId id);
    AcGePoint3d position() const { return m_position; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { m_position = p; return Acad::eOk; }
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double a);
    AcGeScale3d scaleFactors() const { return m_scale; }
    Acad::ErrorStatus setScaleFactors(const AcGeScale3d& s);
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v);
    // Block coordinates (relative to the block's origin) to world coordinates.
    AcGeMatrix3d blockTransform() const;
    // No matrix is stored, just position, scale, rotation and normal, so the matrix has to be
    // taken apart into these. A matrix with shear has no such form, which is why the status should
    // be checked.
    Acad::ErrorStatus setBlockTransform(const AcGeMatrix3d& m);
    // The box of the block's own geometry as placed (its entities measured one by one), then taken
    // through parentXform.
    Acad::ErrorStatus geomExtentsBestFit(AcDbExtents& ext, const AcGeMatrix3d& parentXform = AcGeMatrix3d::kIdentity) const;
    // Attributes: the reference must be in a database; the attribute becomes its own.
    Acad::ErrorStatus appendAttribute(AcDbAttribute* attr);
    // The same as the form above, but it also hands back the id under which the attribute is found
    // in the database.
    Acad::ErrorStatus appendAttribute(AcDbObjectId& id, AcDbAttribute* attr);
    // The caller deletes the iterator. It works on its own copy of the id list, so attributes
    // appended during the walk do not show up in it.
    AcDbObjectIterator* attributeIterator() const;
    const AcDbObjectIdArray& attributeIds() const { return m_attribs; }
    // Adds the id and nothing more: no object is opened, no owner is set, and a duplicate is not
    // noticed. The caller must have made the attribute belong to this reference already; otherwise
    // use appendAttribute.
    void appendAttributeRaw(AcDbObjectId id) { m_attribs.append(id); }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    // Copies of the block's entities placed by the block transform (attributes are not part of it).
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    // erasing is false when an erase is undone. The attributes are objects of their own in the
    // database, reached through m_attribs, so both directions concern them as well as the
    // reference itself.
    Acad::ErrorStatus subErase(bool erasing) override;
private:
    AcDbObjectId m_block;
    AcGePoint3d m_position;
    AcGeScale3d m_scale;
    double m_rotation;
    AcGeVector3d m_normal;
    AcDbObjectIdArray m_attribs;
};

// Walks a list of object ids (a block reference's attributes).
class ACAD_API AcDbObjectIterator {
public:
    // Leaves m_ents empty, which is how the other methods know that this walk goes by id.
    explicit AcDbObjectIterator(const AcDbObjectIdArray& ids) : m_ids(ids), m_i(0) {}
    // Entities not yet in a database (a new polyline's vertices): walked by pointer, ids are null.
    explicit AcDbObjectIterator(const std::vector<AcDbEntity*>& ents) : m_ents(ents), m_i(0) {}
    // Starting at the end of an empty list gives index -1, which done() already takes as finished.
    // A backward walk over three items visits 2, 1, 0 and stops at -1.
    void start(bool atEnd = false) { m_i = atEnd ? count() - 1 : 0; }
    // Both ends are tested because step can leave the list on either side.
    bool done() const { return m_i < 0 || m_i >= count(); }
    // The second flag has no name and no effect: an id is visited whether or not its object is
    // erased, so the caller tests for that after opening it.
    void step(bool backwards = false, bool = true) { m_i += backwards ? -1 : 1; }
    // Gives a null id past either end. The test for an empty list covers the walk by pointer,
    // where done() is false but m_ids has nothing to index; use entity() there.
    AcDbObjectId objectId() const { return done() || m_ids.isEmpty() ? AcDbObjectId() : m_ids[m_i]; }
    // The entity itself when it is not in a database.
    AcDbEntity* entity() const { return done() || m_ents.empty() ? nullptr : m_ents[m_i]; }
private:
    // Each constructor fills one list and leaves the other empty, so a non-empty m_ents decides
    // the length. With both empty the result is 0 and done() is true at once.
    int count() const { return m_ents.empty() ? m_ids.length() : (int)m_ents.size(); }
    AcDbObjectIdArray m_ids;
    // The list is copied but the entities are not owned: the iterator does not delete them, and
    // they have to outlive the walk.
    std::vector<AcDbEntity*> m_ents;
    int m_i;
};

// One run of multiline text as it is laid out (a line here), without format codes.
struct AcDbMTextFragment {
    AcGePoint3d location;
    AcGeVector3d normal;
    AcGeVector3d direction;
    AcString text;
    // The font names are plain pointers that the fragment does not own, and null when not given. A
    // callback that wants to keep them should copy the characters.
    const ACHAR* font = nullptr;
    const ACHAR* bigfont = nullptr;
    AcGePoint2d extents;
    double capsHeight = 0;
    double widthFactor = 1;
    double obliqueAngle = 0;
    double trackingFactor = 1;
    // 256 is the colour index for BYLAYER, so a fragment without a colour of its own follows the
    // layer.
    Adesk::UInt16 colorIndex = 256;
    bool underlined = false, overlined = false, strikethrough = false, stackTop = false, stackBottom = false;
};
// Called with one fragment at a time. param is passed through from explodeFragments and is the
// caller's means of handing over its own state, as a plain function pointer cannot carry any.
typedef int (*AcDbMTextEnum)(AcDbMTextFragment* fragment, void* param);
class AcGiWorldDraw;

// Multiline text kept as one string with its format codes. Plain text, laid-out lines, height and
// fragments are derived from that string together with width, style, height and spacing. The
// attachment point says which part of the text box sits at the location, so a change of content or
// width makes the text grow away from that point.
class ACAD_API AcDbMText : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbMText);
    // The values run row by row from 1, as they are filed. For value v, (v-1)/3 is the row and
    // (v-1)%3 the column: kMiddleRight is 6, giving row 1 and column 2. Reordering the names would
    // break both the files and such arithmetic.
    enum AttachmentPoint { kTopLeft = 1, kTopCenter, kTopRight, kMiddleLeft, kMiddleCenter, kMiddleRight,
                           kBottomLeft, kBottomCenter, kBottomRight };
    enum FlowDirection { kLtoR = 1, kRtoL = 2, kTtoB = 3, kBtoT = 4, kByStyle = 5 };
    AcDbMText();
    AcGePoint3d location() const { return m_location; }
    Acad::ErrorStatus setLocation(const AcGePoint3d& p) { m_location = p; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v);
    // The text's x direction in world coordinates (in its plane).
    AcGeVector3d direction() const;
    // There is no field for a direction vector; m_rotation holds it as an angle in the text's
    // plane. As that plane depends on the normal, set the normal before the direction.
    Acad::ErrorStatus setDirection(const AcGeVector3d& v);
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double a);
    double width() const { return m_width; }
    // Zero is allowed and means that no width is set, so lines break just at paragraphs. Negative
    // values are refused.
    Acad::ErrorStatus setWidth(double w) { if (w < 0) return Acad::eNegativeValueNotAllowed; m_width = w; return Acad::eOk; }
    double textHeight() const { return m_height; }
    Acad::ErrorStatus setTextHeight(double h) { if (!(h > 0)) return Acad::eInvalidInput; m_height = h; return Acad::eOk; }
    AcDbObjectId textStyle() const { return m_style; }
    Acad::ErrorStatus setTextStyle(AcDbObjectId id) { m_style = id; return Acad::eOk; }
    AttachmentPoint attachment() const { return m_attach; }
    Acad::ErrorStatus setAttachment(AttachmentPoint a);
    FlowDirection flowDirection() const { return m_flow; }
    Acad::ErrorStatus setFlowDirection(FlowDirection f) { m_flow = f; return Acad::eOk; }
    double lineSpacingFactor() const { return m_spacing; }
    // Accepts 0.25 to 4, both included. With a text height of 3, a factor of 1 puts the baselines
    // 5 apart and the smallest factor 1.25.
    Acad::ErrorStatus setLineSpacingFactor(double f) { if (f < 0.25 || f > 4.0) return Acad::eInvalidInput; m_spacing = f; return Acad::eOk; }
    // The cast does not check the value, and one read from a file may match neither named style. A
    // switch over the result needs a default branch.
    AcDb::LineSpacingStyle lineSpacingStyle() const { return (AcDb::LineSpacingStyle)m_spacingStyle; }
    Acad::ErrorStatus setLineSpacingStyle(AcDb::LineSpacingStyle s) {
        // Stricter than reading: a caller can set just the two named styles, while an unusual
        // value already in the field stays until it is replaced.
        if (s != AcDb::kAtLeast && s != AcDb::kExactly) return Acad::eInvalidInput;
        m_spacingStyle = s;
        return Acad::eOk;
    }
    // Contents with format codes, as stored.
    ACHAR* contents() const;
    const ACHAR* contentsConst() const { return m_contents.c_str(); }
    // Returns an int and not an error status, so the result must not be compared with Acad::eOk.
    int setContents(const ACHAR* s);
    // Contents without format codes; paragraphs separated by "\r\n".
    AcString text() const;
    // The lines of the text as laid out, without format codes: the paragraphs, broken to the width when one
    // is set (at blanks and around CJK characters, measured in the text's style).
    void textLines(std::vector<std::wstring>& lines) const;
    // Distance between two baselines: 5/3 of the height times the spacing factor.
    double lineSpacing() const { return m_height * m_spacing * 5.0 / 3.0; }
    double actualHeight(AcGiWorldDraw* = nullptr) const;
    // Calls fn for the laid-out lines, handing param through each time. The extra drawing argument
    // may be left out.
    void explodeFragments(AcDbMTextEnum fn, void* param, AcGiWorldDraw* = nullptr) const;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    // One AcDbText per line, placed and aligned as the lines are laid out.
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
private:
    AcGePoint3d m_location;
    AcGeVector3d m_normal;
    double m_rotation, m_width, m_height, m_spacing;
    AcDbObjectId m_style;
    AttachmentPoint m_attach;
    FlowDirection m_flow;
    // As filed: other programs write values outside the two styles, kept for them.
    Adesk::Int16 m_spacingStyle = AcDb::kAtLeast;
    std::wstring m_contents;
};

// A point entity. Besides its position it keeps a normal, a thickness and a rotation, which matter
// when the point is drawn as a symbol or extruded.
class ACAD_API AcDbPoint : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbPoint);
    AcDbPoint();
    explicit AcDbPoint(const AcGePoint3d& position);
    AcGePoint3d position() const { return m_position; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { m_position = p; return Acad::eOk; }
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v);
    // The angle of the x axis used to orient the point's symbol; it has no influence on the
    // position.
    double ecsRotation() const { return m_ecsRotation; }
    Acad::ErrorStatus setEcsRotation(double a) { m_ecsRotation = a; return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
private:
    AcGePoint3d m_position;
    double m_thickness, m_ecsRotation;
    AcGeVector3d m_normal;
};

// A filled 2D solid: four corners (world coordinates; the third and fourth may coincide).
class ACAD_API AcDbSolid : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbSolid);
    AcDbSolid();
    // The corners go in the zigzag order of a 2D solid: the outline runs 0, 1, 3, 2. A unit square
    // is therefore (0,0), (1,0), (0,1), (1,1); giving the corners round the edge draws a bow tie.
    AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3);
    // The form for a triangle: there are always four corners in storage, so the fourth coincides
    // with the third.
    AcDbSolid(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2);
    // Valid indices are 0 to 3, as there are four corners even for a triangle.
    Acad::ErrorStatus getPointAt(Adesk::UInt16 idx, AcGePoint3d& p) const;
    Acad::ErrorStatus setPointAt(Adesk::UInt16 idx, const AcGePoint3d& p);
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v);
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
private:
    AcGePoint3d m_pts[4];
    double m_thickness;
    AcGeVector3d m_normal;
};

// Solids below need just pointers to a region, so this declaration is enough ahead of the full
// class.
class AcDbRegion;
class ZkSolidShape;   // the modeller's shape; its type stays inside the solid sources

// Modeller data as a file carried it (group code, text), kept for data this layer cannot read.
struct AcDbZkModelerData {
    // The order of the pairs is part of the data: they have to be written back in the sequence
    // they were read, so do not sort or merge them.
    std::vector<std::pair<short, std::wstring>> lines;
    short version = 1;
    // Newer files' revision flag (group 290, -1 when not given) and identifier (group 2), kept as read.
    short revision = -1;
    std::wstring guid;
};
class AcDbLoftOptions;

// A solid of the modeller. Made about the origin; every failure is an error status and leaves the solid as it was.
class ACAD_API AcDb3dSolid : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDb3dSolid);
    AcDb3dSolid();
    ~AcDb3dSolid() override;
    // Lengths are full sizes and not half sizes: 2, 4, 6 gives a box from (-1,-2,-3) to (1,2,3).
    // To place a solid elsewhere, create it first and transform it afterwards.
    Acad::ErrorStatus createBox(double xLen, double yLen, double zLen);
    // Elliptical base of radii xRadius, yRadius at z = -height/2; the top's x radius at +height/2.
    Acad::ErrorStatus createFrustum(double height, double xRadius, double yRadius, double topXRadius);
    Acad::ErrorStatus createSphere(double radius);
    // The major radius reaches from the centre to the middle of the tube, the minor one is the
    // tube's own. With 10 and 2 the torus reaches out to 12 and leaves a hole of radius 8.
    Acad::ErrorStatus createTorus(double majorRadius, double minorRadius);
    // High at -x, falling to the base at +x; centred on the origin.
    Acad::ErrorStatus createWedge(double xLen, double yLen, double zLen);
    // The region swept along its normal by the height (a negative height sweeps the other way); a positive
    // taper angle narrows the solid as it rises, a negative one widens it; |taperAngle| < pi/2.
    Acad::ErrorStatus extrude(const AcDbRegion* region, double height, double taperAngle = 0.0);
    // The region swept along the path; a path starting off the region's plane is moved to start at its centroid.
    Acad::ErrorStatus extrudeAlongPath(const AcDbRegion* region, const AcDbCurve* path, double taperAngle = 0.0);
    // The region turned about the axis by the angle (at most 2 pi either way); the axis may not cross it.
    Acad::ErrorStatus revolve(const AcDbRegion* region, const AcGePoint3d& axisPoint, const AcGeVector3d& axisDir,
                              double angleOfRevolution);
    // A solid lofted through closed cross sections (curves or regions; a point may stand first or last),
    // along the path when one is given. Guide curves are not supported (eNotImplementedYet).
    Acad::ErrorStatus createLoftedSolid(AcArray<AcDbEntity*>& crossSectionCurves, AcArray<AcDbEntity*>& guideCurves,
                                        AcDbEntity* pPathCurve, AcDbLoftOptions& loftOptions);
    // Unite, intersect or subtract the other solid; on success the other solid is emptied.
    Acad::ErrorStatus booleanOper(AcDb::BoolOperType op, AcDb3dSolid* solid);
    // Keeps the part on the side the plane's normal points to; the other part goes to negHalfSolid when asked.
    Acad::ErrorStatus getSlice(const AcGePlane& plane, Adesk::Boolean getNegHalfToo, AcDb3dSolid*& negHalfSolid);
    bool isNull() const;
    Acad::ErrorStatus getMassProp(double& volume, AcGePoint3d& centroid) const;
    Acad::ErrorStatus getArea(double& area) const;
    int numEdges() const;
    int numFaces() const;
    // The modeller data read from another program, when the solid has no shape of its own.
    const AcDbZkModelerData& foreignData() const { return m_foreign; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    // The solid stays the owner, so the caller must not delete the shape or hold the pointer past
    // a change of the solid. It may be null, for instance when just foreign data was read.
    ZkSolidShape* zkShape() const { return m_shape; }
    // Give each solid a shape of its own; one shape handed to two solids would have two owners.
    void zkSetShape(ZkSolidShape* s);   // takes ownership
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    // The curves of its edges.
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
private:
    // Null until a shape is made or set. Data that could not be turned into a shape is held in
    // m_foreign instead, so a null pointer alone does not mean that the file carried nothing.
    ZkSolidShape* m_shape = nullptr;
    AcDbZkModelerData m_foreign;
    AcDbObjectId m_history;   // the history object a newer file names (group 350), kept as read
};

// A body of the modeller: filed like a solid, never taken for one.
class ACAD_API AcDbBody : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbBody);
    AcDbBody();
    ~AcDbBody() override;
    bool isNull() const;
    const AcDbZkModelerData& foreignData() const { return m_foreign; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    ZkSolidShape* zkShape() const { return m_shape; }
    void zkSetShape(ZkSolidShape* s);
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
private:
    // As in the solid, null means that there is no shape to draw or measure, while m_foreign may
    // still hold data to be written back.
    ZkSolidShape* m_shape = nullptr;
    AcDbZkModelerData m_foreign;
};

// Adds no data; it gives 2D and 3D polyline vertices a common type, so that AcDbZkVertexOwner can
// hold and pass on either kind through one pointer type.
class ACAD_API AcDbVertex : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbVertex);
};

// A vertex of a 2D polyline: position in the polyline's plane (its z is the elevation).
class ACAD_API AcDb2dVertex : public AcDbVertex {
public:
    ACRX_DECLARE_MEMBERS(AcDb2dVertex);
    // The kind decides how a vertex is used: spline control vertices shape the curve without lying
    // on the drawn path, and toLightweight leaves them out.
    enum Vertex2dType { k2dVertex = 0, k2dSplineCtlVertex, k2dSplineFitVertex, k2dCurveFitVertex };
    AcDb2dVertex();
    AcDb2dVertex(const AcGePoint3d& position, double bulge = 0, double startWidth = 0, double endWidth = 0, double tangent = 0);
    Vertex2dType vertexType() const { return m_type; }
    Acad::ErrorStatus setVertexType(Vertex2dType t) { m_type = t; return Acad::eOk; }
    AcGePoint3d position() const { return m_position; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { m_position = p; return Acad::eOk; }
    double bulge() const { return m_bulge; }
    Acad::ErrorStatus setBulge(double b) { m_bulge = b; return Acad::eOk; }
    double startWidth() const { return m_startWidth; }
    // Zero is a valid width, a plain line; just negative values are refused, and the old width
    // then stays. setEndWidth does the same.
    Acad::ErrorStatus setStartWidth(double w) { if (w < 0) return Acad::eNegativeValueNotAllowed; m_startWidth = w; return Acad::eOk; }
    double endWidth() const { return m_endWidth; }
    Acad::ErrorStatus setEndWidth(double w) { if (w < 0) return Acad::eNegativeValueNotAllowed; m_endWidth = w; return Acad::eOk; }
    double tangent() const { return m_tangent; }
    bool isTangentUsed() const { return m_tangentUsed; }
    // Also raises the flag, since 0 is a real direction and cannot stand for no tangent. No setter
    // clears the flag again.
    Acad::ErrorStatus setTangent(double t) { m_tangent = t; m_tangentUsed = true; return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    AcGePoint3d m_position;
    double m_bulge, m_startWidth, m_endWidth, m_tangent;
    bool m_tangentUsed;
    Vertex2dType m_type;
};

class ACAD_API AcDb3dPolylineVertex : public AcDbVertex {
public:
    ACRX_DECLARE_MEMBERS(AcDb3dPolylineVertex);
    enum Vertex3dType { k3dSimpleVertex = 0, k3dControlVertex, k3dFitVertex };
    // Both constructors set m_type, because the field has no initialiser of its own.
    AcDb3dPolylineVertex() : m_type(k3dSimpleVertex) {}
    explicit AcDb3dPolylineVertex(const AcGePoint3d& p) : m_position(p), m_type(k3dSimpleVertex) {}
    Vertex3dType vertexType() const { return m_type; }
    Acad::ErrorStatus setVertexType(Vertex3dType t) { m_type = t; return Acad::eOk; }
    AcGePoint3d position() const { return m_position; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p) { m_position = p; return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
private:
    AcGePoint3d m_position;
    Vertex3dType m_type;
};

// Polylines whose vertices are entities of their own (owned; files write them after it, closed by a SEQEND).
// Vertices appended before the polyline is in a database are kept and added with it when it is closed.
class ACAD_API AcDbZkVertexOwner : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbZkVertexOwner);
    ~AcDbZkVertexOwner() override;
    // The kind of walk depends on the state: before the polyline is in a database use entity() on
    // the iterator, afterwards objectId(). The caller deletes the iterator.
    AcDbObjectIterator* vertexIterator() const;
    // The vertices by id (empty until the polyline is in a database).
    const AcDbObjectIdArray& vertexIds() const { return m_ids; }
    int numVertices() const;
    // Appends the id without opening the vertex, setting its owner or looking for duplicates.
    // Ordinary callers should use the appendVertex of the derived class.
    void appendVertexRaw(AcDbObjectId id) { m_ids.append(id); }
    // A copy with copies of the vertices (added to a database with it when it is closed there).
    AcRxObject* clone() const override;
    // Closing is the moment at which pending vertices can become database objects. Code that needs
    // vertex ids has to close the new polyline first.
    Acad::ErrorStatus subClose() override;
    Acad::ErrorStatus subErase(bool erasing) override;
protected:
    // Shared by the appendVertex methods of both polyline classes. It accepts any AcDbVertex, and
    // it is their typed arguments that keep a 3D vertex out of a 2D polyline and the reverse.
    Acad::ErrorStatus appendVertexEntity(AcDbObjectId& id, AcDbVertex* v);
    // The live vertices in order (pending ones or the database's).
    std::vector<AcDbVertex*> vertices() const;
    // Turns pending vertices into owned database objects. The order of m_pending is the order
    // along the curve and has to survive the move into m_ids.
    void adoptPending();
    Acad::ErrorStatus copyVerticesFrom(const AcDbZkVertexOwner& o);
    // Deep and wblock clones carry the vertices as owned objects; other filers leave them out.
    void dwgOutVertexIds(AcDbDwgFiler* f) const;
    // Must read under the same filer conditions as dwgOutVertexIds writes; if one side skips the
    // ids and the other does not, the fields after them are read from the wrong place.
    void dwgInVertexIds(AcDbDwgFiler* f);
    AcDbObjectIdArray m_ids;
    // Holds the vertices while there is no database for them; m_ids takes over later. Code that
    // looks at just one of the lists misses vertices in the other state, so go through vertices().
    std::vector<AcDbVertex*> m_pending;
};

// The older form of the 2D polyline, where each vertex is an entity with its own bulge and widths.
// Normal, elevation and closure belong to the polyline, so a vertex alone does not give a world
// position: vertexPosition combines the two. toLightweight gives the same geometry in the compact
// form.
class ACAD_API AcDb2dPolyline : public AcDbZkVertexOwner {
public:
    ACRX_DECLARE_MEMBERS(AcDb2dPolyline);
    enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly, k2dQuadSplinePoly, k2dCubicSplinePoly };
    AcDb2dPolyline();
    // bulges is optional and a null pointer means straight segments. When given, its values go
    // with the vertices by index.
    AcDb2dPolyline(Poly2dType type, const AcGePoint3dArray& vertices, double elevation = 0, bool closed = false,
                   double defStartWidth = 0, double defEndWidth = 0, const AcGeDoubleArray* bulges = nullptr);
    Poly2dType polyType() const { return m_type; }
    Acad::ErrorStatus setPolyType(Poly2dType t) { m_type = t; return Acad::eOk; }
    Acad::ErrorStatus appendVertex(AcDb2dVertex* v);
    Acad::ErrorStatus appendVertex(AcDbObjectId& id, AcDb2dVertex* v);
    // A vertex's position in world coordinates.
    AcGePoint3d vertexPosition(const AcDb2dVertex& v) const;
    bool isClosed() const override { return m_closed; }
    Acad::ErrorStatus makeClosed() { m_closed = true; return Acad::eOk; }
    Acad::ErrorStatus makeOpen() { m_closed = false; return Acad::eOk; }
    double elevation() const { return m_elevation; }
    // The height exists twice, in m_elevation and as the z of the vertices. Setting just the
    // member would leave the two in disagreement, so do not assign it directly.
    Acad::ErrorStatus setElevation(double e);
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v);
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    double defaultStartWidth() const { return m_defStart; }
    double defaultEndWidth() const { return m_defEnd; }
    Acad::ErrorStatus setDefaultStartWidth(double w) { m_defStart = w; return Acad::eOk; }
    Acad::ErrorStatus setDefaultEndWidth(double w) { m_defEnd = w; return Acad::eOk; }
    bool isLinetypeGenerationOn() const { return m_plinegen; }
    Acad::ErrorStatus setLinetypeGenerationOn() { m_plinegen = true; return Acad::eOk; }
    Acad::ErrorStatus setLinetypeGenerationOff() { m_plinegen = false; return Acad::eOk; }
    // The same geometry as a lightweight polyline (spline control vertices left out).
    void toLightweight(AcDbPolyline& pl) const;
    Acad::ErrorStatus getStartParam(double& p) const override;
    Acad::ErrorStatus getEndParam(double& p) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& p, double& t) const override;
    Acad::ErrorStatus getDistAtParam(double t, double& d) const override;
    Acad::ErrorStatus getParamAtDist(double d, double& t) const override;
    Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& given, AcGePoint3d& closest, bool extend = false) const override;
    Acad::ErrorStatus getArea(double& a) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
private:
    Poly2dType m_type;
    bool m_closed, m_plinegen;
    double m_elevation, m_thickness, m_defStart, m_defEnd;
    AcGeVector3d m_normal;
};

// A polyline through free 3D points with straight segments, thus without bulges, widths or a
// normal. It brings its own points and distances by parameter, while nearest point, parameter at a
// point and parameter at a distance come from the generic forms of AcDbCurve.
class ACAD_API AcDb3dPolyline : public AcDbZkVertexOwner {
public:
    ACRX_DECLARE_MEMBERS(AcDb3dPolyline);
    enum Poly3dType { k3dSimplePoly = 0, k3dQuadSplinePoly, k3dCubicSplinePoly };
    AcDb3dPolyline();
    AcDb3dPolyline(Poly3dType type, const AcGePoint3dArray& vertices, bool closed = false);
    Poly3dType polyType() const { return m_type; }
    Acad::ErrorStatus setPolyType(Poly3dType t) { m_type = t; return Acad::eOk; }
    Acad::ErrorStatus appendVertex(AcDb3dPolylineVertex* v);
    Acad::ErrorStatus appendVertex(AcDbObjectId& id, AcDb3dPolylineVertex* v);
    bool isClosed() const override { return m_closed; }
    Acad::ErrorStatus makeClosed() { m_closed = true; return Acad::eOk; }
    Acad::ErrorStatus makeOpen() { m_closed = false; return Acad::eOk; }
    // The simple vertices' positions in order.
    void points(AcGePoint3dArray& pts) const;
    Acad::ErrorStatus getStartParam(double& p) const override { p = 0; return Acad::eOk; }
    Acad::ErrorStatus getEndParam(double& p) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus getDistAtParam(double t, double& d) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::IntPtr gsMarker, const AcGePoint3d& pick, const AcGePoint3d& last,
                                        const AcGeMatrix3d& view, AcGePoint3dArray& snaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
private:
    Poly3dType m_type;
    bool m_closed;
};

// The pointers have lost their type, so a second array of edge types has to travel with this one.
// The entries correspond by index, and a wrong type there leads to a wrong cast.
typedef AcArray<void*> AcGeVoidPointerArray;

// A hatch: boundary loops in its plane (polyline form with bulges, or edges: lines, arcs, elliptic arcs, splines).
class ACAD_API AcDbHatch : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbHatch);
    enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
    // These are bits to be combined: an external loop in polyline form is 3. Test loopType &
    // kPolyline to pick the matching getLoopAt. kDefault is 0 and cannot be tested with a mask.
    enum HatchLoopType { kDefault = 0, kExternal = 1, kPolyline = 2, kDerived = 4, kTextbox = 8, kOutermost = 16 };
    enum HatchEdgeType { kLine = 1, kCirArc = 2, kEllArc = 3, kSpline = 4 };
    // Decides how nested loops are filled: kNormal alternates from the outside in, kOuter fills
    // just the outermost area, and kIgnore fills across the inner loops.
    enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
    AcDbHatch();
    ~AcDbHatch() override;
    Acad::ErrorStatus setPattern(HatchPatternType type, const ACHAR* name);
    const ACHAR* patternName() const { return m_pattern.c_str(); }
    HatchPatternType patternType() const { return m_patType; }
    bool isSolidFill() const;
    double patternAngle() const { return m_angle; }
    Acad::ErrorStatus setPatternAngle(double a) { m_angle = a; return Acad::eOk; }
    double patternScale() const { return m_scale; }
    // Zero, negative and NaN scales are refused; a zero scale would put the pattern lines on top
    // of one another.
    Acad::ErrorStatus setPatternScale(double s) { if (!(s > 0)) return Acad::eInvalidInput; m_scale = s; return Acad::eOk; }
    double patternSpace() const { return m_space; }
    Acad::ErrorStatus setPatternSpace(double s) { if (!(s > 0)) return Acad::eInvalidInput; m_space = s; return Acad::eOk; }
    // For user-defined patterns: a second set of lines is drawn at right angles to the first.
    bool patternDouble() const { return m_double; }
    Acad::ErrorStatus setPatternDouble(bool b) { m_double = b; return Acad::eOk; }
    bool associative() const { return m_assoc; }
    Acad::ErrorStatus setAssociative(bool b) { m_assoc = b; return Acad::eOk; }
    HatchStyle hatchStyle() const { return m_style; }
    Acad::ErrorStatus setHatchStyle(HatchStyle s) { m_style = s; return Acad::eOk; }
    double elevation() const { return m_elevation; }
    Acad::ErrorStatus setElevation(double e) { m_elevation = e; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v);
    int numLoops() const { return (int)m_loops.size(); }
    Adesk::Int32 loopTypeAt(int i) const;
    // Polyline form: the hatch copies the points and bulges (bulges may be empty).
    Acad::ErrorStatus appendLoop(Adesk::Int32 loopType, const AcGePoint2dArray& vertices, const AcGeDoubleArray& bulges);
    // Edge form: the hatch takes the AcGeCurve2d objects (AcGeLineSeg2d, AcGeCircArc2d, AcGeEllipArc2d, AcGeNurbCurve2d).
    Acad::ErrorStatus appendLoop(Adesk::Int32 loopType, const AcGeVoidPointerArray& edgePtrs, const AcGeIntArray& edgeTypes);
    Acad::ErrorStatus getLoopAt(int i, Adesk::Int32& loopType, AcGePoint2dArray& vertices, AcGeDoubleArray& bulges) const;
    // The edges stay the hatch's.
    Acad::ErrorStatus getLoopAt(int i, Adesk::Int32& loopType, AcGeVoidPointerArray& edgePtrs, AcGeIntArray& edgeTypes) const;
    // Loops are addressed by position, so those after i move down by one. To remove several, go
    // from the highest index to the lowest.
    Acad::ErrorStatus removeLoopAt(int i);
    // The objects a loop was made from (kept for associative hatches; the hatch does not own them).
    Acad::ErrorStatus getAssocObjIdsAt(int loopIndex, AcDbObjectIdArray& ids) const;
    Acad::ErrorStatus getAssocObjIds(AcDbObjectIdArray& ids) const;
    Acad::ErrorStatus setAssocObjIdsAt(int loopIndex, const AcDbObjectIdArray& ids);
    Acad::ErrorStatus removeAssocObjIds();
    // Does nothing and returns eOk, and its argument is ignored. Callers can keep the customary
    // call after setPattern and appendLoop.
    Acad::ErrorStatus evaluateHatch(bool = false) { return Acad::eOk; }
    // The loops as closed point rings in the hatch's plane (arcs and curves flattened).
    void loopPolygons(std::vector<std::vector<AcGePoint2d>>& rings) const;
    Acad::ErrorStatus getArea(double& a) const;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    // Just declared here, so users of this header cannot look into a loop and have to go through
    // getLoopAt. Its layout can change without touching them.
    struct Loop;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    // Into the pattern's lines clipped to the loops (a solid fill gives its boundary lines).
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
private:
    // Pointers, because Loop is incomplete at this place. For the same reason they can be deleted
    // properly only where Loop is defined, so the destructor must not be moved inline into this
    // header.
    std::vector<Loop*> m_loops;
    std::wstring m_pattern;
    HatchPatternType m_patType;
    double m_angle, m_scale, m_space, m_elevation;
    bool m_double, m_assoc;
    HatchStyle m_style;
    AcGeVector3d m_normal;
};

// A NURBS curve: control points, knots and weights; fit points and end tangents when it was fitted.
class ACAD_API AcDbSpline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbSpline);
    AcDbSpline();
    // The order is the degree plus one, so the default of 4 makes a cubic curve. setFitData takes
    // the degree instead; the same curve needs 3 there.
    AcDbSpline(const AcGePoint3dArray& fitPoints, int order = 4, double fitTolerance = 0.0);
    AcDbSpline(const AcGePoint3dArray& fitPoints, const AcGeVector3d& startTangent, const AcGeVector3d& endTangent,
               int order = 4, double fitTolerance = 0.0);
    // Example of matching arrays: four control points of degree 3 need 4 + 3 + 1 = 8 knots, such
    // as 0 0 0 0 1 1 1 1. A constructor returns no status; use setNurbsData where bad input has to
    // be noticed.
    AcDbSpline(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& controlPoints,
               const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double controlPtTol = 0.0, double knotTol = 0.0);
    // For a curve that is not rational the weights come back empty, so do not index them without
    // looking at rational first.
    Acad::ErrorStatus getNurbsData(int& degree, bool& rational, bool& closed, bool& periodic, AcGePoint3dArray& controlPoints,
                                   AcGeDoubleArray& knots, AcGeDoubleArray& weights, double& controlPtTol, double& knotTol) const;
    // Knots must number control points + degree + 1 and not decrease; weights are positive.
    Acad::ErrorStatus setNurbsData(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& controlPoints,
                                   const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double controlPtTol = 0.0,
                                   double knotTol = 0.0);
    int degree() const { return m_degree; }
    // Decided by the presence of weights, not by a flag. Weights that are all 1 still make the
    // curve count as rational, although its shape is that of a plain B-spline.
    bool isRational() const { return !m_weights.isEmpty(); }
    bool isPeriodic() const override { return m_periodic; }
    bool isClosed() const override;
    bool isPlanar() const;
    int numControlPoints() const { return m_ctrl.length(); }
    Acad::ErrorStatus getControlPointAt(int i, AcGePoint3d& p) const;
    Acad::ErrorStatus setControlPointAt(int i, const AcGePoint3d& p);
    Acad::ErrorStatus getWeightAt(int i, double& w) const;
    int numFitPoints() const { return m_fit.length(); }
    // A spline built from control points has no fit points; test this before asking for one.
    bool hasFitData() const { return !m_fit.isEmpty(); }
    Acad::ErrorStatus getFitPointAt(int i, AcGePoint3d& p) const;
    Acad::ErrorStatus getFitData(AcGePoint3dArray& fitPoints, int& degree, double& fitTolerance, bool& tangentsExist,
                                 AcGeVector3d& startTangent, AcGeVector3d& endTangent) const;
    // Refits the curve through the points.
    Acad::ErrorStatus setFitData(const AcGePoint3dArray& fitPoints, int degree, double fitTolerance,
                                 const AcGeVector3d& startTangent, const AcGeVector3d& endTangent);
    // Drops the fit data while the control points go on defining the curve, so its shape remains.
    Acad::ErrorStatus purgeFitData();
    // The range comes from the knots and need not begin at 0. For degree d and n control points it
    // goes from knot d to knot n, counted from 0: with the knots 0 0 0 0 1 1 1 1 of a cubic with
    // four points, from 0 to 1.
    Acad::ErrorStatus getStartParam(double& p) const override;
    Acad::ErrorStatus getEndParam(double& p) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override;
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
private:
    int m_degree;
    bool m_periodic, m_closedFlag;
    AcGePoint3dArray m_ctrl;
    // m_weights is either empty or matches m_ctrl by index. Adding or removing a control point
    // also changes the required number of knots, so the three arrays have to change together.
    AcGeDoubleArray m_knots, m_weights;
    AcGePoint3dArray m_fit;
    AcGeVector3d m_startT, m_endT;
    double m_fitTol, m_ctrlTol, m_knotTol;
    // The plane's normal as filed: a plane has two, and the control points do not tell which.
    AcGeVector3d m_normal;
};

// A planar region bounded by one closed loop of curves.
class ACAD_API AcDbRegion : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbRegion);
    AcDbRegion();
    ~AcDbRegion() override;
    // One region per closed loop found among the curves (closed curves alone, open ones chained end to end);
    // the curves stay the caller's. eInvalidInput when no loop closes. Order: first the closed curves, in
    // the order given, then the chained loops, in the order of each loop's first curve.
    static Acad::ErrorStatus createFromCurves(const AcDbVoidPtrArray& curveSegments, AcDbVoidPtrArray& regions);
    Acad::ErrorStatus getArea(double& area) const;
    Acad::ErrorStatus getPerimeter(double& perimeter) const;
    AcGeVector3d normal() const { return m_normal; }
    int numCurves() const { return (int)m_curves.size(); }
    // Gives null for an index outside the range. The curve stays the region's, so the caller must
    // neither delete it nor keep it longer than the region.
    const AcDbCurve* curveAt(int i) const { return i >= 0 && i < numCurves() ? m_curves[i] : nullptr; }
    // Whether the point (in the region's plane) is inside, on the boundary or outside; arcs count exactly.
    int pointContainment(const AcGePoint3d& p, double tol = 1e-9) const;   // 0 inside, 1 outside, 2 on boundary
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    // Copies of the boundary curves.
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
private:
    std::vector<AcDbCurve*> m_curves;
    // Runs parallel to m_curves: entry i says whether curve i is followed from its end to its
    // start when going round the loop. Insert, remove or reorder in both lists together, or the
    // boundary no longer joins up.
    std::vector<bool> m_reversed;
    AcGeVector3d m_normal;
};

// A paper-space viewport, kept as data: its rectangle on the sheet and the view it shows.
class ACAD_API AcDbViewport : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbViewport);
    AcDbViewport();
    AcGePoint3d centerPoint() const { return m_center; }
    Acad::ErrorStatus setCenterPoint(const AcGePoint3d& p) { m_center = p; return Acad::eOk; }
    double width() const { return m_width; }
    Acad::ErrorStatus setWidth(double w) { if (!(w > 0)) return Acad::eInvalidInput; m_width = w; return Acad::eOk; }
    double height() const { return m_height; }
    // The view height is not adjusted, so this changes the scale: with a height of 200 showing
    // 1000 the scale is 0.2, and after setHeight(400) it is 0.4.
    Acad::ErrorStatus setHeight(double h) { if (!(h > 0)) return Acad::eInvalidInput; m_height = h; return Acad::eOk; }
    AcGePoint2d viewCenter() const { return m_viewCenter; }
    Acad::ErrorStatus setViewCenter(const AcGePoint2d& p) { m_viewCenter = p; return Acad::eOk; }
    AcGePoint3d viewTarget() const { return m_target; }
    Acad::ErrorStatus setViewTarget(const AcGePoint3d& p) { m_target = p; return Acad::eOk; }
    AcGeVector3d viewDirection() const { return m_direction; }
    Acad::ErrorStatus setViewDirection(const AcGeVector3d& v) {
        // A view needs a direction, so a zero vector is refused. Other vectors are stored with the
        // length given; normalise the result of viewDirection before using it as a unit vector.
        if (v.isZeroLength()) return Acad::eInvalidInput;
        m_direction = v;
        return Acad::eOk;
    }
    // Height of the model shown; the custom scale is the viewport's height over it.
    double viewHeight() const { return m_viewHeight; }
    Acad::ErrorStatus setViewHeight(double h) { if (!(h > 0)) return Acad::eInvalidInput; m_viewHeight = h; return Acad::eOk; }
    // The setter for the view height refuses anything not above 0, which keeps this division
    // defined.
    double customScale() const { return m_height / m_viewHeight; }
    // The scale is not stored but turned into a view height: height 200 and scale 0.5 give 400.
    // Set the viewport's height first, as a later change to it alters the scale again.
    Acad::ErrorStatus setCustomScale(double s) { if (!(s > 0)) return Acad::eInvalidInput; m_viewHeight = m_height / s; return Acad::eOk; }
    double twistAngle() const { return m_twist; }
    Acad::ErrorStatus setTwistAngle(double a) { m_twist = a; return Acad::eOk; }
    double lensLength() const { return m_lens; }
    Acad::ErrorStatus setLensLength(double v) { if (!(v > 0)) return Acad::eInvalidInput; m_lens = v; return Acad::eOk; }
    double frontClipDistance() const { return m_front; }
    // Stored without a check, and negative distances are accepted.
    void setFrontClipDistance(double v) { m_front = v; }
    double backClipDistance() const { return m_back; }
    void setBackClipDistance(double v) { m_back = v; }
    bool isOn() const { return m_on; }
    Acad::ErrorStatus setOn() { m_on = true; return Acad::eOk; }
    Acad::ErrorStatus setOff() { m_on = false; return Acad::eOk; }
    bool isLocked() const { return m_locked; }
    Acad::ErrorStatus setLocked() { m_locked = true; return Acad::eOk; }
    Acad::ErrorStatus setUnlocked() { m_locked = false; return Acad::eOk; }
    // The viewport's number in its layout (1 is the sheet's own); as read or set.
    Adesk::Int16 number() const { return m_number; }
    void setNumber(Adesk::Int16 n) { m_number = n; }
    // Layers frozen in this viewport only.
    Acad::ErrorStatus freezeLayersInViewport(const AcDbObjectIdArray& layers);
    Acad::ErrorStatus thawLayersInViewport(const AcDbObjectIdArray& layers);
    // Concerns this viewport's own list; whether a layer is frozen in the whole drawing is a
    // different property.
    Acad::ErrorStatus thawAllLayersInViewport() { m_frozen.removeAll(); return Acad::eOk; }
    bool isLayerFrozenInViewport(AcDbObjectId layer) const { return m_frozen.contains(layer); }
    // Replaces the contents of ids and does not append to them, so earlier entries are lost.
    Acad::ErrorStatus getFrozenLayerList(AcDbObjectIdArray& ids) const { ids = m_frozen; return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    // Moves and scales the rectangle on the sheet (the view it shows stays).
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override;
    void subList() const override;
    // Grips: the four corners, lower left first and counter-clockwise.
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    // The index names a corner: 0 lower left, 1 lower right, 2 upper right, 3 upper left. The
    // rectangle is stored as centre, width and height, so moving a corner has to be turned into
    // changes of these.
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
private:
    AcGePoint3d m_center, m_target;
    double m_width, m_height, m_viewHeight, m_twist, m_lens, m_front, m_back;
    AcGePoint2d m_viewCenter;
    AcGeVector3d m_direction;
    bool m_on, m_locked;
    Adesk::Int16 m_number;
    AcDbObjectIdArray m_frozen;
};

// Boundary representation queries over a region: point containment.
struct AcBr {
    // A separate set of codes from Acad::ErrorStatus; do not pass a value of one where the other
    // is expected.
    enum ErrorStatus { eOk = 0, eNotApplicable = 3, eInvalidInput = 5, eUninitialisedObject = 3005 };
};
class ACAD_API AcBrEntity {
public:
    // Virtual, so that an object received as an AcBrEntity pointer, like the container of a
    // containment query, can be deleted through it.
    virtual ~AcBrEntity() {}
};
// Answers whether a point lies in a region. Call set with the entity first and check its status;
// until that succeeds on a new object there is no region and isNull() is true.
class ACAD_API AcBrBrep : public AcBrEntity {
public:
    AcBrBrep() : m_region(nullptr) {}
    ~AcBrBrep() override;
    AcBr::ErrorStatus set(const AcDbEntity& entity);
    bool isNull() const { return m_region == nullptr; }
    // The status tells whether the question could be answered, and the answer itself is in
    // containment. container is set through a reference to a pointer, so pass a variable that owns
    // nothing yet.
    AcBr::ErrorStatus getPointContainment(const AcGePoint3d& point, AcGe::PointContainment& containment, AcBrEntity*& container) const;
private:
    AcDbRegion* m_region;
};
#include "dbspfilt.h"
#include "dbdim.h"
