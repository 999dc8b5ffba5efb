#pragma once
// An environment variable set for the life of the object, then put back as
// it was (unset when it was not set).
#include <stdlib.h>

#include <string>

class ZkScopedEnv {
 public:
  ZkScopedEnv(const char* name, const std::string& value) : m_name(name) {
    const char* old = getenv(name);
    m_had = old != nullptr;
    if (m_had) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ZkScopedEnv() {
    if (m_had) setenv(m_name, m_old.c_str(), 1);
    else unsetenv(m_name);
  }
  ZkScopedEnv(const ZkScopedEnv&) = delete;
  ZkScopedEnv& operator=(const ZkScopedEnv&) = delete;

 private:
  const char* m_name;
  bool m_had;
  std::string m_old;
};
