// The update checker on the platform's HTTP client: a request handle is the
// client's request, read in pieces as WinINet's readers did.
#include "AutoUpdater.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <zkwin.h>

#include "SafeSave.h"

namespace {

// The reference count behind m_hInternet. Copies of an updater point to one Session and the last
// owner deletes it. It holds no connection: each request is opened on its own in GetSession.
struct Session {
  std::atomic<int> refs{1};
};

// Meant for handles that GetSession returned. m_hInternet is also an HINTERNET but points to a
// Session, so it must not be passed here.
ZkHttpRequest* AsRequest(HINTERNET h) { return static_cast<ZkHttpRequest*>(h); }

// The canonical form of a URL, or false for one that is not http(s) or too long.
bool Canonical(const CString& url, std::wstring& out) {
  const std::wstring in(url.GetString(), static_cast<size_t>(url.GetLength()));
  // The limit counts UTF-8 bytes, not characters, so a URL with non-ASCII text reaches it sooner.
  // Use out only when the result is true.
  return ZkHttpCanonicalUrl(in, out) && ZkToUtf8(out).size() < 1024;
}

const unsigned char kRecordMagic[8] = {'Z', 'k', 'V', 'e', 'r', 'R', 'e', 'c'};
const DWORD kRecordCheck = 0x5256455Au;
const size_t kRecordSize = 20;

// Each byte is widened to DWORD before its shift, so a high top byte cannot run into the sign bit
// of an int. Bytes 01 02 00 00 give 0x0201, which is 513.
DWORD Le32(const unsigned char* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// Digits only, compared as numbers of any length.
int CompareNumberText(const std::wstring& a, const std::wstring& b) {
  // A text of zeros finds no other digit, and min turns npos into the full length, so "0" and
  // "000" both become empty and compare equal.
  const size_t za = std::min(a.find_first_not_of(L'0'), a.size());
  const size_t zb = std::min(b.find_first_not_of(L'0'), b.size());
  const std::wstring x = a.substr(za), y = b.substr(zb);
  // Without leading zeros the longer number is the larger: "007" becomes "7" and is below "10".
  // Equal lengths compare digit by digit as text, so no conversion can overflow.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  const int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Fills four parts from a dotted text, with "0" for missing ones: "1.2" gives 1, 2, 0, 0. Empty
// pieces are skipped, so "1..2" reads the same. A fifth part, a non-digit or a text without any
// number gives false.
bool SplitVersion(const CString& text, std::wstring parts[4]) {
  int count = 0;
  int start = 0;
  const int len = text.GetLength();
  while (start <= len) {
    int dot = text.Find(L'.', start);
    if (dot < 0) dot = len;
    if (dot > start) {
      if (count == 4) return false;
      const CString part = text.Mid(start, dot - start);
      for (int i = 0; i < part.GetLength(); i++)
        if (part[i] < L'0' || part[i] > L'9') return false;
      parts[count++] = std::wstring(part.GetString(), static_cast<size_t>(part.GetLength()));
    }
    start = dot + 1;
  }
  for (int i = count; i < 4; i++) parts[i] = L"0";
  return count > 0;
}

}  // namespace

CAutoUpdater::CAutoUpdater() : m_hInternet(new Session) {}

CAutoUpdater::CAutoUpdater(const CAutoUpdater& other) : m_hInternet(other.m_hInternet) {
  if (m_hInternet) static_cast<Session*>(m_hInternet)->refs++;
}

CAutoUpdater& CAutoUpdater::operator=(const CAutoUpdater& other) {
  if (this == &other || m_hInternet == other.m_hInternet) return *this;
  // The new session is counted before the old one is released.
  if (other.m_hInternet) static_cast<Session*>(other.m_hInternet)->refs++;
  Session* old = static_cast<Session*>(m_hInternet);
  m_hInternet = other.m_hInternet;
  if (old && --old->refs == 0) delete old;
  return *this;
}

CAutoUpdater::~CAutoUpdater() {
  Session* s = static_cast<Session*>(m_hInternet);
  if (s && --s->refs == 0) delete s;
}

bool CAutoUpdater::InternetOkay() { return m_hInternet && InternetGetConnectedState(nullptr, 0); }

// Opens url and returns a request that the caller must end with CloseRequest, or null. url is
// replaced by its canonical form as soon as that is known, even when opening then fails.
HINTERNET CAutoUpdater::GetSession(CString& url) {
  if (!m_hInternet) return nullptr;
  std::wstring canonical;
  if (!Canonical(url, canonical)) return nullptr;
  url = canonical.c_str();
  ZkHttpOptions options;
  options.userAgent = "AutoUpdateAgent";
  ZkHttpRequest* request = nullptr;
  if (ZkHttpOpen(canonical, options, &request) != ERROR_SUCCESS) return nullptr;
  // A status below 200 counts as no usable answer; the request is closed here because the caller
  // gets no handle to close.
  if (ZkHttpRequestInfo(request).status < 200) {
    ZkHttpClose(request);
    return nullptr;
  }
  return request;
}

void CAutoUpdater::CloseRequest(HINTERNET request) { ZkHttpClose(AsRequest(request)); }

// Success means that at least one byte arrived; the read's own result is not looked at. The
// request stays open for the caller to close.
bool CAutoUpdater::DownloadConfig(HINTERNET request, BYTE* buffer, DWORD size) {
  if (!request || !buffer) return false;
  size_t got = 0;
  ZkHttpRead(AsRequest(request), buffer, size, &got);
  return got > 0;
}

bool CAutoUpdater::DownloadFile(HINTERNET request, LPCWSTR path) {
  if (!request || !path) return false;
  ZkHttpRequest* r = AsRequest(request);
  // The callback's result tells the saver whether the content is complete: a failed read or a
  // short write gives false, and a read of zero bytes is the normal end.
  const zkbase::SaveResult saved = zkbase::SaveStreamReplacing(path, [r](HANDLE h) {
    char buf[4096];
    // A transfer that fails after some bytes gives them, then the failure.
    for (;;) {
      size_t got = 0;
      if (ZkHttpRead(r, buf, sizeof buf, &got) != ERROR_SUCCESS) return false;
      if (got == 0) return true;
      DWORD written = 0;
      if (!WriteFile(h, buf, static_cast<DWORD>(got), &written, NULL) || written != got) return false;
    }
  });
  return saved == zkbase::kSaved;
}

// Scans the file's raw bytes for a 20-byte record: 8 magic bytes, then ms, ls and a check word,
// each little-endian. An unreadable file, no record or an all-zero version gives an empty text.
CString CAutoUpdater::GetFileVersion(LPCWSTR path) {
  if (!path) return CString();
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return CString();
  std::string window;
  char buf[65536];
  DWORD ms = 0, ls = 0;
  bool found = false;
  while (!found) {
    DWORD got = 0;
    if (!ReadFile(h, buf, sizeof buf, &got, NULL) || got == 0) break;
    window.append(buf, got);
    size_t at = 0;
    while (!found && (at = window.find(reinterpret_cast<const char*>(kRecordMagic), at, sizeof kRecordMagic)) !=
                         std::string::npos) {
      // The record may continue in the next block, so wait for more bytes.
      if (window.size() - at < kRecordSize) break;
      const unsigned char* p = reinterpret_cast<const unsigned char*>(window.data() + at);
      ms = Le32(p + 8);
      ls = Le32(p + 12);
      // The magic alone could turn up by chance, so the check word must match too; otherwise the
      // search goes on one byte further.
      found = (ms ^ ls ^ kRecordCheck) == Le32(p + 16);
      at++;
    }
    // Keep the tail that may hold the start of a record.
    if (!found && window.size() > kRecordSize) window.erase(0, window.size() - (kRecordSize - 1));
  }
  CloseHandle(h);
  if (!found) return CString();
  const int a = HIWORD(ms), b = LOWORD(ms), c = HIWORD(ls), d = LOWORD(ls);
  CString text;
  if (c != 0 || d != 0)
    text.Format(L"%d.%d.%d.%d", a, b, c, d);
  else if (a != 0 || b != 0)
    text.Format(L"%d.%d", a, b);
  return text;
}

// An empty text also answers true.
bool CAutoUpdater::IsDigits(CString text) {
  for (int i = 0; i < text.GetLength(); i++)
    if (text[i] < L'0' || text[i] > L'9') return false;
  return true;
}

CString CAutoUpdater::GetExecutable() {
  wchar_t path[260] = {};
  const DWORD n = GetModuleFileNameW(NULL, path, 260);
  // A path that fills the buffer is cut to 259 characters.
  return n ? CString(path, static_cast<int>(std::min<DWORD>(n, 259))) : CString();
}

// text changes only on Success.
CAutoUpdater::ErrorType CAutoUpdater::CheckForUpdate(LPCWSTR url, CString& text) {
  if (!InternetOkay()) return NoConnection;
  CString u = url ? url : L"";
  HINTERNET request = GetSession(u);
  if (!request) return OpenUrlFailed;
  // The extra zero byte keeps a full 4096-byte answer terminated; the text ends at the first zero
  // byte.
  BYTE buffer[4097] = {};
  const bool read = DownloadConfig(request, buffer, 4096);
  CloseRequest(request);
  if (!read) return DownloadFailed;
  const std::string bytes(reinterpret_cast<const char*>(buffer), strnlen(reinterpret_cast<const char*>(buffer), 4096));
  CString result = ZkFromAnsi(bytes).c_str();
  result.Trim();
  result.Trim(L'\t');
  text = result;
  return Success;
}

// Gives -1, 0 or 1, or -21 or -22 when a or b is no version, so a caller must test for those
// before treating a negative result as "older". "1.10" against "1.9" gives 1, since parts compare
// as numbers.
int CAutoUpdater::CompareVersions(CString a, CString b) {
  std::wstring pa[4], pb[4];
  if (!SplitVersion(a, pa)) return -21;
  if (!SplitVersion(b, pb)) return -22;
  for (int i = 0; i < 4; i++) {
    const int c = CompareNumberText(pa[i], pb[i]);
    if (c != 0) return c;
  }
  return 0;
}

bool CAutoUpdater::Switch(CString current, CString replacement, bool) {
  // A running program's file can be replaced here at once (the program keeps
  // the file it was started from), so nothing waits for a restart: the new
  // bytes go to a file beside current, the old file is kept as the backup,
  // and the new one is renamed over current.
  const int cut = std::max(current.ReverseFind(L'\\'), current.ReverseFind(L'/'));
  const CString folder = cut < 0 ? CString(L".") : current.Left(cut);
  const std::string nativeFolder = ZkNativePath(static_cast<LPCWSTR>(folder));
  struct stat st;
  if (stat(nativeFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(nativeFolder.c_str(), W_OK | X_OK) != 0) {
    CString message;
    message.Format(L"无法更新程序：文件夹 %s 不可写。", static_cast<LPCWSTR>(folder));
    AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    return false;
  }
  const CString backup = folder + L"\\OldExecutable.bak";
  DeleteFileW(backup);
  const std::string nativeCurrent = ZkNativePath(static_cast<LPCWSTR>(current));
  const std::string nativeReplacement = ZkNativePath(static_cast<LPCWSTR>(replacement));
  struct stat cur, rep;
  if (stat(nativeCurrent.c_str(), &cur) != 0 || !S_ISREG(cur.st_mode)) return false;
  if (stat(nativeReplacement.c_str(), &rep) != 0 || !S_ISREG(rep.st_mode)) return false;
  // Device and inode reveal one file under two names. Going on would end with the deletion of
  // replacement, which would then be the program itself.
  if (cur.st_dev == rep.st_dev && cur.st_ino == rep.st_ino) return false;
  HANDLE in = CreateFileW(replacement, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (in == INVALID_HANDLE_VALUE) return false;
  const BOOL saved = ZkSaveFileWith(
      std::wstring(static_cast<LPCWSTR>(current)),
      [in](HANDLE out) {
        char buf[65536];
        for (;;) {
          DWORD got = 0, written = 0;
          if (!ReadFile(in, buf, sizeof buf, &got, NULL)) return false;
          if (got == 0) return true;
          if (!WriteFile(out, buf, got, &written, NULL) || written != got) return false;
        }
      },
      std::wstring(static_cast<LPCWSTR>(backup)));
  CloseHandle(in);
  if (!saved) return false;
  // Reached only after a successful save, so a failed switch keeps the downloaded file.
  DeleteFileW(replacement);
  return true;
}

// A failure and a blank answer both come back as an empty text.
CString CAutoUpdater::GetHttpText(CString url) {
  CAutoUpdater updater;
  CString text;
  return updater.CheckForUpdate(url, text) == Success ? text : CString();
}
