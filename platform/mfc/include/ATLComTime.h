#pragma once
// COleDateTime (an OLE Automation date: days since 1899-12-30 as a double)
// and COleDateTimeSpan. Before 1899-12-30 the fraction counts forward from
// the whole day, so -1.25 is 1899-12-29 06:00.
#include <windows.h>
#include "afxobject.h"
#include "afxtime.h"

#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

typedef double DATE;

#ifndef VAR_TIMEVALUEONLY
#define VAR_TIMEVALUEONLY ((DWORD)0x00000001)
#define VAR_DATEVALUEONLY ((DWORD)0x00000002)
#endif
#define AFX_OLE_DATETIME_ERROR (-1)
#define ATL_DATETIME_ERROR (-1)

class MFC_API COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() noexcept : m_span(0), m_status(valid) {}
  COleDateTimeSpan(double dblSpanSrc) noexcept : m_span(dblSpanSrc), m_status(valid) {}
  COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept { SetDateTimeSpan(lDays, nHours, nMins, nSecs); }

  void SetStatus(DateTimeSpanStatus status) noexcept { m_status = status; }
  DateTimeSpanStatus GetStatus() const noexcept { return m_status; }

  double GetTotalDays() const noexcept { return m_span; }
  double GetTotalHours() const noexcept;
  double GetTotalMinutes() const noexcept;
  double GetTotalSeconds() const noexcept;
  LONG GetDays() const noexcept { return (LONG)m_span; }
  LONG GetHours() const noexcept;
  LONG GetMinutes() const noexcept;
  LONG GetSeconds() const noexcept;

  COleDateTimeSpan& operator=(double dblSpanSrc) noexcept { m_span = dblSpanSrc; m_status = valid; return *this; }
  bool operator==(const COleDateTimeSpan& s) const noexcept { return m_status == s.m_status && (m_status != valid || m_span == s.m_span); }
  bool operator!=(const COleDateTimeSpan& s) const noexcept { return !(*this == s); }
  bool operator<(const COleDateTimeSpan& s) const noexcept { return m_span < s.m_span; }
  bool operator>(const COleDateTimeSpan& s) const noexcept { return m_span > s.m_span; }
  bool operator<=(const COleDateTimeSpan& s) const noexcept { return m_span <= s.m_span; }
  bool operator>=(const COleDateTimeSpan& s) const noexcept { return m_span >= s.m_span; }

  COleDateTimeSpan operator+(const COleDateTimeSpan& s) const noexcept;
  COleDateTimeSpan operator-(const COleDateTimeSpan& s) const noexcept;
  COleDateTimeSpan& operator+=(const COleDateTimeSpan& s) noexcept { return *this = *this + s; }
  COleDateTimeSpan& operator-=(const COleDateTimeSpan& s) noexcept { return *this = *this - s; }
  COleDateTimeSpan operator-() const noexcept { COleDateTimeSpan r(-m_span); r.m_status = m_status; return r; }
  operator double() const noexcept { return m_span; }

  void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept;

  // %D days, %H hours, %M minutes, %S seconds (and the strftime codes of the
  // span's time of day); an invalid span gives an empty text.
  CString Format(LPCTSTR pFormat) const;
  CString Format(UINT nID) const;

  double m_span;
  DateTimeSpanStatus m_status;
};

class MFC_API COleDateTime {
 public:
  enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  static COleDateTime GetCurrentTime();  // local time, through GetLocalTime

  COleDateTime() noexcept : m_dt(0), m_status(valid) {}
  COleDateTime(DATE dtSrc) noexcept : m_dt(dtSrc), m_status(valid) {}
  COleDateTime(__time64_t timeSrc) noexcept : m_dt(0), m_status(valid) { *this = timeSrc; }
  COleDateTime(const SYSTEMTIME& systimeSrc) noexcept : m_dt(0), m_status(valid) { *this = systimeSrc; }
  COleDateTime(const FILETIME& filetimeSrc) noexcept : m_dt(0), m_status(valid) { *this = filetimeSrc; }
  COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept : m_dt(0), m_status(valid) {
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
  }
  COleDateTime(WORD wDosDate, WORD wDosTime) noexcept;

