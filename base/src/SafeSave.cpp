#include "SafeSave.h"

#include <windows.h>

#include "StringOpr.h"

namespace zkbase {

SaveResult SaveFileReplacing(const CString& path, const void* data, size_t size) {
  CString folder;
  CStringOpr::getPath(path, folder);
  if (folder.IsEmpty()) folder = L".";
  wchar_t temp[MAX_PATH * 4];
  // A name of its own in the target's folder, created exclusively.
  if (!GetTempFileNameW(folder, L"~zk", 0, temp)) return kSaveOpenFailed;
  HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileW(temp);
    return kSaveOpenFailed;
  }
  const char* p = static_cast<const char*>(data);
  bool ok = true;
  while (ok && size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    ok = WriteFile(h, p, chunk, &written, NULL) && written == chunk;
    p += chunk;
    size -= chunk;
  }
  if (ok) ok = FlushFileBuffers(h) != 0;
  if (!CloseHandle(h)) ok = false;
  if (ok) ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) {
    DeleteFileW(temp);
    return kSaveWriteFailed;
  }
  return kSaved;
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
