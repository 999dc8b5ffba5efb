/*
 * Declares the lookup of special folders by CSIDL number, the creation of directory trees and the
 * bulk move, copy, delete or rename of files. The folder lookups write into a buffer the caller
 * owns, with no size passed. The bulk operation takes one struct that carries the request in and
 * the abort flag out.
 */
#pragma once
// Shell folders and tree operations.
#include "wintypes.h"
#include "win_export.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_STARTUP 0x0007
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_PROGRAM_FILESX86 0x002a
#define CSIDL_COMMON_DOCUMENTS 0x002e
// A modifier to OR into a folder number, not a folder: its bit lies above them all, so
// CSIDL_APPDATA with it is 0x801a.
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

WIN_API BOOL SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
WIN_API HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
// Only a pointer is passed, so this declaration spares including winbase.h, which defines the
// struct.
struct SECURITY_ATTRIBUTES;
WIN_API int SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const SECURITY_ATTRIBUTES* psa);

// Alternatives for wFunc, not bits: FO_DELETE (3) equals FO_MOVE | FO_COPY.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
typedef WORD FILEOP_FLAGS;
// Bits to combine in the 16-bit fFlags.
#define FOF_MULTIDESTFILES 0x0001
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NORECURSION 0x1000

// pFrom/pTo: lists of paths, each ended by NUL, the list by a second NUL.
struct SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;
  LPCWSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
};
typedef SHFILEOPSTRUCTW* LPSHFILEOPSTRUCTW;
WIN_API int SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp);

#ifdef UNICODE
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW
#define SHGetFolderPath SHGetFolderPathW
#define SHCreateDirectoryEx SHCreateDirectoryExW
#define SHFILEOPSTRUCT SHFILEOPSTRUCTW
#define LPSHFILEOPSTRUCT LPSHFILEOPSTRUCTW
#define SHFileOperation SHFileOperationW
#endif
