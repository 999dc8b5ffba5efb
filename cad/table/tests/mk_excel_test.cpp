// The module's Excel writer and reader: workbooks written and checked by
// openpyxl, workbooks staged and read back with the worksheet choice, the
// size limit and sizes of rows without height; and the two small dialogs.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <afxole.h>
#include <excel.h>
#include <shellapi.h>
#include <wndzk.h>
#include <zkwin.h>

#include <JStyle.h>
#include <ProgressWnd.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

#include <fstream>
#include <string>

#include "MKDialogs.h"
#include "PickCADTable.h"
#include "rxmfcapi.h"
#include "excel_test_support.h"
#include "run_command.h"
#include "test_support.h"
#include "xlbook.h"

namespace mk_excel_test {

using namespace zkxl;

// Answers dialogs from a list while alive: template id and the button to press.
struct Answers {
  // The answerer in force before this one, put back by the destructor, so that these objects can
  // be nested.
  ZkAnswerer before;
  // Texts of the prompts that were not dialogs, in the order they came up.
  std::vector<std::wstring> asked;
  explicit Answers(std::function<int(CWnd*, int)> answer) {
    // The handler captures this, so the object has to stay at its address until the destructor has
    // replaced the handler.
    before = ZkSetAnswerer([this, answer](const ZkPrompt& p) {
      ZkAnswer a;
      // A prompt that is not a dialog never reaches the callback: its text is recorded and it gets
      // its own default button, or IDOK when the default id is 0.
      if (p.kind != ZkPromptKind::Dialog) {
        asked.push_back(p.text);
        a.id = p.defaultId ? p.defaultId : IDOK;
        return a;
      }
      // The template id arrives as text among the prompt's fields and is turned into a number. The
      // callback can work the dialog's controls through the CWnd before the button it returns is
      // pressed.
      a.id = answer(CWnd::FromHandle(p.owner), _wtoi(p.fields.at(L"template").c_str()));
      return a;
    });
  }
  ~Answers() { ZkSetAnswerer(before); }
};

// A 2 x 2 table with the first row merged across both columns. The counts and sizes go in before
// ReviseParam, and the cells are addressed only after it.
CTableParam Merged2x2() {
  CTableParam t;
  t.nRow = t.nCol = 2;
  t.arRowHeight.Add(10);
  // The second row is under one unit on purpose. When a test lowers row 0 to 0.5 as well, no row
  // of the table reaches one unit.
  t.arRowHeight.Add(0.5);
  t.arColWidth.Add(30);
  t.arColWidth.Add(20);
  t.ReviseParam();
  // The arguments are place, start and end, all counted from 0: row 0, columns 0 to 1, which the
  // workbook shows as A1:B1.
  t.arHorUnion.Add(sUnion(0, 0, 1));
  t[0][0].sText = L"Title";
  t[0][0].dTextHeight = 3.5;
  // Alignment 0 in both directions is read back as left and top; the 2 and 2 of the next row as
  // right and bottom.
  t[0][0].m_nHAlign = 0;
  t[0][0].m_nVAlign = 0;
  // The CR LF pair has to reach the workbook as a single line feed: the openpyxl check expects
  // "a\nb".
  t[1][0].sText = L"a\r\nb";
  t[1][0].m_nHAlign = 2;
  t[1][0].m_nVAlign = 2;
  t[1][1].sText = L"c";
  return t;
}

// Saves the script as check.py in dir, runs it and returns what it printed. Errors are joined to
// the output, so a Python traceback turns up in the failed comparison, while -W ignore keeps
// warnings from spoiling an exact match. The path stands in single quotes and so must not contain
// one.
std::string Python(const TempDir& dir, const std::string& script) {
  writeText(dir.file("check.py"), script);
  return ZkRunCommand("/usr/bin/python3 -W ignore '" + dir.file("check.py") + "' 2>&1");
}

TEST(MKExcelWrite, AWorkbookOpenpyxlReadsWithMergesSizesAndAlignments) {
  struct Case {
    const char* name;
    // Used twice: as the switch given to ExcelSizes, and as 1 - fixed in the script to choose what
    // is printed.
    int fixed;
    // The exact output of the script, final newline included. Column B comes from (int)(20 x
    // 0.16335 x 2 + 0.5) = (int)7.034 = 7.
    std::string expect;
  } cases[] = {
      // (bottom is the sheet's default alignment: openpyxl shows none)
      // scale 2: a 10 mm row is 20 points, a 30 mm column (int)(30 x 0.16335 x 2 + 0.5) = 10 characters, 3.5 mm text 7.25 points
      {"by the scale", 0,
       "merged ['A1:B1']\nA1 Title 7.25 left top\nA2 a\nb right None\nB2 c\nrow1 20.0\ncol A 10.0\ncol B 7.0\n"},
      // fixed sizes with a first row under one unit: the columns follow the scale
      {"fixed, no height", 1, "col A 10.0\ncol B 7.0\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ExcelSizes sizes(c.fixed, 2.0);
    CTableParam t = Merged2x2();
    if (c.fixed) t.arRowHeight[0] = 0.5;
    // Declared outside the block because the path is needed after HandOver, which records the
    // call, has gone out of scope.
    std::string file;
    {
      HandOver over(dir.path);
      ASSERT_EQ(1, CPickCADTable::WriteExcelFile(t)) << c.name;
      // An ASSERT rather than an EXPECT, since calls[0] is read next and must exist.
      ASSERT_EQ(1u, over.calls.size()) << c.name;
      file = ZkNativePath(over.calls[0].file);
    }
    // The script is put together from pieces: the file path goes inside a Python string literal,
    // and 1 - fixed makes the condition "if 1:" or "if 0:". With fixed sizes only the two column
    // widths are therefore printed.
    const std::string seen = Python(dir, R"(
import openpyxl
ws = openpyxl.load_workbook(')" + file + R"(').active
if )" + std::to_string(1 - c.fixed) + R"(:
    print("merged", [str(r) for r in ws.merged_cells.ranges])
    a1 = ws["A1"]
    print("A1", a1.value, a1.font.sz, a1.alignment.horizontal, a1.alignment.vertical)
    a2 = ws["A2"]
    print("A2", a2.value, a2.alignment.horizontal, a2.alignment.vertical)
    print("B2", ws["B2"].value)
    print("row1", ws.row_dimensions[1].height)
print("col A", ws.column_dimensions["A"].width)
print("col B", ws.column_dimensions["B"].width)
)");
    EXPECT_EQ(c.expect, seen) << c.name;
  }
}

// A workbook of two sheets: "Empty" and "Data" with a range from C5, a merged
// block and superscripts.
std::string StageBook(const TempDir& dir, int bigRows = 0, int bigCols = 0) {
  XlWorkbook wb;
  wb.AddSheet(L"Empty");
  XlSheet& s = wb.AddSheet(L"Data");
  auto put = [&](int r, int c, const wchar_t* text) {
    XlCell& cell = s.At(r, c);
    cell.type = XlType::Text;
    cell.text = text;
  };
  if (bigRows) {
    for (int r = 1; r <= bigRows; r++) put(r, bigCols, L"x");
    // Pins the top left corner, so that the used range starts at A1 instead of at column bigCols.
    put(1, 1, L"x");
  } else {
    // The texts stretch from C5 to E7, so the used range is 3 x 3 and C5 becomes cell [0][0] of
    // the table that is read.
    put(5, 3, L"first");
    put(5, 4, L"m3");
    put(6, 3, L"block");
    put(7, 5, L"end");
    // Top row, left column, bottom row, right column: C6:D7, which is rows 1 to 2 and columns 0 to
    // 1 of the table read back.
    s.Merge(XlRect{6, 3, 7, 4});
  }
  const std::string file = dir.file("book.xlsx");
  wb.Save(file);
  return file;
}

TEST(MKExcelRead, TheChosenSheetFromItsUsedRangeWithMerges) {
  TempDir dir;
  ExcelSizes sizes(0, 2.0);
  const std::string file = StageBook(dir);
  // named by index
  CTableParam t;
  // The last argument is the sheet's index from 0, so 1 is Data. A successful read answers 1.
  ASSERT_EQ(1, CPickCADTable::ReadExcelFile(t, CString(file.c_str()), 1));
  ASSERT_EQ(3, t.nRow);
  ASSERT_EQ(3, t.nCol);
  EXPECT_EQ(CString(L"first"), t[0][0].sText);
  EXPECT_EQ(CString(L"block"), t[1][0].sText);
  // E7 lies two rows and two columns from C5, hence [2][2].
  EXPECT_EQ(CString(L"end"), t[2][2].sText);
  // One merged block comes back as a horizontal union for each of its rows, here rows 1 and 2,
  // both ending at column 1.
  ASSERT_EQ(2, t.arHorUnion.GetSize());
  EXPECT_EQ(sUnion(1, 0, 1).nEnd, t.arHorUnion[0].nEnd);
  EXPECT_EQ(1, t.arHorUnion[0].nPlace);
  EXPECT_EQ(2, t.arHorUnion[1].nPlace);
  // The same block also gives a vertical union for each of its columns. In these nPlace is the
  // column, and nStart and nEnd are rows.
  ASSERT_EQ(2, t.arVerUnion.GetSize());
  EXPECT_EQ(0, t.arVerUnion[0].nPlace);
  EXPECT_EQ(1, t.arVerUnion[0].nStart);
  EXPECT_EQ(2, t.arVerUnion[0].nEnd);

  // chosen in the dialog: the list holds the sheets, the second is picked
  std::vector<std::wstring> listed;
  {
    Answers answers([&](CWnd* dlg, int id) {
      EXPECT_EQ(240, id);
      CListBox* list = static_cast<CListBox*>(dlg->GetDlgItem(CExcelSheetChooseDlg::IDC_LIST));
      // If the list box is not found the loop does nothing, listed stays empty and the comparison
      // after the block fails, without a null pointer being used.
      for (int i = 0; list && i < list->GetCount(); i++) {
        CString s;
        list->GetText(i, s);
        listed.push_back(std::wstring(s));
      }
      if (list) list->SetCurSel(1);
      return IDOK;
    });
    CTableParam chosen;
    // Index -1 makes the reader ask for the sheet. The three rows show that Data was read and not
    // Empty, which stands first in the list.
    ASSERT_EQ(1, CPickCADTable::ReadExcelFile(chosen, CString(file.c_str()), -1));
    EXPECT_EQ(3, chosen.nRow);
  }
  EXPECT_EQ((std::vector<std::wstring>{L"Empty", L"Data"}), listed);
  // cancelled: 0 and the table as it was
  {
    Answers answers([](CWnd*, int) { return IDCANCEL; });
    CTableParam cancelled;
    EXPECT_EQ(0, CPickCADTable::ReadExcelFile(cancelled, CString(file.c_str()), -1));
    EXPECT_EQ(0, cancelled.GetSize());
  }
  // a sheet that is not there
  CTableParam missing;
  // The book has indexes 0 and 1 only.
  EXPECT_EQ(0, CPickCADTable::ReadExcelFile(missing, CString(file.c_str()), 5));
}

TEST(MKExcelRead, TooManyCellsAreRefusedOnTheCommandLine) {
  TempDir dir;
  ExcelSizes sizes(0, 2.0);
  // 400 x 300 = 120000 cells in the used range, above the limit of 100000 that the message names.
  const std::string file = StageBook(dir, 400, 300);
  CTableParam t;
  std::wstring log;
  {
    // Collects the command line output in log while it is alive; the refusal is looked for there.
    TypedInput input({}, &log);
    EXPECT_EQ(0, CPickCADTable::ReadExcelFile(t, CString(file.c_str()), 1));
  }
  EXPECT_NE(std::wstring::npos, log.find(L"Table is Large!Software can read maximum cell is 100000.")) << std::string(log.begin(), log.end());
  EXPECT_EQ(0, t.GetSize());
}

TEST(MKExcelRead, FixedSizesBesideRowsWithoutHeightFollowTheScale) {
  TempDir dir;
  XlWorkbook wb;
  XlSheet& sheet = wb.AddSheet(L"S");
  XlCell& cell = sheet.At(1, 1);
  cell.type = XlType::Text;
  cell.text = L"x";
  // A height of 0 stored for row 1 is what makes this a row without height.
  sheet.rowHeights[1] = 0;
  sheet.colWidths[1] = ZkXlPointsToChars(40);
  const std::string file = dir.file("flat.xlsx");
  wb.Save(file);
  // Fixed sizes on, scale 2, row height 10 and text height 3. The last two are expected back
  // unchanged, in place of the sheet's zero height.
  ExcelSizes sizes(1, 2.0, 10, 3.0);
  CTableParam t;
  ASSERT_EQ(1, CPickCADTable::ReadExcelFile(t, CString(file.c_str()), 0));
  ASSERT_EQ(1, t.arColWidth.GetSize());
  // 40 points at scale 2 would be int(20.5) = 20. The expected value is worked out from the width
  // kept in the sheet, so a loss in the conversion to characters counts on both sides.
  EXPECT_NEAR(int(ZkXlCharsToPoints(sheet.ColWidth(1)) / 2.0 + 0.5), t.arColWidth[0], 1e-9);
  EXPECT_DOUBLE_EQ(10, t.arRowHeight[0]);
  EXPECT_DOUBLE_EQ(3.0, t[0][0].dTextHeight);
}

// The progress window's owner and last text, taken as it goes.
CWnd* g_progressOwner = nullptr;
CString g_progressText;
// Called as windows are destroyed, so the text taken is the last one the progress window showed.
// The cast leaves other windows out. The owner is kept only to be compared, never to be used as a
// window.
void NoteProgress(CWnd* wnd) {
  if (auto* p = dynamic_cast<CProgressWnd*>(wnd)) {
    g_progressOwner = p->GetParent();
    g_progressText = p->GetText();
  }
}
void WatchProgress() {
  // The hook is added once per process, however many tests call this; later calls only clear the
  // two globals.
  static bool hooked = false;
  if (!hooked) ZkAddNcDestroyHook(NoteProgress);
  hooked = true;
  g_progressOwner = nullptr;
  g_progressText.Empty();
}

// Cancelled at its first cell, the reader has told the cell by the sheet's
// own row and column (the used range starts at C5).
TEST(MKExcelRead, TheProgressTellsTheSheetsOwnRowAndColumn) {
  WatchProgress();
  TempDir dir;
  ExcelSizes sizes(0, 2.0);
  const std::string file = StageBook(dir);
  CTableParam t;
  // Escape is already down when the reader starts, so its first look at the keyboard cancels. It
  // is let go before the checks, so that the key does not stay down for the tests that follow.
  ZkKeyDown(VK_ESCAPE);
  const int result = CPickCADTable::ReadExcelFile(t, CString(file.c_str()), 1);
  ZkKeyUp(VK_ESCAPE);
  EXPECT_EQ(0, result);
  EXPECT_EQ(CString(L"正在读取 Excel...第 5 行, 第 3 列\n\n点击Cancel按钮或按Esc键停止！"), g_progressText);
  EXPECT_EQ(static_cast<CWnd*>(acedGetAcadFrame()), g_progressOwner);
}

TEST(MKExcelWrite, CancelAnswersZeroWithNothingLeftAndTheWindowOverTheFrame) {
  WatchProgress();
  ExcelSizes sizes(0, 2.0);
  // The two rounds cancel at different stages. A table with merges stops while merging, before a
  // cell is reported; one without them gets as far as row 1, column 1.
  for (bool merges : {true, false}) {
    TempDir dir;
    CTableParam t = Merged2x2();
    if (!merges) t.arHorUnion.RemoveAll();
    // Cleared for each round, so that text left from the first cannot stand in for the second.
    g_progressOwner = nullptr;
    g_progressText.Empty();
    HandOver over(dir.path);
    // Keeps a list of the prompts shown, which must stay empty: a cancelled write puts no message
    // up.
    ZkScriptedAnswers answers;
    ZkKeyDown(VK_ESCAPE);
    const int result = CPickCADTable::WriteExcelFile(t);
    ZkKeyUp(VK_ESCAPE);
    EXPECT_EQ(0, result) << merges;
    EXPECT_TRUE(over.calls.empty()) << merges;
    EXPECT_TRUE(answers.shown().empty()) << merges;
    EXPECT_EQ(CString(merges ? L"正在保存到 Excel...合并单元格\n\n点击Cancel按钮或按Esc键停止！"
                             : L"正在保存到 Excel...第 1 行, 第 1 列\n\n点击Cancel按钮或按Esc键停止！"),
              g_progressText);
    EXPECT_EQ(static_cast<CWnd*>(acedGetAcadFrame()), g_progressOwner);
    // no workbook and no temporary file stays behind
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path))
      ADD_FAILURE() << "left behind: " << e.path();
  }
}

