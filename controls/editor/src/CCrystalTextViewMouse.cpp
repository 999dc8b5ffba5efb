// The text view's mouse: character, word and line selection with automatic
// scrolling while the button is held, the mouse cursor, dragging the
// selection out, and the clipboard (8-bit text in the ANSI code page).
#include <afxole.h>

#include <algorithm>
#include <cstring>

#include "CCrystalTextView.h"
#include "STDGlobeInfo.h"
#include "StringOpr.h"

namespace {
// OnTimer compares the incoming id with this one, so ticks of other timers do not scroll the text.
const UINT_PTR kDragSelTimer = 1001;
const UINT kDragSelPeriod = 100;  // ms

// Strict order, line first and then byte index. Equal positions are not before each other, so
// WordSpan and LineSpan take their else branch for them.
bool Before(const CPoint& a, const CPoint& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }
}  // namespace

// Capture keeps mouse moves and the button release coming here when the pointer leaves the window.
// The timer is needed as well, since a pointer held still outside sends no moves and OnTimer must
// go on scrolling. The two flags choose the unit by which OnMouseMove and OnLButtonUp extend the
// selection; both FALSE means single characters.
void CCrystalTextView::StartDragSelection(BOOL bWord, BOOL bLine) {
  SetCapture();
  m_nDragSelTimer = SetTimer(kDragSelTimer, kDragSelPeriod, NULL);
  m_bWordSelection = bWord;
  m_bLineSelection = bLine;
  m_bDragSelection = TRUE;
}

// Undoes StartDragSelection and is called on button release and on loss of focus. Capture is
// released only if this view still holds it, so another window's capture is left alone.
void CCrystalTextView::EndDragSelection() {
  if (GetCapture() == this) ::ReleaseCapture();
  KillTimer(m_nDragSelTimer);
  m_bDragSelection = FALSE;
}

// The start of the line after a line, or the end of the last line.
static CPoint LineAfter(CCrystalTextView* pView, int nLine) {
  if (nLine < pView->GetLineCount() - 1) return CPoint(0, nLine + 1);
  return CPoint(pView->GetLineLength(nLine), nLine);
}

// Whole words from the earlier of two positions to the later one.
static void WordSpan(CCrystalTextView* pView, const CPoint& pt, const CPoint& ptAnchor, CPoint& ptStart, CPoint& ptEnd) {
  // The result is always in text order, whichever way the mouse went. In "foo bar" with the anchor
  // at 5 and the pointer at 1, the start goes back to 0 and the end forward to 7.
  if (Before(pt, ptAnchor)) {
    ptStart = pView->WordToLeft(pt);
    ptEnd = pView->WordToRight(ptAnchor);
  } else {
    ptStart = pView->WordToLeft(ptAnchor);
    ptEnd = pView->WordToRight(pt);
  }
}

// Whole lines between the anchor's line and a position's line.
static void LineSpan(CCrystalTextView* pView, const CPoint& pt, const CPoint& ptAnchor, CPoint& ptStart, CPoint& ptEnd) {
  if (Before(pt, ptAnchor)) {
    ptStart = CPoint(0, pt.y);
    ptEnd = LineAfter(pView, ptAnchor.y);
  } else {
    ptStart = LineAfter(pView, pt.y);
    ptEnd = CPoint(0, ptAnchor.y);
  }
}

// A press in the margin selects lines, or everything with Ctrl. A press on the text starts a
// character selection, or a word selection with Ctrl, and Shift keeps the old anchor. A press
// inside the selection changes nothing yet: the next move starts a drag and a release without a
// move collapses the selection.
void CCrystalTextView::OnLButtonDown(UINT nFlags, CPoint point) {
  CView::OnLButtonDown(nFlags, point);
  BOOL bShift = ::GetKeyState(VK_SHIFT) < 0;
  BOOL bControl = ::GetKeyState(VK_CONTROL) < 0;

  // The margin is tested on the raw point, because AdjustTextPoint shifts x to the right and could
  // carry it over the edge.
  if (point.x < GetMarginWidth()) {
    AdjustTextPoint(point);
    if (bControl) {
      SelectAll();
      return;
    }
    m_ptCursorPos = ClientToText(point);
    m_ptCursorPos.x = 0;
    if (!bShift) m_ptAnchor = m_ptCursorPos;
    CPoint ptStart = LineAfter(this, m_ptAnchor.y), ptEnd = m_ptCursorPos;
    UpdateCaret();
    EnsureVisible(m_ptCursorPos);
    SetSelection(ptStart, ptEnd);
    StartDragSelection(FALSE, TRUE);
    return;
  }

  AdjustTextPoint(point);
  CPoint ptText = ClientToText(point);
  // IsInsideSelBlock reads the ordered bounds that this call fills in, so it has to come first.
  PrepareSelBounds();
  if (!IsInsideSelBlock(ptText) || m_bDisableDragAndDrop) {
    m_ptCursorPos = ptText;
    if (!bShift) m_ptAnchor = m_ptCursorPos;
    CPoint ptStart, ptEnd;
    if (bControl) {
      WordSpan(this, m_ptCursorPos, m_ptAnchor, ptStart, ptEnd);
    } else {
      ptStart = m_ptAnchor;
      ptEnd = m_ptCursorPos;
    }
    m_ptCursorPos = ptEnd;
    UpdateCaret();
    EnsureVisible(m_ptCursorPos);
    SetSelection(ptStart, ptEnd);
    StartDragSelection(bControl, FALSE);
  } else {
    m_bPreparingToDrag = TRUE;
  }
}

