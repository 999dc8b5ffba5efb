#pragma once
// A headless LibreOffice for tests: listens on the accept string given (a
// private pipe), with its own user installation inside the test's folder,
// and dies with the test program (parent-death signal, own process group).
// What it prints goes to a file in that folder, for the reason a start
// failed.
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "officelive.h"
#include "test_children.h"
#include "test_folder.h"

namespace zktest {

namespace liveoffice_detail {
inline pid_t& Office() {
  static pid_t office = -1;
  return office;
}
// The supervisor hands a request to end on to the office, which then closes
// its pipes and ends as it should.
inline void Forward(int) {
  if (Office() > 0) kill(Office(), SIGTERM);
}
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
// Processor time a process has used (clock ticks); -1 once it is gone.
inline long long CpuTicks(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; i++) {
    if (i == 14) utime = atoll(field.c_str());
    if (i == 15) stime = atoll(field.c_str());
  }
  return utime + stime;
}
// Files below a folder, their sizes and times folded into one number that
// changes while the office writes its user installation.
inline long long& TreeSum() {
  static long long sum = 0;
  return sum;
}
inline int AddToTree(const char*, const struct stat* st, int, struct FTW*) {
  TreeSum() += 1 + st->st_size + st->st_mtim.tv_sec * 1000003LL + st->st_mtim.tv_nsec;
  return 0;
}
inline long long TreeState(const std::string& folder) {
  TreeSum() = 0;
  nftw(folder.c_str(), AddToTree, 16, FTW_PHYS);
  return TreeSum();
}
}  // namespace liveoffice_detail

class LiveOfficeProcess {
 public:
  // soffice: the program on PATH; its soffice.bin is started directly so
  // that the process the test owns is the office itself.
  bool Start(const std::string& soffice, const std::string& accept, const std::string& folder) {
    char real[PATH_MAX];
    if (soffice.empty() || !realpath(soffice.c_str(), real)) return false;
    std::string bin(real);
    bin = bin.substr(0, bin.rfind('/')) + "/soffice.bin";
    if (access(bin.c_str(), X_OK) != 0) bin = real;
    folder_ = folder;
    const std::string profile = "-env:UserInstallation=file://" + folder + "/lo-profile";
    const std::string acceptArg = "--accept=" + accept;
    const size_t at = accept.find("name="), end = accept.find(';', at);
    if (at != std::string::npos) socket_ = zklive::PipeSocket(accept.substr(at + 5, end - at - 5));
    mkdir(folder.c_str(), 0700);
    const std::string log = Log(), pidFile = folder + "/office.pid", status = folder + "/office.status";
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // A supervisor: the office's first start in a new user installation
      // ends asking for a restart (81), as its launcher would do.
      setpgid(0, 0);
      ZkEndWithParent(parent, SIGKILL);
      setenv("HOME", folder.c_str(), 1);
      // its own temporary files go with the folder too
      setenv("TMPDIR", folder.c_str(), 1);
      const pid_t supervisor = getpid();
      signal(SIGTERM, liveoffice_detail::Forward);
      for (int round = 0; round < 3; round++) {
        pid_t office = fork();
        if (office < 0) _exit(1);
        if (office == 0) {
          signal(SIGTERM, SIG_DFL);
          ZkEndWithParent(supervisor, SIGKILL);
          const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
          if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
          }
          execl(bin.c_str(), bin.c_str(), "--headless", "--norestore", "--nologo", "--nodefault",
                acceptArg.c_str(), profile.c_str(), static_cast<char*>(nullptr));
          _exit(127);
        }
        liveoffice_detail::Office() = office;
        liveoffice_detail::WriteFile(pidFile, std::to_string(office));
        int st = 0;
        while (waitpid(office, &st, 0) < 0 && errno == EINTR) {
        }
        const std::string how = WIFEXITED(st) ? "ended with status " + std::to_string(WEXITSTATUS(st))
                                              : "was killed by signal " + std::to_string(WTERMSIG(st));
        liveoffice_detail::WriteFile(status, how);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 81) _exit(0);
      }
      _exit(0);
    }
    return true;
  }
  // Waits until ready() answers true. It waits as long as the office gets
  // on (uses the processor, writes its user installation, opens its pipe):
  // a busy machine starts it slowly, not never. It gives up when the office
  // ended, made no progress for stall (a minute), or after four minutes in
  // all; why then says which, and what the office printed.
  bool WaitUntil(const std::function<bool()>& ready, std::string* why,
                 std::chrono::seconds stall = std::chrono::seconds(60)) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto moved = started;
    long long lastCpu = -2, lastTree = -1;
    bool lastSocket = false;
    for (;;) {
      if (ready()) return true;
      const auto now = Clock::now();
      std::string failure;
      if (!Running()) {
        failure = "LibreOffice " + Ended();
      } else {
        const pid_t office = atoi(liveoffice_detail::ReadFile(folder_ + "/office.pid").c_str());
        const long long cpu = office > 0 ? liveoffice_detail::CpuTicks(office) : -1;
        const long long tree = liveoffice_detail::TreeState(folder_ + "/lo-profile");
        struct stat st;
        const bool socket = !socket_.empty() && lstat(socket_.c_str(), &st) == 0;
        if (cpu != lastCpu || tree != lastTree || socket != lastSocket) moved = now;
        lastCpu = cpu;
        lastTree = tree;
        lastSocket = socket;
        if (now - moved > stall)
          failure = "LibreOffice made no progress for " + std::to_string(stall.count()) + " s" +
                    (socket ? " (its pipe is there but does not answer)" : " (its pipe never appeared)");
        else if (now - started > std::chrono::seconds(240))
          failure = "LibreOffice did not answer within 240 s";
      }
      if (!failure.empty()) {
        if (why) *why = failure + "; it printed: " + Printed();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The end of what the office printed ("nothing" when it printed nothing).
  std::string Printed() const {
    std::string text = liveoffice_detail::ReadFile(Log());
    if (text.size() > 4000) text = "…" + text.substr(text.size() - 4000);
    return text.empty() ? "nothing" : text;
  }
  // Asks the office to end (it removes its pipes), then kills what is left
  // after a few seconds.
  void Stop() {
    if (pid_ <= 0) return;
    if (reaped_) {
      pid_ = -1;
      if (!socket_.empty()) unlink(socket_.c_str());
      return;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; i++) {
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) usleep(50000);
    }
    if (!ended) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    // the socket of the office's pipe (in /tmp, where UNO puts them)
    if (!socket_.empty()) unlink(socket_.c_str());
  }
  bool Running() const {
    if (pid_ <= 0 || reaped_) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    reaped_ = true;
    return false;
  }
  ~LiveOfficeProcess() { Stop(); }

 private:
  std::string Log() const { return folder_ + "/office.log"; }
  std::string Ended() const {
    const std::string how = liveoffice_detail::ReadFile(folder_ + "/office.status");
    return how.empty() ? "did not start" : how;
  }
  pid_t pid_ = -1;
  mutable bool reaped_ = false;
  std::string socket_, folder_;
};

