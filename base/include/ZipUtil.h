#pragma once
// Zip archives (deflate, no password), for packed script files and store
// packages. An archive opened on a file is read from the file as needed.
#include <afx.h>

#include "BasaluneExport.h"

// An archive of one member holding the given bytes. 1 on success.
BASALUNE_API int ZipPackOne(const CStringA& memberName, const BYTE* data, size_t size, CByteArray& zip);
// The first member of an archive, whatever its name; 0 when the bytes are
// not a zip archive, the member is damaged or larger than maxSize.
BASALUNE_API int ZipUnpackFirst(const BYTE* zip, size_t size, CByteArray& member, size_t maxSize,
                                CStringA* memberName = NULL);

// --- The Zip Utils kit's functions -----------------------------------------
// An archive opened for reading (OpenZip) or being built (CreateZip). Results
// are ZR_OK (0) or an error code. Member names use '/'; unpacking refuses
// names that would leave the base folder (absolute, drive or ".." parts).
struct ZkZipArchive;
typedef ZkZipArchive* HZIP;
typedef DWORD ZRESULT;

#define ZR_OK 0x00000000
#define ZR_MORE 0x00000600
#define ZR_NOFILE 0x00000200
#define ZR_NOALLOC 0x00000300
#define ZR_WRITE 0x00000400
#define ZR_NOTFOUND 0x00000500
#define ZR_CORRUPT 0x00000700
#define ZR_ARGS 0x00010000
#define ZR_NOTMMAP 0x00020000
#define ZR_MEMSIZE 0x00030000
#define ZR_FAILED 0x00040000
#define ZR_ENDED 0x00050000
#define ZR_ZMODE 0x00080000

struct ZIPENTRY {
  int index;               // with GetZipItem(-1): the number of members
  TCHAR name[MAX_PATH];
  DWORD attr;
  FILETIME atime, ctime, mtime;
  long comp_size;
  long unc_size;
};

BASALUNE_API HZIP OpenZip(const TCHAR* fileName, const char* password);
BASALUNE_API HZIP OpenZip(void* data, unsigned int length, const char* password);
// index -1: ze->index receives the number of members.
BASALUNE_API ZRESULT GetZipItem(HZIP hz, int index, ZIPENTRY* ze);
BASALUNE_API ZRESULT FindZipItem(HZIP hz, const TCHAR* name, bool ignoreCase, int* index, ZIPENTRY* ze);
// Folder that relative member names are unpacked under; the current folder
// when none was set.
BASALUNE_API ZRESULT SetUnzipBaseDir(HZIP hz, const TCHAR* folder);
BASALUNE_API ZRESULT UnzipItem(HZIP hz, int index, const TCHAR* fileName);
BASALUNE_API ZRESULT UnzipItem(HZIP hz, int index, void* buffer, unsigned int length);
// Unpacks a member into a plain file at `path` as it inflates (nothing is
// held whole in memory, nothing is synced), checked against the member's
// header on the way: ZR_CORRUPT when it would inflate past its stated size,
// ends short of it, has another CRC or a damaged stream; ZR_ZMODE for an
// encrypted member or a method other than stored and deflated; ZR_NOFILE
// or ZR_WRITE when the file cannot be made or written. On any failure the
// file is removed.
BASALUNE_API ZRESULT ZipUnpackChecked(HZIP hz, int index, const TCHAR* path);
BASALUNE_API HZIP CreateZip(const TCHAR* fileName, const char* password);
// An archive built in memory (buffer and length are not used: the memory
// grows), taken with ZipGetMemory before CloseZip.
BASALUNE_API HZIP CreateZip(void* buffer, unsigned int length, const char* password);
BASALUNE_API ZRESULT ZipAdd(HZIP hz, const TCHAR* memberName, const TCHAR* fileName);
BASALUNE_API ZRESULT ZipAdd(HZIP hz, const TCHAR* memberName, void* data, unsigned int length);
BASALUNE_API ZRESULT ZipAddFolder(HZIP hz, const TCHAR* memberName);
BASALUNE_API ZRESULT ZipGetMemory(HZIP hz, void** buffer, unsigned long* length);
// Ends the archive; one created on a file is written then (through a fresh
// file and a rename).
BASALUNE_API ZRESULT CloseZip(HZIP hz);
