// Archive pieces, the byte scrambler and the byte files of CStringOpr.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ArchiveRead.h"
#include "SafeSave.h"
#include "StringOpr.h"

namespace {

// The scrambler's fixed parts. Byte files and the script files' packed and
// hex-text forms depend on them: never change them.
//
// Substitution of a four-bit value: eight swapped pairs, so the table is its
// own inverse and moves every value: (0 9) (1 E) (2 7) (3 C) (4 B) (5 8)
// (6 F) (A D).
const unsigned char kNibble[16] = {0x9, 0xE, 0x7, 0xC, 0xB, 0x8, 0xF, 0x2,
                                   0x5, 0x0, 0xD, 0x4, 0x3, 0xA, 0x1, 0x6};
// The key of every byte file.
const BYTE kFileKey[16] = {0x5A, 0x3C, 0x96, 0xE1, 0x27, 0xB4, 0x0F, 0x6D,
                           0xC8, 0x71, 0x1E, 0xA3, 0x4B, 0xD2, 0x85, 0x39};

void ScrambleBlocks(BYTE* data, size_t length) {
  // The key starts again with every block of 1024 bytes, which is the same
  // as one pass, 1024 being a multiple of the key's length.
  for (size_t at = 0; at < length; at += 1024) {
    const size_t n = length - at < 1024 ? length - at : 1024;
    CStringOpr::EncryptByteData(data + at, static_cast<DWORD>(n), kFileKey, 16);
  }
}

}  // namespace

// --- archive pieces -----------------------------------------------------------------

int CStringOpr::ESerialize(CArchive& ar, CByteArray& bytes) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(bytes.GetSize());
    if (bytes.GetSize() > 0) zkbase::WriteBlock(ar, bytes.GetData(), static_cast<unsigned long long>(bytes.GetSize()));
    return 1;
  }
  LONG count = 0;
  ar >> count;
  if (count <= 0) {
    bytes.RemoveAll();
    return 1;
  }
  std::vector<unsigned char> data;
  zkbase::ReadExactly(ar, data, static_cast<unsigned long long>(count));
  bytes.SetSize(count);
  std::memcpy(bytes.GetData(), data.data(), data.size());
  return 1;
}

int CStringOpr::ESerialize(CArchive& ar, CStringArray& strings) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(strings.GetSize());
    for (INT_PTR i = 0; i < strings.GetSize(); i++) ar << strings[i];
    return 1;
  }
  LONG count = 0;
  ar >> count;
  // Strings are read one by one: a count beyond the data ends in the
  // archive's exception with the array as it was.
  CStringArray loaded;
  for (LONG i = 0; i < count; i++) {
    CString s;
    ar >> s;
    loaded.Add(s);
  }
  strings.Copy(loaded);
  return 1;
}

// --- the scrambler and byte files -------------------------------------------------------

void CStringOpr::EncryptByteData(BYTE* data, DWORD length, const BYTE* key, int keyLength) {
  if (!data || !key || keyLength < 1) return;
  for (DWORD i = 0; i < length; i++) {
    const BYTE k = key[i % static_cast<DWORD>(keyLength)];
    const BYTE x = data[i] ^ k;
    const BYTE s = static_cast<BYTE>((kNibble[x >> 4] << 4) | kNibble[x & 0x0F]);
    data[i] = s ^ k;
  }
}

int CStringOpr::SaveByteArrayToFile(BYTE* data, DWORD length, const wchar_t* path) {
  ScrambleBlocks(data, length);
  switch (zkbase::SaveFileReplacing(path, data, length)) {
    case zkbase::kSaved: return 1;
    case zkbase::kSaveOpenFailed: AfxThrowFileException(CFileException::accessDenied, -1, path);
    default: AfxThrowFileException(CFileException::hardIO, -1, path);
  }
}

int CStringOpr::SaveByteArrayToFile(BYTE* data, DWORD length, CMemFile& file) {
  file.Flush();
  ScrambleBlocks(data, length);
  file.Write(data, length);
  return 1;
}

int CStringOpr::SaveByteArrayToFile(const CByteArray& bytes, const wchar_t* path) {
  if (bytes.GetSize() == 0) return 0;
  std::vector<BYTE> copy(bytes.GetData(), bytes.GetData() + bytes.GetSize());
  return SaveByteArrayToFile(copy.data(), static_cast<DWORD>(copy.size()), path);
}

int CStringOpr::SaveByteArrayToFile(const CByteArray& bytes, CMemFile& file) {
  if (bytes.GetSize() == 0) return 0;
  std::vector<BYTE> copy(bytes.GetData(), bytes.GetData() + bytes.GetSize());
  return SaveByteArrayToFile(copy.data(), static_cast<DWORD>(copy.size()), file);
}

int CStringOpr::ReadFileToByteArray(const wchar_t* path, CByteArray& bytes) {
  if (!FindFile(path)) return 0;
  std::string data;
  switch (zkbase::ReadWholeFile(path, data)) {
    case zkbase::kRead: break;
    case zkbase::kReadOpenFailed: AfxThrowFileException(CFileException::accessDenied, -1, path);
    default: AfxThrowFileException(CFileException::hardIO, -1, path);
  }
  bytes.SetSize(static_cast<INT_PTR>(data.size()));
  if (!data.empty()) {
    std::memcpy(bytes.GetData(), data.data(), data.size());
    ScrambleBlocks(bytes.GetData(), data.size());
  }
  return 1;
}

int CStringOpr::ReadFileToByteArray(CMemFile& file, CByteArray& bytes) {
  bytes.SetSize(static_cast<INT_PTR>(file.GetLength()));
  INT_PTR at = 0;
  BYTE block[1024];
  for (;;) {
    const UINT got = file.Read(block, sizeof block);
    if (got == 0 || at >= bytes.GetSize()) break;
    EncryptByteData(block, got, kFileKey, 16);
    const INT_PTR n = got < static_cast<UINT>(bytes.GetSize() - at) ? got : bytes.GetSize() - at;
    std::memcpy(bytes.GetData() + at, block, static_cast<size_t>(n));
    at += n;
  }
  return 1;
}
