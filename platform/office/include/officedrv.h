#pragma once
// Shared by the Excel and Word client classes.
#include <afxdisp.h>

// What InvokeHelper writes for a result type: VT_I4 is 32 bits, so a `long`
// result is read into a LONG first (a negative value would otherwise come
// back as a large positive one).
template <class T>
struct ZkDispResult {
  typedef T stored;
};
template <>
struct ZkDispResult<long> {
  typedef LONG stored;
};
