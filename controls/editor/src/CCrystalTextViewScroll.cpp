// The text view's scrolling: scroll bars, line and column moves, the wheel,
// bringing a position into view, and panes of a splitter kept in step.
#include <afxext.h>

#include <algorithm>

#include "CCrystalTextView.h"

namespace {

// Moves the view over its text; m_nTopLine and m_nOffsetChar hold the position. Scroll bar
// messages, the wheel and EnsureVisible work out a target, bring it into range and hand it to
// ScrollToLine or ScrollToChar, which set the field, shift the pixels and, if asked, move the
// scroll bar. UpdateSiblingScrollPos then makes the other panes of a splitter follow: those in the
// same row for lines, those in the same column for characters. The followers move through
// OnUpdateSibling, which passes nothing on, so a change cannot circle between panes.
const int kFirstPane = AFX_IDW_PANE_FIRST;  // 59648

}  // namespace

// The target is not clamped here, so it must already be a valid line. An unchanged position
// returns at once, without painting.
void CCrystalTextView::ScrollToLine(int nNewTopLine, BOOL bNoSmoothScroll, BOOL bTrackScrollBar) {
  if (m_nTopLine == nNewTopLine) return;
  if (bNoSmoothScroll || !m_bSmoothScroll) {
    int nScrollLines = m_nTopLine - nNewTopLine;
    m_nTopLine = nNewTopLine;
    ScrollWindow(0, nScrollLines * GetLineHeight());
    UpdateWindow();
    if (bTrackScrollBar) RecalcVertScrollBar(TRUE);
    return;
  }
  // Steps of a sixth of the distance, fixed at the start, never past the target.
  int nLineHeight = GetLineHeight();
  // The added 1 keeps the step above zero for short distances, where the loops would otherwise
  // never end. A distance of 13 gives steps of 3, 3, 3, 3 and 1.
  int nStep = std::abs(m_nTopLine - nNewTopLine) / 6 + 1;
  if (m_nTopLine > nNewTopLine) {
    while (m_nTopLine > nNewTopLine) {
      int nScrollLines = std::min(nStep, m_nTopLine - nNewTopLine);
      m_nTopLine -= nScrollLines;
      ScrollWindow(0, nScrollLines * nLineHeight);
      UpdateWindow();
      if (bTrackScrollBar) RecalcVertScrollBar(TRUE);
    }
  } else {
    while (m_nTopLine < nNewTopLine) {
      int nScrollLines = std::min(nStep, nNewTopLine - m_nTopLine);
      m_nTopLine += nScrollLines;
      ScrollWindow(0, -nScrollLines * nLineHeight);
      UpdateWindow();
      if (bTrackScrollBar) RecalcVertScrollBar(TRUE);
    }
  }
}

// The second argument is ignored: sideways moves are made in one jump.
void CCrystalTextView::ScrollToChar(int nNewOffsetChar, BOOL, BOOL bTrackScrollBar) {
  if (m_nOffsetChar == nNewOffsetChar) return;
  int nScrollChars = m_nOffsetChar - nNewOffsetChar;
  m_nOffsetChar = nNewOffsetChar;
  CRect rcScroll;
  GetClientRect(&rcScroll);
  // The margin is left out of both the scrolled and the clipping rectangle, so its icons stay in
  // place while the text moves.
  rcScroll.left += GetMarginWidth();
  ScrollWindow(nScrollChars * GetCharWidthW(), 0, &rcScroll, &rcScroll);
  UpdateWindow();
  if (bTrackScrollBar) RecalcHorzScrollBar(TRUE);
}

void CCrystalTextView::RecalcVertScrollBar(BOOL bPositionOnly) {
  if (!::IsWindow(m_hWnd)) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  if (bPositionOnly) {
    si.fMask = SIF_POS;
    si.nPos = m_nTopLine;
  } else {
    // When the whole text fits, a view still scrolled down goes back to the top; otherwise its
    // first lines would stay hidden behind a disabled bar.
    if (GetScreenLines() >= GetLineCount() && m_nTopLine > 0) {
      m_nTopLine = 0;
      Invalidate();
      UpdateCaret();
    }
    // SIF_DISABLENOSCROLL greys the bar instead of hiding it, so the client area keeps its width.
    si.fMask = SIF_DISABLENOSCROLL | SIF_PAGE | SIF_POS | SIF_RANGE;
    si.nMin = 0;
    si.nMax = GetLineCount() - 1;
    si.nPage = GetScreenLines();
    si.nPos = m_nTopLine;
  }
  SetScrollInfo(SB_VERT, &si);
}

void CCrystalTextView::RecalcHorzScrollBar(BOOL bPositionOnly) {
  if (!::IsWindow(m_hWnd)) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  if (bPositionOnly) {
    si.fMask = SIF_POS;
    si.nPos = m_nOffsetChar;
  } else {
    // The same reset as for lines, measured in characters against the longest line.
    if (GetScreenChars() >= GetMaxLineLength() && m_nOffsetChar > 0) {
      m_nOffsetChar = 0;
      Invalidate();
      UpdateCaret();
    }
    si.fMask = SIF_DISABLENOSCROLL | SIF_PAGE | SIF_POS | SIF_RANGE;
    si.nMin = 0;
    si.nMax = GetMaxLineLength() - 1;
    si.nPage = GetScreenChars();
    si.nPos = m_nOffsetChar;
  }
  SetScrollInfo(SB_HORZ, &si);
}

