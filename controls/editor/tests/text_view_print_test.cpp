// Printing a script from the text view to PDF, read back with poppler: the
// footer centred above the bottom margin, the header band, wrapped long
// lines and the page breaks they cause, empty lines, and the page setup whose
// margins go to the application's profile.
#include <afxdlgs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor_view_fixture.h"
#include "private_cups.h"
#include "run_command.h"
#include "test_folder.h"

namespace editor_test {

namespace {

// A word of a PDF page as pdftotext places it (points, origin top-left).
struct Word {
  std::string text;
  double x0, y0, x1, y1;
  int page;
};

std::vector<Word> Words(const std::string& pdf) {
  std::string html = ZkRunCommand("pdftotext -bbox '" + pdf + "' - 2>&1");
  std::vector<Word> out;
  std::regex re("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  int page = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[0].str() == "<page ") {
      ++page;
      continue;
    }
    out.push_back({m[5].str(), std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                   std::stod(m[4].str()), page});
  }
  return out;
}

const Word* Find(const std::vector<Word>& words, const std::string& text, int page = 0) {
  for (const Word& w : words)
    if (w.text == text && (!page || w.page == page)) return &w;
  return nullptr;
}

int Pages(const std::string& pdf) {
  std::string info = ZkRunCommand("pdfinfo '" + pdf + "' 2>&1");
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : atoi(info.c_str() + at + 6);
}

const double kPageW = 595.28, kPageH = 841.89, kMm = 72.0 / 25.4;

}  // namespace

