#pragma once
// The in-place date-time picker of date-time cells: writes the picked time
// into the cell and reports its text with a GVN_ENDLABELEDIT record; Escape
// keeps the cell's time and text.
#include <afxcmn.h>

#include "GridDefs.h"

class GORSEL_API CInPlaceDateTime : public CDateTimeCtrl {
 public:
  CInPlaceDateTime(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn, COLORREF crFore,
                   COLORREF crBack, CTime* pcTime, UINT nFirstChar);
  ~CInPlaceDateTime() override;
  void EndEdit();

  CTime* m_pTime;
  int m_nRow;
  int m_nCol;
  UINT m_nEndKey;
  BOOL m_bArrowsEnd;
  COLORREF m_TextColor;
  COLORREF m_BackColor;
  // The cell's text when the edit began: Escape gives it back.
  CString m_InitText;

 protected:
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL m_bEnded;
};
