// Header templates: a table with its template fields.
#include "TableTitleParam.h"

#include <StringOpr.h>

#include "ArchiveGuard.h"

CTableTitleParam::CTableTitleParam() { ResetParam(); }

CTableTitleParam::CTableTitleParam(const CTableTitleParam& o) : CTableParam() {
  ResetParam();
  *this = o;
}

CTableTitleParam& CTableTitleParam::operator=(const CTableTitleParam& o) {
  if (this == &o) return *this;
  ResetParam();
  CTableParam::operator=(o);
  sTitleName = o.sTitleName;
  sVersion = o.sVersion;
  sTitleType = o.sTitleType;
  nTableKind = o.nTableKind;
  return *this;
}

int CTableTitleParam::ResetParam() {
  sTitleName.Empty();
  sTitleType.Empty();
  sVersion = L"1.0";
  nTableKind = 0;
  return CTableParam::ResetParam(1);
}

int CTableTitleParam::ESerialize(CArchive& ar) {
  if (!CTableParam::ESerialize(ar)) return 0;
  return gorsel::Guard([&] {
    if (ar.IsStoring()) {
      ar << (int)0 << sTitleName << sVersion << sTitleType << nTableKind;
      CStringOpr::ESerialize(ar, saList1);
      CStringOpr::ESerialize(ar, saList2);
      CStringOpr::ESerialize(ar, saList3);
      return true;
    }
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    ar >> sTitleName >> sVersion >> sTitleType >> nTableKind;
    CStringOpr::ESerialize(ar, saList1);
    CStringOpr::ESerialize(ar, saList2);
    CStringOpr::ESerialize(ar, saList3);
    return true;
  });
}
