// File and folder dialogs answered by a script, with the checks a user meets.
#include <afxdlgs.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "test_folder.h"

namespace {

// Runs file, folder, print and message dialogs without a user and checks the path, the questions
// asked on the way and the result. SetUp makes a fresh folder holding one file, a.txt, which the
// must-exist and overwrite checks depend on. Most tests queue answers in a CZkUiScript, used in
// order, and read its log afterwards; a few install an answerer directly to see the prompt's
// fields. The answerer is shared by the whole process, so those tests keep the one that
// ZkSetAnswerer returns and put it back.
class FileDlgTest : public ::testing::Test {
 protected:
  std::string dir;
  std::wstring wdir;
  void SetUp() override {
    dir = ZkMakeTestFolder("zkdlg");
    ASSERT_FALSE(dir.empty());
    // Copies byte by byte, which is right only while the folder's path is plain ASCII.
    wdir = std::wstring(dir.begin(), dir.end());
    FILE* f = fopen((dir + "/a.txt").c_str(), "w");
    fputs("x", f);
    fclose(f);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    (void)system(cmd.c_str());
  }
};

TEST_F(FileDlgTest, OpenAnswersAPathAndTheFilterIsShown) {
  CZkUiScript script;
  std::wstring filter;
  // Takes the place of the script's answerer for this one dialog, because the script does not show
  // the prompt's fields. The lambda refers to local variables, so it has to be replaced again
  // before the test ends.
  ZkAnswerer inner = ZkSetAnswerer([&](const ZkPrompt& p) {
    filter = p.fields.at(L"filter");
    ZkAnswer a;
    a.id = IDOK;
    a.text = L"a.txt";  // relative to the initial folder
    return a;
  });
  CFileDialog dlg(TRUE, L"txt", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, L"Text (*.txt)|*.txt|All (*.*)|*.*||");
  // The structure keeps a bare pointer into wdir, so the string must stay unchanged until DoModal
  // has returned.
  dlg.m_ofn.lpstrInitialDir = wdir.c_str();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ZkSetAnswerer(inner);
  EXPECT_EQ(filter, L"Text (*.txt)|*.txt|All (*.*)|*.*||");
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetPathName()), wdir + L"/a.txt");
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetFileName()), L"a.txt");
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetFileExt()), L"txt");
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetFileTitle()), L"a");
}

// A dialog that names no folder never opens in the program's working folder
// (a host started from a shell in a source checkout saved tables there): it
// opens in the documents folder, else home, and then where the user last
// picked a name; a relative name counts from the folder shown.
TEST_F(FileDlgTest, ADialogNamingNoFolderOpensInDocumentsThenWhereTheLastNameWasPicked) {
  const std::string home = dir + "/home", work = dir + "/work", other = dir + "/other";
  for (const std::string& d : {home, home + "/Documents", work, other}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
  // HOME and the working folder belong to the whole process, so both are remembered here and set
  // back before the checks.
  const char* oldHome = getenv("HOME");
  std::string keptHome = oldHome ? oldHome : "";
  char* oldCwd = getcwd(nullptr, 0);
  setenv("HOME", home.c_str(), 1);
  ASSERT_EQ(chdir(work.c_str()), 0);
  auto wide = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
  std::vector<std::wstring> shown;
  // One answer for each of the four dialogs. "t1" counts from the documents folder; the full path
  // then moves the remembered folder to other, so "t3" lands there. "t4" is asked after other has
  // been removed and falls back to documents.
  std::vector<std::wstring> answers = {L"t1", wide(other) + L"/t2.txt", L"t3", L"t4"};
  size_t next = 0;
  ZkAnswerer inner = ZkSetAnswerer([&](const ZkPrompt& p) {
    shown.push_back(p.fields.at(L"folder"));
    ZkAnswer a;
    a.id = IDOK;
    a.text = answers[next++];
    return a;
  });
  std::vector<std::wstring> saved;
  for (int i = 0; i < 3; ++i) {
    CFileDialog dlg(FALSE, L"txt", nullptr, OFN_OVERWRITEPROMPT, L"Text (*.txt)|*.txt||");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    saved.push_back((LPCTSTR)dlg.GetPathName());
  }
  // the folder the last name was in is gone: documents again
  ASSERT_EQ(rmdir(other.c_str()), 0);
  CFileDialog open(FALSE, L"txt", nullptr, 0, L"Text (*.txt)|*.txt||");
  EXPECT_EQ(open.DoModal(), IDOK);
  ZkSetAnswerer(inner);
  setenv("HOME", keptHome.c_str(), 1);
  if (oldCwd) (void)!chdir(oldCwd);
  free(oldCwd);
  const std::wstring docs = wide(home) + L"/Documents";
  EXPECT_EQ(shown, (std::vector<std::wstring>{docs, docs, wide(other), docs}));
  EXPECT_EQ(saved, (std::vector<std::wstring>{docs + L"/t1.txt", wide(other) + L"/t2.txt", wide(other) + L"/t3.txt"}));
  EXPECT_EQ(std::wstring((LPCTSTR)open.GetPathName()), docs + L"/t4.txt");
}

TEST_F(FileDlgTest, AMissingFileIsReportedAndAskedAgain) {
  CZkUiScript script;
  // One DoModal call uses all three answers: the missing file raises the message, and the dialog
  // then asks again by itself. The log therefore holds the dialog, the message and the dialog.
  script.FileAnswer((wdir + L"/missing.txt").c_str());
  script.MessageAnswer(IDOK);
  script.FileAnswer((wdir + L"/a.txt").c_str());
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
  dlg.m_ofn.lpstrTitle = L"Pick";
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(script.m_log.size(), 3u);
  EXPECT_EQ(script.m_log[0], L"open Pick");
  EXPECT_EQ(script.m_log[1].Left(8), L"message ");
  EXPECT_NE(script.m_log[1].Find(L"找不到文件"), -1);
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetFileName()), L"a.txt");
}

