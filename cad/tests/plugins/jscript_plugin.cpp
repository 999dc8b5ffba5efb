// Test plug-in running scripts in the host as the script module will:
// it registers the CAD built-ins at load and takes them out at unload.
// ZKJSRUN asks for a script file and runs its lines as one action; the
// run's images are drawn. ZKJSPREVIEW runs one as a preview run and draws
// nothing. Scripts call QN_TestEntityCreate (image ids) to have the
// creation hook make the entities of their entity images, as a caller
// holding such images would.
#include <fstream>
#include <sstream>
#include <string>

#include "AcEntityHooks.h"
#include "AcJImage.h"
#include "AcJScript.h"
#include "JDatabase.h"
#include "JImage.h"
#include "JScript.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "STDFunctionTable.h"
#include "StringOpr.h"
#include "aced.h"
#include "arxHeaders.h"
#include "zkwin.h"

namespace {
void create() {
  CRunJScriptOut* out = RunningScript().m_pCurOut;
  if (!out) return;
  CStringArray ids, none;
  CStringOpr::SpliteStrToAry(STDFunctionTable()->GetParameter(0), L":", ids);
  for (INT_PTR i = 0; i < ids.GetSize(); i++)
    if (JImage* image = out->m_cDatabase.m_aImage.OpenId(_wtoi(ids[i])))
      STDFunctionTable()->RunFunction(image->m_sOwner + L"EntityCreate", none, image);
}

void run(int preview) {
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
  script.m_bPreview = preview;
  CRunJScriptOut out;
  if (!CRunJScript::ExecuteScript(script, out)) {
    acutPrintf(L"\nScript failed: %ls", static_cast<const wchar_t*>(out.m_sError));
    return;
  }
  if (preview) {
    acutPrintf(L"\nPreview ran: %d images.", static_cast<int>(out.m_cDatabase.m_aImage.GetSize()));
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
    // Images copy and free the entities they carry, as with Pravik loaded.
    JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
    STDFunctionTable()->AddFunction(L"QN_TestEntityCreate", create, 0);
    acedRegCmds->addCommand(L"ZK_JSCRIPT_PLUGIN", L"ZKJSRUN", L"ZKJSRUN", ACRX_CMD_MODAL, [] { run(0); });
    acedRegCmds->addCommand(L"ZK_JSCRIPT_PLUGIN", L"ZKJSPREVIEW", L"ZKJSPREVIEW", ACRX_CMD_MODAL, [] { run(1); });
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_JSCRIPT_PLUGIN");
    STDFunctionTable()->DelFunction(L"QN_TestEntityCreate", 0);
    JImage::SetEntityHooks(nullptr, nullptr);
    AcJScript::uninit();
  }
  return AcRx::kRetOK;
}
