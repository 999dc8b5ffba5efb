#pragma once
// Table parts: a snapshot of a table (or of a range of it) with the place
// in the grid it belongs to; the grid keeps its undo steps as parts.
#include "TableParam.h"

class GORSEL_API CTablePartParam : public CTableParam {
 public:
  int nRow;       // first row of the place, -1
  int nCol;       // first column of the place, -1
  int nWhole;     // 1: the whole table, not a range
  CString sName;
  double dParam1, dParam2;  // 0.0, 0.0
  int nParam1, nParam2;     // 1, 0

  CTablePartParam();
  CTablePartParam(const CTablePartParam& o);
  // Takes the cells over: a growing list of kept parts (the grid's undo
  // steps) moves its parts instead of copying every table.
  CTablePartParam(CTablePartParam&& o);
  CTablePartParam& operator=(const CTablePartParam& o);
  CTablePartParam& operator=(const CTableParam& o);  // the table only
  virtual ~CTablePartParam() {}

  // Equal tables; the part's own fields take no part.
  int operator==(const CTablePartParam& o) const;
  int operator!=(const CTablePartParam& o) const { return !(*this == o); }

  // The table's archive, then int 0, row, column, whole, name, the two
  // reals and the two ints.
  int ESerialize(CArchive& ar);
};

class GORSEL_API TablePartParamArray : public CArray<CTablePartParam, const CTablePartParam&> {
 public:
  TablePartParamArray() {}
  TablePartParamArray(const TablePartParamArray& o);
  TablePartParamArray& operator=(const TablePartParamArray& o);
  virtual ~TablePartParamArray() { Reset(); }

  int operator==(const TablePartParamArray& o) const;
  int operator!=(const TablePartParamArray& o) const { return !(*this == o); }

  void Reset() { RemoveAll(); }
  void GetAllName(CStringArray& names) const;
  // A copy of the first part of that name (case-sensitive); a default part
  // when there is none.
  CTablePartParam GetItemByName(CString name) const;

  // int 0; int count; each part. A failed part ends the read with 0.
  int ESerialize(CArchive& ar);
  // The part-list file. ReadFile answers 1 after reading the whole list;
  // 0, the list unchanged, on every failure. SaveFile: 1 saved, 0 failed.
  int ReadFile(const wchar_t* path);
  int SaveFile(const wchar_t* path);
};
