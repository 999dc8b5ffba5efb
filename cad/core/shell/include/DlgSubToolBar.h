#pragma once
// CDlgSubToolBar: the pop-up strip of the class tool bar, one column of
// command buttons per tool-bar group, shaped as a staircase by a window
// region; CPolygon: the corner points of its outline.
#include <afxwin.h>

#include "JButtonParam.h"
#include "PravikExport.h"

class CCADCmdButton;

// The host's keep-focus query to its modeless windows.
#include "KeepFocus.h"

class PRAVIK_API CPolygon {
 public:
  CPolygon();
  virtual ~CPolygon();
  void AddPoint(const POINT& point);
  void AddPoint(int x, int y);
  void Free();
  int m_nCount;
  POINT* m_pPoints;

 private:
  CPolygon(const CPolygon&) = delete;
  CPolygon& operator=(const CPolygon&) = delete;
};

class PRAVIK_API CDlgSubToolBar : public CDialog {
  DECLARE_DYNAMIC(CDlgSubToolBar)
 public:
  enum { IDD = 234 };
  CDlgSubToolBar(CWnd* pParent = NULL);
  ~CDlgSubToolBar() override;

  void RedrawButton(CJToolBarParam& param, CWnd* owner);
  void RedrawButton();
  void DelAllButton();
  // Hides the strip; the class tool bar turns translucent.
  void HideStrip();
  // The button whose window holds the screen point, or null.
  CCADCmdButton* ButtonAt(CPoint screen) const;

  CRect m_rcCell;
  int m_bMouseIn;
  int m_nDlgID;
  CJToolBarParam m_ToolbarParam;
  CWnd* m_pOwner;
  CArray<CCADCmdButton*, CCADCmdButton*> m_arrButton;
  int m_nRowHeight;
  int m_nHeight;
  CPolygon m_Polygon;
  HRGN m_hWndRgn;
  HRGN m_hHitRgn;
  int m_bUpward;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnDestroy();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnClose();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT onAcadKeepFocus(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMove(int x, int y);
  afx_msg LRESULT OnHideLater(WPARAM wParam, LPARAM lParam);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  void CursorToPage();
};
