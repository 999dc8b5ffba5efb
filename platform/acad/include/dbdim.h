#pragma once
// Dimensions: the common part, the linear, radial, diametric, angular, ordinate and arc length kinds, and the arrow blocks.
#include <string>
#include "dbmain.h"
#include "dbents.h"

class AcDbDimStyleTableRecord;

class ACAD_API AcDbDimension : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbDimension);
    AcDbDimension();
    AcDbObjectId dimensionStyle() const { return m_style; }
    Acad::ErrorStatus setDimensionStyle(AcDbObjectId id) { m_style = id; return Acad::eOk; }
    // "" shows the measured value; "<>" inside the text stands for it.
    const ACHAR* dimensionText() const { return m_text.c_str(); }
    Acad::ErrorStatus setDimensionText(const ACHAR* t) { m_text = t ? t : L""; return Acad::eOk; }
    // Until set, the text sits centred above the middle of the dimension line. A position read from a
    // file stays where it was until the dimension is edited.
    AcGePoint3d textPosition() const;
    Acad::ErrorStatus setTextPosition(const AcGePoint3d& p) { m_textPos = p; m_userTextPos = true; return Acad::eOk; }
    bool isUsingDefaultTextPosition() const { return !m_userTextPos; }
    Acad::ErrorStatus useDefaultTextPosition() { m_userTextPos = false; m_keptTextPos = false; return Acad::eOk; }
    // Which point of the text sits on the text position (middle centre unless set).
    AcDbMText::AttachmentPoint textAttachment() const { return m_attachment; }
    Acad::ErrorStatus setTextAttachment(AcDbMText::AttachmentPoint a);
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
    // Closing a dimension opened for write does this too (not while a file is being read).
    Acad::ErrorStatus recomputeDimBlock(bool forceUpdate = true);
    // The text as drawn: the measured value formatted by the style's DIMDEC, or the override.
    std::wstring formattedText() const;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus subClose() override;

    // Sizes and formats taken from the dimension style (scaled by DIMSCALE).
    struct Vars {
        double asz = 0.18, exo = 0.0625, exe = 0.18, txt = 0.18, gap = 0.09, tsz = 0, dle = 0;
        int dec = 4, adec = 0;
        wchar_t dsep = L'.';
        bool sah = false;
        AcDbObjectId blk, blk1, blk2;   // arrow blocks of the style (null: closed filled)
    };
    Vars styleVars() const;
    // Copies a dimension style's values into the dimension as its own where they differ from its style; kept
    // as AutoCAD keeps them ("ACAD" xdata: "DSTYLE", "{", group and value pairs, "}"), which styleVars reads.
    Acad::ErrorStatus setDimstyleData(AcDbObjectId styleId);
    Acad::ErrorStatus setDimstyleData(const AcDbDimStyleTableRecord* record);

protected:
    // One whole-number value the dimension carries of its own (a "DSTYLE" pair), and setting one.
    bool ownVar(int group, int& value) const;
    Acad::ErrorStatus setOwnVar(int group, int value);
    virtual AcGePoint3d defaultTextPosition() const = 0;
    virtual AcGePoint3d dimDefPoint() const = 0;
    // How the measured value reads: 0 length, 1 radius ("R"), 2 diameter ("%%c"), 3 angle (degrees, "%%d").
    virtual int valueKind() const { return 0; }
    void dimOut(AcDbDxfFiler* f, int type) const;
    // Groups of every kind, gathered in one pass (files without subclass markers mix them);
    // p16 is converted from the dimension's plane to world coordinates.
    struct Groups {
        int type = 0, flags = 0;
        AcGePoint3d def, x1, x2, p15, p16, p17;
        double rotation = 0, oblique = 0, leader = 0;
        bool rotSeen = false;
        // groups of the arc length subclass (70, 71 and 40, 41 mean other things there)
        int arc70 = 0, arc71 = 0;
        double arc40 = 0, arc41 = 0;
        AcGePoint3d arc16;
        double horizontal = 0;   // 51: the plane angle of the drawing's x axis at the time
    };
    Acad::ErrorStatus dimIn(AcDbDxfFiler* f, Groups& g);
    Acad::ErrorStatus dimTransform(const AcGeMatrix3d& m);

    AcDbObjectId m_style, m_block;
    std::wstring m_text, m_blockName;
    AcGePoint3d m_textPos;
    bool m_userTextPos;
    double m_elevation;
    AcGeVector3d m_normal;
    bool m_blockFresh = false;   // drawn since it was opened: closing need not draw it again
    bool m_keptTextPos = false;  // m_textPos as read, kept until an edit
    bool m_movedOnly = false;    // only transformed since opened: a kept text position moved with it
    AcDbMText::AttachmentPoint m_attachment = AcDbMText::kMiddleCenter;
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

