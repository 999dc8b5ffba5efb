// The table model's value classes and their archive forms.
#include "TableParam.h"

#include <utility>

#include <DataFile.h>
#include <StringOpr.h>

#include <algorithm>
#include <cmath>

#include "ArchiveGuard.h"

using gorsel::LoadElements;
using gorsel::SerializeList;
using gorsel::StoreElements;

// --- CCellID, CTableLine -----------------------------------------------------------

int CCellID::ESerialize(CArchive& ar) {
  // One method serves both directions, so the fields read below must follow the order written
  // here. The leading int is a version; on reading, a value other than 0 ends with 0 before row or
  // col has been changed.
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)0 << row << col;
      return true;
    }
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    ar >> row >> col;
    return true;
  });
}

CTableLine& CTableLine::operator=(const CTableLine& o) {
  nA = o.nA;
  nB = o.nB;
  dC = o.dC;
  nD = o.nD;
  return *this;
}

// A fresh line has nA at 1 and the rest at zero. CellParam::IsEmpty compares lines with these
// defaults, so changing one here changes which cells count as empty.
void CTableLine::Reset() {
  nA = 1;
  nB = 0;
  dC = 0.0;
  nD = 0;
}

int CTableLine::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)0 << nA << nB << dC << nD;
      return true;
    }
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    ar >> nA >> nB;
    ar.ZkReadFinite(dC);
    ar >> nD;
    return true;
  });
}

// --- CellIDArray ---------------------------------------------------------------------

CellIDArray::CellIDArray(const CellIDArray& o) : CArray<CCellID, const CCellID&>() { Copy(o); }

CellIDArray& CellIDArray::operator=(const CellIDArray& o) {
  if (this != &o) Copy(o);
  return *this;
}

// Linear search, so AddID costs one pass over the list and AppendID one pass for each id it takes
// over.
int CellIDArray::HasID(const CCellID& id) const {
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i) == id) return 1;
  return 0;
}

// Keeps the list free of duplicates as long as ids come in through here; a plain Add does not
// look.
void CellIDArray::AddID(const CCellID& id) {
  if (!HasID(id)) Add(id);
}

// Takes out the first match and stops. That is enough for a list filled through AddID, which holds
// no id twice; the order of the others is kept.
void CellIDArray::DelID(const CCellID& id) {
  for (INT_PTR i = 0; i < GetSize(); i++) {
    if (GetAt(i) == id) {
      RemoveAt(i);
      return;
    }
  }
}

void CellIDArray::AppendID(const CellIDArray& other) {
  if (this == &other) return;  // every id is already present
  // Going through AddID also drops ids that occur twice within the other list: {A} with {A, B, B}
  // appended becomes {A, B}.
  for (INT_PTR i = 0; i < other.GetSize(); i++) AddID(other[i]);
}

int CellIDArray::ESerialize(CArchive& ar) {
  // The lambda is the list's own way of emptying itself. Lists whose elements hold more, such as
  // CellParamArray and RowCell, pass their Reset instead.
  return SerializeList<CCellID>(ar, *this, gorsel::kMinCellID, [this] { RemoveAll(); });
}

// --- CellParam ---------------------------------------------------------------------------

CellParam::CellParam() { Reset(); }

// Reset comes first because the indices start at -1 rather than 0; the formula is set after it,
// since Reset empties the formula.
CellParam::CellParam(CString formula) {
  Reset();
  sFormula = formula;
}

CellParam::CellParam(const CellParam& o) { *this = o; }

CellParam& CellParam::operator=(const CellParam& o) {
  if (this == &o) return *this;
  Reset();
  sFormula = o.sFormula;
  nIndex1 = o.nIndex1;
  nIndex2 = o.nIndex2;
  arRefCell = o.arRefCell;
  arRefByCell = o.arRefByCell;
  font = o.font;
  for (int i = 0; i < LINE_COUNT; i++) arLine[i] = o.arLine[i];
  billRecord = o.billRecord;
  return *this;
}

