/*
 * Shows a text buffer in a window and turns keys, mouse and scrolling into changes of three kept
 * places: the cursor, the anchor and the selection. AttachToBuffer gives the view its buffer, and
 * drawing, searching and moving read lines through the virtual line functions, so a derived view
 * can change what they return. A change in the buffer comes back through UpdateView, whose context
 * lets a view shift the positions it has stored. Parse cookies, line lengths, layouts and fonts
 * are cached in the view and have to be dropped when the text or font they came from changes.
 */
#pragma once
// The script editor's read-only text view: the lines of one text buffer in a
// fixed-pitch font, a margin with line numbers and line-state icons, colour
// runs from an overridable line parser, the selection, scrolling and split
// panes. Positions count bytes; a column is a position after tab expansion,
// one cell per byte (a Chinese character takes two).
#include <afxcmn.h>
#include <afxwin.h>

#include <vector>

#include "CCrystalTextBuffer.h"
#include "DunmorrowExport.h"

// Forward declarations are enough here, because the class only stores or returns pointers to these
// types.
class CScriptKeyArray;
class CPPToolTip;
class CSplitterWnd;

// Commands of the view (accelerator table 22901).
#define ID_EDIT_CHAR_LEFT 37100
// A move and its EXT twin take an even number and the odd one after it, such as 37100 and 37101.
// The two scroll commands have no twin.
#define ID_EDIT_EXT_CHAR_LEFT 37101
#define ID_EDIT_CHAR_RIGHT 37102
#define ID_EDIT_EXT_CHAR_RIGHT 37103
#define ID_EDIT_WORD_LEFT 37104
#define ID_EDIT_EXT_WORD_LEFT 37105
#define ID_EDIT_WORD_RIGHT 37106
#define ID_EDIT_EXT_WORD_RIGHT 37107
#define ID_EDIT_LINE_UP 37108
#define ID_EDIT_EXT_LINE_UP 37109
#define ID_EDIT_LINE_DOWN 37110
#define ID_EDIT_EXT_LINE_DOWN 37111
#define ID_EDIT_SCROLL_UP 37112
#define ID_EDIT_SCROLL_DOWN 37113
#define ID_EDIT_PAGE_UP 37114
#define ID_EDIT_EXT_PAGE_UP 37115
#define ID_EDIT_PAGE_DOWN 37116
#define ID_EDIT_EXT_PAGE_DOWN 37117
#define ID_EDIT_LINE_END 37118
#define ID_EDIT_EXT_LINE_END 37119
#define ID_EDIT_HOME 37120
#define ID_EDIT_EXT_HOME 37121
#define ID_EDIT_TEXT_BEGIN 37122
#define ID_EDIT_EXT_TEXT_BEGIN 37123
#define ID_EDIT_TEXT_END 37124
#define ID_EDIT_EXT_TEXT_END 37125
#define ID_EDIT_FIND_PREVIOUS 37126
// The editing commands from here on have no handler in this class; the edit view derived from it
// maps those it supports.
#define ID_EDIT_DELETE 37000
#define ID_EDIT_DELETE_BACK 37001
#define ID_EDIT_DELETE_WORD_BACK 37002
#define ID_EDIT_TAB 37003
#define ID_EDIT_UNTAB 37004
#define ID_EDIT_SWITCH_OVRMODE 37005
// Ten numbered bookmarks take 37200 to 37209 for toggling and 37210 to 37219 for jumping. Keep
// both ranges unbroken, so that a handler given the command id can subtract the first one: 37203 -
// 37200 is bookmark 3.
#define ID_EDIT_TOGGLE_BOOKMARK0 37200
#define ID_EDIT_GO_BOOKMARK0 37210
#define ID_EDIT_TOGGLE_BOOKMARK 37223
#define ID_EDIT_GOTO_NEXT_BOOKMARK 37224
#define ID_EDIT_GOTO_PREV_BOOKMARK 37225
#define ID_EDIT_CLEAR_ALL_BOOKMARKS 37226
#define ID_EDIT_TOGGLE_BOOKMARK9 37209
#define ID_EDIT_GO_BOOKMARK9 37219
#define ID_EDIT_CLEAR_BOOKMARKS 37220
#define ID_EDIT_INDICATOR_COL 37900
#define ID_EDIT_INDICATOR_READ 37901
#define ID_EDIT_INDICATOR_CRLF 37902
#define ID_EDIT_INDICATOR_POSITION 37903
// Search flags.
#define FIND_MATCH_CASE 0x0001
// The flags are separate bits and combine with OR: 0x0011 is a search upwards that matches case.
#define FIND_WHOLE_WORD 0x0002
#define FIND_DIRECTION_UP 0x0010
// The margin's mouse cursor.
#define IDR_MARGIN_CURSOR 22900

