// QN_RUN and QN_RUN_LAST in the host, answered from typed input: the two
// prompts and what "Quennit.ini" remembers, paths relative to the install
// root and in double quotes, a text value that is a line of code, an entity
// drawing action, a non-drawing action, and a failed run. The host runs from
// a private copy of the install tree; ezdxf reads what was drawn.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <libgen.h>

#include "DataFile.h"
#include "JScript.h"
#include "SampleScripts.h"
#include "dxf_entity_groups.h"
#include "host_install.h"
#include "zkwin.h"

namespace run_script_file_test {

namespace {

const char kLines[] =
    "var k double 10 长度\n"
    "action 绘制\n"
    "line(point(0, 0), point(k, 0), \"轮廓\", 1);\n"
    "line(point(0, 0), point(0, k / 2), \"轮廓\", 1);\n";

struct Flags {
  int kind, dragDraw, entityDraw, dragEnd;
};

std::string baseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

class QnRunInHost : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(install.ok); }
  // Writes a script file made from sample text with the action's flags.
  void script(const std::string& rel, const std::string& text, Flags f) {
    JScript s;
    CString error;
    ASSERT_EQ(1, BuildSampleScript(CString(ZkFromUtf8(text).c_str()), s, error)) << ZkToUtf8((LPCWSTR)error);
    JAction& a = s.m_aAction.ElementAt(0);
    a.m_nKind = f.kind;
    a.m_bDragDraw = f.dragDraw;
    a.m_bEntityDraw = f.entityDraw;
    a.m_bDragEnd = f.dragEnd;
    const std::string path = install.file(rel);
    std::string folder = path;
    ASSERT_EQ(0, system(("mkdir -p '" + std::string(dirname(&folder[0])) + "'").c_str()));
    ASSERT_EQ(1, s.SaveNoEncryptFile(CString(ZkFromUtf8(path).c_str())));
  }
  CDataFile ini() const { return CDataFile(CString(ZkFromUtf8(install.file("Support/Location/Quennit.ini")).c_str())); }
  void remember(const char* qnf, const char* txt) {
    CDataFile f = ini();
    f.SetData(L"QN_RUN", L"sQnfFile", CString(ZkFromUtf8(qnf).c_str()));
    f.SetData(L"QN_RUN", L"sTxtFile", CString(ZkFromUtf8(txt).c_str()));
  }
  std::string remembered(const wchar_t* key) const {
    return ZkToUtf8((LPCWSTR)ini().GetData(L"QN_RUN", key, CString(L"<none>")));
  }
  // Runs the commands after the core and script plug-ins are loaded; the host's output.
  std::string run(const std::string& commands, int expectStatus = 0) {
    int status = -1;
    const std::string out = install.runHost("ARXLOAD " + install.program(baseName(ZK_PRAVIK_MODULE)) + "\nARXLOAD " +
                                                install.program(baseName(ZK_QUENNIT_MODULE)) + "\n" + commands,
                                            {dxf()}, status);
    EXPECT_EQ(expectStatus, status) << out;
    return out;
  }
  std::string dxf() const { return install.work.file("out.dxf"); }
  // What ezdxf finds in model space: one line per entity, sorted.
  std::string drawn() {
    std::string out;
    EXPECT_EQ(0, runPython("import ezdxf\n"
                           "doc = ezdxf.readfile('" + dxf() + "')\n"
                           "a = doc.audit()\n"
                           "assert not a.has_errors, [str(e.message) for e in a.errors]\n"
                           "rows = []\n"
                           "for e in doc.modelspace():\n"
                           "    if e.dxftype() == 'LINE':\n"
                           "        rows.append('LINE %g,%g %g,%g %s' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y, e.dxf.layer))\n"
                           "    else:\n"
                           "        rows.append(e.dxftype())\n"
                           "print('|'.join(sorted(rows)))\n",
                           out))
        << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  int saveCount(const std::string& rel) {
    JScript s;
    return s.ReadFile(CString(ZkFromUtf8(install.file(rel)).c_str()), 0) ? s.m_nSaveCount : -1;
  }
  PrivateInstall install{ZK_QUENNIT_MODULE};
};

const char kTwoLines[] = "LINE 0,0 0,5 轮廓|LINE 0,0 10,0 轮廓";

}  // namespace

