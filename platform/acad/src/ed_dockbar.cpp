// The host's dockable side bar (see aduiDock.h). Places are kept in
// "DockBars.ini" beside the host's registry store: one section per tool id
// with the dock bar's id (or the float id), the floating position and size
// and whether the bar was shown; places and sizes as at 96 dots an inch, so
// that the bar comes back at the same look at any resolution.
#include "rxmfcapi.h"
#include "acuiDock.h"
#include <rpc.h>
#include <zkwin.h>

#include <algorithm>
#include <cstdlib>
#include <wndscale.h>
#include <zkframeleast.h>

// Lets a tool's window dock at a side of the frame, float over it and come back where it was last.
// Create, EnableDocking and SetToolID come before RestoreControlBar, which reads the saved place
// and passes it to DockAt or FloatAt. Both of these finish with Layout, which hands the content
// its area through SizeChanged, and SaveState, which writes the new place. Dragging the title
// strip of a docked bar leads through WindowProc to DropAt, which chooses between the two. Without
// a tool id the bar still moves, but nothing is read or saved.
IMPLEMENT_DYNAMIC(CAdUiDockControlBar, CControlBar)
IMPLEMENT_DYNAMIC(CAcUiDockControlBar, CAdUiDockControlBar)

namespace {
const wchar_t* const kPlace = L"Place";
const wchar_t* const kVisible = L"Visible";

int ReadInt(const CString& file, const CString& section, const wchar_t* key, int def) {
  return (int)GetPrivateProfileIntW(section, key, def, file);
}
ZkProfileEntry IntEntry(const wchar_t* key, int value) { return {key, std::to_wstring(value), false}; }
// The default comes in as screen pixels and is turned to logical units first, because the stored
// number is logical and the result is scaled back once for either.
int ReadLength(const CString& file, const CString& section, const wchar_t* key, int def) {
  return ZkScreenFromLogical(ReadInt(file, section, key, ZkLogicalFromScreen(def)));
}
ZkProfileEntry LengthEntry(const wchar_t* key, int value) { return IntEntry(key, ZkLogicalFromScreen(value)); }
// The title strip grows with the screen's resolution, as its text does.
int TitleHeight() { return ZkScreenFromLogical(CAdUiDockControlBar::kTitleHeight); }
// Gives 0 for the float id and for any number that is no side, so DockAt refuses a damaged saved
// place and RestoreControlBar floats the bar instead.
UINT SideOf(UINT id) {
  switch (id) {
    case AFX_IDW_DOCKBAR_TOP: return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM: return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
    default: return 0;
  }
}
}  // namespace

CString acedDockBarStateFile() {
  std::string dir = ZkRegistryDir();
  CString file(dir.c_str());
  if (!file.IsEmpty() && file.Right(1) != L"/") file += L"/";
  return file + L"DockBars.ini";
}

CAdUiDockControlBar::CAdUiDockControlBar()
    : m_sizeDocked(ZkScreenFromLogical(200), ZkScreenFromLogical(600)),
      m_sizeFloating(ZkScreenFromLogical(200), ZkScreenFromLogical(600)), m_toolID(), m_bHasToolID(FALSE), m_dragging(FALSE) {
  SetBorders(0, 0, 0, 0);
}
CAdUiDockControlBar::~CAdUiDockControlBar() {}

CAcUiDockControlBar::CAcUiDockControlBar() {}
CAcUiDockControlBar::~CAcUiDockControlBar() {}

// A side of rect that is zero or negative leaves the constructor's 200 by 600 logical size in that
// direction.
BOOL CAdUiDockControlBar::Create(CWnd* pParent, LPCTSTR lpszTitle, UINT nID, DWORD dwStyle, const RECT& rect) {
  CRect rc(rect);
  if (rc.Width() > 0) m_sizeDocked.cx = m_sizeFloating.cx = rc.Width();
  if (rc.Height() > 0) m_sizeDocked.cy = m_sizeFloating.cy = rc.Height();
  // The sizes are set before this call because WM_CREATE arrives inside it; if CreateControlBar
  // answers FALSE there, the creation fails and so does Create.
  if (!CreateBar(NULL, dwStyle | WS_CHILD | CBRS_SIZE_DYNAMIC, rc, pParent, nID)) return FALSE;
  SetWindowText(lpszTitle ? lpszTitle : L"");
  return TRUE;
}

