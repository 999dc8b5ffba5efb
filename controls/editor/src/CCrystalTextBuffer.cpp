// The editor's text buffer: lines, flags, files and the views' notifications.
#include "CCrystalTextBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "CCrystalTextView.h"
#include "StringOpr.h"
#include "zkwin.h"

namespace {

// Bytes read at a time when loading, and the amount gathered before a write when saving.
const int kBlockSize = 32768;
const int kWorkStep = 256;
const int kLineGrowth = 4096;
const int kUndoLimit = 1024;

// Indexed by the CRLF_STYLE_ values, so the order must match them: the detection below returns
// CRLF_STYLE_UNIX for LF CR and CRLF_STYLE_MAC for a lone LF. The users replace an index outside 0
// to 2 by 0.
const char* const kCrlfs[3] = {"\x0d\x0a", "\x0a\x0d", "\x0a"};

// Rounds up to a multiple of 16 that is strictly greater than the length: 0 gives 16, 15 gives 16,
// 16 gives 32. A line's block is thus not empty even for an empty line, and a few typed characters
// fit without a new block.
int CapacityFor(int nLength) { return (nLength / 16) * 16 + 16; }

// Subtracting 1 clears the lowest set bit and sets those below it, so 8 & 7 is 0 but 6 & 5 is 4.
// Zero is refused separately, as it would pass the second test.
bool SingleBit(DWORD dw) { return dw != 0 && (dw & (dw - 1)) == 0; }

// Stamps are unique across buffers, so a view that moves to another buffer
// never takes one line's layout for another's.
DWORD NextRevision() {
  // Zero is skipped when the counter wraps, because GetLineRevision returns 0 for a line that does
  // not exist.
  static std::atomic<DWORD> s_next{0};
  DWORD dw = ++s_next;
  return dw ? dw : ++s_next;
}

// Needed after each change to a line's bytes, so that a layout kept under the old stamp is not
// taken for the new text. Flag changes do not come through here.
void Touch(CCrystalTextBuffer::SLineInfo& li) { li.m_dwRevision = NextRevision(); }

// The line-end mode told by the first LF read from the file's position on
// (cBefore: the byte before that position); DOS when there is none.
int LineEndModeFurtherOn(HANDLE hFile, char cBefore) {
  std::vector<char> ahead(kBlockSize);
  DWORD n = 0;
  while (::ReadFile(hFile, ahead.data(), kBlockSize, &n, NULL) && n > 0) {
    const char* p = ahead.data();
    const char* pLf = static_cast<const char*>(std::memchr(p, 0x0a, n));
    if (pLf) {
      // When the LF is the first byte of a block, the byte before it is the last one of the
      // previous block, carried in cBefore.
      if ((pLf > p ? pLf[-1] : cBefore) == 0x0d) return CRLF_STYLE_DOS;
      char cNext = 0;
      DWORD nNext = 0;
      // An LF at the very end of what was read needs one more byte from the file; at the end of
      // the file cNext stays 0 and counts as no CR.
      if (pLf + 1 < p + n)
        cNext = pLf[1];
      else if (!::ReadFile(hFile, &cNext, 1, &nNext, NULL) || nNext != 1)
        cNext = 0;
      return cNext == 0x0d ? CRLF_STYLE_UNIX : CRLF_STYLE_MAC;
    }
    cBefore = ahead[n - 1];
    // A short read means the end of the file.
    if (n < (DWORD)kBlockSize) break;
  }
  return CRLF_STYLE_DOS;
}

}  // namespace

// A position outside the text is refused as the line table refuses a bad
// index, before any byte is touched.
void CCrystalTextBuffer::CheckPosition(int nLine, int nChar) const {
  // nChar may equal the line's length: that is the place after the last character, where text can
  // be added.
  if (nLine < 0 || nLine >= m_aLines.GetSize() || nChar < 0 || nChar > m_aLines[nLine].m_nLength)
    AfxThrowInvalidArgException();
}

// Both ends must exist and be in order; an empty range, with both ends equal, passes.
void CCrystalTextBuffer::CheckRange(int nStartLine, int nStartChar, int nEndLine, int nEndChar) const {
  CheckPosition(nStartLine, nStartChar);
  CheckPosition(nEndLine, nEndChar);
  if (nEndLine < nStartLine || (nEndLine == nStartLine && nEndChar < nStartChar)) AfxThrowInvalidArgException();
}

// The table holds bare pointers to the texts, so removing the entries alone would not free them.
void CCrystalTextBuffer::FreeLines() {
  for (INT_PTR i = 0; i < m_aLines.GetSize(); ++i) delete[] m_aLines[i].m_pcLine;
  m_aLines.RemoveAll();
}

IMPLEMENT_DYNCREATE(CCrystalTextBuffer, CCmdTarget)
BEGIN_MESSAGE_MAP(CCrystalTextBuffer, CCmdTarget)
END_MESSAGE_MAP()

// --- contexts -----------------------------------------------------------------------------------
void CCrystalTextBuffer::CInsertContext::AdjustPoint(CPoint& pt) {
  if (pt.y < m_ptStart.y) return;
  if (pt.y > m_ptStart.y) {
    pt.y += m_ptEnd.y - m_ptStart.y;
    return;
  }
  // A place exactly at the insertion point stays in front of the new text.
  if (pt.x <= m_ptStart.x) return;
  pt.y = m_ptEnd.y;
  pt.x = m_ptEnd.x + (pt.x - m_ptStart.x);
}

