#pragma once
// The end of a program as its main window's close asks for it.
#include "mfc_export.h"
#include "wintypes.h"

// The program's main window closing: every other top-level window is asked
// whether the program may end (WM_QUERYENDSESSION, as at the session's end),
// so each window holding unsaved work asks its user as its own close would.
// FALSE at the first that keeps the program (the ones after it not asked).
// A host asks the same before plug-ins unload and take their windows along.
MFC_API BOOL ZkOtherWindowsLetTheProgramEnd(HWND hMain);
