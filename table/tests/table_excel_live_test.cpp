// The table's Excel reader against a workbook open in a headless
// LibreOffice on this program's private pipe: importing the user's
// selection, and a linked range read again from the live sheet while the
// workbook is open there, else from its file.
#include <gtest/gtest.h>

#include <afxole.h>
#include <excel.h>
#include <zkwin.h>

#include <cstdlib>
#include <string>

#include "LinkExcelInfo.h"
#include "TableParam.h"
#include "live_office_process.h"
#include "officelive.h"

namespace table_excel_live_test {
namespace {

class TableExcelLive : public ::testing::Test {
 public:
  static void SetUpTestSuite() { zktest::LiveOfficeSuite::SetUp(); }
  static void TearDownTestSuite() { zktest::LiveOfficeSuite::TearDown(); }

 protected:
  void SetUp() override {
    if (!zktest::LiveOfficeSuite::Available()) GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_TRUE(zklive::Attached()) << zktest::LiveOfficeSuite::NotAnswering();
    AfxOleInit();
    // B2:D4 hold their own names; written by LibreOffice, then opened there
    path_ = zktest::LiveOfficeSuite::Folder() + "/live.xlsx";
    zklive::Doc made = zklive::NewWorkbook(true);
    zklive::Block b;
    b.Resize(3, 3);
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) b.At(r, c).text = std::wstring(1, wchar_t(L'B' + c)) + std::to_wstring(r + 2);
    ASSERT_TRUE(made.Write(1, 2, 2, b));
    ASSERT_TRUE(made.Store(Wide(path_)));
    made.Close();
    doc_ = zklive::Open(Wide(path_), true);  // hidden: headless LibreOffice draws no Calc view
    ASSERT_TRUE(doc_);
  }
  void TearDown() override { doc_.Close(); }
  static std::wstring Wide(const std::string& s) { return ZkFromUtf8(s); }
  static CString TextAt(const CTableParam& t, int r, int c) { return t.GetItem(r, c).sText; }

  zklive::Doc doc_;
  std::string path_;
};

TEST_F(TableExcelLive, ImportReadsTheSelectionMadeInLibreOffice) {
  ASSERT_TRUE(doc_.Select(1, zklive::Area{3, 3, 4, 4}));  // C3:D4
  _Application app;
  int created = -1;
  ASSERT_EQ(1, CTableParam::OpenExcelApp(app, &created));
  EXPECT_EQ(0, created);  // attached to the running one
  CLinkExcelInfo link;
  ASSERT_EQ(1, CTableParam::GetExcelSelect(app, link, 0));
  EXPECT_EQ(CString(Wide(path_).c_str()), link.sFilePath);
  EXPECT_EQ(1, link.nSheet);
  EXPECT_EQ(3, link.nStartRow);
  EXPECT_EQ(3, link.nStartCol);
  EXPECT_EQ(4, link.nEndRow);
  EXPECT_EQ(4, link.nEndCol);
  CTableParam table;
  ASSERT_EQ(1, CTableParam::ReadExcelFile(app, link, table));
  ASSERT_EQ(2, table.nRow);
  ASSERT_EQ(2, table.nCol);
  EXPECT_EQ(CString(L"C3"), TextAt(table, 0, 0));
  EXPECT_EQ(CString(L"D4"), TextAt(table, 1, 1));
  // the user selects elsewhere with the panel still attached: the next
  // import takes the new selection
  ASSERT_TRUE(doc_.Select(1, zklive::Area{2, 2, 2, 3}));
  CLinkExcelInfo again;
  ASSERT_EQ(1, CTableParam::GetExcelSelect(app, again, 0));
  EXPECT_EQ(2, again.nStartRow);
  EXPECT_EQ(2, again.nStartCol);
  EXPECT_EQ(2, again.nEndRow);
  EXPECT_EQ(3, again.nEndCol);
}

TEST_F(TableExcelLive, LinkedRangeIsReadFromTheLiveSheetElseFromTheFile) {
  CLinkExcelInfo link;
  link.sFilePath = Wide(path_).c_str();
  link.nSheet = 1;
  link.nStartRow = 3, link.nStartCol = 3, link.nEndRow = 3, link.nEndCol = 4;
  // changed in LibreOffice, not saved
  zklive::Block b;
  b.Resize(1, 1);
  b.At(0, 0).text = L"改了";
  ASSERT_TRUE(doc_.Write(1, 3, 3, b));
  {
    _Application app;
    int created = -1, opened = -1;
    ASSERT_EQ(1, CTableParam::OpenExcelApp(app, link, &created, &opened));
    EXPECT_EQ(0, created);
    EXPECT_EQ(0, opened);  // found open, not opened again
    CTableParam table;
    ASSERT_EQ(1, CTableParam::ReadExcelFile(app, link, table));
    ASSERT_EQ(1, table.nRow);
    ASSERT_EQ(2, table.nCol);
    EXPECT_EQ(CString(L"改了"), TextAt(table, 0, 0));
    EXPECT_EQ(CString(L"D3"), TextAt(table, 0, 1));
  }
  // closed in LibreOffice: the file as saved
  doc_.Close();
  {
    _Application app;
    int created = -1, opened = -1;
    ASSERT_EQ(1, CTableParam::OpenExcelApp(app, link, &created, &opened));
    EXPECT_EQ(1, opened);
    CTableParam table;
    ASSERT_EQ(1, CTableParam::ReadExcelFile(app, link, table));
    EXPECT_EQ(CString(L"C3"), TextAt(table, 0, 0));
    app.Quit();
  }
}

}  // namespace
}  // namespace table_excel_live_test
