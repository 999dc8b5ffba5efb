// Date helpers of CStringOpr.
#include <ATLComTime.h>

#include <cmath>
#include <ctime>

#include "OleDateText.h"
#include "StringOpr.h"

namespace {
// OLE dates before 30 December 1899 keep the time of day as a positive
// fraction after a negative day; arithmetic needs a linear day count.
double LinearFromOle(double dt) {
  if (dt >= 0) return dt;
  const double day = std::ceil(dt);
  return day + (day - dt);
}

double OleFromLinear(double v) {
  if (v >= 0) return v;
  const double day = std::floor(v);
  return day - (v - day);
}
}  // namespace

int CStringOpr::Time2CString(CString& out, COleDateTime& date, int kind) {
  out.Empty();
  if (date.GetStatus() == COleDateTime::invalid) return 0;
  if (date.GetStatus() == COleDateTime::null) return 1;
  const wchar_t* format = kind == 0 ? L"%H:%M:%S" : kind == 1 ? L"%Y-%m-%d" : L"%Y-%m-%d %H:%M:%S";
  out = date.Format(format);
  return 1;
}

int CStringOpr::CString2Time(COleDateTime& date, CString text, int kind) {
  if (text.IsEmpty()) text = kind == 0 ? L"00:00:00" : kind == 1 ? L"2009:09:01" : L"0000:00:00 00:00:00";
  switch (zkbase::ParseDateText(text, date)) {
    case zkbase::kDateOk: return 1;
    case zkbase::kDateOverflow:
      date.m_dt = -1;
      date.SetStatus(COleDateTime::invalid);
      return 0;
    default:
      date.m_dt = 0;
      date.SetStatus(COleDateTime::invalid);
      return 0;
  }
}

int CStringOpr::GetDateAddTime(CString text, CString& date, CString& time) {
  CStringArray parts;
  SpliteStrToAry(text, L" ", parts);
  if (parts.GetSize() > 0) date = parts[0];
  if (parts.GetSize() > 1) time = parts[1];
  return 1;
}

int CStringOpr::TimeAddTime(CString& out, CString a, CString b, int add, int kind) {
  COleDateTime ta, tb;
  CString2Time(ta, a, 0);
  CString2Time(tb, b, 0);
  const int h = tb.GetHour(), m = tb.GetMinute(), s = tb.GetSecond();
  const double span = h / 24.0 + m / 1440.0 + s / 86400.0;
  const double base = LinearFromOle(ta.m_dt);
  // Whole seconds, so that a sum such as 23:30 + 1:00 is not a hair short.
  const double linear = std::round((add ? base + span : base - span) * 86400.0) / 86400.0;
  COleDateTime sum(OleFromLinear(linear));
  sum.SetStatus(COleDateTime::valid);
  Time2CString(out, sum, kind);
  return 1;
}

CString CStringOpr::GetCurData(int pad) {
  // The platform's clock, as every other time of the suite.
  SYSTEMTIME now;
  GetLocalTime(&now);
  CString s;
  s.Format(pad ? L"%d%02d%02d" : L"%d%d%d", now.wYear, now.wMonth, now.wDay);
  return s;
}

CString CStringOpr::FormatDateTime(const COleDateTime& date, CString format) {
  format.Replace(L"%Y", L"YYYY");
  format.Replace(L"%y", L"YY");
  format.Replace(L"%m", L"M");
  format.Replace(L"%d", L"D");
  format.Replace(L"%H", L"H");
  format.Replace(L"%M", L"M");
  format.Replace(L"%S", L"S");
  return zkbase::FormatDateText(date, format);
}