// Colour indices of GetColor.
enum {
  // ParseLine hands these numbers out in TEXTBLOCK, and GetColor, GetBold and GetItalic take them,
  // so a new index needs an answer in each of those.
  COLORINDEX_WHITESPACE = 0,
  COLORINDEX_BKGND = 1,
  COLORINDEX_NORMALTEXT = 2,
  COLORINDEX_SELMARGIN = 3,
  COLORINDEX_SELBKGND = 4,
  COLORINDEX_SELTEXT = 5,
  COLORINDEX_KEYWORD = 6,
  COLORINDEX_COMMENT = 7,
  COLORINDEX_NUMBER = 8,
  COLORINDEX_OPERATOR = 9,
  COLORINDEX_STRING = 10,
  COLORINDEX_PREPROCESSOR = 11
};

// The class is exported, so other modules are compiled against its member offsets and virtual
// slots. Inserting, removing or reordering a data member or virtual function means rebuilding all
// of them together with this library.
class DUNMORROW_API CCrystalTextView : public CView {
  DECLARE_DYNCREATE(CCrystalTextView)

 public:
  // One colour run of a line: where it starts (byte) and its colour index.
  struct TEXTBLOCK {
    // No length is stored, so a run reaches to the start of the next one and the runs must be in
    // rising order. With starts 0, 4 and 9, the first run covers bytes 0 to 3.
    int m_nCharPos;
    int m_nColorIndex;
  };

  CCrystalTextView();
  ~CCrystalTextView() override;

  // The module holding the view's resources; null: the application's.
  static HINSTANCE s_hResourceInst;

  // Buffer.
  void AttachToBuffer(CCrystalTextBuffer* pBuf = NULL);
  void DetachFromBuffer();
  // This can be null while no buffer is attached, so test it before use, as the edit view's
  // QueryEditable does.
  CCrystalTextBuffer* GetTextBuffer() const { return m_pTextBuffer; }

  // Metrics and options.
  int GetLineHeight();
  int GetCharWidthW();
  int GetScreenLines();
  int GetScreenChars();
  int GetMarginWidth();
  int GetMaxLineLength();
  // Turns a byte position into a column by advancing each tab to the next tab stop. With tab size
  // 4 and the line "ab", tab, "c", the c is byte 3 but column 4.
  int CalculateActualOffset(int nLineIndex, int nCharIndex);
  int ApproxActualOffset(int nLineIndex, int nOffset);
  int GetTabSize();
  // The size must be above zero: the edit view's tab commands divide by it.
  void SetTabSize(int nTabSize);
  BOOL GetViewTabs();
  void SetViewTabs(BOOL bViewTabs);
  BOOL GetSelectionMargin();
  void SetSelectionMargin(BOOL bSelMargin);
  BOOL GetSmoothScroll() const { return m_bSmoothScroll; }
  void SetSmoothScroll(BOOL bSmoothScroll) { m_bSmoothScroll = bSmoothScroll; }
  int GetTopLine() const { return m_nTopLine; }
  int GetOffsetChar() const { return m_nOffsetChar; }

  // Fonts.
  void GetFont(LOGFONT& lf);
  void SetFont(const LOGFONT& lf);
  CFont* GetFont(BOOL bItalic = FALSE, BOOL bBold = FALSE);

