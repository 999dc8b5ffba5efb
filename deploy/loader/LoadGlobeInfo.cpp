// The loader's global object; see LoadGlobeInfo.h.
#include "LoadGlobeInfo.h"

#include <windows.h>

#include "PluginList.h"
#include "aced.h"
#include "acedads.h"

namespace {
// Adds the suite's support folders to AutoCAD's support path and later takes them out again. Both
// folders are cut from the stored module name, so SetLoaderModuleName must run before Init. Init
// joins the folders from the support list to the current path, and m_addedSupport carries what it
// added over to Close, which removes just those.
CString& ModuleName() {
  static CString name;
  return name;
}
int LastSeparator(const CString& path, int before) {
  for (int i = before - 1; i >= 0; i--)
    if (path[i] == L'\\' || path[i] == L'/') return i;
  return -1;
}

// AutoCAD's support path (the profile's "ACAD" value) as its folders.
void ReadSupportPath(CStringArray& folders) {
  ACHAR buf[32768] = {0};
  if (acedGetEnv(L"ACAD", buf, 32768) != RTNORM) buf[0] = 0;
  const CString path = buf;
  int start = 0;
  for (int p = path.Find(L';', start); p >= 0; p = path.Find(L';', start)) {
    // Empty pieces are left out, so "a;;b" gives two folders and is written back as "a;b".
    if (p > start) folders.Add(path.Mid(start, p - start));
    start = p + 1;
  }
  if (start < path.GetLength()) folders.Add(path.Mid(start));
}
bool WriteSupportPath(const CStringArray& folders) {
  CString path;
  for (INT_PTR i = 0; i < folders.GetSize(); i++) path += (i ? L";" : L"") + folders[i];
  if (acedSetEnv(L"ACAD", path) == RTNORM) return true;
  acutPrintf(L"\nUnable to change the support path.");
  return false;
}
int FindNoCase(const CStringArray& list, const CString& item) {
  for (INT_PTR i = 0; i < list.GetSize(); i++)
    if (list[i].CompareNoCase(item) == 0) return static_cast<int>(i);
  return -1;
}
}  // namespace

void SetLoaderModuleName(const CString& name) { ModuleName() = name; }

CString LoaderFolder() {
  const CString& name = ModuleName();
  return name.Left(LastSeparator(name, name.GetLength()) + 1);
}

CString InstallFolderOf(const CString& loaderFolder) {
  // The search starts before the closing separator: for "C:\App\Bin\" it finds index 6, and the
  // first 7 characters give "C:\App\".
  const int cut = LastSeparator(loaderFolder, loaderFolder.GetLength() - 1);
  return loaderFolder.Left(cut + 1);
}

CLoadGlobeInfo::CLoadGlobeInfo() {}
CLoadGlobeInfo::~CLoadGlobeInfo() {}

CLoadGlobeInfo* LoadGlobeInfo() {
  static CLoadGlobeInfo info;
  return &info;
}

void CLoadGlobeInfo::Init() {
  m_loaderFolder = LoaderFolder();
  m_installFolder = InstallFolderOf(m_loaderFolder);
  CStringArray kept;
  if (!ReadSupportFolders(m_installFolder, kept) || kept.GetSize() == 0) return;
  CStringArray path;
  ReadSupportPath(path);
  CStringArray added;
  for (INT_PTR i = 0; i < kept.GetSize(); i++) {
    // path grows inside the loop, so a folder listed twice is added once.
    if (FindNoCase(path, kept[i]) >= 0) continue;
    path.Add(kept[i]);
    added.Add(kept[i]);
  }
  // Folders are remembered only after a successful write, so Close never removes one that was
  // already there.
  if (added.GetSize() > 0 && WriteSupportPath(path)) m_addedSupport.Append(added);
}

void CLoadGlobeInfo::Close() {
  if (m_addedSupport.GetSize() == 0) return;
  CStringArray path;
  // The path is read afresh, which keeps changes made to it since Init.
  ReadSupportPath(path);
  for (INT_PTR i = 0; i < m_addedSupport.GetSize(); i++) {
    const int at = FindNoCase(path, m_addedSupport[i]);
    if (at >= 0) path.RemoveAt(at);
  }
  WriteSupportPath(path);
  m_addedSupport.RemoveAll();
}
