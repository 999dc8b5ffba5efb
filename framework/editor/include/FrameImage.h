#pragma once
// CFrameImage: the framework's image frame, drawing views in tabs under a
// menu bar and a tool bar, its placement and bar layout kept in "Frame.ini".
#include <afxext.h>
#include <afxstatbar.h>

#include "CorvasetExport.h"
#include "MainToolBar.h"
#include "MenuBar.h"
#include "TabSDIFrameWnd.h"

class CViewDraw;

class CORVASET_API CFrameImage : public CTabSDIFrameWnd {
  DECLARE_DYNCREATE(CFrameImage)
 public:
  CFrameImage();
  ~CFrameImage() override;

  enum { IDR_FRAME = 237, IDR_TOOLBAR = 1067, IDC_TABCTRL = 30033, ID_IMAGE_CLOSE = 32897, ID_IMAGE_LINE = 32825, ID_IMAGE_HELP = 32900 };

  // Restores the frame rpFrame holds, or makes and loads one into it. The
  // pointer is cleared when the window goes, and stays null when the window
  // cannot be made.
  static void CreateFrame(CFrameImage*& rpFrame, CWnd* pParent);
  static void LoadInitFrame(CFrameImage*& rpFrame, CWnd* pParent);

  // A drawing view as a new, active tab; null when its window cannot be made.
  CViewDraw* AddNewView(CString strTitle, CString strTip);

  CMenuBar m_wndMenuBar;
  CMainToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnViewStyle(UINT nID);
  afx_msg void OnUpdateViewStyles(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};
