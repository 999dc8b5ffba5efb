/*
 * The constructor does the whole set-up in order: folders, backend script, two configuration
 * files, a forked cupsd, then a wait for its socket. ready() turns true only after the last step;
 * until then why() holds a reason, so a test checks ready() before it adds queues. addQueue gives
 * a queue a device path in "out", the backend builds its file names from that path, and jobs()
 * finds them again by the queue's name.
 */
#pragma once
// A CUPS server of the test's own: its configuration, spool and socket in a
// temporary folder, its queues raw and served by a backend that writes each
// job (and the copies asked for) into the folder's "out" folder. CUPS_SERVER
// points the process's CUPS calls at it while the object lives.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_command.h"
#include "scoped_env.h"
#include "test_children.h"
#include "test_folder.h"

class ZkPrivateCups {
 public:
  ZkPrivateCups() {
    if (access("/usr/sbin/cupsd", X_OK) != 0 || access("/usr/sbin/lpadmin", X_OK) != 0) {
      m_why = "cupsd or lpadmin is not installed (cups-daemon, cups-client)";
      return;
    }
    m_dir = ZkMakeTestFolder("zk-cups-");
    if (m_dir.empty()) return;
    chmod(m_dir.c_str(), 0755);  // the backend may run as another user
    for (const char* sub : {"etc", "spool/tmp", "cache", "state", "log", "bin/backend", "out"})
      std::filesystem::create_directories(m_dir + "/" + sub);
    chmod((m_dir + "/out").c_str(), 0777);
    chmod((m_dir + "/spool/tmp").c_str(), 01777);
    // The server's programs as installed, with the test's backend beside them.
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/cups")) {
      // bin/backend is already a real folder holding the test's script, so the installed backends
      // stay out of this server's reach.
      if (e.path().filename() == "backend") continue;
      std::error_code ec;
      std::filesystem::create_symlink(e.path(), m_dir + "/bin/" + e.path().filename().string(), ec);
    }
    // cupsd passes the job number as $1, the copies as $4 and, when there is one, the file as $6;
    // otherwise the data comes on standard input. Job 7 of queue A is written to A.tmp, then
    // A.7.copies, and renamed to A.7.pdf last, so jobs() never lists a half-written PDF or one
    // without its copies file.
    write("bin/backend/zkfile",
          "#!/bin/sh\n"
          "[ $# -eq 0 ] && { echo 'file zkfile \"Unknown\" \"test file\"'; exit 0; }\n"
          "out=\"${DEVICE_URI#zkfile:}\"\n"
          "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.tmp\"; else cat > \"$out.tmp\"; fi\n"
          "echo \"$4\" > \"$out.$1.copies\"\n"
          "mv \"$out.tmp\" \"$out.$1.pdf\"\n");
    chmod((m_dir + "/bin/backend/zkfile").c_str(), 0700);
    write("etc/cupsd.conf", "Listen " + socket() + "\nLogLevel warn\nBrowsing No\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    write("etc/cups-files.conf", "ServerRoot " + m_dir + "/etc\nRequestRoot " + m_dir + "/spool\nTempDir " + m_dir +
                                     "/spool/tmp\nCacheDir " + m_dir + "/cache\nStateDir " + m_dir + "/state\nServerBin " +
                                     m_dir + "/bin\nDataDir /usr/share/cups\nAccessLog " + m_dir +
                                     "/log/access_log\nErrorLog " + m_dir + "/log/error_log\nPageLog " + m_dir +
                                     "/log/page_log\nFileDevice No\n");
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
      ZkEndWithParent(parent);
      const std::string c = m_dir + "/etc/cupsd.conf", s = m_dir + "/etc/cups-files.conf";
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", c.c_str(), "-s", s.c_str(), (char*)nullptr);
      _exit(127);
    }
    // At most 200 x 25 ms = 5 s. A failed fork or exec also shows here, as a socket that never
    // appears.
    for (int i = 0; i < 200 && access(socket().c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (access(socket().c_str(), F_OK) != 0) {
      m_why = "the private cupsd did not start: " + read("log/error_log");
      return;
    }
    m_env.reset(new ZkScopedEnv("CUPS_SERVER", socket()));
    m_ready = true;
  }
  ~ZkPrivateCups() {
    m_env.reset();
    // The pid is still -1 when nothing was started, and kill(-1) would signal every process it may
    // reach.
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      // Waits for the server's end, so that it no longer writes into the folder being removed.
      waitpid(m_pid, nullptr, 0);
    }
    ZkRemoveTestFolder(m_dir);
  }
  ZkPrivateCups(const ZkPrivateCups&) = delete;
  ZkPrivateCups& operator=(const ZkPrivateCups&) = delete;

  bool ready() const { return m_ready; }
  const std::string& why() const { return m_why; }
  std::string socket() const { return m_dir + "/cups.sock"; }
  // Adds an enabled raw queue whose jobs land in out/NAME.<job>.pdf.
  bool addQueue(const std::string& name, const std::string& info = "", bool makeDefault = false) {
    int status = -1;
    // The name goes to the shell unquoted and info between single quotes, so neither may hold
    // characters that break this.
    ZkRunCommand("CUPS_SERVER='" + socket() + "' /usr/sbin/lpadmin -p " + name + " -E -v zkfile:" + m_dir + "/out/" +
                     name + (info.empty() ? "" : " -D '" + info + "'") + " 2>&1",
                 &status);
    if (status == 0 && makeDefault)
      ZkRunCommand("CUPS_SERVER='" + socket() + "' /usr/sbin/lpadmin -d " + name + " 2>&1", &status);
    return status == 0;
  }
  // The jobs a queue printed: their PDF files, waiting up to 10 s for `count`.
  std::vector<std::string> jobs(const std::string& queue, size_t count) const {
    std::vector<std::string> found;
    for (int i = 0; i < 400; ++i) {
      found.clear();
      for (const auto& e : std::filesystem::directory_iterator(m_dir + "/out")) {
        const std::string n = e.path().filename().string();
        // The dot keeps queue A from matching AB.7.pdf; the ending leaves out A.7.copies and
        // A.tmp.
        if (n.compare(0, queue.size() + 1, queue + ".") == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".pdf") == 0)
          found.push_back(e.path().string());
      }
      if (found.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // May hold fewer than count after the wait, or more, in no particular order.
    return found;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(name[0] == '/' ? name : m_dir + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // server starts.
  void write(const std::string& name, const std::string& text) { std::ofstream(m_dir + "/" + name) << text; }
  std::string m_dir, m_why = "the private CUPS server could not be set up";
  pid_t m_pid = -1;
  bool m_ready = false;
  std::unique_ptr<ZkScopedEnv> m_env;
};
