#pragma once
// Comparing two ways of changing a buffer: everything they leave behind
// (lines and flags, places another view holds, the history) written as lines,
// and the first line where they part.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CCrystalTextBuffer.h"
#include "CCrystalTextView.h"

namespace edit_history {

inline std::string Pt(const CPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// A view without a window that only follows places through the changes.
class PlaceWatcher : public CCrystalTextView {
 public:
  std::vector<CPoint> places;
  // Every place of the text, a little past each line's end and the last line.
  void Watch(const CCrystalTextBuffer& b) {
    places.clear();
    for (int y = 0; y <= b.GetLineCount(); ++y)
      for (int x = 0; x <= b.GetLineLength(y) + 2; ++x) places.push_back(CPoint(x, y));
  }
  void UpdateView(CCrystalTextView*, CUpdateContext* ctx, DWORD, int) override {
    if (ctx)
      for (CPoint& p : places) ctx->AdjustPoint(p);
  }
};

inline std::string JoinedText(const CCrystalTextBuffer& b) {
  std::string s;
  for (int y = 0; y < b.GetLineCount(); ++y) {
    if (y) s += '|';
    if (b.GetLineChars(y)) s.append(b.GetLineChars(y), (size_t)b.GetLineLength(y));
  }
  return s;
}

// The lines with their flags, the watched places, the undo and saved
// positions, the modified flag and every record; then the text after every
// Undo and then every Redo (which walks the history to its end).
inline void Describe(CCrystalTextBuffer& b, const PlaceWatcher& watcher, std::vector<std::string>& out) {
  for (int y = 0; y < b.GetLineCount(); ++y)
    out.push_back("line " + std::string(b.GetLineChars(y) ? b.GetLineChars(y) : "", (size_t)b.GetLineLength(y)) +
                  " flags " + std::to_string(b.GetLineFlags(y)));
  std::string places = "places";
  for (const CPoint& p : watcher.places) places += " " + Pt(p);
  out.push_back(places);
  out.push_back("undo at " + std::to_string(b.GetUndoPosition()) + " saved at " + std::to_string(b.GetSyncPosition()) +
                " modified " + std::to_string(b.IsModified()));
  for (int i = 0; i < b.GetUndoRecordCount(); ++i) {
    const CCrystalTextBuffer::SUndoRecord& ur = b.GetUndoRecord(i);
    out.push_back("record " + std::to_string(ur.m_dwFlags) + " " + Pt(ur.m_ptStartPos) + " " + Pt(ur.m_ptEndPos) +
                  " " + std::to_string(ur.m_nAction) + " " + ur.GetText());
  }
  for (CPoint caret; b.CanUndo();) {
    b.Undo(caret);
    out.push_back("undo " + JoinedText(b) + " caret " + Pt(caret) + " modified " + std::to_string(b.IsModified()));
  }
  for (CPoint caret; b.CanRedo();) {
    b.Redo(caret);
    out.push_back("redo " + JoinedText(b) + " caret " + Pt(caret) + " modified " + std::to_string(b.IsModified()));
  }
}

inline void ExpectSame(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  for (size_t i = 0; i < std::min(want.size(), got.size()); ++i)
    if (want[i] != got[i]) {
      ADD_FAILURE() << "entry " << i << "\n  one by one: " << want[i] << "\n  at once:    " << got[i];
      return;
    }
  EXPECT_EQ(want.size(), got.size());
}

}  // namespace edit_history
