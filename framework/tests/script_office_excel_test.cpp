// The Excel side of a script run: the Excel functions scripts call by name,
// and a table result presented in Excel or read back from it. Workbooks
// are made and checked with openpyxl as well as with the office layer.
#include <gtest/gtest.h>

#include <afxole.h>
#include <excel.h>
#include <shellapi.h>
#include <xlauto.h>
#include <xlbook.h>
#include <zkwin.h>

#include <JDatabase.h>
#include <JStyle.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>
#include <TableParam.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OfficeFunctions.h"
#include "RunJImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "ScriptTestUtil.h"
#include "script_office_util.h"

namespace {

using officefn::Call;
using officefn::ReadNative;

CSTDGlobeInfo* Base() { return STDGlobeInfo(); }

std::string Native(const CString& path) { return std::string(CW2A(path, CP_UTF8)); }

// The source workbook of the tests, written by openpyxl: sheet "一" with a
// title, a merged and centred area and sized rows and columns; sheet "二"
// with cells B3:D7 only.
const char kSource[] = R"(
import openpyxl, sys
from openpyxl.styles import Alignment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '一'
ws['A1'] = '标题'
ws['B2'] = '合并'
ws.merge_cells('B2:D3')
ws['B2'].alignment = Alignment(horizontal='center', vertical='center')
ws['A4'] = 1.5
ws['B4'] = 'HRB400钢筋'
ws['D4'] = '尾'
ws['D4'].alignment = Alignment(horizontal='right', vertical='top')
ws.row_dimensions[1].height = 20
ws.row_dimensions[2].height = 30
ws.column_dimensions['B'].width = 20
two = wb.create_sheet('二')
for r in range(3, 8):
    for c in range(2, 5):
        two.cell(r, c, 'r%dc%d' % (r, c))
two.row_dimensions[3].height = 40
two.column_dimensions['C'].width = 25
wb.save(sys.argv[1])
print('ok')
)";

class ExcelRun : public officefn::OfficeRun {
 protected:
  ExcelRun() : OfficeRun(true) {}
  void SetUp() override {
    OfficeRun::SetUp();
    ASSERT_EQ("ok\n", Python(kSource, Native(Path("src.xlsx"))));
  }
  CString Path(const char* name) const { return dir_.File(name); }
  // Runs a checker under the system Python with the given arguments.
  std::string Python(const std::string& script, const std::string& args) const {
    const std::string file = dir_.path + "/check.py";
    std::ofstream(file, std::ios::binary) << script;
    return ZkRunCommand("/usr/bin/python3 -W ignore '" + file + "' '" + args + "' 2>&1");
  }
  // "row,col=value" lines of every non-empty cell of a sheet, by openpyxl.
  std::string Cells(const CString& book, const char* sheet = "") const {
    return officefn::XlsxCells(dir_.path, Native(book), sheet);
  }
  // Whether app refuses calls, having quit.
  static bool HasQuit(_Application& app) {
    try {
      Workbooks(app.GetWorkbooks()).GetCount();
    } catch (CException* e) {
      e->Delete();
      return true;
    }
    return false;
  }
  int OpenBooks() {
    _Application app = out_->GetExcelApp();
    Workbooks books(app.GetWorkbooks());
    return int(books.GetCount());
  }
  // Files left in the private temporary folder.
  std::string Leftovers() const { return ZkRunCommand("find '" + dir_.path + "'/zk-* -type f 2>/dev/null"); }
};

