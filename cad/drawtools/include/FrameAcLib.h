#pragma once
// CFrameAcLib: the drawing library's window "图库浏览器": a stack of folder
// tree tabs on the left, the drawings of the current folder over a preview
// on the right, a menu bar, two tool bars and a status bar. Its tabs, bars,
// panes and placement are kept in "Vellitor.ini".
#include <afxext.h>
#include <afxwin.h>

#include "LibrarySource.h"
#include "MainToolBar.h"
#include "MenuBar.h"
#include "ST_SplitterWnd.h"
#include "VellitorExport.h"
#include "ViewLeft.h"

class CViewAcBmp;
class CViewAcDwg;
class CWndSliderView;

class VELLITOR_API CFrameAcLib : public CFrameWnd, public CVlLibrarySource, public CVlLibraryPanes {
  DECLARE_DYNCREATE(CFrameAcLib)

 public:
  enum {
    IDR_MENU = 469,
    IDR_TOOLBAR = 467,
    IDR_TABBAR = 201,
    ID_MENUBAR = 59398,
    ID_TOOLBAR = 59399,
    ID_TABBAR = 59400,
    ID_STATUSBAR = 59393,
    ID_SLIDER = 59659,
    ID_SIDE_TREE = 32771,
    ID_SIDE_LIST = 32772,
    ID_SIDE_PREVIEW = 32773,
    ID_TAB_NEW = 32777,
    ID_TAB_REMOVE = 32778,
    ID_TAB_SET = 32779,
    ID_MODE_THUMBNAIL = 32828,
    ID_MODE_SMALLICON = 59408,
    ID_MODE_ICON = 59409,
    ID_MODE_LIST = 59410,
    ID_MODE_DETAILS = 59411,
    ID_MODE_ARRANGE = 59412
  };
  CFrameAcLib();
  ~CFrameAcLib() override;

  CMenuBar m_wndMenuBar;
  CMainToolBar m_wndToolBar;
  CMainToolBar m_wndTabBar;
  CStatusBar m_wndStatusBar;
  CWndSliderView* m_pSlider;
  ST_SplitterWnd m_wndSplitter;
  ST_SplitterWnd* m_pInner;
  CViewAcBmp* m_pViewBmp;
  CViewAcDwg* m_pViewDwg;

  // The active tab's folder tree; null without tabs.
  CViewLeft* GetViewLeft() const;
  // Opens a tab over a start folder (empty: the desktop), as a new tab or
  // over the active one.
  void SetLeftView(const CString& title, const CString& startPath, BOOL asNew);
  // The list's style and image lists for one of the list-mode commands.
  void SetListMode(UINT nID);

  // CVlLibrarySource
  BOOL GetChosenDrawings(CStringArray& paths) override;
  CString GetCurFile() override;
  CString GetCurFolder() override;
  void RefreshCurView() override;
  // CVlLibraryPanes
  void RefreshList(const CString& path) override;
  void ShowPreview(const CString& path, BOOL reload) override;
  void SetStatus(const CString& pane0, const CString& pane1) override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  void PostNcDestroy() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSide(UINT nID);
  afx_msg void OnUpdateSide(CCmdUI* pCmdUI);
  afx_msg void OnTabNew();
  afx_msg void OnTabRemove();
  afx_msg void OnTabSet();
  afx_msg void OnListMode(UINT nID);
  afx_msg void OnThumbnail();
  afx_msg void OnUpdateListMode(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // The folder a tab command roots at: the selected item's, or empty with none.
  BOOL TabFolder(CString& folder, CString& title);
  // A tab (new, or the active one) over the selection's folder, else the desktop.
  void TabAtSelection(BOOL asNew);
  ST_SplitterWnd* SideSplitter(UINT nID, int& side);
};
