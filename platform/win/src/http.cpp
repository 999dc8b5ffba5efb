// The HTTP client over libcurl. A request is one transfer driven by the multi
// interface, so a caller can pull the body in pieces; only what has arrived
// and not been read is held in memory. libcurl is loaded on the first request:
// with what it pulls in (TLS, Kerberos, LDAP, SSH …) it would cost every
// program linking this library hundreds of page faults at start.
#include "wininet.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "winbase.h"
#include "winerror.h"
#include "zkoptional.h"
#include "zkwin.h"

namespace {

// Monotonic, so setting the system clock neither fires nor delays the timeouts below.
typedef std::chrono::steady_clock Clock;

// -1 looks at the interfaces, 0 forces offline, 1 forces online.
std::atomic<int> g_internetOverride(-1);
std::mutex g_interfaceSourceLock;
std::function<std::vector<ZkNetInterface>()> g_interfaceSource;

// The libcurl calls used here, found in the library once it is loaded.
struct CurlCalls {
// One list yields both the pointer members and the names looked up at load, so a call added here
// is declared and resolved together. The members take their types from curl's own prototypes.
#define ZK_CURL_CALLS(X)                                                                                 \
  X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_cleanup) X(free) X(multi_init)        \
  X(multi_add_handle) X(multi_remove_handle) X(multi_perform) X(multi_poll) X(multi_info_read)             \
  X(multi_cleanup) X(url) X(url_set) X(url_get) X(url_cleanup)
#define ZK_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
  ZK_CURL_CALLS(ZK_CURL_MEMBER)
#undef ZK_CURL_MEMBER
};
CurlCalls g_curl;

// Loads libcurl (kept for the life of the process: its global state is set
// up once) and sets it up; false when it is missing or fails to start.
bool GlobalInit() {
  // Concurrent first callers wait for the one that loads. A failure is remembered as well, so
  // later requests fail at once without another attempt.
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    static const ZkOptionalLibrary kCurl{"libcurl.so.4", "libcurl", "web addresses cannot be fetched"};
#define ZK_CURL_NAME(name) {"curl_" #name, ZkSlot(g_curl.name)},
    const ZkOptionalName names[] = {ZK_CURL_CALLS(ZK_CURL_NAME)};
#undef ZK_CURL_NAME
    std::string why;
    const bool all = ZkOpenOptional(kCurl, names, &why) != nullptr;
    if (!all) ZkSayUnavailable(kCurl, why);
    // The && matters: when a name was not found, global_init may still be null and must not be
    // called.
    ok = all && g_curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return ok;
}

// Overwrites a secret before its memory is given back.
void Wipe(std::string& s) {
  // Volatile keeps the compiler from dropping these writes as dead stores just before the memory
  // is released.
  volatile char* p = &s[0];
  for (size_t i = 0; i < s.size(); i++) p[i] = 0;
  s.clear();
}

// Folds curl's many codes into the fewer Win32 ones callers test for. A code not listed becomes
// ERROR_INTERNET_INTERNAL_ERROR.
DWORD ErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_CANCELLED;
    case CURLE_FILESIZE_EXCEEDED: return ERROR_FILE_TOO_LARGE;
    case CURLE_LOGIN_DENIED: return ERROR_INTERNET_LOGIN_FAILURE;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SEC_CERT_ERRORS;
    case CURLE_SSL_CONNECT_ERROR: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return ERROR_INTERNET_CONNECTION_ABORTED;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// The host part of a URL (empty when it has none or does not parse).
std::string HostOf(const char* url) {
  std::string host;
  CURLU* u = url ? g_curl.url() : nullptr;
  if (!u) return host;
  char* h = nullptr;
  if (g_curl.url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK && g_curl.url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK)
    host = h;
  // h is still null when parsing failed, which curl_free accepts.
  g_curl.free(h);
  g_curl.url_cleanup(u);
  // Host names ignore case, and OnConnected compares them with !=, so "Example.COM" has to become
  // "example.com".
  for (char& c : host) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return host;
}

