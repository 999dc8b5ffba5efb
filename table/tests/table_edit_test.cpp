// Editing operations on small tables, checked cell by cell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TableParam.h"

namespace {

// A normalised table whose rows hold the given texts.
CTableParam Make(const std::vector<std::vector<const wchar_t*>>& rows) {
  // The column count comes from the first row, so no later row may be longer. ReviseParam has to
  // run before the texts are written, because it creates the cells they go into.
  CTableParam t;
  t.nRow = (int)rows.size();
  t.nCol = rows.empty() ? 0 : (int)rows[0].size();
  t.ReviseParam();
  for (size_t r = 0; r < rows.size(); r++)
    for (size_t c = 0; c < rows[r].size(); c++) t[r][c].sText = rows[r][c];
  return t;
}

// The texts row by row, cells joined by "|", rows by "/".
std::wstring Texts(const CTableParam& t) {
  // Prints each row at its own length, so ragged tables show up: a row without cells leaves
  // nothing between two slashes.
  std::wstring out;
  for (INT_PTR r = 0; r < t.GetSize(); r++) {
    if (r) out += L"/";
    for (INT_PTR c = 0; c < t[r].GetSize(); c++) {
      if (c) out += L"|";
      out += (LPCWSTR)t[r][c].sText;
    }
  }
  return out;
}

// Writes the runs as (place,first,last) in list order, so a comparison also fixes their order.
std::wstring Runs(const UnionArray& runs) {
  std::wstring out;
  for (INT_PTR i = 0; i < runs.GetSize(); i++) {
    CString s;
    s.Format(L"(%d,%d,%d)", runs[i].nPlace, runs[i].nStart, runs[i].nEnd);
    out += (LPCWSTR)s;
  }
  return out;
}

// Copies into a std::vector so that whole lists can be compared in one check. The comparison is
// exact, without tolerance.
std::vector<double> Values(const CDoubleArray& a) {
  std::vector<double> v;
  for (INT_PTR i = 0; i < a.GetSize(); i++) v.push_back(a[i]);
  return v;
}

}  // namespace

TEST(TableEdit, ReviseFillsCountsWithDefaults) {
  CTableParam t;
  t.nRow = 3;
  t.nCol = 2;
  t.ReviseParam();
  EXPECT_EQ(std::vector<double>({10, 10, 10}), Values(t.arRowHeight));
  EXPECT_EQ(std::vector<double>({30, 30}), Values(t.arColWidth));
  ASSERT_EQ(3, t.GetSize());
  for (int r = 0; r < 3; r++) {
    ASSERT_EQ(2, t[r].GetSize());
    for (int c = 0; c < 2; c++) {
      EXPECT_DOUBLE_EQ(2.5, t[r][c].dTextHeight);
      EXPECT_EQ(1, t[r][c].m_nHAlign);
      EXPECT_EQ(1, t[r][c].m_nVAlign);
      EXPECT_EQ(L"", t[r][c].sText);
    }
  }
}

// With three columns the run (0,1,5) is cut to end at 2 and (0,3,4), which starts outside, is
// dropped. (0,2,4) shrinks to the single cell (0,2,2) and is still kept.
TEST(TableEdit, ReviseRepeatsTheLastHeightAndCutsRuns) {
  CTableParam t;
  t.nRow = 4;
  t.nCol = 3;
  t.arRowHeight.Add(5.0);
  t.arRowHeight.Add(7.0);
  t.arHorUnion.Add(sUnion(0, 1, 5));
  t.arHorUnion.Add(sUnion(0, 3, 4));
  t.arHorUnion.Add(sUnion(0, 2, 4));
  t.arByte.Add(9);
  t.sName = L"n";
  t.rcRect = JRect(0, 1, 1, 0);
  t.ReviseParam();
  EXPECT_EQ(std::vector<double>({5, 7, 7, 7}), Values(t.arRowHeight));
  EXPECT_EQ(L"(0,1,2)(0,2,2)", Runs(t.arHorUnion));
  EXPECT_EQ(1, t.arByte.GetSize());
  EXPECT_EQ(L"n", t.sName);
  EXPECT_FALSE(t.rcRect.isValid());
}

