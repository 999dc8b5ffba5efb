// The text view: construction, the buffer, metrics, fonts, painting of lines
// and margin, colour runs and the reaction to buffer changes.
#include "CCrystalTextView.h"

#include <afxext.h>
#include <ole2.h>
#include <wndscale.h>
#include <zkimagelist.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <CPPToolTip.h>

#include "STDGlobeInfo.h"
#include "ScriptKeyWord.h"
#include "StringOpr.h"
#include "TextLayout.h"

namespace {

const int kMarginWidth = 39;
const int kTabChar = 0xBB;    // the first cell of a tab, with view tabs on
const int kSpaceChar = 0x95;  // a space, with view tabs on
const int kIconCount = 15;

// Margin icons: the image index of the first flag a line carries.
const DWORD kIconFlags[kIconCount] = {LF_EXECUTION,   LF_BREAKPOINT,  LF_COMPILATION_ERROR, LF_BOOKMARK(1),
                                      LF_BOOKMARK(2), LF_BOOKMARK(3), LF_BOOKMARK(4),       LF_BOOKMARK(5),
                                      LF_BOOKMARK(6), LF_BOOKMARK(7), LF_BOOKMARK(8),       LF_BOOKMARK(9),
                                      LF_BOOKMARK(0), LF_BOOKMARKS,   LF_INVALID_BREAKPOINT};

// The column where a byte of a line starts. While a line is drawn its pieces
// come left to right, so the walk goes on from the last piece instead of the
// line's start: a long line of many colour runs costs its length once.
struct ColumnCache {
  // The address and tab size identify the line, which is enough only during one paint: later the
  // same address may hold other text. Outside a LineDrawing the cache is therefore inactive and
  // ColumnBefore counts from the start.
  bool active = false;
  const char* chars = nullptr;
  int offset = 0, column = 0, tabSize = 0;
};
ColumnCache g_columns;

// Counts one column per byte, with a tab filling up to the next stop. For "a\tb" and tab size 4,
// offset 2 gives column 4: the letter makes 1 and the tab adds 3. An offset before the cached one
// starts again at 0.
int ColumnBefore(const char* pszChars, int nOffset, int nTabSize) {
  int i = 0, column = 0;
  ColumnCache& c = g_columns;
  if (c.active && c.chars == pszChars && c.tabSize == nTabSize && c.offset <= nOffset) {
    i = c.offset;
    column = c.column;
  }
  for (; i < nOffset; i++) column += pszChars[i] == '\t' ? nTabSize - column % nTabSize : 1;
  if (c.active) c = ColumnCache{true, pszChars, nOffset, column, nTabSize};
  return column;
}

// Drawing one line: the column cache serves this line only.
struct LineDrawing {
  // Starting and clearing are tied to a scope, so the cache is also dropped when DrawSingleLine
  // returns early.
  LineDrawing() { g_columns = ColumnCache{true}; }
  ~LineDrawing() { g_columns = ColumnCache{}; }
};

// Tells whether byte i opens a double-byte character. A byte in the lead range that is last before
// end counts as a single one, so the caller does not read past its piece.
bool IsLeadByte(const char* p, int i, int end) {
  return (unsigned char)p[i] >= 0x81 && i + 1 < end && (unsigned char)p[i + 1] >= 0x40;
}

}  // namespace

// While this is NULL, resources come from the module that is current for the application.
HINSTANCE CCrystalTextView::s_hResourceInst = NULL;

IMPLEMENT_DYNCREATE(CCrystalTextView, CView)

BEGIN_MESSAGE_MAP(CCrystalTextView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
  ON_WM_MOUSEWHEEL()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_COMMAND(ID_EDIT_SCROLL_UP, &CCrystalTextView::ScrollUp)
  ON_COMMAND(ID_EDIT_SCROLL_DOWN, &CCrystalTextView::ScrollDown)
  ON_COMMAND(ID_EDIT_CHAR_LEFT, &CCrystalTextView::OnCharLeft)
  ON_COMMAND(ID_EDIT_EXT_CHAR_LEFT, &CCrystalTextView::OnExtCharLeft)
  ON_COMMAND(ID_EDIT_CHAR_RIGHT, &CCrystalTextView::OnCharRight)
  ON_COMMAND(ID_EDIT_EXT_CHAR_RIGHT, &CCrystalTextView::OnExtCharRight)
  ON_COMMAND(ID_EDIT_WORD_LEFT, &CCrystalTextView::OnWordLeft)
  ON_COMMAND(ID_EDIT_EXT_WORD_LEFT, &CCrystalTextView::OnExtWordLeft)
  ON_COMMAND(ID_EDIT_WORD_RIGHT, &CCrystalTextView::OnWordRight)
  ON_COMMAND(ID_EDIT_EXT_WORD_RIGHT, &CCrystalTextView::OnExtWordRight)
  ON_COMMAND(ID_EDIT_LINE_UP, &CCrystalTextView::OnLineUp)
  ON_COMMAND(ID_EDIT_EXT_LINE_UP, &CCrystalTextView::OnExtLineUp)
  ON_COMMAND(ID_EDIT_LINE_DOWN, &CCrystalTextView::OnLineDown)
  ON_COMMAND(ID_EDIT_EXT_LINE_DOWN, &CCrystalTextView::OnExtLineDown)
  ON_COMMAND(ID_EDIT_PAGE_UP, &CCrystalTextView::OnPageUp)
  ON_COMMAND(ID_EDIT_EXT_PAGE_UP, &CCrystalTextView::OnExtPageUp)
  ON_COMMAND(ID_EDIT_PAGE_DOWN, &CCrystalTextView::OnPageDown)
  ON_COMMAND(ID_EDIT_EXT_PAGE_DOWN, &CCrystalTextView::OnExtPageDown)
  ON_COMMAND(ID_EDIT_LINE_END, &CCrystalTextView::OnLineEnd)
  ON_COMMAND(ID_EDIT_EXT_LINE_END, &CCrystalTextView::OnExtLineEnd)
  ON_COMMAND(ID_EDIT_HOME, &CCrystalTextView::OnHome)
  ON_COMMAND(ID_EDIT_EXT_HOME, &CCrystalTextView::OnExtHome)
  ON_COMMAND(ID_EDIT_TEXT_BEGIN, &CCrystalTextView::OnTextBegin)
  ON_COMMAND(ID_EDIT_EXT_TEXT_BEGIN, &CCrystalTextView::OnExtTextBegin)
  ON_COMMAND(ID_EDIT_TEXT_END, &CCrystalTextView::OnTextEnd)
  ON_COMMAND(ID_EDIT_EXT_TEXT_END, &CCrystalTextView::OnExtTextEnd)
  ON_COMMAND(ID_EDIT_SELECT_ALL, &CCrystalTextView::OnEditSelectAll)
  ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, &CCrystalTextView::OnUpdateEditSelectAll)
  ON_UPDATE_COMMAND_UI(ID_EDIT_INDICATOR_POSITION, &CCrystalTextView::OnUpdateIndicatorPosition)
  ON_UPDATE_COMMAND_UI(ID_EDIT_INDICATOR_CRLF, &CCrystalTextView::OnUpdateIndicatorCRLF)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_TIMER()
  ON_WM_SETCURSOR()
  ON_COMMAND(ID_EDIT_COPY, &CCrystalTextView::OnEditCopy)
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CCrystalTextView::OnUpdateEditCopy)
  ON_COMMAND(ID_FILE_PAGE_SETUP, &CCrystalTextView::OnFilePageSetup)
  ON_COMMAND(ID_EDIT_FIND, &CCrystalTextView::OnEditFind)
  ON_COMMAND(ID_EDIT_REPEAT, &CCrystalTextView::OnEditRepeat)
  ON_UPDATE_COMMAND_UI(ID_EDIT_REPEAT, &CCrystalTextView::OnUpdateEditRepeat)
  ON_COMMAND(ID_EDIT_FIND_PREVIOUS, &CCrystalTextView::OnEditFindPrevious)
  ON_UPDATE_COMMAND_UI(ID_EDIT_FIND_PREVIOUS, &CCrystalTextView::OnUpdateEditFindPrevious)
  ON_COMMAND_RANGE(ID_EDIT_TOGGLE_BOOKMARK0, ID_EDIT_TOGGLE_BOOKMARK9,
                   static_cast<void (CCrystalTextView::*)(UINT)>(&CCrystalTextView::OnToggleBookmark))
  ON_COMMAND_RANGE(ID_EDIT_GO_BOOKMARK0, ID_EDIT_GO_BOOKMARK9, &CCrystalTextView::OnGoBookmark)
  ON_COMMAND(ID_EDIT_CLEAR_BOOKMARKS, &CCrystalTextView::OnClearBookmarks)
  ON_COMMAND(ID_EDIT_TOGGLE_BOOKMARK, static_cast<void (CCrystalTextView::*)()>(&CCrystalTextView::OnToggleBookmark))
  ON_COMMAND(ID_EDIT_GOTO_NEXT_BOOKMARK, &CCrystalTextView::OnNextBookmark)
  ON_COMMAND(ID_EDIT_GOTO_PREV_BOOKMARK, &CCrystalTextView::OnPrevBookmark)
  ON_COMMAND(ID_EDIT_CLEAR_ALL_BOOKMARKS, &CCrystalTextView::OnClearAllBookmarks)
  ON_UPDATE_COMMAND_UI(ID_EDIT_GOTO_NEXT_BOOKMARK, &CCrystalTextView::OnUpdateNextBookmark)
  ON_UPDATE_COMMAND_UI(ID_EDIT_GOTO_PREV_BOOKMARK, &CCrystalTextView::OnUpdatePrevBookmark)
  ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR_ALL_BOOKMARKS, &CCrystalTextView::OnUpdateClearAllBookmarks)
  ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

