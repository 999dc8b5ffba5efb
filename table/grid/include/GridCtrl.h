#pragma once
// The grid control: rows and columns of cells under fixed heading rows and
// columns, with merged blocks, focus, selection and scrolling.
#include <afxwin.h>
#include <afxcmn.h>
#include <afxtempl.h>

#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GridCell.h"
#include "GridDefs.h"
#include "GridDropTarget.h"
#include "TitleTip.h"
#include "IntArray.h"
#include "TablePartParam.h"

class CGridCtrl;
class CDlgNumOpr;
class CPrintDialog;
class CPrintInfo;
class COleDataSource;
class COleDataObject;

#define GRIDCTRL_CLASSNAME L"MFCGridCtrl"

// One row of cells: a cell pointer per column.
typedef CTypedPtrArray<CObArray, CGridCellBase*> GRID_ROW;

// Selected cells by a 64-bit key of row and column.
typedef std::unordered_map<unsigned long long, CCellID> CGridSelectionMap;

// The undo guards: only the outermost GridDoing of an action records.
class GORSEL_API GridDoing {
 public:
  explicit GridDoing(CGridCtrl* pGrid);
  GridDoing(CGridCtrl* pGrid, CCellRange range);
  GridDoing(CGridCtrl* pGrid, int nRow, int nCol);
  GridDoing(CGridCtrl* pGrid, int nRow1, int nCol1, int nRow2, int nCol2);
  GridDoing(CGridCtrl* pGrid, CGridCellBase* pCell);
  ~GridDoing();
  CGridCtrl* m_pGrid;
  int m_bStarted;
};

class GORSEL_API GridNoDoing {
 public:
  explicit GridNoDoing(CGridCtrl* pGrid);
  ~GridNoDoing();
  CGridCtrl* m_pGrid;
  int m_bWasDoing;
};

class GORSEL_API CGridCtrl : public CWnd {
  DECLARE_DYNCREATE(CGridCtrl)
  friend class CGridCell;
  friend class CGridCellBase;

 public:
  CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
  ~CGridCtrl() override;

  BOOL RegisterWindowClass();
  BOOL Create(const RECT& rect, CWnd* parent, UINT nID, DWORD dwStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);
  BOOL Initialise();
  void PreSubclassWindow() override;
  void SetupDefaultCells();

  // --- cell names ---------------------------------------------------------
  static CCellID GetCellID(CString strName);
  static CString GetCellNo(CCellID cell);
  static int GetCellArrayID(CellIDArray& ids, CString strText);

  // --- counts, insertion and deletion ------------------------------------------
  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  int GetFixedRowCount() const { return m_nFixedRows; }
  int GetFixedColumnCount() const { return m_nFixedCols; }
  BOOL SetRowCount(int nRows = 10);
  BOOL SetColumnCount(int nCols = 10);
  BOOL SetFixedRowCount(int nFixedRows = 1);
  BOOL SetFixedColumnCount(int nFixedCols = 1);
  int InsertColumn(LPCTSTR strHeading, UINT nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE, int nColumn = -1);
  int InsertRow(LPCTSTR strHeading, int nRow = -1);
  BOOL DeleteColumn(int nColumn);
  BOOL DeleteRow(int nRow);
  BOOL DeleteNonFixedRows();
  BOOL DeleteAllItems();

  // --- sizes ---------------------------------------------------------------------
  int GetRowHeight(int nRow, int bStored = 0) const;
  BOOL SetRowHeight(int row, int height);
  int GetColumnWidth(int nCol, int bStored = 0) const;
  BOOL SetColumnWidth(int col, int width);
  int GetFixedRowHeight() const;
  int GetFixedColumnWidth() const;
  long GetVirtualWidth() const;
  long GetVirtualHeight() const;
  CSize GetTextExtent(int nRow, int nCol, LPCTSTR str);
  CSize GetCellTextExtent(int nRow, int nCol) { return GetTextExtent(nRow, nCol, GetItemText(nRow, nCol)); }