class TextViewPrint : public EditorViewTest {
 protected:
  std::string dir;
  std::unique_ptr<PrivateRegistry> registry;
  void SetUp() override {
    EditorViewTest::SetUp();
    dir = ZkMakeTestFolder("zkprint");
    ASSERT_FALSE(dir.empty());
    registry = std::make_unique<PrivateRegistry>();
  }
  void TearDown() override {
    EditorViewTest::TearDown();
    registry.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void OpenWithFont() {
    Open();
    LOGFONT lf;
    view->GetFont(lf);
    lf.lfHeight = -32;
    view->SetFont(lf);
  }
  // Prints the view through its print command; the PDF's path.
  std::string Print(const char* name) {
    std::string out = dir + "/" + name;
    CZkUiScript ui;
    ui.PrintAnswer(CString(out.c_str()));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_EQ(0, ui.Pending());
    return out;
  }
  void Reset(const std::string& text) {
    buf.FreeAll();
    buf.InitNew();
    SetText(text);
  }
};

TEST_F(TextViewPrint, APageHasItsTextInsideTheMarginsAndTheFooterCentredBelow) {
  SetText("hello\rworld");
  OpenWithFont();
  std::string pdf = Print("one.pdf");
  ASSERT_EQ(1, Pages(pdf));
  std::vector<Word> words = Words(pdf);
  const Word* hello = Find(words, "hello");
  const Word* world = Find(words, "world");
  const Word* page = Find(words, "Page");
  const Word* count = Find(words, "1/1");
  ASSERT_TRUE(hello && world && page && count) << ZkRunCommand("pdftotext -bbox '" + pdf + "' - 2>&1");
  // 10 mm margins.
  EXPECT_NEAR(10 * kMm, hello->x0, 1.5);
  EXPECT_NEAR(10 * kMm, hello->y0, 4.0);
  EXPECT_GT(world->y0, hello->y1 - 1);
  // The footer: centred on the text area, its bottom 10 mm above the paper's.
  double centre = (page->x0 + count->x1) / 2;
  EXPECT_NEAR(kPageW / 2, centre, 2.0);
  EXPECT_LE(count->y1, kPageH - 10 * kMm + 1.0);
  EXPECT_GT(count->y1, kPageH - 10 * kMm - 6.0);
  // The print font is half the screen's: 32 screen pixels are 100 dots, about 12 points.
  EXPECT_NEAR(12.0, hello->y1 - hello->y0, 3.0);
  EXPECT_EQ(1, view->lastPrintPages);
  // The preview shows the same page, and the job's state is gone afterwards.
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(1, ZkPreviewPageCount());
  EXPECT_EQ(0, view->PrintPages());
}

TEST_F(TextViewPrint, TheHeaderMovesTheTextDownOneAndAHalfLines) {
  SetText("alpha\rbeta");
  OpenWithFont();
  std::vector<Word> plain = Words(Print("plain.pdf"));
  view->SetPrintHeader(TRUE);
  view->SetPrintFooter(FALSE);
  std::vector<Word> headed = Words(Print("headed.pdf"));
  const Word *a0 = Find(plain, "alpha"), *b0 = Find(plain, "beta"), *a1 = Find(headed, "alpha");
  ASSERT_TRUE(a0 && b0 && a1);
  double line = b0->y0 - a0->y0;
  ASSERT_GT(line, 5.0);
  EXPECT_NEAR(1.5 * line, a1->y0 - a0->y0, 1.0);
  // The default header text is empty, and without the footer there is no page number.
  EXPECT_EQ(2u, headed.size());
}

TEST_F(TextViewPrint, LongLinesWrapAndEmptyLinesKeepTheirHeight) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += (i ? "\r" : "") + std::string("row") + std::to_string(i);
  SetText(text);
  OpenWithFont();
  std::string plain = Print("rows.pdf");
  std::vector<int> starts = view->pageStarts;
  ASSERT_GE(starts.size(), 2u);
  EXPECT_EQ((int)starts.size(), Pages(plain));
  int perPage = starts[1];
  // Each page but the last holds the same number of rows, and each starts where the layout said.
  std::vector<Word> words = Words(plain);
  for (size_t p = 0; p < starts.size(); ++p) {
    const Word* first = Find(words, "row" + std::to_string(starts[p]), (int)p + 1);
    EXPECT_NE(nullptr, first) << "page " << p + 1;
  }
  // The first line now wraps onto several printed lines: as many rows fewer fit on page 1.
  std::string longLine;
  for (int i = 0; longLine.size() < 420; ++i) longLine += "word" + std::to_string(i) + " ";
  Reset(longLine + text.substr(text.find('\r')));
  std::string wrapped = Print("wrapped.pdf");
  ASSERT_GE(view->pageStarts.size(), 2u);
  std::vector<Word> ww = Words(wrapped);
  std::vector<double> rows;
  for (const Word& w : ww)
    if (w.page == 1 && w.text.rfind("word", 0) == 0 && (rows.empty() || w.y0 > rows.back() + 1)) rows.push_back(w.y0);
  int printed = (int)rows.size();
  ASSERT_GE(printed, 2) << "the long line wraps";
  EXPECT_EQ(perPage - (printed - 1), view->pageStarts[1]);
  EXPECT_NE(nullptr, Find(ww, "row" + std::to_string(perPage - printed), 1));
  EXPECT_EQ(nullptr, Find(ww, "row" + std::to_string(perPage - printed + 1), 1));
  EXPECT_NE(nullptr, Find(ww, "row" + std::to_string(perPage - printed + 1), 2));
  // Every word of the long line is printed (wrapped, not cut).
  int longWords = 0;
  for (const Word& w : ww) longWords += w.text.rfind("word", 0) == 0 ? 1 : 0;
  EXPECT_EQ((int)std::count(longLine.begin(), longLine.end(), ' '), longWords);

  // Empty lines keep a line's height.
  Reset("top\r\r\rbottom");
  std::vector<Word> gaps = Words(Print("gaps.pdf"));
  Reset("top\rx\ry\rbottom");
  std::vector<Word> full = Words(Print("full.pdf"));
  const Word *g = Find(gaps, "bottom"), *f = Find(full, "bottom");
  ASSERT_TRUE(g && f);
  EXPECT_NEAR(f->y0, g->y0, 0.5);
}

