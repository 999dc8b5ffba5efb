// The edit view: typing, automatic indentation, delete and backspace, block
// indent and outdent, cut and paste, undo and redo with their menu texts,
// replace, and opening and saving script files. Text handed to the buffer is
// 8-bit in the ANSI code page; a double-byte character is inserted and
// removed whole.
#include "CCrystalEditView.h"

#include <afxdlgs.h>

#include <cstring>
#include <string>

#include "CEditReplaceDlg.h"
#include "CtrlDll.h"
#include "LineBreaks.h"
#include "StringOpr.h"

namespace {

// Profile section in which OnEditReplace keeps the dialog's texts and options from one use to the
// next.
const wchar_t kReplaceSection[] = L"CrystalEdit\\Replace";
const wchar_t kScriptFilter[] = L"Zarnek脚本文件 (*.qnf)|*.qnf||";

// A lead byte counts only if another byte follows it within the n bytes. With n = 4 a lead byte at
// i = 3 is treated as a single byte, so callers that remove two bytes never reach past the line's
// end.
bool IsLeadAt(const char* p, int i, int n) { return i + 1 < n && ::IsDBCSLeadByte((BYTE)p[i]); }

// The white space that automatic indentation copies; a byte from 0x80 on ends it.
bool IsIndentByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

IMPLEMENT_DYNCREATE(CCrystalEditView, CCrystalTextView)

BEGIN_MESSAGE_MAP(CCrystalEditView, CCrystalTextView)
  ON_WM_CHAR()
  ON_COMMAND(ID_EDIT_DELETE, &CCrystalEditView::OnEditDelete)
  ON_COMMAND(ID_EDIT_DELETE_BACK, &CCrystalEditView::OnEditDeleteBack)
  ON_COMMAND(ID_EDIT_TAB, &CCrystalEditView::OnEditTab)
  ON_COMMAND(ID_EDIT_UNTAB, &CCrystalEditView::OnEditUntab)
  ON_COMMAND(ID_EDIT_SWITCH_OVRMODE, &CCrystalEditView::OnEditSwitchOvrmode)
  ON_UPDATE_COMMAND_UI(ID_EDIT_SWITCH_OVRMODE, &CCrystalEditView::OnUpdateEditSwitchOvrmode)
  ON_COMMAND(ID_EDIT_CUT, &CCrystalEditView::OnEditCut)
  ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CCrystalEditView::OnUpdateEditCut)
  ON_COMMAND(ID_EDIT_PASTE, &CCrystalEditView::OnEditPaste)
  ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CCrystalEditView::OnUpdateEditPaste)
  ON_COMMAND(ID_EDIT_REPLACE, &CCrystalEditView::OnEditReplace)
  ON_COMMAND(ID_EDIT_UNDO, &CCrystalEditView::OnEditUndo)
  ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CCrystalEditView::OnUpdateEditUndo)
  ON_COMMAND(ID_EDIT_REDO, &CCrystalEditView::OnEditRedo)
  ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, &CCrystalEditView::OnUpdateEditRedo)
  ON_COMMAND(ID_FILE_NEW, &CCrystalEditView::OnMenuitemNew)
  ON_COMMAND(ID_FILE_OPEN, &CCrystalEditView::OnMenuitemOpen)
  ON_COMMAND(ID_FILE_SAVE_AS, &CCrystalEditView::OnMenuitemSaveas)
  ON_UPDATE_COMMAND_UI(ID_EDIT_INDICATOR_COL, &CCrystalEditView::OnUpdateIndicatorCol)
  ON_UPDATE_COMMAND_UI(ID_EDIT_INDICATOR_READ, &CCrystalEditView::OnUpdateIndicatorRead)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_OVR, &CCrystalEditView::OnUpdateIndicatorOvr)
  ON_WM_CREATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CCrystalEditView::CCrystalEditView()
    : m_bOvrMode(FALSE),
      m_bDropPosVisible(FALSE),
      m_bSelectionPushed(FALSE),
      m_bAutoIndent(TRUE),
      m_bDisableBSAtSOL(FALSE),
      m_pDropTarget(NULL) {}

