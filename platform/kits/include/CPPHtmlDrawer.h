#pragma once
// The tool tips' HTML drawer for an area of a window of one's own: the
// kit's HTML subset laid out from the area's top-left corner and drawn
// there. The window routes its mouse and timer messages to it: a link under
// the mouse shows the hand cursor and the hot colour until the mouse leaves
// it, and a click on it opens its address with the shell's "open" verb.
#include <afxwin.h>

#include <memory>

#include "kits_export.h"

namespace zkkits {
class HtmlDrawer;
}

class KITS_API CPPHtmlDrawer {
 public:
  // The timer (of the window) that watches the mouse leave a hot link.
  static constexpr UINT_PTR kHoverTimer = 0x5048;

  CPPHtmlDrawer();
  ~CPPHtmlDrawer();
  CPPHtmlDrawer(const CPPHtmlDrawer&) = delete;
  CPPHtmlDrawer& operator=(const CPPHtmlDrawer&) = delete;

  // The font the text starts in ("宋体" 9 points unless set).
  void SetDefaultFont(const LOGFONT& lf) { m_lfBase = lf; }
  // Lays html out for the area rc in client coordinates of pWnd.
  void PrepareOutput(CWnd* pWnd, LPCTSTR lpszHtml, const CRect& rc);
  CRect GetRect() const { return m_rect; }
  CSize GetSize() const { return m_size; }
  CString GetHtml() const { return m_strHtml; }
  CString GetPlainText() const;
  // Draws the text into its area (centred lines centred in its width).
  void DrawHtml(CDC* pDC, COLORREF crText = CLR_INVALID);

  // The address of the link at pt (client coordinates), empty if none.
  CString GetLinkAt(CPoint pt) const;
  CString GetHotLink() const { return m_strHot; }

  // The window's messages; each answers TRUE when the drawer used it.
  BOOL OnMouseMove(CPoint pt);
  BOOL OnLButtonDown(CPoint pt);
  BOOL OnTimer(UINT_PTR nIDEvent);

 private:
  void SetHot(const CString& href);

  CWnd* m_pWnd;
  CRect m_rect;
  CSize m_size;
  LOGFONT m_lfBase;
  CString m_strHtml;
  CString m_strHot;
  std::unique_ptr<zkkits::HtmlDrawer> m_drawer;
};
