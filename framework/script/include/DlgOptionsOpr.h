#pragma once
// CDlgOptionsOpr: the command bar of the options frame. It switches the
// binding to a common settings file on and off, chooses that file, and
// applies, saves, loads, restores or cancels the settings of every page.
#include <afxwin.h>

#include "CBrowseCtrl.h"
#include "CorvasetExport.h"
#include "ResizingDialog.h"
#include "ShadeButtonST.h"

class CFrameOptions;

class CORVASET_API CDlgOptionsOpr : public CResizingDialog {
  DECLARE_DYNAMIC(CDlgOptionsOpr)
 public:
  explicit CDlgOptionsOpr(CWnd* pParent = NULL);
  ~CDlgOptionsOpr() override;

  enum {
    IDD = 242,
    IDC_BINDING = 2013,
    IDC_BROWSE = 107,
    IDC_SAVE = 105,
    IDC_LOAD = 203,
    IDC_RESET = 110,
    IDC_APPLY = 202,
    IDC_OK = 2014,
    IDC_CANCEL = 2015,
    IDC_HELP_BTN = 2016,
    WM_FILE_CHOSEN = 32868
  };

  // Tree check boxes, the file box and the frame's binding follow the
  // binding box (what a click on it does).
  void EnableBinding();

  CFrameOptions* m_pFrame;
  int m_bBindingFile;
  CShadeButtonST m_btnBinding;
  CShadeButtonST m_btnSave;
  CShadeButtonST m_btnLoad;
  CShadeButtonST m_btnReset;
  CShadeButtonST m_btnApply;
  CShadeButtonST m_btnOK;
  CShadeButtonST m_btnCancel;
  CShadeButtonST m_btnHelp;
  CBrowseCtrl m_wndBrowse;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg LRESULT OnFileChosen(WPARAM wParam, LPARAM lParam);
  afx_msg void OnBinding();
  afx_msg void OnApply();
  afx_msg void OnOkClose();
  afx_msg void OnCancelClose();
  afx_msg void OnReset();
  afx_msg void OnSave();
  afx_msg void OnLoad();
  afx_msg void OnHelpNothing();
  DECLARE_MESSAGE_MAP()

 private:
  void RefreshPages();
  void ApplyPages();
  // Every page's OnOK, then named unbound pages save into (bSave) or load
  // from the file.
  void PagesToFile(const CString& file, BOOL bSave);
};