  // --- settings ------------------------------------------------------------------
  void SetGridBkColor(COLORREF clr) { m_crGridBk = clr; }
  COLORREF GetGridBkColor() const { return m_crGridBk; }
  void SetBkColor(COLORREF clr) { m_crGridBk = clr; }
  COLORREF GetBkColor() const { return m_crGridBk; }
  void SetGridLineColor(COLORREF clr) { m_crGridLine = clr; }
  COLORREF GetGridLineColor() const { return m_crGridLine; }
  void SetGridColor(COLORREF clr) { m_crGridLine = clr; }
  COLORREF GetGridColor() const { return m_crGridLine; }
  void SetTitleTipBackClr(COLORREF clr = CLR_DEFAULT) { m_crTitleTipBack = clr; }
  COLORREF GetTitleTipBackClr() const { return m_crTitleTipBack; }
  void SetTitleTipTextClr(COLORREF clr = CLR_DEFAULT) { m_crTitleTipText = clr; }
  COLORREF GetTitleTipTextClr() const { return m_crTitleTipText; }
  void SetTextColor(COLORREF clr) { m_defaultCell.SetTextClr(clr); }
  COLORREF GetTextColor() const { return m_defaultCell.GetTextClr(); }
  void SetTextBkColor(COLORREF clr) { m_defaultCell.SetBackClr(clr); }
  COLORREF GetTextBkColor() const { return m_defaultCell.GetBackClr(); }
  void SetFixedTextColor(COLORREF clr);
  COLORREF GetFixedTextColor() const { return m_fixedRowDefaultCell.GetTextClr(); }
  void SetFixedBkColor(COLORREF clr);
  COLORREF GetFixedBkColor() const { return m_fixedRowDefaultCell.GetBackClr(); }
  void SetDefCellMargin(int nMargin);
  int GetDefCellMargin() const { return m_defaultCell.GetMargin(); }
  void SetDefCellHeight(int nHeight);
  int GetDefCellHeight() const { return m_defaultCell.GetHeight(); }
  void SetDefCellWidth(int nWidth);
  int GetDefCellWidth() const { return m_defaultCell.GetWidth(); }
  void SetVirtualMode(BOOL bVirtual);
  BOOL GetVirtualMode() const { return m_bVirtualMode; }
  void SetCallbackFunc(GRIDCALLBACK pCallback, LPARAM lParam) {
    m_pfnCallback = pCallback;
    m_lCallbackParam = lParam;
  }
  GRIDCALLBACK GetCallbackFunc() { return m_pfnCallback; }
  LPARAM GetCallbackParam() const { return m_lCallbackParam; }
  void SetImageList(CImageList* pList) { m_pImageList = pList; }
  CImageList* GetImageList() const { return m_pImageList; }
  void SetGridLines(int nWhichLines = GVL_BOTH);
  int GetGridLines() const { return m_nGridLines; }
  void SetEditable(BOOL bEditable = TRUE) { m_bEditable = bEditable; }
  BOOL IsEditable() const { return m_bEditable; }
  void SetListMode(BOOL bEnableListMode = TRUE);
  BOOL GetListMode() const { return m_bListMode; }
  void SetSingleRowSelection(BOOL bSing = TRUE) { m_bSingleRowSelection = bSing; }
  BOOL GetSingleRowSelection() { return m_bSingleRowSelection && m_bListMode; }
  void SetSingleColSelection(BOOL bSing = TRUE) { m_bSingleColSelection = bSing; }
  BOOL GetSingleColSelection() { return m_bSingleColSelection; }
  void EnableSelection(BOOL bEnable = TRUE);
  BOOL IsSelectable() const { return m_bSelectable; }
  void SetFixedColumnSelection(BOOL bSelect) { m_bFixedColumnSelection = bSelect; }
  BOOL GetFixedColumnSelection() { return m_bFixedColumnSelection; }
  void SetFixedRowSelection(BOOL bSelect) { m_bFixedRowSelection = bSelect; }
  BOOL GetFixedRowSelection() { return m_bFixedRowSelection; }
  void EnableDragAndDrop(BOOL bAllow = TRUE) { m_bDragAndDrop = bAllow; }
  BOOL GetDragAndDrop() const { return m_bDragAndDrop; }
  void SetRowResize(BOOL bResize = TRUE) { m_bRowResize = bResize; }
  BOOL GetRowResize() const { return m_bRowResize; }
  void SetColumnResize(BOOL bResize = TRUE) { m_bColumnResize = bResize; }
  BOOL GetColumnResize() const { return m_bColumnResize; }
  void SetHeaderSort(BOOL bSortOnClick = TRUE) { m_bHeaderSort = bSortOnClick; }
  BOOL GetHeaderSort() const { return m_bHeaderSort; }
  void SetHandleTabKey(BOOL bHandleTab = TRUE) { m_bHandleTabKey = bHandleTab; }
  BOOL GetHandleTabKey() const { return m_bHandleTabKey; }
  void SetDoubleBuffering(BOOL bBuffer = TRUE) { m_bDoubleBuffering = bBuffer; }
  void SetDoubleBuffer(BOOL bBuffer = TRUE) { m_bDoubleBuffering = bBuffer; }
  BOOL GetDoubleBuffering() const { return m_bDoubleBuffering; }
  void EnableTitleTips(BOOL bEnable = TRUE) { m_bTitleTips = bEnable; }
  BOOL GetTitleTips() { return m_bTitleTips; }
  void SetSortColumn(int nCol);
  int GetSortColumn() const { return m_nSortColumn; }
  void SetSortAscending(BOOL bAscending) { m_bSortAscending = bAscending; }
  BOOL GetSortAscending() const { return m_bSortAscending; }
  void SetTrackFocusCell(BOOL bTrack) { m_bTrackFocusCell = bTrack; }
  BOOL GetTrackFocusCell() { return m_bTrackFocusCell; }
  void SetFrameFocusCell(BOOL bFrame) { m_bFrameFocusCell = bFrame; }
  BOOL GetFrameFocusCell() { return m_bFrameFocusCell; }
  void SetAutoSizeStyle(int nStyle = GVS_BOTH) { m_nAutoSizeStyle = nStyle; }
  int GetAutoSizeStyle() { return m_nAutoSizeStyle; }
  void EnableHiddenColUnhide(BOOL bEnable = TRUE) { m_bHiddenColUnhide = bEnable; }
  BOOL GetHiddenColUnhide() { return m_bHiddenColUnhide; }
  void EnableHiddenRowUnhide(BOOL bEnable = TRUE) { m_bHiddenRowUnhide = bEnable; }
  BOOL GetHiddenRowUnhide() { return m_bHiddenRowUnhide; }
  void EnableColumnHide(BOOL bEnable = TRUE) { m_bColumnHide = bEnable; }
  BOOL GetColumnHide() { return m_bColumnHide; }
  void EnableRowHide(BOOL bEnable = TRUE) { m_bRowHide = bEnable; }
  BOOL GetRowHide() { return m_bRowHide; }
  void EnableWysiwygPrinting(BOOL bEnable = TRUE) { m_bWysiwygPrinting = bEnable; }
  BOOL GetWysiwygPrinting() { return m_bWysiwygPrinting; }
  void SetShadedPrintOut(BOOL bEnable = TRUE) { m_bShadedPrintOut = bEnable; }
  BOOL GetShadedPrintOut() { return m_bShadedPrintOut; }
  int SetMouseMode(int nMode) {
    int nOld = m_nMouseMode;
    m_nMouseMode = nMode;
    return nOld;
  }
  int GetMouseMode() const { return m_nMouseMode; }
  BOOL IsVisibleHScroll() { return (m_nVisibleBars & 1) != 0; }
  BOOL IsVisibleVScroll() { return (m_nVisibleBars & 2) != 0; }
  int GetSelectedCount() const { return (int)m_mapSelected.size(); }
  CCellID GetFocusCell() const { return m_idFocusCell; }

