#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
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
