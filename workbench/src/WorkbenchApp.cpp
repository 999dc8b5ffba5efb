// The stand-alone script program's start: the command line decides between
// registering scripts in the class menu, handing a file to the CAD program,
// running a script with extra lines, and opening a window of the framework.
#include "WorkbenchApp.h"

#include <winproc.h>

#include <DataFile.h>
#include <Path.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <WndOpr.h>

#include "DlgExcel2Script.h"
#include "DlgImgMenu.h"
#include "DlgInterpreterTest.h"
#include "DlgLisp2Script.h"
#include "FrameParam.h"
#include "FrameScript.h"
#include "JScript.h"
#include "RunJScript.h"
#include "RunJScriptOut.h"

namespace workbench_app {

const wchar_t kProfileKey[] = L"Local AppWizard-Generated Applications";
const wchar_t kToolsMenu[] = L"工具(&T)";
const wchar_t kQuotedPath[] = L"路径中含有双引号，不能交给 AutoCAD，已在本程序中打开：\n%s";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The last component of a path, without the separators at its end.
CString LastComponent(CString path) {
  while (!path.IsEmpty() && IsSeparator(path[path.GetLength() - 1])) path.Delete(path.GetLength() - 1);
  int at = -1;
  for (int i = 0; i < path.GetLength(); i++)
    if (IsSeparator(path[i])) at = i;
  return path.Mid(at + 1);
}

// The extension with its dot, lower-cased; empty when the name has none.
CString LowerExtension(const CString& path) {
  const CString name = LastComponent(path);
  const int dot = name.ReverseFind(L'.');
  CString ext = dot < 0 ? CString() : name.Mid(dot);
  ext.MakeLower();
  return ext;
}

// A regular file (a folder is neither a script nor a text file).
bool IsFile(const CString& path) {
  if (path.IsEmpty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A name of the command line made absolute against the program's folder.
CString Absolute(const CString& name) {
  if (name.IsEmpty()) return CString();
  return CStringOpr::GetAbsolutePath(name, CWorkbenchApp::GetProgramFolder());
}

}  // namespace workbench_app

using namespace workbench_app;

const wchar_t* const CWorkbenchApp::kModifyCommand = L"QN_MODIFY \"%s\" ";
const wchar_t* const CWorkbenchApp::kMenuCommand = L"QN_MENU \"%s\"  ";
const wchar_t* const CWorkbenchApp::kOpenCommand = L"QN_OPEN \"%s\" \" \" ";

BEGIN_MESSAGE_MAP(CWorkbenchApp, CWinApp)
  ON_COMMAND(CWorkbenchApp::ID_TOOL_EXCEL2SCRIPT, &CWorkbenchApp::OnToolExcel2Script)
  ON_UPDATE_COMMAND_UI(CWorkbenchApp::ID_TOOL_EXCEL2SCRIPT, &CWorkbenchApp::OnUpdateToolExcel2Script)
  ON_COMMAND(CWorkbenchApp::ID_TOOL_LISP2SCRIPT, &CWorkbenchApp::OnToolLisp2Script)
  ON_COMMAND(CWorkbenchApp::ID_TOOL_INTERPRETER, &CWorkbenchApp::OnToolInterpreter)
END_MESSAGE_MAP()

CWorkbenchApp::CWorkbenchApp()
    : CWinApp(L"Ostrevin"), m_pFrameParam(NULL), m_pFrameScript(NULL), m_hExcelStrip(NULL), m_hLispDialog(NULL) {}

CWorkbenchApp::~CWorkbenchApp() {}

CString CWorkbenchApp::GetProgramFolder() { return STDGlobeInfo()->m_sModulePath; }

BOOL CWorkbenchApp::InitInstance() {
  // Hosting ActiveX controls and three-dimensional controls: the window
  // layer has them always, there is nothing to switch on.
  SetRegistryKey(kProfileKey);
  LoadStdProfileSettings(4);

  CCommandLineInfo info;
  ParseCommandLine(info);
  BOOL keep = TRUE;
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileDDE:
      return RegisterScriptsAndMenus(info);
    case CCommandLineInfo::FilePrint:
      keep = EditScript(info);
      break;
    case CCommandLineInfo::FilePrintTo:
      keep = RunScriptWithLines(info);
      break;
    default: {
      // A picture menu shows itself.
      const bool menu = !info.m_strFileName.IsEmpty() && LowerExtension(Absolute(info.m_strFileName)) == L".mni";
      keep = OpenFile(info);
      if (menu) return keep;
      break;
    }
  }
  if (!keep) return FALSE;
  if (m_pMainWnd) {
    AddToolsMenu(m_pMainWnd);
    m_pMainWnd->ShowWindow(SW_SHOWNORMAL);
    m_pMainWnd->UpdateWindow();
  }
  return TRUE;
}

// --- the decisions ----------------------------------------------------------------------------

BOOL CWorkbenchApp::IsOpenExeMode() {
  // The program reads the suite's key in the view the set-up writes it in:
  // both are 32-bit programs.
  const CString key = L"Software\\Zarnek\\" + STDGlobeInfo()->GetSoftName(100);
  HKEY k = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_32KEY, &k) != ERROR_SUCCESS) return TRUE;
  wchar_t text[256] = {0};
  DWORD type = 0, size = sizeof text - sizeof(wchar_t);
  const LONG rc = RegQueryValueExW(k, L"OpenExe", NULL, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return TRUE;
  text[sizeof text / sizeof text[0] - 1] = 0;
  return text[0] == 0 || _wtoi(text) == 1;
}

