#pragma once
// Graphics interface: what an entity draws itself with.
//
// An entity draws into an AcGiWorldDraw: its geometry() takes primitives
// (circles, arcs, polylines, polygons, texts, meshes, shells) in model
// coordinates, its subEntityTraits() the properties they are drawn with.
// AcGiRecordingDraw is the implementation of this layer: it keeps every
// primitive in world coordinates (after the model transforms pushed while
// drawing) with the traits in force when it was given.
#include <string>
#include <vector>
#include "dbmain.h"

class AcDbPolyline;

enum AcGiRegenType {
    eAcGiRegenTypeInvalid = 0,
    kAcGiStandardDisplay = 2,
    kAcGiHideOrShadeCommand = 3,
    kAcGiRenderCommand = 4,
    kAcGiShadedDisplay = kAcGiRenderCommand,
    kAcGiForExplode = 5,
    kAcGiSaveWorldDrawForProxy = 6,
    kAcGiForExtents = 7
};
enum AcGiFillType { kAcGiFillAlways = 1, kAcGiFillNever = 2 };
enum AcGiArcType { kAcGiArcSimple = 0, kAcGiArcSector, kAcGiArcChord };
enum AcGiOrientationType { kAcGiCounterClockwise = -1, kAcGiNoOrientation = 0, kAcGiClockwise = 1 };

// A text style for drawing and measuring texts (font file, big-font file, sizes, flags).
class ACAD_API AcGiTextStyle {
public:
    AcGiTextStyle();
    AcGiTextStyle(const ACHAR* fontName, const ACHAR* bigFontName, double textSize, double xScale, double obliqueAngle,
                  double trackPercent, Adesk::Boolean isBackward, Adesk::Boolean isUpsideDown, Adesk::Boolean isVertical,
                  Adesk::Boolean isOverlined, Adesk::Boolean isUnderlined, const ACHAR* styleName = nullptr);
    // Fills the style from a text style record (TrueType face or SHX file, sizes, flags).
    Acad::ErrorStatus loadStyleRec(AcDbObjectId styleId = AcDbObjectId::kNull);
    const ACHAR* fileName() const { return m_file.c_str(); }
    void setFileName(const ACHAR* s) { m_file = s ? s : L""; }
    const ACHAR* bigFontFileName() const { return m_big.c_str(); }
    void setBigFontFileName(const ACHAR* s) { m_big = s ? s : L""; }
    const ACHAR* styleName() const { return m_name.c_str(); }
    Acad::ErrorStatus setStyleName(const ACHAR* s) { m_name = s ? s : L""; return Acad::eOk; }
    // The TrueType face; empty for SHX fonts.
    Acad::ErrorStatus setFont(const ACHAR* typeface, bool bold, bool italic, int charset, int pitchAndFamily);
    Acad::ErrorStatus font(AcString& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const;
    double textSize() const { return m_size; }
    void setTextSize(double v) { m_size = v; }
    double xScale() const { return m_xscale; }
    void setXScale(double v) { m_xscale = v; }
    double obliquingAngle() const { return m_oblique; }
    void setObliquingAngle(double v) { m_oblique = v; }
    double trackingPercent() const { return m_track; }
    void setTrackingPercent(double v) { m_track = v; }
    bool isBackward() const { return m_backward; }
    void setBackward(bool b) { m_backward = b; }
    bool isUpsideDown() const { return m_upsideDown; }
    void setUpsideDown(bool b) { m_upsideDown = b; }
    bool isVertical() const { return m_vertical; }
    void setVertical(bool b) { m_vertical = b; }
    bool isUnderlined() const { return m_underlined; }
    void setUnderlined(bool b) { m_underlined = b; }
    bool isOverlined() const { return m_overlined; }
    void setOverlined(bool b) { m_overlined = b; }
    // Box of the text (x = width, y = height) from the text engine's metrics. Control codes
    // ("%%d" …) are expanded unless raw; a length of -1 takes the whole text. Pen-up moves are
    // not counted unless asked. A font that cannot be found gives (0, 0).
    AcGePoint2d extents(const ACHAR* text, Adesk::Boolean penups = Adesk::kFalse, int len = -1,
                        Adesk::Boolean raw = Adesk::kFalse, class AcGiWorldDraw* ctx = nullptr) const;
    // The same with a result status: eInvalidExtents when the font file cannot be found.
    Acad::ErrorStatus measure(const ACHAR* text, bool raw, double& left, double& bottom, double& right, double& top,
                              double& advance) const;

private:
    std::wstring m_file, m_big, m_name, m_face;
    double m_size, m_xscale, m_oblique, m_track;
    bool m_backward, m_upsideDown, m_vertical, m_underlined, m_overlined;
};

class ACAD_API AcGiSubEntityTraits {
public:
    virtual ~AcGiSubEntityTraits() {}
    virtual void setColor(Adesk::UInt16 colorIndex) = 0;
    virtual void setTrueColor(const AcCmEntityColor& color) = 0;
    virtual void setLayer(AcDbObjectId layerId) = 0;
    virtual void setLineType(AcDbObjectId linetypeId) = 0;
    virtual void setSelectionMarker(Adesk::LongPtr marker) = 0;
    virtual void setFillType(AcGiFillType type) = 0;
    virtual void setLineWeight(AcDb::LineWeight lw) = 0;
    virtual void setLineTypeScale(double scale = 1.0) = 0;
    virtual void setThickness(double thickness) = 0;
    virtual Adesk::UInt16 color() const = 0;
    virtual AcCmEntityColor trueColor() const = 0;
    virtual AcDbObjectId layerId() const = 0;
    virtual AcDbObjectId lineTypeId() const = 0;
    virtual AcGiFillType fillType() const = 0;
    virtual AcDb::LineWeight lineWeight() const = 0;
    virtual double lineTypeScale() const = 0;
    virtual double thickness() const = 0;
};

// The primitives; points are in model coordinates (see pushModelTransform).
class ACAD_API AcGiGeometry {
public:
    virtual ~AcGiGeometry() {}
    virtual AcGeMatrix3d getModelToWorldTransform() const = 0;
    virtual AcGeMatrix3d getWorldToModelTransform() const = 0;
    virtual Adesk::Boolean pushModelTransform(const AcGeVector3d& normal) = 0;
    virtual Adesk::Boolean pushModelTransform(const AcGeMatrix3d& xform) = 0;
    virtual Adesk::Boolean popModelTransform() = 0;

