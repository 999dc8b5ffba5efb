// COleDateTime and COleDateTimeSpan.
#include <afx.h>

#include <cmath>
#include <cwctype>
#include <vector>

namespace {

// Days count from 1899-12-30, which is day 0. kMaxDate adds 86399 of the last day's 86400 seconds,
// so the final second of 9999 still converts.
const double kMinDate = -657434.0;                    // 0100-01-01
const double kMaxDate = 2958465.0 + 86399.0 / 86400;  // 9999-12-31 23:59:59
const long long kDaysTo1970 = 25569;                  // 1899-12-30 .. 1970-01-01

// A DATE counts negative days backwards but their fractions forwards; the
// linear form counts both the same way, so arithmetic works on it.
double LinearFromDate(double dt) {
  // For -1.25, ceil gives -1 and the fraction is turned round, giving -0.75: a quarter of a day
  // after day -1 begins. From 0 up both forms agree.
  if (dt >= 0) return dt;
  double whole = std::ceil(dt);
  return whole - (dt - whole);
}

// Inverse of LinearFromDate: -0.75 has floor -1 and comes back as -1.25. It needs floor, not ceil,
// because in linear form a day begins at its lower whole number.
double DateFromLinear(double d) {
  if (d >= 0) return d;
  double whole = std::floor(d);
  return whole + (whole - d);
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d) {
  // Days are recounted from 0000-03-01. A year that starts in March has its leap day at the end,
  // so one formula serves all month lengths.
  z += 719468;
  // The calendar repeats every 400 years, or 146097 days. Division truncates towards zero, so a
  // negative z is lowered first to round down and keep doe from going negative.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. For 1970-01-01, doe is 135080 and (135080 - 92
  // + 3 - 0) / 365 gives 369; doy is then 306.
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March = 0, with 153 days to five months. A doy of 306 gives mp 10 and day 1,
  // so January; January and February belong to the next civil year, hence the last step.
  long long mp = (5 * doy + 2) / 153;
  d = (int)(doy - (153 * mp + 2) / 5 + 1);
  m = (int)(mp < 10 ? mp + 3 : mp - 9);
  y = (int)(yy + (m <= 2));
}

// Inverse of CivilFromDays on the same March-based year: 1970-01-01 gives era 4 and doe 135080, so
// 584388 + 135080 - 719468 = 0. The fields are not checked here; DateFromFields does that first.
long long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must be 1 to 12; DateFromFields tests it before calling.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : days[m - 1];
}

struct Fields {
  int year, month, day, hour, minute, second, wday, yday;
};

// Breaks a DATE into fields, rounded to the nearest second.
bool FieldsFromDate(double dt, Fields& f) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too. The
  // slack at the top lets in values that may round into year 10000; the year test below stops
  // those.
  if (!(dt >= kMinDate - 0.5 / 86400 && dt <= kMaxDate + 0.5 / 86400)) return false;
  // Rounding the whole value, not just the time of day, lets a carry reach the date: 23:59:59.7
  // becomes midnight of the next day.
  long long secs = std::llround(LinearFromDate(dt) * 86400.0);
  long long days = secs / 86400;
  long long sod = secs % 86400;
  // The remainder is negative before day 0, so a day is borrowed. A DATE of -1.25 is -64800
  // seconds, which becomes 21600 seconds, or 06:00, on day -1.
  if (sod < 0) {
    sod += 86400;
    days--;
  }
  CivilFromDays(days - kDaysTo1970, f.year, f.month, f.day);
  if (f.year < 100 || f.year > 9999) return false;
  f.hour = (int)(sod / 3600);
  f.minute = (int)(sod / 60 % 60);
  f.second = (int)(sod % 60);
  // days % 7 can be as low as -6, so 7 is added before the shift. Day 0 gives 13 % 7 = 6, with
  // Sunday as 0.
  f.wday = (int)(((days % 7) + 7 + 6) % 7);  // 1899-12-30 was a Saturday
  f.yday = (int)(days - kDaysTo1970 - DaysFromCivil(f.year, 1, 1));
  return true;
}

