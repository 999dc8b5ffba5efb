// scripts/setup is the only install step a new machine gets: every program a
// test, benchmark or script starts, and every Python module a checker
// imports, must come from a package it names. A program present here only by
// chance (pulled in by something else, or installed by hand) passes every run
// on this machine and fails on a bare one, so the packages are compared, not
// the programs' presence.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "source_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The words of the pkgs=( … ) list, comments left out.
std::set<std::string> SetupPackages(const std::string& text) {
  std::set<std::string> out;
  size_t b = text.find("pkgs=(");
  if (b == std::string::npos) return out;
  size_t e = text.find("\n)", b);
  std::istringstream lines(text.substr(b + 6, e == std::string::npos ? std::string::npos : e - b - 6));
  std::string line;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string w;
    while (words >> w) out.insert(w);
  }
  return out;
}

// Programs some tests start that a bare machine lacks, with the package that
// brings each: a check that does not depend on the program being here.
const std::map<std::string, std::string>& KnownPrograms() {
  static const std::map<std::string, std::string> m = {
      {"xprop", "x11-utils"},       {"xwininfo", "x11-utils"},     {"xdotool", "xdotool"},
      {"xclip", "xclip"},           {"Xvfb", "xvfb"},              {"weston", "weston"},
      {"cupsd", "cups-daemon"},     {"lpstat", "cups-client"},     {"soffice", "libreoffice-core"},
      {"rsvg-convert", "librsvg2-bin"}, {"pdftoppm", "poppler-utils"}, {"pdftotext", "poppler-utils"},
      {"pdfinfo", "poppler-utils"}, {"import", "imagemagick"},     {"convert", "imagemagick"},
      {"wmf2svg", "libwmf-bin"},    {"gio", "libglib2.0-bin"},     {"xdg-mime", "xdg-utils"},
      {"desktop-file-validate", "desktop-file-utils"}, {"update-mime-database", "shared-mime-info"},
      {"xmllint", "libxml2-utils"}, {"readelf", "binutils"},        {"wl-copy", "wl-clipboard"},
      {"wl-paste", "wl-clipboard"}, {"ibus-daemon", "ibus"},        {"librecad", "librecad"},
      {"pgrep", "procps"},          {"pkill", "procps"},           {"ps", "procps"},
      {"xkill", "x11-utils"},       {"ccache", "ccache"},         {"openbox", "openbox"},
      {"xlogo", "x11-apps"},
      {"ninja", "ninja-build"},     {"cmake", "cmake"},            {"ctest", "cmake"},
      {"python3", "python3"},
  };
  return m;
}

// Packages that bring a program under another package's name through a
// dependency the list names (soffice is LibreOffice's core and common files,
// which its Calc and Writer packages depend on; convert is ImageMagick 6's).
const std::map<std::string, std::vector<std::string>>& BroughtBy() {
  static const std::map<std::string, std::vector<std::string>> m = {
      {"libreoffice-core", {"libreoffice-calc", "libreoffice-writer"}},
      {"libreoffice-common", {"libreoffice-calc", "libreoffice-writer"}},
      {"imagemagick-6.q16", {"imagemagick"}},
      {"python3-minimal", {"python3"}},
      {"python3.11-minimal", {"python3"}},
      {"binutils", {"g++"}},
      {"cmake", {"cmake"}},
  };
  return m;
}

bool Listed(const std::set<std::string>& setup, const std::string& pkg) {
  if (setup.count(pkg)) return true;
  auto it = BroughtBy().find(pkg);
  if (it == BroughtBy().end()) return false;
  for (const auto& p : it->second)
    if (setup.count(p)) return true;
  return false;
}

// One place a program is started from: the file and the word.
struct Call {
  std::string program;
  std::string where;
};

// The words in command position of one command line: its start (after
// NAME=value assignments and prefixes such as timeout 10 or env), and after
// each pipe, list separator and command substitution.
void CommandWords(const std::string& line, std::vector<std::string>* out) {
  static const std::regex start(
      R"re((?:^|\|\||&&|[|;`]|\$\()\s*)re"
      R"re((?:(?:[A-Z_][A-Z0-9_]*=(?:'[^']*'|"[^"]*"|[^\s'"]*)|if|while|until|then|do|else|exec|env|nice|!)\s+)re"
      R"re(|timeout\s+(?:-\S+\s+)*[0-9.]+[smh]?\s+)*)re"
      R"re(((?:/usr)?(?:/s?bin/)?[A-Za-z][A-Za-z0-9._+-]*)(?=[\s'"]|$))re");
  // A word of text can stand where a command would ("see the log", "w" for
  // fopen): a word counts when the table knows it, it is a path, or what
  // follows it looks like a command's argument (an option, a path, a quoted
  // or expanded word, a redirection).
  static const std::regex argument(R"re(^\s+(?:-[-A-Za-z0-9]|/|'|"|\$|~|<|>|2>|\.\.?/))re");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), start); it != std::sregex_iterator(); ++it) {
    std::string word = (*it)[1].str();
    std::string rest = line.substr(it->position(1) + it->length(1));
    if (word[0] == '/' || KnownPrograms().count(word) || std::regex_search(rest, argument)) out->push_back(word);
  }
}

