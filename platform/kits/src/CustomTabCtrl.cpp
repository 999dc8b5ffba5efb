// The owner-drawn tab strip (see CustomTabCtrl.h).
#include "CustomTabCtrl.h"

#include <algorithm>
#include <climits>

// Draws and runs a strip of tabs with optional scroll and close buttons. RecalcLayout turns the
// items, the window style and m_nFirst, the first tab in view, into rectangles that Paint, HitTest
// and UpdateTips all rely on, so changes to the items or the scroll position must be followed by a
// new layout. WindowProc takes a click through HitTest, tells the parent, and then scrolls or
// selects. Negative hit values stand for buttons, zero and above for tabs.
IMPLEMENT_DYNAMIC(CCustomTabCtrl, CWnd)

namespace {
const int kButton = 16;   // width of a button
const int kPad = 8;       // room on each side of a label
const int kMinTab = 24;   // the narrowest tab
// In order from left to right; RecalcLayout places the close button after them.
const int kScrollIds[4] = {CTCHT_FIRST, CTCHT_PREV, CTCHT_NEXT, CTCHT_LAST};

UINT_PTR ToolIdOf(int nItem) { return nItem >= 0 ? (UINT_PTR)nItem + 1 : (UINT_PTR)(100 - nItem); }
}  // namespace

CCustomTabCtrl::CCustomTabCtrl() : m_nSel(-1), m_nFirst(0), m_bFits(true), m_dwLaidOut(0) {}

CCustomTabCtrl::~CCustomTabCtrl() {
  // The windows are closed here while the item lists still exist, since closing sends messages
  // that go through WindowProc.
  if (m_ctrlToolTip.m_hWnd) m_ctrlToolTip.DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

BOOL CCustomTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!pParentWnd || !pParentWnd->GetSafeHwnd() || m_hWnd) return FALSE;
  // CS_DBLCLKS makes Windows send WM_LBUTTONDBLCLK, which WindowProc treats like a single press,
  // so fast clicks on a scroll button all count.
  static const CString cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW),
                                                 (HBRUSH)(COLOR_BTNFACE + 1), NULL);
  if (!CreateEx(0, cls, L"", dwStyle | WS_CHILD | WS_CLIPSIBLINGS, rect, pParentWnd, nID)) return FALSE;
  if ((dwStyle & CTCS_TOOLTIPS) && !m_ctrlToolTip.Create(this)) {
    // A strip without its requested tooltip is taken down again, so FALSE means that no window is
    // left.
    DestroyWindow();
    return FALSE;
  }
  RecalcLayout();
  return TRUE;
}

// A position past the end appends; a negative one is refused. The first tab inserted is not
// selected by itself, as m_nSel stays at -1.
int CCustomTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, LPARAM lParam) {
  if (!m_hWnd || nItem < 0) return -1;
  nItem = std::min(nItem, GetItemCount());
  // A width of -1 asks the next layout to measure the label.
  m_items.insert(m_items.begin() + nItem, Item{lpszItem ? lpszItem : L"", (DWORD_PTR)lParam, CString(), CRect(), false, -1});
  if (m_nSel >= nItem) ++m_nSel;  // the current tab stays current
  RecalcLayout();
  Invalidate();
  return nItem;
}

BOOL CCustomTabCtrl::DeleteItem(int nItem) {
  if (nItem < 0 || nItem >= GetItemCount()) return FALSE;
  m_items.erase(m_items.begin() + nItem);
  int n = GetItemCount();
  // With tab 3 current, deleting tab 1 makes it tab 2. Deleting the current tab itself keeps the
  // index, which then names the following tab. The parent is not notified.
  if (nItem < m_nSel) --m_nSel;
  else if (nItem == m_nSel && m_nSel >= n) m_nSel = n - 1;  // the last went: the one before, or none
  if (m_nFirst >= n) m_nFirst = std::max(n - 1, 0);
  if (m_hWnd) {
    RecalcLayout();
    Invalidate();
  }
  return TRUE;
}

void CCustomTabCtrl::DeleteAllItems() {
  m_items.clear();
  m_nSel = -1;
  m_nFirst = 0;
  if (m_hWnd) {
    RecalcLayout();
    Invalidate();
  }
}

