// The live office layer against a headless LibreOffice on this program's
// private pipe (one instance for the suite, killed at its end).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <excel.h>
#include <live_office_process.h>
#include <word.h>
#include <wordauto.h>
#include <zkwin.h>
#include <scoped_env.h>

#include "office_support.h"
#include "officelive.h"

namespace {

using officetest::TempDir;

std::string LiveNarrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s.push_back(c < 128 ? char(c) : '?');
  return s;
}

class LiveOffice : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    zktest::LiveOfficeSuite::SetUp();
    dir_ = new TempDir;
  }
  static void TearDownTestSuite() {
    zktest::LiveOfficeSuite::TearDown();
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!zktest::LiveOfficeSuite::Available()) GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_TRUE(zklive::Attached()) << zktest::LiveOfficeSuite::NotAnswering();
  }
  static TempDir* dir_;
};
TempDir* LiveOffice::dir_ = nullptr;

zklive::Block LiveSample() {
  zklive::Block b;
  b.Resize(3, 3);
  b.At(0, 0).text = L"名称";
  b.At(0, 1).text = L"𝄞 clef";  // outside the 16-bit range
  b.At(0, 2).text = L"001";      // stays a text
  b.At(1, 0).isNumber = true;
  b.At(1, 0).number = 3.5;
  b.At(1, 1).isNumber = true;
  b.At(1, 1).number = -1e-7;
  // (1, 2) stays empty
  b.At(2, 0).text = L"=A2*2";
  b.At(2, 1).isNumber = true;
  b.At(2, 1).number = 0.1 + 0.2;  // no digits lost on the way
  b.At(2, 2).text = L"two\nlines";
  return b;
}

TEST_F(LiveOffice, BlockWrittenIsReadBackAsValuesAndFormulas) {
  zklive::Doc book = zklive::NewWorkbook(true);
  ASSERT_TRUE(book);
  EXPECT_TRUE(book.IsWorkbook());
  EXPECT_FALSE(book.IsText());
  ASSERT_TRUE(book.Write(1, 2, 2, LiveSample()));  // at B2
  zklive::Area a;
  ASSERT_TRUE(book.UsedArea(1, &a));
  EXPECT_EQ(a.firstRow, 2);
  EXPECT_EQ(a.firstCol, 2);
  EXPECT_EQ(a.lastRow, 4);
  EXPECT_EQ(a.lastCol, 4);
  zklive::Block v, f;
  ASSERT_TRUE(book.Read(1, a, &v));
  ASSERT_TRUE(book.Read(1, a, &f, true));
  const zklive::Block in = LiveSample();
  EXPECT_EQ(v.At(0, 0).text, in.At(0, 0).text);
  EXPECT_EQ(v.At(0, 1).text, in.At(0, 1).text);
  EXPECT_EQ(v.At(0, 2).text, L"001");
  EXPECT_FALSE(v.At(0, 2).isNumber);
  EXPECT_TRUE(v.At(1, 0).isNumber);
  EXPECT_EQ(v.At(1, 0).number, 3.5);
  EXPECT_EQ(v.At(1, 1).number, -1e-7);
  EXPECT_FALSE(v.At(1, 2).isNumber);
  EXPECT_TRUE(v.At(1, 2).text.empty());
  // the formula refers to the sheet's A2 (empty): 0, and keeps its text
  EXPECT_TRUE(v.At(2, 0).isNumber);
  EXPECT_EQ(v.At(2, 0).number, 0);
  EXPECT_EQ(f.At(2, 0).text, L"=A2*2");
  EXPECT_EQ(v.At(2, 1).number, 0.1 + 0.2);
  EXPECT_EQ(v.At(2, 2).text, L"two\nlines");
  EXPECT_EQ(book.ShownText(1, 3, 2), L"3.5");
  // formulas in Excel's form, a quoted separator left alone
  zklive::Block fs;
  fs.Resize(1, 2);
  fs.At(0, 0).text = L"=SUM(B3,C3)";
  fs.At(0, 1).text = L"=CONCATENATE(\"a,b;\",B2)";
  ASSERT_TRUE(book.Write(1, 6, 1, fs));
  ASSERT_TRUE(book.Read(1, zklive::Area{6, 1, 6, 2}, &v));
  ASSERT_TRUE(book.Read(1, zklive::Area{6, 1, 6, 2}, &f, true));
  EXPECT_EQ(v.At(0, 0).number, 3.5 - 1e-7);
  EXPECT_EQ(v.At(0, 1).text, L"a,b;名称");
  EXPECT_EQ(f.At(0, 0).text, L"=SUM(B3,C3)");
  EXPECT_EQ(f.At(0, 1).text, L"=CONCATENATE(\"a,b;\",B2)");
  EXPECT_TRUE(book.Close());
}

