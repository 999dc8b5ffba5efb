// Table parts and lists of them.
#include "TablePartParam.h"

#include <StringOpr.h>

#include "ArchiveGuard.h"
#include "TableFile.h"

namespace {
// The smallest stored part: a version-0 table of no rows, then the part's
// own fields with an empty name.
const unsigned kMinPart = 94;
}  // namespace

// Handles tables that carry a name and a few numbers of their own, and ordered lists of them. A
// part archives its base table first and its own versioned block after it; a list archives a
// version and then its elements. File reading goes through a temporary list, so the list in use
// changes only once the whole read has succeeded.
CTablePartParam::CTablePartParam()
    : nRow(-1), nCol(-1), nWhole(0), dParam1(0.0), dParam2(0.0), nParam1(1), nParam2(0) {}

CTablePartParam::CTablePartParam(const CTablePartParam& o) : CTablePartParam() { *this = o; }

// Starts as a default part and swaps its own fields with the source, which is left with the
// defaults, such as nRow -1 and an empty name.
CTablePartParam::CTablePartParam(CTablePartParam&& o) : CTablePartParam() {
  SwapContent(o);
  std::swap(nRow, o.nRow);
  std::swap(nCol, o.nCol);
  std::swap(nWhole, o.nWhole);
  std::swap(sName, o.sName);
  std::swap(dParam1, o.dParam1);
  std::swap(dParam2, o.dParam2);
  std::swap(nParam1, o.nParam1);
  std::swap(nParam2, o.nParam2);
}

CTablePartParam& CTablePartParam::operator=(const CTablePartParam& o) {
  if (this == &o) return *this;
  CTableParam::operator=(static_cast<const CTableParam&>(o));
  nRow = o.nRow;
  nCol = o.nCol;
  nWhole = o.nWhole;
  sName = o.sName;
  dParam1 = o.dParam1;
  dParam2 = o.dParam2;
  nParam1 = o.nParam1;
  nParam2 = o.nParam2;
  return *this;
}

// Replaces the table content only; the name, position numbers and parameters of this part stay as
// they are.
CTablePartParam& CTablePartParam::operator=(const CTableParam& o) {
  if (this != &o) CTableParam::operator=(o);
  return *this;
}

// Only the base table counts here: two parts that differ just in sName or nRow compare as equal.
int CTablePartParam::operator==(const CTablePartParam& o) const {
  if (this == &o) return 1;
  return CTableParam::operator==(o);
}

int CTablePartParam::ESerialize(CArchive& ar) {
  if (!CTableParam::ESerialize(ar)) return 0;
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)0 << nRow << nCol << nWhole << sName << dParam1 << dParam2 << nParam1 << nParam2;
      return true;
    }
    // The fields must be read in exactly the order they were stored, since the archive holds no
    // field names. Any version but 0 is refused before a field is touched, though the base table
    // has been loaded by then.
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    ar >> nRow >> nCol >> nWhole >> sName >> dParam1 >> dParam2 >> nParam1 >> nParam2;
    return true;
  });
}

TablePartParamArray::TablePartParamArray(const TablePartParamArray& o)
    : CArray<CTablePartParam, const CTablePartParam&>() {
  *this = o;
}

TablePartParamArray& TablePartParamArray::operator=(const TablePartParamArray& o) {
  if (this == &o) return *this;
  RemoveAll();
  for (INT_PTR i = 0; i < o.GetSize(); i++) Add(o[i]);
  return *this;
}

int TablePartParamArray::operator==(const TablePartParamArray& o) const {
  if (this == &o) return 1;
  if (GetSize() != o.GetSize()) return 0;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i) != o.GetAt(i)) return 0;
  return 1;
}

void TablePartParamArray::GetAllName(CStringArray& names) const {
  names.RemoveAll();
  for (INT_PTR i = 0; i < GetSize(); i++) names.Add(GetAt(i).sName);
}

// Names need not be unique: the first exact match wins. A miss gives a default part, recognisable
// by nRow and nCol of -1.
CTablePartParam TablePartParamArray::GetItemByName(CString name) const {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i).sName == name) return GetAt(i);
  return CTablePartParam();
}

int TablePartParamArray::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)0;
      return gorsel::StoreElements(ar, *this);
    }
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    // Emptied only after the version is accepted, so an unknown version leaves the present
    // elements alone.
    RemoveAll();
    return gorsel::LoadElements<CTablePartParam>(ar, *this, kMinPart);
  });
}

int TablePartParamArray::ReadFile(const wchar_t* path) {
  if (!path || !CStringOpr::FindFile(CString(path))) return 0;
  TablePartParamArray read;
  if (!CTableFile::Read(path, "Q", [&](BYTE, CArchive& ar) { return read.ESerialize(ar); })) return 0;
  *this = read;
  return 1;
}

int TablePartParamArray::SaveFile(const wchar_t* path) {
  return CTableFile::Save(path, CTableFile::KIND_PART_LIST, [&](CArchive& ar) { return ESerialize(ar); });
}
