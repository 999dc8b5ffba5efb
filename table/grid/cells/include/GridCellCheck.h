#pragma once
// A cell with a check box at the left of its text. A click on the box
// toggles it; a linked cell also sets the check cells of the selected rows
// (mode 1) or columns (mode 2).
#include "GridCell.h"

class GORSEL_API CGridCellCheck : public CGridCell {
  DECLARE_DYNCREATE(CGridCellCheck)

 public:
  CGridCellCheck();
  using CGridCell::operator=;
  CGridCellBase& operator=(CGridCellBase& other) override;

  // The previous state.
  int SetCheck(int bChecked = 1);
  int GetCheck() const { return m_bCheck; }

  BOOL GetTextRect(LPRECT pRect) override;
  CSize GetCellExtent(CDC* pDC) override;
  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  void OnClick(CPoint PointCellRelative) override;

  int m_nLinkMode;

 protected:
  CRect GetCheckPlacement();

  BOOL m_bCheck;
  CRect m_DrawnRect;
};
