// Splitter windows (see wndsplit.h).
#include "wndsplit.h"
#include "wnddc.h"
#include <algorithm>
#include <vector>

#include "zkframeleast.h"

// Divides one window into a grid of child panes with draggable bars between them and, on request,
// scroll bars shared by a column or row. Pane windows are found by control id, which encodes row
// and column, so hiding or deleting panes means renumbering ids and shifting the size records in
// step. Splits and drags store ideal sizes; RecalcLayout turns these into the current sizes that
// placing, painting and hit testing read, so it must run after a change. A stored view class marks
// a dynamic splitter, which can split and drop panes at run time.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

namespace {
// Its least size: each column as wide and each row as high as the least
// size its panes name (the bars and borders as they are now), so a frame
// holding it keeps every pane whole; nothing across or down where no pane
// names a least size.
void SplitterLeast(CSplitterWnd* splitter, MINMAXINFO* mmi) {
  const int rows = splitter->GetRowCount(), cols = splitter->GetColumnCount();
  if (!mmi || !splitter->m_hWnd || rows <= 0 || cols <= 0) return;
  std::vector<int> wide(cols, 0), high(rows, 0), nowWide(cols, 0), nowHigh(rows, 0);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      CWnd* pane = splitter->GetPane(r, c);
      // Hidden panes take no part, so a column collapsed to nothing does not hold the frame open.
      if (!pane || !pane->IsWindowVisible()) continue;
      const CSize least = ZkLeastSizeOf(pane->m_hWnd);
      CRect at;
      pane->GetWindowRect(&at);
      wide[c] = std::max<int>(wide[c], least.cx);
      high[r] = std::max<int>(high[r], least.cy);
      nowWide[c] = std::max<int>(nowWide[c], at.Width());
      nowHigh[r] = std::max<int>(nowHigh[r], at.Height());
    }
  CRect window;
  splitter->GetWindowRect(&window);
  int roomX = 0, roomY = 0, namedX = 0, namedY = 0;
  // The room is what the columns could give up now: panes 250 and 140 wide with least widths 100
  // and 120 have 150 + 20 = 170 to spare. The sum goes negative when a pane is already below its
  // least size.
  for (int c = 0; c < cols; ++c) roomX += nowWide[c] - wide[c], namedX += wide[c];
  for (int r = 0; r < rows; ++r) roomY += nowHigh[r] - high[r], namedY += high[r];
  // Taking the room off the whole window leaves bars and borders counted without naming them: a
  // window 401 wide with 170 to spare needs 231, which is 100 + 120 and 11 of bar and borders. The
  // maximum keeps a larger limit that is already in the structure.
  if (namedX > 0) mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, window.Width() - roomX);
  if (namedY > 0) mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, window.Height() - roomY);
}
}  // namespace

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
  ZK_ON_MSG(WM_GETMINMAXINFO, SplitterLeast(p, (MINMAXINFO*)c.lParam); return 0;)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_CAPTURECHANGED()
  ON_WM_KEYDOWN()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {
// IsChildPane divides a pane's id offset by 16 and takes the remainder as its column, so a 17th
// column would read as column 0 of the next row.
const int kMaxPanes = 16;  // ids leave 16 columns per row
}

// The size arrays stay null until CreateCommon, and the layout and size accessors check for that.
// A hidden index of -1 means that nothing is hidden.
CSplitterWnd::CSplitterWnd()
    : m_pDynamicViewClass(NULL), m_nMaxRows(0), m_nMaxCols(0), m_nRows(0), m_nCols(0), m_bHasHScroll(FALSE),
      m_bHasVScroll(FALSE), m_pColInfo(NULL), m_pRowInfo(NULL), m_cxSplitter(7), m_cySplitter(7),
      m_cxBorderShare(0), m_cyBorderShare(0), m_cxSplitterGap(7), m_cySplitterGap(7), m_cxBorder(2), m_cyBorder(2),
      m_bTracking(FALSE), m_bTracking2(FALSE), m_ptTrackOffset(0, 0), m_rectLimit(0, 0, 0, 0),
      m_rectTracker(0, 0, 0, 0), m_rectTracker2(0, 0, 0, 0), m_htTrack(noHit), m_nHiddenCol(-1), m_nHiddenRow(-1) {}

CSplitterWnd::~CSplitterWnd() {
  // The window goes before the arrays, because messages handled while it is being destroyed may
  // still read the sizes.
  if (m_hWnd) DestroyWindow();
  delete[] m_pRowInfo;
  delete[] m_pColInfo;
}

// Adds no deletion of its own, so whoever made the splitter object still has to release it after
// its window has gone.
void CSplitterWnd::PostNcDestroy() { CWnd::PostNcDestroy(); }

// --- creation ----------------------------------------------------------------------------------
BOOL CSplitterWnd::CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID) {
  // Both Create functions set the maximum counts before coming here, since the arrays are sized
  // from them. A splitter that already has a window is refused.
  if (!pParentWnd || !pParentWnd->GetSafeHwnd() || m_hWnd) return FALSE;
  // An object whose window was destroyed can be created again, so arrays from the earlier round
  // are released first.
  delete[] m_pRowInfo;
  delete[] m_pColInfo;
  // The arrays exist before the window does, so a size message sent during creation finds valid
  // records.
  m_pRowInfo = new CRowColInfo[m_nMaxRows];
  m_pColInfo = new CRowColInfo[m_nMaxCols];
  for (int i = 0; i < m_nMaxRows; ++i) m_pRowInfo[i] = {sizeMin.cy, 0, 0};
  for (int i = 0; i < m_nMaxCols; ++i) m_pColInfo[i] = {sizeMin.cx, 0, 0};
  m_nHiddenCol = m_nHiddenRow = -1;
  // The splitter's own scroll styles become shared bars.
  DWORD scroll = dwStyle & (WS_HSCROLL | WS_VSCROLL);
  // Left in the style, these bits would give the window its own nonclient bars in addition to the
  // child controls made below.
  dwStyle &= ~(WS_HSCROLL | WS_VSCROLL);
  // Empty at first: the parent's layout sizes it, which lays the panes out.
  if (!CWnd::Create(NULL, NULL, dwStyle | WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pParentWnd, nID))
    return FALSE;
  // Has to follow the creation of the window, because the bars are its children; without a window
  // SetScrollStyle just notes the flags.
  SetScrollStyle(scroll);
  return TRUE;
}

BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                          DWORD dwStyle, UINT nID) {
  // A dynamic splitter splits into two at most each way.
  if (nMaxRows < 1 || nMaxRows > 2 || nMaxCols < 1 || nMaxCols > 2) return FALSE;
  // The view class is needed beyond the first pane: SplitColumn and SplitRow make their new panes
  // from it.
  if (!pContext || !pContext->m_pNewViewClass) return FALSE;
  m_nMaxRows = nMaxRows;
  m_nMaxCols = nMaxCols;
  m_nRows = m_nCols = 1;
  if (!CreateCommon(pParentWnd, sizeMin, dwStyle | SPLS_DYNAMIC_SPLIT, nID)) return FALSE;
  // From here on a non-null class is the mark of a dynamic splitter, which splitting, double
  // clicks and dropping panes by dragging all test.
  m_pDynamicViewClass = pContext->m_pNewViewClass;
  CRect rc;
  GetClientRect(&rc);
  if (!CreateView(0, 0, m_pDynamicViewClass, rc.Size(), pContext)) {
    // Without this a second attempt would be refused, as CreateCommon accepts no splitter that
    // still has a window.
    DestroyWindow();
    return FALSE;
  }
  // LayoutSizes does not read the ideal size of the last entry, so zero does no harm here. Once a
  // split puts another pane behind this one, SplitColumn or SplitRow writes a real ideal size.
  m_pColInfo[0].nIdealSize = m_pRowInfo[0].nIdealSize = 0;  // the single pane takes everything
  RecalcLayout();
  return TRUE;
}

// Makes the grid but none of its panes: the caller fills each place with CreateView, and until
// then GetPane returns NULL for it. The minimum sizes start at zero, so no column or row collapses
// for being too small unless SetColumnInfo or SetRowInfo sets a minimum.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
  if (nRows < 1 || nRows > kMaxPanes || nCols < 1 || nCols > kMaxPanes) return FALSE;
  m_nMaxRows = m_nRows = nRows;
  m_nMaxCols = m_nCols = nCols;
  m_pDynamicViewClass = NULL;
  return CreateCommon(pParentWnd, CSize(0, 0), dwStyle & ~SPLS_DYNAMIC_SPLIT, nID);
}

// Takes the document of the first view that has one, searching row by row, and falls back on the
// frame's active document. The result is NULL when there is neither.
CDocument* CSplitterWnd::PaneDocument() const {
  for (int r = 0; r < m_nRows; ++r)
    for (int c = 0; c < m_nCols; ++c) {
      CWnd* p = GetPane(r, c);
      if (p && p->IsKindOf(RUNTIME_CLASS(CView)) && ((CView*)p)->GetDocument()) return ((CView*)p)->GetDocument();
    }
  CFrameWnd* f = GetParentFrame();
  return f ? f->GetActiveDocument() : NULL;
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
  // The limits are the maximum counts, not the current ones, because a split creates its panes at
  // the index just past the current count and raises the count afterwards.
  if (!m_hWnd || row < 0 || col < 0 || row >= m_nMaxRows || col >= m_nMaxCols || !pViewClass) return FALSE;
  // A hidden pane keeps the id just past the visible ones, so a split that would need its place
  // also stops here.
  if (GetDlgItem(IdFromRowCol(row, col))) return FALSE;  // the place is taken
  // Both records are overwritten with the initial size, so a caller adding a pane to an existing
  // row or column must pass the ideal size it wants kept. Nothing is laid out here; that takes a
  // later RecalcLayout.
  m_pColInfo[col].nIdealSize = sizeInit.cx;
  m_pRowInfo[row].nIdealSize = sizeInit.cy;
  CObject* obj = pViewClass->CreateObject();
  CWnd* wnd = obj && obj->IsKindOf(RUNTIME_CLASS(CWnd)) ? (CWnd*)obj : NULL;
  if (!wnd) {
    // Reached with an object that is no window or with NULL, for which delete does nothing.
    delete obj;
    return FALSE;
  }
  // Without a context a view shows the document of the other panes.
  CCreateContext local;
  if (!pContext) {
    local.m_pCurrentDoc = PaneDocument();
    local.m_pCurrentFrame = GetParentFrame();
    pContext = &local;
  }
  BOOL isView = wnd->IsKindOf(RUNTIME_CLASS(CView));
  DWORD style = WS_CHILD | WS_VISIBLE;
  CRect rc(0, 0, sizeInit.cx, sizeInit.cy);
  if (!wnd->Create(NULL, NULL, style, rc, this, IdFromRowCol(row, col), pContext)) {
    if (!isView) delete wnd;  // a view deletes itself when it fails
    return FALSE;
  }
  // The first view made becomes the frame's active view.
  if (isView) {
    CFrameWnd* f = GetParentFrame();
    // An active view that is already set stays, so filling the remaining panes does not move the
    // activation.
    if (f && !f->GetActiveView()) f->SetActiveView((CView*)wnd, FALSE);
  }
  return TRUE;
}

// Destroys the pane's window but leaves counts, ids and size records alone; DeleteColumn and
// DeleteRow close the gap afterwards.
void CSplitterWnd::DeleteView(int row, int col) {
  CWnd* pane = GetPane(row, col);
  if (!pane) return;
  CFrameWnd* f = GetParentFrame();
  if (f && f->GetActiveView() == (CView*)pane) {
    // the focus moves to another pane first
    if (CanActivateNext()) ActivateNext();
    // The pane can still be active if there is no other pane or the next one is not a view. The
    // frame must let go of it before the window is destroyed, or it would keep a pointer to a dead
    // view.
    if (f->GetActiveView() == (CView*)pane) f->SetActiveView(NULL, FALSE);
  }
  pane->DestroyWindow();
}

