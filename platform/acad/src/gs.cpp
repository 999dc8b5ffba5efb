// The graphics system: one manager, devices on windows, views with the
// camera written down in acgs.h, models. Painting is gs_render.cpp's.
#include <afxwin.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include "arxHeaders.h"
#include "acgs.h"
#include "gs_impl.h"

namespace zkgsimpl {

// Holds nothing but its render type. Views keep their own drawables, so there is no cached content
// for invalidate() to drop.
class Model : public AcGsModel {
public:
    explicit Model(RenderType t) : m_type(t) {}
    RenderType renderType() const override { return m_type; }
    void invalidate() override {}

private:
    RenderType m_type;
};

class Device;

// What a view keeps of one drawable.
struct Entry : AcGsNode {
    // add() fills one source per entry, gi, id or prims, and feed() picks its way of drawing by
    // which one is set. The key is set in each case and is only compared, not followed.
    AcGiDrawable* gi = nullptr;          // drawn at each paint (it may depend on the view)
    AcDbObjectId id;                     // database-resident: opened for read at each paint
    const void* key = nullptr;           // what erase() names
    std::vector<AcGiPrimitive> prims;    // an entity outside a database, recorded when added
    AcGsModel* gsModel = nullptr;
    AcGiDrawable* drawable() const override { return gi; }
    AcGsModel* model() const override { return gsModel; }
};

// A camera and a list of entries. Changes to either clear m_valid, and the device reads both back
// when it paints. The view owns its entries, but not the drawables, models or device they refer
// to.
class View : public AcGsView {
public:
    ~View() override;
    bool add(AcGiDrawable* drawable, AcGsModel* model) override {
        if (!drawable) return false;
        // Adding a drawable twice succeeds without a second entry; the first entry keeps its
        // model.
        if (find(drawable)) return true;
        auto e = std::make_unique<Entry>();
        e->key = drawable;
        e->gsModel = model;
        // A database-resident drawable is remembered by id, so no pointer to it is followed
        // between paints.
        if (drawable->isPersistent() && !drawable->id().isNull()) {
            e->id = drawable->id();
        } else {
            e->gi = drawable;
            // The entry doubles as the drawable's node. Moving the unique_ptr into the list does
            // not move the entry, so this address stays good.
            drawable->setGsNode(e.get());
        }
        m_entries.push_back(std::move(e));
        m_valid = false;
        return true;
    }
    bool add(AcDbObject* object, AcGsModel* model) override {
        if (!object) return false;
        auto e = std::make_unique<Entry>();
        e->key = object;
        e->gsModel = model;
        if (!object->objectId().isNull()) {
            if (find(object)) return true;
            e->id = object->objectId();
        } else if (AcDbEntity* ent = AcDbEntity::cast(object)) {
            // Recorded now, so a copy may be deleted at once and another made
            // at its address: no check for one already in the view.
            AcGiRecordingDraw rec;
            rec.drawEntity(ent);
            // The primitives are copied out, so nothing of the entity is needed after this; its
            // address remains only as the name for erase().
            e->prims = rec.primitives();
        } else {
            // An object that is neither in a database nor an entity offers nothing to draw.
            return false;
        }
        m_entries.push_back(std::move(e));
        m_valid = false;
        return true;
    }
    bool erase(AcGiDrawable* drawable) override { return eraseKey(drawable); }
    bool erase(AcDbObject* object) override { return eraseKey(object); }
    void eraseAll() override {
        // Another view may have taken the same drawable since and set its own node, so the node is
        // cleared only where it is still this entry.
        for (auto& e : m_entries)
            if (e->gi && e->gi->gsNode() == e.get()) e->gi->setGsNode(nullptr);
        m_entries.clear();
        m_valid = false;
    }
    int drawableCount() const override { return (int)m_entries.size(); }

    // Validity is left alone, because the device paints each mode the same way.
    void setMode(RenderMode mode) override { m_mode = mode; }
    RenderMode mode() const override { return m_mode; }

