/*
 * Declares the registry calls with their root keys, access rights and value types. A caller starts
 * from a predefined root, opens or creates a subkey to get an HKEY through phkResult, reads,
 * writes or enumerates with that handle, and ends with RegCloseKey. Results come back as an
 * LSTATUS rather than through GetLastError, with zero meaning success.
 */
#pragma once
// Registry calls over a file-backed store (see registry.cpp). Sizes of string
// data are in bytes of this platform's wchar_t (4 per character).
#include "wintypes.h"
#include "win_export.h"

// The cast through LONG makes the number negative, so widening it to a 64-bit pointer extends the
// sign: 0x80000000 becomes 0xFFFFFFFF80000000. Code that builds or compares a root by hand must
// widen it the same way.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_WOW64_RES 0x0300
// Combines the query, enumerate and notify bits (0x01 + 0x08 + 0x10 = 0x19) with the standard read
// right 0x20000.
#define KEY_READ 0x20019
// Combines the set-value and create-subkey bits (0x02 + 0x04) with 0x20000; it holds no query bit,
// so a key to be read as well needs KEY_READ too.
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
// Same number as REG_DWORD, so one switch cannot have a case for both.
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

WIN_API LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                REGSAM samDesired, const struct SECURITY_ATTRIBUTES* lpSecurityAttributes,
                                PHKEY phkResult, LPDWORD lpdwDisposition);
WIN_API LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
WIN_API LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
WIN_API LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
WIN_API LSTATUS RegCloseKey(HKEY hKey);
WIN_API LSTATUS RegFlushKey(HKEY hKey);
// lpcbData works both ways: the buffer's size in bytes goes in, the data's size comes out, so it
// must be set again before each call. "abc" with its terminator takes 16 bytes here.
WIN_API LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                 LPDWORD lpcbData);
WIN_API LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                               DWORD cbData);
// Name lengths count characters, unlike the byte sizes of value data. The index is a position, so
// deleting keys while counting upwards can skip some; delete from the highest index down.
WIN_API LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                              LPWSTR lpClass, LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime);
WIN_API LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName);
WIN_API LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                              LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
WIN_API LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
WIN_API LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
WIN_API LSTATUS RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, DWORD Reserved);
WIN_API LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
WIN_API LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                 LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                 LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                 LPDWORD lpcbSecurityDescriptor, LPFILETIME lpftLastWriteTime);

#ifdef UNICODE
#define RegCreateKeyEx RegCreateKeyExW
#define RegCreateKey RegCreateKeyW
#define RegOpenKeyEx RegOpenKeyExW
#define RegOpenKey RegOpenKeyW
#define RegQueryValueEx RegQueryValueExW
#define RegSetValueEx RegSetValueExW
#define RegEnumKeyEx RegEnumKeyExW
#define RegEnumKey RegEnumKeyW
#define RegEnumValue RegEnumValueW
#define RegDeleteValue RegDeleteValueW
#define RegDeleteKey RegDeleteKeyW
#define RegDeleteKeyEx RegDeleteKeyExW
#define RegDeleteTree RegDeleteTreeW
#define RegQueryInfoKey RegQueryInfoKeyW
#endif
