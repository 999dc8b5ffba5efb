// Header templates: a table with its template fields.
#include "TableTitleParam.h"

#include <StringOpr.h>

#include "ArchiveGuard.h"
#include "TableFile.h"

CTableTitleParam::CTableTitleParam() { ResetParam(); }

CTableTitleParam::CTableTitleParam(const CTableTitleParam& o) : CTableParam() {
  ResetParam();
  *this = o;
}

// Leaves saList1 to saList3 of the target untouched; use CopyWithLists where they must follow. The
// copy constructor goes through here too, so its lists start empty.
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
  return ZkArchiveGuard([&] {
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

void CTableTitleParam::CopyWithLists(const CTableTitleParam& o) {
  if (this == &o) return;
  *this = o;
  saList1.Copy(o.saList1);
  saList2.Copy(o.saList2);
  saList3.Copy(o.saList3);
}

int CTableTitleParam::ReadFile(const wchar_t* path) {
  // Loading works on a full copy, lists included, so a failed read leaves this object unchanged,
  // and a value that the load does not set keeps its present content.
  CTableTitleParam read;
  read.CopyWithLists(*this);
  if (!CTableFile::Read(path, "Q", [&](BYTE, CArchive& ar) { return read.ESerialize(ar); })) return 0;
  CopyWithLists(read);
  return 1;
}

int CTableTitleParam::SaveFile(const wchar_t* path) {
  return CTableFile::Save(path, CTableFile::KIND_TITLE, [&](CArchive& ar) { return ESerialize(ar); });
}

// Appends to files without clearing it and does not enter subfolders. The folder must end with a
// separator, because the pattern is formed by plain joining: "t\" gives "t\*.mkt".
void CTableTitleParam::GetTitleFiles(CStringArray& files, CString folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(folder + L"*.mkt", &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.Add(folder + data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

int CTableTitleParam::GetTitleType(CStringArray& types, CString folder) {
  types.RemoveAll();
  CStringArray files;
  GetTitleFiles(files, folder);
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    // A fresh object for each file, since ReadFile starts from the object's present content and
    // would carry it over.
    CTableTitleParam tpl;
    if (!tpl.ReadFile(files[i]) || tpl.sTitleType.IsEmpty()) continue;
    bool known = false;
    for (INT_PTR k = 0; k < types.GetSize() && !known; k++) known = types[k] == tpl.sTitleType;
    if (!known) types.Add(tpl.sTitleType);
  }
  return 1;
}

int CTableTitleParam::GetTitleName(CStringArray& names, CString type, CString folder) {
  names.RemoveAll();
  CStringArray files;
  GetTitleFiles(files, folder);
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    CTableTitleParam tpl;
    if (!tpl.ReadFile(files[i])) continue;
    CString name = tpl.sTitleName;
    // A template without a stored title is listed under a name taken from its file path.
    if (name.IsEmpty()) CStringOpr::getNameWithoutPath(files[i], name);
    if (type.IsEmpty() || type == tpl.sTitleType) names.Add(name);
  }
  return 1;
}

// The type argument is ignored; the first file whose stored title equals name exactly wins. The
// caller's tpl is overwritten by each readable file on the way, so after a 0 it may hold the last
// one read.
int CTableTitleParam::GetTitleParam(CTableTitleParam& tpl, CString& path, CString, CString name, CString folder) {
  if (name.IsEmpty()) return 0;
  path.Empty();
  CStringArray files;
  GetTitleFiles(files, folder);
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    if (!tpl.ReadFile(files[i])) continue;
    if (tpl.sTitleName == name) {
      path = files[i];
      return 1;
    }
  }
  return 0;
}
