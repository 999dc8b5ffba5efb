#pragma once
// Saves that never lose the old file: the bytes go to a fresh file in the
// same folder, which then replaces the target by a rename.
#include <afx.h>

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

namespace zkbase {

enum SaveResult { kSaved = 0, kSaveOpenFailed, kSaveWriteFailed };

SaveResult SaveFileReplacing(const CString& path, const void* data, size_t size);
// The same for bytes that arrive piece by piece: write puts them into the
// open temporary file and answers false to give up (the target stays as it was).
SaveResult SaveStreamReplacing(const CString& path, const std::function<bool(HANDLE file)>& write);

enum ReadResult { kRead = 0, kReadOpenFailed, kReadFailed };

// The whole file; on kReadFailed bytes holds what was read before the error.
ReadResult ReadWholeFile(const CString& path, std::string& bytes);

}  // namespace zkbase
