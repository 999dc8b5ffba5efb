// The HTTP client against a server on 127.0.0.1 started by each test.
#include <gtest/gtest.h>

#include <dirent.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <functional>
#include <set>

#include "loopback_server.h"
#include "testutil.h"
#include "wininet.h"

namespace {

// The state override and the interface source are shared by the process, so TearDown resets both,
// even when an ASSERT ends a test early. An override of -1 hands the decision back to the
// interfaces.
class Http : public ::testing::Test {
 protected:
  void SetUp() override { setenv("no_proxy", "*", 1); }  // never through a proxy
  void TearDown() override {
    ZkSetInternetStateOverride(-1);
    ZkSetInterfaceSource(nullptr);
  }
};

std::wstring W(const std::string& s) { return ZkFromUtf8(s); }

// Byte i is (i * 131 + 7) % 256, so the data starts 7, 138, 13. As 131 is odd, 256 neighbouring
// bytes all differ, which makes a lost or shifted piece show up in a comparison.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 131 + 7) % 256);
  return s;
}

// Hidden names are included, so a leftover temporary file is seen whatever it is called. A folder
// that cannot be opened gives an empty set.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

TEST_F(Http, GetFollowsRedirectsAndHeadSendsNoBody) {
  // The routes form a chain: /twice leads to /moved, which leads to /text, so hops is the number
  // of redirects followed from each start.
  LoopbackServer server({{"/text", LoopbackServer::Ok("hello")},
                         {"/moved", LoopbackServer::Redirect("/text", 301)},
                         {"/twice", LoopbackServer::Redirect("/moved")}});
  ASSERT_TRUE(server.ok());
  struct Case {
    const char* path;
    int hops;
  } cases[] = {{"/text", 0}, {"/moved", 1}, {"/twice", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string body;
    ZkHttpInfo info;
    ZkHttpOptions options;
    options.userAgent = "ZkTest";
    ASSERT_EQ(ERROR_SUCCESS, ZkHttpGet(W(server.url(c.path)), body, options, &info));
    EXPECT_EQ("hello", body);
    EXPECT_EQ(200, info.status);
    EXPECT_EQ(5, info.contentLength);
    EXPECT_EQ("text/plain", info.contentType);
    // The info describes the last reply of the chain, so its address is that of /text whatever was
    // asked for.
    EXPECT_EQ(W(server.url("/text")), info.url);
    // Too few redirects allowed: refused, the body left as it was.
    if (c.hops > 0) {
      // One less than the chain needs: /moved gets 0 and /twice gets 1, so the last redirect is
      // the one refused.
      options.maxRedirects = c.hops - 1;
      body = "kept";
      EXPECT_NE(ERROR_SUCCESS, ZkHttpGet(W(server.url(c.path)), body, options));
      EXPECT_EQ("kept", body);
    }
  }
  // Zero timeouts mean no limit of ours, not an instant failure.
  ZkHttpOptions unlimited;
  unlimited.connectTimeoutMs = 0;
  unlimited.stallTimeoutMs = 0;
  std::string body;
  EXPECT_EQ(ERROR_SUCCESS, ZkHttpGet(W(server.url("/twice")), body, unlimited));
  EXPECT_EQ("hello", body);
  // Counted beforehand so that the check below proves HEAD made exactly one request.
  const size_t before = server.requests().size();
  ZkHttpInfo info;
  ASSERT_EQ(ERROR_SUCCESS, ZkHttpHead(W(server.url("/text")), ZkHttpOptions(), &info));
  EXPECT_EQ(200, info.status);
  // The length comes from the header, since a reply to HEAD carries no body.
  EXPECT_EQ(5, info.contentLength);
  ASSERT_EQ(before + 1, server.requests().size());
  // Position 0 means that the request begins with this line, not merely that it contains it.
  EXPECT_EQ(0u, server.requests().back().find("HEAD /text HTTP/1.1\r\n"));
  EXPECT_NE(std::string::npos, server.requests()[0].find("User-Agent: ZkTest\r\n"));
}

TEST_F(Http, RefusedRequestsAndErrorStatuses) {
  LoopbackServer server(
      {{"/tofile", LoopbackServer::Redirect("file:///etc/hostname")},
       {"/toftp", LoopbackServer::Redirect("ftp://127.0.0.1/x")},
       {"/loop", LoopbackServer::Redirect("/loop")},
       {"/error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops"},
       {"/garbage", "this is not http\r\n\r\n"}});
  ASSERT_TRUE(server.ok());
  // A status of 0 means that the status is not checked in that row. Where a redirect is refused,
  // the expected status is 302, that of the reply which carried it.
  struct Case {
    std::string url;
    DWORD error;
    long status;
  } cases[] = {
      {server.url("/tofile"), ERROR_INTERNET_UNRECOGNIZED_SCHEME, 302},
      {server.url("/toftp"), ERROR_INTERNET_UNRECOGNIZED_SCHEME, 302},
      {server.url("/loop"), ERROR_HTTP_REDIRECT_FAILED, 302},
      {server.url("/missing"), ERROR_INTERNET_EXTENDED_ERROR, 404},
      {server.url("/error"), ERROR_INTERNET_EXTENDED_ERROR, 500},
      {server.url("/garbage"), ERROR_HTTP_INVALID_SERVER_RESPONSE, 0},
      {"file:///etc/hostname", ERROR_INTERNET_UNRECOGNIZED_SCHEME, 0},
      {"ftp://127.0.0.1/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME, 0},
      {"not a url", ERROR_INTERNET_INVALID_URL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A sentinel value: a failed fetch must not clear the caller's string or leave part of an
    // error page in it.
    std::string body = "kept";
    ZkHttpInfo info;
    EXPECT_EQ(c.error, ZkHttpGet(W(c.url), body, ZkHttpOptions(), &info));
    EXPECT_EQ("kept", body);
    if (c.status) {
      EXPECT_EQ(c.status, info.status);
    }
    // HEAD has to fail with the same code as GET, so callers can treat both alike.
    EXPECT_EQ(c.error, ZkHttpHead(W(c.url)));
  }
  // The target of the refused file redirect must not turn up as a path asked of this server
  // either.
  for (const std::string& head : server.requests()) EXPECT_EQ(std::string::npos, head.find("hostname"));
}

TEST_F(Http, CredentialsAreNeverSentOverPlainHttp) {
  LoopbackServer server({{"/secret.zip", LoopbackServer::Ok("data")}});
  ASSERT_TRUE(server.ok());
  TempDir dir;
  ZkHttpOptions options;
  // The user name is what triggers the refusal, as the second half shows by clearing it alone. All
  // four ways to start a request are tried, since each must refuse by itself.
  options.user = L"user";
  options.password = L"pa55word";
  std::string body;
  EXPECT_EQ(ERROR_INTERNET_POST_IS_NON_SECURE, ZkHttpGet(W(server.url("/secret.zip")), body, options));
  EXPECT_EQ(ERROR_INTERNET_POST_IS_NON_SECURE, ZkHttpHead(W(server.url("/secret.zip")), options));
  EXPECT_EQ(ERROR_INTERNET_POST_IS_NON_SECURE, ZkHttpDownload(W(server.url("/secret.zip")), dir.w("s.zip"), options));
  ZkHttpRequest* request = nullptr;
  // On refusal the pointer stays null, so there is no request to close.
  EXPECT_EQ(ERROR_INTERNET_POST_IS_NON_SECURE, ZkHttpOpen(W(server.url("/secret.zip")), options, &request));
  EXPECT_EQ(nullptr, request);
  EXPECT_TRUE(server.requests().empty());  // refused before connecting
  EXPECT_TRUE(Names(dir.path).empty());
  // Without a user name the password is not used and the fetch goes ahead.
  options.user.clear();
  ASSERT_EQ(ERROR_SUCCESS, ZkHttpGet(W(server.url("/secret.zip")), body, options));
  ASSERT_EQ(1u, server.requests().size());
  EXPECT_EQ(std::string::npos, server.requests()[0].find("Authorization"));
}

TEST_F(Http, DownloadReportsProgressToTheEnd) {
  const std::string body = Pattern(1 << 20);
  LoopbackServer server({{"/pkg.zip", LoopbackServer::Ok(body)}});
  ASSERT_TRUE(server.ok());
  TempDir dir;
  // An old file is in place first, so the test also covers replacing it.
  writeBytes(dir / "pkg.zip", "older version");
  std::vector<std::pair<ULONGLONG, LONGLONG>> seen;
  ZkHttpOptions options;
  // Returning true lets the transfer go on; false cancels it, as the next test shows.
  options.progress = [&](ULONGLONG received, LONGLONG total) {
    seen.emplace_back(received, total);
    return true;
  };
  ZkHttpInfo info;
  ASSERT_EQ(ERROR_SUCCESS, ZkHttpDownload(W(server.url("/pkg.zip")), dir.w("pkg.zip"), options, &info));
  EXPECT_EQ(body, readBytes(dir / "pkg.zip"));
  // Exactly one name may remain, so no temporary file is left beside the finished one.
  EXPECT_EQ(std::set<std::string>{"pkg.zip"}, Names(dir.path));
  EXPECT_EQ(200, info.status);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(0u, seen.front().first);
  EXPECT_EQ(body.size(), seen.back().first);
  // The total must be known from the first report on. The received count may repeat but never
  // fall, so a progress bar does not run backwards.
  for (size_t i = 0; i < seen.size(); i++) {
    EXPECT_EQ(static_cast<LONGLONG>(body.size()), seen[i].second);
    if (i) {
      EXPECT_LE(seen[i - 1].first, seen[i].first);
    }
  }
}

// Every way a download can fail leaves the folder exactly as it was: the old
// file untouched, or no file, and no temporary.
TEST_F(Http, FailedDownloadLeavesTheTargetUntouched) {
  const std::string big = Pattern(1 << 20);
  LoopbackServer other({{"/pkg.zip", LoopbackServer::Ok("far")}});
  ASSERT_TRUE(other.ok());
  // /cut promises 100000 bytes, sends 50000 and closes. /endless states no length, so a size limit
  // can only work by counting what arrives. The stalled replies stop either inside the body or
  // before any header.
  LoopbackServer server(
      {{"/big", LoopbackServer::Ok(big)},
       {"/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + Pattern(50000)},
       {"/error", "HTTP/1.1 503 Busy\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbusy"},
       {"/stall-body", LoopbackServer::Stall("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + Pattern(100))},
       {"/stall-head", LoopbackServer::Stall("")},
       {"/tofile", LoopbackServer::Redirect("file:///etc/passwd")},
       {"/trickle", LoopbackServer::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", 40)},
       {"/endless", LoopbackServer::Endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")},
       {"/away", LoopbackServer::Redirect("http://localhost:" + std::to_string(other.port()) + "/pkg.zip")}});
  ASSERT_TRUE(server.ok());
  // tweak is null where the default options already lead to the failure. /endless may grow to 3 <<
  // 20, or 3145728 bytes, before it is refused. Of the two cancelling rows, the first accepts the
  // report of 0 bytes and stops at the first one with data; the second stops at the very first
  // report.
  struct Case {
    const char* path;
    DWORD error;
    std::function<void(ZkHttpOptions&)> tweak;
  } cases[] = {
      {"/cut", ERROR_INTERNET_CONNECTION_ABORTED, nullptr},
      {"/error", ERROR_INTERNET_EXTENDED_ERROR, nullptr},
      {"/missing", ERROR_INTERNET_EXTENDED_ERROR, nullptr},
      {"/tofile", ERROR_INTERNET_UNRECOGNIZED_SCHEME, nullptr},
      {"/stall-body", ERROR_INTERNET_TIMEOUT, [](ZkHttpOptions& o) { o.stallTimeoutMs = 300; }},
      {"/stall-head", ERROR_INTERNET_TIMEOUT, [](ZkHttpOptions& o) { o.stallTimeoutMs = 300; }},
      {"/big", ERROR_FILE_TOO_LARGE, [](ZkHttpOptions& o) { o.maxBytes = 1000; }},
      {"/endless", ERROR_FILE_TOO_LARGE, [](ZkHttpOptions& o) { o.maxBytes = 3 << 20; }},
      {"/trickle", ERROR_INTERNET_TIMEOUT,
       [](ZkHttpOptions& o) {
         // A trickling reply keeps sending, so a limit on silence alone might not end it. Asking
         // for 1000 bytes in 400 ms makes it end as a timeout.
         o.lowSpeedBytes = 1000;
         o.lowSpeedWindowMs = 400;
       }},
      {"/away", ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION, [](ZkHttpOptions& o) { o.sameHostOnly = true; }},
      {"/big", ERROR_CANCELLED,
       [](ZkHttpOptions& o) { o.progress = [](ULONGLONG received, LONGLONG) { return received == 0; }; }},
      {"/big", ERROR_CANCELLED, [](ZkHttpOptions& o) { o.progress = [](ULONGLONG, LONGLONG) { return false; }; }},
  };
  for (const Case& c : cases) {
    // The 12 rows run twice, without and with an old file, which makes 24 rounds. Each has a fresh
    // folder, so leftovers of one cannot hide in another.
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.path) + (existing ? " over an old file" : ""));
      TempDir dir;
      if (existing) writeBytes(dir / "pkg.zip", "previous");
      ZkHttpOptions options;
      if (c.tweak) c.tweak(options);
      EXPECT_EQ(c.error, ZkHttpDownload(W(server.url(c.path)), dir.w("pkg.zip"), options));
      EXPECT_EQ(existing ? std::set<std::string>{"pkg.zip"} : std::set<std::string>{}, Names(dir.path));
      if (existing) {
        EXPECT_EQ("previous", readBytes(dir / "pkg.zip"));
      }
      // The same failure in memory leaves the body as it was.
      std::string body = "kept";
      EXPECT_EQ(c.error, ZkHttpGet(W(server.url(c.path)), body, options));
      EXPECT_EQ("kept", body);
    }
  }
  EXPECT_TRUE(other.requests().empty());  // a redirect refused before it is sent
}

TEST_F(Http, RequestReadInPiecesGivesTheBytesThenTheFailure) {
  // The /cut reply announces 90000 bytes but carries only these 30000, so a reader gets all of
  // them before the failure is reported.
  const std::string part = Pattern(30000);
  LoopbackServer server({{"/cut", "HTTP/1.1 200 OK\r\nContent-Length: 90000\r\nConnection: close\r\n\r\n" + part},
                         {"/whole", LoopbackServer::Ok(part)}});
  ASSERT_TRUE(server.ok());
  for (const char* path : {"/whole", "/cut"}) {
    SCOPED_TRACE(path);
    ZkHttpRequest* request = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ZkHttpOpen(W(server.url(path)), ZkHttpOptions(), &request));
    EXPECT_EQ(200, ZkHttpRequestInfo(request).status);
    std::string got;
    // Smaller than the body on purpose: 30000 bytes take four full reads of 7000 and one of 2000.
    char buf[7000];
    DWORD error = ERROR_SUCCESS;
    for (;;) {
      size_t n = 0;
      error = ZkHttpRead(request, buf, sizeof buf, &n);
      // Success with n at 0 is the normal end, while an error ends the loop for the broken reply.
      // error is declared outside the loop so that it can be compared afterwards.
      if (error != ERROR_SUCCESS || n == 0) break;
      EXPECT_TRUE(n == sizeof buf || got.size() + n == part.size());  // short only at the end
      got.append(buf, n);
    }
    ZkHttpClose(request);
    EXPECT_EQ(part, got);
    EXPECT_EQ(std::string(path) == "/cut" ? ERROR_INTERNET_CONNECTION_ABORTED : ERROR_SUCCESS, error);
  }
}

TEST_F(Http, ClosedPortFailsToConnect) {
  int port = 0;
  {
    // Started only to obtain a port number. The server is gone at the end of this block, so
    // nothing should be listening there when the fetch starts.
    LoopbackServer gone({});
    port = gone.port();
  }
  std::string body;
  EXPECT_EQ(ERROR_INTERNET_CANNOT_CONNECT,
            ZkHttpGet(W("http://127.0.0.1:" + std::to_string(port) + "/v"), body));
}

TEST_F(Http, ConnectedStateOverride) {
  DWORD flags = 0;
  // 0 forces offline and 1 forces connected, whatever the host's interfaces say. The flags are
  // filled in even when the answer is FALSE.
  ZkSetInternetStateOverride(0);
  EXPECT_FALSE(InternetGetConnectedState(&flags, 0));
  EXPECT_EQ(static_cast<DWORD>(INTERNET_CONNECTION_OFFLINE), flags);
  ZkSetInternetStateOverride(1);
  EXPECT_TRUE(InternetGetConnectedState(&flags, 0));
  EXPECT_EQ(static_cast<DWORD>(INTERNET_CONNECTION_LAN), flags);
}

// The address bytes go in as written, first byte first. Their number is not checked against the
// size of addr; the longest list used here has 16, a full IPv6 address.
ZkNetInterface Iface(const char* name, unsigned flags, int family, std::initializer_list<int> addr) {
  ZkNetInterface i;
  i.name = name;
  i.flags = flags;
  i.family = family;
  int k = 0;
  for (int b : addr) i.addr[k++] = static_cast<unsigned char>(b);
  return i;
}

TEST_F(Http, OnlyAnInterfaceBeyondTheLoopbackOneIsAConnection) {
  // Both flags are needed: the row for an interface that is down has IFF_UP alone and must count
  // as offline.
  const unsigned on = IFF_UP | IFF_RUNNING;
  const ZkNetInterface lo4 = Iface("lo", on | IFF_LOOPBACK, AF_INET, {127, 0, 0, 1});
  const ZkNetInterface lo6 = Iface("lo", on | IFF_LOOPBACK, AF_INET6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  const ZkNetInterface eth4 = Iface("eth0", on, AF_INET, {192, 168, 1, 20});
  const ZkNetInterface eth6 = Iface("eth0", on, AF_INET6, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5});
  struct Case {
    const char* what;
    std::vector<ZkNetInterface> list;
    bool online;
  } cases[] = {
      {"nothing", {}, false},
      {"loopback only", {lo4, lo6, Iface("lo", on | IFF_LOOPBACK, AF_PACKET, {})}, false},
      {"loopback and a LAN address", {lo4, lo6, eth4}, true},
      {"an IPv6 address only", {lo6, eth6}, true},
      {"the LAN interface down", {lo4, Iface("eth0", IFF_UP, AF_INET, {192, 168, 1, 20})}, false},
      {"the LAN interface without an address", {lo4, Iface("eth0", on, AF_PACKET, {})}, false},
      {"link-local addresses only",
       {lo4, Iface("eth0", on, AF_INET, {169, 254, 3, 4}), Iface("eth0", on, AF_INET6, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 1})},
       false},
      {"a loopback address on another interface", {Iface("dummy0", on, AF_INET, {127, 0, 0, 2})}, false},
  };
  for (const Case& c : cases) {
    // Each list is checked twice, directly and then through the public call fed by the replaced
    // source.
    EXPECT_EQ(ZkInterfacesOnline(c.list), c.online) << c.what;
    // The source refers to c, so it is replaced in each round and removed after the loop, before
    // the rows go away.
    ZkSetInterfaceSource([&c] { return c.list; });
    DWORD flags = 0;
    EXPECT_EQ(InternetGetConnectedState(&flags, 0) != FALSE, c.online) << c.what;
    EXPECT_EQ(flags, static_cast<DWORD>(c.online ? INTERNET_CONNECTION_LAN : INTERNET_CONNECTION_OFFLINE)) << c.what;
  }
  ZkSetInterfaceSource(nullptr);
}

TEST_F(Http, CanonicalUrls) {
  // The accepted rows show what changes: "a/.." is resolved, a space becomes %20, the scheme goes
  // to lower case and a missing path becomes "/". The port, query, fragment and the case of the
  // host stay.
  struct Case {
    const wchar_t* in;
    const wchar_t* out;  // null: refused
  } cases[] = {
      {L"http://example.com/a/../b c.txt", L"http://example.com/b%20c.txt"},
      {L"HTTPS://Example.com", L"https://Example.com/"},
      {L"http://example.com:8080/x?q=1#frag", L"http://example.com:8080/x?q=1#frag"},
      {L"ftp://example.com/x", nullptr},
      {L"file:///etc/passwd", nullptr},
      {L"javascript:alert(1)", nullptr},
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ZkToUtf8(c.in));
    // A refused address must leave the output alone, so it starts with a value that no row
    // produces.
    std::wstring out = L"unchanged";
    EXPECT_EQ(c.out != nullptr, ZkHttpCanonicalUrl(c.in, out));
    EXPECT_EQ(c.out ? c.out : L"unchanged", out);
  }
}

// A program linking the platform library does not load libcurl (and the TLS,
// Kerberos and LDAP libraries behind it) until its first HTTP call.
TEST_F(Http, LibcurlIsLoadedOnTheFirstCall) {
  // A separate program is needed because earlier tests may already have loaded libcurl into this
  // process. The quotes keep a path with spaces in one piece for the shell.
  const std::string cmd = std::string("'") + ZK_CHILD_EXE + "' curl";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(0, pclose(p));
  }
  // The first line is the state before any call, the second the state after one. If popen fails,
  // out stays empty and this comparison fails.
  EXPECT_EQ("absent\nmapped ok http://example.com/b\n", out);
}

}  // namespace
