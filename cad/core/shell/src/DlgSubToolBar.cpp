// The pop-up strip of the class tool bar and the outline it is shaped by.
#include "DlgSubToolBar.h"

#include <cstdlib>
#include <cstring>

#include "CADCmdButton.h"
#include "DlgMainToolBar.h"
#include "PravikEntry.h"
#include "PravikGlobeInfo.h"
#include "WndOpr.h"

// Builds a pop-up window of command buttons, one column per group in m_ToolbarParam, and trims it
// to the stepped outline of those columns. RedrawButton leads to Layout, which creates the
// buttons, collects the outline in m_Polygon and makes the regions for window shape and hit
// testing; the window has to exist first, or no buttons are made. PreTranslateMessage handles
// mouse and key messages and treats the mouse cursor as the selection. A click or a matching hot
// key ends in HideStrip.
bool PravikRetireButton(CCADCmdButton* button);

namespace {

struct StripTemplate {
  // The template holds no controls, because Layout creates the buttons at run time and also
  // replaces the size given here.
  StripTemplate() {
    ZkDlgTemplate t(CDlgSubToolBar::IDD, L"", 0, 0, 100, 40, WS_POPUP | WS_BORDER | DS_SETFONT, L"Tahoma", 8);
    AfxRegisterDialog(PravikInstance(), t);
  }
};
const StripTemplate g_stripTemplate;

// Hides the strip once the release that asked for it has been handled (a
// button of the strip takes its click from the same release).
const UINT kHideLater = WM_APP + 0x109;

// Gives NULL when there is no bar, its window is gone or it has another type, so callers test the
// result.
CDlgMainToolBar* ClassBar() {
  CWnd* bar = PravikGlobeInfo()->m_pClassBar;
  return bar && bar->GetSafeHwnd() ? dynamic_cast<CDlgMainToolBar*>(bar) : NULL;
}

void CenterCursorOn(CWnd* wnd) {
  CRect rc;
  wnd->GetWindowRect(&rc);
  SetCursorPos(rc.CenterPoint().x, rc.CenterPoint().y);
}

}  // namespace

// ---- CPolygon -------------------------------------------------------------------
CPolygon::CPolygon() : m_nCount(0), m_pPoints(NULL) {}

CPolygon::~CPolygon() { Free(); }

// point must not refer into this polygon's own array, since realloc may move it. If memory runs
// out the point is dropped and the earlier ones stay valid, because the old pointer is overwritten
// only on success.
void CPolygon::AddPoint(const POINT& point) {
  POINT* grown = static_cast<POINT*>(std::realloc(m_pPoints, sizeof(POINT) * (m_nCount + 1)));
  if (!grown) return;
  m_pPoints = grown;
  m_pPoints[m_nCount++] = point;
}

void CPolygon::AddPoint(int x, int y) {
  POINT p = {x, y};
  AddPoint(p);
}

void CPolygon::Free() {
  std::free(m_pPoints);
  m_pPoints = NULL;
  m_nCount = 0;
}

// ---- CDlgSubToolBar ---------------------------------------------------------------
IMPLEMENT_DYNAMIC(CDlgSubToolBar, CDialog)

BEGIN_MESSAGE_MAP(CDlgSubToolBar, CDialog)
  ON_WM_KILLFOCUS()
  ON_WM_DESTROY()
  ON_WM_LBUTTONDOWN()
  ON_WM_CLOSE()
  ON_WM_HELPINFO()
  ON_WM_KEYUP()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CDlgSubToolBar::onAcadKeepFocus)
  ON_WM_MOVE()
  ON_MESSAGE(kHideLater, &CDlgSubToolBar::OnHideLater)
  ON_WM_ACTIVATE()
  ON_WM_ACTIVATEAPP()
END_MESSAGE_MAP()

CDlgSubToolBar::CDlgSubToolBar(CWnd* pParent)
    : CDialog(IDD, pParent),
      m_rcCell(0, 0, PravikOnScreen(81), PravikOnScreen(27)),
      m_bMouseIn(0),
      m_nDlgID(IDD),
      m_pOwner(NULL),
      m_nRowHeight(m_rcCell.Height()),
      m_nHeight(0),
      m_hWndRgn(NULL),
      m_hHitRgn(NULL),
      m_bUpward(0) {}