// --- construction -------------------------------------------------------------------------------
CCrystalTextView::CCrystalTextView()
    : m_pKeyArray(NULL),
      m_pToolTip(NULL),
      m_bLastSearch(FALSE),
      m_dwLastSearchFlags(0),
      m_pszLastFindWhat(NULL),
      m_bCursorHidden(FALSE),
      m_pCacheBitmap(NULL),
      m_nLineHeight(-1),
      m_nCharWidth(-1),
      m_nTabSize(4),
      m_bViewTabs(FALSE),
      m_bSelMargin(TRUE),
      m_nScreenLines(-1),
      m_nScreenChars(-1),
      m_nMaxLineLength(-1),
      m_nMaxLengthLines(0),
      m_nIdealCharPos(-1),
      m_bFocused(FALSE),
      m_pdwParseCookies(NULL),
      m_nParseArraySize(0),
      m_pnActualLineLength(NULL),
      m_nActualLengthArraySize(0),
      m_bPreparingToDrag(FALSE),
      m_bDraggingText(FALSE),
      m_bDragSelection(FALSE),
      m_bWordSelection(FALSE),
      m_bLineSelection(FALSE),
      m_nDragSelTimer(0),
      m_bBookmarkExist(FALSE),
      m_pIcons(NULL),
      m_pTextBuffer(NULL),
      m_hAccel(NULL),
      m_bVertScrollBarLocked(FALSE),
      m_bHorzScrollBarLocked(FALSE),
      m_bShowInactiveSelection(FALSE),
      m_bDisableDragAndDrop(FALSE),
      m_nPrintPages(0),
      m_pnPages(NULL),
      m_pPrintFont(NULL),
      m_nPrintLineHeight(0),
      m_bPrintHeader(FALSE),
      m_bPrintFooter(TRUE),
      m_nTopLine(0),
      m_nOffsetChar(0),
      m_bSmoothScroll(FALSE),
      m_pLayouts(NULL) {
  std::memset(&m_lfBaseFont, 0, sizeof(m_lfBaseFont));
  // ResetView below deletes fonts, icons, caches and layouts, so those pointers must already be
  // NULL here. There is no window yet, so it leaves the caret alone.
  for (CFont*& f : m_apFonts) f = NULL;
  ResetView();
  m_bViewTabs = FALSE;
}

// Frees the fonts and the bitmap again although OnDestroy does so, because a view whose window was
// not created does not pass through OnDestroy. Pointers already cleared there make the second pass
// harmless.
CCrystalTextView::~CCrystalTextView() {
  delete[] m_pszLastFindWhat;
  delete[] m_pdwParseCookies;
  delete[] m_pnActualLineLength;
  delete[] m_pnPages;
  if (m_pToolTip) {
    // The tooltip's window has to go before the object that wraps it.
    if (::IsWindow(m_pToolTip->m_hWnd)) m_pToolTip->DestroyWindow();
    delete m_pToolTip;
    m_pToolTip = NULL;
  }
  delete m_pKeyArray;
  m_pKeyArray = NULL;
  DeleteFonts();
  delete m_pCacheBitmap;
  delete m_pIcons;
  delete m_pLayouts;
}

HINSTANCE CCrystalTextView::GetResourceHandle() {
  return s_hResourceInst ? s_hResourceInst : AfxGetResourceHandle();
}

BOOL CCrystalTextView::PreCreateWindow(CREATESTRUCT& cs) {
  CWnd* pParent = cs.hwndParent ? CWnd::FromHandle(cs.hwndParent) : NULL;
  // A splitter supplies the scroll bars for its panes, so a view inside one must not add its own.
  if (!pParent || !pParent->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) cs.style |= WS_HSCROLL | WS_VSCROLL;
  // The class has no background brush, since OnDraw paints the whole client area. CS_DBLCLKS is
  // needed for the double-click message to arrive at all.
  cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, 0, 0, 0);
  return CView::PreCreateWindow(cs);
}

// The base font is set before anything can ask for a size, because measuring goes through GetFont
// and m_lfBaseFont. A height of 0 leaves the choice to the font mapper. Returning -1 makes the
// window creation fail.
int CCrystalTextView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  std::memset(&m_lfBaseFont, 0, sizeof(m_lfBaseFont));
  wcscpy(m_lfBaseFont.lfFaceName, L"FixedSys");
  m_lfBaseFont.lfHeight = 0;
  m_lfBaseFont.lfWeight = FW_NORMAL;
  m_lfBaseFont.lfItalic = FALSE;
  m_lfBaseFont.lfCharSet = DEFAULT_CHARSET;
  m_lfBaseFont.lfOutPrecision = 0;
  m_lfBaseFont.lfClipPrecision = 0;
  m_lfBaseFont.lfQuality = 0;
  m_lfBaseFont.lfPitchAndFamily = 0;
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  HINSTANCE hCtrl = STDGlobeInfo()->m_hCtrlInstance;
  // Without a control module there is no table, and PreTranslateMessage then passes the keys on
  // unchanged.
  m_hAccel = hCtrl ? ::LoadAcceleratorsW(hCtrl, MAKEINTRESOURCE(IDR_DEFAULT_ACCEL)) : NULL;
  // Keyword help: a balloon tip with the help folder's pictures and pages.
  if (!m_pToolTip) {
    m_pToolTip = new CPPToolTip;
    m_pToolTip->Create(this, TRUE);
  }
  if (!m_pKeyArray) m_pKeyArray = new CScriptKeyArray;
  LoadHelpFolder(STDGlobeInfo()->GetScriptHelpPath());
  return 0;
}

// The buffer lets go of the view while the window still exists, so no later change is sent to a
// destroyed view. DetachFromBuffer also resets the view, which may still update the caret at this
// point.
void CCrystalTextView::OnDestroy() {
  DetachFromBuffer();
  m_hAccel = NULL;
  CView::OnDestroy();
  DeleteFonts();
  delete m_pCacheBitmap;
  m_pCacheBitmap = NULL;
}

// Reports the background as erased. The rows are copied complete from a bitmap, so erasing first
// would just make them flicker.
BOOL CCrystalTextView::OnEraseBkgnd(CDC*) { return TRUE; }

