#pragma once
// Keys by name, as scripted input names them (the console answerer's "key"
// lines, the CAD host's KEY input). An extension of our own, not MFC.
#include <zkwin.h>

#include "mfc_export.h"

// The virtual-key number of a key name, without case: F1 to F24, a letter
// or digit, Up, Down, Left, Right, Home, End, PageUp, PageDown, Space, Enter,
// Escape (Esc), Tab, Backspace, Insert, Delete, Multiply, Add, Subtract;
// "0x" and hex digits is a virtual-key number itself. 0 for any other name.
MFC_API UINT ZkVirtualKeyFromName(LPCTSTR lpszName);

// What a window's class translates in PreTranslateMessage besides the table
// its GetDefaultAccelerator names, which the message loop's one look-up
// searches for every window on a key's way: its own keys (a dialog's
// navigation, an editor's keys). A class that has some says so in its
// constructor, in CWnd::m_nFlags; a key on its way is offered only to the
// windows that translate that kind of key, the others never see it.
#define WF_OWNKEYS 0x0100      // every key message
#define WF_OWNKEYDOWNS 0x0200  // key-downs (WM_KEYDOWN) only
