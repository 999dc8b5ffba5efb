// Dispatch calls between processes: byte form, server side, client proxy.
#include "zkwire.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "internal.h"

namespace {
// First byte of each payload. The client sends calls and releases; the server answers a call with
// a value or an error.
const uint8_t kCall = 'C', kRelease = 'R', kValue = 'V', kError = 'E';
// Reference 0 on the wire means a null pointer, 1 the root, and the server numbers other objects
// from 2.
const uint32_t kRoot = 1;
const size_t kMaxArgs = 64;
const int kMaxDepth = 4;  // VT_VARIANT by reference inside one another
// Above zero while this thread is inside an Invoke made by ZkDispatchServer::Handle. It is a
// count, not a flag, because such calls can nest.
thread_local int t_remoteCalls = 0;
ZkRemoteWindowHooks g_windowHooks = {nullptr, nullptr};
std::mutex g_hooksLock;
ZkRemoteWindowHooks WindowHooks() {
  // Hands out a copy, so the hooks themselves run without g_hooksLock held.
  std::lock_guard<std::mutex> l(g_hooksLock);
  return g_windowHooks;
}

// --- bytes ----------------------------------------------------------------------------------
struct Writer {
  std::string out;
  void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  void u16(uint16_t v) {
    // Numbers go low byte first whatever the machine: 0x1234 is sent as 34 12.
    for (int i = 0; i < 2; i++) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; i++) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; i++) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void bytes(const void* p, size_t n) {
    // The count comes first, which is what Reader::bytes relies on.
    u32(static_cast<uint32_t>(n));
    out.append(static_cast<const char*>(p), n);
  }
  void text(const wchar_t* s, size_t n) {
    // A null pointer is sent as empty text. The count written is of UTF-8 bytes, not of wide
    // characters.
    std::string u = ZkToUtf8(std::wstring(s ? s : L"", s ? n : 0));
    bytes(u.data(), u.size());
  }
};

struct Reader {
  // Only refers to the payload, so the string must outlive the reader.
  const std::string& in;
  size_t pos = 0;
  bool bad = false;
  explicit Reader(const std::string& s) : in(s) {}
  bool need(size_t n) {
    // Once bad, the reader stays bad and further numbers read as 0, so callers may read several
    // fields and check once. pos never passes the end, so the subtraction cannot wrap.
    if (bad || in.size() - pos < n) bad = true;
    return !bad;
  }
  uint8_t u8() { return need(1) ? static_cast<uint8_t>(in[pos++]) : 0; }
  uint16_t u16() {
    uint16_t v = 0;
    if (need(2))
      for (int i = 0; i < 2; i++) v |= static_cast<uint16_t>(static_cast<uint8_t>(in[pos++]) << (8 * i));
    return v;
  }
  uint32_t u32() {
    uint32_t v = 0;
    if (need(4))
      for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[pos++])) << (8 * i);
    return v;
  }
  uint64_t u64() {
    uint64_t v = 0;
    if (need(8))
      for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(static_cast<uint8_t>(in[pos++])) << (8 * i);
    return v;
  }
  // A counted run of bytes; the count is checked against what the frame holds.
  bool bytes(std::string& out) {
    uint32_t n = u32();
    if (!need(n)) return false;
    out.assign(in, pos, n);
    pos += n;
    return true;
  }
  bool text(std::wstring& out) {
    std::string u;
    if (!bytes(u)) return false;
    out = ZkFromUtf8(u);
    return true;
  }
  // Left-over bytes count as malformed too.
  bool done() const { return !bad && pos == in.size(); }
};

// How a dispatch pointer travels: the side decides the reference.
typedef std::function<bool(IDispatch*, uint32_t&)> RefOf;
typedef std::function<bool(uint32_t, IDispatch*&)> ObjOf;  // answers a new reference

