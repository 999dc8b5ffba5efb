#pragma once
// A menu shown as a flat tool bar: one button per item of the menu's top
// level. Clicking a button opens its popup (through the answerer of modal
// UI, as every menu does) and the chosen command goes to the bar's owner,
// the frame; a top-level command item sends its command at once. The menu
// stays the bar's and can be edited by its owner (items removed, the
// recent-file list filled): popups are read when they open and the buttons
// follow the top level at the next idle update (or RefreshBar).
#include <afxext.h>
#include "kits_export.h"

class KITS_API CMenuBar : public CToolBar {
  DECLARE_DYNAMIC(CMenuBar)
 public:
  CMenuBar();
  ~CMenuBar() override;

  // A menu resource of the current resource module; FALSE when none.
  BOOL LoadMenu(UINT nIDResource);
  BOOL LoadMenu(LPCTSTR lpszResourceName);
  // The menu shown (owned by the bar); null before a menu is loaded.
  CMenu* GetMenu() const;
  // Rebuilds the buttons from the menu's top level.
  void RefreshBar();
  // Opens the popup of top-level item nIndex as a click on its button does;
  // FALSE for an index without a popup or a disabled item.
  BOOL TrackPopup(int nIndex);

  // Alt access: Alt pressed and released alone puts the bar in menu mode
  // (the first item hot); Alt with an item's mnemonic opens that item. The
  // bar takes the place of its frame's own menu (which it removes) and hears
  // the frame's menu keys (SC_KEYMENU) itself; a frame may also route its
  // keyboard messages through TranslateFrameMessage.
  BOOL IsInMenuMode() const { return m_bMenuMode; }
  int GetHotItem() const { return m_nHotItem; }
  // Routes a frame's keyboard message through the bar; TRUE when used.
  BOOL TranslateFrameMessage(MSG* pMsg);

  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  // Docked along a frame narrower than its items, the bar wraps them onto
  // further lines, as a window's menu bar does.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Button command ids are taken from this range; they never reach the frame.
  enum { ID_FIRST_ITEM = 0xEF00, MAX_ITEMS = 64 };

 protected:
  afx_msg void OnDropDown(NMHDR* pnmh, LRESULT* plr);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  CMenu m_menu;
  CString m_strSignature;  // the top level the buttons were built from
  BOOL m_bMenuMode;
  int m_nHotItem;
  BOOL m_bAltAlone;

 private:
  CString TopLevelSignature() const;
  int ItemOfMnemonic(UINT ch) const;
  void HearFrameKeys();
  static LRESULT CALLBACK FrameProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND m_hHeardFrame = nullptr;
};
