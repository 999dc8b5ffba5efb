#pragma once
// Watched values marked in a run's drawing: a point value gets a cross, an
// image id has its image recoloured. Only the watch rows the user selected
// are marked; watch item j shows in grid row j + 1.
#include <afxcoll.h>

#include <IntArray.h>

#include "BillRecord.h"
#include "CorvasetExport.h"
#include "JImage.h"

class CGridCtrl;

// The colour index of the marks.
const int kFrameScriptWatchColor = 31;

// Marks the items of watches whose grid rows are listed in selectedRows;
// answers the number of marks made (crosses added and images recoloured).
CORVASET_API int FrameScriptMarkWatches(JImageArray& images, const BillRecord& watches, const CIntArray& selectedRows);
// The same for the rows selected in the watch grid (none without a grid).
CORVASET_API int FrameScriptMarkWatches(JImageArray& images, const BillRecord& watches, CGridCtrl* grid);
