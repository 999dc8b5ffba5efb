#pragma once
// Dimensions: the common part and the linear kinds (rotated, aligned).
#include <string>
#include "dbmain.h"

class ACAD_API AcDbDimension : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbDimension);
    AcDbDimension();
    AcDbObjectId dimensionStyle() const { return m_style; }
    Acad::ErrorStatus setDimensionStyle(AcDbObjectId id) { m_style = id; return Acad::eOk; }
    // "" shows the measured value; "<>" inside the text stands for it.
    const ACHAR* dimensionText() const { return m_text.c_str(); }
    Acad::ErrorStatus setDimensionText(const ACHAR* t) { m_text = t ? t : L""; return Acad::eOk; }
    // Until set, the text sits centred above the middle of the dimension line.
    AcGePoint3d textPosition() const;
    Acad::ErrorStatus setTextPosition(const AcGePoint3d& p) { m_textPos = p; m_userTextPos = true; return Acad::eOk; }
    bool isUsingDefaultTextPosition() const { return !m_userTextPos; }
    Acad::ErrorStatus useDefaultTextPosition() { m_userTextPos = false; return Acad::eOk; }
    AcDbObjectId dimBlockId() const { return m_block; }
    Acad::ErrorStatus setDimBlockId(AcDbObjectId id) { m_block = id; return Acad::eOk; }
    // Block name as read from a file (kept when no block record is attached).
    const ACHAR* dimBlockName() const { return m_blockName.c_str(); }
    double elevation() const { return m_elevation; }
    Acad::ErrorStatus setElevation(double e) { m_elevation = e; return Acad::eOk; }
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& v);
    virtual Acad::ErrorStatus measurement(double& value) const = 0;
    // Draws the dimension into a new anonymous block "*D<n>" of its database and points at it
    // (readers such as ezdxf drop dimensions whose block is missing); the old block is erased.
    Acad::ErrorStatus recomputeDimBlock(bool forceUpdate = true);
    // The text as drawn: the measured value formatted by the style's DIMDEC, or the override.
    std::wstring formattedText() const;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;

    // Sizes and formats taken from the dimension style (scaled by DIMSCALE).
    struct Vars { double asz = 0.18, exo = 0.0625, exe = 0.18, txt = 0.18, gap = 0.09; int dec = 4; wchar_t dsep = L'.'; };
    Vars styleVars() const;

protected:
    virtual AcGePoint3d defaultTextPosition() const = 0;
    virtual AcGePoint3d dimDefPoint() const = 0;
    void dimOut(AcDbDxfFiler* f, int type) const;
    // Groups of the linear kinds, gathered in one pass (files without subclass markers mix them).
    struct Linear { int type = 0; AcGePoint3d def, x1, x2; double rotation = 0, oblique = 0; bool rotSeen = false; };
    Acad::ErrorStatus dimIn(AcDbDxfFiler* f, Linear& g);
    Acad::ErrorStatus dimTransform(const AcGeMatrix3d& m);

    AcDbObjectId m_style, m_block;
    std::wstring m_text, m_blockName;
    AcGePoint3d m_textPos;
    bool m_userTextPos;
    double m_elevation;
    AcGeVector3d m_normal;
};

// Linear dimension measured along a fixed direction (rotation in the dimension's plane).
class ACAD_API AcDbRotatedDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbRotatedDimension);
    AcDbRotatedDimension();
    AcDbRotatedDimension(double rotation, const AcGePoint3d& xLine1, const AcGePoint3d& xLine2, const AcGePoint3d& dimLine,
                         const ACHAR* dimText = nullptr, AcDbObjectId style = AcDbObjectId::kNull);
    AcGePoint3d xLine1Point() const { return m_x1; }
    Acad::ErrorStatus setXLine1Point(const AcGePoint3d& p) { m_x1 = p; return Acad::eOk; }
    AcGePoint3d xLine2Point() const { return m_x2; }
    Acad::ErrorStatus setXLine2Point(const AcGePoint3d& p) { m_x2 = p; return Acad::eOk; }
    AcGePoint3d dimLinePoint() const { return m_dl; }
    Acad::ErrorStatus setDimLinePoint(const AcGePoint3d& p) { m_dl = p; return Acad::eOk; }
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double r);
    double oblique() const { return m_oblique; }
    Acad::ErrorStatus setOblique(double a) { m_oblique = a; return Acad::eOk; }
    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    AcGeVector3d direction() const;
    AcGePoint3d defaultTextPosition() const override;
    AcGePoint3d dimDefPoint() const override { return m_dl; }
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& ents) const override;
private:
    AcGePoint3d m_x1, m_x2, m_dl;
    double m_rotation, m_oblique;
};

// Linear dimension measured along the line between its two points.
class ACAD_API AcDbAlignedDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbAlignedDimension);
    AcDbAlignedDimension();
    AcDbAlignedDimension(const AcGePoint3d& xLine1, const AcGePoint3d& xLine2, const AcGePoint3d& dimLine,
                         const ACHAR* dimText = nullptr, AcDbObjectId style = AcDbObjectId::kNull);
    AcGePoint3d xLine1Point() const { return m_x1; }
    Acad::ErrorStatus setXLine1Point(const AcGePoint3d& p) { m_x1 = p; return Acad::eOk; }
    AcGePoint3d xLine2Point() const { return m_x2; }
    Acad::ErrorStatus setXLine2Point(const AcGePoint3d& p) { m_x2 = p; return Acad::eOk; }
    AcGePoint3d dimLinePoint() const { return m_dl; }
    Acad::ErrorStatus setDimLinePoint(const AcGePoint3d& p) { m_dl = p; return Acad::eOk; }
    double oblique() const { return m_oblique; }
    Acad::ErrorStatus setOblique(double a) { m_oblique = a; return Acad::eOk; }
    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    AcGeVector3d direction() const;
    AcGePoint3d defaultTextPosition() const override;
    AcGePoint3d dimDefPoint() const override { return m_dl; }
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& ents) const override;
private:
    AcGePoint3d m_x1, m_x2, m_dl;
    double m_oblique;
};
