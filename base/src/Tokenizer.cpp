/*
 * Cuts a text into tokens at single delimiter characters and reads them as strings, numbers or
 * truth values. The calls share one position that moves forward only, until SetString or an
 * assignment sets it anew, so tokens must be asked for in the order they are stored. The number
 * and truth readers take their token through Next, which means a token that cannot be read is used
 * up all the same and the default is returned.
 */
#include "Tokenizer.h"

#include <cerrno>
#include <climits>
#include <cwchar>

CTokenizer::CTokenizer() : m_nCurPos(0) {}

CTokenizer::CTokenizer(CString text, CString delimiters)
    : m_sString(text), m_sDelimiter(delimiters), m_nCurPos(0) {}

CTokenizer::CTokenizer(const CTokenizer& other)
    : m_sString(other.m_sString), m_sDelimiter(other.m_sDelimiter), m_nCurPos(other.m_nCurPos) {}

CTokenizer& CTokenizer::operator=(const CTokenizer& other) {
  m_sString = other.m_sString;
  m_sDelimiter = other.m_sDelimiter;
  m_nCurPos = other.m_nCurPos;
  return *this;
}

CTokenizer::~CTokenizer() {}

bool CTokenizer::IsDelimiter(wchar_t ch) const { return m_sDelimiter.Find(ch) >= 0; }

void CTokenizer::SetString(CString text) {
  m_sString = text;
  m_nCurPos = 0;
}

// The position stays, so the delimiters can change in the middle of a text.
void CTokenizer::SetDelimiter(CString delimiters) { m_sDelimiter = delimiters; }

int CTokenizer::HasMoreTokens() { return m_nCurPos < m_sString.GetLength() ? 1 : 0; }

CString CTokenizer::Next() {
  const int len = m_sString.GetLength();
  const int start = m_nCurPos;
  while (m_nCurPos < len) {
    if (IsDelimiter(m_sString[m_nCurPos])) {
      const int end = m_nCurPos++;
      // Neighbouring delimiters give an empty token: "a,,b" reads as "a", "" and "b".
      return m_sString.Mid(start, end - start);
    }
    m_nCurPos++;
  }
  return m_sString.Mid(start, len - start);
}

// Delimiters between the quotes belong to the token; what follows the closing quote is skipped
// through the next delimiter. Without a quote the whole rest is used up and the token is empty.
CString CTokenizer::NextQuoted() {
  const int len = m_sString.GetLength();
  while (m_nCurPos < len && m_sString[m_nCurPos] != L'"') m_nCurPos++;
  if (m_nCurPos < len) m_nCurPos++;
  const int start = m_nCurPos;
  while (m_nCurPos < len && m_sString[m_nCurPos] != L'"') m_nCurPos++;
  CString token = m_sString.Mid(start, m_nCurPos - start);
  if (m_nCurPos < len) m_nCurPos++;
  while (m_nCurPos < len && !IsDelimiter(m_sString[m_nCurPos])) m_nCurPos++;
  if (m_nCurPos < len) m_nCurPos++;
  return token;
}

CString CTokenizer::NextString(int quoted, CString def) {
  if (!HasMoreTokens()) return def;
  return quoted ? NextQuoted() : Next();
}

namespace {

// Leading blanks, optional sign, decimal digits: the part "%d" would scan.
// Out-of-range numbers saturate at the type's bounds.
bool ScanInteger(const CString& token, long long lo, long long hi, long long& out) {
  const wchar_t* s = token.GetString();
  wchar_t* end = nullptr;
  errno = 0;
  long long v = std::wcstoll(s, &end, 10);
  // No digits were found, so the caller falls back to its default.
  if (end == s) return false;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  out = v;
  return true;
}

}  // namespace

int CTokenizer::NextInt(int def) {
  long long v = 0;
  return ScanInteger(Next(), INT_MIN, INT_MAX, v) ? static_cast<int>(v) : def;
}

long CTokenizer::NextLong(long def) {
  long long v = 0;
  return ScanInteger(Next(), LONG_MIN, LONG_MAX, v) ? static_cast<long>(v) : def;
}

float CTokenizer::NextFloat(float def) {
  CString token = Next();
  // A decimal comma is read as a point, which matters only where the comma is not a delimiter.
  token.Replace(L",", L".");
  float v = 0;
  return std::swscanf(token.GetString(), L"%g", &v) == 1 ? v : def;
}

double CTokenizer::NextDouble(double def) {
  CString token = Next();
  token.Replace(L",", L".");
  double v = 0;
  return std::swscanf(token.GetString(), L"%lg", &v) == 1 ? v : def;
}

int CTokenizer::NextBool(int def) {
  const CString token = Next();
  long long v = 0;
  if (ScanInteger(token, LLONG_MIN, LLONG_MAX, v)) return v != 0 ? 1 : 0;
  if (token.CompareNoCase(L"true") == 0) return 1;
  if (token.CompareNoCase(L"false") == 0) return 0;
  return def;
}