// Serves a view whose OnDestroy did not run. OnDestroy sets the pointer to null, so the drop
// target is not freed twice.
CCrystalEditView::~CCrystalEditView() {
  if (m_pDropTarget) {
    m_pDropTarget->Revoke();
    delete m_pDropTarget;
    m_pDropTarget = NULL;
  }
}

// TRUE also guarantees that there is a buffer, so code after this check uses m_pTextBuffer without
// another test.
BOOL CCrystalEditView::QueryEditable() { return m_pTextBuffer && !m_pTextBuffer->GetReadOnly(); }

void CCrystalEditView::ResetView() {
  m_bAutoIndent = TRUE;
  m_bOvrMode = FALSE;
  CCrystalTextView::ResetView();
}

// Works on a copy because SetSelection may move the point off the middle of a double-byte
// character; the cursor and the scrolling then use the corrected point.
void CCrystalEditView::PlaceCursor(const CPoint& pt) {
  CPoint p = pt;
  SetAnchor(p);
  SetSelection(p, p);
  SetCursorPos(p);
  EnsureVisible(p);
}

int CCrystalEditView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The drop target is registered on a window, so the base class must have finished creating it
  // first.
  if (CCrystalTextView::OnCreate(lpCreateStruct) == -1) return -1;
  m_pDropTarget = new CEditDropTargetImpl(this);
  if (!m_pDropTarget->Register(this)) {
    // The view works on without accepting drops.
    delete m_pDropTarget;
    // Null tells OnDestroy and the destructor that there is nothing to revoke.
    m_pDropTarget = NULL;
  }
  return 0;
}

void CCrystalEditView::OnDestroy() {
  // Revoked before the base class runs its own clean-up, while the window still exists.
  if (m_pDropTarget) {
    m_pDropTarget->Revoke();
    delete m_pDropTarget;
    m_pDropTarget = NULL;
  }
  CCrystalTextView::OnDestroy();
}

void CCrystalEditView::UpdateView(CCrystalTextView* pSource, CUpdateContext* pContext, DWORD dwFlags,
                                  int nLineIndex) {
  CCrystalTextView::UpdateView(pSource, pContext, dwFlags, nLineIndex);
  // m_bSelectionPushed is set only while the replace dialog is open. Each replacement can move the
  // text around the saved selection, so both ends are shifted with it and still fit when
  // OnEditReplace restores them.
  if (m_bSelectionPushed && pContext) {
    pContext->AdjustPoint(m_ptSavedSelStart);
    pContext->AdjustPoint(m_ptSavedSelEnd);
  }
}

// --- replacing and deleting the selection ------------------------------------------------------------
BOOL CCrystalEditView::DeleteCurrentSelection() {
  // Callers must have passed QueryEditable first, which also vouches for the buffer.
  if (!IsSelection()) return FALSE;
  CPoint ptSelStart, ptSelEnd;
  GetSelection(ptSelStart, ptSelEnd);
  // The cursor and selection collapse onto the start before the deletion, so that neither points
  // into text that is about to go.
  PlaceCursor(ptSelStart);
  m_pTextBuffer->DeleteText(this, ptSelStart.y, ptSelStart.x, ptSelEnd.y, ptSelEnd.x, CE_ACTION_DELSEL);
  return TRUE;
}

// Leaves the new text selected with the cursor at its end. Replacing bytes 4 to 7 with the five
// bytes "horse" selects 4 to 9.
BOOL CCrystalEditView::ReplaceSelection(const char* pszNewText) {
  if (!pszNewText || !IsSelection() || !QueryEditable()) return FALSE;
  DeleteCurrentSelection();
  CPoint ptCursorPos = GetCursorPos();
  int x = ptCursorPos.x, y = ptCursorPos.y;
  // InsertText returns the end of the new text as line and then byte, the reverse of CPoint's
  // order, hence y before x.
  m_pTextBuffer->InsertText(this, ptCursorPos.y, ptCursorPos.x, pszNewText, y, x, CE_ACTION_REPLACE);
  CPoint ptEnd(x, y);
  SetAnchor(ptEnd);
  SetSelection(ptCursorPos, ptEnd);
  SetCursorPos(ptEnd);
  EnsureVisible(ptEnd);
  return TRUE;
}

