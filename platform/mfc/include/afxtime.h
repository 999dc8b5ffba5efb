#pragma once
// CTime (64-bit seconds since 1970-01-01 UTC) and CTimeSpan.
#include <ctime>
#include <windows.h>
#include "afxobject.h"

// Windows headers define GetCurrentTime as a macro; the classes need the name.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

#ifndef ZK_TIME64_T_DEFINED
#define ZK_TIME64_T_DEFINED
typedef int64_t __time64_t;
#endif

class CArchive;

class MFC_API CTimeSpan {
 public:
  CTimeSpan() noexcept : m_timeSpan(0) {}
  CTimeSpan(__time64_t time) noexcept : m_timeSpan(time) {}
  CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept { SetDateTimeSpan(lDays, nHours, nMins, nSecs); }

  void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept {
    m_timeSpan = nSecs + 60 * (__time64_t(nMins) + 60 * (__time64_t(nHours) + __time64_t(24) * lDays));
  }

  LONGLONG GetDays() const noexcept { return m_timeSpan / (24 * 3600); }
  LONGLONG GetTotalHours() const noexcept { return m_timeSpan / 3600; }
  LONG GetHours() const noexcept { return LONG(GetTotalHours() - GetDays() * 24); }
  LONGLONG GetTotalMinutes() const noexcept { return m_timeSpan / 60; }
  LONG GetMinutes() const noexcept { return LONG(GetTotalMinutes() - GetTotalHours() * 60); }
  LONGLONG GetTotalSeconds() const noexcept { return m_timeSpan; }
  LONG GetSeconds() const noexcept { return LONG(GetTotalSeconds() - GetTotalMinutes() * 60); }
  __time64_t GetTimeSpan() const noexcept { return m_timeSpan; }

  CTimeSpan operator+(CTimeSpan s) const noexcept { return CTimeSpan(m_timeSpan + s.m_timeSpan); }
  CTimeSpan operator-(CTimeSpan s) const noexcept { return CTimeSpan(m_timeSpan - s.m_timeSpan); }
  CTimeSpan& operator+=(CTimeSpan s) noexcept { m_timeSpan += s.m_timeSpan; return *this; }
  CTimeSpan& operator-=(CTimeSpan s) noexcept { m_timeSpan -= s.m_timeSpan; return *this; }
  bool operator==(CTimeSpan s) const noexcept { return m_timeSpan == s.m_timeSpan; }
  bool operator!=(CTimeSpan s) const noexcept { return m_timeSpan != s.m_timeSpan; }
  bool operator<(CTimeSpan s) const noexcept { return m_timeSpan < s.m_timeSpan; }
  bool operator>(CTimeSpan s) const noexcept { return m_timeSpan > s.m_timeSpan; }
  bool operator<=(CTimeSpan s) const noexcept { return m_timeSpan <= s.m_timeSpan; }
  bool operator>=(CTimeSpan s) const noexcept { return m_timeSpan >= s.m_timeSpan; }

  // %D days, %H hours (0-23), %M minutes, %S seconds, %% a percent sign.
  CString Format(LPCTSTR pFormat) const;
  CString Format(UINT nID) const;

 private:
  __time64_t m_timeSpan;
};

class MFC_API CTime {
 public:
  static CTime GetCurrentTime();  // through GetSystemTime, so the injected clock applies
  static BOOL IsValidFILETIME(const FILETIME& ft) noexcept;

  CTime() noexcept : m_time(0) {}
  CTime(__time64_t time) noexcept : m_time(time) {}
  // Local time; nDST < 0 lets the C library decide daylight saving time.
  // Fields out of their ranges are carried over as mktime does.
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
  CTime(WORD wDosDate, WORD wDosTime, int nDST = -1);
  CTime(const SYSTEMTIME& st, int nDST = -1);  // local time
  CTime(const FILETIME& ft, int nDST = -1);    // UTC file time

  CTime& operator=(__time64_t time) noexcept { m_time = time; return *this; }
  CTime& operator+=(CTimeSpan span) noexcept { m_time += span.GetTimeSpan(); return *this; }
  CTime& operator-=(CTimeSpan span) noexcept { m_time -= span.GetTimeSpan(); return *this; }
  CTimeSpan operator-(CTime time) const noexcept { return CTimeSpan(m_time - time.m_time); }
  CTime operator-(CTimeSpan span) const noexcept { return CTime(m_time - span.GetTimeSpan()); }
  CTime operator+(CTimeSpan span) const noexcept { return CTime(m_time + span.GetTimeSpan()); }

  bool operator==(CTime t) const noexcept { return m_time == t.m_time; }
  bool operator!=(CTime t) const noexcept { return m_time != t.m_time; }
  bool operator<(CTime t) const noexcept { return m_time < t.m_time; }
  bool operator>(CTime t) const noexcept { return m_time > t.m_time; }
  bool operator<=(CTime t) const noexcept { return m_time <= t.m_time; }
  bool operator>=(CTime t) const noexcept { return m_time >= t.m_time; }

  struct tm* GetGmtTm(struct tm* ptm) const;
  struct tm* GetLocalTm(struct tm* ptm) const;
  bool GetAsSystemTime(SYSTEMTIME& st) const;  // local time

  __time64_t GetTime() const noexcept { return m_time; }
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday

  // strftime codes (%Y %m %d %H %M %S %a %A %b %B %c %x %X %j %p %I %y %w %U
  // %W %z %Z %%, '#' drops leading zeros), in the C locale's words.
  CString Format(LPCTSTR pszFormat) const;
  CString FormatGmt(LPCTSTR pszFormat) const;
  CString Format(UINT nFormatID) const;
  CString FormatGmt(UINT nFormatID) const;

  CArchive& Serialize64(CArchive& ar);

 private:
  __time64_t m_time;
};

// strftime-style formatting of broken-down time into wide text.
MFC_API CString AFXAPI ZkFormatTm(const struct tm& t, LPCTSTR pszFormat);
// A span of whole seconds as CTimeSpan and COleDateTimeSpan format it: %D
// days, %H hours, %M minutes, %S seconds (two digits), %% a percent sign.
MFC_API CString AFXAPI ZkFormatSpan(LONGLONG nSeconds, LPCTSTR pszFormat);