// --- sizes -------------------------------------------------------------------------------------
void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
  cyCur = cyMin = 0;
  if (row < 0 || row >= m_nMaxRows || !m_pRowInfo) return;
  cyCur = m_pRowInfo[row].nCurSize;
  cyMin = m_pRowInfo[row].nMinSize;
}
// Stores the wish without moving anything, so RecalcLayout has to follow. A negative ideal size
// rejects the whole call, and the minimum stays unchanged too.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
  if (row < 0 || row >= m_nMaxRows || !m_pRowInfo || cyIdeal < 0) return;
  m_pRowInfo[row].nIdealSize = cyIdeal;
  m_pRowInfo[row].nMinSize = cyMin;
}
void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
  cxCur = cxMin = 0;
  if (col < 0 || col >= m_nMaxCols || !m_pColInfo) return;
  cxCur = m_pColInfo[col].nCurSize;
  cxMin = m_pColInfo[col].nMinSize;
}
// Works like SetRowInfo: the new width shows after the next RecalcLayout, and for the last visible
// column the ideal is not read, since that column takes what is left.
void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
  if (col < 0 || col >= m_nMaxCols || !m_pColInfo || cxIdeal < 0) return;
  m_pColInfo[col].nIdealSize = cxIdeal;
  m_pColInfo[col].nMinSize = cxMin;
}

DWORD CSplitterWnd::GetScrollStyle() const {
  return (m_bHasHScroll ? WS_HSCROLL : 0) | (m_bHasVScroll ? WS_VSCROLL : 0);
}

// The control starts without WS_VISIBLE and one pixel in size; RecalcLayout gives it its place and
// shows it.
BOOL CSplitterWnd::CreateScrollBarCtrl(DWORD dwStyle, UINT nID) {
  // Plain windows: the layer gives them a scroll-bar object when asked.
  return ::CreateWindowExW(0, L"ScrollBar", NULL, dwStyle | WS_CHILD, 0, 0, 1, 1, m_hWnd, (HMENU)(UINT_PTR)nID,
                           NULL, NULL) != NULL;
}

// Can be called repeatedly: a bar is created if it is wanted and absent, and destroyed if it is
// present and unwanted. The caller runs RecalcLayout afterwards, since the bars change the room
// left for the panes.
void CSplitterWnd::SetScrollStyle(DWORD dwStyle) {
  m_bHasHScroll = (dwStyle & WS_HSCROLL) != 0;
  m_bHasVScroll = (dwStyle & WS_VSCROLL) != 0;
  if (!m_hWnd) return;
  // One horizontal bar per column, one vertical bar per row, a size box in the corner.
  for (int c = 0; c < m_nMaxCols; ++c) {
    CWnd* sb = GetDlgItem(AFX_IDW_HSCROLL_FIRST + c);
    if (m_bHasHScroll && !sb) CreateScrollBarCtrl(SBS_HORZ, AFX_IDW_HSCROLL_FIRST + c);
    if (!m_bHasHScroll && sb) sb->DestroyWindow();
  }
  for (int r = 0; r < m_nMaxRows; ++r) {
    CWnd* sb = GetDlgItem(AFX_IDW_VSCROLL_FIRST + r);
    if (m_bHasVScroll && !sb) CreateScrollBarCtrl(SBS_VERT, AFX_IDW_VSCROLL_FIRST + r);
    if (!m_bHasVScroll && sb) sb->DestroyWindow();
  }
  CWnd* box = GetDlgItem(AFX_IDW_SIZE_BOX);
  // The corner is free just when both kinds of bar are there, so the size box comes and goes with
  // the pair.
  if (m_bHasHScroll && m_bHasVScroll && !box) CreateScrollBarCtrl(SBS_SIZEBOX, AFX_IDW_SIZE_BOX);
  if (!(m_bHasHScroll && m_bHasVScroll) && box) box->DestroyWindow();
}

// A horizontal bar belongs to a whole column and a vertical one to a whole row, so the other index
// is ignored.
CScrollBar* CSplitterWnd::GetPaneScrollBar(int nBar, int row, int col) const {
  if (nBar == SB_HORZ && m_bHasHScroll && col >= 0 && col < m_nMaxCols)
    return (CScrollBar*)GetDlgItem(AFX_IDW_HSCROLL_FIRST + col);
  if (nBar == SB_VERT && m_bHasVScroll && row >= 0 && row < m_nMaxRows)
    return (CScrollBar*)GetDlgItem(AFX_IDW_VSCROLL_FIRST + row);
  return NULL;
}

// --- panes -------------------------------------------------------------------------------------
CWnd* CSplitterWnd::GetPane(int row, int col) const {
  // Indexes past the current count are allowed up to the maximum: splits and the show and hide
  // functions use them to reach panes that are new or hidden.
  if (!m_hWnd || row < 0 || col < 0 || row >= m_nMaxRows || col >= m_nMaxCols) return NULL;
  return GetDlgItem(IdFromRowCol(row, col));
}

// Accepts direct children alone, so a control inside a pane does not count as the pane. Both
// outputs are set to -1 first and stay so on failure.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) {
  if (pRow) *pRow = -1;
  if (pCol) *pCol = -1;
  if (!pWnd || !m_hWnd || ::GetParent(pWnd->GetSafeHwnd()) != m_hWnd) return FALSE;
  int id = pWnd->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
  // An id offset of 18 means row 1, column 2. Comparing with the current counts leaves out hidden
  // panes, whose ids lie just past them.
  if (id < 0 || id / 16 >= m_nRows || id % 16 >= m_nCols) return FALSE;
  if (pRow) *pRow = id / 16;
  if (pCol) *pCol = id % 16;
  return TRUE;
}

// The frame's active view comes first; failing that, the pane that holds the keyboard focus. The
// row and column may be left untouched when the result is NULL, so test the result before using
// them.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol) {
  CWnd* pane = NULL;
  CFrameWnd* f = GetParentFrame();
  if (f && f->GetActiveView() && IsChildPane(f->GetActiveView(), pRow, pCol)) return f->GetActiveView();
  // The focus is often on a control deep inside a pane, so the search climbs to the direct child
  // of the splitter. It ends at NULL when the focus is elsewhere.
  HWND focus = ::GetFocus();
  while (focus && ::GetParent(focus) != m_hWnd) focus = ::GetParent(focus);
  if (focus) pane = CWnd::FromHandle(focus);
  if (pane && IsChildPane(pane, pRow, pCol)) return pane;
  return NULL;
}

