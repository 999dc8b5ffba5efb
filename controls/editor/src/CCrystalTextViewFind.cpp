// The text view's search (8-bit text, case and whole-word options, forward,
// backward and within a block), the find command with its remembered
// options, repeating the last search, and the numbered and plain bookmarks.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CCrystalTextView.h"
#include "CFindTextDlg.h"
#include "StringOpr.h"

namespace {

const wchar_t kFindSection[] = L"CrystalEdit\\Find";

// Only ASCII digits, letters and the underscore count, tested by range so the locale has no part;
// a byte of 0x80 or more is never a word byte.
bool IsWordByte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

// Upper-cases the single-byte letters of GBK text; a double-byte character is
// copied whole, since its trail byte may look like a letter.
void FoldCase(const char* p, int n, std::string& out, std::vector<char>* trail) {
  // Folding never changes the length, so an offset found in the folded text is also the offset in
  // the original line.
  out.assign(p, (size_t)n);
  if (trail) trail->assign((size_t)n, 0);
  for (int i = 0; i < n; ++i) {
    // Eight single-byte characters at once: "a" to "z" lose the bit 0x20.
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      // Any byte with its top bit set sends the block to the one-character path below. Since i
      // stands on the start of a character here, a block without such a byte holds no half of a
      // double-byte character.
      if (!(w & 0x8080808080808080ull)) {
        // Each byte is below 0x80, so neither sum carries into its neighbour. The first sets the
        // top bit from "a" (0x61) up, the second from 0x7B up, and their difference marks just the
        // letters. For "k", 0x6B + 0x1F = 0x8A has the bit and 0x6B + 0x05 = 0x70 has not; 0x80 >>
        // 2 is then 0x20, and 0x6B becomes 0x4B, "K".
        const uint64_t lower = (w + 0x1F1F1F1F1F1F1F1Full) & ~(w + 0x0505050505050505ull) & 0x8080808080808080ull;
        w ^= lower >> 2;
        std::memcpy(&out[(size_t)i], &w, 8);
        // The loop's own increment adds the eighth byte.
        i += 7;
        continue;
      }
    }
    unsigned char b = (unsigned char)p[i];
    // A lead byte that ends the text has no partner; it falls through both branches and stays as
    // copied.
    if (b >= 0x81 && b <= 0xFE && i + 1 < n) {
      if (trail) (*trail)[(size_t)i + 1] = 1;
      ++i;
    } else if (b >= 'a' && b <= 'z') {
      out[(size_t)i] = (char)(b - 'a' + 'A');
    }
  }
}

// Marks the bytes of a line that are the second half of a double-byte character.
void MarkTrailBytes(const char* p, int n, std::vector<char>& trail) {
  // The pairing must agree with FoldCase's, because FindInPart takes the marks from either one.
  // The loop stops before the last byte, which can't begin a pair.
  trail.assign((size_t)n, 0);
  for (int i = 0; i + 1 < n; ++i) {
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (!(w & 0x8080808080808080ull)) {
        i += 7;
        continue;
      }
    }
    unsigned char b = (unsigned char)p[i];
    if (b >= 0x81 && b <= 0xFE) trail[(size_t)++i] = 1;
  }
}

// The first acceptable occurrence of the pattern in part [from, n) of a line:
// a whole-word search rejects one with a word byte right before or after it
// inside the part, and no match may start on a trail byte. Answers the offset
// from the line's start, or -1.
int FindInPart(const char* line, int from, int n, const std::string& pattern, bool bWholeWord,
               const std::vector<char>& trail) {
  const int m = (int)pattern.size();
  const char* pat = pattern.data();
  int i = from;
  while (i + m <= n) {
    const char* hit;
    // An empty pattern matches where the search stands, even at the end of the line.
    if (m == 0) {
      hit = line + i;
    } else {
      hit = (const char*)memmem(line + i, (size_t)(n - i), pat, (size_t)m);
      if (!hit) return -1;
    }
    int at = (int)(hit - line);
    // Only an empty pattern can give at == n, and the marks hold just n entries, so the bound is
    // tested before the lookup.
    bool ok = at >= n || !trail[(size_t)at];
    if (ok && bWholeWord) {
      if (at > from && IsWordByte((unsigned char)line[at - 1])) ok = false;
      if (at + m < n && IsWordByte((unsigned char)line[at + m])) ok = false;
    }
    if (ok) return at;
    // Going on one byte after a rejected hit, not a whole pattern, keeps overlapping candidates.
    // Whole word "ab" in "abab ab" is turned down at 0 and at 2 and accepted at 5.
    i = at + 1;
  }
  return -1;
}

