// The workbook model's own operations: cells, merges, sizes, references and
// the displayed text of numbers.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <charconv>
#include <cwctype>

#include <windows.h>
#include <zkwin.h>

#include "xlbook.h"

namespace zkxl {

// Both conversions are a single scale by kCharsPerPoint and undo each other apart from
// floating-point rounding. Nothing is clamped, so zero stays zero and a negative width stays
// negative.
double ZkXlCharsToPoints(double chars) { return chars / kCharsPerPoint; }
double ZkXlPointsToChars(double points) { return points * kCharsPerPoint; }

// A field added to XlStyle has to be compared here as well: StyleIndex looks for an equal style
// with this operator, and two styles that differ just in an uncompared field would end up sharing
// one index.
bool XlStyle::operator==(const XlStyle& o) const {
  return fontName == o.fontName && fontSize == o.fontSize && bold == o.bold && superscript == o.superscript &&
         numFmt == o.numFmt && hAlign == o.hAlign && vAlign == o.vAlign && wrap == o.wrap;
}

bool XlRun::operator==(const XlRun& o) const {
  return text == o.text && fontSize == o.fontSize && superscript == o.superscript && bold == o.bold &&
         fontName == o.fontName;
}

// Gives null for a position with no stored cell and adds nothing to the map, which is where it
// differs from At. The pointer refers to the stored cell, so it must not be used after that cell
// is erased.
const XlCell* XlSheet::Find(int row, int col) const {
  auto it = cells.find(Key(row, col));
  return it == cells.end() ? nullptr : &it->second;
}

XlCell& XlSheet::At(int row, int col) {
  // Checked before the key is built, so a position outside the sheet leaves no entry behind. Rows
  // and columns count from 1.
  if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols) throw XlError("cell outside the sheet");
  // cells mostly come in order: a new last cell goes in without a search
  const uint64_t k = Key(row, col);
  if (cells.empty() || std::prev(cells.end())->first < k) return cells.emplace_hint(cells.end(), k, XlCell())->second;
  // Reached for a position at or before the last stored one: a cell already there comes back with
  // its contents, a missing one is created blank.
  return cells[k];
}

void XlSheet::Erase(int row, int col) { cells.erase(Key(row, col)); }

// Grows a rectangle over the cells that hold something or carry a style, and over the corners of
// the merges. A blank cell with style 0 does not count, so it cannot stretch the range; a sheet
// with nothing to count gives a default XlRect.
XlRect XlSheet::UsedRange() const {
  bool any = false;
  XlRect r;
  auto add = [&](int row, int col) {
    if (!any) {
      r = XlRect{row, col, row, col};
      any = true;
      return;
    }
    r.row1 = std::min(r.row1, row);
    r.row2 = std::max(r.row2, row);
    r.col1 = std::min(r.col1, col);
    r.col2 = std::max(r.col2, col);
  };
  for (const auto& kv : cells)
    if (!kv.second.IsBlank() || kv.second.style != 0) add(KeyRow(kv.first), KeyCol(kv.first));
  for (const auto& m : merges) {
    add(m.row1, m.col1);
    add(m.row2, m.col2);
  }
  return any ? r : XlRect{};
}

double XlSheet::RowHeight(int row) const {
  auto it = rowHeights.find(row);
  return it == rowHeights.end() ? defaultRowHeight : it->second;
}

double XlSheet::ColWidth(int col) const {
  auto it = colWidths.find(col);
  return it == colWidths.end() ? defaultColWidth : it->second;
}

// A position outside the merges is its own one-cell area, so callers get a usable rectangle either
// way. The first match is enough as long as merges do not overlap, which Merge maintains by
// folding them together.
XlRect XlSheet::MergeAreaOf(int row, int col) const {
  for (const auto& m : merges)
    if (m.Contains(row, col)) return m;
  return XlRect{row, col, row, col};
}

