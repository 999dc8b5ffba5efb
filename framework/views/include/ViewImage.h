#pragma once
// CViewImage: the drawing library's preview pane. It hosts the preview
// control over its whole client area and paints nothing of its own.
#include "JPicture.h"
#include "ViewDrawBase.h"

// Fills the model-space picture of a drawing file; 1 when it could be read.
// The CAD core installs it while it is loaded (this library does not link
// the CAD layer).
typedef int (*ZK_PREVIEW_LOADER)(const CString& path, ImageSetup& picture);

class CORVASET_API CViewImage : public CViewDrawBase {
  DECLARE_DYNCREATE(CViewImage)
 public:
  enum { IDC_PREVIEW = 50101 };
  CViewImage();
  ~CViewImage() override;

  static void SetPreviewLoader(ZK_PREVIEW_LOADER pfn);
  static ZK_PREVIEW_LOADER GetPreviewLoader();

  void UpdatePreview(int nFlag);
  void UpdatePreview(CString path, int nFlag);
  CViewCtrl* GetPreviewCtrl() { return &m_wndPreview; }

  CString m_strPreviewFile;  // the current file path

  void OnDraw(CDC* pDC) override;
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnInitialUpdate() override;

 protected:
  CViewCtrl m_wndPreview;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnRclick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
