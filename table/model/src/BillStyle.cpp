// Bill column styles, bill styles and bills.
#include "BillStyle.h"

#include <StringOpr.h>

#include <climits>
#include <cmath>
#include <cwchar>

namespace {

// A decimal integer as the C library reads one: blanks and a sign first,
// reading stops at the first other character, no digits give 0.
int ReadInt(const CString& text) {
  // Reading into 64 bits first lets a value beyond int be clamped instead of wrapped: "3000000000"
  // gives 2147483647.
  const long long v = std::wcstoll((LPCWSTR)text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

}  // namespace

// --- BillColStyle ------------------------------------------------------------------

BillColStyle::BillColStyle() { Reset(); }

BillColStyle::BillColStyle(const BillColStyle& o) { *this = o; }

BillColStyle& BillColStyle::operator=(const BillColStyle& o) {
  if (this == &o) return *this;
  nDType = o.nDType;
  sDbName = o.sDbName;
  sName = o.sName;
  dWidth = o.dWidth;
  m_sDefault = o.m_sDefault;
  bExportExcel = o.bExportExcel;
  arsCmbItem.Copy(o.arsCmbItem);
  nColPosShowImage = o.nColPosShowImage;
  return *this;
}

// Only the type, both names and the width count, with widths equal when they differ by at most
// 0.0001. The default text, the export flag, the combo items and the image column are left out, so
// equal styles may still differ there.
int BillColStyle::operator==(const BillColStyle& o) const {
  return nDType == o.nDType && sName == o.sName && sDbName == o.sDbName && std::fabs(dWidth - o.dWidth) <= 0.0001;
}

void BillColStyle::Reset() {
  nDType = 0;
  sDbName.Empty();
  sName.Empty();
  dWidth = 0.0;
  m_sDefault.Empty();
  bExportExcel = 1;
  arsCmbItem.RemoveAll();
  nColPosShowImage = -1;
}

// Turns a stored combo index into its shown text; an index outside the list gives an empty text.
CString BillColStyle::GetView(int index) const {
  if (index < 0 || index >= arsCmbItem.GetSize()) return CString();
  return arsCmbItem[index];
}

// The value is read as a number, so "2" shows the third combo item. A value without digits reads
// as 0 and shows the first.
CString BillColStyle::GetView(CString value) const { return GetView(ReadInt(value)); }

// The reverse of GetView: the index of the first equal combo item as text, or "-1" when there is
// none, which GetView shows as an empty text.
CString BillColStyle::GetValue(CString text) const {
  int found = -1;
  for (INT_PTR i = 0; i < arsCmbItem.GetSize() && found < 0; i++)
    if (arsCmbItem[i] == text) found = (int)i;
  CString out;
  out.Format(L"%d", found);
  return out;
}

// "Size|2|S|M" sets the name to Size and the type to 2, and appends S and M to the combo items.
// Items already there stay in front, so call Reset first for a fresh list. Without a second part
// the type is kept; without any part the name comes from sDbName.
void BillColStyle::InitByCString(CString text) {
  CStringArray parts;
  CStringOpr::SpliteStrToAry(text, L"|", parts);
  sName = parts.GetSize() > 0 ? parts[0] : sDbName;
  if (parts.GetSize() > 1) nDType = ReadInt(parts[1]);
  for (INT_PTR i = 2; i < parts.GetSize(); i++) arsCmbItem.Add(parts[i]);
}

// --- BillStyle -------------------------------------------------------------------------

BillStyle::BillStyle(const BillStyle& o) : CArray<BillColStyle, const BillColStyle&>() { *this = o; }

BillStyle& BillStyle::operator=(const BillStyle& o) {
  if (this != &o) Copy(o);
  return *this;
}

int BillStyle::operator==(const BillStyle& o) const {
  if (GetSize() != o.GetSize()) return 0;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i) != o.GetAt(i)) return 0;
  return 1;
}

// Gives a copy, so changing it does not change the style. A default column, with an empty name,
// stands for no match.
BillColStyle BillStyle::GetStyleByName(CString name) const {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).sName == name) return GetAt(i);
  return BillColStyle();
}

BillColStyle BillStyle::GetStyleByDbName(CString dbName) const {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).sDbName == dbName) return GetAt(i);
  return BillColStyle();
}

void BillStyle::GetAllColName(CStringArray& names) const {
  names.RemoveAll();
  for (INT_PTR i = 0; i < GetSize(); i++) names.Add(GetAt(i).sName);
}

// Values are matched to columns by position. Surplus values are dropped, and columns beyond the
// last value get no item.
BillRecord BillStyle::GetBillRecordByValueString(CString values, CString separator) const {
  CStringArray parts;
  CStringOpr::SpliteStrToAry(values, separator, parts);
  BillRecord record;
  for (INT_PTR i = 0; i < GetSize() && i < parts.GetSize(); i++) {
    BillItem item(GetAt(i).sName, parts[i], CString());
    record.Add(item);
  }
  return record;
}

// A column missing from the record still gets its separator, so every value keeps its column's
// position: with columns A, B, C and no B, the values 1 and 3 give "1,,3" for a comma.
CString BillStyle::SetBillRecordToValueString(BillRecord& record, CString separator) const {
  CString out;
  for (INT_PTR i = 0; i < GetSize(); i++) {
    const int at = record.FindByName(GetAt(i).sName);
    if (at >= 0) out += record[at].m_sValue;
    if (i + 1 < GetSize()) out += separator;
  }
  return out;
}

// --- CBillParam ---------------------------------------------------------------------------

CBillParam::CBillParam(const CBillParam& o) { *this = o; }

CBillParam& CBillParam::operator=(const CBillParam& o) {
  if (this == &o) return *this;
  arBillRecord = o.arBillRecord;
  stBillStyle = o.stBillStyle;
  m_sTableName = o.m_sTableName;
  return *this;
}

// The table name is not compared, and Reset below leaves it in place as well.
int CBillParam::operator==(const CBillParam& o) const {
  return arBillRecord == o.arBillRecord && stBillStyle == o.stBillStyle;
}

void CBillParam::Reset() {
  arBillRecord.Reset();
  stBillStyle.Reset();
}

// Adds a default column for each item name the style does not have yet, in order of first
// appearance; present columns keep their settings. Records with A, B and then B, C extend an empty
// style to A, B, C, because the search also sees columns added in this run.
void CBillParam::GetStyleByRecord() {
  for (INT_PTR r = 0; r < arBillRecord.GetSize(); r++) {
    const BillRecord& record = arBillRecord[r];
    for (INT_PTR i = 0; i < record.GetSize(); i++) {
      const CString& name = record[i].m_sName;
      bool known = false;
      for (INT_PTR c = 0; c < stBillStyle.GetSize() && !known; c++) known = stBillStyle[c].sName == name;
      if (known) continue;
      BillColStyle column;
      column.sName = name;
      stBillStyle.Add(column);
    }
  }
}
