#pragma once
// Splitter windows: a grid of panes (views or any child windows) separated by
// bars the user drags. Pane (row, col) is the child whose control id is
// AFX_IDW_PANE_FIRST + 16·row + col; a splitter placed as a frame's first
// pane (the default id) is laid out by the frame like a view.
//
// Static splitters have a fixed grid (CreateStatic, then CreateView per
// pane); dynamic ones start with one pane and split up to their maximum
// (Create, SplitRow/SplitColumn), creating new views of the first view's
// class on the same document.
//
// Hiding: a hidden row or column keeps its panes (hidden, numbered after the
// visible ones) until it is shown again; m_nRows/m_nCols count the visible
// ones only.
#include "wndframe.h"

#define SPLS_DYNAMIC_SPLIT 0x0001
#define SPLS_INVERT_TRACKER 0x0002

class MFC_API CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
 public:
  CSplitterWnd();
  ~CSplitterWnd() override;

  // A dynamic splitter of at most nMaxRows × nMaxCols (each 1 or 2) whose
  // first pane is a view of the context's view class.
  BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
              UINT nID = AFX_IDW_PANE_FIRST);
  // A static splitter of nRows × nCols (1..16 each); the panes come after.
  BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                    UINT nID = AFX_IDW_PANE_FIRST);
  // Makes pane (row, col) a new object of pViewClass; sizeInit sets the
  // ideal width of the column and height of the row.
  virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);
  virtual void DeleteView(int row, int col);

  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  int GetMaxRowCount() const { return m_nMaxRows; }
  int GetMaxColumnCount() const { return m_nMaxCols; }
  // Current and minimum size of a row or column.
  void GetRowInfo(int row, int& cyCur, int& cyMin) const;
  void SetRowInfo(int row, int cyIdeal, int cyMin);
  void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
  void SetColumnInfo(int col, int cxIdeal, int cxMin);
  DWORD GetScrollStyle() const;
  void SetScrollStyle(DWORD dwStyle);

  CWnd* GetPane(int row, int col) const;
  BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
  BOOL IsChildPane(CWnd* pWnd, int& nRow, int& nCol) { return IsChildPane(pWnd, &nRow, &nCol); }
  int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
  BOOL IsTracking() { return m_bTracking; }

  // Panes get their current sizes from the ideal ones: every column but
  // the last gets its ideal width while space is left (a column narrower
  // than its minimum collapses to nothing), the last one the rest; rows the same.
  virtual void RecalcLayout();

  // The frame's active view when it is a pane here, else the focus pane.
  virtual CWnd* GetActivePane(int* pRow = NULL, int* pCol = NULL);
  virtual void SetActivePane(int row, int col, CWnd* pWnd = NULL);
  virtual BOOL CanActivateNext(BOOL bPrev = FALSE);
  virtual void ActivateNext(BOOL bPrev = FALSE);

  // Dynamic splitting (FALSE for static splitters or at the maximum).
  virtual BOOL SplitRow(int cyBefore);
  virtual BOOL SplitColumn(int cxBefore);
  virtual void DeleteRow(int rowDelete);
  virtual void DeleteColumn(int colDelete);

  // Hides a column (row) with its panes and shows it again at its place.
  void HideColumn(int colHide);
  void ShowColumn();
  void HideRow(int rowHide);
  void ShowRow();
  int GetHiddenColumn() const { return m_nHiddenCol; }
  int GetHiddenRow() const { return m_nHiddenRow; }

  // The shared scroll bar of a column (SB_HORZ) or row (SB_VERT); null without one.
  CScrollBar* GetPaneScrollBar(int nBar, int row, int col) const;

  enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
  virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);
  virtual void OnInvertTracker(const CRect& rect);

  // The rectangle of the bar after column col (row row), client coordinates; empty when none.
  CRect GetColumnBarRect(int col) const;
  CRect GetRowBarRect(int row) const;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  struct CRowColInfo {
    int nMinSize;    // below this the pane collapses
    int nIdealSize;  // what the user or the program asked for
    int nCurSize;    // what the layout gave
  };

 protected:
  enum { noHit = 0, vSplitterBar1 = 101, hSplitterBar1 = 201, splitterIntersection1 = 301 };

  CRuntimeClass* m_pDynamicViewClass;
  int m_nMaxRows, m_nMaxCols;
  int m_nRows, m_nCols;
  BOOL m_bHasHScroll, m_bHasVScroll;
  CRowColInfo* m_pColInfo;
  CRowColInfo* m_pRowInfo;
  int m_cxSplitter, m_cySplitter;        // bar sizes
  int m_cxBorderShare, m_cyBorderShare;  // kept for derived classes
  int m_cxSplitterGap, m_cySplitterGap;  // space between two panes
  int m_cxBorder, m_cyBorder;            // space around the panes
  BOOL m_bTracking, m_bTracking2;
  CPoint m_ptTrackOffset;
  CRect m_rectLimit;
  CRect m_rectTracker, m_rectTracker2;
  int m_htTrack;
  int m_nHiddenCol, m_nHiddenRow;  // -1: none hidden

  virtual BOOL CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID);
  virtual BOOL CreateScrollBarCtrl(DWORD dwStyle, UINT nID);
  // Hit code of a client point: a row bar, a column bar, their crossing, or noHit.
  virtual int HitTest(CPoint pt) const;
  virtual void StartTracking(int ht);
  virtual void StopTracking(BOOL bAccept);
  virtual void TrackRowSize(int y, int row);
  virtual void TrackColumnSize(int x, int col);
  void GetInsideRect(CRect& rect) const;
  // Left (top) edge of a column (row) in client coordinates.
  int ColumnLeft(int col) const;
  int RowTop(int row) const;
  void PostNcDestroy() override;

 private:
  void MoveTracker(CPoint pt);
  void RenumberPane(int fromRow, int fromCol, int toRow, int toCol);
  CDocument* PaneDocument() const;
  DECLARE_MESSAGE_MAP()
};
