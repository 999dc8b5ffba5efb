/*
 * Gives an array of doubles copying, tolerant search, summing and conversion to and from text,
 * while filling, sorting, archiving and printing go to the shared zkbase templates.
 */
#include "DoubleArray.h"

#include <cmath>
#include <cwchar>

#include "NumArrayImpl.h"

CDoubleArray::CDoubleArray() {}
CDoubleArray::CDoubleArray(const CDoubleArray& other) : CArray<double, double>() { Copy(other); }
CDoubleArray::~CDoubleArray() {}

void CDoubleArray::Reset() { RemoveAll(); }

CDoubleArray& CDoubleArray::operator=(const CDoubleArray& other) {
  if (this != &other) Copy(other);
  return *this;
}

CDoubleArray& CDoubleArray::operator=(double value) {
  zkbase::FillAll(*this, value);
  return *this;
}

// Values closer than 1e-7 count as equal, so rounding noise does not hide a match. A negative
// start means 0.
int CDoubleArray::Find(double value, int start) const {
  if (start < 0) start = 0;
  for (INT_PTR i = start; i < GetSize(); i++)
    if (std::fabs(GetAt(i) - value) < 1e-7) return static_cast<int>(i);
  return -1;
}

void CDoubleArray::Sort(int order) { zkbase::ExchangeSort(*this, order); }

// A negative count, or one beyond the size, sums the whole array.
double CDoubleArray::GetSum(int count) const {
  const INT_PTR n = (count < 0 || count >= GetSize()) ? GetSize() : count;
  double sum = 0;
  for (INT_PTR i = 0; i < n; i++) sum += GetAt(i);
  return sum;
}

int CDoubleArray::ESerialize(CArchive& ar) { return zkbase::SerializeNumbers<CDoubleArray, double>(*this, ar); }

CString CDoubleArray::GetDataToString() { return zkbase::NumbersToString(*this); }

// Replaces the contents. A part that wcstod cannot read adds 0.
int CDoubleArray::SetDataByString(CString text) {
  RemoveAll();
  CStringArray parts;
  CStringOpr::SpliteStrToAry(text, L":", parts);
  for (INT_PTR i = 0; i < parts.GetSize(); i++) Add(std::wcstod(parts[i], NULL));
  return 1;
}
