#pragma once
// Shared pieces of the win library (not exported).
#include <memory>
#include <string>
#include "windows.h"
#include "zkwin.h"

namespace zkw {

// Whether a native path lies on a removable mount (the shell namespace's rule).
bool OnRemovableDrive(const std::string& native);

// Handles: every kernel object lives in one table; a handle value is a key
// that is never reused, so a stale handle fails cleanly.
struct Object {
  virtual ~Object() = default;
  // Byte streams (files, later pipes) override these; results are Win32 codes.
  virtual DWORD read(void*, DWORD, DWORD& done) { done = 0; return ERROR_INVALID_HANDLE; }
  virtual DWORD write(const void*, DWORD, DWORD& done) { done = 0; return ERROR_INVALID_HANDLE; }
  // Waitable objects (mutexes, later processes) override this; returns a WAIT_* value.
  virtual DWORD wait(DWORD /*ms*/) { SetLastError(ERROR_INVALID_HANDLE); return 0xFFFFFFFFu; }
};
HANDLE newHandle(std::shared_ptr<Object> obj);
std::shared_ptr<Object> getObject(HANDLE h);
template <class T> std::shared_ptr<T> getAs(HANDLE h) {
  auto o = std::dynamic_pointer_cast<T>(getObject(h));
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}
bool closeHandle(HANDLE h);

// errno of a failed path call → Win32 code, telling a missing folder (3)
// from a missing file (2).
DWORD pathError(int err, const std::string& native);
inline BOOL fail(DWORD code) { SetLastError(code); return FALSE; }

// Wide path → native path; NULL or empty gives "".
inline std::string native(LPCWSTR p) { return p ? ZkNativePath(p) : std::string(); }
std::string encodeNative(const std::wstring& w);  // wide text → bytes, no lookup
// Like ZkNativePath, but the last component is kept exactly as written (for
// names being created or renamed to).
std::string nativeTarget(const std::wstring& p);
std::wstring fold(const std::wstring& s);  // case folding for names
// The entries of folder `dir` (native) named `name`: the exact spelling when
// there, else every name equal without case in byte order; from the thread's
// kept listing (ZkFolderListings). false: no listing is kept, or the folder could not be listed; then
// `missing` is not set. `missing`: the folder is not there.
bool listedNoCase(const std::string& dir, const std::wstring& name, std::vector<std::string>& found,
                  bool& missing);
// A name the file layer made (made) or removed at native: the thread's kept
// listing of its folder follows (ZkFolderListings).
void listingChanged(const std::string& native, bool made);
// One whole folder read for a look-up without case (ZkFolderListings::FoldersRead).
void countFolderRead();
bool matchSpec(const wchar_t* pat, const wchar_t* name);  // * and ? without case

// Time as 100-ns units since 1601 (FILETIME scale).
uint64_t nowFileTime();
uint64_t unixToFileTime(int64_t sec, int64_t nsec);
void fileTimeToUnix(uint64_t ft, int64_t& sec, int64_t& nsec);

// The private runtime folder of the user (created 0700, checked); "" if unusable.
std::string runtimeDir();
// Whether dir is a folder made for this process alone (no folder every
// process of the user agrees on could be had).
bool processOnlyFolder(const std::string& dir);
// A file in the user's home that only the user can write (home owned by the
// user, closed to others' writing): "" when there is no such home.
std::string userHomeFile(const std::string& name);
// Writes data to path through a temporary file in the same folder + rename.
bool atomicWrite(const std::string& path, const std::string& data, mode_t mode = 0666);
// The same, flushed to the disk shortly after (ZkSaveNativeFileFlushLater).
bool atomicWriteLater(const std::string& path, const std::string& data, mode_t mode = 0666);
// The one save route behind ZkSaveNativeFile; with exactMode the file gets
// `mode` as it stands (copies), else an existing target keeps its own.
BOOL saveFile(const std::string& path, const ZkSaveWriter& write, const std::string& backup, mode_t mode,
              bool exactMode);
// A program name to the file to run: a name with a '/' as it stands (if
// executable), a bare name on PATH; a trailing ".exe" may be left off. "" if none.
std::string findProgram(const std::string& name);
}  // namespace zkw

// Writes all of data to a socket, waiting up to timeoutMs for room (wire.cpp). False: failed.
bool ZkWireWriteAll(int fd, const std::string& data, int timeoutMs);
