#pragma once
// CFrameDict: the dictionary editor. A splitter holds a slider of three
// folder trees (common-word, translation and replacement dictionaries; the
// page index is the dictionary type) on the left and the dictionary view on
// the right. Choosing a file in a tree, or opening another page, shows it.
#include <afxext.h>
#include <afxwin.h>

#include "CorvasetExport.h"

class CWndSliderView;
class CViewDirTree;
class CViewDict;
class ST_SplitterWnd;

class CORVASET_API CFrameDict : public CFrameWnd {
  DECLARE_DYNCREATE(CFrameDict)
 public:
  CFrameDict();
  ~CFrameDict() override;

  enum { IDR_FRAME = 5005, IDR_TOOLBAR = 1070 };
  static CString Caption();  // "词库 —— [Zarnek软件]" and the frames' title tail (the maker's address)

  // Shows the frame the pointer holds, or makes one. The pointer is watched
  // (cleared when the frame's window goes), so it must outlive the frame or
  // be let go with ZkUnwatchFrame; a caller that wants a new frame each time
  // without keeping it uses OpenNewFrame.
  static void CreateFrame(CFrameDict*& pFrame, CWnd* pParent);
  // A new frame, shown; null when it cannot be made. Nobody's pointer is
  // watched: the frame is valid until its window goes.
  static CFrameDict* OpenNewFrame(CWnd* pParent);
  int GetDictType();
  CString GetFileName();
  int GetEditMode() { return 1; }

  CWndSliderView* GetSlider() const { return m_pSlider; }
  CViewDirTree* GetPage(int nIndex) const;
  CViewDict* GetViewDict() const { return m_pViewDict; }

  CWndSliderView* m_pSlider;
  ST_SplitterWnd* m_pSplitter;
  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  CViewDict* m_pViewDict;
  CViewDirTree* m_pPages[3];

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg LRESULT OnPageChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
