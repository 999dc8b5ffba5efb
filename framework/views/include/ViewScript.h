#pragma once
// CViewScript: the editor of one action's C/C++ code, over a text buffer of
// its own, with colouring that knows C/C++ and the script language's
// keywords. Lines are 8-bit (the ANSI code page).
#include "CCrystalEditView.h"
#include "CCrystalTextBuffer.h"
#include "CorvasetExport.h"

class CORVASET_API CViewScript : public CCrystalEditView {
  DECLARE_DYNCREATE(CViewScript)
 public:
  // Parse state carried from line to line.
  enum {
    COOKIE_COMMENT = 0x0001,
    COOKIE_PREPROCESSOR = 0x0002,
    COOKIE_EXT_COMMENT = 0x0004,
    COOKIE_STRING = 0x0008,
    COOKIE_CHAR = 0x0010
  };
  // The line flag of a compiler error (shown on red).
  enum { LF_SCRIPT_ERROR = 0x00020000 };

  CViewScript();
  ~CViewScript() override;

  void Serialize(CArchive& ar) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnInitialUpdate() override;
  DWORD ParseLine(DWORD dwCookie, int nLineIndex, TEXTBLOCK* pBuf, int& nActualItems) override;
  CCrystalTextBuffer* LocateTextBuffer() override;

  virtual BOOL OnNewDocument();
  virtual void DeleteContents();
  virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
  virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);

  int GetScript(CStringArray& lines);
  int SetScript(CStringArray& lines);
  CString GetString();
  void SetString(CString text);

  BOOL IsCppKeyword(const char* pszChars, int nLength);
  static BOOL IsCppNumber(const char* pszChars, int nLength);

 protected:
  CCrystalTextBuffer* m_pScriptBuffer;  // owned

 private:
  void ShowStart();
};
