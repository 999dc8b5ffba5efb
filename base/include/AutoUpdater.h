#pragma once
// CAutoUpdater: the base library's small HTTP client. Fetches a short text
// (the published version text, a store's list), downloads a response into a
// file, reads and compares versions. http and https URLs only.
#include <afx.h>
#include <windows.h>
#include <wininet.h>
#include "BasaluneExport.h"

// A file's version record (GetFileVersion), 20 bytes anywhere in the file,
// the first valid one counts; all numbers little-endian:
//   0  8  "ZkVerRec"
//   8  4  a << 16 | b      (the version a.b.c.d)
//  12  4  c << 16 | d
//  16  4  check: the two words above xor'ed together and with 0x5256455A
// Files without such a record have no version.

class BASALUNE_API CAutoUpdater {
 public:
  enum ErrorType { Success = 0, NoConnection = 1, OpenUrlFailed = 2, DownloadFailed = 3 };

  CAutoUpdater();
  // Copies share the session; the last one closes it.
  CAutoUpdater(const CAutoUpdater& other);
  CAutoUpdater& operator=(const CAutoUpdater& other);
  virtual ~CAutoUpdater();

  bool InternetOkay();
  // Canonicalizes url (written back) and opens it; null when it cannot be
  // opened or the server answers with an error status. Close the request with
  // CloseRequest.
  HINTERNET GetSession(CString& url);
  static void CloseRequest(HINTERNET request);
  // One read of at most size bytes; true when at least one byte arrived.
  bool DownloadConfig(HINTERNET request, BYTE* buffer, DWORD size);
  // The rest of the response into path. The file at path is replaced only
  // when the whole response arrived; a failed download leaves no partial file.
  bool DownloadFile(HINTERNET request, LPCWSTR path);
  // "a.b.c.d", "a.b" when c and d are 0, empty without a version.
  CString GetFileVersion(LPCWSTR path);
  bool IsDigits(CString text);
  CString GetExecutable();
  // The first 4096 bytes of the response as text (ANSI code page), trimmed.
  ErrorType CheckForUpdate(LPCWSTR url, CString& text);
  // 1, 0, -1 comparing up to four numeric parts; -21 / -22 when a / b is malformed.
  int CompareVersions(CString a, CString b);
  // Replaces current by replacement at once (delay changes nothing: a running
  // program's file can be replaced), keeping the old file as
  // "OldExecutable.bak" beside it; current's mode stays. False when current or
  // replacement is missing, and with a message when current's folder is not
  // writable.
  bool Switch(CString current, CString replacement, bool delay);
  static CString GetHttpText(CString url);

 protected:
  HINTERNET m_hInternet;
};

// For tests, the connected-state answer is set with ZkSetInternetStateOverride
// (wininet.h): -1 asks the system, 0 "no connection", 1 "connected".
