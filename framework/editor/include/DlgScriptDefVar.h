#pragma once
// CDlgScriptDefVar: the variable value dialog. One grid edits a variable
// list as one of four views, chosen from m_variable: the named value sets of
// a list (group, custom), a group's value table (group, other kinds), a list
// of 3D points (text, 3D point) or a plain value list (anything else).
#include <afxcmn.h>
#include <afxwin.h>

#include <CBrowseCtrl.h>
#include <GridCtrl.h>
#include <ResizingDialog.h>

#include "CorvasetExport.h"
#include "JVariable.h"

class CBtnDataBase;

class CORVASET_API CDlgScriptDefVar : public CResizingDialog {
 public:
  enum { IDD = 246 };
  // The four views of the grid.
  enum { VIEW_SETS = 0, VIEW_TABLE = 1, VIEW_POINTS = 2, VIEW_LIST = 3 };

  explicit CDlgScriptDefVar(CWnd* pParent = NULL);
  ~CDlgScriptDefVar() override;

  JVariable m_variable;
  JVariableArray m_aVariable;
  int m_bGroup;
  int m_bShowAutoPreview;
  int m_bAutoPreview;

  int m_nVarCount;
  int m_nColCount;
  int m_nRowCount;
  int m_bCheckAutoPreview;
  int m_bBindFile;
  CBrowseCtrl m_browse;
  CGridCtrl* m_pGrid;
  CBtnDataBase* m_pBtnData;  // the grid's shared button data, owned
  CString m_strSizeKey;

  // The template is the framework library's, whoever calls.
  INT_PTR DoModal() override;

  virtual void ReflashView();
  virtual void SaveView(CString a, CString b);
  virtual void LoadView(CString a, CString b);

  // Which view m_variable asks for.
  int GetViewKind() const;
  // row -1: the whole grid.
  int UpdateViewFromData(JVariableArray& list, int row, int bAddNewRow);
  int UpdateDataFromView(JVariableArray& list, int row, int unused);
  void AddNewRow();
  void NumberRowsAndColumns(int first, int start, int bColumns);
  CString GetSettSection() const;

  afx_msg void OnButtonInsert();
  afx_msg void OnButtonSet();
  afx_msg void OnButtonImport();
  afx_msg void OnButtonSaveFile();
  afx_msg void OnCheckBindFile();
  afx_msg void OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinInsert(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinRows(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinCols(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()

 private:
  void SpinBy(NMHDR* pNMHDR, LRESULT* pResult, int& value);
};
