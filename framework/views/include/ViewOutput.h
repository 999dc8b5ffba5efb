#pragma once
// CViewOutput: the output and error pane of the script frames. A double
// click on a line naming a source line ("LINE:n") marks that line in the
// frame's script view; one naming a script file ("FILE:path") opens it.
#include <afxwin.h>

#include "CorvasetExport.h"

class CORVASET_API CViewOutput : public CEditView {
  DECLARE_DYNCREATE(CViewOutput)
 public:
  CViewOutput();
  ~CViewOutput() override;

  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};
