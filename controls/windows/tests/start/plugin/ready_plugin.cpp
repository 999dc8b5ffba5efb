// Test plug-in for the CAD host standing in for the suite's core plug-in:
// at its start it notes the environment it sees, registers a ZK_LOADBAR that
// notes its call and ZKREADY, which notes its argument and the main frame's
// state, and, last of all, creates the ready mutex. It writes to the file the
// registry value HKCU\Software\ZarnekTest\Log names.
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "rxmfcapi.h"  // the window layer first: the ADS headers define X, Y and Z
#include <windows.h>

#include "aced.h"
#include "arxHeaders.h"
#include "plugin_log.h"

namespace {

std::string g_log;
HANDLE g_ready = nullptr;

void Note(const std::string& line) { PluginLogNote(g_log, line); }

std::string Env(const char* name) {
  const char* v = getenv(name);
  return std::string(name) + "=" + (v ? v : "");
}

void LoadBar() { Note("ZK_LOADBAR"); }

void Ready() {
  ACHAR text[512] = {0};
  if (acedGetString(0, L"\nText: ", text, 512) != RTNORM) return;
  CMDIFrameWnd* frame = acedGetAcadFrame();
  CRect r;
  if (frame) frame->GetWindowRect(&r);
  char rect[128];
  snprintf(rect, sizeof rect, "%ld,%ld,%ld,%ld", (long)r.left, (long)r.top, (long)r.right, (long)r.bottom);
  Note("ZKREADY " + ZkToUtf8(text) + " zoomed=" + std::to_string(frame && frame->IsZoomed() ? 1 : 0) +
       " visible=" + std::to_string(frame && frame->IsWindowVisible() ? 1 : 0) + " frame=" + rect);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    g_log = PluginLogPath();
    Note("start " + Env("TMPDIR") + " " + Env("XDG_RUNTIME_DIR") + " " + Env("ZK_REGISTRY_DIR"));
    acedRegCmds->addCommand(L"ZK_READY_TEST", L"ZK_LOADBAR", L"ZK_LOADBAR", ACRX_CMD_MODAL, LoadBar);
    acedRegCmds->addCommand(L"ZK_READY_TEST", L"ZKREADY", L"ZKREADY", ACRX_CMD_MODAL, Ready);
    // The very last step: the suite is ready.
    g_ready = CreateMutexW(nullptr, FALSE, L"ZarnekForAutoCADStart");
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_READY_TEST");
    if (g_ready) CloseHandle(g_ready);
    g_ready = nullptr;
  }
  return AcRx::kRetOK;
}