  // --- items ---------------------------------------------------------------------
  BOOL SetItem(const GV_ITEM* pItem);
  BOOL GetItem(GV_ITEM* pItem);
  BOOL SetItemText(int nRow, int nCol, LPCTSTR str);
  BOOL SetItemTextFmt(int nRow, int nCol, LPCTSTR szFmt, ...);
  BOOL SetItemTextFmtID(int nRow, int nCol, UINT nID, ...);
  CString GetItemText(int nRow, int nCol, int bPlainText = 1) const;
  BOOL SetItemData(int nRow, int nCol, LPARAM lParam);
  LPARAM GetItemData(int nRow, int nCol) const;
  BOOL SetItemImage(int nRow, int nCol, int iImage);
  int GetItemImage(int nRow, int nCol) const;
  BOOL SetItemState(int nRow, int nCol, UINT state);
  UINT GetItemState(int nRow, int nCol) const;
  BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
  UINT GetItemFormat(int nRow, int nCol) const;
  BOOL SetItemBkColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
  COLORREF GetItemBkColour(int nRow, int nCol) const;
  BOOL SetItemFgColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
  COLORREF GetItemFgColour(int nRow, int nCol) const;
  BOOL SetItemFont(int nRow, int nCol, const LOGFONT* lf);
  const LOGFONT* GetItemFont(int nRow, int nCol);
  BOOL IsItemEditing(int nRow, int nCol);

