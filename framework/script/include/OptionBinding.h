#pragma once
// COptionBinding: which option pages take their settings from a common file
// chosen by the office ("bound" pages) instead of the user's own file.
// Items: name = page title, value = "TRUE" when bound, info = the named
// function that adds the page.
#include <afx.h>

#include "BillRecord.h"
#include "CorvasetExport.h"

class CORVASET_API COptionBinding {
 public:
  COptionBinding();
  COptionBinding(const COptionBinding& other);
  COptionBinding& operator=(const COptionBinding& other);
  virtual ~COptionBinding();

  // 0 when binding is off; else 1 when the page's value is "TRUE" after
  // upper-casing (the stored value is upper-cased in place).
  int IsOpsBinding(CString page);

  // prefix+"OPTIONSLOAD" holds the list; prefix+"m_bBindingFile",
  // "m_sBindingFile", "m_sSystemFile", "m_sDefaultFile" the switch and files.
  int SaveDataToINI(CString section, CString prefix, CString file);
  // Known pages take their stored values; stored pages the binding does not
  // know are ignored. The four keys default to the current values.
  int LoadDataToINI(CString section, CString prefix, CString file);

  BillRecord m_arrOpsLoad;
  int m_bBindingFile;
  CString m_sBindingFile;
  CString m_sSystemFile;
  CString m_sDefaultFile;
};