// The command lines of one file: every string literal of C/C++ sources
// (adjacent pieces of one literal each taken alone is enough: a command
// starts a piece), every line of shell and CMake text.
std::vector<std::string> CommandLines(const fs::path& p, const std::string& text) {
  std::vector<std::string> lines;
  std::string ext = p.extension().string();
  if (ext == ".cpp" || ext == ".h" || ext == ".cc") {
    static const std::regex literal(R"xx("((?:[^"\\\n]|\\.)*)")xx");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it)
      lines.push_back((*it)[1].str());
    // Raw strings hold whole checker scripts and shell lines.
    static const std::regex raw(R"xx(R"([A-Za-z]*)\(([\s\S]*?)\)\1")xx");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), raw); it != std::sregex_iterator(); ++it) {
      std::istringstream s((*it)[2].str());
      std::string l;
      while (std::getline(s, l)) lines.push_back(l);
    }
  } else {
    std::istringstream s(text);
    std::string l;
    while (std::getline(s, l)) {
      size_t hash = l.find(" #");
      if (!l.empty() && l.find_first_not_of(" \t") != std::string::npos && l[l.find_first_not_of(" \t")] == '#')
        continue;
      // Quoted text is a message, not a command, unless it substitutes one.
      static const std::regex quoted(R"re("[^"$]*(?:\$[^("]*)*"|'[^']*')re");
      lines.push_back(std::regex_replace(hash == std::string::npos ? l : l.substr(0, hash), quoted, "''"));
    }
  }
  return lines;
}

bool IsScanned(const fs::path& rel) {
  std::string s = rel.generic_string();
  std::string name = rel.filename().string();
  std::string ext = rel.extension().string();
  bool inTests = s.find("/tests/") != std::string::npos || s.rfind("tests/", 0) == 0;
  bool inBench = s.rfind("bench/", 0) == 0;
  bool inScripts = s.rfind("scripts/", 0) == 0 || s.rfind(".ci/", 0) == 0 || s.rfind("cmake/", 0) == 0;
  if (s.rfind("fuzz/inputs/", 0) == 0 || s.rfind("scripts/tests/", 0) == 0) return false;
  if (inScripts) return ext.empty() || ext == ".sh" || ext == ".cmake" || name == "CMakeLists.txt";
  if (inTests || inBench) return ext == ".cpp" || ext == ".h" || ext == ".sh" || name == "CMakeLists.txt";
  return false;
}

std::string Resolve(const std::string& word) {
  struct stat st;
  if (word[0] == '/') return stat(word.c_str(), &st) == 0 && (st.st_mode & 0111) ? word : std::string();
  for (const char* dir : {"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/"}) {
    std::string p = std::string(dir) + word;
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111)) return p;
  }
  return std::string();
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The packages that installed files (each path, or the file a link leads to),
// asked of dpkg in one call: one call per file takes seconds on a busy machine.
std::map<std::string, std::string> PackagesOf(const std::vector<std::string>& paths) {
  std::map<std::string, std::string> real;  // path asked → path dpkg knows
  std::string args;
  for (const auto& p : paths) {
    for (const std::string& q : {p, fs::weakly_canonical(p).string()}) {
      real.emplace(q, p);
      args += " " + Quoted(q);
    }
  }
  std::map<std::string, std::string> out;
  if (args.empty()) return out;
  std::istringstream lines(ZkRunCommand("dpkg-query -S" + args + " 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    size_t colon = line.find(": /");
    if (colon == std::string::npos || line.rfind("diversion", 0) == 0) continue;
    std::string pkg = line.substr(0, colon);
    pkg = pkg.substr(0, pkg.find(','));  // a file shared by several: the first
    pkg = pkg.substr(0, pkg.find(':'));  // an architecture qualifier
    auto it = real.find(line.substr(colon + 2));
    if (it != real.end()) out.emplace(it->second, pkg);
  }
  return out;
}

std::map<std::string, std::string> Priorities(const std::set<std::string>& pkgs) {
  std::string args;
  for (const auto& p : pkgs) args += " " + Quoted(p);
  std::map<std::string, std::string> out;
  std::istringstream lines(ZkRunCommand("dpkg-query -W -f='${Package} ${Priority}\\n'" + args + " 2>/dev/null"));
  std::string pkg, prio;
  while (lines >> pkg >> prio) out[pkg] = prio;
  return out;
}

// Every scanned file of the tree (its path below root, its text); build
// folders and git's own are passed over.
void ForEachScannedFile(const fs::path& root, const std::function<void(const fs::path&, const std::string&)>& take) {
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = fs::relative(it->path(), root);
    const std::string top = rel.begin()->string();
    if (it->is_directory() && (top == "build" || top.rfind("build-", 0) == 0 || top == ".git")) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && IsScanned(rel)) take(rel, ReadFile(it->path()));
  }
}

