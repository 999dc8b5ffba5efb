#pragma once
// Button cells: up to four frame controls (push buttons, check boxes, radio
// buttons, scroll arrows) in one cell beside or instead of its text. The
// image, data, colours, font, margin, grid and open editor live in one
// settings object shared by many cells; the cells never own it.
#include "GridCellBase.h"

class GORSEL_API CBtnDataBase {
 public:
  CBtnDataBase();
  CBtnDataBase(const CBtnDataBase& other);
  CBtnDataBase& operator=(const CBtnDataBase& other);
  virtual ~CBtnDataBase();

  // The cell coordinates are taken and ignored: every sharing cell sees one value.
  virtual void SetText(int nRow, int nCol, LPCTSTR szText);
  virtual void SetImage(int nRow, int nCol, int nImage);
  virtual void SetData(int nRow, int nCol, LPARAM lParam);
  virtual void SetFormat(int nRow, int nCol, DWORD nFormat);
  virtual void SetTextClr(int nRow, int nCol, COLORREF clr);
  virtual void SetBackClr(int nRow, int nCol, COLORREF clr);
  virtual void SetFont(int nRow, int nCol, const LOGFONT* plf);
  virtual void SetMargin(int nRow, int nCol, UINT nMargin);
  virtual void SetGrid(CGridCtrl* pGrid);
  virtual void SetEditWnd(CWnd* pWnd);
  virtual LPCTSTR GetText(int nRow, int nCol) const;
  virtual int GetImage(int nRow, int nCol) const;
  virtual LPARAM GetData(int nRow, int nCol) const;
  virtual DWORD GetFormat(int nRow, int nCol) const;
  virtual COLORREF GetTextClr(int nRow, int nCol) const;
  virtual COLORREF GetBackClr(int nRow, int nCol) const;
  // The stored font, else the grid's normal default cell's; NULL with neither.
  virtual LOGFONT* GetFont(int nRow, int nCol) const;
  // One GDI font for all objects, made again on every call.
  virtual CFont* GetFontObject(int nRow, int nCol) const;
  virtual UINT GetMargin(int nRow, int nCol) const;
  virtual CGridCtrl* GetGrid() const;
  virtual CWnd* GetEditWnd() const;
  virtual BOOL IsDefaultFont() const;

 protected:
  CString m_strText;
  DWORD m_nFormat;
  int m_nImage;
  COLORREF m_crBkClr;
  COLORREF m_crFgClr;
  LPARAM m_lParam;
  LOGFONT* m_plfFont;
  UINT m_nMargin;
  CGridCtrl* m_pGrid;
  CWnd* m_pEditWnd;
};

class GORSEL_API CGridBtnCellBase : public CGridCellBase {
  DECLARE_DYNCREATE(CGridBtnCellBase)

 public:
  enum CTL_ALIGN { CTL_ALIGN_FILL = 0, CTL_ALIGN_LEFT = 1, CTL_ALIGN_RIGHT = 2 };

  CGridBtnCellBase();
  ~CGridBtnCellBase() override;
  CGridCellBase& operator=(CGridCellBase& other) override;
  CGridBtnCellBase& operator=(CGridBtnCellBase& other);

  void SetBtnDataBase(CBtnDataBase* pData) { m_pBtnDataBase = pData; }
  CBtnDataBase* GetBtnDataBase() const { return m_pBtnDataBase; }

  void SetText(LPCTSTR szText) override;
  void SetImage(int nImage) override;
  void SetData(LPARAM lParam) override;
  void SetFormat(DWORD nFormat) override;
  void SetTextClr(COLORREF clr) override;
  void SetBackClr(COLORREF clr) override;
  void SetFont(const LOGFONT* plf) override;
  void SetMargin(UINT nMargin) override;
  void SetGrid(CGridCtrl* pGrid) override;
  void SetCoords(int nRow, int nCol) override;

  LPCTSTR GetText() const override;
  int GetImage() const override;
  LPARAM GetData() const override;
  DWORD GetFormat() const override;
  COLORREF GetTextClr() const override;
  COLORREF GetBackClr() const override;
  LOGFONT* GetFont() const override;
  CFont* GetFontObject() const override;
  CGridCtrl* GetGrid() const override;
  CWnd* GetEditWnd() const override;
  UINT GetMargin() const override;
  BOOL IsDefaultFont() const override;
  BOOL IsEditing() const override { return m_bEditing; }
  void Reset() override;

  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  BOOL GetTextRect(LPRECT pRect) override;
  BOOL GetTipTextRect(LPRECT pRect) override;
  CSize GetCellExtent(CDC* pDC) override;
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;
  BOOL PrintCell(CDC* pDC, int nRow, int nCol, CRect rect) override;
  void OnEndEdit() override;
  void OnClick(CPoint PointCellRelative) override;
  void OnClickDown(CPoint PointCellRelative) override;
  void OnRClick(CPoint) override {}
  void OnDblClick(CPoint PointCellRelative) override;

