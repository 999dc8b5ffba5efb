#pragma once
// CAcDlgVar: lookups in the table-title templates, the "*.mkt" files of the
// table library folder, in the order the file search gives them.
#include <afx.h>
#include <afxcoll.h>

#include "CorvasetExport.h"
#include "JSysVar.h"
#include "TableTitleParam.h"

class CORVASET_API CAcDlgVar : public CJSysVar {
 public:
  CAcDlgVar() {}
  CAcDlgVar(const CAcDlgVar&) : CJSysVar() {}
  CAcDlgVar& operator=(const CAcDlgVar&) { return *this; }
  virtual ~CAcDlgVar() {}

  static CString GetSettingFile();  // "Frame.ini"
  // Distinct non-empty kinds, first occurrence first.
  static int GetTitleType(CStringArray& kinds);
  // Non-empty names of the templates of kind (all when kind is empty).
  static int GetTitleName(CStringArray& names, CString kind);
  // The first template named name, and its file; 0 when none (or no name).
  static int GetTitleParam(CTableTitleParam& title, CString& path, CString other, CString name);
};
