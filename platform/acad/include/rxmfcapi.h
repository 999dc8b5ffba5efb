#pragma once
// The host's windows in the headless window layer: the main frame (an MDI
// frame whose window takes typed input, see aced.h), one child frame and the
// drawing view of the current document.
#include <afxwin.h>
#include <wndframe.h>
#include <afxstatbar.h>
#include "aced.h"

// The main frame; made at the first call (and made the main window of the
// program's CWinApp, when there is one without a main window).
ACAD_API CMDIFrameWnd* acedGetAcadFrame();
// The main frame as it is, never made: null once the user closed the host
// (a module unloading at the program's end measures no new frame).
ACAD_API CMDIFrameWnd* acedHostFrameIfMade();
// The view of the current document's drawing: null while no document is open.
ACAD_API CView* acedGetAcadDwgView();
// The docked command line: a window inside a dock window inside a control bar
// of the main frame (its grandparent). Made with the frame.
ACAD_API CWnd* acedGetAcadDockCmdLine();

// Watch hooks: each is called with every message the host's pump takes,
// before it is translated and dispatched; a hook sees, it cannot stop.
// Registering a hook twice calls it once; null is refused. Removing answers
// false for a hook that is not registered.
typedef void (*AcedWatchWinMsgFn)(const MSG* pMsg);
ACAD_API bool acedRegisterWatchWinMsg(AcedWatchWinMsgFn pfn);
ACAD_API bool acedRemoveWatchWinMsg(AcedWatchWinMsgFn pfn);

// The host's keep-focus query: at each idle point of its pump the host sends
// it to the active top-level window its main frame owns; an answer of 0 gives
// the keyboard back to the drawing view. Windows that are in use answer 1.
#ifndef WM_ACAD_KEEPFOCUS
#define WM_ACAD_KEEPFOCUS (WM_USER + 0x6D01)
#endif

// The dialog library's start: the window layer needs none.
ACAD_API void InitAcUiDLL();
