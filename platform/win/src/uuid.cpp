/*
 * Makes random UUIDs and converts them to and from their 36-character text. Creation and parsing
 * both fill a 16-byte array and lay it into the fields highest byte first, so the text shows the
 * bytes in array order. The string from UuidToStringW belongs to the caller, who gives it back
 * through RpcStringFreeW. CoCreateGuid and StringFromGUID2 build on the same helpers.
 */
#include <sys/random.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "internal.h"
#include "rpc.h"

namespace {
bool randomBytes(void* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until n bytes are there.
    ssize_t r = getrandom(static_cast<char*>(out) + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += (size_t)r;
  }
  return true;
}

std::wstring format(const UUID& u, bool upper) {
  wchar_t buf[40];
  swprintf(buf, 40,
           upper ? L"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
                 : L"%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
           (unsigned)u.Data1, (unsigned)u.Data2, (unsigned)u.Data3, u.Data4[0], u.Data4[1], u.Data4[2], u.Data4[3],
           u.Data4[4], u.Data4[5], u.Data4[6], u.Data4[7]);
  return buf;
}

int hex(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}
}  // namespace

RPC_STATUS UuidCreate(UUID* u) {
  if (!u) return ERROR_INVALID_PARAMETER;
  unsigned char b[16];
  if (!randomBytes(b, sizeof b)) return ERROR_GEN_FAILURE;
  u->Data1 = (DWORD)b[0] << 24 | (DWORD)b[1] << 16 | (DWORD)b[2] << 8 | b[3];
  u->Data2 = (WORD)(b[4] << 8 | b[5]);
  // The top four bits become the version: 0xABCD turns into 0x4BCD.
  u->Data3 = (WORD)(((b[6] << 8 | b[7]) & 0x0FFF) | 0x4000);  // version 4
  std::memcpy(u->Data4, b + 8, 8);
  // The top two bits become binary 10, so 0xFF turns into 0xBF.
  u->Data4[0] = (BYTE)((u->Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return RPC_S_OK;
}

std::wstring ZkUuidText(const UUID& u) { return format(u, false); }

RPC_STATUS UuidToStringW(const UUID* u, RPC_WSTR* out) {
  if (!u || !out) return ERROR_INVALID_PARAMETER;
  std::wstring s = format(*u, false);
  // Allocated with malloc because RpcStringFreeW releases it with free.
  auto* p = static_cast<wchar_t*>(std::malloc((s.size() + 1) * sizeof(wchar_t)));
  if (!p) return ERROR_OUTOFMEMORY;
  std::wmemcpy(p, s.c_str(), s.size() + 1);
  *out = p;
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* s) {
  if (s) {
    std::free(*s);
    *s = nullptr;
  }
  return RPC_S_OK;
}

RPC_STATUS UuidFromStringW(RPC_WSTR s, UUID* u) {
  if (!u) return ERROR_INVALID_PARAMETER;
  if (!s) { std::memset(u, 0, sizeof *u); return RPC_S_OK; }  // NULL gives the nil UUID
  // With the length fixed and dashes only at the four places below, s[i + 1] stays inside the
  // string and the 32 digits fill b exactly.
  if (wcslen(s) != 36) return RPC_S_INVALID_STRING_UUID;
  unsigned char b[16];
  int n = 0;
  for (int i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != L'-') return RPC_S_INVALID_STRING_UUID;
      ++i;
      continue;
    }
    int a = hex(s[i]), c = hex(s[i + 1]);
    if (a < 0 || c < 0) return RPC_S_INVALID_STRING_UUID;
    b[n++] = (unsigned char)(a * 16 + c);
    i += 2;
  }
  u->Data1 = (DWORD)b[0] << 24 | (DWORD)b[1] << 16 | (DWORD)b[2] << 8 | b[3];
  u->Data2 = (WORD)(b[4] << 8 | b[5]);
  u->Data3 = (WORD)(b[6] << 8 | b[7]);
  std::memcpy(u->Data4, b + 8, 8);
  return RPC_S_OK;
}

HRESULT CoCreateGuid(GUID* g) { return UuidCreate(g) == RPC_S_OK ? S_OK : E_FAIL; }

int StringFromGUID2(const GUID& g, LPOLESTR out, int cchMax) {
  std::wstring s = L"{" + format(g, true) + L"}";
  // The size counts the terminating null: 36 characters, two braces and the null need 39. A
  // smaller buffer is left untouched.
  if (!out || cchMax < (int)s.size() + 1) return 0;
  std::wmemcpy(out, s.c_str(), s.size() + 1);
  return (int)s.size() + 1;
}
