// The graphics system's camera (one table of view operations) and a device
// painting its view's drawables into a DC.
#include <cmath>
#include <functional>
#include "acgs.h"
#include "gs_scene.h"
#include "test_support.h"

namespace acgs_camera_test {

const double kHalfPi = kPi / 2;

using Scene = GsScene;

void expectVec(const AcGeVector3d& v, const AcGeVector3d& want, const char* what) {
    EXPECT_NEAR(v.x, want.x, 1e-9) << what;
    EXPECT_NEAR(v.y, want.y, 1e-9) << what;
    EXPECT_NEAR(v.z, want.z, 1e-9) << what;
}

TEST(AcGsCamera, ViewOperations) {
    struct Case {
        const char* name;
        std::function<void(AcGsView*)> op;
        AcGePoint3d position, target;
        AcGeVector3d up;
        double fieldWidth, fieldHeight;
    };
    const Case cases[] = {
        {"two notches toward the user", [](AcGsView* v) { v->zoom(0.5), v->zoom(0.5); }, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 400, 200},
        {"two notches away", [](AcGsView* v) { v->zoom(1.5), v->zoom(1.5); }, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 100 / 2.25, 50 / 2.25},
        {"zoom by nothing usable", [](AcGsView* v) { v->zoom(0), v->zoom(-2); }, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 100, 50},
        {"dolly right and up", [](AcGsView* v) { v->dolly(10, -4, 0); }, {10, -4, 1}, {10, -4, 0}, {0, 1, 0}, 100, 50},
        {"dolly toward the eye", [](AcGsView* v) { v->dolly(AcGeVector3d(0, 0, 3)); }, {0, 0, 4}, {0, 0, 3}, {0, 1, 0}, 100, 50},
        {"roll a quarter", [](AcGsView* v) { v->roll(kHalfPi); }, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, 100, 50},
        {"orbit about the up axis", [](AcGsView* v) { v->orbit(kHalfPi, 0); }, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 100, 50},
        {"orbit about the horizontal axis", [](AcGsView* v) { v->orbit(0, kHalfPi); }, {0, -1, 0}, {0, 0, 0}, {0, 0, 1}, 100, 50},
        {"half turn over and back", [](AcGsView* v) { v->orbit(0, kPi), v->orbit(0, -kPi); }, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 100, 50},
        {"dolly after a roll follows the screen", [](AcGsView* v) { v->roll(kHalfPi), v->dolly(1, 0, 0); }, {0, -1, 1}, {0, -1, 0},
         {1, 0, 0}, 100, 50},
    };
    for (const Case& c : cases) {
        Scene s;
        c.op(s.view);
        expectVec(s.view->position().asVector(), c.position.asVector(), c.name);
        expectVec(s.view->target().asVector(), c.target.asVector(), c.name);
        expectVec(s.view->upVector(), c.up, c.name);
        EXPECT_NEAR(s.view->fieldWidth(), c.fieldWidth, 1e-9) << c.name;
        EXPECT_NEAR(s.view->fieldHeight(), c.fieldHeight, 1e-9) << c.name;
    }
}

TEST(AcGsCamera, WorldToDeviceIsPixelsWithYUp) {
    struct Case {
        const char* name;
        double fieldWidth, fieldHeight;
        AcGePoint3d world, device;
    };
    // 200 x 100 pixels: the field is fitted keeping the aspect, centred.
    const Case cases[] = {
        {"target in the middle", 100, 50, {0, 0, 0}, {100, 50, 0}},
        {"x to the right", 100, 50, {50, 0, 0}, {200, 50, 0}},
        {"y upward", 100, 50, {0, 25, 0}, {100, 100, 0}},
        {"height limits", 100, 100, {0, 50, 0}, {100, 100, 0}},
        {"no height: the width alone", 108, 0, {54, 0, 0}, {200, 50, 0}},
        {"no width: the height alone", 0, 10, {5, 5, 0}, {150, 100, 0}},
    };
    for (const Case& c : cases) {
        Scene s;
        s.view->setView(AcGePoint3d(0, 0, 1), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), c.fieldWidth, c.fieldHeight);
        AcGePoint3d d = s.toDevice(c.world);
        EXPECT_NEAR(d.x, c.device.x, 1e-9) << c.name;
        EXPECT_NEAR(d.y, c.device.y, 1e-9) << c.name;
    }
    AcGsDCRect r;
    Scene s;
    s.view->getViewport(r);
    EXPECT_EQ(r.m_min.x, 0);
    EXPECT_EQ(r.m_min.y, 0);
    EXPECT_EQ(r.m_max.x, 199);
    EXPECT_EQ(r.m_max.y, 99);
}

