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
      {kHostDir + "/libmfc_desktop.so", kFile},  // beside the library that opens it
      {kHostDir + "/AcBlock.arx", kFile},
      // nothing of the CAD program in the suite's folder, nor the other way round
      {kModuleDir + "/cadhost", kMissing},
      {kModuleDir + "/libacad.so", kMissing},
      {kModuleDir + "/libmfc_desktop.so", kMissing},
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

// The desktop (GTK, GDK, X11), the web engine and LibreOffice's UNO are
// linked by the modules made for them alone, which the libraries open at
// run time: no other staged library or program needs them to start.
TEST(Staging, OnlyTheirModulesNeedTheDesktopWebEngineAndOfficeLibraries) {
  const char* const forbidden[] = {"libgtk-", "libgdk-", "libgdk_pixbuf", "libpango", "libX11", "libxcb",
                                   "libwebkit2gtk", "libjavascriptcore", "libuno_"};
  struct Module {
    std::string file;
    const char* needs;  // one library it is there to hold
  } modules[] = {
      {kHostDir + "/libmfc_desktop.so", "libgtk-3.so"},
      {kModuleDir + "/libkits_webview.so", "libwebkit2gtk-"},
      {kModuleDir + "/liboffice_uno.so", "libuno_cppu.so"},
  };
  auto isModule = [&](const std::string& f) {
    for (const Module& m : modules)
      if (m.file == f) return true;
    return false;
  };
  int checked = 0;
  for (const std::string& dir : {kHostDir, kModuleDir}) {
    int status = -1;
    std::string files = ZkRunCommand("find '" + dir + "' -maxdepth 1 -type f \\( -name '*.so' -o -name '*.arx' -o "
                                     "-perm -u+x \\) | sort",
                                     &status);
    ASSERT_EQ(0, status);
    size_t at = 0;
    for (size_t end; (end = files.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string file = files.substr(at, end - at);
      const std::string d = ZkRunCommand("readelf -d '" + file + "' 2>/dev/null");
      if (d.find("(NEEDED)") == std::string::npos || isModule(file)) continue;  // a script, or a module
      ++checked;
      for (const char* name : forbidden)
        EXPECT_EQ(std::string::npos, d.find(std::string("Shared library: [") + name)) << file << " needs " << name;
    }
  }
  EXPECT_NE(0, checked);
  for (const Module& m : {modules[0], modules[2]})
    EXPECT_NE(std::string::npos, dynamicSection(m.file).find(std::string("Shared library: [") + m.needs)) << m.file;
  if (kindOf(modules[1].file) == kFile)  // made where the engine's headers are installed
    EXPECT_NE(std::string::npos, dynamicSection(modules[1].file).find(modules[1].needs));
}

// A run where GTK, GDK, the web engine and UNO cannot be loaded (a file by
// each of their names that is no library comes first on the search path)
// draws and saves as anywhere; asked for a screen it has none, goes on with
// the windows in memory and says so once. A headless run loads none of them.
TEST(Staging, TheHostRunsWithoutTheDesktopAndOfficeLibraries) {
  struct Case {
    const char* name;
    bool hidden;         // the libraries made unloadable
    const char* env;     // the display asked for
    int notAvailable;    // lines saying the desktop is not available
  } cases[] = {
      {"headless, libraries hidden", true, "ZK_HEADLESS=1 DISPLAY=:0", 0},
      {"a display asked for, libraries hidden", true, "ZK_HEADLESS= DISPLAY=:0", 1},
      {"headless, libraries there", false, "ZK_HEADLESS=1 DISPLAY=:0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char dir[] = "/tmp/zk-staging-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string d = dir;
    ZkRunCommand("mkdir '" + d + "/hidden'");
    if (c.hidden)
      for (const char* lib : {"libgtk-3.so.0", "libgdk-3.so.0", "libwebkit2gtk-4.1.so.0", "libuno_cppu.so.3",
                              "libuno_sal.so.3", "libuno_cppuhelpergcc3.so.3"})
        ZkRunCommand("echo 'no library' > '" + d + "/hidden/" + lib + "'");
    FILE* f = fopen((d + "/run.scr").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fprintf(f, "ARXLOAD %s\nzkline\n0,0\n@10,5\n", ZK_LINE_PLUGIN);
    fclose(f);
    int status = -1;
    // LD_DEBUG names each file the loader opens, on the standard error
    const std::string out = ZkRunCommand(
        "cd '" + d + "' && env " + c.env + " LD_LIBRARY_PATH='" + d + "/hidden' LD_DEBUG=files ZK_REGISTRY_DIR='" + d +
            "/registry' XDG_RUNTIME_DIR='" + d + "' TMPDIR='" + d + "' '" + ZK_CADHOST_EXE +
            "' --script run.scr --save out.dxf 2>'" + d + "/err' >'" + d + "/out'; echo $?; cat '" + d +
            "/out'; grep -v '^ *[0-9]*:' '" + d + "/err'; grep -c 'file=.*lib\\(gtk\\|gdk\\|webkit\\|uno_\\)' '" + d +
            "/err'",
        &status);
    EXPECT_EQ(0, out.compare(0, 2, "0\n")) << out;
    EXPECT_EQ(kFile, kindOf(d + "/out.dxf")) << out;
    size_t says = 0;
    for (size_t at = 0; (at = out.find("The desktop's display driver is not available", at)) != std::string::npos; ++at)
      ++says;
    EXPECT_EQ(c.notAvailable, (int)says) << out;
    if (c.notAvailable) EXPECT_NE(std::string::npos, out.find("libgtk-3.so.0")) << out;  // why
    // the libraries are not even looked for by a headless run
    const std::string loaded = out.substr(out.rfind('\n', out.size() - 2) + 1);
    if (!c.notAvailable) EXPECT_EQ("0\n", loaded) << out;
    ZkRunCommand("rm -rf '" + d + "'");
  }
}
