#pragma once
// CProjFrame: the project panel's frame inside the project dock bar. A menu
// bar, two tool bars and a slider container whose first tab may be the
// command tab (a nested container with one command tree per tool-bar group)
// and whose other tabs are folder trees of the suite's file types under
// roots the user chooses. Files of a folder tab are opened, looked at or
// inserted into the drawing; the tabs are kept in "Pravik.ini" [ProjFrame].
#include <afxwin.h>

#include "DFVCtrl.h"
#include "MainToolBar.h"
#include "MenuBar.h"
#include "PravikExport.h"

class CWndSliderView;
class CViewDirTree;
class CViewAcCmdTree;

class PRAVIK_API CProjFrame : public CDFVFrameWnd {
  DECLARE_DYNCREATE(CProjFrame)
 public:
  CProjFrame();
  ~CProjFrame() override;

  enum {
    IDR_MENU = 226, IDR_FOLDERBAR = 201, IDR_FILEBAR = 202, CMD_MENUBAR = 59398, CMD_FOLDERBAR = 59399,
    CMD_FILEBAR = 59400, CMD_SLIDER = 59659
  };
  enum {
    CMD_SELECT = 32803, CMD_NEWTAB = 32801, CMD_LOCATE = 32805, CMD_REMOVE = 32796, CMD_REFRESH = 32807, CMD_EXPLORE = 202,
    CMD_CLOSE = 576, CMD_OPENFILE = 32792, CMD_INSERTFILE = 32814, CMD_VIEWFILE = 32813, CMD_SAVEDWG = 32798,
    CMD_TABLE = 32815, CMD_INSERTMODE = 32809, CMD_QUICKLOOK = 32812, CMD_OPTIONS = 32790, CMD_WINCFG = 32810,
    CMD_HELP = 594, CMD_ABOUT = 592
  };

  CViewDirTree* GetViewLeft();
  CViewAcCmdTree* GetViewCmd();
  // The open folder tab's current item of the module's frame; empty when
  // there is none or the command tab is open.
  static CString GetCurFile();
  int SetCmdView();
  void DelCmdView();
  // A folder tab made (create 1) or the open one re-used (0), filled from
  // the root (empty: the desktop); its index, -1 when it cannot be made.
  int SetLeftView(CString title, CString root, int create);
  void SaveSliderState();
  // Open (mode 0) or look at (mode 1) the current file; insert it.
  int OpenProjectFile(int mode);
  int InsertProjectFile();
  // The folder a folder command works on and its tab title; FALSE without a
  // selected item. forLocate: a hidden system folder stands for itself too.
  BOOL SelectedFolder(BOOL forLocate, CString& folder, CString& title);
  // A folder's tab title: its last component, the path itself for a root,
  // "新建目录" for nothing.
  static CString FolderTitle(CString path);

  // The named functions' handlers.
  static void OnFrameOpenProjectFile();
  static void OnFrameProjectAcCmd();

  CMainToolBar m_wndFolderBar;
  CMainToolBar m_wndFileBar;
  CMenuBar m_wndMenuBar;
  CWndSliderView* m_pSlider;
  int m_bQuickLook;
  int m_bInsertMode;

  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

 protected:
  int IsFolderTabOpen();
  CWndSliderView* CmdSlider();
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnSelect();
  afx_msg void OnNewTab();
  afx_msg void OnLocate();
  afx_msg void OnRemove();
  afx_msg void OnRefresh();
  afx_msg void OnExplore();
  afx_msg void OnCloseBar();
  afx_msg void OnOpenFile();
  afx_msg void OnViewFile();
  afx_msg void OnInsertFile();
  afx_msg void OnSaveDwg();
  afx_msg void OnTable();
  afx_msg void OnInsertMode();
  afx_msg void OnQuickLook();
  afx_msg void OnOptions();
  afx_msg void OnWincfg();
  afx_msg void OnHelpContent();
  afx_msg void OnAbout();
  afx_msg LRESULT OnHelpMsg(WPARAM, LPARAM);
  afx_msg void OnUpdateFolderTab(CCmdUI* pCmdUI);
  afx_msg void OnUpdateFile(CCmdUI* pCmdUI);
  afx_msg void OnUpdateInsertFile(CCmdUI* pCmdUI);
  afx_msg void OnUpdateInsertMode(CCmdUI* pCmdUI);
  afx_msg void OnUpdateQuickLook(CCmdUI* pCmdUI);
  afx_msg void OnUpdateAlways(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};
