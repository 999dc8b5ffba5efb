// The set-up program's start-up: the command-line words.
#include "SetupApp.h"

#include <cstdio>

#include "SetupGlobeInfo.h"
#include "SetupRegister.h"
#include "StartOptionsDlg.h"

namespace {
// Runs the set-up for one command-line word, from start to exit code. InitInstance first fills the
// global object, then RunSetupWord registers, unregisters, starts AutoCAD or shows the options
// dialog. Steps that fail leave a line in the shared failure list, and ReportFailures turns that
// list into one message and the exit code.
const wchar_t kNoAutoCAD[] = L"您的计算机没有安装 AutoCAD 软件！\n请安装后重新运行设置！";

// Registration goes on past failures; what failed is told at the end.
int ReportFailures() {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  if (info->m_failures.empty()) return 0;
  CString text = L"Some changes could not be made:";
  for (const CString& f : info->m_failures) text += L"\n" + f;
  // Emptied so that a later report does not repeat these lines.
  info->m_failures.clear();
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  return 1;
}

// The first line of "Hollimer.rx" naming a script or picture menu.
bool HandOverListedFile() {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  const CString list = info->m_installFolder + L"Hollimer.rx";
  if (GetFileAttributesW(list) == INVALID_FILE_ATTRIBUTES) return false;
  CStringArray lines;
  ReadTextLines(list, lines);
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    CString lower = lines[i];
    lower.MakeLower();
    // The ending is looked for anywhere in the lowered copy, so "Tools.MNI" counts; the line is
    // handed over in its own case.
    if (lower.Find(L".qnf") < 0 && lower.Find(L".mni") < 0) continue;
    StartScriptProgram(lines[i]);
    return true;
  }
  return false;
}
}  // namespace

int RunSetupWord(const CString& word, bool* handedOver) {
  CSetupGlobeInfo* info = SetupGlobeInfo();
  if (handedOver) *handedOver = false;
  info->m_failures.clear();
  // Without a script program or a fitting line, an empty word falls through to the dialog.
  if (word.IsEmpty() && info->HasScriptProgram() && HandOverListedFile()) {
    if (handedOver) *handedOver = true;
    return ReportFailures();
  }
  if (word == L"start" || word == L"quennit") {
    if (!info->m_releases.m_records.empty()) StartDefaultAcad();
    else if (word == L"quennit") StartScriptProgram(CString());
    else AfxMessageBox(kNoAutoCAD, MB_OK);
    return ReportFailures();
  }
  // Only "uninstall" asks first; "null" does the same removal without a question.
  if (word == L"uninstall" &&
      MessageBoxW(NULL, L"是所有AutoCAD上都不加载本软件吗？", L"Zarnek软件", MB_YESNO) != IDYES)
    return 0;
  if (word == L"all") {
    WriteFileAssociations(0, -1, 0, 0);
    WriteDesktopEntries(false);
    WriteOfficeConnection(false);
    RegisterLoaderInAllAcad(info->m_releases);
    return ReportFailures();
  }
  if (word == L"null" || word == L"uninstall") {
    WriteFileAssociations(1, -1, 1, 0);
    WriteDesktopEntries(true);
    WriteOfficeConnection(true);
    UnregisterLoaderFromAllAcad();
    return ReportFailures();
  }
  // Any word not handled above ends up here too. Cancelling skips the registration below.
  CStartOptionsDlg dlg;
  if (dlg.DoModal() != IDOK) return ReportFailures();
  WriteFileAssociations(dlg.m_associateScript ? 0 : 1, dlg.m_openMode, dlg.m_associateMenu ? 0 : 1,
                        dlg.m_runOutside ? 1 : 0);
  WriteDesktopEntries(false);
  WriteOfficeConnection(false);
  RegisterLoaderInAllAcad(info->m_releases);
  // Started only now, so the host finds the loader registered.
  if (dlg.m_startNow && !info->m_releases.m_records.empty()) StartDefaultAcad();
  return ReportFailures();
}

CSetupApp::CSetupApp() : m_exitCode(0) {}

BOOL CSetupApp::InitInstance() {
  // Marks that a set-up runs; several may run at once.
  CreateMutexW(NULL, FALSE, L"ZarnekForAutoCADSetup");
  SetupGlobeInfo()->Init();
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  bool handedOver = false;
  // MFC puts the first argument without a leading "-" or "/" into m_strFileName.
  m_exitCode = RunSetupWord(cmdInfo.m_strFileName, &handedOver);
  // FALSE ends the program without entering the message loop; ExitInstance runs either way.
  return handedOver ? TRUE : FALSE;
}

int CSetupApp::ExitInstance() {
  SetupGlobeInfo()->Close();
  // The base class's result is dropped, so the process returns the code from RunSetupWord.
  CWinApp::ExitInstance();
  return m_exitCode;
}