    virtual Adesk::Boolean circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) const = 0;
    virtual Adesk::Boolean circle(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3) const = 0;
    // An arc from startVector (from the centre) counter-clockwise about the normal by sweepAngle.
    virtual Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                                       const AcGeVector3d& startVector, double sweepAngle,
                                       AcGiArcType arcType = kAcGiArcSimple) const = 0;
    virtual Adesk::Boolean circularArc(const AcGePoint3d& start, const AcGePoint3d& point, const AcGePoint3d& end,
                                       AcGiArcType arcType = kAcGiArcSimple) const = 0;
    virtual Adesk::Boolean polyline(Adesk::UInt32 nbPoints, const AcGePoint3d* pVertexList, const AcGeVector3d* pNormal = nullptr,
                                    Adesk::LongPtr lBaseSubEntMarker = -1) const = 0;
    virtual Adesk::Boolean polygon(Adesk::UInt32 nbPoints, const AcGePoint3d* pVertexList) const = 0;
    // Vertices row by row (rows x columns).
    virtual Adesk::Boolean mesh(Adesk::UInt32 rows, Adesk::UInt32 columns, const AcGePoint3d* pVertexList,
                                const void* pEdgeData = nullptr, const void* pFaceData = nullptr,
                                const void* pVertexData = nullptr, bool bAutoGenerateNormals = true) const = 0;
    // faceList: for each face its vertex count then its vertex indices (a negative count is a hole).
    virtual Adesk::Boolean shell(Adesk::UInt32 nbVertex, const AcGePoint3d* pVertexList, Adesk::UInt32 faceListSize,
                                 const Adesk::Int32* pFaceList, const void* pEdgeData = nullptr, const void* pFaceData = nullptr,
                                 const void* pVertexData = nullptr, const void* pResBuf = nullptr,
                                 bool bAutoGenerateNormals = true) const = 0;
    // position is the start of the baseline; direction the baseline; height the capital height.
    virtual Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                                double height, double width, double oblique, const ACHAR* pMsg) const = 0;
    virtual Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                                const ACHAR* pMsg, Adesk::Int32 length, Adesk::Boolean raw,
                                const AcGiTextStyle& pTextStyle) const = 0;
    virtual Adesk::Boolean xline(const AcGePoint3d& p1, const AcGePoint3d& p2) const = 0;
    virtual Adesk::Boolean ray(const AcGePoint3d& basePoint, const AcGePoint3d& throughPoint) const = 0;
    // Segments of a lightweight polyline (all of them when numSegs is 0).
    virtual Adesk::Boolean pline(const AcDbPolyline& lwBuf, Adesk::UInt32 fromIndex = 0, Adesk::UInt32 numSegs = 0) const = 0;
    // Lets another entity draw itself here (with the traits in force).
    virtual Adesk::Boolean draw(AcDbEntity* entity) const = 0;
};
class ACAD_API AcGiWorldGeometry : public AcGiGeometry {
public:
    virtual void setExtents(AcGePoint3d* newExtents) const = 0;
};
class ACAD_API AcGiViewportGeometry : public AcGiGeometry {};

