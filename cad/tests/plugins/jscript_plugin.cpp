// Test plug-in running scripts in the host as the script module will:
// it registers the CAD built-ins at load and takes them out at unload.
// ZKJSRUN asks for a script file and runs its lines as one action; the
// run's images are drawn.
#include <fstream>
#include <sstream>
#include <string>

#include "AcJImage.h"
#include "AcJScript.h"
#include "JScript.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "aced.h"
#include "arxHeaders.h"
#include "zkwin.h"

namespace {
void run() {
  ACHAR path[1024] = {0};
  if (acedGetString(1, L"\nScript file: ", path, sizeof path / sizeof path[0]) != RTNORM) return;
  std::ifstream in(ZkToUtf8(path), std::ios::binary);
  if (!in) {
    acutPrintf(L"\nNo script file.");
    return;
  }
  JAction action;
  std::string line;
  while (std::getline(in, line)) action.m_aCode.Add(CString(ZkFromUtf8(line).c_str()));
  JScript script;
  script.m_aAction.Add(action);
  script.m_nCurAct = 0;
  CRunJScriptOut out;
  if (!CRunJScript::ExecuteScript(script, out)) {
    acutPrintf(L"\nScript failed: %ls", static_cast<const wchar_t*>(out.m_sError));
    return;
  }
  AcArray<AcDbObjectId> drawn;
  CAcJImage::DrawScriptOut(drawn, out.m_cDatabase, acdbHostApplicationServices()->workingDatabase());
  acutPrintf(L"\nScript ran: %d images.", static_cast<int>(out.m_cDatabase.m_aImage.GetSize()));
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    AcJScript::init();
    acedRegCmds->addCommand(L"ZK_JSCRIPT_PLUGIN", L"ZKJSRUN", L"ZKJSRUN", ACRX_CMD_MODAL, run);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_JSCRIPT_PLUGIN");
    AcJScript::uninit();
  }
  return AcRx::kRetOK;
}
