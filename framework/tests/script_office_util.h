#pragma once
// Tests of the Office functions of scripts: calling a registered name as a
// script does, file bytes, and python-docx's reading of a saved document.
#include <gtest/gtest.h>

#include <afxole.h>
#include <shellapi.h>
#include <stdlib.h>

#include <STDGlobeInfo.h>
#include <run_command.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RunJScriptOut.h"
#include "RunningScript.h"
#include "ScriptTestUtil.h"

namespace officefn {

// Runs name; the results joined by "|" ("<untouched>" when the call left
// the caller's list alone).
inline CString Call(const wchar_t* name, CString p1 = CString(), CString p2 = CString(), CString p3 = CString(),
                    CString p4 = CString(), CString p5 = CString(), CString p6 = CString()) {
  CStringArray marker;
  marker.Add(L"<untouched>");
  STDGlobeInfo()->SetResult(marker);
  EXPECT_NE(0, STDGlobeInfo()->RunFunction(name, p1, p2, p3, p4, p5, p6)) << CStringA(name);
  CString all = STDGlobeInfo()->GetResult(0);
  for (int i = 1; !STDGlobeInfo()->GetResult(i).IsEmpty(); i++) all += L"|" + STDGlobeInfo()->GetResult(i);
  return all;
}

inline std::string ReadNative(const CString& path) {
  std::ifstream in(std::string(CStringA(path)), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteNative(const CString& path, const std::string& text) {
  std::ofstream(std::string(CStringA(path)), std::ios::binary) << text;
}

// What python-docx reads of a document: "P <text>" per paragraph, then
// "R <text> <size> <bold> <italic> <underline> <strike> <double strike>
// <subscript> <superscript> <colour>" per run with text, "S <width>
// <height>" per inline picture (points, rounded). Empty output with the
// checker's complaint when it cannot read the file.
inline std::string DocxDump(const std::string& folder, const std::string& docx) {
  const std::string script = folder + "/dump_docx.py";
  std::ofstream(script) << R"(import sys, docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print('P', p.text)
    for r in p.runs:
        if not r.text:
            continue
        f = r.font
        print('R', r.text, f.size.pt if f.size else None, f.bold, f.italic, f.underline, f.strike,
              f.double_strike, f.subscript, f.superscript, f.color.rgb if f.color and f.color.type else None)
for s in d.inline_shapes:
    print('S', round(s.width.pt), round(s.height.pt))
)";
  return ZkRunCommand("/usr/bin/python3 -W ignore '" + script + "' '" + docx + "' 2>&1");
}

// What openpyxl reads of a workbook's sheet (the active one when sheet is
// empty): "row,column=value" per cell with a value, in rows, whole numbers
// without a decimal point. Empty output
// with the checker's complaint when it cannot read the file.
inline std::string XlsxCells(const std::string& folder, const std::string& xlsx, const std::string& sheet = "") {
  const std::string script = folder + "/dump_xlsx.py";
  std::ofstream(script) << "import sys, openpyxl\n"
                           "wb = openpyxl.load_workbook(sys.argv[1])\n"
                           "ws = wb[sys.argv[2]] if len(sys.argv) > 2 and sys.argv[2] else wb.active\n"
                           "for row in ws.iter_rows():\n"
                           "    for c in row:\n"
                           "        v = c.value\n"
                           "        if isinstance(v, float) and v.is_integer():\n"
                           "            v = int(v)\n"
                           "        if v is not None:\n"
                           "            print('%d,%d=%s' % (c.row, c.column, v))\n";
  return ZkRunCommand("/usr/bin/python3 -W ignore '" + script + "' '" + xlsx + "' '" + sheet + "' 2>&1");
}

// A run under way: a fresh result is the running script's output, relative
// paths resolve in the test's own folder, which is the temporary folder too,
// and every shell call is recorded. With the office layer off, Word and
// Excel cannot be had and their warnings count as shown.
class OfficeRun : public ::testing::Test {
 protected:
  explicit OfficeRun(bool officeOn) : officeOn_(officeOn) {}
  void SetUp() override {
    if (const char* t = getenv("TMPDIR")) oldTmp_.reset(new std::string(t));
    setenv("TMPDIR", dir_.path.c_str(), 1);
    if (officeOn_) unsetenv("ZK_OFFICE_OFF");
    else setenv("ZK_OFFICE_OFF", "1", 1);
    RunningScript().m_bWordWarned = RunningScript().m_bExcelWarned = officeOn_ ? 0 : 1;
    AfxOleInit();
    oldCalls_ = ZkSetShellCallRecorder([this](const ZkShellCallW& c) { calls_.push_back(c); });
    out_.reset(new CRunJScriptOut);
    RunningScript().m_pCurOut = out_.get();
    RunningScript().m_sCurPath = dir_.File("run.qnf");
  }
  void TearDown() override {
    out_.reset();
    RunningScript().m_pCurOut = nullptr;
    RunningScript().m_pRunScript = nullptr;
    RunningScript().m_sCurPath.Empty();
    RunningScript().m_bWordWarned = RunningScript().m_bExcelWarned = 0;
    unsetenv("ZK_OFFICE_OFF");
    ZkSetShellCallRecorder(oldCalls_);
    if (oldTmp_) setenv("TMPDIR", oldTmp_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

  const bool officeOn_;
  st::TempDir dir_;
  std::unique_ptr<std::string> oldTmp_;
  std::unique_ptr<CRunJScriptOut> out_;
  ZkShellCallRecorder oldCalls_;
  std::vector<ZkShellCallW> calls_;
};

}  // namespace officefn
