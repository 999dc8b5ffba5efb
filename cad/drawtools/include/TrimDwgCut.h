#pragma once
// Cutting a drawing area into a grid of clipped sheet copies: the grid's
// arithmetic, the two transient entities and jigs that show the outline and
// the grid while points are picked, and the three commands.
#include <afxwin.h>  // the window layer before the ADS names

#include <cstdint>

#include "TrimDwgParam.h"
#include "VellitorExport.h"
#include "dbjig.h"
#include "dbmain.h"

// The grid of sheets a type lays from a start to an end point.
struct VELLITOR_API SheetGrid {
  // Builds the grid; false when a step is not positive (an overlap as large
  // as the outline) or the outline is empty: then nothing can be cut.
  bool Build(const CTrimDwgParam& type, const AcGePoint3d& start, const AcGePoint3d& end);
  // Sheets in the grid, counted in 64 bits (saturating).
  int64_t Count() const;
  // The grid point, the sheet's centre and its outline (not closed).
  AcGePoint3d Cell(int64_t i, int64_t j) const;
  AcGePoint3d Centre(int64_t i, int64_t j) const;
  AcGePoint3dArray Outline(int64_t i, int64_t j) const;

  CTrimDwgParam type;
  AcGePoint3d start;
  double rx = 0, ry = 0, width = 0, height = 0;  // the outline's box
  double alpha = 0;                              // radians
  double dx = 0, dy = 0, stepX = 0, stepY = 0;
  int64_t rows = 0, cols = 0;
};

// Draws the outline being picked.
class VELLITOR_API DefinePoly : public AcDbEntity {
 public:
  DefinePoly() {}
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;
  AcGePoint3dArray m_arrPoint;
};

// Draws the grid of sheets over the area being picked.
class VELLITOR_API TrimDwgPoly : public AcDbEntity {
 public:
  TrimDwgPoly() {}
  Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;
  // Sets the points and the type; the open sheet-split dialog's values then
  // replace the type, so changes made there during a drag show at once.
  void SetData(const AcGePoint3d& start, const AcGePoint3d& end, const CTrimDwgParam& type);
  AcGePoint3d m_ptStart, m_ptEnd;
  CTrimDwgParam m_cType;
};

class VELLITOR_API JigTrimDefine : public AcEdJig {
 public:
  // mode 0: a polygon, 1: a rectangle.
  JigTrimDefine(const AcGePoint3d& first, int mode);
  ~JigTrimDefine() override;
  DragStatus RunDrag();
  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override;

  int m_nMode;
  AcGePoint3dArray m_arrPoint;
  AcGePoint3d m_ptCur;
  DefinePoly* m_pEnt = nullptr;
  static AcGePoint3d s_ptLast;
};

class VELLITOR_API JigTrimDwg : public AcEdJig {
 public:
  explicit JigTrimDwg(const CTrimDwgParam& type);
  ~JigTrimDwg() override;
  DragStatus RunDrag();
  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override;

  AcGePoint3d m_ptStart, m_ptCur;
  CTrimDwgParam m_cType;
  int m_nStage = 0;
  TrimDwgPoly* m_pEnt = nullptr;
  static AcGePoint3d s_ptLast;
};

// The sheets of a grid cut into the working database at their layout
// places (before the final drag): the references made, in order; first is
// the grid point of the first sheet. Nothing when the outline has two
// vertices or fewer.
VELLITOR_API AcDbObjectIdArray CutSheets(const SheetGrid& grid, AcGePoint3d& first);

VELLITOR_API void RdSpliteDefCommand();
VELLITOR_API void RdSpliteTrimCommand();
VELLITOR_API void RdReflashCommand();
