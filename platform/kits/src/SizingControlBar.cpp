// Sizing control bars: sizes per side, the shared row, edge dragging and
// the gripper and caption bands (see SizingControlBar.h).
#include "SizingControlBar.h"

#include <algorithm>
#include <vector>

#include "SizingControlBarCF.h"
#include "SizingControlBarG.h"
#include <wndscale.h>

IMPLEMENT_DYNAMIC(CSizingControlBar, CControlBar)
IMPLEMENT_DYNAMIC(CSizingControlBarG, CSizingControlBar)
IMPLEMENT_DYNAMIC(CSizingControlBarCF, CSizingControlBarG)

namespace {
const int kCloseBox = 11;  // the close button in the band, as at 96 dots an inch

// Sizes given as at 96 dots an inch, on this screen.
CSize OnScreen(int cx, int cy) { return CSize(ZkScreenFromLogical(cx), ZkScreenFromLogical(cy)); }

// The bars of the dock bar's row that holds pBar (visible ones).
std::vector<CControlBar*> RowOf(const CDockBar* pDock, const CControlBar* pBar) {
  // A null entry in m_arrBars ends a row. With A, B, null, C, null, asking for B collects A and B
  // and stops at the first null; asking for C throws A and B away there and returns C alone. A
  // hidden pBar still marks its row as found but is left out of the result.
  std::vector<CControlBar*> row;
  bool found = false;
  for (INT_PTR i = 0; i < pDock->m_arrBars.GetSize(); ++i) {
    CControlBar* b = (CControlBar*)pDock->m_arrBars[i];
    if (!b) {
      if (found) break;
      row.clear();
      continue;
    }
    if (b == pBar) found = true;
    if (b->m_hWnd && b->IsVisible()) row.push_back(b);
  }
  if (!found) row.clear();
  return row;
}
}  // namespace

// --- CSizingControlBar -----------------------------------------------------------------------
CSizingControlBar::CSizingControlBar()
    : m_szHorz(OnScreen(200, 150)), m_szVert(OnScreen(200, 200)), m_szFloat(OnScreen(200, 200)),
      m_szMinHorz(OnScreen(33, 32)), m_szMinVert(OnScreen(33, 32)), m_szMinFloat(OnScreen(37, 32)), m_nTrackHit(HTNOWHERE), m_hTrackNext(NULL), m_nTrackNextStart(0),
      m_rcNcRoom(0, 0, 0, 0) {
  // No borders inside the client area: the gripper and edges live in the non-client room that
  // UpdateNonClient sets.
  SetBorders(0, 0, 0, 0);
}

CSizingControlBar::~CSizingControlBar() = default;

BOOL CSizingControlBar::Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
  if (!pParentWnd || !pParentWnd->GetSafeHwnd()) return FALSE;
  // One class for every sizing bar: double clicks on the band reach it.
  static const CString cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW),
                                                 (HBRUSH)(COLOR_BTNFACE + 1), NULL);
  if (!CreateBar(cls, dwStyle | WS_CLIPCHILDREN, CRect(0, 0, m_szVert.cx, m_szVert.cy), pParentWnd, nID))
    return FALSE;
  SetWindowText(lpszWindowName ? lpszWindowName : L"");
  UpdateNonClient();
  return TRUE;
}

BOOL CSizingControlBar::IsHorzDocked() const {
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  return (align & CBRS_ORIENT_HORZ) != 0 || align == 0;
}