TEST_F(LiveOffice, OpenedWorkbookGivesTheSelectionMadeInIt) {
  const std::string path = dir_->File("Sel.xlsx");
  {
    zklive::Doc made = zklive::NewWorkbook(true);
    ASSERT_TRUE(made.Write(1, 1, 1, LiveSample()));
    ASSERT_TRUE(made.Store(std::wstring(path.begin(), path.end())));
    made.Close();
  }
  std::wstring wpath(path.begin(), path.end());
  // Hidden: a headless LibreOffice 7.4 falls over drawing a Calc view; a
  // hidden document still has its controller and selection.
  zklive::Doc book = zklive::Open(wpath, true);
  ASSERT_TRUE(book);
  EXPECT_EQ(book.Path(), wpath);
  EXPECT_EQ(book.SheetCount(), 1);
  EXPECT_EQ(book.ActiveSheet(), 1);
  struct Case {
    zklive::Area area;
  } cases[] = {{{2, 2, 2, 2}}, {{1, 1, 3, 2}}, {{2, 3, 40, 7}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(book.Select(1, c.area));
    long sheet = 0;
    zklive::Area got;
    ASSERT_TRUE(book.Selection(&sheet, &got));
    EXPECT_EQ(sheet, 1);
    EXPECT_EQ(got.firstRow, c.area.firstRow);
    EXPECT_EQ(got.firstCol, c.area.firstCol);
    EXPECT_EQ(got.lastRow, c.area.lastRow);
    EXPECT_EQ(got.lastCol, c.area.lastCol);
  }
  // Opening it again finds the open one, the path's case aside.
  std::wstring upper = wpath;
  upper.replace(upper.size() - 8, 3, L"SEL");
  const size_t before = zklive::Documents().size();
  zklive::Doc again = zklive::Open(upper);
  EXPECT_EQ(again.Path(), wpath);
  EXPECT_EQ(zklive::Documents().size(), before);
  EXPECT_TRUE(book.Close());
}

TEST_F(LiveOffice, BadRangesAndSheetsFailCleanly) {
  zklive::Doc book = zklive::NewWorkbook(true);
  ASSERT_TRUE(book);
  zklive::Block b;
  zklive::Area bad[] = {{0, 1, 1, 1}, {1, 0, 1, 1}, {3, 1, 2, 1}, {1, 3, 1, 2}};
  for (const zklive::Area& a : bad) {
    EXPECT_FALSE(book.Read(1, a, &b));
    EXPECT_FALSE(book.Select(1, a));
  }
  EXPECT_FALSE(book.Read(9, zklive::Area{1, 1, 1, 1}, &b));
  EXPECT_FALSE(book.UsedArea(1, nullptr));  // an empty sheet has no used area
  EXPECT_FALSE(book.Write(1, 1, 1, zklive::Block()));
  EXPECT_EQ(book.Text(), L"");
  EXPECT_TRUE(book.Close());
  EXPECT_FALSE(zklive::Doc().IsWorkbook());
  EXPECT_FALSE(zklive::Doc().Read(1, zklive::Area{1, 1, 1, 1}, &b));
}

TEST_F(LiveOffice, TextDocumentTakesTextAndShowsIt) {
  zklive::Doc doc = zklive::NewText(true);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc.IsText());
  ASSERT_TRUE(doc.AppendText(L"结果 = 42"));
  ASSERT_TRUE(doc.AppendText(L" 𝄞"));
  EXPECT_EQ(doc.Text(), L"结果 = 42 𝄞");
  EXPECT_EQ(doc.SheetCount(), 0);
  const std::string out = dir_->File("r.docx");
  ASSERT_TRUE(doc.Store(std::wstring(out.begin(), out.end())));
  EXPECT_FALSE(doc.Store(L"x.unknown"));
  EXPECT_TRUE(doc.Close());
}

