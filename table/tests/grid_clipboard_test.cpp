// The grid and the clipboard: the text's bytes, the snapshot kept in the
// process, paste, cut, clearing and the edit commands.
#include <afxole.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "GridCtrl.h"
#include "InPlaceEdit.h"
#include "grid_test_util.h"
#include "peak_memory.h"

namespace {

using grid_test::GridOnWindow;

std::string ClipAnsi() {
  std::string out;
  if (!::OpenClipboard(NULL)) return out;
  HGLOBAL h = (HGLOBAL)::GetClipboardData(CF_TEXT);
  if (h) {
    const char* p = (const char*)::GlobalLock(h);
    if (p) out = p;
    ::GlobalUnlock(h);
  }
  ::CloseClipboard();
  return out;
}

void SetClip(const std::string& ansi) {
  ASSERT_TRUE(::OpenClipboard(NULL));
  ::EmptyClipboard();
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
  memcpy(::GlobalLock(h), ansi.c_str(), ansi.size() + 1);
  ::GlobalUnlock(h);
  ::SetClipboardData(CF_TEXT, h);
  ::CloseClipboard();
}

struct ClipGrid : GridOnWindow {
  ClipGrid(int rows = 4, int cols = 4) : GridOnWindow(rows, cols) {}
  void Fill(const std::vector<std::vector<const wchar_t*>>& texts, int r0 = 0, int c0 = 0) {
    for (size_t r = 0; r < texts.size(); r++)
      for (size_t c = 0; c < texts[r].size(); c++) grid->SetItemText(r0 + (int)r, c0 + (int)c, texts[r][c]);
  }
  CString Text(int r, int c) { return grid->GetItemText(r, c); }
};

TEST(GridClipboard, CopiedBytesInTheCodePage) {
  ClipGrid g;
  g.Fill({{L"a", L"中", L"c"}, {L"d", L"e", L"f"}});
  g.grid->SetSelectedRange(0, 0, 1, 2);
  g.grid->OnEditCopy();
  // every field ends with a tab, the last one of a line too
  EXPECT_EQ("a\t\xd6\xd0\tc\t\nd\te\tf\t", ClipAnsi());
  g.grid->SetSelectedRange(1, 1, 1, 1);
  g.grid->OnEditCopy();
  EXPECT_EQ("e\t", ClipAnsi());

  // A two-line cell goes in the markers; an unselected cell gives an empty field.
  g.grid->SetItemText(0, 0, L"x\ny");
  g.grid->SetSelectedRange(0, 0, 0, 2);
  g.grid->SetItemState(0, 1, g.grid->GetItemState(0, 1) & ~GVIS_SELECTED);
  g.grid->OnEditCopy();
  EXPECT_EQ("//<<MuliStart\nx\ny\n//>>MuliEnd\t\tc\t", ClipAnsi());

  // Hidden rows and columns are left out; a last row with nothing visible is " ".
  g.grid->SetColumnWidth(1, 0);
  g.grid->SetSelectedRange(0, 1, 1, 2);
  g.grid->SetColumnWidth(2, 0);
  g.grid->OnEditCopy();
  EXPECT_EQ("\n ", ClipAnsi());
}

TEST(GridClipboard, ACharacterOutsideTheCodePageSurvivesAPaste) {
  ClipGrid g;
  g.Fill({{L"😀 ok"}});
  g.grid->SetSelectedRange(0, 0, 0, 0);
  g.grid->OnEditCopy();
  ClipGrid other;
  other.grid->SetSelectedRange(1, 1, 1, 1);
  other.grid->OnEditPaste();
  EXPECT_STREQ(L"😀 ok", (LPCTSTR)other.Text(1, 1));
}

// 9.5 KB of tabs and line breaks would make millions of cells: the paste is
// refused with a message and the grid keeps its size and texts.
TEST(GridClipboard, PastedTextAskingForTooManyCellsIsRefused) {
  ClipGrid g;
  g.Fill({{L"a", L"b"}});
  std::string text(3200, '\t');
  for (int i = 0; i < 3200; i++) text += "x\n";
  SetClip(text);
  CZkUiScript script;
  g.grid->SetSelectedRange(0, 0, 0, 0);
  g.grid->OnEditPaste();
  EXPECT_EQ(4, g.grid->GetRowCount());
  EXPECT_EQ(4, g.grid->GetColumnCount());
  EXPECT_STREQ(L"a", (LPCTSTR)g.Text(0, 0));
  ASSERT_EQ(1u, script.m_log.size());
  EXPECT_EQ(0, script.m_log[0].Find(L"message "));
  // Within the limit the grid grows for the text.
  SetClip("1\t2\t3\t4\t5\n6\n");
  g.grid->OnEditPaste();
  EXPECT_EQ(5, g.grid->GetColumnCount());
  EXPECT_STREQ(L"5", (LPCTSTR)g.Text(0, 4));
}

// A few kilobytes may not take hundreds of megabytes: a text whose new
// cells would take more memory than its size allows is refused with a
// message, measured without keeping its fields, and the grid stays.
TEST(GridClipboard, PastedTextAskingForTooMuchMemoryIsRefused) {
  const std::string wideLine = std::string(999, '\t') + "x\n";
  std::string shortLines;
  for (int i = 0; i < 1000; i++) shortLines += "x\n";
  struct Case {
    const char* what;
    int rows, cols;  // the grid's
    std::string text;
    bool pastes;
  } cases[] = {
      {"a wide line over 1000 short ones", 4, 4, wideLine + shortLines, false},
      {"a wide line into 1000 rows", 1000, 2, wideLine, false},
      {"4 MB of line feeds before a field", 4, 4, std::string(4 << 20, '\n') + "x", false},
      {"a field before 4 MB of line feeds", 4, 4, "x" + std::string(4 << 20, '\n'), true},
      {"a wide line into 20 rows", 20, 2, wideLine, true},
  };
  for (const Case& c : cases) {
    ClipGrid g(c.rows, c.cols);
    g.Fill({{L"a", L"b"}});
    SetClip(c.text);
    CZkUiScript script;
    g.grid->SetSelectedRange(0, 0, 0, 0);
    ZkPeakMemory peak;
    const bool measured = peak.Start();
    g.grid->OnEditPaste();
    if (measured) EXPECT_LT(peak.Bytes(), 80.0 * (1 << 20)) << c.what;
    if (c.pastes) {
      EXPECT_TRUE(script.m_log.empty()) << c.what;
      EXPECT_STREQ(L"x", (LPCTSTR)g.Text(0, c.text[0] == 'x' ? 0 : 999)) << c.what;
      EXPECT_EQ(c.rows, g.grid->GetRowCount()) << c.what;
    } else {
      EXPECT_EQ(c.rows, g.grid->GetRowCount()) << c.what;
      EXPECT_EQ(c.cols, g.grid->GetColumnCount()) << c.what;
      EXPECT_STREQ(L"a", (LPCTSTR)g.Text(0, 0)) << c.what;
      ASSERT_EQ(1u, script.m_log.size()) << c.what;
      EXPECT_EQ(0, script.m_log[0].Find(L"message ")) << c.what;
    }
  }
}

// Empty lines between lines of fields take their rows: the grid grows for
// every row the text spans, so the last line is not left outside it.
TEST(GridClipboard, ALineAfterEmptyLinesIsNotLost) {
  ClipGrid g(1, 1);
  SetClip("a\n\n\nb\tc\n\n");
  g.grid->SetSelectedRange(0, 0, 0, 0);
  g.grid->OnEditPaste();
  EXPECT_EQ(4, g.grid->GetRowCount());
  EXPECT_EQ(2, g.grid->GetColumnCount());
  EXPECT_STREQ(L"a", (LPCTSTR)g.Text(0, 0));
  EXPECT_STREQ(L"b", (LPCTSTR)g.Text(3, 0));
  EXPECT_STREQ(L"c", (LPCTSTR)g.Text(3, 1));
}

TEST(GridClipboard, TheSnapshotBringsMergesAndFormulasWithinTheProcess) {
  ClipGrid g(6, 4);
  g.Fill({{L"2", L"=A1*2"}, {L"two\nlines", L""}}, 1, 1);
  g.grid->GetCell(1, 2)->SetType(GVK_FORMULA);
  ASSERT_STREQ(L"4", g.grid->GetCell(1, 2)->GetText());
  g.grid->MergeCells(2, 1, 2, 2);
  g.grid->SetSelectedRange(1, 1, 2, 2);
  g.grid->OnEditCopy();
  g.grid->SetSelectedRange(3, 1, 3, 1);
  g.grid->OnEditPaste();
  EXPECT_EQ(CCellRange(4, 1, 4, 2), g.grid->GetCell(4, 1)->GetMergeRange());
  EXPECT_EQ(GVK_FORMULA, g.grid->GetCell(3, 2)->GetType());
  EXPECT_STREQ(L"=A1*2", (LPCTSTR)g.Text(3, 2));
  EXPECT_STREQ(L"two\nlines", (LPCTSTR)g.Text(4, 1));
  EXPECT_EQ(CCellRange(3, 1, 4, 2), g.grid->GetSelectedCellRange());
}

// Bytes the heap holds.
double HeapHeld() {
  const struct mallinfo2 m = mallinfo2();
  return (double)(m.uordblks + m.hblkhd);
}

// A copy of plain cells keeps its snapshot about as small as its text, and
// pasting it writes the snapshot where it is (what the paste holds for a
// while beyond what it keeps stays well below a table of the copied cells),
// the cells written staying plain (no parameter record each).
TEST(GridClipboard, PastingTheOwnCopyMakesNoSecondTableOfItsCells) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no malloc counts";
#else
  const int n = 256;
  std::string text;
  for (int r = 0; r < n; r++) {
    for (int c = 0; c < n; c++) text += c ? "\tx" : "x";
    text += "\n";
  }
  SetClip(text);
  CGridCtrl first(1, 1);
  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  ASSERT_EQ(1, first.PasteTextToGrid(CCellID(0, 0), &data, 1));
  const double beforeCopy = HeapHeld();
  first.OnEditCopy();
  const double snapshot = HeapHeld() - beforeCopy;
  CGridCtrl second(n, n);