// The area kept in merges may be larger than the one asked for. Merging A1:B2 while B2:C3 is
// already merged removes the old entry and stores A1:C3.
void XlSheet::Merge(const XlRect& rect) {
  XlRect r = rect;
  // Fold in merges the new one touches until none is left.
  for (bool grown = true; grown;) {
    grown = false;
    for (size_t i = 0; i < merges.size(); i++) {
      if (!merges[i].Intersects(r)) continue;
      const XlRect m = merges[i];
      r.row1 = std::min(r.row1, m.row1);
      r.col1 = std::min(r.col1, m.col1);
      r.row2 = std::max(r.row2, m.row2);
      r.col2 = std::max(r.col2, m.col2);
      merges.erase(merges.begin() + i);
      grown = true;
      // The scan starts over because r has grown and may now reach merges that were passed earlier
      // in the list. Each round removes one merge, so the loop ends.
      break;
    }
  }
  // A single cell is not a merge. This test comes after the folding, so a one-cell request that
  // lies inside an existing merge puts that merge back instead of losing it.
  if (r.row1 == r.row2 && r.col1 == r.col2) return;
  // only the rows of the area are walked, each from its first column
  for (int row = r.row1; row <= r.row2; row++) {
    auto it = cells.lower_bound(Key(row, r.col1));
    if (it == cells.end()) break;
    if (KeyRow(it->first) > row) {
      // Jumps over empty rows: if the next stored cell is in row 1000, row becomes 999 and the
      // loop's increment brings it to 1000.
      row = KeyRow(it->first) - 1;  // no cell before that row
      continue;
    }
    // Only the top left cell keeps its content. The others are emptied but stay in the map with
    // their style.
    for (; it != cells.end() && it->first <= Key(row, r.col2); ++it) {
      if (row == r.row1 && KeyCol(it->first) == r.col1) continue;
      it->second.type = XlType::Empty;
      it->second.text.clear();
      it->second.runs.clear();
      it->second.formula.clear();
      it->second.number = 0;
    }
  }
  merges.push_back(r);
}

// Drops each merge that touches the rectangle, even by one cell. Cells are not changed, so content
// cleared by Merge does not come back.
void XlSheet::Unmerge(const XlRect& rect) {
  merges.erase(std::remove_if(merges.begin(), merges.end(), [&](const XlRect& m) { return m.Intersects(rect); }),
               merges.end());
}

// Style 0 exists from the start, because a cell with style 0 is treated as having the default
// format and cells index into styles without a check.
XlWorkbook::XlWorkbook() { styles.push_back(XlStyle()); }

// A generated name is used just when the given one is empty; a given name is taken as it is,
// without a test for duplicates. The returned reference survives later additions because each
// sheet is held through its own pointer.
XlSheet& XlWorkbook::AddSheet(const std::wstring& name) {
  sheets.push_back(std::make_unique<XlSheet>());
  sheets.back()->name = name.empty() ? FreeSheetName() : name;
  return *sheets.back();
}

// Returns the index of an equal style, or appends the style and returns the new index. Existing
// entries do not move, so indexes already stored in cells stay valid.
int XlWorkbook::StyleIndex(const XlStyle& style) {
  for (size_t i = 0; i < styles.size(); i++)
    if (styles[i] == style) return int(i);
  styles.push_back(style);
  return int(styles.size() - 1);
}

std::wstring XlWorkbook::FreeSheetName() const {
  for (int n = 1;; n++) {
    std::wstring name = L"Sheet" + std::to_wstring(n);
    bool used = false;
    for (const auto& s : sheets)
      if (s->name == name) used = true;
    // Kept sheets share the name space with the worksheets when the book is written, so their
    // names are taken too.
    for (const auto& k : keptSheets)
      if (k.name == name) used = true;
    if (!used) return name;
  }
}

// --- references ------------------------------------------------------------------

std::wstring ZkXlColumnName(int col) {
  std::wstring s;
  while (col > 0) {
    // Letters are digits from 1 to 26 with no zero, hence the minus one at each step. For column
    // 28, 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A in front: AB. Zero or less gives an empty
    // name.
    int d = (col - 1) % 26;
    s.insert(s.begin(), wchar_t(L'A' + d));
    col = (col - 1) / 26;
  }
  return s;
}

std::wstring ZkXlCellName(int row, int col) { return ZkXlColumnName(col) + std::to_wstring(row); }