TEST_F(LiveOffice, WithoutLibreOfficeOrDisplayTheFilesAreUsedAndSaidOnce) {
  zklive::Detach();
  TempDir other;  // a runtime folder where nothing listens
  {
    ZkScopedEnv runtime("XDG_RUNTIME_DIR", other.path);
    ZkScopedEnv path("PATH", other.path);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zklive::Attach(true));
    EXPECT_FALSE(zklive::Attach(true));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(zklive::WhyNot(), L"");
    const std::string why = LiveNarrow(zklive::WhyNot());
    EXPECT_EQ(said.find("LibreOffice"), said.rfind("LibreOffice")) << said;
    EXPECT_FALSE(zklive::Current());
    EXPECT_FALSE(zklive::NewWorkbook(true));
  }
  {
    // installed but headless: nothing is started
    ZkScopedEnv runtime("XDG_RUNTIME_DIR", other.path);
    ZkScopedEnv headless("ZK_HEADLESS", "1");
    EXPECT_FALSE(zklive::Attach(true));
    EXPECT_NE(zklive::WhyNot(), L"");
  }
  EXPECT_TRUE(zklive::Attach(false));  // back on this program's own pipe
}

// A hung office (stopped here) fails the call waiting on it at the answer
// deadline instead of holding the caller; once it runs again the layer
// attaches anew.
TEST_F(LiveOffice, AnOfficeThatStopsAnsweringIsLeftAtTheAnswerDeadline) {
  zklive::Doc book = zklive::NewWorkbook(true);
  ASSERT_TRUE(book);
  const pid_t office = zktest::LiveOfficeSuite::OfficePid();
  ASSERT_GT(office, 0);
  zklive::SetDeadlines(20000, 2000);
  ASSERT_EQ(0, kill(office, SIGSTOP));
  const auto t0 = std::chrono::steady_clock::now();
  zklive::Block b;
  const bool read = book.Read(1, zklive::Area{1, 1, 1, 1}, &b);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const bool attached = zklive::Attached();
  kill(office, SIGCONT);
  zklive::SetDeadlines(20000, 60000);
  EXPECT_FALSE(read);
  EXPECT_GE(took, 1.9);
  EXPECT_LT(took, 10.0);
  EXPECT_FALSE(attached);
  EXPECT_EQ(book.SheetCount(), 0);  // a handle of the ended connection fails cleanly
  ASSERT_TRUE(zklive::Attach(false));
  zklive::Doc again = zklive::NewWorkbook(true);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again.Close());
}

COleVariant LiveOmitted() { return COleVariant(long(DISP_E_PARAMNOTFOUND), VT_ERROR); }

// The live document a file handed to the user became, found by its name.
zklive::Doc LiveDocNamed(const std::wstring& name) {
  for (const zklive::Doc& d : zklive::Documents()) {
    const std::wstring p = d.Path();
    if (p.size() >= name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0) return d;
  }
  return zklive::Doc();
}

// A run's results handed to the user (the application made visible and let
// go) are shown in the live LibreOffice, not given to the shell's opener.
TEST_F(LiveOffice, ResultsHandedToTheUserAppearInCalcAndWriter) {
  TempDir tmp;
  ZkScopedEnv tmpdir("TMPDIR", tmp.path);
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder before = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
  {
    _Application xl;
    ASSERT_TRUE(xl.CreateDispatch(L"Excel.Application"));
    Workbooks books(xl.GetWorkbooks());
    _Workbook book(books.Add(LiveOmitted()));
    _Worksheet sheet(book.GetActiveSheet());
    Range a1(sheet.GetRange(COleVariant(L"A1"), LiveOmitted()));
    a1.SetValue(COleVariant(L"跨度"));
    Range b2(sheet.GetRange(COleVariant(L"B2"), LiveOmitted()));
    b2.SetValue(COleVariant(12.5));
    xl.SetVisible(TRUE);
    xl.SetUserControl(TRUE);
  }
  {
    _WordApplication wd;
    ASSERT_TRUE(wd.CreateDispatch(L"Word.Application"));
    WordDocuments docs(wd.GetDocuments());
    COleVariant o = LiveOmitted(), n(short(0), VT_I2);
    _WordDocument doc(docs.Add(&o, &n));
    WordWindow w(doc.GetActiveWindow());
    WordSelection s(w.GetSelection());
    s.SetText(L"计算书 result 42");
    wd.SetVisible(TRUE);
  }
  ZkSetShellCallRecorder(before);
  EXPECT_TRUE(calls.empty());
  zklive::Doc calc = LiveDocNamed(L"Book1.xlsx");
  ASSERT_TRUE(calc);
  EXPECT_TRUE(calc.IsWorkbook());
  zklive::Block b;
  ASSERT_TRUE(calc.Read(1, zklive::Area{1, 1, 2, 2}, &b));
  EXPECT_EQ(b.At(0, 0).text, L"跨度");
  EXPECT_TRUE(b.At(1, 1).isNumber);
  EXPECT_EQ(b.At(1, 1).number, 12.5);
  zklive::Doc writer = LiveDocNamed(L"Document1.docx");
  ASSERT_TRUE(writer);
  EXPECT_TRUE(writer.IsText());
  EXPECT_NE(writer.Text().find(L"计算书 result 42"), std::wstring::npos) << LiveNarrow(writer.Text());
  calc.Close();
  writer.Close();
}

