#pragma once
// A fresh install tree for one store benchmark: the base library's root
// points at a temporary folder (with its settings folder) until it goes.
#include <afx.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "STDGlobeInfo.h"

class StoreBenchTree {
 public:
  StoreBenchTree() : saved_(STDGlobeInfo()->m_sRootPath) {
    char pattern[] = "/tmp/zk_store_bench_XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    STDGlobeInfo()->SetRootPath(CString(root_.c_str()) + L"/");
    std::filesystem::create_directories(root_ + "/Support/Location");
  }
  ~StoreBenchTree() {
    STDGlobeInfo()->SetRootPath(saved_);
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  bool ok() const { return !root_.empty(); }
  const std::string& root() const { return root_; }

 private:
  CString saved_;
  std::string root_;
};
