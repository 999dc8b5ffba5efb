#include <time.h>
#include "internal.h"

namespace {
const uint64_t kEpochDiff = 116444736000000000ULL;  // 1601-01-01 → 1970-01-01 in 100 ns
}

namespace zkw {
uint64_t unixToFileTime(int64_t sec, int64_t nsec) {
  return (uint64_t)(sec * 10000000LL + nsec / 100) + kEpochDiff;
}
void fileTimeToUnix(uint64_t ft, int64_t& sec, int64_t& nsec) {
  int64_t v = (int64_t)(ft - kEpochDiff);
  sec = v / 10000000LL;
  int64_t rem = v % 10000000LL;
  if (rem < 0) { rem += 10000000LL; --sec; }
  nsec = rem * 100;
}
uint64_t nowFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return unixToFileTime(ts.tv_sec, ts.tv_nsec);
}
}  // namespace zkw
