// Frame windows and views (see wndframe.h).
#include "wndframe.h"
#include "afxstatbar.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CView, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() : m_pViewActive(NULL), m_hWndViewActive(NULL) {}
CFrameWnd::~CFrameWnd() {}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       LPCTSTR, DWORD dwExStyle, CCreateContext* pContext) {
  RECT rc = rect;
  if (rc.left == CW_USEDEFAULT) rc = CRect(0, 0, 1024, 768);
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rc.left, rc.top, rc.right - rc.left,
                  rc.bottom - rc.top, pParentWnd ? pParentWnd->GetSafeHwnd() : NULL, NULL, (LPVOID)pContext);
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

CView* CFrameWnd::GetActiveView() const {
  // A view destroyed behind the frame's back is not given out.
  if (!m_pViewActive || !m_hWndViewActive || CWnd::FromHandlePermanent(m_hWndViewActive) != (CWnd*)m_pViewActive) return NULL;
  return m_pViewActive;
}
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL) {
  m_pViewActive = pViewNew;
  m_hWndViewActive = pViewNew ? pViewNew->GetSafeHwnd() : NULL;
}
CDocument* CFrameWnd::GetActiveDocument() {
  CView* v = GetActiveView();
  return v ? v->GetDocument() : NULL;
}
void CFrameWnd::ActivateFrame(int nCmdShow) {
  ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
  BringWindowToTop();
}
void CFrameWnd::RecalcLayout(BOOL) {
  // The active view fills the client area.
  CView* v = GetActiveView();
  if (!v) return;
  CRect rc;
  GetClientRect(&rc);
  v->MoveWindow(&rc);
}
void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
  if (!pBar || !::IsWindow(pBar->GetSafeHwnd())) return;
  pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
  RecalcLayout();
}
void CFrameWnd::PostNcDestroy() {
  m_pViewActive = NULL;
  m_hWndViewActive = NULL;
}

CMDIFrameWnd::CMDIFrameWnd() : m_hWndActiveChild(NULL) {}
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  CMDIChildWnd* c = m_hWndActiveChild ? DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(m_hWndActiveChild)) : NULL;
  if (pbMaximized) *pbMaximized = c && (c->GetStyle() & WS_MAXIMIZE) ? TRUE : FALSE;
  return c;
}
void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
  CMDIChildWnd* c = DYNAMIC_DOWNCAST(CMDIChildWnd, pWndActivate);
  if (c && c->GetParent() != this) return;   // only a child of this frame
  m_hWndActiveChild = c ? c->GetSafeHwnd() : NULL;
  if (c) c->BringWindowToTop();
}
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* c = MDIGetActive();
  return c ? (CFrameWnd*)c : (CFrameWnd*)this;
}

CMDIChildWnd::CMDIChildWnd() : m_pMDIFrame(NULL) {}
CMDIChildWnd::~CMDIChildWnd() {}
BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
  if (!pParentWnd) pParentWnd = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
  if (!pParentWnd) return FALSE;
  RECT rc = rect;
  if (rc.left == CW_USEDEFAULT) pParentWnd->GetClientRect(&rc);
  m_pMDIFrame = pParentWnd;
  if (!CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rc.left, rc.top, rc.right - rc.left,
                rc.bottom - rc.top, pParentWnd->GetSafeHwnd(), NULL, (LPVOID)pContext)) {
    m_pMDIFrame = NULL;
    return FALSE;
  }
  pParentWnd->MDIActivate(this);
  return TRUE;
}
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() { return m_pMDIFrame; }
void CMDIChildWnd::MDIActivate() {
  if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this);
}
void CMDIChildWnd::MDIMaximize() {
  if (m_pMDIFrame) {
    CRect rc;
    m_pMDIFrame->GetClientRect(&rc);
    MoveWindow(&rc);
  }
  ModifyStyle(0, WS_MAXIMIZE);
}

CView::CView() : m_pDocument(NULL) {}
CView::~CView() {}