void CCrystalTextView::OnSysColorChange() {
  CView::OnSysColorChange();
  Invalidate();
}

// The view's own key table comes before the normal handling; a key it turns into a command goes no
// further.
BOOL CCrystalTextView::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccel &&
      ::TranslateAcceleratorW(m_hWnd, m_hAccel, pMsg))
    return TRUE;
  return CView::PreTranslateMessage(pMsg);
}

// --- buffer -------------------------------------------------------------------------------------
void CCrystalTextView::AttachToBuffer(CCrystalTextBuffer* pBuf) {
  // The old buffer must forget this view before the pointer is replaced, or it would go on sending
  // updates. The new buffer has to be in place before the scroll bars are set, because they ask
  // for its line count and longest line.
  if (m_pTextBuffer) m_pTextBuffer->RemoveView(this);
  if (!pBuf) pBuf = LocateTextBuffer();
  m_pTextBuffer = pBuf;
  if (m_pTextBuffer) m_pTextBuffer->AddView(this);
  ResetView();
  // GetScrollBarCtrl yields a control when the bar is a window of its own, as in a splitter. Such
  // a bar is disabled when everything fits on the screen.
  if (CScrollBar* pVert = GetScrollBarCtrl(SB_VERT)) pVert->EnableScrollBar(GetScreenLines() >= GetLineCount() ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
  if (CScrollBar* pHorz = GetScrollBarCtrl(SB_HORZ)) pHorz->EnableScrollBar(GetScreenChars() >= GetMaxLineLength() ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
  RecalcVertScrollBar();
  RecalcHorzScrollBar();
}

// Does nothing without a buffer, so it can be called twice. The reset follows the detaching, so
// cookies and lengths computed from the old text do not outlive it.
void CCrystalTextView::DetachFromBuffer() {
  if (!m_pTextBuffer) return;
  m_pTextBuffer->RemoveView(this);
  m_pTextBuffer = NULL;
  ResetView();
}

CCrystalTextBuffer* CCrystalTextView::LocateTextBuffer() { return NULL; }

// All of this is computed from the text and built again when next asked for. The sizes go to 0
// together with the arrays, because callers check an index against them before they read.
void CCrystalTextView::ClearCaches() {
  delete[] m_pdwParseCookies;
  m_pdwParseCookies = NULL;
  m_nParseArraySize = 0;
  delete[] m_pnActualLineLength;
  m_pnActualLineLength = NULL;
  m_nActualLengthArraySize = 0;
  delete m_pLayouts;
  m_pLayouts = NULL;
}

// Puts the view back at the start of the text. A value of -1 means "not measured yet" and makes
// the matching getter compute it on its next call. The tab size returns to 4, so a caller that
// wants another must set it after attaching; the base font, the view-tabs setting and the margin
// setting are kept.
void CCrystalTextView::ResetView() {
  m_nTopLine = 0;
  m_nOffsetChar = 0;
  m_nLineHeight = -1;
  m_nCharWidth = -1;
  m_nTabSize = 4;
  m_nMaxLineLength = -1;
  m_nScreenLines = -1;
  m_nScreenChars = -1;
  m_nIdealCharPos = -1;
  m_ptAnchor = CPoint(0, 0);
  delete m_pIcons;
  m_pIcons = NULL;
  DeleteFonts();
  ClearCaches();
  m_ptCursorPos = CPoint(0, 0);
  m_ptSelStart = m_ptSelEnd = m_ptCursorPos;
  m_bDragSelection = FALSE;
  m_bVertScrollBarLocked = FALSE;
  m_bHorzScrollBarLocked = FALSE;
  if (::IsWindow(m_hWnd)) UpdateCaret();
  m_bLastSearch = FALSE;
  m_bShowInactiveSelection = FALSE;
  m_bPrintHeader = FALSE;
  m_bPrintFooter = TRUE;
  m_bBookmarkExist = FALSE;
}

// --- line access --------------------------------------------------------------------------------
int CCrystalTextView::GetLineCount() { return m_pTextBuffer ? m_pTextBuffer->GetLineCount() : 1; }

int CCrystalTextView::GetLineLength(int nLineIndex) {
  return m_pTextBuffer ? m_pTextBuffer->GetLineLength(nLineIndex) : 0;
}

char* CCrystalTextView::GetLineChars(int nLineIndex) {
  return m_pTextBuffer ? m_pTextBuffer->GetLineChars(nLineIndex) : NULL;
}

DWORD CCrystalTextView::GetLineFlags(int nLineIndex) {
  return m_pTextBuffer ? m_pTextBuffer->GetLineFlags(nLineIndex) : 0;
}

void CCrystalTextView::GetText(const CPoint& ptStart, const CPoint& ptEnd, CString& text) {
  text.Empty();
  if (!m_pTextBuffer) return;
  // Positions a caller set past the text are taken at its edge: the buffer
  // refuses them, and a copy or a drag must not fail on them.
  auto clamp = [this](CPoint pt) {
    int nLineCount = GetLineCount();
    // The line is limited first, because the limit for x is the length of that line. On the last
    // line of 10, holding 5 bytes, the position (9, 30) becomes (5, 9).
    pt.y = std::max(0, std::min((int)pt.y, nLineCount - 1));
    pt.x = std::max(0, std::min((int)pt.x, GetLineLength(pt.y)));
    return pt;
  };
  CPoint a = clamp(ptStart), b = clamp(ptEnd);
  // A start behind the end gives an empty text; the two are not swapped, so callers pass them in
  // order.
  if (b.y < a.y || (b.y == a.y && b.x < a.x)) return;
  m_pTextBuffer->GetText(a.y, a.x, b.y, b.x, text);
}

// The buffer calls this when an undo group closes, with the action and text of the last record. An
// override may edit the buffer from here.
void CCrystalTextView::OnEditOperation(int, const char*) {}

// --- metrics ------------------------------------------------------------------------------------
void CCrystalTextView::CalcLineCharDim() {
  // The cell size comes from a single "X" in the regular font. The whole view is a grid of such
  // cells, including bold and italic pieces. Both sizes are kept at 1 or more, since other methods
  // divide by them. The old font is selected back before the DC is released.
  CDC* pdc = GetDC();
  CFont* pOldFont = pdc->SelectObject(GetFont());
  CSize szCharExt = pdc->GetTextExtent(L"X", 1);
  m_nLineHeight = szCharExt.cy;
  if (m_nLineHeight < 1) m_nLineHeight = 1;
  m_nCharWidth = szCharExt.cx;
  if (m_nCharWidth < 1) m_nCharWidth = 1;
  pdc->SelectObject(pOldFont);
  ReleaseDC(pdc);
}

int CCrystalTextView::GetLineHeight() {
  if (m_nLineHeight == -1) CalcLineCharDim();
  return m_nLineHeight;
}

int CCrystalTextView::GetCharWidthW() {
  if (m_nCharWidth == -1) CalcLineCharDim();
  return m_nCharWidth;
}

// Counts whole lines, so a row cut off by the bottom edge is left out: 105 pixels at 10 a line
// give 10. OnDraw still paints that partial row.
int CCrystalTextView::GetScreenLines() {
  if (m_nScreenLines == -1) {
    CRect rect;
    GetClientRect(&rect);
    m_nScreenLines = rect.Height() / GetLineHeight();
  }
  return m_nScreenLines;
}

// The margin takes its room out of the text area, so this count is stale whenever the margin is
// switched on or off.
int CCrystalTextView::GetScreenChars() {
  if (m_nScreenChars == -1) {
    CRect rect;
    GetClientRect(&rect);
    m_nScreenChars = (rect.Width() - GetMarginWidth()) / GetCharWidthW();
  }
  return m_nScreenChars;
}

// the margin as at 96 dots an inch, so its line numbers and pictures, which
// grow with the screen, keep their room
int CCrystalTextView::GetMarginWidth() { return m_bSelMargin ? ZkScreenFromLogical(kMarginWidth) : 1; }

// Length in columns, with tabs expanded, measured once per line and kept; -1 marks a line not
// measured yet. A line beyond the end of the array is measured on each call instead of being
// stored.
int CCrystalTextView::GetLineActualLength(int nLineIndex) {
  int nLineCount = GetLineCount();
  if (nLineIndex < 0 || nLineIndex >= nLineCount) return 0;
  if (!m_pnActualLineLength) {
    m_pnActualLineLength = new int[nLineCount];
    std::fill(m_pnActualLineLength, m_pnActualLineLength + nLineCount, -1);
    m_nActualLengthArraySize = nLineCount;
  }
  if (nLineIndex < m_nActualLengthArraySize && m_pnActualLineLength[nLineIndex] >= 0)
    return m_pnActualLineLength[nLineIndex];
  // For "ab\tc" and tab size 4, the two letters make 2, the tab fills up to 4 and the last letter
  // makes 5.
  int nActualLength = 0;
  int nLength = GetLineLength(nLineIndex);
  if (nLength > 0) {
    const char* pszLine = GetLineChars(nLineIndex);
    int nTabSize = GetTabSize();
    // From tab to tab: the bytes between count one each.
    const char* p = pszLine;
    const char* const pEnd = pszLine + nLength;
    for (;;) {
      const char* pTab = static_cast<const char*>(std::memchr(p, '\t', (size_t)(pEnd - p)));
      nActualLength += (int)((pTab ? pTab : pEnd) - p);
      if (!pTab) break;
      nActualLength += nTabSize - nActualLength % nTabSize;
      // When the tab was the last byte, p now equals pEnd; the next search covers 0 bytes, finds
      // nothing and ends the loop.
      p = pTab + 1;
    }
  }
  if (nLineIndex < m_nActualLengthArraySize) m_pnActualLineLength[nLineIndex] = nActualLength;
  return nActualLength;
}

// Measures all lines once. The number of lines that share the longest length is kept as well, so
// that UpdateView can tell whether shortening one of them changes the maximum.
int CCrystalTextView::GetMaxLineLength() {
  if (m_nMaxLineLength == -1) {
    m_nMaxLineLength = 0;
    m_nMaxLengthLines = 0;
    int nLineCount = GetLineCount();
    for (int i = 0; i < nLineCount; i++) {
      int nLength = GetLineActualLength(i);
      if (nLength > m_nMaxLineLength) {
        m_nMaxLineLength = nLength;
        m_nMaxLengthLines = 1;
      } else if (nLength == m_nMaxLineLength) {
        m_nMaxLengthLines++;
      }
    }
  }
  return m_nMaxLineLength;
}

// Turns a byte index into a screen column. An index past the end gives the column of the line's
// end. With tab size 4, index 2 in "a\tb" is column 4.
int CCrystalTextView::CalculateActualOffset(int nLineIndex, int nCharIndex) {
  int nLength = GetLineLength(nLineIndex);
  if (nCharIndex > nLength) nCharIndex = nLength;
  // Long lines are looked up instead of walked byte by byte. Both ways must give the same column,
  // or the caret and the text would part at this length.
  if (nLength >= kLongLine) return Columns(nLineIndex).ColumnAt(nCharIndex);
  const char* pszChars = GetLineChars(nLineIndex);
  int nOffset = 0;
  int nTabSize = GetTabSize();
  for (int i = 0; i < nCharIndex; i++) {
    if (pszChars[i] == '\t')
      nOffset += nTabSize - nOffset % nTabSize;
    else
      nOffset++;
  }
  return nOffset;
}

// The reverse of CalculateActualOffset: the byte nearest to a column. Inside a tab the nearer side
// wins. With tab size 4 and a line starting with a tab, column 2 gives byte 0, before the tab, and
// column 3 gives byte 1, after it. A column past the end gives the line's length.
int CCrystalTextView::ApproxActualOffset(int nLineIndex, int nOffset) {
  if (nOffset == 0) return 0;
  int nLength = GetLineLength(nLineIndex);
  const char* pszChars = GetLineChars(nLineIndex);
  int nCurrentOffset = 0;
  int nTabSize = GetTabSize();
  if (nLength >= kLongLine) {
    const LineColumns& columns = Columns(nLineIndex);
    // Makes the same choice as the loop below without visiting the bytes before it, so a change to
    // the tab rule has to be made in both places.
    const int i = columns.ByteReaching(nOffset);
    if (i >= nLength) return nLength;
    return nOffset <= columns.ColumnAt(i + 1) - nTabSize / 2 ? i : i + 1;
  }
  for (int i = 0; i < nLength; i++) {
    if (pszChars[i] == '\t')
      nCurrentOffset += nTabSize - nCurrentOffset % nTabSize;
    else
      nCurrentOffset++;
    if (nCurrentOffset >= nOffset) {
      if (nOffset <= nCurrentOffset - nTabSize / 2) return i;
      return i + 1;
    }
  }
  return nLength;
}

int CCrystalTextView::GetTabSize() { return m_nTabSize; }

// Sizes below 1 are refused because the tab size is used as a divisor. The lengths in columns
// depend on it and are thrown away before the scroll bar asks for the longest line; the parse
// cookies do not depend on it and stay.
void CCrystalTextView::SetTabSize(int nTabSize) {
  if (nTabSize < 1 || m_nTabSize == nTabSize) return;
  m_nTabSize = nTabSize;
  delete[] m_pnActualLineLength;
  m_pnActualLineLength = NULL;
  m_nActualLengthArraySize = 0;
  m_nMaxLineLength = -1;
  if (::IsWindow(m_hWnd)) {
    RecalcHorzScrollBar();
    Invalidate();
  }
}

BOOL CCrystalTextView::GetViewTabs() { return m_bViewTabs; }

void CCrystalTextView::SetViewTabs(BOOL bViewTabs) {
  if (bViewTabs == m_bViewTabs) return;
  m_bViewTabs = bViewTabs;
  if (::IsWindow(m_hWnd)) Invalidate();
}

BOOL CCrystalTextView::GetSelectionMargin() { return m_bSelMargin; }

void CCrystalTextView::SetSelectionMargin(BOOL bSelMargin) {
  if (m_bSelMargin == bSelMargin) return;
  m_bSelMargin = bSelMargin;
  if (::IsWindow(m_hWnd)) {
    // Must be cleared before the scroll bar is recalculated, or the bar would use the old text
    // width.
    m_nScreenChars = -1;
    Invalidate();
    RecalcHorzScrollBar();
  }
}

// --- fonts --------------------------------------------------------------------------------------
void CCrystalTextView::DeleteFonts() {
  for (CFont*& f : m_apFonts) {
    if (f) {
      // The slots are set to NULL again, which is what makes GetFont create a fresh font.
      f->DeleteObject();
      delete f;
      f = NULL;
    }
  }
}

void CCrystalTextView::GetFont(LOGFONT& lf) { lf = m_lfBaseFont; }

// The cell size and the counts taken from it no longer hold for a new font. The cached bitmap is
// one row high, and OnDraw creates it only when it is missing, so it must go too. All this comes
// before the scroll bars, which measure again.
void CCrystalTextView::SetFont(const LOGFONT& lf) {
  m_lfBaseFont = lf;
  m_nScreenLines = -1;
  m_nScreenChars = -1;
  m_nCharWidth = -1;
  m_nLineHeight = -1;
  delete m_pCacheBitmap;
  m_pCacheBitmap = NULL;
  DeleteFonts();
  if (::IsWindow(m_hWnd)) {
    RecalcVertScrollBar();
    RecalcHorzScrollBar();
    UpdateCaret();
    Invalidate();
  }
}

// The index is 1 for bold plus 2 for italic, so bold italic uses slot 3. Fonts are created at
// first use. Weight and slant of m_lfBaseFont are overwritten from the arguments, so those two
// values of the font given to SetFont have no effect on the result.
CFont* CCrystalTextView::GetFont(BOOL bItalic, BOOL bBold) {
  int nIndex = 0;
  if (bBold) nIndex |= 1;
  if (bItalic) nIndex |= 2;
  if (!m_apFonts[nIndex]) {
    CFont* pFont = new CFont;
    m_lfBaseFont.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    m_lfBaseFont.lfItalic = (BYTE)bItalic;
    if (pFont->CreateFontIndirect(&m_lfBaseFont)) {
      m_apFonts[nIndex] = pFont;
    } else {
      delete pFont;
      // This font belongs to the window, so it is not put into m_apFonts, whose fonts DeleteFonts
      // deletes.
      return CWnd::GetFont();
    }
  }
  return m_apFonts[nIndex];
}

// --- colours ------------------------------------------------------------------------------------
COLORREF CCrystalTextView::GetColor(int nColorIndex) {
  switch (nColorIndex) {
    case COLORINDEX_WHITESPACE:
    case COLORINDEX_BKGND:
      return ::GetSysColor(COLOR_WINDOW);
    case COLORINDEX_NORMALTEXT:
      return ::GetSysColor(COLOR_WINDOWTEXT);
    case COLORINDEX_SELMARGIN:
      return RGB(225, 225, 225);
    case COLORINDEX_SELBKGND:
      return RGB(0, 0, 0);
    case COLORINDEX_SELTEXT:
      return RGB(255, 255, 255);
    case COLORINDEX_KEYWORD:
      return RGB(0, 0, 255);
    case COLORINDEX_COMMENT:
      return RGB(128, 128, 128);
    case COLORINDEX_NUMBER:
      return RGB(128, 0, 0);
    case COLORINDEX_OPERATOR:
      return RGB(0, 0, 0);
    case COLORINDEX_STRING:
      return RGB(255, 0, 0);
    case COLORINDEX_PREPROCESSOR:
      return RGB(0, 128, 192);
  }
  // An index without a case above comes out red, the same colour as strings.
  return RGB(255, 0, 0);
}

// Flags are tested in order of rank: a line with both an execution mark and a breakpoint is green,
// not red. Without any of them both colours are CLR_NONE, and DrawSingleLine then takes the window
// background and the colours of the single runs.
void CCrystalTextView::GetLineColors(int nLineIndex, COLORREF& crBkgnd, COLORREF& crText, BOOL& bDrawWhitespace) {
  DWORD dwLineFlags = GetLineFlags(nLineIndex);
  bDrawWhitespace = TRUE;
  crText = RGB(255, 255, 255);
  if (dwLineFlags & LF_EXECUTION) {
    crBkgnd = RGB(0, 128, 0);
    return;
  }
  if (dwLineFlags & LF_BREAKPOINT) {
    crBkgnd = RGB(255, 0, 0);
    return;
  }
  if (dwLineFlags & LF_INVALID_BREAKPOINT) {
    crBkgnd = RGB(128, 128, 0);
    return;
  }
  crBkgnd = CLR_NONE;
  crText = CLR_NONE;
  bDrawWhitespace = FALSE;
}

BOOL CCrystalTextView::GetItalic(int) { return FALSE; }
BOOL CCrystalTextView::GetBold(int) { return FALSE; }

// --- parsing ------------------------------------------------------------------------------------
DWORD CCrystalTextView::ParseLine(DWORD, int, TEXTBLOCK*, int&) { return 0; }

// A line's cookie is the parser's state at its end and the starting state of the next line. The
// missing ones are filled in from the nearest known line above: with 0 to 4 known, asking for 7
// parses 5, 6 and 7. An index of -1 gives 0, the state before the first line.
DWORD CCrystalTextView::GetParseCookie(int nLineIndex) {
  int nLineCount = GetLineCount();
  if (!m_pdwParseCookies) {
    m_nParseArraySize = nLineCount;
    m_pdwParseCookies = new DWORD[nLineCount];
    // The value -1 marks a line not parsed yet. A ParseLine that returned it as a real state would
    // have its line parsed again on each request.
    std::fill(m_pdwParseCookies, m_pdwParseCookies + nLineCount, (DWORD)-1);
  }
  if (nLineIndex < 0) return 0;
  if (nLineIndex >= m_nParseArraySize) nLineIndex = m_nParseArraySize - 1;
  if (nLineIndex < 0) return 0;
  if (m_pdwParseCookies[nLineIndex] != (DWORD)-1) return m_pdwParseCookies[nLineIndex];
  int L = nLineIndex;
  while (L >= 0 && m_pdwParseCookies[L] == (DWORD)-1) L--;
  L++;
  int nBlocks;
  while (L <= nLineIndex) {
    DWORD dwCookie = 0;
    if (L > 0) dwCookie = m_pdwParseCookies[L - 1];
    // The NULL block array asks for the state alone, without colour runs.
    m_pdwParseCookies[L] = ParseLine(dwCookie, L, NULL, nBlocks);
    L++;
  }
  return m_pdwParseCookies[nLineIndex];
}

// --- tab expansion and text -----------------------------------------------------------------------
void CCrystalTextView::ExpandChars(const char* pszChars, int nOffset, int nCount, char*& pszBuf) {
  // The caller gets a new array and must delete[] it, in the empty case too.
  if (nCount <= 0) {
    pszBuf = new char[1];
    pszBuf[0] = 0;
    return;
  }
  int nTabSize = GetTabSize();
  // The width of a tab depends on the column where it starts, so a piece from the middle of a line
  // needs the column before it.
  int nActualOffset = ColumnBefore(pszChars, nOffset, nTabSize);
  pszChars += nOffset;
  int nTabCount = 0;
  for (int i = 0; i < nCount; i++)
    if (pszChars[i] == '\t') nTabCount++;
  // Each tab grows to at most nTabSize bytes, one of which nCount already holds. Five bytes with
  // two tabs at size 4 need at most 5 + 6, plus 1 for the NUL.
  pszBuf = new char[nCount + nTabCount * (nTabSize - 1) + 1];
  int nCurPos = 0;
  if (nTabCount > 0 || m_bViewTabs) {
    for (int i = 0; i < nCount; i++) {
      if (pszChars[i] == '\t') {
        int nSpaces = nTabSize - (nActualOffset + nCurPos) % nTabSize;
        // The marker takes the place of one space, so the text keeps its width when the tabs are
        // made visible.
        if (m_bViewTabs) {
          pszBuf[nCurPos++] = (char)kTabChar;
          nSpaces--;
        }
        while (nSpaces-- > 0) pszBuf[nCurPos++] = ' ';
      } else {
        pszBuf[nCurPos++] = (m_bViewTabs && pszChars[i] == ' ') ? (char)kSpaceChar : pszChars[i];
      }
    }
  } else {
    std::memcpy(pszBuf, pszChars, nCount);
    nCurPos = nCount;
  }
  pszBuf[nCurPos] = 0;
}

// Draws the bytes on the view's cell grid: one cell per byte, two for a
// double-byte character, whatever the font's own advances. The view-tabs
// markers are drawn as characters of their own ("»", "•"): in GBK they
// would join the byte after them.
void CCrystalTextView::DrawLineHelperImpl(CDC* pdc, CPoint& ptOrigin, const CRect& rcClip, const char* pszChars,
                                          int nOffset, int nCount) {
  if (nCount <= 0) return;
  int nTabSize = GetTabSize();
  int nColumn = ColumnBefore(pszChars, nOffset, nTabSize);
  // The width in columns is the difference of two column counts. A tab after one letter, at tab
  // size 4, gives 4 - 1 = 3.
  int nExpanded = ColumnBefore(pszChars, nOffset + nCount, nTabSize) - nColumn;
  int nCharWidth = GetCharWidthW();
  // A piece that starts past the right edge is not drawn, but the origin still moves on by its
  // width, as callers expect.
  if (ptOrigin.x >= rcClip.right) {
    ptOrigin.x += nCharWidth * nExpanded;
    return;
  }
  // The extra cell covers a character that the right edge cuts through.
  int nMaxCells = (rcClip.right - ptOrigin.x) / nCharWidth + 1;
  int nCells = std::min(nExpanded, nMaxCells);

  // Characters of the expanded text with their cells; markers stand alone.
  std::string bytes;
  // cells and marks hold one entry per character, while bytes holds two for a double-byte one.
  // Everything after this loop relies on the two lists staying in step.
  std::vector<int> cells;
  std::vector<wchar_t> marks;
  int nCellCount = 0;
  const int nEnd = nOffset + nCount;
  // The loop stops when enough cells are filled, so the work depends on the visible width and not
  // on the length of the piece. A tab or a double-byte character may go past the count, and the
  // clipping rectangle cuts off the rest.
  for (int i = nOffset; i < nEnd && nCellCount < nCells; ++i) {
    char c = pszChars[i];
    if (c == '\t') {
      // nColumn goes on from the true column of the line, so a tab ends at the same stop wherever
      // its piece began.
      int nSpaces = nTabSize - nColumn % nTabSize;
      for (int k = 0; k < nSpaces; ++k) {
        bytes += ' ';
        cells.push_back(1);
        marks.push_back(k == 0 && m_bViewTabs ? L'\x00BB' : 0);
      }
      nColumn += nSpaces;
      nCellCount += nSpaces;
    } else if (c == ' ') {
      bytes += ' ';
      cells.push_back(1);
      marks.push_back(m_bViewTabs ? L'\x2022' : 0);
      nColumn++;
      nCellCount++;
    } else if (IsLeadByte(pszChars, i, nEnd)) {
      bytes += c;
      bytes += pszChars[++i];
      cells.push_back(2);
      marks.push_back(0);
      nColumn += 2;
      nCellCount += 2;
    } else {
      bytes += c;
      cells.push_back(1);
      marks.push_back(0);
      nColumn++;
      nCellCount++;
    }
  }
  std::wstring text;
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; })) {
    text.assign(bytes.begin(), bytes.end());  // the code page keeps ASCII as it is
  } else {
    CString wide = CharToWChar(CStringA(bytes.c_str(), (int)bytes.size()));
    // The direct result is usable only with one wide character per entry. With a different count,
    // the widths and markers after that place would go to the wrong characters.
    if (wide.GetLength() == (int)cells.size()) {
      text.assign(wide.GetString(), wide.GetLength());
    } else {
      // A byte the code page cannot read: convert character by character.
      size_t pos = 0;
      for (size_t k = 0; k < cells.size(); ++k) {
        int n = cells[k] == 2 && !marks[k] ? 2 : 1;
        CString one = CharToWChar(CStringA(bytes.c_str() + pos, n));
        text += one.GetLength() == 1 ? one[0] : L'?';
        pos += n;
      }
    }
  }
  std::vector<INT> dx(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    // Markers replace their spaces after the conversion, so they do not pass through the code
    // page.
    if (marks[k]) text[k] = marks[k];
    // The explicit widths keep the grid: at 8 pixels a cell, a double-byte character moves on by
    // 16 whatever the font says.
    dx[k] = cells[k] * nCharWidth;
  }
  if (!text.empty())
    pdc->ExtTextOut(ptOrigin.x, ptOrigin.y, ETO_CLIPPED, &rcClip, text.c_str(), (UINT)text.size(), dx.data());
  // When the piece was cut at the right edge, this puts the origin beyond it, so the pieces that
  // follow just move it further.
  ptOrigin.x += nCharWidth * std::min(nExpanded, nMaxCells);
}