// A pixel vector through viewing x inverse(world to device), dollied, moves
// every drawing point by that vector on the screen (after any orbit or roll).
TEST(AcGsCamera, PanVectorMovesTheDrawingByThePixels) {
    Scene s;
    s.view->orbit(0.4, -0.3);
    s.view->roll(0.7);
    const AcGePoint3d p(12, -7, 3);
    const AcGePoint3d before = s.toDevice(p);
    const AcGeVector3d pixels(-13, 6, 0);
    AcGeVector3d v = pixels;
    v.transformBy(s.view->viewingMatrix() * s.view->worldToDeviceMatrix().inverse());
    s.view->dolly(v);
    const AcGePoint3d after = s.toDevice(p);
    EXPECT_NEAR(after.x - before.x, 13, 1e-9);
    EXPECT_NEAR(after.y - before.y, -6, 1e-9);
}

TEST(AcGsCamera, DeviceSizeAndColours) {
    Scene s;
    int w = 0, h = 0;
    s.device->getSize(w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    s.device->onSize(640, 480);
    s.device->getSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_NEAR(s.toDevice(AcGePoint3d(0, 0, 0)).x, 320, 1e-9);
    EXPECT_EQ(s.gs->createAutoCADDevice(nullptr), nullptr);
    AcColorSettings colors;
    ASSERT_TRUE(acedGetCurrentColors(&colors));
    EXPECT_EQ(colors.dwGfxModelBkColor, 0x00FFFFFFu);
    EXPECT_FALSE(acedGetCurrentColors(nullptr));
}

// Paints a device into a memory bitmap of its size; pixels 0x00RRGGBB.
struct Picture {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp;
    HGDIOBJ old;
    int w, h;
    Picture(AcGsDevice* d, int cx, int cy) : w(cx), h(cy) {
        bmp = CreateBitmap(cx, cy, 1, 32, nullptr);
        old = SelectObject(dc, bmp);
        d->paint(dc);
    }
    ~Picture() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    DWORD at(int x, int y) const {
        int cx = 0, cy = 0;
        const DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
        return px && x >= 0 && y >= 0 && x < cx && y < cy ? px[(size_t)y * cx + x] & 0xFFFFFF : 0xDEADBEEF;
    }
    // The green channel's lowest and highest within one pixel of (x, y).
    int darkest(int x, int y) const {
        int v = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) v = (std::min)(v, (int)((at(x + dx, y + dy) >> 8) & 0xFF));
        return v;
    }
    int brightest(int x, int y) const {
        int v = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) v = (std::max)(v, (int)((at(x + dx, y + dy) >> 8) & 0xFF));
        return v;
    }
    // Whether any pixel within r of (x, y) (y down) is not the background.
    bool inkNear(int x, int y, DWORD bg, int r = 1) const {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (at(x + dx, y + dy) != bg && at(x + dx, y + dy) != 0xDEADBEEF) return true;
        return false;
    }
};

// A drawable that draws per viewport: a circle of a given radius at the origin.
class Ring : public AcGiDrawable {
public:
    AcGsNode* node = nullptr;
    Adesk::Boolean isPersistent() const override { return Adesk::kFalse; }
    AcDbObjectId id() const override { return AcDbObjectId::kNull; }
    void setGsNode(AcGsNode* n) override { node = n; }
    AcGsNode* gsNode() const override { return node; }

protected:
    Adesk::UInt32 subSetAttributes(AcGiDrawableTraits* t) override {
        t->setColor(1);
        return 0;
    }
    Adesk::Boolean subWorldDraw(AcGiWorldDraw*) override { return Adesk::kFalse; }
    void subViewportDraw(AcGiViewportDraw* vd) override { vd->geometry().circle(AcGePoint3d::kOrigin, 20, AcGeVector3d::kZAxis); }
};

