#pragma once
// CFrameLib: the framework's drawing-library frame. Three folder trees in a
// slider container on the left; on the right a thumbnail list of drawings
// above a drawing preview; the list's display style and the three sides are
// switched from the frame's bars. The panes reach the frame for the active
// tree, the list and the preview, and hide it once a drawing is chosen.
#include <afxext.h>
#include <afxstatbar.h>
#include <afxwin.h>

#include "CorvasetExport.h"

class CViewLibLeft;
class CViewBmp;
class CViewImage;
class CWndSliderView;
class ST_SplitterWnd;

class CORVASET_API CFrameLib : public CFrameWnd {
  DECLARE_DYNCREATE(CFrameLib)
 public:
  CFrameLib();
  ~CFrameLib() override;

  enum {
    IDR_FRAME = 235,
    IDR_TOOLBAR = 467,
    IDR_TOOLBAR2 = 1072,
    ID_VIEW_THUMBNAIL = 32915,
    ID_FRAME_TREE = 32785,
    ID_FRAME_BMPVIEW = 32788,
    ID_FRAME_DWGVIEW = 32793
  };

  // Restores the frame rpFrame holds, or makes and loads one into it. The
  // pointer is cleared when the window goes, and stays null when the window
  // cannot be made.
  static void CreateFrame(CFrameLib*& rpFrame, CWnd* pParent);
  static void LoadInitFrame(CFrameLib*& rpFrame, CWnd* pParent);

  // The open tree of the slider container (a tree set by hand in
  // m_pViewLeft comes first).
  CViewLibLeft* GetViewLeft() const;
  CViewBmp* GetViewBmp() const;
  CViewImage* GetViewPreview() const;
  // The preview pane shows a drawing (an empty path: none) or tells which
  // it shows (the pane's file, or the last asked for without a pane).
  void UpdatePreview(const CString& path);
  CString GetPreviewFile() const;
  void HideLib();
  void OnExit();

  using CFrameWnd::Create;
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = NULL) override;

  CViewLibLeft* m_pViewLeft;  // set by whoever builds a tree of its own
  CViewBmp* m_pViewBmp;
  CViewImage* m_pViewPreview;  // the preview pane the library panes drive
  int m_nPreviews;             // previews asked for since creation
  CWndSliderView* m_pSliderView;
  CViewImage* m_pViewImage;
  ST_SplitterWnd* m_pSplitter;       // owned; it owns m_pSplitterRight
  ST_SplitterWnd* m_pSplitterRight;
  CToolBar m_wndToolBar;
  CToolBar m_wndToolBar2;
  CStatusBar m_wndStatusBar;

 protected:
  CString m_strPreviewFile;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnViewThumbnail();
  afx_msg void OnUpdateViewThumbnail(CCmdUI* pCmdUI);
  afx_msg void OnFrameBmpview();
  afx_msg void OnUpdateFrameBmpview(CCmdUI* pCmdUI);
  afx_msg void OnFrameDwgview();
  afx_msg void OnUpdateFrameDwgview(CCmdUI* pCmdUI);
  afx_msg void OnFrameTree();
  afx_msg void OnUpdateFrameTree(CCmdUI* pCmdUI);
  afx_msg void OnViewStyle(UINT nID);
  afx_msg void OnUpdateViewStyles(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};
