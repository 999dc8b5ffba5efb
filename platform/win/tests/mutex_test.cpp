/*
 * Checks that mutexes, the registry and ini files behave between threads and between processes.
 * spawn starts this same program again with a job in ZKWIN_HELPER; the global Helper object sees
 * it, does the job and exits before any test runs. Results come back as an exit status through
 * finish, and for "hold" also as a short answer on the child's output. A "hold" child keeps its
 * mutex until its input is closed, so a test must read the answer before relying on the mutex and
 * call finish to let it go.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "testutil.h"

extern char** environ;

namespace {

// The test program doubles as the second process: with ZKWIN_HELPER set it
// runs one small job before the test runner starts and exits.
struct Helper {
  // Runs while globals are being constructed, before main. Without a job it returns and the tests
  // run as usual; with one, every path ends in _exit, which skips the destructors and exit
  // handlers of a program that never fully started.
  Helper() {
    const char* job = getenv("ZKWIN_HELPER");
    if (!job) return;
    std::string j = job;
    // Split at the first colon only: "iniwrite:/tmp/s.ini|a" gives the verb iniwrite and the rest
    // as argument, in which further colons survive.
    size_t colon = j.find(':');
    std::string verb = j.substr(0, colon), arg = colon == std::string::npos ? "" : j.substr(colon + 1);
    std::wstring name = ZkFromUtf8(arg);
    if (verb == "hold") {
      HANDLE h = CreateMutexW(nullptr, TRUE, name.c_str());
      // "1" means the name existed already, "0" that this process made it, "E" that it failed.
      // With the newline that is the two bytes the parent reads.
      const char* answer = !h ? "E\n" : GetLastError() == ERROR_ALREADY_EXISTS ? "1\n" : "0\n";
      if (write(1, answer, 2) != 2) _exit(3);
      char c;
      // Blocks until the parent closes its end of the pipe, keeping the mutex handle open
      // meanwhile.
      while (read(0, &c, 1) > 0) {}
      _exit(0);
    }
    if (verb == "check") _exit(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()) ? 0 : 1);
    if (verb == "regwrite") {
      HKEY k;
      // Registry calls return 0 on success, so a nonzero result is the failure.
      if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Conc", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr)) _exit(2);
      for (int i = 0; i < 25; ++i) {
        DWORD v = (DWORD)i;
        std::wstring n = name + std::to_wstring(i);
        if (RegSetValueExW(k, n.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4)) _exit(2);
      }
      _exit(0);
    }
    if (verb == "iniwrite") {
      // arg: <file>|<prefix>
      size_t bar = arg.find('|');
      std::wstring file = ZkFromUtf8(arg.substr(0, bar)), prefix = ZkFromUtf8(arg.substr(bar + 1));
      for (int i = 0; i < 25; ++i) {
        std::wstring key = prefix + std::to_wstring(i);
        if (!WritePrivateProfileStringW(L"S", key.c_str(), L"1", file.c_str())) _exit(2);
      }
      _exit(0);
    }
    _exit(4);
  }
} g_helper;

// The parent's ends of the two pipes: in leads to the child's standard input, out comes from its
// standard output.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
};

Child spawn(const std::string& job) {
  int toChild[2], fromChild[2];
  EXPECT_EQ(0, pipe(toChild));
  EXPECT_EQ(0, pipe(fromChild));
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
  // The child must not keep the write end of its own input, or "hold" would never see the end of
  // it.
  posix_spawn_file_actions_addclose(&fa, toChild[1]);
  posix_spawn_file_actions_addclose(&fa, fromChild[0]);
  std::vector<std::string> env;
  // An inherited job is dropped, so the child finds just one ZKWIN_HELPER, the new one.
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "ZKWIN_HELPER=", 13) != 0) env.push_back(*e);
  env.push_back("ZKWIN_HELPER=" + job);
  std::vector<char*> envp;
  // Pointers are taken only once env is complete, as a later push_back could move the strings.
  for (auto& s : env) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  Child c;
  EXPECT_EQ(0, posix_spawn(&c.pid, "/proc/self/exe", &fa, nullptr, argv, envp.data()));
  posix_spawn_file_actions_destroy(&fa);
  close(toChild[0]);
  close(fromChild[1]);
  c.in = toChild[1];
  c.out = fromChild[0];
  return c;
}

// Closing the input comes before the wait: a "hold" child ends only then, and waiting first would
// hang. A child killed by a signal gives -1.
int finish(Child& c) {
  if (c.in >= 0) close(c.in);
  if (c.out >= 0) close(c.out);
  int status = 0;
  waitpid(c.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process id keeps test programs running at the same time from sharing names.
std::wstring uniqueName(const char* stem) {
  return ZkFromUtf8(std::string("zkwin-test-") + stem + "-" + std::to_string(getpid()));
}

TEST(NamedMutex, SeenFromASecondProcess) {
  std::wstring name = uniqueName("seen");
  std::string n = ZkToUtf8(name);
  EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  // Created with the Global prefix while the children ask for the bare name, so both must mean the
  // same mutex.
  HANDLE h = CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
  ASSERT_NE(nullptr, h);
  EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
  Child check = spawn("check:" + n);
  EXPECT_EQ(0, finish(check));
  Child holder = spawn("hold:" + n);
  char answer[2] = {};
  ASSERT_EQ(2, read(holder.out, answer, 2));
  EXPECT_EQ('1', answer[0]);  // it already existed: ours
  finish(holder);
  // The holder has finished, so this closes the last handle, and the name must vanish with it.
  EXPECT_TRUE(CloseHandle(h));
  Child gone = spawn("check:" + n);
  EXPECT_EQ(1, finish(gone));
}

// Names live in the session's runtime folder: a process given another one
// (a second session, a test beside a running host) has names of its own.
TEST(NamedMutex, OneNameSpacePerRuntimeFolder) {
  TempDir a, b;
  chmod(a.path.c_str(), 0700);
  chmod(b.path.c_str(), 0700);
  const char* old = getenv("XDG_RUNTIME_DIR");
  const std::string before = old ? old : "";
  const std::string n = ZkToUtf8(uniqueName("session"));
  // A child gets the environment as it is at spawn, so the holder and the first check use folder
  // a, the second check folder b.
  setenv("XDG_RUNTIME_DIR", a.path.c_str(), 1);
  Child holder = spawn("hold:" + n);
  char answer[2] = {};
  ASSERT_EQ(2, read(holder.out, answer, 2));
  EXPECT_EQ('0', answer[0]);
  Child same = spawn("check:" + n);
  EXPECT_EQ(0, finish(same));
  setenv("XDG_RUNTIME_DIR", b.path.c_str(), 1);
  Child other = spawn("check:" + n);
  EXPECT_EQ(1, finish(other));
  finish(holder);
  if (old) setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

TEST(NamedMutex, OwnershipAcrossProcessesAndCrash) {
  std::wstring name = uniqueName("own");
  Child holder = spawn("hold:" + ZkToUtf8(name));
  char answer[2] = {};
  ASSERT_EQ(2, read(holder.out, answer, 2));
  EXPECT_EQ('0', answer[0]);  // the child made it and owns it
  // Asking for ownership has no effect on a mutex that already exists, so the wait times out and
  // the release is refused.
  HANDLE h = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(nullptr, h);
  EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 30));
  EXPECT_FALSE(ReleaseMutex(h));
  EXPECT_EQ((DWORD)ERROR_NOT_OWNER, GetLastError());
  kill(holder.pid, SIGKILL);  // a crashed owner lets go
  finish(holder);
  // The dead owner's mutex comes back as WAIT_OBJECT_0, not as WAIT_ABANDONED.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 5000));
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
  EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
}

TEST(Mutex, RecursiveAndBetweenThreads) {
  HANDLE h = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(nullptr, h);
  // Creation took it once and this wait takes it again, so two releases succeed and the third
  // fails.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 0));  // again, same thread
  DWORD other = 0;
  // Ownership belongs to a thread, so the attempt that should time out needs another one.
  std::thread t([&] { other = WaitForSingleObject(h, 20); });
  t.join();
  EXPECT_EQ(WAIT_TIMEOUT, other);
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_FALSE(ReleaseMutex(h));
  std::thread t2([&] {
    other = WaitForSingleObject(h, 1000);
    ReleaseMutex(h);
  });
  t2.join();
  EXPECT_EQ(WAIT_OBJECT_0, other);
  CloseHandle(h);
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(h, 0));
}

TEST(Registry, TwoProcessesLoseNoWrites) {
  TempDir dir;
  // Set before spawning, so that both children and this process share one store.
  setenv("ZK_REGISTRY_DIR", dir.path.c_str(), 1);
  Child a = spawn("regwrite:a"), b = spawn("regwrite:b");
  EXPECT_EQ(0, finish(a));
  EXPECT_EQ(0, finish(b));
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Conc", 0, KEY_READ, &k));
  DWORD values = 0;
  RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  // 25 values from each child, under the prefixes a and b so that none collide. Fewer would mean
  // that one process overwrote the other's changes.
  EXPECT_EQ(50u, values);
  RegCloseKey(k);
  unsetenv("ZK_REGISTRY_DIR");
}

TEST(Profile, TwoProcessesLoseNoWrites) {
  TempDir dir;
  std::string file = dir / "shared.ini";
  Child a = spawn("iniwrite:" + file + "|a"), b = spawn("iniwrite:" + file + "|b");
  EXPECT_EQ(0, finish(a));
  EXPECT_EQ(0, finish(b));
  wchar_t keys[4096];
  // A null key asks for all the key names of the section, each followed by a terminator, which the
  // loop below steps over one name at a time.
  DWORD n = GetPrivateProfileStringW(L"S", nullptr, L"", keys, 4096, ZkFromNative(file).c_str());
  int count = 0;
  for (DWORD i = 0; i < n; i += (DWORD)wcslen(keys + i) + 1) ++count;
  EXPECT_EQ(50, count);
}

}  // namespace
