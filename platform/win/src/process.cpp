// Processes and anonymous pipes over posix_spawn and pipe2. A child is
// started from an argument vector (no shell), and every child is reaped: by
// a wait, or, when its handle closes first, by a thread of its own.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <thread>
#include "files_internal.h"
#include "internal.h"

// Turns command lines into argument vectors, starts children from them, and wraps each child or
// pipe end in an object behind a handle. CreateProcessW splits the line, maps paths and
// environment to native form and calls ZkSpawn, which finds the program and spawns it. The
// handle's Process then serves waits, exit codes and termination, all of which collect the child
// through reap. Quoting and splitting are counterparts, so a joined line splits back into the same
// arguments. The process's own command line may be replaced by an override, which a mutex guards.
extern char** environ;

namespace {

struct Process : zkw::Object {
  pid_t pid = 0;
  bool group = false;
  std::mutex lock;
  // Set once the child has been collected. From then on the system may give pid to another
  // process, so pid must not be waited on or signalled again.
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  bool terminated = false;
  DWORD terminatedWith = 0;

  // Collects the child if it has ended (or waits for it with block).
  bool reap(bool block) {
    // Held even during a blocking waitpid, so only one thread collects the child and
    // TerminateProcess cannot signal a pid that is being released.
    std::lock_guard<std::mutex> g(lock);
    if (ended) return true;
    int status = 0;
    pid_t r;
    do r = waitpid(pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    ended = true;
    // A failed waitpid also counts as ended, with code 0, so callers do not poll forever. A code
    // given to TerminateProcess wins over the signal status: the SIGKILL would otherwise show as
    // 128 + 9 = 137.
    if (r < 0) exitCode = 0;
    else if (terminated) exitCode = terminatedWith;
    else if (WIFEXITED(status)) exitCode = (DWORD)WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) exitCode = 128u + (DWORD)WTERMSIG(status);
    return true;
  }
  ~Process() override {
    // Nothing is left to do if no child was started or it can be collected now. Otherwise the
    // thread gets a copy of pid, because this object is gone before the child ends.
    if (pid <= 0 || reap(false)) return;
    pid_t p = pid;
    std::thread([p] {
      int status;
      while (waitpid(p, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
  }
  // Polls the child; the clock is the injectable one, so a wait under an
  // overridden clock times out as the clock is moved (Sleep moves it).
  DWORD wait(DWORD ms) override {
    const ULONGLONG start = GetTickCount64();
    DWORD step = 1;
    for (;;) {
      // The child is checked before the timeout, so a wait of 0 ms still reports a child that has
      // ended, and does so without sleeping.
      if (reap(false)) return WAIT_OBJECT_0;
      if (ms != INFINITE && GetTickCount64() - start >= ms) return WAIT_TIMEOUT;
      // The pause is cut to the time left. With ms = 10 the pauses are 1, 2, 4 and then about 3
      // rather than 8.
      DWORD left = ms == INFINITE ? step : (DWORD)std::min<ULONGLONG>(step, ms - (GetTickCount64() - start));
      if (ZkClockOverridden()) {
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);  // the child still gets real time to end
      }
      Sleep(left ? left : 1);
      // Pauses grow 1, 2, 4, 8, 16, 32 and stay at 32 ms: short children are noticed quickly and
      // long ones cost few wakeups.
      if (step < 20) step *= 2;
    }
  }
};

// One end of a pipe. It owns fd and closes it when destroyed, and reader fixes the one direction
// it accepts.
struct Pipe : zkw::Object {
  int fd = -1;
  bool reader = false;
  ~Pipe() override {
    if (fd >= 0) close(fd);
  }
  DWORD read(void* buf, DWORD n, DWORD& done) override {
    done = 0;
    if (!reader) return ERROR_ACCESS_DENIED;
    // Answered before the system call, since a zero-byte read returns 0 and would look like the
    // end of the pipe below.
    if (n == 0) return ERROR_SUCCESS;
    for (;;) {
      ssize_t r = ::read(fd, buf, n);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return ZkErrorFromErrno(errno);
      // Zero bytes means that no writer is left and the pipe is drained. A successful read may
      // return fewer than n bytes, as it stops after the first chunk.
      if (r == 0) return ERROR_BROKEN_PIPE;
      done = (DWORD)r;
      return ERROR_SUCCESS;
    }
  }
  DWORD write(const void* buf, DWORD n, DWORD& done) override {
    done = 0;
    if (reader) return ERROR_ACCESS_DENIED;
    // A pipe whose reader is gone fails the write, as on Windows; SIGPIPE
    // would end the whole process (a worker that died, a closed child).
    sigset_t pipeSignal, old, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocks the signal for this thread alone, so EPIPE comes back as an error from write while
    // other threads keep their masks.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    sigpending(&pending);
    // A SIGPIPE that was already waiting belongs to someone else; it is noted here so that the
    // cleanup below does not swallow it.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    DWORD rc = ERROR_SUCCESS;
    while (done < n) {
      // Goes on after short writes until all n bytes are out. If a later chunk fails, done still
      // tells how many were taken.
      ssize_t w = ::write(fd, static_cast<const char*>(buf) + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        rc = errno == EPIPE ? ERROR_NO_DATA : ZkErrorFromErrno(errno);
        if (errno == EPIPE && !wasPending) {
          // A zero timeout takes the SIGPIPE raised by this write without waiting. This must come
          // before the mask is restored, or the signal would be delivered at that moment.
          const timespec now{0, 0};
          while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {}
        }
        break;
      }
      done += (DWORD)w;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return rc;
  }
};

int fdOfHandle(HANDLE h) {
  if (!h || h == INVALID_HANDLE_VALUE) return -1;
  if (auto p = std::dynamic_pointer_cast<Pipe>(zkw::getObject(h))) return p->fd;
  return zkw::fdOf(h);
}

// Names that always pass to a child as the parent has them: the private
// temp folder (named mutexes), the runtime folder (the host's socket) and
// the registry store.
const char* const kShared[] = {"TMPDIR", "XDG_RUNTIME_DIR", "ZK_REGISTRY_DIR"};

// With no list the child gets a copy of the parent's environment. With a list, the kShared names
// in it are dropped and the parent's values added: a given TMPDIR=/x gives way to the parent's
// TMPDIR, or vanishes if the parent has none.
std::vector<std::string> childEnvironment(const std::vector<std::string>* given) {
  std::vector<std::string> env;
  if (!given) {
    for (char** e = environ; e && *e; ++e) env.push_back(*e);
    return env;
  }
  for (const std::string& kv : *given) {
    bool shared = false;
    // The comparison includes the "=", so TMPDIR does not match an entry such as TMPDIR2=/x.
    for (const char* name : kShared)
      if (kv.compare(0, strlen(name) + 1, std::string(name) + "=") == 0) shared = true;
    if (!shared) env.push_back(kv);
  }
  for (const char* name : kShared)
    if (const char* v = getenv(name)) env.push_back(std::string(name) + "=" + v);
  return env;
}

bool isExecutableFile(const std::string& p) {
  struct stat st;
  // The regular-file test is needed because folders usually pass the X_OK check too.
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// A program name to the file to run: a name with a folder as it stands, a
// bare name on PATH; a trailing ".exe" may be left off.
}  // namespace

std::string zkw::findProgram(const std::string& name) {
  std::vector<std::string> tries{name};
  // The shorter name is tried only after the full one failed everywhere: "tool.exe" is sought in
  // all PATH folders before "tool". The length test keeps a bare ".exe" from becoming an empty
  // name.
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0)
    tries.push_back(name.substr(0, name.size() - 4));
  for (const std::string& t : tries) {
    if (t.find('/') != std::string::npos) {
      if (isExecutableFile(t)) return t;
      continue;
    }
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
      size_t colon = dirs.find(':', start);
      std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      // Empty PATH entries are skipped, so they do not stand for the current folder as they do in
      // a shell.
      if (!dir.empty()) {
        std::string cand = dir + "/" + t;
        if (isExecutableFile(cand)) return cand;
      }
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  return std::string();
}

namespace {
std::wstring g_commandLineOverride;
bool g_commandLineSet = false;
std::mutex g_commandLineLock;

}  // namespace

// Returns a handle to the running child, or null on failure. argv[0] both selects the file and is
// passed on unchanged as the child's own first argument.
HANDLE ZkSpawn(const std::vector<std::string>& argv, const ZkSpawnOptions& options) {
  if (argv.empty() || argv[0].empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string program = zkw::findProgram(argv[0]);
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (!options.folder.empty()) {
    struct stat st;
    if (stat(options.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return nullptr;
    }
  }
  std::vector<std::string> args(argv);
  std::vector<char*> argp;
  // The pointers lead into the strings of args, so args must not be changed or destroyed before
  // posix_spawn returns. The same holds for env and envp.
  for (std::string& a : args) argp.push_back(&a[0]);
  argp.push_back(nullptr);
  std::vector<std::string> env = childEnvironment(options.environment);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  const int in = fdOfHandle(options.input), out = fdOfHandle(options.output), err = fdOfHandle(options.error);
  // The copy made by dup2 has no close-on-exec flag, so a pipe end reaches the child only under
  // its standard number. Without an input the child reads end of file at once; without an output
  // or error handle it shares the parent's.
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Blocked and ignored signals would otherwise carry over into the new program. An empty mask and
  // default actions give it a fresh start.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.newGroup) {
    // Group 0 makes the child leader of a new group whose id is its pid, which is what lets
    // TerminateProcess signal the group as -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so rc is used rather than errno.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    ZkErrorFromErrno(rc);
    return nullptr;
  }
  auto proc = std::make_shared<Process>();
  proc->pid = pid;
  proc->group = options.newGroup;
  return zkw::newHandle(proc);
}

std::wstring ZkQuoteArgument(const std::wstring& arg) {
  // An empty argument has to become "" or it would vanish from the line. Backslashes alone need no
  // quoting, as they are literal unless a quote follows.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');  // before the closing quote
  out += L'"';
  return out;
}

std::wstring ZkJoinCommandLine(const std::vector<std::wstring>& argv) {
  std::wstring line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i) line += L' ';
    // The program name is read up to the next quote, without escapes.
    if (i == 0 && argv[0].find(L'"') == std::wstring::npos)
      line += argv[0].empty() || argv[0].find_first_of(L" \t") != std::wstring::npos ? L"\"" + argv[0] + L"\"" : argv[0];
    else
      line += ZkQuoteArgument(argv[i]);
  }
  return line;
}

// The program name follows simpler rules than the arguments: backslashes in it are plain text and
// a quote simply ends it. A blank line gives an empty list.
std::vector<std::wstring> ZkSplitCommandLine(const std::wstring& line, bool firstIsProgram) {
  std::vector<std::wstring> args;
  const wchar_t* p = line.c_str();
  if (firstIsProgram) {
    while (*p == L' ' || *p == L'\t') p++;
    if (!*p) return args;
    std::wstring prog;
    if (*p == L'"') {
      for (++p; *p && *p != L'"'; ++p) prog += *p;
      if (*p) ++p;
    } else {
      for (; *p && *p != L' ' && *p != L'\t'; ++p) prog += *p;
    }
    args.push_back(prog);
  }
  for (;;) {
    while (*p == L' ' || *p == L'\t') p++;
    if (!*p) break;
    std::wstring arg;
    bool quoted = false;
    // Blanks end an argument only outside quotes, and a quote never closed runs to the end of the
    // line.
    while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
      if (*p == L'\\') {
        size_t slashes = 0;
        while (*p == L'\\') {
          slashes++;
          p++;
        }
        // Before a quote, each pair of backslashes gives one, and an odd one left over makes the
        // quote literal: three and a quote give one backslash and a quote. After an even count the
        // quote stays in place for the next turn, where it opens or closes quoting.
        if (*p == L'"') {
          arg.append(slashes / 2, L'\\');
          if (slashes % 2) {
            arg += L'"';
            p++;
          }
        } else {
          arg.append(slashes, L'\\');
        }
      } else if (*p == L'"') {
        // Inside quotes, a doubled quote stands for one and quoting goes on, so "a""b" gives a"b.
        if (quoted && p[1] == L'"') {
          arg += L'"';
          p += 2;
        } else {
          quoted = !quoted;
          p++;
        }
      } else {
        arg += *p++;
      }
    }
    args.push_back(arg);
  }
  return args;
}

void ZkSetCommandLine(const std::wstring& line) {
  std::lock_guard<std::mutex> g(g_commandLineLock);
  g_commandLineOverride = line;
  // An empty line removes the override, and GetCommandLineW goes back to the process's real
  // arguments.
  g_commandLineSet = !line.empty();
}

LPWSTR GetCommandLineW() {
  // Kept for the life of the program, as Windows keeps its own.
  static thread_local std::wstring current;
  std::wstring line;
  {
    std::lock_guard<std::mutex> g(g_commandLineLock);
    if (g_commandLineSet) line = g_commandLineOverride;
  }
  if (line.empty()) {
    std::vector<std::wstring> argv;
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    std::string all;
    if (fd >= 0) {
      char buf[4096];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) all.append(buf, (size_t)n);
      close(fd);
    }
    size_t start = 0;
    // The arguments are separated by NULs, so each is cut out and quoted again: prog, NUL, a b,
    // NUL becomes prog "a b". Two NULs in a row keep an empty argument.
    while (start < all.size()) {
      size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      argv.push_back(ZkFromNative(all.substr(start, end - start)));
      start = end + 1;
    }
    line = ZkJoinCommandLine(argv);
  }
  // Each thread has its own buffer, which its next call overwrites, so a pointer from an earlier
  // call should not be kept across it.
  current = line;
  return &current[0];
}

LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
  if (!pNumArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::wstring> args;
  if (!lpCmdLine || !*lpCmdLine) {
    // An empty line gives the program's own path.
    wchar_t self[4096];
    DWORD n = GetModuleFileNameW(nullptr, self, 4096);
    args.push_back(std::wstring(self, n));
  } else {
    args = ZkSplitCommandLine(lpCmdLine, true);
  }
  // One block: the pointers, then the texts.
  size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  // With 8-byte pointers and 4-byte characters, "a" and "bc" need 3 * 8 + (2 + 3) * 4 = 44 bytes.
  // Putting the pointers first keeps them aligned, and one LocalFree releases everything.
  for (auto& a : args) bytes += (a.size() + 1) * sizeof(wchar_t);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(LPTR, bytes));
  if (!block) return nullptr;
  wchar_t* text = reinterpret_cast<wchar_t*>(block + args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    block[i] = text;
    wmemcpy(text, args[i].c_str(), args[i].size() + 1);
    text += args[i].size() + 1;
  }
  block[args.size()] = nullptr;
  *pNumArgs = (int)args.size();
  return block;
}

BOOL CreateProcessW(LPCWSTR app, LPWSTR cmd, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD flags,
                    LPVOID env, LPCWSTR folder, LPSTARTUPINFOW si, LPPROCESS_INFORMATION pi) {
  // Cleared first, so a failed call leaves no stale handle. The thread fields stay zero after
  // success too, as no thread handle is made.
  if (pi) std::memset(pi, 0, sizeof *pi);
  std::vector<std::wstring> args = ZkSplitCommandLine(cmd ? cmd : L"", true);
  if (app && *app) {
    if (args.empty()) args.push_back(app);
  } else if (args.empty()) {
    return zkw::fail(ERROR_INVALID_PARAMETER);
  }
  std::vector<std::string> argv;
  for (auto& a : args) argv.push_back(ZkToUtf8(a));
  // A given app replaces the first word of the command line: app C:\t\a.exe with the line "b -x"
  // runs a.exe with the one argument -x. Only a name with a folder goes through path mapping; a
  // bare one is left for the PATH search.
  const std::wstring program = app && *app ? std::wstring(app) : args[0];
  if (program.find_first_of(L"\\/") != std::wstring::npos) argv[0] = ZkNativePath(program);
  else argv[0] = ZkToUtf8(program);

  ZkSpawnOptions options;
  if (folder && *folder) options.folder = ZkNativePath(folder);
  if (si && (si->dwFlags & STARTF_USESTDHANDLES)) {
    options.input = si->hStdInput;
    options.output = si->hStdOutput;
    options.error = si->hStdError;
  }
  options.newGroup = (flags & CREATE_NEW_PROCESS_GROUP) != 0;
  // Declared out here because options keeps only a pointer to it, which must stay good until
  // ZkSpawn returns.
  std::vector<std::string> envList;
  if (env) {
    if (flags & CREATE_UNICODE_ENVIRONMENT) {
      // The block is a run of NUL-ended strings closed by an empty one; the flag alone tells
      // whether its characters are wide or 8-bit.
      for (const wchar_t* e = static_cast<const wchar_t*>(env); *e; e += wcslen(e) + 1) envList.push_back(ZkToUtf8(e));
    } else {
      for (const char* e = static_cast<const char*>(env); *e; e += strlen(e) + 1) envList.push_back(ZkToUtf8(ZkFromAnsi(e)));
    }
    options.environment = &envList;
  }
  HANDLE h = ZkSpawn(argv, options);
  if (!h) return FALSE;
  if (pi) {
    pi->hProcess = h;
    pi->dwProcessId = GetProcessId(h);
  } else {
    // Nobody will ask about this child, so its handle is closed at once and the Process destructor
    // sees to collecting it.
    CloseHandle(h);
  }
  return TRUE;
}

DWORD GetProcessId(HANDLE h) {
  auto p = zkw::getAs<Process>(h);
  return p ? (DWORD)p->pid : 0;
}

BOOL GetExitCodeProcess(HANDLE h, LPDWORD code) {
  auto p = zkw::getAs<Process>(h);
  if (!p) return FALSE;
  if (!code) return zkw::fail(ERROR_INVALID_PARAMETER);
  *code = p->reap(false) ? p->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE h, UINT exitCode) {
  auto p = zkw::getAs<Process>(h);
  if (!p) return FALSE;
  {
    std::lock_guard<std::mutex> g(p->lock);
    // Checked under the same lock that reap takes, so the pid cannot be released between this test
    // and the kill.
    if (p->ended) return zkw::fail(ERROR_ACCESS_DENIED);
    p->terminated = true;
    p->terminatedWith = exitCode;
    // A group of its own ends whole: what the child started ends with it.
    if (!(p->group && kill(-p->pid, SIGKILL) == 0) && kill(p->pid, SIGKILL) != 0)
      return zkw::fail(ZkErrorFromErrno(errno));
  }
  // Runs after the lock is released, since reap takes the same mutex. Waiting here means the exit
  // code is settled when the call returns.
  p->reap(true);
  return TRUE;
}

BOOL CreatePipe(PHANDLE readEnd, PHANDLE writeEnd, LPSECURITY_ATTRIBUTES, DWORD size) {
  if (!readEnd || !writeEnd) return zkw::fail(ERROR_INVALID_PARAMETER);
  int fds[2];
  // Close-on-exec keeps both ends out of children that were not given them. A stray copy of the
  // write end would stop the reader from ever seeing the end.
  if (pipe2(fds, O_CLOEXEC) != 0) return zkw::fail(ZkErrorFromErrno(errno));
  // The size is only a request: its result is ignored, and 0 keeps the system's default.
  if (size > 0) fcntl(fds[1], F_SETPIPE_SZ, (int)size);
  auto r = std::make_shared<Pipe>();
  r->fd = fds[0];
  r->reader = true;
  auto w = std::make_shared<Pipe>();
  w->fd = fds[1];
  *readEnd = zkw::newHandle(r);
  *writeEnd = zkw::newHandle(w);
  return TRUE;
}

BOOL PeekNamedPipe(HANDLE h, LPVOID buf, DWORD size, LPDWORD read, LPDWORD avail, LPDWORD left) {
  auto p = zkw::getAs<Pipe>(h);
  if (!p) return FALSE;
  if (read) *read = 0;
  if (left) *left = 0;
  int n = 0;
  // Asks for the number of queued bytes without taking them. This count goes to avail even when no
  // bytes can be copied to buf.
  if (ioctl(p->fd, FIONREAD, &n) != 0) return zkw::fail(ZkErrorFromErrno(errno));
  if (n == 0) {
    // Nothing to read and no writer left: the pipe is broken, as on Windows.
    pollfd pf{p->fd, POLLIN, 0};
    if (poll(&pf, 1, 0) == 1 && (pf.revents & POLLHUP)) return zkw::fail(ERROR_BROKEN_PIPE);
  }
  if (avail) *avail = (DWORD)n;
  if (buf && size && n > 0) {
    ssize_t got = recv(p->fd, buf, std::min<DWORD>(size, (DWORD)n), MSG_PEEK | MSG_DONTWAIT);
    if (got < 0) got = 0;  // not a socket: peeking at bytes is not offered on plain pipes
    if (read) *read = (DWORD)got;
  }
  return TRUE;
}
