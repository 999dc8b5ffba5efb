#pragma once
// Bills: named values attached to cells, drawing objects, runs and settings.
// BillItem is one entry, BillRecord an ordered list of entries with a name,
// BillRecordArray a list of records with a current selection. Names and
// values compare exactly (case-sensitive, no trimming); lookups take the
// first match in order.
//
// The XML forms (through the base library's XML settings file) come with
// that file class; the INI and archive forms are here.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include "GorselExport.h"

class GORSEL_API BillItem {
 public:
  CString m_sName;
  CString m_sValue;
  CString m_sInfo;  // free annotation; not part of equality

  BillItem();
  BillItem(CString name, CString value, CString info);
  BillItem(CString name, int value, CString info);  // value as "%d"
  BillItem(const BillItem& other);
  BillItem& operator=(const BillItem& other);
  virtual ~BillItem();

  int operator==(const BillItem& other) const;
  int operator!=(const BillItem& other) const { return !(*this == other); }

  // Splits at every separator: parts 0, 1, 2 become name, value and info.
  void SetValue(CString text, CString separator);
  // Part 0 name, 1 value, 2 info; a field without a part keeps its text.
  void SetArray(const CStringArray& parts);

  // Keys P+"m_sName", P+"m_sValue", P+"m_sInfo" of the INI file at path.
  int SaveDataToINI(CString section, CString prefix, CString path);
  int LoadDataToINI(CString section, CString prefix, CString path);

  // int 1; name; value; info. Reads versions 0 (no info) and 1.
  int ESerialize(CArchive& ar);
};

class GORSEL_API BillRecord : public CArray<BillItem, BillItem&> {
 public:
  CString m_sName;

  BillRecord();
  explicit BillRecord(const CStringArray& names);  // one item per name
  BillRecord(const BillRecord& other);
  BillRecord& operator=(const BillRecord& other);
  virtual ~BillRecord();

  // Same items (names and values) in the same order; the record names and
  // the infos are not compared.
  int operator==(const BillRecord& other) const;
  int operator!=(const BillRecord& other) const { return !(*this == other); }

  void Reset();
  int GetValueByName(CString name, CString& value) const;
  CString GetValueByName(CString name) const;
  int FindByName(CString name) const;
  int GetNameByValue(CString value, CString& name) const;
  CString GetNameByValue(CString value) const;
  void GetMap(CMap<CString, LPCTSTR, CString, LPCTSTR>& map) const;
  // kind 0 names, 1 values, 2 infos; 1 when the list is not empty.
  int GetDataList(CStringArray& list, int kind) const;
  void DelItemByName(CString name);
  // Sets the first item of that name (every one when all is nonzero); a
  // missing name is appended. 1 when the name existed and all was nonzero.
  int SetValueByName(CString name, CString value, int all);

  // Keys P+"m_sName", P+"nCount", then item i under P+"Item"+i. Loading a
  // file without the count key leaves the record as it was.
  int SaveDataToINI(CString section, CString prefix, CString path);
  int LoadDataToINI(CString section, CString prefix, CString path);

  // int 0; name; int count; each item.
  int ESerialize(CArchive& ar);
};

class GORSEL_API BillRecordArray : public CArray<BillRecord, BillRecord&> {
 public:
  int m_nCurSel;  // not bounded by the number of records

  BillRecordArray();
  BillRecordArray(const BillRecordArray& other);
  BillRecordArray& operator=(const BillRecordArray& other);
  virtual ~BillRecordArray();

  int operator==(const BillRecordArray& other) const;
  int operator!=(const BillRecordArray& other) const { return !(*this == other); }

  void Reset();
  // int 0; int selection; int count; each record.
  int ESerialize(CArchive& ar);
};
