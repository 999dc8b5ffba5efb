#pragma once
// What CIntArray and CDoubleArray share.
#include <afx.h>
#include <afxtempl.h>

#include "StringOpr.h"

namespace zkbase {

template <class A, class T> void FillAll(A& a, T value) {
  for (INT_PTR i = 0; i < a.GetSize(); i++) a[i] = value;
}

// Pairwise exchange sort: equal elements (and NaNs) never move.
template <class A> void ExchangeSort(A& a, int order) {
  const INT_PTR n = a.GetSize();
  for (INT_PTR i = 0; i + 1 < n; i++)
    for (INT_PTR j = i + 1; j < n; j++) {
      const bool swap = order == 0 ? a[i] < a[j] : a[i] > a[j];
      if (swap) {
        auto t = a[i];
        a[i] = a[j];
        a[j] = t;
      }
    }
}

// Elements are read one by one, so a count larger than what the archive
// holds ends in the archive's end-of-file exception, not in a huge block;
// the array changes only when everything was read.
template <class A, class T> int SerializeNumbers(A& a, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(0);
    ar << static_cast<LONG>(a.GetSize());
    for (INT_PTR i = 0; i < a.GetSize(); i++) ar << static_cast<T>(a[i]);
    return 1;
  }
  LONG version = 0;
  ar >> version;
  if (version != 0) return 0;
  LONG count = 0;
  ar >> count;
  // A count of 0 or less holds no elements: the array comes back empty.
  A loaded;
  for (LONG i = 0; i < count; i++) {
    T v;
    ar >> v;
    loaded.Add(v);
  }
  a.Copy(loaded);
  return 1;
}

template <class A> CString NumbersToString(const A& a) {
  CString s;
  for (INT_PTR i = 0; i < a.GetSize(); i++) {
    if (i) s += L':';
    s += CStringOpr::TrimZero(static_cast<double>(a[i]), -1, 1);
  }
  return s;
}

}  // namespace zkbase