void CCrystalTextView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  CView::OnVScroll(nSBCode, nPos, pScrollBar);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(SB_VERT, &si);
  int nPageLines = GetScreenLines();
  int nLineCount = GetLineCount();
  int nNewTopLine;
  BOOL bDisableSmooth = TRUE;
  switch (nSBCode) {
    case SB_TOP:
      nNewTopLine = 0;
      bDisableSmooth = FALSE;
      break;
    case SB_BOTTOM:
      nNewTopLine = nLineCount - nPageLines + 1;
      bDisableSmooth = FALSE;
      break;
    case SB_LINEUP:
      nNewTopLine = m_nTopLine - 1;
      break;
    case SB_LINEDOWN:
      nNewTopLine = m_nTopLine + 1;
      break;
    case SB_PAGEUP:
      nNewTopLine = m_nTopLine - si.nPage + 1;
      bDisableSmooth = FALSE;
      break;
    case SB_PAGEDOWN:
      nNewTopLine = m_nTopLine + si.nPage - 1;
      bDisableSmooth = FALSE;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      nNewTopLine = si.nTrackPos;
      // The thumb moves without smooth steps, so that the text keeps up with the drag.
      break;
    default:
      return;
  }
  if (nNewTopLine < 0) nNewTopLine = 0;
  if (nNewTopLine >= nLineCount) nNewTopLine = nLineCount - 1;
  ScrollToLine(nNewTopLine, bDisableSmooth, TRUE);
  UpdateSiblingScrollPos(TRUE);
}

void CCrystalTextView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  CView::OnHScroll(nSBCode, nPos, pScrollBar);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(SB_HORZ, &si);
  int nPageChars = GetScreenChars();
  int nMaxLineLength = GetMaxLineLength();
  int nNewOffset;
  switch (nSBCode) {
    case SB_LEFT:
      nNewOffset = 0;
      break;
    // The horizontal codes share their values with the vertical ones, so SB_BOTTOM here is
    // SB_RIGHT and SB_LINEUP is SB_LINELEFT.
    case SB_BOTTOM:
      nNewOffset = nMaxLineLength - nPageChars + 1;
      break;
    case SB_LINEUP:
      nNewOffset = m_nOffsetChar - 1;
      break;
    case SB_LINEDOWN:
      nNewOffset = m_nOffsetChar + 1;
      break;
    case SB_PAGEUP:
      nNewOffset = m_nOffsetChar - si.nPage + 1;
      break;
    case SB_PAGEDOWN:
      nNewOffset = m_nOffsetChar + si.nPage - 1;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      nNewOffset = si.nTrackPos;
      break;
    default:
      return;
  }
  if (nNewOffset >= nMaxLineLength) nNewOffset = nMaxLineLength - 1;
  // The lower bound comes last: with a longest line of 0 the check above yields -1, and this one
  // turns it into 0.
  if (nNewOffset < 0) nNewOffset = 0;
  ScrollToChar(nNewOffset, TRUE, TRUE);
  UpdateCaret();
  UpdateSiblingScrollPos(FALSE);
}

BOOL CCrystalTextView::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  SetFocus();
  // One line for each wheel message, whatever the size of zDelta. Going through OnVScroll brings
  // the clamping and the sibling panes along.
  OnVScroll(zDelta < 0 ? SB_LINEDOWN : SB_LINEUP, 0, NULL);
  return CView::OnMouseWheel(nFlags, zDelta, pt);
}

void CCrystalTextView::EnsureVisible(CPoint pt) {
  int nSubLineCount = GetLineCount();
  int nNewTopLine = m_nTopLine;
  if (pt.y >= nNewTopLine + GetScreenLines()) nNewTopLine = pt.y - GetScreenLines() + 1;
  if (pt.y < nNewTopLine) nNewTopLine = pt.y;
  if (nNewTopLine < 0) nNewTopLine = 0;
  if (nNewTopLine >= nSubLineCount) nNewTopLine = nSubLineCount - 1;
  if (m_nTopLine != nNewTopLine) {
    ScrollToLine(nNewTopLine, FALSE, TRUE);
    UpdateSiblingScrollPos(TRUE);
  }

  int nActualPos = CalculateActualOffset(pt.y, pt.x);
  int nNewOffset = m_nOffsetChar;
  // With 80 characters on screen and an offset of 0, position 100 gives an offset of 20.
  if (nActualPos > nNewOffset + GetScreenChars()) nNewOffset = nActualPos - GetScreenChars();
  if (nActualPos < nNewOffset) nNewOffset = nActualPos;
  if (nNewOffset >= GetMaxLineLength()) nNewOffset = GetMaxLineLength() - 1;
  if (nNewOffset < 0) nNewOffset = 0;
  if (m_nOffsetChar != nNewOffset) {
    ScrollToChar(nNewOffset, FALSE, TRUE);
    UpdateCaret();
    UpdateSiblingScrollPos(FALSE);
  }
}

