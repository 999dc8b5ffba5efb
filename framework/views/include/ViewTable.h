#pragma once
// CViewTable: the view in which a user designs a table in the suite's grid,
// with the table commands (clipboard, merge, alignment, cell kinds, text
// sizes and picture scales, rows and columns, flips, undo, zoom, ".mkf"
// files). Inside the table editor frame it keeps the frame's bars in step
// with the selected cell; elsewhere the bar steps do nothing.
#include <afxwin.h>

#include <vector>

#include "CorvasetExport.h"
#include "GridCtrl.h"
#include "TableGridEdit.h"
#include "TableParam.h"

class CMainToolBar;

class CORVASET_API CViewTable : public CView {
  DECLARE_DYNCREATE(CViewTable)
 public:
  enum {
    IDC_GRID = 50868,
    IDC_ZOOMBOX = 32958,
    IDC_SIZEBOX = 32940,
    // the frame's bars
    IDW_BAR_FILE = 59399,
    IDW_BAR_EDIT = 59400,
    IDW_BAR_FUNC = 59401,
    IDW_BAR_RICH = 59402,
  };

  CViewTable();
  ~CViewTable() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

  void UpdateViewFromData(CTableParam& table);
  void UpdateDataFromView(CTableParam& table);
  void UpdateDataFromSelectView(CTableParam& table);
  void UpdateCellPreviewImage(ImageSetup& setup);
  CGridCtrl* GetGrid() { return m_pGrid; }
  CMainToolBar* GetToolBarFile();
  CMainToolBar* GetToolBarEdit();
  CMainToolBar* GetToolBarRich();
  CMainToolBar* GetToolBarFunc();

  void UpdateToolBarTextOrImage(int nKind);
  void UpdateToolBarAlign(int nHorz, int nVert);
  void UpdateToolBarTextSize(double dHeight);
  void UpdateToolBarImageScale(double dScale);

  afx_msg void OnMenuitemOpen();
  // 1 when the table was saved; a failed save is reported naming the file.
  afx_msg int OnMenuitemSaveas();

  CGridCtrl* m_pGrid;
  int m_bActivated;
  CTableParam m_Table;
  int m_nTableSource;
  int m_nSizeBoxMode;
  double m_dZoom;

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnGridEndSelChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSelectViewZoomed();
  afx_msg void OnSelectViewZooming();
  afx_msg void OnSelectFontSize();
  afx_msg void OnMenuitemCopy();
  afx_msg void OnMenuitemCut();
  afx_msg void OnMenuitemPaste();
  afx_msg void OnMenuitemMerge();
  afx_msg void OnMenuitemUnmerge();
  afx_msg void OnTableUndo();
  afx_msg void OnTableRedo();
  afx_msg void OnMenuitemHLeft();
  afx_msg void OnMenuitemHCenter();
  afx_msg void OnMenuitemHRight();
  afx_msg void OnMenuitemVTop();
  afx_msg void OnMenuitemVCenter();
  afx_msg void OnMenuitemVBom();
  afx_msg void OnMenuitemText();
  afx_msg void OnMenuitemImage();
  afx_msg void OnMenuitemFormula();
  afx_msg void OnTableRich();
  afx_msg void OnMenuitemInRow();
  afx_msg void OnMenuitemInBRow();
  afx_msg void OnMenuitemInCol();
  afx_msg void OnMenuitemInBCol();
  afx_msg void OnMenuitemDelRow();
  afx_msg void OnMenuitemDelCol();
  afx_msg void OnMenuitemHFlip();
  afx_msg void OnMenuitemVFlip();
  afx_msg void OnMenuitemRowh();
  afx_msg void OnMenuitemColw();
  afx_msg void OnMenuitemClose();
  afx_msg void OnMenuitemImexcel();
  afx_msg void OnMenuitemExexcel();
  afx_msg void OnMenuitemContent();
  DECLARE_MESSAGE_MAP()

 private:
  CMainToolBar* FrameBar(UINT nID);
  void SetAlign(int nHorz, int nVert);
  void SetKind(int nKind);
  void InsertLines(bool bRows, bool bAfter);
  void DeleteLines(bool bRows);
  void Flip(bool bHorz);
  void ApplyZoom(bool bRewrite);

  // The sizes of the last fill: a row or column still as filled keeps its
  // units through a zoom change instead of its rounded pixels.
  CGridKeptSizes m_kept;
  // Set while the view writes a box itself: the change that text makes is
  // not a user's choice to apply.
  int m_bWritingBox;
  void SetBoxText(CComboBox& box, const CString& text);
};
