#pragma once
// Small helpers over Excel's client classes shared by the run result and the
// Excel functions of scripts.
#include <afxdisp.h>
#include <excel.h>

namespace excelauto {

// An optional argument left out.
inline COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

// A driver of type T sharing what d holds (a reference of its own).
template <class T>
T Share(const COleDispatchDriver& d) {
  T t;
  static_cast<COleDispatchDriver&>(t) = d;
  return t;
}

// An object argument, borrowed: the caller keeps the reference.
inline VARIANT Borrowed(const COleDispatchDriver& d) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = d.m_lpDispatch;
  return v;
}

// A range from an object an automation call answered as a variant.
inline Range RangeOf(VARIANT v) {
  COleVariant held;
  held.Attach(v);
  if (held.vt != VT_DISPATCH || !held.pdispVal) AfxThrowOleDispatchException(0, L"Not a range.");
  held.pdispVal->AddRef();
  return Range(held.pdispVal);
}

// The cell (row, column) of sheet, both counted from 1.
inline Range CellAt(_Worksheet& sheet, const VARIANT& row, const VARIANT& column) {
  Range cells(sheet.GetCells());
  return RangeOf(cells.GetItem(row, column));
}
inline Range CellAt(_Worksheet& sheet, long row, long column) {
  return CellAt(sheet, COleVariant(row), COleVariant(column));
}

// The last used row and column of sheet: the used range's first row plus
// its row count minus 1, likewise for the column.
inline void LastUsed(_Worksheet& sheet, long& row, long& column) {
  Range used(sheet.GetUsedRange());
  Range rows(used.GetRows());
  Range columns(used.GetColumns());
  row = used.GetRow() + rows.GetCount() - 1;
  column = used.GetColumn() + columns.GetCount() - 1;
}

// A number an automation call answered; 0 when it is none (a mixed value).
inline double NumberOf(VARIANT v) {
  COleVariant held;
  held.Attach(v);
  if (held.vt == VT_NULL || held.vt == VT_EMPTY) return 0;
  held.ChangeType(VT_R8);
  return held.dblVal;
}

}  // namespace excelauto