// The parts of a URL curl would fetch, or false when it does not parse.
bool ParseUrl(const std::wstring& url, std::string& full, std::string& scheme) {
  // GlobalInit must have succeeded first, as the g_curl pointers are null until then.
  CURLU* u = g_curl.url();
  if (!u) return false;
  char* f = nullptr;
  char* s = nullptr;
  const std::string utf8 = ZkToUtf8(url);
  const bool ok = g_curl.url_set(u, CURLUPART_URL, utf8.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
                  g_curl.url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK &&
                  g_curl.url_get(u, CURLUPART_URL, &f, 0) == CURLUE_OK;
  if (ok) {
    full = f;
    scheme = s;
  }
  g_curl.free(f);
  g_curl.free(s);
  g_curl.url_cleanup(u);
  return ok;
}

}  // namespace

// One transfer, held as a multi handle with a single easy handle in it. Pump drives curl, whose
// callbacks append body bytes to pending on the same thread; readers take them from pendingPos on.
// There is no lock, so a request belongs to one thread at a time.
struct ZkHttpRequest {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  std::string pending;
  // Bytes before this index are already read: with 10 bytes pending and pendingPos 4, available()
  // is 6.
  size_t pendingPos = 0;
  bool done = false;
  DWORD error = ERROR_SUCCESS;  // of the finished transfer
  DWORD abortWith = ERROR_SUCCESS;  // set by our own callbacks before aborting
  bool connected = false;
  Clock::time_point lastActivity;
  std::chrono::milliseconds stall{0};
  // Counts body bytes as they arrive, whether or not the caller has read them.
  ULONGLONG received = 0;
  // 0 means no limit.
  ULONGLONG cap = 0;
  // the low-speed rule: at least lowBytes in each window once connected
  std::chrono::milliseconds lowWindow{0};
  ULONGLONG lowBytes = 0;
  Clock::time_point windowStart;
  ULONGLONG windowReceived = 0;
  std::string sameHost;  // not empty: redirects may not leave this host
  std::string user, password;

  ~ZkHttpRequest() {
    // libcurl wants the easy handle taken out of the multi handle before either is cleaned up. The
    // null checks let Open delete a request for which only one handle was created.
    if (multi && easy) g_curl.multi_remove_handle(multi, easy);
    if (easy) g_curl.easy_cleanup(easy);
    if (multi) g_curl.multi_cleanup(multi);
    Wipe(user);
    Wipe(password);
  }
  size_t available() const { return pending.size() - pendingPos; }

  void Finish(DWORD e) {
    done = true;
    // The first error stands; a later call cannot replace it.
    if (error == ERROR_SUCCESS) error = e;
  }

  // Lets the transfer make progress once (waits at most 100 ms for data).
  void Pump() {
    if (done) return;
    int running = 0;
    CURLMcode mc = g_curl.multi_perform(multi, &running);
    // Waits only while the transfer is unfinished. Data that ends the wait is delivered by
    // multi_perform in the next Pump, and the short limit lets callers check for a cancel in
    // between.
    if (mc == CURLM_OK && running) mc = g_curl.multi_poll(multi, nullptr, 0, 100, nullptr);
    if (mc != CURLM_OK) return Finish(ERROR_INTERNET_INTERNAL_ERROR);
    int left = 0;
    while (CURLMsg* msg = g_curl.multi_info_read(multi, &left))
      if (msg->msg == CURLMSG_DONE) {
        // Our own reason goes first because curl knows only that a callback stopped it. When
        // OnBody refuses a piece, curl reports a write error, which ErrorOf would turn into
        // ERROR_INTERNET_INTERNAL_ERROR instead of ERROR_FILE_TOO_LARGE.
        DWORD e = abortWith != ERROR_SUCCESS ? abortWith : ErrorOf(msg->data.result);
        // Without a status line the "protocol" refused is the answer itself.
        if (e == ERROR_INTERNET_UNRECOGNIZED_SCHEME && Status() == 0) e = ERROR_HTTP_INVALID_SERVER_RESPONSE;
        Finish(e);
      }
    const Clock::time_point now = Clock::now();
    // Checked after multi_perform, so data that arrived while the caller was busy elsewhere has
    // already renewed lastActivity. Before a connection stands, only curl's connect timeout
    // applies.
    if (!done && connected && stall.count() > 0 && now - lastActivity > stall) Finish(ERROR_INTERNET_TIMEOUT);
    if (!done && connected && lowWindow.count() > 0 && now - windowStart >= lowWindow) {
      // With lowBytes 1000 and a 10 s window, 900 bytes since windowStart end the transfer, while
      // 1000 pass and open the next window.
      if (received - windowReceived < lowBytes) return Finish(ERROR_INTERNET_TIMEOUT);
      // The new window starts now, not where the old one was due to end, so a late check does not
      // owe several windows at once.
      windowStart = now;
      windowReceived = received;
    }
  }