  // virtual mode
  LRESULT SendDisplayRequestToParent(GV_DISPINFO* pDisplayInfo) const;
  LRESULT SendCacheHintToParent(const CCellRange& range) const;
  LRESULT SendMessageToParent(int nRow, int nCol, int nMessage) const;

  void SetModified(BOOL bModified = TRUE, int nRow = -1, int nCol = -1);
  BOOL GetModified(int nRow = -1, int nCol = -1);
  void Refresh();

  // --- cells -----------------------------------------------------------------------
  virtual CGridCellBase* CreateCell(int nRow, int nCol);
  virtual void DestroyCell(int nRow, int nCol);
  CGridCellBase* GetCell(int nRow, int nCol) const;
  CGridCellBase* GetCell(CCellID cell) const { return GetCell(cell.row, cell.col); }
  BOOL SetCell(int nRow, int nCol, CGridCellBase* pCell);
  CGridCellBase* GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const;
  BOOL SetDefaultCellType(CRuntimeClass* pRuntimeClass);
  BOOL SetCellType(int nRow, int nCol, CRuntimeClass* pRuntimeClass);
  BOOL SetCellType(int nRow, int nCol, int nType);
  int GetCellType(int nRow, int nCol);
  // The class of a cell class number (0 plain … 7 rich text); null for a
  // number outside them or a class this library does not hold.
  static CRuntimeClass* GetCellClass(int nType);
  BOOL IsValid(int nRow, int nCol) const;
  BOOL IsValid(const CCellID& cell) const;
  BOOL IsValid(const CCellRange& range) const;
  BOOL IsCellFixed(int nRow, int nCol);

  // --- geometry and scrolling -----------------------------------------------------------------
  CCellID GetTopleftNonFixedCell(BOOL bForceRecalculation = FALSE);
  BOOL GetCellOrigin(int nRow, int nCol, LPPOINT p);
  BOOL GetCellOrigin(const CCellID& cell, LPPOINT p);
  BOOL GetCellOriginNoMerge(int nRow, int nCol, LPPOINT p);
  BOOL GetCellOriginNoMerge(const CCellID& cell, LPPOINT p);
  BOOL GetCellRect(int nRow, int nCol, LPRECT pRect);
  BOOL GetCellRect(const CCellID& cell, LPRECT pRect);
  BOOL GetTextRect(int nRow, int nCol, LPRECT pRect);
  BOOL GetTextRect(const CCellID& cell, LPRECT pRect);
  BOOL GetCellRangeRect(const CCellRange& cellRange, LPRECT lpRect);
  CCellID GetCellFromPt(CPoint point, BOOL bAllowFixedCellCheck = TRUE);
  CCellRange GetVisibleNonFixedCellRange(LPRECT pRect = NULL, BOOL bForceRecalculation = FALSE);
  CCellRange GetUnobstructedNonFixedCellRange(BOOL bForceRecalculation = FALSE);
  BOOL IsCellVisible(int nRow, int nCol);
  BOOL IsCellVisible(CCellID cell) { return IsCellVisible(cell.row, cell.col); }
  int GetScrollPos32(int nBar, BOOL bGetTrackPos = FALSE);
  BOOL SetScrollPos32(int nBar, int nPos, BOOL bRedraw = TRUE);
  void EnableScrollBars(int nBar, BOOL bEnable = TRUE);
  void ResetScrollBars();
  void EnsureVisible(CCellID& cell) { EnsureVisible(cell.row, cell.col); }
  void EnsureVisible(int nRow, int nCol);

  // --- merged cells -------------------------------------------------------------------------
  void MergeCells(int nStartRow, int nStartCol, int nEndRow, int nEndCol);
  void MergeSelectedCells();
  void UnMergeCells(int nStartRow, int nStartCol, int nEndRow, int nEndCol);
  void UnMergeSelectedCells();
  CCellID GetMergeCellID(CCellID cell);
  void GetMergeCellBySelect(CCellRange& range);
  void ReflashImage(CCellRange& range);
  int GetMergeCellWidth(CCellID cell);
  int GetMergeCellHeight(CCellID cell);

