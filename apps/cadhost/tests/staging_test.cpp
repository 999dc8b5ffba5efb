// The staged trees: the suite's libraries, programs and plug-ins in the
// release module folder of the install root, the CAD program's own beside
// cadhost; a plug-in is one module whichever of its names a process uses.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <string>
#include <windows.h>
#include <zkwin.h>
#include "run_command.h"

namespace {
std::string folderOf(const std::string& p) { return p.substr(0, p.rfind('/')); }
const std::string kModuleDir = ZK_MODULE_DIR;
const std::string kHostDir = folderOf(ZK_CADHOST_EXE);

enum Kind { kMissing, kFile, kLink };
Kind kindOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return kMissing;
  return S_ISLNK(st.st_mode) ? kLink : kFile;
}
std::string linkTarget(const std::string& path) {
  char buf[PATH_MAX];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, n) : std::string();
}
// The dynamic section of a file as binutils' readelf shows it.
std::string dynamicSection(const std::string& file) {
  int status = -1;
  std::string out = ZkRunCommand("readelf -d '" + file + "' 2>&1", &status);
  EXPECT_EQ(0, status) << out;
  return out;
}
// Loaded objects whose file name is one of Pravik's.
int pravikCopies() {
  int n = 0;
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        std::string name = info->dlpi_name ? info->dlpi_name : "";
        std::string file = name.substr(name.rfind('/') + 1);
        if (file == "Pravik.arx" || file == "libPravik.so") ++*static_cast<int*>(data);
        return 0;
      },
      &n);
  return n;
}
}  // namespace

TEST(Staging, TreesHoldTheirFiles) {
  struct Case {
    std::string path;
    Kind kind;
  } cases[] = {
      {kModuleDir + "/Pravik.arx", kFile},
      {kModuleDir + "/libPravik.so", kLink},
      {kModuleDir + "/libBasalune.so", kFile},
      {kModuleDir + "/libCorvaset.so", kFile},
      {kModuleDir + "/libGlimmerdock.so", kFile},
      {kModuleDir + "/libcint.so", kFile},
      {kHostDir + "/cadhost", kFile},
      {kHostDir + "/libacad.so", kFile},
      {kHostDir + "/libmfc.so", kFile},
      {kHostDir + "/libwin.so", kFile},
      {kHostDir + "/User32.so", kFile},
      {kHostDir + "/AcBlock.arx", kFile},
      // nothing of the CAD program in the suite's folder, nor the other way round
      {kModuleDir + "/cadhost", kMissing},
      {kModuleDir + "/libacad.so", kMissing},
      {kHostDir + "/libBasalune.so", kMissing},
      {kHostDir + "/Pravik.arx", kMissing},
      {kModuleDir + "/libPravik.arx", kMissing},
      {folderOf(kModuleDir) + "/bin", kMissing},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, kindOf(c.path)) << c.path;
  EXPECT_EQ("Pravik.arx", linkTarget(kModuleDir + "/libPravik.so"));
  EXPECT_EQ("Sys17x64", kModuleDir.substr(kModuleDir.rfind('/') + 1));
}

TEST(Staging, RunPathsFindBothTreesAndPluginsKeepTheirLibraryName) {
  struct Case {
    std::string file;
    const char* soname;  // nullptr: a program
    const char* runpath;
  } cases[] = {
      {kModuleDir + "/Pravik.arx", "libPravik.so", "$ORIGIN:$ORIGIN/../../host"},
      {kModuleDir + "/libBasalune.so", "libBasalune.so", "$ORIGIN:$ORIGIN/../../host"},
      {kHostDir + "/libacad.so", "libacad.so", "$ORIGIN:$ORIGIN/../stage/Sys17x64"},
      {kHostDir + "/cadhost", nullptr, "$ORIGIN:$ORIGIN/../stage/Sys17x64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string d = dynamicSection(c.file);
    if (c.soname)
      EXPECT_NE(std::string::npos, d.find(std::string("Library soname: [") + c.soname + "]")) << d;
    else
      EXPECT_EQ(std::string::npos, d.find("Library soname")) << d;
    // Relative first: both trees found from wherever they are (the build's
    // own folders follow, for copies of single programs).
    EXPECT_NE(std::string::npos, d.find(std::string("Library runpath: [") + c.runpath + ":")) << d;
    EXPECT_EQ(std::string::npos, d.find("/stage/bin")) << d;
  }
  // A plug-in that links Pravik asks for it by its library name.
  EXPECT_NE(std::string::npos, dynamicSection(ZK_ENTITY_PLUGIN).find("Shared library: [libPravik.so]"));
}

// As the host loads plug-ins: Pravik opened as "Pravik.arx" first, then a
// plug-in that links it, each RTLD_LOCAL. One copy serves both, and the
// Windows names find it.
TEST(Staging, APluginOpenedByItsArxNameServesLaterDependencies) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        if (pravikCopies() != 0) _exit(2);
        void* arx = dlopen((kModuleDir + "/Pravik.arx").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!arx) _exit(3);
        HMODULE base = GetModuleHandleW(L"Pravik.arx");
        if (!base) _exit(4);
        void* user = dlopen(ZK_ENTITY_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!user) _exit(5);
        if (pravikCopies() != 1) _exit(6);
        for (const wchar_t* name : {L"Pravik.arx", L"PRAVIK.ARX", L"C:\\Zarnek\\Sys17x64\\Pravik.arx", L"Pravik.dll",
                                    L"libPravik.so"})
          if (GetModuleHandleW(name) != base) _exit(7);
        wchar_t file[PATH_MAX] = {};
        DWORD n = GetModuleFileNameW(base, file, PATH_MAX);
        char real[PATH_MAX];
        if (!realpath((kModuleDir + "/Pravik.arx").c_str(), real)) _exit(8);
        if (!n || ZkToUtf8(std::wstring(file, n)) != real) _exit(8);
        // the link opens the same copy
        void* lib = dlopen((kModuleDir + "/libPravik.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!lib || pravikCopies() != 1) _exit(9);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The host's loader knows a module under the names GetModuleHandleW maps.
TEST(Staging, TheHostUnloadsAModuleUnderAnyOfItsNames) {
  struct Case {
    const char* name;
    int status;  // of the run: 1 when the unload or the command after it fails
    const char* says;
  } cases[] = {
      {"zk_line_plugin.arx", 1, "Unknown command \"ZKLINE\"."},
      {"LIBZK_LINE_PLUGIN.SO", 1, "Unknown command \"ZKLINE\"."},
      {"zk_line_plugin", 1, "Unknown command \"ZKLINE\"."},
      {"zk_line_plugin2.arx", 1, "Unable to unload zk_line_plugin2.arx."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char dir[] = "/tmp/zk-staging-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string script = std::string(dir) + "/run.scr";
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fprintf(f, "ARXLOAD %s\nARXUNLOAD %s\nZKLINE 0,0 1,1\n", ZK_LINE_PLUGIN, c.name);
    fclose(f);
    int status = -1;
    // A registry store and runtime folder of its own (the folder is private).
    std::string out = ZkRunCommand("ZK_REGISTRY_DIR='" + std::string(dir) + "/registry' XDG_RUNTIME_DIR='" + dir +
                                       "' TMPDIR='" + dir + "' '" + ZK_CADHOST_EXE + "' --script '" + script + "' 2>&1",
                                   &status);
    EXPECT_EQ(c.status, status) << out;
    EXPECT_NE(std::string::npos, out.find(c.says)) << out;
    ZkRunCommand("rm -rf '" + std::string(dir) + "'");
  }
}
