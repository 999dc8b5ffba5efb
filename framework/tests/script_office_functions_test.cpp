// The Office functions of scripts as a run meets them: registered at load,
// called by name, working on the run's output.
#include <gtest/gtest.h>

#include <zkwin.h>

#include <JDatabase.h>
#include <JImage.h>
#include <STDGlobeInfo.h>
#include <StringOpr.h>

#include <cstdlib>
#include <string>

#include "OfficeFunctions.h"
#include "RunJImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "ScriptTestUtil.h"
#include "script_office_util.h"

namespace script_office_functions_test {

namespace {

// Checks the script Office functions by calling them by name and comparing the joined results, the
// run's plain output and the files written. The first tests use no run: they compare the registry
// with this list and show that the calls then leave the caller's results alone. The fixtures below
// set up a run with the office layer off, so Word functions work on plain text, and one of them
// adds two drawn images for the picture function. The list is in registration order, so a name
// added or moved there must be changed here too.
const wchar_t* const kOrder[] = {
    L"QN_SaveWmfImage", L"QN_wordOpen",    L"QN_wordInsert",    L"QN_wordSave",      L"QN_wordAdd",
    L"QN_wordReplace",  L"QN_wordAddImage", L"QN_wordReplaceImage", L"QN_wordFont",  L"QN_excelOpen",
    L"QN_excelSave",    L"QN_excelSaveAs", L"QN_excelGet",      L"QN_excelSet",      L"QN_excelSetCur",
    L"QN_excelImage",   L"QN_excelRange",  L"QN_excelFind",     L"QN_tableOpen",     L"QN_tableGet",
    L"QN_tableSet",     L"QN_tableImage",  L"QN_tableDraw",     L"QN_tableEdit",     L"QN_excel2table",
    L"QN_table2excel",  L"QN_scriptOpen",  L"QN_scriptGet",     L"QN_scriptSet",     L"QN_scriptRun"};

CSTDGlobeInfo* Base() { return STDGlobeInfo(); }
using officefn::Call;
using officefn::ReadNative;
using officefn::WriteNative;

TEST(OfficeFunctions, RegisteredInOrderAtLoad) {
  CStringArray names;
  GetOfficeFunctionNames(names);
  // Stops the test on a different count, which also keeps kOrder[i] inside the array in the loop.
  ASSERT_EQ(static_cast<INT_PTR>(sizeof(kOrder) / sizeof(kOrder[0])), names.GetSize());
  for (INT_PTR i = 0; i < names.GetSize(); i++) {
    EXPECT_EQ(CString(kOrder[i]), names[i]);
    EXPECT_TRUE(Base()->HasFunction(kOrder[i])) << CStringA(kOrder[i]);
  }
}

TEST(OfficeFunctions, RegistrationReplacesAnEarlierEntry) {
  struct Local {
    static void Other() { STDGlobeInfo()->SetResult(L"other"); }
  };
  Base()->AddFunction(L"QN_wordAdd", &Local::Other, 0);
  EXPECT_EQ(L"other", Call(L"QN_wordAdd", L"x"));
  // Registering again both proves that the later entry wins and puts the real function back; the
  // registry is shared, so later tests would otherwise still reach Other.
  RegisterOfficeFunctions();
  EXPECT_EQ(L"<untouched>", Call(L"QN_wordAdd", L"x"));  // no run: nothing happens
}

TEST(OfficeFunctions, OutsideARunNothingChanges) {
  for (const wchar_t* name : kOrder) EXPECT_EQ(L"<untouched>", Call(name, L"1", L"2", L"3")) << CStringA(name);
}

// Runs without Word or Excel.
class PlainRun : public officefn::OfficeRun {
 protected:
  // False switches the office layer off and marks the Word and Excel warnings as already shown, so
  // no such prompt interrupts these tests.
  PlainRun() : OfficeRun(false) {}
};

// The steps share one output, so each expected text includes the effect of all earlier steps and
// their order matters. Opening part.txt turns its CRLF into a single newline and drops the last
// one. Inserting at <T> keeps the tag and appends at the end: "two <T>" becomes "two <T>one\ntwo
// <T>". A missing file, an empty search text and a picture leave the text as it was.
TEST_F(PlainRun, WordFunctionsWorkOnThePlainText) {
  WriteNative(dir_.File("part.txt"), "one\r\ntwo <T>\r\n");
  struct Step {
    const wchar_t* fn;
    const wchar_t* a;
    const wchar_t* b;
    const wchar_t* c;
    const wchar_t* text;  // the plain text afterwards
  } steps[] = {
      {L"QN_wordAdd", L"Abc abc ", L"", L"", L"Abc abc "},
      {L"QN_wordReplace", L"abc", L"x", L"", L"Abc x "},          // with case
      {L"QN_wordFont", L"Abc", L"bold", L"1", L"Abc x "},         // no fonts
      {L"QN_wordOpen", L"part.txt", L"", L"", L"Abc x one\ntwo <T>"},
      {L"QN_wordOpen", L"missing.txt", L"", L"", L"Abc x one\ntwo <T>"},
      {L"QN_wordInsert", L"part.txt", L"<T>", L"", L"Abc x one\ntwo <T>one\ntwo <T>"},
      {L"QN_wordReplace", L"", L"y", L"", L"Abc x one\ntwo <T>one\ntwo <T>"},
      {L"QN_excelSetCur", L"9.5", L"1", L"1", L"Abc x one\ntwo <T>one\ntwo <T>9.5"},
      {L"QN_wordAddImage", L"", L"100", L"", L"Abc x one\ntwo <T>one\ntwo <T>9.5"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(L"<untouched>", Call(s.fn, s.a, s.b, s.c)) << CStringA(s.fn);
    EXPECT_EQ(CString(s.text), out_->m_sPlainOut) << CStringA(s.fn);
  }
}

TEST_F(PlainRun, WordSaveAsksWithoutDeletingTheOldFile) {
  const CString path = dir_.File("report.txt");
  out_->m_sPlainOut = L"new report";
  struct Case {
    int answer;
    int failSave;
    const char* want;
  } cases[] = {
      {IDNO, 0, "old"},
      {IDCANCEL, 0, "old"},
      {IDYES, 1, "old"},  // the failed save leaves the old file whole
      {IDYES, 0, "new report\r\n"},
  };
  for (const Case& c : cases) {
    // Restores the old content for each case, so an earlier outcome cannot pass for this one.
    WriteNative(path, "old");
    ZkScriptedAnswers answers;
    answers.push(c.answer);
    ZkFailNextSaves(c.failSave);
    Call(L"QN_wordSave", L"report.txt");
    // Clears a failure that was not used up, so it cannot hit a later save.
    ZkFailNextSaves(0);
    EXPECT_FALSE(answers.shown().empty());
    EXPECT_EQ(std::string(c.want), ReadNative(path)) << c.answer;
  }
  // A free path is written without a question.
  ZkScriptedAnswers answers;
  Call(L"QN_wordSave", L"fresh.txt");
  EXPECT_TRUE(answers.shown().empty());
  EXPECT_EQ("new report\r\n", ReadNative(dir_.File("fresh.txt")));
}

// The helper only answers whether writing may go ahead: 1 for a free path or a yes, 0 for a no.
// The file's bytes stay the same after either answer.
TEST(FileHelpers, AskReplaceFileKeepsTheFile) {
  st::TempDir dir;
  const CString path = dir.File("kept.txt");
  EXPECT_EQ(1, CStringOpr::AskReplaceFile(path));  // free
  WriteNative(path, "x");
  for (int answer : {IDYES, IDNO}) {
    ZkScriptedAnswers answers;
    answers.push(answer);
    EXPECT_EQ(answer == IDYES ? 1 : 0, CStringOpr::AskReplaceFile(path));
    EXPECT_EQ("x", ReadNative(path));
  }
}

class PictureRun : public PlainRun {
 protected:
  void SetUp() override {
    // The base set-up must come first, because it creates the out_ whose database is filled here.
    PlainRun::SetUp();
    JDatabase& db = out_->m_cDatabase;
    ASSERT_EQ(1, CRunJImage::OutPutToImage(&db, L"LINE=|=10=|=0,0,0=|=11=|=10,0,0"));
    // This is image 2, 20 wide and 10 high; image 1 above is flat, 10 wide and 0 high.
    ASSERT_EQ(1, CRunJImage::OutPutToImage(&db, L"LINE=|=10=|=0,0,0=|=11=|=20,10,0"));
  }
};

// Success answers flag, width and height, with the height following the extent: for image 2, 100 *
// 10 / 20 = 50. Failure answers a lone 0 and leaves no file.
TEST_F(PictureRun, SaveWmfImageAnswersFlagAndSize) {
  struct Case {
    const wchar_t* ids;
    const wchar_t* width;
    const wchar_t* want;
  } cases[] = {
      {L"2", L"100", L"1|100|50"},
      {L"99:2", L"100", L"1|100|50"},  // a missing id is skipped
      {L"2", L"0", L"1|0|0"},          // width 0: height 0
      {L"1", L"100", L"1|100|0"},      // a flat extent: height 0
  };
  const Case failures[] = {
      {L"2", L"1e30", L"0"},   // far beyond any device extent
      {L"2", L"-50", L"0"},
  };
  for (const Case& c : cases) {
    const CString path = dir_.File("p.wmf");
    // Removes the previous case's file, so finding one afterwards proves that this call wrote it.
    DeleteFileW(path);
    CString got = Call(L"QN_SaveWmfImage", c.ids, path, c.width);
    EXPECT_EQ(CString(c.want), got) << CStringA(c.ids) << " " << CStringA(got);
    EXPECT_TRUE(CStringOpr::FindFile(path)) << CStringA(c.ids);
  }
  for (const Case& c : failures) {
    const CString path = dir_.File("bad.wmf");
    EXPECT_EQ(CString(c.want), Call(L"QN_SaveWmfImage", c.ids, path, c.width)) << CStringA(c.width);
    EXPECT_FALSE(CStringOpr::FindFile(path)) << CStringA(c.width);
  }
}

TEST_F(PictureRun, SaveWmfImageTakesThePreviewForNoIds) {
  JScript script;
  // The third line widens the common extent of the copied images to 40 by 10, so width 80 gives
  // height 80 * 10 / 40 = 20.
  ASSERT_EQ(1, CRunJImage::OutPutToImage(&out_->m_cDatabase, L"LINE=|=10=|=0,0,0=|=11=|=40,10,0"));
  script.m_cPreview.m_aImage.Copy(out_->m_cDatabase.m_aImage);
  RunningScript().m_pRunScript = &script;
  EXPECT_EQ(L"1|80|20", Call(L"QN_SaveWmfImage", L"", dir_.File("all.wmf"), L"80"));
  // The script is a local that is gone before TearDown runs, so the shared pointer to it is
  // cleared here.
  RunningScript().m_pRunScript = nullptr;
}

}  // namespace

}  // namespace script_office_functions_test