// A window that is passed in wins over row and column. Views are activated through the frame, so
// that its record of the active view stays right; other panes just take the focus.
void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd) {
  CWnd* pane = pWnd ? pWnd : GetPane(row, col);
  if (!pane) return;
  CFrameWnd* f = GetParentFrame();
  if (f && pane->IsKindOf(RUNTIME_CLASS(CView))) f->SetActiveView((CView*)pane);
  else pane->SetFocus();
}

BOOL CSplitterWnd::CanActivateNext(BOOL) { return m_nRows * m_nCols > 1; }

void CSplitterWnd::ActivateNext(BOOL bPrev) {
  int row = 0, col = 0;
  if (!GetActivePane(&row, &col)) {
    SetActivePane(0, 0);
    return;
  }
  // Row by row, wrapping round.
  int n = m_nRows * m_nCols, i = row * m_nCols + col;
  // Adding n before subtracting keeps the remainder from going negative. In a 2 by 2 grid, going
  // back from pane 0 gives (0 + 4 - 1) % 4 = 3, the last pane, and going on from 3 gives 0.
  i = bPrev ? (i + n - 1) % n : (i + 1) % n;
  SetActivePane(i / m_nCols, i % m_nCols);
}

// --- layout ------------------------------------------------------------------------------------
void CSplitterWnd::GetInsideRect(CRect& rect) const {
  // Yields the area that panes and bars share. With a client area of 300 by 200, both scroll bars
  // 17 thick and a border of 2, it runs from 2 to 281 across and from 2 to 181 down.
  GetClientRect(&rect);
  if (m_bHasVScroll) rect.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (m_bHasHScroll) rect.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  rect.DeflateRect(m_cxBorder, m_cyBorder);
  // In a very small window the deductions exceed the client area; the clamp turns an inverted
  // rectangle into an empty one, so the widths used by the layout are not negative.
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
}

namespace {
// Hands out the space along one direction: ideal sizes while space is left,
// a size under the minimum collapses, the last one takes the rest.
void LayoutSizes(CSplitterWnd::CRowColInfo* info, int n, int space, int gap) {
  // With 300 to share, a gap of 7 and ideal sizes 100 and 20 before the last entry, where the
  // second has a minimum of 30, the first gets 100, the second collapses to 0 and the last gets
  // 300 - 107 - 7 = 186.
  int left = space;
  for (int i = 0; i < n; ++i) {
    if (i == n - 1) {
      // The last entry's minimum is not looked at; it gets the remainder even if that is tiny, and
      // zero if the others used up the space.
      info[i].nCurSize = std::max(left, 0);
      break;
    }
    int sz = std::min(info[i].nIdealSize, std::max(left, 0));
    // Just the current size drops to zero. The ideal size stays as it was, so the pane returns at
    // its old size when there is room again.
    if (sz < info[i].nMinSize) sz = 0;
    info[i].nCurSize = sz;
    // A collapsed entry still costs its gap, which keeps its bar on screen to be dragged open.
    left -= sz + gap;
  }
}
}  // namespace

// Adds up the current widths and gaps before the column, so LayoutSizes must have run since the
// last change to the records. Called with the current count it gives the position just past the
// last column plus one gap.
int CSplitterWnd::ColumnLeft(int col) const {
  CRect in;
  GetInsideRect(in);
  int x = in.left;
  for (int c = 0; c < col && c < m_nCols; ++c) x += m_pColInfo[c].nCurSize + m_cxSplitterGap;
  return x;
}

int CSplitterWnd::RowTop(int row) const {
  CRect in;
  GetInsideRect(in);
  int y = in.top;
  for (int r = 0; r < row && r < m_nRows; ++r) y += m_pRowInfo[r].nCurSize + m_cySplitterGap;
  return y;
}

void CSplitterWnd::RecalcLayout() {
  // A size message may arrive before creation is complete or after the arrays failed to be made,
  // and is then ignored.
  if (!m_hWnd || !m_pColInfo || !m_pRowInfo || m_nRows < 1 || m_nCols < 1) return;
  CRect in;
  GetInsideRect(in);
  LayoutSizes(m_pColInfo, m_nCols, in.Width(), m_cxSplitterGap);
  // Both directions are settled before any pane moves, because ColumnLeft and RowTop add up the
  // current sizes of the entries before them.
  LayoutSizes(m_pRowInfo, m_nRows, in.Height(), m_cySplitterGap);
  for (int r = 0; r < m_nRows; ++r) {
    int y = RowTop(r), cy = m_pRowInfo[r].nCurSize;
    for (int c = 0; c < m_nCols; ++c) {
      CWnd* pane = GetPane(r, c);
      // A static splitter may be laid out before CreateView has filled all its places.
      if (!pane) continue;
      int x = ColumnLeft(c), cx = m_pColInfo[c].nCurSize;
      pane->MoveWindow(x, y, cx, cy, TRUE);
      // A pane squeezed to nothing is not shown; it comes back with space.
      pane->ShowWindow(cx > 0 && cy > 0 ? SW_SHOWNA : SW_HIDE);
    }
  }
  CRect client;
  GetClientRect(&client);
  int sbx = GetSystemMetrics(SM_CXVSCROLL), sby = GetSystemMetrics(SM_CYHSCROLL);
  // Runs to the maximum count rather than the current one, so the bar of a column that was hidden
  // or deleted is hidden as well.
  for (int c = 0; c < m_nMaxCols; ++c) {
    CWnd* sb = GetDlgItem(AFX_IDW_HSCROLL_FIRST + c);
    if (!sb) continue;
    BOOL shown = c < m_nCols && m_pColInfo[c].nCurSize > 0;
    if (shown) sb->MoveWindow(ColumnLeft(c), client.bottom - sby, m_pColInfo[c].nCurSize, sby, TRUE);
    sb->ShowWindow(shown ? SW_SHOWNA : SW_HIDE);
  }
  for (int r = 0; r < m_nMaxRows; ++r) {
    CWnd* sb = GetDlgItem(AFX_IDW_VSCROLL_FIRST + r);
    if (!sb) continue;
    BOOL shown = r < m_nRows && m_pRowInfo[r].nCurSize > 0;
    if (shown) sb->MoveWindow(client.right - sbx, RowTop(r), sbx, m_pRowInfo[r].nCurSize, TRUE);
    sb->ShowWindow(shown ? SW_SHOWNA : SW_HIDE);
  }
  if (CWnd* box = GetDlgItem(AFX_IDW_SIZE_BOX)) {
    box->MoveWindow(client.right - sbx, client.bottom - sby, sbx, sby, TRUE);
    box->ShowWindow(SW_SHOWNA);
  }
  Invalidate(TRUE);
}

