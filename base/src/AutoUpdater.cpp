// The update checker over libcurl. A request is a transfer driven by the
// multi interface, so the caller pulls the body in pieces as WinINet's
// readers did; only what has arrived and not been read is held in memory.
#include "AutoUpdater.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include <zkwin.h>

#include "SafeSave.h"

namespace {

std::atomic<int> g_internetOverride(-1);

struct Session {
  std::atomic<int> refs{1};
};

struct Request {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  std::string pending;
  size_t pendingPos = 0;
  bool done = false;
  CURLcode result = CURLE_OK;

  ~Request() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
  size_t available() const { return pending.size() - pendingPos; }
};

bool GlobalInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  Request* r = static_cast<Request*>(user);
  if (r->pendingPos == r->pending.size()) {
    r->pending.clear();
    r->pendingPos = 0;
  }
  r->pending.append(data, size * count);
  return size * count;
}

// Lets the transfer make progress once (waits at most a second for data).
void Pump(Request* r) {
  if (r->done) return;
  int running = 0;
  CURLMcode mc = curl_multi_perform(r->multi, &running);
  if (mc == CURLM_OK && running) mc = curl_multi_poll(r->multi, nullptr, 0, 1000, nullptr);
  if (mc != CURLM_OK) {
    r->done = true;
    r->result = CURLE_RECV_ERROR;
    return;
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(r->multi, &left)) {
    if (msg->msg == CURLMSG_DONE) {
      r->done = true;
      r->result = msg->data.result;
    }
  }
}

// Fills up to size bytes, stopping early only at the end of the body.
// False when the transfer failed.
bool ReadBody(Request* r, char* out, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    if (r->available() == 0) {
      if (r->done) return r->result == CURLE_OK || got > 0;
      Pump(r);
      continue;
    }
    const size_t n = std::min(size - got, r->available());
    memcpy(out + got, r->pending.data() + r->pendingPos, n);
    r->pendingPos += n;
    got += n;
  }
  return true;
}

// The canonical form of a URL, or false for one that is not http(s) or too long.
bool Canonical(const CString& url, std::string& out) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = false;
  const std::string utf8 = ZkToUtf8(std::wstring(url.GetString(), static_cast<size_t>(url.GetLength())));
  char* full = nullptr;
  char* scheme = nullptr;
  if (curl_url_set(u, CURLUPART_URL, utf8.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      (strcmp(scheme, "http") == 0 || strcmp(scheme, "https") == 0) &&
      curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && strlen(full) < 1024) {
    out = full;
    ok = true;
  }
  curl_free(full);
  curl_free(scheme);
  curl_url_cleanup(u);
  return ok;
}

const unsigned char kRecordMagic[8] = {'Z', 'k', 'V', 'e', 'r', 'R', 'e', 'c'};
const DWORD kRecordCheck = 0x5256455Au;
const size_t kRecordSize = 20;