// Unlike the constructor from a string, this replaces the formula alone: indices, references,
// font, lines and bill stay as they were.
CellParam& CellParam::operator=(CString formula) {
  sFormula = formula;
  return *this;
}

void CellParam::Reset() {
  sFormula.Empty();
  nIndex1 = -1;
  nIndex2 = -1;
  arRefCell.Reset();
  arRefByCell.Reset();
  for (int i = 0; i < LINE_COUNT; i++) arLine[i].Reset();
  billRecord.Reset();
}

// Compares with a default-built cell instead of repeating the defaults, so the answer follows
// whatever the constructor sets. The comparison is exact, without the tolerance used for whole
// tables.
int CellParam::IsEmpty() const {
  static const CellParam empty;
  if (!sFormula.IsEmpty() || nIndex1 != empty.nIndex1 || nIndex2 != empty.nIndex2 || arRefCell.GetSize() ||
      arRefByCell.GetSize() || font != empty.font || billRecord.GetSize() || !billRecord.m_sName.IsEmpty())
    return 0;
  for (int i = 0; i < LINE_COUNT; i++) {
    const CTableLine &a = arLine[i], &b = empty.arLine[i];
    if (a.nA != b.nA || a.nB != b.nB || a.dC != b.dC || a.nD != b.nD) return 0;
  }
  return 1;
}

int CellParam::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      // The current form is version 1. The order from here to the bill record is the file format
      // and has to match the reading half below.
      ar << (int)1 << sFormula << nIndex1 << nIndex2;
      if (!arRefCell.ESerialize(ar) || !arRefByCell.ESerialize(ar)) return false;
      if (!font.ESerialize(ar)) return false;
      // The number of lines is not written, so LINE_COUNT is itself part of the format: another
      // count would shift everything that follows in the archive.
      for (int i = 0; i < LINE_COUNT; i++)
        if (!arLine[i].ESerialize(ar)) return false;
      return billRecord.ESerialize(ar) != 0;
    }
    int version = 0;
    ar >> version;
    if (version != 0 && version != 1) return false;
    ar >> sFormula >> nIndex1 >> nIndex2;
    if (!arRefCell.ESerialize(ar) || !arRefByCell.ESerialize(ar)) return false;
    // Version 0 ends after the two reference lists. For such a record the font, lines and bill
    // keep what the object held before the read.
    if (version >= 1) {
      if (!font.ESerialize(ar)) return false;
      for (int i = 0; i < LINE_COUNT; i++)
        if (!arLine[i].ESerialize(ar)) return false;
      if (!billRecord.ESerialize(ar)) return false;
    }
    return true;
  });
}

// --- CellParamArray -------------------------------------------------------------------------

CellParamArray::CellParamArray(const CellParamArray& o) : CArray<CellParam, const CellParam&>() { *this = o; }

CellParamArray& CellParamArray::operator=(const CellParamArray& o) {
  if (this == &o) return *this;
  Reset();
  try {
    // Elements go in one at a time and in order, so a list cut short by lack of memory is still a
    // leading part of the source. The caller gets no sign of it other than the smaller size.
    for (INT_PTR i = 0; i < o.GetSize(); i++) Add(o[i]);
  } catch (CMemoryException* e) {
    // Out of memory: the list keeps what it got.
    e->Delete();
  }
  return *this;
}

void CellParamArray::Reset() {
  for (INT_PTR i = 0; i < GetSize(); i++) ElementAt(i).Reset();
  RemoveAll();
}

int CellParamArray::ESerialize(CArchive& ar) {
  return SerializeList<CellParam>(ar, *this, gorsel::kMinCellParam, [this] { Reset(); });
}

// --- sCellText ---------------------------------------------------------------------------------

sCellText::sCellText() { Reset(); }

sCellText::sCellText(CString text) {
  Reset();
  sText = text;
}

