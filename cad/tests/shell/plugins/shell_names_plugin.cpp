// Test plug-in asking the named-function table what the core module
// registered (it links the module and is unloaded before it): ZKNAMES
// prints how many of the script built-ins and of the module's own names
// answer, asks a built-in for a system variable and runs the file finder on
// a typed name.
#include <string>

#include "AcJScript.h"
#include "STDGlobeInfo.h"
#include "aced.h"
#include "arxHeaders.h"

namespace {

const wchar_t* const kOwn[] = {L"OPTION_FRAME_ADD_BASE",  L"OPTION_FRAME_ADD_LAYER", L"OPTION_FRAME_ADD_FONT",
                               L"OPTION_FRAME_ADD_DIMSTYLE", L"OPTION_FRAME_ADD_SIMCMD",
                               L"FUN_OPTION_LAYER_RMENU_0", L"FUN_OPTION_FONT_RMENU_5",
                               L"ZKSTD_PLATFORM_REFLASH_ZARNMENU", L"ZKSTD_PLATFORM_FUNCTION_FINDFILE",
                               L"ZK_OPEN_X_FILE"};

void Names() {
  CSTDGlobeInfo* base = STDGlobeInfo();
  int builtins = 0, own = 0;
  int count = 0;
  const AcJScript::Builtin* list = AcJScript::Builtins(count);
  for (int i = 0; i < count; i++) builtins += base->HasFunction(list[i].name) ? 1 : 0;
  for (const wchar_t* n : kOwn) own += base->HasFunction(n) ? 1 : 0;
  acutPrintf(L"\nbuiltins: %d of %d", builtins, count);
  acutPrintf(L"\nown names: %d of %d", own, static_cast<int>(sizeof kOwn / sizeof kOwn[0]));
  // A built-in answering from the drawing.
  base->SetResult(CString());
  base->RunFunction(L"QN_AcadGetVar", L"CLAYER", L"3");
  acutPrintf(L"\nCLAYER: %ls", base->GetResult(0).GetString());
  ACHAR name[512] = {0};
  if (acedGetString(0, L"\nFile: ", name, 512) != RTNORM) return;
  base->RunFunction(L"ZKSTD_PLATFORM_FUNCTION_FINDFILE", name);
  acutPrintf(L"\nfound: %ls %ls", base->GetResult(0).GetString(), base->GetResult(1).GetString());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    acedRegCmds->addCommand(L"ZK_SHELL_NAMES", L"ZKNAMES", L"ZKNAMES", ACRX_CMD_MODAL, Names);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_SHELL_NAMES");
  }
  return AcRx::kRetOK;
}