// Leaves dt untouched when a field is out of range; SetDateTime relies on that to keep its old
// value.
bool DateFromFields(int y, int mo, int d, int h, int mi, int s, double& dt) {
  if (y < 100 || y > 9999 || mo < 1 || mo > 12) return false;
  if (d < 1 || d > DaysInMonth(y, mo)) return false;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
  long long days = DaysFromCivil(y, mo, d) + kDaysTo1970;
  double frac = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
  // The fraction takes the sign of the day: 06:00 on 1899-12-29 is -1 - 0.25 = -1.25. Adding it
  // would give -0.75, which reads as 18:00 on day 0.
  dt = (double)days + (days >= 0 ? frac : -frac);
  return true;
}

struct tm TmFromFields(const Fields& f) {
  struct tm t = {};
  t.tm_year = f.year - 1900;
  t.tm_mon = f.month - 1;
  t.tm_mday = f.day;
  t.tm_hour = f.hour;
  t.tm_min = f.minute;
  t.tm_sec = f.second;
  t.tm_wday = f.wday;
  t.tm_yday = f.yday;
  // A DATE carries no time zone, so daylight saving is marked as unknown.
  t.tm_isdst = -1;
  return t;
}

}  // namespace

// --- COleDateTimeSpan -------------------------------------------------------------
namespace {
// Rounds before the getters split the value, so that an hour stored as 1/24 cannot show as 59
// minutes 59 seconds.
long long SpanSeconds(double span) { return std::llround(span * 86400.0); }
}  // namespace

