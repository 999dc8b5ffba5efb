// Sorting rows and the grid as a delimited text file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GridCtrl.h"
#include "grid_test_util.h"
#include "peak_memory.h"
#include "run_command.h"
#include "test_util.h"

namespace {

using grid_test::GridOnWindow;

std::vector<CString> Column(CGridCtrl& grid, int col) {
  std::vector<CString> out;
  for (int r = 0; r < grid.GetRowCount(); r++) out.push_back(grid.GetItemText(r, col));
  return out;
}

std::vector<CString> V(std::initializer_list<const wchar_t*> items) {
  std::vector<CString> out;
  for (auto s : items) out.push_back(s);
  return out;
}

// A grid with one heading row and these texts in column 1 (column 0 holds the row's tag).
void Fill(CGridCtrl& grid, std::initializer_list<const wchar_t*> texts) {
  grid.SetRowCount((int)texts.size() + 1);
  grid.SetColumnCount(3);
  grid.SetFixedRowCount(1);
  grid.SetItemText(0, 1, L"head");
  int r = 1;
  for (auto t : texts) {
    grid.SetItemText(r, 1, t);
    CString tag;
    tag.Format(L"r%d", r);
    grid.SetItemText(r, 0, tag);
    grid.SetRowHeight(r, 20 + r);
    r++;
  }
}

TEST(GridSort, TextAndNumberOrders) {
  struct Case {
    CGridCtrl::PFNLVCOMPARE fn;
    BOOL ascending;
    std::vector<CString> expect;
  } cases[] = {
      {CGridCtrl::pfnCellTextCompare, TRUE, V({L"head", L"10", L"100", L"9"})},
      {CGridCtrl::pfnCellNumericCompare, TRUE, V({L"head", L"9", L"10", L"100"})},
      {CGridCtrl::pfnCellNumericCompare, FALSE, V({L"head", L"100", L"10", L"9"})},
      {CGridCtrl::pfnCellTextCompare, FALSE, V({L"head", L"9", L"100", L"10"})},
  };
  for (const auto& c : cases) {
    CGridCtrl grid;
    Fill(grid, {L"10", L"9", L"100"});
    EXPECT_TRUE(grid.SortItems(c.fn, 1, c.ascending, 0));
    EXPECT_EQ(c.expect, Column(grid, 1));
    EXPECT_EQ(1, grid.GetSortColumn());
    EXPECT_EQ(c.ascending, grid.GetSortAscending());
    // the row's other cells and its height went with it
    for (int r = 1; r < 4; r++) {
      int tag = _wtoi(grid.GetItemText(r, 0).Mid(1));
      EXPECT_EQ(20 + tag, grid.GetRowHeight(r));
    }
  }
  CGridCell a, b;
  a.SetText(L"2.7");
  b.SetText(L"2.2");
  EXPECT_EQ(0, CGridCtrl::pfnCellNumericCompare((LPARAM)&a, (LPARAM)&b, 0));
  b.SetText(L"x");
  EXPECT_EQ(1, CGridCtrl::pfnCellNumericCompare((LPARAM)&a, (LPARAM)&b, 0));
  EXPECT_EQ(0, CGridCtrl::pfnCellTextCompare((LPARAM)&a, 0, 0));
  a.SetText(L"B");
  b.SetText(L"a");
  EXPECT_LT(CGridCtrl::pfnCellTextCompare((LPARAM)&a, (LPARAM)&b, 0), 0);  // case counts
}

// Texts compare by their UTF-16 code units, as on Windows: a character
// beyond the basic plane (its surrogates D800..DFFF) sorts before the
// characters U+E000..U+FFFF and after everything below U+D800.
TEST(GridSort, TextsCompareByTheirUtf16CodeUnits) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  } cases[] = {
      {L"\U00020000", L"\uFF41", -1},   // 𠀀 before ａ
      {L"\U0001F600", L"\uE000", -1},   // before the private-use area
      {L"\uD7FF", L"\U00010000", -1},   // after the last character below the surrogates
      {L"x\U00020000", L"x\uFF41y", -1},
      {L"\U00010400", L"\U00010400", 0},
      {L"\U00010400", L"\U000103FF", 1},  // same high surrogate, low decides
      {L"a", L"a\U00010000", -1},
      {L"B", L"a", -1},  // case counts
  };
  for (const Case& c : cases) {
    CGridCell a, b;
    a.SetText(c.a);
    b.SetText(c.b);
    const int r = CGridCtrl::pfnCellTextCompare((LPARAM)&a, (LPARAM)&b, 0);
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << ZkToUtf8(c.a) << " / " << ZkToUtf8(c.b);
    const int back = CGridCtrl::pfnCellTextCompare((LPARAM)&b, (LPARAM)&a, 0);
    EXPECT_EQ(-c.sign, (back > 0) - (back < 0));
  }
  CGridCtrl grid;
  Fill(grid, {L"\uFF41", L"\U00020000", L"z"});
  EXPECT_TRUE(grid.SortTextItems(1, TRUE, 0));
  EXPECT_EQ(V({L"head", L"z", L"\U00020000", L"\uFF41"}), Column(grid, 1));
}

