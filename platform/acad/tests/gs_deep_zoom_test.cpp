// The view through any zoom: a picture kept and painted again at view
// scales from 1e-9 to 1e12 pixels a unit and back, at the origin and far
// from it, shows each entity where the camera puts it at every step, and
// the same pixels at the end as at the start; so does the metafile picture
// of the entities exported afterwards.
#include <afxdisp.h>
#include <JPicture.h>
#include <cmath>
#include <vector>
#include "acaxapp.h"
#include "ax_dispatch.h"
#include "gs_scene.h"
#include "test_support.h"

namespace gs_deep_zoom_test {

const int kW = 240, kH = 180;

// One bitmap a device paints into again and again, as the host's view keeps its picture.
struct KeptPicture {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(kW, kH, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    ~KeptPicture() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    std::vector<DWORD> pixels() const {
        int cx = 0, cy = 0;
        const DWORD* px = ZkBitmapPixels(bmp, &cx, &cy);
        std::vector<DWORD> out;
        for (int i = 0; px && i < cx * cy; ++i) out.push_back(px[i] & 0xFFFFFF);
        return out;
    }
};
bool inkNear(const std::vector<DWORD>& px, int x, int y, int r = 1) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx >= 0 && yy >= 0 && xx < kW && yy < kH && px[(size_t)yy * kW + xx] != 0xFFFFFF) return true;
        }
    return false;
}
int ink(const std::vector<DWORD>& px) {
    int n = 0;
    for (DWORD p : px) n += p != 0xFFFFFF;
    return n;
}

// The entities round o: a cross of lines 2000 long, a circle of radius 1,
// a text and a dimension whose style's SHX font is missing (drawn with a
// TrueType face, as such drawings are).
std::vector<AcDbObjectId> drawAround(AcDbDatabase& db, const AcGePoint3d& o) {
    AcDbTextStyleTable* t = nullptr;
    AcDbTextStyleTableRecord* standard = nullptr;
    if (db.getTextStyleTable(t, AcDb::kForRead) == Acad::eOk) {
        if (t->getAt(L"Standard", standard, AcDb::kForWrite) == Acad::eOk) {
            standard->setFileName(L"zk-no-such-font.shx");
            standard->close();
        }
        t->close();
    }
    const AcGeVector3d x(1, 0, 0), y(0, 1, 0);
    std::vector<AcDbObjectId> ids;
    ids.push_back(addToModel(&db, new AcDbLine(o - x * 1000, o + x * 1000)));
    ids.push_back(addToModel(&db, new AcDbLine(o - y * 1000, o + y * 1000)));
    ids.push_back(addToModel(&db, new AcDbCircle(o, AcGeVector3d::kZAxis, 1)));
    AcDbText* text = new AcDbText(o + AcGeVector3d(-5, 2, 0), L"1200.00");
    text->setHeight(2.5);
    ids.push_back(addToModel(&db, text));
    ids.push_back(addToModel(&db, new AcDbRotatedDimension(0, o + AcGeVector3d(-6, -4, 0), o + AcGeVector3d(6, -4, 0),
                                                           o + AcGeVector3d(0, -6, 0))));
    return ids;
}

// The drawing picture's metafile of the entities, exported as the drawing
// commands export it (the application's Export of a selection set) and
// played into a picture of its own.
std::vector<DWORD> exportedPicture(const std::vector<AcDbObjectId>& ids) {
    TempDir dir;
    IDispatch* app = nullptr;
    EXPECT_EQ(acedGetAcadWinApp()->GetIDispatch(FALSE)->QueryInterface(IID_IAcadApplication, (void**)&app), S_OK);
    COleDispatchDriver acad(app);
    COleDispatchDriver doc(objectOf(acad, kAcAxAppActiveDocument));
    COleDispatchDriver sets(objectOf(doc, kAcAxDocSelectionSets));
    COleDispatchDriver set(objectOf(sets, kAcAxSetsAdd, DISPATCH_METHOD, (const BYTE*)VTS_BSTR, L"ZKDEEPZOOM"));
    for (AcDbObjectId id : ids) {
        IDispatch* obj = objectOf(doc, kAcAxDocHandleToObject, DISPATCH_METHOD, (const BYTE*)VTS_BSTR, id.handle().toString().c_str());
        set.InvokeHelper(kAcAxSetAddItems, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_DISPATCH, obj);
        obj->Release();
    }
    doc.InvokeHelper(kAcAxDocExport, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)(VTS_BSTR VTS_BSTR VTS_DISPATCH),
                     dir.wfile("pic").c_str(), L"WMF", set.m_lpDispatch);
    set.InvokeHelper(kAcAxSetDelete, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE*)VTS_NONE);
    CMetaFile read;
    EXPECT_TRUE(read.Read(CString(dir.wfile("pic.WMF").c_str())));
    KeptPicture pic;
    RECT all{0, 0, kW, kH};
    FillRect(pic.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(PlayEnhMetaFile(pic.dc, read.m_hEmf, &all));
    return pic.pixels();
}

