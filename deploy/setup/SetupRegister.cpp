// Registration of the loader in AutoCAD; see SetupRegister.h.
#include <afxwin.h>

#include "SetupRegister.h"

#include <shellapi.h>
#include <officelive.h>
#include <zkdesktop.h>
#include <zkwin.h>

#include <unistd.h>

#include <functional>
#include <iterator>

namespace {
// No trailing backslash: the code joins release and product keys on with "\\", and
// UnregisterLoaderFromAllAcad enumerates the key as it stands.
const wchar_t kAcadRoot[] = L"Software\\Autodesk\\AutoCAD";

// For failure texts. Any root other than the first two reads as HKEY_CLASSES_ROOT, which holds for
// the three roots used here; a fourth root would need its own branch.
CString RootName(HKEY root) {
  return root == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE" : root == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER" : L"HKEY_CLASSES_ROOT";
}
// View 1 is the 64-bit registry view. View 0 adds nothing to the text, so a message without a
// suffix means the default view.
CString ViewName(int view) { return view == 1 ? L" (64-bit view)" : L""; }

// The data comes before the value name, here and in WriteDword, so two swapped strings still
// compile. An empty value name addresses the key's default value. A failure is noted and the
// caller goes on, so one refused key does not stop the rest of the registration.
void Write(HKEY root, const CString& key, const CString& data, const CString& value, int view) {
  if (RegWriteString(root, key, data, value, view) != ERROR_SUCCESS)
    SetupGlobeInfo()->NoteFailure(L"write " + RootName(root) + L"\\" + key + L" \"" + value + L"\"" + ViewName(view));
}
void WriteDword(HKEY root, const CString& key, DWORD data, const CString& value, int view) {
  if (RegWriteDword(root, key, data, value, view) != ERROR_SUCCESS)
    SetupGlobeInfo()->NoteFailure(L"write " + RootName(root) + L"\\" + key + L" \"" + value + L"\"" + ViewName(view));
}
void DeleteTree(HKEY root, const CString& key, int view) {
  if (RegDeleteTreeIn(root, key, view) != ERROR_SUCCESS)
    SetupGlobeInfo()->NoteFailure(L"delete " + RootName(root) + L"\\" + key + ViewName(view));
}
void DeleteValue(HKEY root, const CString& key, const CString& value, int view) {
  if (RegDeleteValueIn(root, key, value, view) != ERROR_SUCCESS)
    SetupGlobeInfo()->NoteFailure(L"delete " + RootName(root) + L"\\" + key + L" \"" + value + L"\"" + ViewName(view));
}

// Changes the profile's trusted paths. A value that cannot be read is left as
// it is (writing back what was not read would lose the user's items); a
// missing one counts as empty only when the change may create it.
void ChangeTrustedPaths(const CString& profilePath, int view, bool createWhenMissing,
                        const std::function<void(CStringArray&)>& change) {
  // AutoCAD keeps this list per profile, so the change has to be made for one profile at a time.
  const CString key = profilePath + L"\\Variables";
  CString text;
  const LONG rc = RegReadString(HKEY_CURRENT_USER, key, L"TRUSTEDPATHS", text, view);
  if (rc == ERROR_FILE_NOT_FOUND) {
    // Removing items from a list that does not exist is already done; going on would create an
    // empty value.
    if (!createWhenMissing) return;
    text.Empty();
  } else if (rc != ERROR_SUCCESS) {
    SetupGlobeInfo()->NoteFailure(L"read HKEY_CURRENT_USER\\" + key + L" \"TRUSTEDPATHS\" (left unchanged)");
    return;
  }
  CStringArray items;
  SplitText(text, L";", items);
  // The callback edits the list in place. What it leaves is joined and written back in the same
  // order.
  change(items);
  const CString joined = JoinList(items, L";", false);
  // Skips the write when nothing changed. A value that was missing is written even if the joined
  // text is empty, since rc is then not ERROR_SUCCESS.
  if (rc == ERROR_SUCCESS && joined == text) return;
  Write(HKEY_CURRENT_USER, key, joined, L"TRUSTEDPATHS", view);
}

// Removes one match at most; a second copy of the same item stays in the list.
void RemoveFirst(CStringArray& items, const CString& item) {
  const int at = FindInList(items, item, false);
  if (at >= 0) items.RemoveAt(at);
}

// "<folder>sys" and "<folder>sys<major>[x64]": the suite's two trusted items.
CString TrustedModuleItem(const CString& folder, int major, int view) {
  // The folder must end in a backslash, as none is put in here. With "C:\\Z\\", major 20 and view
  // 1 the item is "C:\\Z\\sys20x64"; with view 0 it is "C:\\Z\\sys20".
  CString item;
  item.Format(L"%s%s%d%s", folder.GetString(), L"sys", major, view == 1 ? L"x64" : L"");
  return item;
}

// True from R19.1 on. Major 19 covers both R19.0 and R19.1, so the number alone cannot tell them
// apart and the release key is compared as well.
bool UsesTrustedPaths(const CString& releaseKey, int major) { return major > 18 && releaseKey != L"R19.0"; }

// The program in double quotes, then its arguments.
CString QuotedProgram(const CString& program) { return L"\"" + program + L"\""; }

// For arguments of any content, such as file and profile names; QuotedProgram only puts quotes
// around a path.
CString Quoted(const CString& argument) {
  return CString(ZkQuoteArgument(std::wstring(argument.GetString())).c_str());
}

// An empty folder becomes a null pointer, which leaves the started program with the current
// directory of the set-up.
bool Start(const CString& program, const CString& parameters, const CString& folder) {
  const HINSTANCE h = ShellExecuteW(NULL, L"open", program, parameters, folder.IsEmpty() ? nullptr : folder.GetString(),
                                    SW_SHOWNORMAL);
  // ShellExecute returns a number dressed as a handle: above 32 means started, and anything up to
  // 32 is an error code.
  if (reinterpret_cast<INT_PTR>(h) > 32) return true;
  SetupGlobeInfo()->NoteFailure(L"start " + program);
  return false;
}
}  // namespace

