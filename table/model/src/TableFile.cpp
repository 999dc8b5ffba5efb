// Signatures, the atomic save and the guarded reader of the table files.
#include "TableFile.h"

#include <afxfile.h>
#include <windows.h>
#include <zkwin.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ArchiveGuard.h"

namespace {

const BYTE kSigns[4][6] = {
    {0x50, 0x18, 0x18, 0x18, 0x18, 0x18},  // table ".mkf"
    {0x51, 0x18, 0x18, 0x18, 0x18, 0x19},  // header template ".mkt"
    {0x58, 0x18, 0x18, 0x18, 0x18, 0x18},  // header template list
    {0x51, 0x18, 0x18, 0x19, 0x19, 0x19},  // table-part list
};

void ReportSaveFailure(const wchar_t* path) {
  const LONG os = (LONG)GetLastError();
  CFileException e(CFileException::OsErrorToException(os), os, path);
  e.ReportError();
}

}  // namespace

void CTableFile::GetSignature(int kind, BYTE sign[SIGN_SIZE]) {
  std::memset(sign, 0, SIGN_SIZE);
  if (kind < KIND_TABLE || kind > KIND_PART_LIST) return;
  std::memcpy(sign, kSigns[kind], 6);
}

BYTE CTableFile::GetFirstByte(int kind) {
  if (kind < KIND_TABLE || kind > KIND_PART_LIST) return 0;
  return kSigns[kind][0];
}

int CTableFile::SaveBytes(const wchar_t* path, const BYTE* data, size_t size) {
  if (!path || !*path) return 0;
  return ZkSaveFile(std::wstring(path), data, size) ? 1 : 0;
}

int CTableFile::Save(const wchar_t* path, int kind, const std::function<int(CArchive&)>& body) {
  CMemFile mem;
  const int ok = ZkArchiveGuard([&] {
    CArchive ar(&mem, CArchive::store);
    BYTE sign[SIGN_SIZE];
    GetSignature(kind, sign);
    for (int i = 0; i < SIGN_SIZE; i++) ar << sign[i];
    ar << (int)FILE_VERSION;
    const int done = body(ar);
    ar.Close();
    return done != 0;
  });
  if (!ok) return 0;
  const size_t size = (size_t)mem.GetLength();
  BYTE* data = mem.Detach();
  const int saved = SaveBytes(path, data, size);
  free(data);
  if (!saved) ReportSaveFailure(path);
  return saved;
}

int CTableFile::Read(const wchar_t* path, const char* firsts,
                     const std::function<int(BYTE first, CArchive&)>& body) {
  // The whole file first: the archive then reads from memory, and a file
  // error can only come from opening or reading it here.
  std::vector<BYTE> bytes;
  try {
    CFile file(path ? path : L"", CFile::modeRead | CFile::shareDenyWrite);
    const ULONGLONG length = file.GetLength();
    // Another kind of file is not read in whole.
    BYTE first = 0;
    if (length < SIGN_SIZE || file.Read(&first, 1) != 1 || first == 0 || !std::strchr(firsts, (char)first)) {
      file.Close();
      return 0;
    }
    file.SeekToBegin();
    if (length > 0x7FFFFFFF) AfxThrowFileException(CFileException::invalidFile, -1, path);
    bytes.resize((size_t)length + 1);
    UINT got = 0;
    while (got < (UINT)length) {
      const UINT n = file.Read(bytes.data() + got, (UINT)length - got);
      if (n == 0) break;
      got += n;
    }
    bytes.resize(got + 1);  // never empty: the last byte is not part of the file
    file.Close();
  } catch (CFileException* e) {
    e->ReportError();
    e->Delete();
    return 0;
  } catch (CException* e) {
    e->Delete();
    return 0;
  } catch (std::bad_alloc&) {
    return 0;
  }
  CMemFile mem(bytes.data(), (UINT)(bytes.size() - 1));
  // A truncated file or a malformed record ends in 0.
  return ZkArchiveGuard([&] {
    CArchive ar(&mem, CArchive::load);
    BYTE sign[SIGN_SIZE];
    ar.EnsureRead(sign, SIGN_SIZE);
    int done = 0;
    if (sign[0] != 0 && std::strchr(firsts, (char)sign[0])) {
      int version = 0;
      ar >> version;
      if (version >= FILE_VERSION) done = body(sign[0], ar);
    }
    ar.Close();
    return done != 0;
  });
}