// Returns the previous index, or -1, which also comes back when no tab was current. It sends no
// CTCN_SELCHANGE; the click handler does that itself.
int CCustomTabCtrl::SetCurSel(int nItem) {
  if (nItem < 0 || nItem >= GetItemCount()) return -1;
  int prev = m_nSel;
  m_nSel = nItem;
  // bring it into view
  if (m_nSel < m_nFirst) m_nFirst = m_nSel;
  RecalcLayout();
  // Scrolls one tab at a time until the current one is wholly in view. A tab wider than the strip
  // never is, so the loop also stops once it stands first.
  while (m_nFirst < m_nSel && !m_items[m_nSel].shown) {
    ++m_nFirst;
    RecalcLayout();
  }
  if (m_hWnd) Invalidate();
  return prev;
}

CString CCustomTabCtrl::GetItemText(int nItem) const {
  if (nItem < 0 || nItem >= GetItemCount()) return CString();
  return m_items[nItem].text;
}

BOOL CCustomTabCtrl::SetItemText(int nItem, LPCTSTR lpszItem) {
  if (nItem < 0 || nItem >= GetItemCount()) return FALSE;
  m_items[nItem].text = lpszItem ? lpszItem : L"";
  m_items[nItem].width = -1;
  if (m_hWnd) {
    RecalcLayout();
    Invalidate();
  }
  return TRUE;
}

BOOL CCustomTabCtrl::GetItemData(int nItem, DWORD_PTR& dwData) const {
  if (nItem < 0 || nItem >= GetItemCount()) return FALSE;
  dwData = m_items[nItem].data;
  return TRUE;
}

BOOL CCustomTabCtrl::SetItemTooltipText(int nItem, LPCTSTR lpszText) {
  CString text = lpszText ? lpszText : L"";
  // Button ids are negative and index the tip array from zero: -1 goes to slot 0, -3 to slot 2.
  if (nItem <= CTCHT_FIRST && nItem >= CTCHT_CLOSE) {
    m_buttonTips[-nItem - 1] = text;
  } else if (nItem >= 0 && nItem < GetItemCount()) {
    m_items[nItem].tip = text;
  } else {
    return FALSE;
  }
  UpdateTips();
  return TRUE;
}

// A label 30 pixels wide gives a tab of 46; an empty one would give 16 and is raised to 24.
int CCustomTabCtrl::TabWidth(CDC* pDC, const CString& text) const {
  return std::max(kMinTab, (int)pDC->GetTextExtent(text).cx + 2 * kPad);
}

// Recomputes everything from the start. Without a window all rectangles stay empty, so nothing can
// be drawn or hit.
void CCustomTabCtrl::RecalcLayout() {
  m_buttons.clear();
  for (Item& it : m_items) {
    it.shown = false;
    it.rect.SetRectEmpty();
  }
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  DWORD style = GetStyle();
  m_dwLaidOut = style;
  // Labels are measured once (again after a new font), not at every layout.
  bool measure = false;
  for (const Item& it : m_items) measure |= it.width < 0;
  if (measure) {
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* old = dc.SelectObject(font ? font : CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT)));
    for (Item& it : m_items)
      if (it.width < 0) it.width = TabWidth(&dc, it.text);
    dc.SelectObject(old);
  }
  int total = 0;
  for (const Item& it : m_items) total += it.width;

  // Which buttons: the four scroll buttons (perhaps only when needed) and close.
  int closeRoom = (style & CTCS_CLOSEBUTTON) ? kButton : 0;
  bool scroll = (style & CTCS_FOURBUTTONS) != 0;
  // The test uses the room the tabs would have without scroll buttons. In a strip 200 wide with a
  // close button, tabs totalling 180 fit into 184 and the buttons vanish; at 190 all five buttons
  // appear and leave 120.
  if (scroll && (style & CTCS_AUTOHIDEBUTTONS) && total <= client.Width() - closeRoom) scroll = false;
  std::vector<int> ids;
  if (scroll) ids.assign(kScrollIds, kScrollIds + 4);
  if (style & CTCS_CLOSEBUTTON) ids.push_back(CTCHT_CLOSE);
  int buttonsWidth = (int)ids.size() * kButton;
  bool after = (style & CTCS_BUTTONSAFTER) != 0;
  int x = after ? client.right - buttonsWidth : client.left;
  for (int id : ids) {
    m_buttons.push_back(Button{id, CRect(x, client.top, x + kButton, client.bottom)});
    x += kButton;
  }
  CRect area = client;
  if (after) area.right -= buttonsWidth;
  else area.left += buttonsWidth;
  // In a strip narrower than its buttons the tab area becomes empty rather than negative.
  if (area.right < area.left) area.right = area.left;

  m_bFits = total <= area.Width();
  if (m_bFits) m_nFirst = 0;
  // Keeps the index valid; with no items the inner minimum is -1 and the result 0.
  m_nFirst = std::max(0, std::min(m_nFirst, GetItemCount() - 1));
  x = area.left;
  for (int i = m_nFirst; i < GetItemCount(); ++i) {
    if (x >= area.right) break;
    CRect r(x, client.top, x + m_items[i].width, client.bottom);
    // With 120 pixels and tabs of 50, 50 and 60, the third would span 100 to 160. It is cut at 120
    // and can still be clicked, but does not count as shown, so scrolling on remains possible.
    m_items[i].shown = r.right <= area.right;  // wholly in view
    r.right = std::min(r.right, area.right);
    m_items[i].rect = r;
    x += m_items[i].width;
  }
  UpdateTips();
}