void RegisterLoaderInAllAcad(AcadReleaseSet& releases) {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  // Has to come before InstallPath is overwritten below. The old folder is what
  // RegisterLoaderInAcad needs to take the former trusted items out of the profiles.
  RegReadString(HKEY_LOCAL_MACHINE, info->GetProductKey(), L"InstallPath", info->m_previousInstallFolder, 0);
  // The suite's own key is written to the 64-bit view as well only where that view exists and
  // holds a release to register.
  const int views = IsWow64() && releases.HasView64Release() ? 2 : 1;
  for (int view = 0; view < views; view++) {
    Write(HKEY_LOCAL_MACHINE, info->GetProductRootKey(), info->GetApplicationName(), L"CurVer", view);
    Write(HKEY_LOCAL_MACHINE, info->GetProductKey(), L"Zarnek", L"ProductName", view);
    Write(HKEY_LOCAL_MACHINE, info->GetProductKey(), L"3.1.60315", L"Version", view);
    Write(HKEY_LOCAL_MACHINE, info->GetProductKey(), info->m_installFolder, L"InstallPath", view);
  }
  // Releases 14 and 15 do not get their commands and module path under AutoCAD's key but under the
  // suite's, in one subkey per major version. RegisterLoaderInAcad then writes a REGPATH that
  // points to that subkey.
  for (int major = 14; major <= 15; major++) {
    if (!releases.HasReleaseOfMajor(major, 0)) continue;
    CString key;
    key.Format(L"%s\\R%d", info->GetProductKey().GetString(), major);
    for (const wchar_t* sub : {L"Commands", L"Groups", L"Name"})
      Write(HKEY_LOCAL_MACHINE, key + L"\\" + sub, info->GetApplicationName(), info->GetApplicationName(), 0);
    CString module;
    // For major 15 this gives "<install folder>Sys15\\<loader file>".
    module.Format(L"%sSys%d\\%s", info->m_installFolder.GetString(), major, info->GetLoaderFileName().GetString());
    Write(HKEY_LOCAL_MACHINE, key + L"\\Loader", module, L"MODULE", 0);
  }
  for (const AcadReleaseRecord& r : releases.m_records) RegisterLoaderInAcad(r);
  // Follows the registration of all records; the font copying comes last and depends on the choice
  // made in the dialog.
  releases.SaveDefaultStart();
  if (releases.m_copyFonts)
    for (const AcadReleaseRecord& r : releases.m_records) CopyShxFonts(r);
}