void CSplitterWnd::OnSize(UINT nType, int, int) {
  // A minimized window has no useful room to share out, so the last layout is kept until it is
  // restored.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

// The bar is the gap to the right of its column, over the full inside height: a column from 2 to
// 102 with a gap of 7 has its bar from 102 to 109. The last column has none and gives an empty
// rectangle, which no point can hit.
CRect CSplitterWnd::GetColumnBarRect(int col) const {
  if (col < 0 || col >= m_nCols - 1) return CRect(0, 0, 0, 0);
  CRect in;
  GetInsideRect(in);
  int x = ColumnLeft(col) + m_pColInfo[col].nCurSize;
  return CRect(x, in.top, x + m_cxSplitterGap, in.bottom);
}

CRect CSplitterWnd::GetRowBarRect(int row) const {
  if (row < 0 || row >= m_nRows - 1) return CRect(0, 0, 0, 0);
  CRect in;
  GetInsideRect(in);
  int y = RowTop(row) + m_pRowInfo[row].nCurSize;
  return CRect(in.left, y, in.right, y + m_cySplitterGap);
}

// --- painting ----------------------------------------------------------------------------------
void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) {
  if (!pDC) return;
  CRect rc = rect;
  switch (nType) {
    case splitBorder:
      pDC->Draw3dRect(rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      break;
    case splitBox:
    case splitBar:
    case splitIntersection:
      pDC->FillSolidRect(rc, GetSysColor(COLOR_BTNFACE));
      // A crossing is filled flat, without an edge, so that it wipes out the edges of the two bars
      // meeting there.
      if (nType != splitIntersection)
        pDC->Draw3dRect(rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
      break;
  }
}

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
  // The order matters: the background comes first, then the bars, then the crossings on top of
  // both.
  for (int c = 0; c < m_nCols - 1; ++c) OnDrawSplitter(&dc, splitBar, GetColumnBarRect(c));
  for (int r = 0; r < m_nRows - 1; ++r) OnDrawSplitter(&dc, splitBar, GetRowBarRect(r));
  for (int r = 0; r < m_nRows - 1; ++r)
    for (int c = 0; c < m_nCols - 1; ++c) {
      CRect cross;
      cross.IntersectRect(GetColumnBarRect(c), GetRowBarRect(r));
      OnDrawSplitter(&dc, splitIntersection, cross);
    }
  // a sunken edge round every pane
  for (int r = 0; r < m_nRows; ++r)
    for (int c = 0; c < m_nCols; ++c) {
      if (m_pColInfo[c].nCurSize <= 0 || m_pRowInfo[r].nCurSize <= 0) continue;
      CRect pane(ColumnLeft(c), RowTop(r), ColumnLeft(c) + m_pColInfo[c].nCurSize, RowTop(r) + m_pRowInfo[r].nCurSize);
      // The edge lies one pixel outside the pane, on the border or the gap, because the splitter
      // clips its children and could not draw over them.
      pane.InflateRect(1, 1);
      OnDrawSplitter(&dc, splitBorder, pane);
    }
}

// Inverting the same rectangle twice restores the screen. Each tracker drawn must therefore be
// inverted again at the same place before it moves or the drag ends.
void CSplitterWnd::OnInvertTracker(const CRect& rect) {
  if (rect.IsRectEmpty()) return;
  CClientDC dc(this);
  dc.InvertRect(rect);
}

// --- tracking ----------------------------------------------------------------------------------
int CSplitterWnd::HitTest(CPoint pt) const {
  int col = -1, row = -1;
  for (int c = 0; c < m_nCols - 1; ++c)
    if (GetColumnBarRect(c).PtInRect(pt)) col = c;
  for (int r = 0; r < m_nRows - 1; ++r)
    if (GetRowBarRect(r).PtInRect(pt)) row = r;
  // A point on both kinds of bar is a crossing, and 16 columns have at most 15 bars between them,
  // hence the factor. Row 1 with column 2 gives offset 17, which StartTracking and StopTracking
  // take apart as 17 / 15 = 1 and 17 % 15 = 2.
  if (row >= 0 && col >= 0) return splitterIntersection1 + row * 15 + col;
  // Bars between rows use the codes from vSplitterBar1, bars between columns those from
  // hSplitterBar1.
  if (row >= 0) return vSplitterBar1 + row;
  if (col >= 0) return hSplitterBar1 + col;
  return noHit;
}

void CSplitterWnd::StartTracking(int ht) {
  if (ht == noHit) return;
  CRect in;
  GetInsideRect(in);
  m_htTrack = ht;
  m_bTracking2 = FALSE;
  m_rectLimit = in;
  // The tests go from the highest range down, here and in StopTracking, so they rely on the row
  // bar codes lying below the column bar codes and those below the crossings.
  if (ht >= splitterIntersection1) {
    int i = ht - splitterIntersection1;
    // On a crossing the first tracker is the row bar and the second the column bar; MoveTracker
    // and StopTracking count on that order.
    m_rectTracker = GetRowBarRect(i / 15);
    m_rectTracker2 = GetColumnBarRect(i % 15);
    m_bTracking2 = TRUE;
  } else if (ht >= hSplitterBar1) {
    m_rectTracker = GetColumnBarRect(ht - hSplitterBar1);
  } else {
    m_rectTracker = GetRowBarRect(ht - vSplitterBar1);
  }
  m_bTracking = TRUE;
  // The capture keeps mouse messages coming when the pointer moves over a pane or out of the
  // window.
  SetCapture();
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
}

void CSplitterWnd::MoveTracker(CPoint pt) {
  CRect lim = m_rectLimit;
  // Leaves room for the bar's own width: within limits of 2 and 281 and with a gap of 7, a mouse
  // at 400 puts the bar's left edge at 274.
  pt.x = std::max(lim.left, std::min(pt.x, lim.right - m_cxSplitterGap));
  pt.y = std::max(lim.top, std::min(pt.y, lim.bottom - m_cySplitterGap));
  // The old trackers are erased while their rectangles are still unchanged; the same calls after
  // the move draw them at the new place.
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
  // The tracker's left (top) edge follows the mouse.
  BOOL rowBar = m_htTrack < hSplitterBar1 || m_bTracking2;
  BOOL colBar = (m_htTrack >= hSplitterBar1 && m_htTrack < splitterIntersection1) || m_bTracking2;
  if (m_bTracking2) {
    m_rectTracker.OffsetRect(0, pt.y - m_rectTracker.top);
    m_rectTracker2.OffsetRect(pt.x - m_rectTracker2.left, 0);
  } else if (colBar) {
    m_rectTracker.OffsetRect(pt.x - m_rectTracker.left, 0);
  } else if (rowBar) {
    m_rectTracker.OffsetRect(0, pt.y - m_rectTracker.top);
  }
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
}

void CSplitterWnd::StopTracking(BOOL bAccept) {
  if (!m_bTracking) return;
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
  // The drag is marked as over before the capture is released. Releasing it sends
  // WM_CAPTURECHANGED, and with the flag still set OnCaptureChanged would call back in here and
  // invert the trackers a second time.
  m_bTracking = FALSE;
  int ht = m_htTrack;
  m_htTrack = noHit;
  if (GetCapture() == this) ReleaseCapture();
  // A cancelled drag has changed no size record, so erasing the trackers is all it takes.
  if (!bAccept) return;
  if (ht >= splitterIntersection1) {
    int i = ht - splitterIntersection1;
    TrackRowSize(m_rectTracker.top, i / 15);
    TrackColumnSize(m_rectTracker2.left, i % 15);
  } else if (ht >= hSplitterBar1) {
    TrackColumnSize(m_rectTracker.left, ht - hSplitterBar1);
  } else if (ht >= vSplitterBar1) {
    TrackRowSize(m_rectTracker.top, ht - vSplitterBar1);
  }
  // The tracking functions store ideal sizes and move nothing unless they delete a pane, so the
  // accepted drag takes effect here.
  RecalcLayout();
}

void CSplitterWnd::TrackColumnSize(int x, int col) {
  if (col < 0 || col >= m_nCols) return;
  // The position is the left edge of the dropped bar, which is also the right edge of the column:
  // dropped at 152 with the column starting at 2, the column becomes 150 wide.
  int cx = std::max(0, x - ColumnLeft(col));
  m_pColInfo[col].nIdealSize = cx;
  // A dynamic splitter drops a column dragged under its minimum.
  if (m_pDynamicViewClass && m_nCols > 1) {
    CRect in;
    GetInsideRect(in);
    // This is what the column behind the bar would get: with the inside ending at 281, a drop at
    // 152 and a gap of 7, it is 281 - 159 = 122.
    int right = in.right - (x + m_cxSplitterGap);
    // Dragging a bar towards either side can thus remove the pane on that side. The right side is
    // tested just for the last column, which takes the remainder. A static splitter does not come
    // here, and its column merely collapses in LayoutSizes.
    if (cx < m_pColInfo[col].nMinSize) DeleteColumn(col);
    else if (col + 1 == m_nCols - 1 && right < m_pColInfo[col + 1].nMinSize) DeleteColumn(col + 1);
  }
}

// The same as TrackColumnSize for heights: the row above the bar takes the distance from its top
// to the bar, and a dynamic splitter deletes whichever side ends up under its minimum.
void CSplitterWnd::TrackRowSize(int y, int row) {
  if (row < 0 || row >= m_nRows) return;
  int cy = std::max(0, y - RowTop(row));
  m_pRowInfo[row].nIdealSize = cy;
  if (m_pDynamicViewClass && m_nRows > 1) {
    CRect in;
    GetInsideRect(in);
    int bottom = in.bottom - (y + m_cySplitterGap);
    if (cy < m_pRowInfo[row].nMinSize) DeleteRow(row);
    else if (row + 1 == m_nRows - 1 && bottom < m_pRowInfo[row + 1].nMinSize) DeleteRow(row + 1);
  }
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
  if (m_bTracking) return;
  StartTracking(HitTest(point));
}

void CSplitterWnd::OnLButtonDblClk(UINT, CPoint point) {
  // A double click on a dynamic splitter's bar removes the split.
  int ht = HitTest(point);
  if (!m_pDynamicViewClass || ht == noHit) return;
  // The pane behind the bar goes, so bar 0 deletes column 1 and the first column stays. A double
  // click on a crossing matches neither range and changes nothing.
  if (ht >= hSplitterBar1 && ht < splitterIntersection1) DeleteColumn(ht - hSplitterBar1 + 1);
  else if (ht < hSplitterBar1) DeleteRow(ht - vSplitterBar1 + 1);
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point) {
  if (m_bTracking) MoveTracker(point);
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint) { StopTracking(TRUE); }

void CSplitterWnd::OnCaptureChanged(CWnd* pWnd) {
  // Losing the mouse mid-drag cancels it.
  if (m_bTracking && pWnd != this) StopTracking(FALSE);
}

void CSplitterWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_bTracking && nChar == VK_ESCAPE) StopTracking(FALSE);
  else if (m_bTracking && nChar == VK_RETURN) StopTracking(TRUE);
  else CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

