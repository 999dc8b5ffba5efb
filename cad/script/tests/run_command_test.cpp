// scripts/run, the one command for any script, on this build: every staged
// sample run from a copy with one parameter changed on the command line,
// scripts written as source text, and the host's relative paths with the
// suite installed the way the command installs it. ezdxf reads and audits
// the drawings; python-docx reads the report.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "asan_build.h"
#include "host_install.h"
#include "test_support.h"

namespace run_command_test {

namespace {

// A host built with AddressSanitizer cannot start under an address-space
// limit (its shadow memory is reserved at start): scripts/run says so and
// runs it without the limit.
constexpr bool kAsanHost = kAsanBuild;

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// scripts/run with the arguments (each already quoted), from a caller whose
// runtime folder is given (or the test's own); its output and status.
std::string runScript(const std::string& args, const TempDir& tmp, int& status, const std::string& runtime = "") {
  const std::string env = runtime.empty() ? std::string() : "XDG_RUNTIME_DIR='" + runtime + "' ";
  return ZkRunCommand(env + "ZK_BUILD_DIR='" + std::string(ZK_BINARY_DIR) + "' TMPDIR='" + tmp.path + "' '" +
                          ZK_SOURCE_DIR + "/scripts/run' " + args + " 2>&1",
                      &status);
}

// ezdxf audits the drawing, then the check (Python, with doc and msp) runs.
void expectDrawing(const std::string& dxf, const std::string& check) {
  std::string said;
  EXPECT_EQ(0, runPython("import ezdxf\n"
                         "doc = ezdxf.readfile('" + dxf + "')\n"
                         "a = doc.audit()\n"
                         "assert not a.has_errors, [str(e.message) for e in a.errors]\n"
                         "msp = doc.modelspace()\n"
                         "def lines(layer):\n"
                         "    return sorted((round(e.dxf.start.x, 6), round(e.dxf.start.y, 6), round(e.dxf.end.x, 6), round(e.dxf.end.y, 6))\n"
                         "                  for e in msp.query('LINE') if e.dxf.layer == layer)\n"
                         "def measured():\n"
                         "    return sorted(round(d.get_measurement(), 6) for d in msp.query('DIMENSION'))\n" +
                             check + "print('ok')\n",
                         said))
      << said;
}

// A build of its own: the host of this one, its stage linked file by file
// (never written: changes replace or add files) and its tools, with or
// without the builtins scripts/run loads into its shell.
void linkBuild(const std::string& build, bool builtins = true) {
  const std::string bin = ZK_BINARY_DIR;
  const std::string tools = builtins ? "ln -s '" + bin + "/tools' '" + build + "/tools'"
                                     : "mkdir '" + build + "/tools' && for f in '" + bin +
                                           "'/tools/*; do [ \"${f##*/}\" = run-builtins.so ] || ln -s \"$f\" '" + build +
                                           "/tools/'; done";
  ASSERT_EQ(0, system(("mkdir -p '" + build + "' && ln -s '" + bin + "/host' '" + build + "/host' && " + tools + " && (cp -al '" +
                       bin + "/stage' '" + build + "/stage' 2>/dev/null || cp -a '" + bin + "/stage' '" + build + "/stage')")
                          .c_str()));
}

struct SampleCase {
  const char* options;  // the changed parameter
  const char* check;    // on the drawing (Python); empty: the run fails
  const char* failure;  // what a failing run says
};

// What each staged sample draws with its parameter changed.
const std::map<std::string, SampleCase> kSamples = {
    {"triangle",
     {"--set B=1500,0,0",
      "pl = msp.query('LWPOLYLINE')[0]\n"
      "pts = [(round(x, 6), round(y, 6)) for x, y in pl.get_points('xy')]\n"
      "assert pts == [(0, 0), (1500, 0), (400, 600)], pts\n"
      "assert measured() == [1500], measured()\n",
      nullptr}},
    {"rectangle",
     {"--set W=1500",
      "assert (0, 0, 1500, 0) in lines('轮廓'), lines('轮廓')\n"
      "assert measured() == [600, 1500], measured()\n",
      nullptr}},
    {"stair",
     {"--set n=5",
      "pl = [e for e in msp.query('LWPOLYLINE') if e.dxf.layer == '楼梯'][0]\n"
      "pts = [(round(x, 6), round(y, 6)) for x, y in pl.get_points('xy')]\n"
      "assert len(pts) == 12 and pts[-1] == (1400, 0), pts\n"
      "rail = lines('栏杆')\n"
      "assert (0, 1060, 1120, 1700) in rail, rail\n",
      nullptr}},
    {"stair_rail",
     {"--set x1=3000",
      "assert (0, 900, 3000, 1900) in lines('栏杆'), lines('栏杆')\n",
      nullptr}},
    {"beam_report", {"--set L=8000", "assert len(msp) == 0\n", nullptr}},
    {"syntax_error", {"--set L=200", "", "LINE:3"}},
};

}  // namespace

TEST(RunCommand, EveryStagedSampleRunsFromACopyWithAChangedParameter) {
  TempDir dir, tmp;
  ASSERT_EQ(0, system(("cp -r '" + std::string(ZK_STAGED_SAMPLES) + "' '" + dir.file("samples") + "'").c_str()));
  std::vector<std::string> names;
  DIR* d = opendir(dir.file("samples").c_str());
  ASSERT_NE(nullptr, d);
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() > 4 && n.substr(n.size() - 4) == ".qnf") names.push_back(n.substr(0, n.size() - 4));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto found = kSamples.find(name);
    ASSERT_NE(kSamples.end(), found) << "a staged sample without a case";
    const SampleCase& c = found->second;
    const std::string out = dir.file("out-" + name);
    int status = -1;
    const std::string said =
        runScript("'" + dir.file("samples/" + name + ".qnf") + "' " + c.options + " '" + out + "'", tmp, status);
    if (c.failure) {
      EXPECT_EQ(1, status) << said;
      EXPECT_NE(std::string::npos, said.find(c.failure)) << said;
      EXPECT_FALSE(exists(out + "/" + name + ".dxf"));
      continue;
    }
    ASSERT_EQ(0, status) << said;
    EXPECT_EQ(out + "\n", said.substr(said.rfind('\n', said.size() - 2) + 1));
    expectDrawing(out + "/" + name + ".dxf", c.check);
    EXPECT_TRUE(exists(out + "/" + name + ".png"));
    EXPECT_TRUE(exists(out + "/" + name + ".svg"));
  }
  // The report the beam sample writes beside its copy holds the new span.
  std::string text;
  EXPECT_EQ(0, runPython("import docx\n"
                         "d = docx.Document('" + dir.file("out-beam_report/beam_report.docx") + "')\n"
                         "print('\\n'.join(p.text for p in d.paragraphs))\n",
                         text))
      << text;
  EXPECT_NE(std::string::npos, text.find("跨度 L = 8000 mm")) << text;
  // Without the railing it calls, the stair does not draw the rest quietly.
  ASSERT_EQ(0, unlink(dir.file("samples/stair_rail.qnf").c_str()));
  int status = -1;
  const std::string said = runScript("'" + dir.file("samples/stair.qnf") + "' '" + dir.file("no-rail") + "'", tmp, status);
  EXPECT_EQ(1, status) << said;
  EXPECT_NE(std::string::npos, said.find("Error: called script stair_rail.qnf (")) << said;
  EXPECT_NE(std::string::npos, said.find("stair_rail.qnf): not found")) << said;
  EXPECT_FALSE(exists(dir.file("no-rail/stair.dxf")));
  // The copies ran; the samples they came from are as they were.
  EXPECT_EQ(0, system(("cmp -s '" + dir.file("samples/rectangle.qnf") + "' '" + std::string(ZK_STAGED_SAMPLES) +
                       "/rectangle.qnf'")
                          .c_str()));
}

