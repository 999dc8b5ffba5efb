/*
 * Declares clock readings, conversions between FILETIME and the calendar fields of SYSTEMTIME, and
 * the millisecond sleep.
 */
#pragma once
// Time and clock calls.
#include "wintypes.h"
#include "win_export.h"

WIN_API void GetSystemTime(LPSYSTEMTIME lpSystemTime);
WIN_API void GetLocalTime(LPSYSTEMTIME lpSystemTime);
WIN_API void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
WIN_API BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
WIN_API BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
WIN_API BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
WIN_API BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
WIN_API LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);
// Milliseconds in 32 bits wrap after about 49.7 days. Subtract two readings as DWORDs, which stays
// right across one wrap: 0x00000010 - 0xFFFFFFF0 is 0x20, or 32 ms.
WIN_API DWORD GetTickCount();
WIN_API ULONGLONG GetTickCount64();
WIN_API void Sleep(DWORD dwMilliseconds);
WIN_API BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
WIN_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
#define INFINITE 0xFFFFFFFFUL
