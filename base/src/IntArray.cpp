/*
 * Gives an array of LONG values copying, exact search and conversion to and from text, while
 * filling, sorting, archiving and printing go to the shared zkbase templates.
 */
#include "IntArray.h"

#include <cwchar>

#include "NumArrayImpl.h"

CIntArray::CIntArray() {}
CIntArray::CIntArray(const CIntArray& other) : CArray<LONG, LONG>() { Copy(other); }
CIntArray::~CIntArray() {}

void CIntArray::Reset() { RemoveAll(); }

CIntArray& CIntArray::operator=(const CIntArray& other) {
  if (this != &other) Copy(other);
  return *this;
}

CIntArray& CIntArray::operator=(LONG value) {
  zkbase::FillAll(*this, value);
  return *this;
}

// Returns the first position at or after start, or -1; a negative start means 0.
int CIntArray::Find(LONG value, int start) const {
  if (start < 0) start = 0;
  for (INT_PTR i = start; i < GetSize(); i++)
    if (GetAt(i) == value) return static_cast<int>(i);
  return -1;
}

void CIntArray::Sort(int order) { zkbase::ExchangeSort(*this, order); }

int CIntArray::ESerialize(CArchive& ar) { return zkbase::SerializeNumbers<CIntArray, LONG>(*this, ar); }

CString CIntArray::GetDataToString() { return zkbase::NumbersToString(*this); }

// Replaces the contents; a part without leading digits adds 0.
int CIntArray::SetDataByString(CString text) {
  RemoveAll();
  CStringArray parts;
  CStringOpr::SpliteStrToAry(text, L":", parts);
  for (INT_PTR i = 0; i < parts.GetSize(); i++) {
    // As the C library reads an int: clipped to the 32-bit range.
    long long v = std::wcstoll(parts[i], NULL, 10);
    // Parsing in 64 bits first lets 3000000000 end as 2147483647 instead of wrapping to a negative
    // number.
    if (v > 2147483647LL) v = 2147483647LL;
    if (v < -2147483647LL - 1) v = -2147483647LL - 1;
    Add(static_cast<LONG>(v));
  }
  return 1;
}
