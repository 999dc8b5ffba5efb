// Modules over the dynamic loader. An HMODULE is the library's load address,
// which dladdr can map back to its file; libraries loaded here are opened
// RTLD_LOCAL and their loader handles kept by load address.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <map>
#include <vector>
#include <mutex>
#include <sys/stat.h>
#include "internal.h"
#include "zkmodname.h"

namespace {
// Maps the module calls onto dlopen, dlsym and dladdr, with a library's load address as its
// identity. Loading tries several file names and files the loader handle in a shared table under
// that address, where freeing and symbol look-up find it again. Modules the table does not know,
// such as the program itself, are found by address and opened just for the look-up. g_modMutex
// guards the table alone and is not held across dlopen or dlclose.
std::mutex g_modMutex;
// Allocated once and not destroyed, so code that runs while the process exits can still use it.
std::map<uintptr_t, void*>& loaded() {
  static auto* m = new std::map<uintptr_t, void*>();
  return *m;
}

// Asks dladdr about the library's dynamic section, an address inside its mapping, so the result
// equals what ZkModuleOf gives for code of the same library.
HMODULE baseOfHandle(void* handle) {
  struct link_map* lm = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return nullptr;
  Dl_info info;
  if (!dladdr(lm->l_ld, &info) || !info.dli_fbase) return nullptr;
  return reinterpret_cast<HMODULE>(info.dli_fbase);
}

std::string programPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, n);
}

HMODULE programModule() {
  void* self = dlopen(nullptr, RTLD_LAZY);
  HMODULE m = self ? baseOfHandle(self) : nullptr;
  if (self) dlclose(self);
  return m;
}

// The file of the module at `base`, or "" when none is loaded there.
std::string moduleFile(HMODULE base) {
  if (!base || base == programModule()) return programPath();
  Dl_info info;
  // dladdr accepts any address within a module, so the base must match exactly; an address in the
  // middle of a library yields "".
  if (!dladdr(base, &info) || info.dli_fbase != (void*)base || !info.dli_fname) return std::string();
  std::string f = info.dli_fname;
  if (f.empty()) return programPath();
  char real[PATH_MAX];
  if (realpath(f.c_str(), real)) return real;
  return f;
}

std::wstring lowerName(const std::wstring& s) { return zkw::fold(s); }

// Candidate files for a Windows library name: its folder with each of the
// module file names.
std::vector<std::string> candidates(const std::wstring& name) {
  std::vector<std::string> out;
  std::string native = ZkNativePath(name);
  out.push_back(native);
  std::string dir, file = native;
  size_t slash = native.rfind('/');
  if (slash != std::string::npos) { dir = native.substr(0, slash + 1); file = native.substr(slash + 1); }
  std::vector<std::wstring> names = ZkModuleFileNames(ZkFromNative(file));
  // names[0] is the file name itself and already stands first, so "foo.dll" is followed by foo.so
  // and libfoo.so.
  for (size_t i = 1; i < names.size(); ++i) out.push_back(dir + ZkToUtf8(names[i]));
  return out;
}

struct FindByName {
  std::wstring name;  // the file name asked for
  uintptr_t base = 0;
};

// dl_iterate_phdr goes on until this returns nonzero. The main program has an empty name there and
// is passed over.
int iterateCallback(struct dl_phdr_info* info, size_t, void* data) {
  auto* f = static_cast<FindByName*>(data);
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  std::string path = info->dlpi_name;
  size_t slash = path.rfind('/');
  if (!ZkSameModuleName(ZkFromNative(slash == std::string::npos ? path : path.substr(slash + 1)), f->name)) return 0;
  Dl_info di;
  // The first program header's address plus the load offset lies in the object; dladdr turns it
  // into the base the other calls use.
  if (info->dlpi_phnum && dladdr(reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[0].p_vaddr), &di))
    f->base = reinterpret_cast<uintptr_t>(di.dli_fbase);
  return f->base ? 1 : 0;
}
}  // namespace

