#pragma once
// Graphics system: devices on windows, views with a camera, models.
//
// A device paints into a window; its views draw their drawables (block table
// records through their entities, entities, other drawables) through the
// recording world draw, wireframe, projected with the view's camera, over the
// device's background colour.
//
// The camera (one model for every operation below):
//   - eye frame: z toward the eye (position - target, made unit), x = up x z
//     (right), y = z x x (up on the screen); the up vector is kept as given;
//   - viewingMatrix: world to eye coordinates, origin at the target;
//   - parallel projection: the field (width by height drawing units, a zero
//     side leaves that direction free) is fitted into the viewport keeping
//     the aspect, centred: pixels per unit s = min(w / fieldWidth, h / fieldHeight);
//   - worldToDeviceMatrix = translate(w/2, h/2, 0) * scale(s) * viewingMatrix:
//     viewport pixels with x right and y UP (device row = h - y), so a pixel
//     vector through viewingMatrix * worldToDeviceMatrix.inverse() is the
//     same move in eye coordinates;
//   - zoom(f): the field divided by f;
//   - dolly(v): position and target moved by v in eye coordinates;
//   - roll(a): the up vector turned by a about the line of sight (right hand
//     about the direction from the eye to the target, so -z);
//   - orbit(x, y): the camera turned about the target, by x about the up
//     axis, then by y about the eye's x axis (right hand; the up vector turns
//     along in the second).
#include <windows.h>
#include "acgi.h"

class AcGsView;
class AcGsModel;
class AcGsDevice;
class AcGsClassFactory;
class AcGsManager;

struct AcGsDCPoint {
    long x = 0, y = 0;
    AcGsDCPoint() {}
    AcGsDCPoint(long ax, long ay) : x(ax), y(ay) {}
};
// Pixels of a viewport: m_min the left top, m_max the right bottom pixel (inclusive).
struct AcGsDCRect {
    AcGsDCPoint m_min, m_max;
    AcGsDCRect() {}
    AcGsDCRect(long l, long r, long b, long t) : m_min(l, t), m_max(r, b) {}
};
struct AcGsColor {
    unsigned char m_red = 0, m_green = 0, m_blue = 0, m_filler = 0;
};

// A node the graphics system keeps for a drawable (answered by gsNode()).
class ACAD_API AcGsNode {
public:
    virtual ~AcGsNode() {}
    virtual AcGiDrawable* drawable() const = 0;
    virtual AcGsModel* model() const = 0;
};

// What drawables are drawn in: its render type only; views keep the drawables.
class ACAD_API AcGsModel {
public:
    enum RenderType { kMain = 0, kSprite, kDirect, kHighlighted, kHighlightedSelection };
    virtual ~AcGsModel() {}
    virtual RenderType renderType() const = 0;
    // Drawables of this model in any view are drawn again at the next update.
    virtual void invalidate() = 0;
};

class ACAD_API AcGsView {
public:
    enum RenderMode {
        kBoundingBox = -1, k2DOptimized = 0, kWireframe, kHiddenLine, kFlatShaded, kGouraudShaded,
        kFlatShadedWithWireframe, kGouraudShadedWithWireframe
    };
    enum Projection { kParallel = 0, kPerspective };
    virtual ~AcGsView() {}

    // The drawable stays the caller's; a database-resident one is drawn by its id
    // (opened for read at each draw), any other through the pointer while it is in the view.
    virtual bool add(AcGiDrawable* drawable, AcGsModel* model) = 0;
    virtual bool erase(AcGiDrawable* drawable) = 0;
    // Database objects: a resident one (a block table record: its entities) is
    // drawn by its id, opened for read at each draw; an entity outside any
    // database is recorded as it is added and may be deleted after.
    virtual bool add(AcDbObject* object, AcGsModel* model) = 0;
    virtual bool erase(AcDbObject* object) = 0;
    virtual void eraseAll() = 0;
    virtual int drawableCount() const = 0;

    virtual void setMode(RenderMode mode) = 0;
    virtual RenderMode mode() const = 0;

