#pragma once
// Helpers of the CAcOpr tests: a registry store of their own, so profile
// values they set never reach the user's.
#include <cstdlib>

#include "test_support.h"

class PrivateRegistry {
public:
  PrivateRegistry() { setenv("ZK_REGISTRY_DIR", dir.path.c_str(), 1); }
  ~PrivateRegistry() { unsetenv("ZK_REGISTRY_DIR"); }
  TempDir dir;
};
