#pragma once
// The table jig: the table (or the next part of a split table) follows the
// cursor until it is placed. C sets the header rows (columns), S splits the
// table into parts of a length chosen with the cursor, each repeating the
// header, mirrored to the side the cursor went; X ends.
#include <afxwin.h>  // the window layer before the ADS names

#include "DrawTable.h"
#include "LinkExcelInfo.h"
#include "MorlackeExport.h"
#include "TableParam.h"
#include "acarray.h"
#include "dbjig.h"
#include "dbmain.h"

// The preview of the part being placed; never added to a database.
class MORLACKE_API CJigTableEnt : public AcDbEntity {
 public:
  CJigTableEnt();
  ~CJigTableEnt() override;

  // The preview entities of the current part, in world coordinates; the
  // caller owns them. Also decides the direction, the mirroring and the part.
  AcArray<void*> Create();

  AcGePoint3d m_ptBase;      // the part's top-left goes here (UCS)
  AcGePoint3d m_ptCur;       // the cursor (UCS)
  int m_bLenFromCursor;      // 1 while the split length follows the cursor
  double m_dLength;          // longest part, header included, in table units
  int m_nStart;              // first row (column) of the part being placed
  int m_nNext;               // first of the following part, 0 after the last
  int m_bSideways;           // 1 split by columns, 0 by rows
  int m_bDirFromCursor;      // the direction follows the cursor
  int m_bMirrorFromCursor;   // the mirroring follows the cursor
  int m_bMirrorLeft;         // mirrored left-right, placed left of the base
  int m_bMirrorUp;           // mirrored top-bottom, placed above the base
  CTableParam m_cTable;      // the whole table
  CLinkExcelInfo m_cLink;
  CDrawTable m_cDrawer;      // the preview's geometry, at the plot scale
  CTableParam m_cPart;       // the part shown and drawn
  AcGePoint3d m_ptOrigin;    // the part's top-left after mirroring (UCS)

 protected:
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;
};

class MORLACKE_API CJigTable : public AcEdJig {
 public:
  CJigTable();
  ~CJigTable() override;

  // The placement loop; the status that ended it.
  DragStatus doIt();
  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override;

  AcGePoint3d m_ptPlace;   // last placement sample (UCS)
  AcGePoint3d m_ptSplit;   // last split sample (UCS)
  CTableParam m_cTable;
  CLinkExcelInfo m_cLink;
  CJigTableEnt* m_pEnt;    // the preview while doIt runs
  int m_nState;            // 0 placing, 1 split chosen, 2 choosing the split point

 private:
  // Draws the preview's part into the working drawing and moves on to the next.
  void DrawPart();
  bool m_bUpdated;         // whether the running drag saw an update
};
