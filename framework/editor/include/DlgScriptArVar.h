#pragma once
// CDlgScriptArVar: "组设置", the members of a custom group variable edited in
// a hosted variable view, with the group's name and the members' default
// value sets.
#include <afxwin.h>

#include <ResizingDialog.h>

#include "CorvasetExport.h"
#include "JVariable.h"

class CViewVariable;

class CORVASET_API CDlgScriptArVar : public CResizingDialog {
 public:
  enum { IDD = 247 };
  enum {
    IDC_VIEW_PLACE = 239,
    IDC_VIEW = 50966,
    IDC_IMPORT = 2065,
    IDC_GROUP_NAME = 2051,
    IDC_SET_NAME = 2050,
    IDC_DEFAULT = 2046,
    IDC_TWO_DIM = 2074,
    IDC_COLUMN_LABEL = 223,
    IDC_COLUMN = 2084,
    IDC_VARCOUNT = 233,
  };
  // The smallest client area the controls are laid out for.
  enum { MIN_CLIENT_CX = 100, MIN_CLIENT_CY = 50 };

  CDlgScriptArVar(UINT nIDTemplate, CWnd* pParent = NULL);
  ~CDlgScriptArVar() override;

  JVariableArray m_aVariable;
  CViewVariable* m_pViewVariable;
  CComboBox m_comboGroupName;
  CComboBox m_comboColumn;  // 2084, hidden
  int m_bTwoDim;            // 2074, hidden

  // The template is the framework library's, whoever calls.
  INT_PTR DoModal() override;

  void UpdateViewFromData(JVariableArray& list);
  void UpdateDataFromView(JVariableArray& list);
  void ReflashCombo(int nCount);

  // Option-page hooks; nothing calls them.
  virtual int OnSetActive();
  virtual int OnKillActive();
  virtual void OnReset();
  virtual int OnApply();
  virtual int OnQueryCancel();
  virtual void LoadFile(CString a, CString b);
  virtual void SaveFile(CString a, CString b);

  // The variable view's editor of a custom group: the dialog over parent on
  // the members, stored back on OK.
  static INT_PTR EditGroupMembers(CWnd* pParent, JVariableArray& members);

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnBtnVarcount();
  afx_msg void OnButtonDefault();
  afx_msg void OnDestroy();
  afx_msg void OnButtonGroupname();
  afx_msg void OnSelendokComboGroupname();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

// Registers the templates of the action, group settings and file-reference
// dialogs and makes the variable view open the group settings dialog.
void DlgScriptRegisterDialogs(HINSTANCE module);
