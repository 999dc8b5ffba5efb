#pragma once
// CJSysVar: the suite-wide options in section "FKEY_BASE_CFG" of the
// configuration file. A stored value wins over the built-in default, which
// wins over the caller's value. Every call goes to the file.
#include <afx.h>
#include <afxcoll.h>

#include "BasaluneExport.h"

class BASALUNE_API CJSysVar {
 public:
  CJSysVar() {}
  CJSysVar(const CJSysVar&) {}
  CJSysVar& operator=(const CJSysVar&) { return *this; }
  virtual ~CJSysVar() {}

  static CString GetSettingFile();
  static int GetDefaultVar(CString name, int& value);
  static int GetDefaultVar(CString name, double& value);
  static int GetDefaultVar(CString name, CString& value);
  static int GetDefaultVar(CString name, CStringArray& values);
  static int GetVar(CString name, int& value);
  static int GetVar(CString name, double& value);
  static int GetVar(CString name, CString& value);
  static int GetVar(CString name);
  // Leaves values as they are when the count is not stored.
  static int GetVar(CString name, CStringArray& values);
  static int SetVar(CString name, int value);
  static int SetVar(CString name, double value);  // two decimals
  static int SetVar(CString name, CString value);
  // name = count, name0, name1 ... = items.
  static int SetVar(CString name, CStringArray& values);
};