void CCrystalTextView::ScrollUp() {
  if (m_nTopLine > 0) {
    ScrollToLine(m_nTopLine - 1, FALSE, TRUE);
    UpdateSiblingScrollPos(TRUE);
  }
}

void CCrystalTextView::ScrollDown() {
  // The last line may become the top line, so the view can scroll past the last full page.
  if (m_nTopLine < GetLineCount() - 1) {
    ScrollToLine(m_nTopLine + 1, FALSE, TRUE);
    UpdateSiblingScrollPos(TRUE);
  }
}

void CCrystalTextView::ScrollLeft() {
  if (m_nOffsetChar > 0) {
    ScrollToChar(m_nOffsetChar - 1, FALSE, TRUE);
    UpdateCaret();
  }
}

void CCrystalTextView::ScrollRight() {
  if (m_nOffsetChar < GetMaxLineLength() - 1) {
    ScrollToChar(m_nOffsetChar + 1, FALSE, TRUE);
    UpdateCaret();
  }
}

// --- split panes --------------------------------------------------------------------------------
CSplitterWnd* CCrystalTextView::GetParentSplitter() const {
  CWnd* pParent = GetParent();
  if (pParent && pParent->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) return static_cast<CSplitterWnd*>(pParent);
  return NULL;
}

CCrystalTextView* CCrystalTextView::GetSiblingView(int nRow, int nCol) {
  CSplitterWnd* pSplitter = GetParentSplitter();
  if (!pSplitter) return NULL;
  CWnd* pWnd = pSplitter->GetDlgItem(pSplitter->IdFromRowCol(nRow, nCol));
  // A cell may have no window yet or hold one of another class; both give NULL, and callers skip
  // it.
  if (!pWnd || !pWnd->IsKindOf(RUNTIME_CLASS(CCrystalTextView))) return NULL;
  return static_cast<CCrystalTextView*>(pWnd);
}

void CCrystalTextView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  AttachToBuffer(NULL);
  CSplitterWnd* pSplitter = GetParentSplitter();
  if (!pSplitter) return;
  // A splitter numbers its panes from the first id with 16 to a row, so id 59665 gives 17, which
  // is row 1, column 1.
  int nId = GetDlgCtrlID() - kFirstPane;
  int nRow = nId / 16, nCol = nId % 16;
  // A pane in a lower row takes its character offset from the top row, and one in a right-hand
  // column its top line from the first column, so a new pane opens in step.
  if (nRow > 0) {
    if (CCrystalTextView* pSibling = GetSiblingView(0, nCol)) {
      if (pSibling != this) ScrollToChar(pSibling->m_nOffsetChar, TRUE, TRUE);
    }
  }
  if (nCol > 0) {
    if (CCrystalTextView* pSibling = GetSiblingView(nRow, 0)) {
      if (pSibling != this) ScrollToLine(pSibling->m_nTopLine, TRUE, TRUE);
    }
  }
}

void CCrystalTextView::UpdateSiblingScrollPos(BOOL bVertical) {
  CSplitterWnd* pSplitter = GetParentSplitter();
  if (!pSplitter) return;
  int nId = GetDlgCtrlID() - kFirstPane;
  int nCurrentRow = nId / 16, nCurrentCol = nId % 16;
  if (bVertical) {
    int nCols = pSplitter->GetColumnCount();
    for (int nCol = 0; nCol < nCols; nCol++) {
      if (nCol == nCurrentCol) continue;
      if (CCrystalTextView* pSibling = GetSiblingView(nCurrentRow, nCol)) pSibling->OnUpdateSibling(this, TRUE);
    }
  } else {
    int nRows = pSplitter->GetRowCount();
    for (int nRow = 0; nRow < nRows; nRow++) {
      if (nRow == nCurrentRow) continue;
      if (CCrystalTextView* pSibling = GetSiblingView(nRow, nCurrentCol)) pSibling->OnUpdateSibling(this, FALSE);
    }
  }
}

void CCrystalTextView::OnUpdateSibling(CCrystalTextView* pUpdateSource, BOOL bVertical) {
  if (pUpdateSource == this) return;
  if (bVertical) {
    if (pUpdateSource->m_nTopLine != m_nTopLine) {
      // Jumps without smooth steps and leaves the scroll bar alone.
      ScrollToLine(pUpdateSource->m_nTopLine, TRUE, FALSE);
      UpdateCaret();
    }
  } else {
    if (pUpdateSource->m_nOffsetChar != m_nOffsetChar) {
      ScrollToChar(pUpdateSource->m_nOffsetChar, TRUE, FALSE);
      UpdateCaret();
    }
  }
}

void CCrystalTextView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  delete m_pCacheBitmap;
  m_pCacheBitmap = NULL;
  // Both counts are reset before the scroll bars are recalculated, since those ask for them as
  // page sizes.
  m_nScreenLines = -1;
  m_nScreenChars = -1;
  RecalcVertScrollBar();
  RecalcHorzScrollBar();
}