    virtual void setView(const AcGePoint3d& position, const AcGePoint3d& target, const AcGeVector3d& upVector,
                         double fieldWidth, double fieldHeight, Projection projection = kParallel) = 0;
    virtual void zoom(double factor) = 0;
    virtual void dolly(const AcGeVector3d& vector) = 0;
    virtual void dolly(double x, double y, double z) = 0;
    virtual void roll(double angle) = 0;
    virtual void orbit(double x, double y) = 0;

    virtual void invalidate() = 0;
    virtual void update() = 0;
    virtual bool isValid() const = 0;

    virtual AcGeMatrix3d viewingMatrix() const = 0;
    virtual AcGeMatrix3d worldToDeviceMatrix() const = 0;
    virtual void getViewport(AcGsDCRect& rect) const = 0;
    // The viewport as a share of the device: (0, 0) to (1, 1).
    virtual void getViewport(AcGePoint2d& lowerLeft, AcGePoint2d& upperRight) const = 0;

    virtual AcGePoint3d position() const = 0;
    virtual AcGePoint3d target() const = 0;
    virtual AcGeVector3d upVector() const = 0;
    virtual double fieldWidth() const = 0;
    virtual double fieldHeight() const = 0;
    virtual bool isPerspective() const = 0;
    virtual AcGsDevice* device() const = 0;
};

class ACAD_API AcGsDevice {
public:
    enum RendererType { kDefault = 0, kSoftware, kSoftwareNewViewsOnly, kFullRender, kSelectionRender };
    virtual ~AcGsDevice() {}
    virtual bool add(AcGsView* view) = 0;
    virtual bool erase(AcGsView* view) = 0;
    virtual void eraseAll() = 0;
    virtual void onSize(int width, int height) = 0;
    virtual void getSize(int& width, int& height) const = 0;
    virtual void setBackgroundColor(AcGsColor color) = 0;
    virtual AcGsColor getBackgroundColor() const = 0;
    virtual bool setDeviceRenderer(RendererType type) = 0;
    virtual RendererType getDeviceRenderer() const = 0;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
    // Paints every view into the window (GetDC), or into the DC given.
    virtual void update(AcGsDCRect* updatedRect = nullptr) = 0;
    virtual void paint(HDC dc) = 0;
    virtual HWND window() const = 0;
};

struct AcGsClientViewInfo {
    Adesk::LongPtr viewportId = 0;
    Adesk::LongPtr acadWindowId = 0;
    AcDbObjectId viewportObjectId;
};

class ACAD_API AcGsClassFactory {
public:
    virtual ~AcGsClassFactory() {}
    virtual AcGsView* createView(const AcGsClientViewInfo* info = nullptr, bool enableLayerVisibilityPerView = false) = 0;
    virtual void deleteView(AcGsView* view) = 0;
    virtual AcGsModel* createModel(AcGsModel::RenderType type) = 0;
    virtual void deleteModel(AcGsModel* model) = 0;
};

class ACAD_API AcGsManager {
public:
    virtual ~AcGsManager() {}
    virtual AcGsClassFactory* getGSClassFactory() = 0;
    virtual AcGsDevice* createAutoCADDevice(HWND window) = 0;
    virtual void destroyAutoCADDevice(AcGsDevice* device) = 0;
    virtual AcGsModel* createAutoCADModel() = 0;
    virtual void destroyAutoCADModel(AcGsModel* model) = 0;
};

// The graphics system's manager (one for the process; the view names none in particular).
ACAD_API AcGsManager* acgsGetGsManager(AcGsView* view = nullptr);

// The host's display colours (0x00BBGGRR, as Windows colour values).
struct AcColorSettings {
    DWORD dwGfxModelBkColor = 0x00FFFFFF;
    DWORD dwGfxLayoutBkColor = 0x00FFFFFF;
    DWORD dwModelCrossHairColor = 0x00000000;
    DWORD dwLayoutCrossHairColor = 0x00000000;
};
ACAD_API bool acedGetCurrentColors(AcColorSettings* settings);
ACAD_API bool acedSetCurrentColors(AcColorSettings* settings);
