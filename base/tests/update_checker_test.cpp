// The update checker against a server on 127.0.0.1 started by each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zkwin.h>

#include "AutoUpdater.h"
#include "loopback_server.h"
#include "test_util.h"

namespace {

class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("no_proxy", "*", 1);  // the loopback server is never reached through a proxy
    // The server is on this machine: whether the machine itself is online
    // does not matter here.
    ZkSetInternetStateOverride(1);
  }
  void TearDown() override {
    ZkSetInternetStateOverride(-1);
    ZkSetInterfaceSource(nullptr);
  }
};

CString W(const std::string& s) { return CString(ZkFromUtf8(s).c_str()); }

TEST_F(Updater, VersionTextIsTrimmed) {
  LoopbackServer server({{"/version.txt", LoopbackServer::Ok(" 3.1.60513\t\r\n")}});
  ASSERT_TRUE(server.ok());
  CAutoUpdater updater;
  CString text = L"old";
  EXPECT_EQ(CAutoUpdater::Success, updater.CheckForUpdate(W(server.url("/version.txt")), text));
  EXPECT_EQ(CString(L"3.1.60513"), text);
  ASSERT_EQ(1u, server.requests().size());
  EXPECT_NE(std::string::npos, server.requests()[0].find("User-Agent: AutoUpdateAgent\r\n"));
  EXPECT_EQ(0u, server.requests()[0].find("GET /version.txt HTTP/1.1\r\n"));
}

TEST_F(Updater, TextInTheAnsiCodePageAndCutAtZeroAndAt4096) {
  const std::string gbk = ZkToAnsi(L"版本 2.0");
  const std::string big(5000, 'v');
  LoopbackServer server({{"/gbk", LoopbackServer::Ok(gbk + std::string(1, '\0') + "after")},
                         {"/big", LoopbackServer::Ok(big)},
                         {"/redirect", "HTTP/1.1 302 Found\r\nLocation: /gbk\r\nContent-Length: 0\r\n\r\n"}});
  ASSERT_TRUE(server.ok());
  EXPECT_EQ(CString(L"版本 2.0"), CAutoUpdater::GetHttpText(W(server.url("/gbk"))));
  EXPECT_EQ(CString(L"版本 2.0"), CAutoUpdater::GetHttpText(W(server.url("/redirect"))));
  EXPECT_EQ(CString(L'v', 4096), CAutoUpdater::GetHttpText(W(server.url("/big"))));
}

TEST_F(Updater, FailuresGiveTheirCodes) {
  LoopbackServer server({{"/empty", LoopbackServer::Ok("")},
                         {"/tofile", "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n"},
                         {"/error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\n9.99"}});
  ASSERT_TRUE(server.ok());
  CAutoUpdater updater;
  CString text = L"unchanged";
  EXPECT_EQ(CAutoUpdater::DownloadFailed, updater.CheckForUpdate(W(server.url("/empty")), text));
  // An error page is not a version text.
  EXPECT_EQ(CAutoUpdater::OpenUrlFailed, updater.CheckForUpdate(W(server.url("/missing")), text));
  EXPECT_EQ(CAutoUpdater::OpenUrlFailed, updater.CheckForUpdate(W(server.url("/error")), text));
  EXPECT_EQ(CAutoUpdater::OpenUrlFailed, updater.CheckForUpdate(W(server.url("/tofile")), text));  // http(s) only
  EXPECT_EQ(CAutoUpdater::OpenUrlFailed, updater.CheckForUpdate(L"ftp://127.0.0.1/x", text));
  EXPECT_EQ(CAutoUpdater::OpenUrlFailed, updater.CheckForUpdate(L"file:///etc/hostname", text));
  EXPECT_EQ(CAutoUpdater::OpenUrlFailed, updater.CheckForUpdate(L"not a url", text));
  EXPECT_EQ(CString(L"unchanged"), text);
  EXPECT_EQ(CString(), CAutoUpdater::GetHttpText(W(server.url("/missing"))));
}

TEST_F(Updater, ClosedPortFailsToOpen) {
  int port = 0;
  {
    LoopbackServer gone({});
    port = gone.port();
  }
  CAutoUpdater updater;
  CString text;
  EXPECT_EQ(CAutoUpdater::OpenUrlFailed,
            updater.CheckForUpdate(W("http://127.0.0.1:" + std::to_string(port) + "/v"), text));
}

