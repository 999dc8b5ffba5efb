#pragma once
// CViewWatch: the watch pane of the script editor frame. A two-column grid
// of names to watch and, after a run, their values; the list travels as a
// BillRecord (one item per row, name and value).
#include <afxwin.h>

#include "BillRecord.h"
#include "CorvasetExport.h"
#include "GridCtrl.h"

class CORVASET_API CViewWatch : public CView {
  DECLARE_DYNCREATE(CViewWatch)
 public:
  enum { IDC_GRID = 50102 };

  CViewWatch();
  ~CViewWatch() override;

  void UpdateFromView(BillRecord& record);
  void UpViewFromData(BillRecord& record);
  void OnNew();
  void OnDel();
  void OnReset();

  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

  CGridCtrl m_Grid;
  BillRecord m_Watch;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnGridStartEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};
