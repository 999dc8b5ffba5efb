/*
 * Declares the kernel-style calls for files, folders, modules, environment, threads, mutexes,
 * strings and error texts, with the constants and structs they take. A file goes from CreateFileW,
 * which gives the handle, through reads, writes and positioning to CloseHandle, while a search
 * runs from FindFirstFileW through FindNextFileW to FindClose. A mutex is created or opened,
 * waited for, released and then closed. Calls signal failure by their return value, and the reason
 * is kept per thread for GetLastError, so read it before another call replaces it.
 */
#pragma once
// Kernel calls: errors, files, handles.
#include "wintypes.h"
#include "winerror.h"
#include "win_export.h"

// By Win32 convention the caller sets nLength to the size of the struct before passing it.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* PSECURITY_ATTRIBUTES;

// Offset and OffsetHigh form one 64-bit file position: 0x100000010 is OffsetHigh 1 and Offset
// 0x10. For an asynchronous operation the struct must stay alive until that operation has
// completed.
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

// Errors (per thread).
WIN_API DWORD GetLastError();
// Clear the code with 0 before a call whose failure value can also be a proper result, otherwise
// an old error is taken for a new one.
WIN_API void SetLastError(DWORD dwErrCode);

// Access rights and file creation.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL
// Rights special to files lie in the low 16 bits, DELETE and SYNCHRONIZE above them and the
// generic rights in the top four bits, so they combine in one dwDesiredAccess without colliding.
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
#define DELETE 0x00010000UL
#define SYNCHRONIZE 0x00100000UL

// What other opens of the file may do while this handle is open; 0 shares nothing.
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// Alternatives, not bits: OPEN_EXISTING (3) equals CREATE_NEW | CREATE_ALWAYS. CREATE_ALWAYS and
// TRUNCATE_EXISTING discard old content, OPEN_ALWAYS keeps it.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800
#define FILE_ATTRIBUTE_OFFLINE 0x00001000
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000
// Has all bits set, so it passes a test for any attribute. Compare with it first, or a missing
// path looks like a folder.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// These share dwFlagsAndAttributes with the FILE_ATTRIBUTE_ values and therefore use the high
// bits, clear of the highest attribute, 0x2000.
#define FILE_FLAG_WRITE_THROUGH 0x80000000UL
#define FILE_FLAG_OVERLAPPED 0x40000000UL
#define FILE_FLAG_NO_BUFFERING 0x20000000UL
#define FILE_FLAG_RANDOM_ACCESS 0x10000000UL
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000UL
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000UL
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000UL

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// Also a valid low half: position 0x1FFFFFFFF returns 0xFFFFFFFF with 1 in the high part. Only a
// nonzero GetLastError tells failure from such a position, and the same holds for
// INVALID_FILE_SIZE.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

WIN_API HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                           LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                           DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
WIN_API HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                           LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                           DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// At the end of a disk file a synchronous read succeeds with a count of 0, so a read loop must
// test the count as well as the result.
WIN_API BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                      LPOVERLAPPED lpOverlapped);
WIN_API BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                       LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// With lpDistanceToMoveHigh NULL the distance is a signed 32-bit number. Otherwise both halves
// form one signed 64-bit distance, so moving back one byte needs -1 in the low half and -1 in the
// high half.
WIN_API DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
// Returns the new position apart from the success flag, which avoids the ambiguity of
// INVALID_SET_FILE_POINTER.
WIN_API BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, LARGE_INTEGER* lpNewFilePointer,
                              DWORD dwMoveMethod);
WIN_API DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WIN_API BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize);
WIN_API BOOL SetEndOfFile(HANDLE hFile);
WIN_API BOOL FlushFileBuffers(HANDLE hFile);
WIN_API DWORD GetFileType(HANDLE hFile);
WIN_API BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                         LPFILETIME lpLastWriteTime);
// A NULL time leaves that time of the file as it is.
WIN_API BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                         const FILETIME* lpLastWriteTime);
WIN_API BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                      DWORD nNumberOfBytesToLockLow, DWORD nNumberOfBytesToLockHigh);
// The range must be the same as one that was locked; two neighbouring locks cannot be undone by
// one call over both.
WIN_API BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                        DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh);
// Not for search handles, which end with FindClose, nor for modules, which end with FreeLibrary.
WIN_API BOOL CloseHandle(HANDLE hObject);
WIN_API BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                             LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle,
                             DWORD dwOptions);
// Closes the source handle even when the duplication fails, so the caller must not use or close it
// afterwards.
#define DUPLICATE_CLOSE_SOURCE 0x00000001
// Makes dwDesiredAccess ignored; the copy gets the rights of the source.
#define DUPLICATE_SAME_ACCESS 0x00000002
WIN_API HANDLE GetCurrentProcess();