TEST_F(Updater, NoConnectionContactsNoServer) {
  LoopbackServer server({{"/v", LoopbackServer::Ok("1.0")}});
  ASSERT_TRUE(server.ok());
  ZkSetInternetStateOverride(0);
  CAutoUpdater updater;
  EXPECT_FALSE(updater.InternetOkay());
  CString text = L"unchanged";
  EXPECT_EQ(CAutoUpdater::NoConnection, updater.CheckForUpdate(W(server.url("/v")), text));
  EXPECT_EQ(CString(), CAutoUpdater::GetHttpText(W(server.url("/v"))));
  EXPECT_TRUE(server.requests().empty());
  ZkSetInternetStateOverride(1);
  EXPECT_TRUE(updater.InternetOkay());
}

TEST_F(Updater, TheLoopbackInterfaceAloneIsNoConnection) {
  LoopbackServer server({{"/v", LoopbackServer::Ok("1.0")}});
  ASSERT_TRUE(server.ok());
  ZkSetInternetStateOverride(-1);
  ZkNetInterface lo;
  lo.name = "lo";
  lo.flags = IFF_UP | IFF_RUNNING | IFF_LOOPBACK;
  lo.family = AF_INET;
  lo.addr[0] = 127;
  lo.addr[3] = 1;
  ZkNetInterface eth = lo;
  eth.name = "eth0";
  eth.flags = IFF_UP | IFF_RUNNING;
  eth.addr[0] = 10;
  std::vector<ZkNetInterface> list{lo};
  ZkSetInterfaceSource([&list] { return list; });
  CAutoUpdater updater;
  EXPECT_FALSE(updater.InternetOkay());
  CString text = L"unchanged";
  EXPECT_EQ(CAutoUpdater::NoConnection, updater.CheckForUpdate(W(server.url("/v")), text));
  EXPECT_TRUE(server.requests().empty());
  list.push_back(eth);
  EXPECT_TRUE(updater.InternetOkay());
  EXPECT_EQ(CAutoUpdater::Success, updater.CheckForUpdate(W(server.url("/v")), text));
  EXPECT_EQ(CString(L"1.0"), text);
}

TEST_F(Updater, SessionCanonicalizesTheUrl) {
  LoopbackServer server({{"/a%20b.txt", LoopbackServer::Ok("x")}});
  ASSERT_TRUE(server.ok());
  CAutoUpdater updater;
  CString url = W(server.url("/dir/../a b.txt"));
  HINTERNET request = updater.GetSession(url);
  ASSERT_NE(nullptr, request);
  EXPECT_EQ(W(server.url("/a%20b.txt")), url);
  BYTE buf[8] = {};
  EXPECT_TRUE(updater.DownloadConfig(request, buf, sizeof buf));
  EXPECT_EQ('x', buf[0]);
  EXPECT_FALSE(updater.DownloadConfig(request, buf, sizeof buf));  // nothing more
  CAutoUpdater::CloseRequest(request);
  CString tooLong = W(server.url("/" + std::string(1100, 'p')));
  EXPECT_EQ(nullptr, updater.GetSession(tooLong));
}

TEST_F(Updater, CopiesShareTheSession) {
  LoopbackServer server({{"/v", LoopbackServer::Ok("2.0")}});
  ASSERT_TRUE(server.ok());
  CAutoUpdater first;
  {
    CAutoUpdater copy(first);
    CAutoUpdater assigned;
    assigned = copy;
  }
  CString text;
  EXPECT_EQ(CAutoUpdater::Success, first.CheckForUpdate(W(server.url("/v")), text));
  EXPECT_EQ(CString(L"2.0"), text);
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 131 + 7) % 256);
  return s;
}

TEST_F(Updater, DownloadFileWritesTheWholeBody) {
  const std::string body = Pattern(300000);
  LoopbackServer server({{"/setup.bin", LoopbackServer::Ok(body)}, {"/empty", LoopbackServer::Ok("")}});
  ASSERT_TRUE(server.ok());
  TempDir dir;
  CAutoUpdater updater;
  CString url = W(server.url("/setup.bin"));
  HINTERNET request = updater.GetSession(url);
  ASSERT_NE(nullptr, request);
  EXPECT_TRUE(updater.DownloadFile(request, dir.win() + L"setup.bin"));
  CAutoUpdater::CloseRequest(request);
  EXPECT_EQ(body, ReadNative(dir.native() + "/setup.bin"));

  // An empty body replaces the file with an empty one.
  url = W(server.url("/empty"));
  request = updater.GetSession(url);
  ASSERT_NE(nullptr, request);
  EXPECT_TRUE(updater.DownloadFile(request, dir.win() + L"setup.bin"));
  CAutoUpdater::CloseRequest(request);
  EXPECT_EQ("", ReadNative(dir.native() + "/setup.bin"));
}

