#include <gtest/gtest.h>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>
#include "testutil.h"

namespace {

struct EnvGuard {
  std::string name, old;
  bool had;
  EnvGuard(const char* n, const std::string& v) : name(n) {
    const char* o = getenv(n);
    had = o != nullptr;
    if (had) old = o;
    setenv(n, v.c_str(), 1);
  }
  ~EnvGuard() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

struct TmpdirGuard : EnvGuard {
  explicit TmpdirGuard(const std::string& v) : EnvGuard("TMPDIR", v) {}
};

// The folders a taken temporary name falls back to, inside the test's own.
struct FallbackGuard {
  EnvGuard run, home;
  explicit FallbackGuard(const TempDir& t)
      : run("XDG_RUNTIME_DIR", t / "run"), home("HOME", t / "home") {
    mkdir((t / "run").c_str(), 0700);
    mkdir((t / "home").c_str(), 0700);
  }
};

TEST(TempPath, PrivateFolderEndingWithSlash) {
  TempDir t;
  TmpdirGuard g(t.path);
  wchar_t buf[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, buf);
  ASSERT_GT(n, 0u);
  std::wstring w(buf);
  EXPECT_EQ(n, w.size());
  EXPECT_EQ(L'/', w.back());
  EXPECT_EQ(t.w("zk-" + std::to_string(getuid())) + L"/", w);
  struct stat st;
  ASSERT_EQ(0, lstat(ZkNativePath(w).c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  EXPECT_EQ(n + 1, GetTempPathW(2, buf));
}

TEST(TempPath, RefusesAForeignSymlink) {
  TempDir t;
  TmpdirGuard g(t.path);
  FallbackGuard f(t);
  mkdir((t / "elsewhere").c_str(), 0777);
  std::string planted = t / ("zk-" + std::to_string(getuid()));
  ASSERT_EQ(0, symlink((t / "elsewhere").c_str(), planted.c_str()));
  wchar_t buf[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, buf), 0u);
  std::string got = ZkNativePath(buf);
  EXPECT_EQ(std::string::npos, got.find("elsewhere"));
  EXPECT_NE(planted + "/", got);
  struct stat st;
  ASSERT_EQ(0, lstat(got.substr(0, got.size() - 1).c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(0700u, st.st_mode & 0777);
}

// When the name is taken, every process of the user still agrees on one
// folder: the runtime folder's zk-<uid>, else the home cache's.
TEST(TempPath, TakenNameFallsBackToOneFolderPerUser) {
  TempDir t;
  FallbackGuard f(t);
  const std::string name = "zk-" + std::to_string(getuid());
  auto taken = [&](const std::string& base) {
    mkdir((t / base).c_str(), 0700);
    mkdir((t / "elsewhere").c_str(), 0700);
    std::string planted = t / base + "/" + name;
    if (geteuid() == 0) {  // another user's folder
      mkdir(planted.c_str(), 0700);
      EXPECT_EQ(0, chown(planted.c_str(), 4242, 4242));
    } else {
      EXPECT_EQ(0, symlink((t / "elsewhere").c_str(), planted.c_str()));
    }
    return t / base;
  };
  auto tempPath = [](const std::string& base) {
    TmpdirGuard g(base);
    wchar_t buf[MAX_PATH];
    EXPECT_GT(GetTempPathW(MAX_PATH, buf), 0u);
    return ZkNativePath(buf);
  };
  const std::string first = tempPath(taken("a"));
  EXPECT_EQ(t / "run" + "/" + name + "/", first);
  EXPECT_EQ(first, tempPath(taken("b")));
  struct stat st;
  ASSERT_EQ(0, lstat((t / "run" + "/" + name).c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  // A runtime folder others may write to is not used: the home cache is.
  chmod((t / "run").c_str(), 0777);
  EXPECT_EQ(t / "home" + "/.cache/" + name + "/", tempPath(taken("c")));
  EXPECT_EQ(t / "home" + "/.cache/" + name + "/", tempPath(taken("d")));
}

// Runs f as the user nobody in a child process: what another user leaves
// behind. True when f answered true there.
bool AsNobody(const std::function<bool()>& f) {
  struct passwd* pw = getpwnam("nobody");
  if (!pw) return false;
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
    _exit(f() ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Folders made in advance by nobody, open to everyone.
bool Squat(const TempDir& t, const std::vector<std::string>& names) {
  return AsNobody([&] {
    for (const std::string& n : names)
      if (mkdir((t / n).c_str(), 0777) != 0 || chmod((t / n).c_str(), 0777) != 0) return false;
    return true;
  });
}

// A program of the suite started with TMPDIR = the test's folder: the
// temporary folder it got (a file left in it) and what it said.
struct ChildRun {
  std::string path, said;
};
ChildRun TempPathOfAChild(const TempDir& t, const std::string& env) {
  const std::string err = t / "said.txt";
  const std::string cmd = "env -u XDG_RUNTIME_DIR TMPDIR='" + t.path + "' " + env + " '" + ZK_CHILD_EXE +
                          "' temppath 2>'" + err + "'";
  ChildRun r;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char line[4096];
    if (fgets(line, sizeof line, p)) r.path = line;
    pclose(p);
  }
  while (!r.path.empty() && r.path.back() == '\n') r.path.pop_back();
  r.said = readBytes(err);
  return r;
}

// Another user's folder under the user's name, or one of the user's own that
// others may write into, is never used: every process of the user takes the
// same fallback instead and says why.
TEST(TempPath, SquattedFolderIsNeverUsedAndEveryProcessAgreesOnTheFallback) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string name = "zk-" + std::to_string(getuid());
  struct Case {
    const char* what;
    std::vector<std::string> squatted;  // made by nobody, mode 0777
    mode_t own;                         // made by this user with that mode (0: not made)
    const char* env;                    // where the fallbacks are
    std::string expected;               // under the test folder
    bool said;
  } cases[] = {
      {"runtime folder", {name}, 0, "XDG_RUNTIME_DIR=@/run", "run/" + name, true},
      {"home cache", {name}, 0, "HOME=@/home", "home/.cache/" + name, true},
      {"own folder open to all", {}, 0777, "HOME=@/home", "home/.cache/" + name, true},
      {"own folder others may read", {}, 0755, "HOME=@/home", name, false},
  };
  for (const Case& c : cases) {
    TempDir t;
    chmod(t.path.c_str(), 01777);  // a shared temporary folder, as /tmp is
    mkdir((t / "run").c_str(), 0700);
    mkdir((t / "home").c_str(), 0700);
    ASSERT_TRUE(Squat(t, c.squatted)) << c.what;
    if (c.own) {
      mkdir((t / name).c_str(), 0700);
      chmod((t / name).c_str(), c.own);
    }
    std::string env = c.env;
    env.replace(env.find('@'), 1, t.path);
    const ChildRun first = TempPathOfAChild(t, env);
    const ChildRun second = TempPathOfAChild(t, env);
    EXPECT_EQ(t / c.expected + "/", first.path) << c.what << ": " << first.said;
    EXPECT_EQ(first.path, second.path) << c.what;
    struct stat st;
    ASSERT_EQ(0, lstat((t / c.expected).c_str(), &st)) << c.what;
    EXPECT_EQ(getuid(), st.st_uid) << c.what;
    EXPECT_EQ(0700u, st.st_mode & 0777) << c.what;
    for (const std::string& n : c.squatted) EXPECT_FALSE(exists(t / n + "/left.txt")) << c.what;
    if (c.said) {
      EXPECT_NE(std::string::npos, first.said.find(t / name + " ")) << c.what << ": " << first.said;
      EXPECT_NE(std::string::npos, first.said.find("not used")) << c.what << ": " << first.said;
    } else {
      EXPECT_EQ("", first.said) << c.what;
    }
  }
}

// With no runtime folder and no home cache a process works in a folder of
// its own, says so, and removes that folder when it ends. Other names in the
// shared folder are never tried: anyone may have made them first.
TEST(TempPath, AFolderOfOneProcessIsSaidAndRemovedAtExit) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string name = "zk-" + std::to_string(getuid());
  TempDir t;
  chmod(t.path.c_str(), 01777);
  std::vector<std::string> squatted = {name};
  ASSERT_TRUE(Squat(t, squatted));
  const ChildRun r = TempPathOfAChild(t, "HOME=" + t / "nohome");
  ASSERT_EQ(0u, r.path.find(t / name + "-")) << r.path << " " << r.said;
  EXPECT_NE(std::string::npos, r.said.find("this process only")) << r.said;
  EXPECT_FALSE(exists(r.path)) << "left behind: " << r.path;
  // Nothing else of the user's name stayed in the shared folder.
  DIR* d = opendir(t.path.c_str());
  ASSERT_NE(nullptr, d);
  std::set<std::string> found;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') found.insert(e->d_name);
  closedir(d);
  found.erase("said.txt");
  EXPECT_EQ(std::set<std::string>(squatted.begin(), squatted.end()), found);
}

// Runs the child's listener with TMPDIR = the test's folder and no runtime
// folder; the first line it said.
std::string ListenInAChild(const TempDir& t, const std::string& env, const std::string& until, FILE** keep) {
  const std::string cmd = "env -u XDG_RUNTIME_DIR TMPDIR='" + t.path + "' " + env + " '" + ZK_CHILD_EXE +
                          "' listen '" + until + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "";
  char line[4096] = "";
  if (!fgets(line, sizeof line, p)) line[0] = 0;
  if (keep) *keep = p;
  else pclose(p);
  std::string s = line;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The shared folder's name taken by another user and no home cache: each
// process listens in a folder of its own, and a lock in the user's home
// still refuses a second listener; without a home none listens.
TEST(TempPath, OneListenerPerUserEvenInFoldersOfOneProcess) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string name = "zk-" + std::to_string(getuid());
  TempDir t;
  chmod(t.path.c_str(), 01777);
  ASSERT_TRUE(Squat(t, {name}));
  mkdir((t / "home").c_str(), 0700);
  mkdir((t / "home/.cache").c_str(), 0700);
  ASSERT_EQ(0, chown((t / "home/.cache").c_str(), 4242, 4242));  // not the user's: no home cache
  const std::string env = "HOME='" + t / "home" + "'";
  const std::string stop = t / "stop";
  FILE* first = nullptr;
  EXPECT_EQ("listening", ListenInAChild(t, env, stop, &first));
  const std::string second = ListenInAChild(t, env, stop, nullptr);
  EXPECT_EQ(0u, second.find("refused: Another server")) << second;
  FILE* f = fopen(stop.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fclose(f);
  if (first) pclose(first);
  // The first one gone, the next one listens.
  EXPECT_EQ("listening", ListenInAChild(t, env, stop, nullptr));
  EXPECT_EQ("refused: No private folder for the socket.",
            ListenInAChild(t, "HOME='" + t / "nohome" + "'", stop, nullptr));
}

TEST(TempFileName, ExclusiveAndNeverReused) {
  TempDir t;
  std::set<std::wstring> seen;
  for (int i = 0; i < 50; ++i) {
    wchar_t name[MAX_PATH];
    UINT u = GetTempFileNameW(t.w().c_str(), L"ZKTMP", 0, name);
    ASSERT_NE(0u, u);
    std::wstring w(name);
    EXPECT_EQ(0u, w.find(t.w() + L"/ZKT"));
    EXPECT_EQ(L".TMP", w.substr(w.size() - 4));
    EXPECT_TRUE(seen.insert(w).second);
    struct stat st;
    ASSERT_EQ(0, stat(ZkNativePath(w).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    DeleteFileW(name);  // even deleted names do not come back
  }
  wchar_t name[MAX_PATH];
  EXPECT_EQ(0xABCu, GetTempFileNameW(L"C:\\dir", L"ab", 0xABC, name));  // only forms the name
  EXPECT_STREQ(L"C:\\dir\\abABC.TMP", name);
  EXPECT_EQ(0u, GetTempFileNameW(t.w("missing").c_str(), L"x", 0, name));
  EXPECT_EQ((DWORD)ERROR_DIRECTORY, GetLastError());
}

}  // namespace
