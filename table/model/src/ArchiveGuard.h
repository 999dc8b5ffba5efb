#pragma once
// Guards of the table library's archive forms: no exception leaves an
// ESerialize, and a stored count must fit in the bytes that are left.
#include <afx.h>

namespace gorsel {

// The most cells (and, for text, lines) a table read from outside (an
// archive or a text file) may hold: about 800 MB of cells.
const long long kMaxCells = 1 << 20;

// Reads an int count; refuses a negative one and one whose elements, each
// at least minBytes long, cannot be in what is left of the archive.
inline bool ReadCount(CArchive& ar, int& n, unsigned minBytes) {
  ar >> n;
  if (n < 0) return false;
  const ULONGLONG left = ar.ZkBytesLeft();
  return (ULONGLONG)n * minBytes <= left;
}

// Writes an element count then each element's own form.
template <class A>
bool StoreElements(CArchive& ar, A& arr) {
  ar << (int)arr.GetSize();
  for (INT_PTR i = 0; i < arr.GetSize(); i++)
    if (!arr.ElementAt(i).ESerialize(ar)) return false;
  return true;
}

// Reads a checked count and that many elements of type T, appending each;
// an element that fails to read is not kept.
template <class T, class A>
bool LoadElements(CArchive& ar, A& arr, unsigned minBytes) {
  int count = 0;
  if (!ReadCount(ar, count, minBytes)) return false;
  // Room for a sane count at once; a hostile one still grows step by step.
  arr.SetSize(arr.GetSize(), count < 4096 ? count : 4096);
  bool ok = true;
  for (int i = 0; i < count && ok; i++) {
    const INT_PTR at = arr.GetSize();
    arr.SetSize(at + 1);
    T& item = arr.ElementAt(at);
    if (!item.ESerialize(ar)) {
      arr.RemoveAt(at);
      ok = false;
    }
  }
  arr.SetSize(arr.GetSize(), 0);
  return ok;
}

// The archive form of a list: version 0, then its elements. Reading
// refuses another version, then empties the list (clear) before the
// elements come.
template <class T, class A, class Clear>
int SerializeList(CArchive& ar, A& arr, unsigned minBytes, Clear clear) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)0;
      return StoreElements(ar, arr);
    }
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    clear();
    return LoadElements<T>(ar, arr, minBytes);
  });
}

// Smallest stored sizes of the elements (an empty text takes one byte).
const unsigned kMinCellID = 12;
const unsigned kMinUnion = 16;
const unsigned kMinCell = 40;
const unsigned kMinRow = 8;
const unsigned kMinCellParam = 21;
const unsigned kMinBillItem = 7;
const unsigned kMinBillRecord = 9;

}  // namespace gorsel
