#pragma once
// CDataFile: the accessor of one INI settings file. Every call goes to the
// file through the profile functions (section and key names without case);
// lists are a count key "<key>Count" and item keys "<key>1", "<key>2" ...
// The two removal operations rewrite the file and compare names with case.
#include <afx.h>
#include <afxcoll.h>
#include "BasaluneExport.h"

class BASALUNE_API CDataFile {
 public:
  CDataFile();
  CDataFile(CString path);
  CDataFile(const CDataFile& other);
  CDataFile& operator=(const CDataFile& other);
  virtual ~CDataFile();

  void SetPath(CString path);

  // The raw read into the caller's buffer; answers the characters read.
  DWORD GetData(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer, DWORD size);
  int SetData(LPCWSTR section, LPCWSTR key, LPCWSTR value);
  int SetData(LPCWSTR section, LPCWSTR key, int value);     // "%d"
  int SetData(LPCWSTR section, LPCWSTR key, double value);  // "%.2f"
  DWORD GetData(LPCWSTR section, LPCWSTR key, int defaultValue, int& value);
  DWORD GetData(LPCWSTR section, LPCWSTR key, double defaultValue, double& value);
  DWORD GetData(LPCWSTR section, LPCWSTR key, CString defaultText, CString& value);
  int GetData(LPCWSTR section, LPCWSTR key, int defaultValue);
  double GetData(LPCWSTR section, LPCWSTR key, double defaultValue);
  CString GetData(LPCWSTR section, LPCWSTR key, CString defaultText);
  int SetData(LPCWSTR section, LPCWSTR key, const CStringArray& items);
  int GetData(LPCWSTR section, LPCWSTR key, CStringArray& items);

  // Cuts text in place at every delimiter character (runs count as one, no
  // empty pieces); answers the number of pieces.
  static int ChangeStrToArr(wchar_t* text, LPCWSTR delimiters, CStringArray& items);

  // Removes the section "[section]" (same case) and its lines up to the next
  // header; 0 when the file cannot be read or rewritten (it is then intact).
  int delAppParam(LPCWSTR section);
  // Removes the lines "key=..." (same case) inside "[section]".
  int delKeyParam(LPCWSTR section, LPCWSTR key);

  CString m_sFilePath;
};