  // 0 until a status line has come in; Pump relies on that.
  long Status() const {
    long status = 0;
    g_curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    ZkHttpRequest* r = static_cast<ZkHttpRequest*>(user);
    const size_t n = size * count;
    r->lastActivity = Clock::now();
    r->received += n;
    // The declared length may be missing, so the bytes themselves are counted. With a cap of 1000
    // and 900 received, a piece of 200 makes 1100 and is dropped whole; exactly 1000 is allowed.
    // Returning less than n makes curl abort.
    if (r->cap && r->received > r->cap) {
      r->abortWith = ERROR_FILE_TOO_LARGE;
      return 0;
    }
    // The buffer is emptied only once everything in it was read, so unread bytes are neither lost
    // nor moved.
    if (r->pendingPos == r->pending.size()) {
      r->pending.clear();
      r->pendingPos = 0;
    }
    r->pending.append(data, n);
    return n;
  }
  // Header lines are not kept; they only show that the server is still answering.
  static size_t OnHeader(char*, size_t size, size_t count, void* user) {
    static_cast<ZkHttpRequest*>(user)->lastActivity = Clock::now();
    return size * count;
  }
  // Called once a connection stands and before the request goes out (also
  // for each request a redirect makes, its URL then in place): from here on
  // silence counts as a stall.
  static int OnConnected(void* user, char*, char*, int, int) {
    ZkHttpRequest* r = static_cast<ZkHttpRequest*>(user);
    if (!r->sameHost.empty()) {
      const char* url = nullptr;
      g_curl.easy_getinfo(r->easy, CURLINFO_EFFECTIVE_URL, &url);
      if (HostOf(url) != r->sameHost) {
        r->abortWith = ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION;
        return CURL_PREREQFUNC_ABORT;
      }
    }
    // Later connections made by redirects leave the low-speed window running, so a chain of
    // redirects cannot keep restarting it. The stall timer below is renewed each time.
    if (!r->connected) {
      r->windowStart = Clock::now();
      r->windowReceived = r->received;
    }
    r->connected = true;
    r->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
  }
};