void CCrystalTextBuffer::CDeleteContext::AdjustPoint(CPoint& pt) {
  if (pt.y < m_ptStart.y) return;
  if (pt.y > m_ptEnd.y) {
    pt.y -= m_ptEnd.y - m_ptStart.y;
    return;
  }
  // Tested before the start line's case, because in a deletion within one line both match: with
  // columns 2 to 5 removed, column 7 must become 4 and not be cut back to 2.
  if (pt.y == m_ptEnd.y && pt.x >= m_ptEnd.x) {
    pt.y = m_ptStart.y;
    pt.x = m_ptStart.x + (pt.x - m_ptEnd.x);
    return;
  }
  if (pt.y == m_ptStart.y) {
    if (pt.x > m_ptStart.x) pt.x = m_ptStart.x;
    return;
  }
  pt = m_ptStart;
}

// --- construction and lines ---------------------------------------------------------------------
CCrystalTextBuffer::CCrystalTextBuffer()
    : m_bInit(FALSE),
      m_bReadOnly(FALSE),
      m_bModified(FALSE),
      m_nCRLFMode(CRLF_STYLE_DOS),
      m_nUndoBufSize(kUndoLimit),
      m_nUndoPosition(0),
      m_nSyncPosition(0),
      m_bUndoGroup(FALSE),
      m_bUndoBeginGroup(FALSE) {}

// The owner frees the texts (FreeAll) before the buffer goes.
CCrystalTextBuffer::~CCrystalTextBuffer() {}

namespace {
// Makes an entry with its own copy of the bytes; whoever stores it takes over m_pcLine. No NUL is
// written, so a line's text is to be read by m_nLength only.
CCrystalTextBuffer::SLineInfo NewLine(const char* pszLine, int nLength) {
  CCrystalTextBuffer::SLineInfo li;
  li.m_nLength = nLength;
  li.m_nMax = CapacityFor(nLength);
  li.m_pcLine = new char[li.m_nMax];
  if (nLength > 0) std::memcpy(li.m_pcLine, pszLine, nLength);
  li.m_dwFlags = 0;
  Touch(li);
  return li;
}
}  // namespace

// A length of -1 measures the text up to its NUL, and a position of -1 adds at the end. A null
// text gives an empty line. Neither undo nor the views hear of it; that is left to the callers.
void CCrystalTextBuffer::InsertLine(const char* pszLine, int nLength, int nPosition) {
  if (nLength == -1) nLength = pszLine ? (int)std::strlen(pszLine) : 0;
  if (nLength < 0) nLength = 0;
  SLineInfo li = NewLine(pszLine, nLength);
  if (nPosition == -1)
    m_aLines.Add(li);
  else
    m_aLines.InsertAt(nPosition, li);
}

void CCrystalTextBuffer::AppendLine(int nLineIndex, const char* pszChars, int nLength) {
  if (nLength == -1) {
    if (!pszChars) return;
    nLength = (int)std::strlen(pszChars);
  }
  // Adding nothing returns before the line gets a new revision.
  if (nLength <= 0) return;
  SLineInfo& li = m_aLines[nLineIndex];
  int nBufNeeded = li.m_nLength + nLength;
  // The block is replaced only when the text outgrows it: 14 bytes plus 5 need 19, which no longer
  // fit in 16 and get a block of 32.
  if (nBufNeeded > li.m_nMax) {
    int nMax = CapacityFor(nBufNeeded);
    char* pcNew = new char[nMax];
    if (li.m_nLength > 0) std::memcpy(pcNew, li.m_pcLine, li.m_nLength);
    delete[] li.m_pcLine;
    li.m_pcLine = pcNew;
    li.m_nMax = nMax;
  }
  std::memmove(li.m_pcLine + li.m_nLength, pszChars, nLength);
  li.m_nLength = nBufNeeded;
  Touch(li);
}

// The undo records own their texts as the lines do, so each is freed before the array is emptied.
void CCrystalTextBuffer::FreeAll() {
  FreeLines();
  for (INT_PTR i = 0; i < m_aUndoBuf.GetSize(); ++i) m_aUndoBuf[i].FreeText();
  m_aUndoBuf.RemoveAll();
  m_bInit = FALSE;
}

BOOL CCrystalTextBuffer::InitNew(int nCrlfStyle) {
  // A text has at least one line, even when empty, so that position 0, 0 exists for the first
  // insertion. The line is added to whatever the table holds, so the buffer should be empty before
  // this call.
  InsertLine(NULL, -1, -1);
  m_bInit = TRUE;
  m_bReadOnly = FALSE;
  m_nCRLFMode = nCrlfStyle;
  m_bModified = FALSE;
  // Equal positions mark the current state as the saved one, as after a save.
  m_nSyncPosition = m_nUndoPosition = 0;
  m_bUndoGroup = m_bUndoBeginGroup = FALSE;
  m_nUndoBufSize = kUndoLimit;
  UpdateViews(NULL, NULL, UPDATE_RESET, -1);
  return TRUE;
}

int CCrystalTextBuffer::GetLineCount() const { return (int)m_aLines.GetSize(); }

// Lines cut off have their texts freed first. Lines added have no block at all, only a null
// pointer with length 0, so code that reads a line's text has to allow for null.
void CCrystalTextBuffer::SetLineCount(int nCount) {
  INT_PTR nOld = m_aLines.GetSize();
  if (nCount < nOld)
    for (INT_PTR i = nCount; i < nOld; ++i) delete[] m_aLines[i].m_pcLine;
  m_aLines.SetSize(nCount);
  for (INT_PTR i = nOld; i < nCount; ++i) m_aLines[i] = SLineInfo{NULL, 0, 0, 0, NextRevision()};
}

// This and the next three getters answer 0 or NULL for a line outside the table, where the editing
// and text-reading methods throw through CheckPosition.
int CCrystalTextBuffer::GetLineLength(int nLine) const {
  if (nLine < 0 || nLine >= m_aLines.GetSize()) return 0;
  return m_aLines[nLine].m_nLength;
}

// Points at the line's own block, which an edit may free or move; it is not ended by a NUL and may
// be NULL for a line made by SetLineCount.
char* CCrystalTextBuffer::GetLineChars(int nLine) const {
  if (nLine < 0 || nLine >= m_aLines.GetSize()) return NULL;
  return m_aLines[nLine].m_pcLine;
}

