// Opening the libraries the suite can do without (zkoptional.h).
#include "zkoptional.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <set>

// Locates, opens and checks shared libraries that may be absent. ZkOpenOptional asks
// ZkModuleBeside for a path when lib.beside holds an address inside a loaded module, and returns
// either a handle or null with the reason in why. ZkSayUnavailable prints such a reason once per
// library file.
std::string ZkModuleBeside(const void* address, const char* file) {
  Dl_info info;
  if (!address || !dladdr(address, &info) || !info.dli_fname) return file;
  const std::string self = info.dli_fname;
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string(file) : self.substr(0, slash + 1) + file;
}

void* ZkOpenOptional(const ZkOptionalLibrary& lib, const ZkOptionalName* names, size_t count, std::string* why) {
  // a module of ours never comes from elsewhere on the search path
  const std::string path = lib.beside ? ZkModuleBeside(lib.beside, lib.file) : std::string(lib.file);
  // Without a slash, dlopen would look along the search path, so an unknown folder ends the
  // attempt here.
  if (lib.beside && path.find('/') == std::string::npos) {
    if (why) *why = std::string(lib.file) + ": the suite's folder is not known";
    return nullptr;
  }
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!h) {
    const char* e = dlerror();
    if (why) *why = e ? e : path + ": cannot be opened";
    return nullptr;
  }
  for (size_t i = 0; i < count; ++i)
    if (!dlsym(h, names[i].name)) {
      if (why) *why = path + " has no " + names[i].name;
      return nullptr;
    }
  // Slots are filled only after every name was found, so a failed call leaves them all untouched.
  for (size_t i = 0; i < count; ++i) *names[i].slot = dlsym(h, names[i].name);
  return h;
}

void ZkSayUnavailable(const ZkOptionalLibrary& lib, const std::string& why) {
  static std::mutex lock;
  static std::set<std::string> said;
  {
    std::lock_guard<std::mutex> g(lock);
    if (!said.insert(lib.file).second) return;
  }
  std::fprintf(stderr, "%s is not available (%s): %s.\n", lib.what, why.c_str(), lib.without);
}
