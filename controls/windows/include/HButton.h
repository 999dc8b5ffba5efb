#pragma once
// An owner-drawn text button with hover effects (colour, underline, bold),
// an optional icon, an optional cursor and a tool tip. It sizes itself
// around its content, keeping its centre.
#include <afxcmn.h>

#include "DunmorrowExport.h"

class DUNMORROW_API CHButton : public CButton {
  DECLARE_DYNAMIC(CHButton)

 public:
  CHButton();
  ~CHButton() override;

  void SetTextColor(COLORREF crText);
  void SetBkColor(COLORREF crBk);
  void SetHoverTextColor(COLORREF crHover);
  // Modes: 0 never, 1 always, 2 while the mouse is over the button.
  void SetUnderline(UINT nMode);
  void SetBold(UINT nMode);
  void SetIcon(UINT nIDResource, HINSTANCE hModule);
  void SetCursor(UINT nIDResource, HINSTANCE hModule);
  void SetCursor(HCURSOR hCursor);
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetBkColor() const { return m_crBk; }
  COLORREF GetHoverTextColor() const { return m_crHover; }
  int GetUnderline() const { return m_nUnderline; }
  int GetBold() const { return m_nBold; }
  HICON GetIcon() const { return m_hIcon; }
  HCURSOR GetCursor() const { return m_hCursor; }
  BOOL IsHovering() const { return m_bHover; }

  void SetToolTip(LPCTSTR lpszText, BOOL bActivate = TRUE);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  int m_nUnderline;
  int m_nIconSize;
  int m_nBold;
  COLORREF m_crHover;
  COLORREF m_crBk;
  COLORREF m_crText;
  BOOL m_bIcon;
  BOOL m_bHoverSet;
  BOOL m_bHover;
  BOOL m_bCursor;
  HICON m_hIcon;
  HCURSOR m_hCursor;
  CToolTipCtrl m_ToolTip;

  void UseCursor();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
