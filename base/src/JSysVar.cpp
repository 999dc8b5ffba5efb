// System variables over the configuration file.
#include "JSysVar.h"

#include "DataFile.h"
#include "STDGlobeInfo.h"

namespace {

// Every getter and setter here works in this one section, so a name is unique across all value
// types.
const wchar_t kSection[] = L"FKEY_BASE_CFG";

struct IntDefault {
  const wchar_t* name;
  int value;
};
const IntDefault kIntDefaults[] = {
    {L"SYS_B_CLASSISTOOLBAR", 1}, {L"SYS_B_PROFRM", 1},        {L"SYS_B_AUTOCADTOOLBAR", 0},
    {L"SYS_B_STATUSTOOLBAR", 1},  {L"DWG_B_STATATT", 1},       {L"DWG_N_STATNORP", 1},
    {L"SYS_N_BARVIRKEY", 81},     {L"SYS_N_BARMODKEY", 3},     {L"SYS_N_PROFRMVIRKEY", 50},
    {L"SYS_N_PROFRMMODKEY", 3},   {L"SYS_N_FULLVIRKEY", 115},  {L"SYS_N_FULLMODKEY", 4},
    {L"SYS_B_CUSTOMFULL", 1},     {L"SYS_B_FULLCMDVIEW", 0},   {L"SYS_B_CLASSISTOOLBAR_LOCK", 1},
    {L"DWG_PREVIEW_MODE", 0},     {L"SYS_QN_DRAW_GROUP", 1},   {L"SYS_MK_DRAW_GROUP", 0},
};

struct DoubleDefault {
  const wchar_t* name;
  double value;
};
const DoubleDefault kDoubleDefaults[] = {
    {L"SYS_MK_PRECISON", 0.01}, {L"DWG_D_DRAW_SCALE", 1.0}, {L"DWG_D_PLOT_SCALE", 1.0}};

CDataFile Config() { return CDataFile(CJSysVar::GetSettingFile()); }

}  // namespace

CString CJSysVar::GetSettingFile() { return STDGlobeInfo()->GetCfgsFile(); }

// Names match by exact case. One outside the table leaves value as the caller set it, and the
// result is 1 either way.
int CJSysVar::GetDefaultVar(CString name, int& value) {
  for (const IntDefault& d : kIntDefaults)
    if (name == d.name) value = d.value;
  return 1;
}

int CJSysVar::GetDefaultVar(CString name, double& value) {
  for (const DoubleDefault& d : kDoubleDefaults)
    if (name == d.name) value = d.value;
  return 1;
}

int CJSysVar::GetDefaultVar(CString, CString&) { return 1; }
int CJSysVar::GetDefaultVar(CString, CStringArray&) { return 1; }

// The table default goes into value first, because value then serves GetData as both fallback and
// target. For SYS_N_BARVIRKEY the fallback is therefore 81 whatever the caller passed in, while a
// name outside the table falls back to the caller's own number.
int CJSysVar::GetVar(CString name, int& value) {
  GetDefaultVar(name, value);
  CDataFile file = Config();
  file.GetData(kSection, name, value, value);
  return 1;
}

int CJSysVar::GetVar(CString name, double& value) {
  GetDefaultVar(name, value);
  CDataFile file = Config();
  file.GetData(kSection, name, value, value);
  return 1;
}

int CJSysVar::GetVar(CString name, CString& value) {
  CDataFile file = Config();
  file.GetData(kSection, name, value, value);
  return 1;
}

int CJSysVar::GetVar(CString name) {
  int value = 0;
  GetVar(name, value);
  return value;
}

// The entry under the name itself holds the item count, and the items sit under the name plus 0, 1
// and so on. With no count, seen as -1, the caller's array stays untouched, while a count of 0
// empties it.
int CJSysVar::GetVar(CString name, CStringArray& values) {
  CDataFile file = Config();
  const int count = file.GetData(kSection, name, -1);
  if (count == -1) return 1;
  values.RemoveAll();
  for (int i = 0; i < count; i++) {
    CString key;
    key.Format(L"%s%d", (LPCWSTR)name, i);
    // The items sit in the file, so a damaged count stops at the first
    // missing one instead of filling memory.
    const CString missing(L"\x01");
    CString item = file.GetData(kSection, key, missing);
    if (item == missing) {
      // The marker tells an absent item from one stored empty. An absent item becomes an empty
      // string so that later ones keep their index, unless more than 100000 are still due: with a
      // count of 200000 and item 5 absent, 199995 remain and the array ends at five items.
      if (count - i > 100000) break;
      item.Empty();
    }
    values.Add(item);
  }
  return 1;
}

int CJSysVar::SetVar(CString name, int value) {
  CDataFile file = Config();
  file.SetData(kSection, name, value);
  return 1;
}

int CJSysVar::SetVar(CString name, double value) {
  CDataFile file = Config();
  file.SetData(kSection, name, value);
  return 1;
}

int CJSysVar::SetVar(CString name, CString value) {
  CDataFile file = Config();
  file.SetData(kSection, name, (LPCWSTR)value);
  return 1;
}

int CJSysVar::SetVar(CString name, CStringArray& values) {
  CDataFile file = Config();
  // GetVar reads only as many items as this count says, so higher-numbered entries left by a
  // longer array are not read back.
  file.SetData(kSection, name, static_cast<int>(values.GetSize()));
  for (INT_PTR i = 0; i < values.GetSize(); i++) {
    CString key;
    key.Format(L"%s%d", (LPCWSTR)name, static_cast<int>(i));
    file.SetData(kSection, key, (LPCWSTR)values[i]);
  }
  return 1;
}
