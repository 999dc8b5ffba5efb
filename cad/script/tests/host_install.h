#pragma once
// The staged install tree as a private copy for one test: its module
// folders hard-linked (copied where links cannot be made), its support tree
// (settings, scripts, samples) copied, so what the host writes there stays in
// the test's own temporary folder. The host takes the copy's modules (so the copy is its
// install root) and runs with a registry store and runtime folder of its own.
#include <libgen.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "test_support.h"

class PrivateInstall {
public:
  // moduleFile: a module of the staged program folder.
  explicit PrivateInstall(const std::string& moduleFile) {
    std::string copy = moduleFile;
    bin = dirname(&copy[0]);
    copy = bin;
    stage = dirname(&copy[0]);
    const std::string cmd = "cd '" + stage + "' && for e in *; do if [ \"$e\" = Support ]; then cp -r \"$e\" '" + dir.path +
                            "/'; else cp -al \"$e\" '" + dir.path + "/' 2>/dev/null || cp -a \"$e\" '" + dir.path +
                            "/'; fi; done";
    ok = system(cmd.c_str()) == 0;
    chmod(runtime.path.c_str(), 0700);
  }
  std::string root() const { return dir.path + "/"; }
  std::string program(const std::string& name) const { return dir.path + bin.substr(stage.size()) + "/" + name; }
  std::string file(const std::string& rel) const { return dir.file(rel); }
  // Writes a file of the copy, making its folders (a fresh staged tree has
  // only the folders the build fills); false when it could not be written.
  bool put(const std::string& rel, const std::string& text) const {
    const std::string path = file(rel);
    const std::string folder = path.substr(0, path.rfind('/'));
    if (system(("mkdir -p '" + folder + "'").c_str()) != 0) return false;
    writeText(path, text);
    return readText(path) == text;
  }
  // Runs the host of the copy on the typed input; its output, the exit status in status.
  std::string runHost(const std::string& input, const std::vector<std::string>& saves, int& status) const {
    writeText(work.file("run.scr"), input);
    std::string cmd = "ZK_REGISTRY_DIR='" + registry.path + "' XDG_RUNTIME_DIR='" + runtime.path + "' TMPDIR='" +
                      runtime.path + "' LD_LIBRARY_PATH='" + program("").substr(0, program("").size() - 1) + "' '" +
                      ZK_CADHOST_EXE + "' --script '" + work.file("run.scr") + "'";
    for (const auto& s : saves) cmd += " --save '" + s + "'";
    return ZkRunCommand(cmd + " 2>&1", &status);
  }
  bool ok = false;
  std::string stage, bin;
  TempDir dir, work, registry, runtime;
};
