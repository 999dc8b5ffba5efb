#pragma once
// The interface of every grid cell: state, value kind, image preview,
// parameter record and merge members; derived classes supply the accessors.
#include <afxwin.h>

#include "GridDefs.h"
#include "JDatabase.h"
#include "TableParam.h"

class CGridCtrl;
class CExpression;

class GORSEL_API CGridCellBase : public CObject {
  DECLARE_DYNAMIC(CGridCellBase)
  friend class CGridCtrl;

 public:
  CGridCellBase();
  ~CGridCellBase() override;

  // value kind, preview and parameter record
  virtual void SetType(int nKind);
  virtual void SetPreImage(ImageSetup& setup);
  virtual void SetFormula(CellParam param, BOOL bFlash);
  virtual void SetTextHeight(double dHeight);
  virtual void SetImageColor(int nColor);
  virtual void SetImageWOrB(int nWOrB);
  virtual int GetType() const;
  virtual ImageSetup GetPreImage();
  virtual CellParam GetFormula();
  virtual double GetTextHeight() const;
  virtual int GetImageColor() const;
  virtual int GetImageWOrB() const;

  // attributes
  virtual void SetText(LPCTSTR szText) = 0;
  virtual void SetImage(int nImage) = 0;
  virtual void SetData(LPARAM lParam) = 0;
  virtual void SetState(DWORD nState);
  virtual void SetFormat(DWORD nFormat) = 0;
  virtual void SetTextClr(COLORREF clr) = 0;
  virtual void SetBackClr(COLORREF clr) = 0;
  virtual void SetFont(const LOGFONT* plf) = 0;
  virtual void SetMargin(UINT nMargin) = 0;
  virtual void SetGrid(CGridCtrl* pGrid) = 0;
  virtual void SetCoords(int nRow, int nCol) = 0;

  virtual LPCTSTR GetText() const = 0;
  virtual LPCTSTR GetTipText() const;
  virtual int GetImage() const = 0;
  virtual LPARAM GetData() const = 0;
  virtual DWORD GetState() const;
  virtual DWORD GetFormat() const = 0;
  virtual COLORREF GetTextClr() const = 0;
  virtual COLORREF GetBackClr() const = 0;
  virtual LOGFONT* GetFont() const = 0;
  virtual CFont* GetFontObject() const = 0;
  virtual CGridCtrl* GetGrid() const = 0;
  virtual CWnd* GetEditWnd() const = 0;
  virtual UINT GetMargin() const = 0;
  virtual CGridCellBase* GetDefaultCell() const;
  virtual BOOL IsDefaultFont() const = 0;
  virtual BOOL IsEditing() const = 0;

  // state tests: the masked bit
  virtual DWORD IsFocused() const { return GetState() & GVIS_FOCUSED; }
  virtual DWORD IsFixed() const { return GetState() & GVIS_FIXED; }
  virtual DWORD IsFixedCol() const { return GetState() & GVIS_FIXEDCOL; }
  virtual DWORD IsFixedRow() const { return GetState() & GVIS_FIXEDROW; }
  virtual DWORD IsSelected() const { return GetState() & GVIS_SELECTED; }
  virtual DWORD IsReadOnly() const { return GetState() & GVIS_READONLY; }
  virtual DWORD IsModified() const { return GetState() & GVIS_MODIFIED; }
  virtual DWORD IsDropHighlighted() const { return GetState() & GVIS_DROPHILITED; }

  virtual CGridCellBase& operator=(CGridCellBase& other);
  virtual void Reset();