TEST(MKExcelWrite, APictureCellAndWhatLibreOfficeShows) {
  ExcelSizes sizes(0, 2.0);
  TempDir dir;
  CTableParam t = Merged2x2();
  // Kind 1 makes the cell a picture taken from m_aBytes. Its text "c" from Merged2x2 stays set, so
  // the test can see that the text is not written as well.
  t[1][1].nKind = 1;
  const char wmf[] = "\xD7\xCD\xC6\x9A zk picture bytes";
  // sizeof counts the literal's closing null, so 1 is taken off; the picture data compared below
  // must match byte for byte.
  for (char ch : std::string(wmf, sizeof wmf - 1)) t[1][1].m_aBytes.Add(BYTE(ch));
  std::string file;
  {
    HandOver over(dir.path);
    ASSERT_EQ(1, CPickCADTable::WriteExcelFile(t));
    ASSERT_EQ(1u, over.calls.size());
    file = ZkNativePath(over.calls[0].file);
  }
  XlWorkbook wb;
  wb.Load(file);
  const XlSheet& s = *wb.sheets[0];
  ASSERT_EQ(1u, s.pictures.size());
  // The workbook counts from 1, so table cell [1][1] is row 2, column 2.
  EXPECT_EQ(2, s.pictures[0].row);
  EXPECT_EQ(2, s.pictures[0].col);
  EXPECT_EQ(std::string(wmf, sizeof wmf - 1), s.pictures[0].data);
  EXPECT_TRUE(!s.Find(2, 2) || s.Find(2, 2)->IsBlank());
  // A picture file used on the way into the workbook must be gone by now.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path))
    EXPECT_NE(".wmf", e.path().extension()) << e.path();
  // The checks above have already run by this point, so only the LibreOffice part depends on the
  // program being installed.
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
  // HOME and the profile folder both lie in the temporary directory, which keeps the run apart
  // from the user's own LibreOffice settings.
  ZkRunCommand("HOME='" + dir.path + "' /usr/bin/soffice --headless -env:UserInstallation=file://" + dir.path +
               "/lo --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir '" + dir.path + "/csv' '" +
               file + "' >/dev/null 2>&1");
  // The converted file takes the workbook's name with .csv in place of its extension. If the
  // conversion failed there is nothing to read, csv stays empty and the comparison fails.
  const std::string name = file.substr(file.rfind('/') + 1);
  std::ifstream in(dir.path + "/csv/" + name.substr(0, name.rfind('.')) + ".csv");
  const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // the merged title and the two-line cell; the picture cell holds no text
  EXPECT_EQ("\"Title\"\n\"a\nb\"\n", csv);
}