TEST(TableEdit, ReviseKeepsHeldCellsAndDropsTheRest) {
  CTableParam t;
  t.nRow = 2;
  t.nCol = 2;
  // Reaching for column 3 raises nCol to 4. Setting it back to 2 below leaves a held cell beyond
  // the count, which ReviseParam must remove.
  t.GetItemPtr(0, 3)->sText = L"beyond";
  t.nCol = 2;
  t.InsertItem(0, 0, sCellText(L"a"));
  t.InsertItem(3, 0, sCellText(L"gone"));
  t.ReviseParam();
  EXPECT_EQ(L"a|/|", Texts(t));
  // A cell built from a text has height 3, whereas one that ReviseParam creates has 2.5, so the
  // value tells which of the two this is.
  EXPECT_DOUBLE_EQ(3.0, t[0][0].dTextHeight) << "held cells are kept as they are";
}

TEST(TableEdit, GetItemPtrGrowsOnlyWhatItReaches) {
  CTableParam t;
  // Asking for cell (4, 1) raises the counts to 5 x 2 and fills the sizes. Rows 0 to 3 come into
  // being without cells, so they must not be indexed before ReviseParam has run.
  sCellText* cell = t.GetItemPtr(4, 1);
  ASSERT_NE(nullptr, cell);
  EXPECT_EQ(5, t.nRow);
  EXPECT_EQ(2, t.nCol);
  EXPECT_EQ(std::vector<double>(5, 10.0), Values(t.arRowHeight));
  EXPECT_EQ(std::vector<double>(2, 30.0), Values(t.arColWidth));
  ASSERT_EQ(5, t.GetSize());
  for (int r = 0; r < 4; r++) EXPECT_EQ(0, t[r].GetSize());
  EXPECT_EQ(2, t[4].GetSize());
  // The pointer leads to the cell inside the table, so writing through it changes the table.
  EXPECT_EQ(cell, &t[4][1]);
  EXPECT_EQ(2, t.GetMaxCol());
}

TEST(TableEdit, GetSetAndInsertItem) {
  CTableParam t = Make({{L"a", L"b"}});
  sCellText out(L"keep");
  // A failed read returns 0 and leaves the caller's cell as it was. The one-value form below
  // returns an empty cell instead.
  EXPECT_EQ(0, t.GetItem(1, 0, out));
  EXPECT_EQ(L"keep", out.sText);
  EXPECT_EQ(1, t.GetItem(0, 1, out));
  EXPECT_EQ(L"b", out.sText);
  EXPECT_EQ(L"", t.GetItem(5, 5).sText);
  // SetItem refuses a place outside the table, whereas InsertItem adds the rows and cells needed
  // to reach it.
  EXPECT_EQ(0, t.SetItem(0, 2, sCellText(L"x")));
  EXPECT_EQ(1, t.SetItem(0, 0, sCellText(L"x")));
  EXPECT_EQ(1, t.InsertItem(2, 3, sCellText(L"far")));
  EXPECT_EQ(1, t.nRow) << "insertion leaves the counts";
  EXPECT_EQ(L"x|b//|||far", Texts(t));
}

TEST(TableEdit, DeleteColumnsFollowsRuns) {
  CTableParam t = Make({{L"a", L"b", L"c", L"d", L"e", L"f"}, {L"g", L"h", L"i", L"j", L"k", L"l"}});
  t.arHorUnion.Add(sUnion(0, 2, 3));
  t.arHorUnion.Add(sUnion(1, 2, 5));
  t.arVerUnion.Add(sUnion(3, 0, 1));
  t.arVerUnion.Add(sUnion(4, 0, 1));
  t.arColWidth[4] = 44;
  // Deleting column 3 shrinks (0,2,3) to a single cell, which drops it, and (1,2,5) to (1,2,4).
  // The vertical run in column 3 goes with its column, and the one in column 4 moves to 3 together
  // with the width 44.
  EXPECT_EQ(1, t.DelCol(3));
  EXPECT_EQ(5, t.nCol);
  EXPECT_EQ(L"a|b|c|e|f/g|h|i|k|l", Texts(t));
  EXPECT_EQ(L"(1,2,4)", Runs(t.arHorUnion));
  EXPECT_EQ(L"(3,0,1)", Runs(t.arVerUnion));
  EXPECT_DOUBLE_EQ(44, t.arColWidth[3]);
  EXPECT_EQ(1, t.DelCol(1));
  // Column 1 lies before the run, so both of its ends move down by one.
  EXPECT_EQ(L"(1,1,3)", Runs(t.arHorUnion));
  EXPECT_EQ(L"(2,0,1)", Runs(t.arVerUnion));
  // Four columns are left, so 4 is already outside. Both refused calls leave the table unchanged.
  EXPECT_EQ(0, t.DelCol(4));
  EXPECT_EQ(0, t.DelCol(-1));
  EXPECT_EQ(L"a|c|e|f/g|i|k|l", Texts(t));
}

