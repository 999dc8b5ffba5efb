#pragma once
// The layout of one line of the text view. A long line keeps its layout
// while its stamp stays, so a paint, a caret placement or a click costs the
// width of the screen, not the length of the line; the layout itself is made
// in one pass over the line after each change.
#include <unordered_map>
#include <vector>

#include "CCrystalTextView.h"

// Lines from this length on keep their layout; shorter ones are laid out
// again when asked (cheaper than keeping them).
const int kLongLine = 1024;

// Columns and character starts, every kStep bytes.
struct CCrystalTextView::LineColumns {
  static const int kStep = 512;

  DWORD dwRevision = 0;
  const char* pszChars = nullptr;
  int nLength = -1;
  int nTabSize = 0;
  UINT nCodePage = 0;
  std::vector<int> columns;      // the column where byte k * kStep starts
  std::vector<int> drawStarts;   // the first character start at or after it, bytes paired as painted
  std::vector<int> caretStarts;  // the same with the code page's lead bytes, as the caret pairs them

  bool Holds(DWORD dwRev, const char* p, int n, int nTab, UINT nCp) const {
    return dwRevision == dwRev && pszChars == p && nLength == n && nTabSize == nTab && nCodePage == nCp;
  }
  void Build(const char* p, int n, int nTab, UINT nCp);
  // The column where a byte starts (the line's width at nLength).
  int ColumnAt(int nByte) const;
  // The first byte whose cells reach past the column; nLength when none.
  int ByteEndingAfter(int nColumn) const;
  // The first byte whose cells reach the column (nColumn > 0); nLength when none.
  int ByteReaching(int nColumn) const;
  // A character start at or before the byte, near it.
  int DrawStartAtOrBefore(int nByte) const { return StartAtOrBefore(drawStarts, nByte); }
  int CaretStartAtOrBefore(int nByte) const { return StartAtOrBefore(caretStarts, nByte); }

 private:
  int StartAtOrBefore(const std::vector<int>& starts, int nByte) const;
  // The last checkpoint whose column is below (bStrict) or at the column.
  int CheckpointBefore(int nColumn, bool bStrict) const;
};

// Colour runs: each from its byte to the next run's (the last to the end),
// in order, the first at 0.
struct CCrystalTextView::LineColours {
  DWORD dwRevision = 0;
  const char* pszChars = nullptr;
  int nLength = -1;
  DWORD dwCookie = 0;
  INT_PTR nKeywords = -1;  // the keyword help's records then: new ones may colour the line
  DWORD dwNext = 0;
  std::vector<TEXTBLOCK> runs;
};

struct CCrystalTextView::CLineLayouts {
  std::unordered_map<int, LineColumns> columns;
  std::unordered_map<int, LineColours> colours;
  LineColumns shortColumns;
  LineColours shortColours;
};
