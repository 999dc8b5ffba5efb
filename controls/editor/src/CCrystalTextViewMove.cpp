// The text view's cursor, anchor and selection: the caret, the double-byte
// rule, client and text positions, the keyboard moves and their commands,
// focus and the position shown in the status bar.
#include <afxext.h>
#include <afxstatbar.h>

#include <algorithm>

#include "CCrystalTextView.h"
#include "TextLayout.h"

namespace {

// Character classes of the C locale, byte by byte: bytes from 0x80 on are
// none of them, so the halves of a Chinese character never count as letters.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Digits, ASCII letters and the underscore. The unsigned copy matters where char is signed, as
// bytes from 0x80 on would otherwise compare as negative.
bool IsWordChar(char c) {
  unsigned char b = (unsigned char)c;
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

}  // namespace

// --- the double-byte rule -----------------------------------------------------------------------
void CCrystalTextView::NoSelectChsMid(CPoint& pos, BOOL bTowardsStart) {
  int nLength = GetLineLength(pos.y);
  if (nLength <= 0) return;
  const char* pszChars = GetLineChars(pos.y);
  // A long line is walked from a character start shortly before the place.
  int i = 0;
  if (nLength >= kLongLine) i = Columns(pos.y).CaretStartAtOrBefore(std::max(0, (int)pos.x - 1));
  for (; i < nLength && i < pos.x; i++) {
    if (::IsDBCSLeadByte((BYTE)pszChars[i])) {
      if (pos.x == i + 1) {
        pos.x += bTowardsStart ? -1 : 1;
        break;
      }
      // Steps over the trail byte so that it is not taken for a lead byte.
      i++;
    }
  }
  // Also catches a lead byte that ends the line: in a line of 5 bytes, moving forward from 5 would
  // give 6, which is cut back to 5.
  pos.x = std::max(0, std::min(pos.x, (LONG)nLength));
}

// --- cursor, anchor and caret -----------------------------------------------------------------
void CCrystalTextView::SetCursorPos(const CPoint& ptCursorPos) {
  m_ptCursorPos = ptCursorPos;
  m_nIdealCharPos = CalculateActualOffset(m_ptCursorPos.y, m_ptCursorPos.x);
  UpdateCaret();
}

void CCrystalTextView::SetAnchor(const CPoint& ptNewAnchor) { m_ptAnchor = ptNewAnchor; }

// Has to be called after each change of cursor, scroll position or focus, as the caret does not
// follow by itself. It is hidden without focus, on request, or when the cursor's column is
// scrolled off to the left.
void CCrystalTextView::UpdateCaret() {
  if (!::IsWindow(m_hWnd)) return;
  if (m_bFocused && !m_bCursorHidden &&
      CalculateActualOffset(m_ptCursorPos.y, m_ptCursorPos.x) >= m_nOffsetChar) {
    // Creating a caret replaces the old one and leaves the new one hidden, so ShowCaret has to
    // follow each time.
    CreateSolidCaret(2, GetLineHeight());
    // A copy, so that drawing the caret never moves the cursor itself.
    CPoint pt = m_ptCursorPos;
    NoSelectChsMid(pt, FALSE);
    SetCaretPos(TextToClient(pt));
    ShowCaret();
    ShowToolTip();
  } else {
    HideCaret();
    HideToolTip();
  }
}

void CCrystalTextView::ShowCursor() {
  m_bCursorHidden = FALSE;
  UpdateCaret();
}

void CCrystalTextView::HideCursor() {
  m_bCursorHidden = TRUE;
  UpdateCaret();
}

// --- selection ------------------------------------------------------------------------------------
void CCrystalTextView::PrepareSelBounds() {
  if (m_ptSelStart.y < m_ptSelEnd.y || (m_ptSelStart.y == m_ptSelEnd.y && m_ptSelStart.x < m_ptSelEnd.x)) {
    m_ptDrawSelStart = m_ptSelStart;
    m_ptDrawSelEnd = m_ptSelEnd;
  } else {
    m_ptDrawSelStart = m_ptSelEnd;
    m_ptDrawSelEnd = m_ptSelStart;
  }
}

void CCrystalTextView::GetSelection(CPoint& ptStart, CPoint& ptEnd) {
  PrepareSelBounds();
  ptStart = m_ptDrawSelStart;
  ptEnd = m_ptDrawSelEnd;
}

// Both arguments may be changed: each is moved off a character's middle, the start backwards and
// the end forwards. Callers that pass the anchor and the cursor themselves get them corrected in
// this way.
void CCrystalTextView::SetSelection(CPoint& ptStart, CPoint& ptEnd) {
  NoSelectChsMid(ptStart, TRUE);
  NoSelectChsMid(ptEnd, FALSE);
  if (m_ptSelStart == ptStart) {
    if (m_ptSelEnd != ptEnd) InvalidateLines(ptEnd.y, m_ptSelEnd.y);
  } else {
    InvalidateLines(ptStart.y, ptEnd.y);
    InvalidateLines(m_ptSelStart.y, m_ptSelEnd.y);
  }
  m_ptSelStart = ptStart;
  m_ptSelEnd = ptEnd;

  // The position goes to pane 3 of the frame's status bar. A frame without
  // one simply shows nothing: a message box on every key press helps no one.
  if (!::IsWindow(m_hWnd) || !GetParent()) return;
  CString text;
  // Both numbers count from 1. The column counts bytes, so a double-byte character counts as two
  // and a tab as one.
  text.Format(L"行:%d,列:%d", ptEnd.y + 1, ptEnd.x + 1);
  CFrameWnd* pFrame = GetParentFrame();
  CWnd* pOwner = pFrame ? (CWnd*)pFrame : GetParent();
  // The cast gives NULL both for a missing child window and for one of another class.
  CStatusBar* pBar = DYNAMIC_DOWNCAST(CStatusBar, pOwner->GetDlgItem(AFX_IDW_STATUS_BAR));
  if (pBar && pBar->GetCount() > 3) {
    pBar->SetPaneInfo(3, 0, 0, 100);
    pBar->SetPaneText(3, text);
  }
}

BOOL CCrystalTextView::IsSelection() { return m_ptSelStart != m_ptSelEnd; }

BOOL CCrystalTextView::IsInsideSelection(const CPoint& ptTextPos) {
  PrepareSelBounds();
  return IsInsideSelBlock(ptTextPos);
}

// The end is exclusive: in a selection from 4 to 9 on one line, 4 is inside and 9 is not, and an
// empty selection contains nothing. Lines strictly between the first and last are inside at any x.
// The bounds must be fresh from PrepareSelBounds.
BOOL CCrystalTextView::IsInsideSelBlock(CPoint ptTextPos) {
  if (ptTextPos.y < m_ptDrawSelStart.y) return FALSE;
  if (ptTextPos.y > m_ptDrawSelEnd.y) return FALSE;
  if (ptTextPos.y < m_ptDrawSelEnd.y && ptTextPos.y > m_ptDrawSelStart.y) return TRUE;
  if (m_ptDrawSelStart.y < m_ptDrawSelEnd.y) {
    if (ptTextPos.y == m_ptDrawSelEnd.y) return ptTextPos.x < m_ptDrawSelEnd.x;
    return ptTextPos.x >= m_ptDrawSelStart.x;
  }
  return ptTextPos.x >= m_ptDrawSelStart.x && ptTextPos.x < m_ptDrawSelEnd.x;
}

void CCrystalTextView::SelectAll() {
  int nLineCount = GetLineCount();
  // The cursor goes to the end of the text, but the view does not scroll there.
  m_ptCursorPos = CPoint(GetLineLength(nLineCount - 1), nLineCount - 1);
  CPoint ptStart(0, 0);
  SetSelection(ptStart, m_ptCursorPos);
  UpdateCaret();
}

void CCrystalTextView::OnEditSelectAll() { SelectAll(); }
void CCrystalTextView::OnUpdateEditSelectAll(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// --- words ----------------------------------------------------------------------------------------
CPoint CCrystalTextView::WordToRight(CPoint pt) {
  int nLength = GetLineLength(pt.y);
  const char* pszChars = GetLineChars(pt.y);
  while (pt.x >= 0 && pt.x < nLength && IsWordChar(pszChars[pt.x])) pt.x++;
  return pt;
}

// Looks at the byte before the position, so a place just behind a word still belongs to it: in
// "foo bar", 3 gives 0.
CPoint CCrystalTextView::WordToLeft(CPoint pt) {
  int nLength = GetLineLength(pt.y);
  const char* pszChars = GetLineChars(pt.y);
  while (pt.x > 0 && pt.x <= nLength && IsWordChar(pszChars[pt.x - 1])) pt.x--;
  return pt;
}

// Returns the word touching the cursor or the selection's start, or an empty string where neither
// side has a word character. Selection and focus change only if a word was found.
CString CCrystalTextView::GetSelectionWord(BOOL bAtCursor, BOOL bSelect) {
  CPoint ptRef = bAtCursor ? m_ptCursorPos : m_ptSelStart;
  CPoint ptStart = WordToLeft(ptRef), ptEnd = WordToRight(ptRef);
  CString word;
  if (ptStart != ptEnd && ptStart.y == ptEnd.y) GetText(ptStart, ptEnd, word);
  if (bSelect && !word.IsEmpty()) {
    SetSelection(ptStart, ptEnd);
    SetFocus();
  }
  return word;
}

// --- text and client positions --------------------------------------------------------------------
CPoint CCrystalTextView::ClientToText(const CPoint& point) {
  int nLineCount = GetLineCount();
  CPoint pt;
  pt.y = m_nTopLine + point.y / GetLineHeight();
  pt.y = std::max(0, std::min((int)pt.y, nLineCount - 1));
  // With a margin of 20, a character width of 8 and 3 columns scrolled away, x = 50 gives 30 / 8 +
  // 3 = 6. Points in the margin can come out negative and are raised to 0.
  int nColumn = (point.x - GetMarginWidth()) / GetCharWidthW() + m_nOffsetChar;
  nColumn = std::max(0, nColumn);

  int nLength = GetLineLength(pt.y);
  const char* pszChars = GetLineChars(pt.y);
  int nTabSize = GetTabSize();
  int nIndex = 0, nCurrent = 0;
  if (nLength >= kLongLine) {
    // Long lines ask Columns rather than adding up widths from the start of the line.
    nIndex = Columns(pt.y).ByteEndingAfter(nColumn);
  } else {
    for (; nIndex < nLength; nIndex++) {
      // A tab reaches to the next multiple of the tab size. With size 4, "a", tab, "b" end at
      // columns 1, 4 and 5, so column 2 stops at the tab, index 1, and column 4 at "b", index 2.
      nCurrent += pszChars[nIndex] == '\t' ? nTabSize - nCurrent % nTabSize : 1;
      if (nCurrent > nColumn) break;
    }
  }
  pt.x = nIndex;
  NoSelectChsMid(pt, FALSE);
  return pt;
}

// The reverse of ClientToText. The result may lie outside the client area, even with negative
// values, if the position is scrolled out of view.
CPoint CCrystalTextView::TextToClient(const CPoint& point) {
  CPoint pt;
  pt.y = (point.y - m_nTopLine) * GetLineHeight();
  pt.x = (CalculateActualOffset(point.y, point.x) - m_nOffsetChar) * GetCharWidthW() + GetMarginWidth();
  return pt;
}

// Rounds to the nearest gap between characters: with a width of 8, a click 3 pixels into a
// character stays before it and one 5 pixels in goes behind it.
void CCrystalTextView::AdjustTextPoint(CPoint& point) { point.x += GetCharWidthW() / 2; }

// --- moves ------------------------------------------------------------------------------------------
// The steps every move ends with: off a character's middle, the ideal column,
// into view, the caret, and the selection from the anchor.
void CCrystalTextView::MoveTo(const CPoint& pt, BOOL bSelect, BOOL bTowardsStart, BOOL bKeepIdeal) {
  m_ptCursorPos = pt;
  NoSelectChsMid(m_ptCursorPos, bTowardsStart);
  if (!bKeepIdeal) m_nIdealCharPos = CalculateActualOffset(m_ptCursorPos.y, m_ptCursorPos.x);
  // Scrolling comes before the caret, whose place depends on the top line and the horizontal
  // offset.
  EnsureVisible(m_ptCursorPos);
  UpdateCaret();
  // Without selecting, the anchor joins the cursor, so the next call empties the selection.
  if (!bSelect) m_ptAnchor = m_ptCursorPos;
  SetSelection(m_ptAnchor, m_ptCursorPos);
}

// With a selection and no extending, the cursor only goes to the selection's start and makes no
// further step. At a line's start it goes to the end of the line above.
void CCrystalTextView::MoveLeft(BOOL bSelect) {
  PrepareSelBounds();
  CPoint pt = m_ptCursorPos;
  if (m_ptDrawSelStart != m_ptDrawSelEnd && !bSelect) {
    pt = m_ptDrawSelStart;
  } else if (pt.x == 0) {
    if (pt.y > 0) {
      pt.y--;
      pt.x = GetLineLength(pt.y);
    }
  } else {
    pt.x--;
  }
  // Stepping back over a double-byte character lands on its trail byte, and TRUE takes it on to
  // the lead byte: 6, 5, 4. MoveRight passes FALSE for the opposite way.
  MoveTo(pt, bSelect, TRUE, FALSE);
}

void CCrystalTextView::MoveRight(BOOL bSelect) {
  PrepareSelBounds();
  CPoint pt = m_ptCursorPos;
  if (m_ptDrawSelStart != m_ptDrawSelEnd && !bSelect) {
    pt = m_ptDrawSelEnd;
  } else if (pt.x >= GetLineLength(pt.y)) {
    if (pt.y < GetLineCount() - 1) {
      pt.y++;
      pt.x = 0;
    }
  } else {
    pt.x++;
  }
  MoveTo(pt, bSelect, FALSE, FALSE);
}

// Skips spaces, then one run of word characters or of other signs. In "a+= b" from 4 it passes the
// space to 3 and then "+=" to 1. From a line's start it goes on at the end of the line above.
void CCrystalTextView::MoveWordLeft(BOOL bSelect) {
  PrepareSelBounds();
  if (m_ptDrawSelStart != m_ptDrawSelEnd && !bSelect) {
    MoveLeft(bSelect);
    return;
  }
  CPoint pt = m_ptCursorPos;
  if (pt.x == 0 && pt.y > 0) {
    pt.y--;
    pt.x = GetLineLength(pt.y);
  }
  const char* pszChars = GetLineChars(pt.y);
  int nPos = std::min((int)pt.x, GetLineLength(pt.y));
  while (nPos > 0 && IsSpace(pszChars[nPos - 1])) nPos--;
  if (nPos > 0) {
    if (IsWordChar(pszChars[nPos - 1])) {
      while (nPos > 0 && IsWordChar(pszChars[nPos - 1])) nPos--;
    } else {
      while (nPos > 0 && !IsWordChar(pszChars[nPos - 1]) && !IsSpace(pszChars[nPos - 1])) nPos--;
    }
  }
  pt.x = nPos;
  MoveTo(pt, bSelect, TRUE, FALSE);
}

// Skips the run at the cursor and then the spaces behind it, to stop where the next word begins:
// in "foo  bar", 0 gives 5.
void CCrystalTextView::MoveWordRight(BOOL bSelect) {
  PrepareSelBounds();
  if (m_ptDrawSelStart != m_ptDrawSelEnd && !bSelect) {
    MoveRight(bSelect);
    return;
  }
  CPoint pt = m_ptCursorPos;
  if (pt.x >= GetLineLength(pt.y) && pt.y < GetLineCount() - 1) {
    pt.y++;
    pt.x = 0;
  }
  int nLength = GetLineLength(pt.y);
  if (nLength == 0) {
    // An empty line has nothing to skip. MoveRight starts from the cursor member, so that is set
    // first, and the move ends on the line below if there is one.
    m_ptCursorPos = pt;
    MoveRight(bSelect);
    return;
  }
  const char* pszChars = GetLineChars(pt.y);
  int nPos = std::min((int)pt.x, nLength);
  if (nPos < nLength && IsWordChar(pszChars[nPos])) {
    while (nPos < nLength && IsWordChar(pszChars[nPos])) nPos++;
  } else {
    while (nPos < nLength && !IsWordChar(pszChars[nPos]) && !IsSpace(pszChars[nPos])) nPos++;
  }
  while (nPos < nLength && IsSpace(pszChars[nPos])) nPos++;
  pt.x = nPos;
  MoveTo(pt, bSelect, FALSE, FALSE);
}

void CCrystalTextView::MoveUp(BOOL bSelect) {
  PrepareSelBounds();
  CPoint pt = m_ptCursorPos;
  if (m_ptDrawSelStart != m_ptDrawSelEnd && !bSelect) pt = m_ptDrawSelStart;
  if (pt.y > 0) {
    // The ideal column outlives short lines. From column 20 through a line of 5 characters to one
    // of 30, the cursor goes 20, 5, 20, because MoveTo is told to keep the column. The value -1
    // means none is set yet.
    if (m_nIdealCharPos == -1) m_nIdealCharPos = CalculateActualOffset(pt.y, pt.x);
    pt.y--;
    pt.x = std::min(ApproxActualOffset(pt.y, m_nIdealCharPos), GetLineLength(pt.y));
  }
  MoveTo(pt, bSelect, FALSE, TRUE);
}

void CCrystalTextView::MoveDown(BOOL bSelect) {
  PrepareSelBounds();
  CPoint pt = m_ptCursorPos;
  if (m_ptDrawSelStart != m_ptDrawSelEnd && !bSelect) pt = m_ptDrawSelEnd;
  if (pt.y < GetLineCount() - 1) {
    if (m_nIdealCharPos == -1) m_nIdealCharPos = CalculateActualOffset(pt.y, pt.x);
    pt.y++;
    pt.x = std::min(ApproxActualOffset(pt.y, m_nIdealCharPos), GetLineLength(pt.y));
  }
  MoveTo(pt, bSelect, FALSE, TRUE);
}

void CCrystalTextView::MovePgUp(BOOL bSelect) {
  PrepareSelBounds();
  int nStep = GetScreenLines() - 1;
  int nNewTopLine = std::max(0, m_nTopLine - nStep);
  if (nNewTopLine != m_nTopLine) {
    ScrollToLine(nNewTopLine);
    UpdateSiblingScrollPos(TRUE);
  }
  CPoint pt = m_ptCursorPos;
  pt.y = std::max(0, (int)pt.y - nStep);
  // The byte index is kept here, not the ideal column, and it is cut to the new line's length.
  pt.x = std::min((int)pt.x, GetLineLength(pt.y));
  MoveTo(pt, bSelect, FALSE, FALSE);
}

void CCrystalTextView::MovePgDn(BOOL bSelect) {
  PrepareSelBounds();
  int nStep = GetScreenLines() - 1;
  int nLast = GetLineCount() - 1;
  // The top line may go as far as the last line of the text, and the cursor's line has the same
  // limit.
  int nNewTopLine = std::min(nLast, m_nTopLine + nStep);
  if (nNewTopLine != m_nTopLine) {
    ScrollToLine(nNewTopLine);
    UpdateSiblingScrollPos(TRUE);
  }
  CPoint pt = m_ptCursorPos;
  pt.y = std::min(nLast, (int)pt.y + nStep);
  pt.x = std::min((int)pt.x, GetLineLength(pt.y));
  MoveTo(pt, bSelect, FALSE, FALSE);
}

void CCrystalTextView::MoveHome(BOOL bSelect) {
  PrepareSelBounds();
  CPoint pt = m_ptCursorPos;
  int nLength = GetLineLength(pt.y);
  const char* pszChars = GetLineChars(pt.y);
  int nHome = 0;
  while (nHome < nLength && IsSpace(pszChars[nHome])) nHome++;
  // Switches between the first non-space and the line's start: with four leading spaces, 7 gives
  // 4, 4 gives 0 and 0 gives 4. A blank line goes to 0.
  pt.x = (nHome == nLength || pt.x == nHome) ? 0 : nHome;
  MoveTo(pt, bSelect, FALSE, FALSE);
}

void CCrystalTextView::MoveEnd(BOOL bSelect) {
  PrepareSelBounds();
  CPoint pt = m_ptCursorPos;
  pt.x = GetLineLength(pt.y);
  MoveTo(pt, bSelect, FALSE, FALSE);
}

void CCrystalTextView::MoveCtrlHome(BOOL bSelect) {
  PrepareSelBounds();
  MoveTo(CPoint(0, 0), bSelect, FALSE, FALSE);
}

void CCrystalTextView::MoveCtrlEnd(BOOL bSelect) {
  PrepareSelBounds();
  int nLast = GetLineCount() - 1;
  MoveTo(CPoint(GetLineLength(nLast), nLast), bSelect, FALSE, FALSE);
}

// The plain commands pass FALSE, so the anchor follows the cursor; the Ext ones pass TRUE, so it
// stays and the selection grows or shrinks.
void CCrystalTextView::OnCharLeft() { MoveLeft(FALSE); }
void CCrystalTextView::OnExtCharLeft() { MoveLeft(TRUE); }
void CCrystalTextView::OnCharRight() { MoveRight(FALSE); }
void CCrystalTextView::OnExtCharRight() { MoveRight(TRUE); }
void CCrystalTextView::OnWordLeft() { MoveWordLeft(FALSE); }
void CCrystalTextView::OnExtWordLeft() { MoveWordLeft(TRUE); }
void CCrystalTextView::OnWordRight() { MoveWordRight(FALSE); }
void CCrystalTextView::OnExtWordRight() { MoveWordRight(TRUE); }
void CCrystalTextView::OnLineUp() { MoveUp(FALSE); }
void CCrystalTextView::OnExtLineUp() { MoveUp(TRUE); }
void CCrystalTextView::OnLineDown() { MoveDown(FALSE); }
void CCrystalTextView::OnExtLineDown() { MoveDown(TRUE); }
void CCrystalTextView::OnPageUp() { MovePgUp(FALSE); }
void CCrystalTextView::OnExtPageUp() { MovePgUp(TRUE); }
void CCrystalTextView::OnPageDown() { MovePgDn(FALSE); }
void CCrystalTextView::OnExtPageDown() { MovePgDn(TRUE); }
void CCrystalTextView::OnLineEnd() { MoveEnd(FALSE); }
void CCrystalTextView::OnExtLineEnd() { MoveEnd(TRUE); }
void CCrystalTextView::OnHome() { MoveHome(FALSE); }
void CCrystalTextView::OnExtHome() { MoveHome(TRUE); }
void CCrystalTextView::OnTextBegin() { MoveCtrlHome(FALSE); }
void CCrystalTextView::OnExtTextBegin() { MoveCtrlHome(TRUE); }
void CCrystalTextView::OnTextEnd() { MoveCtrlEnd(FALSE); }
void CCrystalTextView::OnExtTextEnd() { MoveCtrlEnd(TRUE); }

// --- focus and status -------------------------------------------------------------------------------
void CCrystalTextView::OnSetFocus(CWnd* pOldWnd) {
  CView::OnSetFocus(pOldWnd);
  // Set before UpdateCaret, which shows the caret only when this flag is on.
  m_bFocused = TRUE;
  if (m_ptSelStart != m_ptSelEnd) InvalidateLines(m_ptSelStart.y, m_ptSelEnd.y);
  UpdateCaret();
}

void CCrystalTextView::OnKillFocus(CWnd* pNewWnd) {
  CView::OnKillFocus(pNewWnd);
  m_bFocused = FALSE;
  UpdateCaret();
  if (m_ptSelStart != m_ptSelEnd) InvalidateLines(m_ptSelStart.y, m_ptSelEnd.y);
  // Otherwise the scroll timer and the mouse capture would go on after another window has taken
  // the focus.
  if (m_bDragSelection) EndDragSelection();
}

void CCrystalTextView::OnUpdateIndicatorPosition(CCmdUI* pCmdUI) {
  CString text;
  text.Format(L"Ln %d, Col %d", m_ptCursorPos.y + 1, m_ptCursorPos.x + 1);
  pCmdUI->SetText(text);
}

void CCrystalTextView::OnUpdateIndicatorCRLF(CCmdUI* pCmdUI) {
  static const wchar_t* const kModes[] = {L"DOS", L"UNIX", L"MAC"};
  // Without a buffer the mode is -1, which falls outside the table and leaves the pane blank and
  // disabled.
  int nMode = m_pTextBuffer ? m_pTextBuffer->GetCRLFMode() : -1;
  if (nMode >= 0 && nMode <= 2) {
    pCmdUI->SetText(kModes[nMode]);
    pCmdUI->Enable(TRUE);
  } else {
    pCmdUI->SetText(L"");
    pCmdUI->Enable(FALSE);
  }
}