sCellText::sCellText(const sCellText& o) : ImageSetup() {
  Reset();
  *this = o;
}

sCellText& sCellText::operator=(const sCellText& o) {
  if (this == &o) return *this;
  ImageSetup::operator=(o);
  sText = o.sText;
  dTextHeight = o.dTextHeight;
  nKind = o.nKind;
  // MFC's string arrays have no assignment operator, hence Copy, which also replaces what was
  // there before.
  saText.Copy(o.saText);
  cParam = o.cParam;
  return *this;
}

sCellText::~sCellText() {}

void sCellText::Reset() {
  ImageSetup::Reset();
  sText.Empty();
  dTextHeight = 3.0;
  nKind = 0;
  cParam.Reset();
  saText.RemoveAll();
}

// Answers 1 when the two cells agree and 0 when they differ; SameRuns and the table's operator==
// are written for that sense. Alignment, text, kind, name, height, scale and the string list are
// looked at, while cParam and the image data take no part.
int sCellText::operator!=(const sCellText& o) const {
  if (m_nHAlign != o.m_nHAlign) return 0;
  if (m_nVAlign != o.m_nVAlign) return 0;
  if (sText != o.sText) return 0;
  if (nKind != o.nKind) return 0;
  if (m_sName != o.m_sName) return 0;
  // Heights within 0.0001 count as equal: 3.0 and 3.00005 agree, 3.0 and 3.001 do not. Written as
  // a negated <=, the test also treats a NaN as a difference.
  if (!(std::fabs(dTextHeight - o.dTextHeight) <= 0.0001)) return 0;
  if (!(std::fabs(m_dScale - o.m_dScale) <= 0.0001)) return 0;
  for (INT_PTR i = 0; i < saText.GetSize(); i++) {
    if (i >= o.saText.GetSize() || saText[i] != o.saText[i]) return 0;
  }
  return 1;
}

int sCellText::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)1 << sText << dTextHeight << nKind << m_dScale;
      if (!cParam.ESerialize(ar)) return false;
      CStringOpr::ESerialize(ar, saText);
      return ImageSetup::ESerialize(ar) != 0;
    }
    int version = 0;
    ar >> version;
    // In version 1 the base class reads its own part at the end through ImageSetup::ESerialize,
    // after the cell's own fields.
    if (version == 1) {
      ar >> sText;
      ar.ZkReadFinite(dTextHeight);
      ar >> nKind;
      ar.ZkReadFinite(m_dScale);
      if (!cParam.ESerialize(ar)) return false;
      CStringOpr::ESerialize(ar, saText);
      return ImageSetup::ESerialize(ar) != 0;
    }
    if (version != 0) return false;
    // Version 0 has the base class's fields spread among the cell's own, so they are read one by
    // one here. The sequence is fixed by the files already written and cannot be regrouped.
    ar >> m_nHAlign >> m_nVAlign >> sText;
    ar.ZkReadFinite(dTextHeight);
    ar >> nKind;
    ar.ZkReadFinite(m_dScale);
    ar >> m_sName >> m_sText;
    if (!cParam.ESerialize(ar)) return false;
    if (!m_rect.ESerialize(ar)) return false;
    if (!m_aImage.ESerialize(ar)) return false;
    CStringOpr::ESerialize(ar, saText);
    CStringOpr::ESerialize(ar, m_aBytes);
    return true;
  });
}

// --- RowCell ------------------------------------------------------------------------------------------

RowCell::RowCell(const RowCell& o) : CArray<sCellText, const sCellText&>() { *this = o; }

RowCell& RowCell::operator=(const RowCell& o) {
  if (this == &o) return *this;
  Reset();
  Copy(o);
  return *this;
}

RowCell::RowCell(RowCell&& o) noexcept : CArray<sCellText, const sCellText&>() { Swap(o); }