// A workbook whose sheet and shared strings are written by hand: runs with
// superscript parts, a cell wholly superscript.
TEST(MKExcelRead, AHandMadeWorkbookWithSuperscripts) {
  TempDir dir;
  ExcelSizes sizes(0, 2.0);
  const std::string file = dir.file("hand.xlsx");
  std::string out;
  // The cells A1, B1 and C1 hold the indexes 0, 1 and 2 into the shared strings, so the order of
  // the si entries decides which text each cell gets.
  ASSERT_EQ(0, runPython(R"(
import zipfile
files = {
"[Content_Types].xml": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
</Types>""",
"_rels/.rels": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>""",
"xl/workbook.xml": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Hand" sheetId="1" r:id="rId1"/></sheets></workbook>""",
"xl/_rels/workbook.xml.rels": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>""",
"xl/sharedStrings.xml": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">
<si><r><t>m</t></r><r><rPr><vertAlign val="superscript"/></rPr><t>3</t></r></si>
<si><r><t>x</t></r><r><rPr><vertAlign val="superscript"/></rPr><t>10</t></r></si>
<si><r><rPr><vertAlign val="superscript"/></rPr><t>up</t></r></si>
</sst>""",
"xl/worksheets/sheet1.xml": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row></sheetData>
</worksheet>""",
}
with zipfile.ZipFile(")" + file + R"(", "w") as z:
    for name, text in files.items():
        z.writestr(name, text)
)",
                         out))
      << out;
  CTableParam t;
  ASSERT_EQ(1, CPickCADTable::ReadExcelFile(t, CString(file.c_str()), 0)) << out;
  ASSERT_EQ(1, t.GetSize());
  ASSERT_EQ(3, t[0].GetSize());
  // A superscript run after plain text is wrapped as {{up|...}}. A cell that is superscript
  // throughout, like the third, comes back as bare text without the mark.
  EXPECT_EQ(CString(L"m{{up|3}}"), t[0][0].sText);
  EXPECT_EQ(CString(L"x{{up|10}}"), t[0][1].sText);
  EXPECT_EQ(CString(L"up"), t[0][2].sText);
  // hostile bytes in place of a workbook: refused, Excel closed
  writeText(dir.file("bad.xlsx"), std::string("PK\x03\x04 not a workbook", 20));
  CTableParam bad;
  EXPECT_EQ(0, CPickCADTable::ReadExcelFile(bad, CString(dir.file("bad.xlsx").c_str()), 0));
}

TEST(MKDialogs, RowHeightSpinsNoLowerThanOneAndSheetChoiceDefaultsToTheFirst) {
  {
    Answers answers([](CWnd* dlg, int id) {
      EXPECT_EQ(225, id);
      CWnd* spin = dlg->GetDlgItem(CSetupRowColDlg::IDC_SPIN);
      // Five steps down from 3 would end at -2, so the expected 1 shows that the spin stops at its
      // lower limit.
      for (int i = 0; spin && i < 5; i++) ZkSpinStep(spin->GetSafeHwnd(), -1);
      return IDOK;
    });
    CSetupRowColDlg dlg;
    // Set before DoModal, as the starting value for the spin; the result is read from the same
    // member afterwards.
    dlg.m_nValue = 3;
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, dlg.m_nValue);
  }
  {
    // Presses OK without touching the list, so m_nSel shows the choice the dialog makes by itself.
    Answers answers([](CWnd*, int) { return IDOK; });
    CExcelSheetChooseDlg dlg;
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(0, dlg.m_nSel);
  }
}

}  // namespace mk_excel_test