void CAdUiDockControlBar::SetToolID(const GUID* pGuid) {
  m_bHasToolID = pGuid != NULL;
  m_toolID = pGuid ? *pGuid : GUID();
}

// The key is the id in its braced text form, 38 characters, and names the section in the file. An
// empty key tells RestoreControlBar and SaveState to leave the file alone.
CString CAdUiDockControlBar::GetToolKey() const {
  if (!m_bHasToolID) return CString();
  wchar_t text[64] = {0};
  StringFromGUID2(m_toolID, text, 64);
  return text;
}

// DockAt tests the sides allowed here through m_dwDockStyle, so a side left out is refused later,
// even when it was saved.
void CAdUiDockControlBar::EnableDocking(DWORD dwDockStyle) { CControlBar::EnableDocking(dwDockStyle); }

void CAdUiDockControlBar::RestoreControlBar(UINT nDockBarID, const RECT* pRect) {
  CFrameWnd* frame = m_pDockSite;
  if (!frame || !m_hWnd) return;
  UINT place = nDockBarID;
  CPoint at(pRect ? pRect->left : 100, pRect ? pRect->top : 100);
  BOOL visible = (GetStyle() & WS_VISIBLE) != 0;
  const CString key = GetToolKey();
  const CString file = acedDockBarStateFile();
  // No dock bar has the id 0, so 0 means nothing was saved and the caller's place stands.
  // Everything is read before the bar moves, since DockAt and FloatAt rewrite this section.
  if (!key.IsEmpty() && ReadInt(file, key, kPlace, 0)) {
    place = (UINT)ReadInt(file, key, kPlace, (int)nDockBarID);
    at = CPoint(ReadLength(file, key, L"FloatX", at.x), ReadLength(file, key, L"FloatY", at.y));
    m_sizeFloating = CSize(ReadLength(file, key, L"FloatCX", m_sizeFloating.cx),
                           ReadLength(file, key, L"FloatCY", m_sizeFloating.cy));
    m_sizeDocked.cx = ReadLength(file, key, L"DockCX", m_sizeDocked.cx);
    visible = ReadInt(file, key, kVisible, visible) != 0;
  }
  // A side that is unknown or no longer allowed falls back to floating at the saved or given
  // point, so the bar is not left without a place.
  if (place != AFX_IDW_DOCKBAR_FLOAT && !DockAt(place)) place = AFX_IDW_DOCKBAR_FLOAT;
  if (place == AFX_IDW_DOCKBAR_FLOAT) FloatAt(at);
  frame->ShowControlBar(this, visible, FALSE);
}

// Runs inside WM_CREATE after the base class has done its part; FALSE makes the window's creation
// fail.
BOOL CAdUiDockControlBar::CreateControlBar(LPCREATESTRUCT) { return TRUE; }
void CAdUiDockControlBar::SizeChanged(CRect*, BOOL, int) {}
// Answering false stops CloseBar before it hides the bar or saves anything.
bool CAdUiDockControlBar::OnClosing() { return true; }
void CAdUiDockControlBar::GetFloatingMinSize(long* pnMinWidth, long* pnMinHeight) {
  if (pnMinWidth) *pnMinWidth = 0;
  if (pnMinHeight) *pnMinHeight = 0;
}

void CAdUiDockControlBar::CloseBar() {
  if (!m_hWnd || !OnClosing()) return;
  if (m_pDockSite) m_pDockSite->ShowControlBar(this, FALSE, FALSE);
  else ShowWindow(SW_HIDE);
  // Saved after hiding, so that the file records the bar as not shown.
  SaveState();
}

