#pragma once
// The host's dockable side bar: a control bar with a title strip of its own
// that docks on the sides its owner allows or floats in a mini frame, tells
// its subclass the client area left for its content (SizeChanged), asks it
// before the user closes it (OnClosing) and keeps its place and visibility
// across runs of the host under its tool id, in a file of the host's own.
#include <afxwin.h>
#include <wndframe.h>
#include <afxstatbar.h>
#include <wndbars.h>

#include "acad_export.h"

class ACAD_API CAdUiDockControlBar : public CControlBar {
  DECLARE_DYNAMIC(CAdUiDockControlBar)
 public:
  CAdUiDockControlBar();
  ~CAdUiDockControlBar() override;

  // The bar's window as a child of the host's frame (pParent), its title the
  // window text; CreateControlBar runs as the window is made.
  virtual BOOL Create(CWnd* pParent, LPCTSTR lpszTitle, UINT nID,
                      DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT, const RECT& rect = CRect(0, 0, 0, 0));
  // The key under which the host keeps the bar's place; set before
  // RestoreControlBar.
  void SetToolID(const GUID* pGuid);
  const GUID& GetToolID() const { return m_toolID; }
  CString GetToolKey() const;
  // The sides the bar may be docked at (CBRS_ALIGN_ bits).
  void EnableDocking(DWORD dwDockStyle);
  // Places the bar where the host last kept it under its tool id, else at
  // the dock bar given (AFX_IDW_DOCKBAR_FLOAT floats it at the rectangle).
  void RestoreControlBar(UINT nDockBarID = AFX_IDW_DOCKBAR_FLOAT, const RECT* pRect = NULL);

  virtual BOOL CreateControlBar(LPCREATESTRUCT lpCreateStruct);
  // The client area left below the title strip (docked) or the whole client
  // area (floating), in the bar's client coordinates.
  virtual void SizeChanged(CRect* lpRect, BOOL bFloating, int flags);
  // The user closes the bar: true lets it go (hidden).
  virtual bool OnClosing();
  virtual void GetFloatingMinSize(long* pnMinWidth, long* pnMinHeight);

  // What the user does to the bar: the close button of its title strip, a
  // drag to a side (refused, FALSE, for a side not allowed), a drag out to
  // float at a screen point, a resize of the floating frame.
  void CloseBar();
  BOOL DockAt(UINT nDockBarID);
  void FloatAt(CPoint ptScreen);
  void SetFloatingSize(CSize size);
  // The title strip dragged and let go at a screen point: docked at the
  // frame's side there (when allowed), else floating at ptFloat. On screen
  // the strip is dragged by the mouse; a double click on it floats the bar.
  void DropAt(CPoint ptScreen, CPoint ptFloat);
  // Where the title strip's close button sits (docked; empty when floating).
  CRect GetCloseButtonRect() const;

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  CSize CalcDynamicLayout(int nLength, DWORD nMode) override;

  enum { kTitleHeight = 25 };
  CSize m_sizeDocked;    // width used when docked at a side
  CSize m_sizeFloating;  // client size when floating

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Layout();
  void SaveState();
  GUID m_toolID;
  BOOL m_bHasToolID;
  BOOL m_dragging;
  CPoint m_dragFrom;
};

// The file the host keeps its bars' places in.
ACAD_API CString acedDockBarStateFile();