HMODULE ZkModuleOf(const void* addr) {
  Dl_info info;
  if (!addr || !dladdr(addr, &info)) return nullptr;
  return reinterpret_cast<HMODULE>(info.dli_fbase);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR buf, DWORD n) {
  std::string f = moduleFile(hModule);
  if (f.empty()) { SetLastError(ERROR_MOD_NOT_FOUND); return 0; }
  std::wstring w = ZkFromNative(f);
  if (!buf || n == 0) { SetLastError(ERROR_INSUFFICIENT_BUFFER); return 0; }
  if (w.size() >= n) {
    // Windows cuts the name, terminates it and returns the buffer size.
    std::wmemcpy(buf, w.data(), n - 1);
    buf[n - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return n;
  }
  std::wmemcpy(buf, w.data(), w.size());
  buf[w.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return (DWORD)w.size();
}

std::vector<std::wstring> ZkModuleFileNames(const std::wstring& fileName) {
  std::vector<std::wstring> out{fileName};
  size_t dot = fileName.rfind(L'.');
  // A leading dot starts no extension: ".foo" is its own stem.
  std::wstring stem = dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot);
  if (stem.empty()) return out;
  // A form equal to the given name is left out: "foo.so" adds just libfoo.so.
  for (const std::wstring& n : {stem + L".so", L"lib" + stem + L".so"})
    if (lowerName(n) != lowerName(fileName)) out.push_back(n);
  return out;
}

bool ZkSameModuleName(const std::wstring& a, const std::wstring& b) {
  if (a.empty() || b.empty()) return false;
  // Both names are expanded, so "foo.dll" matches "libfoo.so" whichever side each is on.
  std::vector<std::wstring> as = ZkModuleFileNames(a), bs = ZkModuleFileNames(b);
  for (const std::wstring& x : as)
    for (const std::wstring& y : bs)
      if (lowerName(x) == lowerName(y)) return true;
  return false;
}

// Searches loaded libraries by file name, with the folder dropped, and takes no reference on the
// one it finds.
HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return programModule();
  std::wstring n(name);
  size_t cut = n.find_last_of(L"\\/");
  FindByName f;
  f.name = cut == std::wstring::npos ? n : n.substr(cut + 1);
  dl_iterate_phdr(iterateCallback, &f);
  if (!f.base) { SetLastError(ERROR_MOD_NOT_FOUND); return nullptr; }
  return reinterpret_cast<HMODULE>(f.base);
}

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE, DWORD) {
  if (!name || !*name) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
  bool anyFile = false;
  for (const std::string& c : candidates(name)) {
    struct stat st;
    // A path is checked on disk first; a bare name goes straight to dlopen, which searches its own
    // folders. anyFile thus tells a file that would not load from one that is not there.
    bool hasSlash = c.find('/') != std::string::npos;
    if (hasSlash && stat(c.c_str(), &st) != 0) continue;
    if (hasSlash) anyFile = true;
    void* h = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) continue;
    HMODULE base = baseOfHandle(h);
    if (!base) { dlclose(h); continue; }
    std::lock_guard<std::mutex> lock(g_modMutex);
    // Loading a library again gives the same handle and raises the loader's count, so one entry
    // serves all its loads.
    loaded()[reinterpret_cast<uintptr_t>(base)] = h;
    SetLastError(ERROR_SUCCESS);
    return base;
  }
  SetLastError(anyFile ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR name) { return LoadLibraryExW(name, nullptr, 0); }

BOOL FreeLibrary(HMODULE m) {
  void* h = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_modMutex);
    auto it = loaded().find(reinterpret_cast<uintptr_t>(m));
    if (it == loaded().end()) return zkw::fail(ERROR_MOD_NOT_FOUND);
    h = it->second;
  }
  dlclose(h);
  // The entry goes once the loader has really unloaded the library.
  void* still = nullptr;
  // Once the library is unmapped moduleFile gives "" and the entry goes. While other references
  // remain, RTLD_NOLOAD finds it without loading it, and the count this adds is dropped at once.
  std::string f = moduleFile(m);
  if (!f.empty()) still = dlopen(f.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (still) {
    dlclose(still);
  } else {
    std::lock_guard<std::mutex> lock(g_modMutex);
    loaded().erase(reinterpret_cast<uintptr_t>(m));
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE m, LPCSTR name) {
  if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000) {  // ordinals are not kept here
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!m) {  // no module named: Windows finds nothing either
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* h = nullptr;
  bool own = false;
  {
    std::lock_guard<std::mutex> lock(g_modMutex);
    auto it = loaded().find(reinterpret_cast<uintptr_t>(m));
    if (it != loaded().end()) h = it->second;
  }
  if (!h) {
    std::string f = moduleFile(m);
    if (f.empty()) { SetLastError(ERROR_MOD_NOT_FOUND); return nullptr; }
    // RTLD_NOLOAD keeps the look-up from bringing in a library that is no longer loaded; own marks
    // this temporary reference for closing after dlsym.
    h = m == programModule() ? dlopen(nullptr, RTLD_LAZY) : dlopen(f.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h) { SetLastError(ERROR_MOD_NOT_FOUND); return nullptr; }
    own = true;
  }
  dlerror();
  void* sym = dlsym(h, name);
  if (own) dlclose(h);
  if (!sym) { SetLastError(ERROR_PROC_NOT_FOUND); return nullptr; }
  return reinterpret_cast<FARPROC>(sym);
}