// The stored lengths act as weights, not as pixels, once the bar is docked. In a 600 pixel row
// with a 100 pixel toolbar and weights 200 and 100, room is 500: the first bar gets 500 * 200 /
// 300 = 333 and the last gets 167. The stored length is returned when there is no dock bar, when
// it has no extent yet or when this bar is hidden.
int CSizingControlBar::RowLength(BOOL bHorz) const {
  int stored = bHorz ? m_szHorz.cx : m_szVert.cy;
  if (!m_pDockBar || !m_pDockBar->m_hWnd) return stored;
  CRect rc;
  m_pDockBar->GetClientRect(&rc);
  int total = bHorz ? rc.Width() : rc.Height();
  if (total <= 0) return stored;
  // Other bars keep their lengths; the sizing bars share the rest in the
  // ratio of their own lengths, the last taking what rounding leaves.
  std::vector<CControlBar*> row = RowOf(m_pDockBar, this);
  std::vector<CSizingControlBar*> sizing;
  int fixed = 0, sum = 0;
  for (CControlBar* b : row) {
    if (CSizingControlBar* s = DYNAMIC_DOWNCAST(CSizingControlBar, b)) {
      sizing.push_back(s);
      sum += std::max(1, (int)(bHorz ? s->m_szHorz.cx : s->m_szVert.cy));
    } else {
      // Sizing bars are never asked here, since their CalcFixedLayout would lead back into
      // RowLength.
      CSize sz = b->CalcFixedLayout(FALSE, bHorz);
      fixed += bHorz ? sz.cx : sz.cy;
    }
  }
  int room = std::max(total - fixed, 0), used = 0;
  for (size_t i = 0; i < sizing.size(); ++i) {
    CSizingControlBar* s = sizing[i];
    int own = std::max(1, (int)(bHorz ? s->m_szHorz.cx : s->m_szVert.cy));
    // The long long keeps the product from overflowing. The shares add up to room; the minimum is
    // applied to the returned value alone.
    int share = i + 1 == sizing.size() ? room - used : (int)((long long)room * own / std::max(sum, 1));
    used += share;
    if (s == this) return std::max(share, (int)(bHorz ? m_szMinHorz.cx : m_szMinVert.cy));
  }
  return stored;
}

// Looks at the next visible bar only. If that is a plain toolbar the result is NULL, so no
// draggable edge appears between the two.
CSizingControlBar* CSizingControlBar::NextInRow() const {
  if (!m_pDockBar || IsFloating()) return NULL;
  std::vector<CControlBar*> row = RowOf(m_pDockBar, this);
  for (size_t i = 0; i + 1 < row.size(); ++i)
    if (row[i] == this) return DYNAMIC_DOWNCAST(CSizingControlBar, row[i + 1]);
  return NULL;
}

// Along means the edge shared with the next bar of the row: HTRIGHT for a bar at the top, HTBOTTOM
// for one at the left. The same HTRIGHT on a left-docked bar is the edge that changes its width.
BOOL CSizingControlBar::IsAlongHit(UINT nHit) const {
  if (IsFloating()) return FALSE;
  return IsHorzDocked() ? nHit == HTRIGHT : nHit == HTBOTTOM;
}

CSize CSizingControlBar::CalcFixedLayout(BOOL, BOOL bHorz) {
  UpdateNonClient();  // a neighbour may have come into the row or gone
  if (IsFloating()) return m_szFloat;
  if (bHorz) return CSize(RowLength(TRUE), m_szHorz.cy);
  return CSize(m_szVert.cx, RowLength(FALSE));
}

CSize CSizingControlBar::CalcDynamicLayout(int, DWORD nMode) {
  if (IsFloating()) return m_szFloat;
  return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & (LM_HORZ | LM_HORZDOCK)) != 0);
}

void CSizingControlBar::SetBarStyle(DWORD dwStyle) {
  // The base call stores the new alignment that UpdateNonClient reads, so it goes first.
  CControlBar::SetBarStyle(dwStyle);
  UpdateNonClient();
  // A floating bar's title is its mini frame's caption.
  if (m_hWnd && IsFloating() && m_pDockBar) {
    if (CWnd* mini = m_pDockBar->GetParent()) {
      CString title;
      GetWindowText(title);
      mini->SetWindowText(title);
    }
  }
}

// The result is four widths, not a rectangle. A bar docked left with a sizing bar below it gets
// the gripper at the top, kEdge at the right and kEdge at the bottom. A floating bar has just the
// right and bottom edges.
CRect CSizingControlBar::NonClientRoom() const {
  CRect room(0, 0, 0, 0);
  if (IsFloating()) {
    room.right = room.bottom = kEdge;
    return room;
  }
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  int grip = GripperSize();
  if (IsHorzDocked()) room.left = grip;
  else room.top = grip;
  if (align & CBRS_ALIGN_LEFT) room.right = kEdge;
  else if (align & CBRS_ALIGN_RIGHT) room.left = kEdge;
  else if (align & CBRS_ALIGN_TOP) room.bottom = kEdge;
  else if (align & CBRS_ALIGN_BOTTOM) room.top = kEdge;
  if (NextInRow()) {
    if (IsHorzDocked()) room.right = kEdge;
    else room.bottom = kEdge;
  }
  return room;
}