BOOL CWorkbenchApp::IsNeedCadScript(CString path) {
  CStringArray folders;
  CStringOpr::getSubFolderInFolder(STDGlobeInfo()->m_sRootPath, folders);
  bool release = false;
  for (INT_PTR i = 0; i < folders.GetSize() && !release; i++) {
    CString name = LastComponent(folders[i]);
    name.MakeLower();
    release = name.Left(3) == L"sys" && name != L"sys";
  }
  // Without a release module folder nothing goes to the CAD program.
  if (!release) return FALSE;
  // Read quietly: whoever opens the script tells about a bad file.
  JScript script;
  script.ReadFile(path, 0);
  return script.GetAction(-1).m_nKind == 0;
}

int CWorkbenchApp::HandOver(const wchar_t* format, const CString& path) {
  if (path.Find(L'"') >= 0) {
    CString text;
    text.Format(kQuotedPath, path.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return 0;
  }
  CString command;
  command.Format(format, path.GetString());
  return CWndOpr::RunCommandAutoCADApp(command);
}

// --- A: registering a folder of scripts and menus ------------------------------------------

CString CWorkbenchApp::GetDdeFolderText(const CString& commandLine, const CString& fileName) {
  // The program's own path is passed over: a folder name in it could hold the switch's text.
  int start = 0;
  if (!commandLine.IsEmpty() && commandLine[0] == L'"') {
    start = commandLine.Find(L'"', 1);
    start = start < 0 ? commandLine.GetLength() : start + 1;
  } else {
    while (start < commandLine.GetLength() && commandLine[start] != L' ' && commandLine[start] != L'\t') start++;
  }
  CString lower = commandLine;
  lower.MakeLower();
  const int at = lower.Find(L"/dde", start);
  if (at < 0) return fileName;
  CString text = commandLine.Mid(at + 4);
  text.TrimLeft(L" \t");
  text.TrimLeft(L'"');
  text.TrimRight(L'"');
  return text;
}

void CWorkbenchApp::GetDdeFiles(CString folderText, CStringArray& files) {
  files.RemoveAll();
  CStringArray parts;
  CStringOpr::SpliteStrToAry(folderText, L"|", parts);
  const CString folderA = parts.GetSize() > 0 ? parts[0] : CString();
  const CString folderB = parts.GetSize() > 1 ? parts[1] : folderA;
  if (folderA.IsEmpty()) return;
  CStringArray found;
  CStringOpr::getFilesInFolder(folderA, found, 1, L"*.mni");
  CStringArray scripts;
  CStringOpr::getFilesInFolder(folderA, scripts, 1, L"*.qnf");
  found.Append(scripts);
  for (INT_PTR i = 0; i < found.GetSize(); i++) {
    const CString relative = CPath(found[i]).GetRelativePath(folderA);
    if (relative.IsEmpty()) continue;
    const CString there = CStringOpr::GetAbsolutePath(relative, folderB);
    if (IsFile(there)) files.Add(there);
  }
}

BOOL CWorkbenchApp::RegisterScriptsAndMenus(CCommandLineInfo& info) {
  CStringArray files;
  GetDdeFiles(GetDdeFolderText(GetCommandLineW(), info.m_strFileName), files);
  if (files.GetSize() > 0) JScript::AddQnfMni2ZarnekClassMenu(files);
  return FALSE;
}

// --- B: editing a script ---------------------------------------------------------------------

BOOL CWorkbenchApp::EditScript(CCommandLineInfo& info) {
  const CString path = Absolute(info.m_strFileName);
  // Without a file there is nothing to hand over: an empty script is edited here.
  if (!path.IsEmpty() && IsNeedCadScript(path) && !IsOpenExeMode() && HandOver(kModifyCommand, path)) return FALSE;
  CFrameScript::CreateFrame(m_pFrameScript, NULL);
  m_pMainWnd = m_pFrameScript;
  if (m_pFrameScript && !info.m_strFileName.IsEmpty()) m_pFrameScript->SetFilePath(path);
  return TRUE;
}

// --- C: running a script with extra source lines -----------------------------------------------

BOOL CWorkbenchApp::RunScriptWithLines(CCommandLineInfo& info) {
  m_pMainWnd = NULL;
  const CString path = Absolute(info.m_strFileName);
  JScript script;
  if (!IsFile(path) || !script.ReadFile(path)) script.Reset();
  const CString lines = Absolute(info.m_strPrinterName);
  if (!IsFile(lines) || !CStringOpr::LoadTextFile(script.m_aExtraLine, lines)) script.m_aExtraLine.RemoveAll();
  CRunJScriptOut out(script);
  CRunJScript::ExecuteScript(script, out, NULL, NULL);
  CFrameParam::RunScriptOutExeMethods(out);
  // No main window: the program ends at once.
  return TRUE;
}

// --- D: opening a file, or nothing -------------------------------------------------------------

void CWorkbenchApp::OpenParamFrame(const CString& path) {
  CFrameParam::CreateFrame(m_pFrameParam, NULL);
  m_pMainWnd = m_pFrameParam;
  if (!m_pFrameParam) return;
  if (!path.IsEmpty()) m_pFrameParam->LoadFile(path);
  m_pFrameParam->EnableWindow(TRUE);
}

BOOL CWorkbenchApp::OpenFile(CCommandLineInfo& info) {
  m_pMainWnd = NULL;
  if (info.m_strFileName.IsEmpty()) {
    OpenParamFrame(CString());
    return TRUE;
  }
  const CString path = Absolute(info.m_strFileName);
  if (LowerExtension(path) == L".mni") {
    if (!IsOpenExeMode() && HandOver(kMenuCommand, path)) return FALSE;
    // A menu that does not load has said so and left no window.
    m_pMainWnd = CDlgImgMenu::OpenDlgDoNoModal(NULL, path);
    return TRUE;
  }
  if (IsNeedCadScript(path) && !IsOpenExeMode() && HandOver(kOpenCommand, path)) return FALSE;
  OpenParamFrame(path);
  return TRUE;
}

// --- the tools ---------------------------------------------------------------------------------

void CWorkbenchApp::AddToolsMenu(CWnd* pMain) {
  CMenu tools;
  if (!tools.CreatePopupMenu()) return;
  tools.AppendMenu(MF_STRING, ID_TOOL_EXCEL2SCRIPT, L"Excel 到脚本");
  tools.AppendMenu(MF_STRING, ID_TOOL_LISP2SCRIPT, L"Lisp 到脚本");
  tools.AppendMenu(MF_STRING, ID_TOOL_INTERPRETER, L"解释器测试");
  if (CFrameScript* editor = DYNAMIC_DOWNCAST(CFrameScript, pMain)) {
    CMenu* bar = editor->m_wndMenuBar.GetSafeHwnd() ? editor->m_wndMenuBar.GetMenu() : NULL;
    if (!bar) return;
    bar->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(tools.Detach()), kToolsMenu);
    editor->m_wndMenuBar.RefreshBar();
  } else if (DYNAMIC_DOWNCAST(CFrameParam, pMain)) {
    // The parameter frame has no menu of its own: the tools get a menu bar.
    CMenu* menu = pMain->GetMenu();
    if (!menu) {
      m_menuTools.DestroyMenu();
      if (!m_menuTools.CreateMenu()) return;
      menu = &m_menuTools;
    }
    menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(tools.Detach()), kToolsMenu);
    pMain->SetMenu(menu);
    pMain->DrawMenuBar();
  }
}

