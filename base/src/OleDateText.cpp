// The subset of OLE Automation's date texts that the suite writes and reads.
#include "OleDateText.h"

#include <ATLComTime.h>

#include <cwctype>
#include <vector>

namespace zkbase {
namespace {

// Walks a null-terminated text in place. The terminator is neither a blank nor a digit, so both
// loops stop there without a length; the text must outlive the cursor.
struct Cursor {
  const wchar_t* p;
  void SkipBlanks() {
    while (*p == L' ' || *p == L'\t') p++;
  }
  // Digits into value; false when there are none. count gets their number.
  bool Number(long long& value, int& count) {
    value = 0;
    count = 0;
    while (*p >= L'0' && *p <= L'9') {
      // The value stops growing once it reaches nine digits, but the remaining digits are still
      // consumed and counted. A long run of digits therefore cannot overflow, and it stays far
      // outside every range checked later.
      if (value < 100000000) value = value * 10 + (*p - L'0');
      p++;
      count++;
    }
    return count > 0;
  }
};

bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; ParseDateText checks that before it
// calls.
int DaysIn(long long y, long long m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && IsLeap(y)) return 29;
  return days[m - 1];
}

// Time part "H:M[:S]" at the cursor.
bool ParseTime(Cursor& c, long long& h, long long& mi, long long& s) {
  int count;
  if (!c.Number(h, count)) return false;
  if (*c.p != L':') return false;
  c.p++;
  if (!c.Number(mi, count)) return false;
  s = 0;
  if (*c.p == L':') {
    c.p++;
    if (!c.Number(s, count)) return false;
  }
  return h <= 23 && mi <= 59 && s <= 59;
}

}  // namespace

DateParse ParseDateText(const CString& text, COleDateTime& date) {
  Cursor c{text.GetString()};
  c.SkipBlanks();
  const wchar_t* start = c.p;
  long long a;
  int digits;
  if (!c.Number(a, digits)) return kDateNoDate;
  // OLE counts days from 1899-12-30, so a text with only a time becomes a pure fraction of a day:
  // 06:00 gives 0.25.
  long long y = 1899, m = 12, d = 30, h = 0, mi = 0, s = 0;
  if (*c.p == L':') {
    // The number already read was the hour, so the cursor goes back for ParseTime to read it
    // again.
    c.p = start;
    if (!ParseTime(c, h, mi, s)) return kDateNoDate;
  } else if (*c.p == L'-' || *c.p == L'/') {
    const wchar_t sep = *c.p++;
    int count;
    // Both separators must be the same character: 2024-5/1 is no date.
    if (!c.Number(m, count) || *c.p != sep) return kDateNoDate;
    c.p++;
    if (!c.Number(d, count)) return kDateNoDate;
    y = a;
    // Typed digits decide, not the value: 29 becomes 2029 and 30 becomes 1930, but 0099 stays 99
    // and is reported as overflow below.
    if (digits <= 2) y += y < 30 ? 2000 : 1900;  // two-digit years as OLE reads them
    if (m < 1 || m > 12) return kDateNoDate;
    // The year is judged before the day, so 10000-2-31 is an overflow and not a missing date.
    if (y > 9999 || y < 100) return kDateOverflow;
    if (d < 1 || d > DaysIn(y, m)) return kDateNoDate;
    if (*c.p == L' ' || *c.p == L'\t') {
      c.SkipBlanks();
      if (*c.p && !ParseTime(c, h, mi, s)) return kDateNoDate;
    }
  } else {
    return kDateNoDate;
  }
  c.SkipBlanks();
  // Anything left after the date or time makes the whole text invalid.
  if (*c.p) return kDateNoDate;
  date.SetDateTime(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(h),
                   static_cast<int>(mi), static_cast<int>(s));
  return date.GetStatus() == COleDateTime::valid ? kDateOk : kDateOverflow;
}