CDlgSubToolBar::~CDlgSubToolBar() {
  DelAllButton();
  // Only the hit region is deleted here. The system owns m_hWndRgn once SetWindowRgn has taken it.
  if (m_hHitRgn) DeleteObject(m_hHitRgn);
}

BOOL CDlgSubToolBar::OnInitDialog() {
  CDialog::OnInitDialog();
  return TRUE;
}

void CDlgSubToolBar::DelAllButton() {
  for (INT_PTR i = 0; i < m_arrButton.GetSize(); i++) {
    CCADCmdButton* button = m_arrButton[i];
    // A true result means the button must be neither destroyed nor deleted here; the array just
    // drops its pointer.
    if (PravikRetireButton(button)) continue;
    if (button->GetSafeHwnd()) button->DestroyWindow();
    delete button;
  }
  m_arrButton.RemoveAll();
}

// Keeps the buttons already present, unlike the overload without arguments. The owner is stored
// before Layout, which hands it to each new button as partner.
void CDlgSubToolBar::RedrawButton(CJToolBarParam& param, CWnd* owner) {
  if (&param != &m_ToolbarParam) m_ToolbarParam.Copy(param);
  m_pOwner = owner;
  Layout();
}

void CDlgSubToolBar::RedrawButton() {
  // Layout skips names that already have a button, so the old buttons must go first for a full
  // rebuild.
  DelAllButton();
  Layout();
}