// A quick test whether a line may hold the pattern, with every Latin letter
// taken upper-case on both sides: whatever the exact search finds it finds
// too, and most lines that have no match it turns away after a few bytes
// (Horspool's skips), without folding or marking the line.
class CLineSieve {
 public:
  CLineSieve(const std::string& pattern, bool bFold) : m_n((int)pattern.size()) {
    for (int c = 0; c < 256; ++c) m_fold[c] = (unsigned char)(bFold && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // The pattern may come in already folded by FoldCase, which leaves trail bytes alone; here
    // those are folded too, as the line's bytes will be. That can let a line through needlessly
    // but can't lose a match.
    for (unsigned char c : pattern) m_pattern.push_back(m_fold[c]);
    int shift[256];
    for (int& s : shift) s = m_n;
    // Later positions overwrite earlier ones, so the rightmost occurrence counts. The last byte is
    // left out, which keeps each skip at 1 or more. For "FIND" the skips are F 3, I 2, N 1 and 4
    // for the rest, D included.
    for (int i = 0; i + 1 < m_n; ++i) shift[m_pattern[(size_t)i]] = m_n - 1 - i;
    // The table is spread over the raw bytes, so that "i" and "I" skip alike and MayHold needs no
    // folding to move on.
    for (int c = 0; c < 256; ++c) m_skip[c] = shift[m_fold[c]];
  }
  // True means only that the exact search is worth running: neither word boundaries nor trail
  // bytes are looked at here. The window moves by the byte under its last position, wherever the
  // comparison failed.
  bool MayHold(const char* line, int from, int n) const {
    const unsigned char* p = (const unsigned char*)line;
    for (int i = from; i + m_n <= n; i += m_skip[p[i + m_n - 1]]) {
      int j = m_n - 1;
      while (j >= 0 && m_fold[p[i + j]] == m_pattern[(size_t)j]) j--;
      if (j < 0) return true;
    }
    return false;
  }

 private:
  int m_n;
  unsigned char m_fold[256];
  int m_skip[256];
  std::vector<unsigned char> m_pattern;
};

}  // namespace

// The whole text is handed on as one block, from the first byte to the end of the last line.
BOOL CCrystalTextView::FindTextW(const char* pszText, const CPoint& ptStartPos, DWORD dwFlags, BOOL bWrapSearch,
                                 CPoint* pptFoundPos) {
  int nLineCount = GetLineCount();
  return FindTextInBlock(pszText, ptStartPos, CPoint(0, 0), CPoint(GetLineLength(nLineCount - 1), nLineCount - 1),
                         dwFlags, bWrapSearch, pptFoundPos);
}

