#pragma once
// A headless LibreOffice for tests: listens on the accept string given (a
// private pipe), with its own user installation inside the test's folder,
// and dies with the test program (parent-death signal, own process group).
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

namespace zktest {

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
    mkdir(folder.c_str(), 0700);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // A supervisor: the office's first start in a new user installation
      // ends asking for a restart (81), as its launcher would do.
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      setenv("HOME", folder.c_str(), 1);
      const pid_t supervisor = getpid();
      for (int round = 0; round < 3; round++) {
        pid_t office = fork();
        if (office < 0) _exit(1);
        if (office == 0) {
          prctl(PR_SET_PDEATHSIG, SIGKILL);
          if (getppid() != supervisor) _exit(1);
          freopen("/dev/null", "w", stdout);
          freopen("/dev/null", "w", stderr);
          execl(bin.c_str(), bin.c_str(), "--headless", "--norestore", "--nologo", "--nodefault",
                acceptArg.c_str(), profile.c_str(), static_cast<char*>(nullptr));
          _exit(127);
        }
        int status = 0;
        waitpid(office, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 81) _exit(0);
      }
      _exit(0);
    }
    return true;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  ~LiveOfficeProcess() { Stop(); }

 private:
  pid_t pid_ = -1;
};

// One such LibreOffice for a test suite, on the program's own pipe (from its
// runtime folder) and attached through the live office layer; nothing
// happens where LibreOffice is not installed (tests skip on Available()).
class LiveOfficeSuite {
 public:
  static void SetUp() {
    char tmpl[] = "/tmp/zkliveoffice.XXXXXX";
    Folder() = mkdtemp(tmpl) ? tmpl : "";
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
    if (!Folder().empty() && std::system(("rm -rf '" + Folder() + "'").c_str()) != 0) {
    }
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
