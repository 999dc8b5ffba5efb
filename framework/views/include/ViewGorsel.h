#pragma once
// CViewGorsel: a grid that shows a list of pictures page by page, one
// grid-full per page in row-major order; the owner supplies the page
// buttons and the page-text window. CImageTable: the same paging in a plain
// child window that owns its grid, buttons and page text.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "GridCtrl.h"
#include "JDatabase.h"
#include "TableParam.h"

class CButtonST;

class CORVASET_API CViewGorsel : public CGridCtrl {
 public:
  CViewGorsel();
  ~CViewGorsel() override;

  void Init();
  void Reset();
  void OnUpdateRowCol(int nRows, int nCols);
  void OnUpdateRowCol();
  void OnSizeByRowCol(int nRows, int nCols);
  void OnSizeByRowCol();
  void UpdatePageInfo();
  void UpdateViewFromData(CTableParam& table);
  void UpdateDataFromView(CTableParam& table);
  int GetCurSel(int nRow, int nCol);
  int GetCurSel();
  int SetCurSel(int nIndex);
  int GetCurPageSel();
  int SetCurPageSel(int nPos);
  void OnGetBlockOrder();
  // Not bound to a message here: owners bind it to their double clicks.
  void OnLButtonDblClk(UINT nFlags, CPoint point);

  CWnd* m_pBtnPrev;
  CWnd* m_pBtnNext;
  CWnd* m_pPageText;
  int m_nCurPage;
  int m_nPageCount;
  double m_dCellHeight;
  double m_dCellWidth;
  ImageSetupArray m_arrImages;
  int m_bResizeByClient;
};

class CORVASET_API CImageTable : public CWnd {
 public:
  enum { IDC_GRID = 50031, IDC_PREV = 219, IDC_NEXT = 220, IDC_PAGETEXT = 5017, IDI_PREV = 187, IDI_NEXT = 186 };

  CImageTable();
  ~CImageTable() override;

  BOOL Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  int CreateButtons();
  void SetResizeByClient(int bResize);
  void Init();
  void Reset();
  void OnUpdateRowCol(int nRows, int nCols);
  void OnUpdateRowCol();
  void OnSizeByRowCol(int nRows, int nCols);
  void OnSizeByRowCol();
  void UpdatePageInfo();
  void UpdateViewFromData(CTableParam& table);
  void UpdateDataFromView(CTableParam& table);
  int GetCurSel(int nRow, int nCol);
  int GetCurSel();
  int SetCurSel(int nIndex);
  int GetCurPageSel();
  int SetCurPageSel(int nPos);
  void OnGetBlockOrder();

  CGridCtrl m_Grid;
  CButtonST* m_pBtnPrev;
  CButtonST* m_pBtnNext;
  CStatic* m_pPageText;
  int m_nRows;
  int m_nCols;
  int m_nCurPage;
  int m_nPageCount;
  double m_dCellHeight;
  double m_dCellWidth;
  int m_nColor;
  int m_nBackground;
  ImageSetupArray m_arrImages;
  int m_bResizeByClient;
  int m_bOpenImageDlg;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPrevPage();
  afx_msg void OnNextPage();
  afx_msg void OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
