// The global object, the install tree, the plug-in list and the library's
// entry (Init as it loads, Close as it unloads).
#include "STDGlobeInfo.h"

#include <afxwin.h>
#include <sys/utsname.h>

#include <cstring>

#include "DataFile.h"
#include "Path.h"
#include "StringOpr.h"

namespace {

// A module can register its own finder under this name; FindFilePath runs whichever entry is on
// top.
const wchar_t kFindFileFunction[] = L"ZKSTD_PLATFORM_FUNCTION_FINDFILE";
const wchar_t kMutexName[] = L"ZarnekForAutoCAD";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The base library's finder: the file's name in the ShxFonts folder.
void FindFileInShxFolder() {
  CSTDGlobeInfo* info = STDGlobeInfo();
  CString name;
  CStringOpr::getNameExtWithoutPath(info->GetParameter(0), name);
  const CString candidate = info->GetShxsPath() + name;
  const DWORD attributes = GetFileAttributesW(candidate);
  // An empty name would make candidate the folder itself, which must not count as found.
  if (!name.IsEmpty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CStringArray results;
    results.Add(L"1");
    results.Add(candidate);
    info->SetResult(results);
  } else {
    info->SetResult(L"0");
  }
}

// One line of the plug-in list: file part, number, caption.
void CutArxLine(const CString& line, CString& files, CString& number, CString& caption) {
  const int eq = line.Find(L'=');
  // The file part may itself hold commas, so only a comma after the equals sign splits.
  // "a.arx,b.arx=5,Tools" gives "a.arx,b.arx", "5" and "Tools"; "a.arx=5" has no such comma and
  // keeps number "1" and the whole line as caption.
  files = eq < 0 ? line : line.Left(eq);
  number = L"1";
  caption = line;
  if (eq >= 0) {
    const int comma = line.Find(L',', eq + 1);
    if (comma >= 0) {
      number = line.Mid(eq + 1, comma - eq - 1);
      caption = line.Mid(comma + 1);
    }
  }
}

// 1 read, 0 cannot open, -1 read error (lines read so far kept).
int ReadArxLines(const CString& path, CStringArray& lines) {
  CStdioFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeText | CFile::shareDenyNone)) return 0;
  try {
    CString line;
    while (file.ReadString(line)) lines.Add(line);
  } catch (CException* e) {
    // MFC throws the exception by pointer, so the catcher has to delete it.
    e->Delete();
    return -1;
  }
  file.Close();
  return 1;
}

}  // namespace

CSTDGlobeInfo::CSTDGlobeInfo() : m_mapWnd(10), m_hCtrlInstance(m_hModule[3]), m_hMutex(NULL) {
  for (HINSTANCE& h : m_hModule) h = NULL;
}

CSTDGlobeInfo::~CSTDGlobeInfo() {}

// Cuts the path twice: "C:\App\Sys\base.dll" gives modulePath "C:\App\Sys\" and rootPath
// "C:\App\". A name without a separator becomes modulePath whole and leaves the root empty.
void CSTDGlobeInfo::ComputeRoot(CString moduleFile, CString& modulePath, CString& rootPath) {
  int last = -1;
  for (int i = 0; i < moduleFile.GetLength(); i++)
    if (IsSeparator(moduleFile[i])) last = i;
  modulePath = last < 0 ? moduleFile : moduleFile.Left(last + 1);
  // Trailing separators go first, or the second search would stop at the one that ends modulePath.
  CString trimmed = modulePath;
  while (!trimmed.IsEmpty() && IsSeparator(trimmed[trimmed.GetLength() - 1])) trimmed.Delete(trimmed.GetLength() - 1);
  last = -1;
  for (int i = 0; i < trimmed.GetLength(); i++)
    if (IsSeparator(trimmed[i])) last = i;
  rootPath = trimmed.Left(last + 1);
}

// The stored root ends in a separator because the folder methods append names straight to it. An
// empty root stays empty, which makes those paths relative.
void CSTDGlobeInfo::SetRootPath(CString root) {
  if (!root.IsEmpty() && !IsSeparator(root[root.GetLength() - 1])) root += L"\\";
  m_sRootPath = root;
  m_Language.m_sLangPath = GetLangPath() + L"Basalune\\";
  CreateDirectoryW(m_Language.m_sLangPath, NULL);
}

