#pragma once
// A header template: a table with a name, a version text, a category, a
// kind (1 vertical, 2 horizontal, 3 both, 0 none) and three string lists.
#include "TableParam.h"

class GORSEL_API CTableTitleParam : public CTableParam {
 public:
  CString sTitleName;
  CString sVersion;   // "1.0"
  CString sTitleType;
  int nTableKind;
  CStringArray saList1, saList2, saList3;  // stored, not carried by copies

  CTableTitleParam();
  CTableTitleParam(const CTableTitleParam& o);  // lists start empty
  CTableTitleParam& operator=(const CTableTitleParam& o);  // lists kept
  virtual ~CTableTitleParam() {}

  using CTableParam::ResetParam;
  int ResetParam();  // own fields and the table with its bytes; not the lists
  // The table's archive, then int 0, the three texts, the kind, the lists.
  int ESerialize(CArchive& ar);

  // The ".mkt" file. ReadFile answers 1 after reading a whole template
  // (its lists included); 0, the template unchanged, for another kind of
  // file, an old version, a damaged body or a file error (reported).
  int ReadFile(const wchar_t* path);
  int SaveFile(const wchar_t* path);  // 1 saved; 0 failed, old file kept

  // Lookups over the "*.mkt" files of folder (ending with a separator), in
  // the order the file search gives them; unreadable files are passed over.
  // The "*.mkt" files of folder (appended, with the folder).
  static void GetTitleFiles(CStringArray& files, CString folder);
  // Distinct non-empty types, first occurrence first.
  static int GetTitleType(CStringArray& types, CString folder);
  // Names of the templates of type (all when type is empty); a template
  // without a name is listed under its file name.
  static int GetTitleName(CStringArray& names, CString type, CString folder);
  // The first template named name into tpl and its file into path; 0 when
  // none (tpl then holds the last file read) or name is empty.
  static int GetTitleParam(CTableTitleParam& tpl, CString& path, CString type, CString name, CString folder);

  // A whole copy, the three lists included.
  void CopyWithLists(const CTableTitleParam& o);
};
