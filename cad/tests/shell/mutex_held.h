#pragma once
// Whether this process has a handle on a named mutex: the window layer keeps
// a named mutex's lock file open while a handle of it is. (Other processes
// of the user may hold the same name, so this is how a test sees its own
// handle closed.)
#include <dirent.h>
#include <unistd.h>

#include <string>

inline bool HoldsNamedMutex(const std::string& name) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return false;
  bool held = false;
  const std::string tail = "/" + name;
  while (dirent* e = readdir(fds)) {
    char target[4096] = {0};
    const ssize_t n = readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
    const std::string t(target, n > 0 ? static_cast<size_t>(n) : 0);
    if (t.size() > tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0) held = true;
  }
  closedir(fds);
  return held;
}
