#pragma once
// A drop-down list whose items carry check boxes; its text is the ticked
// items joined by the user's list separator. Usable in any dialog; the grid's
// check-combo cells edit through CInPlaceCheckList.
#include <afxwin.h>

#include "GridDefs.h"

class GORSEL_API CCheckComboBox : public CComboBox {
 public:
  CCheckComboBox();
  ~CCheckComboBox() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The result of setting the item's data (CB_ERR for a bad index).
  int SetCheck(int nIndex, BOOL bFlag);
  int GetCheck(int nIndex);
  void SelectAll(BOOL bCheck = TRUE);
  // Makes this the box whose list takes the clicks and blanks.
  void SetMe();
  void RecalcText();

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

  HWND m_hDropList;
  CString m_CheckedText;
  BOOL m_bTextValid;
  BOOL m_bHeightSet;

 protected:
  afx_msg LRESULT OnCtlColorListBox(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDropDown();
  DECLARE_MESSAGE_MAP()
};

class GORSEL_API CCheckComboEdit : public CEdit {
 public:
  CCheckComboEdit();
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};

class GORSEL_API CInPlaceCheckList : public CCheckComboBox {
 public:
  CInPlaceCheckList(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn, COLORREF crFore,
                    COLORREF crBack, CStringArray& Items, CString sInitText);
  ~CInPlaceCheckList() override;

  void EndEdit();

  CCheckComboEdit m_EditPart;
  int m_nDropLines;
  CString m_InitText;
  int m_nRow;
  int m_nCol;
  UINT m_nEndKey;
  BOOL m_bArrowsEnd;
  COLORREF m_TextColor;
  COLORREF m_BackColor;

 protected:
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg void OnDropdown();
  DECLARE_MESSAGE_MAP()

 private:
  // Set once the end of this edit was reported.
  BOOL m_bEnded;
};
