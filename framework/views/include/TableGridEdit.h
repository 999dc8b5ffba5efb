#pragma once
// What the table views and the table editors do alike to their grid: the
// texts of the size and zoom boxes, the selected cells' alignment, kind and
// size, rows and columns inserted or deleted beside the selection, and the
// table's millimetres kept across zoom changes.
#include <afxwin.h>

#include <vector>

#include "CorvasetExport.h"
#include "GridCtrl.h"
#include "TableParam.h"

class CORVASET_API CTableGridEdit {
 public:
  // The view scale's bounds, 0.05 … 64.
  static double ClampZoom(double zoom);
  // "%d%%" of the whole number zoom x 100.
  static CString Percent(double zoom);
  // The box's choice: the selected entry's text, else the edit text.
  static CString BoxText(CComboBox& box);
  // The size box refilled: text heights ("2" … "10", showing height in
  // shortest form) or picture scales ("100%" … "10%", showing scale
  // clamped to 0.05 … 1 as "%.0f%%").
  static void ShowTextHeights(CComboBox& box, double height);
  static void ShowImageScales(CComboBox& box, double scale);
  // The grid's selection; 0 when nothing is selected.
  static int Selection(CGridCtrl* grid, CCellRange& range);
  // The selected cells' alignments: a component of -1 stays as the cell has
  // it. horz and vert get the last cell's (with the chosen ones put in).
  static void AlignCells(CGridCtrl* grid, const CCellRange& range, int nHorz, int nVert, int& horz, int& vert);
  // The selected cells get kind (GVK_TEXT, GVK_IMAGE, GVK_FORMULA).
  static void SetCellsKind(CGridCtrl* grid, const CCellRange& range, int kind);
  // The size box's number into the selected cells: a picture scale (mode 1,
  // number in percent, clamped to 0.05 … 1) or a text height (mode 0, with
  // its font of zoom x 5 x number pixels; no number is no height).
  static void SizeCells(CGridCtrl* grid, const CCellRange& range, int imageMode, double number, double zoom);
  // Rows (columns) as many as selected, above (left of) the selection or
  // below (right of) it in order, each as high (wide) as the selected one at
  // its place; never before the heading row or column. New columns are
  // centred both ways. The headings are numbered again.
  static void InsertLines(CGridCtrl* grid, const CCellRange& range, int bRows, int bAfter);
  // The selected rows (columns) deleted, last first; headings numbered again.
  static void DeleteLines(CGridCtrl* grid, const CCellRange& range, int bRows);
};

// Pixels are whole, so sizes read back from the grid after a zoom would
// drift (10 mm at 5 % read 12 mm): the millimetres of the table last shown
// are kept with their pixels, and a size whose pixels nobody changed keeps
// its millimetres.
class CORVASET_API CGridKeptSizes {
 public:
  void Keep(CGridCtrl* grid, const CTableParam& table);
  void Take(CGridCtrl* grid, CTableParam& table) const;

 private:
  std::vector<double> m_rowUnits, m_colUnits;
  std::vector<int> m_rowPixels, m_colPixels;
};
