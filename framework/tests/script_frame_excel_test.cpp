// Workbooks opened from the framework go to Excel when it can be reached,
// else to the desktop's opener.
#include <gtest/gtest.h>

#include <afxole.h>
#include <excel.h>
#include <shellapi.h>
#include <xlbook.h>
#include <zkwin.h>

#include <cstdlib>
#include <vector>

#include "BasaluneShell.h"
#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "script_frame_office_util.h"

namespace {

class OpenExcelTest : public frametest::OfficeTree {
 protected:
  void SetUp() override {
    frametest::OfficeTree::SetUp();
    book_ = Native("data/Parts.XLSX");
    zkxl::XlWorkbook wb;
    wb.AddSheet(L"零件");
    wb.Save(book_);
  }
  void TearDown() override {
    unsetenv("ZK_OFFICE_OFF");
    frametest::OfficeTree::TearDown();
  }
  std::string book_;
};

}  // namespace

TEST_F(OpenExcelTest, AWorkbookReachesTheRunningExcel) {
  _Application app;
  ASSERT_TRUE(app.CreateDispatch(L"Excel.Application"));
  ASSERT_TRUE(ZkXlMakeRunning(app.m_lpDispatch));
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(book_.c_str()), 0));
  EXPECT_TRUE(calls_.empty());
  Workbooks books(app.GetWorkbooks());
  ASSERT_EQ(books.GetCount(), 1);
  _Workbook book(books.GetItem(COleVariant(1L)));
  EXPECT_EQ(book.GetFullName(), CString(book_.c_str()));
  // opened again: found, not opened twice
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(book_.c_str()), 0));
  EXPECT_EQ(books.GetCount(), 1);
  app.Quit();
}

TEST_F(OpenExcelTest, AStartedExcelIsShownAndHandedToTheUser) {
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(book_.c_str()), 0));
  // the started instance was made visible for the user and let go: the user
  // gets the workbook from Excel's hand-over
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].verb, L"open");
  EXPECT_EQ(ZkNativePath(calls_[0].file), book_);
}

TEST_F(OpenExcelTest, WithoutExcelTheOpenerTakesIt) {
  setenv("ZK_OFFICE_OFF", "1", 1);
  ZkScriptedAnswers answers;
  EXPECT_EQ(1, CFrameGlobeInfo::OpenXFile(CString(book_.c_str()), 0));
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, L"Initializtion Excel failing!");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].verb, L"OPEN");
  EXPECT_EQ(ZkNativePath(calls_[0].file), book_);
}
