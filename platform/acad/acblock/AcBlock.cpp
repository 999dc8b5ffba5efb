// "AcBlock.arx": the host's module that makes drawing previews. Applications
// find it by name and call its export acdbMakeDrawingPreview.
#include "arxHeaders.h"

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
    if (msg == AcRx::kInitAppMsg) {
        acrxDynamicLinker->unlockApplication(appId);
        acrxDynamicLinker->registerAppMDIAware(appId);
    }
    return AcRx::kRetOK;
}

// Draws model space into the preview the database keeps; the graphics view
// is not needed here (the host draws without one).
extern "C" __attribute__((visibility("default"))) Acad::ErrorStatus acdbMakeDrawingPreview(AcDbDatabase* db, const void* /*view*/) {
    return acdbMakePreviewBitmap(db);
}