TEST_F(ExcelRun, GetReadsCellsAsExcelShowsThem) {
  struct Case {
    const wchar_t* sheet;
    const wchar_t* row;
    const wchar_t* column;
    const wchar_t* want;
  } cases[] = {
      {L"1", L"0", L"0", L"标题"},  // row and column below 1 mean 1
      {L"1", L"4", L"2", L"HRB400钢筋"},
      {L"1", L"4", L"1", L"1.5"},
      {L"0", L"1", L"1", L"标题"},  // the active sheet
      {L"2", L"3", L"2", L"r3c2"},
      {L"2", L"x", L"y", L""},      // unreadable numbers read as 0: A1, empty there
      {L"3", L"1", L"1", L"<untouched>"},  // no such sheet: nothing answered
  };
  for (const Case& c : cases)
    EXPECT_EQ(CString(c.want), Call(L"QN_excelGet", L"src.xlsx", c.sheet, c.row, c.column, L"0"))
        << CStringA(c.sheet) << " " << CStringA(c.row);
  // Opened once, read-only, and made current.
  EXPECT_EQ(1, OpenBooks());
  _Workbook current = out_->GetExcelBook();
  EXPECT_EQ(Path("src.xlsx"), current.GetFullName());
  ASSERT_EQ(1, out_->m_aExcelBooks.GetSize());
  // Closing: the workbook goes, the run has no current workbook and forgets it.
  current.ReleaseDispatch();
  EXPECT_EQ(L"<untouched>", Call(L"QN_excelGet", L"src.xlsx", L"9", L"1", L"1", L"1"));
  EXPECT_EQ(0, OpenBooks());
  EXPECT_EQ(nullptr, out_->m_cExcelBook.m_lpDispatch);
  EXPECT_EQ(0, out_->m_aExcelBooks.GetSize());
}

TEST_F(ExcelRun, RangeAndFindAnswerPositions) {
  EXPECT_EQ(L"7|4", Call(L"QN_excelRange", L"src.xlsx", L"2", L"0"));  // used range B3:D7
  EXPECT_EQ(L"4|4", Call(L"QN_excelRange", L"src.xlsx", L"1", L"0"));
  EXPECT_EQ(L"<untouched>", Call(L"QN_excelRange", L"src.xlsx", L"5", L"0"));
  struct Case {
    const wchar_t* row;
    const wchar_t* column;
    const wchar_t* text;
    const wchar_t* want;
  } cases[] = {
      {L"0", L"0", L"r5", L"5|2|r5c2"},   // from the default start, by columns
      {L"5", L"2", L"r5", L"5|3|r5c3"},   // after the start cell
      {L"0", L"3", L"c4", L"3|4|r3c4"},   // one start number 0: the default start
      {L"0", L"0", L"R6C3", L"6|3|r6c3"}, // case ignored, part of the text
      {L"0", L"0", L"zzz", L"-1|-1"},     // not found: "-1", "-1" and ""
  };
  for (const Case& c : cases)
    EXPECT_EQ(CString(c.want), Call(L"QN_excelFind", c.row, c.column, c.text, L"src.xlsx", L"2", L"0"))
        << CStringA(c.text);
  // The not-found answer has its third text, empty.
  Call(L"QN_excelFind", L"0", L"0", L"zzz", L"src.xlsx", L"2", L"0");
  EXPECT_EQ(L"-1", Base()->GetResult(1));
  EXPECT_EQ(L"", Base()->GetResult(2));
}

TEST_F(ExcelRun, SetOnAReadOnlyWorkbookAndCloseLeavesTheFile) {
  const std::string before = ReadNative(Path("src.xlsx"));
  EXPECT_EQ(L"<untouched>", Call(L"QN_excelSet", L"改", L"src.xlsx", L"1", L"1", L"1", L"1"));
  EXPECT_EQ(before, ReadNative(Path("src.xlsx")));
  EXPECT_EQ(0, OpenBooks());
  // Opened again from the file: the change is gone.
  EXPECT_EQ(L"标题", Call(L"QN_excelGet", L"src.xlsx", L"1", L"1", L"1", L"0"));
}

