// Reading a sheet into a table and writing a table into a workbook, against
// workbooks staged through the office layer; written workbooks are checked
// by openpyxl and LibreOffice as well as read back.
#include <gtest/gtest.h>

#include <ProgressWnd.h>
#include <afxole.h>
#include <excel.h>
#include <shellapi.h>
#include <wndzk.h>
#include <zkwin.h>

#include <JStyle.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LinkExcelInfo.h"
#include "TableParam.h"
#include "excel_test_support.h"
#include "run_command.h"
#include "xlauto.h"
#include "xlbook.h"
#include "test_folder.h"

namespace table_excel_io_test {

using namespace zkxl;

namespace {

// Checks how CTableParam reads a sheet and writes a workbook, with known inputs and exact expected
// results. For reading, a test fills an XlWorkbook in memory, Staged saves it to the temporary
// folder and opens it through the Excel automation classes, and ReadExcelFile fills a table from a
// link's range. For writing, WriteTable catches the file handed to the user, and the test loads it
// again. Size settings, message capture and progress watching must be in place before the call
// they concern. Sheet rows and columns count from 1, table rows, columns and runs from 0.
COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

// Owns a folder for one test and deletes it with everything in it. Declare it before Staged:
// locals are destroyed in reverse order, so Excel quits before its file is removed. The path
// stands in single quotes in the shell command, so it must not contain one.
struct TempFolder {
  std::string path;
  TempFolder() {
    path = ZkMakeTestFolder("zktblio");
  }
  ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// The progress window's last position and text, taken as it goes.
int g_lastPos = -1;
CString g_lastText;
// Runs for windows being destroyed and passes over those whose parent is not a CProgressWnd. Any
// child that goes updates the text, but only the bar updates the position; the parent is still
// there to be asked when its child goes.
void NoteProgress(CWnd* wnd) {
  // the bar goes before its window: its position is read as it goes
  if (auto* p = dynamic_cast<CProgressWnd*>(wnd->GetParent())) {
    if (auto* bar = dynamic_cast<CProgressCtrl*>(wnd)) g_lastPos = bar->GetPos();
    g_lastText = p->GetText();
  }
}
// Call before each run to be observed. The hook is added once per process, while the -1 and the
// empty text are set again so that values from an earlier run cannot pass for new ones.
void WatchProgress() {
  static bool added = false;
  if (!added) ZkAddNcDestroyHook(NoteProgress);
  added = true;
  g_lastPos = -1;
  g_lastText.Empty();
}

// An Excel with the workbook open, its first sheet active.
struct Staged {
  _Application app;
  // The workbook goes through a real file, because Excel opens paths. The books and book wrappers
  // release their references at the end of the constructor; the workbook stays open in app, where
  // the tests reach it as the active one.
  explicit Staged(const TempFolder& dir, const XlWorkbook& wb) {
    AfxOleInit();
    EXPECT_TRUE(app.CreateDispatch(L"Excel.Application"));
    std::string file = dir.path + "/staged.xlsx";
    wb.Save(file);
    Workbooks books(app.GetWorkbooks());
    COleVariant o = Omitted();
    _Workbook book(books.Open(CString(file.c_str()), o, o, o, o, o, o, o, o, o, o, o, o));
  }
  ~Staged() { app.Quit(); }
};

// Sets both type and text, and returns the cell so that a caller can add a style to it in the same
// statement. Row and column count from 1.
XlCell& Put(XlSheet& s, int r, int c, const wchar_t* text) {
  XlCell& cell = s.At(r, c);
  cell.type = XlType::Text;
  cell.text = text;
  return cell;
}

// Both corners are inclusive and count from 1: Link(3, 3, 5, 4) is C3:D5, three rows by two
// columns. Path and sheet keep their defaults; the tests that use it read the sheet already active
// in the app they pass.
CLinkExcelInfo Link(int r1, int c1, int r2, int c2) {
  CLinkExcelInfo link;
  link.nStartRow = r1, link.nStartCol = c1, link.nEndRow = r2, link.nEndCol = c2;
  return link;
}

CString TextAt(const CTableParam& t, int r, int c) { return t.GetItem(r, c).sText; }

// Flattens each run to three numbers, place, start and end, so that whole arrays compare with one
// EXPECT_EQ. The order of the runs counts: for horizontal runs {0, 0, 1, 1, 0, 1} is cells 0 to 1
// in row 0, then the same in row 1.
std::vector<int> Runs(const UnionArray& runs) {
  std::vector<int> out;
  for (INT_PTR i = 0; i < runs.GetSize(); i++) out.insert(out.end(), {runs[i].nPlace, runs[i].nStart, runs[i].nEnd});
  return out;
}

// Writes the table; answers the workbook handed to the user ("" when the
// write failed or handed over something else than one workbook).
std::string WriteTable(const TempFolder& dir, CTableParam& table) {
  // Must exist before the write starts, as the file is known only from the recorded call.
  HandOver over(dir.path);
  if (CTableParam::WriteExcelFile(table) != 1 || over.calls.size() != 1) return std::string();
  return ZkNativePath(over.calls[0].file);
}

XlWorkbook Load(const std::string& file) {
  XlWorkbook wb;
  // An empty name, WriteTable's sign of failure, loads nothing, so callers assert on the name
  // before they take sheets[0].
  if (!file.empty()) wb.Load(file);
  return wb;
}

std::string Python(const TempFolder& dir, const std::string& script) {
  std::string file = dir.path + "/check.py";
  std::ofstream(file) << script;
  // Error output is merged into the answer, so a Python traceback shows up in the failed
  // comparison; warnings are silenced because the output is compared exactly.
  return ZkRunCommand("/usr/bin/python3 -W ignore '" + file + "' 2>&1");
}

}  // namespace

TEST(TableExcelRead, TextsSuperscriptsAndLineFeeds) {
  ExcelSizes sizes(0);
  TempFolder dir;
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet(L"S");
  // Each case takes one column of row 1, so case i is read back at table column i. Superscript
  // runs are expected as {{up|2}}, while a cell that is superscript as a whole, chosen by style 1,
  // gives its bare text.
  struct Case {
    std::vector<XlRun> runs;  // empty: plain text
    const wchar_t* plain;
    int style;  // 1: the whole cell superscript
    const wchar_t* expected;
  } cases[] = {
      {{{L"m", 0, false}, {L"2", 0, true}}, L"", 0, L"m{{up|2}}"},
      {{{L"m", 0, false}, {L"23", 0, true}}, L"", 0, L"m{{up|23}}"},
      {{{L"a", 0, false}, {L"2", 0, true}, {L"b", 0, false}, {L"3", 0, true}}, L"", 0, L"a{{up|2}}b{{up|3}}"},
      {{}, L"23", 1, L"23"},
      {{}, L"第一行\n第二行", 0, L"第一行\r\n第二行"},
      {{}, L"", 0, L""},
  };
  XlStyle sup;
  sup.superscript = true;
  int supStyle = wb.StyleIndex(sup);
  int col = 1;
  for (const auto& c : cases) {
    XlCell& cell = s.At(1, col++);
    cell.type = XlType::Text;
    cell.runs = c.runs;
    // The cell's text is its runs joined, so that both descriptions of the cell agree: m and 2
    // give m2.
    for (const auto& r : c.runs) cell.text += r.text;
    if (c.runs.empty()) cell.text = c.plain;
    if (c.style) cell.style = supStyle;
  }
  Staged xl(dir, wb);
  CLinkExcelInfo link;
  CTableParam table;
  ASSERT_EQ(CTableParam::ReadExcelFile(xl.app, link, table), 1);
  ASSERT_EQ(table.nRow, 1);
  // The sixth cell is empty, yet its column is still counted.
  ASSERT_EQ(table.nCol, 6);
  for (int i = 0; i < 6; i++) EXPECT_EQ(TextAt(table, 0, i), CString(cases[i].expected)) << i;
}

TEST(TableExcelRead, RangesOfTheLink) {
  ExcelSizes sizes(0);
  TempFolder dir;
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet(L"S");
  // Fills B2:F10, 9 rows by 5 columns, with cells that hold their own address: column 2 gives 'A'
  // + 1, so the first is B2. Row 1 and column A stay blank, which lets a range miss the used one
  // above.
  for (int r = 2; r <= 10; r++)
    for (int c = 2; c <= 6; c++) Put(s, r, c, (std::wstring(1, wchar_t(L'A' + c - 1)) + std::to_wstring(r)).c_str());
  Staged xl(dir, wb);
  struct Case {
    const char* what;
    CLinkExcelInfo link;
    int result, rows, cols;
    const wchar_t* first;
  } cases[] = {
      {"no range: the used range", CLinkExcelInfo(), 1, 9, 5, L"B2"},
      {"inside", Link(3, 3, 5, 4), 1, 3, 2, L"C3"},
      {"larger is cut", Link(1, 1, 99, 26), 1, 9, 5, L"B2"},
      {"overlapping the end", Link(9, 5, 20, 20), 1, 2, 2, L"E9"},
      {"missing the used range below", Link(20, 8, 30, 9), 0, 0, 0, nullptr},
      {"missing the used range above", Link(1, 1, 1, 1), 0, 0, 0, nullptr},
      {"missing the used range beside", Link(2, 8, 10, 9), 0, 0, 0, nullptr},
  };
  // An overlap is cut to the used range: rows 9 to 20 and columns 5 to 20 leave rows 9 to 10 and
  // columns 5 to 6, a 2 × 2 table starting at E9. No overlap gives 0 with both counts at 0.
  for (auto& c : cases) {
    CTableParam table;
    EXPECT_EQ(CTableParam::ReadExcelFile(xl.app, c.link, table), c.result) << c.what;
    EXPECT_EQ(table.nRow, c.rows) << c.what;
    EXPECT_EQ(table.nCol, c.cols) << c.what;
    if (!c.first) {
      EXPECT_EQ(table.GetSize(), 0) << c.what;
      continue;
    }
    // Ends the test before TextAt asks for a first cell that is not there.
    ASSERT_EQ(table.GetSize(), c.rows) << c.what;
    EXPECT_EQ(table.arRowHeight.GetSize(), c.rows) << c.what;
    EXPECT_EQ(table.arColWidth.GetSize(), c.cols) << c.what;
    EXPECT_EQ(TextAt(table, 0, 0), CString(c.first)) << c.what;
  }
}

TEST(TableExcelRead, TooLargeASheetIsRefused) {
  ExcelSizes sizes(0);
  TempFolder dir;
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet(L"S");
  Put(s, 1, 1, L"a");
  // Two cells are enough: the used range spans A1 to row 400, column 300, and 400 × 300 = 120000
  // is over the limit of 100000.
  Put(s, 400, 300, L"z");
  Staged xl(dir, wb);
  ZkScriptedAnswers answers;
  CLinkExcelInfo link;
  CTableParam table;
  EXPECT_EQ(CTableParam::ReadExcelFile(xl.app, link, table), 0);
  // The counts stay set after the refusal; only the rows are missing. A caller must go by the
  // result, not by nRow.
  EXPECT_EQ(table.nRow, 400);
  EXPECT_EQ(table.nCol, 300);
  EXPECT_EQ(table.GetSize(), 0);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, L"表格过大！软件最多读取100000单元格，请选择区域导入！");
}

TEST(TableExcelRead, MergedAreasBecomeRuns) {
  ExcelSizes sizes(0);
  TempFolder dir;
  struct Case {
    const char* what;
    std::vector<XlRect> merges;
    CLinkExcelInfo link;
    // An area gives one horizontal run for each row when it is wider than one column, and one
    // vertical run for each column when it is higher than one row. A 2 × 2 block therefore appears
    // in both lists, twice in each.
    std::vector<int> hor, ver;  // place, start, end of each run
  } cases[] = {
      {"one row", {{1, 1, 1, 2}}, Link(1, 1, 3, 3), {0, 0, 1}, {}},
      {"one column", {{1, 1, 3, 1}}, Link(1, 1, 3, 3), {}, {0, 0, 2}},
      {"a block", {{1, 1, 2, 2}}, Link(1, 1, 3, 3), {0, 0, 1, 1, 0, 1}, {0, 0, 1, 1, 0, 1}},
      {"two areas", {{1, 2, 1, 3}, {2, 1, 3, 1}}, Link(1, 1, 3, 3), {0, 1, 2}, {0, 1, 2}},
      // an area starting left of the range keeps its full width
      {"starting outside", {{1, 1, 1, 3}}, Link(1, 2, 3, 3), {0, 0, 2}, {}},
  };
  for (const auto& c : cases) {
    XlWorkbook wb;
    XlSheet& s = wb.AddSheet(L"S");
    // The text in C3 makes the used range reach row 3 and column 3, so the link's range is not cut
    // short.
    Put(s, 3, 3, L"end");
    for (const auto& m : c.merges) s.Merge(m);
    Staged xl(dir, wb);
    CLinkExcelInfo link = c.link;
    CTableParam table;
    ASSERT_EQ(CTableParam::ReadExcelFile(xl.app, link, table), 1) << c.what;
    // In the last case the table has columns 0 and 1 only, yet the run ends at 2: A1:C1 is three
    // wide and is kept so from column 0 on. Code that walks a run must not take its end for a
    // valid column.
    EXPECT_EQ(Runs(table.arHorUnion), c.hor) << c.what;
    EXPECT_EQ(Runs(table.arVerUnion), c.ver) << c.what;
  }
}

TEST(TableExcelRead, SizesHeightsAndAlignments) {
  TempFolder dir;
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet(L"S");
  // Left and general read as 0, centre as 1, right as 2; vertically top is 0, centre 1, bottom 2.
  // The value -4130 is expected to read as 1 in both directions.
  const int hs[] = {kAlignLeft, kAlignGeneral, kAlignCenter, kAlignRight, -4130};
  const int hCodes[] = {0, 0, 1, 2, 1};
  const int vs[] = {kAlignTop, kAlignCenter, kAlignBottom, -4130, kAlignBottom};
  const int vCodes[] = {0, 1, 2, 1, 2};
  for (int i = 0; i < 5; i++) {
    XlStyle st;
    st.hAlign = hs[i];
    st.vAlign = vs[i];
    // 3.5 × 2.835 is 9.9225, and 10.1725 is 0.25 more. Dividing 10.1725 by 2.835 gives about 3.59,
    // so the 3.5 expected below is not the plain quotient.
    st.fontSize = 10.1725;
    Put(s, 1, i + 1, L"x").style = wb.StyleIndex(st);
  }
  Put(s, 2, 1, L"y");
  s.rowHeights[1] = 28.35;
  s.rowHeights[2] = 14.175;
  // Excel keeps column widths in characters, not points, hence the conversion. 85.05 points are 30
  // units at 2.835, just as the rows of 28.35 and 14.175 points are 10 and 5.
  s.colWidths[1] = ZkXlPointsToChars(85.05);
  {
    ExcelSizes sizes(0, 2.835);
    Staged xl(dir, wb);
    CLinkExcelInfo link;
    CTableParam table;
    ASSERT_EQ(CTableParam::ReadExcelFile(xl.app, link, table), 1);
    ASSERT_EQ(table.arRowHeight.GetSize(), 2);
    EXPECT_EQ(table.arRowHeight[0], 10);
    EXPECT_EQ(table.arRowHeight[1], 5);
    EXPECT_EQ(table.arColWidth[0], 30);
    for (int i = 0; i < 5; i++) {
      sCellText cell = table.GetItem(0, i);
      EXPECT_EQ(cell.m_nHAlign, hCodes[i]) << i;
      EXPECT_EQ(cell.m_nVAlign, vCodes[i]) << i;
      EXPECT_EQ(cell.dTextHeight, 3.5) << i;  // 10.1725 points at 2.835
    }
  }
  {
    // fixed sizes: Excel's own heights do not matter
    ExcelSizes sizes(1, 2.835, 8, 3.3);
    Staged xl(dir, wb);
    CLinkExcelInfo link;
    CTableParam table;
    ASSERT_EQ(CTableParam::ReadExcelFile(xl.app, link, table), 1);
    ASSERT_EQ(table.arRowHeight.GetSize(), 2);
    EXPECT_EQ(table.arRowHeight[0], 8);
    EXPECT_EQ(table.arRowHeight[1], 8);
    // The width keeps its proportion to the first row: 85.05 / 28.35 = 3, times the fixed height
    // of 8 is 24.
    EXPECT_EQ(table.arColWidth[0], 24);  // 85.05 points wide, 28.35 high, rows of 8
    // Both cells get the same height, although only the first has a font size set: 3.3 to the
    // nearest half is 3.5.
    EXPECT_EQ(table.GetItem(0, 0).dTextHeight, 3.5);
    EXPECT_EQ(table.GetItem(1, 0).dTextHeight, 3.5);
  }
}

TEST(TableExcelRead, EscapeCancelsAndWithoutASheetNothingIsRead) {
  ExcelSizes sizes(0);
  TempFolder dir;
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet(L"S");
  Put(s, 1, 1, L"a");
  Put(s, 2, 2, L"b");
  Staged xl(dir, wb);
  {
    WatchProgress();
    ZkScriptedAnswers answers;
    ZkKeyDown(VK_ESCAPE);
    CLinkExcelInfo link;
    CTableParam table;
    int result = CTableParam::ReadExcelFile(xl.app, link, table);
    // Released before the checks, so that the reads in the blocks below are not cancelled too.
    ZkKeyUp(VK_ESCAPE);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(table.nRow, 2);
    EXPECT_EQ(table.GetSize(), 0);  // the row being read is dropped
    // One of 2 × 2 cells is done. As 20 is a quarter of 80, the cells fill the bar to 80 and the
    // merged areas take the rest.
    EXPECT_EQ(g_lastPos, 20);       // after the first of four cells
    EXPECT_EQ(g_lastText, L"正在读取 Excel...第 1 行, 第 1 列\n\n点击Cancel按钮或按Esc键停止！");
    EXPECT_TRUE(answers.shown().empty());
  }
  {
    // the progress runs to the end of the vertical walk
    WatchProgress();
    CLinkExcelInfo link;
    CTableParam table;
    ASSERT_EQ(CTableParam::ReadExcelFile(xl.app, link, table), 1);
    EXPECT_EQ(g_lastPos, 100);
    EXPECT_EQ(g_lastText, L"正在读取 Excel...合并单元格\n\n点击Cancel按钮或按Esc键停止！");
  }
  {
    // no workbook left open
    ZkScriptedAnswers answers;
    // Closes the workbooks but leaves Excel running, so the app is still attached and simply has
    // no active sheet.
    Workbooks(xl.app.GetWorkbooks()).Close();
    CLinkExcelInfo link;
    CTableParam table;
    int result = CTableParam::ReadExcelFile(xl.app, link, table);
    // no active sheet: nothing to read, the table untouched
    EXPECT_EQ(result, 1);
    // Compared with a fresh table, so the test does not depend on what the default count is.
    EXPECT_EQ(table.nRow, CTableParam().nRow);
    EXPECT_TRUE(answers.shown().empty());
  }
}

TEST(TableExcelRead, ASelectionThroughTheLinkTextReadsExactlyItsCells) {
  ExcelSizes sizes(0);
  TempFolder dir;
  XlWorkbook wb;
  XlSheet& s = wb.AddSheet(L"S");
  for (int r = 1; r <= 9; r++)
    for (int c = 1; c <= 6; c++) Put(s, r, c, (std::to_wstring(r) + L"-" + std::to_wstring(c)).c_str());
  // Rows 3 to 7 and columns 2 to 4 give 5 × 3 cells. Each text is row-column, so table cell (4, 2)
  // must be 7-4.
  s.selection = XlRect{3, 2, 7, 4};
  s.activeRow = 3, s.activeCol = 2;
  Staged xl(dir, wb);
  // Registers the instance as running, so that OpenExcelApp can find it and need not create one.
  ASSERT_TRUE(ZkXlMakeRunning(xl.app.m_lpDispatch));
  CLinkExcelInfo chosen;
  ASSERT_EQ(CTableParam::GetExcelSelect(xl.app, chosen, 0), 1);
  CLinkExcelInfo link;
  // The link goes through its text form, so the read below works only with what SaveString kept.
  ASSERT_EQ(link.LoadString(chosen.SaveString()), 1);
  // A second wrapper on the same instance. It does not quit Excel, as that is left to xl's
  // destructor.
  _Application app;
  int created = -1, opened = -1;
  ASSERT_EQ(CTableParam::OpenExcelApp(app, link, &created, &opened), 1);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(opened, 0);
  CTableParam table;
  ASSERT_EQ(CTableParam::ReadExcelFile(app, link, table), 1);
  ASSERT_EQ(table.nRow, 5);
  ASSERT_EQ(table.nCol, 3);
  EXPECT_EQ(TextAt(table, 0, 0), L"3-2");
  EXPECT_EQ(TextAt(table, 4, 2), L"7-4");
}

namespace {

// A table of rows × cols cells "r,c" with sizes.
CTableParam MakeTable(int rows, int cols) {
  CTableParam t;
  t.nRow = rows;
  t.nCol = cols;
  for (int r = 0; r < rows; r++) {
    RowCell row;
    for (int c = 0; c < cols; c++) {
      // Non-ASCII text shows whether the encoding survives the way into the file and back.
      sCellText cell(CString((L"格" + std::to_wstring(r) + L"," + std::to_wstring(c)).c_str()));
      cell.dTextHeight = 3.5;
      row.Add(cell);
    }
    t.Add(row);
    // With 2.835 points to the unit, 10 is 28.35 points and is written as 28; the text height of
    // 3.5 becomes a font of 3.5 × 2.835 + 0.25 = 10.1725 points.
    t.arRowHeight.Add(10.0);
  }
  for (int c = 0; c < cols; c++) t.arColWidth.Add(30.0);
  return t;
}

}  // namespace

TEST(TableExcelWrite, AWorkbookOthersRead) {
  ExcelSizes sizes(0, 2.835);
  TempFolder dir;
  CTableParam table = MakeTable(2, 3);
  table.arHorUnion.Add(sUnion(0, 0, 1));
  table.GetItemPtr(1, 2)->sText = L"两行\r\n文字";
  table.GetItemPtr(1, 0)->m_nHAlign = 0;
  table.GetItemPtr(1, 0)->m_nVAlign = 0;
  table.GetItemPtr(1, 1)->m_nHAlign = 2;
  table.GetItemPtr(1, 1)->m_nVAlign = 2;
  std::string file = WriteTable(dir, table);
  ASSERT_FALSE(file.empty());
  // in the file, as our reader and openpyxl see it
  XlWorkbook wb;
  wb.Load(file);
  const XlSheet& s = *wb.sheets[0];
  EXPECT_EQ(s.Find(1, 2)->text, L"格0,1");  // covered by the merge, still written
  EXPECT_EQ(s.RowHeight(1), 28);
  // 30 units are 85.05 points; times 0.16335 characters per point that is 13.89, written as 14.
  EXPECT_EQ(s.ColWidth(1), 14);
  EXPECT_EQ(wb.styles[size_t(s.Find(1, 1)->style)].fontSize, 10.1725);
  // B1 is skipped because openpyxl gives no value for a cell covered by a merge. B2 has vertical
  // code 2, bottom, yet prints None: bottom is the default and is not stored in the file. C1 was
  // left as MakeTable made it and is centred both ways.
  std::string out = Python(dir, R"(
import openpyxl
ws = openpyxl.load_workbook(')" + file + R"(').active
print([str(r) for r in ws.merged_cells.ranges])
print([ws.cell(r, c).value for r in (1, 2) for c in (1, 2, 3) if (r, c) != (1, 2)])
print(ws.row_dimensions[1].height, ws.row_dimensions[2].height, ws.column_dimensions['A'].width, ws['A1'].font.sz)
print(ws['A2'].alignment.horizontal, ws['A2'].alignment.vertical, ws['B2'].alignment.horizontal, ws['B2'].alignment.vertical, ws['C1'].alignment.horizontal, ws['C1'].alignment.vertical)
)");
  EXPECT_EQ(out,
            "['A1:B1']\n"
            "['格0,0', '格0,2', '格1,0', '格1,1', '两行\\n文字']\n"
            "28.0 28.0 14.0 10.1725\n"
            "left top right None center center\n")
      << out;
  // the driver classes read the same sizes
  _Application app;
  ASSERT_TRUE(app.CreateDispatch(L"Excel.Application"));
  COleVariant o = Omitted();
  _Workbook book(Workbooks(app.GetWorkbooks()).Open(CString(file.c_str()), o, o, o, o, o, o, o, o, o, o, o, o));
  Range cells(_Worksheet(book.GetActiveSheet()).GetCells());
  // Row 1, column 3 is C1, a cell outside the merge, whatever the variable below is called.
  VARIANT got = cells.GetItem(COleVariant(1L), COleVariant(3L));
  COleVariant item;
  item.Attach(got);  // the answer's reference is ours; a copy would keep a second one
  Range c3(item.pdispVal);
  // The Range wrapper takes over the pointer without counting it and releases it when it goes, and
  // item releases it too. The extra reference gives each its own.
  c3.m_lpDispatch->AddRef();
  EXPECT_EQ(COleVariant(c3.GetRowHeight()).dblVal, 28);
  EXPECT_EQ(COleVariant(c3.GetColumnWidth()).dblVal, 14);
  COleVariant size(Font(c3.GetFont()).GetSize());
  // Reading dblVal needs a VT_R8; the conversion makes it so whatever numeric type the size came
  // in.
  size.ChangeType(VT_R8);
  EXPECT_NEAR(size.dblVal, 10.1725, 1e-9);
  app.Quit();
}

TEST(TableExcelWrite, PicturesEmptyTablesAndShortTables) {
  ExcelSizes sizes(0, 2.835);
  TempFolder dir;
  {
    // a picture cell over a merged area of two columns
    CTableParam table = MakeTable(2, 2);
    table.arHorUnion.Add(sUnion(1, 0, 1));
    sCellText* pic = table.GetItemPtr(1, 0);
    pic->nKind = 1;
    const char wmf[] = "\xD7\xCD\xC6\x9A zk picture bytes";
    // sizeof counts the literal's closing zero, so 1 is taken off; the same length is compared
    // below.
    for (char ch : std::string(wmf, sizeof wmf - 1)) pic->m_aBytes.Add(BYTE(ch));
    std::string file = WriteTable(dir, table);
    ASSERT_FALSE(file.empty());
    XlWorkbook wb = Load(file);
    const XlSheet& s = *wb.sheets[0];
    ASSERT_EQ(s.pictures.size(), 1u);
    EXPECT_EQ(s.pictures[0].row, 2);
    EXPECT_EQ(s.pictures[0].col, 1);
    // The picture covers the whole merged area, columns 1 and 2, not just its own cell. The two
    // widths are added first and cut to whole points after.
    EXPECT_EQ(s.pictures[0].width, int(ZkXlCharsToPoints(s.ColWidth(1)) + ZkXlCharsToPoints(s.ColWidth(2))));
    EXPECT_EQ(s.pictures[0].height, 28);
    EXPECT_EQ(s.pictures[0].extension, "wmf");
    EXPECT_EQ(s.pictures[0].data, std::string(wmf, sizeof wmf - 1));
    EXPECT_TRUE(!s.Find(2, 1) || s.Find(2, 1)->IsBlank());  // the picture cell's text is not written
    // no temporary picture left behind
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path))
      EXPECT_NE(e.path().extension(), ".wmf") << e.path();
  }
  {
    // A table without rows is no failure: a workbook with a blank sheet is still handed over.
    CTableParam empty;
    std::string file = WriteTable(dir, empty);
    ASSERT_FALSE(file.empty());
    XlWorkbook wb = Load(file);
    EXPECT_TRUE(wb.sheets[0]->cells.empty());
  }
  {
    // counts beyond the rows and sizes: written as revised
    CTableParam table = MakeTable(2, 2);
    // The table now claims a third row and column that its arrays do not have. The write fills
    // them in with the same sizes as the others, 28 points and 14 characters.
    table.nRow = 3;
    table.nCol = 3;
    std::string file = WriteTable(dir, table);
    ASSERT_FALSE(file.empty());
    XlWorkbook wb = Load(file);
    const XlSheet& s = *wb.sheets[0];
    EXPECT_EQ(s.Find(2, 2)->text, L"格1,1");
    EXPECT_EQ(s.RowHeight(3), 28);
    EXPECT_EQ(s.ColWidth(3), 14);
  }
}