class ACAD_API AcGiContext {
public:
    virtual ~AcGiContext() {}
    virtual Adesk::Boolean isPsOut() const { return Adesk::kFalse; }
    virtual Adesk::Boolean isPlotGeneration() const { return Adesk::kFalse; }
    virtual AcDbDatabase* database() const { return acdbHostApplicationServices()->workingDatabase(); }
    virtual bool isBoundaryClipping() const { return false; }
};

class ACAD_API AcGiCommonDraw {
public:
    virtual ~AcGiCommonDraw() {}
    virtual AcGiRegenType regenType() const = 0;
    virtual Adesk::Boolean regenAbort() const = 0;
    virtual AcGiSubEntityTraits& subEntityTraits() const = 0;
    virtual AcGiGeometry* rawGeometry() const = 0;
    virtual Adesk::Boolean isDragging() const = 0;
    virtual AcGiContext* context() = 0;
    virtual double deviation(int type, const AcGePoint3d& p) const;
    virtual Adesk::UInt32 numberOfIsolines() const { return 4; }
};
class ACAD_API AcGiWorldDraw : public AcGiCommonDraw {
public:
    virtual AcGiWorldGeometry& geometry() const = 0;
};

class ACAD_API AcGiViewport {
public:
    virtual ~AcGiViewport() {}
    virtual void getModelToEyeTransform(AcGeMatrix3d& m) const { m = AcGeMatrix3d::kIdentity; }
    virtual void getEyeToModelTransform(AcGeMatrix3d& m) const { m = AcGeMatrix3d::kIdentity; }
    virtual void getWorldToEyeTransform(AcGeMatrix3d& m) const { m = AcGeMatrix3d::kIdentity; }
    virtual void getEyeToWorldTransform(AcGeMatrix3d& m) const { m = AcGeMatrix3d::kIdentity; }
    virtual void getCameraLocation(AcGePoint3d& p) const { p = AcGePoint3d(0, 0, 1); }
    virtual void getCameraTarget(AcGePoint3d& p) const { p = AcGePoint3d::kOrigin; }
    virtual void getCameraUpVector(AcGeVector3d& v) const { v = AcGeVector3d::kYAxis; }
    virtual Adesk::ULongPtr viewportId() const { return 0; }
    virtual Adesk::Int16 acadWindowId() const { return 1; }
    virtual void getViewportDcCorners(AcGePoint2d& lowerLeft, AcGePoint2d& upperRight) const {
        lowerLeft = AcGePoint2d(0, 0);
        upperRight = AcGePoint2d(1, 1);
    }
    virtual Adesk::Boolean getFrontAndBackClipValues(Adesk::Boolean& clipFront, Adesk::Boolean& clipBack, double& front,
                                                     double& back) const {
        clipFront = clipBack = Adesk::kFalse;
        front = back = 0;
        return Adesk::kFalse;
    }
    virtual double linetypeScaleMultiplier() const { return 1.0; }
    virtual bool isPerspective() const { return false; }
};
class ACAD_API AcGiViewportDraw : public AcGiCommonDraw {
public:
    virtual AcGiViewport& viewport() const = 0;
    virtual AcGiViewportGeometry& geometry() const = 0;
    virtual Adesk::UInt32 sequenceNumber() const { return 0; }
};

// Traits a drawable sets for itself before it draws (colour, layer … as for sub-entities).
class ACAD_API AcGiDrawableTraits : public AcGiSubEntityTraits {};

class AcGsNode;
// Something the graphics system draws that is not (necessarily) a database entity: a drawable
// answers whether it is persistent, its object id and bounds, sets its traits and draws itself.
class ACAD_API AcGiDrawable : public AcRxObject {
public:
    enum SetAttributesFlags {
        kDrawableNone = 0, kDrawableIsAnEntity = 1, kDrawableUsesNesting = 2, kDrawableIsCompoundObject = 4,
        kDrawableViewIndependentViewportDraw = 8, kDrawableIsInvisible = 16, kDrawableHasAttributes = 32,
        kDrawableRegenTypeDependantGeometry = 64, kDrawableIsDimension = 128, kDrawableRegenDraw = 256
    };
    Adesk::UInt32 setAttributes(AcGiDrawableTraits* traits) { return subSetAttributes(traits); }
    Adesk::Boolean worldDraw(AcGiWorldDraw* wd) { return subWorldDraw(wd); }
    void viewportDraw(AcGiViewportDraw* vd) { subViewportDraw(vd); }
    virtual Adesk::Boolean isPersistent() const = 0;
    virtual AcDbObjectId id() const = 0;
    virtual void setGsNode(AcGsNode* node) = 0;
    virtual AcGsNode* gsNode() const = 0;
    virtual bool bounds(AcDbExtents&) const { return false; }
protected:
    virtual Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* traits) = 0;
    virtual Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) = 0;
    virtual void subViewportDraw(AcGiViewportDraw* vd) = 0;
};

