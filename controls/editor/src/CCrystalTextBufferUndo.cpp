// The buffer's undo history: records collected into groups, undo and redo,
// and the descriptions of the Undo and Redo menu items.
#include <algorithm>
#include <cstring>

#include "CCrystalTextBuffer.h"
#include "CCrystalTextView.h"
#include "StringOpr.h"

namespace {

// GetActionDescription indexes this table directly with a record's action code, so the order must
// match the numbering of those codes. A new action needs its string at the matching index, and
// kActionCount then follows by itself.
const UINT kActionStrings[] = {IDS_EDITOP_UNKNOWN,   IDS_EDITOP_PASTE,  IDS_EDITOP_DELSELECTION, IDS_EDITOP_CUT,
                               IDS_EDITOP_TYPING,    IDS_EDITOP_BACKSPACE, IDS_EDITOP_INDENT,  IDS_EDITOP_DRAGDROP,
                               IDS_EDITOP_REPLACE,   IDS_EDITOP_DELETE, IDS_EDITOP_AUTOINDENT};
const int kActionCount = sizeof(kActionStrings) / sizeof(kActionStrings[0]);

// A record without kInsertRecord is a deletion. kGroupStart marks the first record of a group:
// Undo walks back until it has handled such a record, and Redo walks forward until it stands
// before one.
const DWORD kInsertRecord = 0x0001;
const DWORD kGroupStart = 0x0100;

}  // namespace

// A negative nLength means pszText ends at its NUL; otherwise exactly nLength bytes are taken, NUL
// bytes included. The old m_pszText is overwritten without being freed, so call this on a new
// record or after FreeText.
void CCrystalTextBuffer::SUndoRecord::SetText(const char* pszText, int nLength) {
  m_pszText = NULL;
  m_szText[0] = m_szText[1] = 0;
  m_nTextLength = 0;
  if (!pszText) return;
  const size_t n = nLength < 0 ? std::strlen(pszText) : (size_t)nLength;
  if (n == 0) return;
  m_nTextLength = (int)n;
  // A single byte is kept inside the record, so typing one letter at a time allocates no text.
  // SetText zeroed m_szText[1] before, which ends the one-byte string.
  if (n == 1) {
    m_szText[0] = pszText[0];
    return;
  }
  m_pszText = new char[n + 1];
  std::memcpy(m_pszText, pszText, n);
  m_pszText[n] = 0;
}

// Pointer and length are cleared too, so a second call finds nothing to free.
void CCrystalTextBuffer::SUndoRecord::FreeText() {
  delete[] m_pszText;
  m_pszText = NULL;
  m_szText[0] = 0;
  m_nTextLength = 0;
}

// m_nUndoPosition is the number of records now applied to the text: those below it can be undone,
// those from it on can be redone.
BOOL CCrystalTextBuffer::CanUndo() const { return m_nUndoPosition > 0; }

BOOL CCrystalTextBuffer::CanRedo() const { return m_nUndoPosition < m_aUndoBuf.GetSize(); }

// Call this only when CanUndo holds, because the position is lowered before anything is checked.
// With groups starting at records 0 and 1 and the position at 3, records 2 and 1 are reversed, the
// loop stops at the start flag of 1, and the position ends at 1.
BOOL CCrystalTextBuffer::Undo(CPoint& ptCursorPos) {
  for (;;) {
    m_nUndoPosition--;
    const SUndoRecord& ur = m_aUndoBuf[m_nUndoPosition];
    if (ur.m_dwFlags & kInsertRecord) {
      InternalDeleteText(NULL, ur.m_ptStartPos.y, ur.m_ptStartPos.x, ur.m_ptEndPos.y, ur.m_ptEndPos.x);
      ptCursorPos = ur.m_ptStartPos;
    } else {
      int nEndLine, nEndChar;
      // The length goes along with the text so that a deleted NUL byte does not cut the restored
      // text short.
      InternalInsertText(NULL, ur.m_ptStartPos.y, ur.m_ptStartPos.x, ur.GetText(), nEndLine, nEndChar,
                         ur.GetTextLength());
      ptCursorPos = ur.m_ptEndPos;
    }
    if ((ur.m_dwFlags & kGroupStart) || m_nUndoPosition == 0) break;
  }
  // m_nSyncPosition is the undo position that matches the saved text. Undoing from 5 to a saved
  // position of 4 clears the modified flag, and going on to 3 sets it again.
  if (m_bModified && m_nSyncPosition == m_nUndoPosition) SetModified(FALSE);
  if (!m_bModified && m_nSyncPosition != m_nUndoPosition) SetModified(TRUE);
  return TRUE;
}

