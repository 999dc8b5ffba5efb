/*
 * Holds a collapsible outline column in two parts: one CTreeColumn with the settings common to the
 * column, and the tree cells lying in it, which point back at that object. A cell keeps little
 * beyond a packed byte with its outline level and shown flag, its image and its position.
 * TreeSetup comes first, since it ties the column to a grid and supplies the level bytes;
 * inserting, deleting, expanding and collapsing branches work on the rows after that. The cell
 * classes build on one another: a base without text, a cell with editable text, and a cell that
 * passes its button work to a nested button cell.
 */
#pragma once
// A grid column shown as a collapsible outline (CTreeColumn) and its cells:
// each tree cell keeps its row's level and shown flag, indents by its level,
// draws the outline lines and plus/minus box and toggles its branch.
#include "GridBtnCell.h"

// Declared ahead because CTreeColumn names the cell class before its definition, and the cells in
// turn hold a CTreeColumn pointer.
class CGridTreeCellBase;

// Tree cells keep a plain pointer to this object, so it has to stay alive for as long as a cell
// bound to it is in use.
class GORSEL_API CTreeColumn {
 public:
  CTreeColumn();
  // Copying needs its own definitions: a memberwise copy would leave two columns with the same
  // m_plfFont pointer.
  CTreeColumn(const CTreeColumn& other);
  CTreeColumn& operator=(const CTreeColumn& other);
  virtual ~CTreeColumn();

  virtual void SetFormat(DWORD nFormat) { m_nFormat = nFormat; }
  virtual DWORD GetFormat() const { return m_nFormat; }
  virtual void SetBkClr(COLORREF clr) { m_crBkClr = clr; }
  virtual COLORREF GetBkClr() const { return m_crBkClr; }
  virtual void SetFgClr(COLORREF clr) { m_crFgClr = clr; }
  virtual COLORREF GetFgClr() const { return m_crFgClr; }
  virtual void SetParam(LPARAM lParam) { m_lParam = lParam; }
  virtual LPARAM GetParam() const { return m_lParam; }
  virtual void SetFont(const LOGFONT* plf);
  // The stored font, else the grid's normal default cell's; NULL with neither.
  virtual LOGFONT* GetFont() const;
  virtual void SetAllowDraw(BOOL bAllow) { m_bAllowDraw = bAllow; }
  virtual BOOL GetAllowDraw() const { return m_bAllowDraw; }
  virtual void SetEditWnd(CWnd* pWnd) { m_pEditWnd = pWnd; }
  virtual CWnd* GetEditWnd() const { return m_pEditWnd; }
  virtual void SetGrid(CGridCtrl* pGrid) { m_pGrid = pGrid; }
  virtual CGridCtrl* GetGrid() const { return m_pGrid; }
  virtual void SetColumnWithTree(int nCol) { m_nColumnWithTree = nCol; }
  virtual int GetColumnWithTree() const { return m_nColumnWithTree; }
  virtual void SetDefTreeIndent(int nIndent) { m_nDefTreeIndent = nIndent; }
  virtual int GetDefTreeIndent() const { return m_nDefTreeIndent; }
  virtual void SetFixedRowCount(int n) { m_nFixedRowCount = n; }
  virtual int GetFixedRowCount() const { return m_nFixedRowCount; }
  virtual void SetRowCount(int n) { m_nRowCount = n; }
  virtual int GetRowCount() const { return m_nRowCount; }
  // Looks at the stored font alone, so it is TRUE even when GetFont finds a font in the grid's
  // default cell.
  virtual BOOL IsDefaultFont() const { return m_plfFont == NULL; }

  // Binds the column to a grid: nTreeRows rows below nFixedRows, one
  // level-and-shown byte each; pClass NULL gives CGridTreeCell.
  BOOL TreeSetup(CGridCtrl* pGrid, int nColumn, int nTreeRows, int nFixedRows, const unsigned char* pLevels,
                 BOOL bShowTreeLines, BOOL bUseImages, CRuntimeClass* pClass = NULL);
  // The first inserted row, or -1; nRow below 0 appends.
  int InsertTreeBranch(const unsigned char* pLevels, int nCount, int nRow, BOOL bRedraw);
  // The number of rows deleted: the row and its branch.
  int DeleteTreeBranch(int nRow, BOOL bRedraw);

