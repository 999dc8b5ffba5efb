// zk-fake-acad: writes a CAD installation into a registry store, as AutoCAD's
// installer would leave it, so that the set-up finds something to register
// in and "start" has a program to start: the CAD host, standing for acad.exe.
//
//   zk-fake-acad [--acad-folder DIR] [--profile NAME]
//
// The store is the one ZK_REGISTRY_DIR names; without it nothing is written
// (the user's own store is never touched). Release R17.1 in the 64-bit view,
// product ACAD-6001:804, "AcadLocation" DIR (default: the CAD host's folder,
// where the build puts "acad.exe" beside "cadhost"), the profiles
// "<<Unnamed Profile>>" and "Zarnek", the first one current, and the class of
// "AutoCAD.Application" served by the host (as the installer registers
// acad.exe as its local server). --profile NAME
// makes another profile current. Exit codes: 0 written, 2 bad arguments or no
// store, 1 a write failed.
#include <windows.h>
#include <zkwin.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "acrelease.h"

namespace {
bool SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG rc = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}
bool MakeKey(HKEY root, const std::wstring& key) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}
int Usage(const char* why) {
  if (why) fprintf(stderr, "zk-fake-acad: %s\n", why);
  fputs("usage: zk-fake-acad [--acad-folder DIR] [--profile NAME]   (ZK_REGISTRY_DIR names the store)\n", stderr);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string folder = ZK_CADHOST_DIR, current = "<<Unnamed Profile>>";
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") return Usage(nullptr), 0;
    if ((a == "--acad-folder" || a == "--profile") && i + 1 < argc) {
      (a == "--profile" ? current : folder) = argv[++i];
      continue;
    }
    return Usage(("unknown or incomplete argument " + a).c_str());
  }
  const char* store = getenv("ZK_REGISTRY_DIR");
  if (!store || !*store) return Usage("ZK_REGISTRY_DIR is not set; the user's own registry store is left alone");
  const std::wstring product = ZK_ACAD_PRODUCT_KEY, profiles = product + L"\\Profiles";
  bool ok = SetString(HKEY_LOCAL_MACHINE, product, L"AcadLocation", ZkFromUtf8(folder)) &&
            SetString(HKEY_LOCAL_MACHINE, product, L"ProductName", L"AutoCAD 2008") &&
            SetString(HKEY_LOCAL_MACHINE, product, L"Language", L"Chinese (Simplified)");
  for (const wchar_t* p : {L"<<Unnamed Profile>>", L"Zarnek"})
    ok = ok && MakeKey(HKEY_CURRENT_USER, profiles + L"\\" + p);
  ok = ok && SetString(HKEY_CURRENT_USER, profiles, nullptr, ZkFromUtf8(current));
  const std::wstring clsid = L"{28B7AA99-C0F9-4C47-995E-8A8D729603A1}", server = L"CLSID\\" + clsid + L"\\LocalServer32";
  ok = ok && SetString(HKEY_CLASSES_ROOT, L"AutoCAD.Application\\CLSID", nullptr, clsid) &&
       SetString(HKEY_CLASSES_ROOT, server, nullptr, ZkJoinCommandLine({ZkFromUtf8(folder + "/acad.exe")})) &&
       SetString(HKEY_CLASSES_ROOT, server, L"ZkSocket", L"zarnek-cadhost.sock");
  if (!ok) {
    fprintf(stderr, "zk-fake-acad: cannot write the registry store in %s\n", store);
    return 1;
  }
  printf("A CAD installation (%s) at %s is in the registry store %s.\n", ZkToUtf8(ZK_ACAD_RELEASE_KEY).c_str(), folder.c_str(),
         store);
  return 0;
}
