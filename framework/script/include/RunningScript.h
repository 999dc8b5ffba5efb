#pragma once
// The state of the script run under way, one per process: what the host
// functions a script calls need of the run, and the run's progress display.
// Every pointer but the progress window is borrowed from the run or its
// caller; the progress window is made and closed here.
#include <afxwin.h>
#include <afxcoll.h>
#include <vector>
#include "CorvasetExport.h"

class JScript;
class JVariable;
class BillRecord;
class CProgressCtrl;
class CStatusBar;
class CProgressWnd;
class CRunJScriptOut;
class ZkProgress;

class CORVASET_API CRunningScript {
 public:
  CRunningScript();
  ~CRunningScript();
  CRunningScript(const CRunningScript&) = delete;
  CRunningScript& operator=(const CRunningScript&) = delete;

  int IsRunning() const { return m_bRunning; }
  // Everything back to no run (the running flag and owner window stay);
  // an open progress window is destroyed.
  void Reset();
  // The end of a run, failed or not: the running flag cleared, the progress
  // window closed and every borrowed pointer of the run forgotten, so no
  // later step reaches a control, list, output or record that is gone. The
  // error text, script path and loaded-scripts list stay for the caller.
  void EndRun();

  // The run's start; also starts its progress on standard error (a bar on a
  // terminal, log lines otherwise, once the run passes a second).
  void InitProgress();
  void StepProgress();
  // Pumps the progress window; when it was cancelled, breaks into the
  // interpreter through the break handler.
  void PeekAndPump();
  void SetBarInfo(CString text);
  CString GetAbsolutePath(CString path) const;

  // The progress window when open, else null.
  CProgressWnd* GetProgressWnd() const { return m_pProgressWnd; }
  // The text last given to the status bar pane 1 ("执行...").
  CString GetBarInfo() const { return m_sBarInfo; }

  int m_bRunning;
  CString m_sError;                 // interpreter messages of the run
  CString m_sCurPath;               // path of the script whose code runs now
  CStringArray* m_pOutLines;        // the run's output lines
  CStringArray* m_pFiles;           // the run's interpreter source files
  JScript* m_pCurScript;            // a called script while jcall runs it
  JScript* m_pRunScript;            // the script handed to the run
  BillRecord* m_pWatch;             // watched values, set only with items
  CProgressCtrl* m_pProgress;       // the caller's progress control
  int m_nCtrlStep;
  CStatusBar* m_pStatusBar;         // the caller's status bar
  CWnd* m_pOwner;                   // the window that runs the script
  CStringArray m_aLoaded;           // scripts whose temporary files are loaded
  int m_nWndStep;
  double m_dDelay;                  // in 1/100000 day before the window opens
  double m_dStartTime;              // OLE date of the start, -1.0 none
  int m_bWndAllowed;                // 0 while a host function prompts
  JVariable* m_pReadBack;           // the variable JVarResult fills
  CRunJScriptOut* m_pCurOut;        // the output object of the run
  int m_bWordWarned;
  int m_bExcelWarned;
  // Makes the interpreter's break (step mode on, break key, step mode off);
  // installed by the module that runs the interpreter.
  void (*m_pfnBreak)();

 private:
  void CloseProgressWnd();
  void EndTermProgress();
  CProgressWnd* m_pProgressWnd;
  // The run's progress on standard error: the window's figures, kept apart
  // (the window opens later, and only where one may).
  ZkProgress* m_pTermProgress;
  int m_nTermPos, m_nTermStep;
  CString m_sBarInfo;
  // Windows closed by a handler while their pump runs; deleted after it.
  std::vector<CProgressWnd*> m_aClosed;
  int m_nPumping;
};

CORVASET_API CRunningScript& RunningScript();
