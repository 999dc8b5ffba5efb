#pragma once
// A headless LibreOffice for tests: listens on the accept string given (a
// private pipe), with its own user installation inside the test's folder,
// and dies with the test program (parent-death signal, own process group).
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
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
    const std::string profile = "-env:UserInstallation=file://" + folder + "/lo-profile";
    const std::string acceptArg = "--accept=" + accept;
    const size_t at = accept.find("name="), end = accept.find(';', at);
    if (at != std::string::npos)
      socket_ = "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + accept.substr(at + 5, end - at - 5);
    mkdir(folder.c_str(), 0700);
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
          freopen("/dev/null", "w", stdout);
          freopen("/dev/null", "w", stderr);
          execl(bin.c_str(), bin.c_str(), "--headless", "--norestore", "--nologo", "--nodefault",
                acceptArg.c_str(), profile.c_str(), static_cast<char*>(nullptr));
          _exit(127);
        }
        liveoffice_detail::Office() = office;
        int status = 0;
        while (waitpid(office, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 81) _exit(0);
      }
      _exit(0);
    }
    return true;
  }
  // Asks the office to end (it removes its pipes), then kills what is left
  // after a few seconds.
  void Stop() {
    if (pid_ <= 0) return;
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
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  ~LiveOfficeProcess() { Stop(); }

 private:
  pid_t pid_ = -1;
  std::string socket_;
};

// One such LibreOffice for a test suite, on the program's own pipe (from its
// runtime folder) and attached through the live office layer; nothing
// happens where LibreOffice is not installed (tests skip on Available()).
class LiveOfficeSuite {
 public:
  static void SetUp() {
    Folder() = ZkMakeTestFolder("zkliveoffice.");
    // The pipe's name comes from the runtime folder: never a shared one.
    const char* run = getenv("XDG_RUNTIME_DIR");
    if ((!run || !*run) && !Folder().empty()) setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1);
    Process() = new LiveOfficeProcess;
    if (!Available() || Folder().empty() || !Process()->Start(zklive::Program(), zklive::AcceptString(), Folder() + "/lo"))
      return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!zklive::Attach(false) && Process()->Running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  static void TearDown() {
    for (const zklive::Doc& d : zklive::Documents()) d.Close();
    zklive::Detach();
    delete Process();
    Process() = nullptr;
    ZkRemoveTestFolder(Folder());
    Folder().clear();
  }
  static bool Available() { return !zklive::Program().empty(); }
  static bool Running() { return Process() && Process()->Running(); }
  // A folder of the suite's own (the office's profile lives inside).
  static std::string& Folder() {
    static std::string folder;
    return folder;
  }

 private:
  static LiveOfficeProcess*& Process() {
    static LiveOfficeProcess* process = nullptr;
    return process;
  }
};

}  // namespace zktest
