#include <gtest/gtest.h>
#include <sys/stat.h>
#include <set>
#include "testutil.h"

namespace {

struct TmpdirGuard {
  std::string old;
  bool had;
  explicit TmpdirGuard(const std::string& v) {
    const char* o = getenv("TMPDIR");
    had = o != nullptr;
    if (had) old = o;
    setenv("TMPDIR", v.c_str(), 1);
  }
  ~TmpdirGuard() {
    if (had) setenv("TMPDIR", old.c_str(), 1);
    else unsetenv("TMPDIR");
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