// Registers one product of one release in three steps: the application key under
// HKEY_LOCAL_MACHINE, the on/off value in each profile, and the trusted paths where the release
// has them. The user's parts go to HKEY_CURRENT_USER, so they reach only the user who runs the
// set-up.
void RegisterLoaderInAcad(const AcadReleaseRecord& record) {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  const CString app = info->GetApplicationName();
  const CString appKey = record.GetProductPath() + L"\\Applications\\" + app;
  const int major = record.GetMajorVersion();
  if (major > 15) {
    CString loader;
    // The module folder depends on the view: major 18 loads from "Sys18x64" in view 1 and from
    // "Sys18" in view 0. The names have to match the folders in PluginModuleFolders.
    loader.Format(record.view == 1 ? L"%sSys%dx64\\%s" : L"%sSys%d\\%s", info->m_installFolder.GetString(), major,
                  info->GetLoaderFileName().GetString());
    WriteDword(HKEY_LOCAL_MACHINE, appKey, 2, L"LOADCTRLS", record.view);
    Write(HKEY_LOCAL_MACHINE, appKey, loader, L"LOADER", record.view);
    Write(HKEY_LOCAL_MACHINE, appKey + L"\\Commands", app, app, record.view);
    Write(HKEY_LOCAL_MACHINE, appKey + L"\\Groups", app, app, record.view);
  } else {
    WriteDword(HKEY_LOCAL_MACHINE, appKey, 2, L"LOADCTRLS", record.view);
    CString regPath;
    // Cuts the release key at its dot so that it names the subkey RegisterLoaderInAllAcad wrote:
    // "R15.0" has the dot at index 3 and gives "R15", while "R14" has none and is taken whole.
    regPath.Format(L"\\\\HKEY_LOCAL_MACHINE\\%s\\%s", info->GetProductKey().GetString(),
                   record.releaseKey.Left(record.releaseKey.Find(L'.') < 0 ? record.releaseKey.GetLength()
                                                                           : record.releaseKey.Find(L'.')).GetString());
    Write(HKEY_LOCAL_MACHINE, appKey, regPath, L"REGPATH", 0);
  }
  const CString profiles = record.GetProductPath() + L"\\Profiles\\";
  // Profiles that are switched off get an explicit "FALSE", so a "TRUE" from an earlier run does
  // not survive.
  for (const AcadProfileSwitch& p : record.profiles)
    Write(HKEY_CURRENT_USER, profiles + p.name, p.on ? L"TRUE" : L"FALSE", info->GetProfileValueName(), record.view);
  if (!UsesTrustedPaths(record.releaseKey, major)) return;
  const CString previous = info->m_previousInstallFolder, current = info->m_installFolder;
  for (const AcadProfileSwitch& p : record.profiles) {
    // Without this test an empty former folder would yield the bare items "sys" and "sys20", which
    // could belong to somebody else. The removal passes false so that it does not create the
    // value.
    if (!previous.IsEmpty())
      ChangeTrustedPaths(profiles + p.name, record.view, false, [&](CStringArray& items) {
        RemoveFirst(items, previous + L"sys");
        RemoveFirst(items, TrustedModuleItem(previous, major, record.view));
      });
    // Runs after the removal. If the suite is installed again into the same folder, its items are
    // first taken out and then added at the end, and the search before adding keeps them from
    // appearing twice.
    ChangeTrustedPaths(profiles + p.name, record.view, true, [&](CStringArray& items) {
      for (const CString& item : {current + L"sys", TrustedModuleItem(current, major, record.view)})
        if (FindInList(items, item, false) < 0) items.Add(item);
    });
  }
}

