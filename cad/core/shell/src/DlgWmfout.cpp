/*
 * Runs the small popup that offers the colour and background choices for copying a picked part of
 * the drawing, and later serves as the surface on which the copied picture is shown.
 * SetCaptureExtents links the two passes of ZK_COPYWMF: it stores the rectangle, reshapes the
 * drawing view, sets m_bExtents and issues the command again, which then finds all it needs in
 * this object. The choices are read from the settings file in OnInitDialog and written back in
 * OnDestroy. The object must come from new, because PostNcDestroy deletes it; nothing may use it
 * after DestroyWindow.
 */
#include "DlgWmfout.h"

#include <aced.h>
#include <rxmfcapi.h>

#include "AcOpr.h"
#include "DataFile.h"
#include "DrawingCommands.h"
#include "DlgSubToolBar.h"
#include "GlobeInfo.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "WndOpr.h"
#include "wndanimate.h"

namespace {

const int kAlphaIn = 255;
const wchar_t kSection[] = L"Wmfout";

// The constructor of the static object registers the layout during static initialisation, so it is
// in place before a dialog is created with CDlgWmfout::IDD.
struct WmfoutTemplate {
  WmfoutTemplate() {
    ZkDlgTemplate t(CDlgWmfout::IDD, L"", 0, 0, 110, 52, WS_POPUP | WS_BORDER | DS_SETFONT, L"Tahoma", 9);
    t.Control(L"", CDlgWmfout::IDC_PICTURE, L"Static", SS_BLACKFRAME, 0, 0, 110, 60);
    t.Control(L"选项", CDlgWmfout::IDC_OPTIONS, L"Button", BS_GROUPBOX, 3, 1, 104, 40);
    t.Control(L"彩色", CDlgWmfout::IDC_COLOUR, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 9, 11, 40, 10);
    t.Control(L"背景颜色:", CDlgWmfout::IDC_BKLABEL, L"Static", SS_LEFT, 9, 27, 38, 8);
    // WS_GROUP starts the radio group that DDX_Radio walks from IDC_WHITE: index 0 is white, 1 is
    // black. The second button must follow directly and without WS_GROUP.
    t.Control(L"白色", CDlgWmfout::IDC_WHITE, L"Button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 48, 26, 26, 10);
    t.Control(L"黑色", CDlgWmfout::IDC_BLACK, L"Button", BS_AUTORADIOBUTTON, 76, 26, 26, 10);
    AfxRegisterDialog(PravikInstance(), t);
  }
};
const WmfoutTemplate g_wmfoutTemplate;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgWmfout, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CDlgWmfout::onAcadKeepFocus)
END_MESSAGE_MAP()

CDlgWmfout::CDlgWmfout(CWnd* pParent)
    : CDialog(IDD, pParent), m_bColor(0), m_bBkBlack(0), m_bActive(1), m_bExtents(0) {
  memset(&m_wpView, 0, sizeof m_wpView);
  m_wpView.length = sizeof m_wpView;
}

CDlgWmfout::~CDlgWmfout() {}

void CDlgWmfout::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OPTIONS, m_wndOptions);
  DDX_Check(pDX, IDC_COLOUR, m_bColor);
  DDX_Radio(pDX, IDC_WHITE, m_bBkBlack);
}

BOOL CDlgWmfout::OnInitDialog() {
  CDialog::OnInitDialog();
  // translucent while the mouse is elsewhere (see the keep-focus answer)
  ModifyStyleEx(0, WS_EX_LAYERED);
  // A layered window is not drawn until its alpha is set, so this follows the style change at
  // once.
  CWndOpr::ShowDialogAlpha(this, kAlphaIn);
  m_wndOptions.InitGroup();
  ShowPictureLayout(0);
  CView* view = acedGetAcadDwgView();
  if (view && view->GetSafeHwnd()) {
    CRect at, rc;
    view->GetWindowRect(&at);
    GetWindowRect(&rc);
    // Right edges are aligned: with the view's right edge at 1000 and a dialog 200 wide, the left
    // edge goes to 800.
    MoveWindow(at.right - rc.Width(), at.top, rc.Width(), rc.Height());
  }
  CDataFile sett(PravikGlobeInfo()->GetSettFile());
  m_bColor = sett.GetData(kSection, L"BGColore", m_bColor) ? 1 : 0;
  m_bBkBlack = sett.GetData(kSection, L"BKBlack", m_bBkBlack) ? 1 : 0;
  // The base class already filled the controls from the constructor's zeros, so the loaded values
  // need a second transfer.
  UpdateData(FALSE);
  return TRUE;
}

