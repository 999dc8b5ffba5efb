/*
 * Declares the calls that cut a path into drive, folder, name and extension, and those that join
 * such parts again; the _s forms take each output buffer's size and return an errno_t, while for
 * the others the caller alone must ensure room.
 */
#pragma once
// Path splitting of the C run-time.
#include "wintypes.h"
#include "win_export.h"

typedef int errno_t;
WIN_API void _wsplitpath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext);
WIN_API errno_t _wsplitpath_s(const wchar_t* path, wchar_t* drive, size_t driveSize, wchar_t* dir, size_t dirSize,
                              wchar_t* fname, size_t fnameSize, wchar_t* ext, size_t extSize);
WIN_API void _wmakepath(wchar_t* path, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname,
                        const wchar_t* ext);
WIN_API errno_t _wmakepath_s(wchar_t* path, size_t sizeInWords, const wchar_t* drive, const wchar_t* dir,
                             const wchar_t* fname, const wchar_t* ext);
WIN_API void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

