// Line layouts of the text view: columns, character starts and colour runs,
// kept for long lines until they change.
#include "TextLayout.h"

#include "ScriptKeyWord.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Pairs bytes without asking the code page. D6 D0 is one character; D6 before a tab, or as the
// last byte of the line, stands alone.
bool IsPaintLead(const char* p, int i, int end) {
  return (unsigned char)p[i] >= 0x81 && i + 1 < end && (unsigned char)p[i + 1] >= 0x40;
}

}  // namespace

// Keeps the pointer, not a copy of the text, so the layout is usable only while the line's bytes
// stay in place. nTab must be above 0 because it is a divisor. The revision stamp is left to the
// caller.
void CCrystalTextView::LineColumns::Build(const char* p, int n, int nTab, UINT nCp) {
  pszChars = p;
  nLength = n;
  nTabSize = nTab;
  nCodePage = nCp;
  // One checkpoint per full step plus the one at 0: 1200 bytes give 1200 / 512 + 1 = 3, at bytes
  // 0, 512 and 1024.
  const size_t nPoints = (size_t)(n / kStep) + 1;
  columns.assign(nPoints, 0);
  // A checkpoint with no character start at or after it, such as byte 1024 of a 1024-byte line,
  // keeps n.
  drawStarts.assign(nPoints, n);
  caretStarts.assign(nPoints, n);
  // Columns: from tab to tab, the bytes between count one each.
  int nColumn = 0;
  // The tab search ends at the next checkpoint, so i lands on each multiple of kStep and its
  // column can be stored. With tab size 4, the tab in "ab\t" starts at column 2 and adds 4 - 2 % 4
  // = 2, ending at 4.
  for (int i = 0; i < n;) {
    const int nNext = std::min(n, (i / kStep + 1) * kStep);
    const char* pTab = static_cast<const char*>(std::memchr(p + i, '\t', (size_t)(nNext - i)));
    const int nUpTo = pTab ? (int)(pTab - p) : nNext;
    nColumn += nUpTo - i;
    i = nUpTo;
    if (pTab) {
      nColumn += nTab - nColumn % nTab;
      i++;
    }
    if (i % kStep == 0 && i / kStep < (int)nPoints) columns[(size_t)(i / kStep)] = nColumn;
  }
  // Character starts, as painting pairs bytes and as the caret does.
  size_t k = 1;
  // A pair at bytes 511 and 512 is stepped over whole, so checkpoint 1 gets 513.
  for (int i = 0; i < n; i += IsPaintLead(p, i, n) ? 2 : 1)
    while (k < nPoints && (int)k * kStep <= i) drawStarts[k++] = i;
  // The code page is asked once per byte value, not once per byte of the line. The walk below does
  // not look at the second byte, so D6 and a tab are one caret step but two painted characters;
  // hence the two lists.
  bool lead[256];
  for (int c = 0; c < 256; ++c) lead[c] = ::IsDBCSLeadByteEx(nCp, (BYTE)c) != FALSE;
  k = 1;
  for (int i = 0; i < n; i += lead[(unsigned char)p[i]] ? 2 : 1)
    while (k < nPoints && (int)k * kStep <= i) caretStarts[k++] = i;
  // Both walks fill from checkpoint 1. Entry 0 has to be 0, as StartAtOrBefore stops its way back
  // there.
  drawStarts[0] = caretStarts[0] = 0;
}

// Starts from the nearest checkpoint below, so it walks fewer than 512 bytes: byte 1000 starts at
// 512 and takes 488 steps.
int CCrystalTextView::LineColumns::ColumnAt(int nByte) const {
  nByte = std::max(0, std::min(nByte, nLength));
  const int k = nByte / kStep;
  int nColumn = columns[(size_t)k];
  for (int i = k * kStep; i < nByte; i++) nColumn += pszChars[i] == '\t' ? nTabSize - nColumn % nTabSize : 1;
  return nColumn;
}

// Columns grow from checkpoint to checkpoint, which is what lets a binary search work.
int CCrystalTextView::LineColumns::CheckpointBefore(int nColumn, bool bStrict) const {
  auto it = bStrict ? std::lower_bound(columns.begin(), columns.end(), nColumn)
                    : std::upper_bound(columns.begin(), columns.end(), nColumn);
  return it == columns.begin() ? 0 : (int)(it - columns.begin()) - 1;
}

// With tab size 4 and the line "a\tb", column 2 gives byte 1, since the tab ends at 4; column 4
// gives byte 2.
int CCrystalTextView::LineColumns::ByteEndingAfter(int nColumn) const {
  const int k = CheckpointBefore(nColumn, false);
  int nCurrent = columns[(size_t)k];
  int i = k * kStep;
  for (; i < nLength; i++) {
    nCurrent += pszChars[i] == '\t' ? nTabSize - nCurrent % nTabSize : 1;
    if (nCurrent > nColumn) break;
  }
  return i;
}

// The strict search matters when a checkpoint sits exactly on the column. Without tabs, column 512
// is reached by byte 511; starting at checkpoint 512 would miss it and give 512.
int CCrystalTextView::LineColumns::ByteReaching(int nColumn) const {
  const int k = CheckpointBefore(nColumn, true);
  int nCurrent = columns[(size_t)k];
  for (int i = k * kStep; i < nLength; i++) {
    nCurrent += pszChars[i] == '\t' ? nTabSize - nCurrent % nTabSize : 1;
    if (nCurrent >= nColumn) return i;
  }
  return nLength;
}

