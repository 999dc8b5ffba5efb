#pragma once
// CViewCmdTree: the options frame's left pane, a command tree whose image
// list starts with the 255 colour-index swatches (image i shows index i).
#include <afxcmn.h>
#include <afxwin.h>

#include "CmdTreeCtrl.h"
#include "CorvasetExport.h"

class CORVASET_API CViewCmdTree : public CView {
  DECLARE_DYNCREATE(CViewCmdTree)
 public:
  CViewCmdTree();
  ~CViewCmdTree() override;

  enum { IDC_TREE = 256 };

  CImageList m_imgList;
  CCmdTreeCtrl m_wndCmdTree;
  CToolTipCtrl m_wndToolTip;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};
