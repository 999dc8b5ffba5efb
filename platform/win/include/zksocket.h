#pragma once
// Private sockets of one user: where they live, who may talk on them, and a
// listener that serves dispatch calls (zkwire.h) on each connection.
//
// Where: the user's runtime folder, $XDG_RUNTIME_DIR when it is a folder of
// this user that nobody else may enter (mode 0700), otherwise the private
// temporary folder (<TMPDIR or /tmp>/zk-<uid>, 0700, checked). A socket is
// made 0600; both ends check that the peer runs as the same user
// (SO_PEERCRED). One listener per path: a second one finds the first
// answering and refuses; a socket left by a server that died is replaced.
#include <sys/types.h>

#include <functional>
#include <string>

#include "zkwire.h"

// <runtime folder>/name, or "" when no private folder can be had.
WIN_API std::string ZkPrivateSocketPath(const std::string& name);
// 1 when the peer of the connected Unix socket fd runs as uid, else 0.
WIN_API int ZkPeerIsUser(int fd, uid_t uid);
// Connects to a listener of this user at path: the descriptor (close-on-exec),
// or -1 with why set.
WIN_API int ZkConnectPrivate(const std::string& path, std::wstring& why);

// Serves the root object to every connection at a path. Connections that send
// nothing for the idle time and hold no object but the root are closed (their
// clients connect again). At most 64 connections holding no object are kept:
// a new client closes the one that has been quiet longest among them (quiet
// for half a second at least, nothing of a call received), else waits in the
// listen queue until one frees, a second at most: then it is taken beyond
// the 64 (clients keeping their connections busy give up no place).
// Connections holding objects have places of
// their own (192 connections in all), so they never keep a new client out;
// when every place is taken by connections that will not free one soon, a
// new client's call is read and answered with the reason
// (RPC_E_SERVERCALL_RETRYLATER), then its connection closed. A connection in
// the middle of a call is never closed for a newer one, nor one whose client
// has just connected.
class WIN_API ZkWireListener {
 public:
  ZkWireListener();
  ~ZkWireListener();
  ZkWireListener(const ZkWireListener&) = delete;
  ZkWireListener& operator=(const ZkWireListener&) = delete;

  // FALSE (why set) when another listener answers at path, something else is
  // in the way, or the socket cannot be made.
  BOOL Listen(const std::string& path, IDispatch* root, std::wstring& why);
  BOOL Listening() const;
  // Closes the connections and removes the socket (if it is still ours).
  void Stop();
  // Serves the calls that arrive within timeoutMs (0: only those waiting; -1:
  // until one has been served). With waitFd >= 0, returns 2 as soon as that
  // descriptor is readable. Otherwise 1 (something served, the time passed,
  // or done() answered true: then it does not wait at all), 0 when not
  // listening.
  int Serve(int timeoutMs, int waitFd = -1, const std::function<bool()>& done = nullptr);
  // Default 30 s; 0 or less restores it.
  void SetIdleTimeout(int ms);
  size_t Connections() const;

 private:
  struct Impl;
  Impl* m_impl;
};

// A proxy of the root object served at path (ZkConnectDispatch over
// ZkConnectPrivate). The root proxy connects again when the listener closed
// its quiet connection; other proxies of the old connection then answer
// RPC_E_DISCONNECTED.
WIN_API HRESULT ZkConnectPrivateDispatch(const std::string& path, IDispatch** ppRoot, std::wstring* why = nullptr,
                                         int replyWaitMs = 120000);
