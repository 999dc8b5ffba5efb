#pragma once
// Runs the CAD host as a user would: commands and typed answers from a
// script file, a registry store and temporary folders of its own, the
// drawing saved as DXF.
#include <sys/stat.h>

#include <string>

#include "test_support.h"

// Runs the host on the commands and saves the drawing to dxf; the host's
// output, its exit status in status.
inline std::string runHost(const TempDir& t, const std::string& commands, const std::string& dxf, int& status) {
  TempDir registry, runtime;
  chmod(runtime.path.c_str(), 0700);
  writeText(t.file("run.scr"), commands);
  return ZkRunCommand("ZK_REGISTRY_DIR='" + registry.path + "' XDG_RUNTIME_DIR='" + runtime.path + "' TMPDIR='" +
                          runtime.path + "' '" + ZK_CADHOST_EXE + "' --script '" + t.file("run.scr") + "' --save '" +
                          dxf + "' 2>&1",
                      &status);
}
