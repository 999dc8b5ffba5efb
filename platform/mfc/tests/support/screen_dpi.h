#pragma once
// A test's own screen scale: set as it begins, the usual 96 dots an inch
// given back as it ends, also when it stops at a failed assertion.
#include <afxwin.h>

class ZkScreenDpiForTest {
 public:
  explicit ZkScreenDpiForTest(int dpi) { ZkSetScreenDpi(dpi); }
  ~ZkScreenDpiForTest() { ZkSetScreenDpi(96); }
  ZkScreenDpiForTest(const ZkScreenDpiForTest&) = delete;
  ZkScreenDpiForTest& operator=(const ZkScreenDpiForTest&) = delete;
};
