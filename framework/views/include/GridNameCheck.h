#pragma once
// Names typed into the option and variable grids must not hold characters
// that break a settings key or a script: they are removed, and the grid
// shows a tip naming them.
#include <afx.h>

#include "CorvasetExport.h"

class CGridCtrl;

// The text without the forbidden characters; when any was removed and the
// grid is given, the tip "包含非法字符 …" shows at (nRow, nCol).
CORVASET_API CString GridCheckErrorName(CGridCtrl* pGrid, int nRow, int nCol, const CString& text);