    void setView(const AcGePoint3d& position, const AcGePoint3d& target, const AcGeVector3d& up, double fieldWidth,
                 double fieldHeight, Projection projection) override {
        m_position = position;
        m_target = target;
        m_up = up;
        m_fieldWidth = fieldWidth;
        m_fieldHeight = fieldHeight;
        m_projection = projection;
        m_valid = false;
    }
    void zoom(double factor) override {
        // Written as a negation so that NaN is refused along with zero and negative factors. A
        // factor of 2 turns a field of 100 into 50, which doubles the pixels per unit.
        if (!(factor > 0) || !std::isfinite(factor)) return;
        m_fieldWidth /= factor;
        m_fieldHeight /= factor;
        m_valid = false;
    }
    void dolly(const AcGeVector3d& v) override { dolly(v.x, v.y, v.z); }
    void dolly(double x, double y, double z) override {
        AcGeVector3d ex, ey, ez;
        eye(ex, ey, ez);
        // The move is given in the view's own axes: x to the right, y up, z from the target
        // towards the eye. Position and target shift together, so direction and distance stay.
        const AcGeVector3d move = ex * x + ey * y + ez * z;
        m_position += move;
        m_target += move;
        m_valid = false;
    }
    void roll(double angle) override {
        AcGeVector3d ex, ey, ez;
        eye(ex, ey, ez);
        m_up = m_up.rotateBy(angle, -ez);   // about the line of sight, eye to target
        m_valid = false;
    }
    void orbit(double x, double y) override {
        AcGeVector3d ex, ey, ez;
        eye(ex, ey, ez);
        AcGeVector3d offset = m_position - m_target;
        // Turning the offset keeps the eye's distance from the target. Without an up vector there
        // is no axis to turn about, and the x part is skipped.
        if (x != 0 && !m_up.isZeroLength()) offset = offset.rotateBy(x, m_up.normal());
        if (y != 0) {
            // The horizontal axis after the first turn.
            m_position = m_target + offset;
            // eye() reads m_position, so the result of the first turn has to be stored before the
            // axes are taken again.
            eye(ex, ey, ez);
            offset = offset.rotateBy(y, ex);
            // Up turns along with the offset and keeps its angle to the line of sight, so the view
            // can go over the top without flipping.
            m_up = m_up.rotateBy(y, ex);
        }
        m_position = m_target + offset;
        m_valid = false;
    }

    void invalidate() override { m_valid = false; }
    void update() override;
    bool isValid() const override { return m_valid; }

    AcGeMatrix3d viewingMatrix() const override { return viewing(m_target.asVector()); }
    AcGeMatrix3d worldToDeviceMatrix() const override { return toDevice(m_target.asVector()); }
    // Offsets from the target to device pixels: painted so, a view far from
    // the origin keeps its digits at any zoom.
    AcGeMatrix3d targetToDeviceMatrix() const { return toDevice(AcGeVector3d(0, 0, 0)); }
    void getViewport(AcGsDCRect& rect) const override {
        int w = 0, h = 0;
        size(w, h);
        // Inclusive pixels, with the vertical pair starting at the bottom row: 800 by 600 gives 0,
        // 799, 599, 0.
        rect = AcGsDCRect(0, w - 1, h - 1, 0);
    }
    void getViewport(AcGePoint2d& lowerLeft, AcGePoint2d& upperRight) const override {
        lowerLeft.set(0, 0);
        upperRight.set(1, 1);
    }
    AcGePoint3d position() const override { return m_position; }
    AcGePoint3d target() const override { return m_target; }
    AcGeVector3d upVector() const override { return m_up; }
    double fieldWidth() const override { return m_fieldWidth; }
    double fieldHeight() const override { return m_fieldHeight; }
    bool isPerspective() const override { return m_projection == kPerspective; }
    AcGsDevice* device() const override;

