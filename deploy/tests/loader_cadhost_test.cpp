// The loader in the CAD host, as AutoCAD starts it from its registry: the
// profile switch, loading by kind in list order, unloading in reverse, the
// commands, the LISP reload in new drawings and the support folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deploy_support.h"
#include "acedads.h"  // after the window layer: the ADS headers define X, Y and Z

namespace {

// A null name writes the key's default value. The byte count includes the terminating null, as
// REG_SZ data needs. A failed assertion leaves this helper but not the caller, which carries on.
void SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}

// Positions of texts in an output, in order; -1 when one is missing or out of order.
bool InOrder(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const auto& t : texts) {
    size_t p = out.find(t, at);
    if (p == std::string::npos) return false;
    // The next search starts behind this match, so a text given twice must also occur twice.
    at = p + t.size();
  }
  return true;
}
size_t Count(const std::string& out, const std::string& text) {
  size_t n = 0;
  for (size_t p = out.find(text); p != std::string::npos; p = out.find(text, p + 1)) n++;
  return n;
}

const char kWelcome[] = "欢迎使用ZarnekAutoCAD插件 yv - 启动，qyv - 退出, zarn - Zarnek设计中心";
// Each line stands for one outcome. Bad.arx exists but is no module, so its failure is reported;
// Missing.arx has no file and is passed over in silence; Off.arx has a file but flag 0. The quote
// in the second LISP name makes the loader refuse it, and the comma after ProbeB.arx adds an empty
// name.
const char kList[] =
    "ProbeA.arx=1,A\r\n"
    "Bad.arx=1,Broken\r\n"
    "p.dvb=1,Project\r\n"
    "n.dll=1,Assembly\r\n"
    "x.lsp=1,Lisp\r\n"
    "q\".lsp=1,Quoted\r\n"
    "Missing.arx=1,Gone\r\n"
    "ProbeB.arx,=1,B\r\n"
    "Off.arx=0,Off\r\n"
    "ZarnekCAD=100,\r\n"
    "Fennrow.arx=101,\r\n";

class LoaderInHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment is set before the registry writes below and is inherited by the host process
    // that Host starts.
    setenv("ZK_REGISTRY_DIR", (dir_.native() + "/registry").c_str(), 1);
    dir_.mkdir("runtime");
    chmod(dir_.file("runtime").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir_.file("runtime").c_str(), 1);
    setenv("ZK_HOST_JOURNAL", dir_.file("journal.txt").c_str(), 1);
    // Clears a release that another test may have left in this process's environment.
    unsetenv("ZK_ACADVER");
    root_ = dir_.native() + "/Zarnek/";
    namespace fs = std::filesystem;
    // Modules and the .NET assembly are looked for in Sys17x64, the VBA project and LISP files in
    // Sys; the expected paths in the tests depend on this split.
    fs::create_directories(root_ + "Sys17x64");
    fs::create_directories(root_ + "Sys");
    fs::create_directories(root_ + "Support/Lisp");
    fs::create_directories(dir_.file("pre"));
    fs::copy_file(ZK_FENNROW, root_ + "Sys17x64/Fennrow.arx");
    fs::copy_file(ZK_PROBE_A, root_ + "Sys17x64/ProbeA.arx");
    fs::copy_file(ZK_PROBE_B, root_ + "Sys17x64/ProbeB.arx");
    dir_.write("Zarnek/Sys17x64/Bad.arx", "not a module");
    dir_.write("Zarnek/Sys17x64/n.dll", "");
    dir_.write("Zarnek/Sys17x64/Off.arx", "");
    dir_.write("Zarnek/Sys/p.dvb", "");
    dir_.write("Zarnek/Sys/x.lsp", "(princ)");
    dir_.write("Zarnek/Sys/q\".lsp", "(princ)");
    dir_.write("Zarnek/Acad.rx", kList);
    // One line of each kind: a relative folder whose trailing backslash is dropped, a folder that
    // does not exist, and one already on the profile's support path.
    dir_.write("Zarnek/SupportPath.ini", "Support\\Lisp\\\r\nSupport\\Missing\r\n" + dir_.file("pre") + "\r\n");
    // As the set-up registers the loader, and the profile AutoCAD starts with.
    const std::wstring product = acrxProductKey();
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, (product + L"\\Applications\\ZarnekCAD").c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &k, nullptr));
    // Written here directly because SetValue stores strings and this value is a DWORD.
    DWORD two = 2;
    RegSetValueExW(k, L"LOADCTRLS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
    RegCloseKey(k);
    SetValue(HKEY_LOCAL_MACHINE, product + L"\\Applications\\ZarnekCAD", L"LOADER",
             ZkFromUtf8(root_) + L"Sys17x64\\Fennrow.arx");
    // The default value names the current profile, so it must match the Default key used below and
    // in Switch.
    SetValue(HKEY_CURRENT_USER, product + L"\\Profiles", nullptr, L"Default");
    SetValue(HKEY_CURRENT_USER, product + L"\\Profiles\\Default\\General", L"ACAD", ZkFromUtf8(dir_.file("pre")));
  }
  // With no value written the suite loads at start, so tests that want the switch on do not call
  // this. The value stays for later Host runs in the same test.
  void Switch(const std::wstring& value) {
    SetValue(HKEY_CURRENT_USER, std::wstring(acrxProductKey()) + L"\\Profiles\\Default", L"Fennrow", value);
  }
  // Runs the host with these lines; gives its output.
  std::string Host(const std::string& lines, int* code = nullptr) {
    dir_.write("run.scr", lines);
    // A second run in one test must not see the first run's records.
    std::remove(dir_.file("journal.txt").c_str());
    const std::string cmd = std::string("'") + ZK_CADHOST_EXE + "' --script '" + dir_.file("run.scr") + "' >'" +
                            dir_.file("out.txt") + "' 2>&1";
    const int st = system(cmd.c_str());
    // A host killed by a signal has no exit code; -1 keeps it from passing as 0.
    if (code) *code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return ReadWholeFile(dir_.file("out.txt"));
  }
  // The records after the host's own start line.
  std::string Journal() const {
    const std::string j = ReadWholeFile(dir_.file("journal.txt"));
    // If the start line has no line break, npos + 1 wraps to 0 and the whole text is returned.
    return j.compare(0, 6, "START ") == 0 ? j.substr(j.find('\n') + 1) : j;
  }
  // The mixed separators are intended: root_ ends in a slash and the loader adds the rest with
  // backslashes.
  std::string Shared(const std::string& name) const { return root_ + "Sys\\" + name; }

  DeployTempDir dir_;
  std::string root_;
};

