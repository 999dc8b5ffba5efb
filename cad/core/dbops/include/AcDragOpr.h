#pragma once
// CAcDragOpr: placing things with the mouse. Drags of entities already in
// the drawing (shown under the cursor by the host's drag, moved when the
// point is picked) and picks of a point or a rectangle through the jigs.
// Drag results are the host's status codes (RTNORM 5100, RTCAN, RTKWORD ...)
// or -1. One process-wide drag offset serves dragmove: drags do not nest.
//
// Points picked during a drag are in the current UCS; they are converted to
// the WCS as points (origin included), so under any UCS the entities land
// where the cursor is. This rule lives here alone.
#include <afx.h>

#include "PravikExport.h"
#include "acge.h"
#include "adsdef.h"
#include "dbmain.h"

class PRAVIK_API CAcDragOpr {
public:
  CAcDragOpr() {}
  virtual ~CAcDragOpr();

  // Drops erased ids from ids, drags the rest and moves them so that the
  // reference point (point, WCS) lands on the picked point, which is
  // written back into point (WCS) whatever the status.
  static int Draggen(const wchar_t* prompt, AcDbObjectIdArray& ids, AcGePoint3d& point);
  // A new selection set of the ids (the caller frees it), each blanked on
  // screen for the drag.
  static void BuildSet(const AcDbObjectIdArray& ids, ads_name set);
  // The host's drag over the set with dragmove; the preview moves the set
  // to the cursor plus offset (WCS). -1 when the set has no length.
  static int SSDraggen(ads_name set, CString prompt, ads_point offset, ads_point picked, int cursor);
  // Like Draggen with the caller's drag callback, without UCS conversion;
  // RTNORM or -1. The integer is not used.
  static int CustumDraggen(const wchar_t* prompt, AcDbObjectIdArray& ids, int unused,
                           int (*callback)(ads_point, ads_matrix), AcGePoint3d& point);
  // Drag callback: the cursor (UCS) as a WCS point plus the drag offset,
  // written back into cursor and put in the matrix's translation. RTNORM.
  static int dragmove(ads_point cursor, ads_matrix result);
  static void ident_init(ads_matrix m);
  static void xformpt(ads_matrix m, ads_point in, ads_point out);
  // A rectangle (corner1 lower left, corner2 upper right) or one point; 1
  // when picked, 0 (nothing changed) otherwise. An empty prompt takes the
  // jig's own.
  static int SelectRect(AcGePoint3d& corner1, AcGePoint3d& corner2, CString prompt);
  static int SelectRect(AcGePoint3d& point, CString prompt);
};