DWORD CCrystalTextBuffer::GetLineFlags(int nLine) const {
  if (nLine < 0 || nLine >= m_aLines.GetSize()) return 0;
  return m_aLines[nLine].m_dwFlags;
}

DWORD CCrystalTextBuffer::GetLineRevision(int nLine) const {
  if (nLine < 0 || nLine >= m_aLines.GetSize()) return 0;
  return m_aLines[nLine].m_dwRevision;
}

void CCrystalTextBuffer::GetText(int nStartLine, int nStartChar, int nEndLine, int nEndChar, CString& text,
                                 const char* pszCRLF) const {
  text = CharToWChar(GetTextBytes(nStartLine, nStartChar, nEndLine, nEndChar, pszCRLF));
}

// The end position is exclusive and the separator goes between lines only. From lines "abc", "de"
// and "fgh", the range from 0, 1 to 2, 2 has 2 + 2 bytes from the outer lines, 2 from the middle
// and 4 for two CR LF, 10 in all.
CStringA CCrystalTextBuffer::GetTextBytes(int nStartLine, int nStartChar, int nEndLine, int nEndChar,
                                          const char* pszCRLF) const {
  CheckRange(nStartLine, nStartChar, nEndLine, nEndChar);
  if (!pszCRLF) pszCRLF = kCrlfs[CRLF_STYLE_DOS];
  const SLineInfo& first = m_aLines[nStartLine];
  const SLineInfo& last = m_aLines[nEndLine];
  const int nCRLF = (int)std::strlen(pszCRLF);
  // Sized up front: a long selection is copied once, not regrown.
  int nBytes = nStartLine == nEndLine ? nEndChar - nStartChar
                                      : first.m_nLength - nStartChar + nEndChar + nCRLF * (nEndLine - nStartLine);
  for (int i = nStartLine + 1; i < nEndLine; ++i) nBytes += m_aLines[i].m_nLength;
  CStringA bytes;
  char* p = bytes.GetBuffer(nBytes);
  // The count added to p here must agree with the size computed above, as the block is not checked
  // again while it fills.
  auto put = [&p](const char* s, int n) {
    if (n > 0) std::memcpy(p, s, (size_t)n);
    p += n > 0 ? n : 0;
  };
  if (nStartLine == nEndLine) {
    put(first.m_pcLine + nStartChar, nEndChar - nStartChar);
  } else {
    put(first.m_pcLine + nStartChar, first.m_nLength - nStartChar);
    put(pszCRLF, nCRLF);
    for (int i = nStartLine + 1; i < nEndLine; ++i) {
      put(m_aLines[i].m_pcLine, m_aLines[i].m_nLength);
      put(pszCRLF, nCRLF);
    }
    put(last.m_pcLine, nEndChar);
  }
  // The length is given explicitly, so a NUL byte within the text does not cut the result short.
  bytes.ReleaseBuffer(nBytes);
  return bytes;
}

void CCrystalTextBuffer::SetModified(BOOL bModified) { m_bModified = bModified; }

// --- flags --------------------------------------------------------------------------------------
int CCrystalTextBuffer::FindLineWithFlag(DWORD dwFlag) const {
  // Returns the topmost line that has the flag, or -1.
  for (INT_PTR i = 0; i < m_aLines.GetSize(); ++i)
    if (m_aLines[i].m_dwFlags & dwFlag) return (int)i;
  return -1;
}

int CCrystalTextBuffer::GetLineWithFlag(DWORD dwFlag) const {
  if (!SingleBit(dwFlag)) return -1;
  return FindLineWithFlag(dwFlag);
}

// Line -1 stands for the line that has the flag now, which makes it useful for clearing a flag
// without knowing where it is. Flags are not text: neither m_bModified nor the line's revision
// changes.
void CCrystalTextBuffer::SetLineFlag(int nLine, DWORD dwFlag, BOOL bSet, BOOL bRemoveFromPreviousLine) {
  if (!SingleBit(dwFlag)) return;
  if (nLine == -1) {
    nLine = FindLineWithFlag(dwFlag);
    if (nLine == -1) return;
    bRemoveFromPreviousLine = FALSE;
  }
  DWORD dwNewFlags = m_aLines[nLine].m_dwFlags;
  if (bSet)
    dwNewFlags |= dwFlag;
  else
    dwNewFlags &= ~dwFlag;
  // Nothing to change, so no view is told, and a line that already has the flag does not take it
  // from another.
  if (m_aLines[nLine].m_dwFlags == dwNewFlags) return;
  // For a flag that one line at a time should carry: the old holder is looked up before the new
  // line gets the flag, otherwise the search could find the new line itself. Both lines are
  // reported to the views.
  if (bRemoveFromPreviousLine && bSet) {
    int nPrev = FindLineWithFlag(dwFlag);
    if (nPrev >= 0) {
      m_aLines[nPrev].m_dwFlags &= ~dwFlag;
      UpdateViews(NULL, NULL, UPDATE_SINGLELINE | UPDATE_FLAGSONLY, nPrev);
    }
  }
  m_aLines[nLine].m_dwFlags = dwNewFlags;
  UpdateViews(NULL, NULL, UPDATE_SINGLELINE | UPDATE_FLAGSONLY, nLine);
}

int CCrystalTextBuffer::FindNextBookmarkLine(int nCurrentLine) const {
  int nSize = GetLineCount();
  if (nSize <= 0) return -1;
  BOOL bWrapIt = TRUE;
  int nLine = nCurrentLine;
  if (GetLineFlags(nLine) & LF_BOOKMARKS) nLine++;
  for (;;) {
    while (nLine < nSize) {
      if (m_aLines[nLine].m_dwFlags & LF_BOOKMARKS) return nLine;
      nLine++;
    }
    // The second pass runs over the whole text, so finding nothing there means there is no
    // bookmark, and the loop ends.
    if (!bWrapIt) return -1;
    bWrapIt = FALSE;
    nLine = 0;
  }
}