// Encodes v; FALSE for a type the wire does not carry.
bool PutVariant(Writer& w, const VARIANT& v, const RefOf& refOf, int depth = 0) {
  VARTYPE vt = v.vt;
  if (vt == (VT_VARIANT | VT_BYREF)) {
    // Four nested references pass, at depths 0 to 3; a fifth is refused. The limit also ends a
    // variant that points at itself.
    if (!v.pvarVal || depth >= kMaxDepth) return false;
    w.u16(vt);
    return PutVariant(w, *v.pvarVal, refOf, depth + 1);
  }
  if (vt & VT_BYREF) {  // other references travel as their values
    VARIANT plain;
    if (FAILED(VariantCopyInd(&plain, &v))) return false;
    bool ok = PutVariant(w, plain, refOf, depth);
    VariantClear(&plain);
    return ok;
  }
  switch (vt) {
    case VT_EMPTY: case VT_NULL: w.u16(vt); return true;
    case VT_I2: w.u16(vt); w.u16(static_cast<uint16_t>(v.iVal)); return true;
    // A byte is widened: 200 arrives as a VT_I4 of 200.
    case VT_UI1: w.u16(VT_I4); w.u32(v.bVal); return true;
    case VT_INT: case VT_I4: w.u16(VT_I4); w.u32(static_cast<uint32_t>(v.lVal)); return true;
    case VT_ERROR: w.u16(vt); w.u32(static_cast<uint32_t>(v.scode)); return true;
    case VT_BOOL: w.u16(vt); w.u16(v.boolVal ? 0xFFFF : 0); return true;
    case VT_R4: {
      uint32_t bits;
      std::memcpy(&bits, &v.fltVal, 4);
      w.u16(vt);
      w.u32(bits);
      return true;
    }
    case VT_R8: case VT_DATE: {
      uint64_t bits;
      std::memcpy(&bits, &v.dblVal, 8);
      // A date travels as a plain double and arrives as VT_R8, no longer marked as a date.
      w.u16(VT_R8);
      w.u64(bits);
      return true;
    }
    // The length comes from the BSTR, not from a search for a null, so embedded nulls are kept.
    case VT_BSTR: w.u16(vt); w.text(v.bstrVal, SysStringLen(v.bstrVal)); return true;
    case VT_ZK_WINDOW: w.u16(vt); w.text(v.bstrVal, SysStringLen(v.bstrVal)); return true;
    case VT_DISPATCH: {
      uint32_t ref = 0;
      // A null pointer keeps ref 0 and never reaches refOf. When refOf refuses an object, the
      // whole value fails.
      if (v.pdispVal && !refOf(v.pdispVal, ref)) return false;
      w.u16(vt);
      w.u32(ref);
      return true;
    }
    case VT_ARRAY | VT_UI1: {
      VARTYPE et = 0;
      if (!v.parray || FAILED(SafeArrayGetVartype(v.parray, &et)) || et != VT_UI1) return false;
      w.u16(vt);
      w.bytes(v.parray->pvData, v.parray->rgsabound[0].cElements);
      return true;
    }
    default: return false;
  }
}

// Decodes one VARIANT into v (VT_EMPTY first). FALSE: malformed or a type the
// wire does not carry. *staleRef is set for a reference the side does not know.
bool GetVariant(Reader& r, VARIANT& v, const ObjOf& objOf, bool* staleRef, int depth = 0, bool reply = false) {
  // vt stays VT_EMPTY until the value is complete, so a caller may pass v to FreeDecoded even
  // after a failure.
  VariantInit(&v);
  const VARTYPE vt = r.u16();
  if (r.bad) return false;
  switch (vt) {
    case VT_ZK_WINDOW: {  // only a reply carries a window, never nested
      std::wstring s;
      // The server decodes arguments with reply false, so a window among them makes the call
      // malformed.
      if (!reply || depth || !r.text(s)) return false;
      v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
      if (!v.bstrVal) return false;
      break;
    }
    case VT_EMPTY: case VT_NULL: v.vt = vt; return true;
    case VT_I2: v.iVal = static_cast<SHORT>(r.u16()); break;
    case VT_I4: v.lVal = static_cast<LONG>(r.u32()); break;
    case VT_ERROR: v.scode = static_cast<SCODE>(r.u32()); break;
    case VT_BOOL: v.boolVal = r.u16() ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_R4: {
      uint32_t bits = r.u32();
      std::memcpy(&v.fltVal, &bits, 4);
      break;
    }
    case VT_R8: {
      uint64_t bits = r.u64();
      std::memcpy(&v.dblVal, &bits, 8);
      break;
    }
    case VT_BSTR: {
      std::wstring s;
      if (!r.text(s)) return false;
      v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
      if (!v.bstrVal) return false;
      break;
    }
    case VT_DISPATCH: {
      uint32_t ref = r.u32();
      if (r.bad) return false;
      v.pdispVal = nullptr;
      // An unknown reference does not stop decoding. The rest of the frame is still read, so the
      // server can tell a stale object from a malformed call.
      if (ref && !objOf(ref, v.pdispVal)) {
        *staleRef = true;
        v.pdispVal = nullptr;
      }
      break;
    }
    case VT_ARRAY | VT_UI1: {
      std::string b;
      if (!r.bytes(b)) return false;
      // The lower bound is not part of the wire form; the array always starts at 0 here.
      SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(b.size()));
      if (!psa) return false;
      if (!b.empty()) std::memcpy(psa->pvData, b.data(), b.size());
      v.parray = psa;
      break;
    }
    case VT_VARIANT | VT_BYREF: {
      if (depth >= kMaxDepth) return false;
      auto* inner = new VARIANT;
      // A failed inner value holds nothing of its own, since deeper levels have freed theirs, so
      // deleting the VARIANT is enough.
      if (!GetVariant(r, *inner, objOf, staleRef, depth + 1, reply)) {
        delete inner;
        return false;
      }
      v.vt = vt;
      // v now owns the heap VARIANT; it has to be released through FreeDecoded, which deletes it.
      v.pvarVal = inner;
      return true;
    }
    default: return false;  // not a type of the wire
  }
  if (r.bad) {
    VariantClear(&v);  // nothing half-made is kept (vt is still VT_EMPTY here)
    return false;
  }
  v.vt = vt;
  return true;
}

