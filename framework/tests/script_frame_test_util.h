#pragma once
// A staged install tree for the framework's settings tests: the base
// library's global object points at a fresh root for one test, and the
// framework's settings object is put back as it was afterwards.
#include <gtest/gtest.h>

#include <afx.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "FrameGlobeInfo.h"
#include "STDGlobeInfo.h"

namespace frametest {

class StagedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zk_frame_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    savedRoot_ = STDGlobeInfo()->m_sRootPath;
    STDGlobeInfo()->SetRootPath(CString(root_.c_str()) + L"/");
    saved_ = *FrameGlobeInfo();
    CFrameGlobeInfo fresh;
    *FrameGlobeInfo() = fresh;
  }
  void TearDown() override {
    *FrameGlobeInfo() = saved_;
    STDGlobeInfo()->SetRootPath(savedRoot_);
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << root_;
  }
  // A native path under the root; folders are created on the way.
  std::string Native(const std::string& rel) {
    std::string cmd = "mkdir -p \"$(dirname '" + root_ + "/" + rel + "')\"";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    return root_ + "/" + rel;
  }
  void WriteFile(const std::string& rel, const std::string& bytes) {
    std::ofstream out(Native(rel), std::ios::binary);
    out << bytes;
  }
  bool Exists(const std::string& rel) const {
    std::ifstream in(root_ + "/" + rel);
    return in.good();
  }
  std::string root_;
  CString savedRoot_;
  CFrameGlobeInfo saved_;
};

}  // namespace frametest
