// A child for the process tests: what it does is named by its first argument.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "windows.h"
#include "wininet.h"
#include "zkwin.h"
#include "zksocket.h"

// Saves to flush later, exiting with the flushes still pending.
static std::string g_saveDir;
static void reportAfterTeardown() {
  // Runs after the save layer's own exit work (registered before it).
  BOOL flushed = ZkFlushPendingSaves();
  std::string late = "late";
  BOOL saved = ZkSaveNativeFileFlushLater(g_saveDir + "/late.ini", [&](HANDLE h) {
    DWORD d;
    return WriteFile(h, late.data(), (DWORD)late.size(), &d, nullptr) != FALSE;
  });
  FILE* f = fopen((g_saveDir + "/report").c_str(), "w");
  if (f) {
    fprintf(f, "flushed=%d late=%d", flushed, saved);
    fclose(f);
  }
}

static void hexLine(const std::string& s) {
  for (unsigned char c : s) printf("%02x", c);
  printf("\n");
}

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "args") {
    // The vector as the program reads it back from its own command line.
    int n = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 2; i < n; ++i) hexLine(ZkToUtf8(args[i]));
    LocalFree(args);
    return 0;
  }
  if (mode == "cat") {
    char buf[4096];
    ssize_t r;
    while ((r = read(0, buf, sizeof buf)) > 0) fwrite(buf, 1, (size_t)r, stdout);
    fflush(stdout);
    fputs("to-error", stderr);
    return argc > 2 ? atoi(argv[2]) : 0;
  }
  if (mode == "savelater") {
    g_saveDir = argv[2];
    atexit(reportAfterTeardown);
    for (int i = 0; i < atoi(argv[3]); ++i) {
      std::string body(65536 + i, (char)('a' + i % 26));
      ZkSaveNativeFileFlushLater(g_saveDir + "/f" + std::to_string(i) + ".ini", [&](HANDLE h) {
        DWORD d;
        return WriteFile(h, body.data(), (DWORD)body.size(), &d, nullptr) != FALSE;
      });
    }
    return 0;
  }
  if (mode == "temppath") {
    // The temporary folder this process gets, with a file left in it.
    wchar_t buf[MAX_PATH];
    if (GetTempPathW(MAX_PATH, buf) == 0) return 1;
    const std::string dir = ZkNativePath(buf);
    FILE* f = fopen((dir + "left.txt").c_str(), "w");
    if (f) fclose(f);
    printf("%s\n", dir.c_str());
    return 0;
  }
  if (mode == "listen") {
    // Listens at the user's socket of this name until the file argv[2]
    // exists; says whether it could.
    struct Root : ZkDispatchObject {
      HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
      }
    };
    Root* root = new Root;
    ZkWireListener l;
    std::wstring why;
    const bool ok = l.Listen(ZkPrivateSocketPath("zarnek-child.sock"), root, why);
    root->Release();
    printf("%s\n", ok ? "listening" : ("refused: " + ZkToUtf8(why)).c_str());
    fflush(stdout);
    for (int i = 0; ok && i < 3000 && access(argv[2], F_OK) != 0; ++i) usleep(10000);
    return ok ? 0 : 1;
  }
  if (mode == "sleep") {
    usleep((useconds_t)atoi(argv[2]) * 1000);
    return 0;
  }
  if (mode == "tree") {
    // Starts a grandchild and tells its id.
    HANDLE h = ZkSpawn({argv[0], "sleep", "60000"});
    printf("%u\n", GetProcessId(h));
    fflush(stdout);
    usleep(60000u * 1000);
    return 0;
  }
  if (mode == "shared") {
    // The parent's named mutex and registry store are this one's too.
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, ZkFromUtf8(argv[2]).c_str());
    printf("mutex %s\n", m ? "seen" : "missing");
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZkChild", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      DWORD v = 42;
      RegSetValueExW(key, L"v", 0, REG_DWORD, (const BYTE*)&v, sizeof v);
      RegCloseKey(key);
    }
    for (int i = 3; i < argc; ++i) {
      const char* e = getenv(argv[i]);
      printf("%s=%s\n", argv[i], e ? e : "(unset)");
    }
    return 0;
  }
  if (mode == "curl") {
    // Whether libcurl is mapped before the first HTTP call and after it.
    auto mapped = [] {
      std::string maps;
      if (FILE* f = fopen("/proc/self/maps", "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) maps.append(buf, n);
        fclose(f);
      }
      return maps.find("libcurl") != std::string::npos ? "mapped" : "absent";
    };
    printf("%s\n", mapped());
    std::wstring canonical;
    const bool ok = ZkHttpCanonicalUrl(L"http://example.com/a/../b", canonical);
    printf("%s %s %s\n", mapped(), ok ? "ok" : "failed", ZkToUtf8(canonical).c_str());
    return 0;
  }
  return 99;
}
