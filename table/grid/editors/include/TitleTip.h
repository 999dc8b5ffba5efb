#pragma once
// A borderless pop-up that shows one line of text over or near a cell and
// goes away at the first key, click or second. While it shows it holds the
// mouse and passes moves and clicks on to the window below it.
#include <afxwin.h>

#include "GorselExport.h"

#define TITLETIP_CLASSNAME L"ZTitleTip"

class GORSEL_API CTitleTip : public CWnd {
 public:
  CTitleTip();
  ~CTitleTip() override;

  virtual BOOL Create(CWnd* pParentWnd);
  BOOL DestroyWindow() override;
  void SetParentWnd(CWnd* pParentWnd) { m_pParent = pParentWnd; }
  CWnd* GetParentWnd() { return m_pParent; }
  // rectTitle and lpHoverRect are in the parent's client coordinates; a
  // colour of CLR_DEFAULT keeps the default.
  void Show(CRect rectTitle, LPCTSTR lpszTitleText, int xoffset = 0, LPRECT lpHoverRect = NULL,
            const LOGFONT* lpLogFont = NULL, COLORREF crTextClr = CLR_DEFAULT, COLORREF crBackClr = CLR_DEFAULT);
  void Hide();
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CString m_strShown;
  int m_nTimer;
  CWnd* m_pParent;
  CRect m_rectHot;
  DWORD m_dwLastPress;
  DWORD m_dwDoubleClickTime;
  BOOL m_bWindowMade;

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()
};
