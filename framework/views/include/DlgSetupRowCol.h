#pragma once
// CDlgSetupRowCol: asks for one row height (mode 0) or column width
// (mode 1) in millimetres.
#include <afxcmn.h>
#include <afxwin.h>

#include "CorvasetExport.h"

class CORVASET_API CDlgSetupRowCol : public CDialog {
 public:
  enum { IDD = 225 };
  enum { IDC_VALUE = 219, IDC_SPIN = 249, IDC_PROMPT = 223 };

  explicit CDlgSetupRowCol(CWnd* pParent = NULL);
  ~CDlgSetupRowCol() override;

  int m_nValue;
  CString m_strPrompt;  // replaces the prompt's text
  int m_nMode;          // 0 row height, 1 column width

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 public:
  afx_msg void OnDeltaposSpinValue(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
