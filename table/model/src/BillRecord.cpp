// Bill items, records and record lists.
#include "BillRecord.h"

#include <DataFile.h>
#include <StringOpr.h>

#include "ArchiveGuard.h"

// --- BillItem ----------------------------------------------------------------

BillItem::BillItem() {}

BillItem::BillItem(CString name, CString value, CString info) : m_sName(name), m_sValue(value), m_sInfo(info) {}

// The number is kept as decimal text, so 12 becomes "12" and later comparisons and lookups treat
// it like any other text value.
BillItem::BillItem(CString name, int value, CString info) : m_sName(name), m_sInfo(info) {
  m_sValue.Format(L"%d", value);
}

BillItem::BillItem(const BillItem& other) : m_sName(other.m_sName), m_sValue(other.m_sValue), m_sInfo(other.m_sInfo) {}

BillItem& BillItem::operator=(const BillItem& other) {
  if (this != &other) {
    m_sName = other.m_sName;
    m_sValue = other.m_sValue;
    m_sInfo = other.m_sInfo;
  }
  return *this;
}

BillItem::~BillItem() {}

// The info text takes no part, so two items that differ only in m_sInfo are equal. The record and
// list comparisons below build on this and ignore it too.
int BillItem::operator==(const BillItem& other) const {
  return m_sName == other.m_sName && m_sValue == other.m_sValue;
}

void BillItem::SetValue(CString text, CString separator) {
  CStringArray parts;
  CStringOpr::SpliteStrToAry(text, separator, parts);
  SetArray(parts);
}

// A part that is missing leaves its field as it was: two parts replace the name and the value and
// keep the old info. Parts after the third are dropped.
void BillItem::SetArray(const CStringArray& parts) {
  if (parts.GetSize() > 0) m_sName = parts[0];
  if (parts.GetSize() > 1) m_sValue = parts[1];
  if (parts.GetSize() > 2) m_sInfo = parts[2];
}

int BillItem::SaveDataToINI(CString section, CString prefix, CString path) {
  CDataFile file(path);
  file.SetData(section, prefix + L"m_sName", (LPCWSTR)m_sName);
  file.SetData(section, prefix + L"m_sValue", (LPCWSTR)m_sValue);
  file.SetData(section, prefix + L"m_sInfo", (LPCWSTR)m_sInfo);
  return 1;
}

// Each field passes its present value as the fallback, so set the fields to the wanted defaults
// before the call.
int BillItem::LoadDataToINI(CString section, CString prefix, CString path) {
  CDataFile file(path);
  m_sName = file.GetData(section, prefix + L"m_sName", m_sName);
  m_sValue = file.GetData(section, prefix + L"m_sValue", m_sValue);
  m_sInfo = file.GetData(section, prefix + L"m_sInfo", m_sInfo);
  return 1;
}

// Version 1 added the info text at the end. A version 0 archive is still read, and m_sInfo then
// keeps the value it had before the call; any other version is refused before a field changes.
int BillItem::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)1 << m_sName << m_sValue << m_sInfo;
      return true;
    }
    int version = 0;
    ar >> version;
    if (version != 0 && version != 1) return false;
    ar >> m_sName >> m_sValue;
    if (version >= 1) ar >> m_sInfo;
    return true;
  });
}

// --- BillRecord ----------------------------------------------------------------

using gorsel_bill::ItemPrefix;

BillRecord::BillRecord() {}

// Makes one item per name with an empty value and info; repeated names give repeated items.
BillRecord::BillRecord(const CStringArray& names) {
  for (INT_PTR i = 0; i < names.GetSize(); i++) {
    // Add takes a non-const BillItem&, so the item has to be a named variable; a temporary would
    // not bind.
    BillItem item(names[i], CString(), CString());
    Add(item);
  }
}

BillRecord::BillRecord(const BillRecord& other) : CArray<BillItem, BillItem&>() { *this = other; }

BillRecord& BillRecord::operator=(const BillRecord& other) {
  if (this != &other) {
    m_sName = other.m_sName;
    Copy(other);
  }
  return *this;
}

BillRecord::~BillRecord() {}

// Compares the items pairwise, so order counts. The record's own m_sName is not compared.
int BillRecord::operator==(const BillRecord& other) const {
  if (GetSize() != other.GetSize()) return 0;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i) != other.GetAt(i)) return 0;
  return 1;
}

void BillRecord::Reset() {
  m_sName.Empty();
  RemoveAll();
}

// The match is exact and case-sensitive, and the first of several items with the same name wins.
// The other name lookups rely on this, with -1 meaning none.
int BillRecord::FindByName(CString name) const {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).m_sName == name) return (int)i;
  return -1;
}

// When the name is absent the result is 0 and value keeps what the caller put there, so it can be
// preset with a default.
int BillRecord::GetValueByName(CString name, CString& value) const {
  const int i = FindByName(name);
  if (i < 0) return 0;
  value = GetAt(i).m_sValue;
  return 1;
}

// An absent name and a stored empty value both come back as an empty text; use the two-argument
// form to tell them apart.
CString BillRecord::GetValueByName(CString name) const {
  CString value;
  GetValueByName(name, value);
  return value;
}