  // Cursor and selection. Positions never rest between the two bytes of a
  // double-byte character; SetSelection moves its arguments off one.
  CPoint GetCursorPos() const { return m_ptCursorPos; }
  // Cursor, anchor and selection are set separately, and setting one does not stand in for the
  // others. The edit view's PlaceCursor shows the full sequence for a plain cursor move, ending
  // with EnsureVisible.
  void SetCursorPos(const CPoint& ptCursorPos);
  void SetAnchor(const CPoint& ptNewAnchor);
  CPoint GetAnchor() const { return m_ptAnchor; }
  // Changes pos in place, to the start of the character if bTowardsStart is set. For a character
  // in bytes 4 and 5, a position of 5 becomes 4; backspace uses this after stepping back one byte.
  void NoSelectChsMid(CPoint& pos, BOOL bTowardsStart);
  // Callers count on ptStart not lying after ptEnd, whichever way the selection was made. Two
  // equal points mean that nothing is selected.
  void GetSelection(CPoint& ptStart, CPoint& ptEnd);
  // The arguments are not const because they may be corrected, so pass copies of points that must
  // not change. Both may name the same CPoint, as in PlaceCursor.
  void SetSelection(CPoint& ptStart, CPoint& ptEnd);
  BOOL IsSelection();
  BOOL IsInsideSelection(const CPoint& ptTextPos);
  void PrepareSelBounds();
  BOOL IsInsideSelBlock(CPoint ptTextPos);
  void SelectAll();
  CPoint WordToLeft(CPoint pt);
  CPoint WordToRight(CPoint pt);
  // The result can be empty; the replace command then keeps the search text it loaded from the
  // profile.
  CString GetSelectionWord(BOOL bAtCursor, BOOL bSelect);
  void UpdateCaret();
  void ShowCursor();
  void HideCursor();
  CPoint ClientToText(const CPoint& point);
  CPoint TextToClient(const CPoint& point);
  void AdjustTextPoint(CPoint& point);
  // Set while another window has the focus but the selection must stay visible, as during the
  // replace dialog.
  void SetShowInactiveSelection(BOOL bShow) { m_bShowInactiveSelection = bShow; }
  BOOL IsFocused() const { return m_bFocused; }

  // Keyboard moves; with bSelect the selection runs from the anchor.
  void MoveLeft(BOOL bSelect);
  void MoveRight(BOOL bSelect);
  void MoveWordLeft(BOOL bSelect);
  void MoveWordRight(BOOL bSelect);
  void MoveUp(BOOL bSelect);
  void MoveDown(BOOL bSelect);
  void MovePgUp(BOOL bSelect);
  void MovePgDn(BOOL bSelect);
  void MoveHome(BOOL bSelect);
  void MoveEnd(BOOL bSelect);
  void MoveCtrlHome(BOOL bSelect);
  void MoveCtrlEnd(BOOL bSelect);

  // Keyword help.
  CScriptKeyArray* GetKeyArray() const { return m_pKeyArray; }
  CPPToolTip* GetToolTip() const { return m_pToolTip; }
  BOOL LoadKeyFile(CString path);
  // Pictures and pages of a help folder into the tip and the keyword list.
  void LoadHelpFolder(const CString& folder);
  void ShowToolTip();
  void HideToolTip();

  // Mouse, drag source and clipboard.
  BOOL IsDraggingText() const { return m_bDraggingText; }
  BOOL GetDisableDragAndDrop() const { return m_bDisableDragAndDrop; }
  void SetDisableDragAndDrop(BOOL bDDAD) { m_bDisableDragAndDrop = bDDAD; }
  void Copy();