  void SetTreeUsesImages(BOOL bUse);
  BOOL GetTreeUsesImages() const { return m_bTreeUsesImages; }
  // Fixed at 3, whether or not m_bTreeUsesImages is on.
  int GetTreeUsesNbrImages() const { return 3; }
  // Stores the flag and nothing more; a change shows when the grid is next painted.
  void SetTreeLines(BOOL bLines) { m_bTreeLines = bLines; }
  BOOL GetTreeLines() const { return m_bTreeLines; }
  void SetTreeLineColor(COLORREF clr) { m_crTreeLine = clr; }
  COLORREF GetTreeLineColor() const { return m_crTreeLine; }

  unsigned char GetTreeLevel(int nRow);
  BOOL IsTreeRowDisplayed(int nRow);
  unsigned char GetLevelAndHide(int nRow);

  // Row heights follow the shown flags.
  void TreeRefreshRows();
  void TreeDataPrepOutline(unsigned char ucLevel, int nFirstTreeRow, int nRows);
  void TreeDisplayOutline(unsigned char ucLevel);
  void TreeDataExpandOneLevel(int nRow);
  void TreeDataCollapseAllSubLevels(int nRow);
  void TreeExpandCollapseToggle(int nRow);
  BOOL TreeCellHasPlusMinus(int nRow, int* pbPlus, int* pbMinus, int* pbLastLeaf);

 protected:
  CGridTreeCellBase* TreeCell(int nRow) const;
  // Takes the attributes of the tree column's cell in a row.
  void TakeAttributesOf(int nRow);
  void Renumber(int nFromRow);
  void Invalidate();

  DWORD m_nFormat;
  COLORREF m_crBkClr;
  COLORREF m_crFgClr;
  LPARAM m_lParam;
  // NULL while the column has no font of its own.
  LOGFONT* m_plfFont;
  BOOL m_bAllowDraw;
  CWnd* m_pEditWnd;
  CGridCtrl* m_pGrid;
  CRuntimeClass* m_pRuntimeClassTreeCell;
  int m_nColumnWithTree;
  int m_nDefTreeIndent;
  BOOL m_bTreeLines;
  BOOL m_bTreeUsesImages;
  COLORREF m_crTreeLine;
  int m_nFixedRowCount;
  int m_nRowCount;
};

// The common part of the tree cells. It has no text and no editor: SetText does nothing, GetText
// gives NULL and Edit returns FALSE until a derived class overrides them. Colours, format, font
// and margin have accessors here but no fields.
class GORSEL_API CGridTreeCellBase : public CGridCellBase {
  DECLARE_DYNCREATE(CGridTreeCellBase)

 public:
  CGridTreeCellBase();
  ~CGridTreeCellBase() override;
  using CGridCellBase::operator=;

  // Stores the pointer as given; the column object is not copied.
  void SetTreeColumn(CTreeColumn* pColumn) { m_pTreeColumn = pColumn; }
  CTreeColumn* GetTreeColumn() const { return m_pTreeColumn; }

  // The low seven bits are the level: 0x83 gives 3.
  unsigned char GetLevel() const { return m_ucLevelAndHide & 0x7F; }
  // Keeps the shown bit and replaces the level: 0x82 with level 5 becomes 0x85. The level must lie
  // in 0 to 127, because it is ORed in unmasked and bit 7 belongs to the shown flag.
  void SetLevel(unsigned char ucLevel) { m_ucLevelAndHide = (unsigned char)((m_ucLevelAndHide & 0x80) | ucLevel); }
  BOOL IsViewable() const { return (m_ucLevelAndHide & 0x80) != 0; }
  // Changes bit 7 and leaves the level, so a row that is hidden and shown again returns at its old
  // depth.
  void SetViewable(BOOL bView) {
    m_ucLevelAndHide = (unsigned char)(bView ? (m_ucLevelAndHide | 0x80) : (m_ucLevelAndHide & 0x7F));
  }
  // Despite the name, a set top bit means shown: 0x83 is a visible row at level 3, 0x03 a hidden
  // one.
  unsigned char GetLevelAndHide() const { return m_ucLevelAndHide; }
  void SetLevelAndHide(unsigned char uc) { m_ucLevelAndHide = uc; }