RowCell& RowCell::operator=(RowCell&& o) noexcept {
  // The old cells of this row end up in the local object and are released with it, and the source
  // is left empty. Self-assignment has to be skipped, or the row would lose nothing but time.
  if (this != &o) {
    RowCell gone;
    gone.Swap(o);
    Swap(gone);
  }
  return *this;
}

// Exchanges the four members that make up a CArray, so no cell is copied and nothing can throw.
// Cells keep their addresses: a pointer from GetItemPtr then belongs to the other row.
void RowCell::Swap(RowCell& o) noexcept {
  std::swap(m_pData, o.m_pData);
  std::swap(m_nSize, o.m_nSize);
  std::swap(m_nMaxSize, o.m_nMaxSize);
  std::swap(m_nGrowBy, o.m_nGrowBy);
}

RowCell::~RowCell() { Reset(); }

void RowCell::Reset() {
  for (INT_PTR i = 0; i < GetSize(); i++) ElementAt(i).Reset();
  RemoveAll();
}

// Grows the row on demand: asking a row of 2 cells for index 4 leaves it with 5. A negative index
// throws. The pointer holds until the row is next resized, because growing may move the cells.
sCellText* RowCell::GetItemPtr(int c) {
  if (c < 0) AfxThrowInvalidArgException();
  if (GetSize() <= c) SetSize(c + 1);
  return &ElementAt(c);
}

// Returns a copy, yet reading past the end still lengthens the row, since it goes through
// GetItemPtr.
sCellText RowCell::GetItem(int c) { return *GetItemPtr(c); }

int RowCell::ESerialize(CArchive& ar) {
  return SerializeList<sCellText>(ar, *this, gorsel::kMinCell, [this] { Reset(); });
}

// --- sUnion, UnionArray --------------------------------------------------------------------------------

sUnion& sUnion::operator=(const sUnion& o) {
  nPlace = o.nPlace;
  nStart = o.nStart;
  nEnd = o.nEnd;
  return *this;
}

// Answers 1 when all three fields are equal, the same sense as the cell comparison.
int sUnion::operator!=(const sUnion& o) const {
  return nPlace == o.nPlace && nStart == o.nStart && nEnd == o.nEnd;
}

// Raises negative values to 0 and nothing more; the upper limits depend on the table's size, which
// a run does not know.
void sUnion::ReviseParam() {
  if (nPlace < 0) nPlace = 0;
  if (nStart < 0) nStart = 0;
  if (nEnd < 0) nEnd = 0;
}

int sUnion::SaveAllData(CString section, CString prefix, CString path) {
  CDataFile file(path);
  file.SetData(section, prefix + L"nPlace", nPlace);
  file.SetData(section, prefix + L"nStart", nStart);
  file.SetData(section, prefix + L"nEnd", nEnd);
  return 1;
}

int sUnion::LoadAllData(CString section, CString prefix, CString path) {
  CDataFile file(path);
  nPlace = file.GetData(section, prefix + L"nPlace", nPlace);
  nStart = file.GetData(section, prefix + L"nStart", nStart);
  nEnd = file.GetData(section, prefix + L"nEnd", nEnd);
  return 1;
}

int sUnion::ESerialize(CArchive& ar) {
  return ZkArchiveGuard([&] {
    if (ar.IsStoring()) {
      ar << (int)0 << nPlace << nStart << nEnd;
      return true;
    }
    int version = 0;
    ar >> version;
    if (version != 0) return false;
    ar >> nPlace >> nStart >> nEnd;
    return true;
  });
}

UnionArray::UnionArray(const UnionArray& o) : CArray<sUnion, const sUnion&>() { Copy(o); }

UnionArray& UnionArray::operator=(const UnionArray& o) {
  if (this != &o) Copy(o);
  return *this;
}

