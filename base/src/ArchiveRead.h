#pragma once
// Reading and writing raw blocks through an archive.
#include <afx.h>

#include <vector>

namespace zkbase {

// Reads n bytes in blocks, so that a size larger than what the archive holds
// ends in its end-of-file exception after at most that much memory.
inline void ReadExactly(CArchive& ar, std::vector<unsigned char>& out, unsigned long long n) {
  out.clear();
  const unsigned long long kBlock = 1 << 16;
  while (out.size() < n) {
    const size_t want = static_cast<size_t>(n - out.size() < kBlock ? n - out.size() : kBlock);
    const size_t at = out.size();
    out.resize(at + want);
    const UINT got = ar.Read(out.data() + at, static_cast<UINT>(want));
    if (got < want) AfxThrowArchiveException(CArchiveException::endOfFile);
  }
}

inline void WriteBlock(CArchive& ar, const void* data, unsigned long long n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const UINT chunk = n > (1u << 30) ? (1u << 30) : static_cast<UINT>(n);
    ar.Write(p, chunk);
    p += chunk;
    n -= chunk;
  }
}

}  // namespace zkbase
