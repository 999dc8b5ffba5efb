/*
 * Shows the top level of a menu as toolbar buttons and opens its submenus as popups. LoadMenu
 * takes the menu over, RefreshBar makes the buttons, and HearFrameKeys hooks the parent frame so
 * that its menu keys reach the bar. Clicks, mnemonics and the keyboard's menu mode all end in
 * TrackPopup. During idle updates the menu is compared with a saved signature, and the buttons are
 * rebuilt when it differs. Bars in one frame share a single hook, which is kept until the frame is
 * destroyed.
 */
#include "MenuBar.h"

#include "kits_internal.h"

#include <algorithm>
#include <map>
#include <vector>

IMPLEMENT_DYNAMIC(CMenuBar, CToolBar)

namespace {
// Its least size: its widest item whole on a line of its own; narrower
// than all of them the bar wraps them.
void MenuBarLeast(CMenuBar* bar, MINMAXINFO* mmi) {
  if (!mmi || !bar->m_hWnd) return;
  CSize widest(0, 0);
  for (int i = 0; i < bar->GetCount(); ++i) {
    CRect item;
    bar->GetItemRect(i, &item);
    widest.cx = std::max<LONG>(widest.cx, item.Width());
    widest.cy = std::max<LONG>(widest.cy, item.Height());
  }
  if (widest.cx <= 0) return;
  CRect inside(0, 0, 0, 0);
  bar->CalcInsideRect(inside, TRUE);  // the borders, as a negative size
  // Subtracting the negative width adds the borders: an item of 60 with borders of 4 in all gives
  // 60 - (-4) = 64. A larger minimum already in the structure is kept.
  mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, widest.cx - inside.Width());
  mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, widest.cy - inside.Height());
}
}  // namespace

BEGIN_MESSAGE_MAP(CMenuBar, CToolBar)
  ON_NOTIFY_REFLECT(TBN_DROPDOWN, &CMenuBar::OnDropDown)
  ON_WM_DESTROY()
  ZK_ON_MSG(WM_GETMINMAXINFO, MenuBarLeast(p, (MINMAXINFO*)c.lParam); return 0;)
END_MESSAGE_MAP()

namespace {
// The frames whose menu keys bars hear: the frame's own procedure and its bars.
struct HeardFrame {
  WNDPROC old = nullptr;
  std::vector<CMenuBar*> bars;
};
std::map<HWND, HeardFrame>& HeardFrames() {
  static std::map<HWND, HeardFrame> frames;
  return frames;
}
}  // namespace

CMenuBar::CMenuBar() : m_bMenuMode(FALSE), m_nHotItem(-1), m_bAltAlone(FALSE) {}

CMenuBar::~CMenuBar() = default;

BOOL CMenuBar::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }

BOOL CMenuBar::LoadMenu(LPCTSTR lpszResourceName) {
  // Loading into a local menu first means a failed load leaves the present one in place. Detach
  // then hands the handle over, so the local object does not destroy it.
  CMenu menu;
  if (!menu.LoadMenu(lpszResourceName)) return FALSE;
  if (m_menu.m_hMenu) m_menu.DestroyMenu();
  m_menu.Attach(menu.Detach());
  RefreshBar();
  HearFrameKeys();
  return TRUE;
}

void CMenuBar::HearFrameKeys() {
  // A frame inside another window (a frame in a control) leaves the menu and
  // the keys of the window around it alone.
  CWnd* top = m_hWnd ? GetParentFrame() : nullptr;
  // The last test keeps a bar from being listed twice when LoadMenu is called again.
  if (!top || (top->GetStyle() & WS_CHILD) || m_hHeardFrame == top->m_hWnd) return;
  // the bar is the frame's menu: one the frame showed itself would be there twice
  if (::GetMenu(top->m_hWnd)) top->SetMenu(nullptr);
  HeardFrame& heard = HeardFrames()[top->m_hWnd];
  // A new entry has no procedure yet, so the frame is hooked just once however many bars join.
  // Hooking again would store FrameProc as its own predecessor and make it call itself without
  // end.
  if (!heard.old) heard.old = (WNDPROC)::SetWindowLongPtrW(top->m_hWnd, GWLP_WNDPROC, (LONG_PTR)&CMenuBar::FrameProc);
  heard.bars.push_back(this);
  m_hHeardFrame = top->m_hWnd;
}

