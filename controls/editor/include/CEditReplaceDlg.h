#pragma once
// The script editor's replace dialog (template 8602): finds and replaces in an
// edit view, in the whole text or in the block selected when it opened.
#include <afxwin.h>

#include "CFindTextDlg.h"
#include "DunmorrowExport.h"

class CCrystalEditView;
class CCrystalTextBuffer;

class DUNMORROW_API CEditReplaceDlg : public CDialog {
 public:
  explicit CEditReplaceDlg(CCrystalEditView* pBuddy);

  CCrystalEditView* m_pBuddy;
  BOOL m_bFound;
  CPoint m_ptFoundAt;
  BOOL m_bEnableScopeSelection;
  CPoint m_ptCurrentPos;
  CPoint m_ptBlockBegin, m_ptBlockEnd;
  BOOL m_bMatchCase;
  BOOL m_bWholeWord;
  CString m_sText;
  CString m_sNewText;
  int m_nScope;  // 0 selection, 1 whole file

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnChangeEditText();
  afx_msg void OnEditSkip();
  afx_msg void OnEditReplace();
  afx_msg void OnEditReplaceAll();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL DoHighlightText();
  // Replace All after its first match: the rest in one pass.
  void ReplaceTheRest(CCrystalTextBuffer* pBuf);
  // Replaces the selected match and moves past it (and the block with it).
  void ReplaceFound();
  void ShiftBlock(const CPoint& ptAt, int nShift);
  void UpdateButtons();
};