// --- typing -------------------------------------------------------------------------------------
void CCrystalEditView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CCrystalTextView::OnChar(nChar, nRepCnt, nFlags);
  // The high bit means the button is down now. Keys typed during that time are dropped, so the
  // text does not change under a drag.
  if ((::GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (::GetAsyncKeyState(VK_RBUTTON) & 0x8000)) return;

  // A typed LF (an input method's line, Ctrl+Enter) breaks the line as Enter does.
  if (nChar == VK_RETURN || nChar == '\n') {
    // In overwrite mode Enter only moves to the start of the next line. On the last line there is
    // none, so the code goes on and inserts a break.
    if (m_bOvrMode) {
      CPoint ptCursorPos = GetCursorPos();
      if (ptCursorPos.y < GetLineCount() - 1) {
        PlaceCursor(CPoint(0, ptCursorPos.y + 1));
        return;
      }
    }
    if (!m_pTextBuffer) return;
    // The group makes removing the selection and inserting the break one undo step. It opens
    // before the editable check, so the flush below has to run on both paths.
    m_pTextBuffer->BeginUndoGroup();
    if (QueryEditable()) {
      DeleteCurrentSelection();
      CPoint ptCursorPos = GetCursorPos();
      int x = ptCursorPos.x, y = ptCursorPos.y;
      // OnEditOperation compares the text with exactly this break and the action with
      // CE_ACTION_TYPING; changing either here turns automatic indentation off.
      if (m_pTextBuffer->InsertText(this, ptCursorPos.y, ptCursorPos.x, "\r\n", y, x, CE_ACTION_TYPING))
        PlaceCursor(CPoint(x, y));
    }
    // Closing the group leads to OnEditOperation, which reads the cursor position, so the cursor
    // must already be on the new line.
    m_pTextBuffer->FlushUndoGroup(this);
    return;
  }
  // Control characters stop here; tab and backspace arrive as commands with handlers of their own.
  if (nChar < 32 || !QueryEditable()) return;

  // Characters other than a space ask to join the undo group before them, while a space begins a
  // new one. Undo therefore takes typed text back about a word at a time.
  m_pTextBuffer->BeginUndoGroup(nChar != ' ');
  CPoint ptSelStart, ptSelEnd;
  GetSelection(ptSelStart, ptSelEnd);
  CPoint ptCursorPos;
  if (ptSelStart != ptSelEnd) {
    ptCursorPos = ptSelStart;
    DeleteCurrentSelection();
  } else {
    ptCursorPos = GetCursorPos();
    int nLength = GetLineLength(ptCursorPos.y);
    // Overwriting removes the character under the cursor first, both bytes if it is a double-byte
    // one. At the end of the line there is nothing to remove and the line grows.
    if (m_bOvrMode && ptCursorPos.x < nLength) {
      int nBytes = IsLeadAt(GetLineChars(ptCursorPos.y), ptCursorPos.x, nLength) ? 2 : 1;
      m_pTextBuffer->DeleteText(this, ptCursorPos.y, ptCursorPos.x, ptCursorPos.y, ptCursorPos.x + nBytes,
                                CE_ACTION_TYPING);
    }
  }
  // One typed character can become one or two bytes in the ANSI code page, so the new cursor
  // position is taken from InsertText and not counted here.
  wchar_t wc[2] = {(wchar_t)nChar, 0};
  CStringA bytes = WCharToChar(CString(wc));
  int x = ptCursorPos.x, y = ptCursorPos.y;
  if (m_pTextBuffer->InsertText(this, ptCursorPos.y, ptCursorPos.x, bytes.GetString(), y, x, CE_ACTION_TYPING))
    PlaceCursor(CPoint(x, y));
  m_pTextBuffer->FlushUndoGroup(this);
}

