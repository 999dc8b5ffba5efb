// The system's printers through CUPS. libcups is opened on first use, so a
// machine without it still prints to files through the layer's PDF printer.
// Every call goes over a connection of our own with deadlines (connecting,
// and each wait for the server), and a failure says which server did what.
#include <cups/cups.h>
#include <errno.h>
#include <netdb.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include <zkoptional.h>

#include "dcimpl.h"
#include "wndprinter.h"

namespace {

struct Cups {
  decltype(&cupsGetDests2) getDests = nullptr;
  decltype(&cupsFreeDests) freeDests = nullptr;
  decltype(&cupsGetOption) getOption = nullptr;
  decltype(&cupsDoFileRequest) doFileRequest = nullptr;
  decltype(&cupsUser) user = nullptr;
  decltype(&ippNewRequest) newRequest = nullptr;
  decltype(&ippAddString) addString = nullptr;
  decltype(&ippAddInteger) addInteger = nullptr;
  decltype(&ippFindAttribute) findAttribute = nullptr;
  decltype(&ippGetInteger) getInteger = nullptr;
  decltype(&ippDelete) deleteIpp = nullptr;
  decltype(&httpAssembleURIf) assembleUri = nullptr;
  decltype(&cupsLastError) lastError = nullptr;
  decltype(&cupsLastErrorString) lastErrorString = nullptr;
  decltype(&cupsSetServer) setServer = nullptr;
  decltype(&cupsServer) server = nullptr;
  decltype(&cupsEncryption) encryption = nullptr;
  decltype(&ippPort) port = nullptr;
  decltype(&httpConnect2) connect = nullptr;
  decltype(&httpReconnect2) reconnect = nullptr;
  decltype(&httpError) error = nullptr;
  decltype(&httpSetTimeout) setTimeout = nullptr;
  decltype(&httpGetStatus) status = nullptr;
  decltype(&httpGetField) field = nullptr;
  decltype(&httpStatus) statusText = nullptr;
  decltype(&httpClose) close = nullptr;
  bool ok = false;
};

const Cups& Library() {
  static Cups cups;
  static std::once_flag once;
  std::call_once(once, [] {
    static const ZkOptionalLibrary kCups{"libcups.so.2", "CUPS", "printing goes to files only"};
    const ZkOptionalName names[] = {
        {"cupsGetDests2", ZkSlot(cups.getDests)},
        {"cupsFreeDests", ZkSlot(cups.freeDests)},
        {"cupsGetOption", ZkSlot(cups.getOption)},
        {"cupsDoFileRequest", ZkSlot(cups.doFileRequest)},
        {"cupsUser", ZkSlot(cups.user)},
        {"ippNewRequest", ZkSlot(cups.newRequest)},
        {"ippAddString", ZkSlot(cups.addString)},
        {"ippAddInteger", ZkSlot(cups.addInteger)},
        {"ippFindAttribute", ZkSlot(cups.findAttribute)},
        {"ippGetInteger", ZkSlot(cups.getInteger)},
        {"ippDelete", ZkSlot(cups.deleteIpp)},
        {"httpAssembleURIf", ZkSlot(cups.assembleUri)},
        {"cupsLastError", ZkSlot(cups.lastError)},
        {"cupsLastErrorString", ZkSlot(cups.lastErrorString)},
        {"cupsSetServer", ZkSlot(cups.setServer)},
        {"cupsServer", ZkSlot(cups.server)},
        {"cupsEncryption", ZkSlot(cups.encryption)},
        {"ippPort", ZkSlot(cups.port)},
        {"httpConnect2", ZkSlot(cups.connect)},
        {"httpReconnect2", ZkSlot(cups.reconnect)},
        {"httpError", ZkSlot(cups.error)},
        {"httpSetTimeout", ZkSlot(cups.setTimeout)},
        {"httpGetStatus", ZkSlot(cups.status)},
        {"httpGetField", ZkSlot(cups.field)},
        {"httpStatus", ZkSlot(cups.statusText)},
        {"httpClose", ZkSlot(cups.close)},
    };
    std::string why;
    cups.ok = ZkOpenOptional(kCups, names, &why) != nullptr;
    if (!cups.ok) ZkSayUnavailable(kCups, why);
  });
  return cups;
}

std::atomic<int> g_connectMs{5000};
std::atomic<int> g_answerMs{10000};

// libcups keeps the server it first found; a CUPS_SERVER set later (a test's
// private server, a changed session) is taken at each call instead.
void FollowServer(const Cups& cups) {
  static std::mutex lock;
  static std::string applied;
  std::lock_guard<std::mutex> g(lock);
  const char* env = getenv("CUPS_SERVER");
  const std::string now = env ? env : "";
  if (now == applied) return;
  cups.setServer(now.empty() ? nullptr : now.c_str());
  applied = now;
}

std::mutex g_errorLock;
CString g_lastError;
BOOL Fail(const CString& why) {
  std::lock_guard<std::mutex> g(g_errorLock);
  g_lastError = why;
  return FALSE;
}

CString Wide(const std::string& s) { return CString(ZkFromUtf8(s).c_str()); }

std::string Seconds(int ms) {
  char s[32];
  snprintf(s, sizeof s, "%g s", ms / 1000.0);
  return s;
}

// Why a connection to a local socket fails (0 when it does not).
int LocalConnectError(const std::string& path) {
  sockaddr_un a{};
  if (path.size() >= sizeof a.sun_path) return ENAMETOOLONG;
  a.sun_family = AF_UNIX;
  memcpy(a.sun_path, path.c_str(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno;
  const int e = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
  close(fd);
  return e;
}

// Why a TCP connection to host:port fails within ms (0 when it does not):
// libcups folds every failed address into one errno of its own choosing
// (a refused port comes back as "host is down"), so the addresses are
// tried again here and the last one's own errno is kept.
int TcpConnectError(const std::string& host, int port, int ms) {
  addrinfo hints{}, *list = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  const int g = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (g != 0) return g == EAI_SYSTEM ? errno : EHOSTUNREACH;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  int e = EHOSTUNREACH;
  for (addrinfo* a = list; a; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      e = errno;
      continue;
    }
    e = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (e == EINPROGRESS) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd, POLLOUT, 0};
      if (left.count() > 0 && poll(&p, 1, int(left.count())) == 1) {
        socklen_t len = sizeof e;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len) != 0) e = errno;
      } else {
        e = ETIMEDOUT;
      }
    }
    close(fd);
    if (e == 0 || e == ETIMEDOUT) break;
  }
  freeaddrinfo(list);
  return e;
}

