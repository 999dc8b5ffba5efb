// A script run's results presented in a LibreOffice that runs (headless, on
// this program's private pipe): the table in a live Calc sheet, the report
// in a live Writer document, both read back through UNO.
#include <gtest/gtest.h>

#include <afxole.h>
#include <zkwin.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <JScript.h>

#include "OfficeFunctions.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "live_office_process.h"
#include "officelive.h"
#include "script_office_util.h"

namespace script_office_live_test {
namespace {

using officefn::Call;

class LiveRun : public officefn::OfficeRun {
 public:
  static void SetUpTestSuite() { zktest::LiveOfficeSuite::SetUp(); }
  static void TearDownTestSuite() { zktest::LiveOfficeSuite::TearDown(); }

 protected:
  LiveRun() : OfficeRun(true) {}
  void SetUp() override {
    if (!zktest::LiveOfficeSuite::Available()) GTEST_SKIP() << "LibreOffice is not installed";
    OfficeRun::SetUp();
    ASSERT_TRUE(zklive::Attached()) << zktest::LiveOfficeSuite::NotAnswering();
    had_ = zklive::Documents();
  }
  void TearDown() override {
    if (!zktest::LiveOfficeSuite::Available()) return;
    OfficeRun::TearDown();
    for (const zklive::Doc& d : zklive::Documents())
      if (std::find(had_.begin(), had_.end(), d) == had_.end()) d.Close();
  }
  void Act(int kind) {
    JAction act;
    act.m_nKind = kind;
    out_->m_aAction.Add(act);
    out_->m_nCurAct = 0;
    out_->m_nOutMode = 0;
  }
  // The documents the run left in LibreOffice.
  std::vector<zklive::Doc> Added() {
    std::vector<zklive::Doc> out;
    for (const zklive::Doc& d : zklive::Documents())
      if (std::find(had_.begin(), had_.end(), d) == had_.end()) out.push_back(d);
    return out;
  }
  std::vector<zklive::Doc> had_;
};

TEST_F(LiveRun, TableResultIsShownInALiveSheet) {
  Act(2);
  Call(L"QN_excelSetCur", L"表", L"2", L"2");
  Call(L"QN_excelSetCur", L"3.5", L"3", L"1");
  EXPECT_EQ(1, out_->ShowReusltData());
  EXPECT_TRUE(calls_.empty());  // not given to the shell's opener
  const std::vector<zklive::Doc> added = Added();
  ASSERT_EQ(1u, added.size());
  ASSERT_TRUE(added[0].IsWorkbook());
  zklive::Block b;
  ASSERT_TRUE(added[0].Read(1, zklive::Area{1, 1, 3, 2}, &b));
  EXPECT_EQ(b.At(1, 1).text, L"表");
  EXPECT_TRUE(b.At(2, 0).isNumber);
  EXPECT_EQ(b.At(2, 0).number, 3.5);
}

TEST_F(LiveRun, TableResultGoesIntoTheWorkbookTheUserHasOpen) {
  zklive::Doc mine = zklive::NewWorkbook(true);
  ASSERT_TRUE(mine);
  had_.push_back(mine);
  Act(2);
  Call(L"QN_excelSetCur", L"运行", L"1", L"1");
  EXPECT_EQ(0, out_->m_bExcelStarted);  // attached to the running one
  EXPECT_EQ(1, out_->ShowReusltData());
  EXPECT_TRUE(calls_.empty());
  // the result's own workbook was added in LibreOffice, beside the user's
  const std::vector<zklive::Doc> added = Added();
  ASSERT_EQ(1u, added.size());
  zklive::Block b;
  ASSERT_TRUE(added[0].Read(1, zklive::Area{1, 1, 1, 1}, &b));
  EXPECT_EQ(b.At(0, 0).text, L"运行");
  ASSERT_TRUE(mine.Read(1, zklive::Area{1, 1, 1, 1}, &b));
  EXPECT_EQ(b.At(0, 0).text, L"");
  mine.Close();
}

TEST_F(LiveRun, ReportIsShownInALiveTextDocument) {
  Act(1);
  Call(L"QN_wordAdd", L"计算书 shown report");
  EXPECT_EQ(1, out_->ShowReusltData());
  EXPECT_TRUE(calls_.empty());
  const std::vector<zklive::Doc> added = Added();
  ASSERT_EQ(1u, added.size());
  ASSERT_TRUE(added[0].IsText());
  EXPECT_NE(std::wstring::npos, added[0].Text().find(L"计算书 shown report"));
}

}  // namespace
}  // namespace script_office_live_test