void CSizingControlBar::UpdateNonClient() {
  if (!m_hWnd) return;
  CRect room = NonClientRoom();
  // CalcFixedLayout calls this during layout; stopping on unchanged room keeps that cheap, and
  // storing the new room before sending WM_SIZE ends a nested call here.
  if (room == m_rcNcRoom) return;
  m_rcNcRoom = room;
  ZkSetNonClientExtra(m_hWnd, room);
  // the held windows follow the new client area
  CRect client;
  GetClientRect(&client);
  SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
  Invalidate();
}

// In window coordinates, with the origin at the bar's outer corner, the same that WM_NCHITTEST and
// WM_NCPAINT work in below. An empty rectangle means no band.
CRect CSizingControlBar::GetGripperRect() const {
  int grip = GripperSize();
  if (!m_hWnd || grip <= 0 || IsFloating()) return CRect(0, 0, 0, 0);
  CRect win;
  GetWindowRect(&win);
  win.OffsetRect(-win.left, -win.top);
  CRect room = m_rcNcRoom;
  if (IsHorzDocked()) {
    // the band at the left end, between the edges across
    return CRect(0, room.top, grip, win.bottom - room.bottom);
  }
  return CRect(room.left, 0, win.right - room.right, grip);
}

// At 96 dots an inch, a left band 14 wide and 100 high gives a box of min(11, 14 - 2) = 11, placed
// at x = (14 - 11) / 2 = 1 and y = 2. A band too thin for a box yields an empty rectangle, which
// the DrawGripper overrides take as no button.
CRect CSizingControlBar::GetCloseRect() const {
  CRect g = GetGripperRect();
  if (g.IsRectEmpty()) return g;
  const int gap = ZkScreenFromLogical(2);
  int box = std::min<int>(ZkScreenFromLogical(kCloseBox), std::min(g.Width(), g.Height()) - gap);
  if (box <= 0) return CRect(0, 0, 0, 0);
  if (IsHorzDocked()) {
    int x = g.left + (g.Width() - box) / 2;
    return CRect(x, g.top + gap, x + box, g.top + gap + box);
  }
  int y = g.top + (g.Height() - box) / 2;
  return CRect(g.right - gap - box, y, g.right - gap, y + box);
}

LRESULT CSizingControlBar::HitTestEdges(CPoint ptScreen) const {
  CRect win;
  GetWindowRect(&win);
  CPoint p = ptScreen - win.TopLeft();
  CSize sz = win.Size();
  CRect room = m_rcNcRoom;
  if (IsFloating()) {
    bool r = p.x >= sz.cx - room.right, b = p.y >= sz.cy - room.bottom;
    if (r && b) return HTBOTTOMRIGHT;
    if (r) return HTRIGHT;
    if (b) return HTBOTTOM;
    return HTNOWHERE;
  }
  // The outer edge is tested before the shared one, so in the corner of a left-docked bar HTRIGHT
  // wins over HTBOTTOM.
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  if ((align & CBRS_ALIGN_LEFT) && p.x >= sz.cx - kEdge) return HTRIGHT;
  if ((align & CBRS_ALIGN_RIGHT) && p.x < kEdge) return HTLEFT;
  if ((align & CBRS_ALIGN_TOP) && p.y >= sz.cy - kEdge) return HTBOTTOM;
  if ((align & CBRS_ALIGN_BOTTOM) && p.y < kEdge) return HTTOP;
  // the edge shared with the next bar of the row
  if (IsHorzDocked() && room.right == kEdge && p.x >= sz.cx - kEdge) return HTRIGHT;
  if (!IsHorzDocked() && room.bottom == kEdge && p.y >= sz.cy - kEdge) return HTBOTTOM;
  return HTNOWHERE;
}

void CSizingControlBar::StartTracking(UINT nHit, CPoint ptScreen) {
  m_nTrackHit = nHit;
  m_ptTrackStart = ptScreen;
  CRect win;
  GetWindowRect(&win);
  m_szTrackStart = win.Size();
  // The neighbour is held by handle so that TrackAlong can find out through FromHandlePermanent
  // that it has been destroyed mid-drag.
  m_hTrackNext = NULL;
  if (IsAlongHit(nHit)) {
    CSizingControlBar* next = NextInRow();
    if (!next) {
      m_nTrackHit = HTNOWHERE;
      return;
    }
    CRect nw;
    next->GetWindowRect(&nw);
    m_hTrackNext = next->m_hWnd;
    m_nTrackNextStart = IsHorzDocked() ? nw.Width() : nw.Height();
  }
  SetCapture();
}

