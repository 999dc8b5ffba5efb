// The table library's global object, its settings file "Table.ini", the
// symbol list and the library's entry.
#include "TableGlobeInfo.h"

#include <afxwin.h>
#include <windows.h>
#include <winprofile.h>
#include <zkwin.h>

#include <vector>

#include "STDGlobeInfo.h"
#include "GridInternal.h"

namespace {
const wchar_t* const kSection = L"AcDlgVar";
const wchar_t* const kPrefix = L"TurnText";

// Every occurrence of `from` replaced by `to`; an empty `from` replaces nothing.
void ReplaceAll(CString& text, const CString& from, const CString& to) {
  if (!from.IsEmpty()) text.Replace(from, to);
}

bool HasPrefixNoCase(const CString& key, const CString& prefix) {
  return key.GetLength() >= prefix.GetLength() && key.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

// The "key=value" lines of a section as the profile functions hand them out.
std::vector<CString> SectionLines(const CString& section, const CString& path) {
  std::vector<CString> lines;
  std::vector<wchar_t> buffer(4096);
  for (;;) {
    const DWORD got = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), path);
    if (got + 2 < buffer.size() || buffer.size() > (1u << 24)) break;
    buffer.resize(buffer.size() * 4);
  }
  for (const wchar_t* p = buffer.data(); *p; p += wcslen(p) + 1) lines.emplace_back(p);
  return lines;
}
}  // namespace

CTableGlobeInfo::CTableGlobeInfo() : m_nDragGridID(0), m_bDragStarted(0) {
  m_DragCell.Reset();
  m_DragImage.Reset();
  m_LinkExcel.Reset();
}

CTableGlobeInfo::CTableGlobeInfo(const CTableGlobeInfo& other) : m_nDragGridID(0), m_bDragStarted(0) { *this = other; }

CTableGlobeInfo& CTableGlobeInfo::operator=(const CTableGlobeInfo& other) {
  if (this == &other) return *this;
  m_Language = other.m_Language;
  m_CopyTable = other.m_CopyTable;
  m_DragCell = other.m_DragCell;
  m_DragImage = other.m_DragImage;
  m_nDragGridID = other.m_nDragGridID;
  m_bDragStarted = other.m_bDragStarted;
  m_LinkExcel = other.m_LinkExcel;
  m_TurnText = other.m_TurnText;
  return *this;
}

CTableGlobeInfo::~CTableGlobeInfo() {}

void CTableGlobeInfo::Init() {
  m_Language.m_sLangPath = STDGlobeInfo()->GetLangPath() + L"Gorsel\\";
  // An existing folder is no error; a failure only means no language files.
  CreateDirectoryW(m_Language.m_sLangPath, NULL);
  LoadTurnText();
}

void CTableGlobeInfo::Close() {}

CString CTableGlobeInfo::GetSettFile() { return STDGlobeInfo()->GetLocaPath() + L"Table.ini"; }

void CTableGlobeInfo::LoadTurnText() {
  m_TurnText.LoadDataToINI(kSection, kPrefix, GetSettFile());
  if (m_TurnText.GetSize() > 0) return;
  BillItem degree(L"(d)", CString(L"%%d"), L"度数符号");
  BillItem plusMinus(L"(p)", CString(L"%%p"), L"正负符号");
  BillItem diameter(L"(c)", CString(L"%%c"), L"直径符号");
  m_TurnText.Add(degree);
  m_TurnText.Add(plusMinus);
  m_TurnText.Add(diameter);
}

void CTableGlobeInfo::SaveTurnText() {
  // The record's INI form (BillRecord::SaveDataToINI's keys), written with
  // the section's other keys in one save instead of one save per key, so a
  // failed save cannot leave half a list. Keys of a longer earlier list go.
  const CString path = GetSettFile();
  std::vector<CString> lines;
  for (const CString& line : SectionLines(kSection, path))
    if (!HasPrefixNoCase(line, kPrefix)) lines.push_back(line);
  auto add = [&](const CString& key, const CString& value) { lines.push_back(key + L"=" + value); };
  add(CString(kPrefix) + L"m_sName", m_TurnText.m_sName);
  CString count;
  count.Format(L"%d", static_cast<int>(m_TurnText.GetSize()));
  add(CString(kPrefix) + L"nCount", count);
  for (INT_PTR i = 0; i < m_TurnText.GetSize(); i++) {
    const CString item = gorsel_bill::ItemPrefix(kPrefix, i);
    const BillItem& it = m_TurnText[i];
    add(item + L"m_sName", it.m_sName);
    add(item + L"m_sValue", it.m_sValue);
    add(item + L"m_sInfo", it.m_sInfo);
  }
  std::wstring block;
  for (const CString& line : lines) {
    block += static_cast<const wchar_t*>(line);
    block += L'\0';
  }
  block += L'\0';
  WritePrivateProfileSectionW(kSection, block.c_str(), path);
}

CString CTableGlobeInfo::TurnTextDwg2Dlg(CString text) {
  for (INT_PTR i = 0; i < m_TurnText.GetSize(); i++) ReplaceAll(text, m_TurnText[i].m_sValue, m_TurnText[i].m_sName);
  return text;
}

CString CTableGlobeInfo::TurnTextDlg2Dwg(CString text) {
  for (INT_PTR i = 0; i < m_TurnText.GetSize(); i++) ReplaceAll(text, m_TurnText[i].m_sName, m_TurnText[i].m_sValue);
  return text;
}

// --- the library's entry -------------------------------------------------------
// The object and the entry live in this one file, so the object is built
// before the entry runs Init and outlives its Close.
namespace {

CTableGlobeInfo g_tableGlobeInfo;
HINSTANCE g_hGorselInstance = NULL;
AFX_EXTENSION_MODULE g_gorselModule = {FALSE, NULL, NULL, NULL};

struct ModuleEntry {
  bool loaded = false;
  ModuleEntry() {
    HMODULE self = ZkModuleOf(reinterpret_cast<const void*>(&TableGlobeInfo));
    if (!AfxInitExtensionModule(g_gorselModule, self)) return;
    g_hGorselInstance = self;
    STDGlobeInfo()->m_hModule[4] = self;
    new CDynLinkLibrary(g_gorselModule);
    g_tableGlobeInfo.Init();
    GridRegisterResources(self);
    loaded = true;
  }
  ~ModuleEntry() {
    if (!loaded) return;
    STDGlobeInfo()->WndCloseModule(g_hGorselInstance);
    g_tableGlobeInfo.Close();
    STDGlobeInfo()->m_hModule[4] = NULL;
    g_hGorselInstance = NULL;
    AfxTermExtensionModule(g_gorselModule);
  }
};
ModuleEntry g_entry;

}  // namespace

CTableGlobeInfo* TableGlobeInfo() { return &g_tableGlobeInfo; }
HINSTANCE GorselInstance() { return g_hGorselInstance; }