BOOL CAdUiDockControlBar::DockAt(UINT nDockBarID) {
  const UINT side = SideOf(nDockBarID);
  if (!m_pDockSite || !side || !(m_dwDockStyle & side)) return FALSE;
  m_pDockSite->DockControlBar(this, nDockBarID);
  // DockControlBar returns nothing, so success is read from the dock bar that now holds this one.
  if (!m_pDockBar || (UINT)m_pDockBar->GetDlgCtrlID() != nDockBarID) return FALSE;
  Layout();
  SaveState();
  return TRUE;
}

void CAdUiDockControlBar::FloatAt(CPoint ptScreen) {
  if (!m_pDockSite) return;
  m_pDockSite->FloatControlBar(this, ptScreen, CBRS_ALIGN_LEFT);
  Layout();
  SaveState();
}

// Each direction is raised to the floating least size on its own: with a least size of 150 by 100,
// a wish for 120 by 300 becomes 150 by 300. On a docked bar the size is kept for the next time it
// floats.
void CAdUiDockControlBar::SetFloatingSize(CSize size) {
  long w = 0, h = 0;
  GetFloatingMinSize(&w, &h);
  m_sizeFloating = CSize(std::max<long>(size.cx, w), std::max<long>(size.cy, h));
  if (IsFloating() && m_pDockBar)
    if (CFrameWnd* mini = DYNAMIC_DOWNCAST(CFrameWnd, m_pDockBar->GetParent())) mini->RecalcLayout();
  Layout();
  SaveState();
}

void CAdUiDockControlBar::DropAt(CPoint ptScreen, CPoint ptFloat) {
  if (!m_pDockSite) return;
  // Near a side of the frame's inside: docked there, when the bar may be;
  // anywhere else the bar floats with its top left corner at ptFloat.
  CRect inside;
  m_pDockSite->GetClientRect(&inside);
  m_pDockSite->ClientToScreen(&inside);
  const int reach = 48;
  UINT side = 0;
  // The band reaches 48 pixels to both sides of each edge. With an inside 1000 wide, x from -48 to
  // 47 means left and 952 to 1047 means right. Left and right are tested first, so they win in the
  // corners.
  if (inside.PtInRect(ptScreen) || CRect(inside.left - reach, inside.top - reach, inside.right + reach, inside.bottom + reach).PtInRect(ptScreen)) {
    if (ptScreen.x < inside.left + reach) side = AFX_IDW_DOCKBAR_LEFT;
    else if (ptScreen.x >= inside.right - reach) side = AFX_IDW_DOCKBAR_RIGHT;
    else if (ptScreen.y < inside.top + reach) side = AFX_IDW_DOCKBAR_TOP;
    else if (ptScreen.y >= inside.bottom - reach) side = AFX_IDW_DOCKBAR_BOTTOM;
  }
  const UINT now = m_pDockBar ? (UINT)m_pDockBar->GetDlgCtrlID() : 0;
  // Let go at the side it already holds, the bar stays as it is. A floating bar has the float id
  // here, which matches no side.
  if (side && side == now) return;
  // DockAt refuses a side the bar may not take, and the bar then floats where it was dropped.
  if (!side || !DockAt(side)) FloatAt(ptFloat);
  // the room the bar left is the drawing's again
  m_pDockSite->RecalcLayout();
  m_pDockSite->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Empty while the bar floats or has no window, and an empty rectangle holds no point, so callers
// can hit-test it without asking first. At 96 dots an inch and 200 wide it runs from 180 to 196
// across and 4 to 20 down.
CRect CAdUiDockControlBar::GetCloseButtonRect() const {
  if (!m_hWnd || IsFloating()) return CRect();
  CRect rc;
  GetClientRect(&rc);
  const int edge = ZkScreenFromLogical(4), box = ZkScreenFromLogical(16);
  return CRect(rc.right - edge - box, edge, rc.right - edge, edge + box);
}

CSize CAdUiDockControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  if (IsFloating()) {
    long w = 0, h = 0;
    GetFloatingMinSize(&w, &h);
    return CSize(std::max<long>(m_sizeFloating.cx, w), std::max<long>(m_sizeFloating.cy, h));
  }
  // 32767 is the window layer's way to ask for all the length the dock bar has.
  if (bHorz) return CSize(bStretch ? 32767 : m_sizeDocked.cx, m_sizeDocked.cy);
  if (!bStretch && m_hWnd && m_pDockBar && m_pDockBar->GetSafeHwnd()) {
    // A side shorter than the bar (a small screen): the bar ends with the
    // side, and its content is laid out in what shows.
    CRect side, mine;
    m_pDockBar->GetClientRect(&side);
    GetWindowRect(&mine);
    m_pDockBar->ScreenToClient(&mine);
    // With a side 500 high, the bar at its top and a docked height of 600, room is 500 and the bar
    // gets 500. A top above the side counts as 0, so room never exceeds the side's height.
    const int room = side.bottom - std::max<int>(0, mine.top);
    if (side.Height() > 0 && room > 0 && room < m_sizeDocked.cy) return CSize(m_sizeDocked.cx, room);
  }
  return CSize(m_sizeDocked.cx, bStretch ? 32767 : m_sizeDocked.cy);
}

