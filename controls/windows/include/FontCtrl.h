#pragma once
// The text-style list: an owner-drawn report list editing JFont records in
// six columns. Style name, height and width factor are edited in place with
// number checks, font and big font chosen from the font preview combo; the
// big-font cell follows the font (a TrueType face takes no big font), and
// the owner hears of every changed cell.
#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "DunmorrowExport.h"
#include "FontPreviewCombo.h"
#include "JStyle.h"
#include "Language.h"
#include "LayerCtrl.h"

// The code of the change notification: a list-view record follows the
// header with the row, the column and the cell's previous text.
#define FONTCTRL_NOTIFY_CHANGED 1125

class DUNMORROW_API CFontCtrl : public CListCtrl {
 public:
  enum TYPE { TYPE_TEXT = 0, TYPE_INT = 1, TYPE_DOUBLE = 2 };

  CFontCtrl();
  ~CFontCtrl() override;

  // Captions and the big-font placeholders; the folder is the library's own
  // language folder unless the owner sets another.
  CLanguage m_language;
  JFontArray m_fonts;
  CStringArray m_shxFonts;
  CStringArray m_bigFonts;
  CFontPreviewCombo* m_pCombo;
  CListCtrlEdit* m_pEdit;
  int m_bEditing;
  int m_nEditColumn;
  CWordArray m_editColumns;
  CArray<TYPE, TYPE> m_editTypes;
  int m_nItemHeight;

  void OninitList();
  // One row per record of m_fonts.
  void UpdateCtrl();
  void SetEditColumn(int nColumn, TYPE type);
  // 0 when a number check failed and the editor stays open, else 1.
  int EditData();
  // Commits the pending edit (0 when it was refused, m_fonts unchanged) and
  // rebuilds m_fonts from the rows; a placeholder big font is stored empty.
  int UpdateParam();
  void SetItemHeight(int nHeight);
  // A real number as the cells show it: "%f" without trailing zeros.
  static CString NumberText(double dValue);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  int GetNumber(int nColumn);
  int isInt(CString text);
  int isDouble(CString text);
  void CreatereSource();

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  afx_msg void OnBeginlabeledit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  CString BigFontInfo() { return m_language.LoadStringW(L"IDS_B_BIG_FONT_INFO"); }
  CString BigFontInfoSel() { return m_language.LoadStringW(L"IDS_B_BIG_FONT_INFO_SEL"); }
  bool Passes(const CString& text, TYPE type);
  void NotifyChanged(int nRow, int nColumn, const CString& oldText);
  int EndEdit(CWnd* pEditor);
};
