#pragma once
// The in-place drop-down list of combo cells (and of button combo cells):
// a combo box made over the cell when editing starts, reporting the chosen or
// typed text with a GVN_ENDLABELEDIT record and deleting itself when closed.
// Font lists (SHX names and TrueType faces) draw their items with an icon.
#include <afxwin.h>
#include <afxcmn.h>

#include "GridDefs.h"

class GORSEL_API CComboEdit : public CEdit {
 public:
  CComboEdit();
  ~CComboEdit() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};

class GORSEL_API CInPlaceList : public CComboBox {
 public:
  CInPlaceList(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn, COLORREF crFore,
               COLORREF crBack, CStringArray& Items, CString sInitText, UINT nFirstChar, BOOL bShowNow = TRUE);
  ~CInPlaceList() override;

  void EndEdit();
  // Empties the list and fills it with the fonts of m_nFontType.
  void FillFontList();
  // Widens the drop-down to the widest item (at most 200 pixels) when that is wider.
  void WidenDropDown();
  BOOL IsFontList() const { return (GetStyle() & CBS_OWNERDRAWVARIABLE) != 0; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

  CComboEdit m_EditPart;
  int m_nDropLines;
  CString m_InitText;
  int m_nRow;
  int m_nCol;
  UINT m_nEndKey;
  BOOL m_bArrowsEnd;
  COLORREF m_TextColor;
  COLORREF m_BackColor;
  int m_nFontType;
  CStringArray m_ShxFontNames;
  CImageList m_FontIcons;

 protected:
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg void OnDropdown();
  afx_msg void OnSelendOK();
  DECLARE_MESSAGE_MAP()

 private:
  // Set once the end of this edit was reported: a second end (the list's
  // selection, then the edit part losing the focus) reports nothing again.
  BOOL m_bEnded;
};

// The drop-down width of a combo box's items: the widest text plus a scroll
// bar's width, plus the width of "0", at most 200 pixels.
GORSEL_API int GridComboDropWidth(CComboBox* pCombo);
