#pragma once
// A graphics-system device on a plain window, with one view, for the tests
// that paint through it.
#include "acgs.h"
#include "test_support.h"

// A device on a plain window of 200 x 100 pixels with one view.
struct GsScene {
    HWND wnd = nullptr;
    AcGsManager* gs = acgsGetGsManager();
    AcGsDevice* device = nullptr;
    AcGsView* view = nullptr;
    AcGsModel* model = nullptr;
    GsScene(int w = 200, int h = 100) {
        wnd = CreateWindowExW(0, L"AfxWnd", L"gs", WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
        device = gs->createAutoCADDevice(wnd);
        view = gs->getGSClassFactory()->createView();
        device->add(view);
        model = gs->createAutoCADModel();
        view->setView(AcGePoint3d(0, 0, 1), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), 100, 50);
    }
    ~GsScene() {
        view->eraseAll();
        device->erase(view);
        gs->getGSClassFactory()->deleteView(view);
        gs->destroyAutoCADModel(model);
        gs->destroyAutoCADDevice(device);
        DestroyWindow(wnd);
    }
    AcGePoint3d toDevice(const AcGePoint3d& p) const { return view->worldToDeviceMatrix() * p; }
};

