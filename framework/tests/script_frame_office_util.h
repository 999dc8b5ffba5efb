#pragma once
// Framework tests that open office files: a staged tree with OLE started and
// every shell call (the desktop's opener, an office program's hand-over)
// recorded.
#include <afxole.h>
#include <shellapi.h>

#include <vector>

#include "script_frame_test_util.h"

namespace frametest {

class OfficeTree : public StagedTree {
 protected:
  void SetUp() override {
    StagedTree::SetUp();
    AfxOleInit();
    calls_.clear();
    oldCalls_ = ZkSetShellCallRecorder([this](const ZkShellCallW& c) { calls_.push_back(c); });
  }
  void TearDown() override {
    ZkSetShellCallRecorder(oldCalls_);
    StagedTree::TearDown();
  }
  ZkShellCallRecorder oldCalls_;
  std::vector<ZkShellCallW> calls_;
};

}  // namespace frametest
