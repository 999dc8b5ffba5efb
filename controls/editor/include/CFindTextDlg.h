/*
 * Carries a search's text, options, direction and start point in public members, so that the code
 * opening the dialog can set them beforehand and read them afterwards.
 */
#pragma once
// The script editor's find dialog (template 8601): searches a text view from
// a position and selects the match.
#include <afxwin.h>

#include "DunmorrowExport.h"

class CCrystalTextView;

#define IDD_EDIT_FIND 8601
// The replace dialog's header includes this one, which is why the template and control ids of both
// dialogs are kept in one list.
#define IDD_EDIT_REPLACE 8602
#define IDC_EDIT_WHOLE_WORD 8603
#define IDC_EDIT_MATCH_CASE 8604
#define IDC_EDIT_TEXT 8605
#define IDC_EDIT_REPLACE 8607
#define IDC_EDIT_REPLACE_ALL 8608
#define IDC_EDIT_REPLACE_WITH 8609
#define IDC_EDIT_FINDNEXT 8610
#define IDC_EDIT_DIRECTION_UP 8611
#define IDC_EDIT_DIRECTION_DOWN 8612
#define IDC_EDIT_SCOPE_SELECTION 8613
#define IDC_EDIT_SCOPE_WHOLE_FILE 8614

class DUNMORROW_API CFindTextDlg : public CDialog {
 public:
  CFindTextDlg(CCrystalTextView* pBuddy, CWnd* pParent = NULL);

  CCrystalTextView* m_pBuddy;
  CPoint m_ptCurrentPos;
  int m_nDirection;  // 0 up, 1 down
  BOOL m_bMatchCase;
  CString m_sText;
  BOOL m_bWholeWord;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnChangeEditText();
  DECLARE_MESSAGE_MAP()
};