void CSizingControlBar::Track(CPoint ptScreen) {
  // Measured from the start of the drag, not from the last move, so clamping builds up no drift.
  CSize d = ptScreen - m_ptTrackStart;
  CSize limit(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (!IsFloating() && m_pDockSite && m_pDockSite->m_hWnd) {
    // a docked bar never takes more than the frame's client area
    CRect client;
    m_pDockSite->GetClientRect(&client);
    limit = client.Size();
  }
  if (IsAlongHit(m_nTrackHit)) {
    TrackAlong(IsHorzDocked() ? d.cx : d.cy);
    return;
  }
  // The edge moves one side of one size: floating the floating size, on the
  // left or right the width of the vertical one, else the horizontal height.
  int sx = (m_nTrackHit == HTRIGHT || m_nTrackHit == HTBOTTOMRIGHT) ? 1 : m_nTrackHit == HTLEFT ? -1 : 0;
  int sy = (m_nTrackHit == HTBOTTOM || m_nTrackHit == HTBOTTOMRIGHT) ? 1 : m_nTrackHit == HTTOP ? -1 : 0;
  if (!sx && !sy) return;
  BOOL floating = IsFloating();
  CSize& size = floating ? m_szFloat : sx ? m_szVert : m_szHorz;
  const CSize& least = floating ? m_szMinFloat : sx ? m_szMinVert : m_szMinHorz;
  // The lower bound wins when the frame is smaller than the minimum: clamp(50, 33, 20) gives 33.
  auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(v, std::max(lo, hi))); };
  // On a right-docked bar HTLEFT gives sx = -1: starting at 200 wide, a move 40 pixels to the left
  // makes 200 + (-1 * -40) = 240.
  if (sx) size.cx = clamp(m_szTrackStart.cx + sx * d.cx, least.cx, limit.cx);
  if (sy) size.cy = clamp(m_szTrackStart.cy + sy * d.cy, least.cy, limit.cy);
  Relayout();
}

// Moves length from one bar to the other with their total fixed. With 200 and 100, minimums of 33
// and a delta of 90, 290 is cut to 300 - 33 = 267 and the neighbour gets 33. If both minimums do
// not fit in the total, this bar's own comes first.
void CSizingControlBar::TrackAlong(int delta) {
  CSizingControlBar* next = DYNAMIC_DOWNCAST(CSizingControlBar, CWnd::FromHandlePermanent(m_hTrackNext));
  if (!next || !m_pDockBar) return;
  BOOL horz = IsHorzDocked();
  int own0 = horz ? m_szTrackStart.cx : m_szTrackStart.cy, total = own0 + m_nTrackNextStart;
  int ownMin = horz ? m_szMinHorz.cx : m_szMinVert.cy, nextMin = horz ? next->m_szMinHorz.cx : next->m_szMinVert.cy;
  int own = std::max(ownMin, std::min(own0 + delta, std::max(ownMin, total - nextMin)));
  // Every sizing bar of the row keeps the length it shows; the two share theirs anew.
  for (CControlBar* b : RowOf(m_pDockBar, this)) {
    CSizingControlBar* s = DYNAMIC_DOWNCAST(CSizingControlBar, b);
    if (!s) continue;
    CRect w;
    // RowLength uses these values as weights. When they equal the lengths on screen and add up to
    // the room, each bar is given its own length back, so bars outside the drag hold still.
    s->GetWindowRect(&w);
    (horz ? s->m_szHorz.cx : s->m_szVert.cy) = horz ? w.Width() : w.Height();
  }
  (horz ? m_szHorz.cx : m_szVert.cy) = own;
  (horz ? next->m_szHorz.cx : next->m_szVert.cy) = total - own;
  Relayout();
}

