#pragma once
// CViewFont: the option page that edits a list of text styles in a grid,
// the twin of the layer page (CViewLayer): a user page with a new-entry
// row, a system page with a logic column bound to a reference set, and the
// menu entries "FUN_OPTION_FONT_RMENU_0" … "_5". Font and big-font cells
// offer the SHX names the base library knew when the page was made.
#include <afxwin.h>

#include "CorvasetExport.h"
#include "GridCtrl.h"
#include "JStyle.h"
#include "KeepFocus.h"
#include "OptionPageLife.h"

class CORVASET_API CViewFont : public COptionPageLife<CViewFont, JFontArray> {
  DECLARE_DYNCREATE(CViewFont)
 public:
  enum { IDC_GRID = 50868 };

  CViewFont();
  ~CViewFont() override;

  void OnDraw(CDC* pDC) override;

  // nRow -1: the whole grid (counts, headings, every row, the new-entry
  // row); r >= 1: grid row r from record r-1 only, rows typed below stay.
  void UpdateViewFromData(JFontArray& fonts, int nRow);
  // nRow -1: the array from every row with a meaning or a style name;
  // r >= 1: grid row r into record r-1 when that exists.
  void UpdateDataFromView(JFontArray& fonts, int nRow);
  // -1 without the logic column, 0 custom, 2 the current-layer option, 1 bound.
  int ByUserState(int nRow);
  CString CheckErrorName(int nRow, int nCol, CString text);
  void OnNew();
  void OnDel();

  int m_bNewRow;
  int m_bShowLogic;
  CViewFont* m_pRefView;
  JFontArray* m_pRefData;
  CGridCtrl* m_pGrid;
  JFontArray m_arrFonts;
  CStringArray m_arrShxFonts;  // copied at construction
  CStringArray m_arrBigFonts;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnGridEndEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  friend class COptionPageLife<CViewFont, JFontArray>;
  JFontArray& Records() { return m_arrFonts; }
  void ShowAll(JFontArray& records) { UpdateViewFromData(records, -1); }
  void ReadAll(JFontArray& records) { UpdateDataFromView(records, -1); }
  int Logic() const { return m_bShowLogic ? 1 : 0; }
  CString SizeKey() const { return m_sPageName + L"ViewFont"; }
  void ReferenceSet(JFontArray& ref);
  void SetFontCells(int nRow, const CString& font, const CString& bigFont);
};