TEST_F(LoaderInHost, TheSwitchOnLoadsEveryKindInListOrder) {
  int code = -1;
  const std::string out = Host("ZKPROBEAPPSA\n", &code);
  EXPECT_EQ(0, code) << out;
  EXPECT_TRUE(InOrder(out, {kWelcome, "PROBE A loaded", "Unable to load Bad.arx, Unloading this application...",
                            "Unable to load q\".lsp, Unloading this application...", "PROBE B loaded",
                            "LOADED[Fennrow.arx;ProbeA.arx;ProbeB.arx;]"}))
      << out;
  // Unlike Bad.arx, a listed module without a file leaves no message.
  EXPECT_EQ(std::string::npos, out.find("Missing.arx")) << out;
  EXPECT_EQ(std::string::npos, out.find("Off.arx")) << out;
  // VBA at once; .NET and LISP queued, run at the idle point in queue order,
  // the file dialog restored after the NETLOAD; backslashes reach LISP doubled.
  EXPECT_EQ("UnloadDVB " + Shared("p.dvb") + "\nLoadDVB " + Shared("p.dvb") + "\nNETLOAD " + root_ +
                "Sys17x64\\n.dll FILEDIA=0\nSETVAR FILEDIA 1\nLOAD " + Shared("x.lsp") + "\n",
            Journal());
}

TEST_F(LoaderInHost, OtherSwitchValuesKeepTheSuiteUnloadedUntilYV) {
  std::filesystem::copy_file(ZK_PROBE_C, dir_.file("ProbeC.arx"));
  // With the suite off, ProbeA's commands do not exist, so a probe outside the list has to report
  // the loaded modules. YV does not touch it, and it comes before ProbeA in the report because it
  // was loaded first.
  const std::string probe = "ARXLOAD " + dir_.file("ProbeC.arx") + "\n";
  // Even lowercase true keeps the suite off, and so does an empty value, which differs from having
  // no value.
  for (const wchar_t* value : {L"true", L"FALSE", L""}) {
    SCOPED_TRACE(Utf8(value));
    Switch(value);
    int code = -1;
    const std::string out = Host(probe + "ZKPROBEAPPSC\nYV\nZKPROBEAPPSC\n", &code);
    EXPECT_EQ(0, code) << out;
    EXPECT_TRUE(InOrder(out, {kWelcome, "LOADED[Fennrow.arx;ProbeC.arx;]", kWelcome, "PROBE A loaded", "PROBE B loaded",
                              "LOADED[Fennrow.arx;ProbeC.arx;ProbeA.arx;ProbeB.arx;]"}))
        << out;
    // One load each, from YV, proves that the start loaded and queued nothing.
    EXPECT_EQ(1u, Count(out, "PROBE A loaded")) << out;
    EXPECT_EQ(1u, Count(Journal(), "LOAD " + Shared("x.lsp"))) << Journal();
  }
}

TEST_F(LoaderInHost, QYVUnloadsInReverseAndYVLoadsAgain) {
  const std::string out = Host("QYV\nYV\nYV\n");
  EXPECT_TRUE(InOrder(out, {"PROBE A loaded", "PROBE B loaded", "PROBE B unloaded", "PROBE A unloaded", "PROBE A loaded",
                            "PROBE B loaded"}))
      << out;
  // A second YV loads no module twice; VBA goes out and in, LISP and .NET are queued again.
  EXPECT_EQ(2u, Count(out, "PROBE A loaded")) << out;
  const std::string j = Journal();
  EXPECT_EQ(4u, Count(j, "UnloadDVB ")) << j;  // start, QYV, YV, YV
  // Start and the two YV commands give three loads; QYV adds an unload alone, hence one more
  // UnloadDVB.
  EXPECT_EQ(3u, Count(j, "\nLoadDVB ")) << j;
  EXPECT_EQ(3u, Count(j, "LOAD " + Shared("x.lsp"))) << j;
  EXPECT_EQ(3u, Count(j, "NETLOAD ")) << j;
}

