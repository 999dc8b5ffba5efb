#pragma once
// CSetColorDlg: the modal picker of an AutoCAD colour index (1 to 255, and
// 0 ByBlock / 256 ByLayer when the caller allows them). The main pane holds
// the 240 graded colours 10 to 249, the quick pane the standard colours 1 to
// 9 and the greys 250 to 254. Other modules open it with OpenDlgDoModal.
#include <afxwin.h>

#include "DunmorrowExport.h"

class CSetColorDlg;

// One cell of a pane; the rectangle is in the pane's client coordinates.
struct DUNMORROW_API ColorCell {
  int nIndex = 0;
  COLORREF color = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  CString strText;
  CRect Rect() const { return CRect(left, top, right, bottom); }
};

// The two panes share their painting and mouse handling; the cells and the
// hovered, selected and previously selected positions are the panes' own.
class DUNMORROW_API CColorPaneBase : public CStatic {
 public:
  CColorPaneBase() = default;
  ~CColorPaneBase() override = default;

  // Cells in row order; -1 stands for no cell.
  virtual int GetCellCount() const = 0;
  virtual const ColorCell& GetCell(int i) const = 0;
  virtual int GetHotCell() const = 0;
  virtual int GetSelCell() const = 0;
  virtual int GetOldSelCell() const = 0;
  // The cell under a point of the client area, or -1.
  int HitTest(CPoint point) const;
  // Forgets the selection (the other pane was clicked).
  virtual void ClearSelection() = 0;

 protected:
  virtual void SetHotCell(int i) = 0;
  virtual void SetSelCell(int i) = 0;  // the selected one becomes the previous one
  CSetColorDlg* GetColorDlg() const;

  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// The main pane: 10 rows of 24 cells, one hue per column.
class DUNMORROW_API CColorPane : public CColorPaneBase {
 public:
  enum { kRows = 10, kCols = 24 };
  CColorPane();
  ~CColorPane() override = default;

  int GetCellCount() const override { return kRows * kCols; }
  const ColorCell& GetCell(int i) const override { return m_cells[i / kCols][i % kCols]; }
  const ColorCell& GetCell(int nRow, int nCol) const { return m_cells[nRow][nCol]; }
  int GetHotCell() const override { return Linear(m_nHotRow, m_nHotCol); }
  int GetSelCell() const override { return Linear(m_nSelRow, m_nSelCol); }
  int GetOldSelCell() const override { return Linear(m_nOldSelRow, m_nOldSelCol); }
  void ClearSelection() override { m_nSelRow = m_nSelCol = -1; }

  // The pane's own palette of the graded indexes 10 to 249.
  static COLORREF PaletteColor(int nIndex);

  ColorCell m_cells[kRows][kCols];
  int m_nHotRow = -1, m_nHotCol = -1;
  int m_nSelRow = -1, m_nSelCol = -1;
  int m_nOldSelRow = -1, m_nOldSelCol = -1;

 protected:
  void SetHotCell(int i) override;
  void SetSelCell(int i) override;

 private:
  static int Linear(int r, int c) { return r < 0 || c < 0 ? -1 : r * kCols + c; }
};

// The quick pane: one row of 14 cells.
class DUNMORROW_API CQuickColorPane : public CColorPaneBase {
 public:
  enum { kCells = 14 };
  CQuickColorPane();
  ~CQuickColorPane() override = default;

  int GetCellCount() const override { return kCells; }
  const ColorCell& GetCell(int i) const override { return m_cells[i]; }
  int GetHotCell() const override { return m_nHot; }
  int GetSelCell() const override { return m_nSel; }
  int GetOldSelCell() const override { return m_nOldSel; }
  void ClearSelection() override { m_nSel = -1; }

  ColorCell m_cells[kCells];
  int m_nHot = -1, m_nSel = -1, m_nOldSel = -1;

 protected:
  void SetHotCell(int i) override { m_nHot = i; }
  void SetSelCell(int i) override {
    m_nOldSel = m_nSel;
    m_nSel = i;
  }
};

// A box filled with one colour.
class DUNMORROW_API CColorPreview : public CStatic {
 public:
  CColorPreview() = default;
  ~CColorPreview() override = default;
  COLORREF m_color = 0xFFFFFF;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

class DUNMORROW_API CSetColorDlg : public CDialog {
 public:
  enum { IDD = 7001 };
  explicit CSetColorDlg(CWnd* pParent = NULL);
  ~CSetColorDlg() override = default;

  CColorPreview m_wndPreview;
  CQuickColorPane m_wndQuickPane;
  CColorPane m_wndColorPane;
  int m_nColorIndex = 0;
  int m_bByBlockLayer = 0;

  // The other pane of a pane, or null.
  CColorPaneBase* OtherPane(const CColorPaneBase* pPane);

 protected:
  friend class CColorPaneBase;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnBtnByblock();
  afx_msg void OnBtnBylayer();
  afx_msg void OnDoubleclickedBtnByblock();
  afx_msg void OnDoubleclickedBtnBylayer();
  DECLARE_MESSAGE_MAP()

 private:
  void TakeSpecial(int nIndex);
};