TEST_F(QnRunInHost, TwoEmptyAnswersRunTheRememberedPathsAndThePlacementMovesTheLines) {
  script("Support/Sample/lines.qnf", kLines, {0, 0, 0, 1});
  remember("Support\\Sample\\lines.qnf", "");
  const int before = saveCount("Support/Sample/lines.qnf");
  const std::string out = run("QN_RUN\n\n\n30,40\n");
  EXPECT_NE(std::string::npos, out.find("请输入脚本文件路径，可为相对路径[当前运行路径为]" + install.root())) << out;
  EXPECT_NE(std::string::npos, out.find("QuennitQNF文件路径<\"Support\\Sample\\lines.qnf\">:")) << out;
  EXPECT_NE(std::string::npos, out.find("文本脚本TXT文件<\"\">:")) << out;
  EXPECT_NE(std::string::npos, out.find("指定绘制点或[连续绘制(C)]<0,0,0>:")) << out;
  EXPECT_EQ("LINE 30,40 30,45 轮廓|LINE 30,40 40,40 轮廓", drawn());
  EXPECT_EQ("Support\\Sample\\lines.qnf", remembered(L"sQnfFile"));
  EXPECT_EQ("", remembered(L"sTxtFile"));
  // Saved back after the run.
  EXPECT_EQ(before + 1, saveCount("Support/Sample/lines.qnf"));
}

TEST_F(QnRunInHost, EscAtTheFirstPromptEmptiesThePathAndTheRunFailsWithoutAPathLine) {
  script("Support/Sample/lines.qnf", kLines, {0, 0, 0, 0});
  remember("Support\\Sample\\lines.qnf", "no code here");
  const std::string out = run("QN_RUN\nESC\n\n", 1);
  EXPECT_EQ("", remembered(L"sQnfFile"));
  EXPECT_EQ("no code here", remembered(L"sTxtFile"));
  EXPECT_NE(std::string::npos, out.find("文本脚本TXT文件<\"no code here\">:")) << out;
  EXPECT_NE(std::string::npos, out.find("运行失败，请修改Quennit源代码文件！\nno code here")) << out;
  EXPECT_EQ(std::string::npos, out.find("运行失败，请修改Quennit源代码文件！\nSupport")) << out;
  // A failed command: the host saves nothing.
  EXPECT_NE(0, access(dxf().c_str(), F_OK));
}