// Accepts an optional dollar sign before each half and nothing after the digits. "$AB$12" gives
// column 1 * 26 + 2 = 28 and row 12. The outputs are written just on success.
bool ZkXlParseCell(const std::wstring& ref, int* row, int* col) {
  size_t i = 0, n = ref.size();
  if (i < n && ref[i] == L'$') i++;
  long c = 0;
  size_t letters = 0;
  // The caps on letters and digits keep both sums within a 32-bit long. Input that runs past a cap
  // leaves i short of n and is refused below.
  while (i < n && iswalpha(ref[i]) && letters < 4) {
    wchar_t ch = towupper(ref[i]);
    if (ch < L'A' || ch > L'Z') return false;
    c = c * 26 + (ch - L'A' + 1);
    i++;
    letters++;
  }
  if (!letters) return false;
  if (i < n && ref[i] == L'$') i++;
  long r = 0;
  size_t digits = 0;
  while (i < n && ref[i] >= L'0' && ref[i] <= L'9' && digits < 8) {
    r = r * 10 + (ref[i] - L'0');
    i++;
    digits++;
  }
  if (!digits || i != n) return false;
  if (r < 1 || r > kMaxRows || c < 1 || c > kMaxCols) return false;
  *row = int(r);
  *col = int(c);
  return true;
}