#ifdef UNICODE
#define CreateFile CreateFileW
#endif

// --- Files and folders ------------------------------------------------------
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  // The size is nFileSizeHigh * 2^32 + nFileSizeLow, so 5 GiB is high 1 and low 0x40000000. The
  // high half comes first here, unlike in OVERLAPPED.
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  // The bare name without its folder; join it to the searched folder before opening it.
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;
typedef WIN32_FIND_DATAW* PWIN32_FIND_DATAW;

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;
// The level chooses the struct behind lpFileInformation: GetFileExInfoStandard means
// WIN32_FILE_ATTRIBUTE_DATA. GetFileExMaxInfoLevel only marks the end of the range.
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  // Both index halves together with dwVolumeSerialNumber identify a file, so two open handles
  // refer to the same file when all three agree.
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;

#define MOVEFILE_REPLACE_EXISTING 0x00000001
// Lets a move to another volume be done as a copy followed by a delete, which is not one atomic
// step.
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

WIN_API BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WIN_API BOOL RemoveDirectoryW(LPCWSTR lpPathName);
WIN_API BOOL DeleteFileW(LPCWSTR lpFileName);
// TRUE refuses to overwrite, the reverse sense of MOVEFILE_REPLACE_EXISTING, which allows it.
WIN_API BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
WIN_API BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
WIN_API BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
WIN_API DWORD GetFileAttributesW(LPCWSTR lpFileName);
WIN_API BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
WIN_API BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);
WIN_API BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
// Already fills in the first match, so loops handle the data before calling FindNextFileW. Failure
// is INVALID_HANDLE_VALUE, not NULL.
WIN_API HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
// FALSE means either the end of the matches or an error; GetLastError gives ERROR_NO_MORE_FILES
// for the end.
WIN_API BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
WIN_API BOOL FindClose(HANDLE hFindFile);
// On success the result leaves out the ending zero; when the buffer is too small it is the size
// needed, zero included. A folder of 10 characters gives 10 with a buffer of 11, but 11 with a
// buffer of 10.
WIN_API DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
WIN_API BOOL SetCurrentDirectoryW(LPCWSTR lpPathName);
// lpFilePart receives a pointer into lpBuffer, so it lasts only as long as that buffer.
WIN_API DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);
WIN_API DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer);
WIN_API DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer);
WIN_API BOOL GetVolumeInformationW(LPCWSTR lpRootPathName, LPWSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                   LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                   LPDWORD lpFileSystemFlags, LPWSTR lpFileSystemNameBuffer,
                                   DWORD nFileSystemNameSize);
WIN_API UINT GetDriveTypeW(LPCWSTR lpRootPathName);
WIN_API BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, ULARGE_INTEGER* lpFreeBytesAvailableToCaller,
                                 ULARGE_INTEGER* lpTotalNumberOfBytes, ULARGE_INTEGER* lpTotalNumberOfFreeBytes);

// --- Modules ------------------------------------------------------------------
// An HMODULE is the load address of the library (as on Windows).
WIN_API DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
WIN_API HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
WIN_API HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
WIN_API HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
WIN_API BOOL FreeLibrary(HMODULE hLibModule);
// A placeholder signature: cast the pointer to the function's real type before calling it, or
// arguments and result are passed wrongly.
typedef intptr_t (*FARPROC)();
// Export names are narrow text, so there is no wide form and no macro below.
WIN_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// --- Environment --------------------------------------------------------------
WIN_API DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
// A NULL lpValue removes the variable.
WIN_API BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);
// Unlike GetEnvironmentVariableW, the count returned on success includes the ending zero.
WIN_API DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);
WIN_API DWORD GetCurrentProcessId();
WIN_API DWORD GetCurrentThreadId();

// Thread priorities relative to the process; here only the calling thread's
// (GetCurrentThread's pseudo handle) can be set. Lowering maps to a higher
// nice value of the thread; raising above the process needs the right to.
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
WIN_API HANDLE GetCurrentThread();
WIN_API BOOL SetThreadPriority(HANDLE hThread, int nPriority);