// Splits a piece into the parts before, inside and after the selection. For 8 bytes starting at
// position 10 and a selection from 12 to 15 on the same line, nSelBegin is 2 and nSelEnd is 5, so
// 2, 3 and 3 bytes are drawn. The shared origin joins the parts.
void CCrystalTextView::DrawLineHelper(CDC* pdc, CPoint& ptOrigin, const CRect& rcClip, int nColorIndex,
                                      const char* pszChars, int nOffset, int nCount, CPoint ptTextPos) {
  if (nCount <= 0) return;
  if (m_bFocused || m_bShowInactiveSelection) {
    int nSelBegin = 0, nSelEnd = 0;
    // A selection that starts on an earlier line leaves nSelBegin at 0, and one that ended on an
    // earlier line leaves nSelEnd at 0. The bounds come from PrepareSelBounds, which OnDraw calls
    // before the first row.
    if (m_ptDrawSelStart.y > ptTextPos.y) {
      nSelBegin = nCount;
    } else if (m_ptDrawSelStart.y == ptTextPos.y) {
      nSelBegin = std::max(0, m_ptDrawSelStart.x - ptTextPos.x);
      nSelBegin = std::min(nSelBegin, nCount);
    }
    if (m_ptDrawSelEnd.y > ptTextPos.y) {
      nSelEnd = nCount;
    } else if (m_ptDrawSelEnd.y == ptTextPos.y) {
      nSelEnd = std::max(0, m_ptDrawSelEnd.x - ptTextPos.x);
      nSelEnd = std::min(nSelEnd, nCount);
    }
    nSelEnd = std::max(nSelEnd, nSelBegin);
    if (nSelBegin > 0) DrawLineHelperImpl(pdc, ptOrigin, rcClip, pszChars, nOffset, nSelBegin);
    if (nSelBegin < nSelEnd) {
      COLORREF crOldBk = pdc->SetBkColor(GetColor(COLORINDEX_SELBKGND));
      COLORREF crOldText = pdc->SetTextColor(GetColor(COLORINDEX_SELTEXT));
      DrawLineHelperImpl(pdc, ptOrigin, rcClip, pszChars, nOffset + nSelBegin, nSelEnd - nSelBegin);
      // The caller set these colours once for the whole line, so they have to be put back for the
      // parts that follow.
      pdc->SetBkColor(crOldBk);
      pdc->SetTextColor(crOldText);
    }
    if (nSelEnd < nCount) DrawLineHelperImpl(pdc, ptOrigin, rcClip, pszChars, nOffset + nSelEnd, nCount - nSelEnd);
  } else {
    DrawLineHelperImpl(pdc, ptOrigin, rcClip, pszChars, nOffset, nCount);
  }
  (void)nColorIndex;
}

