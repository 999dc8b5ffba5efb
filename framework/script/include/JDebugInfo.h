#pragma once
// The timing log of a script run: notes and the moments they were taken.
// A run marks it before and after the build; the marks keep nothing, so the
// log costs nothing on the run's path.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include <windows.h>
#include "CorvasetExport.h"

class CORVASET_API CJDebugInfo {
 public:
  CJDebugInfo() = default;
  // Records nothing; returns an empty text.
  CString AddSysTime(CString note);
  // The log's header line "注释\t\t耗时\t开始时间".
  CString MessageBoxW();
  // Empties the notes and the moments.
  void Reset();
  // Writes nothing.
  void OutDebugFile(CString file);

  INT_PTR GetCount() const { return m_aNote.GetSize(); }

 private:
  CStringArray m_aNote;
  CArray<SYSTEMTIME, const SYSTEMTIME&> m_aTime;
};
