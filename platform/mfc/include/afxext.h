#pragma once
// MFC's extension classes. The splitters and form views come with the frame
// and view layer; here: the bitmap button (its state) and, from
// afxstatbar.h, the control bar base and the status bar.
#include "afxwin.h"
#include "afxcmn.h"
#include "afxdlgs.h"
#include "afxstatbar.h"
#include "wndbars.h"

class MFC_API CBitmapButton : public CButton {
  DECLARE_DYNAMIC(CBitmapButton)
 public:
  CBitmapButton() = default;
  CBitmap m_bitmap;
  CBitmap m_bitmapSel;
  CBitmap m_bitmapFocus;
  CBitmap m_bitmapDisabled;
  BOOL LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel = NULL,
                   LPCTSTR lpszBitmapResourceFocus = NULL, LPCTSTR lpszBitmapResourceDisabled = NULL);
  BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0, UINT nIDBitmapResourceFocus = 0,
                   UINT nIDBitmapResourceDisabled = 0);
  BOOL AutoLoad(UINT nID, CWnd* pParent);
  // Sizes the button to its bitmap.
  void SizeToContent();
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
};
