// The table's access to Word against started and staged running instances.
#include <gtest/gtest.h>

#include <afxole.h>
#include <word.h>
#include <worddoc.h>
#include <zkwin.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TableParam.h"
#include "test_folder.h"

namespace table_word_test {

namespace {

struct TempFolder {
  std::string path;
  TempFolder() {
    path = ZkMakeTestFolder("zktblwd");
  }
  ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  // Writes a real one-paragraph document. The stream is a temporary that closes at the end of its
  // statement, so the file is complete when the path is returned.
  std::string Docx(const std::string& name) const {
    std::string file = path + "/" + name;
    zkwd::WdDocument d;
    d.SetText(0, 0, L"report");
    std::ofstream(file, std::ios::binary) << d.SaveDocx();
    return file;
  }
};

// The temporary wrapper releases the collection's dispatch pointer when the statement ends, so
// counting leaves no reference behind.
long Count(_WordApplication& app) { return WordDocuments(app.GetDocuments()).GetCount(); }

// Quits without saving changes. The arguments are passed as pointers to variants, hence the
// locals.
void Quit(_WordApplication& app) {
  COleVariant no(short(0)), orig(short(1));
  app.Quit(&no, &orig, &no);
}

}  // namespace

TEST(TableWord, StartsWordAndOpensTheDocument) {
  TempFolder dir;
  std::string file = dir.Docx("Report.docx");
  _WordApplication app;
  // -1 is neither of the flag values 0 and 1, so a flag that was not written can be told apart.
  int created = -1, opened = -1;
  ASSERT_EQ(CTableParam::OpenWordApp(app, CString(file.c_str()), &created, &opened), 1);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Count(app), 1);
  EXPECT_FALSE(app.GetVisible());  // showing it is the caller's
  // already attached: refused, flags untouched
  created = opened = 9;
  EXPECT_EQ(CTableParam::OpenWordApp(app, CString(file.c_str()), &created, &opened), 0);
  EXPECT_EQ(created, 9);
  EXPECT_EQ(opened, 9);
  Quit(app);
}

TEST(TableWord, FindsTheOpenDocumentWithoutCaseInTheRunningWord) {
  TempFolder dir;
  std::string file = dir.Docx("Report.docx");
  AfxOleInit();
  _WordApplication running;
  ASSERT_TRUE(running.CreateDispatch(L"Word.Application"));
  // Makes the instance created here the one that a search for a running Word finds.
  ASSERT_TRUE(ZkWdMakeRunning(running.m_lpDispatch));
  IDispatch* found = CTableParam::FindWordApp();
  ASSERT_EQ(found, running.m_lpDispatch);
  // The pointer returned carries a reference of its own, which the caller has to release.
  found->Release();
  {
    WordDocuments docs(running.GetDocuments());
    COleVariant f(CString(file.c_str())), no(short(0)), e(L"");
    _WordDocument doc(docs.Open(&f, &no, &no, &no, &e, &e, &no, &e, &e, &no));
  }
  // Only the case of the file name differs, and no such file is written. On a file system that
  // respects case, success has to come from matching the open document's name.
  std::string upper = dir.path + "/REPORT.DOCX";
  struct Case {
    std::string path;
    int result, opened;
    long count;
  } cases[] = {
      {upper, 1, 0, 1},                       // found, not opened twice
      {dir.Docx("other.docx"), 1, 1, 2},      // opened in the running Word
      {dir.path + "/missing.docx", 0, -1, 2}, // a failed open: 0, no flag
  };
  // The cases run in this order against one Word: the count stays 1, rises to 2 with other.docx,
  // and stays 2 after the failed open.
  for (const auto& c : cases) {
    // New in each pass, because OpenWordApp refuses an object that is already attached.
    _WordApplication app;
    int created = -1, opened = -1;
    EXPECT_EQ(CTableParam::OpenWordApp(app, CString(c.path.c_str()), &created, &opened), c.result) << c.path;
    EXPECT_EQ(created, 0) << c.path;
    EXPECT_EQ(opened, c.opened) << c.path;
    // Holds for the failed open too: app stays attached to the running Word although the result is
    // 0.
    EXPECT_EQ(app.m_lpDispatch, running.m_lpDispatch) << c.path;
    EXPECT_EQ(Count(running), c.count) << c.path;
  }
  Quit(running);
  EXPECT_EQ(CTableParam::FindWordApp(), nullptr);
}

TEST(TableWord, WithoutWordTheUserIsTold) {
  setenv("ZK_OFFICE_OFF", "1", 1);
  ZkScriptedAnswers answers;
  _WordApplication app;
  int created = -1, opened = -1;
  EXPECT_EQ(CTableParam::OpenWordApp(app, L"/nowhere/a.docx", &created, &opened), 0);
  // The variable applies to the whole process, so it is cleared before any check can end the test
  // early.
  unsetenv("ZK_OFFICE_OFF");
  EXPECT_EQ(created, -1);
  EXPECT_EQ(opened, -1);
  auto shown = answers.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, L"Initializtion Word failing!");
}

}  // namespace table_word_test
