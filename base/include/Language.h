#pragma once
// CLanguage: one module's language files. The current language is one
// setting of the whole suite (key "Language" of section "Setting" in the base
// settings file); a module's files sit in its own folder, one INI file per
// language, named after it.
#include <afx.h>
#include <afxcoll.h>

#include <string>

#include "BasaluneExport.h"

class CWnd;

class BASALUNE_API CLanguage {
 public:
  CLanguage();
  CLanguage(const CLanguage& other);
  CLanguage& operator=(const CLanguage& other);
  virtual ~CLanguage();

  CString GetCurLanguage();  // "Chinese" when none is set
  void SetCurLanguage(CString name);
  CString GetCurLanguagePath();
  // value keeps its text when the key is missing; "\n" becomes a line break.
  int LoadStringW(CString key, CString& value);
  CString LoadStringW(CString key);  // "Not found" when missing
  // The caption from "IDD<id>_Title", the direct children's texts from
  // "IDD<id>_<control id>"; empty translations change nothing.
  void SetDialogStrings(CWnd* dialog, UINT id);
  void LoadAllLanguage(CStringArray& names, CString& current);
  // Settles the current language on a file that declares it; without one
  // the built-in files are written and the language is "Chinese".
  void LoadLanguage(CString name);
  // Writes the data resource id ("OWNER_DATA") to path: 1 when written, 0
  // when there is no such resource or the file cannot be made.
  int MakeResource(int id, CString path);

  CString m_sLangPath;
};

// A data resource of type "OWNER_DATA" of a module, registered in code (the
// place of a resource script's entry).
BASALUNE_API void RegisterOwnerData(HINSTANCE module, int id, const std::string& bytes);
BASALUNE_API void RemoveOwnerData(HINSTANCE module);
