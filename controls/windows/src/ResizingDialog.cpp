// CResizingDialog: resize rules, minimum tracking size, size grip, icon and
// placement kept under the caption.
#include "ResizingDialog.h"

#include <windows.h>

#include <map>

#include "STDGlobeInfo.h"
#include "WndOpr.h"

namespace {
const UINT kGripID = 50;

// Where the rules last put each control, before the window layer made a
// negative width or height empty: a dialog shrunk below its design and grown
// again gives its controls back the sizes they had.
std::map<HWND, CRect>& LaidOut() {
  // never destroyed: dialogs still open at the program's end go after the statics
  static auto* places = new std::map<HWND, CRect>();
  return *places;
}
CRect Shown(CRect r) {
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
}

IMPLEMENT_DYNAMIC(CResizingDialog, CDialog)

BEGIN_MESSAGE_MAP(CResizingDialog, CDialog)
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_DESTROY()
  ON_WM_CREATE()
END_MESSAGE_MAP()

CResizingDialog::CResizingDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd),
      m_bShowGrip(1),
      m_szMinLayout(0, 0),
      m_bRememberSize(TRUE),
      m_szMinTrack(0, 0),
      m_nOldCx(0),
      m_nOldCy(0),
      m_bSized(FALSE),
      m_nIDTemplate(nIDTemplate) {}

CResizingDialog::~CResizingDialog() = default;

void CResizingDialog::DoDataExchange(CDataExchange*) {}

void CResizingDialog::SetControlInfo(WORD CtrlId, WORD CtrlInfo) {
  if (CtrlInfo == 0) return;
  const DWORD entry = (static_cast<DWORD>(CtrlInfo) << 16) | CtrlId;
  // A dialog whose window is made again registers its rules again: applying
  // them twice would move its controls twice as far.
  for (INT_PTR i = 0; i < m_arrCtrlInfo.GetSize(); i++)
    if (m_arrCtrlInfo[i] == entry) return;
  m_arrCtrlInfo.Add(entry);
}

BOOL CResizingDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(STDGlobeInfo()->GetCompanyIcon(-1)));
  if (m_bRememberSize) {
    CString caption;
    GetWindowText(caption);
    if (!m_strPlaceFile.IsEmpty()) CWndOpr::LoadWindowPlace(this, caption, m_strPlaceFile);
  }
  if (m_bShowGrip) {
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    m_rcInitClient = client;
    m_rcInitClient2 = client;
    CBitmap grip;
    grip.LoadOEMBitmap(OBM_SIZE);
    BITMAP bm{};
    grip.GetBitmap(&bm);
    const int w = bm.bmWidth, h = bm.bmHeight;
    if (m_wndGrip.Create(NULL, WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, w, h), this, kGripID)) {
      m_wndGrip.SetBitmap(static_cast<HBITMAP>(grip.GetSafeHandle()));
      GetClientRect(&client);
      m_wndGrip.SetWindowPos(&CWnd::wndTop, client.right - w, client.bottom - h, 0, 0, SWP_NOSIZE);
      SetControlInfo(kGripID, 3);
    }
    // The static keeps showing the bitmap.
    grip.Detach();
  }
  return 0;
}

int CResizingDialog::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  m_szMinTrack = CSize(lpCreateStruct->cx, lpCreateStruct->cy);
  return 0;
}

void CResizingDialog::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  if (m_szMinTrack.cx != 0) {
    lpMMI->ptMinTrackSize.x = m_szMinTrack.cx;
    lpMMI->ptMinTrackSize.y = m_szMinTrack.cy;
    return;
  }
  CDialog::OnGetMinMaxInfo(lpMMI);
}

void CResizingDialog::OnSize(UINT nType, int cx, int cy) {
  if (cx < m_szMinLayout.cx) cx = m_szMinLayout.cx;
  if (cy < m_szMinLayout.cy) cy = m_szMinLayout.cy;
  CDialog::OnSize(nType, cx, cy);
  // An empty client (a page in a pane not laid out yet) lays nothing out and
  // is not remembered, as a minimised one: the controls' places are kept for
  // the next real size, which would otherwise find no size to go from.
  if (nType == SIZE_MINIMIZED || cx <= 0 || cy <= 0) return;
  const int dx = cx - m_nOldCx, dy = cy - m_nOldCy;
  if (m_nOldCx != 0) {
    m_bSized = TRUE;
    for (INT_PTR i = 0; i < m_arrCtrlInfo.GetSize(); i++) {
      const DWORD entry = m_arrCtrlInfo[i];
      const UINT rule = HIWORD(entry);
      CWnd* ctrl = GetDlgItem(LOWORD(entry));
      if (!ctrl || rule == 0) continue;
      CRect r;
      ctrl->GetWindowRect(&r);
      ScreenToClient(&r);
      auto laid = LaidOut().find(ctrl->m_hWnd);
      if (laid != LaidOut().end() && Shown(laid->second) == r) r = laid->second;
      if (rule & 0x04) r.right += dx;
      else if (rule & 0x01) r.OffsetRect(dx, 0);
      if (rule & 0x10) {
        const int half = static_cast<int>(dx / 2.0);
        r.right += half;
        if (rule & 0x01) r.OffsetRect(-half, 0);
      }
      if (rule & 0x08) r.bottom += dy;
      else if (rule & 0x02) r.OffsetRect(0, dy);
      if (rule & 0x20) r.bottom += static_cast<int>(dy / 2.0);
      LaidOut()[ctrl->m_hWnd] = r;
      r = Shown(r);
      ctrl->MoveWindow(&r);
      ctrl->Invalidate();
    }
  }
  m_nOldCx = cx;
  m_nOldCy = cy;
  Invalidate(TRUE);
}

void CResizingDialog::OnDestroy() {
  CString caption;
  GetWindowText(caption);
  if (!m_strPlaceFile.IsEmpty()) CWndOpr::SaveWindowPlace(this, caption, m_strPlaceFile);
  for (CWnd* c = GetWindow(GW_CHILD); c; c = c->GetNextWindow()) LaidOut().erase(c->m_hWnd);
  m_szMinTrack = CSize(0, 0);
  m_nOldCx = 0;
  m_nOldCy = 0;
  m_bSized = FALSE;
  CWnd::OnDestroy();
}
