// The report sample run by QN_RUN in the host, as a user runs it from the
// staged samples: its own wordSave writes the report beside the script,
// and python-docx reads the text, the replaced tag, the formatted word and
// the picture back; its own excelSave writes the table, which openpyxl
// reads back.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <libgen.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "host_install.h"

namespace report_sample_host_test {

namespace {

std::string baseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

class ReportSampleInHost : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(install.ok);
    // Word hands the shown report to the desktop's opener: with no desktop
    // nothing is started.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
      if (const char* v = getenv(name)) {
        saved.emplace_back(name, v);
        unsetenv(name);
      }
  }
  void TearDown() override {
    for (const auto& s : saved) setenv(s.first.c_str(), s.second.c_str(), 1);
  }
  std::string run(const std::string& commands) {
    int status = -1;
    const std::string out = install.runHost("ARXLOAD " + install.program(baseName(ZK_PRAVIK_MODULE)) + "\nARXLOAD " +
                                                install.program(baseName(ZK_QUENNIT_MODULE)) + "\n" + commands,
                                            {install.work.file("out.dxf")}, status);
    EXPECT_EQ(0, status) << out;
    return out;
  }
  PrivateInstall install{ZK_QUENNIT_MODULE};
  std::vector<std::pair<std::string, std::string>> saved;
};

}  // namespace

TEST_F(ReportSampleInHost, TheSampleWritesItsReportDocument) {
  const std::string out = run("QN_RUN\nSupport\\Sample\\beam_report.qnf\n\n");
  EXPECT_EQ(std::string::npos, out.find("运行失败")) << out;
  const std::string docx = install.file("Support/Sample/beam_report.docx");
  std::string said;
  ASSERT_EQ(0, runPython("import docx\n"
                         "d = docx.Document('" + docx + "')\n"
                         "texts = [p.text for p in d.paragraphs]\n"
                         "assert texts[:4] == ['简支梁计算书 KL-1', '跨度 L = 6000 mm', '均布荷载 q = 12.5 kN/m',\n"
                         "                     '跨中弯矩 M = qL^2/8 = 56.25 kN·m'], texts\n"
                         "bold = [r.text for p in d.paragraphs for r in p.runs if r.bold]\n"
                         "assert bold == ['跨中弯矩'], bold\n"
                         "shapes = list(d.inline_shapes)\n"
                         "assert len(shapes) == 1 and round(shapes[0].width.pt) == 300, [s.width.pt for s in shapes]\n"
                         "assert shapes[0].height.pt > 0\n"
                         "print('ok')\n",
                         said))
      << said << out;
  EXPECT_EQ("ok\n", said);
}

TEST_F(ReportSampleInHost, TheSampleWritesItsTableWorkbook) {
  const std::string out = run("QN_RUN\nSupport\\Sample\\beam_report.qnf\n\n");
  EXPECT_EQ(std::string::npos, out.find("运行失败")) << out;
  const std::string xlsx = install.file("Support/Sample/beam_report.xlsx");
  std::string said;
  ASSERT_EQ(0, runPython("import openpyxl\n"
                         "ws = openpyxl.load_workbook('" + xlsx + "').active\n"
                         "rows = [[c.value for c in r] for r in ws.iter_rows()]\n"
                         "assert rows == [['项目', '符号', '数值', '单位'], ['跨度', 'L', 6000, 'mm'],\n"
                         "                ['均布荷载', 'q', 12.5, 'kN/m'], ['跨中弯矩', 'M', 56.25, 'kN·m']], rows\n"
                         "print('ok')\n",
                         said))
      << said << out;
  EXPECT_EQ("ok\n", said);
}

}  // namespace report_sample_host_test