// The mirror of FindNextBookmarkLine: up from the line, then once more from the last one.
int CCrystalTextBuffer::FindPrevBookmarkLine(int nCurrentLine) const {
  int nSize = GetLineCount();
  if (nSize <= 0) return -1;
  BOOL bWrapIt = TRUE;
  int nLine = nCurrentLine;
  if (GetLineFlags(nLine) & LF_BOOKMARKS) nLine--;
  for (;;) {
    while (nLine >= 0) {
      // The start may lie past the last line, so the index is tested before the table is read.
      if (nLine < nSize && (m_aLines[nLine].m_dwFlags & LF_BOOKMARKS)) return nLine;
      nLine--;
    }
    if (!bWrapIt) return -1;
    bWrapIt = FALSE;
    nLine = nSize - 1;
  }
}

// --- files --------------------------------------------------------------------------------------
void CCrystalTextBuffer::ResetAfterLoad() {
  m_bInit = TRUE;
  m_bModified = FALSE;
  m_nUndoPosition = m_nSyncPosition = 0;
  m_bUndoGroup = m_bUndoBeginGroup = FALSE;
  m_nUndoBufSize = kUndoLimit;
}

// Reads the first block, settles the line-end mode, then cuts block after block into lines. A
// start of a line that a block leaves unfinished is carried over to the next.
BOOL CCrystalTextBuffer::LoadFromFile(LPCWSTR pszFileName, int nCrlfStyle) {
  DWORD dwAttrs = ::GetFileAttributesW(pszFileName);
  if (dwAttrs == INVALID_FILE_ATTRIBUTES) return FALSE;
  HANDLE hFile = ::CreateFileW(pszFileName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (hFile == INVALID_HANDLE_VALUE) return FALSE;
  std::vector<char> block(kBlockSize);
  DWORD dwBufSize = 0;
  if (!::ReadFile(hFile, block.data(), kBlockSize, &dwBufSize, NULL)) {
    ::CloseHandle(hFile);
    return FALSE;
  }
  if (nCrlfStyle == CRLF_STYLE_AUTOMATIC) {
    const char* pc = block.data();
    // The first LF in the block decides for the whole file: CR LF gives DOS, LF CR gives
    // CRLF_STYLE_UNIX, a lone LF gives CRLF_STYLE_MAC, and no LF at all gives DOS.
    const char* pLf = static_cast<const char*>(std::memchr(pc, 0x0a, dwBufSize));
    if (!pLf || (pLf > pc && pLf[-1] == 0x0d))
      nCrlfStyle = CRLF_STYLE_DOS;
    else if (pLf + 1 < pc + dwBufSize && pLf[1] == 0x0d)
      nCrlfStyle = CRLF_STYLE_UNIX;
    else
      nCrlfStyle = CRLF_STYLE_MAC;
    // A first line longer than a block (another program's long line, a
    // generated list) hides the first LF: it is looked for further on, so
    // an LF text still loads as lines. Any mode saves the same bytes back.
    if (!pLf && dwBufSize == (DWORD)kBlockSize) {
      // The search moves the file position, so it is set back to just after the first block;
      // otherwise the loop below would skip what was searched.
      nCrlfStyle = LineEndModeFurtherOn(hFile, block.back());
      ::SetFilePointer(hFile, (LONG)dwBufSize, NULL, FILE_BEGIN);
    }
  }
  m_nCRLFMode = nCrlfStyle;
  const char* crlf = kCrlfs[nCrlfStyle >= 0 && nCrlfStyle <= 2 ? nCrlfStyle : 0];
  const int nCrlfLen = (int)std::strlen(crlf);

  // Done only after the first block has been read, so a file that cannot be opened or read at its
  // start leaves the old lines in place.
  FreeLines();
  // The table is sized once for the lines the first block promises (it
  // grows by 4096 entries past that): moving a large table at every step
  // costs more than reading the file.
  INT_PTR nExpected = kLineGrowth;
  DWORD dwSizeHigh = 0;
  DWORD dwFileSize = ::GetFileSize(hFile, &dwSizeHigh);
  if (dwBufSize > 0 && dwFileSize != INVALID_FILE_SIZE && dwSizeHigh == 0) {
    INT_PTR nInBlock = std::count(block.data(), block.data() + dwBufSize, crlf[nCrlfLen - 1]);
    // The first block's density is scaled to the file with 5 percent to spare. For 327680 bytes
    // with 999 line ends in the first 32768, that is 10 * 1000 * 1.05 + 16 = 10516 lines. The next
    // line keeps this between 4096 and the most lines that the file's size allows.
    INT_PTR nGuess = (INT_PTR)((double)dwFileSize / dwBufSize * (nInBlock + 1) * 1.05) + 16;
    nExpected = std::max<INT_PTR>(kLineGrowth, std::min<INT_PTR>(nGuess, dwFileSize / nCrlfLen + 1));
  }
  m_aLines.SetSize(0, nExpected);
  // A line end is found at its last byte; the bytes before it (in the
  // block, or at the end of the line carried over from the block before)
  // must be the rest of it. The line ends of the modes share no byte between
  // their first and last, so this finds every line end a byte-by-byte match
  // that starts again at a breaking byte would find.
  const char cLast = crlf[nCrlfLen - 1];
  std::string carried;  // the start of a line that began in an earlier block
  carried.reserve(kWorkStep);
  BOOL bFailed = FALSE;
  for (;;) {
    const char* pc = block.data();
    const char* pEnd = pc + dwBufSize;
    const char* pLineStart = pc;
    const char* p = pc;
    while (p < pEnd) {
      const char* pHit = static_cast<const char*>(std::memchr(p, cLast, pEnd - p));
      if (!pHit) break;
      // Moved past the hit at once, so a hit that turns out to be no line end is stepped over and
      // stays in the line as a character.
      p = pHit + 1;
      bool bMatch = true;
      // Earlier bytes of the line end, from the block or the carried text.
      for (int k = 1; k < nCrlfLen && bMatch; ++k) {
        const char* q = pHit - k;
        char c;
        if (q >= pLineStart)
          c = *q;
        else {
          // The byte lies before this block's part of the line, so it is taken from the end of the
          // carried text. With "ab" and CR carried and an LF first in the block, nBack is 1 and c
          // is the CR, so the line "ab" ends here.
          size_t nBack = (size_t)(pLineStart - q);
          // The line has too few bytes before the hit, as with an LF right at its start in DOS
          // mode.
          if (nBack > carried.size()) {
            bMatch = false;
            break;
          }
          c = carried[carried.size() - nBack];
        }
        bMatch = c == crlf[nCrlfLen - 1 - k];
      }
      if (!bMatch) continue;
      size_t nInBlock = (size_t)(p - pLineStart);
      // The usual case copies straight from the block into the line; only a line that spans blocks
      // is put together in carried, line end included, and then shortened by it.
      if (carried.empty()) {
        InsertLine(pLineStart, (int)(nInBlock - nCrlfLen), -1);
      } else {
        carried.append(pLineStart, nInBlock);
        InsertLine(carried.data(), (int)(carried.size() - nCrlfLen), -1);
        carried.clear();
      }
      pLineStart = p;
    }
    // What follows the last line end waits for the next block. carried may already hold earlier
    // parts, when a line is longer than a block.
    carried.append(pLineStart, pEnd - pLineStart);
    if (dwBufSize < (DWORD)kBlockSize) break;
    if (!::ReadFile(hFile, block.data(), kBlockSize, &dwBufSize, NULL)) {
      bFailed = TRUE;
      break;
    }
    if (dwBufSize == 0) break;
  }
  ::CloseHandle(hFile);
  if (bFailed) return FALSE;
  // The rest becomes the last line even when it is empty: "a" with a line end loads as two lines
  // and an empty file as one. Saving puts breaks only between lines, so the final line end comes
  // back.
  InsertLine(carried.data(), (int)carried.size(), -1);
  // The growth step chosen for the file is set back to the normal one, so that a later edit does
  // not make the table grow by the size of the whole file.
  m_aLines.SetSize(m_aLines.GetSize(), kLineGrowth);
  ResetAfterLoad();
  m_bReadOnly = (dwAttrs & FILE_ATTRIBUTE_READONLY) != 0;
  UpdateViews(NULL, NULL, UPDATE_RESET, -1);
  return TRUE;
}

// Through the one atomic save: the old file stays until the new text is
// complete, and a read-only target is refused.
BOOL CCrystalTextBuffer::SaveToFile(LPCWSTR pszFileName, int nCrlfStyle, BOOL bClearModifiedFlag) {
  if (!pszFileName) return FALSE;
  // Automatic means the mode found at loading or given to InitNew. Saving in another mode does not
  // change m_nCRLFMode.
  if (nCrlfStyle == CRLF_STYLE_AUTOMATIC) nCrlfStyle = m_nCRLFMode;
  const char* crlf = kCrlfs[nCrlfStyle >= 0 && nCrlfStyle <= 2 ? nCrlfStyle : 0];
  const size_t nCrlfLen = std::strlen(crlf);
  auto write = [&](HANDLE hFile) -> bool {
    std::string chunk;
    chunk.reserve(kBlockSize * 2);
    auto flush = [&]() -> bool {
      if (chunk.empty()) return true;
      DWORD dwWritten = 0;
      // Fewer bytes written than asked for counts as failure too, as on a full disk.
      if (!::WriteFile(hFile, chunk.data(), (DWORD)chunk.size(), &dwWritten, NULL) ||
          dwWritten != (DWORD)chunk.size())
        return false;
      chunk.clear();
      return true;
    };
    int nLineCount = (int)m_aLines.GetSize();
    for (int i = 0; i < nLineCount; ++i) {
      const SLineInfo& li = m_aLines[i];
      if (li.m_nLength > 0) chunk.append(li.m_pcLine, li.m_nLength);
      // No break after the last line; a text that ends with one has an empty last line to show for
      // it.
      if (i + 1 < nLineCount) chunk.append(crlf, nCrlfLen);
      if (chunk.size() >= (size_t)kBlockSize && !flush()) return false;
    }
    return flush();
  };
  if (!ZkSaveFileWith(pszFileName, write)) return FALSE;
  // m_nSyncPosition remembers which place in the undo list matches the file. Without the flag, as
  // for a copy saved aside, the text stays modified.
  if (bClearModifiedFlag) {
    SetModified(FALSE);
    m_nSyncPosition = m_nUndoPosition;
  }
  return TRUE;
}

// Replaces the lines only: the undo positions, m_bInit and the modified flag keep their values,
// and the views are not told.
BOOL CCrystalTextBuffer::Load(CStringArray& lines) {
  FreeLines();
  m_aLines.SetSize(0, kLineGrowth);
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CStringA a = WCharToChar(lines[i]);
    InsertLine(a.GetString(), a.GetLength(), -1);
  }
  return TRUE;
}