// Walks the registry itself instead of the set-up's records, so it also reaches releases and
// products that are not in the list of this run.
void UnregisterLoaderFromAllAcad() {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  // Goes through both views wherever two exist, without asking which of them the registration
  // used.
  for (int view = 0; view < (IsWow64() ? 2 : 1); view++) {
    DeleteTree(HKEY_LOCAL_MACHINE, info->GetProductKey(), view);
    DeleteValue(HKEY_LOCAL_MACHINE, info->GetProductRootKey(), L"CurVer", view);
    CStringArray releases;
    RegEnumSubKeys(HKEY_LOCAL_MACHINE, kAcadRoot, releases, view);
    for (INT_PTR i = 0; i < releases.GetSize(); i++) {
      // The record is only a carrier for the path helpers: release key, product key and view are
      // filled in and the other fields keep their initial state.
      AcadReleaseRecord r;
      r.releaseKey = releases[i];
      r.view = view;
      CStringArray products;
      RegEnumSubKeys(HKEY_LOCAL_MACHINE, r.GetReleasePath(), products, view);
      for (INT_PTR k = 0; k < products.GetSize(); k++) {
        r.productKey = products[k];
        DeleteTree(HKEY_LOCAL_MACHINE, r.GetProductPath() + L"\\Applications\\" + info->GetApplicationName(), view);
        CStringArray profiles;
        // Only the profiles of the current user are visited, as they are read from
        // HKEY_CURRENT_USER.
        RegEnumSubKeys(HKEY_CURRENT_USER, r.GetProductPath() + L"\\Profiles", profiles, view);
        const int major = r.GetMajorVersion();
        for (INT_PTR p = 0; p < profiles.GetSize(); p++) {
          const CString profilePath = r.GetProductPath() + L"\\Profiles\\" + profiles[p];
          DeleteValue(HKEY_CURRENT_USER, profilePath, info->GetProfileValueName(), view);
          if (!UsesTrustedPaths(r.releaseKey, major)) continue;
          // The same two items that RegisterLoaderInAcad adds, built by the same helper for major
          // and view. A profile without the value is left without it.
          ChangeTrustedPaths(profilePath, view, false, [&](CStringArray& items) {
            RemoveFirst(items, info->m_installFolder + L"sys");
            RemoveFirst(items, TrustedModuleItem(info->m_installFolder, major, view));
          });
        }
      }
    }
  }
}

