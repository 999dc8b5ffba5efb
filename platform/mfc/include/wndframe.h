#pragma once
// Frame windows and views of the headless window model: the least a host
// needs to show a main frame with child frames, each holding a view. A frame
// keeps its active view; an MDI frame keeps its active child frame.
#include "afxwin.h"

class CMDIChildWnd;
class CDocument;
class CControlBar;

class MFC_API CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;
  static const CRect rectDefault;
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = NULL, LPCTSTR lpszMenuName = NULL, DWORD dwExStyle = 0,
              CCreateContext* pContext = NULL);
  // The frame that holds the active view: this frame (an MDI frame: its active child, else itself).
  virtual CFrameWnd* GetActiveFrame();
  CView* GetActiveView() const;
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  void ActivateFrame(int nCmdShow = -1);
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  // Shows or hides a control bar of this frame, then lays the frame out again.
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);

 protected:
  CView* m_pViewActive;
  HWND m_hWndViewActive;  // checked before m_pViewActive is given out
  void PostNcDestroy() override;
};

class MFC_API CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  CMDIFrameWnd();
  // The active child frame (null when none); *pbMaximized tells whether it fills the client area.
  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = NULL) const;
  void MDIActivate(CWnd* pWndActivate);
  CFrameWnd* GetActiveFrame() override;

 private:
  HWND m_hWndActiveChild;
};

class MFC_API CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  CMDIChildWnd();
  ~CMDIChildWnd() override;
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CMDIFrameWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
  CMDIFrameWnd* GetMDIFrame();
  void MDIActivate();
  void MDIMaximize();

 private:
  CMDIFrameWnd* m_pMDIFrame;
};

class MFC_API CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView();
  ~CView() override;
  CDocument* GetDocument() const { return m_pDocument; }
  virtual void OnDraw(CDC* pDC) = 0;

 protected:
  CDocument* m_pDocument;
};
