#pragma once
// The project panel as the host's dock bar: the bar owns a dialog which
// hosts the panel's document, frame (CProjFrame) and a hidden view through
// the document/frame/view control.
#include <acuiDock.h>
#include <afxwin.h>

#include "DFVCtrl.h"
#include "PravikExport.h"

class CProjFrame;

class PRAVIK_API CDlgProjFrame : public CDialog {
 public:
  enum { IDD = 228, IDC_DFV = 229 };
  CDlgProjFrame(CWnd* pParent = NULL);
  ~CDlgProjFrame() override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  CProjFrame* GetFrame();
  // The hosted frame at `place` (dialog coordinates), scrolled when the dialog is too low for it.
  void PlaceFrame(const CRect& place);
  CDFVCtrl m_ctrlDFV;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class PRAVIK_API CProjDockBar : public CAcUiDockControlBar {
  DECLARE_DYNAMIC(CProjDockBar)
 public:
  CProjDockBar();
  ~CProjDockBar() override;
  virtual BOOL Create(CWnd* pParent, LPCTSTR lpszTitle);
  BOOL CreateControlBar(LPCREATESTRUCT lpCreateStruct) override;
  void SizeChanged(CRect* lpRect, BOOL bFloating, int flags) override;
  bool OnClosing() override;
  void GetFloatingMinSize(long* pnMinWidth, long* pnMinHeight) override;
  int ShowDockBar(int show);
  static const GUID& ToolID();

  CFont m_font;
  CDlgProjFrame* m_pDlg;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class PRAVIK_API CProjView : public CView {
  DECLARE_DYNCREATE(CProjView)
 public:
  CProjView();
  ~CProjView() override;
  void OnInitialUpdate() override;
  void OnDraw(CDC*) override {}

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

class PRAVIK_API CProjDocument : public CDFVDocument {
  DECLARE_DYNCREATE(CProjDocument)
 public:
  CProjDocument();
  ~CProjDocument() override;
};
