#pragma once
// CDlgOpDwgOpr: the chooser through which the layer and text-style pages
// import entries of the current drawing. It hosts a ready-made page filled
// with the drawing's entries and answers the selected rows, or none for all.
#include <afxwin.h>

#include "IntArray.h"
#include "PravikExport.h"
#include "ResizingDialog.h"

class CViewOptions;

class PRAVIK_API CDlgOpDwgOpr : public CResizingDialog {
 public:
  enum { IDD = 617, IDC_PLACE = 239, IDC_ALL = 249, IDC_SELECTED = 250, IDC_HINT = 251 };

  explicit CDlgOpDwgOpr(CWnd* pParent = NULL);
  ~CDlgOpDwgOpr() override;

  CString m_sCaption;       // the title when not empty
  CString m_sHint;          // the hint when not empty
  CViewOptions* m_pView;    // a CViewLayer or CViewFont made by the caller
  CIntArray m_arrRows;      // on IDOK: the selected grid rows, empty for all

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnImportAll();
  afx_msg void OnImportSelected();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CRect PageRect();
  void TakeRows();
};