TEST_F(TextViewPrint, PageSetupKeepsItsMarginsInTheProfile) {
  SetText("margin");
  OpenWithFont();
  // Without an application object the defaults apply and nothing is written.
  {
    CZkUiScript ui;
    ui.PageSetupAnswer(L"2000,1500,1000,1000");
    view->SendMessage(WM_COMMAND, ID_FILE_PAGE_SETUP);
    EXPECT_EQ(0, ui.Pending());
  }
  CWinApp app(L"EditorPrintTest");
  app.SetRegistryKey(L"ZarnekTest");
  const wchar_t* section = L"CrystalEdit\\PageSetup";
  EXPECT_EQ(77u, app.GetProfileInt(section, L"LeftMargin", 77));
  // OK writes all four; the dialog starts from them and offers neither orientation nor paper.
  {
    CZkUiScript ui;
    ui.PageSetupAnswer(L"2000,1500,1200,1100");
    view->SendMessage(WM_COMMAND, ID_FILE_PAGE_SETUP);
    EXPECT_EQ(0, ui.Pending());
  }
  EXPECT_EQ(2000u, app.GetProfileInt(section, L"LeftMargin", 0));
  EXPECT_EQ(1500u, app.GetProfileInt(section, L"TopMargin", 0));
  EXPECT_EQ(1200u, app.GetProfileInt(section, L"RightMargin", 0));
  EXPECT_EQ(1100u, app.GetProfileInt(section, L"BottomMargin", 0));
  std::wstring margins, flags;
  {
    ZkAnswerer prev = ZkSetAnswerer([&](const ZkPrompt& p) {
      if (p.kind == ZkPromptKind::PageSetupDialog) {
        margins = p.fields.at(L"margins");
        flags = p.fields.at(L"flags");
      }
      ZkAnswer a;
      a.id = IDCANCEL;
      return a;
    });
    view->SendMessage(WM_COMMAND, ID_FILE_PAGE_SETUP);
    ZkSetAnswerer(prev);
  }
  EXPECT_EQ(L"2000,1500,1200,1100", margins);
  DWORD f = (DWORD)std::stoul(flags);
  EXPECT_TRUE(f & PSD_DISABLEORIENTATION);
  EXPECT_TRUE(f & PSD_DISABLEPAPER);
  EXPECT_TRUE(f & PSD_INHUNDREDTHSOFMILLIMETERS);
  EXPECT_FALSE(f & PSD_INTHOUSANDTHSOFINCHES);
  // Cancel left the profile alone.
  EXPECT_EQ(2000u, app.GetProfileInt(section, L"LeftMargin", 0));
  // The next job uses the margins.
  std::vector<Word> words = Words(Print("margins.pdf"));
  const Word* w = Find(words, "margin");
  ASSERT_NE(nullptr, w);
  EXPECT_NEAR(20 * kMm, w->x0, 1.5);
  EXPECT_NEAR(15 * kMm, w->y0, 4.0);
}

// The print command sends the job to a printer of the system (a CUPS server
// of the test's own): the job is the PDF of the same pages a file receives.
TEST_F(TextViewPrint, AJobForASystemPrinterReachesItWithThePagesAFileGets) {
  ZkPrivateCups cups;
  if (!cups.ready()) GTEST_SKIP() << cups.why();
  ASSERT_TRUE(cups.addQueue("zk_editor", "Editor printer")) << cups.read("log/error_log");
  std::string text;
  for (int i = 0; i < 200; ++i) text += (i ? "\r" : "") + std::string("row") + std::to_string(i);
  SetText(text);
  OpenWithFont();
  // to the printer
  {
    CZkUiScript ui;
    ui.PrintAnswer(L"printer:zk_editor");
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_EQ(0, ui.Pending());
  }
  const std::vector<int> starts = view->pageStarts;
  ASSERT_GE(starts.size(), 2u);
  std::vector<std::string> jobs = cups.jobs("zk_editor", 1);
  ASSERT_EQ(1u, jobs.size()) << cups.read("log/error_log");
  EXPECT_EQ((int)starts.size(), Pages(jobs[0]));
  std::vector<Word> words = Words(jobs[0]);
  for (size_t p = 0; p < starts.size(); ++p)
    EXPECT_NE(nullptr, Find(words, "row" + std::to_string(starts[p]), (int)p + 1)) << "page " << p + 1;
  EXPECT_NE(nullptr, Find(words, "row199", (int)starts.size()));
  EXPECT_EQ("1\n", cups.read(jobs[0].substr(0, jobs[0].size() - 4) + ".copies"));
  // "print to file" still writes the file, and the printer gets nothing more
  std::string file = Print("to file.pdf");
  EXPECT_EQ((int)starts.size(), Pages(file));
  EXPECT_NE(nullptr, Find(Words(file), "row0", 1));
  usleep(300000);  // a job would be queued before the command returned; its backend runs soon after
  EXPECT_EQ(1u, cups.jobs("zk_editor", 1).size());
}

}  // namespace editor_test
