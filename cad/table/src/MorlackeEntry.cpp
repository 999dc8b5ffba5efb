// The table plug-in's entry: module start-up and unload, the command table
// and the guard of the module's resources.
#include "MorlackeEntry.h"

#include <afxwin.h>

#include "MKCommands.h"
#include "MKGlobeInfo.h"
#include "rxmfcapi.h"
#include "zkwin.h"

namespace {

HINSTANCE g_hInstance = NULL;
AFX_EXTENSION_MODULE g_morlackeModule = {FALSE, NULL, NULL, NULL};

// The module file's entry: the extension module and its resource chain.
struct ModuleEntry {
  bool initialised = false;
  ModuleEntry() {
    g_hInstance = ZkModuleOf(reinterpret_cast<const void*>(&MorlackeInstance));
    if (AfxInitExtensionModule(g_morlackeModule, g_hInstance)) {
      new CDynLinkLibrary(g_morlackeModule);
      initialised = true;
    }
    InitAcUiDLL();
  }
  ~ModuleEntry() {
    if (initialised) AfxTermExtensionModule(g_morlackeModule);
  }
};
ModuleEntry g_entry;

const MKCommand kCommands[] = {
    {L"MK_OPEN", &MKOpenCommand},
    {L"MK_TABLE", &MKTableCommand},
    {L"MK_EDIT", &MKEditCommand},
    {L"MK_EXCEL", &MKExcelImportCommand},
    {L"MK_TABLE_DRAW", &MKTableDrawCommand},
    {L"MK_TABLE_EDIT", &MKTableEditCommand},
    {L"MK_EXCEL_EXPORT", &MKExcelExportCommand},
    {L"MK_EXCEL_IMPORT", &MKExcelImportCommand},
    {L"MK_IMAGE_SELECT", &MKImageSelectCommand},
    {L"MK_IMAGE_DRAW", &MKImageDrawCommand},
    {L"MK_LINK", &MKLinkCommand},
};

}  // namespace

HINSTANCE MorlackeInstance() { return g_hInstance; }

const MKCommand* MorlackeCommands(int& count) {
  count = static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0]));
  return kCommands;
}

CMKResource::CMKResource() : m_hSaved(AfxGetResourceHandle()) { AfxSetResourceHandle(g_hInstance); }

CMKResource::~CMKResource() { AfxSetResourceHandle(m_hSaved); }

void MKActivateAcad() {
  if (CWnd* frame = acedGetAcadFrame()) frame->SetActiveWindow();
}

AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg: {
      acrxDynamicLinker->unlockApplication(appId);
      acrxDynamicLinker->registerAppMDIAware(appId);
      int count = 0;
      const MKCommand* commands = MorlackeCommands(count);
      for (int i = 0; i < count; i++)
        acedRegCmds->addCommand(MORLACKE_COMMAND_GROUP, commands[i].name, commands[i].name,
                                ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET, commands[i].handler);
      MKGlobeInfo()->Init();
      break;
    }
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(MORLACKE_COMMAND_GROUP);
      MKGlobeInfo()->Close();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