// Source text: the samples' text form takes --set; plain code is one drawing
// action whose error lines are the file's own; bad parameters are refused.
TEST(RunCommand, SourceTextRunsAndBadArgumentsAreRefused) {
  TempDir dir, tmp, runtime;
  ASSERT_EQ(0, chmod(runtime.path.c_str(), 0700));
  writeText(dir.file("square.txt"), "var s double 10 边长\naction 绘制 0\nline(point(0, 0), point(s, 0), \"边\", 256);\n");
  writeText(dir.file("plain.cpp"), "double r = 250;\n\nline(point(0, 0), point(r, 0), \"圆\", 256);\n");
  writeText(dir.file("broken.cpp"), "int k = 0;\n\nint m = 5 / k;\n");
  // An endless loop without calls; a run that asks for more memory than it may have.
  writeText(dir.file("endless.cpp"), "int n = 0;\nfor (;;) { n = n + 1; }\n");
  writeText(dir.file("greedy.cpp"), "double w = 1;\nchar* p = new char[6000000000UL];\np[0] = 1;\n");
  struct Case {
    std::string args;
    int status;
    const char* says;   // in the output
    const char* check;  // on out/<name>.dxf when it succeeds
    const char* name;
  } cases[] = {
      {"'" + dir.file("square.txt") + "' --set s=40", 0, "", "assert lines('边') == [(0, 0, 40, 0)], lines('边')\n", "square"},
      {"'" + dir.file("plain.cpp") + "' --name mine", 0, "", "assert lines('圆') == [(0, 0, 250, 0)], lines('圆')\n", "mine"},
      {"'" + dir.file("broken.cpp") + "'", 1, "LINE:3", nullptr, "broken"},
      {"'" + dir.file("square.txt") + "' --set nosuch=1", 2, "has no parameter nosuch", nullptr, "square"},
      {"'" + dir.file("square.txt") + "' --set s=abc", 2, "s is a number", nullptr, "square"},
      {"'" + dir.file("square.txt") + "' --point 1,2 --point 3,4", 2, "asks for 1 point(s), not 2", nullptr, "square"},
      {"'" + dir.file("square.txt") + "' --point 1", 2, "--point needs X,Y", nullptr, "square"},
      {"'" + dir.file("square.txt") + "' --frobnicate", 2, "unknown option --frobnicate", nullptr, "square"},
      {"'" + dir.file("endless.cpp") + "' --timeout 1", 1, "Error: time limit of 1 s", nullptr, "endless"},
      kAsanHost ? Case{"'" + dir.file("square.txt") + "' --memory 2500", 0, "--memory is not applied",
                       "assert lines('边') == [(0, 0, 10, 0)], lines('边')\n", "square"}
                : Case{"'" + dir.file("greedy.cpp") + "' --memory 2500 --timeout 60", 1, "bad_alloc", nullptr, "greedy"},
      {"'" + dir.file("square.txt") + "' --timeout 0", 2, "--timeout needs a number of seconds", nullptr, "square"},
      {"'" + dir.file("square.txt") + "' --memory lots", 2, "--memory needs a whole number", nullptr, "square"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = dir.file("out");
    ASSERT_EQ(0, system(("rm -rf '" + out + "'").c_str()));
    int status = -1;
    const std::string said = runScript(c.args + " '" + out + "'", tmp, status, runtime.path);
    EXPECT_EQ(c.status, status) << said;
    EXPECT_NE(std::string::npos, said.find(c.says)) << said;
    if (c.check) {
      expectDrawing(out + "/" + c.name + ".dxf", c.check);
    } else {
      EXPECT_FALSE(exists(out + "/" + std::string(c.name) + ".dxf"));
    }
  }
  // nothing of the runs stays in the caller's runtime folder
  EXPECT_EQ("", ZkRunCommand("find '" + runtime.path + "' -mindepth 1"));
}

// --point answers the point prompts in order, whole numbers or not, with or
// without z: the triangle's corners where they were given.
TEST(RunCommand, PointsAnswerThePromptsInOrderWholeOrNot) {
  TempDir dir, tmp;
  struct Case {
    const char* points;
    const char* corners;
  } cases[] = {
      {"--point 0,0 --point 1200,0 --point 400,900", "[(0, 0), (1200, 0), (400, 900)]"},
      {"--point 0,0 --point -1200.5,0.25 --point 400,900,0", "[(0, 0), (-1200.5, 0.25), (400, 900)]"},
      {"--point 0,0 --point 1e3,-0 --point -0.5,7 --point 0,0", "[(0, 0), (1000, 0), (-0.5, 7)]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    const std::string out = dir.file("out");
    ASSERT_EQ(0, system(("rm -rf '" + out + "'").c_str()));
    int status = -1;
    const std::string said =
        runScript("'" + std::string(ZK_STAGED_SAMPLES) + "/triangle.qnf' " + c.points + " '" + out + "'", tmp, status);
    ASSERT_EQ(0, status) << said;
    expectDrawing(out + "/triangle.dxf", std::string("pl = msp.query('LWPOLYLINE')[0]\n"
                                                     "pts = [(round(x, 6), round(y, 6)) for x, y in pl.get_points('xy')]\n"
                                                     "assert pts == ") +
                                             c.corners + ", pts\n");
  }
}

// The install, registry store and set-up are made once per staged tree in
// the user's cache folder (here a private one) and reused: three runs with
// their own values each draw their own, the later ones in the install the
// first made, each starting from what the set-up left (nothing of an
// earlier run); a changed stage makes a fresh install.
TEST(RunCommand, LaterRunsReuseTheInstallAndAChangedStageMakesAFreshOne) {
  TempDir dir, tmp;
  const std::string build = dir.file("build"), cache = dir.file("cache");
  ASSERT_NO_FATAL_FAILURE(linkBuild(build));
  ASSERT_EQ(0, system(("cp '" + std::string(ZK_STAGED_SAMPLES) + "/rectangle.qnf' '" + dir.file("rectangle.qnf") + "'").c_str()));
  auto run = [&](int width, std::string& install) {
    const std::string out = dir.file("out" + std::to_string(width));
    int status = -1;
    const std::string said = ZkRunCommand("ZK_BUILD_DIR='" + build + "' XDG_CACHE_HOME='" + cache + "' TMPDIR='" + tmp.path +
                                              "' '" + ZK_SOURCE_DIR + "/scripts/run' '" + dir.file("rectangle.qnf") +
                                              "' --set W=" + std::to_string(width) + " '" + out + "' 2>&1",
                                          &status);
    EXPECT_EQ(0, status) << said;
    expectDrawing(out + "/rectangle.dxf", "assert (0, 0, " + std::to_string(width) + ", 0) in lines('轮廓'), lines('轮廓')\n"
                                          "assert measured() == [600, " + std::to_string(width) + "], measured()\n");
    const std::string log = readText(out + "/setup.log");
    const size_t at = log.find("install ");
    EXPECT_NE(std::string::npos, at) << log;
    const std::string line = at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    install = line.substr(line.find(": ") + 2);
    return line.substr(0, line.find(':'));
  };
  std::string first, again;
  EXPECT_EQ("install made", run(1100, first));
  ASSERT_EQ(0u, first.rfind(cache + "/zarnek/run/", 0)) << first;
  struct stat st;
  ASSERT_EQ(0, stat((cache + "/zarnek/run").c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  // The install holds everything the staged tree holds at its top: the
  // support-path list (which puts the line-type files on the CAD program's
  // search path) and the help pages (the script editor's keywords) included.
  if (DIR* d = opendir((build + "/stage").c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        EXPECT_TRUE(exists(first + "/" + e->d_name)) << e->d_name;
    closedir(d);
  }
  EXPECT_TRUE(exists(first + "/SupportPath.ini"));
  EXPECT_TRUE(exists(first + "/Help/ScriptHelp"));
  EXPECT_EQ("install reused", run(1200, again));
  EXPECT_EQ(first, again);
  // What an earlier run left in the install is gone for the next.
  ASSERT_EQ(0, system(("mkdir -p '" + first + "/Library' && echo x > '" + first + "/Support/Location/left.ini' && echo x > '" +
                       first + "/Library/left.dxf'")
                          .c_str()));
  EXPECT_EQ("install reused", run(1300, again));
  EXPECT_EQ(first, again);
  EXPECT_FALSE(exists(first + "/Support/Location/left.ini"));
  EXPECT_FALSE(exists(first + "/Library/left.dxf"));
  // A stage that changed gets an install of its own, holding the change.
  writeText(build + "/stage/Support/Sample/added.txt", "new\n");
  std::string fresh;
  EXPECT_EQ("install made", run(1400, fresh));
  EXPECT_NE(first, fresh);
  EXPECT_TRUE(exists(fresh + "/Support/Sample/added.txt"));
  // A third stage: the install of the stage used longest ago goes (beside
  // the run, once no run holds it); the two used last stay.
  writeText(build + "/stage/Support/Sample/added2.txt", "newer\n");
  std::string third;
  EXPECT_EQ("install made", run(1500, third));
  auto entryOf = [](const std::string& install) { return install.substr(0, install.rfind('/', install.rfind('/') - 1)); };
  for (int i = 0; i < 600 && exists(entryOf(first)); ++i) usleep(50000);
  EXPECT_FALSE(exists(entryOf(first)));
  EXPECT_TRUE(exists(fresh));
  EXPECT_TRUE(exists(third));
}

// A run takes the staged tree's key from the stamp the build wrote while
// nothing in the tree is newer, and what the script tool said of a script
// and its values from its slot while the script and the values are the
// same: a changed script, changed values or a tree changed after the stamp
// are never served from what was kept.
// Both with loadable builtins (bash's own and the build's: files looked at,
// compared and copied inside the shell) and without them (shell functions
// and the programs of those names).
struct Shell {
  const char* what;
  std::string env;  // before the command
  bool builtins;    // the build's own
};
const Shell kShells[] = {{"loadable builtins", "", true},
                         {"no loadable builtins", "BASH_LOADABLES_PATH=/nonexistent ", false}};

TEST(RunCommand, KeptKeysAndPromptsServeOnlyWhatIsUnchanged) {
  for (const Shell& shell : kShells) {
    SCOPED_TRACE(shell.what);
    TempDir dir, tmp;
    const std::string build = dir.file("build"), cache = dir.file("cache"), script = dir.file("rectangle.qnf");
    ASSERT_NO_FATAL_FAILURE(linkBuild(build, shell.builtins));
    ASSERT_EQ(0, system(("cp '" + std::string(ZK_STAGED_SAMPLES) + "/rectangle.qnf' '" + script + "'").c_str()));
    int n = 0;
    auto run = [&](const std::string& sets, const std::string& check) {
      const std::string out = dir.file("out" + std::to_string(n++));
      int status = -1;
      const std::string said = ZkRunCommand(shell.env + "ZK_BUILD_DIR='" + build + "' XDG_CACHE_HOME='" + cache + "' TMPDIR='" +
                                                tmp.path + "' '" + ZK_SOURCE_DIR + "/scripts/run' '" + script + "' " + sets + " '" +
                                                out + "' 2>&1",
                                            &status);
      EXPECT_EQ(0, status) << said;
      expectDrawing(out + "/rectangle.dxf", check);
      const std::string log = readText(out + "/setup.log");
      const size_t at = log.find("install ");
      return at == std::string::npos ? log : log.substr(at, log.find(':', at) - at);
    };
    const std::string wide = "assert measured() == [600, 1500], measured()\n";
    EXPECT_EQ("install made", run("--set W=1500", wide));
    EXPECT_EQ("install reused", run("--set W=1500", wide));
    // The script as set, taken from the slot, is byte for byte the one the
    // tool made (each saved back by the host alike).
    EXPECT_EQ(readText(dir.file("out0/rectangle.qnf")), readText(dir.file("out1/rectangle.qnf")));
    EXPECT_EQ("install reused", run("--set W=1700", "assert measured() == [600, 1700], measured()\n"));
    EXPECT_EQ("install reused", run("--set W=1500", wide));
    // The script itself changed, its values given as before.
    ASSERT_EQ(0, system(("'" + std::string(ZK_BINARY_DIR) + "/tools/zk-script' set '" + script + "' H=800").c_str()));
    EXPECT_EQ("install reused", run("--set W=1500", "assert measured() == [800, 1500], measured()\n"));
    // A stamp of the tree's key: taken (another key, another install) while
    // the tree is as stamped, and left once the tree changed after it.
    writeText(build + "/stage.key", "0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ("install made", run("--set W=1500", "assert measured() == [800, 1500], measured()\n"));
    EXPECT_TRUE(exists(cache + "/zarnek/run/0123456789abcdef0123456789abcdef"));
    EXPECT_EQ("install reused", run("--set W=1500", "assert measured() == [800, 1500], measured()\n"));
    usleep(20000);
    writeText(build + "/stage/Support/Sample/added.txt", "new\n");
    EXPECT_EQ("install made", run("--set W=1500", "assert measured() == [800, 1500], measured()\n"));
  }
}

// A slot of the cache serves one run at a time: a run holds its slot's lock
// from taking it until its install is put back; a run finding a slot held
// by a run takes the next, and waits for one held while it is put back.
TEST(RunCommand, ASlotServesOneRunAtATime) {
  for (const Shell& shell : kShells) {
    SCOPED_TRACE(shell.what);
    TempDir dir, tmp;
    const std::string build = dir.file("build"), cache = dir.file("cache");
    ASSERT_NO_FATAL_FAILURE(linkBuild(build, shell.builtins));
    int n = 0;
    std::string out;
    auto command = [&] {
      out = dir.file("out" + std::to_string(n++));
      return shell.env + "ZK_BUILD_DIR='" + build + "' XDG_CACHE_HOME='" + cache + "' TMPDIR='" + tmp.path + "' '" +
             ZK_SOURCE_DIR + "/scripts/run' '" + ZK_STAGED_SAMPLES + "/rectangle.qnf' --set W=1500 '" + out + "' 2>&1";
    };
    // What setup.log says of the install: "install made: PATH" and the like.
    auto install = [&](const std::string& said, int status) {
      EXPECT_EQ(0, status) << said;
      const std::string log = readText(out + "/setup.log");
      const size_t at = log.find("install ");
      return at == std::string::npos ? log : log.substr(at, log.find('\n', at) - at);
    };
    int status = -1;
    std::string said = ZkRunCommand(command(), &status);
    const std::string first = install(said, status);
    const std::string runs = cache + "/zarnek/run/";
    ASSERT_EQ(0u, first.rfind("install made: " + runs, 0)) << first;
    const std::string entry = first.substr(first.find(runs), first.find("/0/Zarnek") - first.find(runs));
    const std::string slot = entry + "/0";
    ASSERT_EQ("install made: " + slot + "/Zarnek", first);
    auto state = [&] { return readText(slot + "/state"); };

    // While a run says it runs in the slot, nobody else gets its lock.
    std::atomic<bool> done{false};
    std::thread run([&] {
      said = ZkRunCommand(command(), &status);
      done = true;
    });
    int seenHeld = 0, takenWhileRunning = 0;
    while (!done) {
      if (state() == "running\n") {
        const int fd = open((slot + "/lock").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
          if (state() == "running\n") takenWhileRunning++;
          flock(fd, LOCK_UN);
        } else if (fd >= 0) {
          seenHeld++;
        }
        if (fd >= 0) close(fd);
      }
      usleep(500);
    }
    run.join();
    EXPECT_EQ("install reused: " + slot + "/Zarnek", install(said, status));
    EXPECT_GT(seenHeld, 0);
    EXPECT_EQ(0, takenWhileRunning);

    // Held by a run: the next run takes a slot of its own.
    const int held = open((slot + "/lock").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    writeText(slot + "/state", "running\n");
    said = ZkRunCommand(command(), &status);
    EXPECT_EQ("install made: " + entry + "/1/Zarnek", install(said, status));

    // Held while it is put back: the next run waits for it (though slot 1
    // is free), from before it looks at the slots until the lock is given
    // back.
    writeText(slot + "/state", "resetting\n");
    writeText(entry + "/used", "none\n");
    done = false;
    std::thread waiting([&] {
      said = ZkRunCommand(command(), &status);
      done = true;
    });
    for (int i = 0; i < 6000 && !done && readText(entry + "/used") == "none\n"; ++i) usleep(5000);
    for (int i = 0; i < 100 && !done; ++i) usleep(10000);
    const bool endedWhileHeld = done;
    writeText(slot + "/state", "clean\n");
    close(held);
    waiting.join();
    EXPECT_FALSE(endedWhileHeld);
    EXPECT_EQ("install reused: " + slot + "/Zarnek", install(said, status));
    // (The slots put back before their folder goes.)
    for (const std::string& s : {slot, entry + "/1"}) {
      const int fd = open((s + "/lock").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      for (int i = 0; fd >= 0 && i < 3000 && flock(fd, LOCK_EX | LOCK_NB) != 0; ++i) usleep(10000);
      if (fd >= 0) close(fd);
    }
  }
}

// The cache is used only where nobody else may change it: below a folder
// others may write to (unless only owners may remove from it, as /tmp),
// or in a run folder others may write to, a run makes an install of its own.
TEST(RunCommand, ACacheOthersMayChangeIsNotUsed) {
  struct Case {
    const char* what;
    mode_t above;     // the folder holding the cache folder
    mode_t runs;      // zarnek/run in the cache (0: made by the run)
    const char* said;  // what setup.log says of the install
  };
  const Case cases[] = {
      {"private", 0700, 0, "install made"},
      {"below a sticky folder anyone may write to", 01777, 0, "install made"},
      {"below a folder anyone may write to", 0777, 0, "install of this run"},
      {"below a folder its group may write to", 0770, 0, "install of this run"},
      {"runs folder anyone may write to", 0700, 0777, "install of this run"},
  };
  for (const Shell& shell : kShells) {
    TempDir builds;
    const std::string build = shell.builtins ? std::string(ZK_BINARY_DIR) : builds.file("build");
    if (!shell.builtins) {
      ASSERT_NO_FATAL_FAILURE(linkBuild(build, false));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + shell.what);
      TempDir dir, tmp;
      const std::string above = dir.file("above"), cache = above + "/cache", out = dir.file("out");
      ASSERT_EQ(0, mkdir(above.c_str(), 0700));
      ASSERT_EQ(0, mkdir(cache.c_str(), 0700));
      if (c.runs) {
        ASSERT_EQ(0, mkdir((cache + "/zarnek").c_str(), 0700));
        ASSERT_EQ(0, mkdir((cache + "/zarnek/run").c_str(), 0700));
        ASSERT_EQ(0, chmod((cache + "/zarnek/run").c_str(), c.runs));
      }
      ASSERT_EQ(0, chmod(above.c_str(), c.above));
      int status = -1;
      const std::string said = ZkRunCommand(shell.env + "ZK_BUILD_DIR='" + build + "' XDG_CACHE_HOME='" + cache +
                                                "' TMPDIR='" + tmp.path + "' '" + ZK_SOURCE_DIR + "/scripts/run' '" +
                                                ZK_STAGED_SAMPLES + "/rectangle.qnf' --set W=1600 '" + out + "' 2>&1",
                                            &status);
      ASSERT_EQ(0, status) << said;
      expectDrawing(out + "/rectangle.dxf", "assert measured() == [600, 1600], measured()\n");
      const std::string log = readText(out + "/setup.log");
      EXPECT_NE(std::string::npos, log.find(c.said)) << log;
      chmod(above.c_str(), 0700);
    }
  }
}

// A cache folder on a full file system (a small one, filled; in a mount
// namespace of the run's own): the run draws from an install of its own
// instead of failing, whether the cache's folders were made before the
// file system filled or are to be made in it.
TEST(RunCommand, ACacheThatCannotBeWrittenFallsBackToTheRunsOwnInstall) {
  if (system("unshare -m true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespace of our own here (unshare -m)";
  for (const bool foldersMade : {true, false}) {
    SCOPED_TRACE(foldersMade ? "folders made before it filled" : "folders to be made");
    TempDir dir, tmp;
    const std::string cache = dir.file("cache"), out = dir.file("out");
    ASSERT_EQ(0, mkdir(cache.c_str(), 0700));
    const std::string make = foldersMade ? "mkdir -p -m 700 '" + cache + "/zarnek/run' && " : std::string();
    int status = -1;
    const std::string said = ZkRunCommand(
        "unshare -m sh -c \"mount -t tmpfs -o size=256k,mode=700 none '" + cache + "' && " + make + "(dd if=/dev/zero of='" + cache +
            "/fill' bs=4k 2>/dev/null; true) && XDG_CACHE_HOME='" + cache + "' ZK_BUILD_DIR='" + ZK_BINARY_DIR + "' TMPDIR='" +
            tmp.path + "' '" + ZK_SOURCE_DIR + "/scripts/run' '" + ZK_STAGED_SAMPLES + "/rectangle.qnf' --set W=1700 '" + out +
            "'\" 2>&1",
        &status);
    if (said.find("mount:") != std::string::npos) GTEST_SKIP() << said;
    ASSERT_EQ(0, status) << said;
    EXPECT_EQ(std::string::npos, said.find("write error")) << said;
    expectDrawing(out + "/rectangle.dxf", "assert measured() == [600, 1700], measured()\n");
    EXPECT_NE(std::string::npos, readText(out + "/setup.log").find("install of this run: " + tmp.path)) << readText(out + "/setup.log");
  }
}

// The suite installed as the command installs it: the loader registered by
// the set-up loads the plug-ins at start; relative --drawing, --script and
// --save name files of the folder the host was started in.
TEST(RunCommand, RelativePathsOfTheHostMeanTheStartingFolder) {
  PrivateInstall install{ZK_QUENNIT_MODULE};
  ASSERT_TRUE(install.ok);
  TempDir start;
  const std::string env = "ZK_REGISTRY_DIR='" + install.registry.path + "' XDG_RUNTIME_DIR='" + install.runtime.path +
                          "' TMPDIR='" + install.runtime.path + "' LD_LIBRARY_PATH='" + install.program("") + "' ";
  int status = -1;
  std::string said = ZkRunCommand(env + "'" + std::string(ZK_BINARY_DIR) + "/tools/zk-fake-acad' && " + env + "'" +
                                      install.root() + "Hollimer' all < /dev/null 2>&1",
                                  &status);
  ASSERT_EQ(0, status) << said;
  writeText(start.file("rel.scr"), "");
  const std::string host = env + "'" + ZK_CADHOST_EXE + "' /p '<<Unnamed Profile>>' ";
  said = ZkRunCommand("cd '" + start.path + "' && " + host + "--script rel.scr --save rel.dxf 2>&1", &status);
  ASSERT_EQ(0, status) << said;
  EXPECT_NE(std::string::npos, said.find("欢迎使用ZarnekAutoCAD插件")) << said;
  EXPECT_TRUE(exists(start.file("rel.dxf"))) << said;
  EXPECT_FALSE(exists(install.program("rel.dxf")));
  // The drawing saved there opens from there, and saves again beside it.
  said = ZkRunCommand("cd '" + start.path + "' && " + host + "--drawing rel.dxf --script rel.scr --save again.dxf 2>&1",
                      &status);
  ASSERT_EQ(0, status) << said;
  EXPECT_EQ(std::string::npos, said.find("new drawing")) << said;
  EXPECT_TRUE(exists(start.file("again.dxf"))) << said;
  EXPECT_FALSE(exists(install.program("again.dxf")));
}

// A missing build is configured with the arguments scripts/test gives, so
// the build of either is the build of the other: what a run would configure
// leaves this build's cache as it is.
TEST(RunCommand, ABuildIsConfiguredAsTheTestScriptConfiguresIt) {
  TempDir dir, tmp;
  ASSERT_EQ(0, system(("mkdir -p '" + dir.file("bin") + "' '" + dir.file("build") + "'").c_str()));
  writeText(dir.file("bin/cmake"), "#!/bin/sh\necho \"$*\" >> '" + dir.file("cmake.log") + "'\n");
  ASSERT_EQ(0, chmod(dir.file("bin/cmake").c_str(), 0755));
  writeText(dir.file("build/CMakeCache.txt"), "");
  int status = -1;
  const std::string said = ZkRunCommand("env -u ZK_CMAKE_ARGS PATH='" + dir.file("bin") + ":" + getenv("PATH") +
                                            "' ZK_BUILD_DIR='" + dir.file("build") + "' TMPDIR='" + tmp.path + "' '" +
                                            ZK_SOURCE_DIR + "/scripts/run' x.qnf 2>&1",
                                        &status);
  EXPECT_EQ(1, status) << said;
  const std::string log = readText(dir.file("cmake.log"));
  const std::string configure = log.substr(0, log.find('\n'));
  ASSERT_EQ(0u, configure.rfind("-S " + std::string(ZK_SOURCE_DIR) + " -B " + dir.file("build") + " -G Ninja", 0)) << log;
  EXPECT_NE(std::string::npos, log.find("--build " + dir.file("build") + " --target cadhost")) << log;
  // Every option it gives is this build's (configured by scripts/test) already.
  const std::string cache = readText(std::string(ZK_BINARY_DIR) + "/CMakeCache.txt");
  if (cache.find("\nZK_ASAN:BOOL=ON") != std::string::npos || cache.find("\nZK_FUZZ:BOOL=ON") != std::string::npos)
    GTEST_SKIP() << "this build was configured by the sanitizer or fuzzing script";
  std::istringstream words(configure);
  int options = 0;
  for (std::string w; words >> w;) {
    if (w.rfind("-D", 0) != 0) continue;
    options++;
    const std::string name = w.substr(2, w.find('=') - 2), value = w.substr(w.find('=') + 1);
    const size_t at = cache.find("\n" + name + ":");
    ASSERT_NE(std::string::npos, at) << name;
    const std::string entry = cache.substr(at + 1, cache.find('\n', at + 1) - at - 1);
    EXPECT_EQ(value, entry.substr(entry.find('=') + 1)) << entry;
  }
  EXPECT_GT(options, 0) << configure;
}

// scripts/test and scripts/run (so scripts/demo) configure a build the same
// way, so ninja finds nothing to do for what the other built: the configure
// step each would run, caught by a stand-in for cmake (and dpkg-query, so
// the set-up finds everything installed and installs nothing).
TEST(RunCommand, TheTestScriptAndARunConfigureTheBuildAlike) {
  TempDir dir, tmp;
  ASSERT_EQ(0, system(("mkdir -p '" + dir.file("bin") + "'").c_str()));
  writeText(dir.file("bin/cmake"), "#!/bin/sh\necho \"$*\" >> \"$ZK_CMAKE_LOG\"\n");
  writeText(dir.file("bin/ctest"), "#!/bin/sh\nexit 0\n");
  writeText(dir.file("bin/dpkg-query"), "#!/bin/sh\necho 'install ok installed'\n");
  for (const char* tool : {"bin/cmake", "bin/ctest", "bin/dpkg-query"}) ASSERT_EQ(0, chmod(dir.file(tool).c_str(), 0755));
  // Each into a build folder of its own, named alike so the commands compare.
  auto configureOf = [&](const std::string& command, const std::string& log) {
    const std::string build = dir.file(log + "/build");
    EXPECT_EQ(0, system(("mkdir -p '" + build + "'").c_str()));
    int status = -1;
    const std::string said = ZkRunCommand("cd '" + dir.file(log) + "' && env -u ZK_CMAKE_ARGS PATH='" + dir.file("bin") + ":" +
                                              getenv("PATH") + "' ZK_CMAKE_LOG='" + dir.file(log + ".log") + "' ZK_BUILD_DIR=build TMPDIR='" +
                                              tmp.path + "' " + command + " 2>&1",
                                          &status);
    const std::string all = readText(dir.file(log + ".log"));
    const std::string first = all.substr(0, all.find('\n'));
    EXPECT_EQ(0u, first.rfind("-S ", 0)) << said << all;
    return first;
  };
  const std::string test = configureOf("'" + std::string(ZK_SOURCE_DIR) + "/scripts/test'", "t");
  const std::string run = configureOf("'" + std::string(ZK_SOURCE_DIR) + "/scripts/run' x.qnf", "r");
  EXPECT_NE(std::string::npos, test.find(" -G Ninja")) << test;
  EXPECT_EQ(test, run);
}

}  // namespace run_command_test