TEST_F(Updater, FailedDownloadLeavesNoPartialFile) {
  const std::string part = Pattern(50000);
  LoopbackServer server(
      {{"/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + part}});
  ASSERT_TRUE(server.ok());
  TempDir dir;
  CAutoUpdater updater;
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    if (existing) std::ofstream(dir.native() + "/app.bin", std::ios::binary) << "previous";
    CString url = W(server.url("/cut"));
    HINTERNET request = updater.GetSession(url);
    ASSERT_NE(nullptr, request);
    EXPECT_FALSE(updater.DownloadFile(request, dir.win() + L"app.bin"));
    CAutoUpdater::CloseRequest(request);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.native())) {
      (void)e;
      files++;
    }
    EXPECT_EQ(existing ? 1u : 0u, files);
    if (existing) {
      EXPECT_EQ("previous", ReadNative(dir.native() + "/app.bin"));
    }
  }
}

TEST_F(Updater, CompareVersionsTable) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int result;
  } cases[] = {
      {L"1.2", L"1.2.0.0", 0},      {L"1.10", L"1.9", 1},         {L"2", L"1.9.9.9", 1},
      {L"1..2", L"1.2", 0},         {L"2.9.999999", L"3.1.60513", -1}, {L"3.1.60513", L"2.9.999999", 1},
      {L"3.1.60513", L"3.1.60513", 0}, {L"1.0.0.1", L"1", 1},     {L"01.2", L"1.2", 0},
      {L"4294967296", L"4294967295", 1}, {L".1.", L"1", 0},       {L"1.2.3.4.5", L"1", -21},
      {L"1.a", L"1", -21},          {L"", L"1", -21},             {L"...", L"1", -21},
      {L"1", L"x", -22},            {L"x", L"y", -21},            {L"1", L"-1", -22},
      {L" 1", L"1", -21},
  };
  CAutoUpdater updater;
  for (const Case& c : cases)
    EXPECT_EQ(c.result, updater.CompareVersions(c.a, c.b)) << ZkToUtf8(c.a) << " vs " << ZkToUtf8(c.b);
}

TEST_F(Updater, IsDigitsAndExecutable) {
  CAutoUpdater updater;
  EXPECT_TRUE(updater.IsDigits(L""));
  EXPECT_TRUE(updater.IsDigits(L"0123"));
  EXPECT_FALSE(updater.IsDigits(L"12a"));
  EXPECT_FALSE(updater.IsDigits(L"-1"));
  const CString exe = updater.GetExecutable();
  EXPECT_EQ(0, exe.Find(L'/'));
  EXPECT_EQ(exe.GetLength() - 10, exe.Find(L"base_tests"));
}

// The version record as its layout gives it.
std::string Record(unsigned a, unsigned b, unsigned c, unsigned d, bool goodCheck = true) {
  const uint32_t ms = a << 16 | b, ls = c << 16 | d;
  uint32_t check = ms ^ ls ^ 0x5256455Au;
  if (!goodCheck) check ^= 1;
  std::string r = "ZkVerRec";
  for (uint32_t v : {ms, ls, check})
    for (int i = 0; i < 4; i++) r += static_cast<char>((v >> (8 * i)) & 0xFF);
  return r;
}

TEST_F(Updater, FileVersionFromTheRecord) {
  TempDir dir;
  struct Case {
    std::string bytes;
    const wchar_t* version;
  } cases[] = {
      {"head" + Record(3, 1, 0, 0) + "tail", L"3.1"},
      {Record(3, 1, 0, 5), L"3.1.0.5"},
      {Record(0, 0, 0, 0), L""},
      {Record(0, 0, 2, 0), L"0.0.2.0"},
      {Record(65535, 65535, 65535, 65535), L"65535.65535.65535.65535"},
      {std::string(100, 'x'), L""},
      {"", L""},
      {Record(9, 9, 9, 9, false) + Record(1, 2, 0, 0), L"1.2"},      // a bad check is no record
      {"ZkVerRec" + Record(4, 0, 0, 0), L"4.0"},                    // a magic inside a magic
      {Record(7, 0, 0, 0).substr(0, 19), L""},                        // cut short
      {Pattern(65536 - 10) + Record(2, 5, 1, 0) + Pattern(10), L"2.5.1.0"},  // across a read boundary
      {Pattern(200000) + Record(6, 0, 0, 0), L"6.0"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "f" + std::to_string(i++) + ".exe";
    std::ofstream(dir.native() + "/" + name, std::ios::binary) << c.bytes;
    EXPECT_EQ(CString(c.version), CAutoUpdater().GetFileVersion(dir.win() + W(name))) << name;
  }
  EXPECT_EQ(CString(), CAutoUpdater().GetFileVersion(dir.win() + L"missing.exe"));
}

std::vector<ZkPrompt> g_prompts;

class UpdaterSwitch : public Updater {
 protected:
  void SetUp() override {
    Updater::SetUp();
    g_prompts.clear();
    prev_ = ZkSetAnswerer([](const ZkPrompt& p) {
      g_prompts.push_back(p);
      return ZkAnswer{IDOK, L""};
    });
    Write("app", "current");
    chmod((dir_.native() + "/app").c_str(), 0750);
    Write("new", "replacement");
  }
  void TearDown() override {
    ZkSetAnswerer(prev_);
    Updater::TearDown();
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_.native() + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) { return ReadNative(dir_.native() + "/" + name); }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_.native() + "/" + name); }
  // Windows-style: the folder and the name joined by a backslash.
  CString Win(const std::string& name) { return CString(dir_.native().c_str()) + L"\\" + CString(name.c_str()); }

  TempDir dir_;
  ZkAnswerer prev_;
};

