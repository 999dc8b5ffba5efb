// The document tab panel in the host as a user meets it: three drawings as
// tabs, the toggles following PICKSTYLE and WIPEOUT, the attribute tips under
// HOVER, "全部保存" from a tab's menu saving every drawing, and nothing of the
// module answering once it is unloaded.
#include <gtest/gtest.h>

#include <libgen.h>

#include <string>

#include "host_install.h"
#include "zkwin.h"

namespace {

std::string TabsHostFileName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

size_t TabsHostCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Finds what, at or after from; the offset after it.
size_t TabsHostAfter(const std::string& out, size_t from, const std::string& what) {
  const size_t at = out.find(what, from);
  EXPECT_NE(std::string::npos, at) << "missing \"" << what << "\" after offset " << from << " in:\n" << out;
  return at == std::string::npos ? from : at + what.size();
}

TEST(TabPanelInHost, TabsTogglesTipsAndSavingEveryDrawing) {
  PrivateInstall install(ZK_PRAVIK_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string plan = install.work.file("plan.dxf"), first = install.work.file("first.dxf"),
                    third = install.work.file("third.dxf");
  std::string said;
  ASSERT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.new()\n"
                         "doc.modelspace().add_line((0, 0), (10, 0))\n"
                         "doc.saveas('" + plan + "')\n",
                         said))
      << said;
  const std::string pravik = install.program(TabsHostFileName(ZK_PRAVIK_MODULE));
  const std::string script = "ARXLOAD " + pravik + "\nARXLOAD " + ZK_SHELL_TABS +
                             "\nZARNEK\nOPEN\n" + plan + "\nNEW\nZKTABS\n"
                             "ZKPICK\n0\nZKTABS\nZKPICK\n1\nZKTABS\nZKPICK\n2\nZKTABS\n"
                             "WIPEOUT\nF\nOFF\nZKTABS\nWIPEOUT\nF\nON\nZKTABS\n"
                             "ZKTAB\nL\n1\nZKTIPS\nZKTABS\nHOVER 5,0\nHOVER 0,0\n"
                             "ZKTAB\nR\n0\n32791\n" + first + "\n" + third + "\nZKTABS\n"
                             "ARXUNLOAD " + pravik + "\nHOVER 5,0\nZKPICK\n1\nZKTABS\n";
  int status = -1;
  const std::string out = install.runHost(script, {}, status);
  EXPECT_EQ(0, status) << out;
  size_t at = 0;
  // Three drawings, the one opened last current; the toggles follow PICKSTYLE
  // and WIPEOUT's frames option.
  at = TabsHostAfter(out, at, "tabs: Drawing1|plan|Drawing3 sel 2");
  at = TabsHostAfter(out, at, "toggles: 0 1 1 0 enabled 1");
  at = TabsHostAfter(out, at, "toggles: 0 0 1 0");
  at = TabsHostAfter(out, at, "toggles: 0 1 1 0");
  at = TabsHostAfter(out, at, "toggles: 0 0 1 0");
  at = TabsHostAfter(out, at, "toggles: 0 0 0 0");
  at = TabsHostAfter(out, at, "toggles: 0 0 1 0");
  // A click on the second tab makes it current; with tips on, HOVER on its
  // line shows the entity's class and layer.
  at = TabsHostAfter(out, at, "tabs: Drawing1|plan|Drawing3 sel 1");
  at = TabsHostAfter(out, at, "toggles: 1 0 1 0");
  at = TabsHostAfter(out, at, "\t\t\t[Zarnek Zarnek软件]\n  AcDbLine <图层: 0 Continuous>\n");
  // At the line's end the host's own snap tip stands alone.
  at = TabsHostAfter(out, at, "HOVER 0,0\nEndpoint\n");
  // Unloaded: no tip, no panel.
  const size_t unloaded = TabsHostAfter(out, at, "tabs: no panel");
  EXPECT_EQ(1u, TabsHostCount(out, "[Zarnek Zarnek软件]")) << out;
  EXPECT_EQ(std::string::npos, out.find("Unknown command")) << out;
  (void)unloaded;

  // Every drawing was saved: the named one to its file, the two new ones
  // where the file questions said.
  for (const std::string& file : {plan, first, third}) {
    said.clear();
    ASSERT_EQ(0, runPython("import ezdxf\n"
                           "doc = ezdxf.readfile('" + file + "')\n"
                           "auditor = doc.audit()\n"
                           "assert not auditor.has_errors, [str(e) for e in auditor.errors]\n"
                           "print(len(doc.modelspace()))\n",
                           said))
        << file << "\n" << said << out;
    EXPECT_EQ(file == plan ? "1\n" : "0\n", said) << file;
  }
}

}  // namespace
