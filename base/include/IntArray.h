#pragma once
// CIntArray: a growable array of 32-bit signed integers with search, sort,
// a versioned archive form and a text form ("1:-2:30").
#include <afx.h>
#include <afxtempl.h>
#include "BasaluneExport.h"

class BASALUNE_API CIntArray : public CArray<LONG, LONG> {
 public:
  CIntArray();
  CIntArray(const CIntArray& other);
  virtual ~CIntArray();

  void Reset();
  CIntArray& operator=(const CIntArray& other);
  // Sets every element to value; the size stays.
  CIntArray& operator=(LONG value);
  // First index from start (a negative start counts as 0), -1 when none.
  int Find(LONG value, int start = 0) const;
  // order 0 descending, any other value ascending.
  void Sort(int order);
  // Version 0, count, elements (little-endian). 0 when a loaded version is
  // not 0 or the count is negative; the array is then unchanged.
  int ESerialize(CArchive& ar);
  virtual CString GetDataToString();
  virtual int SetDataByString(CString text);
};