CPoint CSizingControlBar::PointerOnScreen(LPARAM lParam) const {
  // Where the pointer was when the message was queued: the bar moves while
  // it is dragged, so its client coordinates of then are not those of now.
  if (const MSG* m = GetCurrentMessage()) {
    // Both fields must match, so a call made with other coordinates does not pick up the point of
    // the message being handled.
    if (m->hwnd == m_hWnd && m->lParam == lParam) return m->pt;
  }
  // Signed extraction matters: with the mouse captured, points left of or above the client area
  // are negative.
  CPoint p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  ClientToScreen(&p);
  return p;
}

void CSizingControlBar::StopTracking() {
  if (m_nTrackHit == HTNOWHERE) return;
  // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED comes straight back to WindowProc and
  // then finds no drag to end.
  m_nTrackHit = HTNOWHERE;
  if (GetCapture() == this) ReleaseCapture();
}

void CSizingControlBar::Relayout() {
  // Drags change stored sizes alone; the frame's layout pass asks for them through the Calc
  // functions and moves the windows.
  if (CFrameWnd* f = GetDockingFrame()) f->RecalcLayout();
}

void CSizingControlBar::DrawGripper(CDC*, const CRect&, const CRect&) {}

void CSizingControlBar::DrawEdges(CDC* pDC, const CRect& rcWindow) {
  CRect room = m_rcNcRoom;
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  CRect r = rcWindow;
  if (room.right == kEdge) pDC->Draw3dRect(CRect(r.right - kEdge, r.top, r.right, r.bottom), hi, sh);
  if (room.bottom == kEdge) pDC->Draw3dRect(CRect(r.left, r.bottom - kEdge, r.right, r.bottom), hi, sh);
  if (!IsFloating()) {
    DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    // Left and top edges go by alignment, because that side's room may be the gripper's instead of
    // an edge.
    if (align & CBRS_ALIGN_RIGHT) pDC->Draw3dRect(CRect(r.left, r.top, r.left + kEdge, r.bottom), hi, sh);
    if (align & CBRS_ALIGN_BOTTOM) pDC->Draw3dRect(CRect(r.left, r.top, r.right, r.top + kEdge), hi, sh);
  }
}