// --- dynamic splitting -------------------------------------------------------------------------
BOOL CSplitterWnd::SplitColumn(int cxBefore) {
  if (!m_pDynamicViewClass || m_nCols >= m_nMaxCols) return FALSE;
  CRect in;
  GetInsideRect(in);
  // The argument is a position in client coordinates, while sizes count from the inside edge: with
  // that edge at 2, splitting at 102 leaves 100 for the old column.
  int left = cxBefore - in.left;
  if (left < m_pColInfo[m_nCols - 1].nMinSize) return FALSE;
  // The new panes are made at the index just past the current count. The count is raised after all
  // of them exist, so a failure leaves the old layout in force.
  int col = m_nCols;
  int rest = in.Width() - left - m_cxSplitterGap;
  for (int r = 0; r < m_nRows; ++r) {
    // The row's own ideal height is passed because CreateView writes it back into the row's
    // record; any other value would change the row.
    if (!CreateView(r, col, m_pDynamicViewClass, CSize(rest, m_pRowInfo[r].nIdealSize), NULL)) {
      // Removes the panes already made in the rows above, or the half-made column would block the
      // next split.
      for (int k = 0; k < r; ++k)
        if (CWnd* p = GetPane(k, col)) p->DestroyWindow();
      return FALSE;
    }
    // the new view starts where its row's first view is
    if (CWnd* p = GetPane(r, col)) p->SendMessage(WM_INITIALUPDATE);
  }
  m_pColInfo[col - 1].nIdealSize = left;
  m_nCols++;
  RecalcLayout();
  return TRUE;
}