  bool GetAsSystemTime(SYSTEMTIME& sysTime) const noexcept;
  bool GetAsUDATE(SYSTEMTIME& st) const noexcept { return GetAsSystemTime(st); }
  bool GetAsDBTIMESTAMP(SYSTEMTIME& st) const noexcept { return GetAsSystemTime(st); }

  void SetStatus(DateTimeStatus status) noexcept { m_status = status; }
  DateTimeStatus GetStatus() const noexcept { return m_status; }

  // AFX_OLE_DATETIME_ERROR (-1) unless the date is valid.
  int GetYear() const noexcept;
  int GetMonth() const noexcept;
  int GetDay() const noexcept;
  int GetHour() const noexcept;
  int GetMinute() const noexcept;
  int GetSecond() const noexcept;
  int GetDayOfWeek() const noexcept;  // 1 = Sunday
  int GetDayOfYear() const noexcept;  // 1 = 1 January

  COleDateTime& operator=(DATE dtSrc) noexcept { m_dt = dtSrc; m_status = valid; return *this; }
  COleDateTime& operator=(const __time64_t& timeSrc) noexcept;  // local time
  COleDateTime& operator=(const SYSTEMTIME& systimeSrc) noexcept;
  COleDateTime& operator=(const FILETIME& filetimeSrc) noexcept;  // UTC, shown as local time

  bool operator==(const COleDateTime& date) const noexcept;
  bool operator!=(const COleDateTime& date) const noexcept { return !(*this == date); }
  bool operator<(const COleDateTime& date) const noexcept;
  bool operator>(const COleDateTime& date) const noexcept;
  bool operator<=(const COleDateTime& date) const noexcept;
  bool operator>=(const COleDateTime& date) const noexcept;

  COleDateTime operator+(COleDateTimeSpan dateSpan) const noexcept;
  COleDateTime operator-(COleDateTimeSpan dateSpan) const noexcept;
  COleDateTime& operator+=(COleDateTimeSpan dateSpan) noexcept { return *this = *this + dateSpan; }
  COleDateTime& operator-=(COleDateTimeSpan dateSpan) noexcept { return *this = *this - dateSpan; }
  COleDateTimeSpan operator-(const COleDateTime& date) const noexcept;

  operator DATE() const noexcept { return m_dt; }

  // 0 when the date is set (valid), 1 when the fields are out of range (the
  // status becomes invalid). Years 100 to 9999.
  int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept;
  int SetDate(int nYear, int nMonth, int nDay) noexcept { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
  int SetTime(int nHour, int nMin, int nSec) noexcept { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

  // Reads "2016-05-13 09:05:07", "2016/5/13", "13:05", "2016年5月13日" and the
  // like. A text that is no date: invalid with value 0; a date out of range:
  // invalid with value -1.
  bool ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags = 0, LCID lcid = 0) noexcept;

  // Format(): the locale's short form ("2016/5/13 9:05:07"; the date alone
  // at midnight, the time alone on 1899-12-30). Format(fmt): strftime codes.
  // An invalid date gives "Invalid DateTime", a null one an empty text.
  CString Format(DWORD dwFlags = 0, LCID lcid = 0) const;
  // (DWORD and UINT are one type here, so the string-resource form is
  // FormatID.)
  CString Format(LPCTSTR lpszFormat) const;
  CString FormatID(UINT nFormatID) const;

  DATE m_dt;
  DateTimeStatus m_status;
};

inline COleDateTime operator+(COleDateTimeSpan span, const COleDateTime& date) { return date + span; }

class CArchive;
MFC_API CArchive& AFXAPI operator<<(CArchive& ar, const COleDateTime& dateSrc);
MFC_API CArchive& AFXAPI operator>>(CArchive& ar, COleDateTime& dateSrc);
MFC_API CArchive& AFXAPI operator<<(CArchive& ar, const COleDateTimeSpan& dateSpanSrc);
MFC_API CArchive& AFXAPI operator>>(CArchive& ar, COleDateTimeSpan& dateSpanSrc);
