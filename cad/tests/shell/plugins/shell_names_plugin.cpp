// Test plug-in asking the named-function table what the core module
// registered: ZKNAMES prints how many of the script built-ins and of the
// module's own names answer, and runs the file finder on a typed name.
#include <string>

#include "STDGlobeInfo.h"
#include "aced.h"
#include "arxHeaders.h"

namespace {

const wchar_t* const kBuiltins[] = {
    L"AcDbBulidScriptStart", L"AcDbBulidScriptEnd",  L"AcDbEntityCreate",      L"AcDbEntityOperation",
    L"QN_GetTextWidth",      L"QN_AcadRotateEnt",    L"QN_AcadBoolOper",       L"QN_AcadBoolSlice",
    L"QN_AcadSelectSingle",  L"QN_AcadSelectMultiple", L"QN_AcadSelect2Point", L"QN_AcadSelectPoint",
    L"QN_AcadFrameShow",     L"QN_AcadFrameHide",    L"QN_AcadGetVar",         L"QN_AcadSetVar",
    L"QN_AcadPrintf",        L"QN_AcadCommand",      L"QN_AcadSetView",        L"QN_AcadSetViewRect",
    L"QN_AcadRadiEnt",       L"QN_AcadGetXData",     L"QN_AcadSetXData",       L"QN_AcadEntitySaveAs",
    L"QN_BlockMake",         L"QN_AcadBlockInsert",  L"QN_AcadBlockExplode",   L"QN_AcadBlockSetAtt",
    L"QN_AcadBlockGetAtt",   L"QN_AcadFileNew",      L"QN_AcadFileOpen",       L"QN_AcadFileSave",
    L"QN_AcadFileSaveAs",    L"QN_AcadFileClose",    L"QN_CurveInterect",      L"QN_CurveDistAtPoint",
    L"QN_CurvePointAtDist",  L"QN_CurveClosestPoint", L"QN_CurveEndDist",      L"QN_CurveBreak",
    L"QN_CurveMerge",        L"QN_AcadUpdateEnt"};

const wchar_t* const kOwn[] = {L"OPTION_FRAME_ADD_BASE",  L"OPTION_FRAME_ADD_LAYER", L"OPTION_FRAME_ADD_FONT",
                               L"OPTION_FRAME_ADD_DIMSTYLE", L"OPTION_FRAME_ADD_SIMCMD",
                               L"FUN_OPTION_LAYER_RMENU_0", L"FUN_OPTION_FONT_RMENU_5",
                               L"ZKSTD_PLATFORM_REFLASH_ZARNMENU", L"ZKSTD_PLATFORM_FUNCTION_FINDFILE",
                               L"ZK_OPEN_X_FILE"};

void Names() {
  CSTDGlobeInfo* base = STDGlobeInfo();
  int builtins = 0, own = 0;
  for (const wchar_t* n : kBuiltins) builtins += base->HasFunction(n) ? 1 : 0;
  for (const wchar_t* n : kOwn) own += base->HasFunction(n) ? 1 : 0;
  acutPrintf(L"\nbuiltins: %d of %d", builtins, static_cast<int>(sizeof kBuiltins / sizeof kBuiltins[0]));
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
