// The project panel in the host's dock bar: the bar, its dialog, the hidden
// view and the document.
#include "ProjDockBar.h"

#include <algorithm>

#include <rxmfcapi.h>
#include <wndzk.h>
#include <zkscrollpane.h>

#include "GlobeInfo.h"
#include "JSysVar.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "ProjFrame.h"
#include "WndSliderView.h"

namespace {

// The bar's place is kept by the host under this id, the same in every run.
const GUID kToolID = {0x5A3E6C21, 0x7B4D, 0x4F1A, {0x9C, 0x2E, 0x51, 0x60, 0xA7, 0x3B, 0x8D, 0x14}};

struct DialogResources {
  DialogResources() {
    ZkDlgTemplate t(CDlgProjFrame::IDD, L"", 0, 0, 187, 96, WS_CHILD | DS_MODALFRAME | DS_SETFONT, L"宋体", 9);
    AfxRegisterDialog(PravikInstance(), t);
  }
};
const DialogResources g_dialogResources;

}  // namespace

// ---- the dialog -------------------------------------------------------------------

CDlgProjFrame::CDlgProjFrame(CWnd* pParent) : CDialog(IDD, pParent) {}

// The control leaves its document template to its owner.
CDlgProjFrame::~CDlgProjFrame() { delete m_ctrlDFV.m_pDocTemplate; }

BOOL CDlgProjFrame::OnInitDialog() {
  CDialog::OnInitDialog();
  return m_ctrlDFV.Create(this, IDC_DFV, CProjFrame::IDR_MENU, RUNTIME_CLASS(CProjDocument), RUNTIME_CLASS(CProjFrame),
                          RUNTIME_CLASS(CProjView), WS_CHILD | WS_VISIBLE | WS_BORDER, 0);
}

CProjFrame* CDlgProjFrame::GetFrame() {
  if (!m_ctrlDFV.m_pDocTemplate) return NULL;
  CFrameWnd* frame = m_ctrlDFV.m_pDocTemplate->m_pHostedFrame;
  return frame && frame->GetSafeHwnd() ? DYNAMIC_DOWNCAST(CProjFrame, frame) : NULL;
}

// Its least size is the hosted frame's with the room the dialog keeps around
// it; smaller, it scrolls the frame (its bar, the wheel, the focus).
LRESULT CDlgProjFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (ZkScrollPaneMessage(this, message, wParam, lParam)) return 0;
  if (message != WM_GETMINMAXINFO || !lParam) return CDialog::WindowProc(message, wParam, lParam);
  MINMAXINFO* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
  CProjFrame* frame = GetFrame();
  if (!frame) return 0;
  MINMAXINFO inner{};
  frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&inner));
  CRect self, r;
  GetWindowRect(&self);
  frame->GetWindowRect(&r);
  // the frame's place, without what it is grown by while the dialog scrolls
  const CSize over = ZkScrollPaneOverflow(this);
  if (inner.ptMinTrackSize.x > 0) mmi->ptMinTrackSize.x = inner.ptMinTrackSize.x + self.Width() - (r.Width() - over.cx);
  if (inner.ptMinTrackSize.y > 0) mmi->ptMinTrackSize.y = inner.ptMinTrackSize.y + self.Height() - (r.Height() - over.cy);
  return 0;
}

// The frame at its place, no lower than its least height: a dialog lower
// than that scrolls it instead of cutting its last section buttons.
void CDlgProjFrame::PlaceFrame(const CRect& place) {
  CProjFrame* frame = GetFrame();
  if (!frame) return;
  MINMAXINFO least{};
  frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
  ZkScrollPaneLayout(this, frame, place, CSize(0, std::max<LONG>(0, least.ptMinTrackSize.y)));
}

// ---- the bar ------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CProjDockBar, CAcUiDockControlBar)

CProjDockBar::CProjDockBar() : m_pDlg(NULL) {}

CProjDockBar::~CProjDockBar() {
  if (m_pDlg && m_pDlg->GetSafeHwnd()) m_pDlg->DestroyWindow();
  delete m_pDlg;
  m_pDlg = NULL;
}

const GUID& CProjDockBar::ToolID() { return kToolID; }

BOOL CProjDockBar::Create(CWnd* pParent, LPCTSTR lpszTitle) {
  if (!CAdUiDockControlBar::Create(pParent, lpszTitle, 0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER,
                                   CRect(2, 50, 2 + PravikOnScreen(186), 50 + PravikOnScreen(580))))
    return FALSE;
  SetToolID(&kToolID);
  EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  RestoreControlBar(AFX_IDW_DOCKBAR_LEFT, NULL);
  return TRUE;
}

