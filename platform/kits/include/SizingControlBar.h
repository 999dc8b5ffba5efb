#pragma once
// A control bar the user resizes: docked on a side it keeps a horizontal
// size (top and bottom sides) and a vertical size (left and right sides),
// floating a size of its own, none smaller than its minimums. Docking and
// floating are the frame's (EnableDocking, DockControlBar, FloatControlBar);
// the bar answers the dock bar with the size of the side it sits on, shares
// the length of its row with the other sizing bars there, and is resized by
// dragging its edge towards the frame's client area (floating: its right and
// bottom edges); two sizing bars in one row share it along the edge between
// them. The gripper belongs to the derived classes.
#include <afxext.h>

#include "kits_export.h"

class KITS_API CSizingControlBar : public CControlBar {
  DECLARE_DYNAMIC(CSizingControlBar)

 public:
  CSizingControlBar();
  ~CSizingControlBar() override;

  // The bar's window with its title; dwStyle carries the CBRS_ side and
  // options (tool tips, fly-by, dynamic size).
  virtual BOOL Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, UINT nID,
                      DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP);

  // The sizes in the suite's settings files (section "<profile>-SCBar-<id>");
  // the global forms visit every sizing bar in the frame's list of bars.
  void LoadState(LPCWSTR lpszProfileName, LPCWSTR lpszFile);
  void SaveState(LPCWSTR lpszProfileName, LPCWSTR lpszFile);
  static void GlobalLoadState(CFrameWnd* pFrame, LPCWSTR lpszProfileName, LPCWSTR lpszFile);
  static void GlobalSaveState(CFrameWnd* pFrame, LPCWSTR lpszProfileName, LPCWSTR lpszFile);

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  CSize CalcDynamicLayout(int nLength, DWORD nMode) override;
  void SetBarStyle(DWORD dwStyle) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Whole window sizes: cx along and cy across on the top and bottom sides,
  // cx across and cy along on the left and right sides.
  CSize m_szHorz;
  CSize m_szVert;
  CSize m_szFloat;
  CSize m_szMinHorz;
  CSize m_szMinVert;
  CSize m_szMinFloat;

  // Width of the sizing edge.
  static constexpr int kEdge = 5;

 protected:
  // Thickness of the gripper band of a docked bar (0: none).
  virtual int GripperSize() const { return 0; }
  // Draws the non-client parts, rectangles in window coordinates.
  virtual void DrawGripper(CDC* pDC, const CRect& rcGripper, const CRect& rcClose);
  virtual void DrawEdges(CDC* pDC, const CRect& rcWindow);
  // Non-client parts in window coordinates (empty when absent).
  CRect GetGripperRect() const;
  CRect GetCloseRect() const;
  // The room the non-client parts take on each side.
  CRect NonClientRoom() const;
  void UpdateNonClient();
  // The edges a drag resizes (HTRIGHT … HTBOTTOMRIGHT) at a screen point.
  LRESULT HitTestEdges(CPoint ptScreen) const;
  BOOL IsHorzDocked() const;

 private:
  int RowLength(BOOL bHorz) const;
  // The sizing bar after this one in its row (docked), whose length this
  // bar's end edge shares; null when none.
  CSizingControlBar* NextInRow() const;
  BOOL IsAlongHit(UINT nHit) const;
  void StartTracking(UINT nHit, CPoint ptScreen);
  void Track(CPoint ptScreen);
  void TrackAlong(int delta);
  void StopTracking();
  CPoint PointerOnScreen(LPARAM lParam) const;
  void Relayout();

  UINT m_nTrackHit;
  CPoint m_ptTrackStart;
  CSize m_szTrackStart;
  HWND m_hTrackNext;      // the neighbour sharing the row while its edge is dragged
  int m_nTrackNextStart;  // its length then
  CRect m_rcNcRoom;
  friend class CSizingControlBarG;
  friend class CSizingControlBarCF;
};
