#pragma once
// The Excel link of a table: workbook, sheet and range (numbers from 1,
// -1 when unset). Text form: "Morlacke_Link_Excel" then path, sheet, first
// and last row, first and last column, each after "=|=".
#include <afx.h>
#include "GorselExport.h"

class GORSEL_API CLinkExcelInfo {
 public:
  CString sFilePath;
  int nSheet;
  int nExtra1, nExtra2, nExtra3, nExtra4;  // only from the text form
  int nStartRow;
  int nEndRow;
  int nStartCol;
  int nEndCol;

  CLinkExcelInfo() { Reset(); }
  CLinkExcelInfo(const CLinkExcelInfo& o) { *this = o; }
  CLinkExcelInfo& operator=(const CLinkExcelInfo& o);
  virtual ~CLinkExcelInfo();

  void Reset();
  int IsLinkExcel() const;
  int IsSelectRange() const;
  CString SaveString() const;
  // Fills the fields present in the text; the others keep their values.
  int LoadString(CString text);
  int ESerialize(CArchive& ar);  // int 0; path; sheet; the four range numbers
};
