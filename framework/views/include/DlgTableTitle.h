#pragma once
// CDlgTableTitle: the new-table dialog ("表格初始化"). The user gives the
// numbers of rows and columns and the default row height and column width;
// "保存" puts them into m_Table, which the caller takes after OK. A header
// template (m_nHeadMode 1) fixes rows, columns or both by its kind.
#include <afxcmn.h>
#include <afxwin.h>

#include "CBrowseCtrl.h"
#include "CorvasetExport.h"
#include "ResizingDialog.h"
#include "TableTitleParam.h"

class CViewDirTree;

class CORVASET_API CDlgTableTitle : public CResizingDialog {
 public:
  enum { IDD = 239 };
  enum {
    IDC_ROWCOUNT = 206, IDC_ROWHEIGHT = 213, IDC_COLCOUNT = 209, IDC_COLWIDTH = 222,
    IDC_SPIN_ROW = 230, IDC_SPIN_HEIGHT = 247, IDC_SPIN_COL = 231, IDC_SPIN_WIDTH = 241,
    IDC_SAVE = 2055, IDC_CANCEL = 246, IDC_NAME = 251, IDC_PREVIEW = 226, IDC_TREEPLACE = 248,
    IDC_HEADLIST = 2053, IDC_BROWSE = 1019, IDC_DIRTREE = 50968,
    MIN_WIDTH = 100, MIN_HEIGHT = 50,
  };

  explicit CDlgTableTitle(CWnd* pParent = NULL);
  ~CDlgTableTitle() override;

  // The preview line and the floors of the counts and sizes, by mode.
  void UpdatePreview();

  CComboBox m_comboHead;
  CBrowseCtrl m_ctrlBrowse;
  int m_nColCount;
  int m_nColWidth;
  int m_nRowCount;
  int m_nRowHeight;
  CString m_strPreview;
  CString m_strName;
  CTableTitleParam m_Table;
  CString m_strCaption;
  int m_nHeadMode;
  CViewDirTree* m_pDirTree;  // the folder tree while the dialog is up
  int m_nMinRows;
  int m_nMinCols;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

 public:
  afx_msg void OnDeltaposSpinCol(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinRow(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinHeight(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinWidth(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnKillfocusEditCol();
  afx_msg void OnKillfocusEditColWidth();
  afx_msg void OnKillfocusEditRow();
  afx_msg void OnKillfocusEditRowHeight();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnButtonSave();
  afx_msg void OnBtnTitleSet();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void Spin(NMHDR* pNMHDR, LRESULT* pResult, int& value);
};
