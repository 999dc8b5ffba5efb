#pragma once
// A push button drawn by itself: bitmaps or icons for the normal ("out")
// and hovered ("in") states, six colour slots, a flat style, a tool tip, a
// drop-down menu, and check-box behaviour for a control that was a check
// box. Hover follows the mouse (leaving through TrackMouseEvent); pressed is
// the button's pushed state or a set check. Derived buttons redraw the
// background and border through OnDrawBackground and OnDrawBorder.
#include <afxwin.h>
#include <afxcmn.h>
#include "kits_export.h"

// Colour slots (SetColor, GetColor, OffsetColor).
#define BTNST_COLOR_BK_IN 0     // background, mouse over the button
#define BTNST_COLOR_FG_IN 1     // text, mouse over the button
#define BTNST_COLOR_BK_OUT 2    // background, mouse outside
#define BTNST_COLOR_FG_OUT 3    // text, mouse outside
#define BTNST_COLOR_BK_FOCUS 4  // background, focused (not flat)
#define BTNST_COLOR_FG_FOCUS 5  // text, focused (not flat)
#define BTNST_MAX_COLORS 6

// Results of the setters.
#define BTNST_OK 0
#define BTNST_INVALIDRESOURCE 1
#define BTNST_FAILEDMASK 2
#define BTNST_INVALIDINDEX 3
#define BTNST_INVALIDALIGN 4
#define BTNST_BADPARAM 5

// Where the image sits against the text (SetAlign).
#define ST_ALIGN_HORIZ 0        // image left, text right
#define ST_ALIGN_VERT 1         // image above, text below
#define ST_ALIGN_HORIZ_RIGHT 2  // text left, image right
#define ST_ALIGN_OVERLAP 3      // both centred, text over the image

class KITS_API CButtonST : public CButton {
  DECLARE_DYNAMIC(CButtonST)
 public:
  CButtonST();
  ~CButtonST() override;

  // Bitmaps of the module's resources (or of the current resource module
  // when hInstance is null); nBitmapOut 0: the "in" bitmap in both states.
  // Pixels of the transparent colour show the background. Resources are
  // pictures at 96 dots an inch: on a screen of another resolution they are
  // enlarged or reduced smoothly to its size.
  DWORD SetBitmaps(HINSTANCE hInstance, int nBitmapIn, COLORREF crTransColorIn, int nBitmapOut = 0,
                   COLORREF crTransColorOut = 0);
  DWORD SetBitmaps(int nBitmapIn, COLORREF crTransColorIn, int nBitmapOut = 0, COLORREF crTransColorOut = 0);
  // Bitmap handles (the button keeps copies; the caller keeps its own).
  DWORD SetBitmaps(HBITMAP hBitmapIn, COLORREF crTransColorIn, HBITMAP hBitmapOut = NULL,
                   COLORREF crTransColorOut = 0);
  // Icons of the current resource module, or handles; nIconOut 0: the "in"
  // icon in both states.
  DWORD SetIcon(int nIconIn, int nIconOut = 0);
  DWORD SetIcon(HICON hIconIn, HICON hIconOut = NULL);

  DWORD SetColor(BYTE byColorIndex, COLORREF crColor, BOOL bRepaint = TRUE);
  DWORD GetColor(BYTE byColorIndex, COLORREF* crpColor) const;
  COLORREF GetColor(BYTE byColorIndex) const;
  // Adds shOffset to each of the slot's red, green and blue (kept in 0..255).
  DWORD OffsetColor(BYTE byColorIndex, short shOffset, BOOL bRepaint = TRUE);
  DWORD SetDefaultColors(BOOL bRepaint = TRUE);

  DWORD SetAlign(BYTE byAlign, BOOL bRepaint = TRUE);
  BYTE GetAlign() const { return m_byAlign; }
  DWORD SetFlat(BOOL bFlat = TRUE, BOOL bRepaint = TRUE);
  BOOL GetFlat() const { return m_bIsFlat; }
  DWORD DrawBorder(BOOL bDrawBorder = TRUE, BOOL bRepaint = TRUE);

  void SetTooltipText(LPCTSTR lpszText, BOOL bActivate = TRUE);
  void SetTooltipText(int nText, BOOL bActivate = TRUE);
  void ActivateTooltip(BOOL bEnable = TRUE);
  CString GetTooltipText() const;

  // A drop-down menu: a click shows the first popup of menu resource nMenu
  // (the menu itself when it has none) below the button; the chosen command
  // goes to hParentWnd. nMenu 0 removes it. The XP-style arguments are kept
  // for the drawing of the menu.
  DWORD SetMenu(UINT nMenu, HWND hParentWnd, BOOL bWinXPStyle = TRUE, UINT nToolbarID = 0,
                CSize sizeToolbarIcon = CSize(16, 16), COLORREF crToolbarBk = RGB(255, 0, 255),
                BOOL bRepaint = TRUE);

  // Check-box buttons (made from a check-box control).
  void SetCheck(int nCheck, BOOL bRepaint = TRUE);
  int GetCheck() const { return m_nCheck; }
  BOOL IsCheckBox() const { return m_bIsCheckBox; }

  BOOL IsHovered() const { return m_bMouseOnButton; }
  BOOL IsPressed() const { return m_bIsPressed; }
  // What the last drawing showed: 1 the "in" image, 0 the "out" image, -1 none;
  // and where the image and the text went.
  int GetShownImage() const { return m_nShownImage; }
  CRect GetImageRect() const { return m_rcImage; }
  CRect GetTextRect() const { return m_rcText; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

 protected:
  void PreSubclassWindow() override;
  // Fill and frame of the button; answer BTNST_OK.
  virtual DWORD OnDrawBackground(CDC* pDC, CRect* pRect);
  virtual DWORD OnDrawBorder(CDC* pDC, CRect* pRect);

  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnSysColorChange();
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnCancelMode();
  afx_msg UINT OnGetDlgCode();
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  afx_msg BOOL OnClicked();
  afx_msg LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  void CancelHover();

  BOOL m_bMouseOnButton;
  BOOL m_bIsPressed;
  BOOL m_bIsFocused;
  BOOL m_bIsDisabled;
  BOOL m_bIsFlat;
  BOOL m_bDrawBorder;
  BOOL m_bIsCheckBox;
  BOOL m_bIsDefault;
  int m_nCheck;
  BYTE m_byAlign;
  COLORREF m_crColors[BTNST_MAX_COLORS];
  CToolTipCtrl m_ToolTip;
  HMENU m_hMenu;
  HWND m_hParentWndMenu;

 private:
  struct Image {
    HBITMAP hBitmap = NULL;
    HICON hIcon = NULL;
    COLORREF crTrans = 0;
    int cx = 0, cy = 0;
  };
  Image m_images[2];  // 0: in, 1: out
  int m_nShownImage;
  CRect m_rcImage, m_rcText;
  void FreeImages();
  void DrawImage(CDC* pDC, const Image& image, const CRect& rc, COLORREF crBack);
};