// Frees a decoded value, including what by-reference variants point at.
void FreeDecoded(VARIANT& v) {
  if (v.vt == VT_ZK_WINDOW) {
    SysFreeString(v.bstrVal);
    VariantInit(&v);
    return;
  }
  if (v.vt == (VT_VARIANT | VT_BYREF)) {
    // The inner value goes first, as it may own a string, an object or a further reference.
    FreeDecoded(*v.pvarVal);
    delete v.pvarVal;
    VariantInit(&v);
    return;
  }
  VariantClear(&v);
}

// The order code, number, source, description is the one Proxy::Invoke reads back; null texts
// arrive empty.
void PutError(Writer& w, SCODE sc, WORD code, const wchar_t* source, const wchar_t* description) {
  w.u8(kError);
  w.u32(static_cast<uint32_t>(sc));
  w.u16(code);
  w.text(source, source ? std::wcslen(source) : 0);
  w.text(description, description ? std::wcslen(description) : 0);
}

long long NowMs() {
  timespec ts;
  // Reads the system clock directly, so a clock frozen by ZkSetClockOverride does not stop reply
  // timeouts from running out.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// Writes all of data, waiting up to timeoutMs for room. False: failed.
bool ZkWireWriteAll(int fd, const std::string& data, int timeoutMs) {
  size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, and MSG_DONTWAIT leaves
    // all waiting to poll below.
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      // The timeout covers each wait for room, not the whole write, so a slow peer that keeps
      // reading can take longer in total.
      if (poll(&p, 1, timeoutMs) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// The length is in decimal text: the payload "hello" becomes "5", a newline and "hello".
std::string ZkWireFrame(const std::string& payload) { return std::to_string(payload.size()) + "\n" + payload; }

// Returns 1 with a payload taken off the front of buf, 0 when more bytes are needed, and -1 when
// the stream cannot be a frame. On 0 buf is unchanged, so the caller appends and tries again.
int ZkWireTakeFrame(std::string& buf, std::string& payload) {
  size_t nl = buf.find('\n');
  // A length has at most seven digits, so eight bytes without a newline can never become a frame.
  if (nl == std::string::npos) return buf.size() > 7 ? -1 : 0;
  if (nl == 0 || nl > 7) return -1;
  size_t n = 0;
  for (size_t i = 0; i < nl; ++i) {
    if (buf[i] < '0' || buf[i] > '9') return -1;
    n = n * 10 + static_cast<size_t>(buf[i] - '0');
  }
  // Tested before the body is waited for, so an oversized length fails at once.
  if (n > kZkWireMaxFrame) return -1;
  if (buf.size() - nl - 1 < n) return 0;
  payload = buf.substr(nl + 1, n);
  // Bytes after the frame stay in buf for the next call.
  buf.erase(0, nl + 1 + n);
  return 1;
}

// Gives a payload, not a frame; it still has to go through ZkWireFrame before it is sent.
std::string ZkWireErrorReply(HRESULT sc, const std::wstring& description) {
  Writer w;
  PutError(w, sc, 0, nullptr, description.c_str());
  return w.out;
}

// --- server ---------------------------------------------------------------------------------

struct ZkDispatchServer::Impl {
  // Each entry holds one reference on its object, given back when the entry is erased or the
  // server is destroyed.
  std::map<uint32_t, IDispatch*> objects;
  uint32_t next = kRoot + 1;
};

ZkDispatchServer::ZkDispatchServer(IDispatch* root) : m_impl(new Impl) {
  // With a null root the map stays empty, and a well-formed call is answered with
  // RPC_E_DISCONNECTED.
  if (root) {
    root->AddRef();
    m_impl->objects[kRoot] = root;
  }
}

ZkDispatchServer::~ZkDispatchServer() {
  for (auto& kv : m_impl->objects) kv.second->Release();
  delete m_impl;
}

// Counts the root as well while it is held.
size_t ZkDispatchServer::References() const { return m_impl->objects.size(); }

// FALSE means the payload was malformed and reply is empty. A release returns TRUE with an empty
// reply, since its sender waits for none; failures of the called object are TRUE with an error
// reply.
BOOL ZkDispatchServer::Handle(const std::string& payload, std::string& reply) {
  reply.clear();
  Reader r(payload);
  const uint8_t kind = r.u8();
  if (kind == kRelease) {
    const uint32_t ref = r.u32();
    if (!r.done()) return FALSE;
    auto it = m_impl->objects.find(ref);
    // Releasing a number that is not held is no error.
    if (it != m_impl->objects.end()) {
      it->second->Release();
      m_impl->objects.erase(it);
    }
    return TRUE;
  }
  if (kind != kCall) return FALSE;
  const uint32_t ref = r.u32();
  const DISPID id = static_cast<DISPID>(r.u32());
  const WORD flags = r.u16();
  const uint16_t argc = r.u16();
  // The count is checked before it sizes the vector.
  if (r.bad || argc > kMaxArgs) return FALSE;
  // Arguments arrive first to last; DISPPARAMS wants them last first.
  std::vector<VARIANT> args(argc);
  bool stale = false, ok = true;
  ObjOf objOf = [this](uint32_t ref2, IDispatch*& out) {
    auto it = m_impl->objects.find(ref2);
    if (it == m_impl->objects.end()) return false;
    out = it->second;
    // This extra reference belongs to the decoded argument and goes away in FreeDecoded.
    out->AddRef();
    return true;
  };
  size_t decoded = 0;
  // With three arguments the first to arrive lands in args[2] and the last in args[0]. The slot
  // that fails is counted in decoded too, which is harmless because it is VT_EMPTY.
  for (; decoded < argc && ok; decoded++) ok = GetVariant(r, args[argc - 1 - decoded], objOf, &stale);
  auto freeArgs = [&]() {
    for (size_t i = 0; i < decoded; i++) FreeDecoded(args[argc - 1 - i]);
  };
  if (!ok || !r.done()) {
    if (ok) decoded = argc;
    freeArgs();
    return FALSE;
  }
  Writer w;
  auto target = m_impl->objects.find(ref);
  // Checked only after the whole frame has been decoded, so a malformed call is still reported as
  // FALSE.
  if (target == m_impl->objects.end() || stale) {
    PutError(w, RPC_E_DISCONNECTED, 0, nullptr, nullptr);
    freeArgs();
    reply = w.out;
    return TRUE;
  }
  // A property put names its new value with this id. The value is sent last, so it sits in
  // args[0], where DISPPARAMS keeps named arguments.
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  DISPPARAMS dp{argc ? args.data() : nullptr, put ? &named : nullptr, argc, put ? 1u : 0u};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info;
  std::memset(&info, 0, sizeof info);
  UINT argErr = 0;
  // Lets the called object see through ZkInRemoteCall that the call came over the wire.
  t_remoteCalls++;
  HRESULT hr = target->second->Invoke(id, IID_NULL, 0, flags, &dp, &result, &info, &argErr);
  t_remoteCalls--;
  freeArgs();
  if (FAILED(hr)) {
    // The object may put off filling in its error details, so they are fetched before any field is
    // read.
    if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    // An scode is sent if there is one; with only a wCode the number is DISP_E_EXCEPTION, and with
    // neither it is E_FAIL.
    if (hr == DISP_E_EXCEPTION)
      PutError(w, info.scode ? info.scode : (info.wCode ? DISP_E_EXCEPTION : E_FAIL), info.wCode, info.bstrSource,
               info.bstrDescription);
    else
      PutError(w, hr, 0, nullptr, nullptr);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    VariantClear(&result);
    reply = w.out;
    return TRUE;
  }
  // An object answered stays here under a new reference.
  RefOf refOf = [this](IDispatch* p, uint32_t& out) {
    // The map needs its own reference, because the one in the result is released once the reply is
    // encoded.
    p->AddRef();
    // An object answered twice gets two numbers. Each client proxy then releases its own entry
    // without taking the object from the other.
    out = m_impl->next++;
    m_impl->objects[out] = p;
    return true;
  };
  w.u8(kValue);
  if (!PutVariant(w, result, refOf)) {
    // A failed encoding may have written part of a value, so the reply starts over as an error.
    w.out.clear();
    PutError(w, DISP_E_BADVARTYPE, 0, nullptr, nullptr);
  }
  FreeDecoded(result);
  reply = w.out;
  return TRUE;
}

// --- client ---------------------------------------------------------------------------------

namespace {
// Shared by the proxies of one server and destroyed with the last of them. Callers hold lock
// around Refresh and Exchange, so one call at a time uses the socket and each reply meets its own
// call.
struct Connection {
  int fd;
  int waitMs;
  std::mutex lock;
  // Bytes received but not yet taken as a frame.
  std::string in;
  bool broken = false;
  std::function<int()> reopen;  // a new connection to the same server, or -1
  unsigned generation = 0;      // counts the connections made again
  ~Connection() {
    if (fd >= 0) close(fd);
    // Passes the same pointer that hooks.make was given, which lets the hooks find the windows of
    // this connection.
    ZkRemoteWindowHooks hooks = WindowHooks();
    if (hooks.drop) hooks.drop(this);  // the proxies of the server's windows go with it
  }
  // A connection the server closed (or one out of step) is made again; the
  // objects of the old one are gone with it.
  void Refresh() {
    if (!reopen) return;
    bool closed = broken || fd < 0;
    if (!closed) {
      pollfd p{fd, POLLIN, 0};
      char c;
      // Looks without waiting or taking anything. No event means still open; a readable socket is
      // closed only if the peek finds the end or an error, so waiting data does not count as a
      // close.
      closed = poll(&p, 1, 0) > 0 && ((p.revents & (POLLHUP | POLLERR)) || recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0);
    }
    if (!closed) return;
    int nfd = reopen();
    // If no new connection can be made the old state stays, and the call that follows fails on it.
    if (nfd < 0) return;
    if (fd >= 0) close(fd);
    fd = nfd;
    in.clear();
    broken = false;
    // Proxies compare this with their m_gen to see that their reference numbers belong to an
    // earlier connection.
    generation++;
  }
  // Sends one frame and, when wanted, reads one reply frame. `unanswered`:
  // the server closed the connection without a byte of a reply, as a
  // listener closes a quiet connection to make room before it read the call.
  HRESULT Exchange(const std::string& payload, std::string* reply, bool* unanswered = nullptr) {
    if (unanswered) *unanswered = false;
    if (broken) return RPC_E_DISCONNECTED;
    if (!ZkWireWriteAll(fd, ZkWireFrame(payload), 30000)) {
      broken = true;
      if (unanswered) *unanswered = in.empty();
      return RPC_E_DISCONNECTED;
    }
    // A release passes no reply string and is done once written.
    if (!reply) return S_OK;
    // One deadline for the whole reply; bytes that trickle in do not extend it.
    const long long end = NowMs() + waitMs;
    for (;;) {
      // Tried before waiting, since a complete frame may already be in the buffer.
      int t = ZkWireTakeFrame(in, *reply);
      if (t > 0) return S_OK;
      if (t < 0) {
        broken = true;
        return RPC_E_DISCONNECTED;
      }
      pollfd p{fd, POLLIN, 0};
      const long long left = end - NowMs();
      int rc = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) {
        broken = true;  // a reply may still come: the connection is out of step
        return RPC_E_SERVER_DIED;
      }
      char buf[65536];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        broken = true;
        // Only a close without a single reply byte counts; after part of a reply the server has
        // surely read the call.
        if (unanswered) *unanswered = in.empty() && (n == 0 || errno == ECONNRESET);
        return RPC_E_DISCONNECTED;
      }
      in.append(buf, static_cast<size_t>(n));
      // The largest payload and its length line of at most eight bytes fit below this, so the
      // buffer cannot grow without end.
      if (in.size() > kZkWireMaxFrame + 16) {
        broken = true;
        return RPC_E_DISCONNECTED;
      }
    }
  }
};

// Stands in for one object of the server, known only by its number. It shares ownership of the
// connection, and m_gen records which generation the number belongs to.
class Proxy : public ZkDispatchObject {
 public:
  Proxy(std::shared_ptr<Connection> c, uint32_t ref) : m_conn(std::move(c)), m_ref(ref), m_gen(m_conn->generation) {}
  // The last release tells the server to let go of the object.
  ULONG Release() override {
    ULONG n = --m_refs;
    if (n) return n;
    // The root is not released by message; it stays with the server.
    if (m_ref != kRoot) {
      std::lock_guard<std::mutex> l(m_conn->lock);
      // After a reconnect the same number may name another object, and a release would drop that
      // one.
      if (m_gen == m_conn->generation) {
        Writer w;
        w.u8(kRelease);
        w.u32(m_ref);
        m_conn->Exchange(w.out, nullptr);
      }
    }
    // The lock's scope has ended by now, which matters because this delete may destroy the
    // Connection and its mutex.
    delete this;
    return 0;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info,
                 UINT*) override {
    const UINT argc = p ? p->cArgs : 0;
    if (argc > kMaxArgs) return DISP_E_BADPARAMCOUNT;
    // Only a property put may name an argument, and just one. The name itself is not sent; Handle
    // supplies DISPID_PROPERTYPUT again from the flags.
    if (p && p->cNamedArgs > (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF) ? 1u : 0u))
      return DISP_E_NONAMEDARGS;
    Writer w;
    w.u8(kCall);
    w.u32(m_ref);
    w.u32(static_cast<uint32_t>(id));
    w.u16(flags);
    w.u16(static_cast<uint16_t>(argc));
    RefOf refOf = [this](IDispatch* d, uint32_t& out) {
      Proxy* other = AsProxy(d);
      if (!other || other->m_conn != m_conn) return false;  // only the server's own objects go back
      out = other->m_ref;
      return true;
    };
    // rgvarg holds the arguments last first, so walking it backwards sends them first to last.
    for (UINT i = 0; i < argc; i++)
      if (!PutVariant(w, p->rgvarg[argc - 1 - i], refOf)) return DISP_E_BADVARTYPE;
    // Refused before anything is sent, so the connection stays usable.
    if (w.out.size() > kZkWireMaxFrame) return E_INVALIDARG;
    std::string reply;
    HRESULT hr;
    {
      std::lock_guard<std::mutex> l(m_conn->lock);
      // Comes before the generation check, because it may itself raise the generation.
      m_conn->Refresh();
      // Only the root lives on in a connection made again.
      if (m_ref != kRoot && m_gen != m_conn->generation) return RPC_E_DISCONNECTED;
      bool unanswered = false;
      hr = m_conn->Exchange(w.out, &reply, &unanswered);
      // A call of the root on a connection closed before the server read it
      // goes again, once, on a new connection.
      if (unanswered && m_ref == kRoot && m_conn->reopen) {
        m_conn->Refresh();
        // If Refresh could not reconnect, hr keeps the first error. This second try passes no
        // flag, so there is no third.
        if (!m_conn->broken) hr = m_conn->Exchange(w.out, &reply);
      }
    }
    if (FAILED(hr)) return hr;
    Reader r(reply);
    const uint8_t kind = r.u8();
    if (kind == kError) {
      const SCODE sc = static_cast<SCODE>(r.u32());
      const WORD code = r.u16();
      std::wstring source, description;
      r.text(source);
      r.text(description);
      if (!r.done()) return Broken();
      // A bare number is the call's own result, so RPC_E_DISCONNECTED from Handle comes back as
      // that and not as an exception.
      if (source.empty() && description.empty() && !code) return sc;
      if (info) {
        std::memset(info, 0, sizeof *info);
        info->wCode = code;
        // EXCEPINFO wants either wCode or scode filled, not both.
        info->scode = code ? 0 : sc;
        info->bstrSource = SysAllocString(source.c_str());
        info->bstrDescription = SysAllocString(description.c_str());
      }
      return DISP_E_EXCEPTION;
    }
    if (kind != kValue) return Broken();
    VARIANT v;
    bool stale = false;
    // The proxies made below share this connection, so it lives as long as any object it answered.
    std::shared_ptr<Connection> conn = m_conn;
    ObjOf objOf = [conn](uint32_t ref, IDispatch*& out) {
      out = new Proxy(conn, ref);
      return true;
    };
    // The last argument, true, is what allows a window here. A by-reference variant as the whole
    // result is refused, since the caller could not free it with VariantClear.
    if (!GetVariant(r, v, objOf, &stale, 0, true) || !r.done() || v.vt == (VT_VARIANT | VT_BYREF)) {
      FreeDecoded(v);
      return Broken();
    }
    if (v.vt == VT_ZK_WINDOW) {
      // A window of the server: its proxy here stands for it.
      std::wstring description(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal));
      FreeDecoded(v);
      ZkRemoteWindowHooks hooks = WindowHooks();
      HWND proxy = hooks.make ? hooks.make(m_conn.get(), description) : nullptr;
      // After FreeDecoded v is empty. A put leaves it so, while other calls get the proxy's handle
      // as a VT_I4, or 0 when no hook made one.
      if (!(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) {
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(reinterpret_cast<intptr_t>(proxy));
      }
    }
    if (result) {
      // Clears what the caller's variant held, so it must have been initialised; ownership of v's
      // contents then passes to it.
      VariantClear(result);
      *result = v;
    } else {
      VariantClear(&v);
    }
    return S_OK;
  }

  static Proxy* AsProxy(IDispatch* d);

 private:
  // Private, so that a proxy can only be ended through Release.
  ~Proxy() override = default;
  HRESULT Broken() {
    // Takes the lock itself, so it must be called after the scope of the exchange has ended;
    // std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> l(m_conn->lock);
    m_conn->broken = true;
    return RPC_E_DISCONNECTED;
  }
  std::shared_ptr<Connection> m_conn;
  uint32_t m_ref;
  unsigned m_gen;
};

// Gives null for an object that is not a proxy, which Invoke uses to refuse local objects as
// arguments.
Proxy* Proxy::AsProxy(IDispatch* d) { return dynamic_cast<Proxy*>(d); }
}  // namespace