// What a failed connect's errno means for the user, in words.
std::string ConnectFailure(int e, int connectMs) {
  switch (e) {
    case ENOENT: return "there is no server socket";
    case ENOTDIR: return "a part of the server socket's path is not a folder";
    case ENAMETOOLONG: return "the server socket's path is too long";
    case ELOOP: return "the server socket's path has too many symbolic links";
    case ECONNREFUSED: return "the server refused the connection (nothing listens there)";
    case EPROTOTYPE: return "the server socket is not a stream socket";
    case ENOTSOCK: return "the server's path is not a socket";
    case EACCES:
    case EPERM: return "connecting to the server is not allowed (permissions or a firewall)";
    case EHOSTDOWN: return "the server's host is down";
    case EHOSTUNREACH: return "there is no route to the server's host";
    case ENETUNREACH: return "the server's network cannot be reached";
    case ENETDOWN: return "the network is down";
    case ECONNRESET: return "the server reset the connection";
    case ECONNABORTED: return "the connection was aborted";
    case EADDRNOTAVAIL: return "no local address can reach the server";
    case EADDRINUSE: return "no local port is free for the connection";
    case EAFNOSUPPORT: return "the server's kind of address is not supported here";
    case EMFILE:
    case ENFILE: return "too many files are open for another connection";
    case ENOBUFS:
    case ENOMEM: return "there is no memory for another connection";
    case EINTR: return "the connection was interrupted";
    case EINVAL: return "the server's address is not valid";
    case ETIMEDOUT:
    case EINPROGRESS:
    case EALREADY:
    case EAGAIN:
    case 0: return "no connection within " + Seconds(connectMs);
    default: return std::string("cannot connect: ") + strerror(e);
  }
}

// One conversation with the server: connected within the connect deadline,
// each wait for its answer given up after the answer deadline.
class Session {
 public:
  explicit Session(const Cups& cups) : m_cups(cups) {
    FollowServer(cups);
    // cupsServer gives a socket's path or a host name; the port is ippPort's
    const char* server = cups.server();
    const std::string host = server && *server ? server : "localhost";
    const int port = cups.port();
    m_name = host[0] == '/' ? host : host + ":" + std::to_string(port);
    m_http = cups.connect(host.c_str(), port, nullptr, AF_UNSPEC, cups.encryption(), 1, 0, nullptr);
    if (!m_http) {
      m_why = "the server's name does not resolve";
      return;
    }
    const int connectMs = g_connectMs;
    if (cups.reconnect(m_http, connectMs, nullptr) != 0) {
      // libcups keeps no cause worth telling: ask the socket or the
      // addresses once more
      const int e = host[0] == '/' ? LocalConnectError(host) : TcpConnectError(host, port, connectMs);
      m_why = ConnectFailure(e, connectMs);
      cups.close(m_http);
      m_http = nullptr;
      return;
    }
    m_answerMs = g_answerMs;
    cups.setTimeout(m_http, m_answerMs / 1000.0, &Session::OnSilence, this);
  }
  ~Session() {
    if (m_http) m_cups.close(m_http);
  }
  http_t* http() const { return m_http; }

