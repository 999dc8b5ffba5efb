#pragma once
// Module names as the suite gives them (Windows file names) against the files
// they are staged under here; see ZkModuleFileNames in zkwin.h.
#include <string>
#include "win_export.h"

// Whether two file names (no folder) name one module: some file name of one
// is a file name of the other, without case ("Pravik.arx", "libPravik.so",
// "Pravik.dll" and "PRAVIK" are one module; "Pravik.arx" and "Quennit.arx"
// not). GetModuleHandleW and the CAD loader compare names this way.
WIN_API bool ZkSameModuleName(const std::wstring& a, const std::wstring& b);
