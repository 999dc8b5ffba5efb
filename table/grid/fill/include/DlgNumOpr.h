#pragma once
// The fill dialog: shown at the far corner of a fill drag, it writes the
// source texts into the cells passed over and, expanded, lets every number or
// run of letters of a source become a series with its own step.
#include <afxwin.h>

#include "ButtonST.h"
#include "GridBtnCell.h"
#include "GridCtrl.h"
#include "IntArray.h"
#include "TableParam.h"

class GORSEL_API CDlgNumOpr : public CDialog {
 public:
  enum { IDD = 203 };
  // Control ids of the template.
  enum {
    IDC_PREVIEW_PLACE = 203,
    IDC_FILL_COPY = 5002,
    IDC_FILL_SERIES = 5003,
    IDC_FILL_FORMAT = 5004,
    IDC_FILL_NOFORMAT = 5005,
    IDC_FILL_NOFORMAT_SERIES = 5006,
    IDC_EXPAND = 5007,
    IDC_COLLAPSE = 5008,
    IDC_RESTORE = 5009,
    IDC_CLOSE_FILL = 5010,
    IDC_PREVIEW = 50866
  };

  explicit CDlgNumOpr(CWnd* pParent = NULL);
  ~CDlgNumOpr() override;

  void SetGrid(CGridCtrl* pGrid) { m_pGrid = pGrid; }
  CGridCtrl* GetGrid() { return m_pGrid; }

  // Takes the snapshot of the fill area and builds the preview.
  void FillGrid();
  // Adds one group at preview column nCol; the next free column.
  int FillGridPreGroup(CString strText, CString strFormula, CString strName, int nCol);
  // Pieces (runs of digits or letters) of a text with the run index of each,
  // all runs and their classes; the number of pieces.
  static int SpliteStringTo4Array(CString strText, CStringArray& arPieces, CStringArray& arRuns,
                                  CIntArray& arPieceRun, CIntArray& arRunClass);
  // The text for a target cell.
  CString GetString(CCellID cell, int bFormula);
  // Writes the fill into the owner grid and the values into the preview.
  void WriteToGrid();
  CCellRange GetSelectRange();
  // Shows the dialog collapsed or expanded.
  void ModifyDialog();
  // The template, registered with the grid library's resources.
  static void RegisterTemplate(HINSTANCE hModule);

  CButtonST m_btnCollapse;
  CButtonST m_btnExpand;
  CButtonST m_btnRestore;
  CButtonST m_btnClose;
  CGridCtrl m_Grid;
  CCellID m_idA;
  CCellID m_idB;
  CCellID m_idT;
  CTableParam m_Snapshot;
  CIntArray m_arGroupCol;
  CBtnDataBase m_BtnData;
  CGridCtrl* m_pGrid;
  int m_bExpanded;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void PostNcDestroy() override;
  BOOL IsHorizontal() const { return m_idA.row == m_idT.row; }
  // The owner cell of group g (its source) and the last target of the group.
  CCellID GroupSource(int g) const;
  CCellID GroupLastTarget(int g) const;
  int GroupCount() const;

  afx_msg void OnExpand();
  afx_msg void OnCollapse();
  afx_msg void OnRestore();
  afx_msg void OnCloseFill();
  afx_msg void OnFillOption();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnPreviewClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPreviewEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