// --- painting -----------------------------------------------------------------------------------
void CCrystalTextView::DrawSingleLine(CDC* pdc, const CRect& rc, int nLineIndex) {
  // OnDraw passes -1 for rows below the last line, which are just filled.
  if (nLineIndex == -1) {
    pdc->FillSolidRect(rc, GetColor(COLORINDEX_WHITESPACE));
    return;
  }
  BOOL bDrawWhitespace = FALSE;
  COLORREF crBkgnd, crText;
  GetLineColors(nLineIndex, crBkgnd, crText, bDrawWhitespace);
  if (crBkgnd == CLR_NONE) crBkgnd = GetColor(COLORINDEX_BKGND);

  int nLength = GetLineLength(nLineIndex);
  const int nCharWidth = GetCharWidthW();
  LineDrawing drawing;
  if (nLength == 0) {
    CRect rect = rc;
    // An empty selected line has no character to highlight, so one cell stands for its line break.
    if ((m_bFocused || m_bShowInactiveSelection) && IsInsideSelBlock(CPoint(0, nLineIndex))) {
      pdc->FillSolidRect(rect.left, rect.top, nCharWidth, rect.Height(), GetColor(COLORINDEX_SELBKGND));
      rect.left += nCharWidth;
    }
    pdc->FillSolidRect(rect, bDrawWhitespace ? crBkgnd : GetColor(COLORINDEX_WHITESPACE));
    return;
  }

  // Laid out once per change of the line; painted from the first character
  // the screen shows to the last, whatever the line's length.
  DWORD dwCookie = GetParseCookie(nLineIndex - 1);
  const LineColours& colours = Colours(nLineIndex, dwCookie);
  // The layout also yields the state at the line's end. Storing it saves the next row a parse,
  // since OnDraw goes from top to bottom.
  if (m_pdwParseCookies && nLineIndex < m_nParseArraySize) m_pdwParseCookies[nLineIndex] = colours.dwNext;
  const LineColumns& columns = Columns(nLineIndex);
  // The first piece may begin left of the visible edge, so that a character is not entered in its
  // middle. With a scroll offset of 10, a first column of 8 and cells of 8 pixels, the origin lies
  // 16 pixels left of rc, and clipping hides the surplus.
  const int nFirstByte = columns.DrawStartAtOrBefore(columns.ByteEndingAfter(m_nOffsetChar));
  const int nLastColumn = m_nOffsetChar + std::max(0, (int)rc.Width()) / nCharWidth + 1;
  // The two extra bytes keep a double-byte character at the right edge whole.
  const int nEndByte = std::min(nLength, columns.ByteEndingAfter(nLastColumn) + 2);
  const int nFirstColumn = columns.ColumnAt(nFirstByte);
  const std::vector<TEXTBLOCK>& runs = colours.runs;

  const char* pszChars = GetLineChars(nLineIndex);
  CPoint origin(rc.left + (nFirstColumn - m_nOffsetChar) * nCharWidth, rc.top);
  // The column of the first byte is known already, so the cache starts there. Otherwise the first
  // ColumnBefore would walk through everything scrolled off to the left.
  g_columns = ColumnCache{true, pszChars, nFirstByte, nFirstColumn, GetTabSize()};
  pdc->SetBkColor(crBkgnd);
  if (crText != CLR_NONE) pdc->SetTextColor(crText);
  // A colour set for the whole line, such as white on a breakpoint, wins over the colour of the
  // run; the font still follows the run.
  auto piece = [&](int nColorIndex, int nFrom, int nTo) {
    if (crText == CLR_NONE) pdc->SetTextColor(GetColor(nColorIndex));
    pdc->SelectObject(GetFont(GetItalic(nColorIndex), GetBold(nColorIndex)));
    DrawLineHelper(pdc, origin, rc, nColorIndex, pszChars, nFrom, nTo - nFrom, CPoint(nFrom, nLineIndex));
  };
  // The run holding the first byte shown, then on to the last.
  size_t i = (size_t)(std::upper_bound(runs.begin(), runs.end(), nFirstByte,
                                       [](int nByte, const TEXTBLOCK& run) { return nByte < run.m_nCharPos; }) -
                      runs.begin());
  // The search finds the first run that starts after the byte, so the one holding it is one back.
  // For runs at 0, 5 and 12 and first byte 7 it finds the third, and the step back gives the run
  // at 5.
  if (i > 0) i--;
  for (; i < runs.size() && runs[i].m_nCharPos < nEndByte; i++) {
    const int nFrom = std::max(runs[i].m_nCharPos, nFirstByte);
    // A run has no length of its own: it ends where the next begins, and the last ends with the
    // line. Both ends are then cut to the visible bytes.
    const int nTo = std::min(i + 1 < runs.size() ? runs[i + 1].m_nCharPos : nLength, nEndByte);
    if (nFrom < nTo) piece(runs[i].m_nColorIndex, nFrom, nTo);
  }
  // The rest of the line lies past the right edge.
  if (nEndByte < nLength) return;

  CRect frect = rc;
  if (origin.x > frect.left) frect.left = origin.x;
  if (frect.right > frect.left) {
    // When the selection goes on past the end of the line, one cell behind the text shows that the
    // line break is selected.
    if ((m_bFocused || m_bShowInactiveSelection) && IsInsideSelBlock(CPoint(nLength, nLineIndex))) {
      pdc->FillSolidRect(frect.left, frect.top, nCharWidth, frect.Height(), GetColor(COLORINDEX_SELBKGND));
      frect.left += nCharWidth;
    }
    if (frect.right > frect.left)
      pdc->FillSolidRect(frect, bDrawWhitespace ? crBkgnd : GetColor(COLORINDEX_WHITESPACE));
  }
}