    // Called by Device alone, whenever its list changes, so that list and this pointer agree.
    void attach(Device* d) { m_device = d; }
    // Hands the drawables to the painter.
    void feed(zkgs::Feed& f);

private:
    Device* m_device = nullptr;
    // Held by pointer because drawables keep an entry's address as their node, and that must
    // survive the list growing.
    std::vector<std::unique_ptr<Entry>> m_entries;
    RenderMode m_mode = k2DOptimized;
    Projection m_projection = kParallel;
    AcGePoint3d m_position{0, 0, 1}, m_target{0, 0, 0};
    AcGeVector3d m_up{0, 1, 0};
    double m_fieldWidth = 1, m_fieldHeight = 1;
    bool m_valid = false;

    Entry* find(const void* key) const {
        for (auto& e : m_entries)
            if (e->key == key) return e.get();
        return nullptr;
    }
    // Removes the oldest entry with this key. Recorded copies made at the same address can share a
    // key, and each then takes a call of its own.
    bool eraseKey(const void* key) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if ((*it)->key != key) continue;
            // Done before the entry is destroyed, or the drawable would be left with a dangling
            // node.
            if ((*it)->gi && (*it)->gi->gsNode() == it->get()) (*it)->gi->setGsNode(nullptr);
            m_entries.erase(it);
            m_valid = false;
            return true;
        }
        return false;
    }
    void size(int& w, int& h) const;
    // The viewing matrix of a target at t.
    AcGeMatrix3d viewing(const AcGeVector3d& t) const {
        AcGeVector3d ex, ey, ez;
        eye(ex, ey, ez);
        AcGeMatrix3d m;
        // The eye axes become the rows, so multiplying gives a point's coordinates along them, and
        // the last column moves t to the origin. With the default camera and t at (5,0,0), the
        // point (7,1,0) becomes (2,1,0).
        const AcGeVector3d axes[3] = {ex, ey, ez};
        for (int r = 0; r < 3; ++r) {
            m.entry[r][0] = axes[r].x;
            m.entry[r][1] = axes[r].y;
            m.entry[r][2] = axes[r].z;
            m.entry[r][3] = -axes[r].dotProduct(t);
        }
        return m;
    }
    AcGeMatrix3d toDevice(const AcGeVector3d& t) const {
        int w = 0, h = 0;
        size(w, h);
        const double s = pixelsPerUnit(w, h);
        AcGeMatrix3d m;
        // One scale on all three axes, so a circle facing the view stays a circle. The target
        // lands in the middle: at 800 by 600 and scale 2 it is at (400,300), and a point 10 units
        // to its right is at (420,300).
        m.entry[0][0] = m.entry[1][1] = m.entry[2][2] = s;
        m.entry[0][3] = w / 2.0;
        m.entry[1][3] = h / 2.0;
        return m * viewing(t);
    }
    // The field fitted into the viewport, the aspect kept; a zero (or
    // unusable) side leaves its direction free.
    double pixelsPerUnit(int w, int h) const {
        double s = 0;
        const double fw = std::fabs(m_fieldWidth), fh = std::fabs(m_fieldHeight);
        // The tighter side decides: a field of 100 by 50 on 800 by 600 gives 8 and 12, so 8. With
        // width 0 the height alone gives 12. A view without a device has size 0 and ends at the
        // fallback of 1.
        if (fw > 1e-300 && std::isfinite(fw)) s = w / fw;
        if (fh > 1e-300 && std::isfinite(fh)) s = s > 0 ? (std::min)(s, h / fh) : h / fh;
        return s > 0 && std::isfinite(s) ? s : 1;
    }
    // Builds the right-handed unit axes used by the camera methods. The up vector need not be
    // square to the line of sight; ey is rebuilt from the other two. An eye on its target looks
    // along Z, and an up vector parallel to the line of sight is replaced by some perpendicular.
    void eye(AcGeVector3d& ex, AcGeVector3d& ey, AcGeVector3d& ez) const {
        ez = m_position - m_target;
        ez = ez.isZeroLength() ? AcGeVector3d::kZAxis : ez.normal();
        ex = m_up.crossProduct(ez);
        if (ex.isZeroLength()) ex = ez.perpVector();
        ex = ex.normal();
        ey = ez.crossProduct(ex);
    }
};

