#pragma once
// A static web server for store tests: Python's http.server bound to the
// loopback address on a port the system picks, serving one folder. It
// ignores query strings as every static server does.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "test_children.h"

class StaticSite {
 public:
  explicit StaticSite(const std::string& folder) {
    int out[2];
    if (pipe(out) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      ZkEndWithParent(parent);
      dup2(out[1], 1);
      FILE* quiet = std::fopen("/dev/null", "w");
      if (quiet) dup2(fileno(quiet), 2);
      close(out[0]);
      close(out[1]);
      execl("/usr/bin/python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
            folder.c_str(), "0", (char*)nullptr);
      _exit(127);
    }
    close(out[1]);
    // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    const size_t at = line.find(" port ");
    if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + 6);
  }
  ~StaticSite() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return port_ > 0; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// The sample store copied to `site` and offered from there: as a folder (a
// file: address) or through a static site kept running in `web`. "" when the
// copy or the server failed.
inline std::string PublishSampleStore(const std::string& sample, const std::string& site, bool folder,
                                      std::unique_ptr<StaticSite>& web) {
  std::error_code ec;
  std::filesystem::copy(sample, site, std::filesystem::copy_options::recursive, ec);
  if (ec) return std::string();
  if (folder) return "file://" + site;
  web.reset(new StaticSite(site));
  return web->ok() ? web->url() : std::string();
}
