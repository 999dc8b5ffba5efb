// Number texts of CStringOpr: the digits written here are part of the
// suite's stored texts (points, number arrays, script values).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>

#include "StringOpr.h"

namespace {
// printf of the C runtime into a wide text (numbers only, so ASCII).
CString PrintF(const char* format, ...) {
  char small[128];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return CString();
  // The comparison is strict because n leaves out the NUL: a text of 128 characters would lose its
  // last one in the small buffer.
  if (n < static_cast<int>(sizeof small)) return CString(small);
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first vsnprintf has used up the argument list, so it must be started again. This path
  // serves long results: 1e300 with "%f" takes 308 characters.
  va_start(ap, format);
  std::vsnprintf(&big[0], big.size(), format, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  return CString(big.c_str());
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
}  // namespace

CString CStringOpr::TrimZero(double value, int decimals, int mode) {
  CString text = decimals >= 0 ? PrintF("%.*f", decimals, value) : PrintF("%f", value);
  // Mode 1 trims whatever the decimals, mode 2 only when decimals is -1. So 2.5 with -1 and mode 2
  // goes from "2.500000" to "2.5".
  if (mode == 1 || (mode == 2 && decimals == -1)) text = TrimZero(text);
  return text;
}

CString CStringOpr::TrimZero(CString text) {
  // Without a point the zeros at the end carry value, so "100" must stay. "100.00" loses its zeros
  // first and then the point.
  if (text.Find(L'.') < 0) return text;
  text.TrimRight(L'0');
  text.TrimRight(L'.');
  return text;
}

CString CStringOpr::FormatString(double value, int width, int decimals, int zeroPad) {
  if (width < 0) return TrimZero(value, decimals, zeroPad ? 0 : 1);
  // "%g" keeps six significant digits. The width is a minimum: 8 with width 3 and zeroPad gives
  // "008", while 1234 is not cut.
  if (decimals < 0) return zeroPad ? PrintF("%0*g", width, value) : PrintF("%*g", width, value);
  return zeroPad ? PrintF("%0*.*f", width, decimals, value) : PrintF("%*.*f", width, decimals, value);
}

// The sign and the point are reported even when the text is refused after some digits. Positions
// count from the start of the text, sign included: "-1.5" gives pointPos 2. With a second point,
// pointPos is that of the second.
int CStringOpr::IsInteger(const wchar_t* text, int allowPoint, int* negative, int* pointPos) {
  int neg = 0;
  int i = 0;
  if (text && text[0] == L'-') {
    neg = 1;
    i = 1;
  }
  if (negative) *negative = neg;
  int counted = 0, point = -1, points = 0;
  bool stopped = false;
  for (; text && text[i]; i++) {
    const wchar_t c = text[i];
    if (IsDigit(c)) {
      counted++;
    } else if (allowPoint && c == L'.') {
      point = i;
      if (++points > 1) {
        stopped = true;
        break;
      }
      counted++;
    } else {
      stopped = true;
      break;
    }
  }
  if (counted == 0) {
    if (pointPos) *pointPos = -1;
    return 0;
  }
  if (pointPos) *pointPos = point;
  return stopped ? 0 : 1;
}

int CStringOpr::IsAlpha(const wchar_t* text) {
  if (!text || !*text) return 0;
  for (; *text; text++)
    if (!std::iswalpha(static_cast<wint_t>(*text))) return 0;
  return 1;
}

int CStringOpr::IsIntegerOrAlpha(const wchar_t* text) {
  // Digits and letters both pass.
  if (!text || !*text) return 0;
  for (; *text; text++)
    if (!IsDigit(*text) && !std::iswalpha(static_cast<wint_t>(*text))) return 0;
  return 1;
}

// A decimal constant: an optional '-', digits with at most one point in the
// mantissa, and an optional exponent mark with a sign and digits only.
int CStringOpr::IsConstant(const wchar_t* text, int* isInteger) {
  if (!text) return 0;
  CString s(text);
  s.TrimRight(L"\r\n \t");
  const int n = s.GetLength();
  if (n == 0) return 0;
  const wchar_t first = s[0];
  int stop;
  int points = 0;
  // stop is where the backward scan ends, so a first '-' or '.' judged here is not met again
  // below.
  if (IsDigit(first)) {
    stop = 0;
  } else if (first == L'-' && n >= 2 && s[1] != L'.') {
    stop = 1;
  } else if (first == L'.' && n >= 2) {
    stop = 1;
    points = 1;  // a leading point is a point all the same
  } else {
    return 0;
  }
  int marks = 0;
  for (int i = n - 1; i >= stop; i--) {
    const wchar_t c = s[i];
    if (c == L'+' || c == L'-') {
      if (i == 0 || (s[i - 1] != L'e' && s[i - 1] != L'E')) return 0;
    } else if (c == L'.') {
      points++;
    } else if (c == L'e' || c == L'E') {
      // The mark needs a written sign: "1e+5" passes and "1e5" does not.
      if (i == n - 1 || (s[i + 1] != L'+' && s[i + 1] != L'-')) return 0;
      marks++;
    } else if (!IsDigit(c)) {
      return 0;
    }
  }
  if (marks > 1) return 0;
  if (marks == 1) {
    int e = s.Find(L'e');
    if (e < 0) e = s.Find(L'E');
    if (isInteger) *isInteger = 0;
    const CString mantissa = s.Left(e);
    // Two characters are skipped, the mark and its sign: "1.5e+10" splits at 3 into "1.5" and
    // "10". Neither part holds a mark, so the recursion goes one level deep, and it also counts
    // the points of each part separately.
    const CString exponent = s.Mid(e + 2);
    int exponentInteger = 0;
    if (!IsConstant(mantissa, NULL)) return 0;
    if (!IsConstant(exponent, &exponentInteger)) return 0;
    // An exponent with a point is refused, as in "1e+1.5".
    return exponentInteger ? 1 : 0;
  }
  if (points > 1) return 0;
  if (isInteger) *isInteger = points == 0 ? 1 : 0;
  return 1;
}

int CStringOpr::IsOperator(wchar_t ch) {
  return ch == L'+' || ch == L'-' || ch == L'*' || ch == L'/' || ch == L'^' || ch == L'%';
}
int CStringOpr::IsForeBracket(wchar_t ch) { return ch == L'(' || ch == L'[' || ch == L'{'; }
int CStringOpr::IsBackBracket(wchar_t ch) { return ch == L')' || ch == L']' || ch == L'}'; }
int CStringOpr::IsDerivative(wchar_t ch) { return ch == L'\'' || ch == L'"'; }

const wchar_t* CStringOpr::SkipVoidCharacters(const wchar_t* text) {
  if (!text) return text;
  while (*text == L' ' || *text == L'\t' || *text == L'\r' || *text == L'\n') text++;
  return text;
}

wchar_t* CStringOpr::SkipVoidCharacters(wchar_t* text) {
  return const_cast<wchar_t*>(SkipVoidCharacters(static_cast<const wchar_t*>(text)));
}

CString CStringOpr::PreBackString(CString text, double step) {
  // Rounds halves away from zero, since the cast cuts towards zero: 2.5 gives 3 and -2.5 gives -3.
  // The rounded step serves letters only; numbers use step as it is.
  const int n = static_cast<int>(step >= 0 ? step + 0.5 : step - 0.5);
  if (IsAlpha(text)) {
    const long long column = std::wcstoll(A2ZToDec(text), NULL, 10) + n;
    const CString letters = DecToA2Z(TrimZero(static_cast<double>(column), -1, 1));
    CString result;
    for (int i = 0; i < letters.GetLength(); i++) {
      wchar_t c = letters[i];
      // Case is taken over position by position from the old text; a letter beyond its end stays
      // as DecToA2Z wrote it.
      if (i < text.GetLength() && std::iswlower(static_cast<wint_t>(text[i])))
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
      result += c;
    }
    return result;
  }
  if (IsInteger(text, 1)) {
    // The width before the point keeps leading zeros: "007" with step 1 has width 3 and gives
    // "008", and "9" grows to "10".
    int width = text.Find(L'.');
    if (width < 0) width = text.GetLength();
    return FormatString(std::wcstod(text, NULL) + step, width, -1, 1);
  }
  return text;
}