// Positions hold a byte offset in x and a line in y. A start before the block is moved to its
// beginning, and *pptFoundPos is written only when the answer is TRUE.
BOOL CCrystalTextView::FindTextInBlock(const char* pszText, const CPoint& ptStartPosition,
                                       const CPoint& ptBlockBegin, const CPoint& ptBlockEnd, DWORD dwFlags,
                                       BOOL bWrapSearch, CPoint* pptFoundPos) {
  if (ptBlockBegin == ptBlockEnd || !pszText) return FALSE;
  const int nLineCount = GetLineCount();
  if (nLineCount <= 0) return FALSE;
  CPoint ptCurrentPos = ptStartPosition;
  if (ptCurrentPos.y < ptBlockBegin.y || (ptCurrentPos.y == ptBlockBegin.y && ptCurrentPos.x < ptBlockBegin.x))
    ptCurrentPos = ptBlockBegin;

  const bool bMatchCase = (dwFlags & FIND_MATCH_CASE) != 0;
  const bool bWholeWord = (dwFlags & FIND_WHOLE_WORD) != 0;
  std::string what;
  if (bMatchCase)
    what = pszText;
  else
    FoldCase(pszText, (int)std::strlen(pszText), what, nullptr);

  std::string folded;
  std::vector<char> trail;
  // Searches line y from byte x on; the match's byte or -1.
  auto searchLine = [&](int y, int x) -> int {
    int n = GetLineLength(y);
    // A start beyond the line's end finds nothing there, and the caller goes on with the next line
    // from column 0.
    if (x > n) return -1;
    x = std::max(x, 0);
    const char* chars = GetLineChars(y);
    if (!chars) chars = "";
    if (bMatchCase) {
      MarkTrailBytes(chars, n, trail);
      return FindInPart(chars, x, n, what, bWholeWord, trail);
    }
    // One pass both folds the line and marks its trail bytes, so MarkTrailBytes is needed only for
    // the exact-case search.
    FoldCase(chars, n, folded, &trail);
    return FindInPart(folded.data(), x, n, what, bWholeWord, trail);
  };

  if (dwFlags & FIND_DIRECTION_UP) {
    for (;;) {
      while (ptCurrentPos.y >= 0) {
        if (ptCurrentPos.y < nLineCount) {
          int nPos = searchLine(ptCurrentPos.y, ptCurrentPos.x);
          if (nPos >= 0) {
            *pptFoundPos = CPoint(nPos, ptCurrentPos.y);
            return TRUE;
          }
        }
        ptCurrentPos.y--;
        ptCurrentPos.x = 0;
      }
      if (!bWrapSearch) return FALSE;
      bWrapSearch = FALSE;
      ptCurrentPos = CPoint(0, std::min((int)ptBlockEnd.y, nLineCount - 1));
    }
  }

  const int nEndLine = std::min((int)ptBlockEnd.y, nLineCount - 1);
  for (;;) {
    while (ptCurrentPos.y <= nEndLine) {
      int nPos = searchLine(ptCurrentPos.y, ptCurrentPos.x);
      if (nPos >= 0) {
        // Only the start of a match must lie before the block's end: with the end at column 10, a
        // match at 9 counts whatever its length. One at 10 or later ends this pass, and the wrap
        // is still tried.
        if (ptCurrentPos.y == ptBlockEnd.y && nPos >= ptBlockEnd.x) break;
        *pptFoundPos = CPoint(nPos, ptCurrentPos.y);
        return TRUE;
      }
      ptCurrentPos.y++;
      ptCurrentPos.x = 0;
    }
    if (!bWrapSearch) return FALSE;
    // Clearing the flag limits the search to one more pass. That pass runs over the whole block
    // again, so a sole match at the starting position is found as well.
    bWrapSearch = FALSE;
    ptCurrentPos = ptBlockBegin;
  }
}

// Collects the matches from the start position down to the block's end, in text order and without
// overlap. The direction flag is ignored and there is no wrap.
void CCrystalTextView::FindAllInBlock(const char* pszText, const CPoint& ptStartPos, const CPoint& ptBlockBegin,
                                      const CPoint& ptBlockEnd, DWORD dwFlags, std::vector<CPoint>& found) {
  found.clear();
  // An empty pattern must be refused here, since the inner loop moves on by the pattern's length
  // and would never end.
  if (ptBlockBegin == ptBlockEnd || !pszText || !*pszText) return;
  const int nLineCount = GetLineCount();
  CPoint ptCurrentPos = ptStartPos;
  if (ptCurrentPos.y < ptBlockBegin.y || (ptCurrentPos.y == ptBlockBegin.y && ptCurrentPos.x < ptBlockBegin.x))
    ptCurrentPos = ptBlockBegin;
  const bool bMatchCase = (dwFlags & FIND_MATCH_CASE) != 0;
  const bool bWholeWord = (dwFlags & FIND_WHOLE_WORD) != 0;
  std::string what, folded;
  if (bMatchCase)
    what = pszText;
  else
    FoldCase(pszText, (int)std::strlen(pszText), what, nullptr);
  std::vector<char> trail;
  const CLineSieve sieve(what, !bMatchCase);
  const int nEndLine = std::min((int)ptBlockEnd.y, nLineCount - 1);
  for (int y = std::max((int)ptCurrentPos.y, 0); y <= nEndLine; ++y) {
    const int n = GetLineLength(y);
    int from = y == ptCurrentPos.y ? std::max((int)ptCurrentPos.x, 0) : 0;
    if (from > n) continue;
    const char* chars = GetLineChars(y);
    if (!chars) chars = "";
    // The sieve reads the raw line, so a line it turns away costs neither folding nor marking.
    if (!sieve.MayHold(chars, from, n)) continue;
    if (bMatchCase) {
      MarkTrailBytes(chars, n, trail);
    } else {
      FoldCase(chars, n, folded, &trail);
      chars = folded.data();
    }
    for (;;) {
      const int nPos = FindInPart(chars, from, n, what, bWholeWord, trail);
      if (nPos < 0) break;
      // Later matches lie further on still, so the whole collection is finished, not just this
      // line.
      if (y == ptBlockEnd.y && nPos >= ptBlockEnd.x) return;
      found.push_back(CPoint(nPos, y));
      // The next search begins right behind the match: "aa" in "aaaa" gives 0 and 2, not 1.
      from = nPos + (int)what.size();
    }
  }
}

