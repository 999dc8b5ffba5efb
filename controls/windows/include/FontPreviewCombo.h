#pragma once
// CFontPreviewCombo: an owner-drawn drop-down list of the fonts a CAD text
// style may take: the SHX fonts its owner gives and every installed
// TrueType face (or, in big-font mode, only the SHX big fonts), each with a
// glyph telling the two apart and, by style, a sample in the font itself.
#include <afxcmn.h>
#include <afxwin.h>

#include "DunmorrowExport.h"

class DUNMORROW_API CFontPreviewCombo : public CComboBox {
 public:
  // The bitmap of the two entry glyphs (SHX, TrueType).
  enum { IDB_FONT_GLYPHS = 217 };
  CFontPreviewCombo();
  ~CFontPreviewCombo() override = default;

  int m_bBigFontList;
  int m_bSelIsShx;
  CStringArray m_shxFonts;
  CStringArray m_bigFonts;
  CString m_sampleText;
  COLORREF m_sampleColor;
  // 0 name in its own font, 1 name, 2 name then sample, 3 sample then name, 4 sample.
  int m_previewStyle;
  int m_previewHeight;
  CImageList m_images;
  int m_widestName;
  int m_widestSample;

  // Refills the list by the mode and selects entry 0.
  void Init();
  // 1 when the current text is one of m_shxFonts exactly.
  int getSelBigFont();

  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDropdown();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreatePreviewFont(CFont& font, const CString& face) const;
};