namespace {
// The desktop's side of the associations: file types whose default opener is
// a desktop entry of the script program.
const char kWorkbenchEntry[] = "zarnek-ostrevin";
// An opener of its own is needed because the switch is part of the entry: one entry cannot start
// the program both with and without "/p".
const char kWorkbenchSwitchEntry[] = "zarnek-ostrevin-p";  // opens with "/p" before the file
const char kScriptType[] = "application/x-zarnek-script";
const char kMenuType[] = "application/x-zarnek-menu";

// The desktop functions take native paths, so the Windows-style path is converted here. The
// support folder must end in a backslash.
std::string SupportIcon(const wchar_t* name) {
  return ZkNativePath(std::wstring((SetupGlobeInfo()->GetSupportFolder() + L"Icons\\" + name).GetString()));
}
// Builds both variants so that they differ only in id, arguments and visibility. The one with the
// switch is hidden, otherwise the menus would show "Ostrevin" twice.
ZkDesktopEntry WorkbenchEntry(bool withSwitch) {
  ZkDesktopEntry e;
  e.id = withSwitch ? kWorkbenchSwitchEntry : kWorkbenchEntry;
  e.name = L"Ostrevin";
  e.program = ZkNativePath(std::wstring(SetupGlobeInfo()->GetScriptProgramPath().GetString()));
  if (withSwitch) e.arguments = {"/p"};
  e.iconFile = SupportIcon(L"zarnek-workbench.png");
  e.iconName = "accessories-text-editor";
  e.mimeTypes = {kScriptType, kMenuType};
  e.categories = "Graphics;Engineering;";
  e.hidden = withSwitch;
  return e;
}
// The CAD host with the suite's default profile, started as the set-up's start does;
// it opens drawings, as AutoCAD owns their association on Windows.
const char kCadEntry[] = "zarnek-cad";
// Used for the entry's own type list and for setting the default opener, so the two stay in step.
const char* const kDrawingTypes[] = {"image/vnd.dwg", "image/vnd.dxf"};
// The profile the entry starts: the default start's own, else the release's
// current one, else the first in which the suite loads; "" when there is none.
CString EntryProfile(const AcadReleaseRecord& start) {
  if (!start.profileToStart.IsEmpty()) return start.profileToStart;
  const AcadReleaseSet& set = SetupGlobeInfo()->m_releases;
  for (const AcadReleaseRecord& r : set.m_records) {
    // The view is not compared, so records that share release and product keys are tried in list
    // order. A record with neither a current profile nor a switched-on one lets the search go on.
    if (r.releaseKey != start.releaseKey || r.productKey != start.productKey) continue;
    CString current;
    // The name of the current profile is the default value of the Profiles key, hence the empty
    // value name.
    if (RegReadString(HKEY_CURRENT_USER, r.GetProductPath() + L"\\Profiles", L"", current, r.view) == ERROR_SUCCESS &&
        !current.IsEmpty())
      return current;
    for (const AcadProfileSwitch& p : r.profiles)
      if (p.on) return p.name;
  }
  return CString();
}
// Returns false and leaves the entry untouched when there is no default release or its
// AcadLocation cannot be read or is empty; WriteDesktopEntries then writes no CAD entry.
bool CadEntry(ZkDesktopEntry* e) {
  const AcadReleaseRecord& r = SetupGlobeInfo()->m_releases.m_defaultStart;
  CString key, location, product;
  key.Format(L"%s\\%s\\%s", kAcadRoot, r.releaseKey.GetString(), r.productKey.GetString());
  if (r.releaseKey.IsEmpty() || RegReadString(HKEY_LOCAL_MACHINE, key, L"AcadLocation", location, r.view) != ERROR_SUCCESS ||
      location.IsEmpty())
    return false;
  RegReadString(HKEY_LOCAL_MACHINE, key, L"ProductName", product, r.view);
  e->id = kCadEntry;
  e->name = product.IsEmpty() ? L"AutoCAD" : product.GetString();
  e->program = ZkNativePath(std::wstring((location + L"\\acad.exe").GetString()));
  const CString profile = EntryProfile(r);
  // Without a profile the entry gets no "/p" at all, since the switch needs a name after it.
  if (!profile.IsEmpty()) e->arguments = {"/p", ZkToUtf8(std::wstring(profile.GetString()))};
  // The host reads this set-up's registry store, whatever store the desktop
  // it is started from would name: so it finds the profile and the loader
  // registered here.
  std::string store = ZkRegistryDir();
  // A relative store would be looked up from whatever directory the desktop starts the host in, so
  // it is made absolute: "reg" seen from "/home/u" becomes "/home/u/reg". If the current directory
  // cannot be read, the store stays as it was.
  if (store.empty() || store[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here)) store = std::string(here) + "/" + store;
  }
  e->environment = {"ZK_REGISTRY_DIR=" + store};
  e->iconFile = SupportIcon(L"zarnek-cad.png");
  e->iconName = "applications-engineering";
  e->categories = "Graphics;Engineering;";
  e->mimeTypes.assign(std::begin(kDrawingTypes), std::end(kDrawingTypes));
  return true;
}
// Takes the result of the call as its first argument, so each desktop step stays one statement. A
// failed step is noted and the following ones still run.
void DesktopFailure(BOOL ok, const CString& what) {
  if (!ok) SetupGlobeInfo()->NoteFailure(L"desktop: " + what);
}
// When associate is false only the MIME type counts and the other arguments are ignored. The
// opener is the id of a desktop entry written elsewhere: WriteDesktopEntries writes the visible
// one, WriteFileAssociations the one with the switch.
void DesktopFileType(bool associate, const char* mimeType, const wchar_t* comment, const char* pattern,
                     const wchar_t* icon, const char* opener) {
  const CString name(mimeType);
  if (!associate) {
    DesktopFailure(ZkDesktopRemoveFileType(mimeType), L"remove the file type " + name);
    return;
  }
  ZkDesktopFileType type;
  type.mimeType = mimeType;
  type.comment = comment;
  type.patterns = {pattern};
  type.iconFile = SupportIcon(icon);
  DesktopFailure(ZkDesktopAddFileType(type, opener), L"write the file type " + name);
}
}  // namespace

