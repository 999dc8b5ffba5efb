#pragma once
// scripts/cad started as a user starts it, on a test's private X server: a
// home of its own (HOME and the data, cache, config and runtime folders under
// it: the user's own install lasts there from one start to the next), its own
// temporary folder, its error output in a file. DRAWING may be empty. The
// child's pid, or -1 when none started.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../../../platform/mfc/tests/screen/xserver.h"

// The runtime folder of a scripts/cad home: where its host's hand-over socket is.
inline std::string ZkScriptsCadRuntime(const std::string& home) { return home + "/run"; }

// The environment of a user whose home is HOME (made when missing).
inline void ZkBecomeScriptsCadUser(const std::string& home, const std::string& tmp) {
  mkdir(home.c_str(), 0700);
  mkdir(ZkScriptsCadRuntime(home).c_str(), 0700);
  setenv("ZK_BUILD_DIR", ZK_BINARY_DIR, 1);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", ZkScriptsCadRuntime(home).c_str(), 1);
  setenv("TMPDIR", tmp.c_str(), 1);
  unsetenv("ZK_REGISTRY_DIR");
}

inline pid_t ZkStartScriptsCad(const ZkXServer& x, const std::string& home, const std::string& tmp,
                               const std::string& errFile, const std::string& drawing = std::string()) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // bash passes the signal on to the host (scripts/run's trap)
    x.BecomeClient(parent);
    ZkBecomeScriptsCadUser(home, tmp);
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
