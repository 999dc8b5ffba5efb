#pragma once
// CWndSliderView: a view stacking several child views, each under a title
// button; all buttons stay visible and the one open view fills the space
// between its own button and the buttons after it. A click on a button
// opens its view. CSliderButton is one title button with its title, the
// window it opens, its style, check state and an owner's tag.
#include <afxtempl.h>
#include <afxwin.h>

#include "CorvasetExport.h"

#define SVS_VERTICAL 0x0001
#define SVS_FIXEDHEIGHT 0x0002
#define SVS_ANIMATE 0x0004
#define SVS_CHECKBOX 0x0008

#define SBS_ANIMATE 0x1000
#define SBS_GRADIENT 0x2000

#define SBD_NORMAL 0x0010
#define SBD_PRESSED 0x0020
#define SBD_HOT 0x0040

// Sent to m_hNotifyWnd after a click changed the open view.
#define WM_SLIDER_VIEWCHANGED (WM_USER + 10)

class CTitleTip;

class CORVASET_API CSliderButton : public CObject {
 public:
  CSliderButton();
  ~CSliderButton() override;

  void SetButtonTitle(LPCTSTR lpszTitle);
  CString GetButtonTitle() const { return m_sTitle; }
  void ModifyButtonStyle(DWORD dwRemove, DWORD dwAdd);
  DWORD GetButtonStyle() const { return m_dwStyle; }
  void SetParentWnd(CWnd* pWnd) { m_pParentWnd = pWnd; }
  CWnd* GetParentWnd() const { return m_pParentWnd; }

  void Size(const CRect& rect, DWORD dwViewStyle);
  void UpdateBitmaps(CDC* pDC, DWORD dwViewStyle);
  void Draw(CDC* pDC, const CRect& rect, DWORD dwState);
  void OnSysColorChange() { m_bDirty = 1; }

  DWORD m_dwStyle;
  CWnd* m_pParentWnd;
  CString m_sTitle;
  int m_bDirty;
  CRect m_rcButton;
  CBitmap m_bmpNormal, m_bmpPressed;
  int m_nTag;
  CString m_sTipText;
  int m_bChecked;
};

class CORVASET_API CWndSliderView : public CView {
  DECLARE_DYNCREATE(CWndSliderView)
 public:
  CWndSliderView();
  ~CWndSliderView() override;
  static CRuntimeClass* isA();

  // A new entry: with a view class, a view of it made as the container's
  // child (id GetViewID of the present count); inserted at nInsert when that
  // is inside the entries, else appended. Answers its index, -1 (nothing
  // added) when the view cannot be made.
  int CreateView(LPCTSTR lpszTitle, CRuntimeClass* pViewClass, CCreateContext* pContext = NULL,
                 DWORD dwStyle = WS_CHILD | WS_VISIBLE, int nInsert = -1);
  // An entry opening an existing window (not re-parented).
  int CreateView(LPCTSTR lpszTitle, CWnd* pWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  // Outside the entries these throw MFC's invalid-argument exception.
  CWnd* GetView(int nIndex) const;
  CSliderButton* GetButton(int nIndex) const;
  int SetView(int nIndex, CWnd* pWnd);
  static UINT GetViewID(int nIndex) { return 57005 + nIndex; }
  int GetViewCount() const { return static_cast<int>(m_arrButtons.GetSize()); }
  int GetActiveView() const { return m_nActive; }
  DWORD GetBarStyle() const { return m_dwStyle; }
  int IsShowCheckBox() const { return (m_dwStyle & SVS_CHECKBOX) != 0; }
  // Stores the index unchecked; callers lay out afterwards.
  int SetActiveView(int nIndex, BOOL bRepaint = TRUE);
  void ModifyViewStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRepaint = TRUE);
  int RemoveView(int nIndex);
  void RecalcLayout(BOOL bRepaint = TRUE);
  CRect GetButtonRect(int nIndex, const CRect* pArea = NULL) const;
  CRect GetInsideRect(int nIndex) const;
  CRect GetCheckPlacement(int nIndex) const;
  int ButtonHitTest(CPoint point) const;
  void InvalidateButton(int nIndex);
  // Whether button nIndex's title tip shows when it is lit (m_nTipMode's rule).
  BOOL IsTipWanted(CDC* pDC, int nIndex);
  // The sliding switch from entry nOld to nNew, before m_nActive changes.
  void ViewAnimation(int nNew, int nOld);

  enum { LEAVE_TIMER = 0x1111, LEAVE_MS = 200, IDC_DRAG = 108 };

  void OnDraw(CDC* pDC) override;

  CTitleTip* m_pTitleTip;
  int m_nTipMode;
  int m_nButtonSize;
  HWND m_hNotifyWnd;
  CArray<CSliderButton*, CSliderButton*> m_arrButtons;
  DWORD m_dwStyle;
  int m_nActive;
  int m_nHot;
  int m_bMouseDown;
  int m_bDragging;
  HCURSOR m_hHandCursor;
  int m_nLit;
  int m_bLeaveTimer;
  int m_nAnimFrames;  // frames the last animation drew

 protected:
  // The open index as layout, painting and clicks use it.
  int OpenIndex() const;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void EndLeaveTimer();
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnSysColorChange();
  DECLARE_MESSAGE_MAP()
};