  // Find. Texts are 8-bit (the ANSI code page); flags FIND_*.
  BOOL FindTextW(const char* pszText, const CPoint& ptStartPos, DWORD dwFlags, BOOL bWrapSearch, CPoint* pptFoundPos);
  BOOL FindTextInBlock(const char* pszText, const CPoint& ptStartPos, const CPoint& ptBlockBegin,
                       const CPoint& ptBlockEnd, DWORD dwFlags, BOOL bWrapSearch, CPoint* pptFoundPos);
  BOOL HighlightText(const CPoint& ptStartPos, int nLength);
  // Every match downward from the start within the block, as FindTextInBlock
  // finds them one after another when each search resumes at the end of the
  // match before (no wrap), each line read once.
  void FindAllInBlock(const char* pszText, const CPoint& ptStartPos, const CPoint& ptBlockBegin,
                      const CPoint& ptBlockEnd, DWORD dwFlags, std::vector<CPoint>& found);
  BOOL HasLastSearch() const { return m_bLastSearch; }
  DWORD GetLastSearchFlags() const { return m_dwLastSearchFlags; }
  // Hands out the stored pointer, not a copy. Copy the text before starting anything that can
  // change the last search.
  const char* GetLastSearchText() const { return m_pszLastFindWhat; }
  BOOL HasPlainBookmarks() const { return m_bBookmarkExist; }

  // Printing.
  void RecalcPageLayouts(CDC* pdc, CPrintInfo* pInfo);
  int PrintLineHeight(CDC* pdc, int nLine);

  // Scrolling.
  void ScrollToLine(int nNewTopLine, BOOL bNoSmoothScroll = FALSE, BOOL bTrackScrollBar = TRUE);
  void ScrollToChar(int nNewOffsetChar, BOOL bNoSmoothScroll = FALSE, BOOL bTrackScrollBar = TRUE);
  void RecalcVertScrollBar(BOOL bPositionOnly = FALSE);
  void RecalcHorzScrollBar(BOOL bPositionOnly = FALSE);
  void EnsureVisible(CPoint pt);
  CCrystalTextView* GetSiblingView(int nRow, int nCol);
  afx_msg void ScrollUp();
  afx_msg void ScrollDown();
  afx_msg void ScrollLeft();
  afx_msg void ScrollRight();

  // Drawing pieces.
  void InvalidateLines(int nLine1, int nLine2, BOOL bInvalidateMargin = FALSE);
  void ExpandChars(const char* pszChars, int nOffset, int nCount, char*& pszBuf);
  // A line's cookie is the parser state left by the lines above it, so it depends on all earlier
  // lines and not on this line's text alone.
  DWORD GetParseCookie(int nLineIndex);

  // Virtual operations, in their slot order.
  virtual void ResetView();
  virtual void PrintHeader(CDC* pdc, int nPageNum);
  virtual void PrintFooter(CDC* pdc, int nPageNum);
  virtual void GetPrintHeaderText(int nPageNum, CString& text);
  virtual void GetPrintFooterText(int nPageNum, CString& text);
  virtual void UpdateSiblingScrollPos(BOOL bVertical);
  virtual void OnUpdateSibling(CCrystalTextView* pUpdateSource, BOOL bVertical);
  virtual int GetLineCount();
  // Counts bytes without the line break. A cursor at this position is at the line's end, and
  // deleting there joins the next line.
  virtual int GetLineLength(int nLineIndex);
  virtual int GetLineActualLength(int nLineIndex);
  // Use GetLineLength as the bound and fetch the pointer again after an edit, because it may point
  // into storage that the edit replaces. Copy any bytes that are needed across a change.
  virtual char* GetLineChars(int nLineIndex);
  virtual DWORD GetLineFlags(int nLineIndex);
  virtual void GetText(const CPoint& ptStart, const CPoint& ptEnd, CString& text);
  virtual BOOL TextInClipboard();
  // Takes 8-bit text although GetText returns a wide CString, so a caller has to convert between
  // the two, as Cut does.
  virtual BOOL PutToClipboard(const char* pszText);
  virtual BOOL GetFromClipboard(CString& text);
  virtual HGLOBAL PrepareDragData();
  virtual DWORD GetDropEffect();
  virtual void OnDropSource(DWORD de);
  virtual COLORREF GetColor(int nColorIndex);
  virtual void GetLineColors(int nLineIndex, COLORREF& crBkgnd, COLORREF& crText, BOOL& bDrawWhitespace);
  virtual BOOL GetItalic(int nColorIndex);
  virtual BOOL GetBold(int nColorIndex);
  virtual void DrawSingleLine(CDC* pdc, const CRect& rect, int nLineIndex);
  virtual void DrawMargin(CDC* pdc, const CRect& rect, int nLineIndex);
  // dwCookie is the state at the start of the line and the return value the state at its end,
  // which the next line receives. This is how a comment that spans lines keeps its colour.
  virtual DWORD ParseLine(DWORD dwCookie, int nLineIndex, TEXTBLOCK* pBuf, int& nActualItems);
  virtual HINSTANCE GetResourceHandle();
  virtual CCrystalTextBuffer* LocateTextBuffer();
  // pContext may be null, and an override must test it before adjusting stored points. An
  // nLineIndex of -1 names no particular line.
  virtual void UpdateView(CCrystalTextView* pSource, CUpdateContext* pContext, DWORD dwFlags, int nLineIndex = -1);
  // A hook for derived views; the edit view adds automatic indentation here. pszText may be null.
  virtual void OnEditOperation(int nAction, const char* pszText);

