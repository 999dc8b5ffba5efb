// Printing to the system's printers: a CUPS server of the test's own with raw
// queues; what the print dialog offers, the job each printer receives (read
// back by pdftotext), copies, and failures that say why.
#include <afxdlgs.h>
#include <gtest/gtest.h>

#include <string>

#include "dc_fixture.h"
#include "private_cups.h"
#include "wndprinter.h"
#include "test_folder.h"

namespace {

class SystemPrinters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cups_ = new ZkPrivateCups();
    if (cups_->ready()) {
      ready_ = cups_->addQueue("zk_draft", "Draft printer") && cups_->addQueue("zk_office", "Office printer", true);
    }
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    if (!cups_->ready()) GTEST_SKIP() << cups_->why();
    ASSERT_TRUE(ready_) << cups_->read("log/error_log");
  }
  // Prints `pages` pages, each with its own line, on the DC the dialog gave.
  static int PrintPages(HDC h, int pages, const wchar_t* title = L"Report") {
    CDC dc;
    dc.Attach(h);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = title;
    int rc = dc.StartDoc(&di);
    for (int p = 1; rc > 0 && p <= pages; ++p) {
      dc.StartPage();
      const CString line = CString(L"Printed page ") + std::to_wstring(p).c_str();
      dc.TextOut(600, 600, line);
      dc.EndPage();
    }
    rc = rc > 0 ? dc.EndDoc() : rc;
    dc.DeleteDC();
    return rc;
  }
  static ZkPrivateCups* cups_;
  static bool ready_;
};
ZkPrivateCups* SystemPrinters::cups_ = nullptr;
bool SystemPrinters::ready_ = false;

TEST_F(SystemPrinters, AreListedWithTheirDescriptionsAndTheDefault) {
  std::vector<ZkSystemPrinter> list = ZkSystemPrinters();
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(CString(L"zk_draft"), list[0].name);
  EXPECT_EQ(CString(L"Draft printer"), list[0].info);
  EXPECT_FALSE(list[0].isDefault);
  EXPECT_EQ(CString(L"zk_office"), list[1].name);
  EXPECT_TRUE(list[1].isDefault);
}

TEST_F(SystemPrinters, ThePrintDialogOffersThemBesideThePdfPrinterAndTheChosenOneGetsTheJob) {
  std::wstring offered;
  ZkAnswerer before = ZkSetAnswerer([&](const ZkPrompt& p) {
    ZkAnswer a;
    if (p.kind != ZkPromptKind::PrintDialog) return ZkDefaultAnswer(p);
    offered = p.fields.at(L"printers");
    a.id = IDOK;
    a.text = L"printer:zk_draft";
    return a;
  });
  CPrintDialog dlg(FALSE, PD_ALLPAGES | PD_RETURNDC);
  dlg.m_pd.nCopies = 2;
  ASSERT_EQ(IDOK, dlg.DoModal());
  ZkSetAnswerer(before);
  EXPECT_EQ(L"Zarnek PDF\nzk_draft\nzk_office", offered);
  EXPECT_EQ(CString(L"zk_draft"), dlg.GetDeviceName());
  EXPECT_GT(PrintPages(dlg.GetPrinterDC(), 2), 0);

  std::vector<std::string> jobs = cups_->jobs("zk_draft", 1);
  ASSERT_EQ(1u, jobs.size());
  const std::string text = ZkRunCommand("pdftotext '" + jobs[0] + "' - 2>&1");
  EXPECT_NE(std::string::npos, text.find("Printed page 1")) << text;
  EXPECT_NE(std::string::npos, text.find("Printed page 2")) << text;
  const std::string info = ZkRunCommand("pdfinfo '" + jobs[0] + "'");
  ASSERT_NE(std::string::npos, info.find("Pages:")) << info;
  EXPECT_EQ(2, atoi(info.c_str() + info.find("Pages:") + 6)) << info;
  EXPECT_EQ("2\n", cups_->read(jobs[0].substr(0, jobs[0].size() - 4) + ".copies"));
  EXPECT_TRUE(cups_->jobs("zk_office", 0).empty());
}

TEST_F(SystemPrinters, AFileNamedByTheDocumentStillGetsTheDocument) {
  const ZkTestFolder temp("zk-print-");
  ASSERT_FALSE(temp.path().empty());
  const std::string folder = temp.path();
  const std::wstring out = ZkFromUtf8(folder + "/doc.pdf");
  HDC h = CreateDCW(L"WINSPOOL", L"zk_office", nullptr, nullptr);
  CDC dc;
  dc.Attach(h);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = L"Doc";
  di.lpszOutput = out.c_str();
  ASSERT_GT(dc.StartDoc(&di), 0);
  dc.StartPage();
  dc.TextOut(100, 100, L"to the file");
  dc.EndPage();
  EXPECT_GT(dc.EndDoc(), 0);
  EXPECT_NE(std::string::npos, ZkRunCommand("pdftotext '" + folder + "/doc.pdf' -").find("to the file"));
  EXPECT_TRUE(cups_->jobs("zk_office", 0).empty());
}

TEST_F(SystemPrinters, AJobForAPrinterThatIsNotThereFailsAndSaysWhy) {
  HDC h = CreateDCW(L"WINSPOOL", L"zk_missing", nullptr, nullptr);
  EXPECT_LT(PrintPages(h, 1), 0);
  EXPECT_FALSE(ZkLastPrintError().IsEmpty());
}

}  // namespace