// SplitColumn turned by a right angle: one new pane per column goes into the row past the current
// count, which is raised once all of them exist. The column's ideal width is passed on so that
// CreateView keeps it.
BOOL CSplitterWnd::SplitRow(int cyBefore) {
  if (!m_pDynamicViewClass || m_nRows >= m_nMaxRows) return FALSE;
  CRect in;
  GetInsideRect(in);
  int top = cyBefore - in.top;
  if (top < m_pRowInfo[m_nRows - 1].nMinSize) return FALSE;
  int row = m_nRows;
  int rest = in.Height() - top - m_cySplitterGap;
  for (int c = 0; c < m_nCols; ++c) {
    if (!CreateView(row, c, m_pDynamicViewClass, CSize(m_pColInfo[c].nIdealSize, rest), NULL)) {
      for (int k = 0; k < c; ++k)
        if (CWnd* p = GetPane(row, k)) p->DestroyWindow();
      return FALSE;
    }
    if (CWnd* p = GetPane(row, c)) p->SendMessage(WM_INITIALUPDATE);
  }
  m_pRowInfo[row - 1].nIdealSize = top;
  m_nRows++;
  RecalcLayout();
  return TRUE;
}

// Moves a pane by changing its id alone; an empty place is skipped. The target id has to be free,
// or GetPane could find either of two windows, so callers choose the order of their moves
// accordingly.
void CSplitterWnd::RenumberPane(int fromRow, int fromCol, int toRow, int toCol) {
  if (CWnd* p = GetPane(fromRow, fromCol)) p->SetDlgCtrlID(IdFromRowCol(toRow, toCol));
}

void CSplitterWnd::DeleteColumn(int colDelete) {
  if (colDelete < 0 || colDelete >= m_nCols || m_nCols < 2) return;
  // The panes go while the count still includes them, so that DeleteView can hand the activation
  // on through the full grid.
  for (int r = 0; r < m_nRows; ++r) DeleteView(r, colDelete);
  // Going upwards, each pane moves into the place just vacated. The size record moves with it, so
  // the surviving column keeps its ideal and minimum size.
  for (int c = colDelete + 1; c < m_nCols; ++c) {
    for (int r = 0; r < m_nRows; ++r) RenumberPane(r, c, r, c - 1);
    m_pColInfo[c - 1] = m_pColInfo[c];
  }
  m_nCols--;
  RecalcLayout();
}

// Deletes by the same steps as DeleteColumn: destroy the panes, move later rows up together with
// their records, lower the count, then lay out. The last remaining row cannot be deleted.
void CSplitterWnd::DeleteRow(int rowDelete) {
  if (rowDelete < 0 || rowDelete >= m_nRows || m_nRows < 2) return;
  for (int c = 0; c < m_nCols; ++c) DeleteView(rowDelete, c);
  for (int r = rowDelete + 1; r < m_nRows; ++r) {
    for (int c = 0; c < m_nCols; ++c) RenumberPane(r, c, r - 1, c);
    m_pRowInfo[r - 1] = m_pRowInfo[r];
  }
  m_nRows--;
  RecalcLayout();
}

// --- hiding ------------------------------------------------------------------------------------
void CSplitterWnd::HideColumn(int colHide) {
  // One column at a time can be hidden, as a single index remembers where it belongs, and one has
  // to stay visible.
  if (m_nHiddenCol >= 0 || colHide < 0 || colHide >= m_nCols || m_nCols < 2) return;
  int row = 0, col = 0;
  // The activation leaves the column before its panes are hidden: to the next column, or to the
  // first when the last one is hidden.
  if (GetActivePane(&row, &col) && col == colHide) SetActivePane(row, colHide + 1 < m_nCols ? colHide + 1 : 0);
  // The hidden panes wait behind the visible ones, the others close ranks.
  const int last = m_nCols - 1;
  for (int r = 0; r < m_nRows; ++r) {
    CWnd* p = GetPane(r, colHide);
    if (p) {
      p->ShowWindow(SW_HIDE);
      // A parking id frees the pane's place while its neighbours move up, so no two panes share an
      // id. Hiding column 0 of A, B, C gives B 0, C 1 and finally A 2.
      p->SetDlgCtrlID(AFX_IDW_PANE_SAVE);
    }
    for (int c = colHide + 1; c <= last; ++c) RenumberPane(r, c, r, c - 1);
    if (p) p->SetDlgCtrlID(IdFromRowCol(r, last));
  }
  // The records rotate in the same way as the ids, so the hidden column's sizes wait at the index
  // where its panes are.
  CRowColInfo hidden = m_pColInfo[colHide];
  for (int c = colHide + 1; c <= last; ++c) m_pColInfo[c - 1] = m_pColInfo[c];
  m_pColInfo[last] = hidden;
  // With the count lowered, layout, painting and hit testing no longer reach the hidden panes,
  // though their windows live on.
  m_nCols--;
  m_nHiddenCol = colHide;
  RecalcLayout();
}

