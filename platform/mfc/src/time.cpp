// CTime, CTimeSpan and the strftime-style formatter they share with
// COleDateTime.
#include <afx.h>

#include <cstdio>
#include <ctime>

namespace {

const wchar_t* const kDayNames[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday",
                                    L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const kMonthNames[] = {L"January", L"February", L"March",     L"April",
                                      L"May",     L"June",     L"July",      L"August",
                                      L"September", L"October", L"November", L"December"};

// Zero-pads to at least width characters, so 7 at width 3 becomes "007", or "7" with noPad. Longer
// numbers are never cut.
void AppendNumber(CString& out, long long v, int width, bool noPad) {
  wchar_t buf[32];
  if (noPad || width <= 1)
    std::swprintf(buf, 32, L"%lld", v);
  else
    std::swprintf(buf, 32, L"%0*lld", width, v);
  out += buf;
}

void AppendName(CString& out, const wchar_t* name, bool abbreviated) {
  if (abbreviated)
    out += CString(name, 3);
  else
    out += name;
}

}  // namespace

CString AFXAPI ZkFormatTm(const struct tm& t, LPCTSTR pszFormat) {
  CString out;
  if (pszFormat == NULL) return out;
  // The double modulo brings even negative values into the range of the name table: -1 becomes 6.
  // The month is treated the same way.
  int wday = (t.tm_wday % 7 + 7) % 7;
  int mon = (t.tm_mon % 12 + 12) % 12;
  long long year = (long long)t.tm_year + 1900;
  for (const wchar_t* p = pszFormat; *p; p++) {
    if (*p != L'%') {
      out += *p;
      continue;
    }
    // A lone % at the end of the format is dropped, whereas ZkFormatSpan keeps it.
    if (p[1] == L'\0') break;
    p++;
    bool alt = false;
    // The # flag removes leading zeros from numbers and selects the long form of %c and %x. Other
    // codes ignore it.
    if (*p == L'#') {
      alt = true;
      p++;
      if (*p == L'\0') break;
    }
    switch (*p) {
      case L'a': AppendName(out, kDayNames[wday], true); break;
      case L'A': AppendName(out, kDayNames[wday], false); break;
      case L'b': case L'h': AppendName(out, kMonthNames[mon], true); break;
      case L'B': AppendName(out, kMonthNames[mon], false); break;
      case L'c':
        if (alt) {
          // Combined codes call the formatter again with a longer format, so their parts follow
          // the same rules as when written singly.
          out += ZkFormatTm(t, L"%A, %B %#d, %Y, %H:%M:%S");
        } else {
          out += ZkFormatTm(t, L"%m/%d/%y %H:%M:%S");
        }
        break;
      case L'x': out += ZkFormatTm(t, alt ? L"%A, %B %#d, %Y" : L"%m/%d/%y"); break;
      case L'X': case L'T': out += ZkFormatTm(t, L"%H:%M:%S"); break;
      case L'D': out += ZkFormatTm(t, L"%m/%d/%y"); break;
      case L'F': out += ZkFormatTm(t, L"%Y-%m-%d"); break;
      case L'R': out += ZkFormatTm(t, L"%H:%M"); break;
      case L'd': AppendNumber(out, t.tm_mday, 2, alt); break;
      case L'e': {
        wchar_t buf[8];
        std::swprintf(buf, 8, L"%2d", t.tm_mday);
        out += buf;
        break;
      }
      case L'H': AppendNumber(out, t.tm_hour, 2, alt); break;
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      case L'I': AppendNumber(out, (t.tm_hour % 12) == 0 ? 12 : t.tm_hour % 12, 2, alt); break;
      case L'j': AppendNumber(out, t.tm_yday + 1, 3, alt); break;
      case L'm': AppendNumber(out, mon + 1, 2, alt); break;
      case L'M': AppendNumber(out, t.tm_min, 2, alt); break;
      case L'p': out += (t.tm_hour < 12) ? L"AM" : L"PM"; break;
      case L'S': AppendNumber(out, t.tm_sec, 2, alt); break;
      // Week of the year with Sunday as first day; days before the first Sunday are week 0. For
      // yday 9 on a Tuesday, (9 + 7 - 2) / 7 gives week 2.
      case L'U': AppendNumber(out, (t.tm_yday + 7 - wday) / 7, 2, alt); break;
      // The same count with Monday first: (wday + 6) % 7 renumbers Monday to 0 and Sunday to 6. A
      // year that starts on a Sunday has that day in week 0, as (0 + 7 - 6) / 7 is 0.
      case L'W': AppendNumber(out, (t.tm_yday + 7 - (wday + 6) % 7) / 7, 2, alt); break;
      case L'w': AppendNumber(out, wday, 1, alt); break;
      case L'u': AppendNumber(out, wday == 0 ? 7 : wday, 1, alt); break;
      case L'y': AppendNumber(out, ((year % 100) + 100) % 100, 2, alt); break;
      case L'Y': AppendNumber(out, year, 1, alt); break;
      case L'z': case L'Z': {
        // The zone's name as the C library knows it for this moment.
#if defined(__USE_MISC) || defined(__GLIBC__)
        if (t.tm_zone) out += CString(t.tm_zone);
#endif
        break;
      }
      case L'n': out += L'\n'; break;
      case L't': out += L'\t'; break;
      case L'%': out += L'%'; break;
      default:
        // Unknown codes stay as written.
        out += L'%';
        if (alt) out += L'#';
        out += *p;
        break;
    }
  }
  return out;
}

// --- CTimeSpan --------------------------------------------------------------------
CString AFXAPI ZkFormatSpan(LONGLONG nSeconds, LPCTSTR pFormat) {
  CString out;
  if (pFormat == NULL) return out;
  for (const wchar_t* p = pFormat; *p; p++) {
    if (*p != L'%' || p[1] == L'\0') {
      out += *p;
      continue;
    }
    p++;
    switch (*p) {
      // Days are the whole total, while hours, minutes and seconds are what is left after the
      // larger units. A span of 93784 seconds with "%D %H:%M:%S" gives "1 02:03:04".
      case L'D': AppendNumber(out, nSeconds / 86400, 1, true); break;
      case L'H': AppendNumber(out, nSeconds / 3600 % 24, 2, false); break;
      case L'M': AppendNumber(out, nSeconds / 60 % 60, 2, false); break;
      case L'S': AppendNumber(out, nSeconds % 60, 2, false); break;
      case L'%': out += L'%'; break;
      default: out += L'%'; out += *p; break;
    }
  }
  return out;
}

CString CTimeSpan::Format(LPCTSTR pFormat) const { return ZkFormatSpan(m_timeSpan, pFormat); }

CString CTimeSpan::Format(UINT nID) const {
  CString fmt;
  ZkFindString(NULL, nID, fmt);
  return Format(fmt.GetString());
}

// --- CTime ------------------------------------------------------------------------
CTime CTime::GetCurrentTime() {
  SYSTEMTIME st;
  ::GetSystemTime(&st);
  struct tm t = {};
  t.tm_year = st.wYear - 1900;
  t.tm_mon = st.wMonth - 1;
  t.tm_mday = st.wDay;
  t.tm_hour = st.wHour;
  t.tm_min = st.wMinute;
  t.tm_sec = st.wSecond;
  // The fields are in UTC, so timegm must be used; mktime would read them as local time and shift
  // the result by the zone offset.
  return CTime((__time64_t)timegm(&t));
}

// Accepts values whose top bit is clear, which are those that fit a signed 64-bit number, as
// ZkFileTimeToTime needs.
BOOL CTime::IsValidFILETIME(const FILETIME& ft) noexcept {
  ULONGLONG v = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  return v <= 0x7FFFFFFFFFFFFFFFULL;
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  struct tm t = {};
  t.tm_year = nYear - 1900;
  t.tm_mon = nMonth - 1;
  t.tm_mday = nDay;
  t.tm_hour = nHour;
  t.tm_min = nMin;
  t.tm_sec = nSec;
  t.tm_isdst = nDST;
  // The fields are taken as local time, and mktime carries values that are out of range: 31 April
  // becomes 1 May. A negative nDST leaves the daylight saving decision to the library.
  time_t v = mktime(&t);
  // -1 is both the error result of mktime and the real time one second before 1970, so it is let
  // through when the date given is 31 December 1969.
  if (v == (time_t)-1 && !(nYear == 1969 && nMonth == 12 && nDay == 31)) AfxThrowInvalidArgException();
  m_time = (__time64_t)v;
}

// A DOS date packs 7 bits of years since 1980, 4 of month and 5 of day: 0x5A21 is 45, 1, 1, or 1
// January 2025. Seconds are stored halved, so odd ones cannot occur.
CTime::CTime(WORD wDosDate, WORD wDosTime, int nDST)
    : CTime((wDosDate >> 9) + 1980, (wDosDate >> 5) & 0x0F, wDosDate & 0x1F, wDosTime >> 11,
            (wDosTime >> 5) & 0x3F, (wDosTime & 0x1F) * 2, nDST) {}

CTime::CTime(const SYSTEMTIME& st, int nDST) : m_time(0) {
  // Years before 1900 quietly give time 0, while later dates go through the constructor above and
  // may throw.
  if (st.wYear < 1900) return;
  *this = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST);
}

