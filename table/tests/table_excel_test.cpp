// The table's access to Excel against staged running instances.
#include <gtest/gtest.h>

#include <afxole.h>
#include <excel.h>
#include <zkwin.h>

#include <cstdlib>
#include <string>

#include "LinkExcelInfo.h"
#include "TableParam.h"
#include "xlbook.h"
#include "test_folder.h"

namespace table_excel_test {

namespace {

// Checks how CTableParam finds, starts, shows and questions Excel. Staged starts an instance,
// opens a saved workbook of two sheets in it and registers it as running, so that the functions
// under test can come upon it as they would on the user's own. Results, output flags and the state
// of the instance are then compared. The flags start from values such as -1, so that an untouched
// flag can be told from a 0. The test that expects nothing running relies on earlier ones having
// quit their Excel.
COleVariant Omitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

// Declared before Staged in the tests, so that it is destroyed last and Excel has quit before the
// folder is deleted.
struct TempFolder {
  std::string path;
  TempFolder() {
    path = ZkMakeTestFolder("zktblxl");
  }
  ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// An Excel "running" with one saved workbook of two sheets, the second
// active, and B3 selected on it.
struct Staged {
  _Application app;
  std::string file;
  explicit Staged(const TempFolder& dir) {
    AfxOleInit();
    EXPECT_TRUE(app.CreateDispatch(L"Excel.Application"));
    file = dir.path + "/Linked.xlsx";
    zkxl::XlWorkbook wb;
    wb.AddSheet(L"One");
    zkxl::XlSheet& two = wb.AddSheet(L"Two");
    two.At(3, 2).type = zkxl::XlType::Number;
    two.selection = zkxl::XlRect{3, 2, 3, 2};
    two.activeRow = 3, two.activeCol = 2;
    // Counts from 0, so 1 is the second sheet, whereas GetIndex and a link's nSheet count from 1
    // and call it 2.
    wb.activeTab = 1;
    wb.Save(file);
    Workbooks books(app.GetWorkbooks());
    COleVariant o = Omitted();
    _Workbook book(books.Open(CString(file.c_str()), o, o, o, o, o, o, o, o, o, o, o, o));
    // Comes after the opening, so whoever finds the instance finds the workbook in it as well.
    EXPECT_TRUE(ZkXlMakeRunning(app.m_lpDispatch));
  }
  ~Staged() { app.Quit(); }
  long ActiveIndex() {
    _Worksheet s(app.GetActiveSheet());
    return s.GetIndex();
  }
  long Books() { return Workbooks(app.GetWorkbooks()).GetCount(); }
};

}  // namespace

TEST(TableExcel, NothingRunning) {
  EXPECT_EQ(CTableParam::FindExcelApp(), nullptr);
  EXPECT_EQ(CTableParam::FindWordApp(), nullptr);
  EXPECT_EQ(CTableParam::GetExcelWnd(), nullptr);
  // A wrapper with nothing attached: the calls below answer 0 instead of raising an exception.
  _Application none;
  CLinkExcelInfo link;
  EXPECT_EQ(CTableParam::ShowExcelApp(none, 1, 1), 0);
  EXPECT_EQ(CTableParam::GetExcelSelect(none, link, 0), 0);
  // starting one adds a workbook
  _Application app;
  int created = -5;
  ASSERT_EQ(CTableParam::OpenExcelApp(app, &created), 1);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(Workbooks(app.GetWorkbooks()).GetCount(), 1);
  // already attached: nothing else happens
  created = 7;
  EXPECT_EQ(CTableParam::OpenExcelApp(app, &created), 1);
  EXPECT_EQ(created, 7);
  EXPECT_EQ(Workbooks(app.GetWorkbooks()).GetCount(), 1);
  link.sFilePath = L"x.xlsx";
  // Being attached is not enough for this form, which also needs the workbook; the test made no
  // x.xlsx, so it answers 0. A caller that does not want the opened flag passes null.
  EXPECT_EQ(CTableParam::OpenExcelApp(app, link, &created, nullptr), 0);
  app.Quit();
}

TEST(TableExcel, FindsTheOpenWorkbookWithoutCaseAndActivatesSheets) {
  TempFolder dir;
  Staged xl(dir);
  IDispatch* found = CTableParam::FindExcelApp();
  ASSERT_EQ(found, xl.app.m_lpDispatch);
  // FindExcelApp returns a counted reference, which the caller must release.
  found->Release();
  struct Case {
    int sheet;
    // The workbook has sheets 1 and 2. With -1 or 3 the call still succeeds and the second sheet
    // stays active.
    long active;  // the active sheet after the call
  } cases[] = {{-1, 2}, {3, 2}, {1, 1}, {2, 2}};
  for (const auto& c : cases) {
    CString upper(xl.file.c_str());
    // The path differs from the open one in case only; opened at 0 and a single workbook show that
    // it was matched and not opened again.
    upper.MakeUpper();
    CLinkExcelInfo link;
    link.sFilePath = upper;
    link.nSheet = c.sheet;
    _Application app;
    int created = -1, opened = -1;
    ASSERT_EQ(CTableParam::OpenExcelApp(app, link, &created, &opened), 1) << c.sheet;
    EXPECT_EQ(created, 0);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(xl.Books(), 1);
    EXPECT_EQ(xl.ActiveIndex(), c.active) << c.sheet;
    if (c.sheet == 1) {
      // back to the second sheet for the cases after
      Worksheets sheets(_Workbook(xl.app.GetActiveWorkbook()).GetWorksheets());
      _Worksheet(sheets.GetItem(COleVariant(2L))).Activate();
    }
  }
  // a workbook not yet open is opened
  std::string other = dir.path + "/Other.xlsx";
  zkxl::XlWorkbook wb;
  wb.AddSheet();
  wb.Save(other);
  CLinkExcelInfo link;
  link.sFilePath = other.c_str();
  _Application app;
  int created = -1, opened = -1;
  ASSERT_EQ(CTableParam::OpenExcelApp(app, link, &created, &opened), 1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(xl.Books(), 2);
  // a missing file fails quietly and leaves the application attached
  link.sFilePath = (dir.path + "/missing.xlsx").c_str();
  _Application again;
  EXPECT_EQ(CTableParam::OpenExcelApp(again, link, &created, &opened), 0);
  EXPECT_NE(again.m_lpDispatch, nullptr);
}

TEST(TableExcel, RecordsTheSelection) {
  TempFolder dir;
  Staged xl(dir);
  CLinkExcelInfo link;
  ASSERT_EQ(CTableParam::GetExcelSelect(xl.app, link, 0), 1);
  EXPECT_EQ(link.sFilePath, CString(xl.file.c_str()));
  EXPECT_EQ(link.nSheet, 2);
  EXPECT_EQ(link.nStartRow, 3);
  EXPECT_EQ(link.nEndRow, 3);
  EXPECT_EQ(link.nStartCol, 2);
  EXPECT_EQ(link.nEndCol, 2);
  // the whole sheet: path, sheet and first row only
  CLinkExcelInfo whole;
  // Set beforehand to values the call must leave alone: of the four range fields only nStartRow is
  // overwritten, with -1.
  whole.nEndRow = 9, whole.nStartCol = 4, whole.nEndCol = 5;
  ASSERT_EQ(CTableParam::GetExcelSelect(xl.app, whole, 1), 1);
  EXPECT_EQ(whole.nSheet, 2);
  EXPECT_EQ(whole.nStartRow, -1);
  EXPECT_EQ(whole.nEndRow, 9);
  EXPECT_EQ(whole.nStartCol, 4);
  EXPECT_EQ(whole.nEndCol, 5);
  // no active workbook: 0, nothing raised
  Workbooks(xl.app.GetWorkbooks()).Close();
  CLinkExcelInfo none;
  EXPECT_EQ(CTableParam::GetExcelSelect(xl.app, none, 0), 0);
  EXPECT_TRUE(none.sFilePath.IsEmpty());
}

TEST(TableExcel, WindowOfAVisibleInstance) {
  TempFolder dir;
  Staged xl(dir);
  EXPECT_EQ(CTableParam::GetExcelWnd(), nullptr);  // not shown yet
  ASSERT_EQ(CTableParam::ShowExcelApp(xl.app, 1, 1), 1);
  EXPECT_TRUE(xl.app.GetVisible());
  EXPECT_TRUE(xl.app.GetUserControl());
  CWnd* wnd = CTableParam::GetExcelWnd();
  ASSERT_NE(wnd, nullptr);
  // The window found must belong to this very instance, so its handle is compared with the one
  // Excel reports, both as integers.
  EXPECT_EQ(reinterpret_cast<intptr_t>(wnd->GetSafeHwnd()), intptr_t(xl.app.GetHwnd()));
  EXPECT_EQ(CTableParam::ShowExcelApp(xl.app, 1, 0), 1);
  xl.app.SetUserControl(FALSE);  // no hand-over when the test ends
}

TEST(TableExcel, WithoutExcelTheUserIsTold) {
  setenv("ZK_OFFICE_OFF", "1", 1);
  ZkScriptedAnswers answers;
  _Application app;
  int created = -1;
  // Each of the two forms tells the user once, and a failed start leaves created as it was.
  EXPECT_EQ(CTableParam::OpenExcelApp(app, &created), 0);
  EXPECT_EQ(created, -1);
  CLinkExcelInfo link;
  link.sFilePath = L"/nowhere/a.xlsx";
  EXPECT_EQ(CTableParam::OpenExcelApp(app, link, &created, nullptr), 0);
  // Comes before the ASSERT, so that a failure there cannot leave Excel switched off for later
  // tests.
  unsetenv("ZK_OFFICE_OFF");
  auto shown = answers.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, L"Initializtion Excel failing!");
  EXPECT_EQ(shown[1].text, L"Initializtion Excel failing!");
}

}  // namespace table_excel_test
