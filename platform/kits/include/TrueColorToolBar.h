#pragma once
// A tool bar whose button images keep their full colours, with drop-down
// buttons: the arrow of such a button shows the first popup of a menu
// resource, and the chosen command goes to the window given.
#include <afxext.h>
#include <vector>
#include "kits_export.h"

class KITS_API CTrueColorToolBar : public CToolBar {
  DECLARE_DYNAMIC(CTrueColorToolBar)
 public:
  CTrueColorToolBar();
  ~CTrueColorToolBar() override;

  // Makes the button of command nButtonID a drop-down button showing menu
  // resource nMenuID (its first popup; the menu itself when it has none),
  // found in the resource module current at the call. Commands chosen from
  // it are sent to pParent. A second call for the same button replaces the
  // first. Nothing happens for a command the bar does not have.
  void AddDropDownButton(CWnd* pParent, UINT nButtonID, UINT nMenuID);
  // The menu resource of a drop-down button, 0 when it is none.
  UINT GetDropDownMenu(UINT nButtonID) const;

 protected:
  afx_msg void OnToolbarDropDown(NMHDR* pnmh, LRESULT* plr);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  struct DropDownButton {
    UINT nButtonID;
    UINT nMenuID;
    HINSTANCE hModule;
    HWND hParent;
  };
  std::vector<DropDownButton> m_dropDowns;
};
