#pragma once
// Bills: named values attached to cells, drawing objects, runs and settings.
// BillItem is one entry, BillRecord an ordered list of entries with a name,
// BillRecordArray a list of records with a current selection. Names and
// values compare exactly (case-sensitive, no trimming); lookups take the
// first match in order.
//
// The XML forms take the base library's XML settings file (CXMLFile) by
// value, whose copies share one document; they are written against its
// GetData/SetData interface (that of the INI settings file), so any store
// with that interface serves.
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include "GorselExport.h"

namespace gorsel_bill {

// A default no stored text can hold: tells a missing key from an empty one.
inline CString Missing() { return CString(L"\x01\x02missing\x02\x01"); }

template <class File>
bool HasKey(File& file, const CString& section, const CString& key) {
  return file.GetData((LPCWSTR)section, (LPCWSTR)key, Missing()) != Missing();
}

// prefix + "Item" + i, as "%s%d".
inline CString ItemPrefix(const CString& prefix, INT_PTR i) {
  CString s;
  s.Format(L"%s%d", (LPCWSTR)(prefix + L"Item"), (int)i);
  return s;
}

// The list part of an XML form: P+"/nCount", then element i under ItemPrefix(P, i).
template <class Array, class XmlFile>
void SaveListXML(Array& list, const CString& section, const CString& prefix, XmlFile& file) {
  file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"/nCount"), (int)list.GetSize());
  for (INT_PTR i = 0; i < list.GetSize(); i++) list.ElementAt(i).SaveAllDataToXML(section, ItemPrefix(prefix, i), file);
}
// Replaces the list; reading stops at the first element that is not stored.
template <class Element, class Array, class XmlFile, class IsStored>
void LoadListXML(Array& list, const CString& section, const CString& prefix, XmlFile& file, IsStored isStored) {
  const int count = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"/nCount"), 0);
  list.RemoveAll();
  for (int i = 0; i < count; i++) {
    const CString elementPrefix = ItemPrefix(prefix, i);
    if (!isStored(file, section, elementPrefix)) break;
    Element element;
    element.LoadAllDataToXML(section, elementPrefix, file);
    list.Add(element);
  }
}

}  // namespace gorsel_bill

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

  // The same keys in an XML settings file; a missing key keeps the text.
  template <class XmlFile>
  int SaveAllDataToXML(CString section, CString prefix, XmlFile file) {
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sName"), (LPCWSTR)m_sName);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sValue"), (LPCWSTR)m_sValue);
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sInfo"), (LPCWSTR)m_sInfo);
    return 1;
  }
  template <class XmlFile>
  int LoadAllDataToXML(CString section, CString prefix, XmlFile file) {
    m_sName = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sName"), m_sName);
    m_sValue = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sValue"), m_sValue);
    m_sInfo = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"m_sInfo"), m_sInfo);
    return 1;
  }
  // Whether the file holds any of the item's keys.
  template <class File>
  static bool IsStored(File& file, const CString& section, const CString& prefix) {
    return gorsel_bill::HasKey(file, section, prefix + L"m_sName") ||
           gorsel_bill::HasKey(file, section, prefix + L"m_sValue") ||
           gorsel_bill::HasKey(file, section, prefix + L"m_sInfo");
  }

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

  // XML form: keys P+"/m_sName", P+"/nCount", then item i under P+"Item"+i.
  // Loading empties the items even without a count key. A stored count
  // beyond the items the file holds ends at the first item with no key.
  template <class XmlFile>
  int SaveAllDataToXML(CString section, CString prefix, XmlFile file) {
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"/m_sName"), (LPCWSTR)m_sName);
    gorsel_bill::SaveListXML(*this, section, prefix, file);
    return 1;
  }
  template <class XmlFile>
  int LoadAllDataToXML(CString section, CString prefix, XmlFile file) {
    m_sName = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"/m_sName"), m_sName);
    gorsel_bill::LoadListXML<BillItem>(*this, section, prefix, file, BillItem::IsStored<XmlFile>);
    return 1;
  }
  template <class File>
  static bool IsStoredXML(File& file, const CString& section, const CString& prefix) {
    return gorsel_bill::HasKey(file, section, prefix + L"/m_sName") ||
           gorsel_bill::HasKey(file, section, prefix + L"/nCount");
  }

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

  // XML form: P+"/m_nCurSel", P+"/nCount", then record i under P+"Item"+i.
  template <class XmlFile>
  int SaveAllDataToXML(CString section, CString prefix, XmlFile file) {
    file.SetData((LPCWSTR)section, (LPCWSTR)(prefix + L"/m_nCurSel"), m_nCurSel);
    gorsel_bill::SaveListXML(*this, section, prefix, file);
    return 1;
  }
  template <class XmlFile>
  int LoadAllDataToXML(CString section, CString prefix, XmlFile file) {
    m_nCurSel = file.GetData((LPCWSTR)section, (LPCWSTR)(prefix + L"/m_nCurSel"), m_nCurSel);
    gorsel_bill::LoadListXML<BillRecord>(*this, section, prefix, file, BillRecord::IsStoredXML<XmlFile>);
    return 1;
  }

  // int 0; int selection; int count; each record.
  int ESerialize(CArchive& ar);
};
