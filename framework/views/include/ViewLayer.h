#pragma once
// CViewLayer: the option page that edits a list of layer records in a grid.
// A user page grows through its new-entry row; a system page binds each
// entry, through its logic column, to an entry of a reference set (another
// page's grid, or a list) or to the current layer. The context-menu entries
// run the CAD module's named functions "FUN_OPTION_LAYER_RMENU_0" … "_5",
// which find the page as the framework's current option page.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "GridCtrl.h"
#include "JStyle.h"
#include "KeepFocus.h"
#include "OptionPageLife.h"

class CORVASET_API CViewLayer : public COptionPageLife<CViewLayer, JLayerArray> {
  DECLARE_DYNCREATE(CViewLayer)
 public:
  enum { IDC_GRID = 50869 };

  CViewLayer();
  ~CViewLayer() override;

  void OnDraw(CDC* pDC) override;

  // nRow -1: the whole grid (counts, headings, every row, the new-entry row
  // when bAddNewRow); r >= 1: grid row r from record r-1 only.
  void UpdateViewFromData(JLayerArray& layers, int nRow, int bAddNewRow);
  // nRow -1: the array from every row (the new-entry row left out when
  // bNewRow); r >= 1: grid row r into record r-1 only.
  void UpdateDataFromView(JLayerArray& layers, int nRow, int bNewRow);
  // The logic of a grid row from its logic cell: -1 without the column, 0
  // custom, 2 follows the current layer, 1 bound to a reference entry.
  int ByUserState(int nRow);
  CString CheckErrorName(int nRow, int nCol, CString text);
  void OnNew();
  void OnDel();

  int m_bNewRow;            // the grid ends with a new-entry row
  int m_bShowLogic;         // the grid shows the logic column
  CViewLayer* m_pRefView;   // its grid is the reference set while set
  JLayerArray* m_pRefData;  // the reference set when there is no page
  CGridCtrl* m_pGrid;
  JLayerArray m_arrLayers;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnGridSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  friend class COptionPageLife<CViewLayer, JLayerArray>;
  JLayerArray& Records() { return m_arrLayers; }
  void ShowAll(JLayerArray& records) { UpdateViewFromData(records, -1, 1); }
  void ReadAll(JLayerArray& records) { UpdateDataFromView(records, -1, 1); }
  int Logic() const { return m_bShowLogic ? 1 : 0; }
  CString SizeKey() const { return m_sPageName + L"ViewLayer"; }
  void ReferenceSet(JLayerArray& ref);
  bool IsDataRow(int nRow) const;
};