TEST(GridSort, RefusalsAndTheStoredCompareFunction) {
  CGridCtrl grid;
  Fill(grid, {L"b", L"a"});
  grid.SetFocusCell(1, 1);
  EXPECT_FALSE(grid.SortItems(CGridCtrl::pfnCellTextCompare, 5, TRUE, 0));
  EXPECT_EQ(5, grid.GetSortColumn());  // set all the same
  EXPECT_EQ(CCellID(-1, -1), grid.GetFocusCell());
  EXPECT_FALSE(grid.SortItems(CGridCtrl::pfnCellTextCompare, 1, TRUE, 0, 2, 2));
  EXPECT_EQ(V({L"head", L"b", L"a"}), Column(grid, 1));
  // descending by a stored function (reversed text order)
  grid.SetCompareFunction([](LPARAM a, LPARAM b, LPARAM) { return -CGridCtrl::pfnCellTextCompare(a, b, 0); });
  EXPECT_TRUE(grid.SortItems(1, TRUE, 0));
  EXPECT_EQ(V({L"head", L"b", L"a"}), Column(grid, 1));
  EXPECT_TRUE(grid.SortTextItems(1, TRUE, 0));
  EXPECT_EQ(V({L"head", L"a", L"b"}), Column(grid, 1));
}

TEST(GridSort, AHeadingClickSortsAndASecondOneReverses) {
  GridOnWindow g(5, 3, 1, 1);
  g.Sizes(20, 60);
  g.grid->SetHeaderSort(TRUE);
  const wchar_t* texts[] = {L"c", L"a", L"d", L"b"};
  for (int r = 1; r < 5; r++) g.grid->SetItemText(r, 1, texts[r - 1]);
  ZkSetClockOverride(133000000000000000ULL, 1000000ULL);
  ZkClick(g.grid->GetSafeHwnd(), 90, 10);
  ZkPumpMessages();
  EXPECT_EQ(V({L"", L"a", L"b", L"c", L"d"}), Column(*g.grid, 1));
  ZkClick(g.grid->GetSafeHwnd(), 75, 5);  // apart from the first: no double click
  ZkPumpMessages();
  EXPECT_EQ(V({L"", L"d", L"c", L"b", L"a"}), Column(*g.grid, 1));
  ZkClearClockOverride();
  ZkResetInput();
}

TEST(GridSort, BlocksInOneRowMoveWithItAndBlocksOverRowsRefuseTheSort) {
  CGridCtrl grid;
  Fill(grid, {L"c", L"a", L"b"});
  grid.SetColumnCount(4);
  grid.SetItemText(1, 2, L"block of c");
  grid.MergeCells(1, 2, 1, 3);
  EXPECT_TRUE(grid.SortTextItems(1, TRUE));
  EXPECT_EQ(V({L"head", L"a", L"b", L"c"}), Column(grid, 1));
  CGridCellBase* master = grid.GetCell(3, 2);
  EXPECT_EQ(L"block of c", grid.GetItemText(3, 2));
  ASSERT_TRUE(master->IsMerged());
  EXPECT_EQ(CCellRange(3, 2, 3, 3), master->GetMergeRange());
  EXPECT_FALSE(grid.GetCell(1, 2)->IsMerged());

  grid.MergeCells(1, 2, 2, 2);
  EXPECT_FALSE(grid.SortTextItems(1, FALSE));
  EXPECT_EQ(V({L"head", L"a", L"b", L"c"}), Column(grid, 1));
  EXPECT_EQ(CCellRange(1, 2, 2, 2), grid.GetCell(1, 2)->GetMergeRange());
}