// One such LibreOffice for a test suite, on the program's own pipe (from its
// runtime folder) and attached through the live office layer; nothing
// happens where LibreOffice is not installed (tests skip on Available()).
// The suites that use it hold the run's "LiveOffice" lock: one starts at a
// time.
class LiveOfficeSuite {
 public:
  static void SetUp() {
    Folder() = ZkMakeTestFolder("zkliveoffice.");
    Why().clear();
    // The pipe's name is kept in the runtime folder: never a shared one.
    const char* run = getenv("XDG_RUNTIME_DIR");
    SetRuntime() = (!run || !*run) && !Folder().empty();
    if (SetRuntime()) setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1);
    Process() = new LiveOfficeProcess;
    if (!Available()) return;
    if (Folder().empty() || !Process()->Start(zklive::Program(), zklive::AcceptString(), Folder() + "/lo")) {
      Why() = "LibreOffice could not be started";
      return;
    }
    Process()->WaitUntil([] { return zklive::Attach(false); }, &Why());
  }
  static void TearDown() {
    for (const zklive::Doc& d : zklive::Documents()) d.Close();
    zklive::Detach();
    delete Process();
    Process() = nullptr;
    if (SetRuntime()) unsetenv("XDG_RUNTIME_DIR");
    ZkRemoveTestFolder(Folder());
    Folder().clear();
  }
  static bool Available() { return !zklive::Program().empty(); }
  static bool Running() { return Process() && Process()->Running(); }
  // The office process itself (not its supervisor); 0 when none started.
  static pid_t OfficePid() { return atoi(liveoffice_detail::ReadFile(Folder() + "/lo/office.pid").c_str()); }
  // A folder of the suite's own (the office's profile lives inside).
  static std::string& Folder() {
    static std::string folder;
    return folder;
  }
  // Why the office did not answer; empty when it did.
  static std::string& Why() {
    static std::string why;
    return why;
  }
  // For the tests' failed attach: the pipe and what went wrong.
  static std::string NotAnswering() { return "the test's LibreOffice did not answer on " + zklive::PipeName() + ": " + Why(); }

 private:
  static LiveOfficeProcess*& Process() {
    static LiveOfficeProcess* process = nullptr;
    return process;
  }
  // Whether the runtime folder is the suite's own (set by SetUp).
  static bool& SetRuntime() {
    static bool set = false;
    return set;
  }
};

}  // namespace zktest