BOOL CCrystalTextBuffer::Save(CStringArray& lines, BOOL bClearModifiedFlag) {
  lines.RemoveAll();
  for (INT_PTR i = 0; i < m_aLines.GetSize(); ++i) {
    const SLineInfo& li = m_aLines[i];
    // A line from SetLineCount may have no block, hence the empty string. The length is passed
    // along, so a NUL within a line is kept.
    lines.Add(CharToWChar(CStringA(li.m_pcLine ? li.m_pcLine : "", li.m_nLength)));
  }
  if (bClearModifiedFlag) {
    SetModified(FALSE);
    m_nSyncPosition = m_nUndoPosition;
  }
  return TRUE;
}

// --- views --------------------------------------------------------------------------------------
void CCrystalTextBuffer::AddView(CCrystalTextView* pView) { m_lpViews.AddTail(pView); }

void CCrystalTextBuffer::RemoveView(CCrystalTextView* pView) {
  // A view that is not in the list is ignored.
  POSITION pos = m_lpViews.Find(pView);
  if (pos) m_lpViews.RemoveAt(pos);
}

void CCrystalTextBuffer::UpdateViews(CCrystalTextView* pSource, CUpdateContext* pContext, DWORD dwUpdateFlags,
                                     int nLineIndex) {
  POSITION pos = m_lpViews.GetHeadPosition();
  while (pos) {
    // GetNext steps on before the view is called, so a view may take itself out of the list during
    // its update. The source view is called like the others.
    CCrystalTextView* pView = m_lpViews.GetNext(pos);
    pView->UpdateView(pSource, pContext, dwUpdateFlags, nLineIndex);
  }
}

