// The keyboard: shortcuts, navigation with the selection following, keys and
// characters that start edits, the dialog code and the auto-scroll timer.
#include "GridCtrl.h"
#include "GridInternal.h"

namespace {

// OnLButtonDown in GridMouse.cpp starts the timer under this same number; if the two constants
// differed, OnTimer would hand the tick to CWnd and a selection dragged past the edge would stop
// scrolling.
const UINT_PTR kAutoScrollTimer = 513;
// These repeat values that m_nMouseMode takes in GridMouse.cpp, so a number changed there has to
// change here too.
const int kMouseNothing = 0, kMouseSelectRow = 3, kMouseSelectCells = 4, kMouseDragging = 12;

BOOL KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

// Tab past the grid's last cell (or before its first, or Ctrl+Tab anywhere)
// gives the focus to the window's next control, as a dialog's Tab does.
void LeaveByTab(CWnd* grid, BOOL back) {
  CWnd* parent = grid->GetParent();
  if (!parent) return;
  HWND next = ::GetNextDlgTabItem(parent->m_hWnd, grid->m_hWnd, back);
  // With no other tab stop in the window the search can come back to the grid itself, and the
  // focus then stays where it is.
  if (!next || next == grid->m_hWnd) return;
  // TRUE says that the first parameter is a window handle. A dialog moves its default button along
  // with the focus; a parent that is no dialog may ignore the message, and the SetFocus below
  // covers that.
  parent->SendMessage(WM_NEXTDLGCTL, (WPARAM)next, TRUE);
  if (::GetFocus() != next) ::SetFocus(next);
}

}  // namespace