// A heading click that merged rows refuse changes nothing of the grid's
// state and tells the user why; with no merge over rows it sorts.
TEST(GridSort, AHeadingClickRefusedByMergedRowsKeepsArrowFocusAndSelection) {
  for (bool mergedOverRows : {true, false}) {
    GridOnWindow g(5, 3, 1, 1);
    g.Sizes(20, 60);
    g.grid->SetHeaderSort(TRUE);
    const wchar_t* texts[] = {L"c", L"a", L"d", L"b"};
    for (int r = 1; r < 5; r++) g.grid->SetItemText(r, 1, texts[r - 1]);
    if (mergedOverRows) g.grid->MergeCells(2, 2, 3, 2);
    g.grid->SetSortColumn(2);
    g.grid->SetSortAscending(FALSE);
    g.grid->SetFocusCell(3, 1);
    g.grid->SetSelectedRange(2, 1, 3, 1);
    CZkUiScript ui;
    ui.MessageAnswer(IDOK);
    ZkClick(g.grid->GetSafeHwnd(), 90, 10);
    ZkPumpMessages();
    ZkResetInput();
    if (mergedOverRows) {
      ASSERT_EQ(1u, ui.m_log.size());
      EXPECT_NE(-1, ui.m_log[0].Find(L"合并")) << ZkToUtf8(ui.m_log[0].GetString());
      EXPECT_EQ(V({L"", L"c", L"a", L"d", L"b"}), Column(*g.grid, 1));
      EXPECT_EQ(2, g.grid->GetSortColumn());
      EXPECT_FALSE(g.grid->GetSortAscending());
      EXPECT_EQ(CCellID(3, 1), g.grid->GetFocusCell());
      EXPECT_TRUE(g.grid->IsCellSelected(2, 1));
      EXPECT_TRUE(g.grid->IsCellSelected(3, 1));
    } else {
      EXPECT_TRUE(ui.m_log.empty());
      EXPECT_EQ(V({L"", L"a", L"b", L"c", L"d"}), Column(*g.grid, 1));
      EXPECT_EQ(1, g.grid->GetSortColumn());
    }
  }
}

TEST(GridSort, FixedRowsStayAndFixedColumnsMoveWithTheirRows) {
  CGridCtrl grid(6, 3, 2, 1);
  const wchar_t* texts[] = {L"z", L"y", L"d", L"a", L"c", L"b"};
  for (int r = 0; r < 6; r++) {
    grid.SetItemText(r, 1, texts[r]);
    grid.SetItemText(r, 0, texts[r]);
  }
  EXPECT_TRUE(grid.SortTextItems(1, TRUE));
  EXPECT_EQ(V({L"z", L"y", L"a", L"b", L"c", L"d"}), Column(grid, 1));
  EXPECT_EQ(V({L"z", L"y", L"a", L"b", L"c", L"d"}), Column(grid, 0));
}

// --- files ------------------------------------------------------------------------------------------
CGridCtrl* Grid(std::vector<std::vector<const wchar_t*>> rows) {
  CGridCtrl* grid = new CGridCtrl((int)rows.size(), (int)rows[0].size());
  for (size_t r = 0; r < rows.size(); r++)
    for (size_t c = 0; c < rows[r].size(); c++) grid->SetItemText((int)r, (int)c, rows[r][c]);
  return grid;
}

std::vector<std::vector<CString>> Cells(CGridCtrl& grid) {
  std::vector<std::vector<CString>> out(grid.GetRowCount());
  for (int r = 0; r < grid.GetRowCount(); r++)
    for (int c = 0; c < grid.GetColumnCount(); c++) out[r].push_back(grid.GetItemText(r, c));
  return out;
}

