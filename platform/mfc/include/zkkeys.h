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
