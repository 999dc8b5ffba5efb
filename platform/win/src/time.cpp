// Time calls, all reading one clock that tests may freeze and advance.
#include <sched.h>
#include <time.h>
#include <mutex>
#include "internal.h"

namespace {
const uint64_t kEpochDiff = 116444736000000000ULL;  // 1601-01-01 → 1970-01-01 in 100 ns
// Largest value with the sign bit clear; FileTimeToSystemTime refuses anything above it.
const uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

// Guards the three values below. It is released before the real clock is read and before a real
// sleep, so a sleeping thread never holds up the others.
std::mutex g_clockMutex;
bool g_override = false;
// This and g_ticks count only while g_override is true; clearing the override leaves their old
// values behind.
uint64_t g_wall = 0;   // FILETIME units
uint64_t g_ticks = 0;  // ms

uint64_t realTicks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// Proleptic Gregorian date arithmetic (days since 1970-01-01).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day comes last and January and February belong to the
  // year before.
  y -= m <= 2;
  // Rounds towards minus infinity, where plain division would round towards zero: y = -1 gives
  // -400 / 400 = -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = (unsigned)(y - era * 400);
  // Day within the March-based year, from 0. 1 March gives 2 / 5 + 1 - 1 = 0, and 1 April gives
  // 155 / 5 + 1 - 1 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, so the
  // latter comes out as 0.
  return era * 146097 + (int64_t)doe - 719468;
}
// Inverse of daysFromCivil, with the same eras and March-based years.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = (unsigned)(z - era * 146097);
  // Takes the leap days out before dividing. The last day of an era, 146096, gives (146096 - 100 +
  // 4 - 1) / 365 = 399; without the final term it would give year 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = (int64_t)yoe + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year they belong to.
  y += m <= 2;
}
bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

uint64_t ftValue(const FILETIME* ft) { return ((uint64_t)ft->dwHighDateTime << 32) | ft->dwLowDateTime; }
void setFt(LPFILETIME ft, uint64_t v) {
  ft->dwLowDateTime = (DWORD)v;
  ft->dwHighDateTime = (DWORD)(v >> 32);
}

// Offset of local time from UTC in seconds at the given UTC instant.
long localOffsetAt(int64_t unixSec) {
  time_t t = (time_t)unixSec;
  struct tm tm;
  // A time that cannot be converted is treated as having no offset, so local time equals UTC.
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

void toSystemTime(uint64_t ft, SYSTEMTIME& st) {
  // Anything finer than a millisecond is dropped here, so a round trip through SYSTEMTIME loses
  // it.
  uint64_t ms = ft / 10000;
  uint64_t days = ms / 86400000ULL;
  uint64_t msOfDay = ms % 86400000ULL;
  int64_t y;
  unsigned m, d;
  int64_t unixDays = (int64_t)days - 134774;  // 1601-01-01 is 134774 days before 1970
  civilFromDays(unixDays, y, m, d);
  st.wYear = (WORD)y;
  st.wMonth = (WORD)m;
  st.wDay = (WORD)d;
  st.wDayOfWeek = (WORD)((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = (WORD)(msOfDay / 3600000);
  st.wMinute = (WORD)(msOfDay / 60000 % 60);
  st.wSecond = (WORD)(msOfDay / 1000 % 60);
  st.wMilliseconds = (WORD)(msOfDay % 1000);
}
}  // namespace

namespace zkw {
uint64_t unixToFileTime(int64_t sec, int64_t nsec) {
  // The unsigned sum also works for times before 1970: sec = -1 wraps and lands 10000000 units
  // below kEpochDiff.
  return (uint64_t)(sec * 10000000LL + nsec / 100) + kEpochDiff;
}
void fileTimeToUnix(uint64_t ft, int64_t& sec, int64_t& nsec) {
  int64_t v = (int64_t)(ft - kEpochDiff);
  sec = v / 10000000LL;
  int64_t rem = v % 10000000LL;
  // Division rounds towards zero, so a negative remainder borrows a second to keep nsec
  // non-negative. One unit before 1970 has v = -1 and becomes sec = -1, nsec = 999999900.
  if (rem < 0) { rem += 10000000LL; --sec; }
  nsec = rem * 100;
}
uint64_t nowFileTime() {
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_override) return g_wall;
  }
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return unixToFileTime(ts.tv_sec, ts.tv_nsec);
}
}  // namespace zkw