// --- editing ------------------------------------------------------------------------------------
BOOL CCrystalTextBuffer::InternalInsertText(CCrystalTextView* pSource, int nLine, int nPos, const char* pszText,
                                            int& nEndLine, int& nEndChar, int nTextLength) {
  if (m_bReadOnly) return FALSE;
  CheckPosition(nLine, nPos);
  if (!pszText) pszText = "";
  const char* const pszFirst = pszText;
  const char* const pszEnd = pszText + (nTextLength < 0 ? std::strlen(pszText) : (size_t)nTextLength);
  CInsertContext context;
  context.m_ptStart.x = nPos;
  context.m_ptStart.y = nLine;

  // The reference holds only until the table changes, and is not used after the new lines go in.
  SLineInfo& li = m_aLines[nLine];
  std::string tail;
  if (nPos < li.m_nLength) {
    // Copied out, because the first piece is about to overwrite these bytes in the line's block.
    tail.assign(li.m_pcLine + nPos, li.m_nLength - nPos);
    li.m_nLength = nPos;
    Touch(li);
  }

  // The new lines go into the table at once: one by one, each would move
  // every line after it again.
  std::vector<SLineInfo> added;
  for (;;) {
    const char* cr = static_cast<const char*>(std::memchr(pszText, '\r', (size_t)(pszEnd - pszText)));
    int nTextPos = (int)((cr ? cr : pszEnd) - pszText);
    // The first piece extends the existing line, which so keeps its flags; the later ones start
    // with none.
    if (added.empty() && pszText == pszFirst)
      AppendLine(nLine, pszText, nTextPos);
    else
      added.push_back(NewLine(pszText, nTextPos));
    // Reached when no CR is left. A text that ends with a CR goes round once more with an empty
    // piece, which makes the new empty line.
    if (pszText + nTextPos == pszEnd) break;
    nTextPos++;
    // An LF directly after the CR belongs to the same break; an LF elsewhere stays in the line as
    // a character.
    if (pszText + nTextPos < pszEnd && pszText[nTextPos] == 0x0a) nTextPos++;
    pszText += nTextPos;
  }
  const BOOL bNewLines = !added.empty();
  if (bNewLines) {
    // InsertAt opens all the slots in one move but fills each with the same entry; the copy then
    // puts the right entry in each. The texts now belong to the table.
    m_aLines.InsertAt(nLine + 1, added[0], (INT_PTR)added.size());
    std::copy(added.begin(), added.end(), m_aLines.GetData() + nLine + 1);
  }
  nEndLine = nLine + (int)added.size();
  // Taken before the tail is appended, as it must be the end of the inserted text and not of the
  // line.
  nEndChar = GetLineLength(nEndLine);
  AppendLine(nEndLine, tail.data(), (int)tail.size());

  context.m_ptEnd.x = nEndChar;
  context.m_ptEnd.y = nEndLine;
  if (bNewLines)
    UpdateViews(pSource, &context, UPDATE_HORZRANGE | UPDATE_VERTRANGE, nLine);
  else
    UpdateViews(pSource, &context, UPDATE_SINGLELINE | UPDATE_HORZRANGE, nLine);
  if (!m_bModified) SetModified(TRUE);
  return TRUE;
}

// Deletes without recording undo. The start line keeps its front and its flags and gets the end
// line's rest. From "hello", "mid" and "world", deleting from 0, 2 to 2, 3 leaves "held".
BOOL CCrystalTextBuffer::InternalDeleteText(CCrystalTextView* pSource, int nStartLine, int nStartChar, int nEndLine,
                                            int nEndChar) {
  if (m_bReadOnly) return FALSE;
  CheckRange(nStartLine, nStartChar, nEndLine, nEndChar);
  CDeleteContext context;
  context.m_ptStart.y = nStartLine;
  context.m_ptStart.x = nStartChar;
  context.m_ptEnd.y = nEndLine;
  context.m_ptEnd.x = nEndChar;
  if (nStartLine == nEndLine) {
    SLineInfo& li = m_aLines[nStartLine];
    if (nEndChar < li.m_nLength)
      std::memmove(li.m_pcLine + nStartChar, li.m_pcLine + nEndChar, li.m_nLength - nEndChar);
    li.m_nLength -= nEndChar - nStartChar;
    Touch(li);
    UpdateViews(pSource, &context, UPDATE_SINGLELINE | UPDATE_HORZRANGE, nStartLine);
  } else {
    const SLineInfo& last = m_aLines[nEndLine];
    int nRestCount = last.m_nLength - nEndChar;
    std::string rest;
    // Copied before the loop frees the end line's block, since AppendLine needs the bytes
    // afterwards.
    if (nRestCount > 0) rest.assign(last.m_pcLine + nEndChar, nRestCount);
    int nDelCount = nEndLine - nStartLine;
    for (int i = nStartLine + 1; i <= nEndLine; ++i) delete[] m_aLines[i].m_pcLine;
    m_aLines.RemoveAt(nStartLine + 1, nDelCount);
    m_aLines[nStartLine].m_nLength = nStartChar;
    Touch(m_aLines[nStartLine]);
    if (nRestCount > 0) AppendLine(nStartLine, rest.data(), nRestCount);
    UpdateViews(pSource, &context, UPDATE_HORZRANGE | UPDATE_VERTRANGE, nStartLine);
  }
  if (!m_bModified) SetModified(TRUE);
  return TRUE;
}