void CCrystalTextView::OnMouseMove(UINT nFlags, CPoint point) {
  CView::OnMouseMove(nFlags, point);
  if (m_bDragSelection) {
    BOOL bInMargin = point.x < GetMarginWidth();
    AdjustTextPoint(point);
    CPoint ptNew = ClientToText(point);
    CPoint ptStart, ptEnd;
    // Line mode lasts only while the pointer stays in the margin.
    if (m_bLineSelection) {
      if (bInMargin) {
        LineSpan(this, ptNew, m_ptAnchor, ptStart, ptEnd);
        m_ptCursorPos = CPoint(0, ptNew.y);
        SetSelection(ptStart, ptEnd);
        UpdateCaret();
        return;
      }
      // Out of the margin the line selection becomes a character selection.
      ::SetCursor(::LoadCursorW(NULL, IDC_IBEAM));
      m_bWordSelection = m_bLineSelection = FALSE;
    }
    if (m_bWordSelection) {
      WordSpan(this, ptNew, m_ptAnchor, ptStart, ptEnd);
    } else {
      ptStart = m_ptAnchor;
      ptEnd = ptNew;
    }
    m_ptCursorPos = ptEnd;
    UpdateCaret();
    SetSelection(ptStart, ptEnd);
  }
  if (m_bPreparingToDrag) {
    // Cleared before the drag begins: DoDragDrop runs its own message loop until the drop, and a
    // flag still set would make a later move start a second drag.
    m_bPreparingToDrag = FALSE;
    StartDrag();
  }
}

// Drags the selection out as CF_TEXT; edits a drop makes in this buffer
// (a move onto another view of it) go into one undo group.
void CCrystalTextView::StartDrag() {
  HGLOBAL hData = PrepareDragData();
  // Nothing is selected or memory ran out. Leaving here, before BeginUndoGroup, keeps the group
  // calls paired.
  if (!hData) return;
  if (m_pTextBuffer) m_pTextBuffer->BeginUndoGroup();
  COleDataSource ds;
  // The data source takes over the memory block and frees it, so it must not be freed here.
  ds.CacheGlobalData(CF_TEXT, hData);
  // Set for the whole of DoDragDrop, so that code running during the drag can tell that the text
  // comes from this view.
  m_bDraggingText = TRUE;
  DROPEFFECT de = ds.DoDragDrop(GetDropEffect());
  if (de != DROPEFFECT_NONE) OnDropSource(de);
  m_bDraggingText = FALSE;
  if (m_pTextBuffer) m_pTextBuffer->FlushUndoGroup(this);
}

void CCrystalTextView::OnLButtonUp(UINT nFlags, CPoint point) {
  CView::OnLButtonUp(nFlags, point);
  if (m_bDragSelection) {
    AdjustTextPoint(point);
    CPoint ptNew = ClientToText(point);
    CPoint ptStart, ptEnd;
    if (m_bLineSelection) {
      LineSpan(this, ptNew, m_ptAnchor, ptStart, ptEnd);
      // LineSpan puts the start on the pointer's side in both directions, so the cursor goes
      // there.
      m_ptCursorPos = ptStart;
    } else if (m_bWordSelection) {
      WordSpan(this, ptNew, m_ptAnchor, ptStart, ptEnd);
      m_ptCursorPos = ptEnd;
    } else {
      // A character selection ends at the cursor position last set by a mouse move or a timer
      // tick; the release point is not used.
      ptStart = m_ptAnchor;
      ptEnd = m_ptCursorPos;
    }
    EnsureVisible(m_ptCursorPos);
    UpdateCaret();
    SetSelection(ptStart, ptEnd);
    EndDragSelection();
  }
  if (m_bPreparingToDrag) {
    // The button came up with no move in between, so this was a plain click inside the selection:
    // the cursor goes there and the selection becomes empty.
    m_bPreparingToDrag = FALSE;
    AdjustTextPoint(point);
    m_ptCursorPos = ClientToText(point);
    EnsureVisible(m_ptCursorPos);
    UpdateCaret();
    SetSelection(m_ptCursorPos, m_ptCursorPos);
  }
}

