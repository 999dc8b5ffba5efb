#pragma once
// CDlgScriptPath: "引用外部文件", telling where scripts called from the
// source are looked up and that an external file was not found. It holds no
// data: the caller only learns whether it was closed with OK.
#include <afxwin.h>

#include "CorvasetExport.h"

class CORVASET_API CDlgScriptPath : public CDialog {
 public:
  enum { IDD = 248 };
  enum { IDC_RUN_FOLDER = 2056, IDC_RUN_FOLDER_LINE = 2057, IDC_SYS_FOLDER = 2058, IDC_CALL_TEST = 2064 };

  explicit CDlgScriptPath(CWnd* pParent = NULL);

  CButton m_btnRunFolder;  // 2057
  CButton m_btnCallTest;   // 2064

  // The template is the framework library's, whoever calls.
  INT_PTR DoModal() override;

  afx_msg void OnCallTest();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

// Registers the file-reference dialog's template under the module.
void DlgScriptPathRegister(HINSTANCE module);
