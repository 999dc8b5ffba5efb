// Fennrow, the loader: the only module of the suite that AutoCAD knows. It
// loads and unloads the suite's modules from the plug-in list.
#include "rxmfcapi.h"  // the window layer first: the ADS headers define X, Y and Z
#include <afxdisp.h>
#include <windows.h>
#include <zkprogramend.h>
#include <zkwin.h>

#include "LoadGlobeInfo.h"
#include "PluginList.h"
#include "RegText.h"
#include "acaxapp.h"
#include "aced.h"
#include "acedads.h"
#include "acdocman.h"
#include "acrelease.h"
#include "arxHeaders.h"

namespace {
// Registers the suite's commands and loads or unloads the modules named in the plug-in list,
// choosing the way by extension: ARX and DBX through the dynamic linker, DVB through AutoCAD's
// automation object, DLL and the rest as queued LISP expressions. acrxEntryPoint stores the module
// name first, because the folders are derived from it, and loads the suite last, when the
// commands, support folders and reactor are in place. LoadOrUnloadSuite serves both start and
// commands. It works from ModuleList, which LoadPluginList refreshes, and leaves the LISP files
// with the reactor for documents created later.
const wchar_t kWelcome[] = L"\n欢迎使用ZarnekAutoCAD插件 yv - 启动，qyv - 退出, zarn - Zarnek设计中心\n";
const wchar_t kGroup[] = L"ZARNEK";

// The names the plug-in list gave last; kept when a reading fails.
CStringArray& ModuleList() {
  static CStringArray list;
  return list;
}

CString Upper(CString s) {
  s.MakeUpper();
  return s;
}
CString ExtOf(const CString& name) {
  // The dot stays in the result, so callers compare with ".ARX"; a name without a dot gives an
  // empty text.
  const int dot = name.ReverseFind(L'.');
  return dot < 0 ? CString() : name.Mid(dot);
}

// A file, not a folder (an empty name in the list names the folder itself).
bool FileExists(const CString& path) {
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A module file as the platform finds it: the name itself or a library of that stem beside it.
bool ModuleFileExists(const CString& path) {
  if (FileExists(path)) return true;
  int cut = -1;
  for (int i = path.GetLength() - 1; i >= 0 && cut < 0; i--)
    if (path[i] == L'\\' || path[i] == L'/') cut = i;
  // With no separator cut stays -1, so the folder is empty and the whole path is the file name.
  const CString folder = path.Left(cut + 1);
  for (const std::wstring& alt : ZkModuleFileNames(std::wstring(path.Mid(cut + 1).GetString())))
    if (FileExists(folder + alt.c_str())) return true;
  return false;
}

// A path that goes inside double quotes of a LISP text.
bool IsQuotablePath(const CString& path) {
  // A double quote would end the LISP string early, and a line break would split the expression.
  // Backslashes are allowed because DoubledBackslashes escapes them.
  return path.FindOneOf(L"\"\r\n") < 0;
}
CString DoubledBackslashes(CString text) {
  // LISP reads a backslash in a string as an escape, so "C:\Sys\a.lsp" must be sent as
  // "C:\\Sys\\a.lsp".
  text.Replace(L"\\", L"\\\\");
  return text;
}

class CLispReloadReactor : public AcApDocManagerReactor {
 public:
  void documentCreated(AcApDocument*) override;
  CStringArray m_lispFiles;
};
// Returns the pointer by reference so that the entry point can set it and the exit code clear it.
// It is null before and after that span, hence the tests where it is used.
CLispReloadReactor*& Reactor() {
  static CLispReloadReactor* reactor = nullptr;
  return reactor;
}
}  // namespace

int QueueLispLoad(const CString& path);
int QueueNetLoad(const CString& path);
int LoadDvbProject(const CString& path);
int UnloadDvbProject(const CString& path);
bool IsArxLoaded(const CString& fileName);
double GetAcadVersionNumber();
LONG ReadRegistryString(HKEY root, const CString& keyPath, const CString& valueName, CString& out);
int LoadPluginList();
void LoadOrUnloadSuite(int force, int load);

void CLispReloadReactor::documentCreated(AcApDocument*) {
  // AutoLISP definitions belong to one document, so a new drawing has none of the suite's
  // functions until the files are loaded there too.
  for (INT_PTR i = 0; i < m_lispFiles.GetSize(); i++) QueueLispLoad(m_lispFiles[i]);
}

int LoadPluginList() {
  const CString path = InstallFolderOf(LoaderFolder()) + L"Acad.rx";
  CStringArray names;
  const int read = ReadLoadedModuleNames(path, names);
  if (read == 0) {
    acutPrintf(L"Could not open file %ls.\n", path.GetString());
    return 0;
  }
  if (read < 0) {
    AfxMessageBox(L"Unable to load arx list");
    return 0;
  }
  // The shared list is replaced only here, after a complete read; names from a partial read are
  // discarded with the local array.
  ModuleList().RemoveAll();
  ModuleList().Append(names);
  return 1;
}

LONG ReadRegistryString(HKEY root, const CString& keyPath, const CString& valueName, CString& out) {
  return ReadRegText(root, keyPath, valueName, out, 0);
}

double GetAcadVersionNumber() {
  resbuf rb{};
  if (acedGetVar(L"ACADVER", &rb) != RTNORM || rb.restype != RTSTR) return 0;
  // ACADVER holds text such as "17.1s (LMS Tech)"; wcstod stops at the first character that is not
  // part of a number and gives 17.1.
  const double v = wcstod(rb.resval.rstring, nullptr);
  // acedGetVar allocates the string for its caller, so it is freed here once the number is taken.
  acad_free(rb.resval.rstring);
  return v;
}

bool IsArxLoaded(const CString& fileName) {
  resbuf* apps = acedArxLoaded();
  bool found = false;
  // Whole names are compared with case ignored, so callers pass the module's bare file name and
  // not its path.
  const CString wanted = Upper(fileName);
  for (resbuf* rb = apps; rb && !found; rb = rb->rbnext)
    if (rb->restype == RTSTR && rb->resval.rstring) found = Upper(rb->resval.rstring) == wanted;
  acutRelRb(apps);
  return found;
}

int QueueLispLoad(const CString& path) {
  if (!FileExists(path) || !IsQuotablePath(path)) return 0;
  const CString expr = DoubledBackslashes(L"(load \"" + path + L"\")\n");
  // The expression is only queued and runs after this code has returned, so 1 means queued, not
  // loaded.
  ads_queueexpr(expr);
  return 1;
}

int QueueNetLoad(const CString& path) {
  // The limit lies just under 16.1, so that release passes even if its parsed value is slightly
  // low, while 16.0 does not. An unreadable version counts as 0 and is refused as well.
  if (GetAcadVersionNumber() < 16.0999 || !IsQuotablePath(path)) return 0;
  resbuf dia{};
  // The old value must be read before it is overwritten below, as the restoring expression is
  // built from it.
  const bool known = acedGetVar(L"FILEDIA", &dia) == RTNORM;
  resbuf off{};
  off.restype = RTSHORT;
  off.resval.rint = 0;
  // With FILEDIA at 0, NETLOAD takes the path from the command line instead of opening a file
  // dialog.
  acedSetVar(L"FILEDIA", &off);
  ads_queueexpr(DoubledBackslashes(L"(command \"netload\" \"" + path + L"\")\n"));
  // The file dialog stays off until the queued NETLOAD has run.
  if (known) {
    CString restore;
    restore.Format(L"(setvar \"FILEDIA\" %d)\n", static_cast<int>(dia.resval.rint));
    // Queued expressions run in order, so the old value returns after the load: a former 1 is sent
    // as (setvar "FILEDIA" 1).
    ads_queueexpr(restore);
  }
  return 1;
}

namespace {
int CallDvbMethod(const wchar_t* method, const CString& path) {
  // TRUE asks for a counted reference, which the Release at the end gives back.
  IDispatch* app = acedGetAcadWinApp()->GetIDispatch(TRUE);
  if (!app) return 0;
  IDispatch* acad = nullptr;
  if (SUCCEEDED(app->QueryInterface(IID_IAcadApplicationR171, reinterpret_cast<void**>(&acad))) && acad) {
    LPOLESTR name = const_cast<LPOLESTR>(method);
    DISPID id = 0;
    // The method is looked up by name at run time, so one function serves both loading and
    // unloading.
    if (SUCCEEDED(acad->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) {
      VARIANT arg;
      VariantInit(&arg);
      arg.vt = VT_BSTR;
      arg.bstrVal = SysAllocString(path);
      DISPPARAMS params = {&arg, nullptr, 1, 0};
      VARIANT result;
      VariantInit(&result);
      EXCEPINFO info{};
      acad->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &info, nullptr);
      VariantClear(&result);
      // Clearing the variant also frees the string allocated for the path.
      VariantClear(&arg);
      // The call fills these strings only when it raises an exception; SysFreeString accepts null,
      // so no test is needed.
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
    }
    acad->Release();
  }
  app->Release();
  // 1 says that the application object was reached, not that the method succeeded.
  return 1;
}
}  // namespace

int LoadDvbProject(const CString& path) { return CallDvbMethod(L"LoadDVB", path); }
int UnloadDvbProject(const CString& path) { return CallDvbMethod(L"UnloadDVB", path); }

void LoadOrUnloadSuite(int force, int load) {
  acutPrintf(L"%ls", kWelcome);
  const CString profiles = CString(acrxProductKey()) + L"\\Profiles";
  CString profile;
  // The default value of the Profiles key names the current profile, whose own key holds the
  // switch read next.
  ReadRegistryString(HKEY_CURRENT_USER, profiles, CString(), profile);
  // A failed read leaves this text alone, so a profile without the value counts as switched on.
  CString switchValue = L"TRUE";
  ReadRegistryString(HKEY_CURRENT_USER, profiles + L"\\" + profile, L"Fennrow", switchValue);
  // The switch is passed over when force is 1, as with the YV and QYV commands; the start passes 0
  // and obeys it.
  if (switchValue != L"TRUE" && force != 1) return;
  // The suite's windows go with its modules: each holding unsaved work asks
  // as at the host's end, and a Cancel keeps the suite loaded and the work.
  if (load != 1 && !ZkOtherWindowsLetTheProgramEnd(adsw_acadMainWnd())) return;

  const CString loaderFolder = LoaderFolder();
  // The list is read only for loading, so an unload works through the names last read even if the
  // file has changed since.
  if (load == 1) LoadPluginList();
  // Every module is loaded by its full path: the host's current folder,
  // against which its own relative names were given, stays as it is.
  const CString installFolder = InstallFolderOf(loaderFolder);
  const CString sharedFolder = installFolder + L"Sys\\";
  // Emptied on both ways: a repeated load would otherwise collect each file twice, and after an
  // unload new documents would still get the files.
  if (Reactor()) Reactor()->m_lispFiles.RemoveAll();

  CStringArray names;
  names.Append(ModuleList());
  const INT_PTR n = names.GetSize();
  for (INT_PTR k = 0; k < n; k++) {
    // Unloading runs backwards, for three modules 2, 1, 0, so that a module goes before those
    // loaded earlier that it may rely on.
    const CString name = names[load == 1 ? k : n - 1 - k];
    const CString ext = Upper(ExtOf(name));
    if (ext == L".ARX" || ext == L".DBX") {
      const CString path = loaderFolder + name;
      if (!ModuleFileExists(path)) continue;
      // A load is skipped for a module that is already in, which makes repeating the load command
      // harmless for these files.
      if (load != 1) {
        acrxDynamicLinker->unloadModule(path, false, false);
      } else if (!IsArxLoaded(name) && !acrxDynamicLinker->loadModule(path, false, false)) {
        acutPrintf(L"\nUnable to load %ls, Unloading this application...", name.GetString());
      }
    } else if (ext == L".DVB") {
      const CString path = sharedFolder + name;
      if (!FileExists(path)) continue;
      // Unloading first on both ways lets a load replace a project that is already open.
      UnloadDvbProject(path);
      if (load == 1) LoadDvbProject(path);
    } else if (ext == L".DLL") {
      const CString path = loaderFolder + name;
      // A .NET assembly loaded by NETLOAD cannot be taken out of the running process, so unloading
      // passes over it.
      if (load != 1 || !FileExists(path)) continue;
      if (!IsQuotablePath(path)) acutPrintf(L"\nUnable to load %ls, Unloading this application...", name.GetString());
      else QueueNetLoad(path);
    } else if (load == 1) {
      const CString path = sharedFolder + name;
      if (!FileExists(path)) continue;
      if (!IsQuotablePath(path)) {
        acutPrintf(L"\nUnable to load %ls, Unloading this application...", name.GetString());
        continue;
      }
      // The reactor remembers the file for later documents, while the call below queues it for the
      // current one.
      if (Reactor()) Reactor()->m_lispFiles.Add(path);
      QueueLispLoad(path);
    }
  }
}

namespace {
void LoadCommand() { LoadOrUnloadSuite(1, 1); }
void UnloadCommand() { LoadOrUnloadSuite(1, 0); }
void ReloadCommand() { LoadOrUnloadSuite(0, 0); }
}  // namespace

void AddLoaderCommand(const wchar_t* group, const wchar_t* globalName, const wchar_t* localName, int flags,
                      AcRxFunctionPtr handler, int resourceId) {
  CString local = localName;
  // -1 means no string resource. Otherwise a found string, cut to 63 characters, replaces the
  // local name; a missing one leaves it as given.
  if (resourceId != -1) {
    CString text;
    if (text.LoadString(static_cast<UINT>(resourceId))) local = text.Left(63);
  }
  acedRegCmds->addCommand(group, globalName, local, flags, handler);
}

namespace {
void UnloadSuiteAtExit() {
  // The commands go first, so none can be started while the modules are being taken down.
  acedRegCmds->removeGroup(kGroup);
  LoadGlobeInfo()->Close();
  if (CLispReloadReactor* r = Reactor()) {
    // The reactor must leave the document manager before it is deleted, or the next new document
    // would call a freed object.
    acDocManager->removeReactor(r);
    delete r;
    Reactor() = nullptr;
  }
  for (INT_PTR i = ModuleList().GetSize() - 1; i >= 0; i--) {
    const CString ext = Upper(ExtOf(ModuleList()[i]));
    if (ext == L".ARX" || ext == L".DBX") acrxDynamicLinker->unloadModule(ModuleList()[i], false, false);
  }
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  if (msg == AcRx::kInitAppMsg) {
    // An ARX module starts locked, and without this call AutoCAD could not unload it; the next one
    // declares it fit for several open documents.
    acrxDynamicLinker->unlockApplication(appId);
    acrxDynamicLinker->registerAppMDIAware(appId);
    const ACHAR* name = acrxDynamicLinker->getModuleName(appId);
    // This must precede Init and LoadOrUnloadSuite, since both take their folders from the stored
    // name.
    SetLoaderModuleName(name ? name : L"");
    const int flags = ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET;
    AddLoaderCommand(kGroup, L"YV", L"YV", flags, LoadCommand, -1);
    AddLoaderCommand(kGroup, L"QYV", L"QYV", flags, UnloadCommand, -1);
    AddLoaderCommand(kGroup, L"RELOADZARNEK", L"RELOADZARNEK", flags, ReloadCommand, -1);
    LoadGlobeInfo()->Init();
    // Created before the suite is loaded, because LoadOrUnloadSuite records LISP files only when a
    // reactor exists.
    Reactor() = new CLispReloadReactor;
    acDocManager->addReactor(Reactor());
    LoadOrUnloadSuite(0, 1);
  } else if (msg == AcRx::kUnloadAppMsg) {
    UnloadSuiteAtExit();
  }
  return AcRx::kRetOK;
}
