#pragma once
// The script plug-in's entry: the host's entry point, the command group
// "ZK_QUENNIT" and the double-click handler on the script entity.
#include <afxwin.h>  // the window layer before the ADS names

#include "QuennitExport.h"
#include "aced.h"
#include "rxregsvc.h"

#define QUENNIT_COMMAND_GROUP L"ZK_QUENNIT"

// The module instance, kept for the life of the module file.
QUENNIT_API HINSTANCE QuennitInstance();

// The module's commands in registration order.
struct QnCommand {
  const wchar_t* name;
  void (*handler)();
};
QUENNIT_API const QnCommand* QuennitCommands(int& count);

// The host's entry: kInitAppMsg starts the module, kUnloadAppMsg takes back
// everything it registered; every message answers kRetOK.
extern "C" QUENNIT_API AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

// Double-click editing of the script entity: attached to AcDbJScript3D's
// class as its AcDbDoubleClickEdit protocol extension while the module runs.
class QUENNIT_API CAcDClickScriptEnt : public AcDbDoubleClickEdit {
 public:
  CAcDClickScriptEnt() {}
  ~CAcDClickScriptEnt() override {}
  // The AcDbDoubleClickEdit class, looked up once by name in the class
  // dictionary.
  AcRxClass* isA() const override;
  void startEdit(AcDbEntity* pEnt, AcGePoint3d pt) override;
  void finishEdit() override;
};
// The handler attached now, null while the module is not started.
QUENNIT_API CAcDClickScriptEnt* QuennitDoubleClick();

// ---- command handlers
// Running a script file: asking for the paths (QN_RUN) or taking those
// remembered in "Quennit.ini" (QN_RUN_LAST).
QUENNIT_API void RunScriptFile(int withoutAsking);
