#pragma once
// Runs a shell command line written by a test (a checker such as pdfinfo or
// /usr/bin/python3) and answers what it printed on its standard output.
#include <stdio.h>
#include <sys/wait.h>

#include <string>

// status gets the exit code, or -1 when the command could not start or was
// ended by a signal.
inline std::string ZkRunCommand(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
  return out;
}
