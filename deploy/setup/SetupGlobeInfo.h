#pragma once
// The set-up program's global object: the install folder, the names the suite
// registers under, the plug-in list and the AutoCAD products installed, with
// the registry, file and text helpers around it.
#include <afx.h>
#include <windows.h>

#include <vector>

#include "PluginList.h"

// Registry views: 0 the program's own (32-bit) view, 1 the 64-bit view.
struct AcadProfileSwitch {
  CString name;
  int on = 1;  // 1: the loader loads the suite in this profile
};

// One installed AutoCAD product of one release, seen in one registry view.
struct AcadReleaseRecord {
  CString releaseKey;  // "R17.1"
  CString productKey;  // "ACAD-6001:804"
  int family = 0;      // 0: AutoCAD
  int view = 0;
  std::vector<AcadProfileSwitch> profiles;
  CString profileToStart;  // the default start record's only
  CString acadFolder;      // "AcadLocation"
  CString productName;
  CString language;

  int GetMajorVersion() const;
  double GetVersionNumber() const;
  CString GetDisplayName() const;
  // "Software\Autodesk\AutoCAD\<release>" and "...\<product>"
  CString GetReleasePath() const;
  CString GetProductPath() const;
};

class AcadReleaseSet {
 public:
  std::vector<AcadReleaseRecord> m_records;
  AcadReleaseRecord m_defaultStart;
  int m_copyFonts = 0;

  void EnumerateAcadReleases();
  void LoadDefaultStart();
  void SaveDefaultStart();
  bool HasReleaseOfMajor(int major, int family) const;
  bool HasView64Release() const;

 private:
  void EnumerateFamilyReleases(int family, int view);
};

class CSetupGlobeInfo {
 public:
  CSetupGlobeInfo();

  // At start: the program's folder is the install folder.
  void Init();
  // The same for a given install folder (ending with a separator).
  void InitAt(const CString& installFolder);
  void Close() {}

  CString GetPluginListPath() const { return m_installFolder + L"Acad.rx"; }
  CString GetScriptProgramPath() const { return m_installFolder + L"Sys\\Ostrevin.exe"; }
  bool HasScriptProgram() const;
  CString GetSupportFolder(bool create = false) const;
  CString GetShxFontsFolder(bool create = false) const;
  CString GetHelpFile() const { return m_installFolder + L"HELP\\Zarnek.chm"; }
  static CString GetProductRootKey() { return L"Software\\Zarnek"; }
  CString GetProductKey() const { return GetProductRootKey() + L"\\" + m_appName; }
  CString GetLoaderFileName() const { return m_loaderFile; }
  CString GetApplicationName() const { return m_appName; }
  CString GetProfileValueName() const { return m_profileValue; }

  int GetOpenScriptMode() const;
  bool IsScriptAssociated() const;
  bool IsMenuAssociated() const;
  bool GetOpenExeSwitch() const;

  // The module folder of a record: "<install>Sys<major>[x64]" when it exists.
  bool HasModuleFolder(const AcadReleaseRecord& record) const;
  CString GetModuleFolder(const AcadReleaseRecord& record) const;
  static bool IsCompleteRecord(const AcadReleaseRecord& record);

  // What failed while registering (registry writes, copies, starts), one line each.
  void NoteFailure(const CString& what) { m_failures.push_back(what); }

  CString m_installFolder;
  CString m_previousInstallFolder;
  CString m_appName;
  CString m_loaderFile;
  CString m_profileValue;
  int m_nameChanged;
  int m_loaderNameIsDefault;
  PluginList m_plugins;
  AcadReleaseSet m_releases;
  std::vector<CString> m_failures;
};

CSetupGlobeInfo* SetupGlobeInfo();

// --- registry, file and text helpers ------------------------------------------------
bool RegEnumSubKeys(HKEY root, const CString& key, CStringArray& out, int view);
// Reads a string value of any length; out changes only on success.
LONG RegReadString(HKEY root, const CString& key, const CString& value, CString& out, int view);
LONG RegWriteString(HKEY root, const CString& key, const CString& data, const CString& value, int view);
LONG RegWriteDword(HKEY root, const CString& key, DWORD number, const CString& value, int view);
// Deletes the key with its sub-keys; ERROR_SUCCESS also when it was not there.
LONG RegDeleteTreeIn(HKEY root, const CString& key, int view);
// Deletes a value; ERROR_SUCCESS also when it was not there.
LONG RegDeleteValueIn(HKEY root, const CString& key, const CString& value, int view);
bool IsWow64();
CString NumberToText(double number);
void ListFiles(const CString& folder, CStringArray& out, bool withSubFolders, const CString& patterns);
void ListSubFolders(const CString& folder, CStringArray& out);
CString JoinPath(const CString& folder, const CString& name);
CString GetFileTitle(const CString& path);
CString GetFileNameWithExt(const CString& path);
CString GetFileExt(const CString& path);
int FindInList(const CStringArray& list, const CString& text, bool caseMatters);
CString JoinList(const CStringArray& list, const CString& separator, bool keepEmpty);
void SplitText(const CString& text, const CString& separator, CStringArray& out);
// 1 read, 0 cannot open, -1 a read error (lines so far kept; "Unable to load Dwg list" shown).
int ReadTextLines(const CString& path, CStringArray& out);
