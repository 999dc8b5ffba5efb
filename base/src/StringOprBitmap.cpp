// The BITMAP archive piece of CStringOpr.
#include <afxwin.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ArchiveRead.h"
#include "StringOpr.h"

using zkbase::ReadExactly;
using zkbase::WriteBlock;

// Stores or loads a BITMAP as four LONGs, two WORDs and then height times row-size bytes of
// pixels. Both directions must keep this order and these widths. After loading, bmBits is a malloc
// block for the caller to free, or NULL without pixels; the previous pointer is overwritten, not
// released.
int CStringOpr::ESerialize(CArchive& ar, BITMAP& bitmap) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(bitmap.bmType) << static_cast<LONG>(bitmap.bmWidth) << static_cast<LONG>(bitmap.bmHeight)
       << static_cast<LONG>(bitmap.bmWidthBytes);
    ar << static_cast<WORD>(bitmap.bmPlanes) << static_cast<WORD>(bitmap.bmBitsPixel);
    if (bitmap.bmHeight > 0 && bitmap.bmWidthBytes > 0) {
      // Widened before multiplying, since 70000 rows of 70000 bytes exceed 32 bits.
      const unsigned long long n =
          static_cast<unsigned long long>(bitmap.bmHeight) * static_cast<unsigned long long>(bitmap.bmWidthBytes);
      if (bitmap.bmBits) {
        WriteBlock(ar, bitmap.bmBits, n);
      } else {
        // No pixels in memory: zero rows keep the stored form whole.
        const std::vector<char> zeros(static_cast<size_t>(bitmap.bmWidthBytes), 0);
        // Writing row by row needs just one row of zeros in memory.
        for (LONG r = 0; r < bitmap.bmHeight; r++) WriteBlock(ar, zeros.data(), zeros.size());
      }
    }
    return 1;
  }
  LONG type = 0, width = 0, height = 0, widthBytes = 0;
  WORD planes = 0, bitsPixel = 0;
  ar >> type >> width >> height >> widthBytes;
  ar >> planes >> bitsPixel;
  void* bits = NULL;
  // A height or row size below 1 stores no pixels; the values stay as read.
  if (height > 0 && widthBytes > 0) {
    std::vector<unsigned char> data;
    ReadExactly(ar, data, static_cast<unsigned long long>(height) * static_cast<unsigned long long>(widthBytes));
    bits = std::malloc(data.size());
    if (!bits) AfxThrowMemoryException();
    std::memcpy(bits, data.data(), data.size());
  }
  // The fields are set last, so an exception while reading or allocating leaves the caller's
  // bitmap unchanged.
  bitmap.bmType = type;
  bitmap.bmWidth = width;
  bitmap.bmHeight = height;
  bitmap.bmWidthBytes = widthBytes;
  bitmap.bmPlanes = planes;
  bitmap.bmBitsPixel = bitsPixel;
  bitmap.bmBits = bits;
  return 1;
}

