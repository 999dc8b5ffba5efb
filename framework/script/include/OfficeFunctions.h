#pragma once
// The Office functions scripts call by name ("QN_SaveWmfImage", the Word and
// Excel functions, and the table and script names), registered at load.
#include <afx.h>
#include <afxcoll.h>
#include "CorvasetExport.h"

// Registers the thirty names in their order, each replacing an earlier one.
CORVASET_API void RegisterOfficeFunctions();
// The thirty names in the order they are registered.
CORVASET_API void GetOfficeFunctionNames(CStringArray& names);
