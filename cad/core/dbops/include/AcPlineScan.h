#pragma once
// The plain scans behind CAcEntOpr::MergePline: every pass tries every
// polyline left, in list order, against the base. MergePline finds the same
// candidates through an index of end points and gives the same results; the
// scans stay as the measure it is checked and timed against.
#include "PravikExport.h"
#include "acarray.h"
#include "dbmain.h"

class PRAVIK_API CAcPlineScan {
public:
  static AcArray<AcDbObjectId> MergePline(AcArray<AcDbObjectId> ids, double tolerance, int eraseMerged);
  static void MergePline(AcArray<void*>& polylines, double tolerance);
};
