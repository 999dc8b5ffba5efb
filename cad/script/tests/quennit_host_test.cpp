// The script plug-in in the host after the core plug-in's start: its
// commands typed, the CAD-input functions answered from typed input inside
// a script, and an unload that takes commands and names back before a
// second load brings them again.
#include <afxwin.h>  // the window layer before the ADS names

#include <gtest/gtest.h>

#include <libgen.h>

#include "host_install.h"

namespace quennit_host_test {

namespace {

std::string baseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

// Asks for a distance and an angle and prints the answers.
const char kInputScript[] =
    "char buf[160];\n"
    "JCallFunction(\"AcadDistance\", \"\", \"n|d\");\n"
    "sprintf(buf, \"[distance %d %g]\", g_nJResult0, g_dJResult0);\n"
    "JCallFunction(\"AcadPrintf\", buf, \"\");\n"
    "JCallFunction(\"AcadAngle\", \"\", \"n|d\");\n"
    "sprintf(buf, \"[angle %d %g]\", g_nJResult0, g_dJResult0);\n"
    "JCallFunction(\"AcadPrintf\", buf, \"\");\n";

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

}  // namespace

TEST(QuennitInTheHost, AfterTheCorePlugInUntilUnloadAndAgainAfterReloadingBoth) {
  PrivateInstall install(ZK_QUENNIT_MODULE);
  ASSERT_TRUE(install.ok);
  writeText(install.work.file("input.txt"), kInputScript);
  const std::string pravik = install.program(baseName(ZK_PRAVIK_MODULE));
  const std::string quennit = install.program(baseName(ZK_QUENNIT_MODULE));
  const std::string run = "ZKJSRUN\n" + install.work.file("input.txt") + "\n";
  int status = -1;
  const std::string out = install.runHost("ARXLOAD " + pravik + "\n" +
                                              "ARXLOAD " + ZK_JSCRIPT_PLUGIN + "\n" +
                                              "ARXLOAD " + quennit + "\n" +
                                              // QNF's file dialog cancelled by an empty line
                                              "QN_DRAW\nQNF\n\n" +
                                              run + "0,0,0\n3,4,12\n0,0\n0,-1\n" +
                                              run + "0,0\nESC\n2,2\n1,3\n" +
                                              "ARXUNLOAD " + quennit + "\n" +
                                              run +
                                              "ARXLOAD " + quennit + "\n" +
                                              // the index menu's folder question cancelled
                                              "QN_INDEX\n\n" +
                                              run + "1,1\n1,1.5\n0,0\n1,0\n" +
                                              // both go, the script plug-in first, and come back
                                              "ARXUNLOAD " + quennit + "\n" +
                                              "ARXUNLOAD " + pravik + "\n" +
                                              "ARXLOAD " + pravik + "\n" +
                                              "ARXLOAD " + quennit + "\n" +
                                              "QN_SCRIPT\n" +
                                              run + "0,0\n0,2.5\n5,5\n5,6\n" +
                                              "ARXUNLOAD " + quennit + "\n" +
                                              "QN_MENU\n",
                                          {install.work.file("out.dxf")}, status);
  for (const char* said : {"请输入起点:", "请输入终点:", "[distance 1 13]", "[angle 1 270]", "[angle 1 135]",
                           "[angle 0 0]", "[distance 1 0.5]", "[angle 1 0]", "[distance 1 2.5]", "[angle 1 90]"})
    EXPECT_NE(std::string::npos, out.find(said)) << said << "\n" << out;
  // Escaped once; not registered once, while the module was unloaded.
  EXPECT_EQ(2u, count(out, "[distance 0 0]")) << out;
  // Commands ran while the module was loaded, and are unknown once it is not.
  for (const char* command : {"QN_DRAW", "QNF", "QN_INDEX", "QN_SCRIPT"})
    EXPECT_EQ(std::string::npos, out.find(std::string("Unknown command \"") + command + "\"")) << command << "\n" << out;
  EXPECT_NE(std::string::npos, out.find("Unknown command \"QN_MENU\"")) << out;
  EXPECT_EQ(std::string::npos, out.find("Unable to")) << out;
}

}  // namespace quennit_host_test
