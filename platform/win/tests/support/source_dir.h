#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The source tree the test reads fixtures from. CTest passes it in the
// environment; a test program started by hand falls back to the tree it was
// built from (ZK_SOURCE_DIR, set by the programs that need it). When neither
// is known the calling test fails, naming the variable to set.
inline std::string zkTestSourceDir() {
  const char* s = std::getenv("ZK_TEST_SOURCE_DIR");
  if (s && *s) return s;
#ifdef ZK_SOURCE_DIR
  return ZK_SOURCE_DIR;
#else
  ADD_FAILURE() << "ZK_TEST_SOURCE_DIR is not set: run the test through ctest, or set it to the source tree";
  return std::string();
#endif
}
