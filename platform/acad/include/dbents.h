#pragma once
// Entities of the first kinds: curves (line, circle) and single-line text.
#include "dbmain.h"

class ACAD_API AcDbCurve : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbCurve);
    virtual bool isClosed() const { return false; }
    virtual bool isPeriodic() const { return false; }
    virtual Acad::ErrorStatus getStartParam(double&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getEndParam(double&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getStartPoint(AcGePoint3d&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getEndPoint(AcGePoint3d&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getPointAtParam(double, AcGePoint3d&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getParamAtPoint(const AcGePoint3d&, double&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getDistAtParam(double, double&) const { return Acad::eNotImplementedYet; }
    virtual Acad::ErrorStatus getArea(double&) const { return Acad::eNotImplementedYet; }
};

class ACAD_API AcDbLine : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbLine);
    AcDbLine();
    AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end);
    AcGePoint3d startPoint() const { return m_start; }
    Acad::ErrorStatus setStartPoint(const AcGePoint3d& p) { m_start = p; return Acad::eOk; }
    AcGePoint3d endPoint() const { return m_end; }
    Acad::ErrorStatus setEndPoint(const AcGePoint3d& p) { m_end = p; return Acad::eOk; }
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v) { m_normal = v.normal(); return Acad::eOk; }
    Acad::ErrorStatus getStartParam(double& p) const override { p = 0; return Acad::eOk; }
    Acad::ErrorStatus getEndParam(double& p) const override { p = m_start.distanceTo(m_end); return Acad::eOk; }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override { p = m_start; return Acad::eOk; }
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override { p = m_end; return Acad::eOk; }
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus getDistAtParam(double t, double& d) const override { d = t; return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
private:
    AcGePoint3d m_start, m_end;
    double m_thickness;
    AcGeVector3d m_normal;
};

class ACAD_API AcDbCircle : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbCircle);
    AcDbCircle();
    AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
    AcGePoint3d center() const { return m_center; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& p) { m_center = p; return Acad::eOk; }
    double radius() const { return m_radius; }
    Acad::ErrorStatus setRadius(double r) { if (r <= 0) return Acad::eInvalidInput; m_radius = r; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v) { m_normal = v.normal(); return Acad::eOk; }
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double v) { m_thickness = v; return Acad::eOk; }
    double circumference() const { return 2 * 3.14159265358979323846 * m_radius; }
    bool isClosed() const override { return true; }
    bool isPeriodic() const override { return true; }
    Acad::ErrorStatus getStartParam(double& p) const override { p = 0; return Acad::eOk; }
    Acad::ErrorStatus getEndParam(double& p) const override { p = 2 * 3.14159265358979323846; return Acad::eOk; }
    Acad::ErrorStatus getStartPoint(AcGePoint3d& p) const override { return getPointAtParam(0, p); }
    Acad::ErrorStatus getEndPoint(AcGePoint3d& p) const override { return getPointAtParam(0, p); }
    Acad::ErrorStatus getPointAtParam(double t, AcGePoint3d& p) const override;
    Acad::ErrorStatus getArea(double& a) const override { a = 3.14159265358979323846 * m_radius * m_radius; return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
private:
    AcGePoint3d m_center;
    double m_radius, m_thickness;
    AcGeVector3d m_normal;
};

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
    bool isDefaultAlignment() const { return m_hmode == AcDb::kTextLeft && m_vmode == AcDb::kTextBase; }
    ACHAR* textString() const;                 // acad_malloc'ed copy
    const ACHAR* textStringConst() const { return m_text.c_str(); }
    Acad::ErrorStatus textString(AcString& s) const { s = m_text; return Acad::eOk; }
    Acad::ErrorStatus setTextString(const ACHAR* s) { m_text = s ? s : L""; return Acad::eOk; }
    AcDbObjectId textStyle() const { return m_style; }
    Acad::ErrorStatus setTextStyle(AcDbObjectId id) { m_style = id; return Acad::eOk; }
    double height() const { return m_height; }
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
    bool isMirroredInX() const { return (m_gen & 2) != 0; }
    Acad::ErrorStatus mirrorInX(bool b) { m_gen = b ? (m_gen | 2) : (m_gen & ~2); return Acad::eOk; }
    bool isMirroredInY() const { return (m_gen & 4) != 0; }
    Acad::ErrorStatus mirrorInY(bool b) { m_gen = b ? (m_gen | 4) : (m_gen & ~4); return Acad::eOk; }
    Acad::ErrorStatus adjustAlignment(const AcDbDatabase* = nullptr) { return Acad::eOk; }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
private:
    AcGePoint3d m_position, m_align;
    std::wstring m_text;
    AcDbObjectId m_style;
    double m_height, m_rotation, m_width, m_oblique, m_thickness;
    AcGeVector3d m_normal;
    AcDb::TextHorzMode m_hmode;
    AcDb::TextVertMode m_vmode;
    int m_gen;
};
