#pragma once
// The table plug-in's entry: the host's entry point and the command group
// "ZK_MORLACKE".
#include <afxwin.h>  // the window layer before the ADS names

#include "MorlackeExport.h"
#include "aced.h"
#include "rxregsvc.h"

#define MORLACKE_COMMAND_GROUP L"ZK_MORLACKE"

// The module instance, kept for the life of the module file.
MORLACKE_API HINSTANCE MorlackeInstance();

// The module's commands in registration order.
struct MKCommand {
  const wchar_t* name;
  void (*handler)();
};
MORLACKE_API const MKCommand* MorlackeCommands(int& count);

// The host's entry: kInitAppMsg registers the commands and starts the
// global object, kUnloadAppMsg takes the group back and closes it; every
// message answers kRetOK.
extern "C" MORLACKE_API AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

// Switches MFC's resources to this module for a window's creation and back,
// the previous handle parked in the base library's holder meanwhile; on the
// way out AutoCAD's main frame becomes the active window again.
class MORLACKE_API CMKResource {
 public:
  CMKResource();
  ~CMKResource();
  CMKResource(const CMKResource&) = delete;
  CMKResource& operator=(const CMKResource&) = delete;

 private:
  HINSTANCE m_hSaved;
};

// AutoCAD's main frame made the active window, so the command line keeps the focus.
MORLACKE_API void MKActivateAcad();