TEST(TableEdit, DeleteRowsFollowsRuns) {
  CTableParam t = Make({{L"a", L"b"}, {L"c", L"d"}, {L"e", L"f"}, {L"g", L"h"}});
  t.arHorUnion.Add(sUnion(1, 0, 1));
  t.arHorUnion.Add(sUnion(2, 0, 1));
  t.arVerUnion.Add(sUnion(0, 0, 3));
  t.arRowHeight[2] = 15;
  // The run lying in row 1 disappears, the one in row 2 moves up to 1, and the vertical run over
  // rows 0 to 3 loses one row.
  EXPECT_EQ(1, t.DelRow(1));
  EXPECT_EQ(3, t.nRow);
  EXPECT_EQ(L"a|b/e|f/g|h", Texts(t));
  EXPECT_EQ(L"(1,0,1)", Runs(t.arHorUnion));
  EXPECT_EQ(L"(0,0,2)", Runs(t.arVerUnion));
  EXPECT_EQ(std::vector<double>({10, 15, 10}), Values(t.arRowHeight));
  EXPECT_EQ(0, t.DelRow(3));
}

TEST(TableEdit, DeleteRowOfATableNotNormalisedDoesNotThrow) {
  CTableParam t;
  t.nRow = 3;
  t.nCol = 1;
  // Here the counts are set but no heights or cells exist, so the deletion must check what is held
  // before removing it.
  EXPECT_EQ(1, t.DelRow(2));
  EXPECT_EQ(2, t.nRow);
}

TEST(TableEdit, MirrorLeftToRightKeepsMergedContentFirst) {
  CTableParam t = Make({{L"a", L"b", L"c"}});
  t.arHorUnion.Add(sUnion(0, 0, 1));
  t.arColWidth[0] = 1;
  t.arColWidth[2] = 3;
  // Plain mirroring would give c|b|a. The merged text sits in the first cell of its run, so the
  // contents of the run are put back in order: the run becomes columns 2 - 1 = 1 to 2 - 0 = 2 and
  // a stays at its start.
  t.TurnHorData();
  EXPECT_EQ(L"c|a|b", Texts(t));
  EXPECT_EQ(L"(0,1,2)", Runs(t.arHorUnion));
  EXPECT_EQ(std::vector<double>({3, 30, 1}), Values(t.arColWidth));
}

TEST(TableEdit, MirrorTopToBottomTwiceRestores) {
  CTableParam t = Make({{L"a", L"b"}, {L"c", L"d"}, {L"e", L"f"}});
  t.arVerUnion.Add(sUnion(1, 0, 1));
  t.arHorUnion.Add(sUnion(2, 0, 1));
  t.arRowHeight[0] = 4;
  const CTableParam before(t);
  t.TurnVerData();
  EXPECT_EQ(L"e|f/c|b/a|d", Texts(t));
  EXPECT_EQ(L"(1,1,2)", Runs(t.arVerUnion));
  EXPECT_EQ(L"(0,0,1)", Runs(t.arHorUnion));
  EXPECT_EQ(std::vector<double>({10, 10, 4}), Values(t.arRowHeight));
  t.TurnVerData();
  // Restoring works because the second turn reverses the order within the merged run again. The
  // copy taken before must share nothing with the turned table.
  EXPECT_EQ(1, t == before);
}

TEST(TableEdit, TransposeSwapsEverything) {
  CTableParam t = Make({{L"a", L"b", L"c"}, {L"d", L"e", L"f"}});
  t.arHorUnion.Add(sUnion(0, 0, 1));
  t.arVerUnion.Add(sUnion(2, 0, 1));
  t.arRowHeight[1] = 12;
  t.arColWidth[2] = 40;
  t[0][1].m_nHAlign = 2;
  t[0][1].m_nVAlign = 0;
  t.arByte.Add(1);
  t.sName = L"keep";
  // Row heights and column widths trade places, as do the horizontal and vertical runs and the two
  // alignments of a cell. The name survives, but arByte is emptied.
  t.TurnXxxData();
  EXPECT_EQ(3, t.nRow);
  EXPECT_EQ(2, t.nCol);
  EXPECT_EQ(L"a|d/b|e/c|f", Texts(t));
  EXPECT_EQ(std::vector<double>({30, 30, 40}), Values(t.arRowHeight));
  EXPECT_EQ(std::vector<double>({10, 12}), Values(t.arColWidth));
  EXPECT_EQ(L"(2,0,1)", Runs(t.arHorUnion));
  EXPECT_EQ(L"(0,0,1)", Runs(t.arVerUnion));
  EXPECT_EQ(0, t[1][0].m_nHAlign);
  EXPECT_EQ(2, t[1][0].m_nVAlign);
  EXPECT_EQ(0, t.arByte.GetSize());
  EXPECT_EQ(L"keep", t.sName);
}