  // The peak starts again from here, with the heap's free room given back.
  ZkPeakMemory peakFrom;
  if (!peakFrom.Start()) GTEST_SKIP() << "the peak cannot be reset here";
  const double held0 = HeapHeld();
  COleDataObject again;
  ASSERT_TRUE(again.AttachClipboard());
  ASSERT_EQ(1, second.PasteTextToGrid(CCellID(0, 0), &again, 1));
  const double peak = peakFrom.Bytes();
  const double kept = HeapHeld() - held0;
  const double table = (double)n * n * sizeof(sCellText);  // the copied cells as table cells
  EXPECT_LT(snapshot, 0.1 * table) << "snapshot " << snapshot << ", table " << table;
  EXPECT_LT(peak - kept, 0.5 * table) << "peak " << peak << ", kept " << kept << ", table " << table;
  EXPECT_LT(kept, 0.5 * table) << "kept " << kept << ", table " << table;
  EXPECT_STREQ(L"x", (LPCTSTR)second.GetItemText(n - 1, n - 1));
  EXPECT_EQ(CCellRange(0, 0, n - 1, n - 1), second.GetSelectedCellRange());
#endif
}

// The whole-grid undo record a paste opens keeps the grid's plain cells
// packed, and undo still brings every cell back.
TEST(GridClipboard, TheUndoRecordOfALargePasteHoldsAboutItsTexts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no malloc counts";
#else
  const int n = 256;
  std::string text;
  for (int r = 0; r < n; r++) {
    for (int c = 0; c < n; c++) text += c ? "\tx" : "x";
    text += "\n";
  }
  SetClip(text);
  CGridCtrl grid(n, n);
  grid.SetItemText(3, 4, L"kept");
  grid.m_bEnableUndo = 1;
  grid.SetSelectedRange(0, 0, 0, 0);
  const double before = HeapHeld();
  grid.OnEditPaste();
  const double grown = HeapHeld() - before;
  ASSERT_STREQ(L"x", (LPCTSTR)grid.GetItemText(n - 1, n - 1));
  const double table = (double)n * n * sizeof(sCellText);  // the grid's cells as table cells
  EXPECT_LT(grown, 0.5 * table) << "grown " << grown << ", table " << table;
  grid.Undo();
  EXPECT_STREQ(L"kept", (LPCTSTR)grid.GetItemText(3, 4));
  EXPECT_STREQ(L"", (LPCTSTR)grid.GetItemText(n - 1, n - 1));
  EXPECT_STREQ(L"", (LPCTSTR)grid.GetItemText(0, 0));
  grid.Redo();
  EXPECT_STREQ(L"x", (LPCTSTR)grid.GetItemText(3, 4));
#endif
}