// Called when an undo group closes: Enter copies the indentation of the line
// above, as a group of its own.
void CCrystalEditView::OnEditOperation(int nAction, const char* pszText) {
  if (!m_bAutoIndent || m_bOvrMode || nAction != CE_ACTION_TYPING || !pszText || std::strcmp(pszText, "\r\n") != 0)
    return;
  if (!m_pTextBuffer) return;
  CPoint ptCursorPos = GetCursorPos();
  // The first line has no line above to copy from.
  if (ptCursorPos.y <= 0) return;
  // The cursor is already on the new line, so y - 1 is the line that Enter was pressed in.
  const char* pszLine = GetLineChars(ptCursorPos.y - 1);
  int nLength = GetLineLength(ptCursorPos.y - 1);
  int n = 0;
  while (n < nLength && IsIndentByte(pszLine[n])) n++;
  if (n == 0) return;
  // pszLine belongs to the buffer, which the insertion changes, so the n bytes are copied first. A
  // line starting with a tab and two spaces gives n = 3.
  std::string indent(pszLine, (size_t)n);
  int x = ptCursorPos.x, y = ptCursorPos.y;
  // The action differs from CE_ACTION_TYPING, so the test at the top rejects it and indentation
  // cannot set off more indentation.
  if (m_pTextBuffer->InsertText(NULL, ptCursorPos.y, ptCursorPos.x, indent.c_str(), y, x, CE_ACTION_AUTOINDENT))
    PlaceCursor(CPoint(x, y));
}

// --- delete and backspace -------------------------------------------------------------------------
void CCrystalEditView::OnEditDelete() {
  if (!QueryEditable()) return;
  CPoint ptSelStart, ptSelEnd;
  GetSelection(ptSelStart, ptSelEnd);
  if (ptSelStart == ptSelEnd) {
    int nLength = GetLineLength(ptSelEnd.y);
    // At the end of a line the range is stretched to the start of the next one, which covers the
    // break and joins the two lines. At the end of the last line nothing is left to delete.
    if (ptSelEnd.x >= nLength) {
      if (ptSelEnd.y >= GetLineCount() - 1) return;
      ptSelEnd = CPoint(0, ptSelEnd.y + 1);
    } else {
      ptSelEnd.x += IsLeadAt(GetLineChars(ptSelEnd.y), ptSelEnd.x, nLength) ? 2 : 1;
    }
  }
  PlaceCursor(ptSelStart);
  m_pTextBuffer->DeleteText(this, ptSelStart.y, ptSelStart.x, ptSelEnd.y, ptSelEnd.x, CE_ACTION_DELETE);
}

void CCrystalEditView::OnEditDeleteBack() {
  // OnEditDelete checks for itself whether the buffer may be changed, so this can come before the
  // check below.
  if (IsSelection()) {
    OnEditDelete();
    return;
  }
  if (!QueryEditable()) return;
  CPoint ptCursorPos = GetCursorPos();
  CPoint ptCurrent = ptCursorPos;
  BOOL bDelete = FALSE;
  if (ptCursorPos.x == 0) {
    // At the start of a line the range runs from the end of the line above to the cursor, so only
    // the break goes. m_bDisableBSAtSOL turns this joining off.
    if (!m_bDisableBSAtSOL && ptCursorPos.y > 0) {
      ptCursorPos.y--;
      ptCursorPos.x = GetLineLength(ptCursorPos.y);
      bDelete = TRUE;
    }
  } else {
    ptCursorPos.x--;
    // One byte back may land inside a double-byte character. With one in bytes 4 and 5 and the
    // cursor at 6, x becomes 5 and then 4, and both bytes are deleted.
    NoSelectChsMid(ptCursorPos, TRUE);
    bDelete = TRUE;
  }
  PlaceCursor(ptCursorPos);
  if (bDelete)
    m_pTextBuffer->DeleteText(this, ptCursorPos.y, ptCursorPos.x, ptCurrent.y, ptCurrent.x, CE_ACTION_BACKSPACE);
}

