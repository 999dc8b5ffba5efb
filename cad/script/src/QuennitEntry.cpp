// The script plug-in's entry: module start-up and unload, the command table
// and the double-click handler on the script entity.
#include "QuennitEntry.h"

#include <afxwin.h>

#include "FrmACAD.h"
#include "PluginModule.h"
#include "QnCommands.h"
#include "QnGlobeInfo.h"
#include "rxmfcapi.h"

namespace {

CAcDClickScriptEnt* g_pDoubleClick = nullptr;
AcRxClass* g_pScriptClass = nullptr;  // the class the handler is attached to

ZkPluginModule g_module(reinterpret_cast<const void*>(&QuennitInstance));

void RunCommand() { RunScriptFile(0); }
void RunLastCommand() { RunScriptFile(1); }

const QnCommand kCommands[] = {
    {L"QN_DRAW", &QnDrawCommand},
    {L"QN_EDIT", &QnEditCommand},
    {L"QN_SCRIPT", &QnScriptCommand},
    {L"QN_SCRIPT_DRAW", &QnScriptDrawCommand},
    {L"QN_DRAW_DRAW", &QnDrawDrawCommand},
    {L"QN_SCRIPT_EDIT", &QnScriptEditCommand},
    {L"QN_RUN", &RunCommand},
    {L"QN_RUN_LAST", &RunLastCommand},
    {L"QN_OPEN", &QnOpenCommand},
    {L"QN_MODIFY", &QnModifyCommand},
    {L"QN_CODE", &QnCodeCommand},
    {L"QN_MENU", &QnMenuCommand},
    {L"QN_MENU_DRAW", &QnMenuDrawCommand},
    {L"QN_INDEX", &QnIndexCommand},
    {L"QNSTORE", &QnStoreCommand},
    {L"QNS", &QnsCommand},
    {L"QNF", &QnfCommand},
};

// The script entity's class as registered now (null while Pravik is not
// started); looked up by name, since a class object goes with its module.
AcRxClass* ScriptEntityClass() { return AcRxClass::cast(acrxClassDictionary->at(L"AcDbJScript3D")); }

// The AcDbDoubleClickEdit class as the class dictionary names it.
AcRxClass* DoubleClickClass() {
  static AcRxClass* cached = nullptr;
  if (!cached) {
    AcRxDictionary* classes = AcRxDictionary::cast(acrxSysRegistry()->at(L"ClassDictionary"));
    if (classes) cached = AcRxClass::cast(classes->at(L"AcDbDoubleClickEdit"));
  }
  return cached;
}

void StartModule() {
  QnGlobeInfo()->Init();
  AcRxClass* scriptClass = ScriptEntityClass();
  AcRxClass* protocol = DoubleClickClass();
  if (!g_pDoubleClick && scriptClass && protocol) {
    g_pDoubleClick = new CAcDClickScriptEnt;
    scriptClass->addX(protocol, g_pDoubleClick);
    g_pScriptClass = scriptClass;
  }
}

void UnloadModule() {
  // The extension goes before the script entity's class can: Pravik unloads
  // after this module.
  if (g_pDoubleClick) {
    AcRxClass* protocol = DoubleClickClass();
    if (g_pScriptClass == ScriptEntityClass() && protocol && g_pScriptClass->queryX(protocol) == g_pDoubleClick)
      g_pScriptClass->delX(protocol);
    delete g_pDoubleClick;
    g_pDoubleClick = nullptr;
    g_pScriptClass = nullptr;
  }
  QnGlobeInfo()->Close();
}

}  // namespace

HINSTANCE QuennitInstance() { return g_module.Instance(); }

const QnCommand* QuennitCommands(int& count) {
  count = static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0]));
  return kCommands;
}

CAcDClickScriptEnt* QuennitDoubleClick() { return g_pDoubleClick; }

AcRxClass* CAcDClickScriptEnt::isA() const { return DoubleClickClass(); }

AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  int count = 0;
  const QnCommand* commands = QuennitCommands(count);
  return ZkPluginEntryPoint(msg, appId, QUENNIT_COMMAND_GROUP, commands, count, &StartModule, &UnloadModule);
}
