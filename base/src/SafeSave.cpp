#include "SafeSave.h"

#include <windows.h>

#include "StringOpr.h"

namespace zkbase {

SaveResult SaveStreamReplacing(const CString& path, const std::function<bool(HANDLE file)>& write) {
  // A read-only file is not replaced, as it would not be overwritten.
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return kSaveOpenFailed;
  CString folder, name;
  CStringOpr::getPath(path, folder);
  CStringOpr::getNameExtWithoutPath(path, name);
  // A name of its own beside the target, created exclusively (with the
  // mode a new file gets).
  CString temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; attempt++) {
    const CString tag = CStringOpr::GetGUID().Left(8);
    if (tag.IsEmpty()) return kSaveOpenFailed;
    temp = folder + L"~" + name + L"." + tag + L".tmp";
    h = CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return kSaveOpenFailed;
  }
  if (h == INVALID_HANDLE_VALUE) return kSaveOpenFailed;
  bool ok = write(h);
  if (ok) ok = FlushFileBuffers(h) != 0;
  if (!CloseHandle(h)) ok = false;
  if (ok) ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) {
    DeleteFileW(temp);
    return kSaveWriteFailed;
  }
  return kSaved;
}

SaveResult SaveFileReplacing(const CString& path, const void* data, size_t size) {
  return SaveStreamReplacing(path, [&](HANDLE h) {
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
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
