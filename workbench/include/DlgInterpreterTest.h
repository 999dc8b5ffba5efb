#pragma once
// CDlgInterpreterTest: a test bench for the interpreter control. RUN hands a
// fixed loop to the control and returns while it runs in the control's
// worker; STOP ends it. Nothing reads the text field.
#include <afxwin.h>

#include "CintCtrl.h"

class CDlgInterpreterTest : public CDialog {
 public:
  enum { IDD = 130 };
  enum { IDC_RUN = 3, IDC_STOP = 4, IDC_TEXT = 1000 };
  // The statement RUN evaluates.
  static const char* const kStatement;

  explicit CDlgInterpreterTest(CWnd* pParent = NULL);

  // The interpreter control; ends its worker when the dialog object goes.
  CCintCtrl m_interpreter;

 protected:
  afx_msg void OnRun();
  afx_msg void OnStop();
  // Closing the dialog stops what it started, as the control went with it.
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};