// The mirror of Undo, for use only when CanRedo holds, since the first record is read without a
// check. Records are applied oldest first, because the positions in a later record count on the
// earlier ones being in place.
BOOL CCrystalTextBuffer::Redo(CPoint& ptCursorPos) {
  for (;;) {
    const SUndoRecord& ur = m_aUndoBuf[m_nUndoPosition];
    if (ur.m_dwFlags & kInsertRecord) {
      int nEndLine, nEndChar;
      InternalInsertText(NULL, ur.m_ptStartPos.y, ur.m_ptStartPos.x, ur.GetText(), nEndLine, nEndChar,
                         ur.GetTextLength());
      ptCursorPos = ur.m_ptEndPos;
    } else {
      InternalDeleteText(NULL, ur.m_ptStartPos.y, ur.m_ptStartPos.x, ur.m_ptEndPos.y, ur.m_ptEndPos.x);
      ptCursorPos = ur.m_ptStartPos;
    }
    m_nUndoPosition++;
    if (m_nUndoPosition == m_aUndoBuf.GetSize()) break;
    if (m_aUndoBuf[m_nUndoPosition].m_dwFlags & kGroupStart) break;
  }
  if (m_bModified && m_nSyncPosition == m_nUndoPosition) SetModified(FALSE);
  if (!m_bModified && m_nSyncPosition != m_nUndoPosition) SetModified(TRUE);
  return TRUE;
}

// The saved position follows the records it counts: when the records after
// the undo position go, or the oldest group goes, a saved state among them
// can no longer be reached (-1), so the buffer never reports an edited text
// as saved.
void CCrystalTextBuffer::DropRedoRecords() {
  const INT_PTR nBufSize = m_aUndoBuf.GetSize();
  if (m_nUndoPosition >= nBufSize) return;
  // Removing a record from the array is paired with FreeText here and in the other places that
  // drop records, so the heap text goes first.
  for (INT_PTR i = m_nUndoPosition; i < nBufSize; ++i) m_aUndoBuf[i].FreeText();
  m_aUndoBuf.SetSize(m_nUndoPosition);
  if (m_nSyncPosition > m_nUndoPosition) m_nSyncPosition = -1;
}

// A new edit ends the chance to redo, so the redo records go first. After that the array's end and
// the undo position are the same, and the new record can simply be appended.
void CCrystalTextBuffer::AddUndoRecord(BOOL bInsert, const CPoint& ptStartPos, const CPoint& ptEndPos,
                                       const char* pszText, int nActionType, int nTextLength) {
  DropRedoRecords();
  INT_PTR nBufSize = m_aUndoBuf.GetSize();
  // Room is made by whole groups, so the history does not begin in the middle of one. With a limit
  // of 100 and an oldest group of 3 records, 97 remain before the new one is added. A saved
  // position of 5 becomes 2, while a saved position of 2 is lost and becomes -1.
  if (nBufSize >= m_nUndoBufSize) {
    INT_PTR nIndex = 0;
    for (;;) {
      m_aUndoBuf[nIndex].FreeText();
      nIndex++;
      if (nIndex == nBufSize || (m_aUndoBuf[nIndex].m_dwFlags & kGroupStart)) break;
    }
    m_aUndoBuf.RemoveAt(0, nIndex);
    if (m_nSyncPosition >= 0) m_nSyncPosition = m_nSyncPosition >= nIndex ? m_nSyncPosition - (int)nIndex : -1;
  }

  SUndoRecord ur;
  ur.m_dwFlags = bInsert ? kInsertRecord : 0;
  ur.m_nAction = nActionType;
  // The first record after BeginUndoGroup takes the start flag and uses it up, so the records that
  // follow join the same group.
  if (m_bUndoBeginGroup) {
    ur.m_dwFlags |= kGroupStart;
    m_bUndoBeginGroup = FALSE;
  }
  ur.m_ptStartPos = ptStartPos;
  ur.m_ptEndPos = ptEndPos;
  ur.SetText(pszText, nTextLength);
  m_aUndoBuf.Add(ur);
  m_nUndoPosition = (int)m_aUndoBuf.GetSize();
}

