// Spreadsheet names of cells: column letters and the row, or a block of two
// names joined by a colon.
#include <utility>

#include "GridCtrl.h"
#include "StringOpr.h"

CCellID CGridCtrl::GetCellID(CString strName) {
  CStringArray parts;
  CIntArray classes;
  CStringOpr::SpliteByType(strName, parts, classes);
  if (parts.GetSize() != 2 || classes[0] != 1 || classes[1] != 0) return CCellID(-1, -1);
  int nRow = _wtoi(parts[1]);
  int nCol = _wtoi(CStringOpr::A2ZToDec(parts[0]));
  return CCellID(nRow, nCol);
}

CString CGridCtrl::GetCellNo(CCellID cell) {
  if (cell.row < 0 || cell.col < 0) return CString();
  CString col;
  col.Format(L"%d", cell.col);
  CString name;
  name.Format(L"%s%d", (LPCTSTR)CStringOpr::DecToA2Z(col), cell.row);
  return name;
}

int CGridCtrl::GetCellArrayID(CellIDArray& ids, CString strText) {
  // A colon only as first or second character leaves one name.
  if (strText.Find(L':', 2) < 0) {
    CCellID cell = GetCellID(strText);
    if (cell.row < 0 || cell.col < 0) return 0;
    ids.Add(cell);
    return 1;
  }
  CStringArray parts;
  CStringOpr::SpliteStrToAry(strText, L":", parts);
  if (parts.GetSize() != 2) return 0;
  CCellID first = GetCellID(parts[0]);
  CCellID second = GetCellID(parts[1]);
  if (first.row < 0 || first.col < 0 || second.row < 0 || second.col < 0) return 0;
  if (second.row < first.row) std::swap(first.row, second.row);
  if (second.col < first.col) std::swap(first.col, second.col);
  for (int row = first.row; row <= second.row; row++)
    for (int col = first.col; col <= second.col; col++) ids.Add(CCellID(row, col));
  return 1;
}
