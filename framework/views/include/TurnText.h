#pragma once
// CTurnText: one entry of a word dictionary (a phrase, a word in two
// languages, or how an interface text is written to AutoCAD with its fonts
// and a tip). CTurnTextArray: one dictionary, read from and written to a
// dictionary file (".dat"); the file's header text names its kind.
#include <afxtempl.h>
#include <afxwin.h>

#include "CorvasetExport.h"

class CORVASET_API CTurnText {
 public:
  CTurnText() = default;
  CTurnText(const CTurnText& other) = default;
  CTurnText& operator=(const CTurnText& other) = default;
  int operator==(const CTurnText& other) const;
  int operator!=(const CTurnText& other) const { return !(*this == other); }

  CString sText;
  CString sTurn;
  CString sFont;
  CString sShxFont;
  CString sBigFont;
  CString sTip;
};

class CORVASET_API CTurnTextArray : public CArray<CTurnText, CTurnText&> {
 public:
  enum { TYPE_COMMON = 0, TYPE_TRANSLATE = 1, TYPE_REPLACE = 2 };

  CTurnTextArray() = default;
  CTurnTextArray(const CTurnTextArray& other);
  CTurnTextArray& operator=(const CTurnTextArray& other);
  int operator==(const CTurnTextArray& other) const;
  int operator!=(const CTurnTextArray& other) const { return !(*this == other); }

  void Reset() { RemoveAll(); }
  static CString GetFileHeadString(int nType);
  static int GetFileType(CString sHead);
  // Texts stored per entry for a type (1, 2 or 6; 0 for any other value).
  static int TextsPerEntry(int nType);

  // Replaces the entries with the file's only when the whole file was read;
  // the type comes back through nType. 1, or 0 (missing, unreadable or damaged
  // file, unknown header) with the entries as they were.
  int ReadFile(const wchar_t* lpszPath, int& nType);
  // Writes the whole file to a temporary name and renames it over the old
  // one; 1, or 0 with the old file unchanged.
  int SaveFile(const wchar_t* lpszPath, int nType);
};
