#pragma once
// CRedirect: runs a console command as a hidden child process and shows its
// output and error output, as they come, in a rich edit control: output in
// black, failures in red. Run pumps window messages while it waits, so Stop
// or SetCancel from a handler ends the child.
//
// The command line is cut into an argument vector by Windows' rules (blanks
// separate, double quotes group, backslashes escape only quotes); the program
// is started directly, never through a shell, in a process group of its own
// so that ending it ends what it started. Every child is reaped.
#include <afx.h>
#include <afxcmn.h>
#include <afxcoll.h>
#include "BasaluneExport.h"

class BASALUNE_API CRedirect {
 public:
  enum MessageType { MsgNormal = 0, MsgBlue = 1, MsgError = 2, MsgBold = 3 };

  // The child while Run works with it.
  struct ProcessInfo {
    long dwProcessId;  // 0 when no child
    int bEnded;        // reaped; nExitCode is valid
    int nExitCode;
  };

  // command and folder stay the caller's and must outlive Run; folder may be
  // null (the current folder), edit may be null (nothing is shown).
  CRedirect(LPCWSTR command, CRichEditCtrl* edit, LPCWSTR folder);
  virtual ~CRedirect();

  // 1 when the child ended while Run waited for it, 0 after a failure, Stop
  // or cancel.
  virtual int Run();
  virtual void Stop();

  static void SetCancel(int value);
  void SetSleepInterval(DWORD milliseconds);
  // Output containing one of these texts (without case) ends the child.
  void AddErrorCondition(CString& text);
  void AddErrorCondition(const CStringArray& texts);

  static void ShowMessage(CRichEditCtrl* edit, CString text, int type);
  void AppendText(LPCWSTR text, int check, int type);
  void ShowLastError(LPCWSTR prefix);
  void PeekAndPump();

  // The argument vector a command line gives.
  static void SplitCommandLine(LPCWSTR command, CStringArray& args);

 protected:
  bool m_bStop;
  DWORD m_dwSleep;
  LPCWSTR m_pszCommand;
  LPCWSTR m_pszFolder;
  CRichEditCtrl* m_pEdit;
  ProcessInfo m_ProcessInfo;
  CStringArray m_arsErrorCondition;
  static int s_nCancel;

 private:
  bool StartChild(HANDLE output);
  bool ChildEnded();
  bool Terminate();
  bool ReapChild();
  HANDLE m_hProcess;
};
