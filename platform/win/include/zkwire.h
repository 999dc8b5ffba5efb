#pragma once
// Dispatch calls between processes: the byte form of calls and replies
// (documented in platform/win/README.md, "Automation wire"), the server side
// that answers them for one connection, and the client proxy that makes them.
// Both sides read untrusted bytes: a frame that does not decode closes the
// connection.
#include <cstdint>
#include <functional>
#include <string>

#include "oleauto.h"

// Frames: the byte count in ASCII decimal (1 to 7 digits, at most 1 MiB), LF,
// then that many bytes.
const size_t kZkWireMaxFrame = 1u << 20;
WIN_API std::string ZkWireFrame(const std::string& payload);
// Takes one whole frame from the front of buf: 1 taken, 0 not complete yet,
// -1 malformed (the connection is to be closed).
WIN_API int ZkWireTakeFrame(std::string& buf, std::string& payload);

// A reply payload that fails the call with sc and a description (the
// server raised an exception), as a listener refuses a call it cannot take.
WIN_API std::string ZkWireErrorReply(HRESULT sc, const std::wstring& description);

// Answers the calls of one connection. Reference 1 is the root object; an
// object a call answers gets a reference of its own, held until the client
// releases it or the connection (this object) goes.
class WIN_API ZkDispatchServer {
 public:
  explicit ZkDispatchServer(IDispatch* root);
  ~ZkDispatchServer();
  ZkDispatchServer(const ZkDispatchServer&) = delete;
  ZkDispatchServer& operator=(const ZkDispatchServer&) = delete;
  // One frame's payload in; reply set to the reply payload ("" when the
  // message wants none). FALSE: hostile or malformed bytes, close the connection.
  BOOL Handle(const std::string& payload, std::string& reply);
  size_t References() const;

 private:
  struct Impl;
  Impl* m_impl;
};

// A proxy of the root object of the server at the other end of fd (a
// connected stream socket, which the proxies own from now on and close when
// the last one is released). Calls wait up to replyWaitMs for their reply.
WIN_API HRESULT ZkConnectDispatch(int fd, IDispatch** ppRoot, int replyWaitMs = 120000);
// The same; when the server has closed the connection, reopen (if given)
// answers a new one: the root proxy goes on there, the other proxies of the
// old connection answer RPC_E_DISCONNECTED.
WIN_API HRESULT ZkConnectDispatch(int fd, IDispatch** ppRoot, int replyWaitMs, const std::function<int()>& reopen);
// A window of the server travels in replies as this type, its text
// describing it ("<handle> <left> <top> <right> <bottom> <show> <bar left>
// <bar top> <bar right> <bar bottom>": the window, 0 for the frame alone;
// the server's frame rectangle and show state; the frame's tool-bar area).
// Callers never see it: the client's window layer makes proxies of the
// server's windows in this process, and the call answers the proxy's handle
// (VT_I4) to a get, nothing to a put.
#define VT_ZK_WINDOW ((VARTYPE)0x0F01)
// TRUE while a server answers a call that came over the wire.
WIN_API BOOL ZkInRemoteCall();
// Installed by the window layer: make or update the proxies that describe
// one connection's server windows (answer the described window's proxy, or
// null), and drop them when the connection goes.
struct ZkRemoteWindowHooks {
  HWND (*make)(const void* connection, const std::wstring& description);
  void (*drop)(const void* connection);
};
WIN_API void ZkSetRemoteWindowHooks(const ZkRemoteWindowHooks& hooks);

// Whether p is a proxy of this layer (and so may travel back to its server).
WIN_API BOOL ZkIsDispatchProxy(IDispatch* p);