TEST_F(LoaderInHost, ReloadZarnekUnloadsOnlyWithTheSwitchOn) {
  std::filesystem::copy_file(ZK_PROBE_C, dir_.file("ProbeC.arx"));
  const std::string probe = "ARXLOAD " + dir_.file("ProbeC.arx") + "\n";
  // No switch value is set yet, so this run starts with the suite loaded. The command then unloads
  // it, and the report holds just the loader and ProbeC.
  std::string out = Host(probe + "RELOADZARNEK\nZKPROBEAPPSC\n");
  EXPECT_TRUE(InOrder(out, {"PROBE B loaded", kWelcome, "PROBE B unloaded", "PROBE A unloaded", "LOADED[Fennrow.arx;ProbeC.arx;]"}))
      << out;
  Switch(L"FALSE");
  out = Host(probe + "YV\nRELOADZARNEK\nZKPROBEAPPSC\n");
  // Both checks below use the output up to this report, so whatever the host prints afterwards,
  // unloads included, cannot disturb them. The three welcomes come from the start, YV and
  // RELOADZARNEK.
  const size_t listed = out.find("LOADED[Fennrow.arx;ProbeC.arx;ProbeA.arx;ProbeB.arx;]");
  ASSERT_NE(std::string::npos, listed) << out;
  EXPECT_EQ(std::string::npos, out.substr(0, listed).find("unloaded")) << out;
  EXPECT_EQ(3u, Count(out.substr(0, listed), kWelcome)) << out;
}

TEST_F(LoaderInHost, NetLoadNeedsRelease161) {
  const struct {
    const char* acadver;
    bool netload;
  } cases[] = {{"16.0s (LMS Tech)", false}, {"16.1s (LMS Tech)", true}, {"17.1s (LMS Tech)", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acadver);
    setenv("ZK_ACADVER", c.acadver, 1);
    // An empty script is enough, since the loading happens at start.
    Host("");
    const std::string j = Journal();
    // Comparing with the expected flag also checks absence: on 16.0 neither the NETLOAD nor the
    // FILEDIA restore may appear, while LISP loads on each release.
    EXPECT_EQ(c.netload, j.find("NETLOAD " + root_ + "Sys17x64\\n.dll FILEDIA=0") != std::string::npos) << j;
    EXPECT_EQ(c.netload, j.find("SETVAR FILEDIA 1") != std::string::npos) << j;
    EXPECT_NE(std::string::npos, j.find("LOAD " + Shared("x.lsp"))) << j;
  }
  unsetenv("ZK_ACADVER");
}

TEST_F(LoaderInHost, NewDrawingsReloadTheListedLispUntilQYV) {
  std::filesystem::copy_file(ZK_PROBE_C, dir_.file("ProbeC.arx"));
  // QYV removes ProbeA and its commands, so ProbeC has to open the later drawings. The drawing
  // opened between QYV and YV must load no LISP; if it did, the count below would be 5 instead of
  // 4.
  const std::string out = Host("ZKPROBENEWA\nQYV\nARXLOAD " + dir_.file("ProbeC.arx") + "\nZKPROBENEWC\nYV\nZKPROBENEWC\n");
  EXPECT_TRUE(InOrder(out, {"PROBE A loaded", "PROBE A unloaded", "PROBE C loaded"})) << out;
  // Start, the new drawing, YV, the drawing after YV.
  EXPECT_EQ(4u, Count(Journal(), "LOAD " + Shared("x.lsp"))) << Journal();
}

TEST_F(LoaderInHost, SupportFoldersAreAddedOnceAndOnlyThoseRemoved) {
  // The folder pre is both in SupportPath.ini and on the path beforehand, so it is not added again
  // and must remain after the unload. ProbeC is loaded separately, so its command still works once
  // Fennrow.arx is gone.
  const std::string lisp = root_ + "Support\\Lisp", pre = dir_.file("pre");
  std::filesystem::copy_file(ZK_PROBE_C, dir_.file("ProbeC.arx"));
  const std::string out =
      Host("ARXLOAD " + dir_.file("ProbeC.arx") + "\nZKPROBEPATHC\nYV\nZKPROBEPATHC\nARXUNLOAD Fennrow.arx\nZKPROBEPATHC\n");
  // Added once at start, not by YV; at the loader's unload the modules go in
  // reverse and only the folder it added leaves the path.
  EXPECT_TRUE(InOrder(out, {"SUPPORT[" + pre + ";" + lisp + "]", "SUPPORT[" + pre + ";" + lisp + "]", "PROBE B unloaded",
                            "PROBE A unloaded", "SUPPORT[" + pre + "]"}))
      << out;
}
}  // namespace