  void SetText(LPCTSTR) override {}
  // Stored as a short, so image numbers must fit in 16 signed bits.
  void SetImage(int nImage) override { m_sImage = (short)nImage; }
  void SetData(LPARAM lParam) override;
  void SetFormat(DWORD nFormat) override;
  void SetTextClr(COLORREF clr) override;
  void SetBackClr(COLORREF clr) override;
  void SetFont(const LOGFONT* plf) override;
  void SetMargin(UINT nMargin) override;
  // Ignored, as the cell has no grid field; the grid pointer is set on the column with
  // CTreeColumn::SetGrid.
  void SetGrid(CGridCtrl*) override {}
  void SetCoords(int nRow, int nCol) override;

  LPCTSTR GetText() const override { return NULL; }
  int GetImage() const override { return m_sImage; }
  LPARAM GetData() const override;
  DWORD GetFormat() const override;
  COLORREF GetTextClr() const override;
  COLORREF GetBackClr() const override;
  LOGFONT* GetFont() const override;
  CFont* GetFontObject() const override;
  CGridCtrl* GetGrid() const override;
  CWnd* GetEditWnd() const override { return NULL; }
  UINT GetMargin() const override;
  BOOL IsDefaultFont() const override;
  BOOL IsEditing() const override { return m_bEditing; }
  void Reset() override;

  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  BOOL GetTextRect(LPRECT pRect) override;
  CSize GetCellExtent(CDC* pDC) override;
  BOOL PrintCell(CDC* pDC, int nRow, int nCol, CRect rect) override;
  // Editing is refused at this level, and the end-of-edit and plain click handlers below are
  // empty. Presses and double clicks are the mouse events with real handlers here.
  BOOL Edit(int, int, CRect, CPoint, UINT, UINT) override { return FALSE; }
  void EndEdit() override {}
  void OnEndEdit() override {}
  void OnClick(CPoint) override {}
  void OnRClick(CPoint) override {}
  void OnClickDown(CPoint PointCellRelative) override;
  void OnDblClick(CPoint PointCellRelative) override;

  // x is the column and y the row, the reverse of the row-first order used by SetCoords.
  virtual CPoint GetCoords() { return CPoint(m_nCol, m_nRow); }

  // Draws the outline and moves the rectangle's left edge by the indent.
  BOOL DrawTreeCell(CDC* pDC, int nRow, int nCol, CRect* pRect, BOOL bEraseBkgnd);
  void TreeDrawGraphic(CDC* pDC, CRect rect);
  BOOL TreeHitPlusMinus(CPoint point);
  void TreeGetBoxRelCoords(CRect* pRect);
  int GetTreeIndent();

 protected:
  BOOL TryMoveTo(const CRect& rect, CDC* pDC, int x, int y);
  BOOL TryLineTo(const CRect& rect, CDC* pDC, int x, int y);
  // A line through the points while each lies within the widened cell.
  void TryLine(const CRect& rect, CDC* pDC, std::initializer_list<CPoint> points);
  // Whether the cell may draw: bound, allowed, and the grid still matches the column.
  BOOL TreeMayDraw(CDC* pDC, const CRect& rect);
  void ToggleOwnRow();

  BYTE m_bEditing;
  // Bit 7 is the shown flag, bits 0 to 6 the level.
  unsigned char m_ucLevelAndHide;
  short m_sImage;
  int m_nRow;
  int m_nCol;
  CTreeColumn* m_pTreeColumn;
};

// Adds a text of its own and in-place editing to the outline cell.
class GORSEL_API CGridTreeCell : public CGridTreeCellBase {
  DECLARE_DYNCREATE(CGridTreeCell)

 public:
  CGridTreeCell();
  using CGridTreeCellBase::operator=;

  // NULL is stored as an empty string, so GetText here gives a string where the base class gives
  // NULL.
  void SetText(LPCTSTR szText) override { m_strText = szText ? szText : L""; }
  LPCTSTR GetText() const override { return m_strText; }
  void Reset() override;
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;
  void OnEndEdit() override;

 protected:
  CString m_strText;
};

// Puts buttons after the outline. The button cell is a member, not a base class, so the calls
// below hand their work to it, and control numbers mean the same in both.
class GORSEL_API CGridTreeBtnCell : public CGridTreeCell {
  DECLARE_DYNCREATE(CGridTreeBtnCell)