// --- tab and shift+tab -------------------------------------------------------------------------------
BOOL CCrystalEditView::PrepareBlock(int& nStartLine, int& nEndLine) {
  CPoint ptSelStart, ptSelEnd;
  GetSelection(ptSelStart, ptSelEnd);
  // FALSE leaves both line numbers unset, so a caller must know that the selection spans lines;
  // both callers test the same condition first.
  if (ptSelStart.y >= ptSelEnd.y) return FALSE;
  nStartLine = ptSelStart.y;
  nEndLine = ptSelEnd.y;
  // A selection that ends before the first byte of a line does not include that line.
  if (ptSelEnd.x == 0) nEndLine--;
  ptSelStart.x = 0;
  if (ptSelEnd.x > 0) {
    if (ptSelEnd.y == GetLineCount() - 1) {
      ptSelEnd.x = GetLineLength(ptSelEnd.y);
    } else {
      ptSelEnd.x = 0;
      ptSelEnd.y++;
    }
  }
  SetSelection(ptSelStart, ptSelEnd);
  SetCursorPos(ptSelEnd);
  EnsureVisible(ptSelEnd);
  return TRUE;
}

void CCrystalEditView::OnEditTab() {
  if (!QueryEditable()) return;
  int nStartLine, nEndLine;
  CPoint ptSelStart, ptSelEnd;
  GetSelection(ptSelStart, ptSelEnd);
  if (ptSelStart.y < ptSelEnd.y) {
    m_pTextBuffer->BeginUndoGroup();
    PrepareBlock(nStartLine, nEndLine);
    // One scroll-bar update for the whole block.
    m_bHorzScrollBarLocked = TRUE;
    // Tabs inserted at byte 0 add no lines, so the line numbers from PrepareBlock stay valid
    // throughout the loop.
    for (int L = nStartLine; L <= nEndLine; L++) {
      int x, y;
      m_pTextBuffer->InsertText(this, L, 0, "\t", y, x, CE_ACTION_INDENT);
    }
    // The lock must be off before the single recalculation that follows.
    m_bHorzScrollBarLocked = FALSE;
    RecalcHorzScrollBar();
    m_pTextBuffer->FlushUndoGroup(this);
    return;
  }
  // In overwrite mode a tab moves over existing text without changing it. At the end of the line
  // the code goes on and inserts a tab.
  if (m_bOvrMode) {
    CPoint ptCursorPos = GetCursorPos();
    int nLength = GetLineLength(ptCursorPos.y);
    if (ptCursorPos.x < nLength) {
      const char* pszChars = GetLineChars(ptCursorPos.y);
      int nTabSize = GetTabSize();
      // Cells left to the next tab stop: at column 5 with tab size 4, 4 - 5 % 4 = 3, which leads
      // to column 8.
      int nChars = nTabSize - CalculateActualOffset(ptCursorPos.y, ptCursorPos.x) % nTabSize;
      while (nChars > 0 && ptCursorPos.x < nLength) {
        // An existing tab reaches the next stop by itself, so stepping over it ends the move.
        if (pszChars[ptCursorPos.x] == '\t') {
          ptCursorPos.x++;
          break;
        }
        ptCursorPos.x++;
        nChars--;
      }
      PlaceCursor(ptCursorPos);
      return;
    }
  }
  // A selection within one line is replaced by the tab, in one undo step with its removal.
  m_pTextBuffer->BeginUndoGroup();
  DeleteCurrentSelection();
  CPoint ptCursorPos = GetCursorPos();
  int x = ptCursorPos.x, y = ptCursorPos.y;
  if (m_pTextBuffer->InsertText(this, ptCursorPos.y, ptCursorPos.x, "\t", y, x, CE_ACTION_TYPING))
    PlaceCursor(CPoint(x, y));
  m_pTextBuffer->FlushUndoGroup(this);
}

