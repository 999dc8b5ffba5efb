#pragma once
// An HTML tool tip: a small top-level window showing a text in the kit's
// HTML subset (headings, bold, breaks, coloured rules, links, centred text
// and images of its image list by index: <ilst idx=N>) next to a point of
// the window it serves.
#include <afxwin.h>
#include <afxcmn.h>

#include <memory>

#include "kits_export.h"

// Where the tip stands from its point (SetDirection).
#define PPTOOLTIP_LEFT_TOP 0      // above the point, to its left
#define PPTOOLTIP_RIGHT_TOP 1     // above, to the right
#define PPTOOLTIP_RIGHT_BOTTOM 2  // below, to the right: the point is the tip's top-left corner
#define PPTOOLTIP_LEFT_BOTTOM 3   // below, to the left

namespace zkkits {
class HtmlDrawer;
}

class KITS_API CPPToolTip : public CWnd {
  DECLARE_DYNAMIC(CPPToolTip)
 public:
  static const int kPadding = 6;  // between the frame and the text, each side

  CPPToolTip();
  ~CPPToolTip() override;

  // A tip serving pParentWnd; bBalloon draws it with rounded corners.
  BOOL Create(CWnd* pParentWnd, BOOL bBalloon = TRUE);

  // The image list of the tip's HTML: made from hBitmap, cut into cx x cy
  // images (room for nCount), crMask the transparent colour. Later
  // bitmaps are appended with ImageList_Add on GetImageList().
  BOOL SetImageList(HBITMAP hBitmap, int cx, int cy, int nCount, COLORREF crMask = RGB(255, 0, 255));
  HIMAGELIST GetImageList() const { return m_images.GetSafeHandle(); }

  void SetDirection(DWORD nDirection = PPTOOLTIP_RIGHT_BOTTOM) { m_nDirection = nDirection; }
  DWORD GetDirection() const { return m_nDirection; }
  // The font the text starts in ("宋体" 9 points unless set).
  void SetDefaultFont(const LOGFONT& lf) { m_lfBase = lf; }
  const LOGFONT& GetDefaultFont() const { return m_lfBase; }

  // Shows html at pt (client coordinates of the parent), with an icon left
  // of the text when hIcon is given.
  void ShowHelpTooltip(LPPOINT pt, LPCTSTR lpszHtml, HICON hIcon = NULL);
  void ShowHelpTooltip(CPoint pt, LPCTSTR lpszHtml, HICON hIcon = NULL) { ShowHelpTooltip(&pt, lpszHtml, hIcon); }
  void HideTooltip();
  BOOL IsTooltipVisible() const;
  CString GetTooltipHtml() const { return m_strHtml; }
  // The size of html's text as the tip lays it out (without padding and frame).
  CSize MeasureHtml(LPCTSTR lpszHtml);
  // The rectangle of the text within the tip's client area.
  CRect GetTextRect() const;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* m_pParent;
  BOOL m_bBalloon;
  DWORD m_nDirection;
  LOGFONT m_lfBase;
  CImageList m_images;
  CString m_strHtml;
  HICON m_hIcon;
  CSize m_textSize;
  std::unique_ptr<zkkits::HtmlDrawer> m_drawer;
};
