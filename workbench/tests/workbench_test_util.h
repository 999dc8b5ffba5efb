#pragma once
// A staged install tree for one workbench test: the base library points at
// a fresh root, the framework's settings object starts afresh, and the
// registry store, runtime and temporary folders are the test's own.
#include <gtest/gtest.h>

#include <afx.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <zkwin.h>

#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"
#include "run_command.h"
#include "scoped_env.h"
#include "test_folder.h"

// Texts show as UTF-8 in failure messages (one definition with the framework's test helpers).
#ifndef ZK_CSTRING_PRINT_TO
#define ZK_CSTRING_PRINT_TO
inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << ZkToUtf8(s.GetString()) << '"'; }
#endif

namespace wbtest {

class StagedRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ZkMakeTestFolder("zk_workbench_");
    ASSERT_FALSE(root_.empty());
    for (const char* d : {"reg", "run", "tmp"}) {
      const std::string dir = root_ + "/" + d;
      ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    }
    env_.emplace_back(new ZkScopedEnv("ZK_REGISTRY_DIR", root_ + "/reg"));
    env_.emplace_back(new ZkScopedEnv("XDG_RUNTIME_DIR", root_ + "/run"));
    env_.emplace_back(new ZkScopedEnv("TMPDIR", root_ + "/tmp"));
    savedRoot_ = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(CString(root_.c_str()) + L"/");
    savedFrame_ = *FrameGlobeInfo();
    CFrameGlobeInfo fresh;
    *FrameGlobeInfo() = fresh;
  }
  void TearDown() override {
    *FrameGlobeInfo() = savedFrame_;
    STDGlobeInfo()->SetRootPath(savedRoot_);
    env_.clear();
    const std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << root_;
  }
  std::string File(const std::string& name) const { return root_ + "/" + name; }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  // Runs a Python program under the system interpreter (where openpyxl
  // lives) with one argument; answers what it printed, errors included.
  std::string Python(const std::string& program, const std::string& arg, int* status = nullptr) {
    const std::string path = File("check.py");
    WriteBytes(path, program);
    return ZkRunCommand("/usr/bin/python3 -W ignore '" + path + "' '" + arg + "' 2>&1", status);
  }

  std::string root_;
  CString savedRoot_;
  CFrameGlobeInfo savedFrame_;
  std::vector<std::unique_ptr<ZkScopedEnv>> env_;
};

}  // namespace wbtest
