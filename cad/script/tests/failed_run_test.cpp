// Failed script runs as a user meets them, through QN_RUN in the host and
// through scripts/run: the run's error with its script line on the command
// line and in the host's output, a failed command (exit 1), and no drawing
// saved.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <libgen.h>
#include <sys/stat.h>

#include "JScript.h"
#include "SampleScripts.h"
#include "host_install.h"
#include "zkwin.h"

namespace failed_run_test {

namespace {

struct Failing {
  const char* file;    // the script file given to the run
  const char* source;  // sample text of the script; "!" first: plain text written as it is; null: no file
  const char* error;   // what the error line says
  int line;            // its script line; 0: the file itself is at fault
};

const Failing kFailing[] = {
    {"syntax.qnf",
     "action 绘制\nline(point(0, 0), point(1, 0), \"0\", 1);\n\ndouble h = 2\nline(point(0, 0), point(0, h), \"0\", 1);\n",
     "expected ';'", 3},
    {"divide.qnf", "action 绘制\nint z = 0;\nint q = 1 / z;\nline(point(0, 0), point(q, 0), \"0\", 1);\n",
     "Error: division by zero", 2},
    {"null.qnf", "action 绘制\nline(point(0, 0), point(1, 0), \"0\", 1);\nint* p = 0;\n*p = 1;\n",
     "Error: segmentation violation", 3},
    {"throw.qnf", "action 绘制\nline(point(0, 0), point(1, 0), \"0\", 1);\nthrow 7;\n",
     "Error: Exception thrown by the script", 2},
    {"exit.qnf", "action 绘制\nline(point(0, 0), point(1, 0), \"0\", 1);\nexit(3);\n", "Error: script called exit(3)", 2},
    {"caller.qnf", "action 绘制\nline(point(0, 0), point(1, 0), \"0\", 1);\njcall(\"rail.qnf\", 0, \"\");\n",
     "rail.qnf): not found", 2},
    {"absent.qnf", nullptr, "absent.qnf: not found", 0},
    {"plain.qnf", "!line(point(0, 0), point(1, 0), \"0\", 1);\n", "plain.qnf: not a script file", 0},
};

std::string baseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Writes the case's script into the folder (nothing for a missing file).
void writeCase(const Failing& c, const std::string& folder) {
  if (!c.source) return;
  const std::string path = folder + "/" + c.file;
  if (c.source[0] == '!') {
    writeText(path, c.source + 1);
    return;
  }
  JScript s;
  CString error;
  ASSERT_EQ(1, BuildSampleScript(CString(ZkFromUtf8(c.source).c_str()), s, error)) << ZkToUtf8((LPCWSTR)error);
  JAction& a = s.m_aAction.ElementAt(0);
  a.m_bDragDraw = a.m_bEntityDraw = a.m_bDragEnd = 0;
  ASSERT_EQ(1, s.SaveNoEncryptFile(CString(ZkFromUtf8(path).c_str())));
}

// The output's line that holds the error carries the script line, and the
// run never asked to update the software.
void expectError(const Failing& c, const std::string& out) {
  const size_t at = out.find(c.error);
  ASSERT_NE(std::string::npos, at) << out;
  const size_t begin = out.rfind('\n', at) + 1;
  const std::string line = out.substr(begin, out.find('\n', at) - begin);
  if (c.line) {
    EXPECT_NE(std::string::npos, line.find("LINE:" + std::to_string(c.line))) << line;
  }
  EXPECT_EQ(std::string::npos, out.find("Quennit需要更新")) << out;
}

int saveCount(const std::string& path) {
  JScript s;
  return s.ReadFile(CString(ZkFromUtf8(path).c_str()), 0) ? s.m_nSaveCount : -1;
}

class FailedRun : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(install.ok); }
  std::string run(const std::string& commands, int& status) {
    return install.runHost("ARXLOAD " + install.program(baseName(ZK_PRAVIK_MODULE)) + "\nARXLOAD " +
                               install.program(baseName(ZK_QUENNIT_MODULE)) + "\n" + commands,
                           {dxf()}, status);
  }
  std::string dxf() const { return install.work.file("out.dxf"); }
  PrivateInstall install{ZK_QUENNIT_MODULE};
};

}  // namespace

TEST_F(FailedRun, QnRunSaysTheErrorWithItsLineFailsTheCommandAndSavesNothing) {
  const std::string folder = install.file("Support/Sample");
  for (const Failing& c : kFailing) {
    SCOPED_TRACE(c.file);
    writeCase(c, folder);
    const int before = saveCount(folder + "/" + c.file);
    int status = -1;
    const std::string out = run("QN_RUN\nSupport\\Sample\\" + std::string(c.file) + "\n\" \"\n", status);
    EXPECT_EQ(1, status) << out;
    // On the command line after the failure line, and again as the host's reason.
    const size_t failed = out.find("运行失败，请修改Quennit源代码文件！\nSupport\\Sample\\" + std::string(c.file) + "\n");
    ASSERT_NE(std::string::npos, failed) << out;
    expectError(c, out.substr(failed));
    const size_t reason = out.find("\ncadhost: ");
    ASSERT_NE(std::string::npos, reason) << out;
    expectError(c, out.substr(reason));
    EXPECT_FALSE(exists(dxf())) << out;
    EXPECT_EQ(before, saveCount(folder + "/" + c.file)) << "a failed run saves no script back";
  }
}

// The points picked in the jig make the final run fail: nothing of it is
// drawn and the command fails with the error.
TEST_F(FailedRun, AScriptThatFailsOnlyForThePickedPointsDrawsNothing) {
  JScript s;
  CString error;
  ASSERT_EQ(1, BuildSampleScript(L"var A point 0,0,0 终点\naction 绘制 0 G\n"
                                 L"line(point(0, 0), A, \"0\", 1);\nif (A.x > 500) { int z = 0; A.y = 1 / z; }\n",
                                 s, error))
      << ZkToUtf8((LPCWSTR)error);
  ASSERT_EQ(1, s.SaveNoEncryptFile(CString(ZkFromUtf8(install.file("Support/Sample/far.qnf")).c_str())));
  int status = -1;
  const std::string out = run("QN_RUN\nSupport\\Sample\\far.qnf\n\" \"\n~601,1\n600,0\n", status);
  EXPECT_EQ(1, status) << out;
  EXPECT_NE(std::string::npos, out.find("Error: division by zero")) << out;
  EXPECT_NE(std::string::npos, out.find("LINE:2")) << out;
  EXPECT_FALSE(exists(dxf())) << out;
}

// The same failures through the one command for any script: its own exit
// code and the error, and no drawing or picture in the output folder.
TEST(FailedRunCommand, RunSaysTheErrorWithItsLineAndLeavesNoDrawing) {
  TempDir dir, tmp;
  for (const Failing& c : kFailing) {
    SCOPED_TRACE(c.file);
    writeCase(c, dir.path);
    const std::string out = dir.file(std::string("out-") + c.file);
    int status = -1;
    const std::string said = ZkRunCommand("ZK_BUILD_DIR='" + std::string(ZK_BINARY_DIR) + "' TMPDIR='" + tmp.path + "' '" +
                                              ZK_SOURCE_DIR + "/scripts/run' '" + dir.file(c.file) + "' '" + out + "' 2>&1",
                                          &status);
    EXPECT_EQ(1, status) << said;
    expectError(c, said);
    std::string stem = c.file;
    stem = stem.substr(0, stem.rfind('.'));
    for (const char* ext : {".dxf", ".svg", ".png"}) EXPECT_FALSE(exists(out + "/" + stem + ext)) << ext;
  }
}

}  // namespace failed_run_test
