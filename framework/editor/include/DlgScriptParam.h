#pragma once
// CDlgScriptParam: the parameter dialog. A grid of caption and value cells
// (one value cell edits one script variable), laid out in column pairs with
// group headings; named value sets above it; preview and run of the script.
// Embedded in the parameter frame, or nested (modal) for the members of a
// custom group. The three static cell operations make one grid cell the
// editor of one variable for every grid of the suite that shows variables.
#include <afxcmn.h>
#include <afxwin.h>

#include <ButtonST.h>
#include <GridBtnCell.h>
#include <GridCtrl.h>
#include <HyperLink.h>
#include <ResizingDialog.h>

#include "CorvasetExport.h"
#include "JScript.h"
#include "JVariable.h"

class CFrameParam;

// A tab strip whose buttons report clicks to the parent (WM_USER+101 left,
// +102 right, +103 double click; wParam the button, lParam the point)
// instead of selecting a tab.
class CORVASET_API CBtnTabCtrl : public CTabCtrl {
  DECLARE_DYNAMIC(CBtnTabCtrl)
 public:
  CBtnTabCtrl();
  ~CBtnTabCtrl() override;

 protected:
  void PreSubclassWindow() override;
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void PostClick(UINT nMsg, CPoint point);
};

class CORVASET_API CDlgScriptParam : public CResizingDialog {
 public:
  enum { IDD = 245 };
  // the least client size its layout keeps every control whole at, as at 96
  // dots an inch
  enum { MIN_CX = 230, MIN_CY = 190 };

  explicit CDlgScriptParam(CWnd* pParent = NULL);
  ~CDlgScriptParam() override;

  CButtonST m_btnCancel;
  CButtonST m_btnOK;
  CButtonST m_btnPreview;
  CButtonST m_btnScript;
  CButtonST m_btnValueDel;
  CButtonST m_btnValueAdd;
  CHyperLink m_link;
  CComboBox m_comboValueName;
  CButton m_groupOptions;
  CComboBox m_comboListCols;
  int m_bAutoPre;
  CBtnTabCtrl m_tabAction;
  int m_bReplaceGraphic;
  int m_bUpdating;
  CFrameParam* m_pFrame;
  CGridCtrl m_grid;
  int m_bSubDialog;
  int m_bEditGraphic;
  CBtnDataBase m_btnData;
  int m_nCurCols;
  JScript m_script;
  CString m_sFilePath;
  CString m_sValueName;
  int m_bValueSetChanged;

  // The template is the framework library's, whoever calls.
  INT_PTR DoModal() override;
  // Escape swallowed; F4, F5, F7, F8 in an embedded dialog.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void SetEditScript(JScript& script, CString path, int bEditGraphic);
  int UpdateViewFromData(int bKeepTabs);
  int UpdateDataFromView();
  void OnRunScript(int bPreview, int bFit);
  void CalcGridColWidth();
  int GetColPreRowByCombo();
  void OnScriptparamCol(int n);

  // One grid cell as the editor of one variable.
  static int ScriptParamUpdateViewFromData(CGridCtrl* pGrid, int nRow, int nCol, JVariable& var,
                                           CBtnDataBase* pBtnData);
  static int ScriptParamUpdateDataFromView(CGridCtrl* pGrid, int nRow, int nCol, JVariable& var,
                                           CBtnDataBase* pBtnData);
  static int ScriptParamOnGridClick(CGridCtrl* pGrid, int nRow, int nCol, int nIndex, JVariableArray& vars,
                                    CBtnDataBase* pBtnData, int* pValueSetChanged);

  // The download page the link 7008 opens (a setting, neutral by default).
  static CString GetDownloadUrl();

  afx_msg void OnDestroy();
  afx_msg void OnBtnPreview();
  afx_msg void OnBtnInitPreview();
  afx_msg void OnBtnScript();
  afx_msg void OnKillfocusComboListcols();
  afx_msg void OnSelendokComboListcols();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnBtnValueadd();
  afx_msg void OnBtnValuedel();
  afx_msg void OnSelendokComboValuename();
  afx_msg void OnStaticWebsite();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnCheckAutopreview();
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnScriptparamCol1();
  afx_msg void OnScriptparamCol2();
  afx_msg void OnScriptparamCol3();
  afx_msg void OnScriptparamCol4();
  afx_msg void OnScriptparamCol5();
  afx_msg void OnScriptparamCol6();
  afx_msg void OnScriptparamCol7();
  afx_msg void OnScriptparamCol8();
  afx_msg void OnScriptparamCol9();
  afx_msg void OnGridEndSelChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnTabLButtonDown(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTabRButtonDown(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTabDblClk(WPARAM wParam, LPARAM lParam);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()

 private:
  CString GetSettSection() const;
  void MakeValueSetLasting();
  void MakeResultTabs();
  void ShowCurrentActionView();
  void FillValueNames(const CString& extra);
};
