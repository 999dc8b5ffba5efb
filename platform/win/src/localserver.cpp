// Local servers: classes whose program runs in a process of its own, reached
// through a private socket of this user (zksocket.h).
//
// HKCR\CLSID\{id}\LocalServer32 holds the program's command line; the
// program is started with that argument vector plus "-Embedding" (never
// through a shell), inheriting the environment, so it shares TMPDIR,
// XDG_RUNTIME_DIR and ZK_REGISTRY_DIR with its caller. It serves its
// application object at "zarnek-<program name>.sock" in the runtime folder,
// or at the file name the key's value "ZkSocket" gives.
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "internal.h"
#include "rpc.h"
#include "winproc.h"
#include "winreg.h"
#include "zkcom.h"
#include "zksocket.h"

namespace {
// A server slow to start is waited for this long.
const int kStartWaitMs = 60000;

struct ServerKey {
  std::vector<std::wstring> argv;
  std::string socket;  // full path
};

std::wstring ReadValue(HKEY key, const wchar_t* name) {
  wchar_t buf[2048];
  DWORD type = 0, size = sizeof buf - sizeof(wchar_t);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return L"";
  buf[size / sizeof(wchar_t)] = 0;
  return buf;
}

bool FindServer(REFCLSID clsid, ServerKey& out) {
  wchar_t id[40];
  StringFromGUID2(clsid, id, 40);
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + id + L"\\LocalServer32").c_str(), 0, KEY_READ, &k) !=
      ERROR_SUCCESS)
    return false;
  std::wstring line = ReadValue(k, nullptr), socket = ReadValue(k, L"ZkSocket");
  RegCloseKey(k);
  out.argv = ZkSplitCommandLine(line, true);
  if (out.argv.empty() || out.argv[0].empty()) return false;
  if (socket.empty() || socket.find(L'/') != std::wstring::npos || socket.find(L'\\') != std::wstring::npos ||
      socket == L"." || socket == L"..") {
    std::wstring prog = out.argv[0];
    size_t slash = prog.find_last_of(L"/\\");
    if (slash != std::wstring::npos) prog = prog.substr(slash + 1);
    size_t dot = prog.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) prog = prog.substr(0, dot);  // "acad.exe": "acad"
    socket = L"zarnek-" + prog + L".sock";
  }
  out.socket = ZkPrivateSocketPath(ZkToUtf8(socket));
  return !out.socket.empty();
}

HRESULT Answer(IDispatch* root, REFIID riid, void** ppv) {
  HRESULT hr = root->QueryInterface(riid, ppv);
  root->Release();
  return hr;
}

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
}  // namespace

namespace zkcom {
HRESULT CreateLocalServer(REFCLSID clsid, REFIID riid, void** ppv) {
  ServerKey key;
  if (!FindServer(clsid, key)) return REGDB_E_CLASSNOTREG;
  IDispatch* root = nullptr;
  // A server of this user already running serves this caller too.
  if (SUCCEEDED(ZkConnectPrivateDispatch(key.socket, &root))) return Answer(root, riid, ppv);
  std::vector<std::string> argv;
  argv.push_back(ZkNativePath(key.argv[0]));
  for (size_t i = 1; i < key.argv.size(); ++i) argv.push_back(ZkToUtf8(key.argv[i]));
  argv.push_back("-Embedding");
  HANDLE child = ZkSpawn(argv);
  if (!child) return CO_E_SERVER_EXEC_FAILURE;
  const long long end = NowMs() + kStartWaitMs;
  HRESULT hr = CO_E_SERVER_EXEC_FAILURE;
  for (;;) {
    if (SUCCEEDED(ZkConnectPrivateDispatch(key.socket, &root))) {
      hr = Answer(root, riid, ppv);
      break;
    }
    if (WaitForSingleObject(child, 0) == WAIT_OBJECT_0 || NowMs() >= end) break;
    usleep(20000);
  }
  if (FAILED(hr) && WaitForSingleObject(child, 0) != WAIT_OBJECT_0) TerminateProcess(child, 1);  // never answered
  CloseHandle(child);  // reaped whenever it ends
  return hr;
}

HRESULT ActiveLocalServer(REFCLSID clsid, IUnknown** ppunk) {
  ServerKey key;
  if (!FindServer(clsid, key)) return MK_E_UNAVAILABLE;
  IDispatch* root = nullptr;
  if (FAILED(ZkConnectPrivateDispatch(key.socket, &root))) return MK_E_UNAVAILABLE;
  *ppunk = root;
  return S_OK;
}
}  // namespace zkcom