// A style changed directly on the window does not start a layout by itself, so painting and clicks
// compare it with the one last laid out.
void CCustomTabCtrl::FollowStyle() {
  if (m_hWnd && GetStyle() != m_dwLaidOut) RecalcLayout();
}

// The tools carry fixed rectangles, so they are removed and added again after each layout. Tabs
// out of view and empty tips get none.
void CCustomTabCtrl::UpdateTips() {
  if (!m_ctrlToolTip.m_hWnd) return;
  for (UINT_PTR id : m_toolIds) m_ctrlToolTip.DelTool(this, id);
  m_toolIds.clear();
  for (int i = 0; i < GetItemCount(); ++i) {
    const Item& it = m_items[i];
    if (it.rect.IsRectEmpty() || it.tip.IsEmpty()) continue;
    m_ctrlToolTip.AddTool(this, it.tip, &it.rect, ToolIdOf(i));
    m_toolIds.push_back(ToolIdOf(i));
  }
  for (const Button& b : m_buttons) {
    const CString& tip = m_buttonTips[-b.id - 1];
    if (tip.IsEmpty()) continue;
    m_ctrlToolTip.AddTool(this, tip, &b.rect, ToolIdOf(b.id));
    m_toolIds.push_back(ToolIdOf(b.id));
  }
}

int CCustomTabCtrl::HitTest(CPoint pt) const {
  for (const Button& b : m_buttons)
    if (b.rect.PtInRect(pt)) return b.id;
  for (int i = 0; i < GetItemCount(); ++i)
    if (!m_items[i].rect.IsRectEmpty() && m_items[i].rect.PtInRect(pt)) return i;
  // -1 cannot serve as "nothing" here because negative values are button ids.
  return INT_MIN;  // nothing
}

// The parent handles the message before this returns and may delete items or the whole strip
// meanwhile.
void CCustomTabCtrl::Notify(UINT code, int nItem) {
  CWnd* parent = GetParent();
  if (!parent) return;
  CTC_NMHDR nm{};
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID();
  nm.hdr.code = code;
  nm.nItem = nItem;
  parent->SendMessage(WM_NOTIFY, (WPARAM)nm.hdr.idFrom, (LPARAM)&nm);
}

void CCustomTabCtrl::OnButton(int id) {
  int n = GetItemCount();
  // When all tabs fit there is nowhere to scroll. The close button changes nothing here either;
  // acting on it is up to the parent, which has had NM_CLICK.
  if (n == 0 || m_bFits) return;
  switch (id) {
    case CTCHT_FIRST:
      m_nFirst = 0;
      break;
    case CTCHT_PREV:
      if (m_nFirst > 0) --m_nFirst;
      break;
    case CTCHT_NEXT:
      // only while the last tab is not yet in view
      if (!m_items[n - 1].shown && m_nFirst < n - 1) ++m_nFirst;
      break;
    case CTCHT_LAST:
      // The layout is renewed at each step because it alone updates the shown flag. The second
      // condition ends the loop for a last tab that is too wide to be shown whole.
      while (!m_items[n - 1].shown && m_nFirst < n - 1) {
        ++m_nFirst;
        RecalcLayout();
      }
      break;
    default:
      return;
  }
  RecalcLayout();
  Invalidate();
}