std::vector<Call> ScanCalls(const fs::path& root) {
  std::vector<Call> calls;
  ForEachScannedFile(root, [&](const fs::path& rel, const std::string& text) {
    for (const std::string& line : CommandLines(rel, text)) {
      std::vector<std::string> words;
      CommandWords(line, &words);
      for (const auto& w : words) calls.push_back({w, rel.generic_string()});
    }
  });
  return calls;
}

}  // namespace

TEST(SetupCoverage, CommandWordsAreFoundWhereAShellStartsThem) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"xprop -id 0x12 _NET_WM_ICON", {"xprop"}},
      {"DISPLAY=:7 HOME='/tmp/a b' xdotool key ctrl+c", {"xdotool"}},
      {"timeout 20 xclip -o | od -c && rsvg-convert x.svg > y.png", {"xclip", "od", "rsvg-convert"}},
      {"/usr/bin/python3 -c 'import ezdxf'", {"/usr/bin/python3"}},
      {"n=$(pgrep -f soffice); echo $n", {"pgrep", "echo"}},
      {"if ! command -v weston >/dev/null; then cupsd -f; fi", {"command", "cupsd"}},
      {"env LC_ALL=C sort -u list", {"sort"}},
      // words of text, and a mode string, are no commands
      {"the window shows, the text", {}},
      {"w", {}},
      {"see the log; view it", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    CommandWords(c.line, &got);
    EXPECT_EQ(c.words, got) << c.line;
  }
}

TEST(SetupCoverage, TheSetupListIsReadWithoutItsComments) {
  auto pkgs = SetupPackages("x\npkgs=(\n  cmake ninja-build # the build\n  # xclip\n  xdotool\n)\nmore=(y)\n");
  EXPECT_EQ((std::set<std::string>{"cmake", "ninja-build", "xdotool"}), pkgs);
}

TEST(SetupCoverage, EveryKnownProgramsPackageIsInstalledBySetup) {
  const std::string root = zkTestSourceDir();
  ASSERT_FALSE(root.empty());
  auto setup = SetupPackages(ReadFile(fs::path(root) / "scripts/setup"));
  ASSERT_FALSE(setup.empty()) << "no pkgs=( … ) list in scripts/setup";
  std::vector<std::string> checked, present;
  for (const auto& [program, pkg] : KnownPrograms()) {
    EXPECT_TRUE(Listed(setup, pkg)) << program << " comes with " << pkg << ", which scripts/setup does not install";
    std::string path = Resolve(program);
    if (!path.empty()) present.push_back(path);
    checked.push_back(program);
  }
  // The table says which package brings each program; where it is here, the
  // package dpkg names is one the list installs too.
  for (const auto& [path, owner] : PackagesOf(present))
    EXPECT_TRUE(Listed(setup, owner)) << path << " is installed here by " << owner
                                      << ", which scripts/setup does not install";
  std::cout << "programs checked by name:";
  for (const auto& p : checked) std::cout << ' ' << p;
  std::cout << '\n';
}