TEST_F(FileDlgTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  CZkUiScript script;
  // The extension is added before the check for an existing file, so "a" becomes a.txt and is
  // found. After No the dialog asks again, and "b" becomes b.txt, which does not exist and raises
  // no question.
  script.FileAnswer((wdir + L"/a").c_str());  // a.txt exists: replace?
  script.MessageAnswer(IDNO);
  script.FileAnswer((wdir + L"/b").c_str());
  CFileDialog dlg(FALSE, L"txt", L"a.txt", OFN_OVERWRITEPROMPT);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetPathName()), wdir + L"/b.txt");
  ASSERT_EQ(script.m_log.size(), 3u);
  // No title was set, so the log shows the default one for saving.
  EXPECT_EQ(script.m_log[0], L"save 另存为");
  EXPECT_NE(script.m_log[1].Find(L"已存在"), -1);
}

// A save proposing "*.mkf" (the list's pattern) taken as it is names no
// file: the dialog asks again, and the name then given is the file.
TEST_F(FileDlgTest, APatternAnsweredNamesNoFileAndIsAskedAgain) {
  for (const wchar_t* pattern : {L"*.mkf", L"?.mkf", L"表*"}) {
    CZkUiScript script;
    script.FileAnswer((wdir + L"/" + pattern).c_str());
    script.FileAnswer((wdir + L"/零件表").c_str());
    CFileDialog dlg(FALSE, L"mkf", L"*.mkf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    L"Morlacke File(*.mkf)|*.mkf ||");
    EXPECT_EQ(dlg.DoModal(), IDOK) << pattern;
    // Two entries mean that the dialog was shown twice with no message box between, so a pattern
    // is turned down silently.
    EXPECT_EQ(script.m_log.size(), 2u) << pattern;
    EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetPathName()), wdir + L"/零件表.mkf") << pattern;
  }
}

TEST_F(FileDlgTest, OnlyTheFirstThreeCharactersOfTheDefaultExtensionCount) {
  struct Case {
    const wchar_t* defExt;
    const wchar_t* answer;
    const wchar_t* path;
  };
  // "BMP " loses its blank as the fourth character and "jpeg" is cut to "jpe", while the shorter
  // "c" is used whole. "z.wmf" already has an extension and gets no second one.
  const Case cases[] = {
      {L"BMP ", L"x", L"x.BMP"},
      {L"jpeg", L"y", L"y.jpe"},
      {L"BMP ", L"z.wmf", L"z.wmf"},
      {L"c", L"w", L"w.c"},
  };
  for (const Case& c : cases) {
    CZkUiScript script;
    script.FileAnswer((wdir + L"/" + c.answer).c_str());
    CFileDialog dlg(FALSE, c.defExt, L"NewImage1", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    EXPECT_EQ(dlg.DoModal(), IDOK) << c.answer;
    EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetPathName()), wdir + L"/" + c.path);
  }
}