void CCrystalTextView::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CView::OnLButtonDblClk(nFlags, point);
  if (m_bDragSelection) return;
  AdjustTextPoint(point);
  m_ptCursorPos = ClientToText(point);
  // The anchor stays at the clicked place rather than at the word's edge. WordSpan widens it again
  // on each move, so dragging on extends by whole words in both directions.
  m_ptAnchor = m_ptCursorPos;
  CPoint ptStart = WordToLeft(m_ptCursorPos), ptEnd = WordToRight(m_ptCursorPos);
  m_ptCursorPos = ptEnd;
  UpdateCaret();
  EnsureVisible(m_ptCursorPos);
  SetSelection(ptStart, ptEnd);
  StartDragSelection(TRUE, FALSE);
}

// Scrolls while the pointer is outside the client area and pulls the selection along. Ticks with
// the pointer inside leave everything as it is, since OnMouseMove handles that case.
void CCrystalTextView::OnTimer(UINT_PTR nIDEvent) {
  CView::OnTimer(nIDEvent);
  if (nIDEvent != kDragSelTimer) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  POINT ptScreen;
  ::GetCursorPos(&ptScreen);
  CPoint pt(ptScreen);
  ScreenToClient(&pt);

  BOOL bChanged = FALSE;
  int nLineHeight = GetLineHeight();
  int nNewTopLine = m_nTopLine;
  int nLineCount = GetLineCount();
  if (pt.y < rcClient.top) {
    // The further out, the faster: with a line height of 16 and the top at 0, y = -10 scrolls one
    // line per tick and y = -20 scrolls three.
    nNewTopLine -= pt.y < rcClient.top - nLineHeight ? 3 : 1;
  } else if (pt.y >= rcClient.bottom) {
    nNewTopLine += pt.y >= rcClient.bottom + nLineHeight ? 3 : 1;
  }
  // The outer max comes last, so the result is 0 even if the line count were 0.
  nNewTopLine = std::max(0, std::min(nNewTopLine, nLineCount - 1));
  if (nNewTopLine != m_nTopLine) {
    ScrollToLine(nNewTopLine, FALSE, TRUE);
    UpdateSiblingScrollPos(TRUE);
    bChanged = TRUE;
  }

  int nNewOffsetChar = m_nOffsetChar;
  if (pt.x < rcClient.left) {
    nNewOffsetChar--;
  } else if (pt.x >= rcClient.right) {
    nNewOffsetChar++;
  }
  nNewOffsetChar = std::max(0, std::min(nNewOffsetChar, GetMaxLineLength() - 1));
  if (nNewOffsetChar != m_nOffsetChar) {
    ScrollToChar(nNewOffsetChar, FALSE, TRUE);
    UpdateCaret();
    UpdateSiblingScrollPos(FALSE);
    bChanged = TRUE;
  }

  if (bChanged) {
    // The pointer may not have moved, but after scrolling the same point stands for another text
    // position.
    CPoint ptNew = ClientToText(pt);
    if (ptNew != m_ptCursorPos) {
      m_ptCursorPos = ptNew;
      UpdateCaret();
    }
    SetSelection(m_ptAnchor, m_ptCursorPos);
  }
}

void CCrystalTextView::OnRButtonDown(UINT nFlags, CPoint point) {
  CPoint pt = point;
  AdjustTextPoint(pt);
  pt = ClientToText(pt);
  PrepareSelBounds();
  // A right click inside the selection keeps it; elsewhere the cursor moves there and the
  // selection is emptied.
  if (!IsInsideSelBlock(pt)) {
    m_ptAnchor = m_ptCursorPos = pt;
    SetSelection(m_ptCursorPos, m_ptCursorPos);
    EnsureVisible(m_ptCursorPos);
    UpdateCaret();
  }
  CView::OnRButtonDown(nFlags, point);
}