void CCrystalEditView::OnEditUntab() {
  if (!QueryEditable()) return;
  const int nTabSize = GetTabSize();
  CPoint ptSelStart, ptSelEnd;
  GetSelection(ptSelStart, ptSelEnd);
  if (ptSelStart.y < ptSelEnd.y) {
    m_pTextBuffer->BeginUndoGroup();
    int nStartLine, nEndLine;
    PrepareBlock(nStartLine, nEndLine);
    m_bHorzScrollBarLocked = TRUE;
    for (int L = nStartLine; L <= nEndLine; L++) {
      const char* pszChars = GetLineChars(L);
      int nLength = GetLineLength(L);
      int nCount = 0;
      // Removes at most one indentation step: up to nTabSize spaces, or fewer spaces and the tab
      // that ends them. With size 4, six spaces lose four, two spaces and a tab lose all three
      // bytes, and a line that starts with text loses nothing.
      while (nCount < nLength && nCount < nTabSize) {
        if (pszChars[nCount] == ' ') {
          nCount++;
        } else {
          if (pszChars[nCount] == '\t') nCount++;
          break;
        }
      }
      if (nCount > 0) m_pTextBuffer->DeleteText(this, L, 0, L, nCount, CE_ACTION_INDENT);
    }
    m_bHorzScrollBarLocked = FALSE;
    RecalcHorzScrollBar();
    m_pTextBuffer->FlushUndoGroup(this);
    return;
  }
  // Without a selection over several lines no text is removed; the cursor only goes back to the
  // previous tab stop.
  CPoint ptCursorPos = GetCursorPos();
  if (ptCursorPos.x <= 0) return;
  int nColumn = CalculateActualOffset(ptCursorPos.y, ptCursorPos.x);
  // Rounds down to a tab stop, and the next line goes one further if the cursor is already on one.
  // With size 4, column 6 gives 4 and column 8 also gives 4.
  int nTarget = nColumn / nTabSize * nTabSize;
  if (nTarget == nColumn && nColumn > 0) nTarget -= nTabSize;
  const char* pszChars = GetLineChars(ptCursorPos.y);
  int nLength = GetLineLength(ptCursorPos.y);
  int nCurrent = 0, i = 0;
  // Walks from the line start to turn the target column back into a byte position. A tab cannot
  // overshoot, because the target is itself a tab stop.
  while (nCurrent < nTarget && i < nLength) {
    nCurrent = pszChars[i] == '\t' ? (nCurrent / nTabSize + 1) * nTabSize : nCurrent + 1;
    i++;
  }
  PlaceCursor(CPoint(i, ptCursorPos.y));
}

void CCrystalEditView::OnEditSwitchOvrmode() { m_bOvrMode = !m_bOvrMode; }
void CCrystalEditView::OnUpdateEditSwitchOvrmode(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bOvrMode ? 1 : 0); }

// --- cut and paste -------------------------------------------------------------------------------
void CCrystalEditView::Cut() {
  if (!QueryEditable() || !IsSelection()) return;
  CPoint ptSelStart, ptSelEnd;
  GetSelection(ptSelStart, ptSelEnd);
  CString text;
  // The text has to be read before the deletion, since the two points no longer describe it
  // afterwards.
  GetText(ptSelStart, ptSelEnd, text);
  PutToClipboard(WCharToChar(text).GetString());
  PlaceCursor(ptSelStart);
  m_pTextBuffer->DeleteText(this, ptSelStart.y, ptSelStart.x, ptSelEnd.y, ptSelEnd.x, CE_ACTION_CUT);
}

void CCrystalEditView::Paste() {
  if (!QueryEditable()) return;
  // One group, so a single undo takes back the paste and restores the selection it replaced.
  m_pTextBuffer->BeginUndoGroup();
  DeleteCurrentSelection();
  CString text;
  if (GetFromClipboard(text)) {
    CStringA bytes = WCharToChar(text);
    const std::string lines = WithBufferBreaks(bytes.GetString(), (size_t)bytes.GetLength());
    CPoint ptCursorPos = GetCursorPos();
    int x = ptCursorPos.x, y = ptCursorPos.y;
    if (m_pTextBuffer->InsertText(this, ptCursorPos.y, ptCursorPos.x, lines.c_str(), y, x, CE_ACTION_PASTE))
      PlaceCursor(CPoint(x, y));
  }
  m_pTextBuffer->FlushUndoGroup(this);
}

void CCrystalEditView::OnEditCut() { Cut(); }
void CCrystalEditView::OnUpdateEditCut(CCmdUI* pCmdUI) { pCmdUI->Enable(IsSelection()); }
void CCrystalEditView::OnEditPaste() { Paste(); }
void CCrystalEditView::OnUpdateEditPaste(CCmdUI* pCmdUI) { pCmdUI->Enable(TextInClipboard()); }