TEST_F(ExcelRun, SaveAsKeepsTheWorkbookCurrentUnderItsNewName) {
  const std::string before = ReadNative(Path("src.xlsx"));
  Call(L"QN_excelSet", L"42", L"src.xlsx", L"2", L"1", L"1", L"0");
  EXPECT_EQ(L"<untouched>", Call(L"QN_excelSaveAs", L"src.xlsx", L"copy.xlsx"));
  // Still current: a value set into the current workbook lands in it.
  Call(L"QN_excelSetCur", L"后", L"2", L"1");
  {
    ZkScriptedAnswers answers;
    answers.push(IDYES);
    Call(L"QN_excelSave", L"copy.xlsx");
    EXPECT_EQ(1u, answers.shown().size());  // the copy existed: asked
  }
  EXPECT_EQ(before, ReadNative(Path("src.xlsx")));
  const std::string two = Cells(Path("copy.xlsx"), "二");
  EXPECT_NE(std::string::npos, two.find("1,1=42\n")) << two;
  EXPECT_NE(std::string::npos, two.find("3,2=r3c2\n")) << two;
  // SetCur writes on the active sheet.
  const std::string one = Cells(Path("copy.xlsx"));
  EXPECT_NE(std::string::npos, one.find("2,1=后\n")) << one;
  // The run lists the workbook under its new name, to close it on reset.
  ASSERT_EQ(1, out_->m_aExcelBooks.GetSize());
  EXPECT_EQ(Path("copy.xlsx"), out_->m_aExcelBooks[0]);
}

TEST_F(ExcelRun, SaveAsksBeforeReplacingAndKeepsTheOldFileOnFailure) {
  const CString path = Path("out.xlsx");
  Call(L"QN_excelSetCur", L"新", L"1", L"1");
  struct Case {
    int answer;
    int failSave;
    bool replaced;
  } cases[] = {{IDNO, 0, false}, {IDYES, 1, false}, {IDYES, 0, true}};
  for (const Case& c : cases) {
    std::ofstream(Native(path), std::ios::binary) << "old";
    ZkScriptedAnswers answers;
    answers.push(c.answer);
    ZkFailNextSaves(c.failSave);
    EXPECT_EQ(L"<untouched>", Call(L"QN_excelSave", L"out.xlsx"));
    ZkFailNextSaves(0);
    ASSERT_FALSE(answers.shown().empty());
    if (c.failSave) {
      EXPECT_EQ(2u, answers.shown().size());  // the failure is reported
    }
    if (c.replaced) {
      EXPECT_EQ("1,1=新\n", Cells(path));
    } else {
      EXPECT_EQ("old", ReadNative(path)) << c.answer;
    }
  }
  // A free path is written without a question.
  ZkScriptedAnswers answers;
  Call(L"QN_excelSave", L"fresh.xlsx");
  EXPECT_TRUE(answers.shown().empty());
  EXPECT_EQ("1,1=新\n", Cells(Path("fresh.xlsx")));
}