namespace {

// Sets up a transfer and pumps it until there is something to judge it by. On failure the request
// is deleted and *out stays null; on success the caller owns *out and must pass it to ZkHttpClose.
DWORD Open(const std::wstring& url, const ZkHttpOptions& o, bool head, ULONGLONG cap, ZkHttpRequest** out,
           ZkHttpInfo* info) {
  *out = nullptr;
  if (!GlobalInit()) return ERROR_INTERNET_INTERNAL_ERROR;
  std::string full, scheme;
  if (!ParseUrl(url, full, scheme)) return ERROR_INTERNET_INVALID_URL;
  if (scheme != "http" && scheme != "https") return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  const bool credentials = !o.user.empty();
  // A user name over plain http is refused before any connection is made.
  if (credentials && scheme != "https") return ERROR_INTERNET_POST_IS_NON_SECURE;

  ZkHttpRequest* r = new ZkHttpRequest;
  r->multi = g_curl.multi_init();
  r->easy = g_curl.easy_init();
  if (!r->multi || !r->easy) {
    delete r;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  r->stall = std::chrono::milliseconds(o.stallTimeoutMs);
  r->cap = cap;
  // The low-speed rule needs both values; with either at 0, lowWindow stays 0 and Pump skips the
  // check.
  if (o.lowSpeedBytes && o.lowSpeedWindowMs) {
    r->lowBytes = o.lowSpeedBytes;
    r->lowWindow = std::chrono::milliseconds(o.lowSpeedWindowMs);
  }
  if (o.sameHostOnly) {
    // Taken from the parsed form of the URL, the form closest to the effective URL it is later
    // compared with.
    r->sameHost = HostOf(full.c_str());
    if (r->sameHost.empty()) {
      delete r;
      return ERROR_INTERNET_INVALID_URL;
    }
  }
  CURL* e = r->easy;
  g_curl.easy_setopt(e, CURLOPT_URL, full.c_str());
  g_curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, credentials ? "https" : "http,https");
  // With credentials, a redirect from https down to http is refused too.
  g_curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, credentials ? "https" : "http,https");
  // A redirect past the limit fails rather than standing as the answer.
  g_curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  // curl reads -1 as "no limit", so negative values become 0, which allows no redirect.
  g_curl.easy_setopt(e, CURLOPT_MAXREDIRS, std::max(o.maxRedirects, 0L));
  if (!o.userAgent.empty()) g_curl.easy_setopt(e, CURLOPT_USERAGENT, o.userAgent.c_str());
  // Keeps curl from using signals for its timeouts, which would disturb a program with several
  // threads.
  g_curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  g_curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeoutMs));  // 0: curl's own limit
  // Lets curl refuse a body whose declared length is already too large; OnBody checks what really
  // arrives.
  if (cap) g_curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
  if (head) g_curl.easy_setopt(e, CURLOPT_NOBODY, 1L);
  if (credentials) {
    r->user = ZkToUtf8(o.user);
    r->password = ZkToUtf8(o.password);
    g_curl.easy_setopt(e, CURLOPT_USERNAME, r->user.c_str());
    g_curl.easy_setopt(e, CURLOPT_PASSWORD, r->password.c_str());
    // curl asks without credentials first, then picks a method from those the server offers.
    g_curl.easy_setopt(e, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    // Never to another host met on a redirect.
    g_curl.easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
  }
  // curl takes plain function pointers, so the callbacks are static and get the request through
  // the data pointers.
  g_curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &ZkHttpRequest::OnBody);
  g_curl.easy_setopt(e, CURLOPT_WRITEDATA, r);
  g_curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, &ZkHttpRequest::OnHeader);
  g_curl.easy_setopt(e, CURLOPT_HEADERDATA, r);
  g_curl.easy_setopt(e, CURLOPT_PREREQFUNCTION, &ZkHttpRequest::OnConnected);
  g_curl.easy_setopt(e, CURLOPT_PREREQDATA, r);
  if (g_curl.multi_add_handle(r->multi, e) != CURLM_OK) {
    delete r;
    return ERROR_INTERNET_INTERNAL_ERROR;
  }
  // Open once the answer's head is in: the first bytes of the body or the end.
  while (!r->done && r->available() == 0) r->Pump();
  // Once body bytes are waiting the open succeeds, even if the transfer has failed since; the
  // reader gets those bytes first and the error after them.
  DWORD error = r->available() == 0 ? r->error : ERROR_SUCCESS;
  // An error page is a complete transfer to curl, so statuses from 400 up are turned into a
  // failure here.
  if (error == ERROR_SUCCESS && r->Status() >= 400) error = ERROR_INTERNET_EXTENDED_ERROR;
  // Filled before the request is deleted and on failure too, so a caller can tell a 404 from a
  // 500. The earlier returns leave info untouched.
  if (info) *info = ZkHttpRequestInfo(r);
  if (error != ERROR_SUCCESS) {
    delete r;
    return error;
  }
  *out = r;
  return ERROR_SUCCESS;
}

// Blocks until size bytes are there or the transfer ends. Success with got at 0, for a size above
// 0, means the end of the body.
DWORD ReadSome(ZkHttpRequest* r, char* out, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    if (r->available() == 0) {
      // Bytes already copied are handed over before an error. If a connection breaks with 30 of
      // 100 bytes read, this call returns 30 and success, and the next returns 0 and the error.
      if (r->done) return got > 0 ? ERROR_SUCCESS : r->error;
      r->Pump();
      continue;
    }
    const size_t n = std::min(size - got, r->available());
    memcpy(out + got, r->pending.data() + r->pendingPos, n);
    r->pendingPos += n;
    got += n;
  }
  return ERROR_SUCCESS;
}

// Pulls the whole body, piece by piece, into `sink`, reporting progress
// after each piece and each wait for one (so a cancel is seen also while a
// server sends little or nothing).
DWORD Drain(ZkHttpRequest* r, const ZkHttpOptions& o, const std::function<bool(const char*, size_t)>& sink,
            DWORD& sinkError) {
  const LONGLONG total = ZkHttpRequestInfo(r).contentLength;
  ULONGLONG received = 0;
  // Lets the caller cancel before the first piece is passed on.
  if (o.progress && !o.progress(0, total)) return ERROR_CANCELLED;
  for (;;) {
    // Bounds the work between two progress calls: 150000 waiting bytes go out as 65536, 65536 and
    // 18928.
    const size_t n = std::min<size_t>(r->available(), 65536);
    if (n == 0) {
      // Reached only when the buffer is empty, so the last bytes got to the sink first. The value
      // is ERROR_SUCCESS after a complete transfer.
      if (r->done) return r->error;
      r->Pump();
    } else {
      // The sink stores its reason in the variable behind sinkError before it returns false.
      if (!sink(r->pending.data() + r->pendingPos, n)) return sinkError;
      r->pendingPos += n;
      received += n;
    }
    if (o.progress && !o.progress(received, total)) return ERROR_CANCELLED;
  }
}

