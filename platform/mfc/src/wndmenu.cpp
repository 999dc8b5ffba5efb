// The menu-choice driver and the idle update of the command UI (see wndzk.h).
#include "wndframe.h"
#include <vector>

namespace {
// An item's text as a user reads it: no '&' marks, no accelerator after a tab.
CString Plain(const CString& text) {
  CString s = text;
  int tab = s.Find(L'\t');
  if (tab >= 0) s = s.Left(tab);
  CString out;
  for (int i = 0; i < s.GetLength(); ++i) {
    if (s[i] == L'&' && i + 1 < s.GetLength()) {
      ++i;
    } else if (s[i] == L'&') {
      continue;
    }
    out += s[i];
  }
  return out;
}

int FindItem(CMenu* menu, const CString& step) {
  UINT n = menu->GetMenuItemCount();
  if (!step.IsEmpty() && step[0] == L'#') {
    UINT id = (UINT)wcstoul((LPCTSTR)step + 1, nullptr, 10);
    for (UINT i = 0; i < n; ++i)
      if (menu->GetMenuItemID((int)i) == id) return (int)i;
    return -1;
  }
  for (UINT i = 0; i < n; ++i) {
    CString text;
    menu->GetMenuString(i, text, MF_BYPOSITION);
    if (Plain(text) == step) return (int)i;
  }
  return -1;
}

CMenu* MenuOf(CWnd* pWnd) {
  CMenu* m = pWnd->GetMenu();
  if (!m)
    if (CFrameWnd* f = DYNAMIC_DOWNCAST(CFrameWnd, pWnd))
      if (f->m_hMenuDefault) m = CMenu::FromHandle(f->m_hMenuDefault);
  return m;
}

// Opens the popups of the path (their update handlers run) and answers the
// item's menu and position; nullptr when the path does not lead to an item.
CMenu* Walk(CWnd* pWnd, const std::vector<CString>& steps, int* pPos) {
  CMenu* menu = MenuOf(pWnd);
  if (!menu || steps.empty()) return nullptr;
  pWnd->SendMessage(WM_INITMENU, (WPARAM)menu->m_hMenu);
  for (size_t k = 0; k < steps.size(); ++k) {
    int pos = FindItem(menu, steps[k]);
    if (pos < 0) return nullptr;
    if (k + 1 == steps.size()) {
      *pPos = pos;
      return menu;
    }
    CMenu* sub = menu->GetSubMenu(pos);
    if (!sub) return nullptr;
    pWnd->SendMessage(WM_INITMENUPOPUP, (WPARAM)sub->m_hMenu, MAKELPARAM(pos, FALSE));
    menu = sub;
  }
  return nullptr;
}

BOOL Choose(CWnd* pWnd, CMenu* menu, int pos) {
  UINT id = menu->GetMenuItemID(pos);
  UINT state = menu->GetMenuState((UINT)pos, MF_BYPOSITION);
  if (id == 0 || id == (UINT)-1) return FALSE;  // a separator or a popup
  // the item is highlighted (its prompt shows), then the menu closes
  pWnd->SendMessage(WM_MENUSELECT, MAKEWPARAM(id, state & 0xFFFF), (LPARAM)menu->m_hMenu);
  pWnd->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  if (state & (MF_GRAYED | MF_DISABLED)) return FALSE;
  pWnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}

// Finds a command anywhere in a menu (depth first), opening popups on the way.
BOOL FindCommand(CWnd* pWnd, CMenu* menu, UINT nID, CMenu** ppMenu, int* pPos) {
  UINT n = menu->GetMenuItemCount();
  for (UINT i = 0; i < n; ++i) {
    if (CMenu* sub = menu->GetSubMenu((int)i)) {
      pWnd->SendMessage(WM_INITMENUPOPUP, (WPARAM)sub->m_hMenu, MAKELPARAM(i, FALSE));
      if (FindCommand(pWnd, sub, nID, ppMenu, pPos)) return TRUE;
    } else if (menu->GetMenuItemID((int)i) == nID) {
      *ppMenu = menu;
      *pPos = (int)i;
      return TRUE;
    }
  }
  return FALSE;
}
}  // namespace

BOOL ZkChooseMenu(CWnd* pWnd, LPCTSTR lpszPath) {
  if (!pWnd || !pWnd->m_hWnd || !lpszPath) return FALSE;
  std::vector<CString> steps;
  CString path = lpszPath;
  int start = 0;
  for (;;) {
    int slash = path.Find(L'/', start);
    steps.push_back(slash < 0 ? path.Mid(start) : path.Mid(start, slash - start));
    if (slash < 0) break;
    start = slash + 1;
  }
  int pos = -1;
  CMenu* menu = Walk(pWnd, steps, &pos);
  return menu ? Choose(pWnd, menu, pos) : FALSE;
}

BOOL ZkChooseMenuCommand(CWnd* pWnd, UINT nID) {
  if (!pWnd || !pWnd->m_hWnd) return FALSE;
  CMenu* top = MenuOf(pWnd);
  if (!top) return FALSE;
  pWnd->SendMessage(WM_INITMENU, (WPARAM)top->m_hMenu);
  CMenu* menu = nullptr;
  int pos = -1;
  if (!FindCommand(pWnd, top, nID, &menu, &pos)) return FALSE;
  return Choose(pWnd, menu, pos);
}

void ZkIdleUpdate(CWnd* pWnd) {
  CWnd* w = pWnd ? pWnd : AfxGetMainWnd();
  if (!w || !w->m_hWnd) return;
  HWND h = w->m_hWnd;
  w->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  if (::IsWindow(h)) w->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
}