BOOL CCrystalTextView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest != HTCLIENT) return CView::OnSetCursor(pWnd, nHitTest, message);
  POINT ptScreen;
  ::GetCursorPos(&ptScreen);
  CPoint pt(ptScreen);
  ScreenToClient(&pt);
  if (pt.x < GetMarginWidth()) {
    HINSTANCE hCtrl = STDGlobeInfo()->m_hCtrlInstance;
    HCURSOR hCursor = hCtrl ? ::LoadCursorW(hCtrl, MAKEINTRESOURCE(IDR_MARGIN_CURSOR)) : NULL;
    if (hCursor) ::SetCursor(hCursor);
  } else {
    // The point is not passed through AdjustTextPoint here: what counts is the character under the
    // pointer, not the nearest gap between two characters.
    CPoint ptText = ClientToText(pt);
    PrepareSelBounds();
    if (!IsInsideSelBlock(ptText))
      ::SetCursor(::LoadCursorW(NULL, IDC_IBEAM));
    else if (!m_bDisableDragAndDrop)
      ::SetCursor(::LoadCursorW(NULL, IDC_ARROW));
  }
  // TRUE stops further processing, which would otherwise put the window class cursor back.
  return TRUE;
}

// --- drag data and the clipboard -----------------------------------------------------------------------
HGLOBAL CCrystalTextView::PrepareDragData() {
  PrepareSelBounds();
  if (m_ptDrawSelStart == m_ptDrawSelEnd) return NULL;
  CString text;
  GetText(m_ptDrawSelStart, m_ptDrawSelEnd, text);
  CStringA bytes = WCharToChar(text);
  int nLength = bytes.GetLength();
  HGLOBAL hData = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (SIZE_T)nLength + 1);
  if (!hData) return NULL;
  char* p = (char*)::GlobalLock(hData);
  if (!p) {
    ::GlobalFree(hData);
    return NULL;
  }
  std::memcpy(p, bytes.GetString(), (size_t)nLength);
  p[nLength] = 0;
  ::GlobalUnlock(hData);
  m_ptDraggedTextBegin = m_ptDrawSelStart;
  m_ptDraggedTextEnd = m_ptDrawSelEnd;
  return hData;
}

// Only copying is offered here, so OnDropSource has no source text to remove after a drop.
DWORD CCrystalTextView::GetDropEffect() { return DROPEFFECT_COPY; }
void CCrystalTextView::OnDropSource(DWORD) {}

void CCrystalTextView::Copy() {
  if (m_ptSelStart == m_ptSelEnd) return;
  PrepareSelBounds();
  CString text;
  GetText(m_ptDrawSelStart, m_ptDrawSelEnd, text);
  CStringA bytes = WCharToChar(text);
  PutToClipboard(bytes);
}

void CCrystalTextView::OnEditCopy() { Copy(); }
void CCrystalTextView::OnUpdateEditCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(m_ptSelStart != m_ptSelEnd); }

// Windows converts between its text formats, so this is also true when another program put only
// Unicode text there.
BOOL CCrystalTextView::TextInClipboard() { return ::IsClipboardFormatAvailable(CF_TEXT); }

// Empty text returns before the clipboard is opened, so its old contents survive.
BOOL CCrystalTextView::PutToClipboard(const char* pszText) {
  if (!pszText || !*pszText) return FALSE;
  CWaitCursor wc;
  BOOL bOK = FALSE;
  if (::OpenClipboard(m_hWnd)) {
    ::EmptyClipboard();
    size_t nLength = std::strlen(pszText);
    HGLOBAL hData = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, nLength + 1);
    if (hData) {
      char* p = (char*)::GlobalLock(hData);
      if (p) {
        std::memcpy(p, pszText, nLength + 1);
        ::GlobalUnlock(hData);
        // On success the system owns the block and it must not be touched again. Only when a step
        // failed is it still ours to free.
        bOK = ::SetClipboardData(CF_TEXT, hData) != NULL;
      }
      if (!bOK) ::GlobalFree(hData);
    }
    ::CloseClipboard();
  }
  return bOK;
}

// On failure text keeps its old value. The handle belongs to the clipboard, so it is unlocked but
// never freed.
BOOL CCrystalTextView::GetFromClipboard(CString& text) {
  if (!::OpenClipboard(m_hWnd)) return FALSE;
  BOOL bOK = FALSE;
  HGLOBAL hData = (HGLOBAL)::GetClipboardData(CF_TEXT);
  if (hData) {
    const char* p = (const char*)::GlobalLock(hData);
    if (p) {
      // The block need not end with its NUL: read no further than its size.
      SIZE_T nSize = ::GlobalSize(hData);
      SIZE_T n = 0;
      while (n < nSize && p[n]) n++;
      text = CharToWChar(CStringA(p, (int)n));
      ::GlobalUnlock(hData);
      bOK = TRUE;
    }
  }
  ::CloseClipboard();
  return bOK;
}