// Needs m_hModule[1] to be set, as the root is worked out from that module's file name.
void CSTDGlobeInfo::Init() {
  wchar_t name[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameW(m_hModule[1], name, MAX_PATH);
  name[n > MAX_PATH ? MAX_PATH : n] = 0;
  CString root;
  ComputeRoot(name, m_sModulePath, root);
  SetRootPath(root);
  // Created without taking ownership, and only once, so a second Init does not lose the first
  // handle.
  if (!m_hMutex) m_hMutex = CreateMutexW(NULL, FALSE, kMutexName);
  AddFunction(kFindFileFunction, FindFileInShxFolder, 0);
}

// NULL closes all registered windows, a module handle only those whose class lives in that module.
// Call it before the module unloads, while the windows' code is still there.
void CSTDGlobeInfo::WndCloseModule(HMODULE hModule) {
  // A window whose own destruction removes its key (it manages its own
  // life) is not deleted a second time here.
  CStringArray keys;
  // Keys are gathered first because DestroyWindow can run code that changes the map, which would
  // upset the iteration.
  POSITION pos = m_mapWnd.GetStartPosition();
  while (pos) {
    CString key;
    CWnd* window = NULL;
    m_mapWnd.GetNextAssoc(pos, key, window);
    // The first pointer in the object is its virtual table, which lies in the module that defines
    // the class.
    if (!hModule || (window && ZkModuleOf(*reinterpret_cast<void* const*>(window)) == hModule)) keys.Add(key);
  }
  for (INT_PTR i = 0; i < keys.GetSize(); i++) {
    CWnd* window = NULL;
    // Looked up again, since destroying an earlier window may have removed this one.
    if (!m_mapWnd.Lookup(keys[i], window) || !window) continue;
    window->DestroyWindow();
    CWnd* still = NULL;
    // Still registered, so the window did not remove itself and its object is deleted here.
    if (m_mapWnd.Lookup(keys[i], still) && still == window) {
      m_mapWnd.RemoveKey(keys[i]);
      delete window;
    }
  }
}

void CSTDGlobeInfo::Close() {
  WndCloseModule(NULL);
  m_mapWnd.RemoveAll();
  if (m_hMutex) {
    ReleaseMutex(m_hMutex);
    // Closed, so the named object goes with the library.
    CloseHandle(m_hMutex);
    m_hMutex = NULL;
  }
}

// CreateDirectoryW makes one level only, so nested folders call the method for their parent first.
// Its result is ignored because it also fails when the folder exists. The path ends in a
// backslash, ready for a file name.
CString CSTDGlobeInfo::Folder(const CString& parent, const wchar_t* name) {
  const CString path = parent + name + L"\\";
  CreateDirectoryW(path, NULL);
  return path;
}

CString CSTDGlobeInfo::GetSysPath() { return Folder(m_sRootPath, L"Sys"); }
CString CSTDGlobeInfo::GetHelpPath() { return Folder(m_sRootPath, L"Help"); }
CString CSTDGlobeInfo::GetScriptHelpPath() { return Folder(GetHelpPath(), L"ScriptHelp"); }
CString CSTDGlobeInfo::GetLibsPath() { return Folder(m_sRootPath, L"Library"); }
CString CSTDGlobeInfo::GetLDrawsPath() { return GetLibsPath(); }
CString CSTDGlobeInfo::GetLBlockPath() { return Folder(GetLibsPath(), L"Block"); }
CString CSTDGlobeInfo::GetLDictsPath() { return Folder(GetLibsPath(), L"Dict"); }
CString CSTDGlobeInfo::GetLDictCommPath() { return Folder(GetLDictsPath(), L"Common"); }
CString CSTDGlobeInfo::GetLDictReplPath() { return Folder(GetLDictsPath(), L"Replace"); }
CString CSTDGlobeInfo::GetLDictTranPath() { return Folder(GetLDictsPath(), L"Translation"); }
CString CSTDGlobeInfo::GetLOtherPath() { return Folder(GetLibsPath(), L"Other"); }
CString CSTDGlobeInfo::GetLScripPath() { return Folder(GetLibsPath(), L"Script"); }
CString CSTDGlobeInfo::GetLSettsPath() { return Folder(GetLibsPath(), L"Setting"); }
CString CSTDGlobeInfo::GetLTablePath() { return Folder(GetLibsPath(), L"Table"); }
CString CSTDGlobeInfo::GetSuppPath() { return Folder(m_sRootPath, L"Support"); }
CString CSTDGlobeInfo::GetFontPath() { return Folder(GetSuppPath(), L"Fonts"); }
CString CSTDGlobeInfo::GetLangPath() { return Folder(GetSuppPath(), L"Language"); }
CString CSTDGlobeInfo::GetLocaPath() { return Folder(GetSuppPath(), L"Location"); }
CString CSTDGlobeInfo::GetMenuPath() { return Folder(GetSuppPath(), L"Menu"); }
CString CSTDGlobeInfo::GetMenuICONPath() { return Folder(GetMenuPath(), L"Images"); }
CString CSTDGlobeInfo::GetSampPath() { return Folder(GetSuppPath(), L"Sample"); }
CString CSTDGlobeInfo::GetQnStore() { return Folder(GetSuppPath(), L"QnStore"); }
CString CSTDGlobeInfo::GetScriPath() { return Folder(GetSuppPath(), L"Script"); }
CString CSTDGlobeInfo::GetShxsPath() { return Folder(GetSuppPath(), L"ShxFonts"); }

CString CSTDGlobeInfo::GetSettFile() { return GetLocaPath() + L"Basalune.ini"; }
CString CSTDGlobeInfo::GetCfgsFile() { return GetLocaPath() + L"ZarnekCADCfg.ini"; }
CString CSTDGlobeInfo::GetDefaultCfgsFile() { return GetLocaPath() + L"ZKDefaultCfg.ini"; }

CString CSTDGlobeInfo::GetHelpFile(int n) {
  return GetHelpPath() + (n == 1 ? L"Morlacke.chm" : n == 2 ? L"Quennit.chm" : L"Zarnek.chm");
}

CString CSTDGlobeInfo::GetDownload() {
  const CString def = Folder(GetSuppPath(), L"Download");
  CDataFile settings(GetSettFile());
  CString path = settings.GetData(L"SETTING", L"DOWNLOADPATH", def);
  CPath(path, 1).CreateDirectorys();
  // Stored paths may or may not end in backslashes; stripping them all leaves exactly one.
  // "D:\Get" and "D:\Get\" both give "D:\Get\".
  path.TrimRight(L"\\");
  return path + L"\\";
}

void CSTDGlobeInfo::SetDownload(CString path) {
  CDataFile settings(GetSettFile());
  settings.SetData(L"SETTING", L"DOWNLOADPATH", (LPCWSTR)path);
  CPath(path, 1).CreateDirectorys();
}

HICON CSTDGlobeInfo::GetCompanyIcon(int size) {
  // LoadIconW gives a shared icon of the system size. An icon loaded at another size is the
  // caller's to free with DestroyIcon.
  if (size == -1) return LoadIconW(m_hModule[1], MAKEINTRESOURCEW(128));
  return static_cast<HICON>(LoadImageW(m_hModule[1], MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, 0));
}

// Gives the file part of the first line whose number is n, or the default name. A line without a
// number counts as 1.
CString CSTDGlobeInfo::GetSoftName(int n) {
  CString result = L"ZarnekCAD";
  CStringArray lines;
  const int read = ReadArxLines(m_sRootPath + L"Acad.rx", lines);
  if (read == 0) return result;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    CString files, number, caption;
    CutArxLine(lines[i], files, number, caption);
    if (_wtoi(number) == n) return files;
  }
  // Told only when the lines read before the error held no match.
  if (read < 0) AfxMessageBox(L"Unable to load arx list");
  return result;
}

