#pragma once
// Helpers of the tests that write or read workbooks through the office
// layer: the Excel settings set for one test, and the workbooks handed to
// the user recorded.
#include <shellapi.h>
#include <stdlib.h>

#include <JStyle.h>

#include <string>
#include <vector>

// The Excel settings for one test, the previous ones back afterwards.
struct ExcelSizes {
  CExcelSetup before = JOfficeSet::GetExcelSetup();
  explicit ExcelSizes(int fixed, double scale = 2.835, int rowHeight = 10, double textHeight = 3.0) {
    CExcelSetup s;
    s.nFixedSize = fixed;
    s.dScale = scale;
    s.nRowHeight = rowHeight;
    s.dTextHeight = textHeight;
    JOfficeSet::SetExcelSetup(s);
  }
  ~ExcelSizes() { JOfficeSet::SetExcelSetup(before); }
};

// Records the workbooks handed to the user while alive; temporary files go
// into folder.
struct HandOver {
  std::vector<ZkShellCallW> calls;
  ZkShellCallRecorder before;
  std::string oldTmp;
  bool hadTmp;
  explicit HandOver(const std::string& folder) {
    const char* t = getenv("TMPDIR");
    hadTmp = t != nullptr;
    if (t) oldTmp = t;
    setenv("TMPDIR", folder.c_str(), 1);
    before = ZkSetShellCallRecorder([this](const ZkShellCallW& c) { calls.push_back(c); });
  }
  ~HandOver() {
    ZkSetShellCallRecorder(before);
    if (hadTmp) setenv("TMPDIR", oldTmp.c_str(), 1);
    else unsetenv("TMPDIR");
  }
};