  // drawing, measuring and editing
  virtual BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE);
  virtual BOOL OnDraw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE);
  virtual BOOL GetTextRect(LPRECT pRect);
  virtual BOOL GetTipTextRect(LPRECT pRect);
  virtual CSize GetTextExtent(LPCTSTR str, CDC* pDC = NULL);
  virtual CSize GetCellExtent(CDC* pDC);
  virtual BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar);
  virtual BOOL ValidateEdit(LPCTSTR str);
  virtual void EndEdit();
  virtual BOOL PrintCell(CDC* pDC, int nRow, int nCol, CRect rect);
  virtual void OnEndEdit();
  virtual void OnMouseEnter();
  virtual void OnMouseOver();
  virtual void OnMouseLeave();
  virtual void OnClick(CPoint PointCellRelative);
  virtual void OnClickDown(CPoint PointCellRelative);
  virtual void OnRClick(CPoint PointCellRelative);
  virtual void OnDblClick(CPoint PointCellRelative);
  virtual BOOL OnSetCursor();

  // merges
  virtual bool IsShow() const { return !m_bHidden; }
  virtual CCellRange GetMergeRange() const { return m_mergeRange; }
  virtual bool IsMergeWithOthers() const { return m_bMergeWithOthers; }
  virtual CCellID GetMergeCellID() const { return m_mergeCellID; }
  virtual void SetMergeCellID(CCellID cell);

  void Show(bool bShow) { m_bHidden = !bShow; }
  void SetMergeRange(const CCellRange& range);
  bool IsMerged();
  void UnMerge();

  CRect GetRect() const { return m_rcLastDraw; }
  CString GetViewText() const { return CString(GetText()); }
  LRESULT SendMessageToParent(int nRow, int nCol, int nMessage);
  // formulas: evaluates this cell, then every cell that reads it (once each);
  // 0 without a grid or for a loop
  int FlashFormula(int bFromText);
  int ParseFormula(CExpression& expr, CString& text, CellParam& param);
  int FindFormulaLoopCell(CCellID cell, CellIDArray& visited, int& nCount);
  // How many formula evaluations the process has run (for measuring).
  static long GetEvaluationCount();
  // Multi-line text placed by hand for the vertically aligned formats.
  BOOL DrawPartText(CDC* pDC, CString text, int nFormat, CRect rect);
  // The preview must be rendered again before it is shown.
  void SetPreviewStale() { m_bPreviewStale = 1; }
  int IsPreviewStale() const { return m_bPreviewStale; }
  // The parameter record as stored (the empty record when there is none).
  const CellParam& Param() const;
  // The preview record as stored (the empty record when there is none).
  const ImageSetup& PreImage() const;

 protected:
  CellParam& EditParam();
  void EvaluateFormula(const CCellID& self, int bFromText);
  // Contents by value kind (bScreen: drawing, else printing).
  void DrawColorIndex(CDC* pDC, CRect rect, BOOL bScreen);
  void DrawFontName(CDC* pDC, CRect rect, BOOL bScreen);
  void DrawTextContent(CDC* pDC, CRect rect);
  // The painting every cell starts with: the DC saved (nSavedDC) with a
  // transparent background, the colours, and the focused, selected or plain
  // background. rect comes back as what the content may use, crBack as the
  // background under it. bLightSelection: a selected cell lies on a light
  // colour of its own, not the system highlight (the rich-text cell's way).
  // FALSE when nothing can be drawn; the DC is then as it was.
  BOOL PaintBackground(CDC* pDC, CRect& rect, BOOL bEraseBkgnd, BOOL bLightSelection, int& nSavedDC, COLORREF& crBack);
  // Heading edges, font, image and sort arrow (after the background).
  void DrawDecorations(CDC* pDC, int nRow, int nCol, CRect& rect, BOOL bShrinkByMargin);
  ImageSetup& EditPreImage();

 public:
  int m_bKeepEditOpen;
  CBitmap m_bmpPreview;
  int m_bPreviewStale;
  CRect m_rcLastDraw;
  CCellID m_idLastDraw;

 protected:
  DWORD m_nCellState;
  int m_nValueKind;
  // The preview and parameter records are made on first change; until then
  // a cell reads the empty records (most cells of a grid never have one).
  ImageSetup* m_pPreImage;
  int m_nImageColor;
  int m_nImageWOrB;
  CellParam* m_pCellParam;
  CCellRange m_mergeRange;
  bool m_bMergeWithOthers;
  CCellID m_mergeCellID;
  bool m_bHidden;
};