int CSTDGlobeInfo::GetAllArxFile(CStringArray& files) {
  CStringArray lines;
  const int read = ReadArxLines(m_sRootPath + L"Acad.rx", lines);
  if (read == 0) return 0;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    CString part, number, caption;
    CutArxLine(lines[i], part, number, caption);
    // 98 is still listed and 99 is not. Only the exact text "0" is excluded, so text that is not
    // numeric, which _wtoi reads as 0, stays in.
    if (number == L"0" || _wtoi(number) >= 99 || part.IsEmpty()) continue;
    CStringArray pieces;
    CStringOpr::SpliteStrToAry(part, L",", pieces);
    files.Append(pieces);
  }
  if (read < 0) {
    AfxMessageBox(L"Unable to load arx list");
    return 0;
  }
  return 1;
}

int CSTDGlobeInfo::FindFilePath(CString name, CString& path) {
  path = name;
  if (!name.IsEmpty() && GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES) return 1;
  // The name travels as a parameter of its own, so commas in it are not split.
  CSTDGlobeInfo* info = STDGlobeInfo();
  // Without a finder the results are an earlier call's, not an answer.
  if (!info->RunFunction(kFindFileFunction, name, CString(), CString(), CString(), CString(), CString())) return 0;
  if (info->GetResult(0) == L"1") {
    path = info->GetResult(1);
    return 1;
  }
  return 0;
}

