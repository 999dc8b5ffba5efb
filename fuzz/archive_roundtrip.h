#pragma once
// Archive helpers of the harnesses: load an object from bytes, store it into
// bytes, and the round trip every archive harness checks.
#include <afx.h>

#include "harness.h"

namespace zkfuzz {

// Runs f on a loading archive over the bytes; 0 when the archive threw.
template <class F>
int LoadWith(const std::string& bytes, F f) {
  std::string copy(bytes);
  copy.push_back(0);  // never a null buffer
  CMemFile mem(reinterpret_cast<BYTE*>(&copy[0]), (UINT)bytes.size());
  try {
    CArchive ar(&mem, CArchive::load);
    return f(ar);
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
}

template <class F>
std::string StoreWith(F f) {
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    f(ar);
    ar.Close();
  }
  std::string out((size_t)mem.GetLength(), '\0');
  mem.SeekToBegin();
  if (!out.empty()) mem.Read(&out[0], (UINT)out.size());
  return out;
}

template <class T>
std::string Store(T& obj) {
  return StoreWith([&](CArchive& ar) { obj.ESerialize(ar); });
}

// What the reader accepts is written, read again and written again: the
// second reading must succeed and both writings must be the same bytes.
template <class T>
void RoundTrip(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  T first;
  if (!LoadWith(in, [&](CArchive& ar) { return first.ESerialize(ar); })) return;
  const std::string once = Store(first);
  T second;
  ZK_FUZZ_EXPECT(LoadWith(once, [&](CArchive& ar) { return second.ESerialize(ar); }));
  ZK_FUZZ_EXPECT(Store(second) == once);
}

template <class T>
void AddSeed(std::vector<std::string>& seeds, T obj) {
  seeds.push_back(Store(obj));
}

}  // namespace zkfuzz
