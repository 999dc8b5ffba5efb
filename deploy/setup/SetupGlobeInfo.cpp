// The set-up program's global object and its helpers.
#include "SetupGlobeInfo.h"

#include "RegText.h"

#include <shlwapi.h>
#include <zkwin.h>

#include <cstdio>
#include <cwchar>

namespace {
// Collects what the set-up needs to know about the machine and holds the registry, file and text
// helpers it uses. InitAt reads the plug-in list first, because the application and loader names
// may come from it, and then enumerates the AutoCAD products in the registry. A product enters the
// release set only if the install folder has a module folder for its release and view and its
// registry data is complete. The default start begins as the first product found and is then
// overlaid with the saved choice. Code here reaches the shared state through the single object
// that SetupGlobeInfo returns.
const wchar_t kAcadRoot[] = L"Software\\Autodesk\\AutoCAD";

// Any view other than 1 means the 32-bit registry.
REGSAM ViewFlag(int view) { return view == 1 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

// The value of a text by its leading digits and point, as atof reads it.
double LeadingNumber(const CString& text) { return wcstod(text.GetString(), nullptr); }

bool Exists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
bool IsFolder(const CString& path) {
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
int LastSeparator(const CString& path) {
  for (int i = path.GetLength() - 1; i >= 0; i--)
    if (path[i] == L'\\' || path[i] == L'/') return i;
  // Callers add 1 to the result, so -1 makes a path without separators count as a bare name.
  return -1;
}
}  // namespace

// --- records -----------------------------------------------------------------------
int AcadReleaseRecord::GetMajorVersion() const {
  // "R17.1" has its point at 3, so the two characters after the R give 17. A key without a point
  // gives -1, which HasModuleFolder refuses.
  const int dot = releaseKey.Find(L'.');
  if (dot < 0) return -1;
  return _wtoi(releaseKey.Mid(1, dot - 1));
}

double AcadReleaseRecord::GetVersionNumber() const {
  if (releaseKey.IsEmpty()) return -1;
  // Skips the leading letter: "R17.1" gives 17.1.
  return LeadingNumber(releaseKey.Mid(1));
}

CString AcadReleaseRecord::GetDisplayName() const {
  CString name;
  // From R17.1 (17.1) on the name tells 32 from 64 bit; R17.0 (17.0) stays below the limit and
  // gets product and language only.
  if (GetVersionNumber() >= 17.05) {
    if (view == 1) name.Format(L"%s_64位_%s", productName.GetString(), language.GetString());
    else if (view == 0) name.Format(L"%s_32位_%s", productName.GetString(), language.GetString());
  } else {
    name.Format(L"%s_%s", productName.GetString(), language.GetString());
  }
  return name;
}

CString AcadReleaseRecord::GetReleasePath() const { return CString(kAcadRoot) + L"\\" + releaseKey; }
CString AcadReleaseRecord::GetProductPath() const { return GetReleasePath() + L"\\" + productKey; }

// --- the global object -----------------------------------------------------------
CSetupGlobeInfo::CSetupGlobeInfo()
    : m_appName(L"ZarnekCAD"),
      m_loaderFile(L"Fennrow.arx"),
      m_profileValue(L"Fennrow"),
      m_nameChanged(0),
      m_loaderNameIsDefault(1) {}

CSetupGlobeInfo* SetupGlobeInfo() {
  static CSetupGlobeInfo info;
  return &info;
}

void CSetupGlobeInfo::Init() {
  wchar_t file[4096] = {0};
  GetModuleFileNameW(NULL, file, 4096);
  CString path = file;
  // The separator is kept, since the path getters append names such as "Acad.rx" directly to the
  // folder.
  InitAt(path.Left(LastSeparator(path) + 1));
}

void CSetupGlobeInfo::InitAt(const CString& installFolder) {
  m_installFolder = installFolder;
  // 0 and negative results only bring up a message; the set-up then goes on with whatever names it
  // has.
  int why = 1;
  m_plugins.LoadPluginListSetup(GetPluginListPath(), &why);
  if (why == 0) {
    CString text;
    text.Format(L"Could not open file %s.\n", GetPluginListPath().GetString());
    AfxMessageBox(text);
  } else if (why < 0) {
    AfxMessageBox(L"Unable to load arx list");
  }
  const CString app = m_plugins.GetApplicationNameEntry();
  // A name that differs only in case does not count as changed.
  if (!app.IsEmpty() && app.CompareNoCase(m_appName) != 0) {
    m_appName = app;
    m_nameChanged = 1;
  }
  const CString loader = m_plugins.GetLoaderFileEntry();
  if (!loader.IsEmpty() && loader.CompareNoCase(m_loaderFile) != 0) {
    m_loaderFile = loader;
    m_loaderNameIsDefault = 0;
    // The profile switch keeps its name: the loader reads "Fennrow" whatever its file is called.
  }
  // A new application name with the standard loader name gets a loader file of its own: "Foo"
  // gives "LoadFoo.arx". A loader name set in the plug-in list is left alone.
  if (m_nameChanged == 1 && m_loaderNameIsDefault == 1) {
    CString renamed;
    renamed.Format(L"Load%s.arx", m_appName.GetString());
    CStringArray folders;
    ListSubFolders(m_installFolder, folders);
    for (INT_PTR i = 0; i < folders.GetSize(); i++) {
      CString last = GetFileNameWithExt(folders[i]);
      last.MakeUpper();
      // Takes "Sys17" and "Sys17x64", but not plain "Sys", which holds the script program.
      if (last.Left(3) != L"SYS" || last == L"SYS") continue;
      const CString oldFile = JoinPath(folders[i], m_loaderFile), newFile = JoinPath(folders[i], renamed);
      // A copy that already exists is kept, so running the set-up again does not replace it.
      if (Exists(oldFile) && !Exists(newFile)) CopyFileW(oldFile, newFile, TRUE);
    }
    m_loaderFile = renamed;
  }
  // Comes last, because it needs the install folder, the profile value name and the product key,
  // which contains the application name.
  m_releases.EnumerateAcadReleases();
}

bool CSetupGlobeInfo::HasScriptProgram() const { return Exists(GetScriptProgramPath()); }

CString CSetupGlobeInfo::GetSupportFolder(bool create) const {
  const CString folder = m_installFolder + L"Support\\";
  // The result is not checked; a folder that is already there is fine.
  if (create) CreateDirectoryW(folder, NULL);
  return folder;
}

CString CSetupGlobeInfo::GetShxFontsFolder(bool create) const {
  // Passing create on makes the parent first, as CreateDirectoryW makes one level only.
  const CString folder = GetSupportFolder(create) + L"ShxFonts\\";
  if (create) CreateDirectoryW(folder, NULL);
  return folder;
}

int CSetupGlobeInfo::GetOpenScriptMode() const {
  CString v;
  if (RegReadString(HKEY_LOCAL_MACHINE, GetProductKey(), L"OpenScript", v, 0) != ERROR_SUCCESS) return 0;
  const int mode = _wtoi(v);
  // A stored -1, a missing value and text that is no number all come out as 0.
  return mode == -1 ? 0 : mode;
}

bool CSetupGlobeInfo::IsScriptAssociated() const {
  CString v;
  RegReadString(HKEY_LOCAL_MACHINE, GetProductKey(), L"OpenQnf", v, 0);
  // Only a stored "1" means not associated. A failed read leaves v empty, so the answer is then
  // true.
  return v != L"1";
}

bool CSetupGlobeInfo::IsMenuAssociated() const {
  CString v;
  RegReadString(HKEY_LOCAL_MACHINE, GetProductKey(), L"OpenMni", v, 0);
  return v != L"1";
}

bool CSetupGlobeInfo::GetOpenExeSwitch() const {
  CString v;
  RegReadString(HKEY_LOCAL_MACHINE, GetProductKey(), L"OpenExe", v, 0);
  // Here "1" means on, the reverse of the two values above, and a missing value also means on.
  return v.IsEmpty() || v == L"1";
}

CString CSetupGlobeInfo::GetModuleFolder(const AcadReleaseRecord& record) const {
  CString folder;
  // For R17.1 this gives "Sys17", or "Sys17x64" in the 64-bit view.
  folder.Format(L"%sSys%d", m_installFolder.GetString(), record.GetMajorVersion());
  if (record.view == 1) folder += L"x64";
  return folder;
}

bool CSetupGlobeInfo::HasModuleFolder(const AcadReleaseRecord& record) const {
  return record.GetMajorVersion() >= 0 && IsFolder(GetModuleFolder(record));
}

bool CSetupGlobeInfo::IsCompleteRecord(const AcadReleaseRecord& r) {
  return !r.productKey.IsEmpty() && !r.acadFolder.IsEmpty() && !r.productName.IsEmpty() && !r.language.IsEmpty();
}

// --- the release set -----------------------------------------------------------------
void AcadReleaseSet::EnumerateAcadReleases() {
  m_records.clear();
  for (int view = 0; view < (IsWow64() ? 2 : 1); view++)
    for (int family = 0; family < 8; family++) EnumerateFamilyReleases(family, view);
  // Must follow the enumeration, which sets the default start to the first record and would
  // overwrite the saved choice.
  LoadDefaultStart();
}

void AcadReleaseSet::EnumerateFamilyReleases(int family, int view) {
  if (family != 0) return;  // only AutoCAD has a root key
  CSetupGlobeInfo* info = SetupGlobeInfo();
  CStringArray releases;
  RegEnumSubKeys(HKEY_LOCAL_MACHINE, kAcadRoot, releases, view);
  for (INT_PTR i = 0; i < releases.GetSize(); i++) {
    // Carries just the release key and view, enough to test the module folder before the products
    // are read.
    AcadReleaseRecord probe;
    probe.releaseKey = releases[i];
    probe.view = view;
    if (!info->HasModuleFolder(probe)) continue;
    CStringArray products;
    RegEnumSubKeys(HKEY_LOCAL_MACHINE, probe.GetReleasePath(), products, view);
    for (INT_PTR k = 0; k < products.GetSize(); k++) {
      AcadReleaseRecord r = probe;
      r.family = family;
      r.productKey = products[k];
      const CString path = r.GetProductPath();
      RegReadString(HKEY_LOCAL_MACHINE, path, L"AcadLocation", r.acadFolder, view);
      RegReadString(HKEY_LOCAL_MACHINE, path, L"ProductName", r.productName, view);
      RegReadString(HKEY_LOCAL_MACHINE, path, L"Language", r.language, view);
      // A product key lacking its folder, name or language is not offered as an installed product.
      if (!CSetupGlobeInfo::IsCompleteRecord(r)) continue;
      CStringArray profiles;
      // Profiles belong to the current user, so a product this user has no profiles for is still
      // added, with an empty profile list.
      RegEnumSubKeys(HKEY_CURRENT_USER, path + L"\\Profiles", profiles, view);
      for (INT_PTR p = 0; p < profiles.GetSize(); p++) {
        // The read leaves this text alone when the value is missing, so a profile is on unless it
        // holds exactly "FALSE".
        CString value = L"TRUE";
        RegReadString(HKEY_CURRENT_USER, path + L"\\Profiles\\" + profiles[p], info->GetProfileValueName(), value, view);
        AcadProfileSwitch s;
        s.name = profiles[p];
        s.on = value == L"FALSE" ? 0 : 1;
        r.profiles.push_back(s);
      }
      m_records.push_back(r);
    }
  }
  // With nothing found, the default start keeps its former content.
  if (!m_records.empty()) m_defaultStart = m_records.front();
}

void AcadReleaseSet::LoadDefaultStart() {
  const CString key = SetupGlobeInfo()->GetProductKey() + L"\\DefaultAcadProfile";
  CString app;
  // Read from view 0 whatever the product's own view is, matching SaveDefaultStart.
  if (RegReadString(HKEY_LOCAL_MACHINE, key, L"AppName", app, 0) == ERROR_SUCCESS) {
    CStringArray parts;
    // "R17.1\ACAD-6001:804" splits into release key and product key. The record's folder, names
    // and profiles are not touched here.
    SplitText(app, L"\\", parts);
    if (parts.GetSize() > 0) m_defaultStart.releaseKey = parts[0];
    if (parts.GetSize() > 1) m_defaultStart.productKey = parts[1];
  }
  RegReadString(HKEY_LOCAL_MACHINE, key, L"Parameter", m_defaultStart.profileToStart, 0);
  CString platform;
  if (RegReadString(HKEY_LOCAL_MACHINE, key, L"Platform", platform, 0) == ERROR_SUCCESS)
    m_defaultStart.view = _wtoi(platform);
}

void AcadReleaseSet::SaveDefaultStart() {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  const CString key = info->GetProductKey() + L"\\DefaultAcadProfile";
  const struct {
    const wchar_t* name;
    CString data;
  } values[] = {{L"AppName", m_defaultStart.releaseKey + L"\\" + m_defaultStart.productKey},
                {L"Parameter", m_defaultStart.profileToStart},
                {L"Platform", NumberToText(m_defaultStart.view)}};
  // One failed value does not stop the others; each failure is noted by its value name.
  for (const auto& v : values)
    if (RegWriteString(HKEY_LOCAL_MACHINE, key, v.data, v.name, 0) != ERROR_SUCCESS)
      info->NoteFailure(L"HKEY_LOCAL_MACHINE\\" + key + L" " + v.name);
}

bool AcadReleaseSet::HasReleaseOfMajor(int major, int family) const {
  for (const auto& r : m_records)
    if (r.GetMajorVersion() == major && r.family == family) return true;
  return false;
}

bool AcadReleaseSet::HasView64Release() const {
  for (const auto& r : m_records)
    if (r.view == 1) return true;
  return false;
}

// --- registry helpers ------------------------------------------------------------------
bool RegEnumSubKeys(HKEY root, const CString& key, CStringArray& out, int view) {
  HKEY k = nullptr;
  // A key that cannot be opened leaves out as it was; an existing key without sub-keys empties it.
  if (RegOpenKeyExW(root, key, 0, KEY_READ | ViewFlag(view), &k) != ERROR_SUCCESS) return false;
  out.RemoveAll();
  for (DWORD i = 0;; i++) {
    // Registry key names have at most 255 characters, so 256 leaves room for the terminator.
    wchar_t name[256];
    // Set anew on each pass, because the call replaces it with the length of the name found.
    DWORD len = 256;
    if (RegEnumKeyExW(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.Add(name);
  }
  RegCloseKey(k);
  return true;
}

LONG RegReadString(HKEY root, const CString& key, const CString& value, CString& out, int view) {
  return ReadRegText(root, key, value, out, ViewFlag(view));
}

LONG RegWriteString(HKEY root, const CString& key, const CString& data, const CString& value, int view) {
  HKEY k = nullptr;
  // Opens the key, or creates it with any missing parents.
  LONG rc = RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS | ViewFlag(view), nullptr, &k, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // An empty value name writes the key's default value. The size is in bytes with the terminator:
  // "1" takes 4.
  rc = RegSetValueExW(k, value.IsEmpty() ? nullptr : value.GetString(), 0, REG_SZ,
                      reinterpret_cast<const BYTE*>(data.GetString()),
                      static_cast<DWORD>((data.GetLength() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  return rc;
}

LONG RegWriteDword(HKEY root, const CString& key, DWORD number, const CString& value, int view) {
  HKEY k = nullptr;
  LONG rc = RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS | ViewFlag(view), nullptr, &k, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(k, value.IsEmpty() ? nullptr : value.GetString(), 0, REG_DWORD,
                      reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(k);
  return rc;
}

LONG RegDeleteTreeIn(HKEY root, const CString& key, int view) {
  HKEY k = nullptr;
  LONG rc = RegOpenKeyExW(root, key, 0, KEY_ALL_ACCESS | ViewFlag(view), &k);
  // Nothing to delete counts as done, so removal can be run again.
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  // With no sub-key named, this empties the key but leaves the key itself, which RegDeleteKeyExW
  // removes next.
  rc = RegDeleteTreeW(k, nullptr);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) return rc;
  // The view has to be given again, since this call goes by path and not by the opened handle.
  rc = RegDeleteKeyExW(root, key, ViewFlag(view), 0);
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

LONG RegDeleteValueIn(HKEY root, const CString& key, const CString& value, int view) {
  HKEY k = nullptr;
  LONG rc = RegOpenKeyExW(root, key, 0, KEY_ALL_ACCESS | ViewFlag(view), &k);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegDeleteValueW(k, value.IsEmpty() ? nullptr : value.GetString());
  RegCloseKey(k);
  // The key exists but the value does not: that is success as well.
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

// The set-up is the 32-bit program on 64-bit Windows: both views exist.
bool IsWow64() { return sizeof(void*) == 8; }

CString NumberToText(double number) {
  CString text;
  text.Format(L"%f", number);
  // "%f" writes six decimals: 17.5 gives "17.500000" and then "17.5", and 100 gives "100". The
  // check for a point protects the zeros of a whole number.
  if (text.Find(L'.') >= 0) {
    text.TrimRight(L'0');
    text.TrimRight(L'.');
  }
  return text;
}

// Adds to out without clearing it, which lets the recursion gather into one list.
void ListFiles(const CString& folder, CStringArray& out, bool withSubFolders, const CString& patterns) {
  CStringArray pats;
  SplitText(patterns, L"|", pats);
  CStringArray subs;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(JoinPath(folder, L"*.*"), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const CString name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    const CString full = JoinPath(folder, name);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      subs.Add(full);
      continue;
    }
    // No patterns means every file is taken. A pattern may be a wildcard such as "*.shx" or a bare
    // extension with its point, ".shx".
    bool take = pats.GetSize() == 0;
    for (INT_PTR i = 0; i < pats.GetSize() && !take; i++)
      take = PathMatchSpecW(full, pats[i]) || pats[i].CompareNoCase(GetFileExt(full)) == 0;
    if (take) out.Add(full);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  // Done after the search handle is closed, so a deep tree does not hold one open per level.
  if (withSubFolders)
    for (INT_PTR i = 0; i < subs.GetSize(); i++) ListFiles(subs[i], out, true, patterns);
}

// One level only, as full paths without a closing separator, so GetFileNameWithExt can take the
// folder name from them.
void ListSubFolders(const CString& folder, CStringArray& out) {
  out.RemoveAll();
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(JoinPath(folder, L"*.*"), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const CString name = fd.cFileName;
    if (name != L"." && name != L".." && (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      out.Add(JoinPath(folder, name));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

CString JoinPath(const CString& folder, const CString& name) {
  CString f = folder, n = name;
  // Leaves exactly one separator at the joint: "C:\A\" and "\b" give "C:\A\b". An empty folder
  // gives "\b".
  f.TrimRight(L"\\/");
  n.TrimLeft(L"\\/");
  return f + L"\\" + n;
}

CString GetFileNameWithExt(const CString& path) { return path.Mid(LastSeparator(path) + 1); }

CString GetFileTitle(const CString& path) {
  const CString name = GetFileNameWithExt(path);
  // Only the last point counts: "a.b.txt" has the title "a.b".
  const int dot = name.ReverseFind(L'.');
  return dot < 0 ? name : name.Left(dot);
}

CString GetFileExt(const CString& path) {
  const CString name = GetFileNameWithExt(path);
  const int dot = name.ReverseFind(L'.');
  // The point stays with the extension, as ListFiles expects in its comparison.
  return dot < 0 ? CString() : name.Mid(dot);
}

int FindInList(const CStringArray& list, const CString& text, bool caseMatters) {
  for (INT_PTR i = 0; i < list.GetSize(); i++)
    if (caseMatters ? list[i] == text : list[i].CompareNoCase(text) == 0) return static_cast<int>(i);
  // -1 stands for not found; otherwise the first match is returned.
  return -1;
}

CString JoinList(const CStringArray& list, const CString& separator, bool keepEmpty) {
  CString out;
  for (INT_PTR i = 0; i < list.GetSize(); i++)
    if (keepEmpty || !list[i].IsEmpty()) out += list[i] + separator;
  out.TrimRight(separator);
  return out;
}

void SplitText(const CString& text, const CString& separator, CStringArray& out) {
  out.RemoveAll();
  // An empty separator cannot split, so the text stays whole.
  if (separator.IsEmpty()) {
    if (!text.IsEmpty()) out.Add(text);
    return;
  }
  int start = 0;
  for (int p = text.Find(separator, start); p >= 0; p = text.Find(separator, start)) {
    out.Add(text.Mid(start, p - start));
    start = p + separator.GetLength();
  }
  // An empty piece at the end is dropped, one in the middle is kept: "a||b" gives three pieces,
  // "a|" only one.
  if (start < text.GetLength()) out.Add(text.Mid(start));
}

int ReadTextLines(const CString& path, CStringArray& out) {
  out.RemoveAll();
  const int read = ReadAnsiTextLines(path, out);
  // Shown for a read error only; a file that cannot be opened gives 0 without a message.
  if (read < 0) AfxMessageBox(L"Unable to load Dwg list");
  return read;
}