TEST_F(ExcelRun, OpenCopiesASheetIntoTheCurrentWorkbook) {
  for (int sizes : {0, 1}) {
    SCOPED_TRACE(sizes);
    out_.reset(new CRunJScriptOut);
    RunningScript().m_pCurOut = out_.get();
    Call(L"QN_excelSetCur", L"头", L"1", L"1");
    EXPECT_EQ(L"<untouched>",
              Call(L"QN_excelOpen", L"src.xlsx", L"2", L"2", L"3", sizes ? L"1" : L"0"));
    // The source went; the workbook current before is current again.
    EXPECT_EQ(1, OpenBooks());
    Call(L"QN_excelSetCur", L"后", L"1", L"2");
    const CString saved = Path(sizes ? "sized.xlsx" : "plain.xlsx");
    Call(L"QN_excelSave", saved);
    // A1:D7 of the source pasted at C2: B3 lands on D4, D7 on F8.
    const std::string cells = Cells(saved);
    EXPECT_NE(std::string::npos, cells.find("1,1=头\n1,2=后\n")) << cells;
    EXPECT_NE(std::string::npos, cells.find("4,4=r3c2\n")) << cells;
    EXPECT_NE(std::string::npos, cells.find("8,6=r7c4\n")) << cells;
    const std::string dims = Python(
        "import openpyxl, sys\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(ws.row_dimensions[4].height, ws.column_dimensions['E'].width)\n",
        Native(saved));
    if (sizes) {
      EXPECT_EQ("40.0 25.0\n", dims);
    } else {
      // A plain paste leaves the sizes as they were.
      EXPECT_EQ(std::string::npos, dims.find("40.0")) << dims;
      EXPECT_EQ(std::string::npos, dims.find("25.0")) << dims;
    }
  }
  // Nothing of the clipboard stays.
  EXPECT_TRUE(OpenClipboard(NULL));
  EXPECT_EQ(NULL, GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
}

TEST_F(ExcelRun, OpenOfAPathThatNamesNothingLeavesTheCurrentWorkbook) {
  Call(L"QN_excelSetCur", L"留", L"1", L"1");
  Call(L"QN_excelOpen", L"missing.xlsx", L"1", L"3", L"3", L"0");
  EXPECT_EQ(1, OpenBooks());
  Call(L"QN_excelSave", L"kept.xlsx");
  EXPECT_EQ("1,1=留\n", Cells(Path("kept.xlsx")));
}

TEST_F(ExcelRun, ImageFitsTheMergedAreaOfTheCell) {
  // A picture ten times as wide as high.
  ASSERT_EQ(1, CRunJImage::OutPutToImage(&out_->m_cDatabase, L"LINE=|=10=|=0,0,0=|=11=|=100,10,0"));
  EXPECT_EQ(L"<untouched>", Call(L"QN_excelImage", L"1", L"src.xlsx", L"1", L"2", L"3", L"0"));
  EXPECT_EQ("", Leftovers());  // the temporary picture is gone
  _Workbook book = out_->GetExcelBook();
  _Worksheet sheet(book.GetActiveSheet());
  Range cells(sheet.GetCells());
  Range area(Range(sheet.GetRange(COleVariant(L"B2"), COleVariant(L"D3"))));
  COleVariant w(area.GetWidth()), h(area.GetHeight());
  const double areaWidth = w.dblVal, areaHeight = h.dblVal;
  ASSERT_GT(areaWidth / areaHeight, 1.0);
  ASSERT_LT(areaWidth / areaHeight, 10.0);
  Pictures pictures(sheet.Pictures(COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR)));
  ASSERT_EQ(1, pictures.GetCount());
  Call(L"QN_excelSaveAs", L"src.xlsx", L"pic.xlsx");
  // The drawing as another program reads it: anchored at B2, as wide as the
  // merged area, its proportions kept.
  const std::string anchor = Python(
      "import zipfile, re, sys\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "d = [n for n in z.namelist() if n.startswith('xl/drawings/') and n.endswith('.xml')]\n"
      "x = z.read(d[0]).decode()\n"
      "col = re.search(r'<xdr:from><xdr:col>(\\d+)</xdr:col><xdr:colOff>(\\d+)</xdr:colOff><xdr:row>(\\d+)', x)\n"
      "ext = re.search(r'<xdr:ext cx=\"(\\d+)\" cy=\"(\\d+)\"', x) or re.search(r'<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\"', x)\n"
      "print(col.group(1), col.group(2), col.group(3), int(ext.group(1)) / 12700.0, int(ext.group(2)) / 12700.0)\n",
      Native(Path("pic.xlsx")));
  int col = -1, colOff = -1, row = -1;
  double cx = 0, cy = 0;
  ASSERT_EQ(5, sscanf(anchor.c_str(), "%d %d %d %lf %lf", &col, &colOff, &row, &cx, &cy)) << anchor;
  EXPECT_EQ(1, col);
  EXPECT_EQ(0, colOff);
  EXPECT_EQ(1, row);
  EXPECT_NEAR(areaWidth, cx, 0.5);
  EXPECT_NEAR(areaWidth / 10, cy, 0.5);
}