TEST(GridClipboard, ForeignTextIsPastedAsText) {
  ClipGrid g(6, 4);
  g.Fill({{L"a", L"b"}});
  g.grid->MergeCells(0, 0, 0, 1);
  g.grid->SetSelectedRange(0, 0, 0, 1);
  g.grid->OnEditCopy();
  struct {
    const char* what;
    std::string text;
    std::vector<const wchar_t*> cells;
  } cases[] = {
      // Same shape as the last copy, other texts: no merge comes along.
      {"same shape", "p\tq\t", {L"p", L"q"}},
      // Marked text from elsewhere: the markers come off, one cell.
      {"marked", "//<<MuliStart\nm\tn\n//>>MuliEnd\tz\t", {L"m\tn", L"z"}},
      {"crlf", "r \t s\t\r\n", {L"r", L"s"}},
  };
  for (const auto& c : cases) {
    g.grid->UnMergeCells(2, 0, 2, 3);
    g.grid->SetItemText(2, 0, L"");
    g.grid->SetItemText(2, 1, L"");
    SetClip(c.text);
    g.grid->SetSelectedRange(2, 0, 2, 0);
    g.grid->OnEditPaste();
    EXPECT_FALSE(g.grid->GetCell(2, 0)->IsMerged()) << c.what;
    for (size_t k = 0; k < c.cells.size(); k++) EXPECT_STREQ(c.cells[k], (LPCTSTR)g.Text(2, (int)k)) << c.what;
    EXPECT_EQ(6, g.grid->GetRowCount()) << c.what;
  }
}