// --- replacing many stretches at once -------------------------------------------------------------
namespace {

// The pieces of a text between its line breaks, as an insertion splits it:
// a CR, or a CR LF, ends a piece; a lone LF is a character.
std::vector<std::pair<const char*, int>> SplitAtBreaks(const char* pszText) {
  std::vector<std::pair<const char*, int>> pieces;
  for (const char* p = pszText ? pszText : "";;) {
    int n = (int)std::strcspn(p, "\r");
    pieces.push_back({p, n});
    if (!p[n]) break;
    n++;
    if (p[n] == 0x0a) n++;
    p += n;
  }
  return pieces;
}

// How the views' places move when stretches are replaced one after the
// other: what the deletion and insertion contexts of each replacement would
// make of them in turn.
class CReplaceEachContext : public CUpdateContext {
 public:
  CReplaceEachContext(const std::vector<CPoint>& starts, const std::vector<CPoint>& now, int nLength,
                      const CCrystalTextBuffer::CReplaceRun& run)
      : m_starts(starts), m_now(now), m_nLength(nLength), m_run(run) {}
  // Relies on m_starts being sorted, which ReplaceEach has checked, and takes pt in the
  // coordinates from before the first replacement.
  void AdjustPoint(CPoint& pt) override {
    // The last stretch that starts before the place.
    auto it = std::lower_bound(m_starts.begin(), m_starts.end(), pt, [](const CPoint& a, const CPoint& b) {
      return a.y < b.y || (a.y == b.y && a.x < b.x);
    });
    // A place at or before the first stretch does not move. lower_bound does not count a stretch
    // that starts exactly at the place.
    if (it == m_starts.begin()) return;
    const size_t j = (size_t)(it - m_starts.begin()) - 1;
    // All the stretches up to j lie on earlier lines, so the column stays and only their added
    // lines count: three replacements with one break each move the place down by 3.
    if (m_starts[j].y < pt.y) {
      pt.y += m_run.GetBreaks() * (int)(j + 1);
      return;
    }
    const int nEnd = m_starts[j].x + m_nLength;
    if (pt.x <= nEnd) {
      // Inside the stretch or at its end: where the deletion leaves it, before the new text.
      pt = m_now[j];
      return;
    }
    // Keeps the distance from the stretch's old end. With a stretch at column 4 of length 3, still
    // at 4 when its turn comes, and 5 new characters, a place at column 9 goes to 9 + 9 - 7 = 11.
    const CPoint ptEnd = m_run.EndOfNewText(m_now[j]);
    pt = CPoint(ptEnd.x + pt.x - nEnd, ptEnd.y);
  }

 private:
  // References, not copies: the context must not outlive the lists and the run it was made from.
  const std::vector<CPoint>& m_starts;
  const std::vector<CPoint>& m_now;
  int m_nLength;
  const CCrystalTextBuffer::CReplaceRun& m_run;
};

}  // namespace

// The length counts the break bytes too, so it serves as a column width only when there are no
// breaks; with breaks, the last piece gives the end column.
CCrystalTextBuffer::CReplaceRun::CReplaceRun(const char* pszNewText) {
  const auto pieces = SplitAtBreaks(pszNewText);
  m_nLength = pszNewText ? (int)std::strlen(pszNewText) : 0;
  m_nBreaks = (int)pieces.size() - 1;
  m_nLastPiece = pieces.back().second;
}

// Tells where an old place lies after the replacements so far, if it is not before the last one's
// end. On that line it keeps its distance from the end; further down only the line number moves.
CPoint CCrystalTextBuffer::CReplaceRun::Now(const CPoint& ptOld) const {
  if (m_bAny && ptOld.y == m_ptOldEnd.y) return CPoint(m_ptNowEnd.x + ptOld.x - m_ptOldEnd.x, m_ptNowEnd.y);
  return CPoint(ptOld.x, ptOld.y + m_nAddedLines);
}

CPoint CCrystalTextBuffer::CReplaceRun::EndOfNewText(const CPoint& ptAt) const {
  if (m_nBreaks == 0) return CPoint(ptAt.x + m_nLength, ptAt.y);
  return CPoint(m_nLastPiece, ptAt.y + m_nBreaks);
}

// To be called in text order. Replacing 2 characters by 3 at columns 0 and 5 of a line returns 0
// for the first, ending at 3 instead of 2, and then 3 + 5 - 2 = 6 for the second.
CPoint CCrystalTextBuffer::CReplaceRun::Replace(const CPoint& ptOld, int nLength) {
  // Worked out before the ends are updated, because Now measures from the previous stretch.
  const CPoint ptNow = Now(ptOld);
  m_ptOldEnd = CPoint(ptOld.x + nLength, ptOld.y);
  m_ptNowEnd = EndOfNewText(ptNow);
  m_nAddedLines += m_nBreaks;
  m_bAny = true;
  return ptNow;
}