TEST_F(ExcelRun, ImageWithoutAPictureInsertsNothing) {
  // The picture is made through the function table: a replacement that
  // fails is honoured.
  struct Local {
    static void Fail() { STDGlobeInfo()->SetResult(L"0"); }
  };
  Base()->AddFunction(L"QN_SaveWmfImage", &Local::Fail, 0);
  EXPECT_EQ(L"<untouched>", Call(L"QN_excelImage", L"1", L"src.xlsx", L"1", L"1", L"1", L"0"));
  RegisterOfficeFunctions();
  _Workbook book = out_->GetExcelBook();
  _Worksheet sheet(book.GetActiveSheet());
  Pictures pictures(sheet.Pictures(COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR)));
  EXPECT_EQ(0, pictures.GetCount());
  EXPECT_EQ("", Leftovers());
}

TEST_F(ExcelRun, WithoutExcelOnlySetCurWritesAndTheWarningComesOnce) {
  setenv("ZK_OFFICE_OFF", "1", 1);
  ZkScriptedAnswers answers;
  const wchar_t* names[] = {L"QN_excelOpen", L"QN_excelSave",  L"QN_excelSaveAs",
                            L"QN_excelGet",  L"QN_excelSet",   L"QN_excelImage",
                            L"QN_excelRange", L"QN_excelFind"};
  for (const wchar_t* name : names)
    EXPECT_EQ(L"<untouched>", Call(name, L"src.xlsx", L"1", L"1", L"1", L"1", L"0")) << CStringA(name);
  Call(L"QN_excelSetCur", L"a", L"1", L"1");
  Call(L"QN_excelSetCur", L"b", L"1", L"1");
  EXPECT_EQ(L"ab", out_->m_sPlainOut);
  ASSERT_EQ(1u, answers.shown().size());
  EXPECT_EQ(L"请检查是否正确安装了Microsoft Office Excel软件!", answers.shown()[0].text);
  EXPECT_FALSE(CStringOpr::FindFile(Path("1")));
}

TEST_F(ExcelRun, AFailureInsideExcelIsReportedNotThrown) {
  Call(L"QN_excelSetCur", L"x", L"1", L"1");
  struct Case {
    const wchar_t* fn;
    std::vector<CString> params;
  } cases[] = {
      {L"QN_excelSave", {L"no/such/folder/out.xlsx"}},            // Excel cannot save there
      {L"QN_excelGet", {L"src.xlsx", L"1", L"99999999", L"1", L"0"}},  // beyond the sheet
      {L"QN_excelSet", {L"v", L"src.xlsx", L"1", L"1", L"99999", L"0"}},
      {L"QN_excelSetCur", {L"v", L"2000000", L"1"}},
  };
  for (Case& c : cases) {
    ZkScriptedAnswers answers;
    c.params.resize(6);
    EXPECT_EQ(L"<untouched>", Call(c.fn, c.params[0], c.params[1], c.params[2], c.params[3], c.params[4], c.params[5]))
        << CStringA(c.fn);
    EXPECT_EQ(1u, answers.shown().size()) << CStringA(c.fn);
  }
}