// The length is in bytes. The cursor is left behind the match, which is where a forward
// OnEditRepeat starts, so repeating moves on to the next one.
BOOL CCrystalTextView::HighlightText(const CPoint& ptStartPos, int nLength) {
  m_ptCursorPos = ptStartPos;
  m_ptCursorPos.x += nLength;
  m_ptAnchor = m_ptCursorPos;
  CPoint ptStart = ptStartPos;
  SetSelection(ptStart, m_ptCursorPos);
  UpdateCaret();
  EnsureVisible(m_ptCursorPos);
  return TRUE;
}

// --- the find command ------------------------------------------------------------------------------
void CCrystalTextView::OnEditFind() {
  CWinApp* pApp = AfxGetApp();
  // The view's window owns the dialog, as the replace dialog's: the program's
  // main window (the CAD program's) would have the keys when it closes.
  CFindTextDlg dlg(this, this);
  // A search already made in this view takes precedence over the stored profile, which only fills
  // the dialog the first time.
  if (m_bLastSearch) {
    dlg.m_bMatchCase = (m_dwLastSearchFlags & FIND_MATCH_CASE) != 0;
    dlg.m_bWholeWord = (m_dwLastSearchFlags & FIND_WHOLE_WORD) != 0;
    dlg.m_nDirection = (m_dwLastSearchFlags & FIND_DIRECTION_UP) ? 0 : 1;
    if (m_pszLastFindWhat) dlg.m_sText = CharToWChar(CStringA(m_pszLastFindWhat));
  } else if (pApp) {
    dlg.m_bMatchCase = pApp->GetProfileInt(kFindSection, L"MatchCase", 0) != 0;
    dlg.m_bWholeWord = pApp->GetProfileInt(kFindSection, L"WholeWord", 0) != 0;
    dlg.m_nDirection = 1;
    dlg.m_sText = pApp->GetProfileString(kFindSection, L"FindWhat", L"");
  }
  if (IsSelection()) {
    CPoint ptSelStart, ptSelEnd;
    GetSelection(ptSelStart, ptSelEnd);
    // A selection within one line replaces the remembered text; one over several lines is ignored,
    // as matching goes line by line.
    if (ptSelStart.y == ptSelEnd.y) GetText(ptSelStart, ptSelEnd, dlg.m_sText);
  }
  dlg.m_ptCurrentPos = m_ptCursorPos;
  m_bShowInactiveSelection = TRUE;
  dlg.DoModal();
  m_bShowInactiveSelection = FALSE;

  // Whatever closed the dialog, its options become the last search.
  CStringA what = WCharToChar(dlg.m_sText);
  // The view owns this buffer. It is sized from the converted 8-bit text, with one byte more for
  // the terminator, which the copy takes along.
  delete[] m_pszLastFindWhat;
  m_pszLastFindWhat = new char[what.GetLength() + 1];
  std::memcpy(m_pszLastFindWhat, what.GetString(), (size_t)what.GetLength() + 1);
  m_dwLastSearchFlags = 0;
  if (dlg.m_bMatchCase) m_dwLastSearchFlags |= FIND_MATCH_CASE;
  if (dlg.m_bWholeWord) m_dwLastSearchFlags |= FIND_WHOLE_WORD;
  if (dlg.m_nDirection == 0) m_dwLastSearchFlags |= FIND_DIRECTION_UP;
  m_bLastSearch = TRUE;
  // The direction is not stored, so a view without a search of its own starts downward.
  if (pApp) {
    pApp->WriteProfileInt(kFindSection, L"MatchCase", dlg.m_bMatchCase);
    pApp->WriteProfileInt(kFindSection, L"WholeWord", dlg.m_bWholeWord);
    pApp->WriteProfileString(kFindSection, L"FindWhat", dlg.m_sText);
  }
}

// Starts at the cursor and wraps. The pattern's byte length serves as the length of the match,
// since folding keeps lengths equal.
void CCrystalTextView::OnEditRepeat() {
  if (!m_bLastSearch || !m_pszLastFindWhat) return;
  CPoint ptFoundPos;
  if (FindTextW(m_pszLastFindWhat, m_ptCursorPos, m_dwLastSearchFlags, TRUE, &ptFoundPos))
    HighlightText(ptFoundPos, (int)std::strlen(m_pszLastFindWhat));
}

void CCrystalTextView::OnUpdateEditRepeat(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bLastSearch); }

