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
};