TEST(SetupCoverage, EveryProgramTheTestsAndScriptsStartComesFromASetupPackage) {
  const std::string root = zkTestSourceDir();
  ASSERT_FALSE(root.empty());
  auto setup = SetupPackages(ReadFile(fs::path(root) / "scripts/setup"));
  auto calls = ScanCalls(root);
  ASSERT_FALSE(calls.empty());
  std::map<std::string, std::string> firstUse;
  for (const auto& c : calls) firstUse.emplace(c.program, c.where);
  std::map<std::string, std::string> pathOf;
  for (const auto& [program, where] : firstUse) {
    auto known = KnownPrograms().find(fs::path(program).filename().string());
    if (known != KnownPrograms().end()) {
      EXPECT_TRUE(Listed(setup, known->second))
          << program << " (started in " << where << ") comes with " << known->second
          << ", which scripts/setup does not install";
      continue;
    }
    std::string path = Resolve(program);
    if (!path.empty()) pathOf[program] = path;  // else: a word of text, a builtin, a test's own program
  }
  std::vector<std::string> paths;
  for (const auto& [program, path] : pathOf) paths.push_back(path);
  auto owners = PackagesOf(paths);
  std::set<std::string> pkgs;
  for (const auto& [path, pkg] : owners) pkgs.insert(pkg);
  auto prio = Priorities(pkgs);
  std::map<std::string, std::string> packageOf;
  for (const auto& [program, path] : pathOf) {
    auto owner = owners.find(path);
    if (owner == owners.end()) continue;  // not from a package
    const std::string& pkg = owner->second;
    if (prio[pkg] == "required") continue;  // on every Debian system, minimal ones included
    packageOf[program] = pkg;
    EXPECT_TRUE(Listed(setup, pkg)) << program << " (started in " << firstUse[program] << ") comes with " << pkg
                                    << " (priority " << prio[pkg] << "), which scripts/setup does not install";
  }
  std::cout << "programs found in command position and their packages:";
  for (const auto& [program, pkg] : packageOf) std::cout << ' ' << program << '=' << pkg;
  std::cout << '\n';
}

TEST(SetupCoverage, EveryPythonModuleTheCheckersImportComesFromASetupPackage) {
  const std::string root = zkTestSourceDir();
  ASSERT_FALSE(root.empty());
  auto setup = SetupPackages(ReadFile(fs::path(root) / "scripts/setup"));
  // Modules a checker imports: "import a, b" and "from a.b import c" in any
  // line of a test source.
  static const std::regex imp(R"((?:^|[;'"]|\\n)\s*(?:import\s+([A-Za-z_][\w]*(?:\s*,\s*[A-Za-z_][\w]*)*)|from\s+([A-Za-z_]\w*)[\w.]*\s+import\b))");
  std::set<std::string> modules;
  ForEachScannedFile(root, [&](const fs::path&, const std::string& text) {
    if (text.find("python3") == std::string::npos && text.find("Py") == std::string::npos) return;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), imp); m != std::sregex_iterator(); ++m) {
      std::string list = (*m)[1].matched ? (*m)[1].str() : (*m)[2].str();
      std::istringstream s(list);
      std::string name;
      while (std::getline(s, name, ',')) {
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (!name.empty()) modules.insert(name);
      }
    }
  });
  ASSERT_FALSE(modules.empty());
  // Where Debian's Python finds each module: only those of dist-packages
  // come from a package a bare system lacks.
  std::string names;
  for (const auto& m : modules) names += m + " ";
  std::string found = ZkRunCommand(
      "/usr/bin/python3 -c 'import importlib.util, sys\n"
      "for n in sys.argv[1:]:\n"
      "    try:\n"
      "        s = importlib.util.find_spec(n)\n"
      "    except Exception:\n"
      "        s = None\n"
      "    print(n, (s.origin if s and s.origin else \"-\"))' " + names + " 2>/dev/null");
  std::istringstream lines(found);
  std::string line;
  std::map<std::string, std::string> originOf;
  std::vector<std::string> origins;
  while (std::getline(lines, line)) {
    std::string name = line.substr(0, line.find(' '));
    std::string origin = line.substr(line.find(' ') + 1);
    if (origin.find("/dist-packages/") == std::string::npos) continue;  // the standard library
    originOf[name] = origin;
    origins.push_back(origin);
  }
  auto owners = PackagesOf(origins);
  std::vector<std::string> checked;
  for (const auto& [name, origin] : originOf) {
    auto owner = owners.find(origin);
    if (owner == owners.end()) continue;
    EXPECT_TRUE(Listed(setup, owner->second)) << "Python module " << name << " comes with " << owner->second
                                              << ", which scripts/setup does not install";
    checked.push_back(name + "=" + owner->second);
  }
  std::cout << "Python modules checked:";
  for (const auto& c : checked) std::cout << ' ' << c;
  std::cout << '\n';
}