#ifdef UNICODE
#define WIN32_FIND_DATA WIN32_FIND_DATAW
#define LPWIN32_FIND_DATA LPWIN32_FIND_DATAW
#define CreateDirectory CreateDirectoryW
#define RemoveDirectory RemoveDirectoryW
#define DeleteFile DeleteFileW
#define CopyFile CopyFileW
#define MoveFile MoveFileW
#define MoveFileEx MoveFileExW
#define GetFileAttributes GetFileAttributesW
#define SetFileAttributes SetFileAttributesW
#define GetFileAttributesEx GetFileAttributesExW
#define FindFirstFile FindFirstFileW
#define FindNextFile FindNextFileW
#define GetCurrentDirectory GetCurrentDirectoryW
#define SetCurrentDirectory SetCurrentDirectoryW
#define GetFullPathName GetFullPathNameW
#define GetShortPathName GetShortPathNameW
#define GetLongPathName GetLongPathNameW
#define GetVolumeInformation GetVolumeInformationW
#define GetDriveType GetDriveTypeW
#define GetDiskFreeSpaceEx GetDiskFreeSpaceExW
#define GetModuleFileName GetModuleFileNameW
#define GetModuleHandle GetModuleHandleW
#define LoadLibrary LoadLibraryW
#define LoadLibraryEx LoadLibraryExW
#define GetEnvironmentVariable GetEnvironmentVariableW
#define SetEnvironmentVariable SetEnvironmentVariableW
#define ExpandEnvironmentStrings ExpandEnvironmentStringsW
#endif

// --- Temporary files ----------------------------------------------------------
// The folder is private to the user (mode 0700) and the name ends with '/'.
WIN_API DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// With uUnique 0 a free name is found and an empty file created under it, which the caller must
// delete. Any other value only builds the name, without a check that it is free.
WIN_API UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);
#ifdef UNICODE
#define GetTempPath GetTempPathW
#define GetTempFileName GetTempFileNameW
#endif

// --- Synchronisation ----------------------------------------------------------
#define WAIT_OBJECT_0 0x00000000UL
// The wait did get the mutex, but its former owner ended without releasing it. The caller must
// still release it, and should check the data it guards for a half-finished change.
#define WAIT_ABANDONED 0x00000080UL
#define WAIT_TIMEOUT 0x00000102UL
#define WAIT_FAILED 0xFFFFFFFFUL
#define MUTEX_ALL_ACCESS 0x1F0001
#define MUTEX_MODIFY_STATE 0x0001
#ifndef INFINITE
// Has the same bits as WAIT_FAILED, but is passed in as a timeout, never compared with a wait's
// result.
#define INFINITE 0xFFFFFFFFUL
#endif

// Named mutexes are seen by every process of the user ("Global\" and
// "Local\" prefixes name the same object); a name exists while some process
// holds a handle to it, and a process that dies lets go of everything.
WIN_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
WIN_API HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// Only the owning thread can release, once for each successful wait; a thread that waited twice
// must release twice before another can get the mutex.
WIN_API BOOL ReleaseMutex(HANDLE hMutex);
WIN_API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
#ifdef UNICODE
#define CreateMutex CreateMutexW
#define OpenMutex OpenMutexW
#endif

// --- Strings and messages -----------------------------------------------------
WIN_API int lstrlenW(LPCWSTR s);
WIN_API LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
// maxChars counts the ending zero, so 4 copies "abc" from "abcdef".
WIN_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int maxChars);
WIN_API LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
WIN_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
WIN_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);
// Ordinal order of two texts as their UTF-16 code units compare (Windows'
// order): a character beyond the basic plane sorts by its surrogates, so
// before U+E000..U+FFFF. Answers -1, 0 or 1; null reads as empty.
WIN_API int ZkCompareUtf16(LPCWSTR a, LPCWSTR b);

// lpBuffer is then the address of a pointer, cast to LPWSTR, that receives the new block; nSize
// becomes the minimum size, and the caller frees the block with LocalFree.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
// Leaves %1 and the like in the text, which is needed when a message may hold inserts and no
// arguments are passed.
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
// Not a flag but the low byte of dwFlags, which holds the line width; the flags start above it at
// 0x100.
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_NEUTRAL 0x00
// The sublanguage sits above the 10 bits of the primary language: MAKELANGID(LANG_NEUTRAL,
// SUBLANG_DEFAULT) is 1 << 10, or 0x0400.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define ERROR_MR_MID_NOT_FOUND 317L
// System texts are Windows' English ones; inserts (%1 …) take wide strings
// from an argument array (FORMAT_MESSAGE_ARGUMENT_ARRAY) only.
WIN_API DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                             LPWSTR lpBuffer, DWORD nSize, void* Arguments);
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
// Fixed memory, so the returned handle is itself the pointer to the zeroed bytes.
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
WIN_API HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Returns NULL on success and the handle on failure, so the result must not be tested like a BOOL.
WIN_API HLOCAL LocalFree(HLOCAL hMem);
WIN_API void OutputDebugStringW(LPCWSTR lpOutputString);

#ifdef UNICODE
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW
#define FormatMessage FormatMessageW
#define OutputDebugString OutputDebugStringW
#endif