int BillRecord::GetNameByValue(CString value, CString& name) const {
  for (INT_PTR i = 0; i < GetSize(); i++) {
    if (GetAt(i).m_sValue == value) {
      name = GetAt(i).m_sName;
      return 1;
    }
  }
  return 0;
}

CString BillRecord::GetNameByValue(CString value) const {
  CString name;
  GetNameByValue(value, name);
  return name;
}

// Entries are added to what the map already holds. With repeated names the last value wins here,
// while FindByName finds the first: for A=1, A=2 the map gives 2 and GetValueByName gives 1.
void BillRecord::GetMap(CMap<CString, LPCTSTR, CString, LPCTSTR>& map) const {
  for (INT_PTR i = 0; i < GetSize(); i++) map.SetAt(GetAt(i).m_sName, GetAt(i).m_sValue);
}

// Kind 0 lists names, 1 values and 2 infos. The list is emptied first, so another kind or an empty
// record gives an empty list and 0.
int BillRecord::GetDataList(CStringArray& list, int kind) const {
  list.RemoveAll();
  if (kind >= 0 && kind <= 2) {
    for (INT_PTR i = 0; i < GetSize(); i++) {
      const BillItem& item = GetAt(i);
      list.Add(kind == 0 ? item.m_sName : kind == 1 ? item.m_sValue : item.m_sInfo);
    }
  }
  return list.GetSize() > 0 ? 1 : 0;
}

void BillRecord::DelItemByName(CString name) {
  const int i = FindByName(name);
  if (i >= 0) RemoveAt(i);
}

// The result tells whether the name was already there: 1 when an item was changed, 0 when a new
// one was added at the end. With all set, every item of that name gets the value; otherwise only
// the first does.
int BillRecord::SetValueByName(CString name, CString value, int all) {
  int found = 0;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    if (ElementAt(i).m_sName == name) {
      ElementAt(i).m_sValue = value;
      found = 1;
      if (!all) return 1;
    }
  }
  if (!found) {
    BillItem item(name, value, CString());
    Add(item);
  }
  return found;
}

// Keys of an earlier, longer save are not removed here; nCount is what bounds the later read. Each
// item's keys go under the prefix that ItemPrefix makes from its index, and the load must use the
// same one.
int BillRecord::SaveDataToINI(CString section, CString prefix, CString path) {
  CDataFile file(path);
  file.SetData(section, prefix + L"m_sName", (LPCWSTR)m_sName);
  file.SetData(section, prefix + L"nCount", (int)GetSize());
  for (INT_PTR i = 0; i < GetSize(); i++) ElementAt(i).SaveDataToINI(section, ItemPrefix(prefix, i), path);
  return 1;
}

int BillRecord::LoadDataToINI(CString section, CString prefix, CString path) {
  CDataFile file(path);
  const int count = file.GetData(section, prefix + L"nCount", -1);
  // No stored count means no stored record: the present name and items stay, and the result is
  // still 1.
  if (count == -1) return 1;
  m_sName = file.GetData(section, prefix + L"m_sName", m_sName);
  RemoveAll();
  for (int i = 0; i < count; i++) {
    // A count beyond the stored items (a hand-edited file) ends at the
    // first item without any key instead of making empty items.
    if (!BillItem::IsStored(file, section, ItemPrefix(prefix, i))) break;
    BillItem item;
    item.LoadDataToINI(section, ItemPrefix(prefix, i), path);
    Add(item);
  }
  return 1;
}

// If an item fails to load, the result is 0 and the record holds the new name and the items read
// before it; the old items are already gone.
int BillRecord::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)0 << m_sName;
      return gorsel::StoreElements(ar, *this);
    }
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    ar >> m_sName;
    // LoadElements appends, so the old items must go first.
    RemoveAll();
    return gorsel::LoadElements<BillItem>(ar, *this, gorsel::kMinBillItem);
  });
}

// --- BillRecordArray -------------------------------------------------------------

BillRecordArray::BillRecordArray() : m_nCurSel(0) {}

BillRecordArray::BillRecordArray(const BillRecordArray& other) : CArray<BillRecord, BillRecord&>(), m_nCurSel(0) {
  *this = other;
}

BillRecordArray& BillRecordArray::operator=(const BillRecordArray& other) {
  if (this != &other) {
    m_nCurSel = other.m_nCurSel;
    Copy(other);
  }
  return *this;
}

BillRecordArray::~BillRecordArray() {}

// The current selection is not compared, so lists that differ only in m_nCurSel are equal.
int BillRecordArray::operator==(const BillRecordArray& other) const {
  if (GetSize() != other.GetSize()) return 0;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i) != other.GetAt(i)) return 0;
  return 1;
}

void BillRecordArray::Reset() {
  RemoveAll();
  m_nCurSel = 0;
}

int BillRecordArray::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)0 << m_nCurSel;
      return gorsel::StoreElements(ar, *this);
    }
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    // The selection is stored ahead of the elements and must be read in that place, or the count
    // that follows would be misread.
    ar >> m_nCurSel;
    RemoveAll();
    // An empty record takes 9 bytes: 4 for its version, 1 for the empty name and 4 for the item
    // count. A stored count that needs more bytes than are left is refused before any record is
    // made.
    return gorsel::LoadElements<BillRecord>(ar, *this, gorsel::kMinBillRecord);
  });
}