// The direction is flipped relative to the last search, so after an upward one this goes down. The
// flags are put back afterwards; otherwise a second call would flip them again and turn round.
void CCrystalTextView::OnEditFindPrevious() {
  DWORD dwSaveSearchFlags = m_dwLastSearchFlags;
  m_dwLastSearchFlags ^= FIND_DIRECTION_UP;
  OnEditRepeat();
  m_dwLastSearchFlags = dwSaveSearchFlags;
}

void CCrystalTextView::OnUpdateEditFindPrevious(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bLastSearch); }

// --- bookmarks -----------------------------------------------------------------------------------
void CCrystalTextView::GoToLineStart(int nLine) {
  // A negative line is the lookups' answer for no bookmark, and the cursor then stays where it is.
  if (nLine < 0) return;
  CPoint pt(0, nLine);
  SetCursorPos(pt);
  SetSelection(pt, pt);
  SetAnchor(pt);
  EnsureVisible(pt);
}

// The command numbers for bookmarks 0 to 9 are consecutive, so the distance from the first is the
// bookmark's number; anything outside that range is ignored.
void CCrystalTextView::OnToggleBookmark(UINT nCmdID) {
  int nBookmarkID = (int)nCmdID - ID_EDIT_TOGGLE_BOOKMARK0;
  if (!m_pTextBuffer || nBookmarkID < 0 || nBookmarkID > 9) return;
  DWORD dwFlag = LF_BOOKMARK(nBookmarkID);
  BOOL bHas = (m_pTextBuffer->GetLineFlags(m_ptCursorPos.y) & dwFlag) != 0;
  m_pTextBuffer->SetLineFlag(m_ptCursorPos.y, dwFlag, !bHas);
}

void CCrystalTextView::OnGoBookmark(UINT nCmdID) {
  int nBookmarkID = (int)nCmdID - ID_EDIT_GO_BOOKMARK0;
  if (!m_pTextBuffer || nBookmarkID < 0 || nBookmarkID > 9) return;
  int nLine = m_pTextBuffer->GetLineWithFlag(LF_BOOKMARK(nBookmarkID));
  GoToLineStart(nLine);
}

// One lookup for each number clears one line for it, unlike OnClearAllBookmarks, which walks every
// line because many may carry the plain mark.
void CCrystalTextView::OnClearBookmarks() {
  if (!m_pTextBuffer) return;
  for (int n = 0; n <= 9; ++n) {
    int nLine = m_pTextBuffer->GetLineWithFlag(LF_BOOKMARK(n));
    if (nLine >= 0) m_pTextBuffer->SetLineFlag(nLine, LF_BOOKMARK(n), FALSE);
  }
}

void CCrystalTextView::OnToggleBookmark() {
  if (!m_pTextBuffer) return;
  BOOL bHas = (m_pTextBuffer->GetLineFlags(m_ptCursorPos.y) & LF_BOOKMARKS) != 0;
  m_pTextBuffer->SetLineFlag(m_ptCursorPos.y, LF_BOOKMARKS, !bHas, FALSE);
  // Asked of the buffer again, because taking one mark away may leave others.
  m_bBookmarkExist = m_pTextBuffer->GetLineWithFlag(LF_BOOKMARKS) >= 0;
}

void CCrystalTextView::OnNextBookmark() {
  if (!m_pTextBuffer) return;
  int nLine = m_pTextBuffer->FindNextBookmarkLine(m_ptCursorPos.y);
  GoToLineStart(nLine);
}

void CCrystalTextView::OnPrevBookmark() {
  if (!m_pTextBuffer) return;
  int nLine = m_pTextBuffer->FindPrevBookmarkLine(m_ptCursorPos.y);
  GoToLineStart(nLine);
}

void CCrystalTextView::OnClearAllBookmarks() {
  if (!m_pTextBuffer) return;
  int nLineCount = GetLineCount();
  for (int i = 0; i < nLineCount; ++i)
    if (m_pTextBuffer->GetLineFlags(i) & LF_BOOKMARKS) m_pTextBuffer->SetLineFlag(i, LF_BOOKMARKS, FALSE, FALSE);
  m_bBookmarkExist = FALSE;
}

// These three read the flag kept by OnToggleBookmark and OnClearAllBookmarks, so updating the
// commands takes no scan of the lines.
void CCrystalTextView::OnUpdateNextBookmark(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bBookmarkExist); }
void CCrystalTextView::OnUpdatePrevBookmark(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bBookmarkExist); }
void CCrystalTextView::OnUpdateClearAllBookmarks(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bBookmarkExist); }