namespace {

struct Token {
  wchar_t kind;  // y m d h n s, or 0 for literal text
  int length;
  CString literal;
};

const wchar_t* const kMonthShort[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                      L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
const wchar_t* const kMonthLong[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                     L"July",    L"August",   L"September", L"October", L"November", L"December"};
const wchar_t* const kDayShort[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
const wchar_t* const kDayLong[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};

CString Num(int v, bool pad) {
  CString s;
  s.Format(pad ? L"%02d" : L"%d", v);
  return s;
}

}  // namespace

// Works in three passes: cut the format into tokens, decide which m tokens mean minutes, then
// write. The decision needs the tokens on both sides, so it cannot be made while cutting.
CString FormatDateText(const COleDateTime& date, const CString& format) {
  std::vector<Token> tokens;
  const int n = format.GetLength();
  for (int i = 0; i < n;) {
    const wchar_t c = format[i];
    const wchar_t lc = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (lc == L'y' || lc == L'm' || lc == L'd' || lc == L'h' || lc == L'n' || lc == L's') {
      int j = i;
      while (j < n && std::towlower(static_cast<wint_t>(format[j])) == static_cast<wint_t>(lc)) j++;
      tokens.push_back(Token{lc, j - i, CString()});
      i = j;
    } else if (c == L'\\' && i + 1 < n) {
      tokens.push_back(Token{0, 0, CString(format[i + 1])});
      i += 2;
    } else if (c == L'"') {
      int j = format.Find(L'"', i + 1);
      // An unclosed quote makes the rest of the format literal.
      if (j < 0) j = n;
      tokens.push_back(Token{0, 0, format.Mid(i + 1, j - i - 1)});
      i = j + 1;
    } else {
      tokens.push_back(Token{0, 0, CString(c)});
      i++;
    }
  }
  // An "m" right after an hour token or right before a second token is minutes.
  for (size_t t = 0; t < tokens.size(); t++) {
    // Runs of three or more are month names and never minutes. For the others the nearest token
    // that is not literal decides, so the colon in hh:mm does not get in the way. In yyyy-mm-dd
    // hh:mm the first mm stands between y and d and stays the month; the second follows h and
    // becomes minutes.
    if (tokens[t].kind != L'm' || tokens[t].length > 2) continue;
    bool minutes = false;
    for (size_t b = t; b-- > 0;) {
      if (!tokens[b].kind) continue;
      minutes = tokens[b].kind == L'h';
      break;
    }
    for (size_t f = t + 1; !minutes && f < tokens.size(); f++) {
      if (!tokens[f].kind) continue;
      minutes = tokens[f].kind == L's';
      break;
    }
    if (minutes) tokens[t].kind = L'n';
  }
  CString out;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case 0: out += t.literal; break;
      case L'y':
        // For 2005, yyyy gives 2005 and yy gives 05, while a single y gives the day of the year.
        if (t.length >= 4) out += Num(date.GetYear(), false);
        else if (t.length >= 2) out += Num(date.GetYear() % 100, true);
        else out += Num(date.GetDayOfYear(), false);
        break;
      case L'm':
        // Months run from 1 to 12, so adding 11 modulo 12 gives the index 0 to 11. The -1 that an
        // invalid date returns also lands inside the table. The weekday below works alike, with
        // Sunday as 1.
        if (t.length >= 4) out += kMonthLong[(date.GetMonth() + 11) % 12];
        else if (t.length == 3) out += kMonthShort[(date.GetMonth() + 11) % 12];
        else out += Num(date.GetMonth(), t.length == 2);
        break;
      case L'd':
        if (t.length >= 4) out += kDayLong[(date.GetDayOfWeek() + 6) % 7];
        else if (t.length == 3) out += kDayShort[(date.GetDayOfWeek() + 6) % 7];
        else out += Num(date.GetDay(), t.length == 2);
        break;
      case L'h': out += Num(date.GetHour(), t.length >= 2); break;
      case L'n': out += Num(date.GetMinute(), t.length >= 2); break;
      case L's': out += Num(date.GetSecond(), t.length >= 2); break;
      default: break;
    }
  }
  return out;
}

}  // namespace zkbase
