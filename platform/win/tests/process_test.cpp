/*
 * Runs a helper program through the Windows-style process calls and checks what comes back over
 * pipes, exit codes, handles, the environment and the registry; it also checks command line
 * splitting and thread priority. The helper's first argument picks what it does, and its output is
 * compared with text built here. Tests that read a pipe to its end first close their own copy of
 * the write end, because the end is reported once no writer is left. A few tests change
 * process-wide state, such as the clock override, environment variables and the command line, and
 * put it back or clear it before they finish.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <algorithm>
#include <vector>
#include "testutil.h"

namespace {

// Reads until no writer holds the pipe, which ReadFile reports as a failure with
// ERROR_BROKEN_PIPE. The caller must have closed its own write handle before this, or the loop
// waits forever.
std::string readAll(HANDLE h) {
  std::string out;
  char buf[512];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  EXPECT_EQ((DWORD)ERROR_BROKEN_PIPE, GetLastError());
  return out;
}

// Gives two hex digits per UTF-8 byte and a line end, so "中" becomes "e4b8ad\n" and an empty
// argument is still visible as a bare line end. Blanks, quotes and tabs inside an argument
// therefore cannot be mistaken for separators.
std::string hex(const std::wstring& w) {
  std::string out;
  // Room for two digits and the NUL that snprintf adds.
  char b[3];
  for (unsigned char c : ZkToUtf8(w)) {
    snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out + "\n";
}

// Starts the child with its output on a pipe and returns everything it wrote.
std::string runCaptured(LPCWSTR app, std::wstring cmd, DWORD flags = 0, LPVOID env = nullptr) {
  HANDLE r, w;
  EXPECT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = w;
  PROCESS_INFORMATION pi;
  // CreateProcessW takes a writable command line, hence the by-value copy and &cmd[0] rather than
  // a constant string.
  EXPECT_TRUE(CreateProcessW(app, &cmd[0], nullptr, nullptr, TRUE, flags, env, nullptr, &si, &pi));
  // Must come before readAll: while this write end is open the pipe has a writer and never reports
  // its end.
  CloseHandle(w);
  // The output is drained before the wait, since a child that fills the pipe would block on its
  // write and never exit.
  std::string out = readAll(r);
  CloseHandle(r);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, INFINITE));
  CloseHandle(pi.hProcess);
  return out;
}

const std::wstring kChild = ZkFromNative(ZK_CHILD_EXE);

// A process gone or left as a zombie no longer runs.
bool stopped(pid_t pid) {
  // The state letter follows the program name, which stands in parentheses and may itself hold
  // blanks or parentheses. The search therefore goes for the last one: in "812 (a) b) Z 1" the
  // letter sits two places after the second ')'.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // No stat file means that the process has already been reaped.
  if (!std::getline(stat, line)) return true;
  size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

}  // namespace

TEST(Process, PipesCarryInputOutputAndErrorAndTheExitCodeComesBack) {
  HANDLE inR, inW, outR, outW, errR, errW;
  ASSERT_TRUE(CreatePipe(&inR, &inW, nullptr, 0));
  ASSERT_TRUE(CreatePipe(&outR, &outW, nullptr, 0));
  ASSERT_TRUE(CreatePipe(&errR, &errW, nullptr, 0));
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inR;
  si.hStdOutput = outW;
  si.hStdError = errW;
  PROCESS_INFORMATION pi;
  // The helper's "cat" mode copies its input to its output, writes "to-error" to the error stream
  // and exits with the number given, here 7.
  std::wstring cmd = L"\"" + kChild + L"\" cat 7";
  ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
  EXPECT_NE(0u, pi.dwProcessId);
  // The child has its own copies of these three ends. Keeping ours open would hide the end of outR
  // and errR from the reads below.
  CloseHandle(inR);
  CloseHandle(outW);
  CloseHandle(errW);
  const std::string text = "hello\n中文";
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(inW, text.data(), (DWORD)text.size(), &done, nullptr));
  // Ends the child's input. Without this the child keeps waiting for more and the next read never
  // finishes.
  CloseHandle(inW);
  EXPECT_EQ(text, readAll(outR));
  EXPECT_EQ("to-error", readAll(errR));
  // Starts at 1 so that the call has a stale value to deal with. A drained pipe without writers
  // must fail here, not report zero bytes waiting.
  DWORD avail = 1;
  EXPECT_FALSE(PeekNamedPipe(outR, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ((DWORD)ERROR_BROKEN_PIPE, GetLastError());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, INFINITE));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(7u, code);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // already ended
  CloseHandle(outR);
  CloseHandle(errR);
  CloseHandle(pi.hProcess);
  // The handle was closed just above, so even a query for an already known exit code has to be
  // refused.
  EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
}

// Writing to a pipe nobody reads any more fails, as on Windows, instead of
// ending the writer with SIGPIPE; nothing of the signal is left pending.
TEST(Process, WritingToAPipeWithoutReaderFailsAndTheWriterLivesOn) {
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  CloseHandle(r);
  // A value the call cannot leave by chance: the zero expected below must have been stored by
  // WriteFile.
  DWORD put = 99;
  EXPECT_FALSE(WriteFile(w, "abc", 3, &put, nullptr));
  EXPECT_EQ((DWORD)ERROR_NO_DATA, GetLastError());
  EXPECT_EQ(0u, put);
  // A SIGPIPE that was merely blocked during the write would show up here and strike as soon as it
  // was unblocked.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(0, sigismember(&pending, SIGPIPE));
  CloseHandle(w);
}

TEST(Process, StandardInputIsEmptyUnlessGiven) {
  // runCaptured leaves hStdInput null, so the child must see the end of its input at once. If it
  // inherited the test's terminal instead, this would hang.
  EXPECT_EQ("", runCaptured(nullptr, L"\"" + kChild + L"\" cat"));
}

TEST(Process, AWaitTimesOutOnTheInjectableClock) {
  // The tick count is fixed at 1000. The 5000 ms wait moves it on to at least 6000 instead of
  // sleeping for real, and the child's 60000 ms sleep makes sure that it is still running then.
  ZkSetClockOverride(0, 1000);
  HANDLE h = ZkSpawn({ZK_CHILD_EXE, "sleep", "60000"});
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 5000));
  EXPECT_GE(GetTickCount64(), 6000u);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ((DWORD)STILL_ACTIVE, code);
  ZkClearClockOverride();
  ASSERT_TRUE(TerminateProcess(h, 3));
  // A zero timeout leaves no time for the end to arrive later: once TerminateProcess returns, the
  // handle must already be signalled and hold the code 3.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 0));
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(3u, code);
  CloseHandle(h);
}

TEST(Process, TerminatingANewGroupEndsWhatTheChildStarted) {
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = w;
  PROCESS_INFORMATION pi;
  std::wstring cmd = L"\"" + kChild + L"\" tree";
  ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si,
                             &pi));
  CloseHandle(w);
  // Read byte by byte up to the line end, as the child keeps running after printing the process id
  // and readAll would wait for its exit.
  std::string line;
  char c;
  DWORD got;
  while (ReadFile(r, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
  pid_t grandchild = atoi(line.c_str());
  // atoi gives 0 for an empty line. Stopping here also keeps kill below from being called with 0,
  // which would signal the test's own process group.
  ASSERT_GT(grandchild, 0);
  EXPECT_FALSE(stopped(grandchild));
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 1));
  bool gone = false;
  // The grandchild is not a child of this process and cannot be waited for, so it is polled for up
  // to 500 times 10 ms, about five seconds.
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = stopped(grandchild);
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
  // Keeps a failed run from leaving a stray process behind.
  if (!gone) kill(grandchild, SIGKILL);
  CloseHandle(r);
  CloseHandle(pi.hProcess);
}

TEST(Process, AChildSharesMutexesAndTheRegistryEvenWithAReducedEnvironment) {
  TempDir t;
  mkdir((t / "tmp").c_str(), 0700);
  mkdir((t / "run").c_str(), 0700);
  // Set before the mutex is created, so that parent and child look for shared objects in the same
  // folders.
  setenv("TMPDIR", (t / "tmp").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (t / "run").c_str(), 1);
  setenv("ZK_REGISTRY_DIR", (t / "reg").c_str(), 1);
  // The process id keeps test runs going on side by side from meeting in one mutex.
  const std::wstring name = L"ZkProcessTestMutex" + std::to_wstring(getpid());
  HANDLE m = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(nullptr, m);
  // Only PATH is handed over; the three shared names come anyway.
  std::wstring env = std::wstring(L"PATH=/usr/bin") + L'\0' + L"TMPDIR=/elsewhere" + L'\0' + L'\0';
  // The block names a different TMPDIR, yet the parent's value must win, while HOME, which the
  // block leaves out, must be unset in the child.
  std::string out = runCaptured(nullptr,
                                L"\"" + kChild + L"\" shared " + name + L" TMPDIR XDG_RUNTIME_DIR ZK_REGISTRY_DIR HOME",
                                CREATE_UNICODE_ENVIRONMENT, &env[0]);
  EXPECT_EQ("mutex seen\nTMPDIR=" + (t / "tmp") + "\nXDG_RUNTIME_DIR=" + (t / "run") + "\nZK_REGISTRY_DIR=" +
                (t / "reg") + "\nHOME=(unset)\n",
            out);
  DWORD v = 0, size = sizeof v;
  HKEY key;
  // Nothing here writes this key; the 42 read back comes from the child and shows that both use
  // the same registry folder.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\ZkChild", 0, KEY_READ, &key));
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"v", nullptr, nullptr, (BYTE*)&v, &size));
  RegCloseKey(key);
  EXPECT_EQ(42u, v);
  ReleaseMutex(m);
  CloseHandle(m);
  unsetenv("TMPDIR");
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("ZK_REGISTRY_DIR");
}

TEST(Process, ArgumentVectorsReachTheChildExactly) {
  // The rows cover empty arguments, embedded quotes, backslashes before a quote or at the end,
  // tabs, non-ASCII text and shell characters, which must arrive as plain text.
  const std::vector<std::vector<std::wstring>> table = {
      {L"plain", L"two words", L""},
      {L"say \"hi\"", L"\"", L"\"\""},
      {L"C:\\dir\\", L"C:\\dir with blank\\", L"a\\\\b", L"\\\\server\\share\\"},
      {L"a\\\"b", L"tab\there", L"x\\"},
      {L"中文 参数", L"图纸.dxf", L"; rm -rf /", L"$(echo no) `no` | & > <"},
  };
  for (const auto& args : table) {
    std::vector<std::wstring> argv{kChild, L"args"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string expected;
    for (const auto& a : args) expected += hex(a);
    SCOPED_TRACE(ZkToUtf8(ZkJoinCommandLine(argv)));
    // Through a command line the child splits, and the child's own
    // GetCommandLineW read back by CommandLineToArgvW.
    EXPECT_EQ(expected, runCaptured(nullptr, ZkJoinCommandLine(argv)));
    // The vector handed over directly.
    HANDLE r, w;
    // The second route skips joining and splitting, so a failure in just one of the two checks
    // tells quoting faults from launching faults.
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    ZkSpawnOptions o;
    o.output = w;
    std::vector<std::string> native;
    for (const auto& a : argv) native.push_back(ZkToUtf8(a));
    HANDLE h = ZkSpawn(native, o);
    ASSERT_NE(nullptr, h);
    CloseHandle(w);
    EXPECT_EQ(expected, readAll(r));
    CloseHandle(r);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
}

TEST(CommandLine, SplitsByWindowsRulesAndTheTestLineIsAnswered) {
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> args;
  };
  const Case cases[] = {
      {L"\"C:\\Program Files\\a.exe\" x", {L"C:\\Program Files\\a.exe", L"x"}},
      {L"prog a\\\\\\\"b \"c d\"e", {L"prog", L"a\\\"b", L"c de"}},
      {L"prog \"a\\\\\" b", {L"prog", L"a\\", L"b"}},
      {L"prog \"\" x", {L"prog", L"", L"x"}},
      {L"C:\\tools\\a\\b.exe\\ \"q\"", {L"C:\\tools\\a\\b.exe\\", L"q"}},
      {L"  prog   spaced\t\targs  ", {L"prog", L"spaced", L"args"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ZkToUtf8(c.line));
    int n = 0;
    LPWSTR* argv = CommandLineToArgvW(c.line, &n);
    ASSERT_NE(nullptr, argv);
    // Copied out first, because the strings belong to the block that LocalFree releases.
    std::vector<std::wstring> got(argv, argv + n);
    EXPECT_EQ(nullptr, argv[n]);
    LocalFree(argv);
    EXPECT_EQ(c.args, got);
  }
  ZkSetCommandLine(L"\"C:\\Zarnek\\host.exe\" /open \"a b.dxf\"");
  EXPECT_STREQ(L"\"C:\\Zarnek\\host.exe\" /open \"a b.dxf\"", GetCommandLineW());
  ZkSetCommandLine(L"");
  int n = 0;
  LPWSTR* own = CommandLineToArgvW(GetCommandLineW(), &n);
  ASSERT_GE(n, 1);
  // Depends on the name of the test binary: renaming it breaks this check.
  EXPECT_NE(std::wstring::npos, std::wstring(own[0]).find(L"win_tests"));
  LocalFree(own);
}

TEST(Process, MissingProgramsAndFoldersFailCleanly) {
  std::wstring cmd = L"zk-no-such-program-anywhere x";
  STARTUPINFOW si = {};
  PROCESS_INFORMATION pi;
  EXPECT_FALSE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  // The program exists this time, so the missing working folder is the one cause of failure and
  // must get its own error code.
  cmd = L"\"" + kChild + L"\" cat";
  EXPECT_FALSE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, L"/no/such/folder", &si, &pi));
  EXPECT_EQ((DWORD)ERROR_DIRECTORY, GetLastError());
  EXPECT_EQ(nullptr, ZkSpawn({}));
}

// A worker lowered below normal runs at a nice value five above the process's,
// on its own: the process and its other threads keep theirs.
TEST(ThreadPriority, LoweringTheCallingThreadLeavesTheProcessAlone) {
  const int process = getpriority(PRIO_PROCESS, (id_t)getpid());
  struct Case {
    int priority;
    int step;
  } cases[] = {{THREAD_PRIORITY_BELOW_NORMAL, 5}, {THREAD_PRIORITY_LOWEST, 10}, {THREAD_PRIORITY_IDLE, 19}};
  for (const Case& c : cases) {
    // Outside the nice range of -20 to 19, so a thread that failed before reading its value cannot
    // pass. Each level gets a fresh thread, since an ordinary user may not raise a priority again
    // once it is lowered.
    int seen = 100;
    std::thread t([&] {
      ASSERT_TRUE(SetThreadPriority(GetCurrentThread(), c.priority));
      seen = getpriority(PRIO_PROCESS, (id_t)GetCurrentThreadId());
    });
    t.join();
    // Nice values stop at 19: a process already at 12 gives 19 for a step of 10, not 22.
    EXPECT_EQ(std::min(19, process + c.step), seen) << c.priority;
    EXPECT_EQ(process, getpriority(PRIO_PROCESS, (id_t)getpid())) << c.priority;
  }
}

TEST(ThreadPriority, OnlyTheCallingThreadAndKnownLevelsAreTaken) {
  EXPECT_FALSE(SetThreadPriority((HANDLE)(intptr_t)12345, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
  // Run on a thread of its own, so that a level taken by mistake would not slow the tests that
  // follow.
  std::thread t([] {
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
  });
  t.join();
}
