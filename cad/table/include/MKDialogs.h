#pragma once
// The module's two small dialogs: the row height or column width input
// (dialog 225) and the worksheet choice (dialog 240).
#include <afxwin.h>

#include "MorlackeExport.h"

class MORLACKE_API CSetupRowColDlg : public CDialog {
 public:
  enum { IDD = 225 };
  enum { IDC_VALUE = 219, IDC_LABEL = 223, IDC_SPIN = 249 };
  explicit CSetupRowColDlg(CWnd* parent = NULL);

  int m_nValue;      // the height or width
  CString m_sLabel;  // the label's text
  int m_nMode;       // 0 row height, 1 column width

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnDeltaposSpin(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

class MORLACKE_API CExcelSheetChooseDlg : public CDialog {
 public:
  enum { IDD = 240 };
  enum { IDC_LIST = 247 };
  explicit CExcelSheetChooseDlg(CWnd* parent = NULL);

  CStringArray m_arSheets;  // filled by the caller before it opens
  int m_nSel;               // the chosen index
  CListBox m_cList;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
};