  // Why the call just made failed, naming the server.
  CString Why() {
    if (m_why.empty()) {
      const http_status_t status = m_cups.status(m_http);
      const char* type = m_cups.field(m_http, HTTP_FIELD_CONTENT_TYPE);
      if (m_silent)
        m_why = "no answer within " + Seconds(m_answerMs);
      else if (status >= HTTP_STATUS_MULTIPLE_CHOICES)
        m_why = "the server answered HTTP " + std::to_string((int)status) + " (" + m_cups.statusText(status) + ")";
      else if (type && *type && strncmp(type, "application/ipp", 15) != 0)
        m_why = std::string("the server answered with ") + type + ", not IPP";
      else if (status == HTTP_STATUS_ERROR && m_cups.error(m_http) == EINVAL)
        m_why = "the server's answer is not IPP";
      else if (status == HTTP_STATUS_OK) {
        const char* said = m_cups.lastErrorString();
        m_why = said && *said ? said : "the server refused the request";
      } else
        m_why = "the server closed the connection without an answer";
    }
    return Wide("CUPS server " + m_name + ": " + m_why);
  }

 private:
  // Gives up the wait; a server silent once is not waited for again by the
  // requests libcups still makes on this connection.
  static int OnSilence(http_t* http, void* user) {
    Session* self = static_cast<Session*>(user);
    if (!self->m_silent) self->m_cups.setTimeout(http, 0.001, &Session::OnSilence, self);
    self->m_silent = true;
    return 0;
  }
  const Cups& m_cups;
  http_t* m_http = nullptr;
  std::string m_name, m_why;
  int m_answerMs = 0;
  bool m_silent = false;
};

}  // namespace

void ZkSetPrintTimeouts(int connectMs, int answerMs) {
  g_connectMs = connectMs > 0 ? connectMs : 5000;
  g_answerMs = answerMs > 0 ? answerMs : 10000;
}

std::vector<ZkSystemPrinter> ZkSystemPrinters() {
  std::vector<ZkSystemPrinter> out;
  Fail(CString());
  const Cups& cups = Library();
  if (!cups.ok) {
    Fail(L"CUPS is not installed");
    return out;
  }
  Session session(cups);
  if (!session.http()) {
    Fail(session.Why());
    return out;
  }
  cups_dest_t* dests = nullptr;
  const int n = cups.getDests(session.http(), &dests);
  // No printer may be a server without queues, or one that failed.
  if (n == 0 && cups.lastError() > IPP_STATUS_OK_EVENTS_COMPLETE) Fail(session.Why());
  for (int i = 0; i < n; ++i) {
    if (dests[i].instance) continue;  // instances are option sets of a queue, not printers
    const char* info = cups.getOption("printer-info", dests[i].num_options, dests[i].options);
    out.push_back(ZkSystemPrinter{Wide(dests[i].name), Wide(info ? info : ""), dests[i].is_default ? TRUE : FALSE});
  }
  cups.freeDests(n, dests);
  return out;
}

BOOL ZkPrintOnSystemPrinter(LPCTSTR lpszPrinter, const std::vector<unsigned char>& pdf, LPCTSTR lpszTitle, int copies) {
  Fail(CString());
  const Cups& cups = Library();
  if (!cups.ok) return Fail(L"CUPS is not installed");
  if (!lpszPrinter || !*lpszPrinter) return Fail(L"no printer named");
  // The job is read from a file of the user's own temporary folder.
  wchar_t folder[MAX_PATH] = {0}, file[MAX_PATH] = {0};
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"prn", 0, file) || !ZkSaveFileBytes(file, pdf)) {
    if (file[0]) DeleteFileW(file);
    return Fail(L"the print job could not be written");
  }
  Session session(cups);
  if (!session.http()) {
    DeleteFileW(file);
    return Fail(session.Why());
  }
  // One Print-Job on this connection: libcups's own job calls look the
  // printer up again over a connection of its own, without our deadlines.
  const std::string name = ZkToUtf8(lpszPrinter);
  char uri[1024];
  cups.assembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.port(), "/printers/%s",
                   name.c_str());
  ipp_t* request = cups.newRequest(IPP_OP_PRINT_JOB);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.user());
  const std::string title = ZkToUtf8(lpszTitle && *lpszTitle ? lpszTitle : L"Document");
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
  cups.addInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", copies > 0 ? copies : 1);
  const std::string resource = "/printers/" + name;
  // (the request is freed by the call)
  ipp_t* answer = cups.doFileRequest(session.http(), request, resource.c_str(), ZkNativePath(file).c_str());
  ipp_attribute_t* id = answer ? cups.findAttribute(answer, "job-id", IPP_TAG_INTEGER) : nullptr;
  const int job = id && cups.lastError() <= IPP_STATUS_OK_EVENTS_COMPLETE ? cups.getInteger(id, 0) : 0;
  if (answer) cups.deleteIpp(answer);
  DeleteFileW(file);
  if (job <= 0) return Fail(session.Why());
  return TRUE;
}

CString ZkLastPrintError() {
  std::lock_guard<std::mutex> g(g_errorLock);
  return g_lastError;
}
