// The script plug-in's global object and its named functions.
#include "QnGlobeInfo.h"

#include <windows.h>

#include "DataFile.h"
#include "FrmACAD.h"
#include "QnAcadInput.h"
#include "STDFunctionTable.h"
#include "STDGlobeInfo.h"
#include "aced.h"

namespace {

// Ties the script plug-in to its host through one static object and two constant tables. Init
// finds the module's folder, loads the language and registers the handlers of kNamedFunctions;
// Close is its counterpart, destroying the frames still held and withdrawing the handlers, so it
// has to run before the module is unloaded. The frame pointers are shared with the commands that
// work on those frames. Settings are not cached here: GetSetting and SetSetting go to the ini file
// on each call.
CQnGlobeInfo g_qnGlobeInfo;

// Scripts reach them as "QN_" + the name they call.
const QnNamedFunction kNamedFunctions[] = {
    {L"QN_AcadSelPoint", &QN_AcadSelPoint}, {L"QN_AcadSelVector", &QN_AcadSelVector},
    {L"QN_AcadDistance", &QN_AcadDistance}, {L"QN_AcadSelAngle", &QN_AcadSelAngle},
    {L"QN_AcadAngle", &QN_AcadAngle},       {L"QN_AcadSelText", &QN_AcadSelText},
    {L"QN_AcadText", &QN_AcadText},         {L"QN_scriptEdit", &QN_scriptEdit},
    {L"QN_OpenRunScript", &QN_OpenRunScript}, {L"QN_OpenFrameParam", &QN_OpenFrameParam},
    {L"QN_OpenFrameScript", &QN_OpenFrameScript}, {L"QN_OpenMniMenu", &QN_OpenMniMenu},
};

const QnSetting kSettings[] = {
    {L"QN_RUN", L"sQnfFile", L""},  {L"QN_RUN", L"sTxtFile", L""},      {L"QN_OPEN", L"sQnfFile", L""},
    {L"QN_MODIFY", L"sQnfFile", L""}, {L"QN_CODE", L"sPtBase", L"0,0,0"}, {L"QN_MENU", L"MENUFILE", L""},
};

}  // namespace

const QnSetting* QnSettings(int& count) {
  count = static_cast<int>(sizeof(kSettings) / sizeof(kSettings[0]));
  return kSettings;
}

CQnGlobeInfo* QnGlobeInfo() { return &g_qnGlobeInfo; }

const QnNamedFunction* QnNamedFunctions(int& count) {
  count = static_cast<int>(sizeof(kNamedFunctions) / sizeof(kNamedFunctions[0]));
  return kNamedFunctions;
}

CQnGlobeInfo::CQnGlobeInfo() : m_pFrameScript(nullptr), m_pFrameParam(nullptr) {}

CQnGlobeInfo::~CQnGlobeInfo() {}

void CQnGlobeInfo::Init() {
  m_sModulePath = acedGetAppName();
  // Both separators: the host names modules with either.
  const int cut = m_sModulePath.ReverseFind(L'\\') > m_sModulePath.ReverseFind(L'/') ? m_sModulePath.ReverseFind(L'\\')
                                                                                      : m_sModulePath.ReverseFind(L'/');
  // Keeps the separator, so a file name can be appended directly: in C:\cad\qn.arx the last one is
  // at 6, which leaves C:\cad\. With no separator cut is -1 and the name stays whole.
  if (cut >= 0) m_sModulePath = m_sModulePath.Left(cut + 1);
  m_Language.m_sLangPath = STDGlobeInfo()->GetLangPath() + L"Quennit\\";
  // Fails when the folder is already there, which is the usual case, so the result is not checked.
  // It makes one level: the parent has to exist.
  CreateDirectoryW(m_Language.m_sLangPath, NULL);
  m_Language.LoadLanguage(L"");
  int count = 0;
  const QnNamedFunction* functions = QnNamedFunctions(count);
  for (int i = 0; i < count; i++) STDGlobeInfo()->AddFunction(functions[i].name, functions[i].handler, 0);
}

void CQnGlobeInfo::Close() {
  if (m_pFrameScript) {
    m_pFrameScript->DestroyWindow();
    // Nulled so that a second Close, or a command looking for the frame, does not touch a
    // destroyed window.
    m_pFrameScript = nullptr;
  }
  if (m_pFrameParam) {
    m_pFrameParam->DestroyWindow();
    m_pFrameParam = nullptr;
  }
  // Gone with the module, as the object itself would be.
  m_cMenuOut = CRunJScriptOut();
  // Every entry of this module goes, wherever it sits among a name's
  // replaced entries: none may be called once the module is unloaded.
  STDFunctionTable()->DelModuleFunctions(reinterpret_cast<const void*>(&QN_AcadSelPoint));
}

CString CQnGlobeInfo::GetSettFile() { return STDGlobeInfo()->GetLocaPath() + L"Quennit.ini"; }

CString CQnGlobeInfo::GetSetting(const wchar_t* section, const wchar_t* key) {
  CString fallback;
  // Names match without regard to case; a pair missing from the table leaves the fallback empty.
  for (const QnSetting& s : kSettings)
    if (CString(section).CompareNoCase(s.section) == 0 && CString(key).CompareNoCase(s.key) == 0) fallback = s.defaultValue;
  CDataFile file(GetSettFile());
  return file.GetData(section, key, fallback);
}

void CQnGlobeInfo::SetSetting(const wchar_t* section, const wchar_t* key, const CString& value) {
  CDataFile file(GetSettFile());
  file.SetData(section, key, static_cast<LPCWSTR>(value));
}
