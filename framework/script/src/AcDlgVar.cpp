/*
 * Answers the script variable dialog's questions about the settings file and table titles by
 * passing the global objects' paths on to CTableTitleParam.
 */
#include "AcDlgVar.h"

#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"

CString CAcDlgVar::GetSettingFile() { return FrameGlobeInfo()->GetSettFile(); }

int CAcDlgVar::GetTitleType(CStringArray& kinds) {
  return CTableTitleParam::GetTitleType(kinds, STDGlobeInfo()->GetLTablePath());
}

int CAcDlgVar::GetTitleName(CStringArray& names, CString kind) {
  names.RemoveAll();
  CStringArray files;
  CTableTitleParam::GetTitleFiles(files, STDGlobeInfo()->GetLTablePath());
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    CTableTitleParam title;
    // Files that cannot be read or hold no title name are skipped; an empty kind lets titles of
    // every type through.
    if (!title.ReadFile(files[i]) || title.sTitleName.IsEmpty()) continue;
    if (kind.IsEmpty() || title.sTitleType == kind) names.Add(title.sTitleName);
  }
  return 1;
}

int CAcDlgVar::GetTitleParam(CTableTitleParam& title, CString& path, CString other, CString name) {
  return CTableTitleParam::GetTitleParam(title, path, other, name, STDGlobeInfo()->GetLTablePath());
}
