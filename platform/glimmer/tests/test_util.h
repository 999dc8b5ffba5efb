#pragma once
// Archive helpers for the tests: store into bytes, load from bytes.
#include <afx.h>

#include <string>
#include <vector>

#include "Glimmerdock.h"

typedef std::vector<BYTE> Bytes;

template <class F>
Bytes StoreBytes(F f) {
  CMemFile mf;
  {
    CArchive ar(&mf, CArchive::store);
    f(ar);
    ar.Close();
  }
  Bytes out((size_t)mf.GetLength());
  mf.SeekToBegin();
  if (!out.empty()) mf.Read(out.data(), (UINT)out.size());
  return out;
}

// Runs f on a loading archive over the bytes; f's result, or 0 when the
// archive itself threw.
template <class F>
int LoadBytes(const Bytes& b, F f) {
  Bytes copy(b);
  if (copy.empty()) copy.reserve(1);
  CMemFile mf(copy.empty() ? nullptr : copy.data(), (UINT)copy.size());
  try {
    CArchive ar(&mf, CArchive::load);
    int r = f(ar);
    return r;
  } catch (CException* e) {
    e->Delete();
    return -1;  // an exception escaped: the tests treat this as a failure
  }
}

inline std::string TempDir() {
  std::string d = ::testing::TempDir();
  if (!d.empty() && d.back() == '/') d.pop_back();
  return d;
}

inline CString TempPath(const char* name) { return CString((TempDir() + "/" + name).c_str()); }
