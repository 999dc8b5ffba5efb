#pragma once
// How much memory a step made the process hold at its most: the resident
// peak the kernel keeps ("VmHWM:" of /proc/self/status), started again
// before the step.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A field of the process's status in kilobytes ("VmRSS:", "VmHWM:"); -1 when absent.
inline long ZkStatusKb(const char* field) {
  FILE* f = fopen("/proc/self/status", "r");
  long kb = -1;
  char line[256];
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, field, strlen(field)) == 0) kb = atol(line + strlen(field));
  if (f) fclose(f);
  return kb;
}

class ZkPeakMemory {
 public:
  // The peak starts again from here, with the heap's free room given back;
  // false where it cannot be started again (the test then has no measure).
  bool Start() {
    malloc_trim(0);
    const int clear = open("/proc/self/clear_refs", O_WRONLY);
    const bool ok = clear >= 0 && write(clear, "5", 1) == 1;
    if (clear >= 0) close(clear);
    rss0_ = ZkStatusKb("VmRSS:");
    return ok;
  }
  // Bytes the process held at its most since Start beyond what it held then.
  double Bytes() const { return (ZkStatusKb("VmHWM:") - rss0_) * 1024.0; }

 private:
  long rss0_ = 0;
};