  // --- focus and selection -----------------------------------------------------------------------
  CCellID SetFocusCell(CCellID cell);
  CCellID SetFocusCell(int nRow, int nCol);
  void SetSelectedRange(const CCellRange& Range, BOOL bForceRepaint = FALSE, BOOL bSelectCells = TRUE);
  void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint = FALSE,
                        BOOL bSelectCells = TRUE);
  void SelectAllCells();
  void SelectColumns(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
  void SelectRows(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
  void SelectCells(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
  void OnSelecting(const CCellID& currentCell);
  void ResetSelectedRange();
  CCellRange GetSelectedCellRange() const;
  CCellRange GetCellRange() const;
  void GetSelectRows(CIntArray& rows);
  void GetSelectCols(CIntArray& cols);
  void SetSelectRows(CIntArray& rows);
  BOOL IsCellSelected(int nRow, int nCol) const;
  BOOL IsCellSelected(CCellID& cell) const { return IsCellSelected(cell.row, cell.col); }
  BOOL IsCellEditable(int nRow, int nCol) const;
  BOOL IsCellEditable(CCellID& cell) const { return IsCellEditable(cell.row, cell.col); }
  CCellID GetNextItem(CCellID& cell, int nFlags) const;
  void AutoFill();

  // --- painting -----------------------------------------------------------------------------------------
  virtual void OnDraw(CDC* pDC);
  void EraseBkgnd(CDC* pDC);
  void OnDrawFocusRect(CDC* pDC, RECT* pRect, int bDrag);
  void SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars = FALSE);
  BOOL RedrawRow(int row);
  BOOL RedrawColumn(int col);
  BOOL RedrawCell(int nRow, int nCol, CDC* pDC = NULL);
  BOOL RedrawCell(const CCellID& cell, CDC* pDC = NULL) { return RedrawCell(cell.row, cell.col, pDC); }
  BOOL InvalidateCellRect(const int row, const int col);
  BOOL InvalidateCellRect(const CCellID& cell) { return InvalidateCellRect(cell.row, cell.col); }
  BOOL InvalidateCellRect(const CCellRange& cellRange);
  // --- keyboard and in-place editing ------------------------------------------------------------------------
  virtual void OnEditCell(int nRow, int nCol, CPoint point, UINT nChar);
  virtual void OnEndEditCell(int nRow, int nCol, CString str);
  virtual BOOL ValidateEdit(int nRow, int nCol, LPCTSTR str);
  virtual void EndEditing(int nFlag = 0);
  void ValidateAndModifyCellContents(int nRow, int nCol, LPCTSTR strText);
  // Enables or disables a big-font cell from its font cell's choice.
  BOOL SetBigShxState(int nFontRow, int nFontCol, int nBigRow, int nBigCol);

  // --- sorting and delimited text files ------------------------------------------------------------------
  // A compare function of two cells (CGridCellBase*) and the caller's data.
  typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);
  void SetCompareFunction(PFNLVCOMPARE pfnCompare) { m_pfnCompare = pfnCompare; }
  BOOL SortTextItems(int nCol, BOOL bAscending, LPARAM data = 0);
  BOOL SortItems(int nCol, BOOL bAscending, LPARAM data = 0);
  BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data = 0);
  // Sorts rows low..high (-1: the last row). 0 for a column outside the grid,
  // fewer than two rows, or a merged block over several of the rows.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high);
  static int CALLBACK pfnCellTextCompare(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
  static int CALLBACK pfnCellNumericCompare(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
  // Writes every row as UTF-8 delimited text; 1, or 0 with the file as it was.
  BOOL Save(LPCTSTR filename, TCHAR chSeparator = _T(','));
  // Replaces the grid from a delimited text file (UTF-8, else GBK); 1, or 0
  // with the grid as it was.
  BOOL Load(LPCTSTR filename, TCHAR chSeparator = _T(','));
  // Whether text asking for nRows by nCols (after emptying the grid when
  // bReplacing, else as well as, or in place of, what it holds) stays within
  // the cells and the memory nTextBytes of text may take; when not, tells
  // the user and answers FALSE. Loads and pastes of text ask it first.
  BOOL TextFits(long long nRows, long long nCols, long long nTextBytes, BOOL bReplacing);

  // --- combo and font-name cells ---------------------------------------------------------------------------
  // Makes the cell a combo cell with the options, style and text.
  BOOL SetComboText(int nRow, int nCol, CString text, CStringArray& options, DWORD dwStyle = CBS_DROPDOWN);
  // The same with the option at an index as text (empty when out of range).
  BOOL SetComboText(int nRow, int nCol, int nIndex, CStringArray& options, DWORD dwStyle = CBS_DROPDOWN);
  // Sets a cell's value kind (4 makes it a drop-down-list combo cell); FALSE outside the grid.
  BOOL SetItemType(int nRow, int nCol, int nKind);
  // Makes a font-name cell of a font type (0 main font, 1 big font, 4 SHX
  // only, others TrueType only) with its SHX names and a starting font.
  BOOL SetItemShxFont(int nRow, int nCol, int nType, CString font, CStringArray& fonts);
  // Registers a font cell and its big-font cell; FALSE when registered already.
  BOOL AddShxFont(int nFontRow, int nFontCol, int nBigRow, int nBigCol);

  // --- clipboard ------------------------------------------------------------------------------------------------
  virtual void CutSelectedText();
  virtual COleDataSource* CopyTextFromGrid();
  virtual int PasteTextToGrid(CCellID cell, COleDataObject* pDataObject, int bSelect);
  void ClearCells(CCellRange range);
  virtual void OnEditCut();
  virtual void OnEditCopy();
  virtual void OnEditPaste();
  virtual void OnEditSelectAll();
  afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditCut(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditSelectAll(CCmdUI* pCmdUI);

  // --- mouse ---------------------------------------------------------------------------------------------------
  int MouseOverDragArea(CPoint& point);
  int MouseOverCopyArea(CPoint& point);
  BOOL MouseOverColumnResizeArea(CPoint& point);
  BOOL MouseOverRowResizeArea(CPoint& point);
  CPoint GetPointClicked(int nRow, int nCol, const CPoint& point);
  virtual void OnFixedRowClick(CCellID& cell);
  virtual void OnFixedColumnClick(CCellID& cell);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

  // --- title tips -------------------------------------------------------------------------------------------------
  void ShowToolTipMessage(int nRow, int nCol, CString text);

  // --- drag and drop ----------------------------------------------------------------------------------------------
  virtual void OnBeginDrag();
  virtual DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave();
  virtual BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

  // --- undo and redo -----------------------------------------------------------------------------------------
  void Undo();
  void Redo();
  int EnableUndo();
  int EnableRedo();
  // An undo record of a range, or of the whole grid (bWhole).
  void CaptureRecord(CTablePartParam& record, const CCellRange& range, int bWhole);
  // Puts a record back: a whole-grid one with counts and sizes.
  void RestoreRecord(CTablePartParam& record);
  CCellRange WholeGridRange() const;

  // --- the table model ---------------------------------------------------------------------------------------
  void UpdateViewFromData(CTableParam& table);
  void UpdateViewFromData(CCellID cell, CTableParam& table);
  void UpdateViewFromSelectData(CTableParam& table);
  void UpdateViewFromData(CCellRange range, CTableParam& table);
  void UpdateDataFromView(CTableParam& table);
  void UpdateDataFromView(CCellID cell, CTableParam& table);
  void UpdateDataFromSelectView(CTableParam& table);
  void UpdateDataFromView(CCellRange range, CTableParam& table);
  // The range into table; bPack keeps plain rows packed (the clipboard's
  // snapshot, which may be large and is only read).
  void CaptureView(CCellRange range, CTableParam& table, BOOL bPack);
  void DrawTableTitle();
  void LoadRowColumSize(CString name, int bCol, int bRow);
  void SaveRowColumSize(CString name, int bCol, int bRow);
  int SetItemXData(int nRow, int nCol, BillRecord record);
  int GetItemXData(int nRow, int nCol, BillRecord& record);
  BillRecord GetItemXData(int nRow, int nCol);

  // --- printing ---------------------------------------------------------------------------------------------
  void SetPrintMarginInfo(int nHeaderHeight, int nFooterHeight, int nLeftMargin, int nRightMargin, int nTopMargin,
                          int nBottomMargin, int nGap);
  void GetPrintMarginInfo(int& nHeaderHeight, int& nFooterHeight, int& nLeftMargin, int& nRightMargin,
                          int& nTopMargin, int& nBottomMargin, int& nGap);
  void Print(CPrintDialog* pPrntDialog = NULL);
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void PrintFixedRowCells(int nStartColumn, int nStopColumn, int& row, CRect& rect, CDC* pDC, int& bFirst);
  virtual void PrintColumnHeadings(CDC* pDC, CPrintInfo* pInfo);
  virtual void PrintHeader(CDC* pDC, CPrintInfo* pInfo);
  virtual void PrintFooter(CDC* pDC, CPrintInfo* pInfo);
  virtual void PrintRowButtons(CDC* pDC, CPrintInfo* pInfo);

  // --- formulas ---------------------------------------------------------------------------------------------
  BOOL SetItemFormula(int nRow, int nCol, CellParam param);
  BOOL GetItemFormula(int nRow, int nCol, CellParam& param);
  CellParam GetItemFormula(int nRow, int nCol);
  // Makes the referring and referenced lists again from the formula cells.
  void RebuildFormulaLinks();

  // --- automatic sizing ------------------------------------------------------------------------------------
  BOOL AutoSizeColumn(int nCol, UINT nAutoSizeStyle = GVS_DEFAULT, BOOL bResetScroll = TRUE);
  BOOL AutoSizeRow(int nRow, BOOL bResetScroll = TRUE);
  void AutoSizeColumns(UINT nAutoSizeStyle = GVS_DEFAULT);
  void AutoSizeRows();
  void AutoSize(UINT nAutoSizeStyle = GVS_DEFAULT);
  void ExpandColumnsToFit(BOOL bExpandFixed = TRUE);
  void ExpandLastColumn();
  void ExpandRowsToFit(BOOL bExpandFixed = TRUE);
  BOOL ExpandToFit(BOOL bExpandFixed = TRUE);

  // --- undo records -----------------------------------------------------------------------------------
  int StartDoing(CCellRange range);
  int StartDoing();
  int StartDoing(int nRow, int nCol);
  int StartDoing(int nRow1, int nCol1, int nRow2, int nCol2);
  int StartDoing(CGridCellBase* pCell);
  void EndDoing(int bStarted);

  virtual CGridCellBase* CreateCellOfClass(CRuntimeClass* pClass);

 public:
  CTitleTip m_titleTip;
  CGridDropTarget m_dropTarget;
  // undo
  int m_nDoingIndex;
  CArray<CTablePartParam, const CTablePartParam&> m_arUndo;
  CArray<CTablePartParam, const CTablePartParam&> m_arRedo;
  // Beside each record, what its table model cannot hold: the cells'
  // classes (combo, check, button cells …) with their own state.
  struct UndoCells;
  std::vector<std::shared_ptr<UndoCells>> m_undoCells, m_redoCells;
  // The most steps kept: the oldest go first (each step may copy the whole table).
  int m_nUndoLimit;
  int m_bDoing;
  int m_bEnableUndo;
  double m_dTextHeight;
  double m_dZoom;
  int m_bTurnText;
  int m_bPasteAddRows;
  int m_bPasteAddCols;
  int m_bDragPicture;
  CCellID m_idDragSource;
  int m_bTableTitle;
  int m_bDragAtBorder;
  CArray<int, int> m_arShxFont;
  CDlgNumOpr* m_pDlgNumOpr;
  // The fill dialog over a dropped fill drag (made once, then reused); NULL
  // when the far corner has no place on the grid.
  CDlgNumOpr* GetDlgNumOper();
  void CloseDlgNumOper();
  CMap<int, int, CTitleTip*, CTitleTip*> m_mapToolTip;
  CCellID m_idCopyDragStart;
  CCellID m_idDragOver;
  int m_bDragScroll;
  int m_nScrollTimer;
  int m_nScrollInterval;
  // Data is dragged over the grid: the next paint draws the drag frame once.
  int m_bDragOver;
  PFNLVCOMPARE m_pfnCompare;

 protected:
  COLORREF m_crGridBk, m_crGridLine;
  COLORREF m_crWindowText, m_crWindow, m_cr3DFace, m_crShadow;
  COLORREF m_crTitleTipBack, m_crTitleTipText;
  BOOL m_bVirtualMode;
  LPARAM m_lCallbackParam;
  GRIDCALLBACK m_pfnCallback;
  int m_nGridLines;
  BOOL m_bEditable;
  BOOL m_bModified;
  BOOL m_bDragAndDrop;
  BOOL m_bListMode;
  BOOL m_bSingleRowSelection;
  BOOL m_bSingleColSelection;
 public:
  BOOL m_bRedraw;
 protected:
  BOOL m_bSelectable;
  BOOL m_bFixedRowSelection, m_bFixedColumnSelection;
  BOOL m_bHeaderSort;
  BOOL m_bHandleTabKey;
  BOOL m_bDoubleBuffering;
  BOOL m_bTitleTips;
  int m_nVisibleBars;
  // A vertical bar with nothing to scroll stays, disabled (1), or goes (0:
  // a grid sized to show all its cells, such as a page of pictures).
  BOOL m_bDisabledVScroll;
  BOOL m_bWysiwygPrinting;
  BOOL m_bHiddenColUnhide, m_bHiddenRowUnhide;
  BOOL m_bColumnHide, m_bRowHide;
  BOOL m_bTrackFocusCell;
  BOOL m_bFrameFocusCell;
  int m_nAutoSizeStyle;
  int m_nRows, m_nFixedRows, m_nCols, m_nFixedCols;
  CArray<UINT, UINT> m_arRowHeight, m_arColumnWidth;
  int m_nVScrollRange, m_nHScrollRange;
  CRuntimeClass* m_pDefaultCellClass;
  CGridDefaultCell m_defaultCell;
  CGridDefaultCell m_fixedColumnDefaultCell;
  CGridDefaultCell m_fixedRowDefaultCell;
  CGridDefaultCell m_fixedCornerDefaultCell;
  CFont m_printerFont;
  CImageList* m_pImageList;
  CTypedPtrArray<CObArray, GRID_ROW*> m_arRows;
  int m_nMouseMode;
  int m_nDragArea;
  BOOL m_bLeftDown, m_bRightDown;
  CPoint m_ptClickDown, m_ptLastMouse;
  CCellID m_idClickDown;
  CCellID m_idSelectStart;
  CCellID m_idFocusCell;
  CCellID m_idTopLeftCache;
  int m_nResizeMargin;
  BOOL m_bRowResize, m_bColumnResize;
  int m_nWheelLines;
  CGridSelectionMap m_mapSelected;
  CGridSelectionMap m_mapPrevSelected;
  CCellID m_idDropHighlight;
  BOOL m_bSortAscending;
  int m_nSortColumn;
  BOOL m_bShadedPrintOut;
  int m_arPrintMargin[7];
  CSize m_printCharSize, m_printPaperSize, m_printLogicalSize;
  int m_printPageHeight, m_printPageWidth, m_printRow, m_printCol, m_printPageCount, m_printPagesAcross;

  static unsigned long long SelectionKey(int nRow, int nCol) {
    return ((unsigned long long)(unsigned)nCol << 32) | (unsigned)nRow;
  }
  // Which class each cell class number makes; the cell libraries fill it.
  BOOL SetCellTypeOfClass(int nRow, int nCol, CRuntimeClass* pClass) { return SetCellType(nRow, nCol, pClass); }
  // Out of memory in a count change: MFC's standard error box; FALSE.
  // Other exceptions go on to the caller.
  BOOL ReportOutOfMemory(std::exception_ptr error);
  void PrintCellByMergeRules(CDC* pDC, int row, int col, const CRect& rect);
  void StoreEditedText(int nRow, int nCol, const CString& str);
  // Merges the runs in (pairing them away from the lists).
  void ApplyMergeRuns(int r0, int c0, UnionArray& hor, UnionArray& ver);
  // pModel (the table itself, or null) takes the text heights as rounded.
  void FillCellsFromTable(int r0, int c0, const CTableParam& table, CTableParam* pModel);
  // The fill of a normalised table that fits the grid at (r0, c0), the
  // table left as it is.
  void FillFromFittingTable(int r0, int c0, const CTableParam& table);
  CString SelectionText(const CCellRange& range);
  BOOL GrowForPaste(int nRows, int nCols, BOOL bRows, BOOL bCols);
  CSize PasteSnapshotAt(CCellID cell);
  CImageList* CreateDragImage(CPoint* pHotSpot);
  BOOL GetBlockRect(const CCellID& cell, CRect& rect);
  BOOL PointOnCellText(const CCellID& cell, CPoint point);
  void StartColumnResize(CPoint point);
  void StartRowResize(CPoint point);
  void FinishResize(CPoint point);
  void FitDividerAt(CCellID cell, CPoint point);
  void ShowHoverTip(CCellID cell, CGridCellBase* pCell);
  int DragAreaForDrop() const;
  void ExchangePictures();
  // What InsertRow/InsertColumn and DeleteRow/DeleteColumn do along rows
  // (bRow) or columns.
  int InsertLine(BOOL bRow, LPCTSTR strHeading, UINT nFormat, int nIndex);
  BOOL DeleteLine(BOOL bRow, int nIndex);
  int TakeMergesApart(CArray<CCellRange, const CCellRange&>& ranges);
  void MergeAgain(const CArray<CCellRange, const CCellRange&>& ranges);
  void SortRows(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high);
  void SwapRows(int nRow1, int nRow2);

 public:
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnImeChar(WPARAM wCharCode, LPARAM lParam);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnEndInPlaceEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSysColorChange();
  afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg LRESULT OnSetFont(WPARAM hFont, LPARAM lParam);
  afx_msg LRESULT OnGetFont(WPARAM hFont, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