  // MFC overrides.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  HACCEL GetDefaultAccelerator() override { return m_hAccel; }
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL) override;
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

 protected:
  // The state, in its declared order.
  CScriptKeyArray* m_pKeyArray;
  CPPToolTip* m_pToolTip;
  BOOL m_bLastSearch;
  DWORD m_dwLastSearchFlags;
  // Means something only while m_bLastSearch is set, together with m_dwLastSearchFlags.
  char* m_pszLastFindWhat;
  BOOL m_bCursorHidden;
  CBitmap* m_pCacheBitmap;
  int m_nLineHeight, m_nCharWidth;
  int m_nTabSize;
  BOOL m_bViewTabs;
  BOOL m_bSelMargin;
  int m_nScreenLines, m_nScreenChars;
  int m_nMaxLineLength;
  // The column that moves up and down aim for. Going from column 20 through a line of 5 columns to
  // a long line ends at column 20 again, because the short line does not overwrite this value.
  int m_nIdealCharPos;
  BOOL m_bFocused;
  // The fixed end of a selection; the cursor is the end that moves.
  CPoint m_ptAnchor;
  LOGFONTW m_lfBaseFont;
  // One slot for each pairing of italic and bold that GetFont can be asked for, 2 x 2 = 4.
  CFont* m_apFonts[4];
  // Indexed by line, with m_nParseArraySize as its bound, so the pointer and the size must change
  // together. The same holds for the line lengths and their size below.
  DWORD* m_pdwParseCookies;
  int m_nParseArraySize;
  int* m_pnActualLineLength;
  int m_nActualLengthArraySize;
  BOOL m_bPreparingToDrag;
  BOOL m_bDraggingText;
  BOOL m_bDragSelection, m_bWordSelection, m_bLineSelection;
  UINT_PTR m_nDragSelTimer;
  CPoint m_ptDrawSelStart, m_ptDrawSelEnd;
  CPoint m_ptCursorPos;
  CPoint m_ptSelStart, m_ptSelEnd;
  BOOL m_bBookmarkExist;
  CImageList* m_pIcons;
  CCrystalTextBuffer* m_pTextBuffer;
  HACCEL m_hAccel;
  // While a lock is set, a block change can touch many lines without a scroll-bar update for each.
  // Whoever sets it must clear it and then recalculate once.
  BOOL m_bVertScrollBarLocked, m_bHorzScrollBarLocked;
  CPoint m_ptDraggedTextBegin, m_ptDraggedTextEnd;
  BOOL m_bShowInactiveSelection;
  BOOL m_bDisableDragAndDrop;
  int m_nPrintPages;
  int* m_pnPages;
  CFont* m_pPrintFont;
  int m_nPrintLineHeight;
  BOOL m_bPrintHeader, m_bPrintFooter;
  CRect m_ptPageArea, m_rcPrintArea;
  int m_nTopLine, m_nOffsetChar;
  BOOL m_bSmoothScroll;
  int m_nMaxLengthLines;  // lines of the longest length, while it is known
  // Long lines laid out once per change: their columns and colour runs.
  struct CLineLayouts;
  // The struct is only declared here, so it can be created and deleted only in the source file
  // that defines it.
  CLineLayouts* m_pLayouts;

  void CalcLineCharDim();
  CSplitterWnd* GetParentSplitter() const;
  // ptOrigin is passed by reference so that the pieces of a line can follow one another from left
  // to right.
  void DrawLineHelper(CDC* pdc, CPoint& ptOrigin, const CRect& rcClip, int nColorIndex, const char* pszChars,
                      int nOffset, int nCount, CPoint ptTextPos);
  void DrawLineHelperImpl(CDC* pdc, CPoint& ptOrigin, const CRect& rcClip, const char* pszChars, int nOffset,
                          int nCount);
  void DeleteFonts();
  void ClearCaches();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pdc);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnSysColorChange();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCharLeft();
  afx_msg void OnExtCharLeft();
  afx_msg void OnCharRight();
  afx_msg void OnExtCharRight();
  afx_msg void OnWordLeft();
  afx_msg void OnExtWordLeft();
  afx_msg void OnWordRight();
  afx_msg void OnExtWordRight();
  afx_msg void OnLineUp();
  afx_msg void OnExtLineUp();
  afx_msg void OnLineDown();
  afx_msg void OnExtLineDown();
  afx_msg void OnPageUp();
  afx_msg void OnExtPageUp();
  afx_msg void OnPageDown();
  afx_msg void OnExtPageDown();
  afx_msg void OnLineEnd();
  afx_msg void OnExtLineEnd();
  afx_msg void OnHome();
  afx_msg void OnExtHome();
  afx_msg void OnTextBegin();
  afx_msg void OnExtTextBegin();
  afx_msg void OnTextEnd();
  afx_msg void OnExtTextEnd();
  afx_msg void OnEditSelectAll();
  afx_msg void OnUpdateEditSelectAll(CCmdUI* pCmdUI);
  afx_msg void OnUpdateIndicatorPosition(CCmdUI* pCmdUI);
  afx_msg void OnUpdateIndicatorCRLF(CCmdUI* pCmdUI);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnEditCopy();
  afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
  afx_msg void OnFilePageSetup();
 public:
  // Find and bookmarks (also called by the script editor's frame).
  afx_msg void OnEditFind();
  afx_msg void OnEditRepeat();
  afx_msg void OnUpdateEditRepeat(CCmdUI* pCmdUI);
  afx_msg void OnEditFindPrevious();
  afx_msg void OnUpdateEditFindPrevious(CCmdUI* pCmdUI);
  // This overload receives the command id, so one handler can serve all ten numbered bookmarks.
  // The overload without arguments below gets no number.
  afx_msg void OnToggleBookmark(UINT nCmdID);
  afx_msg void OnGoBookmark(UINT nCmdID);
  afx_msg void OnClearBookmarks();
  afx_msg void OnToggleBookmark();
  afx_msg void OnNextBookmark();
  afx_msg void OnPrevBookmark();
  afx_msg void OnClearAllBookmarks();
  afx_msg void OnUpdateNextBookmark(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePrevBookmark(CCmdUI* pCmdUI);
  afx_msg void OnUpdateClearAllBookmarks(CCmdUI* pCmdUI);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  struct LineColumns;
  struct LineColours;
  // The layout of a line as it stands: kept for long lines (until the line
  // changes), made again each time for short ones.
  const LineColumns& Columns(int nLineIndex);
  // The cookie is part of the input because the same text is coloured differently inside an open
  // comment. Do not keep the returned reference across another call, since a short line's layout
  // is made anew.
  const LineColours& Colours(int nLineIndex, DWORD dwCookie);
  // bKeepIdeal leaves m_nIdealCharPos alone, as vertical moves need; other moves set a new ideal
  // column.
  void MoveTo(const CPoint& pt, BOOL bSelect, BOOL bTowardsStart, BOOL bKeepIdeal);
  void StartDragSelection(BOOL bWord, BOOL bLine);
  void EndDragSelection();
  void StartDrag();
  void GoToLineStart(int nLine);
};