// Radius of an arc or circle: from the centre through the chord point, the leader going on beyond it.
class ACAD_API AcDbRadialDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbRadialDimension);
    AcDbRadialDimension();
    AcDbRadialDimension(const AcGePoint3d& center, const AcGePoint3d& chordPoint, double leaderLength,
                        const ACHAR* dimText = nullptr, AcDbObjectId style = AcDbObjectId::kNull);
    AcGePoint3d center() const { return m_center; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& p) { m_center = p; return Acad::eOk; }
    AcGePoint3d chordPoint() const { return m_chord; }
    Acad::ErrorStatus setChordPoint(const AcGePoint3d& p) { m_chord = p; return Acad::eOk; }
    double leaderLength() const { return m_leader; }
    Acad::ErrorStatus setLeaderLength(double v);
    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    AcGePoint3d defaultTextPosition() const override;
    AcGePoint3d dimDefPoint() const override { return m_center; }
    int valueKind() const override { return 1; }
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& ents) const override;
private:
    AcGePoint3d m_center, m_chord;
    double m_leader;
};

// Diameter: between two opposite points of a circle, the leader going on beyond the chord point.
class ACAD_API AcDbDiametricDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbDiametricDimension);
    AcDbDiametricDimension();
    AcDbDiametricDimension(const AcGePoint3d& chordPoint, const AcGePoint3d& farChordPoint, double leaderLength,
                           const ACHAR* dimText = nullptr, AcDbObjectId style = AcDbObjectId::kNull);
    AcGePoint3d chordPoint() const { return m_chord; }
    Acad::ErrorStatus setChordPoint(const AcGePoint3d& p) { m_chord = p; return Acad::eOk; }
    AcGePoint3d farChordPoint() const { return m_far; }
    Acad::ErrorStatus setFarChordPoint(const AcGePoint3d& p) { m_far = p; return Acad::eOk; }
    double leaderLength() const { return m_leader; }
    Acad::ErrorStatus setLeaderLength(double v);
    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    AcGePoint3d defaultTextPosition() const override;
    AcGePoint3d dimDefPoint() const override { return m_far; }
    int valueKind() const override { return 2; }
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& ents) const override;
private:
    AcGePoint3d m_chord, m_far;
    double m_leader;
};

// Angle between two lines; the arc point picks which of the four angles and the arc's radius.
class ACAD_API AcDb2LineAngularDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDb2LineAngularDimension);
    AcDb2LineAngularDimension();
    AcDb2LineAngularDimension(const AcGePoint3d& xLine1Start, const AcGePoint3d& xLine1End, const AcGePoint3d& xLine2Start,
                              const AcGePoint3d& xLine2End, const AcGePoint3d& arcPoint, const ACHAR* dimText = nullptr,
                              AcDbObjectId style = AcDbObjectId::kNull);
    AcGePoint3d xLine1Start() const { return m_s1; }
    Acad::ErrorStatus setXLine1Start(const AcGePoint3d& p) { m_s1 = p; return Acad::eOk; }
    AcGePoint3d xLine1End() const { return m_e1; }
    Acad::ErrorStatus setXLine1End(const AcGePoint3d& p) { m_e1 = p; return Acad::eOk; }
    AcGePoint3d xLine2Start() const { return m_s2; }
    Acad::ErrorStatus setXLine2Start(const AcGePoint3d& p) { m_s2 = p; return Acad::eOk; }
    AcGePoint3d xLine2End() const { return m_e2; }
    Acad::ErrorStatus setXLine2End(const AcGePoint3d& p) { m_e2 = p; return Acad::eOk; }
    AcGePoint3d arcPoint() const { return m_arc; }
    Acad::ErrorStatus setArcPoint(const AcGePoint3d& p) { m_arc = p; return Acad::eOk; }
    // Radians; 0 when the lines are parallel.
    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    AcGePoint3d defaultTextPosition() const override;
    AcGePoint3d dimDefPoint() const override { return m_e2; }
    int valueKind() const override { return 3; }
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& ents) const override;
private:
    AcGePoint3d m_s1, m_e1, m_s2, m_e2, m_arc;
};

