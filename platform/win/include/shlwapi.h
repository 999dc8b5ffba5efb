/*
 * Declares tests, searches, joins and edits on path text, plus string comparison without case.
 * Calls that build or edit a path write into the caller's buffer and are given no size for it, so
 * the caller must provide room for the longest result, MAX_PATH characters by Win32 convention.
 * The finders return a place inside the text they were given.
 */
#pragma once
// Shell path helpers. '\' and '/' both separate; a path built here uses '\'
// when it starts with a drive (or is a network name) and otherwise the first
// separator it already holds.
#include "wintypes.h"
#include "win_export.h"

WIN_API BOOL PathFileExistsW(LPCWSTR pszPath);
WIN_API BOOL PathIsDirectoryW(LPCWSTR pszPath);
WIN_API BOOL PathCanonicalizeW(LPWSTR pszBuf, LPCWSTR pszPath);
// In Win32 each attribute argument tells whether its path is a folder (FILE_ATTRIBUTE_DIRECTORY)
// or a file.
WIN_API BOOL PathRelativePathToW(LPWSTR pszPath, LPCWSTR pszFrom, DWORD dwAttrFrom, LPCWSTR pszTo, DWORD dwAttrTo);
WIN_API BOOL PathMatchSpecW(LPCWSTR pszFile, LPCWSTR pszSpec);
WIN_API BOOL PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
WIN_API LPWSTR PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile);
WIN_API BOOL PathRemoveFileSpecW(LPWSTR pszPath);
// The result points into pszPath although that is const: it is not to be freed, and it lasts only
// as long as the text.
WIN_API LPWSTR PathFindFileNameW(LPCWSTR pszPath);
// Points at the dot, so "a.txt" gives ".txt"; without an extension it is the ending zero, not
// NULL.
WIN_API LPWSTR PathFindExtensionW(LPCWSTR pszPath);
WIN_API void PathRemoveExtensionW(LPWSTR pszPath);
WIN_API BOOL PathRenameExtensionW(LPWSTR pszPath, LPCWSTR pszExt);
WIN_API BOOL PathAddExtensionW(LPWSTR pszPath, LPCWSTR pszExt);
WIN_API LPWSTR PathAddBackslashW(LPWSTR pszPath);
WIN_API LPWSTR PathRemoveBackslashW(LPWSTR pszPath);
WIN_API BOOL PathIsRelativeW(LPCWSTR pszPath);
WIN_API void PathStripPathW(LPWSTR pszPath);
WIN_API BOOL PathStripToRootW(LPWSTR pszPath);
WIN_API BOOL PathIsRootW(LPCWSTR pszPath);
WIN_API BOOL PathIsUNCW(LPCWSTR pszPath);
WIN_API BOOL PathIsFileSpecW(LPCWSTR pszPath);
WIN_API LPWSTR PathGetArgsW(LPCWSTR pszPath);
WIN_API void PathRemoveArgsW(LPWSTR pszPath);
WIN_API void PathUnquoteSpacesW(LPWSTR lpsz);
WIN_API BOOL PathQuoteSpacesW(LPWSTR lpsz);
WIN_API void PathRemoveBlanksW(LPWSTR pszPath);
// Counts from 0 for A, so "C:\x" gives 2; -1 means no drive letter.
WIN_API int PathGetDriveNumberW(LPCWSTR pszPath);
WIN_API int StrCmpIW(LPCWSTR psz1, LPCWSTR psz2);
WIN_API int StrCmpNIW(LPCWSTR psz1, LPCWSTR psz2, int nChar);

#ifdef UNICODE
#define PathFileExists PathFileExistsW
#define PathIsDirectory PathIsDirectoryW
#define PathCanonicalize PathCanonicalizeW
#define PathRelativePathTo PathRelativePathToW
#define PathMatchSpec PathMatchSpecW
#define PathAppend PathAppendW
#define PathCombine PathCombineW
#define PathRemoveFileSpec PathRemoveFileSpecW
#define PathFindFileName PathFindFileNameW
#define PathFindExtension PathFindExtensionW
#define PathRemoveExtension PathRemoveExtensionW
#define PathRenameExtension PathRenameExtensionW
#define PathAddExtension PathAddExtensionW
#define PathAddBackslash PathAddBackslashW
#define PathRemoveBackslash PathRemoveBackslashW
#define PathIsRelative PathIsRelativeW
#define PathStripPath PathStripPathW
#define PathStripToRoot PathStripToRootW
#define PathIsRoot PathIsRootW
#define PathIsUNC PathIsUNCW
#define PathIsFileSpec PathIsFileSpecW
#define PathGetArgs PathGetArgsW
#define PathRemoveArgs PathRemoveArgsW
#define PathUnquoteSpaces PathUnquoteSpacesW
#define PathQuoteSpaces PathQuoteSpacesW
#define PathRemoveBlanks PathRemoveBlanksW
#define PathGetDriveNumber PathGetDriveNumberW
#define StrCmpI StrCmpIW
#define StrCmpNI StrCmpNIW
#endif