LRESULT CALLBACK CMenuBar::FrameProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = HeardFrames().find(hWnd);
  if (it == HeardFrames().end()) return ::DefWindowProcW(hWnd, msg, wParam, lParam);
  // Copied out because the entry is erased on WM_NCDESTROY, before the final call needs it.
  const WNDPROC old = it->second.old;
  // The system uses the low four bits of wParam itself, hence the mask. lParam carries the
  // character typed and is zero when there is none.
  if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU && lParam) {
    // Walks a copy, since a popup runs its own message loop, in which OnDestroy can change the
    // list.
    const std::vector<CMenuBar*> bars = it->second.bars;
    for (CMenuBar* bar : bars) {
      const int item = bar->ItemOfMnemonic((UINT)lParam);
      // A bar whose matching item is greyed does not end the search; the next bar is tried, then
      // the frame's own procedure.
      if (item >= 0 && bar->TrackPopup(item)) return 0;
    }
  }
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)old);
    for (CMenuBar* bar : it->second.bars) bar->m_hHeardFrame = nullptr;
    HeardFrames().erase(it);
  }
  return ::CallWindowProcW(old, hWnd, msg, wParam, lParam);
}

void CMenuBar::OnDestroy() {
  // Only the bar is taken off the list. The entry and the hook stay, even with no bars left, until
  // FrameProc sees the frame's WM_NCDESTROY.
  auto it = m_hHeardFrame ? HeardFrames().find(m_hHeardFrame) : HeardFrames().end();
  if (it != HeardFrames().end()) {
    std::vector<CMenuBar*>& bars = it->second.bars;
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
  }
  m_hHeardFrame = nullptr;
  CToolBar::OnDestroy();
}

CMenu* CMenuBar::GetMenu() const { return m_menu.m_hMenu ? const_cast<CMenu*>(&m_menu) : nullptr; }