// Ties a window to the views painted on it, in the order they were added. The views are not owned;
// they are only detached when the device goes.
class Device : public AcGsDevice {
public:
    explicit Device(HWND wnd) : m_wnd(wnd) {
        RECT rc{0, 0, 0, 0};
        // The size is read from the window just this once; later changes come in through onSize().
        if (wnd && ::GetClientRect(wnd, &rc)) m_width = rc.right - rc.left, m_height = rc.bottom - rc.top;
        AcColorSettings colors;
        // The background is a copy taken now, so changing the current colours later reaches new
        // devices but not this one.
        acedGetCurrentColors(&colors);
        m_background.m_red = GetRValue(colors.dwGfxModelBkColor);
        m_background.m_green = GetGValue(colors.dwGfxModelBkColor);
        m_background.m_blue = GetBValue(colors.dwGfxModelBkColor);
        m_background.m_filler = 255;
    }
    // Detaching keeps a view that outlives its device from calling back into it.
    ~Device() override { eraseAll(); }
    bool add(AcGsView* view) override {
        View* v = dynamic_cast<View*>(view);
        if (!v || std::find(m_views.begin(), m_views.end(), v) != m_views.end()) return false;
        // A view sits on one device at a time. The old one has to let go first, as its erase()
        // sets the view's device pointer to null and would undo the attach below.
        if (v->device()) v->device()->erase(v);
        m_views.push_back(v);
        v->attach(this);
        m_valid = false;
        return true;
    }
    bool erase(AcGsView* view) override {
        auto it = std::find(m_views.begin(), m_views.end(), view);
        if (it == m_views.end()) return false;
        (*it)->attach(nullptr);
        m_views.erase(it);
        m_valid = false;
        return true;
    }
    void eraseAll() override {
        for (View* v : m_views) v->attach(nullptr);
        m_views.clear();
    }
    void onSize(int width, int height) override {
        m_width = (std::max)(0, width);
        m_height = (std::max)(0, height);
        m_valid = false;
    }
    void getSize(int& width, int& height) const override {
        width = m_width;
        height = m_height;
    }
    void setBackgroundColor(AcGsColor color) override {
        m_background = color;
        m_valid = false;
    }
    AcGsColor getBackgroundColor() const override { return m_background; }
    bool setDeviceRenderer(RendererType type) override {
        m_renderer = type;
        return true;
    }
    RendererType getDeviceRenderer() const override { return m_renderer; }
    void invalidate() override { m_valid = false; }
    bool isValid() const override { return m_valid; }
    void update(AcGsDCRect*) override {
        // The window may have been destroyed while the device lives on.
        if (!m_wnd || !::IsWindow(m_wnd)) return;
        HDC dc = ::GetDC(m_wnd);
        if (!dc) return;
        paint(dc);
        ::ReleaseDC(m_wnd, dc);
    }
    void paint(HDC dc) override {
        zkgs::Frame frame;
        frame.width = m_width;
        frame.height = m_height;
        frame.background = m_background;
        // With no views an empty feed is still painted, so the frame's background reaches the
        // window.
        if (m_views.empty()) {
            zkgs::paint(dc, frame, [](zkgs::Feed&) {});
        }
        // Views cover the whole device; every render mode draws wireframe.
        for (View* v : m_views) {
            // This matrix works on offsets from the target, so the origin has to be the same
            // view's target; the two belong together.
            frame.toDevice = v->targetToDeviceMatrix();
            frame.origin = v->target();
            zkgs::paint(dc, frame, [v](zkgs::Feed& f) { v->feed(f); });
        }
        m_valid = true;
    }
    HWND window() const override { return m_wnd; }

private:
    HWND m_wnd;
    int m_width = 0, m_height = 0;
    AcGsColor m_background;
    RendererType m_renderer = kDefault;
    std::vector<View*> m_views;
    bool m_valid = false;
};