// Takes "B3", "B3:A1" or either with a sheet name in front, and puts the corners in order:
// "Sheet1!B3:A1" becomes rows 1 to 3, columns 1 to 2. Whole columns such as "A:C" fail, since each
// half needs a row number.
bool ZkXlParseRange(const std::wstring& ref, XlRect* rect) {
  std::wstring s = ref;
  // The last exclamation mark is the separator, so one inside the sheet name does no harm.
  size_t bang = s.rfind(L'!');
  if (bang != std::wstring::npos) s = s.substr(bang + 1);
  size_t colon = s.find(L':');
  int r1, c1, r2, c2;
  if (colon == std::wstring::npos) {
    if (!ZkXlParseCell(s, &r1, &c1)) return false;
    *rect = XlRect{r1, c1, r1, c1};
    return true;
  }
  if (!ZkXlParseCell(s.substr(0, colon), &r1, &c1) || !ZkXlParseCell(s.substr(colon + 1), &r2, &c2)) return false;
  *rect = XlRect{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return true;
}

// --- number formats ----------------------------------------------------------------

std::wstring ZkXlBuiltinFormat(int id) {
  switch (id) {
    case 0: return L"General";
    case 1: return L"0";
    case 2: return L"0.00";
    case 3: return L"#,##0";
    case 4: return L"#,##0.00";
    case 9: return L"0%";
    case 10: return L"0.00%";
    case 11: return L"0.00E+00";
    case 14: return L"m/d/yyyy";
    case 15: return L"d-mmm-yy";
    case 16: return L"d-mmm";
    case 17: return L"mmm-yy";
    case 18: return L"h:mm AM/PM";
    case 19: return L"h:mm:ss AM/PM";
    case 20: return L"h:mm";
    case 21: return L"h:mm:ss";
    case 22: return L"m/d/yyyy h:mm";
    case 37: return L"#,##0 ;(#,##0)";
    case 38: return L"#,##0 ;[Red](#,##0)";
    case 39: return L"#,##0.00;(#,##0.00)";
    case 40: return L"#,##0.00;[Red](#,##0.00)";
    case 45: return L"mm:ss";
    case 46: return L"[h]:mm:ss";
    case 47: return L"mmss.0";
    case 48: return L"##0.0E+0";
    case 49: return L"@";
    default: return L"";
  }
}

namespace {

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// General: up to 11 significant digits, exponent for very large or small.
std::wstring General(double v) {
  if (v == 0) return L"0";
  if (std::isnan(v) || std::isinf(v)) return L"#NUM!";
  double a = std::fabs(v);
  char buf[64];
  if (a >= 1e11 || a < 1e-9) {
    // Five decimals in the mantissa, with zeros at its end cut afterwards: 123456789012 becomes
    // 1.23457E+11 and 1e-10 becomes 1E-10.
    snprintf(buf, sizeof buf, "%.5E", v);
    std::string s = buf;
    size_t e = s.find('E');
    std::string mant = s.substr(0, e), exp = s.substr(e);
    if (mant.find('.') != std::string::npos) {
      while (mant.back() == '0') mant.pop_back();
      if (mant.back() == '.') mant.pop_back();
    }
    // E+05 rather than E+005
    std::string sign = exp.substr(1, 1), digits = exp.substr(2);
    while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
    return Widen(mant + "E" + sign + digits);
  }
  int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 1;
  int decimals = std::max(0, 10 - intDigits + (a < 1 ? 1 : 0));
  if (a < 1) {
    // leading zeros after the point do not count as significant
    int lead = int(std::floor(-std::log10(a)));
    // For 0.05, lead is floor(1.301) = 1, so 11 decimals are printed and the zeros at the end are
    // cut again, leaving 0.05.
    decimals = std::min(30, 10 + lead);
  }
  snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return Widen(s);
}

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = towlower(c);
  return s;
}

// Looks for a date or time letter outside quoted text and square brackets, so the d in "[Red]"
// does not turn a number into a date while "[h]" does.
bool IsDateFormat(const std::wstring& f) {
  bool quoted = false;
  for (size_t i = 0; i < f.size(); i++) {
    wchar_t c = f[i];
    if (c == L'"') quoted = !quoted;
    if (quoted) continue;
    if (c == L'[') {  // [Red], [$-804] … but [h] is elapsed time
      size_t e = f.find(L']', i);
      if (e == std::wstring::npos) break;
      std::wstring in = Lower(f.substr(i + 1, e - i - 1));
      if (in == L"h" || in == L"hh" || in == L"m" || in == L"mm" || in == L"s" || in == L"ss") return true;
      i = e;
      continue;
    }
    wchar_t l = towlower(c);
    if (l == L'y' || l == L'd' || l == L'h' || l == L's' || l == L'm') return true;
  }
  return false;
}

std::wstring Pad(long v, int width) {
  std::wstring s = std::to_wstring(v);
  while (int(s.size()) < width) s.insert(s.begin(), L'0');
  return s;
}

std::wstring FormatDate(double serial, const std::wstring& f) {
  static const wchar_t* kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                     L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  static const wchar_t* kDays[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
  // Serials outside the calendar show as hash marks. The upper bound is late on 31 December 9999;
  // its fraction rounds to 86399 seconds, so the carry below cannot push the date into year 10000.
  if (serial < 0 || serial > 2958465.99999) return L"#####";
  long days = long(std::floor(serial));
  double frac = serial - days;
  long secs = long(std::floor(frac * 86400 + 0.5));
  // Rounding to whole seconds can reach midnight. The day has to move along with it, or 1.999999
  // would show the old date with a time of 0:00:00.
  if (secs >= 86400) {
    secs -= 86400;
    days++;
  }
  // 1900 date system, with Excel's 29 February 1900 (serial 60).
  int y, mo, d;
  if (days == 60) {
    y = 1900, mo = 2, d = 29;
  } else {
    // Serials above 60 are one too high because of the extra leap day, so one is taken off. Serial
    // 25569 gives n = 25568 and comes out as 1 January 1970.
    long n = days < 60 ? days : days - 1;  // days since 31 December 1899
    // civil date of 1899-12-31 + n days (1899-12-31 is day -25568 of the Unix count)
    long z = n - 25568 + 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    // Years are counted from 1 March here, so the leap day falls at a year's end. January and
    // February therefore belong to the year before until y is corrected at the end.
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long yy = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    mo = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (mo <= 2 ? 1 : 0));
  }
  int weekday = int((days + 6) % 7);  // serial 1 (1900-01-01) was a Sunday in Excel's count
  long hour = secs / 3600, minute = (secs / 60) % 60, second = secs % 60;
  bool ampm = Lower(f).find(L"am/pm") != std::wstring::npos;
  std::wstring out;
  bool lastWasHour = false;
  for (size_t i = 0; i < f.size();) {
    wchar_t c = f[i];
    wchar_t l = towlower(c);
    size_t run = 1;
    while (i + run < f.size() && wchar_t(towlower(f[i + run])) == l) run++;
    if (c == L'"') {
      size_t e = f.find(L'"', i + 1);
      if (e == std::wstring::npos) e = f.size();
      out += f.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    if (c == L'\\' && i + 1 < f.size()) {
      out += f[i + 1];
      i += 2;
      continue;
    }
    if (c == L'[') {
      size_t e = f.find(L']', i);
      if (e == std::wstring::npos) e = f.size() - 1;
      std::wstring in = Lower(f.substr(i + 1, e - i - 1));
      // Elapsed hours include the whole days: serial 1.5 under "[h]" gives 24 + 12 = 36.
      if (in == L"h" || in == L"hh") out += Pad(days * 24 + hour, int(in.size())), lastWasHour = true;
      i = e + 1;
      continue;
    }
    if (l == L'a' && Lower(f.substr(i, 5)) == L"am/pm") {
      out += hour < 12 ? L"AM" : L"PM";
      i += 5;
      continue;
    }
    if (l == L'y') {
      out += run <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
    } else if (l == L'd') {
      if (run == 1) out += std::to_wstring(d);
      else if (run == 2) out += Pad(d, 2);
      else out += kDays[weekday];
    } else if (l == L'h') {
      long h = hour;
      // The twelve-hour clock has no zero: hours 0 and 12 both show as 12, and 13 shows as 1.
      if (ampm) h = h % 12 == 0 ? 12 : h % 12;
      out += run >= 2 ? Pad(h, 2) : std::to_wstring(h);
      lastWasHour = true;
      i += run;
      continue;
    } else if (l == L'm') {
      // minutes after an hour or before seconds, else months
      size_t j = i + run;
      while (j < f.size() && (f[j] == L':' || f[j] == L' ')) j++;
      // In "h:mm" the flag left by the hour decides, in "mm:ss" the s found past the colon does.
      // In "m/d/yyyy" neither holds, so m is the month.
      bool minutes = lastWasHour || (j < f.size() && towlower(f[j]) == L's');
      if (minutes) out += run >= 2 ? Pad(minute, 2) : std::to_wstring(minute);
      else if (run == 1) out += std::to_wstring(mo);
      else if (run == 2) out += Pad(mo, 2);
      else out += kMonths[mo - 1];
    } else if (l == L's') {
      out += run >= 2 ? Pad(second, 2) : std::to_wstring(second);
    } else {
      out += std::wstring(run, c);
    }
    // A colon or blank between the hour and the minutes keeps the flag; other characters that
    // reach this point end it, so a later m is read as a month again.
    if (l != L':' && l != L' ') lastWasHour = false;
    i += run;
  }
  return out;
}

// One pass over the format collects what surrounds the number and how many decimals it has, then
// the value is printed once. Text before the first digit placeholder goes in front, text after it
// goes behind.
std::wstring FormatPlain(double v, const std::wstring& f) {
  // digits, decimals, thousands, percent, literal prefix/suffix
  std::wstring prefix, suffix;
  int decimals = 0;
  bool thousands = false, percent = false, inNumber = false, afterNumber = false, point = false;
  int intZeros = 0;
  for (size_t i = 0; i < f.size(); i++) {
    wchar_t c = f[i];
    if (c == L'"') {
      size_t e = f.find(L'"', i + 1);
      if (e == std::wstring::npos) e = f.size();
      (inNumber || afterNumber ? suffix : prefix) += f.substr(i + 1, e - i - 1);
      if (inNumber) afterNumber = true, inNumber = false;
      i = e;
      continue;
    }
    if (c == L'[') {
      size_t e = f.find(L']', i);
      if (e == std::wstring::npos) break;
      i = e;
      continue;
    }
    if (c == L'\\' && i + 1 < f.size()) {
      (inNumber || afterNumber ? suffix : prefix) += f[++i];
      continue;
    }
    if (c == L'_' || c == L'*') {
      i++;  // padding: a blank at most
      continue;
    }
    if (!afterNumber && (c == L'0' || c == L'#' || c == L'?' || c == L',' || c == L'.')) {
      inNumber = true;
      if (c == L'.') point = true;
      else if (c == L',') thousands = true;
      else if (point) decimals++;
      else if (c == L'0') intZeros++;
      continue;
    }
    if (c == L'%') percent = true;
    if (inNumber) afterNumber = true, inNumber = false;
    (afterNumber ? suffix : prefix) += c;
  }
  if (percent) v *= 100;
  // halves round away from zero, as Excel shows them
  double a = std::fabs(v), scale = std::pow(10.0, decimals);
  // The small factor lifts values that binary storage left just under a half. 1.005 * 100 is
  // 100.49999999999999; nudged, it rounds to 101 and shows as 1.01.
  if (a * scale < 1e15) a = std::round(a * scale * (1 + 4 * DBL_EPSILON)) / scale;
  char buf[400];
  snprintf(buf, sizeof buf, "%.*f", decimals, a);
  std::string s = buf;
  std::string ip = s.substr(0, s.find('.')), fp = s.find('.') == std::string::npos ? "" : s.substr(s.find('.'));
  // Without a 0 placeholder before the point, a zero integer part is not shown, so 0.5 under "#.0"
  // gives ".5".
  if (ip == "0" && intZeros == 0) ip.clear();
  if (thousands)
    for (int k = int(ip.size()) - 3; k > 0; k -= 3) ip.insert(size_t(k), ",");
  // A negative value that rounds to nothing loses its sign: -0.001 under "0.00" shows as 0.00.
  bool negZero = true;
  for (char ch : ip + fp)
    if (ch >= '1' && ch <= '9') negZero = false;
  std::wstring num = Widen(ip + fp);
  return (v < 0 && !negZero ? L"-" : L"") + prefix + num + suffix;
}

// Splits at semicolons outside quotes and not after a backslash. Quotes and backslashes stay in
// the pieces, since the formatters interpret them later. There is at least one section, perhaps
// empty.
std::vector<std::wstring> Sections(const std::wstring& f) {
  std::vector<std::wstring> out(1);
  bool quoted = false;
  for (size_t i = 0; i < f.size(); i++) {
    wchar_t c = f[i];
    if (c == L'"') quoted = !quoted;
    if (c == L'\\' && i + 1 < f.size()) {
      out.back() += c;
      out.back() += f[++i];
      continue;
    }
    if (c == L';' && !quoted) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

}  // namespace

std::wstring ZkXlFormatNumber(double value, const std::wstring& format) {
  if (format.empty() || Lower(format) == L"general") return General(value);
  std::vector<std::wstring> sec = Sections(format);
  std::wstring f = sec[0];
  double v = value;
  // With two or more sections the second is for negatives and gets the value without its sign:
  // -1234 under "#,##0 ;(#,##0)" gives (1,234). With one section the minus sign is added by the
  // formatter.
  if (value < 0 && sec.size() >= 2) {
    f = sec[1];
    v = -value;  // the section shows the sign itself
  } else if (value == 0 && sec.size() >= 3) {
    f = sec[2];
  }
  if (f == L"@") return General(value);
  if (Lower(f) == L"general") return (value < 0 && sec.size() >= 2 ? L"" : L"") + General(v);
  if (IsDateFormat(f)) return FormatDate(value, f);
  if (f.find(L'E') != std::wstring::npos || f.find(L'e') != std::wstring::npos) {
    int decimals = 0;
    size_t p = f.find(L'.');
    if (p != std::wstring::npos)
      for (size_t i = p + 1; i < f.size() && (f[i] == L'0' || f[i] == L'#'); i++) decimals++;
    char buf[64];
    snprintf(buf, sizeof buf, "%.*E", decimals, v);
    return Widen(buf);
  }
  return FormatPlain(v, f);
}

std::string ZkXlShortestNumber(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string ZkXlDelimitedText(const XlWorkbook& book, const XlSheet& sheet, wchar_t separator) {
  std::string out = "\xEF\xBB\xBF";
  if (sheet.cells.empty()) return out;
  // Rows and columns are written from 1 rather than from the range's first corner, so leading
  // blank ones remain and positions in the text match the sheet.
  const XlRect used = sheet.UsedRange();
  auto field = [&](const XlCell* c) -> std::wstring {
    if (!c) return std::wstring();
    switch (c->type) {
      case XlType::Empty: return std::wstring();
      case XlType::Bool: return c->number != 0 ? L"TRUE" : L"FALSE";
      case XlType::Number: {
        const std::wstring& fmt = book.styles[size_t(c->style)].numFmt;
        // Unformatted numbers go out with their full precision, not shortened as General would
        // show them; formatted ones go out as displayed.
        if (fmt.empty() || Lower(fmt) == L"general") return Widen(ZkXlShortestNumber(c->number));
        return ZkXlFormatNumber(c->number, fmt);
      }
      default: return c->text;
    }
  };
  std::wstring line;
  for (int row = 1; row <= used.row2; row++) {
    line.clear();
    auto it = sheet.cells.lower_bound(XlSheet::Key(row, 1));
    for (int col = 1; col <= used.col2; col++) {
      if (col > 1) line += separator;
      const XlCell* c = nullptr;
      // Cells are ordered by row and then column, so one iterator walks the row beside the column
      // counter and moves just when it matches.
      if (it != sheet.cells.end() && it->first == XlSheet::Key(row, col)) c = &(it++)->second;
      std::wstring f = field(c);
      // A field holding the separator, a quote or a line break is quoted and its quotes are
      // doubled: a"b becomes "a""b".
      if (f.find_first_of(std::wstring(1, separator) + L"\"\r\n") != std::wstring::npos) {
        std::wstring q = L"\"";
        for (wchar_t ch : f) q += ch == L'"' ? L"\"\"" : std::wstring(1, ch);
        f = q + L"\"";
      }
      line += f;
    }
    out += ZkToUtf8(line) + "\r\n";
  }
  return out;
}

}  // namespace zkxl
