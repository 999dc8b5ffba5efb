// The program Ostrevin end to end, as the shell and the set-up start it:
// from a private copy of the staged tree with a registry store of its own,
// it hands scripts and menus to a real CAD host (whose test plug-in notes
// the commands it is typed), runs a script with extra lines and ends, and
// registers folders of scripts and menus in the class menu.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <afxdisp.h>
#include <afxwin.h>
#include <zksocket.h>
#include <zkwin.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "JButtonParam.h"
#include "JScript.h"
#include "WndOpr.h"
#include "scoped_env.h"
#include "xserver.h"

namespace ostrevin_end_to_end_test {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    if (done()) return true;
    usleep(50000);
  }
  return done();
}

void SetRegText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value, REGSAM view = 0) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &k, nullptr));
  RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}

class OstrevinEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zk_ostrevin_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
    dir_ = pattern;
    for (const char* d : {"reg", "run", "tmp"}) fs::create_directories(At(d));
    chmod(At("run").c_str(), 0700);
    env_.emplace_back(new ZkScopedEnv("ZK_REGISTRY_DIR", At("reg")));
    env_.emplace_back(new ZkScopedEnv("XDG_RUNTIME_DIR", At("run")));
    env_.emplace_back(new ZkScopedEnv("TMPDIR", At("tmp")));
    // A private install tree: the suite takes the tree a library was loaded
    // from as its own, so the release module folder is linked file by file.
    const std::string stage = ZK_STAGE_ROOT;
    fs::create_directories(At("install/Sys"));
    fs::create_directories(At("install/Support/Script"));
    fs::copy_file(stage + "/Acad.rx", At("install/Acad.rx"));
    fs::copy_file(stage + "/Support/Script/script.cxx", At("install/Support/Script/script.cxx"));
    std::error_code linked;
    fs::copy(stage + "/Sys17x64", At("install/Sys17x64"), fs::copy_options::recursive | fs::copy_options::create_hard_links,
             linked);
    if (linked)
      fs::copy(stage + "/Sys17x64", At("install/Sys17x64"),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    program_ = At("install/Sys17x64/") + fs::path(ZK_OSTREVIN_EXE).filename().string();
    ASSERT_TRUE(fs::exists(program_));
    // A loader path naming the build's stage (sanitizer runs) would make the
    // stage the program's install tree: the private copy's folder comes first.
    const char* libs = getenv("LD_LIBRARY_PATH");
    env_.emplace_back(new ZkScopedEnv("LD_LIBRARY_PATH", At("install/Sys17x64") + (libs && *libs ? ":" + std::string(libs) : "")));
  }
  void TearDown() override {
    QuitHost();
    env_.clear();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string At(const std::string& rel) const { return dir_ + "/" + rel; }
  CString W(const std::string& rel) const { return CString(ZkFromUtf8(At(rel)).c_str()); }
  // Runs the program; its exit code, what it printed in out.
  int Run(const std::string& arguments, std::string& out) {
    const std::string file = At("out.txt");
    const int st = system((Quote(program_) + " " + arguments + " </dev/null >" + Quote(file) + " 2>&1").c_str());
    out = ReadAll(file);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // Starts the program with its standard input a pipe (its write end in
  // *input) and its output in out.txt; on a desktop when display is given.
  pid_t Start(const std::vector<std::string>& arguments, int* input, const std::string& display = "") {
    int in[2];
    if (pipe(in) != 0) return -1;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      ZkEndWithParent(parent);
      dup2(in[0], 0);
      close(in[0]);
      close(in[1]);
      const int out = open(At("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      if (!display.empty()) {
        unsetenv("ZK_HEADLESS");
        setenv("DISPLAY", display.c_str(), 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
      }
      std::vector<char*> argv{const_cast<char*>(program_.c_str())};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program_.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    *input = in[1];
    return pid;
  }
  void Write(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(At(rel)).parent_path());
    std::ofstream(At(rel), std::ios::binary) << bytes;
  }
  // A script whose current action is a drawing action with these lines.
  void SaveScript(const std::string& rel, std::initializer_list<const wchar_t*> code) {
    JScript s;
    JAction act;
    act.m_sName = L"绘制";
    act.m_nKind = 0;
    for (const wchar_t* line : code) act.m_aCode.Add(line);
    s.m_aAction.Add(act);
    s.m_nCurAct = 0;
    fs::create_directories(fs::path(At(rel)).parent_path());
    ASSERT_EQ(1, s.SaveFile(W(rel), 0));
  }
  void OpenExe(const wchar_t* value) {
    SetRegText(HKEY_LOCAL_MACHINE, L"Software\\Zarnek\\ZarnekCAD", L"OpenExe", value, KEY_WOW64_32KEY);
  }
  // The CAD host as the program finds it: the local server of
  // "AutoCAD.Application", loading the test plug-in at its start.
  void RegisterHost() {
    const std::wstring clsid = L"{3E5A7C19-2B4D-4A6F-9C81-5D7E9F0A1B23}";
    SetRegText(HKEY_CLASSES_ROOT, L"AutoCAD.Application\\CLSID", nullptr, clsid);
    SetRegText(HKEY_CLASSES_ROOT, L"CLSID\\" + clsid + L"\\LocalServer32", nullptr,
               ZkJoinCommandLine({ZkFromUtf8(ZK_CADHOST_EXE)}));
    const std::wstring app = L"Software\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Applications\\ZkHandOverTest";
    SetRegText(HKEY_CURRENT_USER, app, L"LOADER", ZkFromUtf8(ZK_HANDOVER_PLUGIN));
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, app.c_str(), 0, KEY_ALL_ACCESS, &k));
    const DWORD onStart = 2;
    RegSetValueExW(k, L"LOADCTRLS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&onStart), sizeof onStart);
    RegCloseKey(k);
    SetRegText(HKEY_CURRENT_USER, L"Software\\ZarnekTest", L"Log", ZkFromUtf8(At("host.log")));
    hostStarted_ = true;
  }
  void QuitHost() {
    if (!hostStarted_) return;
    hostStarted_ = false;
    IDispatch* root = nullptr;
    if (ZkConnectPrivateDispatch(ZkPrivateSocketPath("zarnek-cadhost.sock"), &root) != S_OK || !root) return;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    root->Invoke(25, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    root->Release();
    WaitFor([&] {
      IDispatch* again = nullptr;
      if (ZkConnectPrivateDispatch(ZkPrivateSocketPath("zarnek-cadhost.sock"), &again) != S_OK || !again) return true;
      again->Release();
      return false;
    }, 30);
  }
  // The buttons of the class bar's menu file as "group|name|command".
  std::vector<std::string> ClassMenu() {
    const std::string file = At("install/Support/Menu/Quennit\xe8\x8f\x9c\xe5\x8d\x95.mns");
    std::vector<std::string> out;
    if (!fs::exists(file)) return out;
    CJToolBarParam set;
    set.LoadToolbarFile(CString(ZkFromUtf8(file).c_str()));
    for (INT_PTR g = 0; g < set.GetSize(); g++)
      for (INT_PTR b = 0; b < set[g].GetSize(); b++)
        out.push_back(ZkToUtf8(set[g].m_sGroupName.GetString()) + "|" + ZkToUtf8(set[g][b].m_sName.GetString()) + "|" +
                      ZkToUtf8(set[g][b].m_sCommand.GetString()));
    return out;
  }

  std::string dir_, program_;
  std::vector<std::unique_ptr<ZkScopedEnv>> env_;
  bool hostStarted_ = false;
};

TEST_F(OstrevinEndToEnd, ScriptsAndMenusGoToTheCadHostAndARunEndsWithoutAWindow) {
  OpenExe(L"0");
  RegisterHost();
  SaveScript("work/draw.qnf", {L"line(point(0, 0), point(10, 0));"});
  SaveScript("work/run.qnf", {L"FILE* f = fopen(kMark, \"w\");", L"if (f) { fputs(\"ran\", f); fclose(f); }"});
  Write("work/lines.txt", "const char* kMark = \"" + At("ran.txt") + "\";\r\n");
  Write("work/m.mni", "m,0\r\n***g|t|2|2\r\nb0.qnf|tip0|0|1|\r\n");
  const std::string log = At("host.log");
  auto noted = [&](const std::string& line) {
    return WaitFor([&] { return ReadAll(log).find(line + "\n") != std::string::npos; }, 60);
  };
  std::string out;

  // Edited in the CAD program: the host is started, and takes the command once ready.
  EXPECT_EQ(0, Run("/p " + Quote(At("work/draw.qnf")), out)) << out;
  EXPECT_TRUE(noted("QN_MODIFY[" + At("work/draw.qnf") + "]")) << ReadAll(log) << out;

  // Run with extra lines: the run here sees them, the running host gets the script, no window stays.
  EXPECT_EQ(0, Run("/pt " + Quote(At("work/run.qnf")) + " " + Quote(At("work/lines.txt")), out)) << out;
  EXPECT_EQ("ran", ReadAll(At("ran.txt"))) << out;
  EXPECT_TRUE(noted("QN_RUN[" + At("work/run.qnf") + "][ ]")) << ReadAll(log) << out;

  EXPECT_EQ(0, Run(Quote(At("work/m.mni")), out)) << out;
  EXPECT_TRUE(noted("QN_MENU[" + At("work/m.mni") + "]")) << ReadAll(log) << out;
  EXPECT_EQ(0, Run(Quote(At("work/draw.qnf")), out)) << out;
  EXPECT_TRUE(noted("QN_OPEN[" + At("work/draw.qnf") + "][ ]")) << ReadAll(log) << out;

  // One host took all of them.
  const std::string notes = ReadAll(log);
  EXPECT_EQ(notes.find("start\n"), notes.rfind("start\n")) << notes;
}

TEST_F(OstrevinEndToEnd, DdeRegistersMenusThenScriptsInTheClassMenu) {
  // Menus come first within a group, whatever their names.
  for (const char* rel : {"A/b.mni", "A/sub/c.mni", "B/b.mni", "B/sub/c.mni", "P/b.mni"}) Write(rel, "m,0\r\n");
  for (const char* rel : {"A/a.qnf", "A/sub/d.qnf", "B/a.qnf", "P/a.qnf"}) SaveScript(rel, {L"int n = 1;"});
  Write("A/notes.txt", "x");
  Write("E/notes.txt", "x");
  // The buttons name their files relative to the install root.
  auto menu = [&](const char* rel) { return "QN_MENU \"../" + std::string(rel) + "\" \" \""; };
  auto run = [&](const char* rel) { return "QN_RUN \"../" + std::string(rel) + "\" \" \""; };
  const std::vector<std::string> fromA = {"A|b|" + menu("A/b.mni"), "A|a|" + run("A/a.qnf"),
                                          "sub|c|" + menu("A/sub/c.mni"), "sub|d|" + run("A/sub/d.qnf")};
  const std::vector<std::string> fromB = {"B|b|" + menu("B/b.mni"), "B|a|" + run("B/a.qnf"), "sub|c|" + menu("B/sub/c.mni")};
  const std::vector<std::string> fromP = {"P|b|" + menu("P/b.mni"), "P|a|" + run("P/a.qnf")};
  const struct {
    const char* what;
    std::string arguments;
    std::vector<std::string> buttons;
  } cases[] = {
      {"one folder", "/dde " + Quote(At("A/")), fromA},
      {"two folders", "/dde " + Quote(At("A/") + "|" + At("B/")), fromB},
      {"folder B without its separator", "/dde " + Quote(At("A/") + "|" + At("P/B")), fromP},
      {"nothing qualifies", "/dde " + Quote(At("E/")), {}},
      {"written with a hyphen", "-dde " + Quote(At("A/") + "|" + At("B/")), fromB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(At("install/Support/Menu"));
    std::string out;
    EXPECT_EQ(0, Run(c.arguments, out)) << out;
    EXPECT_EQ(c.buttons, ClassMenu()) << out;
  }
}

// The program waits for its user while its window is open: it ends when
// its input ends, and the window closes as on a normal close, saving its
// state. Its picture menu ends the same way and keeps its selections.
TEST_F(OstrevinEndToEnd, TheWindowWaitsForItsInputAndClosesNormallyAtItsEnd) {
  OpenExe(L"1");
  SaveScript("work/draw.qnf", {L"line(point(0, 0), point(10, 0));"});
  Write("work/m.mni", "m,1\r\n***A|t|2|2\r\na0.qnf|tip\r\n***B|t|2|2\r\nb0.qnf|tip\r\nb1.qnf|tip\r\n");
  const std::string frameIni = At("install/Support/Location/Frame.ini");
  struct Case {
    const char* what;
    std::string file;
    std::string section;  // what the window saved of itself on closing
  } cases[] = {
      {"parameter frame", At("work/draw.qnf"), "[FrameParam]"},
      {"picture menu", At("work/m.mni"), "[m]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(frameIni);
    int input = -1;
    const pid_t pid = Start({c.file}, &input);
    ASSERT_GE(pid, 0);
    // Still there while its input is open (and not spinning meanwhile).
    usleep(1500000);
    int status = 0;
    EXPECT_EQ(0, waitpid(pid, &status, WNOHANG)) << ReadAll(At("out.txt"));
    close(input);
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadAll(At("out.txt"));
    EXPECT_NE(std::string::npos, ReadAll(frameIni).find(c.section)) << ReadAll(frameIni);
  }
  // The menu kept its selections, written as the window rewrites them.
  const std::string menu = ReadAll(At("work/m.mni"));
  EXPECT_EQ(0u, menu.find("m,1\r\n")) << menu;
  EXPECT_NE(std::string::npos, menu.find("***B|t|2|2|25|25|0|1|1|1")) << menu;

  // With no input at all, the same.
  fs::remove(frameIni);
  std::string out;
  EXPECT_EQ(0, Run(Quote(At("work/m.mni")), out)) << out;
  EXPECT_NE(std::string::npos, ReadAll(frameIni).find("[m]")) << out;
}

// On a desktop (a private X server) the program's windows are desktop
// windows with its icon: the parameter frame with its tools menu, whose
// entry opens its tool, and the script editor.
TEST_F(OstrevinEndToEnd, OnTheDesktopTheFrameAndTheEditorShowWithTheIconAndTheToolsMenu) {
  if (!ZkXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup)";
  ZkXServer x;
  ASSERT_TRUE(x.Start());
  fs::copy(std::string(ZK_STAGE_ROOT) + "/Support/Icons", At("install/Support/Icons"), fs::copy_options::recursive);
  // The program's windows, "id name" a line, once one of them has `title` in its name.
  auto windows = [&](pid_t pid, const std::string& title) {
    std::string list;
    WaitFor([&] {
      list.clear();
      std::istringstream ids(x.Run("xdotool search --onlyvisible --pid " + std::to_string(pid)));
      for (std::string id; std::getline(ids, id);)
        if (!id.empty()) list += id + " " + x.Run("xdotool getwindowname " + id);
      return list.find(title) != std::string::npos;
    }, 30);
    return list;
  };
  auto idOf = [](const std::string& list, const std::string& title) {
    const size_t at = list.find(title);
    if (at == std::string::npos) return std::string();
    const size_t start = list.rfind('\n', at);
    const std::string line = list.substr(start == std::string::npos ? 0 : start + 1);
    return line.substr(0, line.find(' '));
  };
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string title;
    const char* toLisp;  // keys after the tools menu opened, to its "Lisp 到脚本"
  } cases[] = {{"parameter frame", {}, "Quennit Ostrevin", "Return"},
               // the editor's menu bar: its tools popup opens with no entry chosen
               {"script editor", {"/p"}, "Quennit编辑器", "Down Down Return"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int input = -1;
    const pid_t pid = Start(c.arguments, &input, x.Display());
    ASSERT_GE(pid, 0);
    const std::string list = windows(pid, c.title);
    const std::string main = idOf(list, c.title);
    EXPECT_FALSE(main.empty()) << list << ReadAll(At("out.txt"));
    if (!main.empty()) {
      EXPECT_NE(std::string::npos, x.Run("xprop -id " + main + " _NET_WM_ICON").find("Icon (48 x 48)"));
      // the tools menu by its access key; its entry opens the Lisp tool
      x.Run("xdotool mousemove --window " + main + " 5 5 windowfocus --sync " + main);
      usleep(300000);
      x.Run("xdotool key alt+t");
      usleep(700000);
      x.Run(std::string("xdotool key --delay 200 ") + c.toLisp);
      EXPECT_NE(std::string::npos, windows(pid, "Lisp 2 Quennit").find("Lisp 2 Quennit")) << ReadAll(At("out.txt"));
    }
    kill(pid, SIGTERM);
    close(input);
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
}

}  // namespace ostrevin_end_to_end_test