TEST_F(ExcelRun, AFailedOpenClosesTheSourceAndKeepsTheCurrentWorkbook) {
  // A used range of the whole sheet is too large to copy.
  ASSERT_EQ("ok\n", Python("import openpyxl, sys\n"
                           "wb = openpyxl.Workbook()\n"
                           "wb.active['A1'] = 1\n"
                           "wb.active['XFD1048576'] = 2\n"
                           "wb.save(sys.argv[1])\n"
                           "print('ok')\n",
                           Native(Path("huge.xlsx"))));
  Call(L"QN_excelSetCur", L"留", L"1", L"1");
  ZkScriptedAnswers answers;
  EXPECT_EQ(L"<untouched>", Call(L"QN_excelOpen", L"huge.xlsx", L"1", L"1", L"1", L"0"));
  EXPECT_EQ(1u, answers.shown().size());
  EXPECT_EQ(1, OpenBooks());
  Call(L"QN_excelSetCur", L"后", L"1", L"2");
  Call(L"QN_excelSave", L"kept.xlsx");
  EXPECT_EQ("1,1=留\n1,2=后\n", Cells(Path("kept.xlsx")));
}

TEST_F(ExcelRun, OpenOfAMissingSheetPastesNothingAndClosesTheSource) {
  Call(L"QN_excelSetCur", L"留", L"1", L"1");
  Call(L"QN_excelOpen", L"src.xlsx", L"7", L"1", L"1", L"1");
  EXPECT_EQ(1, OpenBooks());
  EXPECT_EQ(1, out_->m_aExcelBooks.GetSize());  // only the current workbook
  Call(L"QN_excelSave", L"kept.xlsx");
  EXPECT_EQ("1,1=留\n", Cells(Path("kept.xlsx")));
}

// --- the table result ----------------------------------------------------------

class ExcelShow : public ExcelRun {
 protected:
  void SetUp() override {
    ExcelRun::SetUp();
    JAction table;
    table.m_nKind = 2;
    out_->m_aAction.Add(table);
    out_->m_nCurAct = 0;
  }
};

TEST_F(ExcelShow, PreviewReadsTheWorkbookBackIntoTheTable) {
  out_->m_nOutMode = 1;
  Call(L"QN_excelOpen", L"src.xlsx", L"1", L"1", L"1", L"1");
  EXPECT_EQ(1, out_->ShowReusltData());
  const CTableParam& t = out_->m_cTableOut;
  ASSERT_EQ(4, t.nRow);
  ASSERT_EQ(4, t.nCol);
  struct Cell {
    int row, column;
    const wchar_t* text;
    int h, v;
  } cells[] = {
      {0, 0, L"标题", 0, 2},  // general: left; bottom
      {1, 1, L"合并", 1, 1},  // the merged area's text in its first cell
      {1, 2, L"", 0, 2},     // inside the merge: its own (general) format
      {3, 0, L"1.5", 0, 2},
      {3, 1, L"HRB400钢筋", 0, 2},
      {3, 3, L"尾", 2, 0},   // last cell of its row: nothing of the line end
  };
  for (const Cell& c : cells) {
    const sCellText cell = t.GetItem(c.row, c.column);
    EXPECT_EQ(CString(c.text), cell.sText) << c.row << "," << c.column;
    EXPECT_EQ(c.h, cell.m_nHAlign) << c.row << "," << c.column;
    EXPECT_EQ(c.v, cell.m_nVAlign) << c.row << "," << c.column;
  }
  const CExcelSetup setup = JOfficeSet::GetExcelSetup();
  ASSERT_EQ(4, t.arRowHeight.GetSize());
  EXPECT_DOUBLE_EQ(setup.GetJHeight(20), t.arRowHeight[0]);
  EXPECT_DOUBLE_EQ(setup.GetJHeight(30), t.arRowHeight[1]);
  ASSERT_EQ(4, t.arColWidth.GetSize());
  EXPECT_NEAR(setup.GetJWidth(zkxl::ZkXlCharsToPoints(20), 20), t.arColWidth[1], 1e-9);
  EXPECT_GT(t.arColWidth[1], t.arColWidth[0]);
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(OpenClipboard(NULL));
  EXPECT_EQ(NULL, GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
}

TEST_F(ExcelShow, ShownTableIsHandedToTheUser) {
  out_->m_nOutMode = 0;
  Call(L"QN_excelSetCur", L"表", L"2", L"2");
  EXPECT_EQ(1, out_->ShowReusltData());
  ASSERT_EQ(1u, calls_.size());
  const std::string file = ZkNativePath(calls_[0].file);
  EXPECT_EQ(".xlsx", file.substr(file.size() - 5));
  EXPECT_EQ("2,2=表\n", Cells(CString(CA2W(file.c_str(), CP_UTF8))));
  ::unlink(file.c_str());
  // Handed over: nothing is left for the result to close.
  EXPECT_EQ(nullptr, out_->m_cExcelApp.m_lpDispatch);
  out_->Reset();
  EXPECT_EQ(1u, calls_.size());
}

TEST_F(ExcelShow, ARunningExcelKeepsItsWorkbooksAndRuns) {
  _Application user;
  ASSERT_TRUE(user.CreateDispatch(L"Excel.Application"));
  ASSERT_TRUE(ZkXlMakeRunning(user.m_lpDispatch));
  Workbooks books(user.GetWorkbooks());
  _Workbook mine(books.Add(COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR)));
  const CString myName = mine.GetFullName();
  out_->m_nOutMode = 1;
  Call(L"QN_excelSetCur", L"运行", L"1", L"1");
  EXPECT_EQ(0, out_->m_bExcelStarted);
  EXPECT_EQ(2, books.GetCount());
  EXPECT_EQ(1, out_->ShowReusltData());
  EXPECT_EQ(L"运行", out_->m_cTableOut.GetItem(0, 0).sText);
  out_->Reset();
  // Only the added workbook went; Excel runs on.
  ASSERT_EQ(1, books.GetCount());
  _Workbook left(books.GetItem(COleVariant(1L)));
  EXPECT_EQ(myName, left.GetFullName());
  IDispatch* running = CTableParam::FindExcelApp();
  EXPECT_NE(nullptr, running);
  if (running) running->Release();
  user.Quit();
}