// The records held and those to come as one row: the held ones up to the
// undo position, then nCount records, each starting a group of its own
// unless a group is open (then only the first may start one). Every record
// that goes in at the limit first drops the oldest group, as AddUndoRecord.
int CCrystalTextBuffer::PlanUndoRecords(int nCount, INT_PTR* pDropped, int* pSyncPosition) const {
  // nHead and nSize are a window sliding over that row. With a limit of 4, 3 held records and 6
  // new ones, each its own group, the window ends at head 5: all 3 held records are dropped, and
  // the result 2 says that the first two new records need not be built.
  const INT_PTR nOld = std::min<INT_PTR>(m_nUndoPosition, m_aUndoBuf.GetSize());
  int nSync = m_nSyncPosition;
  if (m_nUndoPosition < m_aUndoBuf.GetSize() && nSync > m_nUndoPosition) nSync = -1;
  const BOOL bOwnGroups = !m_bUndoGroup;
  auto startsGroup = [&](INT_PTR i) -> bool {
    if (i < nOld) return (m_aUndoBuf[i].m_dwFlags & kGroupStart) != 0;
    return bOwnGroups || (i == nOld && m_bUndoBeginGroup);
  };
  INT_PTR nHead = 0, nSize = nOld;
  for (int i = 0; i < nCount; ++i) {
    if (nSize >= m_nUndoBufSize && nSize > 0) {
      // When record i goes in, only the held records and the new ones before it exist, so a group
      // being dropped cannot reach beyond nEnd.
      const INT_PTR nEnd = nOld + i;
      INT_PTR nIndex = 1;
      while (nHead + nIndex < nEnd && !startsGroup(nHead + nIndex)) nIndex++;
      nHead += nIndex;
      nSize -= nIndex;
      if (nSync >= 0) nSync = nSync >= nIndex ? nSync - (int)nIndex : -1;
    }
    nSize++;
  }
  if (pDropped) *pDropped = std::min(nHead, nOld);
  if (pSyncPosition) *pSyncPosition = nSync;
  return (int)std::max<INT_PTR>(0, nHead - nOld);
}

// Adds many records at the cost of one shift of the array. The callback receives the index of each
// record to build, starting at the first that survives the limit, and sets its positions, action
// and text. It cannot decide the grouping: the start flag is set here afterwards.
void CCrystalTextBuffer::AddUndoRecords(CCrystalTextView* pSource, int nCount,
                                        const std::function<void(int, SUndoRecord&)>& fill) {
  if (nCount <= 0) return;
  INT_PTR nDropped = 0;
  int nSync = m_nSyncPosition;
  const int nFirst = PlanUndoRecords(nCount, &nDropped, &nSync);
  DropRedoRecords();
  for (INT_PTR i = 0; i < nDropped; ++i) m_aUndoBuf[i].FreeText();
  m_aUndoBuf.RemoveAt(0, nDropped);
  // The planned value already accounts for both the dropped redo records and the dropped groups,
  // so it replaces whatever DropRedoRecords left.
  m_nSyncPosition = nSync;
  const BOOL bOwnGroups = !m_bUndoGroup;
  INT_PTR nAt = m_aUndoBuf.GetSize();
  m_aUndoBuf.SetSize(nAt + (nCount - nFirst));
  for (int i = nFirst; i < nCount; ++i, ++nAt) {
    SUndoRecord& ur = m_aUndoBuf[nAt];
    // The fields are cleared before the callback runs, so one that sets no text leaves a valid
    // empty record.
    ur.m_dwFlags = 0;
    ur.m_nAction = CE_ACTION_UNKNOWN;
    ur.m_pszText = NULL;
    ur.m_szText[0] = ur.m_szText[1] = 0;
    ur.m_nTextLength = 0;
    fill(i, ur);
    ur.m_dwFlags &= ~kGroupStart;
    if (bOwnGroups || (i == 0 && m_bUndoBeginGroup)) ur.m_dwFlags |= kGroupStart;
  }
  m_nUndoPosition = (int)m_aUndoBuf.GetSize();
  m_bUndoBeginGroup = FALSE;
  if (bOwnGroups) {
    // As the group of the last record closes.
    m_bUndoGroup = TRUE;
    FlushUndoGroup(pSource);
  }
}

// The text is changed first, and a refused insertion leaves no record. The end position that
// InternalInsertText reports goes into the record, since Undo deletes exactly that range.
BOOL CCrystalTextBuffer::InsertText(CCrystalTextView* pSource, int nLine, int nPos, const char* pszText,
                                    int& nEndLine, int& nEndChar, int nAction) {
  if (!InternalInsertText(pSource, nLine, nPos, pszText, nEndLine, nEndChar)) return FALSE;
  BOOL bGroupFlag = FALSE;
  // Inside a group opened by the caller the record joins it, and closing is left to the caller.
  // Otherwise this edit becomes an undo step of its own.
  if (!m_bUndoGroup) {
    BeginUndoGroup();
    bGroupFlag = TRUE;
  }
  AddUndoRecord(TRUE, CPoint(nPos, nLine), CPoint(nEndChar, nEndLine), pszText, nAction);
  if (bGroupFlag) FlushUndoGroup(pSource);
  return TRUE;
}

