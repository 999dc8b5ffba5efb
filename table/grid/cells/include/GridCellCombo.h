#pragma once
// A cell whose value is picked from a drop-down list, and the font-name cell
// (value kind 4) whose list offers SHX names and TrueType faces.
#include "GridCell.h"

class CInPlaceList;
class CInPlaceCheckList;

class GORSEL_API CGridCellCombo : public CGridCell {
  DECLARE_DYNCREATE(CGridCellCombo)

 public:
  CGridCellCombo();
  ~CGridCellCombo() override;
  using CGridCell::operator=;
  CGridCellBase& operator=(CGridCellBase& other) override;

  void SetOptions(CStringArray& ar);
  virtual void SetStyle(DWORD dwStyle) { m_Style = dwStyle; }
  virtual DWORD GetStyle() { return m_Style; }
  // 1 when the text is one of the SHX names, letter case aside.
  int IsSelShxFont();

  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;
  CWnd* GetEditWnd() const override;
  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  CSize GetCellExtent(CDC* pDC) override;

  int m_nFontType;
  CStringArray m_ShxFontNames;

 protected:
  CInPlaceList* InPlaceList() const;

  CStringArray m_Options;
  DWORD m_Style;
};

// A cell whose value is the ticked choices of a drop-down check list, joined
// by the list separator.
class GORSEL_API CGridCellCheckCombo : public CGridCell {
  DECLARE_DYNCREATE(CGridCellCheckCombo)

 public:
  CGridCellCheckCombo();
  using CGridCell::operator=;
  CGridCellBase& operator=(CGridCellBase& other) override;

  void SetOptions(CStringArray& ar) { m_Options.Copy(ar); }
  virtual void SetStyle(DWORD dwStyle) { m_Style = dwStyle; }
  virtual DWORD GetStyle() { return m_Style; }

  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;
  CWnd* GetEditWnd() const override;
  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  CSize GetCellExtent(CDC* pDC) override;

 protected:
  CInPlaceCheckList* CheckList() const;

  CStringArray m_Options;
  DWORD m_Style;
};
