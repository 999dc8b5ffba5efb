#pragma once
// Archive helpers of the table tests: store an object into bytes, load it
// from bytes, and build byte fixtures by hand.
#include <afx.h>

#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

template <class T>
Bytes StoreBytes(T& obj, int* result = nullptr) {
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    const int r = obj.ESerialize(ar);
    if (result) *result = r;
    ar.Close();
  }
  Bytes out((size_t)mem.GetLength());
  mem.SeekToBegin();
  if (!out.empty()) mem.Read(out.data(), (UINT)out.size());
  return out;
}

// Loads from the bytes; left (optional) receives the bytes not consumed.
template <class T>
int LoadBytes(T& obj, const Bytes& bytes, size_t* left = nullptr) {
  Bytes copy(bytes);
  copy.push_back(0);  // never a null buffer; the extra byte is not part of the file
  CMemFile mem(copy.data(), (UINT)bytes.size());
  int r;
  {
    CArchive ar(&mem, CArchive::load);
    r = obj.ESerialize(ar);
    if (left) {
      unsigned char tmp[256];
      size_t n = 0, got;
      while ((got = ar.Read(tmp, sizeof tmp)) > 0) n += got;
      *left = n;
    }
    ar.Close();
  }
  return r;
}

// A hand-made archive: ints and doubles little-endian, texts as MFC writes
// a wide string (FF FE FF, a length byte, UTF-16LE).
struct Fixture {
  Bytes b;
  Fixture& i(int v) {
    for (int k = 0; k < 4; k++) b.push_back((unsigned char)((unsigned)v >> (8 * k)));
    return *this;
  }
  Fixture& d(double v) {
    unsigned char raw[8];
    std::memcpy(raw, &v, 8);
    b.insert(b.end(), raw, raw + 8);
    return *this;
  }
  Fixture& s(const wchar_t* text) {
    const size_t n = std::wcslen(text);
    b.push_back(0xFF);
    b.push_back(0xFE);
    b.push_back(0xFF);
    b.push_back((unsigned char)n);  // the tests use texts below 255 units
    for (size_t k = 0; k < n; k++) {
      b.push_back((unsigned char)(text[k] & 0xFF));
      b.push_back((unsigned char)((text[k] >> 8) & 0xFF));
    }
    return *this;
  }
  Fixture& raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Fixture& byte(unsigned char v) {
    b.push_back(v);
    return *this;
  }
};

// The stored form of a value of the geometry library (its own layout).
template <class T>
Bytes Form(T value) {
  return StoreBytes(value);
}
