#pragma once
// Helpers of the drawing-tools tests that run the host on the staged copy:
// a run on a drawing with typed input, ezdxf scripts, counting in the output.
#include <libgen.h>

#include <string>

#include "host_install.h"

namespace vlhost {

inline std::string BaseName(const std::string& path) {
  std::string copy = path;
  return basename(&copy[0]);
}

// Runs the copy's host on a drawing and the typed input; saves to save.
inline std::string RunOn(const PrivateInstall& install, const std::string& drawing, const std::string& input,
                         const std::string& save, int& status) {
  writeText(install.work.file("run.scr"), input);
  const std::string cmd = "ZK_REGISTRY_DIR='" + install.registry.path + "' XDG_RUNTIME_DIR='" + install.runtime.path +
                          "' TMPDIR='" + install.runtime.path + "' '" + ZK_CADHOST_EXE + "' --drawing '" + drawing +
                          "' --script '" + install.work.file("run.scr") + "' --save '" + save + "' 2>&1";
  return ZkRunCommand(cmd, &status);
}

inline std::string Python(const PrivateInstall& install, const std::string& script, const std::string& args) {
  const std::string file = install.work.file("check.py");
  writeText(file, script);
  return ZkRunCommand("/usr/bin/python3 -W ignore '" + file + "' " + args + " 2>&1");
}

inline size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

}  // namespace vlhost
