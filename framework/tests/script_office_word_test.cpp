// Word output of scripts: the Word functions writing the run result's
// document, the result presenting it, and the plain path without Word.
// Saved documents are read back by python-docx and by our own reader.
#include <gtest/gtest.h>

#include <afxext.h>
#include <afxole.h>
#include <richmodel.h>
#include <shellapi.h>
#include <word.h>
#include <worddoc.h>
#include <zkwin.h>

#include <JDatabase.h>
#include <JImage.h>
#include <StringOpr.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RunJImage.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "ScriptTestUtil.h"
#include "script_office_util.h"

namespace script_office_word_test {

namespace {

using officefn::Call;
using officefn::DocxDump;
using officefn::ReadNative;
using officefn::WriteNative;

std::string Native(const CString& path) { return std::string(CStringA(path)); }

// The report bytes as the file they were read from.
std::string ReportFile(const CByteArray& report) {
  CMemFile mem;
  EXPECT_EQ(1, CStringOpr::SaveByteArrayToFile(report, mem));
  std::string bytes(static_cast<size_t>(mem.GetLength()), '\0');
  mem.SeekToBegin();
  if (!bytes.empty()) mem.Read(&bytes[0], static_cast<UINT>(bytes.size()));
  return bytes;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}

// A run under way with Word at hand.
class WordRun : public officefn::OfficeRun {
 protected:
  WordRun() : OfficeRun(true) {}
  // Saves the output document through the script function and answers
  // python-docx's reading of it.
  std::string SaveAndDump(const char* name) {
    Call(L"QN_wordSave", CString(name));
    return DocxDump(dir_.path, Native(dir_.File(name)));
  }
  // Our own reader's text of a saved document.
  std::wstring ReadBack(const char* name) {
    zkwd::WdDocument doc;
    doc.Load(Native(dir_.File(name)));
    return doc.VisibleText();
  }
  void Report(int mode) {
    JAction act;
    act.m_nKind = 1;
    out_->m_aAction.Add(act);
    out_->m_nCurAct = 0;
    out_->m_nOutMode = mode;
  }
  // Files of the temporary folder whose names end with suffix.
  int TempFiles(const wchar_t* suffix) {
    CStringArray files;
    CStringOpr::getFilesInFolder(CString(dir_.path.c_str()), files, 1, CString());
    int n = 0;
    for (INT_PTR i = 0; i < files.GetSize(); i++)
      if (files[i].Right(static_cast<int>(wcslen(suffix))) == suffix) n++;
    return n;
  }
};

TEST_F(WordRun, TextReplacedTagsAndFontsReachTheSavedDocument) {
  Call(L"QN_wordAdd", L"计算书 <NAME>\r");
  Call(L"QN_wordAdd", L"alpha bravo charlie delta echo foxtrot golf hotel india juliet\r");
  EXPECT_EQ(L"<untouched>", Call(L"QN_wordReplace", L"<name>", L"Beam A"));  // case ignored as Word does
  // python-docx's run: text, size, bold, italic, underline, strike, double
  // strike, subscript, superscript, colour
  struct Case {
    const wchar_t* word;
    const wchar_t* property;
    const wchar_t* value;
    const char* run;
  } cases[] = {
      {L"alpha", L"size", L"14", "R alpha 14.0 None None None None None None None None"},
      {L"bravo", L"SIZE", L"9", "R bravo 9.0 None None None None None None None None"},
      {L"charlie", L"color", L"6", "R charlie None None None None None None None None FF0000"},
      {L"delta", L"粗体", L"1", "R delta None True None None None None None None None"},
      {L"echo", L"italic", L"1", "R echo None None True None None None None None None"},
      {L"foxtrot", L"下划线", L"1", "R foxtrot None None None True True False True False None"},
      {L"golf", L"super", L"1", "R golf None None None None None None False True None"},
      {L"hotel", L"strike", L"2", "R hotel None None None None False True None None None"},
      {L"india", L"字高", L"12", "R india 12.0 None None None None None None None None"},
      {L"juliet", L"nothing", L"1", "juliet None None None None None None None None None"},
      {L"absent", L"bold", L"1", ""},  // no occurrence: nothing changes
  };
  for (const Case& c : cases) EXPECT_EQ(L"<untouched>", Call(L"QN_wordFont", c.word, c.property, c.value));
  // Appended at the end whatever the selection was before.
  Call(L"QN_wordAdd", L"tail");
  const std::string dump = SaveAndDump("report.docx");
  EXPECT_NE(std::string::npos, dump.find("P 计算书 Beam A\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("P tail\n")) << dump;
  for (const Case& c : cases) {
    if (!*c.run) continue;
    EXPECT_NE(std::string::npos, dump.find(std::string(c.run) + "\n")) << c.run << "\n" << dump;
  }
  // Only the run of each word is formatted.
  EXPECT_EQ(1u, Count(dump, " True None None None None None None None\n")) << dump;  // bold once
  const std::wstring text = ReadBack("report.docx");
  EXPECT_NE(std::wstring::npos, text.find(L"计算书 Beam A\r"));
  EXPECT_EQ(std::wstring::npos, text.find(L"<NAME>"));
}

TEST_F(WordRun, PicturesOfImagesAtTheEndAndInPlaceOfATag) {
  JDatabase& db = out_->m_cDatabase;
  ASSERT_EQ(1, CRunJImage::OutPutToImage(&db, L"LINE=|=10=|=0,0,0=|=11=|=20,10,0"));
  JDatabase preview;
  ASSERT_EQ(1, CRunJImage::OutPutToImage(&preview, L"LINE=|=10=|=0,0,0=|=11=|=40,10,0"));
  JScript script;
  script.m_cPreview.m_aImage.Copy(preview.m_aImage);
  RunningScript().m_pRunScript = &script;

  Call(L"QN_wordAdd", L"before [PIC] middle [PIC] after\r");
  // Ids joined by ":", a missing one skipped; the size follows the extent.
  EXPECT_EQ(L"<untouched>", Call(L"QN_wordReplaceImage", L"[PIC]", L"99:1", L"100"));
  // No ids: the preview images.
  EXPECT_EQ(L"<untouched>", Call(L"QN_wordAddImage", L"", L"80"));
  // A picture that cannot be made inserts nothing.
  Call(L"QN_wordAddImage", L"1", L"-5");
  Call(L"QN_wordReplaceImage", L"after", L"1", L"-5");
  const std::string dump = SaveAndDump("pictures.docx");
  EXPECT_EQ(2u, Count(dump, "S 100 50\n")) << dump;
  EXPECT_EQ(1u, Count(dump, "S 80 20\n")) << dump;
  EXPECT_EQ(3u, Count(dump, "S ")) << dump;
  EXPECT_EQ(std::string::npos, dump.find("[PIC]")) << dump;
  EXPECT_NE(std::string::npos, dump.find("after")) << dump;
  EXPECT_EQ(0, TempFiles(L"~ZkQnWmf.wmf"));
}

TEST_F(WordRun, InsertingADocumentThatHoldsTheTagEnds) {
  {
    zkwd::WdDocument part;
    part.SetText(0, 0, L"part <T>");
    WriteNative(dir_.File("part.docx"), part.SaveDocx());
  }
  Call(L"QN_wordAdd", L"a <T> b <T> c");
  Call(L"QN_wordInsert", L"part.docx", L"<T>");
  Call(L"QN_wordInsert", L"missing.docx", L"<T>");  // nothing
  Call(L"QN_wordOpen", L"part.docx");               // appended at the end
  Call(L"QN_wordOpen", L"missing.docx");
  SaveAndDump("inserted.docx");
  const std::wstring saved = ReadBack("inserted.docx");
  // one insertion per original tag, and the appended copy
  EXPECT_EQ(3u, Count(Native(CString(saved.c_str())), "part")) << Native(CString(saved.c_str()));
  EXPECT_EQ(3u, Count(Native(CString(saved.c_str())), "<T>")) << Native(CString(saved.c_str()));
  EXPECT_EQ(0u, Count(Native(CString(saved.c_str())), "a <T>"));
  // the source documents were closed again
  _WordApplication app = out_->GetWordApp();
  WordDocuments docs(app.GetDocuments());
  EXPECT_EQ(1, docs.GetCount());
}

TEST_F(WordRun, TheOutputDocumentOpenedFromItsOwnFileStaysOpen) {
  Call(L"QN_wordAdd", L"one <T>");
  Call(L"QN_wordSave", L"self.docx");
  Call(L"QN_wordOpen", L"self.docx");          // appended to itself
  Call(L"QN_wordInsert", L"self.docx", L"<T>");  // each of its two tags once
  Call(L"QN_wordAdd", L"end");
  SaveAndDump("again.docx");
  const std::string text = Native(CString(ReadBack("again.docx").c_str()));
  EXPECT_EQ(6u, Count(text, "one")) << text;
  EXPECT_EQ(4u, Count(text, "<T>")) << text;
  EXPECT_NE(std::string::npos, text.find("end\r")) << text;
}

TEST_F(WordRun, SavingOverAnExistingFileAsksAndKeepsItOnFailure) {
  Call(L"QN_wordAdd", L"new report");
  const CString path = dir_.File("kept.docx");
  struct Case {
    int answer;
    int failSave;
    bool replaced;
  } cases[] = {
      {IDNO, 0, false},
      {IDYES, 1, false},  // the failed save leaves the old file whole
      {IDYES, 0, true},
  };
  for (const Case& c : cases) {
    WriteNative(path, "old");
    ZkScriptedAnswers answers;
    answers.push(c.answer);
    ZkFailNextSaves(c.failSave);
    Call(L"QN_wordSave", L"kept.docx");
    ZkFailNextSaves(0);
    // the question, and a failed save's report
    ASSERT_EQ(c.failSave ? 2u : 1u, answers.shown().size());
    EXPECT_NE(std::wstring::npos, answers.shown()[0].text.find(L"已存在"));
    if (c.replaced) {
      EXPECT_NE(std::string::npos, DocxDump(dir_.path, Native(path)).find("P new report\n"));
    } else {
      EXPECT_EQ("old", ReadNative(path)) << c.answer;
    }
  }
}

TEST_F(WordRun, PreviewKeepsTheReportAsRichTextWithItsPicture) {
  ASSERT_EQ(1, CRunJImage::OutPutToImage(&out_->m_cDatabase, L"LINE=|=10=|=0,0,0=|=11=|=20,10,0"));
  Report(1);
  Call(L"QN_wordAdd", L"长度 = 5\r");
  Call(L"QN_wordAddImage", L"1", L"60");
  EXPECT_EQ(1, out_->ShowReusltData());
  const std::string rtf = ReportFile(out_->m_aReport);
  ZkRichDoc doc;
  ASSERT_TRUE(ZkRtfRead(rtf, &doc)) << rtf.substr(0, 200);
  EXPECT_EQ(0u, doc.text.find(L"长度 = 5\r"));
  ASSERT_EQ(1u, doc.pictures.size());
  EXPECT_NEAR(60 * 20, doc.pictures[0]->width, 20);
  EXPECT_NEAR(30 * 20, doc.pictures[0]->height, 20);
  EXPECT_EQ(0, TempFiles(L"~QnZkTemp.rtf"));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(WordRun, ShownReportIsHandedToTheUserInWord) {
  Report(0);
  Call(L"QN_wordAdd", L"shown report");
  EXPECT_EQ(1, out_->ShowReusltData());
  EXPECT_EQ(nullptr, out_->m_cWordApp.m_lpDispatch);
  ASSERT_EQ(1u, calls_.size());
  EXPECT_EQ(L"open", calls_[0].verb);
  const std::string file = ZkNativePath(calls_[0].file);
  EXPECT_NE(std::string::npos, DocxDump(dir_.path, file).find("P shown report\n"));
  EXPECT_EQ(0, out_->m_aReport.GetSize());
}

TEST_F(WordRun, CustomEntityModePresentsNothing) {
  Report(2);
  Call(L"QN_wordAdd", L"x");
  EXPECT_EQ(1, out_->ShowReusltData());
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(0, out_->m_aReport.GetSize());
  EXPECT_NE(nullptr, out_->m_cWordApp.m_lpDispatch);  // closed on reset
}

TEST_F(WordRun, ResetClosesAndQuitsTheStartedWord) {
  _WordApplication app = out_->GetWordApp();
  ASSERT_NE(nullptr, app.m_lpDispatch);
  WordDocuments docs(app.GetDocuments());
  EXPECT_EQ(1, docs.GetCount());  // the result's own document
  out_->Reset();
  EXPECT_EQ(nullptr, out_->m_cWordApp.m_lpDispatch);
  EXPECT_EQ(nullptr, out_->m_cWordDoc.m_lpDispatch);
  bool quit = false;
  try {
    app.GetVisible();
  } catch (CException* e) {
    e->Delete();
    quit = true;
  }
  EXPECT_TRUE(quit);
  EXPECT_TRUE(calls_.empty());  // nothing handed over
}

TEST_F(WordRun, AssignedResultsDoNotShareWord) {
  _WordApplication app = out_->GetWordApp();
  CRunJScriptOut other;
  other = *out_;
  EXPECT_EQ(nullptr, other.m_cWordApp.m_lpDispatch);
  EXPECT_EQ(nullptr, other.m_cWordDoc.m_lpDispatch);
  *out_ = *out_;
  EXPECT_EQ(app.m_lpDispatch, out_->m_cWordApp.m_lpDispatch);
}

// Without Word: the plain path and the warning shown once.
TEST_F(WordRun, WithoutWordTheReportIsPlainTextAndTheWarningComesOnce) {
  setenv("ZK_OFFICE_OFF", "1", 1);
  ZkScriptedAnswers answers;
  Report(1);
  Call(L"QN_wordAdd", L"plain ");
  Call(L"QN_wordFont", L"plain", L"bold", L"1");
  Call(L"QN_wordAdd", L"report");
  EXPECT_EQ(L"plain report", out_->m_sPlainOut);
  EXPECT_EQ(1, out_->ShowReusltData());
  EXPECT_EQ("plain report\r\n", ReportFile(out_->m_aReport));
  EXPECT_EQ(0, TempFiles(L"~QnZkTemp.txt"));

  CRunJScriptOut second;
  second.m_aAction.Copy(out_->m_aAction);
  second.m_nCurAct = 0;
  second.m_sPlainOut = L"shown";
  EXPECT_EQ(1, second.ShowReusltData());
  ASSERT_EQ(1u, calls_.size());
  EXPECT_EQ(L"open", calls_[0].verb);
  EXPECT_EQ(1, TempFiles(L"~QnZkTemp.txt"));  // the file handed over stays

  const std::vector<ZkPrompt> shown = answers.shown();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(L"请检查是否正确安装了Microsoft Office Word软件!", shown[0].text);
  // Once the running-script state forgets the warning, it comes again.
  RunningScript().m_bWordWarned = 0;
  EXPECT_EQ(nullptr, second.GetWordApp().m_lpDispatch);
  EXPECT_EQ(2u, answers.shown().size());
}

// The run has ended when its result is presented: the result's own status
// bar shows the presentation, and a report without Word reaches the opener
// in every mode but the preview.
TEST_F(WordRun, PresentationShowsOnTheResultsBarAndHandsThePlainReportOver) {
  setenv("ZK_OFFICE_OFF", "1", 1);
  RunningScript().m_bWordWarned = 1;
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AFX_WND, L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, 0));
  CStatusBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  const UINT ids[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
  bar.SetIndicators(ids, 3);
  struct Case {
    int mode;
    size_t handedOver;
  } cases[] = {{0, 1}, {1, 0}, {2, 1}};
  for (const Case& c : cases) {
    calls_.clear();
    bar.SetPaneText(1, L"");
    CRunJScriptOut out;
    JAction act;
    act.m_nKind = 1;
    out.m_aAction.Add(act);
    out.m_nCurAct = 0;
    out.m_nOutMode = c.mode;
    out.m_sPlainOut = L"text";
    out.m_pStatusBar = &bar;
    ASSERT_EQ(nullptr, RunningScript().m_pStatusBar);
    EXPECT_EQ(1, out.ShowReusltData());
    EXPECT_EQ(CString(L"执行...结果显示..."), bar.GetPaneText(1)) << c.mode;
    EXPECT_EQ(CString(), bar.GetPaneText(0));
    EXPECT_EQ(nullptr, RunningScript().m_pStatusBar);
    ASSERT_EQ(c.handedOver, calls_.size()) << c.mode;
    if (c.handedOver) {
      EXPECT_EQ(SW_SHOWMAXIMIZED, calls_[0].show);
      CStringArray lines;
      ASSERT_EQ(1, CStringOpr::LoadTextFile(lines, CString(calls_[0].file.c_str())));
      ASSERT_EQ(1, lines.GetSize());
      EXPECT_EQ(CString(L"text"), lines[0]);
    }
  }
  frame.DestroyWindow();
}

}  // namespace

}  // namespace script_office_word_test
