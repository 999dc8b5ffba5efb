#pragma once
// The drawing-tools plug-in's entry: the host's entry point, the command
// group "ZK_VELLITOR" and what callers reach of the module's global object.
#include <afxwin.h>  // the window layer before the ADS names

#include "VellitorExport.h"
#include "aced.h"
#include "rxregsvc.h"

#define VELLITOR_COMMAND_GROUP L"ZK_VELLITOR"

class CDlgTrimDwg;

// The module instance, kept for the life of the module file.
VELLITOR_API HINSTANCE VellitorInstance();

// The module's commands in registration order.
struct VlCommand {
  const wchar_t* name;
  void (*handler)();
};
VELLITOR_API const VlCommand* VellitorCommands(int& count);

// kInitAppMsg registers the commands and starts the global object,
// kUnloadAppMsg removes the group and closes it; every message answers kRetOK.
extern "C" VELLITOR_API AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

// The module's single-instance windows, in the order unload destroys them.
enum VlWindowKind { kVlLibFrame = 0, kVlQuickLook, kVlTrimDwg, kVlBatchRange, kVlBatchPlot, kVlWindowKinds };
// The open window of a kind (its object, with or without a window), or null.
VELLITOR_API CWnd* VlWindow(int kind);
// Sets the library frame's or the quick look's field (their windows come
// with the library's item); false for the other kinds.
VELLITOR_API bool VlSetWindow(int kind, CWnd* wnd);
// The sheet-split dialog when it is open (an object with a window), else null.
VELLITOR_API CDlgTrimDwg* VlOpenTrimDwg();

// The module's folder (with its trailing separator) once started.
VELLITOR_API CString VlModuleFolder();
// The folder of a module path, cut after its last separator.
VELLITOR_API CString VlFolderOf(const CString& path);
// "Vellitor.ini" in the local settings folder; "TrimDwg.xml" in Library\Other.
VELLITOR_API CString VlSettFile();
VELLITOR_API CString VlTrimDwgFile();

// A window going away clears its field.
VELLITOR_API void VlForgetWindow(CWnd* wnd);
// AutoCAD's main frame made the active window, so the command line keeps the focus.
VELLITOR_API void VlActivateAcad();
