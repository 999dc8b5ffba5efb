#pragma once
// A small HTTP server for tests: listens on 127.0.0.1 on a free port, answers
// each request with the raw bytes routed to its path (404 otherwise), and
// stops when destroyed, after 200 requests or after 30 s without one.
// A route made with Stall(bytes) sends those bytes and then nothing more,
// keeping the connection open until the client closes it or the server
// stops (at most 30 s). Endless(head) sends the head and then zeros, and
// Trickle(head, ms) the head and then one byte every ms milliseconds, until
// the client closes the connection or the server stops (at most 30 s).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, std::string> routes) : routes_(std::move(routes)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool ok() const { return port_ != 0; }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The head of every request received, in order.
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  static std::string Stall(const std::string& first) { return StallMark() + first; }
  static std::string Endless(const std::string& head) { return EndlessMark() + head; }
  static std::string Trickle(const std::string& head, int everyMs) {
    return TrickleMark() + std::to_string(everyMs) + "\x01" + head;
  }
  static std::string Redirect(const std::string& location, int status = 302) {
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
  static std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

 private:
  void Serve() {
    auto idleSince = std::chrono::steady_clock::now();
    int served = 0;
    while (!stop_ && served < 200 && std::chrono::steady_clock::now() - idleSince < std::chrono::seconds(30)) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      Handle(c);
      close(c);
      served++;
      idleSince = std::chrono::steady_clock::now();
    }
  }

  void Handle(int c) {
    std::string head;
    char buf[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
      pollfd p = {c, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) return;
      const ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(head);
    }
    std::string path;
    const size_t sp = head.find(' ');
    if (sp != std::string::npos) path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
    auto it = routes_.find(path);
    const std::string reply = it != routes_.end() ? it->second
                                                  : std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n"
                                                                "Connection: close\r\n\r\nnot found");
    const bool stall = reply.compare(0, StallMark().size(), StallMark()) == 0;
    const bool endless = reply.compare(0, EndlessMark().size(), EndlessMark()) == 0;
    const bool trickle = reply.compare(0, TrickleMark().size(), TrickleMark()) == 0;
    size_t sent = stall ? StallMark().size() : endless ? EndlessMark().size() : 0;
    int everyMs = 0;
    if (trickle) {
      everyMs = std::stoi(reply.substr(TrickleMark().size()));
      sent = reply.find('\x01', TrickleMark().size()) + 1;
    }
    while (sent < reply.size()) {
      const ssize_t n = send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
    const auto start = std::chrono::steady_clock::now();
    auto more = [&] { return !stop_ && std::chrono::steady_clock::now() - start < std::chrono::seconds(30); };
    // Zeros as fast as the client takes them, or a byte now and then, until
    // the client goes.
    const std::string zeros(65536, '\0');
    while (endless && more()) {
      pollfd p = {c, POLLOUT, 0};
      if (poll(&p, 1, 10) > 0 && send(c, zeros.data(), zeros.size(), MSG_NOSIGNAL) <= 0) break;
    }
    while (trickle && more()) {
      pollfd p = {c, POLLIN, 0};
      if (poll(&p, 1, everyMs) > 0 && recv(c, buf, sizeof buf, 0) <= 0) break;
      if (send(c, "x", 1, MSG_NOSIGNAL) <= 0) break;
    }
    // A stalled answer holds the connection until the client gives up.
    while (stall && more()) {
      pollfd p = {c, POLLIN, 0};
      if (poll(&p, 1, 10) > 0 && recv(c, buf, sizeof buf, 0) <= 0) break;
    }
    shutdown(c, SHUT_WR);
  }

  static const std::string& StallMark() {
    static const std::string mark("\x01stall\x01", 7);
    return mark;
  }
  static const std::string& EndlessMark() {
    static const std::string mark("\x01endless\x01", 9);
    return mark;
  }
  static const std::string& TrickleMark() {
    static const std::string mark("\x01trickle\x01", 9);
    return mark;
  }

  std::map<std::string, std::string> routes_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};
