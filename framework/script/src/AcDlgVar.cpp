#include "AcDlgVar.h"

#include <afxfile.h>

#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"

namespace {

// The template files in the order the file search gives them.
void ListTitleFiles(CStringArray& files) {
  const CString folder = STDGlobeInfo()->GetLTablePath();
  CString pattern;
  pattern.Format(L"%s*.mkt", (LPCWSTR)folder);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.Add(folder + data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

CString CAcDlgVar::GetSettingFile() { return FrameGlobeInfo()->GetSettFile(); }

// Signature of 40 bytes (byte 0 'Q' marks a header template), int version,
// then the template's archive when the version is 10 or more. A damaged body
// leaves title as it was.
int CAcDlgVar::ReadTitleFile(CTableTitleParam& title, const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return 0;
  CTableTitleParam read(title);
  read.saList1.Copy(title.saList1);
  read.saList2.Copy(title.saList2);
  read.saList3.Copy(title.saList3);
  int result = 0;
  try {
    CArchive ar(&file, CArchive::load);
    BYTE signature[40];
    ar.EnsureRead(signature, sizeof(signature));
    if (signature[0] == 'Q') {
      int version = 0;
      ar >> version;
      // A truncated or refused body counts as a damaged file.
      result = version >= 10 ? (read.ESerialize(ar) ? 1 : 0) : 1;
    }
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    result = 0;
  }
  file.Close();
  if (!result) return 0;
  title = read;
  title.saList1.Copy(read.saList1);
  title.saList2.Copy(read.saList2);
  title.saList3.Copy(read.saList3);
  return 1;
}

int CAcDlgVar::GetTitleType(CStringArray& kinds) {
  kinds.RemoveAll();
  CStringArray files;
  ListTitleFiles(files);
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    CTableTitleParam title;
    if (!ReadTitleFile(title, files[i]) || title.sTitleType.IsEmpty()) continue;
    bool known = false;
    for (INT_PTR k = 0; k < kinds.GetSize() && !known; k++) known = kinds[k] == title.sTitleType;
    if (!known) kinds.Add(title.sTitleType);
  }
  return 1;
}

int CAcDlgVar::GetTitleName(CStringArray& names, CString kind) {
  names.RemoveAll();
  CStringArray files;
  ListTitleFiles(files);
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    CTableTitleParam title;
    if (!ReadTitleFile(title, files[i]) || title.sTitleName.IsEmpty()) continue;
    if (kind.IsEmpty() || title.sTitleType == kind) names.Add(title.sTitleName);
  }
  return 1;
}

int CAcDlgVar::GetTitleParam(CTableTitleParam& title, CString& path, CString, CString name) {
  if (name.IsEmpty()) return 0;
  path.Empty();
  CStringArray files;
  ListTitleFiles(files);
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    if (!ReadTitleFile(title, files[i])) continue;
    if (title.sTitleName == name) {
      path = files[i];
      break;
    }
  }
  return path.IsEmpty() ? 0 : 1;
}