// Walks the groups from left to right and traces the outline along the column ends. With cells of
// 81 by 27 and new groups of 3 and 1 buttons opening downward, the points are (0,0), (0,81),
// (81,81), (81,27), (162,27) and (162,0).
void CDlgSubToolBar::Layout() {
  m_nRowHeight = m_rcCell.Height();
  const int colWidth = m_rcCell.Width();
  m_Polygon.Free();
  int height = 0;
  for (INT_PTR g = 0; g < m_ToolbarParam.GetSize(); g++)
    height = std::max(height, m_nRowHeight * static_cast<int>(m_ToolbarParam[g].GetSize()));
  m_Polygon.AddPoint(0, m_bUpward ? height : 0);
  int x = 0;
  CFont* font = GetSafeHwnd() ? GetFont() : NULL;
  for (INT_PTR g = 0; g < m_ToolbarParam.GetSize(); g++) {
    JButtonArray& group = m_ToolbarParam[g];
    int y = m_bUpward ? height - m_nRowHeight : 0;
    for (INT_PTR j = 0; j < group.GetSize(); j++) {
      CJButtonParam& def = group[j];
      bool repeated = false;
      for (INT_PTR k = 0; k < m_arrButton.GetSize() && !repeated; k++) {
        CString caption;
        m_arrButton[k]->GetWindowText(caption);
        // Compared with the buttons of all columns so far, so a name gets at most one button in
        // the strip.
        repeated = caption == def.m_sName;
      }
      if (repeated) continue;
      CCADCmdButton* button = new CCADCmdButton;
      if (!GetSafeHwnd() || !button->Create(L"", WS_CHILD | WS_VISIBLE, m_rcCell, this, PRAVIK_CMDBUTTON_ID)) {
        delete button;
        continue;
      }
      if (font) button->SetFont(font);
      button->SetParam(def);
      button->m_pPartnerWnd = m_pOwner;
      button->MoveWindow(x, y, m_rcCell.Width(), m_rcCell.Height());
      if (m_bUpward) {
        // Going upward, y must end at the top edge of the last button, because the outline uses
        // it; one more step would put the edge a row too high.
        if (j != group.GetSize() - 1) y -= m_nRowHeight;
      } else {
        y += m_nRowHeight;
      }
      m_arrButton.Add(button);
    }
    m_Polygon.AddPoint(x, y);
    m_Polygon.AddPoint(x + colWidth, y);
    x += colWidth;
  }
  m_Polygon.AddPoint(x, m_bUpward ? height : 0);
  m_nHeight = height;
  if (!GetSafeHwnd()) return;
  SetWindowPos(NULL, 0, 0, x, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // CreatePolygonRgn joins the last point to the first by itself. SetWindowRgn then takes over
  // this region, so it must not be deleted or used again, and hit tests get a second region of
  // their own.
  m_hWndRgn = CreatePolygonRgn(m_Polygon.m_pPoints, m_Polygon.m_nCount, WINDING);
  SetWindowRgn(m_hWndRgn, TRUE);
  if (m_hHitRgn) DeleteObject(m_hHitRgn);
  m_hHitRgn = CreatePolygonRgn(m_Polygon.m_pPoints, m_Polygon.m_nCount, WINDING);
  Invalidate();
}

// Takes screen coordinates. PtInRect leaves out the right and bottom edges, so a point on the
// border of two adjacent cells belongs to one button.
CCADCmdButton* CDlgSubToolBar::ButtonAt(CPoint screen) const {
  for (INT_PTR i = 0; i < m_arrButton.GetSize(); i++) {
    CCADCmdButton* b = m_arrButton[i];
    if (!b->GetSafeHwnd()) continue;
    CRect rc;
    b->GetWindowRect(&rc);
    if (rc.PtInRect(screen)) return b;
  }
  return NULL;
}

void CDlgSubToolBar::HideStrip() {
  m_bMouseIn = 0;
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
  if (CDlgMainToolBar* bar = ClassBar()) CWndOpr::ShowDialogAlpha(bar, 168);
}

void CDlgSubToolBar::CursorToPage() {
  CDlgMainToolBar* bar = ClassBar();
  if (!bar) return;
  CCADCmdButton* page = bar->GetCurPage();
  if (!page) return;
  CenterCursorOn(page);
  bar->SetFocus();
  bar->EnableWindow(TRUE);
  bar->SetActiveWindow();
}

BOOL CDlgSubToolBar::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_MOUSEMOVE: {
      SetActiveWindow();
      // Activated, a dialog has the keyboard.
      CWnd* focus = GetFocus();
      if (focus != this && !IsChild(focus)) SetFocus();
      m_bMouseIn = 1;
      break;
    }
    case WM_LBUTTONUP: {
      const BOOL r = CDialog::PreTranslateMessage(pMsg);
      // Posted and not sent, so the hide waits in the queue until this release has been dealt
      // with.
      PostMessage(kHideLater);
      return r;
    }
    case WM_KEYDOWN: {
      const UINT key = static_cast<UINT>(pMsg->wParam);
      if (key == VK_ESCAPE) {
        CDialog::PreTranslateMessage(pMsg);
        HideStrip();
        return TRUE;
      }
      // Acts on the button under the cursor, not on the one with the focus. The key is swallowed
      // even when there is none, which keeps the dialog's default OK handling from running.
      if (key == VK_RETURN) {
        CPoint at;
        GetCursorPos(&at);
        if (CCADCmdButton* b = ButtonAt(at)) {
          b->Clicked();
          HideStrip();
        }
        return TRUE;
      }
      if (key == VK_SPACE) {
        CursorToPage();
        return TRUE;
      }
      // Moves the cursor one cell. With cells of 81 by 27, Down from (400,300) aims at (399,326),
      // and the cursor then lands on the centre of the button found there.
      if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT) {
        CPoint at;
        GetCursorPos(&at);
        at.Offset(-1, -1);
        if (key == VK_UP) at.y -= m_nRowHeight;
        if (key == VK_DOWN) at.y += m_nRowHeight;
        if (key == VK_LEFT) at.x -= m_rcCell.Width();
        if (key == VK_RIGHT) at.x += m_rcCell.Width();
        CPoint client = at;
        ScreenToClient(&client);
        if (!m_hHitRgn || !PtInRegion(m_hHitRgn, client.x, client.y)) {
          CDlgMainToolBar* bar = ClassBar();
          CCADCmdButton* page = bar ? bar->GetCurPage() : NULL;
          if (page) {
            CRect strip;
            GetWindowRect(&strip);
            const int d = page->m_nPopDirection;
            // Leaving over the top for direction 0, over the left side for direction 1, or over
            // the right side for either returns to the page button. Other ways out leave the
            // cursor where it is.
            if ((d == 0 && at.y < strip.top) || (d == 1 && at.x < strip.left) || at.x > strip.right) CursorToPage();
          }
          return TRUE;
        }
        if (CCADCmdButton* b = ButtonAt(at)) {
          CenterCursorOn(b);
          return TRUE;
        }
        break;
      }
      break;
    }
    case WM_KEYUP:
      // A key released over a button reaches the strip's hot keys too; one
      // for the strip itself gets there anyway (once).
      if (pMsg->hwnd != m_hWnd) SendMessage(WM_KEYUP, pMsg->wParam, pMsg->lParam);
      break;
    default:
      break;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CDlgSubToolBar::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  bool any = false;
  for (INT_PTR i = 0; i < m_arrButton.GetSize(); i++) {
    CCADCmdButton* b = m_arrButton[i];
    if (!b->m_btnParam.m_sShortcut.IsEmpty() && CWndOpr::IsHotkeyCString(nChar, b->m_btnParam.m_sShortcut)) {
      b->Clicked();
      any = true;
      break;  // the click may have rebuilt this strip
    }
  }
  // Runs after the loop and uses no button pointer, so it still works when the click has replaced
  // the buttons.
  if (any) HideStrip();
  CDialog::OnKeyUp(nChar, nRepCnt, nFlags);
}