HRESULT ZkConnectDispatch(int fd, IDispatch** ppRoot, int replyWaitMs) {
  return ZkConnectDispatch(fd, ppRoot, replyWaitMs, nullptr);
}

HRESULT ZkConnectDispatch(int fd, IDispatch** ppRoot, int replyWaitMs, const std::function<int()>& reopen) {
  if (!ppRoot) return E_POINTER;
  *ppRoot = nullptr;
  // On this error the descriptor stays with the caller; on success the connection owns and closes
  // it.
  if (fd < 0) return E_INVALIDARG;
  auto conn = std::make_shared<Connection>();
  conn->fd = fd;
  conn->reopen = reopen;
  // Zero or less selects the default wait of two minutes for a reply.
  conn->waitMs = replyWaitMs > 0 ? replyWaitMs : 120000;
  *ppRoot = new Proxy(conn, kRoot);
  return S_OK;
}

// Answers for the calling thread only, as the count is kept per thread.
BOOL ZkInRemoteCall() { return t_remoteCalls > 0 ? TRUE : FALSE; }

void ZkSetRemoteWindowHooks(const ZkRemoteWindowHooks& hooks) {
  std::lock_guard<std::mutex> l(g_hooksLock);
  g_windowHooks = hooks;
}

BOOL ZkIsDispatchProxy(IDispatch* p) { return p && Proxy::AsProxy(p) ? TRUE : FALSE; }