TEST_F(FileDlgTest, CancelAndNoAnswerGiveIdCancel) {
  {
    CZkUiScript script;
    script.Cancel();
    CFileDialog dlg(TRUE);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  // Nothing is queued this time, so the result comes from the empty script and not from an
  // explicit cancel.
  CZkUiScript script;
  CFileDialog dlg(TRUE);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(FileDlgTest, MultipleSelectionListsTheFolderThenTheNames) {
  CZkUiScript script;
  // Neither file exists in the test folder. The names are accepted because the dialog is opened
  // without OFN_FILEMUSTEXIST.
  script.FileAnswer(std::vector<CString>{(wdir + L"/x.qnf").c_str(), (wdir + L"/y.qnf").c_str()});
  CFileDialog dlg(TRUE, L"qnf", nullptr, OFN_ALLOWMULTISELECT | OFN_EXPLORER);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  std::vector<std::wstring> got;
  POSITION pos = dlg.GetStartPosition();
  while (pos) got.push_back((LPCTSTR)dlg.GetNextPathName(pos));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], wdir + L"/x.qnf");
  EXPECT_EQ(got[1], wdir + L"/y.qnf");
  // a buffer too small fails with FNERR_BUFFERTOOSMALL and the size needed
  wchar_t small[8] = {0};
  CFileDialog dlg2(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_EXPLORER);
  // Replaces the dialog's own buffer with one of 8 characters, too short for the folder and two
  // names. The answer is still a choice of files, yet DoModal reports IDCANCEL, and just the
  // extended error tells this from a real cancel.
  dlg2.m_ofn.lpstrFile = small;
  dlg2.m_ofn.nMaxFile = 8;
  script.FileAnswer(std::vector<CString>{(wdir + L"/x.qnf").c_str(), (wdir + L"/y.qnf").c_str()});
  EXPECT_EQ(dlg2.DoModal(), IDCANCEL);
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
  // After this failure the start of the buffer holds a 16-bit size instead of text, so it is
  // copied out as bytes. It must be more than the 8 characters offered.
  WORD need = 0;
  memcpy(&need, small, sizeof need);
  EXPECT_GT(need, 8);
}

TEST_F(FileDlgTest, FolderPicker) {
  CZkUiScript script;
  script.FolderAnswer(wdir.c_str());
  // The starting folder differs from the answer, so the path checked below can only come from the
  // answer.
  CFolderPickerDialog dlg(L"/tmp");
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(std::wstring((LPCTSTR)dlg.GetPathName()), wdir);
  EXPECT_EQ(script.m_log.back().Left(7), L"folder ");
}

// Headless with no answerer installed: every question ends at once with its
// cancel (or its default button) and says on standard error what was asked.
TEST_F(FileDlgTest, WithoutAnAnswerNorAScreenQuestionsEndAtOnceAndSayWhatWasAsked) {
  // On a screen these dialogs would wait for a user, so the test stops here rather than hang.
  ASSERT_FALSE(ZkOnScreen());
  ZkAnswerer previous = ZkSetAnswerer(nullptr);
  ::testing::internal::CaptureStderr();
  CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, L"Scripts (*.qnf)|*.qnf||");
  open.m_ofn.lpstrTitle = L"Open a script";
  INT_PTR openResult = open.DoModal();
  CFolderPickerDialog folder(wdir.c_str());
  folder.m_ofn.lpstrTitle = L"Pick the folder";
  INT_PTR folderResult = folder.DoModal();
  // The second of the buttons Yes and No is the default, so IDNO shows that the default is taken
  // and not simply the first button.
  int box = ::MessageBoxW(nullptr, L"Replace the drawing?", L"Saving", MB_YESNO | MB_DEFBUTTON2);
  CPrintDialog print(FALSE);
  INT_PTR printResult = print.DoModal();
  std::string err = ::testing::internal::GetCapturedStderr();
  ZkSetAnswerer(previous);
  // The device context from a print dialog belongs to the caller, which has to delete it.
  if (print.GetPrinterDC()) ::DeleteDC(print.GetPrinterDC());
  EXPECT_EQ(openResult, IDCANCEL);
  EXPECT_EQ(folderResult, IDCANCEL);
  EXPECT_EQ(box, IDNO);
  EXPECT_EQ(printResult, IDOK) << "headless printing keeps writing its PDF";
  for (const char* asked : {"Open a script", "Pick the folder", "Saving: Replace the drawing?"})
    EXPECT_NE(err.find(asked), std::string::npos) << asked << " in: " << err;
}

}  // namespace