// Freezes wall and tick clock together; from then on they move only through ZkAdvanceClock, Sleep
// or another call of this.
void ZkSetClockOverride(ULONGLONG wallUtc, ULONGLONG tickMs) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  g_override = true;
  g_wall = wallUtc;
  g_ticks = tickMs;
}
void ZkSetClockOverrideSystemTime(const SYSTEMTIME& utc, ULONGLONG tickMs) {
  FILETIME ft{};
  SystemTimeToFileTime(&utc, &ft);
  ZkSetClockOverride(ftValue(&ft), tickMs);
}
void ZkAdvanceClock(ULONGLONG ms) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  // One millisecond is 10000 FILETIME units, so both clocks move by the same span.
  g_wall += ms * 10000;
  g_ticks += ms;
}
void ZkClearClockOverride() {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  g_override = false;
}
bool ZkClockOverridden() {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  return g_override;
}
int64_t ZkUnixTimeNow() {
  int64_t s, ns;
  zkw::fileTimeToUnix(zkw::nowFileTime(), s, ns);
  return s;
}

void GetSystemTimeAsFileTime(LPFILETIME ft) {
  if (ft) setFt(ft, zkw::nowFileTime());
}

void GetSystemTime(LPSYSTEMTIME st) {
  if (st) toSystemTime(zkw::nowFileTime(), *st);
}

void GetLocalTime(LPSYSTEMTIME st) {
  if (!st) return;
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  toSystemTime(ftValue(&local), *st);
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st) return zkw::fail(ERROR_INVALID_PARAMETER);
  uint64_t v = ftValue(ft);
  if (v > kMaxFileTime) return zkw::fail(ERROR_INVALID_PARAMETER);
  toSystemTime(v, *st);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft) return zkw::fail(ERROR_INVALID_PARAMETER);
  static const unsigned mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes mdays. The weekday is not looked at, since the date
  // alone fixes it.
  if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > mdays[st->wMonth - 1] + (st->wMonth == 2 && leap(st->wYear) ? 1 : 0) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999)
    return zkw::fail(ERROR_INVALID_PARAMETER);
  int64_t days = daysFromCivil(st->wYear, st->wMonth, st->wDay) + 134774;
  uint64_t ms = (uint64_t)days * 86400000ULL + st->wHour * 3600000ULL + st->wMinute * 60000ULL +
                st->wSecond * 1000ULL + st->wMilliseconds;
  setFt(ft, ms * 10000);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local) return zkw::fail(ERROR_INVALID_PARAMETER);
  uint64_t v = ftValue(ft);
  int64_t s, ns;
  zkw::fileTimeToUnix(v, s, ns);
  // Uses the offset in force at that instant, not today's, so a summer date gets summer time even
  // in winter.
  int64_t off = localOffsetAt(s);
  setFt(local, (uint64_t)((int64_t)v + off * 10000000LL));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
  if (!ft || !local) return zkw::fail(ERROR_INVALID_PARAMETER);
  uint64_t v = ftValue(local);
  int64_t s, ns;
  zkw::fileTimeToUnix(v, s, ns);
  // The offset is taken at the UTC instant the local time names.
  int64_t off = localOffsetAt(s);
  // The first offset reads the local time as if it were UTC; the second is taken near the true
  // instant. For 12:00 at UTC+2 it is looked up at 10:00 UTC.
  off = localOffsetAt(s - off);
  setFt(ft, (uint64_t)((int64_t)v - off * 10000000LL));
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  uint64_t x = ftValue(a), y = ftValue(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

ULONGLONG GetTickCount64() {
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_override) return g_ticks;
  }
  return realTicks();
}
// Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
DWORD GetTickCount() { return (DWORD)GetTickCount64(); }

void Sleep(DWORD ms) {
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // On a frozen clock a sleep takes no real time: it moves both clocks by ms and yields.
    // INFINITE has no length to add, so it leaves them alone.
    if (g_override) {
      if (ms != INFINITE) {
        g_wall += (uint64_t)ms * 10000;
        g_ticks += ms;
      }
      ms = 0;
    }
  }
  if (ms == 0) { sched_yield(); return; }
  timespec ts{(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  // When a signal interrupts it, nanosleep stores the time left in ts, so the next round sleeps
  // only the rest.
  while (nanosleep(&ts, &ts) != 0) {}
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* f) {
  if (!f) return zkw::fail(ERROR_INVALID_PARAMETER);
  f->QuadPart = 10000000;  // 100 ns units, as on current Windows
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* c) {
  if (!c) return zkw::fail(ERROR_INVALID_PARAMETER);
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // Ticks are milliseconds, and 10000 units of the reported frequency make one.
    if (g_override) { c->QuadPart = (LONGLONG)(g_ticks * 10000); return TRUE; }
  }
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  c->QuadPart = (LONGLONG)ts.tv_sec * 10000000LL + ts.tv_nsec / 100;
  return TRUE;
}
