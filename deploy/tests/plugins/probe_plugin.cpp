// A module the loader's tests list in "Acad.rx": it tells when it loads and
// unloads, and gives commands that open a new drawing and show the support path.
#include <windows.h>

#include "aced.h"
#include "acedads.h"
#include "acdocman.h"
#include "arxHeaders.h"

namespace {
void newDrawing() { acDocManager->appContextNewDocument(nullptr); }
void supportPath() {
  ACHAR buf[8192] = {0};
  acedGetEnv(L"ACAD", buf, 8192);
  acutPrintf(L"\nSUPPORT[%ls]", buf);
}
void loaded() {
  resbuf* apps = acedArxLoaded();
  acutPrintf(L"\nLOADED[");
  for (resbuf* rb = apps; rb; rb = rb->rbnext) acutPrintf(L"%ls;", rb->resval.rstring);
  acutPrintf(L"]");
  acutRelRb(apps);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  const wchar_t* group = L"ZK_PROBE_" ZK_PROBE_NAME;
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acutPrintf(L"\nPROBE %ls loaded", ZK_PROBE_NAME);
    acedRegCmds->addCommand(group, L"ZKPROBENEW" ZK_PROBE_NAME, L"ZKPROBENEW" ZK_PROBE_NAME, ACRX_CMD_MODAL, newDrawing);
    acedRegCmds->addCommand(group, L"ZKPROBEPATH" ZK_PROBE_NAME, L"ZKPROBEPATH" ZK_PROBE_NAME, ACRX_CMD_MODAL, supportPath);
    acedRegCmds->addCommand(group, L"ZKPROBEAPPS" ZK_PROBE_NAME, L"ZKPROBEAPPS" ZK_PROBE_NAME, ACRX_CMD_MODAL, loaded);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(group);
    acutPrintf(L"\nPROBE %ls unloaded", ZK_PROBE_NAME);
  }
  return AcRx::kRetOK;
}