// Follows the removal of row or column n across which the runs lie: runs at n go, later ones move
// down by one. With runs at 1, 2 and 3 and n = 2, those at 1 and 2 remain, the latter being the
// former 3.
void UnionArray::DelPlace(int n) {
  for (INT_PTR i = 0; i < GetSize();) {
    sUnion& u = ElementAt(i);
    if (u.nPlace == n) {
      // The index stays put after a removal, because the next run has moved into this slot.
      RemoveAt(i);
      continue;
    }
    if (u.nPlace > n) u.nPlace--;
    i++;
  }
}

// Follows the removal of position n along the runs. A run 2 to 4 becomes 2 to 3 when n is 2, 3 or
// 4, and 1 to 3 when n is 1; with n = 5 it is unchanged.
void UnionArray::DelSt2Ed(int n) {
  for (INT_PTR i = 0; i < GetSize();) {
    sUnion& u = ElementAt(i);
    if (u.nStart > n) u.nStart--;
    if (u.nEnd >= n) u.nEnd--;
    // A run shrunk to a single position joins nothing any more and is dropped: 2 to 3 with n = 2
    // becomes 2 to 2.
    if (u.nStart == u.nEnd) {
      RemoveAt(i);
      continue;
    }
    i++;
  }
}

int UnionArray::ESerialize(CArchive& ar) {
  return SerializeList<sUnion>(ar, *this, gorsel::kMinUnion, [this] { RemoveAll(); });
}

// --- CTableParam ------------------------------------------------------------------------------------------

CTableParam::CTableParam() : nRow(0), nCol(0), nReserve(0) { ResetParam(1); }

CTableParam::CTableParam(const CTableParam& o) : CArray<RowCell, const RowCell&>(), nRow(0), nCol(0), nReserve(0) {
  *this = o;
}

CTableParam& CTableParam::operator=(const CTableParam& o) {
  if (this == &o) return *this;
  ResetParam(1);
  nRow = o.nRow;
  nCol = o.nCol;
  arRowHeight = o.arRowHeight;
  arColWidth = o.arColWidth;
  arHorUnion = o.arHorUnion;
  arVerUnion = o.arVerUnion;
  // Packed rows are shared through the pointer, so copying such a table costs no cell copies.
  // Otherwise the rows are copied one by one.
  if (o.m_pPacked) {
    m_pPacked = o.m_pPacked;
  } else {
    SetSize(o.GetSize());
    for (INT_PTR i = 0; i < o.GetSize(); i++) ElementAt(i) = o[i];
  }
  sName = o.sName;
  arByte.Copy(o.arByte);
  nReserve = o.nReserve;
  ptBase = o.ptBase;
  rcRect = o.rcRect;
  return *this;
}

CTableParam::~CTableParam() { ResetParam(1); }

// Tells whether the table can be indexed by nRow and nCol. For 2 rows and 3 columns that means 2
// heights, 3 widths, 3 cells in each row, and horizontal runs whose ends lie within 0 to 2.
int CTableParam::IsNormalised() const {
  if (nRow < 0 || nCol < 0 || GetSize() != nRow) return 0;
  if (arRowHeight.GetSize() != nRow || arColWidth.GetSize() != nCol) return 0;
  if (m_pPacked) {
    if (!PackedRowsOfWidth(nCol)) return 0;
  } else {
    for (INT_PTR r = 0; r < GetSize(); r++)
      if (GetAt(r).GetSize() != nCol) return 0;
  }
  // Horizontal runs extend over columns and vertical ones over rows, so each pass takes its limit
  // from the matching count.
  for (int pass = 0; pass < 2; pass++) {
    const UnionArray& runs = pass == 0 ? arHorUnion : arVerUnion;
    const int count = pass == 0 ? nCol : nRow;
    for (INT_PTR i = 0; i < runs.GetSize(); i++) {
      const sUnion& u = runs[i];
      if (u.nPlace < 0 || u.nStart < 0 || u.nEnd < 0 || u.nStart >= count || u.nEnd >= count) return 0;
    }
  }
  return 1;
}

