// Stand-in for the core plug-in's start in the host: the script entity's
// classes and the CAD built-ins of the script language, which the script
// plug-in needs before any script runs; the built-ins go again at unload.
#include "AcJScript.h"
#include "AcJScript3D.h"
#include "AcPlan3D.h"
#include "aced.h"
#include "arxHeaders.h"

namespace {
void registerService(const wchar_t* name) {
  if (!acrxServiceDictionary->at(name)) acrxServiceDictionary->atPut(name, new AcRxService);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    AcDbPlan3D::rxInit();
    registerService(ACDBPLAN3D_DBXSERVICE);
    AcDbJScript3D::rxInit();
    registerService(ACDBJSCRIPT3D_DBXSERVICE);
    acrxBuildClassHierarchy();
    AcJScript::init();
  } else if (msg == AcRx::kUnloadAppMsg) {
    AcJScript::uninit();
  }
  return AcRx::kRetOK;
}