void WriteDesktopEntries(bool remove) {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  if (remove) {
    // Also where the program is gone: nothing the set-up wrote stays behind.
    DesktopFailure(ZkDesktopRemoveFileType(kScriptType), L"remove the file type " + CString(kScriptType));
    // Both file types go before the entries that open them, so no type is left naming an entry
    // already removed.
    DesktopFailure(ZkDesktopRemoveFileType(kMenuType), L"remove the file type " + CString(kMenuType));
    DesktopFailure(ZkDesktopRemoveEntry(kWorkbenchSwitchEntry), L"remove the menu entry");
    DesktopFailure(ZkDesktopRemoveEntry(kWorkbenchEntry), L"remove the menu entry");
    DesktopFailure(ZkDesktopRemoveEntry(kCadEntry), L"remove the menu entry");
    return;
  }
  ZkDesktopEntry cad;
  // CadEntry works on the default start record, so it is asked only when at least one release was
  // found.
  if (!info->m_releases.m_records.empty() && CadEntry(&cad)) {
    DesktopFailure(ZkDesktopAddEntry(cad), L"write the menu entry");
    for (const char* type : kDrawingTypes)
      DesktopFailure(ZkDesktopSetDefaultOpener(type, kCadEntry), L"make the CAD program open " + CString(type));
  }
  // The CAD entry above does not depend on the script program; the entry below does. The script
  // and menu file types are added by WriteFileAssociations.
  if (!info->HasScriptProgram()) return;
  DesktopFailure(ZkDesktopAddEntry(WorkbenchEntry(false)), L"write the menu entry");
}

// With remove false and no LibreOffice program found, ok stays true, so its absence is not
// reported as a failure.
void WriteOfficeConnection(bool remove) {
  std::wstring why;
  bool ok = true;
  if (remove) ok = zklive::DisconnectUsersOffice(&why);
  else if (!zklive::Program().empty()) ok = zklive::ConnectUsersOffice(&why);
  if (!ok) SetupGlobeInfo()->NoteFailure(L"LibreOffice: " + CString(why.c_str()));
}