TEST(TableExcelWrite, CancelLeavesNothingBehind) {
  ExcelSizes sizes(0, 2.835);
  TempFolder dir;
  struct Case {
    const char* what;
    bool merges;
    int pos;
    const wchar_t* text;
  } cases[] = {
      {"during the merges", true, 0, L"正在保存到 Excel...合并单元格\n\n点击Cancel按钮或按Esc键停止！"},
      {"during the cells", false, 20, L"正在保存到 Excel...第 1 行, 第 1 列\n\n点击Cancel按钮或按Esc键停止！"},
  };
  // Merges are written before the cells, so with some present the held key is noticed there, while
  // the bar is still at 0. Without them it is noticed after the first of four cells, at a quarter
  // of 80.
  for (const auto& c : cases) {
    CTableParam table = MakeTable(2, 2);
    if (c.merges) {
      table.arHorUnion.Add(sUnion(1, 0, 1));
      table.arVerUnion.Add(sUnion(0, 0, 1));
    }
    WatchProgress();
    HandOver over(dir.path);
    ZkScriptedAnswers answers;
    ZkKeyDown(VK_ESCAPE);
    int result = CTableParam::WriteExcelFile(table);
    ZkKeyUp(VK_ESCAPE);
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(g_lastPos, c.pos) << c.what;
    EXPECT_EQ(g_lastText, c.text) << c.what;
    // A cancelled export hands over no file and shows no message, and no Excel may be left
    // running.
    EXPECT_TRUE(over.calls.empty()) << c.what;
    EXPECT_TRUE(answers.shown().empty()) << c.what;
    EXPECT_EQ(CTableParam::FindExcelApp(), nullptr) << c.what;
  }
}