TEST(AcGsDevicePaint, ViewDrawsItsDrawablesWhereTheCameraPutsThem) {
    Scene s;
    // An entity outside any database: recorded as added, so it may go.
    AcDbLine* line = new AcDbLine(AcGePoint3d(-40, 10, 0), AcGePoint3d(40, 10, 0));
    ASSERT_TRUE(s.view->add(line, s.model));
    delete line;
    Ring ring;
    ASSERT_TRUE(s.view->add(&ring, s.model));
    EXPECT_NE(ring.gsNode(), nullptr);
    EXPECT_EQ(ring.gsNode()->drawable(), &ring);
    EXPECT_EQ(s.view->drawableCount(), 2);
    {
        Picture pic(s.device, 200, 100);
        EXPECT_EQ(pic.at(5, 5), 0xFFFFFFu);                 // background
        EXPECT_TRUE(pic.inkNear(100, 100 - 70, 0xFFFFFF));   // the line at y = 10: device row 100 - (50 + 20)
        EXPECT_LT(pic.darkest(100, 30), 128);                // colour 7 on white is black
        EXPECT_TRUE(pic.inkNear(140, 50, 0xFFFFFF));         // the ring's right at x = 20 * 2 px
        EXPECT_FALSE(pic.inkNear(100, 50, 0xFFFFFF, 3));     // nothing in the middle
    }
    // Orbited half a turn about the horizontal axis: the line is below.
    s.view->orbit(0, kPi);
    {
        Picture pic(s.device, 200, 100);
        EXPECT_TRUE(pic.inkNear(100, 70, 0xFFFFFF));
        EXPECT_FALSE(pic.inkNear(100, 30, 0xFFFFFF, 2));
    }
    // A dark background prints colour 7 white.
    AcGsColor dark;
    dark.m_red = dark.m_green = dark.m_blue = 20;
    s.device->setBackgroundColor(dark);
    {
        Picture pic(s.device, 200, 100);
        EXPECT_EQ(pic.at(5, 5), 0x141414u);
        EXPECT_GT(pic.brightest(100, 70), 128);
    }
    EXPECT_TRUE(s.view->erase(&ring));
    EXPECT_EQ(ring.gsNode(), nullptr);
    EXPECT_FALSE(s.view->erase(&ring));
}

// A database-resident record is drawn by its id: entities added after it
// show, erased ones go, and the record may be closed meanwhile.
TEST(AcGsDevicePaint, BlockRecordIsDrawnFromTheDatabaseAtEachPaint) {
    AcDbDatabase db(true, false);
    Scene s;
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(Acad::eOk, db.getBlockTable(bt, AcDb::kForRead));
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(Acad::eOk, bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead));
    bt->close();
    ASSERT_TRUE(s.view->add(ms, s.model));
    ms->close();
    {
        Picture pic(s.device, 200, 100);
        EXPECT_FALSE(pic.inkNear(100, 30, 0xFFFFFF, 2));
    }
    AcDbObjectId id = addToModel(&db, new AcDbLine(AcGePoint3d(-40, 10, 0), AcGePoint3d(40, 10, 0)));
    {
        Picture pic(s.device, 200, 100);
        EXPECT_TRUE(pic.inkNear(100, 30, 0xFFFFFF));
    }
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, id, AcDb::kForWrite));
    e->erase();
    e->close();
    {
        Picture pic(s.device, 200, 100);
        EXPECT_FALSE(pic.inkNear(100, 30, 0xFFFFFF, 2));
    }
    s.view->eraseAll();
    EXPECT_EQ(s.view->drawableCount(), 0);
}

TEST(AcGsDevicePaint, ModeIsKeptAndEveryModeDrawsWireframe) {
    for (AcGsView::RenderMode m : {AcGsView::k2DOptimized, AcGsView::kFlatShadedWithWireframe, AcGsView::kGouraudShaded}) {
        Scene s;
        s.view->setMode(m);
        EXPECT_EQ(s.view->mode(), m);
        AcDbCircle c(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10);
        s.view->add(&c, s.model);
        Picture pic(s.device, 200, 100);
        EXPECT_TRUE(pic.inkNear(120, 50, 0xFFFFFF)) << m;
        EXPECT_FALSE(pic.inkNear(100, 50, 0xFFFFFF, 3)) << m;   // edges only
    }
}
}  // namespace acgs_camera_test

namespace acgs_camera_test {
// Copies added and deleted one after another (each may reuse the last one's
// address) are each drawn.
TEST(AcGsDevicePaint, CopiesDeletedAfterAddingAreEachKept) {
    Scene s;
    for (int i = 0; i < 5; ++i) {
        AcDbLine* copy = new AcDbLine(AcGePoint3d(-40, -20 + 10 * i, 0), AcGePoint3d(40, -20 + 10 * i, 0));
        ASSERT_TRUE(s.view->add(copy, s.model));
        delete copy;
    }
    EXPECT_EQ(s.view->drawableCount(), 5);
    Picture pic(s.device, 200, 100);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(pic.inkNear(100, 50 + 40 - 20 * i, 0xFFFFFF)) << i;
}
}  // namespace acgs_camera_test