BOOL CDlgSubToolBar::OnEraseBkgnd(CDC* pDC) {
  const BOOL r = CDialog::OnEraseBkgnd(pDC);
  if (m_Polygon.m_nCount > 0) {
    CPen light(PS_SOLID, 2, GetSysColor(COLOR_3DHILIGHT));
    CPen* old = pDC->SelectObject(&light);
    pDC->Polyline(m_Polygon.m_pPoints, m_Polygon.m_nCount);
    CPen dark(PS_SOLID, 2, GetSysColor(COLOR_3DDKSHADOW));
    pDC->SelectObject(&dark);
    for (int i = 0; i + 1 < m_Polygon.m_nCount; i++) {
      pDC->MoveTo(m_Polygon.m_pPoints[i]);
      pDC->LineTo(m_Polygon.m_pPoints[i + 1]);
    }
    // The old pen goes back before light and dark are destroyed, since a pen must not be deleted
    // while selected.
    pDC->SelectObject(old);
  }
  return r;
}

LRESULT CDlgSubToolBar::onAcadKeepFocus(WPARAM, LPARAM) {
  // The answer is the flag as it was before this call, because both HideStrip and the other branch
  // change it. AutoCAD reads a nonzero answer as a wish to keep the focus.
  const LRESULT was = m_bMouseIn;
  if (CDlgMainToolBar* bar = ClassBar()) {
    if (!bar->IsInDlg())
      HideStrip();
    else
      m_bMouseIn = 1;
  }
  return was;
}

void CDlgSubToolBar::OnKillFocus(CWnd* pNewWnd) { CDialog::OnKillFocus(pNewWnd); }
void CDlgSubToolBar::OnDestroy() { CDialog::OnDestroy(); }
void CDlgSubToolBar::OnLButtonDown(UINT, CPoint) {}
void CDlgSubToolBar::OnClose() {
  CDialog::OnClose();
  // The default close handling does not destroy a modeless dialog's window, so it is done
  // explicitly.
  DestroyWindow();
}
BOOL CDlgSubToolBar::OnHelpInfo(HELPINFO*) { return TRUE; }
void CDlgSubToolBar::OnMove(int x, int y) { CDialog::OnMove(x, y); }
LRESULT CDlgSubToolBar::OnHideLater(WPARAM, LPARAM) {
  HideStrip();
  return 0;
}

// A pop-up: the strip closes when the user goes to a window that is neither
// the class tool bar nor one of its strips, or to another program.
void CDlgSubToolBar::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  if (nState != WA_INACTIVE) return;
  CDlgMainToolBar* bar = ClassBar();
  if (!bar) {
    HideStrip();
    return;
  }
  // pWndOther can be NULL, for instance when another program's window is activated.
  if (!bar->IsOwnWindow(pWndOther)) bar->HideAllDlg();
}

void CDlgSubToolBar::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
  CDialog::OnActivateApp(bActive, dwThreadID);
  // The visibility test keeps an already hidden strip from changing the class bar's alpha again.
  if (!bActive && IsWindowVisible()) HideStrip();
}
