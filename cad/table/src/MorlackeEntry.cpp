// The table plug-in's entry: module start-up and unload, the command table
// and the guard of the module's resources.
#include "MorlackeEntry.h"

#include <afxwin.h>

#include "MKCommands.h"
#include "MKGlobeInfo.h"
#include "PluginModule.h"
#include "rxmfcapi.h"

namespace {

// Finds its module from the address of a function inside it, so resources come from the plug-in
// and not from the host program.
ZkPluginModule g_module(reinterpret_cast<const void*>(&MorlackeInstance));

// MK_EXCEL and MK_EXCEL_IMPORT are two names for one function.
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

HINSTANCE MorlackeInstance() { return g_module.Instance(); }

// The count follows the array, so a new command needs just a new row. The pointer is to static
// data and must not be freed.
const MKCommand* MorlackeCommands(int& count) {
  count = static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0]));
  return kCommands;
}

// Keeps the previous handle and puts it back at the end of the scope, so guards may be nested.
CMKResource::CMKResource() : m_hSaved(AfxGetResourceHandle()) { AfxSetResourceHandle(g_module.Instance()); }

CMKResource::~CMKResource() { AfxSetResourceHandle(m_hSaved); }

void MKActivateAcad() {
  if (CWnd* frame = acedGetAcadFrame()) frame->SetActiveWindow();
}

// Init and Close are handed over as functions without captures, not run here.
AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  int count = 0;
  const MKCommand* commands = MorlackeCommands(count);
  return ZkPluginEntryPoint(
      msg, appId, MORLACKE_COMMAND_GROUP, commands, count, [] { MKGlobeInfo()->Init(); },
      [] { MKGlobeInfo()->Close(); });
}