void Report(ZkHttpRequest* r, ZkHttpInfo* info) {
  if (info && r) *info = ZkHttpRequestInfo(r);
}

std::vector<ZkNetInterface> SystemInterfaces() {
  std::vector<ZkNetInterface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  // The system lists one entry per address, so an interface with IPv4 and IPv6 appears twice. An
  // entry can have no address; its family is then 0.
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    ZkNetInterface i;
    i.name = a->ifa_name ? a->ifa_name : "";
    i.flags = a->ifa_flags;
    i.family = a->ifa_addr ? a->ifa_addr->sa_family : 0;
    if (i.family == AF_INET)
      memcpy(i.addr, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, 4);
    else if (i.family == AF_INET6)
      memcpy(i.addr, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, 16);
    out.push_back(i);
  }
  freeifaddrs(list);
  return out;
}

}  // namespace

// True when at least one running, non-loopback interface has an address usable beyond its own
// link. This says nothing about whether a server can be reached.
bool ZkInterfacesOnline(const std::vector<ZkNetInterface>& list) {
  static const unsigned char kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const ZkNetInterface& i : list) {
    if (!(i.flags & IFF_UP) || !(i.flags & IFF_RUNNING) || (i.flags & IFF_LOOPBACK)) continue;
    if (i.family == AF_INET) {
      if (i.addr[0] == 127 || (i.addr[0] == 169 && i.addr[1] == 254) || (i.addr[0] == 0)) continue;
      return true;
    }
    if (i.family == AF_INET6) {
      // Link-local is fe80::/10, ten fixed bits, hence the mask on the second byte: fe9a gives
      // 0x9a & 0xc0 = 0x80 and is skipped, fec0 gives 0xc0 and is not.
      if (!memcmp(i.addr, kLoopback6, 16) || (i.addr[0] == 0xfe && (i.addr[1] & 0xc0) == 0x80)) continue;
      return true;
    }
  }
  return false;
}

// An empty function brings back the system's own list.
void ZkSetInterfaceSource(std::function<std::vector<ZkNetInterface>()> source) {
  std::lock_guard<std::mutex> lock(g_interfaceSourceLock);
  g_interfaceSource = std::move(source);
}

BOOL InternetGetConnectedState(LPDWORD flags, DWORD) {
  bool up = false;
  // Read once, so a change from another thread cannot split the test and its use.
  const int forced = g_internetOverride;
  if (forced >= 0) {
    up = forced != 0;
  } else {
    std::function<std::vector<ZkNetInterface>()> source;
    {
      std::lock_guard<std::mutex> lock(g_interfaceSourceLock);
      source = g_interfaceSource;
    }
    // Called on a copy with the lock released, so a source may be slow or call
    // ZkSetInterfaceSource itself.
    up = ZkInterfacesOnline(source ? source() : SystemInterfaces());
  }
  if (flags) *flags = up ? INTERNET_CONNECTION_LAN : INTERNET_CONNECTION_OFFLINE;
  return up ? TRUE : FALSE;
}

// Reduces the argument to the three stored values: -5 becomes -1, 0 stays 0, 7 becomes 1.
void ZkSetInternetStateOverride(int state) { g_internetOverride = state < 0 ? -1 : (state ? 1 : 0); }

// Needs libcurl but no network. On false, canonical is left as it was.
bool ZkHttpCanonicalUrl(const std::wstring& url, std::wstring& canonical) {
  if (!GlobalInit()) return false;
  std::string full, scheme;
  if (!ParseUrl(url, full, scheme) || (scheme != "http" && scheme != "https")) return false;
  canonical = ZkFromUtf8(full);
  return true;
}