TEST_F(UpdaterSwitch, ReplacesTheFileAndKeepsTheOldOneAsBackup) {
  for (bool delay : {false, true}) {
    Write("app", "current");
    Write("new", "replacement");
    Write("OldExecutable.bak", "older");
    CAutoUpdater updater;
    EXPECT_TRUE(updater.Switch(Win("app"), Win("new"), delay)) << delay;
    EXPECT_EQ("replacement", Read("app")) << delay;
    EXPECT_EQ("current", Read("OldExecutable.bak")) << delay;
    EXPECT_FALSE(Exists("new")) << delay;
    struct stat st;
    ASSERT_EQ(0, stat((dir_.native() + "/app").c_str(), &st));
    EXPECT_EQ(0750u, st.st_mode & 07777) << "the program stays executable";
  }
  EXPECT_TRUE(g_prompts.empty());
}

TEST_F(UpdaterSwitch, ARunningProgramsFileIsReplaced) {
  std::filesystem::copy_file("/bin/sleep", dir_.native() + "/app", std::filesystem::copy_options::overwrite_existing);
  HANDLE running = ZkSpawn({dir_.native() + "/app", "30"});
  ASSERT_NE(nullptr, running);
  Write("new", "#!/bin/sh\nexit 7\n");
  CAutoUpdater updater;
  EXPECT_TRUE(updater.Switch(Win("app"), Win("new"), false));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(running, 0)) << "the old program runs on";
  EXPECT_EQ("#!/bin/sh\nexit 7\n", Read("app"));
  // Started again with the same arguments, it is the new program.
  HANDLE again = ZkSpawn({dir_.native() + "/app", "30"});
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(again, 10000));
  DWORD code = 0;
  GetExitCodeProcess(again, &code);
  EXPECT_EQ(7u, code);
  CloseHandle(again);
  TerminateProcess(running, 1);
  CloseHandle(running);
}

TEST_F(UpdaterSwitch, AMissingFileMovesNothing) {
  Write("OldExecutable.bak", "older");
  std::filesystem::remove(dir_.native() + "/app");
  CAutoUpdater updater;
  EXPECT_FALSE(updater.Switch(Win("app"), Win("new"), false));
  EXPECT_EQ("replacement", Read("new"));
  EXPECT_FALSE(Exists("app"));
  EXPECT_FALSE(Exists("OldExecutable.bak")) << "an older backup is gone either way";

  Write("app", "current");
  EXPECT_FALSE(updater.Switch(Win("app"), Win("gone"), false));
  EXPECT_FALSE(updater.Switch(Win("app"), Win("app"), false));
  EXPECT_EQ("current", Read("app"));
  EXPECT_TRUE(g_prompts.empty());
}

TEST_F(UpdaterSwitch, AFolderThatCannotBeWrittenIsRefusedWithAMessage) {
  CAutoUpdater updater;
  const CString missing = CString(dir_.native().c_str()) + L"\\nowhere\\app";
  EXPECT_FALSE(updater.Switch(missing, Win("new"), false));
  ASSERT_EQ(1u, g_prompts.size());
  EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(L"不可写"));
  EXPECT_NE(std::wstring::npos, g_prompts[0].text.find(L"nowhere"));
  EXPECT_EQ("replacement", Read("new"));
  if (geteuid() != 0) {  // the super-user writes into any folder
    g_prompts.clear();
    chmod(dir_.native().c_str(), 0555);
    EXPECT_FALSE(updater.Switch(Win("app"), Win("new"), false));
    chmod(dir_.native().c_str(), 0755);
    EXPECT_EQ(1u, g_prompts.size());
    EXPECT_EQ("current", Read("app"));
  }
}

}  // namespace
