// Dictionary entries and dictionary files.
//
// File layout (little-endian): 0x56, five 0x19, 34 zero bytes; int32 version
// 10; the header text naming the type (archive string); int32 count; then per
// entry 1, 2 or 6 archive strings (by type) in the entry's field order.
#include "TurnText.h"

#include <shlwapi.h>
#include <wndwait.h>
#include <zkwin.h>

#include <utility>

namespace TurnTextFile {
// Keeps dictionary entries in an array, compares and copies them, and moves them to and from
// binary files. The type number steers both directions: it selects the head text, and through
// TextsPerEntry how many of the strings ordered by Field belong to an entry. ReadFile fills a
// separate array and takes it over only once all entries are read, while SaveFile builds the whole
// file in memory before it touches the disk.
const BYTE kSignature = 0x56;
const BYTE kFill = 0x19;
const int kSignatureSize = 40;
const int kVersion = 10;
const wchar_t* const kHeads[] = {L"Zarnek软件常用词典文件 1.0", L"Zarnek软件对照词典 1.0", L"Zarnek软件替换词典 1.0"};

// The order here is the order in the file, so it must not change. The index must be 0 to 5; a type
// with two texts uses only sText and sTurn.
CString* Field(CTurnText& t, int i) {
  CString* fields[] = {&t.sText, &t.sTurn, &t.sFont, &t.sShxFont, &t.sBigFont, &t.sTip};
  return fields[i];
}
}  // namespace TurnTextFile

int CTurnText::operator==(const CTurnText& o) const {
  return sText == o.sText && sTurn == o.sTurn && sFont == o.sFont && sShxFont == o.sShxFont &&
         sBigFont == o.sBigFont && sTip == o.sTip;
}

// CArray cannot be copied itself, so the base starts empty and the assignment copies the elements.
CTurnTextArray::CTurnTextArray(const CTurnTextArray& other) : CArray<CTurnText, CTurnText&>() { *this = other; }

CTurnTextArray& CTurnTextArray::operator=(const CTurnTextArray& other) {
  if (this == &other) return *this;
  RemoveAll();
  // Sets the growth step to the incoming count, so the first Add makes room for all entries at
  // once; -1 leaves the step as it is.
  SetSize(0, other.GetSize() > 0 ? other.GetSize() : -1);
  for (INT_PTR i = 0; i < other.GetSize(); i++) Add(const_cast<CTurnText&>(other[i]));
  return *this;
}

int CTurnTextArray::operator==(const CTurnTextArray& other) const {
  if (GetSize() != other.GetSize()) return 0;
  for (INT_PTR i = 0; i < GetSize(); i++)
    if (GetAt(i) != other.GetAt(i)) return 0;
  return 1;
}

CString CTurnTextArray::GetFileHeadString(int nType) {
  if (nType < 0 || nType > 2) return CString();
  return CString(TurnTextFile::kHeads[nType]);
}

// The inverse of GetFileHeadString. The match is exact, so a changed head text would make existing
// files of that type unknown.
int CTurnTextArray::GetFileType(CString sHead) {
  for (int nType = 0; nType < 3; nType++)
    if (sHead == GetFileHeadString(nType)) return nType;
  return -1;
}

int CTurnTextArray::TextsPerEntry(int nType) {
  switch (nType) {
    case TYPE_COMMON: return 1;
    case TYPE_TRANSLATE: return 2;
    case TYPE_REPLACE: return 6;
    default: return 0;
  }
}

// nType goes in as the caller's type and comes out as the file's, or as -1 when the head text is
// unknown. On the other failures it keeps its incoming value, and the array is unchanged on every
// failure.
int CTurnTextArray::ReadFile(const wchar_t* lpszPath, int& nType) {
  if (lpszPath == NULL || !PathFileExistsW(lpszPath)) return 0;
  CWaitCursor wait;
  const int nTypeIn = nType;
  CTurnTextArray read;
  int nReadType = nType;
  bool bEntries = false;
  try {
    CFile file;
    if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite)) return 0;
    CArchive ar(&file, CArchive::load, 4096);
    BYTE block[TurnTextFile::kSignatureSize];
    ar.EnsureRead(block, sizeof block);
    if (block[0] != TurnTextFile::kSignature) return 0;
    int nVersion = 0;
    ar >> nVersion;
    // An older version is accepted without reading entries: the array and nType stay as they were.
    if (nVersion >= TurnTextFile::kVersion) {
      CString sHead;
      ar >> sHead;
      nReadType = GetFileType(sHead);
      if (nReadType < 0) {
        nType = -1;
        return 0;
      }
      const int nTexts = TextsPerEntry(nReadType);
      int nCount = 0;
      ar >> nCount;
      // Every text takes at least its one length byte.
      if (nCount < 0) return 0;
      // Must come before SetSize, which reserves memory by this count.
      ar.ZkCheckCount((ULONGLONG)nCount, (ULONGLONG)nTexts);
      read.SetSize(0, nCount > 0 ? nCount : -1);
      for (int i = 0; i < nCount; i++) {
        CTurnText entry;
        for (int f = 0; f < nTexts; f++) ar >> *TurnTextFile::Field(entry, f);
        read.Add(entry);
      }
      bEntries = true;
    }
  } catch (CException* e) {
    e->Delete();
    nType = nTypeIn;
    return 0;
  } catch (const std::bad_alloc&) {
    nType = nTypeIn;
    return 0;
  }
  nType = nReadType;
  if (bEntries) {
    // Pointer, size and capacity must change hands together, because the destructor of read then
    // frees the old entries by them.
    std::swap(m_pData, read.m_pData);
    std::swap(m_nSize, read.m_nSize);
    std::swap(m_nMaxSize, read.m_nMaxSize);
  }
  return nType == -1 ? 0 : 1;
}

int CTurnTextArray::SaveFile(const wchar_t* lpszPath, int nType) {
  if (lpszPath == NULL || *lpszPath == 0) return 0;
  CWaitCursor wait;
  CMemFile mem(64 * 1024);
  try {
    CArchive ar(&mem, CArchive::store, 4096);
    BYTE block[TurnTextFile::kSignatureSize] = {TurnTextFile::kSignature};
    for (int i = 1; i < 6; i++) block[i] = TurnTextFile::kFill;
    ar.Write(block, sizeof block);
    ar << (int)TurnTextFile::kVersion;
    ar << GetFileHeadString(nType);
    ar << (int)GetSize();
    const int nTexts = TextsPerEntry(nType);
    for (INT_PTR i = 0; i < GetSize(); i++)
      for (int f = 0; f < nTexts; f++) ar << *TurnTextFile::Field(ElementAt(i), f);
    // Flushes the archive's buffer into mem; before this GetLength could miss the last bytes.
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  const ULONGLONG nSize = mem.GetLength();
  // Detach hands the buffer over to this method. CMemFile allocates with malloc, hence free below,
  // whether or not saving worked.
  BYTE* pData = mem.Detach();
  const BOOL bSaved = ZkSaveFile(lpszPath, pData, (size_t)nSize);
  free(pData);
  return bSaved ? 1 : 0;
}
