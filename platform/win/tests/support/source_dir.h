#pragma once
#include <cstdlib>
#include <string>

// The source tree the test reads fixtures from. CTest passes it in the
// environment; a test program started by hand falls back to the tree it was
// built from (ZK_SOURCE_DIR, set by the programs that need it).
inline std::string zkTestSourceDir() {
  const char* s = std::getenv("ZK_TEST_SOURCE_DIR");
  if (s && *s) return s;
#ifdef ZK_SOURCE_DIR
  return ZK_SOURCE_DIR;
#else
  return std::string();
#endif
}