void CCustomTabCtrl::Paint(CDC* pDC) {
  FollowStyle();
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  CFont* font = GetFont();
  CFont* old = pDC->SelectObject(font ? font : CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT)));
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSysColor(COLOR_BTNTEXT));
  BOOL top = (GetStyle() & CTCS_TOP) != 0;
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  for (int i = 0; i < GetItemCount(); ++i) {
    const Item& it = m_items[i];
    if (it.rect.IsRectEmpty()) continue;
    CRect r = it.rect;
    if (i == m_nSel) pDC->FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
    // Swapping light and shadow turns the raised look around for a strip at the bottom.
    pDC->Draw3dRect(&r, top ? hi : sh, top ? sh : hi);
    CRect t = r;
    t.DeflateRect(kPad / 2, 0);
    pDC->DrawText(it.text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  pDC->SelectObject(old);
  int n = GetItemCount();
  for (const Button& b : m_buttons) {
    CRect r = b.rect;
    UINT state = 0;
    switch (b.id) {
      case CTCHT_FIRST:
      case CTCHT_PREV:
        // The buttons are greyed under the same conditions that make OnButton leave the position
        // alone.
        state = DFCS_SCROLLLEFT | ((m_bFits || m_nFirst == 0) ? DFCS_INACTIVE : 0);
        break;
      case CTCHT_NEXT:
      case CTCHT_LAST:
        state = DFCS_SCROLLRIGHT | ((m_bFits || n == 0 || m_items[n - 1].shown) ? DFCS_INACTIVE : 0);
        break;
    }
    if (b.id == CTCHT_CLOSE) pDC->DrawFrameControl(&r, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_FLAT);
    else pDC->DrawFrameControl(&r, DFC_SCROLL, state | DFCS_FLAT);
  }
}

LRESULT CCustomTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      Paint(&dc);
      return 0;
    }
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only cause flicker.
      return 1;
    case WM_SIZE:
    case WM_SETFONT: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (message == WM_SETFONT)
        for (Item& it : m_items) it.width = -1;
      RecalcLayout();
      Invalidate();
      return r;
    }
    case WM_SIZEPARENT: {
      // a band of the strip's height along the bottom (top) of what is left
      if (!(GetStyle() & WS_VISIBLE)) return 0;
      // MFC passes the frame area still free. The strip takes its band and shrinks that rectangle,
      // so the windows asked next are placed beside it.
      AFX_SIZEPARENTPARAMS* p = (AFX_SIZEPARENTPARAMS*)lParam;
      CRect& r = *(CRect*)&p->rect;
      // If less than kHeight is left, the strip takes only what there is, down to zero.
      int h = std::min<int>(kHeight, std::max<int>(r.Height(), 0));
      CRect place = r;
      if (GetStyle() & CTCS_TOP) {
        place.bottom = place.top + h;
        r.top += h;
      } else {
        place.top = place.bottom - h;
        r.bottom -= h;
      }
      MoveWindow(&place);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      FollowStyle();
      int hit = HitTest(pt);
      if (hit == INT_MIN) return 0;
      // The handle is kept in a local because the parent may destroy this object during Notify,
      // after which no member may be read.
      HWND self = m_hWnd;
      Notify(NM_CLICK, hit);
      if (!::IsWindow(self) || CWnd::FromHandlePermanent(self) != this) return 0;  // the parent took the strip down
      // The tab index is compared with the count again below, since the parent may have removed
      // tabs while handling the click.
      if (hit < 0) {
        OnButton(hit);
      } else if (hit < GetItemCount() && hit != m_nSel) {
        SetCurSel(hit);
        // Sent after the selection has moved, so the parent already finds the new tab current.
        Notify(CTCN_SELCHANGE, hit);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      if (m_ctrlToolTip.m_hWnd) {
        MSG m{m_hWnd, message, wParam, lParam, 0, {0, 0}};
        // The tooltip sees the mouse only through these relayed messages, which then go on to the
        // normal handling.
        m_ctrlToolTip.RelayEvent(&m);
      }
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
