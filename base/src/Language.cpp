// Language files: translations read from the current language's INI file
// on every call.
#include "Language.h"

#include <afxwin.h>
#include <zkwin.h>

#include <map>
#include <mutex>
#include <utility>

#include "DataFile.h"
#include "STDGlobeInfo.h"

namespace {

// Counted in wide characters with the terminator, so ReadString cuts a value after 999 characters.
const DWORD kBuffer = 1000;

// Built on first use, so a module may register its data even while static objects are still being
// constructed. The key is the module and the low 16 bits of the id.
std::map<std::pair<HINSTANCE, int>, std::string>& OwnerData() {
  static std::map<std::pair<HINSTANCE, int>, std::string> data;
  return data;
}

CString ReadString(const CString& file, const CString& section, const CString& key, const CString& def) {
  wchar_t buffer[kBuffer] = {0};
  GetPrivateProfileStringW(section, key, def, buffer, kBuffer, file);
  return CString(buffer);
}

// The "*.ini" files of a folder, in the folder's order.
void ListIniFiles(const CString& folder, CStringArray& files) {
  // The folder must end in a separator, because the pattern and the names found are appended
  // straight to it.
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(folder + L"*.ini", &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const CString name = found.cFileName;
    if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    files.Add(folder + name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
}

// The built-in files (UTF-8 with a byte-order mark).
const char kEnglish[] =
    "\xEF\xBB\xBF[Setting]\r\nLanguage=English\r\n[String]\r\n"
    "Yes=Yes\r\nNo=No\r\nOK=OK\r\nCancel=Cancel\r\n";
const char kChinese[] =
    "\xEF\xBB\xBF[Setting]\r\nLanguage=Chinese\r\n[String]\r\n"
    "Yes=\xE6\x98\xAF\r\nNo=\xE5\x90\xA6\r\nOK=\xE7\xA1\xAE\xE5\xAE\x9A\r\nCancel=\xE5\x8F\x96\xE6\xB6\x88\r\n";

}  // namespace

void RegisterOwnerData(HINSTANCE module, int id, const std::string& bytes) {
  // Registering the same module and id again replaces the earlier bytes.
  OwnerData()[std::make_pair(module, id & 0xFFFF)] = bytes;
}

void RemoveOwnerData(HINSTANCE module) {
  auto& data = OwnerData();
  // The iterator that erase returns is the next valid one; stepping on from the erased entry would
  // not be allowed.
  for (auto it = data.begin(); it != data.end();) it = it->first.first == module ? data.erase(it) : std::next(it);
}

void RegisterBuiltInLanguages(HINSTANCE module) {
  // The size less one leaves out the literal's terminating null, which would otherwise end up in
  // the written file.
  RegisterOwnerData(module, 6000, std::string(kEnglish, sizeof(kEnglish) - 1));
  RegisterOwnerData(module, 6001, std::string(kChinese, sizeof(kChinese) - 1));
}

CLanguage::CLanguage() {}
CLanguage::CLanguage(const CLanguage& other) : m_sLangPath(other.m_sLangPath) {}
CLanguage& CLanguage::operator=(const CLanguage& other) {
  m_sLangPath = other.m_sLangPath;
  return *this;
}
CLanguage::~CLanguage() {}

CString CLanguage::GetCurLanguage() {
  const CString name = ReadString(STDGlobeInfo()->GetSettFile(), L"Setting", L"Language", L"");
  return name.IsEmpty() ? CString(L"Chinese") : name;
}

void CLanguage::SetCurLanguage(CString name) {
  WritePrivateProfileStringW(L"Setting", L"Language", name, STDGlobeInfo()->GetSettFile());
}

// The language name doubles as the file name, so a file is read here only if it is called after
// the language it declares. m_sLangPath has to end in a separator.
CString CLanguage::GetCurLanguagePath() {
  CString path;
  path.Format(L"%s%s.ini", (LPCWSTR)m_sLangPath, (LPCWSTR)GetCurLanguage());
  return path;
}

// On entry value holds the fallback, and it comes back when the key is absent. An INI value fits
// on one line, so line breaks are written as a backslash and an n and turned into real ones here,
// in the fallback as well.
int CLanguage::LoadStringW(CString key, CString& value) {
  CString text = ReadString(GetCurLanguagePath(), L"String", key, value);
  text.Replace(L"\\n", L"\n");
  value = text;
  return 1;
}

CString CLanguage::LoadStringW(CString key) {
  CString value = L"Not found";
  LoadStringW(key, value);
  return value;
}

// Keys are built from numbers: dialog 120 takes its title from IDD120_Title and its control 5 from
// IDD120_5. A window without an entry keeps its text. The walk covers direct children only, and
// controls that share an id share one text.
void CLanguage::SetDialogStrings(CWnd* dialog, UINT id) {
  if (!dialog) return;
  const CString file = GetCurLanguagePath();
  CString key;
  key.Format(L"IDD%d_Title", (int)id);
  CString text = ReadString(file, L"String", key, L"");
  if (!text.IsEmpty()) dialog->SetWindowTextW(text);
  for (CWnd* child = dialog->GetWindow(GW_CHILD); child; child = child->GetNextWindow(GW_HWNDNEXT)) {
    key.Format(L"IDD%d_%d", (int)id, child->GetDlgCtrlID());
    text = ReadString(file, L"String", key, L"");
    if (!text.IsEmpty()) child->SetWindowTextW(text);
  }
}

void CLanguage::LoadAllLanguage(CStringArray& names, CString& current) {
  names.RemoveAll();
  CStringArray files;
  ListIniFiles(m_sLangPath, files);
  for (INT_PTR i = 0; i < files.GetSize(); i++) {
    CDataFile file(files[i]);
    // The list shows the name declared inside each file, not the file name; a file that declares
    // none is left out.
    const CString name = file.GetData(L"Setting", L"Language", CString());
    if (!name.IsEmpty()) names.Add(name);
  }
  current = GetCurLanguage();
}

// An empty name means the current language. The name must equal, case included, what some file in
// the folder declares. If none does, the built-in files are put in place where absent and Chinese
// becomes the current language, whatever name was asked for.
void CLanguage::LoadLanguage(CString name) {
  CString wanted = name.IsEmpty() ? GetCurLanguage() : name;
  CStringArray files;
  ListIniFiles(m_sLangPath, files);
  bool found = false;
  for (INT_PTR i = 0; i < files.GetSize() && !found; i++) {
    const CString declared = ReadString(files[i], L"Setting", L"Language", L"");
    found = !declared.IsEmpty() && declared == wanted;
  }
  if (!found) {
    CreateDirectoryW(m_sLangPath, NULL);
    // A file of that name already there is the user's and stays.
    const CString english = m_sLangPath + L"English.ini", chinese = m_sLangPath + L"Chinese.ini";
    if (GetFileAttributesW(english) == INVALID_FILE_ATTRIBUTES) MakeResource(6000, english);
    if (GetFileAttributesW(chinese) == INVALID_FILE_ATTRIBUTES) MakeResource(6001, chinese);
    wanted = L"Chinese";
  }
  SetCurLanguage(wanted);
}

// Returns 0 when no module has registered bytes under this id, and otherwise whether the save
// succeeded. The fallback search takes the first match in the map's order.
int CLanguage::MakeResource(int id, CString path) {
  const auto& data = OwnerData();
  const int key = id & 0xFFFF;
  // The current resource module first, then every module that has one.
  auto it = data.find(std::make_pair(AfxGetResourceHandle(), key));
  if (it == data.end())
    for (auto i = data.begin(); i != data.end() && it == data.end(); ++i)
      if (i->first.second == key) it = i;
  if (it == data.end()) return 0;
  // A default made from the module's own text, saved as settings are: whole
  // at once, its flush to the disk left to the settling thread, so a first
  // start does not wait for the disk once per file.
  return ZkSaveFileFlushLater(std::wstring(path.GetString()), it->second.data(), it->second.size()) ? 1 : 0;
}