TEST(TableExcelWrite, ARoundTripKeepsTextsMergesAndAlignments) {
  ExcelSizes sizes(0, 2.835);
  TempFolder dir;
  CTableParam table = MakeTable(4, 3);
  // The areas are A1:C1, A2:A4 and the block B3:C4, which needs a run in each of its rows and
  // columns. Within each array the runs are added by rising place, the order expected from the
  // reader, because Runs compares in order.
  table.arHorUnion.Add(sUnion(0, 0, 2));
  table.arVerUnion.Add(sUnion(0, 1, 3));
  table.arHorUnion.Add(sUnion(2, 1, 2));
  table.arVerUnion.Add(sUnion(1, 2, 3));
  table.arVerUnion.Add(sUnion(2, 2, 3));
  table.arHorUnion.Add(sUnion(3, 1, 2));
  table.arRowHeight[1] = 15;
  table.arColWidth[2] = 45;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 3; c++) {
      // Spreads the codes 0 to 2 over the cells in both directions: cell (1, 2) gets 3 % 3 = 0
      // horizontally and 4 % 3 = 1 vertically.
      table.GetItemPtr(r, c)->m_nHAlign = (r + c) % 3;
      table.GetItemPtr(r, c)->m_nVAlign = (r * 2 + c) % 3;
    }
  // The mark-up is written as plain characters, not as a superscript, as LibreOffice's export
  // shows below; the read gives the same characters back.
  table.GetItemPtr(1, 0)->sText = L"m{{up|2}} 第一\r\n第二";
  std::string file = WriteTable(dir, table);
  ASSERT_FALSE(file.empty());
  _Application app;
  ASSERT_TRUE(app.CreateDispatch(L"Excel.Application"));
  COleVariant o = Omitted();
  _Workbook book(Workbooks(app.GetWorkbooks()).Open(CString(file.c_str()), o, o, o, o, o, o, o, o, o, o, o, o));
  CLinkExcelInfo link = Link(1, 1, 4, 3);
  CTableParam back;
  ASSERT_EQ(CTableParam::ReadExcelFile(app, link, back), 1);
  app.Quit();
  ASSERT_EQ(back.nRow, 4);
  ASSERT_EQ(back.nCol, 3);
  EXPECT_EQ(Runs(back.arHorUnion), Runs(table.arHorUnion));
  EXPECT_EQ(Runs(back.arVerUnion), Runs(table.arVerUnion));
  for (int r = 0; r < 4; r++) {
    // Heights are written in whole points, so they need not come back exactly: 10 goes out as 28
    // points, which is 9.88. Widths are rounded to whole characters, a coarser step, and get the
    // larger tolerance below.
    EXPECT_NEAR(back.arRowHeight[r], table.arRowHeight[r], 0.5) << r;
    for (int c = 0; c < 3; c++) {
      sCellText a = table.GetItem(r, c), b = back.GetItem(r, c);
      EXPECT_EQ(b.m_nHAlign, a.m_nHAlign) << r << "," << c;
      EXPECT_EQ(b.m_nVAlign, a.m_nVAlign) << r << "," << c;
      EXPECT_EQ(b.dTextHeight, a.dTextHeight) << r << "," << c;
      // covered cells show nothing in Excel; the area's first cell its text
      bool covered = false;
      // A run covers the cells after its first one. Cell (3, 1) starts the horizontal run of row 3
      // but lies second in the vertical run of column 1, rows 2 to 3, so it is covered; (2, 1)
      // comes first in both and is not.
      for (const UnionArray* runs : {&table.arHorUnion, &table.arVerUnion})
        for (INT_PTR k = 0; k < runs->GetSize(); k++) {
          const sUnion& u = (*runs)[k];
          int place = runs == &table.arHorUnion ? r : c, along = runs == &table.arHorUnion ? c : r;
          if (u.nPlace == place && along > u.nStart && along <= u.nEnd) covered = true;
        }
      if (!covered) EXPECT_EQ(b.sText, a.sText) << r << "," << c;
    }
  }
  for (int c = 0; c < 3; c++) EXPECT_NEAR(back.arColWidth[c], table.arColWidth[c], 1.0) << c;
  // LibreOffice shows the same texts
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
  // A profile inside the temporary folder keeps the conversion apart from a LibreOffice the user
  // may be running, and vanishes with the folder.
  ZkRunCommand("HOME='" + dir.path + "' /usr/bin/soffice --headless -env:UserInstallation=file://" + dir.path +
               "/lo --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir '" + dir.path + "/csv' '" +
               file + "' >/dev/null 2>&1");
  std::string name = file.substr(file.rfind('/') + 1);
  std::ifstream in(dir.path + "/csv/" + name.substr(0, name.rfind('.')) + ".csv");
  // The extra parentheses keep this from being parsed as a function declaration. If the conversion
  // failed, the file is missing, csv is empty and the searches below report it.
  std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(csv.find("格0,0"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\"m{{up|2}} 第一\n第二\""), std::string::npos) << csv;
  EXPECT_NE(csv.find("格3,0"), std::string::npos) << csv;
}