TEST_F(ExcelShow, AStartedExcelQuitsOnReset) {
  out_->m_nOutMode = 1;
  Call(L"QN_excelSetCur", L"x", L"1", L"1");
  EXPECT_EQ(1, out_->m_bExcelStarted);
  _Application app = out_->GetExcelApp();
  out_->Reset();
  EXPECT_EQ(nullptr, out_->m_cExcelApp.m_lpDispatch);
  EXPECT_EQ(0, out_->m_aExcelBooks.GetSize());
  EXPECT_TRUE(HasQuit(app));
}

TEST_F(ExcelShow, AssignmentReleasesTheTargetsExcelAndCopiesNone) {
  Call(L"QN_excelSetCur", L"x", L"1", L"1");
  _Application app = out_->GetExcelApp();
  CRunJScriptOut other;
  other.m_sPlainOut = L"other";
  *out_ = other;
  EXPECT_EQ(nullptr, out_->m_cExcelApp.m_lpDispatch);
  EXPECT_EQ(nullptr, out_->m_cExcelBook.m_lpDispatch);
  EXPECT_EQ(0, out_->m_aExcelBooks.GetSize());
  EXPECT_EQ(L"other", out_->m_sPlainOut);
  EXPECT_TRUE(HasQuit(app));  // the Excel it had started
  // Assigned to itself: nothing changes.
  Call(L"QN_excelSetCur", L"y", L"1", L"1");
  *out_ = *out_;
  EXPECT_NE(nullptr, out_->m_cExcelApp.m_lpDispatch);
}

TEST_F(ExcelShow, WithoutExcelATableShowsNothingAndWarnsOnce) {
  setenv("ZK_OFFICE_OFF", "1", 1);
  ZkScriptedAnswers answers;
  for (int mode : {0, 1}) {
    out_->m_nOutMode = mode;
    EXPECT_EQ(1, out_->ShowReusltData());
  }
  EXPECT_EQ(1u, answers.shown().size());
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(0, out_->m_cTableOut.nRow);
}

}  // namespace
