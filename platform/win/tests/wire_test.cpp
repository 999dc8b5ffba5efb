/*
 * Exercises a protocol that carries IDispatch calls over a byte stream, from the framing through
 * the server that answers a payload to the client proxy. Byte-exact fixtures pin the encoding on
 * both sides separately, then the last test joins a real client and server over a socket pair.
 * Objects travel as reference numbers, with 1 for the root. A shared count of live WireObj
 * instances shows when the last reference to one is let go.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "zkwire.h"

namespace {

// A WireObj left alive by one test would upset the exact counts the next one expects.
int g_wireLive = 0;
// 63 Echo(x) -> x; 64 Child -> a new object; 65 Fail() raises; 66 Count -> live objects.
struct WireObj : ZkDispatchObject {
  WireObj() { g_wireLive++; }
  ~WireObj() override { g_wireLive--; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* r, EXCEPINFO* ei, UINT*) override {
    switch (id) {
      case 63:
        if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        // VariantCopyInd follows VT_BYREF, so an argument passed by reference is answered as the
        // plain value it points to.
        return VariantCopyInd(r, &p->rgvarg[0]);
      case 64:
        r->vt = VT_DISPATCH;
        r->pdispVal = new WireObj;
        return S_OK;
      case 65:
        // Cleared first, so that the fields not set here, such as the source text, are null rather
        // than leftover memory.
        std::memset(ei, 0, sizeof *ei);
        ei->scode = (SCODE)0x80040201;
        ei->bstrDescription = SysAllocString(L"Busy");
        return DISP_E_EXCEPTION;
      case 66:
        r->vt = VT_I4;
        r->lVal = g_wireLive;
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

// Takes ints so that values such as 0xfe can stand in a braced list without a narrowing error.
// Zero bytes are kept, which a string literal turned into std::string would end at.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Hand-made bytes: SendCommand ("LINE ") on the root, and two replies.
const std::string kCallLine = B({'C', 1, 0, 0, 0, 63, 0, 0, 0, 1, 0, 1, 0, 8, 0, 5, 0, 0, 0}) + "LINE ";
// A value reply is 'V', a 16-bit type and the value, low byte first: 3, 0 is VT_I4 and fe ff ff ff
// is -2.
const std::string kReplyI4 = B({'V', 3, 0, 0xfe, 0xff, 0xff, 0xff});  // VT_I4 -2
// After 'E' comes the error code 0x80040201, low byte first. The 4 just before the text is the
// length of "Busy".
const std::string kReplyBusy = B({'E', 0x01, 0x02, 0x04, 0x80, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}) + "Busy";

TEST(Wire, FramesAndTheirLimits) {
  // The payload is 24 bytes: 13 for the call header, 2 for the argument's type, 4 for the text
  // length and 5 for the text.
  EXPECT_EQ(ZkWireFrame(kCallLine), "24\n" + kCallLine);
  struct Case {
    std::string buf;
    // 1 means a whole frame was taken, 0 that more bytes are needed, -1 that the length prefix can
    // no longer become valid. So "12" waits for more digits, while "12345678" is refused even
    // before its newline. The largest length accepted is 1048576.
    int want;
  } cases[] = {
      {"3\nabcde", 1},      {"3\nab", 0},          {"12", 0},
      {"1048576\n", 0},     {"1048577\n", -1},     {"12345678", -1},
      {"\nabc", -1},        {"1x\nabc", -1},       {"-1\n", -1},
  };
  for (Case& c : cases) {
    std::string payload;
    EXPECT_EQ(ZkWireTakeFrame(c.buf, payload), c.want) << c.buf;
  }
}

TEST(Wire, ServerAnswersTheFixtures) {
  WireObj* root = new WireObj;
  {
    // The inner scope destroys the server before the root is released, so the last count also
    // covers what the server was still holding.
    ZkDispatchServer server(root);
    std::string reply;
    ASSERT_TRUE(server.Handle(kCallLine, reply));
    EXPECT_EQ(reply, B({'V', 8, 0, 5, 0, 0, 0}) + "LINE ");
    // Echo of a long gives the VT_I4 reply fixture.
    ASSERT_TRUE(server.Handle(B({'C', 1, 0, 0, 0, 63, 0, 0, 0, 1, 0, 1, 0, 3, 0, 0xfe, 0xff, 0xff, 0xff}), reply));
    EXPECT_EQ(reply, kReplyI4);
    ASSERT_TRUE(server.Handle(B({'C', 1, 0, 0, 0, 65, 0, 0, 0, 1, 0, 0, 0}), reply));
    EXPECT_EQ(reply, kReplyBusy);
    // An object answered gets reference 2 until released.
    ASSERT_TRUE(server.Handle(B({'C', 1, 0, 0, 0, 64, 0, 0, 0, 2, 0, 0, 0}), reply));
    // Type 9 is VT_DISPATCH, and the new object gets number 2, the next after the root. The live
    // count of 2 is the root and this object.
    EXPECT_EQ(reply, B({'V', 9, 0, 2, 0, 0, 0}));
    EXPECT_EQ(server.References(), 2u);
    EXPECT_EQ(g_wireLive, 2);
    ASSERT_TRUE(server.Handle(B({'R', 2, 0, 0, 0}), reply));
    EXPECT_EQ(reply, "");
    EXPECT_EQ(g_wireLive, 1);
    // A call on a released reference is an error reply, not a hostile frame.
    ASSERT_TRUE(server.Handle(B({'C', 2, 0, 0, 0, 66, 0, 0, 0, 2, 0, 0, 0}), reply));
    // The code reads 0x80010108, RPC_E_DISCONNECTED. Handle still returns true, so the connection
    // goes on after such a call.
    EXPECT_EQ(reply, B({'E', 0x08, 0x01, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // This object is left unreleased on purpose: the server's destructor has to drop it for the
    // count to reach 0.
    ASSERT_TRUE(server.Handle(B({'C', 1, 0, 0, 0, 64, 0, 0, 0, 2, 0, 0, 0}), reply));
  }
  root->Release();
  EXPECT_EQ(g_wireLive, 0);  // the connection's references went with it
}

TEST(Wire, HostileFramesAreRefused) {
  // The header announces one argument but holds none. Cases that add to it therefore fail on the
  // argument itself or on what follows it.
  const std::string head = B({'C', 1, 0, 0, 0, 63, 0, 0, 0, 1, 0, 1, 0});
  std::string deep = head;
  // Six levels go past the nesting limit, while the three levels tried at the end of this test are
  // accepted.
  for (int i = 0; i < 6; i++) deep += B({12, 0x40});  // VT_VARIANT | VT_BYREF, nested
  deep += B({3, 0, 1, 0, 0, 0});
  struct Case {
    const char* what;
    std::string payload;
  } cases[] = {
      {"empty", ""},
      {"unknown kind", B({'X', 1, 0, 0, 0})},
      {"truncated header", B({'C', 1, 0, 0})},
      {"too many arguments", B({'C', 1, 0, 0, 0, 63, 0, 0, 0, 1, 0, 65, 0})},
      {"fewer arguments than counted", head},
      {"unknown type", head + B({0x11, 0, 7})},
      {"VT_UNKNOWN", head + B({13, 0, 0, 0, 0, 0})},
      {"a window as an argument (only replies carry one)", head + B({0x01, 0x0F, 1, 0, 0, 0, '0'})},
      {"truncated long", head + B({3, 0, 1, 0})},
      {"text longer than the frame", head + B({8, 0, 0xf0, 0xff, 0xff, 0xff, 'a'})},
      {"byte array longer than the frame", head + B({0x11, 0x20, 9, 0, 0, 0, 1, 2})},
      {"array of another type", head + B({3, 0x20, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"nesting too deep", deep},
      {"trailing bytes", head + B({3, 0, 1, 0, 0, 0, 0})},
      {"release with trailing bytes", B({'R', 2, 0, 0, 0, 0})},
  };
  WireObj* root = new WireObj;
  for (const Case& c : cases) {
    // A new server for each case keeps one refused frame from influencing the next.
    ZkDispatchServer server(root);
    // The filler text shows that a refused frame empties the reply, so nothing stale could be
    // sent.
    std::string reply = "unchanged";
    EXPECT_FALSE(server.Handle(c.payload, reply)) << c.what;
    EXPECT_EQ(reply, "") << c.what;
  }
  // Three levels of reference are fine.
  ZkDispatchServer server(root);
  std::string reply;
  // The three references are followed down to the long, so the answer is a plain VT_I4 of 1.
  ASSERT_TRUE(server.Handle(head + B({12, 0x40, 12, 0x40, 12, 0x40, 3, 0, 1, 0, 0, 0}), reply));
  EXPECT_EQ(reply, B({'V', 3, 0, 1, 0, 0, 0}));
  root->Release();
}

// The client sends the call fixture and understands the reply fixtures; a
// reply that does not decode breaks the connection.
TEST(Wire, ProxySendsAndReadsTheFixtures) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // Plays the server from a script: it waits for one call, checks its bytes and sends the next
  // canned reply. It closes its end after the third, whose type 0x11 is one the client does not
  // decode as a single value.
  std::thread peer([fd = sv[1]] {
    const std::string replies[] = {kReplyI4, kReplyBusy, B({'V', 0x11, 0, 1, 0})};
    std::string in, payload;
    for (const std::string& reply : replies) {
      char buf[4096];
      // A stream may deliver a frame in pieces, so reading goes on until a whole one can be taken.
      // The thread also ends here if the client closes early.
      while (ZkWireTakeFrame(in, payload) == 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        in.append(buf, static_cast<size_t>(n));
      }
      EXPECT_EQ(payload, kCallLine);
      std::string f = ZkWireFrame(reply);
      EXPECT_EQ(write(fd, f.data(), f.size()), (ssize_t)f.size());
    }
    close(fd);
  });
  IDispatch* root = nullptr;
  ASSERT_EQ(ZkConnectDispatch(sv[0], &root, 5000), S_OK);
  VARIANT arg, result;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(L"LINE ");
  DISPPARAMS dp{&arg, nullptr, 1, 0};
  VariantInit(&result);
  EXCEPINFO info;
  ASSERT_EQ(root->Invoke(63, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, &info, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, -2);
  ASSERT_EQ(root->Invoke(63, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, &info, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, (SCODE)0x80040201);
  EXPECT_EQ(std::wstring(info.bstrDescription), L"Busy");
  // The texts in info belong to the caller after DISP_E_EXCEPTION. SysFreeString accepts null, so
  // a source that was not sent needs no check.
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrSource);
  // The undecodable third reply breaks the connection. The script has no fourth reply, so the next
  // call shows that the break lasts.
  EXPECT_EQ(root->Invoke(63, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, &info, nullptr), RPC_E_DISCONNECTED);
  EXPECT_EQ(root->Invoke(63, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, &info, nullptr), RPC_E_DISCONNECTED);
  VariantClear(&arg);
  root->Release();
  peer.join();
}

// Client and server across a socket: objects come and go by reference.
TEST(Wire, CallsAcrossASocket) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  WireObj* root = new WireObj;
  // Serves one connection: it answers all complete frames in the buffer before reading more. A
  // refused frame closes the socket, and a release, which leaves the reply empty, sends nothing
  // back.
  std::thread serve([fd = sv[1], root] {
    ZkDispatchServer server(root);
    std::string in, payload, reply;
    char buf[65536];
    for (;;) {
      int t;
      while ((t = ZkWireTakeFrame(in, payload)) == 1) {
        if (!server.Handle(payload, reply)) {
          close(fd);
          return;
        }
        if (!reply.empty()) {
          std::string f = ZkWireFrame(reply);
          if (write(fd, f.data(), f.size()) != (ssize_t)f.size()) return;
        }
      }
      // A bad length prefix is treated like the end of the stream, since the start of the next
      // frame can no longer be found.
      ssize_t n = t < 0 ? 0 : read(fd, buf, sizeof buf);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
    }
    close(fd);
  });
  IDispatch* client = nullptr;
  ASSERT_EQ(ZkConnectDispatch(sv[0], &client, 5000), S_OK);
  EXPECT_TRUE(ZkIsDispatchProxy(client));
  VARIANT r;
  VariantInit(&r);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(client->Invoke(64, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  // Takes over the reference held in r, which is not cleared. The Release further down gives it
  // back.
  IDispatch* child = r.pdispVal;
  EXPECT_TRUE(ZkIsDispatchProxy(child));
  VARIANT count;
  VariantInit(&count);
  ASSERT_EQ(child->Invoke(66, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &count, nullptr, nullptr), S_OK);
  // The root and the child just made, both living on the server's side.
  EXPECT_EQ(count.lVal, 2);
  // A byte array, a Chinese text and the child itself travel and come back.
  VARIANT args[3];
  for (auto& a : args) VariantInit(&a);
  args[0].vt = VT_ARRAY | VT_UI1;
  args[0].parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  std::memcpy(args[0].parray->pvData, "\x00\x7f\xff", 3);
  args[1].vt = VT_BSTR;
  args[1].bstrVal = SysAllocString(L"\u56fe\u5c42");
  args[2].vt = VT_DISPATCH;
  // Borrowed without AddRef, so this argument is not cleared after the loop; only the array and
  // the text are freed there.
  args[2].pdispVal = child;
  for (VARIANT& a : args) {
    DISPPARAMS one{&a, nullptr, 1, 0};
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(client->Invoke(63, IID_NULL, 0, DISPATCH_METHOD, &one, &back, nullptr, nullptr), S_OK);
    EXPECT_EQ(back.vt, a.vt);
    if (a.vt == VT_BSTR) EXPECT_EQ(std::wstring(back.bstrVal), L"\u56fe\u5c42");
    if (a.vt == (VT_ARRAY | VT_UI1)) EXPECT_EQ(std::memcmp(back.parray->pvData, "\x00\x7f\xff", 3), 0);
    // Frees the copy that came back. For the child this drops only the reference gained by the
    // echo, and child itself stays usable.
    VariantClear(&back);
  }
  SafeArrayDestroy(args[0].parray);
  SysFreeString(args[1].bstrVal);
  // An object of this process cannot travel.
  WireObj local;
  VARIANT mine;
  VariantInit(&mine);
  mine.vt = VT_DISPATCH;
  mine.pdispVal = &local;
  DISPPARAMS one{&mine, nullptr, 1, 0};
  EXPECT_EQ(client->Invoke(63, IID_NULL, 0, DISPATCH_METHOD, &one, &r, nullptr, nullptr), DISP_E_BADVARTYPE);
  child->Release();  // the server's reference to it goes
  // A release gets no reply, but this call follows it on the same stream. The server has therefore
  // handled the release before it counts.
  ASSERT_EQ(client->Invoke(66, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &count, nullptr, nullptr), S_OK);
  EXPECT_EQ(count.lVal, 2);  // root and the local object
  client->Release();  // closes the connection: the server ends and lets go
  // Joining before the client lets go would hang, because the server thread would still be waiting
  // in read.
  serve.join();
  root->Release();
  EXPECT_EQ(g_wireLive, 1);  // only the local one
}

}  // namespace