BOOL CCrystalTextBuffer::DeleteText(CCrystalTextView* pSource, int nStartLine, int nStartChar, int nEndLine,
                                    int nEndChar, int nAction) {
  // The bytes as held: a NUL byte in the range must come back on undo.
  const CStringA text = GetTextBytes(nStartLine, nStartChar, nEndLine, nEndChar);
  if (!InternalDeleteText(pSource, nStartLine, nStartChar, nEndLine, nEndChar)) return FALSE;
  BOOL bGroupFlag = FALSE;
  if (!m_bUndoGroup) {
    BeginUndoGroup();
    bGroupFlag = TRUE;
  }
  AddUndoRecord(FALSE, CPoint(nStartChar, nStartLine), CPoint(nEndChar, nEndLine), text.GetString(), nAction,
                text.GetLength());
  if (bGroupFlag) FlushUndoGroup(pSource);
  return TRUE;
}

// With bMergeWithPrevious the first new record gets no start flag, so a single Undo takes back
// these edits together with the group before. At position 0 there is no group to join, and a new
// one starts anyway.
void CCrystalTextBuffer::BeginUndoGroup(BOOL bMergeWithPrevious) {
  m_bUndoGroup = TRUE;
  m_bUndoBeginGroup = m_nUndoPosition == 0 || !bMergeWithPrevious;
}

// Tells the view about the last record of the group. The text is copied first, because an edit
// made inside OnEditOperation may move the array. During that call the group still counts as open,
// and the first record added there starts a new undo step.
void CCrystalTextBuffer::FlushUndoGroup(CCrystalTextView* pSource) {
  if (pSource != NULL && m_nUndoPosition > 0) {
    m_bUndoBeginGroup = TRUE;
    const SUndoRecord& ur = m_aUndoBuf[m_nUndoPosition - 1];
    CStringA text(ur.GetText());
    pSource->OnEditOperation(ur.m_nAction, text.GetString());
  }
  m_bUndoGroup = FALSE;
}

// A NULL pos starts at the newest group; the returned value, passed back in, continues with the
// one before. With groups starting at 0 and 2 and the position at 5, the first call describes
// record 2 and returns 2, and the second describes record 0 and returns NULL.
POSITION CCrystalTextBuffer::GetUndoDescription(char*& desc, POSITION pos) {
  int nPosition = pos ? (int)(INT_PTR)pos : m_nUndoPosition;
  if (nPosition <= 0 || nPosition > m_aUndoBuf.GetSize()) {
    if (desc) desc[0] = 0;
    return NULL;
  }
  do {
    nPosition--;
  } while (nPosition > 0 && !(m_aUndoBuf[nPosition].m_dwFlags & kGroupStart));
  if (!GetActionDescription(m_aUndoBuf[nPosition].m_nAction, desc) && desc) desc[0] = 0;
  return nPosition == 0 ? NULL : (POSITION)(INT_PTR)nPosition;
}

// Here pos is the index of a group's first record, and the result is the start of the next group,
// or NULL after the newest. The action shown is that of the group's first record, as in
// GetUndoDescription.
POSITION CCrystalTextBuffer::GetRedoDescription(char*& desc, POSITION pos) {
  int nPosition = pos ? (int)(INT_PTR)pos : m_nUndoPosition;
  if (nPosition < 0 || nPosition >= m_aUndoBuf.GetSize()) {
    if (desc) desc[0] = 0;
    return NULL;
  }
  if (!GetActionDescription(m_aUndoBuf[nPosition].m_nAction, desc) && desc) desc[0] = 0;
  for (;;) {
    nPosition++;
    if (nPosition >= m_aUndoBuf.GetSize()) return NULL;
    if (m_aUndoBuf[nPosition].m_dwFlags & kGroupStart) break;
  }
  return (POSITION)(INT_PTR)nPosition;
}

// The size of desc is not passed in, so the caller's buffer must hold the longest action text in
// bytes plus its NUL.
BOOL CCrystalTextBuffer::GetActionDescription(int nAction, char*& desc) {
  if (!desc) return FALSE;
  if (nAction < 0 || nAction >= kActionCount) {
    desc[0] = 0;
    return FALSE;
  }
  // LoadString searches the current resource module, so that is switched for this one call and put
  // back before either outcome returns.
  HINSTANCE hOld = AfxGetResourceHandle();
  if (CCrystalTextView::s_hResourceInst) AfxSetResourceHandle(CCrystalTextView::s_hResourceInst);
  CString text;
  BOOL bLoaded = text.LoadString(kActionStrings[nAction]);
  if (CCrystalTextView::s_hResourceInst) AfxSetResourceHandle(hOld);
  if (!bLoaded) {
    desc[0] = 0;
    return FALSE;
  }
  CStringA a = WCharToChar(text);
  std::memcpy(desc, a.GetString(), a.GetLength() + 1);
  return TRUE;
}