// Replaces stretches of one length, each within a line, by the same text. The result and the undo
// records are those of replacing them one by one, but the lines are rebuilt once and the views are
// told once.
BOOL CCrystalTextBuffer::ReplaceEach(CCrystalTextView* pSource, const std::vector<CPoint>& starts, int nLength,
                                     const char* pszNewText, int nDeleteAction, int nInsertAction) {
  if (m_bReadOnly) return FALSE;
  if (starts.empty()) return TRUE;
  if (!pszNewText) pszNewText = "";
  // All stretches are checked before anything changes, so a throw leaves the text whole. They must
  // be in order and may touch but not overlap.
  for (size_t i = 0; i < starts.size(); ++i) {
    const CPoint& pt = starts[i];
    CheckRange(pt.y, pt.x, pt.y, pt.x + nLength);
    if (i > 0 && (pt.y < starts[i - 1].y || (pt.y == starts[i - 1].y && pt.x < starts[i - 1].x + nLength)))
      AfxThrowInvalidArgException();
  }
  const int nCount = (int)starts.size();

  // Where each stretch lies when its turn comes.
  CReplaceRun run(pszNewText);
  std::vector<CPoint> now((size_t)nCount);
  for (int i = 0; i < nCount; ++i) now[(size_t)i] = run.Replace(starts[(size_t)i], nLength);

  // The removed text of each deletion record that the limit keeps, read
  // back as DeleteText reads it, before the lines change.
  const int nFirstKept = PlanUndoRecords(2 * nCount) / 2;
  std::vector<std::string> removed((size_t)(nCount - nFirstKept));
  for (int i = nFirstKept; i < nCount; ++i) {
    const CPoint& pt = starts[(size_t)i];
    const CStringA bytes = GetTextBytes(pt.y, pt.x, pt.y, pt.x + nLength);
    removed[(size_t)(i - nFirstKept)].assign(bytes.GetString(), (size_t)bytes.GetLength());
  }

  // The lines from the first stretch's on, built anew in one pass. A line
  // keeps its flags on the line that starts as it did; the lines that the
  // new text's breaks add have none.
  const auto pieces = SplitAtBreaks(pszNewText);
  const int nBreaks = (int)pieces.size() - 1;
  const int nFirstLine = starts[0].y, nLineCount = (int)m_aLines.GetSize();
  std::vector<SLineInfo> lines;
  lines.reserve((size_t)(nLineCount - nFirstLine + nCount * nBreaks));
  std::string work;
  // Ends the line gathered in work: copies it into an entry of its own and empties work for the
  // next.
  auto emit = [&](DWORD dwFlags) {
    SLineInfo li = NewLine(work.data(), (int)work.size());
    li.m_dwFlags = dwFlags;
    lines.push_back(li);
    work.clear();
  };
  for (int y = nFirstLine, i = 0; y < nLineCount; ++y) {
    SLineInfo& li = m_aLines[y];
    if (i >= nCount || starts[(size_t)i].y != y) {
      // An untouched line is handed over as it is, with its block and revision; only its index may
      // change.
      lines.push_back(li);
      continue;
    }
    DWORD dwFlags = li.m_dwFlags;
    int nFrom = 0;
    for (; i < nCount && starts[(size_t)i].y == y; ++i) {
      work.append(li.m_pcLine + nFrom, (size_t)(starts[(size_t)i].x - nFrom));
      work.append(pieces[0].first, (size_t)pieces[0].second);
      for (int k = 1; k <= nBreaks; ++k) {
        // The first line emitted gets the old flags and the rest get 0. With "--" replaced by a CR
        // in "a--b", "a" keeps the flags and "b" has none.
        emit(dwFlags);
        dwFlags = 0;
        work.append(pieces[(size_t)k].first, (size_t)pieces[(size_t)k].second);
      }
      // The removed stretch is skipped; the text up to the next stretch, or to the line's end, is
      // taken from here.
      nFrom = starts[(size_t)i].x + nLength;
    }
    work.append(li.m_pcLine + nFrom, (size_t)(li.m_nLength - nFrom));
    emit(dwFlags);
    // Its remaining bytes have been copied by now, so the old block can go.
    delete[] li.m_pcLine;
  }
  // Each old entry from nFirstLine on has either moved into lines or had its block freed, so the
  // slots can be overwritten without a leak.
  m_aLines.SetSize(nFirstLine + (INT_PTR)lines.size());
  std::copy(lines.begin(), lines.end(), m_aLines.GetData() + nFirstLine);

  CReplaceEachContext context(starts, now, nLength, run);
  // Only without new breaks and with all stretches on one line can the views get by with updating
  // a single line.
  if (nBreaks == 0 && starts.front().y == starts.back().y)
    UpdateViews(pSource, &context, UPDATE_SINGLELINE | UPDATE_HORZRANGE, nFirstLine);
  else
    UpdateViews(pSource, &context, UPDATE_HORZRANGE | UPDATE_VERTRANGE, nFirstLine);
  if (!m_bModified) SetModified(TRUE);

  // Each replacement's deletion, then its insertion, at the places it had.
  AddUndoRecords(pSource, 2 * nCount, [&](int r, SUndoRecord& ur) {
    // Even records are deletions and odd ones insertions, so each pair shares a start position in
    // now.
    const int i = r / 2;
    const CPoint& ptAt = now[(size_t)i];
    ur.m_ptStartPos = ptAt;
    if (r % 2 == 0) {
      ur.m_nAction = nDeleteAction;
      ur.m_ptEndPos = CPoint(ptAt.x + nLength, ptAt.y);
      // removed begins with the first kept replacement, hence the offset; the callback must not be
      // asked for a deletion before that one.
      const std::string& gone = removed[(size_t)(i - nFirstKept)];
      ur.SetText(gone.data(), (int)gone.size());
    } else {
      ur.m_dwFlags = 0x0001;
      ur.m_nAction = nInsertAction;
      ur.m_ptEndPos = run.EndOfNewText(ptAt);
      ur.SetText(pszNewText);
    }
  });
  return TRUE;
}
