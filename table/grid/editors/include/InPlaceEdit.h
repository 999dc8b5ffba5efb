#pragma once
// The in-place editors of the grid: a multi-line edit box for plain text and
// a rich-text box for rich-text cells. Both are child windows of the grid
// (control id 8), report the end of the edit with a GVN_ENDLABELEDIT record
// and delete themselves when their window is destroyed.
#include <afxwin.h>

#include "CRichEditBaseCtrl.h"
#include "GridDefs.h"

class GORSEL_API CInPlaceEdit : public CEdit {
 public:
  CInPlaceEdit(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn, CString sInitText,
               UINT nFirstChar);
  ~CInPlaceEdit() override;

  void EndEdit();
  void ResizeCtrl();
  int SetTextFont(const LOGFONT& lf);
  int SetTextFont(long nPointSize, int bBold, int bItalic, const CString& sFaceName);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  int m_bKeepOpen;

 protected:
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()

 public:
  int m_nRow;
  int m_nCol;
  CString m_InitText;
  UINT m_nEndKey;
  BOOL m_bArrowsEnd;
  CRect m_Rect;
  CFont m_Font;
};

class GORSEL_API CInPlaceRichEdit : public CRichEditBaseCtrl {
 public:
  CInPlaceRichEdit(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn, CString sInitText,
                   UINT nFirstChar);
  ~CInPlaceRichEdit() override;

  void EndEdit();
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()

 private:
  // Ends the edit with nChar as the key that ended it.
  void EndWithKey(UINT nChar);

 public:
  int m_nRow;
  int m_nCol;
  CString m_InitText;
  UINT m_nEndKey;
  BOOL m_bArrowsEnd;
  CRect m_Rect;
};
