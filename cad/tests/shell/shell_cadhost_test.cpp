// The core module in the CAD host as a user meets it: loaded, probed by
// other plug-ins and by a second host process, unloaded and loaded again.
#include <gtest/gtest.h>

#include <string>

#include "host_install.h"
#include "host_support.h"

namespace {

const char* const kSuiteLibraries[] = {"Pravik", "Corvaset", "Gorsel", "Dunmorrow", "Basalune"};

std::string Commands() {
  std::string s;
  for (const char* c : {"ZK_OPTIONS", "ZK_DLGCFG", "ZK_REBAR", "ZK_LOADBAR", "ZARNEK", "ZK_COPYWMF", "ZK_LAYERSW",
                        "ZK_LAYERHI", "ZK_SAVESVG", "ZARN", "ZK_SAVEDWG", "ZK_DWGINS"})
    s += (s.empty() ? "" : ",") + std::string(c) + "/3";
  return s;
}

// Finds line, whole, at or after from; the offset after it.
size_t Expect(const std::string& out, size_t from, const std::string& line) {
  const size_t at = out.find("\n" + line + "\n", from);
  EXPECT_NE(std::string::npos, at) << "missing \"" << line << "\" after offset " << from << " in:\n" << out;
  return at == std::string::npos ? from : at + line.size() + 1;
}

// The probe's lines while the module is loaded.
size_t ExpectLoaded(const std::string& out, size_t at) {
  at = Expect(out, at, "commands: " + Commands());
  at = Expect(out, at, "classes: 1 1");
  at = Expect(out, at, "services: 1 1");
  return Expect(out, at, "held here: 1");
}

std::string RunHostIn(const TempDir& t, const std::string& script, int& status) {
  PrivateHostEnv env;
  writeText(t.file("run.scr"), script);
  return "\n" + ZkRunCommand("cd '" + t.path + "' && " + env.prefix() + "'" + ZK_CADHOST_EXE + "' --drawing '" +
                                 t.file("plan.dxf") + "' --script '" + t.file("run.scr") + "' 2>&1",
                             &status);
}

TEST(ShellInHost, LoadsProbesUnloadsCompletelyAndLoadsAgain) {
  TempDir t;
  writeText(t.file("acad.pgp"), "L, *LINE\n");
  // The module of a private copy of the staged tree: its settings are written there.
  PrivateInstall install(ZK_PRAVIK_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string staged = ZK_PRAVIK_MODULE;
  const std::string pravik = install.program(staged.substr(staged.rfind('/') + 1));
  const std::string script = "ARXLOAD " + pravik + "\nARXLOAD " + ZK_SHELL_PROBE + "\nZKPROBE\nZKPROBEOTHER\n" +
                             "ARXLOAD " + ZK_SHELL_NAMES + "\nZKNAMES\nacad.pgp\nARXUNLOAD " + ZK_SHELL_NAMES +
                             "\nZARNEK\nZarnek\nZK_REBAR\nARXUNLOAD " + pravik + "\nZKPROBE\nZKPROBEOTHER\n" +
                             "ARXLOAD " + pravik + "\nZKPROBE\n";
  int status = -1;
  const std::string out = RunHostIn(t, script, status);
  EXPECT_EQ(0, status) << out;
  size_t at = 0;
  // Loaded: everything is there, also for another process.
  at = ExpectLoaded(out, at);
  at = Expect(out, at, "mapped: Basalune,Corvaset,Dunmorrow,Gorsel,Pravik");
  at = Expect(out, at, "other process mutex: 1");
  at = Expect(out, at, "builtins: 42 of 42");
  at = Expect(out, at, "own names: 10 of 10");
  at = Expect(out, at, "CLAYER: 0");
  at = Expect(out, at, "found: 1 " + t.file("acad.pgp"));
  // Unloaded: nothing of the module is left, not even its libraries.
  at = Expect(out, at, "commands: ");
  at = Expect(out, at, "classes: 0 0");
  at = Expect(out, at, "services: 0 0");
  at = Expect(out, at, "held here: 0");
  if (!kLibrariesStayMapped) at = Expect(out, at, "mapped: ");
  // (Fails only while another process of the user holds the name too.)
  at = Expect(out, at, "other process mutex: 0");
  // Loaded again.
  ExpectLoaded(out, at);
  if (kLibrariesStayMapped)
    GTEST_SKIP() << "the libraries were not checked unmapped: under the sanitizers the never-unloaded LLVM and "
                    "z3 libraries bind to code the suite libraries export and so hold them";
}

// A drawing file opened for preview, as the suite's file opener does with
// flag 1: its model space in the preview dialog; an empty drawing shows an
// empty picture. The drawings are written by ezdxf.
TEST(ShellInHost, PreviewShowsTheDrawingsModelSpace) {
  TempDir t;
  int status = -1;
  const std::string made = ZkRunCommand(
      "/usr/bin/python3 -c \"import sys, ezdxf\n"
      "d = ezdxf.new('R2010'); m = d.modelspace()\n"
      "m.add_line((0, 0), (100, 0)); m.add_line((100, 0), (100, 50)); m.add_line((0, 0), (100, 50))\n"
      "d.saveas(sys.argv[1]); ezdxf.new('R2010').saveas(sys.argv[2])\" '" +
          t.file("lines.dwg") + "' '" + t.file("empty.dwg") + "' 2>&1",
      &status);
  ASSERT_EQ(0, status) << made;
  // The module of a private copy of the staged tree: its settings are written there.
  PrivateInstall install(ZK_PRAVIK_MODULE);
  ASSERT_TRUE(install.ok);
  const std::string staged = ZK_PRAVIK_MODULE;
  const std::string pravik = install.program(staged.substr(staged.rfind('/') + 1));
  const std::string script = "ARXLOAD " + pravik + "\nARXLOAD " + ZK_SHELL_NAMES + "\nZKPREVIEW\n" +
                             t.file("lines.dwg") + "\nZKPREVIEW\n" + t.file("empty.dwg") + "\nARXUNLOAD " +
                             ZK_SHELL_NAMES + "\nARXUNLOAD " + pravik + "\n";
  const std::string out = RunHostIn(t, script, status);
  EXPECT_EQ(0, status) << out;
  size_t at = Expect(out, 0, "preview: 1 3 ink");
  Expect(out, at, "preview: 1 0 blank");
}

// A library with unique symbols cannot be unloaded by the system's loader.
TEST(ShellInHost, NoSuiteLibraryHasUniqueSymbols) {
  const std::string module = ZK_PRAVIK_MODULE;
  const std::string dir = module.substr(0, module.rfind('/') + 1);
  for (const char* lib : kSuiteLibraries) {
    std::string file = dir + "lib" + lib + ".so";
    if (std::string(lib) == "Pravik") file = module;
    int status = -1;
    const std::string syms = ZkRunCommand("readelf --dyn-syms -W '" + file + "' 2>&1", &status);
    ASSERT_EQ(0, status) << syms;
    EXPECT_EQ(std::string::npos, syms.find(" UNIQUE ")) << file;
  }
}

}  // namespace
