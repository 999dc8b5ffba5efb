#pragma once
// CDoubleArray: a growable array of doubles with search (within 1e-7), sort,
// sum, a versioned archive form and a text form ("0.5:2").
#include <afx.h>
#include <afxtempl.h>
#include "BasaluneExport.h"

class BASALUNE_API CDoubleArray : public CArray<double, double> {
 public:
  CDoubleArray();
  CDoubleArray(const CDoubleArray& other);
  virtual ~CDoubleArray();

  void Reset();
  CDoubleArray& operator=(const CDoubleArray& other);
  CDoubleArray& operator=(double value);
  int Find(double value, int start = 0) const;
  void Sort(int order);
  // The sum of the first count elements; a negative count, or one not below
  // the size, sums all.
  double GetSum(int count = -1) const;
  int ESerialize(CArchive& ar);
  virtual CString GetDataToString();
  virtual int SetDataByString(CString text);
};
