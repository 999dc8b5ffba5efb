/*
 * Collects labelled timestamps and turns them into a table of how long each step took. AddSysTime
 * appends to two parallel arrays, so one index names the same stamp in both. The report measures
 * from stamp i to stamp i + 1 and files the result under label i; the last stamp only closes the
 * interval before it, so fewer than two stamps give no rows and a zero total.
 */
#include "JTimeTest.h"

#include "StringOpr.h"

namespace {

CString TimeOfDay(const SYSTEMTIME& t) {
  CString text;
  text.Format(L"%02d时%02d分%02d秒%d毫秒", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

// Whole seconds, a dot and three-digit milliseconds.
void SplitSeconds(long long ms, double& seconds, CString& rest, CString& sign) {
  // The sign travels as text because -500 ms has 0 whole seconds, and a zero would lose the minus.
  sign = ms < 0 ? L"-" : L"";
  if (ms < 0) ms = -ms;
  seconds = static_cast<double>(ms / 1000);
  rest = CStringOpr::FormatString(static_cast<double>(ms % 1000), 3, 0, 1);
}

long long StampMs(const SYSTEMTIME& t) {
  FILETIME ft;
  if (!SystemTimeToFileTime(&t, &ft)) return 0;
  const unsigned long long v = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // FILETIME counts units of 100 nanoseconds, so 10000 of them make a millisecond.
  return static_cast<long long>(v / 10000);
}

}  // namespace

JTimeTest::JTimeTest() {}

JTimeTest::~JTimeTest() { Reset(); }

void JTimeTest::Reset() {
  m_arsLabel.RemoveAll();
  m_arTime.RemoveAll();
}

CString JTimeTest::AddSysTime(CString label) {
  SYSTEMTIME now;
  // UTC, so a daylight saving change does not bend the intervals.
  GetSystemTime(&now);
  m_arsLabel.Add(label);
  m_arTime.Add(now);
  return TimeOfDay(now);
}

CString JTimeTest::MessageBoxW(int show) {
  CString report = L"注释\t\t耗时\t开始时间";
  if (m_arsLabel.GetSize() != m_arTime.GetSize()) return report;
  long long total = 0;
  double seconds = 0;
  CString rest, sign, row;
  for (INT_PTR i = 0; i + 1 < m_arTime.GetSize(); i++) {
    // From the whole date, so an interval across midnight stays positive.
    const long long ms = StampMs(m_arTime[i + 1]) - StampMs(m_arTime[i]);
    SplitSeconds(ms, seconds, rest, sign);
    row.Format(L"\n%s\t%s%.0f.%s\t秒\t%s", m_arsLabel[i].GetString(), sign.GetString(), seconds, rest.GetString(),
               TimeOfDay(m_arTime[i]).GetString());
    report += row;
    total += ms;
  }
  SplitSeconds(total, seconds, rest, sign);
  row.Format(L"\n总耗时%s%.0f.%s秒", sign.GetString(), seconds, rest.GetString());
  report += row;
  if (show) AfxMessageBox(report, MB_OK);
  return report;
}

void JTimeTest::OutDebugFile(const CStringArray& lines, CString file) { CStringOpr::SaveTextFile(lines, file); }

void JTimeTest::OutDebugFile(CString text, CString file) {
  CStringArray lines;
  lines.Add(text);
  CStringOpr::SaveTextFile(lines, file);
}
