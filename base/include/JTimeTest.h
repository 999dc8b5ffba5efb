#pragma once
// JTimeTest: a stopwatch for finding where time goes in a long operation.
// Labelled moments are stamped; the report lists the time between
// consecutive stamps and the total.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include <windows.h>
#include "BasaluneExport.h"

class BASALUNE_API JTimeTest {
 public:
  JTimeTest();
  ~JTimeTest();

  void Reset();
  // Stamps the current UTC time under label; returns the time of day as
  // "08时05分09秒7毫秒".
  CString AddSysTime(CString label);
  // The report; show != 0 also puts it in a message box.
  CString MessageBoxW(int show);

  static void OutDebugFile(const CStringArray& lines, CString file);
  static void OutDebugFile(CString text, CString file);

 private:
  CStringArray m_arsLabel;
  CArray<SYSTEMTIME, const SYSTEMTIME&> m_arTime;
};