// The requested length is ignored; only the stretch and direction flags matter, so both layout
// calls give the same size.
CSize CAdUiDockControlBar::CalcDynamicLayout(int, DWORD nMode) {
  return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
}

void CAdUiDockControlBar::Layout() {
  if (!m_hWnd) return;
  CRect rc;
  GetClientRect(&rc);
  const BOOL floating = IsFloating();
  // Only a docked bar draws its own title strip, so only then does the content start below it.
  if (!floating) rc.top += TitleHeight();
  SizeChanged(&rc, floating, 0);
}

void CAdUiDockControlBar::SaveState() {
  const CString key = GetToolKey();
  if (key.IsEmpty() || !m_hWnd) return;
  const CString file = acedDockBarStateFile();
  UINT place = m_pDockBar ? (UINT)m_pDockBar->GetDlgCtrlID() : 0;
  // A bar in no dock bar has no place to record; writing 0 would read back as nothing saved.
  if (!place) return;
  // The bar's keys in one rewrite of the file.
  std::vector<ZkProfileEntry> entries = {IntEntry(kPlace, (int)place), IntEntry(kVisible, IsVisible() ? 1 : 0),
                                         LengthEntry(L"DockCX", m_sizeDocked.cx),
                                         LengthEntry(L"FloatCX", m_sizeFloating.cx),
                                         LengthEntry(L"FloatCY", m_sizeFloating.cy)};
  if (IsFloating())
    if (CWnd* mini = m_pDockBar->GetParent()) {
      // The position is that of the small frame around the floating bar, so it is written only
      // while there is one.
      CRect w;
      mini->GetWindowRect(&w);
      entries.push_back(LengthEntry(L"FloatX", w.left));
      entries.push_back(LengthEntry(L"FloatY", w.top));
    }
  ZkWriteProfileStrings(key, entries, file);
}

