/*
 * Checks the conversions between calendar time and FILETIME, then the clock functions under an
 * override, in a chosen time zone and against the real clock. The override and TZ belong to the
 * whole process, so a test that changes them holds a guard object whose destructor undoes the
 * change, even when an ASSERT leaves the test early.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include "testutil.h"

namespace {

struct ClockGuard {
  ~ClockGuard() { ZkClearClockOverride(); }
};

// The old value is copied before setenv, which may invalidate the pointer from getenv. Each change
// of TZ is followed by tzset, so that the C library takes up the new zone.
struct TzGuard {
  std::string old;
  bool had;
  explicit TzGuard(const char* tz) {
    const char* o = getenv("TZ");
    had = o != nullptr;
    if (had) old = o;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TzGuard() {
    if (had) setenv("TZ", old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
};

ULONGLONG ft(const FILETIME& f) { return ((ULONGLONG)f.dwHighDateTime << 32) | f.dwLowDateTime; }

TEST(Time, SystemTimeFileTimeTable) {
  struct Case { WORD y, mo, dow, d, h, mi, s, ms; ULONGLONG ft; } cases[] = {
    {1601, 1, 1, 1, 0, 0, 0, 0, 0ULL},
    {1970, 1, 4, 1, 0, 0, 0, 0, 116444736000000000ULL},
    {2000, 2, 2, 29, 12, 30, 15, 250, 125963010152500000ULL},
    {2024, 12, 2, 31, 23, 59, 59, 999, 133801631999990000ULL},
  };
  for (auto& c : cases) {
    // The weekday goes in as 0 and must come back worked out from the date, for example 4, a
    // Thursday, for 1 January 1970.
    SYSTEMTIME st{c.y, c.mo, 0, c.d, c.h, c.mi, c.s, c.ms};
    FILETIME f;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &f));
    EXPECT_EQ(c.ft, ft(f)) << c.y;
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&f, &back));
    EXPECT_EQ(c.y, back.wYear);
    EXPECT_EQ(c.mo, back.wMonth);
    EXPECT_EQ(c.d, back.wDay);
    EXPECT_EQ(c.dow, back.wDayOfWeek) << c.y;
    EXPECT_EQ(c.h, back.wHour);
    EXPECT_EQ(c.mi, back.wMinute);
    EXPECT_EQ(c.s, back.wSecond);
    EXPECT_EQ(c.ms, back.wMilliseconds);
  }
  // Each entry breaks one field: 29 February in a common year, month 13, a year before 1601, hour
  // 24 and 31 April.
  SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {1600, 1, 0, 1, 0, 0, 0, 0},
                      {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 4, 0, 31, 0, 0, 0, 0}};
  for (auto& st : bad) {
    FILETIME f;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &f));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
  }
}

TEST(Time, OverrideDrivesAllClocks) {
  ClockGuard g;
  SYSTEMTIME utc{2021, 6, 0, 15, 8, 0, 0, 0};
  ZkSetClockOverrideSystemTime(utc, 1000);
  EXPECT_TRUE(ZkClockOverridden());
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(2021, now.wYear);
  EXPECT_EQ(8, now.wHour);
  EXPECT_EQ(2, now.wDayOfWeek);  // a Tuesday
  EXPECT_EQ(1000u, GetTickCount());
  LARGE_INTEGER c0, c1, f;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c0);
  Sleep(90 * 60 * 1000);  // returns at once, moving the clock
  QueryPerformanceCounter(&c1);
  EXPECT_EQ(1000u + 5400000u, GetTickCount64());
  // 90 minutes are 5400 seconds, so the counter must move by 5400 times its frequency, in step
  // with the 5400000 ms of the tick count.
  EXPECT_EQ(5400LL * f.QuadPart, c1.QuadPart - c0.QuadPart);
  GetSystemTime(&now);
  EXPECT_EQ(9, now.wHour);
  EXPECT_EQ(30, now.wMinute);
  ZkAdvanceClock(500);
  GetSystemTime(&now);
  EXPECT_EQ(500, now.wMilliseconds);
  int64_t unix = ZkUnixTimeNow();
  // 1623744000 is 08:00 UTC on 15 June 2021. The 500 ms added last do not show in whole seconds.
  EXPECT_EQ(1623744000 + 5400, unix);
}

TEST(Time, LocalTimeFollowsZone) {
  ClockGuard g;
  TzGuard tz("Asia/Shanghai");
  // 20:00 UTC on 31 January is 04:00 on 1 February at UTC+8, so hour, day and month all have to
  // roll over.
  SYSTEMTIME utc{2022, 1, 0, 31, 20, 0, 0, 0};
  ZkSetClockOverrideSystemTime(utc, 0);
  SYSTEMTIME local;
  GetLocalTime(&local);
  EXPECT_EQ(2, local.wMonth);
  EXPECT_EQ(1, local.wDay);
  EXPECT_EQ(4, local.wHour);
  FILETIME u, l, back;
  GetSystemTimeAsFileTime(&u);
  FileTimeToLocalFileTime(&u, &l);
  EXPECT_EQ(8ULL * 3600 * 10000000, ft(l) - ft(u));
  LocalFileTimeToFileTime(&l, &back);
  EXPECT_EQ(ft(u), ft(back));
  EXPECT_EQ(-1, CompareFileTime(&u, &l));
  EXPECT_EQ(0, CompareFileTime(&u, &back));
}

TEST(Time, RealClockMoves) {
  ULONGLONG t0 = GetTickCount64();
  Sleep(20);
  EXPECT_GE(GetTickCount64() - t0, 19u);
  FILETIME f;
  GetSystemTimeAsFileTime(&f);
  int64_t s, now = (int64_t)time(nullptr);
  // FILETIME counts 100 ns steps from 1601. Taking off the steps up to 1970 and dividing by ten
  // million gives Unix seconds.
  s = (int64_t)((ft(f) - 116444736000000000ULL) / 10000000ULL);
  EXPECT_LE(std::llabs(s - now), 2);
}

}  // namespace