DWORD ZkHttpOpen(const std::wstring& url, const ZkHttpOptions& options, ZkHttpRequest** request) {
  if (!request) return ERROR_INVALID_PARAMETER;
  // Here maxBytes 0 means no limit, since the caller reads in pieces; ZkHttpGet treats 0
  // differently.
  return Open(url, options, false, options.maxBytes, request, nullptr);
}

DWORD ZkHttpRead(ZkHttpRequest* request, void* buffer, size_t size, size_t* got) {
  if (got) *got = 0;
  // A null buffer is accepted only with size 0, and got is required because it alone tells a short
  // read or the end.
  if (!request || (!buffer && size) || !got) return ERROR_INVALID_PARAMETER;
  return ReadSome(request, static_cast<char*>(buffer), size, *got);
}

// Can be asked at any point of the transfer; what curl does not know yet keeps the default of
// ZkHttpInfo.
ZkHttpInfo ZkHttpRequestInfo(ZkHttpRequest* r) {
  ZkHttpInfo info;
  if (!r) return info;
  info.status = r->Status();
  curl_off_t length = -1;
  if (g_curl.easy_getinfo(r->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    info.contentLength = length;
  const char* type = nullptr;
  if (g_curl.easy_getinfo(r->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) info.contentType = type;
  const char* url = nullptr;
  if (g_curl.easy_getinfo(r->easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) info.url = ZkFromUtf8(url);
  // a redirect that was not followed (to a scheme refused): where it led
  const char* next = nullptr;
  if (info.status >= 300 && info.status < 400 && g_curl.easy_getinfo(r->easy, CURLINFO_REDIRECT_URL, &next) == CURLE_OK &&
      next)
    info.url = ZkFromUtf8(next);
  return info;
}

void ZkHttpClose(ZkHttpRequest* request) { delete request; }

DWORD ZkHttpGet(const std::wstring& url, std::string& body, const ZkHttpOptions& options, ZkHttpInfo* info) {
  // The whole body ends up in memory, so without a limit from the caller 64 MiB (67108864 bytes)
  // applies.
  const ULONGLONG cap = options.maxBytes ? options.maxBytes : 64ull << 20;
  ZkHttpRequest* r = nullptr;
  DWORD e = Open(url, options, false, cap, &r, info);
  if (e != ERROR_SUCCESS) return e;
  std::string got;
  DWORD unused = ERROR_SUCCESS;
  // This sink never refuses a piece, so the sinkError argument is never returned.
  e = Drain(r, options, [&](const char* p, size_t n) { got.append(p, n); return true; }, unused);
  Report(r, info);
  ZkHttpClose(r);
  // Only a complete body reaches the caller; after an error or cancel the string passed in is
  // unchanged.
  if (e == ERROR_SUCCESS) body.swap(got);
  return e;
}

DWORD ZkHttpDownload(const std::wstring& url, const std::wstring& path, const ZkHttpOptions& options,
                     ZkHttpInfo* info) {
  ZkHttpRequest* r = nullptr;
  DWORD e = Open(url, options, false, options.maxBytes, &r, info);
  if (e != ERROR_SUCCESS) return e;
  DWORD failure = ERROR_SUCCESS;
  // The save helper reports only success or failure, so the transfer's own error is carried out
  // through the captured variable.
  const BOOL saved = ZkSaveFileWith(path, [&](HANDLE h) {
    DWORD writeError = ERROR_SUCCESS;
    failure = Drain(r, options,
                    [&](const char* p, size_t n) {
                      DWORD written = 0;
                      if (WriteFile(h, p, static_cast<DWORD>(n), &written, NULL) && written == n) return true;
                      // A short write may leave no error code, and passing on 0 would make Drain
                      // report success.
                      writeError = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
                      return false;
                    },
                    writeError);
    return failure == ERROR_SUCCESS;
  });
  // The transfer can succeed and the saving still fail; this gives that case a nonzero error too.
  if (!saved && failure == ERROR_SUCCESS) failure = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  Report(r, info);
  ZkHttpClose(r);
  return failure;
}

DWORD ZkHttpHead(const std::wstring& url, const ZkHttpOptions& options, ZkHttpInfo* info) {
  ZkHttpRequest* r = nullptr;
  // No body is asked for, so Open pumps until the transfer is over and info is complete when it
  // returns.
  const DWORD e = Open(url, options, true, 0, &r, info);
  if (e != ERROR_SUCCESS) return e;
  ZkHttpClose(r);
  return ERROR_SUCCESS;
}
