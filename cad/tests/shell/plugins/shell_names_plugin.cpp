// Test plug-in asking the named-function table what the core module
// registered (it links the module and is unloaded before it): ZKNAMES
// prints how many of the script built-ins and of the module's own names
// answer, asks a built-in for a system variable and runs the file finder on
// a typed name. ZKPREVIEW opens a typed drawing file for preview, as the
// suite's file opener does with flag 1, and prints what the preview shows.
#include <string>

#include "DlgImage.h"  // the window layer first: the ADS headers define X, Y and Z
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

// Visible, the picture's image count and the drawn pixels of the preview.
void Preview() {
  ACHAR name[512] = {0};
  if (acedGetString(0, L"\nDrawing: ", name, 512) != RTNORM) return;
  CSTDGlobeInfo* base = STDGlobeInfo();
  base->RunFunction(L"ZK_OPEN_X_FILE", name, L"1");
  CDlgImage* dlg = dynamic_cast<CDlgImage*>(base->WndLookUp(L"DLG_IMAGE_PREVIEW", CString()));
  if (!dlg) {
    acutPrintf(L"\npreview: none");
    return;
  }
  CViewCtrl& view = dlg->m_ViewCtrl;
  view.UpdateWindow();
  HBITMAP picture = ZkRenderWindow(view.GetSafeHwnd());
  int cx = 0, cy = 0, ink = 0;
  DWORD* px = ZkBitmapPixels(picture, &cx, &cy);
  const DWORD background = view.m_nColourMode == 0 || view.m_nColourMode == 2 ? 0x000000 : 0xFFFFFF;
  for (int i = 0; px && i < cx * cy; i++) ink += (px[i] & 0xFFFFFF) != background ? 1 : 0;
  DeleteObject(picture);
  acutPrintf(L"\npreview: %d %d %ls", dlg->IsWindowVisible() ? 1 : 0,
             static_cast<int>(view.m_ImageSetup.m_aImage.GetSize()), ink > 50 ? L"ink" : L"blank");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    acedRegCmds->addCommand(L"ZK_SHELL_NAMES", L"ZKNAMES", L"ZKNAMES", ACRX_CMD_MODAL, Names);
    acedRegCmds->addCommand(L"ZK_SHELL_NAMES", L"ZKPREVIEW", L"ZKPREVIEW", ACRX_CMD_MODAL, Preview);
  } else if (msg == AcRx::kUnloadAppMsg) {
    acedRegCmds->removeGroup(L"ZK_SHELL_NAMES");
  }
  return AcRx::kRetOK;
}