// Text pasted, copied out of the cells it filled and pasted elsewhere fills
// the same cells: empty fields at a line's end and empty lines included.
TEST(GridClipboard, PastedTextCopiedAndPastedAgainKeepsEveryField) {
  struct {
    const char* text;
    std::vector<std::vector<const wchar_t*>> cells;
  } cases[] = {
      {"a\t\t", {{L"a", L""}}},
      {"a\t\t\t\nb\t\tc\t", {{L"a", L"", L""}, {L"b", L"", L"c"}}},
      {"\tx\t", {{L"", L"x"}}},
      {"p\t\t\n\nq\t", {{L"p", L""}, {L"", L""}, {L"q", L""}}},
  };
  for (const auto& c : cases) {
    ClipGrid first(1, 1), second(1, 1);
    first.grid->m_bPasteAddRows = first.grid->m_bPasteAddCols = 1;
    second.grid->m_bPasteAddRows = second.grid->m_bPasteAddCols = 1;
    SetClip(c.text);
    first.grid->SetFocusCell(0, 0);
    first.grid->OnEditPaste();
    const CCellRange pasted = first.grid->GetSelectedCellRange();
    ASSERT_TRUE(first.grid->IsValid(pasted)) << c.text;
    EXPECT_EQ((int)c.cells.size(), pasted.GetMaxRow() + 1) << c.text;
    EXPECT_EQ((int)c.cells[0].size(), pasted.GetMaxCol() + 1) << c.text;
    first.grid->OnEditCopy();
    second.grid->SetFocusCell(0, 0);
    second.grid->OnEditPaste();
    ASSERT_GE(second.grid->GetRowCount(), (int)c.cells.size()) << c.text;
    ASSERT_GE(second.grid->GetColumnCount(), (int)c.cells[0].size()) << c.text;
    for (size_t r = 0; r < c.cells.size(); r++)
      for (size_t k = 0; k < c.cells[r].size(); k++) {
        EXPECT_STREQ(c.cells[r][k], (LPCTSTR)first.Text((int)r, (int)k)) << c.text << " " << r << "," << k;
        EXPECT_STREQ(c.cells[r][k], (LPCTSTR)second.Text((int)r, (int)k)) << c.text << " " << r << "," << k;
      }
  }
}

TEST(GridClipboard, ATextPasteGrowsByTheRowsNeededAndKeepsTheOwnersFlags) {
  ClipGrid g(3, 2);
  g.grid->SetRowHeight(2, 31);
  SetClip("1\t2\t3\n4\n5");
  g.grid->SetSelectedRange(2, 0, 2, 0);
  g.grid->OnEditPaste();
  EXPECT_EQ(5, g.grid->GetRowCount());
  EXPECT_EQ(3, g.grid->GetColumnCount());
  EXPECT_EQ(31, g.grid->GetRowHeight(4, 1));
  EXPECT_STREQ(L"3", (LPCTSTR)g.Text(2, 2));
  EXPECT_STREQ(L"5", (LPCTSTR)g.Text(4, 0));
  EXPECT_EQ(0, g.grid->m_bPasteAddRows);
  EXPECT_EQ(0, g.grid->m_bPasteAddCols);
  EXPECT_EQ(CCellRange(2, 0, 4, 2), g.grid->GetSelectedCellRange());
}

TEST(GridClipboard, ReadOnlyTargetsKeepTheirTextButLoseTheSelection) {
  ClipGrid g;
  g.grid->SetItemText(1, 2, L"keep");
  g.grid->SetItemState(1, 2, GVIS_READONLY | GVIS_SELECTED);
  SetClip("x\ty\t");
  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  EXPECT_EQ(1, g.grid->PasteTextToGrid(CCellID(1, 1), &data, 0));
  EXPECT_STREQ(L"x", (LPCTSTR)g.Text(1, 1));
  EXPECT_STREQ(L"keep", (LPCTSTR)g.Text(1, 2));
  EXPECT_EQ(0u, g.grid->GetItemState(1, 2) & GVIS_SELECTED);
  EXPECT_EQ(0, g.grid->PasteTextToGrid(CCellID(9, 9), &data, 0));
}

