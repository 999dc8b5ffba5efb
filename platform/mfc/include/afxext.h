#pragma once
// MFC's extension classes: the bitmap button (its state) here; the control
// bars (afxstatbar.h, wndbars.h) and splitters (wndsplit.h) from the frame
// and view layer.
#include "afxwin.h"
#include "afxcmn.h"
#include "afxdlgs.h"
#include "afxstatbar.h"
#include "wndbars.h"
#include "wndsplit.h"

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
