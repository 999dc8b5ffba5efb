#pragma once
// CTitleAddDlg: "存为表头" (template 238). Names and classifies the editor's
// selected cells as a header template; the caller writes the file.
#include <afxwin.h>

#include "MorlackeExport.h"
#include "TableTitleParam.h"

class MORLACKE_API CTitleAddDlg : public CDialog {
 public:
  enum { IDD = 238 };
  enum { IDC_NAME = 251, IDC_TYPE = 253, IDC_VER = 255, IDC_HOR = 257, IDC_BOTH = 259 };
  enum { IDI_VER = 256, IDI_HOR = 258, IDI_BOTH = 260 };
  explicit CTitleAddDlg(CWnd* pParent = NULL);

  CButton m_cVer;
  CButton m_cHor;
  CButton m_cBoth;
  CComboBox m_cTypeCombo;
  CString m_sName;
  int m_nKind;                // radio index
  CTableTitleParam m_cTitle;  // filled by the caller

  // A header name that can stand as a file name in the table folder:
  // no separators, no "..", none of the characters a file name cannot hold.
  static int IsFileName(const CString& name);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};