// These wrappers all work on the one table from STDFunctionTable, so functions registered through
// either are the same set.
int CSTDGlobeInfo::AddFunction(CString name, ZKSTD_FUNCTION function, int failIfExists) {
  return STDFunctionTable()->AddFunction(name, function, failIfExists);
}
int CSTDGlobeInfo::HasFunction(CString name) { return STDFunctionTable()->HasFunction(name); }
int CSTDGlobeInfo::DelFunction(CString name, int prefix) { return STDFunctionTable()->DelFunction(name, prefix); }
int CSTDGlobeInfo::RunFunction(CString command, CStringArray& list, void* object) {
  return STDFunctionTable()->RunFunction(command, list, object);
}
int CSTDGlobeInfo::RunFunction(CString name, CString p1, CString p2, CString p3, CString p4, CString p5,
                               CString p6) {
  return STDFunctionTable()->RunFunction(name, p1, p2, p3, p4, p5, p6);
}
CString CSTDGlobeInfo::GetParameter(int index) { return STDFunctionTable()->GetParameter(index); }
void* CSTDGlobeInfo::GetObjectW() { return STDFunctionTable()->GetObjectW(); }
int CSTDGlobeInfo::SetResult(CString text) { return STDFunctionTable()->SetResult(text); }
int CSTDGlobeInfo::SetResult(const CStringArray& texts) { return STDFunctionTable()->SetResult(texts); }
int CSTDGlobeInfo::AddResult(CString text) { return STDFunctionTable()->AddResult(text); }
CString CSTDGlobeInfo::GetResult(int index) { return STDFunctionTable()->GetResult(index); }
void CSTDGlobeInfo::GetAllFunction(CStringArray& names) { STDFunctionTable()->GetAllFunction(names); }

// Joins the parts as "k1_k2". With unique set and "Dlg_Main" taken, it returns the first free of
// "Dlg_Main_0", "Dlg_Main_1" and so on. The key is not reserved until WndSetAt stores a window
// under it.
CString CSTDGlobeInfo::WndGetKey(CString k1, CString k2, int unique) {
  CString key;
  key.Format(L"%s_%s", (LPCWSTR)k1, (LPCWSTR)k2);
  CWnd* window = NULL;
  if (!unique || !m_mapWnd.Lookup(key, window)) return key;
  for (int n = 0;; n++) {
    CString candidate;
    candidate.Format(L"%s_%d", (LPCWSTR)key, n);
    if (!m_mapWnd.Lookup(candidate, window)) return candidate;
  }
}

// A window already under the key is replaced in the map but not destroyed.
void CSTDGlobeInfo::WndSetAt(CString k1, CString k2, CWnd* window) {
  if (window) m_mapWnd.SetAt(WndGetKey(k1, k2, 0), window);
}

CWnd* CSTDGlobeInfo::WndLookUp(CString k1, CString k2) {
  CWnd* window = NULL;
  return m_mapWnd.Lookup(WndGetKey(k1, k2, 0), window) ? window : NULL;
}

void CSTDGlobeInfo::WndRemoveKey(CString k1, CString k2) { m_mapWnd.RemoveKey(WndGetKey(k1, k2, 0)); }

void CSTDGlobeInfo::WndDestroy(CString k1, CString k2) {
  const CString key = WndGetKey(k1, k2, 0);
  CWnd* window = NULL;
  if (!m_mapWnd.Lookup(key, window)) return;
  // Removed before DestroyWindow, so code that runs during the destruction no longer finds the
  // window. The object is not deleted here, unlike in WndCloseModule.
  m_mapWnd.RemoveKey(key);
  if (window) window->DestroyWindow();
}

int IsWow64() {
  // A native process: never a 32-bit process on a 64-bit system.
  return 0;
}

int GetOSVerIs64Bit() {
  struct utsname u;
  if (uname(&u) != 0) return 0;
  // "x86_64" and "aarch64" match, "i686" does not.
  return std::strstr(u.machine, "64") != nullptr ? 1 : 0;
}

// --- the library's entry -------------------------------------------------------
// The object and the entry live in this one file, so the object is built
// before the entry runs Init and outlives its Close.
void RegisterBuiltInLanguages(HINSTANCE module);

namespace {

CSTDGlobeInfo g_globeInfo;
AFX_EXTENSION_MODULE g_basaluneModule = {FALSE, NULL, NULL, NULL};

struct ModuleEntry {
  ModuleEntry() {
    // The address of a function in this file leads to this library, not to the program that loaded
    // it.
    HMODULE self = ZkModuleOf(reinterpret_cast<const void*>(&FindFileInShxFolder));
    if (!AfxInitExtensionModule(g_basaluneModule, self)) return;
    // Puts the library's resources within MFC's search; AfxTermExtensionModule disposes of the
    // object.
    new CDynLinkLibrary(g_basaluneModule);
    g_globeInfo.m_hModule[1] = self;
    AfxRegisterIcon(self, 128);
    RegisterBuiltInLanguages(self);
    g_globeInfo.Init();
    // The program's end closes the registered windows of every module.
    ZkAtProgramEnd([] { g_globeInfo.WndCloseModule(NULL); });
  }
  ~ModuleEntry() {
    // The windows go first, while the library's resources and MFC state still exist.
    g_globeInfo.Close();
    RemoveOwnerData(g_globeInfo.m_hModule[1]);
    AfxTermExtensionModule(g_basaluneModule);
  }
};
ModuleEntry g_entry;

}  // namespace

CSTDGlobeInfo* STDGlobeInfo() { return &g_globeInfo; }