// Angle at a vertex between two points; the arc point picks the side and the arc's radius.
class ACAD_API AcDb3PointAngularDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDb3PointAngularDimension);
    AcDb3PointAngularDimension();
    AcDb3PointAngularDimension(const AcGePoint3d& centerPoint, const AcGePoint3d& xLine1Point, const AcGePoint3d& xLine2Point,
                               const AcGePoint3d& arcPoint, const ACHAR* dimText = nullptr,
                               AcDbObjectId style = AcDbObjectId::kNull);
    AcGePoint3d centerPoint() const { return m_center; }
    Acad::ErrorStatus setCenterPoint(const AcGePoint3d& p) { m_center = p; return Acad::eOk; }
    AcGePoint3d xLine1Point() const { return m_x1; }
    Acad::ErrorStatus setXLine1Point(const AcGePoint3d& p) { m_x1 = p; return Acad::eOk; }
    AcGePoint3d xLine2Point() const { return m_x2; }
    Acad::ErrorStatus setXLine2Point(const AcGePoint3d& p) { m_x2 = p; return Acad::eOk; }
    AcGePoint3d arcPoint() const { return m_arc; }
    Acad::ErrorStatus setArcPoint(const AcGePoint3d& p) { m_arc = p; return Acad::eOk; }
    // Radians, up to 2 pi (the side holding the arc point).
    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    AcGePoint3d defaultTextPosition() const override;
    AcGePoint3d dimDefPoint() const override { return m_arc; }
    int valueKind() const override { return 3; }
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& ents) const override;
private:
    AcGePoint3d m_center, m_x1, m_x2, m_arc;
};

// Ordinate: the distance of a feature from the origin along the plane's x axis (x datum) or y axis, written
// at the end of a leader that runs from the feature square to that axis, jogging when the end is offset.
class ACAD_API AcDbOrdinateDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbOrdinateDimension);
    AcDbOrdinateDimension();
    AcDbOrdinateDimension(bool useXAxis, const AcGePoint3d& definingPoint, const AcGePoint3d& leaderEndPoint,
                          const ACHAR* dimText = nullptr, AcDbObjectId style = AcDbObjectId::kNull);
    bool isUsingXAxis() const { return m_xAxis; }
    bool isUsingYAxis() const { return !m_xAxis; }
    Acad::ErrorStatus useXAxis() { m_xAxis = true; return Acad::eOk; }
    Acad::ErrorStatus useYAxis() { m_xAxis = false; return Acad::eOk; }
    Acad::ErrorStatus setUsingXAxis(bool b) { m_xAxis = b; return Acad::eOk; }
    Acad::ErrorStatus setUsingYAxis(bool b) { m_xAxis = !b; return Acad::eOk; }
    // The measured axes are the plane's axes turned by this angle (0 unless the dimension was turned).
    double horizontalRotation() const { return m_hdir; }
    Acad::ErrorStatus setHorizontalRotation(double a);
    AcGePoint3d origin() const { return m_origin; }
    Acad::ErrorStatus setOrigin(const AcGePoint3d& p) { m_origin = p; return Acad::eOk; }
    AcGePoint3d definingPoint() const { return m_def; }
    Acad::ErrorStatus setDefiningPoint(const AcGePoint3d& p) { m_def = p; return Acad::eOk; }
    AcGePoint3d leaderEndPoint() const { return m_end; }
    Acad::ErrorStatus setLeaderEndPoint(const AcGePoint3d& p) { m_end = p; return Acad::eOk; }
    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    AcGePoint3d defaultTextPosition() const override;
    AcGePoint3d dimDefPoint() const override { return m_origin; }
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& ents) const override;
    // Grips: defining point, leader end, text position.
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
private:
    AcGeVector3d axis(bool x) const;
    AcGePoint3d m_origin, m_def, m_end;
    bool m_xAxis;
    double m_hdir = 0;
};