TEST(GridFile, SavedBytesMatchHandMadeFixturesAndLoadBack) {
  struct Case {
    const char* what;
    std::vector<std::vector<const wchar_t*>> rows;
    TCHAR sep;
    std::string bytes;
  } cases[] = {
      {"2 x 2 with ;", {{L"a", L"b"}, {L"1", L"2"}}, L';', "a;b\r\n1;2\r\n"},
      {"Chinese", {{L"图层", L"颜色"}}, L',', "\xE5\x9B\xBE\xE5\xB1\x82,\xE9\xA2\x9C\xE8\x89\xB2\r\n"},
      {"quoted texts", {{L"x,y", L"\"q", L"a\"b"}, {L"two\nlines", L"", L"end"}}, L',',
       "\"x,y\",\"\"\"q\",a\"b\r\n\"two\nlines\",,end\r\n"},
      {"tab separator", {{L"a,b", L"c"}}, L'\t', "a,b\tc\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::unique_ptr<CGridCtrl> grid(Grid(c.rows));
    ASSERT_TRUE(grid->Save(dir.File("g.txt"), c.sep)) << c.what;
    EXPECT_EQ(c.bytes, dir.Read("g.txt")) << c.what;
    EXPECT_EQ(1u, dir.Count()) << c.what;  // no temporary file left
    CGridCtrl back;
    ASSERT_TRUE(back.Load(dir.File("g.txt"), c.sep)) << c.what;
    EXPECT_EQ(Cells(*grid), Cells(back)) << c.what;
  }
}

TEST(GridFile, LoadReadsHeadingsRowsGbkAndLongLines) {
  TempDir dir;
  // GBK bytes of 图层 and 颜色
  dir.Write("gbk.txt", std::string("\xCD\xBC\xB2\xE3;\xD1\xD5\xC9\xAB\r\n1;2;3\n"));
  CGridCtrl grid(2, 2);
  ASSERT_TRUE(grid.Load(dir.File("gbk.txt"), L';'));
  ASSERT_EQ(2, grid.GetRowCount());
  ASSERT_EQ(2, grid.GetColumnCount());
  EXPECT_EQ(L"图层", grid.GetItemText(0, 0));
  EXPECT_EQ(L"颜色", grid.GetItemText(0, 1));
  EXPECT_EQ(L"1", grid.GetItemText(1, 0));
  EXPECT_EQ(L"2", grid.GetItemText(1, 1));  // tokens beyond the last column are dropped
  // a 2,000-character line is one row; a line ending with the separator has an empty last token
  std::string longText(2000, 'x');
  dir.Write("long.txt", "a,b,\n" + longText + ",y\n");
  ASSERT_TRUE(grid.Load(dir.File("long.txt"), L','));
  EXPECT_EQ(2, grid.GetRowCount());
  EXPECT_EQ(3, grid.GetColumnCount());
  EXPECT_EQ(CString(longText.c_str()), grid.GetItemText(1, 0));
  EXPECT_EQ(L"y", grid.GetItemText(1, 1));
  EXPECT_EQ(L"", grid.GetItemText(0, 2));
}

TEST(GridFile, FailedLoadsAndSavesKeepTheGridAndTheFile) {
  TempDir dir;
  CZkUiScript script;
  std::unique_ptr<CGridCtrl> grid(Grid({{L"keep", L"me"}}));
  dir.Write("empty.txt", "");
  EXPECT_FALSE(grid->Load(dir.File("empty.txt"), L','));
  EXPECT_FALSE(grid->Load(dir.File("missing.txt"), L','));
  EXPECT_EQ(1, grid->GetRowCount());
  EXPECT_EQ(L"me", grid->GetItemText(0, 1));
  // the temporary file cannot be made: the old file stays as it was
  dir.Write("old.txt", "old bytes");
  std::filesystem::create_directory(dir.Path() + "/old.txt.saving~");
  EXPECT_FALSE(grid->Save(dir.File("old.txt"), L','));
  EXPECT_EQ("old bytes", dir.Read("old.txt"));
  EXPECT_FALSE(grid->Save(dir.File("no/such/folder.txt"), L','));
  EXPECT_EQ(L"keep", grid->GetItemText(0, 0));
  CGridCtrl virt;
  virt.SetVirtualMode(TRUE);
  EXPECT_FALSE(virt.Load(dir.File("old.txt"), L','));
}

// The grid's text: a heading line of cols fields over rows lines, ragged
// (the other lines empty) or dense (every line full, "x" fields).
std::string DelimitedText(int cols, int rows, bool dense) {
  std::string text;
  for (int r = 0; r < rows; r++) {
    if (r == 0 || dense)
      for (int c = 0; c < cols; c++) text += c ? ",x" : "x";
    text += "\n";
  }
  return text;
}

// A few kilobytes of separators ask for millions of cells, or for hundreds
// of megabytes of them: refused with a message before the grid changes and
// before the fields are kept; a text whose cells stay within what its size
// allows loads.
TEST(GridFile, ATextAskingForTooManyCellsOrTooMuchMemoryIsRefused) {
  TempDir dir;
  struct Case {
    const char* what;
    int cols, rows;
    bool dense, loads;
  } cases[] = {
      {"3000 x 3000 from 9 KB", 3000, 3000, false, false},
      {"one line of 2^20 + 1 fields", (1 << 20) + 1, 1, false, false},
      {"1024 x 1024 from 3 KB", 1024, 1024, false, false},
      {"1000 x 1000 from 3 KB", 1000, 1000, false, false},
      {"150 x 4000 from 4 KB", 150, 4000, false, false},
      {"200 x 200 from 600 bytes, within the floor", 200, 200, false, true},
      {"600 x 600 of fields", 600, 600, true, true},
  };
  for (const Case& c : cases) {
    dir.Write("big.txt", DelimitedText(c.cols, c.rows, c.dense));
    CZkUiScript script;
    std::unique_ptr<CGridCtrl> grid(Grid({{L"keep", L"me"}}));
    ZkPeakMemory peak;
    const bool measured = peak.Start();
    EXPECT_EQ(c.loads, !!grid->Load(dir.File("big.txt"), L',')) << c.what;
    if (c.loads) {
      EXPECT_EQ(c.rows, grid->GetRowCount()) << c.what;
      EXPECT_EQ(c.cols, grid->GetColumnCount()) << c.what;
      EXPECT_TRUE(script.m_log.empty()) << c.what;
    } else {
      // Measuring the text keeps none of it.
      if (measured) EXPECT_LT(peak.Bytes(), 24.0 * (1 << 20)) << c.what;
      EXPECT_EQ(1, grid->GetRowCount()) << c.what;
      EXPECT_EQ(L"me", grid->GetItemText(0, 1)) << c.what;
      ASSERT_EQ(1u, script.m_log.size()) << c.what;
      EXPECT_EQ(0, script.m_log[0].Find(L"message ")) << c.what;
    }
  }
}

// Lines with more fields than the heading keep only the heading's count,
// and quoting reads alike when the text is measured and when it is kept.
TEST(GridFile, FieldsPastTheHeadingAreNotKept) {
  TempDir dir;
  std::string text = "a,b\n";
  text += "\"1,\"\"2\",3" + std::string(4 << 20, ',') + "\n";
  text += "x\"y,\"z\n";
  dir.Write("wide.txt", text);
  std::unique_ptr<CGridCtrl> grid(Grid({{L"keep", L"me"}}));
  ZkPeakMemory peak;
  const bool measured = peak.Start();
  ASSERT_TRUE(grid->Load(dir.File("wide.txt"), L','));
  // The file and its text, not four million fields.
  if (measured) EXPECT_LT(peak.Bytes(), 40.0 * (1 << 20));
  ASSERT_EQ(3, grid->GetRowCount());
  ASSERT_EQ(2, grid->GetColumnCount());
  EXPECT_EQ(L"1,\"2", grid->GetItemText(1, 0));
  EXPECT_EQ(L"3", grid->GetItemText(1, 1));
  EXPECT_EQ(L"x\"y", grid->GetItemText(2, 0));
  EXPECT_EQ(L"z\n", grid->GetItemText(2, 1));
}

TEST(GridFile, LibreOfficeReadsTheSameCells) {
  if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP();
  TempDir dir;
  std::unique_ptr<CGridCtrl> grid(Grid({{L"名称", L"x,y"}, {L"12", L"say \"hi\""}, {L"a", L""}}));
  ASSERT_TRUE(grid->Save(dir.File("grid.csv"), L','));
  ZkRunCommand("HOME='" + dir.Path() + "' /usr/bin/soffice --headless -env:UserInstallation=file://" + dir.Path() +
               "/lo --infilter=CSV:44,34,76,1 --convert-to xlsx --outdir '" + dir.Path() + "' '" + dir.Path() +
               "/grid.csv' >/dev/null 2>&1");
  std::string out = ZkRunCommand("/usr/bin/python3 -c \"import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; "
                                 "print('|'.join(str(c.value or '') for r in ws.iter_rows() for c in r))\" '" +
                                 dir.Path() + "/grid.xlsx'");
  EXPECT_EQ("名称|x,y|12|say \"hi\"|a|\n", out);
}

}  // namespace
