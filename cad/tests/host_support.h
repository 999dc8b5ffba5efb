#pragma once
// Runs the CAD host as a user would: commands and typed answers from a
// script file, a registry store and temporary folders of its own, the
// drawing saved as DXF.
#include <sys/stat.h>

#include <string>

#include "own_root.h"
#include "test_support.h"

// The script interpreter loads the LLVM and z3 libraries, which are never
// unloaded; any of their symbol references the loader binds to a suite library
// (one that exports the same template code or type information) keeps that
// library, and through it the module. Instrumented by the sanitizers the suite
// libraries export more such code (under clang's UBSan also the type
// information of every function type), and they do get bound to.
#if defined(__SANITIZE_ADDRESS__)
#define ZK_SUITE_LIBRARIES_STAY_MAPPED 1
#elif defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ZK_SUITE_LIBRARIES_STAY_MAPPED 1
#endif
#endif
#ifdef ZK_SUITE_LIBRARIES_STAY_MAPPED
constexpr bool kLibrariesStayMapped = true;
#else
constexpr bool kLibrariesStayMapped = false;
#endif

// A registry store and a runtime folder of the host's own, so that no name
// it holds meets one of another host the user runs meanwhile; prefix() sets
// them on a shell command.
struct PrivateHostEnv {
  PrivateHostEnv() { chmod(runtime.path.c_str(), 0700); }
  std::string prefix() const {
    return "ZK_REGISTRY_DIR='" + registry.path + "' XDG_RUNTIME_DIR='" + runtime.path + "' TMPDIR='" + runtime.path +
           "' ";
  }
  TempDir registry, runtime;
};

// Runs the host on the commands and saves the drawing to dxf; the host's
// output, its exit status in status. The suite's libraries come from the
// program's install root (its own copy where it has one, see own_root.h), so
// the host writes its settings there too.
inline std::string runHost(const TempDir& t, const std::string& commands, const std::string& dxf, int& status) {
  PrivateHostEnv env;
  writeText(t.file("run.scr"), commands);
  return ZkRunCommand(env.prefix() + "LD_LIBRARY_PATH='" + InstallRootPath() + "Sys17x64' '" + ZK_CADHOST_EXE +
                          "' --script '" + t.file("run.scr") + "' --save '" + dxf + "' 2>&1",
                      &status);
}