// Arc length: the length of an arc (centre, its two end points) measured along a dimension arc through the
// arc point, with the arc symbol before the value, above it, or none.
class ACAD_API AcDbArcDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbArcDimension);
    AcDbArcDimension();
    AcDbArcDimension(const AcGePoint3d& centerPoint, const AcGePoint3d& xLine1Point, const AcGePoint3d& xLine2Point,
                     const AcGePoint3d& arcPoint, const ACHAR* dimText = nullptr, AcDbObjectId style = AcDbObjectId::kNull);
    AcGePoint3d centerPoint() const { return m_center; }
    Acad::ErrorStatus setCenterPoint(const AcGePoint3d& p) { m_center = p; return Acad::eOk; }
    AcGePoint3d xLine1Point() const { return m_x1; }
    Acad::ErrorStatus setXLine1Point(const AcGePoint3d& p) { m_x1 = p; return Acad::eOk; }
    AcGePoint3d xLine2Point() const { return m_x2; }
    Acad::ErrorStatus setXLine2Point(const AcGePoint3d& p) { m_x2 = p; return Acad::eOk; }
    AcGePoint3d arcPoint() const { return m_arc; }
    Acad::ErrorStatus setArcPoint(const AcGePoint3d& p) { m_arc = p; return Acad::eOk; }
    bool isPartial() const { return m_partial; }
    Acad::ErrorStatus setIsPartial(bool b) { m_partial = b; return Acad::eOk; }
    double arcStartParam() const { return m_startParam; }
    Acad::ErrorStatus setArcStartParam(double v) { m_startParam = v; return Acad::eOk; }
    double arcEndParam() const { return m_endParam; }
    Acad::ErrorStatus setArcEndParam(double v) { m_endParam = v; return Acad::eOk; }
    bool hasLeader() const { return m_hasLeader; }
    Acad::ErrorStatus setHasLeader(bool b) { m_hasLeader = b; return Acad::eOk; }
    AcGePoint3d leader1Point() const { return m_leader1; }
    Acad::ErrorStatus setLeader1Point(const AcGePoint3d& p) { m_leader1 = p; return Acad::eOk; }
    AcGePoint3d leader2Point() const { return m_leader2; }
    Acad::ErrorStatus setLeader2Point(const AcGePoint3d& p) { m_leader2 = p; return Acad::eOk; }
    // 0 the symbol before the value, 1 above it, 2 no symbol.
    // Kept as the dimension's own DIMARCSYM (group 90), as files carry it.
    int arcSymbolType() const;
    Acad::ErrorStatus setArcSymbolType(int t);
    // The length of the measured arc: its radius times the angle on the side of the arc point.
    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
protected:
    AcGePoint3d defaultTextPosition() const override;
    AcGePoint3d dimDefPoint() const override { return m_arc; }
    Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override;
    Acad::ErrorStatus subGetGeomExtents(AcDbExtents& ext) const override;
    Acad::ErrorStatus subExplode(AcDbVoidPtrArray& ents) const override;
    // Grips: the arc's two ends, the arc point, the centre, the text position.
    Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& pts, AcDbIntArray& osnaps, AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
private:
    AcGePoint3d m_center, m_x1, m_x2, m_arc, m_leader1, m_leader2;
    double m_startParam, m_endParam;
    bool m_partial, m_hasLeader;
    int m_symbol;
};

// Arrow blocks. The predefined arrows ("" or "_ClosedFilled", "_ArchTick", "_Dot", "_Oblique", "_Open" …;
// case and the leading underscore do not matter) are blocks of our own drawing, one unit long with the tip
// at the origin pointing along +x, added to a database the first time they are asked for.
namespace AcDmUtil {
// The block of that arrow in db (made when missing); a block of that name already in db is taken as it is.
// Null when the name is no block of db and no predefined arrow, or the block table cannot be opened.
ACAD_API AcDbObjectId getArrowId(const ACHAR* name, AcDbDatabase* db = nullptr);
// The block name of a predefined arrow ("_ClosedFilled" for ""), or null for other names.
ACAD_API const ACHAR* arrowBlockName(const ACHAR* name);
// Whether the name is one of the predefined arrows.
ACAD_API bool isBuiltInArrow(const ACHAR* name);
// As getArrowId, without making anything: null when the block is not in db yet.
ACAD_API AcDbObjectId findArrowId(const ACHAR* name, AcDbDatabase* db = nullptr);
}  // namespace AcDmUtil
