// The report sample run end to end: its text, replaced tag, formatted word
// and picture reach the saved document (read by python-docx), and the
// preview keeps the report as rich text; without Word the same run writes
// its plain text.
#include <gtest/gtest.h>

#include <afxole.h>
#include <richmodel.h>
#include <shellapi.h>
#include <zkwin.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RunJScript.h"
#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "SampleScripts.h"
#include "StringOpr.h"
#include "script_frame_test_util.h"
#include "script_office_util.h"
#include "source_dir.h"

namespace script_report_sample_test {

namespace {

std::string Utf8(const CString& s) { return ZkToUtf8(static_cast<LPCWSTR>(s)); }

// Fixture that points the process's temporary directory and shell calls at the test's own tree,
// builds the sample script there, and undoes these process-wide settings afterwards, since later
// tests share them.
class ReportSample : public frametest::PreludeTree {
 protected:
  void SetUp() override {
    frametest::PreludeTree::SetUp();
    if (HasFatalFailure()) return;
    tmp_ = Native("tmp/x");
    // Cuts the two characters "/x" off again, so TMPDIR names the directory itself: ".../tmp/x"
    // becomes ".../tmp".
    tmp_ = tmp_.substr(0, tmp_.size() - 2);
    // The value is copied because the pointer from getenv may not survive the setenv below. A null
    // oldTmp_ means the variable was unset, which TearDown tells apart from an empty value.
    if (const char* t = getenv("TMPDIR")) oldTmp_.reset(new std::string(t));
    setenv("TMPDIR", tmp_.c_str(), 1);
    AfxOleInit();
    // The recorder captures this, so the previous one must be put back before the fixture is
    // destroyed.
    oldCalls_ = ZkSetShellCallRecorder([this](const ZkShellCallW& c) { calls_.push_back(c); });
    Native("Support/Sample/x");
    sampleDir_ = CString((root_ + "/Support/Sample").c_str());
    CString error;
    ASSERT_EQ(1, MakeSampleFile(CString((zkTestSourceDir() + "/framework/script/samples/beam_report.txt").c_str()),
                                sampleDir_, error))
        << Utf8(error);
  }
  void TearDown() override {
    ZkSetShellCallRecorder(oldCalls_);
    unsetenv("ZK_OFFICE_OFF");
    if (oldTmp_) setenv("TMPDIR", oldTmp_->c_str(), 1);
    else unsetenv("TMPDIR");
    RunningScript().m_bWordWarned = 0;
    RunningScript().m_bExcelWarned = 0;
    frametest::PreludeTree::TearDown();
  }
  // Answers -1 when the sample cannot be read, otherwise the result of the run, where the tests
  // expect 1. The output object is rebuilt from the loaded script, so its mode is set after that
  // assignment, which would overwrite it.
  int Run(CRunJScriptOut& out, JScript& script) {
    const CString path = sampleDir_ + L"/beam_report.qnf";
    if (!script.ReadFile(path)) return -1;
    out = CRunJScriptOut(script);
    out.m_nOutMode = 1;
    return CRunJScript::ExecuteScript(script, out);
  }
  std::string tmp_;
  std::unique_ptr<std::string> oldTmp_;
  CString sampleDir_;
  ZkShellCallRecorder oldCalls_;
  std::vector<ZkShellCallW> calls_;
};

TEST_F(ReportSample, WritesTheReportDocumentAndKeepsItsPreview) {
  JScript script;
  CRunJScriptOut out;
  ASSERT_EQ(1, Run(out, script)) << Utf8(out.m_sError);
  const std::string docx = root_ + "/Support/Sample/beam_report.docx";
  const std::string dump = officefn::DocxDump(root_, docx);
  // The moment follows from the sample's inputs: with the span in metres, 12.5 * 6 * 6 / 8 =
  // 56.25. The dump is added to the message because a missing line says little alone.
  for (const char* line : {"P 简支梁计算书 KL-1\n", "P 跨度 L = 6000 mm\n", "P 均布荷载 q = 12.5 kN/m\n",
                           "P 跨中弯矩 M = qL^2/8 = 56.25 kN·m\n", "R 跨中弯矩 None True None", "S 300 "})
    EXPECT_NE(std::string::npos, dump.find(line)) << line << "\n" << dump;
  EXPECT_EQ(std::string::npos, dump.find("<编号>")) << dump;
  // The preview: the same report as rich text, with its picture.
  CMemFile mem;
  ASSERT_EQ(1, CStringOpr::SaveByteArrayToFile(out.m_aReport, mem));
  std::string rtf(static_cast<size_t>(mem.GetLength()), '\0');
  // Saving leaves the position at the end of the memory file, so without the rewind the read would
  // yield no bytes.
  mem.SeekToBegin();
  if (!rtf.empty()) mem.Read(&rtf[0], static_cast<UINT>(rtf.size()));
  ZkRichDoc doc;
  ASSERT_TRUE(ZkRtfRead(rtf, &doc));
  // A find result of 0 demands that the report starts with this text, not just that it contains
  // it; paragraphs end in a carriage return.
  EXPECT_EQ(0u, doc.text.find(L"简支梁计算书 KL-1\r跨度 L = 6000 mm\r"));
  EXPECT_EQ(1u, doc.pictures.size());
  EXPECT_TRUE(calls_.empty());
  // The table, saved by the script's own excelSave.
  EXPECT_EQ(
      "1,1=项目\n1,2=符号\n1,3=数值\n1,4=单位\n"
      "2,1=跨度\n2,2=L\n2,3=6000\n2,4=mm\n"
      "3,1=均布荷载\n3,2=q\n3,3=12.5\n3,4=kN/m\n"
      "4,1=跨中弯矩\n4,2=M\n4,3=56.25\n4,4=kN·m\n",
      officefn::XlsxCells(root_, root_ + "/Support/Sample/beam_report.xlsx"));
}

TEST_F(ReportSample, WithoutWordTheReportIsPlainText) {
  // Must be set before the run; TearDown removes it so that later tests are not affected.
  setenv("ZK_OFFICE_OFF", "1", 1);
  RunningScript().m_bWordWarned = 1;
  RunningScript().m_bExcelWarned = 1;
  JScript script;
  CRunJScriptOut out;
  ASSERT_EQ(1, Run(out, script)) << Utf8(out.m_sError);
  CStringArray lines;
  ASSERT_EQ(1, CStringOpr::LoadTextFile(lines, sampleDir_ + L"/beam_report.docx"));
  // The four paragraphs are parted by carriage returns alone, so the loader gives them back as one
  // line.
  ASSERT_EQ(1, lines.GetSize());
  EXPECT_EQ(CString(L"简支梁计算书 KL-1\r跨度 L = 6000 mm\r均布荷载 q = 12.5 kN/m\r跨中弯矩 M = qL^2/8 = 56.25 kN·m\r"),
            lines[0]);
  // The table's values went to the plain text after the save; no workbook.
  EXPECT_NE(-1, out.m_sPlainOut.Find(L"项目符号数值单位跨度L6000mm均布荷载q12.5kN/m跨中弯矩M56.25kN·m"))
      << Utf8(out.m_sPlainOut);
  EXPECT_FALSE(CStringOpr::FindFile(sampleDir_ + L"/beam_report.xlsx"));
}

}  // namespace

}  // namespace script_report_sample_test