// The first and third arguments are negative: nonzero means do not associate and removes the
// existing association. An openMode of -1 keeps the stored mode. Without the script program
// nothing is changed, not even the stored settings.
void WriteFileAssociations(int noScriptAssociation, int openMode, int noMenuAssociation, int exeSwitch) {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  if (!info->HasScriptProgram()) return;
  const CString program = info->GetScriptProgramPath();
  const int mode = openMode == -1 ? info->GetOpenScriptMode() : openMode;
  if (noScriptAssociation) {
    DeleteTree(HKEY_CLASSES_ROOT, L".qnf", 0);
  } else {
    // The number after the comma picks an icon inside the program file: 1 for scripts here, 0 for
    // menu files below.
    Write(HKEY_CLASSES_ROOT, L".qnf\\DefaultIcon", program + L",1", L"", 0);
    // Mode 1 gives the command "program" /p "%1", any other mode "program" "%1". The shell puts
    // the file's path in place of %1, and the quotes keep a path with spaces in one argument.
    Write(HKEY_CLASSES_ROOT, L".qnf\\shell\\open\\command",
          QuotedProgram(program) + (mode == 1 ? L" /p \"%1\"" : L" \"%1\""), L"", 0);
  }
  if (noMenuAssociation) {
    DeleteTree(HKEY_CLASSES_ROOT, L".mni", 0);
  } else {
    Write(HKEY_CLASSES_ROOT, L".mni\\DefaultIcon", program + L",0", L"", 0);
    Write(HKEY_CLASSES_ROOT, L".mni\\shell\\open\\command", QuotedProgram(program) + L" \"%1\"", L"", 0);
  }
  // Scripts opened with "/p" go through an opener of their own, hidden from the menus.
  const bool switchOpener = !noScriptAssociation && mode == 1;
  // The opener is written before the file type below names it. In every other case it is removed,
  // so going from mode 1 back to another mode leaves no unused entry.
  if (switchOpener) DesktopFailure(ZkDesktopAddEntry(WorkbenchEntry(true)), L"write the script opener");
  else DesktopFailure(ZkDesktopRemoveEntry(kWorkbenchSwitchEntry), L"remove the script opener");
  DesktopFileType(!noScriptAssociation, kScriptType, L"Quennit文件", "*.qnf", L"zarnek-script.png",
                  switchOpener ? kWorkbenchSwitchEntry : kWorkbenchEntry);
  DesktopFileType(!noMenuAssociation, kMenuType, L"菜单文件", "*.mni", L"zarnek-menu.png", kWorkbenchEntry);
  // The mode in effect, so that "-1" (keep the stored one) never replaces it.
  Write(HKEY_LOCAL_MACHINE, info->GetProductKey(), NumberToText(mode), L"OpenScript", 0);
  // The negative flag is stored as passed: "0" is written when the type is associated. The same
  // holds for OpenMni.
  Write(HKEY_LOCAL_MACHINE, info->GetProductKey(), NumberToText(noScriptAssociation), L"OpenQnf", 0);
  Write(HKEY_LOCAL_MACHINE, info->GetProductKey(), NumberToText(noMenuAssociation), L"OpenMni", 0);
  // exeSwitch has no effect on the associations and is only stored.
  Write(HKEY_LOCAL_MACHINE, info->GetProductKey(), NumberToText(exeSwitch), L"OpenExe", 0);
}

// Adds the fonts this AutoCAD does not have yet and never replaces one, since a font of the same
// name may be AutoCAD's or the user's own.
void CopyShxFonts(const AcadReleaseRecord& record) {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  CStringArray fonts;
  ListFiles(info->GetShxFontsFolder(), fonts, false, L"*.shx");
  for (INT_PTR i = 0; i < fonts.GetSize(); i++) {
    const CString target = record.acadFolder + L"\\Fonts\\" + GetFileNameWithExt(fonts[i]);
    // A font that is already there is skipped silently. The TRUE below makes CopyFileW refuse to
    // overwrite too, so a file that turns up in between is kept and noted as a failure.
    if (GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES) continue;
    if (!CopyFileW(fonts[i], target, TRUE)) info->NoteFailure(L"copy " + fonts[i] + L" to " + target);
  }
}

void StartScriptProgram(const CString& parameter) {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  if (!info->HasScriptProgram()) return;
  // The sample is opened with "/p"; a given text is passed as one quoted argument without it. A
  // caller therefore cannot pass several arguments in one text.
  const CString parameters = parameter.IsEmpty()
                                 ? L"/p " + Quoted(info->GetSupportFolder(true) + L"Sample\\机械冲头.qnf")
                                 : Quoted(parameter);
  Start(info->GetScriptProgramPath(), parameters, CString());
}

bool StartDefaultAcad() {
  const AcadReleaseRecord& r = SetupGlobeInfo()->m_releases.m_defaultStart;
  CString location;
  CString key;
  key.Format(L"%s\\%s\\%s", kAcadRoot, r.releaseKey.GetString(), r.productKey.GetString());
  RegReadString(HKEY_LOCAL_MACHINE, key, L"AcadLocation", location, r.view);
  // The install location also serves as the working folder. The result says whether the shell
  // started the program, not whether AutoCAD came up with the profile.
  return Start(location + L"\\acad.exe", L"/p " + Quoted(r.profileToStart), location);
}