// Rows without a line get the background and the separator, but no number or picture, so the
// margin runs down to the bottom of the window.
void CCrystalTextView::DrawMargin(CDC* pdc, const CRect& rect, int nLineIndex) {
  if (!m_bSelMargin) {
    pdc->FillSolidRect(rect, GetColor(COLORINDEX_BKGND));
    return;
  }
  pdc->FillSolidRect(rect, RGB(250, 250, 250));
  pdc->FillSolidRect(rect.left, rect.top, ZkScreenFromLogical(11), rect.Height(), GetColor(COLORINDEX_SELMARGIN));
  pdc->FillSolidRect(rect.right - 2, rect.top, 1, rect.Height(), RGB(0, 0, 0));
  if (nLineIndex < 0) return;

  CRect rcNumber = rect;
  rcNumber.top += 2;
  rcNumber.right -= ZkScreenFromLogical(5);
  COLORREF crOld = pdc->SetTextColor(RGB(0, 128, 128));
  int nOldMode = pdc->SetBkMode(TRANSPARENT);
  CGdiObject* pOldFont = pdc->SelectStockObject(ANSI_VAR_FONT);
  // Line indexes start at 0, the numbers shown at 1.
  CString number = CStringOpr::TrimZero((double)(nLineIndex + 1), -1, 1);
  pdc->DrawText(number, &rcNumber, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  if (pOldFont) pdc->SelectObject(pOldFont);
  pdc->SetBkMode(nOldMode);
  pdc->SetTextColor(crOld);

  DWORD dwLineFlags = GetLineFlags(nLineIndex);
  int nImageIndex = -1;
  // One picture is drawn per line, and the order of kIconFlags decides which. A line with an
  // execution mark and a bookmark gets picture 0, the execution mark.
  for (int i = 0; i < kIconCount; i++) {
    if (dwLineFlags & kIconFlags[i]) {
      nImageIndex = i;
      break;
    }
  }
  if (nImageIndex < 0) return;
  // The pictures are loaded when a line first needs one and again after ResetView, which deletes
  // them. The resource module is switched during loading and then restored.
  if (!m_pIcons) {
    m_pIcons = new CImageList;
    HINSTANCE hOld = AfxGetResourceHandle();
    HINSTANCE hCtrl = STDGlobeInfo()->m_hCtrlInstance;
    if (hCtrl) AfxSetResourceHandle(hCtrl);
    ZkImageListOnScreen(*m_pIcons, IDR_MARGIN_ICONS, 8, RGB(255, 255, 255));
    if (hCtrl) AfxSetResourceHandle(hOld);
  }
  // A list with fewer pictures than flags, or one that failed to load, draws nothing here.
  if (nImageIndex < m_pIcons->GetImageCount()) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(m_pIcons->GetSafeHandle(), &cx, &cy);
    CPoint pt(rect.left + 1, rect.top + (rect.Height() - cy) / 2);
    m_pIcons->Draw(pdc, nImageIndex, pt, ILD_TRANSPARENT);
  }
}

