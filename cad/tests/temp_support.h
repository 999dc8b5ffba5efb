#pragma once
// Temporary files of the code under test in a folder of the test's own.
#include <dirent.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

inline std::vector<std::string> listDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// TMPDIR points at the folder for the life of the value.
class PrivateTemp {
public:
  PrivateTemp() {
    const char* old = getenv("TMPDIR");
    if (old) m_old = old, m_had = true;
    setenv("TMPDIR", dir.path.c_str(), 1);
  }
  ~PrivateTemp() {
    if (m_had)
      setenv("TMPDIR", m_old.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // Every file below the folder (the private folder inside it included).
  std::vector<std::string> files() const {
    std::vector<std::string> all;
    for (const std::string& sub : listDir(dir.path))
      for (const std::string& f : listDir(dir.path + "/" + sub)) all.push_back(sub + "/" + f);
    return all;
  }
  TempDir dir;

private:
  std::string m_old;
  bool m_had = false;
};
