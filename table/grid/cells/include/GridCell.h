#pragma once
// The ordinary cell (text, image index, data, format, colours, font, margin,
// in-place editing) and the default cells a grid keeps.
#include "GridCellBase.h"

class GORSEL_API CGridCell : public CGridCellBase {
  DECLARE_DYNCREATE(CGridCell)

 public:
  CGridCell();
  ~CGridCell() override;
  CGridCell& operator=(CGridCell& cell);
  using CGridCellBase::operator=;

  // Plain cells come from large shared blocks: a big grid faults in a few
  // huge pages instead of one small page per nineteen cells. Classes of
  // another size use the ordinary heap.
  static void* operator new(size_t nSize);
  static void operator delete(void* p, size_t nSize) noexcept;

  void SetText(LPCTSTR szText) override;
  void SetImage(int nImage) override { m_nImage = nImage; }
  void SetData(LPARAM lParam) override { m_lData = lParam; }
  void SetGrid(CGridCtrl* pGrid) override { m_pGrid = pGrid; }
  void SetFormat(DWORD nFormat) override { m_nFormat = nFormat; }
  void SetTextClr(COLORREF clr) override { m_crText = clr; }
  void SetBackClr(COLORREF clr) override { m_crBack = clr; }
  void SetFont(const LOGFONT* plf) override;
  void SetMargin(UINT nMargin) override { m_nMargin = nMargin; }
  void SetCoords(int, int) override {}

  LPCTSTR GetText() const override;
  int GetImage() const override { return m_nImage; }
  LPARAM GetData() const override { return m_lData; }
  CGridCtrl* GetGrid() const override { return m_pGrid; }
  CWnd* GetEditWnd() const override { return m_pEditWnd; }
  DWORD GetFormat() const override;
  COLORREF GetTextClr() const override { return m_crText; }
  COLORREF GetBackClr() const override { return m_crBack; }
  LOGFONT* GetFont() const override;
  CFont* GetFontObject() const override;
  UINT GetMargin() const override;
  BOOL IsDefaultFont() const override { return m_plfFont == NULL; }
  BOOL IsEditing() const override { return m_bEditing; }
  void Reset() override;

  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;
  void OnEndEdit() override;

 protected:
  // Drop-down cells: an arrow at the right while the cell may be edited (the
  // rest is drawn the standard way), an empty text while an editor covers it.
  BOOL DrawWithDropArrow(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd);
  // Makes a new in-place editor the cell's; one whose window could not be
  // made is deleted and leaves the cell out of the editing state. TRUE.
  BOOL AdoptEditor(CWnd* pEditor);

  CString m_strText;
  LPARAM m_lData;
  int m_nImage;
  DWORD m_nFormat;
  COLORREF m_crText;
  COLORREF m_crBack;
  LOGFONT* m_plfFont;
  UINT m_nMargin;
  BOOL m_bEditing;
  CGridCtrl* m_pGrid;
  CWnd* m_pEditWnd;

 private:
  // The shown text of a placeholder cell, composed by GetText.
  mutable CString m_strShown;
};

class GORSEL_API CGridDefaultCell : public CGridCell {
  DECLARE_DYNCREATE(CGridDefaultCell)

 public:
  CGridDefaultCell();
  ~CGridDefaultCell() override;

  void SetData(LPARAM) override {}
  void SetState(DWORD) override {}
  DWORD GetState() const override { return CGridCell::GetState() | GVIS_READONLY; }
  void SetFont(const LOGFONT* plf) override;
  LOGFONT* GetFont() const override { return m_plfFont; }
  CFont* GetFontObject() const override;

  virtual DWORD GetStyle() const { return m_nStyle; }
  virtual void SetStyle(DWORD dwStyle) { m_nStyle = dwStyle; }
  virtual int GetWidth() const { return m_Size.cx; }
  virtual int GetHeight() const { return m_Size.cy; }
  virtual void SetWidth(int nWidth) { m_Size.cx = nWidth; }
  virtual void SetHeight(int nHeight) { m_Size.cy = nHeight; }

 protected:
  CSize m_Size;
  CFont m_FontObject;
  DWORD m_nStyle;
};