// --- undo and redo ---------------------------------------------------------------------------------
// A read-only buffer keeps its history where it is: undoing would move the
// undo position while the text refuses the change.
void CCrystalEditView::OnEditUndo() {
  if (!m_pTextBuffer || !m_pTextBuffer->CanUndo() || m_pTextBuffer->GetReadOnly()) return;
  CPoint ptCursorPos;
  // Undo fills in where the cursor belongs; the point is used only if it succeeds.
  if (m_pTextBuffer->Undo(ptCursorPos)) PlaceCursor(ptCursorPos);
}

void CCrystalEditView::OnEditRedo() {
  if (!m_pTextBuffer || !m_pTextBuffer->CanRedo() || m_pTextBuffer->GetReadOnly()) return;
  CPoint ptCursorPos;
  if (m_pTextBuffer->Redo(ptCursorPos)) PlaceCursor(ptCursorPos);
}

void CCrystalEditView::UpdateMenuText(CCmdUI* pCmdUI, BOOL bUndo) {
  BOOL bCan = m_pTextBuffer && (bUndo ? m_pTextBuffer->CanUndo() : m_pTextBuffer->CanRedo());
  // bCan is already false without a buffer, so the pointer is not followed in that case.
  pCmdUI->Enable(bCan && !m_pTextBuffer->GetReadOnly());
  // The same update call serves toolbar buttons, which have no menu and need only the enabled
  // state.
  if (!pCmdUI->m_pMenu) return;
  CString menu;
  {
    // The inner block limits how long the resource switch lasts, so it ends once the strings are
    // loaded.
    CResourceSwitch use(GetResourceHandle());
    if (bCan) {
      char szDesc[256] = {0};
      char* pszDesc = szDesc;
      if (bUndo)
        m_pTextBuffer->GetUndoDescription(pszDesc);
      else
        m_pTextBuffer->GetRedoDescription(pszDesc);
      CString format;
      format.LoadString(bUndo ? IDS_EDIT_UNDO : IDS_EDIT_REDO);
      // The loaded string is a format that must take exactly one wide string, the description
      // converted from 8 bits.
      menu.Format(format, CharToWChar(CStringA(szDesc)).GetString());
    } else {
      menu.LoadString(bUndo ? IDS_EDIT_UNDO_NONE : IDS_EDIT_REDO_NONE);
    }
  }
  pCmdUI->SetText(menu);
}

void CCrystalEditView::OnUpdateEditUndo(CCmdUI* pCmdUI) { UpdateMenuText(pCmdUI, TRUE); }
void CCrystalEditView::OnUpdateEditRedo(CCmdUI* pCmdUI) { UpdateMenuText(pCmdUI, FALSE); }