double COleDateTimeSpan::GetTotalHours() const noexcept { return m_span * 24.0; }
double COleDateTimeSpan::GetTotalMinutes() const noexcept { return m_span * 1440.0; }
double COleDateTimeSpan::GetTotalSeconds() const noexcept { return m_span * 86400.0; }
// Division and remainder truncate towards zero, so a negative span has negative parts: -1.5 days
// is -36 hours, and -12 is returned beside the whole day.
LONG COleDateTimeSpan::GetHours() const noexcept { return (LONG)(SpanSeconds(m_span) / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const noexcept { return (LONG)(SpanSeconds(m_span) / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const noexcept { return (LONG)(SpanSeconds(m_span) % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& s) const noexcept {
  COleDateTimeSpan r;
  // Null outranks invalid, and in both cases the sum is not computed.
  if (m_status == null || s.m_status == null) {
    r.m_status = null;
  } else if (m_status == invalid || s.m_status == invalid) {
    r.m_status = invalid;
  } else {
    r.m_span = m_span + s.m_span;
  }
  return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& s) const noexcept {
  COleDateTimeSpan neg(-s.m_span);
  // The status travels with the negated span, so operator+ applies the same null and invalid rules
  // to a subtraction.
  neg.m_status = s.m_status;
  return *this + neg;
}

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept {
  // Parts are summed without limits, so 1 day and 36 hours make 2.5. The floating-point divisors
  // prevent integer division from dropping the fractions.
  m_span = lDays + nHours / 24.0 + nMins / 1440.0 + nSecs / 86400.0;
  m_status = valid;
}

CString COleDateTimeSpan::Format(LPCTSTR pFormat) const {
  if (m_status != valid) return CString();
  return ZkFormatSpan(SpanSeconds(m_span), pFormat);
}

CString COleDateTimeSpan::Format(UINT nID) const {
  if (m_status != valid) return CString();
  return CTimeSpan(SpanSeconds(m_span)).Format(nID);
}

// --- COleDateTime -------------------------------------------------------------------
COleDateTime COleDateTime::GetCurrentTime() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return COleDateTime(st);
}

COleDateTime::COleDateTime(WORD wDosDate, WORD wDosTime) noexcept {
  m_dt = 0;
  // The date packs 7 bits of year from 1980, 4 of month and 5 of day: 0x5821 is 2024-01-01.
  // Seconds are stored halved, so 0xBF7D is 23:59:58. Bit patterns such as month 0 end up invalid
  // through SetDateTime.
  SetDateTime((wDosDate >> 9) + 1980, (wDosDate >> 5) & 0x0F, wDosDate & 0x1F, wDosTime >> 11,
              (wDosTime >> 5) & 0x3F, (wDosTime & 0x1F) * 2);
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const noexcept {
  Fields f;
  // On failure st is left as it was. Milliseconds are 0 on success because the fields are already
  // rounded to whole seconds.
  if (m_status != valid || !FieldsFromDate(m_dt, f)) return false;
  st.wYear = (WORD)f.year;
  st.wMonth = (WORD)f.month;
  st.wDay = (WORD)f.day;
  st.wDayOfWeek = (WORD)f.wday;
  st.wHour = (WORD)f.hour;
  st.wMinute = (WORD)f.minute;
  st.wSecond = (WORD)f.second;
  st.wMilliseconds = 0;
  return true;
}

#define ZK_OLE_FIELD(name, expr)                              \
  int COleDateTime::name() const noexcept {                   \
    Fields f;                                                 \
    if (m_status != valid || !FieldsFromDate(m_dt, f)) return AFX_OLE_DATETIME_ERROR; \
    return (expr);                                            \
  }
// Each getter decodes the DATE afresh and returns AFX_OLE_DATETIME_ERROR if it cannot. The last
// two add 1, so Sunday is 1 and January 1 is day 1.
ZK_OLE_FIELD(GetYear, f.year)
ZK_OLE_FIELD(GetMonth, f.month)
ZK_OLE_FIELD(GetDay, f.day)
ZK_OLE_FIELD(GetHour, f.hour)
ZK_OLE_FIELD(GetMinute, f.minute)
ZK_OLE_FIELD(GetSecond, f.second)
ZK_OLE_FIELD(GetDayOfWeek, f.wday + 1)
ZK_OLE_FIELD(GetDayOfYear, f.yday + 1)
#undef ZK_OLE_FIELD

COleDateTime& COleDateTime::operator=(const __time64_t& timeSrc) noexcept {
  struct tm t = {};
  time_t tt = (time_t)timeSrc;
  if (localtime_r(&tt, &t) == NULL) {
    m_status = invalid;
    return *this;
  }
  m_status = valid;
  SetDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return *this;
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st) noexcept {
  // SetDateTime keeps m_dt on failure, so clearing it first stops a rejected SYSTEMTIME from
  // leaving the previous date behind.
  m_dt = 0;
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  return *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& ft) noexcept {
  m_dt = 0;
  return *this = ZkFileTimeToTime(ft);
}

bool COleDateTime::operator==(const COleDateTime& date) const noexcept {
  // Two nulls are equal, while an invalid date equals nothing, not even another invalid one.
  if (m_status == valid && date.m_status == valid) return m_dt == date.m_dt;
  return m_status == date.m_status && m_status == null;
}
bool COleDateTime::operator<(const COleDateTime& date) const noexcept {
  // Comparing raw values would misorder early dates: -1.25 is 06:00 and -1.75 is 18:00 of the same
  // day, and their linear forms -0.75 and -0.25 sort correctly.
  return LinearFromDate(m_dt) < LinearFromDate(date.m_dt);
}
bool COleDateTime::operator>(const COleDateTime& date) const noexcept {
  return LinearFromDate(m_dt) > LinearFromDate(date.m_dt);
}
bool COleDateTime::operator<=(const COleDateTime& date) const noexcept {
  return LinearFromDate(m_dt) <= LinearFromDate(date.m_dt);
}
bool COleDateTime::operator>=(const COleDateTime& date) const noexcept {
  return LinearFromDate(m_dt) >= LinearFromDate(date.m_dt);
}

// As ATL: the sum of any date and span is a valid date.
COleDateTime COleDateTime::operator+(COleDateTimeSpan dateSpan) const noexcept {
  // Adding half a day to -1.25 goes through -0.75 + 0.5 = -0.25 and returns as -1.75, which is
  // 18:00 of the same day.
  return COleDateTime(DateFromLinear(LinearFromDate(m_dt) + dateSpan.m_span));
}
COleDateTime COleDateTime::operator-(COleDateTimeSpan dateSpan) const noexcept {
  return COleDateTime(DateFromLinear(LinearFromDate(m_dt) - dateSpan.m_span));
}
COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const noexcept {
  COleDateTimeSpan r(LinearFromDate(m_dt) - LinearFromDate(date.m_dt));
  // The span inherits trouble from either side, null before invalid, as in the span's own
  // operator+.
  if (m_status != valid || date.m_status != valid)
    r.m_status = (m_status == null || date.m_status == null) ? COleDateTimeSpan::null : COleDateTimeSpan::invalid;
  return r;
}

// Returns 0 for success and 1 for a rejected field; a rejection changes the status but not m_dt.
int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept {
  double dt;
  if (DateFromFields(nYear, nMonth, nDay, nHour, nMin, nSec, dt)) {
    m_dt = dt;
    m_status = valid;
  } else {
    m_status = invalid;
  }
  return m_status == valid ? 0 : 1;
}

// --- parsing ----------------------------------------------------------------------
namespace {

struct Token {
  enum Kind { Number, Word, Sep } kind;
  long long value;
  int digits;
  CString text;
  wchar_t sep;
};

bool Tokenize(const wchar_t* s, std::vector<Token>& out) {
  for (const wchar_t* p = s; *p;) {
    wchar_t c = *p;
    if (c >= L'0' && c <= L'9') {
      Token t{Token::Number, 0, 0, CString(), 0};
      while (*p >= L'0' && *p <= L'9') {
        // Accumulation stops after 12 digits so value cannot overflow, while digits counts on.
        // ParseText uses that count to refuse long numbers and to tell years from days.
        if (t.digits < 12) t.value = t.value * 10 + (*p - L'0');
        t.digits++;
        p++;
      }
      out.push_back(t);
    } else if (std::iswalpha(c) && c < 0x80) {
      // Letters are raised to capitals so that "pm" matches PM. Non-ASCII letters are kept out,
      // which lets signs such as 年 and 时 become separators below.
      Token t{Token::Word, 0, 0, CString(), 0};
      while (*p && std::iswalpha(*p) && *p < 0x80) t.text += (wchar_t)std::towupper(*p++);
      out.push_back(t);
    } else if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0x3000) {
      // A run of blanks, the ideographic space included, becomes a single separator token.
      Token t{Token::Sep, 0, 0, CString(), L' '};
      while (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n' || *p == 0x3000) p++;
      out.push_back(t);
    } else if (c == L'上' && p[1] == L'午') {
      Token t{Token::Word, 0, 0, CString(L"AM"), 0};
      out.push_back(t);
      p += 2;
    } else if (c == L'下' && p[1] == L'午') {
      Token t{Token::Word, 0, 0, CString(L"PM"), 0};
      out.push_back(t);
      p += 2;
    } else {
      Token t{Token::Sep, 0, 0, CString(), c};
      out.push_back(t);
      p++;
    }
  }
  return true;
}

// kRange covers a year outside 100 to 9999 or a date number of more than nine digits. Other
// failures, such as month 13, are kSyntax.
enum ParseResult { kOk, kSyntax, kRange };

int ExpandYear(const Token& t) {
  // Two-digit years pivot at 30: 29 means 2029 and 30 means 1930.
  if (t.digits <= 2) return (int)(t.value < 30 ? 2000 + t.value : 1900 + t.value);
  return (int)t.value;
}

ParseResult ParseText(const wchar_t* text, DWORD dwFlags, double& result) {
  std::vector<Token> toks;
  Tokenize(text, toks);
  // Drop blanks at the ends.
  while (!toks.empty() && toks.front().kind == Token::Sep && toks.front().sep == L' ') toks.erase(toks.begin());
  while (!toks.empty() && toks.back().kind == Token::Sep && toks.back().sep == L' ') toks.pop_back();
  if (toks.empty()) return kSyntax;

  // Split into a date group and a time group: the time group holds ':' or
  // time words (时分秒, AM/PM).
  std::vector<Token> dateToks, timeToks;
  size_t i = 0;
  // Find the index where the time part starts: the first number followed by ':'.
  size_t timeStart = toks.size();
  for (size_t k = 0; k < toks.size(); k++) {
    // The hour sign must directly follow the number. In "2024-1-5 10:20" the group therefore
    // starts at 10, and everything before it is the date.
    if (toks[k].kind == Token::Number && k + 1 < toks.size() && toks[k + 1].kind == Token::Sep &&
        (toks[k + 1].sep == L':' || toks[k + 1].sep == L'时' || toks[k + 1].sep == L'點' || toks[k + 1].sep == L'点')) {
      timeStart = k;
      break;
    }
    if (toks[k].kind == Token::Word && (toks[k].text == L"AM" || toks[k].text == L"PM") && k == 0) {
      timeStart = k;
      break;
    }
  }
  for (i = 0; i < timeStart; i++) dateToks.push_back(toks[i]);
  for (; i < toks.size(); i++) timeToks.push_back(toks[i]);
  // An ISO 'T' between the parts.
  while (!dateToks.empty() && ((dateToks.back().kind == Token::Sep && (dateToks.back().sep == L' ' || dateToks.back().sep == L',')) ||
                               (dateToks.back().kind == Token::Word && dateToks.back().text == L"T")))
    dateToks.pop_back();

  // Day 0 is the default date, so a time alone yields just its fraction: 10:30 gives 0.4375.
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
  bool haveDate = false, haveTime = false;

  if (!dateToks.empty()) {
    std::vector<Token> nums;
    for (const Token& t : dateToks) {
      if (t.kind == Token::Number)
        nums.push_back(t);
      else if (t.kind == Token::Word)
        return kSyntax;
      else if (!(t.sep == L'-' || t.sep == L'/' || t.sep == L'.' || t.sep == L' ' || t.sep == L',' ||
                 t.sep == L'年' || t.sep == L'月' || t.sep == L'日' || t.sep == L'号'))
        return kSyntax;
    }
    if (nums.size() != 3) return kSyntax;
    // A number of three or more digits marks the year, first or last. With none, the order is
    // year, month, day, so "24-1-5" is 2024-01-05.
    if (nums[0].digits >= 3) {
      y = (int)nums[0].value;
      mo = (int)nums[1].value;
      d = (int)nums[2].value;
    } else if (nums[2].digits >= 3) {
      // Month first (day first when the month cannot be one).
      mo = (int)nums[0].value;
      d = (int)nums[1].value;
      // "13/5/2024" cannot have month 13, so it is read as 13 May; "4/5/2024" stays April 5.
      if (mo > 12 && d <= 12) std::swap(mo, d);
      y = (int)nums[2].value;
    } else {
      y = ExpandYear(nums[0]);
      mo = (int)nums[1].value;
      d = (int)nums[2].value;
    }
    if (nums[0].digits > 9 || nums[1].digits > 9 || nums[2].digits > 9) return kRange;
    haveDate = true;
  }

  if (!timeToks.empty()) {
    std::vector<Token> nums;
    int ampm = 0;
    for (const Token& t : timeToks) {
      if (t.kind == Token::Number) {
        nums.push_back(t);
      } else if (t.kind == Token::Word) {
        if (t.text == L"AM")
          ampm = 1;
        else if (t.text == L"PM")
          ampm = 2;
        else
          return kSyntax;
      } else if (!(t.sep == L':' || t.sep == L' ' || t.sep == L'时' || t.sep == L'分' || t.sep == L'秒' ||
                   t.sep == L'点' || t.sep == L'點' || t.sep == L'.')) {
        return kSyntax;
      }
    }
    if (nums.empty() || nums.size() > 3) return kSyntax;
    for (const Token& t : nums)
      if (t.digits > 9) return kSyntax;
    h = (int)nums[0].value;
    mi = nums.size() > 1 ? (int)nums[1].value : 0;
    s = nums.size() > 2 ? (int)nums[2].value : 0;
    if (ampm != 0) {
      // Twelve is the odd hour: 12 AM becomes 0 and 12 PM stays 12, while 3 PM becomes 15.
      if (h < 1 || h > 12) return kSyntax;
      if (ampm == 1 && h == 12) h = 0;
      if (ampm == 2 && h != 12) h += 12;
    }
    haveTime = true;
  }

  if (!haveDate && !haveTime) return kSyntax;
  // Replacing the date before validation means that, with this flag, a date such as month 13 in
  // the text is not refused.
  if (dwFlags & VAR_TIMEVALUEONLY) {
    y = 1899;
    mo = 12;
    d = 30;
  }
  if (dwFlags & VAR_DATEVALUEONLY) h = mi = s = 0;
  // Tested apart from DateFromFields, whose plain false could not tell a year out of range from a
  // malformed date.
  if (haveDate && (y < 100 || y > 9999)) return kRange;
  if (!DateFromFields(y, mo, d, h, mi, s, result)) return kSyntax;
  return kOk;
}

}  // namespace

bool COleDateTime::ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags, LCID) noexcept {
  if (lpszDate == NULL) {
    m_dt = 0;
    m_status = invalid;
    return false;
  }
  double dt = 0;
  ParseResult r = ParseText(lpszDate, dwFlags, dt);
  if (r == kOk) {
    m_dt = dt;
    m_status = valid;
    return true;
  }
  // Callers can tell the failures apart by m_dt: -1 for a value out of range, 0 for text that
  // could not be read.
  m_dt = (r == kRange) ? -1.0 : 0.0;
  m_status = invalid;
  return false;
}

// --- formatting -------------------------------------------------------------------
CString COleDateTime::Format(DWORD dwFlags, LCID) const {
  if (m_status == null) return CString();
  Fields f;
  if (m_status != valid || !FieldsFromDate(m_dt, f)) return CString(L"Invalid DateTime");
  bool timeOnly = (dwFlags & VAR_TIMEVALUEONLY) != 0;
  bool dateOnly = (dwFlags & VAR_DATEVALUEONLY) != 0;
  bool isMidnight = f.hour == 0 && f.minute == 0 && f.second == 0;
  bool isDayZero = f.year == 1899 && f.month == 12 && f.day == 30;
  CString out;
  // Day 0 stands for "no date", so its time is shown alone, even 0:00:00. On other days midnight
  // drops the time unless a flag decides; the time flag wins if both are set.
  if (timeOnly || (isDayZero && !dateOnly)) {
    out.Format(L"%d:%02d:%02d", f.hour, f.minute, f.second);
  } else if (dateOnly || isMidnight) {
    out.Format(L"%d/%d/%d", f.year, f.month, f.day);
  } else {
    out.Format(L"%d/%d/%d %d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
  }
  return out;
}

CString COleDateTime::Format(LPCTSTR lpszFormat) const {
  if (m_status == null) return CString();
  Fields f;
  if (m_status != valid || !FieldsFromDate(m_dt, f)) return CString(L"Invalid DateTime");
  return ZkFormatTm(TmFromFields(f), lpszFormat);
}

CString COleDateTime::FormatID(UINT nFormatID) const {
  CString fmt;
  ZkFindString(NULL, nFormatID, fmt);
  return Format(fmt.GetString());
}

// --- archive ------------------------------------------------------------------------
CArchive& AFXAPI operator<<(CArchive& ar, const COleDateTime& dateSrc) {
  // The status goes first as a LONG, then the double; operator>> must read them in the same order
  // and widths.
  ar << (LONG)dateSrc.m_status;
  return ar << dateSrc.m_dt;
}

CArchive& AFXAPI operator>>(CArchive& ar, COleDateTime& dateSrc) {
  LONG status;
  ar >> status;
  dateSrc.m_status = (COleDateTime::DateTimeStatus)status;
  return ar >> dateSrc.m_dt;
}

CArchive& AFXAPI operator<<(CArchive& ar, const COleDateTimeSpan& dateSpanSrc) {
  // Same layout as for COleDateTime: status as a LONG, then the value.
  ar << (LONG)dateSpanSrc.m_status;
  return ar << dateSpanSrc.m_span;
}

CArchive& AFXAPI operator>>(CArchive& ar, COleDateTimeSpan& dateSpanSrc) {
  LONG status;
  ar >> status;
  dateSpanSrc.m_status = (COleDateTimeSpan::DateTimeSpanStatus)status;
  return ar >> dateSpanSrc.m_span;
}