 public:
  CGridTreeBtnCell();
  using CGridTreeCell::operator=;
  // Two overloads, because a plain CGridTreeCell source has no button part to copy from.
  virtual CGridTreeBtnCell& operator=(CGridTreeBtnCell& other);
  virtual CGridTreeBtnCell& operator=(CGridTreeCell& other);

  // The nested cell reads its settings through this object, so it must be set before they can be
  // stored or read.
  void SetBtnDataBase(CBtnDataBase* pData) { m_GridBtnCell.SetBtnDataBase(pData); }
  CBtnDataBase* GetBtnDataBase() const { return m_GridBtnCell.GetBtnDataBase(); }
  int SetupBtns(int nIndex, UINT nType, UINT nState, CGridBtnCellBase::CTL_ALIGN align, int nWidth,
                BOOL bIsMbrRadioGrp, LPCTSTR szBtnText) {
    return m_GridBtnCell.SetupBtns(nIndex, nType, nState, align, nWidth, bIsMbrRadioGrp, szBtnText);
  }

  void SetText(LPCTSTR szText) override;
  void Reset() override;
  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  BOOL GetTextRect(LPRECT pRect) override;
  CSize GetCellExtent(CDC* pDC) override;
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  // The nested cell opened the editor and keeps its window, so it also has to close it.
  void EndEdit() override { m_GridBtnCell.EndEdit(); }
  void OnEndEdit() override { m_GridBtnCell.OnEndEdit(); }
  void OnClick(CPoint PointCellRelative) override;
  void OnClickDown(CPoint PointCellRelative) override;
  void OnRClick(CPoint PointCellRelative) override;
  void OnDblClick(CPoint PointCellRelative) override;

  virtual short GetDrawCtlNbr() { return m_GridBtnCell.GetDrawCtlNbr(); }
  virtual short GetLastCtlClicked() { return m_GridBtnCell.GetLastCtlClicked(); }
  virtual BYTE GetDrawCtlNbrMax() { return m_GridBtnCell.GetDrawCtlNbrMax(); }
  virtual UINT GetDrawCtlType(int i) { return m_GridBtnCell.GetDrawCtlType(i); }
  virtual void SetDrawCtlType(int i, UINT n) { m_GridBtnCell.SetDrawCtlType(i, n); }
  virtual UINT GetDrawCtlState(int i) { return m_GridBtnCell.GetDrawCtlState(i); }
  virtual void SetDrawCtlState(int i, UINT n) { m_GridBtnCell.SetDrawCtlState(i, n); }
  virtual int GetDrawCtlWidth(int i) { return m_GridBtnCell.GetDrawCtlWidth(i); }
  virtual void SetDrawCtlWidth(int i, int n) { m_GridBtnCell.SetDrawCtlWidth(i, n); }
  virtual CGridBtnCellBase::CTL_ALIGN GetDrawCtlAlign(int i) { return m_GridBtnCell.GetDrawCtlAlign(i); }
  virtual void SetDrawCtlAlign(int i, CGridBtnCellBase::CTL_ALIGN a) { m_GridBtnCell.SetDrawCtlAlign(i, a); }
  virtual LPCTSTR GetDrawCtlBtnText(int i) { return m_GridBtnCell.GetDrawCtlBtnText(i); }
  virtual void SetDrawCtlBtnText(int i, LPCTSTR s) { m_GridBtnCell.SetDrawCtlBtnText(i, s); }
  virtual BOOL GetDrawCtlIsMbrRadioGrp(int i) { return m_GridBtnCell.GetDrawCtlIsMbrRadioGrp(i); }
  virtual void SetDrawCtlIsMbrRadioGrp(int i, BOOL b) { m_GridBtnCell.SetDrawCtlIsMbrRadioGrp(i, b); }

  // Gives direct access to the nested cell; changes made through it bypass this class's overrides.
  CGridBtnCell& ButtonPart() { return m_GridBtnCell; }

 protected:
  // Turns a point relative to the whole cell into one relative to the button part. With an indent
  // of 20, x 35 becomes 15, while x 5 becomes -15, which hits no control.
  CPoint Shifted(CPoint point) { return CPoint(point.x - GetTreeIndent(), point.y); }

  CGridBtnCell m_GridBtnCell;
};