// --- replace -------------------------------------------------------------------------------------
void CCrystalEditView::OnEditReplace() {
  if (!QueryEditable()) return;
  CWinApp* pApp = AfxGetApp();
  CEditReplaceDlg dlg(this);
  if (pApp) {
    dlg.m_bMatchCase = pApp->GetProfileInt(kReplaceSection, L"MatchCase", 0) != 0;
    dlg.m_bWholeWord = pApp->GetProfileInt(kReplaceSection, L"WholeWord", 0) != 0;
    dlg.m_sText = pApp->GetProfileString(kReplaceSection, L"FindWhat", L"");
    dlg.m_sNewText = pApp->GetProfileString(kReplaceSection, L"ReplaceWith", L"");
  }
  dlg.m_nScope = 1;
  if (IsSelection()) {
    // Saved in members and not in locals, because UpdateView moves these two points along with
    // each replacement.
    GetSelection(m_ptSavedSelStart, m_ptSavedSelEnd);
    m_bSelectionPushed = TRUE;
    dlg.m_bEnableScopeSelection = TRUE;
    dlg.m_ptCurrentPos = m_ptSavedSelStart;
    dlg.m_ptBlockBegin = m_ptSavedSelStart;
    dlg.m_ptBlockEnd = m_ptSavedSelEnd;
    CString text;
    GetText(m_ptSavedSelStart, m_ptSavedSelEnd, text);
    // Selected text, or below the word at the cursor, takes precedence over the search text from
    // the profile.
    if (!text.IsEmpty()) dlg.m_sText = text;
  } else {
    dlg.m_bEnableScopeSelection = FALSE;
    dlg.m_ptCurrentPos = GetCursorPos();
    CString word = GetSelectionWord(TRUE, FALSE);
    if (!word.IsEmpty()) dlg.m_sText = word;
  }
  // The dialog takes the focus from the view, and a found match has to stay visible while it is
  // open.
  m_bShowInactiveSelection = TRUE;
  dlg.DoModal();
  m_bShowInactiveSelection = FALSE;
  if (m_bSelectionPushed) {
    // SetSelection may change its arguments, so it gets copies. Clearing the flag afterwards stops
    // UpdateView from adjusting the saved points.
    CPoint ptStart = m_ptSavedSelStart, ptEnd = m_ptSavedSelEnd;
    SetSelection(ptStart, ptEnd);
    m_bSelectionPushed = FALSE;
  }
  // The settings are stored however the dialog was closed, since the result of DoModal is not
  // looked at.
  if (pApp) {
    pApp->WriteProfileInt(kReplaceSection, L"MatchCase", dlg.m_bMatchCase);
    pApp->WriteProfileInt(kReplaceSection, L"WholeWord", dlg.m_bWholeWord);
    pApp->WriteProfileString(kReplaceSection, L"FindWhat", dlg.m_sText);
    pApp->WriteProfileString(kReplaceSection, L"ReplaceWith", dlg.m_sNewText);
  }
}

// --- files ---------------------------------------------------------------------------------------
void CCrystalEditView::OnMenuitemNew() {}

void CCrystalEditView::OnMenuitemOpen() {
  CFileDialog dlg(TRUE, L"*", NULL, OFN_EXPLORER | OFN_NODEREFERENCELINKS, kScriptFilter, this, 0, TRUE);
  if (dlg.DoModal() != IDOK || !m_pTextBuffer) return;
  CString path = dlg.GetPathName();
  // A file that cannot be read leaves the text as it is; the buffer must be
  // emptied before it loads, so look first.
  HANDLE hFile = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  BOOL bReadable = hFile != INVALID_HANDLE_VALUE;
  // The handle only showed that the file can be opened; LoadFromFile is given the path.
  if (bReadable) ::CloseHandle(hFile);
  BOOL bLoaded = FALSE;
  if (bReadable) {
    m_pTextBuffer->FreeAll();
    bLoaded = m_pTextBuffer->LoadFromFile(path, CRLF_STYLE_AUTOMATIC);
    // FreeAll has already dropped the old text, so a failed load needs InitNew to give the view a
    // usable buffer again.
    if (!bLoaded) m_pTextBuffer->InitNew();
  }
  // Reports both cases, a file that could not be opened and one that failed while loading.
  if (!bLoaded) AfxMessageBox(L"无法打开文件 " + path, MB_OK | MB_ICONERROR);
}

void CCrystalEditView::OnMenuitemSaveas() {
  CFileDialog dlg(FALSE, L"*", NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kScriptFilter, this, 0, TRUE);
  if (dlg.DoModal() != IDOK || !m_pTextBuffer) return;
  CString path = dlg.GetPathName();
  if (!m_pTextBuffer->SaveToFile(path, CRLF_STYLE_AUTOMATIC, TRUE))
    AfxMessageBox(L"无法保存文件 " + path, MB_OK | MB_ICONERROR);
}

// --- status panes --------------------------------------------------------------------------------
void CCrystalEditView::OnUpdateIndicatorCol(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
void CCrystalEditView::OnUpdateIndicatorRead(CCmdUI* pCmdUI) {
  // Lights the pane only for a read-only buffer; with no buffer it stays dim.
  pCmdUI->Enable(m_pTextBuffer && m_pTextBuffer->GetReadOnly());
}
void CCrystalEditView::OnUpdateIndicatorOvr(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bOvrMode); }
