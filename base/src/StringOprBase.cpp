// Number-base helpers of CStringOpr: binary, decimal, hexadecimal and
// spreadsheet column letters, in the 32-bit arithmetic of the suite's texts.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "StringOpr.h"

namespace {
// The C runtime's text-to-int: blanks, a sign, digits up to the first other
// character; out-of-range values are clipped to the int range.
int32_t ToInt(const CString& text) {
  const long long v = std::wcstoll(text, NULL, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

CString IntText(int32_t v) {
  CString s;
  s.Format(L"%d", v);
  return s;
}
}  // namespace

CString CStringOpr::BinToDec(CString bin) {
  uint32_t sum = 0;
  const int n = bin.GetLength();
  for (int i = 0; i < n; i++) {
    const int pos = n - 1 - i;
    if (bin[i] != L'0' && pos < 32) sum += static_cast<uint32_t>(1) << pos;
  }
  return IntText(static_cast<int32_t>(sum));
}

CString CStringOpr::DecToBin(CString dec) {
  // A negative number gives its 32-bit two's complement.
  const int32_t v = ToInt(dec);
  uint32_t u = static_cast<uint32_t>(v);
  CString result;
  do {
    result.Insert(0, static_cast<wchar_t>(L'0' + (u % 2)));
    u /= 2;
  } while (u != 0);
  switch (result.GetLength() % 4) {
    case 1: result.Insert(0, L"000"); break;
    case 2: result.Insert(0, L"00"); break;
    case 3: result.Insert(0, L"0"); break;
    default: break;
  }
  return result;
}

CString CStringOpr::BinToHex(CString bin) {
  CString s;
  s.Format(L"%X", static_cast<uint32_t>(ToInt(BinToDec(bin))));
  return s;
}

CString CStringOpr::DecToHex(CString dec) {
  CString s;
  s.Format(L"%X", static_cast<uint32_t>(ToInt(dec)));
  return s;
}

CString CStringOpr::HexToDec(CString hex) {
  // Read as a 32-bit unsigned long (blanks, a sign, an optional 0x, digits up
  // to the first other character); a value beyond 32 bits reads as the maximum.
  const wchar_t* p = hex;
  while (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n') p++;
  bool negative = false;
  if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
  if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && std::iswxdigit(static_cast<wint_t>(p[2]))) p += 2;
  unsigned long long v = 0;
  bool overflow = false;
  for (; std::iswxdigit(static_cast<wint_t>(*p)) && *p < 128; p++) {
    const wchar_t c = *p;
    const int d = c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10;
    v = v * 16 + static_cast<unsigned>(d);
    if (v > 0xFFFFFFFFull) overflow = true;
    if (overflow) v = 0xFFFFFFFFull;
  }
  uint32_t u = static_cast<uint32_t>(v);
  if (overflow) u = 0xFFFFFFFFu;
  else if (negative) u = 0u - u;
  return IntText(static_cast<int32_t>(u));
}

CString CStringOpr::HexToBin(CString hex) { return DecToBin(HexToDec(hex)); }

CString CStringOpr::DecToA2Z(CString dec) {
  long long n = ToInt(dec);
  if (n < 1) n = 2 - n;
  CString result;
  for (;;) {
    const long long r = (n - 1) % 26;
    const long long q = (n - 1) / 26;
    result.Insert(0, static_cast<wchar_t>(L'A' + r));
    if (q == 0) break;
    n = q;
  }
  return result;
}

CString CStringOpr::A2ZToDec(CString letters) {
  // The sum is an int: a column past its range (seven letters from
  // "FXSHRXW" on) saturates at its ends rather than wrapping.
  letters.MakeUpper();
  const long long kBig = LLONG_MAX / 2;  // far beyond the int range, with room to add
  long long sum = 0;
  const int n = letters.GetLength();
  for (int i = 0; i < n; i++) {
    const int k = n - 1 - i;
    const long long weight = k < 13 ? std::llround(std::pow(26.0, k)) : kBig;
    long long term;
    if (__builtin_mul_overflow(static_cast<long long>(letters[i]) - 64, weight, &term))
      term = letters[i] >= 64 ? kBig : -kBig;
    term = std::clamp(term, -kBig, kBig);
    sum = std::clamp(sum + term, -kBig, kBig);
  }
  sum = std::clamp<long long>(sum, INT_MIN, INT_MAX);
  CString s;
  s.Format(L"%d", static_cast<int>(sum));
  return s;
}

double CStringOpr::asinh(double x) { return std::log(x + std::sqrt(x * x + 1)); }
double CStringOpr::acosh(double x) { return std::log(x + std::sqrt(x * x - 1)); }
double CStringOpr::atanh(double x) { return 0.5 * std::log((x + 1) / (1 - x)); }