// One recorded primitive, in world coordinates, with the traits it was drawn with.
struct ACAD_API AcGiPrimitive {
    enum Kind { kCircle = 0, kArc, kPolyline, kPolygon, kText, kMesh, kShell, kXline, kRay };
    Kind kind = kPolyline;
    // polyline, polygon, mesh and shell vertices; xline and ray: base and through point;
    // arcs: start, end
    AcGePoint3dArray points;
    std::vector<Adesk::Int32> faces;           // shell face list
    Adesk::UInt32 rows = 0, columns = 0;       // mesh
    AcGePoint3d center;                        // circle, arc
    double radius = 0;
    AcGeVector3d normal = AcGeVector3d::kZAxis;
    AcGeVector3d startVector;                  // arc: unit vector from the centre to the start
    double sweep = 0;                          // arc: counter-clockwise about the normal
    AcGiArcType arcType = kAcGiArcSimple;
    AcGePoint3d position;                      // text: start of the baseline
    AcGeVector3d direction;                    // text: unit baseline direction
    double height = 0, widthFactor = 1, oblique = 0;
    bool backward = false, upsideDown = false;
    std::wstring text;
    std::wstring font, bigFont;                // text drawn with a text style
    // traits
    Adesk::UInt16 color = 256;
    AcCmEntityColor trueColor;
    AcDbObjectId layerId, linetypeId;
    AcDb::LineWeight lineWeight = AcDb::kLnWtByLayer;
    double linetypeScale = 1.0;
    AcGiFillType fillType = kAcGiFillNever;
    Adesk::LongPtr marker = 0;
    // How deep in nested draws (block references) it was given; 0 for the entity itself.
    int depth = 0;
};

// The recording implementation of the world and viewport draw.
class ACAD_API AcGiRecordingDraw : public AcGiWorldDraw {
public:
    explicit AcGiRecordingDraw(AcGiRegenType type = kAcGiStandardDisplay);
    ~AcGiRecordingDraw() override;
    AcGiRecordingDraw(const AcGiRecordingDraw&) = delete;
    AcGiRecordingDraw& operator=(const AcGiRecordingDraw&) = delete;

    // Draws an entity as the display does: the traits take its properties, then worldDraw;
    // when that answers false, viewportDraw with a plan view of this recorder.
    bool drawEntity(const AcDbEntity* entity);
    // The same for a drawable: its traits first (setAttributes), then worldDraw, then viewportDraw on false.
    bool drawDrawable(AcGiDrawable* drawable);
    const std::vector<AcGiPrimitive>& primitives() const { return m_prims; }
    void clear() { m_prims.clear(); }
    void setRegenType(AcGiRegenType t) { m_type = t; }
    // A regeneration abort asked for: regenAbort() answers true from then on.
    void setAbort(bool b) { m_abort = b; }
    void setDragging(bool b) { m_dragging = b; }
    // Nested draw depth beyond which entities draw nothing (self-referencing blocks).
    int depth() const { return m_depth; }
    static const int kMaxDepth = 32;
    // The extents of what was recorded (arcs, circles and texts included); false when empty.
    bool extents(AcDbExtents& ext) const;

    AcGiRegenType regenType() const override { return m_type; }
    Adesk::Boolean regenAbort() const override { return m_abort; }
    AcGiSubEntityTraits& subEntityTraits() const override;
    AcGiGeometry* rawGeometry() const override;
    AcGiWorldGeometry& geometry() const override;
    Adesk::Boolean isDragging() const override { return m_dragging; }
    AcGiContext* context() override { return &m_context; }

    struct Impl;
    Impl* impl() const { return m_impl; }

private:
    friend struct Impl;
    AcGiRegenType m_type;
    bool m_abort, m_dragging;
    int m_depth;
    std::vector<AcGiPrimitive> m_prims;
    AcGiContext m_context;
    Impl* m_impl;
};

// Sets the traits to an entity's properties. Inside a block (when resolveByBlock), colour,
// linetype and lineweight ByBlock, and layer "0", take what the traits hold (the reference's).
ACAD_API void acgiSetTraitsFromEntity(AcGiSubEntityTraits& traits, const AcDbEntity* entity, bool resolveByBlock = false);
