#pragma once
// UUIDs: random (version 4) identifiers and their text forms.
#include "wintypes.h"
#include "win_export.h"

typedef LONG RPC_STATUS;
typedef wchar_t* RPC_WSTR;
#define RPC_S_OK 0L
#define RPC_S_INVALID_STRING_UUID 1705L
#define RPC_S_UUID_NO_ADDRESS 1739L
#define RPC_S_UUID_LOCAL_ONLY 1824L

WIN_API RPC_STATUS UuidCreate(UUID* Uuid);
// Lower-case, 36 characters, no braces; free with RpcStringFreeW.
WIN_API RPC_STATUS UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid);
WIN_API RPC_STATUS UuidFromStringW(RPC_WSTR StringUuid, UUID* Uuid);
WIN_API RPC_STATUS RpcStringFreeW(RPC_WSTR* String);
WIN_API HRESULT CoCreateGuid(GUID* pguid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case); returns the characters
// written with the terminator, 0 when cchMax is too small.
WIN_API int StringFromGUID2(const GUID& rguid, LPOLESTR lpsz, int cchMax);

#ifdef UNICODE
#define UuidToString UuidToStringW
#define UuidFromString UuidFromStringW
#define RpcStringFree RpcStringFreeW
#endif