// Fits the window's height to the bottom of one control. The picture control is hidden in both
// layouts and lends only its rectangle; PutOnClipboard paints on the dialog itself.
void CDlgWmfout::ShowPictureLayout(int picture) {
  CWnd* area = GetDlgItem(picture ? IDC_PICTURE : IDC_OPTIONS);
  if (!area) return;
  CRect rc;
  area->GetWindowRect(&rc);
  if (CWnd* pic = GetDlgItem(IDC_PICTURE)) pic->ShowWindow(SW_HIDE);
  if (m_wndOptions.GetSafeHwnd()) m_wndOptions.ShowWindow(picture ? SW_HIDE : SW_SHOW);
  CRect win;
  GetWindowRect(&win);
  win.bottom = rc.bottom + (picture ? 5 : 10);
  MoveWindow(&win);
}

void CDlgWmfout::SetCaptureExtents(AcDbExtents extents) {
  m_extCapture = extents;
  const double w = extents.maxPoint().x - extents.minPoint().x;
  const double h = extents.maxPoint().y - extents.minPoint().y;
  CView* view = acedGetAcadDwgView();
  if (view && view->GetSafeHwnd()) {
    m_wpView.length = sizeof m_wpView;
    view->GetWindowPlacement(&m_wpView);
    WINDOWPLACEMENT wp = m_wpView;
    RECT& n = wp.rcNormalPosition;
    const int e = n.right - n.left + 12, f = n.bottom - n.top + 46;
    if (e > 0 && f > 0 && fabs(w) > 0.0001 && fabs(h) > 0.0001) {
      // The view keeps its limiting side and shrinks the other to the picked proportions. With e =
      // 400, f = 300 and a pick of 200 by 100, 0.5 > 0.33 makes the height 400 / 200 * 100 = 200;
      // a pick of 100 by 100 makes the width 300.
      if (w / e > h / f)
        n.bottom = n.top + static_cast<int>(e / w * h);
      else
        n.right = n.left + static_cast<int>(f / h * w);
    }
    if (CWnd* parent = view->GetParent()) parent->ShowWindow(SW_HIDE);
    view->SetWindowPlacement(&wp);
  }
  // Set before the command is issued, since PravikCopyWmfCommand chooses its pass by this flag and
  // would otherwise ask for a rectangle again.
  m_bExtents = 1;
  CAcOpr::ExecuteCommand(L"ZK_COPYWMF");
}

BOOL CDlgWmfout::PreTranslateMessage(MSG* pMsg) {
  // PravikTranslucentPoll clears m_bActive when the cursor leaves, so the window is activated once
  // per return of the mouse, not on each move.
  if (pMsg->message == WM_MOUSEMOVE && !m_bActive) {
    SetActiveWindow();
    m_bActive = 1;
  }
  // Escape and Enter never close the window.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CDlgWmfout::onAcadKeepFocus(WPARAM, LPARAM) { return PravikTranslucentPoll(this, m_bActive); }

void CDlgWmfout::OnLButtonDown(UINT nFlags, CPoint point) {
  CPoint screen = point;
  ClientToScreen(&screen);
  // The popup has no caption; a click in its client area is passed on as a caption click so that
  // it can be dragged. That message takes screen coordinates.
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  CDialog::OnLButtonDown(nFlags, point);
}

void CDlgWmfout::OnTimer(UINT_PTR nIDEvent) {
  CDialog::OnTimer(nIDEvent);
  if (nIDEvent != TIMER_CLOSE) return;
  KillTimer(TIMER_CLOSE);
  // Must stay last: OnClose destroys the window and with it this object.
  OnClose();
}

void CDlgWmfout::OnClose() {
  AnimateWindow(m_hWnd, 300, AW_BLEND | AW_HIDE);
  CDialog::OnClose();
  DestroyWindow();
}

void CDlgWmfout::OnDestroy() {
  // The child controls still exist during WM_DESTROY, so the choices are saved whichever way the
  // window ends.
  if (GetDlgItem(IDC_COLOUR)) {
    m_bColor = IsDlgButtonChecked(IDC_COLOUR) ? 1 : 0;
    m_bBkBlack = IsDlgButtonChecked(IDC_BLACK) ? 1 : 0;
  }
  CDataFile sett(PravikGlobeInfo()->GetSettFile());
  sett.SetData(kSection, L"BGColore", m_bColor);
  sett.SetData(kSection, L"BKBlack", m_bBkBlack);
  CDialog::OnDestroy();
}

// The object ends after the last message of its window's destruction.
void CDlgWmfout::PostNcDestroy() {
  CGlobeInfo* info = PravikSecondGlobeInfo();
  // CGlobeInfo::Close clears the slot before destroying the window, so the slot is reset only if
  // it still points here.
  if (info->m_pDlgWmfout == this) info->m_pDlgWmfout = NULL;
  delete this;
}

CDlgWmfout* PravikWmfout() { return static_cast<CDlgWmfout*>(PravikSecondGlobeInfo()->m_pDlgWmfout); }
