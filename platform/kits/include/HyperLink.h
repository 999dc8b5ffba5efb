#pragma once
// A static text that works as a web link: drawn in the link colour (the
// visited colour once opened, the hover colour under the mouse), optionally
// underlined. A click opens its address through the shell's opener (one
// argument, never a shell) and marks it visited; without an address the click
// goes to the parent as the static's notification.
#include <afxwin.h>
#include "kits_export.h"

class KITS_API CHyperLink : public CStatic {
  DECLARE_DYNAMIC(CHyperLink)
 public:
  CHyperLink();
  ~CHyperLink() override;

  void SetURL(CString strURL);
  CString GetURL() const { return m_strURL; }
  // A colour of (COLORREF)-1 keeps the current one.
  void SetColours(COLORREF crLinkColour, COLORREF crVisitedColour, COLORREF crHoverColour = (COLORREF)-1);
  COLORREF GetLinkColour() const { return m_crLinkColour; }
  COLORREF GetVisitedColour() const { return m_crVisitedColour; }
  COLORREF GetHoverColour() const { return m_crHoverColour; }
  void SetVisited(BOOL bVisited = TRUE);
  BOOL GetVisited() const { return m_bVisited; }
  void SetUnderline(BOOL bUnderline = TRUE);
  BOOL GetUnderline() const { return m_bUnderline; }
  BOOL IsHovering() const { return m_bOverControl; }
  // The visit: hands url to the desktop's opener and marks the link visited.
  // FALSE (and not visited) when it could not be handed on.
  BOOL GotoURL(LPCTSTR url, int showcmd);

  // The colour the text is drawn in now.
  COLORREF GetTextColour() const;

 protected:
  void PreSubclassWindow() override;
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg BOOL OnClicked();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

  CString m_strURL;
  COLORREF m_crLinkColour;
  COLORREF m_crVisitedColour;
  COLORREF m_crHoverColour;
  BOOL m_bVisited;
  BOOL m_bUnderline;
  BOOL m_bOverControl;
  CFont m_UnderlineFont;
  LOGFONT m_lfBase;  // the control's own font when it was attached

 private:
  void ApplyFont();
};
