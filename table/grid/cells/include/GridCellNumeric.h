#pragma once
// A text cell whose editor takes digits only.
#include "GridCell.h"

class GORSEL_API CGridCellNumeric : public CGridCell {
  DECLARE_DYNCREATE(CGridCellNumeric)

 public:
  CGridCellNumeric();
  using CGridCell::operator=;

  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;
};