LRESULT CSizingControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST: {
      CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      LRESULT hit = CControlBar::WindowProc(message, wParam, lParam);
      if (hit == HTCLIENT || hit == HTNOWHERE) return hit;
      LRESULT edge = HitTestEdges(pt);
      if (edge != HTNOWHERE) return edge;
      CRect win;
      GetWindowRect(&win);
      CPoint p = pt - win.TopLeft();
      if (GetCloseRect().PtInRect(p)) return HTCLOSE;
      if (GetGripperRect().PtInRect(p)) return HTCAPTION;
      return HTBORDER;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam == HTLEFT || wParam == HTRIGHT || wParam == HTTOP || wParam == HTBOTTOM || wParam == HTBOTTOMRIGHT) {
        StartTracking((UINT)wParam, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
      }
      // Swallowed because the default handling of a press on HTCAPTION would start moving the
      // window; the close button acts on release.
      if (wParam == HTCLOSE || wParam == HTCAPTION) return 0;
      break;
    case WM_NCLBUTTONUP:
      if (wParam == HTCLOSE) {
        // the close button hides the bar; the frame gives its room away
        if (m_pDockSite) m_pDockSite->ShowControlBar(this, FALSE, FALSE);
        else ShowWindow(SW_HIDE);
        return 0;
      }
      if (wParam == HTCAPTION) return 0;
      break;
    case WM_NCLBUTTONDBLCLK:
      // Floats a docked bar only if it was allowed to dock somewhere; the alignment passed keeps
      // its orientation.
      if (wParam == HTCAPTION && !IsFloating() && m_pDockSite && (m_dwDockStyle & CBRS_ALIGN_ANY)) {
        CRect win;
        GetWindowRect(&win);
        m_pDockSite->FloatControlBar(this, win.TopLeft(),
                                     IsHorzDocked() ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
        return 0;
      }
      if (wParam == HTCAPTION || wParam == HTCLOSE) return 0;
      break;
    case WM_MOUSEMOVE:
      if (m_nTrackHit != HTNOWHERE) {
        Track(PointerOnScreen(lParam));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (m_nTrackHit != HTNOWHERE) {
        Track(PointerOnScreen(lParam));
        StopTracking();
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // For WM_CAPTURECHANGED lParam names the window gaining capture, so the bar's own SetCapture
      // does not end the drag. The sizes reached so far are kept.
      if (m_nTrackHit != HTNOWHERE && (HWND)lParam != m_hWnd) m_nTrackHit = HTNOWHERE;
      break;
    case WM_NCPAINT:
      // Paints when lParam carries a device context; other forms go to the base class. The
      // background goes first, as edges and band are drawn over it, and SaveDC with RestoreDC
      // hands the context back as it came.
      if (wParam == 1 && lParam) {
        CDC* dc = CDC::FromHandle((HDC)lParam);
        CRect win;
        GetWindowRect(&win);
        win.OffsetRect(-win.left, -win.top);
        int s = dc->SaveDC();
        dc->FillSolidRect(&win, GetSysColor(COLOR_BTNFACE));
        DrawEdges(dc, win);
        CRect g = GetGripperRect();
        if (!g.IsRectEmpty()) DrawGripper(dc, g, GetCloseRect());
        dc->RestoreDC(s);
        return 0;
      }
      break;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}

// --- CSizingControlBarG ----------------------------------------------------------------------
int CSizingControlBarG::GripperSize() const { return ZkScreenFromLogical(kGripper); }

void CSizingControlBarG::DrawGripper(CDC* pDC, const CRect& rcGripper, const CRect& rcClose) {
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  // two ridges along the band, stopping short of the close button
  CRect r = rcGripper;
  // Two ridges of 3 pixels each, centred across the band: a width of 14 puts them at 4 to 7 and 7
  // to 10.
  if (IsHorzDocked()) {
    int top = rcClose.IsRectEmpty() ? r.top + 2 : rcClose.bottom + 3;
    int x = r.left + (r.Width() - 6) / 2;
    pDC->Draw3dRect(CRect(x, top, x + 3, r.bottom - 2), hi, sh);
    pDC->Draw3dRect(CRect(x + 3, top, x + 6, r.bottom - 2), hi, sh);
  } else {
    int right = rcClose.IsRectEmpty() ? r.right - 2 : rcClose.left - 3;
    int y = r.top + (r.Height() - 6) / 2;
    pDC->Draw3dRect(CRect(r.left + 2, y, right, y + 3), hi, sh);
    pDC->Draw3dRect(CRect(r.left + 2, y + 3, right, y + 6), hi, sh);
  }
  if (!rcClose.IsRectEmpty()) {
    CRect c = rcClose;
    pDC->DrawFrameControl(&c, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_FLAT);
  }
}

// --- CSizingControlBarCF ---------------------------------------------------------------------
int CSizingControlBarCF::GripperSize() const { return ZkScreenFromLogical(kCaption); }

BOOL CSizingControlBarCF::HasFocusInside() const {
  CWnd* focus = GetFocus();
  // IsChild covers descendants at any depth, so a control inside a held dialog also lights the
  // caption.
  return focus && (focus == this || IsChild(focus));
}

void CSizingControlBarCF::DrawGripper(CDC* pDC, const CRect& rcGripper, const CRect& rcClose) {
  BOOL active = HasFocusInside();
  CRect r = rcGripper;
  pDC->FillSolidRect(&r, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  if (!IsHorzDocked()) {
    // the title on one line, left of the close button
    CString title;
    GetWindowText(title);
    CRect t(r.left + 3, r.top, rcClose.IsRectEmpty() ? r.right - 2 : rcClose.left - 2, r.bottom);
    CFont* font = CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    CFont* old = pDC->SelectObject(font);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    if (t.right > t.left) pDC->DrawText(title, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    pDC->SelectObject(old);
  }
  if (!rcClose.IsRectEmpty()) {
    CRect c = rcClose;
    pDC->DrawFrameControl(&c, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_FLAT);
  }
}

LRESULT CSizingControlBarCF::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IDLEUPDATECMDUI && m_hWnd) {
    // the caption follows the focus into and out of the held window
    BOOL active = HasFocusInside();
    // Repainting on a change alone keeps idle passes quiet; RDW_FRAME is what brings WM_NCPAINT,
    // since the caption lies outside the client area. The message still goes on to the base class.
    if (active != m_bActive) {
      m_bActive = active;
      RedrawWindow(NULL, NULL, RDW_FRAME | RDW_INVALIDATE);
    }
  }
  return CSizingControlBarG::WindowProc(message, wParam, lParam);
}
