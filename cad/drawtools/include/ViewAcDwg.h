#pragma once
// CViewAcDwg: the drawing library's large preview, under the file list. It
// shows a drawing file's model space in the preview control; nothing is
// read while its pane is hidden.
#include <afxwin.h>

#include "JPicture.h"
#include "VellitorExport.h"

class VELLITOR_API CViewAcDwg : public CView {
  DECLARE_DYNCREATE(CViewAcDwg)

 public:
  enum { IDC_PREVIEW = 50101, ID_OPEN = 32768 };
  CViewAcDwg();
  ~CViewAcDwg() override;

  CViewCtrl m_cPreview;
  CString m_sPath;  // the drawing shown

  // Keeps the path; with reload reads the picture again; then fits and redraws.
  void Show(const CString& path, BOOL reload);
  // Reads the shown drawing's model space, unless the pane is hidden.
  void Reload();
  // Hidden: its window (or one holding it) is not shown.
  BOOL IsPaneHidden() const;

  // Drawings read by the previews of this process (for tests and checks).
  static int s_nDrawingsRead;

  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnOpen();
  DECLARE_MESSAGE_MAP()
};
