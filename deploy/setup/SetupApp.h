#pragma once
// The set-up program's application: one command-line word decides the work.
#include <afxwin.h>

class CSetupApp : public CWinApp {
 public:
  CSetupApp();
  BOOL InitInstance() override;
  int ExitInstance() override;
  int m_exitCode;
};

// The work for one word (empty: none given), after the global object's Init.
// Answers the exit code: 0, or 1 when something the word asked for failed.
// *handedOver is set when a file was handed to the script program.
int RunSetupWord(const CString& word, bool* handedOver = nullptr);
