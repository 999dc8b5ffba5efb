#pragma once
// A cell whose text is RTF, drawn formatted through a hidden rich-edit
// control of its own and edited in the in-place rich editor.
#include "GridCell.h"

class CRichEditBaseCtrl;

class GORSEL_API CGridCellRich : public CGridCell {
  DECLARE_DYNCREATE(CGridCellRich)

 public:
  CGridCellRich();
  ~CGridCellRich() override;
  using CGridCell::operator=;
  CGridCellBase& operator=(CGridCellBase& other) override;

  int GetType() const override { return GVK_RICHTEXT; }
  // The drawing control, made on the first call (NULL without a grid window).
  CRichEditBaseCtrl* GetRichEdit();
  // The drawing control when it was made and has its window, else NULL.
  CRichEditBaseCtrl* GetRichEditIfMade() const;

  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;

  // The drawing control's default character format.
  void SetDefaultFont(LPCTSTR szFaceName);
  // In twips.
  void SetTextHeight(long nHeight);
  // Switch a style on for the editor's selection, only while editing.
  void SetBold();
  void SetItalic();
  void SetUnderline();

 protected:
  void SetEditorEffect(DWORD dwMask);

  CRichEditBaseCtrl* m_pRichEdit;
};