DWORD Le32(const unsigned char* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// Digits only, compared as numbers of any length.
int CompareNumberText(const std::wstring& a, const std::wstring& b) {
  const size_t za = std::min(a.find_first_not_of(L'0'), a.size());
  const size_t zb = std::min(b.find_first_not_of(L'0'), b.size());
  const std::wstring x = a.substr(za), y = b.substr(zb);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  const int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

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

void ZkSetInternetStateOverride(int state) { g_internetOverride = state; }

CAutoUpdater::CAutoUpdater() : m_hInternet(nullptr) {
  if (GlobalInit()) m_hInternet = new Session;
}

CAutoUpdater::CAutoUpdater(const CAutoUpdater& other) : m_hInternet(other.m_hInternet) {
  if (m_hInternet) static_cast<Session*>(m_hInternet)->refs++;
}

CAutoUpdater& CAutoUpdater::operator=(const CAutoUpdater& other) {
  if (this == &other || m_hInternet == other.m_hInternet) return *this;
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

bool CAutoUpdater::InternetOkay() {
  if (!m_hInternet) return false;
  const int forced = g_internetOverride;
  if (forced >= 0) return forced != 0;
  // Connected when some interface is up; the loopback one counts, since a
  // server on this machine is reachable through it.
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a && !up; a = a->ifa_next)
    up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
  freeifaddrs(list);
  return up;
}

HINTERNET CAutoUpdater::GetSession(CString& url) {
  if (!m_hInternet) return nullptr;
  std::string canonical;
  if (!Canonical(url, canonical)) return nullptr;
  url = ZkFromUtf8(canonical).c_str();

  Request* r = new Request;
  r->multi = curl_multi_init();
  r->easy = curl_easy_init();
  if (!r->multi || !r->easy) {
    delete r;
    return nullptr;
  }
  CURL* e = r->easy;
  curl_easy_setopt(e, CURLOPT_URL, canonical.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "AutoUpdateAgent");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Blocking calls on the main thread: give up on a dead server as WinINet's
  // default timeouts would.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 60L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, r);
  if (curl_multi_add_handle(r->multi, e) != CURLM_OK) {
    delete r;
    return nullptr;
  }
  // Opened once the answer's head is in: the first bytes of the body or the end.
  while (!r->done && r->available() == 0) Pump(r);
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // An error page is not the document asked for.
  if ((r->done && r->result != CURLE_OK && r->available() == 0) || status < 200 || status >= 400) {
    delete r;
    return nullptr;
  }
  return r;
}

void CAutoUpdater::CloseRequest(HINTERNET request) { delete static_cast<Request*>(request); }

bool CAutoUpdater::DownloadConfig(HINTERNET request, BYTE* buffer, DWORD size) {
  if (!request || !buffer) return false;
  size_t got = 0;
  ReadBody(static_cast<Request*>(request), reinterpret_cast<char*>(buffer), size, got);
  return got > 0;
}

bool CAutoUpdater::DownloadFile(HINTERNET request, LPCWSTR path) {
  if (!request || !path) return false;
  Request* r = static_cast<Request*>(request);
  const zkbase::SaveResult saved = zkbase::SaveStreamReplacing(path, [r](HANDLE h) {
    char buf[4096];
    // A transfer that fails after some bytes gives them, then the failure.
    for (;;) {
      size_t got = 0;
      if (!ReadBody(r, buf, sizeof buf, got)) return false;
      if (got == 0) return true;
      DWORD written = 0;
      if (!WriteFile(h, buf, static_cast<DWORD>(got), &written, NULL) || written != got) return false;
    }
  });
  return saved == zkbase::kSaved;
}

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
      if (window.size() - at < kRecordSize) break;
      const unsigned char* p = reinterpret_cast<const unsigned char*>(window.data() + at);
      ms = Le32(p + 8);
      ls = Le32(p + 12);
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

bool CAutoUpdater::IsDigits(CString text) {
  for (int i = 0; i < text.GetLength(); i++)
    if (text[i] < L'0' || text[i] > L'9') return false;
  return true;
}

CString CAutoUpdater::GetExecutable() {
  wchar_t path[260] = {};
  const DWORD n = GetModuleFileNameW(NULL, path, 260);
  return n ? CString(path, static_cast<int>(std::min<DWORD>(n, 259))) : CString();
}

CAutoUpdater::ErrorType CAutoUpdater::CheckForUpdate(LPCWSTR url, CString& text) {
  if (!InternetOkay()) return NoConnection;
  CString u = url ? url : L"";
  HINTERNET request = GetSession(u);
  if (!request) return OpenUrlFailed;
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

bool CAutoUpdater::Switch(CString, CString, bool) {
  // Replacing the running program needs a replacement whose digest the
  // version text names; nothing here can check one, so nothing is moved.
  return false;
}

CString CAutoUpdater::GetHttpText(CString url) {
  CAutoUpdater updater;
  CString text;
  return updater.CheckForUpdate(url, text) == Success ? text : CString();
}
