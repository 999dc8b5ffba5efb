#pragma once
// scripts/cad started as a user starts it, on a test's private X server: its
// own cache (the private install) and temporary folder, its error output in
// a file. DRAWING may be empty. The child's pid, or -1 when none started.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "../../../platform/mfc/tests/screen/xserver.h"

inline pid_t ZkStartScriptsCad(const ZkXServer& x, const std::string& cache, const std::string& tmp,
                               const std::string& errFile, const std::string& drawing = std::string()) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // bash passes the signal on to the host (scripts/run's trap)
    x.BecomeClient(parent);
    setenv("ZK_BUILD_DIR", ZK_BINARY_DIR, 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    if (!freopen("/dev/null", "r", stdin) || !freopen(errFile.c_str(), "w", stderr)) _exit(126);
    const std::string script = std::string(ZK_SOURCE_DIR) + "/scripts/cad";
    if (drawing.empty())
      execl("/bin/bash", "bash", script.c_str(), (char*)nullptr);
    else
      execl("/bin/bash", "bash", script.c_str(), drawing.c_str(), (char*)nullptr);
    _exit(127);
  }
  return pid;
}
