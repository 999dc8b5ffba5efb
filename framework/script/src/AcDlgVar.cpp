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

int CAcDlgVar::GetTitleType(CStringArray& kinds) {
  return CTableTitleParam::GetTitleType(kinds, STDGlobeInfo()->GetLTablePath());
}

int CAcDlgVar::GetTitleName(CStringArray& names, CString kind) {
  names.RemoveAll();
  CStringArray files;
  ListTitleFiles(files);
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    CTableTitleParam title;
    if (!title.ReadFile(files[i]) || title.sTitleName.IsEmpty()) continue;
    if (kind.IsEmpty() || title.sTitleType == kind) names.Add(title.sTitleName);
  }
  return 1;
}

int CAcDlgVar::GetTitleParam(CTableTitleParam& title, CString& path, CString other, CString name) {
  return CTableTitleParam::GetTitleParam(title, path, other, name, STDGlobeInfo()->GetLTablePath());
}
