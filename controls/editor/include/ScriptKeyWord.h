#pragma once
// Keyword records read from the script help pages: each record is a keyword,
// a short second text and a description, shown as HTML in the editor's help
// tip. Data classes copied by value across libraries.
#include <afx.h>
#include <afxtempl.h>

#include "DunmorrowExport.h"

class DUNMORROW_API CFunctionHelp {
 public:
  CFunctionHelp();
  CFunctionHelp(const CFunctionHelp& other);
  CFunctionHelp& operator=(const CFunctionHelp& other);
  ~CFunctionHelp();

  void Reset();
  CString GetString();
  // No help-page line describes a function: always FALSE, the list untouched.
  static BOOL IsFunction(const CString& keyword, const CString& line, CStringArray& params);

  CString m_strName;
  CStringArray m_arrParams;
  int m_nCurIndex;
  CString m_strText;
};

class DUNMORROW_API CScriptKeyWord {
 public:
  CScriptKeyWord();
  CScriptKeyWord(const CScriptKeyWord& other);
  CScriptKeyWord& operator=(const CScriptKeyWord& other);
  ~CScriptKeyWord();

  void Reset();
  CString GetString(int nIndex);
  CString GetSimpleString();

  CString m_strKeyWord;
  CArray<CFunctionHelp, CFunctionHelp&> m_arrFunctions;
  CString m_strSecond;
  CString m_strDescription;
};

class DUNMORROW_API CScriptKeyArray : public CArray<CScriptKeyWord, CScriptKeyWord&> {};
