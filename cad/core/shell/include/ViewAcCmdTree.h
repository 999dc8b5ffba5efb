#pragma once
// CViewAcCmdTree: one group name of the suite's tool-bar definitions as a
// tree: each group a root item, its buttons child items with their pictures.
// Selecting a button runs its command through "FRAME_PROJECT_ACCMD".
#include <afxcmn.h>
#include <afxwin.h>

#include <map>

#include "CmdTreeCtrl.h"
#include "JButtonParam.h"
#include "PravikExport.h"

class PRAVIK_API CViewAcCmdTree : public CView {
  DECLARE_DYNCREATE(CViewAcCmdTree)
 public:
  CViewAcCmdTree();
  ~CViewAcCmdTree() override;

  enum { IDB_IMAGES = 200, IDC_TREE = 256, kGroupImage = 74, kButtonImage = 48 };

  CJToolBarParam m_tbParam;
  CImageList m_imgList;
  CCmdTreeCtrl m_tree;

  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;
  // The picture's index in the list: loaded once per name, -1 when it cannot
  // be loaded, dflt for no name.
  int PictureIndex(const CString& name, int dflt);
  // How many picture files the last build read (each name once).
  int m_nPicturesLoaded;

 protected:
  std::map<CString, int> m_pictures;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};