// The script path typed relative to the install root, or absolute in double
// quotes with a blank in it; the text value a quoted blank, as the senders of
// the command give it.
TEST_F(QnRunInHost, RelativeAndQuotedPathsAreFound) {
  script("Support/Sample/lines.qnf", kLines, {0, 0, 0, 0});
  script("my scripts/lines.qnf", kLines, {0, 0, 0, 0});
  // The host's string input takes a quoted answer with its blanks, without the quotes.
  struct Case {
    std::string answer, path;
  } cases[] = {{"Support\\Sample\\lines.qnf", "Support\\Sample\\lines.qnf"},
               {"\"" + install.file("my scripts/lines.qnf") + "\"", install.file("my scripts/lines.qnf")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string out = run("QN_RUN\n" + c.answer + "\n\" \"\n");
    EXPECT_EQ(kTwoLines, drawn()) << out;
    EXPECT_EQ(c.path, remembered(L"sQnfFile"));
  }
}

TEST_F(QnRunInHost, ATextValueThatIsNoFileIsALineOfCodeBeforeTheAction) {
  script("Support/Sample/uses.qnf", "action 绘制\nline(point(0, 0), point(kk, 0), \"0\", 1);\n", {0, 0, 0, 0});
  writeText(install.file("Support/Sample/k.txt"), "double kk = 7;\n");
  struct Case {
    const char* text;
    const char* lines;
  } cases[] = {
      {"\"double kk = 42;\"", "LINE 0,0 42,0 0"},
      {"Support\\Sample\\k.txt", "LINE 0,0 7,0 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string out = run(std::string("QN_RUN\nSupport\\Sample\\uses.qnf\n") + c.text + "\n");
    EXPECT_EQ(c.lines, drawn()) << out;
  }
}

TEST_F(QnRunInHost, AnEntityDrawingActionIsDrawnAsOneScriptEntity) {
  script("Support/Sample/lines.qnf", kLines, {0, 0, 1, 0});
  remember("Support\\Sample\\lines.qnf", "");
  const std::string out = run("QN_RUN_LAST\n");
  EXPECT_EQ("AcDbJScript3D", drawn()) << out;
}

// The edit cycle a user goes through, from an input file: QN_RUN draws a
// script entity, a double click on it opens the parameter frame, F8 there
// draws it again in place of the old one. A first run without the edit
// tells the entity's handle (a new drawing numbers alike each time) and
// the picture the edit must give again.
TEST_F(QnRunInHost, ADoubleClickedScriptEntityIsDrawnAgainInPlaceByF8) {
  script("Support/Sample/lines.qnf", kLines, {0, 0, 1, 0});
  remember("Support\\Sample\\lines.qnf", "");
  const std::string first = install.work.file("first.dxf"), before = install.work.file("before.svg"),
                    after = install.work.file("after.svg");
  int status = -1;
  const std::string draw = "ARXLOAD " + install.program(baseName(ZK_PRAVIK_MODULE)) + "\nARXLOAD " +
                           install.program(baseName(ZK_QUENNIT_MODULE)) + "\nQN_RUN_LAST\n";
  std::string out = install.runHost(draw, {first, before}, status);
  ASSERT_EQ(0, status) << out;
  std::string handle;
  ASSERT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.readfile('" + first + "')\n"
                         "print(' '.join(e.dxf.handle for e in doc.modelspace()))\n",
                         handle));
  while (!handle.empty() && handle.back() == '\n') handle.pop_back();
  ASSERT_FALSE(handle.empty());
  ASSERT_EQ(std::string::npos, handle.find(' ')) << "one entity: " << handle;
  out = install.runHost(draw + "DBLCLICK " + handle + "\nKEY F8\n", {dxf(), after}, status);
  EXPECT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("QN_DRAW_DRAW")) << out;
  std::string said;
  EXPECT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.readfile('" + dxf() + "')\n"
                         "a = doc.audit()\n"
                         "assert not a.has_errors, [str(e.message) for e in a.errors]\n"
                         "es = list(doc.modelspace())\n"
                         "print(len(es), es[0].dxftype() if es else '', es[0].dxf.handle != '" + handle + "' if es else '')\n",
                         said))
      << said;
  EXPECT_EQ("1 AcDbJScript3D True\n", said) << out;
  // Drawn where the old one was: the same picture.
  EXPECT_NE(std::string::npos, readText(before).find("<path")) << readText(before);
  EXPECT_EQ(readText(before), readText(after));
}