// The checkpoint's start can lie past the byte: with a pair at 511 and 512, byte 512 finds 513 and
// steps back to 0. The result is a place to walk on from, not the nearest start.
int CCrystalTextView::LineColumns::StartAtOrBefore(const std::vector<int>& starts, int nByte) const {
  nByte = std::max(0, std::min(nByte, nLength));
  int k = nByte / kStep;
  while (k > 0 && starts[(size_t)k] > nByte) k--;
  return starts[(size_t)k];
}

// --- the view's layouts ---------------------------------------------------------------------------
const CCrystalTextView::LineColumns& CCrystalTextView::Columns(int nLineIndex) {
  // The reference returned holds only until the next call: a short line overwrites the shared
  // slot, and a full map is cleared.
  if (!m_pLayouts) m_pLayouts = new CLineLayouts;
  const char* p = GetLineChars(nLineIndex);
  const int n = p ? GetLineLength(nLineIndex) : 0;
  const DWORD dwRevision = m_pTextBuffer ? m_pTextBuffer->GetLineRevision(nLineIndex) : 0;
  const int nTab = GetTabSize();
  const UINT nCp = ::GetACP();
  // Revision 0 gives nothing to check a kept layout against, so such a line is built anew however
  // long it is.
  if (n < kLongLine || !dwRevision) {
    m_pLayouts->shortColumns.Build(p, n, nTab, nCp);
    return m_pLayouts->shortColumns;
  }
  auto& kept = m_pLayouts->columns;
  auto it = kept.find(nLineIndex);
  if (it != kept.end() && it->second.Holds(dwRevision, p, n, nTab, nCp)) return it->second;
  // Lines looked at lately stay; a screenful of long lines and some more.
  if (it == kept.end() && kept.size() >= (size_t)std::max(64, 2 * GetScreenLines() + 16)) kept.clear();
  LineColumns& c = kept[nLineIndex];
  c.Build(p, n, nTab, nCp);
  c.dwRevision = dwRevision;
  return c;
}

// Kept like Columns, with the same short-lived reference. The cookie is part of the key, because a
// change in an earlier line can alter how this one is parsed while its own text stays the same.
const CCrystalTextView::LineColours& CCrystalTextView::Colours(int nLineIndex, DWORD dwCookie) {
  if (!m_pLayouts) m_pLayouts = new CLineLayouts;
  const char* p = GetLineChars(nLineIndex);
  const int n = p ? GetLineLength(nLineIndex) : 0;
  const DWORD dwRevision = m_pTextBuffer ? m_pTextBuffer->GetLineRevision(nLineIndex) : 0;
  const bool bKeep = n >= kLongLine && dwRevision;
  // -1 tells a view without a keyword array from one whose array is empty.
  const INT_PTR nKeywords = m_pKeyArray ? m_pKeyArray->GetSize() : -1;
  LineColours* pColours = &m_pLayouts->shortColours;
  if (bKeep) {
    auto& kept = m_pLayouts->colours;
    auto it = kept.find(nLineIndex);
    if (it != kept.end() && it->second.dwRevision == dwRevision && it->second.pszChars == p &&
        it->second.nLength == n && it->second.dwCookie == dwCookie && it->second.nKeywords == nKeywords)
      return it->second;
    if (it == kept.end() && kept.size() >= (size_t)std::max(16, 2 * GetScreenLines() + 4)) kept.clear();
    pColours = &kept[nLineIndex];
  }
  LineColours& c = *pColours;
  c.dwRevision = bKeep ? dwRevision : 0;
  c.pszChars = p;
  c.nLength = n;
  c.dwCookie = dwCookie;
  c.nKeywords = nKeywords;
  c.runs.clear();
  // A parser may give three runs per byte. The room is left untouched until
  // written, so a long line costs only the runs it has.
  const size_t nRoom = (size_t)std::max(n, 1) * 3;
  std::unique_ptr<TEXTBLOCK[]> blocks(new TEXTBLOCK[nRoom]);
  int nBlocks = 0;
  c.dwNext = ParseLine(dwCookie, nLineIndex, blocks.get(), nBlocks);
  // The parser's count is held to the room allocated, so the loop below stays inside the blocks.
  nBlocks = std::max(0, std::min(nBlocks, (int)nRoom));
  // In order from 0: a run that starts before the one ahead of it starts
  // where that one does.
  const int nFirst = nBlocks > 0 ? std::min(std::max(blocks[0].m_nCharPos, 0), n) : n;
  c.runs.reserve((size_t)nBlocks + 1);
  // When the first block starts at byte 5, or there is none, a run of normal text is put in at 0
  // so that the line is covered from its start.
  if (nFirst > 0 || nBlocks == 0) c.runs.push_back(TEXTBLOCK{0, COLORINDEX_NORMALTEXT});
  int nFrom = 0;
  for (int i = 0; i < nBlocks; i++) {
    // Starts 0, 9, 4 become 0, 9, 9. Runs may therefore share a start, and the earlier of the two
    // covers no bytes.
    nFrom = std::max(nFrom, std::min(std::max(blocks[i].m_nCharPos, 0), n));
    c.runs.push_back(TEXTBLOCK{nFrom, blocks[i].m_nColorIndex});
  }
  // Kept runs give back their spare room; the shared slot holds on to its own for the next short
  // line.
  if (bKeep) c.runs.shrink_to_fit();
  return c;
}
