/*
 * Gives toolbar buttons a drop-down arrow that opens a menu resource. AddDropDownButton stores
 * button, menu, resource module and parent window in m_dropDowns, and the reflected TBN_DROPDOWN
 * looks the button up there to show its menu. The toolbar window and the button have to exist
 * before AddDropDownButton, which otherwise stores nothing.
 */
#include "TrueColorToolBar.h"

#include "kits_internal.h"

IMPLEMENT_DYNAMIC(CTrueColorToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CTrueColorToolBar, CToolBar)
  ON_NOTIFY_REFLECT(TBN_DROPDOWN, &CTrueColorToolBar::OnToolbarDropDown)
END_MESSAGE_MAP()

CTrueColorToolBar::CTrueColorToolBar() = default;
CTrueColorToolBar::~CTrueColorToolBar() = default;

void CTrueColorToolBar::AddDropDownButton(CWnd* pParent, UINT nButtonID, UINT nMenuID) {
  const int index = CommandToIndex(nButtonID);
  if (!m_hWnd || index < 0) return;
  GetToolBarCtrl().SetExtendedStyle(GetToolBarCtrl().GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
  SetButtonStyle(index, GetButtonStyle(index) | TBSTYLE_DROPDOWN);
  // AfxGetResourceHandle is read now, so the menu is later looked for first in the module current
  // at this call; adding the same button again replaces its entry.
  DropDownButton entry{nButtonID, nMenuID, AfxGetResourceHandle(), pParent ? pParent->GetSafeHwnd() : NULL};
  for (DropDownButton& d : m_dropDowns) {
    if (d.nButtonID == nButtonID) {
      d = entry;
      return;
    }
  }
  m_dropDowns.push_back(entry);
}

UINT CTrueColorToolBar::GetDropDownMenu(UINT nButtonID) const {
  for (const DropDownButton& d : m_dropDowns)
    if (d.nButtonID == nButtonID) return d.nMenuID;
  return 0;
}

void CTrueColorToolBar::OnToolbarDropDown(NMHDR* pnmh, LRESULT* plr) {
  *plr = TBDDRET_DEFAULT;
  const NMTOOLBARW* nm = reinterpret_cast<const NMTOOLBARW*>(pnmh);
  for (const DropDownButton& d : m_dropDowns) {
    if (d.nButtonID != (UINT)nm->iItem) continue;
    HMENU menu = ::LoadMenuW(d.hModule, MAKEINTRESOURCEW(d.nMenuID));
    if (!menu) menu = ::LoadMenuW(AfxFindResourceHandle(MAKEINTRESOURCEW(d.nMenuID), MAKEINTRESOURCEW(4)),
                                  MAKEINTRESOURCEW(d.nMenuID));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu, 0);
    CRect rc(nm->rcButton);
    ClientToScreen(&rc);
    // The choice goes to the given parent while that window lives, otherwise to the toolbar's
    // owner.
    HWND target = ::IsWindow(d.hParent) ? d.hParent : GetOwner()->GetSafeHwnd();
    ::TrackPopupMenu(popup ? popup : menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, rc.left, rc.bottom, 0,
                     target, &rc);
    ::DestroyMenu(menu);
    return;
  }
}