TEST(TableEdit, FindTextWithAndWithoutBlanks) {
  CTableParam t = Make({{L"x", L"a b"}, {L"a\tb", L"ab"}});
  int r = -7, c = -7;
  // With the last argument 1 blanks are ignored, so "a b" in row 0 matches first. With 0 the text
  // must match exactly, which passes over both "a b" and the cell with a tab.
  EXPECT_EQ(1, t.FindItemPos(r, c, L"ab", 1));
  EXPECT_EQ(0, r);
  EXPECT_EQ(1, c);
  EXPECT_EQ(1, t.FindItemPos(r, c, L"ab", 0));
  EXPECT_EQ(1, r);
  EXPECT_EQ(1, c);
  r = c = -7;
  EXPECT_EQ(0, t.FindItemPos(r, c, L"AB", 0));
  // A failed search leaves the caller's row and column alone.
  EXPECT_EQ(-7, r);
  EXPECT_EQ(0, Make({{L"a b"}}).FindItemPos(r, c, L"ab", 0));
}

TEST(TableEdit, TitleCountLivesInTheFirstCell) {
  CTableParam empty;
  // An empty table has no first cell to hold the count, and setting it does not create one.
  empty.SetTitleCount(3);
  EXPECT_EQ(0, empty.GetTitleCount());
  EXPECT_EQ(0, empty.GetSize());
  CTableParam t = Make({{L"a"}});
  t.SetTitleCount(2);
  EXPECT_EQ(2, t.GetTitleCount());
  // The count is stored inside cell [0][0], so copying the table carries it along, and replacing
  // that cell would replace the count too.
  EXPECT_EQ(2, t[0][0].cParam.arLine[6].nD);
  CTableParam copy(t);
  EXPECT_EQ(2, copy.GetTitleCount());
}

TEST(TableEdit, TotalsAndMaxColumn) {
  CTableParam t = Make({{L"a", L"b"}, {L"c", L"d"}});
  t.arRowHeight.Add(5);  // held beyond the count: still summed
  // The sum runs over the held heights, 10 + 10 + 5, and not over nRow.
  EXPECT_DOUBLE_EQ(25, t.GetTotalHeight());
  EXPECT_DOUBLE_EQ(60, t.GetTotalWidth());
  t[1].Add(sCellText());
  EXPECT_EQ(3, t.GetMaxCol());
  EXPECT_EQ(0, CTableParam().GetMaxCol());
}

TEST(TableEdit, PasteSplitsLinesAndTabs) {
  CTableParam t = Make({{L"a", L"b"}});
  t.arHorUnion.Add(sUnion(0, 0, 1));
  // Two lines pasted at row 2 need 2 + 2 = 4 rows, and two fields from column 1 need 1 + 2 = 3
  // columns. The closing line break adds no further row.
  ASSERT_EQ(1, t.PasteText(2, 1, L"x\ty\r\nz\r\n"));
  EXPECT_EQ(4, t.nRow);
  EXPECT_EQ(3, t.nCol);
  EXPECT_EQ(L"a|b|/||/|x|y/|z|", Texts(t)) << "a CR LF pair is one line break";
  EXPECT_DOUBLE_EQ(2.5, t[1][0].dTextHeight) << "the table is normalised";
  EXPECT_EQ(L"(0,0,1)", Runs(t.arHorUnion));

  CTableParam u;
  ASSERT_EQ(1, u.PasteText(0, 0, L"1\t\t3\n\n\t中文\t"));
  // An empty line still takes up a row, and leading or trailing tabs stand for empty cells.
  EXPECT_EQ(L"1||3/||/|中文|", Texts(u));
  CTableParam lone;
  ASSERT_EQ(1, lone.PasteText(0, 0, L"a\rb"));
  EXPECT_EQ(L"a\rb", Texts(lone)) << "a CR without LF is text";
  struct Case {
    const wchar_t* clip;
    const wchar_t* cells;
  } breaks[] = {
      {L"a\r\nb", L"a/b"},
      {L"a\r\r\nb", L"a\r/b"},  // only the CR that pairs with the LF goes
      {L"a\tb\r\n\r\nc", L"a|b/|/c|"},
      {L"\r\n", L""},
      {L"x\r\ny\nz\r", L"x/y/z\r"},
  };
  for (const Case& k : breaks) {
    CTableParam p;
    ASSERT_EQ(1, p.PasteText(0, 0, k.clip));
    // The length is printed as well, because a stray CR is hard to see in a failure message.
    EXPECT_EQ(k.cells, Texts(p)) << Texts(p).size();
  }
}

