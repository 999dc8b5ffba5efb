// Printing to PDF, read back with poppler's pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <afxdlgs.h>

#include <cstdio>
#include <regex>
#include <string>

#include "GridCtrl.h"
#include "grid_test_util.h"
#include "private_cups.h"
#include "wndprinter.h"

namespace {

using grid_test::GridOnWindow;

// Only standard output is captured and the exit status from pclose is dropped, so a command that
// fails to start and one that prints nothing both come back as an empty string. The helpers below
// therefore judge a run by its text alone.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Returns -1 when pdfinfo prints no "Pages:" line, as happens when the file is missing, so a page
// count check fails plainly instead of seeing 0. The 6 skips the label itself and atoi skips the
// blanks after it. The quotes keep a path with a space, such as "to file.pdf", in one argument.
int PdfPages(const CString& path) {
  std::string info = Shell("pdfinfo '" + std::string(CW2A(path, CP_UTF8)) + "' 2>/dev/null");
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : atoi(info.c_str() + at + 6);
}

// The lone "-" sends the text to standard output, where Shell can collect it. pdftotext ends each
// page with a form feed, which the wysiwyg test uses to split the pages.
std::string PdfText(const CString& path) {
  return Shell("pdftotext -layout '" + std::string(CW2A(path, CP_UTF8)) + "' - 2>/dev/null");
}

bool Exists(const CString& path) { return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// Each test gets a new directory of its own, so a file found there, or not found, can only be the
// result of that test's own printing.
struct GridPrint : ::testing::Test {
  CString dir;
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/grid_print_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = CString(tmpl);
  }
  void TearDown() override { Shell("rm -rf '" + std::string(CW2A(dir)) + "'"); }
  CString Path(const wchar_t* name) { return dir + L"/" + name; }
  // Prints through the grid's own dialog, answered with the output file.
  void Print(CGridCtrl& grid, const CString& path) {
    // The answer must be in place before Print is called, because the dialog is opened and
    // answered inside that call.
    CZkUiScript script;
    script.PrintAnswer(path);
    grid.Print(nullptr);
  }
};

// Gives each body cell a text that names its place, and labels row 0 and column 0 as headings; the
// corner cell gets no text. The loops start at 1, which fits grids with one fixed row and one
// fixed column.
void Fill(CGridCtrl& grid) {
  for (int r = 1; r < grid.GetRowCount(); r++)
    for (int c = 1; c < grid.GetColumnCount(); c++) {
      CString t;
      t.Format(L"R%dC%d", r, c);
      grid.SetItemText(r, c, t);
    }
  for (int c = 1; c < grid.GetColumnCount(); c++) {
    CString t;
    t.Format(L"Head%d", c);
    grid.SetItemText(0, c, t);
  }
  for (int r = 1; r < grid.GetRowCount(); r++) {
    CString t;
    t.Format(L"Row%d", r);
    grid.SetItemText(r, 0, t);
  }
}

TEST_F(GridPrint, PlainLayoutSplitsRowsOnly) {
  GridOnWindow g(121, 4, 1, 1);
  g.Sizes(20, 80);
  Fill(*g.grid);
  g.owner.SetWindowText(L"Parts list");
  AfxAddString(AfxGetInstanceHandle(), AFX_IDS_APP_TITLE, L"Zarnek Tables");
  CString pdf = Path(L"plain.pdf");
  Print(*g.grid, pdf);
  // The title belongs to the whole module, so it is reset before the first assertion: a failing
  // ASSERT leaves the test at once and would carry the title into later tests.
  AfxAddString(AfxGetInstanceHandle(), AFX_IDS_APP_TITLE, L"");
  int pages = PdfPages(pdf);
  // With a single page, neither the repeated headings nor the "Page 2 of" footer could be checked.
  ASSERT_GT(pages, 1);
  std::string text = PdfText(pdf);
  // Every row once, never split; the headings on every page.
  for (int r = 1; r <= 120; r++) {
    std::string cell = "R" + std::to_string(r) + "C3";
    // Equal first and last positions mean at most one occurrence, but they are also equal when the
    // text is absent (npos twice), so the next check is needed as well.
    EXPECT_EQ(text.find(cell), text.rfind(cell)) << cell;
    EXPECT_NE(std::string::npos, text.find(cell)) << cell;
  }
  size_t heads = 0;
  for (size_t at = text.find("Head3"); at != std::string::npos; at = text.find("Head3", at + 1)) heads++;
  EXPECT_EQ((size_t)pages, heads);
  std::string footer = "Page 2 of " + std::to_string(pages);
  EXPECT_NE(std::string::npos, text.find(footer));
  EXPECT_NE(std::string::npos, text.find("Parts list"));
  EXPECT_NE(std::string::npos, text.find("Zarnek Tables"));
  // Reads the title from the document's properties, not from the printed page; sed drops the label
  // and tr the line end so the whole string can be compared.
  EXPECT_EQ("Zarnek Tables", Shell("pdfinfo '" + std::string(CW2A(pdf, CP_UTF8)) + "' | sed -n 's/^Title: *//p' | tr -d '\\n'"));
}

// The grid's print command sends the job to a printer of the system (a CUPS
// server of the test's own): the same pages a file receives.
TEST_F(GridPrint, AJobForASystemPrinterReachesItWithThePagesAFileGets) {
  ZkPrivateCups cups;
  if (!cups.ready()) GTEST_SKIP() << cups.why();
  ASSERT_TRUE(cups.addQueue("zk_grid", "Grid printer")) << cups.read("log/error_log");
  GridOnWindow g(121, 4, 1, 1);
  g.Sizes(20, 80);
  Fill(*g.grid);
  // The "printer:" prefix makes the scripted answer name a print queue instead of an output file.
  Print(*g.grid, L"printer:zk_grid");
  std::vector<std::string> jobs = cups.jobs("zk_grid", 1);
  ASSERT_EQ(1u, jobs.size()) << cups.read("log/error_log");
  // The entry is a path to the job's file, so the same PDF helpers can read it.
  const CString job(jobs[0].c_str());
  const int pages = PdfPages(job);
  ASSERT_GT(pages, 1);
  const std::string text = PdfText(job);
  for (int r = 1; r <= 120; r++) {
    std::string cell = "R" + std::to_string(r) + "C3";
    EXPECT_NE(std::string::npos, text.find(cell)) << cell;
    EXPECT_EQ(text.find(cell), text.rfind(cell)) << cell;
  }
  EXPECT_NE(std::string::npos, text.find("Page 2 of " + std::to_string(pages)));
  // "print to file" still writes the file, page for page the same
  CString pdf = Path(L"to file.pdf");
  Print(*g.grid, pdf);
  EXPECT_EQ(pages, PdfPages(pdf));
  // the footer's time may have moved on a second
  const std::regex time("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
  // Both texts have their times replaced by the same letter, so 10:15:07 and 10:15:08 compare
  // equal while any other difference still fails.
  EXPECT_EQ(std::regex_replace(text, time, "T"), std::regex_replace(PdfText(pdf), time, "T"));
  usleep(300000);  // a job would be queued before the command returned; its backend runs soon after
  // Still the one job from the first print: printing to a file must not queue another.
  EXPECT_EQ(1u, cups.jobs("zk_grid", 1).size());
}

TEST_F(GridPrint, WysiwygPagesAcrossFirst) {
  // Body rows run from 1 to 29 and columns from 1 to 13. Finding Row29 on every page below shows
  // that all rows fit on one page, so the pages differ only in their columns.
  GridOnWindow g(30, 14, 1, 1);
  g.Sizes(20, 120);
  Fill(*g.grid);
  g.grid->EnableWysiwygPrinting(TRUE);
  CString pdf = Path(L"wysiwyg.pdf");
  Print(*g.grid, pdf);
  int pages = PdfPages(pdf);
  ASSERT_GE(pages, 2);
  std::string text = PdfText(pdf);
  // Page 2 holds the columns right of page 1's, rows from the top again.
  std::vector<std::string> pageTexts;
  size_t start = 0;
  // Each form feed closes a page, so "a\fb\f" gives the two pages "a" and "b"; whatever follows
  // the last one is not counted.
  for (size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
    pageTexts.push_back(text.substr(start, ff - start));
    start = ff + 1;
  }
  ASSERT_EQ((size_t)pages, pageTexts.size());
  EXPECT_NE(std::string::npos, pageTexts[0].find("R1C1"));
  EXPECT_EQ(std::string::npos, pageTexts[0].find("R1C13"));
  EXPECT_NE(std::string::npos, pageTexts.back().find("R1C13"));
  for (auto& page : pageTexts) {
    EXPECT_NE(std::string::npos, page.find("Head"));  // headings repeated
    EXPECT_NE(std::string::npos, page.find("Row29"));  // row buttons repeated
  }
}

TEST_F(GridPrint, TooTallRowPrintsOnAPageOfItsOwn) {
  GridOnWindow g(5, 3, 1, 1);
  g.Sizes(20, 80);
  Fill(*g.grid);
  g.grid->SetRowHeight(2, 5000);
  CString pdf = Path(L"tall.pdf");
  Print(*g.grid, pdf);
  std::string text = PdfText(pdf);
  // Row 2 must still be printed although it is higher than a page, and finding row 4 shows that
  // paging moves on after it.
  EXPECT_NE(std::string::npos, text.find("R2C1"));
  EXPECT_NE(std::string::npos, text.find("R4C2"));
}

TEST_F(GridPrint, FailedPageAndCancelledDialogWriteNothing) {
  GridOnWindow g(60, 3, 1, 1);
  g.Sizes(20, 80);
  Fill(*g.grid);
  CString failed = Path(L"failed.pdf");
  // Affects one page end only, which is why the later print in this test can succeed.
  ZkFailNextEndPage();
  Print(*g.grid, failed);
  EXPECT_FALSE(Exists(failed));

  // A cancelled dialog starts no job.
  struct CCountingGrid : CGridCtrl {
    using CGridCtrl::CGridCtrl;
    int begun = 0;
    // Counts the call and then passes it on, so that a job which does start still runs in full and
    // writes its file.
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override {
      begun++;
      CGridCtrl::OnBeginPrinting(pDC, pInfo);
    }
  };
  CCountingGrid* counting = new CCountingGrid(5, 3, 1, 1);
  // The holder destroys its former grid and takes ownership of the new one; the raw pointer is
  // kept only to reach the counter.
  g.grid.reset(counting);
  ASSERT_TRUE(counting->Create(CRect(0, 0, 300, 200), &g.owner, 1234, WS_CHILD | WS_VISIBLE));
  {
    CZkUiScript script;
    script.Cancel();
    counting->Print(nullptr);
  }
  EXPECT_EQ(0, counting->begun);
  CString printed = Path(L"printed.pdf");
  Print(*counting, printed);
  // Shows that the counter does move for a real job, which gives the zero above its meaning.
  EXPECT_EQ(1, counting->begun);
  EXPECT_TRUE(Exists(printed));
}

TEST_F(GridPrint, MarginsAndTwoColourPrinters) {
  CGridCtrl grid(3, 3, 1, 1);
  // -1 leaves a value as it was, so only the third one changes and the others read back as their
  // defaults.
  grid.SetPrintMarginInfo(-1, -1, 10, -1, -1, -1, -1);
  int v[7];
  grid.GetPrintMarginInfo(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  EXPECT_EQ((std::vector<int>{2, 2, 10, 4, 1, 1, 1}), std::vector<int>(v, v + 7));

  // A two-colour printer gets the text colour weighted to grey.
  GridOnWindow g(3, 3, 1, 1);
  g.grid->SetItemText(1, 1, L"tone");
  g.grid->SetItemFgColour(1, 1, RGB(200, 100, 50));
  CPrintDialog dlg(FALSE);
  // Fetches the default printer without showing a dialog; GetPrinterDC needs this data.
  ASSERT_TRUE(dlg.GetDefaults());
  CDC dc;
  dc.Attach(dlg.GetPrinterDC());
  // PrintCell is called directly here, outside a print job, so the printing flag is set by hand.
  dc.m_bPrinting = TRUE;
  ZkDcSetRecording(dc.m_hDC, TRUE);
  for (int colours : {-1, 2}) {
    ZkSetPrinterColors(colours);
    g.grid->GetCell(1, 1)->PrintCell(&dc, 1, 1, CRect(0, 0, 100, 30));
    // Black matches neither expected colour, so a text that was never drawn fails the check. The
    // loop keeps the last match, which belongs to the current pass even if records of the earlier
    // one remain.
    COLORREF seen = 0;
    for (auto& r : ZkDcRecords(dc.m_hDC))
      if (r.text == L"tone") seen = r.color;
    // Each channel is weighted on its own and the fraction dropped: 30% of 200 is 60, 59% of 100
    // is 59 and 11% of 50 is 5.5, giving 5.
    EXPECT_EQ(colours == 2 ? RGB(60, 59, 5) : RGB(200, 100, 50), seen) << colours;
  }
  // The colour setting is not tied to this DC or test, so it is put back for the tests that
  // follow.
  ZkSetPrinterColors(-1);
  ::DeleteDC(dc.Detach());
}

}  // namespace