CString CMenuBar::TopLevelSignature() const {
  CString sig;
  if (!m_menu.m_hMenu) return sig;
  const UINT n = m_menu.GetMenuItemCount();
  for (UINT i = 0; i < n; ++i) {
    CString text;
    m_menu.GetMenuString(i, text, MF_BYPOSITION);
    CString state;
    // The mask also drops the submenu's item count, which GetMenuState puts in the high byte. The
    // control characters mark where text and state end, so neighbouring items cannot run together
    // into the same signature.
    state.Format(L"%u", m_menu.GetMenuState(i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
    sig += text + L"\x1f" + state + L"\x1e";
  }
  return sig;
}

void CMenuBar::RefreshBar() {
  m_strSignature = TopLevelSignature();
  if (!m_hWnd) return;
  // Capped by the size of the ids array; items beyond it get no button.
  const int n = m_menu.m_hMenu ? std::min<int>((int)m_menu.GetMenuItemCount(), MAX_ITEMS) : 0;
  UINT ids[MAX_ITEMS];
  for (int i = 0; i < n; ++i) ids[i] = ID_FIRST_ITEM + (UINT)i;
  SetButtons(n ? ids : nullptr, n);
  // One width for all buttons: the widest text and a margin.
  CClientDC dc(this);
  CFont* font = GetFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  int widest = 0;
  for (int i = 0; i < n; ++i) {
    CString text;
    m_menu.GetMenuString((UINT)i, text, MF_BYPOSITION);
    CString shown;
    // Measures the text as displayed: a single & is dropped and a double one counts as one, so
    // "&File" is measured as "File" and "R&&D" as "R&D".
    for (int k = 0; k < text.GetLength(); ++k)
      if (text[k] != L'&' || (k + 1 < text.GetLength() && text[k + 1] == L'&' && ++k)) shown += text[k];
    widest = std::max(widest, (int)dc.GetTextExtent(shown).cx);
    SetButtonText(i, text);
    SetButtonStyle(i, TBSTYLE_DROPDOWN | BTNS_WHOLEDROPDOWN);
  }
  if (old) dc.SelectObject(old);
  // the bar's sizes are given at 96 dots an inch and grow with the screen; the text was measured on it
  const int dpi = dc.GetDeviceCaps(LOGPIXELSX);
  // Rounded up so that the text is not cut: 100 pixels at 144 dots an inch give (9600 + 143) / 144
  // = 67, where plain division would give 66.
  if (dpi > 0 && dpi != 96) widest = (widest * 96 + dpi - 1) / dpi;
  // A toolbar button must be at least 7 wider and 6 higher than its image, which is just the
  // difference between these two sizes.
  SetSizes(CSize(widest + 14, 22), CSize(widest + 7, 16));
  for (int i = 0; i < n; ++i) {
    const UINT state = m_menu.GetMenuState((UINT)i, MF_BYPOSITION);
    GetToolBarCtrl().EnableButton((int)ids[i], (state & (MF_GRAYED | MF_DISABLED)) ? FALSE : TRUE);
  }
  Invalidate();
}

CSize CMenuBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CFrameWnd* frame = m_hWnd ? GetParentFrame() : nullptr;
  if (bHorz && frame) {
    CRect client, inside(0, 0, 0, 0);
    frame->GetClientRect(&client);
    CalcInsideRect(inside, TRUE);
    const int room = client.Width() + inside.Width();  // the frame's width less the bar's borders
    int row = 0;
    for (int i = 0; i < GetCount(); ++i) {
      // Wrap marks from an earlier width are cleared as the loop goes; the next turn may set this
      // button's mark anew.
      UINT style = GetButtonStyle(i) & ~TBBS_WRAPPED;
      CRect item;
      GetItemRect(i, &item);
      const int width = item.Width();  // on the screen, as the room is
      // The mark goes on the button before the break. With room for 200 and three items of 80, the
      // third would reach 240, so the second is marked and the third starts a new row at 80.
      if (i > 0 && row > 0 && row + width > room) {
        SetButtonStyle(i - 1, GetButtonStyle(i - 1) | TBBS_WRAPPED);
        row = 0;
      }
      SetButtonStyle(i, style);
      row += width;
    }
  }
  return CToolBar::CalcFixedLayout(bStretch, bHorz);
}

// MFC calls this in idle time, so changes made to the menu through GetMenu reach the buttons
// without a call to RefreshBar.
void CMenuBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {
  // The buttons stand for the menu's top level, not for commands of the
  // frame: they follow the menu, not the frame's update handlers.
  if (TopLevelSignature() != m_strSignature) RefreshBar();
}

BOOL CMenuBar::TrackPopup(int nIndex) {
  if (!m_menu.m_hMenu || nIndex < 0 || nIndex >= (int)m_menu.GetMenuItemCount()) return FALSE;
  const UINT state = m_menu.GetMenuState((UINT)nIndex, MF_BYPOSITION);
  if (state & (MF_GRAYED | MF_DISABLED)) return FALSE;
  CWnd* owner = GetOwner();
  if (!owner) owner = GetParentFrame();
  if (!owner) return FALSE;
  m_nHotItem = nIndex;
  CMenu* sub = m_menu.GetSubMenu(nIndex);
  if (!sub) {
    const UINT id = m_menu.GetMenuItemID(nIndex);
    m_bMenuMode = FALSE;
    // Zero is a separator's ID and -1 means the item has none, so there is no command to send.
    if (id == 0 || id == (UINT)-1) return FALSE;
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
  }
  CRect rc;
  if (nIndex < GetCount()) {
    GetItemRect(nIndex, &rc);
    ClientToScreen(&rc);
  }
  GetToolBarCtrl().PressButton((int)(ID_FIRST_ITEM + (UINT)nIndex), TRUE);
  ::TrackPopupMenu(sub->m_hMenu, TPM_LEFTALIGN | TPM_LEFTBUTTON, rc.left, rc.bottom, 0, owner->m_hWnd, nullptr);
  // TrackPopupMenu returns only when the menu has closed, and the bar's window may have gone by
  // then.
  if (m_hWnd) GetToolBarCtrl().PressButton((int)(ID_FIRST_ITEM + (UINT)nIndex), FALSE);
  m_bMenuMode = FALSE;
  return TRUE;
}

void CMenuBar::OnDropDown(NMHDR* pnmh, LRESULT* plr) {
  *plr = TBDDRET_DEFAULT;
  // iItem is the button's command ID, so ID_FIRST_ITEM + 2 stands for menu position 2.
  const int index = reinterpret_cast<NMTOOLBARW*>(pnmh)->iItem - (int)ID_FIRST_ITEM;
  TrackPopup(index);
}

int CMenuBar::ItemOfMnemonic(UINT ch) const {
  if (!m_menu.m_hMenu) return -1;
  const wchar_t want = (wchar_t)towupper((wint_t)ch);
  const UINT n = m_menu.GetMenuItemCount();
  for (UINT i = 0; i < n; ++i) {
    CString text;
    m_menu.GetMenuString(i, text, MF_BYPOSITION);
    // The first single & decides an item's key and a double one is passed over: in "Save && E&xit"
    // the key is X. Case is ignored, and the first item that matches wins.
    for (int k = 0; k + 1 < text.GetLength(); ++k) {
      if (text[k] != L'&') continue;
      if (text[k + 1] == L'&') {
        ++k;
        continue;
      }
      if ((wchar_t)towupper((wint_t)text[k + 1]) == want) return (int)i;
      break;
    }
  }
  return -1;
}

// Alt counts as pressed alone only if no other key or mouse button comes between its press and
// release; then it switches menu mode on or off. In that mode the ordinary key presses are
// consumed here. TRUE means the message needs no further handling.
BOOL CMenuBar::TranslateFrameMessage(MSG* pMsg) {
  if (!pMsg || !m_menu.m_hMenu) return FALSE;
  const int n = (int)m_menu.GetMenuItemCount();
  switch (pMsg->message) {
    case WM_SYSKEYDOWN:
      if (pMsg->wParam == VK_MENU) {
        m_bAltAlone = TRUE;
        return FALSE;
      }
      m_bAltAlone = FALSE;
      // The virtual key codes of digits and letters equal their upper-case characters, so wParam
      // can be compared with a mnemonic directly.
      if (pMsg->wParam >= L'0' && pMsg->wParam <= L'Z') {
        const int item = ItemOfMnemonic((UINT)pMsg->wParam);
        if (item >= 0) {
          TrackPopup(item);
          return TRUE;
        }
      }
      return FALSE;
    case WM_SYSCHAR:
      // The mnemonic was handled with its key.
      return ItemOfMnemonic((UINT)pMsg->wParam) >= 0;
    case WM_SYSKEYUP:
      if (pMsg->wParam == VK_MENU && m_bAltAlone) {
        m_bAltAlone = FALSE;
        // A menu with no items cannot enter the mode, as there would be nothing to select.
        m_bMenuMode = !m_bMenuMode && n > 0;
        m_nHotItem = m_bMenuMode ? 0 : -1;
        Invalidate();
        return TRUE;
      }
      return FALSE;
    case WM_KEYDOWN:
      m_bAltAlone = FALSE;
      if (!m_bMenuMode) return FALSE;
      switch (pMsg->wParam) {
        // Adding n - 1 steps left without going negative: with 4 items, 0 becomes 3, and VK_RIGHT
        // takes 3 back to 0.
        case VK_LEFT: m_nHotItem = (m_nHotItem + n - 1) % n; break;
        case VK_RIGHT: m_nHotItem = (m_nHotItem + 1) % n; break;
        case VK_ESCAPE:
          m_bMenuMode = FALSE;
          m_nHotItem = -1;
          break;
        case VK_RETURN:
        case VK_DOWN:
        case VK_UP: TrackPopup(m_nHotItem); break;
        default: {
          const int item = ItemOfMnemonic((UINT)pMsg->wParam);
          if (item >= 0) TrackPopup(item);
          break;
        }
      }
      Invalidate();
      return TRUE;
    case WM_CHAR:
      return m_bMenuMode;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      m_bAltAlone = FALSE;
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL CMenuBar::PreTranslateMessage(MSG* pMsg) {
  if (TranslateFrameMessage(pMsg)) return TRUE;
  return CToolBar::PreTranslateMessage(pMsg);
}