// LoadFile reads into a separate table and calls this after success, which is why a failed load
// leaves the caller's table alone. Every field has to be exchanged here; a new member left out
// would stay behind with the old content.
void CTableParam::SwapContent(CTableParam& o) {
  // The row storage is exchanged through CArray's own members, so no row or cell is copied however
  // large the table is.
  std::swap(m_pData, o.m_pData);
  std::swap(m_nSize, o.m_nSize);
  std::swap(m_nMaxSize, o.m_nMaxSize);
  std::swap(m_nGrowBy, o.m_nGrowBy);
  std::swap(m_pPacked, o.m_pPacked);
  std::swap(nRow, o.nRow);
  std::swap(nCol, o.nCol);
  CDoubleArray heights(arRowHeight), widths(arColWidth);
  arRowHeight = o.arRowHeight;
  arColWidth = o.arColWidth;
  o.arRowHeight = heights;
  o.arColWidth = widths;
  std::swap(arHorUnion, o.arHorUnion);
  std::swap(arVerUnion, o.arVerUnion);
  std::swap(sName, o.sName);
  CByteArray bytes;
  bytes.Copy(arByte);
  arByte.Copy(o.arByte);
  o.arByte.Copy(bytes);
  std::swap(nReserve, o.nReserve);
  std::swap(ptBase, o.ptBase);
  std::swap(rcRect, o.rcRect);
}

namespace {

// Lists of different length are unequal; values may differ by up to 0.0001, and a NaN makes the
// lists differ.
bool SameDoubles(const CDoubleArray& a, const CDoubleArray& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); i++)
    if (!(std::fabs(a[i] - b[i]) <= 0.0001)) return false;
  return true;
}

bool SameRuns(const UnionArray& a, const UnionArray& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); i++)
    if (!(a[i] != b[i])) return false;  // != answers "equal"
  return true;
}

// Every real of a table is a size, width or scale: finite only.
bool AllFinite(const CDoubleArray& a) {
  for (INT_PTR i = 0; i < a.GetSize(); i++)
    if (!std::isfinite(a[i])) return false;
  return true;
}

// A cell made on normalising weighs as much as this many heights: with its
// font, lines, parameters and texts it takes over a kilobyte, and a table of
// a few bytes asking for 255 x 255 of them took 200 MB and half a second.
const long long kFillerCellWeight = 16;

// Estimates the work NormaliseRead would have to do for sizes that the archive claims but does not
// hold. A table claiming 255 x 255 with nothing stored gives 65025 * 16 + 510 = 1040910.
ULONGLONG MadeOnNormalising(const CTableParam& t) {
  if (t.nRow < 0 || t.nCol < 0) return 0;  // refused by NormaliseRead
  long long heldCells = 0;
  for (INT_PTR r = 0; r < t.GetSize(); r++) heldCells += t.GetAt(r).GetSize();
  // The product is formed in 64 bits so that large counts do not overflow, and the cap of 2^40
  // leaves room for the multiplication by the cell weight below.
  const long long cells = std::min((long long)t.nRow * t.nCol - heldCells, 1LL << 40);
  const long long sizes = (long long)t.nRow + t.nCol - t.arRowHeight.GetSize() - t.arColWidth.GetSize();
  return (ULONGLONG)((cells > 0 ? cells * kFillerCellWeight : 0) + (sizes > 0 ? sizes : 0));
}

}  // namespace

// Compares counts, sizes, runs and cells, the cheaper parts first. The name, arByte, nReserve,
// ptBase and rcRect do not affect the answer.
int CTableParam::operator==(const CTableParam& o) const {
  if (nRow != o.nRow || nCol != o.nCol) return 0;
  if (!SameDoubles(arRowHeight, o.arRowHeight) || !SameDoubles(arColWidth, o.arColWidth)) return 0;
  if (!SameRuns(arHorUnion, o.arHorUnion) || !SameRuns(arVerUnion, o.arVerUnion)) return 0;
  if (GetSize() != o.GetSize()) return 0;
  for (INT_PTR r = 0; r < GetSize(); r++) {
    const RowCell& a = GetAt(r);
    const RowCell& b = o.GetAt(r);
    if (a.GetSize() != b.GetSize()) return 0;
    for (INT_PTR c = 0; c < a.GetSize(); c++) {
      // The cells must agree both ways: the cell comparison only looks at
      // the texts of its own string list.
      if (!(a[c] != b[c]) || !(b[c] != a[c])) return 0;
    }
  }
  return 1;
}