TEST(AcGsDeepZoom, EveryEntityPaintsAtEveryScaleAndTheViewIsTheSameAfterwards) {
    const AcGePoint3d origins[] = {{0, 0, 0}, {3526147.25, 2000001.5, 0}, {-7.5e8, 1.25e8, 0}};
    for (const AcGePoint3d& o : origins) {
        SCOPED_TRACE("round " + std::to_string(o.x) + "," + std::to_string(o.y));
        acDocManager->appContextNewDocument(nullptr);
        AcDbDatabase& db = *curDoc()->database();
        acDocManager->lockDocument(curDoc());
        const std::vector<AcDbObjectId> ids = drawAround(db, o);
        acDocManager->unlockDocument(curDoc());
        const std::vector<DWORD> metafileBefore = exportedPicture(ids);
        ASSERT_GT(ink(metafileBefore), 100);

        GsScene scene(kW, kH);
        AcDbBlockTable* bt = nullptr;
        ASSERT_EQ(Acad::eOk, db.getBlockTable(bt, AcDb::kForRead));
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(Acad::eOk, bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead));
        bt->close();
        scene.view->add(ms, scene.model);
        ms->close();
        KeptPicture kept;
        // Scale s pixels a unit about a target at o + offset.
        auto paintAt = [&](double s, double dx) {
            const AcGePoint3d target = o + AcGeVector3d(dx, 0, 0);
            scene.view->setView(target + AcGeVector3d(0, 0, 1), target, AcGeVector3d(0, 1, 0), kW / s, kH / s);
            scene.device->paint(kept.dc);
            return kept.pixels();
        };
        const int cx = kW / 2, cy = kH / 2;
        const std::vector<DWORD> start = paintAt(10, 0);
        // The cross through the middle, the circle's right at 10 pixels, the text above and left.
        ASSERT_TRUE(inkNear(start, cx + 60, cy) && inkNear(start, cx, cy - 60)) << "no cross";
        ASSERT_TRUE(inkNear(start, cx + 10, cy + 5, 1) || inkNear(start, cx + 10, cy - 5, 1)) << "no circle";
        int textInk = 0;
        for (int yy = cy - 45; yy < cy - 20; ++yy)
            for (int xx = cx - 50; xx < cx - 3; ++xx) textInk += inkNear(start, xx, yy, 0);
        ASSERT_GT(textInk, 30) << "no text";

        const double in[] = {1e-9, 1e-6, 1e-3, 1, 1e3, 1e6, 1e9, 1e12};
        std::vector<double> scales(std::begin(in), std::end(in));
        scales.insert(scales.end(), std::rbegin(in) + 1, std::rend(in));
        for (double s : scales) {
            SCOPED_TRACE("scale " + std::to_string(s));
            const std::vector<DWORD> cross = paintAt(s, 0);
            if (s < 1) {
                EXPECT_TRUE(inkNear(cross, cx, cy, 2));   // all of it in a pixel or two
            } else {
                EXPECT_TRUE(inkNear(cross, cx + 60, cy, 1));
                EXPECT_TRUE(inkNear(cross, cx - 60, cy, 1));
                EXPECT_TRUE(inkNear(cross, cx, cy + 60, 1));
            }
            if (s >= 1e3) {
                // About the circle's right: its edge runs up and down through the middle.
                const std::vector<DWORD> edge = paintAt(s, 1);
                EXPECT_TRUE(inkNear(edge, cx, cy - 40, 2));
                EXPECT_TRUE(inkNear(edge, cx, cy + 40, 2));
                EXPECT_FALSE(inkNear(edge, cx + 30, cy - 40, 2));
            }
        }
        EXPECT_EQ(paintAt(10, 0), start);
        EXPECT_EQ(exportedPicture(ids), metafileBefore);

        acDocManager->closeAll();
    }
}

}  // namespace gs_deep_zoom_test
