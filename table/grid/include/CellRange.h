/*
 * Both ends of each bound count as inside, and the tests, spans and combinations of two ranges
 * work directly on the four public bounds. Nothing checks or reorders the values stored, so a
 * range can be inverted or hold -1, and IsValid tells such a range from a usable one.
 */
#pragma once
// An inclusive rectangle of grid cells. No window code: the table model and
// other libraries pass it by value.
#include "CellID.h"

class GORSEL_API CCellRange {
 public:
  int minRow, minCol, maxRow, maxCol;

  CCellRange(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1)
      : minRow(nMinRow), minCol(nMinCol), maxRow(nMaxRow), maxCol(nMaxCol) {}
  // Omitted arguments become -1, so Set() leaves a range that fails IsValid.
  void Set(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1) {
    minRow = nMinRow;
    minCol = nMinCol;
    maxRow = nMaxRow;
    maxCol = nMaxCol;
  }
  CCellRange& operator=(const CCellRange& o) {
    if (this != &o) Set(o.minRow, o.minCol, o.maxRow, o.maxCol);
    return *this;
  }
  CCellRange(const CCellRange& o) = default;
  int operator==(const CCellRange& o) const {
    return minRow == o.minRow && minCol == o.minCol && maxRow == o.maxRow && maxCol == o.maxCol;
  }
  int operator!=(const CCellRange& o) const { return !(*this == o); }

  int IsValid() const {
    return minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && minRow <= maxRow && minCol <= maxCol;
  }
  int InRange(int row, int col) const { return row >= minRow && row <= maxRow && col >= minCol && col <= maxCol; }
  int InRange(const CCellID& id) const { return InRange(id.row, id.col); }
  // Rows 2..4 by columns 1..2 give 3 * 2 = 6, but the default range gives 1, not 0.
  int Count() { return (maxRow - minRow + 1) * (maxCol - minCol + 1); }
  int GetRowSpan() const { return maxRow - minRow + 1; }
  int GetColSpan() const { return maxCol - minCol + 1; }

  int GetMinRow() const { return minRow; }
  int GetMinCol() const { return minCol; }
  int GetMaxRow() const { return maxRow; }
  int GetMaxCol() const { return maxCol; }
  void SetMinRow(int n) { minRow = n; }
  void SetMinCol(int n) { minCol = n; }
  void SetMaxRow(int n) { maxRow = n; }
  void SetMaxCol(int n) { maxCol = n; }

  CCellID GetTopLeft() const { return CCellID(minRow, minCol); }
  // Ranges that don't overlap give an inverted result: rows 0..2 with 5..7 become 5..2, which
  // IsValid rejects.
  CCellRange Intersect(const CCellRange& o) const {
    return CCellRange(minRow > o.minRow ? minRow : o.minRow, minCol > o.minCol ? minCol : o.minCol,
                      maxRow < o.maxRow ? maxRow : o.maxRow, maxCol < o.maxCol ? maxCol : o.maxCol);
  }
  // The bounding box of both, including cells in neither. A default range drags the minimums to
  // -1, making the result invalid.
  CCellRange Add(const CCellRange& o) const {
    return CCellRange(minRow < o.minRow ? minRow : o.minRow, minCol < o.minCol ? minCol : o.minCol,
                      maxRow > o.maxRow ? maxRow : o.maxRow, maxCol > o.maxCol ? maxCol : o.maxCol);
  }
};
