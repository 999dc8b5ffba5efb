#pragma once
// CWorkbenchApp: the stand-alone script program's application object. All of
// its own behaviour at start lies in InitInstance: it reads the command line
// and either registers a folder of scripts and menus in the class menu,
// hands a script or picture menu to the CAD program, runs a script with
// extra source lines, or opens the framework's window for it. The program
// has no document, view or main frame of its own.
#include <afxwin.h>

class CFrameParam;
class CFrameScript;
class CDlgImgMenu;

class CWorkbenchApp : public CWinApp {
 public:
  CWorkbenchApp();
  ~CWorkbenchApp() override;

  // The commands of the tools the program adds to its main window's menu.
  enum {
    ID_TOOL_EXCEL2SCRIPT = 33401,
    ID_TOOL_LISP2SCRIPT = 33402,
    ID_TOOL_INTERPRETER = 33403,
  };
  // The formats handed to the CAD program; the blanks at their ends answer
  // the prompts of the commands.
  static const wchar_t* const kModifyCommand;  // "QN_MODIFY \"%s\" "
  static const wchar_t* const kMenuCommand;    // "QN_MENU \"%s\"  "
  static const wchar_t* const kOpenCommand;    // "QN_OPEN \"%s\" \" \" "

  BOOL InitInstance() override;

  // Whether the program opens files itself: "OpenExe" of the suite's key is
  // empty, missing or begins with the number 1.
  static BOOL IsOpenExeMode();
  // Whether the CAD program should take the script: the install root holds
  // a release module folder ("Sys" and more) and the script's current
  // action is a drawing action (a script that cannot be read counts as one).
  static BOOL IsNeedCadScript(CString path);
  // The folder relative names on the command line are taken against.
  static CString GetProgramFolder();
  // "/dde": the script and menu files below folder A that exist at the same
  // place below folder B (B's text up to its last backslash), menus first.
  // folderText is "A|B" or "A".
  static void GetDdeFiles(CString folderText, CStringArray& files);
  // The folder text of "/dde" read from the whole command line: what
  // follows the switch, without the blanks and double quotes around it;
  // fileName when the switch was written with a hyphen.
  static CString GetDdeFolderText(const CString& commandLine, const CString& fileName);

  // The windows the program may open (cleared when they go).
  CFrameParam* m_pFrameParam;
  CFrameScript* m_pFrameScript;
  // The menu bar given to a parameter frame, which has none of its own.
  CMenu m_menuTools;
  // The tools' windows while they are open (each one at a time).
  HWND m_hExcelStrip;
  HWND m_hLispDialog;

 protected:
  // Branches of the start: registering (A), editing (B), running with
  // extra lines (C), opening a file or nothing (D). Each answers what
  // InitInstance answers.
  BOOL RegisterScriptsAndMenus(CCommandLineInfo& info);
  BOOL EditScript(CCommandLineInfo& info);
  BOOL RunScriptWithLines(CCommandLineInfo& info);
  BOOL OpenFile(CCommandLineInfo& info);
  // Sends command (a format with the path for %s) to the CAD program; 1
  // when it was delivered. A path holding a double quote is not sent: it
  // would end the quoted text and type further commands into the host.
  int HandOver(const wchar_t* format, const CString& path);
  void OpenParamFrame(const CString& path);
  // The tools' entries in the main window's menu.
  void AddToolsMenu(CWnd* pMain);

  afx_msg void OnToolExcel2Script();
  afx_msg void OnUpdateToolExcel2Script(CCmdUI* pCmdUI);
  afx_msg void OnToolLisp2Script();
  afx_msg void OnToolInterpreter();
  DECLARE_MESSAGE_MAP()
};