// Each row is composed in a bitmap one row high and then copied to the screen in one step, so a
// half-drawn row does not show. The selection bounds are prepared first, since the drawing of
// pieces reads them.
void CCrystalTextView::OnDraw(CDC* pdc) {
  CRect rcClient;
  GetClientRect(rcClient);
  int nLineCount = GetLineCount();
  int nLineHeight = GetLineHeight();
  PrepareSelBounds();

  CDC cacheDC;
  if (!cacheDC.CreateCompatibleDC(pdc)) return;
  // The bitmap is kept between paints with the client width and line height of this moment.
  // Whatever changes either must delete it, as SetFont does.
  if (!m_pCacheBitmap) {
    m_pCacheBitmap = new CBitmap;
    m_pCacheBitmap->CreateCompatibleBitmap(pdc, rcClient.Width(), nLineHeight);
  }
  CBitmap* pOldBitmap = cacheDC.SelectObject(m_pCacheBitmap);

  CRect rcLine = rcClient;
  rcLine.bottom = rcLine.top + nLineHeight;
  CRect rcCacheMargin(0, 0, GetMarginWidth(), nLineHeight);
  // The margin and the text share the bitmap side by side, so the text rectangle starts where the
  // margin ends.
  CRect rcCacheLine(GetMarginWidth(), 0, rcLine.Width(), nLineHeight);

  // Only the rows the update region touches are drawn: a typed character or
  // a scroll by a line repaints one row, not the window.
  CRect rcClip;
  int nClip = pdc->GetClipBox(&rcClip);
  // Without a usable clip box every row is drawn. A region of several parts is treated as its
  // bounding box, so rows between the parts are drawn as well.
  BOOL bClipped = (nClip == SIMPLEREGION || nClip == COMPLEXREGION) && !rcClip.IsRectEmpty();
  int nCurrentLine = m_nTopLine;
  // Runs to the bottom of the window and not to the last line, because nothing else clears the
  // space below the text.
  while (rcLine.top < rcClient.bottom) {
    int nLine = nCurrentLine < nLineCount ? nCurrentLine : -1;
    if (bClipped && (rcLine.bottom <= rcClip.top || rcLine.top >= rcClip.bottom)) {
      nCurrentLine++;
      rcLine.OffsetRect(0, nLineHeight);
      continue;
    }
    DrawMargin(&cacheDC, rcCacheMargin, nLine);
    DrawSingleLine(&cacheDC, rcCacheLine, nLine);
    pdc->BitBlt(rcLine.left, rcLine.top, rcLine.Width(), rcLine.Height(), &cacheDC, 0, 0, SRCCOPY);
    nCurrentLine++;
    rcLine.OffsetRect(0, nLineHeight);
  }
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back in before the DC
  // ends.
  cacheDC.SelectObject(pOldBitmap);
  cacheDC.DeleteDC();
}

