#pragma once
// The connected-state answer and one small HTTP client (over libcurl, kept
// inside src/http.cpp). Every part of the suite that fetches over HTTP goes
// through it.
//
// Rules every request follows:
// - http and https only, also on every redirect (at most `maxRedirects`);
// - a final status of 400 or more fails (ERROR_INTERNET_EXTENDED_ERROR; the
//   status is in ZkHttpInfo);
// - a user name and password are sent only over https: with credentials, a
//   plain http URL fails before anything is sent
//   (ERROR_INTERNET_POST_IS_NON_SECURE) and redirects may only go to https;
// - no answer while connecting for `connectTimeoutMs`, or no byte for
//   `stallTimeoutMs` once connected, fails with ERROR_INTERNET_TIMEOUT, and
//   so does a body that trickles in slower than the low-speed rule asks;
// - a download reaches its target through the atomic save: the whole body or
//   nothing -- a failed or cancelled download leaves the target as it was.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "win_export.h"
#include "wintypes.h"

#ifndef ZK_HINTERNET_DEFINED
#define ZK_HINTERNET_DEFINED
typedef void* HINTERNET;
#endif

#define INTERNET_CONNECTION_MODEM 0x01
#define INTERNET_CONNECTION_LAN 0x02
#define INTERNET_CONNECTION_OFFLINE 0x20

#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_EXTENDED_ERROR 12003L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_LOGIN_FAILURE 12015L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_SEC_CERT_ERRORS 12055L
#define ERROR_INTERNET_POST_IS_NON_SECURE 12110L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_HTTP_REDIRECT_FAILED 12156L
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157L
#define ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION 12168L
#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif

// TRUE when some network interface other than the loopback one is up and
// running with a routable address (ZkInterfacesOnline); flags get
// INTERNET_CONNECTION_LAN or INTERNET_CONNECTION_OFFLINE. The override below
// answers instead.
WIN_API BOOL InternetGetConnectedState(LPDWORD flags, DWORD reserved);
// For tests: -1 asks the system (the default), 0 answers "no connection",
// 1 answers "connected". Only the state answer is overridden; requests are
// not blocked by it.
WIN_API void ZkSetInternetStateOverride(int state);

// One address of a network interface, as getifaddrs lists them.
struct ZkNetInterface {
  std::string name;
  unsigned flags = 0;     // IFF_UP, IFF_RUNNING, IFF_LOOPBACK … of the interface
  int family = 0;         // AF_INET, AF_INET6, or another (no IP address)
  unsigned char addr[16] = {};  // the address, network order (4 bytes for AF_INET)
};
// Whether the list holds an interface that reaches beyond this machine: up,
// running, not the loopback one, with an IPv4 or IPv6 address that is neither
// a loopback nor a link-local one.
WIN_API bool ZkInterfacesOnline(const std::vector<ZkNetInterface>& list);
// For tests: the list InternetGetConnectedState weighs instead of the
// system's; an empty function asks the system again.
WIN_API void ZkSetInterfaceSource(std::function<std::vector<ZkNetInterface>()> source);

// Progress of a transfer: body bytes received so far and the announced size
// (-1 when the server does not say). Answer false to cancel.
typedef std::function<bool(ULONGLONG received, LONGLONG total)> ZkHttpProgress;

struct ZkHttpOptions {
  DWORD connectTimeoutMs = 60000;  // 0: libcurl's own limit
  DWORD stallTimeoutMs = 60000;    // 0: no limit
  // Once connected, fewer than `lowSpeedBytes` body bytes in any
  // `lowSpeedWindowMs` fails with ERROR_INTERNET_TIMEOUT (a trickle that
  // never stalls); 0: no such limit.
  DWORD lowSpeedBytes = 0;
  DWORD lowSpeedWindowMs = 0;
  // A redirect to another host fails with
  // ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION (ZkHttpInfo's url is where it led).
  bool sameHostOnly = false;
  long maxRedirects = 10;
  // A body longer than this fails with ERROR_FILE_TOO_LARGE; 0: no limit for
  // downloads into files, 64 MiB for bodies kept in memory.
  ULONGLONG maxBytes = 0;
  std::string userAgent;  // empty: no User-Agent header
  // Used only when the user name is not empty, and only over https.
  std::wstring user;
  std::wstring password;
  // Called by ZkHttpGet and ZkHttpDownload once the head is in and after each
  // piece of the body; false cancels (ERROR_CANCELLED).
  ZkHttpProgress progress;
};

// What the server answered (the last answer after redirects).
struct ZkHttpInfo {
  long status = 0;
  LONGLONG contentLength = -1;  // -1: not announced
  std::string contentType;
  std::wstring url;  // the URL finally fetched, or where a redirect not followed led
};

// The canonical form of an http or https URL (percent-encoding where needed);
// false for any other scheme or a URL that does not parse.
WIN_API bool ZkHttpCanonicalUrl(const std::wstring& url, std::wstring& canonical);

// A request read in pieces. ZkHttpOpen returns once the answer's head is in
// (and fails on the rules above); ZkHttpRead fills up to `size` bytes,
// stopping early only at the end of the body (got 0 at the end). Bytes that
// arrived before a failure are handed out first, the error comes with the
// next read. Close every opened request with ZkHttpClose.
struct ZkHttpRequest;
WIN_API DWORD ZkHttpOpen(const std::wstring& url, const ZkHttpOptions& options, ZkHttpRequest** request);
WIN_API DWORD ZkHttpRead(ZkHttpRequest* request, void* buffer, size_t size, size_t* got);
WIN_API ZkHttpInfo ZkHttpRequestInfo(ZkHttpRequest* request);
WIN_API void ZkHttpClose(ZkHttpRequest* request);

// GET into memory. `body` is replaced only on success.
WIN_API DWORD ZkHttpGet(const std::wstring& url, std::string& body, const ZkHttpOptions& options = ZkHttpOptions(),
                        ZkHttpInfo* info = nullptr);
// GET into a file through the atomic save (complete, or the old file stays).
WIN_API DWORD ZkHttpDownload(const std::wstring& url, const std::wstring& path,
                             const ZkHttpOptions& options = ZkHttpOptions(), ZkHttpInfo* info = nullptr);
// HEAD: the answer's head only.
WIN_API DWORD ZkHttpHead(const std::wstring& url, const ZkHttpOptions& options = ZkHttpOptions(),
                         ZkHttpInfo* info = nullptr);