void CWorkbenchApp::OnUpdateToolExcel2Script(CCmdUI* pCmdUI) {
  // The strip writes into the script editor.
  pCmdUI->Enable(DYNAMIC_DOWNCAST(CFrameScript, m_pMainWnd) != NULL);
}

namespace workbench_app {

// Shows the tool's window when it is open already; true then.
bool ShowOpenTool(HWND window) {
  if (!window || !::IsWindow(window)) return false;
  ::ShowWindow(window, SW_SHOW);
  ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return true;
}

// A modeless tool that deletes itself when its window goes; its window, or
// null when it could not be made.
template <class Dialog>
HWND OpenTool(CWnd* pParent) {
  Dialog* dlg = new Dialog(pParent);
  dlg->m_bAutoDelete = TRUE;
  if (!dlg->Create(pParent)) {
    if (dlg->GetSafeHwnd()) dlg->DestroyWindow();
    else delete dlg;
    return NULL;
  }
  dlg->ShowWindow(SW_SHOW);
  return dlg->GetSafeHwnd();
}

}  // namespace workbench_app

void CWorkbenchApp::OnToolExcel2Script() {
  CFrameScript* editor = DYNAMIC_DOWNCAST(CFrameScript, m_pMainWnd);
  if (!editor || ShowOpenTool(m_hExcelStrip)) return;
  m_hExcelStrip = OpenTool<CDlgExcel2Script>(editor);
}

void CWorkbenchApp::OnToolLisp2Script() {
  if (ShowOpenTool(m_hLispDialog)) return;
  m_hLispDialog = OpenTool<CDlgLisp2Script>(m_pMainWnd);
}

void CWorkbenchApp::OnToolInterpreter() {
  // A test bench: modal, and what it started ends with it.
  CDlgInterpreterTest dlg(m_pMainWnd);
  dlg.DoModal();
}
