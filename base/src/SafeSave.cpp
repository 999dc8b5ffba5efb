/*
 * Writes and reads whole files, answering with result codes. SaveFileReplacing hands its buffer to
 * SaveStreamReplacing as a writer callback, and ZkSaveFileWith supplies that callback with the
 * open file. A false from the writer travels back through the same path as a failed save.
 * ReadWholeFile works apart from them, collecting the bytes in blocks of up to 64 KB.
 */
#include "SafeSave.h"

#include <windows.h>

#include <zkwin.h>

namespace zkbase {

// The platform's atomic save; "open failed" when the writer never got a file.
SaveResult SaveStreamReplacing(const CString& path, const std::function<bool(HANDLE file)>& write) {
  bool opened = false;
  const BOOL ok = ZkSaveFileWith(path.GetString(), [&](HANDLE h) {
    opened = true;
    return write(h);
  });
  if (ok) return kSaved;
  return opened ? kSaveWriteFailed : kSaveOpenFailed;
}

SaveResult SaveFileReplacing(const CString& path, const void* data, size_t size) {
  return SaveStreamReplacing(path, [&](HANDLE h) {
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
      // WriteFile counts in a DWORD, so a larger size_t goes out in 1 GiB pieces: 2.5 GiB takes
      // three passes.
      const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
      DWORD written = 0;
      if (!WriteFile(h, p, chunk, &written, NULL) || written != chunk) return false;
      p += chunk;
      left -= chunk;
    }
    return true;
  });
}

ReadResult ReadWholeFile(const CString& path, std::string& bytes) {
  bytes.clear();
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return kReadOpenFailed;
  char buf[65536];
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, buf, sizeof buf, &got, NULL)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    bytes.append(buf, got);
  }
  CloseHandle(h);
  return ok ? kRead : kReadFailed;
}

}  // namespace zkbase