BOOL CProjDockBar::CreateControlBar(LPCREATESTRUCT lpCreateStruct) {
  if (!CAcUiDockControlBar::CreateControlBar(lpCreateStruct)) return FALSE;
  m_font.CreatePointFont(90, L"宋体");
  SetFont(&m_font);
  if (!m_pDlg) {
    m_pDlg = new CDlgProjFrame(NULL);
    if (m_pDlg->Create(CDlgProjFrame::IDD, this)) m_pDlg->ShowWindow(SW_SHOW);
  }
  return TRUE;
}

void CProjDockBar::SizeChanged(CRect* lpRect, BOOL bFloating, int) {
  if (!m_pDlg || !m_pDlg->GetSafeHwnd() || !lpRect) return;
  const CRect r = *lpRect;
  m_pDlg->MoveWindow(r.left, r.top + 3, r.right - 1 - r.left, r.bottom - 1 - (r.top + 3));
  // docked, the frame's edges are as at 96 dots an inch below a title strip as high as there
  CRect inner = bFloating ? CRect(r.left + 1, r.top + 1, r.right - 2, r.bottom - 4)
                          : CRect(r.left, r.top - PravikOnScreen(25), r.right - PravikOnScreen(6),
                                  r.bottom - PravikOnScreen(29));
  m_pDlg->PlaceFrame(inner);
}

bool CProjDockBar::OnClosing() {
  CJSysVar::SetVar(L"SYS_B_PROFRM", 0);
  return CAcUiDockControlBar::OnClosing();
}

void CProjDockBar::GetFloatingMinSize(long* pnMinWidth, long* pnMinHeight) {
  if (pnMinWidth) *pnMinWidth = PravikOnScreen(200);
  if (pnMinHeight) *pnMinHeight = PravikOnScreen(600);
}

int CProjDockBar::ShowDockBar(int show) {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame) return 0;
  frame->ShowControlBar(this, show, FALSE);
  return 1;
}

LRESULT CProjDockBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    CAcUiDockControlBar::WindowProc(message, wParam, lParam);
    return 1;
  }
  if (message == WM_DESTROY && m_pDlg && m_pDlg->GetSafeHwnd()) m_pDlg->DestroyWindow();
  return CAcUiDockControlBar::WindowProc(message, wParam, lParam);
}

// ---- the hidden view and the document ---------------------------------------------

IMPLEMENT_DYNCREATE(CProjView, CView)

BEGIN_MESSAGE_MAP(CProjView, CView)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CProjView::CProjView() {}
CProjView::~CProjView() {}

void CProjView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  ShowWindow(SW_HIDE);
}

void CProjView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  CProjFrame* frame = DYNAMIC_DOWNCAST(CProjFrame, GetParentFrame());
  if (!frame || !frame->m_pSlider || !frame->m_pSlider->GetSafeHwnd()) return;
  CRect win, client;
  GetWindowRect(&win);
  frame->ScreenToClient(&win);
  GetClientRect(&client);
  frame->m_pSlider->MoveWindow(win.left, win.top, client.Width() + 4, client.Height());
  frame->m_pSlider->Invalidate();
}

IMPLEMENT_DYNCREATE(CProjDocument, CDFVDocument)

CProjDocument::CProjDocument() {}
CProjDocument::~CProjDocument() {}

// ---- what the global object asks of the panel ----------------------------------

CWnd* PravikCreateProjDockBar(CWnd* frame) {
  CProjDockBar* bar = new CProjDockBar;
  if (!bar->Create(frame, L"Zarnek设计中心")) {
    if (bar->GetSafeHwnd()) bar->DestroyWindow();
    delete bar;
    return NULL;
  }
  return bar;
}

void PravikShowProjDockBar(CWnd* wnd, int show) {
  if (CProjDockBar* bar = DYNAMIC_DOWNCAST(CProjDockBar, wnd)) bar->ShowDockBar(show);
}

CWnd* PravikProjFrameOf(CWnd* wnd) {
  CProjDockBar* bar = DYNAMIC_DOWNCAST(CProjDockBar, wnd);
  return bar && bar->m_pDlg && bar->m_pDlg->GetSafeHwnd() ? bar->m_pDlg->GetFrame() : NULL;
}

void PravikRefreshProjCommands(CWnd* wnd) {
  CProjFrame* frame = DYNAMIC_DOWNCAST(CProjFrame, wnd);
  if (!frame || !frame->m_pSlider) return;
  frame->DelCmdView();
  frame->SetCmdView();
  frame->m_pSlider->RecalcLayout();
}

bool PravikShownInHost(CWnd* wnd) {
  if (!wnd || !wnd->GetSafeHwnd()) return false;
  const HWND host = adsw_acadMainWnd();
  for (HWND h = wnd->GetSafeHwnd(); h && h != host; h = ::GetParent(h))
    if (!(::GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE)) return false;
  return true;
}
