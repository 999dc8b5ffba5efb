#pragma once
// CDlgLisp2Script: AutoLISP text on the left becomes draft script code on
// the right ("TURN"), with the parsed forms as a tree in the middle; "OPEN
// SCRIPT" opens the script editor with the result as the code of a new
// drawing action. The two texts are kept in a file when the dialog closes
// and come back from it when it opens.
#include <afxcmn.h>
#include <afxwin.h>

#include "LispTranslator.h"

class CDlgLisp2Script : public CDialog {
 public:
  enum { IDD = 131 };
  enum {
    IDC_SCRIPT_TEXT = 1000,
    IDC_TURN = 1002,
    IDC_LISP_TEXT = 1003,
    IDC_FORM_TREE = 1004,
    IDC_OPEN_SCRIPT = 1005,
  };
  // The line between the two texts in the kept file.
  static const wchar_t* const kSeparator;

  explicit CDlgLisp2Script(CWnd* pParent = NULL);
  ~CDlgLisp2Script() override;

  // The dialog as a modeless window.
  BOOL Create(CWnd* pParent = NULL);

  CString m_sLispText;
  CString m_sScriptText;
  CTreeCtrl m_treeForms;
  // Where the texts are kept; when empty as the window is made,
  // "Lisp2Script.txt" in the user's settings folder.
  CString m_sFilePath;
  // A modeless dialog made with new deletes itself when its window goes.
  BOOL m_bAutoDelete;

  // The kept file's texts; false when there is no such file.
  static bool ReadKeptTexts(const CString& path, CString& lispText, CString& scriptText);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;

  afx_msg void OnTurn();
  afx_msg void OnOpenScript();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

// Shows node and its subtree under parent, or, without a parent, under the
// tree's first root item (the first form becomes that root); the parent is
// expanded.
void AddLispNodeToTree(const LispNode& node, CTreeCtrl& tree, HTREEITEM parent);