LRESULT CAdUiDockControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
      if (r == -1) return -1;
      return CreateControlBar(reinterpret_cast<LPCREATESTRUCT>(lParam)) ? r : -1;
    }
    case WM_SIZE: {
      LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
      Layout();
      return r;
    }
    case WM_LBUTTONDOWN: {
      CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
      // The close box lies inside the title strip, so it is tested first; otherwise a click on it
      // would start a drag.
      if (GetCloseButtonRect().PtInRect(pt)) {
        CloseBar();
        return 0;
      }
      // The title strip of a docked bar is its handle: dragged, the bar goes
      // where it is let go.
      if (!IsFloating() && pt.y >= 0 && pt.y < TitleHeight()) {
        m_dragging = TRUE;
        m_dragFrom = pt;
        // With the mouse captured, the button's release reaches this window even when it happens
        // outside the bar.
        SetCapture();
        return 0;
      }
      break;
    }
    case WM_LBUTTONUP:
      if (m_dragging) {
        m_dragging = FALSE;
        if (GetCapture() == this) ReleaseCapture();
        // The casts keep the sign: a release 10 pixels left of the bar arrives as 65526 and must
        // become -10.
        CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
        // Up to 4 pixels of movement is still a click: from (50, 10) to (54, 12) nothing happens,
        // to (55, 12) the bar is dropped.
        if (std::abs(pt.x - m_dragFrom.x) > 4 || std::abs(pt.y - m_dragFrom.y) > 4) {
          CPoint grab = m_dragFrom;
          ClientToScreen(&pt);
          ClientToScreen(&grab);
          CRect self;
          GetWindowRect(&self);
          // Keeps the grabbed spot under the mouse: a bar at 100, grabbed at 150 and let go at
          // 400, gets its left edge at 350.
          DropAt(pt, CPoint(self.left + pt.x - grab.x, self.top + pt.y - grab.y));
        }
        return 0;
      }
      break;
    // When another window takes the mouse the drag is given up, so a later release does not move
    // the bar.
    case WM_CAPTURECHANGED:
      m_dragging = FALSE;
      break;
    case WM_LBUTTONDBLCLK: {
      // a double click on the title strip floats the bar where it is
      CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
      if (!IsFloating() && pt.y >= 0 && pt.y < TitleHeight() && !GetCloseButtonRect().PtInRect(pt)) {
        CRect self;
        GetWindowRect(&self);
        FloatAt(self.TopLeft());
        return 0;
      }
      break;
    }
    case WM_PAINT: {
      // Made even when floating, where nothing is drawn, because it marks the window as painted;
      // without it WM_PAINT would keep coming.
      CPaintDC dc(this);
      if (!IsFloating()) {
        CRect rc;
        GetClientRect(&rc);
        CRect title(rc.left, rc.top, rc.right, rc.top + TitleHeight());
        dc.FillSolidRect(&title, GetSysColor(COLOR_ACTIVECAPTION));
        CString text;
        GetWindowText(text);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(COLOR_CAPTIONTEXT));
        // The 24 on the right are the box's 16, its edge of 4 and a gap of 4, so long titles end
        // in dots before the box.
        CRect textRect(title.left + ZkScreenFromLogical(4), title.top, title.right - ZkScreenFromLogical(24), title.bottom);
        dc.DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        CRect close = GetCloseButtonRect();
        dc.FillSolidRect(&close, GetSysColor(COLOR_BTNFACE));
        dc.Draw3dRect(&close, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(close.left + 4, close.top + 4);
        dc.LineTo(close.right - 4, close.bottom - 4);
        // LineTo leaves out its end point, hence the uneven offsets: in a box of 16 both strokes
        // cover 4 to 11.
        dc.MoveTo(close.right - 5, close.top + 4);
        dc.LineTo(close.left + 3, close.bottom - 4);
        // The pen must leave the device context before its destructor runs at the end of this
        // block.
        dc.SelectObject(old);
      }
      return 0;
    }
    case WM_GETMINMAXINFO: {
      // Floating, its floating least size; docked, what its content needs
      // with the bar's own title and edges around it.
      MINMAXINFO* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      if (!mmi) return 0;
      long w = 0, h = 0;
      if (IsFloating()) GetFloatingMinSize(&w, &h);
      // The limits are only raised, so a larger one already set by the sender stays.
      mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, w);
      mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, h);
      for (CWnd* c = IsFloating() ? nullptr : GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
        if (c->IsWindowVisible()) ZkLeastAround(m_hWnd, c->m_hWnd, mmi);
      return 0;
    }
    case WM_DESTROY:
      // Saved before the base class handles the message, while the window and its dock bar can
      // still be asked.
      SaveState();
      break;
    default:
      break;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}