CTime::CTime(const FILETIME& ft, int) : m_time(ZkFileTimeToTime(ft)) {}

// Fills the caller's buffer and returns it, or NULL if the buffer is NULL or the conversion fails.
// No static storage is involved.
struct tm* CTime::GetGmtTm(struct tm* ptm) const {
  if (ptm == NULL) return NULL;
  time_t t = (time_t)m_time;
  return gmtime_r(&t, ptm);
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
  if (ptm == NULL) return NULL;
  time_t t = (time_t)m_time;
  return localtime_r(&t, ptm);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const {
  struct tm t;
  // st is written only after the conversion succeeds, so a failure leaves it as it was.
  if (!GetLocalTm(&t)) return false;
  st.wYear = (WORD)(t.tm_year + 1900);
  st.wMonth = (WORD)(t.tm_mon + 1);
  st.wDay = (WORD)t.tm_mday;
  st.wDayOfWeek = (WORD)t.tm_wday;
  st.wHour = (WORD)t.tm_hour;
  st.wMinute = (WORD)t.tm_min;
  st.wSecond = (WORD)t.tm_sec;
  st.wMilliseconds = 0;
  return true;
}

namespace {
struct tm LocalTm(__time64_t v) {
  // Zeroed first so the getters have defined values to read even when the conversion fails, since
  // its result isn't checked.
  struct tm t = {};
  time_t tt = (time_t)v;
  localtime_r(&tt, &t);
  return t;
}
}  // namespace

int CTime::GetYear() const { return LocalTm(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return LocalTm(m_time).tm_mon + 1; }
int CTime::GetDay() const { return LocalTm(m_time).tm_mday; }
int CTime::GetHour() const { return LocalTm(m_time).tm_hour; }
int CTime::GetMinute() const { return LocalTm(m_time).tm_min; }
int CTime::GetSecond() const { return LocalTm(m_time).tm_sec; }
// Counts from 1 for Sunday to 7 for Saturday, while tm_wday starts at 0.
int CTime::GetDayOfWeek() const { return LocalTm(m_time).tm_wday + 1; }

CString CTime::Format(LPCTSTR pszFormat) const {
  struct tm t;
  if (!GetLocalTm(&t)) return CString();
  return ZkFormatTm(t, pszFormat);
}

CString CTime::FormatGmt(LPCTSTR pszFormat) const {
  struct tm t;
  if (!GetGmtTm(&t)) return CString();
  return ZkFormatTm(t, pszFormat);
}

CString CTime::Format(UINT nFormatID) const {
  CString fmt;
  ZkFindString(NULL, nFormatID, fmt);
  return Format(fmt.GetString());
}

CString CTime::FormatGmt(UINT nFormatID) const {
  CString fmt;
  ZkFindString(NULL, nFormatID, fmt);
  return FormatGmt(fmt.GetString());
}

// Stores the time as a signed 64-bit number, the same form the stream operators below use, so
// either can read what the other wrote.
CArchive& CTime::Serialize64(CArchive& ar) {
  if (ar.IsStoring()) return ar << (LONGLONG)m_time;
  LONGLONG v;
  ar >> v;
  m_time = v;
  return ar;
}

CArchive& AFXAPI operator<<(CArchive& ar, CTime time) { return ar << (LONGLONG)time.GetTime(); }
CArchive& AFXAPI operator>>(CArchive& ar, CTime& rtime) {
  LONGLONG v;
  ar >> v;
  rtime = CTime((__time64_t)v);
  return ar;
}
CArchive& AFXAPI operator<<(CArchive& ar, CTimeSpan span) { return ar << (LONGLONG)span.GetTimeSpan(); }
CArchive& AFXAPI operator>>(CArchive& ar, CTimeSpan& rspan) {
  LONGLONG v;
  ar >> v;
  rspan = CTimeSpan((__time64_t)v);
  return ar;
}

// --- file times -------------------------------------------------------------------
// 100 ns intervals between 1601-01-01 and 1970-01-01.
static const long long kEpochDelta = 116444736000000000LL;

__time64_t AFXAPI ZkFileTimeToTime(const FILETIME& ft) {
  long long v = (long long)(((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
  // The difference is signed, so file times before 1970 become negative here rather than wrapping.
  long long d = v - kEpochDelta;
  // Floor division so times before 1970 land on the right second.
  long long s = d / 10000000LL;
  // C++ division rounds towards zero, so a negative remainder needs one second less. One interval
  // before 1970 gives d = -1, s = 0 and then -1, while exactly -10000000 leaves no remainder and
  // stays at -1.
  if (d % 10000000LL < 0) s--;
  return (__time64_t)s;
}

FILETIME AFXAPI ZkTimeToFileTime(__time64_t t) {
  // Reverses ZkFileTimeToTime for whole seconds, and t = 0 gives kEpochDelta itself. A t below
  // -11644473600, before 1601, makes the sum negative, and the cast turns it into a huge value
  // that IsValidFILETIME rejects.
  ULONGLONG v = (ULONGLONG)((long long)t * 10000000LL + kEpochDelta);
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)(v & 0xFFFFFFFFu);
  ft.dwHighDateTime = (DWORD)(v >> 32);
  return ft;
}
