/*
 * Supplies a timing table's tab-separated heading and clears its notes and times together.
 */
#include "JDebugInfo.h"

CString CJDebugInfo::AddSysTime(CString) { return CString(); }

CString CJDebugInfo::MessageBoxW() { return L"注释\t\t耗时\t开始时间"; }

void CJDebugInfo::Reset() {
  m_aNote.RemoveAll();
  m_aTime.RemoveAll();
}

void CJDebugInfo::OutDebugFile(CString) {}