namespace {

// Puts one block on the process's clipboard (nothing when bytes is empty and
// the format is 0), replacing what it held.
void SetClipboard(UINT format, const void* bytes, size_t size) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  if (format) {
    // SetClipboardData requires movable memory. Once it succeeds the block belongs to the system,
    // so it is not freed here.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    ASSERT_EQ(h, SetClipboardData(format, h));
  }
  CloseClipboard();
}

void SetClipboardText(const std::wstring& s) {
  // The size is in bytes and includes the terminating zero.
  SetClipboard(CF_UNICODETEXT, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
}

}  // namespace

// The last case starts at (1, 1) with four fields, so the table needs 1 + 4 = 5 columns, and its
// second line adds row 2. The old text d is overwritten, while cells outside the block keep
// theirs.
TEST(TableEdit, PasteTakesTheClipboardText) {
  struct Case {
    const wchar_t* clip;
    int r, c;
    const wchar_t* cells;
  } cases[] = {
      {L"x\ty\r\nz\tw\r\n", 0, 0, L"x|y/z|w"},
      {L"宽度\t高度\r\n十\t二十", 0, 0, L"宽度|高度/十|二十"},
      // A block wider and longer than the 2 x 2 table grows it.
      {L"1\t2\t3\t4\n5", 1, 1, L"a|b|||/c|1|2|3|4/|5|||"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::wstring(k.clip).size() << " characters");
    CTableParam t = Make({{L"a", L"b"}, {L"c", L"d"}});
    SetClipboardText(k.clip);
    ASSERT_EQ(1, t.Paste(k.r, k.c));
    EXPECT_EQ(k.cells, Texts(t));
  }
  // 8-bit text is read through the ANSI code page (GBK here).
  const char gbk[] = "\xd6\xd0\t\xce\xc4";  // 中\t文
  SetClipboard(CF_TEXT, gbk, sizeof gbk);
  CTableParam t = Make({{L"a"}});
  ASSERT_EQ(1, t.Paste(0, 0));
  EXPECT_EQ(L"中|文", Texts(t));
}

TEST(TableEdit, PasteOfAnEmptyClipboardChangesNothing) {
  SetClipboard(0, nullptr, 0);
  CTableParam t = Make({{L"a"}});
  EXPECT_EQ(0, t.Paste(0, 0));
  EXPECT_EQ(L"a", Texts(t));
  // A text block without a terminator is read only to its end.
  const wchar_t raw[] = {L'p', L'\t', L'q'};
  SetClipboard(CF_UNICODETEXT, raw, sizeof raw);
  EXPECT_EQ(1, t.Paste(0, 0));
  EXPECT_EQ(L"p|q", Texts(t));
  // The clipboard held open by someone else cannot be read.
  ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(0x77)));
  EXPECT_EQ(0, t.Paste(0, 0));
  // The clipboard has to be released before the helper below can open it. Emptying it afterwards
  // keeps this text from reaching later tests.
  CloseClipboard();
  SetClipboard(0, nullptr, 0);
}

TEST(TableEdit, UnionListsFollowDeletions) {
  UnionArray runs;
  runs.Add(sUnion(1, 0, 2));
  runs.Add(sUnion(1, 3, 4));
  runs.Add(sUnion(2, 0, 1));
  runs.Add(sUnion(0, 0, 1));
  // Removing place 1 drops both runs lying there and moves place 2 down to 1, while place 0 stays.
  runs.DelPlace(1);
  EXPECT_EQ(L"(1,0,1)(0,0,1)", Runs(runs));
  UnionArray spans;
  spans.Add(sUnion(0, 0, 1));
  spans.Add(sUnion(0, 1, 3));
  spans.Add(sUnion(0, 4, 6));
  // Removing position 1 shortens (0,0,1) to one cell, which drops it. (0,1,3) keeps its start and
  // loses its last position, and (0,4,6) lies wholly behind, so it shifts to (0,3,5).
  spans.DelSt2Ed(1);
  EXPECT_EQ(L"(0,1,2)(0,3,5)", Runs(spans));
}