void CCrystalTextView::InvalidateLines(int nLine1, int nLine2, BOOL) {
  if (!::IsWindow(m_hWnd)) return;
  CRect rcInvalid;
  GetClientRect(&rcInvalid);
  if (nLine2 == -1) {
    rcInvalid.top = (nLine1 - m_nTopLine) * GetLineHeight();
  } else {
    if (nLine2 < nLine1) std::swap(nLine1, nLine2);
    rcInvalid.top = (nLine1 - m_nTopLine) * GetLineHeight();
    rcInvalid.bottom = (nLine2 - m_nTopLine + 1) * GetLineHeight();
  }
  InvalidateRect(&rcInvalid, FALSE);
}

// --- buffer changes -----------------------------------------------------------------------------
void CCrystalTextView::UpdateView(CCrystalTextView* pSource, CUpdateContext* pContext, DWORD dwFlags,
                                  int nLineIndex) {
  (void)pSource;
  // A reset drops everything the view knew, so no finer update is needed and the remaining flags
  // are ignored.
  if (dwFlags & UPDATE_RESET) {
    ResetView();
    RecalcVertScrollBar();
    RecalcHorzScrollBar();
    return;
  }
  int nLineCount = GetLineCount();
  BOOL bMaxKnown = FALSE;
  if (dwFlags & UPDATE_SINGLELINE) {
    if (m_pdwParseCookies && nLineIndex >= 0) {
      // The state at the end of the changed line feeds the next one. An opened comment, for
      // instance, can recolour all lines below, so the cookies from here on become unknown.
      for (int i = nLineIndex; i < m_nParseArraySize; ++i) m_pdwParseCookies[i] = (DWORD)-1;
    }
    int nOldLength = -1;
    if (m_pnActualLineLength && nLineIndex >= 0 && nLineIndex < m_nActualLengthArraySize) {
      // The old length must be read before the entry is cleared, because the comparison below
      // depends on it.
      nOldLength = m_pnActualLineLength[nLineIndex];
      m_pnActualLineLength[nLineIndex] = -1;
    }
    // One line changed: the longest length stays known (with the number of
    // lines that long) unless the last longest line got shorter, so edits do
    // not measure every line again.
    if (m_nMaxLineLength >= 0 && nOldLength >= 0 && m_nActualLengthArraySize == nLineCount) {
      int nNewLength = GetLineActualLength(nLineIndex);
      if (nNewLength > m_nMaxLineLength) {
        m_nMaxLineLength = nNewLength;
        m_nMaxLengthLines = 1;
        bMaxKnown = TRUE;
      } else if (nNewLength == m_nMaxLineLength) {
        if (nOldLength != m_nMaxLineLength) m_nMaxLengthLines++;
        bMaxKnown = TRUE;
      } else {
        // With two lines of 80 columns, cutting one to 60 lowers the count to 1 and the maximum
        // stays 80. Cutting the other lowers it to 0, so the maximum is unknown and all lengths
        // are compared again.
        bMaxKnown = nOldLength != m_nMaxLineLength || --m_nMaxLengthLines > 0;
      }
    }
    InvalidateLines(nLineIndex, nLineIndex, TRUE);
  } else {
    // The update concerns nLineIndex and everything after it, and -1 stands for the whole text.
    if (nLineIndex == -1) nLineIndex = 0;
    if (m_pdwParseCookies) {
      if (m_nParseArraySize != nLineCount) {
        DWORD* pNew = new DWORD[nLineCount];
        // Entries above the change stay valid, whatever happened to the number of lines. When a
        // line is inserted at 40 into a text of 100, the first 40 cookies are kept and the other
        // 61 are marked unknown.
        int nKeep = std::min(nLineIndex, std::min(m_nParseArraySize, nLineCount));
        std::copy(m_pdwParseCookies, m_pdwParseCookies + nKeep, pNew);
        delete[] m_pdwParseCookies;
        m_pdwParseCookies = pNew;
        m_nParseArraySize = nLineCount;
      }
      for (int i = std::max(nLineIndex, 0); i < m_nParseArraySize; ++i) m_pdwParseCookies[i] = (DWORD)-1;
    }
    if (m_pnActualLineLength) {
      // The lengths are treated like the cookies. The array has to match the line count again,
      // because the single-line case above trusts the known maximum only then.
      if (m_nActualLengthArraySize != nLineCount) {
        int* pNew = new int[nLineCount];
        int nKeep = std::min(nLineIndex, std::min(m_nActualLengthArraySize, nLineCount));
        std::copy(m_pnActualLineLength, m_pnActualLineLength + nKeep, pNew);
        delete[] m_pnActualLineLength;
        m_pnActualLineLength = pNew;
        m_nActualLengthArraySize = nLineCount;
      }
      for (int i = std::max(nLineIndex, 0); i < m_nActualLengthArraySize; ++i) m_pnActualLineLength[i] = -1;
    }
    InvalidateLines(nLineIndex, -1, TRUE);
  }

  // Moves the view's positions along with the text, so that an edit made through another view does
  // not leave cursor or selection on different text.
  if (pContext) {
    pContext->AdjustPoint(m_ptCursorPos);
    pContext->AdjustPoint(m_ptAnchor);
    pContext->AdjustPoint(m_ptSelStart);
    pContext->AdjustPoint(m_ptSelEnd);
    if (m_bDraggingText) {
      pContext->AdjustPoint(m_ptDraggedTextBegin);
      pContext->AdjustPoint(m_ptDraggedTextEnd);
    }
    // The top line is adjusted as a point at column 0, so lines inserted above the screen do not
    // push the visible text away.
    CPoint ptTopLine(0, m_nTopLine);
    pContext->AdjustPoint(ptTopLine);
    m_nTopLine = ptTopLine.y;
    if (::IsWindow(m_hWnd)) UpdateCaret();
  }

  if ((dwFlags & UPDATE_VERTRANGE) && !m_bVertScrollBarLocked) RecalcVertScrollBar();
  if (dwFlags & UPDATE_HORZRANGE) {
    // Must come before the scroll bar is recalculated: -1 makes GetMaxLineLength search again,
    // while a maximum kept by the single-line case spares that search.
    if (!bMaxKnown) m_nMaxLineLength = -1;
    if (!m_bHorzScrollBarLocked) RecalcHorzScrollBar();
  }
}