View::~View() {
    // Leaves the device first, so that it cannot paint a view that is being taken apart. The body
    // stands here because it needs the complete Device.
    if (m_device) m_device->erase(this);
    eraseAll();
}
AcGsDevice* View::device() const { return m_device; }
void View::size(int& w, int& h) const {
    w = h = 0;
    if (m_device) m_device->getSize(w, h);
}
void View::update() {
    // Repaints the whole device, including its other views.
    if (m_device) m_device->update(nullptr);
    m_valid = true;
}

// Runs within each paint, so drawables and resident objects show their present state, while
// recorded entities show the state they were added in.
void View::feed(zkgs::Feed& f) {
    AcGiRecordingDraw rec;
    for (auto& e : m_entries) {
        if (!e->prims.empty()) {
            f.primitives(e->prims);
        } else if (e->gi) {
            // The recorder is shared by the loop; without clearing it, each drawable would also
            // repeat those before it.
            rec.clear();
            rec.drawDrawable(e->gi);
            f.primitives(rec.primitives());
        } else if (!e->id.isNull()) {
            AcDbObject* obj = nullptr;
            // An object that can no longer be opened is left out of this paint, but its entry
            // stays.
            if (acdbOpenObject(obj, e->id, AcDb::kForRead) != Acad::eOk || !obj) continue;
            // A block table record stands for its contents: each entity in it is opened, fed and
            // closed before the next step.
            if (AcDbBlockTableRecord* btr = AcDbBlockTableRecord::cast(obj)) {
                AcDbBlockTableRecordIterator* it = nullptr;
                if (btr->newIterator(it) == Acad::eOk) {
                    for (; !it->done(); it->step()) {
                        AcDbEntity* ent = nullptr;
                        if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk || !ent) continue;
                        f.entity(ent);
                        ent->close();
                    }
                    // newIterator hands the iterator over to its caller.
                    delete it;
                }
            } else if (AcDbEntity* ent = AcDbEntity::cast(obj)) {
                f.entity(ent);
            }
            obj->close();
        }
    }
}

class Factory : public AcGsClassFactory {
public:
    // The new view belongs to no device until it is passed to Device::add, and has a size of zero
    // until then.
    AcGsView* createView(const AcGsClientViewInfo*, bool) override { return new View(); }
    void deleteView(AcGsView* view) override { delete view; }
    AcGsModel* createModel(AcGsModel::RenderType type) override { return new Model(type); }
    void deleteModel(AcGsModel* model) override { delete model; }
};

class Manager : public AcGsManager {
public:
    AcGsClassFactory* getGSClassFactory() override { return &m_factory; }
    AcGsDevice* createAutoCADDevice(HWND window) override {
        if (!window || !::IsWindow(window)) return nullptr;
        return new Device(window);
    }
    // Views still on the device are detached, not deleted.
    void destroyAutoCADDevice(AcGsDevice* device) override { delete device; }
    AcGsModel* createAutoCADModel() override { return new Model(AcGsModel::kMain); }
    void destroyAutoCADModel(AcGsModel* model) override { delete model; }

private:
    Factory m_factory;
};

// One set of colours for the get and set functions below, built on first use so that it does not
// depend on the order in which statics are initialized.
AcColorSettings& colors() {
    static AcColorSettings c;
    return c;
}
}  // namespace zkgsimpl

AcGsManager* acgsGetGsManager(AcGsView*) {
    // Created on the first call and never deleted, so it still answers while other statics are
    // being destroyed at exit.
    static zkgsimpl::Manager* m = new zkgsimpl::Manager();
    return m;
}

bool acedGetCurrentColors(AcColorSettings* settings) {
    if (!settings) return false;
    *settings = zkgsimpl::colors();
    return true;
}
bool acedSetCurrentColors(AcColorSettings* settings) {
    if (!settings) return false;
    zkgsimpl::colors() = *settings;
    return true;
}
