#pragma once
// A grid cell's id: row, then column. A negative row or column is invalid.
#include <afx.h>
#include "GorselExport.h"

class GORSEL_API CCellID {
 public:
  int row, col;

  CCellID(int nRow = -1, int nCol = -1) : row(nRow), col(nCol) {}
  int IsValid() const { return row >= 0 && col >= 0; }
  int operator==(const CCellID& o) const { return row == o.row && col == o.col; }
  int operator!=(const CCellID& o) const { return !(*this == o); }

  // int 0 (version), int row, int column.
  int ESerialize(CArchive& ar);
};