// Without LibreOffice the shell's opener gets the file, as before.
TEST_F(LiveOffice, WithoutLibreOfficeResultsGoToTheShellOpener) {
  zklive::Detach();
  TempDir tmp;
  std::vector<ZkShellCallW> calls;
  {
    ZkScopedEnv tmpdir("TMPDIR", tmp.path);
    ZkScopedEnv path("PATH", tmp.path);
    ZkShellCallRecorder before = ZkSetShellCallRecorder([&](const ZkShellCallW& c) { calls.push_back(c); });
    {
      _Application xl;
      ASSERT_TRUE(xl.CreateDispatch(L"Excel.Application"));
      Workbooks books(xl.GetWorkbooks());
      _Workbook book(books.Add(LiveOmitted()));
      xl.SetVisible(TRUE);
      xl.SetUserControl(TRUE);
    }
    ZkSetShellCallRecorder(before);
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(ZkNativePath(calls[0].file).find("Book1.xlsx"), std::string::npos);
  EXPECT_TRUE(zklive::Attach(false));
}

}  // namespace

namespace {

// An Excel attached to the running LibreOffice adds and opens its
// workbooks there: a run's table is written into a live sheet.
TEST_F(LiveOffice, ExcelAttachedToLibreOfficeWorksInLiveWorkbooks) {
  TempDir tmp;
  ZkScopedEnv tmpdir("TMPDIR", tmp.path);
  const std::string file = tmp.File("given.xlsx");
  {
    zklive::Doc made = zklive::NewWorkbook(true);
    zklive::Block b;
    b.Resize(1, 1);
    b.At(0, 0).text = L"given";
    ASSERT_TRUE(made.Write(1, 1, 1, b));
    ASSERT_TRUE(made.Store(std::wstring(file.begin(), file.end())));
    made.Close();
  }
  zklive::Doc users = zklive::NewWorkbook(true);  // the user's own, unsaved
  ASSERT_TRUE(users);
  const std::vector<zklive::Doc> had = zklive::Documents();
  const size_t before = had.size();
  _Application xl(ZkXlAttachLive());
  ASSERT_NE(nullptr, xl.m_lpDispatch);
  Workbooks books(xl.GetWorkbooks());
  EXPECT_EQ(books.GetCount(), long(before));
  _Workbook added(books.Add(LiveOmitted()));
  EXPECT_EQ(zklive::Documents().size(), before + 1);
  _Worksheet sheet(added.GetActiveSheet());
  Range cell(sheet.GetRange(COleVariant(L"B3"), LiveOmitted()));
  cell.SetValue(COleVariant(7.25));
  zklive::Doc live;
  for (const zklive::Doc& d : zklive::Documents())
    if (std::find(had.begin(), had.end(), d) == had.end()) live = d;
  zklive::Block got;
  ASSERT_TRUE(live.Read(1, zklive::Area{3, 2, 3, 2}, &got));
  EXPECT_TRUE(got.At(0, 0).isNumber);
  EXPECT_EQ(got.At(0, 0).number, 7.25);
  // a file opened through Excel opens in LibreOffice; closing it closes it there
  COleVariant o = LiveOmitted();
  _Workbook opened(books.Open(CString(file.c_str()), o, o, o, o, o, o, o, o, o, o, o, o));
  EXPECT_EQ(zklive::Documents().size(), before + 2);
  Range a1(_Worksheet(opened.GetActiveSheet()).GetRange(COleVariant(L"A1"), LiveOmitted()));
  a1.SetValue(COleVariant(L"changed"));
  opened.Save();
  opened.Close(COleVariant(short(0), VT_I2), o, o);
  EXPECT_EQ(zklive::Documents().size(), before + 1);
  zklive::Doc reread = zklive::Open(std::wstring(file.begin(), file.end()), true);
  zklive::Block saved;
  ASSERT_TRUE(reread.Read(1, zklive::Area{1, 1, 1, 1}, &saved));
  EXPECT_EQ(saved.At(0, 0).text, L"changed");
  reread.Close();
  added.Close(COleVariant(short(0), VT_I2), o, o);
  EXPECT_EQ(zklive::Documents().size(), before);  // the user's workbook stays
  EXPECT_TRUE(users.IsWorkbook());
  users.Close();
}

}  // namespace