TEST(GridClipboard, PasteIntoAnOpenEditorGoesToTheEditorOnly) {
  ClipGrid g;
  g.grid->SetItemText(1, 1, L"cell");
  g.grid->SetFocusCell(1, 1);
  g.grid->SetSelectedRange(1, 1, 1, 1);
  g.grid->OnEditCell(1, 1, CPoint(-1, -1), VK_LBUTTON);
  ASSERT_TRUE(g.grid->IsItemEditing(1, 1));
  SetClip("typed\tmore\t");
  g.grid->OnEditPaste();
  CWnd* pEdit = g.grid->GetCell(1, 1)->GetEditWnd();
  ASSERT_TRUE(pEdit);
  CString inEditor;
  pEdit->GetWindowText(inEditor);
  EXPECT_NE(-1, inEditor.Find(L"typed"));
  EXPECT_STREQ(L"cell", (LPCTSTR)g.Text(1, 1));
  EXPECT_TRUE(g.Text(1, 2).IsEmpty());
}

TEST(GridClipboard, CutSkipsReadOnlyCellsAndEmptiesTheRest) {
  ClipGrid g;
  g.grid->m_bEnableUndo = 1;
  g.Fill({{L"a", L"b", L"c"}, {L"d", L"e", L"f"}});
  g.grid->SetItemState(0, 1, GVIS_READONLY);
  g.grid->SetSelectedRange(0, 0, 1, 2);
  g.grid->OnEditCut();
  EXPECT_EQ("a\tb\tc\t\nd\te\tf\t", ClipAnsi());
  EXPECT_STREQ(L"b", (LPCTSTR)g.Text(0, 1));
  for (auto rc : {std::make_pair(0, 0), {0, 2}, {1, 0}, {1, 1}, {1, 2}})
    EXPECT_TRUE(g.Text(rc.first, rc.second).IsEmpty()) << rc.first << "," << rc.second;
  g.grid->Undo();
  EXPECT_STREQ(L"f", (LPCTSTR)g.Text(1, 2));
}

TEST(GridClipboard, ClearCellsAsksTheOwner) {
  ClipGrid g;
  g.Fill({{L"a", L"b"}});
  g.owner.reply = [&](int code) -> LRESULT {
    return code == GVN_BEGINLABELEDIT && g.owner.notices.back().col == 1 ? -1 : 0;
  };
  g.grid->ClearCells(CCellRange(0, 0, 0, 1));
  EXPECT_TRUE(g.Text(0, 0).IsEmpty());
  EXPECT_STREQ(L"b", (LPCTSTR)g.Text(0, 1));
}

TEST(GridClipboard, CommandsAreEnabledByState) {
  ClipGrid g;
  struct {
    UINT id;
    std::function<void()> arrange;
    BOOL enabled;
  } cases[] = {
      {ID_EDIT_COPY, [&] { g.grid->SetSelectedRange(-1, -1, -1, -1); }, FALSE},
      {ID_EDIT_COPY, [&] { g.grid->SetSelectedRange(0, 0, 0, 0); }, TRUE},
      {ID_EDIT_CUT, [&] { g.grid->SetEditable(FALSE); }, FALSE},
      {ID_EDIT_CUT, [&] { g.grid->SetEditable(TRUE); }, TRUE},
      {ID_EDIT_PASTE, [&] { SetClip("t"); g.grid->SetFocusCell(1, 1); }, TRUE},
      {ID_EDIT_PASTE, [&] { g.grid->SetItemState(1, 1, GVIS_READONLY); }, FALSE},
      {ID_EDIT_SELECT_ALL, [&] { g.grid->EnableSelection(FALSE); }, FALSE},
      {ID_EDIT_SELECT_ALL, [&] { g.grid->EnableSelection(TRUE); }, TRUE},
  };
  for (auto& c : cases) {
    c.arrange();
    BOOL enabled = -1;
    struct Probe : CCmdUI {
      BOOL* out;
      void Enable(BOOL b = TRUE) override { *out = b; }
    } probe;
    probe.m_nID = c.id;
    probe.out = &enabled;
    probe.DoUpdate(g.grid.get(), FALSE);
    EXPECT_EQ(c.enabled, enabled) << c.id;
  }
}

}  // namespace