void CSplitterWnd::ShowColumn() {
  if (m_nHiddenCol < 0) return;
  // The hidden panes sit at the index equal to the current count, just past the visible ones.
  const int colShow = m_nHiddenCol, last = m_nCols;
  for (int r = 0; r < m_nRows; ++r) {
    CWnd* back = GetPane(r, last);
    if (back) back->SetDlgCtrlID(AFX_IDW_PANE_SAVE);
    // Runs from the right, so that each pane moves into a free place. From the left, the first
    // move would land on an id still in use.
    for (int c = last - 1; c >= colShow; --c) RenumberPane(r, c, r, c + 1);
    if (back) {
      back->SetDlgCtrlID(IdFromRowCol(r, colShow));
      back->ShowWindow(SW_SHOWNA);
    }
  }
  CRowColInfo shown = m_pColInfo[last];
  for (int c = last - 1; c >= colShow; --c) m_pColInfo[c + 1] = m_pColInfo[c];
  m_pColInfo[colShow] = shown;
  m_nCols++;
  m_nHiddenCol = -1;
  RecalcLayout();
}

// Follows HideColumn for rows: the hidden row's panes are parked, later rows move up, and the row
// waits with its sizes just past the visible ones until ShowRow.
void CSplitterWnd::HideRow(int rowHide) {
  if (m_nHiddenRow >= 0 || rowHide < 0 || rowHide >= m_nRows || m_nRows < 2) return;
  int row = 0, col = 0;
  if (GetActivePane(&row, &col) && row == rowHide) SetActivePane(rowHide + 1 < m_nRows ? rowHide + 1 : 0, col);
  const int last = m_nRows - 1;
  for (int c = 0; c < m_nCols; ++c) {
    CWnd* p = GetPane(rowHide, c);
    if (p) {
      p->ShowWindow(SW_HIDE);
      p->SetDlgCtrlID(AFX_IDW_PANE_SAVE);
    }
    for (int r = rowHide + 1; r <= last; ++r) RenumberPane(r, c, r - 1, c);
    if (p) p->SetDlgCtrlID(IdFromRowCol(last, c));
  }
  CRowColInfo hidden = m_pRowInfo[rowHide];
  for (int r = rowHide + 1; r <= last; ++r) m_pRowInfo[r - 1] = m_pRowInfo[r];
  m_pRowInfo[last] = hidden;
  m_nRows--;
  m_nHiddenRow = rowHide;
  RecalcLayout();
}

void CSplitterWnd::ShowRow() {
  if (m_nHiddenRow < 0) return;
  const int rowShow = m_nHiddenRow, last = m_nRows;
  for (int c = 0; c < m_nCols; ++c) {
    CWnd* back = GetPane(last, c);
    if (back) back->SetDlgCtrlID(AFX_IDW_PANE_SAVE);
    // Goes from the bottom up for the same reason as in ShowColumn: the lower place has to be
    // empty before the row above it moves down.
    for (int r = last - 1; r >= rowShow; --r) RenumberPane(r, c, r + 1, c);
    if (back) {
      back->SetDlgCtrlID(IdFromRowCol(rowShow, c));
      back->ShowWindow(SW_SHOWNA);
    }
  }
  CRowColInfo shown = m_pRowInfo[last];
  for (int r = last - 1; r >= rowShow; --r) m_pRowInfo[r + 1] = m_pRowInfo[r];
  m_pRowInfo[rowShow] = shown;
  m_nRows++;
  m_nHiddenRow = -1;
  RecalcLayout();
}

// --- shared scroll bars and forwarding ---------------------------------------------------------
void CSplitterWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (!pScrollBar) return;
  int col = ::GetDlgCtrlID(((CWnd*)pScrollBar)->GetSafeHwnd()) - AFX_IDW_HSCROLL_FIRST;
  if (col < 0 || col >= m_nCols) return;
  // Every pane of the column scrolls, each from the same start.
  CScrollBar* sb = GetPaneScrollBar(SB_HORZ, 0, col);
  // A pane that scrolls may move the shared bar itself. If the bar stands at 40 and a line is 10,
  // the first pane sets it to 50, and without the reset below the second would start there and go
  // to 60.
  int start = sb ? sb->GetScrollPos() : 0;
  for (int r = 0; r < m_nRows; ++r) {
    if (r > 0 && sb) sb->SetScrollPos(start, FALSE);
    if (CWnd* p = GetPane(r, col))
      p->SendMessage(WM_HSCROLL, MAKEWPARAM(nSBCode, nPos), (LPARAM)((CWnd*)pScrollBar)->GetSafeHwnd());
  }
}

// The vertical bar serves all panes of its row, so this goes across the columns and puts the bar
// back to its start before each further pane, as OnHScroll does.
void CSplitterWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (!pScrollBar) return;
  int row = ::GetDlgCtrlID(((CWnd*)pScrollBar)->GetSafeHwnd()) - AFX_IDW_VSCROLL_FIRST;
  if (row < 0 || row >= m_nRows) return;
  CScrollBar* sb = GetPaneScrollBar(SB_VERT, row, 0);
  int start = sb ? sb->GetScrollPos() : 0;
  for (int c = 0; c < m_nCols; ++c) {
    if (c > 0 && sb) sb->SetScrollPos(start, FALSE);
    if (CWnd* p = GetPane(row, c))
      p->SendMessage(WM_VSCROLL, MAKEWPARAM(nSBCode, nPos), (LPARAM)((CWnd*)pScrollBar)->GetSafeHwnd());
  }
}

BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Commands of the panes' controls go on to the frame.
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  CWnd* parent = GetParent();
  // The parent's answer decides the result: zero from it, or no parent at all, reports the command
  // as not handled.
  return parent && parent->SendMessage(WM_COMMAND, wParam, lParam) != 0;
}

BOOL CSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CWnd::OnNotify(wParam, lParam, pResult)) return TRUE;
  CWnd* parent = GetParent();
  if (!parent) return FALSE;
  *pResult = parent->SendMessage(WM_NOTIFY, wParam, lParam);
  // Once a parent has been asked, the notification counts as handled whatever it answered, and
  // that answer is in the result. The caller must therefore pass a valid result pointer.
  return TRUE;
}