// The drawn script entity outlives its module: kept as read while Pravik is
// unloaded (listed, drawn, saved with its groups) and a script entity again
// when Pravik loads again.
TEST_F(QnRunInHost, ADrawnScriptEntityIsKeptWhileTheCoreIsUnloaded) {
  script("Support/Sample/lines.qnf", kLines, {0, 0, 1, 0});
  remember("Support\\Sample\\lines.qnf", "");
  const std::string pravik = install.program(baseName(ZK_PRAVIK_MODULE));
  const std::string quennit = install.program(baseName(ZK_QUENNIT_MODULE));
  const std::string before = install.work.file("before.dxf"), kept = install.work.file("kept.dxf");
  const std::string out = run("QN_RUN_LAST\nARXLOAD " + std::string(ZK_KEPT_TOOLS) + "\nZKLISTALL\nZKSAVEAS " + before +
                              "\nARXUNLOAD " + quennit + "\nARXUNLOAD " + pravik + "\nZKLISTALL\nZKDRAWALL\nZKSAVEAS " +
                              kept + "\nARXLOAD " + pravik + "\nZKLISTALL\n");
  const size_t first = out.find("AcDbJScript3D ");
  ASSERT_NE(std::string::npos, first) << out;
  const std::string handle = out.substr(first + 14, out.find(' ', first + 14) - first - 14);
  size_t at = first;
  for (const std::string& says : {std::string("Saved: yes."), "AcDbZkRawEntity " + handle + " on ", std::string("Drawn: yes."),
                                  std::string("Saved: yes."), "AcDbJScript3D " + handle + " on "}) {
    at = out.find(says, at);
    ASSERT_NE(std::string::npos, at) << says << "\n" << out;
    at += says.size();
  }
  // An entity not yet read back from a file takes a new id at each save, so
  // the first save differs from the kept one in that id alone; once kept, the
  // id is the one the kept bytes hold. Loaded again, it is filed afresh by
  // its class: the same groups and as many bytes of script and caches.
  std::string said;
  EXPECT_EQ(0, runPython("import ezdxf, re\n" + std::string(kDxfEntityGroupsPy) +
                         "def masked(g):\n"
                         "    data = bytes.fromhex(''.join(v for c, v in g if c == '310'))\n"
                         "    uid = rb'[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'\n"
                         "    return [p for p in g if p[0] != '310'], re.sub(uid, b'?', data, count=1)\n"
                         "h = '" + handle + "'\n"
                         "a, k, z = (groups(p, h) for p in ('" + before + "', '" + kept + "', '" + dxf() + "'))\n"
                         "print('found', a is not None and k is not None and len(a) > 3)\n"
                         "print('kept same', masked(a) == masked(k))\n"
                         "print('after same', masked(k)[0] == masked(z)[0] and len(masked(k)[1]) == len(masked(z)[1]))\n"
                         "print('errors', len(ezdxf.readfile('" + kept + "').audit().errors))\n",
                         said))
      << said;
  for (const char* line : {"found True", "kept same True", "after same True", "errors 0"})
    EXPECT_NE(std::string::npos, said.find(line)) << line << "\n" << said;
}

TEST_F(QnRunInHost, ANonDrawingActionRunsAndIsSavedWithNothingDrawn) {
  script("Support/Sample/compute.qnf", "result r double 结果\naction 计算 3\nr = 6 * 7;\n", {3, 0, 0, 1});
  const std::string out = run("QN_RUN\nSupport\\Sample\\compute.qnf\n\n");
  EXPECT_EQ("", drawn()) << out;
  JScript saved;
  ASSERT_EQ(1, saved.ReadFile(CString(ZkFromUtf8(install.file("Support/Sample/compute.qnf")).c_str()), 0));
  EXPECT_DOUBLE_EQ(42, saved.m_aVariable[0].m_dValue);
}

// What the core module's command buttons do: write [QN_RUN], then send
// QN_RUN_LAST, which asks nothing.
TEST_F(QnRunInHost, RunLastTakesThePathsTheButtonsWrote) {
  script("Support/Sample/lines.qnf", kLines, {0, 0, 0, 0});
  remember("\"Support\\Sample\\lines.qnf\"", "double unused = 1;");
  const std::string out = run("QN_RUN_LAST\n");
  EXPECT_EQ(std::string::npos, out.find("QuennitQNF文件路径")) << out;
  EXPECT_EQ(kTwoLines, drawn()) << out;
}

TEST_F(QnRunInHost, AFailedRunNamesThePathAsEnteredAndTheTextAndSavesNothing) {
  script("Support/Sample/bad.qnf", "action 绘制\nline(point(0, 0), nosuch, \"0\", 1);\n", {0, 0, 0, 0});
  remember("Support\\Sample\\bad.qnf", "");
  const int before = saveCount("Support/Sample/bad.qnf");
  const std::string out = run("QN_RUN_LAST\n", 1);
  // Then the (empty) text value and the run's error with its line.
  EXPECT_NE(std::string::npos, out.find("运行失败，请修改Quennit源代码文件！\nSupport\\Sample\\bad.qnf\n\n"
                                        "Error: use of undeclared identifier 'nosuch' FILE:(text) LINE:1\n")) << out;
  EXPECT_NE(std::string::npos, out.find("\ncadhost: Error: use of undeclared identifier 'nosuch' FILE:(text) LINE:1")) << out;
  EXPECT_EQ(before, saveCount("Support/Sample/bad.qnf"));
  EXPECT_NE(0, access(dxf().c_str(), F_OK));
}

}  // namespace run_script_file_test