// The switch on the key picks a target cell in next, and the common tail selects it, gives it the
// focus and scrolls to it. Paths that return early skip that tail. OnTimer sends arrow keys
// through here as well, to scroll during a mouse selection.
void CGridCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // A key goes past the hover tip to the grid, and the tip goes.
  GridHideTitleTip(this);
  CCellID next = m_idFocusCell;
  BOOL bVScroll = FALSE, bHScroll = FALSE, bLineChanged = FALSE;
  const BOOL bCtrl = KeyDown(VK_CONTROL), bShift = KeyDown(VK_SHIFT);
  auto rowHidden = [this](int row) { return GetRowHeight(row, 1) <= 0; };
  auto colHidden = [this](int col) { return GetColumnWidth(col, 1) <= 0; };

  if (nChar == VK_TAB && bCtrl) {
    LeaveByTab(this, bShift);
    return;
  }
  // These keys run their command and then still go through the second switch, where the letters
  // end in its default case. Ctrl+Home and Ctrl+End are handled there.
  if (bCtrl) {
    switch (nChar) {
      case 'C':
      case VK_INSERT: OnEditCopy(); break;
      case 'X': OnEditCut(); break;
      case 'V': OnEditPaste(); break;
      case 'A': OnEditSelectAll(); break;
      case 'Z': Undo(); break;
      case 'Y': Redo(); break;
      default: break;
    }
  }
  if (bShift && nChar == VK_INSERT) OnEditPaste();

  switch (nChar) {
    case VK_DELETE: CutSelectedText(); break;
    case VK_DOWN: {
      // With 10 rows, the focus on row 7 and rows 8 and 9 hidden, row runs to 10, next stays on 7
      // and the focus does not move.
      int row = next.row + 1;
      while (row < m_nRows && rowHidden(row)) row++;
      if (row < m_nRows) next.row = row;
      break;
    }
    case VK_UP: {
      int row = next.row - 1;
      while (row >= m_nFixedRows && rowHidden(row)) row--;
      if (row >= m_nFixedRows) next.row = row;
      break;
    }
    case VK_RIGHT:
    case VK_TAB:
      // Shift+Tab goes left and wraps to the end of the row above. With one fixed column and five
      // columns, (3,1) finds no column to its left and goes to (2,4) if that cell is not hidden.
      if (nChar == VK_TAB && bShift) {
        int col = next.col - 1;
        while (col >= m_nFixedCols && colHidden(col)) col--;
        if (col >= m_nFixedCols) {
          next.col = col;
          CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        } else if (next.row > m_nFixedRows) {
          int row = next.row - 1;
          while (row > m_nFixedRows && rowHidden(row)) row--;
          next.row = row;
          col = m_nCols - 1;
          while (col > m_nFixedCols && colHidden(col)) col--;
          next.col = col;
          bLineChanged = TRUE;
        } else {
          LeaveByTab(this, TRUE);
          return;
        }
      } else {
        // Right stops at the last shown column, while Tab wraps: with five columns, one of them
        // fixed, (2,4) goes to (3,1).
        int col = next.col + 1;
        while (col < m_nCols && colHidden(col)) col++;
        if (col < m_nCols) {
          next.col = col;
          if (nChar == VK_TAB) CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        } else if (nChar == VK_TAB && next.row < m_nRows - 1) {
          int row = next.row + 1;
          while (row < m_nRows - 1 && rowHidden(row)) row++;
          next.row = row;
          col = m_nFixedCols;
          while (col < m_nCols - 1 && colHidden(col)) col++;
          next.col = col;
          bLineChanged = TRUE;
        } else if (nChar == VK_TAB) {
          LeaveByTab(this, FALSE);
          return;
        }
      }
      break;
    case VK_LEFT: {
      int col = next.col - 1;
      while (col >= m_nFixedCols && colHidden(col)) col--;
      if (col >= m_nFixedCols) next.col = col;
      break;
    }
    case VK_NEXT:
    case VK_PRIOR: {
      // The page scroll is sent, not posted, so the top cell can be read again at once and the
      // focus moves by as many rows as the view did: top row 10 to 25 takes the focus from 12 to
      // 27. If the view could not move, the focus goes to the last or first row instead.
      CCellID before = GetTopleftNonFixedCell();
      SendMessage(WM_VSCROLL, nChar == VK_NEXT ? SB_PAGEDOWN : SB_PAGEUP, 0);
      CCellID after = GetTopleftNonFixedCell();
      bVScroll = TRUE;
      int moved = after.row - before.row;
      if (nChar == VK_NEXT) next.row = moved ? std::min(m_nRows - 1, next.row + moved) : m_nRows - 1;
      else next.row = moved ? std::max(m_nFixedRows, next.row + moved) : m_nFixedRows;
      break;
    }
    case VK_HOME:
      if (bCtrl) {
        SendMessage(WM_VSCROLL, SB_TOP, 0);
        next.row = m_nFixedRows;
        bVScroll = TRUE;
      }
      SendMessage(WM_HSCROLL, SB_LEFT, 0);
      next.col = m_nFixedCols;
      while (next.col < m_nCols - 1 && colHidden(next.col)) next.col++;
      while (next.row < m_nRows - 1 && rowHidden(next.row)) next.row++;
      bHScroll = TRUE;
      break;
    case VK_END:
      if (bCtrl) {
        SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
        next.row = m_nRows - 1;
        bVScroll = TRUE;
      }
      SendMessage(WM_HSCROLL, SB_RIGHT, 0);
      next.col = m_nCols - 1;
      while (next.col > m_nFixedCols + 1 && colHidden(next.col)) next.col--;
      while (next.row > m_nFixedRows + 1 && rowHidden(next.row)) next.row--;
      bHScroll = TRUE;
      break;
    // The point (-1, -1) stands for no mouse position, and VK_LBUTTON is 1, the value the mouse
    // handlers pass to OnEditCell.
    case VK_F2: OnEditCell(m_idFocusCell.row, m_idFocusCell.col, CPoint(-1, -1), VK_LBUTTON); break;
    default:
      CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
      return;
  }

  // While m_nDragArea is set, the cell under the drag replaces the one the key picked.
  if (m_nDragArea != -1) next = m_idDragOver;
  if (next != m_idFocusCell && IsValid(next)) {
    // During a mouse selection the mode is not zero, so a key sent by OnTimer moves the focus and
    // scrolls, and OnTimer extends the selection itself.
    if (m_nMouseMode == kMouseNothing) {
      m_mapPrevSelected.clear();
      // The mode is borrowed for OnSelecting and put back below. Left set, it would make the next
      // key skip this block and keep OnChar from starting an edit.
      m_nMouseMode = m_bListMode ? kMouseSelectRow : kMouseSelectCells;
      // With Shift the start cell stays, so the selection stretches from it. Tab moves it
      // regardless, because Shift there means backwards.
      if (!bShift || nChar == VK_TAB) m_idSelectStart = next;
      SendMessageToParent(next.row, next.col, GVN_SELCHANGING);
      OnSelecting(next);
      SendMessageToParent(next.row, next.col, GVN_SELCHANGED);
      m_nMouseMode = kMouseNothing;
    }
    SetFocusCell(next);
    if (!IsCellVisible(next)) {
      switch (nChar) {
        case VK_RIGHT:
          SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
          bHScroll = TRUE;
          break;
        case VK_LEFT:
          SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
          bHScroll = TRUE;
          break;
        case VK_DOWN:
          SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
          bVScroll = TRUE;
          break;
        case VK_UP:
          SendMessage(WM_VSCROLL, SB_LINEUP, 0);
          bVScroll = TRUE;
          break;
        case VK_TAB:
          if (bShift) {
            if (bLineChanged) {
              SendMessage(WM_VSCROLL, SB_LINEUP, 0);
              // Having wrapped to the end of the row above, the view has to jump to the far right;
              // the forward wrap below jumps to 0.
              SetScrollPos32(SB_HORZ, m_nHScrollRange);
              bVScroll = TRUE;
            } else {
              SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
              bHScroll = TRUE;
            }
          } else if (bLineChanged) {
            SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
            SetScrollPos32(SB_HORZ, 0);
            bVScroll = TRUE;
          } else {
            SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
            bHScroll = TRUE;
          }
          break;
        default: break;
      }
      // One line of scrolling may not reach the cell, and Home, End and the page keys have no case
      // above, so this does the rest.
      EnsureVisible(next.row, next.col);
      Invalidate();
    }
    EnsureVisible(next.row, next.col);
    if (bHScroll) SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    if (bVScroll) SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
  }
  Invalidate();
}