TEST(TableExcelWrite, FixedSizesAndFailures) {
  TempFolder dir;
  {
    // fixed sizes: Excel keeps its row height and font size, the columns
    // keep the table's proportion against that row height
    ExcelSizes sizes(1, 2.835, 8, 3.0);
    CTableParam table = MakeTable(2, 2);
    table.arColWidth[1] = 60;
    std::string file = WriteTable(dir, table);
    ASSERT_FALSE(file.empty());
    XlWorkbook wb = Load(file);
    const XlSheet& s = *wb.sheets[0];
    // 15 points and a font of 11 are the workbook's defaults; the 8 and 3.0 in the settings do not
    // reach the file.
    EXPECT_EQ(s.RowHeight(1), 15);
    EXPECT_EQ(s.ColWidth(1), 7);   // 30 × 15 points × 0.16335 / 10
    // 60 × 15 × 0.16335 / 10 = 14.70 rounds to 15, while the first column's 7.35 rounds to 7, so
    // twice the table width need not be exactly twice the characters.
    EXPECT_EQ(s.ColWidth(2), 15);  // 60 …
    EXPECT_EQ(wb.styles[size_t(s.Find(1, 1)->style)].fontSize, 11);
  }
  {
    // a size Excel refuses: the export ends, the user is told, nothing stays
    ExcelSizes sizes(0, 2.835);
    CTableParam table = MakeTable(2, 2);
    // Excel allows a row little more than 409 points, so setting this height raises an error in
    // the middle of the export.
    table.arRowHeight[1] = 200;  // 567 points
    HandOver over(dir.path);
    ZkScriptedAnswers answers;
    EXPECT_EQ(CTableParam::WriteExcelFile(table), 0);
    EXPECT_TRUE(over.calls.empty());
    ASSERT_EQ(answers.shown().size(), 1u);
    // The wording is Excel's own, passed on to the user.
    EXPECT_EQ(answers.shown()[0].text, L"Unable to set the RowHeight property of the Range class");
    EXPECT_EQ(CTableParam::FindExcelApp(), nullptr);
  }
  {
    // without Excel
    setenv("ZK_OFFICE_OFF", "1", 1);
    ZkScriptedAnswers answers;
    CTableParam table = MakeTable(1, 1);
    EXPECT_EQ(CTableParam::WriteExcelFile(table), 0);
    // Taken back before the ASSERT, which would leave the test at once and keep Excel switched off
    // for later tests in the same process.
    unsetenv("ZK_OFFICE_OFF");
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, L"Initializtion Excel failing!");
  }
}

}  // namespace table_excel_io_test
