#pragma once
// Libraries the suite can do without: a program's own beside the suite
// (libcups, libcurl) or a module of the suite holding what needs one (the
// desktop's display driver, the web view, the office's UNO layer). Each is
// opened on its first need and kept for the process; when it is missing, or
// lacks a name asked for, the caller falls back and the user is told once.
#include <cstddef>
#include <string>

#include "win_export.h"

// A name of the library and where its address goes.
struct ZkOptionalName {
  const char* name;
  void** slot;
};

// Binds a function pointer to a name, whatever its type:
// {"cupsGetDests2", ZkSlot(cups.getDests)}.
template <class F>
void** ZkSlot(F*& fn) {
  return reinterpret_cast<void**>(&fn);
}

struct ZkOptionalLibrary {
  const char* file;     // "libcups.so.2"; a module of the suite by its file name
  const char* what;     // what the user misses without it ("CUPS")
  const char* without;  // what is done instead ("printers are not listed")
  // Set for a module of the suite: found in the folder of the library that
  // holds this address (its caller's), never on the system's search path.
  const void* beside = nullptr;
};

// Opens the library and binds every name (all or none: a slot of a missing
// name is left as it was and the answer is NULL). NULL when the library does
// not open; *why then says why. Opened with local symbols and never
// unloaded (the libraries keep threads and state of their own).
WIN_API void* ZkOpenOptional(const ZkOptionalLibrary& lib, const ZkOptionalName* names, size_t count,
                             std::string* why = nullptr);
template <size_t N>
void* ZkOpenOptional(const ZkOptionalLibrary& lib, const ZkOptionalName (&names)[N], std::string* why = nullptr) {
  return ZkOpenOptional(lib, names, N, why);
}
inline void* ZkOpenOptional(const ZkOptionalLibrary& lib, std::string* why = nullptr) {
  return ZkOpenOptional(lib, nullptr, 0, why);
}

// "<what> is not available (<why>): <without>." on the standard error, once
// per library and process.
WIN_API void ZkSayUnavailable(const ZkOptionalLibrary& lib, const std::string& why);

// The file a module of the suite is opened from: beside the library holding
// the address (the bare name when that is not known).
WIN_API std::string ZkModuleBeside(const void* address, const char* file);