void CGridCtrl::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { CWnd::OnKeyUp(nChar, nRepCnt, nFlags); }

// A typed character opens the editor on the focus cell and is passed on to it. Ctrl is kept out
// because Ctrl+C also arrives as a character, and a handled Tab because its key press has already
// moved the focus.
void CGridCtrl::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!KeyDown(VK_CONTROL) && m_nMouseMode == kMouseNothing && nChar != VK_ESCAPE &&
      !(nChar == VK_TAB && m_bHandleTabKey))
    OnEditCell(m_idFocusCell.row, m_idFocusCell.col, CPoint(-1, -1), nChar);
  CWnd::OnChar(nChar, nRepCnt, nFlags);
}

// Returns without the default handling, which would turn the character into a WM_CHAR and bring it
// to OnChar a second time.
LRESULT CGridCtrl::OnImeChar(WPARAM wCharCode, LPARAM) {
  if (!KeyDown(VK_CONTROL) && m_nMouseMode == kMouseNothing && wCharCode != VK_ESCAPE)
    OnEditCell(m_idFocusCell.row, m_idFocusCell.col, CPoint(-1, -1), (UINT)wCharCode);
  return 0;
}

void CGridCtrl::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  GridHideTitleTip(this);
  Refresh();
  Invalidate();
  CWnd::OnSysKeyDown(nChar, nRepCnt, nFlags);
}

UINT CGridCtrl::OnGetDlgCode() {
  UINT nCode = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // Without DLGC_WANTTAB a dialog keeps Tab for itself; Ctrl+Tab is left to it in the same way.
  if (m_bHandleTabKey && !KeyDown(VK_CONTROL)) nCode |= DLGC_WANTTAB;
  return nCode;
}

void CGridCtrl::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kAutoScrollTimer) {
    CWnd::OnTimer(nIDEvent);
    return;
  }
  CPoint pt;
  // A timer message carries no mouse position, so the cursor is asked for it.
  if (!::GetCursorPos(&pt)) return;
  ScreenToClient(&pt);
  CRect rect;
  GetClientRect(rect);
  const int H = GetFixedRowHeight(), W = GetFixedColumnWidth();
  // With m_bDragScroll scrolling starts inside the edge: in a client area 300 high it begins at y
  // 291 instead of 301.
  const int margin = m_bDragScroll ? 10 : 0;
  auto clampX = [&](int x) { return std::min<int>(std::max<int>(x, rect.left), rect.right - 1); };
  auto clampY = [&](int y) { return std::min<int>(std::max<int>(y, rect.top), rect.bottom - 1); };
  if (pt.y > rect.bottom - margin) {
    // The key is handled before SendMessage returns, so the hit test below sees the grid already
    // scrolled and finds the row that has just come into view.
    if (IsValid(m_idFocusCell)) SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    CPoint edge(clampX(pt.x), rect.bottom - 1);
    if (m_nDragArea == -1) OnSelecting(GetCellFromPt(edge));
  } else if (pt.y < H + margin) {
    if (IsValid(m_idFocusCell)) SendMessage(WM_KEYDOWN, VK_UP, 0);
    // One pixel past the headings, so that the hit test finds a data cell and not a heading.
    CPoint edge(clampX(pt.x), H + 1);
    if (m_nDragArea == -1) OnSelecting(GetCellFromPt(edge));
  }
  // Tested apart from the vertical case, so that a cursor beyond a corner scrolls both ways in one
  // tick.
  if (pt.x > rect.right - margin) {
    if (IsValid(m_idFocusCell)) SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    CPoint edge(rect.right - 1, clampY(pt.y));
    if (m_nDragArea == -1) OnSelecting(GetCellFromPt(edge));
  } else if (pt.x < W + margin) {
    if (IsValid(m_idFocusCell)) SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    CPoint edge(W + 1, clampY(pt.y));
    if (m_nDragArea == -1) OnSelecting(GetCellFromPt(edge));
  }
}

void CGridCtrl::OnCaptureChanged(CWnd* pWnd) {
  if (pWnd && pWnd->GetSafeHwnd() == m_hWnd) return;
  if (m_nScrollTimer) {
    KillTimer(m_nScrollTimer);
    m_nScrollTimer = 0;
  }
  // ReleaseCapture in OnLButtonUp also leads here, before the switch there looks at the mode. The
  // other modes must therefore survive, or a resize or a prepared edit would be lost on release.
  if (m_nMouseMode == kMouseDragging) m_nMouseMode = kMouseNothing;
}
