#pragma once
// Shared pieces of the stored forms (see FORMATS.md).
#include <afx.h>

#include <vector>

namespace glimmer {

// Images nest through block contents; deeper input is refused.
const int kMaxDepth = 16;

// A count must fit in the bytes left, each element taking at least
// minBytes, before anything is made for it.
inline bool ReadCount(CArchive& ar, int& n, unsigned minBytes = 1) {
  ar >> n;
  if (n < 0 || n > kZkArchiveMaxCount) return false;
  ar.ZkCheckCount((ULONGLONG)n, minBytes);
  return true;
}

// One field either way.
template <class T>
void Ser(CArchive& ar, T& v) {
  if (ar.IsStoring())
    ar << v;
  else
    ar >> v;
}

// Every real of a stored image or style is a coordinate, size, angle or
// factor: finite only.
inline void Ser(CArchive& ar, double& v) {
  if (ar.IsStoring())
    ar << v;
  else
    ar.ZkReadFinite(v);
}

// A version first: 1..current accepted.
inline bool ReadVersion(CArchive& ar, int& v, int current) {
  ar >> v;
  return v >= 1 && v <= current;
}

template <class A>
bool SerializeDoubles(CArchive& ar, A& a) {
  if (ar.IsStoring()) {
    ar << (int)a.GetSize();
    for (INT_PTR i = 0; i < a.GetSize(); ++i) ar << a[i];
    return true;
  }
  int n;
  if (!ReadCount(ar, n, sizeof(double))) return false;
  a.RemoveAll();
  for (int i = 0; i < n; ++i) {
    double d;
    ar.ZkReadFinite(d);
    a.Add(d);
  }
  return true;
}

// Fields of a one-line text form; an empty text is one empty field.
inline std::vector<CString> SplitChar(const CString& text, wchar_t sep) {
  std::vector<CString> out;
  int start = 0;
  for (;;) {
    int i = text.Find(sep, start);
    if (i < 0) {
      out.push_back(text.Mid(start));
      break;
    }
    out.push_back(text.Mid(start, i - start));
    start = i + 1;
  }
  return out;
}

}  // namespace glimmer