// Empties the table. With flag 0 the bytes in arByte survive; sName, nReserve and ptBase are kept
// whatever the flag, so operator= sets them itself.
int CTableParam::ResetParam(int flag) {
  nRow = 0;
  nCol = 0;
  arRowHeight.RemoveAll();
  arColWidth.RemoveAll();
  arHorUnion.Reset();
  arVerUnion.Reset();
  // Lets go of this table's share; the packed rows are freed once no copy of the table holds them.
  m_pPacked.reset();
  for (INT_PTR i = 0; i < GetSize(); i++) ElementAt(i).Reset();
  RemoveAll();
  if (flag) arByte.RemoveAll();
  rcRect.clear();
  return 1;
}

int CTableParam::ESerialize(CArchive& ar) {
  if (ar.IsStoring()) {
    return ZkArchiveGuard([&] {
      ar << (int)1;
      // Both branches have to produce the same layout, because reading has a single path,
      // LoadElements, and the archive does not say which branch wrote it.
      if (m_pPacked ? !StorePackedRows(ar) : !StoreElements(ar, *this)) return false;
      ar << nRow << nCol << sName << nReserve;
      if (!ptBase.ESerialize(ar) || !rcRect.ESerialize(ar)) return false;
      if (!arRowHeight.ESerialize(ar) || !arColWidth.ESerialize(ar)) return false;
      if (!arHorUnion.ESerialize(ar) || !arVerUnion.ESerialize(ar)) return false;
      CStringOpr::ESerialize(ar, arByte);
      return true;
    });
  }
  int version = -1;
  // Marks the point from which the old content is gone. Until the version is accepted a failure
  // leaves the table untouched; after that it must end in a reset.
  bool started = false;
  const int ok = ZkArchiveGuard([&] {
    ar >> version;
    if (version != 0 && version != 1) return false;
    started = true;
    m_pPacked.reset();
    for (INT_PTR i = 0; i < GetSize(); i++) ElementAt(i).Reset();
    RemoveAll();
    if (!LoadElements<RowCell>(ar, *this, gorsel::kMinRow)) return false;
    ar >> nRow >> nCol >> sName;
    // Version 0 lacks these three fields, so they keep the values the table had, which LoadFile
    // copies in beforehand.
    if (version >= 1) {
      ar >> nReserve;
      if (!ptBase.ESerialize(ar) || !rcRect.ESerialize(ar)) return false;
    }
    if (!arRowHeight.ESerialize(ar) || !arColWidth.ESerialize(ar)) return false;
    // Checked before the charge and before NormaliseRead, so an infinite or NaN height or width
    // never gets into a table that is handed back.
    if (!AllFinite(arRowHeight) || !AllFinite(arColWidth)) return false;
    if (!arHorUnion.ESerialize(ar) || !arVerUnion.ESerialize(ar)) return false;
    CStringOpr::ESerialize(ar, arByte);
    // Normalising makes the cells, heights and widths asked for beyond
    // what was stored: no bytes stand for them, so they count against the
    // archive's fixed allowance.
    ar.ZkCharge(MadeOnNormalising(*this));
    return true;
  });
  if (!started) return 0;
  // Nobody may index a table that came from outside before it is
  // normalised; a table that failed to read is left empty.
  if (!ok || !NormaliseRead()) {
    // The read may have stopped halfway, with counts that do not match the rows, so the partial
    // content is dropped instead of being returned.
    ResetParam(1);
    return 0;
  }
  return 1;
}
