#pragma once
// CFrameWord: the rich-text editor's top-level frame: one tab per document
// view, a menu bar, the file bar (with the text-size box), the edit bar
// (with the factor box), the ruler bar, a status bar and the picture bar.
// The editing commands belong to the views; the frame only hides itself,
// and hands two picture commands and its closing to derived frames.
#include <afxext.h>
#include <afxwin.h>

#include "CorvasetExport.h"
#include "MainToolBar.h"
#include "MenuBar.h"
#include "TabSDIFrameWnd.h"

class CViewWord;

class CORVASET_API CFrameWord : public CTabSDIFrameWnd {
  DECLARE_DYNCREATE(CFrameWord)
 public:
  CFrameWord();
  ~CFrameWord() override;

  enum {
    IDR_FRAME = 236, IDR_FILEBAR = 270, IDR_EDITBAR = 1066, IDR_PICTUREBAR = 1071,
    IDW_MENUBAR = 59398, IDW_FILEBAR = 59399, IDW_EDITBAR = 59400, IDW_RULERBAR = 59401, IDW_STATUSBAR = 59393,
    IDW_PICTUREBAR = 59403, IDC_TABCTRL = 30033,
    ID_SIZEBOX = 32833, ID_FACTORBOX = 32861, ID_FILE_CLOSE_FRAME = 32857, ID_DRAWIMAGE = 32800, ID_EDITIMAGE = 32803
  };
  static CString BaseTitle();  // product, "—— [Zarnek软件]" and the frames' title tail

  // Shows the frame the pointer holds, or makes one. The pointer is watched
  // (cleared when the frame's window goes), so it must outlive the frame or
  // be let go with ZkUnwatchFrame.
  static void CreateFrame(CFrameWord*& pFrame, CWnd* pParent);
  static void LoadInitFrame(CFrameWord*& pFrame, CWnd* pParent);
  // A new document tab, made the active view; null when it cannot be made.
  CViewWord* AddNewView(CString strTitle, CString strTip);

  // For derived frames; nothing here.
  virtual void OnDrawimage();
  virtual void OnEditimage();
  virtual void OnCloseFrame();

  CMainToolBar* GetToolBarFile() { return &m_wndToolBarFile; }
  CMainToolBar* GetToolBarEdit() { return &m_wndToolBarEdit; }
  CControlBar* GetRulerBarWnd() const { return m_pRulerBar; }
  CStatusBar* GetStatusBar() { return &m_wndStatusBar; }

  CMenuBar m_wndMenuBar;
  CMainToolBar m_wndToolBarFile;
  CMainToolBar m_wndToolBarEdit;
  CControlBar* m_pRulerBar;  // null when it could not be made
  CStatusBar m_wndStatusBar;
  CMainToolBar m_wndToolBarPicture;

 protected:
  // The ruler bar, made as a visible child docked at the top with the id
  // given, and a document view, a visible child with the id given marked as
  // a view of a word frame. Null when they cannot be made: the frame goes on
  // without a ruler.
  virtual CControlBar* CreateRulerBar(UINT nID);
  virtual CViewWord* CreateWordView(UINT nID);

  BOOL CreateSizeBox();
  BOOL CreateFactorBox();

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnFileCloseFrame();
  afx_msg void OnDrawimageCmd();
  afx_msg void OnEditimageCmd();
  afx_msg void OnViewStyle(UINT nID);
  afx_msg void OnUpdateViewStyle(CCmdUI* pCmdUI);
  afx_msg void OnTabSelchange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTabClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