  // Controls (the index is not checked: callers keep it within the maximum).
  virtual short GetDrawCtlNbr() { return m_sNbrDrawCtls; }
  virtual short GetLastCtlClicked() { return m_sLastCtlClicked; }
  virtual BYTE GetDrawCtlNbrMax() { return 0; }
  virtual UINT GetDrawCtlType(int) { return 0; }
  virtual void SetDrawCtlType(int, UINT) {}
  virtual UINT GetDrawCtlState(int) { return 0; }
  virtual void SetDrawCtlState(int, UINT) {}
  virtual int GetDrawCtlWidth(int) { return -1; }
  virtual void SetDrawCtlWidth(int, int) {}
  virtual CTL_ALIGN GetDrawCtlAlign(int) { return (CTL_ALIGN)3; }
  virtual void SetDrawCtlAlign(int, CTL_ALIGN) {}
  virtual LPCTSTR GetDrawCtlBtnText(int) { return NULL; }
  virtual void SetDrawCtlBtnText(int, LPCTSTR) {}
  virtual BOOL GetDrawCtlIsMbrRadioGrp(int) { return FALSE; }
  virtual void SetDrawCtlIsMbrRadioGrp(int, BOOL) {}
  virtual void SetDrawCtlNbr(short sNbr) { m_sNbrDrawCtls = sNbr; }
  virtual CPoint GetCoords() { return CPoint(m_nCol, m_nRow); }
  virtual void SetEditWnd(CWnd* pWnd);
  // The button captions as one text (the cell text when it has a text area).
  using CGridCellBase::GetTipText;
  virtual LPCTSTR GetTipText();

  // Describes control nIndex; FALSE for a bad index or placement.
  int SetupBtns(int nIndex, UINT nType, UINT nState, CTL_ALIGN align, int nWidth, BOOL bIsMbrRadioGrp,
                LPCTSTR szBtnText);
  // Draws the controls; the rectangle then holds what is left for the text.
  BOOL DrawBtnCell(CDC* pDC, int nRow, int nCol, CRect* pRect, BOOL bEraseBkgnd);

  static CString m_strTipText;

 protected:
  // Rectangles 0..n-1 of the controls and n of the text area on rect.
  BOOL CalcDrawCtlRects(CRect* pRects, int nLen, const CRect& rect);
  // The control under a point relative to the cell's corner, -1 none.
  int RelPointInCtl(const CPoint& point);
  BOOL ClickedCellCtl(UINT uMsg, int nIndex);
  BOOL ProcessCtlClick(UINT uMsg, const CPoint& point);
  BOOL HasCellText();
  int HotKeyBtnMatch(char cChar);
  // Presses and releases a control as a click would, then tells the owner.
  void ClickFromKeyboard(int nIndex);

  short m_sLastCtlClicked;
  short m_sNbrDrawCtls;
  int m_nRow;
  int m_nCol;
  BYTE m_bEditing;
  CBtnDataBase* m_pBtnDataBase;
};

class GORSEL_API CGridBtnCell : public CGridBtnCellBase {
  DECLARE_DYNCREATE(CGridBtnCell)

 public:
  CGridBtnCell();
  using CGridBtnCellBase::operator=;
  CGridCellBase& operator=(CGridCellBase& other) override;
  CGridBtnCell& operator=(CGridBtnCell& other);

  void SetText(LPCTSTR szText) override { m_strText = szText ? szText : L""; }
  LPCTSTR GetText() const override { return m_strText; }
  void SetFormat(DWORD nFormat) override { m_nFormat = nFormat; }
  DWORD GetFormat() const override { return m_nFormat; }
  void Reset() override;

  BYTE GetDrawCtlNbrMax() override { return 4; }
  UINT GetDrawCtlType(int i) override { return m_aCtls[i].ucType; }
  void SetDrawCtlType(int i, UINT nType) override { m_aCtls[i].ucType = (unsigned char)nType; }
  UINT GetDrawCtlState(int i) override { return (UINT)(int)m_aCtls[i].sState; }
  void SetDrawCtlState(int i, UINT nState) override { m_aCtls[i].sState = (short)nState; }
  int GetDrawCtlWidth(int i) override { return m_aCtls[i].iWidth; }
  void SetDrawCtlWidth(int i, int nWidth) override { m_aCtls[i].iWidth = nWidth; }
  CTL_ALIGN GetDrawCtlAlign(int i) override { return (CTL_ALIGN)m_aCtls[i].ucAlign; }
  void SetDrawCtlAlign(int i, CTL_ALIGN align) override { m_aCtls[i].ucAlign = (unsigned char)align & 0x7F; }
  LPCTSTR GetDrawCtlBtnText(int i) override;
  void SetDrawCtlBtnText(int i, LPCTSTR szText) override { m_aCaptions[i] = szText ? szText : L""; }
  BOOL GetDrawCtlIsMbrRadioGrp(int i) override { return m_aCtls[i].ucIsMbrRadioGrp; }
  void SetDrawCtlIsMbrRadioGrp(int i, BOOL b) override { m_aCtls[i].ucIsMbrRadioGrp = b ? 1 : 0; }

 protected:
  struct DrawCtl {
    int iWidth;
    short sState;
    unsigned char ucIsMbrRadioGrp : 1;
    unsigned char ucAlign : 7;
    unsigned char ucType;
  };

  CString m_strText;
  DWORD m_nFormat;
  DrawCtl m_aCtls[4];
  CString m_aCaptions[4];
};

class GORSEL_API CGridBtnCellCombo : public CGridBtnCell {
  DECLARE_DYNCREATE(CGridBtnCellCombo)

 public:
  CGridBtnCellCombo();
  using CGridBtnCell::operator=;

  void Reset() override;
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;
  void OnEndEdit() override;
  void OnClick(CPoint PointCellRelative) override;

  virtual void SetComboStyle(DWORD dwStyle) { m_dwComboStyle = dwStyle; }
  virtual DWORD GetComboStyle() { return m_dwComboStyle; }
  virtual void SetComboString(CStringArray& ar) { m_arComboStrings.Copy(ar); }
  virtual void GetComboString(CStringArray& ar) { ar.Copy(m_arComboStrings); }

 protected:
  // A drop-down arrow: a scroll control pointing down.
  BOOL IsDropArrow(int nIndex);

  DWORD m_dwComboStyle;
  CStringArray m_arComboStrings;
};
