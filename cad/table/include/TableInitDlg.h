#pragma once
// CTableInitDlg: the table set-up dialog (template 203). Chooses a header
// template or the size of a blank table; used by MK_TABLE and the editor's
// New and Insert header commands.
#include <afxcmn.h>
#include <afxwin.h>

#include "MorlackeExport.h"
#include "TableTitleParam.h"

class MORLACKE_API CTableInitDlg : public CDialog {
 public:
  enum { IDD = 203 };
  enum {
    IDC_TYPE = 218,
    IDC_SET_TITLE = 220,
    IDC_NAME = 237,
    IDC_INFO = 226,
    IDC_ROWS = 206,
    IDC_ROWS_SPIN = 230,
    IDC_COLS = 209,
    IDC_COLS_SPIN = 231,
    IDC_ROWH = 213,
    IDC_ROWH_SPIN = 244,
    IDC_COLW = 222,
    IDC_COLW_SPIN = 241
  };
  explicit CTableInitDlg(CWnd* pParent = NULL);

  CComboBox m_cNameCombo;
  CComboBox m_cTypeCombo;
  CString m_sInfo;
  CTableTitleParam m_cTitle;  // the chosen template, or the blank table made by OK
  int m_nCols;
  int m_nColWidth;            // millimetres
  int m_nRows;
  int m_nRowHeight;           // millimetres
  int m_bTitle;               // 1 when m_cTitle holds a template read from a file
  CString m_sCaption;
  int m_nMinRows;
  int m_nMinCols;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // The selected entries, empty for the "every category" / "blank" entries.
  CString SelectedType();
  CString SelectedName();
  void FillTypes();
  void FillNames();
  void OnNameChosen();
  void UpdateInfo();
  void Spin(NMHDR* pNMHDR, LRESULT* pResult, int& value, int minimum);

  afx_msg void OnSelchangeName();
  afx_msg void OnSelchangeType();
  afx_msg void OnEditKillFocus();
  afx_msg void OnSetTitle();
  afx_msg void OnSpinRows(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSpinCols(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSpinRowHeight(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSpinColWidth(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
