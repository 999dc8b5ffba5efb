// The live layer's pipe: a name only the user can read, a socket only a
// listener of the user's own gets, a deadline on a listener that never
// answers, and the connection setting the set-up writes into the user's
// LibreOffice profile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <live_office_process.h>
#include <scoped_env.h>

#include "office_support.h"
#include "officelive.h"

namespace officepipe_test {
namespace {

using officetest::ReadAll;
using officetest::TempDir;
using officetest::WriteAll;

// A runtime and a configuration folder of the test's own.
struct Folders {
  TempDir runtime, config;
  ZkScopedEnv r{"XDG_RUNTIME_DIR", runtime.path}, c{"XDG_CONFIG_HOME", config.path};
  std::string Registry() const { return config.path + "/libreoffice/4/user/registrymodifications.xcu"; }
};

std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s.push_back(c < 128 ? char(c) : '?');
  return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One attach under short deadlines (connect 1.5 s, answer 5 s): how long it
// took and what it said. The usual deadlines are back afterwards.
struct ShortAttach {
  bool attached;
  double took;
  std::string said;
};
ShortAttach AttachWithShortDeadlines() {
  zklive::SetDeadlines(1500, 5000);
  testing::internal::CaptureStderr();
  const auto t0 = std::chrono::steady_clock::now();
  const bool attached = zklive::Attach(false);
  const double took = Seconds(t0);
  const std::string said = testing::internal::GetCapturedStderr();
  zklive::SetDeadlines(20000, 60000);
  return {attached, took, said};
}

TEST(LivePipe, NameIsRandomKeptPrivatelyInTheRuntimeFolderAndIsNoPort) {
  std::string a, again, b;
  {
    Folders f;
    a = zklive::PipeName();
    again = zklive::PipeName();
    EXPECT_EQ(zklive::AcceptString(), "pipe,name=" + a + ";urp;");
    const std::string kept = f.runtime.File("zk-office-pipe");
    struct stat st;
    ASSERT_EQ(0, stat(kept.c_str(), &st));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(ReadAll(kept), a + "\n");
  }
  {
    Folders f;
    b = zklive::PipeName();
  }
  EXPECT_EQ(a, again);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind("zk-office-", 0), 0u);
  EXPECT_GE(a.size(), 10u + 32u);  // 128 random bits
  EXPECT_EQ(a.find_first_not_of("zk-ofice0123456789abcdef"), std::string::npos);
  EXPECT_LT(a.size(), 64u);
  EXPECT_EQ(zklive::PipeSocket(a), "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + a);
}

TEST(LivePipe, AKeptNameThatIsNoNameIsReplacedAndAnOpenFolderKeepsNone) {
  struct Case {
    const char* kept;
  } cases[] = {{"../../etc/passwd\n"}, {""}, {"zk office\n"}, {"a;urp;StarOffice\n"}};
  for (const Case& c : cases) {
    Folders f;
    WriteAll(f.runtime.File("zk-office-pipe"), c.kept);
    const std::string name = zklive::PipeName();
    EXPECT_EQ(name.rfind("zk-office-", 0), 0u) << c.kept;
    EXPECT_EQ(ReadAll(f.runtime.File("zk-office-pipe")), name + "\n") << c.kept;
  }
  {
    // a runtime folder not made yet is made, private, and keeps the name
    Folders f;
    const std::string later = f.runtime.File("later");
    ZkScopedEnv runtime("XDG_RUNTIME_DIR", later);
    const std::string name = zklive::PipeName();
    struct stat st;
    ASSERT_EQ(0, stat(later.c_str(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadAll(later + "/zk-office-pipe"), name + "\n");
  }
  // a runtime folder others may enter: the name stays in the process
  Folders f;
  chmod(f.runtime.path.c_str(), 0755);
  testing::internal::CaptureStderr();
  const std::string name = zklive::PipeName();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(name, zklive::PipeName());
  EXPECT_NE(access(f.runtime.File("zk-office-pipe").c_str(), F_OK), 0);
  EXPECT_NE(said.find(f.runtime.path), std::string::npos) << said;
}

const char kProfile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\">"
    "<value>false</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Calc/Layout\"><prop oor:name=\"名称\" oor:op=\"fuse\">"
    "<value>𝄞 &amp; 表</value></prop></item>\n"
    "</oor:items>\n";

void WriteProfile(const Folders& f, const std::string& text) {
  const std::string dir = f.config.path + "/libreoffice/4/user";
  ASSERT_EQ(0, system(("mkdir -p '" + dir + "'").c_str()));
  WriteAll(f.Registry(), text);
}

TEST(UsersOffice, ConnectionSettingIsWrittenKeptAndTakenOutToTheByte) {
  Folders f;
  WriteProfile(f, kProfile);
  const std::string runtimeName = zklive::PipeName();
  std::wstring why;
  ASSERT_TRUE(zklive::ConnectUsersOffice(&why)) << Narrow(why);
  const std::string connected = ReadAll(f.Registry());
  const std::string name = zklive::PipeName();
  EXPECT_NE(name, runtimeName);  // the profile's name wins
  EXPECT_EQ(name.rfind("zk-office-", 0), 0u);
  EXPECT_NE(connected.find("<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupConnectionURL\" "
                           "oor:op=\"fuse\"><value>pipe,name=" +
                           name + ";urp;</value></prop></item>\n</oor:items>"),
            std::string::npos)
      << connected;
  EXPECT_NE(connected.find("<value>𝄞 &amp; 表</value>"), std::string::npos);
  // the set-up again: the name stays
  ASSERT_TRUE(zklive::ConnectUsersOffice(&why));
  EXPECT_EQ(ReadAll(f.Registry()), connected);
  ASSERT_TRUE(zklive::DisconnectUsersOffice(&why)) << Narrow(why);
  EXPECT_EQ(ReadAll(f.Registry()), kProfile);
  EXPECT_EQ(zklive::PipeName(), runtimeName);
  ASSERT_TRUE(zklive::DisconnectUsersOffice(&why));  // nothing left to take out
  EXPECT_EQ(ReadAll(f.Registry()), kProfile);
}

TEST(UsersOffice, ANewProfileIsMadePrivateWithTheSettingAloneAndGoesWithIt) {
  Folders f;
  std::wstring why;
  ASSERT_TRUE(zklive::ConnectUsersOffice(&why)) << Narrow(why);
  struct stat st;
  ASSERT_EQ(0, stat(f.Registry().c_str(), &st));
  EXPECT_EQ(st.st_mode & 077, 0u);
  ASSERT_EQ(0, stat((f.config.path + "/libreoffice").c_str(), &st));
  EXPECT_EQ(st.st_mode & 077, 0u);
  // a well-formed registry document LibreOffice reads
  int status = 1;
  officetest::Run("/usr/bin/python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); "
                  "print(d.documentElement.tagName, len(d.getElementsByTagName(\"item\")))' '" +
                      f.Registry() + "' > '" + f.runtime.File("out") + "' 2>&1",
                  &status);
  EXPECT_EQ(ReadAll(f.runtime.File("out")), "oor:items 1\n");
  // taken out, the profile the set-up made goes with its folders
  ASSERT_TRUE(zklive::DisconnectUsersOffice(&why));
  EXPECT_NE(access(f.Registry().c_str(), F_OK), 0);
  EXPECT_NE(access((f.config.path + "/libreoffice").c_str(), F_OK), 0);
}

TEST(UsersOffice, SettingsThatAreNotTheSuitesAreLeftAlone) {
  struct Case {
    std::string profile;
    std::string pipe;  // the name the layer then uses; empty: its own
    bool reached;      // the layer reaches the user's LibreOffice
  } cases[] = {
      // the user's own pipe: the layer attaches there, nothing is changed
      {std::string(kProfile).insert(strlen(kProfile) - 13,
                                    "<item oor:path=\"/org.openoffice.Setup/Office\"><prop "
                                    "oor:name=\"ooSetupConnectionURL\" oor:op=\"fuse\"><value>pipe,name=mine;urp;"
                                    "</value></prop></item>\n"),
       "mine", true},
      // a TCP port is never used
      {std::string(kProfile).insert(strlen(kProfile) - 13,
                                    "<item oor:path=\"/org.openoffice.Setup/Office\"><prop "
                                    "oor:name=\"ooSetupConnectionURL\" oor:op=\"fuse\"><value>socket,host=localhost,"
                                    "port=2002;urp;</value></prop></item>\n"),
       "", false},
      // not LibreOffice's registry
      {"<x/>\n", "", false},
  };
  for (const Case& c : cases) {
    Folders f;
    WriteProfile(f, c.profile);
    std::wstring why;
    EXPECT_EQ(zklive::ConnectUsersOffice(&why), c.reached) << c.profile;
    EXPECT_EQ(why.empty(), c.reached);
    EXPECT_EQ(ReadAll(f.Registry()), c.profile);
    EXPECT_TRUE(zklive::DisconnectUsersOffice(&why));
    EXPECT_EQ(ReadAll(f.Registry()), c.profile);
    if (c.pipe.empty())
      EXPECT_EQ(zklive::PipeName().rfind("zk-office-", 0), 0u);
    else
      EXPECT_EQ(zklive::PipeName(), c.pipe);
  }
}

// Every shape of profile comes back from the set-up's "all" and "null" byte
// for byte with its mode, or is refused with a reason and left untouched:
// the profile is edited as XML, never cut at a guess, never removed.
TEST(UsersOffice, EveryProfileShapeComesBackWholeOrIsRefused) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  const std::string user =
      "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\">"
      "<value>false</value></prop></item>\n";
  const std::string setup = "<item oor:path=\"/org.openoffice.Setup/Office\">";
  const std::string suite = setup +
                            "<prop oor:name=\"ooSetupConnectionURL\" oor:op=\"fuse\"><value>pipe,name="
                            "zk-office-0123456789abcdef;urp;</value></prop></item>\n";
  auto crlf = [](std::string t) {
    std::string out;
    for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  enum Kind { Text, Link, Fifo };
  struct Case {
    const char* what;
    std::string text;
    bool taken;  // "all" writes the setting, "null" takes it out again
    mode_t mode = 0600;
    Kind kind = Text;
  } cases[] = {
      {"as LibreOffice writes it", head + user + "</oor:items>\n", true},
      {"CR LF line ends", crlf(head + user + "</oor:items>\n"), true},
      {"the header alone", head + "</oor:items>\n", true},
      {"a comment alone in the root", head + "<!-- nothing yet -->\n</oor:items>\n", true},
      {"a comment naming items and the root's end",
       head + "<!-- <item oor:path=\"/org.openoffice.Setup/Office\"> </oor:items> -->\n" + user + "</oor:items>\n", true},
      {"the root's end after the last item", head + user.substr(0, user.size() - 1) + "</oor:items>", true},
      {"a byte-order mark", "\xEF\xBB\xBF" + head + user + "</oor:items>\n", true},
      {"CDATA holding an item's end", head + "<item oor:path=\"/a\"><prop oor:name=\"p\"><value><![CDATA[</item>]]>"
       "</value></prop></item>\n</oor:items>\n", true},
      {"quoted '>' and single quotes", head + "<item oor:path='/a>b'><prop oor:name=\"x\"/></item>\n</oor:items>\n",
       true},
      {"group-readable", head + user + "</oor:items>\n", true, 0640},
      {"an unclosed Setup/Office item before the suite's",
       head + setup + "<prop oor:name=\"ooSetupConnectionURL\">\n" + user + suite + "</oor:items>\n", false},
      {"an unclosed item elsewhere before the suite's",
       head + "<item oor:path=\"/org.openoffice.Office.Common/Misc\">\n" + user + suite + "</oor:items>\n", false},
      {"an unclosed item at the end", head + user + "<item oor:path=\"/x\"><prop oor:name=\"y\">\n", false},
      {"a comment alone, no root", "<?xml version=\"1.0\"?>\n<!-- only this -->\n", false},
      {"an empty file", "", false},
      {"a root that is empty", "<?xml version=\"1.0\"?>\n<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\"/>\n",
       false},
      {"a document type with an entity",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE oor:items [<!ENTITY e \"x\">]>\n" + head.substr(head.find("<oor:items")) +
           user + "</oor:items>\n",
       false},
      {"text after the root", head + user + "</oor:items>\n" + suite, false},
      {"UTF-16", [&] {
         std::string wide = "\xFF\xFE";
         for (char ch : head + user + "</oor:items>\n") wide += std::string(1, ch) + '\0';
         return wide;
       }(), false},
      {"a network port of the user's", head + setup + "<prop oor:name=\"ooSetupConnectionURL\" oor:op=\"fuse\">"
       "<value>socket,host=localhost,port=2002;urp;</value></prop></item>\n</oor:items>\n", false},
      {"read-only", head + user + "</oor:items>\n", false, 0444},
      {"a symbolic link", head + user + "</oor:items>\n", false, 0600, Link},
      {"a FIFO", "", false, 0600, Fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folders f;
    WriteProfile(f, "");
    const std::string target = f.config.path + "/target.xcu";
    ASSERT_EQ(0, unlink(f.Registry().c_str()));
    if (c.kind == Fifo) {
      ASSERT_EQ(0, mkfifo(f.Registry().c_str(), 0600));
    } else if (c.kind == Link) {
      WriteAll(target, c.text);
      ASSERT_EQ(0, symlink(target.c_str(), f.Registry().c_str()));
    } else {
      WriteAll(f.Registry(), c.text);
      ASSERT_EQ(0, chmod(f.Registry().c_str(), c.mode));
    }
    auto unchanged = [&] {
      struct stat st;
      ASSERT_EQ(0, lstat(f.Registry().c_str(), &st));
      if (c.kind == Fifo) {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
      } else if (c.kind == Link) {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(ReadAll(target), c.text);
        return;
      }
      if (c.kind == Fifo) return;
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      EXPECT_EQ(ReadAll(f.Registry()), c.text);
    };
    std::wstring why;
    EXPECT_EQ(zklive::ConnectUsersOffice(&why), c.taken) << Narrow(why);
    if (c.taken) {
      const std::string connected = ReadAll(f.Registry());
      EXPECT_NE(connected.find("<value>pipe,name=" + zklive::PipeName() + ";urp;</value>"), std::string::npos)
          << connected;
      if (c.text.find("\r\n") != std::string::npos) {
        for (size_t at = connected.find('\n'); at != std::string::npos; at = connected.find('\n', at + 1))
          EXPECT_EQ(connected[at - 1], '\r') << connected;
      }
      why.clear();
      EXPECT_TRUE(zklive::DisconnectUsersOffice(&why)) << Narrow(why);
    } else {
      EXPECT_FALSE(why.empty());
      unchanged();
      why.clear();
      // what cannot be read as settings is never cut: its pipe stays and "null" says so
      if (!zklive::DisconnectUsersOffice(&why)) {
        EXPECT_FALSE(why.empty());
      }
      // and names no pipe (a FIFO is not waited on)
      const std::string name = zklive::PipeName();
      EXPECT_EQ(ReadAll(f.runtime.File("zk-office-pipe")), name + "\n");
    }
    unchanged();
  }
}

// A profile of any shape is read in one pass: heaps of the setting's name
// outside items, items without ends, an item without its value.
TEST(UsersOffice, AHostileProfileIsReadInOnePassAndNamesNoPipe) {
  const std::string prop = "<prop oor:name=\"ooSetupConnectionURL\">";
  std::string many;
  for (int i = 0; i < 100000; i++) many += prop;
  std::string open;
  for (int i = 0; i < 100000; i++) open += "<item oor:path=\"/org.openoffice.Setup/Office\">" + prop;
  const std::string valueless = std::string(kProfile).insert(
      strlen(kProfile) - 13, "<item oor:path=\"/org.openoffice.Setup/Office\">" + prop + "</prop></item>\n");
  // elements nested a million deep, a comment and a quote without ends
  std::string deep = std::string(kProfile).substr(0, strlen(kProfile) - 13);
  for (int i = 0; i < 1000000; i++) deep += "<a>";
  const std::string comment = std::string(kProfile).insert(strlen(kProfile) - 13, "<!--" + std::string(1 << 22, '-'));
  const std::string quote =
      std::string(kProfile).insert(strlen(kProfile) - 13, "<item oor:path=\"" + std::string(1 << 22, '>'));
  for (const std::string& text : {many + kProfile, std::string(kProfile) + open, valueless, deep, comment, quote}) {
    Folders f;
    WriteProfile(f, text);
    const auto t0 = std::chrono::steady_clock::now();
    const std::string name = zklive::PipeName();
    EXPECT_LT(Seconds(t0), 5.0);  // a pass per setting found would take hours
    EXPECT_EQ(ReadAll(f.runtime.File("zk-office-pipe")), name + "\n");  // the runtime folder's own
  }
}

// A well-formed profile is read whatever the length of its values, up to the
// bound on the whole file: the setting goes in and comes out again to the
// byte. Elements nested deeper than any settings file are refused as that,
// not as text that is no XML, and the file stays as it was.
TEST(UsersOffice, LongValuesAreTakenAndNestingTooDeepIsSaidSo) {
  const std::string head = std::string(kProfile).substr(0, strlen(kProfile) - 13);
  const std::string tail = "</oor:items>\n";
  const std::string open = "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"Big\" oor:op=\"fuse\">";
  std::string nested = head + open + "<value>";
  for (int i = 0; i < 10000; i++) nested += "<node oor:name=\"n\">";
  for (int i = 0; i < 10000; i++) nested += "</node>";
  nested += "</value></prop></item>\n" + tail;
  const struct {
    const char* what;
    std::string text;
    bool taken;
    const wchar_t* why;
  } cases[] = {
      {"an 11 MB value", head + open + "<value>" + std::string(11 << 20, 'x') + "</value></prop></item>\n" + tail, true,
       L""},
      {"a 50 MB CDATA value",
       head + open + "<value><![CDATA[" + std::string(50 << 20, '<') + "]]></value></prop></item>\n" + tail, true, L""},
      {"10,000 elements deep", nested, false, L"嵌套过深"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folders f;
    WriteProfile(f, c.text);
    std::wstring why;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(zklive::ConnectUsersOffice(&why), c.taken) << Narrow(why);
    EXPECT_LT(Seconds(t0), 20.0);
    if (c.taken) {
      EXPECT_EQ(zklive::PipeName().rfind("zk-office-", 0), 0u);
      why.clear();
      EXPECT_TRUE(zklive::DisconnectUsersOffice(&why)) << Narrow(why);
      EXPECT_TRUE(ReadAll(f.Registry()) == c.text);
    } else {
      EXPECT_NE(why.find(c.why), std::wstring::npos) << Narrow(why);
      EXPECT_EQ(why.find(L"不是格式正确的 XML"), std::wstring::npos) << Narrow(why);
      EXPECT_TRUE(ReadAll(f.Registry()) == c.text);
    }
  }
}

// A listener at a pipe's socket: bound by one user, listening as another
// (tests run as root: the child becomes nobody), taking connections and
// telling through a pipe how many bytes each brought.
class Listener {
 public:
  Listener(const std::string& path, uid_t bindAs, uid_t listenAs) : path_(path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(told_) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ != 0) {
      close(ready[1]);
      close(told_[1]);
      char c;
      ok_ = read(ready[0], &c, 1) == 1 && c == 'y';
      close(ready[0]);
      return;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    auto become = [](uid_t uid) { return uid == getuid() || (setgid(65534) == 0 && setuid(uid) == 0); };
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = become(bindAs) ? socket(AF_UNIX, SOCK_STREAM, 0) : -1;
    const bool up = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && become(listenAs) &&
                    listen(fd, 4) == 0;
    (void)!write(ready[1], up ? "y" : "n", 1);
    if (!up) _exit(1);
    for (;;) {
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      // what the caller sends before it gives up; nothing is answered
      long got = 0;
      char buf[512];
      timeval tv{2, 0};
      setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) got += n;
      const std::string line = std::to_string(got) + "\n";
      (void)!write(told_[1], line.data(), line.size());
      close(c);
    }
  }
  ~Listener() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(told_[0]);
    unlink(path_.c_str());
  }
  bool Ok() const { return ok_; }
  // Bytes the first connection brought; -1 when none came within the time.
  long FirstConnection(int seconds) {
    timeval tv{seconds, 0};
    fd_set set;
    FD_ZERO(&set);
    FD_SET(told_[0], &set);
    if (select(told_[0] + 1, &set, nullptr, nullptr, &tv) != 1) return -1;
    char buf[64] = {};
    return read(told_[0], buf, sizeof buf - 1) > 0 ? atol(buf) : -1;
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
  int told_[2] = {-1, -1};
  bool ok_ = false;
};

const uid_t kNobody = 65534;

TEST(LivePipe, AListenerOfAnotherUserGetsNothingAndIsSaidOnce) {
  if (zklive::Program().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  if (getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  struct Case {
    uid_t bindAs, listenAs;
    const char* said;
    bool connects;  // the socket is ours: the listener is checked once connected
  } cases[] = {{kNobody, kNobody, "属于另一用户", false}, {0, kNobody, "的监听者属于另一用户", true}};
  zklive::Detach();
  zklive::SetDeadlines(3000, 5000);
  for (const Case& c : cases) {
    Folders f;
    const std::string socket = zklive::PipeSocket(zklive::PipeName());
    Listener squatter(socket, c.bindAs, c.listenAs);
    ASSERT_TRUE(squatter.Ok());
    testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(zklive::Attach(false));
    EXPECT_FALSE(zklive::Attach(false));
    EXPECT_LT(Seconds(t0), 2.0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find(socket), said.rfind(socket)) << said;  // once
    EXPECT_NE(Narrow(zklive::WhyNot()).find(socket), std::string::npos);
    EXPECT_EQ(squatter.FirstConnection(c.connects ? 5 : 1), c.connects ? 0 : -1);  // no greeting reached it
  }
  zklive::SetDeadlines(20000, 60000);
}

TEST(LivePipe, ANameAnotherUserTookIsGivenUpForANewOneWhenStarting) {
  if (zklive::Program().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  if (getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  zklive::Detach();
  Folders f;
  const std::string taken = zklive::PipeName();
  Listener squatter(zklive::PipeSocket(taken), kNobody, kNobody);
  ASSERT_TRUE(squatter.Ok());
  {
    // nothing is started here: the run is headless
    ZkScopedEnv headless("ZK_HEADLESS", "1");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zklive::Attach(true));
    testing::internal::GetCapturedStderr();
  }
  const std::string renewed = zklive::PipeName();
  EXPECT_NE(renewed, taken);
  EXPECT_EQ(renewed.rfind("zk-office-", 0), 0u);
  EXPECT_EQ(ReadAll(f.runtime.File("zk-office-pipe")), renewed + "\n");
  // the profile's name is the user's to change: given up, said
  WriteProfile(f, std::string(kProfile).insert(strlen(kProfile) - 13,
                                                "<item oor:path=\"/org.openoffice.Setup/Office\"><prop "
                                                "oor:name=\"ooSetupConnectionURL\" oor:op=\"fuse\"><value>pipe,name=" +
                                                    taken + ";urp;</value></prop></item>\n"));
  ASSERT_EQ(zklive::PipeName(), taken);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(zklive::Attach(true));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("属于另一用户"), std::string::npos) << said;
  EXPECT_EQ(zklive::PipeName(), taken);
}

TEST(LivePipe, AListenerThatNeverAnswersIsLeftAtTheConnectDeadline) {
  if (zklive::Program().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  zklive::Detach();
  Folders f;
  const std::string socket = zklive::PipeSocket(zklive::PipeName());
  Listener hung(socket, getuid(), getuid());  // the user's own office, hung
  ASSERT_TRUE(hung.Ok());
  const ShortAttach a = AttachWithShortDeadlines();
  EXPECT_FALSE(a.attached);
  const double took = a.took;
  const std::string& said = a.said;
  EXPECT_GE(took, 1.4);
  EXPECT_LT(took, 8.0);
  EXPECT_NE(said.find("没有应答"), std::string::npos) << said;
  EXPECT_GT(hung.FirstConnection(5), 0);  // it got the greeting, and gave none back
  EXPECT_FALSE(zklive::Attached());
}

// A listener that takes no connection (its queue full): connecting gives up
// at the connect deadline instead of waiting on the queue.
TEST(LivePipe, AListenerThatTakesNoConnectionIsLeftAtTheConnectDeadline) {
  if (zklive::Program().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  zklive::Detach();
  Folders f;
  const std::string path = zklive::PipeSocket(zklive::PipeName());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  ASSERT_EQ(0, listen(listener, 0));
  std::vector<int> queued;
  for (int i = 0; i < 64; i++) {
    const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    queued.push_back(c);
    if (connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) break;  // the queue is full
  }
  const ShortAttach a = AttachWithShortDeadlines();
  EXPECT_FALSE(a.attached);
  const double took = a.took;
  const std::string& said = a.said;
  for (int c : queued) close(c);
  close(listener);
  unlink(path.c_str());
  EXPECT_GE(took, 1.4);
  EXPECT_LT(took, 8.0);
  EXPECT_NE(said.find(path + " 无应答"), std::string::npos) << said;
}

}  // namespace
}  // namespace officepipe_test

namespace officepipe_test {
namespace {

// The tests' office start: an office that ends or stalls is given up at
// once, and the reason tells what it printed.
TEST(LiveOfficeStart, AStartThatFailsSaysWhatTheOfficePrinted) {
  struct Case {
    const char* script;
    const char* failure;
    const char* printed;
  } cases[] = {
      {"echo 'cannot open display' >&2; exit 1", "LibreOffice ended with status 1", "cannot open display"},
      // the first start's restart, asked for every time
      {"echo restarting; exit 81", "LibreOffice ended with status 81", "restarting\nrestarting\nrestarting"},
      {"echo started; exec sleep 600", "LibreOffice made no progress for 2 s (its pipe never appeared)", "started"},
      {"exec sleep 600", "made no progress", "it printed: nothing"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string program = dir.File("soffice");
    WriteAll(program, std::string("#!/bin/sh\n") + c.script + "\n");
    chmod(program.c_str(), 0700);
    zktest::LiveOfficeProcess office;
    ASSERT_TRUE(office.Start(program, "pipe,name=zk-office-test-never;urp;", dir.File("lo")));
    std::string why;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(office.WaitUntil([] { return false; }, &why, std::chrono::seconds(2))) << c.script;
    EXPECT_LT(Seconds(t0), 30.0);
    EXPECT_NE(why.find(c.failure), std::string::npos) << why;
    EXPECT_NE(why.find(c.printed), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace officepipe_test

namespace officepipe_test {
namespace {

// The processes started with this home (the office the layer started apart
// from itself): their environment names it.
std::vector<std::string> ProcessesOf(const std::string& home) {
  std::vector<std::string> out;
  const std::string mark = "HOME=" + home + '\0';
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string env = ReadAll("/proc/" + pid + "/environ");
    if (env.compare(0, mark.size(), mark) == 0 || env.find('\0' + mark) != std::string::npos) out.push_back(pid);
  }
  return out;
}

// Ends them, by their ids.
void EndOfficesOf(const std::string& home) {
  for (int round = 0; round < 2; round++) {
    const std::vector<std::string> left = ProcessesOf(home);
    if (left.empty()) break;
    for (const std::string& pid : left) kill(std::stoi(pid), round == 0 ? SIGTERM : SIGKILL);
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
}

std::string CommandLines(const std::string& home) {
  std::string all;
  for (const std::string& pid : ProcessesOf(home)) {
    std::string cmd = ReadAll("/proc/" + pid + "/cmdline");
    for (char& c : cmd)
      if (c == '\0') c = ' ';
    all += cmd + "\n";
  }
  return all;
}

// The layer starts an office when it has something to show: on the
// profile's pipe the office listens by its profile alone (an accept string
// of the same name would find it taken and try again without end); else it
// is given the runtime folder's pipe.
TEST(LiveStart, AnOfficeStartedToShowSomethingListensOnTheUsersPipe) {
  if (zklive::Program().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  for (const bool profile : {true, false}) {
    zklive::Detach();
    Folders f;
    ZkScopedEnv home("HOME", f.config.path), display("DISPLAY", ":9999");
    ZkScopedEnv headless("ZK_HEADLESS", "0");
    std::wstring why;
    if (profile) ASSERT_TRUE(zklive::ConnectUsersOffice(&why));
    const std::string pipe = zklive::PipeName();
    testing::internal::CaptureStderr();
    const bool attached = zklive::Attach(true);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string commands = CommandLines(f.config.path);
    const bool works = attached && zklive::NewWorkbook(true).Close();
    zklive::Detach();
    EndOfficesOf(f.config.path);
    unlink(zklive::PipeSocket(pipe).c_str());
    EXPECT_TRUE(attached) << profile << "\n" << said << "\n" << ReadAll(f.runtime.File("zk-office.log"));
    EXPECT_TRUE(works) << profile;
    if (profile)
      EXPECT_EQ(commands.find("--accept"), std::string::npos) << commands;
    else
      EXPECT_NE(commands.find("--accept=pipe,name=" + pipe + ";urp;"), std::string::npos) << commands;
    EXPECT_NE(commands.find("soffice"), std::string::npos) << commands;
  }
}

// A name another user took before the office started: the office starts on
// a new one (it would otherwise try to take the old one without end).
TEST(LiveStart, ANameAnotherUserTookIsRenewedAndTheOfficeStartsOnTheNewOne) {
  if (zklive::Program().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  if (getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  zklive::Detach();
  Folders f;
  ZkScopedEnv home("HOME", f.config.path), display("DISPLAY", ":9999"), headless("ZK_HEADLESS", "0");
  const std::string taken = zklive::PipeName();
  Listener squatter(zklive::PipeSocket(taken), kNobody, kNobody);
  ASSERT_TRUE(squatter.Ok());
  testing::internal::CaptureStderr();
  const bool attached = zklive::Attach(true);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string renewed = zklive::PipeName(), commands = CommandLines(f.config.path);
  zklive::Detach();
  EndOfficesOf(f.config.path);
  unlink(zklive::PipeSocket(renewed).c_str());
  EXPECT_TRUE(attached) << said;
  EXPECT_NE(renewed, taken);
  EXPECT_NE(commands.find("--accept=pipe,name=" + renewed + ";"), std::string::npos) << commands;
  EXPECT_EQ(commands.find(taken), std::string::npos) << commands;
  EXPECT_EQ(squatter.FirstConnection(1), -1);  // nothing reached it
}

// An office that ends as soon as it starts: the layer gives up at once and
// says what it printed.
TEST(LiveStart, AnOfficeThatEndsAtOnceIsGivenUpWithWhatItPrinted) {
  zklive::Detach();
  Folders f;
  TempDir bin;
  WriteAll(bin.File("soffice"), "#!/bin/sh\necho 'no display: cannot open'\nexit 1\n");
  chmod(bin.File("soffice").c_str(), 0700);
  ZkScopedEnv path("PATH", bin.path), display("DISPLAY", ":9999"), headless("ZK_HEADLESS", "0");
  testing::internal::CaptureStderr();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(zklive::Attach(true));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_LT(Seconds(t0), 10.0);
  EXPECT_NE(said.find("no display: cannot open"), std::string::npos) << said;
}

}  // namespace
}  // namespace officepipe_test
